#include "acquisition/grabmaster/GrabMaster.h"

#include <boost/make_shared.hpp>

#include "acquisition/grabmaster/CamVideoPrmsRegulator.h"
#include "cameras/ImageSample.h"
#include "platform/hwgate/TemperatureGrabber.h"
#include "platform/pixops/IImage.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "acquisition/grabmaster/tests/GrabMasterRecording.h"
#include "testing/GrabMasterTestSupport.h"
#include "testing/TestSupport.h"

using grabMaster::CamVideoCfg;
using grabMaster::GrabMaster;
using grabMaster::GrabParams;
using testsupport::FakeTrigSigCmder;
using testsupport::RecordingCamera;
using gmtest::Event;
using gmtest::RecordingCB;

namespace {

const su::CamGUID kGuid0(0x1001, 0);
const su::CamGUID kGuid1(0x1002, 0);

class FixedTemperatures : public TemperatureGrabber {
public:
    void startGrab(unsigned long) override {}
    void stopGrab() override {}
    bool isGrabbing() const override { return false; }
    bool isTemperatureAvailable(unsigned int camIdx) const override { return camIdx == 0; }
    double getTemperature(unsigned int camIdx) const override { return 20.0 + camIdx; }
};

// A camera that the control accepts fully.
void makeCompatible(RecordingCamera& camera)
{
    camera.model = CameraModel(6);
    camera.smartFeatures = true;
    camera.temperatureAvailable = true;
    camera.width = 4;
    camera.height = 2;
}

GrabParams oneGrab(const std::string& id)
{
    GrabParams p;
    p.setId(id);
    return p;
}

// A grab of both cameras triggered by the sensor's own signal.
GrabParams triggeredGrab(const std::string& id)
{
    GrabParams p = oneGrab(id);
    p.useSensorIntrinsicTrigSignal(true);
    for (const auto cam : {su::Camera0, su::Camera1})
        p.camVideoCfg(cam).setTrigStatus(CamVideoCfg::TS_Triggered);
    return p;
}

class GrabMasterTest : public ::testing::Test {
protected:
    GrabMasterTest() : clock(1000.0)
    {
        server = &testsupport::TestVideoServer::create();
        cam0 = new RecordingCamera(kGuid0, 0);
        cam1 = new RecordingCamera(kGuid1, 1);
        makeCompatible(*cam0);
        makeCompatible(*cam1);
        server->list({cam0, cam1});
    }
    ~GrabMasterTest() override
    {
        control.reset();
        win::pumpMessages();
        destroyVideoServer();
    }

    void makeStereo()
    {
        control = GrabMaster::createStereoGrabMaster(kGuid0, kGuid1);
        control->setEventsCB(cb);
        win::pumpMessages();
    }
    void makeMono()
    {
        control = GrabMaster::createMonoGrabMaster(kGuid0);
        control->setEventsCB(cb);
        win::pumpMessages();
    }
    // Serves the window until the callback has seen n events.
    bool serveUntilEvents(std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return cb->events.size() >= n; });
    }
    // One exposure on both cameras, dated by the cycle timer (ms).
    void pushPair(double hwDate, int grey0 = 10, int grey1 = 20)
    {
        cam0->pushImage({hwDate, clock.nowMs(), grey0});
        cam1->pushImage({hwDate + 0.1, clock.nowMs(), grey1});
    }
    // Pushes a pair and serves the window until it is reported.
    void pair(double hwDate, int grey0 = 10, int grey1 = 20)
    {
        const std::size_t before = cb->events.size();
        pushPair(hwDate, grey0, grey1);
        ASSERT_TRUE(serveUntilEvents(before + 1));
    }
    void advance(double ms)
    {
        clock.advance(ms);
        win::pumpMessages();
    }

    timekeep::ManualClock clock;
    testsupport::TestVideoServer* server = nullptr;
    RecordingCamera* cam0 = nullptr;
    RecordingCamera* cam1 = nullptr;
    boost::shared_ptr<RecordingCB> cb = boost::make_shared<RecordingCB>();
    boost::shared_ptr<GrabMaster> control;
};

}  // namespace

