#include "library/processing/math/MatrixTH.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/processing/math/Euler.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Quatern.h"
#include "library/processing/math/VectorR.h"

namespace {

const char* const matrixTHBadMatrixDim = "Bad matrix dimesions";
const char* const matrixTHBadVectorDim = "Bad vector dimension";
const char* const eigenFailed = "Eigen Values/Vectors computation failed";

void require4x4(const Matrix& m)
{
    if (m.getRow() != 4 || m.getCol() != 4) MATH_THROW(matrixTHBadMatrixDim);
}

void requirePoint(const Vector& v)
{
    if (v.getSize() < 3) MATH_THROW(matrixTHBadVectorDim);
}

struct Point3 {
    double x[3];
};

Point3 point(const Vector& v)
{
    return Point3{{v[0], v[1], v[2]}};
}

}  // namespace

MatrixTH::MatrixTH() : Matrix(4, 4, Matrix::IDENTITY) {}

MatrixTH::MatrixTH(const double* p) : Matrix(p, 4, 4) {}

MatrixTH::MatrixTH(const MatrixTH& m) = default;

MatrixTH::MatrixTH(const Matrix& m) : Matrix(m)
{
    require4x4(m);
}

MatrixTH::MatrixTH(double a, double b, double c, double x, double y, double z)
    : Matrix(4, 4, Matrix::IDENTITY)
{
    eulerToMatrix(Euler(a, b, c), *this);
    double* p = data();
    p[3] = x;
    p[7] = y;
    p[11] = z;
}

MatrixTH::MatrixTH(const MatrixR& r, const Vector& t) : Matrix(4, 4, Matrix::IDENTITY)
{
    setMatrixRot(r);
    setVectorPos(t);
}

MatrixTH::MatrixTH(const Quaternion& q, const Vector& t) : Matrix(4, 4, Matrix::IDENTITY)
{
    quatToMatrix(q, *this);
    setVectorPos(t);
}

MatrixTH::MatrixTH(const Euler& e, const Vector& t) : Matrix(4, 4, Matrix::IDENTITY)
{
    eulerToMatrix(e, *this);
    setVectorPos(t);
}

MatrixTH::MatrixTH(const VectorR& v, const Vector& t) : Matrix(4, 4, Matrix::IDENTITY)
{
    vectToMatrix(v, *this);
    setVectorPos(t);
}

MatrixTH::~MatrixTH() = default;

MatrixTH& MatrixTH::operator=(const Matrix& m)
{
    require4x4(m);
    Matrix::operator=(m);
    return *this;
}

void MatrixTH::checkShape() const
{
    require4x4(*this);
}

void MatrixTH::setMatrixRot(const MatrixR& r)
{
    checkShape();
    if (r.getRow() != 3 || r.getCol() != 3) MATH_THROW(matrixTHBadMatrixDim);
    double rot[9];
    for (int i = 0; i < 9; ++i) rot[i] = r.data()[i];
    double* p = data();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p[4 * i + j] = rot[3 * i + j];
}

void MatrixTH::setMatrixRot(const Euler& e)
{
    checkShape();
    eulerToMatrix(e, *this);
}

void MatrixTH::setMatrixRot(const VectorR& v)
{
    checkShape();
    vectToMatrix(v, *this);
}

MatrixR MatrixTH::getMatrixRot() const
{
    checkShape();
    const double* p = data();
    const double rot[9] = {p[0], p[1], p[2], p[4], p[5], p[6], p[8], p[9], p[10]};
    return MatrixR(rot);
}

void MatrixTH::setVectorPos(const Vector& t)
{
    checkShape();
    requirePoint(t);
    const Point3 v = point(t);
    double* p = data();
    p[3] = v.x[0];
    p[7] = v.x[1];
    p[11] = v.x[2];
}

Vector MatrixTH::getVectorPos() const
{
    checkShape();
    const double* p = data();
    const double t[3] = {p[3], p[7], p[11]};
    return Vector(t, 3);
}

Euler MatrixTH::getEuler() const
{
    checkShape();
    Euler e;
    matrixToEuler(*this, e);
    return e;
}

Quaternion MatrixTH::getQuaternion() const
{
    checkShape();
    Quaternion q;
    matrixToQuat(*this, q);
    return q;
}

VectorR MatrixTH::getVectorR() const
{
    checkShape();
    VectorR r;
    matrixToVect(*this, r);
    return r;
}

MatrixTH& MatrixTH::invert()
{
    checkShape();
    // In place, in the order of R^T, then -(R^T t) summed from 0.0 as a
    // matrix-vector product does (the same bits).
    double* p = data();
    const double r[3][3] = {{p[0], p[1], p[2]}, {p[4], p[5], p[6]}, {p[8], p[9], p[10]}};
    const double t[3] = {p[3], p[7], p[11]};
    for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        for (int j = 0; j < 3; ++j) {
            p[4 * i + j] = r[j][i];
            s += r[j][i] * t[j];
        }
        p[4 * i + 3] = -s;
    }
    return *this;
}

