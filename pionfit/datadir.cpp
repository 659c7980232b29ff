#include "pionfit/datadir.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <utility>

#include "datafiles/covariance.h"
#include "datafiles/foldernames.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/probmap.h"
#include "datafiles/textio.h"
#include "foundation/inputfile.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"

namespace pionfit {

namespace {

std::string datapath(const std::string& root, const std::string& name) {
    return (std::filesystem::path(root) / name).string();
}

// Tells each problem a loader met, in the order met.
void tell(const datafiles::Problems& problems) {
    for (const std::string& problem : problems) warn(problem);
}

std::string binningword(datafiles::Binning b) {
    return b == datafiles::Binning::fine ? "fine" : "coarse";
}

std::size_t indexof(datafiles::DataSetId set) {
    for (std::size_t i = 0; i < datafiles::alldatasets.size(); ++i)
        if (datafiles::alldatasets[i] == set) return i;
    fail("no data set of " + datafiles::datasetlabel(set));
}

// Under --strict: the Failure for the files read with the warnings told above.
[[noreturn]] void refuse(const std::vector<std::string>& paths) {
    std::string names;
    for (std::size_t i = 0; i < paths.size(); ++i)
        names += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
    fail("--strict: " + names + (paths.size() == 1 ? " does" : " do") +
         " not match the format (the warnings above say where)");
}

// Reads a whole text file opened as the readers open it; a file that cannot be
// opened or read to its end is the Failure "cannot read <path>: <reason>".
template <class Reader>
void readwholeor(const std::string& path, Reader read) {
    foundation::InputFile f = foundation::openinput(path, datafiles::textfilelimit);
    if (!f.file) fail("cannot read " + f.problem);
    read(f.file.get());
    datafiles::Problems failed;
    if (!datafiles::readwhole(f.file.get(), path, &failed)) fail("cannot read " + failed.front());
}

}  // namespace

DataDir::DataDir(std::string root, bool strict, std::optional<datafiles::DataSetId> one,
                 std::optional<datafiles::Binning> binning)
    : DataDir(std::move(root), strict,
              one ? std::vector{*one}
                  : std::vector<datafiles::DataSetId>(datafiles::alldatasets.begin(),
                                                      datafiles::alldatasets.end()),
              one.has_value(), binning) {}

DataDir::DataDir(std::string root, bool strict, const std::vector<datafiles::DataSetId>& sets,
                 bool required, std::optional<datafiles::Binning> binning)
    : root_(std::move(root)),
      results_(datapath(root_, datafiles::resultsfolder)),
      strict_(strict),
      binning_(binning) {
    readsets(sets, required);
}

void DataDir::readsets(const std::vector<datafiles::DataSetId>& sets, bool required) {
    foundation::arrayinit(bins_);
    std::error_code ec;
    if (!std::filesystem::is_directory(root_, ec))
        fail("data directory " + root_ + " is not a directory");
    const std::string las = datapath(root_, datafiles::lasfile);
    datafiles::Problems warnings;
    readwholeor(las,
                [&](std::FILE* file) { las_ = datafiles::readlas(file, bins_, las, &warnings); });
    // A table without a single data line counts as a missing one.
    if (las_.datalines == 0) fail(datafiles::nolasdata(las));
    tell(warnings);
    std::vector<std::string> misread;
    if (!las_.matches()) misread.push_back(las);
    nlas_ = bins_.count;
    for (std::size_t i = 0; i < datafiles::alldatasets.size(); ++i) {
        const datafiles::DataSetId set = datafiles::alldatasets[i];
        if (std::find(sets.begin(), sets.end(), set) == sets.end()) continue;
        datafiles::Problems problems;
        const datafiles::ForwardSetRead read = datafiles::loadforwardset(
            results_, set, bins_, &problems, binning_.value_or(datafiles::Binning::fine));
        tell(problems);
        binnings_[i] = read.binning;
        if (read.skipped > 0)
            misread.push_back(datafiles::forwardpath(results_, set, *read.binning));
        if (read.binning) continue;
        const datafiles::Binning first = binning_.value_or(datafiles::Binning::fine);
        const datafiles::Binning second = first == datafiles::Binning::fine
                                              ? datafiles::Binning::coarse
                                              : datafiles::Binning::fine;
        const std::string missing = "no forward results for " + datafiles::datasetlabel(set) +
                                    " (looked for " + datafiles::forwardpath(results_, set, first) +
                                    ", then " + datafiles::forwardpath(results_, set, second) + ")";
        if (required) fail(missing);
        warn(missing + ": the data set is left out");
    }
    if (strict_ && !misread.empty()) refuse(misread);
}

bool DataDir::hasforward(datafiles::DataSetId set) const {
    return binnings_[indexof(set)].has_value();
}

bool DataDir::hasbins(datafiles::DataSetId set) const {
    for (const datafiles::Bin& b : bins_.items())
        if (datafiles::inset(b, set)) return true;
    return false;
}

std::string DataDir::nobins(datafiles::DataSetId set) const {
    return datafiles::datasetlabel(set) + " has no bins under " + root_;
}

datafiles::Binning DataDir::forwardbinning(datafiles::DataSetId set) const {
    const std::optional<datafiles::Binning>& binning = binnings_[indexof(set)];
    if (!binning) fail("no forward results for " + datafiles::datasetlabel(set) + " were read");
    return *binning;
}

std::string DataDir::probmappath() const {
    return datapath(root_, datafiles::probmapfile);
}

void DataDir::readmap() {
    if (map_.done) return;
    map_.done = true;
    const std::string path = probmappath();
    foundation::InputFile f = foundation::openinput(path, datafiles::textfilelimit);
    if (!f.file) {
        map_.refusal = f.absent ? "" : f.problem;
        return;
    }
    datafiles::Problems warnings;
    numerics::Matrix map = datafiles::readprobmap(f.file.get(), path, &warnings);
    datafiles::Problems failed;
    if (!datafiles::readwhole(f.file.get(), path, &failed)) {
        map_.refusal = failed.front();
        return;
    }
    // The reader's words on values out of range, told once with the map that is used.
    tell(warnings);
    if (strict_ && !warnings.empty()) refuse({path});
    map_.map = std::move(map);
}

const numerics::Matrix* DataDir::probmap() {
    if (!map_.done) {
        readmap();
        // Every way of not reading the map ends in the same words, after the reason of
        // a refusal, so that a refused map is told as a missing one is, with its reason.
        if (!map_.map) {
            if (!map_.refusal.empty()) warn(map_.refusal);
            warn("no probability map (looked for " + probmappath() + "): no yields");
        }
    }
    return map_.map ? &*map_.map : nullptr;
}

const numerics::Matrix& DataDir::requireprobmap(const std::string& who) {
    readmap();
    if (map_.map) return *map_.map;
    if (!map_.refusal.empty()) fail(who + " needs the probability map: " + map_.refusal);
    fail(who + " needs the probability map (looked for " + probmappath() + ")");
}

const std::optional<datafiles::ParamFile>& DataDir::params(datafiles::DataSetId set) {
    std::optional<std::optional<datafiles::ParamFile>>& slot = params_[indexof(set)];
    if (!slot) {
        datafiles::Problems problems;
        slot = datafiles::loadswparfile(results_, set, &problems, binning_);
        tell(problems);
    }
    return *slot;
}

const datafiles::ParamFile& DataDir::requireparams(datafiles::DataSetId set,
                                                   const std::string& why) {
    const std::optional<datafiles::ParamFile>& file = params(set);
    if (!file && binning_)
        fail("--binning " + binningword(*binning_) + ": no readable " +
             datafiles::swparpath(results_, set, *binning_) + why);
    if (!file)
        fail("no readable parameter file for " + datafiles::datasetlabel(set) + " under " +
             results_ + why);
    return *file;
}

analysis::DataSetProblem DataDir::problem(datafiles::DataSetId set, bool correlated) const {
    if (binning_ && forwardbinning(set) != *binning_)
        fail("--binning " + binningword(*binning_) + ": there is no " +
             datafiles::forwardpath(results_, set, *binning_));
    analysis::DataSetProblem problem(bins_, set);
    if (!correlated) return problem;
    const datafiles::Binning binning = forwardbinning(set);
    const std::string path = datafiles::covpath(results_, set, binning);
    std::size_t nforward = 0;
    for (std::uint32_t i = nlas_; i < bins_.count; ++i) nforward += datafiles::inset(bins_[i], set);
    // A matrix for another number of bins is named as that, before its size is judged.
    if (const auto shape = datafiles::loadcovshape(path))
        if (std::size_t(shape->rows) != nforward || std::size_t(shape->columns) != nforward)
            fail(path + ": a " + std::to_string(shape->rows) + " x " +
                 std::to_string(shape->columns) + " matrix, but " +
                 datafiles::forwardpath(results_, set, binning) + " gave " +
                 std::to_string(nforward) + " forward bins of " + datafiles::datasetlabel(set) +
                 " (one row and column each)");
    // The matrix of the forward bins read, at most the size its reader allows.
    const foundation::InputBytes in =
        foundation::readinput(path, datafiles::covfilelimit(nforward));
    if (!in.bytes) fail(in.absent ? "cannot open " + in.problem : in.problem);
    std::optional<numerics::Matrix> v = datafiles::parsecov(
        std::string_view(reinterpret_cast<const char*>(in.bytes->data()), in.bytes->size()));
    if (!v)
        fail(path + ": not a covariance matrix (three whole numbers, then rows x columns values)");
    // The file's unit is (mb/(GeV/c sr))^2, the bins' barn/(GeV/c sr).
    for (int i = 0; i < v->rows(); ++i)
        for (int j = 0; j < v->columns(); ++j) (*v)[i][j] *= 1e-6;
    if (auto why = problem.correlate(*v, nlas_)) fail(path + ": " + *why);
    return problem;
}

datafiles::ModelParams readparamfile(const std::string& path) {
    foundation::InputFile f = foundation::openinput(path, datafiles::textfilelimit);
    if (!f.file) fail("cannot open " + f.problem);
    const std::optional<datafiles::ModelParams> params = datafiles::readswpar(f.file.get());
    datafiles::Problems failed;
    if (!datafiles::readwhole(f.file.get(), path, &failed)) fail("cannot read " + failed.front());
    if (!params) fail(path + " is not a parameter file (seven numbers on line 5)");
    return *params;
}

}  // namespace pionfit
