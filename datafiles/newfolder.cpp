/*
 * Writes a set of files as one folder that appears under its final name only when complete.
 * writefolder checks the name and what stands there, fills a hidden folder beside the target,
 * moves any old folder aside, renames the new one into place and deletes the old one last. A
 * failure before the final rename succeeds removes the new folder and returns a message; success
 * returns nothing.
 */
#include "datafiles/newfolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/atomicfile.h"

namespace datafiles {

namespace fs = std::filesystem;

namespace {

std::string failure(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Makes an empty folder of a new name "<parent>/.<name>.<what>-<pid>-<n>" (mode
// 0777 less the umask); empty when none could be made, with error set. Renaming a
// folder onto an empty one replaces it, so the name also serves to move the old
// folder aside.
std::string newfolder(const fs::path& parent, const std::string& name, const char* what,
                      int& error) {
    // mkdir both tests and claims the name in one step, so two writers cannot get the same folder.
    // Only a taken name moves on to the next number; any other error ends the search.
    for (int n = 0; n < 100; ++n) {
        const fs::path candidate = parent / ("." + name + "." + what + "-" +
                                             std::to_string(::getpid()) + "-" + std::to_string(n));
        if (::mkdir(candidate.c_str(), 0777) == 0) return candidate.string();
        if (errno != EEXIST) break;
    }
    error = errno;
    return {};
}

std::optional<std::string> writefiles(const fs::path& folder,
                                      const std::vector<FolderFile>& files) {
    // Paths must be relative: joining an absolute path would discard the folder. The first error
    // stops the loop, and the caller removes what was written.
    for (const FolderFile& f : files) {
        const fs::path target = folder / f.path;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return target.parent_path().string() + ": " + ec.message();
        foundation::AtomicFile out(target.string());
        out.write(f.bytes.data(), f.bytes.size());
        if (std::optional<std::string> error = out.commit()) return error;
    }
    return std::nullopt;
}

}  // namespace

FolderState folderstate(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder counts as other and is refused.
    // So does a path that cannot be examined, for example for lack of permission.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? FolderState::absent : FolderState::other;
    return S_ISDIR(st.st_mode) ? FolderState::folder : FolderState::other;
}

std::optional<std::string> writefolder(const std::string& path,
                                       const std::vector<FolderFile>& files, bool replace) {
    fs::path target = fs::path(path).lexically_normal();
    // "out/x/" has an empty last part, so its parent "out/x" becomes the target. For "/" the name
    // stays empty and is refused below.
    if (!target.has_filename()) target = target.parent_path();  // a trailing "/"
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") return path + ": give the folder a name";
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const FolderState state = folderstate(target.string());
    if (state == FolderState::other) return path + ": exists and is not a folder; not replaced";
    if (state == FolderState::folder && !replace) return path + ": exists; not replaced";

    int error = 0;
    // Made in the target's own parent because rename cannot move a folder between file systems.
    const std::string fresh = newfolder(parent, name, "import", error);
    if (fresh.empty()) return failure(parent.string(), error);
    std::error_code ignored;
    if (std::optional<std::string> failed = writefiles(fresh, files)) {
        fs::remove_all(fresh, ignored);
        return failed;
    }
    std::string old;
    if (state == FolderState::folder) {
        old = newfolder(parent, name, "old", error);
        if (old.empty() || ::rename(target.c_str(), old.c_str()) != 0) {
            // Taken before the clean-up calls, which may change errno.
            const int why = old.empty() ? error : errno;
            if (!old.empty()) ::rmdir(old.c_str());
            fs::remove_all(fresh, ignored);
            return failure(target.string(), why);
        }
    }
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        const int why = errno;
        // Puts the old folder back under its name, since the new one did not take its place.
        if (!old.empty()) ::rename(old.c_str(), target.c_str());
        fs::remove_all(fresh, ignored);
        return failure(target.string(), why);
    }
    // The new folder is already in place, so an error in deleting the old one does not fail the
    // write.
    if (!old.empty()) fs::remove_all(old, ignored);
    return std::nullopt;
}

}  // namespace datafiles
