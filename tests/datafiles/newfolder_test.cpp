// Writing a whole folder: a run killed at any point leaves the old folder or the new
// one under the folder's name, never neither, and the next write clears what the
// killed run left beside it, saying so; a folder the program did not make is never
// replaced, and written into only when asked and not while another run does.
#include "datafiles/newfolder.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/outputpath.h"
#include "tests/datafiles/tempdir.h"

namespace fs = std::filesystem;
using datafiles::FolderFile;
using datafiles::FolderOptions;

namespace {

std::set<std::string> names(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out.insert(entry.path().filename().string());
    return out;
}

// What the tests write: a folder of ours, told by its "mark" file.
FolderOptions ours() {
    FolderOptions o;
    o.marker = "mark";
    o.markertext = "ours\n";
    o.replace = true;
    return o;
}

// Collects what is said about leftovers while it lives.
struct Told {
    Told() {
        foundation::setleftoversink([this](const std::string& text) { lines.push_back(text); });
    }
    ~Told() { foundation::setleftoversink(nullptr); }
    std::vector<std::string> lines;
};

// Runs the write in a child process that ends at the hook, as a kill would, and
// returns that child's process id (no longer running).
pid_t killedwrite(const std::string& path, bool exchange) {
    const pid_t child = ::fork();
    if (child == 0) {
        datafiles::FolderHooks& hooks = datafiles::folderhooks();
        hooks.noexchange = !exchange;
        (exchange ? hooks.afterexchange : hooks.betweenrenames) = [] { ::_exit(9); };
        datafiles::writefolder(path, {{"new.txt", "new"}}, ours());
        ::_exit(0);  // the hook was never called
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the write was not stopped";
    return child;
}

TEST(NewFolder, AKilledReplacementLeavesAFolderUnderItsNameAndTheNextRunClearsUp) {
    for (const bool exchange : {true, false}) {
        TempDir dir;
        const std::string out = dir.path() + "/out";
        ASSERT_FALSE(datafiles::writefolder(out, {{"old.txt", "old"}}, ours()));
        const std::string pid = std::to_string(killedwrite(out, exchange));
        // Exchanged: the new folder is in place, the old one under the new one's name.
        // Two renames: killed between them, the old folder is aside.
        const std::string left =
            dir.path() + (exchange ? "/.out.import-" : "/.out.old-") + pid + "-0";
        EXPECT_EQ(names(dir.path()),
                  (std::set<std::string>{fs::path(left).filename().string(),
                                         exchange ? "out" : ".out.import-" + pid + "-0"}))
            << exchange;
        EXPECT_EQ(slurp(left + "/old.txt"), "old");
        Told told;
        // The next run first takes the old folder back where the name is missing, then
        // removes every leftover of the killed run, saying each.
        datafiles::clearfolderleftovers(out);
        if (exchange) {
            EXPECT_EQ(told.lines, (std::vector<std::string>{"removed " + left +
                                                            ", left by a run that was killed"}));
            EXPECT_EQ(slurp(out + "/new.txt"), "new");
        } else {
            const std::string fresh = dir.path() + "/.out.import-" + pid + "-0";
            EXPECT_EQ(told.lines, (std::vector<std::string>{
                                      "removed " + fresh + ", left by a run that was killed",
                                      "restored " + out + " from " + left +
                                          ", left by a run that was killed while replacing it"}));
            EXPECT_EQ(slurp(out + "/old.txt"), "old");
        }
        EXPECT_EQ(names(dir.path()), (std::set<std::string>{"out"}));
    }
}

TEST(NewFolder, LeftoversOfARunningProcessStay) {
    TempDir dir;
    const std::string out = dir.path() + "/out";
    const std::string mine = "/.out.import-" + std::to_string(::getpid()) + "-7";
    const std::string parent = "/.out.old-" + std::to_string(::getppid()) + "-0";
    fs::create_directory(dir.path() + mine);
    fs::create_directory(dir.path() + parent);
    fs::create_directory(dir.path() + "/.out.import-x-0");  // not a name of ours
    Told told;
    datafiles::clearfolderleftovers(out);
    EXPECT_TRUE(told.lines.empty());
    EXPECT_EQ(names(dir.path()).size(), 3u);
    EXPECT_FALSE(fs::exists(out));
}

TEST(NewFolder, AFolderTheProgramDidNotMakeIsNeverReplaced) {
    TempDir dir;
    const std::string out = dir.write("out/theirs.txt", "theirs");
    const std::string folder = dir.path() + "/out";
    FolderOptions o = ours();
    EXPECT_EQ(datafiles::writefolder(folder, {{"a.txt", "a"}}, o),
              folder +
                  ": exists and was not written by this program (it holds no mark); not "
                  "written without --force");
    EXPECT_EQ(names(folder), (std::set<std::string>{"theirs.txt"}));
    // A marker that is not a regular file, or reads otherwise, is no marker.
    fs::create_directory(folder + "/mark");
    EXPECT_TRUE(datafiles::writefolder(folder, {{"a.txt", "a"}}, o));
    fs::remove(folder + "/mark");
    dir.write("out/mark", "someone else's\n");
    o.firstline = "ours";
    EXPECT_TRUE(datafiles::writefolder(folder, {{"a.txt", "a"}}, o));
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"out"}));
    // Asked to, the files go into it, and its own files stay; not while another run
    // holds the folder.
    o.into = true;
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(datafiles::writefolder(folder, {{"a.txt", "a"}}, o),
              folder + ": another run is writing into it; not written");
    ::close(held);
    EXPECT_EQ(datafiles::writefolder(folder, {{"a.txt", "a"}}, o), std::nullopt);
    EXPECT_EQ(names(folder), (std::set<std::string>{"a.txt", "mark", "theirs.txt"}));
    EXPECT_EQ(slurp(out), "theirs");
}

