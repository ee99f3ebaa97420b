/*
 * Exercises FlyCapCamera against a simulated FlyCapture device, from construction through register
 * access, exposure control and strobes to the two acquisition loops. OpenCamera records register
 * traffic and can replace what a read returns, while the helpers that take the simulated device
 * look at its true state behind the camera's back. Faults queued by SDK function name make the
 * next calls fail, and the number needed to get an error out shows how often a call is retried.
 * Time is a manual clock: once a camera streams, something must advance it, or neither frames nor
 * the end of the acquisition thread can be expected. Lost cameras are reported by a message posted
 * to the server's window, so tests pump messages before they count them.
 */
#include "cameras/FlyCapCamera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

#include "cameras/CamfeedError.h"
#include "cameras/ImageSample.h"
#include "cameras/ImagesBuffer.h"
#include "platform/camsim/Registers.h"
#include "platform/pixops/IImage.h"
#include "platform/win/Faults.h"
#include "platform/win/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/Window.h"
#include "testing/CamSimTestSupport.h"
#include "testing/CamfeedTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WinTestSupport.h"

using testsupport::LogCapture;
using testsupport::raises;

namespace {

// The GUIDs expected in the tests are built from this number and a second part of zero. OpenCamera
// adds its port to it, so a camera at port 1 belongs to the simulated device with serial 7340002.
constexpr std::uint32_t kSerial = 7340001;
constexpr char kNotInit[] = "\"init\" method must be called before";

// The camera with its protected operations open, and register values a test
// may put in front of the camera's.
class OpenCamera : public FlyCapCamera {
public:
    // Both the port and the serial number move with the port argument, so a second camera needs a
    // device added under kSerial + 1. With the defaults the camera belongs to the device that the
    // fixture adds.
    explicit OpenCamera(const std::string& model = "Flea2 FL2G-50S5M", unsigned short port = 0)
        : FlyCapCamera(port, kSerial + port, model, "CamSim", 0)
    {
    }
    using FlyCapCamera::checkMaxPacketSzOnBusNotExceeded;
    using FlyCapCamera::checkPacketSzValidity;
    using FlyCapCamera::forceTriggerPolarityOnRisingEdge;
    using FlyCapCamera::imagesBuffer;
    using FlyCapCamera::readFrameInfo;
    using FlyCapCamera::updateFrameInfoFeatures;
    using FlyCapCamera::updateGain;
    using FlyCapCamera::updateMapGainRawToReal;
    using FlyCapCamera::updateShutter;
    using FlyCapCamera::updateTriggerInfo;

    // Stands in for the acquisition thread's announcement of an image. The message is posted, not
    // sent, so nothing is dispatched before the test pumps its messages, and several can wait in
    // the queue together.
    void postNewImage() { win::PostMessage(cameraWindow(), win::WM_APP + 3, 0, 0); }

    // An entry hides the simulated register from reads but not from writes. A value written to an
    // overridden address therefore reaches the camera, yet the next read still returns the entry
    // until it is erased. Tests of read-modify-write code rely on this: the starting value stays
    // the same for each step.
    std::map<unsigned long, unsigned long> overrides;
    std::vector<std::pair<unsigned long, unsigned long>> writes;
    // Mutable because readRegister is const in the base class and still has to record its address.
    mutable std::vector<unsigned long> reads;

    void readRegister(unsigned long address, unsigned long& value) const override
    {
        // Recorded ahead of the lookup, so a read answered from overrides counts as well. An empty
        // list thus proves that the camera code asked for no register through this method.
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
        // Recorded before the write is carried out, so a call that ends in an error is listed too.
        // One entry stands for one call, whatever number of attempts the base class makes.
        writes.emplace_back(address, value);
        FlyCapCamera::writeRegister(address, value);
    }
};

struct CountingCB : ImageCB {
    void imageCB() override { ++calls; }
    // Atomic so that the count can be read from a different thread than the one running the
    // callback.
    std::atomic<int> calls{0};
};

class FlyCapCameraTest : public ::testing::Test {
protected:
    // TEST_F builds the fixture with this default description. Tests that need a camera with
    // altered features use plain TEST instead and add their own description before they construct
    // the camera.
    explicit FlyCapCameraTest(camsim::CameraDescription description =
                                  camsim::modelDescription("Flea2 FL2G-50S5M", kSerial))
    {
        sim = sims.add(description);
    }

    std::unique_ptr<OpenCamera> initialised()
    {
        auto camera = std::make_unique<OpenCamera>(sim->description().model);
        camera->init();
        // init produces register traffic of its own. Emptying both lists here lets a test compare
        // them exactly with what its own calls cause.
        camera->writes.clear();
        camera->reads.clear();
        return camera;
    }

    // Members are destroyed in reverse order, so the shared pointer below is released before the
    // simulated environment goes away.
    testsupport::SimulatedCameras sims;
    std::shared_ptr<camsim::Camera> sim;
};

// Asks the simulated device directly. Overrides have no influence on the result and the access
// does not appear in reads, so this shows what the camera really holds after a write. On a failed
// read the test is marked failed and 0 is returned.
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
    // The list mixes getters and setters because both must refuse to work before init. Each entry
    // is wrapped in a std::function so that one loop can check the same message for calls with
    // different signatures.
    for (auto call : std::vector<std::function<void()>>{
             [&] { camera.testCommunication(); }, [&] { camera.setPos(0, 0); },
             [&] { camera.getPixelFormat(); }, [&] { camera.setBrightness(1.0); },
             [&] { camera.setFrameRate(10.0); }, [&] { camera.getDefaultGain(); }})
        EXPECT_TRUE(raises<CamfeedError>(call, kNotInit));
    // The camera is not initialised here either, but the missing feature is what gets reported:
    // support is tested ahead of the init state. In the same way stopAcquisition below complains
    // about the missing acquisition.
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
    // The comparison is exact and case matters: the lower-case grasshopper gives 0, the same
    // answer as a name that is not known at all.
    const std::pair<const char*, int> cases[] = {{"Grasshopper GRAS-50S5M", 6},
                                                 {"Grasshopper GRAS-20S4M", 5},
                                                 {"Flea2 FL2G-50S5M", 9},
                                                 {"grasshopper GRAS-50S5M", 0},
                                                 {"Other", 0}};
    for (const auto& c : cases) {
        // The same serial number is added for each name, so the bus is emptied first to keep two
        // devices from sharing it.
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
    // One sum covers both offsets: neither can be negative, since setPos refuses such values, so a
    // total of 0 means that both are 0.
    EXPECT_EQ(w + h, 0);
    EXPECT_EQ(camera->getPixelFormat(), pf_yMono);
    EXPECT_EQ(camera->getColorCode(), 0u);
    EXPECT_EQ(camera->getNbBytesPerPacket(), camera->getMaxNbBytesPerPacket());
    EXPECT_EQ(simRegister(*sim, camsim::reg::kCurrentVideoFormat), 0xE0000000u);
    // The packet size sits in the upper sixteen bits of its register, hence the shift before the
    // comparison.
    EXPECT_EQ(simRegister(*sim, camsim::reg::kFormat7Base + camsim::reg::kF7BytePerPacket) >> 16,
              static_cast<std::uint32_t>(camera->getMaxNbBytesPerPacket()));
    // Trigger left at high polarity and off; strobe ports 1 and 2.
    EXPECT_EQ(simRegister(*sim, camsim::reg::kTriggerMode) & 0x03000000u, 0x01000000u);
    EXPECT_EQ(camera->getNbStrobeOutputPorts(), 2u);
    // Indices count from 0 and pins from 1, so index 1 names pin 2. Mixing up the two would
    // address the neighbouring output.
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
    // A format the class does not know raises an error and does not answer false. False is kept
    // for formats it knows but the camera lacks, so callers cannot use this as a harmless query
    // for arbitrary formats.
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->isPixelFormatSupported(pf_rgb24); },
                                     "support for this pixel format is not implemented in this "
                                     "class yet"));
    EXPECT_FALSE(camera->isColorCodeSupported(2));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setColorCode(2); },
                                     "requested color code is not supported by the camera"));
    camera->setRoi(0, 0, 640, 480);
    unsigned long bytes = 0, second = 7;
    camera->getNbBytesPerFrame(bytes, second);
    // The pixels alone take 640 x 480 = 307200 bytes, and the expected number is 8192 more. With
    // two bytes a pixel it is 614400 + 8192 = 622592. Memory sized from width, height and depth
    // would be too small for what is reported here. The second number starts at 7 to show that the
    // call really sets it to 0.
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
    // The sums are 400 + 2048 = 2448 and 1024 + 1024 = 2048, so the limit itself is allowed and
    // one more in either direction is refused below.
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
    // The three refused calls in between must not have touched the position, so the values of the
    // last accepted call come back.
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
    // Small round limits make the three rules for packet sizes separable: at least 8, at most
    // 4096, and a multiple of 8.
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
    // 4100 is not a multiple of 8 either, and neither is the 4 below, yet the range is what both
    // errors name. The limits are thus tested before the multiple, and 12 is needed to reach the
    // last rule.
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
    // Reaching the SDK here would use up the queued fault. Setting a value that is already held
    // must return before that, which the test below confirms by finding the fault still waiting.
    camera->setBrightness(camera->getBrightness());
    camera->setFrameRate(camera->getFrameRate());
    {
        // One failure is logged and the second attempt succeeds.
        LogCapture log("Camfeed");
        camera->setBrightness(max);
        // Exactly one logged error shows two things: the fault was still pending, so the two calls
        // above made no SDK call, and the brightness write is repeated once before it gives up.
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL).size(), 1u);
        EXPECT_EQ(camera->getBrightness(), max);
    }
    // The limit is a floating-point number, so the expected text is built with a stream in place
    // of a fixed string. It must be formatted the same way as the message for the comparison to
    // hold.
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
    // The rate asked for has to differ from the minimum now held; the held one would return early
    // and miss the fault. One fault is enough to raise an error, in contrast to the brightness,
    // which needs two.
    EXPECT_THAT(testsupport::errorMessage([&] { camera->setFrameRate(fpsMax); }),
                ::testing::MatchesRegex("error calling FlyCapCamera::setFrameRate\\(.*\\): .* "
                                        "\\(error code = 1\\)"));
    // The held rate changes after a successful write only, so the failed attempt leaves the
    // minimum in place.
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
    // Properties have to be removed from the description before the device is added, because the
    // camera learns about them from the device.
    d.properties.erase(camsim::PropertyId::Brightness);
    d.properties.erase(camsim::PropertyId::FrameRate);
    d.temperaturePresent = false;
    // The four numbers are the largest their fields can carry, so a field cut too short or shifted
    // would show in the text.
    const std::uint32_t version[4] = {255, 15, 15, 255};
    std::copy(version, version + 4, d.version);
    sims.add(d);
    OpenCamera camera;
    camera.init();
    std::string text;
    camera.getCameraExtendedVersionInfo(text);
    EXPECT_EQ(text, "255.15.15.255");  // as the simulated camera's register gives it
    EXPECT_FALSE(camera.isBrightnessFeatureSupported());
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.getBrightness(); },
                                     "brightness property not available for this camera"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.getBrightnessMin(); },
                                     "frightness property not available for this camera"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.setBrightness(2.0); },
                                     "brightness property not available for this camera"));
    EXPECT_FALSE(camera.isFrameRateFeatureAvailable());
    // Reading the state of the switch is refused like setting the rate. Code that wants to know
    // whether the rate is controlled has to ask isFrameRateFeatureAvailable first.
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
    // The result tells whether the requested base is the one in use. There is a single base of one
    // microsecond, so 2e-6 is answered with false and not with an error. Comparing floats for
    // equality works below because both sides come from the same literal.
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
    // The values correspond to 298.2 and 0 kelvin, the second being the lowest temperature there
    // is. With a tolerance of 1e-9 the way through the register must not lose anything at either
    // of them.
    sim->setTemperature(25.05);
    EXPECT_NEAR(camera->getTemperature(), 25.05, 1e-9);
    sim->setTemperature(-273.15);
    EXPECT_NEAR(camera->getTemperature(), -273.15, 1e-9);
    EXPECT_TRUE(camera->isTemperatureAvailable());

    std::string text;
    // The register splits from the top into fields of 8, 8, 4 and 12 bits. Here they hold 0x01,
    // 0x02, 0x0 and 0x345, which print in decimal as 1.2.0.837. The next value fills the fields
    // with 0xFF, 0xF, 0xF and 0xFF.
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
    // Bit 31 says that the register exists, bit 0 switches the time stamp, bits 1 and 2 gain and
    // shutter, bit 6 the frame counter and bit 8 the pin states. The first value has bit 1 without
    // bit 2, so the DCAM information counts as off. The last has the same low bits as the second
    // but lacks bit 31, and nothing is supported or enabled.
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
    // Bits 0 and 6 are written without bit 31. The features still count as supported afterwards,
    // because the simulated camera supplies the presence bit when the register is read. The
    // overrides had to go first, or the read would return the last table value.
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
        // One failure is absorbed by the second attempt and leaves a single log line. With two
        // failures, as below, the second one reaches the caller with the same text.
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
    // A single fault already gives false, so the link test does not repeat its read. It also turns
    // the failure into a return value where other register reads raise.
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
    // The server is created with the handle of the recording window, so the report about a lost
    // camera lands there and can be counted.
    testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    sim->faults().failNext("flycaptureSetCameraAbsPropertyEx", 2, FLYCAPTURE_FAILED);
    const std::string message =
        testsupport::errorMessage([&] { camera->setBrightness(before + 1.0); });
    // The text carries the GUID, the failing SDK call with its arguments as written in the source,
    // and the SDK's own wording. Since the call is quoted literally, renaming a variable in that
    // call changes the message and this expectation.
    EXPECT_EQ(message,
              std::string("cam guid #0x") + su::CamGUID(kSerial, 0).to_string() +
                  "; flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_BRIGHTNESS, false, "
                  "true, false, static_cast<float>(fValue)): " +
                  flycaptureErrorToString(FLYCAPTURE_FAILED));
    EXPECT_EQ(camera->getBrightness(), before);
    // The report is posted to a queue. Without pumping, the count below would still be 0.
    win::pumpMessages();
    ASSERT_EQ(serverWindow.count(win::WM_APP + 2), 1u);
    for (const auto& m : serverWindow.messages())
        if (m.message == win::WM_APP + 2) {
            EXPECT_EQ(m.wParam, 0u);
            EXPECT_EQ(m.lParam, static_cast<win::LPARAM>(kSerial));
        }
    // init's format query is tried once and does not count as a lost camera.
    OpenCamera fresh;
    serverWindow.clear();
    sim->faults().failNext("flycaptureQueryCustomImageEx", 1, FLYCAPTURE_FAILED);
    EXPECT_THAT(testsupport::errorMessage([&] { fresh.init(); }),
                ::testing::HasSubstr("; flycaptureQueryCustomImageEx(_fcContext, nMode, "));
    win::pumpMessages();
    EXPECT_EQ(serverWindow.count(win::WM_APP + 2), 0u);
    EXPECT_FALSE(fresh.isInitialized());
    // The window belongs to this test while the server is global. Destroying the server here keeps
    // it from outliving the window whose handle it was given.
    destroyVideoServer();
}

