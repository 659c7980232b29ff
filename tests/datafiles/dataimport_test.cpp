// The import as a whole: every imported bin read back by the data-file readers,
// the folder complete or not there at all, and the record of what was done.
#include "datafiles/dataimport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/blocktable.h"
#include "datafiles/forward.h"
#include "datafiles/hepdata.h"
#include "datafiles/importchecks.h"
#include "datafiles/las.h"
#include "datafiles/paths.h"
#include "datafiles/sha256.h"
#include "datafiles/startvalues.h"
#include "datafiles/swpar.h"
#include "tests/datafiles/publishedtables.h"
#include "tests/datafiles/tempdir.h"
#include "tools/sampledata/sampleparams.h"

using namespace datafiles;
namespace fs = std::filesystem;

namespace {

// A request for the files into dir/out, with a small probability map made there.
ImportRequest request(const TempDir& dir, std::vector<std::string> inputs) {
    // The request is only filled in here: q.out names a folder that does not exist yet, so a test
    // that wants something in the way has to put it there itself. The map is written at once, into
    // dir/map, which is why expectnothingwritten accepts a "map" entry. Tests change single fields
    // of the returned request before they pass it to runimport.
    ImportRequest q;
    q.inputs = std::move(inputs);
    q.out = dir.path() + "/out";
    q.probmaps = {dir.write("map/pimuProbMap.dat", "# a map\n0.01 0.004 0.5\n")};
    q.version = "9.9.9";
    q.options = "--test";
    return q;
}

// The solid angle of a full ring between two polar angles, the integral of sin(theta) over theta
// and the whole azimuth. Angles are in radians. From 0.05 to 0.1 it is 2 pi (0.998750 - 0.995004),
// about 0.02354 sr.
double solidangle(double thmin, double thmax) {
    return 2.0 * std::numbers::pi * (std::cos(thmin) - std::cos(thmax));
}

// The bins the readers give back from an import folder.
BinList readback(const std::string& folder) {
    // Both loaders fill the same list, the LAS table first, so arrayinit has to come before them.
    // A failed load is recorded as a test failure, but the list is still returned and the caller
    // goes on with what was read.
    BinList bins;
    arrayinit(bins);
    EXPECT_TRUE(loadlas(folder + "/VeskTaLASdata.csv", bins));
    EXPECT_TRUE(loadforward(folder + "/FW_TaResults", bins).complete);
    return bins;
}

// What the readers must give for each kept row of the sets: LAS bins by data set
// and bin (the table's order is its own), forward bins in the order imported.
void expectroundtrip(std::vector<ImportSet> sets, const BinList& bins) {
    // The sets are taken by value because checkimport works on them in place. The comparison below
    // then runs over the rows as the check leaves them, while the caller's sets stay as parsed.
    checkimport(sets, false);
    std::vector<const Bin*> las, forward;
    // The region is told from the angles alone: a bin is LAS when both edges lie within 0.35 to
    // 2.15 rad, so a bin from 0.05 to 0.1 goes to the forward list. The slack of 1e-9 keeps edges
    // that were converted from degrees, such as 20.05 degrees for 0.35 rad, from falling out by
    // rounding.
    for (const Bin& b : bins.items())
        (b.thmin >= 0.35 - 1e-9 && b.thmax <= 2.15 + 1e-9 ? las : forward).push_back(&b);
    // nextforward is a position that moves through the forward bins across all the loops below,
    // and is not reset for a new data set. lasrows counts the LAS rows met, for the totals at the
    // end.
    std::size_t nextforward = 0, lasrows = 0;
    // The nesting is part of what is tested: momentum, then sign, then the sets as given, then
    // their rows. The forward bins are consumed in this order, so changing the loops would pair
    // rows with the wrong bins.
    for (int gevc : momenta) {
        for (int sign = 0; sign <= 1; ++sign) {
            for (const ImportSet& set : sets) {
                if (set.gevc != gevc || set.sign != sign) continue;
                for (const ImportRow& row : set.rows) {
                    // A bin's content is compared per steradian. A value given per angle is
                    // multiplied by the bin's width to get the content of the ring and divided by
                    // the ring's solid angle.
                    const double width = row.thmax - row.thmin,
                                 omega = solidangle(row.thmin, row.thmax);
                    const double persr = set.unit.persr ? 1.0 : width / omega;
                    // For the first row of forwardyaml, 45 microbarn per mrad is 0.045 barn per
                    // rad, and times 0.05 / 0.02354 that is about 0.0956 barn per steradian. The
                    // error takes the same factors, so the relative error does not change.
                    const double w = row.value * set.unit.tobarn * persr,
                                 e = row.error * set.unit.tobarn * persr;
                    // This stays null when no LAS bin matches or the forward bins have run out,
                    // and the assertion below then names the row that has no partner.
                    const Bin* b = nullptr;
                    if (set.region == Region::las) {
                        ++lasrows;
                        // LAS bins are searched for, not counted off, as the table has its own
                        // order. The momentum edges must match exactly, so the written text has to
                        // give back the same double. The lower angle has a tolerance because it
                        // may come from a conversion.
                        for (const Bin* c : las)
                            if (c->gevc == gevc && c->sign == sign && c->pmin == row.pmin &&
                                c->pmax == row.pmax && std::fabs(c->thmin - row.thmin) < 1e-9)
                                b = c;
                    } else if (nextforward < forward.size()) {
                        // A forward bin is taken in turn without a search. One that is missing or
                        // out of place therefore shows up as mismatches in the comparisons below.
                        b = forward[nextforward++];
                    }
                    // A failed ASSERT leaves this function only, not the test that called it. It
                    // has to stand before the comparisons, which dereference b.
                    ASSERT_TRUE(b) << placetext(row.place);
                    EXPECT_EQ(b->gevc, gevc) << placetext(row.place);
                    EXPECT_EQ(b->sign, sign) << placetext(row.place);
                    EXPECT_EQ(b->pmin, row.pmin) << placetext(row.place);
                    EXPECT_EQ(b->pmax, row.pmax) << placetext(row.place);
                    EXPECT_NEAR(b->thmin, row.thmin, 1e-12) << placetext(row.place);
                    EXPECT_NEAR(b->thmax, row.thmax, 1e-12) << placetext(row.place);
                    // The tolerance is relative, a few hundred times the rounding of a double, so
                    // that small and large cross sections are held to the same precision. For a
                    // value of zero it shrinks to zero, and the bin must then hold exactly zero.
                    EXPECT_NEAR(b->w, w, 1e-13 * std::fabs(w)) << placetext(row.place);
                    EXPECT_NEAR(b->e, e, 1e-13 * std::fabs(e)) << placetext(row.place);
                }
            }
        }
    }
    // The loops start from the rows and so would not notice surplus bins. These totals do: the
    // forward bins must be used up, and there must be as many LAS bins as LAS rows.
    EXPECT_EQ(nextforward, forward.size());
    EXPECT_EQ(lasrows, las.size());
}

// Gives the sets that expectroundtrip expects, straight from the parsers: a name ending in .dat is
// read as a block table, any other as YAML. A number misread by these parsers would enter the
// expected values as well, so the round trip tests the conversion, the writing and the reading
// back. The literal numbers in other tests are what pin the parsing.
std::vector<ImportSet> parsedfiles(const std::vector<std::string>& paths) {
    std::vector<ImportSet> sets;
    for (const std::string& path : paths) {
        TableRead r = path.ends_with(".dat") ? parseblocktable(slurp(path), path, {})
                                             : parseyaml(slurp(path), path, {}).table;
        // The message after << is evaluated only when the check fails, so *r.error is not reached
        // while there is no error.
        EXPECT_FALSE(r.error) << *r.error;
        for (ImportSet& s : r.sets) sets.push_back(std::move(s));
    }
    return sets;
}

// An empty part is found in any text, so an expected message must not be empty if the check is to
// mean something.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Nothing of an import is left in the folder: no out, no temporary folder.
void expectnothingwritten(const TempDir& dir, const std::string& except = "map") {
    // Looks at the top level of the temporary folder alone. "in" and "map" are what the tests put
    // there themselves; except allows one more name, for tests in which "out" existed before the
    // import or should exist after it.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == except || name == "map" || name == "in") << "left behind: " << name;
    }
}