TEST(NewFolder, ItsOwnFolderIsReplacedWholeOrKeepsTheFilesNotWrittenAnew) {
    TempDir dir;
    const std::string out = dir.path() + "/out";
    FolderOptions o = ours();
    ASSERT_FALSE(datafiles::writefolder(out, {{"a.txt", "1"}, {"sub/b.txt", "1"}}, o));
    ASSERT_FALSE(datafiles::writefolder(out, {{"a.txt", "2"}}, o));
    EXPECT_EQ(names(out), (std::set<std::string>{"a.txt", "mark"}));
    o.keep = true;
    dir.write("out/sub/b.txt", "1");
    ASSERT_FALSE(datafiles::writefolder(out, {{"a.txt", "3"}}, o));
    EXPECT_EQ(slurp(out + "/a.txt"), "3");
    EXPECT_EQ(slurp(out + "/sub/b.txt"), "1");
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"out"}));
}

// Two runs at once: one that writes its whole folder while the other is writing. The
// folder is then one run's entirely: the later exchange wins over a folder of its
// own, and a run that found no folder fails when the other made one meanwhile.
std::string sharedpath;
void otherrun() {
    datafiles::folderhooks().beforeplace = nullptr;
    EXPECT_EQ(datafiles::writefolder(sharedpath, {{"a.txt", "other"}, {"b.txt", "other"}}, ours()),
              std::nullopt);
}

TEST(NewFolder, OverlappingRunsLeaveOneRunsFolder) {
    for (const bool earlier : {true, false}) {
        TempDir dir;
        sharedpath = dir.path() + "/out";
        if (earlier) {
            ASSERT_FALSE(datafiles::writefolder(sharedpath, {{"old.txt", "old"}}, ours()));
        }
        datafiles::folderhooks().beforeplace = otherrun;
        const std::optional<std::string> why =
            datafiles::writefolder(sharedpath, {{"a.txt", "this"}}, ours());
        datafiles::folderhooks().beforeplace = nullptr;
        if (earlier) {
            EXPECT_EQ(why, std::nullopt);
            EXPECT_EQ(names(sharedpath), (std::set<std::string>{"a.txt", "mark"}));
            EXPECT_EQ(slurp(sharedpath + "/a.txt"), "this");
        } else {
            EXPECT_EQ(why, sharedpath + ": changed while the new folder was written; not replaced");
            EXPECT_EQ(names(sharedpath), (std::set<std::string>{"a.txt", "b.txt", "mark"}));
            EXPECT_EQ(slurp(sharedpath + "/a.txt"), "other");
        }
        EXPECT_EQ(names(dir.path()), (std::set<std::string>{"out"}));
    }
}

}  // namespace
