/*
 * Turns the yield command's options into fits, yields and output. addyieldoptions binds the
 * options to a YieldRequest, computeyields checks that request, reads the data and fits the
 * charges one after the other, and yieldoutputs prints the results and writes the HEPData
 * submission. The momenta stay text until computeyields has parsemomenta read them, so a bad list
 * is refused before any data are read. Charges are numbered by sign throughout, 0 for plus and 1
 * for minus.
 */
#include "pionfit/yieldrequest.h"

#include <cmath>
#include <limits>

#include "analysis/globalhepdata.h"
#include "analysis/yield.h"
#include "datafiles/hepdatawriter.h"
#include "foundation/commandline.h"
#include "pionfit/command.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pionfit/figureoptions.h"
#include "pionfit/fitcontrol.h"
#include "pionfit/fitglobal.h"

namespace pionfit {

namespace {

// Limit on the momenta of one request, applied to ranges and lists alike.
constexpr std::size_t mostmomenta = 10000;

// Reads one number out of --momenta; whole is there for the message. The test is written as !(v >
// 0) so that NaN, which compares false with everything, is refused along with zero and negative
// values. The step of a range goes through here too, so the division by it is never by zero.
double momentum(const std::string& whole, const std::string& text) {
    const std::optional<double> v = optionnumber(text);
    if (!v || !(*v > 0.0))
        usage("--momenta " + whole + ": \"" + text + "\" is not a beam momentum above 0 (GeV/c)");
    return *v;
}

// The yield at a beam momentum where the model overflows is no number: the momentum
// is refused, not shown as nan or without its error.
void checkyield(const YieldRequest& q, const GlobalRun& run, const analysis::BeamYield& y) {
    // unusableyield gives null for a usable yield, otherwise the name of the quantity that is not
    // finite, which goes into the message.
    if (const char* what = analysis::unusableyield(run, y))
        usage(
            format("--momenta %s: at %g GeV/c the %s of the global fit of pi%s is not a finite "
                   "number (the model overflows there)",
                   q.momenta.c_str(), y.beam, what, run.sign == 0 ? "+" : "-"));
}

}  // namespace

// A colon anywhere makes the text a range, otherwise it is a list. A list keeps its order and its
// repeated values.
std::vector<double> parsemomenta(const std::string& text) {
    std::vector<double> out;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        const std::size_t second = text.find(':', colon + 1);
        // Exactly two colons are accepted: both "3:12" and "3:12:1:2" end here.
        if (second == std::string::npos || text.find(':', second + 1) != std::string::npos)
            usage("--momenta " + text + ": expected FIRST:LAST:STEP or a list");
        const double a = momentum(text, text.substr(0, colon));
        const double b = momentum(text, text.substr(colon + 1, second - colon - 1));
        const double step = momentum(text, text.substr(second + 1));
        if (b < a) usage("--momenta " + text + ": the last momentum is below the first");
        const double steps = (b - a) / step;
        // Compared as a double before the conversion to an integer, because a tiny step can give a
        // count too large for std::size_t, or infinity, and converting that is undefined.
        if (steps + 1.0 > double(mostmomenta))
            usage("--momenta " + text + ": more than " + std::to_string(mostmomenta) + " momenta");
        // The small addition rescues a last point lost to rounding. For 3:3.3:0.1 the quotient
        // comes out just under 3, and a plain floor would drop 3.3; with it n is 4. The default
        // 3:12:0.5 has 18 steps and so 19 momenta.
        const std::size_t n = std::size_t(std::floor(steps + 1e-6)) + 1;
        // Multiplying from the start, instead of adding the step repeatedly, keeps rounding errors
        // from piling up along the range.
        for (std::size_t k = 0; k < n; ++k) out.push_back(a + double(k) * step);
        return out;
    }
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        // At the last piece comma is npos, and substr cuts the oversized length to what is left of
        // the text.
        out.push_back(momentum(text, text.substr(begin, comma - begin)));
        if (out.size() > mostmomenta)
            usage("--momenta " + text + ": more than " + std::to_string(mostmomenta) + " momenta");
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return out;
}

