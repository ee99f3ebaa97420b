#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/camsim/Camera.h"
#include "platform/camsim/CycleTime.h"
#include "platform/camsim/FrameRing.h"
#include "platform/camsim/Registers.h"
#include "testing/CamSimTestSupport.h"

using namespace camsim;

namespace {

// 64 x 32 grey pixels in 64-byte packets: 32 packets, 4 ms a frame; with a
// 10 ms shutter a frame exposed at t arrives at t + 14 ms.
constexpr std::uint32_t kWidth = 64, kHeight = 32;

std::shared_ptr<FrameRing> start(Camera& c, std::uint32_t buffers = 4, double fps = 10.0)
{
    // The geometry first: it bounds the frame rate.
    EXPECT_EQ(c.writeRegister(reg::kFormat7Base + reg::kF7ImageSize, kWidth << 16 | kHeight),
              Status::Ok);
    EXPECT_EQ(c.writeRegister(reg::kFormat7Base + reg::kF7BytePerPacket, 64u << 16), Status::Ok);
    EXPECT_EQ(c.setAbsolute(PropertyId::FrameRate, fps, false, true, false), Status::Ok);
    auto ring = std::make_shared<FrameRing>(buffers, kWidth, kHeight, 1);
    StreamSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.bytesPerPacket = 64;
    EXPECT_EQ(c.startStream(s, ring), Status::Ok);
    return ring;
}

std::uint32_t bigEndian(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

Status lockNow(FrameRing& ring, LockedFrame& f)
{
    return ring.lockLatest(timekeep::Duration(0), f);
}

// A source that writes the frame counter into every pixel.
class CounterSource : public FrameSource {
public:
    void render(const FrameContext& frame, std::uint8_t* pixels,
                std::size_t rowBytes) const override
    {
        for (std::uint32_t r = 0; r < frame.height; ++r)
            std::memset(pixels + r * rowBytes, int(frame.frameCounter & 0xFF), frame.width);
    }
};

}  // namespace

// Free-running cameras expose on the grid phase + k * period of their bus, so
// the cameras of one bus expose together; a frame arrives after its shutter
// and its transfer; its embedded time stamp is the bus clock at the start of
// the exposure.
TEST(CameraStreamTest, FreeRunGridDeliveryAndTimeStamp)
{
    testsupport::SimulatedCameras sim(1000.0);
    BusClock other;
    other.phaseMs = 3.0;
    other.offsetTicks = 5e8;
    sim.bus().setClock(1, other);
    std::shared_ptr<Camera> cams[3] = {sim.add(1, 0), sim.add(2, 0), sim.add(3, 1)};
    std::shared_ptr<FrameRing> rings[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(cams[i]->writeRegister(reg::kFrameInfo, reg::kInfoTimeStamp), Status::Ok);
        rings[i] = start(*cams[i]);
    }
    LockedFrame f;
    sim.advance(13.999);
    for (auto& r : rings) EXPECT_EQ(lockNow(*r, f), Status::Timeout);
    for (int k = 0; k < 3; ++k) {
        const double exposure = 1000.0 + 100.0 * k;
        sim.advance(exposure + 14.0 - sim.nowMs());
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(lockNow(*rings[i], f), Status::Ok) << k;
            EXPECT_EQ(timekeep::toMs(f.context.exposureStart), exposure);
            EXPECT_EQ(f.context.frameCounter, std::uint32_t(k));
            EXPECT_EQ(bigEndian(f.pixels), cycleTimeFromTicks(static_cast<std::uint32_t>(
                                               std::llround(exposure * 24576.0) % kCycleTimeWrap)));
            // Without a frame source the rest is black.
            EXPECT_EQ(std::count(f.pixels + 4, f.pixels + kWidth * kHeight, 0),
                      kWidth * kHeight - 4);
            rings[i]->unlockAll();
        }
        EXPECT_EQ(lockNow(*rings[2], f), Status::Timeout);  // bus 1 exposes 3 ms later
        sim.advance(3.0);
        ASSERT_EQ(lockNow(*rings[2], f), Status::Ok);
        EXPECT_EQ(timekeep::toMs(f.context.exposureStart), exposure + 3.0);
        EXPECT_EQ(bigEndian(f.pixels), cycleTimeFromTicks(other.ticksAt(f.context.exposureStart)));
        rings[2]->unlockAll();
    }
    EXPECT_EQ(cams[0]->framesExposed(), 3u);  // the next at 1300 ms
}

