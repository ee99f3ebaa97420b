// The stereo acquisition control on its default streaming request, fed by two
// simulated 1280 x 1024 8-bit cameras (flat frames) free-running on the real
// clock through the camera server's FlyCapture camera and video server.
// Measured: the delay from a frame's arrival in the SDK stand-in (the instant
// the simulator put it into the host's ring) to onImages for its pair
// (percentiles), lost pairs (frame counters of camera 0 that no pair
// carried; those with a frame that the camera's acquisition thread never
// locked, a newer one having replaced it in the SDK's ring, counted apart), the CPU time and context switches per pair of the control's
// thread (all of the intake: pairing, judging, callbacks) and the CPU time of
// the whole process (camera threads and simulator rendering included),
// beside the frame period and a memcpy of one frame measured in the same run.
// How late the simulator's clock delivered the frames (arrival minus exposure
// start + shutter + transfer) is shown apart: it is not part of the delay.
// The simulator draws a frame's pixels when the camera's acquisition thread
// locks it, on that thread: the delay counts that drawing; a second figure
// counts it as part of the transfer (each frame's arrival moved by the time
// its drawing took).
//
// Beside it, the floor of this machine for the same hand-offs: a timer
// thread wakes two threads (the cameras' acquisition threads), each wakes a
// third (the images receiver), which wakes a fourth (the control) with
// nothing else done; delay from the timer thread's wake-up to the fourth
// thread's wake-up for both, and the fourth thread's CPU per cycle.
//
// 1280 x 1024 at 60 Hz needs 9856 bytes per 125 us cycle and camera, more
// than the 9830 a bus carries (the video server's limit), so each camera has
// a bus of its own, both buses on one clock (no offset, no drift: one time
// base, pairs by hardware date as on one bus), packets of 9800 bytes: a
// frame every 16.75 ms (59.7 Hz).
//
// Usage: bench_acquisition [--frames=N] [--split] (default 10000 frames,
// about 168 s for each of the two runs, so that the p99 rests on 100 samples;
// --frames=1200 is a quick look), then Google Benchmark's options. --split also shows the
// control thread's CPU per pair apart: waiting for messages and handling
// them (two more thread-clock readings per message, counted in both).

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "acquisition/grabmaster/GrabMaster.h"
#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "cameras/FlyCapCamera.h"
#include "cameras/FlyCapVideoServer.h"
#include "cameras/ImageSample.h"
#include "platform/camsim/Bus.h"
#include "platform/camsim/Camera.h"
#include "platform/camsim/CameraDescription.h"
#include "platform/camsim/FrameSource.h"
#include "platform/timekeep/Clock.h"
#include "platform/timekeep/ThreadTimes.h"
#include "platform/win/Window.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight;
constexpr std::uint32_t kSerials[2] = {0x4001, 0x4002};
constexpr std::size_t kSlots = 1 << 14;

// Flat frames; each render keeps its frame's arrival date in the ring, its
// nominal delivery date and the time the drawing took (ns) by frame counter,
// for the callback to read.
class DatedFlatFrames : public camsim::FlatFrameSource {
public:
    DatedFlatFrames()
        : camsim::FlatFrameSource(0.5),
          delivered(2 * kSlots),
          nominal(2 * kSlots),
          drawing(2 * kSlots),
          locked(2 * kSlots)
    {
    }
    static std::size_t slot(std::uint32_t serial, unsigned long counter)
    {
        return (serial == kSerials[1] ? kSlots : 0) + counter % kSlots;
    }
    void render(const camsim::FrameContext& frame, std::uint8_t* pixels,
                std::size_t rowBytes) const override
    {
        timekeep::Clock& clock = timekeep::Clock::instance();
        const auto drawn = clock.now();
        camsim::FlatFrameSource::render(frame, pixels, rowBytes);
        const std::size_t k = slot(frame.serial, frame.frameCounter);
        drawing[k].store((clock.now() - drawn).count(), std::memory_order_relaxed);
        locked[k].store(frame.frameCounter + 1ull, std::memory_order_relaxed);
        const auto at = frame.exposureStart + timekeep::fromMs(frame.shutterMs + transferMs);
        nominal[k].store(at.count(), std::memory_order_relaxed);
        delivered[k].store(frame.deliveredAt.count(), std::memory_order_relaxed);
    }
    double transferMs = 0.0;
    mutable std::vector<std::atomic<std::int64_t>> delivered, nominal, drawing;
    // Counter + 1 of the frame last drawn in the slot: drawn means locked by
    // the camera's acquisition thread.
    mutable std::vector<std::atomic<std::uint64_t>> locked;
    bool wasLocked(std::uint32_t serial, unsigned long counter) const
    {
        return locked[slot(serial, counter)].load(std::memory_order_relaxed) == counter + 1ull;
    }
};

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

