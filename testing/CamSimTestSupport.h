#pragma once

// Simulated cameras for a test: a manual process clock and an empty simulated
// bus, emptied again at the end. Tests that include this link CamSim.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/camsim/Bus.h"
#include "platform/camsim/Camera.h"
#include "platform/camsim/CameraDescription.h"
#include "platform/timekeep/Clock.h"

namespace testsupport {

class SimulatedCameras {
public:
    explicit SimulatedCameras(double startMs = 0.0) : _clock(startMs)
    {
        camsim::Bus::instance().reset();
    }
    ~SimulatedCameras() { camsim::Bus::instance().reset(); }
    SimulatedCameras(const SimulatedCameras&) = delete;
    SimulatedCameras& operator=(const SimulatedCameras&) = delete;

    camsim::Bus& bus() { return camsim::Bus::instance(); }
    timekeep::Clock& clock() { return timekeep::Clock::instance(); }

    // A camera of a known model (see camsim::modelDescription) on a bus.
    std::shared_ptr<camsim::Camera> add(std::uint32_t serial, int busNumber = 0,
                                        const std::string& model = "Flea2 FL2G-50S5M")
    {
        return bus().addCamera(camsim::modelDescription(model, serial, busNumber));
    }
    std::shared_ptr<camsim::Camera> add(const camsim::CameraDescription& description)
    {
        return bus().addCamera(description);
    }

    void advance(double ms) { _clock.advance(ms); }
    double nowMs() const { return _clock.nowMs(); }
    // Waits until an event is due at `ms` (another thread began a wait with
    // that deadline, say), then advances the clock to it.
    void advanceToEvent(double ms)
    {
        timekeep::Clock::instance().awaitEvent(timekeep::fromMs(ms));
        _clock.advance(ms - _clock.nowMs());
    }

    // Runs `pump` here while another thread waits until a wait of `stepMs`
    // begins inside it (a Sleep, say), then advances the clock to its end.
    template <class Pump>
    void pumpAdvancing(Pump pump, double stepMs)
    {
        timekeep::Clock& c = timekeep::Clock::instance();
        const timekeep::Duration due = c.now() + timekeep::fromMs(stepMs);
        std::thread advancer([&c, due] {
            c.awaitWait(due);
            c.advance(due - c.now());
        });
        pump();
        advancer.join();
    }

private:
    timekeep::ManualClock _clock;
};

}  // namespace testsupport
