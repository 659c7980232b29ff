// The cache folder chosen from the environment, and where files that belong in the
// working folder go when it cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "foundation/places.h"

namespace {

// A null pointer stands for an unset variable, as getenv would return it, and an empty expected
// text means that no cache folder can be named.
struct CacheCase {
    const char* xdg;
    const char* home;
    const char* expected;
};

TEST(CacheFolder, FollowsXdgCacheHomeThenHome) {
    const CacheCase cases[] = {
        {"/x/cache", "/home/u", "/x/cache/pionview"},
        {nullptr, "/home/u", "/home/u/.cache/pionview"},
        {"", "/home/u", "/home/u/.cache/pionview"},                // empty counts as unset
        {"relative/cache", "/home/u", "/home/u/.cache/pionview"},  // only absolute paths count
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {"/x/cache", nullptr, "/x/cache/pionview"},
    };
    for (const CacheCase& c : cases) {
        // The values are passed as arguments, so these cases leave the environment alone. Null is
        // replaced in the message because streaming a null character pointer is undefined.
        EXPECT_EQ(foundation::cachefolderfor(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// A scratch folder as the working directory and as XDG_CACHE_HOME's parent; puts
// everything back afterwards.
class Places : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must be read before the working directory changes below, as TearDown returns to it.
        home = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pv_places_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        std::filesystem::current_path(scratch);
        const char* old = std::getenv("XDG_CACHE_HOME");
        // Copied into a string, because the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (old) oldxdg = old;
        // Kept apart from the text so that a variable set to an empty value is restored as empty
        // and not removed.
        hadxdg = old != nullptr;
        ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    }
    void TearDown() override {
        // The hook is a global, so a replacement left in place would also answer for later tests.
        foundation::workingfolderwritable = nullptr;
        if (hadxdg) {
            ::setenv("XDG_CACHE_HOME", oldxdg.c_str(), 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
        // Leaves the scratch folder before deleting it, so the process does not remain in a
        // directory that is gone.
        std::filesystem::current_path(home);
        std::filesystem::remove_all(scratch);
    }
    std::filesystem::path home, scratch;
    std::string oldxdg;
    bool hadxdg = false;
};

TEST_F(Places, WritableFolderKeepsThePlainNameAndSaysNothing) {
    // Replaces the check of the folder, so the outcome does not depend on the rights of the user
    // running the test.
    foundation::workingfolderwritable = [] { return true; };
    testing::internal::CaptureStderr();
    EXPECT_EQ(foundation::outputpath("shot.bmp"), "shot.bmp");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The cache folder is not created when it is not needed.
    EXPECT_FALSE(std::filesystem::exists(scratch / "cache"));
}

TEST_F(Places, UnwritableFolderSendsTheFileToTheCacheFolderAndSaysWhere) {
    foundation::workingfolderwritable = [] { return false; };
    testing::internal::CaptureStderr();
    const std::string path = foundation::outputpath("shot.bmp");
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string expected = (scratch / "cache" / "pionview" / "shot.bmp").string();
    EXPECT_EQ(path, expected);
    // SetUp only names the cache folder in the environment, so both levels were created by
    // outputpath itself.
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "cache" / "pionview"));
    EXPECT_NE(said.find("shot.bmp goes to " + expected), std::string::npos) << said;
    // Exactly one line is written for the diverted file.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(Places, ReadingPrefersTheWorkingFolderThenTheCacheFolder) {
    // With no file in either place the plain name comes back, so a later failure to open it names
    // the file as the caller gave it.
    EXPECT_EQ(foundation::inputpath("table.bin"), "table.bin");  // nowhere: the plain name
    std::filesystem::create_directories(scratch / "cache" / "pionview");
    std::ofstream(scratch / "cache" / "pionview" / "table.bin") << "x";
    EXPECT_EQ(foundation::inputpath("table.bin"),
              (scratch / "cache" / "pionview" / "table.bin").string());
    // Both copies exist now, and the one in the working folder wins.
    std::ofstream("table.bin") << "x";
    EXPECT_EQ(foundation::inputpath("table.bin"), "table.bin");
}

TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
    const std::string folder = foundation::programfolder();
    ASSERT_FALSE(folder.empty());
    // Depends on the test program being named foundation_tests; renaming it means changing this
    // line too.
    EXPECT_TRUE(std::filesystem::exists(folder + "/foundation_tests"));
}

}  // namespace
