// The second-generation sensor device on the simulated head: deferred
// actions, camera checks, the parts it creates, the clock synchronisation
// and the acquisition control's settings.

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>


#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/IEEE1394VideoServer.h"
#include "cameras/MultiSync.h"
#include "devices/eyetalvik/DHTalvik.h"
#include "devices/eyetalvik/SV2Devices.h"
#include "devices/eyetalvik/TempGrabberInt.h"
#include "platform/win/Window.h"
#include "sensor/StereoSensorDataV2Coder.h"
#include "sensor/VideoDevice.h"
#include "testing/CoderResults.h"
#include "testing/DeviceEvents.h"
#include "testing/TalvikHead.h"

namespace {

using testsupport::LogCapture;
using testsupport::TalvikHead;

// The device with every role, over the FlyCapture server.
struct Sv2Rig {
    // Declared first, so the simulated head exists before the device and is destroyed after it.
    TalvikHead head;
    boost::shared_ptr<testsupport::DeviceEvents> heard{new testsupport::DeviceEvents};
    boost::shared_ptr<testsupport::DeviceEvents> video{new testsupport::DeviceEvents};
    boost::shared_ptr<talvik::SV2Devices> dev{new talvik::SV2Devices};

    explicit Sv2Rig(int secondBus = 1) : head(secondBus)
    {
        // The roles and the server type are set before createHandledHdw, which creates parts
        // according to them and raises when video is not handled.
        dev->handleVideo(true, video);
        dev->setVideoType(FlyCapVS);
        dev->handleData(true);
        dev->handleTemperature(true);
        dev->handleTrig(true);
        dev->initDevice();
        dev->setCB(heard);
        dev->createHandledHdw();
    }
    ~Sv2Rig()
    {
        // The device lets go of its hardware and is destroyed before the global video server, and
        // the head, a member, outlives them all.
        dev->clearHdw();
        dev.reset();
        if (isVideoServerAllocated()) destroyVideoServer();
    }
    // Serves the posted messages; the search message sleeps 100 ms on the
    // process clock, which a helper thread advances.
    void serveFind()
    {
        head.sims.pumpAdvancing([] { win::pumpMessages(); }, 100);
        // Serves what is still queued once the advancing pump has returned.
        win::pumpMessages();
    }
    void find()
    {
        dev->findDevice();
        serveFind();
    }
    std::string last() const { return heard->events.empty() ? "" : heard->events.back(); }
    // Counts the messages of one number waiting for the device's window. They are removed without
    // being dispatched, so the action behind a counted message does not run.
    int posted(win::UINT message) const
    {
        win::MSG msg;
        int n = 0;
        while (win::PeekMessage(&msg, dev->getHWnd(), message, message, win::PM_REMOVE)) ++n;
        return n;
    }
};

}  // namespace

TEST(SV2Devices, RefusesMisuse)
{
    TalvikHead head;
    talvik::SV2Devices dev;
    // A fresh device handles no role, so each of these calls lacks what it depends on and must
    // raise instead of using a null part.
    EXPECT_TRUE(testsupport::raises([&] { dev.isInitialized(); },
                                    "SV2Devices::isInitialized()  _pVD should not be NULL "));
    EXPECT_TRUE(testsupport::raises([&] { dev.createHandledHdw(); },
                                    "SV2Devices::createHandledHdw() Video mandatory for SensorV2"));
    EXPECT_TRUE(testsupport::raises([&] { dev.readAll(); },
                                    "SV2Devices::readAll Cannot when data is not handled"));
}

