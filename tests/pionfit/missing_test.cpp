// Missing data, command by command: a command reads only the data sets it works on;
// reading every set, it leaves out a set whose forward results are missing with one
// warning naming both files looked for; a set without bins is shown as without data
// and neither fitted nor drawn (nor put in a global fit); a missing probability map
// leaves only the yields empty, with one warning from each command that needs it, and
// ends the yield command, which has nothing else to show.
#include <functional>
#include <regex>

#include "tests/datafiles/publishedtables.h"
#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

// What is missing from the data folder.
enum class Missing {
    forward,  // both forward results files of 8 GeV/c pi-
    probmap,  // the probability map
    empty,    // an import of the 3 GeV/c tables alone: the other six sets hold no bin
};

// The same command on the whole sample, when the case compares with it.
using Check = std::function<void(const Outcome& r, const Outcome& whole)>;

// One row of the test table. The rows in cases() fill these fields by position, so a field added
// or moved here changes the meaning of the rows; fitwords comes last and is left out where it
// stays false.
struct Case {
    const char* name;
    Missing missing;
    std::vector<std::string> args;  // "OUT" stands for the picture written
    int status;
    // Standard error, line by line: "FORWARD" stands for the warning on the missing
    // forward results, "MAP" for the one on the missing map; "{fine}", "{coarse}" and
    // "{folder}" for the paths of 8 GeV/c pi-'s forward results and the data folder.
    std::vector<std::string> err;
    // May be null, as in the plot rows, whose pictures the test body checks instead. With
    // Missing::empty no run on the whole sample is made, so the second argument is then a default
    // Outcome and a check must not read it.
    Check shown;
    // Standard error may go on with the fits' own words (errors not found).
    bool fitwords = false;
};

// Searches by momentum and charge, not by position. When nothing matches, it records a failure
// without ending the test and gives back a null value.
Json datasetof(const Json& report, int gevc, const char* charge) {
    for (const Json& s : report["datasets"])
        if (s["momentum"] == gevc && s["charge"] == charge) return s;
    ADD_FAILURE() << "no " << gevc << " " << charge;
    return {};
}

// An object without members counts as all null too, since the loop finds nothing to reject. The
// callers therefore also check elsewhere that the same object holds values when the data are
// there.
bool allnull(const Json& o) {
    for (const auto& [key, value] : o.items())
        if (!value.is_null()) return false;
    return true;
}

