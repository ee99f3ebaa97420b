// The simulation default on the real clock.
//
// Pair road: the default scenario's two cameras streaming at its frame rate,
// GearHub on the simulated sensor and probe brought up by the default
// operator script (offscreen), image pairs delivered to onImages on the GUI
// thread. Measured per pair: the delay from the later frame's arrival in the
// SDK stand-in's ring to onImages (percentiles), beside the frame period;
// the CPU of the whole process (camera threads and the rendering of the
// frames included) and of the GUI thread per pair.
//
// Rendering: one frame of the scenario's camera 0 (the probe's spheres traced
// through the lens model, supersampled, over the background). No library does
// that same work, so no ratio is printed: the cost per frame, per pair (two
// cameras) and the share of one core that the scenario's frame rate takes.
//
// Accuracy (SimDefaultAccuracy.cpp): the measured tip against the scripted
// tip at each pair's date over three loops of the scenario.
//
// Usage: bench_simdefault [--pairs=N] (default 300, 20 s at 15 Hz)
// [--loops=N] (accuracy, default 3), then Google Benchmark's options.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/BenchSmoke.h"
#include "cameras/IEEE1394VideoServer.h"
#include "cameras/ImageSample.h"
#include "devices/gearhub/GearHub.h"
#include "devices/gearhub/GearHubCB.h"
#include "frame/RBProbe.h"
#include "platform/camsim/Bus.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/hwgate/ProbeHandler.h"
#include "platform/mfc/Gui.h"
#include "platform/operator/Operator.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"

namespace simdefaultbench {
bool accuracyOverLoops(const std::string& scenarioPath, int loops);
}

