// The fit that the profile, contour and toys commands work on, chosen and controlled by
// the options every fit takes:
//
//   --momentum P --charge plus|minus     one data set's least-squares fit
//   --global --charge plus|minus         or the global fit (globalrun.h) of
//     [--momenta 3,5,8,12] [--norm SIGMA | --norm-file FILE] [--scale-errors]
//   [--correlated] [--fix ...] [--limit ...] [--limits physical] [--params FILE]
//   [--iterations N] [--tolerance T] [--binning fine|coarse]
//
// The fit is run to its minimum first; one that does not converge, or has no errors,
// ends the command (status 1), since nothing can be profiled about it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/profilerun.h"
#include "numerics/lmfit.h"
#include "numerics/profile.h"
#include "pionfit/datadir.h"
#include "pionfit/globalrun.h"

namespace pionfit {

struct FitSelection {
    int momentum = 0;    // GeV/c, 0 when not given
    std::string charge;  // "plus" or "minus"
    bool global = false;
    std::string binning;  // "", "fine" or "coarse"
    GlobalOptions o;      // the sets, normalisation and fit control (of both kinds)
};

// Adds the options above to cmd, storing into s (which must outlive cmd); the start
// file under paramsoption (contour names its two parameters with --params).
void addfitselection(CLI::App& cmd, FitSelection& s, const std::string& paramsoption = "--params");

// A converged fit with what profiling it needs (the layer's record,
// analysis/profilerun.h).
using analysis::SelectedFit;

// Checks the options (status 2 when they do not go together), runs the fit and returns
// it; Failure when it does not converge or has no errors. d outlives the result.
SelectedFit selectfit(const FitSelection& s, DataDir& d);

// The binning asked for, for the DataDir.
std::optional<datafiles::Binning> selectedbinning(const FitSelection& s);

// The data folder root with only the sets the selected fit reads (strict as --strict
// asks); a set it cannot read is said as the fit command says it.
DataDir selecteddatadir(const std::string& root, bool strict, const FitSelection& s);

// Takes the minimum that profiling ended with into f: says each restart from a lower
// minimum (restartnote, what found it named by finder) on standard error, and fails
// when the last restarted fit did not converge.
void takerestarted(SelectedFit& f, numerics::FitResult minimum, const std::vector<double>& before,
                   const std::string& finder);

// The index of the parameter named key ("c2", "s5"), or Failure (status 2) naming the
// ones there are.
int parameterindex(const SelectedFit& f, const std::string& key, const std::string& option);

}  // namespace pionfit
