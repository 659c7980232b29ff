#include "viewer/viewer.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "datafiles/covariance.h"
#include "datafiles/datasetid.h"
#include "datafiles/las.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#include "display/bmp.h"
#include "display/errorlog.h"
#include "display/graphics.h"
#include "display/present.h"
#include "display/primitives.h"
#include "display/startup.h"
#include "foundation/places.h"
#include "foundation/util.h"
#include "numerics/vexp.h"
#include "platform/vkeys.h"
#include "pvversion.h"
#include "text/font.h"
#include "viewer/layers.h"
#include "viewer/overlays.h"

namespace viewer {

namespace {

constexpr int grey = 7;
constexpr std::uint8_t vk_f = 'F', vk_d = 'D', vk_i = 'I', vk_l = 'L', vk_q = 'Q', vk_r = 'R',
                       vk_s = 'S';

bool held(std::uint8_t vk) {
    return (display::keys[vk] & platform::keydown) != 0;
}
bool pressed(std::uint8_t vk) {
    return held(vk) && (display::oldkeys[vk] & platform::keydown) == 0;
}

// Stores a parameter set (or none) as the one in use and as the fit's parameters.
void useparams(ViewerState& v, std::optional<datafiles::ModelParams> loaded) {
    v.params = loaded ? std::make_unique<datafiles::ModelParams>(*loaded) : nullptr;
    v.fit.x = v.params ? v.params->data() : nullptr;
}

// The forward bins of one data set: those after the LAS ones.
std::size_t forwardbins(const ViewerState& v, int gevc, int sign) {
    std::size_t n = 0;
    for (std::uint32_t i = v.nlas; i < v.bins.count; ++i)
        n += v.bins[i].gevc == gevc && v.bins[i].sign == sign ? 1 : 0;
    return n;
}

void releaseparams(ViewerState& v) {
    useparams(v, std::nullopt);
    v.reload = true;
}

// Data files that exist but were refused, each told once on standard error; the
// viewer goes on as if they were missing.
void tell(const datafiles::Problems& problems) {
    for (const std::string& problem : problems) display::warnonce(problem, false);
}

// Set by SIGTERM and SIGINT: the loop ends after the frame as it does for Q.
volatile std::sig_atomic_t stoprequested = 0;

void requeststop(int) {
    stoprequested = 1;
}

// A second signal of the same kind, while the first is still being handled,
// ends the program at once in the ordinary way.
void catchstopsignals() {
    struct sigaction action {};
    action.sa_handler = requeststop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

datafiles::ForwardStatus loaddata(ViewerState& v) {
    foundation::arrayinit(v.bins);
    datafiles::Problems problems;
    datafiles::loadlas(datafiles::lasfile, v.bins, &problems);
    v.nlas = v.bins.count;
    datafiles::ForwardStatus status =
        datafiles::loadforward(datafiles::resultsfolder, v.bins, &problems);
    if (status.complete) v.probmap = datafiles::loadprobmap(datafiles::probmapfile, &problems);
    tell(problems);
    return status;
}

std::string findfont() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fontfile, ec)) return fontfile;
    const std::string program = foundation::programfolder();
    const fs::path installed =
        program.empty() ? fs::path{}
                        : (fs::path(program) / pv::sharefrombin / fontfile).lexically_normal();
    if (!installed.empty() && fs::exists(installed, ec)) return installed.string();
    const fs::path here = fs::current_path(ec) / fontfile;
    std::fprintf(
        stderr, "pionview: no %s in the data folder (%s) nor installed (%s); text stays blank\n",
        fontfile, here.c_str(), installed.empty() ? "program folder unknown" : installed.c_str());
    return fontfile;
}

void openviewer(ViewerState& v, std::int32_t width, std::int32_t height) {
    const std::string font = findfont();
    display::startgraphics(width, height, caption, 1, 0);
    std::string fontproblem;
    text::loadfont(font, "normal", &fontproblem);
    if (!fontproblem.empty()) display::warnonce(fontproblem, false);

    v.params.reset();
    v.reload = true;
    v.cov.reset();
    v.momindex = 0;
    v.sign = 0;
    v.phi = 0.0;
    v.scale = double(display::screenheight / 3);
    v.plotx = display::screenwidth / 2;
    v.showmodel = 1;
    v.showdata = 1;
    v.prevbuttons = 0;
    v.ctx = analysis::FitContext{};
    v.ctx.bins = &v.bins;
    v.ctx.selector = 0;
    v.ctx.model = analysis::swmodel;

    // The fit works on the viewer's own parameter array, stored in x whenever a set
    // is loaded; until then there is none.
    analysis::fitsetup(v.fit, v.ctx);
    v.fit.x = nullptr;

    if (display::screenwidth == 0)
        display::fatalerror(
            "GRAPHICS() macro not called at LOOP start, or no resolution specified");
    display::dealwithmessages();
}

