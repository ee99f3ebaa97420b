/*
 * Checks the two sides of SmartFeaturesManager: its use of camera registers, against a simulated
 * camera, and its decoding of the data blocks that follow the pixels of an image. SmartCamera
 * stacks the simulator, the test camera and the manager, and tests override registers or make
 * accesses fail through the camera. For decoding, frames are composed by hand with appendBlock()
 * and, with the checksum on, closed by a word from crcXmodem(), a bitwise calculation of the
 * test's own. The manager holds the results of the last decoded image, which the queries then
 * read.
 */
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/SmartFeaturesManager.h"
#include "testing/CamSimTestSupport.h"
#include "testing/CamfeedTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::errorMessage;
using testsupport::TestCamera;

namespace {

// A camera with the smart-feature framework of the simulator.
struct SmartCamera {
    // Member order matters: makeSim() uses sims, the camera takes sim and the manager takes the
    // camera's pointer, so each has to be built before the next and destroyed after it.
    testsupport::SimulatedCameras sims;
    std::shared_ptr<camsim::Camera> sim;
    std::unique_ptr<TestCamera> camera;
    SmartFeaturesManager manager;

    explicit SmartCamera(bool smart = true, std::vector<int> features = {0, 1, 2, 3, 4, 5, 6, 7, 8})
        : sim(makeSim(smart, std::move(features))),
          camera(new TestCamera(0, su::CamGUID(1234, 0), sim)),
          manager(camera.get())
    {
    }
    camsim::CameraDescription description(bool smart, std::vector<int> features)
    {
        camsim::CameraDescription d = camsim::modelDescription("Flea2 FL2G-50S5M", 1234);
        d.smartFeatures = smart;
        d.smartFeatureIds = std::move(features);
        d.extendedVersionText = "Sim cam v1.2.27.3";
        return d;
    }
    std::shared_ptr<camsim::Camera> makeSim(bool smart, std::vector<int> features)
    {
        return sims.add(description(smart, std::move(features)));
    }
};

std::uint32_t floatBits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Frame building: host-order words.
void putWord(std::vector<unsigned char>& frame, std::size_t at, std::uint32_t w)
{
    std::memcpy(frame.data() + at, &w, 4);
}

struct Block {
    SmartFeatureEnum feature;
    std::size_t length;
    std::uint32_t tag[4];
};
// Indexed by feature number in appendBlock(), so the entries must stay in the order 0 to 4.
const Block kBlocks[] = {
    {sfExtendedDataStream, 48, {0x94ED7C88, 0x11D81C0F, 0x1000E082, 0x55AE5B5A}},
    {sfFrameCounter, 28, {0x8C5DB844, 0x11D81C0F, 0x10005F96, 0x55AE5B5A}},
    {sfCycleTimeStamp, 28, {0x994DD430, 0x11D81C0F, 0x10006B8F, 0x55AE5B5A}},
    {sfGreyLevels, 36, {0x8ACB49EA, 0x11DA5517, 0x30006897, 0x55AE5B53}},
    {sfDCAM, 64, {0x911C8982, 0x11D81C0F, 0x1000F08A, 0x55AE5B5A}},
};

// Appends the block of `feature` holding `words` at its start.
void appendBlock(std::vector<unsigned char>& frame, int feature, std::vector<std::uint32_t> words)
{
    const Block& b = kBlocks[feature];
    const std::size_t start = frame.size();
    // New bytes start as 0. The tag goes 24 bytes before the block's end, which leaves the last 8
    // bytes 0 and length - 24 bytes for values: one word in the 28-byte frame counter block, three
    // in the 36-byte grey level block. Further words would be overwritten by the tag.
    frame.resize(start + b.length, 0);
    for (std::size_t k = 0; k < words.size(); ++k) putWord(frame, start + 4 * k, words[k]);
    for (int k = 0; k < 4; ++k) putWord(frame, start + b.length - 24 + 4 * k, b.tag[k]);
}

// Starts from 0 and takes the high bit of a byte first. For the single byte 0x01, seven 0 bits
// leave r at 0 and the last bit sets top, so the result is 0x1021.
std::uint16_t crcXmodem(const std::vector<unsigned char>& bytes)
{
    // Bitwise, from the definition: divide by x^16 + x^12 + x^5 + 1.
    std::uint32_t r = 0;
    for (unsigned char byte : bytes)
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((r >> 15) & 1) ^ ((byte >> bit) & 1);
            r = (r << 1) & 0xFFFF;
            if (top) r ^= 0x1021;
        }
    return static_cast<std::uint16_t>(r);
}

}  // namespace

