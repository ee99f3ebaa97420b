/*
 * Checks the closed-form 3D point fit and the pose fit against independent references. Synthetic
 * points or poses are moved by a known transform, fitted, and compared with that transform, with
 * an Eigen Kabsch solution or with residuals recomputed from their definition. The point fit is
 * also run as the estimator inside LMedS. Tests that use random numbers seed the generator first
 * when the values matter, so a run is repeatable.
 */
#include <Eigen/Dense>

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/LMedS.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Random.h"
#include "vision/sightkit/LBestFit3D.h"
#include "vision/sightkit/LPoseBestFit.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::vec;

namespace {

// The using-declaration makes the sampling step callable from a test, without going through LMedS.
struct Fit3D : vis::LBestFit3D {
    using vis::LBestFit3D::computeDataRandomSample;
};

// Deterministic points spread over a few hundred units. The three sine and cosine rates differ, so
// the points do not fall on a line. A shorter cloud is a prefix of a longer one.
std::vector<Vector> cloud(int n)
{
    std::vector<Vector> points;
    for (int i = 0; i < n; ++i)
        points.push_back(vec({300 * std::sin(1.3 * i + 0.2), 200 * std::cos(0.7 * i),
                              100 * std::sin(2.9 * i) + 50}));
    return points;
}

// b = s R a + t + noise.
std::vector<Vector> moved(const std::vector<Vector>& a, const MatrixTH& m, double s, double noise)
{
    std::vector<Vector> b;
    for (const Vector& p : a) {
        Vector q = s * (m.getMatrixRot() * p) + m.getVectorPos();
        // vaGauss is called even when noise is 0, so each point advances the random generator by
        // three draws in both cases.
        for (int i = 0; i < 3; ++i) q[i] += noise * vaGauss(1.0);
        b.push_back(q);
    }
    return b;
}

// Kabsch rotation by SVD of the cross-covariance; the scale as the ratio of
// the spreads of the two centred sets; t = cb - s R ca.
void kabsch(const std::vector<Vector>& a, const std::vector<Vector>& b, bool withScale,
            Eigen::Matrix3d& r, Eigen::Vector3d& t, double& s)
{
    // Both centroids are needed before the second loop, because the covariance and the spreads are
    // taken about them.
    Eigen::Vector3d ca = Eigen::Vector3d::Zero(), cb = Eigen::Vector3d::Zero();
    for (std::size_t i = 0; i < a.size(); ++i) {
        ca += Eigen::Vector3d(a[i][0], a[i][1], a[i][2]);
        cb += Eigen::Vector3d(b[i][0], b[i][1], b[i][2]);
    }
    ca /= a.size();
    cb /= b.size();
    Eigen::Matrix3d h = Eigen::Matrix3d::Zero();
    double sa = 0, sb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Eigen::Vector3d pa = Eigen::Vector3d(a[i][0], a[i][1], a[i][2]) - ca;
        const Eigen::Vector3d pb = Eigen::Vector3d(b[i][0], b[i][1], b[i][2]) - cb;
        // Summing a * b^T, in this order, is what makes V * U^T the rotation from a to b; the
        // transposed sum would give its inverse.
        h += pa * pb.transpose();
        sa += pa.squaredNorm();
        sb += pb.squaredNorm();
    }
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(h, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::Matrix3d d = Eigen::Matrix3d::Identity();
    // V * U^T can be a reflection. Flipping the axis of the smallest singular value, which Eigen
    // sorts last, gives the best proper rotation.
    d(2, 2) = (svd.matrixV() * svd.matrixU().transpose()).determinant() < 0 ? -1 : 1;
    r = svd.matrixV() * d * svd.matrixU().transpose();
    // The spread ratio does not depend on the rotation: without noise, a scale of 1.7 gives sb =
    // 2.89 sa and so exactly 1.7. It also has to be known before t is computed.
    s = withScale ? std::sqrt(sb / sa) : 1.0;
    t = cb - s * r * ca;
}

// Reads the translation from the fourth column of m. Tolerances are separate because rotation
// entries are at most 1 while translations run to hundreds of units.
void expectSameTransform(const MatrixTH& m, const Eigen::Matrix3d& r, const Eigen::Vector3d& t,
                         double tolR, double tolT)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r(i, j), m[i][j], tolR);
        EXPECT_NEAR(t[i], m[i][3], tolT);
    }
}

