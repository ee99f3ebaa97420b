// A rendered 1280 x 1024 image pair of one four-target bar among 20
// distractor spots: both findTargets on two threads, then findScaleBar and
// filter3DScaleBar (goal: under 8 ms per pair). And estimRigidTx over 300
// poses of two bars with 0.02 px noise (goal: under 2 s on one core).

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/pixops/IImage.h"
#include "scalebar/RodGaugeCtrl.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/RodGaugeServer.h"
#include "scalebar/ScaleBar.h"
#include "scalebar/ScaleBarObs.h"
#include "testing/ScaleBarScenes.h"
#include "testing/StereoHead.h"

namespace {

using scalebarscene::vec;

void quiet()
{
    // This sets the root logger's level, so a logger that was given a level of its own keeps it.
    // Each benchmark calls it before its timed loop, to keep log text out of the measured time.
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::OFF_LOG_LEVEL);
}

void BM_ImagePair(benchmark::State& state)
{
    quiet();
    const scalebarscene::Head head;
    const sbc::ScaleBar bar = scalebarscene::bar("horiz");
    const Vector c = vec({20, -30, 2600}), dir = vec({0.95, 0.2, 0.24});
    std::vector<Vector> x;
    // Subtracting 500 centres the bar on c, and dividing by the length of dir makes a step of 1 in
    // kAlong a step of 1 in space: s = 0 lands 500 before c, s = 1000 lands 500 after it.
    for (double s : scalebarscene::kAlong) x.push_back(c + (s - 500.0) / dir.length() * dir);
    // The fixed seed gives render the same random sequence on every run, so timings of different
    // runs are of the same scene.
    std::mt19937 rng(5);
    scalebarscene::Frame frame;
    scalebarscene::render(head.projection(), x, 20, rng, frame);
    sbc::RodGaugeServer server;
    server.init(head.cam0, head.cam1);
    server.initEval3D(head.tx, 1000.0, 5000.0, true);
    int found = 0;
    for (auto _ : state) {
        std::vector<sbc::Tgt2D> t0, t1;
        bool d0 = false, d1 = false;
        // The two threads share the server, but each has its own image, index, target list and
        // flag. Both must be joined before the lists are read below. Starting and joining the
        // threads is part of the measured time.
        std::thread th0([&] { server.findTargets(frame.image[0].get(), 0, t0, d0, nullptr); });
        std::thread th1([&] { server.findTargets(frame.image[1].get(), 1, t1, d1, nullptr); });
        th0.join();
        th1.join();
        // The id lists get one entry per found target, so they can only be sized once both
        // searches have ended.
        std::vector<std::string> ids0(t0.size()), ids1(t1.size());
        sbc::RodGaugeServer::ObsVect obs;
        // The filter runs only when the bar was found, so an iteration that misses the bar does
        // less work and looks faster.
        const bool ok = server.findScaleBar(&bar, "1", t0, t1, ids0, ids1, obs) &&
                        server.filter3DScaleBar(obs);
        found += ok;
        benchmark::DoNotOptimize(obs);
    }
    // The count is divided by the iterations: 1 means that the bar was found and passed the filter
    // every time, and a lower value means that the time includes failed searches.
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
// Wall time is needed here, as the CPU time of the main thread would leave out the work done in
// th0 and th1.
BENCHMARK(BM_ImagePair)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EstimRigidTx(benchmark::State& state)
{
    quiet();
    const Vector cam0 = stereohead::cameraParams(0), cam1 = stereohead::cameraParams(1);
    const Vector tx = stereohead::stereoTx(300.0, 0.12);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.02);
    // The 600 observations (300 poses of two bars) are made once, outside the timed loop, so every
    // iteration solves the same problem.
    std::vector<sbc::ScaleBarObs> base;
    for (int p = 0; p < 300; ++p)
        for (int b = 0; b < 2; ++b) {
            const double length = b == 0 ? 1000.0 : 800.0;
            // The first bar lies within 0.3 rad of the x axis and the second within 0.3 rad of 45
            // degrees, so the two directions never coincide.
            const double angle = (b == 0 ? 0.0 : M_PI / 4) + 0.3 * uni(rng);
            const Vector c =
                stereohead::point(200.0 * uni(rng), 150.0 * uni(rng), 1900.0 + 500 * uni(rng));
            const Vector half = stereohead::point(0.5 * length * std::cos(angle),
                                                  0.5 * length * std::sin(angle), 100.0 * uni(rng));
            const Vector a = c - half, e = c + half;
            // End a fills elements 0, 1, 4 and 5, end e fills 2, 3, 6 and 7. The four pairs can
            // then go to set2DPoints in index order: a and e from the first pair of outputs, then
            // a and e from the second.
            double m[8];
            stereohead::measure(a, m[0], m[1], m[4], m[5], tx);
            stereohead::measure(e, m[2], m[3], m[6], m[7], tx);
            for (double& x : m) x += noise(rng);
            sbc::ScaleBarObs o;
            o.setScaleBarPairId(sbc::ScaleBarPairId(b == 0 ? "horiz" : "45deg", "A", "B"));
            o.set2DPoints(vec({m[0], m[1]}), vec({m[2], m[3]}), vec({m[4], m[5]}),
                          vec({m[6], m[7]}));
            o.setRealDist(length);
            base.push_back(o);
        }
    for (auto _ : state) {
        // A new controller with its own observation objects is filled while the clock is stopped,
        // so no iteration starts from an earlier estimate and only estimRigidTx is timed.
        state.PauseTiming();
        sbc::RodGaugeCtrl ctrl;
        ctrl.setCamParams(cam0, cam1);
        ctrl.setBoolEstimOpticalCenters(true);
        for (const auto& o : base)
            ctrl.addScaleBarObs(boost::shared_ptr<sbc::ScaleBarObs>(new sbc::ScaleBarObs(o)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(ctrl.estimRigidTx());
    }
}
BENCHMARK(BM_EstimRigidTx)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    benchsmoke::initialize(&argc, argv);
    benchgoal::Collector runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    // Without a positive time, for example when a filter left the benchmark out, no goal row is
    // written.
    if (runs.ms("BM_ImagePair") > 0)
        benchgoal::below("image pair: targets, bar and filter", runs.ms("BM_ImagePair"), 8.0, 2,
                         "ms");
    if (runs.ms("BM_EstimRigidTx") > 0)
        benchgoal::below("estimRigidTx over 300 poses", runs.ms("BM_EstimRigidTx") / 1000.0, 2.0, 2,
                         "s");
    return 0;
}
