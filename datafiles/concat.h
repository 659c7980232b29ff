// One string made of several pieces appended in order. GCC 12 mistakes a string
// literal added to a temporary string ("," + text) for an overlapping copy
// (GCC bug 105329) and warns; appending piece by piece says the same without it.
#pragma once

#include <string>

namespace datafiles {

template <class... Pieces>
std::string concat(const Pieces&... pieces) {
    std::string out;
    (out += ... += pieces);
    return out;
}

}  // namespace datafiles
