// Running a finished fit request: the one place where a global fit is started, run
// and profiled for every front end (pionfit's fit, yield, profile, contour and toys,
// and the Python module), with one result record that says what was asked and what
// was used.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/fit.h"
#include "analysis/fitcontrol.h"
#include "analysis/fitrequest.h"
#include "analysis/fitwarnings.h"
#include "analysis/globalfit.h"
#include "datafiles/bin.h"
#include "datafiles/modelparams.h"
#include "datafiles/swpar.h"
#include "numerics/vecmat.h"

namespace analysis {

// A request that was understood but cannot be run on the data given (no parameter
// file to start from, a model that is not finite at every start): pionfit ends with
// status 1 on it, the module raises pionfit.Failure.
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where a global fit may start: a data set's parameter file, named by its label.
struct StartCandidate {
    std::string label;  // "8 GeV/c pi+"
    datafiles::ModelParams params{};
    // The set whose parameter file it is, and, when a global fit with a factor for the
    // set wrote the file, that factor and the shared c_1: see runglobal.
    std::optional<datafiles::DataSetId> set;
    std::optional<datafiles::GlobalFactor> global;
};

// What a fit of one data set is asked, finished (fitrequest.h).
struct DataSetRequest {
    ControlRequest asked;         // the fixes and ranges as given
    ParamControl control;         // finishcontrol(asked)
    FitSettings settings;         // method, iterations, tolerance, assess; limits from control
    std::optional<double> minos;  // profile intervals at this rise of the chi-square
};

// Runs request on problem (made from bins) from start, moved into the control first
// (each move told through tell, naming the start what), then the profile intervals when
// asked and the fit did not fail (each restart from a lower minimum told through
// restarted). probmap (may be null) gives the fit yield; observer sees the fit run.
// tell and restarted may be empty.
DataSetFit runone(const DataSetRequest& request, DataSetProblem& problem,
                  const datafiles::BinList& bins, const datafiles::ModelParams& start,
                  const std::string& what, const numerics::Matrix* probmap,
                  const FitObserver& observer, const std::function<void(const std::string&)>& tell,
                  const std::function<void(double)>& restarted);

// What a global fit is asked, finished (fitrequest.h).
struct GlobalRequest {
    int sign = 0;                 // 0 pi+, 1 pi-
    ControlRequest asked;         // the fixes and ranges as given, for the outputs
    ParamControl control;         // finishcontrol(asked)
    GlobalSettings settings;      // iterations, tolerance, scaleerrors; limits from control
    bool correlated = false;      // the sets' forward errors from their covariance files
    std::optional<double> norm;   // one normalisation error for every set, for the outputs
    std::string normfile;         // or the file that gave them, for the outputs
    std::optional<double> minos;  // profile intervals at this rise of the chi-square
    // An explicit start and what to call it ("start.txt", "the start given"); without
    // one, the candidate (moved into the control) whose global chi-square is lowest.
    std::optional<datafiles::ModelParams> start;
    std::string startname;
    // A factor whose pull exceeds this is warned (fitwarnings.h).
    double normpulllimit = defaultnormpulllimit;
};

// One global fit, what it was asked and where it came from.
struct GlobalRun {
    int sign = 0;
    GlobalFit fit;
    std::string source;  // what the start was, for the output
    bool limited = false;
    std::string controltext;  // "physical limits, --fix c3=5", for the output
    bool correlated = false;
    std::optional<double> norm;
    std::string normfile;
    std::vector<numerics::ParamLimit> limits;  // of the seven shared parameters, or empty
    std::shared_ptr<GlobalProblem> problem;    // what was fitted
    // analysis::fitwarnings of the fit: a factor pulled far from 1, a parameter on a cap
    // of the physical limits.
    std::vector<std::string> warnings;
};

// Runs request on problem (which the result shares): the start as the request says,
// or, when the candidates are the parameter files a global fit of the same sets with the
// same factors wrote (one per set, each with its factor where the problem has one and
// none where it has none, all of the same shared parameters, within the control), that
// fit's own point, factors included, so that a fit of those files begins where the
// written one ended;
// each move of it into the control told through tell (may be empty), then the fit, then
// the profile intervals when asked and the fit converged (each restart from a lower
// minimum told too, through restarted, with the chi-square it left). RunError when no
// candidate is given or none gives a finite chi-square. A fit that did not converge is
// returned as it ended. Thread-safe as far as problem is not shared.
GlobalRun runglobal(const GlobalRequest& request, std::shared_ptr<GlobalProblem> problem,
                    const std::vector<StartCandidate>& candidates,
                    const std::function<void(const std::string&)>& tell,
                    const std::function<void(double)>& restarted);

// Why a fit must not be taken, as every front end says it: "the fit of 8 GeV/c pi+ did
// not converge (iteration limit reached)", "the fit of 8 GeV/c pi+ ended with <why>"
// (steepest descent), "the global fit of pi- did not converge (<status>)"; "" for a fit
// that may be taken.
std::string failurenote(const DataSetFit& f);
std::string failurenote(const GlobalRun& run);

// A data set's yield from its measured bins, and its standard error from their errors.
struct DataYield {
    int gevc = 0;
    double value = 0.0;
    double error = 0.0;
};

// The yields of one charge from its global fit.
struct ChargeYields {
    GlobalRun run;
    std::vector<BeamYield> yields;      // at each beam momentum asked for
    std::vector<DataYield> data;        // of each data set fitted, from its bins
    std::vector<std::string> warnings;  // the extrapolation note, when there is one
};

// What makes a yield of run unusable: "yield" when it is not a finite number, "error
// of the yield" when the fit has errors but the yield has none (the model overflows
// there); nullptr when it can be taken.
const char* unusableyield(const GlobalRun& run, const BeamYield& y);

// The yields of run (converged) at each beam momentum (GeV/c), each checked by check
// (which may throw; may be empty), the note naming the momenta that extrapolate beyond
// the data fitted, and each fitted set's data yield from its bins (setbins: per set of
// run.fit.sets, the bin list holding it). probmap: the probability map of the data.
ChargeYields runyields(GlobalRun run, const std::vector<double>& momenta,
                       const std::vector<const datafiles::BinList*>& setbins,
                       const numerics::Matrix& probmap,
                       const std::function<void(const GlobalRun&, const BeamYield&)>& check);

// The comment of a HEPData submission: what was fitted, by which version of pionfit,
// to which data folder.
std::string hepdatacomment(const std::string& datadir, const std::string& version);

// Writes the HEPData submission of the fits (and their yields, when given) into dir,
// with comment; force writes into a folder pionfit did not make. RunError when a fit
// has no errors or the submission cannot be written (naming why).
struct HepDataCharge {
    const GlobalFit* fit = nullptr;  // not owned
    std::vector<BeamYield> yields;   // none: no yield table
};
void exporthepdata(const std::string& dir, const std::vector<HepDataCharge>& charges,
                   const std::string& comment, bool force);

}  // namespace analysis
