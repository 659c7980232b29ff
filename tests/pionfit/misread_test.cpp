// End-to-end tests of what pionfit says about data files that it reads but that do
// not match their format: every command that reads such a file names it, with the
// line, on standard error, and refuses it under --strict; a LAS table without data is
// refused as a missing one is.
#include <fstream>
#include <functional>

#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

void writefile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The text with every occurrence of from replaced by to.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Line n (from 1) of a text with LF or CR LF ends, without its end.
std::string line(const std::string& text, int n) {
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) start = text.find('\n', start) + 1;
    std::string l = text.substr(start, text.find('\n', start) - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    return l;
}

// Field k (from 0) of a line cut at commas.
std::string field(const std::string& l, int k) {
    std::size_t start = 0;
    for (int i = 0; i < k; ++i) start = l.find(',', start) + 1;
    return l.substr(start, l.find(',', start) - start);
}

struct Fault {
    const char* name;
    fs::path file;
    std::function<std::string(const std::string&)> change;
    std::string told;      // part of standard error, from "pionfit: "
    bool mapcommandsonly;  // only the commands that read the probability map say it
    int status;            // -1: whatever the command ends with on such data
};

}  // namespace

TEST_F(PionFit, EveryCommandNamesTheLinesOfAMisreadFile) {
    const fs::path las = data / "VeskTaLASdata.csv", map = data / "pimuProbMap.dat";
    const fs::path forward =
        datafiles::forwardpath((data / "FW_TaResults").string(), 3, 0, datafiles::Binning::fine);
    const std::string firstcell = field(line(slurp(las), 5), 4);  // the 3 GeV/c cell
    const std::string plusminus = replaced(firstcell, "\xB1", "+-");
    const std::string nolas = "pionfit: " + las.string() + ": no data line";
    const Fault faults[] = {
        {"a blank line added to the LAS header", las,
         [](const std::string& t) { return replaced(t, "\r\npi+,,,,,,,", "\r\n\r\npi+,,,,,,,"); },
         "pionfit: warning: " + las.string() + ":5: not a data line: pmin \"\" and pmax \"\"",
         false, -1},
        {"CR CR LF line ends in the LAS table", las,
         [](const std::string& t) { return replaced(t, "\r\n", "\r\r\n"); },
         "pionfit: warning: " + las.string() + ":5: not a data line: pmin \"pmin (GeV/c)\"", false,
         -1},
        {"a LAS cell written with +-", las,
         [&](const std::string& t) {
             return replaced(t, "," + firstcell + ",", "," + plusminus + ",");
         },
         "pionfit: warning: " + las.string() + ":5: cell for 3 GeV/c \"" + plusminus +
             "\": no plus-minus byte (0xB1) between value and error; no bin",
         false, -1},
        {"nan in a forward line", forward,
         [](const std::string& t) {
             std::string first = line(t, 1);
             return replaced(t, first, first.substr(0, first.rfind(' ')) + " nan");
         },
         "pionfit: warning: " + forward.string() +
             ":1: line skipped: \"nan\" where number 6 of six belongs\n",
         false, -1},
        {"a probability above 1", map,
         [](const std::string& t) {
             const std::string l = line(t, 10);
             return replaced(t, "\n" + l + "\n", "\n" + l.substr(0, l.rfind(' ')) + " 1.5\n");
         },
         "pionfit: warning: " + map.string() +
             ":10: probability 1.5 outside [0, 1], used as it is (1 value of the map out of "
             "range)\n",
         true, -1},
        {"an empty LAS table", las, [](const std::string&) { return std::string(); }, nolas, false,
         1},
        {"a LAS table of its header alone", las,
         [](const std::string& t) { return t.substr(0, t.find("pi+,")); }, nolas, false, 1},
    };
    const std::string svg = (scratch / "page.svg").string(), pdf = (scratch / "all.pdf").string();
    const std::string params = (scratch / "fitted.dat").string();
    const std::string yieldsvg = (scratch / "yield.svg").string();
    const struct {
        std::vector<std::string> args;
        bool readsmap;
        std::string output;  // the file it writes; "" none
    } commands[] = {
        {{"report"}, true, ""},
        {{"fit", "--momentum", "3", "--charge", "plus", "--iterations", "0"}, false, ""},
        {{"fit", "--method", "newton", "--momentum", "3", "--charge", "plus", "--write", params},
         true,
         params},
        {{"fit", "--all", "--method", "newton", "--iterations", "2"}, true, ""},
        {{"fit", "--all", "--iterations", "1"}, true, ""},
        {{"plot", "--momentum", "3", "--charge", "plus", "--output", svg}, false, svg},
        {{"plot", "--all", "--output", pdf}, true, pdf},
        {{"fit", "--global", "--charge", "plus"}, false, ""},
        {{"yield", "--global", "--charge", "plus", "--momenta", "3,8", "--output", yieldsvg},
         true,
         yieldsvg},
    };
    // The same command with --strict, and what it wrote.
    const auto strict = [&](const std::vector<std::string>& args, const std::string& output) {
        if (!output.empty()) fs::remove(output);
        std::vector<std::string> with = args;
        with.insert(with.begin(), "--strict");
        const Outcome r = run(with);
        return std::pair(r, !output.empty() && fs::exists(output));
    };
    for (const Fault& f : faults) {
        const std::string original = slurp(f.file);
        const std::string changed = f.change(original);
        ASSERT_NE(changed, original) << f.name;
        writefile(f.file, changed);
        for (const auto& c : commands) {
            std::vector<std::string> args = c.args;
            args.insert(args.begin(), {"--data", data.string()});
            std::string command;
            for (const std::string& a : c.args) command += " " + a;
            SCOPED_TRACE(f.name + command);
            const Outcome r = run(args);
            const bool said = r.err.find(f.told) != std::string::npos;
            EXPECT_EQ(said, c.readsmap || !f.mapcommandsonly) << r.err;
            if (said) {
                EXPECT_EQ(r.err.find(f.told), r.err.rfind(f.told)) << "said twice: " << r.err;
            }
            if (f.status >= 0) {
                EXPECT_EQ(r.status, f.status) << r.err;
                continue;
            }
            // With --strict, a command that read the file refuses it after its warnings:
            // status 1, the file named, nothing printed or written; one that did not read
            // it does as without --strict.
            const auto [s, wrote] = strict(args, c.output);
            if (said) {
                EXPECT_EQ(s.status, 1);
                EXPECT_NE(s.err.find(f.told), std::string::npos) << s.err;
                EXPECT_NE(s.err.find("pionfit: --strict: " + f.file.string() +
                                     " does not match the format (the warnings above say where)\n"),
                          std::string::npos)
                    << s.err;
                EXPECT_EQ(s.out, "");
                EXPECT_FALSE(wrote);
            } else {
                EXPECT_EQ(s.status, r.status) << s.err;
                EXPECT_EQ(s.out, r.out);
                EXPECT_EQ(s.err, r.err);
            }
        }
        writefile(f.file, original);
    }
    // With the data as they were, nothing of that is said, and --strict changes nothing.
    for (const auto& c : commands) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--data", data.string()});
        const Outcome r = run(args);
        EXPECT_EQ(r.err.find("warning: " + data.string()), std::string::npos) << r.err;
        const auto [s, wrote] = strict(args, c.output);
        EXPECT_EQ(s.status, r.status) << s.err;
        EXPECT_EQ(s.out, r.out);
        EXPECT_EQ(s.err, r.err);
        EXPECT_EQ(wrote, !c.output.empty());
    }
}

