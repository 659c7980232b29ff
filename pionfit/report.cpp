// pionfit report: per data set the bin counts and chi-squares of the LAS, forward and
// combined bins with the set's parameter file, the data yields and the fit yield. A
// set whose forward results are missing, or that has no bin, is shown as without
// data; without the probability map the yields are left empty. A report of the
// synthetic sample ends with a line that says so.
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
    DataDir d(common.data, common.strict);
    const numerics::Matrix* map = d.probmap();
    std::vector<analysis::SetSummary> sets;
    for (datafiles::DataSetId set : datafiles::alldatasets) {
        const std::optional<datafiles::ParamFile>& file = d.params(set);
        const std::optional<datafiles::ModelParams> params =
            file ? std::optional(file->params) : std::nullopt;
        // A set whose forward results are missing shows its counts and no numbers.
        sets.push_back(d.hasforward(set) ? analysis::summarise(d.bins(), set, params, map)
                                         : analysis::nodatasummary(d.bins(), set, params));
    }
    const bool synthetic = d.synthetic();
    Output out;
    out.put(q.json ? reportjson(sets, synthetic).dump() + "\n" : reporttext(sets, synthetic));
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
