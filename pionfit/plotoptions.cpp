#include "pionfit/plotoptions.h"

#include <limits>

#include "foundation/commandline.h"
#include "pionfit/command.h"
#include "pionfit/figureoptions.h"

namespace pionfit {

CLI::App* addplotoptions(CLI::App& app, PlotRequest& q) {
    CLI::App* plot = addsubcommand(app, "plot", "draw the data and the model as PNG, SVG or PDF");
    CLI::Option* momentum = addmomentum(plot, q.momentum);
    CLI::Option* charge = addcharge(plot, q.charge);
    foundation::outputname(
        plot->add_option("--output", q.output, "picture to write: .png, .svg or .pdf")
            ->required()
            ->type_name("FILE"));
    CLI::Option* params = plot->add_option("--params", q.params,
                                           "parameter file to draw instead of the data set's own")
                              ->type_name("FILE");
    plot->add_flag("--all", q.all,
                   "every data set, one page each, after a page of yields (PDF only)")
        ->excludes(momentum)
        ->excludes(charge)
        ->excludes(params);
    CLI::Option* fit =
        plot->add_flag("--fit", q.fit, "fit the model first (least squares) and draw its ±1σ band");
    foundation::numberin(
        plot->add_option("--iterations", q.iterations,
                         "with --fit: at most N Newton steps per fit (default 100)")
            ->type_name("N")
            ->needs(fit),
        1, std::numeric_limits<int>::max(), true);
    plot->add_flag("--allow-unconverged", q.allowunconverged,
                   "with --fit: draw a fit that did not converge, marked \"not converged\" and "
                   "without errors, instead of naming it and ending with status 1 unwritten")
        ->needs(fit);
    plot->add_flag("--log", q.log, "logarithmic cross-section axis");
    addfigureoptions(*plot, q.figure);
    return plot;
}

}  // namespace pionfit
