#include "sensor/SensorDevices.h"

#include <chrono>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/tests/GrabMasterRecording.h"
#include "cameras/IEEE1394VideoServer.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "platform/flycap/FlyCapture.h"
#include "platform/win/Window.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDesc.h"
#include "sensor/VideoDevice.h"
#include "testing/CamSimTestSupport.h"
#include "testing/DeviceEvents.h"
#include "testing/MeshTestValues.h"
#include "testing/ScriptedSensorCoder.h"
#include "testing/SimHeadCameras.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::LogCapture;
using testsupport::raises;

using SdCoder = testsupport::ScriptedSensorCoder;

// The sensor variant of the tests: the base's protected parts in reach.
class SdVariant final : public SensorDevices {
public:
    boost::shared_ptr<DataHandler> getDataHandler() override { return {}; }
    int videoError() const { return _nVideoError; }
    VideoServerType videoType() const { return _eVideoType; }
    bool hasVideoCB() const { return static_cast<bool>(_pVideoCB); }
    void setCoder(boost::shared_ptr<SensorDataCoder> coder) { _pSensorDataCoder = coder; }
    bool checkVideo() { return checkVideoDevice(); }
    bool checkAC(su::CamGUID g0, su::CamGUID g1) const { return checkACGuids(g0, g1); }
};

using SdHeard = testsupport::DeviceEvents;

SensorDesc sdDescription(std::uint32_t cam0, std::uint32_t cam1)
{
    SensorDesc d;
    d.setId(77);
    d.setCamGuid(CamIdx0, SensorDesc::GuidPair(cam0, 0));
    d.setCamGuid(CamIdx1, SensorDesc::GuidPair(cam1, 0));
    return d;
}

std::string sdText(std::uint32_t serial)
{
    return su::CamGUID(serial, 0).to_string();
}

class SensorDevicesTest : public ::testing::Test {
protected:
    ~SensorDevicesTest() override
    {
        sensor.clearHdw();
        if (isVideoServerAllocated()) destroyVideoServer();
    }

    // Video on FlyCapture, created; the discovery device accepts `model`.
    void create(int model = 9)
    {
        sensor.handleVideo(true, heard);
        sensor.setVideoType(FlyCapVS);
        sensor.createHandledHdw();
        sensor.getVideoDevice()->setCameraModel(static_cast<CameraModel>(model));
    }
    // The search runs; only the discovery device's window is served, so a
    // control it creates stays idle.
    void find()
    {
        sensor.getVideoDevice()->findDevice();
        const win::HWND wnd = sensor.getVideoDevice()->getHWnd();
        win::MSG msg;
        while (win::PeekMessage(&msg, wnd, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    }

    testsupport::SimulatedCameras sims;
    SdVariant sensor;
    boost::shared_ptr<SdHeard> heard{new SdHeard};
};

}  // namespace

TEST_F(SensorDevicesTest, HandledPartsAreFixedOnceCreated)
{
    EXPECT_FALSE(sensor.isDataHandled() || sensor.isTrigHandled() ||
                 sensor.isTemperatureHandled() || sensor.isVideoHandled() || sensor.isStandBy());
    EXPECT_EQ(sensor.videoType(), UndefinedVS);
    struct Case {
        void (SensorDevices::*handle)(bool);
        bool (SensorDevices::*handled)() const;
        const char* refusal;
    };
    const Case cases[] = {
        {&SensorDevices::handleData, &SensorDevices::isDataHandled,
         "SensorDevices::handleData Cannot handle data once hdw created"},
        {&SensorDevices::handleTrig, &SensorDevices::isTrigHandled,
         "SensorDevices::handleTrig Cannot handle data once hdw created"},
        {&SensorDevices::handleTemperature, &SensorDevices::isTemperatureHandled,
         "SensorDevices::handleTemperature Cannot handle data once hdw created"},
    };
    for (const Case& c : cases) {
        (sensor.*c.handle)(true);
        EXPECT_TRUE((sensor.*c.handled)());
        (sensor.*c.handle)(false);
        EXPECT_FALSE((sensor.*c.handled)());
        (sensor.*c.handle)(true);
    }
    EXPECT_FALSE(sensor.isVideoHandled());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sensor.createHandledHdw();
        EXPECT_FALSE(sensor.getVideoDevice());  // video not handled
        for (const Case& c : cases) {
            EXPECT_TRUE(raises([&] { (sensor.*c.handle)(false); }, c.refusal));
            EXPECT_TRUE((sensor.*c.handled)());
        }
        EXPECT_TRUE(raises([&] { sensor.handleVideo(true, heard); },
                           "SensorDevices::handleVideo Cannot handle data once hdw created"));
        EXPECT_TRUE(raises([&] { sensor.setVideoType(UndefinedVS); },
                           "SensorDevices::setVideoType Cannot handle data once hdw created"));
        EXPECT_TRUE(raises([&] { sensor.createHandledHdw(); },
                           "SensorDevices::createHandledHdw Cannot create hdw when not cleared"));
        EXPECT_TRUE(raises([&] { sensor.createGrabMaster(SensorDesc(), CamData(), CamData()); },
                           "SensorDevices::createGrabMaster Cannot when video not handled"));
        sensor.clearHdw();
    }
    EXPECT_TRUE(raises([&] { sensor.clearVideo(); },
                       "SensorDevices::clearVideo Cannot clear video when not created"));
    EXPECT_TRUE(raises([&] { sensor.createGrabMaster(SensorDesc(), CamData(), CamData()); },
                       "SensorDevices::createGrabMaster Cannot create when hdw not created"));
    LogCapture log("Sensor");
    EXPECT_NO_THROW(sensor.clearHdw());  // clearVideo refuses: logged only
    EXPECT_TRUE(log.has(40000, "SensorDevices::clearHdw in clearVideo()"));
}

