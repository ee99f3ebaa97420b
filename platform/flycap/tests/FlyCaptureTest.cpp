/*
 * These tests drive the C API against simulated cameras. A test sets up its cameras in a
 * SimulatedCameras, binds contexts to them by enumeration index, and moves time itself, so frames
 * and time-outs fall at exact milliseconds. Results come back through the API and are often
 * compared with the simulator's own view: registers, user memory, counts of exposed frames. The
 * simulation is declared ahead of the contexts that use it, so it is destroyed after them. Bus
 * callbacks arrive on another thread, and the tests wait for them through Heard instead of
 * assuming that they have run.
 */
#include "platform/flycap/FlyCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/camsim/CycleTime.h"
#include "platform/camsim/Registers.h"
#include "testing/CamSimTestSupport.h"

namespace {

// A context bound to the camera at a bus index, destroyed at the end.
struct Ctx {
    FlyCaptureContext c = nullptr;
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed step
    // is only recorded and the test goes on.
    explicit Ctx(unsigned int index = 0, unsigned int buffers = 4)
    {
        EXPECT_EQ(flycaptureCreateContext(&c), FLYCAPTURE_OK);
        EXPECT_EQ(flycaptureInitializePlus(c, index, buffers, nullptr), FLYCAPTURE_OK);
    }
    // The result is ignored because the test may already have unplugged the camera or left the
    // stream running.
    ~Ctx() { flycaptureDestroyContext(c); }
    // Lets a Ctx stand wherever the API takes a handle. Hand it on by pointer or reference: a copy
    // would destroy the same handle a second time.
    operator FlyCaptureContext() const { return c; }
};

// 64 x 32 grey pixels in 64-byte packets: 4 ms to transfer, so a frame exposed
// at t with the factory 10 ms shutter is there at t + 14 ms.
FlyCaptureError startSmall(FlyCaptureContext c)
{
    // 64 * 32 = 2048 bytes make 32 packets of 64; at 8000 bus cycles a second, one packet each,
    // that is 32 * 0.125 = 4 ms.
    return flycaptureStartCustomImagePacket(c, 0, 0, 0, 64, 32, 64, FLYCAPTURE_MONO8);
}

// Lets a register be read inside an expression. A failed read is reported with its offset in
// hexadecimal and does not stop the test.
std::uint32_t reg(FlyCaptureContext c, std::uint32_t offset)
{
    std::uint32_t v = 0;
    EXPECT_EQ(flycaptureGetCameraRegister(c, offset, &v), FLYCAPTURE_OK) << std::hex << offset;
    return v;
}

// Bus messages as a callback receives them, with the thread it ran on.
struct Heard {
    // Guards messages and threads, which the SDK's thread writes and the test thread reads; a test
    // takes it before looking at either.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<int, std::uint32_t>> messages;
    std::set<std::thread::id> threads;

    // Static, so that it fits the plain function pointer of the API; the object comes back through
    // param. One function can therefore serve several Heard objects, told apart by their address.
    static void callback(void* param, int message, uint32_t value)
    {
        // Notifies under the lock: the test may end once it wakes.
        auto* h = static_cast<Heard*>(param);
        std::lock_guard<std::mutex> lock(h->m);
        h->messages.emplace_back(message, value);
        h->threads.insert(std::this_thread::get_id());
        h->cv.notify_all();
    }
    // Returns at once if n messages are already there, since the condition is checked before
    // sleeping. There is no time limit: a message that never comes hangs the test instead of
    // failing it.
    void waitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return messages.size() >= n; });
    }
};

}  // namespace

