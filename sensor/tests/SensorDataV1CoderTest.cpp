/*
 * Drives SensorDataV1Coder against a base unit's memory held in a byte vector, and checks the byte
 * ranges it asks for, the values it decodes or writes and the results it reports. A Rig joins the
 * coder, a handler that serves the memory and a recorder of results. A call to the coder becomes
 * reads or saves on the handler, whose answers go back to the coder and end as one 'r' or 's'
 * event. With held answers a test can look at the state between request and answer. Partial saves
 * need a known version, so tests read before they save unless a refusal is what they check.
 */
#include "sensor/SensorDataV1Coder.h"

#include <log4cplus/loglevel.h>
#include <time.h>

#include <boost/tuple/tuple_comparison.hpp>

#include "platform/timekeep/WallClock.h"
#include "sensor/tests/BaseUnitImages.h"
#include "testing/ByteTestValues.h"
#include "testing/CoderResults.h"
#include "testing/MemoryDataHandler.h"

namespace v1coder {

using baseunit::Model;
using baseunit::Pair;
using boost::posix_time::time_from_string;
using testsupport::LogCapture;
using testsupport::MemoryDataHandler;
using testsupport::raises;

using Results = testsupport::CoderResults;

using Events = std::vector<std::pair<char, bool>>;

// The memory of a base unit of the given version: the record's block, then
// room for the 4 bytes a version-6 read counts for the trajectory checksum.
std::vector<unsigned char> memoryOf(unsigned short version, const Model& m = Model())
{
    // Versions 5 and 6 are coded from the model. Another version ignores the model and gets 928
    // zero bytes, the 2-byte version plus the 926-byte record that a version-4 read asks for.
    std::vector<unsigned char> memory;
    if (version == 5 || version == 6) {
        memory = baseunit::baseUnitBlock(m, version);
    } else {
        memory.assign(928, 0);
        memory[0] = static_cast<unsigned char>(version);
    }
    memory.resize(1600, 0);
    return memory;
}

// The handler's pointer does not own the coder, as the coder is a plain member. Both must
// therefore live equally long, and a copied Rig would leave its handler answering the first Rig's
// coder.
struct Rig {
    boost::shared_ptr<MemoryDataHandler> handler;
    SensorDataV1Coder coder;
    boost::shared_ptr<Results> results{new Results};