TEST_F(SensorDevicesTest, VideoTypeFollowsTheVideoFlag)
{
    EXPECT_TRUE(raises([&] { sensor.setVideoType(BCAMVS); },
                       "SensorDevices::setVideoType(0) while handled is 0"));
    EXPECT_TRUE(raises([&] { sensor.setVideoType(NbVideoServerTypes); },
                       "SensorDevices::setVideoType(NbVideoServerTypes)"));
    sensor.setVideoType(UndefinedVS);
    sensor.handleVideo(true, heard);
    EXPECT_TRUE(sensor.hasVideoCB());
    EXPECT_TRUE(raises([&] { sensor.setVideoType(UndefinedVS); },
                       "SensorDevices::setVideoType(4) while handled is 1"));
    EXPECT_TRUE(raises([&] { sensor.setVideoType(NbVideoServerTypes); },
                       "SensorDevices::setVideoType(NbVideoServerTypes)"));
    sensor.setVideoType(FlyCapVS);
    EXPECT_EQ(sensor.videoType(), FlyCapVS);
    sensor.handleVideo(false, heard);
    EXPECT_FALSE(sensor.isVideoHandled());
    EXPECT_EQ(sensor.videoType(), UndefinedVS);
    EXPECT_FALSE(sensor.hasVideoCB());

    // Created and cleared twice: the discovery device and its server come and go.
    for (int round = 0; round < 2; ++round) {
        create();
        ASSERT_TRUE(sensor.getVideoDevice());
        EXPECT_EQ(sensor.getVideoDevice()->getVideoType(), FlyCapVS);
        EXPECT_TRUE(sensor.getVideoDevice()->isInitialized());
        EXPECT_FALSE(sensor.isVideoAvailable());
        sensor.clearHdw();
        EXPECT_FALSE(sensor.getVideoDevice());
        EXPECT_FALSE(isVideoServerAllocated());
        sensor.handleVideo(false, {});
    }
}

