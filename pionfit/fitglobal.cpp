#include "pionfit/fitglobal.h"

#include <memory>
#include <vector>

#include "analysis/globalhepdata.h"
#include "datafiles/hepdatawriter.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pionfit/globalformat.h"
#include "pionfit/paramfile.h"

namespace pionfit {

namespace {

constexpr int n = datafiles::nmodelparams;

// The file unit of parameter i: c_1 is written in mb, a thousand times the bins' unit.
double fileunit(int i) {
    return i == 0 ? 1000.0 : 1.0;
}

}  // namespace

const analysis::GlobalSetResult* factorof(const analysis::GlobalFit& fit,
                                          datafiles::DataSetId set) {
    for (const analysis::GlobalSetResult& s : fit.sets)
        if (s.set == set && s.factorindex >= 0) return &s;
    return nullptr;
}

datafiles::ModelParams globalsetparams(const analysis::GlobalFit& fit, datafiles::DataSetId set) {
    datafiles::ModelParams c = fit.params();
    if (const analysis::GlobalSetResult* s = factorof(fit, set)) c[0] *= s->factor;
    return c;
}

std::vector<std::string> globalparamcomments(const analysis::GlobalFit& fit,
                                             datafiles::DataSetId set) {
    const numerics::FitResult& r = fit.solver;
    const analysis::GlobalSetResult* s = factorof(fit, set);
    std::vector<std::string> lines;
    // Comment lines of the parameter file: they name the parameters as the file's
    // column header does (c_1 ...), not as the outputs do.
    if (s)
        lines.push_back(
            format("c_1 above is this data set's normalisation factor %.17g times the shared "
                   "c_1 %.17g mb/(GeV/c sr), so that the model read here is the one fitted to "
                   "these data",
                   s->factor, fit.params()[0] * fileunit(0)));
    if (!r.haserrors) {
        lines.push_back("no errors: " + r.warning);
    } else {
        const char* which = s ? " (c_1 the shared one, not the c_1 above)" : "";
        std::string errors =
            "errors of c_1 [mb/(GeV/c sr)] c_2 c_3 c_4 c_6 c_7 c_8" + std::string(which) + ":";
        for (int i = 0; i < n; ++i)
            errors += format(" %.10g", r.errors[std::size_t(i)] * fileunit(i));
        if (fit.errorscale != 1.0) errors += format(" (scaled by %.5g)", fit.errorscale);
        lines.push_back(errors);
        lines.push_back("covariance of the same seven" + std::string(which) + ", row by row:");
        for (int i = 0; i < n; ++i) {
            std::string row;
            for (int j = 0; j < n; ++j)
                row +=
                    format("%s%.10g", j ? " " : "", r.covariance[i][j] * fileunit(i) * fileunit(j));
            lines.push_back(row);
        }
    }
    if (s)
        lines.push_back(format("normalisation factor of this data set %.10g", s->factor) +
                        (s->factorerror ? format(" +- %.3g", *s->factorerror) : "") +
                        ": its data are this factor times the model of the shared parameters");
    return lines;
}

int fitglobal(const GlobalOptions& o, int sign, DataDir& d, const GlobalOutputs& out) {
    GlobalRun run = runglobal(o, d, sign);
    const analysis::GlobalFit& f = run.fit;
    // Learn that the parameter files cannot be written before anything is written.
    std::vector<std::pair<datafiles::DataSetId, std::unique_ptr<ParamFileWriter>>> writers;
    std::optional<ParamFolder> folder;
    if (!out.writeparams.empty()) {
        folder.emplace(out.writeparams, out.force);
        for (const analysis::GlobalSetResult& s : f.sets) {
            const std::optional<datafiles::ParamFile>& own = d.params(s.set);
            writers.emplace_back(s.set, layoutwriter(*folder, out.force, d, s.set,
                                                     own ? own->binning : d.forwardbinning(s.set)));
        }
    }
    Output text;
    text.put(out.json ? globalfitjson(run).dump() + "\n" : globalfittext(run));
    text.check();
    if (!f.solver.haserrors) warn("no errors: " + f.solver.warning);
    const bool take = f.solver.converged() || out.force;
    if (take) {
        for (auto& [set, writer] : writers)
            writer->commit(globalparamfileheader(f, set, d.root(), run.source),
                           globalsetparams(f, set), globalparamcomments(f, set));
        if (folder) folder->commit();
        if (!out.hepdata.empty()) writesubmission(out.hepdata, {{&f, {}}}, d.root(), out.force);
    }
    if (!f.solver.converged())
        fail(analysis::failurenote(run) + (take || (writers.empty() && out.hepdata.empty())
                                               ? ""
                                               : "; nothing written (--force writes it)"));
    return 0;
}

}  // namespace pionfit
