#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "correction/temperature/CamModel.h"
#include "correction/temperature/STCCostFun.h"
#include "correction/temperature/StereoTCompensationDriver.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Random.h"
#include "testing/StereoHead.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Point3DProj.h"

namespace ttool {

// Reaches the driver's private steps.
class StereoTCompensationDriverSteps {
public:
    explicit StereoTCompensationDriverSteps(StereoTCompensationDriver& d) : d_(d) {}
    void verify() { d_.verify_detections(); }
    void initRefTemp() { d_.initialize_ref_temp(); }
    void badTemp() { d_.suppress_bad_temp_detections(); }
    void unmatched() { d_.suppress_unmatched_detections(); }
    void singletons() { d_.suppress_singleton_detections(); }

private:
    StereoTCompensationDriver& d_;
};

}  // namespace ttool

using ttool::StereoTCompensationDriver;
using ttool::StereoTCompensationDriverSteps;

namespace {

template <class E, class F>
std::string thrown(F f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "";
}

ttool::TempModel tempModel()
{
    ttool::TempModel m;
    m.sensor_id = "S";
    m.cam_id_0 = "C0";
    m.cam_id_1 = "C1";
    return m;
}

std::unique_ptr<StereoTCompensationDriver> newDriver()
{
    const ttool::CamModel c0("S", "C0", vis::FirstLightMode, stereohead::cameraParams(0));
    const ttool::CamModel c1("S", "C1", vis::FirstLightMode, stereohead::cameraParams(1));
    return std::make_unique<StereoTCompensationDriver>(c0, c1, tempModel());
}

// Truth of the simulated head: reference stereo transformation and the nine
// parameters (per degree: 3 angles rad, 3 translations mm; 3 scales per mm).
const double kLaw[9] = {2e-5, -1.5e-5, 1e-5, 0.004, -0.003, 0.002, 2e-6, -1e-6, 3e-6};

struct Scene {
    std::vector<Vector> world;         // target coordinates, mm
    std::vector<MatrixTH> placements;  // world to camera 0
    Scene()
    {
        for (int i = 0; i < 24; ++i)
            world.push_back(stereohead::point(-250 + 100.0 * (i % 6), -150 + 100.0 * (i / 6),
                                              30.0 * ((i * 7) % 5)));
        placements.push_back(MatrixTH(0.05, -0.03, 0.02, 20, -10, 1200));
        placements.push_back(MatrixTH(-0.04, 0.06, -0.01, -30, 25, 1700));
    }
};

// Detections of every target in every placement at every temperature;
// pose ids "<placement><temperature>".
void feed(StereoTCompensationDriver& d, const Scene& s, const std::vector<double>& temps,
          double tStar, double noise, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> n01(0.0, 1.0);
    const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
    const Vector tx0 = stereohead::stereoTx();
    for (std::size_t i = 0; i < s.world.size(); ++i) {
        const Vector& w = s.world[i];
        d.add_xyz("t" + std::to_string(i), w[0], w[1], w[2]);
    }
    for (std::size_t p = 0; p < s.placements.size(); ++p)
        for (double T : temps) {
            const double dT = T - tStar;
            Vector tx(6);
            for (int k = 0; k < 6; ++k) tx[k] = tx0[k] + dT * kLaw[k];
            const std::string pose = std::string(1, char('a' + p)) + std::to_string(int(T));
            const double* m = s.placements[p].data();
            for (std::size_t i = 0; i < s.world.size(); ++i) {
                const Vector& w = s.world[i];
                Vector x(3);
                for (int r = 0; r < 3; ++r)
                    x[r] =
                        m[4 * r] * w[0] + m[4 * r + 1] * w[1] + m[4 * r + 2] * w[2] + m[4 * r + 3];
                // The apparent point X' with X' + |X'| m dT = X.
                Vector xa = x;
                for (int it = 0; it < 20; ++it)
                    for (int r = 0; r < 3; ++r) xa[r] = x[r] - xa.length() * kLaw[6 + r] * dT;
                double u0, v0, u1, v1;
                stereohead::project(c0, xa, u0, v0);
                stereohead::distort(c0, u0, v0);
                stereohead::project(c1, stereohead::toCam1(tx, xa), u1, v1);
                stereohead::distort(c1, u1, v1);
                const std::string id = "t" + std::to_string(i);
                // Exact images would end the solvers on degenerate tests.
                const double n = T == tStar ? 0.001 : noise;
                d.add_detection(id, pose, "C0", vis::FirstLightMode, u0 + n * n01(engine),
                                v0 + n * n01(engine), T);
                d.add_detection(id, pose, "C1", vis::FirstLightMode, u1 + n * n01(engine),
                                v1 + n * n01(engine), T);
            }
        }
}

}  // namespace

