/*
 * Pins the byte format that toRawData writes and fromRawData reads: little-endian values, blocks
 * closed by a CRC-16 word, and mesh pairs as a gzipped Boost archive. Writers append to a byte
 * vector, and readers of checked blocks return false on a mismatch, while damaged mesh bytes
 * raise. The expected bytes and check words are built by separate test helpers, not by the
 * encoder. A check word covers everything the vector holds so far, so a test that wants one block
 * alone starts from an empty vector.
 */
#include "sensor/RawDataEncoding.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <limits>

#include "correction/residual_mesh/RegularMesh.h"
#include "sensor/VideoCamCfg.h"
#include "testing/ByteTestValues.h"
#include "testing/MeshTestValues.h"

namespace {

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using testsupport::crc16ArcBitwise;
using testsupport::hexText;
using testsupport::LittleEndianBytes;

// Check word of the block's bytes before the stored word, by the bitwise oracle.
uint16_t storedWord(const talvik::Bytes& b)
{
    // The word is stored low byte first, so trailing bytes 3D BB give 0xBB3D. The block needs at
    // least two bytes, since the index is unsigned and would wrap.
    return static_cast<uint16_t>(b[b.size() - 2] | (b[b.size() - 1] << 8));
}

uint16_t oracleWord(const talvik::Bytes& b)
{
    // The last two bytes are left out because they hold the word being checked.
    return crc16ArcBitwise(b.data(), b.size() - 2);
}

TEST(RawDataEncoding, ScalarsAreLittleEndianWithoutCheckWord)
{
    talvik::Bytes b;
    talvik::toRawData(1.0, b);
    // 1.0 is 0x3FF0000000000000 in IEEE 754, so its two non-zero bytes come last.
    EXPECT_EQ(hexText(b), "00 00 00 00 00 00 F0 3F");
    b.clear();
    talvik::toRawData(static_cast<unsigned short>(0x1234), b);
    talvik::toRawData(static_cast<std::uint32_t>(0xA1B2C3D4u), b);
    talvik::toRawData(true, b);
    talvik::toRawData(false, b);
    talvik::toRawData(static_cast<unsigned char>(0x7F), b);
    EXPECT_EQ(hexText(b), "34 12 D4 C3 B2 A1 01 00 7F");

    // The 2-byte and the 4-byte integer come first, so offset 6 is the byte written for true.
    unsigned char* cursor = b.data() + 6;
    bool flag = false;
    EXPECT_EQ(fromRawData(cursor, flag), 1);
    EXPECT_TRUE(flag);
    unsigned char any = 0x80;
    unsigned char* c2 = &any;
    fromRawData(c2, flag);
    EXPECT_TRUE(flag);  // any non-zero byte
}

TEST(RawDataEncoding, CheckWordIsCrc16Arc)
{
    const std::string text = "123456789";
    talvik::CheckWord crc;
    crc.add(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // 0xBB3D is the published check value of CRC-16/ARC for these nine digits, which ties the
    // class to the standard and not just to the test's own helper.
    EXPECT_EQ(crc.value(), 0xBB3D);
}

TEST(RawDataEncoding, BlocksHaveTheirSizesLayoutsAndCheckWords)
{
    boost::array<double, 5> a5{{1, 2, 3, 4, 5}};
    boost::array<double, 10> a10;
    boost::array<double, 11> a11;
    boost::array<double, 15> a15;
    for (int i = 0; i < 15; ++i) {
        // One loop fills three arrays of different length; the conditions keep the shorter ones
        // within their bounds.
        if (i < 10) a10[i] = i * 0.5;
        if (i < 11) a11[i] = -i;
        a15[i] = i * 1e-3;
    }
    struct Case {
        const char* name;
        talvik::Bytes bytes;
        unsigned int size;
        LittleEndianBytes expected;  // without the check word
    };
    std::vector<Case> cases;
    // encode is a generic parameter, so each lambda picks its own toRawData overload. Every case
    // gets a new vector, because the check word would otherwise cover the blocks before it.
    auto add = [&](const char* name, auto encode, unsigned int size, LittleEndianBytes e) {
        talvik::Bytes b;
        encode(b);
        cases.push_back({name, b, size, e});
    };
    // The expected size includes the check word: 5 * 8 + 2 = 42.
    add(
        "array5", [&](talvik::Bytes& b) { talvik::toRawData(a5, b); }, 42,
        LittleEndianBytes().f64s({1, 2, 3, 4, 5}));
    add(
        "array10", [&](talvik::Bytes& b) { talvik::toRawData(a10, b); }, 82,
        LittleEndianBytes().f64s(std::vector<double>(a10.begin(), a10.end())));
    add(
        "array11", [&](talvik::Bytes& b) { talvik::toRawData(a11, b); }, 90,
        LittleEndianBytes().f64s(std::vector<double>(a11.begin(), a11.end())));
    add(
        "array15", [&](talvik::Bytes& b) { talvik::toRawData(a15, b); }, 122,
        LittleEndianBytes().f64s(std::vector<double>(a15.begin(), a15.end())));
    add(
        "pair",
        [&](talvik::Bytes& b) {
            talvik::toRawData(boost::tuples::tuple<double, double>(2.5, -1), b);
        },
        18, LittleEndianBytes().f64(2.5).f64(-1));
    add(
        "bits", [&](talvik::Bytes& b) { talvik::toRawData(std::bitset<32>(0x80000005u), b); }, 6,
        LittleEndianBytes().u32(0x80000005u));
    // Seconds and fractions have no place in the stored date, so 14:37:59.5 is cut to 14:37 and
    // not rounded up.
    add(
        "date",
        [&](talvik::Bytes& b) { talvik::toRawData(time_from_string("2009-12-25 14:37:59.5"), b); },
        8, LittleEndianBytes().u16(2009).u8(12).u8(25).u8(14).u8(37));
    VideoCamCfg cfg;
    cfg.setVersion(2);
    cfg.setPacketSizeSingle(1000);
    cfg.setPacketSizeDual(2000);
    cfg.setXResolution(1280);
    cfg.setYResolution(1024);
    cfg.setPixelWidth(6.7e-3);
    cfg.setPixelHeight(6.8e-3);
    cfg.setROIXStart(10);
    cfg.setROIYStart(20);
    cfg.setROIWidth(640);
    cfg.setROIHeight(480);
    // 4 + 4 * 2 + 2 * 8 + 4 * 2 = 36 bytes, and 2 for the check word.
    add(
        "video", [&](talvik::Bytes& b) { talvik::toRawData(cfg, b); }, 38,
        LittleEndianBytes()
            .u32(2)
            .u16(1000)
            .u16(2000)
            .u16(1280)
            .u16(1024)
            .f64(6.7e-3)
            .f64(6.8e-3)
            .u16(10)
            .u16(20)
            .u16(640)
            .u16(480));
    boost::array<double, 6> tx{{1, 2, 3, 0.1, 0.2, 0.3}};
    // The date inside has no check word of its own; one word closes the whole record: 48 + 6 + 16
    // + 1 + 2 = 73.
    add(
        "tx",
        [&](talvik::Bytes& b) {
            talvik::toRawData(tx, time_from_string("2020-02-29 23:59:00"), 21.5, 22.5, true, b);
        },
        73,
        LittleEndianBytes()
            .f64s({1, 2, 3, 0.1, 0.2, 0.3})
            .u16(2020)
            .u8(2)
            .u8(29)
            .u8(23)
            .u8(59)
            .f64(21.5)
            .f64(22.5)
            .u8(1));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size has to be right before the next lines read c.size - 2 bytes from the buffer,
        // hence ASSERT.
        ASSERT_EQ(c.bytes.size(), c.size);
        EXPECT_EQ(hexText(c.bytes.data(), c.size - 2), hexText(c.expected.bytes));
        EXPECT_EQ(storedWord(c.bytes), oracleWord(c.bytes));
    }
}

TEST(RawDataEncoding, CheckedReadersRoundTripAndRefuseOneFlippedBit)
{
    boost::array<double, 15> a15;
    for (int i = 0; i < 15; ++i) a15[i] = 100.0 / (i + 1);
    talvik::Bytes b;
    talvik::toRawData(a15, b);
    boost::array<double, 15> back;
    EXPECT_TRUE(talvik::fromRawData(b.data(), back));
    EXPECT_EQ(back, a15);
    // Steps of 7 reach byte 119 at most, so every flip lands in the 120 bytes of values and none
    // in the stored word. A CRC finds any single flipped bit.
    for (std::size_t i = 0; i < b.size(); i += 7) {
        talvik::Bytes damaged = b;
        damaged[i] ^= 0x10;
        EXPECT_FALSE(talvik::fromRawData(damaged.data(), back)) << i;
    }

    // Only two settings are changed, and both differ from what cfgBack would have to hold by
    // accident after a failed read.
    VideoCamCfg cfg, cfgBack;
    cfg.setROIHeight(77);
    cfg.setPixelWidth(0.25);
    b.clear();
    talvik::toRawData(cfg, b);
    EXPECT_TRUE(talvik::fromRawData(b.data(), cfgBack));
    EXPECT_EQ(cfgBack.getROIHeight(), 77);
    EXPECT_EQ(cfgBack.getPixelWidth(), 0.25);

    b.clear();
    talvik::toRawData(std::bitset<32>(0x12345678u), b);
    std::bitset<32> bits;
    EXPECT_TRUE(talvik::fromRawData(b.data(), bits));
    EXPECT_EQ(bits.to_ulong(), 0x12345678u);
}

// The CRC starts at 0 and stays there over zero bytes, so a block of nothing but zeros passes its
// own check.
TEST(RawDataEncoding, ZeroBlockHasCheckWordZero)
{
    talvik::Bytes b;
    talvik::toRawData(boost::array<double, 5>{{0, 0, 0, 0, 0}}, b);
    EXPECT_EQ(storedWord(b), 0);
}

TEST(RawDataEncoding, CheckWordCoversTheWholeVector)
{
    talvik::Bytes b;
    talvik::toRawData(7.0, b);
    talvik::toRawData(boost::tuples::tuple<double, double>(3, 4), b);
    // 8 bytes for the double, then 16 for the pair and 2 for the check word.
    ASSERT_EQ(b.size(), 26u);
    EXPECT_EQ(storedWord(b), oracleWord(b));  // over the leading double too
    boost::tuples::tuple<double, double> second;
    // The reader starts its CRC at the pair, while the stored word also covers the double before
    // it, so the check fails on undamaged bytes.
    EXPECT_FALSE(talvik::fromRawData(b.data() + 8, second));
    EXPECT_EQ(second.get<0>(), 3.0);  // decoded all the same
    // A whole checked block before adds nothing: its check word brings the
    // running CRC back to 0.
    talvik::Bytes two;
    talvik::toRawData(boost::tuples::tuple<double, double>(1, 2), two);
    talvik::toRawData(boost::tuples::tuple<double, double>(3, 4), two);
    // The second block starts at 18, the size of the first. Whole checked blocks can thus share a
    // vector, but an unchecked value ahead of one breaks its check.
    EXPECT_TRUE(talvik::fromRawData(two.data() + 18, second));
}

TEST(RawDataEncoding, DatesKeepMinutesAndRefuseDatesOutsideTheCalendar)
{
    talvik::Bytes b;
    talvik::toRawData(time_from_string("2015-06-01 10:20:59"), b);
    ptime back;
    EXPECT_TRUE(talvik::fromRawData(b.data(), back));
    EXPECT_EQ(back, time_from_string("2015-06-01 10:20:00"));

    struct Bad {
        unsigned year, month, day;
    };
    // 2019 is no leap year, April has 30 days, months run from 1 to 12, and Boost's calendar
    // begins in 1400.
    for (const Bad& d :
         {Bad{2019, 2, 29}, Bad{2019, 13, 1}, Bad{2019, 4, 31}, Bad{1399, 1, 1}, Bad{2019, 0, 1}}) {
        LittleEndianBytes raw;
        raw.u16(d.year).u8(d.month).u8(d.day).u8(1).u8(2);
        // The check word is valid, so the refusal can come from the date alone.
        raw.u16(crc16ArcBitwise(raw.data(), 6));
        ptime kept = time_from_string("2001-01-01 00:00:00");
        EXPECT_FALSE(talvik::fromRawData(raw.data(), kept)) << d.year << "-" << d.month;
        // A refused date leaves the caller's value as it was.
        EXPECT_EQ(kept, time_from_string("2001-01-01 00:00:00"));
    }
    // Hours and minutes are added as they are.
    LittleEndianBytes late;
    // 25 hours and 61 minutes after midnight on 31 December 2019 is 02:01 on 1 January 2020. The
    // calendar check covers the date, not the time of day.
    late.u16(2019).u8(12).u8(31).u8(25).u8(61);
    late.u16(crc16ArcBitwise(late.data(), 6));
    EXPECT_TRUE(talvik::fromRawData(late.data(), back));
    EXPECT_EQ(back, time_from_string("2020-01-01 02:01:00"));
}

// not_a_date_time and the infinities have no year, month or day to write, so both the plain date
// and the transformation record raise an error.
TEST(RawDataEncoding, SpecialTimesHaveNoStoredForm)
{
    talvik::Bytes b;
    EXPECT_THROW(talvik::toRawData(ptime(boost::date_time::not_a_date_time), b), Error);
    EXPECT_THROW(talvik::toRawData(boost::array<double, 6>{}, ptime(boost::date_time::pos_infin), 0,
                                   0, false, b),
                 Error);
}

TEST(RawDataEncoding, TxRecordWithBadDateStillReadsTemperaturesAndFlag)
{
    talvik::Bytes b;
    const ptime date = time_from_string("2018-03-04 05:06:00");
    boost::array<double, 6> tx{{6, 5, 4, 3, 2, 1}};
    talvik::toRawData(tx, date, -3.5, 4.25, true, b);
    boost::array<double, 6> txBack;
    ptime dateBack;
    double t0 = 0, t1 = 0;
    bool comp = false;
    EXPECT_TRUE(talvik::fromRawData(b.data(), txBack, dateBack, t0, t1, comp));
    EXPECT_EQ(txBack, tx);
    EXPECT_EQ(dateBack, date);
    EXPECT_EQ(t0, -3.5);
    EXPECT_EQ(t1, 4.25);
    EXPECT_TRUE(comp);

    // The date follows six doubles and starts with a 2-byte year, which puts the month at 50 and
    // the day at 51. The check word is not renewed, so it no longer matches either.
    b[48 + 2] = 2;   // month 2
    b[48 + 3] = 30;  // day 30
    const ptime kept = time_from_string("2000-01-01 00:00:00");
    dateBack = kept;
    t0 = t1 = 0;
    comp = false;
    EXPECT_FALSE(talvik::fromRawData(b.data(), txBack, dateBack, t0, t1, comp));
    // The date stays as it was, but the fields behind it are still read. A caller that ignores the
    // false result would mix old and new values.
    EXPECT_EQ(dateBack, kept);
    EXPECT_EQ(t0, -3.5);
    EXPECT_EQ(t1, 4.25);
    EXPECT_TRUE(comp);
}

TEST(RawDataEncoding, ByteVectorsAreCopiedAtTheCursor)
{
    talvik::Bytes src{1, 2, 3, 4};
    // The nines on either side of the target show whether the copy strays outside its four bytes.
    unsigned char buf[6] = {9, 9, 9, 9, 9, 9};
    unsigned char* cursor = buf + 1;
    talvik::toRawData(src, cursor);
    EXPECT_EQ(cursor, buf + 5);
    EXPECT_EQ(hexText(buf, 6), "09 01 02 03 04 09");
    // The 7 is there to be replaced: the reader sets the vector to the bytes read and does not
    // append to it.
    talvik::Bytes out{7};
    unsigned char* in = buf + 1;
    EXPECT_TRUE(talvik::fromRawData(in, 3u, out));
    EXPECT_EQ(out, (talvik::Bytes{1, 2, 3}));
    EXPECT_EQ(in, buf + 4);
}

boost::shared_ptr<rc::RegularMesh> meshOf(double scale, std::uint32_t cols = 5)
{
    // The residual grows linearly over the field: with scale 1, u = 640 and v = 480 give (640 -
    // 240) / 640 = 0.625. A different scale or column count tells two meshes apart.
    const std::shared_ptr<rc::RegularMesh> m = testsupport::fieldMesh(
        640, 480, cols, 4, [scale](double u, double v) { return scale * (u - 0.5 * v) / 640; });
    return testsupport::boostMesh(m);
}

bool sameMesh(const rc::RegularMesh& a, const rc::RegularMesh& b)
{
    if (!(a == b)) return false;
    // A mesh that is not initialized has no nodes to walk, so the comparison ends here.
    if (!a.isRegularMeshInitialized()) return !b.isRegularMeshInitialized();
    // A node's residual is compared only where it is significant in both meshes; elsewhere the
    // stored number does not count.
    for (unsigned i = 0; i < a.getNbRow(); ++i)
        for (unsigned j = 0; j < a.getNbCol(); ++j)
            if (a.isNodeResidualSignificant(i, j) != b.isNodeResidualSignificant(i, j) ||
                (a.isNodeResidualSignificant(i, j) &&
                 a.getNodeResidual(i, j) != b.getNodeResidual(i, j)))
                return false;
    return true;
}

TEST(RawDataEncoding, MeshesRoundTripThroughGzip)
{
    // The meshes differ in scale and column count, so a swap of u and v could not pass.
    const auto u = meshOf(1.0), v = meshOf(-2.0, 7);
    talvik::Bytes b{0xEE};  // appended after what is there
    talvik::toRawData(u, v, b);
    ASSERT_GT(b.size(), 20u);
    EXPECT_EQ(b[0], 0xEE);
    // RFC 1952 framing: magic, deflate, no flags (no name, no comment).
    EXPECT_EQ(hexText(b.data() + 1, 4), "1F 8B 08 00");

    boost::shared_ptr<rc::RegularMesh> uBack, vBack;
    EXPECT_TRUE(
        talvik::fromRawData(b.data() + 1, static_cast<unsigned>(b.size() - 1), uBack, vBack));
    // Both pointers are dereferenced next, so a missing mesh has to end the test here.
    ASSERT_TRUE(uBack && vBack);
    EXPECT_TRUE(sameMesh(*uBack, *u));
    EXPECT_TRUE(sameMesh(*vBack, *v));
    EXPECT_EQ(vBack->getNbCol(), 7u);
}

TEST(RawDataEncoding, MeshesOfEveryStateRoundTrip)
{
    // Class information that the first mesh does not carry comes with the
    // second one.
    const boost::shared_ptr<rc::RegularMesh> empty(new rc::RegularMesh);
    boost::shared_ptr<rc::RegularMesh> sized(new rc::RegularMesh);
    // This mesh has its parameters but no residuals, a state between empty and full.
    sized->setRegularMeshParams(480, 640, 4, 3);
    struct Case {
        const char* name;
        boost::shared_ptr<rc::RegularMesh> u, v;
    };
    for (const Case& c : {Case{"empty, full", empty, meshOf(1.0)},
                          Case{"sized, full", sized, meshOf(2.0)},
                          Case{"full, empty", meshOf(3.0), empty}}) {
        SCOPED_TRACE(c.name);
        talvik::Bytes b;
        talvik::toRawData(c.u, c.v, b);
        boost::shared_ptr<rc::RegularMesh> u, v;
        ASSERT_TRUE(talvik::fromRawData(b, u, v));
        EXPECT_TRUE(sameMesh(*u, *c.u));
        EXPECT_TRUE(sameMesh(*v, *c.v));
        // sameMesh looks at the second mesh's state only when the first is not initialized, so the
        // two states are compared directly as well.
        EXPECT_EQ(v->isRegularMeshInitialized(), c.v->isRegularMeshInitialized());
    }
}

TEST(RawDataEncoding, MeshArchiveIsAPlainBoostBinaryArchive)
{
    talvik::Bytes b;
    talvik::toRawData(meshOf(1.0), meshOf(2.0), b);
    namespace io = boost::iostreams;
    io::filtering_istream unzip;
    unzip.push(io::gzip_decompressor());
    // The source goes in last: the chain is complete once a device is pushed, and the decompressor
    // has to stand in front of it.
    unzip.push(io::array_source(reinterpret_cast<const char*>(b.data()), b.size()));
    std::string plain((std::istreambuf_iterator<char>(unzip)), std::istreambuf_iterator<char>());
    // The archive opens with its signature as a string: an 8-byte length, then these 22
    // characters.
    EXPECT_EQ(plain.substr(8, 22), "serialization::archive");
}

TEST(RawDataEncoding, EmptyUAppendsNothingAndZeroBytesGiveNoMeshes)
{
    talvik::Bytes b;
    talvik::toRawData(boost::shared_ptr<rc::RegularMesh>(), meshOf(1.0), b);
    EXPECT_TRUE(b.empty());
    auto u = meshOf(1.0), v = meshOf(2.0);
    // Empty input is valid and clears both pointers, although they held meshes before the call.
    EXPECT_TRUE(talvik::fromRawData(b, u, v));
    EXPECT_FALSE(u);
    EXPECT_FALSE(v);
    // The two sides are not treated alike: a missing u means there is nothing to write, but a u
    // without its v is an error.
    EXPECT_THROW(talvik::toRawData(meshOf(1.0), boost::shared_ptr<rc::RegularMesh>(), b), Error);
}

TEST(RawDataEncoding, DamagedMeshBytesRaise)
{
    talvik::Bytes b;
    talvik::toRawData(meshOf(1.0), meshOf(2.0), b);
    boost::shared_ptr<rc::RegularMesh> u, v;
    talvik::Bytes truncated(b.begin(), b.begin() + b.size() / 2);
    // Any exception will do here, because the error may come from the gzip filter or from the
    // archive.
    EXPECT_ANY_THROW(talvik::fromRawData(truncated, u, v));
    talvik::Bytes junk(64, 0x5A);
    EXPECT_ANY_THROW(talvik::fromRawData(junk, u, v));
    // Well-framed gzip around an archive that is not two meshes.
    namespace io = boost::iostreams;
    std::string zipped;
    {
        // The inner scope matters: destroying the stream closes the chain and writes the rest of
        // the gzip data, which must be in zipped before it is copied below.
        io::filtering_ostream zip;
        zip.push(io::gzip_compressor());
        zip.push(io::back_inserter(zipped));
        zip << std::string(22, 'x');
    }
    talvik::Bytes inner(zipped.begin(), zipped.end());
    // The gzip layer is intact this time, so the failure lies in the archive and has to arrive as
    // Error.
    EXPECT_THROW(talvik::fromRawData(inner, u, v), Error);
}

}  // namespace