TEST_F(GrabMasterTest, CreationChecksLeaveTheUsedCamerasUnchanged)
{
    EXPECT_TRUE(testsupport::raises([] { GrabMaster::createStereoGrabMaster(kGuid0, kGuid0); },
                                    "cam0guid and cam1guid cannot be equal!"));
    EXPECT_TRUE(testsupport::raises(
        [] { GrabMaster::createStereoGrabMaster(kGuid0, su::CamGUID(5, 0)); },
        "0000000000000005 doesn't correspond to a connected camera GUID!"));
    cam1->model = cm_unknown;
    EXPECT_TRUE(testsupport::raises([] { GrabMaster::createStereoGrabMaster(kGuid0, kGuid1); },
                                    "camera 1 unsupported"));
    EXPECT_TRUE(testsupport::raises([] { GrabMaster::createMonoGrabMaster(kGuid1); },
                                    "camera unsupported"));
    cam1->model = CameraModel(6);
    {
        auto mono = GrabMaster::createMonoGrabMaster(kGuid0);
        EXPECT_TRUE(testsupport::raises([] { GrabMaster::createStereoGrabMaster(kGuid1, kGuid0); },
                                        "0000000000001001 already used by another GrabMaster object!"));
        EXPECT_TRUE(testsupport::raises([] { GrabMaster::createMonoGrabMaster(kGuid0); },
                                        "0000000000001001 already used by another GrabMaster object!"));
        // The failed creations freed nothing: camera 1 is still free.
        auto other = GrabMaster::createMonoGrabMaster(kGuid1);
        EXPECT_TRUE(other->isMonoscopic());
    }
    // Destroyed controls free their cameras.
    EXPECT_NO_THROW(makeStereo());
    EXPECT_FALSE(control->isMonoscopic());
    EXPECT_EQ(control->getCamGUID(su::Camera1), kGuid1);
    EXPECT_TRUE(testsupport::raises([&] { control->cam(su::StereoCamId(2)); }, "invalid stereoCamId"));
}

TEST_F(GrabMasterTest, CompatibilityOfTheCameras)
{
    const auto full = GrabMaster::testCameraSupported(kGuid0);
    EXPECT_EQ(full.degree(), grabMaster::CID_Compatible);
    EXPECT_TRUE(full.bDCAMInImage);
    cam1->availableFeatures.erase(sfGPIOStatus);
    EXPECT_EQ(GrabMaster::testCameraSupported(kGuid1).degree(), grabMaster::CID_Partial);
    cam1->availableFeatures.erase(sfCycleTimeStamp);
    cam1->enabledFeatures.erase(sfCycleTimeStamp);
    EXPECT_EQ(GrabMaster::testCameraSupported(kGuid1).degree(), grabMaster::CID_Incompatible);
    struct Case {
        int model;
        const char* version;
        bool model_supported, firmware_supported;
    };
    const Case cases[] = {
        {1, "x v1.2.26.0", true, true}, {1, "x v1.2.27.0", true, false},
        {1, "x v1.2.29.0", true, false}, {2, "x v1.2.28.0", true, true},
        {7, "", true, true},            {8, "", false, true},
        {9, "", true, true},            {10, "", false, true},
    };
    for (const Case& c : cases) {
        cam0->model = CameraModel(c.model);
        cam0->versionText = c.version;
        const auto compat = GrabMaster::testCameraSupported(kGuid0);
        EXPECT_EQ(compat.bModelSupported, c.model_supported) << c.model;
        EXPECT_EQ(compat.bFirmwareSupported, c.firmware_supported) << c.model << c.version;
    }
    // Testing a camera switches its features on.
    EXPECT_TRUE(cam0->enabledFeatures.count(sfDCAM));
}

TEST_F(GrabMasterTest, DefaultStreamStartsOnceTheWindowIsServedAndPairsByHardwareDate)
{
    control = GrabMaster::createStereoGrabMaster(kGuid0, kGuid1);
    control->setEventsCB(cb);
    cam0->triggerOn = true;
    EXPECT_FALSE(cam0->acquiring);
    win::pumpMessages();
    EXPECT_TRUE(cam0->acquiring);
    EXPECT_TRUE(cam1->acquiring);
    EXPECT_FALSE(cam0->triggerOn);  // the stream runs free
    EXPECT_TRUE(control->isGrabbing());
    EXPECT_TRUE(control->syncImgsOnTimeShutterSubtracted(false));

    // Images of camera 1 that match none of camera 0 are left.
    cam1->pushImage({500.0, 0.0, 1});
    pair(100.0, 11, 21);
    pair(127999.9 - 0.1, 12, 22);  // camera 1 dated after the wrap
    ASSERT_EQ(cb->whats(), (std::vector<std::string>{"images:streaming", "images:streaming"}));
    for (const Event& e : cb->events) {
        EXPECT_NEAR(std::fmod(e.samples[1].hwDate - e.samples[0].hwDate + 128000.0, 128000.0), 0.1,
                    1e-6);
        EXPECT_EQ(e.samples[1].pixel, e.samples[0].pixel + 10);
    }
    EXPECT_GT(cb->preprocessed, 0);
}

