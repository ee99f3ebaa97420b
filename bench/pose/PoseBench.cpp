// The localizer on two rendered 1280 x 1024 8-bit frames of a probe (8
// targets over 200 mm, one hidden, three reflections seen by both cameras,
// one spot seen by camera 0 only) 1.5 m in front of the head of
// testing/StereoHead.h: Gaussian spots of sigma 1.6 px, amplitude 200 on 20,
// noise sigma 2. Timed on one thread: setImages to isRbPoseValid on the full
// frames and on a 256 x 256 area of interest per image; OpenCV's solvePnP
// (camera 0, iterative) and triangulatePoints followed by estimateAffine3D
// (Umeyama, no scale) on the true 2D points, and that triangulated pose
// refined by Ceres on the reprojection errors in both cameras (the best
// practice for a stereo pose). OpenCV's distortion model is not ours, so the
// references get points undistorted by ours. OpenCV and Ceres run on one
// thread, as ours does.
//
// Printed: mean rotation and translation errors of the pose against the truth
// over ten noise seeds, for the localizer and for both references, the
// references once on the true 2D points and once on the localizer's own
// sub-pixel centres (the same 2D data as the localizer). Logging is set to
// WARN so that no debug text is built (the occultation warnings of noisy
// frames go nowhere). Every reference pose must lie within 2 mm and 0.2 deg
// of the truth, or the run fails: a reference that found another pose is no
// reference.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <ceres/ceres.h>
#include <ceres/rotation.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "bodies/posefinder/PoseFinder.h"
#include "testing/ProbeScenes.h"
#include "vision/sightkit/Distortions.h"

namespace {

probescene::Settings settings()
{
    probescene::Settings s;
    s.targets = 8;
    s.span = 200.0;
    s.hidden = 1;
    s.reflections = 3;
    s.singleSpots = 1;
    return s;
}

probescene::Scene& scene()
{
    static probescene::Scene s(settings());
    return s;
}

void calibrate(rbL::PoseFinder& pf)
{
    pf.setCameraParams(0, stereohead::cameraParams(0));
    pf.setCameraParams(1, stereohead::cameraParams(1));
    pf.setCamerasRigidTransform(stereohead::stereoTx());
    pf.setSensorCompensation(probescene::triangulationModel());
    pf.setReferentialOnCam0(false);
    pf.setRigidBodies(scene().bodies, {});
}

// 256 x 256 window of each image around the probe's spots.
void window(int img, int& x0, int& y0)
{
    const probescene::Scene& s = scene();
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        if (s.truth[i] < 0) continue;
        lo[0] = std::min(lo[0], s.frame->u[img][i]);
        hi[0] = std::max(hi[0], s.frame->u[img][i]);
        lo[1] = std::min(lo[1], s.frame->v[img][i]);
        hi[1] = std::max(hi[1], s.frame->v[img][i]);
    }
    x0 = std::clamp(static_cast<int>((lo[0] + hi[0]) / 2) - 128, 0, s.frame->w - 256);
    y0 = std::clamp(static_cast<int>((lo[1] + hi[1]) / 2) - 128, 0, s.frame->h - 256);
}

void frameOnce(rbL::PoseFinder& pf, bool roi)
{
    probescene::Scene& s = scene();
    pf.setImages(s.frame->image[0].get(), s.frame->image[1].get());
    if (roi)
        for (unsigned char img = 0; img < 2; ++img) {
            int x0, y0;
            window(img, x0, y0);
            pf.setAreaInterest(img, x0, y0, x0 + 256, y0 + 256);
        }
    benchmark::DoNotOptimize(pf.isRbPoseValid("probe"));
}

void BM_PoseFinder(benchmark::State& state)
{
    rbL::PoseFinder pf;
    calibrate(pf);
    const bool roi = state.range(0) != 0;
    frameOnce(pf, roi);
    if (!pf.isRbPoseValid("probe")) state.SkipWithError("pose not valid");
    for (auto _ : state) frameOnce(pf, roi);
}

