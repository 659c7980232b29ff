// Global fits as a HEPData submission, written and read back: the tables each charge
// gets, and every number as the fit gave it.
#include "analysis/globalhepdata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "analysis/paramlimits.h"
#include "tests/analysis/synthetic.h"

namespace {

// Fits the four beam momenta of one charge together. Only 8 GeV/c goes without a normalisation
// factor, so the solver has 7 shared parameters and 3 factors: indices 7, 8 and 9 belong to 3, 5
// and 12 GeV/c.
analysis::GlobalFit globalfit(const datafiles::BinList& bins, int sign, bool bound) {
    std::vector<analysis::GlobalSet> sets;
    for (int gevc : datafiles::momenta)
        sets.push_back({analysis::DataSetProblem(bins, {gevc, sign}),
                        gevc == 8 ? std::nullopt : std::optional(0.05)});
    analysis::GlobalProblem problem(std::move(sets));
    analysis::GlobalSettings settings;
    settings.limits = analysis::physicallimits();
    auto start = synthetic::truth;
    if (bound) {
        // The minimum lies above this bound, so the fit must end on it. The start has to move
        // below 0.7 as well, because a start outside its limits is refused before any step is
        // taken.
        settings.limits[5].upper = 0.7;  // c_7 = 0.8 in the synthetic truth
        start[5] = 0.6;
    }
    return analysis::fitglobal(problem, start, settings);
}

// The process id keeps test processes running at the same time out of each other's directory. The
// destructor also clears the tree when a failed ASSERT leaves the test early.
struct Dir {
    std::string path =
        (std::filesystem::temp_directory_path() / ("pvhepdata-" + std::to_string(::getpid())))
            .string();
    ~Dir() { std::filesystem::remove_all(path); }
};

TEST(GlobalHepData, TablesReadBackWithTheFitsNumbers) {
    datafiles::BinList bins;
    foundation::arrayinit(bins);
    synthetic::fill(bins);
    // Sign 0 is pi+ and 1 is pi-. One fit has a parameter held on its bound and the other does not
    // bind c7 this way.
    const analysis::GlobalFit plus = globalfit(bins, 0, true), minus = globalfit(bins, 1, false);
    ASSERT_EQ(plus.solver.status, numerics::FitStatus::convergedatlimit);
    ASSERT_TRUE(plus.solver.haserrors && minus.solver.haserrors);
    // Invented numbers, in the order beam momentum, value, error: they only have to come back
    // unchanged, not agree with the fit.
    const std::vector<analysis::BeamYield> yields{{3.0, 1.5e-3, 2e-5}, {6.5, 2.5e-3, 3e-5}};
    Dir dir;
    // The fits go in by address, so both must outlive the call. Only pi+ is given yields.
    ASSERT_FALSE(datafiles::writehepdata(
        dir.path, analysis::globalhepdata({{&plus, yields}, {&minus, {}}}, "test")));

    // The submission is a stream of YAML documents. Document 0 names no table, so the loop starts
    // at 1; with four pi+ tables first, document 5 is the first of pi-.
    const std::vector<YAML::Node> docs = YAML::LoadAllFromFile(dir.path + "/submission.yaml");
    std::vector<std::string> files;
    for (std::size_t k = 1; k < docs.size(); ++k)
        files.push_back(docs[k]["data_file"].as<std::string>());
    EXPECT_EQ(files, (std::vector<std::string>{
                         "parameters-piplus.yaml", "correlation-piplus.yaml",
                         "chisquare-piplus.yaml", "yields-piplus.yaml", "parameters-piminus.yaml",
                         "correlation-piminus.yaml", "chisquare-piminus.yaml"}));
    EXPECT_EQ(docs[1]["keywords"][0]["values"][0].as<std::string>(), "P TA --> PI+ X");
    EXPECT_EQ(docs[5]["keywords"][0]["values"][0].as<std::string>(), "P TA --> PI- X");

    // Parameters: names, values and errors bit for bit; c7 on its bound has no error.
    const YAML::Node p = YAML::LoadFile(dir.path + "/parameters-piplus.yaml");
    const YAML::Node names = p["independent_variables"][0]["values"];
    const YAML::Node values = p["dependent_variables"][0]["values"];
    ASSERT_EQ(values.size(), 10u);  // seven shared, three factors (8 GeV/c has none)
    // Labels and indices drift apart: seven shared parameters run up to c8, so index 5 is c7 and
    // index 6 is c8.
    EXPECT_EQ(names[0]["value"].as<std::string>(), "c1");
    EXPECT_EQ(names[6]["value"].as<std::string>(), "c8");
    EXPECT_EQ(names[7]["value"].as<std::string>(), "s(3 GeV/c)");
    EXPECT_EQ(names[9]["value"].as<std::string>(), "s(12 GeV/c)");
    for (std::size_t i = 0; i < 10; ++i) {
        // Exact equality holds only if the writer prints enough digits for a double to survive the
        // round trip through text.
        EXPECT_EQ(values[i]["value"].as<double>(), plus.solver.params[i]) << i;
        // The held parameter must lack the errors key altogether; an error of 0 would read as a
        // perfectly known value.
        if (i == 5)
            EXPECT_FALSE(values[i]["errors"]);
        else
            EXPECT_EQ(values[i]["errors"][0]["symerror"].as<double>(), plus.solver.errors[i]) << i;
    }
    EXPECT_NE(docs[1]["description"].as<std::string>().find("without an error: c7"),
              std::string::npos);

    // The correlation matrix of the nine free parameters, row by column.
    const YAML::Node c = YAML::LoadFile(dir.path + "/correlation-piplus.yaml");
    const YAML::Node rows = c["independent_variables"][0]["values"];
    const YAML::Node columns = c["independent_variables"][1]["values"];
    const YAML::Node corr = c["dependent_variables"][0]["values"];
    // Nine free parameters give 9 * 9 entries in one flat list, entry k being row k / 9 and column
    // k % 9. Entry 9 is therefore row 1, column 0, and entry 80 is the last diagonal element, a
    // correlation of 1.
    ASSERT_EQ(corr.size(), 81u);
    EXPECT_EQ(rows[9]["value"].as<std::string>(), "c2");
    EXPECT_EQ(columns[9]["value"].as<std::string>(), "c1");
    EXPECT_EQ(corr[9]["value"].as<double>(), plus.solver.correlation[1][0]);
    EXPECT_EQ(corr[80]["value"].as<double>(), 1.0);
    EXPECT_EQ(columns[4]["value"].as<std::string>(), "c6");  // c7 left out
    // Column 5 of the table is solver index 6, since index 5 is skipped; using the table's column
    // directly in the solver's matrix would pick the held parameter.
    EXPECT_EQ(corr[5]["value"].as<double>(), plus.solver.correlation[0][6]);

    // Chi-square per set.
    const YAML::Node x = YAML::LoadFile(dir.path + "/chisquare-piminus.yaml");
    EXPECT_EQ(x["independent_variables"][0]["header"]["units"].as<std::string>(), "GEV/C");
    for (std::size_t k = 0; k < 4; ++k) {
        // The rows follow the order of the fit's sets, so one index serves both sides.
        EXPECT_EQ(x["independent_variables"][0]["values"][k]["value"].as<double>(),
                  minus.sets[k].set.gevc);
        EXPECT_EQ(x["dependent_variables"][0]["values"][k]["value"].as<double>(),
                  minus.sets[k].chisquare);
        EXPECT_EQ(x["dependent_variables"][1]["values"][k]["value"].as<int>(), minus.sets[k].bins);
    }

    // Yields against beam momentum.
    const YAML::Node y = YAML::LoadFile(dir.path + "/yields-piplus.yaml");
    EXPECT_EQ(y["independent_variables"][0]["values"][1]["value"].as<double>(), 6.5);
    EXPECT_EQ(y["dependent_variables"][0]["values"][1]["value"].as<double>(), 2.5e-3);
    EXPECT_EQ(y["dependent_variables"][0]["values"][1]["errors"][0]["symerror"].as<double>(), 3e-5);
    // An empty list of yields must leave no file behind, not a table without rows.
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/yields-piminus.yaml"));
}

}  // namespace
