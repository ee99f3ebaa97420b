/*
 * Checks vis::collinear_resection with synthetic data: Body places six known points at a known
 * pose, projects them into two cameras and keeps the image points as observations. The tests pass
 * these in with a starting pose, which the call updates in place, and compare the result with the
 * pose in Body. poseVector and cost link that result to CollinearCostFun, so the noisy test can
 * probe the minimum and another test can check the derivatives directly.
 */
#include "vision/sightkit/Resection.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Random.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::vec;

namespace {

// Entries 0 to 3 are the focal lengths and image centre that Body projects with. The other entries
// are non-zero here, yet Body leaves them out, so the exact tests pass only if the resection
// ignores them too.
const Vector kResectionTestCam0 = vec({1500, 1510, 640, 512, 3e-4, -0.2, 0.1, 0, 1e-4, 0});
const Vector kResectionTestCam1 = vec({1450, 1440, 600, 530, 0, 0, 0, 0, 0, 0});
const Vector kResectionTestTx = vec({0.03, -0.35, 0.02, 420, -5, 60});

Vector poseVector(const MatrixTH& m)
{
    // The three angles come first and the position second, the same layout as kResectionTestTx.
    Vector v(6);
    v(0, m.getEuler());
    v(3, m.getVectorPos());
    return v;
}

// A rigid body of six targets in its own frame, and its true pose.
struct Body {
    // Entry i of points, obs0 and obs1 belongs to one target, so the three lists must keep the
    // same order.
    std::vector<Vector> points{vec({0, 0, 0}),    vec({80, 0, 5}),    vec({0, 60, -4}),
                               vec({70, 50, 20}), vec({-40, 30, 10}), vec({20, -50, 30})};
    MatrixTH pose{0.2, -0.1, 0.3, 40, -30, 1600};
    std::vector<Vector> obs0, obs1;

    explicit Body(double noise = 0.0)
    {
        const MatrixTH tx(kResectionTestTx[0], kResectionTestTx[1], kResectionTestTx[2],
                          kResectionTestTx[3], kResectionTestTx[4], kResectionTestTx[5]);
        for (const Vector& p : points) {
            const Vector c0 = pose.getMatrixRot() * p + pose.getVectorPos();
            const Vector c1 = tx.getMatrixRot() * c0 + tx.getVectorPos();
            // Point 0 sits at the body origin, so c0 is (40, -30, 1600) and its noise-free image
            // is 1500 * 40 / 1600 + 640 = 677.5 and 1510 * -30 / 1600 + 512 = 483.6875.
            obs0.push_back(vec({1500 * c0[0] / c0[2] + 640 + noise * vaGauss(1.0),
                                1510 * c0[1] / c0[2] + 512 + noise * vaGauss(1.0)}));
            obs1.push_back(vec({1450 * c1[0] / c1[2] + 600 + noise * vaGauss(1.0),
                                1440 * c1[1] / c1[2] + 530 + noise * vaGauss(1.0)}));
        }
    }
};

double cost(vis::detail::CollinearCostFun& cf, const Vector& x)
{
    const Vector& r = cf.getFunValue(x);
    return r.dot(r);
}

}  // namespace

TEST(ResectionTest, ExactObservationsAtTheStartingPose)
{
    const Body body;
    MatrixTH pose = body.pose;
    // The capture must exist before the call, because it collects only messages logged while it
    // lives.
    const vistest::LogCapture log(vis::g_sightKitLogger);
    const Vector errors =
        vis::collinear_resection(body.obs0, body.obs1, kResectionTestCam0, kResectionTestCam1,
                                 kResectionTestTx, body.points, pose);
    ASSERT_EQ(6, errors.getSize());

    // The report: each pose value right-aligned in 11 characters, 5 decimals.
    std::string before = "Collinear estimation: \n Model Before     = ";
    const Vector start = poseVector(body.pose);
    for (int i = 0; i < 6; ++i) {
        char field[32];
        // The width counts the decimals: 1600 prints as 1600.00000, ten characters, after one
        // space.
        std::snprintf(field, sizeof field, "%11.5f", start[i]);
        before += field;
    }
    ASSERT_EQ(1u, log.messages().size());
    // The label after the start pose is 21 characters long. The comparison stops there, so the
    // solved values, which may differ by rounding, are not compared as text.
    EXPECT_EQ(before + "\n Model After      = ", log.messages()[0].substr(0, before.size() + 21));
    EXPECT_NE(std::string::npos, log.messages()[0].find("\n Detections#      = 6\n"));
    for (int i = 0; i < 6; ++i) EXPECT_LT(errors[i], 1e-9);
    EXPECT_TRUE(pose.equals(body.pose, 1e-9));
}