// Single values are checked here as they are parsed; what depends on several options together is
// left to computeyields.
CLI::App* addyieldoptions(CLI::App& app, YieldRequest& q) {
    CLI::App* y = addsubcommand(
        app, "yield",
        "useful pion yield per proton and GeV against beam momentum, from a global fit");
    y->add_flag("--global", q.global,
                "the yields of one parameter set fitted to every beam momentum of a charge");
    foundation::oneof(
        y->add_option("--charge", q.charges, "pion charge: plus, minus, or both as plus,minus")
            ->delimiter(',')
            ->required(),
        {"plus", "minus"});
    y->add_option("--momenta", q.momenta,
                  "beam momenta, GeV/c: FIRST:LAST:STEP or a list (default 3:12:0.5)");
    // These choose the data sets that enter the fit, and are separate from --momenta, which says
    // where the fitted yield is evaluated.
    foundation::oneof(
        y->add_option("--sets", q.globalopts.momenta,
                      "the beam momenta of the data sets fitted, e.g. 3,5,8,12 (default all)")
            ->delimiter(','),
        {"3", "5", "8", "12"});
    addglobaloptions(*y, q.globalopts);
    y->add_flag("--correlated", q.globalopts.correlated,
                "each set's forward errors from its covariance file");
    // Left unset when not given; computeyields then puts in the 100 named in the help text.
    foundation::numberin(y->add_option("--iterations", q.iterations,
                                       "at most this many fit iterations (default 100)")
                             ->type_name("N"),
                         0, std::numeric_limits<int>::max(), true);
    foundation::numberin(
        y->add_option("--tolerance", q.globalopts.tolerance,
                      "stop when edm is below this fraction of the chi-square (default 1e-7)")
            ->type_name("T"),
        0.0, HUGE_VAL, false, true);
    addfitcontroloptions(*y, q.globalopts.control);
    foundation::oneof(y->add_option("--binning", q.binning,
                                    "read only the forward, parameter and covariance files of "
                                    "this binning"),
                      {"fine", "coarse"});
    y->add_flag("--json", q.json, "print JSON");
    foundation::outputname(
        y->add_option("--hepdata", q.hepdata, "write the results as a HEPData submission into DIR")
            ->type_name("DIR"));
    y->add_flag("--force", q.force,
                "--hepdata: write into a folder that pionfit did not make (its other files stay)");
    foundation::outputname(y->add_option(
        "--output", q.output,
        "draw the yields against beam momentum with their 1-sigma band: .png, .svg or "
        ".pdf"));
    addfigureoptions(*y, q.figure);
    return y;
}

// Cheap checks of the request come first, then the data directory and its probability map, and the
// fits last, so that a mistake is reported before the slow work.
std::vector<ChargeYields> computeyields(const YieldRequest& q, const std::string& datadir,
                                        bool strict) {
    if (!q.global)
        usage("yield needs --global: the yields come from one fit of every beam momentum");
    const std::vector<double> momenta = parsemomenta(q.momenta);
    if (q.charges.size() == 2 && q.charges[0] == q.charges[1])
        usage("--charge " + q.charges[0] + " is given twice");
    // A copy, since q is const and the iteration limit and fit control are still to be completed.
    GlobalOptions o = q.globalopts;
    o.iterations = q.iterations.value_or(100);
    finishcontrol(o.control);
    std::optional<datafiles::Binning> binning;
    if (!q.binning.empty())
        binning = q.binning == "fine" ? datafiles::Binning::fine : datafiles::Binning::coarse;
    // With one charge the data directory is asked for that sign alone; with two, the empty
    // optional stands for both.
    const std::optional<int> sign =
        q.charges.size() == 1 ? std::optional(q.charges[0] == "plus" ? 0 : 1) : std::nullopt;
    DataDir d = globaldatadir(datadir, strict, o, sign, binning);
    // Fetched before the loop so that a missing map stops the command before a fit is run. It is a
    // reference obtained from d, which stays alive through the loop.
    const numerics::Matrix& map = d.requireprobmap("yield");
    std::vector<ChargeYields> out;
    for (const std::string& charge : q.charges) {
        GlobalRun run = runglobal(o, d, charge == "plus" ? 0 : 1);
        // r refers into run, so it must not be used once run has been moved into runyields below.
        const numerics::FitResult& r = run.fit.solver;
        if (!r.converged()) fail(analysis::failurenote(run));
        // Missing errors do not stop the command, unlike a fit that did not converge: the yields
        // are still computed.
        if (!r.haserrors) warn("no errors: " + r.warning);
        // One entry per fitted set, each pointing to the same bin list held by d. It is built
        // before the call below because that call moves run away, and with it the number of sets.
        const std::vector<const datafiles::BinList*> setbins(run.fit.sets.size(), &d.bins());
        ChargeYields c = analysis::runyields(
            std::move(run), momenta, setbins, map,
            [&q](const GlobalRun& g, const analysis::BeamYield& y) { checkyield(q, g, y); });
        for (const std::string& note : c.warnings) warn(note);
        out.push_back(std::move(c));
    }
    return out;
}

// JSON is a single document for the charges together, while the table form prints the fit and its
// yields charge by charge.
void yieldoutputs(const YieldRequest& q, const std::string& datadir,
                  const std::vector<ChargeYields>& results) {
    Output out;
    if (q.json) {
        out.put(analysis::yieldsjson(results).dump() + "\n");
    } else {
        for (const ChargeYields& c : results)
            out.put(globalfittext(c.run) + "\n" + yieldtext(c.run.sign, c.yields, c.data) + "\n");
    }
    // Placed before the early return, so that the output is checked with or without --hepdata.
    out.check();
    if (q.hepdata.empty()) return;
    std::vector<analysis::HepDataCharge> charges;
    // The entries point to the fits inside results, so the loop variable has to be a reference:
    // the address of a copy would dangle after its pass.
    for (const ChargeYields& c : results) charges.push_back({&c.run.fit, c.yields});
    writesubmission(q.hepdata, charges, datadir, q.force);
}

}  // namespace pionfit
