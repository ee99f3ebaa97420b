/*
 * Checks the binary image that ProbeDataV1Coder makes from a record and decodes again. The current
 * image has 428 bytes: 8 for the version, 388 for the body with the targets, 8 for the direction,
 * 2 for the mask and 22 for id and checksum. Version 0.1 has 328 bytes, with nothing after the
 * body. The tests convert a record and look at fixed offsets, compare with images built from raw
 * integers, or decode into a second record. Decoding stores one area after the other and sets the
 * coder's input version, on which lengths and offsets depend.
 */
#include <cstring>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeChecksum.h"
#include "devices/probe/ProbeDataV1Coder.h"
#include "testing/ProbeImages.h"
#include "testing/ProbeRecords.h"

using testsupport::imageString;
using testsupport::ImageTarget;
using testsupport::LogCapture;
using testsupport::probeImage;
using testsupport::ProbeImageSpec;
using testsupport::probeRecord;
using testsupport::ProbeTarget;
using testsupport::probeTargets;
using testsupport::raises;

namespace {

const std::array<double, 3> kImageNormal = {0.6, -0.8, 0};

// Conversions to and from strings need no data handler, so a null pointer will do here. Each call
// gives a new coder, so no input version carries over from one conversion to the next.
ProbeDataV1Coder conversionCoder()
{
    return ProbeDataV1Coder(boost::shared_ptr<DataHandler>());
}

std::string imageOf(const ProbeData& data)
{
    std::string out;
    EXPECT_TRUE(conversionCoder().convertToString(data, out));
    return out;
}

// The targets of two records agree, ids renumbered from 0 in the second.
void expectSameTargets(const ProbeData& written, const ProbeData& read)
{
    // An ASSERT in this helper ends only the helper, and the calling test goes on. The tolerance
    // of 1e-12 covers the scaling between stored integers and doubles, so test values must be
    // whole steps of their field: 0.01 for size, normal and angle, 0.001 for positions in the
    // current version.
    const auto in = probeTargets(written);
    const auto out = probeTargets(read);
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        const ProbeTarget& a = in[i].second;
        const ProbeTarget& b = out[i].second;
        EXPECT_EQ(out[i].first, static_cast<int>(i));
        EXPECT_NEAR(b.size, a.size, 1e-12);
        EXPECT_NEAR(b.x, a.x, 1e-12);
        EXPECT_NEAR(b.y, a.y, 1e-12);
        EXPECT_NEAR(b.z, a.z, 1e-12);
        ASSERT_EQ(b.normal.has_value(), a.normal.has_value());
        if (a.normal) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR((*b.normal)[k], (*a.normal)[k], 1e-12);
        }
        ASSERT_EQ(b.angle.has_value(), a.angle.has_value());
        if (a.angle) {
            EXPECT_NEAR(*b.angle, *a.angle, 1e-12);
        }
    }
}

// Reads a signed little-endian value. The casts to unsigned char keep a byte above 0x7F from being
// sign-extended into the upper bits: bytes C2 FF give 0xFFC2, which is -62.
int16_t le16At(const std::string& image, std::size_t at)
{
    return static_cast<int16_t>(static_cast<unsigned char>(image[at]) |
                                (static_cast<unsigned char>(image[at + 1]) << 8));
}

// Starts at the highest byte and shifts it up. The value is gathered in an unsigned variable, so a
// set top bit causes no signed overflow before the final cast.
int32_t le32At(const std::string& image, std::size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(image[at + i]);
    return static_cast<int32_t>(v);
}

}  // namespace

TEST(ProbeDataV1Coder, EmptyBodyImageByteForByte)
{
    // Starts from zeros and fills in the bytes that should differ, so any stray byte in an unused
    // part of the image fails the comparison.
    std::vector<unsigned char> expected(428, 0);
    // The tag is followed by major 2 and minor 1, each as two little-endian bytes. The coder
    // reports this as 2 * 16 + 1 = 33.
    const unsigned char head[] = {'O', 'P', 'V', 'R', 0x02, 0x00, 0x01, 0x00};
    std::memcpy(expected.data(), head, sizeof head);
    // body: count 0, sum 0, zeros; direction and its sum 0; mask 0
    expected[406] = 'P';
    expected[407] = '1';
    // The id field takes 20 bytes from 406, so the 16-bit checksum starts at 426, low byte first.
    expected[426] = 0x12;
    EXPECT_EQ(imageOf(probeRecord("P1", {}, {0, 0, 0}, 0, 0x12)), imageString(expected));
    EXPECT_EQ(ProbeDataV1Coder::getClassVersion(), 33);
    EXPECT_EQ(conversionCoder().getOutputVersion(), 33u);
    // A new coder has an output version from the start, but no input version until something has
    // been read.
    EXPECT_EQ(conversionCoder().getInputVersion(), ProbeDataCoder::NoVersionDefined);
}

