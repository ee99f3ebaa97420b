#include <gtest/gtest.h>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/BaseUnitSim.h"
#include "platform/portlib/sim/SnapCodec.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "serial/BaseCmd.h"
#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"
#include "serial/OEBaseServer.h"
#include "serial/OProbeServer.h"
#include "serial/OmbrelEyesBase.h"
#include "serial/SerialComManager.h"
#include "serial/tests/SerializerOnSim.h"
#include "testing/TestSupport.h"

namespace {

using serializertest::serializer;

// A fault in the handling of an outcome: the first log line of the "LineTalk"
// logger that starts with `prefix` throws.
class ThrowOnLine {
public:
    explicit ThrowOnLine(const std::string& prefix)
        : _logger(log4cplus::Logger::getInstance("LineTalk")),
          _level(_logger.getLogLevel()),
          _appender(new Appender(prefix))
    {
        _logger.addAppender(_appender);
        _logger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    }
    ~ThrowOnLine()
    {
        _logger.removeAppender(_appender);
        _logger.setLogLevel(_level);
    }
    bool thrown() const { return static_cast<Appender&>(*_appender).thrown; }

private:
    struct Appender : log4cplus::Appender {
        explicit Appender(std::string p) : prefix(std::move(p)) {}
        ~Appender() override { destructorImpl(); }
        void close() override {}
        void append(const log4cplus::spi::InternalLoggingEvent& event) override
        {
            if (thrown || event.getMessage().rfind(prefix, 0) != 0) return;
            thrown = true;
            throw std::runtime_error("injected");
        }
        std::string prefix;
        bool thrown = false;
    };
    log4cplus::Logger _logger;
    log4cplus::LogLevel _level;
    log4cplus::SharedAppenderPtr _appender;
};

std::vector<std::uint8_t> wakeUpFrame(std::uint8_t probe)
{
    const basesim::Frame f =
        basesim::encodeFrame(0x01, 0, basesim::replyPacket(probe, basesim::kWakeUp, 0, 0));
    return {f.begin(), f.end()};
}

// The serializer's link on "COM1", bound to the simulator, on the manual
// clock; every test leaves it idle.
class CmdSerializerTest : public ::testing::Test {
protected:
    // The settled outcomes reach the registry's commanders of the units used.
    void SetUp() override
    {
        serializer().reset("COM1");
        for (unsigned char a : {0, 1, 2}) oeBaseServer().createBase(a);
    }
    void TearDown() override
    {
        EXPECT_TRUE(idle());
        for (unsigned char a : {0, 1, 2}) oeBaseServer().destroyBase(a);
        EXPECT_EQ(serializer().queueSize(), 0u);
        EXPECT_TRUE(serializer().isReadyToSend());
        serializertest::closeLink();
    }
    bool idle() { return serializertest::settled(); }
    bool waitForFrames(std::size_t count)
    {
        return win::pumpMessagesUntil([&] { return sim.frames().size() >= count; });
    }

    timekeep::ManualClock clock;
    basesim::BaseUnitSim sim{"COM1"};
};

TEST_F(CmdSerializerTest, MultiStepCommandGoesOutOneStepPerSettledOutcome)
{
    BaseCmd cmd;
    serializer().genCmdSetCountryCode(0, 2, cmd);
    serializer().addCmd(cmd);
    EXPECT_FALSE(serializer().isReadyToSend());
    sim.waitForFrames(1);
    // The reset step waits for the memory write's acknowledgement.
    EXPECT_EQ(sim.frames().size(), 1u);
    ASSERT_TRUE(idle());
    const auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].layout, 'B');
    EXPECT_EQ(frames[0].memoryAddress, 16);
    EXPECT_EQ(frames[1].layout, 'C');
    EXPECT_EQ(frames[1].op, 65520u);
    EXPECT_EQ(sim.memoryWord(1, 0, 16), 2);

    // Two commands: the second waits for the first.
    BaseCmd off, on;
    serializer().genCmdSwitchOffCameras(1, off);
    serializer().genCmdSwitchOnCameras(1, on);
    serializer().addCmd(off);
    serializer().addCmd(on);
    EXPECT_EQ(serializer().queueSize(), 2u);
    ASSERT_TRUE(idle());
    ASSERT_EQ(sim.frames().size(), 4u);
    EXPECT_EQ(sim.frames()[2].op, 51u);
    EXPECT_EQ(sim.frames()[3].op, 52u);
}

TEST_F(CmdSerializerTest, CameraRebootWaitsTwoSecondsBeforeTheCamerasOnStep)
{
    BaseCmd cmd;
    serializer().genCmdRebootCameras(0, cmd);
    EXPECT_FALSE(serializer().isTimerRegistered(CmdSerializer::kRebootTimer));
    serializer().addCmd(cmd);
    ASSERT_TRUE(win::pumpMessagesUntil(
        [] { return serializer().isTimerRegistered(CmdSerializer::kRebootTimer); }));
    EXPECT_TRUE(serializer().isReadyToSend());
    EXPECT_EQ(serializer().queueSize(), 1u);
    clock.advance(1999);
    win::pumpMessages();
    EXPECT_EQ(sim.frames().size(), 1u);
    clock.advance(1);
    ASSERT_TRUE(waitForFrames(2));
    EXPECT_FALSE(serializer().isTimerRegistered(CmdSerializer::kRebootTimer));
    ASSERT_TRUE(idle());
    EXPECT_EQ(sim.frames()[0].op, 51u);
    EXPECT_EQ(sim.frames()[1].op, 52u);
}

