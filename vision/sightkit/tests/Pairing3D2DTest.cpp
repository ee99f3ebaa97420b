/*
 * Checks the one-to-one assignment of projected 3D points to 2D observations by Pairing3D2D. Each
 * test adds points and observations to a fixture that already has its projection set, runs
 * computeAssignment, then queries the result from both sides by index, where indices follow the
 * order of adding. The queries depend on that order of calls: a change to the data or projection
 * makes them throw until the assignment is computed again.
 */
#include "vision/sightkit/Pairing3D2D.h"

#include <cmath>
#include <stdexcept>

#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::pinholeCamera;
using vistest::vec;

namespace {

constexpr unsigned kPairing3D2DTestNone = vis::Pairing3D2D::kNoIndex;

// Camera-frame point whose pinhole pixel is (u, v) at depth 1000.
Vector pairing3D2DTestPointAt(double u, double v)
{
    // Inverts u = 1500 X/Z + 640 and v = 1510 Y/Z + 512 at Z = 1000: pixel (300, 200) gives X =
    // -226.67 and Y = -206.62.
    return vec({(u - 640) / 1500 * 1000, (v - 512) / 1510 * 1000, 1000});
}

struct Pairing3D2DTest : ::testing::Test {
    vis::Pairing3D2D pairing;
    // The identity pose makes absolute and camera frames coincide, so the helper's points can be
    // added as they are.
    void SetUp() override { pairing.setProjParams(MatrixTH(), pinholeCamera()); }
};

}  // namespace

TEST_F(Pairing3D2DTest, NearObservationWithinTheGate)
{
    // The default gate must lie between the 3 px and 20 px distances used below.
    EXPECT_EQ(15.0, pairing.getGateSize());
    pairing.addPoint3D(pairing3D2DTestPointAt(300, 200));
    pairing.addObs2D(vec({320, 200}));  // 20 px
    pairing.addObs2D(vec({303, 200}));  // 3 px
    pairing.computeAssignment();
    EXPECT_EQ(1u, pairing.getObsIdx(0));
    EXPECT_EQ(0u, pairing.getPoint3DIdx(1));
    EXPECT_EQ(kPairing3D2DTestNone, pairing.getPoint3DIdx(0));
}

TEST_F(Pairing3D2DTest, TwoPointsCompeteForOneObservation)
{
    pairing.addPoint3D(pairing3D2DTestPointAt(300, 200));
    pairing.addPoint3D(pairing3D2DTestPointAt(305, 204));
    // It is 7.8 px from point 0 and 1.4 px from point 1, both within the gate, so the cost decides
    // and not the order of adding.
    pairing.addObs2D(vec({306, 205}));
    pairing.computeAssignment();
    EXPECT_EQ(kPairing3D2DTestNone, pairing.getObsIdx(0));
    EXPECT_EQ(0u, pairing.getObsIdx(1));
    EXPECT_EQ(1u, pairing.getPoint3DIdx(0));
}

// Predicted points against a shuffled set of detections with extra ones.
TEST_F(Pairing3D2DTest, MoreObservationsThanPoints)
{
    const double uv[][2] = {{100, 100}, {400, 120}, {700, 500}, {1000, 900}, {250, 800}};
    for (const auto& p : uv) pairing.addPoint3D(pairing3D2DTestPointAt(p[0], p[1]));
    const int order[] = {3, 0, 4, 1, 2};
    // Taking index 0, it moves the true detections to slot + 1: observation 1 is the image of
    // point order[0] = 3, at (1002, 899), about 2.2 px off.
    pairing.addObs2D(vec({900, 100}));  // spurious
    for (int k : order) pairing.addObs2D(vec({uv[k][0] + 2, uv[k][1] - 1}));
    pairing.addObs2D(vec({600, 300}));  // spurious
    pairing.computeAssignment();
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(static_cast<unsigned>(slot + 1), pairing.getObsIdx(order[slot]));
        EXPECT_EQ(static_cast<unsigned>(order[slot]), pairing.getPoint3DIdx(slot + 1));
    }
    EXPECT_EQ(kPairing3D2DTestNone, pairing.getPoint3DIdx(0));
    EXPECT_EQ(kPairing3D2DTestNone, pairing.getPoint3DIdx(6));
}

