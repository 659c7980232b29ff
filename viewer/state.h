// The viewer's state: the data, the parameters of the data set on display, the plot
// settings and the fit, for the whole run of the viewer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "analysis/objective.h"
#include "analysis/yield.h"
#include "datafiles/bin.h"
#include "datafiles/foldernames.h"
#include "datafiles/modelparams.h"
#include "numerics/minimiser.h"
#include "numerics/vecmat.h"
#include "viewer/modelmap.h"

namespace viewer {

// The font, read from the working directory like the data (see findfont).
inline constexpr const char* fontfile = "font.dat";

inline constexpr const char* caption =
    "VESK Ta 5% data bins plotter and analysis (pionview project authors)";

struct ViewerState {
    datafiles::BinList bins;   // all data bins, LAS first, then forward
    std::uint32_t nlas = 0;    // how many of them came from the LAS table
    numerics::Matrix probmap;  // 50 x 50 pion-to-muon probabilities

    // Parameters in use: loaded (non-null), absent (null, reload clear) or marked for
    // reload (reload set), in which case the next frame reads the parameter and
    // covariance files of momenta[momindex], sign.
    std::unique_ptr<datafiles::ModelParams> params;
    bool reload = true;
    // Loaded with each parameter set, not used otherwise; a file larger than the
    // data set's forward bins allow is refused (datafiles::covfilelimit).
    std::optional<numerics::Matrix> cov;

    int momindex = 0;    // index into momenta; 0 is 3 GeV/c
    int sign = 0;        // 0 pi+, 1 pi-
    double phi = 0.0;    // rapidity of the boost of the data plot, never below 0
    double scale = 0.0;  // pixels per GeV/c, recomputed every frame
    int plotx = 0;       // screen x of the plot origin
    int showmodel = 1;
    int showdata = 1;
    int prevbuttons = 0;  // mouse-button word of the frame before

    analysis::FitContext ctx;
    numerics::Minimiser fit;

    // Work that depends only on the data set or on the picture's geometry, kept
    // between frames; results are the same as computing them afresh.
    analysis::DataYieldCache datayieldcache;
    ModelMapCache modelmapcache;
};

}  // namespace viewer
