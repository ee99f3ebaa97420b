/*
 * Checks when two images count as taken together, judged by hardware or by software date, each
 * with its own largest interval. Hardware dates run in a circle of 128000 ms, so distances are
 * measured across the wrap, and the shutter can be subtracted first to compare exposure starts
 * instead of dates. One helper builds the samples, and the last test pins the trace text written
 * by each criterion.
 */
#include "acquisition/grabmaster/ImagesSyncCriterion.h"

#include <log4cplus/loglevel.h>

#include "cameras/ImageSample.h"
#include "testing/TestSupport.h"

using grabMaster::ImagesSyncCriterionByHWDate;
using grabMaster::ImagesSyncCriterionBySWDate;

namespace {

// A sample with a hardware date (ms; negative: none), a shutter (us; negative:
// none) and a software date (ms).
std::unique_ptr<ImageSample> sample(double hwDate, long shutter = -1, double swDate = 0.0)
{
    auto s = std::make_unique<ImageSample>();
    s->setHWDate(hwDate);
    // A missing shutter is left unset, so 0 still counts as a given shutter. A missing hardware
    // date, in contrast, is passed on as its negative value.
    if (shutter >= 0) s->setShutter(static_cast<unsigned long>(shutter));
    s->setSWDate(swDate);
    return s;
}

}  // namespace

TEST(ImagesSyncCriterionTest, HardwareDatesPairAcrossTheWrap)
{
    struct Case {
        double date0, date1;
        bool pair;
    };
    // The limit is 0.4 ms. 127999.9 and 0.1 are 0.2 apart across the wrap and 10.0 and 10.375 are
    // 0.375 apart, so both pair; 127999.5 and 0.0 are 0.5 apart and do not. 64000 and 0 are half a
    // turn apart, the greatest distance possible. A negative date on either side refuses the pair.
    const Case cases[] = {
        {127999.9, 0.1, true}, {0.1, 127999.9, true}, {10.0, 10.5, false}, {10.5, 10.0, false},
        {10.0, 10.375, true},    {10.0, 10.0, true},    {64000.0, 0.0, false},
        {127999.5, 0.0, false}, {-1.0, 10.0, false},  {10.0, -1.0, false},
    };
    const ImagesSyncCriterionByHWDate criterion;
    EXPECT_EQ(criterion.getMaxDateInterval(), 0.4);
    EXPECT_FALSE(criterion.isSyncedOnTimeShutterSubtracted());
    for (const auto& c : cases)
        EXPECT_EQ(criterion.areImagesSynchronous(*sample(c.date0), *sample(c.date1)), c.pair)
            << c.date0 << " " << c.date1;
}

TEST(ImagesSyncCriterionTest, ShutterSubtractionComparesTheExposureStarts)
{
    ImagesSyncCriterionByHWDate criterion;
    // Both exposures start at 98.0 ms.
    EXPECT_FALSE(criterion.areImagesSynchronous(*sample(100.0, 2000), *sample(101.0, 3000)));
    criterion.syncOnTimeShutterSubtracted(true);
    EXPECT_TRUE(criterion.areImagesSynchronous(*sample(100.0, 2000), *sample(101.0, 3000)));
    // Equal shutters leave the full distance between the dates: the starts are 98.0 and 99.0,
    // which is more than 0.4 apart.
    EXPECT_FALSE(criterion.areImagesSynchronous(*sample(100.0, 2000), *sample(101.0, 2000)));
    // Across the wrap: starts at 127999.9 and 0.1.
    EXPECT_TRUE(criterion.areImagesSynchronous(*sample(0.9, 1000), *sample(1.1, 1000)));
    // 0.9 - 1.0 falls below zero and wraps to 127999.9, while 0.6 - 0.5 gives 0.1, so unequal
    // shutters also work across the wrap.
    EXPECT_TRUE(criterion.areImagesSynchronous(*sample(0.9, 1000), *sample(0.6, 500)));
    EXPECT_FALSE(criterion.areImagesSynchronous(*sample(100.0), *sample(101.0, 3000)));
    EXPECT_FALSE(criterion.areImagesSynchronous(*sample(100.0, 2000), *sample(101.0)));
    criterion.setMaxDateInterval(2.0);
    EXPECT_EQ(criterion.getMaxDateInterval(), 2.0);
}

TEST(ImagesSyncCriterionTest, SoftwareDates)
{
    ImagesSyncCriterionBySWDate criterion;
    EXPECT_EQ(criterion.getMaxDateInterval(), 5.0);
    // Hardware date and shutter are absent, so the software dates alone decide. A distance of 4.9
    // ms is within the default 5.0 in either order; 5.1 is refused until the limit is raised to
    // 6.0.
    EXPECT_TRUE(criterion.areImagesSynchronous(*sample(-1, -1, 100.0), *sample(-1, -1, 104.9)));
    EXPECT_TRUE(criterion.areImagesSynchronous(*sample(-1, -1, 104.9), *sample(-1, -1, 100.0)));
    EXPECT_FALSE(criterion.areImagesSynchronous(*sample(-1, -1, 100.0), *sample(-1, -1, 105.1)));
    criterion.setMaxDateInterval(6.0);
    EXPECT_TRUE(criterion.areImagesSynchronous(*sample(-1, -1, 100.0), *sample(-1, -1, 105.1)));
}

TEST(ImagesSyncCriterionTest, TraceLines)
{
    testsupport::LogCapture log("GrabMaster");
    ImagesSyncCriterionByHWDate hw;
    hw.areImagesSynchronous(*sample(10.0), *sample(10.5));
    hw.syncOnTimeShutterSubtracted(true);
    hw.areImagesSynchronous(*sample(100.0, 2000), *sample(101.0, 3000));
    ImagesSyncCriterionBySWDate sw;
    sw.areImagesSynchronous(*sample(-1, -1, 100.0), *sample(-1, -1, 104.5));
    // Units and shutters appear only in the line written with subtraction on. The escape \xB5 is
    // the micro sign as one byte; it ends there because the following s is not a hex digit,
    // whereas a letter from a to f would be taken into it.
    EXPECT_EQ(log.messages(log4cplus::TRACE_LOG_LEVEL),
              (std::vector<std::string>{
                  "ImagesSyncCriterionByHWDate::areImagesSynchronous(hwDate0=10.000, "
                  "hwDate1=10.500): returns false\r\n",
                  "ImagesSyncCriterionByHWDate::areImagesSynchronous(hwDate0=100.000 ms, "
                  "hwDate1=101.000 ms, shutter0=2000.000 \xB5s, shutter1=3000.000 \xB5s): returns "
                  "true\r\n",
                  "ImagesSyncCriterionBySWDate::areImagesSynchronous(swDate0=100, swDate1=104.5): "
                  "returns true\r\n"}));
}