// Four searches in a row on one device: first cameras, same cameras, another pair, none. The error
// value and the identity of the parts show what each search kept or replaced.
TEST(SV2Devices, FindsTheCamerasAndReadsTheirStoredData)
{
    Sv2Rig rig;
    EXPECT_EQ(rig.dev->getVideoDevice()->getCameraModel(), static_cast<CameraModel>(5));
    // Creating the hardware is not enough; the device becomes available with the first successful
    // search.
    EXPECT_FALSE(rig.dev->isDeviceAvailable());
    rig.find();
    // The search is reported twice, to the device callback here and to the video callback given to
    // handleVideo below.
    ASSERT_EQ(rig.heard->events, std::vector<std::string>({"found 1"}));
    EXPECT_EQ(rig.video->events, std::vector<std::string>({"found 1"}));
    EXPECT_FALSE(rig.dev->isFindOngoing());
    EXPECT_TRUE(rig.dev->isDeviceAvailable());
    EXPECT_EQ(rig.dev->getError(), 4);  // nothing was known before
    ASSERT_TRUE(rig.dev->getDataHandler(CamIdx0) && rig.dev->getDataHandler(CamIdx1));
    // The getter without an index gives the handler of camera 0.
    EXPECT_EQ(rig.dev->getDataHandler(), rig.dev->getDataHandler(CamIdx0));
    EXPECT_EQ(rig.dev->getDataHandler(CamIdx0)->getGuid(), TalvikHead::guid(0));
    EXPECT_EQ(rig.dev->getDataHandler(CamIdx1)->getGuid(), TalvikHead::guid(1));
    ASSERT_TRUE(rig.dev->getSensorDataCoder());
    EXPECT_EQ(rig.dev->getTemperatureGrabber(), rig.dev->getMyTemperatureGrabber());
    ASSERT_TRUE(rig.dev->getMultiSync());
    // The rig's default head lets the own synchronisation start; the one-bus rig in a later test
    // shows the case where it is only set up.
    EXPECT_TRUE(rig.dev->getMultiSync()->isStarted());

    boost::shared_ptr<testsupport::CoderResults> results(new testsupport::CoderResults);
    rig.dev->getSensorDataCoder()->setCB(results);
    rig.dev->readAll();
    // No messages are pumped after readAll, so the coder has answered before the call returned.
    ASSERT_EQ(results->events, (std::vector<std::pair<char, bool>>{{'r', true}}));
    const CamData read[2] = {rig.dev->getSensorDataCoder()->getCameraData(CamIdx0),
                             rig.dev->getSensorDataCoder()->getCameraData(CamIdx1)};
    const CamData want[2] = {simhead::cameraData(0), simhead::cameraData(1)};
    EXPECT_TRUE(simhead::sameRecords(simhead::description(), want,
                                     rig.dev->getSensorDataCoder()->getSensorDescription(), read));

    // The same cameras again: status 0, the same parts.
    const auto handler = rig.dev->getDataHandler(CamIdx0);
    // Handler and coder are held as shared pointers, so the old objects stay alive and a new one
    // cannot appear at the same address and pass for the old.
    const auto coder = rig.dev->getSensorDataCoder();
    rig.find();
    EXPECT_EQ(rig.last(), "found 1");
    EXPECT_EQ(rig.dev->getError(), 0);
    EXPECT_EQ(rig.dev->getDataHandler(CamIdx0), handler);
    EXPECT_EQ(rig.dev->getSensorDataCoder(), coder);

    // Another pair: status 4 and new parts.
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(rig.head.sims.bus().removeCamera(simhead::kSerial[k]));
    // The new cameras carry the memory images of the old pair under the serials 0x31 and 0x32, so
    // the change must be seen from the GUIDs and not from the stored data.
    rig.head.sims.add(testsupport::talvikCamera(0x31, 0, rig.head.images[0]));
    rig.head.sims.add(testsupport::talvikCamera(0x32, 1, rig.head.images[1]));
    rig.find();
    EXPECT_EQ(rig.last(), "found 1");
    EXPECT_TRUE(rig.dev->hasDeviceChanged());
    EXPECT_NE(rig.dev->getDataHandler(CamIdx0), handler);
    EXPECT_EQ(rig.dev->getDataHandler(CamIdx0)->getGuid(), su::CamGUID(0x31, 0));
    EXPECT_NE(rig.dev->getSensorDataCoder(), coder);
    su::CamGUID g0, g1;
    rig.dev->getMyTemperatureGrabber()->getGuids(g0, g1);
    // The second GUID shows that the temperature grabber was made again too, with the new cameras
    // in index order.
    EXPECT_EQ(g1, su::CamGUID(0x32, 0));

    // Cameras gone: the search fails with status 2.
    for (std::uint32_t serial : {0x31u, 0x32u}) rig.head.sims.bus().removeCamera(serial);
    rig.find();
    EXPECT_EQ(rig.last(), "found 0");
    EXPECT_EQ(rig.dev->getError(), 2);
}

