// Exchanges of the dongle's C API with the simulated dongle and probe on a
// pseudo-terminal, wireless mode, real clock:
//  - getBatteryStatus: one "GB" exchange (a transmit request of 18 bytes;
//    back a transmit status and a received packet, 27 bytes);
//  - readMemory of the whole 428-byte image: 36 "GF" exchanges of at most
//    12 bytes (23 bytes out, 49 back for a block of 12); the time per
//    exchange is the counter "per_exchange".
// Reference in the same run: a plain echo peer on a pseudo-terminal, a thread
// that reads each request and writes back an answer with read, write and
// poll, driven by a client that writes the request and waits for the answer's
// byte count: Echo/18/27 for the battery, Echo/23/49 for a memory block.
// Goal: each dongle exchange at most twice its echo.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "devices/dudovoz/dudovoz.h"
#include "platform/portlib/sim/dongle/DongleSim.h"

namespace {

constexpr std::uint32_t kProbeId = 0x1234;

// The library on the simulator, opened once for the whole run.
struct Dongle {
    Dongle() : sim("COM9")
    {
        sim.addProbe(kProbeId);
        ok = usePort(reinterpret_cast<const unsigned char*>("COM9")) == DE_Success;
        std::uint32_t ids[4];
        std::uint32_t count = 0;
        ok = ok && getAvailableNodesColl(ids, 4, &count) == DE_Success && count == 2;
        char warm[12];
        ok = ok && readMemory(kProbeId, 0, 12, warm) == DE_Success;  // capabilities read once
    }
    ~Dongle() { closePort(); }
    donglesim::DongleSim sim;
    bool ok = false;
};

// Closed in main while logging is still set up.
std::unique_ptr<Dongle>& dongleSlot()
{
    static std::unique_ptr<Dongle> d;
    return d;
}

Dongle& dongle()
{
    if (!dongleSlot()) dongleSlot() = std::make_unique<Dongle>();
    return *dongleSlot();
}

void GetBatteryStatus(benchmark::State& state)
{
    if (!dongle().ok) {
        state.SkipWithError("no dongle");
        return;
    }
    unsigned short battery = 0;
    for (auto _ : state)
        if (getBatteryStatus(kProbeId, &battery) != DE_Success) state.SkipWithError("failed");
}
BENCHMARK(GetBatteryStatus)->UseRealTime()->MinTime(benchsmoke::pick(1.0, 0.001));

void DongleHdwVer(benchmark::State& state)
{
    if (!dongle().ok) {
        state.SkipWithError("no dongle");
        return;
    }
    std::uint32_t v = 0;
    for (auto _ : state)
        if (getDongleHdwVer(&v) != DE_Success) state.SkipWithError("failed");
}
BENCHMARK(DongleHdwVer)->UseRealTime()->MinTime(benchsmoke::pick(1.0, 0.001));

void ReadMemory428(benchmark::State& state)
{
    if (!dongle().ok) {
        state.SkipWithError("no dongle");
        return;
    }
    char image[428];
    for (auto _ : state)
        if (readMemory(kProbeId, 0, sizeof image, image) != DE_Success)
            state.SkipWithError("failed");
    state.counters["per_exchange"] = benchmark::Counter(
        double(state.iterations()) * 36, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ReadMemory428)
    ->UseRealTime()
    ->MinTime(benchsmoke::pick(1.0, 0.001))
    ->Unit(benchmark::kMillisecond);

bool transfer(int fd, std::uint8_t* bytes, std::size_t count, bool reading)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = reading ? ::read(fd, bytes + done, count - done)
                                  : ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
        pollfd p{fd, short(reading ? POLLIN : POLLOUT), 0};
        ::poll(&p, 1, 1000);
    }
    return true;
}

// A pseudo-terminal whose master answers each request of `request` bytes
// with `answer` bytes.
void Echo(benchmark::State& state)
{
    const std::size_t request = std::size_t(state.range(0)), answer = std::size_t(state.range(1));
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        std::vector<std::uint8_t> in(request), out(answer, 0x55);
        while (!stop) {
            if (!transfer(master, in.data(), request, true)) continue;
            transfer(master, out.data(), answer, false);
        }
    });
    std::vector<std::uint8_t> out(request, 0xAA), in(answer);
    for (auto _ : state) {
        transfer(slave, out.data(), request, false);
        transfer(slave, in.data(), answer, true);
    }
    stop = true;
    transfer(slave, out.data(), request, false);  // lets the peer see the stop
    peer.join();
    ::close(slave);
    ::close(master);
}
BENCHMARK(Echo)
    ->Args({18, 27})
    ->Args({23, 49})
    ->UseRealTime()
    ->MinTime(benchsmoke::pick(1.0, 0.001));

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    benchsmoke::initialize(&argc, argv);
    benchgoal::Collector runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchgoal::ratioAtMost("getBatteryStatus / its echo", runs.ms("GetBatteryStatus"),
                           runs.ms("Echo/18/27"), 2.0);
    benchgoal::ratioAtMost("readMemory, an exchange / its echo", runs.ms("ReadMemory428") / 36,
                           runs.ms("Echo/23/49"), 2.0);
    benchmark::Shutdown();
    dongleSlot().reset();
    return 0;
}
