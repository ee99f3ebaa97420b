// The measuring road as a host program sees it: the real Brevd on the
// simulated default (testing/simdefault), hosts of the C API
// (libMeasureLink, each in a process of its own: this program run with
// --client) on loopback. Each point's latency runs from the moment the later
// image of its pair reached the server (the image receiver took the
// camera's new-image event) to the host's measure callback, both on
// CLOCK_MONOTONIC, which the processes of one machine share. The server
// writes its stamps through its pair trace (TRACKER_PAIR_TRACE): a line per
// pair taken in and per measured point handed to the coder, in the order the
// server's main thread did them, so each point is its pair's.
//
// Each host's points are matched to the server's in order from the first
// one it got, and each must carry the coordinates the server traced: a point
// lost or duplicated breaks the match and is counted. The first second of
// each host's points (start-up) is left out of the latency figures, not of
// the counts.
//
// The reference: the same hosts, on the same settings, reading a plain
// loopback socket fed by a stand-in server (this program) that plays the
// handshake, then writes the same 36279 lines (the points the server traced,
// encoded by the server's own encoder) at the same frame rate to every host,
// stamping each just before its send.
//
// From the same run: the latency from the moment the later frame of the pair
// reached its camera's acquisition ring (the simulated SDK's ring, traced by
// camsim), the server's CPU per pair (the whole process: the cameras'
// rendering included), the CPU of the measuring road per point (pairing to
// the coder, the main thread's and the 2D workers'), the server's heap
// allocations (a counter preloaded into it) per pair and on the road, the
// shares of the pairing thread, of the simulator's clock thread (CPU and
// heap allocations a pair, from its deliveries to the rings) and of each
// camera's render (CPU a pair, traced at each lock), and what the server
// wrote (console and files) while the hosts measured (its rate judged on
// runs of 300 s: the first 106 s of a warm start carry two lines of the
// temperature check every 2 s).
//
// Runs: the default scenario (15 Hz) with one host as make run starts it,
// the simulated operator following (its measure act brings the reference
// frame and the fixture into view: 19 targets), then the same without the
// operator (the probe's 8 targets); a copy of it at frame-rate 60 with three
// hosts at once, without the operator (who would take a client's place).
// --seconds=N sets how long each host measures (default 20; the long run:
// --seconds=300); --only=15 runs the two rows at 15 Hz, --only=60 the
// other.

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "clients/measurelink/MeasureLink.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/StPacket.h"
#include "testing/ChildProcess.h"
#include "testing/SocketTestSupport.h"
#include "testing/simdefault/SimulatedServer.h"

