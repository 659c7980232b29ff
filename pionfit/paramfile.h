// Writing a fit's parameters as a parameter file the viewer can load (the format of
// datafiles/swpar.h), with a header that says what was fitted, from where, how well,
// and by which version of pionfit.
//
// The file has four header lines (line breaks in them replaced by spaces), then c_1
// x 1000 (the file's unit, mb/(GeV/c sr)) and the six others with 17 significant
// digits. The content goes to a new file beside the target, which is renamed over the
// target at the end, so a failed write leaves an existing file untouched.
#pragma once

#include <array>
#include <string>

#include "analysis/fit.h"
#include "datafiles/modelparams.h"
#include "foundation/atomicfile.h"

namespace pionfit {

// The four header lines of the file of a fit: "Sanford-Wang parameters of <set>
// fitted by pionfit <version>", the data directory and the source of the starting
// values, the method with its outcome, and the units line.
std::array<std::string, 4> paramfileheader(const analysis::DataSetFit& fit,
                                           const std::string& datadir, const std::string& source);

class ParamFileWriter {
  public:
    // Creates the new file beside path; throws Failure "cannot write <path>: <reason>"
    // when it cannot, so that a caller learns that before it does the work whose
    // result it wants to keep. The new file is removed unless committed.
    explicit ParamFileWriter(std::string path);
    ParamFileWriter(const ParamFileWriter&) = delete;
    ParamFileWriter& operator=(const ParamFileWriter&) = delete;

    // Writes the content and moves it into place; throws Failure when that fails or a
    // parameter is not a finite number (which no reader would take).
    void commit(const std::array<std::string, 4>& header, const datafiles::ModelParams& params);

  private:
    std::string path_;
    foundation::AtomicFile file_;
};

}  // namespace pionfit
