#include "detection/CameraAdaptation.h"

#include <cmath>
#include <limits>

#include "testing/TestSupport.h"

namespace {

using testsupport::raises;

// A regulator with time base 1, offset 0 (maximum shutter 250), current
// shutter `current` and aimed grey level 128.
CameraAdaptation caRegulator(unsigned short current = 10, double offset = 0.0,
                             unsigned short timeBase = 1)
{
    CameraAdaptation a;
    a.setShutterTimeBase(timeBase);
    a.setOffset(offset);
    a.initShutter(current);
    a.setGreyLevel(128);
    return a;
}

TEST(CameraAdaptation, FreshRegulatorLimitsAndDefaults)
{
    CameraAdaptation a;
    EXPECT_EQ(a.getShutterMin(), 1);
    EXPECT_EQ(a.getShutterMax(), 250);
    EXPECT_EQ(a.getShutterDefault(), 125);
    // The maximum in force is still 1 until something recomputes it.
    EXPECT_TRUE(raises([&] { a.initShutter(125); }, "shutter 125 should be smaller than max 1 !"));
    EXPECT_TRUE(raises([&] { a.initShutter(0); }, "shutter 0 should be bigger than min 1 !"));
    a.initShutter(1);
    EXPECT_TRUE(a.isShutterReached(1));
    a.setOffset(0.0);
    a.initShutter(125);
    EXPECT_TRUE(a.isShutterReached(125));
    EXPECT_TRUE(
        raises([&] { a.initShutter(251); }, "shutter 251 should be smaller than max 250 !"));
    EXPECT_TRUE(a.isShutterReached(125));  // a refused value changes nothing
}

TEST(CameraAdaptation, FirmwareOffsets)
{
    // Time base 1 and maximum exposure 250: the maximum shutter is
    // trunc(250 - offset).
    const struct {
        unsigned short version;
        unsigned short max;
    } cases[] = {{0, 214}, {26, 214}, {27, 250}, {29, 250}, {30, 229}, {31, 250}, {200, 250}};
    for (const auto& c : cases) {
        CameraAdaptation a;
        a.setFirmware(c.version);
        EXPECT_EQ(a.getShutterMax(), c.max) << c.version;
        a.initShutter(c.max);  // the maximum in force was recomputed
    }
}

TEST(CameraAdaptation, ShuttersOfExposureTimes)
{
    CameraAdaptation a;
    a.setShutterTimeBase(20);
    a.setOffset(0.0);
    EXPECT_EQ(a.getShutterMax(), 12);
    unsigned short def = 240;
    EXPECT_FALSE(a.setDefaultExposureTimes(250, def));
    EXPECT_EQ(def, 240);
    EXPECT_EQ(a.getShutterDefault(), 12);
    def = 10;
    a.setDefaultExposureTimes(250, def);
    EXPECT_EQ(a.getShutterDefault(), 1);  // 0 raised to 1

    // An offset above the exposure time gives the smallest shutter, not a
    // wrapped one.
    CameraAdaptation b;
    b.setOffset(36.0);
    def = 10;
    b.setDefaultExposureTimes(250, def);
    EXPECT_EQ(b.getShutterDefault(), 1);
    EXPECT_EQ(b.getShutterMax(), 214);
}

TEST(CameraAdaptation, DefaultAboveMaximumIsReset)
{
    testsupport::LogCapture log("Analyzer");
    CameraAdaptation a;
    unsigned short def = 300;
    EXPECT_TRUE(a.setDefaultExposureTimes(250, def));
    EXPECT_EQ(def, 250);
    EXPECT_EQ(a.getShutterDefault(), 250);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "max exposure 250should be bigger than default300! default reset to max"));
    EXPECT_TRUE(
        log.has(log4cplus::DEBUG_LOG_LEVEL, "CameraAdaptation::setDefaultExposureTimes(250, 300)"));
    a.initShutter(250);  // the maximum shutter followed
}

TEST(CameraAdaptation, ClosedFormProposals)
{
    CameraAdaptation a = caRegulator(10);
    unsigned short s = 0;
    // 64 at shutter 10: s' = 20 gives 128 exactly.
    EXPECT_TRUE(a.checkShutter(64.0, s));
    EXPECT_EQ(s, 20);
    EXPECT_TRUE(a.isShutterReached(10));  // check proposes only
    EXPECT_FALSE(a.checkShutter(128.0, s));
    EXPECT_EQ(s, 10);
    // 50 at 10: s' = 25.6, 25 gives 125, 26 gives 130: 26 is nearer.
    EXPECT_TRUE(a.checkShutter(50.0, s));
    EXPECT_EQ(s, 26);

    s = 77;
    EXPECT_FALSE(a.checkShutter(0.0, s));
    EXPECT_FALSE(a.checkShutter(-3.0, s));
    // The mean of no pixel: not a level.
    EXPECT_FALSE(a.checkShutter(std::numeric_limits<double>::quiet_NaN(), s));
    EXPECT_EQ(s, 77);  // nothing proposed
    // Infinitely bright: the minimum, not a shutter of NaN.
    EXPECT_TRUE(a.checkShutter(std::numeric_limits<double>::infinity(), s));
    EXPECT_EQ(s, 1);

    // Far too dark: clamped to the maximum, which changeShutter keeps.
    EXPECT_TRUE(a.changeShutter(1.0, s));
    EXPECT_EQ(s, 250);
    EXPECT_TRUE(a.isShutterReached(250));
    // Far too bright: the minimum.
    EXPECT_TRUE(a.changeShutter(255.0 * 250, s));
    EXPECT_EQ(s, 1);
}

