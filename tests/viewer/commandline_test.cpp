// The window size of the viewer's command line.
#include <gtest/gtest.h>

#include "viewer/commandline.h"

namespace {

TEST(WindowSize, ReadsWidthByHeight) {
    struct Case {
        const char* text;
        int width, height;  // 0 x 0: refused
    };
    // The whole text must match: signs, spaces and trailing characters refuse it instead of being
    // skipped. The largest side accepted is 16384, and 99999999999 does not fit a 32-bit int, so
    // it must be refused rather than wrap to a valid size.
    const Case cases[] = {
        {"1024x768", 1024, 768}, {"640X480", 640, 480},
        {"1x1", 1, 1},           {"16384x16384", 16384, 16384},
        {"16385x100", 0, 0},  // too wide
        {"0x100", 0, 0},      // empty picture
        {"100x", 0, 0},          {"x100", 0, 0},
        {"100", 0, 0},           {"", 0, 0},
        {"-100x100", 0, 0},      {"+100x100", 0, 0},
        {"100 x100", 0, 0},      {"100x100x3", 0, 0},
        {"100x100 ", 0, 0},      {"99999999999x1", 0, 0},
    };
    for (const Case& c : cases) {
        const auto size = viewer::parsewindowsize(c.text);
        // A width of 0 in the table means an empty result is expected.
        if (c.width == 0) {
            EXPECT_FALSE(size) << c.text;
        } else {
            ASSERT_TRUE(size) << c.text;
            EXPECT_EQ(size->width, c.width) << c.text;
            EXPECT_EQ(size->height, c.height) << c.text;
        }
    }
}

}  // namespace
