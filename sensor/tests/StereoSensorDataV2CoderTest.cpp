/*
 * Checks a coder that spreads one sensor description and the data of two cameras over two memories
 * and reads them back. Test rigs tie the parts together: the coder gets two data handlers, the
 * handlers report back to the coder, and the coder reports to a results object whose event list
 * the tests compare, 's' for a save and 'r' for a read, each with its success flag. The handlers
 * and the callback have to be in place before a save or read starts. Camera 1's step runs before
 * camera 0's, so a failure in the first leaves the second memory untouched. The same round trip
 * runs over plain memory, simulated camera memory and files.
 */
#include "sensor/StereoSensorDataV2Coder.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <functional>

#include "cameras/FlyCapCamera.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "platform/hwgate/PDHFile.h"
#include "testing/CamSimTestSupport.h"
#include "testing/CameraUserMemoryHandler.h"
#include "testing/CoderResults.h"
#include "testing/MemoryDataHandler.h"
#include "testing/MeshTestValues.h"
#include "testing/TestSupport.h"

namespace {

using boost::posix_time::time_from_string;
using talvik::StereoSensorDataV2Coder;
using testsupport::MemoryDataHandler;

using Results = testsupport::CoderResults;

// The field grows linearly over the image: with scale 1 it is 0 at the origin and (1280 + 2 * 960)
// / 1280 = 2.5 at the far corner. Different scales therefore give different meshes.
boost::shared_ptr<rc::RegularMesh> meshOf(double scale, std::uint32_t cols = 5)
{
    const std::shared_ptr<rc::RegularMesh> m = testsupport::fieldMesh(
        1280, 960, cols, 4, [scale](double u, double v) { return scale * (u + 2 * v) / 1280; });
    return testsupport::boostMesh(m);
}

// The scale makes the two cameras of a test distinguishable: 1.0 gives a ROI start of 10 and a
// strobe duration of 120, 2.0 gives 20 and 240. It has to stay positive and small, because both
// products are cast to unsigned short.
CamData cameraData(double scale)
{
    CamData c;
    VideoCamCfg cfg;
    cfg.setXResolution(1280);
    cfg.setROIXStart(static_cast<unsigned short>(10 * scale));
    c.setVideoCfg(cfg);
    CamData::Params p;
    for (int i = 0; i < 15; ++i) p[i] = scale * i;
    c.setFactoryCamCorr(p);
    c.setUserCamParam(CamData::Pair(640 * scale, 480));
    c.setStrobeFlashDuration(static_cast<unsigned short>(120 * scale));
    c.setResidualMeshU(meshOf(scale));
    // V differs from U in sign and in column count, so exchanged meshes would not pass for each
    // other.
    c.setResidualMeshV(meshOf(-scale, 6));
    return c;
}

SensorDesc description()
{
    SensorDesc d;
    d.setId(4242);
    d.setProduct(1);
    d.setCamGuid(CamIdx0, SensorDesc::GuidPair(7340001, 0));
    d.setCamGuid(CamIdx1, SensorDesc::GuidPair(7340002, 0));
    d.setFactoryTx({{1, 2, 3, 4, 5, 6}});
    // The dates lie on whole minutes because the memory stores no seconds; otherwise the equality
    // checks in expectReadBack would fail after a correct round trip.
    d.setFactoryTxDate(time_from_string("2017-08-09 10:11:00"));
    d.setUserTxDate(time_from_string("2021-08-09 10:11:00"));
    d.setLastUserAccess(time_from_string("2022-01-01 00:00:00"));
    d.setTrajectoryCheksum(99);
    return d;
}

// The stereo coder over two handlers of the same kind.
template <class Handler>
struct StereoRig {
    boost::shared_ptr<Handler> handler[2];
    StereoSensorDataV2Coder coder;
    boost::shared_ptr<Results> results{new Results};

