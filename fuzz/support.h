// Small helpers shared by the fuzz targets.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Stops the run the way libFuzzer reports a crash.
inline void require(bool condition) {
    if (!condition) __builtin_trap();
}

// Makes a fresh temporary folder the working folder for the rest of the run and
// removes it at exit, for targets whose code reads or writes files there.
inline void enterscratchfolder() {
    static std::filesystem::path folder;
    std::string pattern = (std::filesystem::temp_directory_path() / "pvfuzzXXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::filesystem::current_path(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}
