// The server on the simulated default as `make run` starts it (the tree of
// sim-server-tree, the scenario and the operator script, the simulated
// operator following): the server's three client places are the user's.
// Three hosts measure side by side for a minute while one of them runs a tip
// calibration through the simulated operator, and a fourth is refused.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/SocketTestSupport.h"
#include "testing/WirePackets.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimulatedServer.h"

namespace simulatedclients {

using Clock = std::chrono::steady_clock;
using Limit = std::chrono::milliseconds;
using testsupport::frame;
using testsupport::Packet;
using testsupport::RawSocket;

constexpr int kIdentify = 8, kIdentifyAnswer = 17, kGetStatus = 22, kRequestAction = 2, kActionAnswer = 9,
              kActivateTip = 62, kTipActivated = 56, kPoint = 36279;
constexpr int kResume = 80, kAbort = 81, kCalibrationNotify = 84;
constexpr int kTipPosCalib = 2, kMeasure = 7, kAccepted = 0, kEnded = 4, kNotifyDone = 3, kNotifySaved = 5;

// A host on its own connection: a thread reads every packet it receives, in
// order, until the connection closes or the host stops.
class Host {
public:
    explicit Host(unsigned short port) : _socket(RawSocket::connectTo(port))
    {
        if (_socket.valid()) _reader = std::thread([this] { read(); });
    }
    ~Host()
    {
        _stop = true;
        if (_reader.joinable()) _reader.join();
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool valid() const { return _socket.valid(); }
    bool send(int id, const std::vector<std::string>& args = {}) const { return _socket.sendAll(frame(id, args)); }

    // Waits until a packet from position `from` on satisfies `match`; its
    // position, or -1 when none came within the limit.
    int waitFor(const std::function<bool(const Packet&)>& match, std::size_t from = 0, Limit limit = Limit(30000))
    {
        std::unique_lock<std::mutex> lock(_m);
        int found = -1;
        _changed.wait_until(lock, Clock::now() + limit, [&] {
            for (std::size_t i = from; i < _packets.size(); ++i)
                if (match(_packets[i])) {
                    found = static_cast<int>(i);
                    return true;
                }
            return _closed;
        });
        return found;
    }
    int waitFor(int id, const std::vector<std::string>& args, std::size_t from = 0, Limit limit = Limit(30000))
    {
        return waitFor([&](const Packet& p) { return p.id == id && p.args == args; }, from, limit);
    }
    std::vector<Packet> packets()
    {
        std::lock_guard<std::mutex> lock(_m);
        return _packets;
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(_m);
        return _packets.size();
    }
    bool closed()
    {
        std::lock_guard<std::mutex> lock(_m);
        return _closed;
    }

private:
    void read()
    {
        std::string buffer;
        char bytes[65536];
        while (!_stop) {
            pollfd p{_socket.fd(), POLLIN, 0};
            if (::poll(&p, 1, 100) != 1) continue;
            const ssize_t n = ::recv(_socket.fd(), bytes, sizeof bytes, MSG_DONTWAIT);
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN) continue;
                break;
            }
            buffer.append(bytes, static_cast<std::size_t>(n));
            std::vector<Packet> cut;
            for (Packet packet; testsupport::cutPacket(buffer, packet);) cut.push_back(std::move(packet));
            if (cut.empty()) continue;
            std::lock_guard<std::mutex> lock(_m);
            for (Packet& packet : cut) _packets.push_back(std::move(packet));
            _changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(_m);
        _closed = true;
        _changed.notify_all();
    }

