// A fit's result record as text and JSON: each value shown to the precision of its
// error (a table of values through the whole formatter) and the profile offsets
// beside it at the value's decimal place, the units of the parameters, the table of
// every data set within a terminal's 100 columns, and the names and units beside the
// parameters in JSON.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datafiles/datasetid.h"
#include "pionfit/fitformat.h"

namespace {

using analysis::DataSetFit;

struct Shown {
    double value, error;  // error 0: none
    const char *text, *errortext;
};

// A converged Newton fit of 8 GeV/c pi- with these parameters and errors.
DataSetFit fitof(const std::vector<Shown>& c, datafiles::DataSetId set = {8, 1}) {
    DataSetFit f;
    f.set = set;
    f.method = analysis::FitMethod::newton;
    f.assessed = true;
    numerics::FitResult& r = f.solver;
    r.status = numerics::FitStatus::converged;
    r.iterations = 4;
    r.chisquare = 275.3740584;
    r.nresiduals = 246;
    r.ndf = 239;
    r.pvalue = 0.05302;
    r.haserrors = true;
    r.correlation = numerics::Matrix(7, 7);
    for (int i = 0; i < 7; ++i) r.correlation[i][i] = 1.0;
    for (const Shown& s : c) {
        r.params.push_back(s.value);
        r.errors.push_back(s.error);
    }
    f.yield = analysis::FitYield{0.011580623, 0.000125347};
    return f;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

const std::vector<Shown> table = {
    {2.1003851680111367, 0.0958929, "2.10", "0.10"},     // 959: up to 0.10
    {0.95159645466191256, 0.0233471, "0.952", "0.023"},  // 233: two digits
    {4.938897808453719, 0.0698746, "4.94", "0.07"},      // 699: one digit
    {-0.00421, 0.00113, "-0.0042", "0.0011"},            // negative value
    {12345.678, 567.0, "12300", "600"},                  // places above the unit
    {9.3510315676582234, 0.555958, "9.4", "0.6"},        //
    {0.058301430919994124, 0.0, "0.0583014", "-"},       // no error: six digits
};

TEST(FitText, EachValueToThePrecisionOfItsError) {
    const std::vector<std::string> out = lines(pionfit::fitresulttext(fitof(table)));
    std::size_t at = 0;
    while (at < out.size() &&
           words(out[at]) != std::vector<std::string>{"parameter", "value", "error", "unit"})
        ++at;
    ASSERT_LT(at + 7, out.size()) << pionfit::fitresulttext(fitof(table));
    const char* names[] = {"c1", "c2", "c3", "c4", "c6", "c7", "c8"};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::vector<std::string> w = words(out[at + 1 + i]);
        ASSERT_GE(w.size(), 3u) << out[at + 1 + i];
        EXPECT_EQ(w[0], names[i]);
        EXPECT_EQ(w[1], table[i].text) << names[i];
        EXPECT_EQ(w[2], table[i].errortext) << names[i];
    }
    // c_1 and c_6 carry their units; the pure numbers none.
    const auto endswith = [](const std::string& line, const std::string& end) {
        return line.size() >= end.size() &&
               line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_TRUE(endswith(out[at + 1], "  b/(GeV/c sr)")) << out[at + 1];
    EXPECT_TRUE(endswith(out[at + 5], "  1/(GeV/c rad)")) << out[at + 5];
    EXPECT_EQ(words(out[at + 2]).size(), 3u) << out[at + 2];
    // The fit yield too: 0.000125 keeps two digits.
    EXPECT_NE(pionfit::fitresulttext(fitof(table)).find("fit yield 0.01158 +- 0.00013\n"),
              std::string::npos);
}

// The profile column beside each value: every offset at the decimal place of the value
// as shown (its parabolic error's rounding), a side not found in words, and four
// significant digits for a parameter without an error; JSON keeps every digit.
TEST(FitText, ProfileOffsetsAtTheDecimalPlaceOfTheValue) {
    using numerics::SideStatus;
    struct Profiled {
        double up, down;  // offsets of the sides, down negative
        SideStatus upstatus;
        const char* column;
    };
    // One row per parameter of table, in its order.
    const Profiled rows[] = {
        {0.104372, -0.0912, SideStatus::found, "+0.10 -0.09"},                 // 0.10: two places
        {0.0245671, -0.02201, SideStatus::found, "+0.025 -0.022"},             // 0.023: three
        {0.0712, -0.0649, SideStatus::found, "+0.07 -0.06"},                   // 0.07: two
        {0.00125, -0.00098, SideStatus::found, "+0.0013 -0.0010"},             // 0.0011: four
        {612.3, -540.0, SideStatus::found, "+600 -500"},                       // 600: hundreds
        {0.61, -0.48, SideStatus::atlimit, "+[at limit] -0.5"},                // a side not found
        {0.001234567, -0.0009876, SideStatus::found, "+0.001235 -0.0009876"},  // no error
    };
    DataSetFit f = fitof(table);
    numerics::ProfileErrors e;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        numerics::ProfileInterval iv;
        iv.parameter = int(i);
        iv.upper.status = rows[i].upstatus;
        iv.upper.t = rows[i].up;
        iv.lower.status = SideStatus::found;
        iv.lower.t = rows[i].down;
        e.intervals.push_back(iv);
    }
    e.restarts = 1;
    e.restartchisquares = {290.1740989};
    f.minos = e;
    const std::string text = pionfit::fitresulttext(f);
    EXPECT_NE(text.find("\nprofiling found a chi-square below the fit's 290.1740989: the fit was "
                        "restarted from there\n"),
              std::string::npos)
        << text;
    const std::vector<std::string> out = lines(text);
    std::size_t at = 0;
    while (at < out.size() &&
           out[at].find("profile 68.27 %, Δχ² = 1 (+up -down)") == std::string::npos)
        ++at;
    ASSERT_LT(at + std::size(rows), out.size()) << text;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string line = out[at + 1 + i] + " ";
        EXPECT_NE(line.find(std::string("  ") + rows[i].column + " "), std::string::npos) << line;
    }
    const pionfit::Json j = pionfit::fitjson(f);
    EXPECT_EQ(j["minos"][0][1].get<double>(), 0.104372);
    EXPECT_EQ(j["minos"][4][0].get<double>(), -540.0);
}

