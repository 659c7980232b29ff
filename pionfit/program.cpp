#include "pionfit/program.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/datafolder.h"
#include "foundation/commandline.h"
#include "foundation/manpage.h"
#include "foundation/wakeword.h"
#include "numerics/vexp.h"
#include "pionfit/failure.h"
#include "pvversion.h"

namespace pionfit {

namespace {

// A wake-up between the threads that share a loop that went missing is made up after
// a timeslice: the results are whole, but the run took that much longer.
void notelostwakeups() {
    if (const std::uint64_t n = foundation::lostwakeups(); n > 0)
        std::fprintf(stderr,
                     "pionfit: note: %llu wake-ups between the threads sharing the work were "
                     "missed, each made up after %g s\n",
                     static_cast<unsigned long long>(n),
                     std::chrono::duration<double>(foundation::WakeWord::timeslice).count());
}

}  // namespace

int runprogram(int argc, char** argv, std::initializer_list<CommandAdder> adders) {
    CLI::App app{
        "Chi-squares, pion yields and fits of the pion-production data, without a display.",
        "pionfit"};
    app.require_subcommand(1);
    app.set_help_flag("-h,--help", "print this help and exit (after a command: the command's)");
    app.set_version_flag("--version", std::string("pionfit ") + pv::version,
                         "print the version and exit");
    foundation::addmanpageflag(app);
    Common common;
    common.argv = argv;
    app.add_option("--data", common.data, "data directory (default: the working directory)")
        ->type_name("DIR");
    app.add_flag("--strict", common.strict,
                 "refuse every input read with a warning (a line that does not match its "
                 "format, a suspect row of a published table): status 1, nothing written");
    std::vector<Command> commands;
    for (CommandAdder add : adders) commands.push_back(add(app, common));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return foundation::commandlinefailure(app, e);
    }
    try {
        for (const Command& c : commands) {
            if (!c.app->parsed()) continue;
            numerics::vexpsetup(
                [](const char* line) { std::fprintf(stderr, "pionfit: %s\n", line); });
            const int status = c.run();
            notelostwakeups();
            return status;
        }
    } catch (const Failure& f) {
        std::fprintf(stderr, "pionfit: %s\n", f.what());
        return f.status();
    } catch (const analysis::DataFolderError& e) {
        // An input the command cannot go on without: a failure like any other.
        std::fprintf(stderr, "pionfit: %s\n", e.what());
        return 1;
    } catch (const std::system_error& e) {
        // A thread or other resource the system refused.
        std::fprintf(stderr, "pionfit: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        // Whatever ran out of memory has been unwound; the message needs none.
        std::fputs("pionfit: out of memory\n", stderr);
        return 1;
    }
    return 2;  // require_subcommand lets no parse end here
}

}  // namespace pionfit
