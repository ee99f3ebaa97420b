// The measurement module driven as the controller drives it, on rendered
// image pairs of the probe scene, with its coder on a server door and the
// user side's coder decoding what reaches the client.
#include "server/conductor/modules/Detector.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/DetectorForUDoorCoder.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/RBProbe.h"
#include "frame/StiffsetDB.h"
#include "frame/tests/ProbeModelSupport.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"
#include "testing/DetectionHead.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/ProbeScenes.h"
#include "testing/ScriptedProbe.h"
#include "testing/TestSupport.h"
#include "testing/VideoHub.h"

namespace detectortest {

// What the client's coder decodes, one text per message; the tests may
// clear those. `all` keeps every message with its values.
struct Client : oisa::DetectorToUCB {
    struct Point {
        double pos[3], dir[3];
        int mode;
    };
    struct Message {
        int id;
        bool flag;
        double date;
        double pose[16];
        Point point;
    };
    std::vector<std::string> messages;
    std::vector<Point> points;
    std::vector<Message> all;

    void onMeasure(double* pos, double* dir, OAData::ProbeMode mode) override
    {
        points.push_back({{pos[0], pos[1], pos[2]}, {dir[0], dir[1], dir[2]}, mode});
        messages.push_back("36279 mode " + std::to_string(mode));
        all.push_back({36279, false, 0.0, {}, points.back()});
    }
    void onPose(std::string id, double date, double*, std::vector<unsigned long> targets,
                OAData::ProbeMode mode) override
    {
        messages.push_back("48 " + id + " targets " + std::to_string(targets.size()) + " mode " +
                           std::to_string(mode));
        all.push_back({48, false, date, {}, {{}, {}, mode}});
    }
    void onPose(bool flag, double date, double* pose, OAData::ProbeMode mode) override
    {
        messages.push_back(std::string("46 ") + (flag ? "1" : "0") + " mode " +
                           std::to_string(mode));
        Message m{46, flag, date, {}, {{}, {}, mode}};
        std::copy(pose, pose + 16, m.pose);
        all.push_back(m);
    }
    void onAcknowledge() override { messages.push_back("47"); }
    void onMeasureFailed() override
    {
        messages.push_back("45");
        all.push_back({45, false, 0.0, {}, {}});
    }
};

Vector vec3(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

double distance(const Vector& a, const double* b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

// The probe of the scene at a pose, rendered (seeded noise when asked).
struct Pair {
    probescene::Scene scene;
    std::unique_ptr<detectionhead::Samples> samples;
    Pair(probescene::Settings s, double noise = 0.0, unsigned seed = 1) : scene(s)
    {
        scene.render(noise, seed);
        samples.reset(new detectionhead::Samples(*scene.frame, 1000.0 + seed));
    }
};

probescene::Settings at(double x, double yaw = 0.3)
{
    probescene::Settings s;
    s.x = x;
    s.yaw = yaw;
    return s;
}

probescene::Settings hiddenProbe()
{
    probescene::Settings s;
    s.hidden = s.targets;
    return s;
}

const double kTipAt[3] = {1.0, 2.0, -60.0};
const double kTipDir[3] = {0.0, 0.6, -0.8};

// A pose of message 46 (row order) applied to a point of the probe.
Vector applied(const double* pose, const double* p, bool direction = false)
{
    Vector out(3);
    for (int r = 0; r < 3; ++r)
        out[r] = pose[4 * r] * p[0] + pose[4 * r + 1] * p[1] + pose[4 * r + 2] * p[2] +
                 (direction ? 0.0 : pose[4 * r + 3]);
    return out;
}

// Every 36279 comes right after a 46 of its mode whose pose puts the
// calibrated tip on the point, every 45 right after a 46 without a pose; no
// other 46 is sent.
void expectPoseBeforeEachResult(const std::vector<Client::Message>& all)
{
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i) + " of " + std::to_string(all.size()));
        const Client::Message& m = all[i];
        const Client::Message* before = i > 0 ? &all[i - 1] : nullptr;
        if (m.id == 46) {
            ASSERT_LT(i + 1, all.size());
            EXPECT_EQ(all[i + 1].id, m.flag ? 36279 : 45);
        } else if (m.id == 36279) {
            ASSERT_TRUE(before && before->id == 46 && before->flag);
            EXPECT_EQ(before->point.mode, m.point.mode);
            EXPECT_LT(distance(applied(before->pose, kTipAt), m.point.pos), 1e-4);
            // A one-shot's direction is the series' mean, not the last pose's.
            if (m.point.mode != OAData::OneShot) {
                EXPECT_LT(distance(applied(before->pose, kTipDir, true), m.point.dir), 1e-4);
            }
            const double bottom[4] = {0, 0, 0, 1};
            for (int c = 0; c < 4; ++c) EXPECT_EQ(before->pose[12 + c], bottom[c]);
        } else if (m.id == 45) {
            ASSERT_TRUE(before && before->id == 46 && !before->flag);
            for (double v : before->pose) EXPECT_EQ(v, 0.0);
        }
    }
}

