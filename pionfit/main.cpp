// pionfit: the viewer's chi-squares, yields and fit as a command-line program, for
// scripts and remote machines. Reads the same fixed file names as the viewer from a
// data directory; never reads standard input.
//
//   pionfit [--data DIR] report ...    report.cpp
//   pionfit [--data DIR] fit ...       fit.cpp
//   pionfit [--data DIR] plot ...      plot.cpp, plotoptions.h
//   pionfit --help | --version
//
// This file only registers the commands and turns their end into an exit status
// (command.h, failure.h): results go to standard output; errors to standard error as
// "pionfit: <message>" with status 1 (2 for a command line that cannot be
// understood, with the usage text when the parser finds it).
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "numerics/vexp.h"
#include "pionfit/command.h"
#include "pionfit/failure.h"
#include "pvversion.h"

int main(int argc, char** argv) {
    using namespace pionfit;
    CLI::App app{
        "Chi-squares, pion yields and fits of the pion-production data, without a display.",
        "pionfit"};
    app.require_subcommand(1);
    app.failure_message(CLI::FailureMessage::help);
    app.set_version_flag("--version", std::string("pionfit ") + pv::version);
    Common common;
    app.add_option("--data", common.data, "data directory (default: the working directory)")
        ->type_name("DIR");

    std::vector<Command> commands;
    for (auto add : {addreport, addfit, addplot}) commands.push_back(add(app, common));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    numerics::vexpsetup([](const char* line) { std::fprintf(stderr, "pionfit: %s\n", line); });
    try {
        for (const Command& c : commands)
            if (c.app->parsed()) return c.run();
    } catch (const Failure& f) {
        std::fprintf(stderr, "pionfit: %s\n", f.what());
        return f.status();
    }
    return 2;  // require_subcommand lets no parse end here
}
