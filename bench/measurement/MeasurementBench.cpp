// One tracking pair of rendered 1280 x 1024 8-bit frames of the probe scene
// of testing/ProbeScenes.h (8 targets over 250 mm, 1.5 m in front of the
// head, noise sigma 2): the detection engine's `detect` alone (the
// reference), then `SensorProcessor::process` of the measurement processor
// (init, detect, compute) with logs and trace off, and again with the
// detection data log on at info level (into a null appender). Printed after
// the timings: processor / engine (goal <= 1.05) and with the log
// (goal <= 1.3). Also the measurement module's `onImages` per tracking pair
// (the probe model, device manager and coder as the tests build them, the
// probe's pose and the point encoded into a door that drops them), logs and
// trace off, against the engine alone (goal <= 1.05).

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <boost/make_shared.hpp>
#include <chrono>
#include <cstdio>

#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <set>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/DetectorForUDoorCoder.h"
#include "frame/RBCoordSystem.h"
#include "frame/StiffsetDB.h"
#include "server/conductor/modules/Detector.h"
#include "server/conductor/modules/DetectorSP.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"
#include "testing/DetectionHead.h"
#include "testing/ModuleBench.h"
#include "testing/ProbeScenes.h"

namespace {

probescene::Scene& scene() { return testsupport::eightTargetScene(); }

Vector vec3(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

const char* const kDataLogger = "Ombrel.Processing.Detection.Data";

struct Measure {
    detectionhead::Head<> head;
    DetectorSP sp{head.engine, head.volume};
    detectionhead::Samples samples{*scene().frame, 1000.0};
    grabMaster::GrabParams gp;

    explicit Measure(bool logs)
    {
        Vector tipPos = vec3(1.0, 2.0, -60.0), tipDir = vec3(0.0, 0.9, -0.43589);
        sp.setThresholds(0.5, 0.5);
        sp.setTargetRf(boost::make_shared<RBCoordSystem>());
        sp.setProbeRB(boost::make_shared<Rb::Stiffset>(*scene().body));
        sp.setTipData(tipPos, tipDir);
        sp.resetRbToLocalize();
        head.engine.enableLogs(logs);
        log4cplus::Logger::getInstance(kDataLogger)
            .setLogLevel(logs ? log4cplus::INFO_LOG_LEVEL : log4cplus::WARN_LOG_LEVEL);
    }
    // One tracking pair, as the measurement module drives it.
    bool pair()
    {
        sp.init();
        if (sp.process(gp, *samples.img[0], *samples.img[1]) != SensorProcessor::Acquired)
            return false;
        return sp.process() == SensorProcessor::Computed;
    }
};

double g_ms[4] = {0, 0, 0, 0};  // engine, processor, with the log, module

double msPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count() / state.iterations();
}

void BM_Engine(benchmark::State& state)
{
    Measure m(false);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.head.engine.detect(m.gp, *m.samples.img[0], *m.samples.img[1]));
    g_ms[0] = msPerIteration(state, std::chrono::steady_clock::now() - start);
}

void BM_Processor(benchmark::State& state)
{
    const bool logs = state.range(0) != 0;
    Measure m(logs);
    if (!m.pair()) state.SkipWithError("probe not measured");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(m.pair());
    g_ms[logs ? 2 : 1] = msPerIteration(state, std::chrono::steady_clock::now() - start);
    log4cplus::Logger::getInstance(kDataLogger).setLogLevel(log4cplus::WARN_LOG_LEVEL);
}

void BM_Module(benchmark::State& state)
{
    char root[] = "/tmp/bench-measurement-XXXXXX";
    if (!::mkdtemp(root)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        testsupport::ModuleBench m(root, scene());
        auto coder = boost::make_shared<oisa::DetectorForUDoorCoder>();
        m.door->addCoder(coder, m.door, -1);
        testsupport::MeasureModule measure(m, coder);
        oapm::Detector* module = measure.module.get();
        g_ms[3] = m.timeOnImages(
            state, *module, [&] { return module->probeDetected(); }, "probe not measured");
        // Each pair, the first untimed one too, sent its point after the
        // probe's pose.
        const auto n = static_cast<long long>(state.iterations()) + 1;
        if (m.door->sent[46] != n || m.door->sent[36279] != n) {
            state.SkipWithError("not one pose and one point per pair");
            g_ms[3] = 0;
        }
    }
    boost::filesystem::remove_all(root);
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    testsupport::quietRootLogger();
    scene();
    benchmark::RegisterBenchmark("Measurement/detect alone (reference)", BM_Engine)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Measurement/processor, tracking pair", BM_Processor)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Measurement/processor, tracking pair, data log on", BM_Processor)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Measurement/module onImages, tracking pair", BM_Module)
        ->Unit(benchmark::kMillisecond);
    benchsmoke::initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_ms[0] > 0) {
        if (g_ms[1] > 0)
            std::printf("\nprocessor / detect alone: %.3f (goal <= 1.05)\n", g_ms[1] / g_ms[0]);
        if (g_ms[2] > 0)
            std::printf("processor with the data log / detect alone: %.3f (goal <= 1.3)\n",
                        g_ms[2] / g_ms[0]);
        if (g_ms[3] > 0)
            std::printf("module onImages / detect alone: %.3f (goal <= 1.05)\n", g_ms[3] / g_ms[0]);
        if (g_ms[1] > 0) benchgoal::atMost("processor / detect alone", g_ms[1] / g_ms[0], 1.05, 3);
        if (g_ms[2] > 0)
            benchgoal::atMost("processor with the data log / detect alone", g_ms[2] / g_ms[0], 1.3,
                              3);
        if (g_ms[3] > 0)
            benchgoal::atMost("module onImages / detect alone", g_ms[3] / g_ms[0], 1.05, 3);
    }
    return 0;
}
