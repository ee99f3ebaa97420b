/*
 * Converts between the descriptions of a camera pair (rigid transform, fundamental matrix F,
 * essential matrix E) and measures how far a point lies from the epipolar line of its match. The
 * functions share no state; bad sizes throw, and those returning bool report degenerate geometry
 * as false. The longest path, matFundToRigidTx, forces rank 2, moves to E, converts the pairs to
 * unit coordinates and lets matEssToRigidTx choose among four poses. The center and scale from
 * normalizeStereoData must go unchanged to the two matrix functions that apply and undo the
 * scaling.
 */
#include "vision/sightkit/EpipolarGeometry.h"

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

bool is3x3(const Matrix& m)
{
    return m.getRow() == 3 && m.getCol() == 3;
}

void checkFund(const Matrix& matFund)
{
    if (!is3x3(matFund)) SIGHTKIT_THROW("Invalid matrix size, should be 3x3");
}

// A third value is accepted but not read; the callers take it as 1, so a homogeneous point must be
// divided by it beforehand.
void checkPoint(const Vector& pt)
{
    if (pt.getSize() != 2 && pt.getSize() != 3) SIGHTKIT_THROW("Invalid vector size");
}

// Index of the smallest singular value, the first one on ties.
int smallestIndex(const Vector& s)
{
    int k = 0;
    for (int i = 1; i < s.getSize(); ++i)
        if (s[i] < s[k]) k = i;
    return k;
}

// Factors a 3x3 m as u diag(s) v^T; v is returned untransposed. The outputs are sized here, so
// callers may pass empty ones.
void decompose(const Matrix& m, Matrix& u, Vector& s, Matrix& v)
{
    u = Matrix(3, 3);
    s = Vector(3);
    v = Matrix(3, 3);
    if (!svd(m, u, s, v)) SIGHTKIT_THROW("Svd decomp failed");
}

Matrix diag3(const Vector& s)
{
    Matrix d(3, 3);
    for (int i = 0; i < 3; ++i) d[i][i] = s[i];
    return d;
}

void checkCenterScale(const Vector& center, const Vector& scale)
{
    if (center.getSize() != 4) SIGHTKIT_THROW("Invalid center vector size");
    if (scale.getSize() != 2) SIGHTKIT_THROW("Invalid scale vector size");
}

}  // namespace

void getMatK(const Vector& camParams, Matrix& K)
{
    if (camParams.getSize() != 10) SIGHTKIT_THROW("Invalid vector size for camera params");
    if (!is3x3(K)) SIGHTKIT_THROW("Invalid intrinsic params matrix size");
    const double k[9] = {camParams[0], 0.0, camParams[2], 0.0, camParams[1],
                         camParams[3], 0.0, 0.0,          1.0};
    K.initMatrix(k, 3, 3);
}

// M v equals w x v; w = (1, 2, 3) gives the first row (0, -3, 2). M w is zero.
void getMatProdVect(const Vector& w, Matrix& M)
{
    if (w.getSize() != 3) SIGHTKIT_THROW("Invalid vector size for cross product");
    if (!is3x3(M)) SIGHTKIT_THROW("Invalid matrix size for cross product");
    const double m[9] = {0.0, -w[2], w[1], w[2], 0.0, -w[0], -w[1], w[0], 0.0};
    M.initMatrix(m, 3, 3);
}

// Rests on [K0 w]x = det(K0) K0^-T [w]x K0^-1. The factor det(K0) = fu0 fv0 stays in F, which is
// only defined up to scale.
void rigidTxToMatFund(const Vector& camParams0, const Vector& camParams1, const MatrixTH& rigidTx,
                      Matrix& matFund)
{
    if (!is3x3(matFund)) SIGHTKIT_THROW("Invalid fundamental matrix size, should be 3x3");
    Matrix k0(3, 3), k1(3, 3);
    getMatK(camParams0, k0);
    getMatK(camParams1, k1);
    const MatrixR r = rigidTx.getMatrixRot();
    // Up to sign, e is the image in camera 0 of the centre of camera 1, which lies at -R^T t; it
    // becomes the null vector of F.
    const Vector e = k0 * (r.transpose() * rigidTx.getVectorPos());
    Matrix ex(3, 3);
    getMatProdVect(e, ex);
    // det(K0) K1^-T [t]x R K0^-1, written without inverting K0.
    matFund = k1.inverse().transpose() * r * k0.transpose() * ex;
}

