// The controller's probe and device events: statuses to the clients and
// events to the running module.

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>

#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/ImageSample.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/oadi/StPacket.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBProbe.h"
#include "frame/TipDB.h"
#include "platform/timekeep/Clock.h"
#include "platform/timekeep/WallClock.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/tests/ControllerFixture.h"
#include "detection/TemperatureHandlerR.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "server/conductor/tests/TipCalibFixture.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/GearHubFakes.h"
#include "testing/TestSupport.h"

namespace oactrleventstest {

using Journal = std::vector<std::string>;
using testsupport::wireOf;

// Expected packets are built through the packet class itself and compared as text with what the
// recording door stored: wire(23, {2}) is packet 23 with the single argument 2.
std::string wire(int id, std::initializer_list<int> args = {})
{
    oadi::StPacket p(id);
    for (int a : args) p.addArg(a);
    return wireOf(p);
}

class EventModule : public oapm::Action {
public:
    // The journal is kept by reference, so it has to outlive the module. In Events this holds
    // because the journal is declared before the controller and is therefore destroyed after it.
    explicit EventModule(Journal& journal) : oapm::Action(nullptr), _journal(journal) {}
    void clearCB(bool) override {}
    void reset() override { _journal.push_back("reset"); }
    void onButton(unsigned long id, ButtonsStatus, ButtonsEvents) override
    {
        _journal.push_back("button " + std::to_string(id));
    }
    void onChangeProbe() override { _journal.push_back("changeProbe"); }
    void onImages(grabMaster::GrabParams&, const ImageSample&, const ImageSample&) override
    {
        _journal.push_back("images");
    }

private:
    Journal& _journal;
};

struct Events {
    Events()
    {
        OmbrelMonitor::getInstance().removeCB();
        door->addCoder(oaCoder, door, -1);
    }
    // This body runs before any member is destroyed, so the controller and the door are cleared
    // while the door, the coder and the journal are all still alive.
    ~Events()
    {
        ctrl->clearCB(false);
        door->removeAllCoders();
    }
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;
    void run(OAData::Actions action)
    {
        ctrl->setMainAction(action, boost::make_shared<EventModule>(journal));
    }