// Three Euler angles in radians, then the translation. The rotation is large, so a fit that relied
// on small angles would miss it.
const MatrixTH kMotion(0.4, -0.25, 1.1, 120, -40, 900);

}  // namespace

TEST(LBestFit3DTest, EqualsKabschWithAndWithoutScale)
{
    // Fixes the noise added by moved(), which the tolerances below are checked against.
    initRandGene(21);
    const std::vector<Vector> a = cloud(15);
    for (bool withScale : {false, true}) {
        const std::vector<Vector> b = moved(a, kMotion, withScale ? 1.7 : 1.0, 0.5);
        vis::LBestFit3D fit;
        fit.setBoolEstimScale(withScale);
        fit.setPoints3DColl(a, b);
        ASSERT_TRUE(fit.estim());
        Eigen::Matrix3d r;
        Eigen::Vector3d t;
        double s;
        kabsch(a, b, withScale, r, t, s);
        // A rotation error is multiplied by the centroid when t is formed, hence the looser bound
        // on the translation.
        expectSameTransform(fit.getEstimMatrixTH(), r, t, 1e-10, 1e-7);
        EXPECT_NEAR(s, fit.getEstimScale(), 1e-12);
        // With scale estimation off the scale must be exactly 1, not merely close to it.
        if (!withScale) {
            EXPECT_EQ(1.0, fit.getEstimScale());
        }

        // RMS and residuals of the remaining 3D distances.
        const Vector params = fit.getEstimParams();
        // One residual for each of the 15 point pairs.
        Vector residuals(15);
        fit.getResiduals(params, residuals);
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const Eigen::Vector3d pa(a[i][0], a[i][1], a[i][2]), pb(b[i][0], b[i][1], b[i][2]);
            const double d = (pb - (s * r * pa + t)).norm();
            EXPECT_NEAR(d, residuals[static_cast<int>(i)], 1e-7);
            sum += d * d;
        }
        // The mean is over the 15 pairs, not over the 45 coordinates or the degrees of freedom.
        EXPECT_NEAR(std::sqrt(sum / 15), fit.getRms3D(), 1e-7);
        // The parameter vector carries the scale in seventh place, after three angles and three
        // translations.
        EXPECT_EQ(fit.getEstimScale(), params[6]);
    }
}

TEST(LBestFit3DTest, ExactMotionsAndPureScale)
{
    const std::vector<Vector> a = cloud(6);
    vis::LBestFit3D fit;
    fit.setBoolEstimScale(false);
    fit.setPoints3DColl(a, moved(a, kMotion, 1.0, 0.0));
    ASSERT_TRUE(fit.estim());
    EXPECT_LT(fit.getRms3D(), 1e-9);
    EXPECT_TRUE(fit.getEstimMatrixTH().equals(kMotion, 1e-9));

    // Changing the scale option drops the previous result, so the getter refuses until estim() has
    // run again.
    fit.setBoolEstimScale(true);
    expectError([&] { fit.getEstimMatrixTH(); }, "Call estim before use");
    std::vector<Vector> doubled;
    for (const Vector& p : a) doubled.push_back(2.0 * p);
    fit.setPoints3DColl(a, doubled);
    ASSERT_TRUE(fit.estim());
    EXPECT_NEAR(2.0, fit.getEstimScale(), 1e-12);
    // Doubling about the origin also doubles the centroid, so t = cb - 2 ca = 0 and the rigid part
    // is the identity.
    EXPECT_TRUE(fit.getEstimMatrixTH().equals(MatrixTH(), 1e-9));
}