namespace {

constexpr int kWidth = 1624, kHeight = 1224;
constexpr std::size_t kSlots = 4096;

camsim::Scenario defaultScenario()
{
    return camsim::loadScenario(std::string(CAMSIM_DATA_DIR) + "/probe-scenario.txt");
}

double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

// The scene's frames; each render keeps its frame's arrival in the ring by
// camera and frame counter.
class DatedScene : public camsim::FrameSource {
public:
    DatedScene(std::shared_ptr<const camsim::FrameSource> scene) : _scene(std::move(scene)), delivered(kSlots) {}
    void render(const camsim::FrameContext& frame, std::uint8_t* pixels, std::size_t rowBytes) const override
    {
        _scene->render(frame, pixels, rowBytes);
        delivered[frame.frameCounter % kSlots].store(frame.deliveredAt.count(), std::memory_order_relaxed);
    }
    std::shared_ptr<const camsim::FrameSource> _scene;
    mutable std::vector<std::atomic<std::int64_t>> delivered;
};

class PairClock : public GearHubCB {
public:
    PairClock(const DatedScene* scenes[2], std::size_t wanted) : _wanted(wanted)
    {
        _scenes[0] = scenes[0];
        _scenes[1] = scenes[1];
    }
    void onVideoReady() override { videoReady = true; }
    void onSensorDataKnown(bool known) override { dataKnown = dataKnown || known; }
    void onImages(grabMaster::GrabParams&, const ImageSample& s0, const ImageSample& s1) override
    {
        const auto now = timekeep::Clock::instance().now();
        if (delaysMs.empty()) {
            cpuAtFirst = processCpuMs();
            threadCpuAtFirst = threadCpuMs();
        }
        const std::int64_t at =
            std::max(_scenes[0]->delivered[s0.getIdx() % kSlots].load(std::memory_order_relaxed),
                     _scenes[1]->delivered[s1.getIdx() % kSlots].load(std::memory_order_relaxed));
        delaysMs.push_back(timekeep::toMs(now - timekeep::Duration(at)));
        if (delaysMs.size() == _wanted) {
            cpuAtLast = processCpuMs();
            threadCpuAtLast = threadCpuMs();
        }
    }
    bool videoReady = false, dataKnown = false;
    std::vector<double> delaysMs;
    double cpuAtFirst = 0, cpuAtLast = 0, threadCpuAtFirst = 0, threadCpuAtLast = 0;

private:
    const DatedScene* _scenes[2];
    std::size_t _wanted;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// The pair road; false when the default did not come up.
bool pairRoad(std::size_t wanted)
{
    const camsim::Scenario scenario = defaultScenario();
    // A folder of this run's own, so that runs side by side keep apart.
    const std::string dir =
        (boost::filesystem::temp_directory_path() /
         boost::filesystem::unique_path("bench-simdefault-%%%%-%%%%-%%%%"))
            .string();
    struct Removed {
        const std::string& dir;
        ~Removed() { boost::filesystem::remove_all(dir); }
    } removed{dir};
    boost::filesystem::create_directories(dir + "/stylii");
    for (const char* leaf :
         {"head.bvi", "head-temperatures.csv", "probe.rb", "probe.spd", "operator.txt"})
        boost::filesystem::copy_file(std::string(TRACKER_SIM_DIR) + "/" + leaf, dir + "/" + leaf);

    camsim::Bus::instance().reset();
    camsim::installScenario(scenario);
    const camsim::Scene scene = scenario.scene();
    std::shared_ptr<DatedScene> dated[2];
    const DatedScene* scenes[2];
    for (int k = 0; k < 2; ++k) {
        dated[k] = std::make_shared<DatedScene>(scene.frameSource(k));
        scenes[k] = dated[k].get();
        camsim::Bus::instance().camera(scenario.cameras[k].serial)->setFrameSource(dated[k]);
    }
    auto receiver = boost::make_shared<PairClock>(scenes, wanted);
    bool ok = false;
    {
        GearHub hub;
        hub.setSensorDataType(SDTSimu);
        hub.setSensorTempType(SDTSimu);
        hub.setSensorTrigType(SDTSimu);
        hub.setVideoType(VDTFlyCap, SDTSimu);
        hub.setProbeDataType(PDTSimu);
        hub.setProbeUIType(PDTSimu);
        hub.setCB(receiver);
        hub.createHdw();
        auto model = boost::make_shared<RBProbe>();
        model->setProbeDevices(hub.getProbeDataDevices());
        model->setProbeHandler(hub.getPH());
        struct Quiet : RBProbeCB {};
        model->setEventsCB(boost::make_shared<Quiet>());
        model->setTipDbPath(dir + "/stylii/styliiDB.dat");
        hub.getPH()->setCB(model);
        oper::Operator op(oper::loadScript(dir + "/operator.txt"));
        op.start();
        const double periodMs = 1000.0 / scenario.frameRate;
        const bool came = win::pumpMessagesUntil(
            [&] {
                mfc::processGuiEvents();
                return receiver->delaysMs.size() >= wanted;
            },
            std::chrono::milliseconds(static_cast<long>(wanted * periodMs * 2 + 20000)));
        ok = came && receiver->videoReady;
        std::printf("pair road: operator %s after %zu steps, sensor data %s, video %s, %zu pairs\n",
                    op.state() == oper::Operator::State::Finished ? "done" : "not done", op.done(),
                    receiver->dataKnown ? "known" : "unknown", receiver->videoReady ? "ready" : "not ready",
                    receiver->delaysMs.size());
        if (receiver->delaysMs.size() >= 2) {
            const std::size_t n = std::min(wanted, receiver->delaysMs.size()) - 1;
            const double cpu = (receiver->cpuAtLast - receiver->cpuAtFirst) / n;
            const double guiCpu = (receiver->threadCpuAtLast - receiver->threadCpuAtFirst) / n;
            std::printf("frame period %.2f ms; delay per pair: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                        periodMs, percentile(receiver->delaysMs, 0.5), percentile(receiver->delaysMs, 0.9),
                        percentile(receiver->delaysMs, 0.99), percentile(receiver->delaysMs, 1.0));
            std::printf("CPU per pair: process %.2f ms (%.0f%% of a core), GUI thread %.2f ms\n", cpu,
                        100.0 * cpu / periodMs, guiCpu);
        }
        camsim::Bus::instance().reset();
        mfc::processGuiEvents();
        hub.clearHdw();
        if (isVideoServerAllocated()) destroyVideoServer();
        mfc::processGuiEvents();
    }
    return ok;
}

void BM_RenderScenarioFrame(benchmark::State& state)
{
    const camsim::Scenario s = defaultScenario();
    const camsim::Scene scene = s.scene();
    const std::shared_ptr<const camsim::FrameSource> source = scene.frameSource(0);
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight);
    camsim::FrameContext f;
    f.width = kWidth;
    f.height = kHeight;
    f.shutterMs = s.lighting.referenceMs;
    double t = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (auto _ : state) {
        f.exposureStart = timekeep::fromMs(t);
        source->render(f, pixels.data(), kWidth);
        benchmark::DoNotOptimize(pixels.data());
        t += 1000.0 / s.frameRate;
    }
    state.SetLabel(std::to_string(s.probe.targets().size()) + " targets, supersampling " +
                   std::to_string(s.lighting.supersampling) + ", " + std::to_string(kWidth) + " x " +
                   std::to_string(kHeight) + " px");
    const double msPerFrame = std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
                              static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters["ms_per_pair"] = 2 * msPerFrame;
    state.counters["frame_rate_hz"] = s.frameRate;
    // Both cameras at the scenario's rate, in one core's time.
    state.counters["core_share_pct"] = 2 * msPerFrame * s.frameRate / 10.0;
}
BENCHMARK(BM_RenderScenarioFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::OFF_LOG_LEVEL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::size_t pairs = benchsmoke::pick<std::size_t>(300, 4);
    int loops = benchsmoke::pick(3, 1);
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::max<std::size_t>(2, std::strtoul(argv[i] + 8, nullptr, 10));
        else if (std::strncmp(argv[i], "--loops=", 8) == 0)
            loops = std::max(1, std::atoi(argv[i] + 8));
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    QApplication app(restCount, rest.data());
    bool ok = pairRoad(pairs);
    ok = simdefaultbench::accuracyOverLoops(std::string(CAMSIM_DATA_DIR) + "/probe-scenario.txt", loops) && ok;
    benchsmoke::initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
