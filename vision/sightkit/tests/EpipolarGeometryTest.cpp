/*
 * Tests two-camera geometry on a synthetic stereo head with known intrinsics and a known rigid
 * transform. Scene points are projected into both cameras, and the resulting pixel pairs are used
 * to check the fundamental and essential matrices, epipolar lines and distances, the epipole, data
 * normalisation and the recovery of the transform. Reference values are computed separately with
 * Eigen. Degenerate input either returns false with a defined output or raises an error, and both
 * cases are pinned.
 */
#include "vision/sightkit/EpipolarGeometry.h"

#include <Eigen/Dense>

#include <cmath>

#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::vec;

namespace {

// Scales, principal point and six zero distortion terms, so the projected pixels are already
// undistorted.
const Vector kCam0 = vec({1500, 1510, 640, 512, 0, 0, 0, 0, 0, 0});
const Vector kCam1 = vec({1450, 1440, 600, 530, 0, 0, 0, 0, 0, 0});
// Takes camera-0 coordinates to camera-1 coordinates, mostly by a sideways shift of 420 and a turn
// of -0.35 rad.
const MatrixTH kTx(0.03, -0.35, 0.02, 420, -5, 60);

Eigen::Matrix3d toEigen(const Matrix& m)
{
    Eigen::Matrix3d e;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e(i, j) = m[i][j];
    return e;
}

// The shear term is left out, which is valid here because both cameras have it at zero.
Eigen::Matrix3d intrinsics(const Vector& c)
{
    Eigen::Matrix3d k;
    k << c[0], 0, c[2], 0, c[1], c[3], 0, 0, 1;
    return k;
}

// Matrix form of the cross product: cross(w) * v equals w x v.
Eigen::Matrix3d cross(const Eigen::Vector3d& w)
{
    Eigen::Matrix3d m;
    m << 0, -w[2], w[1], w[2], 0, -w[0], -w[1], w[0], 0;
    return m;
}

// Undistorted pixels of camera-0 point p in both cameras, as (u0, v0, u1, v1).
Vector stereoPixels(const Vector& p, const MatrixTH& tx = kTx)
{
    // The point in camera-1 coordinates. Depths are divided by without a sign check, so points
    // behind the cameras project too, which a later test relies on.
    const Vector q = tx.getMatrixRot() * p + tx.getVectorPos();
    return vec({kCam0[0] * p[0] / p[2] + kCam0[2], kCam0[1] * p[1] / p[2] + kCam0[3],
                kCam1[0] * q[0] / q[2] + kCam1[2], kCam1[1] * q[1] / q[2] + kCam1[3]});
}

std::vector<Vector> scene()
{
    std::vector<Vector> points;
    // Depths run from 1500 to 1940, in front of both cameras, and vary so that the points do not
    // lie in one plane.
    for (int i = 0; i < 12; ++i) {
        const double a = 0.7 * i;
        points.push_back(vec({300 * std::cos(a), 250 * std::sin(1.3 * a), 1500.0 + 40 * i}));
    }
    return points;
}

// Builds a new matrix at each call, so tests may modify their copy and compare it with a fresh
// one.
Matrix fundamental()
{
    Matrix f(3, 3);
    vis::rigidTxToMatFund(kCam0, kCam1, kTx, f);
    return f;
}

}  // namespace

// F = det(K0) K1^-T [t]x R K0^-1, the textbook form.
TEST(EpipolarGeometryTest, FundamentalMatrixClosedForm)
{
    const Eigen::Matrix3d k0 = intrinsics(kCam0), k1 = intrinsics(kCam1);
    const Vector t = kTx.getVectorPos();
    // A fundamental matrix is usually defined only up to scale. The factor det(K0) = 1500 * 1510 =
    // 2265000 fixes the scale, and the sign, that the function must return.
    const Eigen::Matrix3d expected = k0.determinant() * k1.inverse().transpose() *
                                     cross(Eigen::Vector3d(t[0], t[1], t[2])) *
                                     toEigen(kTx.getMatrixRot()) * k0.inverse();
    EXPECT_LT((toEigen(fundamental()) - expected).norm(), 1e-9 * expected.norm());

    Matrix e(3, 3);
    vis::matFundToMatEss(kCam0, kCam1, fundamental(), e);
    // E = K1^T * F * K0 cancels the intrinsics but keeps the factor det(K0).
    EXPECT_LT((toEigen(e) - k1.transpose() * expected * k0).norm(), 1e-9 * toEigen(e).norm());
}