namespace {

using Limit = std::chrono::milliseconds;
using testsupport::ChildProcess;
using testsupport::RawSocket;

std::int64_t monotonicNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Point {
    double p[3] = {0, 0, 0}, d[3] = {0, 0, 1};
};

// ---------------------------------------------------------------- the host

constexpr int kMaxPoints = 200000;
struct Got {
    std::int64_t at;
    double p[3];
};
// Plain storage: the library's thread may still call back while the
// process ends (the close is asynchronous), so nothing here is destroyed.
Got g_got[kMaxPoints];
std::atomic<int> g_count{0};
std::atomic<bool> g_recording{true};
std::atomic<int> g_connection{-1};

void onMeasure(double* p, double*, int)
{
    const std::int64_t at = monotonicNs();
    if (!g_recording.load(std::memory_order_relaxed)) return;
    const int i = g_count.load(std::memory_order_relaxed);
    if (i < kMaxPoints) g_got[i] = {at, {p[0], p[1], p[2]}};
    g_count.store(i + 1, std::memory_order_release);
}

void onConnection(bool up)
{
    g_connection = up ? 1 : 0;
}

// A host: connects through the library's settings, activates the simulated
// tip when asked, says "connected" on stdout, measures for `seconds` from its
// first point, then writes "ns x y z" per callback to `out`.
int host(const std::string& out, int seconds, bool activate)
{
    // Loaded here only: the library reads its settings when loaded.
    void* lib = ::dlopen(MEASURELINK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "host: %s\n", ::dlerror());
        return 1;
    }
    const auto call = [lib](const char* name) { return ::dlsym(lib, name); };
    reinterpret_cast<decltype(&initMeasureLink)>(call("initMeasureLink"))("MLL_1", "W");
    reinterpret_cast<decltype(&setMeasureCB)>(call("setMeasureCB"))(onMeasure);
    reinterpret_cast<decltype(&setConnectionCB)>(call("setConnectionCB"))(onConnection);
    reinterpret_cast<decltype(&openOmbrelConnection)>(call("openOmbrelConnection"))("OSP");
    const std::int64_t limit = monotonicNs() + 30000000000LL;
    while (g_connection != 1 && monotonicNs() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (g_connection != 1) {
        std::fprintf(stderr, "host: no connection\n");
        return 1;
    }
    if (activate)
        reinterpret_cast<decltype(&activateStylus)>(call("activateStylus"))(simdefault::kTipName,
                                                                            0.0, 0);
    std::printf("connected\n");
    std::fflush(stdout);
    // The server measures once its sensor and probe are set up: the time
    // counts from the first point.
    const std::int64_t firstLimit = monotonicNs() + 120000000000LL;
    while (g_count.load(std::memory_order_acquire) == 0 && monotonicNs() < firstLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    g_recording = false;
    const int n = std::min(g_count.load(std::memory_order_acquire), kMaxPoints);
    reinterpret_cast<decltype(&closeOmbrelConnection)>(call("closeOmbrelConnection"))();
    const std::int64_t closeLimit = monotonicNs() + 5000000000LL;
    while (g_connection == 1 && monotonicNs() < closeLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::FILE* f = std::fopen(out.c_str(), "w");
    if (!f) return 1;
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "%lld %.6f %.6f %.6f\n", static_cast<long long>(g_got[i].at), g_got[i].p[0],
                     g_got[i].p[1], g_got[i].p[2]);
    std::fclose(f);
    std::printf("written %d points\n", n);
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------- the bench

// The simulator's cost as the trace tells it at a pair: the clock thread's
// CPU and heap allocations at its latest delivery to a ring, and each
// ring's renders so far (their count and CPU).
struct Simulation {
    std::int64_t clockCpu = 0;  // ns
    long long clockHeap = 0;
    struct Renders {
        int count = 0;
        std::int64_t cpu = 0;  // ns
    };
    std::map<std::string, Renders> renders;
};

struct Stamped {
    std::int64_t arrival = 0, pairing = 0, sent = 0;
    std::int64_t ring = 0;       // the later frame's arrival in its ring; 0: unknown
    std::int64_t roadCpu = 0;    // ns, the main thread's and the workers', pairing to sent
    std::int64_t roadWorkers = 0;  // ns, the workers' part of it
    long long roadHeap = 0;      // heap allocations of the process, pairing to sent
    std::int64_t processCpu = 0; // the process's CPU at the pairing, ns
    long long heap = 0;          // the process's allocation count at the pairing
    std::int64_t mainCpu = 0;    // the pairing thread's CPU at the pairing, ns
    long long mainHeap = 0;      // its allocation count then
    std::shared_ptr<const Simulation> simulation;  // at the pairing
    Point point;
};

// The traced points, each with its pair's stamps; `orphans`: points with no
// pair line before them since the previous point.
std::vector<Stamped> readTrace(const std::string& path, int& pairs, int& orphans, double& seconds)
{
    std::vector<Stamped> out;
    std::ifstream in(path);
    std::string word;
    Stamped pair;
    std::int64_t pairThreadCpu = 0, pairWorkerCpu = 0;
    bool pending = false;
    pairs = orphans = 0;
    std::int64_t first = 0;
    // Each ring's latest frame arrival.
    std::map<std::string, std::int64_t> rings;
    Simulation simulation;
    std::string line;
    while (in >> word) {
        std::getline(in, line);
        std::istringstream fields(line);
        if (word == "ring") {
            std::string ring;
            long long t, cpu = 0, heap = 0;
            fields >> ring >> t >> cpu >> heap;
            rings[ring] = t;
            simulation.clockCpu = cpu;
            simulation.clockHeap = heap;
        } else if (word == "render") {
            std::string ring;
            long long cpu = 0;
            fields >> ring >> cpu;
            Simulation::Renders& r = simulation.renders[ring];
            ++r.count;
            r.cpu += cpu;
        } else if (word == "pair") {
            long long a, b, process, thread, workers, heap, threadHeap = 0;
            fields >> a >> b >> process >> thread >> workers >> heap >> threadHeap;
            pair = Stamped();
            pair.arrival = a;
            pair.pairing = b;
            pair.processCpu = process;
            pair.heap = heap;
            pair.mainCpu = thread;
            pair.mainHeap = threadHeap;
            pair.simulation = std::make_shared<const Simulation>(simulation);
            pairThreadCpu = thread;
            pairWorkerCpu = workers;
            // The later of the frames each ring took in before the pair's
            // event (within a second: rings of a camera started again are
            // left out).
            for (const auto& r : rings)
                if (r.second <= a && a - r.second < 1000000000LL)
                    pair.ring = std::max(pair.ring, r.second);
            pending = true;
            if (pairs++ == 0) first = a;
            seconds = (a - first) * 1e-9;
        } else if (word == "point") {
            long long t, thread, workers, heap;
            Stamped s = pair;
            fields >> t >> s.point.p[0] >> s.point.p[1] >> s.point.p[2] >> s.point.d[0] >>
                s.point.d[1] >> s.point.d[2] >> thread >> workers >> heap;
            s.sent = t;
            if (!pending) {
                ++orphans;
                s.ring = 0;
            }
            s.roadCpu = (thread - pairThreadCpu) + (workers - pairWorkerCpu);
            s.roadWorkers = workers - pairWorkerCpu;
            s.roadHeap = heap - pair.heap;
            pending = false;
            out.push_back(s);
        }
    }
    return out;
}

std::vector<Got> readHost(const std::string& path)
{
    std::vector<Got> out;
    std::ifstream in(path);
    long long t;
    Got g{};
    while (in >> t >> g.p[0] >> g.p[1] >> g.p[2]) {
        g.at = t;
        out.push_back(g);
    }
    return out;
}

// The wire keeps 5 decimals.
bool same(const double* a, const double* b)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > 2e-5) return false;
    return true;
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t i =
        std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5));
    return v[i];
}