TEST(StereoTCompensation, DatabaseOrdersAndRefusals)
{
    auto d = newDriver();
    EXPECT_EQ(thrown<std::logic_error>([&] { d->max_temp_cam_0(); }), "Empty detection database");
    d->add_detection("b", "p2", "C0", vis::FirstLightMode, 1, 2, 25);
    d->add_detection("a", "p1", "C1", vis::FirstLightMode, 3, 4, 30);
    d->add_detection("a", "p1", "C0", vis::FirstLightMode, 5, 6, 20);
    d->add_detection("a", "p3", "C0", vis::FirstLightMode, 7, 8, 27);
    EXPECT_EQ(thrown<std::runtime_error>(
                  [&] { d->add_detection("a", "p1", "C0", vis::FirstLightMode, 0, 0, 1); }),
              "Can't insert element in database");
    EXPECT_EQ(thrown<std::invalid_argument>(
                  [&] { d->add_detection("a", "p9", "X", vis::FirstLightMode, 0, 0, 1); }),
              "Unknown camera id");
    EXPECT_EQ(d->detections_count(), 4u);
    d->add_xyz("a", 1, 2, 3);
    EXPECT_EQ(thrown<std::runtime_error>([&] { d->add_xyz("a", 0, 0, 0); }),
              "Can't insert element in database");
    EXPECT_EQ(d->xyz_count(), 1u);

    const auto all = d->detections();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].pose_id, "p1");
    EXPECT_EQ(all[3].pose_id, "p3");
    const auto a = d->detections("a");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].cam_id, "C1");  // insertion order among equal keys
    EXPECT_EQ(a[1].cam_id, "C0");
    EXPECT_TRUE(d->detections("zz").empty());
    EXPECT_EQ(d->detection_ids(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d->pose_ids(), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(d->max_temp_cam_0(), 27);
    EXPECT_EQ(d->max_temp_cam_1(), 30);
    EXPECT_EQ(thrown<std::invalid_argument>([&] { d->stereotx_poseid(10); }),
              "Invalid WorldTx key");
    EXPECT_FALSE(d->state(ttool::op_stereotx));
    EXPECT_EQ(thrown<std::invalid_argument>([&] { d->state(static_cast<ttool::Op>(5)); }),
              "Invalid key");
    EXPECT_EQ(thrown<std::invalid_argument>([&] { d->impl()->at("b", "p2", "C1"); }),
              "Invalid key");

    // Every order of the container equals a sort of the same records.
    const auto& db = d->impl()->detections;
    std::vector<ttool::Detection> v(db.begin(), db.end());
    auto check = [&](auto& index, auto key) {
        std::vector<ttool::Detection> s = v;
        std::stable_sort(s.begin(), s.end(),
                         [&](const auto& x, const auto& y) { return key(x) < key(y); });
        std::vector<std::string> got, want;
        for (const auto& e : index) got.push_back(e.point_id + e.pose_id + e.cam_id);
        for (const auto& e : s) want.push_back(e.point_id + e.pose_id + e.cam_id);
        EXPECT_EQ(got, want);
    };
    using namespace ttool::detail;
    check(db.get<by_point>(), [](const ttool::Detection& x) { return x.point_id; });
    check(db.get<by_pose>(), [](const ttool::Detection& x) { return x.pose_id; });
    check(db.get<by_cam_temp>(),
          [](const ttool::Detection& x) { return std::make_tuple(x.cam_id, x.temp); });
    check(db.get<by_pose_cam>(),
          [](const ttool::Detection& x) { return std::make_tuple(x.pose_id, x.cam_id); });
    check(db.get<by_key_point>(),
          [](const ttool::Detection& x) { return std::make_tuple(x.worldtx_key, x.point_id); });
    check(db.get<by_key_pose>(),
          [](const ttool::Detection& x) { return std::make_tuple(x.worldtx_key, x.pose_id); });
    check(db.get<by_id>(), [](const ttool::Detection& x) {
        return std::make_tuple(x.point_id, x.pose_id, x.cam_id);
    });

    d->clear_detections();
    d->add_detection("a", "p1", "C0", vis::FirstLightMode, 0, 0, 20);
    EXPECT_EQ(thrown<std::logic_error>([&] { d->max_temp_cam_1(); }), "No detections for camera#1");
}

TEST(StereoTCompensation, TemperaturesAndCleaningSteps)
{
    auto d = newDriver();
    EXPECT_EQ(thrown<std::logic_error>([&] { d->ref_temp(); }),
              "Reference temperature must be set before use");
    EXPECT_EQ(thrown<std::logic_error>([&] { d->run(true); }), "Check your reference temperature");
    d->ref_temp(25.06250000004);
    EXPECT_EQ(d->ref_temp(), 25.0625);

    // Targets t0..t2 in poses p20, p25, p30 at those temperatures; t9 has no
    // reference coordinates; t1 is missing from camera 1 in p30; a camera-0
    // detection at -2 degrees.
    for (const std::string t : {"t0", "t1", "t2", "t9"}) {
        if (t != "t9") d->add_xyz(t, 0, 0, 0);
        for (double T : {20.0, 25.0625, 30.0}) {
            const std::string pose = "p" + std::to_string(int(T));
            d->add_detection(t, pose, "C0", vis::FirstLightMode, 1, 1, T);
            if (!(t == "t1" && T == 30.0))
                d->add_detection(t, pose, "C1", vis::FirstLightMode, 1, 1, T);
        }
    }
    d->add_xyz("t3", 0, 0, 0);
    d->add_detection("t3", "pm", "C0", vis::FirstLightMode, 1, 1, -2);
    d->add_detection("t3", "pm", "C1", vis::FirstLightMode, 1, 1, -2);

    StereoTCompensationDriverSteps steps(*d);
    steps.verify();
    EXPECT_TRUE(d->detections("t9").empty());
    EXPECT_EQ(d->detections_count(), 19u);
    steps.initRefTemp();
    EXPECT_EQ(d->ref_temp_cam_0(), 25.0625);
    EXPECT_EQ(d->ref_temp_cam_1(), 25.0625);
    EXPECT_EQ(*d->sensor().stereotx_temp(), 25.0625);

    testsupport::LogCapture log("thermoKit");
    steps.badTemp();
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "Erasing bad temp. point cam#0: 3"));
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "Erasing bad temp. point cam#1: 3"));
    EXPECT_EQ(d->detections("t3").size(), 2u);
    for (const auto& x : d->detections()) EXPECT_TRUE(x.temp != 20.0);
    // t3's lone pose would make every target a singleton.
    d->impl()->erase_target("t3");

    steps.unmatched();
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "Erased unmatched point# 1"));
    EXPECT_EQ(d->detections("t1").size(), 2u);
    steps.singletons();
    // t1 lacks p30: it goes everywhere.
    EXPECT_TRUE(d->detections("t1").empty());
    EXPECT_TRUE(
        log.has(log4cplus::INFO_LOG_LEVEL, "Erasing unique target for cam# C0: t1 viewed# 2"));
    EXPECT_EQ(d->detections_count(), 8u);

    // Stereo temperature bounds: [mean of references, mean of maxima].
    auto e = newDriver();
    for (double T : {20.0, 30.0}) {
        e->add_detection("t", "p" + std::to_string(int(T)), "C0", vis::FirstLightMode, 1, 1, T);
        e->add_detection("t", "p" + std::to_string(int(T)), "C1", vis::FirstLightMode, 1, 1, T);
    }
    e->ref_temp(20);
    StereoTCompensationDriverSteps es(*e);
    for (double t : {20.0, 30.0}) {
        e->stereotx_temp(t);
        EXPECT_NO_THROW(es.initRefTemp());
    }
    e->stereotx_temp(30.5);
    EXPECT_EQ(thrown<std::logic_error>([&] { es.initRefTemp(); }),
              "StereoTx Temperature is out-of-bounds");
    e->ref_temp(21);
    EXPECT_EQ(thrown<std::invalid_argument>([&] { es.initRefTemp(); }),
              "Not valid reference temperature");
}

