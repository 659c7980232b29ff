// The text lines and the pull chart drawn over the plot every frame: the data set
// on display, the boost, the parameters, the three chi-squares, the pull histogram
// and the yields.
//
// A frame first computes every number it shows (computeframe), then draws them
// (drawoverlays), which computes nothing. The computation keeps the order in
// which the frame's numbers depend on each other: the chi-squares and pulls of the
// parameters as they stand, then the fit step while Space is held, then the fit
// yield of the stepped parameters; the parameter and chi-square lines therefore
// show the parameters before the step.
#pragma once

#include <optional>
#include <string>

#include "analysis/objective.h"
#include "analysis/yield.h"
#include "datafiles/modelparams.h"
#include "viewer/state.h"

namespace viewer {

// The numbers of a frame whose parameters are loaded.
struct FitNumbers {
    datafiles::ModelParams params{};  // as shown: before the frame's fit step
    analysis::ChiSquare las;          // selector 1: the LAS bins, with their pulls
    analysis::ChiSquare forward;      // selector 2: the forward bins, with their pulls
    analysis::ChiSquare total;        // selector 0: both (its pull counts are not shown)
    // Result code of the frame's minimiser step (0 moved, 1 no move, 2 no
    // direction), or nothing when Space was not held.
    std::optional<int> step;
    double fityield = 0.0;  // pions per proton and GeV, after the step
};

// Everything a frame writes over the plot.
struct FrameNumbers {
    int gevc = 0;                   // beam momentum on display, GeV/c
    int sign = 0;                   // 0 pi+, 1 pi-
    double phi = 0.0;               // rapidity of the data plot's boost
    std::optional<FitNumbers> fit;  // only while parameters are loaded
    analysis::DataYields datayields;
};

// Computes the frame's numbers for the state's data set; with fitkey set (and
// parameters loaded) runs one minimiser step on the state's parameters. Leaves
// the context's selector at 0, the selector the fit minimises, and the global
// pull counters alone.
FrameNumbers computeframe(ViewerState& v, bool fitkey);

// Draws the lines and the chart of the numbers into shad.
void drawoverlays(const FrameNumbers& numbers);

// One chi-square line, "<name>: chi^2 / bins = ... (...sigma)", as formatted text
// before markup, cut at 99 characters.
std::string chisquareline(const char* name, double chi2, int nbins);

}  // namespace viewer
