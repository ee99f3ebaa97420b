/*
 * Feeds a shutter and gain regulator with made-up images one at a time and checks its answers, its
 * descriptions and the writes that reach a recording camera. The regulation tests put that camera
 * on the test server through Fixture, call setCamera and reset, and then pass samples to regulate.
 * ScriptedRegulator lets a test decide what is proposed, while the base class clamps the proposal,
 * writes it and waits for the images to catch up. The last tests cover copies and the archive.
 */
#include "acquisition/grabmaster/CamVideoPrmsRegulator.h"

#include <boost/make_shared.hpp>
#include <functional>

#include "acquisition/grabmaster/GrabMasterArchive.h"
#include "acquisition/grabmaster/tests/GrabMasterTestValues.h"
#include "cameras/ImageSample.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/GrabMasterTestSupport.h"
#include "testing/TestSupport.h"

using grabMaster::CamVideoPrmsRegulator;
using grabMaster::RegulationResult;
using testsupport::RecordingCamera;
using Range = std::pair<unsigned long, unsigned long>;

namespace {

const su::CamGUID kGuid(4242, 7);

// A regulator whose step is given by the test.
class ScriptedRegulator : public CamVideoPrmsRegulator {
public:
    // Takes the shutter and gain by reference and changes them in place to make a proposal. It has
    // to be set before an image leads to a step, since calling an empty std::function throws.
    std::function<RegulationResult(unsigned long&, long&)> step;
    int logged = 0;

protected:
    RegulationResult updateVideoPrms(const ImageSample&, unsigned long& shutter, long& gain) override
    {
        return step(shutter, gain);
    }
    void logRegStatus() override { ++logged; }
};

struct Fixture {
    // The values 1000 and 16 are also what most first samples report, so camera and image agree
    // before a step is taken. With dcam false the camera lacks both the flag and the sfDCAM
    // feature.
    explicit Fixture(bool dcam = true)
    {
        camera = new RecordingCamera(kGuid);
        camera->smartFeatures = dcam;
        if (dcam) camera->enabledFeatures.insert(sfDCAM);
        camera->shutter = 1000;
        camera->gain = 16;
        auto& server = testsupport::TestVideoServer::create();
        server.list({camera});
    }
    // A regulator declared before the fixture is destroyed after it, so its destructor runs when
    // the server is already gone.
    ~Fixture() { destroyVideoServer(); }
    RecordingCamera* camera;
};

// A negative argument leaves that value unset in the image, which is how a test makes one whose
// shutter cannot be read; 0 is still set as a value.
std::unique_ptr<ImageSample> sample(long shutter = -1, long gain = -1)
{
    auto s = std::make_unique<ImageSample>();
    if (shutter >= 0) s->setShutter(static_cast<unsigned long>(shutter));
    if (gain >= 0) s->setGain(gain);
    return s;
}

}  // namespace

TEST(CamVideoPrmsRegulatorTest, NewRegulatorLimitsAndState)
{
    const CamVideoPrmsRegulator regulator;
    EXPECT_EQ(regulator.getShutterRange(), Range(0, 4294967295u));
    EXPECT_EQ(regulator.getCamShutterRange(), Range(0, 4294967295u));
    EXPECT_EQ(regulator.getGainRange(), (std::pair<long, long>(-2147483648L, 2147483647L)));
    EXPECT_FALSE(regulator.getNbMaxIter());
    EXPECT_EQ(regulator.getNbIter(), 0u);
    EXPECT_EQ(regulator.getRegulationResult(), grabMaster::RegulationWaiting);
    EXPECT_EQ(regulator.getRegStatusDescription(), "");
    // The applier has its own limit, on the images a written value may take to show up, apart from
    // the regulator's limit on steps.
    EXPECT_EQ(regulator.getApplier().getNbRequiredIter(), 5u);
    EXPECT_EQ(regulator.getApplier().getNbMaxIter(), boost::optional<unsigned int>(5));
}

