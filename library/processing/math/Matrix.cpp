/*
 * Implements dense row-major matrix arithmetic, with element (i, j) at i * _nCol + j. Shapes and
 * indices are checked before any element is written, and a mismatch raises MathError. In-place
 * changes then go through ownData() and reads through cdata(). Matrix products use PackedRight,
 * which copies the right operand into panels once and is then applied to rows of the left one. A
 * result created with NO_INIT must have every element written by the loop that follows it.
 */
#include "library/processing/math/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "library/processing/math/LUInverse.h"

const char* const Matrix::badDim = "Bad matrix dimensions";

namespace {

// The long long parameters hold int and unsigned arguments exactly, and the sums cannot wrap. With
// 3 rows, i = 2 and n = 2 gives 4 > 3 and throws, while the empty block i = 3, n = 0 passes.
void checkBlock(long long i, long long j, long long n, long long c, long long rows, long long cols)
{
    if (i < 0 || j < 0 || n < 0 || c < 0 || i + n > rows || j + c > cols)
        MATH_THROW("Bad start indices");
}

// Matrix product kernel. Every element of C = A B is a plain sum over k in
// increasing order starting from 0.0, whatever the blocking: blocks of C are
// held in registers across the whole k loop, so the order of the additions is
// that of the textbook loop and results do not depend on sizes or tiling.
typedef double Pair __attribute__((vector_size(16)));

// Pair is aligned to 16 bytes but a double pointer may be aligned to only 8, so the values are
// copied with memcpy rather than read through a cast pointer.
inline Pair load(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(double* p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}

// The panels' array of the thread's products, kept between them (every
// value is written before it is read).
std::vector<double>& packedScratch()
{
    thread_local std::vector<double> panels;
    return panels;
}

// B (inner x cols, row-major) copied into panels of 4 columns, each panel
// holding its 4 values of row k at 4 * k: the kernel reads it contiguously.
class PackedRight {
public:
    PackedRight(const double* b, int inner, int cols)
        : _b(b),
          _inner(inner),
          _cols(cols),
          _panels(cols / 4),
          _data(packedScratch())
    {
        // The array must have its size before dst is computed, since resize may move it. With cols
        // = 10 and inner = 3 there are 2 panels and 24 values; panel 1 starts at 12, and its row k
        // = 2 is copied from b + 24 to position 20.
        _data.resize(static_cast<std::size_t>(_panels) * inner * 4);
        for (int p = 0; p < _panels; ++p) {
            double* dst = _data.data() + static_cast<std::size_t>(p) * inner * 4;
            for (int k = 0; k < inner; ++k)
                std::memcpy(dst + 4 * k, b + static_cast<std::size_t>(k) * cols + 4 * p,
                            4 * sizeof(double));
        }
    }

    // Rows [0, rows) of C (leading dimension cols) from rows of A (leading
    // dimension inner).
    void multiply(const double* a, double* c, int rows) const
    {
        int i = 0;
        // Six rows make one block of four (rows 0 to 3) and then two single rows, 4 and 5.
        for (; i + 4 <= rows; i += 4)
            rowBlock<4>(a + static_cast<std::size_t>(i) * _inner,
                        c + static_cast<std::size_t>(i) * _cols);
        for (; i < rows; ++i)
            rowBlock<1>(a + static_cast<std::size_t>(i) * _inner,
                        c + static_cast<std::size_t>(i) * _cols);
    }

private:
    // Computes R rows of C: first the whole panels in registers, then the leftover columns one
    // element at a time. Each element of those rows is overwritten, so C may start uninitialised;
    // with _inner == 0 all of them become 0.0.
    template <int R>
    void rowBlock(const double* a, double* c) const
    {
        static_assert(R == 1 || R == 4, "blocks of one or four rows");
        const std::size_t la = static_cast<std::size_t>(_inner);
        const std::size_t lc = static_cast<std::size_t>(_cols);
        for (int p = 0; p < _panels; ++p) {
            const double* bp = _data.data() + static_cast<std::size_t>(p) * _inner * 4;
            // Accumulators named one by one so that they stay in registers.
            Pair l0 = {0.0, 0.0}, h0 = l0, l1 = l0, h1 = l0, l2 = l0, h2 = l0, l3 = l0, h3 = l0;
            for (int k = 0; k < _inner; ++k) {
                // For each row of A, the l accumulator collects columns 0 and 1 of the panel and
                // the h one columns 2 and 3. One element of A is duplicated into both lanes to
                // multiply two columns of B at once.
                const Pair b0 = load(bp + 4 * k);
                const Pair b1 = load(bp + 4 * k + 2);
                const double x0 = a[k];
                l0 += Pair{x0, x0} * b0;
                h0 += Pair{x0, x0} * b1;
                // R is a compile-time constant; with R == 1 the rows at la and beyond must not be
                // read, as they may lie past the end of A.
                if (R == 4) {
                    const double x1 = a[la + k], x2 = a[2 * la + k], x3 = a[3 * la + k];
                    l1 += Pair{x1, x1} * b0;
                    h1 += Pair{x1, x1} * b1;
                    l2 += Pair{x2, x2} * b0;
                    h2 += Pair{x2, x2} * b1;
                    l3 += Pair{x3, x3} * b0;
                    h3 += Pair{x3, x3} * b1;
                }
            }
            double* cp = c + 4 * p;
            store(cp, l0);
            store(cp + 2, h0);
            // Nothing was stored until the k loop ended, so C is written once per element. The
            // rows of C are lc apart, whatever the panel width.
            if (R == 4) {
                store(cp + lc, l1);
                store(cp + lc + 2, h1);
                store(cp + 2 * lc, l2);
                store(cp + 2 * lc + 2, h2);
                store(cp + 3 * lc, l3);
                store(cp + 3 * lc + 2, h3);
            }
        }
        // Columns beyond the last whole panel.
        for (int r = 0; r < R; ++r) {
            const double* ar = a + static_cast<std::size_t>(r) * _inner;
            // These columns were never packed and are read from B itself, _cols apart. With 6
            // columns there is one panel, and j takes 4 and 5.
            for (int j = 4 * _panels; j < _cols; ++j) {
                double s = 0.0;
                for (int k = 0; k < _inner; ++k)
                    s += ar[k] * _b[static_cast<std::size_t>(k) * _cols + j];
                c[static_cast<std::size_t>(r) * _cols + j] = s;
            }
        }
    }

    // Not owned: B must outlive this object, and must stay unchanged while in use if _cols is not
    // a multiple of 4, because the leftover columns are read from it.
    const double* _b;
    int _inner;
    int _cols;
    int _panels;
    // Refers to the thread's single array, so only one instance per thread may be in use at a
    // time: constructing a second one overwrites the panels of the first.
    std::vector<double>& _data;
};

// C (rows x cols) = A (rows x inner) * B (inner x cols), row-major, C distinct.
void multiply(const double* a, const double* b, double* c, int rows, int inner, int cols)
{
    PackedRight(b, inner, cols).multiply(a, c, rows);
}

Matrix scaled(const Matrix& m, double x)
{
    // Multiplying by 1.0 would change no value, so a plain copy is enough.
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
    // With NO_INIT the caller must write each element before reading it.
    if (t == NO_INIT) return;
    zeroed();
    if (t == IDENTITY) {
        double* p = ownData();
        // A rectangular matrix gets ones up to its shorter side: a 2 x 3 one has them at positions
        // 0 and 4. The zeroing above must come first, as only the diagonal is written here.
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
    // Read after ownData(), so that when m is this matrix both pointers refer to the same storage;
    // each element is then simply doubled.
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
    // Returns before ownData() is called, so a factor of 1.0 touches no storage.
    if (x == 1.0) return *this;
    double* a = ownData();
    for (unsigned int i = 0, n = size(); i < n; ++i) a[i] *= x;
    return *this;
}

Matrix& Matrix::operator/=(double x)
{
    if (x == 0.0) return *this;
    // Multiplying by the reciprocal takes a single division but rounds twice, so the last bit can
    // differ from a true division: 49 divided by 49 gives 0.9999999999999999.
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
    // The block loop below cannot handle this case. With order 6, columns 4 and 5 of the right
    // operand are read in place for every block, so writing the first four rows back would spoil
    // the product of the last two.
    if (a == b) {
        // m is this matrix: the product needs the whole of it.
        *this = *this * m;
        return *this;
    }
    // A temporary of four rows: each block of rows of the product is formed
    // from the same rows of this matrix and copied back over them.
    const PackedRight right(b, n, n);
    // For order 6 the temporary holds 24 values: the first pass forms rows 0 to 3, the second has
    // rows = 2 and copies back 12 values. Order 0 makes block 0, but the loop is then not entered.
    const int block = std::min(n, 4);
    std::vector<double> t(static_cast<std::size_t>(block) * n);
    for (int i = 0; i < n; i += block) {
        const int rows = std::min(block, n - i);
        double* ai = a + static_cast<std::size_t>(i) * n;
        right.multiply(ai, t.data(), rows);
        std::memcpy(ai, t.data(), static_cast<std::size_t>(rows) * n * sizeof(double));
    }
    return *this;
}

Matrix& Matrix::operator()(int i, int j, const Matrix& m)
{
    // Writes m with its top-left element at (i, j) and leaves the rest alone; a block that would
    // stick out raises instead of being clipped.
    checkBlock(i, j, m._nRow, m._nCol, _nRow, _nCol);
    double* a = ownData();
    const double* b = m.cdata();
    // In a matrix with 5 columns, a block at (1, 2) has its first row at offset 7. memmove is
    // needed because m may be this very matrix placed at (0, 0), where source and destination
    // coincide.
    for (int r = 0; r < m._nRow; ++r)
        std::memmove(a + static_cast<std::size_t>(i + r) * _nCol + j,
                     b + static_cast<std::size_t>(r) * m._nCol, m._nCol * sizeof(double));
    return *this;
}

Matrix& Matrix::operator()(unsigned int i, unsigned int j, const Matrix& m)
{
    // Checked in the unsigned form first: indices that pass are at most the int dimensions, so the
    // casts below cannot change them.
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
    // The bound is tested before the cast to int; the signed overload then checks the vector's
    // size.
    if (i >= getNbRow()) MATH_THROW("Bad row indice");
    return setRowVector(static_cast<int>(i), v);
}

Matrix& Matrix::setColVector(int j, const Vector& v)
{
    if (j < 0 || j >= _nCol) MATH_THROW("Bad col indice");
    if (v.getSize() != _nRow) MATH_THROW("Bad vector size");
    double* a = ownData();
    const double* b = v.data();
    // Consecutive elements of a column are _nCol apart, so they cannot be copied as one block as a
    // row can.
    for (int i = 0; i < _nRow; ++i) a[static_cast<std::size_t>(i) * _nCol + j] = b[i];
    return *this;
}

Matrix& Matrix::setColVector(unsigned int j, const Vector& v)
{
    if (j >= getNbCol()) MATH_THROW("Bad col indice");
    return setColVector(static_cast<int>(j), v);
}

// Replaces the main diagonal and keeps all other elements. A 4 x 3 matrix needs exactly 3 values,
// which go to positions 0, 4 and 8.
void Matrix::setDiagVector(const Vector& v)
{
    const int n = std::min(_nRow, _nCol);
    if (v.getSize() != n) MATH_THROW("Invalid diagonal vector size");
    double* a = ownData();
    const double* b = v.data();
    for (int k = 0; k < n; ++k) a[static_cast<std::size_t>(k) * _nCol + k] = b[k];
}

// Goes through a complete new matrix, since a rectangular one also changes its row length and
// elements cannot just be swapped in place.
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
    // A fresh result meets the kernel's need for a C distinct from both operands, so m may be this
    // matrix. NO_INIT is enough because the kernel stores every element.
    Matrix r(_nRow, m._nCol, NO_INIT);
    multiply(cdata(), m.cdata(), r.data(), _nRow, _nCol, m._nCol);
    return r;
}

Matrix Matrix::inverse() const
{
    // invert() changes only this copy, and its MathError for a singular matrix passes on to the
    // caller.
    Matrix r(*this);
    r.invert();
    return r;
}

Matrix Matrix::transpose() const
{
    Matrix r(_nCol, _nRow, NO_INIT);
    double* pr = r.data();
    const double* pm = cdata();
    // The result's rows are _nRow long: in a 2 x 3 matrix, element (0, 2) moves from position 2 to
    // position 2 * 2 + 0 = 4.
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
    // Rows are contiguous in the result but _nCol apart in the source, hence one copy per row.
    // memcpy is allowed because r is new storage.
    for (int k = 0; k < n; ++k)
        std::memcpy(pr + static_cast<std::size_t>(k) * c,
                    pm + static_cast<std::size_t>(i + k) * _nCol + j, c * sizeof(double));
    return r;
}

Matrix Matrix::operator()(unsigned int i, unsigned int j, unsigned int n, unsigned int c) const
{
    // The sizes n and c are cast as well, so all four values are checked while still unsigned.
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

// Counterpart of setDiagVector for any shape: the vector has as many elements as the shorter side.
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
    // Cofactor expansion along the first row. For rows (1, 2, 3), (4, 5, 6), (7, 8, 10) it gives 1
    // * 2 - 2 * (-2) + 3 * (-3) = -3.
    return a[0] * (a[4] * a[8] - a[7] * a[5]) - a[1] * (a[8] * a[3] - a[5] * a[6]) +
           a[2] * (a[7] * a[3] - a[4] * a[6]);
}

double Matrix::frobeniusNorm() const
{
    const double* a = cdata();
    double s = 0.0;
    // The squares are summed without scaling, so an element of 1e155 already makes the sum, and
    // the norm, infinite. An empty matrix gives 0.
    for (unsigned int i = 0, n = size(); i < n; ++i) s += a[i] * a[i];
    return std::sqrt(s);
}

// Element-wise |difference| > tol, so a NaN difference does not count.
int Matrix::equals(const Matrix& m, double tol) const
{
    // Different shapes raise an error rather than compare as unequal, and operator== inherits
    // this.
    if (m._nRow != _nRow || m._nCol != _nCol) MATH_THROW(badDim);
    const double* a = cdata();
    const double* b = m.cdata();
    // Stops at the first element out of tolerance. Equal infinities subtract to NaN and so count
    // as equal.
    for (unsigned int i = 0, n = size(); i < n; ++i)
        if (std::fabs(a[i] - b[i]) > tol) return 0;
    return 1;
}

int Matrix::operator==(const Matrix& m) const
{
    // The tolerance is absolute, not relative. Near 1.0 neighbouring doubles are about 2.2e-16
    // apart and compare equal; near 1000 they are about 1.1e-13 apart, so only identical values
    // pass.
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
    // Each result element is the dot product of one row with v, summed from 0.0 in column order; a
    // matrix without columns therefore gives zeros.
    for (int i = 0; i < rows; ++i) {
        const double* mi = pm + static_cast<std::size_t>(i) * cols;
        double s = 0.0;
        for (int j = 0; j < cols; ++j) s += mi[j] * pv[j];
        pr[i] = s;
    }
    return r;
}
