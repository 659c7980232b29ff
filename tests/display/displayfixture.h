// A fixture that opens the display on a fresh headless backend in a scratch
// working directory (the error log is written there), and puts every display
// global back to its start value afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "display/graphics.h"
#include "display/palette.h"
#include "display/present.h"
#include "display/primitives.h"
#include "display/startup.h"
#include "platform/headless/headless.h"

namespace testsupport {

// Every display global back to its value before the display opens.
inline void resetdisplay() {
    namespace d = display;
    d::screenwidth = d::screenheight = d::bytesperpixel = 0;
    d::twobanks = 0;
    d::shadpixels = d::backpixels = d::screenpixels = nullptr;
    d::shadpitch = d::backpitch = d::screenpitch = 0;
    d::paletteentries = {};
    d::putpixel = nullptr;
    d::getpixel = nullptr;
    d::wrapsprite = d::clipsprite = nullptr;
    d::fillrect = d::rectoutline = nullptr;
    d::putscreenpixel = nullptr;
    d::getscreenpixel = nullptr;
    d::keys = {};
    d::oldkeys = {};
    d::mousex = d::mousey = d::mousebuttons = 0;
    d::buttonlatch = 1;
    d::window = platform::Window::none;
    d::displayobject = false;
    d::primarysurface = d::shadsurface = d::backsurface = platform::Surface::none;
    d::paletteobject = platform::Palette::none;
    d::bestwidth = d::bestheight = 0;
}

inline std::string readtext(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetdisplay();
        auto made = platform::headless::create(config());
        h = made.get();
        display::usebackend(std::move(made));
        home_ = std::filesystem::current_path();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        scratch_ = std::filesystem::temp_directory_path() /
                   ("pv_display_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(scratch_);
        std::filesystem::create_directories(scratch_);
        std::filesystem::current_path(scratch_);
    }
    void TearDown() override {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(scratch_);
        resetdisplay();
        display::usebackend(nullptr);
    }
    // Overridden by tests that need another mode list or desktop.
    virtual platform::headless::Config config() { return {}; }

    std::string log() const { return readtext(scratch_ / "graphics_error.log"); }

    platform::headless::HeadlessBackend* h = nullptr;

  private:
    std::filesystem::path home_, scratch_;
};

}  // namespace testsupport
