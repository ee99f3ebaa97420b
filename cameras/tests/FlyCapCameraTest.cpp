#include "cameras/FlyCapCamera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "cameras/CamfeedError.h"
#include "platform/camsim/Registers.h"
#include "platform/win/Window.h"
#include "testing/CamSimTestSupport.h"
#include "testing/CamfeedTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WinTestSupport.h"

using testsupport::LogCapture;
using testsupport::raises;

namespace {

constexpr std::uint32_t kSerial = 7340001;
constexpr char kNotInit[] = "\"init\" method must be called before";

// The camera with its protected operations open, and register values a test
// may put in front of the camera's.
class OpenCamera : public FlyCapCamera {
public:
    explicit OpenCamera(const std::string& model = "Flea2 FL2G-50S5M")
        : FlyCapCamera(0, kSerial, model, "CamSim", 0)
    {
    }
    using FlyCapCamera::checkPacketSzValidity;
    using FlyCapCamera::forceTriggerPolarityOnRisingEdge;
    using FlyCapCamera::updateFrameInfoFeatures;
    using FlyCapCamera::updateTriggerInfo;

    void postNewImage() { win::PostMessage(cameraWindow(), win::WM_APP + 3, 0, 0); }

    std::map<unsigned long, unsigned long> overrides;
    std::vector<std::pair<unsigned long, unsigned long>> writes;
    mutable std::vector<unsigned long> reads;

    void readRegister(unsigned long address, unsigned long& value) const override
    {
        reads.push_back(address);
        const auto o = overrides.find(address);
        if (o != overrides.end()) {
            value = o->second;
            return;
        }
        FlyCapCamera::readRegister(address, value);
    }
    void writeRegister(unsigned long address, unsigned long value) override
    {
        writes.emplace_back(address, value);
        FlyCapCamera::writeRegister(address, value);
    }
};

struct CountingCB : ImageCB {
    void imageCB() override { ++calls; }
    std::atomic<int> calls{0};
};

class FlyCapCameraTest : public ::testing::Test {
protected:
    explicit FlyCapCameraTest(camsim::CameraDescription description =
                                  camsim::modelDescription("Flea2 FL2G-50S5M", kSerial))
    {
        sim = sims.add(description);
    }

    std::unique_ptr<OpenCamera> initialised()
    {
        auto camera = std::make_unique<OpenCamera>(sim->description().model);
        camera->init();
        camera->writes.clear();
        camera->reads.clear();
        return camera;
    }

    testsupport::SimulatedCameras sims;
    std::shared_ptr<camsim::Camera> sim;
};

std::uint32_t simRegister(camsim::Camera& sim, std::uint32_t address)
{
    std::uint32_t v = 0;
    EXPECT_EQ(sim.readRegister(address, v), camsim::Status::Ok);
    return v;
}

}  // namespace

TEST_F(FlyCapCameraTest, IdentityAndStateBeforeInit)
{
    OpenCamera camera;
    EXPECT_FALSE(camera.isInitialized());
    EXPECT_EQ(camera.getUniqueId(), su::CamGUID(kSerial, 0));
    EXPECT_EQ(camera.getOwningBusId(), "0");
    EXPECT_EQ(camera.getVendorName(), "CamSim");
    EXPECT_EQ(camera.getModel(), 9);
    EXPECT_FALSE(camera.isAcquisitionStarted());
    EXPECT_FALSE(camera.isInterPacketDelaySupported());
    for (auto call : std::vector<std::function<void()>>{
             [&] { camera.testCommunication(); }, [&] { camera.setPos(0, 0); },
             [&] { camera.getPixelFormat(); }, [&] { camera.setBrightness(1.0); },
             [&] { camera.setFrameRate(10.0); }, [&] { camera.getDefaultGain(); }})
        EXPECT_TRUE(raises<CamfeedError>(call, kNotInit));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.setInterPacketDelay(1); },
                                     "inter packet delay not supported by the camera"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.stopAcquisition(); }, "camera not acquiring"));
    // The error names the raising class and is caught as the base errors.
    int left = 0, top = 0;
    try {
        camera.getPos(left, top);
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("FlyCapCamera("));
        EXPECT_NE(dynamic_cast<const Error*>(&e), nullptr);
    }
}