struct DetectorModule : ::testing::Test {
    surveytest::LiveSession session;
    testsupport::VideoHub video;
    detectionhead::Head<> head;
    testsupport::LoopbackDoors doors;
    boost::shared_ptr<oisa::DetectorForUDoorCoder> coder =
        boost::make_shared<oisa::DetectorForUDoorCoder>();
    boost::shared_ptr<oisa::UforDetectorDoorCoder> userCoder =
        boost::make_shared<oisa::UforDetectorDoorCoder>();
    boost::shared_ptr<Client> client = boost::make_shared<Client>();
    std::set<std::string> names;
    testsupport::TempDir dir{"detector-module"};
    boost::shared_ptr<StiffsetDB> db;
    ProbeDetectorSettings probeSettings;
    RFDetectorSettings rfSettings;
    boost::shared_ptr<probetest::ScriptedDevices> devices =
        boost::make_shared<probetest::ScriptedDevices>();
    boost::shared_ptr<probetest::RecordingHandler> handler =
        boost::make_shared<probetest::RecordingHandler>();
    boost::shared_ptr<RBProbe> probe = boost::make_shared<RBProbe>();
    boost::shared_ptr<RBCoordSystem> cs = boost::make_shared<RBCoordSystem>();
    boost::shared_ptr<oapm::Detector> module;
    grabMaster::GrabParams gp;
    probescene::Scene reference{probescene::Settings()};

    DetectorModule()
    {
        // A sensor ready for the measure action.
        OmbrelMonitor::getInstance().setTxTypeCompatible(true);
        OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
        boost::filesystem::create_directories(dir.path / "rb");
        db = boost::make_shared<StiffsetDB>((dir.path / "rb").string());
        probeSettings._nProbeViewAngleThreshold = 40;
        probeSettings._probeRmsThreshold = 0.5;
        userCoder->setCallback(client);
        doors.user->addCoder(userCoder, doors.user, -1);
        makeProbe();
    }
    void TearDown() override { expectPoseBeforeEachResult(client->all); }
    ~DetectorModule() override
    {
        if (module) {
            module->stopLogger();
            module->clearCB(true);
        }
    }

    // The probe model with the scene's body, a straight tip calibrated at
    // kTipAt, and the default direction (0, 0.6, -0.8).
    void makeProbe()
    {
        testsupport::setUpProbeModel(*probe, *reference.body, dir.path.string(), devices, handler,
                                     kTipAt);
    }

