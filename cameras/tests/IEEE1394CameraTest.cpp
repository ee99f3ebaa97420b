#include <functional>
#include <set>
#include <string>

#include "cameras/CamfeedError.h"
#include "cameras/ImagesBuffer.h"
#include "testing/CamSimTestSupport.h"
#include "testing/CamfeedTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::errorMessage;
using testsupport::TestCamera;
using testsupport::TestVideoServer;

namespace {

// Removes any global server a failed test left behind.
struct ServerScope {
    ServerScope()
    {
        if (isVideoServerAllocated()) destroyVideoServer();
    }
    ~ServerScope()
    {
        if (isVideoServerAllocated()) destroyVideoServer();
    }
};

struct Ieee1394CameraTestCountingCB : ImageCB {
    explicit Ieee1394CameraTestCountingCB(int* deleted) : _deleted(deleted) {}
    ~Ieee1394CameraTestCountingCB() override { ++*_deleted; }
    void imageCB() override {}
    int* _deleted;
};

struct CountingDeviceCB : CaptureDeviceChangedCB {
    explicit CountingDeviceCB(int* deleted) : _deleted(deleted) {}
    ~CountingDeviceCB() override { ++*_deleted; }
    void onCameraAdded(const std::string&, unsigned int) override {}
    void onCameraRemoved(const std::string&, unsigned int) override {}
    int* _deleted;
};

}  // namespace

TEST(CamfeedError, CaughtAsTheBaseErrors)
{
    try {
        throw CamfeedError(1, "FlyCapCamera", "m", &g_CamfeedLogger, 40000);
    } catch (const std::exception& e) {
        EXPECT_NE(dynamic_cast<const Error*>(&e), nullptr);
        EXPECT_THAT(e.what(), ::testing::HasSubstr("FlyCapCamera(1)"));
    }
    try {
        throw CamfeedFatalError(2, "BCAMVideoServer", "f", nullptr, 50000);
    } catch (const Error& e) {
        EXPECT_NE(dynamic_cast<const FatalError*>(&e), nullptr);
    }
    EXPECT_EQ(g_CamfeedLostStreamLogger.getName(), "Camfeed.lostStream");
    EXPECT_EQ(g_CamfeedCfgLogger.getName(), "Camfeed.config");
    EXPECT_EQ(g_CamfeedStreamLogger.getName(), "Camfeed.stream");
}

TEST(IEEE1394VideoServer, GlobalServerLifecycle)
{
    ServerScope scope;
    EXPECT_FALSE(isVideoServerAllocated());
    EXPECT_EQ(errorMessage([] { videoServer(); }), "videoServer not allocated");
    EXPECT_EQ(errorMessage([] { destroyVideoServer(); }), "videoServer not allocated");
    TestVideoServer& server = TestVideoServer::create();
    EXPECT_EQ(&videoServer(), &server);
    EXPECT_EQ(server.getMaxPacketSz(), 4915u);

    // Cameras read the shared chronometer through it.
    TestCamera* camera = new TestCamera;
    server.list({camera});
    server.chrono = 1234.5;
    EXPECT_EQ(camera->getChrono(), 1234.5);

    int deleted = 0;
    server.setCaptureDeviceChangedCB(new CountingDeviceCB(&deleted), true);
    server.setCaptureDeviceChangedCB(server.callback(), true);  // the same: kept
    EXPECT_EQ(deleted, 0);
    server.setCaptureDeviceChangedCB(nullptr, true);
    EXPECT_EQ(deleted, 1);
    server.setCaptureDeviceChangedCB(new CountingDeviceCB(&deleted), true);
    EXPECT_FALSE(server.isCapturingDeviceNotification());
    server.captureDeviceNotification(true);
    EXPECT_TRUE(server.isCapturingDeviceNotification());

    destroyVideoServer();
    EXPECT_EQ(deleted, 2);  // the owned callback goes with the server
    EXPECT_FALSE(isVideoServerAllocated());
    EXPECT_EQ(errorMessage([] { videoServer(); }), "videoServer not allocated");
}

