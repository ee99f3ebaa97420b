/*
 * Arithmetic, sub-vector access, products, norms and comparisons for vectors of doubles, plus
 * conversions to and from standard containers. In-place operators check sizes, then take a
 * writable pointer from ownData() and change the elements where they are. Operators that return a
 * new vector do the size check themselves and leave the loop to elementWise or scaled, which fill
 * an unset vector completely before returning it. The checks have to stay ahead of the first
 * write, since a later raise would leave a half-changed vector.
 */
#include "library/processing/math/Vector.h"

#include <cmath>

#include "library/processing/math/VectorValarray.h"

const char* const Vector::badDim = "Bad vector dimensions";

namespace {

// Checked range [i, i + n) inside a vector of size elements.
void checkRange(long long i, long long n, long long size)
{
    // Widening to long long keeps i + n from overflowing for int and unsigned arguments, and keeps
    // a negative int negative. With size 5, (3, 2) passes because 3 + 2 = 5, (4, 2) raises, and
    // (5, 0), the empty range at the end, passes.
    if (i < 0 || n < 0 || i + n > size) MATH_THROW("Bad start index");
}

}  // namespace

Vector::Vector(int n, InitValueType t) : TVector<double>(n)
{
    if (t == ZERO) zeroed();
}

Vector::Vector(unsigned int n, InitValueType t) : TVector<double>(n)
{
    if (t == ZERO) zeroed();
}

Vector::Vector(const double* p, int n) : TVector<double>(p, n) {}

Vector::Vector(const double* p, unsigned int n) : TVector<double>(p, n) {}

Vector::~Vector() = default;

Vector& Vector::initVector(const double* p, int n)
{
    init(p, n);
    return *this;
}

Vector& Vector::initVector(const double* p, unsigned int n)
{
    init(p, n);
    return *this;
}

Vector& Vector::initVector(const Vector& v)
{
    init(v);
    return *this;
}

// The right operand is read after the left one is unshared, so v may be this
// vector or share its storage.
Vector& Vector::operator+=(const Vector& v)
{
    if (v.size() != size()) MATH_THROW(badDim);
    double* a = ownData();
    const double* b = v.cdata();
    for (unsigned int i = 0, n = size(); i < n; ++i) a[i] += b[i];
    return *this;
}

Vector& Vector::operator-=(const Vector& v)
{
    if (v.size() != size()) MATH_THROW(badDim);
    double* a = ownData();
    const double* b = v.cdata();
    for (unsigned int i = 0, n = size(); i < n; ++i) a[i] -= b[i];
    return *this;
}

Vector& Vector::operator*=(const Vector& v)
{
    if (v.size() != size()) MATH_THROW(badDim);
    double* a = ownData();
    const double* b = v.cdata();
    for (unsigned int i = 0, n = size(); i < n; ++i) a[i] *= b[i];
    return *this;
}

Vector& Vector::operator/=(const Vector& v)
{
    if (v.size() != size()) MATH_THROW(badDim);
    double* a = ownData();
    const double* b = v.cdata();
    // Zeros in v are not tested for: IEEE division makes the element infinite or NaN.
    for (unsigned int i = 0, n = size(); i < n; ++i) a[i] /= b[i];
    return *this;
}

Vector& Vector::operator*=(double x)
{
    if (x == 1.0) return *this;
    double* a = ownData();
    for (unsigned int i = 0, n = size(); i < n; ++i) a[i] *= x;
    return *this;
}

Vector& Vector::operator/=(double x)
{
    if (x == 0.0) return *this;
    // One division serves the whole vector, but the result is rounded twice, so its last bit can
    // differ from a[i] / x.
    return operator*=(1.0 / x);
}

Vector& Vector::operator()(int i, const Vector& v)
{
    checkRange(i, v.size(), size());
    double* a = ownData();
    // A vector written into itself fits only at i = 0, where source and destination coincide;
    // memmove permits that, memcpy does not.
    std::memmove(a + i, v.cdata(), v.size() * sizeof(double));
    return *this;
}

Vector& Vector::operator()(unsigned int i, const Vector& v)
{
    checkRange(i, v.size(), size());
    // The cast comes after the unsigned check, so a position beyond the vector raises before it
    // could turn into a negative int.
    return operator()(static_cast<int>(i), v);
}

namespace {

// r[i] = op(a[i], b[i]) into a new vector of the operands' size.
template <class Op>
Vector elementWise(const Vector& a, const Vector& b, Op op)
{
    // The size is taken from a alone; callers must have checked that b matches.
    const unsigned int n = a.size();
    Vector r(n, Vector::NO_INIT);
    double* pr = r.data();
    const double* pa = a.data();
    const double* pb = b.data();
    for (unsigned int i = 0; i < n; ++i) pr[i] = op(pa[i], pb[i]);
    return r;
}

Vector scaled(const Vector& v, double x)
{
    // A factor of exactly 1 returns a copy that shares storage with v, without running the loop.
    if (x == 1.0) return v;
    const unsigned int n = v.size();
    Vector r(n, Vector::NO_INIT);
    double* pr = r.data();
    const double* pv = v.data();
    for (unsigned int i = 0; i < n; ++i) pr[i] = pv[i] * x;
    return r;
}

}  // namespace

