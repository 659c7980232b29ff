// The fixture of the pionfit end-to-end tests: runs the program on a private copy of
// the generated sample data and loads the same data through the libraries.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/objective.h"
#include "analysis/yield.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/paths.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"

extern char** environ;

namespace pionfittest {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Outcome {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out, err;
};

inline std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs a program with the arguments, standard output and error going to files in
// the scratch directory. Its standard input is a pipe that stays open and silent: a
// program that read it would hang and be stopped after 60 s.
inline Outcome runprogram(const char* program, const std::vector<std::string>& args,
                          const fs::path& scratch) {
    Outcome r;
    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    int in[2];
    if (::pipe(in) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addclose(&fa, in[0]);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    if (spawned == 0) {
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << program << " did not finish within 60 s";
        } else if (WIFEXITED(status)) {
            r.status = WEXITSTATUS(status);
        }
    }
    ::close(in[1]);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

inline fs::path scratchbase() {
    return fs::temp_directory_path() / ("pionfit-test-" + std::to_string(::getpid()));
}

// Each test works on its own copy of one generated sample, removed afterwards.
class PionFit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        fs::remove_all(scratchbase());
        fs::create_directories(scratchbase());
        const Outcome made =
            runprogram(SAMPLEDATA_PATH, {(scratchbase() / "sample").string()}, scratchbase());
        ASSERT_EQ(made.status, 0) << made.err;
    }
    static void TearDownTestSuite() { fs::remove_all(scratchbase()); }

    void SetUp() override {
        scratch = scratchbase() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(scratch);
        data = scratch / "data";
        fs::copy(scratchbase() / "sample", data, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(scratch); }

    Outcome run(const std::vector<std::string>& args) {
        return runprogram(PIONFIT_PATH, args, scratch);
    }

    // The same data the program reads, loaded here through the libraries.
    datafiles::BinList loadbins() {
        datafiles::BinList bins;
        foundation::arrayinit(bins);
        EXPECT_TRUE(datafiles::loadlas((data / "VeskTaLASdata.csv").string(), bins));
        EXPECT_TRUE(datafiles::loadforward((data / "FW_TaResults").string(), bins).complete);
        return bins;
    }

    void removeparams(int gevc, int sign) {
        for (auto binning : {datafiles::Binning::fine, datafiles::Binning::coarse})
            fs::remove(datafiles::swparpath((data / "FW_TaResults").string(), gevc, sign, binning));
    }

    fs::path scratch, data;
};

// Replaces the file at the path with something that is not an ordinary,
// readable file of sane size.
enum class Stand { fifo, zerodevice, folder, huge, failsread };

inline void standin(const fs::path& path, Stand kind) {
    fs::remove(path);
    switch (kind) {
        case Stand::fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Stand::zerodevice:
            fs::create_symlink("/dev/zero", path);
            break;
        case Stand::folder:
            fs::create_directory(path);
            break;
        case Stand::huge:  // sparse: takes no room on the disk
            std::ofstream(path).close();
            fs::resize_file(path, 65 * 1024 * 1024);
            break;
        // Opens as an ordinary, empty file; its first read fails with EIO (tests run as
        // root, whom a file of mode 000 would not stop).
        case Stand::failsread:
            fs::create_symlink("/proc/self/mem", path);
            break;
    }
}

// Names a case of a parameterised test by the case's name field, each character
// that may not stand in a test's name replaced by '_'.
template <class Case>
std::string namedbycase(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

inline std::vector<std::string> keys(const Json& o) {
    std::vector<std::string> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
    return k;
}

}  // namespace pionfittest