const std::string lasyaml =
    "independent_variables:\n"
    "- header: {name: P, units: MEV/C}\n"
    "  values: [{low: 100, high: 150}, {low: 150, high: 200}]\n"
    "- header: {name: THETA, units: DEG}\n"
    "  values: [{low: 20.05352282957881, high: 31.512678732195283}, {low: 31.512678732195283, "
    "high: "
    "42.97183463481174}]\n"
    "dependent_variables:\n"
    "- header: {name: D2(SIG)/DP/DOMEGA, units: MB/(GEV/C*SR)}\n"
    "  qualifiers:\n"
    "  - {name: RE, value: P TA --> PI- X}\n"
    "  - {name: PLAB, units: GEV/C, value: 5}\n"
    "  values:\n"
    "  - {value: 812, errors: [{symerror: 41}]}\n"
    "  - {value: 705, errors: [{symerror: 5%}]}\n";

// Unlike lasyaml, this table is per angle and not per steradian, which takes the other branch of
// the conversion, and its angle is a qualifier shared by both rows and not a column. The
// submission tests use the same text as a valid table of two rows.
const std::string forwardyaml =
    "independent_variables:\n"
    "- header: {name: P, units: GEV/C}\n"
    "  values: [{low: 0.5, high: 1.0}, {low: 1.0, high: 1.5}]\n"
    "dependent_variables:\n"
    "- header: {name: D2(SIG)/DP/DTHETA, units: MUB/(GEV/C*MRAD)}\n"
    "  qualifiers:\n"
    "  - {name: RE, value: P TA --> PI+ X}\n"
    "  - {name: PLAB, units: GEV/C, value: 12}\n"
    "  - {name: THETA, units: MRAD, value: 50 TO 100}\n"
    "  values:\n"
    "  - {value: 45, errors: [{symerror: 3}]}\n"
    "  - {value: 31, errors: [{symerror: 2}]}\n";

}  // namespace

