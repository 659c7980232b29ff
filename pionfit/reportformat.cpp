#include "pionfit/reportformat.h"

#include "datafiles/bin.h"
#include "datafiles/modelparams.h"
#include "pionfit/console.h"

namespace pionfit {

Json reportjson(const std::vector<analysis::SetSummary>& sets) {
    Json list = Json::array();
    for (const analysis::SetSummary& r : sets) {
        const auto withparams = [&](double x) { return r.params ? number(x) : Json(nullptr); };
        Json s;
        s["momentum"] = r.set.gevc;
        s["charge"] = datafiles::chargeword(r.set.sign);
        s["bins"] = Json{{"las", r.nlas}, {"forward", r.nforward}, {"total", r.ntotal}};
        s["chisquare"] = Json{{"las", withparams(r.chilas)},
                              {"forward", withparams(r.chiforward)},
                              {"total", withparams(r.chitotal)}};
        s["yield"] = Json{{"data", number(r.data.plain)},
                          {"extended", number(r.data.extended)},
                          {"fit", withparams(r.yieldfit)}};
        s["params"] = r.params ? paramsjson(*r.params) : Json(nullptr);
        list.push_back(std::move(s));
    }
    Json root;
    root["datasets"] = std::move(list);
    return root;
}

std::string reporttext(const std::vector<analysis::SetSummary>& sets) {
    std::string out = format("%-13s %8s %12s %8s %12s %8s %12s %12s %12s %12s\n", "data set",
                             "LAS bins", "LAS chi2", "fw bins", "fw chi2", "bins", "total chi2",
                             "data yield", "extended", "fit yield");
    for (const analysis::SetSummary& r : sets) {
        const std::string label = datafiles::datasetlabel(r.set);
        if (r.params)
            out += format("%-13s %8d %12.6g %8d %12.6g %8d %12.6g %12.6g %12.6g %12.6g\n",
                          label.c_str(), r.nlas, r.chilas, r.nforward, r.chiforward, r.ntotal,
                          r.chitotal, r.data.plain, r.data.extended, r.yieldfit);
        else
            out += format("%-13s %8d %12s %8d %12s %8d %12s %12.6g %12.6g %12s\n", label.c_str(),
                          r.nlas, "-", r.nforward, "-", r.ntotal, "-", r.data.plain,
                          r.data.extended, "-");
    }
    out += "\n";
    out += format("%-13s", "parameters");
    for (int i = 0; i < datafiles::nmodelparams; ++i)
        out += format(" %13s", ("c_" + std::to_string(datafiles::paramlabel(i))).c_str());
    out += "\n";
    for (const analysis::SetSummary& r : sets) {
        out += format("%-13s", datafiles::datasetlabel(r.set).c_str());
        for (int i = 0; i < datafiles::nmodelparams; ++i)
            out += r.params ? format(" %13.7g", (*r.params)[std::size_t(i)]) : format(" %13s", "-");
        out += r.params ? "\n" : "   (no parameter file)\n";
    }
    return out;
}

}  // namespace pionfit
