#include "pionfit/paramfile.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "analysis/paraminfo.h"
#include "datafiles/foldernames.h"
#include "datafiles/paths.h"
#include "foundation/outputpath.h"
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
        // The files' own column header keeps c_1 ...: a stored format, read elsewhere
        // too, unlike the outputs (analysis::paramkey).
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
        // As in paramfileheader: the stored header keeps its c_1 ....
        "c_1 [mb/(GeV/c sr)]  c_2  c_3  c_4  c_6  c_7  c_8",
    };
}

ParamFileWriter::ParamFileWriter(std::string path)
    : path_(path), file_(std::make_unique<foundation::AtomicFile>(std::move(path))) {
    if (file_->error()) fail("cannot write " + *file_->error());
}

ParamFileWriter::ParamFileWriter(ParamFolder& folder, std::string path)
    : path_(std::move(path)), folder_(&folder) {}

void ParamFileWriter::commit(const std::array<std::string, 4>& header,
                             const datafiles::ModelParams& params,
                             const std::vector<std::string>& comments) {
    const std::string shown = folder_ ? folder_->path() + "/" + path_ : path_;
    for (int i = 0; i < datafiles::nmodelparams; ++i)
        if (!std::isfinite(params[std::size_t(i)]))
            fail(format("cannot write %s: %s is not a finite number", shown.c_str(),
                        analysis::paramkey(i).c_str()));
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
    if (folder_) return folder_->put(path_, std::move(content));
    file_->write(content.data(), content.size());
    if (auto error = file_->commit()) fail("cannot write " + *error);
}

ParamFolder::ParamFolder(const std::string& folder, bool force) : given_(folder), force_(force) {
    if (auto why = foundation::resolveoutput(folder, foundation::OutputKind::folder, path_))
        fail("--write-params: " + *why);
    datafiles::clearfolderleftovers(path_);
    const datafiles::FolderState state = datafiles::folderstate(path_, datafiles::ownmarker);
    if (state == datafiles::FolderState::other)
        fail("cannot write the parameter files into " + path_ + ": it is not a folder");
    if (state == datafiles::FolderState::folder && !force)
        fail(path_ + ": exists and was not written by pionfit (it holds no " +
             datafiles::ownmarker + "); add --force to write the parameter files into it");
}

void ParamFolder::put(const std::string& file, std::string bytes) {
    files_.push_back({file, std::move(bytes)});
}

void ParamFolder::commit() {
    if (files_.empty()) return;
    datafiles::FolderOptions o;
    o.marker = datafiles::ownmarker;
    o.markertext =
        "These parameter files were written by pionfit fit --write-params, which writes the "
        "folder anew (keeping the files it does not write) when it writes here again.\n";
    o.replace = true;
    o.into = force_;
    o.keep = true;
    // The folders on the way are made as before; the folder itself only as a whole.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    if (auto why = datafiles::writefolder(path_, files_, o))
        fail("cannot write the parameter files: " + *why);
    files_.clear();
}

std::unique_ptr<ParamFileWriter> layoutwriter(ParamFolder& folder, bool force, const DataDir& d,
                                              datafiles::DataSetId set,
                                              datafiles::Binning binning) {
    namespace fs = std::filesystem;
    const std::string inside = datafiles::swparpath(datafiles::resultsfolder, set, binning);
    const std::string target = (fs::path(folder.path()) / inside).string();
    std::error_code ec;
    if (fs::equivalent(target, datafiles::swparpath(d.resultsfolder(), set, binning), ec)) {
        if (!fs::equivalent(folder.path(), d.root(), ec))
            fail(target + " is an input file of the data directory " + d.root());
        if (!force)
            fail(target +
                 " is an input file; add --force to replace the data directory's parameter files");
    }
    return std::make_unique<ParamFileWriter>(folder, inside);
}

void checkwrite(const std::string& path, bool force, const DataDir& d, datafiles::DataSetId set,
                const std::string& params) {
    namespace fs = std::filesystem;
    if (force) return;
    std::vector<std::string> inputs = {
        datafiles::swparpath(d.resultsfolder(), set, datafiles::Binning::fine),
        datafiles::swparpath(d.resultsfolder(), set, datafiles::Binning::coarse)};
    if (!params.empty()) inputs.push_back(params);
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (fs::equivalent(path, input, ec))
            fail(path + " is a file the fit reads" + (path == input ? "" : " (" + input + ")") +
                 "; add --force to write the fitted parameters over it");
    }
}

}  // namespace pionfit