struct Match {
    int received = 0, matched = 0, broken = 0, start = 0, sentInWindow = 0;
    int firstWarm = -1, lastWarm = -1;  // sent points matched after the warm-up
    std::vector<double> latency, queue, road, delivery, fromRing;  // ms
    std::vector<std::string> breaks;                               // the first few
};

// Matches a host's callbacks to the sent points in order, from the last sent
// point before the first callback that carries its coordinates.
Match match(const std::vector<Stamped>& sent, const std::vector<Got>& got)
{
    Match m;
    m.received = static_cast<int>(got.size());
    if (got.empty()) return m;
    int start = -1;
    for (int j = 0; j < static_cast<int>(sent.size()); ++j)
        if (sent[j].sent <= got[0].at && same(sent[j].point.p, got[0].p)) start = j;
    if (start < 0) {
        m.broken = m.received;
        return m;
    }
    const std::int64_t warmEnd = got[0].at + 1000000000LL;
    std::size_t j = static_cast<std::size_t>(start);
    for (const Got& g : got) {
        if (j < sent.size() && same(sent[j].point.p, g.p) && sent[j].sent <= g.at) {
            ++m.matched;
            const Stamped& s = sent[j];
            if (g.at >= warmEnd) {
                const double ms = 1e-6;
                m.latency.push_back((g.at - (s.arrival ? s.arrival : s.sent)) * ms);
                if (s.arrival) {
                    m.queue.push_back((s.pairing - s.arrival) * ms);
                    m.road.push_back((s.sent - s.pairing) * ms);
                }
                m.delivery.push_back((g.at - s.sent) * ms);
                if (s.ring) m.fromRing.push_back((g.at - s.ring) * ms);
                if (m.firstWarm < 0) m.firstWarm = static_cast<int>(j);
                m.lastWarm = static_cast<int>(j);
            }
            ++j;
            continue;
        }
        // Out of step: a point lost (the next sent ones) or repeated (an
        // earlier one); resynchronise on the nearest sent point that fits.
        ++m.broken;
        if (m.breaks.size() < 4) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "callback %d: (%.5f %.5f %.5f) where sent point %zu"
                          " was (%.5f %.5f %.5f), sent %.3f ms before",
                          m.matched + m.broken - 1, g.p[0], g.p[1], g.p[2], j - start,
                          j < sent.size() ? sent[j].point.p[0] : 0.0,
                          j < sent.size() ? sent[j].point.p[1] : 0.0,
                          j < sent.size() ? sent[j].point.p[2] : 0.0,
                          j < sent.size() ? (g.at - sent[j].sent) * 1e-6 : 0.0);
            m.breaks.push_back(text);
        }
        std::size_t best = sent.size();
        for (std::size_t k = j > 3 ? j - 3 : 0; k < std::min(sent.size(), j + 8); ++k)
            if (same(sent[k].point.p, g.p)) {
                best = k;
                break;
            }
        if (best < sent.size()) j = best + 1;
    }
    m.start = start;
    m.sentInWindow = static_cast<int>(j) - start;
    return m;
}