    RawSocket _socket;
    std::atomic<bool> _stop{false};
    std::thread _reader;
    std::mutex _m;
    std::condition_variable _changed;
    std::vector<Packet> _packets;
    bool _closed = false;
};

// The points of a host's packets before position `end`.
std::vector<std::vector<std::string>> pointsOf(const std::vector<Packet>& packets, std::size_t end)
{
    std::vector<std::vector<std::string>> points;
    for (std::size_t i = 0; i < end && i < packets.size(); ++i)
        if (packets[i].id == kPoint) points.push_back(packets[i].args);
    return points;
}

TEST(SimulatedDefaultClients, ThreeHostsMeasureWhileOneCalibratesATipAndAFourthIsRefused)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    sim.followed = true;
    ASSERT_TRUE(sim.start());
    // The operator script played to its end: the simulated operator follows
    // the server from here on.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (sim.server->output(Limit(100)).find("operator script done") == std::string::npos) {
        ASSERT_TRUE(sim.server->running()) << sim.server->output();
        ASSERT_LT(Clock::now(), deadline) << sim.server->output();
    }

    // Three hosts connect and identify as the client libraries do (the
    // status asked for right after).
    std::vector<std::unique_ptr<Host>> hosts;
    for (int h = 0; h < 3; ++h) {
        SCOPED_TRACE(h);
        hosts.push_back(std::make_unique<Host>(sim.port));
        Host& host = *hosts.back();
        ASSERT_TRUE(host.valid());
        ASSERT_TRUE(host.send(kIdentify, {"OSP", "1.1.0"}) && host.send(kGetStatus));
        ASSERT_GE(host.waitFor(kIdentifyAnswer, {"true", "0"}), 0) << sim.server->output();
    }
    // A fourth is closed at once, without a byte.
    {
        RawSocket fourth = RawSocket::connectTo(sim.port);
        ASSERT_TRUE(fourth.valid());
        std::string got;
        EXPECT_TRUE(fourth.waitClosed(Limit(2000), &got));
        EXPECT_EQ(got, "");
    }

    // The first host activates the probe's tip; every host hears it and the
    // points come.
    Host& calibrating = *hosts[0];
    ASSERT_TRUE(calibrating.send(kActivateTip, {simdefault::kTipName}));
    for (auto& host : hosts)
        ASSERT_GE(host->waitFor([](const Packet& p) { return p.id == kTipActivated && p.args.size() == 4 &&
                                                             p.args[3] == "true"; }),
                  0);
    for (auto& host : hosts) ASSERT_GE(host->waitFor([](const Packet& p) { return p.id == kPoint; }), 0);
    const auto measuring = Clock::now();

    // After a few seconds of points, the tip position calibration: accepted
    // for its requester, started, computed and saved as the operator pivots
    // the probe, then ended, and measuring comes back for everyone.
    while (pointsOf(hosts[1]->packets(), hosts[1]->count()).size() < 50)
        ASSERT_GE(hosts[1]->waitFor([](const Packet& p) { return p.id == kPoint; }, hosts[1]->count(), Limit(5000)),
                  0);
    std::size_t at = calibrating.count();
    ASSERT_TRUE(calibrating.send(kRequestAction, {std::to_string(kTipPosCalib)}));
    ASSERT_GE(calibrating.waitFor(kActionAnswer, {std::to_string(kTipPosCalib), std::to_string(kAccepted)}, at), 0);
    ASSERT_TRUE(calibrating.send(kResume));
    const auto calibrationStart = Clock::now();
    const int done = calibrating.waitFor(
        [](const Packet& p) {
            return p.id == kCalibrationNotify && !p.args.empty() && p.args[0] == std::to_string(kNotifyDone);
        },
        at, Limit(60000));
    ASSERT_GE(done, 0) << "the calibration did not complete";
    EXPECT_EQ(calibrating.packets()[static_cast<std::size_t>(done)].args.at(1), "true");
    ASSERT_GE(calibrating.waitFor(kCalibrationNotify, {std::to_string(kNotifySaved)}, static_cast<std::size_t>(done)),
              0);
    std::cout << "tip calibrated in "
              << std::chrono::duration<double>(Clock::now() - calibrationStart).count() << " s\n";
    at = calibrating.count();
    ASSERT_TRUE(calibrating.send(kAbort));
    ASSERT_GE(calibrating.waitFor(kActionAnswer, {std::to_string(kTipPosCalib), std::to_string(kEnded)}, at), 0);
    for (auto& host : hosts)
        ASSERT_GE(host->waitFor(kActionAnswer, {std::to_string(kMeasure), std::to_string(kAccepted)}, 0), 0);
    const std::size_t pointsBefore = pointsOf(hosts[1]->packets(), hosts[1]->count()).size();

    // A minute of measuring in all, then a report that every host receives
    // marks the end of the points compared.
    while (Clock::now() - measuring < std::chrono::seconds(60)) {
        for (auto& host : hosts) ASSERT_FALSE(host->closed());
        sim.server->output(Limit(200));
    }
    std::vector<std::size_t> from;
    for (auto& host : hosts) from.push_back(host->count());
    ASSERT_TRUE(calibrating.send(kActivateTip, {simdefault::kTipName}));
    std::vector<std::vector<std::vector<std::string>>> points;
    for (std::size_t h = 0; h < hosts.size(); ++h) {
        const int end = hosts[h]->waitFor([](const Packet& p) { return p.id == kTipActivated; }, from[h]);
        ASSERT_GE(end, 0) << h;
        points.push_back(pointsOf(hosts[h]->packets(), static_cast<std::size_t>(end)));
    }
    // Every host received every point, in the same order: those of the
    // minute before the calibration and after it.
    std::cout << points[0].size() << " points each, " << pointsBefore << " of them by the end of the calibration\n";
    EXPECT_GT(points[0].size(), pointsBefore + 100);
    for (std::size_t h = 1; h < hosts.size(); ++h) EXPECT_TRUE(points[h] == points[0]) << h;
    EXPECT_EQ(sim.server->output().find("unknown socket"), std::string::npos);
}

}  // namespace simulatedclients
