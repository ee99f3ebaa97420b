// The acquisition set up on a real acquisition control over two simulated
// cameras (FlyCapture back end).

#include <gtest/gtest.h>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/IEEE1394VideoServer.h"
#include "cameras/ImageSample.h"
#include "devices/gearhub/GearHub.h"
#include "devices/gearhub/GearHubAdapters.h"
#include "testing/GearHubFakes.h"
#include "platform/win/Window.h"
#include "sensor/VideoDevice.h"
#include "testing/CamSimTestSupport.h"

namespace {

using ghtest::Journal;

VideoCamCfg videoCfgOf(unsigned short x, unsigned short single, unsigned short dual)
{
    VideoCamCfg cfg;
    cfg.setROIXStart(x);
    cfg.setROIYStart(static_cast<unsigned short>(x + 1));
    cfg.setROIWidth(640);
    cfg.setROIHeight(480);
    cfg.setPacketSizeSingle(single);
    cfg.setPacketSizeDual(dual);
    return cfg;
}

struct VideoHub {
    testsupport::SimulatedCameras sims;
    Journal journal;
    boost::shared_ptr<ghtest::FakeFactory> factory{new ghtest::FakeFactory(journal)};
    GearHub hub{factory};
    boost::shared_ptr<ghtest::Receiver> heard{new ghtest::Receiver};
    boost::shared_ptr<ghtest::FakeCoder> coder{new ghtest::FakeCoder};

    explicit VideoHub(int secondBus)
    {
        sims.add(0x10, 0);
        sims.add(0x20, secondBus);
        SensorDesc desc;
        desc.setCamGuid(CamIdx0, SensorDesc::GuidPair(0x10, 0));
        desc.setCamGuid(CamIdx1, SensorDesc::GuidPair(0x20, 0));
        CamData cam0, cam1;
        cam0.setVideoCfg(videoCfgOf(8, 2048, 4096));
        cam1.setVideoCfg(videoCfgOf(16, 1024, 3072));
        coder->setRecords(desc, cam0, cam1);
        factory->realVideo = true;
        hub.setProbeDataType(PDTNone);
        hub.setProbeUIType(PDTNone);
        hub.setCB(heard);
        hub.createHdw();
        sensor().setCoder(coder);
        sensor().getVideoDevice()->setCameraModel(static_cast<CameraModel>(9));
    }
    ~VideoHub()
    {
        hub.clearHdw();
        if (isVideoServerAllocated()) destroyVideoServer();
    }
    ghtest::FakeSensor& sensor() { return *factory->sensors[SDTTalvik]; }
    // The stored data is read, then the cameras are found.
    void bringUp()
    {
        sensor().getCB()->onDeviceFound(true);
        coder->getCB()->onAllRed(true);
        heard->events.clear();
        sensor().getVideoDevice()->findDevice();
        const win::HWND wnd = sensor().getVideoDevice()->getHWnd();
        win::MSG msg;
        while (win::PeekMessage(&msg, wnd, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    }
};

}  // namespace

TEST(GearHubVideo, StreamingParametersFromTheStoredData)
{
    for (int secondBus : {0, 1}) {
        SCOPED_TRACE(secondBus);
        VideoHub h(secondBus);
        h.bringUp();
        EXPECT_EQ(h.heard->events, (Journal{"videoReady"}));
        ASSERT_TRUE(h.hub.getVideoGrabber());
        EXPECT_TRUE(h.hub.isVideoOk());
        const grabMaster::GrabParams& p = h.hub.getVideoGrabber()->getDefaultStreamingParams();
        EXPECT_EQ(p.getAcqTimeout(), 3000u);
        EXPECT_EQ(p.getShotMode(), grabMaster::GrabParams::SM_Streaming);
        const bool dual = secondBus != 0;
        const unsigned long packets[2][2] = {{2048, 4096}, {1024, 3072}};
        for (int cam = 0; cam < 2; ++cam) {
            const grabMaster::CamVideoCfg& cfg = p.camVideoCfg(static_cast<su::StereoCamId>(cam));
            EXPECT_EQ(cfg.xOffset(), cam == 0 ? 8u : 16u);
            EXPECT_EQ(cfg.yOffset(), cam == 0 ? 9u : 17u);
            EXPECT_EQ(cfg.xSz(), 640u);
            EXPECT_EQ(cfg.ySz(), 480u);
            EXPECT_EQ(cfg.getPacketSz(), packets[cam][dual ? 1 : 0]);
        }

        // Image pairs reach the receiver with a copy it may change.
        ODACCB relay(h.hub);
        ImageSample i0, i1;
        h.heard->onImagesSeen = [](grabMaster::GrabParams& copy) { copy.setAcqTimeout(1); };
        relay.onImages(p, i0, i1);
        relay.onGrabbed(p, i0, i1);
        relay.onGrabbed(p, i0);  // monoscopic: not passed on
        EXPECT_EQ(h.heard->events, (Journal{"videoReady", "images", "images"}));
        EXPECT_EQ(p.getAcqTimeout(), 3000u);
    }
}

TEST(GearHubVideo, StandBySkipsTheParametersAndStillReportsReady)
{
    VideoHub h(1);
    h.bringUp();
    h.heard->events.clear();
    h.hub.standBy();
    EXPECT_TRUE(h.sensor().isStandBy());
    EXPECT_EQ(h.heard->events, (Journal{"videoReady"}));
    EXPECT_FALSE(h.hub.getVideoGrabber());  // the cameras are released

    h.heard->events.clear();
    h.hub.wakeUp();
    EXPECT_EQ(h.heard->events, (Journal{"videoReady"}));
    EXPECT_EQ(h.hub.getVideoGrabber()->getDefaultStreamingParams().getAcqTimeout(), 3000u);

    // A failed camera test reports video failed and resets the cameras
    // present, whose reset restarts the acquisition; a grab error the same.
    h.heard->events.clear();
    h.sensor().videoCB()->onDeviceTested(false);
    ODACCB relay(h.hub);
    ImageSample i0, i1;
    relay.onGrabError(h.hub.getVideoGrabber()->getDefaultStreamingParams(), i0, i1,
                      grabMaster::GE_AcqTimeout, "late");
    EXPECT_EQ(h.heard->events, (Journal{"videoFailed", "videoReady", "videoFailed", "videoReady"}));
}