// The enumeration lists serial, model, vendor and bus in bus order; a context
// binds to one camera by its index; handles, indices and buffers are checked.
TEST(FlyCaptureTest, EnumerationAndInitialisation)
{
    testsupport::SimulatedCameras sim;
    // Added first but on bus 1, so that the enumeration has to sort: serial 200 on bus 0 must come
    // out as record 0 although it is added later.
    sim.add(300, 1);
    camsim::CameraDescription d = camsim::modelDescription("Grasshopper GRAS-50S5M", 200, 0);
    d.vendor = "Vendor";
    sim.add(d);
    unsigned int count = 0;
    ASSERT_EQ(flycaptureBusCameraCount(&count), FLYCAPTURE_OK);
    EXPECT_EQ(count, 2u);
    FlyCaptureCameraRecord records[5];
    unsigned int size = 5;
    ASSERT_EQ(flycaptureBusEnumerateCamerasEx(records, &size), FLYCAPTURE_OK);
    ASSERT_EQ(size, 2u);
    EXPECT_EQ(records[0].serialNumber, 200u);
    EXPECT_STREQ(records[0].modelName, "Grasshopper GRAS-50S5M");
    EXPECT_STREQ(records[0].vendorName, "Vendor");
    EXPECT_EQ(records[0].busNumber, 0);
    EXPECT_EQ(records[1].serialNumber, 300u);
    EXPECT_STREQ(records[1].modelName, "Flea2 FL2G-50S5M");
    EXPECT_EQ(records[1].busNumber, 1);
    // The size is the capacity going in and the number filled coming out. With room for one of two
    // cameras the call still succeeds, so a full array does not tell whether there were more.
    size = 1;
    ASSERT_EQ(flycaptureBusEnumerateCamerasEx(records, &size), FLYCAPTURE_OK);
    EXPECT_EQ(size, 1u);

    FlyCaptureContext c = nullptr;
    ASSERT_EQ(flycaptureCreateContext(&c), FLYCAPTURE_OK);
    std::uint32_t v;
    // A created context is valid but bound to no camera, which has a code of its own, apart from
    // that of a destroyed handle.
    EXPECT_EQ(flycaptureGetCameraRegister(c, 0x830, &v), FLYCAPTURE_NOT_INITIALIZED);
    unsigned char* buffer = nullptr;
    // The three refused attempts leave the context unbound, so the good one after them can still
    // succeed. Only then does another attempt answer that it is already initialised.
    EXPECT_EQ(flycaptureInitializePlus(c, 1, 4, &buffer), FLYCAPTURE_INVALID_ARGUMENT);
    EXPECT_EQ(flycaptureInitializePlus(c, 1, 0, nullptr), FLYCAPTURE_INVALID_ARGUMENT);
    EXPECT_EQ(flycaptureInitializePlus(c, 2, 4, nullptr), FLYCAPTURE_NO_SUCH_CAMERA);
    ASSERT_EQ(flycaptureInitializePlus(c, 1, 4, nullptr), FLYCAPTURE_OK);
    EXPECT_EQ(flycaptureInitializePlus(c, 0, 4, nullptr), FLYCAPTURE_ALREADY_INITIALIZED);
    // Written through the context and read back from the camera object. This shows both that index
    // 1 means serial 300 and that offset 0x1200 reaches the intended register.
    ASSERT_EQ(flycaptureSetCameraRegister(c, 0x1200, 0x5EED), FLYCAPTURE_OK);
    std::uint32_t sync = 0;
    ASSERT_EQ(sim.bus().camera(300)->readRegister(camsim::reg::kSync0, sync), camsim::Status::Ok);
    EXPECT_EQ(sync, 0x5EEDu);
    ASSERT_EQ(flycaptureDestroyContext(c), FLYCAPTURE_OK);
    // A stale handle, and below a pointer that never was a context, must be answered with a code.
    EXPECT_EQ(flycaptureDestroyContext(c), FLYCAPTURE_INVALID_CONTEXT);
    EXPECT_EQ(flycaptureGetCameraRegister(c, 0x830, &v), FLYCAPTURE_INVALID_CONTEXT);
    int notAContext = 0;
    EXPECT_EQ(flycaptureStop(&notAContext), FLYCAPTURE_INVALID_CONTEXT);
    EXPECT_EQ(flycaptureCreateContext(nullptr), FLYCAPTURE_INVALID_ARGUMENT);
}

