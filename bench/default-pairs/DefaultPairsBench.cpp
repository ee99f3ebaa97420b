// The detection engine on pairs of the simulated default: frames of the
// default scenario rendered at dates spread over its loop, in the simulated
// operator's measure act (the probe, the reference frame and the fixture in
// view: 19 targets, as make run's server sees them), then again with the
// probe alone (8 targets), each scene's figures in turn; the engine
// configured with the default's own calibration and probe, logs off. Timed:
// `detect` on one thread and with its two workers (real time), the 2D stage
// alone (blobs and sub-pixel centres of both images) on one thread and on
// the engine's workers, and a reference job of the same shape on one thread
// and on two, which shows what the machine's two cores give (the four in
// turn, a pass over the pairs each), detect at the server's 15 Hz
// (its CPU, the calling thread's apart), and the 2D stage's steps on one thread back to back and
// at 15 Hz (the CPU of the labelling and of the fits of each image). Printed
// after the timings: the CPU of a pair summed over every thread (goal <=
// 1.67 ms), the 2D stage on the workers / on one thread over the same ratio
// of the reference (goal <= 1.05), the
// heap allocations of one detect in the steady state (goal <= 50), and a
// digest of the poses found (the same on one thread and with the workers, or
// the run fails).
//
// Usage: bench_default-pairs [--pairs=N] (default 16), then Google
// Benchmark's options.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchGoal.h"
#include "bodies/stiffset/Stiffset.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/win/Sync.h"
#include "testing/DetectionHead.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"

// Every allocation of the process, counted.
std::atomic<unsigned long> g_allocations{0};

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
void operator delete[](void* p) noexcept
{
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

constexpr int kWidth = 1624, kHeight = 1224;

// The engine with its 2D stage reachable alone.
class Engine : public OmbrelDetection {
public:
    using OmbrelDetection::OmbrelDetection;
    unsigned stage2D(IImage* image0, IImage* image1, bool workers)
    {
        _localizer.resetDetection();
        _localizer.setImages(image0, image1);
        if (workers) {
            if (!detectBlobsInWorkers()) throw std::runtime_error("workers not started");
            for (auto& e : _workerError)
                if (e) std::rethrow_exception(e);
        } else {
            for (unsigned char i = 0; i < 2; ++i) {
                _localizer.getNbBlobs(i);
                _localizer.getNbValidTargetsGauss(i);
            }
        }
        return _localizer.getNbValidTargetsGauss(0) + _localizer.getNbValidTargetsGauss(1);
    }
    // The 2D stage of both images on the calling thread, the CPU of each
    // step (labelling, fits of image 0, then of image 1) added to ms.
    void stage2DSteps(IImage* image0, IImage* image1, double* ms)
    {
        _localizer.resetDetection();
        _localizer.setImages(image0, image1);
        for (unsigned char i = 0; i < 2; ++i) {
            const double t0 = threadCpuMs();
            _localizer.getNbBlobs(i);
            const double t1 = threadCpuMs();
            _localizer.getNbValidTargetsGauss(i);
            ms[2 * i] += t1 - t0;
            ms[2 * i + 1] += threadCpuMs() - t1;
        }
    }
    static double threadCpuMs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
    }
};

struct Pairs {
    camsim::Scenario scenario;
    std::vector<std::unique_ptr<ImageSample>> img[2];
    std::size_t size() const { return img[0].size(); }
};

// The scenes: the simulated operator's measure act, which brings the
// reference frame SIMREF (5 targets) and the fixture SIMFIX (6) into view
// beside the probe (8), as make run's server sees it; then the probe alone.
struct SceneOfPairs {
    const char* name;
    const char* tag;
    const char* act;
};
const SceneOfPairs kScenes[2] = {
    {"the simulated operator's measure act (the probe, SIMREF and SIMFIX: 19 targets)",
     "measure act", "measure"},
    {"the probe alone (8 targets)", "probe alone", ""}};
int g_scene = 0;

Pairs& pairs()
{
    static Pairs p[2];
    return p[g_scene];
}
std::size_t g_wanted = 16;

std::unique_ptr<ImageSample> rendered(const camsim::FrameSource& source, double dateMs)
{
    camsim::FrameContext f;
    f.width = kWidth;
    f.height = kHeight;
    f.shutterMs = simdefault::kExposureUs / 1000.0;
    f.exposureStart = timekeep::fromMs(dateMs);
    std::unique_ptr<ImageSample> s(new ImageSample);
    IImage* image = new IImage(ISize(kWidth, kHeight), IDataType::UChar);
    source.render(f, static_cast<std::uint8_t*>(image->getData()), kWidth);
    s->setImage(image);
    s->setSWDate(dateMs);
    return s;
}

