/*
 * Opens a data folder and hands out what it holds. The constructor reads the LAS table and then
 * the forward results into one bin list, in that order, because nlas_ marks the border between
 * them that readcovariance and problem rely on. The probability map and the parameter files wait
 * for their first use and are then kept, a failed attempt included, while a covariance file is
 * read anew at each call. Problems reach the user through tellone when the work goes on, or
 * through fail, which throws.
 */
#include "analysis/datafolder.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <utility>
#include <vector>

#include "datafiles/covariance.h"
#include "datafiles/foldernames.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/probmap.h"
#include "datafiles/textio.h"
#include "foundation/inputfile.h"

namespace analysis {

namespace {

// The separator is put in only where root lacks one, so the roots "data" and "data/" lead to the
// same file path.
std::string datapath(const std::string& root, const std::string& name) {
    return (std::filesystem::path(root) / name).string();
}

[[noreturn]] void fail(const std::string& message) {
    throw DataFolderError(message);
}

std::string binningword(datafiles::Binning b) {
    return b == datafiles::Binning::fine ? "fine" : "coarse";
}

// The position serves binnings_ and params_, which are laid out in the order of alldatasets; a set
// outside that list throws instead of indexing past their ends.
std::size_t indexof(datafiles::DataSetId set) {
    for (std::size_t i = 0; i < datafiles::alldatasets.size(); ++i)
        if (datafiles::alldatasets[i] == set) return i;
    fail("no data set of " + datafiles::datasetlabel(set));
}

// Read strictly: the error for the files read with the warnings told before it.
[[noreturn]] void refuse(const std::vector<std::string>& paths) {
    std::string names;
    // Three paths a, b, c become "a, b and c": nothing goes before the first, a comma before the
    // second, and "and" before the last, where i + 1 equals the size. Testing i == 0 first keeps a
    // single path free of the "and".
    for (std::size_t i = 0; i < paths.size(); ++i)
        names += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
    fail("--strict: " + names + (paths.size() == 1 ? " does" : " do") +
         " not match the format (the warnings above say where)");
}

// Reads a whole text file opened as the readers open it; a file that cannot be
// opened or read to its end is the DataFolderError "cannot read <path>: <reason>".
template <class Reader>
void readwholeor(const std::string& path, Reader read) {
    foundation::InputFile f = foundation::openinput(path, datafiles::textfilelimit);
    if (!f.file) fail("cannot read " + f.problem);
    read(f.file.get());
    datafiles::Problems failed;
    // Asked only after the reader is done, because to a reading loop a failed read looks much like
    // the end of the file; without this a table cut short would pass as a complete one.
    if (!datafiles::readwhole(f.file.get(), path, &failed)) fail("cannot read " + failed.front());
}

}  // namespace

// results_ is built from root_ and not from the parameter, which has been moved from by then. This
// needs root_ to stay declared ahead of results_ in the class.
DataFolder::DataFolder(std::string root, Teller tell, FolderReading reading)
    : root_(std::move(root)),
      results_(datapath(root_, datafiles::resultsfolder)),
      tell_(std::move(tell)),
      strict_(reading.strict),
      binning_(reading.binning) {
    foundation::arrayinit(bins_);
    // With an error code is_directory answers false instead of throwing its own exception, so a
    // path that cannot be examined also ends as a DataFolderError.
    std::error_code ec;
    if (!std::filesystem::is_directory(root_, ec))
        fail("data directory " + root_ + " is not a directory");
    const std::string las = datapath(root_, datafiles::lasfile);
    datafiles::Problems warnings;
    readwholeor(las,
                [&](std::FILE* file) { las_ = datafiles::readlas(file, bins_, las, &warnings); });
    // A table without a single data line counts as a missing one.
    if (las_.datalines == 0) fail(datafiles::nolasdata(las));
    tellall(warnings);
    // Files that do not match are collected rather than refused one by one, so that a strict
    // reading first tells the warnings of each file and then names them all in one error.
    std::vector<std::string> misread;
    if (!las_.matches()) misread.push_back(las);
    // Taken before any forward bin is appended: with 100 LAS bins nlas_ is 100, list indexes 0 to
    // 99 are LAS bins and the forward bins start at 100.
    nlas_ = bins_.count;
    for (std::size_t i = 0; i < datafiles::alldatasets.size(); ++i) {
        const datafiles::DataSetId set = datafiles::alldatasets[i];
        // A set passed over here keeps an empty entry in binnings_, so hasforward is false for it
        // and forwardbinning throws.
        if (!reading.sets.empty() &&
            std::find(reading.sets.begin(), reading.sets.end(), set) == reading.sets.end())
            continue;
        datafiles::Problems problems;
        // The binning given is only the one tried first. The one really read comes back in
        // read.binning and is kept, since the covariance file has to be of the same binning.
        const datafiles::ForwardSetRead read = datafiles::loadforwardset(
            results_, set, bins_, &problems, binning_.value_or(datafiles::Binning::fine));
        tellall(problems);
        binnings_[i] = read.binning;
        if (read.skipped > 0)
            misread.push_back(datafiles::forwardpath(results_, set, *read.binning));
        if (read.binning) continue;
        if (reading.required) fail(noforward(set));
        tellone(noforward(set) + ": the data set is left out");
    }
    if (strict_ && !misread.empty()) refuse(misread);
}

void DataFolder::tellone(const std::string& problem) const {
    // A folder may be opened with an empty Teller, which then hears nothing; calling an empty
    // std::function would throw std::bad_function_call.
    if (tell_) tell_(problem);
}

void DataFolder::tellall(const datafiles::Problems& problems) const {
    for (const std::string& problem : problems) tellone(problem);
}

bool DataFolder::hasforward(datafiles::DataSetId set) const {
    return binnings_[indexof(set)].has_value();
}

// Looks through the LAS bins too, so a set can have bins here while hasforward is false for it.
bool DataFolder::hasbins(datafiles::DataSetId set) const {
    for (const datafiles::Bin& b : bins_.items())
        if (datafiles::inset(b, set)) return true;
    return false;
}

std::string DataFolder::nobins(datafiles::DataSetId set) const {
    return datafiles::datasetlabel(set) + " has no bins under " + root_;
}

std::string DataFolder::noforward(datafiles::DataSetId set) const {
    // Names the two files in the order they were tried: with the coarse binning chosen the coarse
    // path comes first, otherwise the fine one.
    const datafiles::Binning first = binning_.value_or(datafiles::Binning::fine);
    const datafiles::Binning second =
        first == datafiles::Binning::fine ? datafiles::Binning::coarse : datafiles::Binning::fine;
    return "no forward results for " + datafiles::datasetlabel(set) + " (looked for " +
           datafiles::forwardpath(results_, set, first) + ", then " +
           datafiles::forwardpath(results_, set, second) + ")";
}

datafiles::Binning DataFolder::forwardbinning(datafiles::DataSetId set) const {
    const std::optional<datafiles::Binning>& binning = binnings_[indexof(set)];
    // The entry is empty both for a set that was not asked for and for one whose files could not
    // be read.
    if (!binning) fail("no forward results for " + datafiles::datasetlabel(set) + " were read");
    return *binning;
}

std::string DataFolder::probmappath() const {
    return datapath(root_, datafiles::probmapfile);
}

void DataFolder::readmap() {
    if (map_.done) return;
    // Set before the file is touched, so that whichever way this ends the file is opened once at
    // most. The map is stored only by the last line; refusal is filled only when the file was
    // found but could not be read.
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
    // Checked before the warnings are told, so a map that failed part way is dropped whole and
    // leaves just its refusal, not remarks on values nobody will use.
    if (!datafiles::readwhole(f.file.get(), path, &failed)) {
        map_.refusal = failed.front();
        return;
    }
    // The reader's words on values out of range, told once with the map that is used.
    tellall(warnings);
    if (strict_ && !warnings.empty()) refuse({path});
    map_.map = std::move(map);
}

const numerics::Matrix* DataFolder::probmap() {
    // The test keeps the messages to the first call. If requireprobmap tried the file earlier, its
    // exception has already given the reason and this returns null without a word. A map returned
    // lies in map_ and stays valid as long as the folder.
    if (!map_.done) {
        readmap();
        // Every way of not reading the map ends in the same words, after the reason of
        // a refusal, so that a refused map is told as a missing one is, with its reason.
        if (!map_.map) {
            if (!map_.refusal.empty()) tellone(map_.refusal);
            tellone("no probability map (looked for " + probmappath() + "): no yields");
        }
    }
    return map_.map ? &*map_.map : nullptr;
}

// Unlike probmap this throws at each call made without a map, giving again the reason kept in map_
// without opening the file a second time.
const numerics::Matrix& DataFolder::requireprobmap(const std::string& who) {
    readmap();
    if (map_.map) return *map_.map;
    if (!map_.refusal.empty()) fail(who + " needs the probability map: " + map_.refusal);
    fail(who + " needs the probability map (looked for " + probmappath() + ")");
}

const std::optional<datafiles::ParamFile>& DataFolder::params(datafiles::DataSetId set) {
    // Two layers of optional: the outer one is empty until the files have been tried, the inner
    // one when they were tried and none could be read. A set without a file is therefore looked
    // for, and its problems told, once.
    std::optional<std::optional<datafiles::ParamFile>>& slot = params_[indexof(set)];
    if (!slot) {
        datafiles::Problems problems;
        slot = datafiles::loadswparfile(results_, set, &problems, binning_);
        tellall(problems);
    }
    return *slot;
}

const datafiles::ParamFile& DataFolder::requireparams(datafiles::DataSetId set,
                                                      const std::string& why) {
    const std::optional<datafiles::ParamFile>& file = params(set);
    // With a binning chosen just one file was eligible and is named; without one either would have
    // done, so the message gives the folder. The text in why is joined on directly, so it has to
    // bring its own leading space or punctuation.
    if (!file && binning_)
        fail("--binning " + binningword(*binning_) + ": no readable " +
             datafiles::swparpath(results_, set, *binning_) + why);
    if (!file)
        fail("no readable parameter file for " + datafiles::datasetlabel(set) + " under " +
             results_ + why);
    return *file;
}

DataFolder::CovRead DataFolder::readcovariance(datafiles::DataSetId set) const {
    const datafiles::Binning binning = forwardbinning(set);
    const std::string path = datafiles::covpath(results_, set, binning);
    std::size_t nforward = 0;
    // Counts from nlas_ on, because the set's LAS bins have no rows in the matrix. With 500 LAS
    // bins, 560 bins in all and 12 of the last 60 in the set, the matrix must be 12 x 12.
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
    // Handed back rather than thrown because the callers differ: covariance takes a missing file
    // as no matrix, while problem cannot go on without it.
    if (!in.bytes) return {std::nullopt, in.absent, in.problem};
    std::optional<numerics::Matrix> v = datafiles::parsecov(
        std::string_view(reinterpret_cast<const char*>(in.bytes->data()), in.bytes->size()));
    if (!v)
        fail(path + ": not a covariance matrix (three whole numbers, then rows x columns values)");
    // The file's unit is (mb/(GeV/c sr))^2, the bins' barn/(GeV/c sr).
    for (int i = 0; i < v->rows(); ++i)
        for (int j = 0; j < v->columns(); ++j) (*v)[i][j] *= 1e-6;
    // The values are in the bins' unit by now: 1 mb is 1e-3 barn, squared 1e-6, so a variance of 4
    // in the file has become 4e-6, and its error of 2 mb is 0.002 barn.
    return {std::move(v), false, ""};
}

std::optional<numerics::Matrix> DataFolder::covariance(datafiles::DataSetId set) const {
    CovRead read = readcovariance(set);
    if (!read.matrix && !read.absent) fail(read.problem);
    // The move is needed: a member of a local object is not moved from implicitly on return, so
    // the whole matrix would be copied.
    return std::move(read.matrix);
}

DataSetProblem DataFolder::problem(datafiles::DataSetId set, bool correlated) const {
    // The loader falls back to the other binning, so a set may hold bins the user did not choose;
    // fitting them would answer another question. Without a chosen binning and without
    // correlations a set with LAS bins only is accepted.
    if (binning_ && forwardbinning(set) != *binning_)
        fail("--binning " + binningword(*binning_) + ": there is no " +
             datafiles::forwardpath(results_, set, *binning_));
    DataSetProblem problem(bins_, set);
    if (!correlated) return problem;
    const CovRead read = readcovariance(set);
    if (!read.matrix) fail(read.absent ? "cannot open " + read.problem : read.problem);
    const std::string path = datafiles::covpath(results_, set, forwardbinning(set));
    // nlas_ tells correlate which of the set's bins the matrix covers. It returns its reason
    // without a file name, which is added here.
    if (auto why = problem.correlate(*read.matrix, nlas_)) fail(path + ": " + *why);
    return problem;
}

datafiles::ModelParams readparamfile(const std::string& path) {
    foundation::InputFile f = foundation::openinput(path, datafiles::textfilelimit);
    if (!f.file) fail("cannot open " + f.problem);
    const std::optional<datafiles::ModelParams> params = datafiles::readswpar(f.file.get());
    datafiles::Problems failed;
    // Comes before the test of params, so that a failed read is reported as that and not as a file
    // of the wrong format.
    if (!datafiles::readwhole(f.file.get(), path, &failed)) fail("cannot read " + failed.front());
    if (!params) fail(path + " is not a parameter file (seven numbers on line 5)");
    return *params;
}

}  // namespace analysis
