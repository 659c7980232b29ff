// Every command against every input it may refuse: a file that exists but is no
// ordinary readable file of sane size (a pipe, a device, a folder, one too large, one
// that fails when read) is named on standard error with its reason, and the command
// then does what it documents: it goes on exactly as if the file were absent (a fine
// file replaced by the coarse one, no probability map), or fails with status 1 when
// it cannot go on without the file. import reads none of the data directory's files,
// only the tables and the probability map it is given, and fails on each refused one
// with nothing written.
//
// A new command joins by one more row of commands() below, saying for each input
// whether it reads it and what it does without it.
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <utility>

#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

// The inputs, by the role they play.
// table is a published table given to import.
enum class Input { las, fineforward, fineparams, probmap, covariance, table };

// What a command does when the input is refused: it does not read it at all, goes
// on as without it (saying so), or fails naming it.
enum class Outcome { notread, fallback, failure };

struct CommandCase {
    const char* name;
    // "OUT" stands for the file or folder the command writes, "DATA/" and "SCRATCH/"
    // begin paths in the data and scratch folders.
    std::vector<std::string> args;
    const char* output;  // that file's or folder's name in the scratch folder; "" none
    // The JSON key whose first value counts the first data set's bins ("forward": its
    // forward bins, "bins": all its bins); "" when the output shows no count.
    const char* binsfield;
    std::map<Input, Outcome> inputs;
    // What standard output may begin with after a failure; "" when it stays empty.
    const char* failedout = "";
    // What changes from run to run in the output (a time), removed before comparing.
    const char* varies = "";
};

// A published table, named as import takes its beam momentum, charge and region.
const std::string tablename = "proton_Ta_8GeV_piplus_FW.dat";

