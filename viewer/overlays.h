// The text lines and the pull chart drawn over the plot every frame: the data set
// on display, the boost, the parameters, the three chi-squares, the pull histogram
// and the yields. The chi-square evaluations, the fit step while Space is held and
// the fit yield happen here, in the order the lines show them.
#pragma once

#include "viewer/state.h"

namespace viewer {

// Draws the lines and the chart into shad for the state's data set.
// fitkey: run one minimiser step after the total chi-square line.
void drawoverlays(ViewerState& v, bool fitkey);

// One chi-square line, "<name>: chi^2 / bins = ... (...sigma)", as formatted text
// before markup, cut at 99 characters.
std::string chisquareline(const char* name, double chi2, int nbins);

}  // namespace viewer
