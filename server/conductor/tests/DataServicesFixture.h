/*
 * Builds a complete server and its client inside one test process, joined by a real socket on
 * 127.0.0.1. DataTree prepares the registry values and folders, Server sets the controller, its
 * door and a scripted probe on top of them, and Client opens five service coders over one
 * connection. A test builds the Server first, lets a Client join it, sends a request through one
 * of the coders and reads the answer from that service's log. Nothing arrives unless messages are
 * pumped, so the waiting helpers of Client drive both ends. The registry root and the survey
 * session are shared by the whole process.
 */
#pragma once

// The data services of the central controller over a real loopback door: a
// data tree for "Korvo" 1.1 under a temporary root, a settings store on it,
// the controller with a probe model whose probe 7 ("probeA") is identified,
// and clients of the application-control, status, settings, tip-database
// and rigid-body-database services that identify as "OSP" 1.1.0. The wall
// time stands at 8 February 2010, 14:30:05 local time.

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <optional>
#include <string>
#include <vector>

#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "comm/doortalk/tests/MeasureRecorders.h"
#include "comm/doortalk/tests/OARecorders.h"
#include "comm/netlink/OwadClient.h"
#include "frame/RBProbe.h"
#include "frame/TipDB.h"
#include "frame/tests/ProbeModelSupport.h"
#include "platform/timekeep/Clock.h"
#include "platform/timekeep/WallClock.h"
#include "platform/win/Registry.h"
#include "platform/win/Window.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/ProbeRecords.h"
#include "testing/ServiceRecorders.h"
#include "testing/TestSupport.h"

namespace dataservices {

namespace fs = boost::filesystem;
using Calls = std::vector<std::string>;

// A process module that only counts its resets and lost videos.
class IdleModule : public oapm::Action {
public:
    IdleModule() : oapm::Action(nullptr) {}
    void clearCB(bool) override {}
    void reset() override { ++resets; }
    void onVideoFailed() override { ++videoFailures; }
    int resets = 0;
    int videoFailures = 0;
};

// The controller with its protected steps in reach.
class TestCtrl : public OACtrl {
public:
    using OACtrl::handleSBData;
    using OACtrl::OACtrl;
};

// Has to exist before an AppSettings is built for the same product, since the keys and folders are
// made here. The store root is one setting for the process: a second tree alive at the same time
// would take it over, and whichever is destroyed first would change it for both.
struct DataTree {
    DataTree()
    {
        // Comes before the first key is opened, so that the keys are written in the temporary
        // folder.
        win::setRegistryStoreRoot((registry.path / "store").string());
        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        // The key just opened is put back in `key`, so each pass goes one level deeper and the
        // values below are written in CONFIG, the innermost one.
        for (const char* name : {"SOFTWARE", "Tolvane 3D", "Korvo", "1.1", "CONFIG"})
            win::regCreateKey(key, name, win::RegAccess::ReadWrite, key);
        win::regSetString(key, "ServerAppPath", "/opt/server");
        win::regSetString(key, "Data path", root.path.string());
        // tipFile() gets its folder here but not the file itself, which is first written when a
        // tip database is saved.
        for (const char* sub : {"config", "log", "data/referentials", "data/stylii",
                                "data/calibration sticks", "data/trajectories"})
            fs::create_directories(root.path / sub);
    }
    // Members are destroyed after this body, so the store root is changed while both temporary
    // folders still exist.
    ~DataTree() { win::setRegistryStoreRoot(""); }
    DataTree(const DataTree&) = delete;
    DataTree& operator=(const DataTree&) = delete;

    // With a root of /tmp/x, bodies() gives /tmp/x/data/referentials and tipFile() gives
    // /tmp/x/data/stylii/styliiDB.dat.
    fs::path data() const { return root.path / "data"; }
    fs::path bodies() const { return data() / "referentials"; }
    fs::path tipFile() const { return data() / "stylii" / "styliiDB.dat"; }

