#pragma once

// The first-generation sensor on the base-unit simulator: "COM1" is the
// simulator's, the other COM names lead nowhere; the manual clock is the
// simulated camera bus's.

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <list>
#include <string>
#include <vector>

#include "devices/eyemk1/SMk1Devices.h"
#include "platform/hwgate/DeviceHandlerCB.h"
#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/BaseUnitSim.h"
#include "serial/OEBaseServer.h"
#include "serial/tests/SerializerOnSim.h"
#include "testing/BcamTestSupport.h"

namespace mk1test {

using Journal = std::vector<std::string>;

class DeviceEvents : public DeviceHandlerCB {
public:
    Journal events;
    void onDeviceFound(bool ok) override { events.push_back(ok ? "found 1" : "found 0"); }
    void onDeviceReset(bool ok) override { events.push_back(ok ? "reset 1" : "reset 0"); }
    void onDeviceTested(bool ok) override { events.push_back(ok ? "tested 1" : "tested 0"); }
    void onDeviceError() override { events.push_back("error"); }
};

// A base-side frame: "op N" for an operation, "read A" or "write A" for a
// word of memory.
inline std::string describe(const basesim::HostCommand& f)
{
    if (f.layout == 'B') return (f.read ? "read " : "write ") + std::to_string(f.memoryAddress);
    return "op " + std::to_string(f.op);
}

class Mk1OnSim : public ::testing::Test {
protected:
    Mk1OnSim()
    {
        for (int n = 2; n <= 16; ++n)
            portlib::setPortPath("COM" + std::to_string(n), "/nonexistent/eyemk1-com");
    }
    void TearDown() override
    {
        EXPECT_TRUE(serializertest::settled());
        device.reset();
        std::list<unsigned char> all;
        oeBaseServer().getListBases(all);
        for (unsigned char a : all) oeBaseServer().destroyBase(a);
        serializertest::closeLink();
        // Leaves the link closed for the next test.
        try {
            oeBaseServer().reset("COM9");
        } catch (const std::exception&) {
        }
    }
    // A device at address 0 of "COM1" with the roles given, created, not found.
    void makeDevice(bool data, bool temperature, bool trig)
    {
        device.reset(new v1::SMk1Devices);
        device->setParam(1, 0);
        device->handleData(data);
        device->handleTemperature(temperature);
        device->handleTrig(trig);
        device->setCB(events);
        device->initDevice();
        device->createHandledHdw();
    }
    bool settled() { return serializertest::settled(); }
    // The frames decoded after the first `from`.
    std::vector<std::string> framesFrom(std::size_t from) const
    {
        std::vector<std::string> out;
        const auto all = sim.frames();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(describe(all[i]));
        return out;
    }

    testsupport::SimulatedBcamBus cameras;
    basesim::BaseUnitSim sim{"COM1"};
    boost::shared_ptr<DeviceEvents> events{new DeviceEvents};
    boost::shared_ptr<v1::SMk1Devices> device;
};

}  // namespace mk1test
