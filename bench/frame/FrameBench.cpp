// The per-frame pipeline on two 1280 x 1024 8-bit frames of 40 targets seen
// by the calibrated stereo head of testing/StereoHead.h (lens distortion,
// 300 mm baseline, targets 1.4 - 1.6 m away): Gaussian spots of sigma 1.6 px,
// amplitude 200 on 20, noise sigma 2. Timed: doIt (sequential and threaded),
// the scan step alone (both cameras one after the other, or on the per-frame
// workers), validate3D, doItFine with Gauss refiners, and an OpenCV pipeline
// (threshold, connectedComponentsWithStats with CV_16U labels, grey moments
// per component, undistortPoints, triangulatePoints; pairs given by the
// truth, since OpenCV has no keep-all pairing). Printed: a digest of two
// frames' results (sequential and threaded), the mean 3D error against the
// truth of our fine points, of the OpenCV pipeline's own centres
// triangulated (pipelines compared), and of triangulatePoints on our fine
// centres (triangulators compared); OpenCV's distortion model is not ours,
// so the accuracy figures start from our undistortion. The run fails when
// the OpenCV pipeline does not find every target within 1 px. OpenCV is timed on one thread, as ours runs, and with its
// default thread pool. Loggers at WARN, as in the other benchmarks: the
// detectors' DEBUG and the solvers' INFO texts are then not composed.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "targets/detection/GaussSPD.h"
#include "targets/triangulation/Rough3D.h"
#include "testing/StereoHead.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Point3DProj.h"
#include "vision/sightkit/PtPairing2D2DKeepAll.h"

namespace {

using TargetList = std::vector<boost::shared_ptr<ocip::Target3DHistory>>;

stereohead::StereoFrame& frame()
{
    static stereohead::StereoFrame f = [] {
        stereohead::StereoFrame g(stereohead::grid(40));
        g.render(1.6, 200, 2.0, 3);
        return g;
    }();
    return f;
}

struct Setup {
    boost::shared_ptr<vis::PtPairing2D2DKeepAll> pairing;
    boost::shared_ptr<ocip::Triangulator> triangulator;
    boost::shared_ptr<ocip::BlobCorrection> corrector[2];
    boost::shared_ptr<tgt::SubPixelDetector> refiner[2];
    boost::shared_ptr<ocip::Blob3DValidate> validate3D;

    Setup()
        : pairing(boost::make_shared<vis::PtPairing2D2DKeepAll>(1.0)),
          triangulator(boost::make_shared<ocip::Triangulator>()),
          validate3D(boost::make_shared<ocip::Blob3DValidate>())
    {
        const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
        pairing->setCaptors(c0, c1, stereohead::stereoTx());
        triangulator->setCameraParams(CamIdx0, c0);
        triangulator->setCameraParams(CamIdx1, c1);
        triangulator->setCam0to1Transform(stereohead::stereoTx());
        validate3D->setErrorThreshold(2.0);
        validate3D->setMinCount(3);
        for (int c = 0; c < 2; ++c) {
            auto dist = boost::make_shared<ocip::C2DDistortion>();
            dist->setDistortionModel(c == 0 ? c0 : c1);
            corrector[c] = boost::make_shared<ocip::BlobCorrection>();
            corrector[c]->pushModel(dist);
            refiner[c] = boost::make_shared<tgt::GaussSPD>();
            refiner[c]->setBlurringFactor(10.0);
        }
    }
    void configure(ocip::Rough3D& r) const
    {
        r.initBinLabel(ocip::BinLabel16Bits, 0.3, 0.4, 5, 400, 60.0);
        r.setPairingModel(pairing);
        r.setTriangulationModel(triangulator);
        ocip::Blob2DListValidate v;
        v.setLimits(3, 200);
        r.set2DValidation(v);
        r.set3DValidation(validate3D);
        for (int c = 0; c < 2; ++c) {
            r.set2DCorrector(static_cast<CamIdx>(c), corrector[c]);
            r.setRefiner(static_cast<CamIdx>(c), refiner[c]);
        }
    }
};

void give(ocip::Rough3D& r)
{
    r.setData(CamIdx0, frame().image[0].get(), {});
    r.setData(CamIdx1, frame().image[1].get(), {});
}

void BM_DoIt(benchmark::State& state)
{
    Setup s;
    ocip::Rough3D r(state.range(0) != 0);
    s.configure(r);
    TargetList targets;
    for (auto _ : state) {
        give(r);
        benchmark::DoNotOptimize(r.doIt(targets));
    }
    state.counters["targets"] = static_cast<double>(targets.size());
}

// The scan step alone: both cameras' binary-label scans, one after the other
// or on the per-frame workers of threaded mode (started, then joined).
class ScanOnly : public ocip::Rough3D {
public:
    void scanBoth(bool threaded)
    {
        if (!threaded) {
            roughScanForCam(0);
            roughScanForCam(1);
            return;
        }
        std::thread w0 = launchRoughScan(0);
        std::thread w1 = launchRoughScan(1);
        w0.join();
        w1.join();
    }
};

void BM_Scan(benchmark::State& state)
{
    Setup s;
    ScanOnly r;
    s.configure(r);
    give(r);
    for (auto _ : state) r.scanBoth(state.range(0) != 0);
}

void BM_DoItValidateFine(benchmark::State& state)
{
    Setup s;
    ocip::Rough3D r(state.range(0) != 0);
    s.configure(r);
    TargetList targets;
    for (auto _ : state) {
        give(r);
        r.doIt(targets);
        r.validate3D();
        r.doItFine(true);
    }
}

struct CvCamera {
    cv::Mat K, dist;
};

CvCamera cvCamera(int c)
{
    const Vector p = stereohead::cameraParams(c);
    CvCamera cam;
    cam.K = (cv::Mat_<double>(3, 3) << p[0], 0, p[2], 0, p[1], p[3], 0, 0, 1);
    cam.dist = (cv::Mat_<double>(1, 4) << p[5], p[6], p[8], p[9]);
    return cam;
}

void projections(cv::Mat& P0, cv::Mat& P1)
{
    const Vector s = stereohead::stereoTx();
    const MatrixTH m(s[0], s[1], s[2], s[3], s[4], s[5]);
    const double* r = m.data();
    cv::Mat Rt0 = cv::Mat::eye(3, 4, CV_64F), Rt1(3, 4, CV_64F);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) Rt1.at<double>(i, j) = r[4 * i + j];
    P0 = cvCamera(0).K * Rt0;
    P1 = cvCamera(1).K * Rt1;
}