// Under LMedS, gross outliers are flagged and the fit of the inliers is the
// Kabsch solution of the inliers alone.
TEST(LBestFit3DTest, RobustFitFlagsOutliers)
{
    initRandGene(4);
    const std::vector<Vector> a = cloud(20);
    std::vector<Vector> b = moved(a, kMotion, 1.0, 0.0);
    // Shifts x of points 3 and 15 and z of point 8 by 80 units. Three bad pairs in 20 are well
    // below the half that a median criterion tolerates.
    for (int k : {3, 8, 15}) b[k][k % 3] += 80.0;
    vis::LBestFit3D fit;
    fit.setBoolEstimScale(false);
    fit.setPoints3DColl(a, b);
    LMedS lmeds;
    // LMedS works through this pointer, so fit must stay alive until the robust estimation is
    // done.
    lmeds.setEstimator(&fit);
    ASSERT_TRUE(lmeds.robustEstimation());
    EXPECT_EQ(3u, lmeds.getNbOutliers());
    for (unsigned k : {3u, 8u, 15u}) EXPECT_TRUE(lmeds.isOutlier(k));
    // Taken from lmeds rather than fit. The seventh value, the scale, is left out because its
    // estimation is off.
    const Vector p = lmeds.getEstimParams();
    const MatrixTH m(p[0], p[1], p[2], p[3], p[4], p[5]);
    EXPECT_TRUE(m.equals(kMotion, 1e-8));
}

TEST(LBestFit3DTest, RandomSamplesOfClusteredData)
{
    // Four equal data and one other: two buckets, so uniform draws of 3 data.
    std::vector<Vector> a(4, vec({1, 2, 3})), b(4, vec({4, 5, 6}));
    a.push_back(vec({10, 20, 30}));
    b.push_back(vec({40, 50, 60}));
    Fit3D fit;
    fit.setPoints3DColl(a, b);
    initRandGene(9);
    // Only the count can be checked here: with two distinct values, three data must contain a
    // repeat. Several draws exercise different random choices.
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<Vector> sample;
        fit.computeDataRandomSample(sample);
        EXPECT_EQ(3u, sample.size());
    }
    // Spread data: three data from three buckets.
    Fit3D spread;
    const std::vector<Vector> c = cloud(30);
    spread.setPoints3DColl(c, moved(c, kMotion, 1.0, 0.0));
    std::vector<Vector> sample;
    spread.computeDataRandomSample(sample);
    ASSERT_EQ(3u, sample.size());
    EXPECT_FALSE(sample[0] == sample[1]);
    EXPECT_FALSE(sample[1] == sample[2]);
}

TEST(LBestFit3DTest, Errors)
{
    vis::LBestFit3D fit;
    expectError([&] { fit.getRms3D(); }, "Call estim before use");
    expectError([&] { fit.setPoints3DColl(cloud(3), cloud(4)); },
                "Uncompatible data colls, sizes differ");
    std::vector<Vector> bad = cloud(4);
    // The two collections still have equal length, so this reaches the check on the size of each
    // point.
    bad[2] = vec({1, 2});
    expectError([&] { fit.setPoints3DColl(cloud(4), bad); }, "Invalid point 3D params size");
    // Empty input and a single pair are refused by the setter itself, before any estim(); one
    // point pair cannot fix a rotation.
    EXPECT_THROW(fit.setPoints3DColl({}, {}), MathError);
    EXPECT_THROW(fit.setPoints3DColl({vec({1, 2, 3})}, {vec({4, 5, 6})}), MathError);
}

namespace {

Vector pose(double a, double b, double c, double x, double y, double z)
{
    return vec({a, b, c, x, y, z});
}

MatrixTH toTH(const Vector& p)
{
    return MatrixTH(p[0], p[1], p[2], p[3], p[4], p[5]);
}

// Inverse of toTH up to the choice of Euler angles. The two-argument call writes a sub-vector from
// the given index: angles at 0, translation at 3.
Vector toPose(const Matrix& m)
{
    const MatrixTH th(m);
    Vector v(6);
    v(0, th.getEuler());
    v(3, th.getVectorPos());
    return v;
}

}  // namespace