TEST_F(CmdSerializerTest, LongReadSettlesInChunksIntoTheBuffer)
{
    for (std::uint16_t a = 128; a < 128 + 1100; a += 2)
        sim.setMemoryWord(1, 2, a, static_cast<std::uint16_t>(a * 7 + 3));
    BaseCmd cmd;
    serializer().genCmdReadBoardData(ComProtocol::BaseSystem, 2, 128, 1100, cmd);
    serializer().addCmd(cmd);
    ASSERT_TRUE(idle());
    const auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].data, 255);
    EXPECT_EQ(frames[1].data, 255);
    EXPECT_EQ(frames[1].memoryAddress, 638);
    EXPECT_EQ(frames[2].data, 40);
    unsigned int offset = 0, size = 0;
    const unsigned char* data = cmd.getData(offset, size);  // shared with the queued copy
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, 1100u);
    std::vector<unsigned char> expected;
    for (std::uint16_t a = 128; a < 128 + 1100; a += 2) {
        const std::uint16_t w = sim.memoryWord(1, 2, a);
        expected.push_back(static_cast<unsigned char>(w & 0xFF));
        expected.push_back(static_cast<unsigned char>(w >> 8));
    }
    EXPECT_EQ(std::vector<unsigned char>(data, data + size), expected);
}

TEST_F(CmdSerializerTest, ReplyLongerThanTheBufferIsCut)
{
    BaseCmd cmd;
    serializer().genCmdReadBoardData(ComProtocol::BaseSystem, 0, 200, 4, cmd);
    sim.setMemoryWord(1, 0, 200, 0x2211);
    sim.setMemoryWord(1, 0, 202, 0x4433);
    // The buffer of a read the serial manager counts longer than it is.
    cmd.setDataSize(2);
    serializer().addCmd(cmd);
    ASSERT_TRUE(idle());
    unsigned int offset = 0, size = 0;
    const unsigned char* data = cmd.getData(offset, size);
    EXPECT_EQ(data[0], 0x11);
    EXPECT_EQ(data[1], 0x22);
    EXPECT_EQ(data[2], 0);  // the room past the size is left alone
}

TEST_F(CmdSerializerTest, FailureRemovesTheWholeCommand)
{
    sim.dropFrames(4);
    BaseCmd cmd;
    serializer().genCmdSetCountryCode(0, 1, cmd);
    serializer().addCmd(cmd);
    for (std::size_t written = 1; written <= 4; ++written) {
        ASSERT_TRUE(waitForFrames(written));
        clock.advance(200);
    }
    ASSERT_TRUE(idle());
    EXPECT_EQ(sim.frames().size(), 4u);  // the reset step never went
    for (const auto& f : sim.frames()) EXPECT_EQ(f.layout, 'B');

    // A base flash write that fails is reported by a bad acknowledgement only.
    const unsigned char bytes[] = {1, 2};
    BaseCmd write;
    serializer().genCmdWriteBoardData(ComProtocol::BaseSystem, 0, 100, 2, bytes, write);
    BaseCmd after;
    serializer().genCmdSwitchOnCameras(0, after);
    serializer().addCmd(write);
    serializer().addCmd(after);
    ASSERT_TRUE(idle());
    EXPECT_EQ(sim.frames().size(), 5u);
    EXPECT_EQ(sim.frames().back().op, 52u);
}

TEST_F(CmdSerializerTest, QueueLinesFollowEachCommand)
{
    testsupport::LogCapture log("LineTalk.Queues");
    BaseCmd cmd;
    serializer().genCmdSwitchOnCameras(0, cmd);
    serializer().addCmd(cmd);
    ASSERT_TRUE(idle());
    const std::string full = " Name CmdSwitchOnCameras NbCmds 1 size 1 empty 0 Front  Msg 32885";
    const std::string done = " Name CmdSwitchOnCameras NbCmds 1 size 0 empty 1";
    EXPECT_EQ(log.messages(20000), (std::vector<std::string>{
                                       "Push CmdSerializer._qCmds " + full,
                                       "                 New size 1 front " + full,
                                       "Pop Font Cmd on Success ",
                                       "                 remove size 1 front " + full,
                                       "Pop BaseCmd " + full,
                                       "                 to " + done,
                                       "Pop Success CmdSerializer._qCmds " + done,
                                       "                 New size 0",
                                   }));
}

