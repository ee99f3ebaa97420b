/*
 * Drives SensorDataV2Coder over the memory image of one camera and checks which packets it reads
 * or writes, in what order, and how an operation ends. The memory has 4-byte size entries below
 * byte 84, followed by numbered categories whose places depend on the version. The coder keeps a
 * queue with one handler call open at a time: each answer starts the next call, and the end is one
 * 'r' or 's' event. The version and the stereo camera id decide which categories take part, so a
 * save of the description needs that id first. Helpers turn recorded offsets back into categories
 * or packet lists.
 */
#include "sensor/SensorDataV2Coder.h"

#include <log4cplus/loglevel.h>
#include <time.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "correction/residual_mesh/RegularMesh.h"
#include "platform/timekeep/Clock.h"
#include "platform/timekeep/WallClock.h"
#include "sensor/RawDataEncoding.h"
#include "sensor/tests/V2MemoryImages.h"
#include "testing/CoderResults.h"
#include "testing/MemoryDataHandler.h"
#include "testing/MeshTestValues.h"

namespace {

using boost::posix_time::time_from_string;
using talvik::SensorDataV2Coder;
using testsupport::LogCapture;
using testsupport::MemoryDataHandler;
using testsupport::raises;

// Errors recorded too, as 'e'.
struct Results : testsupport::CoderResults {
    // Tests compare whole event lists, so a failure that called onError besides its 'r' or 's'
    // event would show up as an extra 'e'.
    void onError() override { events.emplace_back('e', true); }
};

boost::shared_ptr<rc::RegularMesh> meshOf(double scale, std::uint32_t cols = 5)
{
    // The field is scale * (u - v) / 2448, so scale 1 gives 1 at u = 2448, v = 0. withMeshes and
    // cameraData give U and V different column counts, which makes swapped meshes noticeable.
    const std::shared_ptr<rc::RegularMesh> m = testsupport::fieldMesh(
        2448, 2048, cols, 4, [scale](double u, double v) { return scale * (u - v) / 2448; });
    return testsupport::boostMesh(m);
}

// A coder wired to a handler over a memory, with result callbacks.
struct Rig {
    boost::shared_ptr<MemoryDataHandler> handler;
    SensorDataV2Coder coder;
    boost::shared_ptr<Results> results{new Results};

    // The default memory is all zero, which suits tests that save first; a successful read needs
    // an image.
    explicit Rig(std::vector<unsigned char> memory = std::vector<unsigned char>(v2mem::kMemorySize),
                 bool hold = false)
        : handler(new MemoryDataHandler(std::move(memory)))
    {
        handler->holdAnswers = hold;
        coder.setDataHandler(handler);
        handler->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
        coder.setCB(results);
    }
    void finish() { handler->releaseAll(); }
    std::vector<int> readCategories(bool longModel) const
    {
        // Offsets 1 to 83 are size entries, 4 bytes for each category, and are shown as -100 minus
        // the category: 80 / 4 = 20 gives -120. Offset 0 is kept out of that range because the
        // version packet lies there. longModel selects the offsets of version 9, where category 15
        // is 8 bytes longer.
        std::vector<int> out;
        for (const auto& c : handler->calls)
            if (!c.save)
                out.push_back(c.offset < 84 && c.offset > 0
                                  ? -100 - int(c.offset / 4)
                                  : v2mem::categoryAt(c.offset, longModel));
        return out;
    }
};

v2mem::Values withMeshes(unsigned version = 9)
{
    v2mem::Values v;
    v.version = version;
    talvik::toRawData(meshOf(1.0), meshOf(-2.0, 6), v.meshes);
    return v;
}

TEST(SensorDataV2Coder, FreshCoderReadsCameraZeroInOrderAndDecodesEveryCategory)
{
    const v2mem::Values v = withMeshes();
    Rig rig(v2mem::image(v));
    rig.coder.readAll();
    ASSERT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'r', true}}));
    // -120: the size entry of category 20 (bytes 80 to 83).
    EXPECT_EQ(rig.readCategories(true),
              (std::vector<int>{0,  4, 1, 2, 10, 11, 12, 13, 14, 15,   16,
                                17, 3, 5, 8, 6,  18, 7,  9,  19, -120, 20}));
    EXPECT_EQ(rig.handler->calls.back().size, v.meshes.size());
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_None);
    EXPECT_EQ(rig.coder.getInputVersion(), 9u);
    EXPECT_EQ(rig.coder.getStereoCamId(), su::Camera0);

    const SensorDesc& d = rig.coder.getSensorDescription();
    EXPECT_EQ(d.getProduct(), 4);
    EXPECT_EQ(d.getHdwVersion(), 0x21);
    EXPECT_EQ(d.getId(), 0xCAFE1234u);
    // The memory of camera 0 holds the GUID of the other camera, so it appears at index 1. In a
    // camera 1 memory the same category fills index 0.
    EXPECT_EQ(d.getCamGuid(CamIdx1).get<0>(), 0x11111111u);
    EXPECT_EQ(d.getCamGuid(CamIdx1).get<1>(), 0x22222222u);
    EXPECT_EQ(d.getFactoryTx()[5], 1.5);
    EXPECT_EQ(d.getFactoryTxDate(), time_from_string("2019-07-14 09:30:00"));
    EXPECT_EQ(d.getFactoryTxCamTemperature(CamIdx1), 22.5);
    EXPECT_TRUE(d.isFactoryTxTempCompensated());
    EXPECT_EQ(d.getUserTx()[0], -0.75);
    EXPECT_EQ(d.getUserTxDate(), time_from_string("2023-11-02 17:05:00"));
    EXPECT_FALSE(d.isUserTxTempCompensated());
    EXPECT_EQ(d.getCalibVolume()[9], 1000.0);
    EXPECT_EQ(d.getFlags().to_ulong(), 0x80000001u);
    EXPECT_EQ(d.getTemperatureConversion().get<1>(), -3.0);
    EXPECT_DOUBLE_EQ(d.getTemperature3DModel()[10], 0.11);
    EXPECT_EQ(d.getLastUserAccess(), time_from_string("2024-03-02 10:11:00"));
    EXPECT_EQ(d.getTrajectoryChecksum(), 0xABCD);

    const CamData& c = rig.coder.getCameraData(CamIdx1);  // its camera, whatever the index
    EXPECT_EQ(c.getVideoCfg().getPacketSizeDual(), 1600);
    EXPECT_EQ(c.getVideoCfg().getPixelHeight(), 3.5e-3);
    EXPECT_EQ(c.getVideoCfg().getROIHeight(), 768);
    EXPECT_EQ(c.getFactoryCamCorr()[14], 22.5);
    EXPECT_EQ(c.getUserCamParam().get<0>(), 1224.5);
    EXPECT_EQ(c.getFilter()[4], -2.5);
    EXPECT_EQ(c.getStrobeFlashDuration(), 250);
    EXPECT_TRUE(rig.coder.wereResidualLoaded());
    ASSERT_TRUE(c.getResidualMeshU() && c.getResidualMeshV());
    EXPECT_EQ(c.getResidualMeshV()->getNbCol(), 6u);
}

