#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "display/graphics.h"
#include "display/primitives.h"
#include "tests/display/testbank.h"

namespace dp = display;
using testsupport::PixelSet;
using testsupport::TestBank;

namespace {

class RasterDepth : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Depths, RasterDepth, ::testing::Values(1, 3, 4));

PixelSet row(int y, int x0, int x1) {
    PixelSet s;
    for (int x = x0; x <= x1; ++x) s.insert({x, y});
    return s;
}

TEST_P(RasterDepth, LineCasesWithClipping) {
    struct Case {
        float x1, y1, x2, y2;
        PixelSet expect;
    };
    const Case cases[] = {
        {-10, 5, -1, 8, {}},                   // wholly left of the bank
        {-10, 0, 10, 0, row(0, 0, 10)},        // clipped at the left edge
        {3.2f, 4.7f, 3.25f, 4.75f, {{3, 4}}},  // shorter than a pixel
        {5, 5, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {0,
         0,
         10,
         3,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}, {10, 2}}},
        {25, 3, 40, 3, row(3, 25, 29)},  // clipped at the right edge
        {2,
         -5,
         2,
         30,
         {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 9}}},
        {0, 20, 5, 40, {}},  // wholly below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        TestBank bank(30, 10, GetParam());
        dp::line(c.x1, c.y1, c.x2, c.y2, 0x0C0B0A);
        EXPECT_EQ(bank.painted(), c.expect);
        EXPECT_TRUE(bank.outsideuntouched());
    }
}

TEST(Raster, LineFromTheOriginToTenThreeEndsOneRowShort) {
    TestBank bank(16, 8, 1);
    dp::line(0, 0, 10, 3, 9);
    const int rows[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2};
    for (int x = 0; x <= 10; ++x) EXPECT_EQ(*bank.at(x, rows[x]), 9) << x;
    EXPECT_EQ(bank.painted().size(), 11u);
}

TEST(Raster, LineDiagonalsWithEqualComponents) {
    // Same signs walk along y, x up and y down walks along x; either way the
    // pixels are the exact diagonal.
    TestBank bank(10, 10, 1);
    dp::line(0, 5, 5, 0, 1);
    EXPECT_EQ(bank.painted(), (PixelSet{{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}}));
}

TEST(Raster, TrueColourLineWithFractionalStartIsOnePixelLonger) {
    {
        TestBank bank(10, 4, 1);
        dp::line(0.5f, 1, 3.2f, 1, 1);
        EXPECT_EQ(bank.painted(), row(1, 0, 2));
    }
    {
        TestBank bank(10, 4, 3);
        dp::line(0.5f, 1, 3.2f, 1, 1);
        EXPECT_EQ(bank.painted(), row(1, 0, 3));
    }
}

TEST_P(RasterDepth, LinesThroughHugeOrInvalidCoordinatesStayInTheBank) {
    TestBank bank(31, 17, GetParam());
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = 3e38f;
    const float ends[][4] = {
        {-big, -big, big, big},
        {-1e30f, 5, 1e30f, 6},
        {-inf, 3, inf, 3},
        {nan, 1, 5, 5},
        {0, 0, nan, nan},
        {-5, -7, 40, 30},
        {30.999f, 16.999f, -0.999f, -0.999f},
        {1e7f, 1e7f + 1, -1e7f, -1e7f},
    };
    for (const auto& e : ends) dp::line(e[0], e[1], e[2], e[3], 0x7F7F7F);
    EXPECT_TRUE(bank.outsideuntouched());
}

