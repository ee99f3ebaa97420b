/*
 * Checks a 928-byte calibration block in each form it takes: raw packets at fixed offsets, typed
 * getters, the sensor data model and a binary stream. Block builds the expected bytes
 * independently of the class, and most tests load them with set() before looking at one of the
 * other forms. The stored version decides which packets carry usable values, and a getter raises
 * an error for a packet that was not set. Conversions go through SensorDesc and two CamData
 * objects, while stream tests compare whole texts made by streamOf().
 */
#include "sensor/OisDataV4.h"

#include <log4cplus/loglevel.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <cmath>
#include <sstream>

#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "testing/ByteTestValues.h"
#include "testing/MathTestValues.h"

namespace ois4test {

using osc::OisDataV4;
using testsupport::LittleEndianBytes;
using testsupport::LogCapture;
using testsupport::raises;
using testsupport::sumOf;
using testsupport::values;

// Steps of 0.25 are exact in binary floating point, so the tests can compare with == and need no
// tolerance. ramp(6, -3.0) runs from -3.0 to -1.75.
std::vector<double> ramp(int n, double start)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(start + 0.25 * i);
    return v;
}

// The 928-byte block written out by hand at the offsets of the layout.
struct Block {
    unsigned short version = 3;
    // The ramps start at different values, so a packet read from the place of another one fails
    // its comparison.
    std::vector<double> ir0 = ramp(15, 1.0), vis0 = ramp(15, 20.0), ir1 = ramp(15, 40.0),
                        vis1 = ramp(15, 60.0), tx = ramp(6, -3.0), corr = ramp(18, 100.0),
                        temp = {21.5, 0.5, 1.5, 2.5, 3.5}, volume = ramp(10, 7.0),
                        filter0 = ramp(5, 0.5), filter1 = ramp(5, 9.0);
    // The sums are stored beside the values and can be changed on their own, which is how a test
    // damages a packet. For the volume, 10 * 7.0 + 0.25 * 45 gives 81.25.
    double volumeSum = sumOf(ramp(10, 7.0));
    double filter0Sum = sumOf(ramp(5, 0.5));
    double filter1Sum = sumOf(ramp(5, 9.0));
    // 2024-03-02 10:11 packed by hand.
    std::uint32_t date = (2u << 26) | (3u << 22) | (2024u << 11) | (10u << 6) | 11u;

    // The order of the calls is the layout: nothing here states an offset, so a field added or
    // moved shifts the ones behind it and breaks the 928-byte total.
    std::vector<unsigned char> bytes() const
    {
        LittleEndianBytes b;
        b.u16(version).f64s(ir0).f64s(vis0).u32(0x11223344).u32(0x55667788);
        b.f64s(ir1).f64s(vis1).u32(0x01020304).u32(0x05060708);
        // The date takes 4 bytes, with the minute from bit 0, the hour from bit 6, the year from
        // bit 11, the month from bit 22 and the day from bit 26. There is no room for seconds.
        b.f64s(tx).u32(date).f64s(corr).f64s(temp);
        // The video packet has 10 bytes without alignment gaps: three code bytes, three 16-bit
        // numbers and a closing byte, 3 + 6 + 1.
        b.u8(1).u8(2).u8(3).u16(1280).u16(1024).u16(4096).u8(0);
        // Each of these packets ends with the sum of its values, so the volume takes 10 * 8 + 8 =
        // 88 bytes and a filter 5 * 8 + 8 = 48.
        b.f64s(volume).f64(volumeSum).f64s(filter0).f64(filter0Sum).f64s(filter1).f64(filter1Sum);
        return b.bytes;
    }
};

// Gives the binary form as a string, so that two objects can be compared as a whole. An error
// raised by the writer passes through to the caller.
std::string streamOf(const OisDataV4& r)
{
    std::ostringstream os(std::ios::binary);
    os << r;
    return os.str();
}

