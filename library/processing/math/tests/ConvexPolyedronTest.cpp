/*
 * Tests a convex solid defined by planes (a, b, c, d), where a point is inside if ax + by + cz + d
 * <= 0 within a tolerance. Corners are found as intersections of three planes when they are first
 * asked for, kept, and found again after a further plane is added. Bounding box, volume estimate
 * and face outlines build on those corners. The shapes have known answers, mainly cubes, a
 * tetrahedron and a pyramid, and a separate fixture reads the log messages that the calculations
 * emit.
 */
#include "library/processing/math/ConvexPolyedron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "library/processing/math/MathError.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::vec;

// Axis-aligned box [lo, hi]^3 given by its six planes (normals outward).
ConvexPolyedron box(double lo, double hi)
{
    ConvexPolyedron p;
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<double> up(4, 0.0), down(4, 0.0);
        // The upper face is x - hi <= 0 and the lower one -x + lo <= 0, so the planes alternate
        // upper and lower for each axis in turn.
        up[axis] = 1.0;
        up[3] = -hi;
        down[axis] = -1.0;
        down[3] = lo;
        p.addPlane(vec(up));
        p.addPlane(vec(down));
    }
    return p;
}

// The unit cube from corner points: each face's points ordered so that
// (p2 - p1) x (p3 - p1) points out, every face moved inward by offset.
ConvexPolyedron cubeFromPoints(double offset)
{
    ConvexPolyedron p;
    const std::vector<std::vector<std::vector<double>>> faces = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},  // z = 0
        {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}},  // z = 1
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},  // y = 0
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}},  // y = 1
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},  // x = 0
        {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}},  // x = 1
    };
    for (const auto& f : faces) {
        p.addPlane(vec(f[0]), vec(f[1]), vec(f[2]), offset);
    }
    return p;
}

// Counts matches instead of stopping at the first, so the default also fails when a corner is
// listed twice.
bool hasVertex(const std::vector<Vector>& tops, const Vector& v, int times = 1)
{
    int found = 0;
    for (const auto& t : tops) {
        found += t.equals(v, 1e-12);
    }
    return found == times;
}

std::vector<Vector> corners(double lo, double hi)
{
    std::vector<Vector> all;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the end for x, y and z: i = 5 gives (hi, lo, hi).
        all.push_back(vec({i & 1 ? hi : lo, i & 2 ? hi : lo, i & 4 ? hi : lo}));
    }
    return all;
}

// Captures the messages of the "Math" logger down to trace level.
class ConvexPolyedronLogTest : public ::testing::Test {
protected:
    bool logged(const std::string& message) const { return _capture.count(message) > 0; }

private:
    // googletest builds a new fixture for each test, so capturing starts before the test body and
    // holds nothing from another test.
    testsupport::LogCapture _capture{"Math"};
};

template <class F>
void expectError(F&& call, const std::string& message)
{
    testsupport::expectError<MathError>(std::forward<F>(call), message);
}

}  // namespace

TEST(ConvexPolyedronTest, UnitCubeVerticesAndContainment)
{
    ConvexPolyedron cube = box(0.0, 1.0);
    EXPECT_EQ(6u, cube.getNbPlanes());
    EXPECT_EQ(8u, cube.getNbTops());
    const std::vector<Vector> tops = cube.getTops();
    for (const auto& c : corners(0.0, 1.0)) {
        EXPECT_TRUE(hasVertex(tops, c)) << c;
    }
    // A corner lies on three faces at once and still counts as inside.
    EXPECT_TRUE(cube.contain(1.0, 1.0, 1.0));
    EXPECT_TRUE(cube.contain(vec({0.5, 0.5, 0.5})));
    EXPECT_FALSE(cube.contain(vec({1.1, 0.5, 0.5})));

    Vector lo(3), hi(3);
    cube.computeBoundingBox(lo, hi);
    EXPECT_TRUE(lo == vec({0, 0, 0}));
    EXPECT_TRUE(hi == vec({1, 1, 1}));
}

