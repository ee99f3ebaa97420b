/*
 * Checks the probe registry and its commanders together with the serializer and the simulated
 * base, by comparing the frames sent, the callback calls and the sequence results. Absent probes
 * are played by leaving frames unanswered and moving the manual clock through the retries, four
 * sends for a command. The usual order is to note the current frame count, make the request, let
 * frames go unanswered where needed, wait until settled, then compare. Logs are cleared between
 * steps where a comparison should see just the calls of the latest one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "serial/CmdRouting.h"
#include "serial/LineTalkError.h"
#include "serial/tests/ProbeOnSim.h"
#include "testing/TestSupport.h"

namespace {

using probetest::serializer;
using testsupport::raises;

class ProbeRegistryTest : public probetest::ProbeOnSimTest {
protected:
    // `count` host frames from the `from`-th on go unanswered, each after its
    // wait (400 ms for a one-word read, 200 ms for an operation).
    bool silentWrites(std::size_t from, unsigned count, double waitMs = 400)
    {
        for (unsigned w = 1; w <= count; ++w) {
            // The start index is the frame count before the request: with from 10 and count 4 the
            // clock moves when the count reaches 11, 12, 13 and 14. Moving it before a frame is
            // out would spend the time before that frame's wait began.
            if (!win::pumpMessagesUntil([&] { return sim.frames().size() >= from + w; }))
                return false;
            clock.advance(waitMs);
        }
        return true;
    }
    bool callsReach(std::size_t count)
    {
        return win::pumpMessagesUntil([&] { return calls.size() >= count; });
    }
    static std::vector<std::string> initialisation(unsigned a, bool connected, bool define = true)
    {
        std::vector<std::string> c{"isValid " + std::to_string(a)};
        if (define) c.push_back("define " + std::to_string(a));
        c.push_back("initialize " + std::to_string(a));
        c.push_back("wakeUp " + std::to_string(a) + (connected ? " 1" : " 0"));
        return c;
    }
    void giveRecords()
    {
        // The hook stays set until replaced, and knownProbe replaces it, so this is called after
        // knownProbe where a test uses both. Every probe initialised meanwhile gets the same
        // record.
        events->initialize = [this](unsigned char a) {
            oprobeServer().getBase(a, false)->setProbeStoredData(record);
        };
    }
};

TEST_F(ProbeRegistryTest, SearchWithoutAProbeTriesEveryAddressOnce)
{
    onlyProbes({});
    const std::size_t from = sim.frames().size();
    oprobeServer().searchProbe();
    // While it searches, the search commander stands for every empty slot.
    const auto search = oprobeServer().getBase(4, true);
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isSearching());
    EXPECT_EQ(oprobeServer().getBase(6, false), search);
    EXPECT_FALSE(oprobeServer().isProbeKnown(4));
    // Eight addresses with four sends each make 32 frames. Frame i belongs to address i / 4, so
    // frames 0 to 3 ask address 0 and frames 28 to 31 ask address 7.
    ASSERT_TRUE(silentWrites(from, 32));
    ASSERT_TRUE(settled());
    std::vector<std::string> expected;
    for (unsigned a = 0; a < 8; ++a) {
        const auto step = initialisation(a, false);
        expected.insert(expected.end(), step.begin(), step.end());
    }
    expected.push_back("noProbeFound");
    EXPECT_EQ(calls, expected);
    const auto frames = sim.frames();
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(frames[from + i].address, i / 4) << i;
        EXPECT_EQ(frames[from + i].memoryAddress, 0);
        EXPECT_TRUE(frames[from + i].read);
    }
    EXPECT_FALSE(oprobeServer().getBase(0, false)) << "no search commander left";
    EXPECT_FALSE(search->isSearching());
    // Filled with 9 on purpose: the empty result shows that the list is cleared and not merely
    // left alone.
    std::list<unsigned char> probes{9};
    oprobeServer().getListBases(probes);
    EXPECT_TRUE(probes.empty());
}

TEST_F(ProbeRegistryTest, SearchAdoptsTheCommanderWhereTheProbeAnswers)
{
    onlyProbes({3});
    sim.setMemoryWord(0, 3, 0, 0x0ABC);
    giveRecords();
    const std::size_t from = sim.frames().size();
    oprobeServer().searchProbe();
    // Addresses 0, 1 and 2 use up four sends each, 12 in all. Address 3 then answers, so the
    // search stops there: 4 to 7 are not tried and noProbeFound is not called.
    ASSERT_TRUE(silentWrites(from, 12));
    ASSERT_TRUE(settled());
    std::vector<std::string> expected;
    for (unsigned a = 0; a < 4; ++a) {
        const auto step = initialisation(a, a == 3);
        expected.insert(expected.end(), step.begin(), step.end());
    }
    EXPECT_EQ(calls, expected);
    ASSERT_TRUE(oprobeServer().isProbeKnown(3));
    const auto probe = oprobeServer().getBase(3, false);
    EXPECT_FALSE(probe->isSearching());
    EXPECT_TRUE(probe->isConnected());
    EXPECT_EQ(probe->getProbePhysicalAddress(), 0x0ABC);
    EXPECT_EQ(probe->getLogicalAddress(), 3);
    EXPECT_FALSE(oprobeServer().getBase(4, false)) << "the search commander was adopted";
    std::list<unsigned char> connected;
    oprobeServer().getListConnectedBases(connected);
    EXPECT_EQ(connected, std::list<unsigned char>{3});
    // It now talks to the probe where it answered.
    probe->clearScreen();
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim.frames().back().address, 3);
}

TEST_F(ProbeRegistryTest, InitialisationRunsOncePerAddressInItsOrder)
{
    giveRecords();
    oprobeServer().createBase(2);
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls, initialisation(2, true));
    EXPECT_TRUE(raises<LineTalkError>([] { oprobeServer().createBase(2); }, "probe already created"));

    // A valid probe is not initialised again.
    calls.clear();
    events->valid = {5};
    const std::size_t frames = sim.frames().size();
    oprobeServer().createBase(5);
    EXPECT_EQ(calls, std::vector<std::string>{"isValid 5"});
    EXPECT_EQ(sim.frames().size(), frames);

    // An input while the initialisation is under way does not start another.
    calls.clear();
    sim.setProbePresent(4, false);
    oprobeServer().createBase(4);
    sim.pressButton(4, 0x11);  // no button: no timer behind it
    // The button must be relayed before the clock moves, while the first command still waits. The
    // fifth call is that "unknown 4"; it brings its own isValid but no second define or
    // initialize, and the wake-up with 0 follows after four unanswered sends.
    ASSERT_TRUE(callsReach(5));
    ASSERT_TRUE(silentWrites(frames, 4));
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls, (std::vector<std::string>{"isValid 4", "define 4", "initialize 4",
                                               "isValid 4", "unknown 4", "wakeUp 4 0"}));
    EXPECT_EQ(sim.frames().size(), frames + 4);
}

TEST_F(ProbeRegistryTest, RegistryRefusalsAndSlots)
{
    OProbeServer& registry = oprobeServer();
    EXPECT_TRUE(raises<LineTalkError>([&] { registry.isProbeKnown(8); }, "invalid logical address"));
    EXPECT_TRUE(raises<LineTalkError>([&] { registry.destroyBase(1); }, "probe base not created"));
    EXPECT_TRUE(raises<LineTalkError>([&] { registry.changeLogicalProbe(1, 2); },
                                      "probe base not created"));
    EXPECT_FALSE(registry.getBase(4, false));
    registry.clearCB();
    registry.createBase(2);
    registry.createBase(5);
    EXPECT_TRUE(raises<LineTalkError>([&] { registry.changeLogicalProbe(2, 8); },
                                      "invalid new logical address"));
    testsupport::LogCapture log("LineTalk");
    const auto two = registry.getBase(2, false);
    registry.changeLogicalProbe(2, 2);
    EXPECT_TRUE(log.has(30000, "changeLogicalProbe() for same logical address"));
    // Slot 5 is occupied; the commander moved there takes its place, so one entry is left of the
    // two.
    registry.changeLogicalProbe(2, 5);
    EXPECT_FALSE(registry.isProbeKnown(2));
    EXPECT_EQ(registry.getBase(5, false), two);
    std::list<unsigned char> probes;
    registry.getListBases(probes);
    EXPECT_EQ(probes, std::list<unsigned char>{5});
    // With true an empty slot gets a new commander when no search is running; the call with false
    // above returned null.
    EXPECT_EQ(registry.getBase(6, true)->isSearching(), false);
    EXPECT_TRUE(registry.isProbeKnown(6));
}

TEST_F(ProbeRegistryTest, ButtonsReachTheCallbackWithAddressAndNumber)
{
    knownProbe(2, 0x0202);
    events->valid = {2};
    calls.clear();
    // The count of "unknown 2" must reach the number of presses made so far, which is why calls is
    // cleared beforehand and not again between presses.
    std::size_t markers = 0;
    // A press, then a bad button behind it: once that is relayed, the press
    // was handled (its long-press timer armed).
    auto press = [&](std::uint8_t code) {
        sim.pressButton(2, code);
        sim.pressButton(2, 0x11);
        ++markers;
        return win::pumpMessagesUntil([&] {
            return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "unknown 2")) >=
                   markers;
        });
    };
    // Leaves out the validity checks and the markers, so that positions and counts below refer to
    // real button events.
    auto heard = [&] {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c != "isValid 2" && c != "unknown 2") out.push_back(c);
        return out;
    };
    auto heardCount = [&](std::size_t n) {
        return win::pumpMessagesUntil([&] { return heard().size() >= n; });
    };
    // A click: one press, then the long-press delay.
    ASSERT_TRUE(press(basesim::kNextButtonCode));
    // The delay runs out with one press heard, which makes it a click: "next 2" and "click 2 1"
    // are the two entries.
    clock.advance(400);
    ASSERT_TRUE(heardCount(2));
    // A long press: presses less than a delay apart, then the release.
    ASSERT_TRUE(press(basesim::kReleaseButtonCode));
    // 100 ms is inside the delay, so the second press counts as the button being held. Waiting 400
    // ms then ends it with the release, which brings the entries from 2 to 6.
    clock.advance(100);
    ASSERT_TRUE(press(basesim::kReleaseButtonCode));
    clock.advance(400);
    ASSERT_TRUE(heardCount(6));
    ASSERT_TRUE(press(basesim::kPrevButtonCode));
    clock.advance(400);
    ASSERT_TRUE(heardCount(8));
    EXPECT_EQ(heard(), (std::vector<std::string>{"next 2", "click 2 1", "release 2", "release 2",
                                                 "long 2 0", "releasePress 2 0", "prev 2",
                                                 "click 2 2"}));
    const auto probe = oprobeServer().getBase(2, false);
    EXPECT_TRUE(probe->isBaseConnected());
    sim.shutDownProbe(2);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return calls.back() == "shutdown 2"; }));
    EXPECT_FALSE(probe->isBaseConnected());
}

TEST_F(ProbeRegistryTest, ProbeResetCompletesOnItsFirstWakeUp)
{
    const auto probe = knownProbe(2, 0x0202);
    testing::internal::CaptureStdout();
    probe->resetProbe();
    ASSERT_TRUE(settled());
    // The text may still sit in the stdio buffer, so it is flushed before the capture is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("1wakeUp received\n"), std::string::npos) << out;
    EXPECT_EQ(sequences, std::vector<std::string>{"success -13 0"});

    // No wake-up before the failure: the reset failed.
    sim.setProbePresent(2, false);
    const std::size_t from = sim.frames().size();
    probe->resetProbe();
    ASSERT_TRUE(silentWrites(from, 4, 200));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sequences, (std::vector<std::string>{"success -13 0", "error -13 0"}));
    EXPECT_EQ(serializer().getProbeWakeUpCounter(), 0);
}

TEST_F(ProbeRegistryTest, NewLogicalAddressMovesTheCommanderAtTheWakeUp)
{
    onlyProbes({2});
    const auto probe = knownProbe(2, 0x0202);
    giveRecords();
    calls.clear();
    // The command goes to address 2, the probe wakes up at 5, and that wake-up moves the same
    // commander from slot 2 to slot 5, where it is initialised anew.
    probe->setProbeLogicalAddress(5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim.probeLogicalAddress(2), 5);
    EXPECT_FALSE(oprobeServer().isProbeKnown(2));
    EXPECT_EQ(oprobeServer().getBase(5, false), probe);
    EXPECT_EQ(probe->getLogicalAddress(), 5);
    EXPECT_EQ(calls, initialisation(5, true));
    EXPECT_EQ(sim.frames().back().address, 5) << "initialised at its new address";
    EXPECT_EQ(sequences, std::vector<std::string>{"success -23 0"});

    // A logical address set here only: commands go where the probe answers.
    probe->setLogicalAddress(6);
    probe->clearScreen();
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim.frames().back().address, 5);
}

// The commander moved in the registry since it sent the command: the wake-up
// at the new address reaches it where the registry holds it, not the slot of
// the command's old address.
TEST_F(ProbeRegistryTest, NewLogicalAddressWakeUpReachesTheSenderWhereverItIsHeld)
{
    onlyProbes({2});
    const auto probe = knownProbe(2, 0x0202);
    giveRecords();
    events->valid.insert(4);  // no initialisation at the intermediate slot
    // Moved in the registry only: its commands still ask address 2.
    oprobeServer().changeLogicalProbe(2, 4);
    calls.clear();
    // Three addresses are in play: commands go to 2, the registry holds the commander at 4, and
    // the probe will wake up at 5. Looking in slot 2 for the sender would find it empty.
    probe->setProbeLogicalAddress(5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim.probeLogicalAddress(2), 5);
    EXPECT_FALSE(oprobeServer().isProbeKnown(4));
    EXPECT_EQ(oprobeServer().getBase(5, false), probe);
    EXPECT_EQ(probe->getLogicalAddress(), 5);
    EXPECT_EQ(calls, initialisation(5, true));
    EXPECT_EQ(sequences, std::vector<std::string>{"success -23 0"});
}

TEST_F(ProbeRegistryTest, FailureAtAnAddressNoCommanderHoldsEndsTheSendersSequence)
{
    onlyProbes({2});
    const auto probe = knownProbe(2, 0x0202);
    events->valid.insert(5);  // no initialisation at the new slot
    // Moved in the registry only: its commands still ask address 2.
    oprobeServer().changeLogicalProbe(2, 5);
    ASSERT_FALSE(oprobeServer().isProbeKnown(2));
    sim.setProbePresent(2, false);
    // Two commands with four sends each make eight frames at 200 ms. One error per command shows
    // that the first failure ends its sequence and lets the second start, although slot 2, the
    // address asked, is empty.
    const std::size_t from = sim.frames().size();
    probe->clearScreen();
    probe->clearScreen();
    // Each fails as for an absent probe, and the next one starts.
    ASSERT_TRUE(silentWrites(from, 8, 200));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sequences, (std::vector<std::string>{"error -50 0", "error -50 0"}));
    EXPECT_FALSE(probe->isBaseConnected());

    // The commander works again once the probe answers, and still asks address 2 while the
    // registry holds it at 5.
    sim.setProbePresent(2, true);
    probe->clearScreen();
    ASSERT_TRUE(settled());
    EXPECT_EQ(sequences.back(), "success -50 0");
    EXPECT_EQ(sim.frames().back().address, 2);
}

TEST_F(ProbeRegistryTest, ReceiverFrequenciesGoThroughTheBaseReset)
{
    sim.setMemoryWord(1, 0, 0, 0x0B0B);
    // One word holds both frequencies: 0x23 is receive 2 and transmit 3. Setting receive to 5 has
    // to keep the low digit, giving 0x53.
    sim.setMemoryWord(1, 0, 2, 0x23);
    base->requestConnection();
    base->requestStatus();
    ASSERT_TRUE(settled());
    const auto probe = knownProbe(0, 0x0C0C);
    probe->setReceiverFreqRx(0, 5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(base->getRxRadioFrequency(), 5);
    EXPECT_EQ(base->getTxRadioFrequency(), 3);
    EXPECT_EQ(sim.memoryWord(1, 0, 2), 0x53);
    EXPECT_EQ(sequences, std::vector<std::string>{"success -11 0"});

    // A change that fails: the probe's sequence goes on.
    probe->beginListCmds(30);
    probe->setReceiverFreqTx(0, 7);
    probe->clearScreen();
    probe->endListCmds();
    // The next frame is lost. Once it is out, the transmit error is sent to the serializer's
    // window directly; SendMessage returns after it is handled, so the failure needs no passing of
    // time.
    sim.dropFrames(1);
    const std::size_t from = sim.frames().size();
    probe->sendListCmds(30);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.frames().size() > from; }));
    win::SendMessage(serializer().getHwnd(), CmdSerializer::TransmitErrorMsg, 0, 0);
    ASSERT_TRUE(settled());
    // The list reports one success under its own number 30 although the frequency change in it
    // failed; the change and the screen command add no entries of their own.
    EXPECT_EQ(sequences, (std::vector<std::string>{"success -11 0", "success 30 0"}));
    EXPECT_EQ(sim.frames().back().layout, 'A');
    EXPECT_EQ(sim.frames().back().op, 0u) << "the screen was cleared after the failure";
}

TEST_F(ProbeRegistryTest, TwoByteRepliesOfAnotherLengthReachTheProbeFailures)
{
    const auto probe = knownProbe(1, 0x0101);
    struct Query {
        void (CmdSerializer::*gen)(unsigned char, BaseCmd&);
        std::function<unsigned()> read;
        const char* unset;  // the getter's message once the value is lost
    };
    unsigned char f1 = 0, f2 = 0;
    // Replies are handed to the routing directly, without the simulator. 0x5A splits into f1 = 5
    // and f2 = 10, and 5 * 16 + 10 is 0x5A again, so one expected value serves all the queries.
    const std::vector<Query> queries = {
        {&CmdSerializer::genCmdProbeGetFrequencies,
         [&] { probe->getProbeFrequencies(f1, f2); return f1 * 16u + f2; },
         "Frequencies must be initialized"},
        {&CmdSerializer::genCmdProbeGetTimeToAutonomy, [&] { return probe->getTimeToAutonomy(); },
         "Time before Autonomy must be initialized"},
        {&CmdSerializer::genCmdProbeGetLongPress, [&] { return probe->getLongPress(); },
         "Long Press must be initialized"},
        {&CmdSerializer::genCmdProbeGetTimeOutA, [&] { return probe->getTimeOutA(); },
         "Time Out A must be initialized"},
        {&CmdSerializer::genCmdProbeGetTimeOutB, [&] { return probe->getTimeOutB(); },
         "Time Out B must be initialized"},
        {&CmdSerializer::genCmdProbeGetTimeOutC, [&] { return probe->getTimeOutC(); },
         "Time Out C must be initialized"},
    };
    CSerialComManager& manager = CSerialComManager::getInstance();
    auto reply = [&](const std::vector<unsigned char>& bytes) {
        manager.ClearReceivedData();
        for (unsigned char b : bytes) manager.AddReceivedData(b);
    };
    for (const Query& q : queries) {
        BaseCmd cmd;
        (serializer().*q.gen)(1, cmd);
        SCOPED_TRACE(cmd.getId());
        // Two bytes, low one first. This good reply stores a value beforehand, so that the
        // throwing getter below proves that a reply of the wrong length discards the value and is
        // not just ignored.
        reply({0x5A, 0});
        CmdRouting::onFinalSuccess(serializer(), cmd, 0, 0);
        EXPECT_EQ(q.read(), 0x5Au);
        for (std::size_t length : {1u, 3u}) {
            reply(std::vector<unsigned char>(length, 0x11));
            CmdRouting::onFinalSuccess(serializer(), cmd, 0, 0);
            EXPECT_TRUE(raises<LineTalkError>([&] { q.read(); }, q.unset)) << length;
        }
    }
    // The physical address query: a wrong length makes the probe unknown.
    BaseCmd cmd;
    serializer().genCmdProbeGetPhysicalAddress(1, false, cmd);
    reply({1, 2, 3});
    CmdRouting::onFinalSuccess(serializer(), cmd, 0, 0);
    EXPECT_FALSE(probe->isProbeKnown());
    // The manager is a single shared instance, so leftover bytes would reach the next user of it.
    manager.ClearReceivedData();
}

TEST_F(ProbeRegistryTest, WakeUpIsRelayedOnlyForAConnectedRecord)
{
    const auto probe = knownProbe(2, 0x0202);
    calls.clear();
    // The record decides whether the user side hears of a wake-up; the probe itself counts as
    // connected either way.
    record->connected = false;
    probe->onWakeUp();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(probe->isBaseConnected());
    record->connected = true;
    probe->onWakeUp();
    EXPECT_EQ(calls, std::vector<std::string>{"wakeUp 2 1"});
}

TEST_F(ProbeRegistryTest, FailedInitialisationLeavesNothingUnderWay)
{
    events->define = [](unsigned char) { throw std::runtime_error("user side failed"); };
    // The exception passes through createBase, but the commander stays in its slot, so the
    // half-defined list has to be undone: none open, list 10 not kept, nothing queued.
    EXPECT_THROW(oprobeServer().createBase(2), std::runtime_error);
    const auto probe = oprobeServer().getBase(2, false);
    ASSERT_TRUE(probe);
    EXPECT_FALSE(probe->isListCmdsDefining());
    EXPECT_FALSE(probe->isListCmds(10));
    EXPECT_EQ(serializer().queueSize(), 0u);
    // The next event initialises it afresh.
    events->define = nullptr;
    giveRecords();
    calls.clear();
    probe->onReleaseButton();
    ASSERT_TRUE(settled());
    std::vector<std::string> expected = initialisation(2, true);
    // The button is relayed once initialisation has been started, while the wake-up waits for the
    // reply, so "release 2" lands at index 3, between initialize and wakeUp.
    expected.insert(expected.begin() + 3, "release 2");
    EXPECT_EQ(calls, expected);
}

}  // namespace