TEST(FitText, SteepestWithoutErrorsNamesTheUnitOfC1) {
    DataSetFit f = fitof(table);
    f.method = analysis::FitMethod::steepest;
    f.assessed = false;
    EXPECT_EQ(pionfit::fitresulttext(f),
              "parameters (c1 [b/(GeV/c sr)]): c1=2.10039 c2=0.951596 c3=4.9389 "
              "c4=-0.00421 c6=12345.7 c7=9.35103 c8=0.0583014\n");
}

TEST(FitText, StepsSayWhatTheyDidInAWord) {
    analysis::FitStep s;
    s.iteration = 3;
    s.chisquare = 275.37434958437;
    s.edm = 0.000278308;
    s.laststep = 0.0217365385;
    const struct {
        analysis::FitMethod method;
        int result;
        const char* word;
    } cases[] = {
        {analysis::FitMethod::newton, 0, "moved"},   {analysis::FitMethod::newton, 1, "stalled"},
        {analysis::FitMethod::steepest, 0, "moved"}, {analysis::FitMethod::steepest, 1, "stalled"},
        {analysis::FitMethod::steepest, 2, "flat"},
    };
    for (const auto& c : cases) {
        s.result = c.result;
        const std::vector<std::string> w = words(pionfit::fitsteptext(c.method, s));
        ASSERT_EQ(w.size(), 4u);
        EXPECT_EQ(w[0], "3");
        EXPECT_EQ(w[1], c.word);
    }
}