// Voluntary and involuntary context switches of the calling thread.
long threadSwitches()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

// Frames for the memcpy reference: a ring of 64 frames (84 MB, beyond any
// last-level cache), each copied from and to buffers not touched since the
// ring last came round, as a fresh camera frame is.
constexpr std::size_t kUncachedFrames = 64;

// Median time of one frame memcpy, ms, from and to uncached frames.
double frameMemcpyMs()
{
    std::vector<std::vector<unsigned char>> from(kUncachedFrames, std::vector<unsigned char>(kFrameBytes, 7)),
        to(kUncachedFrames, std::vector<unsigned char>(kFrameBytes, 1));
    std::vector<double> times;
    for (std::size_t i = 0; i < 4 * kUncachedFrames; ++i) {
        const std::size_t k = i % kUncachedFrames;
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to[k].data(), from[k].data(), kFrameBytes);
        benchmark::DoNotOptimize(to[k].data());
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

class PairTimer : public grabMaster::GrabMasterCB {
public:
    PairTimer(const DatedFlatFrames& frames, std::size_t wanted) : _frames(frames), _wanted(wanted)
    {
        delaysMs.reserve(wanted);
    }
    void onImages(const grabMaster::GrabParams&, const ImageSample& s0, const ImageSample& s1) override
    {
        const auto now = timekeep::Clock::instance().now();
        const unsigned long counter = s0.getIdx();
        if (delaysMs.empty()) {
            firstCounter = counter;
            cpuAtFirst = threadCpuMs();
            systemAtFirst = getThreadTimes().kernelMs;
            switchesAtFirst = threadSwitches();
            processCpuAtFirst = processCpuMs();
        }
        lastCounter = counter;
        carried.push_back(counter);
        // The pair is complete once its later frame arrived.
        const std::size_t k0 = DatedFlatFrames::slot(kSerials[0], counter);
        const std::size_t k1 = DatedFlatFrames::slot(kSerials[1], s1.getIdx());
        const std::int64_t at = std::max(_frames.delivered[k0].load(std::memory_order_relaxed),
                                         _frames.delivered[k1].load(std::memory_order_relaxed));
        delaysMs.push_back(timekeep::toMs(now - timekeep::Duration(at)));
        const std::int64_t nominalAt = std::max(_frames.nominal[k0].load(std::memory_order_relaxed),
                                                _frames.nominal[k1].load(std::memory_order_relaxed));
        const auto drawnAt = [&](std::size_t k) {
            return _frames.delivered[k].load(std::memory_order_relaxed) +
                   _frames.drawing[k].load(std::memory_order_relaxed);
        };
        withoutDrawingMs.push_back(
            timekeep::toMs(now - timekeep::Duration(std::max(drawnAt(k0), drawnAt(k1)))));
        fromNominalMs.push_back(timekeep::toMs(now - timekeep::Duration(nominalAt)));
        for (std::size_t k : {k0, k1})
            latenessMs.push_back(timekeep::toMs(
                timekeep::Duration(_frames.delivered[k].load(std::memory_order_relaxed) -
                                   _frames.nominal[k].load(std::memory_order_relaxed))));
        if (delaysMs.size() == _wanted) {
            cpuAtLast = threadCpuMs();
            systemAtLast = getThreadTimes().kernelMs;
            switchesAtLast = threadSwitches();
            processCpuAtLast = processCpuMs();
        }
    }
    void onCorruptImg(const grabMaster::GrabParams&, const ImageSample&, const ImageSample&) override
    {
        ++corrupt;
    }
    void onGrabError(const grabMaster::GrabParams&, const ImageSample&, const ImageSample&,
                     grabMaster::GrabMaster::GrabError, const std::string& text) override
    {
        ++errors;
        std::fprintf(stderr, "grab error: %s\n", text.c_str());
    }
    bool done() const { return delaysMs.size() >= _wanted; }

    std::vector<double> delaysMs, latenessMs, fromNominalMs, withoutDrawingMs;
    unsigned long firstCounter = 0, lastCounter = 0;
    std::vector<unsigned long> carried;
    double cpuAtFirst = 0, cpuAtLast = 0, systemAtFirst = 0, systemAtLast = 0, processCpuAtFirst = 0, processCpuAtLast = 0;
    long switchesAtFirst = 0, switchesAtLast = 0;
    int corrupt = 0, errors = 0;

private:
    const DatedFlatFrames& _frames;
    std::size_t _wanted;
};

struct StreamFigures {
    std::size_t pairs = 0, lost = 0, lostBeforeIntake = 0;
    double p50 = 0, p90 = 0, p99 = 0, max = 0;
    double periodMs = 0, threadCpuPerPairMs = 0, threadSystemPerPairMs = 0, processCpuPerPairMs = 0;
    double switchesPerPair = 0, lateP50 = 0, lateP99 = 0, nominalP99 = 0;
    double undrawnP50 = 0, undrawnP99 = 0;
    double waitCpuPerPairMs = 0, handleCpuPerPairMs = 0, messagesPerPair = 0;
    int corrupt = 0, errors = 0;
    std::uint64_t simDropped = 0;
};

double percentile(std::vector<double> v, double q)
{
    const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[k];
}

bool g_split = false;

StreamFigures runStream(std::size_t frames)
{
    StreamFigures f;
    camsim::Bus& bus = camsim::Bus::instance();
    bus.reset();
    auto source = std::make_shared<DatedFlatFrames>();
    std::shared_ptr<camsim::Camera> sims[2];
    for (int i = 0; i < 2; ++i) {
        sims[i] = bus.addCamera(camsim::modelDescription("Grasshopper GRAS-50S5M", kSerials[i], i));
        sims[i]->setFrameSource(source);
    }
    createFlyCapVideoServer(false).reset(true);
    for (std::uint32_t serial : kSerials) {
        IEEE1394Camera& camera = videoServer().getCamera(su::CamGUID(serial, 0));
        camera.setSize(kWidth, kHeight);
        camera.setNbBytesPerPacket(9800);
        camera.enableFrameRateFeature(false);  // free run at the transfer rate
        camera.setShutter(100);                // us
    }
    const int packet = videoServer().getCamera(su::CamGUID(kSerials[0], 0)).getNbBytesPerPacket();
    source->transferMs = static_cast<double>((kFrameBytes + packet - 1) / packet) * 0.125;
    f.periodMs = source->transferMs;

    auto timer = boost::make_shared<PairTimer>(*source, frames);
    {
        auto control = grabMaster::GrabMaster::createStereoGrabMaster(su::CamGUID(kSerials[0], 0),
                                                                     su::CamGUID(kSerials[1], 0));
        control->setEventsCB(timer);
        const auto limit = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<long>(frames * f.periodMs * 2 + 10000));
        win::MSG msg;
        double waitMs = 0, handleMs = 0;
        std::size_t messages = 0;
        while (!timer->done() && std::chrono::steady_clock::now() < limit) {
            const double t0 = g_split ? threadCpuMs() : 0.0;
            if (win::GetMessage(&msg, nullptr, 0, 0) <= 0) break;
            const double t1 = g_split ? threadCpuMs() : 0.0;
            win::DispatchMessage(&msg);
            if (g_split && !timer->delaysMs.empty() && !timer->done()) {
                waitMs += t1 - t0;
                handleMs += threadCpuMs() - t1;
                ++messages;
            }
        }
        const double n = static_cast<double>(std::max<std::size_t>(1, timer->delaysMs.size() - 1));
        f.waitCpuPerPairMs = waitMs / n;
        f.handleCpuPerPairMs = handleMs / n;
        f.messagesPerPair = static_cast<double>(messages) / n;
        control.reset();
    }
    for (auto& sim : sims) f.simDropped += sim->framesDropped();
    destroyVideoServer();
    win::pumpMessages();
    bus.reset();

    f.pairs = timer->delaysMs.size();
    if (f.pairs > 0) {
        const std::size_t span = timer->lastCounter - timer->firstCounter + 1;
        f.lost = span - f.pairs;
        std::vector<bool> seen(span, false);
        for (unsigned long c : timer->carried) seen[c - timer->firstCounter] = true;
        for (std::size_t i = 0; i < span; ++i) {
            const unsigned long c = timer->firstCounter + i;
            if (!seen[i] && (!source->wasLocked(kSerials[0], c) || !source->wasLocked(kSerials[1], c)))
                ++f.lostBeforeIntake;
        }
        f.p50 = percentile(timer->delaysMs, 0.50);
        f.p90 = percentile(timer->delaysMs, 0.90);
        f.p99 = percentile(timer->delaysMs, 0.99);
        f.max = *std::max_element(timer->delaysMs.begin(), timer->delaysMs.end());
        const double n = static_cast<double>(std::max<std::size_t>(1, f.pairs - 1));
        f.threadCpuPerPairMs = (timer->cpuAtLast - timer->cpuAtFirst) / n;
        f.threadSystemPerPairMs = (timer->systemAtLast - timer->systemAtFirst) / n;
        f.processCpuPerPairMs = (timer->processCpuAtLast - timer->processCpuAtFirst) / n;
        f.switchesPerPair = static_cast<double>(timer->switchesAtLast - timer->switchesAtFirst) / n;
        f.lateP50 = percentile(timer->latenessMs, 0.50);
        f.lateP99 = percentile(timer->latenessMs, 0.99);
        f.nominalP99 = percentile(timer->fromNominalMs, 0.99);
        f.undrawnP50 = percentile(timer->withoutDrawingMs, 0.50);
        f.undrawnP99 = percentile(timer->withoutDrawingMs, 0.99);
    }
    f.corrupt = timer->corrupt;
    f.errors = timer->errors;
    return f;
}

