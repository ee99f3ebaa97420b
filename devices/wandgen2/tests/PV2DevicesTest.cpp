#include "devices/wandgen2/PV2Devices.h"

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>
#include <log4cplus/loglevel.h>

#include "devices/probe/ProbeDataCoder.h"
#include "devices/probe/ProbeDataV1Coder.h"
#include "devices/wandgen2/PDHV2.h"
#include "devices/wandgen2/tests/WandGen2TestSupport.h"
#include "platform/win/Faults.h"
#include "testing/ProbeImages.h"
#include "testing/TestSupport.h"

using namespace wandgen2test;
using testsupport::LogCapture;
using testsupport::raises;

namespace {

std::vector<std::uint32_t> values(const std::uint32_t (&v)[3])
{
    return std::vector<std::uint32_t>(v, v + 3);
}

struct CoderAnswers : ProbeDataCoderCB {
    std::vector<std::string> answers;
    void onAllRed(bool ok) override { answers.push_back(ok ? "all 1" : "all 0"); }
};

}  // namespace

TEST_F(DeviceTest, FindWithoutReceiverRaisesAndPostsNothing)
{
    PV2Devices bare;
    EXPECT_TRUE(raises([&] { bare.findDevice(); }, "PV2Devices CB not defined"));
    EXPECT_TRUE(raises([&] { bare.resetDevice(); }, "PV2Devices CB not defined"));
    EXPECT_TRUE(raises([&] { bare.testDevice(); }, "PV2Devices CB not defined"));
    win::MSG msg;
    EXPECT_FALSE(win::PeekMessage(&msg, bare.getWindow(), 0, 0, win::PM_NOREMOVE));
}

// The scan finds the dongle; test and reset answer through the receiver; the
// dongle unplugged makes the device fail.
TEST_F(DeviceTest, ScanFindsTheDongleThenTestResetAndUnplug)
{
    LogCapture log("WandGen2");
    scanRadio();
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "PV2Devices:: launch thread "));
    EXPECT_EQ(0, device->getError());
    EXPECT_TRUE(device->isDeviceAvailable());

    device->testDevice();
    device->resetDevice();
    EXPECT_EQ((std::vector<std::string>{"found 1", "tested 1", "reset 1"}), events->events);

    sim->hangUp();
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return events->events.size() == 4; }));
    EXPECT_EQ("error", events->events.back());
    EXPECT_EQ(5, device->getError());
    device->testDevice();
    EXPECT_EQ("tested 0", events->events.back());
    EXPECT_TRUE(log.contains("PV2Devices::testDevice getDongleId failed "));
}

// No dongle: the failure is told 12000 ms after the scan's result, not at once.
TEST_F(DeviceTest, NoDongleIsToldTwelveSecondsAfterTheResult)
{
    sim.reset();
    LogCapture log("WandGen2");
    {
        ScriptedPump pump([] {
            auto p = scanPauses(31);
            p.push_back(10.0);
            return p;
        }());
        device->findDevice();
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return pump.done(); }));
    }
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "PV2Devices::findDevice scanPorts failed 4"));
    EXPECT_TRUE(events->events.empty());
    const double result = clock.nowMs();
    clock.advance(11999.0);
    win::pumpMessages();
    EXPECT_TRUE(events->events.empty());
    clock.advance(1.0);
    win::pumpMessages();
    EXPECT_EQ((std::vector<std::string>{"found 0"}), events->events);
    EXPECT_DOUBLE_EQ(result + 12000.0, clock.nowMs());
    // The watchdog was stopped by the result: nothing more at 40000 ms.
    clock.advance(40000.0);
    win::pumpMessages();
    EXPECT_EQ(1u, events->events.size());
    EXPECT_EQ(0, log.count("Thread for scanPorts failed "));
}

// A dongle that takes no command (it holds the host's output): the scan's
// writes are given up, the scan ends as finding no dongle and leaves the
// dongle's lock free, with no watchdog restart; once the dongle takes
// commands again the next scan finds it.
TEST_F(DeviceTest, ScanOnADongleThatTakesNoCommandEndsAndTheNextOneRuns)
{
    sim.reset(new donglesim::DongleSim("COM1"));
    sim->stopHostOutput(true);
    LogCapture log("WandGen2");
    {
        // The scan's waits: each port's open pauses, the given-up writes, the
        // answers never coming; the main thread's pause after the result.
        testsupport::ClockPumpAny pump({1000.0, 300.0, 2000.0, 50.0, 10.0});
        device->findDevice();
        ASSERT_TRUE(win::pumpMessagesUntil(
            [&] { return log.contains("PV2Devices::findDevice scanPorts failed 4"); },
            std::chrono::seconds(20)));
    }
    EXPECT_LT(clock.nowMs(), 40000.0);
    EXPECT_EQ(0, log.count("Thread for scanPorts failed "));
    EXPECT_EQ(1, log.count("PV2Devices:: launch thread "));
    bool used = true;
    EXPECT_EQ(DE_Success, isPortUsed(&used));
    EXPECT_FALSE(used);
    clock.advance(12000.0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !events->events.empty(); }));
    EXPECT_EQ((std::vector<std::string>{"found 0"}), events->events);

    sim->stopHostOutput(false);
    scan(scanPauses(30));
    EXPECT_EQ("found 1", events->events.back());
    EXPECT_EQ(0, log.count("Thread for scanPorts failed "));
}

