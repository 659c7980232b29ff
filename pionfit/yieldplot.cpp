// pionfit-plot's side of pionfit yield --output: the same yields as pionfit yield
// (yieldrequest.h), printed the same way, and drawn against beam momentum with the
// ±1σ band of each charge and the data yield of each set (plot/yieldcurve.h).
#include <cmath>
#include <memory>

#include "datafiles/synthetic.h"
#include "pionfit/command.h"
#include "pionfit/failure.h"
#include "pionfit/yieldrequest.h"
#include "plot/output.h"
#include "plot/yieldcurve.h"

namespace pionfit {

namespace {

int runyieldplot(const Common& common, const YieldRequest& q) {
    const std::optional<plot::Format> format = plot::formatof(q.output);
    if (!format) usage("yield: the output must end in .png, .svg or .pdf: " + q.output);
    const std::vector<ChargeYields> results = computeyields(q, common.data, common.strict);
    std::vector<plot::YieldCurve> curves;
    for (const ChargeYields& c : results) {
        plot::YieldCurve curve;
        curve.sign = c.run.sign;
        for (const analysis::BeamYield& y : c.yields) {
            curve.beam.push_back(y.beam);
            curve.value.push_back(y.value);
            curve.error.push_back(y.error.value_or(NAN));
        }
        for (const DataYield& p : c.data) curve.data.push_back({double(p.gevc), p.value, p.error});
        curves.push_back(std::move(curve));
    }
    yieldoutputs(q, common.data, results);
    const bool synthetic = datafiles::issynthetic(common.data.empty() ? "." : common.data);
    if (auto error = plot::writepages(
            q.output, *format, {plot::yieldcurvepage(curves, synthetic, q.figure)}, q.figure.dpi))
        fail(*error);
    return 0;
}

}  // namespace

Command addyieldplot(CLI::App& app, const Common& common) {
    auto q = std::make_shared<YieldRequest>();
    CLI::App* sub = addyieldoptions(app, *q);
    return {sub, [&common, q] { return runyieldplot(common, *q); }};
}

}  // namespace pionfit
