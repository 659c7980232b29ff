/*
 * Builds a complete folder under a temporary name beside its target and then swaps it into place,
 * so that errors before the swap leave the target alone. writefolder drives the steps: it clears
 * leftovers, classifies what stands at the path, then either writes into a foreign folder under a
 * lock or fills a new one and hands it to a rename or to exchange. The state is read a second time
 * just before the swap and must be the same. Errors travel up as an optional text, where nothing
 * means success. The hooks are the one state shared between calls.
 */
#include "datafiles/newfolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/atomicfile.h"
#include "foundation/outputpath.h"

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
    // Only a taken name is worth another try, so any other error ends the loop. With pid 412 and
    // name "out", ".out.import-412-0" is tried first, then ".out.import-412-1". After 100 taken
    // names the error reported is EEXIST.
    for (int n = 0; n < 100; ++n) {
        const fs::path candidate = parent / ("." + name + "." + what + "-" +
                                             std::to_string(::getpid()) + "-" + std::to_string(n));
        if (::mkdir(candidate.c_str(), 0777) == 0) return candidate.string();
        if (errno != EEXIST) break;
    }
    error = errno;
    return {};
}

// Stops at the first failure and leaves the files already written where they are. For a new folder
// writefolder then removes them all; in a folder written into by writeinto they stay.
std::optional<std::string> writefiles(const fs::path& folder,
                                      const std::vector<FolderFile>& files) {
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

// The files written into a folder the program did not make, while it holds the
// folder's lock, so that two runs never write into it at once.
std::optional<std::string> writeinto(const std::string& path,
                                     const std::vector<FolderFile>& files) {
    // The lock is taken on the folder itself, so no lock file is left in it. O_DIRECTORY makes the
    // open fail if something other than a folder has taken the path since it was classified.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failure(path, errno);
    std::optional<std::string> why;
    // LOCK_NB refuses at once instead of waiting for the other run to finish.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        why = errno == EWOULDBLOCK ? path + ": another run is writing into it; not written"
                                   : failure(path, errno);
    else
        why = writefiles(path, files);
    ::close(fd);  // and the lock with it
    return why;
}

// Exchanges the new folder with the one at path; afterwards the old folder has the
// new one's name. Falls back to two renames where the file system cannot exchange.
std::optional<std::string> exchange(const std::string& fresh, const std::string& path,
                                    std::string& old) {
    const FolderHooks& hooks = folderhooks();
    // Set beforehand so that with noexchange, where no call sets errno, the test below still leads
    // to the two renames.
    errno = EINVAL;
    if (!hooks.noexchange &&
        ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        old = fresh;
        if (hooks.afterexchange) hooks.afterexchange();
        return std::nullopt;
    }
    // These three codes are taken to mean that the exchange is not supported; any other is a real
    // failure and nothing has been moved yet.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return failure(path, errno);
    const fs::path target(path);
    int error = 0;
    old = newfolder(target.parent_path(), target.filename().string(), "old", error);
    if (old.empty()) return failure(target.parent_path().string(), error);
    if (::rename(path.c_str(), old.c_str()) != 0) {
        // Saved first, because the clean-up call that follows may change errno.
        error = errno;
        ::rmdir(old.c_str());
        return failure(path, error);
    }
    if (hooks.betweenrenames) hooks.betweenrenames();
    if (::rename(fresh.c_str(), path.c_str()) != 0) {
        // Here path has no folder, so the old one is moved back before the error is returned.
        error = errno;
        ::rename(old.c_str(), path.c_str());
        return failure(path, error);
    }
    return std::nullopt;
}

}  // namespace

FolderHooks& folderhooks() {
    static FolderHooks hooks;
    return hooks;
}

FolderState folderstate(const std::string& path, const std::string& marker,
                        const std::string& firstline) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? FolderState::absent : FolderState::other;
    if (!S_ISDIR(st.st_mode)) return FolderState::other;
    // Must come before the test for emptiness: without a marker even an empty folder is not the
    // program's own.
    if (marker.empty()) return FolderState::folder;
    std::error_code ec;
    if (fs::is_empty(path, ec) && !ec) return FolderState::own;
    struct stat mark {};
    const std::string markpath = (fs::path(path) / marker).string();
    // lstat does not follow links, so a symbolic link with the marker's name does not count.
    if (::lstat(markpath.c_str(), &mark) != 0 || !S_ISREG(mark.st_mode)) return FolderState::folder;
    if (firstline.empty()) return FolderState::own;
    std::ifstream in(markpath, std::ios::binary);
    std::string line;
    // The whole line must match. getline drops only the line feed, so a marker line ending in CR
    // LF differs from firstline.
    return std::getline(in, line) && line == firstline ? FolderState::own : FolderState::folder;
}

