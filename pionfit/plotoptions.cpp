/*
 * Adds the plot subcommand to the command line and ties each of its options to a field of the
 * PlotRequest, which the parser fills later, so the request must stay alive and in place until
 * then.
 */
#include "pionfit/plotoptions.h"

#include "foundation/commandline.h"
#include "pionfit/command.h"
#include "pionfit/figureoptions.h"

namespace pionfit {

CLI::App* addplotoptions(CLI::App& app, PlotRequest& q) {
    CLI::App* plot = addsubcommand(app, "plot", "draw the data and the model as PNG, SVG or PDF");
    foundation::outputname(
        plot->add_option("--output", q.output, "picture to write: .png, .svg or .pdf")
            ->required()
            ->type_name("FILE"));
    // Has to come before the get_option calls below, since CLI11 throws for an option name that
    // has not been added yet.
    addfitselection(*plot, q.select);
    plot->get_option("--params")
        ->description(
            "parameter file to draw instead of the data set's own; with --fit or --global, to "
            "start from");
    plot->get_option("--global")
        ->description("draw the global fit of every beam momentum of --charge, a page per set");
    // The excluded options pick one data set, one parameter file or the global fit, which
    // contradicts a page for every set. --fit is not among them and may be combined with --all.
    plot->add_flag("--all", q.all,
                   "every data set, one page each, after a page of yields (PDF only)")
        ->excludes(plot->get_option("--momentum"))
        ->excludes(plot->get_option("--charge"))
        ->excludes(plot->get_option("--params"))
        ->excludes(plot->get_option("--global"));
    plot->add_flag("--fit", q.fit, "fit the model first (least squares) and draw its ±1σ band");
    plot->add_flag("--allow-unconverged", q.allowunconverged,
                   "with --fit or --global: draw a fit that did not converge, marked \"not "
                   "converged\" and without errors, instead of naming it and ending with status 1 "
                   "unwritten");
    plot->add_flag("--log", q.log, "logarithmic cross-section axis");
    addfigureoptions(*plot, q.figure);
    return plot;
}

}  // namespace pionfit
