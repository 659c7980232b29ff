#include "foundation/atomicfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pvatomic-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        target = dir / "out.bin";
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string content(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Everything in the folder but the target and the link's target.
    std::string others() const {
        std::string names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path() != target && e.path().filename() != "kept")
                names += e.path().filename().string() + " ";
        return names;
    }
    fs::path dir, target;
};

TEST_F(AtomicFileTest, ReplacesTheTargetAndALinkThereWithoutWritingThroughIt) {
    std::ofstream(dir / "kept") << "link target";
    fs::create_symlink("kept", target);
    foundation::AtomicFile file(target.string());
    ASSERT_FALSE(file.error());
    EXPECT_TRUE(file.write("new ", 4));
    EXPECT_TRUE(file.write("bytes", 5));
    // Nothing reaches the target's name before the commit.
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(file.commit(), std::nullopt);
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(content(target), "new bytes");
    EXPECT_EQ(content(dir / "kept"), "link target");
    EXPECT_EQ(others(), "");
}

TEST_F(AtomicFileTest, FailuresKeepTheEarlierFileAndLeaveNothingBeside) {
    std::ofstream(target) << "earlier";
    {
        // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 100;
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        foundation::AtomicFile file(target.string());
        const std::string block(64, 'x');
        EXPECT_TRUE(file.write(block.data(), block.size()));
        EXPECT_FALSE(file.write(block.data(), block.size()));
        EXPECT_FALSE(file.write("y", 1));  // nothing more after a failure
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(file.commit(), target.string() + ": File too large");
    }
    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(dir / "folder");
    {
        foundation::AtomicFile file((dir / "folder").string());
        EXPECT_TRUE(file.write("z", 1));
        EXPECT_EQ(file.commit(), (dir / "folder").string() + ": Is a directory");
    }
    // Never committed: the new file goes with the writer.
    { foundation::AtomicFile file(target.string()); }
    fs::remove(dir / "folder");
    EXPECT_EQ(content(target), "earlier");
    EXPECT_EQ(others(), "");
    // A folder that does not exist: the new file cannot even be made.
    foundation::AtomicFile nowhere((dir / "no" / "file").string());
    EXPECT_EQ(nowhere.error(), (dir / "no" / "file").string() + ": No such file or directory");
    EXPECT_FALSE(nowhere.write("a", 1));
    EXPECT_EQ(nowhere.commit(), nowhere.error());
}

}  // namespace
