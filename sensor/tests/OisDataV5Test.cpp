/*
 * Checks the byte form of an OisDataV5 record against a block written out by hand. Block::bytes
 * lays the packets down in table order, with switches for version and damage; the tests feed them
 * to set, encode the record again with get or the stream operators, and compare bytes, flags, log
 * lines or error texts. Expected check words come from a separate bitwise CRC, so they do not
 * depend on the record's own code. Offsets given as plain numbers refer to this layout, so
 * resizing a packet moves all the later ones.
 */
#include "sensor/OisDataV5.h"

#include <log4cplus/loglevel.h>

#include <sstream>

#include "testing/ByteTestValues.h"
#include "testing/MathTestValues.h"

namespace ois5test {

using osc::OisDataV5;
using testsupport::crc16ArcBitwise;
using testsupport::LittleEndianBytes;
using testsupport::LogCapture;
using testsupport::raises;
using testsupport::sumOf;
using testsupport::values;

// Steps of 0.5 are exact in binary, and a distinct start per packet makes swapped packets visible:
// ramp(3, 10.0) is 10.0, 10.5, 11.0.
std::vector<double> ramp(int n, double start)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(start + 0.5 * i);
    return v;
}

// Appends a check word over the packet's bytes from `from`.
void closeWith(LittleEndianBytes& b, std::size_t from)
{
    // The range is taken before the word is appended, so the word does not cover itself. from must
    // be the buffer size noted when the packet began; a later value would leave bytes uncovered.
    b.u16(crc16ArcBitwise(b.bytes.data() + from, b.size() - from));
}

// The packets of the block written out by hand, in table order.
struct Block {
    unsigned short version = 7;
    unsigned short productHardware = 0x0205;
    bool damageFactory10 = false;  // factory parameters of camera 1, mode 0
    bool damageUserTx1 = false;
    // The two sizes must add up to the residual bytes that bytes() appends at the end: 3 + 2 = 5.
    std::uint32_t residualSize[2] = {3, 2};

