// Record format of the base unit's stored data: item table, item layouts,
// checksums, whole-record and stream forms.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "serial/BaseStoredData.h"
#include "serial/LineTalkError.h"
#include "serial/StoredDataCrc.h"
#include "serial/tests/StoredDataSamples.h"
#include "testing/ByteTestValues.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

using osc::BaseDataType;
using samples::ramp;
using samples::Rec;
using testsupport::crc16ArcBitwise;
using testsupport::hexBytes;
using testsupport::hexText;
using testsupport::LittleEndianBytes;
using testsupport::LogCapture;
using testsupport::raises;

namespace {

// Level at which the tests expect the messages about data that was reset on decoding.
const int kError = 40000;

// Encodes one item into a buffer of exactly its packet size. The fill value stays visible in bytes
// the encoder does not write, such as reserved ones; pass 0 when two encodings are to be compared
// including those bytes.
std::vector<unsigned char> encoded(const Rec& r, BaseDataType type, unsigned char fill = 0xEE)
{
    std::vector<unsigned char> buffer(Rec::getPacketSize(type), fill);
    r.get(type, buffer.data());
    return buffer;
}

// A factory camera item: 15 values, the CRC of their 120 bytes (or that CRC
// with its low bit flipped), 2 reserved bytes.
LittleEndianBytes factoryCamItem(const Vector& values, bool goodCrc)
{
    LittleEndianBytes b;
    for (int i = 0; i < values.getSize(); ++i) b.f64(values[i]);
    // The checksum covers the 15 doubles only, 15 * 8 = 120 bytes. With its own 2 bytes and 2
    // reserved ones the item has 124.
    const uint16_t crc = crc16ArcBitwise(b.data(), 120);
    return b.u16(goodCrc ? crc : crc ^ 1u).fill(2);
}

}  // namespace

TEST(BaseStoredDataFormatTest, CrcIsCrc16Arc)
{
    const std::string text = "123456789";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // 0xBB3D is the published check value of CRC-16/ARC for this text. The bitwise reference is
    // tested first, because the other tests build their items with it.
    EXPECT_EQ(crc16ArcBitwise(bytes, text.size()), 0xBB3D);
    EXPECT_EQ(osc::storedDataCrc(bytes, text.size()), 0xBB3D);
    std::vector<unsigned char> noise(300);
    // The factor 37 is odd, so the first 256 indexes give each byte value once, and the comparison
    // covers every possible input byte.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>(i * 37 + 11);
    EXPECT_EQ(osc::storedDataCrc(noise.data(), noise.size()),
              crc16ArcBitwise(noise.data(), noise.size()));
}

// Offsets are positions in the whole record and sizes are packet lengths, so a changed size moves
// all items behind it and breaks records already stored.
TEST(BaseStoredDataFormatTest, ItemTableGivesSizesAndRunningSumOffsets)
{
    struct Row {
        BaseDataType type;
        unsigned size, offset;
    };
    // Sizes follow from the layouts: a filter is 5 values and a checksum, 6 * 8 = 48; a volume or
    // CCD item is 11 * 8 = 88; a transformation is 48 + 4 + 16 + 2 + 2 + 2 = 74.
    const Row table[] = {
        {osc::None, 0, 0},
        {osc::AllData, 1506, 0},
        {osc::VersionId, 2, 0},
        {osc::ProductHardwareId, 2, 2},
        {osc::CamGUIDs, 16, 4},
        {osc::CamsVideoCfg, 58, 20},
        {osc::BaseFlags, 4, 78},
        {osc::TemperatureCorrection, 32, 82},
        {osc::FactoryCam0IR, 124, 114},
        {osc::FactoryCam0Vis, 124, 238},
        {osc::FactoryCam1IR, 124, 362},
        {osc::FactoryCam1Vis, 124, 486},
        {osc::Cam0Filter, 48, 610},
        {osc::Cam1Filter, 48, 658},
        {osc::FactoryRigidTransfoIR, 74, 706},
        {osc::FactoryRigidTransfoVis, 74, 780},
        {osc::UserCam0IR, 16, 854},
        {osc::UserCam0Vis, 16, 870},
        {osc::UserCam1IR, 16, 886},
        {osc::UserCam1Vis, 16, 902},
        {osc::UserRigidTransfoIR, 74, 918},
        {osc::UserRigidTransfoVis, 74, 992},
        {osc::CalibVolume, 88, 1066},
        {osc::Cam0IRCCDTempCorrection, 88, 1154},
        {osc::Cam1IRCCDTempCorrection, 88, 1242},
        {osc::Cam0VisCCDTempCorrection, 88, 1330},
        {osc::Cam1VisCCDTempCorrection, 88, 1418},
    };
    unsigned runningSum = 0;
    for (const auto& row : table) {
        EXPECT_EQ(Rec::getPacketSize(row.type), row.size) << row.type;
        EXPECT_EQ(Rec::getOffset(row.type), row.offset) << row.type;
        // None and AllData are not parts of the record, so they stay out of the sum. The rows must
        // remain in enum order for the running sum to match.
        if (row.type >= osc::VersionId) {
            EXPECT_EQ(row.offset, runningSum) << row.type;
            runningSum += row.size;
        }
    }
    // The sum of the items equals the AllData size, so the record has no gaps and no tail.
    EXPECT_EQ(runningSum, 1506u);
    EXPECT_TRUE(raises<LineTalkError>([] { Rec::getOffset(osc::TypeSz); },
                                      "invalid getOffset() parameter"));
    EXPECT_TRUE(raises<LineTalkError>([] { Rec::getPacketSize(osc::TypeSz); },
                                      "invalid getPacketSize() parameter"));
}

