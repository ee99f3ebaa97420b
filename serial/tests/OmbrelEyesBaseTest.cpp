/*
 * Runs a base object against a simulated unit and checks it from three sides: the reports its
 * callback receives, the values its getters return from the cache, and the frames and memory words
 * that reached the simulator. Commands only queue work, so a test calls settled() to let the
 * answers come in before it compares anything. Time moves only when a test advances the clock,
 * which makes the moment of a timer tick or of a repeated frame exact. A setter builds its word on
 * values learned earlier, so many tests first configure the unit and start the base, or reset it
 * to learn its firmware version.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/Faults.h"
#include "serial/LineTalkError.h"
#include "serial/tests/EyesOnSim.h"
#include "serial/tests/StoredDataSamples.h"
#include "testing/TestSupport.h"

namespace {

using eyestest::Report;
using eyestest::serializer;
using testsupport::raises;

// Adds nothing to the shared fixture, which brings sim, base, reports and clock. The derived class
// gives these tests a suite name of their own, since gtest names the suite after the class passed
// to TEST_F.
class OmbrelEyesBaseTest : public eyestest::EyesOnSimTest {};

// Gives the bytes a unit would hold for the record. get() receives a bare pointer and no length,
// so the buffer must already have the packet size of the same data type.
std::vector<std::uint8_t> eyesImage(const osc::BaseStoredData& record)
{
    std::vector<std::uint8_t> bytes(osc::BaseStoredData::getPacketSize(osc::AllData));
    record.get(osc::AllData, bytes.data());
    return bytes;
}

TEST_F(OmbrelEyesBaseTest, StartOfAUnitFillsTheCacheFromItsWordsAndMemory)
{
    using namespace eyestest;
    // The second argument comes back as the firmware version once the reset is answered: 22 here
    // and 22 from getFirmwareVersion() below.
    sim.setResetAnswer(0, 22, 0x5A);
    // The width word holds four times the width (80 for 20) and the period word a quarter of the
    // period (25 for 100). The getters must undo both scalings.
    configure(0, 4660, 1, 0, kAlways | kMaster | kRadio | kMeasure | kNotOneShot, 2, 20 * 4,
              100 / 4);
    const osc::BaseStoredData record = samples::fullRecord();
    sim.setStoredData(0, eyesImage(record));

    start(*base);
    base->readStoredData(osc::AllData);
    // An ASSERT, not an EXPECT: if the queue did not run dry, the cache would be half filled and
    // each check below would fail for the wrong reason.
    ASSERT_TRUE(settled());

    // Reports arrive in the order the commands were queued. The third field repeats the data type
    // passed to readStoredData and is 0 for commands without one.
    EXPECT_EQ(reports, (std::vector<Report>{{"success", -99, 0},
                                            {"success", -79, 0},
                                            {"success", -98, 0},
                                            {"success", -89, osc::AllData}}));
    EXPECT_EQ(base->getPhysicalAddress(), 4660);
    EXPECT_EQ(base->getFirmwareVersion(), 22);
    EXPECT_EQ(base->getCountryCode(), OmbrelEyesBase::Country2);
    EXPECT_EQ(base->getRxRadioFrequency(), 1);
    EXPECT_EQ(base->getTxRadioFrequency(), 0);
    EXPECT_TRUE(base->getDefaultMasterBase());
    EXPECT_TRUE(base->isRadioActive());
    EXPECT_TRUE(base->getDefaultMeasureMode());
    // The bit has the inverse sense of the getter: kNotOneShot is set in the status word, so the
    // shot mode reads false. Leaving the bit out makes it true.
    EXPECT_FALSE(base->getDefaultShotMode());
    EXPECT_FALSE(base->isInterruptionModeActive());
    // The reset made the defaults the values in force.
    EXPECT_TRUE(base->isBaseMaster());
    EXPECT_TRUE(base->isMeasureModeActive());
    EXPECT_FALSE(base->getShotMode());
    EXPECT_EQ(base->getDefaultFlashPulseWidth(), 20u);
    EXPECT_EQ(base->getFlashPulseWidth(), 20u);
    EXPECT_EQ(base->getDefaultFlashPeriod(), 100u);
    EXPECT_TRUE(base->isBaseConnected());
    osc::BaseStoredData cached;
    base->getStoredData(cached);
    samples::expectSameRecord(cached, record);
}

// Both old-layout reads must end in the new-layout cache. The expected record is built with
// setFromOld, so the test shows that the cache holds what that conversion gives; it does not check
// the conversion itself.
TEST_F(OmbrelEyesBaseTest, OldLayoutIsMigratedIntoTheCache)
{
    const osc::BaseStoredDataOld old = samples::fullOldRecord();
    std::vector<std::uint8_t> bytes(osc::BaseStoredDataOld::getPacketSize(osc::AllDataOld));
    old.get(osc::AllDataOld, bytes.data());
    sim.setStoredData(0, bytes);
    base->readStoredDataOld(osc::VersionIdOld);
    base->readStoredDataOld(osc::AllDataOld);
    ASSERT_TRUE(settled());
    // The third field is the old data type asked for, in call order: 29 for VersionIdOld, then 28
    // for AllDataOld.
    EXPECT_EQ(reports, (std::vector<Report>{{"success", -63, 29}, {"success", -63, 28}}));
    osc::BaseStoredData expected;
    // setFromOld takes a pointer to a non-const record, and old is const, hence the copy.
    osc::BaseStoredDataOld copy = old;
    expected.setFromOld(osc::AllDataOld, &copy);
    osc::BaseStoredData cached;
    base->getStoredData(cached);
    samples::expectSameRecord(cached, expected);
}

TEST_F(OmbrelEyesBaseTest, RawReadsLeaveTheCacheAndWritesReachTheUnit)
{
    const osc::BaseStoredData record = samples::fullRecord();
    const unsigned size = osc::BaseStoredData::getPacketSize(osc::CamGUIDs);
    const unsigned offset = osc::BaseStoredData::getOffset(osc::CamGUIDs);
    base->writeStoredData(osc::CamGUIDs, record);
    ASSERT_TRUE(settled());
    // The simulator returns its stored bytes from the start of the area up to the end of the item,
    // so the item is the tail that begins at offset.
    const std::vector<std::uint8_t> all = sim.storedData(0, offset + size);
    std::vector<std::uint8_t> expected(size);
    record.get(osc::CamGUIDs, expected.data());
    EXPECT_EQ(std::vector<std::uint8_t>(all.begin() + offset, all.end()), expected);
    osc::BaseStoredData cached;
    base->getStoredData(cached);
    // Nothing was read back in this test: the successful write alone put the item into the cache.
    EXPECT_TRUE(cached.isInitialized(osc::CamGUIDs));

    // A raw read hands its bytes to the callback only.
    std::vector<unsigned char> seen;
    // Stands in for the recorder and copies the bytes of the command being reported. They go into
    // a vector of the test, so they can be compared after the callback has returned. If no data is
    // handed over, seen stays empty and the comparison below fails.
    struct Taker : OmbrelEyesBaseCB {
        OmbrelEyesBase* unit = nullptr;
        std::vector<unsigned char>* seen = nullptr;
        using OmbrelEyesBaseCB::onCmdSuccessful;
        void onCmdSuccessful(int, osc::BaseDataType) override
        {
            std::uint32_t o = 0, s = 0;
            // Both arguments are filled by the call; s is the number of bytes that may be copied
            // from data.
            const unsigned char* data = unit->getCurDataCmd(o, s);
            if (data) seen->assign(data, data + s);
        }
    };
    auto* taker = new Taker;
    taker->unit = base;
    taker->seen = &seen;
    base->setEventsCB(taker);
    // The write above left the item initialized in the cache. Emptying the cache first is what
    // gives the last check its meaning: an initialized item could then only come from the raw
    // read.
    base->setStoredData(osc::BaseStoredData());
    base->readStoredData(offset, size);
    ASSERT_TRUE(settled());
    EXPECT_EQ(seen, std::vector<unsigned char>(expected.begin(), expected.end()));
    base->getStoredData(cached);
    EXPECT_FALSE(cached.isInitialized(osc::CamGUIDs));
}

// Several setters change bits of one status word, so each must start from the right earlier word.
// Inside a list that is the word left by the setter before it; outside, it is the cache.
TEST_F(OmbrelEyesBaseTest, StatusRegistersAccumulateInsideAList)
{
    using namespace eyestest;
    configure(0, 7, 0, 0, kAlways, 0, 80, 25);
    start(*base);
    // Drops the reports of start(), so that the list's single report can be compared exactly.
    reports.clear();
    base->beginListCmds(5);
    base->setRadioActive(true);
    base->setDefaultShotMode(false);
    base->endListCmds();
    // Outside a list, the cache is where each setter starts.
    EXPECT_FALSE(base->isRadioActive());
    // Defining the list sent nothing, as the check above shows; the words go out and the cache
    // changes only with this call.
    base->sendListCmds(5);
    ASSERT_TRUE(settled());
    // Had the second setter started from the cache, its word would be kAlways | kNotOneShot and
    // would switch the radio off again. It carries kRadio because it builds on the first word of
    // the list.
    EXPECT_EQ(writesOf(6), (std::vector<std::uint16_t>{kAlways | kRadio,
                                                       kAlways | kRadio | kNotOneShot}));
    // A list reports once as a whole, under its own number 5, however many commands it holds.
    EXPECT_EQ(reports, (std::vector<Report>{{"success", 5, 0}}));
    EXPECT_EQ(sim.memoryWord(1, 0, 6), kAlways | kRadio | kNotOneShot);
    EXPECT_TRUE(base->isRadioActive());
    EXPECT_FALSE(base->getDefaultShotMode());
    EXPECT_FALSE(base->getShotMode());  // the reset put the default in force

    // Two setters in a row outside a list both start from the cache.
    base->setInterruptionModeActive(true);
    // Queued before the answer to the previous setter has reached the cache, so this word is built
    // without kInterruption. It is the last one written, and interruption mode therefore ends up
    // false.
    base->setDefaultMeasureMode(true);
    ASSERT_TRUE(settled());
    const auto writes = writesOf(6);
    // Two writes came from the list and two from the setters. The ASSERT keeps the indexes 2 and 3
    // below within range.
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[2], kAlways | kRadio | kNotOneShot | kInterruption);
    EXPECT_EQ(writes[3], kAlways | kRadio | kNotOneShot | kMeasure);
    EXPECT_FALSE(base->isInterruptionModeActive());
    EXPECT_TRUE(base->getDefaultMeasureMode());
}

TEST_F(OmbrelEyesBaseTest, ConfigurationWritesSettleOnTheResetAndTheCacheFollows)
{
    using namespace eyestest;
    // The receive frequency starts at 2 and the transmit frequency at 3, so both setters below
    // make a visible change.
    configure(0, 0x1234, 2, 3, kAlways, 0, 80, 25);
    start(*base);
    reports.clear();
    base->setCountryCode(1);
    base->setDefaultFlashPeriod(200);
    base->setRxRadioFrequency(7);
    ASSERT_TRUE(settled());
    // Sent only after the receive frequency has settled, so the cache already holds 7 when the two
    // frequencies are put into one word.
    base->setTxRadioFrequency(4);
    ASSERT_TRUE(settled());
    EXPECT_EQ(reports, (std::vector<Report>{
                           {"success", -87, 0}, {"success", -85, 0}, {"success", -84, 0},
                           {"success", -84, 0}}));
    EXPECT_EQ(base->getCountryCode(), OmbrelEyesBase::Country1);
    EXPECT_EQ(base->getDefaultFlashPeriod(), 200u);
    EXPECT_EQ(base->getRxRadioFrequency(), 7);
    EXPECT_EQ(base->getTxRadioFrequency(), 4);
    EXPECT_EQ(sim.memoryWord(1, 0, 16), 1);
    // The period is stored in quarters, 200 / 4 = 50, the same scaling as at the start of a unit.
    EXPECT_EQ(sim.memoryWord(1, 0, 50), 50);
    // Both frequencies share one word, receive in the high four bits and transmit in the low four:
    // 7 x 16 + 4 = 0x74.
    EXPECT_EQ(sim.memoryWord(1, 0, 2), 0x74);
    // The frequency packets went to every base.
    std::size_t radio = 0;
    // The mask has one bit for each logical address, so 0xFF names all eight. Each matching frame
    // adds 1, as true converts to 1.
    for (const auto& f : sim.frames()) radio += f.layout == 'E' && f.mask == 0xFF;
    EXPECT_EQ(radio, 2u);

    // The radio packet is taken by the unit of the physical address it carries.
    base->setPhysicalAddress(0x4321);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim.memoryWord(1, 0, 0), 0x4321);
    EXPECT_EQ(base->getPhysicalAddress(), 0x4321);
    // Gives a second unit the neighbouring address 0x4322. It sees the same broadcast but must
    // leave it alone, so its frequency word stays 0, while the first unit goes to 1 x 16 + 4 =
    // 0x14.
    sim.setMemoryWord(1, 1, 0, 0x4321 + 1);
    base->setRxRadioFrequency(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim.memoryWord(1, 0, 2), 0x14);
    EXPECT_EQ(sim.memoryWord(1, 1, 2), 0);

    EXPECT_TRUE(raises<LineTalkError>([&] { base->setCountryCode(4); }, "invalid country code"));
}

// The width travels as a count of units whose length depends on the firmware version, and the
// getter returns count times unit, not the width asked for.
TEST_F(OmbrelEyesBaseTest, FlashPulseWidthFollowsTheFirmwareUnit)
{
    struct Row {
        std::uint8_t firmware;
        std::uint32_t width;
        unsigned count;
        std::uint32_t recorded;
    };
    // The units follow from the rows: 1000 / 200 = 5 for version 20, 1000 / 50 = 20 for version
    // 22, and 960 / 3 = 320 for version 25. A remainder is dropped, so 1000 becomes 3 x 320 = 960.
    // A width below one unit is raised to one: 2 becomes 5.
    const Row rows[] = {{20, 1000, 200, 1000}, {22, 1000, 50, 1000}, {25, 1000, 3, 960},
                        {20, 2, 1, 5}};
    for (const Row& r : rows) {
        // The cast matters for the message: a std::uint8_t would be streamed as a character, not
        // as a number.
        SCOPED_TRACE(::testing::Message() << "firmware " << unsigned(r.firmware) << " width "
                                          << r.width);
        // The version is learned from the answer to a reset, so each row sets the answer, resets
        // and settles before it sets the width.
        sim.setResetAnswer(0, r.firmware, 0);
        base->softwareReset();
        ASSERT_TRUE(settled());
        base->setFlashPulseWidth(r.width);
        ASSERT_TRUE(settled());
        EXPECT_EQ(sim.unitState(0).pulseCount, r.count);
        EXPECT_EQ(base->getFlashPulseWidth(), r.recorded);
    }
    sim.setResetAnswer(0, 22, 0);
    base->softwareReset();
    ASSERT_TRUE(settled());
    // The count may go up to 255, which makes 255 x 20 = 5100 the longest width for version 22.
    // 6000 is refused at the call itself, before anything is queued.
    EXPECT_TRUE(raises<LineTalkError>([&] { base->setFlashPulseWidth(6000); },
                                      "pulse width (6000 \xC2\xB5s) cannot exceed 255 x 20 \xC2\xB5s"));
    sim.setResetAnswer(0, 23, 0);
    base->softwareReset();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(raises<LineTalkError>([&] { base->setFlashPulseWidth(1000); },
                                      "command not supported by this firmware version"));
    // It is the 5 of the last row. The defaults were never read in this test, so the later resets
    // had none to put in force, and the refused calls recorded nothing.
    EXPECT_EQ(base->getFlashPulseWidth(), 5u);  // the last width in force
}

TEST_F(OmbrelEyesBaseTest, DefaultWidthOfNewerFirmwareGoesInUnitsOf32)
{
    // Without a version the unit of the width is not known, so the word cannot be computed and the
    // call is refused.
    EXPECT_TRUE(raises<LineTalkError>([&] { base->setDefaultFlashPulseWidth(640); },
                                      "firmware version was not read from base board"));
    sim.setResetAnswer(0, 25, 0);
    base->softwareReset();
    ASSERT_TRUE(settled());
    base->setDefaultFlashPulseWidth(640);
    ASSERT_TRUE(settled());
    // 640 / 32 = 20 units, and the word holds four times that, 80. The same word stood for a width
    // of 20 with version 22 in the first test, so it means nothing without the version.
    EXPECT_EQ(writesOf(48), (std::vector<std::uint16_t>{20 * 4}));
    EXPECT_EQ(base->getDefaultFlashPulseWidth(), 640u);
    EXPECT_EQ(base->getFlashPulseWidth(), 640u);
    // Reads the word back from the unit. The way back must use the same unit, 80 / 4 x 32 = 640;
    // otherwise the cached value would change here.
    base->requestStatus();
    ASSERT_TRUE(settled());
    EXPECT_EQ(base->getDefaultFlashPulseWidth(), 640u);
}

// A logical address is part of the timer ids and of the server's index, so changing it must stop
// the timers, drop the lists and move the object to its new place.
TEST_F(OmbrelEyesBaseTest, LogicalAddressMovesTheUnitStopsItsTimersAndClearsItsLists)
{
    base->beginListCmds(3);
    base->switchOnCameras();
    base->endListCmds();
    base->readCam0Temperature(500);
    base->readCamTemperatureBurst(1, 1000, 2, 100);
    ASSERT_TRUE(settled());
    // The base has address 0, so the ids are the bare starts of their ranges: 8 for readings of
    // camera 0 and 32 for bursts of camera 1.
    EXPECT_TRUE(serializer().isTimerRegistered(8));
    EXPECT_TRUE(serializer().isTimerRegistered(32));

    oeBaseServer().createBase(2);
    EXPECT_TRUE(raises<LineTalkError>([&] { base->writeLogicalAddress(2); },
                                      "a base with the same logical address already exists"));
    EXPECT_TRUE(raises<LineTalkError>([&] { base->writeLogicalAddress(8); },
                                      "invalid logical address (must be lower than 8)"));
    base->beginListCmds(4);
    // The refusal leaves the list definition open: the trigger that follows is still added to list
    // 4.
    EXPECT_TRUE(raises<LineTalkError>([&] { base->writeLogicalAddress(5); },
                                      "this cmd cannot be inserted in a sequence"));
    base->softwareTrigger();
    base->endListCmds();

    reports.clear();
    base->writeLogicalAddress(5);
    // Checked before settled(): timers and lists go at the call itself, not when the unit answers.
    EXPECT_FALSE(serializer().isTimerRegistered(8));
    EXPECT_FALSE(serializer().isTimerRegistered(32));
    EXPECT_FALSE(base->isListCmds(3));
    EXPECT_FALSE(base->isListCmds(4));
    ASSERT_TRUE(settled());
    EXPECT_EQ(reports, (std::vector<Report>{{"success", -51, 0}}));
    EXPECT_EQ(sim.logicalAddress(0), 5);
    EXPECT_EQ(base->getLogicalAddress(), 5);
    EXPECT_FALSE(oeBaseServer().baseExists(0));
    // The same object now sits under the new address, so the pointer held by the test stays valid.
    EXPECT_EQ(&oeBaseServer().getBase(5), base);

    // The unit answers at its new address; to its own address it may write again.
    const std::size_t before = sim.frames().size();
    base->softwareTrigger();
    base->writeLogicalAddress(5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim.frames()[before].mask, 1u << 5);
    // Just the trigger sent directly counts. The one put in list 4 went away with the list and
    // never reached the unit.
    EXPECT_EQ(sim.unitState(0).triggers, 1u);
    EXPECT_EQ(reports.back(), (Report{"success", -51, 0}));
    EXPECT_EQ(sim.logicalAddress(0), 5);
}

// A reset of the port ends the command in progress with its error; the
// next command is answered on the new line.
TEST_F(OmbrelEyesBaseTest, PortResetDropsTheCommandInProgressWithItsError)
{
    // The frame reaches the simulator but gets no answer, which keeps the command in progress for
    // the reset to end.
    sim.dropFrames(1);
    base->switchOnCameras();
    // Waits until the frame is out. A reset before that would meet a command that is still queued,
    // which is not the case under test.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.frames().size() >= 1; }));
    oeBaseServer().reset("COM1");
    // No messages are pumped in between, so the error is reported from within reset().
    EXPECT_EQ(reports, (std::vector<Report>{{"error", -81, 0}}));
    EXPECT_EQ(serializer().queueSize(), 0u);
    // An unanswered frame is repeated after 200 ms, so without the reset a second frame would show
    // up here.
    clock.advance(200);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim.frames().size(), 1u) << "the step is not repeated after the reset";
    base->softwareTrigger();
    ASSERT_TRUE(settled());
    EXPECT_EQ(reports.back(), (Report{"success", -83, 0}));
}

TEST_F(OmbrelEyesBaseTest, HardwareResetUpdatesTheCacheAndTellsTheCallbackIfAny)
{
    using namespace eyestest;
    configure(0, 1, 0, 0, kAlways | kMaster, 0, 80, 25);
    sim.setResetAnswer(0, 20, 0);
    start(*base);
    // Makes the value in force differ from the default, which is one-shot because kNotOneShot is
    // missing above. Otherwise the return to the default could not be seen.
    base->setShotMode(false);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(base->getShotMode());
    EXPECT_FALSE(sim.unitState(0).oneShot);
    reports.clear();

    base->setEventsCB(nullptr);
    sim.setResetAnswer(0, 22, 0);
    sim.hardwareReset(0);
    // With no callback set, the version going from 20 to 22 is the sign that the reset has been
    // handled.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return base->getFirmwareVersion() == 22; }));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(base->getDefaultShotMode());
    EXPECT_TRUE(base->getShotMode());  // back to the default
    EXPECT_EQ(serializer().queueSize(), 0u);

    base->setEventsCB(new eyestest::Recorder(reports));
    sim.hardwareReset(0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{"hardwareReset", 0, 0}}));
}

TEST_F(OmbrelEyesBaseTest, CommandsNeedTheValuesTheyBuildOn)
{
    EXPECT_TRUE(raises<LineTalkError>([&] { base->setRadioActive(true); },
                                      "you have to call requestConnection method before"));
    EXPECT_TRUE(raises<LineTalkError>([&] { base->setRxRadioFrequency(1); },
                                      "you have to call requestConnection method before"));
    EXPECT_TRUE(raises<LineTalkError>([&] { base->getFirmwareVersion(); },
                                      "you have to reset the baseboard before"));
    EXPECT_TRUE(raises<LineTalkError>([&] { base->getShotMode(); }, "unknown shot mode"));
    EXPECT_TRUE(raises<LineTalkError>([&] { base->getFlashPulseWidth(); },
                                      "unknown flash pulse width"));
    // Asking for an unknown version throws, while the question whether it is supported is answered
    // with true.
    EXPECT_TRUE(base->isFirmwareVersionSupported());
    // Starts with an entry in it: a size of exactly 10 afterwards shows that the call replaces the
    // contents and does not append to them.
    std::vector<std::string> frequencies{"x"};
    OmbrelEyesBase::getAvailableFrequencies(3, frequencies);
    ASSERT_EQ(frequencies.size(), 10u);
    EXPECT_EQ(frequencies[8], "419.075");
    EXPECT_TRUE(raises<LineTalkError>(
        [&] { OmbrelEyesBase::getAvailableFrequencies(4, frequencies); }, "invalid country code"));
}

// Temperatures.

TEST_F(OmbrelEyesBaseTest, PeriodicReadingsEvery500ms)
{
    sim.queueTemperatures(0, {230, 231, 232, 233});
    base->readCam0Temperature(500);
    ASSERT_TRUE(settled());
    EXPECT_EQ(base->getTemperatureCam0(), 230);
    const std::size_t once = sim.frames().size();
    // One millisecond short of the period nothing may be sent; the next one brings the tick.
    clock.advance(499);
    win::pumpMessages();
    EXPECT_EQ(sim.frames().size(), once);
    clock.advance(1);
    // The tick has to put its command into the queue first, so the test waits for the frame before
    // it calls settled().
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.frames().size() > once; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(base->getTemperatureCam0(), 231);
    clock.advance(500);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.frames().size() > once + 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(base->getTemperatureCam0(), 232);
    base->stopReadingCam0Temperature();
    // Four periods pass without a frame, and the last reading, 232, stays available after the
    // stop.
    clock.advance(2000);
    win::pumpMessages();
    EXPECT_EQ(sim.frames().size(), once + 2);
    EXPECT_EQ(base->getTemperatureCam0(), 232);
    EXPECT_TRUE(raises<LineTalkError>([&] { base->getTemperatureCam1(); },
                                      "you have to call readCamsTemperature method before"));
    // One reading, no timer.
    base->readCam1Temperature(0);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(serializer().isTimerRegistered(16));
}

TEST_F(OmbrelEyesBaseTest, TimerIdsCarryTheLogicalAddress)
{
    OmbrelEyesBase& third = oeBaseServer().createBase(3);
    third.readCam0Temperature(500);
    third.readCam1Temperature(500);
    third.readCamTemperatureBurst(0, 1000, 1, 100);
    third.readCamTemperatureBurst(1, 1000, 1, 100);
    ASSERT_TRUE(settled());
    // An id is the start of a range plus the logical address: 8, 16, 24 and 32 plus 3. Addresses
    // go up to 7, so ranges eight apart never overlap.
    for (unsigned id : {11u, 19u, 27u, 35u}) EXPECT_TRUE(serializer().isTimerRegistered(id)) << id;
    third.stopReadingCam0Temperature();
    third.stopReadingCam1Temperature();
    third.stopReadingCamBurstTemperature(0);
    third.stopReadingCamBurstTemperature(1);
    for (unsigned id : {11u, 19u, 27u, 35u}) EXPECT_FALSE(serializer().isTimerRegistered(id)) << id;
}

TEST_F(OmbrelEyesBaseTest, BurstsGiveTheMeanOfTheUnitsReadings)
{
    // The sum is 632, and 632 / 3 = 210.67 comes back as 210: the mean is cut to a whole number
    // before it reaches the getter.
    sim.queueTemperatures(0, {200, 211, 221});
    // A period of 0 asks for a single burst, so no timer stays registered.
    base->readCamTemperatureBurst(0, 0, 3, 0);
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(base->getBurstTemperature(0), 210.0);
    EXPECT_FALSE(serializer().isTimerRegistered(24));

    // No valid reading: 65535 from the manager, -200 here.
    sim.queueTemperatures(1, {16380, 16380});
    base->readCamTemperatureBurst(1, 1000, 2, 500);
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(base->getBurstTemperature(1), OmbrelEyesBase::_fErrorTemperature);
    EXPECT_DOUBLE_EQ(base->getBurstTemperature(1), -200.0);
    // The next tick starts the next burst.
    sim.queueTemperatures(1, {231, 231});
    clock.advance(1000);
    // Waits for the readings to be used up, which shows that the burst of this tick has reached
    // the unit.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.temperaturesLeft(1) == 0; }));
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(base->getBurstTemperature(1), 231.0);
    base->stopReadingCamBurstTemperature(1);

    EXPECT_TRUE(raises<LineTalkError>([&] { base->getBurstTemperature(2); }, "incorrect camId !"));
    EXPECT_TRUE(raises<LineTalkError>([&] { base->readCamTemperatureBurst(0, 1000, 0, 0); },
                                      "Cannot compute mean temperature on 0 value !"));
    base->readCamTemperatureBurst(0, 1000, 1, 0);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(serializer().isTimerRegistered(24));
    // A refused call still stopped the running bursts.
    EXPECT_TRUE(raises<LineTalkError>([&] { base->readCamTemperatureBurst(0, 1000, 10, 2000); },
                                      "No time to compute mean T\xC2\xB0 between evaluations !"));
    EXPECT_FALSE(serializer().isTimerRegistered(24));
}

TEST_F(OmbrelEyesBaseTest, FailedBurstStopsTheBurstsOfBothCameras)
{
    base->readCamTemperatureBurst(0, 1000, 1, 0);
    base->readCamTemperatureBurst(1, 1000, 1, 0);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(serializer().isTimerRegistered(24));
    EXPECT_TRUE(serializer().isTimerRegistered(32));
    reports.clear();
    // The camera-0 burst of the next tick goes unanswered, and then fails.
    const std::size_t before = sim.frames().size();
    // Four frames are one write and three repeats, so the burst runs out of attempts exactly when
    // the dropping ends, and the next command is answered.
    sim.dropFrames(4);
    clock.advance(1000);
    for (std::size_t written = 1; written <= 4; ++written) {
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.frames().size() >= before + written; }));
        // Lets the wait for the answer run out, which brings either the next repeat or, after the
        // fourth frame, the error.
        clock.advance(200);
    }
    ASSERT_TRUE(settled());
    // Both timers ticked together, so the camera-1 burst was already queued when the first one
    // failed. It still runs and succeeds, although its timer is stopped as well.
    EXPECT_EQ(reports, (std::vector<Report>{{"error", -62, 0}, {"success", -61, 0}}));
    EXPECT_FALSE(serializer().isTimerRegistered(24));
    EXPECT_FALSE(serializer().isTimerRegistered(32));
    const std::size_t after = sim.frames().size();
    clock.advance(3000);
    win::pumpMessages();
    EXPECT_EQ(sim.frames().size(), after);
}

TEST_F(OmbrelEyesBaseTest, ResetClearsTheBurstBits)
{
    // The reboot holds the commander for two seconds: the burst waits behind it.
    base->rebootCameras();
    // The hold must have begun before the clock moves, so that the three advances below, 500 + 500
    // + 1000, add up to its two seconds.
    ASSERT_TRUE(win::pumpMessagesUntil(
        [] { return serializer().isTimerRegistered(CmdSerializer::kRebootTimer); }));
    base->readCamTemperatureBurst(0, 500, 1, 0);
    clock.advance(500);  // a tick while the burst waits: skipped
    win::pumpMessages();
    sim.hardwareReset(0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports.back(), (Report{"hardwareReset", 0, 0}));
    clock.advance(500);  // a tick after the reset: a new burst
    win::pumpMessages();
    // Stops further ticks only; the bursts already queued are still sent once the hold ends.
    base->stopReadingCamBurstTemperature(0);
    clock.advance(1000);
    ASSERT_TRUE(settled());
    std::size_t bursts = 0;
    for (const auto& f : sim.frames()) bursts += f.layout == 'C' && f.op == 53;
    // One burst from the call and one from the tick after the reset. Without the skipped tick
    // there would be three; without the cleared bit, one.
    EXPECT_EQ(bursts, 2u);
}

TEST_F(OmbrelEyesBaseTest, BurstTimerCreationIsTriedEightTimes)
{
    testsupport::LogCapture log("LineTalk");
    // Inside a list nothing is sent: the serial manager arms no timer of its own.
    base->beginListCmds(1);
    // Eight failures use up all eight tries, so the call throws after logging each of them.
    win::injectFailure(win::WinCall::SetTimer, 0, 8);
    EXPECT_TRUE(raises<LineTalkError>([&] { base->readCamTemperatureBurst(0, 1000, 1, 0); },
                                      "Could not create Burst timer."));
    EXPECT_EQ(log.count("Could not create Burst timer."), 8);
    EXPECT_FALSE(serializer().isTimerRegistered(24));
    // With seven failures the eighth try succeeds: the timer exists, and seven more messages bring
    // the total to 15.
    win::injectFailure(win::WinCall::SetTimer, 0, 7);
    base->readCamTemperatureBurst(0, 1000, 1, 0);
    EXPECT_TRUE(serializer().isTimerRegistered(24));
    win::clearInjectedFailures();
    base->stopReadingCamBurstTemperature(0);
    base->endListCmds();
    EXPECT_EQ(log.count("Could not create Burst timer."), 8 + 7);
}

}  // namespace