TEST(SensorDataV2Coder, CameraOneAndOldVersionsReadTheirOwnCategories)
{
    v2mem::Values v = withMeshes(8);
    v.stereoId = 1;
    Rig rig(v2mem::image(v));
    rig.coder.readAll();
    // A camera 1 memory has no sensor-wide categories, so 1, 2, 10 to 14, 16 and 17 are skipped.
    // Category 15 is read here because in version 8 it is the camera's CCD correction; in version
    // 9 it is the sensor's temperature model.
    EXPECT_EQ(rig.readCategories(false),
              (std::vector<int>{0, 4, 3, 5, 8, 6, 18, 7, 9, 15, 19, -120, 20}));
    EXPECT_EQ(rig.coder.getSensorDescription().getCamGuid(CamIdx0).get<0>(), 0x11111111u);
    EXPECT_DOUBLE_EQ(rig.coder.getCameraData(CamIdx0).getCCDTemperatureCorr()[9], 0.1);
    EXPECT_EQ(rig.results->events.back(), std::make_pair('r', true));
}

TEST(SensorDataV2Coder, AnswersLaterGiveTheSameRead)
{
    const v2mem::Values v = withMeshes();
    Rig now(v2mem::image(v));
    Rig later(v2mem::image(v), true);
    now.coder.readAll();
    later.coder.readAll();
    EXPECT_TRUE(later.results->events.empty());
    EXPECT_EQ(later.handler->pending(), 1u);  // one handler call at a time
    // The answer itself starts the next read, so one call is open again as soon as this one is
    // done.
    later.handler->releaseOne();
    EXPECT_EQ(later.handler->pending(), 1u);
    later.finish();
    EXPECT_EQ(later.results->events, now.results->events);
    EXPECT_EQ(later.readCategories(true), now.readCategories(true));
    EXPECT_EQ(later.coder.getCameraData(CamIdx0).getResidualsChecksum(),
              now.coder.getCameraData(CamIdx0).getResidualsChecksum());
}

TEST(SensorDataV2Coder, KnownResidualsAndEarlierReadsAreNotReadAgain)
{
    const v2mem::Values fresh = withMeshes();
    CamData known;
    known.setResidualMeshU(meshOf(3.0));
    known.setResidualMeshV(meshOf(4.0));
    v2mem::Values v = fresh;
    // The stored checksum is that of the known meshes, while the image holds different ones.
    // Getting the known meshes back therefore shows that the mesh packet was skipped on the
    // strength of the checksum.
    v.resChecksum = known.getResidualsChecksum();
    Rig rig(v2mem::image(v));
    rig.coder.setStereoCamId(su::Camera0);
    rig.coder.setKnownResiduals(known);
    rig.coder.readAll();
    // Category 4 is missing because the stereo camera id was set beforehand; the size entry and
    // category 20 are missing because the meshes are known.
    EXPECT_EQ(rig.readCategories(true), (std::vector<int>{0, 1, 2, 10, 11, 12, 13, 14, 15, 16, 17,
                                                          3, 5, 8, 6, 18, 7, 9, 19}));
    EXPECT_FALSE(rig.coder.wereResidualLoaded());
    EXPECT_EQ(rig.coder.getCameraData(CamIdx0).getResidualMeshU(), known.getResidualMeshU());

    const std::size_t calls = rig.handler->calls.size();
    // Everything is already there, so the second read makes no handler call. It still reports its
    // end, so a caller waiting for the callback is not left hanging.
    rig.coder.readAll();
    EXPECT_EQ(rig.handler->calls.size(), calls);
    EXPECT_EQ(rig.results->events.size(), 2u);
    EXPECT_EQ(rig.results->events.back(), std::make_pair('r', true));
}

