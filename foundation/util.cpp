#include "foundation/util.h"

#include <cstdio>
#include <memory>

namespace foundation {

std::size_t strreplace(std::string& target, std::string_view text) {
    target.assign(text);
    return target.size();
}

std::size_t strclone(std::string& target, std::string_view text) {
    target = std::string(text);
    return target.size();
}

std::optional<std::vector<std::uint8_t>> readwholefile(const std::string& path) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "rb"));
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    // Read in chunks rather than trusting a size from seeking: the file may be a
    // pipe or may change under us; either way we never read beyond what arrives.
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    return bytes;
}

}  // namespace foundation
