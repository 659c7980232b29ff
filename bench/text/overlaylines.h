// A frame's worth of overlay text for the drawing benchmark: fourteen lines
// like the viewer's, with sample values, at the viewer's places and colours.
// Only a workload; the viewer's real lines are checked by its own tests.
#pragma once

#include <string>
#include <vector>

namespace textbench {

struct OverlayLine {
    int x, y, colour;
    std::string text;
    bool marked;  // converted by markup before drawing
};

// lh: the line height of the font in use.
inline std::vector<OverlayLine> overlaylines(int lh) {
    std::vector<OverlayLine> lines = {
        {0, 0, 15, "protons @ 8 GeV/c -> pi^+", true},
        {0, 2 * lh, 15, "Boost phi=0.5 beta=0.462117 betagamma=0.521095 p_pi=0.0727292 GeV/c",
         true},
    };
    const char* values[] = {"1.23457",  "0.873621", "5.92",   "2.05e-05",
                            "-1.61234", "0.0931",   "4.56789"};
    const int labels[] = {1, 2, 3, 4, 6, 7, 8};
    for (int i = 0; i < 7; ++i)
        lines.push_back(
            {100 * i, 4 * lh, 15, "c_" + std::to_string(labels[i]) + "=" + values[i], true});
    const std::vector<OverlayLine> rest = {
        {0, 6 * lh, 10, "LAS: chi^2 / bins = 12.5 / 117 = 0.106838 (0.326861sigma)", true},
        {0, 7 * lh, 11, "Forward: chi^2 / bins = 301.779 / 224 = 1.34723 (1.16071sigma)", true},
        {0, 8 * lh, 14, "Total: chi^2 / bins = 314.279 / 341 = 0.921639 (0.960021sigma)", true},
        {0, 12 * lh, 15, "Yield from fit = 0.0123456", false},
        {0, 10 * lh, 15, "Useful pi/p.GeV = 0.0134567\nConservative theta extension = 0.0145678",
         true},
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

}  // namespace textbench
