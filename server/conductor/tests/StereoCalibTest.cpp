/*
 * Runs the stereo calibration module through whole sessions on rendered scale bar images and
 * compares its events, status, saved values and log lines with expected ones. The fixture builds
 * the sensor, detection head, bar files and settings, and make() then builds the module on them.
 * Image pairs go in through feed(), events come back through a recording sink, and sensor saves
 * end in a recording coder. Time is a manual clock, so durations are exact. The monitor, the
 * survey service and the end callback are shared by the whole process, so set-up and tear-down put
 * them into a known state.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>

#include "comm/doortalk/StereoCalibToUCB.h"
#include "detection/OSBMeasure.h"
#include "frame/OmbrelMonitor.h"
#include "platform/timekeep/Clock.h"
#include "platform/timekeep/WallClock.h"
#include "server/conductor/HistoryUseLog.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/SBTargetsColl.h"
#include "server/conductor/modules/StereoCalib.h"
#include "server/conductor/modules/StereoCalibSP.h"
#include "server/conductor/tests/ControllerFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "testing/DetectionHead.h"
#include "testing/ScaleBarScenes.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Serializer.h"

namespace stereocalibtest {

namespace fs = boost::filesystem;
using scalebarscene::vec;
using testsupport::LogCapture;
using testsupport::raises;

// Every event of the module, as a line of text.
struct Sink : oisa::StereoCalibToUCB {
    // Events stay in call order, so a test can check the sequence as well as the content.
    std::vector<std::string> events;
    std::vector<int> progress;
    struct Measure {
        bool detected;
        unsigned int calib, target;
        bool in1, in2;
        Vector box1, box2;
        double edge1, edge2;
    };
    std::vector<Measure> measures;
    // lo and hi hold the extent of the last onModeSet. done holds the last onDone as valid (0 or
    // 1), volume and rms.
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    double done[3] = {0, 0, 0};

    void add(const std::string& e) { events.push_back(e); }
    void onStart() override { add("start"); }
    void onError(StereoCalibData::Error e) override { add("error " + std::to_string(e)); }
    void onInfo(double v) override
    {
        // A stream prints 0.25 as "0.25" and 0 as "0", while std::to_string would give "0.250000"
        // and the expected texts would not match.
        std::ostringstream os;
        os << "info " << v;
        add(os.str());
    }
    void onModeSet(OAData::SensorCalibMode m, const double l[3], const double h[3]) override
    {
        for (int i = 0; i < 3; ++i) lo[i] = l[i], hi[i] = h[i];
        add("modeSet " + std::to_string(m));
    }
    void onProgress(int p, bool ok, std::vector<Vector>&, std::vector<Vector>&, bool) override
    {
        progress.push_back(p);
        add("progress " + std::to_string(p) + (ok ? " true" : " false"));
    }
    void OnNewMeasure(bool detected, unsigned int calib, unsigned int target, bool in1,
                      const Vector& b1, double e1, bool in2, const Vector& b2, double e2, Vector,
                      Vector, Vector, Vector, bool) override
    {
        // The numbers go to `measures` and the event list gets only the bare word, so sequence
        // checks don't depend on measured values.
        measures.push_back({detected, calib, target, in1, in2, b1, b2, e1, e2});
        add("measure");
    }
    void onSuspended(bool s) override { add(std::string("suspended ") + (s ? "true" : "false")); }
    void onChangeBar(std::string id, int bar) override
    {
        add("changeBar " + id + " " + std::to_string(bar));
    }
    void onCompute() override { add("compute"); }
    void onDone(bool valid, double volume, double rms) override
    {
        done[0] = valid, done[1] = volume, done[2] = rms;
        add(std::string("done ") + (valid ? "true" : "false"));
    }
    void onFailed() override { add("failed"); }
    void onSaved(bool ok) override { add(std::string("saved ") + (ok ? "true" : "false")); }
    void onResetDone(bool s) override { add(std::string("resetDone ") + (s ? "true" : "false")); }
    void onEnd() override { add("end"); }
    // The events since the last call.
    std::vector<std::string> take()
    {
        // The swap leaves `events` empty, so each check sees only what happened since the one
        // before. Calling take() without using the result drops events a test doesn't care about.
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
};

// The values saved into the sensor; `refuse` makes the save raise at once.
struct SavingCoder : testsupport::ScriptedSensorCoder {
    int saves = 0;
    bool refuse = false;
    boost::array<double, 6> tx{};
    double t0 = 0, t1 = 0;
    boost::array<double, 10> volume{};
    bool corrected = false;
    boost::tuples::tuple<double, double> c0, c1;
    unsigned short checksum = 0;
    void saveUserTx(boost::array<double, 6> t, double a, double b, boost::array<double, 10> v,
                    bool comp, boost::tuples::tuple<double, double> p0,
                    boost::tuples::tuple<double, double> p1, unsigned short crc) override
    {
        // Raising before the count and the copies means that a refused save leaves `saves` and the
        // recorded values as they were.
        if (refuse) throw std::runtime_error("a read or a write is under way");
        ++saves;
        tx = t, t0 = a, t1 = b, volume = v, corrected = comp, c0 = p0, c1 = p1, checksum = crc;
    }
};

// The argument of each call to the auto-destroy function, in order. SetUp clears it, so its size
// tells how often an action ended within a test.
std::vector<int> g_ends;
void recordEnd(int next) { g_ends.push_back(next); }

std::vector<Vector> barPose(std::mt19937& rng, bool steep)
{
    return scalebarscene::calibrationPose(rng, steep, stereohead::pixel);
}

std::string fixed3(double v)
{
    std::ostringstream os;
    os << std::fixed << std::setprecision(3) << v;
    return os.str();
}

std::string pad(const std::string& text, std::size_t width)
{
    // The comparison comes first because the sizes are unsigned: 12 characters in a width of 10
    // would make 10 - 12 wrap to a huge count. Longer text is returned whole, not cut.
    return text + std::string(text.size() < width ? width - text.size() : 0, ' ');
}

struct StereoCalibTest : ::testing::Test {
    // Members are built in this order and destroyed in reverse. The module comes after the hub,
    // head, sink and settings it is built from, and therefore goes before them.
    ctrltest::SavedMonitor monitor;
    timekeep::ManualClock clock{5000.0};
    // Temperature readings are stamped with the wall time.
    timekeep::FixedWallTime wall{std::chrono::system_clock::now()};
    surveytest::LiveSession session;
    testsupport::TempDir dir{"stereo-calib"};
    boost::shared_ptr<SavingCoder> coder = boost::make_shared<SavingCoder>();
    ctrltest::SensorHub hub{coder};
    detectionhead::Head<> head;
    boost::shared_ptr<Sink> sink = boost::make_shared<Sink>();
    StereoCalibSettings settings;
    Detector2DSettings d2;
    std::unique_ptr<oapm::StereoCalib> module;
    // Two generators with fixed seeds: one feeds the rendering, the other the bar poses. Draws
    // made while rendering don't shift the sequence of poses, and each run repeats the same
    // images.
    std::mt19937 rng{5};
    std::mt19937 poses{21};
    scalebarscene::Frame frame;
    grabMaster::GrabParams gp;
    LogCapture history{"HistoryUse"};
    // Clock reading in milliseconds just before the measures are resumed; the durations in the
    // history line are counted from here.
    double resumeMs = 0.0;

    void SetUp() override
    {
        OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorReadyFirst, 0.0);
        g_ends.clear();
        oapm::Action::setAutoDestroyFunc(recordEnd);
        SensorDesc sensor = stereohead::sensorDesc();
        boost::array<double, 6> tx;
        for (int i = 0; i < 6; ++i) tx[i] = stereohead::stereoTx()[i];
        sensor.setFactoryTx(tx);
        coder->setRecords(sensor, stereohead::camData(0), stereohead::camData(1));
        // Equal readings give a temperature spread of zero at the start. The call also moves the
        // clock from 5000 to 15000 ms before a module exists.
        temperatures(20.0, 20.0);
        head.volume.setClippingPlanes(1000, 4000);
        scalebarscene::bar("BAR-A1-horiz").save((dir.path / "BAR-A1-horiz.sb").string());
        scalebarscene::bar("BAR-A1-45deg").save((dir.path / "BAR-A1-45deg.sb").string());
        // This is only the stem shared by both bar files. buildXYName() and buildZName() give the
        // full names, and no file has the bare stem as its name.
        settings._sbName = (dir.path / "BAR-A1").string();
        // With 10 and 5 accepted pairs to collect, one pair is worth 10 percent in the first phase
        // and 20 percent in the second, which gives the progress values expected below.
        settings._xySbDetectionCount = 10;
        settings._zSbDetectionCount = 5;
        settings._maxTryCount = 50;
        settings._epipolarRmsThreshold = 1.0;
        settings._metricRmsThreshold = 10.0;
        settings._bAllowFreeCalib = true;
        settings._sTrajectoryFullPath = (dir.path / "trajectory.tvtj").string();
    }
    void TearDown() override
    {
        // The module goes while recordEnd is still installed, then the callback is taken out,
        // since it belongs to the process and would outlive the test.
        module.reset();
        oapm::Action::setAutoDestroyFunc(nullptr);
        // Some tests stop before their action ends and leave the item log started in the shared
        // survey service, where the next test would find it.
        OmbrelSurvey::getInstance().stopItemLog(OmbrelSurvey::STEREO_CALIBRATION);
    }

    // Readings of both cameras, 10 s after the last (readings are 9.2 s apart).
    void temperatures(double t0, double t1)
    {
        clock.advance(10000.0);
        hub.hub->addTemperatureData(0, t0);
        hub.hub->addTemperatureData(1, t1);
    }
    void make()
    {
        // The new module is built before reset() deletes the old one. Tests that replace a module
        // call module.reset() first, so that two never live together. Settings are changed before
        // this call.
        module.reset(new oapm::StereoCalib(hub.hub, head.engine, head.volume, sink, false, d2,
                                           settings));
    }
    // One pair of the bar at x (none: an empty scene).
    void feed(const std::vector<Vector>& x = {})
    {
        // `frame` is drawn again for every pair. An empty point list also gets size 0, which
        // leaves a scene without a bar.
        scalebarscene::render(stereohead::pixel, x, x.empty() ? 0 : 6, rng, frame);
        const auto a = detectionhead::sample(*frame.image[0], 1000.0);
        const auto b = detectionhead::sample(*frame.image[1], 1000.0);
        module->onImages(gp, *a, *b);
    }
    // A free calibration from its start to its computation, a second a pair.
    void runFreeCalibration()
    {
        // Nothing is asserted here, so a caller must check for status 2 before it uses the result.
        make();
        module->onSetMode(OAData::NoTrajectory);
        resumeMs = clock.nowMs();
        // onSuspend() toggles. The module waits suspended after the mode is set, so the first call
        // resumes it and reports "suspended false".
        module->onSuspend();
        // The loop ends as soon as the status leaves 0; the limit of 60 pairs keeps a calibration
        // that never completes from running forever.
        for (int pairs = 0; pairs < 60 && module->getStatus() == 0; ++pairs) {
            clock.advance(1000.0);
            // Steep poses begin once the first phase is achieved, because the second bar is
            // measured at a slope.
            feed(barPose(poses, module->processor().isFirstPhaseAchieved()));
        }
    }
    bool itemLogStarted()
    {
        return OmbrelSurvey::getInstance().isItemLogStarted(OmbrelSurvey::STEREO_CALIBRATION);
    }
    void writeTrajectory(const std::string& targets, bool goodChecksum)
    {
        // The last number of this header, 0.25, is the value that onInfo reports once the
        // trajectory is accepted.
        const std::string head = "Calibration trajectory\n3\n-1000;1000;-1000;1000;1500;3000;0;0;0;0.25\n";
        // The checksum can only be computed from a parsed collection. The file is therefore
        // written with 0 in its place, read back, and written again with the computed value. For a
        // bad checksum the 0 stays.
        testsupport::writeFile(settings._sTrajectoryFullPath, head + "0\n" + targets);
        if (!goodChecksum) return;
        std::ifstream in(settings._sTrajectoryFullPath);
        SBTargetsColl coll;
        in >> coll;
        testsupport::writeFile(settings._sTrajectoryFullPath,
                               head + std::to_string(coll.computeChecksum()) + "\n" + targets);
    }
};

TEST_F(StereoCalibTest, FreeCalibrationReportsComputesWritesAndSaves)
{
    runFreeCalibration();
    // This must stop the test on failure, since every getter below needs a computed result.
    ASSERT_EQ(module->getStatus(), 2);
    const double endMs = clock.nowMs();
    const std::vector<std::string> events = sink->take();
    // The iterators begin() + 5 and end() - 2 used below are valid only with at least this many
    // events.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5),
              (std::vector<std::string>{"start", "modeSet 0", "info 0",
                                        "changeBar BAR-A1-horiz 0", "suspended false"}));
    std::vector<int> accepted;
    for (std::size_t i = 5; i < events.size(); ++i) {
        // Keeps accepted pairs only. "progress 40 true" begins with the prefix and its last five
        // characters are " true"; substr(9) then gives "40 true", which stoi reads as 40. A
        // rejected pair ends in "false" and is passed over.
        if (events[i].rfind("progress ", 0) == 0 &&
            events[i].substr(events[i].size() - 5) == " true")
            accepted.push_back(std::stoi(events[i].substr(9)));
        // The tenth accepted pair completes the first phase: progress returns to 0 instead of
        // showing 100, and the change to the second bar must follow at once.
        if (events[i] == "progress 0 true") {
            ASSERT_LT(i + 1, events.size());
            EXPECT_EQ(events[i + 1], "changeBar BAR-A1-45deg 1");
        }
    }
    // Ten pairs at 10 percent, the last shown as 0, then four at 20 percent. The fifth pair of the
    // second phase has no entry, as it leads straight to the computation.
    EXPECT_EQ(accepted, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 20, 40, 60, 80}));
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"compute", "done true"}));

    StereoCalibSP& sp = module->processor();
    Vector tx;
    sp.getComputedRigidTransfo(tx);
    EXPECT_EQ(sink->done[1], sp.getCalibVolume()[9]);
    EXPECT_EQ(sink->done[2], sp.getMetricRMS());
    std::string sensorId;
    Vector stored(6);
    vis::restoreRigidTx(OmbrelSurvey::getInstance().getStereoCalibFilePath(), sensorId, stored);
    // The tolerance grows with the value: about 1.5e-6 for 1500, but 1e-9 near zero, where a
    // purely relative bound would shrink to nothing.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(stored[i], tx[i], 1e-9 * (1 + std::fabs(tx[i])));
    double centres[2][2];
    sp.getComputedOpticalCenter0(centres[0][0], centres[0][1]);
    sp.getComputedOpticalCenter1(centres[1][0], centres[1][1]);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        std::string sid, cid;
        vis::LightMode mode;
        Vector params(10);
        vis::restoreCamera(OmbrelSurvey::getInstance().getStereoCalibCamFilePath(c), sid, cid,
                           mode, params);
        EXPECT_EQ(cid, std::to_string(c));
        // The expected parameters are derived from the factory camera data with only the computed
        // optical centre replaced, so the file must hold corrected values and not the original
        // ones.
        CamData expected = stereohead::camData(c);
        expected.setUserROICamParam(CamData::Pair(centres[c][0], centres[c][1]));
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(params[i], expected.getUserCamCorr()[i], 1e-9 * (1 + std::fabs(params[i])));
    }
    // Never suspended: the active time is the whole time since the resume.
    const std::string times = pad(fixed3((endMs - resumeMs) * 0.001), 10);
    // Builds the expected history line with its fixed column widths. ";ComputeSuccess" has 15
    // characters and gets 5 spaces to fill 20. The same text serves for both durations, and the
    // bar is named without its "-horiz" ending.
    const auto line = [&](const std::string& outcome) {
        return pad("StereoCalib", 15) + pad(outcome, 20) + ";sb=;" + pad("BAR-A1", 30) +
               ";ep=;" + pad(fixed3(sp.getEpipolarRMS()), 10) + ";me=;" +
               pad(fixed3(sp.getMetricRMS()), 10) + ";tt=;" + times + ";et=;" + times +
               ";vol=;" + pad(fixed3(sp.getCalibVolume()[9]), 10) + ";";
    };
    EXPECT_EQ(history.messages(log4cplus::INFO_LOG_LEVEL),
              (std::vector<std::string>{line(";ComputeSuccess")}));

    // A save has two steps: this call hands the values to the coder and sets status 3, and the
    // outcome is reported only when the sensor answers.
    module->onSave(true);
    ASSERT_EQ(coder->saves, 1);
    // Compared exactly, unlike the file contents above, because these values are passed on in
    // memory.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(coder->tx[i], tx[i]);
    EXPECT_EQ(coder->t0, sp.getTemperature0());
    EXPECT_EQ(coder->t1, sp.getTemperature1());
    EXPECT_EQ(coder->volume, sp.getCalibVolume());
    EXPECT_EQ(coder->corrected, sp.isTemperatureCorrectionEnabled());
    EXPECT_EQ(coder->c0.get<0>(), centres[0][0]);
    EXPECT_EQ(coder->c1.get<1>(), centres[1][1]);
    EXPECT_EQ(coder->checksum, 0);
    // No "saved" event may come yet. The item log stays open and the action goes on until
    // onSensorDataSaved() arrives.
    EXPECT_TRUE(sink->take().empty());
    EXPECT_EQ(module->getStatus(), 3);
    EXPECT_TRUE(itemLogStarted());
    module->onSensorDataSaved();
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"saved true"}));
    EXPECT_EQ(history.messages(log4cplus::INFO_LOG_LEVEL).back(), line(";SaveSuccess"));
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
    EXPECT_FALSE(itemLogStarted());
    EXPECT_TRUE(module->canBeDestroyed());
}

TEST_F(StereoCalibTest, RefusedSaveAnswersAndAnUnaskedSaveEndChangesNothing)
{
    runFreeCalibration();
    ASSERT_EQ(module->getStatus(), 2);
    // Neither answer belongs to a save in progress, so status 2 must stay and the result remains
    // available for saving.
    module->onSensorDataSaved();
    module->onSensorDataError();
    EXPECT_EQ(module->getStatus(), 2);
    sink->take();
    coder->refuse = true;
    LogCapture log("Conductor");
    module->onSave(true);
    // The exception of the coder must not leave onSave(). It turns into status 5, a "saved false"
    // event and a log entry with the text of the exception.
    EXPECT_EQ(module->getStatus(), 5);
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"saved false"}));
    EXPECT_TRUE(log.contains("a read or a write is under way"));
    coder->refuse = false;
    // Status 5 still permits another save. This time the coder accepts it and the failure comes
    // later, from the sensor, with the same status and event as the immediate refusal.
    module->onSave(true);
    module->onSensorDataError();
    EXPECT_EQ(module->getStatus(), 5);
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"saved false"}));
    EXPECT_NE(history.messages(log4cplus::INFO_LOG_LEVEL).back().find(";SaveFailure"),
              std::string::npos);
    // A failed save doesn't end the action, so the calibration can be saved again without new
    // measures.
    EXPECT_TRUE(g_ends.empty());
}

TEST_F(StereoCalibTest, SaveWithoutResultOrCoderRaisesAndChangesNothing)
{
    make();
    module->onSetMode(OAData::NoTrajectory);
    // Only the mode has been set here, so there is no transformation to save. The call must raise
    // before it changes the status, and the sensor answer that follows is ignored as unasked.
    EXPECT_TRUE(raises<Error>([&] { module->onSave(true); }, "rigid transformation not estimated"));
    EXPECT_EQ(module->getStatus(), 0);
    module->onSensorDataSaved();
    EXPECT_EQ(module->getStatus(), 0);
    EXPECT_TRUE(g_ends.empty());
}

TEST_F(StereoCalibTest, RequestsAfterTheEndAreIgnored)
{
    make();
    module->onSetMode(OAData::NoTrajectory);
    module->onAbort();
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
    EXPECT_FALSE(itemLogStarted());
    // Drops the events up to the abort, so that the empty list below proves the later requests
    // silent.
    sink->take();
    module->onReset();
    module->onSetMode(OAData::NoTrajectory);
    module->onSuspend();
    module->onAbort();
    EXPECT_EQ(module->getStatus(), 7);
    EXPECT_TRUE(module->canBeDestroyed());
    EXPECT_TRUE(sink->take().empty());
    // The second onAbort() must not call the auto-destroy function again; one action gives one
    // end.
    EXPECT_EQ(g_ends.size(), 1u);
}

TEST_F(StereoCalibTest, BadBarFilesEndTheActionWithTheirCode)
{
    struct Case {
        const char* name;
        bool freeAllowed;
        int code;
    };
    for (const Case& c : {Case{"folder named like the bar", true, 4},
                          Case{"folder named like the bar", false, 7},
                          Case{"no Z bar file", true, 5}, Case{"unreadable XY bar", true, 6}}) {
        SCOPED_TRACE(std::string(c.name) + (c.freeAllowed ? "" : ", no free calibration"));
        // The framework has already called SetUp() once. Calling it for each case writes again the
        // bar files that the last case removed or spoiled, and clears g_ends.
        SetUp();
        const std::string name = c.name;
        if (name == "folder named like the bar") fs::create_directories(settings._sbName);
        if (name == "no Z bar file") fs::remove(settings.buildZName());
        if (name == "unreadable XY bar") testsupport::writeFile(settings.buildXYName(), "bad");
        // The same folder gives code 4 with free calibration allowed and 7 without it, so this
        // flag decides between the two.
        settings._bAllowFreeCalib = c.freeAllowed;
        make();
        sink->take();
        module->onSetMode(OAData::NoTrajectory);
        EXPECT_EQ(sink->take(), (std::vector<std::string>{"error " + std::to_string(c.code)}));
        EXPECT_EQ(g_ends, (std::vector<int>{0}));
        EXPECT_TRUE(module->canBeDestroyed());
        EXPECT_FALSE(itemLogStarted());
        module.reset();
        // A folder left at the stem would also spoil the cases that follow. When there is none,
        // remove_all does nothing.
        fs::remove_all(settings._sbName);
    }
}

TEST_F(StereoCalibTest, TrajectoryExtentAndChecksumFallBack)
{
    const std::string target = "3;XY;0;0;2000;201;0;500;2500;200\n";
    writeTrajectory(target, true);
    make();
    module->onSetMode(OAData::Trajectory1);
    EXPECT_EQ(module->getStatus(), 0);
    EXPECT_TRUE(module->hasTrajectory());
    // The bounds lie half an edge around the two points, with 201 counted as 100: z runs from 2000
    // - 100 = 1900 to 2500 + 100 = 2600, and y from 0 - 100 to 500 + 100. The wider numbers in the
    // file's header don't appear.
    EXPECT_EQ(std::vector<double>(sink->lo, sink->lo + 3), (std::vector<double>{-100, -100, 1900}));
    EXPECT_EQ(std::vector<double>(sink->hi, sink->hi + 3), (std::vector<double>{100, 600, 2600}));
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"start", "modeSet 1", "info 0.25",
                                                      "changeBar BAR-A1-horiz 0"}));

    // Free calibration afterwards drops the trajectory.
    module->onSetMode(OAData::NoTrajectory);
    EXPECT_FALSE(module->hasTrajectory());
    EXPECT_EQ(module->getSBTargetsColl().size(), 0u);
    // Without targets the extent keeps its starting values, lowest bound at the maximum and
    // highest bound at the minimum, so a reader must not take it for a real volume.
    EXPECT_EQ(sink->lo[0], std::numeric_limits<double>::max());
    EXPECT_EQ(sink->hi[2], std::numeric_limits<double>::lowest());

    writeTrajectory(target, false);
    module->onSetMode(OAData::Trajectory2);
    // The first three events come from the free mode set above. The other three show the bad
    // checksum falling back to mode 0, although Trajectory2 was asked for.
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"modeSet 0", "info 0",
                                                      "changeBar BAR-A1-horiz 0", "modeSet 0",
                                                      "info 0", "changeBar BAR-A1-horiz 0"}));
    EXPECT_TRUE(g_ends.empty());
    // With the fallback forbidden, the same file ends the action with code 7.
    settings._bAllowFreeCalib = false;
    module.reset();
    make();
    sink->take();
    module->onSetMode(OAData::Trajectory2);
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"error 7"}));
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
}

TEST_F(StereoCalibTest, TemperatureSpreadRestartsTheMeasures)
{
    // The two values stand on either side of the limit: 1.99 degrees above the other camera is
    // accepted, exactly 2.0 starts the measures again.
    for (double t : {21.99, 22.0}) {
        SCOPED_TRACE(t);
        make();
        module->onSetMode(OAData::NoTrajectory);
        sink->take();
        temperatures(20.0, t);
        feed();
        if (t < 22.0) {
            EXPECT_TRUE(sink->take().empty());
        } else {
            EXPECT_EQ(sink->take(),
                      (std::vector<std::string>{"error 9", "resetDone true",
                                                "changeBar BAR-A1-horiz 0"}));
        }
        // Both cameras return to 20.0 before the next module is built, so one case doesn't affect
        // the other.
        temperatures(20.0, 20.0);
        module.reset();
    }
}

TEST_F(StereoCalibTest, NotReadyWhileRunningSuspends)
{
    make();
    module->onSetMode(OAData::NoTrajectory);
    module->onSuspend();
    sink->take();
    OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatusInitial, 0.0);
    feed();
    // The suspension is reported before its cause, and the module stays suspended until it is
    // resumed.
    EXPECT_EQ(sink->take(), (std::vector<std::string>{"suspended true", "error 3"}));
    EXPECT_TRUE(module->isSuspended());
}

TEST_F(StereoCalibTest, ProcessorCancellationStartsOver)
{
    settings._maxTryCount = 2;
    make();
    module->onSetMode(OAData::NoTrajectory);
    module->onSuspend();
    sink->take();
    // The empty scenes never give a detection, so a limit of two tries is soon used up. The loop
    // stops when the module suspends itself, after three pairs at most.
    for (int i = 0; i < 3 && module->isSuspended() == false; ++i) feed();
    const std::vector<std::string> events = sink->take();
    ASSERT_GE(events.size(), 3u);
    // Only the last three events are compared, because the failed pairs may have added progress
    // events before them.
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{"error 0", "resetDone true", "changeBar BAR-A1-horiz 0"}));
    EXPECT_TRUE(module->isSuspended());
}

TEST_F(StereoCalibTest, HistoryLineWithoutResultLeavesTheRmsBlankAndKeepsAShortBarId)
{
    // Overwrites the first bar file with one whose short id has no ending to drop, so "SB1" must
    // appear whole.
    scalebarscene::bar("SB1").save(settings.buildXYName());
    make();
    module->onSetMode(OAData::NoTrajectory);
    // Missing RMS values are left as ten spaces, whereas the durations and the volume are printed
    // as 0.000.
    EXPECT_EQ(module->historyLine(";ComputeFailure"),
              pad("StereoCalib", 15) + pad(";ComputeFailure", 20) + ";sb=;" + pad("SB1", 30) +
                  ";ep=;" + pad("", 10) + ";me=;" + pad("", 10) + ";tt=;" + pad("0.000", 10) +
                  ";et=;" + pad("0.000", 10) + ";vol=;" + pad("0.000", 10) + ";");
}

TEST_F(StereoCalibTest, TrajectoryRunReportsEachMeasureAgainstItsTarget)
{
    // The boxes have edges of 20000, far beyond the clipping range of 1000 to 4000, so poses drawn
    // without regard to the targets still fall inside. The slightly different edges tell which box
    // was reported.
    writeTrajectory("3;XY;0;0;2000;20000;0;0;2000;20000\n"
                    "3;XY;0;10;2300;20002;0;20;2300;20004\n",
                    true);
    make();
    module->onSetMode(OAData::Trajectory1);
    ASSERT_TRUE(module->hasTrajectory());
    module->onSuspend();
    // Stops after six measures, detected or not, or after 20 pairs if detection fails.
    for (int pairs = 0; pairs < 20 && sink->measures.size() < 6; ++pairs) {
        clock.advance(1000.0);
        feed(barPose(poses, false));
    }
    std::vector<Sink::Measure> accepted;
    for (const Sink::Measure& m : sink->measures)
        if (m.detected) accepted.push_back(m);
    // Index 2 is read below.
    ASSERT_GE(accepted.size(), 3u);
    EXPECT_EQ(accepted[0].target, 33u);
    EXPECT_TRUE(accepted[0].in1);
    EXPECT_EQ(accepted[0].box1[2], 2000.0);
    EXPECT_EQ(accepted[0].edge1, 20000.0);
    // The third accepted measure already carries the boxes of the second row, and its target
    // figure has gone from 33 back to 0.
    EXPECT_EQ(accepted[2].target, 0u);
    EXPECT_EQ(accepted[2].box1[1], 10.0);
    EXPECT_EQ(accepted[2].box2[1], 20.0);
    EXPECT_EQ(accepted[2].edge2, 20004.0);
}

}  // namespace stereocalibtest