    // Writes the full 1530 bytes plus 5 residual bytes whatever the version is; version changes
    // the first word and nothing else. A test of an older version therefore passes more bytes than
    // that version uses.
    std::vector<unsigned char> bytes() const
    {
        LittleEndianBytes b;
        b.u16(version).u16(productHardware);
        b.u32(0x10).u32(0x20).u32(0x30).u32(0x40);
        // Video: codes, resolution, packet size, both ROIs, pixel sizes, 17 spare.
        b.u8(7).u8(0).u8(0).u16(1600).u16(1200).u16(3000);
        b.u16(10).u16(20).u16(800).u16(600).u16(30).u16(40).u16(700).u16(500);
        b.f64(0.0044).f64(0.0045).fill(17);
        b.u32(0x80000001u);
        b.f64s({1.0, 2.0, 3.0, 4.0});
        for (int k = 0; k < 4; ++k) {  // c0m0, c0m1, c1m0, c1m1
            const std::size_t at = b.size();
            // 15 doubles, the check word and 2 spare bytes make 120 + 2 + 2 = 124 bytes.
            b.f64s(ramp(15, 10.0 * (k + 1)));
            closeWith(b, at);
            // Flips a bit in the stored check word and leaves the parameters as they are. It has
            // to come before the spare bytes are added, while the word is still last in the
            // buffer.
            if (k == 2 && damageFactory10) b.bytes[b.size() - 1] ^= 0x01;
            b.fill(2);
        }
        // Filter packets close with the plain sum of their values as a double, not with a CRC: 5 *
        // 8 + 8 = 48 bytes.
        for (int c = 0; c < 2; ++c) b.f64s(ramp(5, c + 0.25)).f64(sumOf(ramp(5, c + 0.25)));
        // Day from bit 26, month from 22, year from 11, hour from 6, minute from 0: 2 March 2024,
        // 10:11.
        const std::uint32_t date = (2u << 26) | (3u << 22) | (2024u << 11) | (10u << 6) | 11u;
        auto tx = [&](int k, bool damage) {
            const std::size_t at = b.size();
            // k is 0 and 1 for the factory modes, 2 and 3 for the user modes, so k % 2 marks mode
            // 1 as compensated. The size is 48 + 4 + 16 + 2 = 70 bytes, then the check word and 2
            // spare bytes: 74.
            b.f64s(ramp(6, -k)).u32(date).f64(20.5 + k).f64(21.5 + k).u16(k % 2);
            closeWith(b, at);
            // Here a data byte changes after the check word was computed, so the word is right and
            // the contents are wrong, the reverse of the damage to the factory parameters.
            if (damage) b.bytes[at] ^= 0x40;
            b.fill(2);
        };
        tx(0, false);
        tx(1, false);
        for (int k = 0; k < 4; ++k) b.f64(100.0 + k).f64(200.0 + k);
        tx(2, false);
        tx(3, damageUserTx1);
        b.f64s(ramp(10, 5.0)).f64(sumOf(ramp(10, 5.0)));
        // The order differs from the factory packets above: both cameras of mode 0 come first,
        // then both of mode 1. Offset 1154 + 88 = 1242 is thus camera 1, mode 0.
        for (int k = 0; k < 4; ++k)  // c0m0, c1m0, c0m1, c1m1
            b.f64s(ramp(10, 50.0 * k)).f64(sumOf(ramp(10, 50.0 * k)));
        // 9 November 2025, 08:07, packed like the transformation dates.
        const std::uint32_t access = (9u << 26) | (11u << 22) | (2025u << 11) | (8u << 6) | 7u;
        b.u32(access).u16(0xBEEF).fill(2);
        b.u16(0x1111).u16(0x2222).u32(residualSize[0]).u32(residualSize[1]).fill(4);
        b.hex("AA BB CC DD EE");
        return b.bytes;
    }
};

std::string streamOf(const OisDataV5& r)
{
    std::ostringstream os(std::ios::binary);
    os << r;
    return os.str();
}

// Errors raised while reading pass through to the caller, so no partly read record is returned.
OisDataV5 readStream(const std::string& s)
{
    OisDataV5 r;
    std::istringstream in(s, std::ios::binary);
    in >> r;
    return r;
}

