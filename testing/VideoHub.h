#pragma once

// A device manager over two simulated cameras of platform/camsim, brought up
// to video ready, so that it holds a video grabber. Tests that include this
// link GearHub, Camfeed and CamSim.

#include <boost/shared_ptr.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "cameras/IEEE1394VideoServer.h"
#include "devices/gearhub/GearHub.h"
#include "platform/mfc/WinUser.h"
#include "platform/win/Window.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "sensor/VideoDevice.h"
#include "testing/CamSimTestSupport.h"
#include "testing/GearHubFakes.h"

namespace testsupport {

struct VideoHub {
    explicit VideoHub(bool frameRateFeature = true)
    {
        camsim::CameraDescription d0 = camsim::modelDescription("Flea2 FL2G-50S5M", 0x10, 0);
        camsim::CameraDescription d1 = camsim::modelDescription("Flea2 FL2G-50S5M", 0x20, 0);
        if (!frameRateFeature) d0.properties.erase(camsim::PropertyId::FrameRate);
        cam0 = sims.add(d0);
        sims.add(d1);
        SensorDesc desc;
        desc.setCamGuid(CamIdx0, SensorDesc::GuidPair(0x10, 0));
        desc.setCamGuid(CamIdx1, SensorDesc::GuidPair(0x20, 0));
        CamData c0, c1;
        for (CamData* c : {&c0, &c1}) {
            VideoCamCfg cfg;
            cfg.setROIWidth(640);
            cfg.setROIHeight(480);
            cfg.setPacketSizeSingle(2048);
            cfg.setPacketSizeDual(4096);
            c->setVideoCfg(cfg);
        }
        coder->setRecords(desc, c0, c1);
        factory->realVideo = true;
        hub->setProbeDataType(PDTNone);
        hub->setProbeUIType(PDTNone);
        hub->setCB(heard);
        hub->createHdw();
        sensor().setCoder(coder);
        sensor().getVideoDevice()->setCameraModel(static_cast<CameraModel>(9));
        sensor().getCB()->onDeviceFound(true);
        coder->getCB()->onAllRed(true);
        sensor().getVideoDevice()->findDevice();
        const win::HWND wnd = sensor().getVideoDevice()->getHWnd();
        win::MSG msg;
        while (win::PeekMessage(&msg, wnd, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    }
    ~VideoHub()
    {
        hub->clearHdw();
        if (isVideoServerAllocated()) destroyVideoServer();
    }
    VideoHub(const VideoHub&) = delete;
    VideoHub& operator=(const VideoHub&) = delete;
    ghtest::FakeSensor& sensor() { return *factory->sensors[SDTTalvik]; }

    SimulatedCameras sims;
    std::shared_ptr<camsim::Camera> cam0;
    ghtest::Journal journal;
    boost::shared_ptr<ghtest::FakeFactory> factory{new ghtest::FakeFactory(journal)};
    boost::shared_ptr<GearHub> hub{new GearHub(factory)};
    boost::shared_ptr<ghtest::Receiver> heard{new ghtest::Receiver};
    boost::shared_ptr<ghtest::FakeCoder> coder{new ghtest::FakeCoder};
};

// A VideoHub made, kept and destroyed on a thread of its own that pumps no
// messages meanwhile: a caller that dispatches its own thread's messages
// (the image preview) then reaches its windows and not the acquisition's,
// which would restart the cameras on the manual clock at each new set of
// streaming parameters.
class VideoHubThread {
public:
    VideoHubThread()
    {
        _thread = std::thread([this] {
            testsupport::VideoHub hub;
            {
                std::lock_guard<std::mutex> lock(_m);
                _hub = &hub;
            }
            _cv.notify_all();
            std::unique_lock<std::mutex> lock(_m);
            _cv.wait(lock, [this] { return _stop; });
            _hub = nullptr;
        });
        std::unique_lock<std::mutex> lock(_m);
        _cv.wait(lock, [this] { return _hub != nullptr; });
    }
    ~VideoHubThread()
    {
        {
            std::lock_guard<std::mutex> lock(_m);
            _stop = true;
        }
        _cv.notify_all();
        _thread.join();
    }
    testsupport::VideoHub* operator->() const { return _hub; }

private:
    std::mutex _m;
    std::condition_variable _cv;
    testsupport::VideoHub* _hub = nullptr;
    bool _stop = false;
    std::thread _thread;
};

}  // namespace testsupport
