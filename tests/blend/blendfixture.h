// Test support for the blending and text code: a shad bank in plain memory with
// guard zones and the default palette, and a scratch working directory so that the cache and font
// files the code reads and writes never touch the source tree.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blend/mixtables.h"
#include "blend/writers.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display/primitives.h"
#include "tests/display/testbank.h"

namespace blendtest {

// The display's test bank (rows 5 bytes longer than the pixels, guard zones
// around it) installed as shad with the default palette, its pixels filled with
// one value.
class Bank : public testsupport::TestBank {
  public:
    static constexpr std::uint8_t guard = guardbyte;
    static constexpr int extrapitch = 5;

    Bank(int width, int height, int bpp = 1, std::uint8_t fill = 0)
        : TestBank(width, height, bpp, extrapitch), width_(width), height_(height) {
        for (int y = 0; y < height; ++y) std::fill_n(row(y), width * bpp, fill);
        display::setdefaultpalette();
    }

    std::uint8_t& operator()(int x, int y) { return *at(x, y); }
    int width() const { return width_; }
    int height() const { return height_; }

    // True when nothing before or after the bank was written (row padding may be:
    // sprite rows run on linearly past the right edge, and clearing covers it).
    bool guardsuntouched() {
        const std::uint8_t* first = row(0);
        const std::uint8_t* end = row(height_);
        for (int i = 1; i <= guardsize; ++i)
            if (first[-i] != guardbyte || end[i - 1] != guardbyte) return false;
        return true;
    }

  private:
    int width_, height_;
};

// Runs the whole test program in a fresh temporary directory.
class ScratchDirectory : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvtestXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

  private:
    std::filesystem::path dir_, previous_;
};

// Forgets the built tables so that the next buildmixtables starts afresh.
inline void unbuildtables() {
    blend::multiplytable = {};
    blend::screentable = {};
    blend::inversetable = {};
    blend::tablesbuilt = false;
}

// Builds the tables of the default palette once per program (in 8-bit mode).
inline void defaulttables() {
    if (blend::tablesbuilt) return;
    display::setdefaultpalette();
    const int bpp = display::bytesperpixel;
    display::bytesperpixel = 1;
    blend::buildmixtables();
    display::bytesperpixel = bpp;
}

}  // namespace blendtest
