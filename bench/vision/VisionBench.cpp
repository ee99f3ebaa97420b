// Time per call of the vision library's per-target operations. The hot loops
// work on preallocated points: no allocation per point.
#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/BenchSmoke.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Random.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/LBestFit3D.h"
#include "vision/sightkit/Pairing2D2D.h"

namespace {

// Each benchmark builds its input from fixed seeds or formulas before its timed loop, so only the
// vision call and the copying around it are measured. Four of them run a million points per
// iteration and add the results to a sum handed to DoNotOptimize, which keeps the compiler from
// dropping the work. The pairing and the 3D fit time one whole call per iteration instead. All
// report through perPoint, and main sets up logging before it runs them.
constexpr int kPoints = 1000000;

Vector vec(std::initializer_list<double> values)
{
    Vector v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

// The first four values are the u and v scales and the image centre, as the projection in
// BM_Pairing2D2D uses them: x = 100 at depth 2000 gives u = 1500 * 0.05 + 640 = 715.
const Vector kCam = vec({1500, 1510, 640, 512, 2e-4, -0.21, 0.12, -0.03, 4e-4, -3e-4});
// The same six numbers build the MatrixTH that makes the second camera's points and go whole to
// the measured calls, so data and pose must change together.
const Vector kTx = vec({0.03, -0.35, 0.02, 420, -5, 60});

// Pixel positions spread over a 1280 x 1024 image, u and v interleaved.
std::vector<double> pixels()
{
    std::mt19937 engine(7u);
    std::uniform_real_distribution<double> u(0, 1280), v(0, 1024);
    std::vector<double> p(2 * kPoints);
    for (int i = 0; i < kPoints; ++i) {
        p[2 * i] = u(engine);
        p[2 * i + 1] = v(engine);
    }
    return p;
}

// The counter multiplies points by iterations, divides by the elapsed time and inverts, giving
// seconds per point: 1000000 points in 20 ms an iteration show as 20 ns.
void perPoint(benchmark::State& state, int points)
{
    state.counters["per call"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UnDisto(benchmark::State& state)
{
    const std::vector<double> p = pixels();
    double sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            // Fresh copies for each call, since u and v are also where the result is read: without
            // them an iteration would start from the output of the one before.
            double u = p[2 * i], v = p[2 * i + 1];
            vis::unDisto(kCam, u, v);
            sink += u + v;
        }
    }
    benchmark::DoNotOptimize(sink);
    perPoint(state, kPoints);
}

void BM_InvDistoNewton(benchmark::State& state)
{
    const std::vector<double> p = pixels();
    double sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            double u = p[2 * i], v = p[2 * i + 1];
            vis::invDisto(kCam, u, v);
            sink += u + v;
        }
    }
    benchmark::DoNotOptimize(sink);
    perPoint(state, kPoints);
}

void BM_InvDistoModel(benchmark::State& state)
{
    const std::vector<double> p = pixels();
    initRandGene(5);
    Vector inv(5);
    // Filling inv happens once, outside the timed loop, so the figure covers only the inversion
    // that uses it.
    vis::computeInvCamParams(kCam, inv, 2000);
    double sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            double u = p[2 * i], v = p[2 * i + 1];
            vis::invDisto(kCam, inv, u, v);
            sink += u + v;
        }
    }
    benchmark::DoNotOptimize(sink);
    perPoint(state, kPoints);
}

void BM_Intersect(benchmark::State& state)
{
    // Unit points of both cameras for points in front of the head.
    const MatrixTH tx(kTx[0], kTx[1], kTx[2], kTx[3], kTx[4], kTx[5]);
    std::mt19937 engine(11u);
    std::uniform_real_distribution<double> lateral(-400, 400), depth(1000, 3000);
    // Four values a point: x/z and y/z in the first camera, then in the second. A point (200,
    // -100, 2000) starts with 0.1 and -0.05. Depths from 1000 up keep the first divisor far from
    // zero.
    std::vector<double> units(4 * kPoints);
    Vector x(3);
    for (int i = 0; i < kPoints; ++i) {
        x[0] = lateral(engine);
        x[1] = lateral(engine);
        x[2] = depth(engine);
        const Vector y = tx.getMatrixRot() * x + tx.getVectorPos();
        units[4 * i] = x[0] / x[2];
        units[4 * i + 1] = x[1] / x[2];
        units[4 * i + 2] = y[0] / y[2];
        units[4 * i + 3] = y[1] / y[2];
    }
    Vector pt0(2), pt1(2), result(3), gap(3);
    double sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            // Writing through the data pointers refills the same two vectors for every point.
            double* a = pt0.data();
            double* b = pt1.data();
            a[0] = units[4 * i];
            a[1] = units[4 * i + 1];
            b[0] = units[4 * i + 2];
            b[1] = units[4 * i + 3];
            vis::intersect(result, pt0, pt1, kTx, &gap);
            sink += result[2] + gap[0];
        }
    }
    benchmark::DoNotOptimize(sink);
    perPoint(state, kPoints);
}

void BM_Pairing2D2D(benchmark::State& state)
{
    const MatrixTH tx(kTx[0], kTx[1], kTx[2], kTx[3], kTx[4], kTx[5]);
    // Zeros after the first four values leave out distortion, so the plain projection below yields
    // pixels that fit this camera.
    const Vector cam = vec({1500, 1510, 640, 512, 0, 0, 0, 0, 0, 0});
    vis::PointPairing2D2D pairing(0.05);
    pairing.setCaptors(cam, cam, kTx);
    std::mt19937 engine(3u);
    std::uniform_real_distribution<double> lateral(-400, 400), depth(1000, 3000);
    for (int i = 0; i < 100; ++i) {
        // A braced list is evaluated left to right, so the three draws keep their order and the
        // seed gives the same points.
        const Vector x = vec({lateral(engine), lateral(engine), depth(engine)});
        const Vector y = tx.getMatrixRot() * x + tx.getVectorPos();
        pairing._points0.push_back(vec({1500 * x[0] / x[2] + 640, 1510 * x[1] / x[2] + 512}));
        pairing._points1.push_back(vec({1500 * y[0] / y[2] + 640, 1510 * y[1] / y[2] + 512}));
    }
    for (auto _ : state) {
        pairing.pair();
        benchmark::DoNotOptimize(pairing._pairs0.data());
    }
    // One call covers all 100 points, so the counter shows the time of a whole pair(), not of one
    // point.
    perPoint(state, 1);
}

void BM_LBestFit3D(benchmark::State& state)
{
    const MatrixTH motion(0.4, -0.25, 1.1, 120, -40, 900);
    std::vector<Vector> a, b;
    for (int i = 0; i < 20; ++i) {
        a.push_back(
            vec({300 * std::sin(1.3 * i), 200 * std::cos(0.7 * i), 100 * std::sin(2.9 * i)}));
        // An exact rigid motion of the first set, without noise, matched by index.
        b.push_back(motion.getMatrixRot() * a.back() + motion.getVectorPos());
    }
    vis::LBestFit3D fit;
    fit.setPoints3DColl(a, b);
    for (auto _ : state) benchmark::DoNotOptimize(fit.estim());
    perPoint(state, 1);
}

}  // namespace

BENCHMARK(BM_UnDisto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvDistoNewton)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvDistoModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intersect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pairing2D2D)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LBestFit3D)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    // Debug traces of the pairing are built only when enabled: keep them off.
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    // Runs before the check below, which returns 1 if arguments are left over that nobody has
    // taken.
    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
