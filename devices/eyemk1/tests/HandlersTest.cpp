/*
 * Drives the temperature grabber, the trigger commander and the stored-data handler of a device
 * against the simulated base unit, and checks what reaches their callbacks. Each test switches on
 * one role through makeDevice, finds the device, waits for settled() and then acts. Small
 * recorders turn each callback into a short text with the success flag as 1 or 0, so one Journal
 * comparison covers content, order and number of calls. Some results are handed straight to a
 * handler by id, to produce a failure or an unknown id at an exact moment.
 */
#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <boost/tuple/tuple.hpp>
#include <limits>

#include "devices/eyemk1/DHMk1.h"
#include "devices/eyemk1/TempGrabMk1.h"
#include "devices/eyemk1/TrigCmdMk1.h"
#include "devices/eyemk1/tests/EyeMk1OnSim.h"
#include "platform/hwgate/DataHandlerCB.h"
#include "platform/hwgate/TemperatureGrabberCB.h"
#include "platform/hwgate/TrigSigCmderCB.h"
#include "testing/TestSupport.h"

using mk1test::Journal;
using mk1test::Mk1OnSim;
using testsupport::raises;

namespace {

class TemperatureEvents : public TemperatureGrabberCB {
public:
    Journal events;
    void onTemperatureRead(bool ok) override { events.push_back(ok ? "read 1" : "read 0"); }
};

class TrigEvents : public TrigSigCmderCB {
public:
    Journal events;
    void onOneshot(unsigned long w, bool ok) override { add("oneshot", w, ok); }
    void onStartMultishot(unsigned long w, bool ok) override { add("start", w, ok); }
    void onStopMultishot(unsigned long w, bool ok) override { add("stop", w, ok); }
    void onSetSigPulseWidth(unsigned long w, bool ok) override { add("width", w, ok); }

private:
    // The text is name, width, flag: a successful one-shot reported with width 200 becomes
    // "oneshot 200 1".
    void add(const char* what, unsigned long w, bool ok)
    {
        events.push_back(std::string(what) + " " + std::to_string(w) + (ok ? " 1" : " 0"));
    }
};

class DataEvents : public DataHandlerCB {
public:
    Journal events;
    std::vector<unsigned char> bytes;
    void onDataRed(bool ok, unsigned long offset, unsigned long size, unsigned char* b) override
    {
        add("red", ok, offset, size, b);
    }
    void onDataSaved(bool ok, unsigned long offset, unsigned long size, unsigned char* b) override
    {
        add("saved", ok, offset, size, b);
    }
    void onError() override { events.push_back("error"); }

private:
    // The flag comes before offset and size here, so a good read of 4 bytes at offset 2 gives "red
    // 1 2 4". A null buffer yields an empty range, which clears the bytes of the previous transfer
    // instead of reading through the pointer.
    void add(const char* what, bool ok, unsigned long offset, unsigned long size, unsigned char* b)
    {
        events.push_back(std::string(what) + (ok ? " 1 " : " 0 ") + std::to_string(offset) + " " +
                         std::to_string(size));
        bytes.assign(b, b ? b + size : b);
    }
};

// The type given with results that are passed in by hand. The data test uses type 2 instead, to
// stand for a typed read.
const osc::BaseDataType kTransfer = static_cast<osc::BaseDataType>(0);

}  // namespace

// Bursts of 20 readings of both cameras every period; one success after each
// pair, the conversion applied to the unit's mean.
TEST_F(Mk1OnSim, TemperatureBurstsOfBothCameras)
{
    makeDevice(false, true, false);
    device->findDevice();
    ASSERT_TRUE(settled());
    auto grabber = device->getMyTemperatureGrabber();
    ASSERT_TRUE(grabber);
    EXPECT_EQ(device->getTemperatureGrabber(), grabber);
    boost::shared_ptr<TemperatureEvents> heard(new TemperatureEvents);
    grabber->setCB(heard);
    // The pair is factor and offset: a mean of 65 reads as 65 * 0.5 - 10 = 22.5, and 90 as 35.
    grabber->setTemperatureConversion(boost::tuples::make_tuple(0.5, -10.0));
    EXPECT_FALSE(grabber->isTemperatureAvailable(1));
    // Before the first good burst the value is the largest double rather than an error.
    EXPECT_EQ(grabber->getTemperature(1), std::numeric_limits<double>::max());

    // The resize below fills only the ten added places, so camera 0 gets ten readings of 60 and
    // ten of 70. Unequal readings show that the mean is used and not the first or last value.
    std::vector<std::uint16_t> cam0(10, 60), cam1(20, 90);
    cam0.resize(20, 70);  // mean 65
    sim.queueTemperatures(0, cam0);
    sim.queueTemperatures(1, cam1);
    // The readings are queued beforehand because the first burst comes without the clock being
    // advanced.
    grabber->startGrab(5000);
    EXPECT_TRUE(grabber->isGrabbing());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return heard->events.size() == 1; }));
    EXPECT_EQ(heard->events, (Journal{"read 1"}));
    EXPECT_DOUBLE_EQ(grabber->getTemperature(0), 65 * 0.5 - 10.0);
    EXPECT_DOUBLE_EQ(grabber->getTemperature(1), 90 * 0.5 - 10.0);
    EXPECT_EQ(grabber->getReadStatus(), 0u);
    EXPECT_EQ(sim.temperaturesLeft(0), 0u);  // a burst is 20 readings
    EXPECT_EQ(sim.temperaturesLeft(1), 0u);

    // The next period reads both cameras again.
    sim.queueTemperatures(0, std::vector<std::uint16_t>(20, 80));
    // Means of 80 and 100 convert to 30 and 40. The clock must then move a full period of 5000 ms
    // for the second burst.
    sim.queueTemperatures(1, std::vector<std::uint16_t>(20, 100));
    cameras.advance(5000.0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return heard->events.size() == 2; }));
    EXPECT_DOUBLE_EQ(grabber->getTemperature(0), 30.0);
    EXPECT_DOUBLE_EQ(grabber->getTemperature(1), 40.0);
    grabber->stopGrab();
    EXPECT_FALSE(grabber->isGrabbing());
    ASSERT_TRUE(settled());
}

