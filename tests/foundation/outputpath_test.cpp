// Output paths resolved once: every name of a folder (through "..", a link, a
// trailing "/") gives the one path the checks and the writes then use; names that
// cannot be written are refused with the reason. New files of killed writers are
// removed by the next writer of the same file, and only theirs.
#include "foundation/outputpath.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/atomicfile.h"

namespace fs = std::filesystem;

namespace {

class OutputPath : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pvoutput-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = fs::canonical(pattern).string();
        fs::create_directories(dir + "/real/sub");
        fs::create_directory_symlink("real", dir + "/link");
        std::ofstream(dir + "/real/file.dat") << "x";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

TEST_F(OutputPath, EveryNameOfAFolderResolvesToTheFolder) {
    using foundation::OutputKind;
    struct Case {
        std::string given;
        OutputKind kind;
        std::string resolved;  // under dir; empty: refused
        std::string why;
    };
    const std::vector<Case> cases = {
        {"real/missing/..", OutputKind::folder, "/real", ""},
        {"real/sub/../", OutputKind::folder, "/real", ""},
        {"link", OutputKind::folder, "/real", ""},
        {"link/sub/", OutputKind::folder, "/real/sub", ""},
        {"link/new", OutputKind::folder, "/real/new", ""},
        {"./real/./new", OutputKind::folder, "/real/new", ""},
        // A file keeps its own name, so that a link there is replaced, not followed;
        // its folder is resolved.
        {"link", OutputKind::file, "/link", ""},
        {"link/missing/../file.dat", OutputKind::file, "/real/file.dat", ""},
        {"", OutputKind::file, "", "an empty name"},
        {"", OutputKind::folder, "", "an empty name"},
        {"real/..", OutputKind::file, "", "real/..: names a folder, not a file"},
        {"real/", OutputKind::file, "", "real/: names a folder, not a file"},
    };
    const fs::path saved = fs::current_path();
    fs::current_path(dir);
    for (const Case& c : cases) {
        std::string resolved = "unchanged";
        const std::optional<std::string> why = foundation::resolveoutput(c.given, c.kind, resolved);
        EXPECT_EQ(why.value_or(""), c.why) << c.given;
        EXPECT_EQ(resolved, c.resolved.empty() ? "unchanged" : dir + c.resolved) << c.given;
    }
    std::string resolved;
    EXPECT_EQ(foundation::resolveoutput("/..", OutputKind::folder, resolved),
              "/..: the root folder cannot be written as a whole");
    fs::current_path(saved);
}

// A child that has ended: its process id runs no more.
long deadpid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(OutputPath, ANewWriterRemovesTheNewFilesOfKilledWritersOnly) {
    const std::string target = dir + "/out.dat";
    const std::string dead = target + ".new-" + std::to_string(deadpid()) + "-0";
    const std::string alive = target + ".new-" + std::to_string(::getppid()) + "-0";
    const std::string other = dir + "/else.dat.new-" + std::to_string(deadpid()) + "-0";
    for (const std::string& f : {dead, alive, other, target + ".new-1x-0", target + ".old-1-0"})
        std::ofstream(f) << "left";
    EXPECT_EQ(foundation::deadleftovers(dir, "out.dat.", {"new"}), std::vector<std::string>{dead});
    std::vector<std::string> told;
    foundation::setleftoversink([&](const std::string& text) { told.push_back(text); });
    foundation::AtomicFile file(target);
    EXPECT_TRUE(file.write("new", 3));
    EXPECT_EQ(file.commit(), std::nullopt);
    foundation::setleftoversink(nullptr);
    EXPECT_EQ(told,
              std::vector<std::string>{"removed " + dead + ", left by a run that was killed"});
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().string());
    EXPECT_EQ(names, (std::set<std::string>{dir + "/link", dir + "/real", target, alive, other,
                                            target + ".new-1x-0", target + ".old-1-0"}));
}

}  // namespace
