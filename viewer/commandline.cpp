#include "viewer/commandline.h"

#include <charconv>

namespace viewer {

namespace {

// One side: digits only, all of the text, within range.
std::optional<std::int32_t> side(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < 1 || value > largestwindowside) return std::nullopt;
    return value;
}

}  // namespace

std::optional<WindowSize> parsewindowsize(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = side(text.substr(0, x));
    const auto height = side(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return WindowSize{*width, *height};
}

}  // namespace viewer
