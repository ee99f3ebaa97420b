/*
 * Runs MultiSync against simulated cameras whose clock moves when a test advances it, so that
 * timer passes can be counted exactly. The fixture puts a master and a neighbour on one bus and a
 * slave on another whose clock is shifted and faster, with a FlyCapture server over them. Tests
 * let time go by through tick(), which also delivers the timer messages that make MultiSync run a
 * pass. What a pass did is judged by the callback's tally in Events, by the state queries and by
 * the synchronisation registers read back from the simulators.
 */
#include "cameras/MultiSync.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/FlyCapCamera.h"
#include "cameras/FlyCapVideoServer.h"
#include "cameras/ImageSample.h"
#include "platform/camsim/CycleTime.h"
#include "platform/camsim/Registers.h"
#include "platform/flycap/FlyCapture.h"
#include "platform/win/Window.h"
#include "testing/CamSimTestSupport.h"
#include "testing/CamfeedTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::raises;

namespace {

constexpr std::uint32_t kMaster = 100, kSlave = 200, kNeighbour = 300;

// Kept outside the callback because MultiSync deletes the callback: the fixture owns this tally,
// so the counts, deletions included, can still be read afterwards.
struct Events {
    int successes = 0, synchronized = 0, lost = 0, deleted = 0;
    std::vector<std::string> failures;
};

class RecordingCB : public MultiSyncEvtCB {
public:
    explicit RecordingCB(Events& events) : _events(events) {}
    ~RecordingCB() override { ++_events.deleted; }
    void onUpdateSyncRegistersSuccess() override { ++_events.successes; }
    void onUpdateSyncRegistersFailure(const std::string& message) override
    {
        _events.failures.push_back(message);
    }
    void onSynchronized() override { ++_events.synchronized; }
    void onSynchronizationLost() override { ++_events.lost; }

private:
    Events& _events;
};

std::uint32_t reg(camsim::Camera& sim, std::uint32_t address)
{
    std::uint32_t v = 0;
    EXPECT_EQ(sim.readRegister(address, v), camsim::Status::Ok);
    return v;
}

// The master on bus 0 with a neighbour, the slave on bus 1, whose clock is
// 40 s ahead and runs 30 ppm fast; the FlyCapture server over them.
class MultiSyncTest : public ::testing::Test {
protected:
    MultiSyncTest()
    {
        camsim::BusClock slaveBus;
        // The bus clock makes 8000 cycles of 3072 ticks a second, 24576000 ticks, so 40 s are
        // 983040000 ticks.
        slaveBus.offsetTicks = 40.0 * 24576000.0;
        slaveBus.drift = 30e-6;
        sims.bus().setClock(1, slaveBus);
        master = sims.add(kMaster, 0);
        slave = sims.add(kSlave, 1);
        neighbour = sims.add(kNeighbour, 0);
        createFlyCapVideoServer(true).reset(true);
    }
    ~MultiSyncTest() override
    {
        // The destructor's body runs before the members are destroyed, so the server goes while
        // the simulators still exist.
        if (isVideoServerAllocated()) destroyVideoServer();
    }

    // One timer period of the clock, then the ticks it made due.
    void tick(double ms)
    {
        // Moving the clock is not enough for a pass; the timer messages are handled in
        // pumpMessages(). To let time go by without a pass, call sims.advance() alone.
        sims.advance(ms);
        win::pumpMessages();
    }

    testsupport::SimulatedCameras sims{1000.0};
    std::shared_ptr<camsim::Camera> master, slave, neighbour;
    Events events;
};

}  // namespace