TEST(FlyCapCameraModels, ExactNames)
{
    testsupport::SimulatedCameras sims;
    const std::pair<const char*, int> cases[] = {{"Grasshopper GRAS-50S5M", 6},
                                                 {"Grasshopper GRAS-20S4M", 5},
                                                 {"Flea2 FL2G-50S5M", 9},
                                                 {"grasshopper GRAS-50S5M", 0},
                                                 {"Other", 0}};
    for (const auto& c : cases) {
        sims.bus().reset();
        sims.add(kSerial, 0, c.first);
        OpenCamera camera(c.first);
        EXPECT_EQ(camera.getModel(), c.second) << c.first;
    }
}

TEST_F(FlyCapCameraTest, InitConfiguresFormat7)
{
    auto camera = initialised();
    EXPECT_TRUE(camera->isInitialized());
    EXPECT_TRUE(camera->testCommunication());
    int w = 0, h = 0;
    camera->getSize(w, h);
    EXPECT_EQ(w, 2448);
    EXPECT_EQ(h, 2048);
    camera->getMaxSize(w, h);
    EXPECT_EQ(w, 2448);
    camera->getPos(w, h);
    EXPECT_EQ(w + h, 0);
    EXPECT_EQ(camera->getPixelFormat(), pf_yMono);
    EXPECT_EQ(camera->getColorCode(), 0u);
    EXPECT_EQ(camera->getNbBytesPerPacket(), camera->getMaxNbBytesPerPacket());
    EXPECT_EQ(simRegister(*sim, camsim::reg::kCurrentVideoFormat), 0xE0000000u);
    EXPECT_EQ(simRegister(*sim, camsim::reg::kFormat7Base + camsim::reg::kF7BytePerPacket) >> 16,
              static_cast<std::uint32_t>(camera->getMaxNbBytesPerPacket()));
    // Trigger left at high polarity and off; strobe ports 1 and 2.
    EXPECT_EQ(simRegister(*sim, camsim::reg::kTriggerMode) & 0x03000000u, 0x01000000u);
    EXPECT_EQ(camera->getNbStrobeOutputPorts(), 2u);
    EXPECT_EQ(camera->getStrobeOutputPortId(1), 2u);
    EXPECT_FALSE(camera->isGainValueIgnored(gs_default));
    EXPECT_EQ(camera->getGain(gs_default), 0);
    EXPECT_TRUE(camera->isBrightnessFeatureSupported());
    EXPECT_TRUE(camera->isFrameRateFeatureAvailable());
}

TEST_F(FlyCapCameraTest, PixelFormatsAndFrameSizes)
{
    auto camera = initialised();
    EXPECT_TRUE(camera->isPixelFormatSupported(pf_yMono16));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->isPixelFormatSupported(pf_rgb24); },
                                     "support for this pixel format is not implemented in this "
                                     "class yet"));
    EXPECT_FALSE(camera->isColorCodeSupported(2));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setColorCode(2); },
                                     "requested color code is not supported by the camera"));
    camera->setRoi(0, 0, 640, 480);
    unsigned long bytes = 0, second = 7;
    camera->getNbBytesPerFrame(bytes, second);
    EXPECT_EQ(bytes, 315392u);
    EXPECT_EQ(second, 0u);
    camera->setColorCode(1);
    EXPECT_EQ(camera->getPixelFormat(), pf_yMono16);
    camera->getNbBytesPerFrame(bytes, second);
    EXPECT_EQ(bytes, 622592u);
}

TEST_F(FlyCapCameraTest, ImagePositionChecks)
{
    auto camera = initialised();
    camera->setRoi(0, 0, 2048, 1024);
    camera->setPos(400, 1024);  // both edges reach the maximum exactly
    EXPECT_EQ(simRegister(*sim, camsim::reg::kFormat7Base + camsim::reg::kF7ImagePosition), 1024u);
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { camera->setPos(401, 0); },
        "invalid image x offset: requested xImgOffset + imgWidth would be greater than max "
        "allowed img width (401+2048 > 2448)"));
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { camera->setPos(0, 1025); },
        "invalid image y offset: requested yImgOffset + imgHeight would be greater than max "
        "allowed img height (1025+1024 > 2048)"));
    // A negative offset would wrap to a huge unsigned one: refused.
    EXPECT_THAT(testsupport::errorMessage([&] { camera->setPos(-8, 0); }),
                ::testing::HasSubstr("negative"));
    int left = 0, top = 0;
    camera->getPos(left, top);
    EXPECT_EQ(left, 400);
    EXPECT_EQ(top, 1024);
    // setRoi checks the new size at offset 0 first.
    camera->setRoi(8, 0, 2440, 2048);
    camera->getPos(left, top);
    EXPECT_EQ(left, 8);
}

