// Reads the generated sample data folder back with the readers and checks that it
// is complete, in range, and that its noise matches its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/model.h"
#include "datafiles/covariance.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#include "tools/sampledata/sampleparams.h"

using namespace datafiles;

namespace {

const std::string sample = PV_SAMPLE_DIR;
// This relies on sample being defined above it, since globals in one source file are initialized
// in order.
const std::string results = sample + "/FW_TaResults";

// Both loaders fill the same list, so the LAS count has to be taken before the forward bins are
// added behind it. The checks are EXPECT because ASSERT returns from the function, which a
// constructor does not allow.
struct Sample {
    BinList bins;
    std::uint32_t lascount = 0;
    ForwardStatus status;
    Sample() {
        arrayinit(bins);
        EXPECT_TRUE(loadlas(sample + "/VeskTaLASdata.csv", bins));
        lascount = bins.count;
        status = loadforward(results, bins);
    }
};

// The data is read once, on first use, and shared by the tests. A load failure is therefore
// reported in whichever test asks first.
const Sample& loaded() {
    static const Sample s;
    return s;
}

// Mean squared pull of the bins of one data set against the model with parameters c.
double meanchisquare(const BinList& bins, const sampledata::DataSet& set, const ModelParams& c) {
    // The pull is the distance between value and model in units of the error, so noise that
    // matches the errors gives a mean square near 1. LAS and forward bins of the set both count.
    // Without a matching bin the result is 0, which fails the lower limit of the noise test.
    double sum = 0.0;
    int n = 0;
    for (const Bin& b : bins.items()) {
        if (b.gevc != set.gevc || b.sign != set.sign) continue;
        double pull = (b.w - analysis::binaverage(b, analysis::swmodel, c.data(), set.gevc)) / b.e;
        sum += pull * pull;
        ++n;
    }
    return n ? sum / n : 0.0;
}

}  // namespace

TEST(SampleData, LasTableInOrder) {
    const Sample& s = loaded();
    const std::uint32_t perblock = sampledata::lasrows * sampledata::lasmomentumbins * 4;
    ASSERT_EQ(s.lascount, 2 * perblock);  // 126 bins per data set
    for (std::uint32_t i = 0; i < s.lascount; ++i) {
        const Bin& b = s.bins[i];
        // Four consecutive bins, one per beam momentum, share a line, and the second half of the
        // table repeats the lines for the other sign. For i = perblock + 1 the line within the
        // block is 0, so row and k are 0, the momentum is momenta[1] and the sign is 1.
        const std::uint32_t line = i / 4,
                            row = (line % (perblock / 4)) / sampledata::lasmomentumbins;
        const std::uint32_t k = line % sampledata::lasmomentumbins;
        EXPECT_EQ(b.gevc, momenta[i % 4]) << i;
        EXPECT_EQ(b.sign, i < perblock ? 0 : 1) << i;
        EXPECT_DOUBLE_EQ(b.thmin, 0.35 + 0.2 * row) << i;
        EXPECT_DOUBLE_EQ(b.pmin, 0.10 + 0.05 * k) << i;
        EXPECT_DOUBLE_EQ(b.pmax, 0.15 + 0.05 * k) << i;
    }
}

