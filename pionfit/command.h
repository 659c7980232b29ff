// The shape every pionfit command has, so that adding one is a new file and one line
// in main.cpp's list.
//
// A command's file defines a function that adds its subcommand to the program's
// command line, with options that fill the command's request record directly, and
// returns the routine that runs the request once the line is parsed. That routine
// prints its results, returns the exit status of a command that went through (0, or
// 130 after Ctrl+C) and throws Failure (failure.h) for anything else.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "foundation/commandline.h"

namespace pionfit {

// Options that every command takes, given before or after the command's name, and
// the program's whole command line (for a command that hands it to another program).
struct Common {
    std::string data = ".";  // the data directory
    // Every warning about what was read is a Failure: an input that does not match
    // its format (DataDir), or a suspect row of a published table (import).
    bool strict = false;
    char** argv = nullptr;  // as main received it, null-terminated
};

struct Command {
    CLI::App* app = nullptr;   // the subcommand, owned by the program's CLI::App
    std::function<int()> run;  // runs the parsed request
};

// The end of every command's help, which lists only the command's own options.
inline constexpr const char* commonoptionsnote =
    "Every command also takes --data DIR and --strict (see pionfit --help).";

// Adds a subcommand, which also takes the common options (given before or after its
// name); its help says so (a command with a footer of its own ends it with
// commonoptionsnote).
inline CLI::App* addsubcommand(CLI::App& app, const std::string& name,
                               const std::string& description) {
    CLI::App* sub = app.add_subcommand(name, description);
    sub->fallthrough();
    sub->footer(commonoptionsnote);
    return sub;
}

// The data set's options, as every command that works on one data set names them.
inline CLI::Option* addmomentum(CLI::App* app, int& momentum) {
    return foundation::oneof(app->add_option("--momentum", momentum, "beam momentum in GeV/c"),
                             {"3", "5", "8", "12"});
}
inline CLI::Option* addcharge(CLI::App* app, std::string& charge) {
    return foundation::oneof(app->add_option("--charge", charge, "pion charge"), {"plus", "minus"});
}
// The beam momenta of the data sets a global fit takes, e.g. 3,5,8,12.
inline CLI::Option* addmomenta(CLI::App* app, std::vector<int>& momenta) {
    return foundation::oneof(
        app->add_option("--momenta", momenta,
                        "--global: the beam momenta of the data sets, e.g. 3,5,8,12 (default all)")
            ->delimiter(','),
        {"3", "5", "8", "12"});
}

using CommandAdder = Command (*)(CLI::App& app, const Common& common);

// The commands, each defined in the file of its name. pionfit runs report and fit
// itself and hands the drawing commands to pionfit-plot (handover.cpp), which runs
// them with the same command line (plotmain.cpp).
Command addreport(CLI::App& app, const Common& common);     // report.cpp
Command addfit(CLI::App& app, const Common& common);        // fit.cpp
Command addplot(CLI::App& app, const Common& common);       // plot.cpp, in pionfit-plot
Command handplot(CLI::App& app, const Common& common);      // handover.cpp, in pionfit
Command addyield(CLI::App& app, const Common& common);      // yield.cpp, in pionfit
Command addyieldplot(CLI::App& app, const Common& common);  // yieldplot.cpp, in pionfit-plot
Command addimport(CLI::App& app, const Common& common);     // import.cpp
// Profiles, contours and toys; with --output pionfit hands them to pionfit-plot, whose
// versions (scanplots.cpp) draw.
Command addprofile(CLI::App& app, const Common& common);   // profile.cpp
Command plotprofile(CLI::App& app, const Common& common);  // scanplots.cpp, in pionfit-plot
Command addcontour(CLI::App& app, const Common& common);   // contour.cpp
Command plotcontour(CLI::App& app, const Common& common);  // scanplots.cpp, in pionfit-plot
Command addtoys(CLI::App& app, const Common& common);      // toys.cpp
Command plottoys(CLI::App& app, const Common& common);     // scanplots.cpp, in pionfit-plot

}  // namespace pionfit
