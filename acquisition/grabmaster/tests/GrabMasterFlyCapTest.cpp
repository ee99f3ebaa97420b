// The acquisition control over two simulated FlyCapture cameras: the camera
// server's own camera and video server, the SDK stand-in over the simulated
// bus, on the manual clock; the trigger commander is the tests' fake.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/tests/GrabMasterRecording.h"
#include "cameras/FlyCapCamera.h"
#include "cameras/FlyCapVideoServer.h"
#include "cameras/MultiSync.h"
#include "platform/camsim/Bus.h"
#include "platform/camsim/Registers.h"
#include "platform/flycap/FlyCapture.h"
#include "platform/win/Window.h"
#include "testing/CamSimTestSupport.h"
#include "testing/GrabMasterTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/SimHeadCameras.h"

using grabMaster::CamVideoCfg;
using grabMaster::GrabMaster;
using grabMaster::GrabParams;
using gmtest::Event;
using gmtest::RecordingCB;

namespace {

constexpr std::uint32_t kSimSerial0 = 0x3001, kSimSerial1 = 0x3002;
const su::CamGUID kSimGuid0(kSimSerial0, 0), kSimGuid1(kSimSerial1, 0);
constexpr int kSimWidth = 64, kSimHeight = 48;
constexpr double kSimFps = 20.0;

// Frames whose grey level tells the instant of their exposure (process
// clock, 10 ms steps), the same for every camera.
class ExposureDatedFrames : public camsim::FrameSource {
public:
    // Greys run from 16 to 215 and repeat after 2000 ms: an exposure at 1050 ms gives 16 + 105 =
    // 121. At 20 frames per second successive frames differ by 5, so two neighbouring frames
    // cannot be taken for one another.
    static int greyAt(double exposureMs) { return 16 + static_cast<int>(std::lround(exposureMs / 10.0)) % 200; }
    void render(const camsim::FrameContext& frame, std::uint8_t* pixels,
                std::size_t rowBytes) const override
    {
        const int grey = greyAt(timekeep::toMs(frame.exposureStart));
        for (std::uint32_t r = 0; r < frame.height; ++r)
            std::fill(pixels + r * rowBytes, pixels + r * rowBytes + frame.width, std::uint8_t(grey));
    }
};

using testsupport::SimHeadServer;

class GrabMasterFlyCapTest : public ::testing::Test {
protected:
    // The order matters: the second bus gets its clock first, the cameras join the buses, and the
    // server is then reset to find them. After that camera(i) can look them up for the settings.
    void SetUp() override
    {
        if (secondBus != 0) {
            // The second bus's clock: 40 s ahead, 30 ppm fast.
            camsim::BusClock clock;
            // Given in ticks of the 24.576 MHz bus clock, so 40 s are 983,040,000 of them.
            clock.offsetTicks = 40.0 * 24576000.0;
            clock.drift = 30e-6;
            sims.bus().setClock(secondBus, clock);
        }
        sim0 = sims.add(kSimSerial0, 0);
        sim1 = sims.add(kSimSerial1, secondBus);
        for (auto& sim : {sim0, sim1}) sim->setFrameSource(std::make_shared<ExposureDatedFrames>());
        server = &SimHeadServer::create();
        server->reset(true);
        configureCameras();
        // Taken from the rate the camera reports back rather than from kSimFps, so that one step
        // of the clock is one frame as the camera runs.
        periodMs = 1000.0 / camera(0).getFrameRate();
    }
    // Small frames at a steady rate.
    void configureCameras()
    {
        // Cameras that are added again do not carry these settings over, so a test that does this
        // has to call this method again after the server's reset.
        for (FlyCapCamera* c : {&camera(0), &camera(1)}) {
            c->setSize(kSimWidth, kSimHeight);
            c->setNbBytesPerPacket(1024);
            c->enableFrameRateFeature(true);
            c->setFrameRate(kSimFps);
        }
    }
    void TearDown() override
    {
        // The control goes first, while the server and its cameras still exist; pumping then
        // delivers what it left in the message queue. The second pump does the same for the
        // server's end. The simulated cameras are members and outlive both.
        control.reset();
        win::pumpMessages();
        destroyVideoServer();
        win::pumpMessages();
    }

