// Writes a complete synthetic data folder in the formats the viewer reads:
//
//   VeskTaLASdata.csv     the large-angle table, both charges, all beam momenta
//   FW_TaResults/...      per data set: forward results, model parameters and the
//                         covariance of the forward bins, in the fine binning, the
//                         coarse binning or both (see sampleparams.h)
//   pimuProbMap.dat       the 50 x 50 pion-to-muon probability map
//   SYNTHETIC-SAMPLE.txt  the mark that says these data are not a measurement
//
// The values are the Sanford-Wang model averaged over each bin, with the true
// parameters of sampleparams.h, plus Gaussian noise whose width is the error the
// file gives (5 to 15 percent of the value, larger where the cross-section is
// small). The parameter files hold starting points 5 to 15 percent away from the
// true values, so a fit has visible work to do. The output depends only on the
// seed.
//
// Usage: sampledata <output folder> [seed]
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/model.h"
#include "datafiles/bin.h"
#include "datafiles/las.h"
#include "datafiles/paths.h"
#include "datafiles/probmap.h"
#include "datafiles/synthetic.h"
#include "tools/sampledata/sampleparams.h"

namespace {

using datafiles::Bin;
using datafiles::Binning;
using sampledata::DataSet;

// Seeded normal deviates that are the same with every standard library: the
// engine is fully specified, and the transformation is written out here.
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : engine_(seed) {}
    // Uniform in [0, 1) from the top 53 bits.
    double uniform() { return double(engine_() >> 11) * 0x1p-53; }
    // Standard normal by Box-Muller (the cosine branch), redrawn beyond 4 sigma so
    // that a value with a 15 % error never comes out negative.
    double gaussian() {
        for (;;) {
            double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));
            double g = radius * std::cos(2.0 * std::numbers::pi * uniform());
            if (std::fabs(g) < 4.0) return g;
        }
    }

  private:
    std::mt19937_64 engine_;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "sampledata: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// A text file being written; any failure ends the program with a message.
class OutFile {
  public:
    explicit OutFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) fail("cannot create " + path);
    }
    ~OutFile() {
        if (std::ferror(file_) || std::fclose(file_) != 0) fail("cannot write " + path_);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    [[gnu::format(printf, 2, 3)]] void print(const char* format, ...) {
        va_list args;
        va_start(args, format);
        std::vfprintf(file_, format, args);
        va_end(args);
    }

  private:
    std::string path_;
    std::FILE* file_;
};

// The value a "%.6g" field gives back, so that the bins the generator averages the
// model over have exactly the edges the readers will see.
double decimal(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return std::strtod(text, nullptr);
}

double truevalue(const Bin& bin, const DataSet& set) {
    return analysis::binaverage(bin, analysis::swmodel, set.truth.data(), set.gevc);
}

// Relative error: 5 % at the peak of the data set, growing by 2.5 % per decade
// below it, at most 15 %.
double relerror(double value, double peak) {
    double rel = 0.05 + 0.025 * std::log10(peak / value);
    return rel < 0.05 ? 0.05 : rel > 0.15 ? 0.15 : rel;
}

int momentumindex(int gevc) {
    for (int j = 0; j < 4; ++j)
        if (datafiles::momenta[j] == gevc) return j;
    return 0;
}

const DataSet& findset(int gevc, int sign) {
    for (const DataSet& set : sampledata::datasets)
        if (set.gevc == gevc && set.sign == sign) return set;
    return sampledata::datasets[0];
}

Bin lasbin(int row, int k) {
    const datafiles::LasRow angles = datafiles::lasrow(row);
    Bin bin{};
    bin.pmin = decimal(sampledata::laspfirst + sampledata::laspstep * k);
    bin.pmax = decimal(sampledata::laspfirst + sampledata::laspstep * (k + 1));
    bin.thmin = angles.thmin;
    bin.thmax = angles.thmax;
    return bin;
}