TEST(BaseStoredDataFormatTest, DefaultRecordHoldsVersionFiveButNoItem)
{
    const Rec r;
    // The class version is 5, yet sameVersion() is false while no version has been set: an absent
    // version does not count as a match.
    EXPECT_FALSE(r.sameVersion());
    EXPECT_FALSE(r.isInitialized(osc::AllData));
    for (int t = osc::VersionId; t < osc::TypeSz; ++t)
        EXPECT_FALSE(r.isInitialized(BaseDataType(t))) << t;
    EXPECT_FALSE(r.areLoadedDataCorrupted());
    EXPECT_EQ(Rec::getClassVersionId(), 5);
    EXPECT_EQ(r.buildClassVersionId(), 5);
    // The version is the one item that can be encoded without having been set, because the encoder
    // does not read it from the record.
    EXPECT_EQ(hexText(encoded(r, osc::VersionId)), "05 00");

    // The encoder writes the class version, whatever the record holds.
    Rec seven;
    seven.setVersionId(7);
    EXPECT_FALSE(seven.sameVersion());
    // A record holding 7 is still written as 5, so encoding and decoding it again changes its
    // version.
    EXPECT_EQ(hexText(encoded(seven, osc::VersionId)), "05 00");
    Rec five;
    five.setVersionId(5);
    EXPECT_TRUE(five.sameVersion());

    // None and TypeSz are valid enum values but not items, so the question raises instead of
    // answering false.
    EXPECT_TRUE(raises<LineTalkError>([&] { r.isInitialized(osc::None); },
                                      "invalid base data type : None cannot be initialized ! "));
    EXPECT_TRUE(raises<LineTalkError>([&] { r.isInitialized(osc::TypeSz); },
                                      "invalid base data type : TypeSz cannot be initialized ! "));
}

TEST(BaseStoredDataFormatTest, SetAndGetRefuseNullBuffersAndBadTypes)
{
    Rec r = samples::fullRecord();
    // Large enough for a whole record, so it cannot be the reason for a refusal.
    unsigned char buffer[1506] = {};
    EXPECT_TRUE(raises<LineTalkError>([&] { r.set(osc::VersionId, nullptr); },
                                      "Cannot write an empty array !"));
    EXPECT_TRUE(raises<LineTalkError>([&] { r.get(osc::VersionId, nullptr); },
                                      "Cannot read from an empty array !"));
    for (BaseDataType bad : {osc::None, osc::TypeSz}) {
        EXPECT_TRUE(raises<LineTalkError>([&] { r.set(bad, buffer); }, "invalid base data type"));
        EXPECT_TRUE(raises<LineTalkError>([&] { r.get(bad, buffer); }, "invalid base data type"));
    }
    // After all the refused calls the record must still equal a freshly built sample.
    samples::expectSameRecord(r, samples::fullRecord());
}

