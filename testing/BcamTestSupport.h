#pragma once

// Simulated BCAM devices for a test: a manual process clock and an empty
// device bus, emptied again at the end. Tests that include this link Bcam.

#include <memory>
#include <string>

#include "platform/bcam/Bcam.h"
#include "platform/bcam/SimDevice.h"
#include "platform/timekeep/Clock.h"

namespace testsupport {

// An A102f with one small format-7 mode (w x h pixels, 8-bit, packets of
// `packet` bytes: a frame every ceil(w * h / packet) bus cycles of 0.125 ms).
inline Bcam::sim::DeviceDescription smallBcamDevice(const std::string& uid = "0030530000000001",
                                                    long width = 64, long height = 48,
                                                    unsigned long packet = 512)
{
    Bcam::sim::DeviceDescription d;
    d.uid = uid;
    Bcam::sim::Format7Mode m;
    m.maxWidth = width;
    m.maxHeight = height;
    m.packetMax = packet;
    d.format7 = {{0, m}};
    return d;
}

class SimulatedBcamBus {
public:
    explicit SimulatedBcamBus(double startMs = 0.0) : _clock(startMs) { bus().reset(); }
    ~SimulatedBcamBus() { bus().reset(); }
    SimulatedBcamBus(const SimulatedBcamBus&) = delete;
    SimulatedBcamBus& operator=(const SimulatedBcamBus&) = delete;

    Bcam::sim::Bus& bus() { return Bcam::sim::Bus::instance(); }
    std::shared_ptr<Bcam::sim::Device> add(const Bcam::sim::DeviceDescription& d)
    {
        return bus().addDevice(d);
    }
    // An API camera opened on the device (the caller owns it).
    Bcam::CBcamExtension* open(const std::shared_ptr<Bcam::sim::Device>& device)
    {
        auto* bcam = new Bcam::CBcamExtension;
        bcam->Open(device->devicePath());
        return bcam;
    }
    void advance(double ms) { _clock.advance(ms); }
    double nowMs() const { return _clock.nowMs(); }

private:
    timekeep::ManualClock _clock;
};

}  // namespace testsupport