// Grey-weighted centres of the thresholded components, in the order of the
// truth (nearest component to each true position); worst, when given, the
// largest distance of a truth to its component's centre.
std::vector<cv::Point2f> cvCentres(const IImage& image, int c, double* worst = nullptr)
{
    cv::Mat grey(image.getHeight(), image.getWidth(), CV_8U, const_cast<void*>(image.getData()),
                 static_cast<std::size_t>(image.getPitch()));
    cv::Mat binary, labels, stats, centroids;
    cv::threshold(grey, binary, 60, 255, cv::THRESH_BINARY);
    const int n = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_16U);
    std::vector<cv::Point2f> found;
    for (int k = 1; k < n; ++k) {
        const cv::Rect box(stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                           stats.at<int>(k, cv::CC_STAT_WIDTH),
                           stats.at<int>(k, cv::CC_STAT_HEIGHT));
        const cv::Moments m = cv::moments(grey(box) - 20, false);
        found.emplace_back(static_cast<float>(box.x + m.m10 / m.m00),
                           static_cast<float>(box.y + m.m01 / m.m00));
    }
    std::vector<cv::Point2f> ordered;
    const stereohead::StereoFrame& f = frame();
    for (std::size_t i = 0; i < f.points.size(); ++i) {
        cv::Point2f best;
        double bestD = 1e30;
        for (const auto& p : found) {
            const double d = std::hypot(p.x - f.u[c][i], p.y - f.v[c][i]);
            if (d < bestD) {
                bestD = d;
                best = p;
            }
        }
        ordered.push_back(best);
        if (worst) *worst = std::max(*worst, bestD);
    }
    return ordered;
}

void BM_OpenCV(benchmark::State& state)
{
    const int threads = cv::getNumThreads();
    cv::setNumThreads(static_cast<int>(state.range(0)));
    const CvCamera c0 = cvCamera(0), c1 = cvCamera(1);
    cv::Mat P0, P1;
    projections(P0, P1);
    for (auto _ : state) {
        const std::vector<cv::Point2f> a = cvCentres(*frame().image[0], 0);
        const std::vector<cv::Point2f> b = cvCentres(*frame().image[1], 1);
        std::vector<cv::Point2f> ua, ub;
        cv::undistortPoints(a, ua, c0.K, c0.dist, cv::noArray(), c0.K);
        cv::undistortPoints(b, ub, c1.K, c1.dist, cv::noArray(), c1.K);
        cv::Mat X;
        cv::triangulatePoints(P0, P1, ua, ub, X);
        benchmark::DoNotOptimize(X.data);
    }
    state.counters["cv_threads"] = cv::getNumThreads();
    cv::setNumThreads(threads);
}

// FNV-1a over the bytes of every target's 3D point, validity and fine
// blob centres: equal digests, equal results.
void digest(const TargetList& targets, std::uint64_t& h)
{
    auto add = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const auto& t : targets) {
        const double xyz[3] = {t->x(), t->y(), t->z()};
        const bool valid = t->isValid();
        add(xyz, sizeof xyz);
        add(&valid, sizeof valid);
        for (int c = 0; c < 2; ++c) {
            const auto p = t->getBlob(static_cast<CamIdx>(c))->getFineEvaluationCenter();
            add(&p.x, sizeof p.x);
            add(&p.y, sizeof p.y);
        }
    }
}