    // With hold set, answers wait in the handler until releaseOne or releaseAll. Without it they
    // arrive before the coder's call returns, so a test can check the events right after the call.
    explicit Rig(std::vector<unsigned char> memory, bool hold = false)
        : handler(new MemoryDataHandler(std::move(memory)))
    {
        handler->holdAnswers = hold;
        coder.setDataHandler(handler);
        handler->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
        coder.setCB(results);
    }
    // Reads, then forgets the calls of the read.
    void read()
    {
        // releaseAll lets a held read run to its end, including the record read that starts only
        // once the version has been answered. Clearing both lists makes later checks see only what
        // follows.
        coder.readAll();
        handler->releaseAll();
        handler->calls.clear();
        results->events.clear();
    }
    std::vector<std::pair<unsigned long, unsigned long>> saves() const
    {
        std::vector<std::pair<unsigned long, unsigned long>> out;
        for (const auto& c : handler->calls)
            if (c.save) out.emplace_back(c.offset, c.size);
        return out;
    }
};

using Spans = std::vector<std::pair<unsigned long, unsigned long>>;

TEST(SensorDataV1Coder, FreshReadTakesTheVersionThenTheRecordOfItsSize)
{
    EXPECT_EQ(SensorDataV1Coder::getClassVersion(), 5);
    const Model m;
    // The record starts at byte 2, so its size is the block's less the version word: 1506 - 2 =
    // 1504 in version 5. The version-6 block has 1526 bytes, and 1524 + 4 for the checksum make
    // 1528.
    const std::pair<unsigned short, unsigned long> cases[] = {{4, 926}, {5, 1504}, {6, 1528}};
    for (const auto& c : cases)
        for (bool hold : {false, true}) {
            SCOPED_TRACE(c.first);
            Rig rig(memoryOf(c.first, m), hold);
            // Before a read the output version is the class's own, 5. The read replaces it with
            // the version found, so that later saves use the memory's layout.
            EXPECT_EQ(rig.coder.getOutputVersion(), 5u);
            rig.coder.readAll();
            rig.handler->releaseAll();
            ASSERT_EQ(rig.handler->calls.size(), 2u);
            EXPECT_EQ(rig.handler->calls[0].offset, 0u);
            EXPECT_EQ(rig.handler->calls[0].size, 2u);
            EXPECT_EQ(rig.handler->calls[1].offset, 2u);
            EXPECT_EQ(rig.handler->calls[1].size, c.second);
            EXPECT_EQ(rig.coder.getInputVersion(), c.first);
            EXPECT_EQ(rig.coder.getOutputVersion(), c.first);
            // The oldest layout's intrinsic parameters do not convert.
            const bool ok = c.first != 4;
            EXPECT_EQ(rig.results->events, (Events{{'r', ok}}));
            if (!ok) {
                EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_DecodeFailed);
                continue;
            }
            const SensorDesc& d = rig.coder.getSensorDescription();
            EXPECT_EQ(d.getCamGuid(CamIdx1), m.desc.getCamGuid(CamIdx1));
            EXPECT_EQ(d.getUserTx(), m.desc.getUserTx());
            EXPECT_EQ(d.getCalibVolume(), m.desc.getCalibVolume());
            EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getFactoryCamCorr(),
                      m.cam[1].getFactoryCamCorr());
            EXPECT_EQ(rig.coder.getCameraData(CamIdx0).getVideoCfg().getROIWidth(), 640);
            // Version 5 gives no last access of its own, so the user calibration date stands in
            // for it.
            EXPECT_EQ(d.getLastUserAccess(),
                      c.first == 6 ? m.desc.getLastUserAccess() : m.desc.getUserTxDate());
            EXPECT_FALSE(rig.coder.getCameraData(CamIdx0).getResidualMeshU());
        }
}

TEST(SensorDataV1Coder, UnknownDataVersionEndsTheReadAndAFollowingReadIsAccepted)
{
    Rig rig(memoryOf(7));
    LogCapture log("Sensor");
    rig.coder.readAll();
    // Only the version is read; 7 is refused before any record is asked for.
    EXPECT_EQ(rig.handler->calls.size(), 1u);
    EXPECT_EQ(rig.results->events, (Events{{'r', false}}));
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_BadVersion);
    EXPECT_TRUE(
        log.has(log4cplus::ERROR_LOG_LEVEL, "SensorDataV1Coder::readAll() bad data version 7"));
    rig.coder.readAll();  // no refusal, no read: the version is known
    EXPECT_EQ(rig.handler->calls.size(), 1u);
    EXPECT_EQ(rig.results->events, (Events{{'r', false}, {'r', false}}));
}

TEST(SensorDataV1Coder, HandlerFailures)
{
    {
        Rig rig(memoryOf(5));
        // Call 0 is the read of the version. Its failure also takes away the output version 5 that
        // a fresh coder starts with.
        rig.handler->failingCalls = {0};
        rig.coder.readAll();
        EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);
        EXPECT_EQ(rig.coder.getInputVersion(), 0xFFFFFFFFu);
        EXPECT_EQ(rig.coder.getOutputVersion(), 0xFFFFFFFFu);
        EXPECT_EQ(rig.results->events, (Events{{'r', false}}));
    }
    {
        // A failed answer among the packets of a save shows in the error;
        // the save reports the outcome of its last answer.
        Rig rig(memoryOf(5));
        rig.read();
        rig.handler->failingCalls = {2};
        rig.coder.save(rig.coder.getSensorDescription());
        // All seven packets go out although one fails. A true 's' event alone is therefore no
        // proof that each packet was written; getError tells the rest.
        EXPECT_EQ(rig.handler->calls.size(), 7u);
        EXPECT_EQ(rig.results->events, (Events{{'s', true}}));
        EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);
    }
}

