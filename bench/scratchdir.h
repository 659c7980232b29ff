// A scratch working directory for a benchmark program: the colour-mix cache is
// written to the working directory, never to the source tree.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

struct ScratchDirectory {
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvbenchXXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        std::filesystem::current_path(dir);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(dir);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::filesystem::path dir;
};

}  // namespace benchsupport