// Matching points lie on each other's epipolar lines: both distance forms
// give 0; moving the image-1 point across the line gives the signed offset
// (the camera form orients its line by (R a + t) x t, the other way round).
TEST(EpipolarGeometryTest, EpipolarDistancesOfAKnownStereoGeometry)
{
    const Matrix f = fundamental();
    for (const Vector& p : scene()) {
        const Vector s = stereoPixels(p);
        // The two-argument call reads two values from the given index: image 0 first, then image
        // 1.
        const Vector p0 = s(0, 2), p1 = s(2, 2);
        double d4 = 0, d6 = 0;
        // A false return means that no line exists, in which case the distance would be
        // meaningless.
        ASSERT_TRUE(vis::pointToLineEpipolarDist(f, p0, p1, d4));
        ASSERT_TRUE(vis::pointToLineEpipolarDist(kCam0, kCam1, kTx, p0, p1, d6));
        EXPECT_NEAR(0.0, d4, 1e-8);
        EXPECT_NEAR(0.0, d6, 1e-8);

        Vector line(3);
        vis::getEpipolarLine(f, vec({p0[0], p0[1], 42.0}), line);  // third value ignored
        // The first two line coefficients are its normal. Their length turns the offset below into
        // pixels.
        const double n = std::hypot(line[0], line[1]);
        for (double offset : {2.5, -1.0}) {
            // p1 lies on the line, so a step of 2.5 along the unit normal must give +2.5 from the
            // matrix form and -2.5 from the camera form.
            const Vector moved = vec({p1[0] + offset * line[0] / n, p1[1] + offset * line[1] / n});
            ASSERT_TRUE(vis::pointToLineEpipolarDist(f, p0, moved, d4));
            ASSERT_TRUE(vis::pointToLineEpipolarDist(kCam0, kCam1, kTx, p0, moved, d6));
            EXPECT_NEAR(offset, d4, 1e-8);
            EXPECT_NEAR(-offset, d6, 1e-8);
        }
    }
}

TEST(EpipolarGeometryTest, PureBaselineGivesHorizontalLines)
{
    const MatrixTH tx(0, 0, 0, -300, 0, 0);
    Matrix f(3, 3);
    // The same camera on both sides and a shift along x only: a point keeps its row in the other
    // image.
    vis::rigidTxToMatFund(kCam0, kCam0, tx, f);
    Vector line(3);
    vis::getEpipolarLine(f, vec({200, 333}), line);
    EXPECT_NEAR(0.0, line[0] / std::hypot(line[0], line[1]), 1e-12);
    // For a horizontal line b * v + c = 0 the row is -c / b, which must be the 333 of the input
    // point.
    EXPECT_NEAR(333.0, -line[2] / line[1], 1e-9);
    double d = 0;
    ASSERT_TRUE(vis::pointToLineEpipolarDist(f, vec({200, 333}), vec({900, 333}), d));
    EXPECT_NEAR(0.0, d, 1e-9);
}

TEST(EpipolarGeometryTest, NoBaselineIsDegenerate)
{
    Matrix f(3, 3);
    vis::rigidTxToMatFund(kCam0, kCam1, MatrixTH(), f);
    // With t = 0 the cross-product matrix is zero, so F is exactly zero and not just small.
    EXPECT_EQ(0.0, f.frobeniusNorm());
    // Starts at 5 to show that the failing call does write the output, setting it to -1.
    double d = 5;
    EXPECT_FALSE(vis::pointToLineEpipolarDist(f, vec({1, 2}), vec({3, 4}), d));
    EXPECT_EQ(-1.0, d);
    d = 5;
    EXPECT_FALSE(
        vis::pointToLineEpipolarDist(kCam0, kCam1, MatrixTH(), vec({1, 2}), vec({3, 4}), d));
    EXPECT_EQ(-1.0, d);
}