    testsupport::TempDir registry{"dataservices-reg"};
    testsupport::TempDir root{"dataservices"};
};

// Members are built in the order they are declared, then the body wires them together. The
// controller is the one made in the body, because it takes a door that already listens. A new
// member that reads the settings or the time belongs below the ones that provide them.
struct Server {
    Server()
    {
        // Port 0 lets the system choose a free port, which Client::connect reads back from the
        // door, so that tests running side by side do not collide. The coder is added before the
        // start, so no client can be accepted without it.
        door->setListenAddress("127.0.0.1");
        door->addCoder(oaCoder, door, -1);
        door->start(0);
        ctrl = boost::make_shared<TestCtrl>(settings, nullptr, door, oaCoder);
        oaCoder->setCallback(ctrl);
        // The request tests see the detection asked for, not its module.
        ctrl->setActionRow(OAData::RFDetector, OACtrl::ModuleRow());
        // The probe gets its devices, handler, listener and tip file before the controller sees
        // it. The tip path lies inside the tree, so what addTips saves stays in the temporary
        // folder.
        probe->setProbeDevices(devices);
        probe->setProbeHandler(handler);
        probe->setEventsCB(probeEvents);
        probe->setTipDbPath(tree.tipFile().string());
        ctrl->setProbe(probe);
    }
    ~Server()
    {
        // The door stops first, so that no request reaches the controller while its links are
        // being cut.
        door->stop();
        oaCoder->removeCB();
        ctrl->clearCB(false);
        door->removeAllCoders();
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Probe 7 becomes the active probe: frontage "probeA", default tip
    // direction (0, 0, 1).
    void identifyProbe()
    {
        // The record has to be in place before the button event and the two answers that follow
        // it. Those answers are given by hand, checksum first, so the probe is identified when
        // this method returns, without any pumping.
        devices->coder(7).data =
            testsupport::probeRecord("probeA", {{2, 1, 2, 3}, {2, 4, 5, 6}}, {0, 0, 1}, 1500, 11);
        probe->onButton(7, probetest::buttonsUp(), probetest::clicked());
        devices->coder(7).answerChecksum(true);
        devices->coder(7).answerAll(true);
    }
    // Tips saved in the database file; their ids in order.
    std::vector<unsigned short> addTips(const std::vector<std::string>& names)
    {
        // All names are inserted before a single save. A failed save is reported as a test
        // failure, yet the ids are still returned. An empty list saves the database as it is and
        // returns no ids.
        std::vector<unsigned short> ids;
        for (const std::string& n : names)
            ids.push_back(probe->getTipDb()->insertTip(n, 2.0, false));
        EXPECT_TRUE(probe->saveTipDB());
        return ids;
    }
    // The caller shares the module with the controller and reads its counters directly. Each call
    // installs a new module whose counters start at zero.
    boost::shared_ptr<IdleModule> run(OAData::Actions action)
    {
        auto module = boost::make_shared<IdleModule>();
        ctrl->setMainAction(action, module);
        return module;
    }
    // Stamped copies of the tip database in the session.
    std::size_t sessionTipCopies() const
    {
        // The iterator throws if the folder is missing, so the session must already have its
        // stylii folder. Searching backwards from position 0 tests the prefix alone: "tipDB_x"
        // adds 1, "old_tipDB_x" adds 0.
        const fs::path folder = fs::path(OmbrelSurvey::getInstance().getSessionPath()) / "stylii";
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder))
            n += e.path().filename().string().rfind("tipDB_", 0) == 0;
        return n;
    }

    DataTree tree;
    timekeep::ManualClock clock;
    // Stands above the session, so the time is already fixed when the session opens.
    timekeep::FixedWallTime wall{surveytest::referenceTime()};
    surveytest::LiveSession session;
    // Product and version must match the key names written by DataTree.
    boost::shared_ptr<AppSettings> settings =
        boost::make_shared<AppSettings>("Korvo", "1.1", "1112");
    boost::shared_ptr<testsupport::WatchedServer> door =
        boost::make_shared<testsupport::WatchedServer>();
    boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    boost::shared_ptr<TestCtrl> ctrl;
    boost::shared_ptr<probetest::ScriptedDevices> devices =
        boost::make_shared<probetest::ScriptedDevices>();
    boost::shared_ptr<probetest::RecordingHandler> handler =
        boost::make_shared<probetest::RecordingHandler>();
    boost::shared_ptr<probetest::EventLog> probeEvents = boost::make_shared<probetest::EventLog>();
    boost::shared_ptr<RBProbe> probe = boost::make_shared<RBProbe>();
};