TEST(SampleData, ForwardSetsCompleteAndInRange) {
    const Sample& s = loaded();
    ASSERT_TRUE(s.status.complete) << s.status.message;
    // The index runs on through all sets and is not reset, so the forward bins must stand in the
    // order of datasets with each set in one piece.
    std::uint32_t i = s.lascount;
    for (const sampledata::DataSet& set : sampledata::datasets) {
        const int expected =
            set.fine ? sampledata::finebinning.bins() : sampledata::coarsebinning.bins();
        int count = 0;
        // The loop ends at the first bin of another set, so a missing set gives a count of 0.
        for (; i < s.bins.count && s.bins[i].gevc == set.gevc && s.bins[i].sign == set.sign; ++i) {
            const Bin& b = s.bins[i];
            EXPECT_GE(b.thmin, 0.03);
            EXPECT_LT(b.thmax, 0.3);
            EXPECT_GE(b.pmin, 0.5);
            EXPECT_LT(b.pmax, set.gevc);
            ++count;
        }
        EXPECT_EQ(count, expected) << set.gevc << " GeV/c sign " << set.sign;
    }
    // Bins left over at the end, or belonging to no expected set, would leave i short of the
    // count.
    EXPECT_EQ(i, s.bins.count);
    EXPECT_GT(sampledata::finebinning.bins(), 100);
    EXPECT_LT(sampledata::coarsebinning.bins(), 80);
    for (const Bin& b : s.bins.items()) {
        EXPECT_TRUE(std::isfinite(b.w) && b.w > 0) << b.w;
        EXPECT_TRUE(std::isfinite(b.e) && b.e > 0) << b.e;
        EXPECT_LT(b.e, 0.16 * b.w * 1.7);  // 5..15 % of the true value, noise within 4 sigma
    }
}

TEST(SampleData, NoiseMatchesErrorsAndStartingPointsNeedAFit) {
    const Sample& s = loaded();
    double total = 0.0;
    for (const sampledata::DataSet& set : sampledata::datasets) {
        const double truth = meanchisquare(s.bins, set, set.truth);
        // A single set scatters more than the average over all sets, so its limits are wider than
        // the 0.15 allowed at the end.
        EXPECT_GT(truth, 0.6) << set.gevc << " GeV/c sign " << set.sign;
        EXPECT_LT(truth, 1.4) << set.gevc << " GeV/c sign " << set.sign;
        total += truth;

        std::optional<ModelParams> start = loadswpar(results, set.gevc, set.sign);
        ASSERT_TRUE(start);
        for (int p = 0; p < nmodelparams; ++p) {
            // The relative distance from the true parameter, in either direction: a start of 180
            // for a truth of 200 gives 0.1. The limits leave a little room around 5 and 15 %.
            const double off = std::fabs((*start)[p] / set.truth[p] - 1.0);
            EXPECT_GT(off, 0.049) << p;
            EXPECT_LT(off, 0.151) << p;
        }
        // The starting point must describe the data clearly worse than the truth does, or a fit
        // would have nothing to improve.
        EXPECT_GT(meanchisquare(s.bins, set, *start), 3.0 * truth)
            << set.gevc << " GeV/c sign " << set.sign;
    }
    EXPECT_NEAR(total / sampledata::datasets.size(), 1.0, 0.15);
}

TEST(SampleData, CovarianceAndProbabilityMap) {
    for (const sampledata::DataSet& set : sampledata::datasets) {
        std::optional<numerics::Matrix> cov = loadcov(results, set.gevc, set.sign);
        ASSERT_TRUE(cov);
        // The matrix covers the forward bins only; the LAS bins have no rows in it.
        const int n = set.fine ? sampledata::finebinning.bins() : sampledata::coarsebinning.bins();
        // The sizes are asserted because the loops below index up to n.
        ASSERT_EQ(cov->rows(), n);
        ASSERT_EQ(cov->columns(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_GT((*cov)[i][i], 0.0);
            // The comparison is exact, so both halves must read back as identical numbers.
            for (int j = 0; j < i; ++j) EXPECT_EQ((*cov)[i][j], (*cov)[j][i]);
        }
    }
    numerics::Matrix map = loadprobmap(sample + "/pimuProbMap.dat");
    double largest = 0.0;
    for (int i = 0; i < map.rows(); ++i)
        for (int j = 0; j < map.columns(); ++j) {
            EXPECT_GE(map[i][j], 0.0);
            EXPECT_LE(map[i][j], 1.0);
            largest = std::fmax(largest, map[i][j]);
        }
    // A map of zeros would pass the range checks above, so one clearly non-zero entry is required.
    EXPECT_GT(largest, 0.5);
    EXPECT_GT(map[49][0], 0.0);  // the file reaches the last row
}
