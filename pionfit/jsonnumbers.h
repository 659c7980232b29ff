// How pionfit writes numbers into JSON: shortest round-trip form, and null for a value
// that is not finite (or absent).
#pragma once

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "datafiles/modelparams.h"

namespace pionfit {

using Json = nlohmann::ordered_json;

inline Json number(double x) {
    return std::isfinite(x) ? Json(x) : Json(nullptr);
}
inline Json number(const std::optional<double>& x) {
    return x ? number(*x) : Json(nullptr);
}

inline Json paramsjson(const datafiles::ModelParams& c) {
    Json a = Json::array();
    for (double x : c) a.push_back(number(x));
    return a;
}

}  // namespace pionfit