TEST(SmartFeaturesManager, Crc16Xmodem)
{
    const char* text = "123456789";
    EXPECT_EQ(SmartFeaturesManager::computeCRC16(reinterpret_cast<const unsigned char*>(text), 9),
              0x31C3);
    EXPECT_EQ(SmartFeaturesManager::computeCRC16(nullptr, 0), 0);
    // The factor 37 is odd, so the low byte of i * 37 + 11 takes 256 different values before it
    // repeats, and the 300 bytes contain every byte value.
    std::vector<unsigned char> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    EXPECT_EQ(SmartFeaturesManager::computeCRC16(bytes.data(), bytes.size()), crcXmodem(bytes));
}

TEST(SmartFeaturesManager, SupportFeaturesAndVersionText)
{
    {
        SmartCamera c;
        EXPECT_TRUE(c.manager.areSmartFeaturesSupported());
        // high starts at 7 so that the 0 expected below proves it was written.
        unsigned long address = 0, high = 7;
        EXPECT_TRUE(c.manager.getFeatureAddress(sfCRCChecksum, address, high));
        EXPECT_EQ(address, 0xF2F01800u);
        EXPECT_EQ(high, 0u);
        EXPECT_FALSE(c.manager.getFeatureAddress(sfGPIOStatus, address, high));
        EXPECT_FALSE(c.manager.isSmartFeatureEnabled(sfDCAM));
        EXPECT_TRUE(c.manager.enableSmartFeature(sfDCAM, true));
        EXPECT_TRUE(c.manager.isSmartFeatureEnabled(sfDCAM));
        EXPECT_TRUE(c.manager.enableSmartFeature(sfDCAM, false));
        EXPECT_FALSE(c.manager.isSmartFeatureEnabled(sfDCAM));
        EXPECT_FALSE(c.manager.enableSmartFeature(sfGPIOStatus, true));

        std::string text = "old";
        EXPECT_TRUE(c.manager.getExtendedVersionInfo(text));
        // The 17 characters come back padded with zeros to whole 4-byte words, 20 bytes. The
        // explicit length is needed because the string would otherwise end at the first zero.
        EXPECT_EQ(text, std::string("Sim cam v1.2.27.3\0\0\0", 20));
        EXPECT_EQ(c.camera->getFirmwareVersion(), 27u);

        // A header without text: the camera's own text.
        c.camera->overrides[0xF2F01010] = 0x00050000;
        EXPECT_TRUE(c.manager.getExtendedVersionInfo(text));
        EXPECT_EQ(text, "own text");

        // Register failures answer false.
        c.camera->failingAccesses = 1;
        EXPECT_FALSE(c.manager.areSmartFeaturesSupported());
        c.camera->failingAccesses = 5;
        EXPECT_FALSE(c.manager.enableSmartFeature(sfDCAM, true));
        c.camera->failingAccesses = 5;
        EXPECT_FALSE(c.manager.isSmartFeatureEnabled(sfDCAM));
    }
    {
        SmartCamera c(false);  // the access-control registers read all ones
        EXPECT_FALSE(c.manager.areSmartFeaturesSupported());
    }
    {
        SmartCamera c(true, {1, 2});  // only two offered
        EXPECT_TRUE(c.manager.enableSmartFeature(sfFrameCounter, true));
        EXPECT_FALSE(c.manager.enableSmartFeature(sfCRCChecksum, true));
        std::string text = "old";
        EXPECT_FALSE(c.manager.getExtendedVersionInfo(text));
        EXPECT_EQ(text, "old");
    }
}