TEST(StereoTCompensation, RobustStddev)
{
    std::vector<double> ten(10, 1.0);
    EXPECT_NEAR(ttool::detail::robust_stddev(ten, 9), 8.8956, 1e-12);
    EXPECT_EQ(thrown<std::invalid_argument>(
                  [] { ttool::detail::robust_stddev(std::vector<double>(9, 1.0), 9); }),
              "robust_stddev: invalid input arguments");
    EXPECT_EQ(thrown<std::invalid_argument>([] { ttool::detail::robust_stddev({1.0}, 0); }),
              "robust_stddev: invalid input arguments");
    EXPECT_EQ(ttool::detail::robust_stddev({0.0, 0.0, 0.0}, 1), 2.220446049250313e-16);
    // Even count: mean of the two middle values.
    EXPECT_NEAR(ttool::detail::robust_stddev({4, 1, 3, 2}, 2), 2.5 * 3.5 * 1.4826, 1e-12);
}

// Image noise (pixels) of the poses away from the stereo temperature; the
// reference poses are noise-free, since their errors enter every residual
// alike and the covariance of the fit does not describe them.
class StereoTCompensationRecovery : public ::testing::TestWithParam<double> {};

INSTANTIATE_TEST_SUITE_P(Noise, StereoTCompensationRecovery, ::testing::Values(0.001, 0.01));