void printMatch(const char* who, const Match& m)
{
    std::printf(
        "    %-22s %6d points, %d matched, %d out of step, %d sent while it listened:"
        " %s\n",
        who, m.received, m.matched, m.broken, m.sentInWindow,
        m.broken == 0 && m.matched == m.sentInWindow ? "none lost or duplicated"
                                                     : "LOST OR DUPLICATED");
    for (const std::string& b : m.breaks)
        std::printf("    %-22s out of step at %s\n", "", b.c_str());
    std::printf("    %-22s latency median %.2f ms, p99 %.2f ms, max %.2f ms\n", "",
                percentile(m.latency, 0.5), percentile(m.latency, 0.99),
                percentile(m.latency, 1.0));
    if (!m.fromRing.empty())
        std::printf("    %-22s from the frame's arrival in its ring: median %.2f ms, p99 %.2f ms\n",
                    "", percentile(m.fromRing, 0.5), percentile(m.fromRing, 0.99));
    if (!m.queue.empty())
        std::printf(
            "    %-22s of which: event to pairing %.2f ms, pairing to the coder %.2f ms"
            " (p99 %.2f), coder to callback %.2f ms (p99 %.2f) (medians)\n",
            "", percentile(m.queue, 0.5), percentile(m.road, 0.5), percentile(m.road, 0.99),
            percentile(m.delivery, 0.5), percentile(m.delivery, 0.99));
}

// The threads' shares between two pairs: the pairing (main) thread's, the
// simulator's clock thread's (which delivers the frames and runs the
// timers, the operator's among them) and each camera's renders.
void printSimulation(const std::string& name, const Stamped& a, const Stamped& b, int pairs)
{
    const double main = (b.mainCpu - a.mainCpu) * 1e-6 / pairs;
    std::printf("  Brevd's main thread (pairing): %.3f ms of CPU a pair", main);
    if (b.heap > 0)
        std::printf(", %.1f heap allocations a pair", double(b.mainHeap - a.mainHeap) / pairs);
    std::printf("\n");
    if (!a.simulation || !b.simulation) return;
    const Simulation &sa = *a.simulation, &sb = *b.simulation;
    if (sb.clockCpu > 0) {
        const double clock = (sb.clockCpu - sa.clockCpu) * 1e-6 / pairs;
        const double heap = double(sb.clockHeap - sa.clockHeap) / pairs;
        std::printf(
            "  the simulator's clock thread: %.3f ms of CPU a pair (goal <= 0.2: %s)", clock,
            clock <= 0.2 ? "met" : "NOT met");
        if (b.heap > 0)
            std::printf(", %.2f heap allocations a pair (goal 0: %s)", heap,
                        heap == 0 ? "met" : "NOT met");
        std::printf("\n");
        benchgoal::atMost(name + ": the simulator's clock thread, CPU a pair", clock, 0.2, 3, "ms");
        if (b.heap > 0)
            benchgoal::atMost(name + ": the simulator's clock thread, heap allocations a pair", heap,
                              0.0, 2);
    }
    int camera = 0;
    for (const auto& r : sb.renders) {
        const auto was = sa.renders.find(r.first);
        const Simulation::Renders before =
            was == sa.renders.end() ? Simulation::Renders() : was->second;
        const int n = r.second.count - before.count;
        if (n <= 0) continue;
        const double perPair = (r.second.cpu - before.cpu) * 1e-6 / pairs;
        std::printf(
            "  camera %d's render: %.3f ms of CPU a pair (goal <= 0.7: %s), %d frames rendered"
            " (%.3f ms each)\n",
            camera, perPair, perPair <= 0.7 ? "met" : "NOT met", n,
            (r.second.cpu - before.cpu) * 1e-6 / n);
        benchgoal::atMost(name + ": camera " + std::to_string(camera) + "'s render, CPU a pair",
                          perPair, 0.7, 3, "ms");
        ++camera;
    }
}

std::string self()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::vector<std::unique_ptr<ChildProcess>> startHosts(int n, const std::string& dir, int seconds,
                                                      bool activate,
                                                      const std::map<std::string, std::string>& env)
{
    std::vector<std::unique_ptr<ChildProcess>> hosts;
    for (int i = 0; i < n; ++i)
        hosts.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{self(), "--client", dir + "/host" + std::to_string(i) + ".txt",
                                     std::to_string(seconds), activate && i == 0 ? "1" : "0"},
            env));
    return hosts;
}

bool waitConnected(std::vector<std::unique_ptr<ChildProcess>>& hosts)
{
    for (auto& h : hosts) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (h->output(Limit(20)).find("connected") == std::string::npos) {
            if (!h->running() || std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "a host did not connect:\n%s\n", h->output().c_str());
                return false;
            }
        }
    }
    return true;
}