TEST_F(SensorDevicesTest, CamerasFoundInEitherOrderGetTheControl)
{
    // The description names 0x20 camera 0: the device finds (0x10, 0x20).
    auto sim20 = sims.add(0x20, 0);
    auto sim10 = sims.add(0x10, 1);
    create();
    const SensorDesc desc = sdDescription(0x20, 0x10);
    sensor.createGrabMaster(desc, CamData(), CamData());  // nothing found yet
    EXPECT_FALSE(sensor.getVideoGrabber());
    EXPECT_TRUE(heard->events.empty());
    find();
    EXPECT_EQ(heard->events, std::vector<std::string>{"found 1"});
    ASSERT_TRUE(sensor.getVideoGrabber());
    EXPECT_EQ(sensor.getVideoGrabber()->getCamGUID(su::Camera0), su::CamGUID(0x20, 0));
    EXPECT_EQ(sensor.getVideoGrabber()->getCamGUID(su::Camera1), su::CamGUID(0x10, 0));
    EXPECT_TRUE(sensor.checkAC(su::CamGUID(0x20, 0), su::CamGUID(0x10, 0)));
    EXPECT_FALSE(sensor.checkAC(su::CamGUID(0x10, 0), su::CamGUID(0x20, 0)));
    EXPECT_TRUE(sensor.checkVideo());
    EXPECT_EQ(sensor.getError(), 0);
    EXPECT_EQ(sensor.videoError(), 0);
    EXPECT_TRUE(sensor.getVideoDevice()->isUsingDualBus());
    {
        const SdVariant copy(sensor);  // shares every sub-device
        EXPECT_EQ(copy.getVideoGrabber(), sensor.getVideoGrabber());
        EXPECT_EQ(copy.getVideoDevice(), sensor.getVideoDevice());
        EXPECT_EQ(copy.videoType(), FlyCapVS);
    }

    // Both cameras are asked, even when camera 0 does not answer.
    EXPECT_TRUE(sensor.isVideoAvailable());
    for (bool fails : {true, false}) {
        if (fails) sim20->faults().failNext("flycaptureGetCameraRegister", 1, FLYCAPTURE_FAILED);
        LogCapture log("Camfeed");
        EXPECT_EQ(sensor.isVideoAvailable(), !fails);
        int asked = 0;
        for (const auto& e : log.events())
            asked += e.second.rfind("Entering FlyCapCamera::testCommunication()", 0) == 0;
        EXPECT_EQ(asked, 2) << fails;
    }

    // The control is dropped by clearVideo, and by a description of other cameras.
    sensor.clearVideo();
    EXPECT_FALSE(sensor.getVideoGrabber());
    EXPECT_FALSE(sensor.isVideoAvailable());
    sensor.createGrabMaster(desc, CamData(), CamData());
    ASSERT_TRUE(sensor.getVideoGrabber());
    heard->events.clear();
    sensor.createGrabMaster(sdDescription(0x10, 0x30), CamData(), CamData());
    EXPECT_FALSE(sensor.getVideoGrabber());
    EXPECT_EQ(heard->events, std::vector<std::string>{"error"});
    EXPECT_EQ(sensor.videoError(), 1);
}

TEST_F(SensorDevicesTest, AThirdIdentifierIsVideoErrorOne)
{
    sims.add(0x10, 0);
    sims.add(0x30, 0);
    create();
    sensor.createGrabMaster(sdDescription(0x10, 0x20), CamData(), CamData());
    LogCapture log("Sensor");
    find();
    EXPECT_EQ(heard->events, std::vector<std::string>{"error"});  // no found event
    EXPECT_EQ(sensor.getError(), SensorDevices::kVideoError);
    EXPECT_EQ(sensor.videoError(), 1);
    EXPECT_FALSE(sensor.getVideoGrabber());
    EXPECT_TRUE(log.has(40000, "Video available (" + sdText(0x10) + ", " + sdText(0x30) +
                                   "but not compatible with Sensor Description 0= " + sdText(0x10) +
                                   " 1 = " + sdText(0x20)));
    EXPECT_FALSE(sensor.checkVideo());
}