TEST(FlyCapCameraPackets, SizeChecks)
{
    testsupport::SimulatedCameras sims;
    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
    d.format7.packetUnit = 8;
    d.format7.packetMax = 4096;
    sims.add(d);
    OpenCamera camera;
    camera.init();
    camera.setRoi(0, 0, 2048, 2048);
    ASSERT_EQ(camera.getMinNbBytesPerPacket(), 8);
    ASSERT_EQ(camera.getMaxNbBytesPerPacket(), 4096);
    camera.checkPacketSzValidity(8);
    camera.checkPacketSzValidity(4096);
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.checkPacketSzValidity(4100); },
                                     "requested packet size is greater than max allowed (4100 > "
                                     "4096)"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.checkPacketSzValidity(4); },
                                     "requested packet size is lower than min allowed (4 < 8)"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.checkPacketSzValidity(12); },
                                     "requested packet size is not a multiple of unit packet size "
                                     "allowed (12 not a multiple of 8"));
    camera.setNbBytesPerPacket(1024);
    EXPECT_EQ(camera.getNbBytesPerPacket(), 1024);
}

TEST_F(FlyCapCameraTest, BrightnessAndFrameRate)
{
    auto camera = initialised();
    const double min = camera->getBrightnessMin(), max = camera->getBrightnessMax();
    // The value held returns at once: the pending fault is not reached.
    sim->faults().failNext("flycaptureSetCameraAbsPropertyEx", 1, FLYCAPTURE_FAILED);
    camera->setBrightness(camera->getBrightness());
    camera->setFrameRate(camera->getFrameRate());
    {
        // One failure is logged and the second attempt succeeds.
        LogCapture log("Camfeed");
        camera->setBrightness(max);
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL).size(), 1u);
        EXPECT_EQ(camera->getBrightness(), max);
    }
    std::ostringstream expected;
    expected << "brightness value greater than max brightness allowed (" << max + 1.0 << " > "
             << max << ")";
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setBrightness(max + 1.0); }, expected.str()));
    EXPECT_THAT(testsupport::errorMessage([&] { camera->setBrightness(min - 1.0); }),
                ::testing::StartsWith("brightness value lower than min brightness allowed ("));

    const double fpsMax = camera->getFrameRateMax();
    EXPECT_THAT(testsupport::errorMessage([&] { camera->setFrameRate(fpsMax * 2); }),
                ::testing::StartsWith("frameRate greater than max frameRate allowed ("));
    camera->setFrameRate(camera->getFrameRateMin());
    EXPECT_EQ(camera->getFrameRate(), camera->getFrameRateMin());
    // The frame rate is tried once and its failure names the code.
    sim->faults().failNext("flycaptureSetCameraAbsPropertyEx", 1, FLYCAPTURE_FAILED);
    EXPECT_THAT(testsupport::errorMessage([&] { camera->setFrameRate(fpsMax); }),
                ::testing::MatchesRegex("error calling FlyCapCamera::setFrameRate\\(.*\\): .* "
                                        "\\(error code = 1\\)"));
    EXPECT_EQ(camera->getFrameRate(), camera->getFrameRateMin());
    camera->enableFrameRateFeature(false);
    EXPECT_FALSE(camera->isFrameRateFeatureEnabled());
    EXPECT_TRUE(
        raises<CamfeedError>([&] { camera->getFrameRate(); }, "frame rate feature not enabled"));
}

TEST(FlyCapCameraFeatures, MissingProperties)
{
    testsupport::SimulatedCameras sims;
    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
    d.properties.erase(camsim::PropertyId::Brightness);
    d.properties.erase(camsim::PropertyId::FrameRate);
    d.temperaturePresent = false;
    sims.add(d);
    OpenCamera camera;
    camera.init();
    EXPECT_FALSE(camera.isBrightnessFeatureSupported());
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.getBrightness(); },
                                     "brightness property not available for this camera"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.getBrightnessMin(); },
                                     "frightness property not available for this camera"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.setBrightness(2.0); },
                                     "brightness property not available for this camera"));
    EXPECT_FALSE(camera.isFrameRateFeatureAvailable());
    for (auto call : std::vector<std::function<void()>>{
             [&] { camera.setFrameRate(1.0); }, [&] { camera.getFrameRateMax(); },
             [&] { camera.isFrameRateFeatureEnabled(); }})
        EXPECT_TRUE(raises<CamfeedError>(call, "frame rate feature not supported"));
    EXPECT_FALSE(camera.isTemperatureAvailable());
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.getTemperature(); },
                                     "temperature feature is not available"));
}