TEST(SmartFeaturesManager, ShutterTimeBaseRoundsToTheNearestStep)
{
    SmartCamera c;
    testsupport::LogCapture log("Camfeed");
    float value = 4.0f;
    EXPECT_EQ(errorMessage([&] { c.manager.setShutterTimeBase(value); }),
              "La SF ShutterTimeBase n'est pas active");
    EXPECT_EQ(errorMessage([&] { c.manager.readShutterTimeBaseInfo(); }),
              "La SF ShutterTimeBase n'est pas active");
    EXPECT_EQ(errorMessage([&] { c.camera->setShutterTimeBase(4.0f); }),
              "Shutter TimeBase SF must be enabled");
    EXPECT_EQ(errorMessage([&] { c.camera->getShutterTimeBaseMax(); }),
              "Shutter TimeBase SF must be enabled");
    EXPECT_FALSE(c.camera->isShutterTimeBaseAvailable());

    // Minimum 1, step 2, maximum 99, current 7; the camera reads them when the
    // feature is switched on.
    const unsigned long base = 0xF2F01700;
    c.camera->overrides[base + 4] = floatBits(2.0f);
    c.camera->overrides[base + 8] = floatBits(1.0f);
    c.camera->overrides[base + 12] = floatBits(99.0f);
    // Written to the simulated register itself and not overridden, since the cases below read back
    // from there what setShutterTimeBase() stored.
    c.sim->writeRegister(base + 16, floatBits(7.0f));
    ASSERT_TRUE(c.camera->enableSmartFeature(sfShutterTimeBase, true));
    EXPECT_TRUE(c.camera->isShutterTimeBaseAvailable());
    EXPECT_EQ(c.camera->getShutterTimeBase(), 7.0f);
    EXPECT_EQ(c.camera->getShutterTimeBaseMin(), 1.0f);
    EXPECT_EQ(c.camera->getShutterTimeBaseMax(), 99.0f);

    SmartFeaturesManager& m = c.manager;
    ASSERT_TRUE(m.readShutterTimeBaseInfo());
    // The steps are 1, 3, 5 and so on up to 99. 4 lies halfway between 3 and 5 and goes down, 4.5
    // is nearer to 5, and 0.5 and 100 are out of range but still land on 1 and 99. For -1.5 the
    // nearest step is -1, and for 102 it is 101 or 103; these lie outside the range, so both
    // requests are refused.
    const struct {
        float requested, set;
        const char* error;
    } cases[] = {
        {4.0f, 3.0f, ""},
        {4.5f, 5.0f, ""},
        {5.0f, 5.0f, ""},
        {0.5f, 1.0f, ""},
        {100.0f, 99.0f, ""},
        {-1.5f, 0, "La valeur ShutterTimeBase est trop petite"},
        {102.0f, 0, "La valeur ShutterTimeBase est trop grande"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.requested);
        const float before = m.getShutterTimeBase();
        const std::size_t logged = log.messages(30000).size();
        float v = t.requested;
        // v is passed by reference and comes back as the value really set; when the call raises,
        // it must keep the request.
        EXPECT_EQ(errorMessage([&] { EXPECT_TRUE(m.setShutterTimeBase(v)); }), t.error);
        if (*t.error) {
            EXPECT_EQ(v, t.requested);
            EXPECT_EQ(m.getShutterTimeBase(), before);
            continue;
        }
        EXPECT_EQ(v, t.set);
        EXPECT_EQ(m.getShutterTimeBase(), t.set);
        std::uint32_t written = 0;
        c.sim->readRegister(base + 16, written);
        EXPECT_EQ(written, floatBits(t.set));
        // 30000 is the WARN level of log4cplus. One warning is due when rounding changed the
        // request, as for 4, and none when it did not, as for 5.
        EXPECT_EQ(log.messages(30000).size(), logged + (t.set != t.requested ? 1 : 0));
    }
    EXPECT_TRUE(log.has(30000, "Shutter Time Base set to 3 (4 required)"));
}

TEST(SmartFeaturesManager, EnablingLogsOnTheConfigLogger)
{
    SmartCamera c(true, {1, 6});
    testsupport::LogCapture log("Camfeed.config");
    EXPECT_TRUE(c.camera->enableSmartFeature(sfCRCChecksum, true));
    EXPECT_FALSE(c.camera->enableSmartFeature(sfGreyLevels, false));
    EXPECT_TRUE(c.camera->isSmartFeatureEnabled(sfCRCChecksum));
    EXPECT_TRUE(c.camera->areSmartFeaturesSupported());
    // 0x4d2 is the serial 1234. The list is compared as a whole, so the two queries above must not
    // log at this level. Switching sfGreyLevels fails because the camera offers just features 1
    // and 6.
    EXPECT_EQ(log.messages(20000),
              (std::vector<std::string>{
                  "port #0;GUID #00000000000004d2;enablesmart feature CRCChecksum;success",
                  "port #0;GUID #00000000000004d2;disablesmart feature ;failure"}));
}

