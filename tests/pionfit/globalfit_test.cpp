// End-to-end tests of the fit control options (--fix, --limit, --limits, --params,
// --binning) and of the global fit: its JSON, its parameter files with errors in
// comment lines (read back by the viewer's reader) and its HEPData submission.
#include <bit>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <yaml-cpp/yaml.h>

#include "analysis/globalfit.h"
#include "foundation/roundtoerror.h"
#include "tests/datafiles/publishedtables.h"
#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

bool samebits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The shortest text that reads back as x.
std::string exact(double x) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, end);
}

// x to ten significant digits, as %.10g gives it.
std::string tendigits(double x) {
    std::ostringstream out;
    out.precision(10);
    out << x;
    return out.str();
}

TEST_F(PionFit, FixAndLimitHoldTheirParameters) {
    const std::string d = data.string();
    const std::vector<std::string> base = {"--data",   d,      "fit",      "--momentum", "8",
                                           "--charge", "plus", "--method", "newton",     "--json"};
    const Outcome free = run(base);
    ASSERT_EQ(free.status, 0) << free.err;
    const Json f = Json::parse(free.out);
    EXPECT_FALSE(f.contains("atlimit"));  // no option, no new key: the output is as before
    const double c7 = f["params"][5], bound = 0.9 * c7;

    // c_7 bounded below its free minimum ends on the bound, with status and names.
    std::vector<std::string> args = base;
    const std::string limit = "c7=:" + exact(bound);
    args.insert(args.end(), {"--limit", limit});
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Json g = Json::parse(r.out);
    EXPECT_TRUE(g["converged"].get<bool>());
    EXPECT_EQ(g["status"], "converged at a limit");
    EXPECT_EQ(g["atlimit"], Json::array({"c7"}));
    EXPECT_EQ(g["fixed"], Json::array());
    EXPECT_TRUE(samebits(g["params"][5].get<double>(), bound));
    EXPECT_TRUE(g["errors"][5].is_null()) << g["errors"];  // no error on the bound
    EXPECT_EQ(g["held"], Json::array({"c7"}));
    EXPECT_GT(g["errors"][0].get<double>(), 0.0);
    EXPECT_EQ(g["ndf"].get<int>(), g["bins"].get<int>() - 7);  // c_7 was fitted all the same
    EXPECT_GT(g["chisquare"].get<double>(), f["chisquare"].get<double>());

    // A fixed c_8 keeps its value and is not fitted.
    std::vector<std::string> fixed = base;
    fixed.insert(fixed.end(), {"--fix", "c8=" + exact(6.25)});
    const Outcome h = run(fixed);
    ASSERT_EQ(h.status, 0) << h.err;
    const Json hj = Json::parse(h.out);
    EXPECT_EQ(hj["params"][6].get<double>(), 6.25);
    EXPECT_EQ(hj["fixed"], Json::array({"c8"}));
    EXPECT_EQ(hj["errors"][6].get<double>(), 0.0);  // fixed: exactly known
    EXPECT_EQ(hj["held"], Json::array());
    EXPECT_EQ(hj["ndf"].get<int>(), hj["bins"].get<int>() - 6);

    // The text names the parameter on its bound.
    std::vector<std::string> text = base;
    text.pop_back();
    text.insert(text.end(), {"--limit", limit});
    const Outcome t = run(text);
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find("c7 at its upper limit"), std::string::npos) << t.out;

    // Steepest descent keeps a fixed parameter bit for bit and never leaves a bound.
    const Outcome s =
        run({"--data", d, "fit", "--momentum", "3", "--charge", "plus", "--iterations", "20",
             "--json", "--fix", "c2=1.1", "--limit", "c1=0:1.0"});
    ASSERT_EQ(s.status, 0) << s.err;
    const Json sj = Json::parse(s.out);
    EXPECT_EQ(sj["params"][1].get<double>(), 1.1);
    EXPECT_LE(sj["params"][0].get<double>(), 1.0);
}

