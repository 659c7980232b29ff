// A global fit's whole result in its parameter files (each set's factor folded into
// c_1, so that every reader draws the model fitted to that set's data), and the
// warnings of fits whose answers need care: a factor pulled far from 1, a parameter
// on a cap of the physical limits. On the sample and on the published tables.
#include <cstdio>
#include <cstdlib>

#include "tests/datafiles/publishedtables.h"
#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

class Carried : public PionFit {
  protected:
    // The published tables imported as the build imports them.
    fs::path published() {
        const fs::path folder = scratch / "published";
        std::vector<std::string> args = publishedtables();
        args.insert(args.begin(), {"import", "--out", folder.string(), "--probmap",
                                   (data / "pimuProbMap.dat").string()});
        const Outcome imported = run(args);
        EXPECT_EQ(imported.status, 0) << imported.err;
        return folder;
    }
    // The chi-square pionfit plot puts in the title of the page of set gevc pi-
    // drawn from the folder (with --params file, when given), as printed.
    std::string plotted(const fs::path& folder, int gevc, const std::string& file) {
        const fs::path pdf = scratch / "page.pdf";
        std::vector<std::string> args = {"--data",     folder.string(),      "plot",
                                         "--momentum", std::to_string(gevc), "--charge",
                                         "minus",      "--output",           pdf.string()};
        if (!file.empty()) args.insert(args.end(), {"--params", file});
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const fs::path text = scratch / "page.txt";
        const std::string command = "pdftotext '" + pdf.string() + "' '" + text.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const std::string all = slurp(text);
        const std::string key = "χ²/ndf = ";
        const std::size_t at = all.find(key);
        if (at == std::string::npos) return "none in: " + all;
        return all.substr(at + key.size(), all.find('/', at + key.size()) - at - key.size());
    }
};

std::string onedecimal(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", x);
    return buffer;
}

// After fit --global --norm --write-params into the data folder, report, plot and
// plot --params see each set's own chi-square of the fit: the parameter file holds
// the set's factor times the shared c_1 (every digit) and says so in its comments.
TEST_F(Carried, GlobalFactorsReachEveryReaderOfTheParameterFiles) {
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no poppler-utils";
    for (const fs::path& folder : {data, published()}) {
        SCOPED_TRACE(folder.string());
        const Outcome fit = run({"--data", folder.string(), "fit", "--global", "--charge", "minus",
                                 "--limits", "physical", "--norm", "0.05", "--json",
                                 "--write-params", folder.string(), "--force"});
        ASSERT_EQ(fit.status, 0) << fit.err;
        const Json j = Json::parse(fit.out);
        const Outcome report = run({"--data", folder.string(), "report", "--json"});
        ASSERT_EQ(report.status, 0) << report.err;
        const Json r = Json::parse(report.out);
        double furthest = 1.0;  // the factor furthest from 1
        for (std::size_t k = 0; k < j["sets"].size(); ++k) {
            const int gevc = j["sets"][k]["momentum"];
            const double chisquare = j["sets"][k]["chisquare"];
            const double factor = j["norms"][k]["factor"];
            if (std::fabs(factor - 1.0) > std::fabs(furthest - 1.0)) furthest = factor;
            SCOPED_TRACE(gevc);
            bool seen = false;
            for (const Json& s : r["datasets"])
                if (s["momentum"] == gevc && s["charge"] == "minus") {
                    seen = true;
                    EXPECT_NEAR(s["chisquare"]["total"].get<double>(), chisquare, 1e-9 * chisquare);
                    // The file's c_1 is the factor times the shared c_1, to the last digit.
                    EXPECT_NEAR(s["params"][0].get<double>(), factor * j["params"][0].get<double>(),
                                4e-16 * s["params"][0].get<double>());
                }
            EXPECT_TRUE(seen);
            std::string file;
            for (auto binning : {datafiles::Binning::fine, datafiles::Binning::coarse})
                if (file.empty() || !fs::exists(file))
                    file =
                        datafiles::swparpath((folder / "FW_TaResults").string(), gevc, 1, binning);
            const std::string text = slurp(file);
            EXPECT_NE(text.find("\n# c_1 above is this data set's normalisation factor "),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("\n# errors of c_1 [mb/(GeV/c sr)] c_2 c_3 c_4 c_6 c_7 c_8 (c_1 "
                                "the shared one, not the c_1 above):"),
                      std::string::npos);
            if (gevc != 3) continue;  // one page each way is enough
            EXPECT_EQ(plotted(folder, gevc, ""), onedecimal(chisquare));
            EXPECT_EQ(plotted(folder, gevc, file), onedecimal(chisquare));
        }
        // Without the factor the readers would see another model: the test can tell.
        EXPECT_GT(std::fabs(furthest - 1.0), 0.2);
        // The global fit of the same sets with the same factors, as yield runs it, starts
        // where the written fit ended and ends there: each set's chi-square is the fit's.
        std::vector<std::string> again = {"--data",   folder.string(), "yield",    "--global",
                                          "--charge", "minus",         "--limits", "physical",
                                          "--norm",   "0.05",          "--json"};
        const Outcome yield = run(again);
        ASSERT_EQ(yield.status, 0) << yield.err;
        const Json y = Json::parse(yield.out)["yields"][0]["fit"];
        EXPECT_EQ(y["start"]["source"], "the global fit its parameter files hold");
        ASSERT_EQ(y["sets"].size(), j["sets"].size());
        for (std::size_t k = 0; k < j["sets"].size(); ++k) {
            const double chisquare = j["sets"][k]["chisquare"];
            EXPECT_NEAR(y["sets"][k]["chisquare"].get<double>(), chisquare, 1e-9 * chisquare);
            EXPECT_NEAR(y["norms"][k]["factor"].get<double>(),
                        j["norms"][k]["factor"].get<double>(), 1e-12);
        }
        // Without the factors the files hold, the fit starts from a parameter file as ever.
        again.erase(again.begin() + 8, again.begin() + 10);
        const Outcome other = run(again);
        ASSERT_EQ(other.status, 0) << other.err;
        EXPECT_EQ(
            Json::parse(other.out)["yields"][0]["fit"]["start"]["source"].get<std::string>().rfind(
                "the parameter file of ", 0),
            0u);
    }
}