TEST(OisDataV5, LayoutTable)
{
    struct Case {
        OisDataV5::BaseDataType type;
        unsigned int offset, size;
    };
    // Offsets are running sums of the packet sizes. CalibVolume ends at 1066 + 88 = 1154, and the
    // four temperature correction packets of 88 bytes bring LastUserAccess to 1506.
    const Case cases[] = {{OisDataV5::All, 0, 1530},
                          {OisDataV5::ProductHardwareId, 2, 2},
                          {OisDataV5::CamsVideoCfg, 20, 58},
                          {OisDataV5::FactoryCam0Mode0, 114, 124},
                          {OisDataV5::Cam1Filter, 658, 48},
                          {OisDataV5::FactoryTxMode0, 706, 74},
                          {OisDataV5::UserCam1Mode1, 902, 16},
                          {OisDataV5::CalibVolume, 1066, 88},
                          {OisDataV5::LastUserAccess, 1506, 4},
                          {OisDataV5::TrajChecksum, 1510, 4},
                          {OisDataV5::ResidualChecksums, 1514, 16},
                          {OisDataV5::Residuals, 1530, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(OisDataV5::getOffset(c.type), c.offset) << c.type;
        EXPECT_EQ(OisDataV5::getPacketSize(c.type), c.size) << c.type;
    }
    const auto typeSz = OisDataV5::TypeSz;
    EXPECT_TRUE(raises([&] { OisDataV5::getOffset(typeSz); }, "invalid getOffset() parameter"));
    EXPECT_TRUE(
        raises([&] { OisDataV5::getPacketSize(typeSz); }, "invalid getPacketSize() parameter"));
    OisDataV5 r;
    EXPECT_TRUE(raises([&] { r.getIPacketSize(typeSz); }, "invalid getIPacketSize() parameter"));
    EXPECT_TRUE(raises([&] { r.isInitialized(OisDataV5::None); },
                       "invalid base data type : None cannot be initialized ! "));
    EXPECT_TRUE(raises([&] { r.isInitialized(typeSz); },
                       "invalid base data type : TypeSz cannot be initialized ! "));
    // The block grows with the version: 1506 bytes in version 5, plus LastUserAccess (4) and
    // ResidualChecksums (16) in version 6, plus TrajChecksum (4) in version 7.
    for (auto vs : {std::pair<unsigned short, unsigned int>{5, 1506}, {6, 1526}, {7, 1530}}) {
        r.setVersionId(vs.first);
        EXPECT_EQ(r.getIPacketSize(OisDataV5::All), vs.second) << vs.first;
    }
}

TEST(OisDataV5, WholeBlockDecodesEveryPacket)
{
    const Block block;
    const std::vector<unsigned char> bytes = block.bytes();
    ASSERT_EQ(bytes.size(), 1530u + 5u);
    OisDataV5 r;
    LogCapture log("Sensor");
    r.set(OisDataV5::All, bytes.data());
    EXPECT_TRUE(r.isInitialized(OisDataV5::All));
    EXPECT_FALSE(r.isDataCorrupted());
    EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
    EXPECT_EQ(r.getVersionId(), 7);
    // The residuals have no fixed size, which is why the layout table gives 0. For a record it is
    // the sum of the two stored sizes.
    EXPECT_EQ(r.getIPacketSize(OisDataV5::Residuals), 5u);

    // Encoding gives the same bytes back, the version as 6, spare bytes zero.
    std::vector<unsigned char> out(1535, 0xAA);
    // The buffer starts as 0xAA throughout, so a byte that get failed to write would show up in
    // the comparison.
    r.get(OisDataV5::All, out.data());
    std::vector<unsigned char> expected = bytes;
    // The version is stored low byte first, so changing byte 0 turns 7 into 6.
    expected[0] = 6;
    EXPECT_EQ(testsupport::hexText(out), testsupport::hexText(expected));
}

TEST(OisDataV5, ProductByteIsTakenOnlyForKnownProducts)
{
    const std::pair<unsigned short, std::string> cases[] = {
        {0x0305, "61 05"}, {0x0205, "02 05"}, {0x0007, "00 07"}};
    // The hardware byte passes through in every case. Product 3 comes back as 0x61, while 2 and 0
    // are kept.
    for (const auto& c : cases) {
        OisDataV5 r;
        const unsigned char in[2] = {static_cast<unsigned char>(c.first & 0xFF),
                                     static_cast<unsigned char>(c.first >> 8)};
        r.set(OisDataV5::ProductHardwareId, in);
        unsigned char out[2];
        r.get(OisDataV5::ProductHardwareId, out);
        // Written as product * 256 + hardware: high byte first in the text.
        EXPECT_EQ(testsupport::hexText(out + 1, 1) + " " + testsupport::hexText(out, 1), c.second);
    }
}

TEST(OisDataV5, DamagedCheckedPacketsAreZeroedFlaggedAndLoggedInLatin1)
{
    Block block;
    block.damageFactory10 = true;
    block.damageUserTx1 = true;
    std::vector<unsigned char> bytes = block.bytes();
    // Calibration volume sum off by one unit in the last place, and a CCD one.
    LittleEndianBytes sum;
    // The sum is compared exactly: for 72.5, the next larger double is already refused.
    sum.f64(std::nextafter(sumOf(ramp(10, 5.0)), 1e9));
    std::copy(sum.bytes.begin(), sum.bytes.end(), bytes.begin() + 1066 + 80);
    // The packet starts at 1242, and byte 3 lies in its first double, so here a value changes and
    // the sum stays.
    bytes[1242 + 3] ^= 0x10;  // camera 1 mode 0
    bytes[658 + 40] ^= 0x01;  // camera 1 filter sum
    OisDataV5 r;
    LogCapture log("Sensor");
    r.set(OisDataV5::All, bytes.data());
    EXPECT_TRUE(r.isDataCorrupted());
    // A damaged packet still counts as initialized, because its values are replaced by defaults.
    // isDataCorrupted is what tells such a record from a good one.
    EXPECT_TRUE(r.isInitialized(OisDataV5::All));
    // The messages come in packet order, not in the order of the damage above. \xE9 is the single
    // Latin-1 byte for the accented e, and the escape ends at the r, which is no hex digit.
    EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL),
              (std::vector<std::string>{
                  "Bad Factory Cam\xE9ra 1 checksum for mode 0 , reset to 0",
                  "Bad Camera 1 filter retreived, reset to 0",
                  "Bad User Tx checksum for mode 1 , reset to 0",
                  "Bad Calibration Volume retreived, reset to 0",
                  "Bad Camera 1 Mode 0 temperature correction retreived, reset to 0"}));
    std::vector<unsigned char> out(1535);
    r.get(OisDataV5::All, out.data());
    // Zeroed parameters close with the check word of zeros: 0.
    EXPECT_EQ(testsupport::hexText(out.data() + 362, 124),
              testsupport::hexText(std::vector<unsigned char>(124, 0)));
    // The user transformation of mode 1: zeros, 1 January 2000, temperatures 0, not compensated.
    LittleEndianBytes tx;
    // 48 + 4 + 16 + 2 = 70 bytes lie under the check word. It is not 0 here, because the default
    // date is not zero.
    tx.fill(48).u32((1u << 26) | (1u << 22) | (2000u << 11)).fill(16).u16(0);
    tx.u16(crc16ArcBitwise(tx.data(), 70)).fill(2);
    EXPECT_EQ(testsupport::hexText(out.data() + 992, 74), testsupport::hexText(tx.bytes));
    // A packet read again alone clears nothing but decodes again.
    r.set(OisDataV5::FactoryCam1Mode0, Block().bytes().data() + 362);
    EXPECT_TRUE(r.isDataCorrupted());
    // Reading a whole undamaged block resets the corruption flag, which the single packet above
    // did not.
    r.set(OisDataV5::All, Block().bytes().data());
    EXPECT_FALSE(r.isDataCorrupted());
}

