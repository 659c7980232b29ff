// A fit that stops before it converges is never shown as a fit: plot names each such
// set and writes nothing, unless --allow-unconverged, which draws it marked and
// without errors. The sample's fits cannot converge in one Newton step.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plot/plotfixture.h"
#include "tests/plot/readback.h"

namespace {

using plottest::have;
using plottest::lines;
using plottest::quote;

struct Case {
    const char* name;
    std::vector<std::string> args;  // after "plot", before --output
    int status;
    std::vector<std::string> errlines;  // each a whole line of standard error, in order
    std::vector<std::string> texts;     // on the pages
    std::vector<std::string> absent;    // nowhere on the pages
    int boxerrors;  // parameter lines with an error in the box; -1: not looked at
};

const std::string one = "least-squares fit (iteration limit reached, 1 steps)";
const std::string refusal =
    " did not converge; nothing written (--allow-unconverged draws them, marked)";

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string line(const std::string& set) {
    return "pionfit: plot: the fit of " + set +
           " did not converge: iteration limit reached after 1 step";
}

std::vector<Case> cases() {
    const std::vector<std::string> set8 = {"--momentum", "8", "--charge", "plus"};
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> unconv = {"--fit", "--iterations", "1", "--show-params"};
    std::vector<std::string> all;
    for (const char* set : {"3 GeV/c pi+", "3 GeV/c pi-", "5 GeV/c pi+", "5 GeV/c pi-",
                            "8 GeV/c pi+", "8 GeV/c pi-", "12 GeV/c pi+", "12 GeV/c pi-"})
        all.push_back(line(set));
    all.push_back("pionfit: plot: 8 fits" + refusal);
    return {
        {"OneSetRefused",
         with(set8, unconv),
         1,
         {line("8 GeV/c pi+"), "pionfit: plot: 1 fit" + refusal},
         {},
         {},
         -1},
        {"AllSetsRefused", with({"--all"}, unconv), 1, all, {}, {}, -1},
        {"NoStepsIsNoRequest",
         with(set8, {"--fit", "--iterations", "0"}),
         2,
         {"pionfit: --iterations: expected a whole number from 1 to 2147483647, not \"0\"",
          "Usage: pionfit plot [OPTIONS]", "Run 'pionfit plot --help' for more information."},
         {},
         {},
         -1},
        {"OneSetAllowedIsMarkedWithoutErrors",
         with(with(set8, unconv), {"--allow-unconverged"}),
         0,
         {},
         {"not converged, parameters: " + one, "model at mid angle, fit not converged",
          "converged: values only"},
         {"parameters ± 1σ", "model at mid angle, ±1σ"},
         0},
        {"AllSetsAllowedMarkTheYields",
         with(with({"--all"}, unconv), {"--allow-unconverged"}),
         0,
         {},
         {"model of a fit that did not converge (no error)", "not converged, parameters: " + one},
         {"parameters ± 1σ"},
         0},
        // The same page of a fit that converges: errors, band, no mark.
        {"ConvergedFitKeepsItsErrors",
         with(set8, {"--fit", "--show-params"}),
         0,
         {},
         {"parameters ± 1σ", "model at mid angle, ±1σ"},
         {"not converged"},
         7},
    };
}

class Unconverged : public plottest::PlotFiles, public ::testing::WithParamInterface<Case> {};

TEST_P(Unconverged, IsRefusedOrDrawnMarked) {
    if (!have("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    const Case& c = GetParam();
    const std::filesystem::path pdf = scratch / "out.pdf";
    std::vector<std::string> args = {"plot"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--output", pdf.string()});
    ASSERT_EQ(pionfit(args), c.status) << err;
    if (c.status != 0) {
        EXPECT_EQ(lines(err), c.errlines) << err;
        EXPECT_FALSE(std::filesystem::exists(pdf));
        EXPECT_TRUE(leftovers().empty());
        return;
    }
    EXPECT_EQ(err, "");
    ASSERT_EQ(sh("pdftotext " + quote(pdf.string()) + " -"), 0);
    const std::string text = out;
    for (const std::string& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << t;
    for (const std::string& t : c.absent) EXPECT_EQ(text.find(t), std::string::npos) << t;
    // The box's lines "c1 = 2.103" or "c1 = 2.10 ± 0.03", seven a page.
    const std::regex param("(^|\\s)c[0-9] = ");
    int values = 0, errors = 0;
    for (const std::string& l : lines(text))
        if (std::regex_search(l, param)) {
            ++values;
            errors += l.find("±") != std::string::npos;
        }
    EXPECT_GE(values, 7);
    EXPECT_EQ(values % 7, 0);
    EXPECT_EQ(errors, c.boxerrors);
}

INSTANTIATE_TEST_SUITE_P(Plot, Unconverged, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

}  // namespace
