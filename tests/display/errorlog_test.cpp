#include "display/errorlog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/display/displayfixture.h"

namespace dp = display;
using testsupport::DisplayTest;

namespace {

constexpr platform::LocalTime march5{2008, 3, 5, 14, 3, 22};

// What the action writes on standard error, taken through a pipe: unlike a file,
// a pipe is not held to a file-size limit.
std::string stderrof(const std::function<void()>& action) {
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(ends[1], 2);
    ::close(ends[1]);
    action();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(ends[0]);
    return text;
}

class ErrorLog : public DisplayTest {};

TEST_F(ErrorLog, TimestampIsDateAndTwentyFourHourTime) {
    h->settime(march5);
    char buffer[dp::timestampsize];
    EXPECT_STREQ(dp::timestamp(buffer, sizeof buffer), "2008-Mar-05 14:03:22");
    h->settime({1999, 12, 31, 23, 59, 9});
    EXPECT_STREQ(dp::timestamp(buffer, sizeof buffer), "1999-Dec-31 23:59:09");
}

TEST_F(ErrorLog, TimestampNeverOverrunsItsBuffer) {
    h->settime({-2147483647, 13, 2147483647, -5, 99999, 7});
    char buffer[dp::timestampsize + 8];
    std::memset(buffer, 'Z', sizeof buffer);
    dp::timestamp(buffer, dp::timestampsize);
    EXPECT_EQ(std::strlen(buffer), dp::timestampsize - 1);
    EXPECT_EQ(buffer[dp::timestampsize], 'Z');
    char small[8];
    h->settime(march5);
    EXPECT_STREQ(dp::timestamp(small, sizeof small), "2008-Ma");
}

TEST_F(ErrorLog, LoglineAppendsStampedLinesAndKeepsEarlierOnes) {
    h->settime(march5);
    { std::ofstream("graphics_error.log") << "earlier line\n"; }
    dp::logline("first");
    h->settime({2008, 3, 5, 14, 3, 23});
    dp::logline("second");
    EXPECT_EQ(log(), "earlier line\n2008-Mar-05 14:03:22 first\n2008-Mar-05 14:03:23 second\n");
}

TEST_F(ErrorLog, LogThatCannotBeOpenedIsSkipped) {
    std::filesystem::create_directory("graphics_error.log");  // a directory cannot be appended to
    dp::logline("lost");
    dp::checkdd("-survivable", platform::err_generic);
    EXPECT_TRUE(std::filesystem::is_directory("graphics_error.log"));
}

// Whatever stands at the log's name that is not a regular file is left as it is,
// at once: nothing waits on a pipe, nothing is written through a link. The line
// goes to standard error with the reason.
TEST_F(ErrorLog, LogThatIsNoRegularFileIsLeftAloneAndTheLineTold) {
    namespace fs = std::filesystem;
    h->settime(march5);
    const std::string line = "; not logged: 2008-Mar-05 14:03:22 lost\n";
    int reader = -1;
    const struct Case {
        const char* what;
        std::function<void()> make;
        std::string told;
    } cases[] = {
        {"link to a file", [] { fs::create_symlink("kept", "graphics_error.log"); },
         "graphics_error.log: a symbolic link, not followed"},
        {"dangling link", [] { fs::create_symlink("nowhere", "graphics_error.log"); },
         "graphics_error.log: a symbolic link, not followed"},
        {"pipe, no reader", [] { ASSERT_EQ(::mkfifo("graphics_error.log", 0600), 0); },
         "graphics_error.log: not a regular file (a named pipe)"},
        {"pipe with a reader",
         [&] {
             ASSERT_EQ(::mkfifo("graphics_error.log", 0600), 0);
             reader = ::open("graphics_error.log", O_RDONLY | O_NONBLOCK);
             ASSERT_GE(reader, 0);
         },
         "graphics_error.log: not a regular file (a named pipe)"},
        {"folder", [] { fs::create_directory("graphics_error.log"); },
         "graphics_error.log: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream("kept") << "earlier line\n"; }
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat("graphics_error.log", &before), 0);
        testing::internal::CaptureStderr();
        dp::logline("lost");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told + line);
        struct stat after {};
        ASSERT_EQ(::lstat("graphics_error.log", &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(testsupport::readtext("kept"), "earlier line\n");
        if (reader >= 0) {
            char byte;
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing reached the pipe";
            ::close(reader);
            reader = -1;
        }
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(".")) ++entries;
        EXPECT_EQ(entries, 2u) << "nothing left beside";
        fs::remove("graphics_error.log");
    }
}

// A full disk: the log stays as it was, line for line, and no new log or file
// beside it is left when there was none; the line is told on standard error.
TEST_F(ErrorLog, FullDiskKeepsTheLogWholeAndTellsTheLine) {
    namespace fs = std::filesystem;
    h->settime(march5);
    const std::string earlier = "2008-Mar-04 10:00:00 earlier line\n";  // 34 bytes
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing log" : "no log yet");
        fs::remove("graphics_error.log");
        if (existing) std::ofstream("graphics_error.log") << earlier;
        // A file-size limit stands in for a full disk: writes past it fail with EFBIG,
        // here after part of the line, or of the new log, was written.
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = existing ? 40 : 10;
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::string told = stderrof([] { dp::logline("a line longer than the room left"); });
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(told,
                  "graphics_error.log: File too large; not logged: 2008-Mar-05 14:03:22 a line "
                  "longer than the room left\n");
        EXPECT_EQ(fs::exists("graphics_error.log"), existing);
        if (existing) {
            EXPECT_EQ(log(), earlier);
        }
        std::string others;
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().filename() != "graphics_error.log") others += e.path().filename().string();
        EXPECT_EQ(others, "");
    }
    // With room again the next line is appended as usual.
    testing::internal::CaptureStderr();
    dp::logline("room again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log(), earlier + "2008-Mar-05 14:03:22 room again\n");
}

