#include "pionfit/output.h"

#include "pvversion.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "datafiles/bin.h"
#include "datafiles/modelparams.h"
#include "pionfit/jsonnumbers.h"

namespace pionfit {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(std::size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(std::size_t(n));
    }
    va_end(again);
    return out;
}

std::string reportjson(const std::vector<DataSetReport>& sets) {
    Json list = Json::array();
    for (const DataSetReport& r : sets) {
        Json s;
        s["momentum"] = r.gevc;
        s["charge"] = datafiles::chargeword(r.sign);
        s["bins"] = Json{{"las", r.nlas}, {"forward", r.nforward}, {"total", r.ntotal}};
        if (r.params) {
            s["chisquare"] = Json{{"las", number(r.chilas)},
                                  {"forward", number(r.chiforward)},
                                  {"total", number(r.chitotal)}};
            s["yield"] = Json{{"data", number(r.yielddata)},
                              {"extended", number(r.yieldextended)},
                              {"fit", number(r.yieldfit)}};
            s["params"] = paramsjson(*r.params);
        } else {
            s["chisquare"] = Json{{"las", nullptr}, {"forward", nullptr}, {"total", nullptr}};
            s["yield"] = Json{{"data", number(r.yielddata)},
                              {"extended", number(r.yieldextended)},
                              {"fit", nullptr}};
            s["params"] = nullptr;
        }
        list.push_back(std::move(s));
    }
    Json root;
    root["datasets"] = std::move(list);
    return root.dump() + "\n";
}

std::string reporttext(const std::vector<DataSetReport>& sets) {
    std::string out = format("%-13s %8s %12s %8s %12s %8s %12s %12s %12s %12s\n", "data set",
                             "LAS bins", "LAS chi2", "fw bins", "fw chi2", "bins", "total chi2",
                             "data yield", "extended", "fit yield");
    for (const DataSetReport& r : sets) {
        const std::string label = datasetlabel(r.gevc, r.sign);
        if (r.params)
            out += format("%-13s %8d %12.6g %8d %12.6g %8d %12.6g %12.6g %12.6g %12.6g\n",
                          label.c_str(), r.nlas, r.chilas, r.nforward, r.chiforward, r.ntotal,
                          r.chitotal, r.yielddata, r.yieldextended, r.yieldfit);
        else
            out += format("%-13s %8d %12s %8d %12s %8d %12s %12.6g %12.6g %12s\n", label.c_str(),
                          r.nlas, "-", r.nforward, "-", r.ntotal, "-", r.yielddata, r.yieldextended,
                          "-");
    }
    out += "\n";
    out += format("%-13s", "parameters");
    for (int i = 0; i < datafiles::nmodelparams; ++i)
        out += format(" %13s", ("c_" + std::to_string(datafiles::paramlabel(i))).c_str());
    out += "\n";
    for (const DataSetReport& r : sets) {
        out += format("%-13s", datasetlabel(r.gevc, r.sign).c_str());
        for (int i = 0; i < datafiles::nmodelparams; ++i)
            out += r.params ? format(" %13.7g", (*r.params)[std::size_t(i)]) : format(" %13s", "-");
        out += r.params ? "\n" : "   (no parameter file)\n";
    }
    return out;
}

std::string fitjson(const FitRun& run) {
    Json steps = Json::array();
    for (const FitStep& s : run.steps)
        steps.push_back(Json{{"iteration", s.iteration},
                             {"result", s.result},
                             {"laststep", number(s.laststep)},
                             {"chisquare", number(s.chisquare)}});
    Json root;
    root["momentum"] = run.gevc;
    root["charge"] = datafiles::chargeword(run.sign);
    root["iterations"] = run.iterations;
    root["steps"] = std::move(steps);
    root["params"] = paramsjson(run.params);
    return root.dump() + "\n";
}

std::string fitheadertext(const FitRun& run, const std::string& source) {
    std::string out =
        format("fit of %s, %d iteration%s from %s\n", datasetlabel(run.gevc, run.sign).c_str(),
               run.iterations, run.iterations == 1 ? "" : "s", source.c_str());
    out += format("start: total chi-square %.10g over %d bins\n", run.startchisquare, run.nbins);
    out += format("%9s %6s %24s %24s\n", "iteration", "result", "laststep", "chisquare");
    return out;
}

std::string fitsteptext(const FitStep& step) {
    return format("%9d %6d %24.17g %24.17g\n", step.iteration, step.result, step.laststep,
                  step.chisquare);
}

std::string fitfootertext(const FitRun& run) {
    std::string out = "parameters:";
    for (int i = 0; i < datafiles::nmodelparams; ++i)
        out += format(" c_%d=%.17g", datafiles::paramlabel(i), run.params[std::size_t(i)]);
    return out + "\n";
}

std::array<std::string, 4> fitfileheader(const FitRun& run, const std::string& datadir,
                                         const std::string& source) {
    const double chisquare = run.steps.empty() ? run.startchisquare : run.steps.back().chisquare;
    return {
        "Sanford-Wang parameters of " + datasetlabel(run.gevc, run.sign) + " fitted by pionfit " +
            pv::version,
        "data directory " + datadir + ", started from " + source,
        format("%d steepest-descent iterations on the LAS and forward bins: total chi-square %.10g "
               "over %d bins",
               run.iterations, chisquare, run.nbins),
        "c_1 [mb/(GeV/c sr)]  c_2  c_3  c_4  c_6  c_7  c_8",
    };
}

}  // namespace pionfit
