// pionview: the viewer. Runs in its data folder (the working directory, or the one
// named with --data) over the whole screen, or in an ordinary window with --window.
//
//   pionview [--data DIR] [--window WIDTHxHEIGHT]
//   pionview --help | --version
//
// An option that cannot be understood prints the usage text and ends with status 2.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "foundation/commandline.h"
#include "foundation/manpage.h"
#include "pvversion.h"
#include "viewer/commandline.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    CLI::App app{
        "Pion-production viewer and fitter: data bins, the Sanford-Wang model and its "
        "fit, drawn over the whole screen.",
        "pionview"};
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", std::string("pionview ") + pv::version,
                         "print the version and exit");
    foundation::addmanpageflag(app);
    std::string data;
    std::string window;
    app.add_option("--data", data,
                   "data folder to run in (default: the working directory); font.dat is taken "
                   "from it, else from the installed copy")
        ->type_name("DIR");
    app.add_option("--window", window,
                   "open an ordinary window of this size, e.g. 1280x800, "
                   "instead of taking the whole screen")
        ->type_name("WxH")
        ->check([](const std::string& text) {
            return viewer::parsewindowsize(text) ? std::string{}
                                                 : "expected WIDTHxHEIGHT, each 1.." +
                                                       std::to_string(viewer::largestwindowside);
        });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return foundation::commandlinefailure(app, e);
    }

    // Every file name the viewer uses is relative to its data folder.
    if (!data.empty() && ::chdir(data.c_str()) != 0) {
        std::fprintf(stderr, "pionview: cannot use the data folder %s: %s\n", data.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const auto size = window.empty() ? std::nullopt : viewer::parsewindowsize(window);
    return size ? viewer::viewermain(size->width, size->height) : viewer::viewermain();
}
