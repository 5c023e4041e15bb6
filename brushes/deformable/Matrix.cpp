/*
 * Implements storage, arithmetic and linear solving for a dense matrix that owns one contiguous
 * buffer. Solving runs from SolveSystem through SolveSystems and GetInverse to
 * GaussJordenEliminate, which does the numerical work on an augmented copy. Shape mismatches and
 * singular input are reported by a false result or an empty matrix, not by exceptions.
 */
#include "brushes/deformable/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

matrix::matrix() : fCount(1), fRows(1), fColumns(1), fData(new double[1]{1.0}) {}

// Members are initialised in declaration order, so fCount is set before fData reads it. An empty
// matrix holds a null buffer.
matrix::matrix(uint32_t rows, uint32_t columns)
    : fCount(rows * columns), fRows(rows), fColumns(columns),
      fData(fCount ? new double[fCount] : nullptr) {}

matrix::matrix(uint32_t rows, uint32_t columns, const double* values) : matrix(rows, columns) {
    if (fCount) std::memcpy(fData, values, fCount * sizeof(double));
}

matrix::matrix(const matrix& other) : matrix(other.fRows, other.fColumns) {
    if (fCount) std::memcpy(fData, other.fData, fCount * sizeof(double));
}

matrix& matrix::operator=(const matrix& other) {
    if (this == &other) return *this;
    Resize(other.fRows, other.fColumns);
    if (fCount) std::memcpy(fData, other.fData, fCount * sizeof(double));
    return *this;
}

matrix::~matrix() { delete[] fData; }

// Callers must refill the matrix: growth discards the old values, and a kept buffer is merely read
// with the new row length. fCount is the current size, not the capacity, so going from 10 values
// to 4 and then to 8 allocates again.
void matrix::Resize(uint32_t rows, uint32_t columns) {
    const uint32_t n = rows * columns;
    if (fCount < n) {
        delete[] fData;
        fData = new double[n];
    }
    fRows = rows;
    fColumns = columns;
    fCount = n;
}

bool matrix::GetRow(uint32_t row, double* out) const {
    if (row >= fRows) return false;
    std::memcpy(out, GetRow(row), fColumns * sizeof(double));
    return true;
}

std::vector<double> matrix::GetColumn(uint32_t col) const {
    std::vector<double> c;
    if (col >= fColumns) return c;
    c.reserve(fRows);
    for (uint32_t r = 0; r < fRows; ++r) c.push_back((*this)(r, col));
    return c;
}

void matrix::Zero() { std::fill(fData, fData + fCount, 0.0); }

void matrix::SetAsIdentity() {
    Zero();
    for (uint32_t i = 0; i < std::min(fRows, fColumns); ++i) (*this)(i, i) = 1.0;
}

bool matrix::SetSubMatrix(uint32_t r0, uint32_t c0, const matrix& s) {
    // Summed in 64 bits, so a large offset cannot wrap round and appear to fit.
    if (uint64_t(r0) + s.fRows > fRows || uint64_t(c0) + s.fColumns > fColumns) return false;
    for (uint32_t i = 0; i < s.fRows; ++i)
        for (uint32_t j = 0; j < s.fColumns; ++j) (*this)(r0 + i, c0 + j) = s(i, j);
    return true;
}

// The shape out already has decides how large a block is copied.
bool matrix::GetSubMatrix(uint32_t r0, uint32_t c0, matrix& out) const {
    if (uint64_t(r0) + out.fRows > fRows || uint64_t(c0) + out.fColumns > fColumns) return false;
    for (uint32_t i = 0; i < out.fRows; ++i)
        for (uint32_t j = 0; j < out.fColumns; ++j) out(i, j) = (*this)(r0 + i, c0 + j);
    return true;
}

void matrix::GetTranspose(matrix& out) const {
    // Transposing onto itself needs a copy, since writing would overwrite elements not yet read.
    if (&out == this) {
        const matrix copy(*this);
        copy.GetTranspose(out);
        return;
    }
    out.Resize(fColumns, fRows);
    for (uint32_t i = 0; i < fRows; ++i)
        for (uint32_t j = 0; j < fColumns; ++j) out(j, i) = (*this)(i, j);
}

bool matrix::operator+=(const matrix& m) {
    if (m.fRows != fRows || m.fColumns != fColumns) return false;
    for (uint32_t i = 0; i < fCount; ++i) fData[i] += m.fData[i];
    return true;
}

