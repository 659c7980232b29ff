// End-to-end tests of the profile-likelihood outputs of pionfit: fit --minos (its
// interval ends checked by refitting with the parameter fixed there: the chi-square
// must have risen by exactly delta), and the command lines these options refuse.
#include <charconv>
#include <cmath>
#include <regex>

#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

// The shortest text that reads back as x.
std::string exact(double x) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, end);
}

std::vector<std::string> newton8(const fs::path& data) {
    return {"--data",   data.string(), "fit",      "--momentum", "8",
            "--charge", "plus",        "--method", "newton",     "--json"};
}

// Every interval brackets the value, is close to the parabolic error on this nearly
// linear problem, and at each end the chi-square with that parameter held there and
// the others refitted is the minimum's plus delta.
TEST_F(PionFit, MinosEndsAreWhereTheProfileRisesByDelta) {
    struct Case {
        double delta;
        std::vector<std::string> option;
    };
    const Case cases[] = {
        {1.0, {}}, {4.0, {"--delta", "4"}}, {3.841458820694124, {"--cl", "0.95"}}};
    for (const Case& c : cases) {
        std::vector<std::string> args = newton8(data);
        args.push_back("--minos");
        args.insert(args.end(), c.option.begin(), c.option.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Json f = Json::parse(r.out);
        EXPECT_NEAR(f["delta"].get<double>(), c.delta, 1e-9);
        ASSERT_EQ(f["minos"].size(), 7u);
        EXPECT_EQ(f["minosrestarts"], 0);
        const double chi2 = f["chisquare"];
        for (std::size_t k = 0; k < 7; ++k) {
            const double lower = f["minos"][k][0], upper = f["minos"][k][1];
            const double error = f["errors"][k].get<double>() * std::sqrt(c.delta);
            EXPECT_EQ(f["minosstatus"][k], Json::array({"found", "found"}));
            EXPECT_LT(lower, 0.0);
            EXPECT_GT(upper, 0.0);
            EXPECT_NEAR(upper / error, 1.0, 0.2) << k;
            EXPECT_NEAR(-lower / error, 1.0, 0.2) << k;
        }
        // Both ends of c_1 and c_8 by refitting with the parameter fixed there.
        for (const auto& [k, name] : {std::pair{0, "c1"}, std::pair{6, "c8"}})
            for (int side = 0; side < 2; ++side) {
                const double end = f["params"][k].get<double>() + f["minos"][k][side].get<double>();
                std::vector<std::string> fix = newton8(data);
                fix.insert(fix.end(), {"--fix", std::string(name) + "=" + exact(end)});
                const Outcome g = run(fix);
                ASSERT_EQ(g.status, 0) << g.err;
                EXPECT_NEAR(Json::parse(g.out)["chisquare"].get<double>() - chi2, c.delta, 1e-4)
                    << name << " side " << side << " delta " << c.delta;
            }
    }
}

// The text shows the interval beside the parabolic error; a global fit gives one for
// every shared parameter and factor.
TEST_F(PionFit, MinosTextAndGlobal) {
    std::vector<std::string> args = newton8(data);
    args.pop_back();
    args.push_back("--minos");
    const Outcome t = run(args);
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find("error  profile 68.27 %, Δχ² = 1 (+up -down)  unit\n"), std::string::npos)
        << t.out;
    EXPECT_TRUE(std::regex_search(t.out, std::regex("\nc8 .* \\+0\\.[0-9]+ -0\\.[0-9]+ *\n")))
        << t.out;

    const Outcome g = run({"--data", data.string(), "fit", "--global", "--charge", "plus", "--norm",
                           "0.05", "--minos", "--json"});
    ASSERT_EQ(g.status, 0) << g.err;
    const Json j = Json::parse(g.out);
    ASSERT_EQ(j["minos"].size(), j["params"].size());
    EXPECT_EQ(j["params"].size(), 11u);
    for (std::size_t k = 0; k < j["minos"].size(); ++k) {
        EXPECT_LT(j["minos"][k][0].get<double>(), 0.0) << k;
        EXPECT_GT(j["minos"][k][1].get<double>(), 0.0) << k;
    }
}