// Arrival, removal and reset reach the callbacks as messages 3, 4 and 2 with
// the serial number (the bus for a reset), on the SDK's own thread; a removed
// callback, or one of a destroyed context, hears nothing more.
TEST(FlyCaptureTest, BusCallbacksOnTheSdkThread)
{
    testsupport::SimulatedCameras sim;
    // Neither context is ever initialised: bus callbacks need a context but no camera.
    FlyCaptureContext server = nullptr, other = nullptr;
    ASSERT_EQ(flycaptureCreateContext(&server), FLYCAPTURE_OK);
    ASSERT_EQ(flycaptureCreateContext(&other), FLYCAPTURE_OK);
    // Callbacks run in the order they were added: the sentinel hears last.
    Heard heard, sentinel, late;
    // Registered ahead of the sentinel although on another context, because the order of callbacks
    // is relied on across contexts further down.
    ASSERT_EQ(flycaptureModifyCallback(other, Heard::callback, &late, true), FLYCAPTURE_OK);
    ASSERT_EQ(flycaptureModifyCallback(server, Heard::callback, &heard, true), FLYCAPTURE_OK);
    // A registration is the pair of function and parameter. The same pair is refused, while the
    // same function with &sentinel is accepted next.
    EXPECT_EQ(flycaptureModifyCallback(server, Heard::callback, &heard, true),
              FLYCAPTURE_CALLBACK_ALREADY_REGISTERED);
    ASSERT_EQ(flycaptureModifyCallback(server, Heard::callback, &sentinel, true), FLYCAPTURE_OK);
    EXPECT_EQ(flycaptureModifyCallback(server, nullptr, &heard, true), FLYCAPTURE_INVALID_ARGUMENT);

    sim.add(0x1234, 0);
    sim.bus().removeCamera(0x1234);
    sim.bus().resetBus(1);
    sim.advance(0.0);
    // The messages come on another thread, so the test must wait before it compares them.
    heard.waitFor(3);
    {
        std::lock_guard<std::mutex> lock(heard.m);
        const std::vector<std::pair<int, std::uint32_t>> expected = {
            {FLYCAPTURE_MESSAGE_DEVICE_ARRIVAL, 0x1234},
            {FLYCAPTURE_MESSAGE_DEVICE_REMOVAL, 0x1234},
            {FLYCAPTURE_MESSAGE_BUS_RESET, 1}};
        EXPECT_EQ(heard.messages, expected);
        // Asserted, not merely expected, because the next line dereferences the first element of
        // the set.
        ASSERT_EQ(heard.threads.size(), 1u);
        EXPECT_NE(*heard.threads.begin(), std::this_thread::get_id());
    }

    // Returns once no call of this callback is running, so the arrival of camera 77 below cannot
    // slip into heard.
    ASSERT_EQ(flycaptureModifyCallback(server, Heard::callback, &heard, false), FLYCAPTURE_OK);
    EXPECT_EQ(flycaptureModifyCallback(server, Heard::callback, &heard, false),
              FLYCAPTURE_CALLBACK_NOT_REGISTERED);
    ASSERT_EQ(flycaptureDestroyContext(other), FLYCAPTURE_OK);
    sim.add(77, 0);
    sim.advance(0.0);
    // The sentinel has three messages already and the arrival is its fourth. As it is called last,
    // heard and late would have had their turn by then, so their unchanged counts prove silence
    // and not just a delay.
    sentinel.waitFor(4);
    std::lock_guard<std::mutex> lock(heard.m);
    EXPECT_EQ(heard.messages.size(), 3u);
    std::lock_guard<std::mutex> lockLate(late.m);
    EXPECT_EQ(late.messages.size(), 3u);
    // Ends the sentinel's registration while the Heard objects still exist. The two mutexes held
    // here belong to callbacks that are no longer registered, so the SDK's thread does not wait
    // for them.
    flycaptureDestroyContext(server);
}

