#include "library/processing/math/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "library/processing/math/LUInverse.h"

const char* const Matrix::badDim = "Bad matrix dimensions";

namespace {

void checkBlock(long long i, long long j, long long n, long long c, long long rows, long long cols)
{
    if (i < 0 || j < 0 || n < 0 || c < 0 || i + n > rows || j + c > cols)
        MATH_THROW("Bad start indices");
}

// C (rows x cols) = A (rows x inner) * B (inner x cols), all row-major and
// distinct. Every element is summed over k in increasing order; the loops run
// k outside j so that rows of B and C are walked contiguously.
void multiply(const double* a, const double* b, double* c, int rows, int inner, int cols)
{
    const std::size_t nc = static_cast<std::size_t>(cols);
    int i = 0;
    // Four rows at a time: each row of B is loaded once for four rows of C.
    for (; i + 4 <= rows; i += 4) {
        double* c0 = c + i * nc;
        double* c1 = c0 + nc;
        double* c2 = c1 + nc;
        double* c3 = c2 + nc;
        const double* a0 = a + i * static_cast<std::size_t>(inner);
        const double* a1 = a0 + inner;
        const double* a2 = a1 + inner;
        const double* a3 = a2 + inner;
        std::fill(c0, c0 + 4 * nc, 0.0);
        for (int k = 0; k < inner; ++k) {
            const double* bk = b + k * nc;
            const double x0 = a0[k], x1 = a1[k], x2 = a2[k], x3 = a3[k];
            for (std::size_t j = 0; j < nc; ++j) {
                const double y = bk[j];
                c0[j] += x0 * y;
                c1[j] += x1 * y;
                c2[j] += x2 * y;
                c3[j] += x3 * y;
            }
        }
    }
    for (; i < rows; ++i) {
        double* ci = c + i * nc;
        const double* ai = a + i * static_cast<std::size_t>(inner);
        std::fill(ci, ci + nc, 0.0);
        for (int k = 0; k < inner; ++k) {
            const double* bk = b + k * nc;
            const double x = ai[k];
            for (std::size_t j = 0; j < nc; ++j) ci[j] += x * bk[j];
        }
    }
}

Matrix scaled(const Matrix& m, double x)
{
    if (x == 1.0) return m;
    Matrix r(m.getRow(), m.getCol(), Matrix::NO_INIT);
    double* pr = r.data();
    const double* pm = m.data();
    for (unsigned int i = 0, n = m.size(); i < n; ++i) pr[i] = pm[i] * x;
    return r;
}

}  // namespace

Matrix::Matrix(int rows, int cols, InitValueType t) : TArray<double>(rows, cols)
{
    initValue(t);
}

Matrix::Matrix(unsigned int rows, unsigned int cols, InitValueType t) : TArray<double>(rows, cols)
{
    initValue(t);
}

Matrix::Matrix(const double* p, int rows, int cols) : TArray<double>(p, rows, cols) {}

Matrix::Matrix(const double* p, unsigned int rows, unsigned int cols)
    : TArray<double>(p, rows, cols)
{
}

Matrix::~Matrix() = default;

void Matrix::initValue(InitValueType t)
{
    if (t == NO_INIT) return;
    zeroed();
    if (t == IDENTITY) {
        double* p = ownData();
        for (int k = 0, n = std::min(_nRow, _nCol); k < n; ++k) p[k * _nCol + k] = 1.0;
    }
}

Matrix& Matrix::initMatrix(const double* p, int rows, int cols)
{
    init(p, rows, cols);
    return *this;
}

Matrix& Matrix::initMatrix(const double* p, unsigned int rows, unsigned int cols)
{
    init(p, rows, cols);
    return *this;
}

Matrix& Matrix::initMatrix(const Matrix& m)
{
    init(m);
    return *this;
}

Matrix& Matrix::setIdentity()
{
    initValue(IDENTITY);
    return *this;
}

Matrix& Matrix::operator+=(const Matrix& m)
{
    if (m._nRow != _nRow || m._nCol != _nCol) MATH_THROW(badDim);
    double* a = ownData();
    const double* b = m.cdata();
    for (unsigned int i = 0, n = size(); i < n; ++i) a[i] += b[i];
    return *this;
}

Matrix& Matrix::operator-=(const Matrix& m)
{
    if (m._nRow != _nRow || m._nCol != _nCol) MATH_THROW(badDim);
    double* a = ownData();
    const double* b = m.cdata();
    for (unsigned int i = 0, n = size(); i < n; ++i) a[i] -= b[i];
    return *this;
}

Matrix& Matrix::operator*=(double x)
{
    if (x == 1.0) return *this;
    double* a = ownData();
    for (unsigned int i = 0, n = size(); i < n; ++i) a[i] *= x;
    return *this;
}

Matrix& Matrix::operator/=(double x)
{
    if (x == 0.0) return *this;
    return operator*=(1.0 / x);
}

