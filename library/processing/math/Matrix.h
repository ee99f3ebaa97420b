#pragma once

#include "library/processing/math/TVector.h"
#include "library/processing/math/Vector.h"

// Dynamic row-major matrix of doubles over the shared copy-on-write storage:
// element (i, j) is element i * cols + j. Copies and assignment share; every
// in-place operation unshares first. Checks precede writes, so a failed
// operation leaves the matrix as it was.
class Matrix : public TArray<double> {
public:
    enum InitValueType {
        ZERO = 0,      // every element 0.0
        IDENTITY = 1,  // zeros, then 1.0 on the first min(rows, cols) diagonal elements
        NO_INIT = 2,   // elements left unset
    };

    Matrix() = default;
    Matrix(int rows, int cols, InitValueType t = ZERO);
    Matrix(unsigned int rows, unsigned int cols, InitValueType t = ZERO);
    // rows * cols values copied from p in row order (unset when p is null).
    Matrix(const double* p, int rows, int cols);
    Matrix(const double* p, unsigned int rows, unsigned int cols);
    Matrix(const Matrix& m) = default;
    Matrix& operator=(const Matrix& m) = default;
    ~Matrix() override;

    Matrix& initMatrix(const double* p, int rows, int cols);
    Matrix& initMatrix(const double* p, unsigned int rows, unsigned int cols);
    // Private value copy of m with its dimensions.
    Matrix& initMatrix(const Matrix& m);
    Matrix& setIdentity();

    Matrix& operator+=(const Matrix& m);
    Matrix& operator-=(const Matrix& m);
    Matrix& operator*=(double x);  // x == 1.0: nothing done, storage stays shared
    Matrix& operator/=(double x);  // x == 0.0: nothing done
    // this = this * m; both square of the same order ("Not a square matrix").
    Matrix& operator*=(const Matrix& m);
    // Copies m with its element (0, 0) at (i, j); "Bad start indices".
    Matrix& operator()(int i, int j, const Matrix& m);
    Matrix& operator()(unsigned int i, unsigned int j, const Matrix& m);
    Matrix& setRowVector(int i, const Vector& v);
    Matrix& setRowVector(unsigned int i, const Vector& v);
    Matrix& setColVector(int j, const Vector& v);
    Matrix& setColVector(unsigned int j, const Vector& v);
    // Element (k, k) = v(k) for k < min(rows, cols).
    void setDiagVector(const Vector& v);
    Matrix& transposeMyself();
    // Replaces the matrix by its inverse (LU); a singular matrix raises
    // "Singular Matrix, can't inverse" and keeps its values.
    virtual Matrix& invert();

    Matrix operator+(const Matrix& m) const;
    Matrix operator-(const Matrix& m) const;
    Matrix operator-() const;
    // Each element summed in increasing k.
    Matrix operator*(const Matrix& m) const;
    // Inverted copy; this matrix is unchanged in every case.
    virtual Matrix inverse() const;
    Matrix transpose() const;
    // The n x c block whose element (0, 0) is this(i, j); "Bad start indices".
    Matrix operator()(int i, int j, int n, int c) const;
    Matrix operator()(unsigned int i, unsigned int j, unsigned int n, unsigned int c) const;
    Vector getRowVector(int i) const;
    Vector getRowVector(unsigned int i) const;
    Vector getColVector(int j) const;
    Vector getColVector(unsigned int j) const;
    Vector getDiagVector() const;
    double determinant3x3() const;
    double frobeniusNorm() const;
    // 0 when some |this(i, j) - m(i, j)| > tol, else 1.
    int equals(const Matrix& m, double tol) const;
    int operator==(const Matrix& m) const;  // equals(m, 1e-15)

protected:
    void initValue(InitValueType t);

    static const char* const badDim;  // "Bad matrix dimensions"
};

Matrix operator*(double x, const Matrix& m);
Matrix operator*(const Matrix& m, double x);
// Element i = sum over j of m(i, j) * v(j), in increasing j.
Vector operator*(const Matrix& m, const Vector& v);
