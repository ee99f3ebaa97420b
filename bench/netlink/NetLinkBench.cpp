// The message transport on 127.0.0.1 in one process, against a plain socket
// echo on the same loopback.
//
// Transport: an OwadServer on a server thread that pumps its window (and
// watches its sockets itself), an OwadClient on the benchmark thread that
// pumps the client's window and, as the C API's client thread does, reads its
// socket itself.
// - Round trip: a 2-argument request (like message 8) to the server, whose
//   coder answers at once with a 2-argument packet (like message 17), door to
//   door: from the client coder's send to the client coder's decoding.
// - Streaming: measured points (id 36279, six doubles with 5 decimals and the
//   probe mode, as the measurement service writes them) sent as fast as the
//   client delivers them: the client asks for 64 more each time it has
//   delivered 64, with 128 on the way, so its queue of 128 never overflows.
// - Coder streaming: the same stream through the measurement service's
//   coders: DetectorForUDoorCoder::onMeasure on the server, decoded by
//   UforDetectorDoorCoder into a counting DetectorToUCB on the client; in
//   turn with the transport's stream, bursts of 4096 points each, and
//   compared with the transport's rate in those same turns.
// - Paced: 1000 points per second for 3 s, no flow control: how many the
//   client's coder did not get.
// Reference (best settings: TCP_NODELAY on both ends, no logging): a server
// thread with a blocking socket that writes back what it reads; the client
// writes a line of the request's length and reads it back (round trip); or
// the same measured-point lines streamed by the server thread with the
// transport's window (64 lines a request, two windows on the way), each line
// parsed by the client into its id and argument texts (lines per second).
// The transport's loggers are at WARN, the deployed level, into a null
// appender. The program prints the medians, the rates and both ratios.

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <algorithm>
#include <atomic>
#include <boost/make_shared.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "comm/doortalk/DetectorForUDoorCoder.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/netlink/OwadClient.h"
#include "comm/netlink/OwadServer.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/Coder.h"
#include "comm/oadi/StPacket.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "platform/win/Winsock.h"
#include "testing/SocketEcho.h"
#include "testing/SocketTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::RawSocket;

const int kRequestId = 8;
const int kAnswerId = 17;
const int kMoreId = 2;
const int kPacedId = 3;
const int kPointId = 36279;
const int kWindow = 64;

oadi::StPacket request()
{
    oadi::StPacket p(kRequestId);
    p.addArg(std::string("BenchClient"));
    p.addArg(std::string("1.0.0"));
    return p;
}

oadi::StPacket answer()
{
    oadi::StPacket p(kAnswerId);
    p.addArg(0);
    p.addArg(std::string("BenchServer"));
    return p;
}

void pointValues(int i, double* values)
{
    const double x = 100.0 + i * 0.001;
    const double v[6] = {x, -250.5 + x * 0.5, 1500.25 - x, 0.57735, -0.57735, 0.57735};
    std::copy(v, v + 6, values);
}

oadi::StPacket point(int i)
{
    oadi::StPacket p(kPointId);
    double values[6];
    pointValues(i, values);
    for (const double v : values) p.addArg(v, 5);
    p.addArg(i % 3);
    return p;
}

