// plot draws every fit the fit command makes, with the same options: each page's
// parameter box, factor and chi-square are those fit prints for the same command
// line, and each option changes what is drawn; a global fit that does not converge is
// refused or drawn marked; options that do not go together are refused (status 2).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plot/plotfixture.h"

namespace {

using plottest::have;
using plottest::lines;
using plottest::quote;

// The text with every run of white space one space, and a space at each end, so that
// " c1 = 2.21 ± 0.09 " is found whole wherever pdftotext breaks the lines.
std::string words(const std::string& text) {
    return " " + std::regex_replace(text, std::regex("\\s+"), " ") + " ";
}

// What a page must show of a fit, read from the fit command's text: per data set its
// chi-square and bins, the parameter box lines (cN = value ± error, held ones without
// an error) and the set's factor.
struct Expected {
    std::set<std::string> params;  // " c1 = 2.21 ± 0.09 "
    // Per set " this set: χ² = 3472.7 over 246 bins " and " s(3 GeV/c) = 0.846 ± 0.022 ".
    std::vector<std::pair<std::string, std::string>> sets;
    std::string steps;  // ", 3 steps", as the source line gives them
};

Expected expected(const std::string& fittext) {
    Expected e;
    const std::regex param("^c_?([0-9])\\s+([-+.0-9e]+)\\s+(\\S+)");
    const std::regex factor("^s\\(([0-9]+) GeV/c\\)\\s+(\\S+)\\s+(\\S+)");
    const std::regex set("^([0-9]+) GeV/c pi[+-]\\s+([0-9]+)\\s+([0-9.]+)");
    std::map<std::string, std::string> factors;
    std::smatch m;
    for (const std::string& l : lines(fittext)) {
        if (l == "correlation:") break;  // its rows are named like the parameters
        if (std::regex_search(l, m, std::regex("^converged.* after ([0-9]+) iteration")))
            e.steps = ", " + m[1].str() + " steps";
        if (std::regex_search(l, m, param)) {
            const bool held = m[3] == "held";
            // The page typesets a negative value with a minus sign, not a hyphen.
            std::string value = m[2].str();
            if (value.front() == '-') value = "\u2212" + value.substr(1);
            e.params.insert(" c" + m[1].str() + " = " + value + (held ? "" : " ± " + m[3].str()) +
                            " ");
        } else if (std::regex_search(l, m, factor)) {
            factors[m[1]] =
                " s(" + m[1].str() + " GeV/c) = " + m[2].str() + " ± " + m[3].str() + " ";
        } else if (std::regex_search(l, m, set)) {
            char chi[64];
            std::snprintf(chi, sizeof chi, "%.1f", std::stod(m[3]));
            e.sets.push_back(
                {" this set: χ² = " + std::string(chi) + " over " + m[2].str() + " bins ",
                 factors.count(m[1]) ? factors[m[1]] : ""});
        }
    }
    return e;
}

struct Case {
    const char* name;
    bool global;
    std::vector<std::string> options;  // the same for fit and plot; SCRATCH/ the scratch folder
    std::vector<std::string> texts;    // on every page besides what fit prints
    const char* momentum = "8";        // of the single-set fit
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> cases() {
    return {
        {"Single", false, {}, {"least-squares fit (converged, "}},
        {"Fix", false, {"--fix", "c3=5"}, {"; --fix c3=5) from"}},
        {"Limit", false, {"--limit", "c2=0:0.8"}, {"(converged at a limit, ", "--limit c2=0:0.8"}},
        {"LimitsPhysicalAndFix",
         false,
         {"--limits", "physical", "--fix", "c8=9"},
         {"; physical limits, --fix c8=9) from"}},
        // A looser tolerance stops a step earlier, at the same values to their errors.
        {"Tolerance",
         false,
         {"--tolerance", "0.01"},
         {"least-squares fit (converged, 2 steps) from"}},
        // 3 GeV/c pi+ has both binnings; the fine one is read unless told.
        {"Binning", false, {"--binning", "coarse"}, {"least-squares fit (converged, "}, "3"},
        {"Correlated", false, {"--correlated"}, {"; correlated forward errors) from"}},
        {"StartFile", false, {"--params", "SCRATCH/start.dat"}, {") from start.dat"}},
        {"Global", true, {}, {"global fit of pi+ at 3, 5, 8, 12 GeV/c (984 bins) (converged, "}},
        {"GlobalNorm", true, {"--norm", "0.05"}, {"normalisation error 0.05 per set"}},
        {"GlobalNormFileMomenta",
         true,
         {"--norm-file", "SCRATCH/norm.txt", "--momenta", "5,8,12", "--scale-errors"},
         {"global fit of pi+ at 5, 8, 12 GeV/c (738 bins), normalisation errors from"}},
        {"GlobalBounded",
         true,
         {"--norm", "0.05", "--limit", "c2=0:0.7", "--correlated"},
         {"correlated forward errors,", "c2=0:0.7 (converged at a limit, "}},
    };
}

class FitPlots : public plottest::PlotFiles, public ::testing::WithParamInterface<Case> {
  protected:
    std::vector<std::string> withscratch(const std::vector<std::string>& a) {
        std::vector<std::string> out;
        for (std::string s : a) {
            if (s.rfind("SCRATCH/", 0) == 0) s = (scratch / s.substr(8)).string();
            out.push_back(s);
        }
        return out;
    }
    std::string fiterr;
    // What fit prints for the case's options, or for none; its standard error in
    // fiterr.
    Expected fitof(const Case& c, bool options) {
        std::vector<std::string> args = {"fit"};
        if (c.global)
            args.insert(args.end(), {"--global", "--charge", "plus"});
        else
            args.insert(args.end(),
                        {"--momentum", c.momentum, "--charge", "plus", "--method", "newton"});
        if (options)
            for (const std::string& s : withscratch(c.options)) args.push_back(s);
        EXPECT_EQ(pionfit(args), 0) << err;
        fiterr = err;
        return expected(out);
    }
};

TEST_P(FitPlots, DrawTheFitOfTheSameOptions) {
    if (!have("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    const Case& c = GetParam();
    std::ofstream(scratch / "norm.txt") << "5 plus 0.02\n8 plus free\n12 plus 0.1\n";
    std::filesystem::copy_file(data +
                                   "/FW_TaResults/fw_036_5gev_pr_Ta-rebin-fine-piplus/"
                                   "SWpar_Ta_OMEGA_5gev_pr_Ta-fine-piplus.dat",
                               scratch / "start.dat");
    const Expected fit = fitof(c, true);
    ASSERT_EQ(fit.params.size(), 7u) << out;
    ASSERT_FALSE(fit.steps.empty()) << out;
    const std::string said = fiterr;  // the moves of the start into the limits
    // Each option changes the fit it draws (the plain cases have none).
    if (!c.options.empty()) {
        const Expected plain = fitof(c, false);
        EXPECT_TRUE(plain.params != fit.params || plain.sets != fit.sets ||
                    plain.steps != fit.steps);
    }

    const std::filesystem::path pdf = scratch / "out.pdf";
    std::vector<std::string> args = {"plot", "--show-params", "--output", pdf.string()};
    if (c.global)
        args.insert(args.end(), {"--global", "--charge", "plus"});
    else
        args.insert(args.end(), {"--momentum", c.momentum, "--charge", "plus", "--fit"});
    for (const std::string& s : withscratch(c.options)) args.push_back(s);
    ASSERT_EQ(pionfit(args), 0) << err;
    EXPECT_EQ(err, said);
    ASSERT_EQ(sh("pdftotext " + quote(pdf.string()) + " -"), 0);
    std::vector<std::string> pages;
    std::istringstream text(out);
    for (std::string page; std::getline(text, page, '\f');)
        if (page.find_first_not_of(" \n") != std::string::npos) pages.push_back(words(page));
    ASSERT_EQ(pages.size(), c.global ? fit.sets.size() : 1u);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const std::string& page = pages[k];
        for (const std::string& p : fit.params) EXPECT_NE(page.find(p), std::string::npos) << p;
        for (const std::string& t : c.texts) EXPECT_NE(page.find(t), std::string::npos) << t;
        EXPECT_NE(page.find(fit.steps), std::string::npos) << fit.steps;
        EXPECT_NE(page.find("model at mid angle, ±1σ"), std::string::npos);
        if (!c.global) continue;
        // The sets in the order fit prints them, each with its own chi-square and factor.
        const auto& [chisquare, factor] = fit.sets[k];
        EXPECT_NE(page.find(chisquare), std::string::npos) << chisquare;
        if (!factor.empty()) {
            EXPECT_NE(page.find(factor), std::string::npos) << factor;
        }
        EXPECT_EQ(page.find(" s(") != std::string::npos, !factor.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Plot, FitPlots, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // after "plot"
    const char* output;             // in the scratch folder
    int status;
    std::vector<std::string> errlines;  // standard error
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

const std::string unconverged =
    "pionfit: plot: the global fit of pi+ at 3, 5, 8, 12 GeV/c did not converge: iteration "
    "limit reached after 1 step";

std::vector<Refusal> refusals() {
    const auto line = [](const std::string& line) {
        return std::vector<std::string>{"pionfit: plot: " + line};
    };
    const std::vector<std::string> set8 = {"--momentum", "8", "--charge", "plus"};
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> global = {"--global", "--charge", "plus"};
    return {
        {"BoundsNeedAFit", with(set8, {"--limits", "physical"}), "a.pdf", 2,
         line("--limits needs --fit or --global")},
        {"FixNeedsAFit", with(set8, {"--fix", "c3=5"}), "a.pdf", 2,
         line("--fix needs --fit or --global")},
        {"CorrelatedNeedsAFit", with(set8, {"--correlated"}), "a.pdf", 2,
         line("--correlated needs --fit or --global")},
        {"UnconvergedNeedsAFit", with(set8, {"--allow-unconverged"}), "a.pdf", 2,
         line("--allow-unconverged needs --fit or --global")},
        {"NormNeedsGlobal", with(set8, {"--fit", "--norm", "0.05"}), "a.pdf", 2,
         line("--norm needs --global")},
        {"MomentaNeedGlobal",
         {"--all", "--momenta", "5,8"},
         "a.pdf",
         2,
         line("--momenta needs --global")},
        {"GlobalIsAFitOfItsOwn", with(global, {"--fit"}), "a.pdf", 2,
         line("--global draws the global fit; --fit fits each data set alone")},
        {"GlobalNeedsACharge", {"--global"}, "a.pdf", 2, line("--global needs --charge")},
        {"GlobalTakesMomenta", with(global, {"--momentum", "8"}), "a.pdf", 2,
         line("--global takes --momenta, not --momentum")},
        {"GlobalPagesNeedAPdf", global, "a.png", 2,
         line("--global draws a page per data set and needs a .pdf output, or one set with "
              "--momenta")},
        {"GlobalFixReadOnce",
         with(global, {"--fix", "c9=1"}),
         "a.pdf",
         2,
         {"pionfit: --fix c9=1: expected c1, c2, c3, c4, c6, c7 or c8, then '=' and a value"}},
        {"GlobalUnconvergedRefused",
         with(global, {"--iterations", "1"}),
         "a.pdf",
         1,
         {unconverged,
          "pionfit: plot: 1 fit did not converge; nothing written (--allow-unconverged draws "
          "them, marked)"}},
    };
}

class Refused : public plottest::PlotFiles, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, NothingWritten) {
    const Refusal& r = GetParam();
    const std::filesystem::path file = scratch / r.output;
    std::vector<std::string> args = {"plot"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.insert(args.end(), {"--output", file.string()});
    EXPECT_EQ(pionfit(args), r.status) << err;
    EXPECT_EQ(lines(err), r.errlines) << err;
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(Plot, Refused, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return i.param.name; });

using GlobalPlot = plottest::PlotFiles;

// Allowed, a global fit that did not converge is drawn marked on every page: no
// errors in the box (the factor's neither), no band.
TEST_F(GlobalPlot, UnconvergedFitDrawnMarked) {
    if (!have("pdftotext")) GTEST_SKIP() << "no poppler-utils";
    const std::filesystem::path pdf = scratch / "out.pdf";
    ASSERT_EQ(pionfit({"plot", "--global", "--charge", "plus", "--norm", "0.05", "--iterations",
                       "1", "--allow-unconverged", "--show-params", "--output", pdf.string()}),
              0)
        << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(sh("pdftotext " + quote(pdf.string()) + " -"), 0);
    const std::string text = words(out);
    std::size_t marks = 0;
    for (std::size_t at = text.find("not converged, parameters: global fit of pi+");
         at != std::string::npos; at = text.find("not converged, parameters: global fit", at + 1))
        ++marks;
    EXPECT_EQ(marks, 4u);
    EXPECT_NE(text.find("(iteration limit reached, 1 steps)"), std::string::npos);
    EXPECT_NE(text.find("model at mid angle, fit not converged"), std::string::npos);
    EXPECT_NE(text.find(" s(3 GeV/c) = "), std::string::npos);
    EXPECT_EQ(text.find("±1σ"), std::string::npos);
    EXPECT_EQ(text.find(" ± "), std::string::npos);
}

}  // namespace
