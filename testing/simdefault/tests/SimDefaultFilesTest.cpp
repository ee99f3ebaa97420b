// The files of the simulation default agree with its scenario: the sensor's
// calibration with the simulated cameras, the probe's rigid body with the
// scenario's targets, the temperatures with the reference temperatures.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/tuple/tuple_comparison.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "bodies/stiffset/Stiffset.h"
#include "correction/residual_mesh/ResidualCorrection.h"
#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeDataText.h"
#include "frame/TipDB.h"
#include "platform/camsim/CameraDescription.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/hwgate/PDHFile.h"
#include "scalebar/ScaleBar.h"
#include "sensor/SensorDataSaver.h"
#include "server/conductor/ConductorNames.h"
#include "sensor/SensorDataSimuCoder.h"
#include "testing/ChildProcess.h"
#include "testing/CoderResults.h"
#include "testing/MemoryDataHandler.h"
#include "testing/TestSupport.h"
#include "platform/win/Registry.h"
#include "support/lang/TxtData.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/modules/SBTargetsColl.h"
#include "server/conductor/modules/StereoCalib.h"
#include "settings/StereoCalibSettings.h"
#include "settings/TipCalibSettings.h"
#include "platform/d3d/XFile.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/Settings.h"
#include "support/admin/WendrixProductReg.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"
#include "vision/sightkit/Distortions.h"