TEST_F(FlyCapCameraTest, OperationsAreTraced)
{
    auto camera = initialised();
    camera->setRoi(0, 0, 1024, 1024);
    // Capturing starts after the region is set, so the records that are searched come from the
    // calls made from here on.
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
    // The three posts are waiting together when the pump runs, and a single callback answers all
    // of them. A receiver must therefore not take the number of calls for the number of images.
    win::pumpMessages();
    EXPECT_EQ(cb->calls, 1);

    // The manual clock stands still unless somebody advances it, while stopAcquisition blocks this
    // thread until the acquisition thread is done. A second thread keeps time moving so that waits
    // on that clock can end.
    std::atomic<bool> stopped{false};
    std::thread clockDriver([&] {
        while (!stopped) sims.advance(10.0);
    });
    camera->stopAcquisition();
    // The flag must be set before the join, since the helper leaves its loop only when it sees it.
    stopped = true;
    clockDriver.join();
    EXPECT_FALSE(camera->isAcquisitionStarted());
    // Announcements can still arrive after the stop. They must be dropped, so the count stays at
    // one.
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
    // The window class is shared by the cameras. Destroying the first one must leave it registered
    // for the second, and it disappears with the last. Unregistering it with its first user would
    // take it away while a window of that class exists.
    first.reset();
    EXPECT_TRUE(win::GetClassInfo(nullptr, "FlyCaptureCameraWndClass", &cls));
    second.reset();
    EXPECT_FALSE(win::GetClassInfo(nullptr, "FlyCaptureCameraWndClass", &cls));
}

// ---------------------------------------------------------------------------
// Triggers, strobes and user memory.

TEST(FlyCapStrobeTimeCode, ExamplesAndEveryInput)
{
    // Up to 1000 us there are 1024 codes for 1000 us, so 500 us gives 512. The next segment is
    // half as fine: 1500 us gives 1024 + 256 = 1280. The last pair is the longest duration
    // accepted, and its code 7902 no longer fits into 12 bits.
    const std::pair<unsigned long, unsigned long> toRaw[] = {
        {0, 0}, {500, 512}, {1000, 1024}, {1500, 1280}, {2000, 1536}, {3000, 2048}, {63930, 7902}};
    for (const auto& c : toRaw) EXPECT_EQ(getRawFromDuration(c.first), c.second) << c.first;
    // The way back is not an exact inverse: codes 1 and 2 both stand for 1 us, and code 2049 is
    // read as 4003 us although durations just above 3000 us have codes in that region too.
    const std::pair<unsigned long, unsigned long> toUs[] = {
        {0, 0},       {1, 1},       {2, 1},        {512, 500},
        {1280, 1500}, {2049, 4003}, {3841, 48003}, {4095, 49000}};
    for (const auto& c : toUs) EXPECT_EQ(getDurationFromRaw(c.first), c.second) << c.first;
    EXPECT_TRUE(raises<CamfeedError>([] { getRawFromDuration(63931); },
                                     "nDuration cannot exceed 63930 µs"));
    EXPECT_TRUE(
        raises<CamfeedError>([] { getDurationFromRaw(4096); }, "nRawData cannot exceed 0xFFF"));
    // The code of a duration rises with it inside each segment of the table;
    // from one segment to the next the table steps back (2560 at 4000 us,
    // 2048 at 4001 us).
    const std::set<unsigned long> segmentStarts = {1001,  2001,  4001,  6001,  8001,
                                                   12001, 16001, 24001, 32001, 48001};
    unsigned long previous = 0;
    // A full sweep over the accepted durations, so a slip at a single segment border cannot hide
    // between samples.
    for (unsigned long d = 0; d <= 63930; ++d) {
        const unsigned long raw = getRawFromDuration(d);
        // At the first duration of a segment the code may fall, so the comparison is skipped
        // there. The smaller code is still stored as previous and becomes the base line for the
        // rest of the segment.
        if (!segmentStarts.count(d)) {
            ASSERT_GE(raw, previous) << d;
        }
        previous = raw;
    }
    EXPECT_EQ(getRawFromDuration(4000), 2560u);
    // The durations 3000 and 4001 us share the code 2048. A duration can therefore not be
    // recovered from the register alone.
    EXPECT_EQ(getRawFromDuration(4001), 2048u);
    EXPECT_EQ(getRawFromDuration(49000), 4095u);
    EXPECT_EQ(getRawFromDuration(49004), 4096u);  // past 12 bits
    // Durations rise with their codes over every code.
    previous = 0;
    // This direction has no steps back: the order holds across segment borders as well, so no
    // exceptions are needed.
    for (unsigned long r = 0; r <= 0xFFF; ++r) {
        const unsigned long us = getDurationFromRaw(r);
        ASSERT_GE(us, previous) << r;
        previous = us;
    }
}

TEST_F(FlyCapCameraTest, TriggerCacheModeAndPolarity)
{
    auto camera = initialised();
    EXPECT_FALSE(camera->isTriggerTurnedOn());
    EXPECT_TRUE(camera->getPolarity() == false);  // the cache keeps what init read first
    EXPECT_EQ(camera->getTriggerMode(), camtm_exposureTimed);
    EXPECT_TRUE(camera->isTriggerModeSupported(camtm_triggerWidth));
    EXPECT_FALSE(camera->isTriggerModeSupported(static_cast<CameraTriggerMode>(2)));
    // Support is tested before anything is written, and the number in the message is the mode as
    // requested. The same mode has just been answered with false by the query above.
    EXPECT_TRUE(
        raises<CamfeedError>([&] { camera->setTriggerMode(static_cast<CameraTriggerMode>(2)); },
                             "requested trigger mode (2) is not supported by the camera"));

    camera->setTriggerMode(camtm_triggerWidth);
    // The mode occupies bits 16 to 19 of the trigger register; 1 is the trigger-width mode.
    EXPECT_EQ((simRegister(*sim, camsim::reg::kTriggerMode) >> 16) & 0xF, 1u);
    EXPECT_EQ(camera->getTriggerMode(), camtm_triggerWidth);

    // Only bit 24 changes: mode and source stay.
    camera->overrides[0xF0F00830] = 0x81210000;
    // The held polarity is false after init, and asking for false would write nothing. Going to
    // true first makes the next call a real change.
    camera->setPolarity(true);
    camera->writes.clear();
    camera->setPolarity(false);
    ASSERT_EQ(camera->writes.size(), 1u);
    EXPECT_EQ(camera->writes[0], std::make_pair(0xF0F00830ul, 0x80210000ul));
    camera->writes.clear();
    camera->setPolarity(false);  // held: nothing written
    EXPECT_TRUE(camera->writes.empty());

    // The trigger is off with low polarity. The sequence expected switches it on (bit 25), raises
    // the polarity while it is on (bit 24) and switches it off again. Leaving out the first write,
    // or changing the order, would fail the comparison. The last value has the off and high state
    // that init leaves behind.
    camera->overrides[0xF0F00830] = 0x80010000;
    camera->forceTriggerPolarityOnRisingEdge();
    const std::vector<std::pair<unsigned long, unsigned long>> forced = {
        {0xF0F00830, 0x82010000}, {0xF0F00830, 0x83010000}, {0xF0F00830, 0x81010000}};
    EXPECT_EQ(camera->writes, forced);

    // An unknown mode in the camera: source, on and polarity are kept.
    camera->overrides[0xF0F00830] = 0x83A30000;
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { camera->updateTriggerInfo(); },
        "support for default trigger mode of this camera is not implemented yet"));
    EXPECT_TRUE(camera->isTriggerTurnedOn());
    EXPECT_TRUE(camera->getPolarity());
}

TEST_F(FlyCapCameraTest, TriggerOnMakesFramesWaitForTheSoftwareTrigger)
{
    auto camera = initialised();
    camera->turnOnTrigger(true);
    EXPECT_TRUE(camera->isTriggerTurnedOn());
    EXPECT_NE(simRegister(*sim, camsim::reg::kTriggerMode) & 0x02000000u, 0u);
    EXPECT_TRUE(camera->isSoftwareTriggerSupported());
    EXPECT_TRUE(camera->isTriggerReady());
    camera->softwareTrigger();
    camera->softwareTriggerBroadcast();
    camera->turnOnTrigger(false);
    EXPECT_EQ(simRegister(*sim, camsim::reg::kTriggerMode) & 0x02000000u, 0u);

    // Ready needs two bits together: bit 31, which says the register exists, and bit 0, which
    // reports the state. With either one missing the answer is false.
    const std::pair<unsigned long, bool> ready[] = {
        {0x80000001, true}, {0x80000000, false}, {0x00000001, false}};
    for (const auto& c : ready) {
        camera->overrides[0xF0F0102C] = c.first;
        EXPECT_EQ(camera->isTriggerReady(), c.second) << std::hex << c.first;
    }
    // Without bit 16 in the inquiry: refused, nothing written.
    camera->overrides[0xF0F00530] = 0x8E00C000;
    // The fault serves as a probe. If a refused trigger wrote to the camera, it would use the
    // fault up, and the last check of this test would then find no error.
    sim->faults().failNext("flycaptureSetCameraRegister", 1, FLYCAPTURE_FAILED);
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->softwareTrigger(); },
                                     "software trigger is not supported"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->softwareTriggerBroadcast(); },
                                     "software trigger broadcast is not supported"));
    camera->overrides.erase(0xF0F00530);
    // The pending fault: tried once, the SDK's text alone.
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->softwareTrigger(); },
                                     flycaptureErrorToString(FLYCAPTURE_FAILED)));
}

TEST_F(FlyCapCameraTest, SoftwareTriggerBroadcastReachesTheBus)
{
    // The second device must be on the bus before the camera at port 1 is initialised; its serial
    // number is the one OpenCamera derives from that port.
    auto other = sims.add(kSerial + 1);
    auto camera = initialised();
    OpenCamera second("Flea2 FL2G-50S5M", 1);
    std::vector<OpenCamera*> cameras = {camera.get(), &second};
    second.init();
    for (OpenCamera* c : cameras) {
        c->turnOnTrigger(true);
        c->startAcquisition();
    }
    // Trigger on: no frame until the trigger.
    sims.advance(500.0);
    EXPECT_EQ(sim->framesExposed() + other->framesExposed(), 0u);
    // Sent through one camera, the broadcast exposes one frame on both. The single trigger further
    // down raises the count of its own camera to 2 and leaves the other at 1.
    camera->softwareTriggerBroadcast();
    EXPECT_EQ(sim->framesExposed(), 1u);
    EXPECT_EQ(other->framesExposed(), 1u);
    // Once the exposures are over, the camera's own trigger reaches it alone.
    sims.advance(500.0);
    camera->softwareTrigger();
    EXPECT_EQ(sim->framesExposed(), 2u);
    // Both cameras are stopped while the helper thread advances the clock, because each stop waits
    // for an acquisition thread that lives on that clock.
    std::atomic<bool> stopped{false};
    std::thread clockDriver([&] {
        while (!stopped) sims.advance(10.0);
    });
    for (OpenCamera* c : cameras) c->stopAcquisition();
    stopped = true;
    clockDriver.join();
    EXPECT_EQ(other->framesExposed(), 1u);
}

