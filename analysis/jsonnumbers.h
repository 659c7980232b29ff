// How results are written into JSON values, for every front end: numbers in their
// shortest round-trip form, and null for a value that is not finite (or absent).
#pragma once

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "analysis/paraminfo.h"
#include "datafiles/modelparams.h"

namespace analysis {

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

// The parameters' names and units (analysis/paraminfo.h), beside every "params".
inline Json paramnamesjson() {
    Json a = Json::array();
    for (int i = 0; i < datafiles::nmodelparams; ++i) a.push_back(analysis::paramkey(i));
    return a;
}
inline Json paramunitsjson() {
    Json a = Json::array();
    for (const analysis::ParamInfo& p : analysis::paraminfo) a.push_back(p.unit);
    return a;
}

}  // namespace analysis