namespace {

// The scenario is loaded on the first call and kept for the rest of the process, so the tests that
// call this compare against one and the same object. It is const, so no test can change what a
// later one sees.
const camsim::Scenario& scenario()
{
    static const camsim::Scenario s = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    return s;
}

// Path of a file in the folder that the build filled, as opposed to the files a test makes for
// itself in a temporary folder.
std::string built(const std::string& leaf) { return std::string(SIM_DEFAULT_DIR) + "/" + leaf; }

// What a finished program left behind. A status of -1 means that there is no exit code: the pipe
// failed, or the program ended on a signal, which includes being killed here for its silence. Exit
// codes lie between 0 and 255, so -1 matches none of the codes that the tests expect.
struct ProgramRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// The program in a process of its own, every wait with a deadline.
ProgramRun run(const std::vector<std::string>& args, const char* program = SIM_DEFAULT_PROGRAM)
{
    // Forks, sends both output streams of the child into one pipe and reads that pipe to its end
    // before it collects the exit status. Reading first matters: a child that fills the pipe
    // blocks until somebody reads, so waiting for its exit first could hang. The child inherits
    // the environment, which is how the server tree tests hand over XDG_DATA_HOME.
    ProgramRun r;
    int out[2];
    if (::pipe(out) != 0) return r;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        // The array only points into the strings of the caller, which live on in the child's copy
        // of the memory until execv replaces it. The casts are there because execv takes pointers
        // to non-const characters.
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer. When execv returns at all it
        // has failed, and the child then leaves with 127, without running the exit handlers it
        // inherited from the test process.
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // The sixty seconds begin anew with each round, so they limit the silence between two
        // pieces of output, not the whole run. Any result but 1, a timeout or an error, ends the
        // child, and the status then stays at -1.
        if (::poll(&p, 1, 60000) != 1) {
            ::kill(child, SIGKILL);
            break;
        }
        // A read of 0 bytes is the end of the output, which comes once no process holds the
        // writing end any more. The parent closes its own copy of that end before this loop,
        // otherwise the end would never be seen.
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        r.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    // The wait also reaps a child that was just killed. Only a normal exit sets the status: after
    // a signal WIFEXITED is false.
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

// One head as read back: its description and the data of its two cameras, where index 0 belongs to
// CamIdx0 and index 1 to CamIdx1.
struct Stored {
    SensorDesc desc;
    CamData cam[2];
};

// The ".bvi" as the simulated sensor reads it.
Stored readBvi(const std::string& path)
{
    // The file handler and the coder are wired to each other: the coder asks the file for data,
    // and the file reports back to the coder. The coder lives on the stack, so the file gets a
    // pointer that does not own it.
    boost::shared_ptr<PDHFile> file(new PDHFile);
    file->setFilename(path);
    SensorDataSimuCoder coder;
    coder.setDataHandler(file);
    file->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
    auto results = boost::make_shared<testsupport::CoderResults>();
    coder.setCB(results);
    coder.readAll();
    // Exactly one event, a successful read, must have arrived by the time readAll returns. A
    // failure here is recorded but does not stop the caller, whose own comparisons then run on
    // whatever the coder holds.
    EXPECT_EQ(results->events, (std::vector<std::pair<char, bool>>{{'r', true}}));
    Stored s;
    s.desc = coder.getSensorDescription();
    s.cam[0] = coder.getCameraData(CamIdx0);
    s.cam[1] = coder.getCameraData(CamIdx1);
    return s;
}

}  // namespace

TEST(SimDefaultFiles, TheProgramWritesTheFiles)
{
    testsupport::TempDir dir;
    const ProgramRun ok = run({SIM_DEFAULT_SCENARIO, dir / "sim"});
    EXPECT_EQ(ok.status, 0) << ok.output;
    // The program must succeed quietly: neither a complaint of the logging library about its setup
    // nor a logged error may show up in either output stream.
    for (const char* noise : {"log4cplus", "ERROR"}) EXPECT_EQ(ok.output.find(noise), std::string::npos) << ok.output;
    for (const char* leaf : {"head.bvi", "head-temperatures.csv", "probe.rb", "probe.spd", "operator.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(dir / ("sim/" + std::string(leaf)))) << leaf;
        // The build's folder holds the same files.
        EXPECT_EQ(testsupport::readFile(dir / ("sim/" + std::string(leaf))), testsupport::readFile(built(leaf)))
            << leaf;
    }
    // The tip database carries the date of its calibration.
    EXPECT_TRUE(std::filesystem::exists(dir / "sim/styliiDB.dat"));

    // One unknown key after an otherwise good scenario is enough for a refusal. Status 1 stands
    // for a scenario that cannot be used, while the call further down without a target folder
    // gives 2, for wrong arguments.
    testsupport::writeFile(dir / "bad.txt", testsupport::readFile(SIM_DEFAULT_SCENARIO) + "colour red\n");
    const ProgramRun bad = run({dir / "bad.txt", dir / "bad"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find(": unknown key \"colour\""), std::string::npos) << bad.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad")) << "nothing written for a bad scenario";
    EXPECT_EQ(run({SIM_DEFAULT_SCENARIO}).status, 2);
}

TEST(SimDefaultFiles, TheHeadsCalibrationIsTheSimulatedCameras)
{
    const camsim::Scenario& s = scenario();
    const Stored stored = readBvi(built("head.bvi"));
    for (const CamIdx idx : {CamIdx0, CamIdx1})
        EXPECT_EQ(stored.desc.getCamGuid(idx), SensorDesc::GuidPair(s.cameras[idx == CamIdx0 ? 0 : 1].serial, 0));
    for (int i = 0; i < 6; ++i) {
        // The user's and the factory's transform both start as the scenario's stereo values. The
        // comparison is exact, so writing the file and reading it back must not round them.
        EXPECT_EQ(stored.desc.getUserTx()[i], s.stereo[i]) << i;
        EXPECT_EQ(stored.desc.getFactoryTx()[i], s.stereo[i]) << i;
    }
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const CamData& cam = stored.cam[k];
        const CamData::Params corr = cam.getFactoryCamCorr();
        // The stored correction is one row of fifteen numbers: the first ten are the camera model,
        // compared exactly with the scenario, and the next five are the inverse model, which has
        // no counterpart in the scenario and is judged by its effect below.
        Vector params(10), inverse(5);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(corr[i], s.cameras[k].params[i]) << i;
            params[i] = corr[i];
        }
        for (int i = 0; i < 5; ++i) inverse[i] = corr[10 + i];
        // The inverse undoes the correction over the image: measured pixel ->
        // undistorted -> measured again.
        double worst = 0.0;
        // The grid runs from 20 to 1620 across and from 20 to 1220 down in steps of 100, which
        // makes 17 by 13, or 221 points. Both functions change x and y in place, so after the
        // second call the pair should be back at u and v.
        for (double u = 20; u < 1624; u += 100)
            for (double v = 20; v < 1224; v += 100) {
                double x = u, y = v;
                vis::unDisto(params, x, y);
                vis::invDisto(params, inverse, x, y);
                worst = std::max(worst, std::hypot(x - u, y - v));
            }
        EXPECT_LT(worst, 0.05);

        // The full image of the camera model, in packets that it accepts and
        // that bring a frame within the scenario's frame period.
        const camsim::CameraDescription model = camsim::modelDescription(s.cameras[k].model, s.cameras[k].serial, 0);
        const VideoCamCfg video = cam.getVideoCfg();
        EXPECT_EQ(video.getROIWidth(), model.format7.maxWidth);
        EXPECT_EQ(video.getROIHeight(), model.format7.maxHeight);
        EXPECT_EQ(video.getROIXStart(), 0);
        for (const unsigned short packet : {video.getPacketSizeSingle(), video.getPacketSizeDual()}) {
            EXPECT_EQ(packet % model.format7.packetUnit, 0u) << packet;
            EXPECT_GE(packet, model.format7.packetUnit);
            EXPECT_LE(packet, model.format7.packetMax);
        }
        // One packet goes out per bus cycle of 0.125 ms, and a pixel takes one byte. For instance,
        // packets of 8000 bytes would need 1987776 / 8000, rounded up to 249 cycles, thus 31.125
        // ms for a frame, which is short enough for 32 frames per second but not for 33. The two
        // checks keep the time between 95 and 100 percent of the frame period.
        const double cycles = std::ceil(1624.0 * 1224.0 / video.getPacketSizeSingle());
        EXPECT_LE(cycles * 0.125, 1000.0 / s.frameRate);
        EXPECT_GT(cycles * 0.125, 0.95 * 1000.0 / s.frameRate) << "not much faster than the scenario";
        // The simulated cameras see targets over the whole sensor: their
        // filter (the image preview's ellipse) is the ellipse inscribed in it
        // (centre, unused, two radii; pixels of the full sensor).
        const boost::array<double, 5> filter = cam.getFilter();
        // The centre is half of 1624 by 1224, and the radii are the same halves, so the ellipse
        // touches all four edges. Index 2 is the unused value and is not compared.
        EXPECT_EQ(filter[0], 812.0);
        EXPECT_EQ(filter[1], 612.0);
        EXPECT_EQ(filter[3], 812.0);
        EXPECT_EQ(filter[4], 612.0);
    }
}

// Each camera's residual meshes come with the head, made for that camera
// (the detection keeps them and its residual correction stays on), and move
// no position by more than a millionth of a pixel: the simulated cameras
// have no residual error.
TEST(SimDefaultFiles, TheHeadCarriesNegligibleResidualsForEachCamera)
{
    const Stored stored = readBvi(built("head.bvi"));
    for (const CamIdx idx : {CamIdx0, CamIdx1}) {
        SCOPED_TRACE(idx);
        const CamData& cam = stored.cam[idx];
        const boost::shared_ptr<rc::RegularMesh> u = cam.getResidualMeshU(), v = cam.getResidualMeshV();
        ASSERT_TRUE(u && v);
        // The camera data holds boost pointers while the correction takes std ones. The deleter
        // frees nothing; the boost pointer captured in it keeps the mesh alive for as long as a
        // std pointer to it exists, so ownership stays with boost.
        std::shared_ptr<rc::RegularMesh> meshU(u.get(), [u](rc::RegularMesh*) {});
        std::shared_ptr<rc::RegularMesh> meshV(v.get(), [v](rc::RegularMesh*) {});
        rc::ResidualCorrection correction;
        ASSERT_TRUE(correction.setParams(meshU, meshV));
        const SensorDesc::GuidPair guid = stored.desc.getCamGuid(idx);
        EXPECT_TRUE(correction.checkCamGuids(guid.get<0>(), guid.get<1>()));
        // The meshes belong to one camera: with a serial number one higher the check must fail,
        // which shows that it really compares the numbers and does not accept everything.
        EXPECT_FALSE(correction.checkCamGuids(guid.get<0>() + 1, guid.get<1>()));
        correction.enable(true);
        // The outer points lie half a pixel inside the image's edges, where a mesh that is too
        // small would fail to give a correction. The middle ones have fractions, so they need not
        // fall on a node of the mesh.
        for (const double pu : {0.5, 400.25, 1623.5})
            for (const double pv : {0.5, 611.75, 1223.5}) {
                double cu = pu, cv = pv;
                EXPECT_TRUE(correction.correct(cu, cv, 0.0)) << pu << " " << pv;
                EXPECT_NEAR(cu, pu, 2 * simdefault::kResidualPx);
                EXPECT_NEAR(cv, pv, 2 * simdefault::kResidualPx);
            }
    }
}

// The scale bar's act: in each brick of the default trajectory, in the
// trajectory's order, for long enough to take its measures, and its four
// targets in both images all the way.
TEST(SimDefaultFiles, TheScaleBarVisitsTheTrajectorysBricksInTurnInView)
{
    const camsim::Scenario& s = scenario();
    const camsim::RigidBody* bar = s.body(simdefault::kSimBarName);
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->targets().size(), 4u);
    const camsim::Motion* act = bar->motionOf("stereo");
    ASSERT_TRUE(act);
    // Out of view outside the stereo calibration.
    MatrixTH pose;
    EXPECT_FALSE(bar->poseIn(camsim::Act{"measure", 0}, {}, 0, pose));
    // The trajectory is read from its text by the same stream operator that reads a trajectory
    // file in the guided test, so the bricks here are the ones that a reader of that text gets.
    std::istringstream in(simdefault::defaultTrajectory());
    SBTargetsColl coll;
    in >> coll;
    ASSERT_EQ(coll.size(), 4u);
    // The stereo values take a point from the first camera's frame to the second's, and the
    // inverted pose takes it from the world to the first camera. Both are needed below to see a
    // target through each camera.
    const MatrixTH truth(s.stereo[0], s.stereo[1], s.stereo[2], s.stereo[3], s.stereo[4], s.stereo[5]);
    const MatrixTH cam0FromWorld(s.worldFromCam0().inverse());
    // Per brick, in milliseconds: the longest unbroken stay, the start of the present stay and the
    // first visit. -1 means not inside now, or not visited yet; 0 cannot serve for that, as it is
    // a valid time.
    std::vector<double> longest(coll.size(), 0), since(coll.size(), -1), first(coll.size(), -1);
    // Stays are measured between samples, so they come out a little short. A stay from 1010 to
    // 3590 ms is seen from 1050 to 3550 and counts as 2500 ms, which just passes the limit at the
    // end.
    const double step = 50;
    for (double ms = 0; ms <= act->repeatPeriod(); ms += step) {
        SCOPED_TRACE(ms);
        std::array<double, 3> end[2];
        // The index e * 3 picks targets 0 and 3 as the two ends that are tested against the brick.
        // Their order matters, since the test takes the first end and the second end separately.
        for (int e = 0; e < 2; ++e)
            end[e] = simdefault::actPoint(s, simdefault::kSimBarName, "stereo", ms, bar->targets()[e * 3].position);
        for (unsigned t = 0; t < coll.size(); ++t) {
            if (coll[t].isSBInside(end[0][0], end[0][1], end[0][2], end[1][0], end[1][1], end[1][2])) {
                if (since[t] < 0) since[t] = ms;
                if (first[t] < 0) first[t] = ms;
                longest[t] = std::max(longest[t], ms - since[t]);
            } else {
                // Leaving the brick ends the stay, so two short visits do not add up to a long
                // one. The time of the first visit is kept, because the order of the bricks is
                // judged by it.
                since[t] = -1;
            }
        }
        const MatrixTH worldFromBar = act->poseAt(ms);
        for (const camsim::SceneTarget& target : bar->targets())
            for (int k = 0; k < 2; ++k) {
                Vector p(3);
                // Rotates the target's position on the bar and adds the bar's position, which
                // gives world coordinates. The next steps carry the point into the first camera's
                // frame and, for the second camera, one transform further.
                for (int i = 0; i < 3; ++i)
                    p[i] = worldFromBar[i][0] * target.position[0] + worldFromBar[i][1] * target.position[1] +
                           worldFromBar[i][2] * target.position[2] + worldFromBar[i][3];
                p = static_cast<const Matrix&>(cam0FromWorld.getMatrixRot()) * p + cam0FromWorld.getVectorPos();
                if (k == 1) p = static_cast<const Matrix&>(truth.getMatrixRot()) * p + truth.getVectorPos();
                const Vector& c = s.cameras[k].params;
                // A plain pinhole projection: focal lengths in c[0] and c[1], image centre in c[2]
                // and c[3]. Lens distortion is left out, and the limits below keep 20 pixels from
                // each edge of the 1624 by 1224 image.
                const double u = c[0] * p[0] / p[2] + c[2], v = c[1] * p[1] / p[2] + c[3];
                EXPECT_TRUE(u > 20 && u < 1604 && v > 20 && v < 1204) << k << ": " << u << " " << v;
            }
    }
    for (unsigned t = 0; t < coll.size(); ++t) {
        // A brick that the bar never enters keeps a longest stay of 0 and fails here. The strict
        // comparison of first visits then demands that the bricks are entered one after the other,
        // not two at the same sample.
        EXPECT_GE(longest[t], 2500) << t;
        if (t > 0) {
            EXPECT_GT(first[t], first[t - 1]) << t;
        }
    }
}

