/*
 * Checks SensorDataSaver in its two forms, one file with the whole stream and a pair of files with
 * one memory image per camera, using the records of the simulated head. Saved files are compared
 * byte for byte with a reference, either a second save or the memories filled by
 * StereoSensorDataV2Coder, and are read back into fresh Outputs. Failed reads are judged by the
 * marked state of Outputs, which has to survive them. The last test loads the image pair into
 * simulated cameras and reads it with the stereo coder through FlyCapCamera.
 */
#include "sensor/SensorDataSaver.h"

#include <log4cplus/loglevel.h>
#include <sys/stat.h>

#include "cameras/FlyCapCamera.h"
#include "sensor/StereoSensorDataV2Coder.h"
#include "testing/CamSimTestSupport.h"
#include "testing/CameraUserMemoryHandler.h"
#include "testing/FileFaults.h"
#include "testing/MemoryDataHandler.h"
#include "testing/SimulatedHeadData.h"

namespace filesaver {

using testsupport::LogCapture;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

struct Head {
    SensorDesc desc = simhead::description();
    CamData cam[2] = {simhead::cameraData(0), simhead::cameraData(1)};
};

// Outputs that a failed read must leave as they are.
struct Outputs {
    SensorDesc desc;
    CamData cam[2];
    Outputs() { desc.setId(99); }
    // Samples one field of each record: the marker id 99, the first camera's mesh and the second
    // camera's factory correction against a default CamData. A read that fills some of the records
    // before it fails is caught this way.
    bool untouched() const
    {
        return desc.getId() == 99 && !cam[0].getResidualMeshU() &&
               cam[1].getFactoryCamCorr() == CamData().getFactoryCamCorr();
    }
};

TEST(SensorDataSaver, OneFileReplacesALongerFileWithTheStreamAlone)
{
    TempDir dir;
    const Head h;
    const std::string file = dir / "sensor.bvi";
    // Longer than the stream to come. If the save wrote over the old bytes without cutting the
    // file, a tail of x would remain and the comparison with the fresh file would fail.
    writeFile(file, std::string(100000, 'x'));
    SensorDataSaver saver;
    ASSERT_TRUE(saver.saveTo(file, h.desc, h.cam[0], h.cam[1]));
    const std::string fresh = dir / "fresh.bvi";
    ASSERT_TRUE(SensorDataSaver().saveTo(fresh, h.desc, h.cam[0], h.cam[1]));
    EXPECT_EQ(readFile(file), readFile(fresh));
    EXPECT_LT(readFile(file).size(), 100000u);

    // A read-only file reads.
    ::chmod(file.c_str(), 0444);
    Outputs out;
    SensorDataSaver reader;
    ASSERT_TRUE(reader.readFrom(file, out.desc, out.cam[0], out.cam[1]));
    EXPECT_TRUE(simhead::sameRecords(h.desc, h.cam, out.desc, out.cam));
}

TEST(SensorDataSaver, OneFileSaveThatFailsLeavesThePreviousFile)
{
    TempDir dir;
    const Head h;
    const std::string file = dir / "sensor.bvi";
    writeFile(file, "previous");
    {
        // The inner block confines the limit to this one save, which breaks off part way through
        // the stream.
        testsupport::FileSizeLimit full(1000);  // the stream is longer
        EXPECT_FALSE(SensorDataSaver().saveTo(file, h.desc, h.cam[0], h.cam[1]));
    }
    EXPECT_EQ(readFile(file), "previous");
    // A single directory entry means that the failed save left no partial file beside the old one.
    EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(dir.path),
                            boost::filesystem::directory_iterator()),
              1);
    // A missing directory gives false, but a name with | in it throws Error, so a caller has to be
    // ready for both.
    EXPECT_FALSE(SensorDataSaver().saveTo(dir / "missing/sensor.bvi", h.desc, h.cam[0], h.cam[1]));
    EXPECT_THROW(SensorDataSaver().saveTo(dir / "bad|name.bvi", h.desc, h.cam[0], h.cam[1]), Error);
}