// The totals are fixed numbers so that a change in what is dropped cannot pass unseen. Of 941
// rows, 93 are not kept, and the 637 LAS and 211 forward bins add up to the 848 kept. The same 848
// must come back from the readers, and then each value is compared.
TEST(DataImport, PublishedTablesReadBackAsPublished) {
    TempDir dir;
    const ImportOutcome r = runimport(request(dir, publishedtables()));
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.counts.read, 941);
    EXPECT_EQ(r.counts.kept, 848);
    EXPECT_EQ(r.counts.bins.las, 637);
    EXPECT_EQ(r.counts.bins.forward, 211);
    const BinList bins = readback(dir.path() + "/out");
    EXPECT_EQ(bins.count, 848u);
    expectroundtrip(parsedfiles(publishedtables()), bins);
}

TEST(DataImport, YamlInOtherUnitsReadsBackConverted) {
    TempDir dir;
    const std::string las = dir.write("in/las.yaml", lasyaml),
                      forward = dir.write("in/fw.yaml", forwardyaml);
    const ImportOutcome r = runimport(request(dir, {las, forward}));
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.counts.bins.las, 2);
    EXPECT_EQ(r.counts.bins.forward, 2);
    const BinList bins = readback(dir.path() + "/out");
    ASSERT_EQ(bins.count, 4u);
    expectroundtrip(parsedfiles({las, forward}), bins);
    // 812 mb/(GeV/c sr) is 0.812 barn, in the LAS table per radian.
    const std::string table = slurp(dir.path() + "/out/VeskTaLASdata.csv");
    // The reverse of the conversion in expectroundtrip: per steradian times the ring's solid
    // angle, divided by its width of 0.2 rad (0.35 to 0.55). With about 0.5457 sr this gives about
    // 2.215.
    const double perrad = 0.812 * lasrow(0).solidangle / 0.2;
    EXPECT_TRUE(contains(table, ",0.125,0.1,0.15,,")) << table;
    // The text searched for is 17 characters long, so the number parsed is the one right after it.
    // stod stops at the first character that cannot belong to the number.
    EXPECT_NEAR(std::stod(table.substr(table.find(",0.125,0.1,0.15,,") + 17)), perrad, 1e-14);
}

// One table for 8 GeV/c pi+ is enough for a complete folder. The loops ask for the forward file
// and the parameters of each momentum and sign, whether or not an input gave data for them.
TEST(DataImport, EveryDataSetHasItsFilesEmptyWhenNoTableGivesIt) {
    TempDir dir;
    const std::string fw =
        dir.write("in/proton_Ta_8GeV_piplus_FW.dat", "0.05 0.1\n1\n0.5 1 0.87 0.12\n");
    ASSERT_EQ(runimport(request(dir, {fw})).status, 0);
    const std::string out = dir.path() + "/out";
    for (int gevc : momenta) {
        for (int sign = 0; sign <= 1; ++sign) {
            const fs::path forward =
                forwardpath(out + "/FW_TaResults", gevc, sign, Binning::coarse);
            // This has to be an assertion: file_size below throws when the file does not exist.
            ASSERT_TRUE(fs::is_regular_file(forward)) << forward;
            // Sign 0 is pi+, as the piplus file name gives it. This one data set has content,
            // which is compared further down.
            if (gevc != 8 || sign != 0) {
                EXPECT_EQ(fs::file_size(forward), 0u) << forward;
            }
            // Starting values come without a covariance, so no such file may stand beside them.
            EXPECT_FALSE(fs::exists(covpath(out + "/FW_TaResults", gevc, sign, Binning::coarse)));
            // The starting values, exactly, and said to be no fit.
            const std::optional<ModelParams> params = loadswpar(out + "/FW_TaResults", gevc, sign);
            // The parameters are dereferenced below, so the test must stop here when they cannot
            // be loaded.
            ASSERT_TRUE(params);
            for (const StartValues& s : startvalues) {
                if (s.gevc != gevc || s.sign != sign) continue;
                for (int i = 0; i < nmodelparams; ++i) EXPECT_DOUBLE_EQ((*params)[i], s.params[i]);
            }
            EXPECT_TRUE(
                contains(slurp(swparpath(out + "/FW_TaResults", gevc, sign, Binning::coarse)),
                         "STARTING VALUES, NOT A FIT"));
        }
    }
    // The block's angle line, 0.05 0.1, moves into the third and fourth columns, and barn becomes
    // millibarn: 0.87 is written as 870 and 0.12 as 120.
    EXPECT_EQ(slurp(forwardpath(out + "/FW_TaResults", 8, 0, Binning::coarse)),
              "0.5 1 0.05 0.1 870 120\n");
    // The map is copied byte for byte, its comment line included.
    EXPECT_EQ(slurp(out + "/pimuProbMap.dat"), "# a map\n0.01 0.004 0.5\n");
    // The LAS table holds no bin, but all its rows.
    BinList bins = readback(out);
    // The single bin is the forward one. LAS rows without a value must not be read as bins of
    // zero.
    EXPECT_EQ(bins.count, 1u);
}