    // As the controller starts the measure action.
    void start()
    {
        module = boost::make_shared<oapm::Detector>(video.hub, head.engine, head.volume, coder,
                                                    names, db, probeSettings, rfSettings);
        module->setTargetCS(cs);
        coder->setCallback(module);
        module->setProbe(probe);
        doors.server->addCoder(coder, doors.server, -1);
        module->reset();
        module->acknowledge();
    }
    // Each pair fed gets the next hardware date on image 0.
    std::vector<double> dates;
    void feed(Pair& p)
    {
        dates.push_back(2000.0 + 66.666667 * static_cast<double>(dates.size()));
        p.samples->img[0]->setHWDate(dates.back());
        module->onImages(gp, *p.samples->img[0], *p.samples->img[1]);
    }
    void button(std::uint32_t event, std::uint32_t status)
    {
        module->onButton(7, ButtonsStatus{{1, status, 1}}, ButtonsEvents{{0, event, 0}});
    }
    Vector truth(const Pair& p)
    {
        Vector tip(3);
        for (int k = 0; k < 3; ++k) tip[k] = kTipAt[k];
        return probescene::moved(p.scene.pose, tip);
    }
    // The stream of a host that ignores message 46.
    std::vector<std::string> measured() const
    {
        std::vector<std::string> out;
        for (const auto& m : client->messages)
            if (m != "47" && m.rfind("46 ", 0) != 0) out.push_back(m);
        return out;
    }
    // The ids of the messages the server's door was given, one list a send
    // batch (a message outside any batch is a list of its own).
    std::vector<std::vector<int>> sendBatches() const
    {
        std::vector<std::vector<int>> out;
        const auto& server = *doors.server;
        for (std::size_t i = 0; i < server.wire.size(); ++i) {
            const int id = std::stoi(server.wire[i].substr(1));
            if (server.batches[i] == 0 || i == 0 || server.batches[i] != server.batches[i - 1])
                out.emplace_back();
            out.back().push_back(id);
        }
        return out;
    }
    // The messages 46 received, in order.
    std::vector<Client::Message> poses(bool flag) const
    {
        std::vector<Client::Message> out;
        for (const auto& m : client->all)
            if (m.id == 46 && m.flag == flag) out.push_back(m);
        return out;
    }
};

TEST_F(DetectorModule, TrackingSendsTheTrueTipOfEachPair)
{
    start();
    EXPECT_TRUE(module->isActive());
    EXPECT_EQ(client->messages, (std::vector<std::string>{"47"}));
    std::vector<Pair> pairs;
    for (double x : {-40.0, 0.0, 35.0}) pairs.emplace_back(at(x, 0.1 + x / 200.0));
    for (Pair& p : pairs) feed(p);
    ASSERT_EQ(client->points.size(), 3u);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(i);
        const Client::Point& got = client->points[i];
        EXPECT_EQ(got.mode, 0);
        EXPECT_LT(distance(truth(pairs[i]), got.pos), 0.05);
        // Direction: the probe's default, turned by the true pose.
        Vector dir(3);
        const MatrixTH& m = pairs[i].scene.pose;
        for (int r = 0; r < 3; ++r) dir[r] = m[r][1] * 0.6 - m[r][2] * 0.8;
        EXPECT_LT(distance(dir, got.dir), 0.001);
    }
    // Before each point, its pair's date and the probe's pose in the sensor
    // frame.
    const auto withPose = poses(true);
    ASSERT_EQ(withPose.size(), 3u);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(withPose[i].date, dates[i], 1e-6);
        const MatrixTH& m = pairs[i].scene.pose;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(withPose[i].pose[4 * r + c], m[r][c], 1e-3);
            EXPECT_NEAR(withPose[i].pose[4 * r + 3], m[r][3], 0.05);
        }
    }
    // A hidden probe: a 46 without a pose, then 45. The probe model is never
    // called.
    Pair hidden(hiddenProbe());
    feed(hidden);
    EXPECT_EQ(std::vector<std::string>(client->messages.end() - 2, client->messages.end()),
              (std::vector<std::string>{"46 0 mode 0", "45"}));
    EXPECT_NEAR(poses(false).back().date, dates.back(), 1e-6);
    EXPECT_TRUE(handler->calls.empty());
    // Each pair's messages leave together.
    EXPECT_EQ(sendBatches(), (std::vector<std::vector<int>>{
                                 {47}, {46, 36279}, {46, 36279}, {46, 36279}, {46, 45}}));
    EXPECT_EQ(doors.server->batchDepth, 0);
}