// Goes through the states in order: no cameras, rejected lists, accepted lists, started, stopped.
// A malformed list fails in setCameras, while a camera that is not there is noticed later, when
// the buses are compared.
TEST_F(MultiSyncTest, CamerasAndStates)
{
    MultiSync sync;
    EXPECT_TRUE(raises<CamfeedError>([&] { sync.areAllCamerasOnTheSameBus(); },
                                     "master camera not initialized"));
    EXPECT_TRUE(raises<CamfeedError>([&] { sync.start(); }, "master camera not initialized"));
    EXPECT_TRUE(raises<CamfeedError>([&] { sync.stop(); }, "not started"));
    EXPECT_TRUE(raises<CamfeedError>([&] { sync.setCameras(su::CamGUID(), {su::CamGUID(1, 0)}); },
                                     "invalid master camera GUID"));
    EXPECT_TRUE(raises<CamfeedError>([&] { sync.setCameras(su::CamGUID(kMaster, 0), {}); },
                                     "cameras collection is empty"));
    EXPECT_TRUE(raises<CamfeedError>(
        [&] {
            sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kSlave, 0), su::CamGUID()});
        },
        "invalid GUID in cameras collection"));
    // The master among the slaves is kept once and not returned as a slave.
    sync.setCameras(su::CamGUID(kMaster, 0),
                    {su::CamGUID(kSlave, 0), su::CamGUID(kMaster, 0), su::CamGUID(kNeighbour, 0)});
    su::CamGUID m;
    std::list<su::CamGUID> slaves;
    sync.getCameras(m, slaves);
    EXPECT_EQ(m, su::CamGUID(kMaster, 0));
    EXPECT_EQ(slaves, (std::list<su::CamGUID>{su::CamGUID(kSlave, 0), su::CamGUID(kNeighbour, 0)}));
    EXPECT_FALSE(sync.areAllCamerasOnTheSameBus());
    sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kNeighbour, 0)});
    EXPECT_TRUE(sync.areAllCamerasOnTheSameBus());
    sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(999, 0)});
    EXPECT_TRUE(raises<CamfeedError>([&] { sync.areAllCamerasOnTheSameBus(); },
                                     "MultiSync::areAllCamerasOnTheSameBus(): camera 0x" +
                                         su::CamGUID(999, 0).to_string() + " was not detected"));

    sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kSlave, 0)});
    sync.start();
    EXPECT_TRUE(sync.isStarted());
    EXPECT_TRUE(raises<CamfeedError>([&] { sync.start(); }, "already started"));
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kNeighbour, 0)}); },
        "MultiSync::setCameras cannot be invoked if MultiSync is started"));
    // The refused setCameras must not have touched the list: it still holds the slave, not the
    // neighbour.
    sync.getCameras(m, slaves);
    EXPECT_EQ(slaves, std::list<su::CamGUID>{su::CamGUID(kSlave, 0)});
    sync.stop();
    EXPECT_FALSE(sync.isStarted());
    // No pass after the stop.
    sync.setEvtCB(new RecordingCB(events));
    // A full second covers both the 100 ms and the 1 s timer period. The callback was installed
    // after stop(), so the pass made by start() is not counted and both tallies must be 0.
    tick(1000.0);
    EXPECT_EQ(events.successes + static_cast<int>(events.failures.size()), 0);
    // A new callback deletes the old one; the destructor the last.
    sync.setEvtCB(new RecordingCB(events));
    EXPECT_EQ(events.deleted, 1);
}

// Uses no fixture, as that would create a FlyCapture server. setCameras accepts the plain test
// cameras; their kind is checked when the buses are compared or the synchronisation is started.
TEST(MultiSyncServers, OnlyFlyCaptureCameras)
{
    testsupport::SimulatedCameras sims;
    auto& server = testsupport::TestVideoServer::create();
    server.list({new testsupport::TestCamera(0, su::CamGUID(kMaster, 0)),
                 new testsupport::TestCamera(1, su::CamGUID(kSlave, 0))});
    MultiSync sync;
    sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kSlave, 0)});
    const std::string message =
        "camera 0x" + su::CamGUID(kMaster, 0).to_string() + " is not a FlyCapture camera";
    EXPECT_TRUE(raises<CamfeedError>([&] { sync.areAllCamerasOnTheSameBus(); }, message));
    EXPECT_TRUE(raises<CamfeedError>([&] { sync.start(); }, message));
    EXPECT_FALSE(sync.isStarted());
    destroyVideoServer();
}

