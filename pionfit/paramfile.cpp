#include "pionfit/paramfile.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "datafiles/foldernames.h"
#include "datafiles/paths.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pvversion.h"

namespace pionfit {

std::array<std::string, 4> paramfileheader(const analysis::DataSetFit& f,
                                           const std::string& datadir, const std::string& source) {
    const numerics::FitResult& r = f.solver;
    std::string how;
    if (f.method == analysis::FitMethod::newton)
        how = format(
            "damped Gauss-Newton fit, %s after %d iterations on the LAS and forward "
            "bins%s: total chi-square %.10g over %d bins, edm %.3g",
            r.converged() ? "converged" : numerics::fitstatustext(r.status), r.iterations,
            f.correlated ? " (correlated forward errors)" : "", r.chisquare, r.nresiduals, r.edm);
    else
        how = format(
            "%d steepest-descent iterations on the LAS and forward bins: total "
            "chi-square %.10g over %d bins",
            r.iterations, f.steps.empty() ? f.startchisquare : f.steps.back().chisquare,
            r.nresiduals);
    return {
        "Sanford-Wang parameters of " + datafiles::datasetlabel(f.set) + " fitted by pionfit " +
            pv::version,
        "data directory " + datadir + ", started from " + source,
        how,
        "c_1 [mb/(GeV/c sr)]  c_2  c_3  c_4  c_6  c_7  c_8",
    };
}

std::array<std::string, 4> globalparamfileheader(const analysis::GlobalFit& fit,
                                                 datafiles::DataSetId set,
                                                 const std::string& datadir,
                                                 const std::string& source) {
    const numerics::FitResult& r = fit.solver;
    std::string sets;
    for (const analysis::GlobalSetResult& s : fit.sets)
        sets += (sets.empty() ? "" : ", ") + std::to_string(s.set.gevc);
    return {
        "Sanford-Wang parameters of " + datafiles::datasetlabel(set) + " from a global fit of " +
            std::string(set.sign == 0 ? "pi+" : "pi-") + " at " + sets + " GeV/c by pionfit " +
            pv::version,
        "data directory " + datadir + ", started from " + source,
        format(
            "damped Gauss-Newton fit, %s after %d iterations: chi-square %.10g, ndf %d, edm %.3g",
            numerics::fitstatustext(r.status), r.iterations, r.chisquare, r.ndf, r.edm),
        "c_1 [mb/(GeV/c sr)]  c_2  c_3  c_4  c_6  c_7  c_8",
    };
}

ParamFileWriter::ParamFileWriter(std::string path) : path_(path), file_(std::move(path)) {
    if (file_.error()) fail("cannot write " + *file_.error());
}

void ParamFileWriter::commit(const std::array<std::string, 4>& header,
                             const datafiles::ModelParams& params,
                             const std::vector<std::string>& comments) {
    for (int i = 0; i < datafiles::nmodelparams; ++i)
        if (!std::isfinite(params[std::size_t(i)]))
            fail(format("cannot write %s: c_%d is not a finite number", path_.c_str(),
                        datafiles::paramlabel(i)));
    std::string content;
    for (std::string line : header) {
        for (char& ch : line)
            if (ch == '\n' || ch == '\r' || ch == '\0') ch = ' ';
        content += line + "\n";
    }
    content += format("%.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", params[0] * 1000.0, params[1],
                      params[2], params[3], params[4], params[5], params[6]);
    for (std::string line : comments) {
        for (char& ch : line)
            if (ch == '\n' || ch == '\r' || ch == '\0') ch = ' ';
        content += "# " + line + "\n";
    }
    file_.write(content.data(), content.size());
    if (auto error = file_.commit()) fail("cannot write " + *error);
}

std::unique_ptr<ParamFileWriter> layoutwriter(const std::string& writeparams, bool force,
                                              const DataDir& d, datafiles::DataSetId set,
                                              datafiles::Binning binning) {
    namespace fs = std::filesystem;
    const std::string results = (fs::path(writeparams) / datafiles::resultsfolder).string();
    const std::string target = datafiles::swparpath(results, set, binning);
    std::error_code ec;
    if (fs::equivalent(target, datafiles::swparpath(d.resultsfolder(), set, binning), ec)) {
        if (!fs::equivalent(writeparams, d.root(), ec))
            fail(target + " is an input file of the data directory " + d.root());
        if (!force)
            fail(target +
                 " is an input file; add --force to replace the data directory's parameter files");
    }
    const std::string folder = datafiles::datasetfolder(results, set, binning);
    fs::create_directories(folder, ec);
    if (ec) fail("cannot create " + folder + ": " + ec.message());
    return std::make_unique<ParamFileWriter>(target);
}

}  // namespace pionfit