// Every combination of the four value blocks, with and without the extended
// data stream block and the checksum, in an order that varies with the
// combination.
TEST(SmartFeaturesManager, DecodesEveryCombinationOfBlocks)
{
    SmartCamera c;
    SmartFeaturesManager& m = c.manager;
    // The top 7 bits are seconds, the next 13 are cycles of 0.125 ms and the low 12 are ticks
    // within a cycle. 3 s and 4000 cycles make the 3500 ms expected below; the 0x123 ticks must
    // not show in the result.
    const std::uint32_t cycleWord = (3u << 25) | (4000u << 12) | 0x123;  // 3 s, 4000 cycles
    for (int crc = 0; crc < 2; ++crc) {
        ASSERT_TRUE(m.enableSmartFeature(sfCRCChecksum, crc == 1));
        // Bit f of mask stands for feature f. One manager decodes the 64 frames in turn, so a
        // presence flag left over from the frame before would fail the checks.
        for (int mask = 0; mask < 32; ++mask) {
            SCOPED_TRACE("crc " + std::to_string(crc) + " blocks " + std::to_string(mask));
            std::vector<unsigned char> frame(40, 0xA5);  // the pixels
            // Blocks after the extended data stream block, which is decoded last.
            if (mask & 1) appendBlock(frame, 0, {});
            std::vector<int> order;
            for (int f = 1; f <= 4; ++f)
                if (mask & (1 << f)) order.push_back(f);
            // Rotates by mask modulo the number of blocks: mask 14 holds blocks 1, 2 and 3, 14 % 3
            // is 2, and the order becomes 3, 1, 2. With no blocks the modulo would divide by zero,
            // hence the guard.
            std::rotate(order.begin(), order.begin() + (order.empty() ? 0 : mask % order.size()),
                        order.end());
            for (int f : order) {
                if (f == 1) appendBlock(frame, 1, {0xDEADBEEF});
                if (f == 2) appendBlock(frame, 2, {cycleWord});
                if (f == 3) appendBlock(frame, 3, {12, 240, 97});
                if (f == 4) appendBlock(frame, 4, {0x80000123, 0, 0x80000FFF});
            }
            if (crc) {
                // The sum covers pixels and blocks, so it is computed before the frame grows by
                // the checksum's own word. Its 16 bits sit in a 32-bit word whose upper half is 0.
                const std::uint16_t sum = crcXmodem(frame);
                frame.resize(frame.size() + 4);
                putWord(frame, frame.size() - 4, sum);
            }
            m.decodeImageInfo(frame.data(), frame.size());
            for (int f = 0; f < 5; ++f)
                EXPECT_EQ(m.isFeatureInLastImage(static_cast<SmartFeatureEnum>(f)), (mask >> f) & 1)
                    << f;
            EXPECT_EQ(m.isFeatureInLastImage(sfCRCChecksum), crc == 1);
            if (crc) {
                EXPECT_TRUE(m.isCRCOk());
            }
            if (mask & 2)
                EXPECT_EQ(m.getFrameCounter(), 0xDEADBEEFu);
            else
                EXPECT_EQ(errorMessage([&] { m.getFrameCounter(); }),
                          "frame counter smart feature not enabled");
            if (mask & 4)
                EXPECT_EQ(m.getCycleTimeStamp(), 3500.0);
            else
                EXPECT_NE(errorMessage([&] { m.getCycleTimeStamp(); }), "");
            if (mask & 8) {
                EXPECT_EQ(m.getLowestGreyLevel(), 12u);
                EXPECT_EQ(m.getHighestGreyLevel(), 240u);
                EXPECT_EQ(m.getMeanGreyLevel(), 97u);
            }
            // The top bit of a word flags the value as present and is not part of it: 0x80000123
            // in the first word gives gain 0x123, and 0x80000FFF in the third gives shutter 0xFFF.
            if (mask & 16) {
                EXPECT_EQ(m.getDCAMGain(), 0x123);
                EXPECT_EQ(m.getDCAMShutter(), 0xFFF);
            } else {
                EXPECT_EQ(errorMessage([&] { m.getDCAMGain(); }), "DCAM smart feature not enabled");
            }
        }
    }
}