TEST(SensorDataV2Coder, VersionFiveEndsWithBadVersionAfterTheStereoId)
{
    v2mem::Values v;
    v.version = 5;
    Rig rig(v2mem::image(v));
    LogCapture log("Sensor");
    rig.coder.readAll();
    // The stereo id is still read before the version is judged; the read then stops, as only
    // versions from 6 on are decoded.
    EXPECT_EQ(rig.readCategories(false), (std::vector<int>{0, 4}));
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_BadVersion);
    EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'r', false}}));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "SensorDataV2Coder::onDataRed(): invalid version id (equals to 5; >=6 "
                        "expected)"));
}

TEST(SensorDataV2Coder, BadCheckWordsEndTheReadExceptForCameraParameters)
{
    const v2mem::Values v = withMeshes();
    const auto at = v2mem::offsets(true);
    struct Case {
        int category;
        bool fails;
    };
    // Categories 7 to 9 are the exception: a mismatch there neither stops the read nor turns its
    // result false.
    for (const Case& c : {Case{6, true}, Case{10, true}, Case{11, true}, Case{12, true},
                          Case{13, true}, Case{14, true}, Case{15, true}, Case{16, true},
                          Case{7, false}, Case{8, false}, Case{9, false}}) {
        SCOPED_TRACE(c.category);
        std::vector<unsigned char> mem = v2mem::image(v);
        // Flipping one bit makes the packet and its check word disagree whatever the byte was,
        // while a fixed value might happen to equal it.
        mem[at.at(c.category) + 1] ^= 0x04;
        Rig rig(mem);
        LogCapture log("Sensor");
        rig.coder.readAll();
        ASSERT_EQ(rig.results->events.size(), 1u);
        EXPECT_EQ(rig.results->events[0].second, !c.fails);
        if (!c.fails) continue;
        EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_DecodeFailed);
        EXPECT_EQ(rig.readCategories(true).back(), c.category);  // nothing after it
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "SensorDataV2Coder::onDataRed(): Could not decode stream"));
    }
}

TEST(SensorDataV2Coder, DamagedMeshesAndSizesEndTheReadWithoutCrash)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    // Byte 707 lies inside the mesh packet, which starts at 677. The size entry of category 20 is
    // bytes 80 to 83, low byte first: 0x7F in byte 83 asks for at least 0x7F000000 bytes, and 2 in
    // byte 82 for at least 131072. Byte 92 is the stereo camera id, for which 0 and 1 are in use.
    const std::vector<Case> cases = {
        {"mesh bytes", [](std::vector<unsigned char>& m) { m[677 + 30] ^= 0xFF; }},
        {"huge size entry", [](std::vector<unsigned char>& m) { m[83] = 0x7F; }},
        {"size past memory", [](std::vector<unsigned char>& m) { m[82] = 0x02; }},
        {"stereo id", [](std::vector<unsigned char>& m) { m[92] = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> mem = v2mem::image(withMeshes());
        c.damage(mem);
        Rig rig(mem);
        rig.coder.readAll();
        ASSERT_EQ(rig.results->events.size(), 1u);
        EXPECT_FALSE(rig.results->events[0].second);
        EXPECT_NE(rig.coder.getError(), SensorDataCoder::DCE_None);
        // The flag stays false after a failed read, so a caller that looks at it does not take
        // damaged meshes for loaded ones.
        EXPECT_FALSE(rig.coder.wereResidualLoaded());
    }
}

TEST(SensorDataV2Coder, HandlerFailureOnTheVersionMakesItUnknown)
{
    Rig rig(v2mem::image(v2mem::Values()));
    rig.handler->failingCalls = {0};
    rig.coder.readAll();
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);
    EXPECT_EQ(rig.coder.getInputVersion(), 0xFFFFFFFFu);
    EXPECT_EQ(rig.coder.getOutputVersion(), 0xFFFFFFFFu);
    EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'r', false}}));
    // A fresh coder can save camera data without a read. The failed version read takes that away:
    // with no output version there is no layout to write, so the save throws.
    EXPECT_TRUE(raises([&] { rig.coder.save(CamIdx0, CamData()); },
                       "SensorDataV2Coder::save(CamData): version unknown "));
}