void renderPairs()
{
    Pairs& p = pairs();
    p.scenario = camsim::loadScenario(std::string(CAMSIM_DATA_DIR) + "/probe-scenario.txt");
    const camsim::Scene scene = p.scenario.scene();
    const std::shared_ptr<const camsim::FrameSource> source[2] = {scene.frameSource(0),
                                                                  scene.frameSource(1)};
    // The act from the loop's start: the probe on its own motion, the other
    // bodies where the act holds them.
    camsim::Stage::instance().clear();
    if (*kScenes[g_scene].act) camsim::Stage::instance().begin(kScenes[g_scene].act, 0.0);
    const double period = p.scenario.probe.repeatPeriod();
    for (std::size_t i = 0; i < g_wanted; ++i) {
        // Away from the keyframes, on the scenario's frame grid.
        const double frame = 1000.0 / p.scenario.frameRate;
        const double t = std::floor((i + 0.37) * period / g_wanted / frame) * frame;
        for (int k = 0; k < 2; ++k) p.img[k].push_back(rendered(*source[k], t));
    }
    camsim::Stage::instance().clear();
}

struct Head : detectionhead::Head<Engine> {
    explicit Head(bool workers)
        : detectionhead::Head<Engine>(simdefault::sensorDescription(pairs().scenario),
                                      simdefault::cameraData(pairs().scenario, 0),
                                      simdefault::cameraData(pairs().scenario, 1), 2500, workers)
    {
        engine.setSearchList(
            {boost::make_shared<Rb::Stiffset>(simdefault::rigidBody(pairs().scenario))}, {});
        engine.enableLogs(false);
    }
    bool detect(std::size_t i)
    {
        grabMaster::GrabParams gp;
        return engine.detect(gp, *pairs().img[0][i], *pairs().img[1][i]);
    }
};

double processCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

// Results of one pass over the pairs: identified pairs and the sum of every
// pose's values, printed to 12 digits.
struct Digest {
    unsigned identified = 0, targets = 0;
    double sum = 0.0;
};
Digest g_digest[2];
double g_msDetect[2] = {0, 0}, g_cpuDetect[2] = {0, 0};

Digest digestOf(Head& head)
{
    Digest d;
    for (std::size_t i = 0; i < pairs().size(); ++i) {
        head.detect(i);
        unsigned int n = 0;
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> bits;
        const std::bitset<4> s = head.engine.getRbDetection(simdefault::kRigidBody, n, pose, bits);
        if (!(s[0] && s[1])) continue;
        ++d.identified;
        d.targets += n;
        for (double v : pose) d.sum += v;
    }
    return d;
}

void BM_Detect(benchmark::State& state)
{
    const bool workers = state.range(0) != 0;
    Head head(workers);
    g_digest[workers] = digestOf(head);
    std::size_t i = 0, n = 0;
    const double cpu0 = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(head.detect(i));
        i = (i + 1) % pairs().size();
        ++n;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    g_msDetect[workers] = ms / n;
    g_cpuDetect[workers] = (processCpuMs() - cpu0) / n;
    state.counters["cpu_all_threads_ms"] = g_cpuDetect[workers];
}

// The server takes a pair every 66 ms (15 Hz): between two pairs the
// engine's code and data leave the caches. Here, a pair's detect after a
// sleep of that length, its CPU (every thread) counted without the sleep.
double g_cpuPaced[2] = {0, 0}, g_cpuPacedMain[2] = {0, 0};
void BM_DetectPaced(benchmark::State& state)
{
    const bool workers = state.range(0) != 0;
    Head head(workers);
    digestOf(head);
    std::size_t i = 0, n = 0;
    double cpu = 0, mainCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(66667));
        const double cpu0 = processCpuMs(), main0 = Engine::threadCpuMs();
        state.ResumeTiming();
        benchmark::DoNotOptimize(head.detect(i));
        state.PauseTiming();
        cpu += processCpuMs() - cpu0;
        mainCpu += Engine::threadCpuMs() - main0;
        state.ResumeTiming();
        i = (i + 1) % pairs().size();
        ++n;
    }
    g_cpuPaced[workers] = cpu / n;
    g_cpuPacedMain[workers] = mainCpu / n;
    state.counters["cpu_all_threads_ms"] = g_cpuPaced[workers];
}