    // Looks the camera up anew on each call, so a test gets the present object after a camera has
    // left and come back. The cast to a reference throws if the server holds another type.
    FlyCapCamera& camera(int i)
    {
        return dynamic_cast<FlyCapCamera&>(
            videoServer().getCamera(i == 0 ? kSimGuid0 : kSimGuid1));
    }
    void makeStereo()
    {
        // Creation does not start the cameras at once; the start runs from the message queue. The
        // callback is set before the pump so that it sees the stream from its first event.
        control = GrabMaster::createStereoGrabMaster(kSimGuid0, kSimGuid1);
        control->setEventsCB(cb);
        win::pumpMessages();
    }
    // Runs the clock one frame period at a time until the callback has seen
    // n more events (at most 100 periods).
    bool framesUntil(std::size_t n)
    {
        // Counts from the events already seen and accepts any kind, errors included, so callers
        // check what arrived.
        const std::size_t target = cb->events.size() + n;
        for (int frame = 0; frame < 100; ++frame) {
            // Moves one period per wait, so the control gets time to handle a frame before the
            // next one is made.
            sims.advance(periodMs);
            if (win::pumpMessagesUntil([&] { return cb->events.size() >= target; },
                                       std::chrono::milliseconds(100)))
                return true;
        }
        return false;
    }
    void advance(double ms)
    {
        sims.advance(ms);
        win::pumpMessages();
    }
    // The grey of a reported image, away from the frame information at its start.
    static int greyOf(const gmtest::Seen& s) { return static_cast<int>(s.pixels.at(kSimWidth)); }
    // Both images of a pair were exposed at one instant and dated alike.
    static void expectOneExposure(const Event& e)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its next
        // line.
        ASSERT_EQ(e.samples.size(), 2u);
        EXPECT_EQ(greyOf(e.samples[0]), greyOf(e.samples[1])) << e.what;
        EXPECT_NEAR(e.samples[0].hwDate, e.samples[1].hwDate, 1e-6) << e.what;
    }
    // Builds a one-shot request with both cameras set to wait for a trigger. With intrinsic true
    // the commander gives the signal; with false it is not called and the cameras are triggered by
    // software.
    static GrabParams triggeredGrab(const std::string& id, bool intrinsic)
    {
        GrabParams p;
        p.setId(id);
        p.setShotMode(GrabParams::SM_Oneshot);
        p.useSensorIntrinsicTrigSignal(intrinsic);
        for (const auto cam : {su::Camera0, su::Camera1})
            p.camVideoCfg(cam).setTrigStatus(CamVideoCfg::TS_Triggered);
        return p;
    }

    // A derived fixture changes this in its constructor, which runs before SetUp reads it.
    int secondBus = 0;
    // Exposures fall on multiples of the period: the clock stands half-way between them.
    testsupport::SimulatedCameras sims{1025.0};
    std::shared_ptr<camsim::Camera> sim0, sim1;
    SimHeadServer* server = nullptr;
    double periodMs = 50.0;
    boost::shared_ptr<RecordingCB> cb = boost::make_shared<RecordingCB>();
    boost::shared_ptr<GrabMaster> control;
};

}  // namespace

TEST_F(GrabMasterFlyCapTest, DefaultStreamPairsImagesOfOneExposureByHardwareDate)
{
    control = GrabMaster::createStereoGrabMaster(kSimGuid0, kSimGuid1);
    control->setEventsCB(cb);
    EXPECT_FALSE(camera(0).isAcquisitionStarted());
    win::pumpMessages();
    EXPECT_TRUE(camera(0).isAcquisitionStarted());
    EXPECT_TRUE(camera(1).isAcquisitionStarted());
    // The answer tells the pairing in use, not the argument passed: it is true while the cameras
    // give time stamps and false in the next test, where they do not.
    EXPECT_TRUE(control->syncImgsOnTimeShutterSubtracted(false));  // pairing by hardware date
    ASSERT_TRUE(framesUntil(5));
    int previousGrey = -1;
    for (const Event& e : cb->events) {
        EXPECT_EQ(e.what + ":" + e.requestId, "images:streaming");
        expectOneExposure(e);
        EXPECT_GE(e.samples[0].hwDate, 0.0);
        EXPECT_NE(greyOf(e.samples[0]), previousGrey);  // each pair reported once
        previousGrey = greyOf(e.samples[0]);
    }
}

