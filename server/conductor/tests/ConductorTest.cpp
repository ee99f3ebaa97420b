/*
 * Runs complete Conductor servers against fake devices, a manual clock, a redirected registry and
 * loopback sockets, and checks what clients, log files and the history see. The scenarios are
 * functions or lambdas that return 0 or the number of the check that failed, and the tests run
 * them in a child process and expect exit code 0. Within a run, the data tree comes first, because
 * it redirects the registry that the settings are read from; then come the clock, any stored port
 * and the fakes, and the Conductor last. Declaration order matters throughout, since locals are
 * destroyed in reverse and the server must go before what it uses.
 */
#include "server/conductor/Conductor.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <cstdlib>
#include <log4cplus/loggingmacros.h>

#include "comm/oadi/StPacket.h"
#include "devices/gearhub/GearHub.h"
#include "frame/RBProbe.h"
#include "platform/mishap/Error.h"
#include "testing/GearHubFakes.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Registry.h"
#include "platform/win/Window.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/modules/Detector.h"
#include "settings/OisSettings.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WinTestSupport.h"

namespace conductortest {

namespace fs = boost::filesystem;
using testsupport::RawSocket;
using testsupport::readFile;
using testsupport::receivePumping;
using testsupport::wireOf;

// Takes string arguments only, so expected replies that carry a bool or an int build their own
// StPacket, as the types have to match for the wire bytes to be equal.
oadi::StPacket packet(int id, std::initializer_list<std::string> args)
{
    oadi::StPacket p(id);
    for (const auto& a : args) p.addArg(a);
    return p;
}

// A data tree for the product "Korvo" 1.1 under a temporary root.
struct ServerTree {
    ServerTree()
    {
        // Must come before any key is opened, or the keys below would go to another store. The
        // temporary folders are members and so already exist here, although they are declared
        // further down.
        win::setRegistryStoreRoot((registry.path / "store").string());
        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        // The key is both parent and result, so each pass goes one level deeper and the values
        // below land in CONFIG, the last name of the list.
        for (const char* name : {"SOFTWARE", "Tolvane 3D", "Korvo", "1.1", "CONFIG"})
            win::regCreateKey(key, name, win::RegAccess::ReadWrite, key);
        win::regSetString(key, "ServerAppPath", "/opt/server");
        // Points the server's data at the temporary root, which is why the tests can find its logs
        // and history by searching that tree.
        win::regSetString(key, "Data path", root.path.string());
        fs::create_directories(root.path / "config");
        fs::create_directories(root.path / "lang" / "EN");
        fs::create_directories(root.path / "log");
    }
    testsupport::TempDir registry{"conductor-reg"};
    testsupport::TempDir root{"conductor"};
};

// The first file under `root` named `name`, or holding `needle`; empty path
// when none.
fs::path fileNamed(const fs::path& root, const std::string& name)
{
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename() == name) return e.path();
    return {};
}

// Finds the session log by its content, so the tests need not know its file name. Directories are
// skipped before readFile, and the whole file is read, so the text may stand anywhere in it.
fs::path fileHolding(const fs::path& root, const std::string& needle)
{
    for (auto& e : fs::recursive_directory_iterator(root))
        if (fs::is_regular_file(e.path()) &&
            readFile(e.path().string()).find(needle) != std::string::npos)
            return e.path();
    return {};
}