// A coordinate system given while measuring, without a reset: the next
// point, its pose (46, checked against the point at tear-down) and the
// reference's pose (48) are all in it.
TEST_F(DetectorModule, ANewCoordinateSystemAppliesToTheNextPointInAllThreeMessages)
{
    start();
    Pair first(at(-20.0));
    feed(first);
    ASSERT_EQ(client->points.size(), 1u);
    EXPECT_LT(distance(truth(first), client->points[0].pos), 0.05);

    // A fixed reference: sensor to reference by a known transform.
    auto next = boost::make_shared<RBCoordSystem>();
    Rb::Stiffset body("frame");
    for (int t = 0; t < 4; ++t) body.insertTarget(t, 50.0 * t, 30.0 * (t % 2), 10.0 * t);
    next->setStiffset(body);
    next->detectIt(false);
    const MatrixTH sensorToRef(0.2, -0.1, 0.3, 15.0, -40.0, -1500.0);
    next->setTransform(sensorToRef);
    module->setTargetCS(next);
    client->messages.clear();
    Pair second(at(25.0));
    feed(second);
    ASSERT_EQ(client->points.size(), 2u);
    EXPECT_LT(distance(probescene::moved(sensorToRef, truth(second)), client->points[1].pos), 0.05);
    EXPECT_EQ(measured(), (std::vector<std::string>{"36279 mode 0", "48 frame targets 0 mode 0"}));
    // The probe's pose and the point in one batch, the reference's pose after.
    const auto batches = sendBatches();
    ASSERT_GE(batches.size(), 2u);
    EXPECT_EQ(batches[batches.size() - 2], (std::vector<int>{46, 36279}));
    EXPECT_EQ(batches.back(), (std::vector<int>{48}));
}

TEST_F(DetectorModule, OneShotClickAveragesTheSeries)
{
    // Series of 8 poses, given up at 10 pairs.
    probeSettings._oneShotAcqCount = 8;
    probeSettings._oneShotAcqCountToResign = 10;
    start();
    std::vector<Pair> noisy;
    for (unsigned seed = 1; seed <= 8; ++seed) noisy.emplace_back(at(20.0), 1.0, seed);
    // Tracking points of the same pose: their scatter about the truth.
    for (Pair& p : noisy) feed(p);
    ASSERT_EQ(client->points.size(), 8u);
    double scatter = 0.0;
    for (const auto& pt : client->points) scatter += std::pow(distance(truth(noisy[0]), pt.pos), 2);
    scatter = std::sqrt(scatter / 8.0);
    client->messages.clear();
    client->points.clear();

    testsupport::LogCapture log("Conductor");
    button(BE_Clicked, 1);
    for (Pair& p : noisy) feed(p);
    ASSERT_EQ(measured(), (std::vector<std::string>{"36279 mode 1"}));
    EXPECT_LT(distance(truth(noisy[0]), client->points[0].pos), scatter);
    // Its 46: the orientation of the last pair of the series, moved onto the
    // averaged tip, and that pair's date.
    const auto withPose = poses(true);
    ASSERT_EQ(withPose.size(), 9u);
    const Client::Message &shot = withPose[8], &last = withPose[7], &first = withPose[0];
    EXPECT_EQ(shot.point.mode, OAData::OneShot);
    EXPECT_NEAR(shot.date, dates.back(), 1e-6);
    double fromFirst = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(shot.pose[4 * r + c], last.pose[4 * r + c], 1e-9);
            fromFirst = std::max(fromFirst, std::abs(shot.pose[4 * r + c] - first.pose[4 * r + c]));
        }
    EXPECT_GT(fromFirst, 1e-6);
    EXPECT_GT(distance(applied(last.pose, kTipAt), client->points[0].pos), 1e-4);
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"measured 1"}));
    bool infoLine = false;
    for (const auto& e : log.events())
        infoLine = infoLine || (e.first == log4cplus::INFO_LOG_LEVEL &&
                                e.second.rfind("OneShot ", 0) == 0 && e.second.size() == 73);
    EXPECT_TRUE(infoLine);

    // The next pair is tracking again.
    feed(noisy[0]);
    EXPECT_EQ(measured().back(), "36279 mode 0");

    // A series that reaches 10 pairs first: nothing to the client, the
    // probe told false; a second click during the series changes nothing.
    client->messages.clear();
    handler->calls.clear();
    Pair hidden(hiddenProbe());
    button(BE_Clicked, 1);
    for (int i = 0; i < 10; ++i) {
        feed(i % 3 == 2 ? hidden : noisy[i % 8]);
        if (i == 4) button(BE_Clicked, 1);
    }
    EXPECT_TRUE(measured().empty());
    EXPECT_TRUE(client->messages.empty());
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"measured 0"}));
    feed(noisy[0]);
    EXPECT_EQ(measured(), (std::vector<std::string>{"36279 mode 0"}));
}