// A square m of another order is rejected with "Bad matrix dimensions".
Matrix& Matrix::operator*=(const Matrix& m)
{
    if (_nRow != _nCol || m._nRow != m._nCol) MATH_THROW("Not a square matrix");
    if (m._nRow != _nRow) MATH_THROW(badDim);
    const int n = _nRow;
    double* a = ownData();
    const double* b = m.cdata();
    if (a == b) {
        // m is this matrix: the product needs the whole of it.
        *this = *this * m;
        return *this;
    }
    // One temporary row: each row of the product is formed and copied back.
    Vector row(n, Vector::NO_INIT);
    double* t = row.data();
    for (int i = 0; i < n; ++i) {
        double* ai = a + static_cast<std::size_t>(i) * n;
        multiply(ai, b, t, 1, n, n);
        std::memcpy(ai, t, n * sizeof(double));
    }
    return *this;
}

Matrix& Matrix::operator()(int i, int j, const Matrix& m)
{
    checkBlock(i, j, m._nRow, m._nCol, _nRow, _nCol);
    double* a = ownData();
    const double* b = m.cdata();
    for (int r = 0; r < m._nRow; ++r)
        std::memmove(a + static_cast<std::size_t>(i + r) * _nCol + j,
                     b + static_cast<std::size_t>(r) * m._nCol, m._nCol * sizeof(double));
    return *this;
}

Matrix& Matrix::operator()(unsigned int i, unsigned int j, const Matrix& m)
{
    checkBlock(i, j, m._nRow, m._nCol, _nRow, _nCol);
    return operator()(static_cast<int>(i), static_cast<int>(j), m);
}

Matrix& Matrix::setRowVector(int i, const Vector& v)
{
    if (i < 0 || i >= _nRow) MATH_THROW("Bad row indice");
    if (v.getSize() != _nCol) MATH_THROW("Bad vector size");
    std::memmove(ownData() + static_cast<std::size_t>(i) * _nCol, v.data(), _nCol * sizeof(double));
    return *this;
}

Matrix& Matrix::setRowVector(unsigned int i, const Vector& v)
{
    if (i >= getNbRow()) MATH_THROW("Bad row indice");
    return setRowVector(static_cast<int>(i), v);
}

Matrix& Matrix::setColVector(int j, const Vector& v)
{
    if (j < 0 || j >= _nCol) MATH_THROW("Bad col indice");
    if (v.getSize() != _nRow) MATH_THROW("Bad vector size");
    double* a = ownData();
    const double* b = v.data();
    for (int i = 0; i < _nRow; ++i) a[static_cast<std::size_t>(i) * _nCol + j] = b[i];
    return *this;
}

Matrix& Matrix::setColVector(unsigned int j, const Vector& v)
{
    if (j >= getNbCol()) MATH_THROW("Bad col indice");
    return setColVector(static_cast<int>(j), v);
}

void Matrix::setDiagVector(const Vector& v)
{
    const int n = std::min(_nRow, _nCol);
    if (v.getSize() != n) MATH_THROW("Invalid diagonal vector size");
    double* a = ownData();
    const double* b = v.data();
    for (int k = 0; k < n; ++k) a[static_cast<std::size_t>(k) * _nCol + k] = b[k];
}

Matrix& Matrix::transposeMyself()
{
    *this = transpose();
    return *this;
}

// The inversion works on a copy, so a singular matrix keeps its values.
Matrix& Matrix::invert()
{
    Matrix inv(*this);
    if (!luInverse(inv)) MATH_THROW("Singular Matrix, can't inverse");
    *this = inv;
    return *this;
}

Matrix Matrix::operator+(const Matrix& m) const
{
    if (m._nRow != _nRow || m._nCol != _nCol) MATH_THROW(badDim);
    Matrix r(_nRow, _nCol, NO_INIT);
    double* pr = r.data();
    const double* a = cdata();
    const double* b = m.cdata();
    for (unsigned int i = 0, n = size(); i < n; ++i) pr[i] = a[i] + b[i];
    return r;
}

Matrix Matrix::operator-(const Matrix& m) const
{
    if (m._nRow != _nRow || m._nCol != _nCol) MATH_THROW(badDim);
    Matrix r(_nRow, _nCol, NO_INIT);
    double* pr = r.data();
    const double* a = cdata();
    const double* b = m.cdata();
    for (unsigned int i = 0, n = size(); i < n; ++i) pr[i] = a[i] - b[i];
    return r;
}

Matrix Matrix::operator-() const
{
    Matrix r(_nRow, _nCol, NO_INIT);
    double* pr = r.data();
    const double* pm = cdata();
    for (unsigned int i = 0, n = size(); i < n; ++i) pr[i] = -pm[i];
    return r;
}