Matrix MatrixTH::inverse() const
{
    MatrixTH copy(*this);
    copy.invert();
    return copy;
}

void MatrixTH::init(const Vector& p0, const Vector& p1, const Vector& p2)
{
    checkShape();
    requirePoint(p0);
    requirePoint(p1);
    requirePoint(p2);
    const Point3 o = point(p0), a = point(p1), b = point(p2);
    double x[3], w[3], y[3], z[3];
    double lx = 0.0;
    for (int i = 0; i < 3; ++i) {
        x[i] = a.x[i] - o.x[i];
        lx += x[i] * x[i];
    }
    lx = std::sqrt(lx);
    double proj = 0.0;
    for (int i = 0; i < 3; ++i) {
        x[i] /= lx;
        w[i] = b.x[i] - o.x[i];
        proj += w[i] * x[i];
    }
    double lw = 0.0;
    for (int i = 0; i < 3; ++i) {
        w[i] -= proj * x[i];
        lw += w[i] * w[i];
    }
    lw = std::sqrt(lw);
    for (int i = 0; i < 3; ++i) y[i] = w[i] / lw;
    z[0] = x[1] * y[2] - x[2] * y[1];
    z[1] = x[2] * y[0] - x[0] * y[2];
    z[2] = x[0] * y[1] - x[1] * y[0];
    zeroed();
    double* p = data();
    for (int i = 0; i < 3; ++i) {
        p[4 * i + 0] = x[i];
        p[4 * i + 1] = y[i];
        p[4 * i + 2] = z[i];
        p[4 * i + 3] = o.x[i];
    }
    p[15] = 1.0;
}

double MatrixTH::init(const Vector* a, const Vector* b, int n, const bool* use, bool fixedScale)
{
    return fit(a, b, n, use, fixedScale, false);
}

double MatrixTH::initForCheck(const Vector* a, const Vector* b, int n, const bool* use,
                              bool fixedScale)
{
    return fit(a, b, n, use, fixedScale, true);
}

namespace {

// Eigenvector of the largest eigenvalue of the 4 x 4 matrix n (row major,
// symmetric bit for bit, as fit builds it) by cyclic Jacobi rotations, into
// q; false when that eigenvalue is not clearly apart from the next one or the
// rotations do not settle.
bool largestEigenvector4(const double* n, double* q)
{
    double m[4][4], v[4][4];
    double scale = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            m[i][j] = n[4 * i + j];
            v[i][j] = i == j ? 1.0 : 0.0;
            scale = std::max(scale, std::fabs(m[i][j]));
        }
    if (!(scale > 0.0) || !std::isfinite(scale)) return false;
    const double tiny = 1e-30 * scale * scale;
    bool settled = false;
    for (int sweep = 0; sweep < 30 && !settled; ++sweep) {
        double off = 0.0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) off += m[i][j] * m[i][j];
        if (off <= tiny) {
            settled = true;
            break;
        }
        for (int p = 0; p < 3; ++p)
            for (int r = p + 1; r < 4; ++r) {
                const double apr = m[p][r];
                if (apr == 0.0) continue;
                const double theta = (m[r][r] - m[p][p]) / (2.0 * apr);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) /
                                 (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                // m stays symmetric bit for bit: the rows p and r are the
                // columns' mirror, the 2 x 2 block as the column step and then
                // the row step make it.
                const double app = m[p][p], arr = m[r][r];
                const double cpp = c * app - s * apr, cpr = s * app + c * apr;
                const double crp = c * apr - s * arr, crr = s * apr + c * arr;
                for (int k = 0; k < 4; ++k) {
                    if (k == p || k == r) continue;
                    const double mkp = m[k][p], mkr = m[k][r];
                    m[k][p] = m[p][k] = c * mkp - s * mkr;
                    m[k][r] = m[r][k] = s * mkp + c * mkr;
                }
                m[p][p] = c * cpp - s * crp;
                m[r][r] = s * cpr + c * crr;
                m[p][r] = m[r][p] = 0.0;
                for (int k = 0; k < 4; ++k) {
                    const double vkp = v[k][p], vkr = v[k][r];
                    v[k][p] = c * vkp - s * vkr;
                    v[k][r] = s * vkp + c * vkr;
                }
            }
    }
    if (!settled) return false;
    int top = 0;
    for (int i = 1; i < 4; ++i)
        if (m[i][i] > m[top][top]) top = i;
    double next = -HUGE_VAL;
    for (int i = 0; i < 4; ++i)
        if (i != top) next = std::max(next, m[i][i]);
    if (!(m[top][top] - next > 1e-6 * scale)) return false;
    for (int k = 0; k < 4; ++k) q[k] = v[k][top];
    return true;
}