// Every input of the data directory is of the first data set, 3 GeV/c pi+, which has
// both binnings.
std::vector<CommandCase> commands() {
    using enum Input;
    using enum Outcome;
    const std::map<Input, Outcome> fit = {{las, failure},
                                          {fineforward, fallback},
                                          {fineparams, fallback},
                                          {probmap, fallback},
                                          {covariance, notread}};
    std::map<Input, Outcome> steepest = fit, correlated = fit, report = fit, plot = fit;
    // The profile commands fit by least squares and need no probability map.
    std::map<Input, Outcome> scan = fit;
    scan[probmap] = notread;
    steepest[probmap] = notread;  // without --errors it shows no yield
    correlated[covariance] = failure;
    plot[probmap] = notread;
    // The global fit reads every parameter file of the charge for its start, and no map;
    // the yields need the map.
    std::map<Input, Outcome> global = fit, globalcorrelated = correlated, yield = fit;
    global[probmap] = globalcorrelated[probmap] = notread;
    yield[probmap] = failure;
    const std::map<Input, Outcome> import = {{las, notread},        {fineforward, notread},
                                             {fineparams, notread}, {probmap, failure},
                                             {covariance, notread}, {table, failure}};
    const std::vector<std::string> one = {"--momentum", "3", "--charge", "plus"};
    auto with = [&](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.begin() + 1, b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> small = {"--size", "column", "--dpi", "30"};
    return {
        {"report", {"report", "--json"}, "", "forward", report},
        {"fit steepest", with({"fit", "--iterations", "2", "--json"}, one), "", "", steepest},
        {"fit steepest --errors", with({"fit", "--iterations", "2", "--errors", "--json"}, one), "",
         "bins", fit},
        {"fit newton", with({"fit", "--method", "newton", "--json"}, one), "", "bins", fit},
        {"fit newton --correlated",
         with({"fit", "--method", "newton", "--correlated", "--json"}, one), "", "bins",
         correlated},
        {"fit --all steepest", {"fit", "--all", "--iterations", "1", "--json"}, "", "bins", fit},
        {"fit --all newton", {"fit", "--all", "--method", "newton", "--json"}, "", "bins", fit},
        {"fit --all newton --correlated",
         {"fit", "--all", "--method", "newton", "--correlated", "--json"},
         "",
         "bins",
         correlated},
        {"plot", with(with({"plot", "--output", "OUT"}, small), one), "plot.svg", "", plot},
        {"plot --fit", with(with({"plot", "--fit", "--output", "OUT"}, small), one), "plot.svg", "",
         plot},
        {"plot --all", with({"plot", "--all", "--output", "OUT"}, small), "plot.pdf", "", fit},
        {"fit --global", {"fit", "--global", "--charge", "plus", "--json"}, "", "bins", global},
        {"fit --global --correlated",
         {"fit", "--global", "--charge", "plus", "--correlated", "--json"},
         "",
         "bins",
         globalcorrelated},
        {"yield", {"yield", "--global", "--charge", "plus", "--json"}, "", "bins", yield},
        {"yield --output",
         with(with({"yield", "--output", "OUT"}, small), {"--global", "--charge", "plus,minus"}),
         "yield.svg", "", yield},
        // The summary line still says what was read when the map is refused.
        {"import",
         {"import", "--out", "OUT", "--probmap", "DATA/pimuProbMap.dat", "SCRATCH/" + tablename},
         "imported",
         "",
         import,
         "nothing written: "},
        {"profile", with({"profile", "--param", "c2", "--points", "3", "--json"}, one), "", "",
         scan},
        {"profile --output",
         with({"profile", "--param", "c2", "--points", "3", "--output", "OUT"}, one), "profile.svg",
         "", scan},
        {"contour", with({"contour", "--params", "c2,c3", "--levels", "1", "--json"}, one), "", "",
         scan},
        {"toys", with({"toys", "--n", "3", "--threads", "2", "--json"}, one), "", "", scan, "",
         "\"seconds\":[-+.0-9e]+"},
        {"contour --output",
         with({"contour", "--params", "c2,c3", "--levels", "1", "--output", "OUT"}, one),
         "contour.svg", "", scan},
    };
}

// The stand-ins for a file (pionfitfixture.h), with the reason given for each.
struct Kind {
    Stand stand;
    const char* reason;
};
const Kind kinds[] = {
    {Stand::fifo, "not a regular file (a named pipe)"},
    {Stand::zerodevice, "not a regular file (a character device)"},
    {Stand::folder, "Is a directory"},
    {Stand::huge, "too large (68157440 bytes, at most"},
    {Stand::failsread, "Input/output error"},
};

// A written picture without what changes from run to run (the PDF's dates).
std::string picture(const fs::path& path) {
    return std::regex_replace(slurp(path), std::regex("/(CreationDate|ModDate) \\([^)]*\\)"), "");
}

// Names the case in test reports.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class Refused : public PionFit, public ::testing::WithParamInterface<CommandCase> {
  protected:
    void SetUp() override {
        PionFit::SetUp();
        std::ofstream(scratch / tablename) << "0.05 0.1\n1\n0.5 1 0.87 0.12\n";
    }

    fs::path inputpath(Input input) const {
        const std::string results = (data / "FW_TaResults").string();
        switch (input) {
            case Input::las:
                return data / "VeskTaLASdata.csv";
            case Input::fineforward:
                return datafiles::forwardpath(results, 3, 0, datafiles::Binning::fine);
            case Input::fineparams:
                return datafiles::swparpath(results, 3, 0, datafiles::Binning::fine);
            case Input::probmap:
                return data / "pimuProbMap.dat";
            case Input::covariance:
                return datafiles::covpath(results, 3, 0, datafiles::Binning::fine);
            case Input::table:
                return scratch / tablename;
        }
        return {};
    }

    // Runs the command on the data folder as it is; written gets the picture it wrote,
    // or the record of the folder.
    pionfittest::Outcome runcommand(const CommandCase& c, std::string& written) {
        const fs::path out = scratch / c.output;
        if (*c.output) fs::remove_all(out);
        std::vector<std::string> args = {"--data", data.string()};
        for (const std::string& a : c.args) {
            if (a == "OUT")
                args.push_back(out.string());
            else if (a.starts_with("DATA/"))
                args.push_back((data / a.substr(5)).string());
            else if (a.starts_with("SCRATCH/"))
                args.push_back((scratch / a.substr(8)).string());
            else
                args.push_back(a);
        }
        pionfittest::Outcome r = run(args);
        if (*c.varies) r.out = std::regex_replace(r.out, std::regex(c.varies), "");
        written = !*c.output || !fs::exists(out) ? ""
                  : fs::is_directory(out)        ? "folder: " + slurp(out / "IMPORT.txt")
                                                 : picture(out);
        return r;
    }

    // The same with the input replaced by the stand-in (none: removed).
    pionfittest::Outcome runwith(const CommandCase& c, const fs::path& input,
                                 const std::optional<Stand>& kind, std::string& written) {
        const fs::path saved = scratch / "saved";
        fs::rename(input, saved);
        if (kind) standin(input, *kind);
        pionfittest::Outcome r = runcommand(c, written);
        fs::remove_all(input);
        fs::rename(saved, input);
        return r;
    }

    // Bins of 3 GeV/c pi+ read from the LAS table and from the coarse forward file.
    std::pair<int, int> coarsebins() {
        const datafiles::BinList bins = loadbins();
        datafiles::BinList coarse;
        foundation::arrayinit(coarse);
        const std::string path = datafiles::forwardpath((data / "FW_TaResults").string(), 3, 0,
                                                        datafiles::Binning::coarse);
        datafiles::FilePtr f(std::fopen(path.c_str(), "rb"));
        datafiles::readforward(f.get(), 3, 0, coarse);
        return {analysis::countselected(bins, 3, 0, 1), int(coarse.count)};
    }
};

