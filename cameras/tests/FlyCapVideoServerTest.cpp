#include "cameras/FlyCapVideoServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/FlyCapCamera.h"
#include "platform/win/Window.h"
#include "testing/CamSimTestSupport.h"
#include "testing/CamfeedTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// The server's protected operations, reached without a server of this type.
struct OpenServer : FlyCapVideoServer {
    static void bus(FlyCapVideoServer& server, int message, std::uint32_t param)
    {
        busCallback(&server, message, param);
    }
    static void remove(FlyCapVideoServer& server, const su::CamGUID& guid)
    {
        (server.*(&OpenServer::removeCamera))(guid);
    }
};

std::string guidText(std::uint32_t serial)
{
    return "0x" + su::CamGUID(serial, 0).to_string() + "/0";
}

// The server of one test, destroyed at its end.
class FlyCapVideoServerTest : public ::testing::Test {
protected:
    ~FlyCapVideoServerTest() override
    {
        if (isVideoServerAllocated()) destroyVideoServer();
    }
    testsupport::SimulatedCameras sims;
};

}  // namespace

TEST_F(FlyCapVideoServerTest, OneServerListedOnReset)
{
    EXPECT_TRUE(raises<CamfeedError>([] { flyCapVideoServer(); }, "video server not created"));
    IEEE1394VideoServer& server = createFlyCapVideoServer(false);
    EXPECT_EQ(&flyCapVideoServer(), &server);
    EXPECT_TRUE(raises<CamfeedError>([] { createFlyCapVideoServer(false); },
                                     "video server already created"));
    EXPECT_EQ(server.getMaxPacketSz(), 9830u);
    EXPECT_TRUE(raises<CamfeedError>([&] { server.getNbCameras(); }, "you must call reset before"));
    server.reset(false);
    EXPECT_EQ(server.getNbCameras(), 0);
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { OpenServer::remove(flyCapVideoServer(), su::CamGUID(7, 0)); },
        "FlyCapVideoServer::removeCamera: " + su::CamGUID(7, 0).to_string() +
            " not found among connected cameras (no camera connected at all)"));
    destroyVideoServer();
    EXPECT_NO_THROW(createFlyCapVideoServer(false));
}

TEST_F(FlyCapVideoServerTest, CameraFailingInitIsLeftOut)
{
    auto first = sims.add(100, 0);
    sims.add(200, 2);
    IEEE1394VideoServer& server = createFlyCapVideoServer(false);
    server.reset(false);
    ASSERT_EQ(server.getNbCameras(), 2);
    EXPECT_FALSE(server.getCamera(0).isInitialized());
    first->faults().failNext("flycaptureQueryCustomImageEx", 1, FLYCAPTURE_FAILED);
    server.reset(true);
    ASSERT_EQ(server.getNbCameras(), 1);
    IEEE1394Camera& kept = server.getCamera(0);
    EXPECT_EQ(kept.getPortIdx(), 1);
    EXPECT_TRUE(kept.isInitialized());
    EXPECT_EQ(kept.getOwningBusId(), "2");
    EXPECT_TRUE(server.testCameraConnected(su::CamGUID(200, 0)));
    EXPECT_FALSE(server.testCameraConnected(su::CamGUID(100, 0)));
}

TEST_F(FlyCapVideoServerTest, ChronometerRunsOnTheProcessClock)
{
    IEEE1394VideoServer& server = createFlyCapVideoServer(false);
    const double start = server.getChrono();
    sims.advance(250.0);
    EXPECT_DOUBLE_EQ(server.getChrono() - start, 250.0);
    sims.advance(0.5);
    EXPECT_DOUBLE_EQ(server.getChrono() - start, 250.5);
}