// One action at a time: a request made while another is pending is logged and dropped, not queued
// for later.
TEST(SV2Devices, RefusesRequestsWhileAnActionRuns)
{
    Sv2Rig rig;
    rig.find();
    LogCapture log("EyeTalvik");
    // This request is posted but not served, which keeps the test ongoing during the two calls
    // that follow.
    rig.dev->testDevice();
    rig.dev->findDevice();
    rig.dev->resetDevice();
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL,
                        "SV2Devices::findDevice while action on Going Test is 1 reset is 0 find is 0"));
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL,
                        "SV2Devices::resetDevice while action on Going Test is 1 reset is 0 find is 0"));
    // Neither refused request left a message behind, so nothing would run late once the test is
    // over.
    EXPECT_EQ(rig.posted(win::WM_APP + 1), 0);
    EXPECT_EQ(rig.posted(win::WM_APP + 2), 0);
    EXPECT_EQ(rig.posted(win::WM_APP + 3), 1);  // the test's own, taken out here
    // Still ongoing although its message was taken out: the request itself marks the action as
    // running, not the serving of the message.
    EXPECT_TRUE(rig.dev->isTestOngoing());
}

// A device test passes when the own synchronisation is started or the external program runs. The
// two blocks take the cases in turn: neither, external only, own only, and external after own.
TEST(SV2Devices, TestsPassOnlyWithTheClocksSynchronised)
{
    {
        // One bus: the own synchronisation is set up but not started.
        Sv2Rig rig(0);
        // Captures from before the search, because the synchronisation is set up, and its message
        // logged, while the search is served.
        LogCapture log("EyeTalvik");
        rig.find();
        EXPECT_EQ(rig.last(), "found 1");
        EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL,
                            "Proprietary MultiSync not started as all cameras on same bus"));
        ASSERT_TRUE(rig.dev->getMultiSync());
        EXPECT_FALSE(rig.dev->getMultiSync()->isStarted());
        rig.dev->testDevice();
        win::pumpMessages();
        // The cameras were found, so the missing synchronisation is what fails the test.
        EXPECT_EQ(rig.last(), "tested 0");
        rig.dev->resetDevice();
        win::pumpMessages();
        // A reset succeeds in the same state, as it does not depend on the clocks being
        // synchronised.
        EXPECT_EQ(rig.last(), "reset 1");

        // With both cameras on one bus the own synchronisation does not start, so the pass below
        // can come only from this process.
        testsupport::FakeMultiSyncProcess external;
        ASSERT_TRUE(external.running());
        rig.dev->testDevice();
        win::pumpMessages();
        EXPECT_EQ(rig.last(), "tested 1");
    }
    {
        // Two buses: the own one runs until the external program appears,
        // and the next tick deletes it.
        Sv2Rig rig(1);
        rig.find();
        ASSERT_TRUE(rig.dev->getMultiSync());
        EXPECT_TRUE(rig.dev->getMultiSync()->isStarted());
        rig.dev->testDevice();
        win::pumpMessages();
        // No external program exists yet; the own synchronisation alone makes the test pass.
        EXPECT_EQ(rig.last(), "tested 1");

        testsupport::FakeMultiSyncProcess external;
        ASSERT_TRUE(external.running());
        LogCapture log("EyeTalvik");
        // The external program is noticed at a tick, not when it starts. After 4999 ms the own
        // synchronisation is still there; 1 ms more completes kSyncPeriodMs, 5000, and the tick
        // removes it.
        rig.head.sims.advance(4999);
        win::pumpMessages();
        EXPECT_TRUE(rig.dev->getMultiSync());
        rig.head.sims.advance(1);
        win::pumpMessages();
        EXPECT_FALSE(rig.dev->getMultiSync());
        EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL,
                            "Proprietary MultiSync stopped as external does exist"));
        rig.dev->testDevice();
        win::pumpMessages();
        // Passes without an own synchronisation, since the external program has taken over.
        EXPECT_EQ(rig.last(), "tested 1");
    }
}