    // Handlers may come from an earlier rig. Setting the callback again turns their answers over
    // to this rig's coder, which is how a reader takes over the memories a writer has filled.
    StereoRig(boost::shared_ptr<Handler> h0, boost::shared_ptr<Handler> h1)
    {
        handler[0] = h0;
        handler[1] = h1;
        coder.setDataHandlers(h0, h1);
        // The coder is a member of the rig, so the handlers must get a pointer that does not own
        // it; an owning one would delete the coder a second time.
        for (auto& h : handler) h->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
        coder.setCB(results);
    }
};

using MemoryRig = StereoRig<MemoryDataHandler>;

// The buffer starts as 32768 zero bytes, which a read refuses as a bad version until something has
// been saved. With hold set, answers wait in the handler until releaseAll() is called.
boost::shared_ptr<MemoryDataHandler> memory(bool hold)
{
    boost::shared_ptr<MemoryDataHandler> h(
        new MemoryDataHandler(std::vector<unsigned char>(32768)));
    h->holdAnswers = hold;
    return h;
}

// Drives a coder whose handlers hold their answers. Delivering one answer can make the coder issue
// its next call, on the same handler or on the other, so one pass is not enough and the loop goes
// on until both queues are empty. With nothing pending it returns at once.
void releaseBoth(MemoryRig& rig)
{
    while (rig.handler[0]->pending() + rig.handler[1]->pending() > 0) {
        rig.handler[0]->releaseAll();
        rig.handler[1]->releaseAll();
    }
}

// Compares what the coder holds after a finished read with what was saved. The checks are EXPECTs,
// so one mismatch does not hide the others, and the camera index is printed with camera failures.
void expectReadBack(const StereoSensorDataV2Coder& coder, const SensorDesc& desc,
                    const CamData cam[2])
{
    const SensorDesc& d = coder.getSensorDescription();
    EXPECT_EQ(d.getId(), desc.getId());
    EXPECT_EQ(d.getProduct(), desc.getProduct());
    EXPECT_EQ(d.getCamGuid(CamIdx0).get<0>(), desc.getCamGuid(CamIdx0).get<0>());
    EXPECT_EQ(d.getCamGuid(CamIdx1).get<0>(), desc.getCamGuid(CamIdx1).get<0>());
    EXPECT_EQ(d.getFactoryTx(), desc.getFactoryTx());
    EXPECT_EQ(d.getFactoryTxDate(), desc.getFactoryTxDate());
    EXPECT_EQ(d.getLastUserAccess(), desc.getLastUserAccess());
    EXPECT_EQ(d.getTrajectoryChecksum(), desc.getTrajectoryChecksum());
    for (int k = 0; k < 2; ++k) {
        const CamData& c = coder.getCameraData(static_cast<CamIdx>(k));
        EXPECT_EQ(c.getFactoryCamCorr(), cam[k].getFactoryCamCorr()) << k;
        EXPECT_EQ(c.getUserCamParam().get<0>(), cam[k].getUserCamParam().get<0>()) << k;
        EXPECT_EQ(c.getStrobeFlashDuration(), cam[k].getStrobeFlashDuration()) << k;
        EXPECT_EQ(c.getVideoCfg().getROIXStart(), cam[k].getVideoCfg().getROIXStart()) << k;
        // The residual meshes are compared through their checksum, not node by node.
        EXPECT_EQ(c.getResidualsChecksum(), cam[k].getResidualsChecksum()) << k;
    }
}

TEST(StereoSensorDataV2Coder, SavesBothMemoriesAndReadsThemBack)
{
    // The first pass lets the handlers answer directly, the second holds the answers back, so the
    // coder must work both when a result arrives during the call and when it arrives later.
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold);
        const SensorDesc desc = description();
        const CamData cam[2] = {cameraData(1.0), cameraData(2.0)};
        MemoryRig writer(memory(hold), memory(hold));
        writer.coder.save(desc, cam[0], cam[1]);
        releaseBoth(writer);
        // Two memories are written, yet the pair reports a single event. The test stops here on
        // failure because the read below depends on these contents.
        ASSERT_EQ(writer.results->events, (std::vector<std::pair<char, bool>>{{'s', true}}));
        // Camera 1's memory starts with its stereo id and holds camera 0's GUID.
        EXPECT_EQ(writer.handler[1]->memory[92], 1);
        // The low byte comes first: 7340001 is 0x6FFFE1, so 0xE1 is expected. Camera 1's own
        // number, 7340002, would give 0xE2.
        EXPECT_EQ(writer.handler[1]->memory[93], 7340001 & 0xFF);