TEST_F(CmdSerializerTest, ExceptionWhileASuccessIsHandledDropsTheCommandAndGoesOn)
{
    testsupport::LogCapture log("LineTalk");
    ThrowOnLine fault("onTransmitCmdSuccess; cmd = ");
    BaseCmd reboot, on;
    serializer().genCmdRebootCameras(1, reboot);
    serializer().genCmdSwitchOnCameras(1, on);
    serializer().addCmd(reboot);
    serializer().addCmd(on);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fault.thrown());
    EXPECT_TRUE(log.contains("CmdSerializer::onTransmitCmdSuccess "));
    EXPECT_TRUE(log.contains(" nCmdId -80"));
    // The reboot's second step never went; the next command did.
    ASSERT_EQ(sim.frames().size(), 2u);
    EXPECT_EQ(sim.frames()[0].op, 51u);
    EXPECT_EQ(sim.frames()[1].op, 52u);
    EXPECT_FALSE(serializer().isTimerRegistered(CmdSerializer::kRebootTimer));
}

TEST_F(CmdSerializerTest, ProbeResetCompletesOnTheFirstWakeUp)
{
    // Probe wake-ups count while a base unit is connected.
    oeBaseServer().reset("COM1");
    oeBaseServer().getBase(0).switchOnCameras();
    ASSERT_TRUE(idle());
    for (bool withFault : {false, true}) {
        SCOPED_TRACE(withFault);
        std::unique_ptr<ThrowOnLine> fault;
        if (withFault) fault.reset(new ThrowOnLine("receive probe wakeup"));
        BaseCmd reset, on;
        serializer().genCmdProbeReset(2, reset);
        serializer().genCmdSwitchOnCameras(0, on);
        const std::size_t before = sim.frames().size();
        testing::internal::CaptureStdout();
        serializer().addCmd(reset);
        serializer().addCmd(on);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.frames().size() > before; }));
        // The reset's acknowledgement does not settle it: the probe's wake-up does.
        EXPECT_EQ(serializer().queueSize(), 2u);
        sim.sendRaw(wakeUpFrame(2));
        ASSERT_TRUE(idle());
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("1wakeUp received\n") != std::string::npos, !withFault) << out;
        EXPECT_EQ(sim.frames().size(), before + 2);
        EXPECT_EQ(sim.frames().back().op, 52u);
        EXPECT_EQ(serializer().getProbeWakeUpCounter(), 0);
    }
    // The reset's commander was made where the routing needed it.
    EXPECT_TRUE(oprobeServer().isProbeKnown(2));
    oprobeServer().destroyBase(2);
}

TEST_F(CmdSerializerTest, OutcomesWithoutACommandChangeNothing)
{
    testsupport::LogCapture log("LineTalk");
    for (unsigned message : {CmdSerializer::GoodAckMsg, CmdSerializer::NoAckMsg})
        win::SendMessage(serializer().getHwnd(), message, 0, 0);
    win::SendMessage(serializer().getHwnd(), CmdSerializer::SoftResetMsg, 1u << 16, 0);
    EXPECT_TRUE(log.has(0, "onTransmitCmdSuccess; no corresponding cmd !!!"));
    EXPECT_TRUE(log.has(0, "onTransmitCmdFail; no corresponding cmd !!!"));
    EXPECT_TRUE(log.has(40000, "onSoftReset; no corresponding cmd !!!"));
    EXPECT_EQ(serializer().queueSize(), 0u);
    EXPECT_TRUE(serializer().isReadyToSend());
}

TEST_F(CmdSerializerTest, ResetOnAnotherPortKillsTimersAndDropsTheCommandInProgress)
{
    basesim::BaseUnitSim second("COM2");
    sim.dropFrames(1);
    BaseCmd cmd;
    serializer().genCmdSwitchOnCameras(0, cmd);
    serializer().addCmd(cmd);
    BaseCmd queued;
    serializer().genCmdSoftwareTrigger(0, queued);
    serializer().addCmd(queued);
    ASSERT_TRUE(waitForFrames(1));
    const unsigned baseTimer = 2 * 8 + 0;  // a base unit's own periodic timer
    ASSERT_NE(win::SetTimer(serializer().getHwnd(), baseTimer, 100), 0u);
    serializer().registerTimer(baseTimer);
    serializer().reset("COM2");
    EXPECT_FALSE(serializer().isTimerRegistered(baseTimer));
    EXPECT_FALSE(win::KillTimer(serializer().getHwnd(), baseTimer));
    // The unanswered step is never repeated on the new line; the command
    // queued behind it goes there.
    ASSERT_TRUE(idle());
    clock.advance(200);
    ASSERT_TRUE(idle());
    ASSERT_EQ(second.frames().size(), 1u);
    EXPECT_EQ(second.unitState(0).triggers, 1u);
    EXPECT_EQ(sim.frames().size(), 1u);

    portlib::setPortPath("COM9", "/nonexistent/tty-for-test");
    EXPECT_TRUE(
        testsupport::raises<LineTalkError>([] { serializer().reset("COM9"); }, "Bad Serial Port"));
    portlib::setPortPath("COM9", "");
    serializer().reset("COM1");
}

}  // namespace
