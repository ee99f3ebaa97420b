/*
 * Checks a probe object in two ways. Some tests call its answer handlers directly, which fills or
 * clears the cached values without any traffic; the others send commands to a simulated probe and
 * look at its display, LEDs, memory and the reported sequences. A probe counts as known once its
 * physical address has been noted, and most commands and getters depend on that. As commands are
 * queued, settled() comes before each look at the simulator.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "serial/LineTalkError.h"
#include "serial/tests/ProbeOnSim.h"
#include "testing/TestSupport.h"

namespace {

using probetest::serializer;
using probetest::TestProbeRecord;
using testsupport::errorMessage;
using testsupport::raises;

// Adds counters over the operations the simulated probes have received. The counts run from the
// start of the test, so a later check expects the earlier total plus what is new.
class OmbrelProbeBaseTest : public probetest::ProbeOnSimTest {
protected:
    // Probe-side operations of group 3 with op `op` received by the probes.
    std::size_t opCount(std::uint32_t op) const
    {
        std::size_t n = 0;
        for (const auto& o : sim.probeOps()) n += o.op == op;
        return n;
    }
    // Point positions received: they travel as the position plus 3.
    std::size_t pointPositions() const
    {
        std::size_t n = 0;
        // Positions 0 to 12 therefore appear as ops 3 to 15.
        for (const auto& o : sim.probeOps()) n += o.op >= 3 && o.op <= 15;
        return n;
    }
    // A display line is always compared at its full 12 characters, so the expected strings are
    // padded with blanks.
    std::string line(std::uint8_t probe, std::uint8_t l) const { return sim.lcdLine(probe, l); }
};

TEST_F(OmbrelProbeBaseTest, UnknownProbeIsRefusedOutsideAListDefinition)
{
    OmbrelProbeBase probe(4);
    EXPECT_FALSE(probe.isProbeKnown());
    const std::size_t frames = sim.frames().size();
    EXPECT_TRUE(raises<LineTalkError>([&] { probe.requestProbeFrequencies(); }, "probe is unknown"));
    EXPECT_TRUE(raises<LineTalkError>([&] { probe.getTimeOutC(); }, "probe is unknown"));
    // While a list is being defined, nothing is sent, so the commands are accepted for a probe
    // that is not known yet. The unchanged frame count and the empty queue confirm it.
    probe.beginListCmds(20);
    probe.requestProbeFrequencies();
    probe.clearScreen();
    probe.endListCmds();
    EXPECT_TRUE(probe.isListCmds(20));
    EXPECT_EQ(serializer().queueSize(), 0u);
    EXPECT_EQ(sim.frames().size(), frames);
}

// Each cached value has a validity bit of its own: a success sets value and bit, a failure clears
// the bit, and the getter then throws the message of that value.
TEST_F(OmbrelProbeBaseTest, CachedValuesFollowTheirAnswersAndValidityBits)
{
    OmbrelProbeBase probe(4);
    probe.onGetPhysicalAddressSuccess(0x1234, false);
    EXPECT_TRUE(probe.isProbeKnown());
    EXPECT_EQ(probe.getProbePhysicalAddress(), 0x1234);
    EXPECT_EQ(probe.getLogicalAddress(), 4);
    struct Case {
        const char* message;
        std::function<int()> get;
        std::function<void()> succeed, fail;
        int value;
    };
    // The getters in the table capture these by reference and run in the loops below, so they must
    // live as long as the table.
    unsigned char f1 = 0, f2 = 0;
    // The rows use the handlers of both reads and writes, since either one makes a value valid.
    // Frequencies are folded into one int, 3 x 100 + 10 = 310, and 65535 checks that the largest
    // 16-bit value is not turned negative.
    const Case cases[] = {
        {"Frequencies must be initialized",
         [&] { probe.getProbeFrequencies(f1, f2); return f1 * 100 + f2; },
         [&] { probe.onGetFrequenciesSuccess(3, 10); }, [&] { probe.onGetFrequenciesFail(); }, 310},
        {"Time before Autonomy must be initialized", [&] { return int(probe.getTimeToAutonomy()); },
         [&] { probe.onGetTimeToAutonomySuccess(600); }, [&] { probe.onGetTimeToAutonomyFail(); },
         600},
        {"Long Press must be initialized", [&] { return int(probe.getLongPress()); },
         [&] { probe.onSetLongPressSuccess(7); }, [&] { probe.onGetLongPressFail(); }, 7},
        {"Time Out A must be initialized", [&] { return int(probe.getTimeOutA()); },
         [&] { probe.onGetTimeOutASuccess(11); }, [&] { probe.onGetTimeOutAFail(); }, 11},
        {"Time Out B must be initialized", [&] { return int(probe.getTimeOutB()); },
         [&] { probe.onSetTimeOutBSuccess(12); }, [&] { probe.onGetTimeOutBFail(); }, 12},
        {"Time Out C must be initialized", [&] { return int(probe.getTimeOutC()); },
         [&] { probe.onGetTimeOutCSuccess(65535); }, [&] { probe.onGetTimeOutCFail(); }, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_TRUE(raises<LineTalkError>([&] { c.get(); }, c.message));
        c.succeed();
        EXPECT_EQ(c.get(), c.value);
        c.fail();
        EXPECT_TRUE(raises<LineTalkError>([&] { c.get(); }, c.message));
        // Makes the value valid again, so that the lost address below has something to forget.
        c.succeed();
    }
    // A lost physical address forgets everything.
    probe.onGetPhysicalAddressFail(false);
    EXPECT_FALSE(probe.isProbeKnown());
    for (const auto& c : cases)
        EXPECT_TRUE(raises<LineTalkError>([&] { c.get(); }, "probe is unknown")) << c.message;

    probe.onSetPhysicalAddressSuccess(0x99);
    // Sets a value before the logical address is lost. Once the probe is known again, the getter
    // must refuse it, which shows that the value was really dropped and not just hidden behind the
    // unknown state.
    probe.onGetFrequenciesSuccess(1, 2);
    testsupport::LogCapture log("LineTalk");
    probe.onGetLogicalAddressFail();
    EXPECT_TRUE(log.has(40000, "Could not retrieve Probe Logical Address"));
    EXPECT_TRUE(raises<LineTalkError>([&] { probe.getLogicalAddress(); }, "probe is unknown"));
    probe.onSetPhysicalAddressSuccess(0x99);
    // The probe is known again by its physical address, but its logical address was lost and reads
    // 255 until a new one is noted.
    EXPECT_EQ(probe.getLogicalAddress(), 255);
    EXPECT_TRUE(raises<LineTalkError>([&] { probe.getProbeFrequencies(f1, f2); },
                                      "Frequencies must be initialized"));
}

TEST_F(OmbrelProbeBaseTest, PortIsCheckedAfterTheProbe)
{
    OmbrelProbeBase known(4), unknown(5);
    known.onGetPhysicalAddressSuccess(1, false);
    // The failed reset leaves the server without a port, the state the following calls need.
    EXPECT_TRUE(raises<LineTalkError>([&] { oeBaseServer().reset("NOPORT"); }, "invalid serial port"));
    // Both conditions are broken here, so the message tells which check comes first: the probe,
    // then the port.
    EXPECT_EQ(errorMessage([&] { unknown.clearScreen(); }), "probe is unknown");
    EXPECT_EQ(errorMessage([&] { known.clearScreen(); }), "serial port not initialized");
    EXPECT_EQ(errorMessage([&] { known.getLogicalAddress(); }), "serial port not initialized");
    // Reading stored data and asking for the connected probe do not require a known probe, so the
    // port is the first thing they complain about.
    EXPECT_EQ(errorMessage([&] { unknown.readStoredData(0, 2); }), "serial port not initialized");
    EXPECT_EQ(errorMessage([&] { unknown.getConnectedProbe(); }), "serial port not initialized");
    // The server is not owned by this test, so the port is put back before leaving.
    oeBaseServer().reset("COM1");
}

TEST_F(OmbrelProbeBaseTest, DisplayRefusalsQueueNothing)
{
    const auto probe = knownProbe(2, 0x0202);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Where several arguments are wrong, the message shows the order of the checks: line before
    // tab (9, 9), line before empty text (5, ""), and tab before point position (7, 13).
    const Case cases[] = {
        {[&] { probe->clearLineFrom(5, 0); }, "invalid line"},
        {[&] { probe->clearLineFrom(4, 5); }, "invalid tab"},
        {[&] { probe->clearLineUpTo(9, 9); }, "invalid line"},
        {[&] { probe->displayString(0, 4, "abc"); }, "invalid tab"},
        {[&] { probe->displayString(5, 0, ""); }, "invalid line"},
        {[&] { probe->displayString(0, 0, ""); }, "empty string"},
        {[&] { probe->displayStringIdx(0, 5, 1); }, "invalid tab"},
        {[&] { probe->displayNumVal(0, 0, 1, 13); }, "Incorrect Point Position"},
        {[&] { probe->displayNumVal(0, 7, 1, 13); }, "invalid tab"},
    };
    const std::size_t frames = sim.frames().size();
    for (const auto& c : cases) {
        EXPECT_EQ(errorMessage(c.call), c.message);
        EXPECT_EQ(serializer().queueSize(), 0u) << c.message;
    }
    EXPECT_EQ(sim.frames().size(), frames);
    probe->clearLineFrom(4, 4);
    probe->displayNumVal(0, 0, 1, 12);
    EXPECT_TRUE(settled());
}

TEST_F(OmbrelProbeBaseTest, DisplayShowsTextNumbersAndClearsOnTheProbe)
{
    const auto probe = knownProbe(2, 0x0202);
    probe->clearScreen();
    // A tab is three characters wide, so tab 1 starts at column 3 and leaves 12 - 3 = 9 places.
    // The text is cut to "HELLO WOR" and not refused.
    probe->displayString(1, 1, "HELLO WORLD!");  // nine characters fit from tab 1
    probe->displayString(0, 0, "AB");
    ASSERT_TRUE(settled());
    EXPECT_EQ(line(2, 1), "   HELLO WOR");
    EXPECT_EQ(line(2, 0), "AB          ");

    // The last argument is the number of decimals: 12345 with 2 shows 123.45, and 7 with 2 is
    // filled up with zeros to 0.07.
    probe->displayNumVal(2, 0, 12345, 2);
    probe->displayNumVal(3, 0, 7, 2);
    ASSERT_TRUE(settled());
    EXPECT_EQ(pointPositions(), 1u) << "the position goes with the first number only";
    EXPECT_EQ(line(2, 2), "123.45      ");
    EXPECT_EQ(line(2, 3), "0.07        ");
    probe->displayNumVal(3, 2, 5, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(pointPositions(), 2u) << "a new position is sent again";
    EXPECT_EQ(line(2, 3), "0.07  5     ");

    // Tab 2 is column 6, so columns 0 to 5 stay and "HELLO WOR" shrinks to "HEL". The next call
    // clears columns 0 to 2, before tab 1, which leaves the 7 of "0.07".
    probe->clearLineFrom(1, 2);
    probe->clearLineUpTo(3, 1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(line(2, 1), "   HEL      ");
    EXPECT_EQ(line(2, 3), "   7  5     ");
    probe->clearScreen();
    ASSERT_TRUE(settled());
    for (std::uint8_t l = 0; l < 5; ++l) EXPECT_EQ(line(2, l), std::string(12, ' '));
    // Nine calls give nine reports. A point position sent along with a number belongs to that
    // number's sequence and gets no report of its own.
    EXPECT_EQ(sequences, (std::vector<std::string>{
                             "success -50 0", "success -47 0", "success -47 0", "success -45 0",
                             "success -45 0", "success -45 0", "success -49 0", "success -48 0",
                             "success -50 0"}));
}

TEST_F(OmbrelProbeBaseTest, LedsAndButtonsSwitch)
{
    const auto probe = knownProbe(3, 0x0303);
    probe->setProbeLED(true, true, 5000);
    ASSERT_TRUE(settled());
    // The first argument of setProbeLED selects the LED and the second switches it. The simulator
    // names the LEDs the other way round: the one selected with true is found under false.
    EXPECT_TRUE(sim.ledOn(3, false));
    EXPECT_FALSE(sim.ledOn(3, true));
    probe->setProbeLED(false, true, 5000);
    probe->setProbeLED(true, false, 0);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sim.ledOn(3, true));
    EXPECT_FALSE(sim.ledOn(3, false));
    probe->setProbeLED(false, false, 0);
    probe->enableProbeButtons(true);
    probe->enableProbeButtons(false);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(sim.ledOn(3, true));
    EXPECT_EQ(opCount(128), 1u);
    EXPECT_EQ(opCount(129), 1u);
}

TEST_F(OmbrelProbeBaseTest, SettingsAreWrittenAndReadBack)
{
    const auto probe = knownProbe(1, 0x0101);
    probe->setProbeFrequencies(3, 26);
    probe->setTimeOutA(40);
    probe->setLongPress(6);
    ASSERT_TRUE(settled());
    // Only the low four bits of the second frequency fit into the word: 26 mod 16 = 10, and 48 +
    // 10 = 58. The cache keeps the same 10, so it agrees with the probe.
    EXPECT_EQ(sim.memoryWord(0, 1, 2), 58) << "3 x 16 + 26 mod 16";
    EXPECT_EQ(sim.memoryWord(0, 1, 64), 40);
    EXPECT_EQ(sim.memoryWord(0, 1, 20), 6);
    unsigned char f1 = 0, f2 = 0;
    probe->getProbeFrequencies(f1, f2);
    EXPECT_EQ(f1, 3);
    EXPECT_EQ(f2, 10);
    EXPECT_EQ(probe->getTimeOutA(), 40);
    EXPECT_EQ(probe->getLongPress(), 6);

    // Changes the memory behind the object's back; the getters follow only after the matching
    // requests have been answered. 0x5A splits into 5 and 10.
    sim.setMemoryWord(0, 1, 2, 0x5A);
    sim.setMemoryWord(0, 1, 18, 900);
    sim.setMemoryWord(0, 1, 66, 321);
    sim.setMemoryWord(0, 1, 68, 654);
    probe->requestProbeFrequencies();
    probe->requestTimeToAutonomy();
    probe->requestTimeOutB();
    probe->requestTimeOutC();
    probe->requestProbeLogicalAddress();
    ASSERT_TRUE(settled());
    probe->getProbeFrequencies(f1, f2);
    EXPECT_EQ(f1 * 16 + f2, 0x5A);
    EXPECT_EQ(probe->getTimeToAutonomy(), 900);
    EXPECT_EQ(probe->getTimeOutB(), 321);
    EXPECT_EQ(probe->getTimeOutC(), 654);
    EXPECT_EQ(probe->getLogicalAddress(), 1);
}

TEST_F(OmbrelProbeBaseTest, StoredDataIsReadAndWrittenByItem)
{
    const auto probe = knownProbe(2, 0x0202);
    EXPECT_EQ(record->physical, 0x0202) << "the record took note of the address";
    // Item 2 at offset 8 of the data area, which starts at 172.
    sim.setMemoryWord(0, 2, 180, 0x5678);
    sim.setMemoryWord(0, 2, 182, 0x1234);
    probe->readStoredData(TestProbeRecord::Length);
    ASSERT_TRUE(settled());
    EXPECT_EQ(record->length, 0x12345678u);
    const auto read = sim.frames().back();
    EXPECT_EQ(read.memoryAddress, 180);
    EXPECT_TRUE(read.read);

    // Plain offsets leave the record alone.
    sim.setMemoryWord(0, 2, 180, 0);
    probe->readStoredData(8, 4);
    ASSERT_TRUE(settled());
    EXPECT_EQ(record->length, 0x12345678u);

    TestProbeRecord other;
    other.name = "abcdefgh";
    probe->writeStoredData(TestProbeRecord::Name, other);
    ASSERT_TRUE(settled());
    // Two characters share a word, the first one in the low byte. The eight characters fill the
    // words from 184 to 190.
    EXPECT_EQ(sim.memoryWord(0, 2, 184), 'b' << 8 | 'a');
    EXPECT_EQ(sim.memoryWord(0, 2, 190), 'h' << 8 | 'g');
    EXPECT_EQ(record->name, "abcdefgh") << "the record holds what was written";
    // The last number is the item: 2 for the length, 3 for the name, and 0 for the read by plain
    // offset.
    EXPECT_EQ(sequences, (std::vector<std::string>{"success -89 2", "success -89 0",
                                                   "success -88 3"}));

    TestProbeRecord copy;
    probe->getStoredData(copy);
    EXPECT_EQ(copy.name, "abcdefgh");
    // An empty handle takes the record away. Without it an item number cannot be turned into an
    // offset, so calls that work by item are refused.
    probe->setProbeStoredData({});
    EXPECT_TRUE(raises<LineTalkError>([&] { probe->readStoredData(TestProbeRecord::Name); },
                                      "Stored Data must be defined"));
    EXPECT_TRUE(raises<LineTalkError>([&] { probe->displayStringIdx(0, 0, 1); },
                                      "Stored Data must be defined"));
}

TEST_F(OmbrelProbeBaseTest, EventsAreRelayedWithTheCurrentAddress)
{
    OmbrelProbeBase probe(4);
    probe.onSetLogicalAddressSuccess(5);
    // Does not take effect at once: the events below still carry 5, and 6 appears only after the
    // wake-up.
    probe.setLogicalAddress(6);
    EXPECT_TRUE(probe.isBaseConnected());
    calls.clear();
    probe.onShutdown();
    // A shutdown marks the probe as disconnected, and the next button event marks it as connected
    // again.
    EXPECT_FALSE(probe.isBaseConnected());
    probe.onButtonEventClick(2);
    EXPECT_TRUE(probe.isBaseConnected());
    // Not known: the wake-up moves the current address but is not relayed.
    probe.onWakeUp();
    probe.onNextButton();
    // Button events first ask the callback whether the address is valid and are then relayed with
    // it; the shutdown is relayed without that question.
    EXPECT_EQ(calls, (std::vector<std::string>{"shutdown 5", "isValid 5", "click 5 2",
                                               "isValid 6", "next 6"}));
}

}  // namespace
