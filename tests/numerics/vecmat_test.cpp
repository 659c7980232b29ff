/*
 * Checks the vector and matrix helpers: sizes, zero fill, row and column indexing, and inversion
 * by matinvert. The inversion tests build a matrix from nested rows, let matinvert overwrite it,
 * then compare the return code (1 when inverted, 0 when singular or not square) and the contents.
 * Untouched or partly reduced matrices are compared exactly, computed inverses within a small
 * tolerance.
 */
#include "numerics/vecmat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using numerics::Matrix;

// The column count comes from rows[0], so there must be at least one row, and no later row may be
// shorter than the first.
Matrix fromrows(const std::vector<std::vector<double>>& rows) {
    Matrix m(int(rows.size()), int(rows[0].size()));
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.columns(); ++j) m[i][j] = rows[std::size_t(i)][std::size_t(j)];
    return m;
}

void expectrows(const Matrix& m, const std::vector<std::vector<double>>& rows) {
    // A failed ASSERT returns from this helper only: it keeps the loop from reading past rows,
    // while the calling test goes on.
    ASSERT_EQ(m.rows(), int(rows.size()));
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.columns(); ++j)
            EXPECT_EQ(m[i][j], rows[std::size_t(i)][std::size_t(j)]) << "at " << i << "," << j;
}

TEST(Vectors, CountsAndZeroFill) {
    EXPECT_EQ(numerics::veczero(0).size(), 0u);
    numerics::Vector v = numerics::veczero(5);
    ASSERT_EQ(v.size(), 5u);
    for (double x : v) EXPECT_EQ(x, 0.0);
    EXPECT_EQ(numerics::vecnew(3).size(), 3u);
    EXPECT_EQ(numerics::vecnew(-2).size(), 0u);
}

TEST(Matrices, DimensionsAndIndexing) {
    Matrix m = numerics::matnew(3, 2);
    EXPECT_EQ(m.rows(), 3);
    EXPECT_EQ(m.columns(), 2);
    // Each element encodes its position as 10 * row + column. m[1][0] must read 10 and m[0][1]
    // must read 1, so swapped indices cannot pass.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) m[i][j] = 10 * i + j;
    EXPECT_EQ(m[2][1], 21.0);
    EXPECT_EQ(m[1][0], 10.0);
    EXPECT_EQ(m[0][1], 1.0);
    Matrix bad(-1, 4);
    EXPECT_TRUE(bad.empty());
}

struct InvertCase {
    const char* name;
    std::vector<std::vector<double>> a;
    int result;
    std::vector<std::vector<double>> expected;  // only checked when result is 1
};

TEST(Matrices, InvertCases) {
    const std::vector<InvertCase> cases = {
        {"one by one", {{2.0}}, 1, {{0.5}}},
        {"row swap", {{0, 1}, {1, 0}}, 1, {{0, 1}, {1, 0}}},
        {"all zero", {{0, 0}, {0, 0}}, 0, {}},
        {"equal rows", {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}, 0, {}},
        {"integer inverse",
         {{1, 2, 3}, {0, 1, 4}, {5, 6, 0}},
         1,
         {{-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}}},
    };
    for (const InvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m = fromrows(c.a);
        EXPECT_EQ(numerics::matinvert(m), c.result);
        // Singular cases have an empty expected table, which the loop below would index out of
        // range.
        if (c.result != 1) continue;
        for (int i = 0; i < m.rows(); ++i)
            for (int j = 0; j < m.columns(); ++j)
                EXPECT_NEAR(m[i][j], c.expected[std::size_t(i)][std::size_t(j)], 1e-12);
    }
}

TEST(Matrices, InverseTimesMatrixIsIdentity) {
    const std::vector<std::vector<double>> a = {
        {4.5, -1.25, 0.3}, {2.0, 7.0, -3.5}, {-0.75, 1.5, 2.25}};
    // The inverse replaces its input, so a is kept apart for the product below.
    Matrix inv = fromrows(a);
    ASSERT_EQ(numerics::matinvert(inv), 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += a[std::size_t(i)][std::size_t(k)] * inv[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
        }
}

// Column 0 holds 1 and -1: the later row must become the pivot. The matrix is
// singular, so elimination stops at column 2 and leaves the reduced rows behind,
// which show which row was taken: pivoting on row 1 scales [-1 4 5] by -1.
TEST(Matrices, LaterRowWinsAPivotTie) {
    Matrix m = fromrows({{1, 2, 3}, {-1, 4, 5}, {0, 0, 0}});
    EXPECT_EQ(numerics::matinvert(m), 0);
    // Row [-1 4 5] scaled by -1 is [1 -4 -5]; taking it from [1 2 3] leaves [0 6 8], which scaled
    // by 1/6 gives the second row. The product with the reciprocal is spelled out because the
    // comparison is exact and 8.0 / 6.0 could round differently.
    expectrows(m, {{1, -4, -5}, {0, 1, 8.0 * (1.0 / 6.0)}, {0, 0, 0}});
}

TEST(Matrices, NonSquareIsRefusedUnchanged) {
    Matrix m = fromrows({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(numerics::matinvert(m), 0);
    expectrows(m, {{1, 2}, {3, 4}, {5, 6}});
}

}  // namespace
