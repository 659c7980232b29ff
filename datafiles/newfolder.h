// Writing a whole folder so that it is never seen half made: the files go into a
// new folder beside the target (".<name>.import-<pid>-<n>" in the target's parent
// folder), each written completely (foundation/atomicfile.h), and only then is the
// new folder renamed to the target. On any failure the new folder is removed and
// the target stays as it was.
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

// What stands at a path that is to become the folder.
enum class FolderState { absent, folder, other };
FolderState folderstate(const std::string& path);

// Writes the files as the folder at path. An existing folder at path is replaced
// (moved aside, the new one renamed in, the old one removed) only when replace is
// set; anything else at path is never touched. Returns why it failed, naming the
// path, or nothing when path now holds exactly the files.
std::optional<std::string> writefolder(const std::string& path,
                                       const std::vector<FolderFile>& files, bool replace);

}  // namespace datafiles
