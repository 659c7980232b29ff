// The request of the plot command and its options on the command line: pictures of
// the data and the model of one data set (PNG, SVG or PDF by the output's
// extension), of all sets as one PDF with a first page of the pion yields, or of the
// sets of a global fit, one page each.
//
//   pionfit [--data DIR] plot --momentum P --charge plus|minus --output FILE
//           [--params FILE] [--fit [fit options] [--allow-unconverged]] [--log]
//           [figure options]
//   pionfit [--data DIR] plot --all --output FILE.pdf [--fit [fit options]
//           [--allow-unconverged]] [--log] [figure options]
//   pionfit [--data DIR] plot --global --charge plus|minus --output FILE.pdf
//           [--momenta LIST] [--norm SIGMA | --norm-file FILE] [--scale-errors]
//           [fit options] [--allow-unconverged] [--log] [figure options]
//
// The fit options are those of every fit (fitselect.h): --fix, --limit, --limits,
// --params (the start), --correlated, --iterations, --tolerance, and --binning, which
// also chooses the files drawn without a fit. Each fit is drawn with its ±1σ band from
// its covariance; a set of a global fit with a normalisation factor shows the factor
// times the model, its band from the covariance of the factor and the shared
// parameters together.
//
// A fit that does not converge is no fit to show: without --allow-unconverged the
// command names each such fit on standard error and ends with status 1, writing
// nothing; with it the page is drawn and marked, its parameters without errors.
//
// The figure options (size, text, panels, legend, ...) are in figureoptions.h.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "datafiles/datasetid.h"
#include "pionfit/fitselect.h"
#include "plot/figure.h"

namespace pionfit {

struct PlotRequest {
    // The data set or the global fit, and the options of the fit (fitselect.h); with
    // neither --fit nor --global, select.o.control.params is a parameter file to draw
    // instead of the data set's own.
    FitSelection select;
    std::string output;
    bool all = false;
    bool fit = false;               // fit each set by least squares before drawing
    bool allowunconverged = false;  // draw a fit that did not converge, marked as such
    bool log = false;
    plot::FigureOptions figure;

    datafiles::DataSetId set() const { return {select.momentum, select.charge == "plus" ? 0 : 1}; }
};

// Adds the plot subcommand to app, its options filling q (which must outlive app).
CLI::App* addplotoptions(CLI::App& app, PlotRequest& q);

}  // namespace pionfit
