// Old layout of the base unit's stored data and its migration to the current
// record.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "serial/BaseStoredData.h"
#include "serial/BaseStoredDataOld.h"
#include "serial/LineTalkError.h"
#include "serial/tests/StoredDataSamples.h"
#include "testing/ByteTestValues.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

using osc::BaseDataType;
using osc::BaseDataTypeOld;
using samples::Old;
using samples::ramp;
using samples::Rec;
using testsupport::hexBytes;
using testsupport::hexText;
using testsupport::LittleEndianBytes;
using testsupport::LogCapture;
using testsupport::raises;
using testsupport::vec;

namespace {

// Selects the entries that LogCapture::messages returns when the version test looks for the "reset
// to 0" reports.
const int kBaseStoredDataOldTestError = 40000;

// Encodes one item into a buffer of exactly its packet size. The buffer is filled beforehand, so a
// byte the encoder leaves alone still shows the fill value: the video item comes back with EE as
// its tenth byte because just nine bytes are written.
std::vector<unsigned char> encodedOld(const Old& r, BaseDataTypeOld type, unsigned char fill)
{
    std::vector<unsigned char> buffer(Old::getPacketSize(type), fill);
    r.get(type, buffer.data());
    return buffer;
}

// Asks the record about every item from VersionId up to, but not including, TypeSz. The result is
// in enum order and free of duplicates, so an expected list compared with it has to be written in
// enum order too.
std::vector<BaseDataType> baseStoredDataOldTestItemsHeld(const Rec& r)
{
    std::vector<BaseDataType> items;
    for (int t = osc::VersionId; t < osc::TypeSz; ++t)
        if (r.isInitialized(BaseDataType(t))) items.push_back(BaseDataType(t));
    return items;
}

// The second argument of the Vector call is a length, not an end index: part(v, 15, 15) yields
// elements 15 to 29, the visible half of a 30-value camera vector.
Vector part(const Vector& v, int start, int count)
{
    return v(start, count);
}

// Feeds the bytes through operator>> and checks the outcome. On success it also demands that the
// whole input was consumed, which is how the stream tests prove how many bytes a given flag word
// stands for.
void readOld(Old& r, const std::vector<unsigned char>& bytes, bool expectFail = false)
{
    // Building the string from iterators keeps the zero bytes, which a C-string constructor would
    // stop at.
    std::istringstream is(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    is >> r;
    EXPECT_EQ(is.fail(), expectFail);
    // peek() on a failed stream returns eof whatever is left in it, so the leftover check would
    // prove nothing there.
    if (!expectFail) {
        EXPECT_EQ(is.peek(), std::char_traits<char>::eof()) << "bytes left";
    }
}

// Reads one of the four stored transformations, factory or user and infrared or visible, and
// compares vector, date and both numbers. It also requires the compensated flag to be clear, so it
// can't be used for a record whose flag should be set.
void expectTransfo(const Rec& r, bool factory, Rec::CameraMode mode, const Vector& tx,
                   const osc::Date& date, double t0, double t1, const std::string& what)
{
    Vector gotTx;
    osc::Date gotDate;
    // The starting values differ from every expected result: no caller expects -1, and the flag
    // has to end up false. A getter that left an output untouched would therefore fail the checks.
    double got0 = -1, got1 = -1;
    bool compensated = true;
    if (factory)
        r.getFactoryRigidTransfoParams(gotTx, gotDate, got0, got1, compensated, mode);
    else
        r.getUserRigidTransfoParams(gotTx, gotDate, got0, got1, compensated, mode);
    samples::expectSameValues(gotTx, tx, what);
    samples::expectSameDate(gotDate, date, what);
    EXPECT_EQ(got0, t0) << what;
    EXPECT_EQ(got1, t1) << what;
    EXPECT_FALSE(compensated) << what;
}

}  // namespace

// Pins the packet layout byte by byte. Stored data depends on these numbers, so a change that
// moves an offset breaks reading of existing records.
TEST(BaseStoredDataOldTest, ItemTableHasFixedOffsetsAndSizes)
{
    struct Row {
        BaseDataTypeOld type;
        unsigned offset, size;
    };
    // After the whole-record row, each item starts where the one before it ends: 2 + 120 = 122,
    // 122 + 120 = 242, and so on to 880 + 48 = 928, the full size. The volume and filter sizes
    // include one extra double for a sum: 11 * 8 = 88 and 6 * 8 = 48.
    const Row table[] = {
        {osc::AllDataOld, 0, 928},
        {osc::VersionIdOld, 0, 2},
        {osc::Cam0IROld, 2, 120},
        {osc::Cam0VisOld, 122, 120},
        {osc::Cam0GUIDOld, 242, 8},
        {osc::Cam1IROld, 250, 120},
        {osc::Cam1VisOld, 370, 120},
        {osc::Cam1GUIDOld, 490, 8},
        {osc::RigidTransfoOld, 498, 48},
        {osc::LastCalibRTDateOld, 546, 4},
        {osc::RigidTransfoCorrectionOld, 550, 144},
        {osc::TemperatureCorrectionOld, 694, 40},
        {osc::CamsVideoCfgOld, 734, 10},
        {osc::CalibVolumeOld, 744, 88},
        {osc::Cam0FilterOld, 832, 48},
        {osc::Cam1FilterOld, 880, 48},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Old::getOffset(row.type), row.offset) << row.type;
        EXPECT_EQ(Old::getPacketSize(row.type), row.size) << row.type;
    }
    EXPECT_EQ(Old::getClassVersionId(), 3);
    EXPECT_EQ(Old::_nVersionIdDataSize, 2);
    // One camera is 15 infrared and 15 visible doubles plus two 32-bit identifier words: 120 + 120
    // + 8 = 248.
    EXPECT_EQ(osc::Camera::_nDataSize, 248);

