// Writing a whole folder so that it is never seen half made, never mixed with an
// earlier one, and never missing under its name: the files go into a new folder
// beside the target (".<name>.import-<pid>-<n>" in the target's parent folder), each
// written completely (foundation/atomicfile.h), and only then does the new folder
// take the target's name: renamed there when nothing is there, or exchanged with
// the existing folder in one step (renameat2 RENAME_EXCHANGE), after which the old
// one, now under the new folder's name, is removed. On any failure the new folder
// is removed and the target stays as it was.
//
// Where the file system cannot exchange two folders, the old one is renamed aside
// (".<name>.old-<pid>-<n>") and the new one renamed in; a run killed between those
// two renames leaves the old folder aside, and the next write there renames it back
// before anything else.
//
// Paths given here are resolved already (foundation::resolveoutput), so that the
// check of what stands at the path and the renames see the same folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace datafiles {

// One file of the folder: its path inside the folder ("a/b.dat", folders made as
// needed) and its bytes.
struct FolderFile {
    std::string path;
    std::string bytes;
};

// The file that says pionfit wrote a folder of parameter files in the data layout,
// so that it may replace the folder whole.
inline constexpr const char* ownmarker = ".written-by-pionfit";

// What stands at a path that is to become the folder: nothing, a folder, one the
// program made (empty, or holding the marker as a regular file whose first line is
// firstline when that is given), or anything else (a file, a device, a link to
// something that is not a folder).
enum class FolderState { absent, folder, own, other };
// Without a marker no folder is told as own.
FolderState folderstate(const std::string& path, const std::string& marker = {},
                        const std::string& firstline = {});

struct FolderOptions {
    std::string marker;      // the file whose presence makes a folder the program's own
    std::string firstline;   // when not empty, the marker's first line must be this
    std::string markertext;  // when not empty, written as the marker into the new folder
    bool replace = false;    // a folder of the program's own may be replaced
    bool into = false;       // a folder it did not make is written into, file by file
    bool keep = false;       // the files of a replaced folder stay unless written anew
};

// Clears what killed writes left beside the folder at path: a new or old folder of
// a process that no longer runs is removed, except that an old one is renamed back
// to path when nothing is there. Each is said on standard error
// (foundation::tellleftover). writefolder does this first; a caller that checks
// the folder before it writes calls it before the check.
void clearfolderleftovers(const std::string& path);

// Writes the files as the folder at path (resolved). A folder of the program's own
// there is replaced whole when replace is set and it may be written (a folder
// without write permission is refused as it would be when written into). A folder it did not make
// is never replaced: with into set the files are written into it one by one, each complete, while
// the folder is locked (flock) against another run doing the same; without it, and for anything
// else at path, nothing is written. Returns why it failed, naming the path, or nothing when path
// now holds the files.
std::optional<std::string> writefolder(const std::string& path,
                                       const std::vector<FolderFile>& files,
                                       const FolderOptions& options);

// For tests: noexchange takes the path of a file system that cannot exchange two
// folders; a hook that is set is called once the new folder is complete, before it
// takes the name (where a test lets another run write), after the exchange, or
// between the two renames of that path (where a test ends the process to stand for a
// kill).
struct FolderHooks {
    bool noexchange = false;
    void (*beforeplace)() = nullptr;
    void (*afterexchange)() = nullptr;
    void (*betweenrenames)() = nullptr;
};
FolderHooks& folderhooks();

}  // namespace datafiles