// Format_7 mode 0 as the camera offers it, packet limits of a geometry, and a
// stream of locked frames with their record, buffer indices in ring order,
// and the checks of the start.
TEST(FlyCaptureTest, CustomImageStream)
{
    testsupport::SimulatedCameras sim;
    sim.add(1, 0);
    Ctx c(0, 4);
    bool available = false;
    unsigned int maxW, maxH, unitW, unitH, unitL, unitT, formats;
    ASSERT_EQ(flycaptureQueryCustomImageEx(c, 0, &available, &maxW, &maxH, &unitW, &unitH, &unitL,
                                           &unitT, &formats),
              FLYCAPTURE_OK);
    EXPECT_TRUE(available);
    EXPECT_EQ(maxW, 2448u);
    EXPECT_EQ(maxH, 2048u);
    EXPECT_EQ(unitW, 8u);
    EXPECT_EQ(unitH, 2u);
    EXPECT_EQ(unitL, 8u);
    EXPECT_EQ(unitT, 2u);
    // The formats are a bit mask: 0x1 for MONO8 and 0x20 for MONO16 give 0x21.
    EXPECT_EQ(formats, 0x21u);
    // Asking for a mode the camera lacks is no error: the call succeeds and clears the flag.
    ASSERT_EQ(flycaptureQueryCustomImageEx(c, 1, &available, &maxW, &maxH, &unitW, &unitH, &unitL,
                                           &unitT, &formats),
              FLYCAPTURE_OK);
    EXPECT_FALSE(available);

    FlyCapturePacketInfo info;
    ASSERT_EQ(flycaptureGetCustomImagePacketInfo(c, 0, 640, 480, FLYCAPTURE_MONO16, &info),
              FLYCAPTURE_OK);
    EXPECT_EQ(info.minBytesPerPacket, 4u);
    EXPECT_EQ(info.maxBytesPerPacket, 4912u);
    ASSERT_EQ(flycaptureGetCustomImagePacketInfo(c, 0, 64, 32, FLYCAPTURE_MONO8, &info),
              FLYCAPTURE_OK);
    // The whole frame is 64 * 32 = 2048 bytes, so the limit here is the frame itself and not the
    // 4912 bytes of the larger geometry above.
    EXPECT_EQ(info.maxBytesPerPacket, 2048u);
    // 63 is not a multiple of the width unit 8; the next call fails on the format, as 4 is not
    // among the bits of 0x21.
    EXPECT_EQ(flycaptureGetCustomImagePacketInfo(c, 0, 63, 32, FLYCAPTURE_MONO8, &info),
              FLYCAPTURE_INVALID_ARGUMENT);
    EXPECT_EQ(flycaptureGetCustomImagePacketInfo(c, 0, 64, 32, 4, &info),
              FLYCAPTURE_INVALID_ARGUMENT);

    FlyCaptureImage image;
    EXPECT_EQ(flycaptureLockLatest(c, &image), FLYCAPTURE_NOT_STARTED);
    // 66 is not a multiple of 4, the minimum packet size, which is also the unit.
    EXPECT_EQ(flycaptureStartCustomImagePacket(c, 0, 0, 0, 64, 32, 66, FLYCAPTURE_MONO8),
              FLYCAPTURE_INVALID_ARGUMENT);
    ASSERT_EQ(startSmall(c), FLYCAPTURE_OK);
    EXPECT_EQ(startSmall(c), FLYCAPTURE_ALREADY_STARTED);
    {
        // A second context may bind to the same camera; only its start is refused. The inner scope
        // destroys it, and the first context's stream must carry on undisturbed.
        Ctx second(0, 2);
        EXPECT_EQ(startSmall(second), FLYCAPTURE_CAMERA_BUSY);
    }
    ASSERT_EQ(flycaptureSetCameraAbsPropertyEx(c, FLYCAPTURE_FRAME_RATE, false, true, false, 10.0f),
              FLYCAPTURE_OK);
    // The first frame is complete at 14 ms (10 ms exposure, 4 ms transfer). The steps of 100 ms
    // below then land at 114, 214 and so on, just as the next frame arrives, so each lock finds a
    // new one.
    sim.advance(14.0);  // frames exposed at 0, 100, 200, ...
    std::vector<std::uint32_t> indices;
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(flycaptureLockLatest(c, &image), FLYCAPTURE_OK) << k;
        EXPECT_EQ(image.rows, 32);
        EXPECT_EQ(image.columns, 64);
        EXPECT_EQ(image.rowIncrement, 64);
        EXPECT_EQ(image.pixelFormat, std::uint32_t(FLYCAPTURE_MONO8));
        ASSERT_NE(image.pData, nullptr);
        indices.push_back(image.bufferIndex);
        // The previous frame is released only after the next one is locked, so up to two of the
        // four buffers are held at once. Buffer 0, freed when k is 1, is available again for the
        // fifth frame.
        if (k >= 1) {
            EXPECT_EQ(flycaptureUnlock(c, indices[k - 1]), FLYCAPTURE_OK);
        }
        sim.advance(100.0);
    }
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 0}));
    // Four buffers have the indices 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(flycaptureUnlock(c, 4), FLYCAPTURE_INVALID_ARGUMENT);
    // The fifth frame, in buffer 0, is still locked at this point.
    EXPECT_EQ(flycaptureUnlockAll(c), FLYCAPTURE_OK);
    EXPECT_EQ(reg(c, 0x614), 0x80000000u);  // ISO on
    ASSERT_EQ(flycaptureStop(c), FLYCAPTURE_OK);
    EXPECT_EQ(reg(c, 0x614), 0u);
    EXPECT_EQ(flycaptureStop(c), FLYCAPTURE_NOT_STARTED);
    EXPECT_EQ(flycaptureLockLatest(c, &image), FLYCAPTURE_NOT_STARTED);
    // Left 8 and top 2 are one unit each. A row of 32 pixels at two bytes is 64 bytes, which is
    // the row increment expected below.
    ASSERT_EQ(flycaptureStartCustomImagePacket(c, 0, 8, 2, 32, 16, 32, FLYCAPTURE_MONO16),
              FLYCAPTURE_OK);
    sim.advance(200.0);
    ASSERT_EQ(flycaptureLockLatest(c, &image), FLYCAPTURE_OK);
    EXPECT_EQ(image.rowIncrement, 64);
    EXPECT_EQ(image.pixelFormat, std::uint32_t(FLYCAPTURE_MONO16));
    EXPECT_EQ(reg(c, 0x8008), 8u << 16 | 2u);  // the stream's position in the Format_7 block
}