TEST(ProbeDataV1Coder, NumbersRoundHalvesUpAndAreCutToTheirField)
{
    // The values are chosen to land on halves after scaling: size and normal are stored times 100,
    // position and direction times 1000. Halves go towards plus infinity, so 62.5 becomes 63 but
    // -62.5 becomes -62.
    const std::string image = imageOf(probeRecord(
        "N", {{0.125, 0.0625, -0.0625, 3000000.0, std::array<double, 3>{0.005, -0.005, 0.994}}},
        {0.0625, -0.0625, 0.5}));
    // body at 8: count, flags, size, x, y, z, normal
    EXPECT_EQ(le16At(image, 8), 1);
    // The two flags are the characters '1' and '0', not binary numbers: a normal is present, an
    // angle is not.
    EXPECT_EQ(image.substr(10, 2), "10");
    EXPECT_EQ(le16At(image, 12), 13);                                 // 12.5
    EXPECT_EQ(le32At(image, 14), 63);                                 // 62.5
    EXPECT_EQ(le32At(image, 18), -62);                                // -62.5
    EXPECT_EQ(le32At(image, 22), static_cast<int32_t>(3000000000u));  // cut to 32 bits
    EXPECT_EQ(le16At(image, 26), 1);                                  // 0.5
    EXPECT_EQ(le16At(image, 28), 0);                                  // -0.5
    EXPECT_EQ(le16At(image, 30), 99);                                 // 99.4
    // The sum covers the stored integers after rounding, without count and flags, and keeps its
    // low 16 bits: 3000000114 becomes 24178. It follows the last target directly, so its offset of
    // 32 holds just for one target with a normal and no angle.
    const uint32_t sum = 13 + 63 - 62 + 3000000000u + 1 + 0 + 99;
    EXPECT_EQ(static_cast<uint16_t>(le16At(image, 32)), sum & 0xFFFF);
    // The direction has the same form, three scaled values and then their sum: 63 - 62 + 500 =
    // 501.
    EXPECT_EQ(le16At(image, 396), 63);
    EXPECT_EQ(le16At(image, 398), -62);
    EXPECT_EQ(le16At(image, 400), 500);
    EXPECT_EQ(le16At(image, 402), 501);
}

