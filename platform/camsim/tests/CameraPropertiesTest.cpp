#include <gtest/gtest.h>

#include <cmath>

#include "platform/camsim/Camera.h"
#include "platform/camsim/Registers.h"
#include "testing/CamSimTestSupport.h"

using namespace camsim;

namespace {

std::shared_ptr<FrameRing> start(Camera& c, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t packet, std::uint32_t pixelFormat = 1)
{
    auto ring = std::make_shared<FrameRing>(4, width, height, pixelFormat == 32 ? 2 : 1);
    StreamSettings s;
    s.width = width;
    s.height = height;
    s.bytesPerPacket = packet;
    s.pixelFormat = pixelFormat;
    EXPECT_EQ(c.startStream(s, ring), Status::Ok);
    return ring;
}

}  // namespace

// Absolute values sit on the raw grid: nearby values share a raw value and
// read back as the grid value; raw values outside the present range and
// absent properties are refused.
TEST(CameraPropertiesTest, RawGridAndLimits)
{
    testsupport::SimulatedCameras sim;
    auto c = sim.add(5);
    PropertyValue v;
    double abs = 0.0;
    ASSERT_EQ(c->setAbsolute(PropertyId::Shutter, 10.01, false, true, false), Status::Ok);
    ASSERT_EQ(c->getProperty(PropertyId::Shutter, v), Status::Ok);
    EXPECT_EQ(v.valueA, 250);  // 10.01 ms / 0.04 ms
    ASSERT_EQ(c->setAbsolute(PropertyId::Shutter, 9.99, false, true, false), Status::Ok);
    ASSERT_EQ(c->getProperty(PropertyId::Shutter, v), Status::Ok);
    EXPECT_EQ(v.valueA, 250);
    ASSERT_EQ(c->getAbsolute(PropertyId::Shutter, abs), Status::Ok);
    EXPECT_DOUBLE_EQ(abs, 10.0);

    ASSERT_EQ(c->setAbsolute(PropertyId::Gain, 0.0, false, true, false), Status::Ok);
    ASSERT_EQ(c->getProperty(PropertyId::Gain, v), Status::Ok);
    EXPECT_EQ(v.valueA, 40);  // -2 dB + 40 * 0.05 dB
    EXPECT_FALSE(v.autoMode);
    ASSERT_EQ(c->setAbsolute(PropertyId::Gain, 24.0, true, true, true), Status::Ok);
    ASSERT_EQ(c->getProperty(PropertyId::Gain, v), Status::Ok);
    EXPECT_EQ(v.valueA, 520);
    EXPECT_TRUE(v.autoMode);
    EXPECT_FALSE(v.onePush);  // over at once
    EXPECT_EQ(c->setAbsolute(PropertyId::Gain, 24.1, false, true, false), Status::OutOfRange);
    EXPECT_EQ(c->setAbsolute(PropertyId::Gain, -2.1, false, true, false), Status::OutOfRange);

    PropertyValue raw;
    raw.valueA = 4096;
    EXPECT_EQ(c->setProperty(PropertyId::Brightness, raw), Status::OutOfRange);
    raw.valueA = 17;
    raw.valueB = 99;
    ASSERT_EQ(c->setProperty(PropertyId::Brightness, raw), Status::Ok);
    ASSERT_EQ(c->getProperty(PropertyId::Brightness, v), Status::Ok);
    EXPECT_EQ(v.valueA, 17);
    EXPECT_EQ(v.valueB, 99);

    CameraDescription d = modelDescription("Flea2 FL2G-50S5M", 6);
    d.properties[PropertyId::Gain].present = false;
    d.properties[PropertyId::Brightness].absolute = false;
    auto e = sim.add(d);
    EXPECT_EQ(e->getProperty(PropertyId::Gain, v), Status::NotPresent);
    EXPECT_EQ(e->getAbsolute(PropertyId::Brightness, abs), Status::NotPresent);
    PropertyRange r;
    ASSERT_EQ(e->propertyRange(PropertyId::Gain, r), Status::Ok);
    EXPECT_FALSE(r.present);
}