TEST(FlyCapCameraTrigger, AbsentTrigger)
{
    testsupport::SimulatedCameras sims;
    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
    // An inquiry value of 0 also clears the presence bit, so the camera looks as if it had no
    // trigger at all.
    d.triggerInquiry = 0;
    sims.add(d);
    OpenCamera camera;
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.init(); },
                                     "trigger feature is not supported by this camera"));
    // Without a trigger this leaves the held state at off and does not raise; the error from init
    // comes from another step. The mode below equals the held one, so it passes although the
    // camera could not be switched to it.
    camera.updateTriggerInfo();
    camera.setTriggerMode(camtm_exposureTimed);  // held: no check
    EXPECT_FALSE(camera.isTriggerTurnedOn());
}

TEST_F(FlyCapCameraTest, StrobeOutputs)
{
    auto camera = initialised();
    EXPECT_TRUE(camera->isStrobeOutputFeatureSupported(1));
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { camera->isStrobeOutputFeatureSupported(3); },
        "3 is an invalid gpioId (does not exist or not configured in output mode"));

    // Each pin has a control register of four bytes, starting 0x200 above the strobe base. Pin 2
    // is therefore at + 8, and pin 1, used further down, at 0x204.
    const std::uint32_t control2 = camsim::reg::kStrobeBase + 0x200 + 8;
    camera->enableStrobeOutput(2, true);
    // Pin n is an output when bit 31 - n of the direction register is set: 0x40000000 for pin 1,
    // 0x20000000 for pin 2. Bit 25 of the control register switches the strobe itself.
    EXPECT_NE(simRegister(*sim, camsim::reg::kGpioDirection) & 0x20000000u, 0u);
    EXPECT_NE(simRegister(*sim, control2) & 0x02000000u, 0u);
    EXPECT_TRUE(camera->isStrobeOutputEnabled(2));
    camera->enableStrobeOutput(2, false);
    // Switching the strobe off leaves the pin an output; the two settings are independent in this
    // direction.
    EXPECT_NE(simRegister(*sim, camsim::reg::kGpioDirection) & 0x20000000u, 0u);
    EXPECT_EQ(simRegister(*sim, control2) & 0x02000000u, 0u);

    // Pin 1 not an output: the control register is not read.
    camera->reads.clear();
    // A pin that is not an output cannot carry a strobe, so the answer is known from the direction
    // register. The count below proves that the control register was left alone.
    EXPECT_FALSE(camera->isStrobeOutputEnabled(1));
    EXPECT_EQ(
        std::count(camera->reads.begin(), camera->reads.end(), camsim::reg::kStrobeBase + 0x204),
        0);

    camera->setStrobeOutputPolarity(1, true);
    EXPECT_TRUE(camera->getStrobeOutputPolarity(1));
    // Polarity can be prepared while the pin is still an input. It must not become an output as a
    // side effect, because that would start driving the line.
    EXPECT_EQ(simRegister(*sim, camsim::reg::kGpioDirection) & 0x40000000u, 0u);
    camera->setStrobeOutputDelay(1, 1500);
    camera->setStrobeOutputDuration(1, 500);
    const std::uint32_t control1 = simRegister(*sim, camsim::reg::kStrobeBase + 0x204);
    // The delay lies in bits 12 to 23 and the duration in bits 0 to 11. 1500 us has the code 1280
    // and 500 us the code 512, so both fields can be checked apart from each other.
    EXPECT_EQ((control1 >> 12) & 0xFFF, 1280u);
    EXPECT_EQ(control1 & 0xFFF, 512u);
    EXPECT_NE(control1 & 0x01000000u, 0u);  // the polarity stays
    EXPECT_EQ(camera->getStrobeOutputDelay(1), 1500u);
    EXPECT_EQ(camera->getStrobeOutputDuration(1), 500u);
    camera->setStrobeOutputPolarity(1, false);
    EXPECT_FALSE(camera->getStrobeOutputPolarity(1));
    // A duration beyond the longest code is set to the longest, not wrapped
    // to a short one; the duration asked is what reads back.
    camera->setStrobeOutputDuration(1, 60000);
    EXPECT_EQ(simRegister(*sim, camsim::reg::kStrobeBase + 0x204) & 0xFFF, 0xFFFu);
    // The register now stands for 49000 us. The 60000 returned can only come from the value kept
    // at the time of writing.
    EXPECT_EQ(camera->getStrobeOutputDuration(1), 60000u);
    EXPECT_EQ(camera->getStrobeOutputDelay(1), 1500u);
}

TEST(FlyCapCameraStrobes, PortWithoutStrobe)
{
    testsupport::SimulatedCameras sims;
    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
    // The camera has two output ports, pins 1 and 2, but offers a strobe on pins 1 and 3. Pin 2 is
    // then a valid pin without the feature: the query says false, and enabling it raises an error.
    // An invalid pin would make the query raise as well.
    d.strobePins = {1, 3};
    sims.add(d);
    OpenCamera camera;
    camera.init();
    EXPECT_FALSE(camera.isStrobeOutputFeatureSupported(2));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.enableStrobeOutput(2, true); },
                                     "strobe output not supported by the camera on gpioId #2"));
}

TEST_F(FlyCapCameraTest, UserMemorySize)
{
    auto camera = initialised();
    EXPECT_EQ(camera->getAvailableUserMemorySpace(), 32768u);
    // The first value is the camera's own size. The others take away bit 31, the field that starts
    // at bit 12, and the low field. Each of these alone must give 0, so an empty field is not
    // mistaken for a small memory.
    const std::pair<unsigned long, unsigned int> cases[] = {
        {0x80008007, 32768}, {0x00008007, 0}, {0x80000007, 0}, {0x80007000, 0}};
    for (const auto& c : cases) {
        camera->overrides[0xF0F01240] = c.first;
        EXPECT_EQ(camera->getAvailableUserMemorySpace(), c.second) << std::hex << c.first;
    }
}

TEST(FlyCapCameraMemory, NoUserMemory)
{
    testsupport::SimulatedCameras sims;
    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
    d.userMemorySize = 0;
    sims.add(d);
    OpenCamera camera;
    camera.init();
    EXPECT_EQ(camera.getAvailableUserMemorySpace(), 0u);
    unsigned char byte = 0;
    // With a size of 0 even one byte at offset 0 is out of range. The range check is enough to
    // handle a camera without memory, and no separate error exists for it.
    EXPECT_TRUE(
        raises<CamfeedError>([&] { camera.readUserMemory(0, &byte, 1); },
                             "readUserMemory: offset + data size exceeds memory range (0+1 > 0)"));
}

TEST_F(FlyCapCameraTest, UserMemoryRanges)
{
    auto camera = initialised();
    std::vector<unsigned char> data(8, 0);
    // 32760 + 8 is exactly 32768, so the last bytes can be read. One offset further and the
    // request is refused.
    camera->readUserMemory(32760, data.data(), 8);
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { camera->readUserMemory(32761, data.data(), 8); },
        "readUserMemory: offset + data size exceeds memory range (32761+8 > 32768)"));
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { camera->writeUserMemory(32761, data.data(), 8); },
        "writeUserMemory: offset + data size exceeds memory range (32761+8 > 32768)"));
    // A sum past 32 bits does not wrap into the range.
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { camera->writeUserMemory(0xFFFFFFF8u, data.data(), 16); },
        "writeUserMemory: offset + data size exceeds memory range (4294967288+16 > 32768)"));
}

TEST_F(FlyCapCameraTest, UserMemoryAtEveryAlignmentAndLength)
{
    auto camera = initialised();
    // Starting at 0xA0 gives each position its own value, distinct from zero memory, so a byte
    // written back to the wrong place is visible.
    std::vector<std::uint8_t> image(64);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(0xA0 + i);
    // The last quadlets of the memory too: a block never reaches past it.
    for (unsigned int base : {0u, 32768u - 24u}) {
        // The memory is transferred in units of four bytes. Offsets 0 to 7 with lengths 0 to 16
        // cover each combination of a partial first unit, whole units and a partial last unit,
        // including a range that lies inside one unit and an empty one.
        for (unsigned int offset = 0; offset < 8; ++offset) {
            for (unsigned int length = 0; length <= 16 && base + offset + length <= 32768;
                 ++length) {
                // Restores the same 24 bytes for each round. The largest reach is 7 + 16 = 23, so
                // there is known data on both sides of the written range to compare.
                sim->setUserMemory(base, std::vector<std::uint8_t>(
                                             image.begin(), image.begin() + std::min<std::size_t>(
                                                                                24, image.size())));
                std::vector<std::uint8_t> expected = sim->userMemory();
                std::vector<unsigned char> data(length);
                for (unsigned int i = 0; i < length; ++i)
                    data[i] = static_cast<unsigned char>(i * 7 + offset);
                camera->writeUserMemory(base + offset, data.data(), length);
                std::copy(data.begin(), data.end(), expected.begin() + base + offset);
                // The complete memory is compared, not just the range: a write that fills up its
                // first or last unit must put the neighbouring bytes back unchanged.
                ASSERT_EQ(sim->userMemory(), expected)
                    << "base " << base << " offset " << offset << " length " << length;
                // One byte more than requested, preset to 0x55. If the read copied whole units
                // into the caller's memory, this guard byte would be overwritten.
                std::vector<unsigned char> back(length + 1, 0x55);
                camera->readUserMemory(base + offset, back.data(), length);
                ASSERT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
                ASSERT_EQ(back[length], 0x55);
            }
        }
    }
}

TEST_F(FlyCapCameraTest, UserMemoryTransferFailures)
{
    auto camera = initialised();
    std::vector<unsigned char> data = {1, 2, 3, 4};
    // A failed block read is not repeated here: one fault reaches the caller, and the text is the
    // SDK's alone.
    sim->faults().failNext("flycaptureReadRegisterBlock", 1, FLYCAPTURE_FAILED);
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->readUserMemory(0, data.data(), 4); },
                                     flycaptureErrorToString(FLYCAPTURE_FAILED)));
    {
        LogCapture log("Camfeed");
        // Two failures are logged and the write still succeeds, so a block write has at least
        // three attempts. The four bytes start at 4, which is why the value 2 is found at 5.
        sim->faults().failNext("flycaptureWriteRegisterBlock", 2, FLYCAPTURE_FAILED);
        camera->writeUserMemory(4, data.data(), 4);
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL).size(), 2u);
        EXPECT_EQ(sim->userMemory()[5], 2);
    }
    testsupport::RecordingWindow serverWindow;
    testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    const std::vector<std::uint8_t> before = sim->userMemory();
    // Two bytes at offset 9 do not fill a unit of four, so the write has to read the surrounding
    // bytes first. The three faults exhaust that read. The error names the read, and nothing has
    // been written by then, so the memory is unchanged.
    sim->faults().failNext("flycaptureReadRegisterBlock", 3, FLYCAPTURE_FAILED);
    EXPECT_THAT(testsupport::errorMessage([&] { camera->writeUserMemory(9, data.data(), 2); }),
                ::testing::HasSubstr("; flycaptureReadRegisterBlock(_fcContext, 0xFFFF, "));
    EXPECT_EQ(sim->userMemory(), before);
    win::pumpMessages();
    // Running out of attempts on the memory counts as a lost camera and is reported once, not once
    // per attempt.
    EXPECT_EQ(serverWindow.count(win::WM_APP + 2), 1u);
    destroyVideoServer();
}

TEST_F(FlyCapCameraTest, AutoExposureState)
{
    auto camera = initialised();
    EXPECT_TRUE(camera->isAutoExposureFeatureSupported());
    EXPECT_FALSE(camera->isAutoExposureFeatureEnabled());
    camera->enableAutoExposureFeature(true);
    EXPECT_TRUE(camera->isAutoExposureFeatureEnabled());
    // While the camera sets the exposure itself the gain is its business, so a held gain would be
    // misleading and is marked as ignored.
    EXPECT_TRUE(camera->isGainValueIgnored(gs_default));
    EXPECT_FALSE(camera->isTrigStatusChangeAllowedDuringAcq());
    EXPECT_TRUE(camera->isTriggerReadyFeatureSupported());
}

