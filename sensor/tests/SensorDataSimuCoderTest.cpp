/*
 * Runs SensorDataSimuCoder over memory and file handlers to pin how it stores the description and
 * both cameras as one stream. Rig closes the loop: a call on the coder goes to the handler, the
 * handler's completion returns to the coder, and the outcome lands in the results' event list. A
 * stream of the old layout reads as version 1 while output is version 2, so a save of everything
 * has to come before a partial save. Failed transfers, failed coding, refused calls and default
 * residual meshes are covered as well.
 */
#include "sensor/SensorDataSimuCoder.h"

#include <log4cplus/loglevel.h>

#include <boost/tuple/tuple_comparison.hpp>
#include <sstream>

#include "platform/hwgate/PDHFile.h"
#include "sensor/OisDataV4.h"
#include "sensor/OisDataV5.h"
#include "sensor/tests/BaseUnitImages.h"
#include "testing/ByteTestValues.h"
#include "testing/CoderResults.h"
#include "testing/MemoryDataHandler.h"

namespace simucoder {

using baseunit::Model;
using baseunit::Pair;
using testsupport::LittleEndianBytes;
using testsupport::LogCapture;
using testsupport::MemoryDataHandler;
using testsupport::raises;

using Results = testsupport::CoderResults;

using Events = std::vector<std::pair<char, bool>>;

// Outcomes are recorded in order, 's' for a save and 'r' for readAll, each with its success flag.
// Tests compare the whole list, so a missing or repeated callback fails them too.
template <class Handler>
struct Rig {
    boost::shared_ptr<Handler> handler;
    SensorDataSimuCoder coder;
    boost::shared_ptr<Results> results{new Results};

    explicit Rig(boost::shared_ptr<Handler> h) : handler(h)
    {
        coder.setDataHandler(handler);
        // The pointer does not own the coder, which is a member of this rig, so the rig has to
        // outlive any use of the handler. A second rig on the same handler redirects the callbacks
        // to its own coder.
        handler->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
        coder.setCB(results);
    }
};

// The string's full length is copied, so binary streams with zero bytes in them arrive complete.
boost::shared_ptr<MemoryDataHandler> memory(const std::string& bytes = "")
{
    return boost::shared_ptr<MemoryDataHandler>(
        new MemoryDataHandler(std::vector<unsigned char>(bytes.begin(), bytes.end())));
}

// Samples fields of each record instead of comparing whole objects. Meshes are compared through
// their checksum alone.
void expectSame(const Model& m, const SensorDataCoder& coder)
{
    const SensorDesc& d = coder.getSensorDescription();
    EXPECT_EQ(d.getCamGuid(CamIdx1), m.desc.getCamGuid(CamIdx1));
    EXPECT_EQ(d.getFlags(), m.desc.getFlags());
    EXPECT_EQ(d.getUserTx(), m.desc.getUserTx());
    EXPECT_EQ(d.getUserTxDate(), m.desc.getUserTxDate());
    EXPECT_EQ(d.getFactoryTxCamTemperature(CamIdx1), m.desc.getFactoryTxCamTemperature(CamIdx1));
    EXPECT_EQ(d.getCalibVolume(), m.desc.getCalibVolume());
    EXPECT_EQ(d.getLastUserAccess(), m.desc.getLastUserAccess());
    for (int c = 0; c < 2; ++c) {
        const CamData& cam = coder.getCameraData(c == 0 ? CamIdx0 : CamIdx1);
        EXPECT_EQ(cam.getFactoryCamCorr(), m.cam[c].getFactoryCamCorr()) << c;
        EXPECT_EQ(cam.getUserCamParam(), m.cam[c].getUserCamParam()) << c;
        EXPECT_EQ(cam.getCCDTemperatureCorr(), m.cam[c].getCCDTemperatureCorr()) << c;
        EXPECT_EQ(cam.getVideoCfg().getROIYStart(), m.cam[c].getVideoCfg().getROIYStart()) << c;
        EXPECT_EQ(cam.getResidualsChecksum(), m.cam[c].getResidualsChecksum()) << c;
    }
}

// The stream of an oldest-layout record: its flags word 0x7FFF holds zero bytes.
std::string oldStream()
{
    LittleEndianBytes b;
    b.u16(3);
    // A camera block is 30 doubles and two 32-bit words, 248 bytes. The value 100 * c + k tells
    // where it was stored: camera 1 at k = 14 holds 114, and camera 0 at k = 2 and 3 holds the
    // pair 2, 3 that the read test expects.
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 30; ++k) b.f64(100.0 * c + k);
        // These two words come back as the camera's id pair, 0x701 and 0x10 for camera 1.
        b.u32(0x700 + c).u32(0x10);
    }
    for (int k = 0; k < 6; ++k) b.f64(k + 0.5);
    // A date packed into one word: day from bit 26, month from bit 22, year from bit 11, hour from
    // bit 6 and minute in the lowest bits. 3, 4, 2019, 5 and 6 read back as 2019-04-03 05:06:00.
    b.u32((3u << 26) | (4u << 22) | (2019u << 11) | (5u << 6) | 6u);
    // The 0.1 and 0.2 after the filler come back as the temperature conversion pair.
    b.fill(144).f64s({22.0, 0.1, 0.2, 0.3, 0.4});
    b.u8(4).u8(5).u8(6).u16(640).u16(480).u16(1024).u8(0);
    b.fill(88 + 48 + 48);
    osc::OisDataV4 old;
    // set() gets a pointer and no length, so the bytes above have to cover the whole record in its
    // exact field order, including parts whose content no test looks at.
    old.set(osc::OisDataV4::All, b.data());
    std::ostringstream os(std::ios::binary);
    os << old;
    return os.str();
}