// Measures for fifty ticks, then checks the correction written to the slave. start() makes a pass
// of its own, so the success count runs one ahead of the ticks: 1 after start(), 50 after tick 49,
// 51 after tick 50, which synchronises.
TEST_F(MultiSyncTest, SlaveClockFollowsTheMasterAfterFiftyPasses)
{
    MultiSync sync;
    sync.setEvtCB(new RecordingCB(events));
    sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kSlave, 0), su::CamGUID(kNeighbour, 0)});
    // Something to clear on the master's bus.
    neighbour->writeRegister(camsim::reg::kSync0, 0x12345678);
    sync.start();
    EXPECT_EQ(reg(*neighbour, camsim::reg::kSync0), 0u);
    EXPECT_EQ(events.successes, 1);
    for (int pass = 1; pass < 50; ++pass) {
        tick(100.0);
        ASSERT_EQ(events.successes, 1 + pass);
        ASSERT_EQ(reg(*slave, camsim::reg::kSync0), 0u) << pass;
        ASSERT_EQ(reg(*slave, camsim::reg::kSync1), 0u) << pass;
    }
    EXPECT_FALSE(sync.isSynchronized());
    tick(100.0);
    EXPECT_TRUE(sync.isSynchronized());
    EXPECT_EQ(events.synchronized, 1);
    const std::uint32_t sync0 = reg(*slave, camsim::reg::kSync0);
    // The upper 24 bits hold the rate in ticks a second, in two's complement. The slave gains
    // 737.28, so the correction is -737, stored as 0x1000000 - 737 = 0xFFFD1F. The low 8 bits are
    // shifted out and left unchecked.
    const std::uint32_t sync1 = reg(*slave, camsim::reg::kSync1);
    EXPECT_NE(sync0, 0u);
    // 30 ppm fast: the offset loses 737.28 ticks a second.
    EXPECT_EQ(sync1 >> 8, 0x1000000u - 737u);
    // Now once a second.
    tick(100.0);
    EXPECT_EQ(events.successes, 51);
    tick(900.0);
    EXPECT_EQ(events.successes, 52);
    EXPECT_TRUE(events.failures.empty());

    // The slave's corrected date is the master's, to a tick or so, now and
    // a while later.
    for (double later : {0.0, 3300.0, 40000.0}) {
        // No messages are pumped here, so the registers of the last pass must carry the slave
        // through 3.3 s and then 40 s more. Uncorrected, 30 ppm would add up to about 1.3 ms over
        // that time, far above the 0.01 ms allowed.
        sims.advance(later);
        const std::uint32_t masterTicks = master->cycleTicksNow();
        const std::uint32_t slaveTicks =
            camsim::applySync(slave->cycleTicksNow(), reg(*slave, camsim::reg::kSync0),
                              reg(*slave, camsim::reg::kSync1));
        // The cast comes before the subtraction, so a slave slightly behind gives a small negative
        // gap and not an unsigned wrap-around.
        const double gapMs = (static_cast<double>(slaveTicks) - masterTicks) / 24576.0;
        EXPECT_LT(std::fabs(gapMs), 0.01) << later;
    }
}

