// The measuring road of the simulation default inside this process: the
// application object with its device manager over the simulated sensor and
// probe (platform/camsim renders the scenario's probe), the scripted operator
// at the simulators' windows, image pairs arriving by window message on this
// thread, and clients over loopback that speak the wire form.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devices/gearhub/GearHub.h"
#include "devices/mockpanel/OmbrelProbeDlg.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/operator/Operator.h"
#include "platform/win/Window.h"
#include "server/conductor/Conductor.h"
#include "server/conductor/OACtrl.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WirePackets.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"

namespace measuringroadtest {

using Limit = std::chrono::milliseconds;
using testsupport::frame;
using testsupport::Packet;
using testsupport::PacketReader;
using testsupport::RawSocket;
using Packets = std::vector<Packet>;

// The server's device-event adapter, counting the pairs it hands on; with a
// budget it hands on that many more pairs and holds back the rest.
class CountedDevicesCB : public OSPDevicesCB {
public:
    void onImages(grabMaster::GrabParams& params, const ImageSample& img0,
                  const ImageSample& img1) override
    {
        if (budget == 0) return;
        if (budget > 0) --budget;
        ++handed;
        OSPDevicesCB::onImages(params, img0, img1);
    }
    int budget = -1;  // -1: every pair
    int handed = 0;
};

// A client of the server whose packets are read while this thread serves the
// server.
struct Client {
    explicit Client(unsigned short port) : socket(RawSocket::connectTo(port)) {}
    bool send(int id, const std::vector<std::string>& args = {}) const
    {
        return socket.sendAll(frame(id, args));
    }
    // The next packet of `ids`; those skipped go to `skipped`.
    bool next(const std::vector<int>& ids, Packet& out, Packets* skipped = nullptr,
              Limit limit = Limit(30000))
    {
        return reader.next(ids, out, limit, [&](const Packet& p) {
            if (skipped) skipped->push_back(p);
        });
    }
    // Everything the server sent before it relays `mark` back.
    bool sync(const std::string& mark, Packets& before)
    {
        before.clear();
        if (!send(18, {mark})) return false;
        Packet p;
        while (next({18}, p, &before))
            if (p.args == std::vector<std::string>{mark}) return true;
        return false;
    }