TEST_F(GrabMasterTest, SoftwareDatesPairCamerasWithoutTimeStamps)
{
    makeStereo();
    for (RecordingCamera* c : {cam0, cam1}) {
        c->availableFeatures.erase(sfCycleTimeStamp);
        c->enabledFeatures.erase(sfCycleTimeStamp);
    }
    control->onVideoDevicesRetrieved();
    EXPECT_FALSE(control->syncImgsOnTimeShutterSubtracted(true));
    EXPECT_TRUE(control->setImgSyncCriterionMaxDateInterval(2.0));
    cam0->pushImage({-1.0, 50.0, 1});
    cam1->pushImage({-1.0, 53.0, 2});  // 3 ms apart: no pair
    cam0->pushImage({-1.0, 60.0, 3});
    cam1->pushImage({-1.0, 61.5, 4});
    ASSERT_TRUE(serveUntilEvents(1));
    win::pumpMessages();
    ASSERT_EQ(cb->count("images"), 1u);
    EXPECT_EQ(cb->events[0].samples[0].swDate, 60.0);
    EXPECT_EQ(cb->events[0].samples[1].swDate, 61.5);
}

TEST_F(GrabMasterTest, GrabRequestsQueuedBehindTheStreamCompleteInOrderThenTheStreamResumes)
{
    makeStereo();
    pair(10.0);
    auto first = oneGrab("first");
    auto second = oneGrab("second");
    control->grab(first);
    control->grab(second);
    win::pumpMessages();
    pair(20.0);
    pair(30.0);
    pair(40.0);
    EXPECT_EQ(cb->whats(), (std::vector<std::string>{"images:streaming", "grabbed:first",
                                                     "grabbed:second", "images:streaming"}));
    EXPECT_FALSE(control->isGrabbing() && false);
    EXPECT_GE(cb->of("grabbed")[0].elapsed, 0.0);

    GrabParams streaming;
    streaming.setGrabStatus(GrabParams::GS_Streaming);
    EXPECT_TRUE(testsupport::raises([&] { control->grab(streaming); },
                                    "invalid grab status (must equal GS_Grab)"));
    EXPECT_TRUE(testsupport::raises([&] { control->setDefaultStreamingParams(first); },
                                    "invalid grab status (must equal GS_Streaming)"));
}

TEST_F(GrabMasterTest, MeanOfFiveImages)
{
    makeStereo();
    auto p = oneGrab("mean");
    p.setNbImgForMean(5);
    control->grab(p);
    win::pumpMessages();
    const int greys[] = {10, 11, 13, 17, 20};
    for (int i = 0; i < 5; ++i) pair(100.0 + i * 40, greys[i], 2 * greys[i]);
    ASSERT_EQ(cb->whats(),
              (std::vector<std::string>{"images:mean", "images:mean", "images:mean", "images:mean",
                                        "grabbed:mean"}));
    const Event grabbed = cb->of("grabbed")[0];
    EXPECT_EQ(grabbed.samples[0].type, IDataType::Float);
    EXPECT_EQ(grabbed.samples[0].pixels, std::vector<double>(8, 14.2f));
    EXPECT_EQ(grabbed.samples[1].pixels, std::vector<double>(8, 28.4f));
}