std::size_t g_frames = benchsmoke::pick<std::size_t>(10000, 30);

void BM_StereoStream(benchmark::State& state)
{
    StreamFigures f;
    double memcpyBefore = 0, memcpyAfter = 0;
    for (auto _ : state) {
        memcpyBefore = frameMemcpyMs();
        f = runStream(g_frames);
        memcpyAfter = frameMemcpyMs();
    }
    const double memcpyMs = std::min(memcpyBefore, memcpyAfter);
    // The figures mean nothing over pairs that were not all delivered whole.
    if (f.corrupt > 0 || f.errors > 0 || f.pairs == 0) {
        std::fprintf(stderr, "stereo stream: %zu pairs, %d corrupt, %d errors: the run is not valid\n", f.pairs,
                     f.corrupt, f.errors);
        state.SkipWithError("the stream delivered corrupt pairs or errors");
    }
    state.counters["pairs"] = static_cast<double>(f.pairs);
    state.counters["lost_pairs"] = static_cast<double>(f.lost);
    state.counters["lost_unlocked"] = static_cast<double>(f.lostBeforeIntake);
    state.counters["delay_p50_ms"] = f.p50;
    state.counters["delay_p99_ms"] = f.p99;
    state.counters["undrawn_p99_ms"] = f.undrawnP99;
    state.counters["period_ms"] = f.periodMs;
    state.counters["cpu_per_pair_ms"] = f.threadCpuPerPairMs;
    state.counters["cpu_kernel_per_pair_ms"] = f.threadSystemPerPairMs;
    state.counters["switches_per_pair"] = f.switchesPerPair;
    state.counters["memcpy_ms"] = memcpyMs;
    std::printf("\nstereo stream, %zu pairs wanted, %zu reported (%d corrupt, %d errors)\n", g_frames,
                f.pairs, f.corrupt, f.errors);
    std::printf("  frame period                 %8.3f ms   (goal: p99 < period/16 = %.3f ms)\n",
                f.periodMs, f.periodMs / 16.0);
    std::printf("  delay SDK -> onImages  p50   %8.3f ms\n", f.p50);
    std::printf("                         p90   %8.3f ms\n", f.p90);
    std::printf("                         p99   %8.3f ms   %s\n", f.p99,
                f.p99 < f.periodMs / 16.0 ? "(goal met)" : "(goal missed)");
    benchgoal::below("delay SDK -> onImages, p99 (period/16)", f.p99, f.periodMs / 16.0, 3, "ms");
    std::printf("                         max   %8.3f ms\n", f.max);
    std::printf("    with the simulator's drawing counted as transfer: p50 %.3f ms, p99 %.3f ms\n",
                f.undrawnP50, f.undrawnP99);
    std::printf("  lost pairs                   %8zu      (frames dropped by the SDK ring: %llu)\n",
                f.lost, static_cast<unsigned long long>(f.simDropped));
    std::printf("    of which a frame was never locked by its camera's thread: %zu\n",
                f.lostBeforeIntake);
    std::printf("  CPU per pair, control thread %8.4f ms   %s\n", f.threadCpuPerPairMs,
                f.threadCpuPerPairMs < memcpyMs ? "(under one memcpy)" : "(above one memcpy)");
    std::printf("    of which in the kernel       %8.4f ms   (message waits and wake-ups)\n",
                f.threadSystemPerPairMs);
    std::printf("  context switches per pair    %8.2f      (control thread)\n", f.switchesPerPair);
    if (g_split)
        std::printf("    waiting %.4f ms, handling %.4f ms, %.2f messages per pair\n",
                    f.waitCpuPerPairMs, f.handleCpuPerPairMs, f.messagesPerPair);
    std::printf("  CPU per pair, whole process  %8.4f ms   (simulator rendering included)\n",
                f.processCpuPerPairMs);
    std::printf("  memcpy of one frame          %8.4f ms   (%zu bytes, uncached: a ring of %zu frames)\n",
                memcpyMs, kFrameBytes, kUncachedFrames);
    std::printf("  simulator's delivery late by %8.3f ms p50, %.3f ms p99 (not in the delay;\n"
                "    from the nominal delivery date the delay's p99 is %.3f ms)\n\n",
                f.lateP50, f.lateP99, f.nominalP99);
}
BENCHMARK(BM_StereoStream)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A counting signal between two threads.
class Signal {
public:
    void post()
    {
        {
            std::lock_guard<std::mutex> lock(_m);
            ++_count;
        }
        _cv.notify_one();
    }
    void take()
    {
        std::unique_lock<std::mutex> lock(_m);
        _cv.wait(lock, [&] { return _count > 0; });
        --_count;
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    unsigned _count = 0;
};

struct FloorFigures {
    double p50 = 0, p90 = 0, p99 = 0, max = 0, cpuPerCycleMs = 0, switchesPerCycle = 0;
};

// The hand-offs of one pair with nothing else done: the timer thread sleeps
// to each period's end (as the simulator's clock does), then wakes both
// "camera" threads; each wakes the "receiver", which wakes the "control" once
// per camera; a cycle ends when the control has had both.
FloorFigures runHandOffFloor(std::size_t cycles, double periodMs)
{
    Signal camera[2], receiver, control;
    std::vector<std::chrono::steady_clock::time_point> woken(cycles);
    std::vector<double> delaysMs;
    delaysMs.reserve(cycles);
    std::vector<std::thread> threads;
    for (Signal& cam : camera)
        threads.emplace_back([&] {
            for (std::size_t i = 0; i < cycles; ++i) {
                cam.take();
                receiver.post();
            }
        });
    threads.emplace_back([&] {
        for (std::size_t i = 0; i < 2 * cycles; ++i) {
            receiver.take();
            control.post();
        }
    });
    FloorFigures f;
    double cpu0 = 0;
    long switches0 = 0;
    threads.emplace_back([&] {
        for (std::size_t i = 0; i < cycles; ++i) {
            control.take();
            control.take();
            const auto now = std::chrono::steady_clock::now();
            if (i == 0) {
                cpu0 = threadCpuMs();
                switches0 = threadSwitches();
            }
            delaysMs.push_back(std::chrono::duration<double, std::milli>(now - woken[i]).count());
        }
        const double n = static_cast<double>(std::max<std::size_t>(1, cycles - 1));
        f.cpuPerCycleMs = (threadCpuMs() - cpu0) / n;
        f.switchesPerCycle = static_cast<double>(threadSwitches() - switches0) / n;
    });
    std::mutex m;
    std::condition_variable never;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < cycles; ++i) {
        const auto due = start + std::chrono::nanoseconds(
                                     static_cast<std::int64_t>((i + 1) * periodMs * 1e6));
        std::unique_lock<std::mutex> lock(m);
        never.wait_until(lock, due, [] { return false; });
        lock.unlock();
        woken[i] = std::chrono::steady_clock::now();
        camera[0].post();
        camera[1].post();
    }
    for (auto& t : threads) t.join();
    f.p50 = percentile(delaysMs, 0.50);
    f.p90 = percentile(delaysMs, 0.90);
    f.p99 = percentile(delaysMs, 0.99);
    f.max = *std::max_element(delaysMs.begin(), delaysMs.end());
    return f;
}

