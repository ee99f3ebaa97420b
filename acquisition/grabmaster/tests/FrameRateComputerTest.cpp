/*
 * Checks a rate computed from dated images and ticks over a sliding window, on a manual clock that
 * makes each date exact. countImage and countTick add entries at the clock's present time, and
 * computeFrameRate returns false until the entries span the minimum age.
 */
#include "acquisition/grabmaster/FrameRateComputer.h"

#include "platform/timekeep/Clock.h"
#include "testing/TestSupport.h"

using grabMaster::FrameRateComputer;

TEST(FrameRateComputerTest, ImagesEvery40MsGiveAbout25PerSecondOnceTheWindowIsSpanned)
{
    timekeep::ManualClock clock(5000.0);
    FrameRateComputer computer;
    double rate = -1.0;
    EXPECT_FALSE(computer.computeFrameRate(rate));
    for (int i = 0; i <= 100; ++i) {  // images at 0, 40, ..., 4000 ms
        computer.countImage();
        const bool reported = computer.computeFrameRate(rate);
        EXPECT_EQ(reported, i * 40 >= 1500) << i;
        if (i * 40 % 1000 == 0) computer.countTick();
        clock.advance(40.0);
    }
    ASSERT_TRUE(computer.computeFrameRate(rate));
    // Both end images are counted, so the rate lies a little above 25: 39 images spanning 1520 ms
    // give 25.66.
    EXPECT_NEAR(rate, 25.0, 0.7);
}

TEST(FrameRateComputerTest, TicksAloneBringTheRateToZero)
{
    timekeep::ManualClock clock(0.0);
    FrameRateComputer computer;
    for (int i = 0; i < 50; ++i) {
        computer.countImage();
        clock.advance(40.0);
    }
    double rate = 0.0;
    ASSERT_TRUE(computer.computeFrameRate(rate));
    EXPECT_GT(rate, 20.0);
    // Ticks at 3000, 4000 and 5000 ms span more than 1500 ms, so the images, the last at 1960 ms,
    // have all left the window.
    for (int i = 0; i < 3; ++i) {
        clock.advance(1000.0);
        computer.countTick();
    }
    ASSERT_TRUE(computer.computeFrameRate(rate));
    EXPECT_EQ(rate, 0.0);
}

TEST(FrameRateComputerTest, WindowLength)
{
    timekeep::ManualClock clock(0.0);
    FrameRateComputer computer;
    EXPECT_EQ(computer.getAgeMin(), 1500.0);
    EXPECT_TRUE(testsupport::raises([&] { computer.setAgeMin(0.0); }, "fAgeMin > .0"));
    EXPECT_TRUE(testsupport::raises([&] { computer.setAgeMin(-3.0); }, "fAgeMin > .0"));
    EXPECT_EQ(computer.getAgeMin(), 1500.0);
    // Ten images 100 ms apart; a window of 400 ms keeps the newest ones.
    for (int i = 0; i < 10; ++i) {
        computer.countImage();
        clock.advance(100.0);
    }
    double rate = 0.0;
    EXPECT_FALSE(computer.computeFrameRate(rate));  // spans 900 ms
    // The shorter window applies to the images already counted.
    computer.setAgeMin(400.0);
    ASSERT_TRUE(computer.computeFrameRate(rate));
    // Entries 400 .. 900 ms remain: 6 images over 500 ms.
    EXPECT_DOUBLE_EQ(rate, 6 * 1000.0 / 500.0);
}

TEST(FrameRateComputerTest, DatesAreWholeMilliseconds)
{
    timekeep::ManualClock clock(0.0);
    FrameRateComputer computer;
    computer.setAgeMin(1.0);
    computer.countImage();
    // The date 1.9 is cut to 1; unrounded dates would give about 1053 per second.
    clock.advance(1.9);
    computer.countImage();
    double rate = 0.0;
    ASSERT_TRUE(computer.computeFrameRate(rate));
    EXPECT_EQ(rate, 2000.0);  // two images over 1 ms
}