TEST(CamVideoPrmsRegulatorTest, ShutterRangeIsCheckedAndClampedToTheCamera)
{
    CamVideoPrmsRegulator regulator;
    // Equal bounds pass. A maximum below the minimum is what gets refused, and the range held
    // before then stays in place.
    regulator.setShutterRange({100, 100});
    EXPECT_EQ(regulator.getShutterRange(), Range(100, 100));
    EXPECT_TRUE(testsupport::raises([&] { regulator.setShutterRange({200, 100}); },
                                    "max must be greater than min"));
    EXPECT_EQ(regulator.getShutterRange(), Range(100, 100));

    // Stored as given before the camera is known, narrowed by it.
    regulator.setShutterRange({1, 90000});
    Fixture fx;
    regulator.setCamera(kGuid);
    EXPECT_EQ(regulator.getCamGUID(), kGuid);
    EXPECT_EQ(regulator.getCamShutterRange(), Range(10, 30000));
    // The result is the overlap with the camera's 10 to 30000: both ends of 1 to 90000 are pulled
    // in, while 200 to 300 below fits and is kept.
    EXPECT_EQ(regulator.getShutterRange(), Range(10, 30000));
    EXPECT_EQ(regulator.getGainRange(), (std::pair<long, long>(0, 240)));
    regulator.setShutterRange({5, 40000});
    EXPECT_EQ(regulator.getShutterRange(), Range(10, 30000));
    regulator.setShutterRange({200, 300});
    EXPECT_EQ(regulator.getShutterRange(), Range(200, 300));
}

TEST(CamVideoPrmsRegulatorTest, SetCameraNeedsTheServerAndAConnectedCamera)
{
    CamVideoPrmsRegulator regulator;
    EXPECT_TRUE(testsupport::raises([&] { regulator.setCamera(kGuid); },
                                    "video server is not allocated"));
    Fixture fx;
    EXPECT_TRUE(testsupport::raises([&] { regulator.setCamera(su::CamGUID(1, 0)); },
                                    "camera with GUID 0000000000000001 is not connected"));
    // Both refusals come before the GUID is stored, unlike the read error in the next test.
    EXPECT_FALSE(regulator.getCamGUID());
}

TEST(CamVideoPrmsRegulatorTest, CameraErrorWhileReadingLeavesTheRequestedLimits)
{
    Fixture fx;
    // The exception comes when the GUID, the DCAM flag and the camera's shutter limits are already
    // stored but the requested range is not yet narrowed. A caller that catches it must expect a
    // regulator that is partly set up.
    fx.camera->timeBaseFails = true;
    CamVideoPrmsRegulator regulator;
    regulator.setShutterRange({1, 90000});
    EXPECT_THROW(regulator.setCamera(kGuid), CamfeedError);
    EXPECT_EQ(regulator.getCamGUID(), kGuid);
    EXPECT_EQ(regulator.getCamShutterRange(), Range(10, 30000));
    EXPECT_EQ(regulator.getShutterRange(), Range(1, 90000));
    EXPECT_TRUE(regulator.getApplier().isDCAMSmartFeatureEnabled());
}

TEST(CamVideoPrmsRegulatorTest, BaseClassSucceedsAtTheFirstImageWritingNothing)
{
    Fixture fx;
    CamVideoPrmsRegulator regulator;
    regulator.setCamera(kGuid);
    regulator.reset();
    fx.camera->calls.clear();
    std::string description;
    EXPECT_EQ(regulator.regulate(*sample(1000, 16), description), grabMaster::RegulationSuccess);
    EXPECT_EQ(description, "no description available");
    EXPECT_TRUE(fx.camera->writes().empty());
    EXPECT_EQ(regulator.getRegulationResult(), grabMaster::RegulationSuccess);
    // The count grows with a step that follows an earlier one, so a run that ends at its first
    // image stays at 0.
    EXPECT_EQ(regulator.getNbIter(), 0u);
}