// The enabled frame-information words go big-endian at the image start in
// their fixed order: time stamp (synchronisation applied), gain, shutter, frame
// counter, GPIO states; the rest of the image is the source's.
TEST(CameraStreamTest, FrameInformationWords)
{
    testsupport::SimulatedCameras sim(500.0);
    auto c = sim.add(7);
    c->setFrameSource(std::make_shared<FlatFrameSource>(1.0));
    ASSERT_EQ(c->setAbsolute(PropertyId::Gain, 6.0, false, true, false), Status::Ok);     // raw 160
    ASSERT_EQ(c->setAbsolute(PropertyId::Shutter, 2.0, false, true, false), Status::Ok);  // raw 50
    const std::uint32_t sync0 = cycleTimeFromTicks(24576000u * 40 + 1234),
                        sync1 = (0xFFFFFDu << 8) | 5;
    ASSERT_EQ(c->writeRegister(reg::kSync0, sync0), Status::Ok);
    ASSERT_EQ(c->writeRegister(reg::kSync1, sync1), Status::Ok);
    ASSERT_EQ(c->writeRegister(reg::kGpioDirection, 0x40000000), Status::Ok);       // pin 1 out
    ASSERT_EQ(c->writeRegister(reg::kStrobeBase + 0x204, 0x82000000), Status::Ok);  // strobe on
    ASSERT_EQ(c->writeRegister(reg::kFrameInfo, 0x147), Status::Ok);
    ASSERT_EQ(c->writeRegister(reg::kTriggerMode, 0x82000000), Status::Ok);
    auto ring = start(*c);
    for (int i = 0; i < 3; ++i) {  // frame counters 0, 1 go by
        sim.bus().externalTrigger();
        sim.advance(10.0);
    }
    LockedFrame f;
    ASSERT_EQ(lockNow(*ring, f), Status::Ok);
    const std::uint8_t* p = f.pixels;
    const timekeep::Duration at = f.context.exposureStart;
    EXPECT_EQ(timekeep::toMs(at), 520.0);
    EXPECT_EQ(bigEndian(p), cycleTimeFromTicks(applySync(BusClock{}.ticksAt(at), sync0, sync1)));
    EXPECT_EQ(bigEndian(p + 4) & 0xFFF, 160u);
    EXPECT_EQ((p[6] & 0x0F) * 256 + p[7], 160);
    EXPECT_EQ((p[10] & 0x0F) * 256 + p[11], 50);
    EXPECT_EQ(bigEndian(p + 12), 2u);
    EXPECT_EQ(p[16], 0xC0);  // trigger input, strobe of pin 1
    EXPECT_EQ(p[17] | p[18] | p[19], 0);
    EXPECT_EQ(p[20], 255);
    EXPECT_TRUE(f.context.strobeOn);
    EXPECT_DOUBLE_EQ(f.context.shutterMs, 2.0);
    EXPECT_DOUBLE_EQ(f.context.gainDb, 6.0);
    ring->unlockAll();

    // Only the counter: it comes first.
    ASSERT_EQ(c->writeRegister(reg::kFrameInfo, reg::kInfoFrameCounter), Status::Ok);
    c->writeRegister(reg::kSoftwareTrigger, 0x80000000);
    sim.advance(10.0);
    ASSERT_EQ(lockNow(*ring, f), Status::Ok);
    EXPECT_EQ(bigEndian(f.pixels), 3u);
    EXPECT_EQ(f.pixels[4], 255);
}

