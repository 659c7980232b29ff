// Where pionfit writes: an empty output name is refused as a bad option value; the
// fitted parameters go over a file the fit reads only with --force; a folder of
// parameter files or a HEPData submission is written whole, and into a folder
// pionfit did not make (the data directory, say) only with --force.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

// Every file under a folder with its bytes.
std::map<std::string, std::string> files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = slurp(e.path());
    return out;
}

TEST_F(PionFit, EmptyOutputNamesAreRefused) {
    const std::string d = data.string();
    const std::vector<std::string> fit = {"fit",  "--data",       d,  "--momentum", "3", "--charge",
                                          "plus", "--iterations", "1"};
    const auto with = [&](std::vector<std::string> args, const std::string& option) {
        args.push_back(option);
        args.push_back("");
        return std::make_pair(args, option);
    };
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        with(fit, "--write"),
        with(fit, "--write-params"),
        with({"fit", "--data", d, "--global", "--charge", "plus"}, "--hepdata"),
        with({"yield", "--data", d, "--global", "--charge", "plus"}, "--hepdata"),
        with({"yield", "--data", d, "--global", "--charge", "plus"}, "--output"),
        with({"import", "table.dat"}, "--out"),
        with({"plot", "--data", d, "--momentum", "3", "--charge", "plus"}, "--output"),
        with({"profile", "--data", d, "--momentum", "3", "--charge", "plus", "--param", "1"},
             "--output"),
        with({"contour", "--data", d, "--momentum", "3", "--charge", "plus", "--params", "1,2"},
             "--output"),
        with({"toys", "--data", d, "--momentum", "3", "--charge", "plus", "--n", "2"}, "--output"),
    };
    for (const auto& [args, option] : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << args[0] << " " << option << ": " << r.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                  "pionfit: " + option + ": an empty name; give the file or folder to write")
            << args[0] << " " << option;
        EXPECT_EQ(r.out, "");
    }
}

// The data set's own parameter file, by its name or a link to it, and the file of
// --params are files the fit reads: --write goes over them only with --force.
TEST_F(PionFit, WriteOverAFileTheFitReadsNeedsForce) {
    const fs::path own = data / "FW_TaResults/fw_036_3gev_pr_Ta-rebin-piplus" /
                         "SWpar_Ta_OMEGA_3gev_pr_Ta-piplus.dat";
    const fs::path start = scratch / "start.dat";
    fs::copy_file(own, start);
    fs::create_symlink(own, scratch / "link.dat");
    const std::string before = slurp(own);
    const std::vector<std::string> fit = {"fit", "--data",   data.string(), "--momentum",
                                          "3",   "--charge", "plus",        "--iterations",
                                          "1",   "--write"};
    for (const fs::path& target : {own, scratch / "link.dat", start}) {
        std::vector<std::string> args = fit;
        args.push_back(target.string());
        if (target == start) {
            args.push_back("--params");
            args.push_back(start.string());
        }
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_NE(r.err.find(target.string() + " is a file the fit reads"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("; add --force to write the fitted parameters over it\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "") << target;  // refused before the fit
        EXPECT_EQ(slurp(own), before);
        EXPECT_EQ(slurp(start), before);
    }
    std::vector<std::string> args = fit;
    args.push_back(own.string());
    args.push_back("--force");
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(own), before);
}

// --write-params: a run that cannot write all its files leaves the earlier run's
// folder as it was; a second run keeps the files of the first it does not write; the data directory
// and other folders pionfit did not make only with --force.
TEST_F(PionFit, ParameterFoldersAreWrittenWhole) {
    const fs::path out = scratch / "fitted";
    const std::vector<std::string> all = {"fit",          "--data", data.string(),    "--all",
                                          "--iterations", "1",      "--write-params", out.string()};
    Outcome r = run(all);
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> first = files(out);
    EXPECT_EQ(first.size(), 9u) << r.err;  // eight parameter files and the marker
    EXPECT_TRUE(first.count(".written-by-pionfit"));
    // A folder where the last data set's file goes stands for a disk that fails
    // after the other seven files were written.
    const fs::path last = out / "FW_TaResults/fw_036_12gev_pr_Ta-rebin-piminus" /
                          "SWpar_Ta_OMEGA_12gev_pr_Ta-piminus.dat";
    ASSERT_TRUE(fs::remove(last));
    fs::create_directory(last);
    first.erase(fs::relative(last, out).string());
    std::vector<std::string> more = all;
    more[5] = "2";  // other parameters
    r = run(more);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write the parameter files: " + last.string() + ": Is a directory"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(files(out), first);
    for (const auto& e : fs::directory_iterator(scratch))
        EXPECT_EQ(e.path().filename().string().find(".fitted."), std::string::npos) << e.path();

    // One data set again: its file is new, the others stay.
    fs::remove(last);
    r = run({"fit", "--data", data.string(), "--momentum", "3", "--charge", "plus", "--iterations",
             "2", "--write-params", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> now = files(out);
    int changed = 0;
    for (const auto& [name, bytes] : first) changed += now.at(name) != bytes;
    EXPECT_EQ(now.size(), first.size());
    EXPECT_EQ(changed, 1);

    const std::map<std::string, std::string> inputs = files(data);
    r = run({"fit", "--data", data.string(), "--momentum", "3", "--charge", "plus", "--iterations",
             "1", "--write-params", data.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(data.string() + ": exists and was not written by pionfit (it holds no "
                                         ".written-by-pionfit); add --force to write the "
                                         "parameter files into it"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(files(data), inputs);
}

// --hepdata into the data directory, or a link to it, is refused without --force;
// with --force the submission goes in beside the data, which stay.
TEST_F(PionFit, HepDataIntoTheDataDirectoryNeedsForce) {
    fs::create_directory_symlink(data, scratch / "link");
    const std::map<std::string, std::string> inputs = files(data);
    for (const fs::path& dir : {data, scratch / "link"}) {
        const Outcome r = run({"fit", "--data", data.string(), "--global", "--charge", "plus",
                               "--hepdata", dir.string()});
        EXPECT_EQ(r.status, 1) << dir;
        EXPECT_NE(r.err.find("cannot write the HEPData submission: " + data.string() +
                             ": exists and was not written by this program"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(files(data), inputs);
    }
    const Outcome r = run({"fit", "--data", data.string(), "--global", "--charge", "plus",
                           "--hepdata", data.string(), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> now = files(data);
    EXPECT_TRUE(now.count("submission.yaml"));
    for (const auto& [name, bytes] : inputs) EXPECT_EQ(now.at(name), bytes) << name;
}

}  // namespace