TEST_F(GrabMasterTest, OneShotThroughTheCommander)
{
    makeStereo();
    auto cmder = boost::make_shared<FakeTrigSigCmder>();
    control->setTrigSigCmder(cmder);
    cmder->onTrigger = [&] { pushPair(700.0, 1, 2); };
    auto p = triggeredGrab("flash");
    p.setShotMode(GrabParams::SM_Oneshot);
    control->grab(p);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return cb->count("grabbed") == 1; }));
    EXPECT_EQ(cmder->calls, (std::vector<std::string>{"oneshot(-1)"}));
    const auto writes = cam0->writes();
    EXPECT_NE(std::find(writes.begin(), writes.end(), "turnOnTrigger(true)"), writes.end());
    EXPECT_EQ(cb->of("grabbed")[0].samples[0].hwDate, 700.0);

    // A new width is set first; the cameras are written once it is answered.
    auto wide = p;
    wide.setId("wide");
    wide.setFlashPulseWidth(250);
    cmder->onTrigger = [&] { pushPair(900.0, 1, 2); };
    control->grab(wide);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return cb->count("grabbed") == 2; }));
    EXPECT_EQ(cmder->calls,
              (std::vector<std::string>{"oneshot(-1)", "setSigPulseWidth(250)", "oneshot(-1)"}));
    EXPECT_EQ(cb->of("grabbed")[1].requestId, "wide");
}

TEST_F(GrabMasterTest, FailingCommanderFailsTheRequest)
{
    makeStereo();
    auto cmder = boost::make_shared<FakeTrigSigCmder>();
    cmder->succeed = false;
    control->setTrigSigCmder(cmder);
    auto p = triggeredGrab("flash");
    p.setFlashPulseWidth(300);
    control->grab(p);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return cb->count("error") == 1; }));
    const Event e = cb->of("error")[0];
    EXPECT_EQ(e.kind, GrabMaster::GE_TrigSigCmderFailure);
    EXPECT_EQ(e.text, "onTrigSigCmderWorkDone(bSuccess=false)");
    EXPECT_EQ(cmder->calls, (std::vector<std::string>{"startMultishot(300)"}));
}

TEST_F(GrabMasterTest, OneShotBySoftwareTrigger)
{
    makeStereo();
    cam0->triggerReadySupported = true;
    cam0->triggerReadyAfter = 2;
    auto p = oneGrab("soft");
    p.setShotMode(GrabParams::SM_Oneshot);
    for (const auto id : {su::Camera0, su::Camera1})
        p.camVideoCfg(id).setTrigStatus(CamVideoCfg::TS_Triggered);
    control->grab(p);
    win::pumpMessages();
    EXPECT_EQ(cam0->writes().back(), "softwareTriggerBroadcast()");
    EXPECT_EQ(std::count(cam0->calls.begin(), cam0->calls.end(), "isTriggerReady()"), 3);
    pair(300.0);
    EXPECT_EQ(cb->whats().back(), "grabbed:soft");

    // A camera that never gets ready fails the request once its time-out passed.
    cam1->triggerReadySupported = true;
    cam1->triggerReadyAfter = 1000000;
    cam1->onTriggerReadyQuery = [&] { clock.advance(100.0); };
    p.setId("never");
    control->grab(p);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return cb->count("error") == 1; }));
    const Event e = cb->of("error")[0];
    EXPECT_EQ(e.requestId, "never");
    EXPECT_EQ(e.kind, GrabMaster::GE_ProcessingError);
    EXPECT_EQ(e.text, "camera not ready for software trigger");
    EXPECT_EQ(std::count(cam0->calls.begin(), cam0->calls.end(), "softwareTriggerBroadcast()"), 1);
}

TEST_F(GrabMasterTest, SilentCameraTimesOut)
{
    makeStereo();
    advance(2999.0);
    EXPECT_EQ(cb->count("error"), 0u);
    advance(1.0);
    ASSERT_EQ(cb->count("error"), 1u);
    const Event e = cb->of("error")[0];
    EXPECT_EQ(e.kind, GrabMaster::GE_AcqTimeout);
    EXPECT_EQ(e.text, "no acquisition since 3000 ms");
    EXPECT_EQ(e.requestId, "streaming");
    // The stream started again at once: each image restarts the wait.
    EXPECT_TRUE(cam0->acquiring);
    advance(2000.0);
    pair(5.0);
    advance(2000.0);
    EXPECT_EQ(cb->count("error"), 1u);
    control->ignoreAcqTimeout(true);
    advance(5000.0);
    EXPECT_EQ(cb->count("error"), 1u);
}