        MemoryRig reader(writer.handler[0], writer.handler[1]);
        // The handlers still list the writer's calls; clearing them leaves just the reads to be
        // counted below.
        for (auto& h : reader.handler) h->calls.clear();
        reader.coder.readAll();
        releaseBoth(reader);
        ASSERT_EQ(reader.results->events, (std::vector<std::pair<char, bool>>{{'r', true}}));
        EXPECT_TRUE(reader.coder.wereResidualLoaded());
        // Each memory's stereo id is read once (a read may find the handlers crossed).
        for (auto& h : reader.handler) {
            int stereoIdReads = 0;
            // Adds 1 for a read that starts exactly at offset 92 and 0 for saves and other
            // offsets.
            for (const auto& c : h->calls) stereoIdReads += !c.save && c.offset == 92u;
            EXPECT_EQ(stereoIdReads, 1);
        }
        expectReadBack(reader.coder, desc, cam);
    }
}

TEST(StereoSensorDataV2Coder, DefaultResidualsOfAKnownCameraAreNotReadAgain)
{
    const CamData cam[2] = {cameraData(1.0), cameraData(2.0)};
    MemoryRig writer(memory(false), memory(false));
    writer.coder.save(description(), cam[0], cam[1]);

    // Camera 1's meshes handed by identifier: only camera 0's are read.
    MemoryRig reader(writer.handler[0], writer.handler[1]);
    reader.coder.setDefaultResiduals(su::CamGUID(7340002, 0), cam[1].getResidualMeshU(),
                                     cam[1].getResidualMeshV());
    // Announces both identifiers before the read, so the coder can match camera 1 with the meshes
    // handed in under 7340002 before it touches a memory.
    reader.coder.handleResiduals(su::CamGUID(7340001, 0), su::CamGUID(7340002, 0));
    reader.coder.readAll();
    ASSERT_EQ(reader.results->events.back(), std::make_pair('r', true));
    EXPECT_TRUE(reader.coder.cameraCoder(CamIdx0).wereResidualLoaded());
    EXPECT_FALSE(reader.coder.cameraCoder(CamIdx1).wereResidualLoaded());
    // The camera data must still give back the meshes handed in, although none were read for this
    // camera.
    EXPECT_EQ(reader.coder.getCameraData(CamIdx1).getResidualMeshU(), cam[1].getResidualMeshU());

    // Camera 1's memory, read first, names camera 0: its known meshes are
    // not read again.
    MemoryRig second(writer.handler[0], writer.handler[1]);
    // This time handleResiduals() is not called: the identifier that selects the default meshes
    // has to come out of camera 1's memory during the read.
    second.coder.setDefaultResiduals(su::CamGUID(7340001, 0), cam[0].getResidualMeshU(),
                                     cam[0].getResidualMeshV());
    second.coder.readAll();
    ASSERT_EQ(second.results->events.back(), std::make_pair('r', true));
    EXPECT_FALSE(second.coder.cameraCoder(CamIdx0).wereResidualLoaded());
    EXPECT_TRUE(second.coder.cameraCoder(CamIdx1).wereResidualLoaded());
    // One camera with loaded meshes is enough for the pair's flag, as camera 0's is false here.
    EXPECT_TRUE(second.coder.wereResidualLoaded());
    EXPECT_EQ(second.coder.getCameraData(CamIdx0).getResidualMeshV(), cam[0].getResidualMeshV());
}