TEST_F(GrabMasterFlyCapTest, CamerasFoundAgainWithoutTimeStampsPairBySoftwareDate)
{
    makeStereo();
    ASSERT_TRUE(framesUntil(1));
    // The cameras leave the bus and come back without the time stamp.
    for (auto serial : {kSimSerial0, kSimSerial1}) sims.bus().removeCamera(serial);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return server->getNbCameras() == 0; }));
    for (auto serial : {kSimSerial0, kSimSerial1}) {
        auto d = camsim::modelDescription("Flea2 FL2G-50S5M", serial, 0);
        d.frameInfoItems &= ~0x1u;
        sims.add(d)->setFrameSource(std::make_shared<ExposureDatedFrames>());
    }
    server->reset(true);
    configureCameras();
    // Tells the control that the cameras are back; without time stamps it pairs by software date
    // from here on.
    control->onVideoDevicesRetrieved();
    EXPECT_FALSE(control->syncImgsOnTimeShutterSubtracted(false));  // pairing by software date
    EXPECT_FALSE(GrabMaster::testCameraSupported(kSimGuid0).bCycleTimeStamp);
    // Giving the control its own default set again makes it start the stream on the new cameras.
    control->setDefaultStreamingParams(control->getDefaultStreamingParams());
    win::pumpMessages();
    const std::size_t before = cb->events.size();
    ASSERT_TRUE(framesUntil(3));
    for (std::size_t i = before; i < cb->events.size(); ++i) {
        const Event& e = cb->events[i];
        EXPECT_EQ(e.what, "images");
        EXPECT_EQ(greyOf(e.samples[0]), greyOf(e.samples[1]));
        EXPECT_LT(e.samples[0].hwDate, 0.0);  // no hardware date
        EXPECT_NEAR(e.samples[0].swDate, e.samples[1].swDate, 1.0);
    }
}

TEST_F(GrabMasterFlyCapTest, GrabRequestsQueuedBehindTheStreamCompleteInOrder)
{
    makeStereo();
    ASSERT_TRUE(framesUntil(1));
    GrabParams first, second;
    first.setId("first");
    second.setId("second");
    control->grab(first);
    control->grab(second);
    win::pumpMessages();
    ASSERT_TRUE(framesUntil(3));
    std::vector<std::string> whats = cb->whats();
    // More frames may have arrived than were asked for, so the list is cut to the four that
    // matter. A shorter list would be padded with empty strings and fail the comparison.
    whats.resize(4);
    EXPECT_EQ(whats, (std::vector<std::string>{"images:streaming", "grabbed:first",
                                               "grabbed:second", "images:streaming"}));
    for (const Event& e : cb->events) expectOneExposure(e);
    EXPECT_TRUE(camera(0).isAcquisitionStarted());
}

