#include "vision/sightkit/PtPairing2D2DKeepAll.h"

#include <cmath>

#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::pinholeCamera;
using vistest::vec;

namespace {

// Identical cameras side by side: epipolar lines are image rows.
struct Rowwise : ::testing::Test {
    vis::PtPairing2D2DKeepAll pairing;
    void SetUp() override
    {
        pairing.setCaptors(pinholeCamera(), pinholeCamera(), vec({0, 0, 0, -300, 0, 0}));
    }
};

}  // namespace

TEST_F(Rowwise, DefaultThresholdIsInclusive)
{
    pairing._points0 = {vec({100, 300})};
    pairing._points1 = {vec({50, 300.19}), vec({60, 300.21}), vec({70, 299.85})};
    pairing.pair();
    ASSERT_EQ(1u, pairing._pairs0.size());
    EXPECT_EQ((std::vector<unsigned int>{0, 2}), pairing._pairs0[0]);

    // A point exactly at the threshold distance is a candidate.
    Vector line(3);
    pairing.getEpLine(pairing._points0[0], line);
    const double d = std::fabs(line[0] * 60 + line[1] * 300.21 + line[2]);
    vis::PtPairing2D2DKeepAll exact(d);
    exact.setCaptors(pinholeCamera(), pinholeCamera(), vec({0, 0, 0, -300, 0, 0}));
    exact._points0 = pairing._points0;
    exact._points1 = pairing._points1;
    exact.pair();
    EXPECT_EQ((std::vector<unsigned int>{0, 1, 2}), exact._pairs0[0]);
}

TEST_F(Rowwise, SharedCandidateListsBothInIncreasingOrder)
{
    pairing._points0 = {vec({100, 300}), vec({400, 500}), vec({200, 300.1})};
    pairing._points1 = {vec({50, 300.05}), vec({10, 700})};
    pairing.pair();
    EXPECT_EQ((std::vector<unsigned int>{0}), pairing._pairs0[0]);
    EXPECT_TRUE(pairing._pairs0[1].empty());
    EXPECT_EQ((std::vector<unsigned int>{0}), pairing._pairs0[2]);
    EXPECT_EQ((std::vector<unsigned int>{0, 2}), pairing._pairs1[0]);
    EXPECT_TRUE(pairing._pairs1[1].empty());

    pairing._points1.clear();
    pairing.pair();
    ASSERT_EQ(3u, pairing._pairs0.size());
    for (const auto& list : pairing._pairs0) EXPECT_TRUE(list.empty());
    EXPECT_TRUE(pairing._pairs1.empty());
}

// Lines are normalised, and each direction's line holds the partners.
TEST(PtPairing2D2DKeepAllTest, NormalisedLinesInBothImages)
{
    const Vector cam0 = pinholeCamera();
    const Vector cam1 = vec({1400, 1410, 620, 500, 0, 0, 0, 0, 0, 0});
    const Vector tx = vec({0.02, -0.3, 0.01, 400, 3, 50});
    vis::PtPairing2D2DKeepAll pairing;
    pairing.setCaptors(cam0, cam1, tx);
    // Point (100, -50, 1600) of camera 0 seen in both images.
    const Vector p0 = vec({1500 * 100 / 1600.0 + 640, 1510 * -50 / 1600.0 + 512});
    Vector line1(3), line0(3);
    pairing.getEpLine(p0, line1);
    EXPECT_NEAR(1.0, line1[0] * line1[0] + line1[1] * line1[1], 1e-12);
    // Any point of that line, taken back to image 0, has p0 on its line.
    const Vector q = vec({300, -(line1[0] * 300 + line1[2]) / line1[1]});
    pairing.getEpLineSecond(q, line0);
    EXPECT_NEAR(1.0, line0[0] * line0[0] + line0[1] * line0[1], 1e-12);
    EXPECT_NEAR(0.0, line0[0] * p0[0] + line0[1] * p0[1] + line0[2], 1e-6);
}

// The same sensor again keeps its lines; any changed value (a camera's or the
// transform's) gives the new sensor's lines, and going back gives the first.
TEST(PtPairing2D2DKeepAllTest, EachNewSensorGivesItsOwnLines)
{
    const Vector cam1 = vec({1400, 1410, 620, 500, 0, 0, 0, 0, 0, 0});
    const Vector tx = vec({0.02, -0.3, 0.01, 400, 3, 50});
    Vector otherCam = cam1, otherTx = tx;
    otherCam[2] = 621;
    otherTx[5] = 51;
    const Vector p0 = vec({700, 400});
    auto lineOf = [&](vis::PtPairing2D2DKeepAll& pairing) {
        Vector line(3);
        pairing.getEpLine(p0, line);
        return line;
    };
    auto freshLine = [&](const Vector& cam, const Vector& t) {
        vis::PtPairing2D2DKeepAll fresh;
        fresh.setCaptors(pinholeCamera(), cam, t);
        return lineOf(fresh);
    };
    vis::PtPairing2D2DKeepAll pairing;
    const struct {
        const Vector& cam;
        const Vector& t;
    } sensors[] = {{cam1, tx}, {cam1, tx}, {otherCam, tx}, {otherCam, otherTx}, {cam1, tx}};
    for (const auto& s : sensors) {
        pairing.setCaptors(pinholeCamera(), s.cam, s.t);
        const Vector line = lineOf(pairing), expected = freshLine(s.cam, s.t);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(expected[i], line[i]);
    }
    EXPECT_NE(freshLine(cam1, tx)[2], freshLine(otherCam, tx)[2]);
    EXPECT_NE(freshLine(otherCam, tx)[2], freshLine(otherCam, otherTx)[2]);
}

// Before setCaptors F is zero: pairing is refused, and the lines of a zero F
// are no numbers, so nothing would be a candidate.
TEST(PtPairing2D2DKeepAllTest, RefusedBeforeSetCaptors)
{
    vis::PtPairing2D2DKeepAll pairing;
    pairing._points0 = {vec({1, 2})};
    expectError([&] { pairing.pair(); }, "sensor parameters not initialized");
    Vector line(3);
    pairing.getEpLine(vec({1, 2}), line);
    EXPECT_TRUE(std::isnan(line[0]));

    expectError([&] { pairing.setCaptors(Vector(9), pinholeCamera(), Vector(6)); },
                "bad parameter size");
    expectError([&] { pairing.setCaptors(pinholeCamera(), pinholeCamera(), Vector(5)); },
                "bad parameter size");
    expectError([&] { pairing.pair(); }, "sensor parameters not initialized");
}

TEST_F(Rowwise, TraceListsEveryCandidate)
{
    pairing._points0 = {vec({100, 300}), vec({200, 300.1})};
    pairing._points1 = {vec({50, 300.05})};
    const vistest::LogCapture log(vis::g_sightKitLogger);
    pairing.pair();
    ASSERT_EQ(1u, log.messages().size());
    const std::string stars(63, '*');
    EXPECT_EQ(stars + "\nresults of PtPairing2D2DKeepAll::pair()\n" + stars +
                  "\npaired targets image 0 <-> image 1:\n  0 <-> 0\n  1 <-> 0\n"
                  "paired targets image 1 <-> image 0:\n  0 <-> 0\n  0 <-> 1\n",
              log.messages()[0]);
}