TEST(StereoSensorDataV2Coder, AFailureInOneMemoryEndsThePairOnce)
{
    MemoryRig rig(memory(false), memory(false));
    // Call number 0 is the first one made to camera 1's handler, so the save breaks in its opening
    // step.
    rig.handler[1]->failingCalls = {0};
    rig.coder.save(description(), cameraData(1.0), cameraData(2.0));
    EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'s', false}}));
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);

    MemoryRig reader(memory(false), memory(false));  // version 0: not readable
    reader.coder.readAll();
    EXPECT_EQ(reader.results->events, (std::vector<std::pair<char, bool>>{{'r', false}}));
    EXPECT_EQ(reader.coder.getError(), SensorDataCoder::DCE_BadVersion);
    EXPECT_TRUE(reader.handler[0]->calls.empty());  // camera 1 goes first

    StereoSensorDataV2Coder lone;
    lone.setCB(boost::shared_ptr<Results>(new Results));
    // Setting a null handler is accepted here; the refusal comes when readAll() needs it. The
    // first handler is borrowed from the rig above and does no work for this coder.
    lone.setDataHandlers(rig.handler[0], boost::shared_ptr<DataHandler>());
    EXPECT_TRUE(testsupport::raises([&] { lone.readAll(); },
                                    "StereoSensorDataV2Coder: no DH pointer defined!"));
}

using testsupport::CameraUserMemoryHandler;

TEST(StereoSensorDataV2Coder, RoundTripOverSimulatedCameraUserMemory)
{
    // Declared before the cameras, so the simulation is destroyed after them. The serial numbers
    // given to add() are the ones the FlyCapCamera objects are built with.
    testsupport::SimulatedCameras sims;
    auto sim0 = sims.add(7340001, 0);
    auto sim1 = sims.add(7340002, 0);
    FlyCapCamera cam0(0, 7340001, "Flea2 FL2G-50S5M", "CamSim", 0);
    FlyCapCamera cam1(1, 7340002, "Flea2 FL2G-50S5M", "CamSim", 0);
    cam0.init();
    cam1.init();
    const SensorDesc desc = description();
    const CamData data[2] = {cameraData(1.0), cameraData(3.0)};
    {
        // The writer and its handlers are gone before the reader is built. The reader gets new
        // handlers on the same cameras, so what it finds must have been kept in the cameras' user
        // memory.
        StereoRig<CameraUserMemoryHandler> writer(
            boost::shared_ptr<CameraUserMemoryHandler>(new CameraUserMemoryHandler(cam0)),
            boost::shared_ptr<CameraUserMemoryHandler>(new CameraUserMemoryHandler(cam1)));
        writer.coder.save(desc, data[0], data[1]);
        ASSERT_EQ(writer.results->events, (std::vector<std::pair<char, bool>>{{'s', true}}));
    }
    // 9 is also the output version that a new coder reports and the input version that a read
    // returns.
    EXPECT_EQ(sim0->userMemory()[0], 9);
    EXPECT_EQ(sim1->userMemory()[92], 1);
    StereoRig<CameraUserMemoryHandler> reader(
        boost::shared_ptr<CameraUserMemoryHandler>(new CameraUserMemoryHandler(cam0)),
        boost::shared_ptr<CameraUserMemoryHandler>(new CameraUserMemoryHandler(cam1)));
    reader.coder.readAll();
    ASSERT_EQ(reader.results->events, (std::vector<std::pair<char, bool>>{{'r', true}}));
    expectReadBack(reader.coder, desc, data);
}

}  // namespace

// --- over two memory files written by the per-camera coders ---------------

