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
#include "analysis/globalfit.h"
#include "datafiles/modelparams.h"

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
};

// Runs request on problem (which the result shares): the start as the request says,
// each move of it into the control told through tell (may be empty), then the fit, then
// the profile intervals when asked and the fit converged (each restart from a lower
// minimum told too, through restarted, with the chi-square it left). RunError when no
// candidate is given or none gives a finite chi-square. A fit that did not converge is
// returned as it ended. Thread-safe as far as problem is not shared.
GlobalRun runglobal(const GlobalRequest& request, std::shared_ptr<GlobalProblem> problem,
                    const std::vector<StartCandidate>& candidates,
                    const std::function<void(const std::string&)>& tell,
                    const std::function<void(double)>& restarted);

}  // namespace analysis
