// The fixture of the tests that run pionfit plot: a generated copy of the sample
// data, a scratch folder per test, the program run through the shell, and the data
// set's bins as the program reads them.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/objective.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "plot/dataset.h"
#include "tests/plot/readback.h"

namespace plottest {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

using readback::have;
using readback::python;
using readback::quote;

inline fs::path base() {
    return fs::temp_directory_path() / ("plotfiles-test-" + std::to_string(::getpid()));
}

class PlotFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        fs::remove_all(base());
        fs::create_directories(base());
        ASSERT_EQ(std::system(
                      (quote(SAMPLEDATA_PATH) + " " + quote((base() / "sample").string())).c_str()),
                  0);
    }
    static void TearDownTestSuite() { fs::remove_all(base()); }

    void SetUp() override {
        scratch = base() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(scratch);
        data = (base() / "sample").string();
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Runs a command line through the shell, input from /dev/null, output and errors
    // kept in out and err; returns the exit status (-1 when it did not exit).
    int sh(const std::string& command) {
        const int s = std::system((command + " </dev/null >" + quote((scratch / "out").string()) +
                                   " 2>" + quote((scratch / "err").string()))
                                      .c_str());
        out = slurp(scratch / "out");
        err = slurp(scratch / "err");
        return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }
    int pionfit(const std::vector<std::string>& args) {
        std::string command = quote(PIONFIT_PATH);
        command += " --data ";
        command += quote(data);
        for (const std::string& a : args) {
            command += ' ';
            command += quote(a);
        }
        return sh(command);
    }

    // The bins of one set as the program reads them.
    plot::DataSetInput input(int gevc, int sign) {
        datafiles::BinList bins;
        foundation::arrayinit(bins);
        EXPECT_TRUE(datafiles::loadlas(data + "/VeskTaLASdata.csv", bins));
        EXPECT_TRUE(datafiles::loadforward(data + "/FW_TaResults", bins).complete);
        plot::DataSetInput in;
        in.gevc = gevc;
        in.sign = sign;
        for (std::uint32_t i = 0; i < bins.count; ++i)
            if (analysis::binselected(bins[i], gevc, sign, 0)) in.bins.push_back(bins[i]);
        return in;
    }

    // Number of path elements of an SVG file whose style has all the given parts.
    int svgpaths(const fs::path& svg, const std::vector<std::string>& parts) {
        std::ofstream script(scratch / "count.py");
        script << "import xml.etree.ElementTree as ET\n"
               << "n = 0\n"
               << "for e in ET.parse('" << svg.string()
               << "').iter('{http://www.w3.org/2000/svg}path'):\n"
               << "    s = e.get('style', '').replace(' ', '')\n"
               << "    n += all(p in s for p in [";
        for (const std::string& p : parts) script << "'" << p << "',";
        script << "])\nprint(n)\n";
        script.close();
        EXPECT_EQ(sh(std::string(python) + " " + quote((scratch / "count.py").string())), 0) << err;
        return std::atoi(out.c_str());
    }
    // A data point's error bars, and a piece of the model's band (vermillion, see through).
    const std::vector<std::string> errorbar = {"fill:none", "stroke:rgb(0%,0%,0%)"};
    const std::vector<std::string> band = {"fill:rgb(83.5%,36.9%,0%)", "fill-opacity:0.35"};

    // Files beside the outputs that a failed or finished write must not leave behind.
    std::vector<std::string> leftovers() {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(scratch))
            if (e.path().filename().string().find(".new-") != std::string::npos)
                found.push_back(e.path());
        return found;
    }

    fs::path scratch;
    std::string data, out, err;
};

}  // namespace plottest