std::string wire(const oadi::StPacket& p)
{
    std::string text;
    ows::packetToStream(p, text);
    return text;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

struct Results {
    double echoRoundTripUs = 0;
    double doorRoundTripUs = 0;
    double echoLinesPerS = 0;
    double doorPacketsPerS = 0;
    double coderPointsPerS = 0;
    double inTurnPacketsPerS = 0;  // the transport's, in turn with the coders'
    long pacedSent = 0;
    long pacedDelivered = 0;
} g_results;

// --- the transport ---------------------------------------------------------

// The server's coder: answers requests at once, streams points on demand.
class ServerCoder : public oadi::Coder {
public:
    ServerCoder(ows::OwadServer& server, boost::shared_ptr<oisa::DetectorForUDoorCoder> detector)
        : _server(server), _detector(std::move(detector))
    {
        handle(kRequestId);
        handle(kMoreId);
        handle(kPacedId);
    }
    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override
    {
        switch (packet.getMsgId()) {
            case kRequestId:
                _server.markIdentified(sockId, "bench", "1");
                sendPacket(_answer, sockId);
                break;
            case kMoreId:
                if (_detector) {
                    _detector->reserveDestSockId(sockId);
                    for (int i = 0; i < kWindow; ++i) {
                        const int k = static_cast<int>(_next++ % 1000);
                        double values[6];
                        pointValues(k, values);
                        _detector->onMeasure(values, values + 3,
                                             static_cast<OAData::ProbeMode>(k % 3));
                    }
                    break;
                }
                for (int i = 0; i < kWindow; ++i)
                    sendPacket(_points[_next++ % _points.size()], sockId);
                break;
            case kPacedId:
                _pacedTo = sockId;
                _pacedCount = std::stoi(packet.getListArgs()->front());
                _pacedStart = Clock::now();
                _pacedSent = 0;
                break;
        }
    }
    // The paced points due by now.
    void sendDue()
    {
        if (_pacedSent >= _pacedCount) return;
        const auto due =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - _pacedStart)
                .count() +
            1;
        while (_pacedSent < _pacedCount && _pacedSent < due)
            sendPacket(_points[_pacedSent++ % _points.size()], _pacedTo);
    }
    bool pacing() const { return _pacedSent < _pacedCount; }

private:
    ows::OwadServer& _server;
    boost::shared_ptr<oisa::DetectorForUDoorCoder> _detector;
    const oadi::StPacket _answer = answer();
    std::vector<oadi::StPacket> _points = [] {
        std::vector<oadi::StPacket> v;
        for (int i = 0; i < 1000; ++i) v.push_back(point(i));
        return v;
    }();
    std::size_t _next = 0;
    unsigned int _pacedTo = 0;
    long _pacedCount = 0;
    long _pacedSent = 0;
    Clock::time_point _pacedStart;
};

// The client's coder: counts what it decodes; with the service coders, the
// points are theirs.
class ClientCoder : public oadi::Coder {
public:
    explicit ClientCoder(bool points)
    {
        handle(kAnswerId);
        if (points) handle(kPointId);
    }
    void receivePacket(const oadi::StPacket& packet, unsigned int) override
    {
        if (packet.getMsgId() == kAnswerId) {
            ++answers;
        } else {
            ++points;
            if (afterPoint) afterPoint();
        }
    }
    long answers = 0;
    long points = 0;
    // Called after each point counted (the flow control of streaming).
    std::function<void()> afterPoint;
};

// The measurement service's events handler on the client: counts points.
class CountingDetector : public oisa::DetectorToUCB {
public:
    explicit CountingDetector(ClientCoder& coder) : _coder(coder) {}
    void onMeasure(double*, double*, OAData::ProbeMode) override
    {
        ++_coder.points;
        if (_coder.afterPoint) _coder.afterPoint();
    }

private:
    ClientCoder& _coder;
};

class TransportRig {
public:
    explicit TransportRig(bool coders = false)
        : _coders(coders), _coder(boost::make_shared<ClientCoder>(!coders))
    {
        // The client's thread watches its own sockets, as the C API's does.
        win::watchSocketsOnThisThread();
        _thread = std::thread([this] { serve(); });
        win::WaitForSingleObject(_ready, win::INFINITE);
        _client->addCoder(_coder, _client, -1);
        if (_coders) {
            _detector->setCallback(boost::make_shared<CountingDetector>(*_coder));
            _client->addCoder(_detector, _client, -1);
        }
        _client->start("127.0.0.1", _port);
        oadi::StPacket hello = request();
        _coder->sendPacket(hello, oadi::Coder::kNoDestination);
        pumpUntil([&] { return _coder->answers > 0; });
    }
    ~TransportRig()
    {
        _client->removeAllCoders();
        _client.reset();
        win::PostThreadMessage(_serverThread, win::WM_QUIT, 0, 0);
        _stop = true;
        _thread.join();
        win::CloseHandle(_ready);
    }

    ClientCoder& coder() { return *_coder; }
    void send(const oadi::StPacket& p) { _coder->sendPacket(p, oadi::Coder::kNoDestination); }

    // Dispatches the client window's messages until done() holds.
    template <class Done>
    bool pumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto deadline = Clock::now() + limit;
        win::MSG msg;
        while (!done()) {
            if (Clock::now() > deadline) return false;
            if (win::MsgWaitForMultipleObjects(0, nullptr, 0, 100, win::QS_ALLINPUT) ==
                win::WAIT_TIMEOUT)
                continue;
            while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE))
                win::DispatchMessage(&msg);
        }
        return true;
    }