// The epipole of image 0 is the image of camera 1's centre, -R^T t.
TEST(EpipolarGeometryTest, EpipoleIsTheOtherCameraCentre)
{
    Vector e(3);
    vis::getEpipol(fundamental(), e);
    // The position part of the inverse transform is -R^T t, the centre of camera 1 seen from
    // camera 0.
    const Vector c1 = MatrixTH(kTx.inverse()).getVectorPos();
    const Eigen::Vector3d expected = intrinsics(kCam0) * Eigen::Vector3d(c1[0], c1[1], c1[2]);
    // The epipole is homogeneous and its sign is free, so ratios are compared; the unit length is
    // checked separately.
    EXPECT_NEAR(expected[0] / expected[2], e[0] / e[2], 1e-6);
    EXPECT_NEAR(expected[1] / expected[2], e[1] / e[2], 1e-6);
    EXPECT_NEAR(1.0, e.length(), 1e-12);
}

TEST(EpipolarGeometryTest, ForceRank2)
{
    Matrix f = fundamental();
    const Matrix before = f;
    vis::forceRank2Matrix(f);
    // F already has rank 2, so the projection may change it only by rounding.
    EXPECT_LT((toEigen(f) - toEigen(before)).norm(), 1e-9 * toEigen(before).norm());

    // A matrix of full rank, with determinant 9.89, so the projection has something to remove.
    const double full[9] = {2, 1, 0.5, -1, 3, 0.2, 0.4, 0.1, 1.5};
    Matrix m(full, 3, 3);
    vis::forceRank2Matrix(m);
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(toEigen(Matrix(full, 3, 3)));
    EXPECT_NEAR(0.0, m.determinant3x3(), 1e-12);
    // The nearest rank-2 matrix differs from the original by exactly the smallest singular value
    // in Frobenius norm, so this checks that the result is the closest one, not just a singular
    // one.
    EXPECT_NEAR(svd.singularValues()[2], (toEigen(m) - toEigen(Matrix(full, 3, 3))).norm(), 1e-12);
}

TEST(EpipolarGeometryTest, NormalisationOfStereoData)
{
    std::vector<Vector> data;
    for (const Vector& p : scene()) data.push_back(stereoPixels(p));
    const std::vector<Vector> pixels = data;
    Vector center(4), scale(2);
    // Rewrites data in place. The centre has two values for each image, the scale a single value
    // for each image.
    vis::normalizeStereoData(data, center, scale);
    for (int half = 0; half < 2; ++half) {
        double mx = 0, my = 0, r2 = 0;
        for (const Vector& d : data) {
            mx += d[2 * half];
            my += d[2 * half + 1];
            r2 += d[2 * half] * d[2 * half] + d[2 * half + 1] * d[2 * half + 1];
        }
        EXPECT_NEAR(0.0, mx, 1e-12);
        EXPECT_NEAR(0.0, my, 1e-12);
        // The mean squared distance from the origin is 2 in each image, the usual target of this
        // normalisation.
        EXPECT_NEAR(2.0, r2 / data.size(), 1e-12);
    }

    // The normalised F relates the normalised points, and comes back exactly.
    Matrix f = fundamental();
    vis::normalizeStereoMatrix(center, scale, f);
    for (const Vector& d : data) {
        const Eigen::Vector3d a(d[0], d[1], 1), b(d[2], d[3], 1);
        // The epipolar constraint b^T * F * a = 0. Dividing by the norm of F keeps the tolerance
        // independent of its scale.
        EXPECT_NEAR(0.0, b.dot(toEigen(f) * a) / toEigen(f).norm(), 1e-10);
    }
    vis::unNormalizeStereoMatrix(center, scale, f);
    EXPECT_LT((toEigen(f) - toEigen(fundamental())).norm(), 1e-9 * toEigen(f).norm());

    std::vector<Vector> same(3, vec({1, 2, 3, 4}));
    // Only image 1 varies now. Image 0 still has three identical points and zero spread, which is
    // enough to be refused.
    same[1][2] = 5;
    expectError([&] { vis::normalizeStereoData(same, center, scale); },
                "Invalid dataColl, can't normalize, null sigma");
    // An empty collection ends in the same error as one without spread.
    std::vector<Vector> none;
    expectError([&] { vis::normalizeStereoData(none, center, scale); },
                "Invalid dataColl, can't normalize, null sigma");
}