// True 2D points of the visible targets, undistorted, and their nominal
// positions.
struct Observations {
    std::vector<cv::Point2d> uv[2];
    std::vector<cv::Point3d> nominal;
};

Observations trueObservations()
{
    const probescene::Scene& s = scene();
    Observations o;
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        if (s.truth[i] < 0) continue;
        for (int c = 0; c < 2; ++c) {
            double u = s.frame->u[c][i], v = s.frame->v[c][i];
            vis::unDisto(stereohead::cameraParams(c), u, v);
            o.uv[c].emplace_back(u, v);
        }
        Vector p(3);
        s.body->getTargetPosition(s.truth[i], p[0], p[1], p[2]);
        o.nominal.emplace_back(p[0], p[1], p[2]);
    }
    return o;
}

cv::Mat K(int c)
{
    const Vector p = stereohead::cameraParams(c);
    return (cv::Mat_<double>(3, 3) << p[0], 0, p[2], 0, p[1], p[3], 0, 0, 1);
}

void projections(cv::Mat& P0, cv::Mat& P1)
{
    const Vector s = stereohead::stereoTx();
    const MatrixTH m(s[0], s[1], s[2], s[3], s[4], s[5]);
    cv::Mat Rt1(3, 4, CV_64F);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) Rt1.at<double>(i, j) = m[i][j];
    P0 = K(0) * cv::Mat::eye(3, 4, CV_64F);
    P1 = K(1) * Rt1;
}

// Camera-0 pose of a 3 x 3 rotation and a translation, turned central.
MatrixTH centralPose(const cv::Mat& R, const cv::Mat& t)
{
    Matrix m(4, 4);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] = R.at<double>(i, j);
        m[i][3] = t.at<double>(i, 0);
    }
    m[3][3] = 1.0;
    return MatrixTH(probescene::centralRef() * m);
}

MatrixTH solvePnPPose(const Observations& o)
{
    cv::Mat rvec, tvec, R;
    cv::solvePnP(o.nominal, o.uv[0], K(0), cv::noArray(), rvec, tvec, false,
                 cv::SOLVEPNP_ITERATIVE);
    cv::Rodrigues(rvec, R);
    return centralPose(R, tvec);
}

// Camera-0 rotation and translation of the Umeyama fit of the triangulated
// points.
void umeyamaRt(const Observations& o, cv::Mat& R, cv::Mat& t)
{
    cv::Mat P0, P1, X;
    projections(P0, P1);
    cv::triangulatePoints(P0, P1, o.uv[0], o.uv[1], X);
    std::vector<cv::Point3d> points;
    for (int k = 0; k < X.cols; ++k) {
        const double w = X.at<double>(3, k);
        points.emplace_back(X.at<double>(0, k) / w, X.at<double>(1, k) / w, X.at<double>(2, k) / w);
    }
    const cv::Mat T = cv::estimateAffine3D(o.nominal, points, nullptr, true);
    R = T(cv::Rect(0, 0, 3, 3)).clone();
    t = T.col(3).clone();
}

MatrixTH umeyamaPose(const Observations& o)
{
    cv::Mat R, t;
    umeyamaRt(o, R, t);
    return centralPose(R, t);
}

// Reprojection of a nominal point, posed by (angle-axis, translation) in
// camera 0, into camera c (pinhole K, then camera 1's rigid transform).
struct StereoReprojection {
    double X[3], u, v, k[4];  // fx, fy, cx, cy
    double r1[9], t1[3];      // camera 0 to camera c (identity for camera 0)
    template <class T>
    bool operator()(const T* pose, T* residual) const
    {
        const T x[3] = {T(X[0]), T(X[1]), T(X[2])};
        T p[3];
        ceres::AngleAxisRotatePoint(pose, x, p);
        for (int i = 0; i < 3; ++i) p[i] += pose[3 + i];
        T q[3];
        for (int i = 0; i < 3; ++i) q[i] = T(r1[3 * i]) * p[0] + T(r1[3 * i + 1]) * p[1] + T(r1[3 * i + 2]) * p[2] + T(t1[i]);
        residual[0] = T(k[0]) * q[0] / q[2] + T(k[2]) - T(u);
        residual[1] = T(k[1]) * q[1] / q[2] + T(k[3]) - T(v);
        return true;
    }
};

