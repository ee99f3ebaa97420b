/*
 * Runs the BCAM video server against a simulated bus and checks which cameras it lists, when
 * device notification may be switched, and how its clock adds up. Tests put devices on the bus,
 * call reset on the single global server and read the list back. A fault queued on the bus or on a
 * device makes the next call of that name fail. Arrivals and removals reach the callback when a
 * test pumps the window messages. Since the server is global, the fixture destroys whatever a test
 * leaves allocated.
 */
#include "cameras/BCAMVideoServer.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "cameras/BCAMCamera.h"
#include "cameras/CamfeedError.h"
#include "cameras/IEEE1394Camera.h"
#include "platform/bcam/Bcam.h"
#include "platform/win/Faults.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"
#include "testing/BcamTestSupport.h"
#include "testing/CamfeedTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// For n = 1 the result is 0030530000000011. The sum 10 + n must stay at two digits, so n up to 89
// keeps the identifier at sixteen characters.
std::string uidOf(int n)
{
    return "00305300000000" + std::to_string(10 + n);
}

class BCAMVideoServerTest : public ::testing::Test {
protected:
    ~BCAMVideoServerTest() override
    {
        // This body runs before the member sims is destroyed, so the server goes while the
        // simulated bus still exists. The question comes first because some tests end without a
        // server.
        if (isVideoServerAllocated()) destroyVideoServer();
    }
    std::shared_ptr<Bcam::sim::Device> add(int n)
    {
        return sims.add(testsupport::smallBcamDevice(uidOf(n)));
    }

    testsupport::SimulatedBcamBus sims;
};

TEST_F(BCAMVideoServerTest, ResetListsTheCamerasThatInitialiseOnPortsWithoutGaps)
{
    IEEE1394VideoServer& server = createBCAMVideoServer(false);
    EXPECT_TRUE(raises([&] { server.getNbCameras(); }, "you must call reset before"));
    server.reset(true);
    EXPECT_EQ(server.getNbCameras(), 0);

    add(1);
    auto second = add(2);
    add(3);
    second->faults().failNext("WriteRegister", 1, 3);  // its init's reset fails
    server.reset(true);
    // The second device drops out and the third moves up to port 1: ports follow the list, not the
    // place on the bus.
    ASSERT_EQ(server.getNbCameras(), 2);
    for (int port = 0; port < 2; ++port) EXPECT_EQ(server.getCamera(port).getPortIdx(), port);
    EXPECT_TRUE(server.getCamera(0).isInitialized());
    const su::CamGUID third = server.getCamera(1).getUniqueId();
    EXPECT_EQ(third.nLow, 0x13000000u);  // pairs ... 00 00 00 13
    EXPECT_EQ(server.getCamera(third).getPortIdx(), 1);
    std::set<su::CamGUID> guids;
    server.getCamsList(guids);
    EXPECT_EQ(guids.size(), 2u);

    // A second reset closes the cameras before opening the devices again.
    server.reset(false);
    // Without initialisation nothing filters the second device out, so it is listed again.
    EXPECT_EQ(server.getNbCameras(), 3);
    EXPECT_FALSE(server.getCamera(1).isInitialized());
}

TEST_F(BCAMVideoServerTest, ResetEndsWithAnOpenFailureAndSwallowsAListFailure)
{
    IEEE1394VideoServer& server = createBCAMVideoServer(false);
    add(1);
    auto second = add(2);
    second->faults().failNext("Open", 1, 12);
    EXPECT_THROW(server.reset(false), Bcam::BcamException);
    EXPECT_EQ(server.getNbCameras(), 1);  // listed before the failure
    EXPECT_FALSE(server.testCameraConnected(server.getCamera(0).getUniqueId()));  // map not rebuilt

    sims.bus().faults().failNext("DeviceNames", 1, 4);
    // Unlike the failed open above, a failed listing stays inside reset and leaves an empty list.
    server.reset(true);
    EXPECT_EQ(server.getNbCameras(), 0);
}

