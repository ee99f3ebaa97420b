#include "sensor/VideoDevice.h"

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <functional>
#include <string>
#include <vector>

#include "cameras/BCAMVideoServer.h"
#include "cameras/FlyCapCamera.h"
#include "cameras/IEEE1394VideoServer.h"
#include "platform/flycap/FlyCapture.h"
#include "platform/win/Window.h"
#include "testing/CamSimTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::LogCapture;
using testsupport::raises;

constexpr CameraModel kVdFlea2 = static_cast<CameraModel>(9);
const char kVdFlea2Name[] = "Flea2 FL2G-50S5M";
const char kVdOtherName[] = "Grasshopper GRAS-20S4M";  // model 5

// What the device told its callback, in order ("found 1", "tested 0", ...).
struct VdHeard : DeviceHandlerCB {
    std::vector<std::string> events;
    void onDeviceFound(bool b) override
    {
        events.push_back(std::string("found ") + (b ? "1" : "0"));
    }
    void onDeviceReset(bool b) override
    {
        events.push_back(std::string("reset ") + (b ? "1" : "0"));
    }
    void onDeviceTested(bool b) override
    {
        events.push_back(std::string("tested ") + (b ? "1" : "0"));
    }
    void onDeviceError() override { events.push_back("error"); }
};

// Runs a hook when a logger writes a message that contains a text: a way
// into the middle of an operation.
class VdLogHook : public log4cplus::Appender {
public:
    VdLogHook(std::string piece, std::function<void()> hook)
        : _piece(std::move(piece)), _hook(std::move(hook))
    {
    }
    ~VdLogHook() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& e) override
    {
        if (_hook && e.getMessage().find(_piece) != std::string::npos) {
            auto hook = std::move(_hook);
            _hook = nullptr;
            hook();
        }
    }

private:
    std::string _piece;
    std::function<void()> _hook;
};

class VideoDeviceTest : public ::testing::Test {
protected:
    VideoDeviceTest()
    {
        device.setCB(heard);
        device.setVideoType(FlyCapVS);
    }
    ~VideoDeviceTest() override
    {
        if (isVideoServerAllocated()) destroyVideoServer();
    }

    void create(CameraModel model = kVdFlea2)
    {
        device.setCameraModel(model);
        device.createHandledHdw();
    }
    // A search, run when the window's message is dispatched.
    void find()
    {
        device.findDevice();
        win::pumpMessages();
    }
    std::string last() const { return heard->events.empty() ? "" : heard->events.back(); }

    testsupport::SimulatedCameras sims;
    VideoDevice device;
    boost::shared_ptr<VdHeard> heard{new VdHeard};
};

su::CamGUID vdGuid(std::uint32_t serial)
{
    return su::CamGUID(serial, 0);
}

}  // namespace

TEST_F(VideoDeviceTest, RefusesBadTypesModelsAndMisuse)
{
    VideoDevice fresh;
    EXPECT_TRUE(raises([&] { fresh.setVideoType(UndefinedVS); },
                       "VideoDevice::setVideoType(4 ) bad argument"));
    EXPECT_TRUE(raises([&] { fresh.setVideoType(NbVideoServerTypes); },
                       "VideoDevice::setVideoType(NbVideoServerTypes)"));
    EXPECT_TRUE(raises([&] { fresh.setCameraModel(CamModel_Sz); }, "eModel != CamModel_Sz"));
    EXPECT_EQ(fresh.getCameraModel(), cm_unknown);
    EXPECT_EQ(fresh.getVideoType(), UndefinedVS);
    EXPECT_TRUE(raises([&] { fresh.createHandledHdw(); },
                       "VideoDevice::createHandledHdw Unexpected video type 4"));
    EXPECT_FALSE(fresh.isInitialized());
    fresh.setVideoType(BCAMVS);
    fresh.createHandledHdw();
    EXPECT_TRUE(isVideoServerAllocated());
    EXPECT_TRUE(videoServer().isCapturingDeviceNotification());
    EXPECT_EQ(dynamic_cast<BCAMVideoServer*>(&videoServer()), &videoServer());
    fresh.clearHdw();
    EXPECT_FALSE(isVideoServerAllocated());
    fresh.setVideoType(FiPkgVS);
    EXPECT_TRUE(raises([&] { fresh.createHandledHdw(); },
                       "VideoDevice::createHandledHdw FiPkgVS Not implemented "));
    EXPECT_FALSE(isVideoServerAllocated());
    EXPECT_TRUE(raises([&] { fresh.clearHdw(); },
                       "VideoDevice::clearHdw Cannot clear video when not created"));
    EXPECT_TRUE(
        raises([&] { fresh.isUsingDualBus(); }, "VideoDevice::isUsingDualBus require hdw created"));

    create();
    EXPECT_TRUE(device.isInitialized());
    EXPECT_TRUE(isVideoServerAllocated());
    EXPECT_TRUE(videoServer().isCapturingDeviceNotification());
    EXPECT_TRUE(raises([&] { device.setVideoType(BCAMVS); },
                       "VideoDevice::setVideoType Cannot handle data once hdw created"));
    EXPECT_TRUE(raises([&] { device.createHandledHdw(); },
                       "VideoDevice::createHandledHdw Cannot create hdw when not cleared"));
    EXPECT_TRUE(raises([&] { device.isUsingDualBus(); },
                       "VideoDevice::isUsingDualBus failed as cameras are not found"));
    su::CamGUID g0, g1;
    EXPECT_TRUE(raises([&] { device.getCameraGuids(g0, g1); },
                       "VideoDevice::getCameraGuids failed as not found"));
    device.clearHdw();
    EXPECT_FALSE(isVideoServerAllocated());
    EXPECT_FALSE(device.isInitialized());
    // Cleared, it creates again.
    create();
    EXPECT_TRUE(device.isInitialized());
}