// Command lines the interval options refuse, each with status 2 and a reason.
TEST_F(PionFit, IntervalOptionsRefused) {
    const std::string d = data.string();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"fit", "--momentum", "8", "--charge", "plus", "--method", "newton", "--delta", "4"},
         "--delta and --cl need --minos"},
        {{"fit", "--momentum", "8", "--charge", "plus", "--iterations", "3", "--minos"},
         "--minos needs one least-squares fit"},
        {{"fit", "--all", "--method", "newton", "--minos"}, "--minos needs one least-squares fit"},
        {{"fit", "--momentum", "8", "--charge", "plus", "--method", "newton", "--minos", "--cl",
          "1"},
         "--cl: the level must lie above 0 and below 1"},
        {{"fit", "--momentum", "8", "--charge", "plus", "--method", "newton", "--minos", "--cl",
          "0.9", "--delta", "2"},
         "excludes"},
        // The page options of a picture, without a picture or with a bad value.
        {{"profile", "--momentum", "8", "--charge", "plus", "--param", "c2", "--size", "column"},
         "--size requires --output"},
        {{"contour", "--momentum", "8", "--charge", "plus", "--params", "c1,c2", "--dpi", "100"},
         "--dpi requires --output"},
        {{"toys", "--momentum", "8", "--charge", "plus", "--font-size", "8"},
         "--font-size requires --output"},
        {{"toys", "--momentum", "8", "--charge", "plus", "--size", "3x", "--output", "t.png"},
         "a page size is column"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data", d};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// The text names the level of its intervals, from the --cl or --delta given: in the
// column of fit --minos, single and global, and on the interval line of profile.
TEST_F(PionFit, IntervalLevelNamedInText) {
    const std::string d = data.string();
    const std::vector<std::string> single = {
        "--data", d, "fit", "--momentum", "8", "--charge", "plus", "--method", "newton", "--minos"};
    const std::vector<std::string> global = {"--data", d,        "fit",  "--global", "--charge",
                                             "plus",   "--norm", "0.05", "--minos"};
    const std::vector<std::string> profile = {"--data", d,          "profile", "--momentum",
                                              "8",      "--charge", "plus",    "--param",
                                              "c2",     "--points", "3"};
    struct Case {
        std::vector<std::string> args, level;
        std::string says;
    };
    const Case cases[] = {
        {single, {}, "  profile 68.27 %, Δχ² = 1 (+up -down)  "},
        {single, {"--cl", "0.95"}, "  profile 95 %, Δχ² = 3.84 (+up -down)  "},
        {single, {"--delta", "4"}, "  profile 95.45 %, Δχ² = 4 (+up -down)  "},
        {global, {"--cl", "0.95"}, "  profile 95 %, Δχ² = 3.84 (+up -down)"},
        {profile, {}, "\nprofile interval (68.27 %, Δχ² = 1): +"},
        {profile, {"--cl", "0.95"}, "\nprofile interval (95 %, Δχ² = 3.84): +"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), c.level.begin(), c.level.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.says << "\n" << r.out;
    }
}

// A scan of c_2: 21 points over the value -/+ 3 errors, the rise 0 at the value and
// nowhere below, each point the chi-square of the fit with c_2 fixed there, and the
// interval marked that of fit --minos.
TEST_F(PionFit, ProfileScanPointsAreFitsWithTheParameterFixed) {
    const std::string d = data.string();
    const Outcome r = run(
        {"--data", d, "profile", "--momentum", "8", "--charge", "plus", "--param", "c2", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json p = Json::parse(r.out);
    ASSERT_EQ(p["points"].size(), 21u);
    EXPECT_EQ(p["restarts"], 0);
    const double value = p["value"], error = p["error"], chi2 = p["chisquare"];
    EXPECT_NEAR(p["points"][0]["value"].get<double>(), value - 3.0 * error, 1e-12);
    EXPECT_NEAR(p["points"][20]["value"].get<double>(), value + 3.0 * error, 1e-12);
    EXPECT_NEAR(p["points"][10]["rise"].get<double>(), 0.0, 1e-6);
    for (const Json& q : p["points"]) {
        EXPECT_GT(q["rise"].get<double>(), -1e-6);
        const double u = (q["value"].get<double>() - value) / error;
        EXPECT_NEAR(q["parabola"].get<double>(), u * u, 1e-9);
    }
    for (std::size_t j : {2u, 15u}) {
        std::vector<std::string> fix = newton8(data);
        fix.insert(fix.end(), {"--fix", "c2=" + exact(p["points"][j]["value"].get<double>())});
        const Outcome g = run(fix);
        ASSERT_EQ(g.status, 0) << g.err;
        EXPECT_NEAR(Json::parse(g.out)["chisquare"].get<double>(),
                    p["points"][j]["chisquare"].get<double>(), 1e-5)
            << j;
    }
    std::vector<std::string> minos = newton8(data);
    minos.push_back("--minos");
    const Json m = Json::parse(run(minos).out);
    EXPECT_NEAR(p["interval"][0].get<double>(), m["minos"][1][0].get<double>(), 1e-9);
    EXPECT_NEAR(p["interval"][1].get<double>(), m["minos"][1][1].get<double>(), 1e-9);
    EXPECT_NEAR(m["chisquare"].get<double>(), chi2, 0.0);
}

// A range beyond the parameter's limits is cut to them, and said; --points and --range
// are honoured; --output draws through pionfit-plot.
TEST_F(PionFit, ProfileRangeLimitsAndPicture) {
    const std::string d = data.string();
    const fs::path picture = scratch / "profile.png";
    const Outcome r = run({"--data", d, "profile", "--momentum", "8", "--charge", "plus", "--param",
                           "c2", "--limit", "c2=0.85:0.95", "--range", "0.8:1", "--points", "5",
                           "--output", picture.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("the range of c2 is cut to its limits: 0.85 to 0.95"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n                    0.85 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n                    0.95 "), std::string::npos) << r.out;
    ASSERT_TRUE(fs::exists(picture));
    EXPECT_EQ(slurp(picture).substr(1, 3), "PNG");
}

// Ranges that cannot be profiled: not two numbers in order, points that overflow, or
// points where the model overflows and the chi-square is not a number. Each is refused
// with status 2 and its reason, nothing printed and no picture drawn.
TEST_F(PionFit, ProfileRangesRefused) {
    const fs::path picture = scratch / "profile.svg";
    const struct {
        const char* range;
        const char* says;
    } cases[] = {
        {"1:0.5", "expected LOW:HIGH, two numbers with LOW below HIGH"},
        {"0.8:inf", "expected LOW:HIGH, two numbers with LOW below HIGH"},
        {"-1e308:1e308", "the points from -1e+308 to 1e+308 are not all finite numbers"},
        {"1e307:1.7e308", "the points from 1e+307 to 1.7e+308 are not all finite numbers"},
        {"1e200:1e201", "at c2 = 1e+200 the chi-square is not a finite number"},
        {"-1e5:-1e4", "at c2 = -100000 the chi-square is not a finite number"},
    };
    for (const auto& c : cases) {
        const Outcome r = run({"--data", data.string(), "profile", "--momentum", "8", "--charge",
                               "plus", "--param", "c2", "--points", "3",
                               "--range=" + std::string(c.range), "--output", picture.string()});
        EXPECT_EQ(r.status, 2) << c.range;
        EXPECT_NE(r.err.find("--range " + std::string(c.range) + ": " + c.says), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "") << c.range;
        EXPECT_FALSE(fs::exists(picture)) << c.range;
    }
}

// The contours of c_2 and c_3: at least 48 points per level, the 1 and 2 sigma rises
// of two parameters, and at a point of each the fit with both fixed there lies that
// rise above the minimum.
TEST_F(PionFit, ContourPointsAreWhereTheProfileRisesByTheLevel) {
    const std::string d = data.string();
    const Outcome r = run({"--data", d, "contour", "--momentum", "8", "--charge", "plus",
                           "--params", "c2,c3", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json c = Json::parse(r.out);
    ASSERT_EQ(c["contours"].size(), 2u);
    const double deltas[] = {2.295748928898636, 6.180074306244173};
    for (std::size_t l = 0; l < 2; ++l) {
        const Json& level = c["contours"][l];
        EXPECT_EQ(level["level"].get<double>(), double(l + 1));
        EXPECT_NEAR(level["delta"].get<double>(), deltas[l], 1e-9);
        ASSERT_GE(level["points"].size(), 48u);
        EXPECT_EQ(level["missing"].size(), 0u);
        for (std::size_t j : {std::size_t(5), level["points"].size() / 2}) {
            const Json& p = level["points"][j];
            std::vector<std::string> fix = newton8(data);
            fix.insert(fix.end(), {"--fix", "c2=" + exact(p[0].get<double>()), "--fix",
                                   "c3=" + exact(p[1].get<double>())});
            const Outcome g = run(fix);
            ASSERT_EQ(g.status, 0) << g.err;
            EXPECT_NEAR(
                Json::parse(g.out)["chisquare"].get<double>() - c["chisquare"].get<double>(),
                deltas[l], 1e-4)
                << l << " " << j;
        }
    }
    // --params names the pair here, so the start file is --start; one name is refused.
    const Outcome one =
        run({"--data", d, "contour", "--momentum", "8", "--charge", "plus", "--params", "c2"});
    EXPECT_EQ(one.status, 2);
    EXPECT_NE(one.err.find("--params: name two parameters"), std::string::npos) << one.err;
}

// Toys of the sample's fit: the same numbers on one thread and on two (the JSON
// differs in the timing and the thread count alone), and pulls of mean 0 and width 1
// within three statistical errors.
TEST_F(PionFit, ToysAreTheSameOnAnyThreadsAndTheirPullsStandard) {
    const std::string d = data.string();
    std::string seen[2];
    for (int threads : {1, 2}) {
        const Outcome r =
            run({"--data", d, "toys", "--momentum", "8", "--charge", "plus", "--n", "200", "--seed",
                 "5", "--threads", std::to_string(threads), "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        Json t = Json::parse(r.out);
        EXPECT_EQ(t["threads"], threads);
        EXPECT_GT(t["seconds"].get<double>(), 0.0);
        t.erase("threads");
        t.erase("seconds");
        seen[threads - 1] = t.dump();
        EXPECT_EQ(t["done"], 200);
        EXPECT_EQ(t["failed"], 0);
        for (const Json& p : t["params"]) {
            EXPECT_EQ(p["toys"], 200);
            EXPECT_NEAR(p["pullmean"].get<double>(), 0.0, 3.0 * p["pullmeanerror"].get<double>())
                << p["name"];
            EXPECT_NEAR(p["pullwidth"].get<double>(), 1.0, 3.0 * p["pullwidtherror"].get<double>())
                << p["name"];
        }
    }
    EXPECT_EQ(seen[0], seen[1]);
    // A global fit's toys too, with normalisation factors.
    for (int threads : {1, 2}) {
        const Outcome r = run({"--data", d, "toys", "--global", "--charge", "minus", "--norm",
                               "0.05", "--n", "6", "--threads", std::to_string(threads), "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        Json t = Json::parse(r.out);
        EXPECT_EQ(t["params"].size(), 11u);
        t.erase("threads");
        t.erase("seconds");
        seen[threads - 1] = t.dump();
    }
    EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