// With the trigger on, one exposure per trigger and none in free run; a
// trigger while the camera exposes or transfers is ignored and the ready
// register says so; a broadcast write triggers the cameras of one bus.
TEST(CameraStreamTest, OneFramePerTrigger)
{
    testsupport::SimulatedCameras sim;
    auto a = sim.add(1, 0), b = sim.add(2, 0), other = sim.add(3, 1);
    std::shared_ptr<FrameRing> rings[3];
    int i = 0;
    for (auto* c : {&a, &b, &other}) {
        ASSERT_EQ((*c)->writeRegister(reg::kTriggerMode, 0x82000000), Status::Ok);
        rings[i++] = start(**c, 8);
    }
    sim.advance(1000.0);
    EXPECT_EQ(a->framesExposed(), 0u);

    std::uint32_t ready = 0;
    ASSERT_EQ(a->writeRegister(reg::kSoftwareTrigger, 0x80000000), Status::Ok);
    ASSERT_EQ(a->readRegister(reg::kSoftwareTrigger, ready), Status::Ok);
    EXPECT_EQ(ready, 0x80000000u);
    ASSERT_EQ(a->writeRegister(reg::kSoftwareTrigger, 0x80000000), Status::Ok);  // busy: ignored
    sim.advance(13.999);
    ASSERT_EQ(a->readRegister(reg::kSoftwareTrigger, ready), Status::Ok);
    EXPECT_EQ(ready, 0x80000000u);
    sim.advance(0.001);
    ASSERT_EQ(a->readRegister(reg::kSoftwareTrigger, ready), Status::Ok);
    EXPECT_EQ(ready, 0x80000001u);
    EXPECT_EQ(a->framesExposed(), 1u);
    EXPECT_EQ(rings[0]->delivered(), 1u);

    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(sim.bus().broadcastRegister(0, reg::kSoftwareTrigger, 0x80000000), Status::Ok);
        sim.advance(20.0);
    }
    sim.bus().externalTrigger(2);
    sim.advance(20.0);
    EXPECT_EQ(a->framesExposed(), 4u);
    EXPECT_EQ(b->framesExposed(), 4u);
    EXPECT_EQ(other->framesExposed(), 0u);
    EXPECT_EQ(rings[1]->delivered(), 4u);

    // Trigger off: free run again on the grid.
    ASSERT_EQ(other->writeRegister(reg::kTriggerMode, 0x80000000), Status::Ok);
    sim.advance(1000.0);
    EXPECT_EQ(other->framesExposed(), 10u);
}

// With the frame-rate control off a free-running camera goes as fast as its
// packets go (4 ms a frame here), or as slowly as its shutter needs.
TEST(CameraStreamTest, FrameRateOffFollowsTheShutter)
{
    struct Case {
        double shutterMs;
        std::uint64_t framesPerSecond;
    };
    for (const Case& k : {Case{1.0, 250}, Case{10.0, 100}, Case{100.0, 10}}) {
        SCOPED_TRACE(k.shutterMs);
        testsupport::SimulatedCameras sim;
        auto c = sim.add(1, 0);
        auto ring = start(*c, 8);
        PropertyValue fr;
        ASSERT_EQ(c->getProperty(PropertyId::FrameRate, fr), Status::Ok);
        fr.onOff = false;
        ASSERT_EQ(c->setProperty(PropertyId::FrameRate, fr), Status::Ok);
        ASSERT_EQ(c->setAbsolute(PropertyId::Shutter, k.shutterMs, false, true, false), Status::Ok);
        sim.advance(1000.0);  // the frame already due at 10 fps comes first
        const std::uint64_t before = c->framesExposed();
        sim.advance(1000.0);
        EXPECT_EQ(c->framesExposed() - before, k.framesPerSecond);
    }
}