// Frames exposed together by the two synchronised cameras carry one date.
TEST_F(MultiSyncTest, FramesExposedTogetherCarryOneHardwareDate)
{
    MultiSync sync;
    sync.setEvtCB(new RecordingCB(events));
    sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kSlave, 0)});
    sync.start();
    for (int pass = 1; pass <= 50; ++pass) tick(100.0);
    ASSERT_TRUE(sync.isSynchronized());
    std::vector<FlyCapCamera*> cameras;
    std::vector<win::HANDLE> newImages;
    for (std::uint32_t serial : {kMaster, kSlave}) {
        auto* camera =
            dynamic_cast<FlyCapCamera*>(&videoServer().getCamera(su::CamGUID(serial, 0)));
        ASSERT_NE(camera, nullptr);
        ASSERT_TRUE(camera->enableTimeStampFeature(true));
        camera->turnOnTrigger(true);
        // Auto-reset and not signalled at first: a successful wait consumes the signal, so the
        // next round waits for its own frame.
        newImages.push_back(win::CreateEvent(false, false));
        camera->setNewImageEvent(newImages.back());
        camera->startAcquisition();
        cameras.push_back(camera);
    }
    // The synchronisation goes on once a second meanwhile.
    for (int seconds : {0, 3, 31}) {
        // Steps of one second keep the passes coming. A single jump of 31 s would exceed the
        // ten-second gap after which the synchronisation starts over.
        for (int s = 0; s < seconds; ++s) tick(1000.0);
        sims.advance(10.0);
        for (FlyCapCamera* camera : cameras) camera->softwareTrigger();
        // Both frames are delivered within the period; the threads then take
        // them on their own, with the clock standing.
        sims.advance(200.0);
        std::vector<double> dates;
        for (std::size_t c = 0; c < cameras.size(); ++c) {
            // This limit is in real time, since the acquisition threads run on the real clock
            // while the simulated one stands still.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (win::WaitForSingleObject(newImages[c], 0) != win::WAIT_OBJECT_0) {
                ASSERT_LT(std::chrono::steady_clock::now(), limit);
                std::this_thread::yield();
            }
            cameras[c]->lockImagesBuffer();
            double hw = 0.0;
            EXPECT_TRUE(cameras[c]->getImagesBufferContent(0)->getHWDate(hw));
            cameras[c]->unlockImagesBuffer();
            dates.push_back(hw);
        }
        double gap = dates[1] - dates[0];
        // Hardware dates wrap at 128 s, so two close dates can lie on either side of the wrap:
        // 127999.998 and 0.003 give -127999.995, which becomes 0.005.
        if (gap > 64000.0) gap -= 128000.0;
        if (gap < -64000.0) gap += 128000.0;
        EXPECT_LT(std::fabs(gap), 0.01) << seconds;
    }
    EXPECT_TRUE(sync.isSynchronized());
    EXPECT_TRUE(events.failures.empty()) << (events.failures.empty() ? "" : events.failures[0]);
    sync.stop();
    for (FlyCapCamera* camera : cameras) {
        std::atomic<bool> stopped{false};
        // Keeps simulated time going during stopAcquisition(), as a wait that depends on that
        // clock could not end with it standing. The flag is set once the call has returned, and
        // the join comes before the flag goes out of scope.
        std::thread clock([&] {
            while (!stopped) sims.advance(10.0);
        });
        camera->stopAcquisition();
        stopped = true;
        clock.join();
    }
    for (win::HANDLE h : newImages) win::CloseHandle(h);
}