TEST_P(StereoTCompensationRecovery, RecoversTheTemperatureLawAndDropsBadDetections)
{
    auto d = newDriver();
    const Scene s;
    const double tStar = 25.0;
    // The resections and robust filters draw from the numeric library's
    // generator.
    initRandGene(12345);
    feed(*d, s, {25, 29, 33, 37, 41}, tStar, GetParam(), 7);
    // A bad detection: t5 seen 3 pixels off in camera 1 of pose a33.
    {
        auto& byId = d->impl()->detections.get<ttool::detail::by_id>();
        auto it =
            byId.find(boost::make_tuple(std::string("t5"), std::string("a33"), std::string("C1")));
        ASSERT_TRUE(it != byId.end());
        byId.modify(it, [](ttool::Detection& x) { x.v += 3.0; });
    }
    d->ref_temp(tStar);
    d->temp_model_estimable_flags(std::bitset<9>().set());
    d->run(true);

    ASSERT_TRUE(d->state(ttool::op_stereotx));
    const auto st = d->state(ttool::op_temp_model);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->get<0>(), 4u * (d->detections_count() / 2));
    EXPECT_EQ(st->get<1>(), 0u);
    EXPECT_LT(st->get<3>(), st->get<2>());
    EXPECT_EQ(d->final_rms_value(), st->get<3>());
    EXPECT_GT(d->rank(), 0.0);
    EXPECT_TRUE(d->detections("t5").empty());
    EXPECT_EQ(d->stereotx_poseids(), (std::vector<std::string>{"a25", "b25"}));
    const Vector tx = *d->sensor().stereotx();
    const Vector truthTx = stereohead::stereoTx();
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(tx[k], truthTx[k], k < 3 ? 1e-4 : 0.05) << k;
    const Vector& m = d->temp_model().model;
    const Vector sig = d->temp_model_sig();
    double worst = 0.0, sumSq = 0.0;
    for (int k = 0; k < 9; ++k) {
        if (GetParam() > 0.005) {
            const double r = (m[2 + k] - kLaw[k]) / sig[k];
            worst = std::max(worst, std::abs(r));
            sumSq += r * r;
        } else {
            EXPECT_NEAR(m[2 + k], kLaw[k], 0.05 * std::abs(kLaw[k])) << k;
        }
    }
    if (GetParam() > 0.005) {
        // The covariance (solver covariance times the squared standard error
        // of unit weight) takes the 3D residuals as equal and independent,
        // while depth errors dominate: over seeds the errors come out at
        // about twice the reported sigmas (RMS of error / sigma 1 to 3.5).
        EXPECT_LE(std::sqrt(sumSq / 9), 4.0);
        EXPECT_LE(worst, 8.0);
    }
    for (const auto& x : d->detections()) {
        EXPECT_EQ(x.xyz.size(), 3u);
        EXPECT_TRUE(x.ref_xyz);
    }
}