TEST(BaseStoredDataFormatTest, ProductHardwareIdTakesProductCodeZeroOrOneOnly)
{
    Rec r;
    // The first byte is the hardware version and the second the product code. Code 2 is not known
    // and is replaced by 0x61 in memory.
    auto bytes = hexBytes("07 02");
    r.set(osc::ProductHardwareId, bytes.data());
    unsigned char product = 0;
    unsigned short hardware = 0;
    r.getHdwVersion(product, hardware);
    EXPECT_EQ(hardware, 7);
    EXPECT_EQ(product, 0x61);
    // The replacement is what gets written back: "07 02" comes out as "07 61", and the 2 that was
    // read is lost.
    EXPECT_EQ(hexText(encoded(r, osc::ProductHardwareId)), "07 61");

    bytes = hexBytes("07 01");
    r.set(osc::ProductHardwareId, bytes.data());
    r.getHdwVersion(product, hardware);
    EXPECT_EQ(hardware, 7);
    EXPECT_EQ(product, 1);
    EXPECT_EQ(hexText(encoded(r, osc::ProductHardwareId)), "07 01");

    // The other accepted code is 0. The hardware byte is unsigned, so FF reads as 255 and not as
    // -1.
    bytes = hexBytes("FF 00");
    r.set(osc::ProductHardwareId, bytes.data());
    r.getHdwVersion(product, hardware);
    EXPECT_EQ(hardware, 255);
    EXPECT_EQ(product, 0);
}