namespace {

// A file handler that counts the calls made to it.
class CountingFile : public PDHFile {
public:
    // Counts reads and saves together; the tests compare it with 0 or with an earlier value to
    // tell whether a memory was touched.
    int calls = 0;
    void read(unsigned long offset, unsigned long size) override
    {
        // Counted before the call is passed on, so a call that then fails is counted too.
        ++calls;
        PDHFile::read(offset, size);
    }
    void save(unsigned long offset, unsigned long size,
              boost::shared_array<unsigned char> bytes) override
    {
        ++calls;
        PDHFile::save(offset, size, bytes);
    }
};

boost::shared_ptr<CountingFile> fileHandler(const std::string& path)
{
    boost::shared_ptr<CountingFile> h(new CountingFile);
    h->setFileAsBinary(true);
    h->setFilename(path);
    return h;
}

// One camera's memory file written by its own coder, from `desc` as that
// camera sees it.
void writeCameraFile(const std::string& path, su::StereoCamId id, const SensorDesc& desc,
                     const CamData& cam0, const CamData& cam1)
{
    talvik::SensorDataV2Coder coder;
    // The identity is set before saving because it decides which camera's data and which parts of
    // the description go into the file; save() itself receives both cameras.
    coder.setStereoCamId(id);
    boost::shared_ptr<CountingFile> h = fileHandler(path);
    coder.setDataHandler(h);
    h->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
    boost::shared_ptr<Results> results(new Results);
    coder.setCB(results);
    coder.save(desc, cam0, cam1);
    // A failed ASSERT leaves just this function, so the calling fixture would carry on, with the
    // failure recorded.
    ASSERT_EQ(results->events, (std::vector<std::pair<char, bool>>{{'s', true}}));
}

// The stereo coder over the two files of a folder, "cam0.bin" and
// "cam1.bin" (crossed: the handlers given the other way round).
struct FileRig {
    // Indexed by file, not by the order given to the coder: file[0] stays on "cam0.bin" even when
    // the handlers are crossed.
    boost::shared_ptr<CountingFile> file[2];
    StereoSensorDataV2Coder coder;
    boost::shared_ptr<Results> results{new Results};

    FileRig(const testsupport::TempDir& dir, bool crossed = false)
    {
        file[0] = fileHandler(dir / "cam0.bin");
        file[1] = fileHandler(dir / "cam1.bin");
        for (auto& f : file) f->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
        // Crossing imitates cameras connected the other way round. The coder is not told; it has
        // to find out from the stereo ids stored in the files.
        if (crossed)
            coder.setDataHandlers(file[1], file[0]);
        else
            coder.setDataHandlers(file[0], file[1]);
        coder.setCB(results);
    }
    int calls() const { return file[0]->calls + file[1]->calls; }
};

using Events = std::vector<std::pair<char, bool>>;

// Camera 1's memory names camera 0 as 0x7340A; camera 0's names camera 1
// as 7340002 and holds the sensor.
struct WrittenSensor {
    testsupport::TempDir dir;
    SensorDesc desc = description();
    CamData cam[2] = {cameraData(1.0), cameraData(2.0)};

    WrittenSensor()
    {
        // Each file gets its own copy of the description, with marker values in the fields that
        // this camera's memory is not meant to keep. If a marker were stored and read, the GUID
        // comparison in expectReadBack would fail.
        SensorDesc seenBy1 = desc;
        // 0x7340A is 472074, different from the 7340001 in the common description, so a test can
        // tell which file camera 0's identifier came from.
        seenBy1.setCamGuid(CamIdx0, SensorDesc::GuidPair(0x7340A, 0));
        seenBy1.setCamGuid(CamIdx1, SensorDesc::GuidPair(0xDEAD, 0));  // not stored there
        SensorDesc seenBy0 = desc;
        seenBy0.setCamGuid(CamIdx0, SensorDesc::GuidPair(0xBEEF, 0));  // not stored there
        writeCameraFile(dir / "cam0.bin", su::Camera0, seenBy0, cam[0], cam[1]);
        writeCameraFile(dir / "cam1.bin", su::Camera1, seenBy1, cam[0], cam[1]);
        // From here on desc is the expected result of reading both files: camera 0's identifier as
        // camera 1 stored it, the rest unchanged. It is adjusted after the files are written,
        // since the copies above started from the plain description.
        desc.setCamGuid(CamIdx0, SensorDesc::GuidPair(0x7340A, 0));
    }
};

}  // namespace

