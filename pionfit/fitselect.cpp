#include "pionfit/fitselect.h"

#include <cmath>
#include <limits>

#include "analysis/fit.h"
#include "analysis/fitrun.h"
#include "analysis/globalhepdata.h"
#include "analysis/profilefit.h"
#include "datafiles/modelparams.h"
#include "pionfit/command.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pionfit/minosformat.h"

namespace pionfit {

namespace {

std::optional<datafiles::Binning> binningof(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text == "fine" ? datafiles::Binning::fine : datafiles::Binning::coarse;
}

SelectedFit selectone(const FitSelection& s, DataDir& d) {
    const datafiles::DataSetId set{s.momentum, s.charge == "plus" ? 0 : 1};
    analysis::DataSetRequest request;
    request.asked = s.o.control.asked;
    request.control = paramcontrol(s.o.control);
    analysis::FitSettings& settings = request.settings;
    settings.method = analysis::FitMethod::newton;
    settings.iterations = s.o.iterations;
    settings.tolerance = s.o.tolerance;
    settings.limits = request.control.limits;
    const datafiles::ModelParams own = s.o.control.params.empty()
                                           ? d.requireparams(set).params
                                           : readparamfile(s.o.control.params);
    const std::string label = datafiles::datasetlabel(set);
    auto problem = std::make_shared<analysis::DataSetProblem>(d.problem(set, s.o.correlated));
    const analysis::DataSetFit f =
        analysis::runone(request, *problem, d.bins(), own, label, nullptr, {}, warn, {});
    if (f.failed()) fail("the fit of " + label + " did not converge (" + f.failure() + ")");
    SelectedFit out;
    out.what = "the fit of " + label;
    for (int i = 0; i < datafiles::nmodelparams; ++i) {
        out.keys.push_back(paramkey(i));
        out.names.push_back("c_" + std::to_string(datafiles::paramlabel(i)));
    }
    out.problem = problem;
    out.options = analysis::newtonoptions(settings);
    out.fit = f.solver;
    const datafiles::BinList* bins = &d.bins();
    out.refit = [problem, bins, settings](std::span<const double> from) {
        datafiles::ModelParams c{};
        std::copy_n(from.begin(), c.size(), c.begin());
        return analysis::fitdataset(*problem, *bins, c, settings).solver;
    };
    const bool correlated = s.o.correlated;
    out.another = [&d, set, correlated] {
        return std::make_unique<analysis::DataSetProblem>(d.problem(set, correlated));
    };
    return out;
}

SelectedFit selectglobal(const FitSelection& s, DataDir& d) {
    const int sign = s.charge == "plus" ? 0 : 1;
    GlobalRun run = runglobal(s.o, d, sign);
    const analysis::GlobalFit& f = run.fit;
    std::string momenta;
    for (const analysis::GlobalSetResult& r : f.sets)
        momenta += (momenta.empty() ? "" : ", ") + std::to_string(r.set.gevc);
    const std::string what = std::string("the global fit of ") + (sign == 0 ? "pi+" : "pi-") +
                             " at " + momenta + " GeV/c";
    if (!f.solver.converged())
        fail(what + " did not converge (" + numerics::fitstatustext(f.solver.status) + ")");
    SelectedFit out;
    out.what = what;
    out.keys = globalkeys(f);
    out.names = analysis::globalparamnames(f);
    out.problem = run.problem;
    analysis::GlobalSettings settings;
    settings.iterations = s.o.iterations;
    settings.tolerance = s.o.tolerance;
    settings.limits = run.limits;
    settings.scaleerrors = s.o.scaleerrors;
    out.options = analysis::globaloptions(*run.problem, settings);
    out.fit = f.solver;
    out.errorscale = f.errorscale;
    std::shared_ptr<analysis::GlobalProblem> problem = run.problem;
    out.refit = [problem, settings](std::span<const double> from) {
        return analysis::fitglobal(*problem, from, settings).solver;
    };
    const GlobalOptions o = s.o;
    out.another = [&d, o, sign] {
        return std::make_unique<analysis::GlobalProblem>(globalproblem(o, d, sign, false));
    };
    return out;
}

}  // namespace

void addfitselection(CLI::App& cmd, FitSelection& s, const std::string& paramsoption) {
    addmomentum(&cmd, s.momentum);
    addcharge(&cmd, s.charge);
    cmd.add_flag("--global", s.global, "the global fit of every beam momentum of --charge");
    addmomenta(&cmd, s.o.momenta);
    addglobaloptions(cmd, s.o);
    cmd.add_flag("--correlated", s.o.correlated, "forward errors from the covariance files");
    addfitcontroloptions(cmd, s.o.control, paramsoption);
    foundation::numberin(
        cmd.add_option("--iterations", s.o.iterations, "at most this many fit steps (default 100)")
            ->type_name("N"),
        1, std::numeric_limits<int>::max(), true);
    foundation::numberin(
        cmd.add_option("--tolerance", s.o.tolerance,
                       "stop when edm is below this fraction of the chi-square (default 1e-7)")
            ->type_name("T"),
        0.0, HUGE_VAL, false, true);
    foundation::oneof(
        cmd.add_option("--binning", s.binning,
                       "read only the forward, parameter and covariance files of this binning"),
        {"fine", "coarse"});
}

SelectedFit selectfit(const FitSelection& given, DataDir& d) {
    FitSelection s = given;
    if (s.charge.empty()) usage("give --charge (with --momentum, or --global)");
    if (s.global && s.momentum != 0) usage("--global takes --momenta, not --momentum");
    if (!s.global && s.momentum == 0) usage("give --momentum, or --global");
    if (!s.global && (!s.o.momenta.empty() || s.o.norm || !s.o.normfile.empty() || s.o.scaleerrors))
        usage("--momenta, --norm, --norm-file and --scale-errors need --global");
    finishcontrol(s.o.control);  // a control option that cannot be read ends here
    SelectedFit f = s.global ? selectglobal(s, d) : selectone(s, d);
    if (!f.fit.haserrors) fail("no errors at the minimum of " + f.what + ": " + f.fit.warning);
    return f;
}

DataDir selecteddatadir(const std::string& root, bool strict, const FitSelection& s) {
    const int sign = s.charge == "plus" ? 0 : 1;
    if (s.global) return globaldatadir(root, strict, s.o, sign, selectedbinning(s));
    std::optional<datafiles::DataSetId> one;
    if (s.momentum) one = datafiles::DataSetId{s.momentum, sign};
    return DataDir(root, strict, one, selectedbinning(s));
}

std::optional<datafiles::Binning> selectedbinning(const FitSelection& s) {
    return binningof(s.binning);
}

void takerestarted(SelectedFit& f, numerics::FitResult minimum, const std::vector<double>& before,
                   const std::string& finder) {
    for (double chisquare : before) warn(restartnote(finder, chisquare));
    f.fit = std::move(minimum);
    if (!f.fit.converged())
        fail("the fit restarted from a lower minimum did not converge (" +
             std::string(numerics::fitstatustext(f.fit.status)) + ")");
}

int parameterindex(const SelectedFit& f, const std::string& key, const std::string& option) {
    // The model's parameters come first, and take c_3 as well as c3.
    const int model = datafiles::paramofname(key);
    for (std::size_t i = 0; i < f.keys.size(); ++i)
        if (f.keys[i] == key || (model >= 0 && std::size_t(model) == i)) return int(i);
    std::string known;
    for (const std::string& k : f.keys) known += (known.empty() ? "" : ", ") + k;
    usage(option + " " + key + ": the fit's parameters are " + known);
}

}  // namespace pionfit
