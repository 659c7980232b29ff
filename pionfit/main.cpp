// pionfit: the viewer's chi-squares, yields and fits as a command-line program, for
// scripts and remote machines. Reads the same fixed file names as the viewer from a
// data directory; never reads standard input.
//
//   pionfit [--data DIR] report ...    report.cpp
//   pionfit [--data DIR] fit ...       fit.cpp
//   pionfit [--data DIR] plot ...      plotoptions.h; drawn by pionfit-plot (plotmain.cpp)
//   pionfit [--data DIR] yield ...     yield.cpp; drawn by pionfit-plot with --output
//   pionfit import --out DIR FILE...   import.cpp
//   pionfit --help | --version
//
// Results go to standard output; errors to standard error as "pionfit: <message>"
// with status 1 (2 for a command line that cannot be understood). pionfit itself
// loads no drawing library: it starts in a few milliseconds, and hands the drawing
// commands to pionfit-plot with the same command line (handover.h).
#include "pionfit/program.h"

int main(int argc, char** argv) {
    using namespace pionfit;
    return runprogram(
        argc, argv,
        {addreport, addfit, handplot, addyield, addprofile, addcontour, addtoys, addimport});
}