TEST(SensorDataSimuCoder, SaveOfEverythingReadsBackThroughAFile)
{
    testsupport::TempDir dir;
    const Model m;
    boost::shared_ptr<PDHFile> file(new PDHFile);
    file->setFilename(dir / "sensor.bvi");
    Rig<PDHFile> writer(file);
    EXPECT_EQ(writer.coder.getOutputVersion(), 2u);
    writer.coder.save(m.desc, m.cam[0], m.cam[1]);
    EXPECT_EQ(writer.results->events, (Events{{'s', true}}));
    EXPECT_EQ(writer.coder.getInputVersion(), 2u);  // the stream just written
    expectSame(m, writer.coder);

    // This rig takes over the handler's callbacks, so the writer's coder must not start a transfer
    // from here on. The new coder holds no records yet, so what it shows afterwards came from the
    // file.
    Rig<PDHFile> reader(file);
    reader.coder.readAll();
    EXPECT_EQ(reader.results->events, (Events{{'r', true}}));
    EXPECT_EQ(reader.coder.getInputVersion(), 2u);
    EXPECT_TRUE(reader.coder.wereResidualLoaded());
    expectSame(m, reader.coder);
}

TEST(SensorDataSimuCoder, OldestStreamReadsAsVersionOneAndNeedsASaveOfEverything)
{
    const std::string stream = oldStream();
    // The flags word 0x7FFF in little-endian order, followed by its zero bytes. The check is fatal
    // because the rest of the test depends on the stream being in the old form.
    ASSERT_EQ(testsupport::hexText(reinterpret_cast<const unsigned char*>(stream.data()), 4),
              "FF 7F 00 00");
    Rig<MemoryDataHandler> rig(memory(stream));
    rig.coder.readAll();
    ASSERT_EQ(rig.results->events, (Events{{'r', true}}));
    EXPECT_EQ(rig.coder.getInputVersion(), 1u);
    const SensorDesc& d = rig.coder.getSensorDescription();
    EXPECT_EQ(d.getCamGuid(CamIdx1), SensorDesc::GuidPair(0x701, 0x10));
    EXPECT_EQ(d.getTemperatureConversion(), Pair(0.1, 0.2));
    EXPECT_EQ(d.getUserTxDate(), boost::posix_time::time_from_string("2019-04-03 05:06:00"));
    EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getFactoryCamCorr()[14], 114.0);
    EXPECT_EQ(rig.coder.getCameraData(CamIdx0).getUserCamParam(), Pair(2.0, 3.0));
    // A successful read does not imply meshes: this one delivers none, and no defaults were set.
    EXPECT_FALSE(rig.coder.wereResidualLoaded());

    // A copy, so the comparison at the end of the test does not depend on what later saves do to
    // the coder's records.
    const SensorDesc desc = d;
    // Input version 1 against output version 2: all three kinds of partial save throw. They report
    // no event either, as the list checked further down has none for them.
    EXPECT_TRUE(raises(
        [&] { rig.coder.save(desc); },
        "SensorDataSimuCoder::save(SensorDesc) output version changed, saveAll() required first"));
    EXPECT_TRUE(raises(
        [&] { rig.coder.save(CamIdx1, CamData()); },
        "SensorDataSimuCoder::save(CamData) output version changed, saveAll() required first"));
    EXPECT_TRUE(
        raises([&] { rig.coder.saveUserTx({}, 0, 0, {}, false, Pair(0, 0), Pair(0, 0), 0); },
               "SensorDataSimuCoder::saveUserTx output version changed, saveAll() required first"));
    // Writes the records just read in the new form. This moves the input version from 1 to 2,
    // which is what allows the partial save below.
    rig.coder.save(desc, rig.coder.getCameraData(CamIdx0), rig.coder.getCameraData(CamIdx1));
    EXPECT_EQ(rig.coder.getInputVersion(), 2u);
    // The memory now holds a newer stream; the partial saves rewrite it whole.
    CamData cam1 = rig.coder.getCameraData(CamIdx1);
    cam1.setFilter(baseunit::arrayFrom<5>(2.0));
    rig.coder.save(CamIdx1, cam1);
    EXPECT_EQ(rig.results->events, (Events{{'r', true}, {'s', true}, {'s', true}}));
    // One read and two saves made one handler call each. Index 2 is the partial save, and its
    // offset 0 shows that it writes from the start of the memory, not from some place for camera
    // 1.
    ASSERT_EQ(rig.handler->calls.size(), 3u);
    EXPECT_EQ(rig.handler->calls[2].offset, 0u);
    Rig<MemoryDataHandler> again(
        memory(std::string(rig.handler->memory.begin(), rig.handler->memory.end())));
    again.coder.readAll();
    EXPECT_EQ(again.coder.getInputVersion(), 2u);
    EXPECT_EQ(again.coder.getCameraData(CamIdx1).getFilter(), cam1.getFilter());
    EXPECT_EQ(again.coder.getSensorDescription().getCamGuid(CamIdx1), desc.getCamGuid(CamIdx1));
}

