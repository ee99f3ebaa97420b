#include "server/conductor/Conductor.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <cstdlib>

#include "comm/oadi/StPacket.h"
#include "devices/gearhub/GearHub.h"
#include "platform/mishap/Error.h"
#include "testing/GearHubFakes.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Registry.h"
#include "platform/win/Window.h"
#include "server/conductor/OACtrl.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WinTestSupport.h"

namespace conductortest {

namespace fs = boost::filesystem;
using testsupport::RawSocket;
using testsupport::readFile;
using testsupport::wireOf;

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
        win::setRegistryStoreRoot((registry.path / "store").string());
        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        for (const char* name : {"SOFTWARE", "Tolvane 3D", "Korvo", "1.1", "CONFIG"})
            win::regCreateKey(key, name, win::RegAccess::ReadWrite, key);
        win::regSetString(key, "ServerAppPath", "/opt/server");
        win::regSetString(key, "Data path", root.path.string());
        fs::create_directories(root.path / "config");
    }
    testsupport::TempDir registry{"conductor-reg"};
    testsupport::TempDir root{"conductor"};
};

// Whole server lifetimes: log4cplus is shut down by the destructor, so each
// runs in a child process and reports by its exit code.
class ConductorTest : public ::testing::Test {
protected:
    void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

#define CHILD_CHECK(cond, code) \
    if (!(cond)) return code

int deferredStartRun()
{
    {
            ServerTree tree;
            timekeep::ManualClock clock;
            ghtest::Journal journal;
            auto factory = boost::make_shared<ghtest::FakeFactory>(journal);
            Conductor::setDeviceFactory(factory);
            std::string language = "EN", hardware = "SSSSVSS";
            unsigned int serial = 1, port = 0, sensor = 256;
            std::unique_ptr<Conductor> app;
            testsupport::RecordingWindow window([&](win::UINT msg, win::WPARAM id, win::LPARAM) {
                if (msg == win::WM_TIMER && id == 25) {
                    win::KillTimer(window.hwnd(), 25);
                    app->initHWCB();
                }
                return 0;
            });
            app = std::make_unique<Conductor>("1.1", "1112 2010-02-08", std::bitset<5>("11100"),
                                              language, serial, port, sensor, hardware,
                                              [&] { win::SetTimer(window.hwnd(), 25, 2000); });
            CHILD_CHECK(app->deviceCodes() == "2222122", 2);
            CHILD_CHECK(!app->getDevices()->isHdwCreated(), 3);
            clock.advance(1999);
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
            std::string got;
            win::pumpMessagesUntil([&] {
                got += first.receive(identified.size() - got.size(), std::chrono::milliseconds(1));
                return got.size() >= identified.size();
            });
            CHILD_CHECK(got == identified, 6);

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
            got.clear();
            win::pumpMessagesUntil([&] {
                got += first.receive(refused.size() - got.size(), std::chrono::milliseconds(1));
                return got.size() >= refused.size();
            });
            CHILD_CHECK(got == refused, 7);

            // The sensor's failure reaches every client as status 6.
            app->getController()->onSensorFailed();
            const std::string failed = wireOf([] {
                oadi::StPacket p(25);
                p.addArg(6);
                return p;
            }());
            got.clear();
            win::pumpMessagesUntil([&] {
                got += first.receive(failed.size() - got.size(), std::chrono::milliseconds(1));
                return got.size() >= failed.size();
            });
            CHILD_CHECK(got == failed, 8);

            const std::string root = tree.root.path.string();
            app.reset();
            CHILD_CHECK(first.waitClosed(), 9);
            (void)root;
    }
    return 0;
}

TEST_F(ConductorTest, DeferredStartIdentificationAndSensorStatusOverLoopback)
{
    EXPECT_EXIT(std::exit(deferredStartRun()), ::testing::ExitedWithCode(0), "");
}

// The hardware letters, decoded before any device exists.
TEST_F(ConductorTest, HardwareLettersGiveTheDeviceCodes)
{
    struct Case {
        const char* letters;
        const char* codes;
    };
    const Case cases[] = {{"FFFFFFF", "0000000"}, {"SSSSSSS", "2222322"},
                          {"VVVVAXX", "1111233"}, {"SSSSSS", "1111111"}};
    for (const Case& c : cases) {
        auto run = [&c]() -> int {
                ServerTree tree;
                timekeep::ManualClock clock;
                std::string language = "EN", hardware = c.letters;
                unsigned int serial = 1, port = 0, sensor = 0;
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
            testsupport::LoopbackServer holder({1});
            unsigned int port = holder.port;
            std::string language = "EN", hardware;
            unsigned int serial = 1, sensor = 0;
            bool failed = false;
            try {
                Conductor app("1.1", "1112", std::bitset<5>("00100"), language, serial, port,
                              sensor, hardware, {});
            } catch (const Error&) {
                failed = true;
            }
            CHILD_CHECK(failed, 2);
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
