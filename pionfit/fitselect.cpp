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
    settings.starts = startsof(s.o.control, settings.starts);
    const datafiles::ModelParams own = s.o.control.params.empty()
                                           ? d.requireparams(set).params
                                           : readparamfile(s.o.control.params);
    const std::string label = datafiles::datasetlabel(set);
    auto problem = std::make_shared<analysis::DataSetProblem>(d.problem(set, s.o.correlated));
    const analysis::DataSetFit f =
        analysis::runone(request, *problem, d.bins(), own, label, nullptr, {}, warn, {});
    const bool correlated = s.o.correlated;
    return onlayer([&] {
        return analysis::selectedone(f, problem, &d.bins(), settings, label, [&d, set, correlated] {
            return std::make_unique<analysis::DataSetProblem>(d.problem(set, correlated));
        });
    });
}

SelectedFit selectglobal(const FitSelection& s, DataDir& d) {
    const int sign = s.charge == "plus" ? 0 : 1;
    const GlobalRun run = runglobal(s.o, d, sign);
    analysis::GlobalSettings settings;
    settings.iterations = s.o.iterations;
    settings.tolerance = s.o.tolerance;
    settings.scaleerrors = s.o.scaleerrors;
    const GlobalOptions o = s.o;
    return onlayer([&] {
        return analysis::selectedglobal(run, settings, [&d, o, sign] {
            return std::make_unique<analysis::GlobalProblem>(globalproblem(o, d, sign, false));
        });
    });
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
    if (!s.global && (!s.o.momenta.empty() || s.o.norm || !s.o.normfile.empty() ||
                      s.o.scaleerrors || s.o.normpulllimit))
        usage("--momenta, --norm, --norm-file, --scale-errors and --norm-pull-limit need --global");
    finishcontrol(s.o.control);  // a control option that cannot be read ends here
    return s.global ? selectglobal(s, d) : selectone(s, d);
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
    onlayer([&] { analysis::takerestarted(f, std::move(minimum), before, finder, warn); });
}

int parameterindex(const SelectedFit& f, const std::string& key, const std::string& option) {
    return onlayer([&] { return analysis::selectedparameter(f, key, option); });
}

}  // namespace pionfit