TEST_F(GrabMasterFlyCapTest, MeanOfFiveImagesIsTheMeanOfTheRenderedFrames)
{
    makeStereo();
    ASSERT_TRUE(framesUntil(1));
    GrabParams p;
    p.setId("mean");
    p.setNbImgForMean(5);
    control->grab(p);
    win::pumpMessages();
    const std::size_t before = cb->events.size();
    for (int i = 0; i < 20 && cb->count("grabbed") == 0; ++i) ASSERT_TRUE(framesUntil(1));
    const std::vector<Event> seen(cb->events.begin() + before, cb->events.end());
    // Four frames are reported as images and the fifth comes with the mean, so five frames give
    // five events in all. The count is asserted before seen is indexed.
    ASSERT_EQ(seen.size(), 5u);
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].what + ":" + seen[i].requestId, "images:mean");
        expectOneExposure(seen[i]);
        sum += greyOf(seen[i].samples[0]);
    }
    // The fifth frame, one period after the fourth.
    const int fifth =
        16 + (greyOf(seen[3].samples[0]) - 16 + static_cast<int>(std::lround(periodMs / 10.0))) % 200;
    // The fifth frame is not reported by itself, so its grey is worked out from the fourth with
    // the same wrap as greyAt: 214 is followed by 16 + (198 + 5) % 200 = 19.
    sum += fifth;
    const Event& grabbed = seen[4];
    EXPECT_EQ(grabbed.what, "grabbed");
    for (const auto& s : grabbed.samples) {
        EXPECT_EQ(s.type, IDataType::Float);
        ASSERT_EQ(s.pixels.size(), std::size_t(kSimWidth * kSimHeight));
        // Row 0 carries each frame's information; the rest is the scene.
        for (std::size_t k = kSimWidth; k < s.pixels.size(); ++k)
            ASSERT_FLOAT_EQ(static_cast<float>(s.pixels[k]), static_cast<float>(sum / 5.0)) << k;
    }
}

TEST_F(GrabMasterFlyCapTest, OneShotGrabs)
{
    makeStereo();
    ASSERT_TRUE(framesUntil(1));
    auto cmder = boost::make_shared<testsupport::FakeTrigSigCmder>();
    control->setTrigSigCmder(cmder);
    // One signal releases both simulated cameras at the same instant, which is what lets their
    // images pair.
    cmder->onTrigger = [&] {
        sim0->externalTrigger();
        sim1->externalTrigger();
    };
    struct Case {
        const char* id;
        bool intrinsic;
    };
    const Case cases[] = {{"by commander", true}, {"by software", false}};
    for (const Case& c : cases) {
        auto p = triggeredGrab(c.id, c.intrinsic);
        control->grab(p);
        // The trigger has to be on before the clock moves; until then the cameras still run freely
        // and a frame would not belong to the grab.
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return camera(0).isTriggerTurnedOn(); })) << c.id;
        ASSERT_TRUE(framesUntil(1)) << c.id;
        const Event e = cb->events.back();
        EXPECT_EQ(e.what + ":" + e.requestId, std::string("grabbed:") + c.id) << e.text;
        expectOneExposure(e);
        // The stream resumes, free running.
        ASSERT_TRUE(framesUntil(1)) << c.id;
        EXPECT_EQ(cb->whats().back(), "images:streaming");
        EXPECT_FALSE(camera(0).isTriggerTurnedOn());
    }
    // One call for two grabs: the software case does not go through the commander. The -1 is
    // passed when the request sets no flash width.
    EXPECT_EQ(cmder->calls, (std::vector<std::string>{"oneshot(-1)"}));
}

TEST_F(GrabMasterFlyCapTest, SilentCameraTimesOut)
{
    makeStereo();
    ASSERT_TRUE(framesUntil(1));
    // Camera 0 waits for a trigger that never comes; camera 1 runs on.
    std::uint32_t mode = 0;
    ASSERT_EQ(sim0->readRegister(camsim::reg::kTriggerMode, mode), camsim::Status::Ok);
    // Written straight to the simulated camera, so the control still takes it to be streaming. The
    // OR keeps the other bits of the register.
    ASSERT_EQ(sim0->writeRegister(camsim::reg::kTriggerMode, mode | 0x02000000u),
              camsim::Status::Ok);
    const std::size_t before = cb->events.size();
    // The limit is 3000 ms: no error one millisecond before it, and one when it is reached.
    advance(2999.0);
    EXPECT_EQ(cb->count("error"), 0u);
    advance(1.0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return cb->count("error") == 1; }));
    const Event e = cb->of("error")[0];
    EXPECT_EQ(e.kind, GrabMaster::GE_AcqTimeout);
    EXPECT_EQ(e.text, "no acquisition since 3000 ms");
    EXPECT_EQ(e.requestId, "streaming");
    // The error may be the one new event; images that camera 1 delivers alone are not reported.
    EXPECT_LE(cb->events.size(), before + 1);
}

