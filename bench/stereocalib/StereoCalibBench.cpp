// Rendered 1280 x 1024 8-bit pairs of the synthetic head of
// testing/StereoHead.h seeing two scale bars among 4 distractors: the
// horizontal one searched, and a steep bar of other target spacings (two
// bars of one geometry in view make the recognition ambiguous, so none is
// found): `StereoCalibSP::detect` (through the processor's
// cycle; the accepted measures are cleared outside the timing every 8
// pairs), against `sbc::RodGaugeServer::findTargets` on both images and
// `findScaleBar` (the reference). Logs and trace off. Printed after the
// timings: processor / reference (goal <= 1.1).

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "detection/OSBMeasure.h"
#include "server/conductor/modules/StereoCalibSP.h"
#include "testing/DetectionHead.h"
#include "testing/ScaleBarScenes.h"

namespace {

using scalebarscene::vec;

// Compares two ways of finding the scale bar on the same eight rendered stereo pairs and prints
// the ratio of their mean times. The pairs are built once, before any timing, and both benchmarks
// walk through them in the same cyclic order. Each benchmark leaves its mean in a shared array,
// which main reads after the run, so the ratio appears only when both have run. A benchmark that
// finds no bar in any of its iterations reports an error in place of a plausible time.
Vector project(const Vector& x, int camera)
{
    double u0, v0, u1, v1;
    stereohead::measure(x, u0, v0, u1, v1);
    return camera == 0 ? vec({u0, v0}) : vec({u1, v1});
}

// The two vectors grow together, so one index names the same scene in both cameras.
struct Pairs {
    std::vector<std::unique_ptr<ImageSample>> img[2];
    Pairs()
    {
        // The fixed seed gives both benchmarks and repeated runs the same scenes.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> cx(-100, 100), cz(2200, 2500), a(-0.2, 0.2);
        // A scene that fails the visibility test adds nothing, but its draws are spent, so the
        // loop goes on with new poses until eight are accepted.
        while (img[0].size() < 8) {
            // The horizontal bar above, a steep one below.
            const double p = a(rng), q = a(rng);
            std::vector<Vector> x = scalebarscene::barPoints(
                vec({cx(rng), -250, cz(rng)}), vec({std::cos(p), 0.1 * std::sin(p), std::sin(p)}));
            // The gaps between these targets are 150, 400 and 250. With q = 0 the direction is
            // (0.7, 0.7, 0), a slope of 45 degrees.
            const std::vector<Vector> y = scalebarscene::barPoints(
                vec({cx(rng), 250, cz(rng)}), vec({0.7 * std::cos(q), 0.7, 0.7 * std::sin(q)}),
                {0.0, 150.0, 550.0, 800.0});
            // Both bars go into one point list, so the visibility test and the rendering cover
            // them together.
            x.insert(x.end(), y.begin(), y.end());
            if (!scalebarscene::visible(project, x)) continue;
            scalebarscene::Frame frame;
            scalebarscene::render(project, x, 4, rng, frame);
            for (int c = 0; c < 2; ++c)
                img[c].push_back(detectionhead::sample(*frame.image[c], 1000.0 + img[0].size()));
        }
    }
};

// Built on the first call and then shared. main makes that call before the benchmarks run, which
// keeps the rendering out of their times.
const Pairs& pairs()
{
    static Pairs p;
    return p;
}

struct Processor : StereoCalibSP {
    using StereoCalibSP::StereoCalibSP;
};

double g_ms[2] = {0, 0};  // reference, processor

// Call it after the loop, when the iteration count is final: 500 ms over 100 iterations gives 5
// ms.
double msPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count() / state.iterations();
}

// The clock starts after the server is set up and spans the whole loop, so the fresh vectors of
// each iteration are part of the reference time.
void BM_Reference(benchmark::State& state)
{
    const sbc::ScaleBar bar = scalebarscene::bar("horiz");
    sbc::RodGaugeServer server;
    server.init(stereohead::cameraParams(0), stereohead::cameraParams(1));
    server.setSubPixelDetector(tgt::GaussSubPixel);
    server.initEval3D(stereohead::stereoTx(), 1000.0, 4000.0, true);
    std::size_t k = 0, found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::size_t i = k++ % pairs().img[0].size();
        std::vector<sbc::Tgt2D> t0, t1;
        bool d0 = false, d1 = false;
        server.findTargets(pairs().img[0][i]->getImage(), 0, t0, d0, nullptr);
        server.findTargets(pairs().img[1][i]->getImage(), 1, t1, d1, nullptr);
        // One empty name for each detected target, as the name lists run parallel to the target
        // lists.
        std::vector<std::string> n0(t0.size()), n1(t1.size());
        sbc::RodGaugeServer::ObsVect obs;
        found += server.findScaleBar(&bar, "0", t0, t1, n0, n1, obs);
    }
    g_ms[0] = msPerIteration(state, std::chrono::steady_clock::now() - start);
    if (found == 0) state.SkipWithError("bar not found");
}

// Only the calls to process are summed in `spent`; the reference, in contrast, is timed across its
// whole loop.
void BM_Processor(benchmark::State& state)
{
    detectionhead::Head<> head;
    head.volume.setClippingPlanes(1000, 4000);
    // Declared before the processor that is constructed with them, so they are destroyed after it.
    std::vector<Vector> l0, l1;
    bool dazzled = false;
    OSBMeasure measure;
    Processor sp(head.engine, head.volume, l0, l1, dazzled, measure, false);
    sp.addScaleBar(scalebarscene::bar("horiz"), 60000);
    sp.addScaleBar(scalebarscene::bar("45deg"), 1);
    SensorDesc sensor = stereohead::sensorDesc();
    sensor.setFactoryTx(sensor.getUserTx());
    CamData c0 = stereohead::camData(0), c1 = stereohead::camData(1);
    sp.initialize(c0, c1, sensor, 0);
    sp.setAcqCountToResign(60000);
    sp.init();
    grabMaster::GrabParams gp;
    std::size_t k = 0, found = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const std::size_t i = k++ % pairs().img[0].size();
        const auto start = std::chrono::steady_clock::now();
        const SensorProcessor::ProcessResult r =
            sp.process(gp, *pairs().img[0][i], *pairs().img[1][i]);
        spent += std::chrono::steady_clock::now() - start;
        // Adds 1 for AgainSuccess and 0 for any other result.
        found += r == SensorProcessor::AgainSuccess;
        // k is already incremented here, so this fires after pair index 7. Each pass over the
        // eight pairs therefore starts from a fresh init.
        if (k % 8 == 0) {
            state.PauseTiming();
            sp.init();
            state.ResumeTiming();
        }
    }
    g_ms[1] = msPerIteration(state, spent);
    if (found == 0) state.SkipWithError("bar not found");
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    // Messages at WARN and above still pass the level; the null appender swallows them, so no
    // output is written during the timings.
    log4cplus::Logger::getRoot().addAppender(
        log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    pairs();
    benchmark::RegisterBenchmark("StereoCalib/findTargets x2 + findScaleBar (reference)",
                                 BM_Reference)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StereoCalib/processor detect", BM_Processor)
        ->Unit(benchmark::kMillisecond);
    benchsmoke::initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A time stays 0 when a command-line filter leaves its benchmark out, and the division is then
    // skipped.
    if (g_ms[0] > 0 && g_ms[1] > 0) {
        std::printf("\nprocessor / reference: %.3f (goal <= 1.1)\n", g_ms[1] / g_ms[0]);
        benchgoal::atMost("processor / reference", g_ms[1] / g_ms[0], 1.1, 3);
    }
    return 0;
}