// Fixes the offsets and sizes as numbers, because stored blocks depend on them, and then checks
// that the packets leave no gap and do not overlap.
TEST(OisDataV4, LayoutTable)
{
    struct Case {
        OisDataV4::BaseDataType type;
        unsigned int offset, size;
    };
    const Case cases[] = {{OisDataV4::All, 0, 928},
                          {OisDataV4::VersionId, 0, 2},
                          {OisDataV4::Cam0IRParams, 2, 120},
                          {OisDataV4::Cam0VisParams, 122, 120},
                          {OisDataV4::Cam0GUID, 242, 8},
                          {OisDataV4::Cam1IRParams, 250, 120},
                          {OisDataV4::Cam1VisParams, 370, 120},
                          {OisDataV4::Cam1GUID, 490, 8},
                          {OisDataV4::RigidTransfoParams, 498, 48},
                          {OisDataV4::LastCalibRTDate, 546, 4},
                          {OisDataV4::RigidTransfoCorrectionParams, 550, 144},
                          {OisDataV4::TemperatureCorrectionParams, 694, 40},
                          {OisDataV4::CamsVideoCfg, 734, 10},
                          {OisDataV4::CalibVolumeParams, 744, 88},
                          {OisDataV4::Cam0FilterParams, 832, 48},
                          {OisDataV4::Cam1FilterParams, 880, 48}};
    // The running sum next must equal the offset of the packet reached: after the version and the
    // first camera packet it is 2 + 120 = 122, where Cam0VisParams begins.
    unsigned int total = 0, next = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(OisDataV4::getOffset(c.type), c.offset) << c.type;
        EXPECT_EQ(OisDataV4::getPacketSize(c.type), c.size) << c.type;
        // All spans the whole block, so adding its size would count the packets twice.
        if (c.type == OisDataV4::All) continue;
        EXPECT_EQ(c.offset, next) << c.type;  // packets follow each other
        next += c.size;
        total += c.size;
    }
    EXPECT_EQ(total, 928u);
    // Numbers that are no type must raise an error and not yield an offset that a caller would
    // then read from.
    for (int bad : {0, 17})
        EXPECT_TRUE(raises([&] { OisDataV4::getOffset(static_cast<OisDataV4::BaseDataType>(bad)); },
                           "invalid base data type"));
}

// Reads the block in one call, compares the getters with the values it was built from, and writes
// it back byte for byte.
TEST(OisDataV4, WholeBlockReadsAtItsOffsetsAndWritesBack)
{
    const Block block;
    std::vector<unsigned char> bytes = block.bytes();
    ASSERT_EQ(bytes.size(), 928u);
    OisDataV4 r;
    r.set(OisDataV4::All, bytes.data());
    EXPECT_TRUE(r.isInitialized(OisDataV4::All));
    EXPECT_EQ(r.getVersionId(), 3);
    EXPECT_EQ(values(r.getCam0IRParams()), block.ir0);
    EXPECT_EQ(values(r.getCam0VisParams()), block.vis0);
    EXPECT_EQ(values(r.getCam1IRParams()), block.ir1);
    EXPECT_EQ(values(r.getCam1VisParams()), block.vis1);
    std::uint32_t first = 0, second = 0;
    // The GUID comes as two 32-bit halves in the order in which they are stored.
    r.getCam1GUID(first, second);
    EXPECT_EQ(first, 0x01020304u);
    EXPECT_EQ(second, 0x05060708u);
    EXPECT_EQ(values(r.getRigidTransfoParams()), block.tx);
    EXPECT_EQ(values(r.getTemperatureCorrectionParams()), block.temp);
    EXPECT_EQ(values(r.getCalibVolumeParams()), block.volume);
    EXPECT_EQ(values(r.getCam1FilterParams()), block.filter1);
    const osc::Date& d = r.getLastCalibRTDate();
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 2);
    EXPECT_EQ(d.hour, 10);
    EXPECT_EQ(d.minute, 11);
    const osc::VideoCfgOld& v = r.getCamsVideoCfg();
    // The code bytes were written as 1, 2, 3, and the fields count from 0: videoCode1 is the
    // second byte and videoCode2 the third.
    EXPECT_EQ(v.videoCode2, 3);
    EXPECT_EQ(v.xResolution, 1280);
    EXPECT_EQ(v.packetSize, 4096);

    // Filled with AA beforehand, so a byte that get() fails to write shows up in the comparison.
    std::vector<unsigned char> out(928, 0xAA);
    r.get(OisDataV4::All, out.data());
    EXPECT_EQ(testsupport::hexText(out), testsupport::hexText(bytes));
}

