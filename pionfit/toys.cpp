// pionfit toys (toysrun.h).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <thread>

#include "foundation/commandline.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pionfit/figureoptions.h"
#include "pionfit/handover.h"
#include "pionfit/progress.h"
#include "pionfit/toysrun.h"

namespace pionfit {

namespace {

// Option conflicts are refused before selectfit reads any data. The interrupt handler is set just
// before the run, which polls the interrupted function passed to it; the caller then finds
// run.stopped set.
ToysRun runtoys(const ToysRequest& q, DataDir& d) {
    if (q.intervals.given() && !q.intervals.minos) usage("--delta and --cl need --minos");
    if (q.fit.o.scaleerrors)
        usage("toys test the errors as the data give them: leave out --scale-errors");
    // What toysettings has to say, such as a lowered thread count, goes to standard error, so that
    // JSON on standard output stays parseable.
    const numerics::ToySettings settings = analysis::toysettings(
        {q.n, q.threads, q.seed, q.intervals.minos, q.intervals.rise()},
        [](const std::string& line) { std::fprintf(stderr, "pionfit: %s\n", line.c_str()); });
    SelectedFit f = selectfit(q.fit, d);
    FitProgress progress(q.n, !q.quiet && stderristerminal(), "toy");
    catchinterrupt();
    // f is moved into the run, so its fit must be read from the returned record afterwards. The
    // progress line wants a second number that a count of toys does not have; NaN stands in for
    // it.
    return analysis::runtoys(
        std::move(f), settings,
        [&](int done) { progress.update(done, std::numeric_limits<double>::quiet_NaN()); },
        interrupted);
}

// With used at 0 there is nothing to average, so a dash is shown instead of a number. Otherwise
// 0.0213 and 0.0316 give "0.0213 +- 0.0316", 16 characters, which fits the 18-wide columns of
// toystext.
std::string plusminus(double x, double e, int used) {
    return used > 0 ? format("%.4f +- %.4f", x, e) : "-";
}

}  // namespace

std::string toystext(const ToysRun& r) {
    const numerics::ToyRun& t = r.run;
    // The strings made by the inner format calls live until this whole statement ends, so their
    // c_str() may be passed on. The rate is done toys over seconds, 250 in 2 s giving 125, and 0
    // when no time was measured.
    std::string out = format(
        "%d toys of %s (seed %llu)%s: %d threads, %.3g s, %.4g toys/s; %d refits "
        "did not converge\n",
        t.done, r.fit.what.c_str(), static_cast<unsigned long long>(r.settings.seed),
        t.stopped ? format(" of %d asked for", t.requested).c_str() : "", r.settings.threads,
        r.seconds, r.seconds > 0 ? t.done / r.seconds : 0.0, t.failed);
    out += format("%-12s %16s %6s %18s %18s %18s", "parameter", "truth", "toys", "pull mean",
                  "pull width", "coverage");
    out += r.settings.profile ? format(" %18s\n", "profile coverage") : "\n";
    // params and fit.names run in parallel: entry i of both is the same parameter. The field
    // widths below must match those of the heading above.
    for (std::size_t i = 0; i < t.params.size(); ++i) {
        const numerics::ToyParameter& p = t.params[i];
        out += format("%-12s %16.8g %6d %18s %18s %18s", r.fit.names[i].c_str(), p.truth, p.used,
                      plusminus(p.pullmean, p.pullmeanerror, p.used).c_str(),
                      plusminus(p.pullwidth, p.pullwidtherror, p.used).c_str(),
                      plusminus(p.coverage, p.coverageerror, p.used).c_str());
        // The profile column has its own count, profileused, so it can show a dash where the
        // parabolic coverage has a number.
        out +=
            r.settings.profile
                ? format(
                      " %18s\n",
                      plusminus(p.profilecoverage, p.profilecoverageerror, p.profileused).c_str())
                : "\n";
    }
    // 0.6827 is the Gaussian probability within one sigma, the figure to hold the coverage columns
    // against.
    out += format("coverage of a 1 sigma interval: 0.6827%s\n",
                  r.settings.profile
                      ? format("; profile intervals at a rise of %g", r.settings.delta).c_str()
                      : "");
    return out;
}

// The options write into q when the command line is parsed, and the handler's copy of the pointer
// keeps q alive until it runs. common is held by reference and must outlive the command. A null
// draw means this program cannot draw.
Command toyscommand(CLI::App& app, const Common& common, ToysDrawer draw) {
    auto q = std::make_shared<ToysRequest>();
    CLI::App* cmd =
        addsubcommand(app, "toys", "toy experiments of a fit: pulls and coverage of its errors");
    const int most = std::numeric_limits<int>::max();
    foundation::numberin(cmd->add_option("--n", q->n, "number of toys (default 1000)"), 1, most,
                         true);
    foundation::numberin(
        cmd->add_option("--threads", q->threads, "threads to run them on (default 0: every core)"),
        0, most, true);
    foundation::unsignedin(
        cmd->add_option("--seed", q->seed, "the random stream, 0 to 2^64 - 1 (default 1)")
            ->type_name("S"));
    addintervaloptions(*cmd, q->intervals, true);
    cmd->add_flag("--json", q->json, "print JSON");
    cmd->add_flag("--quiet", q->quiet, "no progress line on a terminal");
    CLI::Option* output = foundation::outputname(
        cmd->add_option("--output", q->output, "draw histograms of the pulls as .png, .svg or .pdf")
            ->type_name("FILE"));
    addpageoptions(*cmd, q->figure, "page", output);
    addfitselection(*cmd, q->fit);
    return {cmd, [&common, q, draw]() -> int {
                // Handing over comes first, so that no toys are run here only to be run again by
                // pionfit-plot. The unchecked call of draw further down relies on handover not
                // returning.
                if (!q->output.empty() && !draw) handover("toys", "pionfit-plot", common.argv);
                DataDir d = selecteddatadir(common.data, common.strict, q->fit);
                const ToysRun r = runtoys(*q, d);
                Output out;
                // Printed before the test for an interrupt, so a stopped run still shows the
                // statistics of its finished toys.
                out.put(q->json ? toysjson(r).dump() + "\n" : toystext(r));
                if (r.run.stopped) {
                    std::fprintf(stderr, "pionfit: interrupted after %d of %d toys%s\n", r.run.done,
                                 r.run.requested, q->output.empty() ? "" : "; no picture drawn");
                    // 130 is the shell convention for a program ended by Ctrl+C: 128 plus signal
                    // number 2.
                    return 130;
                }
                if (!q->output.empty()) draw(r, q->output, q->figure);
                out.check();
                return 0;
            }};
}

Command addtoys(CLI::App& app, const Common& common) {
    return toyscommand(app, common, nullptr);
}

}  // namespace pionfit