void matFundToMatEss(const Vector& camParams0, const Vector& camParams1, const Matrix& matFund,
                     Matrix& matEss)
{
    if (!is3x3(matFund)) SIGHTKIT_THROW("Invalid fundamental matrix size, should be 3x3");
    if (!is3x3(matEss)) SIGHTKIT_THROW("Invalid essential matrix size, should be 3x3");
    Matrix k0(3, 3), k1(3, 3);
    getMatK(camParams0, k0);
    getMatK(camParams1, k1);
    matEss = k1.transpose() * matFund * k0;
}

void getEpipolarLine(const Matrix& matFund, const Vector& pt, Vector& line)
{
    checkFund(matFund);
    if (pt.getSize() != 2 && pt.getSize() != 3) SIGHTKIT_THROW("Invalid obs vector size");
    if (line.getSize() != 3) SIGHTKIT_THROW("Invalid epipolar line vector size");
    // Both coordinates are read before line is written, so pt and line may be the same 3-vector.
    const double u = pt[0], v = pt[1];
    const double* f = matFund.data();
    double* l = line.data();
    l[0] = f[0] * u + f[1] * v + f[2];
    l[1] = f[3] * u + f[4] * v + f[5];
    l[2] = f[6] * u + f[7] * v + f[8];
}

void getEpipol(const Matrix& matFund, Vector& epipole)
{
    checkFund(matFund);
    if (epipole.getSize() != 3) SIGHTKIT_THROW("Invalid epipolar vector size");
    Matrix u, v;
    Vector s;
    decompose(matFund, u, s, v);
    // Column k of v satisfies |F v_k| = s_k, so the smallest singular value gives the best null
    // vector even when noise leaves F at rank 3.
    epipole = v.getColVector(smallestIndex(s));
}

bool pointToLineEpipolarDist(const Matrix& matFund, const Vector& pt0, const Vector& pt1,
                             double& dist)
{
    checkFund(matFund);
    checkPoint(pt0);
    checkPoint(pt1);
    dist = -1.0;
    const double u = pt0[0], v = pt0[1];
    const double* f = matFund.data();
    const double l0 = f[0] * u + f[1] * v + f[2];
    const double l1 = f[3] * u + f[4] * v + f[5];
    const double l2 = f[6] * u + f[7] * v + f[8];
    // Dividing by the length of the line's normal yields pixels: line (3, 4, -10) and point (2, 6)
    // give 20 / 5 = 4.
    const double n = std::sqrt(l0 * l0 + l1 * l1);
    // The normal is zero when pt0 is the epipole or its line lies at infinity.
    if (n == 0.0) return false;
    dist = (l0 * pt1[0] + l1 * pt1[1] + l2) / n;
    return true;
}

bool pointToLineEpipolarDist(const Vector& camParams0, const Vector& camParams1,
                             const MatrixTH& rigidTx, const Vector& pt0, const Vector& pt1,
                             double& dist)
{
    checkPoint(pt0);
    checkPoint(pt1);
    detail::checkCamParams(camParams1);
    const double fu1 = camParams1[0], fv1 = camParams1[1];
    if (fu1 == 0.0 || fv1 == 0.0) SIGHTKIT_THROW("Invalid camera parameters");
    double x0 = pt0[0], y0 = pt0[1];
    pixelToUnit(camParams0, x0, y0);
    dist = -1.0;

    // A point of the ray of pt0 in camera-1 coordinates; with the centre of
    // camera 0 (t) it spans the epipolar plane.
    const Vector t = rigidTx.getVectorPos();
    Vector a(3);
    a[0] = x0;
    a[1] = y0;
    a[2] = 1.0;
    a = rigidTx.getMatrixRot() * a + t;
    // Normal of the plane through both camera centres and the ray of pt0. It vanishes when t is
    // zero or the ray runs along the baseline, and then no single plane exists.
    Vector m = a.cross(t);
    const double nm = m.length();
    if (nm == 0.0) return false;
    m /= nm;
    // Line in unit coordinates of camera 1 -> pixels of camera 1.
    m[0] /= fu1;
    m[1] /= fv1;
    // Completes K1^-T applied to the line. It needs m[0] and m[1] already divided by the focal
    // lengths, so these three steps can't be reordered.
    m[2] -= m[0] * camParams1[2] + m[1] * camParams1[3];
    const double s = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    if (s == 0.0) return false;
    dist = (m[0] * pt1[0] + m[1] * pt1[1] + m[2]) / s;
    return true;
}