TEST(ResectionTest, ConvergesFromAnOffsetStart)
{
    const Body body;
    MatrixTH pose(0.25, -0.05, 0.22, 70, -10, 1500);
    const Vector errors =
        vis::collinear_resection(body.obs0, body.obs1, kResectionTestCam0, kResectionTestCam1,
                                 kResectionTestTx, body.points, pose);
    // Rotations are compared as matrices because different Euler angles can describe the same
    // rotation.
    EXPECT_TRUE(pose.getMatrixRot().equals(body.pose.getMatrixRot(), 1e-9));
    EXPECT_LT((pose.getVectorPos() - body.pose.getVectorPos()).length(), 1e-6);
    for (int i = 0; i < 6; ++i) EXPECT_LT(errors[i], 1e-7);
}

// With noisy observations the result is the least-squares pose: near the
// truth, and no small step in any parameter lowers the cost. Each error is
// half the norm of the point's four residuals.
TEST(ResectionTest, NoisyObservations)
{
    // Seeding must come before Body is built, since its constructor draws the noise; this keeps
    // the run repeatable.
    initRandGene(11);
    const Body body(0.2);
    MatrixTH pose(0.22, -0.12, 0.28, 30, -20, 1650);
    const Vector errors =
        vis::collinear_resection(body.obs0, body.obs1, kResectionTestCam0, kResectionTestCam1,
                                 kResectionTestTx, body.points, pose);
    EXPECT_LT((pose.getVectorPos() - body.pose.getVectorPos()).length(), 5.0);
    EXPECT_LT((poseVector(pose)(0, 3) - poseVector(body.pose)(0, 3)).length(), 5e-3);

    vis::detail::CollinearCostFun cf(6, body.obs0, body.obs1, body.points, kResectionTestCam0,
                                     kResectionTestCam1, kResectionTestTx);
    const Vector x = poseVector(pose);
    const double best = cost(cf, x);
    for (int k = 0; k < 6; ++k) {
        for (double h : {1e-4, -1e-4}) {
            Vector y = x;
            // Angles move by 1e-4 and positions by 1e-2, in both directions.
            y[k] += (k < 3 ? h : 100 * h);
            EXPECT_GE(cost(cf, y), best) << k;
        }
    }
    const Vector r = cf.getFunValue(x);
    for (int i = 0; i < 6; ++i) {
        // Point i owns residuals 4 * i to 4 * i + 3. If all four are 0.2, the error is 0.5 *
        // sqrt(0.16) = 0.2, their root mean square.
        const double expected =
            0.5 * std::sqrt(r[4 * i] * r[4 * i] + r[4 * i + 1] * r[4 * i + 1] +
                            r[4 * i + 2] * r[4 * i + 2] + r[4 * i + 3] * r[4 * i + 3]);
        EXPECT_NEAR(expected, errors[i], 1e-9);
        EXPECT_GT(errors[i], 0.0);
    }
}

TEST(ResectionTest, JacobianMatchesFiniteDifferences)
{
    const Body body(0.0);
    vis::detail::CollinearCostFun cf(6, body.obs0, body.obs1, body.points, kResectionTestCam0,
                                     kResectionTestCam1, kResectionTestTx);
    const Vector x = vec({0.21, -0.08, 0.31, 45, -25, 1580});
    const Matrix jac = cf.getJacValue(x);
    for (int k = 0; k < 6; ++k) {
        // Position values are far larger than angles, so they take a larger step to keep the
        // difference above rounding.
        const double h = k < 3 ? 1e-6 : 1e-3;
        Vector xp = x, xm = x;
        xp[k] += h;
        xm[k] -= h;
        const Vector fp = cf.getFunValue(xp);
        const Vector fm = cf.getFunValue(xm);
        for (int r = 0; r < 24; ++r)
            EXPECT_NEAR((fp[r] - fm[r]) / (2 * h), jac[r][k],
                        1e-5 * std::max(1.0, std::fabs(jac[r][k])))
                << r << ", " << k;
    }
}

TEST(ResectionTest, InvalidInputLeavesThePose)
{
    const Body body;
    MatrixTH pose(0.1, 0.2, 0.3, 1, 2, 3);
    const MatrixTH before = pose;
    std::vector<Vector> fewer = body.obs1;
    fewer.pop_back();
    try {
        vis::collinear_resection(body.obs0, fewer, kResectionTestCam0, kResectionTestCam1,
                                 kResectionTestTx, body.points, pose);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Number of 2D points are not compatible w/ number of 3D points", e.what());
    }
    // One camera vector is an entry short, then the transform is; both must give the same message.
    for (const auto& args : {std::make_pair(Vector(9), kResectionTestTx),
                             std::make_pair(kResectionTestCam0, Vector(5))}) {
        try {
            vis::collinear_resection(body.obs0, body.obs1, args.first, kResectionTestCam1,
                                     args.second, body.points, pose);
            ADD_FAILURE();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ("Invalid camera vector", e.what());
        }
    }
    // The zero tolerance demands an untouched pose.
    EXPECT_TRUE(pose.equals(before, 0.0));
}