private:
    void serve()
    {
        _serverThread = win::GetCurrentThreadId();
        // A message-loop thread of its own (not a GUI thread): it watches its
        // sockets itself, as the client's receive thread does.
        win::watchSocketsOnThisThread();
        auto server = boost::make_shared<ows::OwadServer>();
        auto detector =
            _coders ? boost::make_shared<oisa::DetectorForUDoorCoder>() : nullptr;
        auto coder = boost::make_shared<ServerCoder>(*server, detector);
        server->addCoder(coder, server, -1);
        if (detector) server->addCoder(detector, server, -1);
        server->setListenAddress("127.0.0.1");
        server->start(0);
        _port = server->getLocalPort();
        win::SetEvent(_ready);
        win::MSG msg;
        for (bool running = true; running && !_stop;) {
            win::MsgWaitForMultipleObjects(0, nullptr, 0, coder->pacing() ? 1 : 100,
                                           win::QS_ALLINPUT);
            while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
                if (msg.message == win::WM_QUIT) running = false;
                win::DispatchMessage(&msg);
            }
            coder->sendDue();
        }
        server->stop();
        server->removeAllCoders();
    }

    const bool _coders;
    win::HANDLE _ready = win::CreateEvent(true, false);
    std::atomic<bool> _stop{false};
    std::atomic<win::DWORD> _serverThread{0};
    unsigned short _port = 0;
    std::thread _thread;
    boost::shared_ptr<ows::OwadClient> _client = boost::make_shared<ows::OwadClient>();
    boost::shared_ptr<ClientCoder> _coder;
    boost::shared_ptr<oisa::UforDetectorDoorCoder> _detector =
        boost::make_shared<oisa::UforDetectorDoorCoder>();
};

// Made by the first benchmark that needs it, ended before main returns.
std::unique_ptr<TransportRig> g_transport;

TransportRig& transport()
{
    if (!g_transport) g_transport = std::make_unique<TransportRig>();
    return *g_transport;
}

// The rig whose points go through the measurement service's coders.
std::unique_ptr<TransportRig> g_coderTransport;

TransportRig& coderTransport()
{
    if (!g_coderTransport) g_coderTransport = std::make_unique<TransportRig>(true);
    return *g_coderTransport;
}