TEST_F(GrabMasterFlyCapTest, CancelWhileTheCommanderWorks)
{
    makeStereo();
    ASSERT_TRUE(framesUntil(1));
    auto cmder = boost::make_shared<testsupport::FakeTrigSigCmder>();
    // Keeps the commander's answer back until release, so the cancel falls between the order and
    // its answer.
    cmder->hold = true;
    control->setTrigSigCmder(cmder);
    auto p = triggeredGrab("cancelled", true);
    p.setShotMode(GrabParams::SM_Streaming);
    p.setFlashPulseWidth(300);
    control->grab(p);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return cmder->pendingAnswers() == 1; }));
    EXPECT_FALSE(camera(0).isTriggerTurnedOn());  // waits for the commander
    control->cancelGrab();
    testsupport::pumpAtMost(20);
    // The answer now comes after the request is gone, and it must not bring the cancelled stream
    // back.
    cmder->release();
    win::pumpMessages();
    // The free-running stream that takes over stops the commander's shots.
    EXPECT_EQ(cmder->calls, (std::vector<std::string>{"startMultishot(300)", "stopMultishot(-1)"}));
    EXPECT_FALSE(cmder->multishot);
    const std::size_t before = cb->events.size();
    ASSERT_TRUE(framesUntil(1));
    EXPECT_EQ(cb->events[before].what + ":" + cb->events[before].requestId, "images:streaming");
    EXPECT_FALSE(camera(0).isTriggerTurnedOn());
    EXPECT_EQ(cb->count("grabbed"), 0u);
}

TEST_F(GrabMasterFlyCapTest, DisconnectedCameraEndsTheStreamAndIsRetriedEverySecond)
{
    makeStereo();
    ASSERT_TRUE(framesUntil(1));
    sims.bus().removeCamera(kSimSerial0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !GrabMaster::testCameraConnected(kSimGuid0); }));
    // Setting the default again restarts the stream, which now fails because camera 0 is missing.
    control->setDefaultStreamingParams(control->getDefaultStreamingParams());
    const auto notConnected = [&] {
        std::size_t n = 0;
        for (const Event& e : cb->of("error"))
            if (e.text == "cam(Camera0) is not connected" && e.kind == GrabMaster::GE_ProcessingError)
                ++n;
        return n;
    };
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return notConnected() == 1; }));
    // Camera 1 must not be left running either, since it could not complete a pair alone.
    EXPECT_FALSE(camera(1).isAcquisitionStarted());
    // A retry is due 1000 ms after a failure: still one error at 999 ms, two at 1000 ms and three
    // at 2000 ms.
    advance(999.0);
    EXPECT_EQ(notConnected(), 1u);
    advance(1.0);
    EXPECT_EQ(notConnected(), 2u);
    advance(1000.0);
    EXPECT_EQ(notConnected(), 3u);
}