TEST(OisDataV4, AllNeedsEveryTypeButTheCorrectionAndTheVideoConfiguration)
{
    const std::vector<unsigned char> bytes = Block().bytes();
    OisDataV4 r;
    EXPECT_FALSE(r.isInitialized(OisDataV4::All));
    // Walks through the types by number, which needs the enumerators from VersionId to
    // Cam1FilterParams to follow each other without a gap. The version comes first, before the
    // packets that depend on it.
    for (int t = OisDataV4::VersionId; t <= OisDataV4::Cam1FilterParams; ++t)
        if (t != OisDataV4::RigidTransfoCorrectionParams && t != OisDataV4::CamsVideoCfg)
            r.set(static_cast<OisDataV4::BaseDataType>(t),
                  bytes.data() + OisDataV4::getOffset(static_cast<OisDataV4::BaseDataType>(t)));
    EXPECT_TRUE(r.isInitialized(OisDataV4::All));
    // A true answer for All does not cover the video configuration. Code that needs that packet
    // has to ask for it separately or be ready for the error from its getter.
    EXPECT_FALSE(r.isInitialized(OisDataV4::CamsVideoCfg));
    EXPECT_TRUE(raises([&] { r.getCamsVideoCfg(); }, "video cfg not initialized"));
}

// A wrong sum is not an error for the caller: the packet counts as set, its values become zero,
// and the one trace is a log line.
TEST(OisDataV4, DamagedSumsZeroTheValuesAndAreLogged)
{
    struct Case {
        OisDataV4::BaseDataType type;
        const char* line;
    };
    const Case cases[] = {
        {OisDataV4::CalibVolumeParams, "Bad Calibration Volume retreived, reset to 0"},
        {OisDataV4::Cam0FilterParams, "Bad Camera 0 filter retreived, reset to 0"},
        {OisDataV4::Cam1FilterParams, "Bad Camera 1 filter retreived, reset to 0"}};
    for (const Case& c : cases) {
        Block block;
        // One unit in the last place off.
        if (c.type == OisDataV4::CalibVolumeParams)
            block.volumeSum = std::nextafter(block.volumeSum, 1e9);
        else if (c.type == OisDataV4::Cam0FilterParams)
            block.filter0Sum = std::nextafter(block.filter0Sum, 1e9);
        else
            block.filter1Sum = std::nextafter(block.filter1Sum, 1e9);
        const std::vector<unsigned char> bytes = block.bytes();
        // The check must work both for a whole block and for a single packet. In the second round
        // no version was set, and the sum is checked all the same.
        for (bool whole : {true, false}) {
            LogCapture log("Sensor");
            OisDataV4 r;
            if (whole)
                r.set(OisDataV4::All, bytes.data());
            else
                r.set(c.type, bytes.data() + OisDataV4::getOffset(c.type));
            // Being initialized therefore does not mean that the values are usable; zeros can be
            // the result of a bad sum.
            EXPECT_TRUE(r.isInitialized(c.type));
            const Vector& v = c.type == OisDataV4::CalibVolumeParams  ? r.getCalibVolumeParams()
                              : c.type == OisDataV4::Cam0FilterParams ? r.getCam0FilterParams()
                                                                      : r.getCam1FilterParams();
            EXPECT_EQ(values(v), std::vector<double>(v.size(), 0.0));
            // Exactly one line is expected, so the intact packets of the block must not log
            // anything.
            EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL), std::vector<std::string>{c.line});
        }
    }
}

// Version 1 gives neither packet, version 2 the volume, and version 3 the volume and the filters.
// What the version does not provide reads as zeros even though the bytes are there.
TEST(OisDataV4, SingleVolumeAndFiltersDependOnTheStoredVersion)
{
    const std::vector<unsigned char> bytes = Block().bytes();
    for (unsigned short version : {1, 2, 3}) {
        OisDataV4 r;
        const unsigned char v[2] = {static_cast<unsigned char>(version), 0};
        // The version has to be stored before the volume and the filter, since the result for both
        // depends on it.
        r.set(OisDataV4::VersionId, v);
        for (auto t : {OisDataV4::CalibVolumeParams, OisDataV4::Cam0FilterParams})
            r.set(t, bytes.data() + OisDataV4::getOffset(t));
        EXPECT_EQ(r.getCalibVolumeParams()[0], version >= 2 ? 7.0 : 0.0) << version;
        // Element 1 of the filter is 0.5 + 0.25 = 0.75; a zero there means that the packet was
        // passed over for its version.
        EXPECT_EQ(r.getCam0FilterParams()[1], version >= 3 ? 0.75 : 0.0) << version;
        unsigned char out[2] = {0xFF, 0xFF};
        // Writing does not repeat the version that was read: an object holding version 1 or 2 also
        // writes 3. The buffer starts as FF FF, so both bytes are seen to be written.
        r.get(OisDataV4::VersionId, out);  // the constant 3
        EXPECT_EQ(testsupport::hexText(out, 2), "03 00");
    }
}