// The grab time-out runs on the process clock and ends in 21; a stop or an
// unplugged camera ends a waiting lock at once.
TEST(FlyCaptureTest, LockTimeOutStopAndUnplug)
{
    testsupport::SimulatedCameras sim;
    sim.add(1, 0);
    Ctx c;
    // With the trigger on and never fired no frame is exposed, so every lock in this test has to
    // wait.
    ASSERT_EQ(flycaptureSetCameraRegister(c, 0x830, 0x82000000), FLYCAPTURE_OK);  // trigger on
    ASSERT_EQ(flycaptureSetGrabTimeoutEx(c, 1000), FLYCAPTURE_OK);
    ASSERT_EQ(startSmall(c), FLYCAPTURE_OK);
    FlyCaptureError result = FLYCAPTURE_OK;
    FlyCaptureImage image;
    std::thread waiter([&] { result = flycaptureLockLatest(c, &image); });
    // The 1000 ms count on the process clock, which is moved from this thread while the waiter
    // blocks.
    sim.advanceToEvent(1000.0);
    // Joining makes the waiter's write to result visible here, which is why that plain variable
    // needs no lock.
    waiter.join();
    EXPECT_EQ(result, FLYCAPTURE_TIMEOUT);
    EXPECT_STREQ(flycaptureErrorToString(result), "grab time-out");

    ASSERT_EQ(flycaptureSetGrabTimeoutEx(c, FLYCAPTURE_INFINITE), FLYCAPTURE_OK);
    std::thread stopped([&] { result = flycaptureLockLatest(c, &image); });
    // No handshake with the thread is needed: a lock that is already waiting and one made after
    // the stop both end in FLYCAPTURE_NOT_STARTED. With the infinite time-out, nothing but the
    // stop could end the wait.
    ASSERT_EQ(flycaptureStop(c), FLYCAPTURE_OK);
    stopped.join();
    EXPECT_EQ(result, FLYCAPTURE_NOT_STARTED);

    ASSERT_EQ(startSmall(c), FLYCAPTURE_OK);
    std::thread unplugged([&] { result = flycaptureLockLatest(c, &image); });
    sim.bus().removeCamera(1);
    unplugged.join();
    EXPECT_EQ(result, FLYCAPTURE_DEVICE_REMOVED);
    std::uint32_t v;
    EXPECT_EQ(flycaptureGetCameraRegister(c, 0x830, &v), FLYCAPTURE_DEVICE_REMOVED);
    // Once the camera is gone even a stop reports the removal, although the stream had been
    // started.
    EXPECT_EQ(flycaptureStop(c), FLYCAPTURE_DEVICE_REMOVED);
}