TEST_F(DetectorModule, HoldingTheButtonSendsMultiShotPoints)
{
    start();
    Pair seen(at(0.0)), hidden(hiddenProbe());
    feed(seen);  // tracking: the probe is seen, not reported to the probe
    button(BE_Pressed, 0);
    feed(seen);
    feed(seen);
    feed(hidden);
    feed(seen);
    // The first result reports visibility whatever it was, later ones only
    // the changes.
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"visible 1", "visible 0", "visible 1"}));
    button(BE_Released, 1);
    feed(seen);
    EXPECT_EQ(measured(), (std::vector<std::string>{"36279 mode 0", "36279 mode 2", "36279 mode 2",
                                                    "45", "36279 mode 2", "36279 mode 0"}));
    const auto failed = poses(false);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].point.mode, OAData::MultiShot);
    EXPECT_NEAR(failed[0].date, dates[3], 1e-6);
}

TEST_F(DetectorModule, NamedBodiesBeforeThePointAndAFixedReferenceAfter)
{
    // A second body in the database and in view beside the probe.
    probescene::Settings other;
    other.id = "other";
    other.targets = 6;
    other.seed = 11;
    other.x = -230.0;
    other.y = 120.0;
    other.z = 1450.0;
    Pair both(probescene::Settings{});  // the probe alone at the same pose
    probescene::Scene scene({probescene::Settings(), other});
    scene.render();
    detectionhead::Samples samples(*scene.frame, 1000.0);
    samples.img[0]->setHWDate(4321.123456);
    ASSERT_EQ(db->addRB(*scene.bodies[1]), StiffsetDB::Success);
    names = {"missing", "other"};
    // A fixed reference: the other body at a known transform, not detected.
    cs->setStiffset(*scene.bodies[1]);
    cs->detectIt(false);
    cs->setTransform(MatrixTH(scene.poses[1].inverse()));
    start();
    module->onImages(gp, *samples.img[0], *samples.img[1]);
    EXPECT_EQ(measured(), (std::vector<std::string>{"48 other targets 6 mode 0", "36279 mode 0",
                                                    "48 other targets 6 mode 0"}));
    // Tip in the reference's frame.
    const Vector inRef = probescene::moved(MatrixTH(scene.poses[1].inverse()), truth(both));
    EXPECT_LT(distance(inRef, client->points.back().pos), 0.05);
    // The 46 and the 48s carry the date of image 0.
    ASSERT_EQ(client->all.size(), 4u);
    for (const auto& m : client->all) {
        if (m.id != 36279) {
            EXPECT_DOUBLE_EQ(m.date, 4321.123456);
        }
    }

    // A failure sends the fixed reference too.
    client->messages.clear();
    probescene::Scene noProbe({hiddenProbe(), other});
    noProbe.render();
    detectionhead::Samples samples2(*noProbe.frame, 1001.0);
    module->onImages(gp, *samples2.img[0], *samples2.img[1]);
    EXPECT_EQ(measured(), (std::vector<std::string>{"48 other targets 6 mode 0", "45",
                                                    "48 other targets 6 mode 0"}));
}