TEST(ProbeDataV1Coder, RecordsSurviveTheImage)
{
    std::vector<ProbeTarget> full;
    // 24 is the largest number of plain targets accepted, as the refusal of a 25th below shows.
    for (int i = 0; i < 24; ++i) full.push_back({6.25, i * 10.001, -i * 0.5, 123.456});
    // idRead is the id after the round trip. It can differ from the one written, because the field
    // holds 20 bytes and zero bytes are dropped: "P\0X" comes back as "PX".
    struct Case {
        const char* what;
        ProbeData data;
        std::string idRead;
    };
    // In "normals and angles" the middle target has neither while its neighbours have both. It
    // must come back without them, not with zeros in their place.
    const Case cases[] = {
        {"plain",
         probeRecord("RB1", {{6, 1.5, -2.25, 300}, {7.5, -1000.125, 0, 1}}, {0, 0, 1}, 40, 0xABCD,
                     {7, 3}),
         "RB1"},
        {"normals",
         probeRecord("RB2",
                     {{6, 1, 2, 3, kImageNormal}, {6, 4, 5, 6, std::array<double, 3>{0, 0, -1}}},
                     {0.6, 0.8, 0}),
         "RB2"},
        {"normals and angles",
         probeRecord(
             "RB3",
             {{6, 1, 2, 3, kImageNormal, 45.5}, {6, 4, 5, 6}, {5, 7, 8, 9, kImageNormal, -80.25}}),
         "RB3"},
        {"24 plain targets", probeRecord("FULL", full), "FULL"},
        {"long id", probeRecord("ABCDEFGHIJKLMNOPQRSTUVWXYZ", {{6, 1, 2, 3}}),
         "ABCDEFGHIJKLMNOPQRST"},
        {"id with a zero byte", probeRecord(std::string("P\0X", 3), {{6, 1, 2, 3}}), "PX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = imageOf(c.data);
        ASSERT_EQ(image.size(), 428u);
        ProbeDataV1Coder coder = conversionCoder();
        ProbeData back;
        ASSERT_TRUE(coder.convertFromString(image, back));
        EXPECT_EQ(coder.getInputVersion(), 33u);
        expectSameTargets(c.data, back);
        EXPECT_EQ(back.getStiffset().getId(), c.idRead);
        // The image has room for 16 bits of the checksum, so the upper half of a larger value is
        // lost.
        EXPECT_EQ(back.getChecksum(), c.data.getChecksum() & 0xFFFF);
        EXPECT_EQ(back.getMaskThickness(), c.data.getMaskThickness());
        double a[3], b[3];
        c.data.getDefaultDir(a[0], a[1], a[2]);
        back.getDefaultDir(b[0], b[1], b[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], a[k], 1e-12);
        // Encoding the decoded record must give the same bytes again. Ids that changed on the way
        // are left out, since "PX" does not fill the field as "P\0X" does.
        if (c.idRead == c.data.getStiffset().getId()) {
            EXPECT_EQ(imageOf(back), image);
        }
    }

    // A 25th plain target does not fit the body: refused, nothing written.
    full.push_back({6, 1, 1, 1});
    LogCapture log("Probe");
    // A refused conversion must leave the caller's string alone, not hand back part of an image.
    std::string out = "untouched";
    EXPECT_FALSE(conversionCoder().convertToString(probeRecord("OVER", full), out));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(log.contains("setStiffsetToRaw error"));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "ProbeDataV1Coder::convertToString"));
    // The same refusal reaches the caller in two ways: convertToString logs it and returns false,
    // while computeDataCheksum lets the exception out.
    EXPECT_TRUE(raises([&] { conversionCoder().computeDataCheksum(probeRecord("OVER", full)); },
                       "setStiffsetToRaw error"));
}

TEST(ProbeDataV1Coder, ImageOfTheFixtureAndItsDataChecksum)
{
    // The spec holds the integers as they are stored, so 600 is size 6, 1500 is x 1.5, a normal of
    // 60 is 0.6 and 4550 is angle 45.5. This tests the scaling against independent numbers and not
    // just against the decoder.
    ProbeImageSpec spec;
    spec.targets = {{600, 1500, -2250, 300000},
                    {750, -1000125, 0, 1000, std::array<int, 3>{60, -80, 0}, 4550}};
    spec.dir = {0, 600, 800};
    spec.mask = 40;
    spec.id = "RB1";
    spec.checksum = 0xABCD;
    const std::vector<unsigned char> image = probeImage(spec);
    // The checksum 0x1ABCD needs more than 16 bits; the image is expected to hold 0xABCD.
    const ProbeData data =
        probeRecord("RB1", {{6, 1.5, -2.25, 300}, {7.5, -1000.125, 0, 1, kImageNormal, 45.5}},
                    {0, 0.6, 0.8}, 40, 0x1ABCD);
    EXPECT_EQ(imageOf(data), imageString(image));
    // The 398 bytes from offset 8 are body, direction and mask (388 + 8 + 2). Version, id and
    // stored checksum lie outside, so changing them does not change this value.
    EXPECT_EQ(conversionCoder().computeDataCheksum(data), probeCrc16(image.data() + 8, 398));
}