void forceRank2Matrix(Matrix& matFund)
{
    checkFund(matFund);
    Matrix u, v;
    Vector s;
    decompose(matFund, u, s, v);
    // Dropping the smallest singular value changes F least in the sum of squares, and rank 2 makes
    // the epipolar lines meet in one point.
    s[smallestIndex(s)] = 0.0;
    matFund = u * diag3(s) * v.transpose();
}

// The checks precede the first write, so a throw from them leaves data, center and scale as they
// were.
void normalizeStereoData(std::vector<Vector>& data, Vector& center, Vector& scale)
{
    checkCenterScale(center, scale);
    for (const Vector& d : data)
        if (d.getSize() != 4) SIGHTKIT_THROW("Invalid stereo data size");
    const double n = static_cast<double>(data.size());
    double c[4] = {0.0, 0.0, 0.0, 0.0};
    for (const Vector& d : data)
        for (int k = 0; k < 4; ++k) c[k] += d[k];
    for (double& ck : c) ck /= n;

    double var0 = 0.0, var1 = 0.0;
    for (const Vector& d : data) {
        const double a = d[0] - c[0], b = d[1] - c[1], e = d[2] - c[2], f = d[3] - c[3];
        var0 += a * a + b * b;
        var1 += e * e + f * f;
    }
    const double sigma0 = std::sqrt(var0 / n), sigma1 = std::sqrt(var1 / n);
    // Also refuses an empty collection (NaN sigmas).
    if (!(sigma0 > 0.0) || !(sigma1 > 0.0))
        SIGHTKIT_THROW("Invalid dataColl, can't normalize, null sigma");

    // Image-0 points (0, 0) and (2, 0) have centroid (1, 0) and sigma0 = 1, so s0 = sqrt(2) and
    // they become (-1.41, 0) and (1.41, 0).
    const double s0 = std::sqrt(2.0) / sigma0, s1 = std::sqrt(2.0) / sigma1;
    for (Vector& d : data) {
        double* p = d.data();
        p[0] = (p[0] - c[0]) * s0;
        p[1] = (p[1] - c[1]) * s0;
        p[2] = (p[2] - c[2]) * s1;
        p[3] = (p[3] - c[3]) * s1;
    }
    center.initVector(c, 4);
    scale[0] = s0;
    scale[1] = s1;
}

// With N_i the centring and scaling of image i, F becomes N1^-T F N0^-1, which keeps p1^T F p0
// unchanged. The inverses are written out: centre 10 and scale 2 take 13 to 6, and 6 / 2 + 10
// gives 13 back.
void normalizeStereoMatrix(const Vector& center, const Vector& scale, Matrix& matFund)
{
    checkCenterScale(center, scale);
    checkFund(matFund);
    const double s0 = scale[0], s1 = scale[1];
    if (s0 == 0.0 || s1 == 0.0) SIGHTKIT_THROW("Invalid scale vector, null component");
    const double n0inv[9] = {1.0 / s0, 0.0, center[0], 0.0, 1.0 / s0, center[1], 0.0, 0.0, 1.0};
    const double n1invT[9] = {1.0 / s1, 0.0, 0.0, 0.0, 1.0 / s1, 0.0, center[2], center[3], 1.0};
    matFund = Matrix(n1invT, 3, 3) * matFund * Matrix(n0inv, 3, 3);
}

