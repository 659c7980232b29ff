// A viewer running on the headless backend in a scratch copy of the generated
// sample directory (the program reads and writes its fixed file names in the
// working directory). Used by the end-to-end tests and the frame benchmarks.
// The copy leaves out what an earlier run of the viewer wrote in the folder it
// copies (cache, screenshots, error log), so that every session starts alike.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "blend/mixtables.h"
#include "display/errorlog.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display/present.h"
#include "display/primitives.h"
#include "display/startup.h"
#include "platform/headless/headless.h"
#include "text/font.h"
#include "viewer/viewer.h"

namespace testsupport {

// The folder the tests copy the sample from: the environment's PV_TEST_SAMPLE when
// set (a test that runs the others on a folder the viewer has run in), else the
// build's copy for the tests.
inline std::filesystem::path samplesource(const char* built) {
    const char* chosen = std::getenv("PV_TEST_SAMPLE");
    return chosen && *chosen ? chosen : built;
}

// Removes from the folder the files the viewer writes into its working folder.
inline void removeviewerfiles(const std::filesystem::path& folder) {
    std::filesystem::remove(folder / blend::mixcachefile);
    std::filesystem::remove(folder / display::logfilename);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("pi") && name.ends_with("gevc.bmp")) std::filesystem::remove(entry);
    }
}

class ViewerSession {
  public:
    // Copies the sample directory (and a colour-mix cache beside it, when the caller
    // names one) into a fresh scratch directory, makes it the working directory, and
    // installs a headless backend whose only mode is width x height at 8 bits.
    ViewerSession(const std::filesystem::path& sample, int width, int height) {
        home_ = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pv_viewer_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        scratch_ = pattern;
        std::filesystem::copy(sample, scratch_, std::filesystem::copy_options::recursive);
        removeviewerfiles(scratch_);
        std::filesystem::current_path(scratch_);

        platform::headless::Config config;
        config.modes = {{width, height, 8}};
        config.desktop = {width, height, 32};
        auto made = platform::headless::create(config);
        backend = made.get();
        display::usebackend(std::move(made));
        state = std::make_unique<viewer::ViewerState>();
    }
    ~ViewerSession() {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(scratch_);
        display::releasedirectx();
        display::usebackend(nullptr);
        // The text engine's fonts are global and live as long as the program does; a
        // session ends as its process would, so that the next one in the same test
        // program never draws with a font an earlier session freed.
        text::resettextengine();
    }
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    // Start-up as the program does it; false when a forward data set is missing.
    bool open() {
        if (!viewer::loaddata(*state).complete) return false;
        viewer::openviewer(*state);
        return true;
    }
    // One frame; false when the loop would end.
    bool frame() { return viewer::runframe(*state); }

    const std::filesystem::path& dir() const { return scratch_; }

    platform::headless::HeadlessBackend* backend = nullptr;
    std::unique_ptr<viewer::ViewerState> state;

  private:
    std::filesystem::path home_, scratch_;
};

}  // namespace testsupport