    Old r;
    // A real buffer is passed along with the bad types, so the error has to come from the type
    // check and not from the null check tested further down.
    unsigned char buffer[928] = {};
    // 0 and 17 are the values just outside the valid range, which runs from AllDataOld = 1 to
    // Cam1FilterOld = 16.
    for (auto bad : {BaseDataTypeOld(0), BaseDataTypeOld(17)}) {
        const std::string msg = "invalid base data type";
        EXPECT_TRUE(raises<LineTalkError>([&] { Old::getOffset(bad); }, msg));
        EXPECT_TRUE(raises<LineTalkError>([&] { Old::getPacketSize(bad); }, msg));
        EXPECT_TRUE(raises<LineTalkError>([&] { r.isInitialized(bad); }, msg));
        EXPECT_TRUE(raises<LineTalkError>([&] { r.set(bad, buffer); }, msg));
        EXPECT_TRUE(raises<LineTalkError>([&] { r.get(bad, buffer); }, msg));
    }
    EXPECT_TRUE(raises<LineTalkError>([&] { r.set(osc::VersionIdOld, nullptr); },
                                      "Cannot write an empty array !"));
    EXPECT_TRUE(raises<LineTalkError>([&] { r.get(osc::VersionIdOld, nullptr); },
                                      "Cannot read from an empty array !"));
}

// A new record holds no item, yet it can still be asked for its hardware version and still be
// encoded or streamed. Reading the version id is different: that raises until one has been set or
// read.
TEST(BaseStoredDataOldTest, DefaultRecord)
{
    Old r;
    for (int t = osc::AllDataOld; t <= osc::Cam1FilterOld; ++t)
        EXPECT_FALSE(r.isInitialized(BaseDataTypeOld(t))) << t;
    EXPECT_TRUE(raises<LineTalkError>([&] { r.getVersionId(); }, "version id not initialized"));
    unsigned char product = 0;
    unsigned short hardware = 0;
    r.getHdwVersion(product, hardware);
    EXPECT_EQ(product, 0x61);
    EXPECT_EQ(hardware, 436);
    // The version packet always carries the class version.
    EXPECT_EQ(hexText(encodedOld(r, osc::VersionIdOld, 0xEE)), "03 00");
    // Even an empty record streams six bytes: a flag word with bit 0 set, then the two-byte
    // version 3.
    const std::string stream = samples::streamOf(r);
    EXPECT_EQ(hexText(std::vector<unsigned char>(stream.begin(), stream.end())),
              "01 00 00 00 03 00");
}

TEST(BaseStoredDataOldTest, WholeRecordLayout)
{
    const Old r = samples::fullOldRecord();
    EXPECT_TRUE(r.isInitialized(osc::AllDataOld));
    const auto all = encodedOld(r, osc::AllDataOld, 0xEE);
    // Two bytes of version, then the first infrared value of camera 0 as a little-endian double:
    // 1000.5 is 0x408F440000000000, stored lowest byte first.
    EXPECT_EQ(hexText(all.data(), 10), "03 00 00 00 00 00 00 44 8F 40");  // 1000.5
    // Each identifier word is stored little-endian by itself, so 0x01020304 and 0x05060708 appear
    // as two reversed groups of four.
    EXPECT_EQ(hexText(all.data() + 242, 8), "04 03 02 01 08 07 06 05");
    EXPECT_EQ(hexText(all.data() + 490, 8), "0C 0B 0A 09 10 0F 0E 0D");
    EXPECT_EQ(hexText(all.data() + 546, 4), "A5 CB 3E 67");
    // Three one-byte codes 7, 8 and 9, then three little-endian 16-bit numbers: 00 04 is 1024, 00
    // 03 is 768 and 00 08 is 2048. That makes nine bytes; the tenth belongs to the item but keeps
    // the fill value.
    EXPECT_EQ(hexText(all.data() + 734, 10), "07 08 09 00 04 00 03 00 08 EE");
    // The volume starts at 744 and its ten doubles take 80 bytes, so the sum sits at 824. The
    // values run from -300 in steps of 65: 10 * -300 + 65 * 45 = -75.
    EXPECT_EQ(hexText(all.data() + 824, 8), "00 00 00 00 00 C0 52 C0");  // volume sum -75
    // Same scheme for a filter: 880 + 5 * 8 = 920, and 6 + 7 + 8 + 9 + 10 = 40.
    EXPECT_EQ(hexText(all.data() + 920, 8),
              hexText(LittleEndianBytes().f64(40.0).bytes));  // filter 1 sum
    // An item encoded alone must equal its slice of the whole record. Both sides need the same
    // fill value, or the unwritten byte of the video item would differ.
    for (int t = osc::VersionIdOld; t <= osc::Cam1FilterOld; ++t) {
        const auto type = BaseDataTypeOld(t);
        const auto item = encodedOld(r, type, 0xEE);
        EXPECT_EQ(hexText(all.data() + Old::getOffset(type), item.size()), hexText(item)) << t;
    }

    // The old camera block is items 3, 4 and 5 laid end to end.
    osc::Camera block;
    // The 30 values are the infrared fifteen followed by the visible fifteen, and the two words
    // are the identifier. The block covers bytes 2 to 249 of the record.
    block.params = ramp(30, 1000.5);
    block.first = 0x01020304u;
    block.second = 0x05060708u;
    std::vector<unsigned char> raw(248);
    block.toRawData(raw.data());
    EXPECT_EQ(hexText(raw), hexText(all.data() + 2, 248));
    osc::Camera back;
    back.fromRawData(raw.data());
    samples::expectSameValues(back.params, block.params, "camera block");
    EXPECT_EQ(back.first, block.first);
    EXPECT_EQ(back.second, block.second);

    // Decoding into a new record closes the loop: nothing in the result can come from an earlier
    // state.
    Old decoded;
    auto copy = all;
    decoded.set(osc::AllDataOld, copy.data());
    samples::expectSameOldRecord(decoded, r);
}

