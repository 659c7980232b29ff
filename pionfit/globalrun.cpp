#include "pionfit/globalrun.h"

#include <algorithm>
#include <cmath>

#include "analysis/fitwarnings.h"
#include "analysis/profilefit.h"
#include "datafiles/normfile.h"
#include "foundation/commandline.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pionfit/minosformat.h"

namespace pionfit {

namespace {

using datafiles::DataSetId;

}  // namespace

std::vector<DataSetId> globalsets(const GlobalOptions& o, int sign) {
    std::vector<int> momenta = o.momenta;
    if (momenta.empty()) momenta.assign(datafiles::momenta.begin(), datafiles::momenta.end());
    std::vector<DataSetId> sets;
    for (int gevc : momenta) {
        const DataSetId set{gevc, sign};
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
        if (!e)
            fail(o.normfile + " gives no normalisation error for " +
                 datafiles::datasetlabel(sets[k]));
        out[k] = e->sigma;
    }
    return out;
}

}  // namespace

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
    if (o.normpulllimit && !o.norm && o.normfile.empty())
        usage("--norm-pull-limit needs --norm or --norm-file: without factors there is no pull");
    std::vector<DataSetId> sets;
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
        if (!d.hasforward(set)) continue;
        if (!d.hasbins(set)) {
            if (tell) warn(d.nobins(set) + ": left out of the global fit");
            continue;
        }
        ids.push_back(set);
    }
    if (ids.empty())
        fail("no data set of " + std::string(sign == 0 ? "pi+" : "pi-") + " to fit under " +
             d.root());
    return ids;
}

// The problem of the sets ids, with their normalisation errors.
analysis::GlobalProblem problemof(const GlobalOptions& o, DataDir& d,
                                  const std::vector<DataSetId>& ids) {
    const std::vector<std::optional<double>> sigmas = normsigmas(o, ids);
    std::vector<analysis::GlobalSet> sets;
    for (std::size_t k = 0; k < ids.size(); ++k)
        sets.push_back({d.problem(ids[k], o.correlated), sigmas[k]});
    if (std::optional<std::string> why = analysis::globalproblemcheck(sets)) fail(*why);
    return analysis::GlobalProblem(std::move(sets));
}

analysis::GlobalProblem globalproblem(const GlobalOptions& o, DataDir& d, int sign, bool tell) {
    return problemof(o, d, fitsets(o, d, sign, tell));
}

GlobalRun runglobal(const GlobalOptions& o, DataDir& d, int sign) {
    const std::vector<DataSetId> ids = fitsets(o, d, sign, true);
    const ParamControl control = paramcontrol(o.control);
    GlobalRun run;
    run.sign = sign;
    run.limited = !control.limits.empty();
    run.limits = control.limits;
    run.controltext = controltext(o.control);
    run.correlated = o.correlated;
    run.norm = o.norm;
    run.normfile = o.normfile;

    run.problem = std::make_shared<analysis::GlobalProblem>(problemof(o, d, ids));
    analysis::GlobalProblem& problem = *run.problem;

    // The start: the file named, or the chosen sets' parameter file (in the limits) whose
    // global chi-square is lowest.
    datafiles::ModelParams start{};
    if (!o.control.params.empty()) {
        start = controlledstart(control, readparamfile(o.control.params), o.control.params);
        run.source = o.control.params;
    } else {
        std::vector<datafiles::ModelParams> starts;
        std::vector<DataSetId> from;
        for (DataSetId set : ids)
            if (const std::optional<datafiles::ParamFile>& f = d.params(set)) {
                starts.push_back(f->params);
                from.push_back(set);
            }
        if (starts.empty())
            fail("no readable parameter file of the chosen data sets to start from");
        const std::optional<std::size_t> best =
            analysis::bestcontrolledstart(problem, control, starts);
        if (!best)
            fail(
                "the model is not a finite number at the parameters of any chosen data set's "
                "parameter file");
        const std::string label = datafiles::datasetlabel(from[*best]);
        start = controlledstart(control, d.params(from[*best])->params, label);
        run.source = "the parameter file of " + label;
    }

    analysis::GlobalSettings settings;
    settings.iterations = o.iterations;
    settings.tolerance = o.tolerance;
    settings.limits = control.limits;
    settings.scaleerrors = o.scaleerrors;
    settings.starts = startsof(o.control, settings.starts);
    run.fit = analysis::fitglobal(problem, start, settings);
    run.warnings = analysis::fitwarnings(run.fit, run.limits,
                                         o.normpulllimit.value_or(analysis::defaultnormpulllimit));
    for (const std::string& w : run.warnings) warn(w);
    if (o.minos && run.fit.solver.converged()) {
        analysis::addminos(run.fit, problem, settings, *o.minos);
        for (double before : run.fit.minos->restartchisquares)
            warn(restartnote("profiling", before));
    }
    return run;
}

}  // namespace pionfit
