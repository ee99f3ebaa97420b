/*
 * Feeds a GearHub with device, coder and temperature events and checks what it does in return.
 * EventHub builds the hub on a fake factory, attaches a fake coder and grabber, and hands out the
 * callbacks the devices hold, so a test raises an event just as a device would. The results are
 * read in two places: the shared journal holds the calls made on the devices and the grabber, and
 * the receiver's event list holds what the hub reported outwards. Both have to be emptied after
 * the preparation, because the tests compare them whole and in order.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include "devices/gearhub/GearHub.h"
#include "devices/gearhub/GearHubAdapters.h"
#include "testing/GearHubFakes.h"
#include "detection/tests/TemperatureTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using ghtest::FakeCoder;
using ghtest::FakeFactory;
using ghtest::FakeGrabber;
using ghtest::Journal;
using testsupport::LogCapture;

// A hub on fakes, created, with a receiver; the journal emptied.
struct EventHub {
private:
    // The constructor's types, kept because the factory files its fakes under them.
    SensorDeviceTypes _sensor;
    ProbeDeviceTypes _probe;

public:
    // Members are built in the order they stand. The factory and the grabber write into the
    // journal and the hub needs the factory, so the journal must come before both and the factory
    // before the hub.
    Journal journal;
    boost::shared_ptr<FakeFactory> factory{new FakeFactory(journal)};
    GearHub hub{factory};
    boost::shared_ptr<ghtest::Receiver> heard{new ghtest::Receiver};
    boost::shared_ptr<FakeCoder> coder{new FakeCoder};
    boost::shared_ptr<FakeGrabber> grabber{new FakeGrabber(journal)};

    explicit EventHub(SensorDeviceTypes sensor = SDTTalvik, ProbeDeviceTypes probe = PDTTalvik,
                      bool withReceiver = true, bool realVideo = false)
        : _sensor(sensor), _probe(probe)
    {
        factory->realVideo = realVideo;
        hub.setSensorDataType(sensor);
        hub.setSensorTempType(sensor);
        hub.setSensorTrigType(sensor);
        hub.setVideoType(VDTFlyCap, sensor);
        hub.setProbeDataType(probe);
        hub.setProbeUIType(probe);
        if (withReceiver) hub.setCB(heard);
        hub.createHdw();
        // Has to follow createHdw: sensorDevice() dereferences the factory's entry for the chosen
        // type, so the device must exist by now.
        sensorDevice().setCoder(coder);
        sensorDevice().setGrabber(grabber);
        journal.clear();
    }
    ghtest::FakeSensor& sensorDevice() { return *factory->sensors[_sensor]; }
    ghtest::FakeProbe& probeDevice() { return *factory->probes[_probe]; }
    DeviceHandlerCB& sensorCB() { return *sensorDevice().getCB(); }
    DeviceHandlerCB& videoCB() { return *sensorDevice().videoCB(); }
    DeviceHandlerCB& probeCB() { return *probeDevice().getCB(); }
    void clear()
    {
        journal.clear();
        heard->events.clear();
    }
};

enum class Ev { Found, Reset, Tested, Error, TemperatureRead };

// ok is ignored for Error, whose callback takes no argument. TemperatureRead does nothing here
// because it arrives through the grabber's callback, which is another interface; the caller raises
// it there.
void fire(DeviceHandlerCB& cb, Ev ev, bool ok)
{
    switch (ev) {
    case Ev::Found: cb.onDeviceFound(ok); break;
    case Ev::Reset: cb.onDeviceReset(ok); break;
    case Ev::Tested: cb.onDeviceTested(ok); break;
    case Ev::Error: cb.onDeviceError(); break;
    case Ev::TemperatureRead: break;
    }
}

}  // namespace

TEST(GearHubEvents, RecoveryChainOfTheSensorDevices)
{
    // The first-generation sensor with its probe: the probe steps with every
    // answer of the sensor's base, whatever the answer.
    struct Case {
        Ev ev;
        bool ok;
        bool video;
        Journal calls;
        Journal events;
    };
    // The sensor climbs a ladder: an error leads to a test, a failed test to a reset, a failed
    // reset to a find and a failed find to another find, while a success leads to reading the
    // data. The probe's call comes first and follows the kind of event: Tested with false gives
    // wandMk1.testDevice, then eyeMk1.resetDevice. A failed sensor test or reset is only a step on
    // the way, so the receiver is not told.
    const Case cases[] = {
        {Ev::Found, true, false, {"wandMk1.findDevice", "eyeMk1.readAll"}, {"sensorFound"}},
        {Ev::Found, false, false, {"wandMk1.findDevice", "eyeMk1.findDevice"}, {"sensorFailed"}},
        {Ev::Reset, true, false, {"wandMk1.resetDevice", "eyeMk1.readAll"}, {"sensorFound"}},
        {Ev::Reset, false, false, {"wandMk1.resetDevice", "eyeMk1.findDevice"}, {}},
        {Ev::Tested, true, false, {"wandMk1.testDevice", "eyeMk1.readAll"}, {"sensorFound"}},
        {Ev::Tested, false, false, {"wandMk1.testDevice", "eyeMk1.resetDevice"}, {}},
        {Ev::Error, true, false, {"wandMk1.testDevice", "eyeMk1.testDevice"}, {"sensorFailed"}},
        {Ev::TemperatureRead, false, false, {"eyeMk1.testDevice"}, {"sensorFailed"}},
        // The video device's answers never move the probe; without cameras
        // in reach only the receiver hears of them.
        {Ev::Found, false, true, {}, {}},
        {Ev::Reset, true, true, {}, {}},
        {Ev::Tested, false, true, {}, {"videoFailed"}},
        {Ev::Error, true, true, {}, {"videoFailed"}},
    };
    for (const Case& c : cases) {
        // The event shows as its position in Ev: "2 0 0" is a failed Tested from the sensor
        // itself.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.ev)) + " " + std::to_string(c.ok) + " " +
                     std::to_string(c.video));
        // A new hub for each case, so that no state left by one event changes the answer to the
        // next.
        EventHub h(SDTMk1, PDTMk1);
        h.hub.setTemperatureParams(60, 10);
        // The found event binds the grabber to the hub.
        h.sensorCB().onDeviceFound(true);
        // The preparing find has itself left calls and a sensorFound behind; they must not count
        // for the case.
        h.clear();
        if (c.ev == Ev::TemperatureRead) {
            ASSERT_TRUE(h.grabber->getCB());
            h.grabber->getCB()->onTemperatureRead(c.ok);
        } else {
            fire(c.video ? h.videoCB() : h.sensorCB(), c.ev, c.ok);
        }
        EXPECT_EQ(h.journal, c.calls);
        EXPECT_EQ(h.heard->events, c.events);
    }
}

TEST(GearHubEvents, RecoveryChainOfTheProbeDevices)
{
    struct Case {
        Ev ev;
        bool ok;
        Journal calls;
        Journal events;
    };
    // The same ladder as the sensor's, but a success asks nothing more of the probe and only
    // reports the stream as up. The stream is reported down on a failed find or an error, not on a
    // failed test or reset. No sensor call appears in the journal: the probe's events leave the
    // sensor alone.
    const Case cases[] = {
        {Ev::Found, true, {}, {"probeStream 1"}},
        {Ev::Found, false, {"wandGen2.findDevice"}, {"probeStream 0"}},
        {Ev::Reset, true, {}, {"probeStream 1"}},
        {Ev::Reset, false, {"wandGen2.findDevice"}, {}},
        {Ev::Tested, true, {}, {"probeStream 1"}},
        {Ev::Tested, false, {"wandGen2.resetDevice"}, {}},
        {Ev::Error, false, {"wandGen2.testDevice"}, {"probeStream 0"}},
    };
    EventHub h;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.ev)) + " " + std::to_string(c.ok));
        h.clear();
        fire(h.probeCB(), c.ev, c.ok);
        EXPECT_EQ(h.journal, c.calls);
        EXPECT_EQ(h.heard->events, c.events);
    }
}

TEST(GearHubEvents, RaisingRecoveryStepIsLoggedNotThrown)
{
    EventHub h;
    LogCapture log("GearHub");
    // The fake's find now throws this text; the log must carry it behind the name of the handler
    // that caught it.
    h.probeDevice().failFind = "dongle gone";
    EXPECT_NO_THROW(h.probeCB().onDeviceFound(false));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "onProbeDeviceFound failed: dongle gone"));
    h.sensorDevice().failFind = "bus reset";
    EXPECT_NO_THROW(h.sensorCB().onDeviceFound(false));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "onSensorDeviceFound failed: bus reset"));
    // The probe's throwing find also costs the receiver its usual "probeStream 0", whereas the
    // sensor's failure is reported although its find throws.
    EXPECT_EQ(h.heard->events, (Journal{"sensorFailed"}));

    // Without a receiver every event is dropped; the chain goes on.
    EventHub quiet(SDTTalvik, PDTTalvik, false);
    quiet.sensorCB().onDeviceError();
    quiet.probeCB().onDeviceError();
    quiet.videoCB().onDeviceError();
    EXPECT_EQ(quiet.journal, (Journal{"talvik.testDevice", "wandGen2.testDevice"}));
}

TEST(GearHubEvents, StoredDataPath)
{
    EventHub h;
    SensorDesc desc;
    desc.setFlags(std::bitset<32>(1));
    desc.setTemperatureConversion(boost::tuples::make_tuple(0.5, -3.0));
    desc.setUserTxTemperatures(31.5, 32.25);
    h.coder->setRecords(desc, CamData(), CamData());
    // Set to the opposite of what is expected after the read, so that the enabled check seen below
    // must have been switched on by the events in between.
    h.hub.temperatureCheckEnabled(false);
    h.hub.useConstantWarm(true);

    // First find: the coder and the grabber are bound, the data read.
    h.sensorCB().onDeviceFound(true);
    EXPECT_EQ(h.hub.getSDC(), h.coder);
    ASSERT_TRUE(h.coder->getCB());
    EXPECT_TRUE(dynamic_cast<ODDHCB*>(h.grabber->getCB().get()));
    EXPECT_EQ(h.journal, (Journal{"talvik.readAll"}));
    EXPECT_EQ(h.heard->events, (Journal{"sensorFound"}));
    // A find only requests the read; the data counts as known once the coder answers with
    // onAllRed(true).
    EXPECT_FALSE(h.hub.isSensorDataKnown());

    h.clear();
    h.coder->getCB()->onAllRed(true);
    EXPECT_TRUE(h.hub.isSensorDataKnown());
    EXPECT_EQ(h.journal, (Journal{"talvik.createGrabMaster"}));  // acquisition restarted
    // No cameras behind the fake: the restart reports video failed.
    EXPECT_EQ(h.heard->events, (Journal{"videoFailed", "dataKnown 1"}));
    EXPECT_EQ(boost::get<0>(h.grabber->getTemperatureConversion()), 0.5);
    EXPECT_EQ(boost::get<1>(h.grabber->getTemperatureConversion()), -3.0);
    EXPECT_TRUE(h.hub.isTemperatureCheckEnabled());
    EXPECT_EQ(h.hub.getReferenceTemperature(0), 31.5);
    EXPECT_EQ(h.hub.getReferenceTemperature(1), 32.25);

    // Same hardware, data known: nothing read.
    h.clear();
    h.sensorCB().onDeviceFound(true);
    EXPECT_EQ(h.journal, Journal{});
    // dataKnown carries 1 after a fresh read and 0 when the data already held is kept.
    EXPECT_EQ(h.heard->events, (Journal{"sensorFound", "dataKnown 0"}));
    EXPECT_TRUE(h.hub.isSensorDataKnown());

    // Other hardware: the data is read again.
    h.clear();
    h.sensorDevice().setChanged(true);
    h.sensorCB().onDeviceFound(true);
    // Changed hardware drops the known state at once, before the new read has answered.
    EXPECT_FALSE(h.hub.isSensorDataKnown());
    EXPECT_EQ(h.journal, (Journal{"talvik.readAll"}));
    EXPECT_EQ(h.heard->events, (Journal{"sensorFound"}));

    // Saving and failures.
    const struct {
        std::function<void(SensorDataCoderCB&)> fire;
        Journal calls, events;
    } cases[] = {
        {[](SensorDataCoderCB& cb) { cb.onSaved(true); }, {}, {"dataSaved"}},
        {[](SensorDataCoderCB& cb) { cb.onSaved(false); }, {"talvik.testDevice"}, {"dataError"}},
        {[](SensorDataCoderCB& cb) { cb.onAllRed(false); }, {"talvik.testDevice"}, {"dataError"}},
        {[](SensorDataCoderCB& cb) { cb.onError(); }, {"talvik.testDevice"}, {"dataError"}},
    };
    // The cases run one after another on the same hub. Any failure of the coder is treated like a
    // sensor error: the device is tested and the receiver gets dataError.
    for (const auto& c : cases) {
        h.clear();
        c.fire(*h.coder->getCB());
        EXPECT_EQ(h.journal, c.calls);
        EXPECT_EQ(h.heard->events, c.events);
    }
}

TEST(GearHubEvents, FoundWithoutCoderReadsNothing)
{
    EventHub h;
    // Takes away the coder the constructor attached. This must precede the find, since the hub
    // binds the coder only then.
    h.sensorDevice().setCoder({});
    LogCapture log("GearHub");
    h.sensorCB().onDeviceFound(true);
    EXPECT_FALSE(h.hub.getSDC());
    EXPECT_EQ(h.journal, Journal{});
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL).size(), 2u);
}

TEST(GearHubEvents, TemperaturePeriodFollowsTheStatus)
{
    trtest::Clocks clocks;
    EventHub h;
    LogCapture log("GearHub");
    h.hub.resetTemperatureFrequency(TemperatureHandlerR::Idle, true);
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL,
                        "resetTemperatureFrequency before setTemperatureParams"));
    h.hub.setTemperatureParams(60, 10);
    // The parameters are in seconds, the periods in milliseconds: 60 becomes 60000 and 10 becomes
    // 10000. Further down, period 0 serves the Warming status and period 1 BelowWorkingRange.
    EXPECT_EQ(h.hub.getTemperaturePeriod(0), 60000u);
    EXPECT_EQ(h.hub.getTemperaturePeriod(1), 10000u);
    h.sensorCB().onDeviceFound(true);  // binds the grabber
    TemperatureGrabberCB& reading = *h.grabber->getCB();

    // Declared warm below the working range of the reference: status 3 once
    // two sliding means are in.
    h.hub.setReferenceTemperature(0, 20.0);
    h.hub.setReferenceTemperature(1, 20.0);
    h.hub.setItWarm(14.0, 14.0, 0);
    // Both cameras read 14.0, which is 6 degrees under the reference of 20.0.
    h.grabber->temperature[0] = h.grabber->temperature[1] = 14.0;
    reading.onTemperatureRead(true);
    clocks.advanceS(10);
    reading.onTemperatureRead(true);
    ASSERT_EQ(h.hub.getTemperatureStatus(), TemperatureHandlerR::BelowWorkingRange);

    h.clear();
    // The first argument is the former status; the new one is the hub's own. A difference between
    // them starts the grab with the new period, equality leaves it alone unless the second
    // argument forces it.
    h.hub.resetTemperatureFrequency(TemperatureHandlerR::Warming, false);  // 5 -> 3
    EXPECT_EQ(h.journal, (Journal{"grabber.startGrab 10000"}));
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "Lecture des T° toutes les 10 secondes"));
    h.clear();
    h.hub.resetTemperatureFrequency(TemperatureHandlerR::BelowWorkingRange, false);  // 3 -> 3
    EXPECT_EQ(h.journal, Journal{});
    h.hub.resetTemperatureFrequency(TemperatureHandlerR::BelowWorkingRange, true);  // forced
    EXPECT_EQ(h.journal, (Journal{"grabber.stopGrab", "grabber.startGrab 10000"}));

    // Both cameras unreadable: status 8, no change even when forced.
    h.grabber->temperature[0] = h.grabber->temperature[1] = TemperatureHandlerR::NotATemperature;
    clocks.advanceS(10);
    reading.onTemperatureRead(true);
    ASSERT_EQ(h.hub.getTemperatureStatus(), TemperatureHandlerR::OutOfOrder);
    h.clear();
    h.hub.resetTemperatureFrequency(TemperatureHandlerR::BelowWorkingRange, false);  // 3 -> 8
    h.hub.resetTemperatureFrequency(TemperatureHandlerR::Idle, true);
    EXPECT_EQ(h.journal, Journal{});

    // Warming under the constant warm-up: status 5.
    EventHub w;
    w.hub.setTemperatureParams(60, 10);
    w.hub.useConstantWarm(true);
    ASSERT_EQ(w.hub.getTemperatureStatus(), TemperatureHandlerR::Warming);
    w.clear();
    w.hub.resetTemperatureFrequency(TemperatureHandlerR::BelowWorkingRange, false);  // 3 -> 5
    EXPECT_EQ(w.journal, (Journal{"grabber.startGrab 60000"}));
    w.clear();
    w.hub.resetTemperatureFrequency(TemperatureHandlerR::Warming, false);  // 5 -> 5
    EXPECT_EQ(w.journal, Journal{});
    w.hub.resetTemperatureFrequency(TemperatureHandlerR::Idle, true);
    EXPECT_EQ(w.journal, (Journal{"grabber.stopGrab", "grabber.startGrab 60000"}));

    // Check disabled: the status is only logged.
    h.hub.temperatureCheckEnabled(false);
    h.hub.resetTemperatureFrequency(TemperatureHandlerR::Idle, true);
    EXPECT_EQ(h.journal, Journal{});
}

TEST(GearHubEvents, StandByAndWakeUp)
{
    EventHub h;
    SensorDesc desc;
    h.coder->setRecords(desc, CamData(), CamData());
    // Brings the hub to known data with the acquisition started, then forgets those calls.
    h.sensorCB().onDeviceFound(true);
    h.coder->getCB()->onAllRed(true);
    h.clear();
    h.hub.wakeUp();  // not in stand-by
    EXPECT_EQ(h.journal, Journal{});
    h.hub.standBy();
    h.hub.standBy();
    EXPECT_TRUE(h.hub.isStandBy() && h.sensorDevice().isStandBy());
    // One call for two standBy: the second finds the hub already in stand-by and does nothing.
    EXPECT_EQ(h.journal, (Journal{"talvik.createGrabMaster"}));
    h.clear();
    h.hub.wakeUp();
    // The negated "or" holds only if the hub and the device have both left stand-by.
    EXPECT_FALSE(h.hub.isStandBy() || h.sensorDevice().isStandBy());
    EXPECT_EQ(h.journal, (Journal{"talvik.createGrabMaster"}));
}