TEST_F(FlyCapCameraTest, ShutterTimeBaseAndGainSelector)
{
    auto camera = initialised();
    EXPECT_TRUE(camera->isShutterTimeBaseAvailable());
    EXPECT_TRUE(camera->setShutterTimeBase(1e-6f));
    EXPECT_FALSE(camera->setShutterTimeBase(2e-6f));
    EXPECT_EQ(camera->getShutterTimeBaseMax(), 1e-6f);
    EXPECT_FALSE(camera->isGainSelectorAvailable(static_cast<GainSelector>(1)));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->getGainMin(static_cast<GainSelector>(1)); },
                                     "invalid gainSelector"));
    EXPECT_LE(camera->getShutterMin(), camera->getShutter());
    EXPECT_LE(camera->getShutter(), camera->getShutterMax());
}

TEST_F(FlyCapCameraTest, RegisterValuesByHand)
{
    auto camera = initialised();
    sim->setTemperature(25.05);
    EXPECT_NEAR(camera->getTemperature(), 25.05, 1e-9);
    sim->setTemperature(-273.15);
    EXPECT_NEAR(camera->getTemperature(), -273.15, 1e-9);
    EXPECT_TRUE(camera->isTemperatureAvailable());

    std::string text;
    camera->overrides[0xF0F01F60] = 0x01020345;
    EXPECT_TRUE(camera->getCameraExtendedVersionInfo(text));
    EXPECT_EQ(text, "1.2.0.837");
    camera->overrides[0xF0F01F60] = 0xFF0FF0FF;
    camera->getCameraExtendedVersionInfo(text);
    EXPECT_EQ(text, "255.15.15.255");

    // Frame information: DCAM needs bits 1 and 2.
    const struct {
        unsigned long value;
        bool supported, timeStamp, dcam, counter, gpio;
    } cases[] = {{0x80000002, true, false, false, false, false},
                 {0x80000147, true, true, true, true, true},
                 {0x00000147, false, false, false, false, false}};
    for (const auto& c : cases) {
        camera->overrides[0xF0F012F8] = c.value;
        camera->updateFrameInfoFeatures();
        EXPECT_EQ(camera->isTimeStampFeatureSupported(), c.supported) << std::hex << c.value;
        EXPECT_EQ(camera->isGPIOStatusFeatureSupported(), c.supported);
        EXPECT_EQ(camera->areSmartFeaturesSupported(), c.supported);
        EXPECT_EQ(camera->isTimeStampFeatureEnabled(), c.timeStamp);
        EXPECT_EQ(camera->isDCAMInfoFeatureEnabled(), c.dcam);
        EXPECT_EQ(camera->isFrameCounterFeatureEnabled(), c.counter);
        EXPECT_EQ(camera->isGPIOStatusEnabled(), c.gpio);
    }
    // The simulated camera's own frame-information register.
    camera->overrides.clear();
    camera->writeRegister(0xF0F012F8, 0x41);
    camera->updateFrameInfoFeatures();
    EXPECT_TRUE(camera->isTimeStampFeatureEnabled());
    EXPECT_TRUE(camera->isFrameCounterFeatureEnabled());
    EXPECT_FALSE(camera->isGPIOStatusEnabled());
}

TEST_F(FlyCapCameraTest, RegisterAccessIsTriedTwice)
{
    auto camera = initialised();
    {
        LogCapture log("Camfeed");
        sim->faults().failNext("flycaptureGetCameraRegister", 1, FLYCAPTURE_FAILED);
        camera->getTemperature();
        ASSERT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL).size(), 1u);
        EXPECT_THAT(log.messages(log4cplus::ERROR_LOG_LEVEL)[0],
                    ::testing::StartsWith("Error in FlyCapCamera::readRegister(0xF0F0082C): "));
    }
    sim->faults().failNext("flycaptureGetCameraRegister", 2, FLYCAPTURE_FAILED);
    EXPECT_THAT(testsupport::errorMessage([&] { camera->getTemperature(); }),
                ::testing::StartsWith("Error in FlyCapCamera::readRegister(0xF0F0082C): "));
    sim->faults().failNext("flycaptureSetCameraRegister", 2, FLYCAPTURE_FAILED);
    EXPECT_THAT(testsupport::errorMessage([&] { camera->writeRegister(0xF0F012F8, 0x41); }),
                ::testing::StartsWith("Error in FlyCapCamera::writeRegister(0xF0F012F8, 0x41): "));
    // A failed read of the link test is an answer, not an error.
    sim->faults().failNext("flycaptureGetCameraRegister", 1, FLYCAPTURE_FAILED);
    EXPECT_FALSE(camera->testCommunication());
}