TEST(FlyCapCameraWindows, CreationFailures)
{
    testsupport::SimulatedCameras sims;
    sims.add(kSerial);
    // A class lookup failing for another reason than a missing class is fatal,
    // without logger.
    win::injectFailure(win::WinCall::GetClassInfo, win::ERROR_NOT_ENOUGH_MEMORY);
    try {
        OpenCamera camera;
        ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
        // Handlers that catch the general fatal type still receive it, and the dynamic type tells
        // that it comes from the camera library.
        EXPECT_NE(dynamic_cast<const CamfeedFatalError*>(&e), nullptr);
        EXPECT_EQ(testsupport::messageOf(e), win::FormatMessage(win::ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("FlyCapCamera("));
    }
    // A window that cannot be created gives an ordinary error, in contrast to the failed class
    // lookup above, which is of the fatal kind.
    win::injectFailure(win::WinCall::CreateWindowEx, win::ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(raises<CamfeedError>([] { OpenCamera camera; },
                                     win::FormatMessage(win::ERROR_NOT_ENOUGH_MEMORY)));
    // This failure strikes when the window already exists. The constructor is left by an
    // exception, so no destructor of the finished object will run, and the window has to be
    // removed on the way out.
    win::injectFailure(win::WinCall::SetWindowLongPtr, win::ERROR_INVALID_INDEX);
    EXPECT_TRUE(raises<CamfeedError>([] { OpenCamera camera; },
                                     win::FormatMessage(win::ERROR_INVALID_INDEX)));
    win::clearInjectedFailures();
    // The failed cameras left no window behind: the class can go.
    OpenCamera camera;
    camera.init();
    EXPECT_TRUE(camera.testCommunication());
}

namespace {

// Runs the manual clock in steps on a thread of its own while a test waits on
// the acquisition thread through events.
class ClockDriver {
public:
    // The thread starts in the initialiser and uses sims by reference, so sims has to outlive this
    // object. Tests create the driver in an inner scope, or last of all, and keep it until
    // stopAcquisition has returned.
    explicit ClockDriver(testsupport::SimulatedCameras& sims)
        : _thread([this, &sims] {
              while (!_stopped) sims.advance(5.0);
          })
    {
    }
    ~ClockDriver()
    {
        // Setting the flag first is what lets the join return. Destroying a std::thread that is
        // still joinable would end the program.
        _stopped = true;
        _thread.join();
    }

private:
    // Declared before _thread on purpose: members are initialised in this order, so the flag has
    // its value when the thread first reads it.
    std::atomic<bool> _stopped{false};
    std::thread _thread;
};

// Advances the manual clock until the acquisition thread announces an image;
// false after ten seconds of real time without one.
bool awaitImage(testsupport::SimulatedCameras& sims, win::HANDLE newImage)
{
    // The limit uses real time because the loop itself drives the manual clock. A limit on that
    // clock would say nothing about how long the test hangs.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A timeout of 0 only polls. With the auto-reset events used by the callers, a successful poll
    // also consumes the signal, so repeated calls wait for separate announcements.
    while (win::WaitForSingleObject(newImage, 0) != win::WAIT_OBJECT_0) {
        if (std::chrono::steady_clock::now() > limit) return false;
        sims.advance(5.0);
        // Gives the acquisition thread a chance to run between two steps of the clock.
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST_F(FlyCapCameraTest, AcquisitionStartChecks)
{
    OpenCamera fresh;
    EXPECT_TRUE(raises<CamfeedError>([&] { fresh.startAcquisition(); }, kNotInit));
    auto camera = initialised();
    // With the trigger on no frames arrive, so the second start meets a camera that is acquiring
    // and otherwise idle.
    camera->turnOnTrigger(true);
    camera->startAcquisition();
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->startAcquisition(); },
                                     "camera acquisition already started"));
    ClockDriver clock(sims);
    camera->stopAcquisition();
}

// More frames than SDK buffers, none consumed: every dropped sample gives its
// buffer back, so the stream keeps going; each sample points at its locked
// SDK buffer and carries the server's date and a growing index.
TEST_F(FlyCapCameraTest, StreamedSamplesReferToTheSdkBuffers)
{
    testsupport::RecordingWindow serverWindow;
    auto& server = testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    // A fixed server date, so each sample can be compared with an exact value.
    server.chrono = 1234.5;
    auto camera = initialised();
    win::HANDLE newImage = win::CreateEvent(false, false);
    camera->setNewImageEvent(newImage);
    ImagesBuffer& buffer = camera->imagesBuffer();
    // Samples may sit in the buffer and in the transit queue at the same time, and four more
    // buffers are added for those in between. The stream needs this many to go on when nobody
    // takes an image.
    const unsigned int sdkBuffers = buffer.getBufferMaxSize() + buffer.getTransitQueueMaxSize() + 4;
    camera->startAcquisition();
    // Four times as many frames as buffers means that each buffer has to be given back and used
    // again. A buffer lost with a dropped sample would stop the stream early and make the wait
    // fail.
    for (unsigned int i = 0; i < 4 * sdkBuffers; ++i) ASSERT_TRUE(awaitImage(sims, newImage)) << i;
    {
        // Created ahead of the lock so that the clock keeps moving during the checks and through
        // the stop at the end of this block.
        ClockDriver clock(sims);
        // Positions shift when an image arrives. The lock keeps them still while the acquisition
        // thread goes on running.
        buffer.lockBuffer();
        ASSERT_GT(buffer.getBufferSize(), 1u);
        unsigned long previousIdx = 0;
        std::set<std::uintptr_t> sdkIndices;
        // Position 0 is the newest sample, so the loop starts with the oldest at size - 1 and the
        // indices have to grow. Decrementing inside the condition lets the unsigned counter handle
        // position 0 without an extra test.
        for (unsigned long pos = buffer.getBufferSize(); pos-- > 0;) {
            auto sample = buffer.getBufferContent(pos);
            // A value of 0 marks the first round, which has nothing to compare with.
            if (previousIdx) {
                EXPECT_GT(sample->getIdx(), previousIdx);
            }
            previousIdx = sample->getIdx();
            EXPECT_EQ(sample->getSWDate(), 1234.5);
            EXPECT_EQ(sample->getValidity(), iv_unchecked);
            EXPECT_FALSE(sample->deleteImgBufferOnDestruction());
            ASSERT_NE(sample->getImage(), nullptr);
            // The image points into memory of the SDK, so neither the sample nor the image may
            // free it; the sample's flag above says the same.
            EXPECT_TRUE(sample->getImage()->getBuffer().isBorrowed());
            int w = 0, h = 0;
            camera->getSize(w, h);
            EXPECT_EQ(sample->getImage()->getSize(), ISize(w, h));
            // The parameter is not an address: it carries the number of the SDK buffer in a
            // pointer, which is how the buffer can be given back once the sample is dropped.
            const auto idx = reinterpret_cast<std::uintptr_t>(sample->getParam());
            EXPECT_LT(idx, sdkBuffers);
            sdkIndices.insert(idx);
        }
        EXPECT_GE(previousIdx, 4 * sdkBuffers);
        // As many different buffers as samples: no two samples may share memory, or one image
        // would be overwritten while the other is still in use.
        EXPECT_EQ(sdkIndices.size(), buffer.getBufferSize());
        // The lock has to be released before the stop. An acquisition thread waiting for it could
        // not finish, and stopAcquisition would wait for that thread.
        buffer.unlockBuffer();
        camera->stopAcquisition();
    }
    buffer.lockBuffer();
    // Stopping throws away the samples, because the SDK memory they refer to does not remain valid
    // beyond the stream.
    EXPECT_EQ(buffer.getBufferSize(), 0u);
    buffer.unlockBuffer();
    // Closed after the stop, when no acquisition thread is left to signal it.
    win::CloseHandle(newImage);
    destroyVideoServer();
}

TEST_F(FlyCapCameraTest, LockFailureEndsTheStreamAndReportsTheCamera)
{
    testsupport::RecordingWindow serverWindow;
    testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    auto camera = initialised();
    LogCapture log("Camfeed");
    // The first image lock fails, which happens without a finished frame, so the clock need not be
    // advanced here.
    sim->faults().failNext("flycaptureLockLatest", 1, FLYCAPTURE_FAILED);
    camera->startAcquisition();
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return serverWindow.count(win::WM_APP + 2) > 0; }));
    // The error is raised in the acquisition thread, where no caller can catch it. It is therefore
    // logged and posted to the server.
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        std::string("flycaptureLockLatest(...) returned an error: ") +
                            flycaptureErrorToString(FLYCAPTURE_FAILED)));
    for (const auto& m : serverWindow.messages())
        if (m.message == win::WM_APP + 2) {
            EXPECT_EQ(m.lParam, static_cast<win::LPARAM>(kSerial));
        }
    // The thread has ended; the flag stays until the camera is stopped.
    EXPECT_TRUE(camera->isAcquisitionStarted());
    // The stop works without a clock driver, since the thread it would wait for has already ended.
    camera->stopAcquisition();
    EXPECT_FALSE(camera->isAcquisitionStarted());
    destroyVideoServer();
}

namespace {

// A camera of the server's list as the bus rule sees it.
class BusPeer : public testsupport::TestCamera {
public:
    // Port 0 is passed to the base class for each peer; the bus rule tells cameras apart by their
    // GUID and not by their port.
    BusPeer(su::CamGUID guid, std::string bus, int packetSz, bool acquiring)
        : TestCamera(0, guid), _bus(std::move(bus)), _packetSz(packetSz), _acquiring(acquiring)
    {
    }
    std::string getOwningBusId() const override { return _bus; }
    int getNbBytesPerPacket() const override { return _packetSz; }
    bool isAcquisitionStarted() const override { return _acquiring; }

private:
    std::string _bus;
    int _packetSz;
    bool _acquiring;
};

}  // namespace

TEST_F(FlyCapCameraTest, PacketsOfAcquiringCamerasOnTheBusAreSummed)
{
    testsupport::RecordingWindow serverWindow;
    auto& server = testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    auto camera = initialised();
    const int own = camera->getNbBytesPerPacket();
    EXPECT_EQ(camera->getOwningBusId(), "0");
    struct Case {
        int peer;
        std::string bus;
        bool acquiring;
        bool raises;
    };
    // The maximum for one bus is 9830 bytes. Each peer is sized relative to the camera's own
    // packet so that the sum comes out at exactly 9830 or 9831, whatever packet size init has
    // chosen.
    const Case cases[] = {
        {9830 - own, "0", true, false},   // equal to the maximum
        {9831 - own, "0", true, true},    // one byte over
        {9831 - own, "1", true, false},   // another bus
        {9831 - own, "0", false, false},  // not acquiring
    };
    for (const Case& c : cases) {
        BusPeer peer(su::CamGUID(99, 0), c.bus, c.peer, c.acquiring);
        // The camera itself in the list does not count twice.
        BusPeer self(camera->getUniqueId(), "0", own, true);
        server.list({&peer, &self});
        if (c.raises) {
            const char* message =
                "sum of packet sizes of acquiring cameras on bus exceeds max allowed (9831 > 9830)";
            EXPECT_TRUE(
                raises<CamfeedError>([&] { camera->checkMaxPacketSzOnBusNotExceeded(); }, message));
            // The start makes the same check and must refuse before it changes the state, so the
            // camera is not left marked as acquiring.
            EXPECT_TRUE(raises<CamfeedError>([&] { camera->startAcquisition(); }, message));
            EXPECT_FALSE(camera->isAcquisitionStarted());
        } else {
            EXPECT_NO_THROW(camera->checkMaxPacketSzOnBusNotExceeded()) << c.peer << c.bus;
        }
        // The server's list holds pointers to the two peers, which end with this round. It is
        // emptied before they do.
        server.list({});
    }
    destroyVideoServer();
}

TEST_F(FlyCapCameraTest, InitManualExposureFailuresNameTheCall)
{
    const std::pair<const char*, std::string> cases[] = {
        {"flycaptureGetCameraAbsProperty",
         "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, &fExposure)"},
        {"flycaptureSetCameraAbsPropertyEx",
         "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, false, true, "
         "false, fExposure)"},
    };
    for (const auto& c : cases) {
        // Each case needs a new camera, because the failed init leaves the previous one half
        // configured.
        OpenCamera camera;
        sim->faults().failNext(c.first, 1, FLYCAPTURE_FAILED);
        EXPECT_EQ(testsupport::errorMessage([&] { camera.init(); }),
                  "cam guid #0x" + su::CamGUID(kSerial, 0).to_string() + "; " + c.second + ": " +
                      flycaptureErrorToString(FLYCAPTURE_FAILED));
        // Removes a fault that might not have been used, so the next case starts with its own
        // alone.
        sim->faults().clear();
    }
    auto camera = initialised();
    // init takes the exposure out of automatic mode, so shutter and gain are held by the class
    // afterwards and lie within their ranges.
    EXPECT_FALSE(camera->isAutoExposureFeatureEnabled());
    EXPECT_EQ(camera->getGain(gs_default), 0);
    EXPECT_EQ(camera->getDefaultGain(), 0);
    EXPECT_GE(camera->getShutter(), camera->getShutterMin());
    EXPECT_LE(camera->getShutter(), camera->getShutterMax());
}