TEST(CamVideoPrmsRegulatorTest, StepsWaitForTheImagesToShowTheWrittenValues)
{
    Fixture fx;
    ScriptedRegulator regulator;
    // Doubles the shutter until an image shows 4000 or more: 1000 leads to 2000, 2000 to 4000, and
    // 4000 ends the run.
    regulator.step = [](unsigned long& shutter, long&) {
        if (shutter >= 4000) return grabMaster::RegulationSuccess;
        shutter *= 2;
        return grabMaster::RegulationRunning;
    };
    regulator.setCamera(kGuid);
    regulator.reset();
    std::string description;
    EXPECT_EQ(regulator.regulate(*sample(1000, 16), description), grabMaster::RegulationRunning);
    EXPECT_EQ(fx.camera->writes(), (std::vector<std::string>{"setShutter(2000)"}));
    EXPECT_EQ(regulator.getApplier().getExpVideoCfg().getShutter(), 2000u);
    // The step left the gain alone, so the applier expects just the shutter and no setGain is
    // written.
    EXPECT_TRUE(regulator.getApplier().getExpVideoCfg().isGainIgnored());
    // This image still shows 1000 while 2000 is expected. The step must not run on it, or it would
    // propose from a stale value.
    EXPECT_EQ(regulator.regulate(*sample(1000, 16), description), grabMaster::RegulationWaiting);
    EXPECT_EQ(regulator.regulate(*sample(2000, 16), description), grabMaster::RegulationRunning);
    EXPECT_EQ(regulator.getNbIter(), 1u);
    EXPECT_EQ(regulator.regulate(*sample(4000, 16), description), grabMaster::RegulationSuccess);
    EXPECT_EQ(regulator.getNbIter(), 2u);
    EXPECT_EQ(fx.camera->writes(), (std::vector<std::string>{"setShutter(2000)", "setShutter(4000)"}));
    EXPECT_EQ(regulator.logged, 3);
}

TEST(CamVideoPrmsRegulatorTest, LimitsEndTheRun)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedRegulator&)> configure;
        std::vector<long> shutters;  // of the successive images
        RegulationResult last;
        const char* description;
        std::vector<std::string> writes;
    };
    const auto grow = [](unsigned long& shutter, long&) {
        shutter += 500;
        return grabMaster::RegulationRunning;
    };
    // The shutter is unsigned, so subtracting 500 from a smaller value would wrap to a huge one;
    // 600 gives 100 and 400 gives 0.
    const auto shrink = [](unsigned long& shutter, long&) {
        shutter = shutter > 500 ? shutter - 500 : 0;
        return grabMaster::RegulationRunning;
    };
    // With a limit of 2, the images at 1000 and 1500 lead to writes and the one at 2000 ends the
    // run. With a maximum of 1800, the image at 1500 proposes 2000 and gets 1800 written; from
    // 1800 the proposal of 2300 is clamped back to 1800, so nothing more is written. The shrinking
    // case mirrors this: 1000 proposes 500 and gets 600.
    const Case cases[] = {
        {"no iteration allowed", [&](ScriptedRegulator& r) { r.step = grow, r.setNbMaxIter(0); },
         {1000}, grabMaster::RegulationWarning, "number of iterations max reached", {}},
        {"two iterations allowed", [&](ScriptedRegulator& r) { r.step = grow, r.setNbMaxIter(2); },
         {1000, 1500, 2000}, grabMaster::RegulationWarning, "number of iterations max reached",
         {"setShutter(1500)", "setShutter(2000)"}},
        {"proposal clamped to the requested maximum, then stopped there",
         [&](ScriptedRegulator& r) { r.step = grow, r.setShutterRange({100, 1800}); },
         {1000, 1500, 1800, 1800}, grabMaster::RegulationWarning, "max video params reached",
         {"setShutter(1500)", "setShutter(1800)"}},
        {"stopped at the requested minimum",
         [&](ScriptedRegulator& r) { r.step = shrink, r.setShutterRange({600, 1800}); },
         {1000, 600, 600}, grabMaster::RegulationWarning, "min video params reached",
         {"setShutter(600)"}},
    };
    for (const auto& c : cases) {
        Fixture fx;
        ScriptedRegulator regulator;
        // The limits are set before setCamera, which narrows them; the ranges used here lie within
        // the camera's 10 to 30000 and come through unchanged.
        c.configure(regulator);
        regulator.setCamera(kGuid);
        regulator.reset();
        std::string description;
        RegulationResult result = grabMaster::RegulationWaiting;
        for (long s : c.shutters) result = regulator.regulate(*sample(s, 16), description);
        EXPECT_EQ(result, c.last) << c.name;
        EXPECT_EQ(description, c.description) << c.name;
        EXPECT_EQ(regulator.getRegStatusDescription(), c.description) << c.name;
        EXPECT_EQ(fx.camera->writes(), c.writes) << c.name;
    }
}