// The machine's own ratio for the 2D stage's pattern: a job of its shape
// for each image (the image read through, then arithmetic; matchStage makes
// the two jobs of a pair as long as the stage's pair on one thread), both on
// the calling thread, or one on a worker woken by an event as the engine's,
// the other on the caller, who then waits for it.
class ParallelReference {
public:
    ParallelReference()
        : _start(win::CreateEvent(false, false)), _done(win::CreateEvent(false, false)),
          _worker([this] { serve(); })
    {
    }
    ~ParallelReference()
    {
        _stop = true;
        win::SetEvent(_start);
        _worker.join();
        win::CloseHandle(_start);
        win::CloseHandle(_done);
    }
    // A pair's two jobs.
    void pair(const IImage* image0, const IImage* image1, bool two)
    {
        if (!two) {
            _sink += job(image0) + job(image1);
            return;
        }
        _image = image1;
        win::SetEvent(_start);
        _sink += job(image0);
        win::WaitForSingleObject(_done, win::INFINITE);
    }
    // The steps of a job's arithmetic, set between pairs.
    void setIterations(int n) { _iterations = n; }
    int iterations() const { return _iterations; }
    static constexpr int kIterations = 150000;

private:
    std::uint64_t job(const IImage* image) const
    {
        const auto* p = static_cast<const std::uint8_t*>(image->getData());
        const std::size_t n = static_cast<std::size_t>(kWidth) * kHeight;
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, p + i, 8);
            sum += v & 0x00ff00ff00ff00ffull;
        }
        double x = static_cast<double>(sum & 0xff);
        for (int i = 0; i < _iterations; ++i) x = x * 0.9999999 + 1e-7;
        return sum + static_cast<std::uint64_t>(x);
    }
    void serve()
    {
        for (;;) {
            win::WaitForSingleObject(_start, win::INFINITE);
            if (_stop) return;
            _sink += job(_image);
            win::SetEvent(_done);
        }
    }
    win::HANDLE _start, _done;
    const IImage* _image = nullptr;
    int _iterations = kIterations;
    std::atomic<bool> _stop{false};
    std::atomic<std::uint64_t> _sink{0};
    std::thread _worker;
};

// The 2D stage on one thread and on the workers, and the reference on one
// thread and on two, in turn, a pass over every pair each: the four see the
// same machine (a spell in which it slows one core falls on each alike) and
// the workers stay as busy as back to back. Each one's figure is the median
// of its passes (the mean beside it), so that a pass the machine slowed for
// a moment counts as one.
double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double mean(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / v.size();
}
std::vector<double> g_passes2D[2], g_passesRef[2];
double msAPairSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count() /
           pairs().size();
}
// The reference's jobs of a pair made as long as the stage's pair on one
// thread: against a shorter or a longer job, the same hand-over would weigh
// more or less in the ratio of two to one. The stage warmed first, then
// passes of the stage, of the reference's reads alone and of the whole
// reference in turn, their medians.
int g_referenceIterations = 0;
void matchStage(Head& oneThread, ParallelReference& reference)
{
    const auto passMs = [](auto&& pairOf) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < pairs().size(); ++i)
            pairOf(pairs().img[0][i]->getImage(), pairs().img[1][i]->getImage());
        return msAPairSince(start);
    };
    const auto stagePass = [&] {
        return passMs([&](IImage* a, IImage* b) {
            benchmark::DoNotOptimize(oneThread.engine.stage2D(a, b, false));
        });
    };
    const auto referencePass = [&](int iterations) {
        reference.setIterations(iterations);
        return passMs([&](IImage* a, IImage* b) { reference.pair(a, b, false); });
    };
    for (int k = 0; k < 3; ++k) stagePass();
    std::vector<double> stage, reads, full;
    for (int k = 0; k < 9; ++k) {
        stage.push_back(stagePass());
        reads.push_back(referencePass(0));
        full.push_back(referencePass(ParallelReference::kIterations));
    }
    const double perIteration = (median(full) - median(reads)) / ParallelReference::kIterations;
    const double arithmetic = median(stage) - median(reads);
    reference.setIterations(perIteration > 0 && arithmetic > 0
                                ? static_cast<int>(arithmetic / perIteration)
                                : ParallelReference::kIterations);
    g_referenceIterations = reference.iterations();
}
void BM_Stage2DAndReference(benchmark::State& state)
{
    Head oneThread(false), workers(true);
    Head* heads[2] = {&oneThread, &workers};
    ParallelReference reference;
    matchStage(oneThread, reference);
    std::size_t n = 0;
    for (auto _ : state) {
        const std::size_t turn = n++ % 4;
        const int w = turn % 2;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < pairs().size(); ++i) {
            IImage* image0 = pairs().img[0][i]->getImage();
            IImage* image1 = pairs().img[1][i]->getImage();
            if (turn < 2)
                benchmark::DoNotOptimize(heads[w]->engine.stage2D(image0, image1, w != 0));
            else
                reference.pair(image0, image1, w != 0);
        }
        (turn < 2 ? g_passes2D : g_passesRef)[w].push_back(msAPairSince(start));
    }
}

