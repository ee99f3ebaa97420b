#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/camsim/Camera.h"
#include "platform/camsim/Registers.h"
#include "testing/CamSimTestSupport.h"

using namespace camsim;

namespace {

std::uint32_t read(Camera& c, std::uint32_t address)
{
    std::uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(c.readRegister(address, v), Status::Ok) << std::hex << address;
    return v;
}

void write(Camera& c, std::uint32_t address, std::uint32_t value)
{
    EXPECT_EQ(c.writeRegister(address, value), Status::Ok) << std::hex << address;
}

}  // namespace

// The values a freshly powered Flea2 answers, worked out by hand from its
// description.
TEST(CameraRegistersTest, FactoryValues)
{
    testsupport::SimulatedCameras sim;
    auto c = sim.add(5);
    struct Case {
        std::uint32_t address, value;
    };
    const Case cases[] = {
        {reg::kFormat7Mode0Inquiry, 0x003C2000},  // block at 0xF0F08000
        {reg::kStrobeOutputInquiry, 0x003C04C0},  // block at 0xF0F01300
        {reg::kTriggerInquiry, 0x8E01C000},
        {reg::kTriggerMode, 0x80000000},
        {reg::kCameraPower, 0x80000000},
        {reg::kIsoEnable, 0},
        {reg::kCurrentVideoFormat, 0xE0000000},
        {reg::kSoftwareTrigger, 0x80000001},
        {reg::kGpioDirection, 0},
        {reg::kUserMemorySize, 0x80008007},    // 2^8 * 2^7 = 32768
        {reg::kUserMemoryWindow, 0x00400000},  // 0xF0000000 + 4 * W = 0xF1000000
        {reg::kFrameInfo, 0x80000000},
        {reg::kExtendedVersion, 0x01000001},
        {reg::kTemperature, 0x80000000 | 3082},  // 35.0 C in tenths of a kelvin
        {reg::kFormat7Base + reg::kF7MaxImageSize, 2448u << 16 | 2048u},
        {reg::kFormat7Base + reg::kF7UnitSize, 8u << 16 | 2u},
        {reg::kFormat7Base + reg::kF7ImageSize, 2448u << 16 | 2048u},
        {reg::kFormat7Base + reg::kF7PacketInquiry, 4u << 16 | 4912u},
        {reg::kFormat7Base + reg::kF7BytePerPacket, 4912u << 16 | 4912u},
        {reg::kFormat7Base + reg::kF7ColorCodingInquiry, 0x84000000},
        {reg::kStrobeBase, 0x70000000},  // strobes on pins 1, 2, 3
        {reg::kStrobeBase + 0x200 + 4, 0x80000000},
        {reg::kStrobeBase + 0x200, 0},     // pin 0 has none
        {reg::kSmartAccess0, 0xFFFFFFFF},  // no smart-feature framework
    };
    for (const Case& k : cases) EXPECT_EQ(read(*c, k.address), k.value) << std::hex << k.address;
}

// Read-only registers ignore writes; writable ones keep only their defined
// bits; INITIALIZE brings the factory values back; other addresses are plain
// storage; misaligned addresses and an unplugged camera are refused.
TEST(CameraRegistersTest, WritesAndInitialize)
{
    testsupport::SimulatedCameras sim;
    auto c = sim.add(5);
    write(*c, reg::kTriggerInquiry, 0);
    EXPECT_EQ(read(*c, reg::kTriggerInquiry), 0x8E01C000u);
    write(*c, reg::kFrameInfo, 0xFFFFFFFF);
    EXPECT_EQ(read(*c, reg::kFrameInfo), 0x80000147u);
    write(*c, reg::kGpioDirection, 0xFFFFFFFF);
    EXPECT_EQ(read(*c, reg::kGpioDirection), 0xF0000000u);
    write(*c, reg::kStrobeBase + 0x208, 0x7FFFFFFF);
    EXPECT_EQ(read(*c, reg::kStrobeBase + 0x208), 0x83FFFFFFu);
    write(*c, reg::kStrobeBase + 0x200, 0x82000000);  // pin 0: no strobe
    EXPECT_EQ(read(*c, reg::kStrobeBase + 0x200), 0u);
    write(*c, 0xF0F0123C, 0x12345678);
    EXPECT_EQ(read(*c, 0xF0F0123C), 0x12345678u);
    write(*c, reg::kSync0, 0xABCD0000);
    write(*c, reg::kCameraPower, 0);

    write(*c, reg::kInitialize, 0x80000000);
    EXPECT_EQ(read(*c, reg::kFrameInfo), 0x80000000u);
    EXPECT_EQ(read(*c, reg::kGpioDirection), 0u);
    EXPECT_EQ(read(*c, reg::kStrobeBase + 0x208), 0x80000000u);
    EXPECT_EQ(read(*c, 0xF0F0123C), 0u);
    EXPECT_EQ(read(*c, reg::kSync0), 0u);
    EXPECT_EQ(read(*c, reg::kCameraPower), 0x80000000u);

    std::uint32_t v;
    EXPECT_EQ(c->readRegister(0xF0F00002, v), Status::InvalidArgument);
    EXPECT_EQ(c->writeRegister(0xF0F00831, 0), Status::InvalidArgument);
    sim.bus().removeCamera(5);
    EXPECT_EQ(c->readRegister(reg::kTriggerMode, v), Status::Unplugged);
}