// Decoding AllDataOld bypasses the version rules that apply when the volume or a filter is decoded
// singly. The next test shows those rules.
TEST(BaseStoredDataOldTest, WholeRecordDecodeReadsVolumeAndFiltersWhateverTheVersion)
{
    auto all = encodedOld(samples::fullOldRecord(), osc::AllDataOld, 0);
    // The version is little-endian, so changing byte 0 turns 03 00 into 01 00. The sums kept with
    // the volume and filters do not cover the version and still match.
    all[0] = 1;  // version 1
    Old r;
    r.set(osc::AllDataOld, all.data());
    EXPECT_EQ(r.getVersionId(), 1);
    Vector got;
    r.getCalibVolumeParams(got);
    samples::expectSameValues(got, ramp(10, -300.0, 65.0), "volume");
    r.getCam1FilterParams(got);
    samples::expectSameValues(got, ramp(5, 6.0), "filter");
}

// When decoded singly, the volume is read from version 2 on and the filters from version 3 on.
// Below that the item is set to zeros without touching the buffer; in both situations it counts as
// initialized afterwards.
TEST(BaseStoredDataOldTest, VolumeAndFiltersDependOnTheVersion)
{
    // 88 bytes is enough for the largest item used here, the volume. Each double in it is the same
    // non-zero number, so the values can't add up to the stored sum and a decoder that reads them
    // must log an error.
    const std::vector<unsigned char> garbage(88, 0xEE);
    struct Case {
        int version;
        BaseDataTypeOld item;
        bool read;
        const char* log;
    };
    const Case cases[] = {
        {1, osc::CalibVolumeOld, false, nullptr},
        {2, osc::CalibVolumeOld, true, "Bad Calibration Volume retreived, reset to 0"},
        {2, osc::Cam0FilterOld, false, nullptr},
        {3, osc::Cam0FilterOld, true, "Bad Camera 0 filter retreived, reset to 0"},
        {3, osc::Cam1FilterOld, true, "Bad Camera 1 filter retreived, reset to 0"},
    };
    for (const auto& c : cases) {
        Old r;
        // The version has to be in place before set(), because the record's own version id decides
        // whether the buffer is looked at.
        r.setVersionId(static_cast<unsigned short>(c.version));
        auto bytes = garbage;
        // Created inside the loop and before set(), so it holds the messages of this case alone.
        LogCapture log("LineTalk");
        r.set(c.item, bytes.data());
        EXPECT_TRUE(r.isInitialized(c.item)) << c.item;
        Vector got;
        const int n = c.item == osc::CalibVolumeOld ? 10 : 5;
        if (c.item == osc::CalibVolumeOld)
            r.getCalibVolumeParams(got);
        else if (c.item == osc::Cam0FilterOld)
            r.getCam0FilterParams(got);
        else
            r.getCam1FilterParams(got);
        samples::expectSameValues(got, Vector(n), "zeros");
        // The zeros look the same whether the buffer was skipped or rejected; the log tells the
        // two apart. A null log in the table means that no event at all may appear.
        if (c.log) {
            EXPECT_EQ(log.messages(kBaseStoredDataOldTestError), std::vector<std::string>{c.log}) << c.item;
        } else {
            EXPECT_TRUE(log.events().empty()) << "buffer was read: " << c.item;
        }
    }

    // The counterpart with valid data: 1 + 2 + 3 + 4 + 5 = 15 matches the stored sum, so the
    // values are kept as read.
    Old r;
    r.setVersionId(3);
    auto good = LittleEndianBytes().f64s({1, 2, 3, 4, 5}).f64(15.0).bytes;
    r.set(osc::Cam1FilterOld, good.data());
    Vector got;
    r.getCam1FilterParams(got);
    samples::expectSameValues(got, ramp(5, 1.0), "filter read");
}

// Covers the fourteen items that need data. The version item is left out because it can be encoded
// from an empty record, and the whole record is handled after the loop.
TEST(BaseStoredDataOldTest, EncodersRefuseItemsWithoutData)
{
    struct Case {
        BaseDataTypeOld type;
        const char* message;
    };
    const Case cases[] = {
        {osc::Cam0IROld, "camera 0 IR parameters not initialized"},
        {osc::Cam0VisOld, "camera 0 visible parameters not initialized"},
        {osc::Cam1IROld, "camera 1 IR parameters not initialized"},
        {osc::Cam1VisOld, "camera 1 visible parameters not initialized"},
        {osc::Cam0GUIDOld, "camera 0 GUID not initialized"},
        {osc::Cam1GUIDOld, "camera 1 GUID not initialized"},
        {osc::RigidTransfoOld, "rigid transformation parameters not initialized"},
        {osc::LastCalibRTDateOld, "last RT calibration date not initialized"},
        {osc::RigidTransfoCorrectionOld, "rigid transfo correction params not initialized"},
        {osc::TemperatureCorrectionOld, "temperature correction params not initialized"},
        {osc::CamsVideoCfgOld, "video cfg not initialized"},
        {osc::CalibVolumeOld, "calibration volume parameters not initialized"},
        {osc::Cam0FilterOld, "Camera 0 filter parameters not initialized"},
        {osc::Cam1FilterOld, "Camera 1 filter parameters not initialized"},
    };
    const Old r;
    for (const auto& c : cases) {
        std::vector<unsigned char> buffer(Old::getPacketSize(c.type));
        EXPECT_TRUE(raises<LineTalkError>([&] { r.get(c.type, buffer.data()); }, c.message))
            << c.type;
    }

    // The whole record needs each camera's three parts.
    Old fresh;
    // With just the infrared part present, the whole-record encoder reports the camera as a unit
    // and not the absent part by name, unlike the single-item encoders above.
    fresh.setCam0IRParams(ramp(15, 0.0));
    std::vector<unsigned char> buffer(928);
    EXPECT_TRUE(raises<LineTalkError>([&] { fresh.get(osc::AllDataOld, buffer.data()); },
                                      "camera 0 parameters not initialized"));
    // Camera 0 is complete and camera 1 lacks just its identifier, so the encoder gets past the
    // first camera and stops at the second. The other items are absent as well, which shows that
    // the cameras are checked before them.
    Old noCam1;
    noCam1.setCam0Params(ramp(30, 0.0), 1, 2);
    noCam1.setCam1IRParams(ramp(15, 0.0));
    noCam1.setCam1VisParams(ramp(15, 0.0));
    EXPECT_TRUE(raises<LineTalkError>([&] { noCam1.get(osc::AllDataOld, buffer.data()); },
                                      "camera 1 parameters not initialized"));
}

