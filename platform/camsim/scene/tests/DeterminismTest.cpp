#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/camsim/scene/Scene.h"
#include "platform/flycap/FlyCapture.h"
#include "testing/CamSimTestSupport.h"

using namespace camsim;

namespace {

std::uint64_t fnv1a(const unsigned char* p, std::size_t n)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// What a host sees of a short run: two free-running cameras of one bus over a
// moving, noisy scene, read through the SDK with a host that falls behind now
// and then: every lock's result, buffer index and pixels.
std::vector<std::string> run()
{
    testsupport::SimulatedCameras sim;
    Scene scene;
    scene.lighting().noiseSigma = 0.02;
    RigidBody body;
    for (int i = 0; i < 3; ++i) {
        SceneTarget t;
        t.position[0] = 40.0 * i;
        t.radius = 3.0;
        body.addTarget(t);
    }
    body.addKeyframe(0.0, MatrixTH(0.0, 0.0, 0.0, -30.0, -20.0, 1500.0));
    body.addKeyframe(3000.0, MatrixTH(0.1, 0.2, 0.3, 30.0, 20.0, 1400.0));
    scene.addBody(body);
    std::vector<std::string> log;
    FlyCaptureContext contexts[2];
    for (int i = 0; i < 2; ++i) {
        auto camera = sim.add(100 + i, 0);
        camera->setFrameSource(scene.frameSource(i));
        camera->writeRegister(0xF0F012F8, 0x147);
        flycaptureCreateContext(&contexts[i]);
        flycaptureInitializePlus(contexts[i], i, 3, nullptr);
        flycaptureSetGrabTimeoutEx(contexts[i], 0);
        flycaptureStartCustomImagePacket(contexts[i], 0, 1024, 824, 400, 400, 800,
                                         FLYCAPTURE_MONO8);
    }
    for (int step = 0; step < 40; ++step) {
        sim.advance(step % 7 == 3 ? 260.0 : 45.0);
        for (int i = 0; i < 2; ++i) {
            FlyCaptureImage image;
            const FlyCaptureError e = flycaptureLockLatest(contexts[i], &image);
            std::string line =
                std::to_string(step) + " cam " + std::to_string(i) + ": " + std::to_string(e);
            if (e == FLYCAPTURE_OK) {
                line += " buffer " + std::to_string(image.bufferIndex) + " hash " +
                        std::to_string(
                            fnv1a(image.pData, std::size_t(image.rows) * image.rowIncrement));
                if (step % 5 != 0) flycaptureUnlock(contexts[i], image.bufferIndex);
            }
            log.push_back(line);
        }
    }
    for (FlyCaptureContext c : contexts) flycaptureDestroyContext(c);
    return log;
}

}  // namespace

// Two runs on the manual clock give the same frames and the same lock results,
// and the run is not trivially the same frame over and over.
TEST(DeterminismTest, TwoManualClockRunsGiveTheSameFramesAndLocks)
{
    const std::vector<std::string> first = run();
    const std::vector<std::string> second = run();
    EXPECT_EQ(first, second);
    int timeouts = 0, frames = 0;
    std::vector<std::string> hashes;
    for (const std::string& line : first) {
        timeouts += line.find(": 21") != std::string::npos;
        const auto at = line.find(" hash ");
        if (at != std::string::npos) {
            ++frames;
            hashes.push_back(line.substr(at));
        }
    }
    EXPECT_GT(timeouts, 0);
    EXPECT_GT(frames, 20);
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end());
}
