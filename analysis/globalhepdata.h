// The results of global fits, and the yields from them, as the tables of a HEPData
// submission (datafiles/hepdatawriter.h). Per charge:
//
//   parameters-<pi+|pi->.yaml   the shared parameters and the normalisation factors,
//                               each with its error (none for a parameter held fixed
//                               or on its bound, which the description names);
//                               qualifiers: the reaction, chi2/ndf, the scale applied to
//                               the errors when they were scaled
//   correlation-<...>.yaml      the correlation matrix of the free parameters as a
//                               two-dimensional table, row parameter x column parameter
//   chisquare-<...>.yaml        per data set (beam momentum): chi-square, bins, chi2/bins
//   yields-<...>.yaml           (when yields are given) the useful-pion yield per
//                               proton and GeV against beam momentum, with its error
//
// File names use "piplus" and "piminus".
#pragma once

#include <string>
#include <vector>

#include "analysis/globalfit.h"
#include "datafiles/hepdatawriter.h"

namespace analysis {

struct ChargeResults {
    const GlobalFit* fit = nullptr;  // not owned; its sets name the charge
    std::vector<BeamYield> yields;   // none: no yield table
};

// The tables of every charge's results, in the order given, with the submission's
// comment. The fits must have their errors.
datafiles::HepSubmission globalhepdata(const std::vector<ChargeResults>& results,
                                       const std::string& comment);

// "c1" ... "c8" for the shared parameters, "s(3 GeV/c)" for the factor of a set.
std::vector<std::string> globalparamnames(const GlobalFit& fit);

}  // namespace analysis