// The 2D stage's steps on one thread, back to back or after a sleep of
// 66.7 ms (their CPU: labelling and fits of image 0, then of image 1).
double g_steps[2][4] = {};
void BM_Stage2DSteps(benchmark::State& state)
{
    const bool paced = state.range(0) != 0;
    Head head(false);
    std::size_t i = 0, n = 0;
    double ms[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        if (paced) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::microseconds(66667));
            state.ResumeTiming();
        }
        head.engine.stage2DSteps(pairs().img[0][i]->getImage(), pairs().img[1][i]->getImage(),
                                 ms);
        i = (i + 1) % pairs().size();
        ++n;
    }
    for (int k = 0; k < 4; ++k) g_steps[paced][k] = ms[k] / n;
}

// Allocations of one detect after a pass over the pairs.
double allocationsPerDetect(bool workers)
{
    Head head(workers);
    // With the workers, a blob's fit may fall to either thread's detectors:
    // a few passes, so that each has met every window size.
    for (int pass = 0; pass < 4; ++pass)
        for (std::size_t i = 0; i < pairs().size(); ++i) head.detect(i);
    const unsigned long before = g_allocations.load();
    for (std::size_t i = 0; i < pairs().size(); ++i) head.detect(i);
    return double(g_allocations.load() - before) / pairs().size();
}

// A benchmark's name with the scene's.
std::string named(const char* what)
{
    return std::string("DefaultPairs/") + kScenes[g_scene].tag + "/" + what;
}