// The forward bins of a data set in file order: angle bins outer, momentum inner.
std::vector<Bin> forwardbins(const DataSet& set, Binning binning) {
    const sampledata::ForwardBinning& b =
        binning == Binning::fine ? sampledata::finebinning : sampledata::coarsebinning;
    const double pstep = b.pstep[momentumindex(set.gevc)];
    std::vector<Bin> bins;
    for (int a = 0; a < b.anglebins; ++a) {
        for (int k = 0; k < b.momentumbins; ++k) {
            Bin bin{};
            bin.pmin = decimal(sampledata::forwardpfirst + pstep * k);
            bin.pmax = decimal(sampledata::forwardpfirst + pstep * (k + 1));
            bin.thmin = decimal(sampledata::forwardthfirst + b.thstep * a);
            bin.thmax = decimal(sampledata::forwardthfirst + b.thstep * (a + 1));
            bin.gevc = set.gevc;
            bin.sign = static_cast<std::int8_t>(set.sign);
            bins.push_back(bin);
        }
    }
    return bins;
}

// The largest true bin value of the data set over all its tables.
double peakvalue(const DataSet& set) {
    double peak = 0.0;
    for (int row = 0; row < sampledata::lasrows; ++row)
        for (int k = 0; k < sampledata::lasmomentumbins; ++k)
            peak = std::fmax(peak, truevalue(lasbin(row, k), set));
    for (Binning binning : {Binning::fine, Binning::coarse})
        for (const Bin& bin : forwardbins(set, binning))
            peak = std::fmax(peak, truevalue(bin, set));
    return peak;
}

void writelas(const std::string& path, const std::vector<double>& peaks, Noise& noise) {
    OutFile out(path);
    // The table comes from a spreadsheet: CR LF line ends and Latin-1 "±" (0xB1).
    out.print(
        "Synthetic sample: pion production by protons on a 5%% interaction length Ta target, large "
        "angles\r\n");
    out.print(
        "d2sigma/dp dtheta in barn/(GeV/c rad) for four beam momenta; cells are value\xB1"
        "error\r\n");
    out.print(
        "theta (rad),p mean (GeV/c),pmin (GeV/c),pmax (GeV/c),3 GeV/c,5 GeV/c,8 GeV/c,12 "
        "GeV/c\r\n");
    out.print("pi+,,,,,,,\r\n");
    for (int sign = 0; sign <= 1; ++sign) {
        for (int row = 0; row < sampledata::lasrows; ++row) {
            const datafiles::LasRow angles = datafiles::lasrow(row);
            for (int k = 0; k < sampledata::lasmomentumbins; ++k) {
                const Bin bin = lasbin(row, k);
                if (k == 0) out.print("%.2f-%.2f", angles.thmin, angles.thmax);
                out.print(",%.3f,%.2f,%.2f", 0.5 * (bin.pmin + bin.pmax), bin.pmin, bin.pmax);
                for (int j = 0; j < 4; ++j) {
                    const DataSet& set = findset(datafiles::momenta[j], sign);
                    const double t = truevalue(bin, set);
                    const double e = relerror(t, peaks[&set - sampledata::datasets.data()]) * t;
                    const double w = t + e * noise.gaussian();
                    // Per radian of polar angle: the reader divides by the solid angle / 0.2.
                    const double perradian = angles.solidangle / 0.2;
                    out.print(",%.6g\xB1%.4g", w * perradian, e * perradian);
                }
                out.print("\r\n");
            }
        }
        out.print(sign == 0 ? "pi-,,,,,,,\r\n" : "end,,,,,,,\r\n");
    }
}

// Forward results of one binning and the covariance of their noise. Neighbouring
// bins of the file are correlated with 0.2 (first-order autoregressive noise),
// which the covariance file states; each bin's own noise is still its error.
void writeforward(const std::string& folder, const DataSet& set, Binning binning, double peak,
                  Noise& noise) {
    constexpr double correlation = 0.2;
    const std::vector<Bin> bins = forwardbins(set, binning);
    std::vector<double> errors;
    {
        OutFile out(datafiles::forwardpath(folder, set.gevc, set.sign, binning));
        double g = 0.0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            const double z = noise.gaussian();
            g = i == 0 ? z : correlation * g + std::sqrt(1.0 - correlation * correlation) * z;
            const double t = truevalue(bins[i], set);
            const double e = decimal(relerror(t, peak) * t * 1000.0);  // millibarn, as in the file
            const double w = t * 1000.0 + e * g;
            errors.push_back(e);
            out.print("%.6g %.6g %.6g %.6g %.6g %.6g\n", bins[i].pmin, bins[i].pmax, bins[i].thmin,
                      bins[i].thmax, w, e);
        }
    }
    OutFile cov(datafiles::covpath(folder, set.gevc, set.sign, binning));
    const std::size_t n = errors.size();
    cov.print("1 %zu %zu\n", n, n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const double rho = std::pow(correlation, double(i > j ? i - j : j - i));
            cov.print(j == 0 ? "%.5e" : " %.5e", errors[i] * errors[j] * rho);
        }
        cov.print("\n");
    }
}

