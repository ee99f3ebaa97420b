#pragma once

// The wireless probe device over simulated dongles on bound COM names, the
// real dongle API and the manual clock.

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/dudovoz/dudovoz.h"
#include "devices/wandgen2/PHV2.h"
#include "devices/wandgen2/PV2Devices.h"
#include "platform/hwgate/ProbeHandlerCB.h"
#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/dongle/DongleSim.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "testing/AsyncTestSupport.h"
#include "testing/DeviceEvents.h"
#include "testing/DongleTestSupport.h"

namespace wandgen2test {

using testsupport::ScriptedPump;

constexpr std::uint32_t kProbe = 0x1234;
constexpr std::uint32_t kDongle = 0x0001;

using testsupport::bindMissingPorts;
using testsupport::unbindPorts;

// Every probe event, as the probe model hears it, with the thread it came on.
struct ProbeEvents : ProbeHandlerCB {
    struct Event {
        std::string name;
        unsigned long id = 0;
        ButtonsStatus status{};
        ButtonsEvents events{};
        unsigned short level = 0;
        win::DWORD thread = 0;
    };
    std::vector<Event> events;
    void add(const std::string& name, unsigned long id, ButtonsStatus s = {},
             ButtonsEvents e = {}, unsigned short level = 0)
    {
        events.push_back({name, id, s, e, level, win::GetCurrentThreadId()});
    }
    void onAttachement(unsigned long id) override { add("attachement", id); }
    void onAttachementFailed() override { add("attachementFailed", 0); }
    void onWakeUp(unsigned long id, ButtonsStatus s, ButtonsEvents e) override
    {
        add("wakeUp", id, s, e);
    }
    void onButton(unsigned long id, ButtonsStatus s, ButtonsEvents e) override
    {
        add("button", id, s, e);
    }
    void onLowBattery(unsigned long id, unsigned short level) override
    {
        add("lowBattery", id, {}, {}, level);
    }
    void onShutdown(unsigned long id) override { add("shutdown", id); }
};

// The pauses of a scan: five of 50 ms for each port that cannot be opened.
inline std::vector<double> scanPauses(int missingPorts)
{
    return std::vector<double>(static_cast<std::size_t>(missingPorts) * 5, 50.0);
}

// A radio dongle with one probe on COM5, a device with both roles, its
// receiver and the probe handler's receiver, on a manual clock.
class DeviceTest : public ::testing::Test {
protected:
    DeviceTest() : clock(0.0)
    {
        bindMissingPorts();
        sim.reset(new donglesim::DongleSim("COM5"));
        probe = sim->addProbe(static_cast<std::uint16_t>(kProbe));
        device.reset(new PV2Devices);
        device->setCB(events);
        device->handleData(true);
        device->handleUI(true);
        device->createUIHandler();
        handler()->setCB(probeEvents);
    }
    ~DeviceTest() override
    {
        device.reset();
        // Buzz threads may still hold the dongle's lock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (closePort() == DE_Busy && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        listenAll();
        sim.reset();
        unbindPorts();
    }
    PHV2* handler() { return dynamic_cast<PHV2*>(device->getProbeHandler().get()); }

    // findDevice and its scan to the receiver's answer, the scan's pauses and
    // the main thread's pause of 10 ms passing on the clock.
    void scan(std::vector<double> pauses)
    {
        pauses.push_back(10.0);
        ScriptedPump pump(pauses);
        device->findDevice();
        const std::size_t before = events->events.size();
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return events->events.size() > before; }));
        EXPECT_TRUE(pump.finished());
    }
    // The scan of the radio dongle on COM5, its probe then discovered.
    void scanRadio()
    {
        scan(scanPauses(30));
        ASSERT_EQ((std::vector<std::string>{"found 1"}), events->events);
        std::uint32_t ids[4];
        std::uint32_t count = 0;
        ASSERT_EQ(DE_Success, getAvailableNodesColl(ids, 4, &count));
    }
    // Waits (five seconds at most) until no thread holds the dongle's lock:
    // the callbacks so far have returned (others get busy meanwhile).
    static void settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool used = false;
        while (isPortUsed(&used) == DE_Busy && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    // Pumps until the probe model heard `count` events in all.
    bool heard(std::size_t count)
    {
        const bool came = win::pumpMessagesUntil(
            [&] { return probeEvents->events.size() >= count; }, std::chrono::seconds(5));
        settle();
        return came;
    }

    timekeep::ManualClock clock;
    std::unique_ptr<donglesim::DongleSim> sim;
    std::size_t probe = 0;
    boost::shared_ptr<PV2Devices> device;
    boost::shared_ptr<testsupport::DeviceEvents> events{new testsupport::DeviceEvents};
    boost::shared_ptr<ProbeEvents> probeEvents{new ProbeEvents};
};

}  // namespace wandgen2test