    // These two come first so that they are destroyed last, after the controller. The controller
    // comes last because it is built from the door and the coder.
    ctrltest::SavedMonitor savedMonitor;
    surveytest::LiveSession session;
    boost::shared_ptr<testsupport::RecordingServerDoor> door =
        boost::make_shared<testsupport::RecordingServerDoor>();
    boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    Journal journal;
    boost::shared_ptr<OACtrl> ctrl = boost::make_shared<OACtrl>(nullptr, nullptr, door, oaCoder);
};

ButtonsEvents buttonEvents(std::uint32_t b0, std::uint32_t b1, std::uint32_t b2)
{
    // Value initialisation zeroes the whole struct, so a button passed as 0 carries no event.
    ButtonsEvents e{};
    e.button[0] = b0;
    e.button[1] = b1;
    e.button[2] = b2;
    return e;
}

TEST(OACtrlEvents, ButtonsSendTheirMessagesAndReachTheModuleFirst)
{
    struct Case {
        ButtonsEvents events;
        Journal sent;
    };
    // Index 0 gives 66 on a click and 68 on a release, index 2 gives 67 on a click; a press of 0,
    // a click of 1 and a release of 2 give nothing. Two clicks in one call give two messages, in
    // the order 66, 67.
    const Case cases[] = {
        {buttonEvents(BE_Clicked, 0, 0), {wire(66)}},
        {buttonEvents(0, 0, BE_Clicked), {wire(67)}},
        {buttonEvents(BE_Released, 0, 0), {wire(68)}},
        {buttonEvents(BE_Pressed, BE_Clicked, BE_Released), {}},
        {buttonEvents(BE_Clicked, 0, BE_Clicked), {wire(66), wire(67)}},
    };
    for (const Case& c : cases) {
        // A new fixture per case starts with an empty wire and journal, so the exact comparisons
        // below see this case alone. The journal has one entry even when two messages go out.
        Events t;
        t.run(OAData::TipPosCalib);
        t.ctrl->onButton(5, ButtonsStatus{}, c.events);
        EXPECT_EQ(t.door->wire, c.sent);
        EXPECT_EQ(t.journal, (Journal{"button 5"}));
    }
}

TEST(OACtrlEvents, HoldingButtonTwoSwitchesTheModeOnlyWhileMeasuring)
{
    Events t;
    t.run(OAData::RBEdit);
    t.ctrl->onButton(1, ButtonsStatus{}, buttonEvents(0, 0, BE_Pressed));
    EXPECT_EQ(t.ctrl->getMode(), OAData::ProbeMeasure);
    EXPECT_TRUE(t.door->wire.empty());

    // The same press as above with only the running action changed, which shows that the switch
    // depends on the action. A second press switches back.
    Events m;
    m.run(OAData::Measure);
    m.ctrl->onButton(1, ButtonsStatus{}, buttonEvents(0, 0, BE_Pressed));
    EXPECT_EQ(m.ctrl->getMode(), OAData::ReflectorMeasure);
    m.ctrl->onButton(1, ButtonsStatus{}, buttonEvents(0, 0, BE_Pressed));
    EXPECT_EQ(m.ctrl->getMode(), OAData::ProbeMeasure);
}

TEST(OACtrlEvents, ProbeStatusesAreSentWhenChangedOrForced)
{
    Events t;
    // Both calls report the same state; the second finds status 2 already recorded and sends
    // nothing. onLoadProbe() below is the forced kind and sends status 12 on both calls.
    t.ctrl->onProbeStreamOpened(false);
    t.ctrl->onProbeStreamOpened(false);
    EXPECT_EQ(t.door->wire, (Journal{wire(23, {2})}));
    // This empties the recorded packets only; the statuses remembered by the controller carry on
    // into the next step.
    t.door->clear();
    t.ctrl->onLoadProbe();
    t.ctrl->onLoadProbe();
    EXPECT_EQ(t.door->wire, (Journal{wire(23, {12}), wire(23, {12})}));
    t.door->clear();
    // No probe model: cause 0, status 4; the detection status forced.
    t.ctrl->onNoProbe();
    EXPECT_EQ(t.door->wire, (Journal{wire(23, {4}), wire(24, {0})}));
    t.door->clear();
    // A change without a tip: probe and detection statuses, then the module.
    t.run(OAData::Measure);
    t.ctrl->onChangeProbe();
    EXPECT_EQ(t.door->wire, (Journal{wire(23, {13}), wire(24, {0})}));
    EXPECT_EQ(t.journal, (Journal{"changeProbe"}));
}

// A probe change with a tip: the tip and detection statuses by its
// calibration; the module is reset, before it hears of the change, only for
// the tip calibrations, measuring and the image preview.
TEST(OACtrlEvents, ProbeChangeWithATipSendsItsStatusesAndResetsSomeModules)
{
    struct Case {
        OAData::Actions action;
        bool calibrated;
        bool reset;
    };
    const Case cases[] = {
        {OAData::TipPosCalib, true, true},  {OAData::TipDirCalib, true, true},
        {OAData::Measure, true, true},      {OAData::ImagePreview, true, true},
        {OAData::StereoCalib, true, false}, {OAData::RFDetector, true, false},
        {OAData::RFExtend, true, false},    {OAData::RBEdit, true, false},
        {OAData::Measure, false, true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        tipcalibtest::ProbeModel model(dir, false);
        if (c.calibrated) {
            // The direction has unit length: 0.36 + 0.64 = 1.
            const double at[3] = {1.0, 2.0, 3.0}, along[3] = {0.0, 0.6, -0.8};
            ProbeTipCalib calib(at, along);
            ASSERT_TRUE(model.probe->setTipCalib(calib));
        }
        Events t;
        // The door is not cleared before the event, so the exact list below also demands that
        // setting the probe and starting the module send nothing.
        t.ctrl->setProbe(model.probe);
        t.run(c.action);
        t.ctrl->onChangeProbe();
        // With a calibrated tip the packets are 23 with 13, 26 with 2 and 24 with 4; without
        // calibration the last two carry 1 and 0.
        EXPECT_EQ(t.door->wire, (Journal{wire(23, {13}), wire(26, {c.calibrated ? 2 : 1}),
                                         wire(24, {c.calibrated ? 4 : 0})}))
            << c.action;
        EXPECT_EQ(t.journal, c.reset ? (Journal{"reset", "changeProbe"}) : (Journal{"changeProbe"}))
            << c.action;
    }
}

// The probe model reports a loss by its cause; the success cause (9) and
// causes without a value of their own give status 4.
TEST(OACtrlEvents, NoProbeSendsTheStatusOfItsCause)
{
    // The cause is a member of the base, so it is assigned in the body rather than in an
    // initialiser list. The cast lets the table use numbers such as -1 and 10 as well.
    struct LostProbe : RBProbe {
        explicit LostProbe(int cause) { _noProbeCause = static_cast<NoProbeCause>(cause); }
    };
    struct Case {
        int cause;
        int status;
    };
    const Case cases[] = {{0, 4}, {1, 5}, {3, 3}, {6, 9}, {8, 11}, {9, 4}, {10, 4}, {-1, 4}};
    for (const Case& c : cases) {
        Events t;
        t.ctrl->setProbe(boost::make_shared<LostProbe>(c.cause));
        t.run(OAData::Measure);
        testsupport::LogCapture log("Conductor");
        t.ctrl->onNoProbe();
        EXPECT_EQ(t.door->wire, (Journal{wire(23, {c.status}), wire(24, {0})})) << c.cause;
        // Comparing with a bool checks both sides at once: the message has to appear for cause 9
        // and be absent for the others.
        EXPECT_EQ(log.has(log4cplus::ERROR_LOG_LEVEL,
                          "onNoProbe() called while reason is success !"),
                  c.cause == 9)
            << c.cause;
        // A lost probe is reported to the clients alone; the running module gets neither a reset
        // nor a change.
        EXPECT_TRUE(t.journal.empty()) << c.cause;
    }
}

TEST(OACtrlEvents, LowBatteryWritesTheHistoryLineAndTellsTheClients)
{
    Events t;
    testsupport::LogCapture log("HistoryUse");
    t.ctrl->onLowBattery(1234, 7);
    // The fields are padded on the right to fixed widths: 6 + 9 = 15, 11 + 8 = 19, then 10 for
    // both the id 1234 (4 + 6) and the value 7 (1 + 9).
    const std::string line = std::string("Trovix") + std::string(9, ' ') + ";Low Battery" +
                             std::string(8, ' ') + ";id=;" + "1234" + std::string(6, ' ') + ";" +
                             "%=;" + "7" + std::string(9, ' ') + ";";
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, line));
    // back() on an empty vector is undefined, so the test stops here if nothing was sent.
    ASSERT_FALSE(t.door->wire.empty());
    EXPECT_EQ(t.door->wire.back().substr(0, 4), "<29,");
}

