#include "viewer/modelmap.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "display/graphics.h"
#include "display/primitives.h"
#include "viewer/layers.h"

namespace viewer {

namespace {
std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}
std::uint64_t bits(double d) {
    return std::bit_cast<std::uint64_t>(d);
}
}  // namespace

void ModelMapCache::preparepoints(const Geometry& g, float X, float Y, float s) {
    pointsfor_ = g;
    points_.clear();
    const int half = g.height / 2;
    for (int x = 0; x < g.width; x += 5) {
        for (int y = 0; y < half; y += 5) {
            // The same operations as drawmodelmap, kept for later frames.
            double pz = float(x + 2 - X) / s;
            double pt = float(Y - (y + 2)) / s;
            points_.push_back(analysis::swpoint(std::sqrt(pz * pz + pt * pt), std::atan2(pt, pz)));
        }
    }
}

void ModelMapCache::paint(analysis::ModelFn model, const double* c, int beam, double hi) {
    const double P = beam;
    const std::size_t n = points_.size();
    values_.resize(n);
    if (model == analysis::swmodel) {
        swpointvalues(points_, P, c, values_.data());
    } else {
        for (std::size_t k = 0; k < n; ++k)
            values_[k] = model(points_[k].p, points_[k].theta, P, c);
    }
    const int half = display::screenheight / 2;
    std::size_t k = 0;
    for (int x = 0; x < display::screenwidth; x += 5)
        for (int y = 0; y < half; y += 5, ++k)
            display::fillrect(x, y, 5, 5, colourscale(values_[k], 0, hi));
}

void ModelMapCache::draw(analysis::ModelFn model, const double* params, int beam, float X, float Y,
                         float s, double hi) {
    Picture want;
    want.geometry = {display::screenwidth, display::screenheight, beam, bits(X), bits(Y), bits(s)};
    want.model = model;
    for (int i = 0; i < 7; ++i) want.params[i] = bits(params[i]);
    want.hi = bits(hi);
    want.bytesperpixel = display::bytesperpixel;

    const std::size_t rowbytes = std::size_t(display::screenwidth) * display::bytesperpixel;
    if (haspicture_ && want == picture_) {
        for (int r = 0; r < rows_; ++r)
            std::memcpy(display::shadpixels + std::size_t(r) * display::shadpitch,
                        pixels_.data() + r * rowbytes, rowbytes);
        return;
    }

    if (!(pointsfor_ == want.geometry)) preparepoints(want.geometry, X, Y, s);
    paint(model, params, beam, hi);

    // Every pixel of the rows the blocks cover has just been painted, whatever was
    // there before, so those rows are the whole picture.
    const int half = display::screenheight / 2;
    rows_ = half > 0 ? ((half + 4) / 5) * 5 : 0;
    if (rows_ > display::screenheight) rows_ = display::screenheight;
    if (display::screenwidth <= 0) rows_ = 0;
    pixels_.resize(std::size_t(rows_) * rowbytes);
    for (int r = 0; r < rows_; ++r)
        std::memcpy(pixels_.data() + r * rowbytes,
                    display::shadpixels + std::size_t(r) * display::shadpitch, rowbytes);
    picture_ = want;
    haspicture_ = true;
}

}  // namespace viewer