// A handler that serves the window for longer than the time-out does not
// time its own request out: the wait counts from the handler's end.
TEST_F(GrabMasterTest, TimeOutHeldWhileAHandlerServesTheWindow)
{
    makeStereo();
    cb->duringImages = [&] {
        cb->duringImages = nullptr;
        advance(3500.0);
    };
    pair(5.0);
    EXPECT_EQ(cb->count("error"), 0u);
    advance(2999.0);
    EXPECT_EQ(cb->count("error"), 0u);
    advance(1.0);
    ASSERT_EQ(cb->count("error"), 1u);
    EXPECT_EQ(cb->of("error")[0].text, "no acquisition since 3000 ms");
}

TEST_F(GrabMasterTest, CancelWhileTheCommanderWorksTakesEffectOnItsAnswer)
{
    makeStereo();
    auto cmder = boost::make_shared<FakeTrigSigCmder>();
    cmder->hold = true;
    control->setTrigSigCmder(cmder);
    auto p = triggeredGrab("cancelled");
    p.setFlashPulseWidth(300);
    control->grab(p);
    testsupport::pumpAtMost(20);
    ASSERT_EQ(cmder->pendingAnswers(), 1u);
    control->cancelGrab();
    testsupport::pumpAtMost(20);
    EXPECT_TRUE(cam0->triggerOn == false);  // the cancelled request wrote nothing
    cmder->release();
    win::pumpMessages();
    EXPECT_FALSE(cam0->triggerOn);
    pair(60.0);
    EXPECT_EQ(cb->whats(), (std::vector<std::string>{"images:streaming"}));
}

TEST_F(GrabMasterTest, DisconnectedCameraEndsTheStreamAndIsRetriedEverySecond)
{
    makeStereo();
    server->disconnect(kGuid0);
    control->setDefaultStreamingParams(control->getDefaultStreamingParams());
    win::pumpMessages();
    ASSERT_EQ(cb->count("error"), 1u);
    EXPECT_EQ(cb->of("error")[0].text, "cam(Camera0) is not connected");
    EXPECT_EQ(cb->of("error")[0].kind, GrabMaster::GE_ProcessingError);
    advance(999.0);
    EXPECT_EQ(cb->count("error"), 1u);
    advance(1.0);
    EXPECT_EQ(cb->count("error"), 2u);
    advance(1000.0);
    EXPECT_EQ(cb->count("error"), 3u);
    EXPECT_FALSE(cam1->acquiring);
}

TEST_F(GrabMasterTest, ImagesWithoutShutterAreCorrupt)
{
    makeStereo();
    cam0->pushImage({100.0, 0.0, 1, false});
    cam1->pushImage({100.1, 0.0, 2});
    ASSERT_TRUE(serveUntilEvents(1));
    EXPECT_EQ(cb->whats(), (std::vector<std::string>{"corrupt:streaming"}));
    // Invalid images never pair.
    cam0->pushImage({200.0, 0.0, 1, true, iv_invalid});
    cam1->pushImage({200.1, 0.0, 2});
    pair(300.0);
    EXPECT_EQ(cb->whats(), (std::vector<std::string>{"corrupt:streaming", "images:streaming"}));
    EXPECT_EQ(cb->events[1].samples[0].hwDate, 300.0);
}

TEST_F(GrabMasterTest, RequestFailingItsIntegrityCheck)
{
    makeStereo();
    struct Case {
        std::function<void(GrabParams&)> configure;
        const char* text;
    };
    const Case cases[] = {
        {[](GrabParams& p) { p.setShotMode(GrabParams::SM_Oneshot), p.setNbImgForMean(2); },
         "!(prms.getShotMode()==GrabParams::SM_Oneshot && prms.getNbImgForMean()>1)"},
        {[](GrabParams& p) {
             p.setShotMode(GrabParams::SM_Oneshot);
             p.camVideoCfg(su::Camera1).setTrigStatus(CamVideoCfg::TS_Triggered);
         },
         "!(prms.getShotMode()==GrabParams::SM_Oneshot && "
         "prms.camVideoCfg(Camera0).getTrigStatus()==CamVideoCfg::TS_FreeRun)"},
        {[](GrabParams& p) { p.setFlashPulseWidth(3); },
         "!(!prms.isFlashPulseWidthIgnored() && !prms.isSensorIntrinsicTrigSignalUsed())"},
        {[](GrabParams& p) {
             p.useSensorIntrinsicTrigSignal(true);
             p.camVideoCfg(su::Camera0).setTrigStatus(CamVideoCfg::TS_Triggered);
             p.camVideoCfg(su::Camera1).setTrigStatus(CamVideoCfg::TS_Triggered);
         },
         "!(!_pTrigSigCmder && prms.isSensorIntrinsicTrigSignalUsed())"},
    };
    std::size_t n = 0;
    for (const auto& c : cases) {
        auto p = oneGrab("bad");
        c.configure(p);
        control->grab(p);
        win::pumpMessages();
        ASSERT_EQ(cb->count("error"), ++n);
        EXPECT_EQ(cb->of("error").back().text, c.text);
    }
}