TEST(DataImport, RecordNamesInputsOptionsCountsAndChanges) {
    TempDir dir;
    const std::string plus =
        dir.write("in/proton_W_8GeV_piplus_FW.dat",
                  "0.05 0.1\n4\n0.5 1 1.0 0.10\n1 1.5 0.8 0.09\n1.5 2 0.6 0.8\n2 2.5 0 0\n");
    ImportRequest q = request(dir, {plus});
    // With this set, the third row's error of 0.8 is taken as 0.08. The row is kept and flagged,
    // and the change is listed in the record.
    q.assumelostzero = true;
    const ImportOutcome r = runimport(q);
    ASSERT_EQ(r.status, 0) << r.error;
    const std::string record = slurp(dir.path() + "/out/IMPORT.txt");
    EXPECT_TRUE(contains(record, "Data folder written by pionfit import 9.9.9\n")) << record;
    EXPECT_TRUE(contains(record, "options: --test\n"));
    EXPECT_TRUE(contains(record, "beam: proton\n"));
    EXPECT_TRUE(
        contains(record, "target: W (not tantalum; the folder's file names still say Ta)\n"));
    // The digest is taken from the input as it is on disk, so the record identifies the exact file
    // that was imported.
    EXPECT_TRUE(
        contains(record, "  " + sha256hex(slurp(plus)) + "  " + plus + "  (4 rows, 1 data set)\n"));
    EXPECT_TRUE(contains(record, "probability map copied: " + q.probmaps[0] + "\n  SHA-256 " +
                                     sha256hex("# a map\n0.01 0.004 0.5\n")));
    EXPECT_TRUE(
        contains(record, "  8 GeV/c pi+, forward, b/(GeV/c sr), 3 rows kept, from " + plus + "\n"));
    // The numbers have to add up: 4 read are 3 kept and 1 skipped, the skipped one is the padding
    // row, and the 3 kept are the 3 forward bins.
    EXPECT_TRUE(
        contains(record,
                 "rows: 4 read, 3 kept, 1 skipped (1 padding, 0 duplicates, 0 without value), "
                 "1 flagged; 2 warnings; bins written: 0 LAS, 3 forward\n"));
    EXPECT_TRUE(contains(record, "  " + plus + ":5: 0.8 -> 0.08\n"));
    EXPECT_TRUE(contains(record, plus + ":6: padding row (value 0, error 0) skipped\n"));
    // The error written is the divided one, in millibarn.
    EXPECT_TRUE(
        contains(slurp(forwardpath(dir.path() + "/out/FW_TaResults", 8, 0, Binning::coarse)),
                 "1.5 2 0.05 0.1 600 80\n"));
}

// The data_file name is resolved against the submission's own folder, not the working directory.
// The submission's first document has no data_file, so one table is listed. Both the submission
// and its table get a digest in the record.
TEST(DataImport, SubmissionReadsItsTablesBesideIt) {
    TempDir dir;
    dir.write("in/rec/t1.yaml", forwardyaml);
    const std::string submission = dir.write(
        "in/rec/submission.yaml", "---\ncomment: record\n---\nname: T1\ndata_file: t1.yaml\n");
    const ImportOutcome r = runimport(request(dir, {submission}));
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.counts.bins.forward, 2);
    const std::string record = slurp(dir.path() + "/out/IMPORT.txt");
    EXPECT_TRUE(contains(record, "  " + sha256hex(slurp(submission)) + "  " + submission +
                                     "  (submission listing 1 table)\n"));
    EXPECT_TRUE(contains(record, "  " + sha256hex(forwardyaml) + "  " + dir.path() +
                                     "/in/rec/t1.yaml  (2 rows, 1 data set)"));
}

