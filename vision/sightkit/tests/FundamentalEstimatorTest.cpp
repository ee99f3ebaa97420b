/*
 * Checks the estimation of a fundamental matrix from matched pixels, linear and iterative, and the
 * residuals the iteration minimises. A synthetic scene seen by two cameras with a known pose
 * supplies the matches, and the matrix built from that same geometry is the reference.
 * Observations go in first, then estim runs, and then the matrix or the relative pose can be read.
 * The iterative estimator also needs starting parameters, which here come from the linear one.
 */
#include <Eigen/Dense>

#include <cmath>

#include "library/processing/math/LMedS.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Random.h"
#include "vision/sightkit/CFMFundamental.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/LMFundamental.h"
#include "vision/sightkit/NLMFundamental.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::vec;

namespace {

// Scene repeats the first four values of each camera as literals in its projections, so a change
// here must be made there too. Scene applies no distortion, which matches the zeros.
const Vector kFundamentalEstimatorTestCam0 = vec({1500, 1510, 640, 512, 0, 0, 0, 0, 0, 0});
const Vector kFundamentalEstimatorTestCam1 = vec({1450, 1440, 600, 530, 0, 0, 0, 0, 0, 0});
const MatrixTH kFundamentalEstimatorTestTx(0.03, -0.35, 0.02, 420, -5, 60);

// Matched pixels of a non-planar scene, with optional noise.
struct Scene {
    std::vector<Vector> p0, p1;
    // Builds n points, moves them into the second camera's frame and projects them into both
    // images. The depth x[2] stays within 1300 and 1900, so the first division is never by zero.
    // For i = 0 the point is (0, 267.5, 1300) and its exact first pixel is (640, 822.7).
    explicit Scene(int n, double noise = 0.0)
    {
        for (int i = 0; i < n; ++i) {
            const Vector x = vec({350 * std::sin(1.1 * i), 280 * std::cos(1.9 * i + 0.3),
                                  1300 + 600 * std::fabs(std::sin(0.37 * i))});
            const Vector y = kFundamentalEstimatorTestTx.getMatrixRot() * x +
                             kFundamentalEstimatorTestTx.getVectorPos();
            // The random draws happen even when noise is 0, so an exact scene also advances the
            // generator.
            p0.push_back(vec({1500 * x[0] / x[2] + 640 + noise * vaGauss(1.0),
                              1510 * x[1] / x[2] + 512 + noise * vaGauss(1.0)}));
            p1.push_back(vec({1450 * y[0] / y[2] + 600 + noise * vaGauss(1.0),
                              1440 * y[1] / y[2] + 530 + noise * vaGauss(1.0)}));
        }
    }
};

// F scaled to unit Frobenius norm, sign fixed by its largest entry.
Eigen::Matrix3d canonical(const Matrix& m)
{
    Eigen::Matrix3d e;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e(i, j) = m[i][j];
    Eigen::Index r, c;
    // A fundamental matrix is defined up to a factor, so two correct results may differ in scale
    // and sign. Dividing by the norm, negated when the largest entry is negative, makes them
    // comparable: a matrix and -2 times it give the same result.
    e.cwiseAbs().maxCoeff(&r, &c);
    return e / (e.norm() * (e(r, c) < 0 ? -1 : 1));
}

Matrix trueF()
{
    Matrix f(3, 3);
    vis::rigidTxToMatFund(kFundamentalEstimatorTestCam0, kFundamentalEstimatorTestCam1,
                          kFundamentalEstimatorTestTx, f);
    return f;
}

// Sums squared point-to-line distances in both images. Transposing f and swapping the points gives
// the distance in the opposite direction.
double symmetricCost(const Matrix& f, const Scene& s)
{
    double sum = 0;
    for (std::size_t i = 0; i < s.p0.size(); ++i) {
        double a = 0, b = 0;
        vis::pointToLineEpipolarDist(f, s.p0[i], s.p1[i], a);
        vis::pointToLineEpipolarDist(f.transpose(), s.p1[i], s.p0[i], b);
        sum += a * a + b * b;
    }
    return sum;
}

}  // namespace

TEST(LMFundamentalTest, ExactMatchesGiveTheRank2Geometry)
{
    const Scene s(25);
    vis::LMFundamental est;
    est.setObsColl(s.p0, s.p1);
    ASSERT_TRUE(est.estim());
    const Matrix f = est.getMatFund();
    EXPECT_LT((canonical(f) - canonical(trueF())).norm(), 1e-8);
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(canonical(f));
    // A zero smallest singular value means rank 2, without which the epipolar lines would not meet
    // in one point.
    EXPECT_LT(svd.singularValues()[2], 1e-12);

    Vector residuals(25);
    est.getResiduals(est.getEstimParams(), residuals);
    for (int i = 0; i < 25; ++i) EXPECT_NEAR(0.0, residuals[i], 1e-6);

    MatrixTH tx;
    ASSERT_TRUE(est.getRigidTx(kFundamentalEstimatorTestCam0, kFundamentalEstimatorTestCam1, tx));
    // Rotation alone is compared, because pixel matches cannot fix the length of the translation.
    EXPECT_TRUE(tx.getMatrixRot().equals(kFundamentalEstimatorTestTx.getMatrixRot(), 1e-7));
}

