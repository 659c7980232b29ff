// The HEPData reader: the conventions of the field's records (qualifiers, units,
// error lists), several data sets per table, submissions, and bad input named by
// file, line and YAML path.
#include "datafiles/hepdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace datafiles;

namespace {

// A table of two momentum bins at one angle given by a THETA qualifier.
std::string qualifiedtable(const std::string& theta, const std::string& thetaunits,
                           const std::string& units,
                           const std::string& errors = "[{symerror: 0.1}]") {
    return "independent_variables:\n"
           "- header: {name: P, units: GEV/C}\n"
           "  values:\n"
           "  - {low: 0.5, high: 1.0}\n"
           "  - {low: 1.0, high: 1.5}\n"
           "dependent_variables:\n"
           "- header: {name: D2(SIG)/DP/DOMEGA, units: '" +
           units +
           "'}\n"
           "  qualifiers:\n"
           "  - {name: RE, value: P TA --> PI+ X}\n"
           "  - {name: PLAB, units: GEV/C, value: 8.0}\n"
           "  - {name: THETA, units: " +
           thetaunits + ", value: '" + theta +
           "'}\n"
           "  values:\n"
           "  - value: 1.25\n"
           "    errors: " +
           errors +
           "\n"
           "  - value: 0.5\n"
           "    errors: [{symerror: 0.05}]\n";
}

// Two angle bins as an independent variable; one dependent variable per beam momentum.
const std::string twodimensional =
    "independent_variables:\n"
    "- header: {name: P, units: GEV/C}\n"
    "  values: [{low: 0.1, high: 0.15}, {low: 0.15, high: 0.2}, {low: 0.1, high: 0.15}]\n"
    "- header: {name: THETA, units: RAD}\n"
    "  values: [{low: 0.35, high: 0.55}, {low: 0.35, high: 0.55}, {low: 0.55, high: 0.75}]\n"
    "dependent_variables:\n"
    "- header: {name: D2(SIG)/DP/DTHETA, units: B/(GEV/C*RAD)}\n"
    "  qualifiers:\n"
    "  - {name: RE, value: P TA --> PI- X}\n"
    "  - {name: PLAB, units: GEV/C, value: 3}\n"
    "  - {name: SQRT(S), units: GEV, value: 2.6}\n"
    "  values:\n"
    "  - value: 0.9\n"
    "    errors:\n"
    "    - {symerror: 0.3, label: stat}\n"
    "    - {symerror: 0.4, label: sys}\n"
    "  - {value: '-'}\n"
    "  - value: 1.2\n"
    "    errors: [{asymerror: {plus: 0.2, minus: -0.1}}]\n"
    "- header: {name: D2(SIG)/DP/DTHETA, units: B/(GEV/C*RAD)}\n"
    "  qualifiers:\n"
    "  - {name: RE, value: P TA --> PI- X}\n"
    "  - {name: PLAB, units: GEV/C, value: '12.0'}\n"
    "  values:\n"
    "  - {value: 2.0, errors: [{symerror: 10%}]}\n"
    "  - {value: 3.0, errors: [{symerror: 0.3}]}\n"
    "  - {value: 4.0, errors: [{asymerror: {plus: '', minus: -0.4}}]}\n";

TableRead table(const std::string& text, const ImportOverrides& o = {}) {
    const YamlRead r = parseyaml(text, "t.yaml", o);
    EXPECT_FALSE(r.submission);
    return r.table;
}

bool hasmessage(const std::vector<ImportMessage>& messages, const std::string& part) {
    for (const ImportMessage& m : messages)
        if ((placetext(m.place) + ": " + m.text).find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(HepData, QualifiersGiveTheDataSet) {
    const TableRead r = table(qualifiedtable("0.05-0.1", "RAD", "MB/(GEV/C*SR)"));
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(r.sets.size(), 1u);
    const ImportSet& s = r.sets[0];
    EXPECT_EQ(s.gevc, 8);
    EXPECT_EQ(s.sign, 0);
    EXPECT_EQ(s.beam, "proton");
    EXPECT_EQ(s.target, "Ta");
    EXPECT_EQ(s.region, Region::forward);
    EXPECT_EQ(s.unit.tobarn, 1e-3);
    EXPECT_TRUE(s.unit.persr);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[1].pmin, 1.0);
    EXPECT_EQ(s.rows[1].pmax, 1.5);
    EXPECT_EQ(s.rows[1].thmin, 0.05);
    EXPECT_EQ(s.rows[1].thmax, 0.1);
    EXPECT_EQ(s.rows[1].value, 0.5);
    EXPECT_EQ(s.rows[1].error, 0.05);
    EXPECT_EQ(s.rows[1].place.line, 15);
    EXPECT_EQ(s.rows[1].place.path, "dependent_variables[0].values[1]");
    EXPECT_EQ(r.rowsread, 2);
}

TEST(HepData, AngleRangesInEveryWritingAndUnit) {
    struct Case {
        std::string theta, units;
        double low, high;
    };
    const std::vector<Case> cases = {
        {"0.35-0.55", "RAD", 0.35, 0.55},
        {"0.35 TO 0.55", "RAD", 0.35, 0.55},
        {"0.35 to 0.55", "rad", 0.35, 0.55},
        {"350-550", "MRAD", 0.35, 0.55},
        {"20 TO 30", "DEG", 20 * std::numbers::pi / 180, 30 * std::numbers::pi / 180},
        {"1e-2-2e-2", "RAD", 0.01, 0.02},
    };
    for (const Case& c : cases) {
        const TableRead r = table(qualifiedtable(c.theta, c.units, "B/(GEV/C*SR)"));
        ASSERT_FALSE(r.error) << c.theta << ": " << *r.error;
        EXPECT_DOUBLE_EQ(r.sets[0].rows[0].thmin, c.low) << c.theta;
        EXPECT_DOUBLE_EQ(r.sets[0].rows[0].thmax, c.high) << c.theta;
    }
    // The nine LAS rows send a table to the LAS table; --region forward keeps it out.
    EXPECT_EQ(table(qualifiedtable("350-550", "MRAD", "B/(GEV/C*RAD)")).sets[0].region,
              Region::las);
    ImportOverrides forward;
    forward.region = Region::forward;
    EXPECT_EQ(table(qualifiedtable("350-550", "MRAD", "B/(GEV/C*RAD)"), forward).sets[0].region,
              Region::forward);
}

TEST(HepData, ErrorsAddedInQuadratureSymmetrisedAndPercent) {
    const TableRead r = table(twodimensional);
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(r.sets.size(), 2u);
    const ImportSet& three = r.sets[0];
    EXPECT_EQ(three.gevc, 3);
    EXPECT_EQ(three.sign, 1);
    EXPECT_EQ(three.region, Region::las);
    EXPECT_FALSE(three.unit.persr);
    // The row with value "-" is skipped and counted.
    ASSERT_EQ(three.rows.size(), 2u);
    EXPECT_EQ(r.rowsread, 6);
    EXPECT_EQ(r.missingvalue, 1);
    EXPECT_DOUBLE_EQ(three.rows[0].error, 0.5);   // 0.3 and 0.4 in quadrature
    EXPECT_DOUBLE_EQ(three.rows[1].error, 0.15);  // (0.2 + 0.1) / 2
    EXPECT_EQ(three.rows[1].thmin, 0.55);
    const ImportSet& twelve = r.sets[1];
    EXPECT_EQ(twelve.gevc, 12);
    EXPECT_DOUBLE_EQ(twelve.rows[0].error, 0.2);  // 10 % of 2.0
    EXPECT_DOUBLE_EQ(twelve.rows[2].error, 0.4);  // one side given: that side
    EXPECT_TRUE(hasmessage(
        r.notes,
        "t.yaml:7: dependent_variables[0]: up to 2 error sources per row, added in quadrature"));
    EXPECT_TRUE(hasmessage(r.notes, "qualifiers not used: SQRT(S)"));
    EXPECT_TRUE(hasmessage(
        r.warnings, "t.yaml:18: dependent_variables[0].values[2]: 1 row with asymmetric errors"));
    EXPECT_TRUE(hasmessage(r.warnings, "dependent_variables[0].values[1]: no value"));
    EXPECT_FALSE(hasmessage(r.warnings, "dependent_variables[1].values[2]: 1 row with asymmetric"));
}

// A negative symerror is taken as its size, and said; a negative minus side of an
// asymerror is the convention and passes in silence.
TEST(HepData, NegativeSymerrorIsWarnedAbout) {
    const TableRead r = table(qualifiedtable("0.05-0.1", "RAD", "MB/(GEV/C*SR)",
                                             "[{symerror: -0.1}, {symerror: '-10%'}]"));
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_DOUBLE_EQ(r.sets[0].rows[0].error, std::hypot(0.1, 0.125));
    EXPECT_TRUE(hasmessage(r.warnings,
                           "t.yaml:13: dependent_variables[0].values[0]: 1 row with a "
                           "negative symerror (this is the first), each taken as its "
                           "size, without the sign"));
    const TableRead asym = table(qualifiedtable("0.05-0.1", "RAD", "MB/(GEV/C*SR)",
                                                "[{asymerror: {plus: 0.1, minus: -0.1}}]"));
    ASSERT_FALSE(asym.error) << *asym.error;
    EXPECT_TRUE(asym.warnings.empty());
}

// Words of the input that messages and IMPORT.txt repeat hold no line break.
TEST(HepData, WordsOfTheInputAreEscaped) {
    std::string text = qualifiedtable("0.05-0.1", "RAD", "MB/(GEV/C*SR)");
    text.replace(text.find("value: P TA --> PI+ X"), 21, "value: \"P TA\\nW --> PI+ X\"");
    const TableRead r = table(text);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.sets[0].target, "Ta\\x0aw");
    const TableRead bad = table(qualifiedtable("0.05-0.1", "RAD", "MB\n\n  - X"));
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->find('\n'), std::string::npos) << *bad.error;
}

