// End-to-end tests of pionfit yield: the yields of the global fit at any beam momentum,
// as table, JSON and HEPData table, drawn by pionfit-plot, and the requests refused.
#include <algorithm>
#include <cmath>

#include <yaml-cpp/yaml.h>

#include "analysis/yield.h"
#include "datafiles/hepdata.h"
#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

TEST_F(PionFit, YieldsAtAnyBeamMomentum) {
    const std::string d = data.string();
    const fs::path hepdata = scratch / "hepdata";
    const Outcome r = run({"--data", d, "yield", "--global", "--charge", "minus,plus", "--momenta",
                           "3:12:1.5", "--json", "--hepdata", hepdata.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out)["yields"];
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["charge"], "minus");
    EXPECT_EQ(j[1]["charge"], "plus");
    const datafiles::BinList bins = loadbins();
    const numerics::Matrix map = datafiles::loadprobmap((data / "pimuProbMap.dat").string());
    for (const Json& c : j) {
        const int sign = c["charge"] == "plus" ? 0 : 1;
        ASSERT_EQ(c["yields"].size(), 7u);  // 3, 4.5, ... 12
        const std::vector<double> params = c["fit"]["params"].get<std::vector<double>>();
        for (std::size_t k = 0; k < 7; ++k) {
            const Json& y = c["yields"][k];
            const double beam = 3.0 + 1.5 * double(k);
            EXPECT_EQ(y["momentum"].get<double>(), beam);
            // At any momentum the model's yield there, from the fitted parameters.
            EXPECT_EQ(y["yield"].get<double>(),
                      analysis::fityieldat(analysis::swmodel, params.data(), beam, map, 0.02, 0.008,
                                           20.0));
            EXPECT_GT(y["error"].get<double>(), 0.0);
        }
        // At a measured momentum the viewer's fit yield of the same parameters.
        EXPECT_EQ(c["yields"][6]["yield"].get<double>(),
                  analysis::fityield(analysis::swmodel, params.data(), 12, map, 0.02, 0.008, 20.0));
        ASSERT_EQ(c["datayields"].size(), 4u);
        for (const Json& p : c["datayields"]) {
            const datafiles::DataSetId set{p["momentum"].get<int>(), sign};
            EXPECT_EQ(p["yield"].get<double>(), analysis::datayields(bins, set, map).plain);
            EXPECT_EQ(p["error"].get<double>(), analysis::datayielderrors(bins, set, map).plain);
        }
    }
    // The HEPData yield table holds the same numbers.
    const YAML::Node t = YAML::LoadFile((hepdata / "yields-piplus.yaml").string());
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(t["independent_variables"][0]["values"][k]["value"].as<double>(),
                  j[1]["yields"][k]["momentum"].get<double>());
        EXPECT_EQ(t["dependent_variables"][0]["values"][k]["value"].as<double>(),
                  j[1]["yields"][k]["yield"].get<double>());
        EXPECT_EQ(t["dependent_variables"][0]["values"][k]["errors"][0]["symerror"].as<double>(),
                  j[1]["yields"][k]["error"].get<double>());
    }
    EXPECT_TRUE(fs::exists(hepdata / "yields-piminus.yaml"));
    // And the importer's HEPData reader takes it back as numbers.
    const datafiles::PlainTable back =
        datafiles::parseplaintable(slurp(hepdata / "yields-piplus.yaml"), "yields-piplus.yaml");
    ASSERT_FALSE(back.error) << *back.error;
    ASSERT_EQ(back.independent.size(), 1u);
    ASSERT_EQ(back.dependent.size(), 1u);
    EXPECT_EQ(back.independent[0].units, "GEV/C");
    ASSERT_EQ(back.dependent[0].values.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(back.independent[0].values[k], j[1]["yields"][k]["momentum"].get<double>());
        EXPECT_EQ(back.dependent[0].values[k], j[1]["yields"][k]["yield"].get<double>());
        EXPECT_EQ(back.dependent[0].errors[k], j[1]["yields"][k]["error"].get<double>());
    }
    // The importer's reader takes the submission and finds every table it lists.
    const datafiles::YamlRead sub =
        datafiles::parseyaml(slurp(hepdata / "submission.yaml"), "submission.yaml", {});
    EXPECT_TRUE(sub.submission) << sub.table.error.value_or("");
    std::vector<std::string> listed = sub.tables;
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(hepdata))
        if (e.path().filename() != "submission.yaml") written.push_back(e.path().filename());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(listed, written);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "yields-piplus.yaml"), listed.end());

    // A list of momenta, and the table.
    const Outcome list =
        run({"--data", d, "yield", "--global", "--charge", "plus", "--momenta", "6.5,7"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("useful pi+ per proton and GeV"), std::string::npos);
    EXPECT_NE(list.out.find("           6.5 "), std::string::npos) << list.out;
}