// Every rejected call must leave the record as it was. Setters therefore have to validate before
// they store, and getters raise when their item was never set.
TEST(BaseStoredDataOldTest, TypedAccessChecks)
{
    struct Case {
        const char* what;
        std::function<void(Old&)> call;
        std::string message;
    };
    Vector v;
    uint32_t first, second;
    osc::Date d;
    osc::VideoCfgOld cfg;
    // Several accessors share storage and so share messages: the ROI names report as camera items
    // and getFactoryIRTx reports the rigid transformation. Some getter texts say "params" where
    // the encoder texts say "parameters", so the two sets of messages can't be merged.
    const Case cases[] = {
        {"cam 0 size", [](Old& r) { r.setCam0Params(Vector(29), 1, 2); }, "invalid vector size"},
        {"cam 1 size", [](Old& r) { r.setCam1Params(Vector(15), 1, 2); }, "invalid vector size"},
        {"cam 0 IR size", [](Old& r) { r.setCam0IRParams(Vector(30)); }, "invalid vector size"},
        {"ROI 1 Vis size", [](Old& r) { r.setROI1VisParams(Vector(14)); }, "invalid vector size"},
        {"stereo camera first", [](Old& r) { r.setUserStereoIRParams(2, Vector(3)); },
         "incorrect camId"},
        {"stereo size", [](Old& r) { r.setUserStereoIRParams(1, Vector(3)); },
         "invalid vector size"},
        {"stereo get camera", [&](Old& r) { r.getUserStereoIRParams(2, v); }, "incorrect camId"},
        {"stereo get", [&](Old& r) { r.getUserStereoIRParams(1, v); },
         "camera 1 IR params not initialized"},
        {"tx size", [](Old& r) { r.setRigidTransfoParams(Vector(5)); }, "invalid vector size"},
        {"factory IR tx size", [](Old& r) { r.setFactoryIRTx(Vector(7)); }, "invalid vector size"},
        {"volume size", [](Old& r) { r.setCalibVolumeParams(Vector(9)); }, "invalid vector size"},
        {"filter size", [](Old& r) { r.setCam1FilterParams(Vector(6)); }, "invalid vector size"},
        {"correction size", [](Old& r) { r.setRigidTransfoCorrectionParams(Vector(17)); },
         "invalid vector size"},
        {"temperature size", [](Old& r) { r.setTemperatureCorrectionParams(Vector(4)); },
         "invalid vector size"},
        {"cam 0", [&](Old& r) { r.getCam0Params(v, first, second); },
         "camera 0 params not initialized"},
        {"cam 1", [&](Old& r) { r.getCam1Params(v, first, second); },
         "camera 1 params not initialized"},
        {"cam 0 IR", [&](Old& r) { r.getCam0IRParams(v); }, "camera 0 IR params not initialized"},
        {"cam 1 IR", [&](Old& r) { r.getROI1IRParams(v); }, "camera 1 IR params not initialized"},
        {"cam 0 Vis", [&](Old& r) { r.getROI0VisParams(v); },
         "camera 0 Vis params not initialized"},
        {"cam 1 Vis", [&](Old& r) { r.getCam1VisParams(v); },
         "camera 1 Vis params not initialized"},
        {"GUID 0", [&](Old& r) { r.getCam0GUID(first, second); }, "camera 0 GUID not initialized"},
        {"GUID 1", [&](Old& r) { r.getCam1GUID(first, second); }, "camera 1 GUID not initialized"},
        {"video", [&](Old& r) { r.getCamsVideoCfg(cfg); }, "video cfg not initialized"},
        {"tx", [&](Old& r) { r.getFactoryIRTx(v); }, "rigid transformation params not initialized"},
        {"volume", [&](Old& r) { r.getCalibVolumeParams(v); },
         "calibration volume params not initialized"},
        {"filter 0", [&](Old& r) { r.getCam0FilterParams(v); },
         "Camera 0 filter params not initialized"},
        {"filter 1", [&](Old& r) { r.getCam1FilterParams(v); },
         "Camera 1 filter params not initialized"},
        {"date", [&](Old& r) { r.getLastCalibRTDate(d); },
         "last RT calibration date not initialized"},
        {"correction", [&](Old& r) { r.getRigidTransfoCorrectionParams(v); },
         "rigid transfo correction params not initialized"},
        {"temperature", [&](Old& r) { r.getTemperatureCorrectionParams(v); },
         "temperature correction params not initialized"},
    };
    for (const auto& c : cases) {
        Old r;
        // The streamed form serves as a snapshot. An item stored by mistake would set its flag bit
        // and add its bytes, so a single string comparison finds it.
        const std::string before = samples::streamOf(r);
        EXPECT_TRUE(raises<LineTalkError>([&] { c.call(r); }, c.message)) << c.what;
        EXPECT_EQ(samples::streamOf(r), before) << c.what;
    }
}

// Shows which accessors are views of the same data: Cam, ROI and user stereo names reach the same
// camera items, and the factory infrared name reaches the rigid transformation.
TEST(BaseStoredDataOldTest, CameraParametersSplitIntoInfraredAndVisible)
{
    Old r;
    // The values run from 0.5 to 29.5, so the infrared half ends at 14.5 and the visible half
    // begins at 15.5.
    r.setCam1Params(ramp(30, 0.5), 7, 8);
    Vector got;
    r.getCam1IRParams(got);
    samples::expectSameValues(got, ramp(15, 0.5), "infrared");
    r.getROI1VisParams(got);
    samples::expectSameValues(got, ramp(15, 15.5), "visible");
    uint32_t first = 0, second = 0;
    r.getCam1Params(got, first, second);
    samples::expectSameValues(got, ramp(30, 0.5), "joined");
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(second, 8u);

    // Writing camera 0 through the stereo setter must leave camera 1 alone, which still returns
    // the values set at the start.
    r.setUserStereoIRParams(0, ramp(15, -1.0));
    r.getROI0IRParams(got);
    samples::expectSameValues(got, ramp(15, -1.0), "stereo infrared");
    r.getUserStereoIRParams(1, got);
    samples::expectSameValues(got, ramp(15, 0.5), "stereo infrared camera 1");
    r.setFactoryIRTx(ramp(6, 9.0));
    r.getRigidTransfoParams(got);
    samples::expectSameValues(got, ramp(6, 9.0), "factory IR tx");
}