TEST_F(BCAMVideoServerTest, NotificationChangesOnlyWithoutCameras)
{
    IEEE1394VideoServer& server = createBCAMVideoServer(true);
    EXPECT_TRUE(server.isCapturingDeviceNotification());
    add(1);
    server.reset(false);
    // With a camera listed the request is ignored without an error, so callers have to ask for the
    // state afterwards to know whether it took effect.
    server.captureDeviceNotification(false);
    EXPECT_TRUE(server.isCapturingDeviceNotification());
    server.destroyAllCameras();
    EXPECT_EQ(server.getNbCameras(), 0);
    server.captureDeviceNotification(false);
    EXPECT_FALSE(server.isCapturingDeviceNotification());

    sims.bus().faults().failNext("RegisterClient", 1, 2);
    EXPECT_THROW(server.captureDeviceNotification(true), Bcam::BcamException);
    EXPECT_FALSE(server.isCapturingDeviceNotification());
    server.captureDeviceNotification(true);
    EXPECT_TRUE(server.isCapturingDeviceNotification());
}

TEST_F(BCAMVideoServerTest, ArrivalAndRemovalReachTheCallback)
{
    IEEE1394VideoServer& server = createBCAMVideoServer(true);
    add(1);  // no callback yet: nothing happens
    // Drains the first arrival while no callback is set; otherwise it could turn up in the list of
    // added devices below.
    win::pumpMessages();
    auto* cb = new testsupport::RecordingDeviceCB;
    server.setCaptureDeviceChangedCB(cb, true);
    add(2);
    sims.bus().removeDevice(uidOf(1));
    win::pumpMessages();
    const std::string path2 = "\\\\?\\1394#" + uidOf(2) + "#{bcam-camera}";
    const std::string path1 = "\\\\?\\1394#" + uidOf(1) + "#{bcam-camera}";
    EXPECT_EQ(cb->added, std::vector<std::string>{path2 + "/0"});
    EXPECT_EQ(cb->removed, std::vector<std::string>{path1 + "/0"});
    // Without notification the window is gone and nothing is heard.
    server.captureDeviceNotification(false);
    add(3);
    win::pumpMessages();
    EXPECT_EQ(cb->added.size(), 1u);
}

TEST_F(BCAMVideoServerTest, OneGlobalServerAtATime)
{
    EXPECT_TRUE(raises([] { bCAMVideoServer(); }, "video server not created"));
    IEEE1394VideoServer& server = createBCAMVideoServer(false);
    EXPECT_EQ(&bCAMVideoServer(), &server);
    EXPECT_EQ(&videoServer(), &server);
    try {
        createBCAMVideoServer(false);
        ADD_FAILURE() << "no error";
    } catch (const CamfeedError& e) {
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(std::string(e.what()).rfind("\r\nBCAMVideoServer(", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"video server already created\""),
                  std::string::npos);
    }
    destroyVideoServer();
    createBCAMVideoServer(false);
    destroyVideoServer();
    // A server of another kind.
    testsupport::TestVideoServer::create();
    EXPECT_THROW(bCAMVideoServer(), std::bad_cast);
    EXPECT_TRUE(raises([] { createBCAMVideoServer(false); }, "video server already created"));
    destroyVideoServer();

    // A failing registration leaves no server behind.
    sims.bus().faults().failNext("RegisterClient", 1, 2);
    // Creation registers for notification as part of its work, so the global server must be given
    // up again when that step fails.
    EXPECT_THROW(createBCAMVideoServer(true), Bcam::BcamException);
    EXPECT_FALSE(isVideoServerAllocated());
    createBCAMVideoServer(true);
}

TEST_F(BCAMVideoServerTest, WindowFailureLeavesNoServer)
{
    win::injectFailure(win::WinCall::SetWindowLongPtr, win::ERROR_INVALID_INDEX);
    EXPECT_TRUE(
        raises([] { createBCAMVideoServer(true); }, win::FormatMessage(win::ERROR_INVALID_INDEX)));
    win::clearInjectedFailures();
    EXPECT_FALSE(isVideoServerAllocated());
    // The class went with the window: a new server registers it again.
    IEEE1394VideoServer& server = createBCAMVideoServer(true);
    EXPECT_TRUE(server.isCapturingDeviceNotification());
}

TEST_F(BCAMVideoServerTest, ChronometerSumsItsLapsSinceConstruction)
{
    IEEE1394VideoServer& server = createBCAMVideoServer(false);
    EXPECT_DOUBLE_EQ(server.getChrono(), 0.0);
    sims.advance(5.0);
    const double first = server.getChrono();
    EXPECT_DOUBLE_EQ(first, 5.0);
    // Reading adds the lap since the last reading and does not restart the sum: 5.0 and then 2.5
    // more give 7.5 below.
    EXPECT_GE(server.getChrono(), first);
    sims.advance(2.5);
    EXPECT_DOUBLE_EQ(server.getChrono(), 7.5);
}

}  // namespace
