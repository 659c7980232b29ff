// A shad bank in plain memory for tests of the drawing code, with no display.
//
// The rows are wider than the pixels (pitch = width x bytes per pixel + 7) and
// the bank sits between two guard zones, so a primitive that ignores the pitch
// or writes outside the bank shows up as damaged padding or guards.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "display/graphics.h"
#include "display/primitives.h"

namespace testsupport {

class TestBank {
  public:
    static constexpr std::uint8_t guardbyte = 0xA5;
    static constexpr int guardsize = 4096;

    TestBank(int width, int height, int bpp, int extrapitch = 7)
        : width_(width),
          height_(height),
          bpp_(bpp),
          pitch_(width * bpp + extrapitch),
          memory_(static_cast<std::size_t>(2 * guardsize + pitch_ * height), guardbyte) {
        // Pixels start at 0, padding and guards keep the guard byte.
        for (int y = 0; y < height; ++y) {
            for (int i = 0; i < width * bpp; ++i) row(y)[i] = 0;
        }
        display::screenwidth = width;
        display::screenheight = height;
        display::bytesperpixel = bpp;
        display::shadpixels = memory_.data() + guardsize;
        display::shadpitch = pitch_;
        display::installprimitives();
    }
    ~TestBank() {
        display::screenwidth = display::screenheight = display::bytesperpixel = 0;
        display::shadpixels = nullptr;
        display::shadpitch = 0;
    }
    TestBank(const TestBank&) = delete;
    TestBank& operator=(const TestBank&) = delete;

    std::uint8_t* row(int y) { return memory_.data() + guardsize + y * pitch_; }
    std::uint8_t* at(int x, int y) { return row(y) + x * bpp_; }
    int pitch() const { return pitch_; }

    // True when nothing outside the pixels of the bank was written: the guard
    // zones before and after, and the padding at the end of every row.
    bool outsideuntouched() const {
        for (int i = 0; i < guardsize; ++i) {
            if (memory_[i] != guardbyte || memory_[memory_.size() - 1 - i] != guardbyte)
                return false;
        }
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* r = memory_.data() + guardsize + y * pitch_;
            for (int i = width_ * bpp_; i < pitch_; ++i) {
                if (r[i] != guardbyte) return false;
            }
        }
        return true;
    }

    // Every pixel whose bytes are not all zero, as (x, y).
    std::set<std::pair<int, int>> painted() {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                bool nonzero = false;
                for (int b = 0; b < bpp_; ++b) nonzero |= at(x, y)[b] != 0;
                if (nonzero) out.insert({x, y});
            }
        }
        return out;
    }

  private:
    int width_, height_, bpp_, pitch_;
    std::vector<std::uint8_t> memory_;
};

using PixelSet = std::set<std::pair<int, int>>;

}  // namespace testsupport