// The stream is a 32-bit flag word followed by the items whose bits are set. With all fifteen
// items present the word is 0x7FFF and the items add up to the 928 bytes of the whole packet.
TEST(BaseStoredDataOldTest, StreamRoundTrip)
{
    const Old r = samples::fullOldRecord();
    const std::string stream = samples::streamOf(r);
    EXPECT_EQ(stream.size(), 4u + 928u);
    EXPECT_EQ(hexText(reinterpret_cast<const unsigned char*>(stream.data()), 4), "FF 7F 00 00");
    Old back;
    readOld(back, std::vector<unsigned char>(stream.begin(), stream.end()));
    samples::expectSameOldRecord(back, r);
    EXPECT_EQ(samples::streamOf(back), stream);

    // Bits of the word: 0 version, 1 cam 0 IR, 2 cam 1 IR, 3 rigid transformation,
    // 4 temperature, 5 date, 6 video, 7 volume, 8 correction, 9 cam 0 Vis,
    // 10 cam 0 GUID, 11 cam 1 Vis, 12 cam 1 GUID, 13 filter 0, 14 filter 1.
    Old some;
    some.setCam1VisParams(ramp(15, 1.0));
    some.setLastCalibRTDate(samples::date(25, 12, 2009, 14, 37));
    some.setCam0FilterParams(ramp(5, 1.0));
    // The word is 1 + 32 + 2048 + 8192 = 0x2821, written as 21 28 00 00. The items follow in
    // packet order and not in bit order: camera 1's visible values (bit 11) come before the date
    // (bit 5). The filter is followed by its sum, 15.
    LittleEndianBytes expected;
    expected
        .hex("21 28 00 00 03 00")  // bits 0, 5, 11, 13
        .f64s({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        .hex("A5 CB 3E 67")
        .f64s({1, 2, 3, 4, 5})
        .f64(15.0);
    const std::string someStream = samples::streamOf(some);
    EXPECT_EQ(hexText(std::vector<unsigned char>(someStream.begin(), someStream.end())),
              hexText(expected.bytes));
}

// Ties each setter to its own flag bit. For bit 5, for example, the word is 1 | 32 = 0x21, since
// bit 0 for the version is set as well.
TEST(BaseStoredDataOldTest, StreamWordHasOneBitPerItem)
{
    struct Case {
        std::function<void(Old&)> set;
        int bit;
    };
    const Case cases[] = {
        {[](Old& r) { r.setCam0IRParams(Vector(15)); }, 1},
        {[](Old& r) { r.setCam1IRParams(Vector(15)); }, 2},
        {[](Old& r) { r.setRigidTransfoParams(Vector(6)); }, 3},
        {[](Old& r) { r.setTemperatureCorrectionParams(Vector(5)); }, 4},
        {[](Old& r) { r.setLastCalibRTDate(osc::Date()); }, 5},
        {[](Old& r) { r.setCamsVideoCfg(osc::VideoCfgOld()); }, 6},
        {[](Old& r) { r.setCalibVolumeParams(Vector(10)); }, 7},
        {[](Old& r) { r.setRigidTransfoCorrectionParams(Vector(18)); }, 8},
        {[](Old& r) { r.setCam0VisParams(Vector(15)); }, 9},
        {[](Old& r) { r.setCam0GUID(1, 2); }, 10},
        {[](Old& r) { r.setCam1VisParams(Vector(15)); }, 11},
        {[](Old& r) { r.setCam1GUID(1, 2); }, 12},
        {[](Old& r) { r.setCam0FilterParams(Vector(5)); }, 13},
        {[](Old& r) { r.setCam1FilterParams(Vector(5)); }, 14},
    };
    for (const auto& c : cases) {
        Old r;
        // Reading the stream gives the copy a version item holding 3, so the source needs the same
        // one before the two records are compared.
        r.setVersionId(3);
        c.set(r);
        const std::string stream = samples::streamOf(r);
        const uint32_t word = 1u | (1u << c.bit);
        EXPECT_EQ(hexText(reinterpret_cast<const unsigned char*>(stream.data()), 4),
                  hexText(LittleEndianBytes().u32(word).bytes))
            << c.bit;
        Old back;
        readOld(back, std::vector<unsigned char>(stream.begin(), stream.end()));
        samples::expectSameOldRecord(back, r);
    }
}

// In version 1 a camera had a single flag for all its parts. The reader turns that flag into the
// separate infrared, visible and identifier flags before it reads the items, so the byte count
// follows the widened flags.
TEST(BaseStoredDataOldTest, VersionOneStreamWidensItsFlags)
{
    // Bits 0 and 1: the version item holds 1, so camera 0's visible and
    // identifier items follow its infrared one.
    Old r;
    // Bit 1 alone now stands for 30 doubles and two words, 248 bytes. If the flag were not
    // widened, 128 bytes would be left over and readOld would report them.
    readOld(r, LittleEndianBytes()
                   .hex("03 00 00 00 01 00")
                   .f64s(std::vector<double>(30, 2.5))
                   .u32(0xAABBCCDDu)
                   .u32(0x11223344u)
                   .bytes);
    EXPECT_EQ(r.getVersionId(), 1);
    EXPECT_TRUE(r.isInitialized(osc::Cam0IROld));
    EXPECT_TRUE(r.isInitialized(osc::Cam0VisOld));
    EXPECT_TRUE(r.isInitialized(osc::Cam0GUIDOld));
    EXPECT_FALSE(r.isInitialized(osc::Cam1IROld));
    EXPECT_FALSE(r.isInitialized(osc::RigidTransfoCorrectionOld));
    uint32_t first = 0, second = 0;
    r.getCam0GUID(first, second);
    EXPECT_EQ(first, 0xAABBCCDDu);
    EXPECT_EQ(second, 0x11223344u);

    // Bits 0 and 4: the correction item comes with the temperature correction.
    Old c;
    // 0x11 sets bits 0 and 4. The 18 correction values come first in the stream, then the five
    // temperature values, so widening the flag also decides where the temperature data starts.
    readOld(c, LittleEndianBytes()
                   .hex("11 00 00 00 01 00")
                   .f64s(std::vector<double>(18, -1.0))
                   .f64s({20.5, 1, 2, 3, 4})
                   .bytes);
    EXPECT_TRUE(c.isInitialized(osc::RigidTransfoCorrectionOld));
    Vector got;
    c.getTemperatureCorrectionParams(got);
    samples::expectSameValues(got, vec({20.5, 1, 2, 3, 4}), "temperature correction");

    // A version of 11 or more, or none at all, reads as version 1.
    Old eleven;
    // 05 sets bits 0 and 2, and 0B 00 is version 11. Camera 1's flag is widened as in version 1,
    // so 240 bytes of values and two identifier words follow.
    readOld(eleven, LittleEndianBytes().hex("05 00 00 00 0B 00").fill(240, 0).u32(1).u32(2).bytes);
    EXPECT_EQ(eleven.getVersionId(), 1);
    EXPECT_TRUE(eleven.isInitialized(osc::Cam1GUIDOld));
    Old none;
    // 02 sets bit 1 without bit 0, so no version bytes follow and the 248 bytes of camera 0 start
    // right after the word. An identifier of zeros is accepted here, though the migration to the
    // current record refuses it.
    readOld(none, LittleEndianBytes().hex("02 00 00 00").fill(248, 0).bytes);
    EXPECT_EQ(none.getVersionId(), 1);
    EXPECT_TRUE(none.isInitialized(osc::Cam0VisOld));

    // Version 2 keeps the flags as they came.
    Old two;
    // The same word as in the first case, but with version 2 it stands for the 120 infrared bytes
    // alone.
    readOld(two, LittleEndianBytes().hex("03 00 00 00 02 00").fill(120, 0).bytes);
    EXPECT_TRUE(two.isInitialized(osc::Cam0IROld));
    EXPECT_FALSE(two.isInitialized(osc::Cam0VisOld));
}

// 01 80 FF FF is the word 0xFFFF8001: bit 0 and bits 15 to 31. Nothing follows the version, so
// treating one of the high bits as an item would run out of data and fail the read.
TEST(BaseStoredDataOldTest, StreamIgnoresTheTopBitsAndKeepsTheHardware)
{
    Old r;
    // These differ from the defaults 0x61 and 436. The stream doesn't carry the hardware version,
    // and a reader that replaced the record with a new one would lose them.
    r.setHdwVersion(3, 400);
    readOld(r, hexBytes("01 80 FF FF 03 00"));
    for (int t = osc::Cam0IROld; t <= osc::Cam1FilterOld; ++t)
        EXPECT_FALSE(r.isInitialized(BaseDataTypeOld(t))) << t;
    unsigned char product = 0;
    unsigned short hardware = 0;
    r.getHdwVersion(product, hardware);
    EXPECT_EQ(product, 3);
    EXPECT_EQ(hardware, 400);
}

// Reading is all or nothing: a stream that ends early sets the fail state and changes no item,
// even when complete items came before the break.
TEST(BaseStoredDataOldTest, ShortOrFailedStreamLeavesTheRecordAsItWas)
{
    const std::string full = samples::streamOf(samples::fullOldRecord());
    Old start;
    start.setVersionId(2);
    start.setCam0FilterParams(ramp(5, 3.0));
    const std::string before = samples::streamOf(start);
    // The cuts fall at nothing at all, inside the flag word, right after it, right after the
    // version, partway through the items, and one byte before the end.
    for (size_t cut : {size_t(0), size_t(3), size_t(4), size_t(6), size_t(300), full.size() - 1}) {
        Old r = start;
        readOld(r, std::vector<unsigned char>(full.begin(), full.begin() + cut), true);
        EXPECT_EQ(samples::streamOf(r), before) << cut;
        samples::expectSameOldRecord(r, start);
    }
}

// initFrom fills what the old record lacks with zeros, so one old item is enough to make nearly
// all current items initialized.
TEST(BaseStoredDataOldTest, InitFromTemperatureCorrectionOnly)
{
    Old old;
    old.setTemperatureCorrectionParams(vec({20.5, 1.25, -2.5, 3.75, -5.0}));
    Rec r;
    r.initFrom(&old);

    std::vector<BaseDataType> expectedItems;
    // The exceptions are the version, which lies before the start of this loop, the camera
    // identifiers and the video configuration. These stay uninitialized when the old record has
    // nothing for them.
    for (int t = osc::ProductHardwareId; t < osc::TypeSz; ++t)
        if (t != osc::CamGUIDs && t != osc::CamsVideoCfg) expectedItems.push_back(BaseDataType(t));
    EXPECT_EQ(baseStoredDataOldTestItemsHeld(r), expectedItems);

    unsigned char product = 9;
    unsigned short hardware = 9;
    r.getHdwVersion(product, hardware);
    EXPECT_EQ(product, 0);
    EXPECT_EQ(hardware, 0);
    EXPECT_FALSE(r.getFlag(Rec::Flag0));
    Vector got;
    // The old item has five values and the current one four. The first, 20.5, is split off, and
    // the remaining four become the coefficients.
    r.getTemperatureCorrectionParams(got);
    samples::expectSameValues(got, vec({1.25, -2.5, 3.75, -5.0}), "coefficients");
    // With no old transformation the four stored ones get zeros and a default date; the 20.5 of
    // the temperature item doesn't reach them.
    for (bool factory : {true, false})
        for (auto mode : {Rec::IR, Rec::Vis})
            expectTransfo(r, factory, mode, Vector(6), osc::Date(), 0.0, 0.0, "absent tx");
    for (int c = 0; c < 2; ++c)
        for (auto mode : {Rec::IR, Rec::Vis}) {
            r.getFactoryCamParams(got, Rec::CameraId(c), mode);
            samples::expectSameValues(got, Vector(15), "factory");
            r.getUserCamParams(got, Rec::CameraId(c), mode);
            samples::expectSameValues(got, Vector(2), "user");
            r.getCamCCDTempCorrectionParams(got, Rec::CameraId(c), mode);
            samples::expectSameValues(got, Vector(10), "CCD");
        }
    r.getUserCalibVolumeParams(got);
    samples::expectSameValues(got, Vector(10), "volume");
    r.getCamFilterParams(got, Rec::Cam1);
    samples::expectSameValues(got, Vector(5), "filter");
}

// The target starts out full of other values with its compensated flags set, so the checks also
// prove that initFrom overwrites old contents and clears those flags.
TEST(BaseStoredDataOldTest, InitFromWholeOldRecord)
{
    Old old = samples::fullOldRecord();
    Rec r = samples::fullRecord();  // compensated flags set, other values
    r.initFrom(&old);

    const Vector cam0 = ramp(30, 1000.5);
    Vector got;
    r.getFactoryCamParams(got, Rec::Cam0, Rec::IR);
    samples::expectSameValues(got, part(cam0, 0, 15), "cam 0 IR");
    r.getUserCamParams(got, Rec::Cam0, Rec::IR);
    // The user item keeps elements 2 and 3 of the factory fifteen: 1000.5 + 2 = 1002.5 and 1003.5.
    // In the visible half these are elements 17 and 18 of the joined vector, hence 1017.5 and
    // 1018.5.
    samples::expectSameValues(got, vec({1002.5, 1003.5}), "cam 0 IR user");
    r.getFactoryCamParams(got, Rec::Cam0, Rec::Vis);
    samples::expectSameValues(got, part(cam0, 15, 15), "cam 0 Vis");
    r.getUserCamParams(got, Rec::Cam0, Rec::Vis);
    samples::expectSameValues(got, vec({1017.5, 1018.5}), "cam 0 Vis user");
    r.getFactoryCamParams(got, Rec::Cam1, Rec::Vis);
    samples::expectSameValues(got, part(ramp(30, 2000.5), 15, 15), "cam 1 Vis");
    uint32_t first = 0, second = 0;
    r.getCamGUID(first, second, Rec::Cam1);
    EXPECT_EQ(first, 0x090A0B0Cu);
    EXPECT_EQ(second, 0x0D0E0F10u);

    Vector temperature;
    old.getTemperatureCorrectionParams(temperature);
    r.getTemperatureCorrectionParams(got);
    samples::expectSameValues(got, part(temperature, 1, 4), "coefficients");
    // One old transformation feeds all four current ones. The first temperature value, 20.5, goes
    // into both numbers that accompany the date.
    const osc::Date date = samples::date(25, 12, 2009, 14, 37);
    for (bool factory : {true, false})
        for (auto mode : {Rec::IR, Rec::Vis})
            expectTransfo(r, factory, mode, ramp(6, 0.5, -0.25), date, 20.5, 20.5, "tx");

    // The old configuration has codes, resolution and packet size. Pixel sizes are set to zero,
    // and each region of interest becomes the full 1024 by 768 frame starting at 0, 0.
    osc::VideoCfg cfg;
    r.getCamsVideoCfg(cfg);
    EXPECT_EQ(cfg.videoCode0, 7);
    EXPECT_EQ(cfg.videoCode1, 8);
    EXPECT_EQ(cfg.videoCode2, 9);
    EXPECT_EQ(cfg.packetSize, 2048);
    EXPECT_EQ(cfg.xResolution, 1024);
    EXPECT_EQ(cfg.yResolution, 768);
    EXPECT_EQ(cfg.pixelWidth, 0.0);
    EXPECT_EQ(cfg.pixelHeight, 0.0);
    for (const auto& roi : cfg.roi) {
        EXPECT_EQ(roi.xStart, 0);
        EXPECT_EQ(roi.yStart, 0);
        EXPECT_EQ(roi.width, 1024);
        EXPECT_EQ(roi.height, 768);
    }
    r.getUserCalibVolumeParams(got);
    samples::expectSameValues(got, ramp(10, -300.0, 65.0), "volume");
    r.getCamFilterParams(got, Rec::Cam0);
    samples::expectSameValues(got, ramp(5, 1.0), "filter 0");
    r.getCamFilterParams(got, Rec::Cam1);
    samples::expectSameValues(got, ramp(5, 6.0), "filter 1");
    // Not carried over.
    EXPECT_EQ(r.getVersionId(), 5);
    // Starting at 9 makes sure that the zeros are written by the getter.
    unsigned char product = 9;
    unsigned short hardware = 9;
    r.getHdwVersion(product, hardware);
    EXPECT_EQ(product, 0);
    EXPECT_EQ(hardware, 0);

    // The whole old item converts the same way.
    Rec viaItem = samples::fullRecord();
    viaItem.setFromOld(osc::AllDataOld, &old);
    samples::expectSameRecord(viaItem, r);
}

// initFrom is not all or nothing. When it raises, the items converted so far stay in the target,
// so a caller that catches the error is left holding a partly filled record.
TEST(BaseStoredDataOldTest, InitFromStopsAtAnAllZeroIdentifier)
{
    Old old;
    old.setCam0Params(ramp(30, 1.0), 0, 0);
    old.setCam1IRParams(ramp(15, 50.0));
    old.setTemperatureCorrectionParams(ramp(5, 20.0));
    Rec r;
    EXPECT_TRUE(raises<LineTalkError>([&] { r.initFrom(&old); }, "Bad GUID values (all 0) for 0"));
    // What is set shows the order of work: camera 0's parameters and the CCD corrections of both
    // cameras come before the identifier check, camera 1's parameters and the temperature
    // correction after it.
    EXPECT_TRUE(r.isInitialized(osc::FactoryCam0Vis));
    EXPECT_TRUE(r.isInitialized(osc::Cam1VisCCDTempCorrection));
    EXPECT_FALSE(r.isInitialized(osc::FactoryCam1IR));
    EXPECT_FALSE(r.isInitialized(osc::TemperatureCorrection));
}

// The order of calls matters. The date and the first temperature value are kept aside without
// marking a transformation as initialized, and the rigid transformation then picks them up.
TEST(BaseStoredDataOldTest, SetFromOldDateThenRigidTransformation)
{
    Old old = samples::fullOldRecord();
    Rec r;
    r.setFromOld(osc::LastCalibRTDateOld, &old);
    EXPECT_TRUE(baseStoredDataOldTestItemsHeld(r).empty());
    r.setFromOld(osc::TemperatureCorrectionOld, &old);
    EXPECT_EQ(baseStoredDataOldTestItemsHeld(r), std::vector<BaseDataType>{osc::TemperatureCorrection});
    // Converted singly, the transformation fills the infrared pair and not the visible one, and
    // just the first of the two numbers is 20.5. initFrom fills all four and both numbers.
    r.setFromOld(osc::RigidTransfoOld, &old);
    EXPECT_EQ(baseStoredDataOldTestItemsHeld(r),
              (std::vector<BaseDataType>{osc::TemperatureCorrection, osc::FactoryRigidTransfoIR,
                                         osc::UserRigidTransfoIR}));
    const osc::Date date = samples::date(25, 12, 2009, 14, 37);
    expectTransfo(r, true, Rec::IR, ramp(6, 0.5, -0.25), date, 20.5, 0.0, "factory IR");
    expectTransfo(r, false, Rec::IR, ramp(6, 0.5, -0.25), date, 20.5, 0.0, "user IR");

    // The transformation takes what the factory infrared one holds, and clears
    // the compensated flag.
    Rec held;
    held.setFactoryRigidTransfoParams(Vector(6), samples::date(1, 2, 2003, 4, 5), 7.5, 8.5, true,
                                      Rec::IR);
    held.setUserRigidTransfoParams(Vector(6), osc::Date(), 0, 0, true, Rec::IR);
    held.setFromOld(osc::RigidTransfoOld, &old);
    expectTransfo(held, true, Rec::IR, ramp(6, 0.5, -0.25), samples::date(1, 2, 2003, 4, 5), 7.5,
                  8.5, "factory IR held");
    expectTransfo(held, false, Rec::IR, ramp(6, 0.5, -0.25), samples::date(1, 2, 2003, 4, 5), 7.5,
                  8.5, "user IR held");
}

// Each case starts from an empty record, so the list is exactly what one old item produces. A
// camera's parameter item yields a factory and a user item; the version and the rigid
// transformation correction yield nothing.
TEST(BaseStoredDataOldTest, SetFromOldItemByItem)
{
    Old old = samples::fullOldRecord();
    struct Case {
        BaseDataTypeOld item;
        std::vector<BaseDataType> items;
    };
    const Case cases[] = {
        {osc::VersionIdOld, {}},
        {osc::RigidTransfoCorrectionOld, {}},
        {osc::Cam1VisOld, {osc::FactoryCam1Vis, osc::UserCam1Vis}},
        {osc::Cam0IROld, {osc::FactoryCam0IR, osc::UserCam0IR}},
        {osc::Cam1GUIDOld, {}},  // camera 0 still has no identifier
        {osc::CamsVideoCfgOld, {osc::CamsVideoCfg}},
        {osc::CalibVolumeOld, {osc::CalibVolume}},
        {osc::Cam1FilterOld, {osc::Cam1Filter}},
    };
    for (const auto& c : cases) {
        Rec r;
        r.setFromOld(c.item, &old);
        EXPECT_EQ(baseStoredDataOldTestItemsHeld(r), c.items) << c.item;
    }
    Rec r;
    r.setFromOld(osc::Cam1VisOld, &old);
    Vector got;
    r.getUserCamParams(got, Rec::Cam1, Rec::Vis);
    samples::expectSameValues(got, vec({2017.5, 2018.5}), "user cam 1 Vis");
    // One identifier can be read back by camera as soon as it is converted, but the CamGUIDs item
    // counts as initialized only when both cameras have theirs.
    r.setFromOld(osc::Cam1GUIDOld, &old);
    uint32_t first = 0, second = 0;
    r.getCamGUID(first, second, Rec::Cam1);
    EXPECT_EQ(first, 0x090A0B0Cu);
    r.setFromOld(osc::Cam0GUIDOld, &old);
    EXPECT_TRUE(r.isInitialized(osc::CamGUIDs));
}

// setFromOld treats an unusable request as a no-op, in contrast to the old record's own methods,
// which raise for types 0 and 17. The target begins full, so clearing or zeroing an item would
// show up.
TEST(BaseStoredDataOldTest, SetFromOldIgnoresBadItemsNullRecordsAndAbsentItems)
{
    Old old = samples::fullOldRecord();
    Old empty;
    const Rec start = samples::fullRecord();
    const std::string before = samples::streamOf(start);
    Rec r = start;
    r.setFromOld(17, &old);
    r.setFromOld(0, &old);
    r.setFromOld(-1, &old);
    r.setFromOld(osc::Cam0IROld, nullptr);
    // An item the old record lacks is skipped here and the current value survives; converting
    // singly does not fill in zeros.
    r.setFromOld(osc::Cam0IROld, &empty);
    r.setFromOld(osc::AllDataOld, &empty);
    r.initFrom(nullptr);
    EXPECT_EQ(samples::streamOf(r), before);
    samples::expectSameRecord(r, start);
}