// The checksum of a filter is the plain sum of its five values, 1 + 2 + 3 + 4 + 5 = 15, compared
// without tolerance.
TEST(BaseStoredDataFormatTest, FilterChecksumMustMatchExactly)
{
    struct Case {
        double checksum;
        bool accepted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN case matters because NaN is unequal to everything, itself included: the check has to
    // reject it and must not let it pass through a reversed comparison.
    for (const Case& c : {Case{15.0, true}, Case{15.000001, false}, Case{nan, false}}) {
        LittleEndianBytes item;
        item.f64s({1, 2, 3, 4, 5}).f64(c.checksum);
        // Confirms that the test's own byte builder writes doubles low byte first; 15.0 is
        // 0x402E000000000000.
        if (c.checksum == 15.0) {
            EXPECT_EQ(hexText(item.data() + 40, 8), "00 00 00 00 00 00 2E 40");
        }
        Rec r;
        LogCapture log("LineTalk");
        r.set(osc::Cam1Filter, item.data());
        // The item counts as held even when its checksum fails. Callers then read zeros, and only
        // the corrupted flag and the log tell them apart from real data.
        EXPECT_TRUE(r.isInitialized(osc::Cam1Filter));
        EXPECT_FALSE(r.isInitialized(osc::Cam0Filter));
        Vector values;
        r.getCamFilterParams(values, Rec::Cam1);
        if (c.accepted) {
            samples::expectSameValues(values, ramp(5, 1.0), "accepted filter");
            EXPECT_FALSE(r.areLoadedDataCorrupted());
            EXPECT_TRUE(log.events().empty());
        } else {
            samples::expectSameValues(values, Vector(5), "reset filter");
            EXPECT_TRUE(r.areLoadedDataCorrupted());
            EXPECT_EQ(log.messages(kError),
                      std::vector<std::string>{"Bad Camera 1 filter retreived, reset to 0"});
            // The flag stays set until it is cleared, here by validateData().
            r.validateData();
            EXPECT_FALSE(r.areLoadedDataCorrupted());
        }
    }
}

TEST(BaseStoredDataFormatTest, VolumeAndCcdChecksumsResetTheirItemOnly)
{
    // Camera varies first in the CCD items: item 24 is camera 1, infrared.
    Rec r = samples::fullRecord();
    LittleEndianBytes bad;
    // The values add up to 55, so 54.0 is wrong by one. The CCD item and the volume share this
    // layout, which lets the same bytes damage both.
    bad.f64s({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).f64(54.0);
    LogCapture log("LineTalk");
    r.set(osc::Cam1IRCCDTempCorrection, bad.data());
    r.set(osc::CalibVolume, bad.data());
    EXPECT_EQ(log.messages(kError),
              (std::vector<std::string>{
                  "Bad Camera 1 Mode 0 temperature correction retreived, reset to 0",
                  "Bad Calibration Volume retreived, reset to 0"}));
    EXPECT_TRUE(r.areLoadedDataCorrupted());

    const Rec full = samples::fullRecord();
    Vector got, expected;
    // Goes through all four camera and mode pairs: the damaged one must be zeros and the other
    // three must equal the untouched sample.
    for (int c = 0; c < 2; ++c)
        for (int m = 0; m < 2; ++m) {
            r.getCamCCDTempCorrectionParams(got, Rec::CameraId(c), Rec::CameraMode(m));
            if (c == 1 && m == 0)
                expected = Vector(10);
            else
                full.getCamCCDTempCorrectionParams(expected, Rec::CameraId(c), Rec::CameraMode(m));
            samples::expectSameValues(got, expected, "CCD " + std::to_string(c * 2 + m));
        }
    r.getUserCalibVolumeParams(got);
    samples::expectSameValues(got, Vector(10), "volume");

    LittleEndianBytes good;
    // The same ten values with the right sum of 55 are accepted, so the resets above were due to
    // the checksum alone.
    good.f64s({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).f64(55.0);
    r.set(osc::Cam0VisCCDTempCorrection, good.data());
    r.getCamCCDTempCorrectionParams(got, Rec::Cam0, Rec::Vis);
    samples::expectSameValues(got, ramp(10, 1.0), "CCD camera 0 visible");
}

TEST(BaseStoredDataFormatTest, FactoryCameraItemCarriesCrcOfItsValues)
{
    const Vector values = ramp(15, -7.25, 1.5);
    Rec r;
    r.setFactoryCamParams(values, Rec::Cam0, Rec::Vis);
    // Uses the default fill of 0xEE, which shows that the last two bytes of the packet are left
    // untouched by the encoder.
    const auto bytes = encoded(r, osc::FactoryCam0Vis);
    auto expected = factoryCamItem(values, true).bytes;
    expected[122] = expected[123] = 0xEE;  // reserved: not written
    EXPECT_EQ(hexText(bytes), hexText(expected));

    // The opposite direction: an item built independently of the encoder must decode without
    // complaint, so an error made equally in writing and reading would not pass.
    Rec back;
    auto item = factoryCamItem(values, true);
    back.set(osc::FactoryCam0Vis, item.data());
    EXPECT_FALSE(back.areLoadedDataCorrupted());
    Vector got;
    back.getFactoryCamParams(got, Rec::Cam0, Rec::Vis);
    samples::expectSameValues(got, values, "factory parameters");
}

TEST(BaseStoredDataFormatTest, FactoryCameraItemWithBadCrcReadsAsZeros)
{
    Rec r;
    // One flipped bit in the checksum is enough; the values themselves are intact.
    auto item = factoryCamItem(ramp(15, 3.0), false);
    LogCapture log("LineTalk");
    r.set(osc::FactoryCam1IR, item.data());
    // As with the filters, a damaged item is held with zeros, so the getter below returns 15 of
    // them instead of raising.
    EXPECT_TRUE(r.isInitialized(osc::FactoryCam1IR));
    EXPECT_TRUE(r.areLoadedDataCorrupted());
    Vector got;
    r.getFactoryCamParams(got, Rec::Cam1, Rec::IR);
    samples::expectSameValues(got, Vector(15), "reset parameters");
    // The log line keeps the single byte 0xE9 (Windows-1252).
    EXPECT_EQ(log.messages(kError),
              std::vector<std::string>{"Bad Factory Cam\xE9ra 1 checksum for mode 0 , reset to 0"});
    r.validateData();
    EXPECT_FALSE(r.areLoadedDataCorrupted());
}

TEST(BaseStoredDataFormatTest, RigidTransformationLayoutAndCrcOver70Bytes)
{
    LittleEndianBytes item;
    item.f64s({0.5, -1.5, 2.25, 100.0, -200.5, 300.125})
        .hex("A5 CB 3E 67")  // 25 December 2009 14:37
        .f64(21.5)
        .f64(22.75)
        .u16(1);
    // Six doubles, a four-byte date, two temperatures and a flag word: 48 + 4 + 16 + 2 = 70 bytes.
    // The checksum must be computed at this point, before its own bytes are appended.
    ASSERT_EQ(item.size(), 70u);
    // The reserved bytes are set to 0xEE, the default fill of encoded(), so that the comparison of
    // all 74 bytes at the end can succeed although the encoder skips the last two.
    item.u16(crc16ArcBitwise(item.data(), 70)).fill(2, 0xEE);

    Rec r;
    r.set(osc::FactoryRigidTransfoVis, item.data());
    EXPECT_FALSE(r.areLoadedDataCorrupted());
    EXPECT_TRUE(r.isInitialized(osc::FactoryRigidTransfoVis));
    // The user item of the same mode must stay empty: decoding may touch only the kind named.
    EXPECT_FALSE(r.isInitialized(osc::UserRigidTransfoVis));
    Vector tx;
    osc::Date date;
    double t0 = 0, t1 = 0;
    bool compensated = false;
    r.getFactoryRigidTransfoParams(tx, date, t0, t1, compensated, Rec::Vis);
    samples::expectSameValues(tx, testsupport::vec({0.5, -1.5, 2.25, 100.0, -200.5, 300.125}),
                              "transformation");
    samples::expectSameDate(date, samples::date(25, 12, 2009, 14, 37), "date");
    EXPECT_EQ(t0, 21.5);
    EXPECT_EQ(t1, 22.75);
    EXPECT_TRUE(compensated);

    EXPECT_EQ(hexText(encoded(r, osc::FactoryRigidTransfoVis)), hexText(item.bytes));
}

TEST(BaseStoredDataFormatTest, RigidTransformationFlagWordKeepsBitZeroOnly)
{
    LittleEndianBytes item;
    // The flag word 0xFFFE has every bit set except bit 0, so a test for non-zero would wrongly
    // give true.
    item.f64s({1, 2, 3, 4, 5, 6}).hex("00 80 7E 04").f64(0).f64(0).u16(0xFFFE);
    item.u16(crc16ArcBitwise(item.data(), 70)).fill(2);
    Rec r;
    r.set(osc::UserRigidTransfoIR, item.data());
    Vector tx;
    osc::Date date;
    double t0 = 0, t1 = 0;
    // Starts as true, so the false expected below has to come from the getter.
    bool compensated = true;
    r.getUserRigidTransfoParams(tx, date, t0, t1, compensated, Rec::IR);
    EXPECT_FALSE(compensated);

    r.setUserRigidTransfoParams(tx, date, t0, t1, true, Rec::IR);
    const auto bytes = encoded(r, osc::UserRigidTransfoIR);
    // The flag word lies at 48 + 4 + 16 = 68. It is written as exactly 1, so the upper 15 bits
    // that were read before do not come back.
    EXPECT_EQ(hexText(bytes.data() + 68, 2), "01 00");
}

TEST(BaseStoredDataFormatTest, RigidTransformationWithBadCrcIsReset)
{
    Rec r = samples::fullRecord();
    LittleEndianBytes item;
    item.f64s({1, 2, 3, 4, 5, 6}).hex("A5 CB 3E 67").f64(30).f64(31).u16(1);
    // Flips the highest bit of the checksum, where the factory camera test flips the lowest, so
    // both bytes are known to be compared.
    item.u16(crc16ArcBitwise(item.data(), 70) ^ 0x8000u).fill(2);
    LogCapture log("LineTalk");
    r.set(osc::UserRigidTransfoVis, item.data());
    EXPECT_TRUE(r.areLoadedDataCorrupted());
    EXPECT_EQ(log.messages(kError),
              std::vector<std::string>{"Bad User Tx checksum for mode 1 , reset to 0"});
    Vector tx;
    // The arguments begin with non-default values, so the zeros, the default date and the false
    // below must have been written by the getter.
    osc::Date date = samples::date(3, 3, 2003, 3, 3);
    double t0 = 1, t1 = 1;
    bool compensated = true;
    r.getUserRigidTransfoParams(tx, date, t0, t1, compensated, Rec::Vis);
    samples::expectSameValues(tx, Vector(6), "reset transformation");
    samples::expectSameDate(date, osc::Date(), "reset date");
    EXPECT_EQ(t0, 0.0);
    EXPECT_EQ(t1, 0.0);
    EXPECT_FALSE(compensated);

    // The factory transformation of the same mode keeps its values.
    r.getFactoryRigidTransfoParams(tx, date, t0, t1, compensated, Rec::Vis);
    samples::expectSameValues(tx, ramp(6, 1.1, 0.1), "factory transformation");

    // The same bytes in a factory item of the other mode show that the message takes its kind and
    // mode from the item type.
    Rec factory;
    factory.set(osc::FactoryRigidTransfoIR, item.data());
    EXPECT_TRUE(log.has(kError, "Bad Factory Tx checksum for mode 0 , reset to 0"));
}

TEST(BaseStoredDataFormatTest, EncodersRefuseItemsWithoutData)
{
    struct Case {
        BaseDataType type;
        const char* message;
    };
    // VersionId is absent from the list because it can be encoded without data. For
    // transformations the second number tells the kind: 1 for factory, 0 for user. The texts are
    // compared as they stand, including their spacing.
    const Case cases[] = {
        {osc::ProductHardwareId, "productVersion not initialized"},
        {osc::CamGUIDs, "camera GUIDs parameter not initialized"},
        {osc::CamsVideoCfg, "video cfg not initialized"},
        {osc::BaseFlags, "Flags not initialized"},
        {osc::TemperatureCorrection, "temperature correction params not initialized"},
        {osc::FactoryCam0IR, "camera 0 Mode 0 parameters not initialized"},
        {osc::FactoryCam1Vis, "camera 1 Mode 1 parameters not initialized"},
        {osc::UserCam0Vis, "camera 0 Mode 1 parameters not initialized"},
        {osc::UserCam1IR, "camera 1 Mode 0 parameters not initialized"},
        {osc::Cam1Filter, "Camera 1 filter parameters not initialized"},
        {osc::FactoryRigidTransfoVis,
         "rigid transformation Mode 1Factory 1 parameters not initialized"},
        {osc::UserRigidTransfoIR,
         "rigid transformation Mode 0Factory 0 parameters not initialized"},
        {osc::CalibVolume, "calibration volume parameters not initialized"},
        {osc::Cam0VisCCDTempCorrection,
         "Camera 0 Mode 1 temperature correction parameters not initialized"},
        {osc::Cam1IRCCDTempCorrection,
         "Camera 1 Mode 0 temperature correction parameters not initialized"},
    };
    const Rec r;
    for (const auto& c : cases) {
        std::vector<unsigned char> buffer(Rec::getPacketSize(c.type), 0xEE);
        EXPECT_TRUE(raises<LineTalkError>([&] { r.get(c.type, buffer.data()); }, c.message))
            << c.type;
        // The check comes before the first write, so a refused item leaves the caller's buffer as
        // it was.
        EXPECT_EQ(buffer, std::vector<unsigned char>(buffer.size(), 0xEE)) << c.type;
    }
}

TEST(BaseStoredDataFormatTest, WholeRecordGetStopsAtTheFirstMissingItem)
{
    const Rec r;
    std::vector<unsigned char> buffer(1506, 0xEE);
    EXPECT_TRUE(raises<LineTalkError>([&] { r.get(osc::AllData, buffer.data()); },
                                      "productVersion not initialized"));
    // A whole-record call gives no such guarantee: the version has been written before the second
    // item raises, and the buffer from byte 2 on is untouched. A caller must not use the buffer
    // after an error.
    EXPECT_EQ(hexText(buffer.data(), 3), "05 00 EE");
}

TEST(BaseStoredDataFormatTest, WholeRecordPlacesEveryItemAtItsOffset)
{
    const Rec r = samples::fullRecord();
    EXPECT_TRUE(r.isInitialized(osc::AllData));
    // Both encodings use a fill of 0, so that the reserved bytes, which no encoder writes, compare
    // equal between the record and the single items.
    const auto all = encoded(r, osc::AllData, 0);
    // Version, hardware 42 with product 1, then the four identifier words of the two cameras, each
    // low byte first.
    EXPECT_EQ(hexText(all.data(), 20),
              "05 00 2A 01 44 33 22 11 88 77 66 55 CC BB AA 99 00 FF EE DD");
    EXPECT_EQ(hexText(all.data() + 78, 4), "01 00 00 00");
    for (int t = osc::VersionId; t < osc::TypeSz; ++t) {
        const auto type = BaseDataType(t);
        const auto item = encoded(r, type, 0);
        EXPECT_EQ(hexText(all.data() + Rec::getOffset(type), item.size()), hexText(item)) << t;
    }

    Rec back;
    auto copy = all;
    back.set(osc::AllData, copy.data());
    samples::expectSameRecord(back, r);
    // Encoding the decoded record again must give the same bytes, which also covers whatever the
    // comparison of records might not look at.
    EXPECT_EQ(encoded(back, osc::AllData, 0), all);
}

TEST(BaseStoredDataFormatTest, WholeRecordDecodeStartsWithACleanCorruptedFlag)
{
    auto all = encoded(samples::fullRecord(), osc::AllData, 0);
    Rec r;
    // A checksum of 0 for values that add up to 15 sets the flag before the whole-record decode is
    // tried.
    auto badFilter = LittleEndianBytes().f64s({1, 2, 3, 4, 5}).f64(0).bytes;
    r.set(osc::Cam0Filter, badFilter.data());
    ASSERT_TRUE(r.areLoadedDataCorrupted());
    // Decoding a whole record clears the flag first, so afterwards it speaks only of the data just
    // read. A single-item decode that succeeds gives no such fresh start.
    r.set(osc::AllData, all.data());
    EXPECT_FALSE(r.areLoadedDataCorrupted());

    // Inverts the low checksum byte, which follows the 120 bytes of values: 486 + 120 = 606 in the
    // record.
    all[Rec::getOffset(osc::FactoryCam1Vis) + 120] ^= 0xFF;  // CRC word
    r.set(osc::AllData, all.data());
    EXPECT_TRUE(r.areLoadedDataCorrupted());
    Vector got;
    r.getFactoryCamParams(got, Rec::Cam1, Rec::Vis);
    samples::expectSameValues(got, Vector(15), "damaged item");
}

TEST(BaseStoredDataFormatTest, StreamFormIsItemWordThenPacketsOfItemsHeld)
{
    Rec r;
    r.setVersionId(5);
    r.setHdwVersion(1, 7);
    r.setUserCalibVolumeParams(ramp(10, 0.5));
    LittleEndianBytes expected;
    // The bit number is the item type minus 2, so bits 0, 1 and 20 give the word 0x00100003. The
    // packets follow in item order without the gaps a whole record would have; the volume ends
    // with its sum, 50.
    expected
        .hex("03 00 10 00")  // items 2, 3 and 22: bits 0, 1 and 20
        .hex("05 00 07 01")
        .f64s({0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5})
        .f64(50.0);
    const std::string stream = samples::streamOf(r);
    EXPECT_EQ(hexText(std::vector<unsigned char>(stream.begin(), stream.end())),
              hexText(expected.bytes));

    // Reading replaces the set of items held.
    Rec back = samples::fullRecord();
    std::istringstream is(stream, std::ios::binary);
    is >> back;
    EXPECT_FALSE(is.fail());
    samples::expectSameRecord(back, r);
}

TEST(BaseStoredDataFormatTest, StreamRoundTripOfAWholeRecord)
{
    const Rec r = samples::fullRecord();
    const std::string stream = samples::streamOf(r);
    // The four-byte item word precedes the packets of all items.
    EXPECT_EQ(stream.size(), 4u + 1506u);
    // There are 25 items, so bits 0 to 24 are set, which is 0x01FFFFFF.
    EXPECT_EQ(hexText(reinterpret_cast<const unsigned char*>(stream.data()), 4), "FF FF FF 01");
    Rec back;
    std::istringstream is(stream, std::ios::binary);
    is >> back;
    EXPECT_FALSE(is.fail());
    samples::expectSameRecord(back, r);
    EXPECT_EQ(samples::streamOf(back), stream);
}

TEST(BaseStoredDataFormatTest, StreamIgnoresTheTopBitsOfTheItemWord)
{
    Rec r;
    // The last byte of the word, FE, sets bits 25 to 31, which belong to no item, and leaves bit
    // 24 clear. The length 6 must be given, because the literal contains zero bytes that would
    // otherwise end the string.
    std::istringstream is(std::string("\x01\x00\x00\xFE\x06\x00", 6), std::ios::binary);
    is >> r;
    EXPECT_FALSE(is.fail());
    EXPECT_TRUE(r.isInitialized(osc::VersionId));
    EXPECT_EQ(r.getVersionId(), 6);
    for (int t = osc::ProductHardwareId; t < osc::TypeSz; ++t)
        EXPECT_FALSE(r.isInitialized(BaseDataType(t))) << t;
}

TEST(BaseStoredDataFormatTest, StreamOfAnOldVersionRaisesAndChangesNothing)
{
    struct Case {
        const char* bytes;
        // Number of bytes consumed when the error is raised: the item word alone, or the word and
        // the two version bytes.
        int readBeforeRaise;
    };
    // Versions below 4 are refused. The first and last cases have product bytes waiting behind the
    // header, which must remain unread.
    const Case cases[] = {
        {"02 00 00 00 07 01", 4},  // no version item: version 1
        {"01 00 00 00 0B 00", 6},  // above 10: version 1
        {"01 00 00 00 03 00", 6}, {"01 00 00 00 01 00", 6}, {"03 00 00 00 00 00 07 01", 6},
    };
    for (const auto& c : cases) {
        const auto bytes = hexBytes(c.bytes);
        Rec r = samples::fullRecord();
        const std::string before = samples::streamOf(r);
        std::istringstream is(std::string(bytes.begin(), bytes.end()), std::ios::binary);
        EXPECT_TRUE(raises<LineTalkError>([&] { is >> r; }, "Old Bvi Version red by new Format"))
            << c.bytes;
        // The position shows that the version is judged before any further packet is read, so the
        // caller knows where the stream stands.
        EXPECT_EQ(is.tellg(), c.readBeforeRaise) << c.bytes;
        EXPECT_EQ(samples::streamOf(r), before) << c.bytes;
    }
}

TEST(BaseStoredDataFormatTest, StreamVersionsFourToTenAreRead)
{
    // 4 and 10 are the limits of the accepted range, and 5 is the class version. Being readable is
    // not the same as sameVersion(), which holds for 5 alone.
    for (int version : {4, 5, 10}) {
        const unsigned char bytes[] = {1, 0, 0, 0, static_cast<unsigned char>(version), 0};
        Rec r;
        std::istringstream is(std::string(bytes, bytes + 6), std::ios::binary);
        is >> r;
        EXPECT_FALSE(is.fail());
        EXPECT_EQ(r.getVersionId(), version);
        EXPECT_EQ(r.sameVersion(), version == 5);
    }
}

TEST(BaseStoredDataFormatTest, ShortOrFailedStreamLeavesTheRecordAsItWas)
{
    const std::string full = samples::streamOf(samples::fullRecord());
    // The record read into: other values, and a corrupted flag.
    Rec start;
    start.setVersionId(9);
    start.setUserCalibVolumeParams(ramp(10, 7.0));
    auto badFilter = LittleEndianBytes().f64s({1, 2, 3, 4, 5}).f64(0).bytes;
    start.set(osc::Cam0Filter, badFilter.data());
    // Taken before any read, as the reference that each failed read has to leave in place.
    const std::string before = samples::streamOf(start);

    // The cuts fall at the start, inside the item word, right after it, inside the version, right
    // after it, inside a factory camera packet, and one byte before the end. The last one shows
    // that nothing is taken over until all packets have been read.
    for (size_t cut :
         {size_t(0), size_t(2), size_t(4), size_t(5), size_t(6), size_t(200), full.size() - 1}) {
        Rec r = start;
        std::istringstream is(full.substr(0, cut), std::ios::binary);
        is >> r;
        // A short stream is reported through the stream's fail state and not by an exception,
        // unlike an old version. Callers have to check both.
        EXPECT_TRUE(is.fail()) << cut;
        EXPECT_EQ(samples::streamOf(r), before) << cut;
        samples::expectSameRecord(r, start);
    }

    Rec r = start;
    std::istringstream failed(full, std::ios::binary);
    // The data is complete here but the stream has already failed, so the read must do nothing at
    // all.
    failed.setstate(std::ios::failbit);
    failed >> r;
    EXPECT_EQ(samples::streamOf(r), before);
}
