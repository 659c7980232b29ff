// pionfit report: per data set the bin counts and chi-squares of the LAS, forward and
// combined bins with the set's parameter file, the data yields and the fit yield.
//
//   pionfit [--data DIR] report [--json]
#include <memory>
#include <vector>

#include "analysis/summary.h"
#include "pionfit/command.h"
#include "pionfit/console.h"
#include "pionfit/datadir.h"
#include "pionfit/reportformat.h"

namespace pionfit {

namespace {

struct ReportRequest {
    bool json = false;
};

int runreport(const Common& common, const ReportRequest& q) {
    DataDir d(common.data);
    const numerics::Matrix& map = d.requireprobmap();
    std::vector<analysis::SetSummary> sets;
    for (datafiles::DataSetId set : datafiles::alldatasets) {
        const std::optional<datafiles::ParamFile>& file = d.params(set);
        sets.push_back(analysis::summarise(d.bins(), set,
                                           file ? std::optional(file->params) : std::nullopt, map));
    }
    Output out;
    out.put(q.json ? reportjson(sets).dump() + "\n" : reporttext(sets));
    out.check();
    return 0;
}

}  // namespace

Command addreport(CLI::App& app, const Common& common) {
    auto q = std::make_shared<ReportRequest>();
    CLI::App* sub = addsubcommand(
        app, "report", "chi-squares, bin counts, yields and parameters of all eight data sets");
    sub->add_flag("--json", q->json, "print JSON");
    return {sub, [&common, q] { return runreport(common, *q); }};
}

}  // namespace pionfit