// With this draw of the noise a detection of one pose lies near the
// resection's outlier threshold and flips in and out as the fit follows it;
// the resection used to restart on every flip until its evaluation limit and
// the stereo step failed with "Resection failed".
TEST(StereoTCompensation, ABorderlineDetectionDoesNotFailTheResections)
{
    const Scene s;
    auto d = newDriver();
    initRandGene(12345);
    feed(*d, s, {25, 29, 33, 37, 41}, 25.0, 0.01, 3);
    d->ref_temp(25.0);
    d->temp_model_estimable_flags(std::bitset<9>().set());
    testsupport::LogCapture log("AdjustSolve");
    EXPECT_NO_THROW(d->run(true));
    EXPECT_TRUE(d->state(ttool::op_stereotx));
    EXPECT_TRUE(d->state(ttool::op_temp_model));
    EXPECT_TRUE(log.contains("Outlier flags held for the rest of the solve"));
}

TEST(StereoTCompensation, OptimisationOffStopsAndFlags)
{
    const Scene s;
    auto make = [&] {
        initRandGene(12345);
        auto d = newDriver();
        feed(*d, s, {25, 31, 37}, 25.0, 0.001, 7);
        d->ref_temp(25.0);
        return d;
    };
    {
        // Not optimised: every detection gets its results with the current
        // model, the model entry stays empty.
        auto d = make();
        testsupport::LogCapture log("thermoKit");
        d->run(false);
        EXPECT_TRUE(d->state(ttool::op_stereotx));
        EXPECT_FALSE(d->state(ttool::op_temp_model));
        EXPECT_TRUE(log.contains("Temp. model estimation: Not done"));
        for (const auto& x : d->detections()) {
            EXPECT_EQ(x.uv_corr.size(), 2u);
            EXPECT_EQ(x.used, 1);
        }
        EXPECT_EQ(d->rank(), 0.0);
    }
    {
        // No estimable parameter: the solver cannot move and the step fails.
        auto d = make();
        EXPECT_EQ(thrown<std::runtime_error>([&] { d->run(true); }),
                  "NonLinear temperature solver failed");
        EXPECT_FALSE(d->state(ttool::op_temp_model));
        EXPECT_EQ(d->temp_model().model[2], 0.0);
    }
    {
        // A callback that stops at once.
        auto d = make();
        d->temp_model_estimable_flags(std::bitset<9>().set());
        unsigned calls = 0;
        d->callback([&](unsigned, double) { return ++calls > 100; });
        EXPECT_EQ(thrown<std::runtime_error>([&] { d->run(true); }),
                  "NonLinear temperature solver failed");
        EXPECT_EQ(calls, 1u);
        EXPECT_TRUE(d->request_stop());
        EXPECT_EQ(d->temp_model().model[5], 0.0);
        // The reference pose map survives the run; the stereo temperature
        // setter empties it.
        EXPECT_EQ(d->stereotx_poseids().size(), 2u);
        d->stereotx_temp(25.0);
        EXPECT_TRUE(d->stereotx_poseids().empty());
    }
}

TEST(StereoTCompensation, StereoTransformationStepsRefuseBadData)
{
    const Scene s;
    {
        // No pose of the classes at the stereo temperature.
        initRandGene(12345);
        auto d = newDriver();
        feed(*d, s, {25, 31}, 25.0, 0.001, 7);
        d->ref_temp(25.0);
        d->stereotx_temp(28.0);
        EXPECT_EQ(thrown<std::runtime_error>([&] { d->run(false); }),
                  "Can't find compatible pose for the stereo temperature");
    }
    {
        // Every target without reference coordinates: nothing left, nothing done.
        auto d = newDriver();
        feed(*d, s, {25}, 25.0, 0.0, 7);
        d->clear_xyz();
        d->ref_temp(25.0);
        d->run(true);
        EXPECT_EQ(d->detections_count(), 0u);
        EXPECT_FALSE(d->state(ttool::op_stereotx));
    }
    {
        // Camera 1 saw nothing in one pose: its camera-0 detections go, the
        // pose is not bad.
        initRandGene(12345);
        auto d = newDriver();
        feed(*d, s, {25, 31, 37}, 25.0, 0.001, 7);
        auto& byPoseCam = d->impl()->detections.get<ttool::detail::by_pose_cam>();
        const auto r =
            byPoseCam.equal_range(boost::make_tuple(std::string("a31"), std::string("C1")));
        byPoseCam.erase(r.first, r.second);
        d->ref_temp(25.0);
        d->run(false);
        for (const auto& x : d->detections()) EXPECT_NE(x.pose_id, "a31");
        EXPECT_GT(d->detections_count(), 0u);
    }
}