TEST_P(RasterDepth, CircleOutlines) {
    {
        TestBank bank(40, 30, GetParam());
        dp::circle(10, 10, 0, 3);
        dp::circle(10, 10, -4, 3);
        EXPECT_TRUE(bank.painted().empty());
        dp::circle(10, 10, 0.5f, 3);
        EXPECT_EQ(bank.painted(), (PixelSet{{10, 10}, {10, 11}, {11, 10}}));
    }
    {
        TestBank bank(40, 30, GetParam());
        dp::circle(15, 14, 10, 3);
        const PixelSet p = bank.painted();
        EXPECT_EQ(p.size(), 56u);
        // The outline keeps to the ring and has the circle's symmetry.
        for (auto [x, y] : p) {
            const double r = std::hypot(x - 15.0, y - 14.0);
            EXPECT_NEAR(r, 10.0, 0.75) << x << "," << y;
            EXPECT_TRUE(p.count({30 - x, y}) && p.count({x, 28 - y}) &&
                        p.count({15 + (y - 14), 14 + (x - 15)}));
        }
    }
    {
        TestBank bank(20, 12, GetParam());  // mostly off the bank
        dp::circle(-3, 5, 9, 3);
        dp::circle(1e9f, -1e9f, 5, 3);
        dp::circle(std::numeric_limits<float>::quiet_NaN(), 2, 3, 3);
        EXPECT_FALSE(bank.painted().empty());
        EXPECT_TRUE(bank.outsideuntouched());
    }
}

// The outline as a walk over every step, one to each integer i below
// min(r / sqrt 2 + 1, r), plotting the eight mirrored points of each; the
// circle must paint exactly these pixels however much of the walk it skips.
void plaincircle(float cx, float cy, float radius, std::int32_t colour) {
    const auto round = [](float v) {
        const float r = v + 0.5f;
        return r > -2147483520.0f && r < 2147483520.0f ? static_cast<std::int32_t>(r) : -1;
    };
    const auto limit =
        static_cast<float>(std::min(double(radius) / std::sqrt(2.0) + 1.0, double(radius)));
    for (float i = 0.0f; i < limit && i < 16777216.0f; i += 1.0f) {
        const float s = std::sqrt(radius * radius - i * i);
        for (float a : {i, -i})
            for (float b : {s, -s}) {
                dp::putpixel(round(cx + a), round(cy + b), colour);
                dp::putpixel(round(cx + b), round(cy + a), colour);
            }
    }
}

TEST(CircleWalk, PaintsWhatTheWalkOverEveryStepPaints) {
    constexpr int w = 64, h = 48;
    std::vector<std::array<float, 3>> circles = {
        {32, 24, 20},
        {32.4f, 23.6f, 7.3f},
        {-5, 10, 30.5f},
        {70, -3, 12},
        {32, 24, 1000.25f},
        // Arcs of very large circles crossing the bank: near the top, the side, a corner.
        {32, 24 + 1e5f - 10, 1e5f},
        {-3e4f + 20, 24, 3e4f},
        {-5e4f, -5e4f, 70710.f},
        {w / 2.0f, 1e6f + 30, 1e6f},
        // Edges met exactly, half-pixel centres, and tiny rings.
        {0, 0, 47},
        {63.5f, 47.5f, 16},
        {-0.5f, 24, 0.6f},
        {10, 10, 3.999f}};
    std::uint32_t seed = 12345;
    const auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    for (int k = 0; k < 300; ++k) {
        const float scale = std::pow(10.0f, next(-0.5f, 4.0f));
        circles.push_back({next(-100, 164), next(-100, 148), scale});
    }
    for (const auto& [cx, cy, r] : circles) {
        TestBank expected(w, h, 1);
        plaincircle(cx, cy, r, 9);
        const PixelSet want = expected.painted();
        TestBank bank(w, h, 1);
        dp::circle(cx, cy, r, 9);
        ASSERT_EQ(bank.painted(), want) << cx << ", " << cy << ", r " << r;
    }
}

std::int64_t plotted = 0;
dp::PutPixelFn realputpixel = nullptr;
void countingputpixel(std::int32_t x, std::int32_t y, std::int32_t colour) {
    ++plotted;
    realputpixel(x, y, colour);
}