TEST(HepData, OptionsReplaceQualifiers) {
    ImportOverrides o;
    o.momentum = 5.0;
    o.sign = 1;
    o.unit = UnitOverride{1e-6, true, "ub/sr"};
    const TableRead r = table(qualifiedtable("0.05-0.1", "RAD", "MB/(GEV/C*RAD)"), o);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.sets[0].gevc, 5);
    EXPECT_EQ(r.sets[0].sign, 1);
    EXPECT_EQ(r.sets[0].unit.tobarn, 1e-6);
    EXPECT_TRUE(r.sets[0].unit.persr);
}

TEST(HepData, SubmissionListsItsTables) {
    const YamlRead r = parseyaml(
        "---\ncomment: a record\n---\nname: Table 1\ndata_file: t1.yaml\n---\nname: Table "
        "2\ndata_file: sub/t2.yaml\n",
        "submission.yaml", {});
    ASSERT_FALSE(r.table.error);
    EXPECT_TRUE(r.submission);
    EXPECT_EQ(r.tables, (std::vector<std::string>{"t1.yaml", "sub/t2.yaml"}));
    // An entry without a file name makes the whole submission an error.
    const YamlRead bad =
        parseyaml("---\ndata_file: t1.yaml\n---\ndata_file:\n", "submission.yaml", {});
    EXPECT_FALSE(bad.submission);
    EXPECT_TRUE(bad.tables.empty());
    ASSERT_TRUE(bad.table.error);
    EXPECT_EQ(*bad.table.error, "submission.yaml:4: data_file names no file");
}