// Camera 0, a failed camera 1, then camera 0: one failure, no success; the
// stored temperatures keep their last good values.
TEST_F(Mk1OnSim, FailedReadingNeedsBothCamerasAgain)
{
    makeDevice(false, true, false);
    device->findDevice();
    ASSERT_TRUE(settled());
    v1::TempGrabMk1& grabber = *device->getMyTemperatureGrabber();
    boost::shared_ptr<TemperatureEvents> heard(new TemperatureEvents);
    grabber.setCB(heard);
    // No conversion is set in this test, so the means 50 and 60 come back unchanged.
    sim.queueTemperatures(0, std::vector<std::uint16_t>(20, 50));
    sim.queueTemperatures(1, std::vector<std::uint16_t>(20, 60));
    grabber.startGrab(5000);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return heard->events.size() == 1; }));
    // The real bursts end and the journal is emptied before results are passed in by hand; a late
    // real reading would otherwise mix with them.
    grabber.stopGrab();
    ASSERT_TRUE(settled());
    heard->events.clear();
    // Id -62 stands for camera 0 and -61 for camera 1. The failure discards the camera 0 success
    // before it, so the next camera 0 success is only half of a new pair: no "read 1" follows and
    // the status stays 2.
    grabber.onCmdSuccessful(-62, kTransfer);
    grabber.onConnectionError(-61, kTransfer);
    EXPECT_EQ(grabber.getReadStatus(), 2u);
    grabber.onCmdSuccessful(-62, kTransfer);
    EXPECT_EQ(heard->events, (Journal{"read 0"}));
    EXPECT_EQ(grabber.getReadStatus(), 2u);
    EXPECT_DOUBLE_EQ(grabber.getTemperature(0), 50.0);
    EXPECT_DOUBLE_EQ(grabber.getTemperature(1), 60.0);  // the last good one

    testsupport::LogCapture log("EyeMk1");
    grabber.onCmdSuccessful(-99, kTransfer);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "TempGrabMk1::onCmdSuccessful : message not handled-99"));
    EXPECT_TRUE(raises([&] { grabber.getTemperature(2); }, "Bad temperature sensor idx2"));
    EXPECT_TRUE(raises([&] { grabber.isTemperatureAvailable(3); }, "Bad temperature sensor idx3"));
    // A grabber built directly, without the device, has neither burst count nor burst delay.
    // startGrab asks for the count first and then for the delay, and a refused count of 0 leaves
    // it unset, as the next call shows.
    v1::TempGrabMk1 unset(0);
    EXPECT_FALSE(unset.isTemperatureAvailable(1));
    EXPECT_EQ(unset.getTemperature(1), std::numeric_limits<double>::max());
    EXPECT_TRUE(raises([&] { unset.setBurstCount(0); }, "TempGrabMk1::setBurstCount bad value 0"));
    EXPECT_TRUE(raises([&] { unset.startGrab(1000); },
                       "TempGrabMk1::startGrab requires setBurstCount() call first"));
    unset.setBurstCount(3);
    EXPECT_TRUE(raises([&] { unset.startGrab(1000); },
                       "TempGrabMk1::startGrab requires setBurstDelay() call first"));
    EXPECT_FALSE(unset.isGrabbing());
}

