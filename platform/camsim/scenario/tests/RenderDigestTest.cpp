// The frames the simulator renders of the default scenario, pinned by a
// digest: any change of a pixel of them changes it. And what a host finds in
// the buffers of a ring: each frame's own pixels, whatever the buffer held.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/camsim/FrameRing.h"
#include "platform/camsim/scenario/Scenario.h"

using namespace camsim;

// Named: the test files of the folder build as one unit.
namespace renderdigest {

const std::string kDefault = std::string(CAMSIM_DATA_DIR) + "/probe-scenario.txt";
constexpr std::uint32_t kWidth = 1624, kHeight = 1224;

std::uint64_t fnv1a(std::uint64_t h, const std::uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

FrameContext context(double exposureMs, std::uint32_t counter = 0)
{
    FrameContext f;
    f.width = kWidth;
    f.height = kHeight;
    f.shutterMs = 10.0;
    f.frameCounter = counter;
    f.exposureStart = timekeep::fromMs(exposureMs);
    return f;
}

// One frame into a buffer that holds something else first.
std::vector<std::uint8_t> rendered(const FrameSource& source, const FrameContext& f)
{
    const std::size_t rowBytes = std::size_t(f.width) * f.bytesPerPixel + 8;
    std::vector<std::uint8_t> pixels(rowBytes * f.height, 0xA5);
    source.render(f, pixels.data(), rowBytes);
    // The gap after each row is not the frame's.
    std::vector<std::uint8_t> out;
    for (std::uint32_t r = 0; r < f.height; ++r)
        out.insert(out.end(), pixels.begin() + r * rowBytes,
                   pixels.begin() + r * rowBytes + f.width * f.bytesPerPixel);
    return out;
}

// The stage's acts from time 0: each name with its start (ms).
struct Staged {
    const char* act;
    double startMs;
};

class StageGuard {
public:
    StageGuard() { Stage::instance().clear(); }
    ~StageGuard() { Stage::instance().clear(); }
};

}  // namespace renderdigest

using namespace renderdigest;

// The acts the simulated operator plays, one after the other as a session
// goes (the frame's move in its extension stays for the acts after it), each
// at frames of both cameras; then windows of the sensor at 16 bits, a gain,
// and the scenario with noise.
TEST(CamSimRenderDigest, TheDefaultScenariosFramesKeepTheirBits)
{
    StageGuard stage;
    Scenario s = loadScenario(kDefault);
    const Scene scene = s.scene();
    const std::shared_ptr<const FrameSource> cameras[2] = {scene.frameSource(0),
                                                           scene.frameSource(1)};
    const Staged acts[] = {{"", 0},
                           {"measure", 1000},
                           {"tip-position:SIMTIP", 4000},
                           {"tip-axis:SIMBENT", 9000},
                           {"frame-extension", 15000},
                           {"measure", 25000},
                           {"reflectors", 27000},
                           {"stereo", 29000},
                           {"measure", 33000}};
    std::uint64_t h = 1469598103934665603ull;
    int frames = 0;
    std::vector<std::uint64_t> each[2];
    for (const Staged& a : acts) {
        if (*a.act) Stage::instance().begin(a.act, a.startMs);
        for (const double at : {a.startMs + 400.0, a.startMs + 2266.7}) {
            for (int k = 0; k < 2; ++k) {
                const std::vector<std::uint8_t> p = rendered(*cameras[k], context(at));
                h = fnv1a(h, p.data(), p.size());
                each[k].push_back(fnv1a(1469598103934665603ull, p.data(), p.size()));
                ++frames;
            }
        }
    }
    const std::uint64_t plain = h;
    // The same frames with each camera's in a row, as its acquisition thread
    // renders them (bodies that stand still from frame to frame among them).
    // The second frame of each act comes twice: the whole scene still.
    for (int k = 0; k < 2; ++k) {
        Stage::instance().clear();
        std::size_t first = 0;
        for (const Staged& a : acts) {
            if (*a.act) Stage::instance().begin(a.act, a.startMs);
            const double at[3] = {a.startMs + 400.0, a.startMs + 2266.7, a.startMs + 2266.7};
            for (int j = 0; j < 3; ++j) {
                const std::vector<std::uint8_t> p = rendered(*cameras[k], context(at[j]));
                EXPECT_EQ(fnv1a(1469598103934665603ull, p.data(), p.size()),
                          each[k][first + (j == 0 ? 0 : 1)])
                    << "camera " << k << " in " << a.act << " at " << at[j];
            }
            first += 2;
        }
    }

    // Windows at 16 bits, one with a gain, one dark (no strobe on a scene lit
    // by it).
    Scenario strobed = s;
    strobed.lighting.alwaysLit = false;
    const Scene strobedScene = strobed.scene();
    for (int k = 0; k < 2; ++k) {
        FrameContext f = context(36000.0 + 66.7 * k);
        f.left = 400;
        f.top = 300;
        f.width = 800;
        f.height = 600;
        f.bytesPerPixel = 2;
        f.gainDb = 3.0 * k;
        f.strobeOn = k == 0;
        const std::vector<std::uint8_t> p = rendered(*strobedScene.frameSource(k), f);
        h = fnv1a(h, p.data(), p.size());
        ++frames;
    }

    // Noise: seeded by the camera, the frame's counter and the pixel.
    Scenario noisy = s;
    noisy.lighting.noiseSigma = 0.01;
    noisy.lighting.noiseSeed = 7;
    const Scene noisyScene = noisy.scene();
    for (int k = 0; k < 2; ++k) {
        FrameContext f = context(37000.0, 41 + k);
        f.serial = s.cameras[k].serial;
        const std::vector<std::uint8_t> p = rendered(*noisyScene.frameSource(k), f);
        h = fnv1a(h, p.data(), p.size());
        ++frames;
    }
    std::printf("rendered frames' digest: %016llx (the acts' %016llx), %d frames\n",
                static_cast<unsigned long long>(h), static_cast<unsigned long long>(plain), frames);
    EXPECT_EQ(plain, 0x0d9b394fcb081a11ull);
    EXPECT_EQ(h, 0xe5b78a208220396eull);
}

// Frames through rings of three buffers, full sensor at 8 bits and a window
// at 16: the buffers come round again with the frames before them in them,
// the acts change under the frames (bodies come, move and go), the source
// changes, the host holds a buffer over several frames and writes into
// others. Each locked buffer holds its own frame's render alone, with its
// frame information at its start.
TEST(CamSimRenderDigest, EachLockedBufferHoldsItsOwnFrameWhateverWasInItBefore)
{
    StageGuard stage;
    const Scenario s = loadScenario(kDefault);
    const Scene scene = s.scene();
    const std::shared_ptr<const FrameSource> sources[2] = {
        scene.frameSource(0), std::make_shared<const FlatFrameSource>(0.3)};
    for (const std::uint32_t bytesPerPixel : {1u, 2u}) {
        SCOPED_TRACE(bytesPerPixel);
        Stage::instance().clear();
        const std::uint32_t width = bytesPerPixel == 1 ? kWidth : 800;
        const std::uint32_t height = bytesPerPixel == 1 ? kHeight : 600;
        FrameRing ring(3, width, height, bytesPerPixel);
        std::vector<std::uint32_t> held;
        for (std::uint32_t i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            if (i == 3) Stage::instance().begin("measure", 300.0 * i);
            if (i == 7) Stage::instance().begin("stereo", 300.0 * i);
            if (i == 9) Stage::instance().begin("tip-position:SIMTIP", 300.0 * i);
            if (i == 12) Stage::instance().begin("measure", 300.0 * i);
            Frame f;
            f.context = context(300.0 * i + 33.3, i);
            f.context.bytesPerPixel = bytesPerPixel;
            if (bytesPerPixel == 2) {
                f.context.left = 500;
                f.context.top = 350;
                f.context.width = width;
                f.context.height = height;
            }
            f.source = sources[i == 5 || i == 6 ? 1 : 0];
            if (i % 3 == 1) f.infoWords = {0x12345678u, i, 0xffffffffu};
            ASSERT_EQ(ring.deliver(f), Status::Ok);
            LockedFrame locked;
            ASSERT_EQ(ring.lockLatest(timekeep::Duration(0), locked), Status::Ok);

            std::vector<std::uint8_t> expected(std::size_t(ring.rowBytes()) * height, 0x5A);
            // On a thread of its own: nothing of this thread's renders serves.
            std::thread([&] { renderFrame(f, expected.data(), ring.rowBytes()); }).join();
            ASSERT_EQ(std::memcmp(locked.pixels, expected.data(), expected.size()), 0)
                << "buffer " << locked.bufferIndex;

            // The host's own use of its buffer: written over here and there.
            if (i % 4 == 2) {
                std::memset(locked.pixels, 0xFF, 4096);
                std::memset(locked.pixels + expected.size() / 2, 0x00, 65536);
            }
            if (i % 5 == 0) {
                held.push_back(locked.bufferIndex);
            } else {
                ring.unlock(locked.bufferIndex);
            }
            if (held.size() == 2) {
                ring.unlock(held.front());
                held.erase(held.begin());
            }
        }
    }
}