TEST(SimDefaultFiles, TheTemperaturesStayAtTheReference)
{
    const Stored stored = readBvi(built("head.bvi"));
    std::istringstream csv(testsupport::readFile(built("head-temperatures.csv")));
    std::string line;
    std::getline(csv, line);  // the header
    int samples[2] = {0, 0};
    while (std::getline(csv, line)) {
        // The camera starts at 9, a number that no line may carry, and the range check below must
        // come before the counter is touched, since the number read is used as its index.
        unsigned int camera = 9, time = 0;
        double temperature = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "head;%u;%u;%lf;", &camera, &time, &temperature), 3) << line;
        ASSERT_LT(camera, 2u);
        ++samples[camera];
        // Every sample must equal the temperature at which both transforms were recorded, the
        // user's and the factory's, so that no sample departs from the state the calibration
        // describes.
        EXPECT_DOUBLE_EQ(temperature, stored.desc.getUserTxCamTemperature(camera == 0 ? CamIdx0 : CamIdx1));
        EXPECT_DOUBLE_EQ(temperature, stored.desc.getFactoryTxCamTemperature(camera == 0 ? CamIdx0 : CamIdx1));
    }
    // Without this a file that holds nothing but its header would pass, as the loop above would
    // then check nothing.
    EXPECT_GE(samples[0], 1);
    EXPECT_GE(samples[1], 1);
}

