/*
 * Checks the intersection of two camera rays against points projected by hand and against an
 * independent least-squares solution. Observations are unit coordinates, the transform takes
 * camera 0 coordinates to camera 1, and results are in the frame of camera 0. The cases go from
 * meeting rays to skew rays, then to the parallel limit where outputs must stay untouched, and end
 * with wrong vector sizes.
 */
#include "vision/sightkit/Intersection.h"

#include <Eigen/Dense>

#include <cmath>

#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::vec;

namespace {

// Unit point of camera-frame point p.
Vector unitOf(const Vector& p)
{
    // Dividing by depth loses its sign: (100, 50, -2000) and (-100, -50, 2000) both give (-0.05,
    // -0.025).
    return vec({p[0] / p[2], p[1] / p[2]});
}

Vector inCam1(const Vector& tx, const Vector& p)
{
    const MatrixTH t(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]);
    return t.getMatrixRot() * p + t.getVectorPos();
}

// Closest points of the two rays by least squares on [d0, -d1] l = c.
void closestPoints(const Vector& x0, const Vector& x1, const Vector& tx, Eigen::Vector3d& p0,
                   Eigen::Vector3d& p1)
{
    // The inverse transform expresses camera 1 in the frame of camera 0: its position is the
    // centre c of camera 1, and its rotation turns the second ray into d1.
    const MatrixTH inv(MatrixTH(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]).inverse());
    const Vector c = inv.getVectorPos();
    const Vector d1 = inv.getMatrixRot() * vec({x1[0], x1[1], 1});
    const Eigen::Vector3d e0(x0[0], x0[1], 1), e1(d1[0], d1[1], d1[2]), ec(c[0], c[1], c[2]);
    Eigen::Matrix<double, 3, 2> a;
    // Asking l0 e0 = c + l1 e1 gives three equations for two unknowns. The least-squares residual
    // is p1 - p0 up to sign, so minimising it yields the closest points.
    a << e0, -e1;
    const Eigen::Vector2d l = a.colPivHouseholderQr().solve(ec);
    p0 = l[0] * e0;
    p1 = ec + l[1] * e1;
}

const Vector kIntersectionTestTx = vec({0.03, -0.35, 0.02, 420, -5, 60});

}  // namespace

TEST(IntersectTest, MeetingRaysGiveThePointAndNoGap)
{
    const double points[][3] = {{0, 0, 1500}, {-200, 150, 2500}, {350, -80, 900}, {10, 20, 4000}};
    for (const auto& p : points) {
        const Vector x = vec({p[0], p[1], p[2]});
        Vector result(3), gap(3);
        ASSERT_TRUE(vis::intersect(result, unitOf(x), unitOf(inCam1(kIntersectionTestTx, x)),
                                   kIntersectionTestTx, &gap));
        // The tolerance grows with depth, from 9e-7 at depth 900 to 4e-6 at depth 4000, because
        // rounding errors scale with the coordinates.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], result[i], 1e-9 * p[2]);
        EXPECT_LT(gap.length(), 1e-9 * p[2]);
    }
}

// Skew rays: the midpoint of the common perpendicular and the gap from ray 0
// to ray 1, against a least-squares solution of the two ray parameters.
TEST(IntersectTest, SkewRaysGiveMidpointAndGap)
{
    const double units[][4] = {
        {0.01, 0.02, -0.2, 0.03}, {-0.1, 0.05, -0.3, 0.06}, {0.2, -0.1, -0.05, -0.08}};
    for (const auto& u : units) {
        const Vector x0 = vec({u[0], u[1]}), x1 = vec({u[2], u[3]});
        Eigen::Vector3d p0, p1;
        closestPoints(x0, x1, kIntersectionTestTx, p0, p1);
        Vector result, gap;  // empty outputs are sized
        ASSERT_TRUE(vis::intersect(result, x0, x1, kIntersectionTestTx, &gap));
        ASSERT_EQ(3, result.getSize());
        // The order matters for the sign: the gap runs from ray 0 to ray 1.
        const Eigen::Vector3d mid = 0.5 * (p0 + p1), g = p1 - p0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(mid[i], result[i], 1e-8);
            EXPECT_NEAR(g[i], gap[i], 1e-8);
        }
        // Guards the test data: with rays that nearly meet, the gap comparison would prove little.
        EXPECT_GT(gap.length(), 1e-3);
    }
}

TEST(IntersectTest, ParallelRaysWriteNothing)
{
    // No rotation and a shift of -300 put camera 1 at (300, 0, 0), so equal unit points give
    // parallel rays.
    const Vector tx = vec({0, 0, 0, -300, 0, 0});
    Vector result = vec({7, 8, 9}), gap = vec({1, 2, 3});
    // The outputs are prefilled to show that a false return leaves the caller's values in place.
    EXPECT_FALSE(vis::intersect(result, vec({0, 0}), vec({0, 0}), tx, &gap));
    EXPECT_EQ(9, result[2]);
    EXPECT_EQ(3, gap[2]);

    // 1 - k^2 = x^2 / (1 + x^2) for the rays (0, 0, 1) and (x, 0, 1).
    EXPECT_FALSE(vis::intersect(result, vec({0, 0}), vec({-0.99e-6, 0}), tx, nullptr));
    // The two x values straddle a limit of about 1e-12 on 1 - k^2: 0.99e-6 squared is 0.98e-12,
    // 1.01e-6 squared is 1.02e-12. The accepted rays meet at depth 300 / 1.01e-6, about 2.97e8.
    ASSERT_TRUE(vis::intersect(result, vec({0, 0}), vec({-1.01e-6, 0}), tx, nullptr));
    EXPECT_GT(result[2], 1e8);
}

// No depth test: a point behind both cameras comes out as the formulas give it.
TEST(IntersectTest, PointBehindTheCameras)
{
    const Vector x = vec({100, 50, -2000});
    Vector result(3);
    ASSERT_TRUE(vis::intersect(result, unitOf(x), unitOf(inCam1(kIntersectionTestTx, x)),
                               kIntersectionTestTx, nullptr));
    EXPECT_NEAR(-2000, result[2], 1e-6);
}

TEST(IntersectTest, SizeErrors)
{
    Vector result(3);
    expectError(
        [&] {
            vis::intersect(result, vec({0}), vec({0, 0}), kIntersectionTestTx, nullptr);
        },
        "bad parameter size");
    expectError(
        [&] {
            vis::intersect(result, vec({0, 0}), vec({0, 0, 1}), kIntersectionTestTx, nullptr);
        },
        "bad parameter size");
    expectError(
        [&] {
            vis::intersect(result, vec({0, 0}), vec({0, 0}), Vector(5), nullptr);
        },
        "bad parameter size");
}