// The frame-rate maximum follows the packet size: one packet per 125 us
// cycle, ceil(frame bytes / packet) packets a frame; the free-running
// shutter maximum is the frame period, the full raw range while triggered.
TEST(CameraPropertiesTest, RangesFollowPacketSizeAndTrigger)
{
    testsupport::SimulatedCameras sim;
    auto c = sim.add(5);
    struct Case {
        std::uint32_t width, height, packet, format;
    };
    const Case cases[] = {
        {2448, 2048, 4912, 1}, {640, 480, 1024, 1}, {640, 480, 1024, 32}, {64, 32, 64, 1}};
    for (const Case& k : cases) {
        auto ring = start(*c, k.width, k.height, k.packet, k.format);
        const double bytes = double(k.width) * k.height * (k.format == 32 ? 2 : 1);
        const double packets = std::ceil(bytes / k.packet);
        const double maxFps = 8000.0 / packets;
        PropertyRange r;
        ASSERT_EQ(c->propertyRange(PropertyId::FrameRate, r), Status::Ok);
        EXPECT_EQ(r.rawMax, std::min(4095, int(std::floor(maxFps / 0.01 + 1e-9)))) << k.width;
        EXPECT_EQ(r.rawMin, 100);
        // Frame rate on at its factory 7.5 fps: the shutter may last a period.
        const double fps = std::min(7.5, r.rawMax * 0.01);
        ASSERT_EQ(c->propertyRange(PropertyId::Shutter, r), Status::Ok);
        EXPECT_EQ(
            r.rawMax,
            std::min(4095, int(std::floor(std::max(1000.0 / fps, packets * 0.125) / 0.04 + 1e-9))))
            << k.width;
        EXPECT_DOUBLE_EQ(r.absMax, r.rawMax * 0.04);
        ASSERT_EQ(c->writeRegister(reg::kTriggerMode, 0x82000000), Status::Ok);
        ASSERT_EQ(c->propertyRange(PropertyId::Shutter, r), Status::Ok);
        EXPECT_EQ(r.rawMax, 4095);
        ASSERT_EQ(c->writeRegister(reg::kTriggerMode, 0x80000000), Status::Ok);
        ASSERT_EQ(c->stopStream(), Status::Ok);
    }

    // Frame-rate control off: no frame period bounds the shutter any more
    // (the camera slows its frames instead), and a long shutter is taken.
    auto ring = start(*c, 64, 32, 64);
    PropertyValue fr;
    ASSERT_EQ(c->getProperty(PropertyId::FrameRate, fr), Status::Ok);
    fr.onOff = false;
    ASSERT_EQ(c->setProperty(PropertyId::FrameRate, fr), Status::Ok);
    PropertyRange r;
    ASSERT_EQ(c->propertyRange(PropertyId::Shutter, r), Status::Ok);
    EXPECT_EQ(r.rawMax, 4095);
    ASSERT_EQ(c->setAbsolute(PropertyId::Shutter, 100.0, false, true, false), Status::Ok);
    double shutter = 0.0;
    ASSERT_EQ(c->getAbsolute(PropertyId::Shutter, shutter), Status::Ok);
    EXPECT_DOUBLE_EQ(shutter, 100.0);
    // Back on at 7.5 fps the long shutter still fits a period; at 20 fps it
    // reads back clamped to the 50 ms period.
    fr.onOff = true;
    ASSERT_EQ(c->setProperty(PropertyId::FrameRate, fr), Status::Ok);
    ASSERT_EQ(c->getAbsolute(PropertyId::Shutter, shutter), Status::Ok);
    EXPECT_DOUBLE_EQ(shutter, 100.0);
    ASSERT_EQ(c->setAbsolute(PropertyId::FrameRate, 20.0, false, true, false), Status::Ok);
    ASSERT_EQ(c->propertyRange(PropertyId::Shutter, r), Status::Ok);
    EXPECT_EQ(r.rawMax, 1250);
    EXPECT_EQ(c->setAbsolute(PropertyId::Shutter, 100.0, false, true, false), Status::OutOfRange);
    ASSERT_EQ(c->getAbsolute(PropertyId::Shutter, shutter), Status::Ok);
    EXPECT_DOUBLE_EQ(shutter, 50.0);
}