TEST(SensorDataV2Coder, NewAccessDateIsWrittenBeforeTheRemainingReads)
{
    timekeep::ManualClock clock;
    timekeep::FixedWallTime wall(
        std::chrono::system_clock::from_time_t(1735732830));  // 2025-01-01 12:00:30
    Rig rig(v2mem::image(v2mem::Values()));
    rig.coder.doUpdateLastAccessOnRead(true);
    rig.coder.readAll();
    const auto& calls = rig.handler->calls;
    // Finds the first write, so that its neighbours can be checked by position. The assertion
    // keeps i + 2 inside the list, and i is above 0 because the read of the version comes first.
    std::size_t i = 0;
    while (i < calls.size() && !calls[i].save) ++i;
    ASSERT_LT(i + 2, calls.size());
    EXPECT_EQ(calls[i - 1].offset, 663u);  // the read of category 16
    EXPECT_EQ(calls[i].offset, 663u);
    EXPECT_EQ(calls[i].size, 8u);
    // Category 16 has its entry at 4 * 16 = 64.
    EXPECT_EQ(calls[i + 1].offset, 64u);   // its size entry
    EXPECT_EQ(calls[i + 2].offset, 671u);  // then the reads go on
    EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'r', true}}));
    // The coder goes on showing the date found in the memory, that is, the access before this one.
    // Only the memory has the new date.
    EXPECT_EQ(rig.coder.getSensorDescription().getLastUserAccess(),
              time_from_string("2024-03-02 10:11:00"));
    // The year 2025 is 0x07E9, low byte first, followed by month, day, hour and minute; the 30
    // seconds are dropped. The hour is 12, so the stored date is in UTC.
    EXPECT_EQ(testsupport::hexText(rig.handler->memory.data() + 663, 6), "E9 07 01 01 0C 00");
}

TEST(SensorDataV2Coder, AFailedAccessDateWriteEndsTheReadWithItsCallback)
{
    timekeep::ManualClock clock;
    timekeep::FixedWallTime wall(std::chrono::system_clock::from_time_t(1735732830));
    Rig rig(v2mem::image(v2mem::Values()));
    rig.coder.doUpdateLastAccessOnRead(true);
    // The reads of 0, 4, 1, 2 and 10 to 16 are calls 0 to 10, which makes the write call 11. A
    // change in the read order before category 16 would move this number.
    rig.handler->failingCalls = {11};  // the write after the read of 16
    rig.coder.readAll();
    ASSERT_TRUE(rig.handler->calls[11].save);
    // The write is part of the read, so its failure is reported as 'r' and no 's' event appears.
    EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'r', false}}));
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);
}

// Saves of one coder, each packet once, with its size entry right after it.
struct SaveRecord {
    std::vector<unsigned long> data;   // packet offsets in order
    std::vector<unsigned long> sizes;  // size entries in order
};

// Splits the saves by offset. Offset 0 is the version packet and counts as data, although it lies
// below 84. For an entry the call just before must be a save at 86 or higher, so two entries in a
// row, or an entry after a read, fail the test.
SaveRecord savesOf(const MemoryDataHandler& h)
{
    SaveRecord r;
    for (std::size_t i = 0; i < h.calls.size(); ++i) {
        const auto& c = h.calls[i];
        if (!c.save) continue;
        if (c.offset != 0 && c.offset < 84) {
            r.sizes.push_back(c.offset);
            EXPECT_EQ(c.size, 4u);
            EXPECT_TRUE(i > 0 && h.calls[i - 1].save && h.calls[i - 1].offset >= 86);
        } else {
            r.data.push_back(c.offset);
        }
    }
    return r;
}

// The scale tells two cameras apart in the written bytes: scale 1 gives a strobe duration of 100,
// scale 2 gives 200. V has 7 columns and the opposite sign of U, so swapped meshes would not
// compare equal.
CamData cameraData(double scale, bool meshes = true)
{
    CamData c;
    VideoCamCfg cfg;
    cfg.setVersion(2);
    cfg.setPacketSizeSingle(static_cast<unsigned short>(400 * scale));
    cfg.setPacketSizeDual(static_cast<unsigned short>(800 * scale));
    cfg.setXResolution(2448);
    cfg.setYResolution(2048);
    cfg.setPixelWidth(3.45e-3);
    cfg.setPixelHeight(3.45e-3);
    cfg.setROIXStart(static_cast<unsigned short>(4 * scale));
    cfg.setROIYStart(8);
    cfg.setROIWidth(2000);
    cfg.setROIHeight(1800);
    c.setVideoCfg(cfg);
    CamData::Params p;
    for (int i = 0; i < 15; ++i) p[i] = scale * (i - 7.5);
    c.setFactoryCamCorr(p);
    c.setUserCamParam(CamData::Pair(1200 * scale, 1000 * scale));
    c.setFilter({{scale, 2 * scale, 3, 4, 5}});
    boost::array<double, 10> ccd;
    for (int i = 0; i < 10; ++i) ccd[i] = scale / (i + 1);
    c.setCCDTemperatureCorr(ccd);
    c.setStrobeFlashDuration(static_cast<unsigned short>(100 * scale));
    if (meshes) {
        c.setResidualMeshU(meshOf(scale));
        c.setResidualMeshV(meshOf(-scale, 7));
    }
    return c;
}