// A submission reads tables inside its own folder only. Every other data_file gets
// one text, the same whether the file outside exists or not, and is never opened:
// a named pipe outside would block an open for ever, yet the import ends.
TEST(DataImport, SubmissionReadsNothingOutsideItsFolder) {
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> name;  // makes what it needs
        std::string message;                              // empty: the refusal below
    };
    // The folder is made here because the submission that would otherwise create it is written
    // later. The target does not have to exist when the link is made, which the dangling case
    // needs.
    const auto link = [](const TempDir& d, const std::string& to, const std::string& as) {
        fs::create_directories(d.path() + "/in/rec");
        fs::create_symlink(to, d.path() + "/in/rec/" + as);
        return as;
    };
    // An empty message stands for the common refusal, built in the loop from the submission's path
    // and the name. The last two cases lie inside the folder, so there the actual reason is
    // expected.
    const std::vector<Case> cases = {
        {"up and out to a file",
         [](const TempDir& d) {
             d.write("in/out.yaml", forwardyaml);
             return std::string("../out.yaml");
         },
         ""},
        {"up and out to nothing", [](const TempDir&) { return std::string("../none.yaml"); }, ""},
        {"up, out and back in",
         [](const TempDir& d) {
             // The file does lie inside the folder, but a name with ".." is refused even when it
             // leads back in.
             d.write("in/rec/t.yaml", forwardyaml);
             return std::string("../rec/t.yaml");
         },
         ""},
        {"an absolute name of a file",
         [](const TempDir& d) { return d.write("in/out.yaml", forwardyaml); }, ""},
        {"an absolute name of nothing", [](const TempDir& d) { return d.path() + "/none.yaml"; },
         ""},
        {"a link out to a file",
         [&](const TempDir& d) { return link(d, d.write("in/out.yaml", forwardyaml), "t.yaml"); },
         ""},
        {"a link out to nothing",
         [&](const TempDir& d) { return link(d, d.path() + "/none.yaml", "t.yaml"); }, ""},
        {"a link out to a named pipe",
         [&](const TempDir& d) {
             ::mkfifo((d.path() + "/in/pipe.yaml").c_str(), 0600);
             return link(d, d.path() + "/in/pipe.yaml", "t.yaml");
         },
         ""},
        {"a folder linked out",
         [&](const TempDir& d) {
             // Here it is a folder on the way that is the link, not the last part of the name.
             // Checking the file itself for being a link would not be enough.
             d.write("in/other/t.yaml", forwardyaml);
             return link(d, d.path() + "/in/other", "sub") + "/t.yaml";
         },
         ""},
        {"a named pipe inside",
         [](const TempDir& d) {
             fs::create_directories(d.path() + "/in/rec");
             ::mkfifo((d.path() + "/in/rec/pipe.yaml").c_str(), 0600);
             return std::string("pipe.yaml");
         },
         "/in/rec/pipe.yaml: not a regular file (a named pipe)"},
        {"nothing inside", [](const TempDir&) { return std::string("none.yaml"); },
         "/in/rec/none.yaml: No such file or directory"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The case sets up its files first and returns the text that goes into the submission's
        // data_file line.
        const std::string name = c.name(dir);
        const std::string submission =
            dir.write("in/rec/submission.yaml", "---\nname: T1\ndata_file: " + name + "\n");
        const ImportOutcome r = runimport(request(dir, {submission}));
        EXPECT_EQ(r.status, 1) << c.what;
        const std::string refusal = submission + ": data_file \"" + name +
                                    "\" is not a file inside the record's folder (an absolute "
                                    "name, \"..\" or a link that leads out of it or nowhere); not "
                                    "read; nothing written";
        // The comparison is for the whole text, not a part of it. A message that told an existing
        // outside file from an absent one would fail here.
        if (c.message.empty()) {
            EXPECT_EQ(r.error, refusal) << c.what;
        } else {
            EXPECT_EQ(r.error, dir.path() + c.message) << c.what;
        }
        expectnothingwritten(dir);
    }
    // A link that stays inside is followed.
    TempDir dir;
    // The link's target is relative to the folder holding the link, so it leads to
    // in/rec/tables/t.yaml and stays within in/rec.
    dir.write("in/rec/tables/t.yaml", forwardyaml);
    fs::create_symlink("tables/t.yaml", dir.path() + "/in/rec/t.yaml");
    const ImportOutcome r = runimport(
        request(dir, {dir.write("in/rec/submission.yaml", "---\nname: T1\ndata_file: t.yaml\n")}));
    EXPECT_EQ(r.status, 0) << r.error;
}

// A file name (or the options) with a newline or other control byte shows it
// escaped, so that it cannot write lines of its own into IMPORT.txt or the messages.
TEST(DataImport, FileNamesAreEscaped) {
    TempDir dir;
    // The folder name holds a real newline followed by "warnings:" and a backslash. Written raw,
    // it would start a line in the record that looks like the heading of the warnings.
    const std::string table = dir.write("in/x\nwarnings:\\y/proton_Ta_8GeV_piplus_FW.dat",
                                        "0.05 0.1\n2\n0.5 1 0.87 0.12\n1 1.5 0 0\n");
    ImportRequest q = request(dir, {table});
    q.options = "--test\nnotes:";
    q.probmaps = {dir.write("map\n/pimuProbMap.dat", "# a map\n0.01 0.004 0.5\n")};
    const ImportOutcome r = runimport(q);
    ASSERT_EQ(r.status, 0) << r.error;
    // The backslash is escaped too, as \x5C. Otherwise a name that contains the characters \x0A
    // could not be told from one with a real newline.
    const std::string shown = dir.path() + "/in/x\\x0Awarnings:\\x5Cy/proton_Ta_8GeV_piplus_FW.dat";
    const std::string record = slurp(dir.path() + "/out/IMPORT.txt");
    EXPECT_TRUE(contains(record, "  " + shown + "  (2 rows, 1 data set)\n")) << record;
    EXPECT_TRUE(contains(record, "  " + shown + ":4: padding row")) << record;
    EXPECT_FALSE(contains(record, "\nwarnings:\\")) << record;
    EXPECT_TRUE(contains(record, "options: --test\\x0Anotes:\n")) << record;
    EXPECT_TRUE(
        contains(record, "probability map copied: " + dir.path() + "/map\\x0A/pimuProbMap.dat\n"))
        << record;
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], shown + ":4: padding row (value 0, error 0) skipped");
}

