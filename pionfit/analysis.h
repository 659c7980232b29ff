// The batch analysis behind the pionfit command: the viewer's data, chi-squares,
// yields and fit for the eight data sets, without a display.
//
// A data directory holds the same fixed file names the viewer reads from its working
// directory: "VeskTaLASdata.csv", the forward results, parameter and covariance files
// under "FW_TaResults", and "pimuProbMap.dat". Cross-sections are in barn per GeV/c per
// steradian, momenta in GeV/c; c_1 is in barn (a thousandth of the parameter files'
// unit).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/datanames.h"
#include "analysis/yield.h"
#include "datafiles/bin.h"
#include "datafiles/las.h"
#include "datafiles/modelparams.h"
#include "datafiles/textio.h"
#include "foundation/atomicfile.h"
#include "numerics/vecmat.h"

namespace pionfit {

// The loaded data of one directory; owns everything.
struct DataDir {
    std::string root;  // the directory as given
    datafiles::BinList bins;
    std::uint32_t nlas = 0;  // the LAS bins come first in bins; the forward bins follow
    numerics::Matrix probmap;
    bool hasprobmap = false;
    // Files that exist but were refused and passed over for a fallback (a coarse
    // file instead of a fine one, no parameters), and the readers' warnings about
    // lines and values of the files read, in the order met.
    datafiles::Problems problems;
    // How the LAS table matched its layout: a command that must not go on with a
    // table read by shifted rows checks las.matches().
    datafiles::LasCheck las;
};

// Path of a file of the data directory.
std::string datapath(const std::string& root, const std::string& name);
// The forward results folder of the data directory.
std::string resultsfolder(const std::string& root);

// Reads the LAS table and the forward results of the directory into d (and the
// probability map when withprobmap is set). Returns an error message, or nothing on
// success; a LAS table or map that is absent or refused (not a regular file, too
// large, unreadable) is an error, and so is a LAS table without a data line. The
// readers' warnings go to d.problems, for the caller to show.
std::optional<std::string> loaddata(DataDir& d, const std::string& root, bool withprobmap);

// Reads the probability map of d's data directory into d.probmap when the file can
// be read whole, and sets d.hasprobmap then. A missing map is passed over in
// silence; a refused or failed one is added to problems when that is given, as is
// the reader's warning about values out of range.
void readprobmapif(DataDir& d, datafiles::Problems* problems);

// "3 GeV/c pi+" for gevc 3, sign 0.
std::string datasetlabel(int gevc, int sign);

// One data set's numbers for the report. Without a parameter file params is empty and
// the chi-squares and the fit yield are not computed.
struct DataSetReport {
    int gevc = 0;
    int sign = 0;
    int nlas = 0, nforward = 0, ntotal = 0;
    std::optional<datafiles::ModelParams> params;
    double chilas = 0.0, chiforward = 0.0, chitotal = 0.0;
    double yielddata = 0.0, yieldextended = 0.0, yieldfit = 0.0;
};

// The report of every data set, in the order 3 GeV/c pi+, 3 GeV/c pi-, 5 GeV/c pi+ ...
// 12 GeV/c pi-. Needs the probability map. Parameter files refused are added to
// d.problems.
std::vector<DataSetReport> report(DataDir& d);

struct FitStep {
    int iteration = 0;       // from 1
    int result = 0;          // minimiserstep's result code
    double laststep = 0.0;   // signed distance moved along the unit direction
    double chisquare = 0.0;  // total chi-square after the step
};

struct FitRun {
    int gevc = 0, sign = 0, iterations = 0;
    datafiles::ModelParams start{}, params{};
    double startchisquare = 0.0;  // total chi-square of the starting parameters
    int nbins = 0;                // bins of both data sets
    std::vector<FitStep> steps;
};

// Runs the viewer's fit (all bins of the data set, numerical gradient, steepest
// descent) for the given number of iterations from the given parameters. onstart (may
// be empty) sees the run once the starting chi-square is known, onstep (may be empty)
// each step as it ends. When stop (may be empty) says so after a step, the run ends
// there, with fewer steps than asked for.
FitRun runfit(const DataDir& d, int gevc, int sign, const datafiles::ModelParams& start,
              int iterations, const std::function<void(const FitRun&)>& onstart,
              const std::function<void(const FitStep&)>& onstep,
              const std::function<bool()>& stop = {});

// Writes a parameter file the viewer can load: four header lines (line breaks in
// them replaced by spaces), then c_1 x 1000 (the file's unit) and the six others with
// 17 significant digits. The content goes to a new file beside the target, which is
// renamed over the target at the end, so a failed write leaves an existing file
// untouched. Opening first lets a caller learn that the place is not writable before
// it does the work whose result it wants to keep.
class ParamFileWriter {
  public:
    // Creates the new file; error() tells why that failed.
    explicit ParamFileWriter(std::string path);  // the new file is removed unless committed
    ParamFileWriter(const ParamFileWriter&) = delete;
    ParamFileWriter& operator=(const ParamFileWriter&) = delete;

    const std::optional<std::string>& error() const { return error_; }
    // Writes the content and moves it into place. Returns an error message, or nothing.
    std::optional<std::string> commit(const std::array<std::string, 4>& header,
                                      const datafiles::ModelParams& params);

  private:
    foundation::AtomicFile file_;
    std::optional<std::string> error_;
};

}  // namespace pionfit
