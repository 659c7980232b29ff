/*
 * Pins down the edge cases of the small helpers: ties and signed zeros, characters outside the
 * ASCII letters, returned string lengths and bytewise comparison.
 */
#include "foundation/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fd = foundation;

namespace {

// std::min and std::max return the first argument on a tie, so putting them in place of these
// helpers would flip the zero's sign.
TEST(Util, MinMaxTiesGiveTheSecondArgument) {
    // Distinguish the two arguments of a tie by the sign of zero.
    EXPECT_TRUE(std::signbit(fd::dmin(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(fd::dmin(-0.0, 0.0)));
    EXPECT_TRUE(std::signbit(fd::dmax(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(fd::dmax(-0.0, 0.0)));
    EXPECT_EQ(fd::dmin(1.0, 2.0), 1.0);
    EXPECT_EQ(fd::dmax(1.0, 2.0), 2.0);
    EXPECT_EQ(fd::imin(3, -4), -4);
    EXPECT_EQ(fd::imax(3, -4), 3);
    EXPECT_EQ(fd::nonneg(-3), 0);
    EXPECT_EQ(fd::nonneg(5), 5);
    EXPECT_EQ(fd::dnonneg(-0.5), 0.0);
    EXPECT_EQ(fd::sqr(-3.0), 9.0);
}

TEST(Util, LowercaseFoldsOnlyAsciiCapitals) {
    EXPECT_EQ(fd::lowercase('A'), 'a');
    EXPECT_EQ(fd::lowercase('Z'), 'z');
    EXPECT_EQ(fd::lowercase('@'), '@');  // just before 'A'
    EXPECT_EQ(fd::lowercase('['), '[');  // just after 'Z'
    EXPECT_EQ(fd::lowercase('a'), 'a');
    // A byte above 127 stays as it is, where a tolower that follows the locale could change it.
    EXPECT_EQ(fd::lowercase(char(0xC0)), char(0xC0));
}

// Where char is signed, the negative codes move up by 256: -1 becomes 255 and -128 becomes 128.
TEST(Util, BytecodeMapsNegativeCharsAbove127) {
    EXPECT_EQ(fd::bytecode(char(-1)), 255);
    EXPECT_EQ(fd::bytecode(char(-128)), 128);
    EXPECT_EQ(fd::bytecode('A'), 65);
}

TEST(Util, StringReplaceAndClone) {
    std::string s = "old";
    // The result is the length of the new text, 6 for "normal", not that of the old.
    EXPECT_EQ(fd::strreplace(s, "normal"), 6u);
    EXPECT_EQ(s, "normal");
    std::string t;
    EXPECT_EQ(fd::strclone(t, "x:width=0.5"), 11u);
    EXPECT_EQ(t, "x:width=0.5");
}

TEST(Util, RecordsEqualComparesEveryByte) {
    // Two four-byte members leave no padding, whose unset bytes could make equal records compare
    // as different.
    struct R {
        float a;
        std::int32_t b;
    };
    EXPECT_TRUE(fd::recordsequal(R{1.0f, 2}, R{1.0f, 2}));
    EXPECT_FALSE(fd::recordsequal(R{1.0f, 2}, R{1.0f, 3}));
    EXPECT_FALSE(fd::recordsequal(R{0.0f, 2}, R{-0.0f, 2}));  // bytes, not values
}

}  // namespace