// ---------------------------------------------------------------------------
// Shutter and gain in real units, and the frame information.

namespace {

// Returns the raw number from the device, not the value in real units. Tests use it to find out
// which code a setting was turned into.
std::int32_t simRaw(camsim::Camera& sim, camsim::PropertyId id)
{
    camsim::PropertyValue v;
    EXPECT_EQ(sim.getProperty(id, v), camsim::Status::Ok);
    return v.valueA;
}

void putWord(std::vector<unsigned char>& pixels, std::size_t at, std::uint32_t word)
{
    // The highest byte comes first: 0x82000007 is stored as 82 00 00 07. This is the order in
    // which the camera places its information words in the image.
    for (int i = 0; i < 4; ++i) pixels[at + i] = static_cast<unsigned char>(word >> (24 - 8 * i));
}

// A grabbed image over the given pixels (width x 1, 8-bit), as the
// acquisition thread prepares it.
boost::shared_ptr<ImageSample> sampleOver(std::vector<unsigned char>& pixels,
                                          unsigned long idx = 77)
{
    boost::shared_ptr<ImageSample> sample(new ImageSample);
    // The pixels belong to the caller's vector, so the sample must not free them. The vector must
    // live longer than the sample and must not be resized in between.
    sample->deleteImgBufferOnDestruction(false);
    sample->setIdx(idx);
    // The width is the number of bytes and the height is 1, so a test controls exactly how much
    // room there is for information words.
    sample->setImage(
        new IImage(pixels.data(), ISize(static_cast<int>(pixels.size()), 1), IDataType::UChar));
    return sample;
}

// The shutter and gain that the frame information of an image with these raw
// values gives (false when none).
struct RealValues {
    bool hasShutter, hasGain;
    unsigned long shutter;
    long gain;
};

// Answers what the camera currently knows about two raw values. It builds an image that carries
// them, lets readFrameInfo look them up, and reports for each whether a real value was found.
RealValues decodeRaw(OpenCamera& camera, std::uint32_t rawGain, std::uint32_t rawShutter)
{
    // With bits 1 and 2 as the only items, the gain word lies at byte 0 and the shutter word at
    // byte 4.
    camera.overrides[0xF0F012F8] = 0x80000006;  // gain and shutter only
    camera.updateFrameInfoFeatures();
    std::vector<unsigned char> pixels(16, 0);
    putWord(pixels, 0, 0x82000000u | rawGain);
    putWord(pixels, 4, 0x82000000u | rawShutter);
    auto sample = sampleOver(pixels);
    camera.readFrameInfo(sample);
    // Puts the camera's own layout back. The features are held by the class, so erasing the
    // override is not enough and they have to be read again.
    camera.overrides.erase(0xF0F012F8);
    camera.updateFrameInfoFeatures();
    RealValues r{};
    r.hasShutter = sample->getShutter(r.shutter);
    r.hasGain = sample->getGain(r.gain);
    return r;
}

}  // namespace

// The SDK's single-precision ranges become whole units: the minimum is one
// above the camera's truncated value, the maximum truncated.
TEST(FlyCapCameraRanges, FromSinglePrecision)
{
    struct Case {
        double shutterStep;  // ms per raw step, raw range 1..rawMax
        std::int32_t shutterRawMax;
        double gainOffset, gainStep;  // dB, raw range 0..rawMax
        std::int32_t gainRawMax;
        unsigned long shutterMin, shutterMax;
        long gainMin, gainMax;
    };
    // First row: the shortest shutter is 0.5 ms, 500 us, and becomes 501; the longest is 66 x 0.5
    // ms = 33000 us. The gain starts at -2 dB, -20 tenths, which becomes -19, and ends at -2 + 520
    // x 0.05 = 24 dB, 240 tenths. In the last row 0.01 ms in single precision is a little less
    // than 10 us, is cut to 9 and becomes 10.
    const Case cases[] = {
        {0.5, 66, -2.0, 0.05, 520, 501, 33000, -19, 240},
        {0.125, 266, -1.0, 0.5, 50, 126, 33250, -9, 240},
        {0.01, 4095, -3.5, 0.5, 55, 10, 40950, -34, 240},  // 0.01f is below 0.01
    };
    for (const Case& c : cases) {
        testsupport::SimulatedCameras sims;
        camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
        auto& shutter = d.properties[camsim::PropertyId::Shutter];
        // Raw values start at 1 here, because a step of 0 would mean a shutter of no length.
        shutter.rawMin = 1;
        shutter.rawMax = c.shutterRawMax;
        shutter.step = c.shutterStep;
        shutter.rawDefault = 2;
        auto& gain = d.properties[camsim::PropertyId::Gain];
        gain.offset = c.gainOffset;
        gain.step = c.gainStep;
        gain.rawMax = c.gainRawMax;
        sims.add(d);
        OpenCamera camera;
        camera.init();
        camera.turnOnTrigger(true);  // the shutter range is the camera's own
        EXPECT_EQ(camera.getShutterMin(), c.shutterMin) << c.shutterStep;
        EXPECT_EQ(camera.getShutterMax(), c.shutterMax) << c.shutterStep;
        EXPECT_EQ(camera.getGainMin(gs_default), c.gainMin) << c.gainStep;
        EXPECT_EQ(camera.getGainMax(gs_default), c.gainMax) << c.gainStep;
    }
}

TEST_F(FlyCapCameraTest, ShutterLimitsAndTheRawTable)
{
    auto camera = initialised();
    camera->turnOnTrigger(true);
    const unsigned long min = camera->getShutterMin(), max = camera->getShutterMax();
    std::ostringstream low, high;
    low << "shutter lower than min shutter allowed (" << min - 1 << " < " << min << ")";
    high << "shutter greater than max shutter allowed (" << max + 1 << " > " << max << ")";
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setShutter(min - 1); }, low.str()));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setShutter(max + 1); }, high.str()));
    // Both limits must be accepted, and the raw code that the camera made of them must lead back
    // to the same number of microseconds. That works because the setter remembers the pair of raw
    // and real value.
    for (unsigned long limit : {min, max}) {
        camera->setShutter(limit);
        EXPECT_EQ(camera->getShutter(), limit);
        const RealValues r = decodeRaw(*camera, 0, simRaw(*sim, camsim::PropertyId::Shutter));
        EXPECT_TRUE(r.hasShutter);
        EXPECT_EQ(r.shutter, limit);
    }
    // 40 us a raw step: 5000 and 5010 us share a raw value; the later wins.
    camera->setShutter(5000);
    // 5000 / 40 is 125 and 5010 / 40 is 125.25, which ends at the same code. The register cannot
    // tell the two apart, so the remembered value decides.
    const std::int32_t raw = simRaw(*sim, camsim::PropertyId::Shutter);
    camera->setShutter(5010);
    ASSERT_EQ(simRaw(*sim, camsim::PropertyId::Shutter), raw);
    EXPECT_EQ(decodeRaw(*camera, 0, raw).shutter, 5010u);
    // A failed write keeps the shutter held; the write is tried once.
    sim->faults().failNext("flycaptureSetCameraAbsPropertyEx", 1, FLYCAPTURE_FAILED);
    EXPECT_EQ(testsupport::errorMessage([&] { camera->setShutter(6000); }),
              std::string("error calling FlyCapCamera::setShutter(6000): ") +
                  flycaptureErrorToString(FLYCAPTURE_FAILED) + " (error code = 1)");
    EXPECT_EQ(camera->getShutter(), 5010u);
    // After the failure the held value, the register and the remembered pair still agree with one
    // another.
    EXPECT_EQ(simRaw(*sim, camsim::PropertyId::Shutter), raw);
}

// The range check of a held shutter: at the highest frame rate of a small
// image, the full image's longer transfer lengthens the frame period and
// with it the longest shutter; back to the small image, the period shortens.
TEST_F(FlyCapCameraTest, HeldShutterOutsideANewRangeIsRefused)
{
    auto camera = initialised();
    int fullW = 0, fullH = 0;
    camera->getSize(fullW, fullH);
    camera->setSize(1024, 1024);
    camera->setNbBytesPerPacket(camera->getNbBytesPerPacket());  // the frame-rate range again
    camera->setFrameRate(camera->getFrameRateMax());
    camera->updateShutter();  // the range at that rate
    const unsigned long smallFrameMax = camera->getShutterMax();
    camera->setSize(fullW, fullH);
    const unsigned long fullFrameMax = camera->getShutterMax();
    // Checks the premise: if the larger image did not allow a longer shutter, the rest of the test
    // would show nothing.
    ASSERT_GT(fullFrameMax, smallFrameMax);
    camera->setShutter(fullFrameMax);
    camera->updateShutter();  // at the limit: accepted
    // The shutter held is the longest of the full image and lies beyond the limit of the small
    // one. A size change does not shorten it quietly but raises an error, so callers have to
    // reduce the shutter first.
    const std::string message = testsupport::errorMessage([&] { camera->setSize(1024, 1024); });
    EXPECT_THAT(message, ::testing::StartsWith("shutter value greater than max shutter allowed (" +
                                               std::to_string(fullFrameMax) + " > "));
    // The new range is already stored when the error is raised, so a corrected shutter is checked
    // against the right limit.
    EXPECT_EQ(camera->getShutterMax(), smallFrameMax);
    int w = 0, h = 0;
    camera->getSize(w, h);
    EXPECT_EQ(w, 1024);  // the size was written before the range was read
}

TEST_F(FlyCapCameraTest, GainLimitsAndTheRawTable)
{
    auto camera = initialised();
    // Gains are whole tenths of a decibel, so the range runs from -1.9 to 24.0 dB.
    ASSERT_EQ(camera->getGainMin(gs_default), -19);
    ASSERT_EQ(camera->getGainMax(gs_default), 240);
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setGain(-20, gs_default); },
                                     "gain value lower than min gain allowed (-20 < -19)"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setGain(241, gs_default); },
                                     "gain value greater than max gain allowed (241 > 240)"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setGain(50, static_cast<GainSelector>(1)); },
                                     "invalid gainSelector"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->getGain(static_cast<GainSelector>(1)); },
                                     "invalid gainSelector"));
    camera->setGain(50, gs_default);
    EXPECT_EQ(camera->getGain(gs_default), 50);
    const std::int32_t raw = simRaw(*sim, camsim::PropertyId::Gain);
    EXPECT_EQ(raw, 140);  // (5 dB + 2 dB) / 0.05 dB
    RealValues r = decodeRaw(*camera, static_cast<std::uint32_t>(raw), 0);
    EXPECT_TRUE(r.hasGain);
    EXPECT_EQ(r.gain, 50);
    // The neighbouring code has not been set through this class and gives no gain. Values are
    // looked up and not calculated from the raw number.
    EXPECT_FALSE(decodeRaw(*camera, 141, 0).hasGain);
    // The gain held is not written again: the pending fault stays unused.
    sim->faults().failNext("flycaptureSetCameraAbsPropertyEx", 1, FLYCAPTURE_FAILED);
    // Had this call reached the SDK, the fault would be gone and the change to 60 below would
    // succeed.
    camera->setGain(50, gs_default);
    EXPECT_EQ(testsupport::errorMessage([&] { camera->setGain(60, gs_default); }),
              std::string("error calling FlyCapCamera::setGain(60): ") +
                  flycaptureErrorToString(FLYCAPTURE_FAILED) + " (error code = 1)");
    EXPECT_EQ(camera->getGain(gs_default), 50);
}

