#include "pionfit/analysis.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#include "foundation/inputfile.h"
#include "numerics/minimiser.h"
#include "analysis/model.h"
#include "analysis/objective.h"
#include "analysis/yield.h"

namespace pionfit {

std::string datapath(const std::string& root, const std::string& name) {
    return (std::filesystem::path(root) / name).string();
}

std::string resultsfolder(const std::string& root) {
    return datapath(root, analysis::resultsfolder);
}

std::optional<std::string> loaddata(DataDir& d, const std::string& root, bool withprobmap) {
    d.root = root;
    foundation::arrayinit(d.bins);
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec))
        return "data directory " + root + " is not a directory";

    const std::string las = datapath(root, analysis::lasfile);
    {
        foundation::InputFile f = foundation::openinput(las, datafiles::textfilelimit);
        if (!f.file) return "cannot read " + f.problem;
        datafiles::Problems warnings;
        d.las = datafiles::readlas(f.file.get(), d.bins, las, &warnings);
        datafiles::Problems failed;
        if (!datafiles::readwhole(f.file.get(), las, &failed)) return "cannot read " + failed.front();
        // A table without a single data line counts as a missing one.
        if (d.las.datalines == 0) return datafiles::nolasdata(las);
        d.problems.insert(d.problems.end(), warnings.begin(), warnings.end());
        d.nlas = d.bins.count;
    }
    const datafiles::ForwardStatus forward =
        datafiles::loadforward(resultsfolder(root), d.bins, &d.problems);
    if (!forward.complete) {
        std::string message = forward.message;
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.pop_back();
        return "forward data missing: " + message;
    }
    if (withprobmap) {
        const std::string map = datapath(root, analysis::probmapfile);
        foundation::InputFile f = foundation::openinput(map, datafiles::textfilelimit);
        if (!f.file) return "cannot read " + f.problem;
        datafiles::Problems warnings;
        d.probmap = datafiles::readprobmap(f.file.get(), map, &warnings);
        datafiles::Problems failed;
        if (!datafiles::readwhole(f.file.get(), map, &failed)) return "cannot read " + failed.front();
        d.problems.insert(d.problems.end(), warnings.begin(), warnings.end());
        d.hasprobmap = true;
    }
    return std::nullopt;
}

void readprobmapif(DataDir& d, datafiles::Problems* problems) {
    const std::string map = datapath(d.root, analysis::probmapfile);
    if (datafiles::FilePtr f = datafiles::openread(map, problems)) {
        datafiles::Problems warnings;
        d.probmap = datafiles::readprobmap(f.get(), map, &warnings);
        d.hasprobmap = datafiles::readwhole(f.get(), map, problems, warnings);
    }
}

std::string datasetlabel(int gevc, int sign) {
    return std::to_string(gevc) + " GeV/c pi" + (sign == 0 ? "+" : "-");
}

std::vector<DataSetReport> report(DataDir& d) {
    std::vector<DataSetReport> out;
    analysis::FitContext ctx;
    ctx.bins = &d.bins;
    ctx.model = analysis::swmodel;
    numerics::Minimiser fit;
    analysis::fitsetup(fit, ctx);
    for (int gevc : datafiles::momenta)
        for (int sign = 0; sign < 2; ++sign) {
            DataSetReport r;
            r.gevc = gevc;
            r.sign = sign;
            r.nlas = analysis::countselected(d.bins, gevc, sign, 1);
            r.nforward = analysis::countselected(d.bins, gevc, sign, 2);
            r.ntotal = analysis::countselected(d.bins, gevc, sign, 0);
            const analysis::DataYields y =
                analysis::datayields(d.bins, gevc, sign, d.probmap, analysis::mapdz, analysis::mapdt, analysis::targetlength);
            r.yielddata = y.plain;
            r.yieldextended = y.extended;
            r.params = datafiles::loadswpar(resultsfolder(d.root), gevc, sign, &d.problems);
            if (r.params) {
                ctx.gevc = gevc;
                ctx.sign = std::int8_t(sign);
                const double* c = r.params->data();
                // The counts are those of the chi-squares, as the viewer shows them.
                ctx.selector = 1;
                r.chilas = analysis::chisquare(c, fit);
                r.nlas = ctx.nbins;
                ctx.selector = 2;
                r.chiforward = analysis::chisquare(c, fit);
                r.nforward = ctx.nbins;
                ctx.selector = 0;
                r.chitotal = analysis::chisquare(c, fit);
                r.ntotal = ctx.nbins;
                r.yieldfit = analysis::fityield(analysis::swmodel, c, gevc, d.probmap, analysis::mapdz, analysis::mapdt, analysis::targetlength);
            }
            out.push_back(r);
        }
    return out;
}

FitRun runfit(const DataDir& d, int gevc, int sign, const datafiles::ModelParams& start,
              int iterations, const std::function<void(const FitRun&)>& onstart,
              const std::function<void(const FitStep&)>& onstep,
              const std::function<bool()>& stop) {
    FitRun run;
    run.gevc = gevc;
    run.sign = sign;
    run.iterations = iterations;
    run.start = start;
    run.params = start;
    analysis::FitContext ctx;
    ctx.bins = &d.bins;
    ctx.model = analysis::swmodel;
    ctx.gevc = gevc;
    ctx.sign = std::int8_t(sign);
    ctx.selector = 0;
    numerics::Minimiser fit;
    analysis::fitsetup(fit, ctx);
    fit.x = run.params.data();
    run.startchisquare = analysis::chisquare(run.params.data(), fit);
    run.nbins = ctx.nbins;
    if (onstart) onstart(run);
    for (int i = 1; i <= iterations; ++i) {
        FitStep s;
        s.iteration = i;
        s.result = numerics::minimiserstep(fit);
        s.laststep = fit.laststep;
        s.chisquare = analysis::chisquare(run.params.data(), fit);
        run.steps.push_back(s);
        if (onstep) onstep(s);
        if (stop && stop()) break;
    }
    return run;
}

ParamFileWriter::ParamFileWriter(std::string path) : file_(std::move(path)) {
    if (file_.error()) error_ = "cannot write " + *file_.error();
}

std::optional<std::string> ParamFileWriter::commit(const std::array<std::string, 4>& header,
                                                   const datafiles::ModelParams& params) {
    if (error_) return error_;
    std::string content;
    for (std::string line : header) {
        for (char& ch : line)
            if (ch == '\n' || ch == '\r' || ch == '\0') ch = ' ';
        content += line + "\n";
    }
    char numbers[7 * 32];
    std::snprintf(numbers, sizeof numbers, "%.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                  params[0] * 1000.0, params[1], params[2], params[3], params[4], params[5], params[6]);
    content += numbers;
    file_.write(content.data(), content.size());
    if (auto error = file_.commit()) return "cannot write " + *error;
    return std::nullopt;
}

}  // namespace pionfit
