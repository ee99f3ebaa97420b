/*
 * Checks the scan on a small synthetic image with known blob centres, and the script that replaces
 * the scan. The script outlives any one engine, so the second test calls clearScript before it
 * expects a real scan again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/scanpix/CScanpixEngine.h"

namespace {

// A dark 40 x 30 image with a 3 x 3 spot centred at (10, 8) and a 2 x 1 spot
// whose centre is (30.5, 20).
std::vector<unsigned char> twoSpots()
{
    std::vector<unsigned char> pixels(40 * 30, 5);
    for (int y = 7; y <= 9; ++y)
        for (int x = 9; x <= 11; ++x) pixels[y * 40 + x] = 200;
    // The brighter pixel sits in the middle of its spot, so the weighting leaves the centre at
    // (10, 8).
    pixels[8 * 40 + 10] = 250;
    pixels[20 * 40 + 30] = pixels[20 * 40 + 31] = 180;
    return pixels;
}

}  // namespace

TEST(CScanpixEngine, ReportsBrightBlobsInTheEngineFrame)
{
    std::vector<unsigned char> pixels = twoSpots();
    CScanpixEngine engine;
    engine.SetPixelSize(2.0, 0.5);
    engine.SetWhiteLevel(2.0, 0.03);
    engine.SetGradient(10, 1);
    // The mean is about 6.8 and the deviation about 18.7, so the white level is about 44.3, which
    // both spots exceed by far more than the step of 10.
    ASSERT_TRUE(engine.Scanpix(pixels.data(), 40, 30));
    ASSERT_EQ(engine.GetNumberOfPoints(), 2u);
    const PointCoord* a = engine.GetPoint(0);
    EXPECT_STREQ(a->name, "SCAN1");
    // Origin at the image centre (20, 15), y up, scaled by the pixel size.
    EXPECT_NEAR(a->x, (10.0 - 20.0) * 2.0, 1e-12);
    EXPECT_NEAR(a->y, (15.0 - 8.0) * 0.5, 1e-12);
    const PointCoord* b = engine.GetPoint(1);
    EXPECT_STREQ(b->name, "SCAN2");
    EXPECT_NEAR(b->x, (30.5 - 20.0) * 2.0, 1e-12);
    EXPECT_NEAR(b->y, (15.0 - 20.0) * 0.5, 1e-12);
    EXPECT_EQ(engine.GetPoint(2), nullptr);

    // Points accumulate until emptied; the minimum area drops the small spot.
    engine.SetGradient(10, 3);
    ASSERT_TRUE(engine.Scanpix(pixels.data(), 40, 30));
    // Two points from the first scan plus the 9-pixel spot; the 2-pixel spot misses the minimum of
    // 3.
    EXPECT_EQ(engine.GetNumberOfPoints(), 3u);
    engine.EmptyPoints();
    EXPECT_EQ(engine.GetNumberOfPoints(), 0u);
    EXPECT_FALSE(engine.Scanpix(nullptr, 40, 30));
    EXPECT_FALSE(engine.Scanpix(pixels.data(), 0, 30));
}

TEST(CScanpixEngine, ScriptDecidesWhatEveryEngineReports)
{
    std::vector<unsigned char> pixels = twoSpots();
    const std::string longName(100, 'x');
    CScanpixEngine::scriptPoints({{"CODE7", 1.5, -2.0}, {longName, 0.0, 0.0}});
    for (int i = 0; i < 2; ++i) {
        CScanpixEngine engine;
        ASSERT_TRUE(engine.Scanpix(pixels.data(), 40, 30));
        ASSERT_EQ(engine.GetNumberOfPoints(), 2u);
        EXPECT_STREQ(engine.GetPoint(0)->name, "CODE7");
        EXPECT_EQ(engine.GetPoint(0)->x, 1.5);
        EXPECT_EQ(engine.GetPoint(0)->y, -2.0);
        EXPECT_EQ(std::strlen(engine.GetPoint(1)->name), 63u);
    }
    CScanpixEngine::scriptPoints({}, false);
    CScanpixEngine failing;
    // The scripted result wins even though the image is valid.
    EXPECT_FALSE(failing.Scanpix(pixels.data(), 40, 30));
    CScanpixEngine::clearScript();
    CScanpixEngine engine;
    ASSERT_TRUE(engine.Scanpix(pixels.data(), 40, 30));
    EXPECT_EQ(engine.GetNumberOfPoints(), 2u);
}
