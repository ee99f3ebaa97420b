/*
 * Moves values between a packed OisDataV5 record and the SensorDesc and CamData objects, and
 * checks that they survive in both directions. A Model is the usual source: its fields enter
 * through fromSensorData, as a byte block through the static set, or through the stream, and land
 * in fresh objects that the expectSame helpers compare with it. The other tests take the edges:
 * empty residuals, access times, impossible dates, and records filled from an OisDataV4. Where the
 * clock matters, a FixedWallTime object has to exist before the conversion runs.
 */
#include <log4cplus/loglevel.h>
#include <time.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/tuple/tuple_comparison.hpp>
#include <sstream>

#include "correction/residual_mesh/RegularMesh.h"
#include "platform/timekeep/WallClock.h"
#include "sensor/CamData.h"
#include "sensor/OisDataV4.h"
#include "sensor/OisDataV5.h"
#include "sensor/SensorDesc.h"
#include "sensor/tests/BaseUnitImages.h"
#include "testing/ByteTestValues.h"
#include "testing/MeshTestValues.h"

namespace ois5conv {

using boost::posix_time::time_from_string;
using osc::OisDataV4;
using osc::OisDataV5;
using testsupport::LittleEndianBytes;
using testsupport::LogCapture;
using testsupport::raises;
using Pair = boost::tuples::tuple<double, double>;

using baseunit::arrayFrom;
using baseunit::meshOf;
using baseunit::Model;

// Compares the settings one by one so that a mismatch names its getter. The configuration's
// version and dual packet size are not compared, so a difference there goes unnoticed.
void expectSameVideo(const VideoCamCfg& a, const VideoCamCfg& b)
{
    EXPECT_EQ(a.getPacketSizeSingle(), b.getPacketSizeSingle());
    EXPECT_EQ(a.getXResolution(), b.getXResolution());
    EXPECT_EQ(a.getYResolution(), b.getYResolution());
    EXPECT_EQ(a.getPixelWidth(), b.getPixelWidth());
    EXPECT_EQ(a.getPixelHeight(), b.getPixelHeight());
    EXPECT_EQ(a.getROIXStart(), b.getROIXStart());
    EXPECT_EQ(a.getROIYStart(), b.getROIYStart());
    EXPECT_EQ(a.getROIWidth(), b.getROIWidth());
    EXPECT_EQ(a.getROIHeight(), b.getROIHeight());
}

// Everything the newer record carries, but the trajectory checksum.
void expectSameModel(const Model& m, const SensorDesc& d, const CamData* cams)
{
    // e is the expected side and d the converted one. EXPECT macros carry on after a failure, so
    // one run lists every field here that differs.
    const SensorDesc& e = m.desc;
    EXPECT_EQ(d.getProduct(), e.getProduct());
    EXPECT_EQ(d.getHdwVersion(), e.getHdwVersion());
    EXPECT_EQ(d.getCamGuid(CamIdx0), e.getCamGuid(CamIdx0));
    EXPECT_EQ(d.getCamGuid(CamIdx1), e.getCamGuid(CamIdx1));
    EXPECT_EQ(d.getFlags(), e.getFlags());
    EXPECT_EQ(d.getTemperatureConversion(), e.getTemperatureConversion());
    EXPECT_EQ(d.getFactoryTx(), e.getFactoryTx());
    EXPECT_EQ(d.getFactoryTxDate(), e.getFactoryTxDate());
    // Temperatures are sampled: camera 1 for the factory transformation here, camera 0 for the
    // user one below.
    EXPECT_EQ(d.getFactoryTxCamTemperature(CamIdx1), e.getFactoryTxCamTemperature(CamIdx1));
    EXPECT_EQ(d.isFactoryTxTempCompensated(), e.isFactoryTxTempCompensated());
    EXPECT_EQ(d.getUserTx(), e.getUserTx());
    EXPECT_EQ(d.getUserTxDate(), e.getUserTxDate());
    EXPECT_EQ(d.getUserTxCamTemperature(CamIdx0), e.getUserTxCamTemperature(CamIdx0));
    EXPECT_EQ(d.isUserTxTempCompensated(), e.isUserTxTempCompensated());
    EXPECT_EQ(d.getCalibVolume(), e.getCalibVolume());
    EXPECT_EQ(d.getLastUserAccess(), e.getLastUserAccess());
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(cams[c].getFactoryCamCorr(), m.cam[c].getFactoryCamCorr());
        EXPECT_EQ(cams[c].getUserCamParam(), m.cam[c].getUserCamParam());
        EXPECT_EQ(cams[c].getFilter(), m.cam[c].getFilter());
        EXPECT_EQ(cams[c].getCCDTemperatureCorr(), m.cam[c].getCCDTemperatureCorr());
        expectSameVideo(cams[c].getVideoCfg(), m.cam[c].getVideoCfg());
        // The row count below dereferences a mesh, so both must exist first. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE(cams[c].getResidualMeshU() && cams[c].getResidualMeshV());
        // The shared pointers are compared, not the meshes. The row count of V and the checksum
        // are what speak for the contents.
        EXPECT_NE(cams[c].getResidualMeshU(), m.cam[c].getResidualMeshU());  // new meshes
        EXPECT_EQ(cams[c].getResidualMeshV()->getNbRow(), m.cam[c].getResidualMeshV()->getNbRow());
        // Two checksums of 0 would compare equal without proving anything, so the model's own
        // value has to be non-zero.
        EXPECT_NE(m.cam[c].getResidualsChecksum(), 0);
        EXPECT_EQ(cams[c].getResidualsChecksum(), m.cam[c].getResidualsChecksum());
    }
}

