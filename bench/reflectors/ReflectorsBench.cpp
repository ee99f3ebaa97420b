// One image pair of rendered 1280 x 1024 8-bit frames: a probe (8 targets
// over 250 mm), a reference frame (6 targets) and 20 free targets, 1.3 to
// 1.9 m in front of the head, noise sigma 2. The detection engine's `detect`
// alone (the reference), then the reflector module's `onImages` (the probe
// model, device manager and coder as the tests build them, the reference
// frame to be detected, the messages encoded into a door that drops them),
// logs and trace off. Both are timed in the same run on the same pair, one
// after the other in every iteration; printed: the medians, the module's own
// share and module / engine (goal <= 1.1).

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <stdlib.h>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/ReflectorForUDoorCoder.h"
#include "frame/RBCoordSystem.h"
#include "server/conductor/modules/Reflectors.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "testing/DetectionHead.h"
#include "testing/ModuleBench.h"
#include "testing/ProbeScenes.h"

namespace {

probescene::Scene& scene()
{
    static probescene::Scene s = [] {
        probescene::Settings probe;
        probe.reflections = 20;
        probescene::Settings frame;
        frame.id = "frame";
        frame.targets = 6;
        frame.seed = 11;
        frame.x = -230.0;
        frame.y = 120.0;
        frame.z = 1450.0;
        probescene::Scene out({probe, frame});
        out.render(2.0, 1);
        return out;
    }();
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts what the module sends, then encodes it.
class CountingCoder : public oisa::ReflectorForUDoorCoder {
public:
    int targets = 0, points = 0;
    void onTargets(bool p, double* const t, double* const d, const std::vector<Vector>& r,
                   const std::vector<unsigned short>& s, int sel) override
    {
        ++targets;
        lastCount = r.size();
        oisa::ReflectorForUDoorCoder::onTargets(p, t, d, r, s, sel);
    }
    void onMeasure(double* const p, double* const d, OAData::ProbeMode m) override
    {
        ++points;
        oisa::ReflectorForUDoorCoder::onMeasure(p, d, m);
    }
    std::size_t lastCount = 0;
};

void BM_Module(benchmark::State& state)
{
    char root[] = "/tmp/bench-reflectors-XXXXXX";
    if (!::mkdtemp(root)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        testsupport::ModuleBench m(root, scene());
        auto coder = boost::make_shared<CountingCoder>();
        m.door->addCoder(coder, m.door, -1);
        ProbeDetectorSettings probeSettings;
        probeSettings._probeRmsThreshold = 0.5;
        RFDetectorSettings rfSettings;
        rfSettings._csRmsThreshold = 0.5;
        RBEditSettings rbSettings;
        auto cs = boost::make_shared<RBCoordSystem>();
        cs->setStiffset(*scene().bodies[1]);
        cs->detectIt(true);
        auto module =
            boost::make_shared<oapm::Reflectors>(m.video.hub, m.head.engine, m.head.volume, coder,
                                                 rbSettings, probeSettings, rfSettings);
        module->setTargetCS(cs);
        module->setProbe(m.probe);
        module->reset();
        for (log4cplus::Logger& l : log4cplus::Logger::getCurrentLoggers())
            l.setLogLevel(log4cplus::WARN_LOG_LEVEL);
        module->onImages(m.gp, *m.samples.img[0], *m.samples.img[1]);
        if (coder->points != 1 || coder->lastCount < 20) {
            state.SkipWithError("probe or targets not measured");
            return;
        }
        // Both on the same pair, one after the other in each iteration: the
        // engine's detection with the search list the module gave it, then
        // the module's whole onImages (that detection and the module's work).
        std::vector<double> detectMs, moduleMs;
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(m.head.engine.detect(m.gp, *m.samples.img[0], *m.samples.img[1]));
            const auto t1 = Clock::now();
            module->onImages(m.gp, *m.samples.img[0], *m.samples.img[1]);
            const auto t2 = Clock::now();
            detectMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            moduleMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
        const double d = median(detectMs), mod = median(moduleMs);
        state.counters["detect_ms"] = d;
        state.counters["module_ms"] = mod;
        state.counters["module_own_ms"] = mod - d;
        state.counters["ratio"] = d > 0 ? mod / d : 0;
        std::printf("\nmedians over %zu iterations: detect alone %.3f ms, module onImages %.3f ms "
                    "(its own work %.3f ms); module / detect %.3f (goal <= 1.1)\n",
                    detectMs.size(), d, mod, mod - d, d > 0 ? mod / d : 0.0);
        if (d > 0) benchgoal::atMost("module onImages / detect alone, medians", mod / d, 1.1, 3);
        module->clearCB(true);
    }
    boost::filesystem::remove_all(root);
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    testsupport::quietRootLogger();
    scene();
    benchmark::RegisterBenchmark("Reflectors/detect alone and module onImages, same pairs",
                                 BM_Module)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(benchsmoke::pick(200, 1));
    benchsmoke::initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
