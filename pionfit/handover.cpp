#include "pionfit/handover.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/places.h"
#include "pionfit/command.h"
#include "pionfit/failure.h"
#include "pionfit/plotoptions.h"
#include "pvversion.h"

namespace pionfit {

[[noreturn]] void handover(const std::string& command, const std::string& helper, char** argv) {
    const std::string folder = foundation::programfolder();
    const std::vector<std::string> places = {folder + "/" + helper,
                                             folder + "/" + pv::helpersfrombin + "/" + helper};
    std::fflush(stdout);
    std::fflush(stderr);
    std::string tried;
    for (const std::string& path : places) {
        ::execv(path.c_str(), argv);
        // Only a helper that is not there lets the search go on.
        if (errno != ENOENT) fail("cannot run " + path + ": " + std::strerror(errno));
        tried += (tried.empty() ? "" : " or ") + path;
    }
    fail(command + " needs the program " + helper + ", which is not installed (looked for " +
         tried + ")");
}

Command handplot(CLI::App& app, const Common& common) {
    // The options are parsed here too, so that help and errors come at once; the
    // helper parses the same command line again.
    auto q = std::make_shared<PlotRequest>();
    CLI::App* sub = addplotoptions(app, *q);
    return {sub, [&common, q]() -> int { handover("plot", "pionfit-plot", common.argv); }};
}

}  // namespace pionfit