TEST(StereoSensorDataV2Coder, ReadCombinesTheDescriptionOfBothFiles)
{
    WrittenSensor sensor;
    // The expected result is the same for both handler orders, so the caller need not know which
    // camera is which.
    for (bool crossed : {false, true}) {
        SCOPED_TRACE(crossed);
        FileRig rig(sensor.dir, crossed);
        rig.coder.readAll();
        ASSERT_EQ(rig.results->events, (Events{{'r', true}}));
        // Camera 0's identifier from camera 1's memory, the rest from camera 0's.
        expectReadBack(rig.coder, sensor.desc, sensor.cam);
        EXPECT_EQ(rig.coder.getSensorDescription().getCamGuid(CamIdx0).get<0>(), 0x7340Au);
        EXPECT_EQ(rig.coder.getInputVersion(), 9u);
        // Crossed handlers: the coders exchanged places.
        EXPECT_EQ(rig.coder.cameraCoder(CamIdx0).getStereoCamId(), su::Camera0);
        EXPECT_EQ(rig.coder.cameraCoder(CamIdx1).getStereoCamId(), su::Camera1);
        // With crossed handlers this holds because the per-camera coder moved together with its
        // handler; camera 0's place then has the one that owns "cam0.bin".
        EXPECT_EQ(rig.coder.cameraCoder(CamIdx0).getDataHandler(), rig.file[0]);
    }
}

// After a crossed read the exchange has to last: later saves must send each camera's data to the
// file that belongs to it.
TEST(StereoSensorDataV2Coder, ExchangedCodersStillSaveBothMemories)
{
    WrittenSensor sensor;
    SensorDesc changed = sensor.desc;
    changed.setId(5151);
    changed.setFactoryTx({{6, 5, 4, 3, 2, 1}});
    const CamData cam[2] = {cameraData(4.0), cameraData(5.0)};
    {
        FileRig rig(sensor.dir, true);
        rig.coder.readAll();
        ASSERT_EQ(rig.results->events, (Events{{'r', true}}));
        // Both steps run; camera 0's after camera 1's.
        rig.coder.save(changed);
        ASSERT_EQ(rig.results->events.back(), std::make_pair('s', true));
        EXPECT_EQ(rig.coder.getSensorDescription().getId(), 5151u);
        // Taken between the two saves, so the later comparison shows that the second one reached
        // camera 0's file as well, which is the last step of the pair.
        const int before = rig.file[0]->calls;
        rig.coder.save(changed, cam[0], cam[1]);
        ASSERT_EQ(rig.results->events, (Events{{'r', true}, {'s', true}, {'s', true}}));
        EXPECT_GT(rig.file[0]->calls, before);
    }
    // The files are now opened in their normal order by a new coder. Had the saves gone to the
    // wrong files, the camera data, with scales 4 and 5, would come back exchanged.
    FileRig reader(sensor.dir);
    reader.coder.readAll();
    ASSERT_EQ(reader.results->events, (Events{{'r', true}}));
    expectReadBack(reader.coder, changed, cam);
}

TEST(StereoSensorDataV2Coder, AFailingCameraOneStepNeverStartsCameraZero)
{
    WrittenSensor sensor;
    {
        FileRig rig(sensor.dir);
        // The rig first points at the good file; the new name makes camera 1's read, the first
        // step, fail.
        rig.file[1]->setFilename(sensor.dir / "missing.bin");
        rig.coder.readAll();
        EXPECT_EQ(rig.results->events, (Events{{'r', false}}));
        // The pair takes over the error of the camera coder that failed.
        EXPECT_EQ(rig.coder.getError(), rig.coder.cameraCoder(CamIdx1).getError());
        EXPECT_NE(rig.coder.getError(), SensorDataCoder::DCE_None);
        EXPECT_EQ(rig.file[0]->calls, 0);
    }
    {
        FileRig rig(sensor.dir);
        rig.file[1]->setFilename(sensor.dir / "no-folder/cam1.bin");
        // Camera 0 gets a name that does not exist yet, so any write by its step would leave a
        // visible file. Setting the name alone creates nothing.
        rig.file[0]->setFilename(sensor.dir / "new0.bin");
        rig.coder.save(sensor.desc, sensor.cam[0], sensor.cam[1]);
        EXPECT_EQ(rig.results->events, (Events{{'s', false}}));
        EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);
        EXPECT_EQ(rig.file[0]->calls, 0);
        EXPECT_FALSE(boost::filesystem::exists(sensor.dir / "new0.bin"));
    }
}