TEST_F(FlyCapCameraTest, AutoExposureHandsTheGainToTheCamera)
{
    auto camera = initialised();
    camera->setShutter(5000);
    camera->setGain(50, gs_default);
    const std::int32_t rawShutter = simRaw(*sim, camsim::PropertyId::Shutter);
    // The loop covers switching on and then off. The gain stays unknown after switching off too:
    // the camera has changed it in the meantime, and a new one must be set before it can be read.
    for (bool on : {true, false}) {
        camera->enableAutoExposureFeature(on);
        EXPECT_EQ(camera->isAutoExposureFeatureEnabled(), on);
        // Exposure and gain are handed over together, so both properties must show the same mode
        // at the device.
        for (auto id : {camsim::PropertyId::AutoExposure, camsim::PropertyId::Gain}) {
            camsim::PropertyValue v;
            ASSERT_EQ(sim->getProperty(id, v), camsim::Status::Ok);
            EXPECT_EQ(v.autoMode, on);
        }
        // Neither the shutter control nor the shutter held change.
        EXPECT_EQ(simRaw(*sim, camsim::PropertyId::Shutter), rawShutter);
        EXPECT_EQ(camera->getShutter(), 5000u);
        EXPECT_TRUE(camera->isGainValueIgnored(gs_default));
        EXPECT_TRUE(
            raises<CamfeedError>([&] { camera->getGain(gs_default); }, "gain value is ignored!"));
        // No gain held: the raw gain is read and nothing is learnt.
        sim->faults().failNext("flycaptureGetCameraProperty", 1, FLYCAPTURE_FAILED);
        // One failed read of the raw gain must not come out as an error here. With no gain held
        // there is also no pair to remember, so the lookup that follows finds nothing.
        camera->updateMapGainRawToReal();
        EXPECT_FALSE(decodeRaw(*camera, 99, 0).hasGain);
    }
    // With no gain held the range is read but nothing compared, so the
    // acquisition can start again after automatic exposure.
    EXPECT_NO_THROW(camera->updateGain());
    camera->startAcquisition();
    {
        // The block ends the clock driver as soon as the acquisition has stopped; the rest of the
        // test is meant to run with the clock at rest.
        ClockDriver clock(sims);
        camera->stopAcquisition();
    }
    // Setting a gain switches automatic exposure off first.
    camera->enableAutoExposureFeature(true);
    // The value 50 equals the one set at the beginning, but it is no longer held after automatic
    // exposure. It must therefore be written again, which the raw 140 below confirms.
    camera->setGain(50, gs_default);
    EXPECT_FALSE(camera->isAutoExposureFeatureEnabled());
    EXPECT_EQ(camera->getGain(gs_default), 50);
    camsim::PropertyValue gain;
    sim->getProperty(camsim::PropertyId::Gain, gain);
    EXPECT_FALSE(gain.autoMode);
    EXPECT_EQ(gain.valueA, 140);
    // The auto-exposure calls are tried once and name the camera.
    sim->faults().failNext("flycaptureGetCameraAbsProperty", 1, FLYCAPTURE_FAILED);
    EXPECT_EQ(testsupport::errorMessage([&] { camera->enableAutoExposureFeature(true); }),
              "cam guid #0x" + su::CamGUID(kSerial, 0).to_string() +
                  "; flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, "
                  "&fExposure): " +
                  flycaptureErrorToString(FLYCAPTURE_FAILED));
    // The exposure value is read before the mode is switched, so a failure of that read leaves
    // automatic exposure off.
    EXPECT_FALSE(camera->isAutoExposureFeatureEnabled());
}

TEST_F(FlyCapCameraTest, FrameInformationWordsInTheirPlaces)
{
    auto camera = initialised();
    camera->setShutter(5000);
    camera->setGain(50, gs_default);
    const std::uint32_t rawShutter = simRaw(*sim, camsim::PropertyId::Shutter);
    const std::uint32_t rawGain = simRaw(*sim, camsim::PropertyId::Gain);
    // The time stamp has seconds from bit 25, cycles of 125 us from bit 12 and ticks below. 3 s,
    // 4000 cycles and 1536 of 3072 ticks are 3000 + 500 + 0.0625 ms.
    const std::uint32_t cycleTime = 3u << 25 | 4000u << 12 | 1536u;  // 3500.0625 ms
    struct Case {
        unsigned long reg;
        int timeStamp, gain, counter, gpio;  // byte positions, -1 when off
    };
    // Words stand in a fixed order and take four bytes each: time stamp, gain, shutter, counter,
    // pins. One that is off leaves no gap, so the pins move from byte 16 to 12 when the counter is
    // missing.
    const Case cases[] = {
        {0x80000107, 0, 4, -1, 12},  // no frame counter
        {0x80000040, -1, -1, 0, -1},
        {0x80000147, 0, 4, 12, 16},
        {0x80000146, -1, 0, 8, 12},
    };
    for (const Case& c : cases) {
        camera->overrides[0xF0F012F8] = c.reg;
        camera->updateFrameInfoFeatures();
        // The filling is no valid content for the checks below, so a word read from a wrong place
        // shows up as a wrong value.
        std::vector<unsigned char> pixels(32, 0xEE);
        if (c.timeStamp >= 0) putWord(pixels, c.timeStamp, cycleTime);
        if (c.gain >= 0) {
            putWord(pixels, c.gain, 0x82000000u | rawGain);
            putWord(pixels, c.gain + 4, 0x82000000u | rawShutter);
        }
        if (c.counter >= 0) putWord(pixels, c.counter, 0x01020304);
        if (c.gpio >= 0) putWord(pixels, c.gpio, 0xA0000000u);
        auto sample = sampleOver(pixels);
        camera->readFrameInfo(sample);
        SCOPED_TRACE(c.reg);
        double hw = 0.0;
        EXPECT_EQ(sample->getHWDate(hw), c.timeStamp >= 0);
        if (c.timeStamp >= 0) {
            EXPECT_DOUBLE_EQ(hw, 3500.0625);
        }
        unsigned long shutter = 0;
        long gain = 0;
        EXPECT_EQ(sample->getShutter(shutter), c.gain >= 0);
        EXPECT_EQ(sample->getGain(gain), c.gain >= 0);
        if (c.gain >= 0) {
            EXPECT_EQ(shutter, 5000u);
            EXPECT_EQ(gain, 50);
        }
        // A frame counter in the image replaces the index given to the sample. Without one the 77
        // from sampleOver must survive.
        EXPECT_EQ(sample->getIdx(), c.counter >= 0 ? 0x01020304u : 77u);
        // The start values are the opposite of what is expected, so a call that answers true
        // without setting its output is caught.
        bool trigger = false, strobe0 = true, strobe1 = false;
        EXPECT_EQ(sample->getTriggerStatus(trigger), c.gpio >= 0);
        EXPECT_EQ(sample->getStrobeOutStatus(0, strobe0), c.gpio >= 0);
        EXPECT_EQ(sample->getStrobeOutStatus(1, strobe1), c.gpio >= 0);
        if (c.gpio >= 0) {
            // Pins are read from the highest bit down. 0xA0000000 has bits 31 and 29 set: the
            // trigger pin is on, the first strobe off and the second on.
            EXPECT_TRUE(trigger);
            EXPECT_FALSE(strobe0);
            EXPECT_TRUE(strobe1);
        }
    }
}

TEST_F(FlyCapCameraTest, UnknownRawValuesAndShortImages)
{
    auto camera = initialised();
    camera->setShutter(5000);
    // The setting of 5000 us has the code 125, and the error text quotes the code in the register
    // next to the unknown one from the image.
    const std::int32_t inRegister = simRaw(*sim, camsim::PropertyId::Shutter);
    camera->overrides[0xF0F012F8] = 0x80000006;
    camera->updateFrameInfoFeatures();
    {
        // An unknown raw shutter: one error line per image; an unknown gain
        // says nothing.
        LogCapture log("Camfeed");
        std::vector<unsigned char> pixels(8, 0);
        putWord(pixels, 0, 0x82000000u | 333);
        putWord(pixels, 4, 0x82000000u | 7);
        // Two images show that the error is written again each time and not just for the first
        // occurrence.
        for (int i = 0; i < 2; ++i) {
            auto sample = sampleOver(pixels);
            camera->readFrameInfo(sample);
            unsigned long shutter = 0;
            long gain = 0;
            EXPECT_FALSE(sample->getShutter(shutter));
            EXPECT_FALSE(sample->getGain(gain));
        }
        const auto errors = log.messages(log4cplus::ERROR_LOG_LEVEL);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], "port # 0invalid raw shutter: 7 (rawShutter in register: " +
                                 std::to_string(inRegister) + ")\r\n");
    }
    {
        // An image shorter than its information words: nothing is read.
        camera->overrides[0xF0F012F8] = 0x80000147;
        camera->updateFrameInfoFeatures();
        LogCapture log("Camfeed");
        std::vector<unsigned char> pixels(19, 0xFF);
        auto sample = sampleOver(pixels);
        camera->readFrameInfo(sample);
        double hw = 0.0;
        bool on = false;
        EXPECT_FALSE(sample->getHWDate(hw));
        EXPECT_FALSE(sample->getTriggerStatus(on));
        EXPECT_EQ(sample->getIdx(), 77u);
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL).size(), 1u);
        // Twenty bytes are enough.
        pixels.assign(20, 0);
        // Growing the vector may move its bytes, and the old sample still points at the former
        // place. A new one is needed before the information is read.
        sample = sampleOver(pixels);
        camera->readFrameInfo(sample);
        EXPECT_TRUE(sample->getHWDate(hw));
    }
}

TEST(FlyCapCameraFrameInfo, EnablingFollowsTheRegister)
{
    testsupport::SimulatedCameras sims;
    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
    d.frameInfoItems = 0x143;  // gain without shutter
    auto sim = sims.add(d);
    OpenCamera camera;
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.enableTimeStampFeature(true); }, kNotInit));
    camera.init();
    EXPECT_TRUE(camera.enableTimeStampFeature(true));
    EXPECT_TRUE(camera.enableFrameCounterFeature(true));
    // Bits 0 and 6 are set by the two calls, and bit 31 comes from the camera.
    EXPECT_EQ(simRegister(*sim, 0xF0F012F8), 0x80000041u);
    // The result is the state found after the write, not a sign that the call worked. The camera
    // drops bit 2, so only half of the information would be there and the answer is false.
    EXPECT_FALSE(camera.enableDCAMInfoFeature(true));  // only one of the two bits
    EXPECT_TRUE(camera.enableGPIOStatusFeature(false) == false);
    EXPECT_FALSE(camera.enableTimeStampFeature(false));
    // Switching the time stamp off must leave the frame counter alone; of the three bits in the
    // mask the counter's is the one that remains.
    EXPECT_EQ(simRegister(*sim, 0xF0F012F8) & 0x141u, 0x40u);
    // Through the smart features.
    EXPECT_TRUE(camera.enableSmartFeature(sfCycleTimeStamp, true));
    EXPECT_TRUE(camera.isSmartFeatureEnabled(sfCycleTimeStamp));
    EXPECT_TRUE(camera.enableSmartFeature(sfGPIOStatus, true));
    EXPECT_TRUE(camera.isSmartFeatureEnabled(sfGPIOStatus));
    EXPECT_FALSE(camera.enableSmartFeature(sfDCAM, true));
    EXPECT_TRUE(camera.isSmartFeatureEnabled(sfFrameCounter));
    EXPECT_TRUE(camera.isSmartFeatureEnabled(sfExtendedDataStream));
    EXPECT_TRUE(camera.enableSmartFeature(sfExtendedDataStream, true));
    camera.reads.clear();
    camera.writes.clear();
    // The result again reports the state and not success: the shutter time base cannot be switched
    // off, so it answers true even though off was requested. The extended data stream behaves the
    // same way.
    EXPECT_TRUE(camera.enableSmartFeature(sfShutterTimeBase, false));
    EXPECT_TRUE(camera.isSmartFeatureEnabled(sfShutterTimeBase));
    EXPECT_TRUE(camera.enableSmartFeature(sfExtendedDataStream, false));
    // These numbers belong to features that this camera class does not offer. They are answered
    // with false, without an error and, as the lists below show, without a register access.
    for (int f : {3, 6, 7, 8, 10}) {
        EXPECT_FALSE(camera.enableSmartFeature(static_cast<SmartFeatureEnum>(f), true)) << f;
        EXPECT_FALSE(camera.isSmartFeatureEnabled(static_cast<SmartFeatureEnum>(f))) << f;
    }
    EXPECT_TRUE(camera.reads.empty());
    EXPECT_TRUE(camera.writes.empty());
    // No change of layout while acquiring.
    camera.turnOnTrigger(true);
    camera.startAcquisition();
    // The position of the information words depends on the switches, so a change in mid-stream
    // would make the images in flight unreadable.
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.enableFrameCounterFeature(false); },
                                     "cannot be invoked while camera is acquiring"));
    ClockDriver clock(sims);
    camera.stopAcquisition();
    EXPECT_TRUE(camera.isFrameCounterFeatureEnabled());
}

