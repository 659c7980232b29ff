/*
 * Carries the command-line options of a global fit through to the analysis layer. The options
 * select data sets, the data directory is opened for those sets, the ones without usable data are
 * dropped, and the rest are paired with their normalisation errors to form the problem that is
 * fitted. The list of sets is worked out again from the options at each stage, so the directory
 * must have been opened with the same options. Bad option combinations end through usage(), and
 * data that cannot be fitted through fail().
 */
#include "pionfit/globalrun.h"

#include <algorithm>
#include <cmath>

#include "datafiles/normfile.h"
#include "foundation/commandline.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pionfit/minosformat.h"
#include "pvversion.h"

namespace pionfit {

namespace {

using datafiles::DataSetId;

}  // namespace

// An empty list means all the default momenta. The order given is kept, and it becomes the order
// of the sets in the fit.
std::vector<DataSetId> globalsets(const GlobalOptions& o, int sign) {
    std::vector<int> momenta = o.momenta;
    if (momenta.empty()) momenta.assign(datafiles::momenta.begin(), datafiles::momenta.end());
    std::vector<DataSetId> sets;
    for (int gevc : momenta) {
        const DataSetId set{gevc, sign};
        // All entries share one sign, so equal sets mean equal momenta: 3, 5, 3 is refused at the
        // second 3. A repeated set would otherwise count its data twice in the chi-square.
        if (std::find(sets.begin(), sets.end(), set) != sets.end())
            usage("the beam momentum " + std::to_string(gevc) + " is given twice");
        sets.push_back(set);
    }
    return sets;
}

namespace {

// The normalisation error of each set: --norm for all, or the file's entry.
std::vector<std::optional<double>> normsigmas(const GlobalOptions& o,
                                              const std::vector<DataSetId>& sets) {
    // Every set starts without a normalisation error, and stays so when neither option is given.
    // Entry k belongs to sets[k], which problemof relies on.
    std::vector<std::optional<double>> out(sets.size());
    if (o.norm) {
        std::fill(out.begin(), out.end(), o.norm);
        return out;
    }
    if (o.normfile.empty()) return out;
    const datafiles::NormFile f = datafiles::loadnormfile(o.normfile);
    if (!f.error.empty()) fail(f.error);
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const std::optional<datafiles::NormEntry> e =
            datafiles::normentry(f, sets[k].gevc, sets[k].sign);
        // Each fitted set needs its own entry for its momentum and charge. A gap in the file stops
        // the command instead of letting that set go in without a normalisation error.
        if (!e)
            fail(o.normfile + " gives no normalisation error for " +
                 datafiles::datasetlabel(sets[k]));
        out[k] = e->sigma;
    }
    return out;
}

}  // namespace

// The options are bound to the fields of o by reference, so o must still exist when the command
// line is parsed.
void addglobaloptions(CLI::App& cmd, GlobalOptions& o) {
    CLI::Option* norm =
        cmd.add_option("--norm", o.norm,
                       "a normalisation factor per data set with this relative error (0.05: 5 %)")
            ->type_name("SIGMA");
    foundation::numberin(norm, 0.0, HUGE_VAL, false, true);
    cmd.add_option("--norm-file", o.normfile,
                   "the normalisation error of each data set from a file: lines "
                   "'<momentum> <plus|minus> <error|free>'")
        ->type_name("FILE")
        ->excludes(norm);
    cmd.add_flag("--scale-errors", o.scaleerrors,
                 "multiply the errors by sqrt(chi2/ndf) when that exceeds 1");
    CLI::Option* pull =
        cmd.add_option("--norm-pull-limit", o.normpulllimit,
                       "warn of a normalisation factor whose pull exceeds this (default 3)")
            ->type_name("X");
    foundation::numberin(pull, 0.0, HUGE_VAL, false, true);
}

DataDir globaldatadir(const std::string& root, bool strict, const GlobalOptions& o,
                      std::optional<int> sign, std::optional<datafiles::Binning> binning) {
    // Checked before any data is read, so a wrong combination ends at once.
    if (o.normpulllimit && !o.norm && o.normfile.empty())
        usage("--norm-pull-limit needs --norm or --norm-file: without factors there is no pull");
    std::vector<DataSetId> sets;
    // Without a sign both charges are collected, pi+ first: momenta 3 and 5 give four sets, 3 and
    // 5 for pi+ and then 3 and 5 for pi-.
    for (int s = 0; s < 2; ++s)
        if (!sign || *sign == s)
            for (DataSetId set : globalsets(o, s)) sets.push_back(set);
    return DataDir(root, strict, sets, !o.momenta.empty(), binning);
}