TEST(OACtrlEvents, ImagePairsReachTheModuleOnlyWhenTheSystemIsReady)
{
    Events t;
    t.run(OAData::Measure);
    grabMaster::GrabParams params;
    ImageSample img0, img1;
    // The monitor is shared by the whole process, and the controller goes by it when a pair
    // arrives: status 3 holds the images back, status 13 with a compatible type lets them through.
    OmbrelMonitor::getInstance().setSensorStatus(static_cast<StatusData::SensorStatus>(3), 0.0);
    t.ctrl->onImages(params, img0, img1);
    EXPECT_TRUE(t.journal.empty());
    OmbrelMonitor::getInstance().setTxTypeCompatible(true);
    OmbrelMonitor::getInstance().setSensorStatus(static_cast<StatusData::SensorStatus>(13), 0.0);
    t.ctrl->onImages(params, img0, img1);
    EXPECT_EQ(t.journal, (Journal{"images"}));
}

TEST(OACtrlEvents, TemperatureInfoSendsOnlyAChangedStatus)
{
    Events t;
    t.ctrl->onTemperatureInfo();  // no devices: 1, as recorded at start
    EXPECT_TRUE(t.door->wire.empty());
    t.ctrl->onSensorFound();
    t.door->clear();
    t.ctrl->onTemperatureInfo();  // 3 recorded, 1 computed
    EXPECT_EQ(t.door->wire, (Journal{wire(25, {1})}));
    t.door->clear();
    t.ctrl->onTemperatureInfo();
    EXPECT_TRUE(t.door->wire.empty());
}