// IMPORT.txt lists the first 1000 warnings and the terminal the first 200, each
// then saying how many more there were; all are counted.
TEST(DataImport, WarningsListedUpToABound) {
    // Each of the 1234 rows has an error of 0, which draws a warning but does not stop the import.
    // The momentum bins follow on from each other, 0.5 to 1.5, then 1.5 to 2.5, so none overlap.
    TempDir dir;
    std::string rows;
    const int n = 1234;
    for (int i = 0; i < n; ++i)
        rows += std::to_string(0.5 + i) + " " + std::to_string(1.5 + i) + " 1 0\n";
    const ImportOutcome r =
        runimport(request(dir, {dir.write("in/proton_Ta_8GeV_piplus_FW.dat",
                                          "0.05 0.1\n" + std::to_string(n) + "\n" + rows)}));
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.counts.warnings, n);
    // The extra entry is the closing line that says how many were left out. With 200 shown that is
    // 1034.
    ASSERT_EQ(r.warnings.size(), shownmessages + 1);
    EXPECT_EQ(r.warnings.back(), "... and " + std::to_string(n - shownmessages) +
                                     " more warnings (IMPORT.txt lists the first 1000)");
    const std::string record = slurp(dir.path() + "/out/IMPORT.txt");
    const std::size_t start = record.find("\nwarnings:\n"), end = record.find("\nnotes:\n");
    ASSERT_LT(start, end);
    // The cut begins with the newline before the heading and ends before the one in front of
    // "notes:", so the count of newlines below covers this section alone.
    const std::string listed = record.substr(start, end - start);
    // The blank line and the heading, 1000 warnings, the count of the rest.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2 + 1000 + 1);
    EXPECT_TRUE(contains(listed, ":1002: non-positive error 0\n  ... and " +
                                     std::to_string(n - 1000) + " more warnings\n"))
        << listed;
}