// Frames exposed by software triggers at known dates of the process clock, on
// a bus whose cycle-time clock runs 40 s ahead and 30 ppm fast.
TEST_F(FlyCapCameraTest, StreamedFramesCarryTheirDatesExposureAndCounter)
{
    camsim::BusClock busClock;
    // There are 24576000 ticks in a second. A clock that is ahead and also fast makes sure that
    // the dates in the images are those of the bus and not of the process.
    busClock.offsetTicks = 40.0 * 24576000.0;
    busClock.drift = 30e-6;
    sims.bus().setClock(0, busClock);
    testsupport::RecordingWindow serverWindow;
    auto& server = testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    server.chrono = 4321.25;
    auto camera = initialised();
    // All four kinds of information are switched on before the stream starts, since they cannot be
    // changed while it runs.
    for (SmartFeatureEnum f : {sfCycleTimeStamp, sfDCAM, sfFrameCounter, sfGPIOStatus})
        ASSERT_TRUE(camera->enableSmartFeature(f, true));
    camera->setShutter(5000);
    camera->setGain(50, gs_default);
    camera->turnOnTrigger(true);
    win::HANDLE newImage = win::CreateEvent(false, false);
    camera->setNewImageEvent(newImage);
    ImagesBuffer& buffer = camera->imagesBuffer();
    // Exactly as many frames as the buffer holds: none is dropped, and each one can be examined
    // afterwards.
    const unsigned int frames = static_cast<unsigned int>(buffer.getBufferMaxSize());
    // The frame counter belongs to the device and need not start at 0, so the expected indices are
    // counted from here.
    const std::uint64_t firstCounter = sim->framesExposed();
    LogCapture stream("Camfeed.stream");
    camera->startAcquisition();
    std::vector<double> exposedAt;
    for (unsigned int i = 0; i < frames; ++i) {
        // The pauses are 37.5, 38.5, 39.5 ms and so on. Uneven spacing reveals a date that ended
        // up in a neighbouring frame.
        sims.advance(37.5 + i);
        // Noted right before the trigger. The manual clock does not move in between, so this is
        // the exact moment of exposure.
        exposedAt.push_back(sims.nowMs());
        camera->softwareTrigger();
        ASSERT_TRUE(awaitImage(sims, newImage)) << i;
    }
    // Triggered only: nothing arrives while the buffer is read.
    buffer.lockBuffer();
    ASSERT_EQ(buffer.getBufferSize(), frames);
    for (unsigned int i = 0; i < frames; ++i) {
        auto sample = buffer.getBufferContent(frames - 1 - i);  // oldest first
        SCOPED_TRACE(i);
        EXPECT_EQ(sample->getIdx(), firstCounter + i);
        EXPECT_EQ(sample->getSWDate(), 4321.25);
        // The cycle-time clock counts 24576 ticks a millisecond, adjusted by the drift, and starts
        // again after 3145728000 ticks, that is 128 s. The expected date is folded into the same
        // range.
        const double ticks = std::fmod(
            busClock.offsetTicks + exposedAt[i] * 24576.0 * (1.0 + busClock.drift), 3145728000.0);
        double hw = 0.0;
        ASSERT_TRUE(sample->getHWDate(hw));
        // The information word holds whole ticks, so the date may differ by up to one tick from
        // the calculated one.
        EXPECT_NEAR(hw, ticks / 24576.0, 1.0 / 24576.0);
        unsigned long shutter = 0;
        long gain = 0;
        ASSERT_TRUE(sample->getShutter(shutter));
        ASSERT_TRUE(sample->getGain(gain));
        EXPECT_EQ(shutter, 5000u);
        EXPECT_EQ(gain, 50);
        bool on = true;
        ASSERT_TRUE(sample->getTriggerStatus(on));
        EXPECT_FALSE(on);  // a software trigger, not the input pin
        EXPECT_TRUE(sample->getImage()->getBuffer().isBorrowed());
    }
    buffer.unlockBuffer();
    {
        ClockDriver clock(sims);
        camera->stopAcquisition();
    }
    const auto lines = stream.messages(log4cplus::INFO_LOG_LEVEL);
    // One line is logged for each image delivered, so the number of lines also shows that none was
    // lost or logged twice.
    ASSERT_EQ(lines.size(), frames);
    EXPECT_THAT(lines[0], ::testing::HasSubstr(";\tsw date = 4321.25;\thw date = "));
    EXPECT_THAT(lines[0], ::testing::HasSubstr(";\t shutter = 5000;\t gain = 50;\t extTrigger: "
                                               "OFF;\t strobe0: OFF;\t strobe1: OFF"));
    win::CloseHandle(newImage);
    destroyVideoServer();
}

// ---------------------------------------------------------------------------
// Format setters and the trigger switch.

TEST_F(FlyCapCameraTest, ImageSizeChecksInOrder)
{
    auto camera = initialised();
    // The offset of 8 added to each side gives 2448 and 2048, so the starting position is already
    // at the edge and a slightly larger size must fail.
    camera->setSize(2440, 2040);
    camera->setPos(8, 8);
    camera->writes.clear();
    // The order of the checks is fixed by the cases with two mistakes: the limits come before the
    // multiples, and the width before the height. 643 x 481 breaks both multiples and names the
    // width. The negative width is refused under the text of the width limit, although the sum
    // printed there is 0.
    const std::pair<std::pair<int, int>, std::string> refused[] = {
        {{2448, 2040},
         "invalid image width: xImgOffset + requested width would be greater than max allowed "
         "img width (8+2448 > 2448)"},
        {{2448, 2041},  // both wrong: the width is reported
         "invalid image width: xImgOffset + requested width would be greater than max allowed "
         "img width (8+2448 > 2448)"},
        {{2440, 2042},
         "invalid image height: yImgOffset + requested height would be greater than max allowed "
         "img height (8+2042 > 2048)"},
        {{643, 481},
         "requested width is not a multiple of unit img width (643 not a multiple of 8)"},
        {{640, 481},
         "requested height is not a multiple of unit img height (481 not a multiple of 2)"},
        {{-8, 480},
         "invalid image width: xImgOffset + requested width would be greater than max allowed "
         "img width (8+-8 > 2448)"},
    };
    for (const auto& r : refused)
        EXPECT_TRUE(
            raises<CamfeedError>([&] { camera->setSize(r.first.first, r.first.second); }, r.second))
            << r.first.first << "x" << r.first.second;
    // A refusal must come before the first register write; otherwise the camera could end up with
    // a new width and an old height.
    EXPECT_TRUE(camera->writes.empty());
    int w = 0, h = 0;
    camera->getSize(w, h);
    EXPECT_EQ(w, 2440);
    EXPECT_EQ(h, 2040);

    camera->setPos(0, 0);
    const int packet = camera->getNbBytesPerPacket();
    camera->setSize(640, 480);
    // Width and height share one register, the width in the upper sixteen bits.
    EXPECT_EQ(simRegister(*sim, camsim::reg::kFormat7Base + camsim::reg::kF7ImageSize),
              640u << 16 | 480u);
    camera->getSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // The largest packet depends on the image size and has to be read again after the change. The
    // packet size in use stays as it was.
    EXPECT_EQ(static_cast<std::uint32_t>(camera->getMaxNbBytesPerPacket()),
              sim->maxPacketSize(640, 480, 1));
    EXPECT_EQ(camera->getNbBytesPerPacket(), packet);
    // The edges are allowed.
    camera->setPos(2448 - 640, 2048 - 480);
    camera->setSize(640, 480);
}

TEST_F(FlyCapCameraTest, PacketSizeAndPixelFormatSetters)
{
    auto camera = initialised();
    const int unit = camera->getUnitNbBytesPerPacket();
    // A multiple of the unit passes the check for multiples on any camera description, so no fixed
    // number is written here.
    camera->setNbBytesPerPacket(unit * 100);
    EXPECT_EQ(simRegister(*sim, camsim::reg::kFormat7Base + camsim::reg::kF7BytePerPacket) >> 16,
              static_cast<std::uint32_t>(unit * 100));
    camera->turnOnTrigger(true);
    camera->startAcquisition();
    camera->writes.clear();
    // A different size is requested so that the refusal cannot be confused with keeping the same
    // value.
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setNbBytesPerPacket(unit * 200); },
                                     "cannot be invoked while camera is acquiring"));
    EXPECT_TRUE(camera->writes.empty());
    EXPECT_EQ(camera->getNbBytesPerPacket(), unit * 100);
    {
        ClockDriver clock(sims);
        camera->stopAcquisition();
    }
    EXPECT_TRUE(
        raises<CamfeedError>([&] { camera->setPixelFormat(pf_rgb24); },
                             "support for this pixel format is not implemented in this class yet"));
    EXPECT_EQ(camera->getPixelFormat(), pf_yMono);
}

TEST(FlyCapCameraFormats, PixelFormatTheModeLacks)
{
    testsupport::SimulatedCameras sims;
    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
    // The camera now offers a single format. The 16-bit one is known to the class but missing in
    // the mode, which has its own message, different from that for a format the class does not
    // implement.
    d.format7.pixelFormats = 0x1;
    sims.add(d);
    OpenCamera camera;
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.setPixelFormat(pf_yMono); }, kNotInit));
    camera.init();
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.setPixelFormat(pf_yMono16); },
                                     "requested pixel format is not supported by the camera"));
    EXPECT_EQ(camera.getPixelFormat(), pf_yMono);
}

TEST_F(FlyCapCameraTest, FrameRateSwitchKeepsTheShutterInRange)
{
    auto camera = initialised();
    // The complete property is kept for comparison, because the switch writes all of it and must
    // change nothing but the on state.
    camsim::PropertyValue before;
    ASSERT_EQ(sim->getProperty(camsim::PropertyId::FrameRate, before), camsim::Status::Ok);
    camera->enableFrameRateFeature(false);
    camsim::PropertyValue off;
    sim->getProperty(camsim::PropertyId::FrameRate, off);
    EXPECT_FALSE(off.onOff);
    camera->enableFrameRateFeature(true);
    camsim::PropertyValue after;
    sim->getProperty(camsim::PropertyId::FrameRate, after);
    EXPECT_TRUE(after.onOff);
    EXPECT_EQ(after.onePush, before.onePush);
    EXPECT_EQ(after.autoMode, before.autoMode);
    EXPECT_EQ(after.valueA, before.valueA);
    EXPECT_EQ(after.valueB, before.valueB);

    // Without the frame-rate control the camera takes its longest shutter;
    // at its highest frame rate the frame period bounds it, and the shutter
    // moves down to the new maximum without an error.
    camera->setFrameRate(camera->getFrameRateMax());
    camera->enableFrameRateFeature(false);
    const unsigned long longest = camera->getShutterMax();
    camera->setShutter(longest);
    // Switching the rate on shortens the longest shutter. The held one is adjusted here, while a
    // change of the image size raises an error in the same situation.
    camera->enableFrameRateFeature(true);
    const unsigned long max = camera->getShutterMax();
    ASSERT_LT(max, longest);
    EXPECT_EQ(camera->getShutter(), max);
    double ms = 0.0;
    ASSERT_EQ(sim->getAbsolute(camsim::PropertyId::Shutter, ms), camsim::Status::Ok);
    // The device stores steps of 40 us, so its value may differ by up to that much from the
    // microseconds held by the class.
    EXPECT_NEAR(ms * 1000.0, static_cast<double>(max), 40.0);  // one raw step
}

TEST(FlyCapCameraFormats, NoFrameRateControl)
{
    testsupport::SimulatedCameras sims;
    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
    d.properties.erase(camsim::PropertyId::FrameRate);
    sims.add(d);
    OpenCamera camera;
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.enableFrameRateFeature(true); }, kNotInit));
    camera.init();
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.enableFrameRateFeature(true); },
                                     "frame rate feature not supported"));
}

TEST_F(FlyCapCameraTest, TriggerSwitchMovesTheShutterIntoTheNewRange)
{
    auto camera = initialised();
    camera->turnOnTrigger(true);
    const unsigned long longest = camera->getShutterMax();
    EXPECT_EQ(longest, 163800u);  // the camera's own maximum: 4095 steps of 40 us
    camera->setShutter(longest);
    camera->turnOnTrigger(false);
    // Without the trigger the frame period limits the shutter again. The held value is moved to
    // the new maximum and not refused.
    EXPECT_LT(camera->getShutterMax(), longest);
    EXPECT_EQ(camera->getShutter(), camera->getShutterMax());
    // The same state again: nothing is read or written.
    camera->reads.clear();
    camera->writes.clear();
    // The state is compared with the held one first, so repeated calls cost no access to the
    // camera.
    camera->turnOnTrigger(false);
    EXPECT_TRUE(camera->reads.empty() && camera->writes.empty());

    // A range read failing twice reports the camera lost; the trigger is
    // switched already.
    testsupport::RecordingWindow serverWindow;
    testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    LogCapture log("Camfeed");
    // The range is read up to two times, so two faults are needed for an error. That read takes
    // place after the trigger has been switched, and the switch is not undone.
    sim->faults().failNext("flycaptureGetCameraAbsPropertyRange", 2, FLYCAPTURE_FAILED);
    EXPECT_THAT(testsupport::errorMessage([&] { camera->turnOnTrigger(true); }),
                ::testing::EndsWith("; flycaptureGetCameraAbsPropertyRange(_fcContext, "
                                    "FLYCAPTURE_SHUTTER, &bPresent, &fMinShutter, &fMaxShutter, "
                                    "0, 0): " +
                                    std::string(flycaptureErrorToString(FLYCAPTURE_FAILED))));
    EXPECT_TRUE(camera->isTriggerTurnedOn());
    win::pumpMessages();
    EXPECT_EQ(serverWindow.count(win::WM_APP + 2), 1u);
    destroyVideoServer();
}

