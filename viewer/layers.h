// The momentum-space picture: colour scale, model colour map, data sectors and
// probability circles.
//
// Plot frame: a momentum (pz, pt) in GeV/c is drawn at screen x = X + s pz and
// y = Y - s pt above the axis (Y + s pt for its mirror image below), with X, Y the
// plot origin in pixels from the top-left corner and s the scale in pixels per
// GeV/c. Colours are palette indexes of the default palette.
#pragma once

#include <cstdint>

#include "analysis/model.h"
#include "datafiles/bin.h"
#include "numerics/vecmat.h"

namespace viewer {

// The 36 palette indexes of the colour scale, black through red, yellow, green,
// cyan, blue and magenta to white.
inline constexpr std::uint8_t scalecolours[36] = {
    40,  41,  42,  43,  44,  45,  51,  57,  63,  69,  75,  74,  73,  72,  71,  70,  106, 142,
    178, 214, 250, 244, 238, 232, 226, 220, 221, 222, 223, 224, 225, 231, 237, 243, 249, 255};

// Palette index of value v on the scale lo .. hi; values below lo take the colour
// of their mirror image about lo at about half brightness.
int colourscale(double v, double lo, double hi);

// The top of the colour scale: the largest plotted value of the bins of beam
// momentum P and charge sign (w, or w x invfactor while the invariant form is
// shown), never below 0.
double maxvalue(const datafiles::BinList& bins, int beam, int sign, bool invariant);

// The model as 5 x 5 pixel blocks over the upper half of the screen, coloured on
// the scale 0 .. hi; model value at each block centre.
void drawmodelmap(analysis::ModelFn model, const double* params, int beam, float X, float Y,
                  float s, double hi);

// The data bins of that momentum and charge as annulus sectors: the value above the
// axis, value minus and plus error split along the diagonal below it; corners boosted
// by -phi along the beam; then a white cross at the origin.
void drawbins(const datafiles::BinList& bins, int beam, int sign, float X, float Y, float s,
              double hi, double phi, bool invariant);

// White circles of radius s dt probmap[i][j] at every map cell centre.
void drawprobmap(const numerics::Matrix& map, double dz, double dt, float X, float Y, float s);

}  // namespace viewer
