// Vectors and matrices of doubles, and in-place inversion of a square matrix.
//
// A Vector is a length-carrying array of doubles; its data() is usable directly as
// a plain array (the minimiser hands parameter vectors to objectives this way).
// A Matrix carries its own dimensions and indexes as m[row][column], rows top to
// bottom. Both own their elements; ownership moves with the value.
#pragma once

#include <cstdint>
#include <vector>

namespace numerics {

using Vector = std::vector<double>;

// A vector of n elements (n >= 0). vecnew leaves the values as zeros too, since
// uninitialised doubles buy nothing here.
Vector vecnew(int n);
Vector veczero(int n);

class Matrix {
  public:
    Matrix() = default;
    // rows x columns, every element 0. Negative sizes give an empty matrix.
    Matrix(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    double* operator[](int row) {
        return values_.data() + std::size_t(row) * std::size_t(columns_);
    }
    const double* operator[](int row) const {
        return values_.data() + std::size_t(row) * std::size_t(columns_);
    }
    bool empty() const { return rows_ == 0 || columns_ == 0; }

  private:
    int rows_ = 0;
    int columns_ = 0;
    std::vector<double> values_;
};

// rows x columns matrix with every element 0.
Matrix matnew(int rows, int columns);

// Replaces a square matrix by its inverse (Gauss-Jordan elimination with partial
// pivoting; of equal pivot candidates the last row wins) and returns 1. Returns 0
// when elimination meets an exactly zero pivot, leaving the matrix partly reduced.
// The order is taken from the row count; a matrix that is not square returns 0
// and is left unchanged.
int matinvert(Matrix& a);

}  // namespace numerics
