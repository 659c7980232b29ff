// The block-table reader and the unit texts: names, numbers, overrides and every
// kind of bad input, each naming its file and line.
#include "datafiles/blocktable.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "datafiles/unittext.h"

using namespace datafiles;

namespace {

// The angle bin 0.05-0.1 rad, a row count of 2, then two rows "pmin pmax value error". The bin is
// not one of the large-angle rows, so a test that reads as Region::las needs another text.
const std::string oneblock = "0.05 0.1\n2\n0.5 1 0.26 0.11\n1 1.5 0.004 0.07\n";

// Sets the three parts a file name can also give. The unit is left unset, so sets made with these
// overrides are read in the default unit, barn.
ImportOverrides overrides(std::optional<double> momentum, std::optional<int> sign,
                          std::optional<Region> region) {
    ImportOverrides o;
    o.momentum = momentum;
    o.sign = sign;
    o.region = region;
    return o;
}

}  // namespace

TEST(BlockTable, RowsKeepTheirNumbersAndLines) {
    // CR LF line ends and blank lines anywhere read like plain LF.
    const TableRead r = parseblocktable(
        "\n0.05 0.1\r\n2\r\n0.5 1 0.26 0.11\r\n \r\n1 1.5 4e-3 0.07\r\n0.1 0.15\n0\n",
        "proton_Ta_3.0GeV_piplus_FW.dat", {});
    // The message is streamed only when the assertion fails, so the empty optional is not
    // dereferenced on success.
    ASSERT_FALSE(r.error) << *r.error;
    // Both blocks land in one set: the set follows from the file name, not from the block.
    ASSERT_EQ(r.sets.size(), 1u);
    const ImportSet& s = r.sets[0];
    EXPECT_EQ(r.rowsread, 2);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].pmin, 0.5);
    EXPECT_EQ(s.rows[0].pmax, 1.0);
    // The angle edges stand only in the block's first line; each row gets its own copy of them.
    EXPECT_EQ(s.rows[0].thmin, 0.05);
    EXPECT_EQ(s.rows[0].thmax, 0.1);
    EXPECT_EQ(s.rows[0].value, 0.26);
    EXPECT_EQ(s.rows[0].error, 0.11);
    EXPECT_EQ(s.rows[0].place.line, 4);
    EXPECT_EQ(s.rows[1].value, 0.004);
    EXPECT_EQ(s.rows[1].place.line, 6);
    EXPECT_EQ(placetext(s.rows[1].place), "proton_Ta_3.0GeV_piplus_FW.dat:6");
}

TEST(BlockTable, NameAndOverrides) {
    struct Case {
        std::string name;
        ImportOverrides o;
        // Sign 0 is pi+ and 1 is pi-, as in the other data-file tests.
        int gevc, sign;
        Region region;
        // Without a unit option the region decides this: forward values are per steradian,
        // large-angle values per radian.
        bool persr;
        std::string beam, target;
    };
    // The second and third names show that a leading folder is ignored and that case does not
    // matter for matching, while the beam keeps its spelling ("PROTON"). In the fourth, 7.5 GeV in
    // the name would be refused by itself, but the momentum 5 from the options replaces it before
    // that check counts.
    const std::vector<Case> cases = {
        {"proton_Ta_3.0GeV_piplus_FW.dat", {}, 3, 0, Region::forward, true, "proton", "Ta"},
        {"some/folder/proton_W_12GeV_piminus_LA.dat", {}, 12, 1, Region::las, false, "proton", "W"},
        {"PROTON_Ta_8GEV_PIMINUS_fw.DAT", {}, 8, 1, Region::forward, true, "PROTON", "Ta"},
        // Options win over the name, for every part.
        {"proton_Ta_7.5GeV_piplus_FW.dat", overrides(5.0, 1, Region::las), 5, 1, Region::las, false,
         "proton", "Ta"},
        // A name off the pattern needs all three from the options; beam and target stay unknown.
        {"mytable.dat", overrides(8.0, 0, Region::forward), 8, 0, Region::forward, true, "", ""},
    };
    for (const Case& c : cases) {
        // A large-angle set accepts only its fixed angle rows, so it gets a block with 0.35-0.55
        // rad, which is one of them.
        const std::string text =
            c.region == Region::las ? "0.35 0.55\n1\n0.1 0.15 1 0.1\n" : oneblock;
        const TableRead r = parseblocktable(text, c.name, c.o);
        ASSERT_FALSE(r.error) << c.name << ": " << *r.error;
        const ImportSet& s = r.sets.at(0);
        EXPECT_EQ(s.gevc, c.gevc) << c.name;
        EXPECT_EQ(s.sign, c.sign) << c.name;
        EXPECT_EQ(s.region, c.region) << c.name;
        EXPECT_EQ(s.unit.persr, c.persr) << c.name;
        EXPECT_EQ(s.unit.tobarn, 1.0) << c.name;
        EXPECT_EQ(s.beam, c.beam) << c.name;
        EXPECT_EQ(s.target, c.target) << c.name;
    }
}

