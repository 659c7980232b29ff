// The seven parameters of the Sanford-Wang production model, in the order
// c_1, c_2, c_3, c_4, c_6, c_7, c_8 (there is no c_5). c_1 is in the viewer's
// cross-section unit, barn per GeV/c per steradian; the others are pure numbers.
#pragma once

#include <array>

namespace datafiles {

inline constexpr int nmodelparams = 7;
using ModelParams = std::array<double, nmodelparams>;

// The label number shown for parameter i: 1, 2, 3, 4, 6, 7, 8.
inline constexpr int paramlabel(int i) {
    return i < 4 ? i + 1 : i + 2;
}

// The parameter of label number label (c_label), or -1 for 5 and numbers outside 1 ... 8.
inline constexpr int paramoflabel(int label) {
    return label >= 1 && label <= 4 ? label - 1 : label >= 6 && label <= 8 ? label - 2 : -1;
}

}  // namespace datafiles