TEST_F(FlyCapCameraTest, LostCameraIsPostedToTheServer)
{
    auto camera = initialised();
    const double before = camera->getBrightness();
    // Without a FlyCapture server, the error alone.
    sim->faults().failNext("flycaptureSetCameraAbsPropertyEx", 2, FLYCAPTURE_FAILED);
    EXPECT_THAT(testsupport::errorMessage([&] { camera->setBrightness(before + 1.0); }),
                ::testing::StartsWith("cam guid #0x" + su::CamGUID(kSerial, 0).to_string() + "; "));

    testsupport::RecordingWindow serverWindow;
    testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    sim->faults().failNext("flycaptureSetCameraAbsPropertyEx", 2, FLYCAPTURE_FAILED);
    const std::string message =
        testsupport::errorMessage([&] { camera->setBrightness(before + 1.0); });
    EXPECT_EQ(message,
              std::string("cam guid #0x") + su::CamGUID(kSerial, 0).to_string() +
                  "; flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_BRIGHTNESS, false, "
                  "true, false, static_cast<float>(fValue)): " +
                  flycaptureErrorToString(FLYCAPTURE_FAILED));
    EXPECT_EQ(camera->getBrightness(), before);
    win::pumpMessages();
    ASSERT_EQ(serverWindow.count(win::WM_APP + 2), 1u);
    for (const auto& m : serverWindow.messages())
        if (m.message == win::WM_APP + 2) {
            EXPECT_EQ(m.wParam, 0u);
            EXPECT_EQ(m.lParam, static_cast<win::LPARAM>(kSerial));
        }
    destroyVideoServer();
}

TEST_F(FlyCapCameraTest, OperationsAreTraced)
{
    auto camera = initialised();
    camera->setRoi(0, 0, 1024, 1024);
    LogCapture log("Camfeed");
    camera->setPos(64, 32);
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL,
                        "Entering FlyCapCamera::setPos(nLeft=64, nTop=32); (portId=0)."));
    EXPECT_TRUE(log.contains("FlyCapCamera::writeRegister(nAddress=0xF0F08008, nValue=0x20)"));
    EXPECT_TRUE(log.contains("Leaving FlyCapCamera::setPos(nLeft=64, nTop=32); (portId=0)"));
    camera->getTemperature();
    EXPECT_TRUE(log.contains("Entering FlyCapCamera::getTemperature(); (portId=0)."));
}

TEST_F(FlyCapCameraTest, QueuedNewImagesGiveOneCallback)
{
    auto camera = initialised();
    auto* cb = new CountingCB;
    camera->setImageCB(cb, true);
    camera->turnOnTrigger(true);  // no frame unless triggered: only our posts arrive
    camera->startAcquisition();
    EXPECT_TRUE(camera->isAcquisitionStarted());
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->turnOnTrigger(false); },
                                     "cannot be invoked while camera is acquiring"));
    // Three announcements queued before the thread dispatches give one call.
    for (int i = 0; i < 3; ++i) camera->postNewImage();
    win::pumpMessages();
    EXPECT_EQ(cb->calls, 1);

    std::atomic<bool> stopped{false};
    std::thread clockDriver([&] {
        while (!stopped) sims.advance(10.0);
    });
    camera->stopAcquisition();
    stopped = true;
    clockDriver.join();
    EXPECT_FALSE(camera->isAcquisitionStarted());
    for (int i = 0; i < 3; ++i) camera->postNewImage();
    win::pumpMessages();
    EXPECT_EQ(cb->calls, 1);
}

TEST(FlyCapCameraWindows, ClassOutlivesTheFirstCamera)
{
    testsupport::SimulatedCameras sims;
    sims.add(kSerial);
    auto first = std::make_unique<OpenCamera>();
    auto second = std::make_unique<OpenCamera>();
    win::WNDCLASS cls;
    first.reset();
    EXPECT_TRUE(win::GetClassInfo(nullptr, "FlyCaptureCameraWndClass", &cls));
    second.reset();
    EXPECT_FALSE(win::GetClassInfo(nullptr, "FlyCaptureCameraWndClass", &cls));
}