// Register offsets count from 0xFFFF F0F0 0000 and wrap: 0xFF100200 is the
// node's cycle time; a broadcast write reaches the cameras of the context's
// bus; block transfers take the full address.
TEST(FlyCaptureTest, RegistersBroadcastAndBlocks)
{
    testsupport::SimulatedCameras sim(2500.0);
    camsim::BusClock clock;
    clock.offsetTicks = 1e9;
    sim.bus().setClock(0, clock);
    auto a = sim.add(1, 0), b = sim.add(2, 0), elsewhere = sim.add(3, 1);
    Ctx ca(0), cb(1), cc(2);
    // The bus clock runs at 24576 ticks per ms (8000 cycles of 3072 offsets a second). 1e9 + 2500
    // * 24576 = 1061440000 ticks, which is 43 s, cycle 1520, offset 2560.
    const std::uint32_t expected = camsim::cycleTimeFromTicks(static_cast<std::uint32_t>(
        std::fmod(1e9 + 2500.0 * 24576.0, double(camsim::kCycleTimeWrap))));
    // 0xF0F00000 + 0xFF100200 = 0x1F0000200; dropping the carry past 32 bits leaves 0xF0000200.
    EXPECT_EQ(reg(ca, 0xFF100200), expected);

    // All three cameras stream but wait for a trigger, so a later exposure can only come from the
    // broadcast.
    for (Ctx* c : {&ca, &cb, &cc}) {
        ASSERT_EQ(flycaptureSetCameraRegister(*c, 0x830, 0x82000000), FLYCAPTURE_OK);
        ASSERT_EQ(startSmall(*c), FLYCAPTURE_OK);
    }
    // Sent through ca alone: the camera behind cb shares its bus and exposes too, while the one
    // behind cc sits on bus 1 and must not.
    ASSERT_EQ(flycaptureSetCameraRegisterBroadcast(ca, 0x102C, 0x80000000), FLYCAPTURE_OK);
    sim.advance(14.0);
    EXPECT_EQ(a->framesExposed(), 1u);
    EXPECT_EQ(b->framesExposed(), 1u);
    EXPECT_EQ(elsewhere->framesExposed(), 0u);
    FlyCaptureImage image;
    ASSERT_EQ(flycaptureLockLatest(cb, &image), FLYCAPTURE_OK);

    // User memory: 0xF0000000 | (4 * window + offset), bytes in memory order.
    const std::uint32_t window = reg(ca, 0x1244);
    // The register counts in quadlets, hence the factor 4. The added 8 is in bytes and turns up as
    // offset 8 of the camera's memory below.
    const std::uint32_t address = 0xF0000000u | (4 * window + 8);
    const std::uint8_t bytes[8] = {'c', 'a', 'm', 's', 'i', 'm', '!', 0};
    std::uint32_t q[2];
    // Copied, not built by shifts, because user memory keeps the bytes as they lie in the buffer,
    // whatever the byte order of the host.
    std::memcpy(q, bytes, 8);
    ASSERT_EQ(flycaptureWriteRegisterBlock(ca, 0xFFFF, address, q, 2), FLYCAPTURE_OK);
    const std::vector<std::uint8_t> memory = a->userMemory();
    EXPECT_TRUE(std::equal(bytes, bytes + 8, memory.begin() + 8));
    std::uint32_t back[2] = {0, 0};
    ASSERT_EQ(flycaptureReadRegisterBlock(ca, 0xFFFF, address, back, 2), FLYCAPTURE_OK);
    EXPECT_EQ(std::memcmp(back, bytes, 8), 0);
    EXPECT_EQ(flycaptureReadRegisterBlock(ca, 0xFFFE, address, back, 2),
              FLYCAPTURE_INVALID_ARGUMENT);
    // Ordinary registers take quadlets as numbers. Consecutive quadlets go to consecutive
    // addresses, so the second value lands at 0xF0F01204, read back as offset 0x1204.
    const std::uint32_t sync[2] = {0x11111111, 0x22222200};
    ASSERT_EQ(flycaptureWriteRegisterBlock(cc, 0xFFFF, 0xF0F01200, sync, 2), FLYCAPTURE_OK);
    EXPECT_EQ(reg(cc, 0x1204), 0x22222200u);
}