TEST(SensorDataV1Coder, DefaultResidualsFollowTheCamerasGuids)
{
    Model m;
    const auto meshU = baseunit::meshOf(0.5), meshV = baseunit::meshOf(0.25);
    Rig rig(memoryOf(6, m));
    // Residuals are matched by the GUID pair found in the memory, so they are set before the read.
    // The pair 0xB1, 0xB2 fits camera 1 of the model and not camera 0, which stays without meshes.
    rig.coder.setDefaultResiduals(su::CamGUID(0xB1, 0xB2), meshU, meshV);
    rig.read();
    EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getResidualMeshU(), meshU);
    EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getResidualMeshV(), meshV);
    EXPECT_FALSE(rig.coder.getCameraData(CamIdx0).getResidualMeshU());
    // Camera 1 now names a camera without an entry: it keeps its meshes.
    m.desc.setCamGuid(CamIdx1, SensorDesc::GuidPair(0xC1, 0xC2));
    rig.handler->memory = memoryOf(6, m);
    rig.read();
    EXPECT_EQ(rig.coder.getSensorDescription().getCamGuid(CamIdx1),
              SensorDesc::GuidPair(0xC1, 0xC2));
    EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getResidualMeshU(), meshU);
}

TEST(SensorDataV1Coder, ImpossibleStoredDateEndsWithDecodeFailed)
{
    std::vector<unsigned char> memory = memoryOf(5);
    const std::size_t tx = osc::OisDataV5::getOffset(osc::OisDataV5::FactoryTxMode0);
    // The day sits in bits 26 to 30, the month in 22 to 25 and the year in 11 to 21. The result is
    // 0x7D3F2000, written low byte first as 00 20 3F 7D. Each field fits its bits; only the
    // combination names no day.
    const std::uint32_t date = (31u << 26) | (4u << 22) | (2020u << 11);  // 31 April
    for (int i = 0; i < 4; ++i) memory[tx + 48 + i] = static_cast<unsigned char>(date >> (8 * i));
    // The CRC covers the first 70 bytes, which include the date at 48 to 51, and is stored low
    // byte first after them. With the old CRC the read could end at the checksum and never reach
    // the date.
    const std::uint16_t crc = testsupport::crc16ArcBitwise(memory.data() + tx, 70);
    memory[tx + 70] = crc & 0xFF;
    memory[tx + 71] = crc >> 8;
    Rig rig(memory);
    LogCapture log("Sensor");
    rig.coder.readAll();
    EXPECT_EQ(rig.results->events, (Events{{'r', false}}));
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_DecodeFailed);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "SensorDataV1Coder::onDataRed() Could not decode stream"));
}