TEST(SimDefaultFiles, TheRigidBodyIsTheScenariosProbe)
{
    const camsim::Scenario& s = scenario();
    const boost::shared_ptr<Rb::Stiffset> body = Rb::Stiffset::restoreStiffset(built("probe.rb"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->getId(), simdefault::kRigidBody);
    std::list<int> ids;
    body->getTargetsList(ids);
    ASSERT_EQ(ids.size(), s.probe.targets().size());
    // The body numbers its targets from 1 without gaps and in the scenario's order, so id 1 is the
    // scenario's target 0. A different order would put the positions on the wrong targets.
    int expected = 1;
    for (const int id : ids) {
        EXPECT_EQ(id, expected);
        const camsim::SceneTarget& t = s.probe.targets()[static_cast<std::size_t>(expected - 1)];
        double x, y, z;
        body->getTargetPosition(id, x, y, z);
        EXPECT_EQ(x, t.position[0]);
        EXPECT_EQ(y, t.position[1]);
        EXPECT_EQ(z, t.position[2]);
        // The scenario gives a radius and the body keeps a diameter: a target of radius 3 there
        // has size 6 here.
        EXPECT_EQ(body->getTargetSize(id), 2 * t.radius);
        ++expected;
    }
    EXPECT_TRUE(body->canBeIdentified(2.0, 0.5, 2.0, true));
}

// The simulated probe's memory: the same body, the tip's direction as the
// default stylus direction (a straight tip measures along it), and a
// checksum that stamps the content.
TEST(SimDefaultFiles, TheProbesMemoryCarriesItsBodyAndTheStylusDirection)
{
    ProbeData memory;
    ASSERT_TRUE(loadFromFile(built("probe.spd"), memory));
    const boost::shared_ptr<Rb::Stiffset> body = Rb::Stiffset::restoreStiffset(built("probe.rb"));
    ASSERT_TRUE(body);
    EXPECT_EQ(memory.getStiffset().getId(), body->getId());
    std::list<int> ids, stored;
    body->getTargetsList(ids);
    memory.getStiffset().getTargetsList(stored);
    // The equal counts must hold before the loop, which walks one list and steps through the other
    // beside it without testing for its end. Targets are paired by their place in the lists, not
    // by their ids.
    ASSERT_EQ(stored.size(), ids.size());
    auto s = stored.begin();
    for (const int id : ids) {
        double x, y, z, sx, sy, sz;
        body->getTargetPosition(id, x, y, z);
        memory.getStiffset().getTargetPosition(*s, sx, sy, sz);
        EXPECT_EQ(sx, x);
        EXPECT_EQ(sy, y);
        EXPECT_EQ(sz, z);
        EXPECT_EQ(memory.getStiffset().getTargetSize(*s), body->getTargetSize(id));
        ++s;
    }
    double d[3];
    memory.getDefaultDir(d[0], d[1], d[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d[i], simdefault::kTipDirection[i]) << i;
    EXPECT_NE(memory.getChecksum(), 0u);
    ProbeData unstamped = memory;
    unstamped.setChecksum(0);
    // The checksum is computed as if its own field were zero. To verify it, a copy gets a zero
    // there and is computed anew; the original stays as it was read.
    EXPECT_EQ(memory.getChecksum(), unstamped.computeChecksum());
}

TEST(SimDefaultFiles, TheOperatorScriptDropsTheFilesOfItsFolder)
{
    const std::string script = testsupport::readFile(built("operator.txt"));
    for (const char* drop : {"drop \"head.bvi\"", "drop \"head-temperatures.csv\"", "drop \"probe.spd\""})
        EXPECT_NE(script.find(drop), std::string::npos) << drop;
    EXPECT_LT(script.find("wait-window \"Sensor Simulator\""), script.find("wait-window \"OmbrelProbeDlg Simulation\""));
}

TEST(SimDefaultFiles, TheTipDatabaseHoldsTheProbesCalibratedTip)
{
    TipDB db;
    ASSERT_TRUE(db.restore(built(simdefault::kTipDBFile)));
    ASSERT_EQ(db.getNbTips(), 1);
    const unsigned short id = db.isNameDefined(simdefault::kTipName);
    ASSERT_TRUE(db.isIdValid(id));
    std::string name;
    double diameter = 0.0;
    // Starts as true so that the expected false can only come from the database.
    bool bended = true;
    db.getTipData(id, name, diameter, bended);
    EXPECT_EQ(name, simdefault::kTipName);
    EXPECT_EQ(diameter, simdefault::kTipDiameter);
    EXPECT_FALSE(bended);
    // Calibrated on the frontage that the probe's rigid body names.
    const boost::shared_ptr<Rb::Stiffset> body = Rb::Stiffset::restoreStiffset(built("probe.rb"));
    ASSERT_TRUE(body);
    // A calibration belongs to a pair, the tip and the body it was measured on, and is looked up
    // by both. The check comes first, so that the data is only read for a pair that has it.
    ASSERT_TRUE(db.isTipCalibrated(id, body->getId()));
    const ProbeTipCalib calib = db.tipCalibData(id, body->getId());
    double p[3], d[3];
    calib.coord(p[0], p[1], p[2]);
    calib.dir(d[0], d[1], d[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p[i], simdefault::kTipPosition[i]) << i;
        EXPECT_EQ(d[i], simdefault::kTipDirection[i]) << i;
    }
    EXPECT_DOUBLE_EQ(std::hypot(d[0], d[1], d[2]), 1.0);
    EXPECT_FALSE(calib.calibDate().is_not_a_date_time());
}

// What a server of the default reads, as the server's settings model reads it
// back from the registry store of the same XDG_DATA_HOME.
TEST(SimServerTree, TheProgramPreparesWhatTheServerReads)
{
    testsupport::TempDir dir;
    const std::string home = dir / "xdg", root = dir / "root";
    // Each entry breaks one rule of the command line: no folder, a port that is not a number, a
    // port above 65535, one argument too many, an unknown calibration mode, a mode without a
    // folder, and a warm session that is given a port. All must end with the usage text and, as
    // checked after the loop, without creating the tree.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{}, {"-h"}, {root, "80x"}, {root, "70000"}, {root, "1", "2"},
          {"--stereo-calibration", "fixed", root}, {"--stereo-calibration", "free"},
          {"--warm-session", root, "8123"}}) {
        const ProgramRun r = run(bad, SIM_SERVER_TREE_PROGRAM);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("usage: sim-server-tree [--stereo-calibration"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(root));

    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    // The variable is set only around the run: the child inherits it, and afterwards the test
    // process is without it again.
    const ProgramRun ok = run({root, "8123"}, SIM_SERVER_TREE_PROGRAM);
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(ok.status, 0) << ok.output;
    for (const char* sub : {"config", "lang/EN", "log", "data/referentials", "data/stylii",
                            "data/calibration sticks", "data/trajectories"})
        EXPECT_TRUE(std::filesystem::is_directory(dir / ("root/" + std::string(sub)))) << sub;

    // This process has no XDG_DATA_HOME of its own at this point, so it is pointed to the
    // program's store explicitly. That has to happen before the settings below are read.
    win::setRegistryStoreRoot(simdefault::registryStoreRoot(home));
    AppSettings stored(simdefault::kProduct, simdefault::kProductVersion, simdefault::kProductId);
    EXPECT_EQ(std::filesystem::path(stored.getTipDBPath()), std::filesystem::path(root) / "data/stylii/styliiDB.dat");
    // The sensor's folder, where the server keeps the head's residual meshes.
    EXPECT_TRUE(std::filesystem::is_directory(stored.getSensorDataPath())) << stored.getSensorDataPath();
    OisSettings ois;
    stored.getSettings(OAData::SETTINGS_OIS, &ois);
    EXPECT_EQ(ois._nCommPort, 8123u);
    EXPECT_EQ(ois._sServerAddress, "127.0.0.1");
    OmbrelMonitorSettings monitor;
    stored.getSettings(OAData::SETTINGS_OMBREL_MONITOR, &monitor);
    EXPECT_TRUE(monitor._bAllowWarmingMeasure);
    CameraProcessingSettings camera;
    stored.getSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera);
    EXPECT_EQ(camera._nDefaultExposureTime, simdefault::kExposureUs);
    EXPECT_EQ(camera._nTemperatureAnalysisPeriod, simdefault::kTemperatureReadingSeconds);

    // The server's texts, in the archive the server reads (the preview
    // windows' title among them).
    TxtData& texts = TxtData::getInstance();
    // The texts are one object for the whole process. They are cleared before use, to drop what
    // another test loaded, and again afterwards, because their folder vanishes with this test.
    texts.clear();
    texts.setRoot(root);
    texts.setLanguage("EN");
    EXPECT_EQ(texts.getDomainText("Brevon", 7), "Camera");
    texts.clear();

    TipDB db;
    ASSERT_TRUE(db.restore(stored.getTipDBPath()));
    const unsigned short id = db.isNameDefined(simdefault::kTipName);
    ASSERT_TRUE(db.isIdValid(id));
    EXPECT_TRUE(db.isTipCalibrated(id, simdefault::kRigidBody));
    // The tip calibration takes one loop of the simulated operator's pivoting.
    TipCalibSettings tip;
    stored.getSettings(OAData::SETTINGS_TIP_CALIB, &tip);
    EXPECT_EQ(tip._posDetectionCount, simdefault::kTipCalibrationPoses);
    // The rigid-body database holds the probe and the scenario's frame.
    for (const auto& [leaf, name] : {std::pair<std::string, std::string>("probe.rb", simdefault::kRigidBody),
                                     std::pair<std::string, std::string>("reference.rb", simdefault::kReferenceBody)}) {
        const boost::shared_ptr<Rb::Stiffset> body =
            Rb::Stiffset::restoreStiffset((std::filesystem::path(root) / "data/referentials" / leaf).string());
        ASSERT_TRUE(body) << leaf;
        EXPECT_EQ(body->getId(), name);
        // The scenario calls its probe "probe" while the body file carries another id, hence the
        // translation. The reference body has the same name in both places.
        const camsim::RigidBody* truth = scenario().body(name == simdefault::kRigidBody ? "probe" : name);
        ASSERT_TRUE(truth);
        EXPECT_EQ(static_cast<std::size_t>(body->getNbTargets()), truth->targets().size()) << leaf;
    }
    // A start on the same tree later: a warm session of a moment ago again.
    std::filesystem::remove_all(dir / "root/log");
    // The tree exists already, so this call names only its folder and no port. The log folder was
    // removed just before, so the single entry counted below must come from this run.
    const ProgramRun warm = run({"--warm-session", root}, SIM_SERVER_TREE_PROGRAM);
    ASSERT_EQ(warm.status, 0) << warm.output;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "root/log"), std::filesystem::directory_iterator()),
              1);

    // The client libraries find the same tree and, in it, the server's port.
    admin::WendrixProductReg client;
    // The product, version and the other parts of the key are set before open, as they decide
    // which key the value is read from.
    client.setProduct("KorvoViewer");
    client.setVersion(1, 1);
    client.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    client.setNature(admin::WendrixProductReg::SOFTWARE);
    client.setDomain(admin::WendrixProductReg::CONFIG);
    client.open();
    const std::string clientData = client.getValueStr("Data path");
    client.close();
    EXPECT_EQ(std::filesystem::path(clientData), std::filesystem::path(root));
    std::ifstream cfg(std::filesystem::path(clientData) / "config/configOSP.cfg", std::ios::binary);
    ASSERT_TRUE(cfg) << clientData;
    // The archive creates the object and hands back a bare pointer to the base class, which the
    // unique pointer takes over at once. The cast then shows that the object saved was of the
    // connection's type; anything else gives null and stops the test.
    Settings* raw = nullptr;
    load(cfg, BINARY_ARCHIVE, raw);
    const std::unique_ptr<Settings> loaded(raw);
    const auto* connection = dynamic_cast<const OisSettings*>(loaded.get());
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->_nCommPort, 8123u);
    EXPECT_EQ(connection->_sServerAddress, "127.0.0.1");
}