// The trigger-mode register keeps presence, takes on, polarity, source, the
// offered modes and the parameter, and keeps the mode when a mode is not
// offered; the forced-rising-edge sequence reads back as written.
TEST(CameraRegistersTest, TriggerModeRegister)
{
    testsupport::SimulatedCameras sim;
    auto c = sim.add(5);
    for (std::uint32_t v : {0x82010000u, 0x83010000u, 0x81010000u}) {
        write(*c, reg::kTriggerMode, v);
        EXPECT_EQ(read(*c, reg::kTriggerMode), v);
    }
    write(*c, reg::kTriggerMode, 0x00E30123);  // mode 3 not offered, presence cleared
    EXPECT_EQ(read(*c, reg::kTriggerMode), 0x80E10123u);

    CameraDescription d = modelDescription("Flea2 FL2G-50S5M", 6);
    d.triggerInquiry = 0x88008000;  // present, readable, mode 0 only: no on/off, no polarity
    auto fixed = sim.add(d);
    write(*fixed, reg::kTriggerMode, 0x83010000);
    EXPECT_EQ(read(*fixed, reg::kTriggerMode), 0x80000000u);
    EXPECT_EQ(read(*fixed, reg::kSoftwareTrigger), 0u);  // no software trigger offered
}

// A strobe's inquiry shows its abilities only while its pin is an output.
TEST(CameraRegistersTest, StrobeInquiryNeedsAnOutputPin)
{
    testsupport::SimulatedCameras sim;
    auto c = sim.add(5);
    for (std::uint32_t pin = 0; pin < 4; ++pin)
        EXPECT_EQ(read(*c, reg::kStrobeBase + 0x100 + 4 * pin), 0u);
    write(*c, reg::kGpioDirection, 0xF0000000);
    EXPECT_EQ(read(*c, reg::kStrobeBase + 0x100), 0u);  // pin 0 has no strobe
    for (std::uint32_t pin = 1; pin < 4; ++pin)
        EXPECT_EQ(read(*c, reg::kStrobeBase + 0x100 + 4 * pin), 0x8E000FFFu);
}

// Temperatures and versions in their register forms.
TEST(CameraRegistersTest, TemperatureAndVersion)
{
    testsupport::SimulatedCameras sim;
    CameraDescription d = modelDescription("Flea2 FL2G-50S5M", 5);
    d.version[0] = 255;
    d.version[1] = 15;
    d.version[2] = 15;
    d.version[3] = 255;
    auto c = sim.add(d);
    c->setTemperature(25.05);
    EXPECT_EQ(read(*c, reg::kTemperature), 0x80000BA6u);
    c->setTemperature(-273.15);
    EXPECT_EQ(read(*c, reg::kTemperature), 0x80000000u);
    EXPECT_EQ(read(*c, reg::kExtendedVersion), 0xFF0FF0FFu);
    d.serial = 6;
    d.temperaturePresent = false;
    d.version[0] = 1, d.version[1] = 2, d.version[2] = 0, d.version[3] = 837;
    auto e = sim.add(d);
    EXPECT_EQ(read(*e, reg::kTemperature), 0u);
    EXPECT_EQ(read(*e, reg::kExtendedVersion), 0x01020345u);
}