TEST_P(Refused, EveryInputIsNamedWithItsDocumentedOutcome) {
    const CommandCase& c = GetParam();
    std::string normalpicture;
    const pionfittest::Outcome normal = runcommand(c, normalpicture);
    ASSERT_EQ(normal.status, 0) << normal.err;
    for (const auto& [input, outcome] : c.inputs) {
        const fs::path path = inputpath(input);
        SCOPED_TRACE(path.filename().string());
        // Without the file: the result a refused file must give too.
        std::string absentpicture;
        pionfittest::Outcome absent;
        if (outcome == Outcome::fallback) absent = runwith(c, path, std::nullopt, absentpicture);
        for (const Kind& kind : kinds) {
            if (outcome == Outcome::notread && kind.stand != Stand::fifo) continue;
            SCOPED_TRACE(kind.reason);
            std::string written;
            const pionfittest::Outcome r = runwith(c, path, kind.stand, written);
            const std::string named = path.string() + ": " + kind.reason;
            switch (outcome) {
                case Outcome::notread:
                    EXPECT_EQ(r.status, 0) << r.err;
                    EXPECT_EQ(r.err.find(path.string()), std::string::npos) << r.err;
                    EXPECT_EQ(r.out, normal.out);
                    EXPECT_EQ(written, normalpicture);
                    break;
                case Outcome::fallback: {
                    // One warning line naming the file, then all as without the file.
                    const std::string line = "pionfit: warning: " + named;
                    const std::size_t at = r.err.find(line);
                    ASSERT_NE(at, std::string::npos) << r.err;
                    const std::size_t end = r.err.find('\n', at);
                    std::string rest = r.err;
                    rest.erase(at, end + 1 - at);
                    EXPECT_EQ(rest, absent.err);
                    EXPECT_EQ(r.status, absent.status);
                    EXPECT_EQ(r.out, absent.out);
                    EXPECT_EQ(written, absentpicture);
                    break;
                }
                case Outcome::failure:
                    EXPECT_EQ(r.status, 1);
                    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
                    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
                    if (!r.out.empty()) {
                        EXPECT_TRUE(*c.failedout && r.out.starts_with(c.failedout)) << r.out;
                    }
                    EXPECT_EQ(written, "");
                    break;
            }
        }
        // The fallbacks are the documented ones: the coarse binning's bins, and no fit
        // yield without the map.
        if (outcome == Outcome::fallback && *c.binsfield && input == Input::fineforward) {
            const auto [las, forward] = coarsebins();
            const int count = std::string(c.binsfield) == "forward" ? forward : las + forward;
            const std::string key = "\"" + std::string(c.binsfield) + "\":";
            const std::size_t at = absent.out.find(key);
            ASSERT_NE(at, std::string::npos) << absent.out;
            EXPECT_EQ(std::atoi(absent.out.c_str() + at + key.size()), count);
            EXPECT_NE(normal.out.substr(at, key.size() + 6), absent.out.substr(at, key.size() + 6));
        }
        if (outcome == Outcome::fallback && *c.binsfield && input == Input::probmap) {
            // The report's yields and the fits' ("yield":{"data":null,...,"fit":null}).
            EXPECT_NE(absent.out.find("\"fit\":null"), std::string::npos) << absent.out;
            EXPECT_EQ(normal.out.find("\"fit\":null"), std::string::npos) << normal.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, Refused, ::testing::ValuesIn(commands()),
                         namedbycase<CommandCase>);

}  // namespace