// Properties by number: raw and absolute values, the ranges, and the on state
// that the range call reports.
TEST(FlyCaptureTest, Properties)
{
    testsupport::SimulatedCameras sim;
    sim.add(1, 0);
    Ctx c;
    ASSERT_EQ(flycaptureSetCameraAbsPropertyEx(c, FLYCAPTURE_SHUTTER, false, true, false, 2.5f),
              FLYCAPTURE_OK);
    int32_t raw = 0, second = 0;
    bool autoMode = true;
    ASSERT_EQ(flycaptureGetCameraProperty(c, FLYCAPTURE_SHUTTER, &raw, &second, &autoMode),
              FLYCAPTURE_OK);
    EXPECT_EQ(raw, 63);  // 2.5 ms / 0.04 ms, rounded
    EXPECT_FALSE(autoMode);
    float ms = 0.0f;
    ASSERT_EQ(flycaptureGetCameraAbsProperty(c, FLYCAPTURE_SHUTTER, &ms), FLYCAPTURE_OK);
    // The value read back is that of the rounded raw step, 63 * 0.04 = 2.52 ms, not the 2.5 ms
    // that was set.
    EXPECT_FLOAT_EQ(ms, 2.52f);
    ASSERT_EQ(flycaptureSetCameraProperty(c, FLYCAPTURE_SHUTTER, 100, 7, false), FLYCAPTURE_OK);
    ASSERT_EQ(flycaptureGetCameraAbsProperty(c, FLYCAPTURE_SHUTTER, &ms), FLYCAPTURE_OK);
    EXPECT_FLOAT_EQ(ms, 4.0f);

    bool onePush, onOff;
    int32_t a, b;
    // Switched off, yet the raw value 500 and the second value 9 are kept and read back.
    ASSERT_EQ(flycaptureSetCameraPropertyEx(c, FLYCAPTURE_FRAME_RATE, false, false, false, 500, 9),
              FLYCAPTURE_OK);
    ASSERT_EQ(flycaptureGetCameraPropertyEx(c, FLYCAPTURE_FRAME_RATE, &onePush, &onOff, &autoMode,
                                            &a, &b),
              FLYCAPTURE_OK);
    EXPECT_FALSE(onOff);
    EXPECT_EQ(a, 500);
    EXPECT_EQ(b, 9);
    // Starts as true so that the false expected below must have been written by the call.
    bool present = false, on = true;
    int32_t lo, hi;
    ASSERT_EQ(flycaptureGetCameraPropertyRangeEx(c, FLYCAPTURE_FRAME_RATE, &present, nullptr,
                                                 nullptr, &on, nullptr, nullptr, &lo, &hi),
              FLYCAPTURE_OK);
    EXPECT_TRUE(present);
    EXPECT_FALSE(on);
    EXPECT_EQ(lo, 100);
    // The full frame of 2448 * 2048 bytes needs 1021 packets of 4912. 8000 / 1021 = 7.835 in raw
    // steps of 0.01 is cut to 783, not rounded up.
    EXPECT_EQ(hi, 783);  // 8000 / 1021 packets of the full frame: 7.83 fps
    ASSERT_EQ(
        flycaptureGetCameraPropertyRangeEx(c, FLYCAPTURE_FRAME_RATE, 0, 0, 0, &on, 0, 0, 0, 0),
        FLYCAPTURE_OK);

    float fMin = 0, fMax = 0;
    const char *units = nullptr, *abbreviation = nullptr;
    ASSERT_EQ(flycaptureGetCameraAbsPropertyRange(c, FLYCAPTURE_GAIN, &present, &fMin, &fMax,
                                                  &units, &abbreviation),
              FLYCAPTURE_OK);
    EXPECT_TRUE(present);
    EXPECT_FLOAT_EQ(fMin, -2.0f);
    EXPECT_FLOAT_EQ(fMax, 24.0f);
    EXPECT_STREQ(abbreviation, "dB");
    EXPECT_EQ(flycaptureSetCameraAbsPropertyEx(c, FLYCAPTURE_GAIN, false, true, false, 30.0f),
              FLYCAPTURE_OUT_OF_RANGE);
    // A property the camera lacks is an error when its value is asked for, but a successful answer
    // of not present when its range is.
    EXPECT_EQ(flycaptureGetCameraAbsProperty(c, 3, &ms), FLYCAPTURE_PROPERTY_NOT_PRESENT);
    ASSERT_EQ(flycaptureGetCameraAbsPropertyRange(c, 3, &present, &fMin, &fMax, 0, 0),
              FLYCAPTURE_OK);
    EXPECT_FALSE(present);

    camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", 2);
    // Changed before the camera is added, to get a model without a property that the first camera
    // does have.
    d.properties[camsim::PropertyId::Brightness].present = false;
    sim.add(d);
    Ctx e(1);
    ASSERT_EQ(
        flycaptureGetCameraAbsPropertyRange(e, FLYCAPTURE_BRIGHTNESS, &present, &fMin, &fMax, 0, 0),
        FLYCAPTURE_OK);
    EXPECT_FALSE(present);
    EXPECT_EQ(flycaptureGetCameraProperty(e, FLYCAPTURE_BRIGHTNESS, &raw, &second, &autoMode),
              FLYCAPTURE_PROPERTY_NOT_PRESENT);
}