// The record is converted back twice, directly and after a trip through its stream form, each time
// into new objects so that no value can be left over from the first pass.
TEST(OisDataV5Conversion, AllFromAndBackIntoFreshObjects)
{
    const Model m;
    OisDataV5 r;
    r.fromSensorData(OisDataV5::All, m.desc, m.cam[0], m.cam[1]);
    EXPECT_TRUE(r.isInitialized(OisDataV5::All));
    // fromSensorData fills in the version packet as well; nothing here sets it by hand.
    EXPECT_EQ(r.getVersionId(), 6);
    {
        SensorDesc d;
        CamData cams[2];
        r.toSensorData(OisDataV5::All, d, cams[0], cams[1]);
        expectSameModel(m, d, cams);
        EXPECT_EQ(d.getTrajectoryChecksum(), 0);  // version 6 leaves it out
    }
    // The same through the stream form.
    std::ostringstream os(std::ios::binary);
    os << r;
    OisDataV5 back;
    std::istringstream in(os.str(), std::ios::binary);
    in >> back;
    SensorDesc d;
    CamData cams[2];
    back.toSensorData(OisDataV5::All, d, cams[0], cams[1]);
    expectSameModel(m, d, cams);
}

using baseunit::baseUnitBlock;

// The static set decodes a run of packets straight into the objects, with no record in between. It
// takes the offset and length of the run, a pointer to its first byte, and the version that
// decides which packets are expected.
TEST(OisDataV5Conversion, RunDecoderByVersion)
{
    const Model m;
    const boost::shared_ptr<rc::RegularMesh> kept = meshOf(5.0);
    {
        // Version 6: ResidualChecksums follow LastUserAccess; the 4 bytes
        // the read counts for TrajChecksum are not decoded.
        std::vector<unsigned char> block = baseUnitBlock(m, 6);
        // 1526 is the full 1530-byte layout less the 4 bytes of TrajChecksum, which a version 6
        // block does not hold.
        ASSERT_EQ(block.size(), 1526u);
        // Four zero bytes of padding let the run of 1528 bytes from offset 2 end inside the
        // buffer: 2 + 1528 = 1530.
        block.resize(1530, 0);
        LogCapture log("Sensor");
        SensorDesc d;
        CamData c0, c1;
        c0.setResidualMeshU(kept);
        OisDataV5::set(2, 1528, block.data() + 2, d, c0, c1, 6);
        EXPECT_EQ(d.getLastUserAccess(), m.desc.getLastUserAccess());
        EXPECT_EQ(d.getUserTxDate(), m.desc.getUserTxDate());
        EXPECT_EQ(c1.getCCDTemperatureCorr(), m.cam[1].getCCDTemperatureCorr());
        EXPECT_EQ(c0.getResidualMeshU(), kept);  // residual bytes are never read here
        // The fields above are decoded although an error is logged with the offset and length as
        // passed in. Comparing the whole vector also rules out a second error.
        EXPECT_EQ(
            log.messages(log4cplus::ERROR_LOG_LEVEL),
            std::vector<std::string>{"OisDataV5::set(...) Incorrect data offset/length 2 / 1528"});
    }
    {
        const std::vector<unsigned char> block = baseUnitBlock(m, 5);
        // A version 5 block ends at 1506, where LastUserAccess would begin, so the run from offset
        // 2 is 1504 bytes long.
        ASSERT_EQ(block.size(), 1506u);
        LogCapture log("Sensor");
        SensorDesc d;
        CamData c0, c1;
        OisDataV5::set(2, 1504, block.data() + 2, d, c0, c1, 5);
        EXPECT_EQ(d.getFactoryTx(), m.desc.getFactoryTx());
        // Below version 6 the user transformation's date is the last access.
        EXPECT_EQ(d.getLastUserAccess(), m.desc.getUserTxDate());
        EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
    }
    {
        // One packet alone; an offset inside a packet is refused.
        const std::vector<unsigned char> block = baseUnitBlock(m, 5);
        LogCapture log("Sensor");
        SensorDesc d;
        CamData c0, c1;
        // 1066 and 88 are the offset and size of the CalibVolume packet, so this run starts and
        // ends on packet borders.
        OisDataV5::set(1066, 88, block.data() + 1066, d, c0, c1, 5);
        EXPECT_EQ(d.getCalibVolume(), m.desc.getCalibVolume());
        // One byte further on, no packet starts. The refusal arrives as a log entry and not as an
        // exception.
        OisDataV5::set(1067, 10, block.data(), d, c0, c1, 5);
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL),
                  std::vector<std::string>{"OisDataV5::set(...) Incorrect data offset 1067"});
    }
}