TEST(SV2Devices, AcquisitionControlSettings)
{
    {
        const VideoServerType type = FlyCapVS;
        TalvikHead head(1);
        boost::shared_ptr<testsupport::DeviceEvents> heard(new testsupport::DeviceEvents);
        talvik::SV2Devices dev;
        // Only video is handled here, which is enough for a grab master. The same callback serves
        // as video and device callback; its events are not examined.
        dev.handleVideo(true, heard);
        dev.setVideoType(type);
        dev.setCB(heard);
        dev.createHandledHdw();
        dev.findDevice();
        head.sims.pumpAdvancing([] { win::pumpMessages(); }, 100);
        win::pumpMessages();
        // Nothing is read from the camera memories in this test: the description and the data of
        // both cameras are passed in directly. The search has to come first so that the cameras
        // are known.
        dev.createGrabMaster(simhead::description(), simhead::cameraData(0), simhead::cameraData(1));
        ASSERT_TRUE(dev.getVideoGrabber());
        using OnTheFly = grabMaster::CamVideoCfgOnTheFly;
        const grabMaster::GrabParams& p = dev.getVideoGrabber()->getDefaultStreamingParams();
        const grabMaster::CamVideoCfg& c0 = p.camVideoCfg(su::Camera0);
        const grabMaster::CamVideoCfg& c1 = p.camVideoCfg(su::Camera1);
        // Strobe and trigger polarity are the same for both cameras; the trigger status and the
        // strobe durations below differ.
        EXPECT_EQ(c0.getStrobeStatus(0), OnTheFly::SS_On);
        EXPECT_EQ(c1.getStrobeStatus(0), OnTheFly::SS_On);
        EXPECT_EQ(c0.getStrobeStatus(1), OnTheFly::SS_On);
        EXPECT_EQ(c0.getTrigPolarity(), OnTheFly::P_High);
        EXPECT_EQ(c1.getTrigPolarity(), OnTheFly::P_High);
        EXPECT_FALSE(c0.isTrigStatusIgnored());
        // Camera 0 runs freely while camera 1 waits for a trigger. Both statuses must also not be
        // ignored, or the values would have no effect.
        EXPECT_EQ(c0.getTrigStatus(), OnTheFly::TS_FreeRun);
        EXPECT_FALSE(c1.isTrigStatusIgnored());
        EXPECT_EQ(c1.getTrigStatus(), OnTheFly::TS_Triggered);
        // The two durations differ, 250 and 260, so configurations swapped between the cameras
        // would be noticed.
        EXPECT_EQ(c0.getStrobeDuration(0), 250u);
        EXPECT_EQ(c1.getStrobeDuration(0), 260u);
        // The device is still in scope, so its hardware is cleared by hand before the server it
        // uses is destroyed.
        dev.clearHdw();
        if (isVideoServerAllocated()) destroyVideoServer();
    }
}

// An exception inside a deferred action must not leave through the window procedure. It becomes a
// log entry and a failed result.
TEST(SV2Devices, ARaisingDeferredFindReportsFailureAndAcceptsTheNextOne)
{
    Sv2Rig rig;
    LogCapture log("EyeTalvik");
    // Only posts the message; the search itself runs in serveFind, after the hardware has been
    // cleared.
    rig.dev->findDevice();
    rig.dev->clearHdw();  // the video device is gone when the search runs
    rig.serveFind();
    // Exactly one answer arrives, so a caller waiting for the result is neither left without one
    // nor told twice.
    EXPECT_EQ(rig.heard->events, std::vector<std::string>({"found 0"}));
    EXPECT_TRUE(log.contains("SV2Devices::doFindDevice failed "));
    // Were the action still marked as ongoing, the next findDevice would be refused with a
    // warning.
    EXPECT_FALSE(rig.dev->isActionOngoing());

    // Creating the hardware again is enough: the roles and the callback set by the rig survive
    // clearHdw.
    rig.dev->createHandledHdw();
    rig.find();
    EXPECT_EQ(rig.last(), "found 1");
}