TEST(ConvexPolyedronTest, VolumeOfBoxesAndErrorBound)
{
    ConvexPolyedron cube = box(0.0, 1.0);
    double maxErr = -1.0;
    EXPECT_DOUBLE_EQ(1.0, cube.computeVolumeAndMaxErr(maxErr, 0.5));
    // Step 0.5 puts 3 samples on each axis, 27 in all. The volume counts all of them as inside,
    // 27/27 of the box; the bound, in percent, is half the share of the 26 that lie on the
    // surface, about 48.
    EXPECT_DOUBLE_EQ(50.0 * 26.0 / 27.0, maxErr);  // only the centre is interior
    EXPECT_DOUBLE_EQ(1.0, cube.computeVolume(0.5));
    EXPECT_DOUBLE_EQ(8.0, box(-1.0, 1.0).computeVolume(0.25));

    // Tetrahedron x, y, z >= 0, x + y + z <= 1: the estimate is within its
    // own error bound of 1/6.
    ConvexPolyedron tetra;
    tetra.addPlane(vec({-1, 0, 0, 0}));
    tetra.addPlane(vec({0, -1, 0, 0}));
    tetra.addPlane(vec({0, 0, -1, 0}));
    tetra.addPlane(vec({1, 1, 1, -1}));
    EXPECT_EQ(4u, tetra.getNbTops());
    const double volume = tetra.computeVolumeAndMaxErr(maxErr, 0.02);
    const double errorPercent = 100.0 * std::fabs(volume - 1.0 / 6.0) / (1.0 / 6.0);
    // The lower limit shows that the estimate really is off, so that staying within the bound
    // below means something.
    EXPECT_GT(errorPercent, 0.5);
    EXPECT_LE(errorPercent, maxErr);
}

TEST(ConvexPolyedronTest, NonPositiveStepIsRefused)
{
    ConvexPolyedron cube = box(0.0, 1.0);
    double maxErr = 0.0;
    // NaN is listed because it is neither positive nor <= 0; a check for step <= 0 alone would
    // miss it.
    for (const double step : {0.0, -0.5, std::numeric_limits<double>::quiet_NaN()}) {
        expectError([&] { cube.computeVolume(step); },
                    "ConvexPolyedron::computeVolume : Bad step value.");
        expectError([&] { cube.computeVolumeAndMaxErr(maxErr, step); },
                    "ConvexPolyedron::computeVolumeAndMaxErr : Bad step value.");
    }
}

TEST(ConvexPolyedronTest, PlanesThroughPointsWithOffset)
{
    for (const double offset : {0.0, 0.1}) {
        ConvexPolyedron cube = cubeFromPoints(offset);
        const std::vector<Vector> tops = cube.getTops();
        ASSERT_EQ(8u, tops.size()) << offset;
        // An inward shift of 0.1 on every face leaves a cube from 0.1 to 0.9, still with eight
        // corners.
        for (const auto& c : corners(offset, 1.0 - offset)) {
            EXPECT_TRUE(hasVertex(tops, c)) << offset << " " << c;
        }
    }
    // Through p1, outward normal (0, 0, -1) unnormalised.
    ConvexPolyedron one;
    // (0, 3, 0) x (1, 0, 0) = (0, 0, -3), and d = -n.p1 = 6. The plane is stored with that length,
    // not scaled to 1.
    one.addPlane(vec({0, 0, 2}), vec({0, 3, 2}), vec({1, 0, 2}), 0.0);
    EXPECT_TRUE(one.getPlane(0) == vec({0, 0, -3, 6}));

    // Collinear points: normal 0, every point accepted.
    for (const double offset : {0.0, 1.0}) {
        ConvexPolyedron flat;
        // A zero normal has no length to divide by when the offset is applied, so this case must
        // not produce NaN, which would make every containment test fail.
        flat.addPlane(vec({0, 0, 0}), vec({1, 1, 1}), vec({2, 2, 2}), offset);
        EXPECT_TRUE(flat.contain(5.0, -7.0, 3.0));
        EXPECT_EQ(0.0, flat.getPlane(0)[0]);
    }
}

