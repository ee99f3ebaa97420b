// 100 000 messages posted in a mix of classes (timers, the socket window,
// the serializer window, commands, messages of no class), served by the
// server's prioritised loop and by a plain GetMessage / TranslateMessage /
// DispatchMessage loop on the same message core. The program logger stays at
// WARN, as the server sets it. Prints the time per message of each and their
// ratio.
//
// Then the figure the loop's image class is for: the delay from an image
// pair's message being posted (by another thread, as the grabber posts it)
// to its being dispatched, on an idle queue and behind a queue kept full of
// socket messages (each one served posts another: 3, one per connection
// place, as the socket layer posts one read a connection at a time, and
// 1 000 for a deeper queue). Prints the medians, their ratio (goal: at
// most 2) and the largest delay against a frame period of 1/30 s.
//
// The messages arrive in batches (1, 10 or 100 messages): the last message of a batch
// (of no class, so served last by both loops) posts the next one. Each probe
// of the prioritised loop reads the queue from its front, so a turn costs in
// proportion to the messages waiting; the batch keeps the queue as short as a
// running server's.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "platform/mfc/WinUser.h"
#include "platform/win/Window.h"
#include "server/brevd/PriorityLoop.h"

namespace {

constexpr int kMessages = 100000;
std::size_t g_batch = 10;
constexpr win::UINT kRefill = win::WM_APP + 9;

long g_served = 0;
void refill();
std::map<long, double> g_nsPriority, g_nsPlain;  // by batch size

win::LRESULT countingProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (message == kRefill) {
        refill();
        return 0;
    }
    if (message >= win::WM_APP || message == win::WM_TIMER || message == win::WM_COMMAND) {
        ++g_served;
        return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

struct Windows {
    Windows()
    {
        win::WNDCLASS cls;
        cls.lpfnWndProc = countingProc;
        cls.lpszClassName = "BrevdLoopBench";
        win::RegisterClass(&cls);
        for (auto& w : all) w = win::CreateWindowEx(0, "BrevdLoopBench", "", 0, 0, 0, 0, 0);
    }
    win::HWND all[4] = {};  // socket, serializer, main, other
};

// The mix: a fifth each of timers, socket, serializer, commands and
// messages of no class, in a fixed random order.
std::vector<std::pair<int, win::UINT>> mix()
{
    std::mt19937 random(7);
    std::vector<std::pair<int, win::UINT>> out;
    for (int i = 0; i < kMessages; ++i) {
        switch (random() % 5) {
        case 0: out.push_back({3, win::WM_TIMER}); break;
        case 1: out.push_back({0, win::WM_APP + 1}); break;
        case 2: out.push_back({1, win::WM_APP + 2}); break;
        case 3: out.push_back({2, win::WM_COMMAND}); break;
        default: out.push_back({3, win::WM_APP + 5}); break;
        }
    }
    return out;
}

const Windows* g_windows = nullptr;
const std::vector<std::pair<int, win::UINT>>* g_messages = nullptr;
std::size_t g_next = 0;

// Posts the next batch and its refill message, or the quit after the last.
void refill()
{
    if (g_next >= g_messages->size()) {
        win::PostQuitMessage(0);
        return;
    }
    const std::size_t end = std::min(g_messages->size(), g_next + g_batch);
    for (; g_next < end; ++g_next) {
        const auto& m = (*g_messages)[g_next];
        win::PostMessage(g_windows->all[m.first], m.second, 0, 0);
    }
    win::PostMessage(g_windows->all[3], kRefill, 0, 0);
}

void postAll(const Windows& w, const std::vector<std::pair<int, win::UINT>>& messages)
{
    g_windows = &w;
    g_messages = &messages;
    g_next = 0;
    refill();
}

// Times `serve` over the mix posted in batches of state.range(0); the time
// per message goes into `nsPerMessage` by batch size.
template <class Serve>
void timeLoop(benchmark::State& state, std::map<long, double>& nsPerMessage, Serve serve)
{
    Windows w;
    const auto messages = mix();
    g_batch = static_cast<std::size_t>(state.range(0));
    double ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        postAll(w, messages);
        g_served = 0;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        serve(w);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (g_served != kMessages) state.SkipWithError("messages lost");
    }
    nsPerMessage[state.range(0)] = ns / double(state.iterations()) / kMessages;
    state.counters["ns/message"] = nsPerMessage[state.range(0)];
}

void BM_PriorityLoop(benchmark::State& state)
{
    timeLoop(state, g_nsPriority, [](const Windows& w) {
        win::MSG last;
        brevd::runPriorityLoop(w.all[0], w.all[1], nullptr, last, {});
    });
}

void BM_PlainLoop(benchmark::State& state)
{
    timeLoop(state, g_nsPlain, [](const Windows&) {
        win::MSG msg;
        while (win::GetMessage(&msg, nullptr, 0, 0) > 0) {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
    });
}

BENCHMARK(BM_PriorityLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(1)->Arg(10)->Arg(100);

// ---- the image pair's delay.
constexpr win::UINT kSocketMsg = win::WM_APP + 1;
constexpr win::UINT kPairMsg = brevd::kImageMessageFirst;
constexpr int kPairs = 2000;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct PairRun {
    std::atomic<bool> flooding{false};
    std::atomic<int> served{0};
    std::vector<double> delaysUs;
    win::HWND socket = nullptr;
};
PairRun* g_pairRun = nullptr;

win::LRESULT pairProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    PairRun& run = *g_pairRun;
    if (message == kSocketMsg) {
        if (run.flooding) win::PostMessage(run.socket, kSocketMsg, 0, 0);
        return 0;
    }
    if (message == kPairMsg) {
        run.delaysUs.push_back(static_cast<double>(nowNs() - static_cast<std::int64_t>(lParam)) /
                               1000.0);
        if (++run.served == kPairs) {
            run.flooding = false;
            win::PostQuitMessage(0);
        }
        return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// The delays (microseconds) of kPairs pair messages posted one at a time by
// another thread while `waiting` socket messages stay queued.
std::vector<double> pairDelays(int waiting)
{
    win::WNDCLASS cls;
    cls.lpfnWndProc = pairProc;
    cls.lpszClassName = "BrevdLoopPairBench";
    win::RegisterClass(&cls);
    const win::HWND socket = win::CreateWindowEx(0, "BrevdLoopPairBench", "", 0, 0, 0, 0, 0);
    const win::HWND serializer = win::CreateWindowEx(0, "BrevdLoopPairBench", "", 0, 0, 0, 0, 0);
    const win::HWND grabber = win::CreateWindowEx(0, "BrevdLoopPairBench", "", 0, 0, 0, 0, 0);
    PairRun run;
    run.socket = socket;
    run.flooding = waiting > 0;
    g_pairRun = &run;
    for (int i = 0; i < waiting; ++i) win::PostMessage(socket, kSocketMsg, 0, 0);
    std::thread poster([&] {
        for (int i = 0; i < kPairs; ++i) {
            win::PostMessage(grabber, kPairMsg, 0, static_cast<win::LPARAM>(nowNs()));
            // The next pair once this one was served, after a pause as between frames.
            while (run.served.load() <= i) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    win::MSG last;
    brevd::runPriorityLoop(socket, serializer, nullptr, last, {});
    poster.join();
    win::MSG drop;
    while (win::PeekMessage(&drop, nullptr, 0, 0, win::PM_REMOVE)) {
    }
    for (auto w : {socket, serializer, grabber}) win::DestroyWindow(w);
    win::UnregisterClass("BrevdLoopPairBench", nullptr);
    g_pairRun = nullptr;
    return run.delaysUs;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void printPairDelays()
{
    const double framePeriodUs = 1e6 / 30.0;
    const std::vector<double> idle = pairDelays(0);
    const double idleMedian = median(idle);
    std::printf("image pair message, idle queue: median %.1f us, max %.1f us\n", idleMedian,
                *std::max_element(idle.begin(), idle.end()));
    for (int waiting : {3, 1000}) {
        const std::vector<double> full = pairDelays(waiting);
        const double fullMedian = median(full);
        const double most = *std::max_element(full.begin(), full.end());
        std::printf("image pair message behind %d socket messages: median %.1f us, max %.1f us: "
                    "ratio to idle %.2f (goal: at most 2), max %.4f of a frame period "
                    "(goal: below 1)\n",
                    waiting, fullMedian, most, idleMedian > 0 ? fullMedian / idleMedian : 0.0,
                    most / framePeriodUs);
        const std::string behind =
            "image pair behind " + std::to_string(waiting) + " socket messages";
        benchgoal::atMost(behind + ", median / idle",
                          idleMedian > 0 ? fullMedian / idleMedian : 0.0, 2.0, 2);
        benchgoal::below(behind + ", max / frame period", most / framePeriodUs, 1.0, 4);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getInstance("Brevon").setLogLevel(log4cplus::WARN_LOG_LEVEL);
    benchsmoke::initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& plain : g_nsPlain)
        if (plain.second > 0 && g_nsPriority.count(plain.first))
            std::printf("batch %ld: prioritised loop %.0f ns/message, plain loop %.0f ns/message: "
                        "ratio %.2f (goal: at most 2.5)\n",
                        plain.first, g_nsPriority[plain.first], plain.second,
                        g_nsPriority[plain.first] / plain.second);
    for (const auto& plain : g_nsPlain)
        if (plain.second > 0 && g_nsPriority.count(plain.first))
            benchgoal::atMost("batch " + std::to_string(plain.first) + ": prioritised / plain loop",
                              g_nsPriority[plain.first] / plain.second, 2.5, 2);
    printPairDelays();
    return 0;
}