// A default streaming set that the cameras refuse, by a camera's write or by
// the integrity check: the caller hears of it once (asking the same set again
// adds no error), the set is not asked again while the clock runs on (the
// camera's fault lets a second write through), its own default stays, and
// the cameras stream on with the set they took before. A set they take goes
// through.
class RefusedStreamingSetTest : public GrabMasterFlyCapTest {
protected:
    void check(bool cameraRefuses, const std::string& text)
    {
        testsupport::LogCapture log("GrabMaster");
        makeStereo();
        ASSERT_TRUE(framesUntil(2));
        const unsigned long before[2] = {camera(0).getShutter(), camera(1).getShutter()};
        GrabParams asked = control->getDefaultStreamingParams();
        for (const auto id : {su::Camera0, su::Camera1})
            asked.camVideoCfg(id).setShutter(before[id] + 1000);
        // The fault lasts for one write on camera 1, yet camera 0 must end up with its old shutter
        // too, as checked below. The other way to be refused is a one-shot set whose cameras wait
        // for no trigger.
        if (cameraRefuses)
            sim1->faults().failNext("flycaptureSetCameraAbsPropertyEx", 1, FLYCAPTURE_FAILED);
        else
            asked.setShotMode(GrabParams::SM_Oneshot);
        control->setDefaultStreamingParams(asked);
        win::pumpMessages();
        // Three seconds of frames, in which a stream that failed would be
        // retried thrice.
        ASSERT_TRUE(framesUntil(3));
        for (int frame = 0; frame < 60; ++frame) ASSERT_TRUE(framesUntil(1)) << frame;
        // Asking again is left out for the refusing camera: its fault is used up, so the same set
        // would now be taken.
        if (!cameraRefuses) {
            control->setDefaultStreamingParams(asked);
            win::pumpMessages();
        }
        ASSERT_TRUE(framesUntil(2));
        const std::vector<Event> errors = cb->of("error");
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back().text);
        EXPECT_EQ(errors[0].text.rfind(text, 0), 0u) << errors[0].text;
        EXPECT_EQ(errors[0].kind, GrabMaster::GE_ProcessingError);
        EXPECT_EQ(errors[0].requestId, "streaming");
        int logged = 0;
        for (const std::string& m : log.messages(log4cplus::ERROR_LOG_LEVEL))
            logged += m.find("the cameras refuse the streaming parameters") != std::string::npos;
        EXPECT_EQ(logged, 1);
        EXPECT_EQ(cb->whats().back(), "images:streaming");
        for (const auto id : {su::Camera0, su::Camera1}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(camera(id).getShutter(), before[id]);
            // The control keeps the refused set as its default while the cameras run on the old
            // one, so the two shutters differ by 1000 here.
            EXPECT_EQ(control->getDefaultStreamingParams().camVideoCfg(id).getShutter(), before[id] + 1000);
        }
        EXPECT_EQ(control->getDefaultStreamingParams().getShotMode(), asked.getShotMode());
        EXPECT_TRUE(camera(0).isFrameRateFeatureEnabled());

        asked.setShotMode(GrabParams::SM_Streaming);
        control->setDefaultStreamingParams(asked);
        win::pumpMessages();
        ASSERT_TRUE(framesUntil(2));
        for (const auto id : {su::Camera0, su::Camera1}) EXPECT_EQ(camera(id).getShutter(), before[id] + 1000);
        EXPECT_EQ(cb->of("error").size(), 1u);
    }
};

TEST_F(RefusedStreamingSetTest, ByACameraWrite)
{
    check(true, "error calling FlyCapCamera::setShutter(");
}

TEST_F(RefusedStreamingSetTest, ByTheIntegrityCheck)
{
    // The text is the start of the failed condition itself, so rewording that check means changing
    // this string too.
    check(false, "!(prms.getShotMode()==GrabParams::SM_Oneshot && prms.camVideoCfg(Camera0)");
}

TEST_F(GrabMasterFlyCapTest, ImagesWhoseShutterCannotBeReadAreCorrupt)
{
    makeStereo();
    ASSERT_TRUE(framesUntil(1));
    // The shutter changes behind the camera server's back: the images carry a
    // raw value it never set.
    camsim::PropertyValue shutter;
    ASSERT_EQ(sim0->getProperty(camsim::PropertyId::Shutter, shutter), camsim::Status::Ok);
    // Goes straight to the simulated camera, so the server learns nothing of the new raw value and
    // cannot match it to a shutter.
    shutter.valueA += 3;
    ASSERT_EQ(sim0->setProperty(camsim::PropertyId::Shutter, shutter), camsim::Status::Ok);
    const std::size_t before = cb->events.size();
    ASSERT_TRUE(framesUntil(2));
    for (std::size_t i = before; i < cb->events.size(); ++i) {
        EXPECT_EQ(cb->events[i].what, "corrupt");
        expectOneExposure(cb->events[i]);
    }
    EXPECT_EQ(cb->count("error"), 0u);
}

