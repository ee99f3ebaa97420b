#pragma once

// A serial manager on "COM1" bound to the base-unit simulator, posting every
// result to a recording window, on the manual clock.

#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <vector>

#include "platform/portlib/sim/BaseUnitSim.h"
#include "platform/portlib/sim/SnapCodec.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "serial/ComProtocolServer.h"
#include "serial/SerialComManager.h"
#include "testing/WinTestSupport.h"

namespace serialtest {

constexpr win::UINT kBase = win::WM_APP + 100;

inline win::UINT number(unsigned index)
{
    return kBase + index;
}

inline std::vector<std::uint8_t> frameBytes(std::uint8_t address, std::uint8_t system,
                                            std::uint32_t packet)
{
    const basesim::Frame f = basesim::encodeFrame(address, system, packet);
    return {f.begin(), f.end()};
}

// A manager on "COM1", bound to the simulator, posting every result to a
// recording window, on the manual clock.
class SerialComManagerTest : public ::testing::Test {
protected:
    void start(bool withNumbers = true)
    {
        manager = std::make_unique<CSerialComManager>();
        manager->SetMainWnd(window.hwnd());
        if (withNumbers)
            for (unsigned i = 0; i < CSerialComManager::MsgIdxCount; ++i)
                manager->SetMsgIDs(i, number(i));
        manager->CreateReceptionHandler();
    }
    void TearDown() override
    {
        if (manager) manager->KillReceptionHandler();
        manager.reset();
    }
    std::bitset<32> baseOp(ComProtocol::BaseOp op)
    {
        std::bitset<32> packet;
        codec.makePacket(op, packet);
        return packet;
    }
    bool waitFor(unsigned index, std::size_t count = 1)
    {
        return win::pumpMessagesUntil([&] { return window.count(number(index)) >= count; });
    }
    // Sends command WM_APP + n to the manager's window, as the serializer does.
    void command(unsigned n, win::WPARAM wParam = 0, win::LPARAM lParam = 0)
    {
        win::SendMessage(manager->window(), win::WM_APP + n, wParam, lParam);
    }
    // Pumps until the simulator decoded `count` host frames in all.
    bool waitForFrames(std::size_t count)
    {
        return win::pumpMessagesUntil([&] { return sim.frames().size() >= count; });
    }
    // Pumps until the reception thread handled everything before this point:
    // an unsolicited acknowledgement behind it is posted.
    bool settle()
    {
        const std::size_t before = window.count(number(CSerialComManager::GoodAck));
        sim.sendRaw(frameBytes(0x01, 1, basesim::replyPacket(7, basesim::kGoodAck, 0xFFFF, 0)));
        return waitFor(CSerialComManager::GoodAck, before + 1);
    }
    testsupport::RecordingWindow::Message last(unsigned index)
    {
        testsupport::RecordingWindow::Message found{};
        for (const auto& m : window.messages())
            if (m.message == number(index)) found = m;
        return found;
    }

    timekeep::ManualClock clock;
    basesim::BaseUnitSim sim{"COM1"};
    testsupport::RecordingWindow window;
    ComProtocolServer codec;
    std::unique_ptr<CSerialComManager> manager;
};

}  // namespace serialtest
