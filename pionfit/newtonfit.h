// The fits of pionfit beyond the viewer's steepest descent: the damped Gauss-Newton fit
// to the true minimum, parameter uncertainties and goodness of fit after any fit, every
// data set at once, correlated forward errors, and fitted parameter files written in
// the data folder layout.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "numerics/lmfit.h"
#include "datafiles/modelparams.h"
#include "datafiles/paths.h"
#include "pionfit/analysis.h"

namespace pionfit {

// What the fit subcommand was asked to do.
struct FitRequest {
    std::string data = ".";        // the data directory
    bool json = false;
    int momentum = 0, sign = 0;    // the data set, unless all
    bool all = false;              // every data set with a parameter file
    bool newton = false;           // the Gauss-Newton fit instead of steepest descent
    std::optional<int> iterations; // steepest: the number to run; newton: the limit (100)
    double tolerance = 1e-7;       // newton: edm below this fraction of the chi-square
    bool errors = false;           // uncertainties after a steepest fit (always with newton)
    bool force = false;            // write the parameters of a fit that did not converge
    bool correlated = false;       // forward errors from the covariance file (newton)
    std::string write;             // one data set: parameter file to write
    std::string writeparams;       // a folder to write the parameter files into, data layout
};

// True when the request needs this module rather than the plain viewer's fit.
bool extendedfit(const FitRequest& request);

// Runs the request, printing to standard output and messages to standard error;
// returns the exit status (0 success; 1 an error or a fit that did not converge).
int runextendedfit(const FitRequest& request);

// One data set's fit with everything the outputs show.
struct SetFit {
    int gevc = 0, sign = 0;
    bool newton = false;
    bool correlated = false;
    datafiles::ModelParams start{};
    double startchisquare = 0.0;
    std::vector<numerics::FitIteration> steps;  // newton
    std::optional<FitRun> steepest;             // the viewer's fit, when that ran
    numerics::FitResult result;                 // at the end; errors filled
    std::optional<double> yield, yielderror;    // fit yield, when the map is there
    datafiles::ModelParams params() const;
    // A newton fit that stopped short of the minimum.
    bool failed() const { return newton && !result.converged(); }
};

}  // namespace pionfit