void BM_HandOffFloor(benchmark::State& state)
{
    constexpr double kPeriodMs = 16.75;
    FloorFigures f;
    for (auto _ : state) f = runHandOffFloor(g_frames, kPeriodMs);
    state.counters["delay_p50_ms"] = f.p50;
    state.counters["delay_p99_ms"] = f.p99;
    state.counters["cpu_per_cycle_ms"] = f.cpuPerCycleMs;
    state.counters["switches_per_cycle"] = f.switchesPerCycle;
    std::printf("\nhand-off floor of this machine, %zu cycles of %.2f ms (no work, same hand-offs)\n",
                g_frames, kPeriodMs);
    std::printf("  delay timer -> control  p50  %8.3f ms\n", f.p50);
    std::printf("                          p90  %8.3f ms\n", f.p90);
    std::printf("                          p99  %8.3f ms\n", f.p99);
    std::printf("                          max  %8.3f ms\n", f.max);
    std::printf("  CPU per cycle, control       %8.4f ms\n", f.cpuPerCycleMs);
    std::printf("  context switches per cycle   %8.2f\n\n", f.switchesPerCycle);
}
BENCHMARK(BM_HandOffFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Uncached frames, as frameMemcpyMs copies them.
void BM_FrameMemcpy(benchmark::State& state)
{
    std::vector<std::vector<unsigned char>> from(kUncachedFrames, std::vector<unsigned char>(kFrameBytes, 7)),
        to(kUncachedFrames, std::vector<unsigned char>(kFrameBytes, 1));
    std::size_t k = 0;
    for (auto _ : state) {
        std::memcpy(to[k].data(), from[k].data(), kFrameBytes);
        benchmark::DoNotOptimize(to[k].data());
        benchmark::ClobberMemory();
        k = (k + 1) % kUncachedFrames;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFrameBytes));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--frames=", 0) == 0)
            g_frames = std::stoul(a.substr(9));
        else if (a == "--split")
            g_split = true;
        else
            rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchsmoke::initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