// The next n calls of a named function fail with the given code, on one
// camera or on the bus; the other calls and cameras go on.
TEST(FlyCaptureTest, InjectedFaults)
{
    testsupport::SimulatedCameras sim;
    auto a = sim.add(1, 0);
    sim.add(2, 0);
    Ctx ca(0), cb(1);
    // The two failures are spent only by this function on this camera: neither the read through cb
    // nor the write between the two failing reads uses one up.
    a->faults().failNext("flycaptureGetCameraRegister", 2, FLYCAPTURE_FAILED);
    std::uint32_t v;
    EXPECT_EQ(flycaptureGetCameraRegister(cb, 0x830, &v), FLYCAPTURE_OK);
    EXPECT_EQ(flycaptureGetCameraRegister(ca, 0x830, &v), FLYCAPTURE_FAILED);
    EXPECT_EQ(flycaptureSetCameraRegister(ca, 0x830, 0x80000000), FLYCAPTURE_OK);
    EXPECT_EQ(flycaptureGetCameraRegister(ca, 0x830, &v), FLYCAPTURE_FAILED);
    EXPECT_EQ(flycaptureGetCameraRegister(ca, 0x830, &v), FLYCAPTURE_OK);

    // The injected code is passed on unchanged even when it is none of the API's own, and its text
    // is then the generic one.
    sim.bus().faults().failNext("flycaptureBusCameraCount", 1, 99);
    unsigned int count = 0;
    EXPECT_EQ(flycaptureBusCameraCount(&count), 99);
    EXPECT_EQ(flycaptureBusCameraCount(&count), FLYCAPTURE_OK);
    EXPECT_STREQ(flycaptureErrorToString(99), "unknown error");

    ASSERT_EQ(startSmall(ca), FLYCAPTURE_OK);
    sim.advance(200.0);
    a->faults().failNext("flycaptureLockLatest", 1, FLYCAPTURE_FAILED);
    FlyCaptureImage image;
    EXPECT_EQ(flycaptureLockLatest(ca, &image), FLYCAPTURE_FAILED);
    // The failed lock has not used up the frame: this one succeeds without the clock having moved.
    EXPECT_EQ(flycaptureLockLatest(ca, &image), FLYCAPTURE_OK);
    // Injected on the bus, since a context being created has no camera yet whose faults could
    // apply.
    sim.bus().faults().failNext("flycaptureCreateContext", 1, FLYCAPTURE_FAILED);
    FlyCaptureContext c;
    EXPECT_EQ(flycaptureCreateContext(&c), FLYCAPTURE_FAILED);
}

// The embedded time stamp in its three fields; every code has its own text.
TEST(FlyCaptureTest, TimeStampAndErrorTexts)
{
    testsupport::SimulatedCameras sim;
    sim.add(1, 0);
    Ctx c;
    // Seconds start at bit 25, cycles at bit 12 and the offset at bit 0: 0x06000000 | 0x00FA0000 |
    // 0x600 = 0x06FA0600.
    const std::uint32_t word = 3u << 25 | 4000u << 12 | 1536u;
    // Split by shifts with the highest byte first, so the array is big-endian on any host: 06 FA
    // 06 00.
    const unsigned char bytes[4] = {std::uint8_t(word >> 24), std::uint8_t(word >> 16),
                                    std::uint8_t(word >> 8), std::uint8_t(word)};
    unsigned int seconds = 0, cycles = 0, offset = 0;
    ASSERT_EQ(flycaptureParseImageTimestamp(c, bytes, &seconds, &cycles, &offset), FLYCAPTURE_OK);
    EXPECT_EQ(seconds, 3u);
    EXPECT_EQ(cycles, 4000u);
    EXPECT_EQ(offset, 1536u);
    EXPECT_EQ(flycaptureParseImageTimestamp(c, nullptr, &seconds, &cycles, &offset),
              FLYCAPTURE_INVALID_ARGUMENT);

    // A frame stamped 1250 ms into a bus clock that started at 0.
    ASSERT_EQ(flycaptureSetCameraRegister(c, 0x12F8, 0x1), FLYCAPTURE_OK);
    // Without the trigger the camera would expose frames from the start, and the newest one would
    // not carry the chosen moment.
    ASSERT_EQ(flycaptureSetCameraRegister(c, 0x830, 0x82000000), FLYCAPTURE_OK);
    ASSERT_EQ(startSmall(c), FLYCAPTURE_OK);
    sim.advance(1250.0);
    ASSERT_EQ(flycaptureSetCameraRegister(c, 0x102C, 0x80000000), FLYCAPTURE_OK);
    // More than the 14 ms a frame needs to arrive. The stamp still reads 1250 ms, so it marks the
    // trigger and not the arrival.
    sim.advance(20.0);
    FlyCaptureImage image;
    ASSERT_EQ(flycaptureLockLatest(c, &image), FLYCAPTURE_OK);
    ASSERT_EQ(flycaptureParseImageTimestamp(c, image.pData, &seconds, &cycles, &offset),
              FLYCAPTURE_OK);
    EXPECT_EQ(seconds, 1u);
    // 1250 ms is 1 s and 0.25 * 8000 = 2000 whole cycles, which leaves an offset of 0.
    EXPECT_EQ(cycles, 2000u);
    EXPECT_EQ(offset, 0u);

    std::set<std::string> texts;
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 21};
    for (int code : codes) texts.insert(flycaptureErrorToString(code));
    // The set drops duplicates, so its size matches the number of codes only if no two of them
    // share a text.
    EXPECT_EQ(texts.size(), sizeof codes / sizeof codes[0]);
    EXPECT_STREQ(flycaptureErrorToString(FLYCAPTURE_OK), "success");
}