// The triangulated pose refined on both cameras' reprojection errors.
MatrixTH refinedPose(const Observations& o, double* finalCost = nullptr)
{
    cv::Mat R, t, rvec;
    umeyamaRt(o, R, t);
    cv::Rodrigues(R, rvec);
    double pose[6];
    for (int i = 0; i < 3; ++i) {
        pose[i] = rvec.at<double>(i, 0);
        pose[3 + i] = t.at<double>(i, 0);
    }
    const Vector s = stereohead::stereoTx();
    const MatrixTH m(s[0], s[1], s[2], s[3], s[4], s[5]);
    ceres::Problem problem;
    for (int c = 0; c < 2; ++c) {
        const Vector kp = stereohead::cameraParams(c);
        for (std::size_t i = 0; i < o.nominal.size(); ++i) {
            auto* r = new StereoReprojection{{o.nominal[i].x, o.nominal[i].y, o.nominal[i].z},
                                             o.uv[c][i].x,
                                             o.uv[c][i].y,
                                             {kp[0], kp[1], kp[2], kp[3]},
                                             {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                             {0, 0, 0}};
            if (c == 1)
                for (int a = 0; a < 3; ++a) {
                    for (int b = 0; b < 3; ++b) r->r1[3 * a + b] = m[a][b];
                    r->t1[a] = m[a][3];
                }
            problem.AddResidualBlock(new ceres::AutoDiffCostFunction<StereoReprojection, 2, 6>(r), nullptr, pose);
        }
    }
    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_QR;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    if (finalCost) *finalCost = summary.final_cost;
    cv::Mat rv(3, 1, CV_64F), tv(3, 1, CV_64F);
    for (int i = 0; i < 3; ++i) {
        rv.at<double>(i, 0) = pose[i];
        tv.at<double>(i, 0) = pose[3 + i];
    }
    cv::Rodrigues(rv, R);
    return centralPose(R, tv);
}

void BM_SolvePnP(benchmark::State& state)
{
    const Observations o = trueObservations();
    for (auto _ : state) benchmark::DoNotOptimize(solvePnPPose(o));
}

void BM_Umeyama(benchmark::State& state)
{
    const Observations o = trueObservations();
    for (auto _ : state) benchmark::DoNotOptimize(umeyamaPose(o));
}

void BM_Refined(benchmark::State& state)
{
    const Observations o = trueObservations();
    for (auto _ : state) benchmark::DoNotOptimize(refinedPose(o));
}

// The localizer's undistorted sub-pixel centres of the identified targets.
Observations measuredObservations(rbL::PoseFinder& pf)
{
    const probescene::Scene& s = scene();
    Observations o;
    std::list<int> ids;
    s.body->getTargetsList(ids);
    for (int t : ids) {
        if (!pf.isRbTargetIdentified("probe", t)) continue;
        for (unsigned char c = 0; c < 2; ++c) {
            unsigned int blob = 0;
            pf.getRbIdentifiedTargetPair("probe", c, t, blob);
            Vector p;
            pf.get2DTargetAfterGaussModelSP(c, blob, p);
            vis::unDisto(stereohead::cameraParams(c), p[0], p[1]);
            o.uv[c].emplace_back(p[0], p[1]);
        }
        Vector q(3);
        s.body->getTargetPosition(t, q[0], q[1], q[2]);
        o.nominal.emplace_back(q[0], q[1], q[2]);
    }
    return o;
}

// False when a reference pose is not within 2 mm and 0.2 deg of the truth.
bool accuracy()
{
    probescene::Scene& s = scene();
    const MatrixTH& truth = s.pose;
    enum { Ours, PnPTrue, UmeTrue, RefTrue, PnPSame, UmeSame, RefSame, N };
    const char* names[N] = {"localizer (images)", "solvePnP, true 2D points",
                            "Umeyama of triangulatePoints, true 2D points",
                            "Umeyama + Ceres two-camera refinement, true 2D points",
                            "solvePnP, the localizer's 2D points",
                            "Umeyama of triangulatePoints, the localizer's 2D points",
                            "Umeyama + Ceres two-camera refinement, the localizer's 2D points"};
    int disagreements = 0;
    double deg[N] = {}, mm[N] = {};
    const int seeds = 10;
    int valid = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        s.render(2.0, static_cast<unsigned>(seed));
        rbL::PoseFinder pf;
        calibrate(pf);
        pf.setImages(s.frame->image[0].get(), s.frame->image[1].get());
        valid += pf.isRbPoseValid("probe");
        MatrixTH poses[N];
        pf.getRbPose("probe", poses[Ours]);
        const Observations t = trueObservations(), m = measuredObservations(pf);
        poses[PnPTrue] = solvePnPPose(t);
        poses[UmeTrue] = umeyamaPose(t);
        poses[PnPSame] = solvePnPPose(m);
        poses[UmeSame] = umeyamaPose(m);
        poses[RefTrue] = refinedPose(t);
        poses[RefSame] = refinedPose(m);
        for (int k = 0; k < N; ++k) {
            double d = 0, l = 0;
            probescene::poseError(poses[k], truth, d, l);
            if (k != Ours && !(l <= 2.0 && d <= 0.2)) {
                std::fprintf(stderr, "seed %d: reference \"%s\" is %.3f mm, %.3f deg off the truth\n", seed,
                             names[k], l, d);
                ++disagreements;
            }
            deg[k] += d / seeds;
            mm[k] += l / seeds;
        }
    }
    s.render(2.0, 1);
    std::printf("\nPose error against the truth, mean over %d noisy frames (%d valid poses):\n",
                seeds, valid);
    for (int k = 0; k < N; ++k) std::printf("  %-58s %.5f deg  %.4f mm\n", names[k], deg[k], mm[k]);
    const double better = std::min({mm[PnPSame], mm[UmeSame], mm[RefSame]});
    std::printf(
        "Goal: localizer translation error <= the better reference on the same 2D "
        "points: %.4f vs %.4f mm (%s)\n",
        mm[Ours], better, mm[Ours] <= better ? "met" : "not met");
    benchgoal::row("pose translation error: localizer / the better reference",
                   benchgoal::figure(mm[Ours], 4, "mm"), "<= " + benchgoal::figure(better, 4, "mm"),
                   mm[Ours] <= better);
    if (disagreements > 0)
        std::printf("REFERENCE FAILED: %d reference poses were not within 2 mm and 0.2 deg of the truth\n",
                    disagreements);
    return disagreements == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    log4cplus::Logger::getRoot().addAppender(
        log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    cv::setNumThreads(1);
    scene().render(2.0, 1);
    benchmark::RegisterBenchmark("Pose/PoseFinder/full frames (goal 16.7 ms)", BM_PoseFinder)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Pose/PoseFinder/256x256 areas (goal 1.67 ms)", BM_PoseFinder)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Pose/OpenCV solvePnP", BM_SolvePnP)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Pose/OpenCV triangulatePoints+estimateAffine3D", BM_Umeyama)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Pose/triangulatePoints+estimateAffine3D+Ceres two-camera refinement", BM_Refined)
        ->Unit(benchmark::kMicrosecond);
    benchsmoke::initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return accuracy() ? 0 : 1;
}
