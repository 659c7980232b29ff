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

class ParamFileWriter {
  public:
    // Creates the new file beside path; throws Failure "cannot write <path>: <reason>"
    // when it cannot, so that a caller learns that before it does the work whose
    // result it wants to keep. The new file is removed unless committed.
    explicit ParamFileWriter(std::string path);
    ParamFileWriter(const ParamFileWriter&) = delete;
    ParamFileWriter& operator=(const ParamFileWriter&) = delete;

    // Writes the content and moves it into place; throws Failure when that fails or a
    // parameter is not a finite number (which no reader would take). Each comment
    // follows the parameter line as a line of its own starting "# ": the readers stop
    // at the parameter line, so comments never change what they read.
    void commit(const std::array<std::string, 4>& header, const datafiles::ModelParams& params,
                const std::vector<std::string>& comments = {});

  private:
    std::string path_;
    foundation::AtomicFile file_;
};

// Opens the file of the data set under the folder writeparams, in the data folder's
// layout and the given binning, its folders made as needed; refuses to replace the data
// directory's own parameter file (unless writeparams is the data directory itself and
// force is set). Throws Failure when it cannot.
std::unique_ptr<ParamFileWriter> layoutwriter(const std::string& writeparams, bool force,
                                              const DataDir& d, datafiles::DataSetId set,
                                              datafiles::Binning binning);

}  // namespace pionfit
