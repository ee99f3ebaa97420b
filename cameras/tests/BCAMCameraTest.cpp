#include "cameras/BCAMCamera.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cameras/CamfeedError.h"
#include "platform/bcam/Bcam.h"
#include "platform/win/Faults.h"
#include "platform/win/LastError.h"
#include "testing/BcamTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// The camera's protected video-configuration helpers.
struct OpenBCAMCamera : BCAMCamera {
    using BCAMCamera::BCAMCamera;
    using BCAMCamera::getFrameRateIdx;
    using BCAMCamera::getVideoFormat;
    using BCAMCamera::getVideoMode;
    using BCAMCamera::setFrameRate;
    using BCAMCamera::setVideoCfg;
    using BCAMCamera::setVideoFormat;
    using BCAMCamera::setVideoMode;
};

class BCAMCameraTest : public ::testing::Test {
protected:
    OpenBCAMCamera& make(Bcam::sim::DeviceDescription d)
    {
        devices.push_back(sims.add(d));
        cameras.emplace_back(new OpenBCAMCamera(sims.open(devices.back())));
        return *cameras.back();
    }
    OpenBCAMCamera& make() { return make(testsupport::smallBcamDevice()); }
    Bcam::sim::Device& device() { return *devices.back(); }

    testsupport::SimulatedBcamBus sims;
    std::vector<std::shared_ptr<Bcam::sim::Device>> devices;
    std::vector<std::unique_ptr<OpenBCAMCamera>> cameras;
};

TEST_F(BCAMCameraTest, GuidComesFromTheDevicePathByHand)
{
    struct Case {
        const char* path;
        std::uint32_t high, low;
    };
    const Case cases[] = {
        {"abc#1234", 0x00000000, 0x34120000},
        // pairs 00 30 53 00 00 00 12 01: high b4 b3 b2 b1, low b7 b6 b5 b0
        {"\\\\?\\1394#0030530000001201#{bcam-camera}", 0x00005330, 0x01120000},
        {"x#0123456789abcdefXYZ", 0x89674523, 0xefcdab01},  // beyond 16 ignored
        {"0000000000000012", 0x00000000, 0x12000000},       // no "#": the whole path
    };
    int n = 0;
    for (const Case& c : cases) {
        auto d = testsupport::smallBcamDevice("00305300000000" + std::to_string(10 + n++));
        d.path = c.path;
        const su::CamGUID guid = make(d).getUniqueId();
        EXPECT_EQ(guid.nHigh, c.high) << c.path;
        EXPECT_EQ(guid.nLow, c.low) << c.path;
    }
}

TEST_F(BCAMCameraTest, ModelIsRecognisedByItsExactName)
{
    const std::pair<const char*, int> cases[] = {
        {"A102f", 1}, {"A312f", 2}, {"A102f ", 0}, {"a102f", 0}, {"A622f", 0}};
    int n = 0;
    for (const auto& c : cases) {
        auto d = testsupport::smallBcamDevice("00305300000001" + std::to_string(10 + n++));
        d.model = c.first;
        BCAMCamera& cam = make(d);
        EXPECT_EQ(static_cast<int>(cam.getModel()), c.second) << c.first;
        EXPECT_EQ(cam.getModelName(), c.first);
    }
    EXPECT_EQ(cameras.back()->getVendorName(), "CamSim");
    EXPECT_EQ(cameras.back()->getOwningBusId(), "unknown");
}