TEST_F(VideoDeviceTest, SearchNeedsExactlyTwoCamerasOfTheModel)
{
    struct Case {
        std::vector<const char*> models;  // serials 0x100, 0x200, ...
        bool found;
        int connected;  // in the failure's log line
    };
    const Case cases[] = {
        {{kVdFlea2Name, kVdOtherName}, false, 2},
        {{kVdFlea2Name, kVdFlea2Name, kVdFlea2Name}, false, 3},
        {{kVdFlea2Name}, false, 1},
        {{kVdOtherName, kVdFlea2Name, kVdFlea2Name}, true, 0},
    };
    create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.models.size());
        sims.bus().reset();
        for (std::size_t k = 0; k < c.models.size(); ++k)
            sims.add(static_cast<std::uint32_t>(0x100 * (k + 1)), 0, c.models[k]);
        LogCapture log("Sensor");
        find();
        EXPECT_EQ(last(), c.found ? "found 1" : "found 0");
        EXPECT_EQ(device.isDeviceAvailable(), c.found);
        EXPECT_EQ(device.isVideoAvailable(), c.found);
        EXPECT_FALSE(device.isActionOngoing());
        if (!c.found) {
            EXPECT_TRUE(log.has(40000, "VideoDevice::doFindDevice failed because of " +
                                           std::to_string(c.connected) + " cameras connected"));
        } else {
            su::CamGUID g0, g1;
            device.getCameraGuids(g0, g1);
            EXPECT_EQ(g0, vdGuid(0x200));
            EXPECT_EQ(g1, vdGuid(0x300));
        }
    }
}

TEST_F(VideoDeviceTest, OtherCamerasThanBeforeLeaveErrorFour)
{
    create();
    sims.add(0xA, 0);
    sims.add(0xB, 0);
    find();
    ASSERT_EQ(last(), "found 1");
    EXPECT_EQ(device.getError(), VideoDevice::kOtherCamerasError);  // the first search too

    // The same two, plugged again in the other order and on other buses.
    sims.bus().reset();
    sims.add(0xB, 1);
    sims.add(0xA, 0);
    find();
    ASSERT_EQ(last(), "found 1");
    EXPECT_EQ(device.getError(), 0);
    su::CamGUID g0, g1;
    device.getCameraGuids(g0, g1);
    EXPECT_EQ(g0, vdGuid(0xA));
    EXPECT_EQ(g1, vdGuid(0xB));

    sims.bus().removeCamera(0xB);
    sims.add(0xC, 0);
    find();
    ASSERT_EQ(last(), "found 1");
    EXPECT_EQ(device.getError(), VideoDevice::kOtherCamerasError);
    device.getCameraGuids(g0, g1);
    EXPECT_EQ(g1, vdGuid(0xC));
}

TEST_F(VideoDeviceTest, ACameraFailingInitFailsTheSearch)
{
    create();
    sims.add(0xA, 0);
    auto b = sims.add(0xB, 0);
    b->faults().failNext("flycaptureQueryCustomImageEx", 1, FLYCAPTURE_FAILED);
    LogCapture log("Sensor");
    find();
    EXPECT_EQ(last(), "found 0");
    EXPECT_TRUE(log.has(40000, "VideoDevice::doFindDevice failed "));
    EXPECT_FALSE(device.isDeviceAvailable());
    EXPECT_FALSE(device.isActionOngoing());
    find();
    EXPECT_EQ(last(), "found 1");
}