// The sets a global fit uses: one left out when read (no forward results) or without
// bins is told (when tell is set), and the fit goes on with the others.
std::vector<DataSetId> fitsets(const GlobalOptions& o, DataDir& d, int sign, bool tell) {
    std::vector<DataSetId> ids;
    for (DataSetId set : globalsets(o, sign)) {
        // Skipped without a message, because the directory already reported the set when it failed
        // to read it. A set without bins is first noticed here, hence the warning below.
        if (!d.hasforward(set)) continue;
        if (!d.hasbins(set)) {
            if (tell) warn(d.nobins(set) + ": left out of the global fit");
            continue;
        }
        ids.push_back(set);
    }
    // Leaving sets out is tolerated only while at least one remains.
    if (ids.empty())
        fail("no data set of " + std::string(sign == 0 ? "pi+" : "pi-") + " to fit under " +
             d.root());
    return ids;
}

// The problem of the sets ids, with their normalisation errors.
analysis::GlobalProblem problemof(const GlobalOptions& o, DataDir& d,
                                  const std::vector<DataSetId>& ids) {
    // Looked up for the sets that survived fitsets, so a normalisation file needs no entry for a
    // set that was left out.
    const std::vector<std::optional<double>> sigmas = normsigmas(o, ids);
    std::vector<analysis::GlobalSet> sets;
    for (std::size_t k = 0; k < ids.size(); ++k)
        sets.push_back({d.problem(ids[k], o.correlated), sigmas[k]});
    // The check must come before the constructor, which takes the sets by move; its reason becomes
    // the message of the failure.
    if (std::optional<std::string> why = analysis::globalproblemcheck(sets)) fail(*why);
    return analysis::GlobalProblem(std::move(sets));
}

analysis::GlobalProblem globalproblem(const GlobalOptions& o, DataDir& d, int sign, bool tell) {
    return problemof(o, d, fitsets(o, d, sign, tell));
}

// Fills a request from the options, builds the problem, gathers possible starting points and hands
// all three to the analysis layer. It calls fitsets and problemof separately, not globalproblem,
// because the list of sets is needed again for the candidates.
GlobalRun runglobal(const GlobalOptions& o, DataDir& d, int sign) {
    const std::vector<DataSetId> ids = fitsets(o, d, sign, true);
    analysis::GlobalRequest request;
    request.sign = sign;
    request.asked = o.control.asked;
    request.control = paramcontrol(o.control);
    request.settings.iterations = o.iterations;
    request.settings.tolerance = o.tolerance;
    request.settings.scaleerrors = o.scaleerrors;
    request.correlated = o.correlated;
    request.norm = o.norm;
    request.normfile = o.normfile;
    request.minos = o.minos;
    // Passes in the setting's current value as well, so this reads the default before overwriting
    // it.
    request.settings.starts = startsof(o.control, request.settings.starts);
    request.normpulllimit = o.normpulllimit.value_or(analysis::defaultnormpulllimit);
    auto problem = std::make_shared<analysis::GlobalProblem>(problemof(o, d, ids));
    if (!o.control.params.empty()) {
        request.start = readparamfile(o.control.params);
        request.startname = o.control.params;
    }
    // The candidates: the chosen sets' parameter files.
    std::vector<analysis::StartCandidate> candidates;
    // A file named by --params settles the start, and the candidates stay empty. Otherwise each
    // fitted set that has a parameter file offers one, labelled with the set's name; a set without
    // a file is passed over.
    if (!request.start)
        for (DataSetId set : ids)
            if (const std::optional<datafiles::ParamFile>& f = d.params(set))
                candidates.push_back({datafiles::datasetlabel(set), f->params, set, f->global});
    // Messages passed to the callbacks are printed as they arrive, while those stored in the
    // record are printed after the run. A RunError becomes the command's failure with the same
    // text; other exceptions pass through.
    try {
        GlobalRun run = analysis::runglobal(
            request, std::move(problem), candidates, [](const std::string& line) { warn(line); },
            [](double before) { warn(restartnote("profiling", before)); });
        for (const std::string& w : run.warnings) warn(w);
        return run;
    } catch (const analysis::RunError& e) {
        fail(e.what());
    }
}

// Turns the layer's RunError into a failure of the command, as runglobal does, so callers have one
// kind of error to handle.
void writesubmission(const std::string& dir, const std::vector<analysis::HepDataCharge>& charges,
                     const std::string& datadir, bool force) {
    try {
        analysis::exporthepdata(dir, charges, analysis::hepdatacomment(datadir, pv::version),
                                force);
    } catch (const analysis::RunError& e) {
        fail(e.what());
    }
}

}  // namespace pionfit