TEST(OisDataV5Conversion, ResidualsOfSizeZeroGiveNoMeshesAndChecksumZero)
{
    OisDataV5 r;
    // Two checksums, two sizes of zero and four spare bytes make up the 16-byte packet. The
    // checksums are non-zero, so the zeros read back at the end cannot be the stored ones.
    const std::vector<unsigned char> packet =
        LittleEndianBytes().u16(0x1234).u16(0x5678).u32(0).u32(0).fill(4).bytes;
    r.set(OisDataV5::ResidualChecksums, packet.data());
    SensorDesc d;
    CamData c0, c1;
    // The camera starts out with both meshes, so the test can tell clearing them from leaving them
    // alone.
    c0.setResidualMeshU(meshOf(1.0));
    c0.setResidualMeshV(meshOf(1.0));
    r.toSensorData(OisDataV5::Residuals, d, c0, c1);
    EXPECT_FALSE(c0.getResidualMeshU());
    EXPECT_FALSE(c0.getResidualMeshV());
    unsigned char out[16];
    r.get(OisDataV5::ResidualChecksums, out);
    EXPECT_EQ(testsupport::hexText(out, 4), "00 00 00 00");
}

TEST(OisDataV5Conversion, LastUserAccessNeverGoesBack)
{
    Model m;
    OisDataV5 r;
    r.fromSensorData(OisDataV5::LastUserAccess, m.desc, m.cam[0], m.cam[1]);
    // 2020 lies before the time already in the record, so the second fromSensorData leaves the
    // 2023 value in place.
    m.desc.setLastUserAccess(time_from_string("2020-01-01 00:00:00"));
    r.fromSensorData(OisDataV5::LastUserAccess, m.desc, m.cam[0], m.cam[1]);
    SensorDesc d;
    r.toSensorData(OisDataV5::LastUserAccess, d, m.cam[0], m.cam[1]);
    EXPECT_EQ(d.getLastUserAccess(), time_from_string("2023-05-06 07:08:00"));

    // Without a time, the local wall time of the platform clock.
    const std::time_t at = 1767225600 + 3600 * 30 + 60 * 17 + 42;  // 2026-01-02 06:17:42 UTC
    timekeep::FixedWallTime wall(std::chrono::system_clock::from_time_t(at));
    struct tm local;
    localtime_r(&at, &local);
    // The stored time ends at the minute, so 42 seconds are cut off. localtime_r puts the expected
    // value in the machine's own zone, which keeps the test independent of where it runs.
    local.tm_sec = 0;
    // A default ptime is not_a_date_time, and that is what makes fromSensorData turn to the clock.
    m.desc.setLastUserAccess(boost::posix_time::ptime());
    r.fromSensorData(OisDataV5::LastUserAccess, m.desc, m.cam[0], m.cam[1]);
    r.toSensorData(OisDataV5::LastUserAccess, d, m.cam[0], m.cam[1]);
    EXPECT_EQ(d.getLastUserAccess(), boost::posix_time::ptime_from_tm(local));
}