// Pages of a PDF that cairo wrote.
int pdfpages(const std::string& pdf) {
    // The character after Page must not be an s, so that the /Type /Pages node of the page tree is
    // not counted as a page. The expression needs a name of its own because the iterators keep a
    // pointer to it.
    const std::regex page("/Type /Page[^s]");
    return int(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// Builds the table in three groups, one for each kind of missing data. The checks capture nothing,
// so they stay valid in the returned rows after this function has ended.
std::vector<Case> cases() {
    using enum Missing;
    // A data set whose own forward results stay in place in the forward cases: a command limited
    // to it must give no warning about 8 GeV/c pi-.
    const std::vector<std::string> eightplus = {"--momentum", "8", "--charge", "plus"};
    // Takes the first list by value, so calls can be nested: adding small and then eightplus to
    // "plot --output OUT" gives "plot --output OUT --dpi 30 --momentum 8 --charge plus".
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> small = {"--dpi", "30"};
    // Compares standard output byte for byte, for commands that must not be touched by the missing
    // file at all.
    const Check sameout = [](const Outcome& r, const Outcome& whole) {
        EXPECT_EQ(r.out, whole.out);
    };
    // The report's numbers but for the yields are those of the whole sample.
    const Check noyields = [](const Outcome& r, const Outcome& whole) {
        const Json report = Json::parse(r.out), all = Json::parse(whole.out);
        // An ASSERT in a lambda leaves only the lambda, which is enough here: it keeps the loop
        // from indexing past a shorter list. The sets are then paired by position, so both reports
        // must list them in the same order.
        ASSERT_EQ(report["datasets"].size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            const Json &s = report["datasets"][i], &a = all["datasets"][i];
            EXPECT_TRUE(allnull(s["yield"])) << s;
            EXPECT_EQ(s["chisquare"], a["chisquare"]);
            EXPECT_EQ(s["bins"], a["bins"]);
            // A missing map must not turn a set into one without data: its bins and chi-square are
            // still there.
            EXPECT_EQ(s["nodata"], false);
            // Shows that the yields are null because the map is gone and not because the report
            // leaves them null in any case.
            EXPECT_FALSE(allnull(a["yield"]));
        }
    };
    return {
        // One set's forward results missing.
        {"report --json",
         forward,
         {"report", "--json"},
         0,
         {"FORWARD"},
         [](const Outcome& r, const Outcome& whole) {
             const Json report = Json::parse(r.out), all = Json::parse(whole.out);
             ASSERT_EQ(report["datasets"].size(), 8u);
             const Json gone = datasetof(report, 8, "minus");
             EXPECT_EQ(gone["nodata"], true);
             EXPECT_TRUE(allnull(gone["chisquare"])) << gone;
             EXPECT_TRUE(allnull(gone["yield"])) << gone;
             // The zero concerns the forward bins alone; the text report below still shows 126
             // bins for this set.
             EXPECT_EQ(gone["bins"]["forward"], 0);
             // The parameters come from a file that is still in place, so they are shown even
             // though nothing can be computed with them.
             EXPECT_EQ(gone["params"], datasetof(all, 8, "minus")["params"]);
             // Everything that is not the set left out must equal its counterpart in the full
             // report, field by field, so the gap may not leak into another set.
             for (std::size_t i = 0; i < 8; ++i)
                 if (report["datasets"][i] != gone) {
                     EXPECT_EQ(report["datasets"][i], all["datasets"][i]);
                 }
         }},
        {"report",
         forward,
         {"report"},
         0,
         {"FORWARD"},
         [](const Outcome& r, const Outcome&) {
             // Matches the whole row, from the line break before it to the one after: 126, a dash,
             // 0, a dash, 126, four more dashes and the mark. The " +" parts leave the column
             // widths free.
             EXPECT_TRUE(std::regex_search(
                 r.out, std::regex("\n8 GeV/c pi- +126 +- +0 +- +126( +-){4}   \\(no data\\)\n")))
                 << r.out;
             // The first and the last occurrence are the same one, so the mark stands in a single
             // row. Were it absent, both searches would give npos and agree, which is why the row
             // is matched first.
             EXPECT_EQ(r.out.find("(no data)"), r.out.rfind("(no data)"));
         }},
        {"fit of another set",
         forward,
         with({"fit", "--iterations", "2"}, eightplus),
         0,
         {},
         sameout},
        {"fit newton of another set",
         forward,
         with({"fit", "--method", "newton", "--json"}, eightplus),
         0,
         {},
         sameout},
        {"fit of the set",
         forward,
         {"fit", "--momentum", "8", "--charge", "minus", "--iterations", "2"},
         1,
         {"pionfit: no forward results for 8 GeV/c pi- (looked for {fine}, then {coarse})"},
         [](const Outcome& r, const Outcome&) { EXPECT_EQ(r.out, ""); }},
        {"fit --all",
         forward,
         {"fit", "--all", "--method", "newton", "--json"},
         0,
         {"FORWARD"},
         [](const Outcome& r, const Outcome& whole) {
             Json fits = Json::parse(whole.out)["fits"];
             // Must hold before the erase below, which needs an element at index 5.
             ASSERT_EQ(fits.size(), 8u);
             // The order is 3, 5, 8, 12 GeV/c with plus before minus, which puts 8 GeV/c pi- at
             // index 5. What remains must equal the other run's list, order included.
             fits.erase(5);  // 8 GeV/c pi-
             EXPECT_EQ(Json::parse(r.out)["fits"], fits);
         }},
        {"plot of another set",
         forward,
         with(with({"plot", "--output", "OUT"}, small), eightplus),
         0,
         {},
         nullptr},
        {"plot --all",
         forward,
         with({"plot", "--all", "--output", "OUT"}, small),
         0,
         {"FORWARD"},
         nullptr},
        {"fit --global of the other charge",
         forward,
         {"fit", "--global", "--charge", "plus", "--json"},
         0,
         {},
         sameout},
        {"fit --global",
         forward,
         {"fit", "--global", "--charge", "minus", "--json"},
         0,
         {"FORWARD"},
         [](const Outcome& r, const Outcome&) {
             const Json fit = Json::parse(r.out);
             // Collected in the order printed, so the comparison checks both that 8 is gone and
             // that the rest keep their order.
             std::vector<int> momenta;
             for (const Json& s : fit["sets"]) momenta.push_back(s["momentum"]);
             EXPECT_EQ(momenta, (std::vector<int>{3, 5, 12}));
         }},
        {"fit --global naming the set",
         forward,
         {"fit", "--global", "--charge", "minus", "--momenta", "3,8"},
         1,
         {"pionfit: no forward results for 8 GeV/c pi- (looked for {fine}, then {coarse})"},
         [](const Outcome& r, const Outcome&) { EXPECT_EQ(r.out, ""); }},
        {"yield",
         forward,
         {"yield", "--global", "--charge", "minus", "--momenta", "3:12:3", "--json"},
         0,
         {"FORWARD"},
         [](const Outcome& r, const Outcome&) {
             const Json y = Json::parse(r.out)["yields"][0];
             // The range 3:12:3 gives 3, 6, 9 and 12, hence four yields. They come from the global
             // fit and do not depend on which momenta have data, unlike the data yields checked
             // next.
             EXPECT_EQ(y["yields"].size(), 4u);
             std::vector<int> momenta;
             for (const Json& p : y["datayields"]) momenta.push_back(p["momentum"]);
             EXPECT_EQ(momenta, (std::vector<int>{3, 5, 12}));
         }},
        // The probability map missing.
        {"report --json without the map", probmap, {"report", "--json"}, 0, {"MAP"}, noyields},
        {"fit without yields",
         probmap,
         with({"fit", "--iterations", "2"}, eightplus),
         0,
         {},
         sameout},
        {"fit newton without the map",
         probmap,
         with({"fit", "--method", "newton", "--json"}, eightplus),
         0,
         {"MAP"},
         [](const Outcome& r, const Outcome& whole) {
             Json fit = Json::parse(r.out), all = Json::parse(whole.out);
             EXPECT_TRUE(allnull(fit["yield"])) << fit;
             EXPECT_FALSE(allnull(all["yield"]));
             // With the yield taken out of both, the rest must be identical: the missing map may
             // change neither the fit nor its errors.
             fit.erase("yield");
             all.erase("yield");
             EXPECT_EQ(fit, all);
         }},
        {"fit --all without the map",
         probmap,
         {"fit", "--all", "--method", "newton", "--json"},
         0,
         {"MAP"},
         [](const Outcome& r, const Outcome&) {
             const Json fits = Json::parse(r.out)["fits"];
             EXPECT_EQ(fits.size(), 8u);
             // The size alone would not show this: each fit must still carry its yield object,
             // with nothing but nulls in it.
             for (const Json& f : fits) EXPECT_TRUE(allnull(f["yield"])) << f;
         }},
        {"plot without the map",
         probmap,
         with(with({"plot", "--output", "OUT"}, small), eightplus),
         0,
         {},
         nullptr},
        {"plot --all without the map",
         probmap,
         with({"plot", "--all", "--output", "OUT"}, small),
         0,
         {"MAP"},
         nullptr},
        {"fit --global without the map",
         probmap,
         {"fit", "--global", "--charge", "plus", "--json"},
         0,
         {},
         sameout},
        {"yield without the map",
         probmap,
         {"yield", "--global", "--charge", "plus"},
         1,
         {"pionfit: yield needs the probability map (looked for {folder}/pimuProbMap.dat)"},
         [](const Outcome& r, const Outcome&) { EXPECT_EQ(r.out, ""); }},
        // Sets without a bin.
        {"report --json with empty sets",
         empty,
         {"report", "--json"},
         0,
         {},
         [](const Outcome& r, const Outcome&) {
             const Json report = Json::parse(r.out);
             ASSERT_EQ(report["datasets"].size(), 8u);
             for (const Json& s : report["datasets"]) {
                 // The import holds 3 GeV/c only, so emptiness follows from the momentum. Each
                 // check below compares with this flag and so works both ways: the 3 GeV/c sets
                 // must have bins, a chi-square and yields, the others none of them.
                 const bool empty = s["momentum"] != 3;
                 EXPECT_EQ(s["nodata"], empty) << s;
                 EXPECT_EQ(s["bins"]["total"] == 0, empty) << s;
                 EXPECT_EQ(allnull(s["chisquare"]), empty) << s;
                 EXPECT_EQ(allnull(s["yield"]), empty) << s;
             }
         }},
        {"fit of an empty set",
         empty,
         {"fit", "--momentum", "5", "--charge", "plus", "--iterations", "1"},
         1,
         {"pionfit: 5 GeV/c pi+ has no bins under {folder}"},
         [](const Outcome& r, const Outcome&) { EXPECT_EQ(r.out, ""); }},
        {"fit --all with empty sets",
         empty,
         {"fit", "--all", "--iterations", "1", "--json"},
         0,
         {"pionfit: warning: 5 GeV/c pi+ has no bins under {folder}: not fitted",
          "pionfit: warning: 5 GeV/c pi- has no bins under {folder}: not fitted",
          "pionfit: warning: 8 GeV/c pi+ has no bins under {folder}: not fitted",
          "pionfit: warning: 8 GeV/c pi- has no bins under {folder}: not fitted",
          "pionfit: warning: 12 GeV/c pi+ has no bins under {folder}: not fitted",
          "pionfit: warning: 12 GeV/c pi- has no bins under {folder}: not fitted"},
         [](const Outcome& r, const Outcome&) { EXPECT_EQ(Json::parse(r.out)["fits"].size(), 2u); },
         true},
        {"fit --global with empty sets",
         empty,
         {"fit", "--global", "--charge", "plus", "--limits", "physical", "--json"},
         0,
         {"pionfit: warning: 5 GeV/c pi+ has no bins under {folder}: left out of the global fit",
          "pionfit: warning: 8 GeV/c pi+ has no bins under {folder}: left out of the global fit",
          "pionfit: warning: 12 GeV/c pi+ has no bins under {folder}: left out of the global fit"},
         [](const Outcome& r, const Outcome&) { EXPECT_EQ(Json::parse(r.out)["sets"].size(), 1u); },
         true},
        {"plot --all with empty sets",
         empty,
         with({"plot", "--all", "--output", "OUT"}, small),
         0,
         {"pionfit: warning: 5 GeV/c pi+ has no bins under {folder}: no page",
          "pionfit: warning: 5 GeV/c pi- has no bins under {folder}: no page",
          "pionfit: warning: 8 GeV/c pi+ has no bins under {folder}: no page",
          "pionfit: warning: 8 GeV/c pi- has no bins under {folder}: no page",
          "pionfit: warning: 12 GeV/c pi+ has no bins under {folder}: no page",
          "pionfit: warning: 12 GeV/c pi- has no bins under {folder}: no page"},
         nullptr},
    };
}

// GoogleTest finds this overload through the namespace of Case and prints the name in its
// messages; without it a row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Joins the fixture that the other pionfit tests use with a Case as parameter. The helpers below
// make the folder, run the command and build the expected messages; the test body puts them in
// order.
class MissingData : public PionFit, public ::testing::WithParamInterface<Case> {
  protected:
    // The 1 is the sign index of pi-, where 0 is pi+. This only builds the path and does not look
    // whether the file is there.
    fs::path forwardfile(datafiles::Binning binning) const {
        return datafiles::forwardpath((data / "FW_TaResults").string(), 8, 1, binning);
    }

    // The folder that an import of the two 3 GeV/c tables writes.
    fs::path importthree() {
        const fs::path folder = scratch / "three";
        std::vector<std::string> args = {"import", "--out", folder.string(), "--probmap",
                                         (data / "pimuProbMap.dat").string()};
        for (const std::string& table : publishedtables())
            if (table.find("_3.0GeV_") != std::string::npos) args.push_back(table);
        // Five fixed arguments and four table files make nine. This fails if the list of published
        // tables or their naming changes, before the import can quietly read too few.
        EXPECT_EQ(args.size(), 9u);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return folder;
    }

    // Runs the command on the folder; written gets the picture it wrote.
    Outcome runon(const fs::path& folder, const Case& c, std::string& written) {
        // The name ending follows the command: --all gives a PDF, whose pages the test counts, and
        // a single set gives an SVG, which the test compares as text.
        const fs::path out =
            scratch / (std::find(c.args.begin(), c.args.end(), "--all") != c.args.end()
                           ? "all.pdf"
                           : "page.svg");
        // Both runs of a case write to the same path. Without this, a second run that drew nothing
        // would leave the first picture in place and the comparison would pass.
        fs::remove(out);
        std::vector<std::string> args = {"--data", folder.string()};
        // Only an argument that is exactly OUT is replaced, and the case itself is left unchanged
        // for the next run.
        for (const std::string& a : c.args) args.push_back(a == "OUT" ? out.string() : a);
        Outcome r = run(args);
        // An empty string stands for no picture written; the test relies on this to tell it from a
        // real one.
        written = fs::exists(out) ? slurp(out) : "";
        return r;
    }

    std::string expectederr(const Case& c, const fs::path& folder) const {
        std::string err;
        // Works on a copy of each line. The short words must be expanded first, because their full
        // text holds the path marks that the inner loop then replaces.
        for (std::string line : c.err) {
            if (line == "FORWARD")
                line =
                    "pionfit: warning: no forward results for 8 GeV/c pi- (looked for {fine}, "
                    "then {coarse}): the data set is left out";
            if (line == "MAP")
                line =
                    "pionfit: warning: no probability map (looked for {folder}/pimuProbMap.dat): "
                    "no yields";
            // Replaces the first occurrence of each mark only, so a message can name a path once.
            // With the folder /x, MAP ends up with "(looked for /x/pimuProbMap.dat)".
            for (const auto& [key, path] :
                 {std::pair{"{fine}", forwardfile(datafiles::Binning::fine)},
                  std::pair{"{coarse}", forwardfile(datafiles::Binning::coarse)},
                  std::pair{"{folder}", folder}})
                if (const std::size_t at = line.find(key); at != std::string::npos)
                    line.replace(at, std::string(key).size(), path.string());
            err += line + "\n";
        }
        // A case without lines gives an empty string, so its command must leave standard error
        // empty.
        return err;
    }
};

TEST_P(MissingData, EachCommandReadsWhatItNeedsAndSaysWhatIsMissing) {
    const Case& c = GetParam();
    std::string wholepicture, written;
    Outcome whole;
    // Has to run before the switch below, which moves files out of the very folder it reads.
    if (c.missing != Missing::empty) whole = runon(data, c, wholepicture);
    fs::path folder = data;
    const fs::path away = scratch / "away";
    fs::create_directories(away);
    switch (c.missing) {
        case Missing::forward:  // the sample has the fine file alone
            // The readers fall back to the coarse file, so moving the fine one makes the results
            // missing only if there is no coarse one.
            ASSERT_FALSE(fs::exists(forwardfile(datafiles::Binning::coarse)));
            fs::rename(forwardfile(datafiles::Binning::fine), away / "forward");
            break;
        case Missing::probmap:
            fs::rename(data / "pimuProbMap.dat", away / "map");
            break;
        case Missing::empty:
            // Here the sample stays whole and the command is pointed at a new folder instead, so
            // the messages must name that folder.
            folder = importthree();
            break;
    }
    const Outcome r = runon(folder, c, written);
    EXPECT_EQ(r.status, c.status);
    const std::string err = expectederr(c, folder);
    if (c.fitwords) {
        // Only the start has to match, as the fits may add words of their own. The next check
        // makes sure that no further set is reported as having no bins after the expected ones.
        EXPECT_EQ(r.err.substr(0, err.size()), err);
        EXPECT_EQ(r.err.find("no bins", err.size()), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, err);
    }
    if (c.shown) c.shown(r, whole);
    const bool all = std::find(c.args.begin(), c.args.end(), "--all") != c.args.end();
    if (c.args[0] == "plot" && all) {
        // A page of yields, then one for each set drawn.
        const int drawn = c.missing == Missing::forward ? 7 : c.missing == Missing::empty ? 2 : 8;
        EXPECT_EQ(pdfpages(written), 1 + drawn);
        if (c.missing != Missing::empty) {
            EXPECT_EQ(pdfpages(wholepicture), 9);
        }
    } else if (c.args[0] == "plot") {
        // The page of a set is the one drawn with every file there.
        EXPECT_FALSE(written.empty());
        // Compared byte for byte. The check for an empty picture comes first because two runs that
        // both wrote nothing would be equal too.
        EXPECT_EQ(written, wholepicture);
    }
}

// GoogleTest builds the rows before any fixture object exists, so they cannot hold real paths;
// this is why they use OUT and the marks in braces, filled in when a case runs.
INSTANTIATE_TEST_SUITE_P(Cases, MissingData, ::testing::ValuesIn(cases()), namedbycase<Case>);

}  // namespace
