#include <gtest/gtest.h>

#include <atomic>
#include <bitset>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/BaseUnitSim.h"
#include "platform/portlib/sim/SnapCodec.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "serial/ComProtocolServer.h"
#include "serial/SerialComManager.h"
#include "serial/tests/ManagerOnSim.h"
#include "testing/WinTestSupport.h"

namespace {

using namespace serialtest;

TEST_F(SerialComManagerTest, UnansweredPacketIsWrittenFourTimesThenNoAck)
{
    start();
    sim.dropFrames(4);
    ASSERT_TRUE(manager->SendPacket(0x01, ComProtocol::BaseSystem,
                                    baseOp(ComProtocol::CamsPowerOn)));
    sim.waitForFrames(1);
    EXPECT_FALSE(manager->IsAckReceived());
    for (std::size_t written = 2; written <= 4; ++written) {
        clock.advance(200);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.frames().size() == written; }));
        EXPECT_EQ(window.count(number(CSerialComManager::NoAck)), 0u);
    }
    EXPECT_EQ(manager->msgOutCount(), 1u);
    clock.advance(200);
    ASSERT_TRUE(waitFor(CSerialComManager::NoAck));
    EXPECT_EQ(last(CSerialComManager::NoAck).wParam, 0u);
    EXPECT_EQ(manager->msgOutCount(), 0u);
    const auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 4u);
    for (const auto& f : frames) EXPECT_EQ(f.packet, frames.front().packet);
    // Nothing more is written once NoAck was posted.
    clock.advance(1000);
    win::pumpMessages();
    EXPECT_EQ(sim.frames().size(), 4u);
}

TEST_F(SerialComManagerTest, AnsweredPacketPostsGoodAckWithSenderAndAnswer)
{
    start();
    sim.setAckAnswer(0xBEEF);
    ASSERT_TRUE(manager->SendPacket(0x01, ComProtocol::BaseSystem,
                                    baseOp(ComProtocol::CamsPowerOn)));
    ASSERT_TRUE(waitFor(CSerialComManager::GoodAck));
    const auto m = last(CSerialComManager::GoodAck);
    EXPECT_EQ(m.wParam, (0u << 16) | ComProtocol::BaseSystem);
    EXPECT_EQ(m.lParam, 0xBEEF);
    EXPECT_TRUE(manager->IsAckReceived());
    EXPECT_EQ(manager->msgOutCount(), 0u);
    // The acknowledgement timer ends itself: no repetition.
    clock.advance(1000);
    win::pumpMessages();
    EXPECT_EQ(sim.frames().size(), 1u);
}

TEST_F(SerialComManagerTest, FramesAfterGarbageAndStraySyncByteArrive)
{
    start();
    const std::uint32_t ack = basesim::replyPacket(3, basesim::kGoodAck, 0x1234, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> before;
    };
    const Case cases[] = {
        {"empty out queue", {}},
        {"garbage", {0x00, 0x13, 0xFF, 0x26}},
        {"stray sync byte", {0x54}},
        {"stray sync and header", {0x54, 0x00, 0x26, 0x01}},
    };
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = c.before;
        const auto frame = frameBytes(0x01, 1, ack);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        sim.sendRaw(bytes);
        ASSERT_TRUE(waitFor(CSerialComManager::GoodAck, ++expected));
        const auto m = last(CSerialComManager::GoodAck);
        EXPECT_EQ(m.wParam, (3u << 16) | 1u);
        EXPECT_EQ(m.lParam, 0x1234);
    }
}

TEST_F(SerialComManagerTest, MemoryReadCollectsExpectedBytesAndRefusesExtraOnes)
{
    start();
    sim.setMemoryReader([](std::uint8_t, std::uint16_t address) {
        return static_cast<std::uint16_t>(0x1100 + address);
    });
    sim.extraDataBytes(1);
    std::bitset<32> packet;
    codec.makePacket(0, 20, ComProtocol::DataMemory, true, 2, packet);
    manager->SetExpectedData(4, ComProtocol::BaseSystem);
    ASSERT_TRUE(manager->SendPacket(0x01, ComProtocol::BaseSystem, packet));
    ASSERT_TRUE(waitFor(CSerialComManager::ReceivedData));
    ASSERT_TRUE(waitFor(CSerialComManager::TransmitError));
    std::vector<unsigned char> data;
    ASSERT_TRUE(manager->GetReceivedData(data));
    EXPECT_EQ(data, (std::vector<unsigned char>{0x14, 0x11, 0x16, 0x11}));
    EXPECT_EQ(window.count(number(CSerialComManager::ReceivedData)), 1u);
    EXPECT_TRUE(manager->IsAckReceived());
    EXPECT_EQ(manager->msgOutCount(), 0u);
}

