// The global fit as the fit and yield commands run it: one parameter set for the data
// sets of one charge (analysis/globalfit.h), started from the data folder's parameter
// files, with the options they share.
//
//   --sets / --momenta LIST    the beam momenta of the data sets (default: all four)
//   --norm SIGMA               a normalisation factor per set, error SIGMA (0.05 for 5 %)
//   --norm-file FILE           the error of each set from a file (datafiles/normfile.h)
//   --correlated               each set's forward errors from its covariance file
//   --scale-errors             errors times sqrt(chi2/ndf) when that exceeds 1
//   --norm-pull-limit X        warn of a factor whose pull exceeds X (default 3)
//   --fix, --limit, --limits, --params   as for every fit (fitcontrol.h)
//   --iterations, --tolerance  as for the Newton fit
//
// The start: --params FILE, else the parameter file of the chosen sets whose global
// chi-square is lowest (each moved into the limits first), which the output names.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fitcontrol.h"
#include "analysis/fitrun.h"
#include "analysis/globalfit.h"
#include "datafiles/datasetid.h"
#include "pionfit/datadir.h"
#include "pionfit/failure.h"
#include "pionfit/fitcontrol.h"

namespace pionfit {

struct GlobalOptions {
    std::vector<int> momenta;  // the data sets' beam momenta; empty: 3, 5, 8 and 12
    std::optional<double> norm;
    std::string normfile;
    bool correlated = false;
    bool scaleerrors = false;
    int iterations = 100;
    double tolerance = 1e-7;
    FitControlOptions control;
    std::optional<double> minos;          // profile intervals at this rise of the chi-square
    std::optional<double> normpulllimit;  // --norm-pull-limit; none: the default
};

// Adds --norm, --norm-file, --scale-errors, --norm-pull-limit to cmd (the momenta, --correlated,
// --iterations, --tolerance and the fit control options each command adds in its own
// words), storing into o.
void addglobaloptions(CLI::App& cmd, GlobalOptions& o);

// The data sets of charge sign (0 pi+, 1 pi-) the options choose, in the order given;
// usage() when a momentum is given twice.
std::vector<datafiles::DataSetId> globalsets(const GlobalOptions& o, int sign);

// A data directory with the forward results of those sets (of both charges when
// sign is none) read: a set named by --momenta that cannot be read is a Failure, one
// of the default four is told and left out. --norm-pull-limit without --norm or
// --norm-file ends the command with status 2 (usage).
DataDir globaldatadir(const std::string& root, bool strict, const GlobalOptions& o,
                      std::optional<int> sign, std::optional<datafiles::Binning> binning);

// One global fit and where it came from (the library's record, analysis/fitrun.h).
using analysis::GlobalRun;

// The problem of the chosen sets of charge sign, with their normalisation errors; a
// normalisation file without a set, or sets that cannot make a problem, end the
// command (status 1). A set that was read but holds no bin is left out, and said on
// standard error when tell is set (once per command: a second problem of the same
// sets, for another thread, stays quiet).
analysis::GlobalProblem globalproblem(const GlobalOptions& o, DataDir& d, int sign, bool tell);

// Runs the global fit of charge sign (0 pi+, 1 pi-) on the data directory, through the
// library's one run of a global fit (analysis::runglobal), with the options finished
// (finishcontrol) before. Options that do not go together end with status 2; data that cannot make
// the problem (no bins, a normalisation file without the set, no parameter file to start from) with
// status 1. A chosen set the directory did not read, or without bins, is left out (told when read,
// and here for a set without bins). A fit that did not converge is returned as it ended.
GlobalRun runglobal(const GlobalOptions& o, DataDir& d, int sign);

// Writes the HEPData submission of the fits (and yields) into dir through the layer
// (analysis::exporthepdata), its comment naming the data folder datadir; a fit without
// errors, or a folder that cannot be written, is a Failure.
void writesubmission(const std::string& dir, const std::vector<analysis::HepDataCharge>& charges,
                     const std::string& datadir, bool force);

// Runs fn, a call of the fit layer: what the layer refuses as asked ends the command
// with status 2 (usage), what it cannot run on the data with status 1 (Failure).
template <class F>
auto onlayer(F fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const analysis::RequestError& e) {
        usage(e.what());
    } catch (const analysis::RunError& e) {
        fail(e.what());
    }
}

// The names of the fit's parameters: "c1" ... "c8", then "s3" ... for the factors.
using analysis::globalkeys;

}  // namespace pionfit
