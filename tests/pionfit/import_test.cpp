// pionfit import as a user meets it: the published tables into a folder that the
// other commands open, the summary line and warnings, and the exit statuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/datafiles/publishedtables.h"
#include "tests/pionfit/pionfitfixture.h"

using namespace pionfittest;

namespace {

// Taking a by value lets the function append to its own copy and leaves the caller's list as it
// was. The order is kept, so the options come first and the table paths after them.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(PionFit, ImportThePublishedTablesAndReportOnThem) {
    const std::string out = (scratch / "published").string();
    const Outcome imported = run(joined({"import", "--out", out}, publishedtables()));
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The counts must agree with each other: 941 read less 93 skipped is 848 kept, the skipped are
    // 92 + 1 + 0, and the bins written, 637 + 211, are again 848. Flagged rows are not among the
    // skipped.
    EXPECT_EQ(
        imported.out,
        out +
            ": rows: 941 read, 848 kept, 93 skipped (92 padding, 1 duplicate, 0 without value), "
            "85 flagged; 109 warnings; bins written: 637 LAS, 211 forward\n");
    EXPECT_NE(imported.err.find("pionfit: warning: " PV_PUBLISHED_TA
                                "/proton_Ta_12.0GeV_piminus_FW.dat:48: repeats the row at"),
              std::string::npos)
        << imported.err;
    // The map of the build tree's sample, as no map is installed beside this pionfit.
    EXPECT_NE(imported.err.find("pionfit: note: probability map copied from "), std::string::npos);

    // Reading the folder back through report shows that another command accepts what import wrote.
    const Outcome report = run({"report", "--json", "--data", out});
    ASSERT_EQ(report.status, 0) << report.err;
    const Json sets = Json::parse(report.out)["datasets"];
    // Fatal, because the checks below index the fifth set.
    ASSERT_EQ(sets.size(), 8u);
    // 8 GeV/c pi+: 77 LAS rows and the 36 forward rows, none of them padding.
    EXPECT_EQ(sets[4]["momentum"], 8);
    EXPECT_EQ(sets[4]["bins"]["las"], 77);
    EXPECT_EQ(sets[4]["bins"]["forward"], 36);
}

TEST_F(PionFit, ImportStatuses) {
    const std::string table = (scratch / "proton_Ta_8GeV_piplus_FW.dat").string();
    // The temporary stream closes at the end of this statement, so the table is complete on disk
    // before pionfit runs. Of its two data rows the one ending in 0 0 counts as padding and the
    // other is kept.
    std::ofstream(table) << "0.05 0.1\n2\n0.5 1 0.87 0.12\n1 1.5 0 0\n";
    // Only the path is made here. The folder must stay absent until the first import that
    // succeeds.
    const std::string out = (scratch / "folder").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // a part of standard error
    };
    // Status 2 goes with a command line that is wrong in itself, status 1 with an import that is
    // refused. --strict is tried on both sides of the command's name.
    const std::vector<Case> cases = {
        {{"import", "--out", out, "--strict", table},
         1,
         "pionfit: --strict: 1 warning; nothing written"},
        {{"--strict", "import", "--out", out, table},
         1,
         "pionfit: --strict: 1 warning; nothing written"},
        {{"import", "--out", out, "--momentum", "7", table}, 1, "7 GeV/c is not imported"},
        {{"import", "--out", out, "--unit", "mb/deg", table}, 2, "not a unit"},
        {{"import", "--out", out, "--charge", "neutral", table}, 2, "--charge"},
        {{"import", "--out", out}, 2, "FILE is required"},
        {{"import", table}, 2, "--out is required"},
        {{"import", "--out", out, "--probmap", (scratch / "none.dat").string(), table},
         1,
         "no probability map to copy (looked for " + (scratch / "none.dat").string() + ")"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[3];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.args[3];
    }
    // --strict still says what it read.
    EXPECT_EQ(run({"import", "--out", out, "--strict", table}).out,
              "nothing written: rows: 2 read, 1 kept, 1 skipped (1 padding, 0 duplicates, 0 "
              "without value), 0 "
              "flagged; 1 warning; bins written: 0 LAS, 1 forward\n");
    // This first successful import creates the folder that the last two runs need, hence the fatal
    // check. The momentum given, 12, differs from the 8 in the table's name.
    const Outcome written = run({"import", "--out", out, "--momentum", "12", table});
    ASSERT_EQ(written.status, 0) << written.err;
    // The line end in the sought text makes --momentum 12 the last option recorded.
    EXPECT_NE(slurp(fs::path(out) / "IMPORT.txt").find("options: --momentum 12\n"),
              std::string::npos);
    // The folder now exists, so the same import is refused until --force is given.
    EXPECT_EQ(run({"import", "--out", out, table}).status, 1);
    EXPECT_EQ(run({"import", "--out", out, "--force", table}).status, 0);
}