TEST(FitTable, EveryDataSetWithinAHundredColumns) {
    std::vector<DataSetFit> fits;
    for (datafiles::DataSetId set : datafiles::alldatasets) fits.push_back(fitof(table, set));
    fits.back().solver.haserrors = false;  // one without errors: values alone
    fits.back().solver.status = numerics::FitStatus::singular;
    const std::string text = pionfit::fittable(fits);
    const std::vector<std::string> out = lines(text);
    int blocks = 0;
    std::size_t widest = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        widest = std::max(widest, out[i].size());
        if (out[i].rfind("data set", 0) != 0) continue;
        ++blocks;
        ASSERT_LE(i + 8, out.size());
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(out[i + 1 + k].rfind(datafiles::datasetlabel(fits[k].set), 0), 0u)
                << out[i + 1 + k];
    }
    EXPECT_LE(widest, 100u) << text;  // a terminal of 100 columns
    EXPECT_GE(blocks, 2) << text;
    for (const char* part : {"c1 [b/(GeV/c sr)]", "2.10 +- 0.10", "12300 +- 600", "275.37/239",
                             "0.01158 +- 0.00013", "converged", "singular"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("minima"), std::string::npos) << text;  // no search: no column

    // After a search, a column of the minima found, still within the 100 columns.
    for (DataSetFit& f : fits) f.minima = {8, 3, {76.6138714, 359.0742041, 442.368}};
    fits[1].minima.chisquares = {127.71};
    const std::string searched = pionfit::fittable(fits);
    for (const std::string& line : lines(searched)) EXPECT_LE(line.size(), 100u) << line;
    EXPECT_NE(searched.find("  minima\n"), std::string::npos) << searched;
    EXPECT_NE(searched.find("  3, next +282.46\n"), std::string::npos) << searched;
    EXPECT_NE(searched.find("  1\n"), std::string::npos) << searched;

    // The wide table: a header, then one line per set as it ends.
    EXPECT_EQ(lines(pionfit::fitwideheader()).size(), 1u);
    EXPECT_NE(pionfit::fitwideheader().find(" c1 [b/(GeV/c sr)] "), std::string::npos);
    EXPECT_EQ(lines(pionfit::fitwideline(fits[0])).size(), 1u);
    EXPECT_GT(pionfit::fitwideline(fits[0]).size(), pionfit::tablewidth);
}

// What a search of several starts found, in a line and in JSON.
TEST(FitText, MinimaFoundInOneLine) {
    struct Case {
        numerics::MinimaFound found;
        const char* text;
    };
    const Case cases[] = {
        {{1, 0, {76.61}}, ""},
        {{8, 0, {76.61}}, "8 starts: no other minimum"},
        {{8, 0, {}}, "8 starts: none converged"},
        {{8, 0, {76.61, 82.63}}, "8 starts: 1 other minimum, 6.02 above"},
        {{16, 5, {76.6138714, 359.0742041, 442.368}},
         "16 starts: 2 other minima, the nearest 282.46 above; the lowest from spread start 5"},
    };
    for (const Case& c : cases) EXPECT_EQ(pionfit::minimatext(c.found), c.text);
    EXPECT_TRUE(analysis::minimajson(cases[0].found).is_null());
    EXPECT_EQ(analysis::minimajson(cases[4].found).dump(),
              R"({"starts":16,"chisquares":[76.6138714,359.0742041,442.368],"beststart":5})");
    EXPECT_EQ(analysis::minimajson(cases[2].found).dump(),
              R"({"starts":8,"chisquares":[],"beststart":0})");

    // In the text of a Newton fit, after the line of its result.
    DataSetFit f = fitof(table);
    f.minima = cases[4].found;
    const std::vector<std::string> out = lines(pionfit::fitresulttext(f));
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0].rfind("converged after 4 iterations", 0), 0u) << out[0];
    EXPECT_EQ(out[1], cases[4].text);
    f.minima = cases[0].found;
    EXPECT_EQ(lines(pionfit::fitresulttext(f))[1].rfind("ndf ", 0), 0u);
}

TEST(FitJson, NamesAndUnitsBesideTheParameters) {
    const pionfit::Json j = pionfit::fitjson(fitof(table));
    EXPECT_EQ(j["names"], pionfit::Json::parse(R"(["c1","c2","c3","c4","c6","c7","c8"])"));
    EXPECT_EQ(j["units"],
              pionfit::Json::parse(R"j(["b/(GeV/c sr)","","","","1/(GeV/c rad)","",""])j"));
    // Every digit: the value itself, not its rounded text.
    EXPECT_EQ(j["params"][0].get<double>(), 2.1003851680111367);
}

}  // namespace