void clearfolderleftovers(const std::string& path) {
    const fs::path target(path);
    // Appended, not "." + name + ".", which GCC 12 warns about wrongly (-Wrestrict).
    std::string stem = ".";
    stem.append(target.filename().string()).append(".");
    for (const std::string& left :
         foundation::deadleftovers(target.parent_path().string(), stem, {"import", "old"})) {
        // For "/d/out" the stem is ".out.", five characters, so in ".out.old-412-0" the comparison
        // starts at "old-".
        const bool old = fs::path(left).filename().string().compare(stem.size(), 4, "old-") == 0;
        // Once one old folder is restored the path is no longer absent, so a further one is
        // removed instead.
        if (old && folderstate(path) == FolderState::absent &&
            ::rename(left.c_str(), path.c_str()) == 0) {
            foundation::tellleftover("restored " + path + " from " + left +
                                     ", left by a run that was killed while replacing it");
            continue;
        }
        std::error_code ec;
        fs::remove_all(left, ec);
        if (!ec) foundation::tellleftover("removed " + left + ", left by a run that was killed");
    }
}

std::optional<std::string> writefolder(const std::string& path,
                                       const std::vector<FolderFile>& files,
                                       const FolderOptions& o) {
    const fs::path target(path);
    const std::string name = target.filename().string();
    // A path ending in a slash, such as "out/", has an empty filename and is refused here too.
    if (name.empty() || name == "." || name == "..") return path + ": give the folder a name";
    // Comes before the state is read, since restoring an old folder changes absent into an
    // existing folder.
    clearfolderleftovers(path);
    const FolderState state = folderstate(path, o.marker, o.firstline);
    if (state == FolderState::other) return path + ": exists and is not a folder; not replaced";
    if (state == FolderState::folder) {
        // Only the files are passed on: markertext is not written, so this does not make the
        // folder the program's own.
        if (o.into) return writeinto(path, files);
        return path + ": exists and was not written by this program (it holds no " + o.marker +
               (o.firstline.empty() ? "" : " of its own") + "); not written without --force";
    }
    if (state == FolderState::own && !o.replace) return path + ": exists; not replaced";
    // Renaming a folder within its parent needs write permission on the parent, not on the folder,
    // so a protected folder would otherwise be replaced.
    if (state == FolderState::own && ::access(path.c_str(), W_OK | X_OK) != 0)
        return failure(path, errno) + "; not replaced";

    int error = 0;
    // Made in the target's own parent because rename cannot move a folder between file systems.
    const std::string fresh = newfolder(target.parent_path(), name, "import", error);
    if (fresh.empty()) return failure(path, error);
    std::error_code ignored;
    std::optional<std::string> failed;
    // The old content is copied in before the new files are written, so a new file wins over an
    // old one of the same path. Links are copied as links.
    if (o.keep && state == FolderState::own) {
        std::error_code ec;
        fs::copy(path, fresh, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec) failed = path + ": " + ec.message();
    }
    if (!failed) failed = writefiles(fresh, files);
    if (!failed && !o.markertext.empty()) failed = writefiles(fresh, {{o.marker, o.markertext}});
    if (!failed && folderhooks().beforeplace) folderhooks().beforeplace();
    // What stands at path may have changed while the files were written.
    if (!failed && folderstate(path, o.marker, o.firstline) != state)
        failed = path + ": changed while the new folder was written; not replaced";
    std::string old;
    // rename replaces an empty folder that appeared meanwhile, but fails on one that holds
    // something.
    if (!failed && state == FolderState::absent && ::rename(fresh.c_str(), path.c_str()) != 0)
        failed = errno == ENOTEMPTY || errno == EEXIST
                     ? path + ": made by another run while the new folder was written; not replaced"
                     : failure(path, errno);
    if (!failed && state == FolderState::own) failed = exchange(fresh, path, old);
    if (failed) {
        fs::remove_all(fresh, ignored);
        // Name the file as it would have been, not in the new folder that is gone.
        if (const std::size_t at = failed->find(fresh); at != std::string::npos)
            failed->replace(at, fresh.size(), path);
        return failed;
    }
    // A failure here is ignored because the new folder is already in place; what remains carries
    // this process's pid and can be cleared by a later run.
    if (!old.empty()) fs::remove_all(old, ignored);
    return std::nullopt;
}

}  // namespace datafiles
