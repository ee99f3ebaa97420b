/*
 * Checks how the applier decides, image by image, whether a configuration handed over with onApply
 * has taken effect. Depending on the camera's smart features it compares the values carried by the
 * images, counts images up to a required number, or does both, and it gives up past a maximum
 * count or delay. The tests drive it in the order it needs: set the camera, call onApply, then
 * pass samples to onNewImage and look at the results.
 */
#include "acquisition/grabmaster/CamVideoPrmsApplier.h"

#include "cameras/ImageSample.h"
#include "platform/timekeep/Clock.h"
#include "testing/GrabMasterTestSupport.h"
#include "testing/TestSupport.h"

using grabMaster::CamVideoCfgOnTheFly;
using grabMaster::CamVideoPrmsApplier;
using testsupport::RecordingCamera;
using R = CamVideoPrmsApplier;

namespace {

// DCAM stands for shutter and gain carried by the images, GPIO for trigger and strobe statuses;
// the tests cover each alone, both and neither.
enum Features { None, DCAM, GPIO, Both };

// A camera with the chosen features and an applier that requires 5 images and allows 10. The
// applier is given the camera's address, so the camera is declared first and outlives it.
struct Fixture {
    explicit Fixture(Features features)
    {
        camera.smartFeatures = features != None;
        if (features == DCAM || features == Both) camera.enabledFeatures.insert(sfDCAM);
        if (features == GPIO || features == Both) camera.enabledFeatures.insert(sfGPIOStatus);
        applier.setNbRequiredIter(5);
        applier.setNbMaxIter(10);
        applier.setCamera(&camera);
    }
    RecordingCamera camera;
    CamVideoPrmsApplier applier;
};

// A negative argument leaves the value out of the sample, which differs from a value of 0.
// Negative gains can therefore not be made with it.
std::unique_ptr<ImageSample> sample(long shutter = -1, long gain = -1)
{
    auto s = std::make_unique<ImageSample>();
    if (shutter >= 0) s->setShutter(static_cast<unsigned long>(shutter));
    if (gain >= 0) s->setGain(gain);
    return s;
}

CamVideoCfgOnTheFly shutterAndGain(unsigned long shutter, long gain)
{
    CamVideoCfgOnTheFly cfg;
    cfg.setShutter(shutter);
    cfg.setGain(gain);
    return cfg;
}

// Results of `n` counted images of the same sample.
std::vector<R::ApplicationResult> feed(CamVideoPrmsApplier& applier, const ImageSample& s, int n,
                                       bool fixed = false)
{
    std::vector<R::ApplicationResult> out;
    for (int i = 0; i < n; ++i) out.push_back(applier.onNewImage(s, true, fixed));
    return out;
}

}  // namespace

TEST(CamVideoPrmsApplierTest, NothingHandedOverGivesNotApplied)
{
    CamVideoPrmsApplier applier;
    EXPECT_EQ(applier.applied(), R::NotApplied);
    EXPECT_FALSE(applier.getNbMaxIter());
    EXPECT_FALSE(applier.getMaxDelay());
    EXPECT_FALSE(applier.isDCAMSmartFeatureEnabled());
    // Without a configuration there is nothing to confirm, so even an image marked as counted must
    // not raise the count.
    EXPECT_EQ(applier.onNewImage(*sample(), true, false), R::NotApplied);
    EXPECT_EQ(applier.getNbIter(), 0u);
}

TEST(CamVideoPrmsApplierTest, FeatureFlagsComeFromTheCamera)
{
    for (const Features f : {None, DCAM, GPIO, Both}) {
        Fixture fx(f);
        EXPECT_EQ(fx.applier.isDCAMSmartFeatureEnabled(), f == DCAM || f == Both);
        EXPECT_EQ(fx.applier.isGPIOStatusSmartFeatureEnabled(), f == GPIO || f == Both);
    }
    // Enabled features of a camera without smart features do not count.
    RecordingCamera camera;
    camera.enabledFeatures = {sfDCAM, sfGPIOStatus};
    CamVideoPrmsApplier applier;
    applier.setCamera(&camera);
    EXPECT_FALSE(applier.isDCAMSmartFeatureEnabled());
    EXPECT_FALSE(applier.isGPIOStatusSmartFeatureEnabled());
}

