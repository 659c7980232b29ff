// The request of the plot command and its options on the command line: pictures of
// the data and the model of one data set (PNG, SVG or PDF by the output's
// extension), or of all sets as one PDF with a first page of the pion yields.
//
//   pionfit [--data DIR] plot --momentum P --charge plus|minus --output FILE
//           [--params FILE] [--fit [--iterations N] [--allow-unconverged]] [--log]
//           [figure options]
//   pionfit [--data DIR] plot --all --output FILE.pdf [--fit [--iterations N]
//           [--allow-unconverged]] [--log] [figure options]
//
// A fit that does not converge is no fit to show: without --allow-unconverged the
// command names each such set on standard error and ends with status 1, writing
// nothing; with it the page is drawn and marked, its parameters without errors.
//
// The figure options (size, text, panels, legend, ...) are in figureoptions.h.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "datafiles/datasetid.h"
#include "plot/figure.h"

namespace pionfit {

struct PlotRequest {
    int momentum = 0;    // GeV/c; 0 when not given
    std::string charge;  // "plus" or "minus"; empty when not given
    std::string output;
    std::string params;  // parameter file to use instead of the data set's own
    bool all = false;
    bool fit = false;               // fit by least squares before drawing
    int iterations = 100;           // at most this many Newton steps per fit
    bool allowunconverged = false;  // draw a fit that did not converge, marked as such
    bool log = false;
    plot::FigureOptions figure;

    datafiles::DataSetId set() const { return {momentum, charge == "plus" ? 0 : 1}; }
};

// Adds the plot subcommand to app, its options filling q (which must outlive app).
CLI::App* addplotoptions(CLI::App& app, PlotRequest& q);

}  // namespace pionfit