// Waits for the hosts' end; meanwhile reads what the server writes, so that
// it never waits on a full pipe.
bool waitHosts(std::vector<std::unique_ptr<ChildProcess>>& hosts, int seconds,
               ChildProcess* server = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 150);
    for (bool running = true; running && std::chrono::steady_clock::now() < deadline;) {
        running = false;
        for (auto& h : hosts) {
            h->output(Limit(0));
            running = running || h->running();
        }
        if (server)
            server->output(Limit(20));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A host that wrote its points and then failed (at its exit) is told,
    // and its points are kept.
    bool ok = true;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const int code = hosts[i]->waitExit(Limit(1000));
        if (code == 0) continue;
        const std::string& said = hosts[i]->output();
        std::printf("  host %zu ended with code %d after %s:\n%s", i, code,
                    said.find("written") != std::string::npos ? "writing its points" : "a failure",
                    said.c_str());
        ok = ok && said.find("written") != std::string::npos;
    }
    return ok;
}

std::string wire(const Point& p)
{
    oadi::StPacket packet(oisa::kMeasuredPointMsgId);
    oisa::encodeMeasuredPoint(packet, p.p, p.d, OAData::Tracking);
    std::string out;
    ows::packetToStream(packet, out);
    return out;
}

// Reads from `s` until `text` has come; false at the deadline or the close.
bool readUntil(RawSocket& s, std::string& seen, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        seen += s.receive(65536, Limit(100));
    }
    return true;
}

// The stand-in on `port`: the handshake with each of `hosts`, then `points`
// one frame period apart to every host (the hosts in the order they
// connected), each stamped once before its first send, as the server's
// trace stamps a point before its coder writes it to every connection.
bool standIn(unsigned short port, std::vector<std::unique_ptr<ChildProcess>>& hosts,
             const std::vector<Stamped>& points, double rate, std::vector<Stamped>& sent)
{
    RawSocket listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int one = 1;
    ::setsockopt(listening.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(listening.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listening.fd(), 8) != 0) {
        std::fprintf(stderr, "stand-in: cannot listen on %u\n", port);
        return false;
    }
    std::vector<RawSocket> conns;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        RawSocket c = listening.accept(Limit(30000));
        if (!c.valid()) {
            std::fprintf(stderr, "stand-in: host %zu did not connect within 30 s\n", i);
            return false;
        }
        c.setNoDelay();
        std::string seen;
        if (!readUntil(c, seen, ">\r\n") || !c.sendAll("<17,true,0>\r\n") ||
            !readUntil(c, seen, "<53>\r\n") || !c.sendAll("<58,1,T1,3.00000,false,true>\r\n")) {
            std::fprintf(stderr, "stand-in: handshake with host %zu failed after \"%s\"\n", i,
                         seen.c_str());
            return false;
        }
        conns.push_back(std::move(c));
    }
    if (!waitConnected(hosts)) return false;
    sent.clear();
    std::vector<std::string> lines;
    for (const Stamped& s : points) lines.push_back(wire(s.point));
    const std::int64_t period = static_cast<std::int64_t>(1e9 / rate);
    std::int64_t next = monotonicNs() + period;
    for (std::size_t i = 0; i < lines.size(); ++i, next += period) {
        timespec t{static_cast<time_t>(next / 1000000000), static_cast<long>(next % 1000000000)};
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
        Stamped s = points[i];
        s.arrival = s.pairing = s.ring = 0;
        s.sent = monotonicNs();
        sent.push_back(s);
        for (std::size_t c = 0; c < conns.size(); ++c) {
            conns[c].sendAll(lines[i]);
            conns[c].receive(65536, Limit(0));  // whatever the host said meanwhile
        }
    }
    return true;
}

// The size of every file under `dir`.
std::map<std::string, std::uintmax_t> filesUnder(const std::string& dir)
{
    namespace bfs = boost::filesystem;
    std::map<std::string, std::uintmax_t> out;
    boost::system::error_code e;
    for (bfs::recursive_directory_iterator it(dir, e), end; !e && it != end; it.increment(e))
        if (bfs::is_regular_file(it->path(), e)) out[it->path().string()] = bfs::file_size(it->path(), e);
    return out;
}

// Bytes the files grew by from `before` to `after`; with `show`, each file
// that grew.
double grownBytes(const std::map<std::string, std::uintmax_t>& before,
                  const std::map<std::string, std::uintmax_t>& after, bool show)
{
    double n = 0;
    for (const auto& f : after) {
        const auto was = before.find(f.first);
        const double grown = double(f.second) - (was == before.end() ? 0.0 : double(was->second));
        if (grown == 0) continue;
        n += grown;
        if (show) std::fprintf(stderr, "written: %+.0f bytes to %s\n", grown, f.first.c_str());
    }
    return n;
}

