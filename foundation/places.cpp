/*
 * Chooses where files are written and read back, falling back from the working folder to a
 * per-user cache folder. outputpath and inputpath both build the fallback from cachefolder, so a
 * file diverted there on writing is found again on reading as long as the environment stays the
 * same. Failures are not thrown: they lead to an empty folder or the plain name.
 */
#include "foundation/places.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace foundation {

namespace {

bool absolute(const char* path) {
    return path && path[0] == '/';
}

bool filesystemsayswritable() {
    return ::access(".", W_OK) == 0;
}

// The error_code form does not throw; a path that cannot be examined counts as missing.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

std::string cachefolderfor(const char* xdgcachehome, const char* home) {
    if (absolute(xdgcachehome)) return std::string(xdgcachehome) + "/pionview";
    if (absolute(home)) return std::string(home) + "/.cache/pionview";
    return {};
}

std::string cachefolder() {
    return cachefolderfor(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

std::string outputpath(const std::string& name) {
    const bool writable =
        workingfolderwritable ? workingfolderwritable() : filesystemsayswritable();
    if (writable) return name;
    const std::string folder = cachefolder();
    if (folder.empty()) return name;
    std::error_code ec;
    // A folder that already exists is no error, so this may run on each call.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "%s: the working folder is not writable and %s cannot be made: %s\n",
                     program_invocation_short_name, folder.c_str(), ec.message().c_str());
        return name;
    }
    const std::string path = folder + "/" + name;
    std::fprintf(stderr, "%s: the working folder is not writable; %s goes to %s\n",
                 program_invocation_short_name, name.c_str(), path.c_str());
    return path;
}

std::string inputpath(const std::string& name) {
    // The working folder comes first, so a file there hides one of the same name in the cache
    // folder.
    if (exists(name)) return name;
    const std::string folder = cachefolder();
    if (!folder.empty() && exists(folder + "/" + name)) return folder + "/" + name;
    return name;
}

std::string programfolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path().string();
}

}  // namespace foundation