TEST(StereoTCompensation, TooManyBadPoses)
{
    // Twenty poses; the stereo fit of a pose whose images are 0.3 pixel off
    // at random is bad. Two bad poses (10 %) pass, three (15 %) fail. Pose
    // a29's camera-1 images are a pixel off: the fit rejects most of them and
    // leaves some unusable, which neither fails the run nor makes it bad.
    // Placement a away from a class boundary.
    Scene s;
    s.placements[0] = MatrixTH(0.05, -0.03, 0.02, 20, -10, 1215);
    const std::vector<double> temps = {25, 27, 29, 31, 33, 35, 37, 39, 41, 43};
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"b35", "a41"}, std::vector<std::string>{"b35", "a41", "b39"}}) {
        SCOPED_TRACE(bad.size());
        initRandGene(12345);
        auto d = newDriver();
        feed(*d, s, temps, 25.0, 0.001, 7);
        std::mt19937 engine(3);
        std::normal_distribution<double> n01(0.0, 1.0);
        auto& byPoseCam = d->impl()->detections.get<ttool::detail::by_pose_cam>();
        for (const auto& pose : bad) {
            for (const char* cam : {"C0", "C1"}) {
                auto r = byPoseCam.equal_range(boost::make_tuple(pose, std::string(cam)));
                ASSERT_TRUE(r.first != r.second);
                for (auto it = r.first; it != r.second; ++it)
                    byPoseCam.modify(it, [&](ttool::Detection& x) {
                        x.u += 0.3 * n01(engine);
                        x.v += 0.3 * n01(engine);
                    });
            }
        }
        {
            auto r =
                byPoseCam.equal_range(boost::make_tuple(std::string("a29"), std::string("C1")));
            for (auto it = r.first; it != r.second; ++it)
                byPoseCam.modify(it, [&](ttool::Detection& x) {
                    x.u += n01(engine);
                    x.v += n01(engine);
                });
        }
        d->ref_temp(25.0);
        testsupport::LogCapture log("thermoKit");
        if (bad.size() == 2) {
            d->run(false);
            EXPECT_TRUE(d->state(ttool::op_stereotx));
            for (const auto& x : d->detections())
                for (const auto& pose : bad) EXPECT_NE(x.pose_id, pose);
            EXPECT_FALSE(log.contains("Too many bad poses"));
        } else {
            EXPECT_EQ(thrown<std::runtime_error>([&] { d->run(false); }), "Too many bad poses");
            EXPECT_TRUE(log.contains("Too many bad poses, check your data (bad poses = 15%)"));
            EXPECT_FALSE(d->state(ttool::op_stereotx));
        }
    }
}

TEST(StereoTCompensation, DistanceClassKeysRoundToTens)
{
    // Object frames 124.9 and 125.1 mm in front of the central reference,
    // not rotated: the lengths of their six-value vectors round to 120 and 130.
    const Vector T = stereohead::stereoTx();
    MatrixTH central;
    vis::cam0ToCentralRef(MatrixTH(T[0], T[1], T[2], T[3], T[4], T[5]), central);
    Scene s;
    for (auto& w : s.world) w[2] += 1075.0;
    s.placements.clear();
    for (double z : {124.9, 125.1})
        s.placements.push_back(MatrixTH(Matrix(central * MatrixTH(0, 0, 0, 0, 0, z))));
    initRandGene(12345);
    auto d = newDriver();
    feed(*d, s, {25}, 25.0, 0.001, 7);
    d->ref_temp(25.0);
    d->run(false);
    EXPECT_EQ(d->stereotx_poseids(), (std::vector<std::string>{"a25", "b25"}));
    EXPECT_EQ(d->stereotx_poseid(120), "a25");
    EXPECT_EQ(d->stereotx_poseid(130), "b25");
    ASSERT_GT(d->detections_count(), 0u);
    for (const auto& x : d->detections())
        EXPECT_EQ(x.worldtx_key, x.pose_id == "a25" ? 120u : 130u);
}
