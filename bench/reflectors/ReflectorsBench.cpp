// One image pair of rendered 1280 x 1024 8-bit frames: a probe (8 targets
// over 250 mm), a reference frame (6 targets) and 20 free targets, 1.3 to
// 1.9 m in front of the head, noise sigma 2. The detection engine's `detect`
// alone (the reference), then the reflector module's `onImages` (the probe
// model, device manager and coder as the tests build them, the reference
// frame to be detected, the messages encoded into a door that drops them),
// logs and trace off. Printed after the timings: module / engine (goal
// <= 1.1).

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <chrono>
#include <cstdio>

#include <stdlib.h>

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

double g_ms[2] = {0, 0};  // engine, module

double msPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count() / state.iterations();
}

// The engine searching what the module has it search: probe and frame.
void BM_Engine(benchmark::State& state)
{
    detectionhead::Head<> head;
    detectionhead::Samples samples(*scene().frame, 1000.0);
    grabMaster::GrabParams gp;
    head.engine.setSearchList({scene().bodies[0], scene().bodies[1]}, {1, 0});
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(head.engine.detect(gp, *samples.img[0], *samples.img[1]));
    g_ms[0] = msPerIteration(state, std::chrono::steady_clock::now() - start);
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
        g_ms[1] = m.timeOnImages(
            state, *module, [&] { return coder->points == 1 && coder->lastCount >= 20; },
            "probe or targets not measured");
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
    benchmark::RegisterBenchmark("Reflectors/detect alone (reference)", BM_Engine)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Reflectors/module onImages", BM_Module)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ms[0] > 0 && g_ms[1] > 0)
        std::printf("\nmodule onImages / detect alone: %.3f (goal <= 1.1)\n", g_ms[1] / g_ms[0]);
    return 0;
}
