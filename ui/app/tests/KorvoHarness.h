#pragma once

// What the tests of the operator program share: a store and runtime folder
// of their own (XDG_DATA_HOME, XDG_RUNTIME_DIR), a data root with the
// language texts, the program's module name (so its version block is
// found), an in-process start-up of theApp on the test's GUI thread and its
// shutdown, and the program as a process.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/widgetry/MsgWnd.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Desktop.h"
#include "settings/OisSettings.h"
#include "settings/Settings.h"
#include "platform/win/Module.h"
#include "platform/win/Registry.h"
#include "support/admin/WendrixProductReg.h"
#include "support/lang/TxtData.h"
#include "testing/ChildProcess.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimServerTree.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OspGui/ResultPacer.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/TrovixApp.h"

namespace korvotest {

namespace fs = boost::filesystem;

using testsupport::ScopedEnv;

// The product key of the program (HKLM\SOFTWARE\Tolvane 3D\KorvoViewer\1.1\CONFIG).
inline admin::WendrixProductReg viewerKey()
{
    admin::WendrixProductReg reg;
    reg.setModeReadOnly(false);
    reg.setProduct("KorvoViewer");
    reg.setVersion(1, 1);
    reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    reg.setNature(admin::WendrixProductReg::SOFTWARE);
    reg.setDomain(admin::WendrixProductReg::CONFIG);
    return reg;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A text of the program's language files.
inline std::string korvoText(unsigned id) { return TxtData::getInstance().gettext(id); }

// A window's rectangle on the screen.
inline win::RECT windowRectOf(win::HWND hwnd)
{
    win::RECT r{};
    win::GetWindowRect(hwnd, &r);
    return r;
}

class KorvoHarness {
public:
    testsupport::TempDir dir{"korvo"};  // first: the members below use it

    // `withDataPath` false leaves "Data path" unset (the program writes its
    // default).
    explicit KorvoHarness(bool withDataPath = true)
        : _dataHome(dir / "data"), _root(dir / "root"), _data("XDG_DATA_HOME", _dataHome),
          _run("XDG_RUNTIME_DIR", dir / "run")
    {
        prepare();
        fs::create_directories(_root + "/config");
        fs::create_directories(_root + "/Log");
        simdefault::installViewerTexts(_root);
        if (withDataPath) setValue("Data path", _root);
    }
    // On a tree made by sim-server-tree (SimulatedServer): its store and
    // data root as they are.
    KorvoHarness(const std::string& dataHome, const std::string& root)
        : _dataHome(dataHome), _root(root), _data("XDG_DATA_HOME", _dataHome), _run("XDG_RUNTIME_DIR", dir / "run")
    {
        prepare();
    }
    ~KorvoHarness()
    {
        shutdown();
        widgetry::setMsgWndResponder(nullptr);
        win::setModuleFileNameForTesting("");
        win::setRegistryStoreRoot("");
        TxtData::getInstance().clear();
    }
    KorvoHarness(const KorvoHarness&) = delete;
    KorvoHarness& operator=(const KorvoHarness&) = delete;

    std::string root() const { return _root; }
    std::string configFile() const { return root() + "/config/configOSP.cfg"; }
    std::string userFile() const { return root() + "/config/userOSP.cfg"; }
    std::string logFile() const { return root() + "/Log/loggerKorvo.txt"; }
    std::string registryFolder() const { return simdefault::registryStoreRoot(_dataHome); }
    // What a process of the program needs to share the folders.
    std::map<std::string, std::string> env() const
    {
        return {{"XDG_DATA_HOME", _dataHome}, {"XDG_RUNTIME_DIR", dir / "run"}, {"QT_QPA_PLATFORM", "offscreen"}};
    }

    void setValue(const std::string& name, const std::string& value)
    {
        admin::WendrixProductReg reg = viewerKey();
        reg.open();
        reg.setValue(name, value);
        reg.close();
    }
    std::string value(const std::string& name)
    {
        admin::WendrixProductReg reg = viewerKey();
        reg.open();
        const std::string v = reg.exist(name) ? reg.getValueStr(name) : "<missing>";
        reg.close();
        return v;
    }

    // configOSP.cfg naming 127.0.0.1:`port` (never the default 8001, where a
    // server of someone else may listen).
    void writeConnection(unsigned short port, const std::string& language = "EN")
    {
        OisSettings s;
        s._sServerAddress = "127.0.0.1";
        s._nCommPort = port;
        s._sLanguage = language;
        std::ofstream os(configFile(), std::ios::binary | std::ios::trunc);
        save(os, BINARY_ARCHIVE, &s);
    }

    // InitInstance of theApp on this (the GUI) thread; every message window
    // is recorded and answered with `answer` (kNoAnswer leaves it open).
    BOOL start(int answer = 1)
    {
        widgetry::setMsgWndResponder([this, answer](const widgetry::MsgWndRequest& r) {
            messages.push_back(r.text);
            return answer;
        });
        _started = true;
        return theApp.InitInstance();
    }
    // InitInstance against a scripted server, then connected and identified
    // as the connection callback will be (the server marks the
    // identification, as the real one does, and takes requests after it).
    // The controller, or null after a test failure.
    // The connection callback identifies and resynchronises: measuring
    // (request 2, "7") is its last request. Waits for it, then forgets the
    // requests so far, so that a test sees only its own.
    static bool awaitConnectionRequests(testsupport::LoopbackServer& server)
    {
        if (!win::pumpMessagesUntil([&] {
                for (const testsupport::PacketValue& p : server.coder->packets())
                    if (p == testsupport::PacketValue{2, {"7"}}) return true;
                return false;
            })) {
            std::string got;
            for (const testsupport::PacketValue& p : server.coder->packets()) got += " " + std::to_string(p.id);
            ADD_FAILURE() << "the scripted server got no identification and resynchronisation; requests:" << got;
            return false;
        }
        server.coder->clear();
        return true;
    }
    boost::shared_ptr<OSPCtrl> startIdentified(testsupport::LoopbackServer& server, int answer = widgetry::kNoAnswer)
    {
        server.coder->setHandler([&server](const oadi::StPacket& p, unsigned int sockId) {
            const testsupport::PacketValue v = testsupport::valueOf(p);
            if (v.id == 8 && v.args.size() >= 2) server.server->markIdentified(sockId, v.args[0], v.args[1]);
        });
        writeConnection(server.port);
        if (!start(answer)) {
            ADD_FAILURE() << "InitInstance failed";
            return nullptr;
        }
        const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
        if (!callback || !win::pumpMessagesUntil([&] {
                return server.server->connected().size() == 1 && callback->isConnected();
            })) {
            ADD_FAILURE() << "the program did not connect to the scripted server";
            return nullptr;
        }
        if (!awaitConnectionRequests(server)) return nullptr;
        return theApp.controller();
    }
    // ExitInstance, then theApp lets everything go.
    int shutdown()
    {
        if (!_started) return 0;
        _started = false;
        const int code = theApp.isSecondInstance() ? 0 : theApp.ExitInstance();
        testsupport::settleGui();
        theApp.release();
        return code;
    }

    std::vector<std::string> messages;

private:
    void prepare()
    {
        fs::create_directories(dir.path / "run");
        fs::permissions(dir.path / "run", fs::owner_all);
        win::setRegistryStoreRoot(simdefault::registryStoreRoot(_dataHome));
        win::setModuleFileNameForTesting(dir / "Korvo");
    }

    std::string _dataHome;
    std::string _root;
    ScopedEnv _data;
    ScopedEnv _run;
    bool _started = false;
};

// The desktop of the reference images while it lives: 1920 x 1080 with a
// 40-pixel task bar at the bottom.
class FixedDesktop {
public:
    FixedDesktop()
    {
        win::setDesktopMetricsProvider([] {
            win::DesktopMetrics m;
            m.screenWidth = 1920;
            m.screenHeight = 1080;
            m.workArea = win::DesktopRect{0, 0, 1920, 1040};
            return m;
        });
    }
    ~FixedDesktop() { win::setDesktopMetricsProvider({}); }
    FixedDesktop(const FixedDesktop&) = delete;
    FixedDesktop& operator=(const FixedDesktop&) = delete;
};

// A left click in the middle of a control, its messages handled.
inline void clickControl(testsupport::InputDriver& input, win::HWND control)
{
    win::RECT r;
    win::GetClientRect(control, &r);
    input.click(control, {r.right / 2, r.bottom / 2});
    testsupport::settleGui();
}

// The ids (0 to 10) of the buttons a workflow window shows now.
template <class Window>
std::vector<int> shownButtons(Window& wnd)
{
    std::vector<int> out;
    for (int id = 0; id <= 10; ++id)
        if (wnd.button(id)) out.push_back(id);
    return out;
}

// The harness's program started on the scripted server, connected and
// identified and resynchronised; the requests so far forgotten.
inline ::testing::AssertionResult startOnScriptedServer(KorvoHarness& h, testsupport::LoopbackServer& server)
{
    testsupport::LoopbackServer* s = &server;
    server.coder->setHandler([s](const oadi::StPacket& p, unsigned int sockId) {
        const testsupport::PacketValue v = testsupport::valueOf(p);
        if (v.id == 8 && v.args.size() >= 2) s->server->markIdentified(sockId, v.args[0], v.args[1]);
    });
    h.writeConnection(server.port);
    if (!h.start(widgetry::kNoAnswer)) return ::testing::AssertionFailure() << "InitInstance failed";
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    if (!callback) return ::testing::AssertionFailure() << "no connection callback";
    if (!win::pumpMessagesUntil([&] { return server.server->connected().size() == 1 && callback->isConnected(); }))
        return ::testing::AssertionFailure() << "not connected";
    // The server must record request 2: the connection's last request.
    if (!KorvoHarness::awaitConnectionRequests(server)) return ::testing::AssertionFailure() << "no identification";
    return ::testing::AssertionSuccess();
}

// The harness's program started on a real server: connected, identified,
// resynchronised, measuring accepted with the detector coder on the door.
inline ::testing::AssertionResult startMeasuring(KorvoHarness& h)
{
    if (!h.start(widgetry::kNoAnswer)) return ::testing::AssertionFailure() << "InitInstance failed";
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    if (!callback) return ::testing::AssertionFailure() << "no connection callback";
    if (!win::pumpMessagesUntil([&] { return callback->isConnected(); }, std::chrono::seconds(30)))
        return ::testing::AssertionFailure() << "not connected";
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    ctrl->onIdentify("OSP", "1.1");
    theApp.resynchronize();
    if (!win::pumpMessagesUntil([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); },
                                std::chrono::seconds(30)))
        return ::testing::AssertionFailure() << "measuring not accepted";
    return ::testing::AssertionSuccess();
}

// Asks a real server for `action` (`ask`) until `started()`: it refuses
// while its sensor is not ready. Each request's answer (the program's trace
// of it) is awaited before the next, since a request asked again while the
// first is on its way would start the action twice or be refused as one
// already running; a refusal is asked again a second after its request, 30
// times at most.
inline bool askUntilStarted(OAData::Actions action, const std::function<void()>& ask,
                            const std::function<bool()>& started)
{
    testsupport::LogCapture log("Trovix");
    const std::string answer = "onActionAccept action " + std::to_string(static_cast<int>(action)) + "accept";
    const auto answers = [&] {
        std::size_t n = 0;
        for (const testsupport::LogCapture::Event& e : log.snapshot()) n += e.second.rfind(answer, 0) == 0;
        return n;
    };
    for (int attempt = 0; attempt < 30; ++attempt) {
        const std::size_t before = answers();
        const auto asked = std::chrono::steady_clock::now();
        ask();
        if (!win::pumpMessagesUntil([&] { return started() || answers() > before; }, std::chrono::seconds(30)))
            return false;
        if (started()) return true;
        win::pumpMessagesUntil([&] { return std::chrono::steady_clock::now() - asked >= std::chrono::seconds(1); },
                               std::chrono::seconds(2));
    }
    return false;
}

// A coder of the server's side on a recording door: the events it encodes
// become packets the scripted server sends as they are, and the requests it
// is given are decoded as the server decodes them.
template <class CoderT>
class ServerSideCoder {
public:
    ServerSideCoder() : door(new testsupport::RecordingDoor()), coder(new CoderT()) { door->addCoder(coder, door, -1); }
    ~ServerSideCoder() { door->removeAllCoders(); }
    ServerSideCoder(const ServerSideCoder&) = delete;
    ServerSideCoder& operator=(const ServerSideCoder&) = delete;

