#include "blend/mixtables.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "display/errorlog.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display/present.h"
#include "display/primitives.h"
#include "foundation/atomicfile.h"
#include "foundation/inputfile.h"
#include "foundation/places.h"
#include "foundation/timer.h"
#include "foundation/util.h"

namespace blend {

PairTable multiplytable{};
PairTable screentable{};
std::array<std::uint8_t, mixsize> inversetable{};
bool tablesbuilt = false;
std::uint8_t index255 = 15;

namespace {

constexpr std::uint32_t progressinterval = 200;  // milliseconds between progress frames

// Squared distance of (r, g, b) to palette entry k: each square in double, the
// sum rounded to single precision.
float distance(const PaletteFloats& p, int k, float r, float g, float b) {
    return float(foundation::sqr(double(r - p.red[k])) + foundation::sqr(double(g - p.green[k])) +
                 foundation::sqr(double(b - p.blue[k])));
}

// Level 0..5 of one cube axis nearest to the channel value.
int cubelevel(float c) {
    return int(std::floor(double(5.0f * c) + 0.5));
}

void fetchpalette(PaletteFloats& p) {
    display::palettergb(p.red, p.green, p.blue);
}

// The index in 0..254 whose colour is nearest to palette entry 255 (lowest index
// of equals), so that lookups with 255 land on the same colour where possible.
std::uint8_t standin255(const PaletteFloats& p) {
    int best = 0;
    float bestdistance = distance(p, 0, p.red[255], p.green[255], p.blue[255]);
    for (int k = 1; k < mixsize; ++k) {
        float d = distance(p, k, p.red[255], p.green[255], p.blue[255]);
        if (d < bestdistance) bestdistance = d, best = k;
    }
    return std::uint8_t(best);
}

// The nearest colour to the product and to the screen combination of entries i
// and j, as stored in the tables.
std::uint8_t multiplyentry(const PaletteFloats& p, int i, int j) {
    return tableindex(
        nearestcolour(p, p.red[i] * p.red[j], p.green[i] * p.green[j], p.blue[i] * p.blue[j]));
}
std::uint8_t screenentry(const PaletteFloats& p, int i, int j) {
    const float r = 1.0f - (1.0f - p.red[i]) * (1.0f - p.red[j]);
    const float g = 1.0f - (1.0f - p.green[i]) * (1.0f - p.green[j]);
    const float b = 1.0f - (1.0f - p.blue[i]) * (1.0f - p.blue[j]);
    return tableindex(nearestcolour(p, r, g, b));
}

// Whether tables read from a cache agree with the current palette: a few dozen
// entries spread over both tables are computed afresh. A cache of the right size
// but the wrong content (zeros, another palette's tables) would otherwise be
// trusted on every start.
bool cacheagrees(const PaletteFloats& p) {
    constexpr int samples = 24;
    for (int k = 0; k < samples; ++k) {
        const int i = (k * 97 + 15) % mixsize;
        const int j = (k * 181 + 40) % mixsize;
        if (multiplytable[i][j] != multiplyentry(p, i, j) ||
            screentable[i][j] != screenentry(p, i, j))
            return false;
    }
    return true;
}

// Fills both pair tables from the cache bytes when they are a whole, valid cache
// that agrees with the palette.
bool readcache(const PaletteFloats& p) {
    foundation::InputBytes in =
        foundation::readinput(foundation::inputpath(mixcachefile), mixcachesize);
    if (!in.bytes && !in.absent)
        display::warnonce(in.problem + "; the colour-mix tables are computed afresh", false);
    const auto& bytes = in.bytes;
    if (!bytes || bytes->size() != std::size_t(mixcachesize)) return false;
    for (std::uint8_t b : *bytes)
        if (b >= mixsize) return false;
    const std::uint8_t* buffer = bytes->data();
    for (int i = 0; i < mixsize; ++i) {
        for (int j = 0; j < mixsize; ++j) {
            int lo = foundation::imin(i, j), hi = foundation::imax(i, j);
            multiplytable[i][j] = buffer[lo * mixsize + hi];
            screentable[i][j] = buffer[(hi + 1) * mixsize + lo];
        }
    }
    return cacheagrees(p);
}

// Writes the cache so that it is never left short; on any failure the old cache
// (if any) stays as it was and the next start computes the tables again.
void writecache(const std::vector<std::uint8_t>& buffer) {
    foundation::AtomicFile file(foundation::outputpath(mixcachefile));
    file.write(buffer.data(), buffer.size());
    if (auto error = file.commit())
        display::warnonce(
            *error + "; the colour-mix tables are not saved and will be computed again", false);
}

void drawprogress(int i) {
    const int y = display::screenheight / 2;
    display::line(0.0f, float(y), float(display::screenwidth - 1), float(y), 42);
    display::line(0.0f, float(y), float(i * i * display::screenwidth / (mixsize * mixsize)),
                  float(y), 45);
    display::showandclear(0);
}

void computepairtables(const PaletteFloats& p) {
    std::vector<std::uint8_t> buffer(mixcachesize);
    std::uint32_t lastframe = foundation::clocksource::tickcount();
    for (int i = 0; i < mixsize; ++i) {
        for (int j = 0; j <= i; ++j) {
            const std::uint8_t m = multiplyentry(p, i, j);
            multiplytable[i][j] = multiplytable[j][i] = m;
            buffer[j * mixsize + i] = m;
            const std::uint8_t s = screenentry(p, i, j);
            screentable[i][j] = screentable[j][i] = s;
            buffer[(i + 1) * mixsize + j] = s;
        }
        if (display::shadpixels) {
            const std::uint32_t now = foundation::clocksource::tickcount();
            if (now - lastframe > progressinterval) {
                drawprogress(i);
                lastframe = now;
            }
        }
    }
    writecache(buffer);
}

}  // namespace

std::uint8_t nearestcolour(const PaletteFloats& p, float r, float g, float b) {
    float bestdistance = 1000000.0f;
    int best = 0;
    for (int k = 0; k < 40; ++k) {
        float d = distance(p, k, r, g, b);
        if (bestdistance > d) bestdistance = d, best = k;
    }
    const int cube = std::uint8_t(cubelevel(r) + 6 * cubelevel(g) + 36 * cubelevel(b) + 40);
    if (distance(p, cube, r, g, b) < bestdistance) best = cube;
    return std::uint8_t(best);
}

void buildmixtables() {
    if (tablesbuilt) return;
    PaletteFloats p;
    fetchpalette(p);
    // Computed entries that would be 255 are stored as its stand-in, so that
    // every table entry, computed or cached, is a valid row and column.
    index255 = standin255(p);
    if (!readcache(p) && display::bytesperpixel == 1) computepairtables(p);
    if (display::bytesperpixel == 1) {
        for (int i = 0; i < mixsize; ++i)
            inversetable[i] =
                tableindex(nearestcolour(p, 1.0f - p.red[i], 1.0f - p.green[i], 1.0f - p.blue[i]));
    }
    tablesbuilt = true;
}

}  // namespace blend