TEST(CamVideoPrmsApplierTest, WithoutFeaturesConfirmsAfterTheRequiredImagesOrAtOnceWhenStopped)
{
    Fixture fx(None);
    fx.applier.onApply(shutterAndGain(100, 5), false);
    EXPECT_EQ(fx.applier.applied(), R::ApplicationPending);
    // Images not counted do not bring it nearer.
    EXPECT_EQ(fx.applier.onNewImage(*sample(), false, false), R::ApplicationPending);
    // With no feature to compare, only the count decides: images 1 to 4 leave it pending and the
    // fifth confirms. The uncounted image before them must not shift this to the fourth.
    EXPECT_EQ(feed(fx.applier, *sample(), 5),
              (std::vector<R::ApplicationResult>{R::ApplicationPending, R::ApplicationPending,
                                                 R::ApplicationPending, R::ApplicationPending,
                                                 R::Applied}));
    EXPECT_EQ(fx.applier.getNbIter(), 5u);

    // The second argument says that the acquisition was stopped for the change. Images after that
    // already have the new settings, so the first counted one confirms; onApply also starts the
    // count again from 0.
    fx.applier.onApply(shutterAndGain(100, 5), true);
    EXPECT_EQ(fx.applier.getNbIter(), 0u);
    EXPECT_EQ(fx.applier.onNewImage(*sample(), true, false), R::Applied);
    EXPECT_EQ(fx.applier.getExpVideoCfg().getShutter(), 100u);

    fx.applier.reset();
    EXPECT_EQ(fx.applier.applied(), R::NotApplied);
    EXPECT_EQ(fx.applier.getNbIter(), 0u);
}

TEST(CamVideoPrmsApplierTest, DcamComparesShutterAndGainOfTheImages)
{
    // A value of -1 means that the sample lacks it. An unreadable value outranks a mismatch: with
    // shutter 90 instead of 100 and no gain, the result is ValuesUnreadable and not
    // ApplicationPending.
    struct Case {
        const char* name;
        long shutter, gain;
        R::ApplicationResult result;
    };
    const Case cases[] = {
        {"both match", 100, 5, R::Applied},
        {"shutter differs", 90, 5, R::ApplicationPending},
        {"gain differs", 100, 6, R::ApplicationPending},
        {"no shutter", -1, 5, R::ValuesUnreadable},
        {"no gain after a shutter mismatch", 90, -1, R::ValuesUnreadable},
    };
    for (const auto& c : cases) {
        Fixture fx(DCAM);
        fx.applier.onApply(shutterAndGain(100, 5), false);
        EXPECT_EQ(fx.applier.onNewImage(*sample(c.shutter, c.gain), true, false), c.result)
            << c.name;
        EXPECT_EQ(fx.applier.applied(), c.result) << c.name;
    }
    // What the configuration leaves unset is not read.
    Fixture fx(DCAM);
    fx.applier.onApply(CamVideoCfgOnTheFly(), false);
    EXPECT_EQ(fx.applier.onNewImage(*sample(), true, false), R::Applied);
}

// DCAM values cannot show a trigger or strobe status. When one is set, matching shutter and gain
// are not enough, and the required number of images has to pass as well unless the acquisition was
// stopped.
TEST(CamVideoPrmsApplierTest, StatusesThatCannotBeReadBackWaitForTheRequiredImages)
{
    const auto withTrigger = [] {
        auto cfg = shutterAndGain(100, 5);
        cfg.setTrigStatus(CamVideoCfgOnTheFly::TS_FreeRun);
        return cfg;
    };
    const auto withStrobe = [] {
        auto cfg = shutterAndGain(100, 5);
        cfg.setStrobeStatus(3, CamVideoCfgOnTheFly::SS_On);
        return cfg;
    };
    for (const auto& cfg : {withTrigger(), withStrobe()}) {
        Fixture dcam(DCAM);
        dcam.applier.onApply(cfg, false);
        EXPECT_EQ(feed(dcam.applier, *sample(100, 5), 5).back(), R::Applied);
        EXPECT_EQ(dcam.applier.getNbIter(), 5u);
        Fixture dcamStopped(DCAM);
        dcamStopped.applier.onApply(cfg, true);
        EXPECT_EQ(dcamStopped.applier.onNewImage(*sample(100, 5), true, false), R::Applied);
        // The GPIO status shows them: no waiting (they are not compared).
        Fixture both(Both);
        both.applier.onApply(cfg, false);
        EXPECT_EQ(both.applier.onNewImage(*sample(100, 5), true, false), R::Applied);
    }
    Fixture dcam(DCAM);
    dcam.applier.onApply(withTrigger(), false);
    // The same sample would confirm at once if no trigger status were set; here the first image is
    // still pending.
    EXPECT_EQ(dcam.applier.onNewImage(*sample(100, 5), true, false), R::ApplicationPending);
}