TEST(SensorDataSimuCoder, UserTransformationSaveRewritesTheStream)
{
    const Model m;
    Rig<MemoryDataHandler> rig(memory());
    // The full save comes first because saveUserTx() is refused until the coder's input version
    // matches its output version.
    rig.coder.save(m.desc, m.cam[0], m.cam[1]);
    rig.coder.saveUserTx(baseunit::arrayFrom<6>(4.0), 11.0, 12.0, baseunit::arrayFrom<10>(1.0),
                         true, Pair(1, 2), Pair(3, 4), 55);
    EXPECT_EQ(rig.results->events, (Events{{'s', true}, {'s', true}}));
    const SensorDesc& d = rig.coder.getSensorDescription();
    EXPECT_EQ(d.getUserTx(), baseunit::arrayFrom<6>(4.0));
    EXPECT_EQ(d.getUserTxCamTemperature(CamIdx1), 12.0);
    EXPECT_TRUE(d.isUserTxTempCompensated());
    // Not an argument of saveUserTx(), so it has to keep the model's value even though the stream
    // is written anew.
    EXPECT_EQ(d.getFactoryTx(), m.desc.getFactoryTx());
    // The second pair belongs to camera 1, just as 12.0 is camera 1's temperature and 11.0 comes
    // before it.
    EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getUserCamParam(), Pair(3, 4));
    EXPECT_EQ(d.getTrajectoryChecksum(), 0);  // the stream form of version 6 has no place for it
}