TEST(ConvexPolyedronTest, PyramidRepeatsItsApex)
{
    ConvexPolyedron pyramid;
    pyramid.addPlane(vec({0, 0, -1, 0}));  // base z = 0 over [-1, 1]^2, apex (0, 0, 1)
    pyramid.addPlane(vec({1, 0, 1, -1}));
    pyramid.addPlane(vec({-1, 0, 1, -1}));
    pyramid.addPlane(vec({0, 1, 1, -1}));
    pyramid.addPlane(vec({0, -1, 1, -1}));
    const std::vector<Vector> tops = pyramid.getTops();
    EXPECT_EQ(8u, tops.size());
    // Four slanted planes meet at the apex, and each of the 4 ways to pick three of them yields it
    // again. With the four base corners that makes 8 entries, so the count is not the number of
    // distinct corners.
    EXPECT_TRUE(hasVertex(tops, vec({0, 0, 1}), 4));
    EXPECT_EQ(4u, pyramid.getTopsOnPlane(0).size());
}

TEST(ConvexPolyedronTest, FaceVerticesRunClockwiseSeenFromOutside)
{
    ConvexPolyedron cube = box(0.0, 1.0);
    for (unsigned int p = 0; p < 6; ++p) {
        const std::vector<Vector> face = cube.getTopsOnPlane(p);
        ASSERT_EQ(4u, face.size()) << p;
        // The first three entries of a plane are its normal, and the fourth is the constant used
        // in the distance check below.
        const Vector normal = cube.getPlane(p)(0, 3);
        Vector centre(3);
        for (const auto& v : face) {
            centre += v;
            EXPECT_NEAR(0.0, normal.dot(v) + cube.getPlane(p)[3], 1e-12);
        }
        centre /= 4.0;
        for (std::size_t i = 0; i < 4; ++i) {
            // For neighbours that run clockwise seen from outside, the cross product of their arms
            // from the centre points against the outward normal. The modulo closes the loop from
            // the last corner to the first.
            const Vector turn = (face[i] - centre).cross(face[(i + 1) % 4] - centre);
            EXPECT_LT(turn.dot(normal), 0.0) << "plane " << p << " vertex " << i;
        }
    }
}

TEST(ConvexPolyedronTest, VerticesKeepTheirToleranceUntilAPlaneIsAdded)
{
    ConvexPolyedron cube = box(0.0, 1.0);
    EXPECT_EQ(8u, cube.getNbTops());
    // Every corner has the value 0 on its own three planes, and 0 exceeds -0.1. The corners
    // already found are kept all the same; only the next addPlane discards them, and the search
    // then uses the new tolerance and finds none.
    cube.setEpsilon(-0.1);  // rejects every point on a face
    EXPECT_EQ(-0.1, cube.getEpsilon());
    EXPECT_EQ(8u, cube.getNbTops());
    cube.addPlane(vec({1, 0, 0, -2}));  // redundant
    EXPECT_EQ(0u, cube.getNbTops());

    ConvexPolyedron copy = box(0.0, 1.0);
    // The constant object is copied before the cut, so its plane list must not grow along with the
    // other one.
    const ConvexPolyedron original = copy;
    copy.addPlane(vec({1, 1, 1, -1}));
    EXPECT_EQ(7u, copy.getNbPlanes());
    EXPECT_EQ(6u, original.getNbPlanes());
}

