// The image preview's exposure adaptation, visible parameters and grey-level
// mean.
#include "server/conductor/modules/ImagePreviewCameraParams.h"

#include <gtest/gtest.h>

#include <cstring>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/IEEE1394Camera.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "platform/pixops/IImage.h"
#include "settings/ImagePreviewSettings.h"
#include "testing/TestSupport.h"
#include "testing/VideoHub.h"

namespace imagepreviewparamstest {

using oapm::ImagePreviewCameraParams;

// Checks the exposure arithmetic of the image preview and its way to the cameras. The early tests
// work on a bare parameter object or on static functions, with numbers small enough to check by
// hand: a new shutter from a measured grey level, the longest usable shutter, the visible shutter
// and gain, and the mean of an image. The last test takes the same object through its working
// order over simulated cameras: read the initial values, read the limits, then write the visible
// or the initial set into the default streaming parameters, which are read back after each write.
TEST(ImagePreviewCameraParams, AdaptationFollowsTheTargetGreyLevel)
{
    ImagePreviewCameraParams p;
    ImagePreviewSettings settings;
    // Target and tolerance make an open band from 140 to 160. A mean of 141 or 159.9 leaves the
    // shutter alone, while exactly 140 or 160 already triggers a correction.
    settings._nGreyLevelMean = 150;
    settings._nGreyLevelTolerance = 10;
    p.init(settings);
    struct Case {
        const char* name;
        double mean;
        unsigned short shutter, timeBase;
        double offset;
        unsigned short max, min;
        unsigned short expected;
    };
    // Outside the band the shutter scales by target over mean: 1400 * 150 / 140 = 1500. An offset
    // is first turned into shutter units, added before scaling and taken off afterwards: 100 / 20
    // = 5, then (1000 + 5) * 2 - 5 = 2005. The limits come last, so 10 * 150 / 255, about 6, ends
    // at the minimum 8, and 60000 * 150 ends at 65000 instead of wrapping in 16 bits.
    const Case cases[] = {
        {"inside the band", 141.0, 1000, 20, 0.0, 3200, 1, 1000},
        {"inside the band, high", 159.9, 1000, 20, 0.0, 3200, 1, 1000},
        {"lower edge is outside", 140.0, 1400, 20, 0.0, 3200, 1, 1500},
        {"upper edge is outside", 160.0, 1600, 20, 0.0, 3200, 1, 1500},
        {"mean 0 counts as 1", 0.0, 100, 20, 0.0, 3200, 1, 3200},
        {"half the target doubles", 75.0, 1000, 20, 0.0, 3200, 1, 2000},
        {"with an offset", 75.0, 1000, 20, 100.0, 3200, 1, 2005},
        {"overflow ends at the maximum", 1.0, 60000, 1, 0.0, 65000, 1, 65000},
        {"raised to the minimum", 255.0, 10, 20, 0.0, 3200, 8, 8},
        {"time base 0 keeps the shutter", 75.0, 1000, 0, 0.0, 3200, 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start at values no case expects, so a call that returned without writing
        // them would fail, also in the time base 0 case, which must still hand back the old
        // shutter.
        unsigned short shutter = 0;
        long gain = -1;
        testsupport::LogCapture log("Conductor");
        p.adaptShutterAndGain(c.mean, c.shutter, c.timeBase, c.offset, c.max, c.min, 350, 900,
                              100, shutter, gain);
        EXPECT_EQ(shutter, c.expected);
        EXPECT_EQ(gain, 350);
        EXPECT_EQ(log.has(log4cplus::ERROR_LOG_LEVEL,
                          "adaptShutterAndGain: shutter time base is 0"),
                  c.timeBase == 0);
    }
}

// The results fit a limit of 64000 divided by the time base, capped by the camera's own maximum:
// 64000 / 20 = 3200 is below 4095 but above 3000. A time base of 0 cannot be divided by, so there
// the camera's maximum stands alone.
TEST(ImagePreviewCameraParams, ShutterMaximumIsTheLongestVisibleExposure)
{
    EXPECT_EQ(ImagePreviewCameraParams::shutterMax(20, 4095), 3200);
    EXPECT_EQ(ImagePreviewCameraParams::shutterMax(20, 3000), 3000);
    EXPECT_EQ(ImagePreviewCameraParams::shutterMax(0, 4095), 4095);
}

// The two video types follow different rules. Bcam1394 takes half of the smaller shutter maximum
// and the middle of each gain range; FlyCapture takes a fixed exposure time converted with the
// time base, and each camera's maximum gain.
TEST(ImagePreviewCameraParams, VisibleParametersByVideoType)
{
    {
        ImagePreviewCameraParams p;
        p._camParams[0].usShutterMax = 3200;
        p._camParams[1].usShutterMax = 2000;
        p._camParams[0].lGainMin = 0;
        p._camParams[0].lGainMax = 1023;
        p._camParams[1].lGainMin = -5;
        p._camParams[1].lGainMax = 2;
        // One shutter serves both cameras, so the smaller maximum decides: 2000 / 2 = 1000. The
        // gain stays separate for each camera: (0 + 1023) / 2 = 511 and (-5 + 2) / 2 = -1.
        p.computeVisible(ImagePreviewCameraParams::Bcam1394);
        EXPECT_EQ(p._uiShutterVisible, 1000u);
        EXPECT_EQ(p._camParams[0].lGainVisible, 511);
        EXPECT_EQ(p._camParams[1].lGainVisible, -1);  // toward zero
        p._camParams[0].usShutter = 900;
        p._camParams[1].usShutter = 1300;
        // After an adaptation the visible shutter is half of the smaller adapted one, 900 / 2 =
        // 450. The FlyCapture call below must leave that value as it is.
        p.afterAdaptation(ImagePreviewCameraParams::Bcam1394);
        EXPECT_EQ(p._uiShutterVisible, 450u);
        p.afterAdaptation(ImagePreviewCameraParams::FlyCapture);
        EXPECT_EQ(p._uiShutterVisible, 450u);
    }
    struct Case {
        unsigned short tb0, tb1;
        std::uint16_t max0, max1;  // shutter maxima, 0 unknown
        std::uint32_t shutter;
        const char* error;
    };
    // The good cases all mean 100 ms: 5000 units of 20 microseconds or 100000 units of 1. The
    // maxima do not shorten it, as the row with 3200 shows. Time bases that differ or are 0 allow
    // no common value.
    const Case cases[] = {
        {20, 20, 0, 0, 5000, nullptr},
        {20, 20, 8000, 6000, 5000, nullptr},
        // 100 ms, longer than the maxima of the frame-rate-bound cameras:
        // camera 0 takes it with its frame rate off.
        {1, 1, 64000, 50000, 100000, nullptr},
        {20, 20, 3200, 3200, 5000, nullptr},
        {20, 25, 0, 0, 77, "Camera shutter time bases are different"},
        {0, 0, 0, 0, 77, "Camera shutter time bases are 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tb1) + " " + std::to_string(c.max0));
        ImagePreviewCameraParams p;
        // A marker for the error cases: when the time bases cannot be used, the shutter must keep
        // its previous value. The gains do not depend on the time base and are set even then.
        p._uiShutterVisible = 77;
        p._camParams[0].usShutterTimeBase = c.tb0;
        p._camParams[1].usShutterTimeBase = c.tb1;
        p._camParams[0].usShutterMax = c.max0;
        p._camParams[1].usShutterMax = c.max1;
        p._camParams[0].lGainMax = 800;
        p._camParams[1].lGainMax = 900;
        testsupport::LogCapture log("Conductor");
        p.computeVisible(ImagePreviewCameraParams::FlyCapture);
        EXPECT_EQ(p._uiShutterVisible, c.shutter);
        EXPECT_EQ(p._camParams[0].lGainVisible, 800);
        EXPECT_EQ(p._camParams[1].lGainVisible, 900);
        if (c.error) {
            EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, c.error));
        }
    }
}

// A refusal returns false and leaves the output untouched, which the -1.0 shows after both a
// sample without an image and one whose image has width 0. Without this check an empty image would
// mean a division by zero pixels.
TEST(ImagePreviewCameraParams, GreyLevelMeanRefusesSamplesWithoutPixels)
{
    double mean = -1.0;
    ImageSample none;
    EXPECT_FALSE(ImagePreviewCameraParams::greyLevelMean(none, mean));
    ImageSample empty;
    empty.setImage(new IImage(ISize(0, 4), IDataType::UChar));
    EXPECT_FALSE(ImagePreviewCameraParams::greyLevelMean(empty, mean));
    EXPECT_EQ(mean, -1.0);

    ImageSample sample;
    auto* image = new IImage(ISize(3, 2), IDataType::UChar);
    const unsigned char rows[2][3] = {{0, 10, 20}, {255, 255, 2}};
    // Rows are copied one at a time at multiples of the pitch, because a row in memory may be
    // longer than its 3 pixels. The mean must leave such padding out: 0 + 10 + 20 + 255 + 255 + 2
    // = 542 over 6 pixels.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<unsigned char*>(image->getData()) + y * image->getPitch(), rows[y],
                    3);
    sample.setImage(image);
    ASSERT_TRUE(ImagePreviewCameraParams::greyLevelMean(sample, mean));
    EXPECT_DOUBLE_EQ(mean, 542.0 / 6.0);