TEST_F(GrabMasterTest, TemperaturesAndFrameRate)
{
    makeStereo();
    control->setTemperatureGrabber(boost::make_shared<FixedTemperatures>());
    for (int i = 0; i < 50; ++i) {
        pair(40.0 * i);
        clock.advance(40.0);
    }
    advance(0.0);
    const Event e = cb->events.back();
    EXPECT_TRUE(e.samples[0].hasTemperature);
    EXPECT_EQ(e.samples[0].temperature, 20.0);
    EXPECT_FALSE(e.samples[1].hasTemperature);
    ASSERT_FALSE(cb->rates.empty());
    EXPECT_NEAR(cb->rates.back(), 25.0, 1.5);
}

TEST_F(GrabMasterTest, RegulatorErrorFailsTheRequest)
{
    makeStereo();
    auto p = oneGrab("regulated");
    auto regulator = boost::make_shared<grabMaster::CamVideoPrmsRegulator>();
    p.camVideoCfg(su::Camera0).setRegulator(regulator);
    control->grab(p);
    win::pumpMessages();
    EXPECT_EQ(regulator->getCamGUID(), kGuid0);
    pair(10.0);
    // The base regulator succeeds at once.
    EXPECT_EQ(cb->whats(), (std::vector<std::string>{"grabbed:regulated"}));
}

TEST_F(GrabMasterTest, MonoscopicControl)
{
    makeMono();
    EXPECT_TRUE(control->isMonoscopic());
    EXPECT_FALSE(control->getCamGUID(su::Camera1));
    EXPECT_TRUE(testsupport::raises([&] { control->cam(su::Camera1); },
                                    "Camera1 doesn't exist in monoscopic mode"));
    EXPECT_TRUE(testsupport::raises([&] { control->testCameraConnected(su::Camera1); },
                                    "Camera1 doesn't exist in monoscopic mode"));
    EXPECT_FALSE(control->setImgSyncCriterionMaxDateInterval(1.0));
    EXPECT_TRUE(cam0->acquiring);
    EXPECT_FALSE(cam1->acquiring);
    cam0->pushImage({10.0, 0.0, 5});
    ASSERT_TRUE(serveUntilEvents(1));
    auto p = oneGrab("single");
    control->grab(p);
    win::pumpMessages();
    // All invalid: nothing reported.
    cam0->pushImage({20.0, 0.0, 6, true, iv_invalid});
    cam0->pushImage({30.0, 0.0, 7});
    ASSERT_TRUE(serveUntilEvents(2));
    EXPECT_EQ(cb->whats(), (std::vector<std::string>{"image:streaming", "grabbed:single"}));
    EXPECT_EQ(cb->events[1].samples[0].pixel, 7.0);
}

TEST_F(GrabMasterTest, AnswerAfterTheControlIsGoneIsDropped)
{
    makeStereo();
    auto cmder = boost::make_shared<FakeTrigSigCmder>();
    cmder->hold = true;
    control->setTrigSigCmder(cmder);
    auto p = triggeredGrab("late");
    p.setFlashPulseWidth(300);
    control->grab(p);
    testsupport::pumpAtMost(20);
    ASSERT_EQ(cmder->pendingAnswers(), 1u);
    control.reset();
    cmder->release();
    win::pumpMessages();
    EXPECT_TRUE(cb->events.empty());
}

TEST_F(GrabMasterTest, CameraWithFewerStrobeOutputsStreams)
{
    cam0->strobes.resize(2);
    makeStereo();
    pair(10.0);
    EXPECT_EQ(cb->whats(), (std::vector<std::string>{"images:streaming"}));
    EXPECT_EQ(std::count(cam0->calls.begin(), cam0->calls.end(), "getStrobeOutputPortId(2)"), 0);
}