TEST_F(Pairing3D2DTest, BeyondTheGateNothingIsReported)
{
    pairing.addPoint3D(pairing3D2DTestPointAt(300, 200));
    pairing.addPoint3D(pairing3D2DTestPointAt(800, 600));
    pairing.addObs2D(vec({400, 200}));
    // Each observation is 100 px from its closest point, so no pair fits the gate.
    pairing.addObs2D(vec({800, 700}));
    pairing.computeAssignment();
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(kPairing3D2DTestNone, pairing.getObsIdx(i));
        EXPECT_EQ(kPairing3D2DTestNone, pairing.getPoint3DIdx(i));
    }
}

// The gate applies strictly at query time; changing it keeps the assignment.
TEST_F(Pairing3D2DTest, GateAtQueryTime)
{
    pairing.addPoint3D(pairing3D2DTestPointAt(300, 200));
    pairing.addObs2D(vec({306, 208}));  // 10 px
    pairing.computeAssignment();
    EXPECT_EQ(0u, pairing.getObsIdx(0));
    pairing.setGateSize(9.0);
    EXPECT_EQ(kPairing3D2DTestNone, pairing.getObsIdx(0));
    pairing.setGateSize(20.0);
    EXPECT_EQ(0u, pairing.getObsIdx(0));
}

TEST_F(Pairing3D2DTest, StaleResultsAreRefused)
{
    expectError([&] { pairing.getObsIdx(0); }, "Call computeAssignement before use");
    pairing.addPoint3D(pairing3D2DTestPointAt(300, 200));
    pairing.addObs2D(vec({301, 200}));
    pairing.computeAssignment();
    expectError([&] { pairing.getObsIdx(1); }, "Invalid point3D index");
    expectError([&] { pairing.getPoint3DIdx(1); }, "Invalid observation index");
    // Index 0 is still in range; the query is refused because the new observation made the
    // assignment stale.
    pairing.addObs2D(vec({500, 200}));
    expectError([&] { pairing.getPoint3DIdx(0); }, "Call computeAssignement before use");
    pairing.computeAssignment();
    // Setting equal values again also discards the result.
    pairing.setProjParams(MatrixTH(), pinholeCamera());
    expectError([&] { pairing.getObsIdx(0); }, "Call computeAssignement before use");

    pairing.reset2DData();
    EXPECT_EQ(0u, pairing.getNbObs2D());
    EXPECT_EQ(1u, pairing.getNbPoint3D());
    // With a point but no observation there is nothing to assign, and the failed call leaves the
    // queries refused.
    EXPECT_THROW(pairing.computeAssignment(), std::invalid_argument);
    expectError([&] { pairing.getObsIdx(0); }, "Call computeAssignement before use");
    pairing.resetAllData();
    EXPECT_EQ(0u, pairing.getNbPoint3D());

    expectError([&] { pairing.addPoint3D(vec({1, 2})); }, "Invalid Point3D vector size");
    expectError([&] { pairing.addObs2D(vec({1, 2, 3})); }, "Invalid Observation vector size");
    // The rejected vector was not stored.
    EXPECT_EQ(0u, pairing.getNbPoint3D());
}

TEST_F(Pairing3D2DTest, TimingsAtTraceLevel)
{
    pairing.addPoint3D(pairing3D2DTestPointAt(300, 200));
    pairing.addObs2D(vec({301, 200}));
    const vistest::LogCapture log(vis::g_pairing3D2DLogger);
    pairing.computeAssignment();
    ASSERT_EQ(3u, log.messages().size());
    // rfind with position 0 tests for a prefix only, since the timings that follow vary.
    EXPECT_EQ(0u, log.messages()[0].rfind("Munkres - Initialisation ", 0));
    EXPECT_EQ(0u, log.messages()[1].rfind("Munkres - Initialisation Matrice ", 0));
    EXPECT_EQ(0u, log.messages()[2].rfind("Munkres - Solve ", 0));
    EXPECT_EQ('\n', log.messages()[2].back());
}