TEST(ProbeDataV1Coder, OldImagesDecodeToTheirValues)
{
    // Older images store positions and direction in hundredths, not thousandths: 150 is 1.5 and
    // -60 is -0.6. Reading them with the current scale would make them ten times too small.
    ProbeImageSpec spec;
    spec.targets = {{600, 150, -225, 3000},
                    {750, -32000, 12, 1, std::array<int, 3>{60, -80, 0}, 4550}};
    spec.dir = {0, -60, 80};
    struct Case {
        const char* what;
        std::vector<unsigned char> image;
        unsigned int version, allLength, bodyLength;
    };
    ProbeImageSpec v01 = spec;
    v01.major = 0;
    v01.minor = 1;
    ProbeImageSpec v20 = spec;
    v20.minor = 0;
    // The version is major * 16 + minor, so 0.1 gives 1 and 2.0 gives 32; an image without a tag
    // counts as 16. Version 0.1 has no direction area of its own, yet the direction checked below
    // is the same, so it comes out of the body.
    const Case cases[] = {
        {"untagged", testsupport::oldProbeImage(spec, ""), 16, 428, 388},
        {"version 0.1", testsupport::oldProbeImage(v01, "OPVR", 328), 1, 328, 320},
        {"version 2.0", testsupport::oldProbeImage(v20, "OPVR"), 32, 428, 388},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeDataV1Coder coder = conversionCoder();
        // The record starts with values of its own in each field. The direction (9, 9, 9) must be
        // replaced, while id, mask and checksum must survive, as nothing after the body is taken
        // from older images.
        ProbeData data = probeRecord("KEPT", {}, {9, 9, 9}, 7, 0x77);
        ASSERT_TRUE(coder.convertFromString(imageString(c.image), data));
        EXPECT_EQ(coder.getInputVersion(), c.version);
        EXPECT_EQ(coder.getLength(ProbeDataV1Coder::AllItems), c.allLength);
        EXPECT_EQ(coder.getLength(ProbeDataV1Coder::StiffsetItem), c.bodyLength);
        expectSameTargets(
            probeRecord("", {{6, 1.5, -2.25, 30}, {7.5, -320, 0.12, 0.01, kImageNormal, 45.5}}),
            data);
        double x, y, z;
        data.getDefaultDir(x, y, z);
        EXPECT_NEAR(x, 0, 1e-12);
        EXPECT_NEAR(y, -0.6, 1e-12);
        EXPECT_NEAR(z, 0.8, 1e-12);
        // Nothing read after the body.
        EXPECT_EQ(data.getStiffset().getId(), "KEPT");
        EXPECT_EQ(data.getMaskThickness(), 7);
        EXPECT_EQ(data.getChecksum(), 0x77u);
    }
    // The version 0.1 layout is one string of 328 bytes.
    ProbeDataV1Coder coder = conversionCoder();
    ProbeData data;
    LogCapture log("Probe");
    EXPECT_FALSE(coder.convertFromString(imageString(cases[1].image).substr(0, 327), data));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "ProbeDataV1Coder::convertFromString too short 327 where needed is 328"));
}

TEST(ProbeDataV1Coder, AreaLengthsAndOffsetsFollowTheInputVersion)
{
    using C = ProbeDataV1Coder;
    // The columns ending in 1 are for a coder that has read a version 0.1 image, the others for
    // one that has read nothing and uses the current layout.
    struct Row {
        C::StreamItems item;
        unsigned int length1, lengthOther, offset1, offsetOther;
    };
    // Areas that version 0.1 lacks have length 0 and start at 328, the end of its image. A value
    // that names no area, such as 6, gives 0 for both.
    const Row rows[] = {
        {C::VersionItem, 8, 8, 0, 0},        {C::StiffsetItem, 320, 388, 8, 8},
        {C::DefaultDirItem, 0, 8, 328, 396}, {C::MaskThicknessItem, 0, 2, 328, 404},
        {C::DataCheckItem, 0, 22, 328, 406}, {C::AllItems, 328, 428, 0, 0},
        {C::StreamItems(6), 0, 0, 0, 0},
    };
    C fresh = conversionCoder();
    C v1 = conversionCoder();
    ProbeData ignored;
    std::string v01(428, '\0');
    // The length of 8 must be given, because the literal contains zero bytes and would otherwise
    // end after the tag. The result of the conversion below is not checked; what counts is the
    // input version it leaves behind.
    v01.replace(0, 8, std::string("OPVR\0\0\1\0", 8));
    v1.convertFromString(v01, ignored);
    ASSERT_EQ(v1.getInputVersion(), 1u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        EXPECT_EQ(v1.getLength(r.item), r.length1);
        EXPECT_EQ(v1.getOffset(r.item), r.offset1);
        EXPECT_EQ(fresh.getLength(r.item), r.lengthOther);
        EXPECT_EQ(fresh.getOffset(r.item), r.offsetOther);
    }
    EXPECT_TRUE(raises([&] { fresh.setOutputVersion(34); },
                       "ProbeDataCoder::setOutputVersion() unhandled version : 34"));
    fresh.setOutputVersion(33);
    EXPECT_EQ(fresh.getOutputVersion(), 33u);
}

