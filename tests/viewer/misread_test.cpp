// The viewer on data files that it reads but that do not match their format: each
// is told on standard error with its file and line, and the viewer goes on with
// what the reading rules give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/objective.h"
#include "tests/viewer/viewersession.h"

namespace {

namespace fs = std::filesystem;
constexpr int W = 1024, H = 768;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writefile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The text with the first occurrence of from after position at replaced by to.
std::string replacefirst(std::string text, const std::string& from, const std::string& to,
                         std::size_t at = 0) {
    at = text.find(from, at);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Where line n (from 1) of the text starts.
std::size_t linestart(const std::string& text, int n) {
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = text.find('\n', at) + 1;
    return at;
}

const char* const fineforward =
    "FW_TaResults/fw_036_3gev_pr_Ta-rebin-fine-piplus/Ta_OMEGA_pos3gev_pr_Ta-rebin-fine-piplus.dat";

}  // namespace

// A LAS table with a blank line added to its header and one cell written with
// "+-", a forward line with nan and a probability above 1: each told, once.
TEST(ViewerMisread, EachFileThatDoesNotMatchItsFormatIsTold) {
    testsupport::ViewerSession session(testsupport::samplesource(PV_SAMPLE_DIR), W, H);
    const fs::path las = session.dir() / "VeskTaLASdata.csv";
    std::string table = slurp(las);
    // The 3 GeV/c cell of the first data line (line 5), its fifth field.
    std::size_t cellstart = linestart(table, 5);
    for (int i = 0; i < 4; ++i) cellstart = table.find(',', cellstart) + 1;
    const std::string cell =
        replacefirst(table.substr(cellstart, table.find(',', cellstart) - cellstart), "\xB1", "+-");
    table = replacefirst(table, "\xB1", "+-", cellstart);
    writefile(las, replacefirst(table, "\r\npi+,", "\r\n\r\npi+,"));
    const fs::path forward = session.dir() / fineforward;
    const std::string rows = slurp(forward);
    const std::string first = rows.substr(0, rows.find('\n'));
    writefile(forward, replacefirst(rows, first, first.substr(0, first.rfind(' ')) + " nan"));
    const fs::path map = session.dir() / "pimuProbMap.dat";
    writefile(map,
              replacefirst(slurp(map), "\n", "\n0.01 0.004 1.5\n", slurp(map).find("\n0.010 ")));

    testing::internal::CaptureStderr();
    ASSERT_TRUE(session.open());
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::string& told :
         {std::string(
              "VeskTaLASdata.csv:5: not a data line: pmin \"\" and pmax \"\" are not both numbers; "
              "yet its first field \"pi+\" begins angle row 1 (0.35 to 0.55 rad) of the pi+ "
              "block\n"),
          "VeskTaLASdata.csv:6: cell for 3 GeV/c \"" + cell +
              "\": no plus-minus byte (0xB1) between value and error; no bin\n",
          std::string("VeskTaLASdata.csv:118: taken as the separator"),
          std::string(fineforward) + ":1: line skipped: \"nan\" where number 6 of six belongs\n",
          std::string("pimuProbMap.dat:4: probability 1.5 outside [0, 1], used as it is (1 value "
                      "of the map out of range)\n")}) {
        EXPECT_NE(said.find(told), std::string::npos) << told << "\n---\n" << said;
        EXPECT_EQ(said.find(told), said.rfind(told)) << told;
    }
    EXPECT_TRUE(session.frame());
}

// An empty LAS table is told like a missing one; the viewer runs without LAS bins.
TEST(ViewerMisread, AnEmptyLasTableIsToldAndTheViewerRuns) {
    testsupport::ViewerSession session(testsupport::samplesource(PV_SAMPLE_DIR), W, H);
    writefile(session.dir() / "VeskTaLASdata.csv", "");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(session.open());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("VeskTaLASdata.csv: no data line after the four header lines (an empty, "
                        "header-only or garbled table); no LAS bins\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(analysis::countselected(session.state->bins, 3, 0, 1), 0);
    EXPECT_TRUE(session.frame());
}
