#include "datafiles/synthetic.h"

#include <filesystem>
#include <system_error>

namespace datafiles {

bool issynthetic(const std::string& folder) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(folder) / syntheticmarker, error);
}

}  // namespace datafiles
