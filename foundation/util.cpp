/*
 * Copies a text into a string the caller owns and returns its length in bytes.
 */
#include "foundation/util.h"

namespace foundation {

std::size_t strreplace(std::string& target, std::string_view text) {
    target.assign(text);
    return target.size();
}

std::size_t strclone(std::string& target, std::string_view text) {
    target = std::string(text);
    return target.size();
}

}  // namespace foundation
