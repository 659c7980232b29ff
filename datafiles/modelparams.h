// The seven parameters of the Sanford-Wang production model, in the order
// c_1, c_2, c_3, c_4, c_6, c_7, c_8 (there is no c_5). c_1 is in the viewer's
// cross-section unit, barn per GeV/c per steradian; the others are pure numbers.
#pragma once

#include <array>
#include <string_view>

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

// The parameter a name stands for: "c3" and "c_3" alike, as people write it on input
// and as the outputs show it; -1 for any other text.
inline constexpr int paramofname(std::string_view name) {
    const bool underscore = name.size() == 3 && name[1] == '_';
    if (name.size() != (underscore ? 3u : 2u) || name[0] != 'c') return -1;
    const char digit = name.back();
    return digit >= '0' && digit <= '9' ? paramoflabel(digit - '0') : -1;
}

}  // namespace datafiles
