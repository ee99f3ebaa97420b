#pragma once

// The FlyCapture video server over the simulated bus, its cameras letting the
// manual clock run while their acquisition stops. Tests that include this
// link Camfeed, CamSim and Win.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "cameras/FlyCapCamera.h"
#include "cameras/FlyCapVideoServer.h"
#include "platform/camsim/Bus.h"
#include "platform/timekeep/Clock.h"

namespace testsupport {

// Lets the manual clock run while a camera's acquisition thread ends: that
// thread waits on the process clock for its next frame (a triggered camera
// is triggered once), so the clock moves on 1 ms at a time, each step only
// once the thread had its chance to see the frame and stop streaming.
class SimClockRunner {
public:
    explicit SimClockRunner(std::shared_ptr<camsim::Camera> sim)
        : _thread([this, sim] {
              if (sim) sim->externalTrigger();
              while (!_done && sim && sim->isStreaming()) {
                  timekeep::Clock::instance().advanceMs(1.0);
                  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
                  while (!_done && sim->isStreaming() && std::chrono::steady_clock::now() < limit)
                      std::this_thread::yield();
              }
          })
    {
    }
    ~SimClockRunner()
    {
        _done = true;
        _thread.join();
    }

private:
    std::atomic<bool> _done{false};
    std::thread _thread;
};

// A FlyCapture camera whose stop lets the clock run (above).
class SimHeadCamera : public FlyCapCamera {
public:
    using FlyCapCamera::FlyCapCamera;
    ~SimHeadCamera() override
    {
        if (isAcquisitionStarted()) SimHeadCamera::stopAcquisition();
    }
    void stopAcquisition() override
    {
        SimClockRunner running(camsim::Bus::instance().camera(getUniqueId().nLow));
        FlyCapCamera::stopAcquisition();
    }
};

// The FlyCapture video server, its cameras of the kind above.
class SimHeadServer : public FlyCapVideoServer {
public:
    static SimHeadServer& create()
    {
        auto* server = new SimHeadServer;
        _pVideoServer = server;
        _bVideoServerCreatedOnce = true;
        return *server;
    }
    SimHeadServer() : FlyCapVideoServer(true) {}
    void reset(bool bInit) override
    {
        FlyCapVideoServer::reset(false);
        for (IEEE1394Camera*& c : *_pCamsColl) {
            std::unique_ptr<FlyCapCamera> plain(static_cast<FlyCapCamera*>(c));
            c = nullptr;
            auto camera = std::make_unique<SimHeadCamera>(
                plain->getPortIdx(), plain->getUniqueId().nLow, plain->getModelName(),
                plain->getVendorName(), std::stoi(plain->getOwningBusId()));
            plain.reset();
            if (bInit) camera->init();
            c = camera.release();
        }
        updateMapGuidToPort();
    }

protected:
    ~SimHeadServer() override = default;
};

}  // namespace testsupport