void registerBenchmarks()
{
    benchmark::RegisterBenchmark(named("detect, one thread").c_str(), BM_Detect)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(named("detect, two workers").c_str(), BM_Detect)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(named("detect at 15 Hz, one thread").c_str(), BM_DetectPaced)
        ->Arg(0)
        ->Iterations(64)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(named("detect at 15 Hz, two workers").c_str(), BM_DetectPaced)
        ->Arg(1)
        ->Iterations(64)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // 40 passes of each.
    benchmark::RegisterBenchmark(
        named("2D stage on one thread and on the workers, and the reference of its shape on one "
              "thread and on two, in turn")
            .c_str(),
        BM_Stage2DAndReference)
        ->Iterations(160)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(named("2D stage's steps, one thread").c_str(), BM_Stage2DSteps)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(named("2D stage's steps at 15 Hz, one thread").c_str(),
                                 BM_Stage2DSteps)
        ->Arg(1)
        ->Iterations(64)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// Back to no results before the next scene.
void resetResults()
{
    for (int w = 0; w < 2; ++w) {
        g_digest[w] = Digest();
        g_msDetect[w] = g_cpuDetect[w] = g_cpuPaced[w] = g_cpuPacedMain[w] = 0;
        g_passes2D[w].clear();
        g_passesRef[w].clear();
        g_referenceIterations = 0;
        for (double& v : g_steps[w]) v = 0;
    }
}

// The cores this process may run on (a pinned run has fewer than the machine).
unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::thread::hardware_concurrency();
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// The scene's figures; the count of failed checks.
int printResults()
{
    std::printf("\n%zu pairs of the simulated default, %s\n", pairs().size(),
                kScenes[g_scene].name);
    for (int w = 0; w < 2; ++w)
        if (g_msDetect[w] > 0) {
            std::printf("detect, %s: %.3f ms a pair, CPU of every thread %.3f ms (goal <= 1.67)\n",
                        w ? "two workers" : "one thread", g_msDetect[w], g_cpuDetect[w]);
            benchgoal::atMost(
                std::string("detect, ") + (w ? "two workers" : "one thread") + ": CPU a pair",
                g_cpuDetect[w], 1.67, 3, "ms");
        }
    for (int w = 0; w < 2; ++w)
        if (g_cpuPaced[w] > 0)
            std::printf("detect at 15 Hz (a sleep of 66.7 ms before each), %s: CPU of every thread"
                        " %.3f ms a pair (calling thread %.3f, workers %.3f)\n",
                        w ? "two workers" : "one thread", g_cpuPaced[w], g_cpuPacedMain[w],
                        g_cpuPaced[w] - g_cpuPacedMain[w]);
    if (!g_passes2D[0].empty() && !g_passes2D[1].empty()) {
        const double one = median(g_passes2D[0]), two = median(g_passes2D[1]);
        std::printf(
            "2D stage: one thread %.3f ms, the engine's two workers %.3f ms: %.2f (goal <= 0.6; "
            "medians of %zu passes each; their means %.3f and %.3f ms: %.2f; %u cores)\n",
            one, two, two / one, g_passes2D[1].size(), mean(g_passes2D[0]), mean(g_passes2D[1]),
            mean(g_passes2D[1]) / mean(g_passes2D[0]), usableCores());
        benchgoal::atMost("2D stage: two workers / one thread, medians", two / one, 0.6, 3);
    }
    if (!g_passesRef[0].empty() && !g_passesRef[1].empty()) {
        const double one = median(g_passesRef[0]), two = median(g_passesRef[1]);
        std::printf(
            "  reference in the same run, a job of the stage's shape for each image (read it "
            "through, then %d steps of arithmetic: the pair as long as the stage's on one "
            "thread), both on one thread or one on a worker woken as the engine's: %.3f ms "
            "against %.3f ms: %.2f\n",
            g_referenceIterations, one, two, two / one);
        if (!g_passes2D[0].empty() && !g_passes2D[1].empty()) {
            const double overReference = median(g_passes2D[1]) / median(g_passes2D[0]) / (two / one);
            std::printf("2D stage's ratio over the reference's: %.2f (goal <= 1.05: %s)\n",
                        overReference, overReference <= 1.05 ? "met" : "NOT met");
            benchgoal::atMost("2D stage: its ratio over the reference's", overReference, 1.05, 2);
        }
    }
    for (int p = 0; p < 2; ++p)
        if (g_steps[p][0] > 0)
            std::printf("2D stage's CPU on one thread, %s: labelling %.3f + fits %.3f ms (image 0),"
                        " labelling %.3f + fits %.3f ms (image 1)\n",
                        p ? "at 15 Hz" : "back to back", g_steps[p][0], g_steps[p][1],
                        g_steps[p][2], g_steps[p][3]);
    for (int w = 0; w < 2; ++w) {
        const double allocations = allocationsPerDetect(w != 0);
        std::printf("heap allocations of one detect in the steady state (%s): %.1f (goal <= 50)\n",
                    w ? "two workers" : "one thread", allocations);
        benchgoal::atMost(
            std::string("heap allocations of a detect, ") + (w ? "two workers" : "one thread"),
            allocations, 50.0, 1);
    }
    int failures = 0;
    for (int w = 0; w < 2; ++w)
        if (g_msDetect[w] > 0)
            std::printf("digest (%s): %u pairs identified, %u targets, pose sum %.12g\n",
                        w ? "two workers" : "one thread", g_digest[w].identified,
                        g_digest[w].targets, g_digest[w].sum);
    if (g_msDetect[0] > 0 && g_msDetect[1] > 0 &&
        (g_digest[0].identified != g_digest[1].identified || g_digest[0].sum != g_digest[1].sum)) {
        std::printf("FAILED: the workers' poses are not the one thread's\n");
        ++failures;
    }
    if (g_msDetect[0] > 0 && g_digest[0].identified == 0) {
        std::printf("FAILED: no pair identified\n");
        ++failures;
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    log4cplus::Logger::getRoot().addAppender(
        log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            g_wanted = std::max<std::size_t>(1, std::strtoul(argv[i] + 8, nullptr, 10));
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    int failures = 0;
    for (g_scene = 0; g_scene < 2; ++g_scene) {
        renderPairs();
        registerBenchmarks();
        // A reporter of each run's own: the library's default one does not
        // outlive its first run.
        benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();
        failures += printResults();
        resetResults();
    }
    benchmark::Shutdown();
    return failures ? 1 : 0;
}
