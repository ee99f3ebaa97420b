#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/BaseUnitSim.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"
#include "serial/OEBaseServer.h"
#include "serial/OmbrelBaseCommander.h"
#include "serial/SerialComManager.h"
#include "serial/tests/SerializerOnSim.h"
#include "testing/TestSupport.h"

namespace {

using serializertest::Report;
using serializertest::serializer;

// A commander of base unit 0 whose handlers the test calls: the routing of
// results to real commanders belongs to the base unit and probe commanders.
class TestCommander : public OmbrelBaseCommander {
public:
    ~TestCommander() override = default;

    // A single operation: one command, its own id, the given value.
    void trigger(int value = 0, int seqId = -83)
    {
        BaseCmd cmd;
        serializer().genCmdSoftwareTrigger(0, cmd);
        onAddCmd(cmd, seqId, value);
    }
    void read(unsigned bytes, int value)
    {
        BaseCmd cmd;
        serializer().genCmdReadBoardData(ComProtocol::BaseSystem, 0, 128, bytes, cmd);
        onAddCmd(cmd, -68, value);
    }
    void succeed() { checkCurCmdSequenceCompleted(); }
    void fail() { abortCurCmdSequence(); }
    bool busy() const { return isCmdInProgress(); }
};

// Records the reports; optional actions run inside them.
class Recorder : public OmbrelBaseCommanderCB {
public:
    Recorder(std::vector<Report>& reports, int* destroyed = nullptr)
        : _reports(reports), _destroyed(destroyed)
    {
    }
    ~Recorder() override
    {
        if (_destroyed) ++*_destroyed;
    }
    void onCmdSuccessful(int id, int value) override
    {
        _reports.push_back({"success", id, value});
        if (onSuccess) onSuccess();
    }
    void onConnectionError(int id, int value) override
    {
        _reports.push_back({"error", id, value});
        if (onError) onError();
    }
    std::function<void()> onSuccess, onError;

private:
    std::vector<Report>& _reports;
    int* _destroyed;
};

class OmbrelBaseCommanderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oeBaseServer().reset("COM1");
        recorder = new Recorder(reports);
        commander.setEventsCB(recorder);
    }
    void TearDown() override
    {
        EXPECT_TRUE(settled());
        EXPECT_FALSE(commander.busy());
        serializertest::closeLink();
    }
    bool settled() { return serializertest::settled(); }
    // Lets the command at the serializer settle, then reports it done.
    void complete()
    {
        ASSERT_TRUE(settled());
        commander.succeed();
    }
    std::size_t sent() const { return sim.frames().size(); }

    timekeep::ManualClock clock;
    basesim::BaseUnitSim sim{"COM1"};
    std::vector<Report> reports;
    Recorder* recorder = nullptr;
    TestCommander commander;
};

TEST_F(OmbrelBaseCommanderTest, SingleOperationGoesAtOnceOrWaitsItsTurn)
{
    EXPECT_FALSE(commander.isBaseConnected());
    commander.trigger(5);
    EXPECT_TRUE(commander.busy());
    EXPECT_EQ(serializer().queueSize(), 1u);  // at the serializer at once
    commander.trigger(6);
    commander.trigger(7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent(), 1u);  // the others wait for the first's outcome
    commander.succeed();
    EXPECT_TRUE(commander.isBaseConnected());
    EXPECT_EQ(reports, (std::vector<Report>{{"success", -83, 5}}));
    complete();
    complete();
    EXPECT_EQ(sent(), 3u);
    EXPECT_EQ(reports,
              (std::vector<Report>{{"success", -83, 5}, {"success", -83, 6}, {"success", -83, 7}}));
}

TEST_F(OmbrelBaseCommanderTest, ListOfFiveIsReportedOnceAndRunsAgainOnEachSend)
{
    commander.beginListCmds(12);
    EXPECT_TRUE(commander.isListCmdsDefining());
    for (int v = 1; v <= 5; ++v) commander.trigger(v);
    EXPECT_EQ(serializer().queueSize(), 0u);  // a definition sends nothing
    commander.endListCmds();
    EXPECT_FALSE(commander.isListCmdsDefining());
    EXPECT_TRUE(commander.isListCmds(12));
    EXPECT_TRUE(commander.isListCmdsValid(12));
    commander.sendListCmds(12);
    commander.sendListCmds(12);
    for (int i = 0; i < 10; ++i) {
        complete();
        EXPECT_EQ(reports.size(), i < 4 ? 0u : i < 9 ? 1u : 2u) << i;
    }
    EXPECT_EQ(sent(), 10u);
    EXPECT_EQ(reports, (std::vector<Report>{{"success", 12, 5}, {"success", 12, 5}}));
}

TEST_F(OmbrelBaseCommanderTest, FailingThirdCommandSkipsTheRestAndTheNextSequenceStarts)
{
    commander.beginListCmds(3);
    for (int v = 1; v <= 5; ++v) commander.trigger(v);
    commander.endListCmds();
    commander.sendListCmds(3);
    commander.trigger(99);
    complete();
    complete();
    ASSERT_TRUE(settled());
    commander.fail();
    EXPECT_FALSE(commander.isBaseConnected());
    EXPECT_EQ(reports, (std::vector<Report>{{"error", 3, 3}}));
    // The single operation queued behind the list is at the serializer now.
    EXPECT_TRUE(commander.busy());
    complete();
    EXPECT_EQ(sent(), 4u);
    EXPECT_EQ(reports, (std::vector<Report>{{"error", 3, 3}, {"success", -83, 99}}));
    EXPECT_TRUE(commander.isBaseConnected());
}

