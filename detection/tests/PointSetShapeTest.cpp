/*
 * Checks the bounding box, the inertia ellipsoid and its rescaling on point sets with known
 * answers. The corners of a 4 x 2 x 1 box, straight and turned, go through both fits, and the
 * ellipsoid found is then passed to dimensionEllipsoid, which scales it in place. Both results
 * hold three sizes, the centre and three Euler angles; the box has a tenth element. The last test
 * fixes which refusal wins when several apply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "detection/PointSetShape.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixR.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using testsupport::vec;

// Corners of a 4 x 2 x 1 box centred at c, turned by R about its centre.
std::vector<Vector> pstCorners(const MatrixR& R, const Vector& c)
{
    std::vector<Vector> out;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs: i = 5 gives (2, -1, 0.5).
        const Vector q = vec({i & 1 ? 2.0 : -2.0, i & 2 ? 1.0 : -1.0, i & 4 ? 0.5 : -0.5});
        out.push_back(c + R * q);
    }
    return out;
}

// Compares the slice of v that starts at from and is as long as want.
void pstExpectNear(const Vector& v, int from, const Vector& want, double tol)
{
    for (unsigned int i = 0; i < want.size(); ++i)
        EXPECT_NEAR(v[from + static_cast<int>(i)], want[i], tol) << from + static_cast<int>(i);
}

TEST(PointSetShape, AxisAlignedAndTurnedBox)
{
    const Vector centre = vec({10, 0, 0});
    const MatrixR turn(Euler(0.4, -0.3, 1.1));
    for (const MatrixR& R : {MatrixR(), turn}) {
        const auto pts = pstCorners(R, centre);
        Vector box;
        boundingBox(pts, box);
        ASSERT_EQ(box.size(), 10u);
        pstExpectNear(box, 0, vec({4, 2, 1}), 1e-9);
        pstExpectNear(box, 3, centre, 1e-9);
        EXPECT_EQ(box[9], 0.0);

        Vector e;
        inertiaEllipsoid(pts, e);
        ASSERT_EQ(e.size(), 9u);
        // Semi-axes, where the box holds full lengths: 2 against 4.
        pstExpectNear(e, 0, vec({2, 1, 0.5}), 1e-9);
        pstExpectNear(e, 3, centre, 1e-9);
        // The frame's axes are the box's up to the sign of each.
        for (const Vector& v : {e, box}) {
            const MatrixR F(Euler(v(6, 3)));
            for (int axis = 0; axis < 3; ++axis) {
                double dot = 0.0;
                for (int r = 0; r < 3; ++r) dot += F[r][axis] * R[r][axis];
                // An axis may come out reversed, so the dot product can be 1 or -1.
                EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << axis;
            }
        }

        Vector scaled = e;
        dimensionEllipsoid(pts, 1.0, scaled);
        // Each corner lies at normalised distance 1 + 1 + 1 = 3, so taking in all of them scales
        // the semi-axes by the root of 3.
        pstExpectNear(scaled, 0, vec({2 * std::sqrt(3.0), std::sqrt(3.0), 0.5 * std::sqrt(3.0)}),
                      1e-9);
        // Zero tolerance: scaling must leave centre and angles untouched.
        pstExpectNear(scaled, 3, e(3, 6), 0.0);
    }
}

TEST(PointSetShape, DimensionEllipsoidDistinctDistances)
{
    // Unit sphere at the origin: normalised distances 1, 1, 4 give the set {1, 4}.
    const Vector unit = vec({1, 1, 1, 0, 0, 0, 0, 0, 0});
    const std::vector<Vector> pts = {vec({1, 0, 0}), vec({0, -1, 0}), vec({0, 0, 2})};
    const struct {
        double p, scale;
    } cases[] = {{0.5, 1.0}, {0.99, 1.0}, {1.0, 2.0}, {1e-9, 1.0}};
    for (const auto& c : cases) {
        Vector e = unit;
        dimensionEllipsoid(pts, c.p, e);
        pstExpectNear(e, 0, vec({c.scale, c.scale, c.scale}), 1e-15);
        EXPECT_EQ(unit[0], 1.0);  // the caller's copy is untouched
    }
}

TEST(PointSetShape, RefusalsInOrder)
{
    const std::vector<Vector> pts = {vec({1, 0, 0}), vec({0, 1, 0}), vec({0, 0, 1})};
    const Vector good = vec({1, 1, 1, 0, 0, 0, 0, 0, 0});
    const std::string pct = "Invalid percentage, must be included in ]0,1]";
    const std::string size = "Invalid Ellipsoid parameters size";
    const std::string singular = "Can't process, singular ellipsoid parameter";
    // Rows with several faults fix the order: percentage, parameter size, singular axes, empty
    // set. NaN fails every comparison, so the range check has to catch it too.
    const struct {
        std::vector<Vector> points;
        double p;
        Vector e;
        std::string message;
    } cases[] = {
        {{}, 0.0, Vector(), pct},
        {pts, 1.5, good, pct},
        {pts, -0.1, good, pct},
        {pts, std::numeric_limits<double>::quiet_NaN(), good, pct},
        {{}, 0.5, Vector(8), size},
        {pts, 0.5, vec({1, 1, 1, 0, 0, 0, 0, 0, 0, 0}), size},
        {{}, 0.5, vec({1, 0, 0, 0, 0, 0, 0, 0, 0}), singular},
        {pts, 0.5, vec({1, 1, 0, 0, 0, 0, 0, 0, 0}), singular},
        {{}, 0.5, good, "Can't process, empty point set"},
    };
    for (const auto& c : cases) {
        // A copy, because the function takes the ellipsoid by reference to change it.
        Vector e = c.e;
        EXPECT_TRUE(raises([&] { dimensionEllipsoid(c.points, c.p, e); }, c.message))
            << c.message;
    }

    Vector out;
    const std::vector<Vector> two = {vec({0, 0, 0}), vec({1, 0, 0})};
    EXPECT_TRUE(raises([&] { inertiaEllipsoid(two, out); }, "Vector number must exceed or equal 3"));
    EXPECT_TRUE(raises([&] { boundingBox(two, out); }, "Vector number must exceed or equal 3"));
}

}  // namespace