void printDigest()
{
    std::uint64_t h[2];
    for (int threaded = 0; threaded < 2; ++threaded) {
        Setup s;
        ocip::Rough3D r(threaded != 0);
        s.configure(r);
        TargetList targets;
        h[threaded] = 14695981039346656037ull;
        for (int frameNo = 0; frameNo < 2; ++frameNo) {
            give(r);
            r.doIt(targets);
            r.validate3D();
            r.doItFine(true);
            digest(targets, h[threaded]);
        }
    }
    std::printf("\nResult digest (two frames): sequential %016llx, threaded %016llx\n",
                static_cast<unsigned long long>(h[0]), static_cast<unsigned long long>(h[1]));
}

// False when the OpenCV pipeline missed a target.
bool accuracy()
{
    Setup s;
    ocip::Rough3D r;
    s.configure(r);
    give(r);
    TargetList targets;
    r.doIt(targets);
    r.validate3D();
    r.doItFine(true);
    const stereohead::StereoFrame& f = frame();
    const Vector st = stereohead::stereoTx();
    MatrixTH central;
    vis::cam0ToCentralRef(MatrixTH(st[0], st[1], st[2], st[3], st[4], st[5]), central);
    const double* m = central.data();
    cv::Mat P0, P1;
    projections(P0, P1);
    double ours = 0.0, cv = 0.0, pipeline = 0.0;
    int n = 0;
    double worst = 0.0;
    const std::vector<cv::Point2f> own[2] = {cvCentres(*f.image[0], 0, &worst), cvCentres(*f.image[1], 1, &worst)};
    for (std::size_t i = 0; i < f.points.size(); ++i) {
        boost::shared_ptr<ocip::Target3DHistory> t;
        for (const auto& c : targets) {
            const auto p0 = c->getBlob(CamIdx0)->getInitialCenter();
            const auto p1 = c->getBlob(CamIdx1)->getInitialCenter();
            if (std::hypot(p0.x - f.u[0][i], p0.y - f.v[0][i]) < 0.5 &&
                std::hypot(p1.x - f.u[1][i], p1.y - f.v[1][i]) < 0.5)
                t = c;
        }
        if (!t || !t->isValid()) continue;
        const Vector& x0 = f.points[i];
        double d2 = 0.0;
        const double got[3] = {t->x(), t->y(), t->z()};
        for (int k = 0; k < 3; ++k) {
            const double truth =
                m[4 * k] * x0[0] + m[4 * k + 1] * x0[1] + m[4 * k + 2] * x0[2] + m[4 * k + 3];
            d2 += (got[k] - truth) * (got[k] - truth);
        }
        ours += std::sqrt(d2);
        // The same fine centres, undistorted as ours, through triangulatePoints.
        std::vector<cv::Point2d> a(1), b(1);
        for (int c = 0; c < 2; ++c) {
            const auto p = t->getBlob(static_cast<CamIdx>(c))->getFineEvaluationCenter();
            double u = p.x, v = p.y;
            vis::unDisto(stereohead::cameraParams(c), u, v);
            (c == 0 ? a : b)[0] = cv::Point2d(u, v);
        }
        cv::Mat X;
        cv::triangulatePoints(P0, P1, a, b, X);
        double e2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double v = X.at<double>(k, 0) / X.at<double>(3, 0) - x0[k];
            e2 += v * v;
        }
        cv += std::sqrt(e2);
        // The OpenCV pipeline's own centres of the same target.
        for (int c = 0; c < 2; ++c) {
            double u = own[c][i].x, v = own[c][i].y;
            vis::unDisto(stereohead::cameraParams(c), u, v);
            (c == 0 ? a : b)[0] = cv::Point2d(u, v);
        }
        cv::triangulatePoints(P0, P1, a, b, X);
        e2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double v = X.at<double>(k, 0) / X.at<double>(3, 0) - x0[k];
            e2 += v * v;
        }
        pipeline += std::sqrt(e2);
        ++n;
    }
    std::printf(
        "\nFine 3D error against the truth over %d of %zu targets: ours %.4f mm; OpenCV pipeline "
        "(CV_16U components, grey moments, triangulatePoints) %.4f mm (ratio %.3f); OpenCV "
        "triangulatePoints on our fine 2D points %.4f mm (ratio %.3f, goal <= 1.05)\n",
        n, f.points.size(), ours / n, pipeline / n, ours / pipeline, cv / n, ours / cv);
    benchgoal::atMost("fine 3D error: ours / triangulatePoints on our 2D points", ours / cv, 1.05,
                      3);
    if (!(worst < 1.0)) {
        std::printf("REFERENCE FAILED: the OpenCV pipeline's nearest centre to a target is %.3f px away\n", worst);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    frame();
    const int cvThreads = cv::getNumThreads();
    benchmark::RegisterBenchmark("Frame/doIt/sequential", BM_DoIt)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/doIt/threaded", BM_DoIt)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/scan/sequential", BM_Scan)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/scan/threaded", BM_Scan)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/doIt+validate3D+doItFine/sequential", BM_DoItValidateFine)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/doIt+validate3D+doItFine/threaded", BM_DoItValidateFine)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/OpenCV/1thread", BM_OpenCV)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/OpenCV/default_threads", BM_OpenCV)
        ->Arg(cvThreads)
        ->Unit(benchmark::kMillisecond);
    benchsmoke::initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printDigest();
    return accuracy() ? 0 : 1;
}