// The warm data are written when the sensor passes its warm-up (12 to 13),
// with the device manager's temperatures, not on a later change (13 to 14);
// an unchanged status sends nothing.
TEST(OACtrlEvents, TemperatureInfoWritesWarmDataWhenTheWarmUpEnds)
{
    ctrltest::VideoHub h(true);
    GearHub& hub = *h.hub;
    Events t;
    // The fixture's own controller has no hub, so a second one is built on the hub and sends
    // through the same door.
    OACtrl ctrl(nullptr, h.hub, t.door, t.oaCoder);
    // -1.0 stands for no stored data; the readings in this test are 14.0 and 26.0, so it cannot be
    // mistaken for one.
    const auto warm0 = [] {
        double t0 = 0.0, t1 = 0.0;
        unsigned int status = 0;
        return OmbrelSurvey::getInstance().readWarmData(t0, t1, status) ? t0 : -1.0;
    };
    // Readings of both cameras at `deg` (deg C), 10 s apart.
    const auto read = [&](double deg, int n) {
        for (int i = 0; i < n; ++i) {
            hub.addTemperatureData(0, deg);
            hub.addTemperatureData(1, deg);
            h.sims.clock().advanceMs(10000.0);
        }
    };
    // The sensor warms up (constant warm-up of a head without temperature
    // check): 12.
    ASSERT_EQ(hub.getTemperatureStatus(), TemperatureHandlerR::Warming);
    ctrl.onTemperatureInfo();
    EXPECT_EQ(t.door->wire, (Journal{wire(25, {12})}));
    t.door->clear();
    ctrl.onTemperatureInfo();
    EXPECT_TRUE(t.door->wire.empty());
    EXPECT_EQ(warm0(), -1.0);

    // Checked, declared warm below the working range of the reference: 13.
    hub.temperatureCheckEnabled(true);
    hub.useConstantWarm(false);
    hub.setReferenceTemperature(0, 20.0);
    hub.setReferenceTemperature(1, 20.0);
    hub.setItWarm(14.0, 14.0, 0);
    read(14.0, 2);
    ASSERT_EQ(hub.getTemperatureStatus(), TemperatureHandlerR::BelowWorkingRange);
    ctrl.onTemperatureInfo();
    EXPECT_EQ(t.door->wire, (Journal{wire(25, {13})}));
    const double written = warm0();
    // The stored value is compared with the hub's own temperature and not with 14.0, because the
    // hub decides what it makes of the readings.
    EXPECT_EQ(written, hub.getTemperature(0));
    EXPECT_NE(written, -1.0);

    // Above the working range: 14, the warm data kept.
    read(26.0, 1);
    ASSERT_EQ(hub.getTemperatureStatus(), TemperatureHandlerR::AboveWorkingRange);
    // Without a moved temperature the last check would prove nothing: rewritten data would look
    // the same as kept data.
    ASSERT_NE(hub.getTemperature(0), written);
    t.door->clear();
    ctrl.onTemperatureInfo();
    EXPECT_EQ(t.door->wire, (Journal{wire(25, {14})}));
    EXPECT_EQ(warm0(), written);
    // The fixture's destructor clears only its own controller, so this one has to be cleared here.
    ctrl.clearCB(false);
}

// Warm data with the first pair that carries both temperatures, then only
// after more than 180 s of clock time.
TEST(OACtrlEvents, ImagePairsWriteWarmDataAtMostEvery180Seconds)
{
    // Declared first so that the hub and the controllers are built and destroyed while the manual
    // clock is in place. The wall time is fixed, so the interval can only come from advancing the
    // process clock.
    timekeep::ManualClock processClock;
    timekeep::FixedWallTime wall(surveytest::localTime(2026, 5, 6, 10, 0, 0));
    Journal journal;
    auto hub = boost::make_shared<GearHub>(boost::make_shared<ghtest::FakeFactory>(journal));
    Events t;
    OACtrl ctrl(nullptr, hub, t.door, t.oaCoder);
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    grabMaster::GrabParams params;
    ImageSample img0, img1;
    const auto warm = [&](double& t0) {
        double t1 = 0.0;
        unsigned int status = 0;
        return survey.readWarmData(t0, t1, status);
    };
    double t0 = 0.0;
    img0.setTemperature(21.0);
    ctrl.onImages(params, img0, img1);  // one temperature only
    EXPECT_FALSE(warm(t0));
    img1.setTemperature(22.0);
    ctrl.onImages(params, img0, img1);
    ASSERT_TRUE(warm(t0));
    EXPECT_EQ(t0, 21.0);
    img0.setTemperature(23.0);
    // 180000 ms is exactly 180 s, which is not yet enough, so 21.0 stays. The further 1000 ms make
    // 181 s, and the next pair writes 23.0.
    processClock.advance(180000.0);
    ctrl.onImages(params, img0, img1);
    ASSERT_TRUE(warm(t0));
    EXPECT_EQ(t0, 21.0);
    processClock.advance(1000.0);
    ctrl.onImages(params, img0, img1);
    ASSERT_TRUE(warm(t0));
    EXPECT_EQ(t0, 23.0);
    ctrl.clearCB(false);
}

}  // namespace oactrleventstest