void BM_DoorRoundTrip(benchmark::State& state)
{
    TransportRig& rig = transport();
    const oadi::StPacket req = request();
    std::vector<double> us;
    for (auto _ : state) {
        const long before = rig.coder().answers;
        const auto start = Clock::now();
        rig.send(req);
        if (!rig.pumpUntil([&] { return rig.coder().answers > before; })) {
            state.SkipWithError("no answer");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    g_results.doorRoundTripUs = median(us);
    state.counters["median_us"] = g_results.doorRoundTripUs;
    state.counters["request_bytes"] = static_cast<double>(wire(req).size());
    state.counters["answer_bytes"] = static_cast<double>(wire(answer()).size());
}

// The CPU time of every thread of the process.
double processCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Points streamed through a rig for as long as it lives: one window more
// asked for each window delivered, as the point that completes it is
// delivered (as the plain reader asks within its loop), two on the way.
// What is still on its way is drained when it ends.
class PointStream {
public:
    explicit PointStream(TransportRig& rig)
        : _rig(rig), _asked(rig.coder().points + 2 * kWindow)
    {
        rig.coder().afterPoint = [this] {
            if (_rig.coder().points + 2 * kWindow >= _asked + kWindow) {
                _rig.send(_more);
                _asked += kWindow;
            }
        };
        rig.send(_more);
        rig.send(_more);
    }
    ~PointStream()
    {
        _rig.coder().afterPoint = nullptr;
        _rig.pumpUntil([&] { return _rig.coder().points >= _asked; });
    }
    // Pumps until n more points are delivered; false when the stream stopped.
    bool deliver(long n)
    {
        const long target = _rig.coder().points + n;
        return _rig.pumpUntil([&] { return _rig.coder().points >= target; });
    }
    long points() const { return _rig.coder().points; }

private:
    TransportRig& _rig;
    const oadi::StPacket _more{kMoreId};
    long _asked;
};

// Points per second delivered to the client; the process's CPU time a point
// (both ends, every thread) as the counter cpu_ns_per_point.
double streamPoints(benchmark::State& state, TransportRig& rig)
{
    PointStream stream(rig);
    const long first = stream.points();
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        if (!stream.deliver(kWindow)) {
            state.SkipWithError("stream stopped");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuStart;
    const long delivered = stream.points() - first;
    if (delivered > 0) state.counters["cpu_ns_per_point"] = cpu * 1e9 / delivered;
    state.SetItemsProcessed(delivered);
    return delivered / seconds;
}

void BM_DoorStreaming(benchmark::State& state)
{
    g_results.doorPacketsPerS = streamPoints(state, transport());
    state.counters["packets_per_s"] = g_results.doorPacketsPerS;
    state.counters["packet_bytes"] = static_cast<double>(wire(point(1)).size());
}

// The coders' stream and the transport's in turn, a burst each an iteration
// (which goes first alternates), so that both see the same machine: their
// ratio does not follow the machine's drift between two runs. A burst is
// timed from its first window delivered to its last point, its drain apart.
void BM_CoderStreaming(benchmark::State& state)
{
    TransportRig* rigs[2] = {&transport(), &coderTransport()};
    const long burst = benchsmoke::pick(64L, 2L) * kWindow;
    double seconds[2] = {0, 0}, cpu[2] = {0, 0};
    long delivered[2] = {0, 0}, n = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int k = (turn + n) % 2;
            PointStream stream(*rigs[k]);
            if (!stream.deliver(kWindow)) {
                state.SkipWithError("stream stopped");
                return;
            }
            const auto start = Clock::now();
            const double cpuStart = processCpuSeconds();
            if (!stream.deliver(burst)) {
                state.SkipWithError("stream stopped");
                return;
            }
            seconds[k] += std::chrono::duration<double>(Clock::now() - start).count();
            cpu[k] += processCpuSeconds() - cpuStart;
            delivered[k] += burst;
        }
        ++n;
    }
    g_results.inTurnPacketsPerS = delivered[0] / seconds[0];
    g_results.coderPointsPerS = delivered[1] / seconds[1];
    state.counters["points_per_s"] = g_results.coderPointsPerS;
    state.counters["transport_packets_per_s"] = g_results.inTurnPacketsPerS;
    state.counters["cpu_ns_per_point"] = cpu[1] * 1e9 / delivered[1];
    state.counters["transport_cpu_ns_per_packet"] = cpu[0] * 1e9 / delivered[0];
    state.SetItemsProcessed(delivered[0] + delivered[1]);
}

void BM_DoorPaced1000PerSecond(benchmark::State& state)
{
    TransportRig& rig = transport();
    const long count = benchsmoke::pick(3000L, 100L);
    for (auto _ : state) {
        const long before = rig.coder().points;
        oadi::StPacket start(kPacedId);
        start.addArg(static_cast<int>(count));
        rig.send(start);
        rig.pumpUntil([&] { return rig.coder().points - before >= count; },
                      std::chrono::milliseconds(count + 3000));
        g_results.pacedSent += count;
        g_results.pacedDelivered += rig.coder().points - before;
    }
    state.counters["dropped"] = static_cast<double>(g_results.pacedSent - g_results.pacedDelivered);
}

// --- the reference -----------------------------------------------------------

// Writes a line of the request's length to a blocking echo and reads it back.
void BM_EchoRoundTrip(benchmark::State& state)
{
    const std::string line = wire(request());
    std::vector<double> us;
    {
        testsupport::SocketEcho echo;
        for (auto _ : state) us.push_back(echo.roundTripUs(line));
    }
    g_results.echoRoundTripUs = median(us);
    state.counters["median_us"] = g_results.echoRoundTripUs;
}

// A packet parsed from its line: the id and the arguments as texts, as the
// transport's packets hold them.
struct ParsedLine {
    int id = 0;
    std::vector<std::string> args;
};

// Parses "<id,arg,...>" in [p, end); false for anything else.
bool parseLine(const char* p, const char* end, ParsedLine& out)
{
    if (p == end || *p != '<') return false;
    ++p;
    char* idEnd = nullptr;
    out.id = static_cast<int>(std::strtol(p, &idEnd, 10));
    if (idEnd == p) return false;
    p = idEnd;
    out.args.clear();
    while (p < end && *p == ',') {
        const char* from = ++p;
        while (p < end && *p != ',' && *p != '>') ++p;
        out.args.emplace_back(from, p);
    }
    return p < end && *p == '>';
}

// Reads measured-point lines from a blocking writer and parses each into a
// packet, with the transport's flow control: the writer sends a window of 64
// lines for each request byte, the reader asks for one more window each time
// it has parsed 64, with two windows on the way.
void BM_EchoStreaming(benchmark::State& state)
{
    std::string window;
    for (int i = 0; i < kWindow; ++i) window += wire(point(i));
    RawSocket listener = RawSocket::listenOn();
    std::thread writer([&] {
        RawSocket peer = listener.accept();
        peer.setNoDelay();
        char ask;
        while (::recv(peer.fd(), &ask, 1, 0) == 1)
            if (::send(peer.fd(), window.data(), window.size(), MSG_NOSIGNAL) <= 0) break;
    });
    RawSocket client = RawSocket::connectTo(listener.port());
    client.setNoDelay();
    const char more = 'm';
    ::send(client.fd(), &more, 1, MSG_NOSIGNAL);
    ::send(client.fd(), &more, 1, MSG_NOSIGNAL);
    char buffer[65536];
    std::string pending;
    ParsedLine parsed;
    long lines = 0, points = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const long target = lines + kWindow;
        while (lines < target) {
            const ssize_t n = ::recv(client.fd(), buffer, sizeof buffer, 0);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t from = 0;
            for (std::size_t at; (at = pending.find('\n', from)) != std::string::npos; from = at + 1) {
                const std::size_t cr = at > from && pending[at - 1] == '\r' ? at - 1 : at;
                if (parseLine(pending.data() + from, pending.data() + cr, parsed) && parsed.id == kPointId)
                    ++points;
                if (++lines % kWindow == 0) ::send(client.fd(), &more, 1, MSG_NOSIGNAL);
            }
            pending.erase(0, from);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    client.close();
    writer.join();
    g_results.echoLinesPerS = points / seconds;
    state.SetItemsProcessed(points);
    state.counters["lines_per_s"] = g_results.echoLinesPerS;
}

}  // namespace

BENCHMARK(BM_EchoRoundTrip)->MinTime(benchsmoke::pick(2.0, 0.001))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoorRoundTrip)->MinTime(benchsmoke::pick(2.0, 0.001))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EchoStreaming)->MinTime(benchsmoke::pick(2.0, 0.001))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoorStreaming)->MinTime(benchsmoke::pick(2.0, 0.001))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoderStreaming)->MinTime(benchsmoke::pick(2.0, 0.001))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoorPaced1000PerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    root.setLogLevel(log4cplus::WARN_LOG_LEVEL);

    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_transport.reset();
    g_coderTransport.reset();

    const Results& r = g_results;
    std::printf(
        "\nround trip, median: transport %.1f us, plain socket echo %.1f us: ratio %.2f "
        "(goal at most 2)\n",
        r.doorRoundTripUs, r.echoRoundTripUs,
        r.echoRoundTripUs > 0 ? r.doorRoundTripUs / r.echoRoundTripUs : 0.0);
    std::printf(
        "streaming: transport %.0f packets/s, plain socket %.0f lines/s: ratio %.2g "
        "(goal at least 0.5)\n",
        r.doorPacketsPerS, r.echoLinesPerS,
        r.echoLinesPerS > 0 ? r.doorPacketsPerS / r.echoLinesPerS : 0.0);
    std::printf(
        "coder streaming: %.0f points/s through the measurement coders, the transport %.0f "
        "packets/s in turn with them: ratio %.2f (goal at least 0.8), %.2g to the plain socket\n",
        r.coderPointsPerS, r.inTurnPacketsPerS,
        r.inTurnPacketsPerS > 0 ? r.coderPointsPerS / r.inTurnPacketsPerS : 0.0,
        r.echoLinesPerS > 0 ? r.coderPointsPerS / r.echoLinesPerS : 0.0);
    std::printf("paced at 1000 points/s: %ld sent, %ld delivered, %ld dropped\n", r.pacedSent,
                r.pacedDelivered, r.pacedSent - r.pacedDelivered);
    if (r.echoRoundTripUs > 0)
        benchgoal::atMost("round trip: transport / plain socket echo, medians",
                          r.doorRoundTripUs / r.echoRoundTripUs, 2.0, 2);
    if (r.echoLinesPerS > 0)
        benchgoal::atLeast("streaming: transport / plain socket",
                           r.doorPacketsPerS / r.echoLinesPerS, 0.5, 2);
    if (r.inTurnPacketsPerS > 0)
        benchgoal::atLeast("coder streaming: coders / transport in turn",
                           r.coderPointsPerS / r.inTurnPacketsPerS, 0.8, 2);
    return 0;
}