// --strict names every file read with warnings, in the order read, whichever side of
// the command's name it stands on.
TEST_F(PionFit, StrictNamesEveryMisreadFile) {
    const fs::path las = data / "VeskTaLASdata.csv";
    const fs::path forward =
        datafiles::forwardpath((data / "FW_TaResults").string(), 12, 1, datafiles::Binning::coarse);
    writefile(las, replaced(slurp(las), "\r\n", "\r\r\n"));
    writefile(forward, "header line\n" + slurp(forward));
    const std::string refused = "pionfit: --strict: " + las.string() + " and " + forward.string() +
                                " do not match the format (the warnings above say where)\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--strict", "report", "--data", data.string()},
          std::vector<std::string>{"report", "--strict", "--json", "--data", data.string()}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        ASSERT_GE(r.err.size(), refused.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - refused.size()), refused) << r.err;
        EXPECT_NE(r.err.find(forward.string() + ":1: line skipped"), std::string::npos) << r.err;
    }
    // A command on another data set reads neither forward file.
    const Outcome one = run({"--strict", "fit", "--data", data.string(), "--momentum", "3",
                             "--charge", "plus", "--iterations", "0"});
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.err.find("pionfit: --strict: " + las.string() + " does not match"),
              std::string::npos)
        << one.err;
    EXPECT_EQ(one.err.find(forward.string()), std::string::npos) << one.err;
}