// Arriving frames fill the ring in order, skipping locked buffers and
// overwriting frames never locked; a lock takes the newest and skips older
// ones; with every buffer locked a frame is dropped and counted.
TEST(CameraStreamTest, RingOrderSkipsAndDrops)
{
    testsupport::SimulatedCameras sim;
    auto c = sim.add(1);
    c->setFrameSource(std::make_shared<CounterSource>());
    auto ring = start(*c, 3);
    LockedFrame f;
    sim.advance(414.0);  // frames 0..4 delivered at 14, 114, ..., 414
    ASSERT_EQ(lockNow(*ring, f), Status::Ok);
    EXPECT_EQ(f.context.frameCounter, 4u);
    EXPECT_EQ(f.bufferIndex, 1u);  // 0, 1, 2, 0, 1
    EXPECT_EQ(f.pixels[kWidth * kHeight - 1], 4);
    EXPECT_EQ(lockNow(*ring, f), Status::Timeout);  // the older ones were skipped

    std::vector<std::uint32_t> indices;
    for (int k = 5; k < 7; ++k) {
        sim.advance(100.0);
        ASSERT_EQ(lockNow(*ring, f), Status::Ok);
        EXPECT_EQ(f.context.frameCounter, std::uint32_t(k));
        indices.push_back(f.bufferIndex);
    }
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{2, 0}));
    EXPECT_EQ(ring->lockedCount(), 3u);
    sim.advance(300.0);
    EXPECT_EQ(c->framesDropped(), 3u);
    EXPECT_EQ(lockNow(*ring, f), Status::Timeout);
    EXPECT_EQ(ring->unlock(2), Status::Ok);
    EXPECT_EQ(ring->unlock(2), Status::Ok);  // not locked: left alone
    EXPECT_EQ(ring->unlock(3), Status::InvalidArgument);
    sim.advance(100.0);
    ASSERT_EQ(lockNow(*ring, f), Status::Ok);
    EXPECT_EQ(f.context.frameCounter, 10u);
    EXPECT_EQ(f.bufferIndex, 2u);
    EXPECT_EQ(c->framesDropped(), 3u);
}

// A lock waits its time-out on the process clock; stopping the stream or
// unplugging the camera ends a waiting lock with its reason.
TEST(CameraStreamTest, LockWaitsOnTheClock)
{
    testsupport::SimulatedCameras sim;
    auto c = sim.add(1);
    ASSERT_EQ(c->writeRegister(reg::kTriggerMode, 0x82000000), Status::Ok);
    auto ring = start(*c);
    Status result = Status::Ok;
    LockedFrame f;
    std::thread waiter([&] { result = ring->lockLatest(timekeep::fromMs(1000), f); });
    sim.advanceToEvent(1000.0);
    waiter.join();
    EXPECT_EQ(result, Status::Timeout);

    // A frame that arrives during the wait ends it.
    std::thread second([&] { result = ring->lockLatest(timekeep::fromMs(1000), f); });
    sim.clock().awaitEvent(timekeep::fromMs(2000));
    ASSERT_EQ(c->writeRegister(reg::kSoftwareTrigger, 0x80000000), Status::Ok);
    sim.advance(14.0);
    second.join();
    EXPECT_EQ(result, Status::Ok);
    EXPECT_EQ(timekeep::toMs(f.context.exposureStart), 1000.0);

    std::thread third([&] { result = ring->lockLatest(std::nullopt, f); });
    ASSERT_EQ(c->stopStream(), Status::Ok);
    third.join();
    EXPECT_EQ(result, Status::NotStreaming);

    ring = start(*c);
    std::thread fourth([&] { result = ring->lockLatest(std::nullopt, f); });
    sim.bus().removeCamera(1);
    fourth.join();
    EXPECT_EQ(result, Status::Unplugged);
    EXPECT_EQ(c->startStream(StreamSettings{}, ring), Status::Unplugged);
}