// A yield beyond the beam momenta of the data fitted is an extrapolation: said once per
// charge on standard error and in the JSON, and marked at each such momentum.
TEST_F(PionFit, YieldsBeyondTheDataAreSaidToBeExtrapolations) {
    const std::string d = data.string();
    const Outcome r = run({"--data", d, "yield", "--global", "--charge", "plus", "--sets", "5,8",
                           "--momenta", "4,5,6.5,8,8.5,1000", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string note =
        "the yields of pi+ at 3 beam momenta are extrapolations beyond the "
        "data fitted (5 to 8 GeV/c): 4, 8.5, 1000 GeV/c";
    EXPECT_EQ(r.err, "pionfit: warning: " + note + "\n");
    const Json j = Json::parse(r.out)["yields"][0];
    EXPECT_EQ(j["warnings"], Json::array({note}));
    std::vector<bool> marked;
    for (const Json& y : j["yields"]) marked.push_back(y["extrapolated"].get<bool>());
    EXPECT_EQ(marked, std::vector<bool>({true, false, false, false, true, true}));
    // Within the data fitted nothing is said.
    const Outcome within =
        run({"--data", d, "yield", "--global", "--charge", "plus", "--momenta", "3,12", "--json"});
    ASSERT_EQ(within.status, 0) << within.err;
    EXPECT_EQ(within.err, "");
    EXPECT_EQ(Json::parse(within.out)["yields"][0]["warnings"], Json::array());
}

TEST_F(PionFit, YieldPictureFromThePlotHelper) {
    const std::string d = data.string();
    for (const char* name : {"yields.png", "yields.svg", "yields.pdf"}) {
        const fs::path picture = scratch / name;
        const Outcome r = run({"--data", d, "yield", "--global", "--charge", "plus,minus",
                               "--momenta", "3:12:0.5", "--output", picture.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("useful pi- per proton"), std::string::npos);  // printed as well
        const std::string bytes = slurp(picture);
        ASSERT_GT(bytes.size(), 1000u) << name;
        const std::string head = bytes.substr(0, 5);
        EXPECT_TRUE(head == "\x89PNG\r" || head == "<?xml" || head == "%PDF-") << name;
    }
}

TEST_F(PionFit, YieldRequestsThatCannotBeUsed) {
    const std::string d = data.string();
    const struct {
        std::vector<std::string> more;
        const char* message;
    } cases[] = {
        {{"--charge", "plus"}, "yield needs --global"},
        {{"--global"}, "--charge"},
        {{"--global", "--charge", "plus", "--momenta", "12:3:1"}, "below the first"},
        {{"--global", "--charge", "plus", "--momenta", "3:12:0"}, "\"0\" is not a beam momentum"},
        {{"--global", "--charge", "plus", "--momenta", "3:12"}, "expected FIRST:LAST:STEP"},
        {{"--global", "--charge", "plus", "--momenta", "3,x"}, "\"x\" is not a beam momentum"},
        {{"--global", "--charge", "plus", "--momenta", "1:100000:1"}, "more than 10000"},
        {{"--global", "--charge", "plus", "--momenta", "3,1e300"},
         "--momenta 3,1e300: at 1e+300 GeV/c the yield of the global fit of pi+ is not a finite "
         "number"},
        {{"--global", "--charge", "plus", "--momenta", "1e4"},
         "at 10000 GeV/c the error of the yield of the global fit of pi+ is not a finite "
         "number"},
        {{"--global", "--charge", "plus", "--momenta", "3,nan"}, "\"nan\" is not a beam momentum"},
        {{"--global", "--charge", "plus", "--momenta", "3:inf:1"},
         "\"inf\" is not a beam momentum"},
        {{"--global", "--charge", "plus,plus"}, "given twice"},
        {{"--global", "--charge", "plus", "--output", "y.gif"}, ".png, .svg or .pdf"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--data", d, "yield"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Without the probability map there are no yields.
    fs::remove(data / "pimuProbMap.dat");
    const Outcome nomap = run({"--data", d, "yield", "--global", "--charge", "plus"});
    EXPECT_EQ(nomap.status, 1);
    EXPECT_NE(nomap.err.find("pimuProbMap.dat"), std::string::npos) << nomap.err;
}

}  // namespace