TEST(CamVideoPrmsRegulatorTest, GainProposalIsClampedAndWrittenWithSelectorZero)
{
    Fixture fx;
    ScriptedRegulator regulator;
    // Proposes far beyond the camera's gain limits of 0 to 240, so 240 is written and is also what
    // the applier then expects.
    regulator.step = [](unsigned long&, long& gain) {
        gain = 1000;
        return grabMaster::RegulationRunning;
    };
    regulator.setCamera(kGuid);
    regulator.reset();
    std::string description;
    EXPECT_EQ(regulator.regulate(*sample(1000, 16), description), grabMaster::RegulationRunning);
    EXPECT_EQ(fx.camera->writes(), (std::vector<std::string>{"setGain(240, 0)"}));
    EXPECT_EQ(regulator.getApplier().getExpVideoCfg().getGain(), 240);
}

TEST(CamVideoPrmsRegulatorTest, ImagesWithoutDcamTakeTheCameraValues)
{
    Fixture fx(false);
    ScriptedRegulator regulator;
    unsigned long seen = 0;
    regulator.step = [&](unsigned long& shutter, long&) {
        seen = shutter;
        return grabMaster::RegulationSuccess;
    };
    regulator.setCamera(kGuid);
    regulator.reset();
    // Kept in a variable because regulate fills in the missing shutter and gain of this very
    // image, which the checks below read back. That happens before the step, which must already
    // see 1000.
    auto s = sample();
    std::string description;
    EXPECT_EQ(regulator.regulate(*s, description), grabMaster::RegulationSuccess);
    unsigned long shutter = 0;
    long gain = 0;
    ASSERT_TRUE(s->getShutter(shutter) && s->getGain(gain));
    EXPECT_EQ(shutter, 1000u);
    EXPECT_EQ(gain, 16);
    EXPECT_EQ(seen, 1000u);
}

TEST(CamVideoPrmsRegulatorTest, FailuresOfTheApplierAndTheCamera)
{
    const auto grow = [](unsigned long& shutter, long&) {
        shutter += 1;
        return grabMaster::RegulationRunning;
    };
    {
        Fixture fx;
        ScriptedRegulator regulator;
        regulator.step = grow;
        regulator.setCamera(kGuid);
        regulator.reset();
        std::string description;
        regulator.regulate(*sample(1000, 16), description);
        // The write of 1001 is pending, and an image without a shutter cannot confirm it.
        // Unreadable is the answer to this one image; the stored result stays Running and the run
        // goes on.
        EXPECT_EQ(regulator.regulate(*sample(-1, 16), description),
                  grabMaster::RegulationUnreadable);
        EXPECT_EQ(description, "shutter and gain values could not be read in image buffer");
        EXPECT_EQ(regulator.getRegulationResult(), grabMaster::RegulationRunning);
        // Five more images without the value: the sixth counted one fails.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(regulator.regulate(*sample(1000, 16), description),
                      grabMaster::RegulationWaiting);
        // These images still report 1000 while 1001 was written. Four of them are answered with
        // Waiting, and the fifth ends the run with an error.
        EXPECT_EQ(regulator.regulate(*sample(1000, 16), description), grabMaster::RegulationWaiting);
        EXPECT_EQ(regulator.regulate(*sample(1000, 16), description), grabMaster::RegulationError);
        EXPECT_EQ(description,
                  "shutter and gain values have not been applied in the required nb of iterations");
    }
    {
        Fixture fx;
        // One failing setting is enough: regulate returns the error for that same image instead of
        // waiting for later ones.
        fx.camera->failingSettings = 1;
        ScriptedRegulator regulator;
        regulator.step = grow;
        regulator.setCamera(kGuid);
        regulator.reset();
        std::string description;
        EXPECT_EQ(regulator.regulate(*sample(1000, 16), description), grabMaster::RegulationError);
        EXPECT_EQ(description, "unable to set shutter or gain to camera");
        EXPECT_EQ(regulator.getApplier().applied(), grabMaster::CamVideoPrmsApplier::NotApplied);
    }
}