TEST(LPoseBestFitTest, OnePairIsExact)
{
    const Vector p1 = pose(0.1, 0.2, -0.3, 10, 20, 30), p2 = pose(-0.5, 0.3, 0.9, -5, 7, 100);
    vis::LPoseBestFit fit;
    fit.setPoseColl({p1}, {p2});
    ASSERT_TRUE(fit.estim());
    // One pair determines the transform: from T * P1 = P2 follow R = R2 * R1^T and t = t2 - R *
    // t1.
    const MatrixR r =
        MatrixR(Euler(p2[0], p2[1], p2[2])) * MatrixR(Euler(p1[0], p1[1], p1[2])).transpose();
    EXPECT_TRUE(fit.getEstimMatrixTH().getMatrixRot().equals(r, 1e-12));
    const Vector t = p2(3, 3) - r * p1(3, 3);
    EXPECT_LT((fit.getEstimMatrixTH().getVectorPos() - t).length(), 1e-9);
    EXPECT_LT(fit.getRms3D(), 1e-9);
}

TEST(LPoseBestFitTest, ConsistentPairsRecoverTheTransform)
{
    const MatrixTH t(0.3, -0.2, 0.15, 50, -60, 700);
    std::vector<Vector> poses1, poses2;
    for (int k = 0; k < 5; ++k) {
        // The third angle grows with k squared while the others grow with k, so the five rotations
        // do not share one axis.
        poses1.push_back(pose(0.2 * k, -0.1 * k, 0.05 * k * k, 10.0 * k, -3.0 * k, 100.0 + k));
        // The unknown transform multiplies from the left, which is the convention the fit has to
        // recover.
        poses2.push_back(toPose(t * toTH(poses1.back())));
    }
    vis::LPoseBestFit fit;
    fit.setPoseColl(poses1, poses2);
    ASSERT_TRUE(fit.estim());
    EXPECT_TRUE(fit.getEstimMatrixTH().equals(t, 1e-9));
    EXPECT_LT(fit.getRms3D(), 1e-8);
}

// Two pairs with different relative motions: the residual of each pair is the
// mean of its three axis-point distances, and the RMS covers all six.
TEST(LPoseBestFitTest, InconsistentPairsResidualsAndRms)
{
    const std::vector<Vector> poses1 = {pose(0, 0, 0, 0, 0, 0), pose(0.1, 0, 0, 100, 0, 0)};
    const std::vector<Vector> poses2 = {pose(0.02, 0, 0, 5, 0, 0), pose(0.1, 0.01, 0, 100, 3, 0)};
    vis::LPoseBestFit fit;
    fit.setPoseColl(poses1, poses2);
    ASSERT_TRUE(fit.estim());
    const MatrixTH t = fit.getEstimMatrixTH();
    Vector residuals(2);
    fit.getResiduals(fit.getEstimParams(), residuals);
    double sum = 0;
    for (int k = 0; k < 2; ++k) {
        const MatrixTH a = toTH(poses1[k]), b = toTH(poses2[k]);
        double mean = 0;
        for (int axis = 0; axis < 3; ++axis) {
            // A homogeneous point 1000 units along one axis. The fourth components cancel in the
            // difference below, so its length is a plain 3D distance.
            Vector e(4);
            e[axis] = 1000.0;
            e[3] = 1.0;
            const Vector d = b * e - t * (a * e);
            mean += d.length() / 3;
            sum += d.dot(d);
        }
        EXPECT_NEAR(mean, residuals[k], 1e-9);
    }
    // Two pairs with three axis points each give six squared distances.
    EXPECT_NEAR(std::sqrt(sum / 6), fit.getRms3D(), 1e-9);
    // Makes sure the pairs really disagree; with a near-zero error the comparisons above would
    // prove little.
    EXPECT_GT(fit.getRms3D(), 1.0);
}

TEST(LPoseBestFitTest, Errors)
{
    vis::LPoseBestFit fit;
    expectError([&] { fit.getEstimMatrixTH(); }, "Call estim before use");
    expectError([&] { fit.setPoseColl({Vector(6)}, {}); }, "Uncompatible data colls, sizes differ");
    expectError([&] { fit.setPoseColl({Vector(6)}, {Vector(5)}); }, "Invalid pose params size");
}