SensorDesc description()
{
    SensorDesc d;
    d.setProduct(2);
    d.setHdwVersion(0x31);
    d.setId(777);
    d.setCamGuid(CamIdx0, SensorDesc::GuidPair(0x00C0FFEE, 0x1));
    d.setCamGuid(CamIdx1, SensorDesc::GuidPair(0x00BEEF00, 0x2));
    d.setFlags(std::bitset<32>(0x3));
    d.setTemperatureConversion(boost::tuples::tuple<double, double>(0.5, 1.5));
    d.setFactoryTx({{1, 2, 3, 4, 5, 6}});
    d.setFactoryTxDate(time_from_string("2018-01-02 03:04:00"));
    d.setFactoryTxTemperatures(20.25, 20.75);
    d.setFactoryTxTempCompensated(true);
    boost::array<double, 11> model;
    for (int i = 0; i < 11; ++i) model[i] = 0.125 * i;
    d.set3DTemperatureCorr(model);
    d.setUserTx({{-1, -2, -3, -4, -5, -6}});
    d.setUserTxDate(time_from_string("2022-05-06 07:08:00"));
    d.setUserTxTemperatures(25.5, 26.5);
    d.setUserTxTempCompensated(true);
    boost::array<double, 10> volume;
    for (int i = 0; i < 10; ++i) volume[i] = 50.0 * i;
    d.setCalibVolume(volume);
    d.setTrajectoryCheksum(0x5A5A);
    // A full minute, because the stored access date has no seconds; with seconds the comparison
    // after a round trip would fail.
    d.setLastUserAccess(time_from_string("2024-12-24 18:30:00"));
    return d;
}

TEST(SensorDataV2Coder, SavedPacketsLieAtTheirOffsetsWithSizeEntries)
{
    struct Case {
        unsigned short version;
        std::vector<unsigned long> data;
    };
    // In version 9 category 15 takes 90 bytes from 573, which puts category 16 at 663; in version
    // 8 it takes 82, which puts it at 655. Version 8 writes 573 among the camera's packets,
    // version 9 among the sensor's. Version 6 has no packets at 663 and 665, yet 667 and 669 stay
    // in place.
    const std::vector<Case> cases = {
        {9, {663, 86,  87, 321, 394, 467, 671, 549, 555, 573, 88,
             93,  261, 0,  92,  101, 673, 139, 279, 675, 677}},
        {8, {655, 86, 87, 321, 394, 467, 663, 549, 555, 88, 93,
             261, 0,  92, 101, 665, 139, 279, 573, 667, 669}},
        {6,
         {655, 86, 87, 321, 394, 467, 549, 555, 88, 93, 261, 0, 92, 101, 139, 279, 573, 667, 669}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Rig rig;
        // This coder has read nothing, so the camera has to be set by hand before a save of
        // everything.
        rig.coder.setStereoCamId(su::Camera0);
        rig.coder.setOutputVersion(c.version);
        const CamData cam0 = cameraData(1.0);
        rig.coder.save(description(), cam0, cameraData(2.0));
        EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'s', true}}));
        const SaveRecord r = savesOf(*rig.handler);
        EXPECT_EQ(r.data, c.data);
        ASSERT_FALSE(r.sizes.empty());
        EXPECT_EQ(r.sizes.back(), 80u);
        // The size entry of category 20 holds the packet's length.
        talvik::Bytes packed;
        // Packing the meshes separately gives the expected length without using the coder's own
        // output.
        talvik::toRawData(cam0.getResidualMeshU(), cam0.getResidualMeshV(), packed);
        const auto& m = rig.handler->memory;
        EXPECT_EQ(m[80] | (m[81] << 8) | (m[82] << 16) | (m[83] << 24), int(packed.size()));
        EXPECT_EQ(m[0], c.version);
        // Version 9 stores 11 values of 8 bytes plus 2 bytes, 90 in all; older versions store 10
        // values, 82 in all. Byte 60 is the low byte of the entry of category 15.
        const unsigned long ccdOrModel = c.version > 8 ? 90 : 82;
        EXPECT_EQ(m[60], ccdOrModel);
    }
}

TEST(SensorDataV2Coder, CameraOneMemoryHoldsNoSensorCategories)
{
    Rig rig;
    rig.coder.setStereoCamId(su::Camera1);
    // Both cameras are passed, and the stereo camera id selects the one that is written.
    rig.coder.save(description(), cameraData(1.0), cameraData(2.0));
    EXPECT_EQ(savesOf(*rig.handler).data,
              (std::vector<unsigned long>{88, 93, 261, 0, 92, 101, 673, 139, 279, 675, 677}));
    // The other camera's GUID is camera 0's; the data used is camera 1's.
    const auto& m = rig.handler->memory;
    // 0xEE is the low byte of 0x00C0FFEE, where camera 1's own GUID would give 0x00. The strobe
    // duration at 673 is 200, where camera 0's data would give 100.
    EXPECT_EQ(m[93], 0xEE);
    EXPECT_EQ(m[673], 200);
}