TEST_F(SerialComManagerTest, UnsolicitedPacketsPostTheirResults)
{
    start();
    struct Case {
        const char* name;
        std::uint8_t system;
        std::uint32_t packet;
        unsigned index;
        win::WPARAM wParam;
        win::LPARAM lParam;
    };
    const std::uint32_t reset = basesim::replyPacket(2, basesim::kReset, 0x00AB, 0x35);
    const Case cases[] = {
        {"release button", 0, basesim::replyPacket(1, basesim::kButton, 0, 0x40),
         CSerialComManager::ReleaseButton, 0, 1},
        {"next button", 0, basesim::replyPacket(2, basesim::kButton, 0, 0x80),
         CSerialComManager::FocusNext, 0, 2},
        {"previous button", 0, basesim::replyPacket(3, basesim::kButton, 0, 0x10),
         CSerialComManager::FocusPrev, 0, 3},
        {"bad button", 0, basesim::replyPacket(4, basesim::kButton, 0, 0x11),
         CSerialComManager::BadButton, 0, 4},
        {"hardware reset", 1, reset, CSerialComManager::HardReset, (2u << 16) | 1u,
         static_cast<win::LPARAM>(reset)},
        {"wake-up", 0, basesim::replyPacket(5, basesim::kWakeUp, 0, 0),
         CSerialComManager::ProbeWakeUp, 0, 5},
        {"shut-down", 0, basesim::replyPacket(6, basesim::kShutDown, 0, 0),
         CSerialComManager::ProbeShutDown, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.clear();
        sim.sendRaw(frameBytes(0x01, c.system, c.packet));
        ASSERT_TRUE(waitFor(c.index));
        EXPECT_EQ(window.received(), std::vector<win::UINT>{number(c.index)});
        const auto m = last(c.index);
        EXPECT_EQ(m.wParam, c.wParam);
        EXPECT_EQ(m.lParam, c.lParam);
    }
    unsigned char major = 0, minor = 0;
    unsigned short crc = 0;
    ASSERT_TRUE(manager->GetCodeCRCVersion(major, minor, crc));
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 5);
    EXPECT_EQ(crc, 0xAB);
    bool probe = true;
    ASSERT_TRUE(manager->GetProbeState(probe));
    EXPECT_FALSE(probe);
}

TEST_F(SerialComManagerTest, NothingIsPostedWithoutMessageNumbers)
{
    start(false);
    manager->SetProbeShutDownMsgID(number(CSerialComManager::ProbeShutDown));
    ASSERT_TRUE(manager->SendPacket(0x01, ComProtocol::BaseSystem,
                                    baseOp(ComProtocol::CamsPowerOn)));
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return manager->IsAckReceived(); }));
    // A shut-down packet after the acknowledgement: it is posted after any
    // result of the acknowledgement would have been.
    sim.sendRaw(frameBytes(0x01, 0, basesim::replyPacket(0, basesim::kShutDown, 0, 0)));
    ASSERT_TRUE(waitFor(CSerialComManager::ProbeShutDown));
    EXPECT_EQ(window.received(), std::vector<win::UINT>{number(CSerialComManager::ProbeShutDown)});
    EXPECT_TRUE(manager->IsAckReceived());
    bool probe = true;
    ASSERT_TRUE(manager->GetProbeState(probe));
    EXPECT_FALSE(probe);
}

TEST_F(SerialComManagerTest, TargetThreadWinsOverWindow)
{
    std::atomic<win::UINT> got{0};
    win::DWORD threadId = 0;
    const win::HANDLE thread = win::CreateThread(
        [&] {
            win::MSG msg;
            win::GetMessage(&msg, nullptr, 0, 0);
            got = msg.message;
            return win::DWORD(0);
        },
        &threadId);
    ASSERT_NE(thread, nullptr);
    start();
    manager->SetMainThreadID(threadId);
    sim.sendRaw(frameBytes(0x01, 1, basesim::replyPacket(0, basesim::kGoodAck, 0, 0)));
    ASSERT_EQ(win::WaitForSingleObject(thread, win::INFINITE), win::WAIT_OBJECT_0);
    win::CloseHandle(thread);
    EXPECT_EQ(got.load(), number(CSerialComManager::GoodAck));
    win::pumpMessages();
    EXPECT_EQ(window.count(number(CSerialComManager::GoodAck)), 0u);
}