TEST(ConvexPolyedronTest, Failures)
{
    ConvexPolyedron empty;
    ConvexPolyedron cube = box(0.0, 1.0);
    Vector lo(3), hi(3), shortVector(2);
    double maxErr = 0.0;
    expectError(
        [&] {
            empty.addPlane(vec({1, 0, 0}));
        },
        "ConvexPolyedron::addPlane : Bad vector size.");
    expectError(
        [&] {
            empty.addPlane(vec({0, 0, 0}), vec({1, 0}), vec({0, 1, 0}), 0.0);
        },
        "ConvexPolyedron::addPlane : Bad vector size.");
    // Six planes have the indices 0 to 5, so 6 is the first invalid one; likewise 8 for the
    // corners below.
    expectError([&] { cube.getPlane(6); },
                "ConvexPolyedron::getPlane : Plane not in _listOfPlanes !");
    expectError([&] { empty.contain(0.0, 0.0, 0.0); },
                "ConvexPolyedron::contain : Liste of plane is empty.");
    expectError([&] { cube.contain(shortVector); }, "ConvexPolyedron::contain : Bad vector size.");
    expectError([&] { cube.getTop(8); },
                "ConvexPolyedron::getTop : Vertex not in _listOfVertices !");
    expectError([&] { cube.getTopsOnPlane(6); },
                "ConvexPolyedron::getTopsOnPlane : Plane not in _listOfPlanes !");
    expectError([&] { empty.computeBoundingBox(lo, hi); },
                "ConvexPolyedron::computeBoundingBox : Liste of plane is empty.");
    // The volume is estimated inside the bounding box, so a missing plane list is reported under
    // that method's name.
    expectError([&] { empty.computeVolume(0.5); },
                "ConvexPolyedron::computeBoundingBox : Liste of plane is empty.");
    expectError([&] { cube.computeBoundingBox(lo, shortVector); },
                "ConvexPolyedron::computeBoundingBox : Bad vector size.");
    EXPECT_EQ(6u, cube.getNbPlanes());  // failed calls change nothing
    EXPECT_EQ(8u, cube.getNbTops());
    EXPECT_EQ(0u, empty.getNbPlanes());

    // Two planes are not an empty list, yet they have no corner, so a different message is
    // expected from the same step.
    ConvexPolyedron two;
    two.addPlane(vec({1, 0, 0, 0}));
    two.addPlane(vec({0, 1, 0, 0}));
    expectError([&] { two.computeVolumeAndMaxErr(maxErr, 0.5); },
                "ConvexPolyedron::computeBoundingBox : Le polyedre est vide.");
}

TEST_F(ConvexPolyedronLogTest, ProgressMessages)
{
    ConvexPolyedron two;
    two.addPlane(vec({1, 0, 0, 0}));
    EXPECT_TRUE(logged("addPlane : 1.x + 0.y + 0.z + 0 = 0 "));
    two.addPlane(vec({0, 1, 0, 0}));
    // Asking for the count is what triggers the calculation, so it has to come before the checks
    // of its messages.
    EXPECT_EQ(0u, two.getNbTops());
    EXPECT_TRUE(logged("Computing tops..."));
    EXPECT_TRUE(logged("  Number of planes < 3"));

    // Three planes meet in the single point (0, 0, 2.5). The region is unbounded, but one corner
    // is enough for it to be reported as a polyhedron.
    two.addPlane(vec({0, 0, 1, -2.5}));
    EXPECT_EQ(1u, two.getNbTops());
    EXPECT_TRUE(logged("  A polyedron is compute with 1 verticies"));

    ConvexPolyedron cube = box(0.0, 1.0);
    double maxErr = 0.0;
    cube.computeVolumeAndMaxErr(maxErr, 0.5);
    for (const char* m :
         {"  A polyedron is compute with 8 verticies", "Computing volume and max error...",
          "  in/tot = 1%", "  bounding box = 1", "  estimate volume = 1"}) {
        EXPECT_TRUE(logged(m)) << m;
    }
    cube.computeVolume(0.5);
    EXPECT_TRUE(logged("Computing volume..."));

    ConvexPolyedron none = box(0.0, 1.0);
    // The box demands x >= 0, so no intersection point satisfies all seven planes; that is
    // reported in the log and by a count of zero, without an exception.
    none.addPlane(vec({1, 0, 0, 1}));  // x <= -1: nothing left
    EXPECT_EQ(0u, none.getNbTops());
    EXPECT_TRUE(logged("  An empty polyedron is compute"));
}