// Bus events run on the SDK's thread: the waits look for the event a step
// caused, whatever came before it.
TEST_F(FlyCapVideoServerTest, ArrivalAndRemovalReachTheCallback)
{
    sims.add(100);
    sims.add(200);
    sims.advance(1.0);
    createFlyCapVideoServer(true);
    FlyCapVideoServer& server = flyCapVideoServer();
    server.captureDeviceNotification(true);  // twice: one window, one callback
    server.reset(false);
    // Without a callback nothing is posted.
    OpenServer::bus(server, FLYCAPTURE_MESSAGE_DEVICE_REMOVAL, 200);
    win::pumpMessages();
    EXPECT_EQ(server.getNbCameras(), 2);

    auto* cb = new testsupport::RecordingDeviceCB;
    server.setCaptureDeviceChangedCB(cb, true);
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    sims.add(0x1234);
    sims.advance(1.0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return has(cb->added, guidText(0x1234)); }));
    EXPECT_EQ(server.getNbCameras(), 2);  // taken in by the next reset only

    sims.bus().removeCamera(100);
    sims.advance(1.0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return has(cb->removed, guidText(100)); }));
    ASSERT_EQ(server.getNbCameras(), 1);  // the later camera moved down
    EXPECT_EQ(server.getCamera(0).getUniqueId().nLow, 200u);
    // A serial that is not listed is ignored.
    sims.bus().removeCamera(0x1234);
    sims.add(0x5678);
    sims.advance(1.0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return has(cb->added, guidText(0x5678)); }));
    EXPECT_EQ(cb->removed.size(), 1u);
    EXPECT_EQ(server.getNbCameras(), 1);
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { OpenServer::remove(server, su::CamGUID(0x1234, 0)); },
        "FlyCapVideoServer::removeCamera: " + su::CamGUID(0x1234, 0).to_string() +
            " not found among connected cameras(connected cameras: " +
            su::CamGUID(200, 0).to_string() + ",)"));
}

TEST_F(FlyCapVideoServerTest, LostCameraIsRemoved)
{
    auto sim = sims.add(100);
    IEEE1394VideoServer& server = createFlyCapVideoServer(true);
    auto* cb = new testsupport::RecordingDeviceCB;
    server.setCaptureDeviceChangedCB(cb, true);
    server.reset(true);
    ASSERT_EQ(server.getNbCameras(), 1);
    sim->faults().failNext("flycaptureLockLatest", 1, FLYCAPTURE_FAILED);
    server.getCamera(0).startAcquisition();
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !cb->removed.empty(); }));
    EXPECT_EQ(cb->removed, std::vector<std::string>{guidText(100)});
    EXPECT_EQ(server.getNbCameras(), 0);
}

// A checked call failing once is logged and tried again; failing twice, it
// raises and the server drops the camera.
TEST_F(FlyCapVideoServerTest, CallFailingTwiceRemovesTheCamera)
{
    auto sim = sims.add(100);
    IEEE1394VideoServer& server = createFlyCapVideoServer(true);
    auto* cb = new testsupport::RecordingDeviceCB;
    server.setCaptureDeviceChangedCB(cb, true);
    server.reset(true);
    ASSERT_EQ(server.getNbCameras(), 1);
    IEEE1394Camera& camera = server.getCamera(0);
    sim->faults().failNext("flycaptureGetCameraAbsPropertyRange", 1, FLYCAPTURE_FAILED);
    camera.setSize(640, 480);
    win::pumpMessages();
    EXPECT_TRUE(cb->removed.empty());
    EXPECT_EQ(server.getNbCameras(), 1);
    sim->faults().failNext("flycaptureGetCameraAbsPropertyRange", 2, FLYCAPTURE_FAILED);
    EXPECT_ANY_THROW(camera.setSize(320, 240));
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !cb->removed.empty(); }));
    EXPECT_EQ(cb->removed, std::vector<std::string>{guidText(100)});
    EXPECT_EQ(server.getNbCameras(), 0);
}

// The acquisition thread waits at most one grab time-out for a frame, so a
// stop returns once the clock has run that long, with no frame at all.
TEST_F(FlyCapVideoServerTest, StopReturnsWithinOneGrabTimeOut)
{
    sims.add(100);
    IEEE1394VideoServer& server = createFlyCapVideoServer(false);
    server.reset(true);
    IEEE1394Camera& camera = server.getCamera(0);
    camera.turnOnTrigger(true);  // no frame unless triggered
    const double started = sims.nowMs();
    camera.startAcquisition();
    // The thread waits for a frame, then the stop begins and lowers the flag.
    sims.clock().awaitEvent(timekeep::fromMs(started + 1000.0));
    std::thread stopper([&] { camera.stopAcquisition(); });
    while (camera.isAcquisitionStarted()) std::this_thread::yield();
    sims.advanceToEvent(started + 1000.0);
    stopper.join();
    EXPECT_FALSE(camera.isAcquisitionStarted());
    EXPECT_EQ(sims.nowMs(), started + 1000.0);
}