TEST(StereoSensorDataV2Coder, OneCameraSaveLeavesTheDescription)
{
    WrittenSensor sensor;
    FileRig rig(sensor.dir);
    rig.coder.readAll();
    ASSERT_EQ(rig.results->events, (Events{{'r', true}}));
    // A copy, not a reference, so that the saves below cannot change the values they are compared
    // with.
    const SensorDesc before = rig.coder.getSensorDescription();
    const CamData changed = cameraData(7.0);
    for (int k = 0; k < 2; ++k) {
        // 1 - k is the other camera: 1 for k = 0 and 0 for k = 1. Its count must stand still while
        // camera k is saved.
        const int callsOfOther = rig.file[1 - k]->calls;
        rig.coder.save(static_cast<CamIdx>(k), changed);
        ASSERT_EQ(rig.results->events.back(), std::make_pair('s', true)) << k;
        EXPECT_EQ(rig.file[1 - k]->calls, callsOfOther) << k;
        const SensorDesc& d = rig.coder.getSensorDescription();
        EXPECT_EQ(d.getId(), before.getId());
        EXPECT_EQ(d.getCamGuid(CamIdx0).get<0>(), before.getCamGuid(CamIdx0).get<0>());
        EXPECT_EQ(d.getFactoryTx(), before.getFactoryTx());
        EXPECT_EQ(d.getLastUserAccess(), before.getLastUserAccess());
        EXPECT_EQ(rig.coder.getCameraData(static_cast<CamIdx>(k)).getFactoryCamCorr(),
                  changed.getFactoryCamCorr());
    }
    FileRig reader(sensor.dir);
    reader.coder.readAll();
    ASSERT_EQ(reader.results->events, (Events{{'r', true}}));
    // Both cameras were saved with the same data in turn, so the files must agree on it, while the
    // description is still the original one.
    const CamData both[2] = {changed, changed};
    expectReadBack(reader.coder, sensor.desc, both);
}

TEST(StereoSensorDataV2Coder, UserTransformationCarriesCameraZerosDate)
{
    WrittenSensor sensor;
    FileRig rig(sensor.dir);
    rig.coder.readAll();
    ASSERT_EQ(rig.results->events, (Events{{'r', true}}));
    const boost::posix_time::ptime oldDate = rig.coder.getSensorDescription().getUserTxDate();
    const boost::array<double, 6> tx = {{0.5, 0.25, 0.125, 100, 200, 300}};
    const boost::array<double, 10> volume = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    // The two pairs at the end become the user parameters of camera 0 and camera 1, and 32.5 is
    // camera 1's temperature. Every number differs between the cameras, so an exchange would show.
    rig.coder.saveUserTx(tx, 31.5, 32.5, volume, true, boost::tuples::make_tuple(600.0, 470.0),
                         boost::tuples::make_tuple(610.0, 480.0), 4321);
    ASSERT_EQ(rig.results->events.back(), std::make_pair('s', true));
    const SensorDesc& d = rig.coder.getSensorDescription();
    // No date is passed in. The saving stamps one, and the pair must show the stamp of camera 0's
    // coder, not a separate one of its own.
    EXPECT_EQ(d.getUserTxDate(),
              rig.coder.cameraCoder(CamIdx0).getSensorDescription().getUserTxDate());
    EXPECT_NE(d.getUserTxDate(), oldDate);
    EXPECT_EQ(d.getUserTx(), tx);
    EXPECT_EQ(d.getCalibVolume(), volume);
    EXPECT_EQ(d.getTrajectoryChecksum(), 4321);
    EXPECT_TRUE(d.isUserTxTempCompensated());
    EXPECT_DOUBLE_EQ(d.getUserTxCamTemperature(CamIdx1), 32.5);
    EXPECT_EQ(d.getId(), sensor.desc.getId());

    FileRig reader(sensor.dir);
    reader.coder.readAll();
    ASSERT_EQ(reader.results->events, (Events{{'r', true}}));
    // The memory keeps the date to the minute.
    const boost::posix_time::ptime stamped = d.getUserTxDate();
    // Whole seconds are taken off before comparing: a stamp of 10:11:42 is expected back as
    // 10:11:00.
    EXPECT_EQ(reader.coder.getSensorDescription().getUserTxDate(),
              stamped - boost::posix_time::seconds(stamped.time_of_day().seconds()));
    EXPECT_EQ(reader.coder.getSensorDescription().getUserTx(), tx);
    EXPECT_DOUBLE_EQ(reader.coder.getCameraData(CamIdx0).getUserCamParam().get<0>(), 600.0);
    EXPECT_DOUBLE_EQ(reader.coder.getCameraData(CamIdx1).getUserCamParam().get<1>(), 480.0);
}

