// Test support for the text engine: font-file bytes made from a rule, and a
// fixture that starts every test from an empty text engine over a bank with the
// default palette and the colour-mix tables built.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "tests/blend/blendfixture.h"
#include "text/font.h"

namespace texttest {

struct Record {
    int width, height;
    std::vector<std::uint8_t> pixels;
};

// Font-file bytes of one record per code 0 .. count-1.
inline std::vector<std::uint8_t> fontbytes(int count, const std::function<Record(int)>& rule) {
    std::vector<std::uint8_t> bytes;
    for (int code = 0; code < count; ++code) {
        const Record r = rule(code);
        bytes.push_back(std::uint8_t(r.width));
        bytes.push_back(std::uint8_t(r.height));
        bytes.insert(bytes.end(), r.pixels.begin(), r.pixels.end());
    }
    return bytes;
}

// A w x h record of one value.
inline Record solid(int width, int height, std::uint8_t value) {
    return {width, height, std::vector<std::uint8_t>(std::size_t(width) * height, value)};
}

inline std::string ref(int code) {
    return {char(2), char(code >> 8), char(code & 0xff)};
}
inline std::string sizeseq(int size, int baseline) {
    const auto b = static_cast<unsigned short>(baseline);
    return {char(5), char(2), char(size & 0xff), char(size >> 8), char(b & 0xff), char(b >> 8)};
}

// Every test starts with no fonts, the default palette, 8-bit mode, the default
// colour-mix tables and the screen-mode writers.
class TextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        text::resettextengine();
        display::setdefaultpalette();
        display::bytesperpixel = 1;
        blendtest::defaulttables();
        blend::multiplypixel = nullptr;
        blend::blendmode = 3;
    }
    void TearDown() override { text::resettextengine(); }
};

}  // namespace texttest