TEST(CircleWalk, WorkIsBoundedByTheBankNotTheRadius) {
    constexpr int w = 200, h = 150;
    TestBank bank(w, h, 1);
    realputpixel = dp::putpixel;
    dp::putpixel = countingputpixel;
    // Each walked step plots eight points, and a step is walked only when it
    // lies near a column or a row of the bank.
    const std::int64_t bound = 8 * 2 * (w + h + 16);
    const float huge[] = {1e5f, 1e12f, 3e38f, std::numeric_limits<float>::infinity()};
    for (float r : huge) {
        for (const auto& [cx, cy] :
             {std::pair{100.0f, 75.0f}, {100.0f, 75.0f + r}, {-r / 2, 75.0f}}) {
            plotted = 0;
            dp::circle(cx, cy, r, 5);
            EXPECT_LE(plotted, bound) << cx << ", " << cy << ", r " << r;
        }
    }
    dp::putpixel = realputpixel;
    // A huge circle whose ring crosses the bank still draws that arc.
    dp::circle(100.0f, 75.0f + 1e5f, 1e5f, 5);
    EXPECT_TRUE(bank.painted().count({100, 75}));
}

TEST_P(RasterDepth, HspanFillsFromTheSmallerEndUpToTheLarger) {
    TestBank bank(12, 4, GetParam());
    dp::hspan(7, 3, 0, 0x050505);
    EXPECT_EQ(bank.painted(), row(0, 3, 6));
    dp::hspan(5, 5, 1, 0x050505);    // empty
    dp::hspan(-4, 0, 1, 0x050505);   // ends where the bank starts
    dp::hspan(12, 30, 1, 0x050505);  // starts past the right edge
    dp::hspan(0, 3, -1, 0x050505);
    dp::hspan(0, 3, 4, 0x050505);
    EXPECT_EQ(bank.painted(), row(0, 3, 6));
    dp::hspan(-2147483647 - 1, 2147483647, 2, 0x050505);
    PixelSet expect = row(0, 3, 6);
    for (auto p : row(2, 0, 11)) expect.insert(p);
    EXPECT_EQ(bank.painted(), expect);
    EXPECT_TRUE(bank.outsideuntouched());
}

TEST_P(RasterDepth, FilltriangleFillsDownToButNotIncludingTheLowestRow) {
    {
        TestBank bank(16, 16, GetParam());
        dp::filltriangle(0, 0, 10, 0, 0, 10, 0x010101);
        PixelSet expect;
        for (int y = 0; y <= 9; ++y)
            for (auto p : row(y, 0, 9 - y)) expect.insert(p);
        EXPECT_EQ(bank.painted(), expect);
        dp::filltriangle(2, 12, 9, 12, 14, 12, 0x010101);  // flat: nothing
        EXPECT_EQ(bank.painted(), expect);
    }
    // A scalene triangle with distinct rows is the same whatever the vertex order.
    std::array<std::array<int, 2>, 3> v{{{3, 1}, {13, 6}, {1, 11}}};
    PixelSet first;
    std::sort(v.begin(), v.end());
    do {
        TestBank bank(16, 16, GetParam());
        dp::filltriangle(v[0][0], v[0][1], v[1][0], v[1][1], v[2][0], v[2][1], 0x010101);
        const PixelSet p = bank.painted();
        EXPECT_EQ(p.count({3, 0}) + p.count({1, 11}), 0u);  // row 1 first, row 11 never
        if (first.empty()) first = p;
        EXPECT_EQ(p, first);
    } while (std::next_permutation(v.begin(), v.end()));
    EXPECT_TRUE(first.count({3, 1}) == 0 && first.count({4, 2}) == 1);
}

TEST_P(RasterDepth, FilltriangleClipsHugeTriangles) {
    TestBank bank(9, 7, GetParam());
    const int big = 2147483647, small = -2147483647 - 1;
    dp::filltriangle(small, small, big, 3, small, big, 0x222222);
    dp::filltriangle(-100, -50, 500, 3, 4, 900, 0x222222);
    EXPECT_FALSE(bank.painted().empty());
    EXPECT_TRUE(bank.outsideuntouched());
}

}  // namespace