TEST(HepData, TableOfNoCrossSectionIsSkippedWhenListed) {
    const std::string yield = qualifiedtable("0.05-0.1", "RAD", "PI/PROTON");
    const YamlRead listed = parseyaml(yield, "t.yaml", {}, true);
    EXPECT_FALSE(listed.table.error);
    EXPECT_TRUE(listed.table.sets.empty());
    EXPECT_TRUE(hasmessage(listed.table.warnings, "are not a cross-section"));
    const TableRead named = table(yield);
    ASSERT_TRUE(named.error);
    EXPECT_NE(named.error->find("t.yaml:7: dependent_variables[0].header: the units \"PI/PROTON\""),
              std::string::npos)
        << *named.error;
}

// An alias stands for the node it names, as often as it is used, up to a bound on
// the size the text would have with every alias written out (4 nodes a byte).
TEST(HepData, AliasesAreReadUpToABoundOnTheirExpandedSize) {
    const std::string shared =
        qualifiedtable("0.05-0.1", "RAD", "MB/(GEV/C*SR)", "&e [{symerror: 0.1}, {symerror: 0.2}]");
    std::string twice = shared;
    twice.replace(twice.rfind("[{symerror: 0.05}]"), 18, "*e");
    const TableRead r = table(twice);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_DOUBLE_EQ(r.sets[0].rows[1].error, std::hypot(0.1, 0.2));
    EXPECT_EQ(r.sets[0].rows[1].place.line, 15);

    // Each level ten times the one before: 10^6 rows' worth in a few hundred bytes.
    std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    for (char level = 'b'; level <= 'f'; ++level) {
        bomb += std::string(1, level) + ": &" + level + " [";
        for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", *" : "*") + char(level - 1);
        bomb += "]\n";
    }
    const TableRead refused = table(bomb);
    ASSERT_TRUE(refused.error);
    EXPECT_NE(refused.error->find(": not readable as YAML: with every alias written out the "
                                  "stream would hold more than "),
              std::string::npos)
        << *refused.error;
    const TableRead loop = table("a: &a [1, *a]\n");
    ASSERT_TRUE(loop.error);
    EXPECT_EQ(*loop.error, "t.yaml:1:11: not readable as YAML: an alias inside the node it names");
}