// c_7 kept at most 0 ends on that bound, where c_8 has no effect. The other
// parameters keep their errors, those of the free parameters: the same as with c_7
// and c_8 fixed where the fit left them, as the text suggests. c_8 is named, its error
// is null in JSON and "held" in the text. A parameter is named c3 or c_3 alike. From
// the usual start alone: spread starts find a lower minimum with c_7 below 0.
TEST_F(PionFit, ParameterWithoutEffectLeavesTheOthersTheirErrors) {
    const std::string d = data.string();
    const std::vector<std::string> base = {"--data", d,          "fit",  "--momentum",
                                           "8",      "--charge", "plus", "--method",
                                           "newton", "--starts", "1"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    };
    const Outcome r = with({"--json", "--limit", "c7=:0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    ASSERT_EQ(j["atlimit"], Json::array({"c7"}));
    EXPECT_EQ(j["held"], Json::array({"c7", "c8"}));
    EXPECT_TRUE(j["errors"][5].is_null()) << j["errors"];
    EXPECT_TRUE(j["errors"][6].is_null()) << j["errors"];
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(j["correlation"][5][i].get<double>(), 0.0);
        EXPECT_EQ(j["correlation"][i][6].get<double>(), 0.0);
    }
    const std::string c8 = exact(j["params"][6].get<double>());
    const Outcome fixed = with({"--json", "--fix", "c7=0", "--fix", "c8=" + c8});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    const Json f = Json::parse(fixed.out);
    for (std::size_t i = 0; i < 5; ++i) {
        const double e = f["errors"][i].get<double>();
        ASSERT_GT(e, 0.0) << i;
        EXPECT_NEAR(j["errors"][i].get<double>(), e, 1e-6 * e) << i;
    }

    const Outcome t = with({"--limit", "c_7=:0"});
    ASSERT_EQ(t.status, 0) << t.err;
    for (const std::string& line :
         {std::string("c7 at its upper limit 0\n"),
          std::string("c8 has no effect on the chi-square at the result\n"),
          "c7 and c8 have no error; the errors of the others are from the free parameters; "
          "say so with --fix c7=0 --fix c8=" +
              tendigits(j["params"][6].get<double>()) + "\n"})
        EXPECT_NE(t.out.find(line), std::string::npos) << line << t.out;
    const std::size_t row = t.out.find("\nc8 ", t.out.find("\nparameter "));
    ASSERT_NE(row, std::string::npos) << t.out;
    EXPECT_NE(t.out.substr(row + 1, t.out.find('\n', row + 1) - row - 1).find(" held"),
              std::string::npos)
        << t.out;
    EXPECT_EQ(t.err.find("no errors"), std::string::npos) << t.err;

    // A global fit the same, and its HEPData submission says why c8 has no error.
    const fs::path hepdata = scratch / "withouteffect";
    const Outcome g = run({"--data", d, "fit", "--global", "--charge", "minus", "--limit", "c7=:0",
                           "--starts", "1", "--json", "--hepdata", hepdata.string()});
    ASSERT_EQ(g.status, 0) << g.err;
    const Json gj = Json::parse(g.out);
    EXPECT_EQ(gj["held"], Json::array({"c7", "c8"}));
    EXPECT_TRUE(gj["errors"][6].is_null()) << gj["errors"];
    EXPECT_GT(gj["errors"][4].get<double>(), 0.0);
    EXPECT_EQ(gj["covariance"][6][6].get<double>(), 0.0);
    const std::string description = slurp(hepdata / "submission.yaml");
    EXPECT_NE(description.find("Held fixed or on a bound, without an error: c7. Without effect "
                               "on the chi-square at the result, so without an error: c8."),
              std::string::npos)
        << description;

    // c_3 and c3 name the same parameter, in --fix and --limit alike.
    for (const auto& [a, b] : {std::pair{"--fix", "c3=1"}, std::pair{"--limit", "c3=:0.5"}}) {
        const std::string underscored = "c_" + std::string(b + 1);
        const Outcome plain = with({"--json", a, b}), other = with({"--json", a, underscored});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.out, other.out) << a << " " << underscored;
        EXPECT_EQ(plain.err, other.err);
    }
}

