// The program as an operator meets it, on a real display with a window
// manager: `make gui` (scripts/run-gui: Korvo against Brevd on the simulated
// default) driven with real input (synthetic X events through xdotool, no
// window messages). Each window of the tray menu opens with its caption on
// the screen, clear of the other windows, and closes with its close box where
// it opened; a covered window comes to the front when chosen again; the image
// preview shows the cameras' images while measuring and its Close ends it; a
// rigid body is chosen in the reference selection's combo box; Abort ends both
// programs; the logs stay small.
#include <gtest/gtest.h>

#include <QMenu>
#include <QScreen>

#include <signal.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/GuiTestSupport.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/XDisplay.h"
#include "support/lang/TxtData.h"
#include "ui/app/DlgSelectRef.h"
#include "ui/app/SystemTrayNotificationReceiver.h"

namespace {

namespace fs = boost::filesystem;
using testsupport::ChildProcess;
using Clock = std::chrono::steady_clock;

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits (handling the test's own events) until `done` holds, looking at
// most every 100 ms: each look may ask the X server or read files.
bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(15))
{
    auto next = Clock::now();
    return win::pumpMessagesUntil(
        [&] {
            if (Clock::now() < next) return false;
            next = Clock::now() + std::chrono::milliseconds(100);
            return done();
        },
        limit);
}

// The screen as it is, kept under the build's screenshots (a failure's
// picture).
std::string screenshot(const std::string& tag)
{
    return testsupport::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), tag);
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// `make gui` in a home of the test's own, on a port of its own.
class GuiSession {
public:
    GuiSession() : _home(fs::canonical(_dir.path).string() + "/gui"), _port(testsupport::RawSocket::unusedPort()) {}
    ~GuiSession()
    {
        // A test that failed half-way leaves nothing running.
        for (const pid_t pid : programs()) ::kill(pid, SIGKILL);
        if (_script) _script->waitExit(ChildProcess::Limit(10000));
    }
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

    bool start()
    {
        const fs::path build = fs::relative(TRACKER_BUILD_DIR, TRACKER_SOURCE_DIR);
        _script.reset(new ChildProcess({"/bin/bash", std::string(TRACKER_SOURCE_DIR) + "/scripts/run-gui"},
                                       {{"BUILD_DIR", build.string()},
                                        {"GUI_HOME", _home},
                                        {"GUI_PORT", std::to_string(_port)},
                                        {"GUI_FRESH", "1"}}));
        return _script->started();
    }
    ChildProcess& script() { return *_script; }
    const std::string& home() const { return _home; }
    std::string korvoLog() const { return _home + "/root/Log/loggerKorvo.txt"; }