// The last fits of a thread: their inputs (the flags, then the selected
// pairs' coordinates in order, bit for bit) and their results. Each entry
// keeps a digest of its inputs beside it, so that a search reads the inputs
// of a likely match only.
struct FitMemo {
    struct Entry {
        std::uint64_t digest = 0;
        std::vector<double> key;
        double pose[12];
        double scale;
    };
    static constexpr std::size_t kEntries = 16;
    std::vector<double> key;  // the fit being computed
    std::uint64_t digest = 0;  // its digest, made by find
    Entry entries[kEntries];
    std::size_t next = 0;

    const Entry* find()
    {
        const std::size_t bytes = key.size() * sizeof(double);
        // Four lanes, so that the words need not wait for one another.
        std::uint64_t lane[4] = {0x9e3779b97f4a7c15ull ^ key.size(), 1, 2, 3};
        for (std::size_t i = 0; i < key.size(); ++i) {
            std::uint64_t w;
            std::memcpy(&w, &key[i], sizeof w);
            std::uint64_t& h = lane[i & 3];
            h = (h ^ w) * 0x100000001b3ull;
            h ^= h >> 29;
        }
        const std::uint64_t h = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
        digest = h;
        for (const Entry& e : entries)
            if (e.digest == h && e.key.size() == key.size() &&
                std::memcmp(e.key.data(), key.data(), bytes) == 0)
                return &e;
        return nullptr;
    }

    // After find for the same key.
    void keep(const double* pose, double scale)
    {
        Entry& e = entries[next];
        next = (next + 1) % kEntries;
        e.digest = digest;
        e.key.assign(key.begin(), key.end());
        for (int i = 0; i < 12; ++i) e.pose[i] = pose[i];
        e.scale = scale;
    }
};

FitMemo& fitMemo()
{
    thread_local FitMemo memo;
    return memo;
}

}  // namespace

double MatrixTH::fit(const Vector* a, const Vector* b, int n, const bool* use, bool fixedScale,
                     bool forCheck)
{
    checkShape();
    // Missing point arrays select nothing.
    int count = 0;
    if (a && b)
        for (int k = 0; k < n; ++k)
            if (!use || use[k]) ++count;
    if (count < 3) MATH_THROW("Number of matched points must exceed or equal 3");

    // The identification, its checks and the pose fit the same points again
    // within a pair: the last fits are kept per thread with their inputs.
    // The key holds the selected pairs' coordinates in order (a's and b's
    // interleaved), read once from the vectors; the fit below reads them there.
    FitMemo& memo = fitMemo();
    memo.key.resize(2 + 6 * static_cast<std::size_t>(count));
    double* key = memo.key.data();
    key[0] = fixedScale ? 1.0 : 0.0;
    key[1] = forCheck ? 1.0 : 0.0;
    double* pair = key + 2;
    for (int k = 0; k < n; ++k)
        if (!use || use[k]) {
            requirePoint(a[k]);
            requirePoint(b[k]);
            const double* pa = a[k].data();
            const double* pb = b[k].data();
            for (int i = 0; i < 3; ++i) {
                *pair++ = pa[i];
                *pair++ = pb[i];
            }
        }
    if (const FitMemo::Entry* known = memo.find()) {
        double* p = data();
        for (int i = 0; i < 12; ++i) p[i] = known->pose[i];
        return known->scale;
    }

    const double* pairs = key + 2;
    double ca[3] = {0, 0, 0}, cb[3] = {0, 0, 0};
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 3; ++i) {
            ca[i] += pairs[6 * k + 2 * i];
            cb[i] += pairs[6 * k + 2 * i + 1];
        }
    for (int i = 0; i < 3; ++i) {
        ca[i] /= count;
        cb[i] /= count;
    }

    // S[u][v] = sum of a'_u b'_v over the selected pairs; spreads for the scale.
    double S[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    double spreadA = 0.0, spreadB = 0.0;
    for (int k = 0; k < count; ++k) {
        double da[3], db[3];
        for (int i = 0; i < 3; ++i) {
            da[i] = pairs[6 * k + 2 * i] - ca[i];
            db[i] = pairs[6 * k + 2 * i + 1] - cb[i];
            spreadA += da[i] * da[i];
            spreadB += db[i] * db[i];
        }
        for (int u = 0; u < 3; ++u)
            for (int v = 0; v < 3; ++v) S[u][v] += da[u] * db[v];
    }
    const double Sxx = S[0][0], Sxy = S[0][1], Sxz = S[0][2];
    const double Syx = S[1][0], Syy = S[1][1], Syz = S[1][2];
    const double Szx = S[2][0], Szy = S[2][1], Szz = S[2][2];

    // Symmetric 4 x 4 matrix in the quaternion order (w, x, y, z); its
    // eigenvector of the largest eigenvalue is the rotation.
    const double N[16] = {
        Sxx + Syy + Szz, Syz - Szy, Szx - Sxz, Sxy - Syx,        Syz - Szy,        Sxx - Syy - Szz,
        Sxy + Syx,       Szx + Sxz, Szx - Sxz, Sxy + Syx,        -Sxx + Syy - Szz, Syz + Szy,
        Sxy - Syx,       Szx + Sxz, Syz + Szy, -Sxx - Syy + Szz,
    };
    double e[4];
    if (!forCheck || !largestEigenvector4(N, e)) {
        Vector values(4, Vector::ZERO);
        Matrix vectors(4, 4, Matrix::ZERO);
        if (!eigenValuesVectors(Matrix(N, 4, 4), values, vectors)) MATH_THROW(eigenFailed);
        for (int k = 0; k < 4; ++k) e[k] = vectors[k][3];
    }
    // The rotation of the quaternion (as quatToMatrix writes it) and the
    // translation, in place.
    const double q0 = e[0], q1 = e[1], q2 = e[2], q3 = e[3];
    const double h = q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3;
    const double l = h == 0.0 ? 0.0 : 2.0 / h;
    const double r[3][3] = {
        {1.0 - l * (q2 * q2 + q3 * q3), l * (q1 * q2 - q0 * q3), l * (q1 * q3 + q0 * q2)},
        {l * (q1 * q2 + q0 * q3), 1.0 - l * (q1 * q1 + q3 * q3), l * (q2 * q3 - q0 * q1)},
        {l * (q1 * q3 - q0 * q2), l * (q2 * q3 + q0 * q1), 1.0 - l * (q1 * q1 + q2 * q2)},
    };
    const double s = fixedScale ? 1.0 : std::sqrt(spreadB / spreadA);
    double* p = data();
    for (int i = 0; i < 3; ++i) {
        double rca = 0.0;
        for (int j = 0; j < 3; ++j) {
            p[4 * i + j] = r[i][j];
            rca += r[i][j] * ca[j];
        }
        p[4 * i + 3] = cb[i] - s * rca;
    }
    memo.keep(p, s);
    return s;
}