TEST(StereoSensorDataV2Coder, RefusalsComeBeforeAnyStep)
{
    WrittenSensor sensor;
    FileRig rig(sensor.dir);
    // The refused version must leave the previous setting, 9, in force, which the next check
    // confirms.
    EXPECT_TRUE(testsupport::raises([&] { rig.coder.setOutputVersion(10); },
                                    "StereoSensorDataV2Coder::setOutputVersion() unhandled "
                                    "version : 10"));
    EXPECT_EQ(rig.coder.getOutputVersion(), 9u);
    // An accepted version has to reach both camera coders, since they do the writing; the way down
    // to 7 and back to 9 shows that neither keeps an old value.
    rig.coder.setOutputVersion(7);
    for (CamIdx k : {CamIdx0, CamIdx1}) EXPECT_EQ(rig.coder.cameraCoder(k).getOutputVersion(), 7u);
    rig.coder.setOutputVersion(9);
    for (CamIdx k : {CamIdx0, CamIdx1}) EXPECT_EQ(rig.coder.cameraCoder(k).getOutputVersion(), 9u);
    EXPECT_TRUE(testsupport::raises(
        [&] { rig.coder.setDataHandler(rig.file[0]); },
        "usage of StereoSensorDataV2Coder::setDataHandler is forbidden; use setDataHandlers "
        "instead"));
    // On the pair this call reaches neither file; the count covers everything since the rig was
    // built.
    rig.coder.readVersion();
    EXPECT_EQ(rig.calls(), 0);
    rig.coder.doUpdateLastAccessOnRead(true);
    for (CamIdx k : {CamIdx0, CamIdx1})
        EXPECT_TRUE(rig.coder.cameraCoder(k).isLastAccessUpdatedOnRead());

    // Without a result callback nothing starts.
    rig.coder.clearCB();
    // Lists the five ways to start work. Each must throw before a handler is called, so a missing
    // callback cannot leave a memory half written; the call count after the loop is still 0.
    const std::vector<std::function<void()>> starts = {
        [&] { rig.coder.readAll(); },
        [&] { rig.coder.save(sensor.desc); },
        [&] { rig.coder.save(sensor.desc, sensor.cam[0], sensor.cam[1]); },
        [&] { rig.coder.save(CamIdx1, sensor.cam[1]); },
        [&] {
            rig.coder.saveUserTx({}, 0, 0, {}, false, boost::tuples::make_tuple(0.0, 0.0),
                                 boost::tuples::make_tuple(0.0, 0.0), 0);
        },
    };
    for (const auto& start : starts)
        EXPECT_TRUE(testsupport::raises(start, "no callback installed"));
    EXPECT_EQ(rig.calls(), 0);
}