TEST(DataImport, NothingWrittenOnBadInputOrAFolderInTheWay) {
    // This text is 27 bytes long. The case on input bytes below depends on that, as its message
    // names 54 and 53.
    const std::string good = "0.05 0.1\n1\n0.5 1 0.87 0.12\n";
    // make puts the files in place and returns the request. message is only a part of the expected
    // error, because the full text can hold the path of the temporary folder, which differs from
    // case to case.
    struct Case {
        const char* what;
        std::function<ImportRequest(const TempDir&)> make;
        std::string message;
    };
    const auto table = [&](const TempDir& dir, const std::string& name, const std::string& text) {
        return dir.write("in/" + name, text);
    };
    const std::vector<Case> cases = {
        {"a bad row",
         [&](const TempDir& d) {
             // The valid file comes first, so the import already has usable data when it meets the
             // bad row. Even so, nothing may be written for it.
             return request(
                 d, {table(d, "proton_Ta_8GeV_piplus_FW.dat", good),
                     table(d, "proton_Ta_8GeV_piminus_FW.dat", "0.05 0.1\n1\n0.5 1 x 0.1\n")});
         },
         "/in/proton_Ta_8GeV_piminus_FW.dat:3: expected a row"},
        {"a beam momentum the folder has no place for",
         [&](const TempDir& d) {
             return request(d, {table(d, "proton_Ta_9GeV_piplus_FW.dat", good)});
         },
         "9 GeV/c is not imported (never rounded to the nearest)"},
        {"a value too large for millibarn",
         [&](const TempDir& d) {
             // The value is a valid double in barn, but times 1000 for millibarn it would be
             // 1e311, above the largest double of about 1.8e308.
             return request(
                 d, {table(d, "proton_Ta_8GeV_piplus_FW.dat", "0.05 0.1\n1\n0.5 1 1e308 0.1\n")});
         },
         "/in/proton_Ta_8GeV_piplus_FW.dat:3: value 1e+308 or error 0.1 in b/(GeV/c sr) is beyond "
         "the range of a "
         "double in the data folder's unit; nothing written"},
        {"an unknown kind of file",
         [&](const TempDir& d) { return request(d, {table(d, "t.csv", good)}); },
         "/in/t.csv: not a table this import reads"},
        {"a file that is not there",
         [&](const TempDir& d) { return request(d, {d.path() + "/in/absent.dat"}); },
         "/in/absent.dat: No such file or directory"},
        {"a named pipe",
         [&](const TempDir& d) {
             fs::create_directories(d.path() + "/in");
             ::mkfifo((d.path() + "/in/pipe.dat").c_str(), 0600);
             return request(d, {d.path() + "/in/pipe.dat"});
         },
         "/in/pipe.dat: not a regular file (a named pipe)"},
        {"two targets",
         [&](const TempDir& d) {
             return request(d, {table(d, "proton_Ta_8GeV_piplus_FW.dat", good),
                                table(d, "proton_W_8GeV_piminus_FW.dat", good)});
         },
         "the inputs name different targets (Ta in "},
        {"strict with a warning",
         [&](const TempDir& d) {
             // The second row is padding, which is a warning and no more in a normal run. strict
             // turns that one warning into a refusal.
             ImportRequest q = request(d, {table(d, "proton_Ta_8GeV_piplus_FW.dat",
                                                 "0.05 0.1\n2\n0.5 1 0.87 0.12\n1 1.5 0 0\n")});
             q.strict = true;
             return q;
         },
         "--strict: 1 warning; nothing written"},
        {"no probability map",
         [&](const TempDir& d) {
             ImportRequest q = request(d, {table(d, "proton_Ta_8GeV_piplus_FW.dat", good)});
             // Both candidates are missing. The import needs one of them, so a folder without a
             // map is not written.
             q.probmaps = {d.path() + "/nomap/a.dat", d.path() + "/nomap/b.dat"};
             return q;
         },
         "no probability map to copy (looked for "},
        {"a folder in the way",
         [&](const TempDir& d) {
             d.write("out/mine.txt", "keep me");
             return request(d, {table(d, "proton_Ta_8GeV_piplus_FW.dat", good)});
         },
         "/out: exists; give --force to replace it (nothing written)"},
        {"a folder no import wrote, even with --force",
         [&](const TempDir& d) {
             // What marks a folder as an import's own is its IMPORT.txt. Without it, replace does
             // not help, so a mistyped output name cannot cost the user another folder.
             d.write("out/mine.txt", "keep me");
             ImportRequest q = request(d, {table(d, "proton_Ta_8GeV_piplus_FW.dat", good)});
             q.replace = true;
             return q;
         },
         "/out: exists and holds no IMPORT.txt, so no import wrote it; not replaced even with "
         "--force"},
        {"more input files than the bound",
         [&](const TempDir& d) {
             ImportRequest q = request(d, {table(d, "proton_Ta_8GeV_piplus_FW.dat", good)});
             // resize fills the list with copies of the first name. The bound counts the inputs as
             // listed, and repeats count too.
             q.inputs.resize(3, q.inputs[0]);
             q.maxfiles = 2;
             return q;
         },
         "3 input files, more than 2, the import's bound; nothing written"},
        {"more input bytes than the bound",
         [&](const TempDir& d) {
             ImportRequest q = request(d, {table(d, "proton_Ta_8GeV_piplus_FW.dat", good),
                                           table(d, "proton_Ta_8GeV_piminus_FW.dat", good)});
             // One byte below the 54 bytes of the two files, so the test sits right at the edge of
             // the bound.
             q.maxbytes = 2 * good.size() - 1;
             return q;
         },
         "the inputs hold 54 bytes, more than 53 bytes in all, the import's bound; nothing "
         "written"},
        // A submission's tables count too, as they are read (the submission: 23 bytes).
        {"more files than the bound with a submission's tables",
         [&](const TempDir& d) {
             d.write("in/t1.yaml", forwardyaml);
             d.write("in/t2.yaml", forwardyaml);
             ImportRequest q =
                 request(d, {table(d, "submission.yaml",
                                   "---\ndata_file: t1.yaml\n---\ndata_file: t2.yaml\n")});
             // The submission is the first file and t1.yaml the second, so t2.yaml is the one that
             // goes over the bound and is named in the message.
             q.maxfiles = 2;
             return q;
         },
         "/in/t2.yaml: more than 2 input files in all, the import's bound; nothing written"},
        {"more bytes than the bound with a submission's tables",
         [&](const TempDir& d) {
             d.write("in/t1.yaml", forwardyaml);
             ImportRequest q =
                 request(d, {table(d, "submission.yaml", "---\ndata_file: t1.yaml\n")});
             // The table alone would just fit. The 23 bytes of the submission are already counted
             // when it is read, and push the total over.
             q.maxbytes = forwardyaml.size();
             return q;
         },
         "/in/t1.yaml: the inputs hold more than " + std::to_string(forwardyaml.size()) +
             " bytes in all, the import's bound (" + std::to_string(forwardyaml.size() + 23) +
             " bytes with this one); nothing written"},
        {"a file in the way",
         [&](const TempDir& d) {
             d.write("out", "a file");
             ImportRequest q = request(d, {table(d, "proton_Ta_8GeV_piplus_FW.dat", good)});
             q.replace = true;
             return q;
         },
         "/out: exists and is not a folder; nothing written"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const ImportRequest q = c.make(dir);
        // Taken after make and before the import: the content of whatever already stands at out,
        // be it a plain file or mine.txt in a folder. It is empty when nothing was there, and this
        // selects the check after the run.
        const std::string before = fs::exists(q.out) && !fs::is_directory(q.out) ? slurp(q.out)
                                   : fs::exists(q.out + "/mine.txt") ? slurp(q.out + "/mine.txt")
                                                                     : "";
        const ImportOutcome r = runimport(q);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_TRUE(contains(r.error, c.message)) << c.what << ": " << r.error;
        // Without an earlier out, none may exist now. With one, it may stay, but its content must
        // be unchanged. In both cases a leftover temporary folder is a failure.
        if (before.empty()) {
            expectnothingwritten(dir);
        } else {
            expectnothingwritten(dir, "out");
            EXPECT_EQ(fs::is_directory(q.out) ? slurp(q.out + "/mine.txt") : slurp(q.out), before)
                << c.what;
        }
    }
}

// The first run writes pi+, the second pi-. That way the result shows whether the folder was
// replaced as a whole or the new files were merely written over the old ones.
TEST(DataImport, ForceReplacesAFolderAnImportWrote) {
    TempDir dir;
    ImportRequest q = request(
        dir, {dir.write("in/proton_Ta_8GeV_piplus_FW.dat", "0.05 0.1\n1\n0.5 1 0.87 0.12\n")});
    ASSERT_EQ(runimport(q).status, 0);
    // A file no import writes, put into a folder that does hold an IMPORT.txt. The replacement
    // must take it away with the rest.
    dir.write("out/left-over.txt", "from the first run");
    q.inputs = {dir.write("in/proton_Ta_8GeV_piminus_FW.dat", "0.05 0.1\n1\n0.5 1 0.68 0.1\n")};
    EXPECT_EQ(runimport(q).status, 1);  // not without --force
    q.replace = true;
    const ImportOutcome r = runimport(q);
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_FALSE(fs::exists(dir.path() + "/out/left-over.txt"));
    // The pi+ file is empty again, as the second run had no pi+ table. Data of the first run must
    // not survive beside the new.
    EXPECT_EQ(fs::file_size(forwardpath(dir.path() + "/out/FW_TaResults", 8, 0, Binning::coarse)),
              0u);
    EXPECT_GT(fs::file_size(forwardpath(dir.path() + "/out/FW_TaResults", 8, 1, Binning::coarse)),
              0u);
    expectnothingwritten(dir, "out");
}

// The starting values are documented as the sample's generating parameters.
TEST(DataImport, StartingValuesAreTheSamplesParameters) {
    // The sizes have to agree before the loop, which uses one index for both lists. The order of
    // the data sets must be the same as well, and the parameters are compared for exact equality.
    ASSERT_EQ(startvalues.size(), sampledata::datasets.size());
    for (std::size_t i = 0; i < startvalues.size(); ++i) {
        EXPECT_EQ(startvalues[i].gevc, sampledata::datasets[i].gevc);
        EXPECT_EQ(startvalues[i].sign, sampledata::datasets[i].sign);
        EXPECT_EQ(startvalues[i].params, sampledata::datasets[i].truth);
    }
}

// The well-known SHA-256 digests of a message of no bytes and of "abc", in lower-case hex. The
// record tests compare sha256hex with its own result, so this test is what ties it to the
// standard.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// --force replaces the folder that was checked: a name that reaches a folder no import
// wrote through ".." past a missing folder, or through a link, is refused like the
// folder's own name, and the folder keeps every file; a link to a folder an import
// wrote has that folder replaced and stays a link.
TEST(DataImport, ForceChecksTheFolderItReplaces) {
    // Four spellings that lead to the same folder out: past a folder that does not exist, through
    // a link, through a link with a trailing slash, and through a real subfolder and back.
    for (const std::string name : {"out/missing/..", "link", "link/", "out/sub/../"}) {
        TempDir dir;
        dir.write("out/mine.txt", "keep me");
        dir.write("out/sub/notes.txt", "and me");
        // The target is relative and is resolved from where the link stands, so it means the out
        // folder beside it.
        fs::create_directory_symlink("out", dir.path() + "/link");
        ImportRequest q = request(
            dir, {dir.write("in/proton_Ta_8GeV_piplus_FW.dat", "0.05 0.1\n1\n0.5 1 0.87 0.12\n")});
        q.out = dir.path() + "/" + name;
        q.replace = true;
        const ImportOutcome r = runimport(q);
        EXPECT_EQ(r.status, 1) << name;
        // The message gives the folder that was reached in parentheses, after the name as it was
        // typed, so the user can see which folder was spared.
        EXPECT_TRUE(contains(r.error, "(" + dir.path() + "/out): exists and holds no IMPORT.txt"))
            << name << ": " << r.error;
        EXPECT_EQ(slurp(dir.path() + "/out/mine.txt"), "keep me") << name;
        EXPECT_EQ(slurp(dir.path() + "/out/sub/notes.txt"), "and me") << name;
        EXPECT_FALSE(fs::exists(dir.path() + "/out/IMPORT.txt")) << name;
        // The names are compared as a whole set. An extra entry such as a temporary folder fails,
        // and so does the loss of the link or of out.
        std::set<std::string> names;  // no new folder left beside
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"in", "link", "map", "out"})) << name;
    }
    // The permitted case: out was written by an import, and the second run reaches it through the
    // link.
    TempDir dir;
    ImportRequest q = request(
        dir, {dir.write("in/proton_Ta_8GeV_piplus_FW.dat", "0.05 0.1\n1\n0.5 1 0.87 0.12\n")});
    ASSERT_EQ(runimport(q).status, 0);
    dir.write("out/left-over.txt", "from the first run");
    fs::create_directory_symlink("out", dir.path() + "/link");
    q.out = dir.path() + "/link";
    q.replace = true;
    const ImportOutcome r = runimport(q);
    ASSERT_EQ(r.status, 0) << r.error;
    // Putting the new folder at the link's own name would turn the link into a folder and leave
    // the old out as it was. The three checks together show that out was replaced instead.
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/link"));
    EXPECT_TRUE(fs::exists(dir.path() + "/out/IMPORT.txt"));
    EXPECT_FALSE(fs::exists(dir.path() + "/out/left-over.txt"));
}