// The pulls of the published pi- factors, as measured: 3 GeV/c -10.3, 5 GeV/c -4.0,
// 8 GeV/c 1.8, 12 GeV/c 5.0. Each factor beyond --norm-pull-limit is warned on standard
// error and in the JSON, by name and with its pull; the sample's pi+ with a wide error
// has none.
TEST_F(Carried, FactorsFarFromOneAreWarned) {
    const fs::path folder = published();
    const struct {
        std::vector<std::string> limit;
        std::vector<std::string> warned;
    } cases[] = {
        {{},
         {"s(3 GeV/c) = 0.4838 lies 10.3 standard deviations below 1 (its error 0.05, warned "
          "beyond 3)",
          "s(5 GeV/c) = 0.7981 lies 4.04 standard deviations below 1",
          "s(12 GeV/c) = 1.249 lies 4.98 standard deviations above 1"}},
        {{"--norm-pull-limit", "5"},
         {"s(3 GeV/c) = 0.4838 lies 10.3 standard deviations below 1 (its error 0.05, warned "
          "beyond 5)"}},
        {{"--norm-pull-limit", "10.4"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--data",   folder.string(), "fit",      "--global",
                                         "--charge", "minus",         "--limits", "physical",
                                         "--norm",   "0.05",          "--json"};
        args.insert(args.end(), c.limit.begin(), c.limit.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Json j = Json::parse(r.out);
        SCOPED_TRACE(c.limit.empty() ? "default" : c.limit[1]);
        ASSERT_EQ(j["warnings"].size(), c.warned.size()) << j["warnings"];
        for (std::size_t k = 0; k < c.warned.size(); ++k) {
            const std::string w = j["warnings"][k];
            EXPECT_NE(w.find(c.warned[k]), std::string::npos) << w;
            EXPECT_NE(r.err.find("pionfit: warning: " + w + "\n"), std::string::npos) << r.err;
        }
        if (c.warned.empty()) {
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        }
    }
    const Outcome clean = run({"--data", data.string(), "fit", "--global", "--charge", "plus",
                               "--limits", "physical", "--norm", "0.2", "--json"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(Json::parse(clean.out)["warnings"], Json::array());
    EXPECT_EQ(clean.err, "");
}

// With c_3 held at 100 and c_4 at 1 the model is e^-100 at the beam momentum, and the
// data ask for far more than the cap of c_1 (100 b/(GeV/c sr)): c_1 ends there and is
// warned; c_3 held on its cap, c_7 on its physical boundary 1 and the parameters on 0
// are not. The same set fitted freely within the limits has no warning.
TEST_F(Carried, ParametersOnACapOfThePhysicalLimitsAreWarned) {
    const std::vector<std::string> base = {"--data", data.string(), "fit", "--momentum", "3",
                                           "--charge", "plus", "--method", "newton", "--limits",
                                           "physical",
                                           // the usual start's fit: the search finds a
                                           // minimum with a second parameter on a cap
                                           "--starts", "1"};
    std::vector<std::string> capped = base;
    capped.insert(capped.end(), {"--fix", "c3=100", "--fix", "c4=1"});
    const std::string cap =
        "c1 ends on 100 b/(GeV/c sr), a cap of its physical range and no physical boundary: the "
        "data do not bound it";
    const Outcome text = run(capped);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.err.find("pionfit: warning: " + cap + "\n"), std::string::npos) << text.err;
    capped.push_back("--json");
    const Outcome json = run(capped);
    ASSERT_EQ(json.status, 0) << json.err;
    const Json j = Json::parse(json.out);
    EXPECT_EQ(j["status"], "converged at a limit");
    EXPECT_EQ(j["params"][0], 100.0);
    EXPECT_EQ(j["params"][5], 1.0);
    EXPECT_EQ(j["warnings"], Json::array({cap}));

    std::vector<std::string> free = base;
    free.push_back("--json");
    const Outcome clean = run(free);
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(Json::parse(clean.out)["warnings"], Json::array());
    EXPECT_EQ(clean.err, "");

    // fit --all: each set's own list, and its label on standard error.
    capped[3] = "--all";
    capped.erase(capped.begin() + 4, capped.begin() + 7);  // --all takes no momentum or charge
    const Outcome all = run(capped);
    ASSERT_EQ(all.status, 0) << all.err;
    const Json a = Json::parse(all.out);
    ASSERT_EQ(a["fits"].size(), 8u);
    for (const Json& f : a["fits"]) {
        ASSERT_TRUE(f.contains("warnings"));
        const bool oncap = f["params"][0] == 100.0;
        EXPECT_EQ(f["warnings"], oncap ? Json::array({cap}) : Json::array());
    }
    EXPECT_NE(all.err.find("pionfit: warning: 3 GeV/c pi+: " + cap + "\n"), std::string::npos)
        << all.err;
}

// --norm-pull-limit takes a number above 0, and only where a fit is global with factors.
TEST_F(Carried, NormPullLimitIsRefusedWhereItCannotApply) {
    const std::string d = data.string();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--data", d, "fit", "--global", "--charge", "plus", "--norm-pull-limit", "0"},
         "--norm-pull-limit: expected a number above 0, not \"0\""},
        {{"--data", d, "fit", "--global", "--charge", "plus", "--norm-pull-limit", "inf"},
         "--norm-pull-limit: expected a number above 0, not \"inf\""},
        {{"--data", d, "fit", "--global", "--charge", "plus", "--norm-pull-limit", "2"},
         "--norm-pull-limit needs --norm or --norm-file: without factors there is no pull"},
        {{"--data", d, "yield", "--global", "--charge", "plus", "--norm-pull-limit", "2"},
         "--norm-pull-limit needs --norm or --norm-file"},
        {{"--data", d, "fit", "--momentum", "3", "--charge", "plus", "--norm-pull-limit", "2"},
         "--norm-pull-limit and --hepdata need --global"},
        {{"--data", d, "profile", "--momentum", "3", "--charge", "plus", "--param", "c1",
          "--norm-pull-limit", "2"},
         "--scale-errors and --norm-pull-limit need --global"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
    }
}

}  // namespace