TEST(OisDataV5, SettersCheckTheirArguments)
{
    OisDataV5 r;
    EXPECT_TRUE(
        raises([&] { r.setTemperatureCorrectionParams(Vector(5)); }, "invalid vector size"));
    EXPECT_TRUE(
        raises([&] { r.setFactoryCamParams(Vector(15), OisDataV5::CameraId(2), OisDataV5::Mode0); },
               "incorrect CameraId 2"));
    EXPECT_TRUE(
        raises([&] { r.setUserCamParams(Vector(3), OisDataV5::Cam0, OisDataV5::CameraMode(3)); },
               "incorrect Mode 3"));
    EXPECT_TRUE(
        raises([&] { r.setCamFilterParams(Vector(4), OisDataV5::Cam1); }, "invalid vector size"));
    EXPECT_TRUE(raises(
        [&] {
            r.setUserRigidTransfoParams(Vector(6), osc::Date(), 0, 0, true,
                                        OisDataV5::CameraMode(2));
        },
        "incorrect Mode 2"));
    // The refused call must not have marked the packet as initialized.
    EXPECT_FALSE(r.isInitialized(OisDataV5::UserTxMode0));
    r.setFactoryRigidTransfoParams(Vector(6), osc::Date(), 1.0, 2.0, true, OisDataV5::Mode1);
    EXPECT_TRUE(r.isInitialized(OisDataV5::FactoryTxMode1));
    unsigned char out[74];
    r.get(OisDataV5::FactoryTxMode1, out);
    // The flag follows six doubles, the packed date and two temperatures: 48 + 4 + 16 = 68.
    EXPECT_EQ(out[68], 1);  // compensated
    EXPECT_TRUE(raises([&] { r.set(OisDataV5::Flags, nullptr); }, "Cannot write an empty array !"));
    EXPECT_TRUE(
        raises([&] { r.get(OisDataV5::Flags, nullptr); }, "Cannot read from an empty array !"));
}