TEST(SensorDataV1Coder, EachSaveWritesItsPacketsInOrderAndReportsOnceAfterTheLast)
{
    // Each pair is a byte offset and a size. The description leaves out bytes 20 to 77, which both
    // camera lists write as one shared packet; the other camera packets have a place for each
    // camera, such as 114 and 362.
    const Spans descV5 = {{2, 2}, {4, 16}, {78, 4}, {82, 32}, {706, 74}, {918, 74}, {1066, 88}};
    const Spans cam0V5 = {{20, 58}, {114, 124}, {610, 48}, {854, 16}, {1154, 88}};
    const Spans cam1V5 = {{20, 58}, {362, 124}, {658, 48}, {886, 16}, {1242, 88}};
    const Spans userTxV5 = {{854, 16}, {886, 16}, {1066, 88}, {918, 74}};
    const Spans descV4 = {{242, 8}, {490, 8}, {498, 48}, {546, 4}, {694, 40}, {744, 88}};
    struct Case {
        unsigned short version;
        int save;  // 0 desc, 1 camera 0, 2 camera 1, 3 user transformation
        const Spans* spans;
    };
    // Version 6 uses the packets of version 5. The furthest of them ends at 1242 + 88 = 1330, so
    // none of these partial saves reaches the bytes beyond.
    const Case cases[] = {{5, 0, &descV5}, {6, 0, &descV5},   {5, 1, &cam0V5},
                          {6, 2, &cam1V5}, {5, 3, &userTxV5}, {4, 0, &descV4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.save);
        Model m;
        std::vector<unsigned char> memory = memoryOf(c.version, m);
        if (c.version == 4) {
            // The oldest layout reads its GUIDs before it fails.
            memory = memoryOf(4);
        }
        Rig rig(memory, true);
        rig.read();
        m.desc.setCalibVolume(baseunit::arrayFrom<10>(-50.0));
        m.cam[1].setFilter(baseunit::arrayFrom<5>(-8.0));
        switch (c.save) {
            case 0:
                rig.coder.save(m.desc);
                break;
            case 1:
                rig.coder.save(CamIdx0, m.cam[0]);
                break;
            case 2:
                rig.coder.save(CamIdx1, m.cam[1]);
                break;
            default:
                // The calibration volume equals the one in m.desc, so cases 0 and 3 can share the
                // check of it below.
                rig.coder.saveUserTx(baseunit::arrayFrom<6>(9.0), 1.0, 2.0,
                                     baseunit::arrayFrom<10>(-50.0), true, Pair(1.5, 2.5),
                                     Pair(3.5, 4.5), 99);
        }
        // All packets are already with the handler though none has been answered: the coder does
        // not wait for one answer before it sends the next packet.
        EXPECT_EQ(rig.saves(), *c.spans);
        while (rig.handler->pending() > 1) rig.handler->releaseOne();
        EXPECT_TRUE(rig.results->events.empty());
        // The number in the message counts the writes still unanswered, here the last one. The
        // refusal must leave that write alone, since its answer still has to end the save with one
        // good event.
        EXPECT_TRUE(raises([&] { rig.coder.save(m.desc); },
                           "SensorDataV1Coder::save(SensorDesc) write is already ongoing 1"));
        rig.handler->releaseOne();
        EXPECT_EQ(rig.results->events, (Events{{'s', true}}));
        // What was written is what the coder now holds.
        if (c.save == 0 || c.save == 3) {
            EXPECT_EQ(rig.coder.getSensorDescription().getCalibVolume(), m.desc.getCalibVolume());
        }
        if (c.save == 2) {
            EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getFilter(), m.cam[1].getFilter());
        }
        if (c.save == 3) {
            EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getUserCamParam(), Pair(3.5, 4.5));
            EXPECT_EQ(rig.coder.getSensorDescription().getUserTx(), baseunit::arrayFrom<6>(9.0));
            EXPECT_TRUE(rig.coder.getSensorDescription().isUserTxTempCompensated());
        }
        // A version-4 memory cannot be read back, because its decoding fails.
        if (c.version == 4) continue;
        // A new coder has nothing but the written bytes, so agreement shows that the values
        // reached the memory and not just the first coder.
        Rig again(rig.handler->memory);
        again.read();
        EXPECT_EQ(again.coder.getSensorDescription().getCalibVolume(),
                  rig.coder.getSensorDescription().getCalibVolume());
        EXPECT_EQ(again.coder.getCameraData(CamIdx1).getFilter(),
                  rig.coder.getCameraData(CamIdx1).getFilter());
    }
}