// A scan whose thread could not be started: the watchdog launches it again
// 40000 ms after the first launch, not a millisecond sooner, and the new scan
// finds the dongle.
TEST_F(DeviceTest, ScanThatNeverReportsIsLaunchedAgainAfterFortySeconds)
{
    LogCapture log("WandGen2");
    win::injectFailure(win::WinCall::CreateThread, 8);
    device->findDevice();
    win::pumpMessages();
    win::clearInjectedFailures();
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "PV2Devices::findDevice could not launch thread "));
    clock.advance(39999.0);
    win::pumpMessages();
    EXPECT_EQ(0, log.count("Thread for scanPorts failed "));
    EXPECT_EQ(1, log.count("PV2Devices:: launch thread "));
    std::vector<double> pauses{1.0, 10.0};  // the expiry, then the pause of 10 ms
    const std::vector<double> scanning = scanPauses(30);
    pauses.insert(pauses.end(), scanning.begin(), scanning.end());
    pauses.push_back(10.0);
    {
        ScriptedPump pump(pauses);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return !events->events.empty(); }));
        EXPECT_TRUE(pump.finished());
    }
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Thread for scanPorts failed "));
    EXPECT_EQ(1, log.count("Thread for scanPorts failed "));
    EXPECT_EQ(2, log.count("PV2Devices:: launch thread "));
    EXPECT_EQ((std::vector<std::string>{"found 1"}), events->events);
}

// A probe on a cable: found, then announced as woken up with its buttons.
TEST_F(DeviceTest, CabledProbeIsFoundThenWakesUp)
{
    sim.reset();
    donglesim::DongleSim cable("COM1", donglesim::DongleSim::Mode::Cable);
    donglesim::ProbeState p = cable.probe(0);
    p.buttonBits = 2;
    cable.setProbe(0, p);
    std::vector<double> pauses{300.0};
    for (double d : scanPauses(30)) pauses.push_back(d);
    pauses.push_back(300.0);
    scan(pauses);
    EXPECT_EQ((std::vector<std::string>{"found 1"}), events->events);
    ASSERT_EQ(1u, probeEvents->events.size());
    const auto& e = probeEvents->events[0];
    EXPECT_EQ("wakeUp", e.name);
    EXPECT_EQ(0x2Au, e.id);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 0, 1}), values(e.status.button));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0}), values(e.events.button));
    closePort();
}

// The probe's events reach the probe model on the main thread, records
// unchanged.
TEST_F(DeviceTest, ProbeEventsReachTheProbeModelOnTheMainThread)
{
    scanRadio();
    sim->sendEvent(probe, "WU", {5});
    sim->sendEvent(probe, "BP", {1, 2});
    sim->sendEvent(probe, "BL", {0x1E});
    sim->sendEvent(probe, "S1");  // the notification reaches no receiver
    sim->sendEvent(probe, "S2");
    ASSERT_TRUE(heard(4));
    const auto& got = probeEvents->events;
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ("wakeUp", got[0].name);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 0}), values(got[0].status.button));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0}), values(got[0].events.button));
    EXPECT_EQ("button", got[1].name);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 0, 1}), values(got[1].status.button));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 2, 0}), values(got[1].events.button));
    EXPECT_EQ("lowBattery", got[2].name);
    EXPECT_EQ(30u, got[2].level);
    EXPECT_EQ("shutdown", got[3].name);
    for (const auto& e : got) {
        EXPECT_EQ(kProbe, e.id) << e.name;
        EXPECT_EQ(win::GetCurrentThreadId(), e.thread) << e.name;
    }
}

TEST_F(DeviceTest, AttachmentAndExclusiveListening)
{
    scanRadio();
    handler()->attachProbeToDongle();
    handler()->attachProbeToDongle();  // already running: silent
    sim->sendEvent(probe, "RG");
    ASSERT_TRUE(heard(1));
    EXPECT_EQ("attachement", probeEvents->events[0].name);
    EXPECT_EQ(kProbe, probeEvents->events[0].id);

    handler()->listenExcl(kProbe);
    EXPECT_FALSE(handler()->isListeningAllItems());
    EXPECT_EQ(kProbe, handler()->getCurrentProbe());
    EXPECT_TRUE(raises([&] { handler()->listenExcl(7); },
                       "PHV2::listenExcl() already exclusive for " + std::to_string(kProbe)));
    handler()->listenAllItems();
    EXPECT_TRUE(handler()->isListeningAllItems());

    PHV2 alone;
    EXPECT_TRUE(raises([&] { alone.attachProbeToDongle(); },
                       "PHV2::attachProbeToDongle CB function to be defined first"));
}

