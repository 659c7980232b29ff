#include "display/bmp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/palette.h"
#include "tests/display/displayfixture.h"
#include "tests/display/testbank.h"

namespace dp = display;
using testsupport::DisplayTest;
using testsupport::TestBank;

namespace {

std::vector<std::uint8_t> readbytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

class Bmp : public DisplayTest {};

TEST_F(Bmp, WholeScreenInEightBitMode) {
    dp::startgraphics(640, 480, "c", 1, 0);
    dp::paletteentries[200] = {255, 128, 0, 4};
    dp::putpixel(0, 479, 200);  // bottom-left: the first pixel in the file
    dp::putpixel(639, 0, 7);    // top-right: the last one
    dp::putpixel(1, 479, 3);
    const int before = h->presentcount();
    dp::savescreen("piplus3gevc.bmp");
    const auto b = readbytes("piplus3gevc.bmp");
    ASSERT_EQ(b.size(), 308278u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    const std::pair<std::size_t, std::uint32_t> fields[] = {
        {2, 308278}, {6, 0},       {10, 1078}, {14, 40},   {18, 640}, {22, 480},
        {30, 0},     {34, 307200}, {38, 3780}, {42, 3780}, {46, 0},   {50, 0}};
    for (auto [at, value] : fields) EXPECT_EQ(u32(b, at), value) << "offset " << at;
    EXPECT_EQ(u16(b, 26), 1u);
    EXPECT_EQ(u16(b, 28), 8u);
    // Palette: blue, green, red, 0.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54 + 200 * 4, b.begin() + 54 + 201 * 4),
              (std::vector<std::uint8_t>{0, 128, 255, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54 + 9 * 4, b.begin() + 54 + 10 * 4),
              (std::vector<std::uint8_t>{255, 0, 0, 0}));
    EXPECT_EQ(b[1078], 200);
    EXPECT_EQ(b[1079], 3);
    EXPECT_EQ(b[308277], 7);
    // The progress bar was shown after rows 49, 99 ... 449 and stays on the bottom row.
    EXPECT_EQ(h->presentcount(), before + 9);
    const int barend = 449 * 640 / 480;
    for (int x = 0; x < 640; ++x) EXPECT_EQ(dp::getpixel(x, 479), x <= barend ? 15 : 0) << x;
    EXPECT_EQ(h->screenrgb(barend, 479), 0xFFFFFFu);
}

TEST_F(Bmp, RowsArePaddedAndPixelsOutsideTheBankAre255) {
    TestBank bank(10, 4, 1);
    dp::putpixel(2, 1, 5);
    dp::savebmp(2, 1, 9, 2, "part.bmp");  // columns 2..10: the last one is outside
    const auto b = readbytes("part.bmp");
    ASSERT_EQ(b.size(), 1078u + 2 * 12);
    EXPECT_EQ(u32(b, 34), 24u);
    // Bottom row first: rectangle row 1 is bank row 2, then bank row 1.
    const std::vector<std::uint8_t> row2(b.begin() + 1078, b.begin() + 1090);
    const std::vector<std::uint8_t> row1(b.begin() + 1090, b.end());
    EXPECT_EQ(row2, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}));
    EXPECT_EQ(row1, (std::vector<std::uint8_t>{5, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}));
}

TEST_F(Bmp, Width638GivesRowsOf640Bytes) {
    TestBank bank(638, 3, 1);
    dp::clearshad(9);
    dp::savebmp(0, 0, 638, 3, "w.bmp");
    const auto b = readbytes("w.bmp");
    ASSERT_EQ(b.size(), 1078u + 3 * 640);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(b[1078 + r * 640 + 637], 9);
        EXPECT_EQ(b[1078 + r * 640 + 638], 0);
        EXPECT_EQ(b[1078 + r * 640 + 639], 0);
    }
}

// A picture without pixels is still a whole file: its header, with a file size that
// counts the header alone.
TEST_F(Bmp, PictureWithoutPixelsIsItsHeaderAlone) {
    TestBank bank(8, 4, 1);
    for (const auto& [w, h] : {std::pair{0, 4}, std::pair{8, 0}}) {
        std::filesystem::remove("empty.bmp");
        dp::savebmp(0, 0, w, h, "empty.bmp");
        const auto b = readbytes("empty.bmp");
        ASSERT_EQ(b.size(), 1078u) << w << " x " << h;
        EXPECT_EQ(u32(b, 2), 1078u);
        EXPECT_EQ(u32(b, 18), std::uint32_t(w));
        EXPECT_EQ(u32(b, 22), std::uint32_t(h));
    }
}

TEST_F(Bmp, TrueColourWritesTwentyFourBitRows) {
    TestBank bank(3, 2, 4);
    dp::putpixel(0, 1, 0x123456);
    dp::putpixel(2, 0, 0xABCDEF);
    dp::savescreen("t.bmp");
    const auto b = readbytes("t.bmp");
    ASSERT_EQ(b.size(), 54u + 2 * 12);
    EXPECT_EQ(u32(b, 2), 78u);
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u16(b, 28), 24u);
    EXPECT_EQ(u32(b, 38), 2834u);
    EXPECT_EQ(u32(b, 42), 2834u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54, b.end()),
              (std::vector<std::uint8_t>{0x56, 0x34, 0x12, 0, 0, 0, 0,    0,    0,    0, 0, 0,
                                         0,    0,    0,    0, 0, 0, 0xEF, 0xCD, 0xAB, 0, 0, 0}));
}

TEST_F(Bmp, FileThatCannotBeCreatedIsSkipped) {
    TestBank bank(4, 4, 1);
    dp::savebmp(0, 0, 4, 4, "no/such/folder/x.bmp");
    std::filesystem::create_directory("taken.bmp");
    dp::savebmp(0, 0, 4, 4, "taken.bmp");
    dp::savebmp(0, 0, -4, 4, "negative.bmp");
    EXPECT_TRUE(std::filesystem::is_directory("taken.bmp"));
    EXPECT_FALSE(std::filesystem::exists("negative.bmp"));
}

// Another program must read our files: an asymmetric "F" checked through PIL.
TEST_F(Bmp, AnIndependentReaderSeesTheSameImage) {
    const char* python = "/usr/bin/python3";
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) {
        GTEST_SKIP() << "no Python imaging library to read the file back";
    }
    TestBank bank(7, 9, 1);
    dp::setdefaultpalette();
    dp::fillrect(1, 1, 1, 7, 12);  // the stem, red
    dp::fillrect(1, 1, 5, 1, 10);  // the top bar, green
    dp::fillrect(1, 4, 3, 1, 9);   // the middle bar, blue
    dp::savescreen("f.bmp");
    const std::string script =
        std::string(python) +
        " -c \"from PIL import Image\n"
        "im = Image.open('f.bmp'); assert im.size == (7, 9) and im.mode == 'P', (im.size, "
        "im.mode)\n"
        "rgb = im.convert('RGB')\n"
        "rows = [''.join({(0,0,0):'.',(255,0,0):'r',(0,255,0):'g',(0,0,255):'b'}[rgb.getpixel((x, "
        "y))]"
        " for x in range(7)) for y in range(9)]\n"
        "print('|'.join(rows))\" > f.txt";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(testsupport::readtext("f.txt"),
              ".......|.ggggg.|.r.....|.r.....|.bbb...|.r.....|.r.....|.r.....|.......\n");
}

}  // namespace