// The stylus program starts on the tree: its own key names the tree, and
// its texts are there in the archive form it reads.
TEST(SimServerTree, TheStylusProgramStartsOnTheTree)
{
    testsupport::TempDir dir;
    const std::string home = dir / "xdg", root = dir / "root";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    const ProgramRun ok = run({root, "8125"}, SIM_SERVER_TREE_PROGRAM);
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(ok.status, 0) << ok.output;

    TxtData& texts = TxtData::getInstance();
    texts.clear();
    texts.setRoot(root);
    texts.setLanguage("EN");
    EXPECT_EQ(texts.getDomainText("WandGen2", 3), "Associate");
    texts.clear();

    std::filesystem::create_directories(dir / "run");
    // The runtime folder is made accessible to its owner only, as the XDG rules demand of
    // XDG_RUNTIME_DIR.
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    testsupport::ChildProcess program({STYLUSPREFS_PROGRAM}, {{"XDG_DATA_HOME", home},
                                                              {"XDG_RUNTIME_DIR", dir / "run"},
                                                              {"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(program.started());
    const std::string log = root + "/log/WandGen2UserConfig.log";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The log tells when the dialog is up. A program that ends early fails the test at once with
    // its output, without waiting for the deadline, and the short read of its output in each round
    // paces the loop.
    while (testsupport::readFile(log).find("the dialog is open") == std::string::npos) {
        ASSERT_TRUE(program.running()) << program.output();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << program.output();
        program.output(testsupport::ChildProcess::Limit(20));
    }
    EXPECT_NE(testsupport::readFile(log).find("data in " + root + ", language EN"), std::string::npos)
        << testsupport::readFile(log);
    program.terminate();
    // Being asked to end must lead to an orderly exit with status 0.
    EXPECT_EQ(program.waitExit(), 0) << program.output();
}

// The guided tree: the default trajectory, the guide's meshes and the head that
// its calibration along that trajectory made.
TEST(SimServerTree, GuidedWritesTheDefaultTrajectoryTheGuidesMeshesAndTheHeadThatFollowedIt)
{
    testsupport::TempDir dir;
    const std::string home = dir / "xdg", root = dir / "root";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    const ProgramRun ok = run({"--stereo-calibration", "guided", root, "8124"}, SIM_SERVER_TREE_PROGRAM);
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(ok.status, 0) << ok.output;
    for (const char* noise : {"log4cplus", "ERROR"}) EXPECT_EQ(ok.output.find(noise), std::string::npos) << ok.output;
    win::setRegistryStoreRoot(simdefault::registryStoreRoot(home));
    AppSettings stored(simdefault::kProduct, simdefault::kProductVersion, simdefault::kProductId);
    StereoCalibSettings calib;
    stored.getSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    EXPECT_EQ(calib._sbName, simdefault::kSimBarName);
    EXPECT_TRUE(calib._bAllowFreeCalib);
    ASSERT_EQ(calib._sTrajectoryFullPath, simdefault::kGuidedTrajectory);
    // The server's own check passes; every brick lies in the volume.
    const std::string path = stored.buildSbTrajectoryPath(calib._sTrajectoryFullPath);
    // The limits stand in pairs, lowest and highest for x, y and z at indexes 0 to 5, and index 9
    // holds the value compared next. The array is filled by the validity check, so that has to
    // succeed before anything here is read.
    boost::array<double, 10> volume{};
    ASSERT_TRUE(oapm::StereoCalib::isTrajectoryValid(path, volume)) << path;
    EXPECT_EQ(volume[9], simdefault::kGuidedInfoValue);
    std::ifstream in(path);
    SBTargetsColl coll;
    in >> coll;
    ASSERT_GE(coll.size(), 2u);
    for (unsigned t = 0; t < coll.size(); ++t)
        for (const std::int32_t* c : {coll[t]._aBox1Center, coll[t]._aBox2Center})
            for (int i = 0; i < 3; ++i) {
                // Both box centres of a brick need 100 units of room on each side. With limits of
                // 0 and 1000, a centre at 100 just fits and one at 99 does not.
                EXPECT_GE(c[i] - 100, volume[2 * i]) << t;
                EXPECT_LE(c[i] + 100, volume[2 * i + 1]) << t;
            }
    // The tree's head carries the checksum of that trajectory, which its
    // calibration followed, in its cameras' memory images, with the
    // scenario's calibration; its operator script drops them.
    const std::uint16_t checksum = oapm::StereoCalib::computeTrajectoryChecksum(path);
    EXPECT_NE(checksum, 0);
    // The file on disk and the trajectory built in memory must give the same checksum, which ties
    // the tree's file to the one that the head was calibrated with.
    EXPECT_EQ(checksum, simdefault::defaultTrajectoryChecksum());
    Stored head;
    // Reads the two memory images, one per camera, into one description and two sets of camera
    // data. Everything checked on the head further down comes from these files, so a failed read
    // stops the test.
    ASSERT_TRUE(SensorDataSaver().readFrom(root + "/sim/head.ic0", root + "/sim/head.ic1", head.desc, head.cam[0],
                                           head.cam[1]));
    EXPECT_EQ(head.desc.getTrajectoryChecksum(), checksum);
    const SensorDesc truth = simdefault::sensorDescription(scenario());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(head.desc.getUserTx()[i], truth.getUserTx()[i]) << i;
    for (int k = 0; k < 2; ++k) {
        // (The parameters of the inverse model are fitted to random points:
        // only the model's own ten are the scenario's.)
        const CamData made = simdefault::cameraData(scenario(), k);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(head.cam[k].getFactoryCamCorr()[i], made.getFactoryCamCorr()[i]) << k << " " << i;
        // Its cameras, each on a bus of its own, stream at the scenario's
        // frame rate: the two-bus packet brings a frame within its period.
        const VideoCamCfg video = head.cam[k].getVideoCfg();
        EXPECT_EQ(video.getPacketSizeSingle(), made.getVideoCfg().getPacketSizeSingle()) << k;
        EXPECT_EQ(video.getPacketSizeDual(), made.getVideoCfg().getPacketSizeDual()) << k;
        // The same sum as for the default head, with the packet for two buses: the number of
        // packets per image, rounded up, times 0.125 ms must fit into the frame period.
        EXPECT_LE(std::ceil(1624.0 * 1224.0 / video.getPacketSizeDual()) * 0.125, 1000.0 / scenario().frameRate) << k;
        // Its residual meshes come back from its memory (their check value
        // is not that of no meshes).
        EXPECT_TRUE(head.cam[k].getResidualMeshU() && head.cam[k].getResidualMeshV()) << k;
        EXPECT_NE(head.cam[k].getResidualsChecksum(), 0) << k;
    }
    // The bar's two files: its name tells how it is held.
    for (const char* held : {"horiz", "45deg"}) {
        sbc::ScaleBar bar;
        // The name of the file without its ending is also the bar's id, as the next check shows,
        // so a renamed file would no longer agree with its content.
        ASSERT_NO_THROW(bar.restore(root + "/data/" + g_scaleBarDirName + "/" + simdefault::kSimBarName + "-" + held + ".sb"));
        EXPECT_EQ(bar.getId(), std::string(simdefault::kSimBarName) + "-" + held);
    }
    const std::string script = testsupport::readFile(root + "/sim/operator.txt");
    EXPECT_NE(script.find("drop \"head.ic0\""), std::string::npos) << script;
    // The head of this tree comes as memory images, so the script must not mention the default
    // head's file any more, neither to drop it nor otherwise.
    EXPECT_EQ(script.find("head.bvi"), std::string::npos) << script;
    for (const char* leaf : {"head-temperatures.csv", "probe.spd"})
        EXPECT_TRUE(std::filesystem::exists(root + "/sim/" + leaf)) << leaf;
    for (const char* mesh : {"body_x_sb.x", "body_y_sb.x", "body_z_down_sb.x", "body_z_up_sb.x", "brevon.x"}) {
        d3d::XFileMesh parsed;
        EXPECT_EQ(d3d::readXFile((std::filesystem::path(root) / "data/cad files" / mesh).string(), parsed), D3D_OK)
            << mesh;
        EXPECT_GE(parsed.faces.size(), 24u) << mesh;
        // One material goes with 24 faces: a mesh of 48 faces has 2 materials. The lower limit
        // above makes sure that there is at least one such group, as an empty mesh would satisfy
        // the equation with 0 on both sides.
        EXPECT_EQ(parsed.materials.size(), parsed.faces.size() / 24) << mesh;
    }
}
