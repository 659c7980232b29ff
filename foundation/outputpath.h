// Paths a program is about to write, and what interrupted runs leave beside them.
//
// An output path is resolved once, before anything is checked, and every check and
// every write afterwards uses the resolved path: "a/missing/.." and a symbolic link
// then name the same folder for the check that decides whether it may be replaced
// and for the rename that replaces it.
//
// Writers make their temporaries beside the target under names that carry the
// process id ("<file>.new-<pid>-<n>", ".<folder>.import-<pid>-<n>"). A run that is
// killed leaves them behind; the next run that writes there removes those whose
// process no longer runs, and says so (tellleftover).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// What the path names: a file (its folder resolved, its own name kept, so that a
// link there is replaced and never written through) or a folder (resolved through a
// link at its own name as well).
enum class OutputKind { file, folder };

// The absolute path with the symbolic links and ".." of every part that exists
// resolved, "." and a trailing "/" dropped. Returns why it cannot be an output:
// "an empty name", or a file path that ends in a folder ("." or ".."), or the root
// folder; nothing when resolved holds the path.
std::optional<std::string> resolveoutput(const std::string& given, OutputKind kind,
                                         std::string& resolved);

// Whether a process of this id exists (also when it belongs to another user).
bool processalive(long pid);

// The entries of folder named "<stem><tag>-<pid>-<n>" for one of the tags, whose
// process no longer runs, as full paths in name order. stem and tags are matched
// literally; an entry of a live process (this one too) is never listed.
std::vector<std::string> deadleftovers(const std::string& folder, const std::string& stem,
                                       const std::vector<std::string>& tags);

// Says on standard error that an interrupted run's leftover was cleared: the text
// goes to the sink set last, or as "<program>: note: <text>" when none was set.
void tellleftover(const std::string& text);
void setleftoversink(std::function<void(const std::string&)> sink);

}  // namespace foundation