TEST(HepData, BadInputNamesFileLineAndPath) {
    const std::string good = qualifiedtable("0.05-0.1", "RAD", "B/(GEV/C*SR)");
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string text, message;
        ImportOverrides o = {};
    };
    const std::vector<Case> cases = {
        {"a: [1, 2", ": not readable as YAML"},
        {"just text", "t.yaml: neither a HEPData table"},
        // yaml-cpp's LoadAll alone would never end on this.
        {",\n", "t.yaml:1:1: not readable as YAML: the stream goes no further here"},
        {replaced("PLAB, units: GEV/C, value: 8.0", "PLAB, units: GEV/C, value: 7.0"),
         "t.yaml:7: dependent_variables[0]: the data folder holds beam momenta of 3, 5, 8 and 12 "
         "GeV/c only: 7 GeV/c"},
        {replaced("PLAB, units: GEV/C, value: 8.0", "PLAB, units: MEV/C, value: 8000"), "", {}},
        {replaced("PLAB, units: GEV/C, value: 8.0", "PLAB, units: RAD, value: 8"),
         "t.yaml:10: dependent_variables[0].qualifiers[1]: the beam momentum's units \"RAD\" are "
         "no momentum unit"},
        {replaced("  - {name: PLAB, units: GEV/C, value: 8.0}\n", ""), "no beam momentum: no PLAB"},
        {replaced("  - {name: RE, value: P TA --> PI+ X}\n", ""),
         "no pion charge: no RE qualifier"},
        {replaced("P TA --> PI+ X", "P TA --> K+ X"),
         "t.yaml:9: dependent_variables[0].qualifiers[0].value: cannot read the reaction \"P TA "
         "--> K+ X\""},
        {replaced("value: '0.05-0.1'", "value: '0.05 or 0.1'"),
         "cannot read the angle range \"0.05 or 0.1\""},
        {replaced("THETA, units: RAD", "THETA, units: SR"),
         "the THETA qualifier needs units RAD, MRAD or DEG"},
        {replaced("  - {name: THETA, units: RAD, value: '0.05-0.1'}\n", ""), "no polar angle"},
        {replaced("value: '0.05-0.1'", "value: '0.1-0.05'"), "the THETA range must satisfy"},
        {replaced("{low: 1.0, high: 1.5}", "{low: 1.0, high: abc}"),
         "t.yaml:5: independent_variables[0].values[1].high: expected a number, found \"abc\""},
        {replaced("{low: 1.0, high: 1.5}", "{low: 1.0}"),
         "independent_variables[0].values[1]: no \"high\""},
        {replaced("{low: 1.0, high: 1.5}", "{low: 1.5, high: 1.0}"),
         "the bin must satisfy 0 <= low < high"},
        {replaced("name: P, units: GEV/C", "name: PT, units: GEV/C"), "is a transverse momentum"},
        {replaced("name: P, units: GEV/C", "name: X, units: CM"),
         "the variable \"X\" (units \"CM\") is neither"},
        {replaced("  - {low: 1.0, high: 1.5}\n", ""),
         "dependent_variables[0]: has 2 values, the momentum variable 1"},
        {replaced("value: 0.5\n", "value: .inf\n"),
         "dependent_variables[0].values[1].value: expected a number"},
        {replaced("value: 0.5\n", "value: [1]\n"),
         "dependent_variables[0].values[1].value: expected a single value"},
        {replaced("{symerror: 0.05}", "{sym: 0.05}"),
         "an error needs \"symerror\" or \"asymerror\""},
        {replaced("{symerror: 0.05}", "{asymerror: {plus: ''}}"), "no \"minus\""},
        {replaced("{symerror: 0.05}", "{asymerror: {plus: '', minus: ''}}"),
         "an asymerror with neither side"},
        {replaced("errors: [{symerror: 0.1}]", "errors: 5"),
         "dependent_variables[0].values[0].errors: expected a list"},
        {good, "--region las: angle bin 0.05-0.1 rad is not one of the nine large-angle rows",
         [] {
             ImportOverrides o;
             o.region = Region::las;
             return o;
         }()},
    };
    for (const Case& c : cases) {
        const TableRead r = parseyaml(c.text, "t.yaml", c.o).table;
        if (c.message.empty()) {
            EXPECT_FALSE(r.error) << *r.error;
            continue;
        }
        ASSERT_TRUE(r.error) << c.message;
        EXPECT_NE(r.error->find(c.message), std::string::npos)
            << "got: " << *r.error << "\nwanted: " << c.message;
        EXPECT_TRUE(r.sets.empty());
    }
}

