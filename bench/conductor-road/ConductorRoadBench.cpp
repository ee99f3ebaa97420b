// The measuring road inside the server, as a client sees it: one tracking
// pair of rendered frames of the probe scene of testing/ProbeScenes.h handed
// to OACtrl::onImages, through the running measurement module and its coder
// on the server's TCP door, until a client on 127.0.0.1 (TCP_NODELAY), which
// identified itself first (message 8), has read the 36279 line of that pair.
// The reference, the floor of that road, timed in the same run right after
// each road on the same pair: the detection engine's detect alone (with the
// search list the module gave it), then one hop of that line over a plain
// loopback socket pair (send, recv, TCP_NODELAY on both ends). Logs and trace
// off (WARN, into a null appender). Printed: medians and quartiles of the
// road, of the floor and its parts, of the road less the detect inside it
// (and of its parts before and after onImages returns: the pair's processing
// and coding, then the delivery), and the ratio of the medians road / floor
// (goal <= 1.1).

#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/netlink/OwadServer.h"
#include "frame/OmbrelMonitor.h"
#include "platform/win/Window.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OmbrelSurvey.h"
#include "settings/SurveySettings.h"
#include "testing/DetectionHead.h"
#include "testing/ModuleBench.h"
#include "testing/ProbeScenes.h"
#include "testing/SocketTestSupport.h"
#include "testing/VideoHub.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::RawSocket;

probescene::Scene& scene() { return testsupport::eightTargetScene(); }

// The engine, timing each detect.
class TimedEngine : public OmbrelDetection {
public:
    using OmbrelDetection::OmbrelDetection;
    bool detect(grabMaster::GrabParams& gp, const ImageSample& img0,
                const ImageSample& img1) override
    {
        const auto start = Clock::now();
        const bool dazzled = OmbrelDetection::detect(gp, img0, img1);
        lastUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        return dazzled;
    }
    double lastUs = 0.0;
};

struct Spread {
    double q1 = 0, median = 0, q3 = 0;
};

Spread spread(std::vector<double> v)
{
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.q1 = v[v.size() / 4];
    s.median = v[v.size() / 2];
    s.q3 = v[v.size() * 3 / 4];
    return s;
}

// One hop of a line from one end of a connected loopback pair to the other,
// in the calling thread.
class SocketHop {
public:
    SocketHop()
    {
        _from = RawSocket::connectTo(_listener.port());
        _to = _listener.accept();
        _from.setNoDelay();
        _to.setNoDelay();
    }
    // The time it took (us), or -1 when it failed.
    double hopUs(const std::string& line) const
    {
        char buffer[4096];
        const auto start = Clock::now();
        if (::send(_from.fd(), line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            return -1.0;
        for (std::size_t got = 0; got < line.size();) {
            const ssize_t n = ::recv(_to.fd(), buffer, sizeof buffer, 0);
            if (n <= 0) return -1.0;
            got += static_cast<std::size_t>(n);
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }

private:
    RawSocket _listener = RawSocket::listenOn();
    RawSocket _from, _to;
};

struct Results {
    std::vector<double> roadUs, detectUs, addedUs;
    std::vector<double> floorUs, floorDetectUs, hopUs;
    std::vector<double> insideUs;  // onImages until it returned, less detect
    std::vector<double> afterUs;   // from its return until the line was read
    std::string line;  // the 36279 line of the pair
} g_results;

// Reads from the client until a whole 36279 line is in `buffer`, which then
// starts behind it; false when none came within the limit.
bool readPoint(const RawSocket& client, std::string& buffer, std::string* line = nullptr,
               std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const auto begin = buffer.find("<36279,");
        const auto end = begin == std::string::npos ? begin : buffer.find("\r\n", begin);
        if (end != std::string::npos) {
            if (line) *line = buffer.substr(begin, end + 2 - begin);
            buffer.erase(0, end + 2);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) return false;
        // Back as soon as bytes came.
        pollfd p{client.fd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count()) + 1) != 1) continue;
        char bytes[4096];
        const ssize_t n = ::recv(client.fd(), bytes, sizeof bytes, MSG_DONTWAIT);
        if (n <= 0) return false;
        buffer.append(bytes, static_cast<std::size_t>(n));
    }
}

