// Where the programs find their installed files and where they put the files they
// write when the working folder will not take them.
//
// The viewer writes its colour-mix cache and its screenshots into the working
// folder (its data folder). When that folder cannot be written, those files go to
// the user's cache folder instead: $XDG_CACHE_HOME/pionview, or ~/.cache/pionview
// when XDG_CACHE_HOME is unset, empty or not an absolute path.
#pragma once

#include <string>

namespace foundation {

// The per-user cache folder for the given values of XDG_CACHE_HOME and HOME (either
// may be null). Empty when neither gives an absolute folder.
std::string cachefolderfor(const char* xdgcachehome, const char* home);

// cachefolderfor with this process's environment.
std::string cachefolder();

// True when files can be made in the working folder. Replaceable so that tests can
// stand in for a folder the user may not write (the superuser may write anywhere).
inline bool (*workingfolderwritable)() = nullptr;  // null: ask the file system

// The path under which to write a file that belongs in the working folder: the name
// itself when the folder is writable, else the name inside the cache folder (made
// when missing), with one line on standard error naming where the file goes. When
// no cache folder can be had the name itself is returned, and the write fails as
// it would have. name is a plain file name, no folder.
std::string outputpath(const std::string& name);

// The path from which to read such a file back: the name in the working folder when
// it exists there, else in the cache folder when it exists there, else the name.
std::string inputpath(const std::string& name);

// The folder holding the running program's executable, without a trailing slash;
// empty when it cannot be found.
std::string programfolder();

}  // namespace foundation