// The four trigger sequences as the unit receives them, with and without a
// new width; the width reported is the one the unit gives back.
TEST_F(Mk1OnSim, TriggerSequences)
{
    sim.setResetAnswer(0, 22, 0);
    // Word 48 is the one that the rows with a new width write.
    sim.setMemoryWord(1, 0, 48, 120);
    makeDevice(false, false, true);
    device->findDevice();
    ASSERT_TRUE(settled());
    auto trig = boost::dynamic_pointer_cast<v1::TrigCmdMk1>(device->getTrigCommander());
    ASSERT_TRUE(trig);
    boost::shared_ptr<TrigEvents> heard(new TrigEvents);
    trig->setCB(heard);
    // This value means "leave the width alone": the sequences then go out without the write and
    // the reset. setSigPulseWidth has nothing else to do, so it refuses the value, as the last
    // check shows.
    const unsigned long keep = TrigSigCmder::kCurrentPulseWidth;
    // Held by reference, so each row below compares with the width the unit has after that row's
    // commands.
    const OmbrelEyesBase& unit = oeBaseServer().getBase(0);
    EXPECT_EQ(trig->getSigPulseWidth(), unit.getFlashPulseWidth());

    // One command with the frames it must cause. The event holds only the name, since the width is
    // appended after the command has run.
    struct Row {
        const char* name;
        std::function<void()> send;
        std::vector<std::string> frames;
        std::string event;  // with the width the unit gives back
        bool multishot;
    };
    // A new width is the unit's default: written, then the unit is reset.
    const std::vector<Row> rows = {
        {"oneshot kept", [&] { trig->oneshot(keep); }, {"op 2", "op 4"}, "oneshot", false},
        {"start kept", [&] { trig->startMultishot(keep); }, {"op 3", "op 4"}, "start", true},
        {"stop kept", [&] { trig->stopMultishot(keep); }, {"op 4"}, "stop", false},
        {"oneshot new",
         [&] { trig->oneshot(200); },
         {"write 48", "op 65520", "op 2", "op 4"},
         "oneshot",
         false},
        {"start new",
         [&] { trig->startMultishot(200); },
         {"write 48", "op 65520", "op 3", "op 4"},
         "start",
         true},
        {"stop new",
         [&] { trig->stopMultishot(300); },
         {"write 48", "op 65520", "op 4"},
         "stop",
         false},
        {"width", [&] { trig->setSigPulseWidth(400); }, {"write 48", "op 65520"}, "width", false},
    };
    // The rows share one device and their order matters: a start row leaves multi-shot on until
    // the stop row after it. Frames are counted from a mark taken before each command, which keeps
    // those of the find and of earlier rows out.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        heard->events.clear();
        const std::size_t before = sim.frames().size();
        r.send();
        ASSERT_TRUE(settled());
        EXPECT_EQ(framesFrom(before), r.frames);
        EXPECT_EQ(heard->events,
                  (Journal{r.event + " " + std::to_string(unit.getFlashPulseWidth()) + " 1"}));
        EXPECT_EQ(trig->isMultishotTriggering(), r.multishot);
    }
    EXPECT_TRUE(raises([&] { trig->setSigPulseWidth(keep); },
                       "TrigCmdMk1::setSigPulseWidth() incorrect nPulseWidth 4294967295"));
}

// The data handler answers its own transfers with their bytes, offset and
// size, and ignores the typed read of the find.
TEST_F(Mk1OnSim, StoredDataTransfers)
{
    sim.setStoredData(0, {1, 2, 3, 4, 5, 6, 7, 8});
    makeDevice(true, false, false);
    auto handler = boost::dynamic_pointer_cast<v1::DHMk1>(device->getDataHandler());
    ASSERT_TRUE(handler);
    boost::shared_ptr<DataEvents> heard(new DataEvents);
    // The callback is set before the find, so a typed read wrongly taken for a transfer would show
    // up in the journal.
    handler->setCB(heard);
    device->findDevice();  // its version read is typed
    ASSERT_TRUE(settled());
    EXPECT_TRUE(heard->events.empty());
    // The id is that of a stored-data result; the type alone makes the handler ignore it.
    handler->onCmdSuccessful(-89, static_cast<osc::BaseDataType>(2));
    EXPECT_TRUE(heard->events.empty());

    EXPECT_TRUE(handler->isSrcAvailable());
    // Offset 2 and size 4 cover the third to sixth stored bytes, 3 to 6.
    handler->read(2, 4);
    ASSERT_TRUE(settled());
    EXPECT_EQ(heard->events, (Journal{"red 1 2 4"}));
    EXPECT_EQ(heard->bytes, (std::vector<unsigned char>{3, 4, 5, 6}));
    boost::shared_array<unsigned char> bytes(new unsigned char[2]{9, 10});
    // Two bytes from offset 4 replace 5 and 6 by 9 and 10. Reading all eight back shows that the
    // neighbours are untouched.
    handler->save(4, 2, bytes);
    ASSERT_TRUE(settled());
    EXPECT_EQ(heard->events, (Journal{"red 1 2 4", "saved 1 4 2"}));
    EXPECT_EQ(sim.storedData(0, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 9, 10, 7, 8}));
    EXPECT_EQ(handler->getError(), DataHandler::DHE_None);

    // This test made a device at address 0 only. A transfer at address 5 is refused by an
    // exception in the call itself, not by a failed callback.
    v1::DHMk1 elsewhere(5);
    EXPECT_FALSE(elsewhere.isSrcAvailable());
    EXPECT_TRUE(raises([&] { elsewhere.read(0, 2); }, "DHMk1::read src device not available "));
    EXPECT_TRUE(
        raises([&] { elsewhere.save(0, 2, bytes); }, "DHMk1::save src device not available "));
}