TEST_F(PionFit, PhysicalLimitsAndAStartMovedIntoThem) {
    const std::string d = data.string();
    // c_1 of every sample file is above a tenth of a barn: the start is moved and said.
    const Outcome r = run({"--data", d, "fit", "--momentum", "5", "--charge", "minus",
                           "--iterations", "0", "--json", "--limit", "c1=:0.1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("c1 of 5 GeV/c pi- starts at "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(", outside its limits :0.1; the fit starts from 0.1"), std::string::npos)
        << r.err;
    EXPECT_EQ(Json::parse(r.out)["params"][0].get<double>(), 0.1);

    const Outcome p =
        run({"--data", d, "fit", "--all", "--method", "newton", "--limits", "physical", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    const double upper[7] = {100, 5, 100, 5, 20, 1, 30};
    const Json fits = Json::parse(p.out)["fits"];
    for (const Json& f : fits) {
        EXPECT_TRUE(f["converged"].get<bool>()) << f["momentum"] << f["charge"];
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_GE(f["params"][i].get<double>(), 0.0);
            EXPECT_LE(f["params"][i].get<double>(), upper[i]);
        }
    }
}

TEST_F(PionFit, ParamsFileAndBinning) {
    const std::string d = data.string();
    const std::string other =
        datafiles::swparpath((data / "FW_TaResults").string(), 8, 0, datafiles::Binning::fine);
    const Outcome r = run({"--data", d, "fit", "--momentum", "5", "--charge", "plus",
                           "--iterations", "0", "--json", "--params", other});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto c = datafiles::loadswpar((data / "FW_TaResults").string(), 8, 0);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(Json::parse(r.out)["params"][i].get<double>(), (*c)[i]);
    const Outcome missing = run({"--data", d, "fit", "--momentum", "5", "--charge", "plus",
                                 "--iterations", "0", "--params", d + "/none.dat"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(d + "/none.dat"), std::string::npos) << missing.err;

    // 3 GeV/c pi+ has both binnings: each reads its own files.
    const auto bins = [&](const char* binning) {
        const Outcome o = run({"--data", d, "fit", "--momentum", "3", "--charge", "plus",
                               "--method", "newton", "--json", "--binning", binning});
        EXPECT_EQ(o.status, 0) << o.err;
        return o.status == 0 ? Json::parse(o.out)["bins"].get<int>() : -1;
    };
    EXPECT_NE(bins("fine"), bins("coarse"));
    // 8 GeV/c pi+ has no coarse files: named, nothing taken from the fine ones; with a
    // coarse parameter file beside no coarse forward file, that one is named.
    const std::vector<std::string> coarse8 = {"--data", d,           "fit",   "--momentum",
                                              "8",      "--charge",  "plus",  "--method",
                                              "newton", "--binning", "coarse"};
    const std::string results = (data / "FW_TaResults").string();
    const Outcome none = run(coarse8);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("--binning coarse: no readable " +
                            datafiles::swparpath(results, 8, 0, datafiles::Binning::coarse)),
              std::string::npos)
        << none.err;
    const std::string coarseparams =
        datafiles::swparpath(results, 8, 0, datafiles::Binning::coarse);
    fs::create_directories(fs::path(coarseparams).parent_path());
    fs::copy_file(datafiles::swparpath(results, 8, 0, datafiles::Binning::fine), coarseparams);
    const Outcome noforward = run(coarse8);
    EXPECT_EQ(noforward.status, 1);
    EXPECT_NE(noforward.err.find("--binning coarse: there is no " +
                                 datafiles::forwardpath(results, 8, 0, datafiles::Binning::coarse)),
              std::string::npos)
        << noforward.err;
}

TEST_F(PionFit, GlobalFitWithItsFiles) {
    const std::string d = data.string();
    const fs::path params = scratch / "params", hepdata = scratch / "hepdata";
    const Outcome r = run({"--data", d, "fit", "--global", "--charge", "minus", "--norm", "0.05",
                           "--limits", "physical", "--json", "--write-params", params.string(),
                           "--hepdata", hepdata.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    for (const char* key : {"sets", "params", "errors", "norms", "covariance", "chisquare", "ndf",
                            "status", "converged", "atlimit"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_TRUE(j["converged"].get<bool>());
    ASSERT_EQ(j["params"].size(), 11u);
    ASSERT_EQ(j["norms"].size(), 4u);
    ASSERT_EQ(j["covariance"].size(), 11u);
    int bins = 0;
    double sum = 0.0;
    for (const Json& s : j["sets"]) {
        bins += s["bins"].get<int>();
        sum += s["chisquare"].get<double>();
    }
    for (const Json& n : j["norms"]) {
        const double pull = (n["factor"].get<double>() - 1.0) / 0.05;
        EXPECT_NEAR(n["pull"].get<double>(), pull, 1e-12);
        sum += pull * pull;
    }
    EXPECT_EQ(j["ndf"].get<int>(), bins - 11);
    EXPECT_NEAR(j["chisquare"].get<double>(), sum, 1e-9 * sum);

    // The chi-square again through the library, at the parameters printed.
    const datafiles::BinList list = loadbins();
    std::vector<analysis::GlobalSet> sets;
    for (int gevc : datafiles::momenta)
        sets.push_back({analysis::DataSetProblem(list, {gevc, 1}), 0.05});
    analysis::GlobalProblem problem(std::move(sets));
    const std::vector<double> x = j["params"].get<std::vector<double>>();
    EXPECT_EQ(problem.chisquare(x.data()), j["chisquare"].get<double>());

    // Every set's parameter file: the viewer's reader takes the shared parameters with
    // c_1 times the set's factor, the errors and covariance stand in comment lines after it.
    for (std::size_t k = 0; k < 4; ++k) {
        const int gevc = datafiles::momenta[k];
        const fs::path folder = params / "FW_TaResults";
        const auto c = datafiles::loadswpar(folder.string(), gevc, 1);
        ASSERT_TRUE(c) << gevc;
        for (std::size_t i = 0; i < 7; ++i) {
            const double want = i == 0 ? x[0] * x[7 + k] : x[i];
            EXPECT_NEAR((*c)[i], want, 4e-16 * std::fabs(want)) << gevc << " " << i;
        }
        std::string file;
        for (auto binning : {datafiles::Binning::fine, datafiles::Binning::coarse})
            if (fs::exists(datafiles::swparpath(folder.string(), gevc, 1, binning)))
                file = slurp(datafiles::swparpath(folder.string(), gevc, 1, binning));
        EXPECT_NE(file.find("\n# errors of c_1 [mb/(GeV/c sr)]"), std::string::npos) << file;
        EXPECT_NE(file.find("\n# covariance of the same seven"), std::string::npos);
        EXPECT_NE(file.find("\n# normalisation factor of this data set"), std::string::npos);
    }

    // The HEPData submission: its tables and the numbers of the JSON.
    const std::vector<YAML::Node> docs =
        YAML::LoadAllFromFile((hepdata / "submission.yaml").string());
    ASSERT_EQ(docs.size(), 4u);
    const YAML::Node p = YAML::LoadFile((hepdata / "parameters-piminus.yaml").string());
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(p["dependent_variables"][0]["values"][i]["value"].as<double>(), x[i]);
}

TEST_F(PionFit, GlobalNormalisationFile) {
    const std::string d = data.string();
    const fs::path file = scratch / "norm.txt";
    std::ofstream(file) << "3 plus 0.05\n5 plus free\n8 plus 0.1\n";
    const Outcome r = run({"--data", d, "fit", "--global", "--charge", "plus", "--momenta", "3,5,8",
                           "--norm-file", file.string(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    ASSERT_EQ(j["norms"].size(), 3u);
    EXPECT_EQ(j["norms"][1]["sigma"], "free");
    EXPECT_TRUE(j["norms"][1]["pull"].is_null());
    EXPECT_EQ(j["norms"][2]["sigma"].get<double>(), 0.1);
    EXPECT_EQ(j["sets"].size(), 3u);

    const Outcome missing =
        run({"--data", d, "fit", "--global", "--charge", "plus", "--norm-file", file.string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(file.string() + " gives no normalisation error for 12 GeV/c pi+"),
              std::string::npos)
        << missing.err;
}

TEST_F(PionFit, FitControlChoicesThatCannotBeUsed) {
    const std::string d = data.string();
    const std::vector<std::string> one = {"--data",   d,      "fit",      "--momentum", "3",
                                          "--charge", "plus", "--method", "newton"};
    const struct {
        std::vector<std::string> more;
        const char* message;
    } cases[] = {
        {{"--fix", "c5=1"}, "expected c1, c2, c3, c4, c6, c7 or c8"},
        {{"--fix", "c3"}, "expected c1, c2, c3, c4, c6, c7 or c8"},
        {{"--fix", "c3=abc"}, "\"abc\" is not a finite number"},
        {{"--fix", "c3=inf"}, "\"inf\" is not a finite number"},
        {{"--limit", "c2=5:1"}, "the lower bound is above the upper one"},
        {{"--limit", "c2=1"}, "expected LOW:HIGH"},
        {{"--fix", "c3=1", "--limit", "c3=0:2"}, "c3 is already fixed or limited"},
        {{"--limits", "loose"}, "loose"},
        {{"--binning", "medium"}, "medium"},
        {{"--norm", "0.05"}, "need --global"},
        {{"--hepdata", "x"}, "need --global"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = one;
        args.insert(args.end(), c.more.begin(), c.more.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
        EXPECT_EQ(r.out, "");
    }
    const struct {
        std::vector<std::string> args;
        const char* message;
    } global[] = {
        {{"--data", d, "fit", "--global"}, "fit --global needs --charge"},
        {{"--data", d, "fit", "--global", "--charge", "plus", "--method", "steepest"},
         "least squares"},
        {{"--data", d, "fit", "--global", "--charge", "plus", "--momentum", "3"}, "--momenta"},
        {{"--data", d, "fit", "--global", "--charge", "plus", "--momenta", "4"}, "4"},
        {{"--data", d, "fit", "--global", "--charge", "plus", "--momenta", "3,3"}, "given twice"},
        {{"--data", d, "fit", "--global", "--charge", "plus", "--norm", "0.05", "--norm-file", "f"},
         "excludes"},
        {{"--data", d, "fit", "--global", "--charge", "plus", "--norm", "-1"}, "--norm"},
    };
    for (const auto& c : global) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
    }
}

// The published tables as the reference minima of the global fits were found on: the
// import, less the six forward rows with a zero value (428 pi+ and 414 pi- bins), from
// the folder's parameter files, within the physical limits. One command reaches each
// minimum (lower is fine: on pi+ without factors the fit finds a deeper one than the
// reference, which an established minimiser stops at), interior, converged.
TEST_F(PionFit, GlobalFitsOfThePublishedTablesReachTheReferenceMinima) {
    const fs::path folder = scratch / "published";
    std::vector<std::string> args = {"import", "--out", folder.string(), "--probmap",
                                     (data / "pimuProbMap.dat").string()};
    for (const std::string& table : publishedtables()) args.push_back(table);
    const Outcome imported = run(args);
    ASSERT_EQ(imported.status, 0) << imported.err;
    int dropped = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder / "FW_TaResults")) {
        if (e.path().filename().string().rfind("Ta_OMEGA_pos", 0) != 0) continue;
        std::istringstream in(slurp(e.path()));
        std::string kept;
        for (std::string line; std::getline(in, line);) {
            double v[6] = {};
            std::istringstream(line) >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
            if (v[4] == 0.0) {
                ++dropped;
                continue;
            }
            kept += line + "\n";
        }
        std::ofstream(e.path(), std::ios::binary) << kept;
    }
    ASSERT_EQ(dropped, 6);
    const struct {
        const char* charge;
        std::vector<std::string> norm;
        int bins;
        double reference;
    } cases[] = {
        {"plus", {}, 428, 1765.81},
        {"minus", {}, 414, 1226.15},
        {"plus", {"--norm", "0.05"}, 428, 1615.73},
        {"minus", {"--norm", "0.05"}, 414, 1015.45},
    };
    for (const auto& c : cases) {
        std::vector<std::string> fit = {"--data",   folder.string(), "fit",
                                        "--global", "--charge",      c.charge,
                                        "--limits", "physical",      "--json"};
        fit.insert(fit.end(), c.norm.begin(), c.norm.end());
        const Outcome r = run(fit);
        ASSERT_EQ(r.status, 0) << r.err;
        const Json j = Json::parse(r.out);
        SCOPED_TRACE(std::string(c.charge) + (c.norm.empty() ? "" : " --norm"));
        int bins = 0;
        for (const Json& s : j["sets"]) bins += s["bins"].get<int>();
        EXPECT_EQ(bins, c.bins);
        EXPECT_EQ(j["status"], "converged");
        EXPECT_TRUE(j["atlimit"].empty()) << j["atlimit"];
        // The references are given to 0.01.
        EXPECT_LE(j["chisquare"].get<double>(), c.reference + 0.005);
        EXPECT_GT(j["chisquare"].get<double>(), 0.98 * c.reference);
    }
}

}  // namespace

namespace {

// The free global fit of the sample's pi- sets ends, from the usual start, in a minimum
// near 7880.85; the default search, with its short probes, finds the one near 6887.25
// from a spread start.
TEST_F(PionFit, DefaultGlobalSearchFindsTheLowerMinimum) {
    const std::vector<std::string> args = {"--data",   data.string(), "fit",   "--global",
                                           "--charge", "minus",       "--json"};
    std::vector<std::string> one = args;
    one.insert(one.end(), {"--starts", "1"});
    const Outcome usual = run(one);
    ASSERT_EQ(usual.status, 0) << usual.err;
    EXPECT_NEAR(Json::parse(usual.out)["chisquare"].get<double>(), 7880.85, 0.01);
    const Outcome searched = run(args);
    ASSERT_EQ(searched.status, 0) << searched.err;
    const Json j = Json::parse(searched.out);
    EXPECT_NEAR(j["chisquare"].get<double>(), 6887.25, 0.01);
    EXPECT_EQ(j["minima"]["starts"], analysis::GlobalSettings::defaultstarts);
    EXPECT_GT(j["minima"]["beststart"].get<int>(), 0);
}

// The global fit's text shows each parameter and factor to the precision of its
// error, as the single fits do, with c_1's unit; the JSON of the same fit keeps every
// digit.
TEST_F(PionFit, GlobalFitTextToThePrecisionOfItsErrors) {
    const std::string d = data.string();
    std::vector<std::string> args = {"--data", d,        "fit",  "--global", "--charge",
                                     "minus",  "--norm", "0.05", "--limits", "physical"};
    const Outcome text = run(args);
    ASSERT_EQ(text.status, 0) << text.err;
    args.push_back("--json");
    const Outcome json = run(args);
    ASSERT_EQ(json.status, 0) << json.err;
    const Json j = Json::parse(json.out);
    const std::vector<std::string> names = j["names"].get<std::vector<std::string>>();
    ASSERT_EQ(names.size(), 11u);
    // The parameter table: the lines after its header, one per parameter in the JSON's
    // order; the text names a factor "s(3 GeV/c)" where the JSON says "s3".
    std::istringstream in(text.out);
    std::string line;
    while (std::getline(in, line) && line.rfind("parameter ", 0) != 0) {
    }
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < names.size() && std::getline(in, line); ++i) {
        const std::string name =
            names[i][0] == 's' ? "s(" + names[i].substr(1) + " GeV/c)" : names[i];
        ASSERT_EQ(line.rfind(name + " ", 0), 0u) << names[i] << "\n" << text.out;
        std::istringstream words(line.substr(name.size()));
        rows.emplace_back();
        for (std::string w; words >> w;) rows.back().push_back(w);
        const foundation::RoundedValue want =
            foundation::roundtoerror(j["params"][i].get<double>(), j["errors"][i].get<double>());
        ASSERT_GE(rows.back().size(), 2u) << line;
        EXPECT_EQ(rows.back()[0], want.value) << names[i];
        EXPECT_EQ(rows.back()[1], want.error) << names[i];
    }
    ASSERT_EQ(rows.size(), names.size());
    EXPECT_EQ(rows[0].size(), 4u);   // c1: value, error and "b/(GeV/c sr)"
    EXPECT_EQ(rows[10].size(), 2u);  // a factor: no unit
    EXPECT_NE(text.out.find("      s3      s5      s8     s12\n"), std::string::npos) << text.out;
}

}  // namespace

// A global fit stopped before its minimum has no errors, and says why.
TEST_F(PionFit, UnconvergedGlobalFitSaysWhyItHasNoErrors) {
    const Outcome r =
        run({"--data", data.string(), "fit", "--global", "--charge", "plus", "--iterations", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no errors: the fit did not converge (iteration limit reached)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("no errors: the fit did not converge (iteration limit reached)\n"),
              std::string::npos)
        << r.err;
}