struct TraceFile {
    explicit TraceFile(const std::string& work)
    {
        static int made = 0;
        const bool shm = ::access("/dev/shm", W_OK) == 0;
        path = shm ? "/dev/shm/end-to-end-trace-" + std::to_string(::getpid()) + "-" +
                         std::to_string(++made) + ".txt"
                   : work + "/trace.txt";
    }
    ~TraceFile() { ::unlink(path.c_str()); }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    std::string path;
};

struct Run {
    const char* name;
    double rate;
    int hosts;
    // The simulated operator follows the server (as make run starts it): in
    // its measure act the reference frame and the fixture stand in view
    // beside the probe.
    bool followed;
};

bool run(const Run& r, int seconds, const char* buildSim, const char* scenarioPath)
{
    testsupport::TempDir work("end-to-end");
    std::string scenario = scenarioPath, simDir = buildSim;
    if (r.rate != 15) {
        std::ifstream in(scenarioPath);
        std::ostringstream text;
        std::string line;
        while (std::getline(in, line))
            text << (line.compare(0, 11, "frame-rate ") == 0
                         ? "frame-rate " + std::to_string(int(r.rate))
                         : line)
                 << "\n";
        scenario = work / "scenario.txt";
        std::ofstream(scenario) << text.str();
        // The head's packet size follows the frame rate: the default's files
        // of the copy.
        simDir = work / "sim";
        ChildProcess files({SIM_DEFAULT_FILES_PROGRAM, scenario, simDir});
        if (files.waitExit() != 0) {
            std::fprintf(stderr, "%s\n", files.output().c_str());
            return false;
        }
    }
    // The trace on a memory file system where there is one: its writes are
    // the bench's, not the server's, and cost less there on the threads
    // measured.
    const TraceFile traceFile(work.path.string());
    const std::string& trace = traceFile.path;
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, scenario, simDir});
    sim.followed = r.followed;
    ::setenv("TRACKER_PAIR_TRACE", trace.c_str(), 1);
    ::setenv("LD_PRELOAD", HEAP_COUNT_LIBRARY, 1);
    const bool started = sim.start();
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("TRACKER_PAIR_TRACE");
    if (!started) {
        std::fprintf(stderr, "Brevd did not start:\n%s\n",
                     sim.server ? sim.server->output().c_str() : "");
        return false;
    }
    const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", sim.env["XDG_DATA_HOME"]}};

    auto hosts = startHosts(r.hosts, work.path.string(), seconds, true, env);
    if (!waitConnected(hosts)) return false;
    // What the server writes while the hosts measure, from a second after
    // its first point (its start-up files left out): its console and its
    // files (the trace is the bench's, in another folder).
    const std::int64_t firstLimit = monotonicNs() + 120000000000LL;
    while (monotonicNs() < firstLimit) {
        std::ifstream in(trace);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("point ") != std::string::npos) break;
        sim.server->output(Limit(20));
    }
    for (int i = 0; i < 50; ++i) sim.server->output(Limit(20));
    const std::size_t consoleBefore = sim.server->output(Limit(0)).size();
    const auto filesBefore = filesUnder(sim.dir.path.string());
    const std::int64_t writtenFrom = monotonicNs();
    if (!waitHosts(hosts, seconds, sim.server.get())) return false;
    const double writtenSeconds = (monotonicNs() - writtenFrom) * 1e-9;
    const double written =
        double(sim.server->output(Limit(0)).size() - consoleBefore) +
        grownBytes(filesBefore, filesUnder(sim.dir.path.string()),
                   std::getenv("END_TO_END_VERBOSE") != nullptr);
    sim.server->terminate();
    sim.server->waitExit(Limit(20000));
    int pairs = 0, orphans = 0;
    double span = 0;
    const std::vector<Stamped> traced = readTrace(trace, pairs, orphans, span);
    if (std::getenv("END_TO_END_VERBOSE"))
        std::fprintf(stderr, "the server said:\n%s\n", sim.server->output().c_str());
    if (traced.empty()) {
        std::fprintf(stderr, "no point traced; the server said:\n%s\n",
                     sim.server->output().c_str());
        return false;
    }
    std::vector<Match> road;
    for (int i = 0; i < r.hosts; ++i)
        road.push_back(match(traced, readHost(work / ("host" + std::to_string(i) + ".txt"))));

    // The reference: the same hosts against the stand-in on the server's
    // port, with the points that the hosts received.
    const std::vector<Stamped> replay(traced.begin() + road[0].start,
                                      traced.begin() + road[0].start + road[0].sentInWindow);
    boost::filesystem::create_directories(work / "ref");
    auto refHosts = startHosts(r.hosts, work / "ref", seconds + 2, false, env);
    std::vector<Stamped> refSent;
    if (!standIn(sim.port, refHosts, replay, r.rate, refSent) || !waitHosts(refHosts, seconds + 2))
        return false;
    std::vector<Match> ref;
    for (int i = 0; i < r.hosts; ++i)
        ref.push_back(match(refSent, readHost(work / ("ref/host" + std::to_string(i) + ".txt"))));

    std::printf("\n%s: %d host(s) for %d s, %g Hz\n", r.name, r.hosts, seconds, r.rate);
    std::printf(
        "  Brevd: %d pairs taken in over %.1f s (%.1f a second), %zu points traced (%d with"
        " no pair)\n",
        pairs, span, span > 0 ? (pairs - 1) / span : 0.0, traced.size(), orphans);
    bool met = true;
    std::vector<double> all, fromRing;
    for (int i = 0; i < r.hosts; ++i) {
        const std::string who = "host " + std::to_string(i);
        printMatch(who.c_str(), road[i]);
        all.insert(all.end(), road[i].latency.begin(), road[i].latency.end());
        fromRing.insert(fromRing.end(), road[i].fromRing.begin(), road[i].fromRing.end());
        met = met && road[i].broken == 0 && road[i].matched == road[i].sentInWindow &&
              road[i].matched > 0;
    }
    const double median = percentile(all, 0.5), p99 = percentile(all, 0.99);
    // The server's CPU and allocations from the first to the last point host
    // 0 measured after its warm-up.
    const Match& h0 = road[0];
    if (h0.firstWarm >= 0 && h0.lastWarm > h0.firstWarm) {
        const Stamped &a = traced[h0.firstWarm], &b = traced[h0.lastWarm];
        int pairsBetween = 0;
        for (int k = h0.firstWarm + 1; k <= h0.lastWarm; ++k)
            pairsBetween += traced[k].pairing != traced[k - 1].pairing;
        std::vector<double> roadCpu, roadHeap, roadMain, roadWorkers;
        for (int k = h0.firstWarm; k <= h0.lastWarm; ++k) {
            roadCpu.push_back(traced[k].roadCpu * 1e-6);
            roadWorkers.push_back(traced[k].roadWorkers * 1e-6);
            roadMain.push_back((traced[k].roadCpu - traced[k].roadWorkers) * 1e-6);
            roadHeap.push_back(double(traced[k].roadHeap));
        }
        if (pairsBetween > 0) {
            const double cpu = (b.processCpu - a.processCpu) * 1e-6 / pairsBetween;
            std::printf(
                "  Brevd's CPU: %.2f ms a pair for the whole process (the cameras' rendering"
                " included; %.0f%% of a core); the road, pairing to the coder, main thread and"
                " workers: median %.3f ms (goal <= 1.67: %s), p99 %.3f ms\n",
                cpu, 100.0 * cpu * r.rate / 1000.0, percentile(roadCpu, 0.5),
                percentile(roadCpu, 0.5) <= 1.67 ? "met" : "NOT met", percentile(roadCpu, 0.99));
            benchgoal::atMost(std::string(r.name) + ": Brevd's road CPU a pair, median",
                              percentile(roadCpu, 0.5), 1.67, 3, "ms");
            std::printf("    of which the main thread: median %.3f ms; the workers: median %.3f ms\n",
                        percentile(roadMain, 0.5), percentile(roadWorkers, 0.5));
            if (b.heap > 0) {
                const double perPair = double(b.heap - a.heap) / pairsBetween;
                std::printf(
                    "  Brevd's heap allocations: %.1f a pair for the whole process (goal <= 60:"
                    " %s); pairing to the coder (every thread meanwhile): median %.0f (goal <= 50:"
                    " %s)\n",
                    perPair, perPair <= 60 ? "met" : "NOT met", percentile(roadHeap, 0.5),
                    percentile(roadHeap, 0.5) <= 50 ? "met" : "NOT met");
                benchgoal::atMost(std::string(r.name) + ": Brevd's heap allocations a pair, whole process",
                                  perPair, 60.0, 1);
                benchgoal::atMost(std::string(r.name) + ": Brevd's road heap allocations, median",
                                  percentile(roadHeap, 0.5), 50.0, 0);
            }
            printSimulation(r.name, a, b, pairsBetween);
        }
    }
    // A warm start's temperature check writes two lines every 2 s for its
    // first 106 s: a shorter window is no hour's rate, and is not judged.
    if (writtenSeconds > 0)
        std::printf("  Brevd wrote %.0f bytes (console and files) in %.1f s of measuring: %.2f MB an"
                    " hour (goal < 1: %s)\n",
                    written, writtenSeconds, written / writtenSeconds * 3600 / 1e6,
                    writtenSeconds < 290 ? "judged on runs of 300 s, past the start's lines"
                    : written / writtenSeconds * 3600 < 1e6 ? "met"
                                                             : "NOT met");
    if (writtenSeconds >= 290)
        benchgoal::below(std::string(r.name) + ": Brevd's writing an hour",
                         written / writtenSeconds * 3600 / 1e6, 1.0, 2, "MB");
    std::printf(
        "  reference (the same hosts, a stand-in writing the same lines on a plain socket):\n");
    std::vector<double> refAll;
    for (int i = 0; i < r.hosts; ++i) {
        const std::string who = "host " + std::to_string(i);
        printMatch(who.c_str(), ref[i]);
        refAll.insert(refAll.end(), ref[i].latency.begin(), ref[i].latency.end());
    }
    std::printf(
        "  road, from the later image: median %.2f ms (goal <= 1.5: %s), p99 %.2f ms (goal <= 2.5:"
        " %s), %s; reference median %.2f ms, p99 %.2f ms\n",
        median, median <= 1.5 ? "met" : "NOT met", p99, p99 <= 2.5 ? "met" : "NOT met",
        met ? "no point lost or duplicated: met" : "points lost or duplicated: NOT met",
        percentile(refAll, 0.5), percentile(refAll, 0.99));
    benchgoal::atMost(std::string(r.name) + ": road latency from the later image, median", median, 1.5, 2, "ms");
    benchgoal::atMost(std::string(r.name) + ": road latency from the later image, p99", p99, 2.5, 2, "ms");
    benchgoal::row(std::string(r.name) + ": points lost or duplicated", met ? "none" : "some",
                   "none", met);
    if (!fromRing.empty()) {
        std::printf(
            "  road, from the frame's arrival in its ring: median %.2f ms (goal <= 3: %s), p99 %.2f"
            " ms (goal <= 5: %s)\n",
            percentile(fromRing, 0.5), percentile(fromRing, 0.5) <= 3 ? "met" : "NOT met",
            percentile(fromRing, 0.99), percentile(fromRing, 0.99) <= 5 ? "met" : "NOT met");
        benchgoal::atMost(std::string(r.name) + ": road latency from the ring, median",
                          percentile(fromRing, 0.5), 3.0, 2, "ms");
        benchgoal::atMost(std::string(r.name) + ": road latency from the ring, p99",
                          percentile(fromRing, 0.99), 5.0, 2, "ms");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--client") == 0)
        return host(argv[2], std::atoi(argv[3]), std::strcmp(argv[4], "1") == 0);
    // A smoke run takes the simulated default alone.
    int seconds = benchsmoke::pick(20, 2), only = benchsmoke::pick(0, 15);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atoi(argv[i] + 10);
        else if (std::strncmp(argv[i], "--only=", 7) == 0)
            only = std::atoi(argv[i] + 7);
        else {
            std::fprintf(stderr, "usage: %s [--seconds=N] [--only=15|60|3]\n"
                         "  --only=3: three hosts at 15 Hz, the simulated operator following\n", argv[0]);
            return 2;
        }
    }
    std::printf(
        "end to end: the later image of a pair taken in by Brevd (simulated default) to the\n"
        "measure callback of libMeasureLink hosts on loopback (CLOCK_MONOTONIC); the first\n"
        "second of each host left out of the latencies\n");
    bool ok = true;
    if (only == 0 || only == 15) {
        ok = run({"the simulated default as make run starts it, the simulated operator following"
                  " (19 targets in view in its measure act)",
                  15, 1, true},
                 seconds, SIM_DEFAULT_DIR, SIM_DEFAULT_SCENARIO) &&
             ok;
        ok = run({"the simulated default without the operator (the probe's 8 targets)", 15, 1,
                  false},
                 seconds, SIM_DEFAULT_DIR, SIM_DEFAULT_SCENARIO) &&
             ok;
    }
    // Three hosts on make run's scene, the operator following from the
    // server's sends without a client's place (on request only: its goal is
    // judged on runs of 300 s).
    if (only == 3)
        ok = run({"the simulated default as make run starts it, the simulated operator following,"
                  " three hosts",
                  15, 3, true},
                 seconds, SIM_DEFAULT_DIR, SIM_DEFAULT_SCENARIO) &&
             ok;
    if (only == 0 || only == 60)
        ok = run({"its copy at frame-rate 60, without the operator (8 targets)", 60, 3, false},
                 seconds, SIM_DEFAULT_DIR, SIM_DEFAULT_SCENARIO) &&
             ok;
    return ok ? 0 : 1;
}
