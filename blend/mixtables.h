// Colour-mix tables of the 8-bit palettised mode: for two palette indexes the
// index of the palette colour nearest to their channel-wise product (multiply)
// or to their "screen" combination 1 - (1 - a)(1 - b), and for one index the
// colour nearest to its negative.
//
// The tables cover indexes 0..254; index 255 has no row, column or inverse
// entry. Lookups with an index that may be 255 go through tableindex, which
// stands in the index in 0..254 nearest to palette colour 255 (index 15, the same
// white, in the default palette). Every entry of a built table is in 0..254.
//
// The pair tables are cached in "crarray.cgf" in the working directory (in the
// user's cache folder when the working directory cannot be written, see
// foundation/places.h) and read back on later runs; see buildmixtables.
#pragma once

#include <array>
#include <cstdint>

namespace blend {

inline constexpr int mixsize = 255;  // rows and columns of the pair tables
using PairTable = std::array<std::array<std::uint8_t, mixsize>, mixsize>;

// [i][j] for palette indexes i, j in 0..254. Zero until built; global, never freed.
extern PairTable multiplytable;
extern PairTable screentable;
extern std::array<std::uint8_t, mixsize> inversetable;
extern bool tablesbuilt;
// The stand-in for index 255 in lookups (see tableindex).
extern std::uint8_t index255;

// The current palette as floats in 0..1 (each palette byte / 256).
struct PaletteFloats {
    float red[256], green[256], blue[256];
};

// A palette index or colour value as a table row or column: its low byte, with
// 255 replaced by index255.
inline std::uint8_t tableindex(std::int32_t value) {
    auto i = static_cast<std::uint8_t>(value);
    return i == 255 ? index255 : i;
}

// Index 0..255 of the palette colour nearest to (r, g, b): the best of the free
// colours 0..39 (squared distance, earlier index wins ties), replaced by the one
// rounded colour-cube entry only if that is strictly nearer. Assumes the layout
// of the default palette (40..255 a 6 x 6 x 6 cube, red fastest).
std::uint8_t nearestcolour(const PaletteFloats& palette, float r, float g, float b);

// Builds the three tables once per run (does nothing once tablesbuilt is set).
// Reads "crarray.cgf" (from the working directory, else the cache folder) when it is a regular file
// of exactly 65280 bytes that are all valid indexes and a sample of its entries matches the entries
// computed from the current palette; otherwise, in the 8-bit mode (display::bytesperpixel 1),
// computes the pair tables, drawing a progress bar into the display every 200 ms while the display
// is open, and rewrites the cache file (through a new file and a rename, so that it is never left
// short). A cache file that exists but cannot be read, or cannot be written, is reported once on
// standard error. In true-colour modes without a valid cache the pair tables stay zero. The inverse
// table is computed in the 8-bit mode.
void buildmixtables();

// Name of the cache file, in the working directory (or the cache folder).
inline constexpr const char* mixcachefile = "crarray.cgf";
// Bytes in the cache file: 256 records of 255 bytes.
inline constexpr int mixcachesize = 256 * mixsize;

}  // namespace blend
