/*
 * Resolves output paths and finds the temporaries that killed runs left beside them. The scan of a
 * folder splits each entry's name into stem, tag and process id and lists those whose process is
 * gone; it deletes nothing. Notes about cleared leftovers go separately through one process-wide
 * sink, which a mutex guards.
 */
#include "foundation/outputpath.h"

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

namespace foundation {

namespace fs = std::filesystem;

namespace {

std::mutex sinklock;
std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> s;
    return s;
}

// The process id of "<pid>-<n>", or -1 when the text is not of that form.
long pidof(std::string_view rest) {
    // For "812-3" both numbers must be read right up to their ends, giving 812; "812-3x" gives -1.
    // A number too large for long leaves its variable at -1, so the last test rejects it.
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return -1;
    long pid = -1, n = -1;
    const char* end = rest.data() + dash;
    if (std::from_chars(rest.data(), end, pid).ptr != end) return -1;
    const char* last = rest.data() + rest.size();
    if (std::from_chars(end + 1, last, n).ptr != last) return -1;
    return pid > 0 && n >= 0 ? pid : -1;
}

}  // namespace

std::optional<std::string> resolveoutput(const std::string& given, OutputKind kind,
                                         std::string& resolved) {
    if (given.empty()) return std::string("an empty name");
    std::error_code ec;
    fs::path path = fs::absolute(given, ec);
    if (ec) return given + ": " + ec.message();
    const std::string own = fs::path(given).filename().string();
    if (kind == OutputKind::file) {
        if (own.empty() || own == "." || own == "..") return given + ": names a folder, not a file";
        fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
        if (ec) return given + ": " + ec.message();
        path = folder / path.filename();
    } else {
        path = fs::weakly_canonical(path, ec);
        if (ec) return given + ": " + ec.message();
        if (!path.has_filename()) path = path.parent_path();  // a trailing "/"
    }
    // Tested after resolving, so that a folder given as "/usr/.." is caught as well as "/".
    if (path == path.root_path()) return given + ": the root folder cannot be written as a whole";
    resolved = path.string();
    return std::nullopt;
}

bool processalive(long pid) {
    // kill takes zero and negative ids as process groups, not single processes.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but may not
    // be signalled.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::vector<std::string> deadleftovers(const std::string& folder, const std::string& stem,
                                       const std::vector<std::string>& tags) {
    std::vector<std::string> out;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, stem.size()) != stem) continue;
        for (const std::string& tag : tags) {
            const std::string_view rest = name.substr(stem.size());
            // The dash is part of the match, so for stem "x" the tag ".new" does not take
            // "x.newer-812-3".
            if (rest.substr(0, tag.size() + 1) != tag + "-") continue;
            const long pid = pidof(rest.substr(tag.size() + 1));
            if (pid > 0 && !processalive(pid)) out.push_back((fs::path(folder) / name).string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

void tellleftover(const std::string& text) {
    // The sink runs with the lock held, so it must not call tellleftover or setleftoversink
    // itself.
    const std::lock_guard<std::mutex> hold(sinklock);
    if (sink())
        sink()(text);
    else
        std::fprintf(stderr, "%s: note: %s\n", program_invocation_short_name, text.c_str());
}

void setleftoversink(std::function<void(const std::string&)> s) {
    const std::lock_guard<std::mutex> hold(sinklock);
    sink() = std::move(s);
}

}  // namespace foundation