TEST_F(DeviceTest, DataHandlersAndCoders)
{
    scanRadio();
    testsupport::ProbeImageSpec desc;
    desc.targets = {{600, 1500, -2250, 300000},
                    {750, -1000125, 0, 1000, std::array<int, 3>{60, -80, 0}, 4550}};
    desc.dir = {0, 600, 800};
    desc.mask = 40;
    desc.id = "RB1";
    desc.checksum = 0xABCD;
    const auto image = testsupport::probeImage(desc);
    donglesim::ProbeState p = sim->probe(probe);
    p.memory.assign(image.begin(), image.end());
    sim->setProbe(probe, p);

    EXPECT_TRUE(raises([&] { device->getDataHandler(kProbe); },
                       "PV2Devices::getDataHandler unknown " + std::to_string(kProbe)));
    device->createDataHandler(kProbe);
    ASSERT_TRUE(device->isDataHandlerKnown(kProbe));
    auto handler = boost::dynamic_pointer_cast<PDHV2>(device->getDataHandler(kProbe));
    ASSERT_TRUE(handler);
    auto coder = boost::dynamic_pointer_cast<ProbeDataV1Coder>(device->getDataCoder(kProbe));
    ASSERT_TRUE(coder);
    EXPECT_EQ(coder, boost::dynamic_pointer_cast<ProbeDataV1Coder>(handler->getCB()));
    boost::shared_ptr<CoderAnswers> answers(new CoderAnswers);
    coder->setCB(answers);
    coder->readAll();
    EXPECT_EQ((std::vector<std::string>{"all 1"}), answers->answers);
    EXPECT_EQ(40u, coder->getProbeData().getMaskThickness());
    EXPECT_EQ(0xABCDu, coder->getProbeData().getChecksum());

    EXPECT_TRUE(raises([] { PDHV2 h(kDongle); }, "PDHV2::PDHV2() incorrect logical adress 1 err 0"));
    EXPECT_TRUE(raises([] { PDHV2 h(0x777); }, "PDHV2::PDHV2() incorrect logical adress 1911 err 2"));

    device->clearDataHandler(kProbe);
    EXPECT_TRUE(raises([&] { device->getDataHandler(kProbe); },
                       "PV2Devices::getDataHandler unknown " + std::to_string(kProbe)));
    EXPECT_TRUE(raises([&] { device->getDataCoder(kProbe); },
                       "PV2Devices::getDataCoder unknown " + std::to_string(kProbe)));
    // The handler and the coder no longer hold each other: both go with
    // their last outside reference.
    EXPECT_FALSE(handler->getCB());
    const boost::weak_ptr<PDHV2> handlerLeft = handler;
    const boost::weak_ptr<ProbeDataV1Coder> coderLeft = coder;
    handler.reset();
    coder.reset();
    EXPECT_TRUE(handlerLeft.expired());
    EXPECT_TRUE(coderLeft.expired());
}

// The statistics lines, field by field, then no probe handler.
TEST_F(DeviceTest, ClearHdwWritesTheStatistics)
{
    scanRadio();
    device->createDataHandler(kProbe);
    LogCapture stats("WandGen2.Stats");
    device->clearHdw();
    const auto lines = stats.messages(log4cplus::INFO_LOG_LEVEL);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("Item           ;Id/err ;Rx#       ;Tx#       ;TxErr#    ;TimeOut#  ;RxBadFmt# ;"
              "RxChkErr# ;RxMisAns# ;RxUnxAns# ;RxIllMsg# ;RxUnkMsg# ;",
              lines[0]);
    EXPECT_EQ(0u, lines[1].find("Dongle         ;1      ;"));
    EXPECT_EQ(15 + 1 + 7 + 1 + 10 * 11u, lines[1].size());
    EXPECT_EQ(0u, lines[2].find("Probe          ;4660   ;"));
    EXPECT_EQ(15 + 1 + 7 + 1 + 10 * 11u, lines[2].size());
    EXPECT_EQ("          ;          ;", lines[2].substr(15 + 1 + 7 + 1 + 22, 22));
    EXPECT_FALSE(device->getProbeHandler());
    EXPECT_FALSE(device->isDataHandlerKnown(kProbe));
}

TEST_F(DeviceTest, ProbeHandlerOnlyOnceCreated)
{
    PV2Devices fresh;
    EXPECT_TRUE(raises([&] { fresh.getProbeHandler(); }, "Cannot getProbeHandler as hdw created"));
    fresh.createUIHandler();
    EXPECT_FALSE(fresh.getProbeHandler());
    LogCapture log("WandGen2");
    fresh.createDataHandler(kProbe);
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "PV2Devices::createDataHandler Data not handled"));
}
