// The hand-over of a pair between the detection's calling thread and its
// worker, as the engine makes it: the caller sets the worker's start event,
// works, and waits on the worker's done event; the worker waits on its start
// event, works, and sets its done event. Once through the Win layer's events,
// once through a plain futex pair in the same places, alternately, paced like
// the server (a sleep of 66.7 ms before each pair) and back to back. Printed:
// the CPU of both threads in the four calls a pair (median and quartiles, in
// microseconds; of which the two sets), and the whole pair's CPU beyond the
// work.
//
// Usage: bench_win-events [--pairs=N] (default 96).

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/BenchSmoke.h"
#include "platform/win/Sync.h"

namespace {

std::int64_t threadCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

std::int64_t processCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Work of about `us` microseconds of CPU, as a stage of the pair.
void work(int us)
{
    const std::int64_t end = threadCpuNs() + us * 1000LL;
    volatile unsigned x = 1;
    while (threadCpuNs() < end)
        for (int i = 0; i < 200; ++i) x = x * 1664525u + 1013904223u;
}

// An auto-reset signal on a futex: the floor of a hand-over.
class FutexSignal {
public:
    void set()
    {
        if (_state.exchange(1, std::memory_order_release) == 2)
            ::syscall(SYS_futex, reinterpret_cast<int*>(&_state), FUTEX_WAKE_PRIVATE, 1, nullptr,
                      nullptr, 0);
    }
    void wait()
    {
        for (;;) {
            int s = _state.load(std::memory_order_acquire);
            if (s == 1 && _state.compare_exchange_strong(s, 0, std::memory_order_acquire)) return;
            if (s == 0 && !_state.compare_exchange_strong(s, 2, std::memory_order_acquire))
                continue;
            ::syscall(SYS_futex, reinterpret_cast<int*>(&_state), FUTEX_WAIT_PRIVATE, 2, nullptr,
                      nullptr, 0);
            int asleep = 2;
            _state.compare_exchange_strong(asleep, 0, std::memory_order_relaxed);
        }
    }

private:
    static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex word");
    std::atomic<int> _state{0};
};

struct Layer {
    win::HANDLE start = win::CreateEvent(false, false);
    win::HANDLE done = win::CreateEvent(false, false);
    void setStart() { win::SetEvent(start); }
    void waitStart() { win::WaitForSingleObject(start, win::INFINITE); }
    void setDone() { win::SetEvent(done); }
    void waitDone() { win::WaitForSingleObject(done, win::INFINITE); }
};

struct Futex {
    FutexSignal start, done;
    void setStart() { start.set(); }
    void waitStart() { start.wait(); }
    void setDone() { done.set(); }
    void waitDone() { done.wait(); }
};

constexpr int kWorkUs = 500;  // each side's stage, about an image's 2D stage

// Both kinds side by side: pair i goes through kind i % 2.
struct Run {
    Layer layer;
    Futex futex;
    std::vector<std::int64_t> workerCalls;  // the worker's CPU in its calls, by pair
    std::vector<std::int64_t> workerSets;   // of which in SetEvent

    template <class Kind>
    void workerPair(Kind& k)
    {
        std::int64_t t0 = threadCpuNs();
        k.waitStart();
        std::int64_t in = threadCpuNs() - t0;
        work(kWorkUs);
        t0 = threadCpuNs();
        k.setDone();
        const std::int64_t set = threadCpuNs() - t0;
        workerCalls.push_back(in + set);
        workerSets.push_back(set);
    }
    void worker(int pairs)
    {
        workerCalls.reserve(pairs);
        workerSets.reserve(pairs);
        for (int i = 0; i < pairs; ++i) {
            if (i % 2 == 0)
                workerPair(layer);
            else
                workerPair(futex);
        }
    }
    // The caller's side of one pair: CPU in its calls, and of both threads in all.
    template <class Kind>
    void pair(Kind& k, std::int64_t& calls, std::int64_t& sets, std::int64_t& whole)
    {
        const std::int64_t p0 = processCpuNs();
        std::int64_t t0 = threadCpuNs();
        k.setStart();
        calls = sets = threadCpuNs() - t0;
        work(kWorkUs);
        t0 = threadCpuNs();
        k.waitDone();
        calls += threadCpuNs() - t0;
        whole = processCpuNs() - p0 - 2 * kWorkUs * 1000LL;
    }
};

struct Figures {
    std::vector<double> calls, sets, whole;
};

double quantile(std::vector<double> v, double q)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * (v.size() - 1) + 0.5)];
}

void print(const char* what, const Figures& f)
{
    std::printf("  %-19s calls %6.1f us (%5.1f-%5.1f; the two sets %5.1f), pair beyond the work"
                " %6.1f us (%5.1f-%5.1f)\n",
                what, quantile(f.calls, 0.5), quantile(f.calls, 0.25), quantile(f.calls, 0.75),
                quantile(f.sets, 0.5), quantile(f.whole, 0.5), quantile(f.whole, 0.25),
                quantile(f.whole, 0.75));
}

void measure(int pairs, bool paced)
{
    Run run;
    std::thread worker([&] { run.worker(2 * pairs + 2); });
    std::vector<std::int64_t> calls(2 * pairs + 2), sets(2 * pairs + 2), whole(2 * pairs + 2);
    for (int i = 0; i < 2 * pairs + 2; ++i) {
        if (paced) std::this_thread::sleep_for(std::chrono::microseconds(66667));
        if (i % 2 == 0)
            run.pair(run.layer, calls[i], sets[i], whole[i]);
        else
            run.pair(run.futex, calls[i], sets[i], whole[i]);
    }
    worker.join();
    Figures figures[2];
    for (int i = 2; i < 2 * pairs + 2; ++i) {  // the first of each: threads and pages warm up
        figures[i % 2].calls.push_back((calls[i] + run.workerCalls[i]) * 1e-3);
        figures[i % 2].sets.push_back((sets[i] + run.workerSets[i]) * 1e-3);
        figures[i % 2].whole.push_back(whole[i] * 1e-3);
    }
    std::printf("%s, %d pairs each (median, quartiles):\n",
                paced ? "at 15 Hz (a sleep of 66.7 ms before each pair)" : "back to back", pairs);
    print("Win layer's events", figures[0]);
    print("plain futex pair", figures[1]);
}

}  // namespace

int main(int argc, char** argv)
{
    int pairs = benchsmoke::pick(96, 4);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pairs=", 8) == 0) {
            pairs = std::atoi(argv[i] + 8);
        } else {
            std::fprintf(stderr, "usage: %s [--pairs=N]\n", argv[0]);
            return 2;
        }
    }
    if (pairs < 1) pairs = 1;
    measure(pairs, !benchsmoke::on());
    measure(pairs * 4, false);
    return 0;
}