TEST(CamVideoPrmsRegulatorTest, CopiesTakeEverythingButTheApplier)
{
    Fixture fx;
    ScriptedRegulator source;
    source.step = [](unsigned long& shutter, long&) {
        shutter += 10;
        return grabMaster::RegulationRunning;
    };
    source.setNbMaxIter(8);
    source.setShutterRange({50, 900});
    source.setCamera(kGuid);
    source.reset();
    std::string description;
    // Writes 110 and leaves the applier waiting for it, so that the copy can be seen to start with
    // a fresh applier.
    source.regulate(*sample(100, 16), description);
    ASSERT_EQ(source.getApplier().applied(), grabMaster::CamVideoPrmsApplier::ApplicationPending);

    // Copying into the base type drops the scripted step and keeps the limits, the GUID and the
    // results.
    const CamVideoPrmsRegulator copy(source);
    gmtest::expectSameRegulator(copy, source);
    EXPECT_EQ(copy.getCamGUID(), kGuid);
    EXPECT_EQ(copy.getRegulationResult(), grabMaster::RegulationRunning);
    EXPECT_EQ(copy.getRegStatusDescription(), "no description available");
    EXPECT_EQ(copy.getApplier().applied(), grabMaster::CamVideoPrmsApplier::NotApplied);
    // This 5 is the applier's own default, not the limit of 8 set on the source regulator.
    EXPECT_EQ(copy.getApplier().getNbMaxIter(), boost::optional<unsigned int>(5));

    CamVideoPrmsRegulator assigned;
    assigned.setCamera(kGuid);
    assigned.reset();
    assigned.regulate(*sample(100, 16), description);  // its applier: NotApplied, base succeeded
    CamVideoPrmsRegulator other;
    other = source;
    EXPECT_EQ(other.getApplier().applied(), grabMaster::CamVideoPrmsApplier::NotApplied);
    gmtest::expectSameRegulator(other, source);
}

TEST(CamVideoPrmsRegulatorTest, ArchiveKeepsTheLimitsAndTheMaximumCount)
{
    Fixture fx;
    CamVideoPrmsRegulator regulator;
    regulator.setNbMaxIter(3);
    regulator.setShutterRange({40, 700});
    regulator.setCamera(kGuid);
    // The first pass archives a limit of 3 and the second an unset one, so both states of the
    // optional go through XML and binary.
    for (const bool set : {true, false}) {
        if (!set) regulator.ignoreNbMaxIter();
        CamVideoPrmsRegulator fromXml, fromBinary;
        testsupport::fromXml(testsupport::toXml(regulator), fromXml);
        testsupport::fromBinary(testsupport::toBinary(regulator), fromBinary);
        gmtest::expectSameRegulator(fromXml, regulator);
        gmtest::expectSameRegulator(fromBinary, regulator);
        // The GUID is not archived, so a loaded regulator needs setCamera again. It also follows
        // that expectSameRegulator does not compare GUIDs.
        EXPECT_FALSE(fromXml.getCamGUID());
    }
}