    // Rows longer than the summing runs, with a rest, against a plain sum.
    ImageSample wide;
    auto* bright = new IImage(ISize(601, 3), IDataType::UChar);
    double sum = 0.0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 601; ++x) {
            // Every fifth pixel is 255 to drive the partial sums high; the others wrap at 256, so
            // x = 599, y = 2 gives 4219, stored as 123. The row term makes the rows differ, so
            // reading one row three times would show.
            const unsigned char v = x % 5 == 0 ? 255 : static_cast<unsigned char>(x * 7 + y * 13);
            static_cast<unsigned char*>(bright->getData())[y * bright->getPitch() + x] = v;
            // The reference sum is exact: at most 601 * 3 * 255 = 459765, whole numbers a double
            // holds without rounding.
            sum += v;
        }
    wide.setImage(bright);
    ASSERT_TRUE(ImagePreviewCameraParams::greyLevelMean(wide, mean));
    EXPECT_DOUBLE_EQ(mean, sum / (601.0 * 3.0));
}

// The two sets reach the acquisition's default streaming parameters over
// simulated cameras.
TEST(ImagePreviewCameraParams, ParameterSetsReachTheAcquisition)
{
    testsupport::VideoHub video;
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    OmbrelDetection engine{volume, cam0, cam1, false};
    ImagePreviewCameraParams p;
    // The initial set has two sources: the default gain comes from the camera, the default shutter
    // from the engine's camera adaptation.
    p.getInitialParams(*video.hub, engine);
    grabMaster::GrabMaster& g = *video.hub->getVideoGrabber();
    EXPECT_EQ(p._camParams[0].lDefaultGain, g.cam(su::Camera0).getDefaultGain());
    EXPECT_EQ(p._camParams[1].usDefaultShutter, engine.getCamAdapt(CamIdx1).getShutterDefault());

    // Must come before setVisibleParams, since it reads the gain and shutter limits from which the
    // visible values are computed.
    p.readVisible(*video.hub);
    const IEEE1394Camera& c0 = g.cam(su::Camera0);
    EXPECT_EQ(p._camParams[0].lGainMax, c0.getGainMax(gs_default));
    EXPECT_EQ(p._camParams[0].usShutterMax,
              ImagePreviewCameraParams::shutterMax(p._camParams[0].usShutterTimeBase,
                                                   c0.getShutterMax()));
    p.setVisibleParams(*video.hub, false);
    for (su::StereoCamId id : {su::Camera0, su::Camera1}) {
        const grabMaster::CamVideoCfg& cfg = g.getDefaultStreamingParams().camVideoCfg(id);
        EXPECT_EQ(cfg.getShutter(), p._uiShutterVisible);
        EXPECT_EQ(cfg.getGain(), p._camParams[id].lGainVisible);
        EXPECT_TRUE(cfg.considerCfgReachedAfterFixedNbIter());
    }
    // Both cameras free run here: both frame rates off, whatever the rates.
    for (su::StereoCamId id : {su::Camera0, su::Camera1}) {
        const grabMaster::CamVideoCfg& cfg = g.getDefaultStreamingParams().camVideoCfg(id);
        // The activation flag has to be applied, or the cameras would keep their frame rate on;
        // the rate value itself is left out because it has no effect while the feature is off.
        EXPECT_FALSE(cfg.isFrameRateActivationIgnored());
        EXPECT_FALSE(cfg.isFrameRateEnabled());
        EXPECT_TRUE(cfg.isFrameRateIgnored());
    }
    // The second argument asks for automatic exposure. The gain is then ignored, so that a fixed
    // value does not work against the camera's own control.
    p.setVisibleParams(*video.hub, true);
    EXPECT_TRUE(g.getDefaultStreamingParams().camVideoCfg(su::Camera1).isAutoExposureEnabled());
    EXPECT_TRUE(g.getDefaultStreamingParams().camVideoCfg(su::Camera1).isGainIgnored());

    // Going back to the initial set must undo what the visible set changed: automatic exposure is
    // off although the flag is passed as true, and the frame rate is on again at the camera's own
    // rate.
    p.setInitialParams(*video.hub, true);
    for (su::StereoCamId id : {su::Camera0, su::Camera1}) {
        const grabMaster::CamVideoCfg& cfg = g.getDefaultStreamingParams().camVideoCfg(id);
        EXPECT_EQ(cfg.getShutter(), p._camParams[id].usDefaultShutter);
        EXPECT_EQ(cfg.getGain(), p._camParams[id].lDefaultGain);
        EXPECT_FALSE(cfg.considerCfgReachedAfterFixedNbIter());
        EXPECT_FALSE(cfg.isAutoExposureEnabled());
    }
    const grabMaster::CamVideoCfg& initial0 = g.getDefaultStreamingParams().camVideoCfg(su::Camera0);
    EXPECT_TRUE(initial0.isFrameRateEnabled());
    EXPECT_DOUBLE_EQ(initial0.getFrameRate(), g.cam(su::Camera0).getFrameRate());
    EXPECT_TRUE(g.getDefaultStreamingParams().camVideoCfg(su::Camera1).isFrameRateEnabled());
}

}  // namespace imagepreviewparamstest