    // The last packet the coder sent.
    oadi::StPacket last() const { return packetOf(door->sent.back().packet); }
    static oadi::StPacket packetOf(const testsupport::PacketValue& value)
    {
        oadi::StPacket p(value.id);
        for (const std::string& a : value.args) p.addArg(a);
        return p;
    }

    boost::shared_ptr<testsupport::RecordingDoor> door;
    boost::shared_ptr<CoderT> coder;
};

// A manual process clock made before the program starts (a base listed
// before the program's fixture): the tests move the time the windows wait.
struct ManualClockFirst {
    timekeep::ManualClock clock;
    // The time a window holds a result, passed, and its timers handled.
    void passHold()
    {
        clock.advance(ResultPacer::kHoldMs);
        testsupport::settleGui();
    }
};

// A test of the program on the scripted server (recording the requests
// `ids`), on the fixed desktop: events are delivered and waited for, the
// requests read back.
class ScriptedProgramTest : public ::testing::Test {
protected:
    explicit ScriptedProgramTest(std::initializer_list<int> ids) : server(ids) {}
    void SetUp() override
    {
        ASSERT_TRUE(startOnScriptedServer(h, server));
        ctrl = theApp.controller();
    }
    void TearDown() override
    {
        ctrl.reset();
        h.shutdown();
    }
    // Sends an event and waits until the client handled it (a view-flags
    // event behind it flips the console flag).
    void deliver(int id, std::initializer_list<std::string> args) { deliver(testsupport::makePacket(id, args)); }
    void deliver(const oadi::StPacket& packet)
    {
        server.server->sendPacket(packet, -1);
        const bool console = !ctrl->consoleShown();
        server.server->sendPacket(testsupport::makePacket(13, {console ? "true" : "false", "false", "false"}), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown() == console; }));
    }
    std::vector<testsupport::PacketValue> requests(int id) const
    {
        std::vector<testsupport::PacketValue> out;
        for (const testsupport::PacketValue& p : server.coder->packets())
            if (p.id == id) out.push_back(p);
        return out;
    }
    // Waits until `n` requests of `id` arrived.
    bool awaitRequests(int id, std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return requests(id).size() >= n; });
    }

    FixedDesktop desktop;
    KorvoHarness h;
    testsupport::LoopbackServer server;
    boost::shared_ptr<OSPCtrl> ctrl;
};

// Asks a real server for the image preview through tray command 34 until
// it accepts.
inline bool startImagePreview(OSPCtrl& ctrl)
{
    return askUntilStarted(
        OAData::ImagePreview, [] { ::win::SendMessage(theApp._pMainWindow->getTrayReceiver()->m_hWnd, WM_COMMAND, 34, 0); },
        [&] { return ctrl.currentAction() == OAData::ImagePreview; });
}

}  // namespace korvotest
