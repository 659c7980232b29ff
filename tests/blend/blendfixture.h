// Test support for the blending and text code: a shad bank in plain memory with
// guard zones, and a scratch working directory so that the cache and font files
// the code reads and writes never touch the source tree.
#pragma once

#include <gtest/gtest.h>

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

namespace blendtest {

// A width x height bank of bpp-byte pixels whose rows are 5 bytes longer than the
// pixels, between guard zones; installs itself as shad with the default palette.
class Bank {
public:
    static constexpr std::uint8_t guard = 0xA5;
    static constexpr int guardsize = 1024;
    static constexpr int extrapitch = 5;

    Bank(int width, int height, int bpp = 1, std::uint8_t fill = 0)
        : width_(width), height_(height), bpp_(bpp), pitch_(width * bpp + extrapitch),
          memory_(std::size_t(2 * guardsize + pitch_ * height), guard) {
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < width * bpp; ++i) row(y)[i] = fill;
        display::setdefaultpalette();
        display::screenwidth = width;
        display::screenheight = height;
        display::bytesperpixel = bpp;
        display::shadpixels = memory_.data() + guardsize;
        display::shadpitch = pitch_;
        display::installprimitives();
    }
    ~Bank() {
        display::screenwidth = display::screenheight = 0;
        display::shadpixels = nullptr;
        display::shadpitch = 0;
    }
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    std::uint8_t* row(int y) { return memory_.data() + guardsize + std::ptrdiff_t(y) * pitch_; }
    std::uint8_t* at(int x, int y) { return row(y) + x * bpp_; }
    std::uint8_t& operator()(int x, int y) { return *at(x, y); }
    int width() const { return width_; }
    int height() const { return height_; }

    // True when nothing before or after the bank was written.
    bool guardsuntouched() const {
        for (int i = 0; i < guardsize; ++i)
            if (memory_[i] != guard || memory_[memory_.size() - 1 - i] != guard) return false;
        return true;
    }
    // True when nothing outside the pixels was written: guards and row padding.
    bool outsideuntouched() const {
        if (!guardsuntouched()) return false;
        for (int y = 0; y < height_; ++y)
            for (int i = width_ * bpp_; i < pitch_; ++i)
                if (memory_[guardsize + std::size_t(y) * pitch_ + i] != guard) return false;
        return true;
    }

private:
    int width_, height_, bpp_, pitch_;
    std::vector<std::uint8_t> memory_;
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