// Nothing is set in r, so each call must raise its error. The object is const, which also shows
// that writing and reading fields need no change to it.
TEST(OisDataV4, WritersAndGettersRefuseMissingFields)
{
    const OisDataV4 r;
    unsigned char out[928];
    // The last row shows where writing the whole block stops. The version stands first but is
    // written as a constant and cannot be missing, so the first complaint is about the infrared
    // packet of camera 0.
    const std::pair<OisDataV4::BaseDataType, const char*> writers[] = {
        {OisDataV4::Cam0IRParams, "camera 0 IR parameters not initialized"},
        {OisDataV4::Cam1VisParams, "camera 1 visible parameters not initialized"},
        {OisDataV4::Cam1GUID, "camera 1 GUID not initialized"},
        {OisDataV4::LastCalibRTDate, "last RT calibration date not initialized"},
        {OisDataV4::RigidTransfoCorrectionParams,
         "rigid transfo correction params not initialized"},
        {OisDataV4::CamsVideoCfg, "video cfg not initialized"},
        {OisDataV4::Cam1FilterParams, "Camera 1 filter parameters not initialized"},
        {OisDataV4::All, "camera 0 IR parameters not initialized"}};
    for (const auto& w : writers)
        EXPECT_TRUE(raises([&] { r.get(w.first, out); }, w.second)) << w.first;
    // Unlike get(), this getter needs a stored version and raises an error without one. The
    // getters also have message texts of their own, "params" where the writers say "parameters".
    EXPECT_TRUE(raises([&] { r.getVersionId(); }, "version id not initialized"));
    EXPECT_TRUE(raises([&] { r.getCam1IRParams(); }, "camera 1 IR params not initialized"));
    EXPECT_TRUE(raises([&] { r.getCam0FilterParams(); }, "Camera 0 filter params not initialized"));
    EXPECT_TRUE(
        raises([&] { r.getLastCalibRTDate(); }, "last RT calibration date not initialized"));
}

// The static set() takes an offset, a length and a pointer to the first byte of that run, and
// converts one packet after the other straight into the data model.
TEST(OisDataV4, RunDecoderConvertsEachPacketAndLogsMismatches)
{
    const std::vector<unsigned char> bytes = Block().bytes();
    {
        LogCapture log("Sensor");
        SensorDesc desc;
        CamData c0, c1;
        // Two bytes at offset 0 are exactly the version packet. Converting it fills in the product
        // and the hardware version.
        OisDataV4::set(0, 2, bytes.data(), desc, c0, c1);
        EXPECT_EQ(desc.getProduct(), 97);
        EXPECT_EQ(desc.getHdwVersion(), 180);
        EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
    }
    {
        LogCapture log("Sensor");
        SensorDesc desc;
        CamData c0, c1;
        // Offset 3 lies inside the packet that starts at 2. The run is logged and dropped, and no
        // error is raised.
        OisDataV4::set(3, 10, bytes.data(), desc, c0, c1);
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL),
                  std::vector<std::string>{"OisDataV4::set(...) Incorrect data offset 3"});
    }
    {
        // The transformation and its date, then 3 bytes that hold no packet.
        LogCapture log("Sensor");
        SensorDesc desc;
        CamData c0, c1;
        // The packets at 498 and 546 take 48 + 4 = 52 of the 55 bytes. They are converted before
        // the remaining 3 bytes are reported, so an incorrect length does not undo the work
        // already done.
        OisDataV4::set(498, 55, bytes.data() + 498, desc, c0, c1);
        // Element 5 of the ramp, -3.0 + 5 * 0.25.
        EXPECT_EQ(desc.getUserTx()[5], -3.0 + 1.25);
        EXPECT_EQ(desc.getFactoryTxDate(),
                  boost::posix_time::time_from_string("2024-03-02 10:11:00"));
        // The one stored date fills two fields of the description.
        EXPECT_EQ(desc.getLastUserAccess(), desc.getFactoryTxDate());
        // The message names the offset and length of the whole run, not the place where decoding
        // stopped.
        EXPECT_EQ(
            log.messages(log4cplus::ERROR_LOG_LEVEL),
            std::vector<std::string>{"OisDataV4::set(...) Incorrect data offset/length 498 / 55"});
    }
    SensorDesc desc;
    CamData c0, c1;
    // A run over the whole block gets to the infrared packet at offset 2, whose conversion raises
    // an error, so the packets behind it are not reached.
    EXPECT_TRUE(raises([&] { OisDataV4::set(0, 928, bytes.data(), desc, c0, c1); },
                       "NbIntrinsicParams == CamsParamsSz"));
    // Offset 900 lies inside the last packet, which covers 880 to 927. Here the caller gets an
    // error, where offset 3 above led to a log line.
    EXPECT_TRUE(raises([&] { OisDataV4::set(900, 28, bytes.data(), desc, c0, c1); },
                       "invalid base data type"));
}