TEST_F(SensorDevicesTest, AControlThatCannotBeMadeIsVideoErrorTwo)
{
    // Cameras of a model the acquisition control does not support.
    sims.add(0x10, 0, "Acme A1");
    sims.add(0x20, 0, "Acme A1");
    create(0);
    sensor.createGrabMaster(sdDescription(0x10, 0x20), CamData(), CamData());
    LogCapture log("Sensor");
    find();
    EXPECT_EQ(heard->events, std::vector<std::string>{"error"});
    EXPECT_EQ(sensor.getError(), SensorDevices::kVideoError);
    EXPECT_EQ(sensor.videoError(), 2);
    EXPECT_FALSE(sensor.getVideoGrabber());
    EXPECT_TRUE(log.contains(" createGrabMaster "));
    EXPECT_TRUE(log.contains("camera 0 unsupported"));
}

TEST_F(SensorDevicesTest, InStandByTheFoundEventPassesWithoutControl)
{
    sims.add(0x10, 0);
    sims.add(0x20, 0);
    create();
    LogCapture log("Sensor");
    sensor.standBy();
    EXPECT_TRUE(sensor.isStandBy());
    sensor.createGrabMaster(sdDescription(0x10, 0x20), CamData(), CamData());
    find();
    EXPECT_EQ(heard->events, std::vector<std::string>{"found 1"});
    EXPECT_FALSE(sensor.getVideoGrabber());
    EXPECT_TRUE(sensor.isVideoAvailable());  // the device alone answers
    sensor.wakeUp();
    EXPECT_FALSE(sensor.isStandBy());
    EXPECT_FALSE(sensor.isVideoAvailable());
    EXPECT_TRUE(log.has(0, "SensorDevices::standBy"));
    EXPECT_TRUE(log.has(0, "SensorDevices::wakeUp"));
    EXPECT_TRUE(log.has(0, "SensorDevices::onVideoDeviceFound 1"));

    // Awake, the next found event makes the control.
    find();
    EXPECT_EQ(heard->events, (std::vector<std::string>{"found 1", "found 1"}));
    EXPECT_TRUE(sensor.getVideoGrabber());

    // Reset, test and error events are relayed as they come.
    heard->events.clear();
    sensor.onVideoDeviceReset(true);
    sensor.onVideoDeviceTested(false);
    sensor.onVideoDeviceError();
    EXPECT_EQ(heard->events, (std::vector<std::string>{"reset 1", "tested 0", "error"}));
}

TEST_F(SensorDevicesTest, ASearchDuringTheStereoAcquisitionLeavesTheControlWorking)
{
    sims.add(0x10, 0);
    sims.add(0x20, 0);
    create();
    // The discovery device's server, its cameras able to stop on the manual clock.
    destroyVideoServer();
    testsupport::SimHeadServer::create().setCaptureDeviceChangedCB(
        new SensorVideoDeviceChangedCB(*sensor.getVideoDevice()), true);
    const auto configure = [] {
        for (const su::CamGUID& g : {su::CamGUID(0x10, 0), su::CamGUID(0x20, 0)}) {
            auto& c = dynamic_cast<FlyCapCamera&>(videoServer().getCamera(g));
            c.setSize(64, 48);
            c.setNbBytesPerPacket(1024);
            c.enableFrameRateFeature(true);
            c.setFrameRate(20.0);
        }
    };
    auto cb = boost::make_shared<gmtest::RecordingCB>();
    const auto imagesUntil = [&](const std::string& what, std::size_t n) {
        for (int frame = 0; frame < 100; ++frame) {
            sims.advance(50.0);
            if (win::pumpMessagesUntil([&] { return cb->count(what) >= n; },
                                       std::chrono::milliseconds(100)))
                return true;
        }
        return false;
    };
    sensor.createGrabMaster(sdDescription(0x10, 0x20), CamData(), CamData());
    find();
    const boost::shared_ptr<grabMaster::GrabMaster> control = sensor.getVideoGrabber();
    ASSERT_TRUE(control);
    control->setEventsCB(cb);
    configure();
    ASSERT_TRUE(imagesUntil("images", 2));

    // The search replaces every camera object while the stream runs.
    heard->events.clear();
    sensor.getVideoDevice()->findDevice();
    win::pumpMessages();
    EXPECT_EQ(heard->events, std::vector<std::string>{"found 1"});
    EXPECT_EQ(sensor.getVideoGrabber(), control);
    configure();
    grabMaster::GrabParams again;
    again.setId("again");
    control->grab(again);
    win::pumpMessages();
    ASSERT_TRUE(imagesUntil("grabbed", 1));
    EXPECT_EQ(cb->of("grabbed").at(0).requestId, "again");
    EXPECT_EQ(cb->of("grabbed").at(0).samples.size(), 2u);
    control->setEventsCB(boost::shared_ptr<grabMaster::GrabMasterCB>());
}