TEST_F(ErrorLog, CheckddOfZeroDoesNothing) {
    testing::internal::CaptureStdout();
    dp::checkdd("makebank - locking shad", platform::ok);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists("graphics_error.log"));
}

TEST_F(ErrorLog, CheckddNamesKnownCodesAndPrintsUnknownOnesInHex) {
    h->settime(march5);
    struct Case {
        platform::Result code;
        const char* text;
    };
    const Case cases[] = {
        {0x8007000E, "Directdraw error DDERR_OUTOFMEMORY @ -ctx"},
        {0x887601C2, "Directdraw error DDERR_SURFACELOST @ -ctx"},
        {0x88760005, "Directdraw error DDERR_ALREADYINITIALIZED @ -ctx"},
        {0x8876FFFF, "DirectDraw error 8876FFFF @ -ctx"},
        {0x0000ABCD, "DirectDraw error 0000ABCD @ -ctx"},
    };
    std::string expectlog;
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        dp::checkdd("-ctx", c.code);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("\n") + c.text + "\n");
        expectlog += std::string("2008-Mar-05 14:03:22 ") + c.text + "\n";
    }
    EXPECT_EQ(log(), expectlog);  // survivable: every one logged, the program went on
    EXPECT_TRUE(h->messageboxes().empty());
}

TEST_F(ErrorLog, LongContextIsCutToTheMessageBuffer) {
    const std::string context = "-" + std::string(500, 'x');
    testing::internal::CaptureStdout();
    dp::checkdd(context.c_str(), platform::err_surfacelost);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.size(), 199u + 2u);  // 199 characters between the two newlines
    EXPECT_EQ(out.rfind("\nDirectdraw error DDERR_SURFACELOST @ -xxx", 0), 0u);
}

TEST_F(ErrorLog, FatalCheckLogsReleasesShowsTheNoticeAndFails) {
    h->settime(march5);
    dp::startgraphics(640, 480, "caption", 1, 0);
    ASSERT_TRUE(h->displayexists());
    EXPECT_EXIT(dp::checkdd("ddunlosesurface", 0x887601C2), testing::ExitedWithCode(1),
                "headless message box \\[Oh sod it\\]: Directdraw error DDERR_SURFACELOST @ "
                "ddunlosesurface \\(display released, 0 surfaces, 0 palettes\\)");
    EXPECT_EQ(log(), "2008-Mar-05 14:03:22 Directdraw error DDERR_SURFACELOST @ ddunlosesurface\n");
}

TEST_F(ErrorLog, FatalerrorEndsWithAFailureStatus) {
    h->settime(march5);
    EXPECT_EXIT(
        dp::fatalerror("GRAPHICS() macro not called at LOOP start, or no resolution specified"),
        testing::ExitedWithCode(1),
        "\\[Oh sod it\\]: GRAPHICS\\(\\) macro not called at LOOP start, or no resolution "
        "specified \\(display released");
    EXPECT_EQ(log(),
              "2008-Mar-05 14:03:22 GRAPHICS() macro not called at LOOP start, or no resolution "
              "specified\n");
}

TEST(ResultNames, TableHoldsTheGeneralAndDriverCodesOnceEach) {
    std::set<std::uint32_t> codes;
    std::set<std::string> names;
    int general = 0;
    for (const auto& r : dp::ddresultnames) {
        codes.insert(r.code);
        names.insert(r.name);
        if ((r.code >> 16) == 0x8876) {
            EXPECT_LT(r.code & 0xFFFF, 700u) << r.name;
        } else {
            ++general;
        }
        EXPECT_EQ(std::string(r.name).find("DDERR_"), std::string::npos);
    }
    EXPECT_EQ(codes.size(), 112u);
    EXPECT_EQ(names.size(), 112u);
    EXPECT_EQ(general, 5);
    const auto code = [](const char* name) {
        for (const auto& r : dp::ddresultnames)
            if (std::string(r.name) == name) return r.code;
        return 0u;
    };
    EXPECT_EQ(code("GENERIC"), 0x80004005u);
    EXPECT_EQ(code("UNSUPPORTED"), 0x80004001u);
    EXPECT_EQ(code("INVALIDPARAMS"), 0x80070057u);
    EXPECT_EQ(code("NOTINITIALIZED"), 0x800401F0u);
    EXPECT_EQ(code("SURFACELOST"), 0x887601C2u);
    EXPECT_EQ(code("WASSTILLDRAWING"), 0x8876021Cu);
    EXPECT_EQ(code("INVALIDMODE"), 0x88760078u);
    EXPECT_EQ(code("UNSUPPORTEDMODE"), 0x8876024Eu);
    EXPECT_EQ(code("DEVICEDOESNTOWNSURFACE"), 0x887602BBu);
}

}  // namespace