TEST(SensorDataV1Coder, UserTransformationIsDatedWithTheWallClock)
{
    const std::time_t at = 1767225600 + 3600 * 9 + 60 * 41 + 12;
    timekeep::FixedWallTime wall(std::chrono::system_clock::from_time_t(at));
    // The date is expected in local time with the seconds cut to 0; in UTC, 09:41:12 on 2026-01-01
    // becomes 09:41:00. Using localtime_r keeps the test valid in any time zone.
    struct tm local;
    localtime_r(&at, &local);
    local.tm_sec = 0;
    Rig rig(memoryOf(6));
    rig.read();
    rig.coder.saveUserTx(baseunit::arrayFrom<6>(9.0), 1.0, 2.0, baseunit::arrayFrom<10>(0.0), false,
                         Pair(0, 0), Pair(0, 0), 99);
    EXPECT_EQ(rig.results->events, (Events{{'s', true}}));
    EXPECT_EQ(rig.coder.getSensorDescription().getUserTxDate(),
              boost::posix_time::ptime_from_tm(local));
    EXPECT_EQ(rig.coder.getSensorDescription().getTrajectoryChecksum(), 0);  // no place for it
}

TEST(SensorDataV1Coder, OldestLayoutCamerasCannotBeCoded)
{
    Rig rig(memoryOf(4));
    // This read fails to decode, but it makes the version known, which lets the saves below get as
    // far as coding.
    rig.read();
    LogCapture log("Sensor");
    rig.coder.save(CamIdx1, CamData());
    EXPECT_TRUE(rig.handler->calls.empty());  // nothing half-written
    EXPECT_EQ(rig.results->events, (Events{{'s', false}}));
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_CodeFailed);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "SensorDataV1Coder::save(CamData) Could not code stream"));
    rig.coder.save(SensorDesc(), CamData(), CamData());
    EXPECT_TRUE(rig.handler->calls.empty());
    EXPECT_TRUE(
        log.has(log4cplus::ERROR_LOG_LEVEL, "SensorDataV1Coder::save(All) Could not code stream"));
}

TEST(SensorDataV1Coder, ChangedOutputVersionNeedsASaveOfEverythingFirst)
{
    const Model m;
    Rig rig(memoryOf(6, m), true);
    rig.read();
    // Version 6 is refused although the memory already has it: a coder takes it over from a read,
    // but it cannot be chosen.
    EXPECT_TRUE(raises([&] { rig.coder.setOutputVersion(6); },
                       "SensorDataV1Coder::setOutputVersion() unhandled version : 6"));
    rig.coder.setOutputVersion(5);
    // A description save starts at byte 2 and leaves the version word at 0 alone. After a change
    // it would put version-5 packets into a memory that still calls itself version 6, so the three
    // partial saves are refused.
    const auto refused = [&] {
        return raises([&] { rig.coder.save(m.desc); },
                      "SensorDataV1Coder::save(SensorDesc) output version changed, saveAll() "
                      "required first") &&
               raises([&] { rig.coder.save(CamIdx0, m.cam[0]); },
                      "SensorDataV1Coder::save(CamData) output version changed, saveAll() required "
                      "first") &&
               raises([&] { rig.coder.saveUserTx({}, 0, 0, {}, false, Pair(0, 0), Pair(0, 0), 0); },
                      "SensorDataV1Coder::saveUserTx output version changed, saveAll() required "
                      "first");
    };
    EXPECT_TRUE(refused());
    rig.coder.save(m.desc, m.cam[0], m.cam[1]);
    EXPECT_EQ(rig.saves(), (Spans{{0, 1506}}));
    // Not yet confirmed (saveUserTx checks the pending write first).
    EXPECT_TRUE(raises(
        [&] { rig.coder.save(m.desc); },
        "SensorDataV1Coder::save(SensorDesc) output version changed, saveAll() required first"));
    // The input version becomes 5 when the answer arrives, not when the save is sent. From then on
    // both versions agree and partial saves are accepted again.
    rig.handler->releaseAll();
    EXPECT_EQ(rig.results->events, (Events{{'s', true}}));
    EXPECT_EQ(rig.coder.getInputVersion(), 5u);
    rig.coder.save(m.desc);
    rig.handler->releaseAll();
    EXPECT_EQ(rig.results->events, (Events{{'s', true}, {'s', true}}));
}

