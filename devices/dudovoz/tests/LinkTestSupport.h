#pragma once

// The dongle link over a simulated dongle on a pseudo-terminal bound to COM7.

#include <gtest/gtest.h>

#include <string>

#include "devices/dudovoz/ProbeLink.h"
#include "platform/portlib/sim/dongle/DongleSim.h"
#include "testing/AsyncTestSupport.h"

namespace linktest {

using testsupport::Async;

constexpr const char* kComName = "COM7";
constexpr const char* kDevicePath = "\\\\.\\COM7";
constexpr std::uint16_t kDongle = 0x0001;
constexpr std::uint16_t kProbe = 0x1234;

class LinkTest : public ::testing::Test {
protected:
    LinkTest() : sim(kComName) { probe = sim.addProbe(kProbe); }

    // Opens the link and, with `discover`, makes the probes known by a
    // discovery.
    void openWireless(bool discover = true)
    {
        bool wired = true;
        std::uint32_t id = 0;
        ASSERT_EQ(0, link.open(kDevicePath, wired, id));
        ASSERT_FALSE(wired);
        ASSERT_EQ(kDongle, id);
        if (!discover) return;
        std::uint32_t ids[16];
        std::uint32_t count = 0;
        ASSERT_EQ(0, link.nodeList(ids, 16, count));
    }
    // The counters of a node now.
    dudovoz::NodeCounters counters(std::uint32_t id)
    {
        dudovoz::NodeCounters c;
        EXPECT_EQ(0, link.nodeCounters(id, c));
        return c;
    }
    // The next event within five seconds.
    dudovoz::LinkEvent nextEvent()
    {
        Async<std::pair<int, dudovoz::LinkEvent>> next([this] {
            dudovoz::LinkEvent e;
            const int r = link.nextEvent(e);
            return std::make_pair(r, e);
        });
        if (!next.finished()) {
            ADD_FAILURE() << "no event within 5 s";
            link.close();  // ends the wait
        }
        const auto got = next.result.get();
        EXPECT_EQ(0, got.first);
        return got.second;
    }

    donglesim::DongleSim sim;
    std::size_t probe = 0;
    dudovoz::ProbeLink link;
};

}  // namespace linktest
