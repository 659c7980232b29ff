// The quality checks of an import, rule by rule on small block tables, and on the
// published tantalum tables with what their SOURCES.md says of them.
#include "datafiles/importchecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/blocktable.h"

using namespace datafiles;

namespace {

const std::string plus = "proton_Ta_8GeV_piplus_FW.dat";
const std::string minus = "proton_Ta_8GeV_piminus_FW.dat";

// Block tables of one angle bin 0.05-0.1 rad from "pmin pmax value error" rows.
std::string block(const std::vector<std::string>& rows) {
    std::string text = "0.05 0.1\n" + std::to_string(rows.size()) + "\n";
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

std::vector<ImportSet> sets(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<ImportSet> out;
    for (const auto& [name, text] : files) {
        TableRead r = parseblocktable(text, name, {});
        EXPECT_FALSE(r.error) << *r.error;
        for (ImportSet& s : r.sets) out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> texts(const CheckOutcome& c) {
    std::vector<std::string> out;
    for (const ImportMessage& m : c.warnings) out.push_back(placetext(m.place) + ": " + m.text);
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

}  // namespace

TEST(ImportChecks, EachRuleOnItsRow) {
    struct Case {
        const char* rule;
        std::vector<std::string> rows;
        std::vector<std::string> warnings;  // exactly these, in file order
        int padding, duplicates, flagged;
        int kept;
    };
    const std::string f = plus + ":";
    const std::vector<Case> cases = {
        {"clean", {"0.5 1 1 0.1", "1 1.5 0.8 0.1"}, {}, 0, 0, 0, 2},
        {"padding runs",
         {"0.5 1 1 0.1", "1 1.5 0 0", "1.5 2 0 0", "2 2.5 0 0"},
         {f + "4-6: 3 padding rows (value 0, error 0) skipped"},
         3,
         0,
         0,
         1},
        {"padding between rows leaves a gap",
         {"0.5 1 1 0.1", "1 1.5 0 0", "1.5 2 0.5 0.1"},
         {f + "4: padding row (value 0, error 0) skipped",
          f + "5: gap: no bin from 1 to 1.5 GeV/c"},
         1,
         0,
         1,
         2},
        {"exact duplicate",
         {"0.5 1 1 0.1", "1 1.5 0.8 0.1", "1 1.5 0.8 0.1"},
         {f + "5: repeats the row at " + f + "4 (1-1.5 GeV/c); skipped"},
         0,
         1,
         0,
         2},
        {"same bin, other numbers",
         {"0.5 1 1 0.1", "0.5 1 1.2 0.1"},
         {f + "4: the bin 0.5-1 GeV/c was given already at " + f +
          "3 with other numbers; both kept"},
         0,
         0,
         1,
         2},
        {"overlap",
         {"0.5 1 1 0.1", "0.8 1.5 0.8 0.1"},
         {f + "4: the bin 0.8-1.5 GeV/c overlaps the bins before it (up to 1 GeV/c)"},
         0,
         0,
         1,
         2},
        {"rows out of order are compared in momentum order",
         {"1 1.5 0.8 0.1", "0.5 1 1 0.1"},
         {},
         0,
         0,
         0,
         2},
        {"non-positive errors",
         {"0.5 1 1 0", "1 1.5 0.8 -0.1"},
         {f + "3: non-positive error 0", f + "4: non-positive error -0.1"},
         0,
         0,
         2,
         2},
        {"zero value with an error",
         {"0.5 1 1 0.1", "1 1.5 0 0.01"},
         {f + "4: zero value with an error of 0.01"},
         0,
         0,
         1,
         2},
    };
    for (const Case& c : cases) {
        std::vector<ImportSet> s = sets({{plus, block(c.rows)}});
        const CheckOutcome out = checkimport(s, false);
        EXPECT_EQ(joined(texts(out)), joined(c.warnings)) << c.rule;
        EXPECT_EQ(out.padding, c.padding) << c.rule;
        EXPECT_EQ(out.duplicates, c.duplicates) << c.rule;
        EXPECT_EQ(out.flagged, c.flagged) << c.rule;
        EXPECT_EQ(int(s[0].rows.size()), c.kept) << c.rule;
        EXPECT_TRUE(out.changes.empty());
    }
}

TEST(ImportChecks, AngleBinsOfADataSetOverlapOrLeaveGaps) {
    std::vector<ImportSet> s =
        sets({{plus,
               "0.05 0.1\n1\n0.5 1 1 0.1\n0.08 0.15\n1\n0.5 1 1 0.1\n0.2 0.25\n1\n0.5 1 1 0.1\n"}});
    const CheckOutcome out = checkimport(s, false);
    EXPECT_EQ(joined(texts(out)), joined({plus + ":6: the angle bin 0.08-0.15 rad overlaps the "
                                                 "angle bins before it (up to 0.1 rad)",
                                          plus + ":9: gap: no angle bin from 0.15 to 0.2 rad"}));
}

TEST(ImportChecks, DuplicatesAcrossFilesOfOneDataSet) {
    // The same file given twice: every row of the second copy repeats one of the first.
    const std::string text = block({"0.5 1 1 0.1", "1 1.5 0.8 0.1"});
    std::vector<ImportSet> s = sets({{plus, text}, {"copy/" + plus, text}});
    const CheckOutcome out = checkimport(s, false);
    EXPECT_EQ(out.duplicates, 2);
    EXPECT_EQ(s[0].rows.size(), 2u);
    EXPECT_TRUE(s[1].rows.empty());
}

// A pi+ block whose errors from the third row on were typed without their leading
// zero, beside a pi- block of ordinary errors.
TEST(ImportChecks, TenTimesTooLargeNeedsEveryReferenceToAgree) {
    const std::string pi0 =
        block({"0.5 1 1.0 0.10", "1 1.5 0.8 0.09", "1.5 2 0.6 0.8", "2 2.5 0.4 0.6"});
    const std::string pim =
        block({"0.5 1 0.9 0.10", "1 1.5 0.7 0.09", "1.5 2 0.5 0.08", "2 2.5 0.3 0.07"});
    struct Case {
        const char* what;
        std::string plusrows, minusrows;
        std::vector<int> flaggedlines;  // in the pi+ file
    };
    const std::vector<Case> cases = {
        {"both references agree", pi0, pim, {5, 6}},
        {"the block alone", pi0, "", {5, 6}},
        // The pi- errors are as large: the pi+ ones are ordinary against them.
        {"the other charge disagrees",
         pi0,
         block({"0.5 1 0.9 0.10", "1 1.5 0.7 0.09", "1.5 2 0.5 0.7", "2 2.5 0.3 0.6"}),
         {}},
        // Three and a half times the expected error is no more than a bad bin; five is.
        {"three and a half times",
         block({"0.5 1 1.0 0.10", "1 1.5 0.8 0.09", "1.5 2 0.6 0.29"}),
         pim,
         {}},
        {"five times", block({"0.5 1 1.0 0.10", "1 1.5 0.8 0.09", "1.5 2 0.6 0.4"}), pim, {5}},
        // Fifty times stays too large even divided by ten: no lost zero.
        {"fifty times", block({"0.5 1 1.0 0.10", "1 1.5 0.8 0.09", "1.5 2 0.6 4"}), pim, {}},
        // Only the other charge: a first row.
        {"the other charge alone", block({"0.5 1 1.0 1.0"}), pim, {3}},
        {"no reference at all", block({"0.5 1 1.0 1.0"}), "", {}},
        // A padding row is no reference.
        {"padding is no reference", block({"0.5 1 1.0 1.0"}), block({"0.5 1 0 0"}), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> files = {{plus, c.plusrows}};
        if (!c.minusrows.empty()) files.push_back({minus, c.minusrows});
        std::vector<ImportSet> s = sets(files);
        const CheckOutcome out = checkimport(s, false);
        std::vector<int> lines;
        for (const ImportMessage& m : out.warnings)
            if (m.text.find("ten times too large") != std::string::npos && m.place.file == plus)
                lines.push_back(m.place.line);
        EXPECT_EQ(lines, c.flaggedlines) << c.what << "\n" << joined(texts(out));
        EXPECT_EQ(out.flagged, int(c.flaggedlines.size())) << c.what;
    }
}

TEST(ImportChecks, TenTimesWarningSaysWhyAndAssumeLostZeroDividesAndLists) {
    const std::string pi0 = block({"0.5 1 1.0 0.10", "1 1.5 0.8 0.09", "1.5 2 0.6 0.7"});
    const std::string pim = block({"0.5 1 0.9 0.10", "1 1.5 0.7 0.09", "1.5 2 0.5 0.08"});
    std::vector<ImportSet> kept = sets({{plus, pi0}, {minus, pim}});
    const CheckOutcome asis = checkimport(kept, false);
    ASSERT_EQ(asis.warnings.size(), 1u);
    EXPECT_EQ(texts(asis)[0],
              plus +
                  ":5: error 0.7 looks ten times too large (a lost leading zero, 0.07 "
                  "written 0.7?): its relative error is 9 times that expected from " +
                  plus + ":4 and 8 times that expected from the other charge at " + minus + ":5");
    EXPECT_EQ(kept[0].rows[2].error, 0.7);
    EXPECT_TRUE(asis.changes.empty());

    std::vector<ImportSet> divided = sets({{plus, pi0}, {minus, pim}});
    const CheckOutcome changed = checkimport(divided, true);
    EXPECT_EQ(divided[0].rows[2].error, 0.7 / 10);
    EXPECT_EQ(divided[0].rows[1].error, 0.09);  // the others as published
    ASSERT_EQ(changed.changes.size(), 1u);
    EXPECT_EQ(placetext(changed.changes[0].place), plus + ":5");
    EXPECT_EQ(changed.changes[0].before, 0.7);
    EXPECT_EQ(changed.changes[0].after, 0.7 / 10);
    EXPECT_NE(texts(changed)[0].find("; divided by ten (--assume-lost-zero)"), std::string::npos);
}

// What SOURCES.md says of the published tables, file by file.
TEST(ImportChecks, PublishedTantalumTables) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(PV_PUBLISHED_TA)) {
        if (entry.path().extension() != ".dat") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        files.push_back({entry.path().filename().string(), text.str()});
    }
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 16u);
    int total = 0;
    for (const auto& [name, text] : files) {
        const TableRead r = parseblocktable(text, name, {});
        ASSERT_FALSE(r.error) << *r.error;
        // Rows: LA 80 per file (77 for 8 GeV/c pi+); FW 40 at 3, 5 and 12 GeV/c,
        // 36 (pi+) and 28 (pi-) at 8 GeV/c.
        const bool la = name.ends_with("_LA.dat"),
                   eight = name.find("_8.0GeV_") != std::string::npos;
        const bool piplus = name.find("piplus") != std::string::npos;
        const int expected = la ? (eight && piplus ? 77 : 80) : !eight ? 40 : piplus ? 36 : 28;
        EXPECT_EQ(r.rowsread, expected) << name;
        total += r.rowsread;
    }
    EXPECT_EQ(total, 941);

    std::vector<ImportSet> s = sets(files);
    const CheckOutcome out = checkimport(s, false);
    // The one real repeated row is the last of the 12 GeV/c pi- 0.20-0.25 rad block;
    // at 3 and 5 GeV/c the repeated row is padding.
    EXPECT_EQ(out.duplicates, 1);
    int tentimes = 0, zerovalues = 0, padding = 0;
    std::set<std::string> tenfiles;
    for (const ImportMessage& m : out.warnings) {
        const std::string& file = m.place.file;
        if (m.text.find("repeats the row") != std::string::npos) {
            EXPECT_EQ(placetext(m.place), "proton_Ta_12.0GeV_piminus_FW.dat:48");
        }
        if (m.text.find("ten times too large") != std::string::npos) {
            ++tentimes;
            tenfiles.insert(file);
        }
        if (m.text.find("zero value") != std::string::npos) {
            ++zerovalues;
            EXPECT_TRUE(file.find("_5.0GeV_") != std::string::npos ||
                        file.find("_12.0GeV_") != std::string::npos)
                << file;
        }
        if (m.text.find("padding") != std::string::npos) {
            ++padding;
            EXPECT_TRUE(file.find("_3.0GeV_") != std::string::npos ||
                        file.find("_5.0GeV_") != std::string::npos)
                << file;
            EXPECT_TRUE(file.ends_with("_FW.dat")) << file;
        }
    }
    // Only the forward pi+ tables, at every beam momentum.
    EXPECT_EQ(tenfiles, (std::set<std::string>{
                            "proton_Ta_3.0GeV_piplus_FW.dat", "proton_Ta_5.0GeV_piplus_FW.dat",
                            "proton_Ta_8.0GeV_piplus_FW.dat", "proton_Ta_12.0GeV_piplus_FW.dat"}));
    EXPECT_GT(zerovalues, 0);
    EXPECT_GT(padding, 0);
    EXPECT_EQ(out.padding, 92);
    EXPECT_EQ(tentimes, 78);
}

// Told to keep a few warnings, the checks keep the first ones in file order, though
// they find them in momentum order (here the reverse), and count every one.
TEST(ImportChecks, KeepsTheFirstWarningsInFileOrder) {
    std::vector<std::string> rows;
    const int n = 100;
    // Each row overlaps the one below it in momentum and has an error of 0.
    for (int i = n; i > 0; --i)
        rows.push_back(std::to_string(i) + " " + std::to_string(i + 2) + " 1 0");
    const std::string text = block(rows);
    std::vector<ImportSet> all = sets({{plus, text}});
    const CheckOutcome every = checkimport(all, false);
    ASSERT_EQ(every.warnings.size(), std::size_t(2 * n - 1));
    for (std::size_t i = 1; i < every.warnings.size(); ++i)
        EXPECT_LE(every.warnings[i - 1].place.line, every.warnings[i].place.line);
    for (const std::size_t keep :
         {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(61)}) {
        std::vector<ImportSet> few = sets({{plus, text}});
        const CheckOutcome c = checkimport(few, false, keep);
        const std::vector<std::string> listed = texts(c), first = texts(every);
        EXPECT_EQ(listed, std::vector<std::string>(first.begin(), first.begin() + long(keep)))
            << keep;
        EXPECT_EQ(c.warnings.size() + c.unlisted, every.warnings.size()) << keep;
        EXPECT_EQ(c.flagged, every.flagged) << keep;
    }
}
