#include "platform/camsim/CameraDescription.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testing/TestSupport.h"

using namespace camsim;

// The built-in default is the shipped file, and it is two Flea2 cameras on bus 0.
TEST(CameraDescriptionTest, DefaultIsTwoFlea2OnBusZero)
{
    EXPECT_EQ(testsupport::readFile("../data/default-bus.txt"), defaultBusDescriptionText());
    const BusDescription d = defaultBusDescription();
    ASSERT_EQ(d.cameras.size(), 2u);
    for (const CameraDescription& c : d.cameras) {
        EXPECT_EQ(c.model, "Flea2 FL2G-50S5M");
        EXPECT_EQ(c.bus, 0);
    }
    EXPECT_NE(d.cameras[0].serial, d.cameras[1].serial);
    EXPECT_TRUE(d.clocks.empty());
}

// Every key of the text form reaches its field; a model starts from its preset.
TEST(CameraDescriptionTest, ParsesEveryKey)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "mem.bin", std::string("\x01\x02\x03", 3));
    const std::string text =
        "# a set-up\r\n"
        "clock 1 offset 983040000 drift-ppm 30 phase 0.5\n"
        "camera 0x10\n"
        "  model Grasshopper GRAS-20S4M\n"
        "  vendor Some Vendor Inc.   # trailing comment\n"
        "  bus 1\n"
        "  format7 1280 960 unit 16 4 offset-unit 4 2 pixel-formats 0x1\n"
        "  packet 8 4096\n"
        "  property shutter raw 2 1000 abs 0.5 0.02 default 10 off manual\n"
        "  property gain absent\n"
        "  property frame-rate no-absolute\n"
        "  temperature -12.5\n"
        "  version 1.2.0.837\n"
        "  trigger-inquiry 0x80000000\n"
        "  strobe-pins 2\n"
        "  frame-info 0x41\n"
        "  user-memory 1024 window 0x200000 image mem.bin\n"
        "  smart-features 1 7\n"
        "  extended-version-text Cam 2.0\n"
        "camera 17\n";
    const BusDescription d = parseBusDescription(text, dir.path.string());
    ASSERT_EQ(d.clocks.count(1), 1u);
    EXPECT_DOUBLE_EQ(d.clocks.at(1).offsetTicks, 983040000.0);
    EXPECT_DOUBLE_EQ(d.clocks.at(1).drift, 30e-6);
    EXPECT_DOUBLE_EQ(d.clocks.at(1).phaseMs, 0.5);
    ASSERT_EQ(d.cameras.size(), 2u);
    const CameraDescription& c = d.cameras[0];
    EXPECT_EQ(c.serial, 16u);
    EXPECT_EQ(c.model, "Grasshopper GRAS-20S4M");
    EXPECT_EQ(c.vendor, "Some Vendor Inc.");
    EXPECT_EQ(c.bus, 1);
    EXPECT_EQ(c.format7.maxWidth, 1280u);
    EXPECT_EQ(c.format7.maxHeight, 960u);
    EXPECT_EQ(c.format7.unitWidth, 16u);
    EXPECT_EQ(c.format7.unitHeight, 4u);
    EXPECT_EQ(c.format7.unitLeft, 4u);
    EXPECT_EQ(c.format7.unitTop, 2u);
    EXPECT_EQ(c.format7.pixelFormats, 1u);
    EXPECT_EQ(c.format7.packetUnit, 8u);
    EXPECT_EQ(c.format7.packetMax, 4096u);
    const PropertyDescription* shutter = c.property(PropertyId::Shutter);
    ASSERT_NE(shutter, nullptr);
    EXPECT_EQ(shutter->rawMin, 2);
    EXPECT_EQ(shutter->rawMax, 1000);
    EXPECT_DOUBLE_EQ(shutter->offset, 0.5);
    EXPECT_DOUBLE_EQ(shutter->step, 0.02);
    EXPECT_EQ(shutter->rawDefault, 10);
    EXPECT_FALSE(shutter->onDefault);
    EXPECT_FALSE(shutter->autoDefault);
    EXPECT_EQ(c.property(PropertyId::Gain), nullptr);
    EXPECT_FALSE(c.property(PropertyId::FrameRate)->absolute);
    EXPECT_DOUBLE_EQ(c.temperature, -12.5);
    EXPECT_EQ(c.version[0], 1u);
    EXPECT_EQ(c.version[3], 837u);
    EXPECT_EQ(c.triggerInquiry, 0x80000000u);
    EXPECT_EQ(c.strobePins, std::vector<std::uint32_t>{2});
    EXPECT_EQ(c.frameInfoItems, 0x41u);
    EXPECT_EQ(c.userMemorySize, 1024u);
    EXPECT_EQ(c.userMemoryWindow, 0x200000u);
    EXPECT_EQ(c.userMemoryImage, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(c.smartFeatures);
    EXPECT_EQ(c.smartFeatureIds, (std::vector<int>{1, 7}));
    EXPECT_EQ(c.extendedVersionText, "Cam 2.0");
    // A camera without keys is a Flea2 on bus 0.
    EXPECT_EQ(d.cameras[1].serial, 17u);
    EXPECT_EQ(d.cameras[1].model, "Flea2 FL2G-50S5M");
    EXPECT_EQ(d.cameras[1].format7.maxWidth, 2448u);
}

// Bad lines name their line.
TEST(CameraDescriptionTest, RejectsBadLinesWithTheirNumber)
{
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"model Flea2 FL2G-50S5M\n", "line 1: \"model\" outside a camera"},
        {"camera 1\ncamera 1\n", "line 2: serial number 1 given twice"},
        {"camera 0\n", "line 1: serial number 0"},
        {"camera 1\n  bus 1\n  model Flea2 FL2G-50S5M\n", "line 3: model comes first in a camera"},
        {"camera 1\n  colour red\n", "line 2: unknown key \"colour\""},
        {"camera 1\n  user-memory 1000\n",
         "line 1: user memory is 0 or a power of two of at least 4 bytes"},
        {"camera 1\n  property shutter raw 0 5000\n", "line 2: raw range must lie within 0..4095"},
        {"camera 1\n  version 1.2.3\n",
         "line 2: a version is a.b.c.d with a, b below 256, c below 16, d below 4096"},
        {"camera 1\n  packet 4\n", "line 2: \"packet\" needs more values"},
        {"camera 1\n  frame-info 0x8\n", "line 2: frame-information items are within 0x147"},
        {"camera x\n", "line 1: not an unsigned number: \"x\""},
        {"clock 0 skew 3\n", "line 1: unknown clock word \"skew\""},
        {"camera 1\n  user-memory 64 image none.bin\n",
         "line 2: cannot read memory image \"./none.bin\""},
    };
    for (const Case& c : cases) {
        try {
            parseBusDescription(c.text, ".");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}