TEST(CamVideoPrmsApplierTest, GpioAloneConfirmsOnTheRequiredImages)
{
    Fixture fx(GPIO);
    fx.applier.onApply(shutterAndGain(100, 5), false);
    // The samples carry no shutter or gain. Without DCAM they are not looked for, so the result is
    // a matter of counting and never ValuesUnreadable.
    const auto results = feed(fx.applier, *sample(), 5);
    EXPECT_EQ(results[3], R::ApplicationPending);
    EXPECT_EQ(results[4], R::Applied);
}

// The maximum itself is still allowed: with 10, the tenth mismatching image is pending and the
// eleventh exceeds it.
TEST(CamVideoPrmsApplierTest, MaximumCountIsExceededAtTheNextCountedImage)
{
    Fixture fx(DCAM);
    fx.applier.onApply(shutterAndGain(100, 5), false);
    const auto results = feed(fx.applier, *sample(90, 5), 11);
    EXPECT_EQ(results[9], R::ApplicationPending);
    EXPECT_EQ(results[10], R::MaxIterExceeded);

    // With the maximum equal to the required 5, the sixth mismatching image exceeds it; reaching
    // the required count does not confirm values that differ.
    fx.applier.setNbMaxIter(5);
    fx.applier.onApply(shutterAndGain(100, 5), false);
    EXPECT_EQ(feed(fx.applier, *sample(90, 5), 6).back(), R::MaxIterExceeded);
}

TEST(CamVideoPrmsApplierTest, MaximumDelayOnTheChronometer)
{
    timekeep::ManualClock clock(1000.0);
    Fixture fx(DCAM);
    fx.applier.setMaxDelay(50.0);
    fx.applier.onApply(shutterAndGain(100, 5), false);
    // Exactly 50 is still within the limit; one more unit of time, 51 in all, exceeds it.
    clock.advance(50.0);
    EXPECT_EQ(fx.applier.onNewImage(*sample(90, 5), true, false), R::ApplicationPending);
    clock.advance(1.0);
    EXPECT_EQ(fx.applier.onNewImage(*sample(90, 5), true, false), R::MaxDelayExceeded);
    // A new configuration restarts the chronometer.
    fx.applier.onApply(shutterAndGain(100, 5), false);
    EXPECT_EQ(fx.applier.onNewImage(*sample(100, 5), true, false), R::Applied);
}

// In this mode samples without any value are fine, although both features are on and would
// otherwise make the first one ValuesUnreadable. Only the count matters, so the fifth image
// confirms.
TEST(CamVideoPrmsApplierTest, FixedNumberOfImagesIgnoresWhatTheImagesCarry)
{
    Fixture fx(Both);
    fx.applier.onApply(shutterAndGain(100, 5), false);
    const auto results = feed(fx.applier, *sample(), 5, true);
    EXPECT_EQ(results[0], R::ApplicationPending);
    EXPECT_EQ(results[4], R::Applied);
}

TEST(CamVideoPrmsApplierTest, IntegrityAsTheFeaturesPromise)
{
    // Has all that either feature promises. Statuses set to false count as present; what matters
    // is that they can be read, not their value.
    auto full = sample(100, 5);
    full->setTriggerStatus(true);
    full->setStrobeOutStatus(0, false);
    full->setStrobeOutStatus(1, true);
    auto noStrobe1 = sample(100, 5);
    noStrobe1->setTriggerStatus(true);
    noStrobe1->setStrobeOutStatus(0, false);
    // Lacks the trigger and strobe statuses too, which is why it also fails with GPIO alone, where
    // the gain is not asked for.
    auto noGain = sample(100);
    struct Case {
        Features features;
        const ImageSample* s;
        bool ok;
    };
    // DCAM requires shutter and gain, GPIO the trigger status and strobes 0 and 1; strobes 2 and 3
    // are unset even in the full sample. Without features any sample passes.
    const Case cases[] = {
        {None, noGain.get(), true},       {DCAM, full.get(), true},  {DCAM, noGain.get(), false},
        {DCAM, noStrobe1.get(), true},    {GPIO, noStrobe1.get(), false},
        {GPIO, noGain.get(), false},      {Both, full.get(), true},
    };
    for (const auto& c : cases) {
        Fixture fx(c.features);
        EXPECT_EQ(fx.applier.testImgIntegrity(*c.s), c.ok) << c.features;
    }
}
