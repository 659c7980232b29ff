// Helpers of the plot tests that read pictures back with other programs: quoting for
// the shell, the system's Python, and running a command for its output.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace readback {

// Single quotes for the shell.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The system's Python, where Debian's imaging library is installed.
inline constexpr const char* python = "/usr/bin/python3";

inline bool have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command (standard error passes through); empty when
// it could not be started.
inline std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace readback