    // The session's programs still running: Korvo and Brevd processes of its
    // runtime folder.
    std::vector<pid_t> programs() const
    {
        std::vector<pid_t> found;
        const std::string marker = "XDG_RUNTIME_DIR=" + _home + "/run";
        for (fs::directory_iterator it("/proc"), end; it != end; ++it) {
            const std::string name = it->path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            boost::system::error_code ec;
            const fs::path exe = fs::read_symlink(it->path() / "exe", ec);
            if (ec || (exe != fs::path(KORVO_PROGRAM) && exe != fs::path(BREVD_PROGRAM))) continue;
            std::string env = readAll((it->path() / "environ").string());
            for (char& c : env)
                if (c == '\0') c = '\n';
            if (("\n" + env).find("\n" + marker + "\n") != std::string::npos) found.push_back(std::stoi(name));
        }
        return found;
    }
    pid_t korvo() const
    {
        for (const pid_t pid : programs()) {
            boost::system::error_code ec;
            if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == fs::path(KORVO_PROGRAM)) return pid;
        }
        return 0;
    }

    // Bytes of the logs of both programs: Korvo's file, the server's
    // output and its session logs.
    std::uintmax_t logBytes() const
    {
        std::uintmax_t total = 0;
        for (const std::string& folder : {_home + "/root/Log", _home + "/root/log"}) {
            if (!fs::is_directory(folder)) continue;
            for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
                if (fs::is_regular_file(it->status())) total += fs::file_size(it->path());
        }
        if (fs::exists(_home + "/brevd.log")) total += fs::file_size(_home + "/brevd.log");
        return total;
    }

    // Korvo's visible windows named `name` (an exact caption), as the window
    // system lists them.
    std::vector<std::string> windows(const std::string& name) const
    {
        const pid_t pid = korvo();
        if (!pid) return {};
        return testsupport::xdotoolSearch({"--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + name + "$"});
    }
    static bool geometry(const std::string& id, Geometry& g)
    {
        std::string out;
        if (!testsupport::xdotool({"getwindowgeometry", "--shell", id}, &out)) return false;
        std::smatch m;
        const auto value = [&](const char* key, int& v) {
            if (!std::regex_search(out, m, std::regex(std::string(key) + "=(-?[0-9]+)"))) return false;
            v = std::stoi(m[1]);
            return true;
        };
        return value("X", g.x) && value("Y", g.y) && value("WIDTH", g.width) && value("HEIGHT", g.height);
    }

private:
    testsupport::TempDir _dir{"operator-session"};
    std::string _home;
    unsigned short _port;
    std::unique_ptr<ChildProcess> _script;
};

// The tray menu of the simulated default, built here as the program builds
// its Qt menu (the same texts, check marks, bold default item and
// submenus), so that its items' places are known: the program's menu must
// have the same size.
class TrayMenuLayout {
public:
    explicit TrayMenuLayout(const std::string& root)
    {
        TxtData& texts = TxtData::getInstance();
        texts.setRoot(root);
        texts.setLanguage("EN");
        const auto item = [&](unsigned text, bool checked = false) {
            QAction* a = _menu.addAction(QString::fromLatin1(texts.getDomainText("KorvoViewer", text).c_str()));
            if (checked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            _items[text] = a;
            return a;
        };
        const auto submenu = [&](unsigned text) {
            QMenu* sub = _menu.addMenu(QString::fromLatin1(texts.getDomainText("KorvoViewer", text).c_str()));
            sub->addAction(QStringLiteral("-"));
            _items[text] = sub->menuAction();
        };
        QAction* first = item(45, true);
        QFont bold = first->font();
        bold.setBold(true);
        first->setFont(bold);
        item(51, true);
        _menu.addSeparator();
        submenu(219);
        item(47);
        _menu.addSeparator();
        item(114);
        _menu.addSeparator();
        for (const unsigned text : {127u, 54u, 79u, CSystemTrayNotificationReceiver::kReferenceSelectionText}) item(text);
        _menu.addSeparator();
        submenu(166);
        _menu.addSeparator();
        item(188);
        item(53);
        _menu.ensurePolished();
        _menu.adjustSize();
        // The Tools submenu of a sensor that is ready, served on this
        // computer, at the first user level.
        const auto tool = [&](unsigned text) {
            _tools[text] = _toolsMenu.addAction(QString::fromLatin1(texts.getDomainText("KorvoViewer", text).c_str()));
        };
        tool(141);
        tool(162);
        _toolsMenu.addSeparator();
        tool(324);
        tool(222);
        _toolsMenu.addSeparator();
        tool(314);
        _toolsMenu.ensurePolished();
        _toolsMenu.adjustSize();
    }
    QSize size() const { return _menu.sizeHint(); }
    // The height of a Tools item's middle in its submenu.
    int toolMiddle(unsigned text) const { return _toolsMenu.actionGeometry(_tools.at(text)).center().y(); }
    // The centre of the item of a text, in the menu.
    QPoint centreOf(unsigned text) const { return _menu.actionGeometry(_items.at(text)).center(); }

private:
    QMenu _menu;
    std::map<unsigned, QAction*> _items;
    QMenu _toolsMenu;
    std::map<unsigned, QAction*> _tools;
};

// The operator's hands: the tray menu opened on the status window with the
// right button, its items clicked, keys typed, windows found and closed.
class Operator {
public:
    Operator(GuiSession& session, const TrayMenuLayout& menu) : _s(session), _menu(menu) {}

    ::testing::AssertionResult openMenu()
    {
        const std::vector<std::string> main = _s.windows(korvoText(142));
        Geometry g;
        if (main.empty() || !GuiSession::geometry(main.front(), g)) return ::testing::AssertionFailure() << "no status window";
        if (!testsupport::realClick(g.x + g.width / 2, g.y + g.height / 2, 3))
            return ::testing::AssertionFailure() << "xdotool failed";
        // The menu: the program's window of the menu's size.
        const QSize size = _menu.size();
        const bool shown = waitFor([&] {
            for (const std::string& id : _s.windows(".*")) {
                Geometry m;
                if (GuiSession::geometry(id, m) && m.width == size.width() && m.height == size.height()) {
                    _origin = QPoint(m.x, m.y);
                    return true;
                }
            }
            return false;
        });
        if (!shown)
            return ::testing::AssertionFailure() << "no tray menu of " << size.width() << " x " << size.height()
                                                 << " (the simulated default's) opened: " << screenshot("menu");
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult choose(unsigned text)
    {
        if (const auto opened = openMenu(); !opened) return opened;
        const QPoint at = _origin + _menu.centreOf(text);
        if (!testsupport::realClick(at.x(), at.y())) return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }
    // An item of the Tools submenu (its text): the submenu opened by a click
    // on its item, then a click on the item (near the submenu's left side).
    ::testing::AssertionResult chooseTool(unsigned text)
    {
        if (const auto opened = openMenu(); !opened) return opened;
        const std::vector<std::string> before = _s.windows(".*");
        const QPoint at = _origin + _menu.centreOf(166);
        if (!testsupport::realClick(at.x(), at.y())) return ::testing::AssertionFailure() << "xdotool failed";
        // The submenu: the window that was not there.
        Geometry sub;
        const bool shown = waitFor([&] {
            for (const std::string& id : _s.windows(".*"))
                if (std::find(before.begin(), before.end(), id) == before.end() && GuiSession::geometry(id, sub))
                    return true;
            return false;
        });
        if (!shown) return ::testing::AssertionFailure() << "the Tools submenu did not open: " << screenshot("tools");
        if (!testsupport::realClick(sub.x + 30, sub.y + _menu.toolMiddle(text)))
            return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }
    // The window of a caption once it shows (within 15 s), or "".
    std::string awaitWindow(const std::string& caption)
    {
        std::string found;
        waitFor([&] {
            const std::vector<std::string> ids = _s.windows(caption);
            if (!ids.empty()) found = ids.front();
            return !found.empty();
        });
        return found;
    }
    bool gone(const std::string& caption)
    {
        return waitFor([&] { return _s.windows(caption).empty(); });
    }
    // The window's caption (its frame's top 26 pixels) is on the screen.
    static ::testing::AssertionResult captionOnScreen(const std::string& id)
    {
        Geometry g;
        if (!GuiSession::geometry(id, g)) return ::testing::AssertionFailure() << "no geometry";
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect caption(g.x, g.y, g.width, 26);
        if (!screen.contains(caption))
            return ::testing::AssertionFailure() << "the caption stands at " << g.x << ", " << g.y << " (" << g.width
                                                 << " wide), off the screen " << screen.width() << " x "
                                                 << screen.height();
        return ::testing::AssertionSuccess();
    }
    // The windows of the display from the bottom of its stack to the top
    // (the window manager's list).
    static std::vector<std::string> stacking()
    {
        std::string out;
        std::vector<std::string> ids;
        if (testsupport::runXTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}, &out) != 0) return ids;
        const std::regex hex("0x[0-9a-f]+");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), hex); it != std::sregex_iterator(); ++it)
            ids.push_back(std::to_string(std::stoul(it->str(), nullptr, 16)));
        return ids;
    }
    // The window above `id` in the stack that covers the screen point, or
    // "" when nothing does.
    static std::string coveredBy(const std::string& id, QPoint at)
    {
        const std::vector<std::string> stack = stacking();
        const auto own = std::find(stack.begin(), stack.end(), id);
        if (own == stack.end()) return "(not in the stack)";
        for (auto it = own + 1; it != stack.end(); ++it) {
            Geometry g;
            std::string state;
            testsupport::runXTool("xwininfo", {"-id", *it}, &state);
            if (state.find("IsViewable") == std::string::npos || !GuiSession::geometry(*it, g)) continue;
            if (QRect(g.x, g.y, g.width, g.height).contains(at)) {
                std::string name;
                testsupport::xdotool({"getwindowname", *it}, &name);
                return *it + " \"" + name.substr(0, name.find('\n')) + "\"";
            }
        }
        return "";
    }
    // The close box at the caption's right end (a frame of 3), clear of the
    // other windows, clicked where the window stands.
    static ::testing::AssertionResult clickCloseBox(const std::string& id)
    {
        Geometry g;
        if (!GuiSession::geometry(id, g)) return ::testing::AssertionFailure() << "no geometry";
        const QPoint box(g.x + g.width - 3 - 12, g.y + 3 + 11);
        if (const std::string cover = coveredBy(id, box); !cover.empty())
            return ::testing::AssertionFailure() << "the close box at " << box.x() << ", " << box.y()
                                                 << " is under the window " << cover << ": " << screenshot("covered");
        if (!testsupport::realClick(box.x(), box.y())) return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }
    static std::string korvoText(unsigned id) { return TxtData::getInstance().getDomainText("KorvoViewer", id); }