// The rigid transform comes back from F (rotation exact, translation up to
// scale) with every pair in front of both cameras.
TEST(EpipolarGeometryTest, RigidTransformFromFundamentalMatrix)
{
    std::vector<Vector> pairs;
    for (const Vector& p : scene()) pairs.push_back(stereoPixels(p));
    // Filled with arbitrary values, so that the checks below cannot pass on an untouched output.
    MatrixTH tx(1, 2, 3, 4, 5, 6);
    ASSERT_TRUE(vis::matFundToRigidTx(kCam0, kCam1, pairs, fundamental(), tx));
    EXPECT_TRUE(tx.getMatrixRot().equals(kTx.getMatrixRot(), 1e-9));
    const Vector t = kTx.getVectorPos();
    const Vector got = tx.getVectorPos();
    // F does not reveal the length of the baseline, so the translation comes back as a unit
    // vector: 420 / 424.29, about 0.99, in x. Its sign is settled by requiring points in front of
    // the cameras.
    EXPECT_NEAR(1.0, got.length(), 1e-12);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[i] / t.length(), got[i], 1e-9);
}

TEST(EpipolarGeometryTest, NoRigidTransformWhenPairsCannotBeInFront)
{
    Matrix e(3, 3);
    vis::matFundToMatEss(kCam0, kCam1, fundamental(), e);
    // Pixels to unit coordinates with the scales and centres of the two cameras, since the
    // essential matrix works on those.
    const auto unit = [](const Vector& s) {
        return vec(
            {(s[0] - 640) / 1500, (s[1] - 512) / 1510, (s[2] - 600) / 1450, (s[3] - 530) / 1440});
    };
    // One pair in front of the head, one behind both cameras.
    const std::vector<Vector> mixed = {unit(stereoPixels(vec({10, 20, 1500}))),
                                       unit(stereoPixels(vec({-40, 30, -1200})))};
    MatrixTH tx(1, 2, 3, 4, 5, 6);
    // Reversing the translation brings the second point to the front but sends the first one
    // behind, so no candidate suits both pairs.
    EXPECT_FALSE(vis::matEssToRigidTx(e, mixed, tx));
    // On failure the transform is reset to the identity, compared with zero tolerance.
    EXPECT_TRUE(tx.equals(MatrixTH(), 0.0));

    // A pair whose rays are parallel under every candidate.
    Matrix f(3, 3), ex(3, 3);
    vis::rigidTxToMatFund(kCam0, kCam0, MatrixTH(0, 0, 0, -300, 0, 0), f);
    vis::matFundToMatEss(kCam0, kCam0, f, ex);
    tx = MatrixTH(1, 2, 3, 4, 5, 6);
    // Both rays run along the optical axes. The candidate rotations are the identity and a half
    // turn about the x baseline; either leaves the rays parallel, so no depth can be found.
    EXPECT_FALSE(vis::matEssToRigidTx(ex, {vec({0, 0, 0, 0})}, tx));
    EXPECT_TRUE(tx.equals(MatrixTH(), 0.0));
}