namespace {

// Camera 1 on a bus of its own, its clock apart from camera 0's.
class GrabMasterTwoBusesTest : public GrabMasterFlyCapTest {
protected:
    GrabMasterTwoBusesTest() { secondBus = 1; }
    // A camera still busy with a frame ignores its trigger: let any frame in
    // flight arrive first.
    void exposeTogether()
    {
        // Both triggers then fall on one clock instant, so the two images are expected to have the
        // same grey.
        sims.advance(periodMs);
        sim0->externalTrigger();
        sim1->externalTrigger();
    }
};

}  // namespace

// Both cameras triggered together by the base unit's signal: their images
// pair by hardware date once the clocks are synchronised, and not before.
TEST_F(GrabMasterTwoBusesTest, PairedOnceTheClocksAreSynchronised)
{
    makeStereo();
    // The synchronisation below takes 5 s without a shot, more than the 3000 ms after which the
    // control would report an error.
    control->ignoreAcqTimeout(true);
    auto cmder = boost::make_shared<testsupport::FakeTrigSigCmder>();
    control->setTrigSigCmder(cmder);
    GrabParams triggered = control->getDefaultStreamingParams();
    triggered.useSensorIntrinsicTrigSignal(true);
    for (const auto cam : {su::Camera0, su::Camera1})
        triggered.camVideoCfg(cam).setTrigStatus(CamVideoCfg::TS_Triggered);
    control->setDefaultStreamingParams(triggered);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return cmder->multishot && camera(1).isAcquisitionStarted(); }));
    ASSERT_TRUE(camera(1).isTriggerTurnedOn());
    const std::size_t before = cb->events.size();
    // Gives the index of a camera's newest image, or -1 with an empty buffer. The buffer stays
    // locked while its size and content are read, as a new image could change them in between.
    const auto newestIdx = [&](int i) {
        camera(i).lockImagesBuffer();
        const long idx = camera(i).getImagesBufferSize()
                             ? static_cast<long>(camera(i).getImagesBufferContent(0)->getIdx())
                             : -1;
        camera(i).unlockImagesBuffer();
        return idx;
    };
    for (int shot = 0; shot < 3; ++shot) {
        const long idx0 = newestIdx(0), idx1 = newestIdx(1);
        exposeTogether();
        sims.advance(periodMs);
        // Waits until both cameras have received their image, so that a missing pair cannot be put
        // down to missing images.
        ASSERT_TRUE(win::pumpMessagesUntil(
            [&] { return newestIdx(0) != idx0 && newestIdx(1) != idx1; }));
        // Gives a wrong pair up to 50 ms to show itself; the check after the loop is the one that
        // counts.
        win::pumpMessagesUntil([&] { return cb->events.size() > before; },
                               std::chrono::milliseconds(50));
    }
    EXPECT_EQ(cb->events.size(), before);  // 40 s apart: no pair

    MultiSync sync;
    sync.setCameras(kSimGuid0, {kSimGuid1});
    sync.start();
    for (int pass = 0; pass < 50; ++pass) advance(100.0);
    ASSERT_TRUE(sync.isSynchronized());
    for (int shot = 0; shot < 3; ++shot) {
        const std::size_t n = cb->events.size();
        exposeTogether();
        sims.advance(periodMs);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return cb->events.size() > n; })) << shot;
        EXPECT_EQ(cb->events.back().what, "images");
        EXPECT_EQ(greyOf(cb->events.back().samples[0]), greyOf(cb->events.back().samples[1]));
        // Wider than the 1e-6 for cameras on one bus, since one clock is converted to the other.
        // Correcting the offset alone would not do: at 30 ppm the clocks part by 0.03 ms in a
        // second, which is above 0.01.
        EXPECT_NEAR(cb->events.back().samples[0].hwDate, cb->events.back().samples[1].hwDate, 0.01);
    }
    // Stops while the server and its cameras still exist, as TearDown destroys the server next.
    sync.stop();
}