TEST(SmartFeaturesManager, DecodingStopsAtTheExtendedStreamAndAtShortData)
{
    SmartCamera c;
    SmartFeaturesManager& m = c.manager;

    // A block before the extended data stream block is not read.
    std::vector<unsigned char> frame(16, 0);
    appendBlock(frame, 1, {5});
    appendBlock(frame, 0, {});
    appendBlock(frame, 4, {0x00000123, 0, 0x80000010});  // gain not flagged
    // Reading goes from the end of the frame towards the front: the DCAM block, then the extended
    // data stream block, where it stops short of the frame counter.
    m.decodeImageInfo(frame.data(), frame.size());
    EXPECT_FALSE(m.isFeatureInLastImage(sfFrameCounter));
    EXPECT_TRUE(m.isFeatureInLastImage(sfExtendedDataStream));
    EXPECT_FALSE(m.isDCAMGainAvailable());
    EXPECT_TRUE(m.isDCAMShutterAvailable());
    EXPECT_EQ(errorMessage([&] { m.getDCAMGain(); }), "gain not available");
    EXPECT_EQ(m.getDCAMShutter(), 0x10);

    // Blocks that do not fit: a DCAM tag 24 bytes before the end of 40 bytes
    // (its block would start 24 bytes before the data), data shorter than a tag.
    std::vector<unsigned char> dcam;
    appendBlock(dcam, 4, {0x80000001});
    // The tag starts at byte 40 of the 64-byte block, which is byte 16 of this tail: the tag is
    // complete, but the first 24 bytes of the block are cut off. The 23-byte tail below loses the
    // first byte of the tag as well.
    const std::vector<unsigned char> tail(dcam.end() - 40, dcam.end());
    m.decodeImageInfo(tail.data(), tail.size());
    EXPECT_FALSE(m.isFeatureInLastImage(sfDCAM));
    const std::vector<unsigned char> shortTail(dcam.end() - 23, dcam.end());
    m.decodeImageInfo(shortTail.data(), shortTail.size());
    m.decodeImageInfo(nullptr, 0);
    EXPECT_FALSE(m.isFeatureInLastImage(sfDCAM));

    // Checksum on: a changed byte, a word with upper bits set, too few bytes.
    ASSERT_TRUE(m.enableSmartFeature(sfCRCChecksum, true));
    std::vector<unsigned char> sum(20, 1);
    sum.resize(24);
    putWord(sum, 20, crcXmodem(std::vector<unsigned char>(20, 1)));
    m.decodeImageInfo(sum.data(), sum.size());
    EXPECT_TRUE(m.isCRCOk());
    sum[3] = 2;
    m.decodeImageInfo(sum.data(), sum.size());
    EXPECT_FALSE(m.isCRCOk());
    // With the byte restored the lower 16 bits match again, so the upper bits alone make the check
    // fail: the whole 32-bit word counts.
    sum[3] = 1;
    putWord(sum, 20, 0x10000u | crcXmodem(std::vector<unsigned char>(20, 1)));
    m.decodeImageInfo(sum.data(), sum.size());
    EXPECT_FALSE(m.isCRCOk());
    // Three bytes cannot hold the 4-byte checksum word. The checksum then counts as absent, and
    // the result of the image before is not kept.
    m.decodeImageInfo(sum.data(), 3);
    EXPECT_EQ(errorMessage([&] { m.isCRCOk(); }), "CRC smart feature not enabled");

    unsigned long end = 100;
    // The shutter time base is not a feature with a block to decode, so asking for one raises.
    EXPECT_EQ(errorMessage([&] { m.decodeFeatureBlock(frame.data(), sfShutterTimeBase, end); }),
              "invalid smart feature");
    EXPECT_THROW(m.isFeatureInLastImage(static_cast<SmartFeatureEnum>(10)), std::out_of_range);
}