namespace {

// A table that is no cross-section (yields against beam momentum) read as numbers:
// points and bins, error sources in quadrature, a percentage, an asymmetric error.
TEST(HepDataPlain, AnyTableAsNumbers) {
    const PlainTable t = parseplaintable(
        "independent_variables:\n"
        "- header: {name: PLAB, units: GEV/C}\n"
        "  values: [{value: 3}, {low: 4.5, high: 5.5}]\n"
        "dependent_variables:\n"
        "- header: {name: YIELD, units: GEV**-1}\n"
        "  qualifiers: [{name: RE, value: P TA --> PI+ X}]\n"
        "  values:\n"
        "  - {value: 0.02, errors: [{symerror: 0.003}, "
        "{symerror: 20%}]}\n"
        "  - {value: 0.01, errors: [{asymerror: {plus: 0.002, "
        "minus: -0.001}}]}\n",
        "y.yaml");
    ASSERT_FALSE(t.error) << *t.error;
    ASSERT_EQ(t.independent.size(), 1u);
    ASSERT_EQ(t.dependent.size(), 1u);
    const PlainVariable &p = t.independent[0], &y = t.dependent[0];
    EXPECT_EQ(p.name, "PLAB");
    EXPECT_EQ(p.units, "GEV/C");
    EXPECT_EQ(p.values[0], 3.0);
    EXPECT_TRUE(std::isnan(p.low[0]));
    EXPECT_TRUE(std::isnan(p.values[1]));
    EXPECT_EQ(p.low[1], 4.5);
    EXPECT_EQ(p.high[1], 5.5);
    EXPECT_EQ(y.units, "GEV**-1");
    ASSERT_EQ(y.qualifiers.size(), 1u);
    EXPECT_EQ(y.qualifiers[0].second, "P TA --> PI+ X");
    EXPECT_EQ(y.values, (std::vector<double>{0.02, 0.01}));
    EXPECT_DOUBLE_EQ(y.errors[0], 0.005);  // 0.003 and 0.004 in quadrature
    EXPECT_DOUBLE_EQ(y.errors[1], 0.0015);
    EXPECT_TRUE(y.asymmetric);
}

TEST(HepDataPlain, BadTablesAreNamed) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"independent_variables:\n- header: {name: X}\n  values: [{value: 1}, {value: 2}]\n"
         "dependent_variables:\n- header: {name: Y}\n  values: [{value: 1}]\n",
         "t.yaml:6: dependent_variables[0].values: 1 values where the first variable has 2"},
        {"independent_variables: []\ndependent_variables: []\n",
         "t.yaml:1: no independent variable"},
        {"independent_variables:\n- header: {name: X}\n  values: [{value: x}]\n"
         "dependent_variables: []\n",
         "t.yaml:3: independent_variables[0].values[0].value: expected a number"},
        {"a: [\n", "t.yaml:2:1: not readable as YAML"},
        {"--- {a: 1}\n--- {b: 2}\n", "t.yaml: expected one YAML document"},
    };
    for (const auto& c : cases) {
        const PlainTable t = parseplaintable(c.text, "t.yaml");
        ASSERT_TRUE(t.error) << c.text;
        EXPECT_EQ(t.error->rfind(c.says, 0), 0u) << *t.error;
    }
}

}  // namespace