TEST(BlockTable, UnitOptionScalesAndKeepsPerAngleUnlessGiven) {
    ImportOverrides o;
    // "mb" gives a scale but no angle part, so the forward default, per steradian, must survive.
    o.unit = parseunitoption("mb");
    TableRead r = parseblocktable(oneblock, "proton_Ta_3.0GeV_piplus_FW.dat", o);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.sets[0].unit.tobarn, 1e-3);
    EXPECT_TRUE(r.sets[0].unit.persr);
    // Now the option names the angle as well, and "/rad" must win over the forward default.
    o.unit = parseunitoption("ub/rad");
    r = parseblocktable(oneblock, "proton_Ta_3.0GeV_piplus_FW.dat", o);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.sets[0].unit.tobarn, 1e-6);
    EXPECT_FALSE(r.sets[0].unit.persr);
}

TEST(BlockTable, BadInputNamesFileAndLine) {
    const std::string fw = "proton_Ta_3.0GeV_piplus_FW.dat";
    struct Case {
        std::string name, text, message;
    };
    // The rows cover three stages: text that does not parse, numbers that parse but break a range
    // (thhigh above pi, pmin not below pmax, a negative pmin), and names that give no usable data
    // set. "inf" is refused as a malformed row, while 1e999 is reported as out of range.
    const std::vector<Case> cases = {
        {fw, "0.05 0.1\n2\n0.5 1 0.2 0.1\n",
         fw + ":3: the file ends after 1 of the 2 rows the block of line 1"},
        {fw, "0.05 0.1\n",
         fw + ":1: the file ends where the row count of the block of line 1 should be"},
        {fw, "0.05 0.1\nx\n", fw + ":2: expected the number of rows"},
        {fw, "0.05 0.1\n-1\n", fw + ":2: expected the number of rows"},
        {fw, "0.05 0.1\n1 2\n", fw + ":2: expected the number of rows"},
        {fw, "0.05 0.1\n1\n0.5 1 0.2\n",
         fw + ":3: expected a row \"pmin pmax value error\", found \"0.5 1 0.2\""},
        {fw, "0.05 0.1\n1\n0.5 1 0.2 0.1 7\n", fw + ":3: expected a row"},
        {fw, "0.05 0.1\n1\n0.5 1 0.2 0.1 #\n", fw + ":3: expected a row"},
        {fw, "0.05 0.1\n1\n0.5 1 inf 0.1\n", fw + ":3: expected a row"},
        {fw, "0.05 0.1\n1\n0.5 1 1e999 0.1\n", fw + ":3: a number beyond the range of a double"},
        {fw, "0.05\n", fw + ":1: expected the angle bin"},
        {fw, "0.1 0.05\n0\n", fw + ":1: the angle bin must satisfy 0 <= thlow < thhigh <= pi"},
        {fw, "0.1 4\n0\n", fw + ":1: the angle bin must satisfy"},
        {fw, "0.05 0.1\n1\n1 0.5 0.2 0.1\n",
         fw + ":3: the momentum bin must satisfy 0 <= pmin < pmax"},
        {fw, "0.05 0.1\n1\n-0.5 1 0.2 0.1\n", fw + ":3: the momentum bin must satisfy"},
        {"proton_Ta_3.0GeV_piplus_LA.dat", "0.35 0.55\n0\n0.3 0.5\n0\n",
         "proton_Ta_3.0GeV_piplus_LA.dat:3: large-angle block: angle bin 0.3-0.5 rad is not one of "
         "the nine "
         "large-angle rows"},
        {"proton_Ta_7.5GeV_piplus_FW.dat", oneblock,
         "proton_Ta_7.5GeV_piplus_FW.dat: the data folder holds beam momenta of 3, 5, 8 and 12 "
         "GeV/c only: 7.5 "
         "GeV/c is not imported (never rounded to the nearest)"},
        {"table.dat", oneblock, "table.dat: the name does not follow"},
        {"proton_Ta_3GeV_piplus.dat", oneblock,
         "proton_Ta_3GeV_piplus.dat: the name does not follow"},
        {"proton_Ta_3GeV_pizero_FW.dat", oneblock,
         "proton_Ta_3GeV_pizero_FW.dat: the name does not follow "
         "<beam>_<Target>_<P>GeV_<piplus|piminus>_<LA|FW>.dat; "
         "give --momentum, --charge and --region"},
    };
    for (const Case& c : cases) {
        const TableRead r = parseblocktable(c.text, c.name, {});
        // This must be an ASSERT, because the next line dereferences the error.
        ASSERT_TRUE(r.error) << c.text;
        // Position 0 means the error begins with the wanted text, so a case may give just the
        // start of a long message.
        EXPECT_EQ(r.error->find(c.message), 0u) << "got: " << *r.error << "\nwanted: " << c.message;
        // An error leaves no partial result, even when rows before the bad one were good.
        EXPECT_TRUE(r.sets.empty());
    }
}