TEST(IEEE1394VideoServer, CamerasByPortAndGuid)
{
    ServerScope scope;
    TestVideoServer& server = TestVideoServer::create();
    EXPECT_EQ(errorMessage([&] { server.getCamera(0); }), "you must call refreshCamsList before");

    const su::CamGUID a(0x10, 0), b(0x20, 1), unknown(0xABC, 0);
    auto* first = new TestCamera(0, b);
    auto* second = new TestCamera(1, a);
    auto* twin = new TestCamera(3, a);  // the same identifier again
    server.list({first, second, nullptr, twin});
    EXPECT_EQ(&server.getCamera(0), first);
    EXPECT_EQ(&server.getCamera(b), first);
    EXPECT_EQ(&server.getCamera(a), second);  // the lowest port of a doubled identifier
    for (int port : {-1, 4})
        EXPECT_EQ(errorMessage([&] { server.getCamera(port); }), "invalid port idx");
    EXPECT_EQ(errorMessage([&] { server.getCamera(2); }), "camera not created");

    EXPECT_TRUE(server.testCameraConnected(a));
    EXPECT_FALSE(server.testCameraConnected(unknown));
    std::set<su::CamGUID> guids = {unknown};
    server.getCamsList(guids);
    EXPECT_EQ(guids, (std::set<su::CamGUID>{a, b}));
    EXPECT_EQ(errorMessage([&] { server.getCamera(unknown); }),
              "0000000000000abc not found among connected cameras(connected cameras: "
              "0000000000000010,0000000100000020,)");

    second->setGuid(unknown);  // the map is stale now
    EXPECT_EQ(errorMessage([&] { server.getCamera(a); }),
              "guids collection of videoServer badly updated");

    server.list({});
    EXPECT_EQ(errorMessage([&] { server.getCamera(a); }),
              "0000000000000010 not found among connected cameras (no camera connected at all)");
}