bool matrix::operator-=(const matrix& m) {
    if (m.fRows != fRows || m.fColumns != fColumns) return false;
    for (uint32_t i = 0; i < fCount; ++i) fData[i] -= m.fData[i];
    return true;
}

matrix& matrix::operator*=(double x) {
    for (uint32_t i = 0; i < fCount; ++i) fData[i] *= x;
    return *this;
}

matrix& matrix::operator/=(double x) { return *this *= 1.0 / x; }

// Reduces the matrix in place, clearing each pivot column above and below the pivot, so no back
// substitution is needed. Taking the largest remaining entry as pivot limits rounding error.
// Columns beyond the square part go through the same row operations, which is what GetInverse
// relies on.
bool matrix::GaussJordenEliminate() {
    for (uint32_t i = 0; i < fRows && i < fColumns; ++i) {
        uint32_t pivot = i;
        double largest = 0;
        for (uint32_t j = i; j < fRows; ++j)
            if (std::fabs((*this)(j, i)) > largest) {
                largest = std::fabs((*this)(j, i));
                pivot = j;
            }
        // Only an exactly zero column counts as singular; the rows are then left partly reduced.
        if (largest == 0) return false;
        if (pivot != i) SwapRows(pivot, i);
        const double inv = 1.0 / (*this)(i, i);
        double* ri = GetRow(i);
        for (uint32_t c = 0; c < fColumns; ++c) ri[c] *= inv;
        for (uint32_t k = 0; k < fRows; ++k) {
            if (k == i) continue;
            double* rk = GetRow(k);
            // Copied first, because the loop below changes rk[i] itself.
            const double f = rk[i];
            if (f == 0) continue;
            for (uint32_t c = 0; c < fColumns; ++c) rk[c] -= f * ri[c];
        }
    }
    return true;
}

// i and j must differ, as swap_ranges does not allow overlapping ranges; the elimination checks
// this before calling.
void matrix::SwapRows(uint32_t i, uint32_t j) {
    std::swap_ranges(GetRow(i), GetRow(i) + fColumns, GetRow(j));
}

bool matrix::GetInverse(matrix& out) const {
    if (!IsSquare()) return false;
    const uint32_t n = fRows;
    out.Resize(n, n);
    // Places the identity to the right of this matrix; reducing the left half to the identity
    // turns the right half into the inverse. For the 1 x 1 matrix 2, [2 | 1] becomes [1 | 0.5].
    matrix aug(n, 2 * n);
    aug.Zero();
    aug.SetSubMatrix(0, 0, *this);
    for (uint32_t i = 0; i < n; ++i) aug(i, n + i) = 1.0;
    if (!aug.GaussJordenEliminate()) return false;
    aug.GetSubMatrix(0, n, out);
    return true;
}

matrix operator+(const matrix& a, const matrix& b) {
    matrix r(b);
    if (!(r += a)) return matrix(0, 0);
    return r;
}

matrix operator*(double x, const matrix& a) {
    matrix r(a);
    r *= x;
    return r;
}

matrix operator*(const matrix& a, const matrix& b) {
    if (a.NumberOfColumns() != b.NumberOfRows()) return matrix(0, 0);
    matrix r(a.NumberOfRows(), b.NumberOfColumns());
    for (uint32_t i = 0; i < a.NumberOfRows(); ++i)
        for (uint32_t j = 0; j < b.NumberOfColumns(); ++j) {
            double s = 0;
            for (uint32_t k = 0; k < b.NumberOfRows(); ++k) s += a(i, k) * b(k, j);
            r(i, j) = s;
        }
    return r;
}

// Every shape is checked before an output is resized, so a mismatch leaves all of x untouched. The
// inverse is computed once and multiplied with each right-hand side.
bool SolveSystems(const matrix& a, const matrix* b, matrix* x, uint32_t count) {
    if (count == 0 || !a.IsSquare()) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (b[i].NumberOfColumns() != 1 || b[i].NumberOfRows() != a.NumberOfRows()) return false;
    for (uint32_t i = 0; i < count; ++i) x[i].Resize(b[i].NumberOfRows(), 1);
    matrix inverse(0, 0);
    if (!a.GetInverse(inverse)) return false;
    for (uint32_t i = 0; i < count; ++i) x[i] = inverse * b[i];
    return true;
}

bool SolveSystem(const matrix& a, const matrix& b, matrix& x) { return SolveSystems(a, &b, &x, 1); }
