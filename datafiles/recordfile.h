// Where a HEPData submission's table lies. A submission.yaml names each table
// with a data_file relative to its own folder, and the import reads only what
// lies inside that folder: a name that is absolute, climbs out with "..", or goes
// through a symbolic link that leads out of the folder (or nowhere) is refused
// before anything is opened, with one text whatever lies outside, so that a
// record can neither read another file nor tell whether one exists.
#pragma once

#include <string>

namespace datafiles {

// The file to open for data_file name of the submission at the path submission
// (as given), or the refusal. open has every link resolved and lies inside the
// submission's folder (it may name a file that is not there: opening it tells).
struct RecordFile {
    std::string open;   // empty when refused
    std::string error;  // "<submission>: data_file \"<name>\" is not a file inside ..."
};
RecordFile recordfile(const std::string& submission, const std::string& name);

}  // namespace datafiles