TEST(OisDataV5, WritersRefuseMissingFields)
{
    const OisDataV5 r;
    std::vector<unsigned char> out(1600);
    // Asking for All reports the product packet, although the version is unset too; the stream
    // form complains about the version instead.
    const std::pair<OisDataV5::BaseDataType, const char*> cases[] = {
        {OisDataV5::ProductHardwareId, "productVersion not initialized"},
        {OisDataV5::CamGUIDs, "camera GUIDs parameter not initialized"},
        {OisDataV5::FactoryCam1Mode0, "camera 1 Mode 0 parameters not initialized"},
        {OisDataV5::UserCam0Mode1, "camera 0 Mode 1 parameters not initialized"},
        {OisDataV5::Cam1Filter, "Camera 1 filter parameters not initialized"},
        {OisDataV5::FactoryTxMode1,
         "rigid transformation Mode 1Factory 1 parameters not initialized"},
        {OisDataV5::UserTxMode0, "rigid transformation Mode 0Factory 0 parameters not initialized"},
        {OisDataV5::CCDTempCorrCam0Mode1,
         "Camera 0 Mode 1 temperature correction parameters not initialized"},
        {OisDataV5::LastUserAccess, "Last User Access not initialized"},
        {OisDataV5::TrajChecksum, "Traj checksum not initialized"},
        {OisDataV5::Residuals, "Residuals not initialized"},
        {OisDataV5::All, "productVersion not initialized"}};
    for (const auto& c : cases)
        EXPECT_TRUE(raises([&] { r.get(c.first, out.data()); }, c.second)) << c.first;
    EXPECT_TRUE(raises([&] { r.get(OisDataV5::None, out.data()); }, "invalid base data type"));
}

TEST(OisDataV5, StreamRoundTripOfVersionSix)
{
    Block block;
    block.version = 6;
    const std::vector<unsigned char> bytes = block.bytes();
    OisDataV5 r;
    r.set(OisDataV5::All, bytes.data());
    // TrajChecksum is set on its own because a version 6 block does not bring it in. All 29 packet
    // types are then marked, which gives the flag word 0x1FFFFFFF, low byte first.
    r.set(OisDataV5::TrajChecksum, bytes.data() + 1510);  // every flag
    const std::string s = streamOf(r);
    // Flags, then the packets but TrajChecksum, then the residual bytes.
    ASSERT_EQ(s.size(), 4u + 1526u + 5u);
    EXPECT_EQ(testsupport::hexText(reinterpret_cast<const unsigned char*>(s.data()), 4),
              "FF FF FF 1F");
    // With TrajChecksum left out, the residual checksums sit 4 bytes earlier in the stream than in
    // the block: 1510 after the flag word, against 1514.
    EXPECT_EQ(s.substr(4 + 1510, 16),
              std::string(reinterpret_cast<const char*>(bytes.data()) + 1514, 16));
    EXPECT_EQ(s.substr(s.size() - 5), "\xAA\xBB\xCC\xDD\xEE");
    const OisDataV5 back = readStream(s);
    EXPECT_FALSE(back.isInitialized(OisDataV5::TrajChecksum));
    EXPECT_TRUE(back.isInitialized(OisDataV5::ResidualChecksums));
    EXPECT_TRUE(back.isInitialized(OisDataV5::Residuals));
    EXPECT_EQ(back.getIPacketSize(OisDataV5::Residuals), 5u);
    // Written again, the record read back gives the same stream.
    EXPECT_EQ(streamOf(back), s);
    // A further round shows that the form is stable and does not drift from one write to the next.
    EXPECT_EQ(streamOf(readStream(streamOf(back))), s);
}