TEST_F(SerialComManagerTest, PortCallsRefuseWhileThreadRunsAndKillEndsBlockedRead)
{
    start();
    bool open = false;
    ASSERT_TRUE(manager->GetSerialDevState(open));
    ASSERT_TRUE(open);
    const win::HANDLE handle = manager->GetSerialPortHandle();
    EXPECT_FALSE(manager->OpenPort("COM1"));
    EXPECT_FALSE(manager->SetPortSettings(9600, 8, 0, 0));
    EXPECT_FALSE(manager->ClosePort());
    EXPECT_EQ(manager->GetSerialPortHandle(), handle);
    EXPECT_EQ(sim.lineSettings().baud, 19200u);
    // The thread is blocked in a read; on the manual clock no limit can end it.
    manager->KillReceptionHandler();
    manager->KillReceptionHandler();  // without a thread: nothing
    EXPECT_TRUE(manager->ClosePort());
    EXPECT_TRUE(manager->OpenPort("COM1"));
    EXPECT_TRUE(manager->SetPortSettings(19200, 8, 0, 2));
}

TEST(SerialComManagerPortTest, MissingPortClearsBitAndRefusesProbePackets)
{
    timekeep::ManualClock clock;
    portlib::setPortPath("COM1", "/nonexistent/tty-for-test");
    testsupport::RecordingWindow window;
    {
        CSerialComManager manager;
        bool open = true;
        ASSERT_TRUE(manager.GetSerialDevState(open));
        EXPECT_FALSE(open);
        EXPECT_FALSE(manager.OpenPort("COM1"));
        // The probe bit still set: a probe packet is tried.
        ASSERT_TRUE(manager.SetStatus(0, false));
        std::bitset<32> packet;
        EXPECT_FALSE(manager.SendPacket(0x01, ComProtocol::ProbeSystem, packet));
        EXPECT_EQ(manager.msgOutCount(), 0u);
        EXPECT_THROW(manager.SetStatus(16, true), std::out_of_range);
        EXPECT_THROW(manager.SetMsgIDs(22, 1), std::out_of_range);
        // A thread on a closed port reads nothing and still stops.
        manager.CreateReceptionHandler();
        manager.KillReceptionHandler();
    }
    portlib::setPortPath("COM1", "");
}

TEST(SerialComManagerQueueTest, InQueueKeepsTheLastTenFramesNewestFirst)
{
    timekeep::ManualClock clock;
    portlib::setPortPath("COM1", "/nonexistent/tty-for-test");
    CSerialComManager manager;
    for (unsigned i = 0; i < 11; ++i) {
        SNAPMsg msg;
        msg[SNAPMsg::DATA1Idx] = static_cast<unsigned char>(i);
        manager.AddMsgIn(msg);
    }
    EXPECT_EQ(manager.msgInCount(), 10u);
    std::ostringstream out;
    ASSERT_TRUE(manager.DisplayMsgIn(out));
    const std::string text = out.str();
    EXPECT_EQ(text.find("Received Messages #: 10\n"), 0u);
    EXPECT_NE(text.find("00 00 00 00 00 0a 00 00 00 00"), std::string::npos);
    EXPECT_EQ(text.find("00 00 00 00 00 00 00 00 00 00"), std::string::npos);
    EXPECT_LT(text.find("0a 00"), text.find("09 00"));
    portlib::setPortPath("COM1", "");
}

}  // namespace

namespace {

TEST(SerialComManagerDebugTest, SendingDumpShowsSystemPacketBitsAndFrameBytes)
{
    timekeep::ManualClock clock;
    basesim::BaseUnitSim sim("COM1");
    CSerialComManager manager;
    manager.SetDebugMode(true);
    manager.SetAckTimeOut(0);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(manager.SendPacket(0x01, ComProtocol::BaseSystem, std::bitset<32>(0x00010034)));
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Sending info: \n\tSystem         : 1\n"
                       "\tPacket         : 00000000000000010000000000110100\n"
                       "\tSNAPMsg        : 54 00 26 01 01 34 00 01 00 5d \n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(manager.IsAckReceived());
    EXPECT_EQ(manager.msgOutCount(), 0u);
}

TEST(SerialComManagerInstanceTest, GetInstanceGivesOneManager)
{
    portlib::setPortPath("COM1", "/nonexistent/tty-for-test");
    CSerialComManager& first = CSerialComManager::getInstance();
    EXPECT_EQ(&first, &CSerialComManager::getInstance());
    // The device flag is the base unit's answer; the serializer's tests,
    // which share this manager, may have set it.
    bool open = true;
    EXPECT_TRUE(first.GetSerialDevState(open));
    portlib::setPortPath("COM1", "");
}

}  // namespace