TEST(OisDataV4, ConversionsIntoAndFromTheDataModel)
{
    const std::vector<unsigned char> bytes = Block().bytes();
    OisDataV4 r;
    r.set(OisDataV4::All, bytes.data());
    SensorDesc desc;
    CamData c0, c1;
    // The infrared packets are left out because their conversion raises the error checked further
    // down.
    for (int t = OisDataV4::VersionId; t <= OisDataV4::Cam1FilterParams; ++t)
        if (t != OisDataV4::Cam0IRParams && t != OisDataV4::Cam1IRParams)
            r.toSensorData(static_cast<OisDataV4::BaseDataType>(t), desc, c0, c1);
    EXPECT_EQ(boost::tuples::get<0>(desc.getCamGuid(CamIdx0)), 0x11223344u);
    EXPECT_EQ(boost::tuples::get<1>(desc.getCamGuid(CamIdx1)), 0x05060708u);
    // The conversion pair comes from elements 1 and 2 of the five stored numbers; element 0, here
    // 21.5, is not part of it.
    EXPECT_EQ(boost::tuples::get<0>(desc.getTemperatureConversion()), 0.5);
    EXPECT_EQ(boost::tuples::get<1>(desc.getTemperatureConversion()), 1.5);
    // The last of ten values, 7.0 + 9 * 0.25. In the same way the last filter value below is 9.0 +
    // 4 * 0.25 = 10.0.
    EXPECT_EQ(desc.getCalibVolume()[9], 7.0 + 2.25);
    EXPECT_EQ(c1.getFilter()[4], 10.0);
    // The block holds one video packet for both cameras, so each of them must end up with the same
    // configuration.
    for (const CamData* c : {&c0, &c1}) {
        const VideoCamCfg v = c->getVideoCfg();
        EXPECT_EQ(v.getVersion(), 1u);
        EXPECT_EQ(v.getPacketSizeDual(), 4096);
        EXPECT_EQ(v.getPixelWidth(), 0.00675);
        EXPECT_EQ(v.getROIWidth(), 1280);
        EXPECT_EQ(v.getROIHeight(), 1024);
    }
    EXPECT_TRUE(raises([&] { r.toSensorData(OisDataV4::All, desc, c0, c1); },
                       "NbIntrinsicParams == CamsParamsSz"));

    // Back: the correction's element 0 stays, the video codes stay.
    OisDataV4 back(r);
    desc.setTemperatureConversion(boost::tuples::make_tuple(4.0, 5.0));
    // The 40 seconds cannot be stored. They are cut off and not rounded, so the minute stays 59
    // and the date does not move into the next year.
    desc.setFactoryTxDate(boost::posix_time::time_from_string("2023-12-31 23:59:40"));
    VideoCamCfg cfg = c0.getVideoCfg();
    cfg.setPacketSizeSingle(2048);
    c0.setVideoCfg(cfg);
    for (auto t : {OisDataV4::TemperatureCorrectionParams, OisDataV4::LastCalibRTDate,
                   OisDataV4::CamsVideoCfg})
        back.fromSensorData(t, desc, c0, c1);
    // The pair 4.0 and 5.0 is written twice, to elements 1 and 2 and again to 3 and 4, while
    // element 0 keeps 21.5.
    EXPECT_EQ(values(back.getTemperatureCorrectionParams()),
              (std::vector<double>{21.5, 4.0, 5.0, 4.0, 5.0}));
    EXPECT_EQ(back.getLastCalibRTDate().minute, 59);
    EXPECT_EQ(back.getLastCalibRTDate().hour, 23);
    // The size set through setPacketSizeSingle() on camera 0 is the one that gets into the packet.
    EXPECT_EQ(back.getCamsVideoCfg().packetSize, 2048);
    EXPECT_EQ(back.getCamsVideoCfg().videoCode1, 2);
    EXPECT_TRUE(raises([&] { back.fromSensorData(OisDataV4::Cam1IRParams, desc, c0, c1); },
                       "NbIntrinsicParams == CamsParamsSz"));
}

