#include "numerics/vecmat.h"

#include <cmath>
#include <utility>

namespace numerics {

Vector vecnew(int n) {
    return Vector(n > 0 ? std::size_t(n) : 0u);
}
Vector veczero(int n) {
    return Vector(n > 0 ? std::size_t(n) : 0u, 0.0);
}

Matrix::Matrix(int rows, int columns)
    : rows_(rows > 0 && columns > 0 ? rows : 0),
      columns_(rows > 0 && columns > 0 ? columns : 0),
      values_(std::size_t(rows_) * std::size_t(columns_), 0.0) {}

Matrix matnew(int rows, int columns) {
    return Matrix(rows, columns);
}

int matinvert(Matrix& a) {
    const int n = a.rows();
    // The order comes from the row count; a matrix that is not square would make the
    // elimination index columns that do not exist, so it is refused untouched.
    if (a.columns() != n) return 0;
    Matrix b(n, n);
    for (int i = 0; i < n; ++i) b[i][i] = 1.0;

    for (int i = 0; i < n; ++i) {
        int pivot = i;
        double best = std::fabs(a[i][i]);
        for (int k = i + 1; k < n; ++k) {
            double m = std::fabs(a[k][i]);
            if (m >= best) {  // a later row of equal magnitude wins
                best = m;
                pivot = k;
            }
        }
        if (pivot != i) {
            for (int j = i; j < n; ++j) std::swap(a[i][j], a[pivot][j]);
            for (int j = 0; j < n; ++j) std::swap(b[i][j], b[pivot][j]);
        }
        if (a[i][i] == 0.0) return 0;
        for (int k = i + 1; k < n; ++k) {
            double f = -a[k][i] / a[i][i];
            for (int j = 0; j < n; ++j) {
                a[k][j] += f * a[i][j];
                b[k][j] += f * b[i][j];
            }
            a[k][i] = 0.0;
        }
        double r = 1.0 / a[i][i];
        for (int j = 0; j < n; ++j) {
            a[i][j] *= r;
            b[i][j] *= r;
        }
        a[i][i] = 1.0;
    }
    for (int j = n - 2; j >= 0; --j)
        for (int k = j + 1; k < n; ++k) {
            double f = a[j][k];
            for (int c = 0; c < n; ++c) b[j][c] -= f * b[k][c];
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i][j] = b[i][j];
    return 1;
}

}  // namespace numerics
