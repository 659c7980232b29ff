// pionfit-plot: the drawing commands of pionfit, in a program of their own so that
// pionfit does not load cairo, Pango and their libraries unless it draws. pionfit
// runs it with its own command line (handover.h); run by hand it takes the same one:
//
//   pionfit-plot [--data DIR] plot ...   plot.cpp, plotoptions.h
//   pionfit-plot [--data DIR] yield ...  yieldplot.cpp, yieldrequest.h
#include "pionfit/program.h"

int main(int argc, char** argv) {
    using namespace pionfit;
    return runprogram(argc, argv, {addplot, addyieldplot, plotprofile, plotcontour, plottoys});
}