TEST(SensorDataV1Coder, SaveOfEverythingWritesTheBlockOfItsVersion)
{
    Model m;
    Rig rig(memoryOf(6));
    rig.read();
    m.desc.setLastUserAccess(time_from_string("2030-02-03 04:05:00"));
    m.cam[0].setCCDTemperatureCorr(baseunit::arrayFrom<10>(42.0));
    rig.coder.save(m.desc, m.cam[0], m.cam[1]);
    // One packet holds the version word and the record. A read of this version asks for 4 bytes
    // more than are written here.
    EXPECT_EQ(rig.saves(), (Spans{{0, 1526}}));
    EXPECT_EQ(rig.results->events, (Events{{'s', true}}));
    Rig again(rig.handler->memory);
    again.read();
    EXPECT_EQ(again.coder.getSensorDescription().getLastUserAccess(), m.desc.getLastUserAccess());
    EXPECT_EQ(again.coder.getCameraData(CamIdx0).getCCDTemperatureCorr(),
              m.cam[0].getCCDTemperatureCorr());
}

TEST(SensorDataV1Coder, RefusalsBeforeAnythingStarts)
{
    SensorDataV1Coder lone;
    EXPECT_TRUE(
        raises([&] { lone.readAll(); }, "SensorDataV1Coder::readAll no DH pointer defined!"));
    EXPECT_TRUE(raises([&] { lone.save(SensorDesc(), CamData(), CamData()); },
                       "SensorDataV1Coder::save(All) no DH pointer defined!"));
    Rig rig(memoryOf(5), true);
    // A fresh coder has an output version but no input version, and a partial save must know which
    // layout the memory has.
    EXPECT_TRUE(raises([&] { rig.coder.save(SensorDesc()); },
                       "SensorDataV1Coder::save(SensorDesc) version unknown "));
    EXPECT_TRUE(
        raises([&] { rig.coder.saveUserTx({}, 0, 0, {}, false, Pair(0, 0), Pair(0, 0), 0); },
               "SensorDataV1Coder::saveUserTx version unknown "));
    rig.coder.readAll();
    EXPECT_TRUE(
        raises([&] { rig.coder.readAll(); }, "SensorDataV1Coder::readAll read is ongoing 1"));
    EXPECT_TRUE(raises([&] { rig.coder.readVersion(); },
                       "SensorDataV1Coder::readVersion read is ongoing 1"));
    // Ends the version read and the record read that follows it; otherwise the save would meet an
    // open read.
    rig.handler->releaseAll();
    rig.coder.save(SensorDesc());
    // None of the seven description packets has been answered yet, hence the 7.
    EXPECT_TRUE(
        raises([&] { rig.coder.readAll(); }, "SensorDataV1Coder::readAll write is ongoing 7"));
    rig.handler->releaseAll();
    // An answer with no read in progress.
    EXPECT_TRUE(raises([&] { rig.coder.onDataRed(true, 0, 0, nullptr); },
                       "SensorDataV1Coder::onDataRed() incorrect current action 0"));
}

TEST(SensorDataV1Coder, WithoutCallbacksTheEndsAreLogged)
{
    Rig rig(memoryOf(5));
    // This drops only the result callback. The handler still answers the coder, so both operations
    // run to their ends, and the save logs once and not once per packet.
    rig.coder.clearCB();
    LogCapture log("Sensor");
    rig.coder.readAll();
    rig.coder.save(SensorDesc());
    EXPECT_EQ(log.count("SensorDataV1Coder::onDataRed() no CB defined"), 1);
    EXPECT_EQ(log.count("SensorDataV1Coder::onDataSaved() no CB defined"), 1);
}

}  // namespace v1coder
