// A small dense matrix of doubles, row-major, for the optimiser's systems: gradients,
// Jacobians, the quasi-Newton Hessian and the Karush-Kuhn-Tucker system it inverts by
// Gauss-Jordan elimination. Sizes are tens of rows at most; clarity beats speed.
#pragma once

#include <cstdint>
#include <vector>

class matrix {
public:
    matrix();  // 1 x 1 holding 1.0
    matrix(uint32_t rows, uint32_t columns);  // not initialised
    matrix(uint32_t rows, uint32_t columns, const double* values);
    matrix(const matrix& other);
    matrix& operator=(const matrix& other);
    ~matrix();

    // Keeps the buffer when it is large enough; contents are not rearranged.
    void Resize(uint32_t rows, uint32_t columns);

    double& operator()(uint32_t row, uint32_t col) { return fData[row * fColumns + col]; }
    double operator()(uint32_t row, uint32_t col) const { return fData[row * fColumns + col]; }
    uint32_t NumberOfRows() const { return fRows; }
    uint32_t NumberOfColumns() const { return fColumns; }
    bool IsSquare() const { return fRows == fColumns; }

    double* GetRow(uint32_t row) { return fData + row * fColumns; }
    const double* GetRow(uint32_t row) const { return fData + row * fColumns; }
    // Copies that one row (columns doubles) into out; false for a row outside the matrix.
    bool GetRow(uint32_t row, double* out) const;
    std::vector<double> GetColumn(uint32_t col) const;  // empty beyond the last column

    void Zero();
    void SetAsIdentity();
    // False, and nothing copied, when the block does not fit.
    bool SetSubMatrix(uint32_t r0, uint32_t c0, const matrix& s);
    bool GetSubMatrix(uint32_t r0, uint32_t c0, matrix& out) const;
    void GetTranspose(matrix& out) const;

    // The element-wise operators need equal shapes and leave this matrix alone otherwise.
    bool operator+=(const matrix& m);
    bool operator-=(const matrix& m);
    matrix& operator*=(double x);
    matrix& operator/=(double x);

    bool GaussJordenEliminate();  // false when singular
    void SwapRows(uint32_t i, uint32_t j);
    bool GetInverse(matrix& out) const;

private:
    uint32_t fCount = 0;
    uint32_t fRows = 0;
    uint32_t fColumns = 0;
    double* fData = nullptr;  // owned
};

// Sums and products of mismatched shapes give an empty 0 x 0 matrix.
matrix operator+(const matrix& a, const matrix& b);
matrix operator*(double x, const matrix& a);
matrix operator*(const matrix& a, const matrix& b);

// x = A⁻¹ b; false on a shape mismatch or a singular A (x then resized but unfilled).
bool SolveSystem(const matrix& a, const matrix& b, matrix& x);
// The same for count right-hand sides with one inversion; false when count is 0 or any
// right-hand side does not fit A.
bool SolveSystems(const matrix& a, const matrix* b, matrix* x, uint32_t count);
