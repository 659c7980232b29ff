// Writing a fit's parameters as a parameter file the viewer can load (the format of
// datafiles/swpar.h), with a header that says what was fitted, from where, how well,
// and by which version of pionfit.
//
// The file has four header lines (line breaks in them replaced by spaces), then c_1
// x 1000 (the file's unit, mb/(GeV/c sr)) and the six others with 17 significant
// digits, then any comment lines ("# ...", after the line the readers read). The content goes to a
// new file beside the target, which is renamed over the target at the end, so a failed write leaves
// an existing file untouched.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/globalfit.h"
#include "datafiles/modelparams.h"
#include "datafiles/newfolder.h"
#include "foundation/atomicfile.h"
#include "pionfit/datadir.h"

namespace pionfit {

// The four header lines of the file of a fit: "Sanford-Wang parameters of <set>
// fitted by pionfit <version>", the data directory and the source of the starting
// values, the method with its outcome, and the units line.
std::array<std::string, 4> paramfileheader(const analysis::DataSetFit& fit,
                                           const std::string& datadir, const std::string& source);

// The header of the file of a global fit written for one of its data sets.
std::array<std::string, 4> globalparamfileheader(const analysis::GlobalFit& fit,
                                                 datafiles::DataSetId set,
                                                 const std::string& datadir,
                                                 const std::string& source);

class ParamFolder;

class ParamFileWriter {
  public:
    // Creates the new file beside path; throws Failure "cannot write <path>: <reason>"
    // when it cannot, so that a caller learns that before it does the work whose
    // result it wants to keep. The new file is removed unless committed.
    explicit ParamFileWriter(std::string path);
    // A file of the folder, at path inside it, that goes to disk with the folder.
    ParamFileWriter(ParamFolder& folder, std::string path);
    ParamFileWriter(const ParamFileWriter&) = delete;
    ParamFileWriter& operator=(const ParamFileWriter&) = delete;

    // Writes the content and moves it into place (or hands it to the folder); throws
    // Failure when that fails or a parameter is not a finite number (which no reader
    // would take). Each comment follows the parameter line as a line of its own
    // starting "# ": the readers stop at the parameter line, so comments never change
    // what they read.
    void commit(const std::array<std::string, 4>& header, const datafiles::ModelParams& params,
                const std::vector<std::string>& comments = {});

  private:
    std::string path_;
    std::unique_ptr<foundation::AtomicFile> file_;
    ParamFolder* folder_ = nullptr;
};

// The folder of --write-params: the parameter files of a run in the data folder's
// layout, written together at the end (datafiles/newfolder.h). A folder this program
// made (it holds ".written-by-pionfit") or a new one is written beside and takes the
// folder's place whole, keeping the earlier run's files that this run does not
// write anew, so that two runs never leave a mix of their files; a folder it did not
// make (the data directory itself, say) is written into only with force, file by
// file, locked against another run.
class ParamFolder {
  public:
    // Resolves the folder once (its links and ".."); throws Failure when it cannot be
    // written: an empty name, something other than a folder there, or a folder this
    // program did not make without force.
    ParamFolder(const std::string& folder, bool force);
    const std::string& path() const { return path_; }  // resolved

    void put(const std::string& file, std::string bytes);  // a path inside the folder
    // Writes the files put, when there are any; throws Failure when that fails.
    void commit();

  private:
    std::string given_, path_;
    bool force_ = false;
    std::vector<datafiles::FolderFile> files_;
};

// A writer for the file of the data set under the folder, in the data folder's layout
// and the given binning; refuses to replace the data directory's own parameter file
// (unless the folder is the data directory itself and force is set). Throws Failure
// when it cannot.
std::unique_ptr<ParamFileWriter> layoutwriter(ParamFolder& folder, bool force, const DataDir& d,
                                              datafiles::DataSetId set, datafiles::Binning binning);

// Refuses (Failure) a --write file that is one the fit reads (the data set's parameter
// file in either binning, or the file of --params) unless force is set; path as given.
void checkwrite(const std::string& path, bool force, const DataDir& d, datafiles::DataSetId set,
                const std::string& params);

}  // namespace pionfit