// The setter takes the date unchecked; the error comes when toSensorData turns it into a calendar
// date. Boost's day-of-month error derives from std::out_of_range.
TEST(OisDataV5Conversion, ImpossibleStoredDatesRaiseTheDateLibrarysError)
{
    OisDataV5 r;
    // 31 April.
    r.setUserRigidTransfoParams(
        Vector(6),
        [] {
            osc::Date d;
            d.day = 31;
            d.month = 4;
            return d;
        }(),
        0, 0, false, OisDataV5::Mode0);
    SensorDesc d;
    CamData c0, c1;
    EXPECT_THROW(r.toSensorData(OisDataV5::UserTxMode0, d, c0, c1), std::out_of_range);
    EXPECT_TRUE(
        raises([&] { r.toSensorData(OisDataV5::TypeSz, d, c0, c1); }, "invalid base data type"));
}

// An oldest-layout record with the fields a test names.
OisDataV4 oldRecord(bool withDate, bool zeroGuid0)
{
    // The bytes follow the order of the OisDataV4 layout, because the loop at the end finds each
    // packet through getOffset. A field added or resized here shifts all those after it.
    LittleEndianBytes b;
    b.u16(3);
    for (int c = 0; c < 2; ++c) {
        // The value encodes camera and position: camera 1 at k = 14 gives 100 * 1 + 14 = 114, so a
        // mixed-up camera or index shows in the number.
        for (int k = 0; k < 30; ++k) b.f64(100.0 * c + k);  // IR, then visible
        b.u32(zeroGuid0 && c == 0 ? 0 : 0x500 + c).u32(0);
    }
    for (int k = 0; k < 6; ++k) b.f64(k + 0.5);
    // Packed date with the day from bit 26, month from 22, year from 11, hour from 6 and minute
    // from 0. This one is 3 April 2019, 05:06.
    b.u32((3u << 26) | (4u << 22) | (2019u << 11) | (5u << 6) | 6u);
    b.fill(144);
    b.f64s({22.0, 0.1, 0.2, 0.3, 0.4});
    b.u8(4).u8(5).u8(6).u16(640).u16(480).u16(1024).u8(0);
    b.fill(88).fill(48).fill(48);  // zero values close with the sum 0
    OisDataV4 old;
    // Packets are set singly so that some can stay unset: the calibration date on request, and
    // camera 1's filter in every record built here.
    for (int t = OisDataV4::VersionId; t <= OisDataV4::Cam1FilterParams; ++t) {
        const auto type = static_cast<OisDataV4::BaseDataType>(t);
        if (type == OisDataV4::LastCalibRTDate && !withDate) continue;
        if (type == OisDataV4::Cam1FilterParams) continue;
        old.set(type, b.data() + OisDataV4::getOffset(type));
    }
    return old;
}