TEST(LMFundamentalTest, RobustEstimateUnderLMedS)
{
    initRandGene(8);
    Scene s(40, 0.05);
    // Four of the 40 matches are moved by 25 pixels against noise of 0.05. That is 10 percent,
    // well under the half that a median-based criterion can bear.
    for (int k : {2, 11, 23, 31}) s.p1[k][1] += 25.0;
    vis::LMFundamental est;
    est.setObsColl(s.p0, s.p1);
    LMedS lmeds;
    // The controller gets a pointer, so est must stay alive while lmeds uses it.
    lmeds.setEstimator(&est);
    ASSERT_TRUE(lmeds.robustEstimation());
    for (unsigned k : {2u, 11u, 23u, 31u}) EXPECT_TRUE(lmeds.isOutlier(k));
    EXPECT_EQ(4u, lmeds.getNbOutliers());
}

TEST(LMFundamentalTest, Errors)
{
    const Scene s(12), few(8);
    vis::LMFundamental est;
    expectError([&] { est.getMatFund(); }, "Call estim before use");
    // Eight matches are too few for this estimator, while the twelve on the next line are
    // accepted.
    EXPECT_THROW(est.setObsColl(few.p0, few.p1), MathError);
    est.setObsColl(s.p0, s.p1);
    std::vector<Vector> shorter = s.p1;
    shorter.pop_back();
    expectError([&] { est.setObsColl(s.p0, shorter); }, "Uncompatible data colls, sizes differ");
    // The refused call left the earlier twelve observations in place.
    EXPECT_EQ(12u, est.getNbData());
    std::vector<Vector> bad = s.p1;
    bad[3] = vec({1, 2, 3});
    expectError([&] { est.setObsColl(s.p0, bad); }, "Invalid observation params size");
    Vector residuals(12);
    // Nine parameters are the right count, but this matrix yields no epipolar line to measure
    // from.
    expectError([&] { est.getResiduals(Vector(9), residuals); },
                "Invalid fundamental matrix, can't compute distance to epipolar line");
}

// The refinement lowers the symmetric epipolar cost of noisy data below that
// of the linear estimate, repeats identically, and gives a unit translation.
TEST(NLMFundamentalTest, RefinesTheLinearEstimate)
{
    initRandGene(2);
    const Scene s(30, 0.3);
    vis::LMFundamental linear;
    linear.setObsColl(s.p0, s.p1);
    ASSERT_TRUE(linear.estim());

    vis::NLMFundamental refine;
    refine.setObsColl(s.p0, s.p1);
    expectError([&] { refine.getMatFund(); }, "Call estim before use");
    // The start must be set before estim; noStart at the end of this test shows the refusal
    // without it.
    refine.setInitParams(linear.getEstimParams());
    ASSERT_TRUE(refine.estim());
    const Matrix f = refine.getMatFund();
    EXPECT_LT(symmetricCost(f, s), symmetricCost(linear.getMatFund(), s));
    EXPECT_LT((canonical(f) - canonical(trueF())).norm(), 1e-2);

    // Run again with no new start: the result must not depend on what the first run left behind.
    ASSERT_TRUE(refine.estim());
    EXPECT_LT((canonical(refine.getMatFund()) - canonical(f)).norm(), 1e-12);

    MatrixTH tx;
    ASSERT_TRUE(
        refine.getRigidTx(kFundamentalEstimatorTestCam0, kFundamentalEstimatorTestCam1, tx));
    // The scene's translation is about 424 long, yet the recovered one has length 1, since scale
    // is not observable.
    EXPECT_NEAR(1.0, tx.getVectorPos().length(), 1e-12);
    EXPECT_TRUE(tx.getMatrixRot().equals(kFundamentalEstimatorTestTx.getMatrixRot(), 1e-2));

    vis::NLMFundamental noStart;
    noStart.setObsColl(s.p0, s.p1);
    expectError<MathError>([&] { noStart.estim(); }, "Set initVecSol before use");
}

TEST(CFMFundamentalTest, SymmetricDistancesAndDegenerateMatrix)
{
    const Scene s(5);
    std::vector<Vector> data;
    // Each datum is the first pixel followed by the second. The 2 pixel shift moves the match off
    // its epipolar line, as otherwise the test would compare values near zero.
    for (std::size_t i = 0; i < 5; ++i)
        data.push_back(vec({s.p0[i][0], s.p0[i][1], s.p1[i][0], s.p1[i][1] + 2.0}));
    vis::CFMFundamental cf;
    cf.setDataColl(data);
    const Matrix f = trueF();
    const Vector r = cf.getFunValue(Vector(f.data(), 9));
    ASSERT_EQ(10, r.getSize());
    for (std::size_t i = 0; i < 5; ++i) {
        double d1 = 0, d0 = 0;
        // The arguments of (0, 2) and (2, 2) are start and length, picking the first and second
        // pixel. Match i fills residuals 2i and 2i + 1, so i = 3 gives entries 6 and 7.
        vis::pointToLineEpipolarDist(f, data[i](0, 2), data[i](2, 2), d1);
        vis::pointToLineEpipolarDist(f.transpose(), data[i](2, 2), data[i](0, 2), d0);
        EXPECT_DOUBLE_EQ(d1, r[static_cast<int>(2 * i)]);
        EXPECT_DOUBLE_EQ(d0, r[static_cast<int>(2 * i + 1)]);
        EXPECT_GT(std::fabs(d1), 0.1);
    }
    expectError([&] { cf.getFunValue(Vector(9)); },
                "Invalid fundamental matrix, can't compute residuals");
}