TEST_F(MultiSyncTest, FailuresAndLongGaps)
{
    MultiSync sync;
    sync.setEvtCB(new RecordingCB(events));
    sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kSlave, 0)});
    sync.start();
    for (int pass = 1; pass <= 50; ++pass) tick(100.0);
    ASSERT_TRUE(sync.isSynchronized());
    {
        // Once: logged and tried again.
        LogCapture log("Camfeed");
        // The one armed failure is used up by the first attempt, so the second attempt in the same
        // pass succeeds: one error line, no failure reported.
        slave->faults().failNext("flycaptureWriteRegisterBlock", 1, FLYCAPTURE_FAILED);
        tick(1000.0);
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL).size(), 1u);
        EXPECT_TRUE(events.failures.empty());
        EXPECT_FALSE(sync.lastSyncRegUpdateFailed());
    }
    // Twice: reported, and marked until a pass completes.
    slave->faults().failNext("flycaptureWriteRegisterBlock", 2, FLYCAPTURE_FAILED);
    tick(1000.0);
    ASSERT_EQ(events.failures.size(), 1u);
    EXPECT_EQ(events.failures[0],
              std::string("flycaptureWriteRegisterBlock(camCntxt, 0xFFFF, FC_REG_SYNC, "
                          "pgrSyncRegValue, 2): ") +
                  flycaptureErrorToString(FLYCAPTURE_FAILED));
    EXPECT_TRUE(sync.lastSyncRegUpdateFailed());
    EXPECT_TRUE(sync.isSynchronized());
    // A failed read of the burst ends the pass too.
    master->faults().failNext("flycaptureGetCameraRegister", 1, FLYCAPTURE_FAILED);
    // One armed failure is enough here: unlike the register write, the read is not tried again
    // within the pass.
    tick(1000.0);
    ASSERT_EQ(events.failures.size(), 2u);
    EXPECT_THAT(events.failures[1],
                ::testing::StartsWith("flycaptureGetCameraRegister(masterCntxt, "
                                      "FC_REG_CSR_CYCLE_TIME, &regVal): "));
    EXPECT_TRUE(sync.lastSyncRegUpdateFailed());
    tick(1000.0);
    EXPECT_FALSE(sync.lastSyncRegUpdateFailed());

    // More than ten seconds without a tick: the history starts again, the
    // state falls back and the fast timer returns.
    const int before = events.successes;
    // One millisecond past the limit. Ten periods of the slow timer fit into this jump, yet one
    // pass results.
    tick(10001.0);
    EXPECT_EQ(events.successes, before + 1);
    EXPECT_FALSE(sync.isSynchronized());
    EXPECT_TRUE(sync.isStarted());
    EXPECT_EQ(events.lost, 1);
    tick(100.0);
    EXPECT_EQ(events.successes, before + 2);
    // The pass after the gap, the one just made and these 48 add up to fifty.
    for (int pass = 3; pass <= 50; ++pass) tick(100.0);
    EXPECT_TRUE(sync.isSynchronized());
    EXPECT_EQ(events.synchronized, 2);
}

// Cameras on one bus share its clock, so there is no drift to measure: the first tick after
// start() already synchronises them, against fifty for two buses.
TEST_F(MultiSyncTest, CamerasOfOneBus)
{
    MultiSync sync;
    sync.setEvtCB(new RecordingCB(events));
    sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kNeighbour, 0)});
    master->writeRegister(camsim::reg::kSync1, 0x300);
    sync.start();
    EXPECT_EQ(reg(*master, camsim::reg::kSync1), 0u);
    tick(100.0);
    EXPECT_TRUE(sync.isSynchronized());
    EXPECT_EQ(events.synchronized, 1);
    tick(100.0);
    EXPECT_EQ(events.successes, 2);  // the slow timer now
    // A camera gone: the pass reports it and leaves the state.
    struct Quiet : CaptureDeviceChangedCB {
        void onCameraAdded(const std::string&, unsigned int) override {}
        void onCameraRemoved(const std::string&, unsigned int) override {}
    };
    flyCapVideoServer().setCaptureDeviceChangedCB(new Quiet, true);
    flyCapVideoServer().captureDeviceNotification(true);
    sims.bus().removeCamera(kNeighbour);
    sims.advance(1.0);
    // Waits until the server has dropped the camera, going from 3 to 2; otherwise the next pass
    // could still find it.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return videoServer().getNbCameras() == 2; }));
    tick(1000.0);
    EXPECT_EQ(events.failures, std::vector<std::string>{"master camera (GUID 0x" +
                                                        su::CamGUID(kNeighbour, 0).to_string() +
                                                        ") is not detected"});
    EXPECT_TRUE(sync.isSynchronized());
    // A missing camera is reported as a failure but does not count as a failed register update.
    EXPECT_FALSE(sync.lastSyncRegUpdateFailed());
}
