// Images of two FlyCapture cameras on two buses, exposed together, pair by
// hardware date once their clocks are synchronised, and not before.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "acquisition/grabmaster/ImagesSyncCriterion.h"
#include "cameras/FlyCapCamera.h"
#include "cameras/FlyCapVideoServer.h"
#include "cameras/ImageSample.h"
#include "cameras/MultiSync.h"
#include "platform/camsim/CycleTime.h"
#include "platform/win/Sync.h"
#include "platform/win/Window.h"
#include "testing/CamSimTestSupport.h"

namespace {

constexpr std::uint32_t kMaster = 100, kSlave = 200;

// Holds two triggered cameras on separate simulated buses, each with its own new-image event.
// Tear-down order matters: the cameras stop first, then their events are closed, and the video
// server they came from goes last.
class SynchronisedCamerasTest : public ::testing::Test {
protected:
    SynchronisedCamerasTest()
    {
        camsim::BusClock slaveBus;
        // Puts the slave's clock 40 seconds away, at 24576000 ticks per second. The drift of 30e-6
        // then adds about 0.03 ms in each second, so a single correction would not hold for long.
        slaveBus.offsetTicks = 40.0 * 24576000.0;
        slaveBus.drift = 30e-6;
        sims.bus().setClock(1, slaveBus);
        sims.add(kMaster, 0);
        sims.add(kSlave, 1);
        createFlyCapVideoServer(false).reset(true);
        for (std::uint32_t serial : {kMaster, kSlave}) {
            auto* camera =
                dynamic_cast<FlyCapCamera*>(&videoServer().getCamera(su::CamGUID(serial, 0)));
            camera->enableTimeStampFeature(true);
            camera->turnOnTrigger(true);
            newImages.push_back(win::CreateEvent(false, false));
            // The event is attached before acquisition starts, so the first image cannot arrive
            // unannounced.
            camera->setNewImageEvent(newImages.back());
            camera->startAcquisition();
            cameras.push_back(camera);
        }
    }
    ~SynchronisedCamerasTest() override
    {
        for (FlyCapCamera* camera : cameras) {
            std::atomic<bool> stopped{false};
            // This thread is busy in stopAcquisition, so a second one keeps simulated time moving
            // meanwhile. The flag is atomic because both threads use it, and join must come before
            // the flag, captured by reference, goes out of scope.
            std::thread clock([&] {
                while (!stopped) sims.advance(10.0);
            });
            camera->stopAcquisition();
            stopped = true;
            clock.join();
        }
        for (win::HANDLE h : newImages) win::CloseHandle(h);
        destroyVideoServer();
    }

    // One frame of each camera, both triggered now; the newest samples.
    std::vector<boost::shared_ptr<ImageSample>> exposeTogether()
    {
        // Both triggers are given before time moves on, so the exposures belong to the same
        // simulated moment.
        for (FlyCapCamera* camera : cameras) camera->softwareTrigger();
        sims.advance(200.0);  // both delivered; the clock then stands
        std::vector<boost::shared_ptr<ImageSample>> samples;
        for (std::size_t c = 0; c < cameras.size(); ++c) {
            // This limit is in real time, because the simulated clock stands still here. After 10
            // seconds the result is empty, and the caller's size check fails instead of the test
            // hanging.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (win::WaitForSingleObject(newImages[c], 0) != win::WAIT_OBJECT_0) {
                if (std::chrono::steady_clock::now() > limit) return {};
                std::this_thread::yield();
            }
            // The lock covers taking the pointer out of the buffer. The shared pointer then keeps
            // the sample alive after unlocking.
            cameras[c]->lockImagesBuffer();
            samples.push_back(cameras[c]->getImagesBufferContent(0));
            cameras[c]->unlockImagesBuffer();
        }
        return samples;
    }

    testsupport::SimulatedCameras sims{1000.0};
    std::vector<FlyCapCamera*> cameras;
    std::vector<win::HANDLE> newImages;
};

}  // namespace

TEST_F(SynchronisedCamerasTest, PairByHardwareDateOnceSynchronised)
{
    const grabMaster::ImagesSyncCriterionByHWDate criterion;
    auto before = exposeTogether();
    ASSERT_EQ(before.size(), 2u);
    // The images were exposed together, yet their dates are some 40 seconds apart. This shows that
    // the later pairing comes from the synchronisation.
    EXPECT_FALSE(criterion.areImagesSynchronous(*before[0], *before[1]));

    MultiSync sync;
    sync.setCameras(su::CamGUID(kMaster, 0), {su::CamGUID(kSlave, 0)});
    ASSERT_FALSE(sync.areAllCamerasOnTheSameBus());
    sync.start();
    // 50 steps of 100 ms give the synchronisation 5 simulated seconds, with messages handled after
    // each step.
    for (int pass = 0; pass < 50; ++pass) {
        sims.advance(100.0);
        win::pumpMessages();
    }
    ASSERT_TRUE(sync.isSynchronized());
    // Each round takes 1.2 simulated seconds. Over the five, drift alone would add about 0.18 ms,
    // so the pairing has to hold while the clocks keep moving apart.
    for (int second = 0; second < 5; ++second) {
        sims.advance(1000.0);
        win::pumpMessages();
        auto samples = exposeTogether();
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_TRUE(criterion.areImagesSynchronous(*samples[0], *samples[1])) << second;
    }
    // Stopped while the cameras still exist; the fixture takes them down after the test body.
    sync.stop();
}