TEST(SensorDataV2Coder, SavesRefuseBeforeAnythingIsQueued)
{
    SensorDataV2Coder bare;
    EXPECT_TRUE(
        raises([&] { bare.readAll(); }, "SensorDataV2Coder::readAll: no DH pointer defined!"));
    EXPECT_TRUE(raises([&] { bare.save(SensorDesc()); },
                       "SensorDataV2Coder::save(SensorDesc): no DH pointer defined!"));
    EXPECT_TRUE(raises([&] { bare.getStereoCamId(); }, "stereo cam id not initialized"));
    EXPECT_TRUE(raises([&] { bare.setOutputVersion(10); },
                       "SensorDataV2Coder::setOutputVersion() unhandled version : 10"));

    Rig rig;
    // What a description save writes depends on whose memory it is, so it is refused until the
    // camera is known.
    EXPECT_TRUE(raises([&] { rig.coder.save(SensorDesc()); }, "stereo cam id is not defined"));
    EXPECT_TRUE(raises([&] { rig.coder.save(SensorDesc(), CamData(), CamData()); },
                       "stereo cam id is not initialized"));
    // With the stereo id not defined any camera index is written.
    rig.coder.save(CamIdx1, cameraData(1.0));
    EXPECT_EQ(rig.results->events.back(), std::make_pair('s', true));

    Rig cam0;
    cam0.coder.setStereoCamId(su::Camera0);
    EXPECT_TRUE(raises([&] { cam0.coder.save(CamIdx1, CamData()); },
                       "SensorDataV2Coder::save(CamData): camera idx different from current "
                       "stereo camera id"));
    EXPECT_TRUE(cam0.handler->calls.empty());

    Rig busy(std::vector<unsigned char>(v2mem::kMemorySize), true);
    busy.coder.setStereoCamId(su::Camera0);
    busy.coder.save(CamIdx0, CamData());
    // The message names readVersion for readAll and for saveUserTx alike, so the text does not
    // tell which call was refused.
    EXPECT_TRUE(raises([&] { busy.coder.readAll(); },
                       "SensorDataV2Coder::readVersion: read/write operation is ongoing "));
    EXPECT_TRUE(raises([&] { busy.coder.saveUserTx({}, 0, 0, {}, false, {}, {}, 0); },
                       "SensorDataV2Coder::readVersion: read/write operation is ongoing "));
    busy.finish();
    // The refused calls leave the running save alone, which still ends with its one event.
    EXPECT_EQ(busy.results->events, (std::vector<std::pair<char, bool>>{{'s', true}}));
}

TEST(SensorDataV2Coder, CodingFailuresEndTheSaveWithCodeFailed)
{
    // Without held answers a failure happens inside the save call; with them a later packet is
    // coded while an earlier one is being answered. The outcome must be the same both ways.
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold);
        {
            Rig rig(std::vector<unsigned char>(v2mem::kMemorySize), hold);
            rig.coder.setStereoCamId(su::Camera0);
            // Version 5 can be set, but coding with it fails. That failure comes through the
            // callback and the error code, not as an exception, and before any handler call.
            rig.coder.setOutputVersion(5);
            LogCapture log("Sensor");
            rig.coder.save(CamIdx0, cameraData(1.0));
            rig.finish();
            EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_CodeFailed);
            EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'s', false}}));
            EXPECT_TRUE(rig.handler->calls.empty());
            EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                                "SensorDataV2Coder::save(CamData): Could not code stream"));
            EXPECT_TRUE(log.contains("SensorDataV2Coder::save(CamData): incorrect version 5"));
        }
        {
            // U without V fails when category 20 is coded, late in the save.
            Rig rig(std::vector<unsigned char>(v2mem::kMemorySize), hold);
            rig.coder.setStereoCamId(su::Camera0);
            CamData broken = cameraData(1.0);
            // Camera data with neither mesh can be saved, as a plain CamData() is in other tests;
            // one mesh without the other cannot.
            broken.setResidualMeshV(boost::shared_ptr<rc::RegularMesh>());
            rig.coder.save(CamIdx0, broken);
            rig.finish();
            EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_CodeFailed);
            EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'s', false}}));
            // Packets are coded one by one as the queue advances, so those before category 20 are
            // already written when the failure comes. After such a save the memory can hold a mix
            // of old and new packets.
            EXPECT_FALSE(rig.handler->calls.empty());
            // The coder holds what was to be saved.
            EXPECT_EQ(rig.coder.getCameraData(CamIdx0).getStrobeFlashDuration(), 100);
        }
        {
            Rig rig(std::vector<unsigned char>(v2mem::kMemorySize), hold);
            rig.coder.setStereoCamId(su::Camera0);
            SensorDesc d = description();
            // not_a_date_time has no year, month or day to store, so the user calibration cannot
            // be coded.
            d.setUserTxDate(boost::posix_time::ptime(boost::date_time::not_a_date_time));
            rig.coder.save(d);
            rig.finish();
            EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_CodeFailed);
            EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'s', false}}));
        }
    }
}

TEST(SensorDataV2Coder, HandlerFailureEndsTheSave)
{
    Rig rig;
    rig.coder.setStereoCamId(su::Camera0);
    // The third call fails and no fourth is made: this coder stops at the first failed answer,
    // whereas SensorDataV1Coder sends all packets of a save and reports the outcome of the last.
    rig.handler->failingCalls = {2};
    rig.coder.save(CamIdx0, cameraData(1.0));
    EXPECT_EQ(rig.handler->calls.size(), 3u);
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);
    EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'s', false}}));
}