TEST(UnitText, CrossSectionUnits) {
    struct Case {
        std::string text;
        double tobarn;  // 0: not a unit
        bool persr;
    };
    // A value per degree becomes one per radian when multiplied by 180/pi, about 57.3, since a
    // radian holds that many degrees.
    const double perdeg = 180.0 / std::numbers::pi;
    // The factor is the cross-section prefix divided by the momentum and angle units. For
    // NB/(MEV/C*SR) that is 1e-9 / 1e-3 = 1e-6 barn per GeV/c and steradian; for MB/(GEV/C*MRAD)
    // the two factors of 1e-3 cancel to 1.
    const std::vector<Case> cases = {
        {"B/(GEV/C*SR)", 1.0, true},
        {"MB/(GEV/C*RAD)", 1e-3, false},
        {"MUB/(GEV/C*SR)", 1e-6, true},
        {"\xC2\xB5"
         "b/(GeV/c sr)",
         0.0, false},  // a space is no "*"
        {"\xC2\xB5"
         "b/(GeV/c*sr)",
         1e-6, true},
        {"mb / (sr * GeV/c)", 1e-3, true},
        {"MB/GEV/SR", 1e-3, true},
        {"NB/(MEV/C*SR)", 1e-9 / 1e-3, true},
        {"MB/(GEV/C*MRAD)", 1e-3 / 1e-3, false},
        {"MB/(GEV/C*DEG)", 1e-3 * perdeg, false},
        {"MB/SR", 0.0, false},
        {"MB", 0.0, false},
        {"PB/(GEV/C*SR)", 0.0, false},
        {"MB/(GEV/C*SR", 0.0, false},
        {"", 0.0, false},
    };
    for (const Case& c : cases) {
        const std::optional<XsUnit> u = parsexsunit(c.text);
        // The comparison with 0.0 is exact because the table holds the literal; a refused unit has
        // nothing more to compare.
        if (c.tobarn == 0.0) {
            EXPECT_FALSE(u) << c.text;
            continue;
        }
        ASSERT_TRUE(u) << c.text;
        EXPECT_DOUBLE_EQ(u->tobarn, c.tobarn) << c.text;
        EXPECT_EQ(u->persr, c.persr) << c.text;
        // The unit keeps the text as it was written, case and spaces included.
        EXPECT_EQ(u->text, c.text);
    }
}

// The factors lead to GeV/c and radians. A unit of the wrong kind gives an empty result, not a
// factor of 1.
TEST(UnitText, MomentumAngleAndOptionUnits) {
    EXPECT_EQ(momentumfactor("GEV/C"), 1.0);
    EXPECT_EQ(momentumfactor("GeV"), 1.0);
    EXPECT_EQ(momentumfactor("MeV/c"), 1e-3);
    EXPECT_FALSE(momentumfactor("RAD"));
    EXPECT_EQ(anglefactor("RAD"), 1.0);
    EXPECT_EQ(anglefactor("mrad"), 1e-3);
    EXPECT_EQ(anglefactor("DEG"), std::numbers::pi / 180.0);
    EXPECT_FALSE(anglefactor("SR"));
    EXPECT_FALSE(anglefactor("GEV/C"));

    const std::optional<UnitOverride> mb = parseunitoption("mb");
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->tobarn, 1e-3);
    // This checks that the optional is empty, meaning "angle not given", which differs from a
    // given false.
    EXPECT_FALSE(mb->persr);
    // The bytes C2 B5 are the micro sign in UTF-8. The literal is split because a hex escape takes
    // in every hex digit that follows, and the "b" of barn is one.
    const std::optional<UnitOverride> ubsr = parseunitoption(
        "\xC2\xB5"
        "b/sr");
    ASSERT_TRUE(ubsr);
    EXPECT_EQ(ubsr->tobarn, 1e-6);
    EXPECT_EQ(ubsr->persr, true);
    // An empty optional never equals false, so this passes only if "/rad" was really recorded.
    EXPECT_EQ(parseunitoption("b/rad")->persr, false);
    // The option is stricter than the units inside a table: degrees and the full "mb/(GeV/c sr)"
    // form are refused, and so is an angle without a cross section.
    for (const char* bad : {"", "mb/deg", "kb", "mb/(GeV/c sr)", "sr"})
        EXPECT_FALSE(parseunitoption(bad)) << bad;
}
