// The model colour map of the upper half of the screen, with the work that does not
// change from frame to frame kept between frames.
//
// drawmodelmap (layers.h) evaluates the model once per 5 x 5 pixel block, about
// 40 000 evaluations at 1920 x 1080. Between two frames with the same parameters and
// the same plot geometry the picture is the same, so it is kept and copied back; when
// only the parameters change (a fit in progress), the block momenta, angles and the
// other parameter-independent parts of the production model are kept. The pixels
// written are always exactly those drawmodelmap writes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/model.h"
#include "analysis/swpoints.h"

namespace viewer {

class ModelMapCache {
  public:
    // Draws what drawmodelmap(model, params, beam, X, Y, s, hi) draws into shad.
    void draw(analysis::ModelFn model, const double* params, int beam, float X, float Y, float s,
              double hi);

  private:
    struct Geometry {
        std::int32_t width = -1, height = -1, beam = 0;
        std::uint32_t x = 0, y = 0, s = 0;  // bits of the floats
        bool operator==(const Geometry&) const = default;
    };
    struct Picture {
        Geometry geometry;
        analysis::ModelFn model = nullptr;
        std::array<std::uint64_t, 7> params{};
        std::uint64_t hi = 0;
        std::int32_t bytesperpixel = 0;
        bool operator==(const Picture&) const = default;
    };

    void preparepoints(const Geometry& g, float X, float Y, float s);
    void paint(analysis::ModelFn model, const double* params, int beam, double hi);

    // Per block, in drawing order: the block centre's p and theta, prepared for swmodel.
    Geometry pointsfor_;
    std::vector<analysis::SwPoint> points_;
    std::vector<double> values_;  // model value per block of the picture being painted

    // The painted rows of the last picture (rows 0 .. rows_-1, whole width).
    bool haspicture_ = false;
    Picture picture_;
    int rows_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace viewer