// The user memory lies at 0xF0000000 + 4 * window; block transfers carry its
// bytes in memory order, registers and memory alike by quadlet; the image of a
// description fills its first bytes, the rest reads 0xFF.
TEST(CameraRegistersTest, UserMemoryThroughBlocks)
{
    testsupport::SimulatedCameras sim;
    CameraDescription d = modelDescription("Flea2 FL2G-50S5M", 5);
    d.userMemorySize = 64;
    d.userMemoryImage = {1, 2, 3, 4, 5};
    auto c = sim.add(d);
    const std::uint32_t base = 0xF0000000u + 4 * read(*c, reg::kUserMemoryWindow);
    EXPECT_EQ(base, 0xF1000000u);
    std::uint32_t q[3];
    ASSERT_EQ(c->readBlock(base, q, 2), Status::Ok);
    const std::uint8_t expected[8] = {1, 2, 3, 4, 5, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(q, expected, 8), 0);

    const std::uint8_t bytes[12] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    std::memcpy(q, bytes, 12);
    ASSERT_EQ(c->writeBlock(base + 52, q, 3), Status::Ok);
    const std::vector<std::uint8_t> memory = c->userMemory();
    ASSERT_EQ(memory.size(), 64u);
    EXPECT_TRUE(std::equal(bytes, bytes + 12, memory.begin() + 52));
    EXPECT_EQ(memory[51], 0xFF);
    // Past the end the quadlets are registers again: plain storage here.
    ASSERT_EQ(c->writeBlock(base + 60, q, 2), Status::Ok);
    EXPECT_EQ(c->userMemory()[60], 10);
    EXPECT_EQ(read(*c, base + 64), q[1]);
    // A block mixing registers: the synchronisation block as quadlets.
    const std::uint32_t sync[2] = {0x12345678, 0x9ABCDEF0};
    ASSERT_EQ(c->writeBlock(reg::kSync0, sync, 2), Status::Ok);
    EXPECT_EQ(read(*c, reg::kSync1), 0x9ABCDEF0u);
    EXPECT_EQ(c->readBlock(0xFFFFFFFC, q, 2), Status::InvalidArgument);
}

// The smart-feature framework of cameras described with it: feature addresses
// by identifier, presence and enable bits, the extended version text in four
// characters a word, the shutter time base in single precision.
TEST(CameraRegistersTest, SmartFeatureFramework)
{
    testsupport::SimulatedCameras sim;
    CameraDescription d = modelDescription("Flea2 FL2G-50S5M", 5);
    d.smartFeatures = true;
    d.smartFeatureIds = {1, 5, 7};
    d.extendedVersionText = "Sim 1.0.3";
    auto c = sim.add(d);
    write(*c, reg::kSmartAccess0, 0x0030533B);
    write(*c, reg::kSmartAccess1, 0x73C3F000);
    EXPECT_EQ(read(*c, reg::kSmartAccess0), 0x0030533Bu);
    EXPECT_EQ(read(*c, reg::kSmartAccess1), 0x73C3F000u);

    auto lookup = [&](std::uint32_t a, std::uint32_t b, std::uint32_t e, std::uint32_t f) {
        const std::uint32_t id[4] = {a, b, e, f};
        for (int i = 0; i < 4; ++i) write(*c, reg::kSmartFeatureId + 4 * i, id[i]);
        return read(*c, reg::kSmartFeatureAddress) | read(*c, reg::kSmartFeatureAddressHigh);
    };
    const std::uint32_t counter = lookup(0x4433C4A4, 0x11D81B84, 0x1000B286, 0x55AE5B5A);
    const std::uint32_t timeBase = lookup(0x648BE1DA, 0x11D8A416, 0x1000479B, 0x55AE5B5A);
    const std::uint32_t version = lookup(0x2B2D8714, 0x4176C15E, 0xF86E35A2, 0xB447D743);
    EXPECT_EQ(lookup(0x5590D58E, 0x11D81B84, 0x10004784, 0x55AE5B5A), 0u);  // not offered
    EXPECT_EQ(version, 0xF2F01000u);
    ASSERT_NE(counter, 0u);
    ASSERT_NE(timeBase, 0u);

    EXPECT_EQ(read(*c, counter), 0x80000000u);
    write(*c, counter, 0x80000001);
    EXPECT_EQ(read(*c, counter), 0x80000001u);
    write(*c, counter, 0x80000000);
    EXPECT_EQ(read(*c, counter), 0x80000000u);

    // The header of the text follows 16 bytes after the feature's address.
    const std::uint32_t header = read(*c, version + 0x10);
    ASSERT_TRUE(header & 0x80000000u);
    const std::uint32_t words = (header >> 16) & 0xFF;
    std::string text;
    for (std::uint32_t i = 0; i < words; ++i) {
        const std::uint32_t w = read(*c, version + 0x14 + 4 * i);
        for (int b = 3; b >= 0; --b) text += static_cast<char>((w >> (8 * b)) & 0xFF);
    }
    EXPECT_EQ(words, 3u);
    EXPECT_EQ(text, std::string("Sim 1.0.3\0\0\0", 12));

    auto asFloat = [](std::uint32_t v) {
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    };
    EXPECT_FLOAT_EQ(asFloat(read(*c, timeBase + 4)), 1e-6f);   // step
    EXPECT_FLOAT_EQ(asFloat(read(*c, timeBase + 8)), 1e-6f);   // minimum
    EXPECT_FLOAT_EQ(asFloat(read(*c, timeBase + 12)), 1e-3f);  // maximum
    float base = 35e-6f;
    std::uint32_t bits;
    std::memcpy(&bits, &base, 4);
    write(*c, timeBase + 16, bits);
    EXPECT_FLOAT_EQ(asFloat(read(*c, timeBase + 16)), 35e-6f);
}
