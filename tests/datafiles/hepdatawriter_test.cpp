// The HEPData writer: a submission written and read back with yaml-cpp has the
// documented structure and the numbers bit for bit; submissions and folders that
// cannot be written are refused with the reason, and nothing is half written.
#include "datafiles/hepdatawriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include <yaml-cpp/yaml.h>

#include "tests/datafiles/tempdir.h"

namespace {

using datafiles::HepSubmission;
using datafiles::HepTable;
using datafiles::HepValue;
using datafiles::HepVariable;

HepSubmission sample() {
    HepTable params;
    params.name = "Fitted parameters";
    params.description = "c_1 in b/(GeV/c sr)";
    params.file = "params.yaml";
    params.keywords = {{"reactions", {"P TA --> PI+ X"}}, {"observables", {"D2SIG/DP/DOMEGA"}}};
    HepVariable name{"parameter", "", {}, {}};
    HepVariable value{"value", "", {{"RE", "P TA --> PI+ X", ""}, {"PLAB", "3-12", "GEV/C"}}, {}};
    for (auto [label, v, e] : {std::tuple{"c1", 0.1 + 0.2, 1e-17}, {"c7", 0.0263, 0.0}}) {
        HepValue t;
        t.text = label;
        name.values.push_back(t);
        HepValue x;
        x.value = v;
        if (e > 0) x.symerror = e;
        value.values.push_back(x);
    }
    params.independent = {name};
    params.dependent = {value};

    HepTable yields;
    yields.name = "Yield against beam momentum";
    yields.description = "asymmetric errors";
    yields.file = "yields.yaml";
    HepVariable beam{"PLAB", "GEV/C", {}, {}}, y{"yield", "1/GEV", {}, {}};
    HepValue b;
    b.low = 3.0;
    b.high = 3.5;
    beam.values.push_back(b);
    HepValue a;
    a.value = 1.5e-3;
    a.asymerror = std::pair{2e-4, -1e-4};
    y.values.push_back(a);
    yields.independent = {beam};
    yields.dependent = {y};
    return {"Global fit of the production model.\nSecond line.", {params, yields}};
}

double number(const YAML::Node& n) {
    return n.as<double>();
}

TEST(HepDataWriter, ReadsBackAsWritten) {
    TempDir tmp;
    const std::string dir = tmp.path() + "/submission";
    ASSERT_FALSE(datafiles::writehepdata(dir, sample()));

    const std::vector<YAML::Node> docs = YAML::LoadAllFromFile(dir + "/submission.yaml");
    ASSERT_EQ(docs.size(), 3u);
    // A literal block: read back with a line end.
    EXPECT_EQ(docs[0]["comment"].as<std::string>(),
              "Global fit of the production model.\nSecond line.\n");
    EXPECT_EQ(docs[1]["name"].as<std::string>(), "Fitted parameters");
    EXPECT_EQ(docs[1]["description"].as<std::string>(), "c_1 in b/(GeV/c sr)");
    EXPECT_EQ(docs[1]["keywords"][0]["name"].as<std::string>(), "reactions");
    EXPECT_EQ(docs[1]["keywords"][0]["values"][0].as<std::string>(), "P TA --> PI+ X");
    EXPECT_EQ(docs[1]["data_file"].as<std::string>(), "params.yaml");
    EXPECT_EQ(docs[2]["data_file"].as<std::string>(), "yields.yaml");

    const YAML::Node p = YAML::LoadFile(dir + "/params.yaml");
    const YAML::Node ind = p["independent_variables"][0];
    EXPECT_EQ(ind["header"]["name"].as<std::string>(), "parameter");
    EXPECT_FALSE(ind["header"]["units"]);
    EXPECT_EQ(ind["values"][1]["value"].as<std::string>(), "c7");
    const YAML::Node dep = p["dependent_variables"][0];
    EXPECT_EQ(dep["qualifiers"][1]["name"].as<std::string>(), "PLAB");
    EXPECT_EQ(dep["qualifiers"][1]["units"].as<std::string>(), "GEV/C");
    EXPECT_EQ(number(dep["values"][0]["value"]), 0.1 + 0.2);  // every bit
    EXPECT_EQ(number(dep["values"][0]["errors"][0]["symerror"]), 1e-17);
    EXPECT_EQ(number(dep["values"][1]["value"]), 0.0263);
    EXPECT_FALSE(dep["values"][1]["errors"]);  // none given

    const YAML::Node y = YAML::LoadFile(dir + "/yields.yaml");
    const YAML::Node bin = y["independent_variables"][0]["values"][0];
    EXPECT_EQ(number(bin["low"]), 3.0);
    EXPECT_EQ(number(bin["high"]), 3.5);
    EXPECT_FALSE(bin["value"]);
    const YAML::Node e = y["dependent_variables"][0]["values"][0]["errors"][0]["asymerror"];
    EXPECT_EQ(number(e["plus"]), 2e-4);
    EXPECT_EQ(number(e["minus"]), -1e-4);
    // A mantissa with a point, as YAML 1.1 readers need to take it for a number.
    std::ifstream text(dir + "/yields.yaml");
    const std::string all{std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>()};
    EXPECT_NE(all.find("plus: 2.0e-04, minus: -1.0e-04"), std::string::npos) << all;
    EXPECT_EQ(y["dependent_variables"][0]["header"]["units"].as<std::string>(), "1/GEV");

    // Writing again into the same folder replaces the files.
    HepSubmission again = sample();
    again.tables[1].dependent[0].values[0].value = 2.0;
    ASSERT_FALSE(datafiles::writehepdata(dir, again));
    EXPECT_EQ(number(YAML::LoadFile(
                  dir + "/yields.yaml")["dependent_variables"][0]["values"][0]["value"]),
              2.0);
}

TEST(HepDataWriter, RefusesWhatCannotBeWritten) {
    struct Case {
        void (*change)(HepSubmission&);
        std::string why;
    };
    const Case cases[] = {
        {[](HepSubmission& s) { s.tables.clear(); },
         "a HEPData submission needs at least one table"},
        {[](HepSubmission& s) { s.tables[0].name = std::string(65, 'x'); },
         "a name of 1 to 64 characters"},
        {[](HepSubmission& s) { s.tables[0].file = "../params.yaml"; }, "not a plain file name"},
        {[](HepSubmission& s) { s.tables[0].file = "submission.yaml"; }, "not a plain file name"},
        {[](HepSubmission& s) { s.tables[0].file = "params.yml"; }, "not a plain file name"},
        {[](HepSubmission& s) { s.tables[1].file = "params.yaml"; },
         "the file params.yaml is named twice"},
        {[](HepSubmission& s) { s.tables[1].dependent.clear(); }, "has no dependent variable"},
        {[](HepSubmission& s) { s.tables[1].dependent[0].values[0].symerror = HUGE_VAL; },
         "a number that is not finite in \"yield\""},
        {[](HepSubmission& s) { s.tables[0].independent[0].values.pop_back(); },
         "the variable \"parameter\" has 1 rows, not 2"},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        HepSubmission s = sample();
        c.change(s);
        const std::optional<std::string> why = datafiles::writehepdata(tmp.path() + "/out", s);
        ASSERT_TRUE(why);
        EXPECT_NE(why->find(c.why), std::string::npos) << *why;
        EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/out"));  // nothing made
    }
    // A file where the folder should be, a parent that is not there, a folder that
    // cannot be written: refused, naming the path, with no table left behind.
    const std::string file = tmp.write("plainfile", "x");
    EXPECT_NE(datafiles::writehepdata(file, sample()).value_or("").find(file), std::string::npos);
    const std::string orphan = tmp.path() + "/missing/out";
    EXPECT_NE(datafiles::writehepdata(orphan, sample()).value_or("").find(orphan),
              std::string::npos);
    if (geteuid() != 0) {  // root writes anywhere
        const std::string locked = tmp.path() + "/locked";
        std::filesystem::create_directory(locked);
        chmod(locked.c_str(), 0500);
        EXPECT_TRUE(datafiles::writehepdata(locked, sample()));
        EXPECT_TRUE(std::filesystem::is_empty(locked));
        chmod(locked.c_str(), 0700);
    }
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> files(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[std::filesystem::relative(e.path(), dir).string()] = {
            std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return out;
}

// A submission folder holds one submission entirely: written again, the earlier
// one goes whole (a table it had and the new one has not as well); a full disk on
// the way leaves the earlier one whole, with nothing beside it.
TEST(HepDataWriter, ASubmissionReplacesTheEarlierOneWholeOrNotAtAll) {
    TempDir tmp;
    const std::string dir = tmp.path() + "/submission";
    HepSubmission first = sample();
    first.tables[1].file = "first-only.yaml";
    ASSERT_FALSE(datafiles::writehepdata(dir, first));
    const std::map<std::string, std::string> earlier = files(dir);
    ASSERT_TRUE(earlier.count("first-only.yaml"));
    {
        // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 400;  // the tables, not submission.yaml
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::optional<std::string> why = datafiles::writehepdata(dir, sample());
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        ASSERT_TRUE(why);
        EXPECT_NE(why->find("File too large"), std::string::npos) << *why;
    }
    EXPECT_EQ(files(dir), earlier);
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
        beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"submission"});
    ASSERT_FALSE(datafiles::writehepdata(dir, sample()));
    const std::map<std::string, std::string> now = files(dir);
    EXPECT_FALSE(now.count("first-only.yaml"));
    EXPECT_EQ(now.size(), 3u);  // the two tables and submission.yaml
}

// A folder pionfit did not make, by its name or a link to it, is written into only
// with force, and keeps its other files then; without, nothing is written.
TEST(HepDataWriter, WritesIntoAnotherFolderOnlyWithForce) {
    for (const std::string name : {"theirs", "link"}) {
        TempDir tmp;
        tmp.write("theirs/submission.yaml", "their own submission\n");
        tmp.write("theirs/notes.txt", "notes\n");
        std::filesystem::create_directory_symlink("theirs", tmp.path() + "/link");
        const std::string dir = tmp.path() + "/" + name;
        const std::optional<std::string> why = datafiles::writehepdata(dir, sample());
        ASSERT_TRUE(why) << name;
        EXPECT_EQ(*why, tmp.path() +
                            "/theirs: exists and was not written by this program (it "
                            "holds no submission.yaml of its own); not written without --force");
        EXPECT_EQ(files(tmp.path() + "/theirs"),
                  (std::map<std::string, std::string>{
                      {"notes.txt", "notes\n"}, {"submission.yaml", "their own submission\n"}}));
        ASSERT_FALSE(datafiles::writehepdata(dir, sample(), true)) << name;
        const std::map<std::string, std::string> now = files(tmp.path() + "/theirs");
        EXPECT_EQ(now.size(), 4u);
        EXPECT_EQ(now.at("notes.txt"), "notes\n");
        EXPECT_TRUE(std::filesystem::is_symlink(tmp.path() + "/link"));
    }
}

}  // namespace