    RawSocket socket;
    PacketReader reader{
        [this](Limit limit) { return testsupport::receiveSomePumping(socket, limit); }};
};

std::size_t count(const Packets& packets, int id)
{
    std::size_t n = 0;
    for (const Packet& p : packets) n += p.id == id;
    return n;
}

// Empty when the measured point lies on the scripted tip path within 0.05 mm
// and its direction is that of the tip there within 0.001, in mode `mode`.
std::string pointFault(const camsim::Scenario& scenario, const Packet& point, const char* mode)
{
    std::ostringstream why;
    if (point.args.size() != 7) {
        why << "36279 with " << point.args.size() << " values";
        return why.str();
    }
    double at[3], dir[3];
    for (int i = 0; i < 3; ++i) {
        at[i] = std::atof(point.args[i].c_str());
        dir[i] = std::atof(point.args[3 + i].c_str());
    }
    const simdefault::PathPoint truth = simdefault::nearestOnPath(
        scenario, at, simdefault::kTipPosition, simdefault::kTipDirection);
    bool bad = truth.distance >= 0.05 || point.args[6] != mode;
    for (int i = 0; i < 3; ++i) bad = bad || std::fabs(dir[i] - truth.direction[i]) > 0.001;
    if (!bad) return {};
    why << "36279";
    for (const std::string& a : point.args) why << " " << a;
    why << ": " << truth.distance << " mm off the path, true direction " << truth.direction[0]
        << " " << truth.direction[1] << " " << truth.direction[2];
    return why.str();
}

#define ROAD_CHECK(cond, code, what)         \
    do {                                     \
        if (!(cond)) {                       \
            std::cerr << what << std::endl;  \
            return code;                     \
        }                                    \
    } while (0)

int roadRun()
{
    testsupport::TempDir data{"road-data"}, root{"road-root"};
    simdefault::prepareServerTree(data.path.string(), root.path.string(), "/opt/server");
    // The head is still in its warm-up analysis while the test runs.
    simdefault::storeServerSettings(0, true);
    simdefault::installTipDatabase(root.path.string());
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    camsim::installScenario(scenario);

    std::string language = "EN", hardware = "SSSSVSS";
    unsigned int serial = 1, port = 0, sensor = 0;
    auto app = std::make_unique<Conductor>(simdefault::kProductVersion, simdefault::kProductId,
                                           std::bitset<5>("10000"), language, serial, port,
                                           sensor, hardware, [] {});
    app->initHWCB();
    auto devices = boost::make_shared<CountedDevicesCB>();
    devices->setCore(app->getController());
    app->getDevices()->setCB(devices);
    const std::string script = std::string(SIM_DEFAULT_DIR) + "/operator.txt";
    ROAD_CHECK(trackerOperatorRun(script.c_str()) == 1, 2, "the operator refused " << script);

    Client client(app->getListenPort());
    ROAD_CHECK(client.send(8, {"OSP", "1.1.0"}), 3, "no identification");
    Packet p;
    ROAD_CHECK(client.next({17}, p), 4, "no identification answer");
    ROAD_CHECK((p.args == std::vector<std::string>{"true", "0"}), 5,
               "identification answer " << p.args.size());
    ROAD_CHECK(client.send(62, {simdefault::kTipName}), 6, "no tip request");
    ROAD_CHECK(client.next({56}, p) && p.args.size() == 4 && p.args[3] == "true", 7,
               "the tip is not active");

    // Measuring, the resting state, once the sensor's data are known.
    const boost::shared_ptr<OACtrl> ctrl = app->getController();
    ROAD_CHECK(win::pumpMessagesUntil(
                   [&] { return ctrl->getCurrentAction() == OAData::Measure; }, Limit(30000)),
               8, "not measuring");
    Packets seen;
    ROAD_CHECK(client.sync("asking", seen), 9, "no relay");
    ROAD_CHECK(client.send(2, {"7"}), 11, "no action request");
    ROAD_CHECK(client.next({47}, p), 12, "no acknowledgement");
    ROAD_CHECK(client.next({36279}, p), 13, "no measured point");

    // One point per image pair handed to the controller.
    devices->budget = 0;
    ROAD_CHECK(client.sync("held", seen), 14, "no relay");
    const int handed = devices->handed;
    devices->budget = 5;
    ROAD_CHECK(win::pumpMessagesUntil([&] { return devices->handed == handed + 5; },
                                      Limit(30000)),
               15, "pairs do not come");
    ROAD_CHECK(client.sync("measured", seen), 16, "no relay");
    ROAD_CHECK(count(seen, 36279) == 5, 17, count(seen, 36279) << " points of 5 pairs");
    for (const Packet& point : seen) {
        if (point.id != 36279) continue;
        const std::string fault = pointFault(scenario, point, "0");
        ROAD_CHECK(fault.empty(), 18, fault);
    }

    // Button 1 of the simulated probe: one point in mode 1.
    const auto probe = boost::dynamic_pointer_cast<OmbrelProbeDlg>(app->getDevices()->getPH());
    ROAD_CHECK(probe, 19, "no simulated probe window");
    devices->budget = -1;
    probe->onButtonClick(OmbrelProbeDlg::measure);
    Packets before;
    do {
        ROAD_CHECK(client.next({36279}, p, &before), 20, "no point after the click");
    } while (p.args.size() == 7 && p.args[6] == "0");
    ROAD_CHECK(p.args.size() == 7 && p.args[6] == "1", 21, "the click gave mode " << p.args[6]);
    devices->budget = 0;
    ROAD_CHECK(client.sync("shot", seen), 22, "no relay");
    for (const Packet& point : seen)
        ROAD_CHECK(point.id != 36279 || point.args[6] == "0", 23, "a second point in mode 1");

    // The request of a client that has not identified has no effect: it is
    // judged before the identification behind it, whose answer comes before
    // the relay; the identified client would have received the answer (9) or
    // the new module's 47 first.
    devices->budget = -1;
    Client stranger(app->getListenPort());
    ROAD_CHECK(stranger.send(2, {"7"}), 24, "no request");
    ROAD_CHECK(stranger.send(8, {"OSP", "1.1.0"}), 24, "no identification");
    Packets strangerSaw;
    ROAD_CHECK(stranger.next({17}, p, &strangerSaw), 25, "the stranger is not answered");
    ROAD_CHECK(client.sync("stranger", seen), 26, "no relay");
    ROAD_CHECK(count(seen, 47) + count(seen, 9) + count(strangerSaw, 47) + count(strangerSaw, 9) ==
                   0,
               27, "the stranger's request had an effect");

    app.reset();
    return 0;
}

TEST(MeasuringRoad, IdentifiedClientReceivesTheTrueTipOfEveryImagePair)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The application object shuts the logging down when it ends: a process
    // of its own.
    EXPECT_EXIT(std::exit(roadRun()), ::testing::ExitedWithCode(0), "");
}

}  // namespace measuringroadtest