TEST(SensorDataV2Coder, CameraDataSaveLeavesTheDescription)
{
    Rig rig(v2mem::image(withMeshes()));
    rig.coder.readAll();
    // A copy and not a reference, which could follow the coder's own description and make the
    // comparison below prove nothing.
    const SensorDesc before = rig.coder.getSensorDescription();
    rig.coder.save(CamIdx0, cameraData(3.0));
    EXPECT_EQ(rig.results->events.back(), std::make_pair('s', true));
    EXPECT_EQ(rig.coder.getSensorDescription().getId(), before.getId());
    EXPECT_EQ(rig.coder.getSensorDescription().getLastUserAccess(), before.getLastUserAccess());
    EXPECT_EQ(rig.coder.getCameraData(CamIdx0).getStrobeFlashDuration(), 300);
}

// The argument a is what was saved and b what was read. The CCD correction is stored up to version
// 8 and the strobe duration from version 8, so version 8 compares both. The meshes are compared by
// checksum, and V by value as well. A failed ASSERT leaves just this helper, and the calling test
// goes on.
void expectSameCamera(const CamData& a, const CamData& b, unsigned version)
{
    EXPECT_EQ(a.getVideoCfg().getPacketSizeDual(), b.getVideoCfg().getPacketSizeDual());
    EXPECT_EQ(a.getVideoCfg().getROIXStart(), b.getVideoCfg().getROIXStart());
    EXPECT_EQ(a.getVideoCfg().getPixelWidth(), b.getVideoCfg().getPixelWidth());
    EXPECT_EQ(a.getFactoryCamCorr(), b.getFactoryCamCorr());
    EXPECT_EQ(a.getUserCamParam().get<0>(), b.getUserCamParam().get<0>());
    EXPECT_EQ(a.getUserCamParam().get<1>(), b.getUserCamParam().get<1>());
    EXPECT_EQ(a.getFilter(), b.getFilter());
    if (version <= 8) {
        EXPECT_EQ(a.getCCDTemperatureCorr(), b.getCCDTemperatureCorr());
    }
    if (version >= 8) {
        EXPECT_EQ(a.getStrobeFlashDuration(), b.getStrobeFlashDuration());
    }
    EXPECT_EQ(a.getResidualsChecksum(), b.getResidualsChecksum());
    ASSERT_TRUE(b.getResidualMeshU() && b.getResidualMeshV());
    EXPECT_TRUE(*a.getResidualMeshV() == *b.getResidualMeshV());
}

TEST(SensorDataV2Coder, DescriptionAndBothCamerasRoundTripInEveryVersion)
{
    for (unsigned short version = 6; version <= 9; ++version)
        for (bool hold : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " hold " << hold);
            const SensorDesc desc = description();
            const CamData cam[2] = {cameraData(1.0), cameraData(2.0)};
            std::vector<unsigned char> memory[2];
            for (int k = 0; k < 2; ++k) {
                Rig w(std::vector<unsigned char>(v2mem::kMemorySize), hold);
                w.coder.setStereoCamId(static_cast<su::StereoCamId>(k));
                w.coder.setOutputVersion(version);
                // Both turns pass the same arguments; the stereo camera id picks the camera, so
                // the two saves fill two different memories.
                w.coder.save(desc, cam[0], cam[1]);
                w.finish();
                ASSERT_EQ(w.results->events, (std::vector<std::pair<char, bool>>{{'s', true}}));
                // After a complete save the input version is the one written, although this coder
                // has never read the memory.
                EXPECT_EQ(w.coder.getInputVersion(), version);
                memory[k] = w.handler->memory;
            }
            SensorDesc read[2];
            for (int k = 0; k < 2; ++k) {
                // A new coder takes all its values from the bytes, and has to find the version and
                // the stereo camera id there by itself.
                Rig r(memory[k], hold);
                r.coder.readAll();
                r.finish();
                ASSERT_EQ(r.results->events, (std::vector<std::pair<char, bool>>{{'r', true}}));
                EXPECT_EQ(r.coder.getStereoCamId(), k);
                EXPECT_EQ(r.coder.getInputVersion(), version);
                EXPECT_TRUE(r.coder.wereResidualLoaded());
                expectSameCamera(cam[k], r.coder.getCameraData(CamIdx0), version);
                read[k] = r.coder.getSensorDescription();
            }
            // The sensor-wide values lie in camera 0's memory, so they are checked on read[0]. The
            // sensor id is in both memories, and each holds the GUID of the other camera.
            const SensorDesc& d = read[0];
            EXPECT_EQ(d.getProduct(), desc.getProduct());
            EXPECT_EQ(d.getHdwVersion(), desc.getHdwVersion());
            EXPECT_EQ(d.getId(), desc.getId());
            EXPECT_EQ(read[1].getId(), desc.getId());
            EXPECT_EQ(d.getCamGuid(CamIdx1).get<0>(), desc.getCamGuid(CamIdx1).get<0>());
            EXPECT_EQ(read[1].getCamGuid(CamIdx0).get<0>(), desc.getCamGuid(CamIdx0).get<0>());
            EXPECT_EQ(d.getFlags(), desc.getFlags());
            EXPECT_EQ(d.getTemperatureConversion().get<0>(),
                      desc.getTemperatureConversion().get<0>());
            EXPECT_EQ(d.getFactoryTx(), desc.getFactoryTx());
            EXPECT_EQ(d.getFactoryTxDate(), desc.getFactoryTxDate());
            EXPECT_EQ(d.getFactoryTxCamTemperature(CamIdx1), 20.75);
            EXPECT_TRUE(d.isFactoryTxTempCompensated());
            EXPECT_EQ(d.getUserTx(), desc.getUserTx());
            EXPECT_EQ(d.getUserTxDate(), desc.getUserTxDate());
            EXPECT_EQ(d.getUserTxCamTemperature(CamIdx0), 25.5);
            EXPECT_TRUE(d.isUserTxTempCompensated());
            EXPECT_EQ(d.getCalibVolume(), desc.getCalibVolume());
            EXPECT_EQ(d.getLastUserAccess(), desc.getLastUserAccess());
            // The trajectory checksum is stored from version 7 on and the temperature model from
            // version 9 on, so older layouts have nothing to compare.
            if (version > 6) {
                EXPECT_EQ(d.getTrajectoryChecksum(), desc.getTrajectoryChecksum());
            }
            if (version > 8) {
                EXPECT_EQ(d.getTemperature3DModel(), desc.getTemperature3DModel());
            }
        }
}