std::string lastLine(const std::string& text)
{
    // Trailing line ends are cut first, otherwise the last line of a properly ended file would be
    // empty. "a\nb\r\n" becomes "a\nb" and gives "b"; text without a line break is returned whole,
    // and empty text stays empty.
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    const std::size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// The stored connection settings listen on an ephemeral port.
void storeEphemeralPort()
{
    AppSettings stored("Korvo", "1.1", "1112");
    OisSettings ois;
    // The record is loaded, changed in one field and written back, so the other connection
    // settings keep their values. Call this after ServerTree has redirected the registry and
    // before the Conductor is made.
    stored.getSettings(OAData::SETTINGS_OIS, &ois);
    // With port 0 the system picks a free port at bind time, so runs do not collide; the tests
    // then ask getListenPort() for the real number.
    ois._nCommPort = 0;
    stored.setSettings(OAData::SETTINGS_OIS, &ois);
    stored.saveSettings();
}

// A port of 127.0.0.1 free a moment ago.
unsigned int freePort()
{
    testsupport::LoopbackServer probe({1});
    return probe.port;
}

// Whole server lifetimes: log4cplus is shut down by the destructor, so each
// runs in a child process and reports by its exit code.
class ConductorTest : public ::testing::Test {
protected:
    // The threadsafe style starts the test program anew for the child instead of going on from a
    // bare fork, in which just the forking thread would survive.
    void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

// The device factory of the Conductors made in its scope: the fakes log into
// the test's journal, so the factory goes before it (not at exit).
struct InstalledFactory {
    // Declare it after the journal and before the Conductor: destruction in reverse order then
    // ends the server first, next clears the static factory, and drops the journal last.
    explicit InstalledFactory(boost::shared_ptr<GearHubFactory> factory)
    {
        Conductor::setDeviceFactory(std::move(factory));
    }
    ~InstalledFactory() { Conductor::setDeviceFactory(nullptr); }
};

// Returns from the enclosing run, so its locals are still destroyed in order. Codes must be
// non-zero, as 0 means success, and distinct within a run, as the code is what identifies the
// failed check.
#define CHILD_CHECK(cond, code) \
    if (!(cond)) return code

int deferredStartRun()
{
    {
            ServerTree tree;
            // Timers follow this clock, so the two-second delay below passes by calls to advance()
            // and not by waiting.
            timekeep::ManualClock clock;
            ghtest::Journal journal;
            auto factory = boost::make_shared<ghtest::FakeFactory>(journal);
            const InstalledFactory installed(factory);
            std::string language = "EN", hardware = "SSSSVSS";
            unsigned int serial = 1, port = 0, sensor = 256;
            // Declared before the window because the window's callback uses it. It is still null
            // when the window is created, which is fine as the callback touches it just for timer
            // 25, and that is armed later.
            std::unique_ptr<Conductor> app;
            testsupport::RecordingWindow window([&](win::UINT msg, win::WPARAM id, win::LPARAM) {
                if (msg == win::WM_TIMER && id == 25) {
                    // A window timer repeats until it is killed; without this, initHWCB() would
                    // run again every 2000 ms.
                    win::KillTimer(window.hwnd(), 25);
                    app->initHWCB();
                }
                return 0;
            });
            // In a bitset string the leftmost character is the highest bit, so "11100" sets bits
            // 4, 3 and 2. Bit 2 is the port option, which makes the port of 0 passed here count,
            // so no port has to be stored first. The final callback merely arms the timer, which
            // leaves the hardware start to the message loop.
            app = std::make_unique<Conductor>("1.1", "1112 2010-02-08", std::bitset<5>("11100"),
                                              language, serial, port, sensor, hardware,
                                              [&] { win::SetTimer(window.hwnd(), 25, 2000); });
            // The letters are decoded position by position: S gives 2 in the six places where it
            // stands here, and V gives 1 in the fifth.
            CHILD_CHECK(app->deviceCodes() == "2222122", 2);
            CHILD_CHECK(!app->getDevices()->isHdwCreated(), 3);
            clock.advance(1999);
            // The condition is never true, so this pumps for the full 50 ms and gives a timer that
            // fired too early the chance to show. At 1999 of 2000 ms nothing may have started; the
            // one millisecond added next makes it due.
            win::pumpMessagesUntil([] { return false; }, std::chrono::milliseconds(50));
            CHILD_CHECK(!app->getDevices()->isHdwCreated(), 4);
            clock.advance(1);
            CHILD_CHECK(win::pumpMessagesUntil([&] { return app->getDevices()->isHdwCreated(); }),
                        5);

            RawSocket first = RawSocket::connectTo(app->getListenPort());
            RawSocket second = RawSocket::connectTo(app->getListenPort());
            first.sendAll(wireOf(packet(8, {"OSP", "1.1.0"})));
            const std::string identified = wireOf([] {
                oadi::StPacket p(17);
                p.addArg(true);
                p.addArg(0);
                return p;
            }());
            // Reads as many bytes as the expected reply has, so that any surplus stays in the
            // socket and spoils the next comparison instead of being swallowed.
            std::string got = receivePumping(first, identified.size());
            CHILD_CHECK(got == identified, 6);
            // The second client has not identified itself, and the reply to the first must not be
            // sent to it as well.
            CHILD_CHECK(second.receive(1, std::chrono::milliseconds(20)).empty(), 20);

            // The unidentified client's action request is dropped; the
            // identified one's is refused, no module being known.
            second.sendAll(wireOf(packet(2, {"1"})));
            first.sendAll(wireOf(packet(2, {"1"})));
            const std::string refused = wireOf([] {
                oadi::StPacket p(9);
                p.addArg(1);
                p.addArg(2);
                return p;
            }());
            got = receivePumping(first, refused.size());
            CHILD_CHECK(got == refused, 7);
            // Had the gate let the other request through, its answer would
            // follow.
            std::string more;
            win::pumpMessagesUntil(
                [&] {
                    more += first.receive(1, std::chrono::milliseconds(10));
                    return !more.empty();
                },
                std::chrono::milliseconds(100));
            CHILD_CHECK(more.empty(), 21);

            // The simulated sensor's events reach the client as its status.
            const boost::shared_ptr<ghtest::FakeSensor> fake = factory->sensors[2];
            // Both the fake and its callback are checked before use, so a sensor that was not
            // wired up ends with code 8 and not with a crash.
            CHILD_CHECK(fake && fake->getCB(), 8);
            // A failed sensor is no longer available: status 2.
            const std::pair<bool, int> events[] = {{true, 3}, {false, 2}};
            for (const auto& ev : events) {
                // Changed before the callback, so that the fake's state already agrees with the
                // event if the server asks for it while handling the call.
                fake->available = ev.first;
                fake->getCB()->onDeviceFound(ev.first);
                const std::string status = wireOf([&] {
                    oadi::StPacket p(25);
                    p.addArg(ev.second);
                    return p;
                }());
                got = receivePumping(first, status.size());
                // The expected status keeps the two codes apart: 13 for the sensor found, 12 for
                // the sensor lost.
                CHILD_CHECK(got == status, 10 + ev.second);
            }

            // A normal shutdown takes the whole graph down: the central
            // controller, the device manager and the probe are destroyed.
            const boost::weak_ptr<OACtrl> controller = app->getController();
            const boost::weak_ptr<GearHub> devices = app->getDevices();
            const boost::weak_ptr<RBProbe> probe = app->getProbe();
            app.reset();
            CHILD_CHECK(first.waitClosed(), 9);
            CHILD_CHECK(controller.expired(), 25);
            CHILD_CHECK(devices.expired(), 26);
            CHILD_CHECK(probe.expired(), 27);
    }
    return 0;
}

TEST_F(ConductorTest, DeferredStartIdentificationAndSensorStatusOverLoopback)
{
    // The run returns before std::exit is called, so its server, sockets and folders are already
    // destroyed when the process ends.
    EXPECT_EXIT(std::exit(deferredStartRun()), ::testing::ExitedWithCode(0), "");
}

// Once the hardware started and the sensor's data are known, measuring is
// the resting state: the measurement module runs and an identified client
// receives its acknowledgement (47) without asking for any action.
int restingMeasureRun()
{
    {
        ServerTree tree;
        timekeep::ManualClock clock;
        // The options "10000" leave the port bit clear, so the port argument is not used and the
        // stored one decides.
        storeEphemeralPort();
        ghtest::Journal journal;
        auto factory = boost::make_shared<ghtest::FakeFactory>(journal);
        const InstalledFactory installed(factory);
        std::string language = "EN", hardware = "SSSSVSS";
        unsigned int serial = 1, port = 0, sensor = 0;
        auto app = std::make_unique<Conductor>("1.1", "1112", std::bitset<5>("10000"), language,
                                               serial, port, sensor, hardware, [] {});
        // The start callback passed above does nothing, so the hardware is started directly here,
        // without timer or window.
        app->initHWCB();
        RawSocket client = RawSocket::connectTo(app->getListenPort());
        client.sendAll(wireOf(packet(8, {"OSP", "1.1.0"})));
        const std::string identified = wireOf([] {
            oadi::StPacket p(17);
            p.addArg(true);
            p.addArg(0);
            return p;
        }());
        std::string got = receivePumping(client, identified.size());
        CHILD_CHECK(got == identified, 2);
        // Fixes the starting point: identification alone starts no module, so the one found below
        // must come from the sensor's data.
        CHILD_CHECK(app->getController()->getMainAction() == nullptr, 3);

        const boost::shared_ptr<ghtest::FakeSensor> fake = factory->sensors[2];
        CHILD_CHECK(fake && fake->getCB(), 4);
        auto coder = boost::make_shared<ghtest::FakeCoder>();
        coder->setRecords(SensorDesc(), CamData(), CamData());
        // The coder with its records has to be in place before the sensor is reported found,
        // because the server attaches its own callback to it during that call, as the next check
        // confirms.
        fake->setCoder(coder);
        fake->getCB()->onDeviceFound(true);
        CHILD_CHECK(coder->getCB(), 5);
        // Plays the moment at which the sensor's data are complete. No client has asked for an
        // action, yet Measure must be current right after this call.
        coder->getCB()->onAllRed(true);

        CHILD_CHECK(app->getController()->getCurrentAction() == OAData::Measure, 6);
        // The cast gives null both for a missing action and for one of another type, so one check
        // covers the two.
        CHILD_CHECK(boost::dynamic_pointer_cast<oapm::Detector>(
                        app->getController()->getMainAction()),
                    7);
        const std::string acknowledged = wireOf(packet(47, {}));
        // Searches all the bytes received so far instead of comparing exactly, since other
        // packets, such as the sensor's status, may arrive before the acknowledgement. Short reads
        // alternate with message pumping so that the server, running in this same thread, can
        // answer.
        CHILD_CHECK(win::pumpMessagesUntil([&] {
                        got += client.receive(1, std::chrono::milliseconds(10));
                        return got.find(acknowledged) != std::string::npos;
                    }),
                    8);
        app.reset();
    }
    return 0;
}

TEST_F(ConductorTest, MeasuringIsTheRestingStateOnceTheSensorDataAreKnown)
{
    EXPECT_EXIT(std::exit(restingMeasureRun()), ::testing::ExitedWithCode(0), "");
}

// Without options: the start line and the history start entry; on
// destruction the stop entry ends the history and the logs fall silent.
int lifetimeRun()
{
    {
        ServerTree tree;
        timekeep::ManualClock clock;
        storeEphemeralPort();
        std::string language = "EN", hardware;
        unsigned int serial = 1, port = 0, sensor = 0;
        auto app = std::make_unique<Conductor>("1.1", "1112", std::bitset<5>(), language, serial,
                                               port, sensor, hardware, [] {});
        // An empty bitset prints as 00000, which is how the missing options show in the start
        // line.
        const fs::path log = fileHolding(tree.root.path, "Launched with 1.1 1112 00000 ");
        CHILD_CHECK(!log.empty(), 2);
        const fs::path history = fileNamed(tree.root.path, "historyUse.csv");
        CHILD_CHECK(!history.empty(), 3);
        CHILD_CHECK(lastLine(readFile(history.string())).find(";Start;") != std::string::npos, 4);
        // The start callback does nothing and initHWCB() is not called, so the server listens
        // while its hardware is still not created.
        CHILD_CHECK(!app->getDevices()->isHdwCreated(), 5);
        CHILD_CHECK(app->getListenPort() != 0, 6);

        app.reset();
        // Read after the reset, because the stop entry is written during destruction.
        const std::string ended = readFile(history.string());
        CHILD_CHECK(lastLine(ended).find(";Stop;") != std::string::npos, 7);
        const std::string logged = readFile(log.string());
        // Logged on purpose after the shutdown: both files must stay equal to the copies read just
        // before.
        LOG4CPLUS_ERROR(conductorLogger(), "after shutdown");
        CHILD_CHECK(readFile(log.string()) == logged, 8);
        CHILD_CHECK(readFile(history.string()) == ended, 9);
    }
    return 0;
}

TEST_F(ConductorTest, StartLineHistoryEntriesAndSilenceAfterShutdown)
{
    EXPECT_EXIT(std::exit(lifetimeRun()), ::testing::ExitedWithCode(0), "");
}

// A survey folder that does not exist is created with its parents and holds
// the session log and the history; one that cannot be made (a file stands
// there) is reported at ERROR, the server starts without them, and the
// detection's folder goes under the data folder, not the working directory.
int surveyFolderRun(bool creatable)
{
    {
        ServerTree tree;
        testsupport::TempDir work("conductor-cwd");
        // Makes an empty folder the working directory, so a file created through a relative path
        // shows up in the emptiness check at the end.
        testsupport::WorkingDir inWork(work.path);
        timekeep::ManualClock clock;
        storeEphemeralPort();
        const fs::path survey = tree.root.path / "log";
        // ServerTree has already made this folder, so it must go first for the server to face a
        // missing one.
        fs::remove_all(survey);
        // A regular file under the folder's name makes it impossible to create the directory
        // there.
        if (!creatable) testsupport::writeFile(survey.string(), "not a folder");
        std::string language = "EN", hardware;
        unsigned int serial = 1, port = 0, sensor = 0;
        std::unique_ptr<Conductor> app;
        // The capture ends before the server, whose end shuts the logging down.
        testsupport::LogCapture log("Conductor");
        app = std::make_unique<Conductor>("1.1", "1112", std::bitset<5>(), language, serial, port,
                                          sensor, hardware, [] {});
        CHILD_CHECK(app->getListenPort() != 0, 2);
        if (creatable) {
            CHILD_CHECK(fs::is_directory(survey), 3);
            CHILD_CHECK(!fileHolding(survey, "Launched with 1.1 1112 00000 ").empty(), 4);
            const fs::path history = survey / "historyUse.csv";
            CHILD_CHECK(readFile(history.string()).find(";Start;") != std::string::npos, 5);
            CHILD_CHECK(!log.contains("Cannot create the survey folder"), 6);
        } else {
            CHILD_CHECK(log.contains("Cannot create the survey folder '" + survey.string() + "'"),
                        7);
            CHILD_CHECK(fs::is_directory(tree.root.path / "data" / "rbLocalization"), 8);
            // Searches the whole tree, so a history written to some other folder would fail as
            // well.
            CHILD_CHECK(fileNamed(tree.root.path, "historyUse.csv").empty(), 9);
        }
        CHILD_CHECK(fs::is_empty(work.path), 10);
    }
    return 0;
}

TEST_F(ConductorTest, AMissingSurveyFolderIsCreatedAnUncreatableOneIsReported)
{
    // Each case gets its own child process, as the first server's end shuts down the logging that
    // the second needs. Codes 3 to 6 belong to the creatable case, 7 to 9 to the other.
    EXPECT_EXIT(std::exit(surveyFolderRun(true)), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(surveyFolderRun(false)), ::testing::ExitedWithCode(0), "");
}

// The TCP-port option overrides the stored port: the server listens on it
// and the settings store holds it.
int portOptionRun()
{
    {
        ServerTree tree;
        timekeep::ManualClock clock;
        // Stores 0 first, so that listening on the given port can be due to the option alone.
        storeEphemeralPort();
        unsigned int port = freePort();
        // Keeps the requested number apart from the variable handed to the constructor, so the
        // comparison holds whatever happens to that variable.
        const unsigned int given = port;
        std::string language = "EN", hardware;
        unsigned int serial = 1, sensor = 0;
        Conductor app("1.1", "1112", std::bitset<5>("00100"), language, serial, port, sensor,
                      hardware, {});
        CHILD_CHECK(app.getListenPort() == given, 2);
        OisSettings ois;
        app.getAppSettings()->getSettings(OAData::SETTINGS_OIS, &ois);
        CHILD_CHECK(ois._nCommPort == given, 3);
    }
    return 0;
}

TEST_F(ConductorTest, PortOptionOverridesTheStoredConnectionSettings)
{
    EXPECT_EXIT(std::exit(portOptionRun()), ::testing::ExitedWithCode(0), "");
}

// The hardware letters, decoded before any device exists.
TEST_F(ConductorTest, HardwareLettersGiveTheDeviceCodes)
{
    struct Case {
        const char* letters;
        const char* codes;
    };
    // The same letter can mean different codes by position: S gives 3 in fifth place and 2
    // elsewhere. Six letters are not decoded one by one but give 1 for all seven devices.
    const Case cases[] = {{"FFFFFFF", "0000000"}, {"SSSSSSS", "2222322"},
                          {"VVVVAXX", "1111233"}, {"SSSSSS", "1111111"}};
    for (const Case& c : cases) {
        auto run = [&c]() -> int {
                ServerTree tree;
                timekeep::ManualClock clock;
                std::string language = "EN", hardware = c.letters;
                unsigned int serial = 1, port = 0, sensor = 0;
                // The options "10100" set bit 2, so the port of 0 is applied and each child gets a
                // free port. No call to initHWCB() follows, as the codes must be known without it.
                Conductor app("1.1", "1112", std::bitset<5>("10100"), language, serial, port,
                              sensor, hardware, {});
                return app.deviceCodes() == c.codes ? 0 : 1;
        };
        EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "") << c.letters;
    }
}

// A port in use fails the constructor, which still closes the history.
int portInUseRun()
{
    {
            ServerTree tree;
            timekeep::ManualClock clock;
            // Lives until the end of the run, so the port is still taken when the Conductor tries
            // to listen on it.
            testsupport::LoopbackServer holder({1});
            unsigned int port = holder.port;
            std::string language = "EN", hardware;
            unsigned int serial = 1, sensor = 0;
            bool failed = false;
            try {
                // When a constructor throws, the object's own destructor does not run. The stop
                // entry checked below therefore has to be written while the half-built server is
                // being unwound.
                Conductor app("1.1", "1112", std::bitset<5>("00100"), language, serial, port,
                              sensor, hardware, {});
            } catch (const Error&) {
                failed = true;
            }
            CHILD_CHECK(failed, 2);
            // Stays empty if no history file is found, so a missing file fails the same check as a
            // missing stop entry.
            std::string history;
            for (auto& e : fs::recursive_directory_iterator(tree.root.path))
                if (e.path().filename() == "historyUse.csv") history = readFile(e.path().string());
            CHILD_CHECK(history.find(";Stop;") != std::string::npos, 3);
    }
    return 0;
}

TEST_F(ConductorTest, PortInUseLeavesTheHistoryClosed)
{
    EXPECT_EXIT(std::exit(portInUseRun()), ::testing::ExitedWithCode(0), "");
}

}  // namespace conductortest