// A starting point for the fit: every parameter moved by 5 to 15 percent up or down.
void writeswpar(const std::string& folder, const DataSet& set, Binning binning, Noise& noise) {
    datafiles::ModelParams start = set.truth;
    for (double& c : start)
        c *= 1.0 + (noise.uniform() < 0.5 ? -1.0 : 1.0) * (0.05 + 0.10 * noise.uniform());
    OutFile out(datafiles::swparpath(folder, set.gevc, set.sign, binning));
    out.print("Sanford-Wang parameters c_1 [mb/(GeV/c sr)] c_2 c_3 c_4 c_6 c_7 c_8\n");
    out.print("data set: %d GeV/c pi%c on Ta, %s binning (synthetic sample)\n", set.gevc,
              set.sign == 0 ? '+' : '-', binning == Binning::fine ? "fine" : "coarse");
    out.print("generated with: %.6g %.6g %.6g %.6g %.6g %.6g %.6g\n", set.truth[0] * 1000.0,
              set.truth[1], set.truth[2], set.truth[3], set.truth[4], set.truth[5], set.truth[6]);
    out.print("starting values:\n");
    out.print("%.6g %.6g %.6g %.6g %.6g %.6g %.6g\n", start[0] * 1000.0, start[1], start[2],
              start[3], start[4], start[5], start[6]);
}

// A smooth bump: pions of moderate longitudinal and small transverse momentum are
// the most likely to be useful.
void writeprobmap(const std::string& path) {
    OutFile out(path);
    out.print("# pion-to-muon probability map (synthetic sample)\n");
    out.print("# pz (GeV/c) pt (GeV/c) probability, at cell centres\n");
    out.print("# rows: pz in steps of 0.02 GeV/c; columns: pt in steps of 0.008 GeV/c\n");
    for (int i = 0; i < datafiles::probmaprows; ++i) {
        for (int j = 0; j < datafiles::probmapcolumns; ++j) {
            const double pz = 0.02 * (i + 0.5), pt = 0.008 * (j + 0.5);
            const double dz = (pz - 0.35) / 0.25, dt = (pt - 0.10) / 0.09;
            out.print("%.3f %.4f %.4f\n", pz, pt, 0.85 * std::exp(-dz * dz - dt * dt));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: sampledata <output folder> [seed]\n");
        return 2;
    }
    const std::string root = argv[1];
    std::uint64_t seed = sampledata::defaultseed;
    if (argc == 3) {
        char* end = nullptr;
        errno = 0;
        seed = std::strtoull(argv[2], &end, 0);
        if (errno != 0 || end == argv[2] || *end != '\0') {
            std::fprintf(stderr, "sampledata: the seed must be a whole number, not \"%s\"\n",
                         argv[2]);
            return 2;
        }
    }
    Noise noise(seed);

    std::vector<double> peaks;
    for (const DataSet& set : sampledata::datasets) peaks.push_back(peakvalue(set));

    const std::string results = root + "/FW_TaResults";
    std::error_code error;
    for (const DataSet& set : sampledata::datasets)
        for (Binning binning : {Binning::fine, Binning::coarse})
            if (binning == Binning::fine ? set.fine : set.coarse) {
                std::filesystem::create_directories(
                    datafiles::datasetfolder(results, set.gevc, set.sign, binning), error);
                if (error) {
                    errno = error.value();
                    fail("cannot create the folders under " + results);
                }
            }

    writelas(root + "/VeskTaLASdata.csv", peaks, noise);
    for (std::size_t s = 0; s < sampledata::datasets.size(); ++s) {
        const DataSet& set = sampledata::datasets[s];
        for (Binning binning : {Binning::fine, Binning::coarse}) {
            if (!(binning == Binning::fine ? set.fine : set.coarse)) continue;
            writeforward(results, set, binning, peaks[s], noise);
            writeswpar(results, set, binning, noise);
        }
    }
    writeprobmap(root + "/pimuProbMap.dat");
    OutFile(root + "/" + datafiles::syntheticmarker).print("%s", datafiles::synthetictext);
    return 0;
}