Vector Vector::operator+(const Vector& v) const
{
    if (v.size() != size()) MATH_THROW(badDim);
    return elementWise(*this, v, [](double a, double b) { return a + b; });
}

Vector Vector::operator-(const Vector& v) const
{
    if (v.size() != size()) MATH_THROW(badDim);
    return elementWise(*this, v, [](double a, double b) { return a - b; });
}

Vector Vector::operator*(const Vector& v) const
{
    if (v.size() != size()) MATH_THROW(badDim);
    return elementWise(*this, v, [](double a, double b) { return a * b; });
}

Vector Vector::operator/(const Vector& v) const
{
    if (v.size() != size()) MATH_THROW(badDim);
    return elementWise(*this, v, [](double a, double b) { return a / b; });
}

Vector Vector::operator/(double x) const
{
    // With x = 0.0 the factor is infinite: nonzero elements become infinite and zeros become NaN.
    return scaled(*this, 1.0 / x);
}

Vector Vector::operator-() const
{
    const unsigned int n = size();
    Vector r(n, NO_INIT);
    double* pr = r.data();
    const double* pv = cdata();
    for (unsigned int i = 0; i < n; ++i) pr[i] = -pv[i];
    return r;
}

Vector Vector::operator()(int i, int n) const
{
    checkRange(i, n, size());
    return Vector(cdata() + i, n);
}

Vector Vector::operator()(unsigned int i, unsigned int n) const
{
    checkRange(i, n, size());
    return Vector(cdata() + i, n);
}

// Two vectors of equal size below 3 have no cross product: they raise too.
Vector Vector::cross(const Vector& v) const
{
    if (v.size() != size() || size() < 3) MATH_THROW(badDim);
    const double* a = cdata();
    const double* b = v.cdata();
    // Each component uses the two other axes in cyclic order: (1, 0, 0) and (0, 1, 0) give (0, 0,
    // 1).
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    return Vector(c, 3);
}

double Vector::dot(const Vector& v) const
{
    if (v.size() != size()) MATH_THROW(badDim);
    const double* a = cdata();
    const double* b = v.cdata();
    double s = 0.0;
    for (unsigned int i = 0, n = size(); i < n; ++i) s += a[i] * b[i];
    return s;
}

double Vector::length() const
{
    const double* a = cdata();
    double s = 0.0;
    for (unsigned int i = 0, n = size(); i < n; ++i) s += a[i] * a[i];
    return std::sqrt(s);
}

// The strict comparison keeps the first of equal minima. A NaN at index 0 stays selected, since
// nothing compares below it; a NaN further on is passed over.
int Vector::minPos() const
{
    const double* a = cdata();
    int pos = 0;
    for (int i = 1, n = getSize(); i < n; ++i)
        if (a[i] < a[pos]) pos = i;
    return pos;
}

// |this - v| without building the difference; a NaN compares unequal.
int Vector::equals(const Vector& v, double tol) const
{
    if (v.size() != size()) MATH_THROW(badDim);
    const double* a = cdata();
    const double* b = v.cdata();
    double s = 0.0;
    for (unsigned int i = 0, n = size(); i < n; ++i) {
        const double d = a[i] - b[i];
        s += d * d;
    }
    // The tolerance is absolute and applies to the norm, not to each element: differences of 0.003
    // and 0.004 give 0.005, so tol = 0.0045 returns 0. Two empty vectors have distance 0.
    return std::sqrt(s) <= tol ? 1 : 0;
}

// With so small an absolute tolerance, elements of magnitude 8 or more must match exactly, as
// neighbouring doubles there are already about 1.8e-15 apart. Different sizes raise instead of
// returning 0.
int Vector::operator==(const Vector& v) const
{
    return equals(v, 1e-15);
}

Vector operator*(double x, const Vector& v)
{
    return scaled(v, x);
}

Vector operator*(const Vector& v, double x)
{
    return scaled(v, x);
}

Vector toVector(const std::valarray<double>& v)
{
    const unsigned int n = static_cast<unsigned int>(v.size());
    // An empty valarray has no element 0 whose address could be taken, hence the separate case.
    return n ? Vector(&v[0], n) : Vector();
}

Vector toVector(const std::vector<double>& v)
{
    return Vector(v.data(), static_cast<unsigned int>(v.size()));
}

std::valarray<double> toValarray(const Vector& v)
{
    return std::valarray<double>(v.data(), v.size());
}

std::vector<double> toStlVector(const Vector& v)
{
    return std::vector<double>(v.data(), v.data() + v.size());
}
