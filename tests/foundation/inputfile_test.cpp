/*
 * Checks how files are opened and read under a byte limit, using real files, a link, a named pipe,
 * a socket and a device. Each test fills a fresh folder of its own. openinput gives a stream and
 * readinput the whole contents, or else a problem text, which is compared exactly, path first.
 * Some checks depend on order: a file grows between the open and the reads, or root rights are
 * dropped before the file is tried.
 */
#include "foundation/inputfile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fd = foundation;

namespace {

class InputFileTest : public ::testing::Test {
  protected:
    // mkdtemp writes the final name over the X's, so the pattern is a modifiable string and dir is
    // taken from it only after the call.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvinput-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // A file that blocked the open or a read would stop the test here.
        alarm(20);
    }
    // The alarm belongs to the process, not to one test: left pending, it would kill a later test.
    void TearDown() override {
        alarm(0);
        std::filesystem::remove_all(dir);
    }
    // The temporary stream closes the file at the end of its statement, so the bytes can be read
    // once the path is returned.
    std::string write(const char* name, std::string_view bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }
    std::string dir;
};

TEST_F(InputFileTest, ReadsRegularFilesUpToTheBoundWholly) {
    // The length is given because the literal holds a zero byte, where a plain conversion would
    // stop after "F". Four bytes with a bound of 4 must pass.
    const auto got = fd::readinput(write("f", std::string_view("F\0\r\n", 4)), 4);
    ASSERT_TRUE(got.bytes) << got.problem;
    EXPECT_EQ(*got.bytes, (std::vector<std::uint8_t>{'F', 0, '\r', '\n'}));
    const auto empty = fd::readinput(write("e", ""), 0);
    ASSERT_TRUE(empty.bytes);
    EXPECT_TRUE(empty.bytes->empty());
}

// Without follow a link is refused by the open, whatever it leads to; with it, read.
TEST_F(InputFileTest, LinkRefusedWhenNotFollowed) {
    const std::string target = write("target", "T");
    const std::string link = dir + "/link";
    std::filesystem::create_symlink(target, link);
    const auto refused = fd::readinput(link, 4, false);
    EXPECT_FALSE(refused.bytes);
    EXPECT_EQ(refused.problem, link + ": " + std::strerror(ELOOP));
    // An ordinary file still opens without follow, so the refusal above is due to the link alone.
    EXPECT_TRUE(fd::readinput(target, 4, false).bytes);
    EXPECT_TRUE(fd::readinput(link, 4).bytes);
}

TEST_F(InputFileTest, RefusesWithTheFileNameAndReason) {
    // Nobody opens this pipe for writing, so a plain blocking open for reading would wait until
    // the alarm.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketpath = dir + "/socket";
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy leaves its last byte alone, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socketpath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string big = write("big", "12345");
    struct Case {
        std::string path;
        std::string problem;
        bool absent;
    } cases[] = {
        {dir + "/missing", dir + "/missing: No such file or directory", true},
        {dir, dir + ": Is a directory", false},
        {fifo, fifo + ": not a regular file (a named pipe)", false},
        {"/dev/zero", "/dev/zero: not a regular file (a character device)", false},
        {socketpath, socketpath + ": not a regular file (a socket)", false},
        {big, big + ": too large (5 bytes, at most 4)", false},
    };
    for (const Case& c : cases) {
        const fd::InputFile opened = fd::openinput(c.path, 4);
        EXPECT_FALSE(opened.file) << c.path;
        EXPECT_EQ(opened.problem, c.problem);
        EXPECT_EQ(opened.absent, c.absent) << c.path;
        const fd::InputBytes read = fd::readinput(c.path, 4);
        EXPECT_FALSE(read.bytes) << c.path;
        EXPECT_EQ(read.problem, c.problem);
    }
    close(s);
}

// The size is checked at the open, but a file may grow afterwards; the stream
// still ends at the bound, with EFBIG. /proc/self/pagemap says it is empty and
// then reads on for gigabytes: an endless file that is not a device.
TEST_F(InputFileTest, StreamEndsAtTheBoundHoweverTheFileGrows) {
    struct Case {
        std::string path;
        std::string appended;  // after the open
        bool stops;
        std::string reread;  // readinput's problem with the file afterwards
    } cases[] = {
        {write("upto", "1234"), "5678", false, ""},
        {write("past", "1234"), "56789", true, dir + "/past: too large (9 bytes, at most 8)"},
        {"/proc/self/pagemap", "", true,
         "/proc/self/pagemap: too large (grew past 8 bytes while read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fd::InputFile in = fd::openinput(c.path, 8);
        ASSERT_TRUE(in.file) << in.problem;
        if (!c.appended.empty()) std::ofstream(c.path, std::ios::app) << c.appended;
        std::string got;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.file.get())) > 0;)
            got.append(chunk, n);
        // Saved at once, since later calls may change errno. fread returns 0 both at the end and
        // on an error; ferror tells them apart.
        const int error = errno;
        EXPECT_EQ(std::ferror(in.file.get()) != 0, c.stops);
        if (c.stops) {
            EXPECT_EQ(error, EFBIG);
            EXPECT_LE(got.size(), 8u);
        } else {
            EXPECT_EQ(got, "12345678");
        }
        // A new open sees the grown size: 4 + 5 = 9 bytes is refused, 4 + 4 = 8 still fits.
        EXPECT_EQ(fd::readinput(c.path, 8).problem, c.reread);
    }
}

// For the child the folder is opened to others first: mkdtemp makes it 0700, and a denial at the
// folder would give the same reason whatever the file's own mode.
TEST_F(InputFileTest, UnreadableFileGivesTheSystemReason) {
    const std::string locked = write("locked", "x");
    chmod(locked.c_str(), 0);
    const auto check = [&locked] {
        const fd::InputFile opened = fd::openinput(locked, 10);
        return !opened.file && !opened.absent && opened.problem == locked + ": Permission denied";
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(check()) << fd::openinput(locked, 10).problem;
        return;
    }
    // Permissions do not bind root: look as an ordinary user, in a child.
    chmod(dir.c_str(), 0755);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The group is changed first, because after setuid the process may no longer do so. _exit
    // keeps the child from running the parent's exit handlers or flushing its copied output
    // buffers.
    if (child == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 && check() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not refused as unreadable";
}

}  // namespace