private:
    GuiSession& _s;
    const TrayMenuLayout& _menu;
    QPoint _origin;
};

// A window the menu opens: how it is opened, its caption.
struct WindowStep {
    const char* name;
    std::function<::testing::AssertionResult(Operator&)> open;
    std::string caption;
};

}  // namespace

TEST(KorvoOperatorXvfb, EachWindowOfTheTrayMenuOpensOnTheScreenAndClosesWithItsCloseBox)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    GuiSession session;
    ASSERT_TRUE(session.start());
    const auto output = [&] { return session.script().output(); };
    // The server's tree is made, the server started, then the program: it
    // connects and is identified.
    ASSERT_TRUE(waitFor([&] { return readAll(session.korvoLog()).find("identification accepted") != std::string::npos; },
                        std::chrono::seconds(120)))
        << output();
    TrayMenuLayout menu(session.home() + "/root");
    Operator op(session, menu);
    const std::uintmax_t logsAtStart = session.logBytes();

    // Without an active tip the program asks for one: its tip database opens,
    // once, and stays while the server's status events come (they neither
    // hide it nor take it the focus again). The operator double-clicks the
    // probe's tip, the first of the list (under its header of 20 pixels),
    // where the window opened, then closes the window with its close box.
    const auto tipActive = [&] { return readAll(session.korvoLog()).find("active tip SIMTIP") != std::string::npos; };
    std::string tips;
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<std::string> ids = session.windows(Operator::korvoText(116));
            if (!ids.empty()) tips = ids.front();
            return !tips.empty();
        },
        std::chrono::seconds(60)))
        << "the tip database did not open without an active tip: " << screenshot("start");
    EXPECT_TRUE(Operator::captionOnScreen(tips));
    bool stayed = true;
    const auto watched = Clock::now() + std::chrono::seconds(3);
    waitFor([&] {
        stayed = stayed && !session.windows(Operator::korvoText(116)).empty();
        return Clock::now() >= watched;
    });
    EXPECT_TRUE(stayed) << "the tip database hid and opened again";
    {
        win::RECT list{7, 70, 7 + 186, 70 + 163};
        win::MapDialogRect(nullptr, &list);
        Geometry g;
        ASSERT_TRUE(GuiSession::geometry(tips, g));
        const QPoint tip(g.x + 3 + list.left + 30, g.y + 26 + list.top + 20 + 8);
        EXPECT_EQ(Operator::coveredBy(tips, tip), "") << screenshot("tip-covered");
        testsupport::xdotool(
            {"mousemove", std::to_string(tip.x()), std::to_string(tip.y()), "click", "--repeat", "2", "1"});
        EXPECT_TRUE(waitFor(tipActive)) << "the tip did not become active: " << screenshot("tip");
        EXPECT_TRUE(Operator::clickCloseBox(tips));
        EXPECT_TRUE(op.gone(Operator::korvoText(116))) << "the tip database stays open";
    }

    const std::vector<WindowStep> steps = {
        {"tip database", [](Operator& o) { return o.choose(114); }, Operator::korvoText(116)},
        {"rigid-body database", [](Operator& o) { return o.choose(127); }, Operator::korvoText(130)},
        {"reference selection", [](Operator& o) { return o.choose(CSystemTrayNotificationReceiver::kReferenceSelectionText); },
         Operator::korvoText(1)},
        {"password", [](Operator& o) { return o.chooseTool(141); }, Operator::korvoText(74)},
        {"settings", [](Operator& o) { return o.chooseTool(162); }, Operator::korvoText(182)},
        {"about box", [](Operator& o) { return o.choose(188); }, Operator::korvoText(188)},
    };
    for (const WindowStep& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.open(op));
        const std::string id = op.awaitWindow(step.caption);
        ASSERT_FALSE(id.empty()) << "no window \"" << step.caption << "\": " << screenshot(step.name);
        EXPECT_TRUE(Operator::captionOnScreen(id));
        ASSERT_TRUE(Operator::clickCloseBox(id));
        EXPECT_TRUE(op.gone(step.caption)) << "the close box left the window open";
    }

    // A covered window comes to the front when it is chosen again: the tip
    // database under the rigid-body database (both open in the middle of
    // the screen).
    {
        const auto above = [](const std::string& upper, const std::string& lower) {
            const std::vector<std::string> stack = Operator::stacking();
            const auto u = std::find(stack.begin(), stack.end(), upper), l = std::find(stack.begin(), stack.end(), lower);
            return u != stack.end() && l != stack.end() && u > l;
        };
        ASSERT_TRUE(op.choose(114));
        const std::string tipsAgain = op.awaitWindow(Operator::korvoText(116));
        ASSERT_FALSE(tipsAgain.empty());
        ASSERT_TRUE(op.choose(127));
        const std::string bodies = op.awaitWindow(Operator::korvoText(130));
        ASSERT_FALSE(bodies.empty());
        ASSERT_TRUE(waitFor([&] { return above(bodies, tipsAgain); }))
            << "the rigid-body database opened under the tip database: " << screenshot("bodies");
        ASSERT_TRUE(op.choose(114));
        EXPECT_TRUE(waitFor([&] { return above(tipsAgain, bodies); }))
            << "the tip database stays covered: " << screenshot("tips-covered");
        for (const auto& w : {std::make_pair(tipsAgain, 116u), std::make_pair(bodies, 130u)}) {
            EXPECT_TRUE(Operator::clickCloseBox(w.first));
            EXPECT_TRUE(op.gone(Operator::korvoText(w.second)));
        }
    }

    // The image preview while measuring: the server's camera windows show
    // the cameras' images (the targets bright on a dark image) in the screen
    // left of the program's panel at the top right; the panel's Close ends
    // the preview and measuring starts again.
    {
        const auto measuringStarts = [&] {
            const std::string log = readAll(session.korvoLog());
            std::size_t n = 0;
            for (std::size_t at = log.find("startAction 7 "); at != std::string::npos; at = log.find("startAction 7 ", at + 1))
                ++n;
            return n;
        };
        const std::size_t starts = measuringStarts();
        ASSERT_TRUE(op.chooseTool(222));
        const std::string panel = op.awaitWindow(Operator::korvoText(223));
        ASSERT_FALSE(panel.empty()) << "no image preview panel: " << screenshot("preview");
        EXPECT_TRUE(Operator::captionOnScreen(panel));
        Geometry p;
        ASSERT_TRUE(GuiSession::geometry(panel, p));
        // The first camera's window: half the screen left of the panel, in
        // the cameras' aspect.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int w = (screen.width() - p.width) / 2, h = static_cast<int>(w * 0.9420289855072463);
        int bright = 0;
        EXPECT_TRUE(waitFor(
            [&] {
                const QImage all = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                bright = 0;
                for (int y = 40; y < h - 10; ++y)
                    for (int x = 10; x < w - 10; ++x) {
                        const QRgb c = all.pixel(x, y);
                        bright += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
                    }
                return bright > 20;
            },
            std::chrono::seconds(30)))
            << "no camera image (" << bright << " bright pixels): " << screenshot("camera");
        // Close: the panel's button, in the middle of its lower part.
        const QPoint close(p.x + 3 + p.width / 2, p.y + 26 + static_cast<int>(7.5 * (p.height / 10)));
        EXPECT_EQ(Operator::coveredBy(panel, close), "");
        ASSERT_TRUE(testsupport::realClick(close.x(), close.y()));
        EXPECT_TRUE(op.gone(Operator::korvoText(223))) << "Close left the preview open: " << screenshot("preview-open");
        EXPECT_TRUE(waitFor([&] { return measuringStarts() > starts; }, std::chrono::seconds(30)))
            << "measuring did not start again";
    }

    // The probe detection window has no caption: the menu hides and shows it.
    for (const bool shown : {false, true}) {
        ASSERT_TRUE(op.choose(51));
        EXPECT_TRUE(waitFor([&] { return session.windows(Operator::korvoText(167)).empty() != shown; }))
            << "the probe detection window " << (shown ? "stays hidden" : "stays shown");
    }

    // A rigid body for a static frame (the probe's, which the home's
    // database holds): the radio button, the combo box, its first item, OK;
    // the program sends the choice (its log says which).
    ASSERT_TRUE(op.choose(CSystemTrayNotificationReceiver::kReferenceSelectionText));
    const std::string selection = op.awaitWindow(Operator::korvoText(1));
    ASSERT_FALSE(selection.empty());
    Geometry g;
    ASSERT_TRUE(GuiSession::geometry(selection, g));
    const afx::DialogTemplate t = selectRefTemplate();
    const auto controlRect = [&](int id) {
        for (const afx::DialogItemTemplate& item : t.items)
            if (item.id == id) {
                win::RECT r = item.rect;
                win::MapDialogRect(nullptr, &r);
                return QRect(g.x + 3 + r.left, g.y + 26 + r.top, r.right - r.left, r.bottom - r.top);
            }
        return QRect();
    };
    const QPoint staticFrame = controlRect(CDlgSelectRef::IDC_STATIC_FRAME).center();
    ASSERT_TRUE(testsupport::realClick(staticFrame.x(), staticFrame.y()));
    // The field is 21 pixels high; the list drops under it, above the
    // dialog's buttons: clicks wait until it showed, and went.
    const QRect combo = controlRect(CDlgSelectRef::IDC_BODY);
    const auto listShown = [&] {
        for (const std::string& id : session.windows(".*")) {
            Geometry l;
            if (GuiSession::geometry(id, l) && l.x == combo.left() && l.y == combo.top() + 21) return true;
        }
        return false;
    };
    ASSERT_TRUE(testsupport::realClick(combo.left() + 20, combo.top() + 10));
    ASSERT_TRUE(waitFor(listShown)) << "the combo box's list did not drop";
    ASSERT_TRUE(testsupport::realClick(combo.left() + 20, combo.top() + 21 + 8));
    ASSERT_TRUE(waitFor([&] { return !listShown(); })) << "the list stayed open";

    win::RECT client = t.rect;
    win::MapDialogRect(nullptr, &client);
    ASSERT_TRUE(testsupport::realClick(g.x + 3 + (client.right - client.left) / 2 - 100,
                                       g.y + 26 + (client.bottom - client.top) - 30));
    std::smatch chosen;
    EXPECT_TRUE(waitFor([&] {
        const std::string log = readAll(session.korvoLog());
        return std::regex_search(log, chosen, std::regex("reference selection: \"([^\"]+)\" dynamic"));
    })) << "no rigid body chosen";
    EXPECT_TRUE(op.gone(Operator::korvoText(1)));

    // Abort ends the program, the session stops the server: nothing is left,
    // and the program's quit logs no error.
    const std::size_t logged = readAll(session.korvoLog()).size();
    ASSERT_TRUE(op.choose(53));
    EXPECT_EQ(session.script().waitExit(ChildProcess::Limit(60000)), 0) << output();
    std::istringstream quit(readAll(session.korvoLog()).substr(logged));
    for (std::string line; std::getline(quit, line);) EXPECT_EQ(line.find(" ERROR "), std::string::npos) << line;
    EXPECT_TRUE(session.programs().empty()) << "a program of the session still runs";
    const std::uintmax_t grown = session.logBytes() - logsAtStart;
    EXPECT_LT(grown, 1024u * 1024u) << "the logs grew by " << grown << " bytes";
}