TEST(EpipolarGeometryTest, Errors)
{
    // Each call below has one argument that is wrong and otherwise acceptable ones, so the message
    // identifies the check that fired.
    Matrix m33(3, 3), m23(2, 3);
    Vector v3(3), v2(2), v4(4), c4(4), s2(2);
    MatrixTH tx;
    double d;
    std::vector<Vector> data;
    expectError([&] { vis::getMatK(Vector(9), m33); }, "Invalid vector size for camera params");
    expectError([&] { vis::getMatK(kCam0, m23); }, "Invalid intrinsic params matrix size");
    expectError([&] { vis::getMatProdVect(v2, m33); }, "Invalid vector size for cross product");
    expectError([&] { vis::getMatProdVect(v3, m23); }, "Invalid matrix size for cross product");
    expectError([&] { vis::rigidTxToMatFund(kCam0, kCam1, tx, m23); },
                "Invalid fundamental matrix size, should be 3x3");
    expectError([&] { vis::matFundToMatEss(kCam0, kCam1, m23, m33); },
                "Invalid fundamental matrix size, should be 3x3");
    expectError([&] { vis::matFundToMatEss(kCam0, kCam1, m33, m23); },
                "Invalid essential matrix size, should be 3x3");
    expectError([&] { vis::getEpipolarLine(m23, v2, v3); }, "Invalid matrix size, should be 3x3");
    expectError([&] { vis::getEpipolarLine(m33, v4, v3); }, "Invalid obs vector size");
    expectError([&] { vis::getEpipolarLine(m33, v2, v4); }, "Invalid epipolar line vector size");
    expectError([&] { vis::getEpipol(m33, v4); }, "Invalid epipolar vector size");
    expectError([&] { vis::getEpipol(m23, v3); }, "Invalid matrix size, should be 3x3");
    expectError([&] { vis::pointToLineEpipolarDist(m33, v4, v2, d); }, "Invalid vector size");
    expectError([&] { vis::pointToLineEpipolarDist(m23, v2, v2, d); },
                "Invalid matrix size, should be 3x3");
    Vector cam1 = kCam1;
    // A zero scale in just one of the two cameras is enough for the refusal.
    cam1[1] = 0;
    expectError([&] { vis::pointToLineEpipolarDist(kCam0, cam1, kTx, v2, v2, d); },
                "Invalid camera parameters");
    expectError([&] { vis::pointToLineEpipolarDist(kCam0, kCam1, kTx, v2, Vector(1), d); },
                "Invalid vector size");
    expectError([&] { vis::forceRank2Matrix(m23); }, "Invalid matrix size, should be 3x3");
    expectError([&] { vis::normalizeStereoData(data, v3, s2); }, "Invalid center vector size");
    expectError([&] { vis::normalizeStereoData(data, c4, v3); }, "Invalid scale vector size");
    // The first entry is valid and the second too short, so the size check has to go through the
    // entries.
    data = {vec({1, 2, 3, 4}), vec({1, 2, 3})};
    expectError([&] { vis::normalizeStereoData(data, c4, s2); }, "Invalid stereo data size");
    // s2 still holds zeros, because the earlier calls failed before storing a scale.
    expectError([&] { vis::normalizeStereoMatrix(c4, s2, m33); },
                "Invalid scale vector, null component");
    expectError([&] { vis::unNormalizeStereoMatrix(c4, s2, m23); },
                "Invalid matrix size, should be 3x3");
    // Without any pair the choice between candidates cannot be made; this is an error, not a false
    // return.
    expectError([&] { vis::matEssToRigidTx(m33, {}, tx); },
                "Need a least a point to solve for rigidTx ambiguity");
    expectError([&] { vis::matEssToRigidTx(m33, {v3}, tx); }, "Invalid pair vector size");
    expectError([&] { vis::matEssToRigidTx(m23, {v4}, tx); },
                "Invalid essential matrix size, should be 3x3");
    expectError([&] { vis::matFundToRigidTx(kCam0, kCam1, {v3}, fundamental(), tx); },
                "Invalid pair vector size");
}