TEST_F(OmbrelBaseCommanderTest, CurrentDataIsReachableOnlyInsideTheCallback)
{
    sim.setMemoryWord(1, 0, 128, 0xBBAA);
    commander.beginListCmds(4);
    commander.trigger(1);
    commander.read(2, 2);
    commander.endListCmds();
    commander.sendListCmds(4);
    std::uint32_t offset = 77, size = 77;
    EXPECT_EQ(commander.getCurDataCmd(offset, size), nullptr);  // two commands left
    EXPECT_EQ(offset, 77u);
    std::vector<unsigned char> seen;
    recorder->onSuccess = [&] {
        std::uint32_t o = 0, s = 0;
        const unsigned char* data = commander.getCurDataCmd(o, s);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(o, 0u);
        seen.assign(data, data + s);
    };
    complete();
    complete();
    EXPECT_EQ(seen, (std::vector<unsigned char>{0xAA, 0xBB}));
    EXPECT_EQ(commander.getCurDataCmd(offset, size), nullptr);

    // Without callbacks the queue still moves and no data is handed out.
    commander.setEventsCB(nullptr);
    commander.read(2, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(commander.getCurDataCmd(offset, size), nullptr);
    commander.fail();
    commander.trigger(0);
    complete();
    EXPECT_EQ(sent(), 4u);
}

TEST_F(OmbrelBaseCommanderTest, SequencesQueuedFromCallbacksRunInOrder)
{
    std::vector<int> order;
    recorder->onSuccess = [&] {
        order.push_back(reports.back().value);
        if (reports.back().value == 1) {
            commander.trigger(2);
            commander.trigger(3);
            EXPECT_EQ(serializer().queueSize(), 0u);  // they wait for the callback's end
        }
    };
    recorder->onError = [&] { commander.trigger(10); };
    commander.trigger(1);
    complete();
    EXPECT_TRUE(commander.busy());
    complete();
    complete();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // From inside an error report, with nothing waiting, it starts at once.
    commander.trigger(4);
    ASSERT_TRUE(settled());
    commander.fail();
    EXPECT_TRUE(commander.busy());
    complete();
    EXPECT_EQ(reports.back(), (Report{"success", -83, 10}));
    EXPECT_EQ(sent(), 5u);
}

TEST_F(OmbrelBaseCommanderTest, ListRefusalsChangeNothing)
{
    using testsupport::raises;
    EXPECT_TRUE(raises<LineTalkError>([&] { commander.endListCmds(); },
                                      "you have to call beginListCmds before"));
    EXPECT_TRUE(raises<LineTalkError>([&] { commander.sendListCmds(1); }, "invalid sequence id"));
    EXPECT_TRUE(raises<LineTalkError>([&] { commander.deleteListCmds(1); }, "invalid sequence id"));
    commander.beginListCmds(1);
    EXPECT_TRUE(raises<LineTalkError>([&] { commander.beginListCmds(2); },
                                      "cannot call beginListCmds twice successively"));
    EXPECT_TRUE(
        raises<LineTalkError>([&] { commander.endListCmds(); }, "cannot create an empty sequence"));
    EXPECT_TRUE(commander.isListCmdsDefining());
    commander.trigger(1);
    commander.endListCmds();
    EXPECT_TRUE(
        raises<LineTalkError>([&] { commander.beginListCmds(1); }, "sequence id already used"));
    EXPECT_FALSE(commander.isListCmdsDefining());
    // Deleting a list while a copy of it runs does not stop the copy.
    commander.sendListCmds(1);
    commander.deleteListCmds(1);
    EXPECT_FALSE(commander.isListCmds(1));
    complete();
    EXPECT_EQ(reports, (std::vector<Report>{{"success", 1, 1}}));
    commander.beginListCmds(2);
    commander.trigger(2);
    commander.endListCmds();
    commander.clearListCmds();
    EXPECT_FALSE(commander.isListCmds(2));
    EXPECT_TRUE(raises<LineTalkError>([&] { commander.sendListCmds(2); }, "invalid sequence id"));
}

TEST_F(OmbrelBaseCommanderTest, CommanderOwnsItsCallbacks)
{
    int destroyed = 0;
    auto* first = new Recorder(reports, &destroyed);
    commander.setEventsCB(first);  // the fixture's recorder goes
    commander.setEventsCB(first);
    EXPECT_EQ(destroyed, 0);
    commander.setEventsCB(new Recorder(reports, &destroyed));
    EXPECT_EQ(destroyed, 1);
    {
        TestCommander other;
        other.setEventsCB(new Recorder(reports, &destroyed));
    }
    EXPECT_EQ(destroyed, 2);
    commander.setEventsCB(nullptr);
    EXPECT_EQ(destroyed, 3);
    recorder = nullptr;
}

TEST(OmbrelBaseCommanderPortTest, ListsNeedAnInitialisedPort)
{
    timekeep::ManualClock clock;
    // No line anywhere, also for a manager made here on its default port.
    portlib::setPortPath("COM1", "/nonexistent/tty-for-test");
    portlib::setPortPath("COM7", "/nonexistent/tty-for-test");
    EXPECT_TRUE(testsupport::raises<LineTalkError>([] { oeBaseServer().reset("COM7"); },
                                                   "invalid serial port"));
    portlib::setPortPath("COM7", "");
    portlib::setPortPath("COM1", "");
    EXPECT_FALSE(oeBaseServer().isSerialPortInitialized());
    TestCommander commander;
    commander.beginListCmds(1);
    commander.trigger(0);
    commander.endListCmds();
    EXPECT_TRUE(testsupport::raises<LineTalkError>([&] { commander.sendListCmds(1); },
                                                   "serial port not initialized"));
    CSerialComManager::getInstance().KillReceptionHandler();
}

}  // namespace
