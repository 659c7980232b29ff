// The yield command's request, options and work, shared by pionfit (the table, JSON
// and HEPData output) and pionfit-plot (which also draws, yieldplot.cpp): the useful
// pion yield per proton and GeV at any beam momentum, from the global fit of each
// charge asked for (globalrun.h), with its error from the fit's covariance.
//
//   pionfit [--data DIR] yield --global --charge plus|minus|plus,minus
//           [--momenta 3:12:0.5 | --momenta 3,4.5,6] [--sets 3,5,8,12]
//           [--norm SIGMA | --norm-file FILE] [--correlated] [--scale-errors]
//           [fit control options] [--binning fine|coarse] [--json] [--hepdata DIR]
//           [--output FILE.png|svg|pdf [figure options]]
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "pionfit/datadir.h"
#include "pionfit/globalformat.h"
#include "pionfit/globalrun.h"
#include "plot/figure.h"

namespace pionfit {

struct YieldRequest {
    bool global = false;
    std::vector<std::string> charges;  // "plus", "minus"
    std::string momenta = "3:12:0.5";  // "A:B:STEP" or a list "3,4.5,6"
    std::string binning;               // "fine", "coarse" or ""
    bool json = false;
    std::string hepdata;  // a folder for the HEPData submission
    bool force = false;   // write the submission into a folder pionfit did not make
    std::string output;   // a picture (drawn by pionfit-plot)
    std::optional<int> iterations;
    GlobalOptions globalopts;
    plot::FigureOptions figure;
};

// Adds the yield subcommand with its options to app, filling q (which must outlive app).
CLI::App* addyieldoptions(CLI::App& app, YieldRequest& q);

// The beam momenta of "A:B:STEP" (A, A + STEP, ... up to B, which counts when the steps
// reach it within a millionth of a step) or of a list "3,4.5,6", in GeV/c; usage() for
// a text that is neither, a value not above 0 or not finite, a step not above 0, or more
// than 10000 momenta.
std::vector<double> parsemomenta(const std::string& text);

// The fit and the yields of one charge (the layer's record, analysis/fitrun.h); the
// warnings are told on standard error too.
using analysis::ChargeYields;

// Checks the request (usage() for what does not go together), reads the data directory
// (the sets of the charges asked for, strict as pionfit --strict) and fits each charge:
// the yields in the order of the charges asked for. A fit that did not converge, or a
// data directory without the probability map, is a Failure; a beam momentum where the
// yield or its error is not a finite number is refused (usage()). Momenta beyond those
// of the data fitted are said in a warning (standard error and the charge's warnings).
std::vector<ChargeYields> computeyields(const YieldRequest& q, const std::string& datadir,
                                        bool strict);

// Prints the table or JSON of the results and writes the HEPData submission when asked.
void yieldoutputs(const YieldRequest& q, const std::string& datadir,
                  const std::vector<ChargeYields>& results);

}  // namespace pionfit