bool runframe(ViewerState& v) {
    const int H = display::screenheight;
    const int P = datafiles::momenta[v.momindex];
    v.ctx.gevc = P;
    v.ctx.sign = std::int8_t(v.sign);

    v.scale = (H / 3) * std::exp(double(display::mousey - H / 2) / (H / 10));
    const float X = float(v.plotx), Y = float(H / 2), s = float(v.scale);

    for (int r = 100; r <= 400; r += 100) display::circle(X, Y, float(r), grey);

    datafiles::Problems problems;
    if (v.reload) {
        useparams(v, datafiles::loadswpar(datafiles::resultsfolder, P, v.sign, &problems));
        v.reload = false;
        v.cov = datafiles::loadcov(datafiles::resultsfolder, P, v.sign, &problems,
                                   datafiles::covfilelimit(forwardbins(v, P, v.sign)));
    }
    if (held(vk_r)) useparams(v, datafiles::loadswpar(datafiles::resultsfolder, 8, 0, &problems));
    tell(problems);
    if (held(vk_l) && v.params) (*v.params)[0] = (*v.params)[0] * 0.5;

    const bool invariant = held(vk_i);
    const double hi = maxvalue(v.bins, P, v.sign, invariant);

    if (pressed(vk_f)) v.showmodel = !v.showmodel;
    if (v.params && v.showmodel)
        v.modelmapcache.draw(analysis::swmodel, v.params->data(), P, X, Y, s, hi);
    if (pressed(vk_d)) v.showdata = !v.showdata;
    if (v.showdata) drawbins(v.bins, P, v.sign, X, Y, s, hi, v.phi, invariant);
    drawprobmap(v.probmap, analysis::mapdz, analysis::mapdt, X, Y, s);

    if (held(platform::vk_left)) v.phi = foundation::dmax(0.0, v.phi - 0.005);
    if (held(platform::vk_right)) v.phi = v.phi + 0.005;
    if (pressed(platform::vk_shift)) v.plotx = (3 * display::screenwidth) / 4 - v.plotx;

    drawoverlays(computeframe(v, held(platform::vk_space)));

    // A click counts only when no button at all was down in the frame before.
    if ((display::mousebuttons & 1) && v.prevbuttons == 0) {
        v.momindex = (v.momindex + 1) % 4;
        releaseparams(v);
    }
    if ((display::mousebuttons & 2) && v.prevbuttons == 0) {
        v.sign = 1 - v.sign;
        releaseparams(v);
    }

    if (pressed(vk_s)) {
        char name[64];
        std::snprintf(name, sizeof name, "pi%s%dgevc.bmp", datafiles::chargeword(v.sign),
                      datafiles::momenta[v.momindex]);
        display::savescreen(foundation::outputpath(name).c_str());
    }

    display::showandclear(0);
    v.prevbuttons = display::mousebuttons;
    const int quit = display::dealwithmessages();
    return !(quit || held(vk_q) || held(platform::vk_escape) || stoprequested);
}

int viewermain(std::int32_t width, std::int32_t height) {
    auto v = std::make_unique<ViewerState>();
    datafiles::ForwardStatus status = loaddata(*v);
    if (!status.complete) {
        // Both files looked for, on standard error; then the one-line notice and the
        // wait for a key that a console window needs to stay open.
        std::fprintf(stderr, "pionview: no forward results for %s: neither %s nor %s can be read\n",
                     datafiles::datasetlabel(status.missing).c_str(), status.missingfine.c_str(),
                     status.missingcoarse.c_str());
        std::fputs(status.message.c_str(), stdout);
        std::fflush(stdout);
        std::getchar();
        return 1;
    }
    // Chooses the exponential routine of the model now, so that a note about the
    // slower fallback goes to the program's log.
    numerics::vexpsetup(display::logline);
    catchstopsignals();
    openviewer(*v, width, height);
    while (runframe(*v)) {
    }
    return 0;
}

}  // namespace viewer
