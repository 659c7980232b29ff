// Profile-likelihood errors of the fits of this folder (a data set's least-squares fit,
// fit.h, and the global fit, globalfit.h): the interval of every fitted parameter where
// the chi-square, re-minimised in the others, rises by less than delta
// (numerics/profile.h), kept in the fit's own record. A lower minimum found on the way
// restarts the fit from it (the record is then that of the restarted fit), so the
// intervals always belong to the fit reported.
#pragma once

#include "analysis/fit.h"
#include "analysis/globalfit.h"
#include "numerics/lmfit.h"
#include "numerics/profile.h"

namespace analysis {

// The solver's options of a Newton fit of a data set and of a global fit, as those fits
// run them: what a profile re-minimises with.
numerics::FitOptions newtonoptions(const FitSettings& settings);
numerics::FitOptions globaloptions(const GlobalProblem& problem, const GlobalSettings& settings);

// Fills fit.minos at delta (a positive rise of the chi-square) for a converged Newton
// fit of a data set; bins, settings and probmap (may be null) as the fit was made with.
void addminos(DataSetFit& fit, DataSetProblem& problem, const datafiles::BinList& bins,
              const FitSettings& settings, double delta, const numerics::Matrix* probmap);

// Fills fit.minos for a converged global fit. With errors scaled by s (errorscale), the
// intervals are those of delta s^2, matching the scaled errors.
void addminos(GlobalFit& fit, GlobalProblem& problem, const GlobalSettings& settings, double delta);

}  // namespace analysis