TEST(IEEE1394Camera, FirmwareVersionFromTheVersionText)
{
    const struct {
        const char* text;
        bool available;
        unsigned long version;
        const char* error;
    } cases[] = {
        {"Camera v1.2.27.3", true, 27, ""},
        {"FW v0.0.4294967295.1 build", true, 4294967295ul, ""},
        {"Camera v1.2.27", true, 0, "invalid firmware version string!"},
        {"Camera 1.2.27.3", true, 0, "invalid firmware version string!"},
        {"Camera v1.2.2x.3", true, 0, "\"2x\" is not a valid firmware version"},
        {"Camera v1.2. 27.3", true, 0, "\" 27\" is not a valid firmware version"},
        {"Camera v1.2..3", true, 0, "\"\" is not a valid firmware version"},
        {"Camera v1.2.4294967296.3", true, 0, "\"4294967296\" is not a valid firmware version"},
        {"", false, 0, "Cannot retrieve ExtendedVersionInfo!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A version header without text: the camera's own text serves.
        TestCamera camera;
        camera.ownVersionText = c.text;
        camera.hasOwnVersionText = c.available;
        camera.overrides[0xF2F00020] = 0xF2F02000;
        camera.overrides[0xF2F02000] = 0;
        unsigned long version = 0;
        EXPECT_EQ(errorMessage([&] { version = camera.getFirmwareVersion(); }), c.error);
        EXPECT_EQ(version, c.version);
    }
}

TEST(IEEE1394Camera, ImageCallbackOwnership)
{
    int deleted = 0;
    {
        TestCamera camera;
        auto* first = new Ieee1394CameraTestCountingCB(&deleted);
        camera.setImageCB(first, true);
        EXPECT_EQ(first->getCamera(), &camera);
        camera.setImageCB(first, true);  // already installed: kept
        EXPECT_EQ(deleted, 0);
        Ieee1394CameraTestCountingCB borrowed(&deleted);
        camera.setImageCB(&borrowed, false);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(camera.getImageCB(), &borrowed);
        camera.setImageCB(new Ieee1394CameraTestCountingCB(&deleted), true);
        EXPECT_EQ(deleted, 1);  // a borrowed one is not deleted
        camera.setImageCB(nullptr, true);
        EXPECT_EQ(deleted, 2);
        camera.setImageCB(new Ieee1394CameraTestCountingCB(&deleted), true);
        // ~borrowed counts too when it leaves scope
    }
    EXPECT_EQ(deleted, 4);
}

TEST(IEEE1394Camera, BaseAnswersOfOptionalFeatures)
{
    TestCamera camera;
    const IEEE1394Camera& c = camera;
    EXPECT_EQ(c.getDeviceClass(), 1);
    EXPECT_EQ(c.getShutterOffset(), 0.0);
    EXPECT_FALSE(c.isGainValueIgnored(gs_default) || c.isBrightnessFeatureSupported() ||
                 c.isTemperatureAvailable() || c.isStrobeOutputPortIdValid(0) ||
                 c.isStrobeOutputFeatureSupported(0) || c.isFrameRateFeatureAvailable() ||
                 camera.isSoftwareTriggerSupported() || camera.isTriggerReadyFeatureSupported());
    EXPECT_TRUE(c.isTrigStatusChangeAllowedDuringAcq());
    EXPECT_EQ(camera.getAvailableUserMemorySpace(), 0u);
    EXPECT_EQ(c.getNbStrobeOutputPorts(), 0u);
    EXPECT_EQ(to_string(camtm_triggerWidth), "camtm_triggerWidth");
    EXPECT_EQ(to_string(static_cast<CameraTriggerMode>(5)), "unknown");

    unsigned char bytes[4] = {};
    const struct {
        std::function<void()> call;
        const char* message;
    } refusals[] = {
        {[&] { camera.setBrightness(1.0); }, "brightness feature not supported"},
        {[&] { c.getBrightnessMax(); }, "brightness feature not supported"},
        {[&] { c.getTemperature(); }, "temperature read operation not available"},
        {[&] { camera.readUserMemory(0, bytes, 4); }, "no user memory available"},
        {[&] { camera.writeUserMemory(0, bytes, 4); }, "no user memory available"},
        {[&] { c.isStrobeOutputEnabled(0); }, "strobe output is not supported"},
        {[&] { camera.enableStrobeOutput(0, true, true, 1, 2); }, "strobe output is not supported"},
        {[&] { camera.enableStrobeOutput(0, true); }, "stroube output is not supported"},
        {[&] { camera.getStrobeOutputPolarity(0); }, "strobe output is not supported"},
        {[&] { c.getStrobeOutputDuration(1); }, "strobe output is not supported"},
        {[&] { camera.softwareTrigger(); }, "software trigger is not supported"},
        {[&] { camera.softwareTriggerBroadcast(); }, "software trigger broadcast is not supported"},
        {[&] { camera.isTriggerReady(); }, "trigger ready feature is not supported"},
        {[&] { camera.enableFrameRateFeature(true); }, "frame rate feature not supported"},
        {[&] { c.getFrameRateMin(); }, "frame rate feature not supported"},
        {[&] { c.isAutoExposureFeatureSupported(); }, "auto-exposure feature not supported"},
        {[&] { camera.enableAutoExposureFeature(false); }, "auto-exposure feature not supported"},
        {[&] { c.isAutoExposureFeatureEnabled(); }, "auto-exposure feature not supported"},
    };
    for (const auto& r : refusals) EXPECT_EQ(errorMessage(r.call), r.message);
    EXPECT_NE(errorMessage([&] { c.getStrobeOutputPortId(0); }), "");
}

TEST(IEEE1394Camera, BufferPassThroughsAndTheirTraces)
{
    TestCamera camera(3);
    testsupport::LogCapture main("Camfeed");
    testsupport::LogCapture stream("Camfeed.stream");
    boost::shared_ptr<ImageSample> s(new ImageSample);
    s->setIdx(42);
    camera.imagesBuffer().addImage(s);
    camera.setImagesBufferMaxSize(5);
    EXPECT_EQ(camera.getImagesBufferMaxSize(), 5u);
    EXPECT_EQ(errorMessage([&] { camera.setImagesBufferMaxSize(0); }),
              "buffer max size cannot equal 0");
    EXPECT_EQ(errorMessage([&] { camera.captureImage(42); }),
              "you must lock buffer before invoking this method");
    camera.lockImagesBuffer();
    EXPECT_EQ(camera.getImagesBufferSize(), 1u);
    EXPECT_EQ(camera.getImagesBufferContent(0), s);
    EXPECT_EQ(camera.captureImage(42), s);
    camera.unlockImagesBuffer();
    EXPECT_TRUE(camera.isImageCaptured());
    EXPECT_EQ(camera.getCapturedImage(), s);
    camera.releaseImage();
    EXPECT_FALSE(camera.isImageCaptured());
    EXPECT_FALSE(camera.imagesBuffer().areObsoleteParamsKept());

    EXPECT_TRUE(main.has(0, "IEEE1394Camera::lockImagesBuffer; port 3"));
    EXPECT_TRUE(stream.has(0, "IEEE1394Camera::captureImage 42; nPortIdx = 3"));
    EXPECT_TRUE(stream.has(0, "IEEE1394Camera::releaseImage; nPortIdx = 3"));
}