TEST(OisDataV5, StreamOfVersionFiveStopsBeforeTheLastUserAccess)
{
    Block block;
    block.version = 5;
    OisDataV5 r;
    r.set(OisDataV5::All, block.bytes().data());
    std::string s = streamOf(r);
    EXPECT_EQ(s.size(), 4u + 1506u);
    // The version packet is written as 6; a stream of version 5 that marks
    // the newer types reads none of them.
    s[4] = 5;
    // The top flag byte covers bits 24 to 28: the last temperature correction packet and the four
    // newer types.
    s[3] = 0x1F;
    // The extra bytes are there to be misread. If the reader did follow the flags, the newer types
    // would count as initialized and the stream position checked below would be past 1506.
    s += std::string(30, '\x55');
    OisDataV5 back;
    std::istringstream in(s, std::ios::binary);
    in >> back;
    EXPECT_EQ(back.getVersionId(), 5);
    for (auto t : {OisDataV5::LastUserAccess, OisDataV5::TrajChecksum, OisDataV5::ResidualChecksums,
                   OisDataV5::Residuals})
        EXPECT_FALSE(back.isInitialized(t)) << t;
    EXPECT_TRUE(back.isInitialized(OisDataV5::CCDTempCorrCam1Mode1));
    EXPECT_EQ(in.tellg(), std::streampos(4 + 1506));
}

TEST(OisDataV5, StreamRefusals)
{
    Block block;
    block.version = 6;
    OisDataV5 full;
    // Each case reads into a copy of this filled record, so the loop can show that a failed read
    // leaves the old contents untouched.
    full.set(OisDataV5::All, block.bytes().data());
    const std::string kept = streamOf(full);

    struct Case {
        std::vector<unsigned char> stream;
        const char* message;
    };
    // Versions 3 and 12 are refused, and so is a stream whose flags do not mark a version. The
    // short ones lack the product packet they announce, or half of the flag word. In the last, the
    // sizes add up to 0xFFFFFFFE with 100 bytes left.
    const Case cases[] = {
        {LittleEndianBytes().u32(1).u16(3).bytes, "Old Bvi Version red by new Format"},
        {LittleEndianBytes().u32(1).u16(12).bytes, "Old Bvi Version red by new Format"},
        {LittleEndianBytes().u32(0).bytes, "Old Bvi Version red by new Format"},
        {LittleEndianBytes().u32(0x3).u16(6).bytes, "truncated stream"},
        {LittleEndianBytes().u16(0).bytes, "truncated stream"},
        // Residual sizes far beyond what the stream still holds.
        {LittleEndianBytes()
             .u32(1u | (1u << 26) | (1u << 27))
             .u16(6)
             .u16(0)
             .u16(0)
             .u32(0x7FFFFFFF)
             .u32(0x7FFFFFFF)
             .fill(4)
             .fill(100)
             .bytes,
         "truncated stream"}};
    for (const Case& c : cases) {
        OisDataV5 r(full);
        std::istringstream in(std::string(c.stream.begin(), c.stream.end()), std::ios::binary);
        EXPECT_TRUE(raises([&] { in >> r; }, c.message)) << c.message;
        EXPECT_EQ(streamOf(r), kept);
    }

    EXPECT_TRUE(raises([&] { streamOf(OisDataV5()); }, "version id not initialized"));
    OisDataV5 seven(full);
    // get writes a version 7 record as 6, but the stream operator refuses it outright.
    seven.setVersionId(7);
    EXPECT_TRUE(raises([&] { streamOf(seven); }, "stream form holds versions up to 6"));
}

}  // namespace ois5test
