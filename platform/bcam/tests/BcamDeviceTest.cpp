/*
 * Drives the simulated Bcam device and bus through the camera SDK object, through raw register
 * access and through the handles the simulation returns. The device and bus tests put device
 * descriptions on a SimulatedBcamBus of their own, and those that need a camera open a CBcam on
 * one of its devices. For frames, a test queues requests, switches ContinuousShot on, moves
 * simulated time with advance and then collects the completions. Expected values are worked out by
 * hand from the image size and the packet rate, so a change in timing or buffer layout shows up
 * here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bcam/Bcam.h"
#include "platform/bcam/SimDevice.h"
#include "platform/win/DeviceChange.h"
#include "testing/BcamTestSupport.h"
#include "testing/WinTestSupport.h"

namespace {

using testsupport::SimulatedBcamBus;
using testsupport::smallBcamDevice;

// Copies the four bytes with memcpy because the offset need not be aligned. The word comes out in
// host byte order, and at + 4 must lie within the buffer.
std::uint32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t w;
    std::memcpy(&w, b.data() + at, 4);
    return w;
}

// One completion as WaitForCompletion reports it: the kind of event, the error code (0 for
// success) and the context number given with the request.
struct Grab {
    int code = 0;
    unsigned long error = 0;
    std::uint32_t context = 0;
};

// Takes the next completion from the camera's queue. The tests call it after advance or Notify has
// produced one.
Grab waitGrab(Bcam::CBcam& cam)
{
    Grab g;
    cam.WaitForCompletion(g.code, g.error, g.context);
    return g;
}

// 0x31C3 is the published check value of CRC-16/XMODEM for the nine digits. An empty range leaves
// the CRC at its start value 0, with no byte read through the null pointer.
TEST(BcamChecksum, IsTheXmodemCrc)
{
    const char* text = "123456789";
    EXPECT_EQ(Bcam::sim::frameChecksum(reinterpret_cast<const std::uint8_t*>(text), 9), 0x31C3);
    EXPECT_EQ(Bcam::sim::frameChecksum(nullptr, 0), 0);
}

TEST(BcamDevice, FramesCompleteRequestsInOrderAtThePacketRate)
{
    SimulatedBcamBus sims;
    auto dev = sims.add(smallBcamDevice("0030530000000001", 64, 48, 512));
    std::unique_ptr<Bcam::CBcam> cam(sims.open(dev));
    const unsigned long bytes = cam->FormatSeven[0].BytePerFrame();
    ASSERT_EQ(bytes, 64u * 48u);
    // 3072 bytes in packets of 512: 6 bus cycles.
    cam->AllocateResources(2, bytes);
    std::vector<std::uint8_t> a(bytes), b(bytes);
    cam->GrabImageAsync(a.data(), bytes, 10);
    cam->GrabImageAsync(b.data(), bytes, 11);
    // Both requests are queued before the stream starts, so frames 1 and 2 each find a buffer
    // waiting.
    cam->ContinuousShot = true;
    EXPECT_DOUBLE_EQ(dev->nextFrameMs(), 0.75);
    // 0.74 ms stops just short of the first frame at 0.75 ms; the next 0.01 ms reaches it.
    sims.advance(0.74);
    EXPECT_EQ(dev->framesExposed(), 0u);
    sims.advance(0.01);
    sims.advance(0.75);
    sims.advance(0.75);  // no request left: lost
    // A frame without a request still counts as exposed: two filled plus one lost make three.
    EXPECT_EQ(dev->framesExposed(), 3u);
    EXPECT_EQ(dev->framesLost(), 1u);
    // Declarators are initialised from left to right, so g1 is the earlier completion.
    const Grab g1 = waitGrab(*cam), g2 = waitGrab(*cam);
    EXPECT_EQ(g1.code, Bcam::AsyncGrabImage);
    EXPECT_EQ(g1.error, 0u);
    EXPECT_EQ(g1.context, 10u);
    EXPECT_EQ(g2.context, 11u);
    // Test pattern: pixel (c, r) of frame n is c + 2r + n.
    EXPECT_EQ(a[0], 1);
    // Column 5 of row 3 in frame 1: 5 + 2 * 3 + 1 = 12. Frame numbers start at 1.
    EXPECT_EQ(a[5 + 64 * 3], 1 + 5 + 6);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(dev->filledBuffers(), (std::vector<const std::uint8_t*>{a.data(), b.data()}));

    // Notify puts an event of the caller's own into the same queue, so a waiting thread can be
    // woken without a frame. Code and context come back as given.
    cam->Notify(-2, 7);
    const Grab stop = waitGrab(*cam);
    EXPECT_EQ(stop.code, -2);
    EXPECT_EQ(stop.context, 7u);
    cam->ContinuousShot = false;
    // A negative time means that no frame is due.
    EXPECT_LT(dev->nextFrameMs(), 0.0);
    cam->Cancel();
    cam->FreeResources();
}

// Blocks laid out by hand from the end of the buffer: the checksum in the
// last 4 bytes, then the frame counter, cycle time, grey levels and DCAM
// blocks, the extended-data block nearest the pixels; each tag 24 bytes
// before its block's end.
TEST(BcamDevice, SmartFeatureBlocksSitAtTheBufferEnd)
{
    // Starting at 3500 ms gives the cycle time both a seconds part (3) and a cycle part that can
    // be checked below.
    SimulatedBcamBus sims(3500.0);
    auto description = smallBcamDevice("0030530000000002", 16, 8, 512);
    auto dev = sims.add(description);
    std::unique_ptr<Bcam::CBcam> cam(sims.open(dev));
    // Switch features 0 to 4 and 6 on through the framework's registers.
    const std::uint32_t ids[6][4] = {
        {0x4E7ABCB0, 0x11D81B84, 0x10005196, 0x55AE5B5A},
        {0x4433C4A4, 0x11D81B84, 0x1000B286, 0x55AE5B5A},
        {0x5590D58E, 0x11D81B84, 0x10004784, 0x55AE5B5A},
        {0xE1556B8E, 0x11DA5516, 0x3000B586, 0x55AE5B53},
        {0x494DE528, 0x11D81B84, 0x10000C8A, 0x55AE5B5A},
        {0x3B34004E, 0x11D81B84, 0x1000B383, 0x55AE5B5A},
    };
    for (const auto& id : ids) {
        // The four words name a feature together, so all of them are written before the address
        // register is read.
        for (int k = 0; k < 4; ++k) cam->WriteRegister(0xFFFF, 0xF2F00010 + 4 * k, id[k]);
        const std::uint32_t control = cam->ReadRegister(0xFFFF, 0xF2F00020);
        ASSERT_NE(control, 0u);
        // The top bit says the feature is present; bit 0 is its switch and is still off.
        EXPECT_EQ(cam->ReadRegister(0xFFFF, control), 0x80000000u);
        cam->WriteRegister(0xFFFF, control, 0x80000001u);
    }
    cam->Gain.Raw = 200;
    cam->Shutter.Raw = 300;
    const unsigned long pixels = 16 * 8;
    // Read after the features are switched on, because their blocks enlarge the frame: 128 pixels
    // and 208 bytes of blocks make 336.
    const unsigned long bytes = cam->FormatSeven[0].BytePerFrame();
    ASSERT_EQ(bytes, pixels + 48 + 28 + 28 + 36 + 64 + 4);
    cam->AllocateResources(1, bytes);
    std::vector<std::uint8_t> buf(bytes);
    cam->GrabImageAsync(buf.data(), bytes, 1);
    cam->ContinuousShot = true;
    // 336 bytes fit in one packet of 512, so the period is a single cycle of 0.125 ms.
    const double period = std::ceil(double(bytes) / 512) * 0.125;
    sims.advance(period);
    ASSERT_EQ(waitGrab(*cam).error, 0u);

    // From here end walks backwards, one block at a time, and marks the start of the block being
    // checked.
    std::size_t end = bytes - 4;
    const std::uint32_t crc = wordAt(buf, end);
    // The checksum covers everything before it, pixels and blocks alike.
    EXPECT_EQ(crc, Bcam::sim::frameChecksum(buf.data(), end));
    end -= 28;  // frame counter
    EXPECT_EQ(wordAt(buf, end), 1u);
    // The tag starts 24 bytes before the block's end, which is offset 4 in a block of 28 bytes.
    EXPECT_EQ(wordAt(buf, end + 4), 0x8C5DB844u);
    EXPECT_EQ(wordAt(buf, end + 16), 0x55AE5B5Au);
    end -= 28;  // cycle time: 3 s and (500 ms + period) / 125 us cycles
    const std::uint32_t cycle = wordAt(buf, end);
    EXPECT_EQ(cycle >> 25, 3u);
    // 500.125 ms / 0.125 ms = 4001 cycles, held in the 13 bits above the lowest 12.
    EXPECT_EQ((cycle >> 12) & 0x1FFF, static_cast<std::uint32_t>((500.0 + period) / 0.125));
    EXPECT_EQ(wordAt(buf, end + 4), 0x994DD430u);
    end -= 36;  // grey levels of the pattern c + 2r + 1
    EXPECT_EQ(wordAt(buf, end), 1u);
    // The brightest pixel is the last one, column 15 of row 7: 15 + 14 + 1 = 30. The darkest is
    // the first, with 1.
    EXPECT_EQ(wordAt(buf, end + 4), 15u + 14u + 1u);
    EXPECT_EQ(wordAt(buf, end + 12), 0x8ACB49EAu);
    end -= 64;  // DCAM: gain and shutter with their presence bit
    EXPECT_EQ(wordAt(buf, end), 0x80000000u | 200u);
    EXPECT_EQ(wordAt(buf, end + 8), 0x80000000u | 300u);
    EXPECT_EQ(wordAt(buf, end + 40), 0x911C8982u);
    end -= 48;  // extended data stream
    EXPECT_EQ(wordAt(buf, end + 24), 0x94ED7C88u);
    // With every block taken off, exactly the 128 pixel bytes must be left.
    EXPECT_EQ(end, pixels);

    // A spoilt checksum.
    dev->faults().failNext("Checksum", 1, 1);
    cam->GrabImageAsync(buf.data(), bytes, 2);
    sims.advance(period);
    ASSERT_EQ(waitGrab(*cam).context, 2u);
    EXPECT_NE(wordAt(buf, bytes - 4), Bcam::sim::frameChecksum(buf.data(), bytes - 4));
    cam->ContinuousShot = false;
}

TEST(BcamDevice, SmartFeatureFrameworkAnswersItsRegisters)
{
    SimulatedBcamBus sims;
    auto description = smallBcamDevice();
    description.firmware = "A102f v1.0.30.0";
    auto dev = sims.add(description);
    auto bare = smallBcamDevice("0030530000000009");
    bare.smartFeatures.clear();
    auto plain = sims.add(bare);
    std::unique_ptr<Bcam::CBcam> cam(sims.open(dev)), other(sims.open(plain));

    cam->WriteRegister(0xFFFF, 0xF2F00000, 0x0030533B);
    EXPECT_EQ(cam->ReadRegister(0xFFFF, 0xF2F00000), 0x0030533Bu);
    other->WriteRegister(0xFFFF, 0xF2F00000, 0x0030533B);
    // A device without smart features answers this register range with all ones, whatever was
    // written.
    EXPECT_EQ(other->ReadRegister(0xFFFF, 0xF2F00000), 0xFFFFFFFFu);
    EXPECT_EQ(other->ReadRegister(0xFFFF, 0xF2F00004), 0xFFFFFFFFu);

    // Feature 7: its control at 0xF2F01000, its text from the header at 0xF2F01010.
    const std::uint32_t version[4] = {0x2B2D8714, 0x4176C15E, 0xF86E35A2, 0xB447D743};
    for (int k = 0; k < 4; ++k) cam->WriteRegister(0xFFFF, 0xF2F00010 + 4 * k, version[k]);
    EXPECT_EQ(cam->ReadRegister(0xFFFF, 0xF2F00020), 0xF2F01000u);
    const std::uint32_t header = cam->ReadRegister(0xFFFF, 0xF2F01010);
    // The header holds the presence bit and, from bit 16, the number of text words: 15 characters
    // and a closing zero fill 4 words.
    EXPECT_EQ(header, 0x80000000u | 4u << 16);
    std::string text;
    for (std::uint32_t k = 1; k <= 4; ++k) {
        const std::uint32_t w = cam->ReadRegister(0xFFFF, 0xF2F01010 + 4 * k);
        // Characters are packed with the first one in the top byte, hence the shifts from 24 down
        // to 0.
        for (int s = 24; s >= 0; s -= 8) text += static_cast<char>((w >> s) & 0xFF);
    }
    // The explicit length 16 keeps the trailing zero, which a plain C string conversion would cut
    // off.
    EXPECT_EQ(text, std::string("A102f v1.0.30.0\0", 16));
    // Feature 5 is not offered by this device: no address.
    const std::uint32_t timeBase[4] = {0x648BE1DA, 0x11D8A416, 0x1000479B, 0x55AE5B5A};
    for (int k = 0; k < 4; ++k) cam->WriteRegister(0xFFFF, 0xF2F00010 + 4 * k, timeBase[k]);
    EXPECT_EQ(cam->ReadRegister(0xFFFF, 0xF2F00020), 0u);
    EXPECT_EQ(cam->ReadRegister(0xFFFF, 0xF2F00024), 0u);

    // The IIDC reset brings the factory settings back.
    cam->Shutter.Raw = 77;
    cam->WriteRegister(0xFFFF, 0xF0F00000, 0x80000000);
    EXPECT_EQ(cam->Shutter.Raw(), description.shutterDefault);
    EXPECT_THROW(cam->ReadRegister(0x0000, 0xF0F00000), Bcam::BcamException);
}

TEST(BcamDevice, SettingsKeepToTheDescription)
{
    SimulatedBcamBus sims;
    auto description = smallBcamDevice();
    description.videoModes = {{0, 5, 3}};
    description.format7 = {{2, testsupport::smallBcamDevice().format7.at(0)}};
    auto dev = sims.add(description);
    std::unique_ptr<Bcam::CBcam> cam(sims.open(dev));
    int f = 0, m = 0, r = 0;
    // With mode 2 as its one format 7 mode, the camera opens in format 7, mode 2, and reports -1
    // for the frame rate.
    cam->GetVideoMode(f, m, r);
    EXPECT_EQ(f, 7);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(cam->IsVideoModeSupported(0, 5, 3));
    // With fewer arguments the question is wider: is there any mode of this format?
    EXPECT_TRUE(cam->IsVideoModeSupported(0));
    EXPECT_FALSE(cam->IsVideoModeSupported(0, 5, 2));
    EXPECT_FALSE(cam->IsVideoModeSupported(1));
    EXPECT_THROW(cam->SetVideoMode(0, 5, 2), Bcam::BcamException);
    cam->SetVideoMode(0, 5, 3);
    try {
        // The description defines format 7 mode 2 and no mode 0, so asking for mode 0 must throw.
        cam->FormatSeven[0].ImageSize();
        ADD_FAILURE() << "no error";
    } catch (const Bcam::BcamException& e) {
        EXPECT_EQ(e.Description(), "Mode not defined");
    }
    EXPECT_THROW(cam->Shutter.Raw = description.shutterMax + 1, Bcam::BcamException);
    EXPECT_THROW(cam->Trigger.Mode = 3, Bcam::BcamException);
    EXPECT_TRUE(cam->Trigger.IsModeSupported(1));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_THROW((cam->FormatSeven[2].ImageSize = Bcam::CSize{63, 48}), Bcam::BcamException);
    // The refused size is recorded too: the list holds the attempts, not just the successes.
    EXPECT_EQ(dev->geometryCalls(), std::vector<std::string>{"size 63,48"});
}

TEST(BcamDevice, InjectedFailuresCarryTheirCodeOnce)
{
    SimulatedBcamBus sims;
    auto dev = sims.add(smallBcamDevice());
    std::unique_ptr<Bcam::CBcam> cam(sims.open(dev));
    dev->faults().failNext("AllocateResources", 1, 42);
    try {
        cam->AllocateResources(4, 3072);
        ADD_FAILURE() << "no error";
    } catch (const Bvc::Exception& e) {
        EXPECT_EQ(e.Error(), 42u);
        EXPECT_EQ(e.Description(), "AllocateResources failed (error 42)");
        EXPECT_EQ(e.Context(), "AllocateResources");
    }
    // The fault was set for one call, so the same call now goes through.
    cam->AllocateResources(4, 3072);

    // A failed frame completes its request with the code and fills nothing.
    std::vector<std::uint8_t> buf(3072, 0xAB);
    cam->GrabImageAsync(buf.data(), 3072, 5);
    dev->faults().failNext("Frame", 1, 31);
    cam->ContinuousShot = true;
    sims.advance(0.75);
    const Grab g = waitGrab(*cam);
    EXPECT_EQ(g.context, 5u);
    EXPECT_EQ(g.error, 31u);
    EXPECT_EQ(buf[0], 0xAB);
    EXPECT_TRUE(dev->filledBuffers().empty());
}

TEST(BcamBus, ListsDevicesAndTellsClientsOfArrivalAndRemoval)
{
    SimulatedBcamBus sims;
    testsupport::RecordingWindow window;
    Bcam::CBcam::RegisterClient(window.hwnd());
    std::vector<std::pair<win::WPARAM, std::string>> heard;
    auto dev = sims.add(smallBcamDevice("0030530000000001"));
    sims.add(smallBcamDevice("0030530000000002"));
    EXPECT_EQ(CBcamDevMgr::DeviceNames(),
              (std::list<std::string>{"\\\\?\\1394#0030530000000001#{bcam-camera}",
                                      "\\\\?\\1394#0030530000000002#{bcam-camera}"}));
    std::unique_ptr<Bcam::CBcam> cam(sims.open(dev));
    EXPECT_TRUE(sims.bus().removeDevice("0030530000000001"));
    // A second removal finds nothing and must not produce a second message; the expected list
    // below holds one removal.
    EXPECT_FALSE(sims.bus().removeDevice("0030530000000001"));
    // An open camera object outlives its device, but access through it throws.
    EXPECT_THROW(cam->Shutter.Raw(), Bcam::BcamException);
    // Arrivals and removals reach the window as messages, so they are pumped before the recording
    // is read.
    win::pumpMessages();
    for (const auto& m : window.messages()) {
        if (m.message != win::WM_DEVICECHANGE) continue;
        const auto* r = reinterpret_cast<const win::DEV_BROADCAST_DEVICEINTERFACE*>(m.lParam);
        ASSERT_EQ(r->dbcc_devicetype, win::DBT_DEVTYP_DEVICEINTERFACE);
        heard.emplace_back(m.wParam, r->dbcc_name);
    }
    const std::vector<std::pair<win::WPARAM, std::string>> expected = {
        {win::DBT_DEVICEARRIVAL, "\\\\?\\1394#0030530000000001#{bcam-camera}"},
        {win::DBT_DEVICEARRIVAL, "\\\\?\\1394#0030530000000002#{bcam-camera}"},
        {win::DBT_DEVICEREMOVECOMPLETE, "\\\\?\\1394#0030530000000001#{bcam-camera}"},
    };
    EXPECT_EQ(heard, expected);
    Bcam::CBcam::UnregisterClient(window.hwnd());
    // Listing devices concerns no single camera, so its fault is set on the bus.
    sims.bus().faults().failNext("DeviceNames", 1, 3);
    EXPECT_THROW(CBcamDevMgr::DeviceNames(), Bcam::BcamException);
    Bcam::CBcam unknown;
    EXPECT_THROW(unknown.Open("nothing"), Bcam::BcamException);
    EXPECT_FALSE(unknown.IsOpen());
}

}  // namespace

namespace {

TEST(BcamBus, FirstGenerationHeadShowsItsSources)
{
    SimulatedBcamBus sims;
    // The second head gets no frame source, yet both must be listed.
    sims.bus().loadFirstGenerationHead(std::make_shared<camsim::FlatFrameSource>(0.5), nullptr);
    const auto devices = sims.bus().devices();
    ASSERT_EQ(devices.size(), 2u);
    for (const auto& d : devices) {
        EXPECT_EQ(d->description().model, "A102f");
        EXPECT_NE(d->description().firmware.find(" v"), std::string::npos);
    }
    EXPECT_NE(devices[0]->devicePath(), devices[1]->devicePath());
    std::unique_ptr<Bcam::CBcam> cam(sims.open(devices[0]));
    cam->FormatSeven[0].ImageSize = Bcam::CSize{64, 48};
    const unsigned long bytes = cam->FormatSeven[0].BytePerFrame();
    cam->AllocateResources(1, bytes);
    std::vector<std::uint8_t> buf(bytes, 0);
    cam->GrabImageAsync(buf.data(), bytes, 0);
    cam->ContinuousShot = true;
    // nextFrameMs is a point in simulated time, while advance takes a distance, hence the
    // subtraction.
    sims.advance(devices[0]->nextFrameMs() - sims.nowMs());
    ASSERT_EQ(waitGrab(*cam).error, 0u);
    // Half of full scale is 127.5; the tolerance of 1 accepts rounding to 127 or 128. First and
    // last pixel together show that the whole image was filled.
    EXPECT_NEAR(buf[0], 127.5, 1.0);
    EXPECT_NEAR(buf[64 * 48 - 1], 127.5, 1.0);
}

}  // namespace