// Blocks use rigs of their own, since an error or version left by one case would change the next.
// An operation that fails reports an event with false, while a refused call throws.
TEST(SensorDataSimuCoder, FailuresAndRefusals)
{
    {
        // Neither record's stream: the held records stay.
        const Model m;
        Rig<MemoryDataHandler> rig(memory());
        rig.coder.save(m.desc, m.cam[0], m.cam[1]);
        // The memory is replaced after a good save, so the coder holds valid records and version 2
        // at the moment decoding fails.
        rig.handler->memory.assign({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
        LogCapture log("Sensor");
        rig.coder.readAll();
        EXPECT_EQ(rig.results->events, (Events{{'s', true}, {'r', false}}));
        EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_DecodeFailed);
        // The version goes back to the value of a fresh coder although the records are kept.
        EXPECT_EQ(rig.coder.getInputVersion(), 0xFFFFFFFFu);
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "could not decode stream "));
        expectSame(m, rig.coder);
    }
    {
        Rig<MemoryDataHandler> rig(memory(oldStream()));
        // An unavailable handler ends the read before any transfer: no call is recorded, yet the
        // failed read is still reported.
        rig.handler->available = false;
        rig.coder.readAll();
        EXPECT_TRUE(rig.handler->calls.empty());
        EXPECT_EQ(rig.results->events, (Events{{'r', false}}));
        EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);
    }
    {
        Rig<MemoryDataHandler> rig(memory(oldStream()));
        // Here the handler is available, but its first call, index 0, fails.
        rig.handler->failingCalls = {0};
        rig.coder.readAll();
        EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);
        // The failed read told the coder no version, so a partial save is refused with a message
        // other than the one for a changed version.
        EXPECT_TRUE(raises([&] { rig.coder.save(SensorDesc()); },
                           "SensorDataSimuCoder::save(SensorDesc) version unknown "));
    }
    {
        // A description whose date has no stored form cannot be coded.
        Rig<MemoryDataHandler> rig(memory());
        SensorDesc desc;
        desc.setFactoryTxDate(boost::posix_time::ptime(boost::posix_time::pos_infin));
        rig.coder.save(desc, CamData(), CamData());
        // Coding comes before the transfer, so a record that cannot be coded leaves the stored
        // bytes as they were.
        EXPECT_TRUE(rig.handler->calls.empty());
        EXPECT_EQ(rig.results->events, (Events{{'s', false}}));
        EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_CodeFailed);
    }
    {
        // A stream whose stored date does not exist.
        osc::OisDataV5 record;
        record.setVersionId(6);
        osc::Date april31;
        april31.day = 31;
        april31.month = 4;
        // The stream is well formed and only the date is wrong, day 31 in a month of 30 days. That
        // alone makes the whole read fail.
        record.setFactoryRigidTransfoParams(Vector(6), april31, 0, 0, false, osc::OisDataV5::Mode0);
        std::ostringstream os(std::ios::binary);
        os << record;
        Rig<MemoryDataHandler> rig(memory(os.str()));
        rig.coder.readAll();
        EXPECT_EQ(rig.results->events, (Events{{'r', false}}));
        EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_DecodeFailed);
    }
    // With neither handler nor callback there is nowhere to report an event, so the refusals have
    // to arrive as exceptions.
    SensorDataSimuCoder lone;
    EXPECT_TRUE(
        raises([&] { lone.readVersion(); }, "SensorDataSimuCoder::readVersion No call allowed "));
    EXPECT_TRUE(
        raises([&] { lone.readAll(); }, "SensorDataSimuCoder::readAll no DH pointer defined!"));
    EXPECT_TRUE(raises([&] { lone.setOutputVersion(3); },
                       "SensorDataSimuCoder::setOutputVersion() unhandled version : 3"));
    Rig<MemoryDataHandler> rig(memory());
    // The full save gives the coder a known version, so the next call gets past that check and is
    // refused for its index. 2 is one past the last camera.
    rig.coder.save(SensorDesc(), CamData(), CamData());
    EXPECT_TRUE(raises([&] { rig.coder.save(static_cast<CamIdx>(2), CamData()); },
                       "SensorDataSimuCoder::save(cam) Incorrect cam idx 2"));
}

TEST(SensorDataSimuCoder, DefaultResidualsFillOnlyACameraWithoutMeshes)
{
    Model m;
    // Camera 1 is stored without meshes while camera 0 keeps its own, so one read shows both
    // outcomes.
    m.cam[1].setResidualMeshU(boost::shared_ptr<rc::RegularMesh>());
    m.cam[1].setResidualMeshV(boost::shared_ptr<rc::RegularMesh>());
    Rig<MemoryDataHandler> writer(memory());
    writer.coder.save(m.desc, m.cam[0], m.cam[1]);
    const auto u = baseunit::meshOf(3.0), v = baseunit::meshOf(4.0);
    Rig<MemoryDataHandler> rig(
        memory(std::string(writer.handler->memory.begin(), writer.handler->memory.end())));
    rig.coder.setDefaultResiduals(su::CamGUID(0xB1, 0xB2), u, v);
    // The pair is swapped for this id, so using these defaults where the stream has meshes would
    // show in camera 0's checksum below.
    rig.coder.setDefaultResiduals(su::CamGUID(0xA1, 0xA2), v, u);
    rig.coder.readAll();
    EXPECT_EQ(rig.results->events, (Events{{'r', true}}));
    // One camera that relies on defaults is enough for false, even though camera 0's meshes did
    // come from the stream.
    EXPECT_FALSE(rig.coder.wereResidualLoaded());
    // Pointers are compared: the camera gets the registered mesh itself, not a copy.
    EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getResidualMeshU(), u);
    EXPECT_EQ(rig.coder.getCameraData(CamIdx1).getResidualMeshV(), v);
    // Camera 0 had its own.
    EXPECT_EQ(rig.coder.getCameraData(CamIdx0).getResidualsChecksum(),
              m.cam[0].getResidualsChecksum());
}

}  // namespace simucoder