Matrix Matrix::operator*(const Matrix& m) const
{
    if (_nCol != m._nRow) MATH_THROW(badDim);
    Matrix r(_nRow, m._nCol, NO_INIT);
    multiply(cdata(), m.cdata(), r.data(), _nRow, _nCol, m._nCol);
    return r;
}

Matrix Matrix::inverse() const
{
    Matrix r(*this);
    r.invert();
    return r;
}

Matrix Matrix::transpose() const
{
    Matrix r(_nCol, _nRow, NO_INIT);
    double* pr = r.data();
    const double* pm = cdata();
    for (int i = 0; i < _nRow; ++i)
        for (int j = 0; j < _nCol; ++j)
            pr[static_cast<std::size_t>(j) * _nRow + i] =
                pm[static_cast<std::size_t>(i) * _nCol + j];
    return r;
}

Matrix Matrix::operator()(int i, int j, int n, int c) const
{
    checkBlock(i, j, n, c, _nRow, _nCol);
    Matrix r(n, c, NO_INIT);
    double* pr = r.data();
    const double* pm = cdata();
    for (int k = 0; k < n; ++k)
        std::memcpy(pr + static_cast<std::size_t>(k) * c,
                    pm + static_cast<std::size_t>(i + k) * _nCol + j, c * sizeof(double));
    return r;
}

Matrix Matrix::operator()(unsigned int i, unsigned int j, unsigned int n, unsigned int c) const
{
    checkBlock(i, j, n, c, _nRow, _nCol);
    return operator()(static_cast<int>(i), static_cast<int>(j), static_cast<int>(n),
                      static_cast<int>(c));
}

Vector Matrix::getRowVector(int i) const
{
    if (i < 0 || i >= _nRow) MATH_THROW("Bad row indice");
    return Vector(cdata() + static_cast<std::size_t>(i) * _nCol, _nCol);
}

Vector Matrix::getRowVector(unsigned int i) const
{
    if (i >= getNbRow()) MATH_THROW("Bad row indice");
    return getRowVector(static_cast<int>(i));
}

Vector Matrix::getColVector(int j) const
{
    if (j < 0 || j >= _nCol) MATH_THROW("Bad column indice");
    Vector v(_nRow, Vector::NO_INIT);
    double* pv = v.data();
    const double* pm = cdata();
    for (int i = 0; i < _nRow; ++i) pv[i] = pm[static_cast<std::size_t>(i) * _nCol + j];
    return v;
}

Vector Matrix::getColVector(unsigned int j) const
{
    if (j >= getNbCol()) MATH_THROW("Bad column indice");
    return getColVector(static_cast<int>(j));
}

Vector Matrix::getDiagVector() const
{
    const int n = std::min(_nRow, _nCol);
    Vector v(n, Vector::NO_INIT);
    double* pv = v.data();
    const double* pm = cdata();
    for (int k = 0; k < n; ++k) pv[k] = pm[static_cast<std::size_t>(k) * _nCol + k];
    return v;
}

double Matrix::determinant3x3() const
{
    if (_nRow != 3 || _nCol != 3) MATH_THROW("The matrix have to be 3x3");
    const double* a = cdata();
    return a[0] * (a[4] * a[8] - a[7] * a[5]) - a[1] * (a[8] * a[3] - a[5] * a[6]) +
           a[2] * (a[7] * a[3] - a[4] * a[6]);
}

double Matrix::frobeniusNorm() const
{
    const double* a = cdata();
    double s = 0.0;
    for (unsigned int i = 0, n = size(); i < n; ++i) s += a[i] * a[i];
    return std::sqrt(s);
}

// Element-wise |difference| > tol, so a NaN difference does not count.
int Matrix::equals(const Matrix& m, double tol) const
{
    if (m._nRow != _nRow || m._nCol != _nCol) MATH_THROW(badDim);
    const double* a = cdata();
    const double* b = m.cdata();
    for (unsigned int i = 0, n = size(); i < n; ++i)
        if (std::fabs(a[i] - b[i]) > tol) return 0;
    return 1;
}

int Matrix::operator==(const Matrix& m) const
{
    return equals(m, 1e-15);
}

Matrix operator*(double x, const Matrix& m)
{
    return scaled(m, x);
}

Matrix operator*(const Matrix& m, double x)
{
    return scaled(m, x);
}

Vector operator*(const Matrix& m, const Vector& v)
{
    if (m.getCol() != v.getSize()) MATH_THROW("Bad vector and matrix dimensions");
    const int rows = m.getRow(), cols = m.getCol();
    Vector r(rows, Vector::NO_INIT);
    double* pr = r.data();
    const double* pm = m.data();
    const double* pv = v.data();
    for (int i = 0; i < rows; ++i) {
        const double* mi = pm + static_cast<std::size_t>(i) * cols;
        double s = 0.0;
        for (int j = 0; j < cols; ++j) s += mi[j] * pv[j];
        pr[i] = s;
    }
    return r;
}