struct Client {
    Client()
    {
        // Every service reports to a log of its own, so a test can wait for one service whatever
        // the others receive. The logs are attached before any connection, so no early answer is
        // lost.
        oa->setCallback(oaEvents);
        status->setCallback(statusEvents);
        settings->setCallback(settingsEvents);
        tips->setCallback(tipEvents);
        bodies->setCallback(bodyEvents);
        door->setCallback(receiver);
        // The list type is written out because the five pointers have different types, from which
        // the loop could not deduce a common one.
        for (boost::shared_ptr<oadi::Coder> c :
             std::initializer_list<boost::shared_ptr<oadi::Coder>>{oa, status, settings, tips,
                                                                   bodies})
            door->addCoder(c, door, -1);
    }
    ~Client()
    {
        door->removeAllCoders();
        door->clearCB();
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The receiver's count is not reset here, so the wait tells of a client's first connection.
    void connect(Server& server)
    {
        door->start("127.0.0.1", server.door->getLocalPort());
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return receiver->count() >= 1; }));
    }
    // Connects and identifies; the events logs start empty.
    void join(Server& server)
    {
        connect(server);
        oa->onIdentify("OSP", "1.1.0");
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return !oaEvents->calls.empty(); }));
        EXPECT_EQ(oaEvents->calls, Calls{"onIdentify true 0"});
        oaEvents->calls.clear();
    }
    // Serves both ends until `log` holds n calls.
    static bool await(const testsupport::CallLog& log, std::size_t n)
    {
        // Counts everything in the log, including calls left from earlier, and is met by more than
        // n as well.
        return win::pumpMessagesUntil([&] { return log.calls.size() >= n; });
    }
    // What `log` received after the request, once it holds n calls.
    static Calls take(testsupport::CallLog& log, std::size_t n)
    {
        EXPECT_TRUE(await(log, n)) << "got " << log.calls.size() << " of " << n;
        // Copies the whole log, not just n calls, so an unexpected extra call shows up in the
        // caller's comparison. Clearing it lets the next take count from zero again.
        Calls got = log.calls;
        log.calls.clear();
        return got;
    }

    // What `log` received up to and with `last`.
    static Calls until(testsupport::CallLog& log, const std::string& last)
    {
        // Looks at the newest call alone, so `last` must be the one that ends the answer. If
        // another call is recorded behind it before the condition is checked again, the wait goes
        // on.
        EXPECT_TRUE(win::pumpMessagesUntil([&] {
            return !log.calls.empty() && log.calls.back() == last;
        })) << "no "
            << last;
        Calls got = log.calls;
        log.calls.clear();
        return got;
    }

    boost::shared_ptr<ows::OwadClient> door = boost::make_shared<ows::OwadClient>();
    boost::shared_ptr<oisa::UforOADoorCoder> oa = boost::make_shared<oisa::UforOADoorCoder>();
    boost::shared_ptr<oisa::UforStatusDoorCoder> status =
        boost::make_shared<oisa::UforStatusDoorCoder>();
    boost::shared_ptr<oisa::UforSettingsDoorCoder> settings =
        boost::make_shared<oisa::UforSettingsDoorCoder>();
    boost::shared_ptr<oisa::UforTipDBDoorCoder> tips =
        boost::make_shared<oisa::UforTipDBDoorCoder>();
    boost::shared_ptr<oisa::UforStiffsetDBDoorCoder> bodies =
        boost::make_shared<oisa::UforStiffsetDBDoorCoder>();
    boost::shared_ptr<OAEventLog> oaEvents = boost::make_shared<OAEventLog>();
    boost::shared_ptr<StatusEventLog> statusEvents = boost::make_shared<StatusEventLog>();
    boost::shared_ptr<testsupport::SettingsEventLog> settingsEvents =
        boost::make_shared<testsupport::SettingsEventLog>();
    boost::shared_ptr<testsupport::TipEventLog> tipEvents =
        boost::make_shared<testsupport::TipEventLog>();
    boost::shared_ptr<testsupport::DBEventLog> bodyEvents =
        boost::make_shared<testsupport::DBEventLog>();
    boost::shared_ptr<testsupport::RecordingReceiver> receiver =
        boost::make_shared<testsupport::RecordingReceiver>();
};

}  // namespace dataservices