TEST(OisDataV4, ImpossibleStoredDateRaisesTheDateLibrarysError)
{
    Block block;
    // Hour and minute stay 0. The year 2023 has no 29 February, though the bits of the field can
    // hold that day.
    block.date = (29u << 26) | (2u << 22) | (2023u << 11);  // 29 February 2023
    const std::vector<unsigned char> bytes = block.bytes();
    OisDataV4 r;
    // Loading accepts the impossible date, since set() only unpacks the bits. The error comes with
    // the conversion, when the date library builds a real date.
    r.set(OisDataV4::All, bytes.data());
    SensorDesc desc;
    CamData c0, c1;
    EXPECT_THROW(r.toSensorData(OisDataV4::LastCalibRTDate, desc, c0, c1), std::out_of_range);
}

// The stream is a 4-byte mask of the packets present, followed by these packets. Writing and
// reading must be exact opposites, and a failed read must not change its target.
TEST(OisDataV4, StreamRoundTripAndRefusals)
{
    const std::vector<unsigned char> bytes = Block().bytes();
    OisDataV4 r;
    r.set(OisDataV4::All, bytes.data());
    const std::string s = streamOf(r);
    ASSERT_EQ(s.size(), 4u + 928u);
    // The mask 0x7FFF has 15 bits set, one for each packet type apart from All.
    EXPECT_EQ(testsupport::hexText(reinterpret_cast<const unsigned char*>(s.data()), 4),
              "FF 7F 00 00");
    // Packets follow in type order.
    EXPECT_EQ(s.substr(4 + 2 + 120, 120),
              std::string(reinterpret_cast<const char*>(bytes.data()) + 122, 120));
    OisDataV4 back;
    std::istringstream in(s, std::ios::binary);
    in >> back;
    EXPECT_EQ(streamOf(back), s);
    EXPECT_EQ(values(back.getCam1VisParams()), values(r.getCam1VisParams()));

    // Without version the writer refuses.
    EXPECT_TRUE(raises([&] { streamOf(OisDataV4()); }, "version id not initialized"));

    struct Case {
        std::vector<unsigned char> stream;
        const char* message;
    };
    // In turn: a version number that is refused, a mask without the version bit, a packet with 10
    // of its 15 values, and a stream that ends within the mask.
    const Case cases[] = {
        {LittleEndianBytes().u32(1).u16(11).bytes, "Ombrel sensor version too Old"},
        {LittleEndianBytes().u32(2).f64s(ramp(15, 0)).bytes, "Ombrel sensor version too Old"},
        {LittleEndianBytes().u32(3).u16(3).f64s(ramp(10, 0)).bytes, "truncated stream"},
        {LittleEndianBytes().u16(1).bytes, "truncated stream"}};
    for (const Case& c : cases) {
        // Begins as a full copy of r. In the third case the version has already been read when the
        // data runs out, and not even that may show in kept afterwards.
        OisDataV4 kept(r);
        std::istringstream bad(std::string(c.stream.begin(), c.stream.end()), std::ios::binary);
        EXPECT_TRUE(raises([&] { bad >> kept; }, c.message)) << c.message;
        EXPECT_EQ(streamOf(kept), s);  // left as it was
    }
}

TEST(OisDataV4, VersionOneStreamMarksEachCameraWithOneBit)
{
    // Version 1: bit 1 stands for camera 0's IR, visible and GUID packets.
    LittleEndianBytes b;
    // The mask 0x3 holds the version bit and the bit for camera 0. The packets behind it follow
    // directly: 15 infrared values, 15 visible values and the two GUID halves.
    b.u32(0x3).u16(1).f64s(ramp(15, 1.0)).f64s(ramp(15, 2.0)).u32(7).u32(8);
    OisDataV4 r;
    std::istringstream in(std::string(b.bytes.begin(), b.bytes.end()), std::ios::binary);
    in >> r;
    EXPECT_EQ(r.getVersionId(), 1);
    EXPECT_EQ(values(r.getCam0VisParams()), ramp(15, 2.0));
    std::uint32_t first = 0, second = 0;
    r.getCam0GUID(first, second);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(second, 8u);
    // The bit for camera 1 is clear, so its packets stay unset and are not filled with zeros.
    EXPECT_FALSE(r.isInitialized(OisDataV4::Cam1GUID));
    // Nothing may be left in the stream. A reader that took the bit for a single packet, as in the
    // newer form, would stop after the infrared values and leave 128 bytes behind.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
}

}  // namespace ois4test
