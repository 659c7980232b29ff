// The paths of the published tantalum tables kept in the repository, in name order.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> publishedtables() {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(PV_PUBLISHED_TA))
        if (entry.path().extension() == ".dat") out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}