TEST_F(DetectorModule, ReferenceDetectedInTheImagesIsSentWhenAccepted)
{
    probescene::Settings frame;
    frame.id = "frame";
    frame.targets = 6;
    frame.seed = 11;
    frame.x = -230.0;
    frame.y = 120.0;
    frame.z = 1450.0;
    probescene::Scene both({probescene::Settings(), frame});
    both.render();
    probescene::Scene probeOnly{probescene::Settings()};
    probeOnly.render();
    detectionhead::Samples withFrame(*both.frame, 1000.0), withoutFrame(*probeOnly.frame, 1001.0);
    cs->setStiffset(*both.bodies[1]);
    cs->detectIt(true);
    start();
    module->onImages(gp, *withFrame.img[0], *withFrame.img[1]);
    EXPECT_TRUE(module->rfDetected());
    EXPECT_EQ(measured(), (std::vector<std::string>{"36279 mode 0", "48 frame targets 6 mode 0"}));
    // Tip in the frame found in the images.
    const Vector tip =
        probescene::moved(MatrixTH(both.poses[1].inverse()),
                          probescene::moved(both.pose, vec3(kTipAt[0], kTipAt[1], kTipAt[2])));
    EXPECT_LT(distance(tip, client->points.back().pos), 0.1);
    // The frame hidden: the probe is refused and the frame not sent.
    client->messages.clear();
    module->onImages(gp, *withoutFrame.img[0], *withoutFrame.img[1]);
    EXPECT_EQ(measured(), (std::vector<std::string>{"45"}));

    // The sensor frame as reference: no reference rigid body, nothing sent
    // for it.
    cs->useSensorRef();
    module->reset();
    client->messages.clear();
    module->onImages(gp, *withoutFrame.img[0], *withoutFrame.img[1]);
    EXPECT_EQ(measured(), (std::vector<std::string>{"36279 mode 0"}));
}

TEST(DetectorShotLine, FieldsOfTenWithThreeDecimals)
{
    struct Open : oapm::Detector {
        using oapm::Detector::shotLine;
    };
    const double pos[3] = {12.3456, -7.1, 250.0}, dir[3] = {0.0, 0.6, -0.8};
    EXPECT_EQ(Open::shotLine(OAData::OneShot, pos, dir),
              "OneShot     12.346    -7.100   250.000 Dir      0.000     0.600    -0.800");
    EXPECT_EQ(Open::shotLine(OAData::MultiShot, pos, dir),
              "MultiShot    12.346    -7.100   250.000 Dir      0.000     0.600    -0.800");
}

TEST_F(DetectorModule, SettingsAndBadInput)
{
    testsupport::LogCapture log("Conductor");
    probeSettings._nLaserLogicalId = 8;
    probeSettings._oneShotAcqCount = 0;
    start();
    EXPECT_EQ(module->laserId(), 7);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Laser Logical Id > 7 ! 8"));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "One shot count 0 taken as 1"));
    // A count of 0 behaves as 1: the click's first pair gives the point.
    Pair seen(at(0.0));
    button(BE_Clicked, 1);
    feed(seen);
    EXPECT_EQ(measured(), (std::vector<std::string>{"36279 mode 1"}));

    EXPECT_TRUE(testsupport::raises([&] { module->setProbe({}); }, "pProbe.get() != NULL"));
    EXPECT_TRUE(testsupport::raises([&] { module->setTargetCS({}); }, "pTargetCs.get() != NULL"));
    EXPECT_TRUE(module->isActive());
    Pair hidden(hiddenProbe());
    feed(hidden);
    EXPECT_TRUE(testsupport::raises([&] { module->probeReliable(); }, "probeDetected()"));
}

}  // namespace detectortest

namespace detectortest {

TEST_F(DetectorModule, PairsWithoutAVideoGrabberAreDropped)
{
    ghtest::Journal journal;
    auto idle = boost::make_shared<GearHub>(boost::make_shared<ghtest::FakeFactory>(journal));
    ASSERT_FALSE(idle->getVideoGrabber());
    module = boost::make_shared<oapm::Detector>(idle, head.engine, head.volume, coder, names, db,
                                                probeSettings, rfSettings);
    module->setTargetCS(cs);
    module->setProbe(probe);
    doors.server->addCoder(coder, doors.server, -1);
    testsupport::LogCapture log("Conductor");
    Pair seen(at(0.0));
    feed(seen);
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "Receiving images while no VideoGrabber"));
    EXPECT_TRUE(client->messages.empty());
}

}  // namespace detectortest