// The reading itself is as before: one blank line in the LAS header shifts the rows
// (126 LAS bins become 112), and pionfit reports those numbers with the warnings.
TEST_F(PionFit, AShiftedLasTableIsReadAsBeforeButTold) {
    const fs::path las = data / "VeskTaLASdata.csv";
    writefile(las, replaced(slurp(las), "\r\npi+,,,,,,,", "\r\n\r\npi+,,,,,,,"));
    const Outcome r = run({"report", "--json", "--data", data.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json report = Json::parse(r.out);
    ASSERT_EQ(report["datasets"].size(), 8u);
    for (const Json& set : report["datasets"]) EXPECT_EQ(set["bins"]["las"], 112);
    for (const char* said : {":5: not a data line", ":118: taken as the separator",
                             ":119: data line before the first row marker of the pi- block",
                             ":245: taken as the end marker"})
        EXPECT_NE(r.err.find(las.string() + said), std::string::npos) << said << "\n" << r.err;
}

// Forward lines lost to words where numbers belong: each is told, and a correlated
// fit names the mismatch between the covariance matrix and the bins read instead
// of calling the file too large.
TEST_F(PionFit, CorrelatedFitNamesTheRowsItExpected) {
    const std::string results = (data / "FW_TaResults").string();
    const fs::path forward = datafiles::forwardpath(results, 3, 0, datafiles::Binning::fine);
    const fs::path cov = datafiles::covpath(results, 3, 0, datafiles::Binning::fine);
    std::string text = slurp(forward), out;
    int n = 0, skipped = 0;
    for (std::size_t start = 0; start < text.size(); ++n) {
        const std::size_t end = text.find('\n', start);
        std::string l = text.substr(start, end - start);
        if (n % 3 == 0) {
            l = l.substr(0, l.rfind(' ')) + (n % 2 ? " inf" : " nan");
            ++skipped;
        }
        out += l + "\n";
        start = end + 1;
    }
    ASSERT_EQ(n, 120);
    writefile(forward, out);
    const Outcome r = run({"fit", "--method", "newton", "--correlated", "--data", data.string(),
                           "--momentum", "3", "--charge", "plus"});
    EXPECT_EQ(r.status, 1);
    for (int k = 0; k < 120; k += 3)
        EXPECT_NE(r.err.find(forward.string() + ":" + std::to_string(k + 1) + ": line skipped: \"" +
                             (k % 2 ? "inf" : "nan") + "\" where number 6 of six belongs"),
                  std::string::npos)
            << k;
    EXPECT_NE(r.err.find("pionfit: " + cov.string() + ": a 120 x 120 matrix, but " +
                         forward.string() + " gave " + std::to_string(120 - skipped) +
                         " forward bins of 3 GeV/c pi+ (one row and column each)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("too large"), std::string::npos) << r.err;
}