TEST(SensorDataV2Coder, SaveUserTxWritesTheUserCalibrationWithTheDateOfNow)
{
    timekeep::ManualClock clock;
    const std::time_t at = 1735732830;  // 2025-01-01 12:00:30 UTC
    timekeep::FixedWallTime wall(std::chrono::system_clock::from_time_t(at));
    Rig rig(v2mem::image(withMeshes()));
    rig.coder.readAll();
    rig.handler->calls.clear();
    // Switched on after the read, since otherwise the read itself would already write the access
    // date.
    rig.coder.doUpdateLastAccessOnRead(true);
    LogCapture log("Sensor");
    rig.coder.saveUserTx({{9, 8, 7, 6, 5, 4}}, 30.5, 31.5, {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, true,
                         CamData::Pair(1100, 900), CamData::Pair(1, 2), 0x1111);
    EXPECT_EQ(rig.results->events.back(), std::make_pair('s', true));
    // The access date goes first, then the user transformation, the calibration volume, the
    // trajectory checksum and the user camera parameters, each as one packet.
    EXPECT_EQ(savesOf(*rig.handler).data, (std::vector<unsigned long>{663, 394, 467, 671, 261}));
    EXPECT_TRUE(
        log.has(log4cplus::DEBUG_LOG_LEVEL, "SensorDataV2Coder Shall save SDC_TrajChecksum 4369"));
    const SensorDesc& d = rig.coder.getSensorDescription();
    struct tm local;
    localtime_r(&at, &local);
    // The user calibration is dated in local time and the access in UTC. The coder keeps the 30
    // seconds of both, though the stored access date has none.
    EXPECT_EQ(d.getUserTxDate(), boost::posix_time::ptime_from_tm(local));
    EXPECT_EQ(d.getLastUserAccess(), time_from_string("2025-01-01 12:00:30"));
    EXPECT_EQ(d.getUserTx()[0], 9.0);
    // The first pair belongs to camera 0, whose memory this is. The pair (1, 2) for the other
    // camera has no packet here.
    EXPECT_EQ(rig.coder.getCameraData(CamIdx0).getUserCamParam().get<0>(), 1100.0);

    Rig back(rig.handler->memory);
    back.coder.readAll();
    EXPECT_EQ(back.coder.getSensorDescription().getUserTxCamTemperature(CamIdx1), 31.5);
    EXPECT_EQ(back.coder.getSensorDescription().getTrajectoryChecksum(), 0x1111);
    EXPECT_EQ(back.coder.getCameraData(CamIdx0).getUserCamParam().get<1>(), 900.0);
}

TEST(SensorDataV2Coder, WithoutCallbacksEndsAreLogged)
{
    Rig rig(v2mem::image(v2mem::Values()));
    rig.coder.clearCB();
    LogCapture log("Sensor");
    rig.coder.readAll();
    EXPECT_TRUE(
        log.has(log4cplus::WARN_LOG_LEVEL, "SensorDataV2Coder::onDataRed(): no CB defined"));
    // That this save is accepted shows that the read ended and emptied the queue even without a
    // callback to tell.
    rig.coder.save(CamIdx0, CamData());
    EXPECT_TRUE(
        log.has(log4cplus::WARN_LOG_LEVEL, "SensorDataV2Coder::onDataSaved() no CB defined"));
    // An answer that finds the queue empty belongs to no operation, so it throws and reports no
    // result.
    EXPECT_TRUE(raises([&] { rig.coder.onDataRed(true, 0, 0, nullptr); },
                       "SensorDataV2Coder::onDataRed called, and yet R/W operations queue is "
                       "empty!"));
}

}  // namespace