TEST_F(SensorDevicesTest, ResidualsAreSavedByCameraIdentifier)
{
    EXPECT_EQ(sensor.buildResidualName("0000000000000abc", "U"), "/C0000000000000abcU.rmc");
    EXPECT_TRUE(
        raises([&] { sensor.saveResiduals(); },
               "SensorDevices::saveResiduals Cannot save when SensorDataCoder not defined"));
    EXPECT_TRUE(raises([&] { sensor.readAll(); },
                       "SensorDevices::readAll Cannot when data is not handled"));

    auto mesh = [](double scale, std::uint32_t cols) {
        const std::shared_ptr<rc::RegularMesh> m = testsupport::fieldMesh(
            640, 480, cols, 4, [scale](double u, double v) { return scale * (u - v) / 640; });
        return testsupport::boostMesh(m);
    };
    CamData cam[2];
    cam[0].setResidualMeshU(mesh(1.0, 5));
    cam[0].setResidualMeshV(mesh(2.0, 6));
    cam[1].setResidualMeshU(mesh(3.0, 7));
    cam[1].setResidualMeshV(mesh(4.0, 8));
    boost::shared_ptr<SdCoder> coder(new SdCoder);
    coder->setRecords(sdDescription(0x1234, 0xABCD), cam[0], cam[1]);
    sensor.setCoder(coder);
    testsupport::TempDir dir;
    sensor.setDataPath(dir.path.string());
    EXPECT_EQ(sensor.buildResidualName("x", "V"), dir / "CxV.rmc");
    sensor.saveResiduals();
    const std::string t[2] = {sdText(0x1234), sdText(0xABCD)};
    for (int k = 0; k < 2; ++k) {
        rc::RegularMesh u, v;
        u.load(dir / ("C" + t[k] + "U.rmc"));
        v.load(dir / ("C" + t[k] + "V.rmc"));
        EXPECT_TRUE(u == *cam[k].getResidualMeshU()) << k;
        EXPECT_TRUE(v == *cam[k].getResidualMeshV()) << k;
    }

    // A failure ends the saving and is logged only.
    sensor.setDataPath(dir / "missing");
    LogCapture log("Sensor");
    EXPECT_NO_THROW(sensor.saveResiduals());
    EXPECT_TRUE(log.has(40000, "SensorDevices::saveResiduals"));
    cam[1].setResidualMeshV(boost::shared_ptr<rc::RegularMesh>());
    coder->setRecords(sdDescription(0x1234, 0xABCD), cam[0], cam[1]);
    sensor.setDataPath((dir / "other"));
    boost::filesystem::create_directory(dir / "other");
    EXPECT_NO_THROW(sensor.saveResiduals());
    EXPECT_TRUE(boost::filesystem::exists(dir / ("other/C" + t[1] + "U.rmc")));
    EXPECT_EQ(log.count("SensorDevices::saveResiduals"), 4);  // two traces, two errors

    sensor.handleData(true);
    sensor.readAll();
    EXPECT_EQ(coder->reads, 1);
}
