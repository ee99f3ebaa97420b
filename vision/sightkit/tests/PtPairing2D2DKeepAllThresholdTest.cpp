#include "vision/sightkit/PtPairing2D2DKeepAll.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::pinholeCamera;
using vistest::vec;

// The owner reads the threshold and changes it between frames; the next pair
// uses the new value.
TEST(PtPairing2D2DKeepAllThreshold, ReadableAndWritableBetweenPairings)
{
    vis::PtPairing2D2DKeepAll pairing;
    EXPECT_EQ(0.2, pairing.getThreshold());
    EXPECT_EQ(1.5, vis::PtPairing2D2DKeepAll(1.5).getThreshold());

    // Identical cameras side by side: epipolar lines are image rows.
    pairing.setCaptors(pinholeCamera(), pinholeCamera(), vec({0, 0, 0, -300, 0, 0}));
    pairing._points0 = {vec({100, 300})};
    pairing._points1 = {vec({50, 300.15}), vec({60, 300.5}), vec({70, 301.2})};
    pairing.pair();
    EXPECT_EQ((std::vector<unsigned int>{0}), pairing._pairs0[0]);

    pairing.setThreshold(0.6);
    EXPECT_EQ(0.6, pairing.getThreshold());
    pairing.pair();
    EXPECT_EQ((std::vector<unsigned int>{0, 1}), pairing._pairs0[0]);
    EXPECT_EQ((std::vector<unsigned int>{0}), pairing._pairs1[1]);

    // Copies keep the threshold.
    const vis::PtPairing2D2DKeepAll copy(pairing);
    EXPECT_EQ(0.6, copy.getThreshold());
    pairing.setThreshold(0.1);
    pairing.pair();
    EXPECT_TRUE(pairing._pairs0[0].empty());
}