TEST_F(BCAMCameraTest, RegionMovesPositionFirstAlongAnAxisTowardsTheOrigin)
{
    struct Case {
        int x, y;
        std::vector<std::string> calls;
    };
    // From position (16, 12) and size 32 x 24, to a 28 x 20 region.
    const Case cases[] = {
        {20, 14, {"size 28,20", "position 20,14"}},
        {20, 10, {"size 28,24", "position 20,10", "size 28,20"}},
        {12, 14, {"size 32,20", "position 12,14", "size 28,20"}},
        {12, 10, {"position 12,10", "size 28,20"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        BCAMCamera& cam =
            make(testsupport::smallBcamDevice("00305300000002" + std::to_string(10 + n++)));
        cam.setSize(32, 24);
        cam.setPos(16, 12);
        const std::size_t before = device().geometryCalls().size();
        cam.setRoi(c.x, c.y, 28, 20);
        const auto all = device().geometryCalls();
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.calls)
            << c.x << "," << c.y;
        int x = 0, y = 0, w = 0, h = 0;
        cam.getPos(x, y);
        cam.getSize(w, h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, 28);
        EXPECT_EQ(h, 20);
    }
}

TEST_F(BCAMCameraTest, ShutterAndGainRefusalsQuoteTheBounds)
{
    auto d = testsupport::smallBcamDevice();
    d.shutterMin = 10;
    d.shutterMax = 4000;
    d.gainMin = 0;
    d.gainMax = 255;
    BCAMCamera& cam = make(d);
    cam.setShutter(10);
    EXPECT_EQ(cam.getShutter(), 10u);
    cam.setShutter(4000);
    EXPECT_EQ(cam.getShutter(), 4000u);
    EXPECT_TRUE(raises([&] { cam.setShutter(9); },
                       "invalid shutter value; equals to 9 and should be greater than 10"));
    EXPECT_TRUE(raises([&] { cam.setShutter(4001); },
                       "invalid shutter value; equals to 4001 and should be lower than 4000"));
    cam.setGain(0, gs_default);
    cam.setGain(255, gs_default);
    EXPECT_EQ(cam.getGain(gs_default), 255);
    EXPECT_TRUE(raises([&] { cam.setGain(-1, gs_default); },
                       "invalid gain value; equals to -1 and should be greater than 0"));
    EXPECT_TRUE(raises([&] { cam.setGain(256, gs_default); },
                       "invalid gain value; equals to 256 and should be lower than 255"));
    EXPECT_TRUE(
        raises([&] { cam.setGain(1000, static_cast<GainSelector>(1)); }, "invalid gainSelector"));
    EXPECT_TRUE(
        raises([&] { cam.getGainMin(static_cast<GainSelector>(1)); }, "invalid gainSelector"));
    EXPECT_EQ(cam.getShutterMin(), 10u);
    EXPECT_EQ(cam.getShutterMax(), 4000u);
    EXPECT_EQ(cam.getGainMax(gs_default), 255);
    EXPECT_EQ(device().property(0, 0), 4000u);
}

TEST_F(BCAMCameraTest, ShutterOffsetFollowsTheA102fFirmware)
{
    struct Case {
        const char* model;
        const char* firmware;
        double offset;  // negative: init refused
    };
    const Case cases[] = {
        {"A102f", "A102f v1.0.26.0", 3.6e-5},  {"A102f", "A102f v1.0.28.0", -1.0},
        {"A102f", "A102f v1.0.30.0", 2.04e-5}, {"A102f", "A102f v1.0.31.0", 0.0},
        {"A312f", "A312f v1.0.26.0", 0.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto d = testsupport::smallBcamDevice("00305300000003" + std::to_string(10 + n++));
        d.model = c.model;
        d.firmware = c.firmware;
        BCAMCamera& cam = make(d);
        EXPECT_TRUE(raises([&] { cam.getShutterOffset(); }, "camera not initialized"));
        if (c.offset < 0.0) {
            EXPECT_TRUE(raises([&] { cam.init(); }, "invalid camera firmware version"));
            EXPECT_TRUE(cam.isInitialized());
            continue;
        }
        cam.init();
        EXPECT_DOUBLE_EQ(cam.getShutterOffset(), c.offset) << c.firmware;
    }
}

TEST_F(BCAMCameraTest, InitResetsTheCameraAndLeavesTheTriggerOff)
{
    auto d = testsupport::smallBcamDevice();
    d.gainDefault = 12;
    d.videoModes = {{0, 5, 3}};
    d.format7 = {{2, testsupport::smallBcamDevice().format7.at(0)}};
    OpenBCAMCamera& cam = make(d);
    EXPECT_TRUE(raises([&] { cam.getDefaultGain(); },
                       "cannot invoke this method  if camera is not initialized"));
    EXPECT_TRUE(raises([&] { cam.enableSmartFeature(sfFrameCounter, true); },
                       "cannot invoke this method  if camera is not initialized"));
    cam.setVideoCfg(0, 5, 3);
    cam.setGain(40, gs_default);
    cam.turnOnTrigger(true);
    cam.init();
    EXPECT_EQ(cam.getDefaultGain(), 12);
    // Format 7 offers only mode 2.
    EXPECT_EQ(cam.getVideoFormat(), 7u);
    EXPECT_EQ(cam.getVideoMode(), 2u);
    EXPECT_EQ(cam.getFrameRateIdx(), 0xFFFFFFFFu);
    EXPECT_FALSE(cam.isTriggerTurnedOn());
    EXPECT_EQ(cam.getTriggerMode(), camtm_exposureTimed);
    cam.setTriggerMode(camtm_triggerWidth);
    EXPECT_EQ(cam.getTriggerMode(), camtm_triggerWidth);
    cam.setTriggerMode(static_cast<CameraTriggerMode>(3));  // ignored
    EXPECT_EQ(cam.getTriggerMode(), camtm_triggerWidth);
    EXPECT_FALSE(cam.isTriggerModeSupported(static_cast<CameraTriggerMode>(3)));
    EXPECT_TRUE(cam.isTriggerModeSupported(camtm_exposureTimed));
    cam.setPolarity(true);
    EXPECT_TRUE(cam.getPolarity());
    EXPECT_TRUE(cam.testCommunication());
}

TEST_F(BCAMCameraTest, VideoConfigurationsAndFixedFormatSizes)
{
    auto d = testsupport::smallBcamDevice();
    d.videoModes = {{0, 5, 2}, {0, 5, 3}};
    OpenBCAMCamera& cam = make(d);
    EXPECT_TRUE(raises([&] { cam.setVideoFormat(2); }, "video format not supported"));
    EXPECT_TRUE(raises([&] { cam.setVideoCfg(0, 5, 4); }, "video cfg not supported"));
    cam.setVideoFormat(0);  // first mode, first rate
    EXPECT_EQ(cam.getVideoMode(), 5u);
    EXPECT_EQ(cam.getFrameRateIdx(), 2u);
    cam.setFrameRate(3);
    EXPECT_EQ(cam.getFrameRateIdx(), 3u);
    EXPECT_TRUE(raises([&] { cam.setFrameRate(4); }, "video frame rate not supported"));
    cam.setVideoMode(4);  // nothing supported: unchanged, no error
    EXPECT_EQ(cam.getVideoMode(), 5u);
    int w = 0, h = 0;
    cam.getSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    unsigned long bytes = 0, other = 99;
    cam.getNbBytesPerFrame(bytes, other);
    EXPECT_EQ(bytes, 640u * 480u);
    EXPECT_EQ(other, 99u);
    // Format-7 operations need format 7.
    const std::vector<std::function<void()>> guarded = {
        [&] { cam.getPos(w, h); },       [&] { cam.setSize(8, 8); },
        [&] { cam.getMaxSize(w, h); },   [&] { cam.getNbBytesPerPacket(); },
        [&] { cam.getPixelFormat(); },   [&] { cam.isPixelFormatSupported(pf_yMono); },
        [&] { cam.setRoi(0, 0, 8, 8); }, [&] { cam.getMaxNbBytesPerPacket(); },
    };
    for (const auto& call : guarded) EXPECT_TRUE(raises(call, "camera must be in format7"));

    cam.setVideoCfg(7, 0, static_cast<unsigned long>(-1));
    cam.getNbBytesPerFrame(bytes, other);
    EXPECT_EQ(bytes, 64u * 48u);
    EXPECT_EQ(other, 0u);
    cam.getMaxSize(w, h);
    EXPECT_EQ(w, 64);
    cam.getUnitSize(w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(cam.getMaxNbBytesPerPacket(), 512);
    EXPECT_EQ(cam.getMinNbBytesPerPacket(), 4);
    cam.setNbBytesPerPacket(256);
    EXPECT_EQ(cam.getNbBytesPerPacket(), 256);
}

TEST_F(BCAMCameraTest, UnknownTriggerModeAndFrameSizeAreRefused)
{
    auto d = testsupport::smallBcamDevice();
    d.triggerModes = {0, 1, 3};
    d.videoModes = {{0, 7, 2}};  // a mode the IIDC tables do not know
    OpenBCAMCamera& cam = make(d);
    device().setTriggerMode(3);
    EXPECT_TRUE(raises([&] { cam.getTriggerMode(); }, "trigger mode not supported"));
    cam.setVideoCfg(0, 7, 2);
    unsigned long bytes = 0, other = 0;
    EXPECT_TRUE(raises([&] { cam.getNbBytesPerFrame(bytes, other); },
                       "error calling BCAMCamera::getNbBytesPerFrame"));
    EXPECT_TRUE(
        raises([&] { cam.startAcquisition(); }, "error calling BCAMCamera::getNbBytesPerFrame"));
    EXPECT_FALSE(cam.isAcquisitionStarted());
}

TEST_F(BCAMCameraTest, PixelFormatsMapToColourCodes)
{
    BCAMCamera& cam = make();
    EXPECT_TRUE(cam.isPixelFormatSupported(pf_yMono16));
    cam.setPixelFormat(pf_yMono16);
    EXPECT_EQ(cam.getPixelFormat(), pf_yMono16);
    unsigned long bytes = 0, other = 0;
    cam.getNbBytesPerFrame(bytes, other);
    EXPECT_EQ(bytes, 2u * 64u * 48u);
    EXPECT_TRUE(raises([&] { cam.setPixelFormat(pf_rgb24); }, "invalid pixel format"));
    EXPECT_TRUE(raises([&] { cam.isPixelFormatSupported(pf_yuv422); }, "invalid pixel format"));
    auto d = testsupport::smallBcamDevice("0030530000000099");
    Bcam::sim::Format7Mode mono8 = d.format7.at(0);
    mono8.colorCodes = {0, 1};
    d.format7 = {{0, mono8}};
    BCAMCamera& only8 = make(d);
    EXPECT_FALSE(only8.isPixelFormatSupported(pf_yMono16));
    device().format7Set(0, 2, 1, 0);
    EXPECT_TRUE(raises([&] { only8.getPixelFormat(); }, "invalid color code"));
}

TEST_F(BCAMCameraTest, ApiFailuresNameTheOperation)
{
    BCAMCamera& cam = make();
    struct Case {
        const char* fault;
        const char* operation;
        std::function<void()> call;
    };
    int w = 0, h = 0;
    unsigned long v = 0;
    const Case cases[] = {
        {"Shutter", "getShutterMin", [&] { cam.getShutterMin(); }},
        {"Shutter", "setShutter", [&] { cam.setShutter(100); }},
        {"Gain", "getGainMax", [&] { cam.getGainMax(gs_default); }},
        {"Trigger", "isTriggerTurnedOn", [&] { cam.isTriggerTurnedOn(); }},
        {"Trigger", "setTriggerMode", [&] { cam.setTriggerMode(camtm_triggerWidth); }},
        {"FormatSeven", "getNbBytesPerPacket", [&] { cam.getNbBytesPerPacket(); }},
        {"FormatSeven", "setRoi", [&] { cam.setRoi(0, 0, 8, 8); }},
        {"GetVideoMode", "getSize", [&] { cam.getSize(w, h); }},
        {"ReadRegister", "readRegister", [&] { cam.readRegister(0xF0F00000, v); }},
        {"WriteRegister", "writeRegister", [&] { cam.writeRegister(0xF0F00000, 0); }},
        {"VendorName", "getVendorName", [&] { cam.getVendorName(); }},
        {"ModelName", "getModelName", [&] { cam.getModelName(); }},
    };
    for (const Case& c : cases) {
        device().faults().failNext(c.fault, 1, 5);
        const std::string text = std::string("error calling BCAMCamera::") + c.operation + ": " +
                                 c.fault + " failed (error 5)";
        EXPECT_TRUE(raises(c.call, text)) << c.operation;
        c.call();  // the next call goes through
    }
    // The source file is the camera's.
    device().faults().failNext("Shutter", 1, 5);
    try {
        cam.getShutter();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("\r\nBCAMCamera(", 0), 0u) << e.what();
    }
    // The firmware text passes the API's error as it is.
    device().faults().failNext("CameraFirmwareVersion", 1, 5);
    std::string text;
    EXPECT_THROW(cam.getCameraExtendedVersionInfo(text), Bcam::BcamException);
    EXPECT_TRUE(cam.getCameraExtendedVersionInfo(text));
    EXPECT_EQ(text, "A102f v1.0.30.0");
}

TEST_F(BCAMCameraTest, CommunicationTestReportsFailureByAnswer)
{
    BCAMCamera& cam = make();
    testsupport::LogCapture log("Camfeed");
    device().faults().failNext("ReadRegister", 1, 2);
    EXPECT_FALSE(cam.testCommunication());
    EXPECT_TRUE(log.has(40000,
                        "Error caught in BCAMCamera::testCommunication: "
                        "ReadRegister failed (error 2)"));
    EXPECT_TRUE(cam.testCommunication());
}

TEST_F(BCAMCameraTest, InterPacketDelayIsNeverSupported)
{
    BCAMCamera& cam = make();
    EXPECT_FALSE(cam.isInterPacketDelaySupported());
    const std::vector<std::function<void()>> calls = {
        [&] { cam.setInterPacketDelay(1); },    [&] { cam.getInterPacketDelay(); },
        [&] { cam.getUnitInterPacketDelay(); }, [&] { cam.getMinInterPacketDelay(); },
        [&] { cam.getMaxInterPacketDelay(); },
    };
    for (const auto& call : calls)
        EXPECT_TRUE(raises(call,
                           "interPacketDelay feature not supported by this driver or by "
                           "this camera"));
}

TEST_F(BCAMCameraTest, A102fTimeBaseStandsInForTheMissingFeature)
{
    BCAMCamera& cam = make();  // an A102f without feature 5
    cam.init();
    EXPECT_FALSE(cam.isShutterTimeBaseAvailable());
    EXPECT_TRUE(cam.enableSmartFeature(sfShutterTimeBase, true));
    EXPECT_TRUE(cam.isSmartFeatureEnabled(sfShutterTimeBase));
    EXPECT_TRUE(cam.isShutterTimeBaseAvailable());
    EXPECT_EQ(cam.getShutterTimeBase(), 2e-5f);
    EXPECT_EQ(cam.getShutterTimeBaseMin(), 2e-5f);
    EXPECT_EQ(cam.getShutterTimeBaseMax(), 2e-5f);
    EXPECT_TRUE(cam.setShutterTimeBase(2e-5f));
    EXPECT_TRUE(raises([&] { cam.setShutterTimeBase(1e-5f); },
                       "shutter time base must equal to 20 \xC2\xB5s"));
    cam.enableSmartFeature(sfShutterTimeBase, false);
    EXPECT_TRUE(cam.isSmartFeatureEnabled(sfShutterTimeBase));

    // A camera with the feature uses it.
    auto d = testsupport::smallBcamDevice("0030530000000077");
    d.model = "A312f";
    d.firmware = "A312f v1.0.12.0";
    d.smartFeatures = {5, 7};
    BCAMCamera& other = make(d);
    other.init();
    EXPECT_TRUE(other.enableSmartFeature(sfShutterTimeBase, true));
    EXPECT_EQ(other.getShutterTimeBaseMin(), 1e-6f);
    EXPECT_EQ(other.getShutterTimeBaseMax(), 1e-3f);
    EXPECT_TRUE(other.setShutterTimeBase(5e-5f));
    EXPECT_EQ(other.getShutterTimeBase(), 5e-5f);
    // No framework at all: enabling fails, also for the A102f's other features.
    auto bare = testsupport::smallBcamDevice("0030530000000078");
    bare.smartFeatures.clear();
    BCAMCamera& none = make(bare);
    EXPECT_THROW(none.init(), CamfeedError);  // no firmware text to read
    EXPECT_FALSE(none.enableSmartFeature(sfFrameCounter, true));
}

TEST_F(BCAMCameraTest, DestructionLogsAFailingClose)
{
    make();
    testsupport::LogCapture log("Camfeed");
    device().faults().failNext("Close", 1, 8);
    cameras.clear();
    EXPECT_TRUE(log.has(40000, "Erreur dans le destructeur de BCAMCamera: Close failed (error 8)"));
}

TEST_F(BCAMCameraTest, HiddenWindowFailuresRaiseTheSystemTextAndFreeTheApiObject)
{
    auto dev = sims.add(testsupport::smallBcamDevice());
    struct Case {
        win::WinCall call;
        bool fatal;
    };
    const Case cases[] = {{win::WinCall::CreateWindowEx, false},
                          {win::WinCall::SetWindowLongPtr, false},
                          {win::WinCall::GetClassInfo, true}};
    for (const Case& c : cases) {
        win::injectFailure(c.call, win::ERROR_NOT_ENOUGH_MEMORY);
        Bcam::CBcamExtension* bcam = sims.open(dev);
        bool fatal = false;
        std::string text;
        try {
            BCAMCamera camera(bcam);
            ADD_FAILURE() << "no error";
        } catch (const CamfeedFatalError& e) {
            fatal = true;
            text = testsupport::messageOf(e);
        } catch (const CamfeedError& e) {
            text = testsupport::messageOf(e);
        }
        win::clearInjectedFailures();
        EXPECT_EQ(fatal, c.fatal);
        EXPECT_EQ(text, win::FormatMessage(win::ERROR_NOT_ENOUGH_MEMORY));
        delete sims.open(dev);  // the failed camera closed the device
    }
    BCAMCamera& cam = make(testsupport::smallBcamDevice("0030530000000002"));  // all well again
    EXPECT_TRUE(cam.testCommunication());
}

TEST_F(BCAMCameraTest, ErrorsAreCaughtAsErrorAndStdException)
{
    BCAMCamera& cam = make();
    bool asError = false, asStd = false;
    try {
        cam.setShutter(0);
    } catch (const Error&) {
        asError = true;
    }
    try {
        cam.setShutter(0);
    } catch (const std::exception&) {
        asStd = true;
    }
    EXPECT_TRUE(asError);
    EXPECT_TRUE(asStd);
}

}  // namespace