TEST(OisDataV5Conversion, InitFromAnOldRecord)
{
    OisDataV5 none;
    // A null source is accepted and leaves the record uninitialized.
    none.initFrom(nullptr);
    EXPECT_FALSE(none.isInitialized(OisDataV5::ProductHardwareId));

    const OisDataV4 old = oldRecord(true, true);
    OisDataV5 r;
    r.initFrom(&old);
    // initFrom leaves the version and the last access unset, so the version is set by hand before
    // the loop below, which starts at VersionId and ends before LastUserAccess.
    EXPECT_FALSE(r.isInitialized(OisDataV5::VersionId));
    EXPECT_FALSE(r.isInitialized(OisDataV5::LastUserAccess));
    r.setVersionId(6);
    SensorDesc d;
    CamData c0, c1;
    for (int t = OisDataV5::VersionId; t <= OisDataV5::CCDTempCorrCam1Mode1; ++t)
        r.toSensorData(static_cast<OisDataV5::BaseDataType>(t), d, c0, c1);
    EXPECT_EQ(d.getProduct(), 0);
    EXPECT_EQ(d.getHdwVersion(), 0);
    EXPECT_EQ(d.getCamGuid(CamIdx0), SensorDesc::GuidPair(1, 0));  // (0, 0) becomes (1, 0)
    EXPECT_EQ(d.getCamGuid(CamIdx1), SensorDesc::GuidPair(0x501, 0));
    EXPECT_EQ(c1.getFactoryCamCorr()[14], 114.0);
    EXPECT_EQ(c1.getUserCamParam(), Pair(102.0, 103.0));
    EXPECT_EQ(d.getTemperatureConversion(), Pair(0.1, 0.2));
    EXPECT_EQ(d.getFactoryTx()[5], 5.5);
    EXPECT_EQ(d.getUserTxDate(), time_from_string("2019-04-03 05:06:00"));
    // The old record has one calibration temperature, 22.0, which serves both the factory and the
    // user transformation.
    EXPECT_EQ(d.getFactoryTxCamTemperature(CamIdx1), 22.0);
    EXPECT_EQ(d.getUserTxCamTemperature(CamIdx0), 22.0);
    EXPECT_FALSE(d.isFactoryTxTempCompensated());
    const VideoCamCfg v = c1.getVideoCfg();
    EXPECT_EQ(v.getROIWidth(), 640);
    EXPECT_EQ(v.getROIHeight(), 480);
    EXPECT_EQ(v.getPixelWidth(), 0.0);
    EXPECT_EQ(v.getPacketSizeSingle(), 1024);
    EXPECT_TRUE(r.isInitialized(OisDataV5::Cam1Filter));  // missing: zeros
    EXPECT_EQ(c1.getFilter()[0], 0.0);
    EXPECT_EQ(c0.getCCDTemperatureCorr()[9], 0.0);

    // Without a calibration date: today at 00:00, universal time.
    timekeep::FixedWallTime wall(std::chrono::system_clock::from_time_t(1767225600 + 3600 * 23));
    // The clock stands at 23:00 UTC on 1 January 2026. In zones an hour or more ahead, the local
    // date is already 2 January, so the expected day tells universal from local time.
    const OisDataV4 undated = oldRecord(false, false);
    OisDataV5 r2;
    r2.initFrom(&undated);
    r2.toSensorData(OisDataV5::FactoryTxMode0, d, c0, c1);
    EXPECT_EQ(d.getFactoryTxDate(), time_from_string("2026-01-01 00:00:00"));
}

}  // namespace ois5conv