TEST(CameraAdaptation, TieKeepsTheLowerShutter)
{
    // Aim 96, 256 measured at shutter 4: intensity 64, s' = 1.5; shutter 1
    // gives 64 and shutter 2 gives 128, both 32 away: the lower wins.
    CameraAdaptation a = caRegulator(4);
    a.setGreyLevel(96);
    unsigned short s = 0;
    EXPECT_TRUE(a.checkShutter(256.0, s));
    EXPECT_EQ(s, 1);
}

// Brute force: the shutter in [min, max] whose predicted grey level is
// nearest the aim (the lower one on a tie).
unsigned short caBruteForce(double g, unsigned short current, double offset, double tb,
                            unsigned short max, double aim, bool& tie)
{
    const double intensity = g / (current * tb + offset);
    unsigned short best = 1;
    double bestGap = std::numeric_limits<double>::max();
    tie = false;
    for (unsigned n = 1; n <= max; ++n) {
        const double gap = std::fabs((n * tb + offset) * intensity - aim);
        if (std::fabs(gap - bestGap) < 1e-9) tie = true;
        if (gap < bestGap - 1e-9) {
            best = static_cast<unsigned short>(n);
            bestGap = gap;
            tie = false;
        }
    }
    return best;
}

TEST(CameraAdaptation, ProposalIsTheNearestShutter)
{
    const double offsets[] = {0.0, 20.4, 36.0};
    const unsigned short bases[] = {1, 3, 20};
    const unsigned short currents[] = {1, 7, 40};
    const double measured[] = {3.0, 17.5, 64.0, 127.0, 129.0, 200.0, 254.0};
    for (double offset : offsets)
        for (unsigned short tb : bases)
            for (unsigned short current : currents) {
                CameraAdaptation a;
                a.setShutterTimeBase(tb);
                a.setOffset(offset);
                const unsigned short max = a.getShutterMax();
                if (current > max) continue;
                a.initShutter(current);
                a.setGreyLevel(128);
                for (double g : measured) {
                    bool tie = false;
                    const unsigned short expected =
                        caBruteForce(g, current, offset, tb, max, 128.0, tie);
                    if (tie) continue;
                    unsigned short s = 0;
                    EXPECT_EQ(a.checkShutter(g, s), expected != current);
                    EXPECT_EQ(s, expected)
                        << "offset " << offset << " base " << tb << " at " << current << " g " << g;
                }
            }
}

TEST(CameraAdaptation, ListForms)
{
    CameraAdaptation a = caRegulator(125);
    unsigned short s = 9;
    // Two or more targets: the default shutter.
    EXPECT_FALSE(a.checkShutter(std::vector<unsigned short>{40, 200}, s));
    EXPECT_EQ(s, 125);
    a.initShutter(10);
    EXPECT_TRUE(a.changeShutter(std::vector<unsigned short>{40, 200, 90}, s));
    EXPECT_EQ(s, 125);
    EXPECT_TRUE(a.isShutterReached(125));
    // One: as the single form.
    a.initShutter(10);
    EXPECT_TRUE(a.changeShutter(std::vector<unsigned short>{64}, s));
    EXPECT_EQ(s, 20);
    EXPECT_TRUE(a.isShutterReached(20));
    // None: no proposal; changeShutter leaves the current shutter in s.
    s = 3;
    EXPECT_FALSE(a.checkShutter(std::vector<unsigned short>{}, s));
    EXPECT_EQ(s, 3);
    EXPECT_FALSE(a.changeShutter(std::vector<unsigned short>{}, s));
    EXPECT_EQ(s, 20);
}

TEST(CameraAdaptation, NotReachedIsLoggedAndCopiesKeepEverything)
{
    testsupport::LogCapture log("Analyzer");
    CameraAdaptation a = caRegulator(10, 20.4, 3);
    EXPECT_FALSE(a.isShutterReached(11));
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "Shutter not reached yet 10 current( 11)"));

    CameraAdaptation b;
    b = a;
    unsigned short sa = 0, sb = 0;
    EXPECT_EQ(a.checkShutter(47.0, sa), b.checkShutter(47.0, sb));
    EXPECT_EQ(sa, sb);
    EXPECT_EQ(b.getShutterMax(), a.getShutterMax());
    EXPECT_TRUE(b.isShutterReached(10));
}

}  // namespace