TEST(SensorDataSaver, OneFileReadsThatFailLogAndLeaveTheOutputs)
{
    TempDir dir;
    writeFile(dir / "empty.bvi", "");
    writeFile(dir / "text.bvi", "neither record's stream");
    struct Case {
        std::string name;
        const char* line;  // "" when nothing is logged by the saver itself
    };
    // Three stages of failure: opening, reading and decoding. The first two messages end with the
    // file's path, which the check below joins on.
    const Case cases[] = {{"missing.bvi", "SensorDataSaver::readFrom() Could not open file "},
                          {"empty.bvi", "SensorDataSaver::readFrom() Could not read "},
                          {"text.bvi", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log("Sensor");
        Outputs out;
        SensorDataSaver saver;
        EXPECT_FALSE(saver.readFrom(dir / c.name, out.desc, out.cam[0], out.cam[1]));
        EXPECT_TRUE(out.untouched());
        if (*c.line) {
            EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, c.line + (dir / c.name)));
        } else {
            EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "could not decode stream "));
        }
    }
}

TEST(SensorDataSaver, TwoFilesHoldTheCameraMemoryImagesOfTheSecondGeneration)
{
    TempDir dir;
    const Head h;
    const std::string f0 = dir / "sensor.ic0", f1 = dir / "sensor.ic1";
    SensorDataSaver saver;
    ASSERT_TRUE(saver.saveTo(f0, f1, h.desc, h.cam[0], h.cam[1]));

    // The same save through the stereo coder over two memories.
    boost::shared_ptr<testsupport::MemoryDataHandler> mem[2];
    talvik::StereoSensorDataV2Coder stereo;
    for (auto& m : mem) {
        m.reset(new testsupport::MemoryDataHandler);
        // The handler reports the end of a transfer to the coder through this pointer. It does not
        // own the coder, so the coder has to be alive whenever a handler is used.
        m->setCB(testsupport::nonOwning<DataHandlerCB>(stereo));
    }
    stereo.setDataHandlers(mem[0], mem[1]);
    struct Saved : SensorDataCoderCB {
        int saves = 0;
        // A failure adds 100, so a sum of 1 means exactly one report, and a good one. A success
        // and a failure together would give 101.
        void onSaved(bool ok) override { saves += ok ? 1 : 100; }
    };
    boost::shared_ptr<Saved> saved(new Saved);
    stereo.setCB(saved);
    stereo.save(h.desc, h.cam[0], h.cam[1]);
    // Read straight after save() returns, so the whole save over both memories has to finish
    // inside that call.
    EXPECT_EQ(saved->saves, 1);
    const std::string files[2] = {readFile(f0), readFile(f1)};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // Fatal, because the checks below index into the content: the table covers bytes 4 to 85,
        // and at least one packet byte has to follow it.
        ASSERT_GT(files[k].size(), 86u);
        EXPECT_EQ(files[k], std::string(mem[k]->memory.begin(), mem[k]->memory.end()));
        // Version at 0, the size table from 4, the packets from 86.
        EXPECT_EQ(files[k][0], 9);
        // 4 + 82 = 86, so this is the whole size table, and at least one of its bytes has to be
        // set.
        EXPECT_NE(files[k].substr(4, 82), std::string(82, '\0'));
    }

    Outputs out;
    SensorDataSaver reader;
    ASSERT_TRUE(reader.readFrom(f0, f1, out.desc, out.cam[0], out.cam[1]));
    EXPECT_TRUE(simhead::sameRecords(h.desc, h.cam, out.desc, out.cam));
    EXPECT_EQ(out.desc.getId(), h.desc.getId());
    EXPECT_EQ(out.cam[1].getStrobeFlashDuration(), h.cam[1].getStrobeFlashDuration());

    // Missing files, and files of another layout, give false.
    Outputs none;
    EXPECT_FALSE(
        reader.readFrom(dir / "no.ic0", dir / "no.ic1", none.desc, none.cam[0], none.cam[1]));
    EXPECT_TRUE(none.untouched());
    ASSERT_TRUE(saver.saveTo(dir / "sensor.bvi", h.desc, h.cam[0], h.cam[1]));
    // The one-file stream is passed for both cameras. The file exists and can be opened, so here
    // it is the content that is refused.
    EXPECT_FALSE(reader.readFrom(dir / "sensor.bvi", dir / "sensor.bvi", none.desc, none.cam[0],
                                 none.cam[1]));
    EXPECT_TRUE(none.untouched());
}