// Serves the server's window alone: the device manager's video window is left
// alone, so its cameras (on the manual clock of the test hub) never start.
void serve(win::HWND window)
{
    win::MSG msg;
    while (win::PeekMessage(&msg, window, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
}

// Sends the client's identification and serves the server's window until
// its answer has been read; true when it was accepted. The controller runs
// without settings, so with version 0.0.0: a client is accepted up to it.
bool identify(win::HWND window, const RawSocket& client, std::string& buffer)
{
    if (!client.sendAll("<8,OSP,0.0.0>\r\n")) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        serve(window);
        const auto end = buffer.find("\r\n", buffer.find("<17,"));
        if (buffer.find("<17,") != std::string::npos && end != std::string::npos) {
            const bool accepted = buffer.compare(buffer.find("<17,"), 9, "<17,true,") == 0;
            buffer.erase(0, end + 2);
            return accepted;
        }
        pollfd p{client.fd(), POLLIN, 0};
        if (::poll(&p, 1, 1) != 1) continue;
        char bytes[4096];
        const ssize_t n = ::recv(client.fd(), bytes, sizeof bytes, MSG_DONTWAIT);
        if (n <= 0) return false;
        buffer.append(bytes, static_cast<std::size_t>(n));
    }
    return false;
}

void BM_Road(benchmark::State& state)
{
    char root[] = "/tmp/bench-conductor-road-XXXXXX";
    if (!::mkdtemp(root)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        testsupport::ModuleBench<TimedEngine> m(root, scene());
        auto server = boost::make_shared<ows::OwadServer>();
        auto oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
        server->addCoder(oaCoder, server, -1);
        auto ctrl = boost::make_shared<OACtrl>(nullptr, m.video.hub, server, oaCoder);
        oaCoder->setCallback(ctrl);  // the client's identification reaches it
        server->setListenAddress("127.0.0.1");
        server->start(0);
        // The controller recorded its own start: ready for measuring again.
        OmbrelMonitor::getInstance().setTxTypeCompatible(true);
        OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
        auto coder = boost::make_shared<oisa::DetectorForUDoorCoder>();
        testsupport::MeasureModule measure(m, coder);
        server->addCoder(coder, server, -1);
        ctrl->setMainAction(OAData::Measure, measure.module, coder);
        for (log4cplus::Logger& l : log4cplus::Logger::getCurrentLoggers())
            l.setLogLevel(log4cplus::WARN_LOG_LEVEL);

        RawSocket client = RawSocket::connectTo(server->getLocalPort());
        client.setNoDelay();
        const ImageSample& img0 = *m.samples.img[0];
        const ImageSample& img1 = *m.samples.img[1];
        std::string buffer;
        // The server broadcasts to identified clients only: the client
        // identifies first (message 8, answered by 17).
        const bool identified = identify(server->getHWnd(), client, buffer);
        // The first point once the server took the connection.
        bool first = false;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (identified && !first && Clock::now() < deadline) {
            serve(server->getHWnd());
            ctrl->onImages(m.gp, img0, img1);
            buffer.clear();
            first = readPoint(client, buffer, &g_results.line, std::chrono::milliseconds(20));
        }
        if (!identified)
            state.SkipWithError("the client's identification was not answered");
        else if (!first)
            state.SkipWithError("no measured point reached the client");
        SocketHop hopper;
        for (auto _ : state) {
            const auto start = Clock::now();
            ctrl->onImages(m.gp, img0, img1);
            const auto returned = Clock::now();
            if (!readPoint(client, buffer)) {
                state.SkipWithError("a point was lost");
                break;
            }
            const auto us = [](Clock::duration d) {
                return std::chrono::duration<double, std::micro>(d).count();
            };
            const double road = us(Clock::now() - start);
            const double detect = m.head.engine.lastUs;
            g_results.roadUs.push_back(road);
            g_results.detectUs.push_back(detect);
            g_results.addedUs.push_back(road - detect);
            g_results.insideUs.push_back(us(returned - start) - detect);
            g_results.afterUs.push_back(road - us(returned - start));
            serve(server->getHWnd());
            // The floor on the same pair.
            const auto floorStart = Clock::now();
            m.head.engine.detect(m.gp, img0, img1);
            const double floorDetect = us(Clock::now() - floorStart);
            const double hop = hopper.hopUs(g_results.line);
            g_results.floorUs.push_back(floorDetect + hop);
            g_results.floorDetectUs.push_back(floorDetect);
            g_results.hopUs.push_back(hop);
        }
        server->stop();
        oaCoder->removeCB();
        ctrl->clearCB(false);
        server->removeAllCoders();
    }
    boost::filesystem::remove_all(root);
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    testsupport::quietRootLogger();
    scene();
    benchmark::RegisterBenchmark("ConductorRoad/pair to the client's 36279 line, then its floor",
                                 BM_Road)
        ->MinTime(benchsmoke::pick(2.0, 0.001))
        ->Unit(benchmark::kMillisecond);
    benchsmoke::initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Spread road = spread(g_results.roadUs), floor = spread(g_results.floorUs);
    std::printf("\n36279 line: %zu bytes, %zu pairs\n", g_results.line.size(), g_results.roadUs.size());
    const auto row = [](const char* what, const Spread& s) {
        std::printf("%-36s median %9.1f us  (quartiles %9.1f %9.1f)\n", what, s.median, s.q1, s.q3);
    };
    row("road (pair to line read)", road);
    row("  detect inside it", spread(g_results.detectUs));
    row("  road less that detect", spread(g_results.addedUs));
    row("    of it inside onImages", spread(g_results.insideUs));
    row("    of it after its return", spread(g_results.afterUs));
    row("floor (detect alone + one hop)", floor);
    row("  detect alone", spread(g_results.floorDetectUs));
    row("  one socket hop of the line", spread(g_results.hopUs));
    if (floor.median > 0) {
        std::printf("road / floor, medians: %.3f (goal <= 1.1)\n", road.median / floor.median);
        benchgoal::atMost("road / floor, medians", road.median / floor.median, 1.1, 3);
    }
    return 0;
}