TEST_F(VideoDeviceTest, RequestsDuringAnActionAreDroppedWithAWarning)
{
    create();
    sims.add(0xA, 0);
    sims.add(0xB, 0);
    find();
    ASSERT_EQ(last(), "found 1");
    heard->events.clear();

    // A search asked for while a test runs (the camera is being asked).
    log4cplus::Logger camfeed = log4cplus::Logger::getInstance("Camfeed");
    const log4cplus::LogLevel level = camfeed.getLogLevel();
    camfeed.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    log4cplus::SharedAppenderPtr hook(
        new VdLogHook("FlyCapCamera::testCommunication()", [&] { device.findDevice(); }));
    camfeed.addAppender(hook);
    {
        LogCapture log("Sensor");
        device.testDevice();
        camfeed.removeAppender(hook);
        camfeed.setLogLevel(level);
        EXPECT_TRUE(log.has(30000,
                            "VideoDevice::findDevice while action on going. test is1 reset is 0 "
                            "find is 0"));
    }
    win::pumpMessages();
    EXPECT_EQ(heard->events, std::vector<std::string>{"tested 1"});
    EXPECT_TRUE(device.isDeviceAvailable());  // the dropped search cleared nothing

    // A test and a reset while a search waits for its message.
    LogCapture log("Sensor");
    device.findDevice();
    device.testDevice();
    device.resetDevice();
    device.findDevice();
    EXPECT_TRUE(log.has(30000,
                        "VideoDevice::testDevice while action on Going Test is0 reset is 0 "
                        "find is 1"));
    EXPECT_TRUE(log.has(30000,
                        "VideoDevice::resetDevice while action on Going Test is0 reset is "
                        "0 find is 1"));
    EXPECT_EQ(win::pumpMessages(), 1);
    EXPECT_EQ(heard->events, (std::vector<std::string>{"tested 1", "found 1"}));
}

TEST_F(VideoDeviceTest, RemovalNoticeWithZeroRunsATest)
{
    create();
    sims.add(0xA, 0);
    auto b = sims.add(0xB, 0);
    find();
    ASSERT_EQ(last(), "found 1");
    heard->events.clear();
    CaptureDeviceChangedCB* notices = videoServer().getCaptureDeviceChangedCB();
    ASSERT_NE(notices, nullptr);

    // Another value changes nothing; 0 tests the cameras.
    for (unsigned int n : {1u, 7u}) {
        notices->onCameraRemoved("0x" + vdGuid(0xB).to_string(), n);
        notices->onCameraAdded("0x" + vdGuid(0xB).to_string(), n);
    }
    EXPECT_TRUE(heard->events.empty());
    notices->onCameraAdded("0x" + vdGuid(0xB).to_string(), 0);
    EXPECT_TRUE(heard->events.empty());
    notices->onCameraRemoved("0x" + vdGuid(0xB).to_string(), 0);
    EXPECT_EQ(heard->events, std::vector<std::string>{"tested 1"});

    // A camera that does not answer fails the test.
    b->faults().failNext("flycaptureGetCameraRegister", 1, FLYCAPTURE_FAILED);
    device.testDevice();
    EXPECT_EQ(last(), "tested 0");

    // Unplugged on the bus: the server's notice (0) runs a failing test.
    sims.bus().removeCamera(0xB);
    sims.advance(1.0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return heard->events.size() == 3; }));
    EXPECT_EQ(last(), "tested 0");
    EXPECT_TRUE(device.isDeviceAvailable());  // until the next search

    // Not available: a notice runs nothing.
    find();
    EXPECT_EQ(last(), "found 0");
    notices = videoServer().getCaptureDeviceChangedCB();
    notices->onCameraRemoved("0x" + vdGuid(0xA).to_string(), 0);
    EXPECT_EQ(last(), "found 0");
}

TEST_F(VideoDeviceTest, ResetReinitialisesBothCameras)
{
    create();
    sims.add(0xA, 0);
    auto b = sims.add(0xB, 0);
    find();
    ASSERT_EQ(last(), "found 1");
    device.resetDevice();
    EXPECT_EQ(last(), "reset 1");
    EXPECT_EQ(device.getError(), 0);
    EXPECT_FALSE(device.isActionOngoing());

    b->faults().failNext("flycaptureQueryCustomImageEx", 1, FLYCAPTURE_FAILED);
    device.resetDevice();
    EXPECT_EQ(last(), "reset 0");
    EXPECT_FALSE(device.isActionOngoing());
}

TEST_F(VideoDeviceTest, DualBusFollowsTheBusOfEachCamera)
{
    create();
    for (int busOfB : {0, 1, 0}) {
        sims.bus().reset();
        sims.add(0xA, 0);
        sims.add(0xB, busOfB);
        find();
        ASSERT_EQ(last(), "found 1");
        EXPECT_EQ(device.isUsingDualBus(), busOfB != 0) << busOfB;
    }
}
