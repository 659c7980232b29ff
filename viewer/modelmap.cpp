#include "viewer/modelmap.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "display/graphics.h"
#include "display/primitives.h"
#include "viewer/layers.h"
#include "viewer/workshare.h"

namespace viewer {

namespace {
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }
}  // namespace

void ModelMapCache::preparepoints(const Geometry& g, float X, float Y, float s) {
    pointsfor_ = g;
    p_.clear();
    theta_.clear();
    oneminus_.clear();
    cosminus1_.clear();
    live_.clear();
    const double P = g.beam;
    const int half = g.height / 2;
    for (int x = 0; x < g.width; x += 5) {
        for (int y = 0; y < half; y += 5) {
            // The same operations as drawmodelmap and swmodel, kept for later frames.
            double pz = float(x + 2 - X) / s;
            double pt = float(Y - (y + 2)) / s;
            double p = std::sqrt(pz * pz + pt * pt);
            double theta = std::atan2(pt, pz);
            p_.push_back(p);
            theta_.push_back(theta);
            live_.push_back(P > p);
            oneminus_.push_back(1.0 - p / P);
            cosminus1_.push_back(std::cos(theta) - 1.0);
        }
    }
}

namespace {

// What the block evaluation of one picture reads: the prepared blocks and the
// parameters. Each block's value is written by one thread only.
struct BlockJob {
    const double* p;
    const double* theta;
    const double* oneminus;
    const double* cosminus1;
    const std::uint8_t* live;
    const double* c;
    double beam;
    double beampower;
    double* out;
};

// swmodel at the prepared blocks [begin, end): the same operations in the same order.
void swblocks(const void* arg, std::size_t begin, std::size_t end) {
    const BlockJob& j = *static_cast<const BlockJob*>(arg);
    const double* c = j.c;
    for (std::size_t k = begin; k < end; ++k) {
        double v = 0.0;
        if (j.live[k]) {
            const double p = j.p[k];
            v = c[0] * std::pow(p, c[1]) * j.oneminus[k] *
                std::exp(-c[2] * std::pow(p, c[3]) * j.beampower -
                         j.theta[k] * c[4] * (p - j.beam * c[5] * std::exp(c[6] * j.cosminus1[k])));
        }
        j.out[k] = v;
    }
}

}  // namespace

void ModelMapCache::paint(ModelFn model, const double* c, int beam, double hi) {
    const double P = beam;
    const std::size_t n = p_.size();
    values_.resize(n);
    if (model == swmodel) {
        BlockJob job{p_.data(),      theta_.data(), oneminus_.data(), cosminus1_.data(),
                     live_.data(),   c,             P,                std::pow(P, -c[3]),
                     values_.data()};
        workshare(swblocks, &job, n, 1024);
    } else {
        for (std::size_t k = 0; k < n; ++k) values_[k] = model(p_[k], theta_[k], P, c);
    }
    const int half = display::screenheight / 2;
    std::size_t k = 0;
    for (int x = 0; x < display::screenwidth; x += 5)
        for (int y = 0; y < half; y += 5, ++k)
            display::fillrect(x, y, 5, 5, colourscale(values_[k], 0, hi));
}

void ModelMapCache::draw(ModelFn model, const double* params, int beam, float X, float Y, float s,
                         double hi) {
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