// Computes N1^T F N0, which undoes normalizeStereoMatrix for the same center and scale.
void unNormalizeStereoMatrix(const Vector& center, const Vector& scale, Matrix& matFund)
{
    checkCenterScale(center, scale);
    checkFund(matFund);
    const double s0 = scale[0], s1 = scale[1];
    const double n0[9] = {s0, 0.0, -s0 * center[0], 0.0, s0, -s0 * center[1], 0.0, 0.0, 1.0};
    const double n1T[9] = {s1, 0.0, 0.0, 0.0, s1, 0.0, -s1 * center[2], -s1 * center[3], 1.0};
    matFund = Matrix(n1T, 3, 3) * matFund * Matrix(n0, 3, 3);
}

bool matEssToRigidTx(const Matrix& matEss, const std::vector<Vector>& pairs, MatrixTH& rigidTx)
{
    if (!is3x3(matEss)) SIGHTKIT_THROW("Invalid essential matrix size, should be 3x3");
    if (pairs.empty()) SIGHTKIT_THROW("Need a least a point to solve for rigidTx ambiguity");
    for (const Vector& p : pairs)
        if (p.getSize() != 4) SIGHTKIT_THROW("Invalid pair vector size");
    rigidTx = MatrixTH();

    Matrix u, v;
    Vector s;
    decompose(matEss, u, s, v);
    // Negating one column flips a determinant's sign. With both at +1, the products with w below
    // are rotations and not reflections.
    if (u.determinant3x3() < 0.0)
        for (int i = 0; i < 3; ++i) u[i][2] = -u[i][2];
    if (v.determinant3x3() < 0.0)
        for (int i = 0; i < 3; ++i) v[i][2] = -v[i][2];

    const double w[9] = {0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    const Matrix mw(w, 3, 3);
    const Matrix vt = v.transpose();
    // E leaves open the sign of t and a half turn about the baseline. The quarter turn w and its
    // transpose give the two rotations; u3 has unit length because E carries no translation
    // length.
    const Matrix ra = u * mw * vt;
    const Matrix rb = u * mw.transpose() * vt;
    const Vector u3 = u.getColVector(2);
    const struct {
        const Matrix& r;
        Vector t;
    } candidates[] = {{ra, u3}, {ra, -u3}, {rb, u3}, {rb, -u3}};

    Vector x0(2), x1(2), point(3);
    for (const auto& c : candidates) {
        // intersect takes the pose as six numbers, angles first. rot is read back from the same
        // candidate so that the depth test matches that pose.
        const Euler angles(MatrixR(c.r).getEuler());
        Vector tx6(6);
        tx6(0, angles);
        tx6(3, c.t);
        const MatrixTH candidate(tx6[0], tx6[1], tx6[2], tx6[3], tx6[4], tx6[5]);
        const MatrixR rot = candidate.getMatrixRot();
        bool allInFront = true;
        for (const Vector& p : pairs) {
            x0[0] = p[0];
            x0[1] = p[1];
            x1[0] = p[2];
            x1[1] = p[3];
            if (!intersect(point, x0, x1, tx6, nullptr)) return false;
            const Vector inCam1 = rot * point + c.t;
            // A wrong pose puts points behind at least one camera. The negated form also rejects a
            // NaN depth.
            if (!(point[2] > 0.0 && inCam1[2] > 0.0)) allInFront = false;
        }
        if (allInFront) {
            rigidTx = candidate;
            return true;
        }
    }
    return false;
}

bool matFundToRigidTx(const Vector& camParams0, const Vector& camParams1,
                      const std::vector<Vector>& pairs, const Matrix& matFund, MatrixTH& rigidTx)
{
    Matrix f;
    f.initMatrix(matFund);
    forceRank2Matrix(f);
    Matrix e(3, 3);
    matFundToMatEss(camParams0, camParams1, f, e);
    // E holds in unit coordinates, so each image's points are converted with their own camera's
    // parameters.
    std::vector<Vector> unit;
    unit.reserve(pairs.size());
    for (const Vector& p : pairs) {
        if (p.getSize() != 4) SIGHTKIT_THROW("Invalid pair vector size");
        double x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
        pixelToUnit(camParams0, x0, y0);
        pixelToUnit(camParams1, x1, y1);
        const double q[4] = {x0, y0, x1, y1};
        unit.emplace_back(q, 4);
    }
    return matEssToRigidTx(e, unit, rigidTx);
}

}  // namespace vis