// The files of the simulated head, read back in both forms, and its camera
// images as the user memory of the simulated cameras.
TEST(SensorDataSaver, SimulatedHeadFilesReadBackEqual)
{
    TempDir dir;
    const Head h;
    // Writes both forms in one go: f.bvi is the single stream, f.ic0 and f.ic1 are the images per
    // camera.
    const simhead::Files f = simhead::writeFiles(dir.path.string());
    {
        Outputs out;
        ASSERT_TRUE(SensorDataSaver().readFrom(f.bvi, out.desc, out.cam[0], out.cam[1]));
        EXPECT_TRUE(simhead::sameRecords(h.desc, h.cam, out.desc, out.cam));
    }
    {
        Outputs out;
        ASSERT_TRUE(SensorDataSaver().readFrom(f.ic0, f.ic1, out.desc, out.cam[0], out.cam[1]));
        EXPECT_TRUE(simhead::sameRecords(h.desc, h.cam, out.desc, out.cam));
    }
    testsupport::SimulatedCameras sims;
    const std::string images[2] = {readFile(f.ic0), readFile(f.ic1)};
    for (int k = 0; k < 2; ++k) {
        // The image goes into the description before the camera is added, and both cameras are
        // added before the FlyCapCamera objects below are initialised. The serial and model name
        // have to be the same in both places.
        camsim::CameraDescription d =
            camsim::modelDescription("Flea2 FL2G-50S5M", simhead::kSerial[k], 0);
        d.userMemoryImage.assign(images[k].begin(), images[k].end());
        sims.add(d);
    }
    FlyCapCamera cam0(0, simhead::kSerial[0], "Flea2 FL2G-50S5M", "CamSim", 0);
    FlyCapCamera cam1(1, simhead::kSerial[1], "Flea2 FL2G-50S5M", "CamSim", 0);
    cam0.init();
    cam1.init();
    talvik::StereoSensorDataV2Coder coder;
    boost::shared_ptr<testsupport::CameraUserMemoryHandler> handlers[2] = {
        boost::shared_ptr<testsupport::CameraUserMemoryHandler>(
            new testsupport::CameraUserMemoryHandler(cam0)),
        boost::shared_ptr<testsupport::CameraUserMemoryHandler>(
            new testsupport::CameraUserMemoryHandler(cam1))};
    // Callbacks are attached before readAll(), since the coder learns of each finished transfer
    // through them.
    for (auto& handler : handlers) handler->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
    coder.setDataHandlers(handlers[0], handlers[1]);
    struct Ends : SensorDataCoderCB {
        int reads = 0;
        bool ok = false;
        void onAllRed(bool result) override
        {
            // Counting the reports shows a missing or repeated end, which the flag alone would
            // hide, as it keeps just the last result.
            ++reads;
            ok = result;
        }
    };
    boost::shared_ptr<Ends> ends(new Ends);
    coder.setCB(ends);
    coder.readAll();
    // Both checks are fatal: the records fetched below mean nothing unless the read ended once and
    // with success.
    ASSERT_EQ(ends->reads, 1);
    ASSERT_TRUE(ends->ok);
    // Collected in an array in the order of h.cam, because sameRecords compares both cameras in
    // one call.
    const CamData read[2] = {coder.getCameraData(CamIdx0), coder.getCameraData(CamIdx1)};
    EXPECT_TRUE(simhead::sameRecords(h.desc, h.cam, coder.getSensorDescription(), read));
}

}  // namespace filesaver