TEST(FlyCapCameraTrigger, SwitchWithoutTriggerFeature)
{
    testsupport::SimulatedCameras sims;
    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", kSerial);
    d.triggerInquiry = 0;
    sims.add(d);
    OpenCamera camera;
    // The state asked for equals the held one here, too, yet the missing init is what counts.
    // After init the same call returns without complaint.
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.turnOnTrigger(false); }, kNotInit));
    EXPECT_ANY_THROW(camera.init());  // configured up to the trigger
    camera.turnOnTrigger(false);      // already off: no test
    EXPECT_TRUE(raises<CamfeedError>([&] { camera.turnOnTrigger(true); },
                                     "trigger feature is not supported by this camera"));
}

TEST_F(FlyCapCameraTest, StrobePinsProbedOnceAndCached)
{
    {
        // The list of output pins is filled by init, so before it even index 0 is invalid.
        OpenCamera fresh;
        EXPECT_TRUE(raises<CamfeedError>([&] { fresh.getStrobeOutputPortId(0); },
                                         "FlyCapCamera::getStrobeOutputPortId(0): invalid idx"));
    }
    auto camera = initialised();
    EXPECT_EQ(camera->getStrobeOutputPortId(0), 1u);
    EXPECT_EQ(camera->getStrobeOutputPortId(1), 2u);
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->getStrobeOutputPortId(2); },
                                     "FlyCapCamera::getStrobeOutputPortId(2): invalid idx"));
    // Pin 0 is the trigger input and pin 3 is no strobe port of this camera. Both are rejected
    // from the known list of pins.
    for (unsigned long pin : {0ul, 3ul})
        EXPECT_TRUE(raises<CamfeedError>(
            [&] { camera->isStrobeOutputFeatureSupported(pin); },
            std::to_string(pin) +
                " is an invalid gpioId (does not exist or not configured in output mode"));
    // The probe makes the pin an output to read its inquiry, then puts the
    // direction back; the answer is kept.
    camera->writeRegister(0xF0F011F8, 0x10000000);  // pin 3 an output
    camera->writes.clear();
    EXPECT_TRUE(camera->isStrobeOutputFeatureSupported(2));
    // 0x30000000 is pin 2 added to pin 3, and 0x10000000 is pin 3 alone again.
    const std::vector<std::pair<unsigned long, unsigned long>> probe = {{0xF0F011F8, 0x30000000},
                                                                        {0xF0F011F8, 0x10000000}};
    EXPECT_EQ(camera->writes, probe);
    EXPECT_EQ(simRegister(*sim, 0xF0F011F8), 0x10000000u);
    camera->reads.clear();
    camera->writes.clear();
    // The second query is answered from memory, so the direction of the pins is not disturbed
    // again.
    EXPECT_TRUE(camera->isStrobeOutputFeatureSupported(2));
    EXPECT_TRUE(camera->reads.empty() && camera->writes.empty());

    const std::uint32_t control2 = camsim::reg::kStrobeBase + 0x208;
    camera->enableStrobeOutput(2, true, true, 0, 0);
    // Bit 31 is the presence bit, bit 25 the switch and bit 24 the polarity; delay and duration
    // are both 0.
    EXPECT_EQ(simRegister(*sim, control2), 0x83000000u);
    EXPECT_NE(simRegister(*sim, 0xF0F011F8) & 0x20000000u, 0u);
    camera->enableStrobeOutput(2, false, true, 1500, 500);
    // When the strobe is switched off, the polarity and the times passed along are not written:
    // the register is left with the presence bit alone.
    EXPECT_EQ(simRegister(*sim, control2), 0x80000000u);
    // Written times read back as written, without the camera.
    camera->enableStrobeOutput(2, true, false, 1501, 63930);
    // 1501 us is written with its table code. The code of 63930 us is 7902, too large for the
    // field, and is limited to 0xFFF.
    EXPECT_EQ(simRegister(*sim, control2), 0x82000000u | getRawFromDuration(1501) << 12 | 0xFFFu);
    camera->reads.clear();
    EXPECT_EQ(camera->getStrobeOutputDelay(2), 1501u);
    EXPECT_EQ(camera->getStrobeOutputDuration(2), 63930u);
    EXPECT_TRUE(camera->reads.empty());
    // The duration is checked before anything is stored, so after both refusals the last accepted
    // value is still returned.
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->setStrobeOutputDelay(2, 63931); },
                                     "nDuration cannot exceed 63930 µs"));
    EXPECT_TRUE(raises<CamfeedError>([&] { camera->enableStrobeOutput(2, true, false, 0, 63931); },
                                     "nDuration cannot exceed 63930 µs"));
    EXPECT_EQ(camera->getStrobeOutputDuration(2), 63930u);
    // Delay and duration each keep the rest of the control register.
    camera->setStrobeOutputDelay(2, 1000);
    // 1000 us has the code 1024. The duration field keeps 0xFFF from before, so the register is
    // changed in place.
    EXPECT_EQ(simRegister(*sim, control2), 0x82000000u | 1024u << 12 | 0xFFFu);
    camera->setStrobeOutputDuration(2, 500);
    EXPECT_EQ(simRegister(*sim, control2), 0x82000000u | 1024u << 12 | 512u);

    // A pin never written: its first read makes it an output and asks the
    // camera.
    camera->writeRegister(0xF0F011F8, 0);
    ASSERT_TRUE(camera->isStrobeOutputFeatureSupported(1));
    camera->writeRegister(0xF0F011F8, 0);
    // Nothing has been written for pin 1, so there is no remembered time to return. The value has
    // to come from the camera, and the direction bit checked below shows that this read leaves the
    // pin an output.
    EXPECT_EQ(camera->getStrobeOutputDuration(1), 0u);
    EXPECT_NE(simRegister(*sim, 0xF0F011F8) & 0x40000000u, 0u);
}

// ---------------------------------------------------------------------------
// The loop that copies frames (32-bit process on a 64-bit system).

namespace {

// The process answers as a 32-bit one on a 64-bit system while it lives.
struct Wow64Process {
    // The answer is global to the process, so it is taken back in the destructor even when a test
    // stops at a failed assertion. Tests declare this object before the camera, which is thus
    // destroyed while the setting still holds.
    Wow64Process() { win::setWow64ForTesting(true); }
    ~Wow64Process() { win::setWow64ForTesting(false); }
};

// Pixel (c, r) at (7r + c) mod 256.
class RampSource : public camsim::FrameSource {
public:
    void render(const camsim::FrameContext& frame, std::uint8_t* pixels,
                std::size_t rowBytes) const override
    {
        // Rows are placed by rowBytes and not by the width, since a row in memory may be longer
        // than the picture. Each row starts 7 higher than the one above, so a copy with a wrong
        // row length does not match.
        for (std::uint32_t r = 0; r < frame.height; ++r)
            for (std::uint32_t c = 0; c < frame.width; ++c)
                pixels[r * rowBytes + c] = static_cast<std::uint8_t>(7 * r + c);
    }
};

// Advances the manual clock until `done` holds; false after ten seconds of
// real time.
template <class Pred>
bool runClockUntil(testsupport::SimulatedCameras& sims, Pred done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        sims.advance(5.0);
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST_F(FlyCapCameraTest, CopyLoopRecyclesItsPoolThroughDroppedSamples)
{
    Wow64Process wow64;
    // Has to be set before the stream starts, so that the first frame already shows the known
    // pattern.
    sim->setFrameSource(std::make_shared<RampSource>());
    auto camera = initialised();
    camera->setRoi(0, 0, 1280, 480);
    win::HANDLE newImage = win::CreateEvent(false, false);
    camera->setNewImageEvent(newImage);
    ImagesBuffer& buffer = camera->imagesBuffer();
    // The copy loop has a pool of this size, calculated in the same way as the number of SDK
    // buffers in the other loop.
    const unsigned int slots = buffer.getBufferMaxSize() + buffer.getTransitQueueMaxSize() + 4;
    camera->startAcquisition();
    // Nobody consumes: every dropped sample gives its slot back to a later
    // frame, which reuses its memory.
    std::set<const void*> memory;
    std::set<std::uintptr_t> params;
    // Three rounds through the pool: without reuse the memory addresses collected here would
    // outnumber the slots.
    for (unsigned int i = 0; i < 3 * slots; ++i) {
        ASSERT_TRUE(awaitImage(sims, newImage)) << i;
        buffer.lockBuffer();
        auto newest = buffer.getBufferContent(0);
        // Position 0 is the newest image. The buffer is locked because the sample at that position
        // could be replaced while it is examined.
        memory.insert(newest->getImage()->getData());
        params.insert(reinterpret_cast<std::uintptr_t>(newest->getParam()));
        buffer.unlockBuffer();
    }
    EXPECT_LE(memory.size(), slots);
    EXPECT_LE(params.size(), slots);
    // The set is ordered, so its last element is the highest slot number. It must be a valid index
    // into the pool.
    EXPECT_LT(*params.rbegin(), slots);
    {
        ClockDriver clock(sims);
        buffer.lockBuffer();
        auto sample = buffer.getBufferContent(0);
        ASSERT_EQ(sample->getImage()->getSize(), ISize(1280, 480));
        EXPECT_FALSE(sample->deleteImgBufferOnDestruction());
        // All 480 rows of 1280 bytes are there.
        const auto* pixels = static_cast<const std::uint8_t*>(sample->getImage()->getData());
        // Mistakes are counted and checked once; a separate expectation for each of the 614400
        // pixels could flood the output.
        std::size_t wrong = 0;
        for (std::size_t r = 0; r < 480; ++r)
            for (std::size_t c = 0; c < 1280; ++c)
                wrong += pixels[r * 1280 + c] != static_cast<std::uint8_t>(7 * r + c);
        EXPECT_EQ(wrong, 0u);
        // As in the other loop, the lock is given up first so that the acquisition thread can
        // finish while the stop waits for it.
        buffer.unlockBuffer();
        camera->stopAcquisition();
    }
    win::CloseHandle(newImage);
}

TEST_F(FlyCapCameraTest, CopyLoopEndsWhenThePoolIsExhausted)
{
    Wow64Process wow64;
    testsupport::RecordingWindow serverWindow;
    testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    auto camera = initialised();
    camera->setRoi(0, 0, 640, 480);
    ImagesBuffer& buffer = camera->imagesBuffer();
    const unsigned int slots = buffer.getBufferMaxSize() + buffer.getTransitQueueMaxSize() + 4;
    // The pool was sized for the buffer as built: a larger buffer keeps every
    // slot's sample alive and none comes back.
    buffer.setBufferMaxSize(2 * slots);
    win::HANDLE newImage = win::CreateEvent(true, false);
    camera->setNewImageEvent(newImage);
    LogCapture log("Camfeed");
    LogCapture stream("Camfeed.stream");
    camera->startAcquisition();
    // The end of streaming at the device is the sign that the loop has given up. Its thread ends
    // by itself, so no stop is involved yet.
    ASSERT_TRUE(runClockUntil(sims, [&] { return !sim->isStreaming(); }));
    // One line for each slot: the pool was used up completely before the loop ended.
    EXPECT_EQ(stream.messages(log4cplus::INFO_LOG_LEVEL).size(), slots);
    EXPECT_TRUE(log.contains("flyCapAcquiFunctionWow64: no more available buffer!!!"));
    win::pumpMessages();
    // A full pool is a problem of the program and not of the connection, so no lost camera is
    // reported. The state remains acquiring until the stop, as after a failed lock.
    EXPECT_EQ(serverWindow.count(win::WM_APP + 2), 0u);
    EXPECT_TRUE(camera->isAcquisitionStarted());
    camera->stopAcquisition();
    win::CloseHandle(newImage);
    destroyVideoServer();
}

TEST_F(FlyCapCameraTest, CopyLoopLockFailureReportsTheCameraOnce)
{
    Wow64Process wow64;
    testsupport::RecordingWindow serverWindow;
    testsupport::TestFlyCapServer::create(serverWindow.hwnd());
    auto camera = initialised();
    sim->faults().failNext("flycaptureLockLatest", 1, FLYCAPTURE_FAILED);
    camera->startAcquisition();
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return serverWindow.count(win::WM_APP + 2) > 0; }));
    camera->stopAcquisition();
    // Pumps once more after the stop, so a second report made while the thread was ending would be
    // counted and break the expectation of exactly one.
    win::pumpMessages();
    EXPECT_EQ(serverWindow.count(win::WM_APP + 2), 1u);
    // The loop that copies also has to switch the stream off at the device after a failure.
    EXPECT_FALSE(sim->isStreaming());
    destroyVideoServer();
}