TEST(ProbeDataV1Coder, DamagedImagesFailTheirAreaAndLeaveTheRecord)
{
    ProbeImageSpec spec;
    spec.targets = {{600, 1500, -2250, 300000}};
    spec.id = "GOOD";
    // The second argument replaces the body sum. The message expected below carries the sum worked
    // out from the targets, 299850 & 0xFFFF = 37706, and not the stored 0x1234.
    std::vector<unsigned char> badSum = probeImage(spec, 0x1234);
    std::vector<unsigned char> hugeCount = probeImage(spec);
    // Sets both bytes of the count, giving 65535 targets, far more than the image can hold.
    hugeCount[8] = hugeCount[9] = 0xFF;
    ProbeImageSpec old = spec;
    old.targets = {{600, 150, -225, 3000}};
    struct Case {
        const char* what;
        std::vector<unsigned char> image;
        std::string first;  // the message raised before "setStiffsetFromRaw error"
    };
    // Untagged images carry the count as text after "Point#:", so it can be too large or negative
    // there, and both must be refused.
    const Case cases[] = {
        {"body sum", badSum,
         "Invalid Probe RB read Checksum " + std::to_string((600 + 1500 - 2250 + 300000) & 0xFFFF)},
        {"count 65535", hugeCount, ""},
        {"Point#:99999", testsupport::oldProbeImage(old, "", 428, "Point#:99999"), ""},
        {"Point#:-1", testsupport::oldProbeImage(old, "", 428, "Point#:-1"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeDataV1Coder coder = conversionCoder();
        ProbeData data = probeRecord("PREV", {{6, 1, 1, 1}, {6, 2, 2, 2}});
        LogCapture log("Probe");
        EXPECT_FALSE(coder.convertFromString(imageString(c.image), data));
        EXPECT_TRUE(log.contains("setStiffsetFromRaw error"));
        if (!c.first.empty()) {
            EXPECT_TRUE(log.contains(c.first));
        }
        // The old two targets are still there, so a body that fails part way does not replace some
        // of them.
        EXPECT_EQ(data.getStiffset().getNbTargets(), 2);
        EXPECT_EQ(data.getStiffset().getId(), "PREV");
    }
    // A direction whose sum does not match.
    std::vector<unsigned char> badDir = probeImage(spec);
    // Offset 402 is the low byte of the direction sum. Flipping a bit makes it differ from the sum
    // 0 of the values before it.
    badDir[402] ^= 1;
    ProbeDataV1Coder coder = conversionCoder();
    ProbeData data;
    LogCapture log("Probe");
    EXPECT_FALSE(coder.convertFromString(imageString(badDir), data));
    EXPECT_TRUE(log.contains("Invalid Default Dir read Checksum 0"));
    EXPECT_TRUE(log.contains("setDefaultDirFromRaw error"));
    EXPECT_EQ(data.getStiffset().getNbTargets(), 1);  // the body before it stays
    // The id area comes after the direction, so it was never reached and the id stays empty.
    EXPECT_EQ(data.getStiffset().getId(), "");
}

TEST(ProbeDataV1Coder, ShortStringsAreRefused)
{
    // Nine bytes contain a whole version area of 8, yet they are refused with the same message as
    // an empty string.
    for (const std::string& in : {std::string(), std::string("OPVR\2\0\1\0\0", 9)}) {
        ProbeDataV1Coder coder = conversionCoder();
        ProbeData data;
        LogCapture log("Probe");
        EXPECT_FALSE(coder.convertFromString(in, data));
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "ProbeDataV1Coder::convertFromString could not read version"));
    }
    ProbeDataV1Coder coder = conversionCoder();
    ProbeData data;
    LogCapture log("Probe");
    // 100 bytes are enough to read the version, so this fails one step later, at the length that
    // version needs.
    EXPECT_FALSE(coder.convertFromString(imageOf(ProbeData()).substr(0, 100), data));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "ProbeDataV1Coder::convertFromString too short 100 where needed is 428"));
}