void MatrixTH::init(const Vector* p, int n, Vector& sigmas, int ref)
{
    sigmas = Vector(3, Vector::ZERO);
    checkShape();
    if (n < 3 || !p) MATH_THROW("Vector number must exceed or equal 3");
    if (ref < 0 || ref >= n) MATH_THROW("Bad index value");
    for (int k = 0; k < n; ++k) requirePoint(p[k]);

    double m[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 3; ++i) m[i] += p[k][i];
    for (double& mi : m) mi /= n;
    Matrix C(3, 3, Matrix::ZERO);
    for (int k = 0; k < n; ++k) {
        double d[3];
        for (int i = 0; i < 3; ++i) d[i] = p[k][i] - m[i];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) C[i][j] += d[i] * d[j];
    }
    C *= 1.0 / n;

    Vector values(3, Vector::ZERO);
    Matrix vectors(3, 3, Matrix::ZERO);
    if (!eigenValuesVectors(C, values, vectors)) MATH_THROW(eigenFailed);
    // Eigenvalues come in increasing order. A flat or straight point set may
    // round its zero spreads below 0: they are clamped there.
    for (int i = 0; i < 3; ++i) sigmas[i] = std::sqrt(std::fmax(0.0, values[2 - i]));

    double x[3], y[3], z[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = vectors[i][2];
        y[i] = vectors[i][1];
    }
    const auto writeAxes = [&] {
        z[0] = x[1] * y[2] - x[2] * y[1];
        z[1] = x[2] * y[0] - x[0] * y[2];
        z[2] = x[0] * y[1] - x[1] * y[0];
        double* q = data();
        for (int i = 0; i < 3; ++i) {
            q[4 * i + 0] = x[i];
            q[4 * i + 1] = y[i];
            q[4 * i + 2] = z[i];
            q[4 * i + 3] = m[i];
        }
        q[15] = 1.0;
    };
    writeAxes();

    // Local coordinates of p[ref]: R^T (p[ref] - m); x and y turn to its side.
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = p[ref][i] - m[i];
    const double qx = x[0] * d[0] + x[1] * d[1] + x[2] * d[2];
    const double qy = y[0] * d[0] + y[1] * d[1] + y[2] * d[2];
    if (qx < 0.0 || qy < 0.0) {
        if (qx < 0.0)
            for (double& xi : x) xi = -xi;
        if (qy < 0.0)
            for (double& yi : y) yi = -yi;
        writeAxes();
    }
}

void MatrixTH::init(const Vector* p, int n, int ref)
{
    Vector sigmas;
    init(p, n, sigmas, ref);
}