// A stream takes only what the camera can: Format_7 mode 0, offered pixel
// formats, sizes and offsets on their steps within the sensor, packets on
// their step up to the geometry's maximum; one stream at a time.
TEST(CameraStreamTest, StartChecksTheGeometry)
{
    testsupport::SimulatedCameras sim;
    auto c = sim.add(1);
    auto ring = std::make_shared<FrameRing>(2, 64, 32, 1);
    auto settings = [](std::uint32_t left, std::uint32_t width, std::uint32_t packet,
                       std::uint32_t pf) {
        StreamSettings s;
        s.left = left;
        s.top = 2;
        s.width = width;
        s.height = 32;
        s.bytesPerPacket = packet;
        s.pixelFormat = pf;
        return s;
    };
    EXPECT_EQ(c->maxPacketSize(64, 32, 1), 2048u);
    EXPECT_EQ(c->maxPacketSize(2448, 2048, 32), 4912u);
    const StreamSettings bad[] = {settings(4, 64, 64, 1),    settings(0, 60, 64, 1),
                                  settings(2400, 64, 64, 1), settings(0, 64, 62, 1),
                                  settings(0, 64, 2052, 1),  settings(0, 64, 0, 1),
                                  settings(0, 64, 64, 4)};
    for (const StreamSettings& s : bad) EXPECT_EQ(c->startStream(s, ring), Status::InvalidArgument);
    StreamSettings mode1 = settings(0, 64, 64, 1);
    mode1.mode = 1;
    EXPECT_EQ(c->startStream(mode1, ring), Status::InvalidArgument);
    EXPECT_EQ(c->startStream(settings(2384, 64, 2048, 1), ring), Status::Ok);
    std::uint32_t v = 0;
    ASSERT_EQ(c->readRegister(reg::kFormat7Base + reg::kF7ImagePosition, v), Status::Ok);
    EXPECT_EQ(v, 2384u << 16 | 2u);
    ASSERT_EQ(c->readRegister(reg::kIsoEnable, v), Status::Ok);
    EXPECT_EQ(v, 0x80000000u);
    EXPECT_EQ(c->startStream(settings(0, 64, 64, 1), ring), Status::Busy);
    ASSERT_EQ(c->writeRegister(reg::kInitialize, 0x80000000), Status::Ok);  // stops the stream
    EXPECT_FALSE(c->isStreaming());
    EXPECT_EQ(c->stopStream(), Status::NotStreaming);
}

// On the real clock a free-run exposure is taken at its frame's delivery or
// at the first call after its start, whichever comes first: a change made
// while a frame is exposed does not reach it, and the next frame takes it,
// delivered as early as its shorter shutter allows. The change is made by a
// clock event, so it falls between the exposure's start and its delivery
// whatever the load.
TEST(CameraStreamTest, OnTheRealClockAFrameShowsTheCameraAtItsStart)
{
    Bus& bus = Bus::instance();
    bus.reset();
    auto c = bus.addCamera(modelDescription("Flea2 FL2G-50S5M", 1, 0));
    const double periodMs = 400.0, longMs = 150.0, shortMs = 10.0;
    auto ring = start(*c, 4, 1000.0 / periodMs);
    ASSERT_EQ(c->setAbsolute(PropertyId::Shutter, longMs, false, true, false), Status::Ok);
    timekeep::Clock& clock = timekeep::Clock::instance();
    const auto limit = timekeep::fromMs(5000.0);
    auto lockFrame = [&](LockedFrame& f) {
        const Status s = ring->lockLatest(limit, f);
        if (s == Status::Ok) ring->unlock(f.bufferIndex);
        return s;
    };

    // A frame exposed wholly after the shutter was set.
    LockedFrame f;
    do {
        ASSERT_EQ(lockFrame(f), Status::Ok);
    } while (f.context.shutterMs != longMs);
    const double e0 = timekeep::toMs(f.context.exposureStart);
    // 10 ms into the second exposure after it, the shutter shortens.
    const double changeMs = e0 + 2 * periodMs + 10.0;
    clock.schedule(timekeep::fromMs(changeMs),
                   [&] { EXPECT_EQ(c->setAbsolute(PropertyId::Shutter, shortMs, false, true, false), Status::Ok); });

    std::vector<FrameContext> seen;
    while (seen.empty() || timekeep::toMs(seen.back().exposureStart) < changeMs) {
        ASSERT_EQ(lockFrame(f), Status::Ok);
        seen.push_back(f.context);
    }
    bool sawTheExposedOne = false;
    for (const FrameContext& frame : seen) {
        const double start = timekeep::toMs(frame.exposureStart);
        const double deliveredAfter = timekeep::toMs(frame.deliveredAt) - start;
        if (start < changeMs) {
            EXPECT_EQ(frame.shutterMs, longMs) << start;
            EXPECT_GE(deliveredAfter, longMs) << start;
            sawTheExposedOne |= start > changeMs - periodMs;
        } else {
            EXPECT_EQ(frame.shutterMs, shortMs) << start;
            EXPECT_LT(deliveredAfter, longMs) << start;
        }
    }
    EXPECT_TRUE(sawTheExposedOne);
    ASSERT_EQ(c->stopStream(), Status::Ok);
    bus.reset();
}
