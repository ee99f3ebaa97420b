// The tray menu against the scripted server: the menu built from the state
// and the user level, each command's request or window, the password, the
// help document and the quit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <sstream>
#include <thread>

#include "comm/netlink/OwadClient.h"
#include "platform/mfc/Gui.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/ShellExecute.h"
#include "settings/FonctionalitySettings.h"
#include "settings/SurveySettings.h"
#include "testing/ModalAnswers.h"
#include "testing/OpenRecorder.h"
#include "platform/widgetry/DlgSupportPswd.h"
#include "ui/app/AboutDlg.h"
#include "ui/app/DlgProbeButtons.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/DlgSelectRef.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/SettingsSheet.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/app/tests/SettingsWindowSupport.h"
#include "ui/app/tests/TipDialogSupport.h"

namespace {

using korvotest::korvoText;
using testsupport::PacketValue;
using Lines = std::vector<std::string>;

// The text id of each item of the menu.
const std::map<unsigned, unsigned> kTrayItemTexts = {
    {1, 45},   {9, 51},   {31, 218}, {32, 220}, {3, 47},   {23, 114}, {36, 287}, {35, 247},
    {37, 290}, {24, 127}, {10, 54},  {21, 79},  {8, 330},  {25, 141}, {27, 162}, {34, 222},
    {13, 184}, {22, 331}, {28, 165}, {42, 314}, {29, 188}, {7, 53}};

// A menu as lines: "<id> <text>" with " v" checked and " g" greyed, "-" a
// separator, "> <text>" a submenu whose items follow indented.
void trayMenuLines(const std::vector<mfc::MenuItem>& items, Lines& out, const std::string& indent = "")
{
    // The kinds are tested in this order because item.id is a command only for a plain item: a
    // submenu keeps its HMENU there, so its line shows the text alone.
    for (const mfc::MenuItem& item : items) {
        if (item.flags & MF_SEPARATOR) {
            out.push_back(indent + "-");
        } else if (item.flags & MF_POPUP) {
            out.push_back(indent + "> " + item.text);
            // The submenu's lines go into the same list, straight after its title and two spaces
            // deeper, so one flat vector also pins the nesting.
            trayMenuLines(mfc::menuItems(reinterpret_cast<HMENU>(item.id)), out, indent + "  ");
        } else {
            std::string line = indent + std::to_string(item.id) + " " + item.text;
            if (item.flags & MF_CHECKED) line += " v";
            // Either flag counts as greyed and adds a single mark. The check mark goes first, so
            // an item that is both ends in " v g", the order trayExpected writes as well.
            if (item.flags & (MF_GRAYED | MF_DISABLED)) line += " g";
            out.push_back(line);
        }
    }
}

// The lines of a menu written as "1v 9 - [219 31v 32] 3g ...": an id with
// "v" checked, "g" greyed, "=<text id>" another text; "-" a separator;
// "[<text id>" ... "]" a submenu.
Lines trayExpected(const std::string& written)
{
    // The text is split at blanks and read left to right. "- [219 31v 32]" gives "-", then "> "
    // with text 219, then "  31 " with text 218 and " v", then "  32 " with text 220.
    Lines out;
    std::string indent;
    std::istringstream in(written);
    for (std::string token; in >> token;) {
        // Closing brackets are taken off the token first but take effect only after its line is
        // written, because the last item still belongs to the submenu: "32]" becomes "32" with
        // closes = 1.
        std::size_t closes = 0;
        while (!token.empty() && token.back() == ']') token.pop_back(), ++closes;
        if (token == "-") {
            out.push_back(indent + "-");
        } else if (!token.empty() && token[0] == '[') {
            // The title is written at the outer indent, and only then does the indent grow for the
            // items that follow.
            out.push_back(indent + "> " + korvoText(std::stoul(token.substr(1))));
            indent += "  ";
        } else if (!token.empty()) {
            // stoul stops at the first character that is not a digit and stores its index in end.
            // "43g=324" gives id 43 and rest "g=324", so eq is 1, the text id 324 and the flags
            // "g".
            std::size_t end = 0;
            const unsigned id = std::stoul(token, &end);
            const std::string rest = token.substr(end);
            const std::size_t eq = rest.find('=');
            // An id without "=" must be in kTrayItemTexts, otherwise at() throws. Item 43 is not
            // there because its text changes with the sensor status, so the tables write it as
            // 43=325 or 43=324.
            const unsigned textId = eq == std::string::npos ? kTrayItemTexts.at(id) : std::stoul(rest.substr(eq + 1));
            std::string line = indent + std::to_string(id) + " " + korvoText(textId);
            // Without "=" eq is npos, and substr then takes the whole rest as flags.
            const std::string flags = rest.substr(0, eq);
            if (flags.find('v') != std::string::npos) line += " v";
            if (flags.find('g') != std::string::npos) line += " g";
            out.push_back(line);
        }
        // Each closed submenu takes back two spaces. The min keeps the unsigned subtraction from
        // wrapping when a text has more closing brackets than open ones.
        indent.resize(indent.size() - std::min(indent.size(), 2 * closes));
    }
    return out;
}

// Fixture of the tests against the scripted server. SetUp leaves tray pointing at the running
// program's receiver and gives the levels 1 to 4 their passwords; the helpers open the menu, send
// commands and collect the packets these cause.
class KorvoTrayMenu : public korvotest::ScriptedProgramTest {
protected:
    // The list holds the packet ids the tests compare or wait for (1, 2, 3, 5, 7 and 10), and 8,
    // which sentBy drops.
    KorvoTrayMenu() : ScriptedProgramTest({1, 2, 3, 5, 7, 8, 10}) {}
    void SetUp() override
    {
        // A tray takes the icon, so the main window can hide.
        mfc::setSystemTrayForTesting(1);
        ScriptedProgramTest::SetUp();
        // A failed ASSERT in the base's SetUp only returns from that function. Without this check
        // the next line would use a main window that may not exist.
        if (HasFatalFailure()) return;
        tray = theApp._pMainWindow->getTrayReceiver();
        ASSERT_TRUE(tray);
        // Each level gets the code of its own password, never the plain text. The tests reach a
        // level by presenting the same levelPassword, so they can use 1 to 4.
        for (int level = 1; level <= 4; ++level)
            ctrl->userSettings().setUserLevel(level, ctrl->codeString(korvotest::levelPassword(level)));
    }
    void TearDown() override
    {
        // The steps of SetUp are undone in reverse: the program is taken down by the base class
        // before the tray setting is put back.
        mfc::setPopupMenuResponder(nullptr);
        ScriptedProgramTest::TearDown();
        mfc::setSystemTrayForTesting(-1);
    }
    // The menu as the tray opens it (through the responder).
    Lines menu()
    {
        // The responder stands in for the operator: it runs inside openPopupMenu, fills lines
        // through the reference and returns 0, which chooses no item. It has to be removed before
        // returning, since it refers to a local variable.
        Lines lines;
        mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
            EXPECT_EQ(r.owner, tray->m_hWnd);
            EXPECT_TRUE(!r.items.empty() && (r.items[0].flags & MFS_DEFAULT)) << "item 0 is the default";
            trayMenuLines(r.items, lines);
            return 0u;
        });
        tray->openPopupMenu();
        mfc::setPopupMenuResponder(nullptr);
        return lines;
    }
    // SendMessage returns only when the handler is done, so a test can check the effect on the
    // next line. A command that opens a modal dialog returns after the dialog closes, so its
    // answer has to be queued beforehand.
    void command(UINT id) { ::win::SendMessage(tray->m_hWnd, WM_COMMAND, id, 0); }
    // The requests a command sends: those before a marker request.
    std::vector<PacketValue> sentBy(UINT id)
    {
        // Packets from earlier steps are dropped first. onGetRefFrame then sends packet 5 behind
        // whatever the command sent, so once 5 has arrived the command's own packets are there
        // too. That is how an empty result can mean "sent nothing" and not "not yet arrived".
        server.coder->clear();
        command(id);
        ctrl->onGetRefFrame();
        if (!awaitRequests(5, 1)) ADD_FAILURE() << "the marker request did not arrive";
        std::vector<PacketValue> out;
        // Packet 5 is the marker itself. Packet 8 is left out as well, so the tests that use this
        // helper say nothing about it.
        for (const PacketValue& p : server.coder->packets())
            if (p.id != 5 && p.id != 8) out.push_back(p);
        return out;
    }
    // The state every case of the menu table starts from: sensor status 1,
    // nothing running, level 0, a local server, no optional function.
    void resetState()
    {
        // An action left running by the previous case would grey or ungrey items in the next one.
        // endAction is called only when there is an action to end.
        if (ctrl->currentAction() != OAData::NoAction) ctrl->endAction(ctrl->currentAction());
        ctrl->clearAdvice();
        ctrl->setSensorStatusValue(1);
        ctrl->setAllowWarmingMeasure(false);
        ctrl->setReferenceFrame("", false);
        ctrl->setMode(0);
        ctrl->setAllowTipSelect(false);
        ctrl->setSuperUserInfo(false, false);
        ctrl->setImagesLogged(false);
        ctrl->setUserPasswd("");
        ctrl->oisSettings()._sServerAddress = "127.0.0.1";
        // Default-constructed settings are passed as text through the same apply functions the
        // cases use, so each optional function a case switched on is off again.
        ctrl->applyFonctionalitySettings(FonctionalitySettings().toString());
        ctrl->applySurveySettings(SurveySettings().toString());
        theApp._pMainWindow->ShowWindow(SW_SHOW);
        ctrl->showDetectionWindow(false);
    }

    // Borrowed from the main window and not deleted here; it is set in SetUp and serves until the
    // program is taken down.
    CSystemTrayNotificationReceiver* tray = nullptr;
};

// Not a test of its own. The help tests register this very executable, with a filter on this name,
// as the desktop opener; the child process then records the arguments it was started with. In an
// ordinary run there is nothing to record and it is skipped.
TEST(KorvoHelpDocumentChild, RecordsItsArguments)
{
    if (!testsupport::recordOpenArguments()) GTEST_SKIP() << "child mode only";
}

TEST_F(KorvoTrayMenu, TheMenuFollowsTheStateAndTheUserLevel)
{
    // Starts from default settings on each call, so the two arguments describe the whole set. The
    // three switches move together and bring the items 36, 35 and 37.
    const auto functions = [this](bool lite, bool switches) {
        FonctionalitySettings f;
        f._bLiteOsp = lite;
        f._bPartAlignement = f._bTargetsTracking = f._bOmbrelControl = switches;
        ctrl->applyFonctionalitySettings(f.toString());
    };
    // Takes 1 to 4, the levels SetUp stored a password for, and hands over the password's code
    // without going through the dialog.
    const auto level = [this](int l) { ctrl->setUserPasswd(ctrl->codeString(korvotest::levelPassword(l))); };
    // set changes the state that resetState has just made, and menu is the expected result in the
    // notation of trayExpected.
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* menu;
    };
    // Each row is best read against "start". Lite drops the submenu 219 and the items 21 and 34,
    // while a remote server drops only 34. Item 43 is missing below status 9, has text 325 at 9
    // and text 324 above.
    const Case cases[] = {
        {"start", [] {}, "1v 9 - [219 31v 32] 3g - 24 10g 21g 8 - [166 25 27 - 34g - 42] - 29 7"},
        {"lite", [&] { functions(true, false); }, "1v 9 - 3g - 24 10g 8 - [166 25 27 - 42] - 29 7"},
        {"remote server", [this] { ctrl->oisSettings()._sServerAddress = "192.168.1.20"; },
         "1v 9 - [219 31v 32] 3g - 24 10g 21g 8 - [166 25 27 - 42] - 29 7"},
        {"remote and lite",
         [&] {
             functions(true, false);
             ctrl->oisSettings()._sServerAddress = "192.168.1.20";
         },
         "1v 9 - 3g - 24 10g 8 - [166 25 27 - 42] - 29 7"},
        {"status 8, tip selection, hidden main window, detection window shown",
         [this] {
             // Allowing the tip selection adds item 23 with its own separator. The check marks of
             // 1 and 9 follow the visibility of the two windows, so here they change places.
             ctrl->setSensorStatusValue(8);
             ctrl->setAllowTipSelect(true);
             theApp._pMainWindow->ShowWindow(SW_HIDE);
             ctrl->showDetectionWindow(true);
         },
         "1 9v - [219 31v 32] 3g - 23 - 24 10g 21g 8 - [166 25 27 - 34g - 42] - 29 7"},
        {"status 9", [this] { ctrl->setSensorStatusValue(9); },
         "1v 9 - [219 31v 32] 3g - 24 10g 21g 8 - [166 25 27 - 43=325 34g - 42] - 29 7"},
        {"status 10", [this] { ctrl->setSensorStatusValue(10); },
         "1v 9 - [219 31v 32] 3g - 24 10g 21g 8 - [166 25 27 - 43=324 34 - 42] - 29 7"},
        {"status 10 remote", [this] {
             ctrl->setSensorStatusValue(10);
             ctrl->oisSettings()._sServerAddress = "10.0.0.2";
         },
         "1v 9 - [219 31v 32] 3g - 24 10g 21g 8 - [166 25 27 - 43=324 - 42] - 29 7"},
        {"level 1, console shown", [&] {
             level(1);
             ctrl->setSuperUserInfo(true, false);
         },
         "1v 9 - [219 31v 32] 3g - 24 10g 21g 8 - [166 25 27 - 34g - 13v 22 - 42] - 29 7"},
        {"level 2, images logged", [&] {
             // Level 2 adds item 28 to the 13 and 22 of level 1. At status 1 it is greyed but
             // still shows its check mark, hence "28vg"; the next row has it free at status 13.
             level(2);
             ctrl->setImagesLogged(true);
         },
         "1v 9 - [219 31v 32] 3g - 24 10g 21g 8 - [166 25 27 - 34g - 13 22 28vg - 42] - 29 7"},
        {"level 2 at status 13", [&] {
             level(2);
             ctrl->setSensorStatusValue(13);
         },
         "1v 9 - [219 31v 32] 3 - 24 10g 21g 8 - [166 25 27 - 43=324 34 - 13 22 28 - 42] - 29 7"},
        {"diagnostic mode at level 0", [this] {
             // Diagnostic mode offers item 28 without any password, while 13 and 22 stay away
             // because they depend on the level.
             SurveySettings s;
             s._bDiagnosticMode = true;
             ctrl->applySurveySettings(s.toString());
             ctrl->setSensorStatusValue(10);
         },
         "1v 9 - [219 31v 32] 3g - 24 10g 21g 8 - [166 25 27 - 43=324 34 28 - 42] - 29 7"},
        {"functions while the sensor is not ready", [&] { functions(false, true); },
         "1v 9 - [219 31v 32] 3g - 36g 35g 37g - 24 10g 21g 8 - [166 25 27 - 34g - 42] - 29 7"},
        {"functions, ready, static reference", [&] {
             // Item 10 needs a static reference and 21 any reference: with "RF" static both are
             // free, and in the next row, where it is dynamic, 10 is greyed again.
             functions(false, true);
             ctrl->setSensorStatusValue(13);
             ctrl->setReferenceFrame("RF", false);
         },
         "1v 9 - [219 31v 32] 3 - 36 35 37 - 24 10 21 8 - [166 25 27 - 43=324 34 - 42] - 29 7"},
        {"dynamic reference, reflector mode", [this] {
             // Mode 1 moves the check mark from 31 to 32.
             ctrl->setSensorStatusValue(13);
             ctrl->setReferenceFrame("RF", true);
             ctrl->setMode(1);
         },
         "1v 9 - [219 31 32v] 3 - 24 10g 21 8 - [166 25 27 - 43=324 34 - 42] - 29 7"},
        {"measuring", [this] {
             // Measuring alone greys nothing: 10 and 21 are greyed here because no reference frame
             // is set.
             ctrl->setSensorStatusValue(13);
             ctrl->startAction(OAData::Measure, -1);
         },
         "1v 9 - [219 31v 32] 3 - 24 10g 21g 8 - [166 25 27 - 43=324 34 - 42] - 29 7"},
        {"stereo calibration", [this] {
             // Calibration greys 24 and 8 besides 3, 31 and 32. The image preview in the next row
             // leaves 24 and 8 free.
             ctrl->setSensorStatusValue(13);
             ctrl->startAction(OAData::StereoCalib, -1);
         },
         "1v 9 - [219 31vg 32g] 3g - 24g 10g 21g 8g - [166 25 27 - 43=324 34 - 42] - 29 7"},
        {"image preview", [this] {
             ctrl->setSensorStatusValue(13);
             ctrl->startAction(OAData::ImagePreview, -1);
         },
         "1v 9 - [219 31vg 32g] 3g - 24 10g 21g 8 - [166 25 27 - 43=324 34 - 42] - 29 7"},
        {"mandatory advice", [this] { ctrl->setAdvice("calibrate", true); },
         "1v 9 - [219 31v 32] 3 - 24 10g 21g 8 - [166 25 27 - 34g - 42] - 29 7"},
    };
    // No case builds on the one before it, so rows can be added or moved freely. The last row
    // shows that mandatory advice frees item 3 even at status 1, where it is otherwise greyed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetState();
        c.set();
        EXPECT_EQ(menu(), trayExpected(c.menu));
    }
    resetState();
}

// The server goes away (its socket closes in order, as a killed server's
// does): within 2 s the status window shows the loss and every item that
// asks the server is greyed, and a command that comes all the same (from
// another window) says why; the server back, the lines and the items too.
TEST_F(KorvoTrayMenu, AServerGoneAwayIsShownLostAndItsItemsGreyUntilItIsBack)
{
    // The state is chosen so that no item is greyed while the server is there. Every "g" in the
    // later menu is then due to the loss.
    resetState();
    FonctionalitySettings f;
    f._bPartAlignement = f._bTargetsTracking = f._bOmbrelControl = true;
    ctrl->applyFonctionalitySettings(f.toString());
    ctrl->setUserPasswd(ctrl->codeString(korvotest::levelPassword(2)));
    ctrl->setAllowTipSelect(true);
    ctrl->setSensorStatusValue(13);
    ctrl->setReferenceFrame("RF", false);
    ctrl->startAction(OAData::Measure, -1);
    const char* connected =
        "1v 9 - [219 31v 32] 3 - 23 - 36 35 37 - 24 10 21 8 - [166 25 27 - 43=324 34 - 13 22 28 - 42] - 29 7";
    // Stops the test if the starting menu differs, since the comparisons after the loss and the
    // return both rest on it.
    ASSERT_EQ(menu(), trayExpected(connected));
    const auto& main = theApp._pMainWindow;
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    ASSERT_TRUE(callback);

    server.server->disconnect();
    // The panel exists only while a large text is shown, so the pointer is tested before its text.
    // It replaces the status lines: line(0) is null during the loss, and the panel is gone once
    // the lines are back.
    ASSERT_TRUE(win::pumpMessagesUntil(
        [&] { return main->bigPanel() && main->bigPanel()->getText() == korvoText(32); }, std::chrono::seconds(2)))
        << "the loss is not shown within 2 s";
    EXPECT_FALSE(main->line(0));
    EXPECT_TRUE(main->IsWindowVisible());
    EXPECT_FALSE(ctrl->serverConnected());
    // The items that work without the server stay free: 1, 9, 25, 22, 42, 29 and 7. Check marks
    // and the text 324 of item 43 are kept, so the last known state is still what the menu shows.
    EXPECT_EQ(menu(), trayExpected("1v 9 - [219 31vg 32g] 3g - 23g - 36g 35g 37g - 24g 10g 21g 8g - "
                                   "[166 25 27g - 43g=324 34g - 13g 22 28g - 42] - 29 7"));
    h.messages.clear();
    // Sending the command directly passes by the greyed menu item. Each of the two commands must
    // give its own message, hence the same text twice.
    for (const UINT id : {3u, 24u}) command(id);
    testsupport::settleGui();
    EXPECT_EQ(h.messages, (std::vector<std::string>{korvoText(32), korvoText(32)}));
    EXPECT_FALSE(ctrl->stiffsetDBWindow()->IsWindowVisible());
    ASSERT_TRUE(main->bigPanel());
    EXPECT_EQ(main->bigPanel()->getText(), korvoText(32)) << "the failed attempts keep the loss shown";

    // The server back on its port: as after the first connection.
    server.coder->clear();
    // The server must listen on its former port, because the client's connection settings are not
    // changed in between.
    server.server->setLocalPort(server.port);
    server.server->listen();
    // An open connection is not enough: the status lines must have replaced the panel too before
    // the checks below make sense.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return callback->isOpen() && main->line(0); }, std::chrono::seconds(10)));
    EXPECT_FALSE(main->bigPanel());
    EXPECT_TRUE(ctrl->serverConnected());
    EXPECT_TRUE(korvotest::KorvoHarness::awaitConnectionRequests(server)) << "identified and resynchronised";
    // The measurement is started again so that the menu is compared in the state connected was
    // taken in. The level, the functions, the status and the reference are not set again here, so
    // they must hold after the reconnection.
    ctrl->startAction(OAData::Measure, -1);
    EXPECT_EQ(menu(), trayExpected(connected));
}

TEST_F(KorvoTrayMenu, EachRequestCommandSendsItsPacket)
{
    struct Case {
        UINT command;
        std::vector<PacketValue> sent;
        int stereoMode;  // -1: not looked at
    };
    // The first row reads: command 3 sends packet 2 with the argument "1" and sets stereo
    // calibration mode 3. Commands 39 and 40 send the same packet and differ only in the mode. Ids
    // such as 4, 5, 19, 33 and 38 to 41 are not in the menu table, yet the handler takes them.
    // Rows with {} must send nothing, among them the ids 0 and 99.
    const std::vector<Case> cases = {
        {3, {{2, {"1"}}}, 3},      {41, {{2, {"1"}}}, 3},     {39, {{2, {"1"}}}, 1},  {40, {{2, {"1"}}}, 2},
        {4, {{2, {"2"}}}, -1},     {5, {{2, {"3"}}}, -1},     {10, {{2, {"4"}}}, -1}, {19, {{2, {"6"}}}, -1},
        {21, {{2, {"5"}}}, -1},    {34, {{2, {"9"}}}, -1},    {35, {{2, {"10"}}}, -1}, {36, {{2, {"11"}}}, -1},
        {37, {{2, {"12"}}}, -1},   {31, {{3, {"0"}}}, -1},    {32, {{3, {"1"}}}, -1},  {33, {{3, {"4"}}}, -1},
        {38, {{3, {"6"}}}, -1},    {13, {{7, {"0", "true"}}}, -1}, {28, {{7, {"2", "true"}}}, -1},
        {12, {}, -1}, {15, {}, -1}, {17, {}, -1}, {18, {}, -1}, {20, {}, -1}, {26, {}, -1}, {0, {}, -1},
        {99, {}, -1}, {29, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // No row expects mode 0, so a mode left over from the previous command cannot make a row
        // pass.
        ctrl->setStereoCalibMode(0);
        EXPECT_EQ(sentBy(c.command), c.sent);
        if (c.stereoMode >= 0) {
            EXPECT_EQ(ctrl->stereoCalibMode(), c.stereoMode);
        }
    }
    // The console and image-log commands ask for the opposite of the state.
    ctrl->setSuperUserInfo(true, false);
    ctrl->setImagesLogged(true);
    EXPECT_EQ(sentBy(13), (std::vector<PacketValue>{{7, {"0", "false"}}}));
    EXPECT_EQ(sentBy(28), (std::vector<PacketValue>{{7, {"2", "false"}}}));
    // Stand-by only from status 9: leaving it at 9, entering it above.
    const std::vector<std::pair<int, std::vector<PacketValue>>> standBy = {
        {8, {}}, {9, {{10, {"false"}}}}, {10, {{10, {"true"}}}}, {13, {{10, {"true"}}}}};
    // At 8 nothing is sent, at 9 packet 10 carries "false", and at 10 and 13 it carries "true".
    // The argument therefore comes from the status at the moment of the command.
    for (const auto& s : standBy) {
        SCOPED_TRACE("stand-by at " + std::to_string(s.first));
        ctrl->setSensorStatusValue(s.first);
        EXPECT_EQ(sentBy(43), s.second);
    }
}

TEST_F(KorvoTrayMenu, ThePasswordCommandSetsTheTypedLevel)
{
    testsupport::InputDriver input;
    testsupport::ModalAnswers answers;
    // Only queues the answer; the dialog is answered later, while command(25) is blocked in it.
    // typed and button are therefore copied, while input outlives the calls and is taken by
    // reference.
    const auto answer = [&](const std::string& typed, int button) {
        answers.add(korvoText(74), [&input, typed, button](win::HWND dialog) {
            korvotest::clickControl(input, win::GetDlgItem(dialog, CDlgSupportPswd::IDC_PSWD));
            input.type(QString::fromStdString(typed));
            korvotest::clickControl(input, win::GetDlgItem(dialog, button));
        });
    };
    const Lines before = menu();
    answer(korvotest::levelPassword(3), IDCANCEL);
    command(25);
    EXPECT_EQ(static_cast<int>(ctrl->getPasswdUserLevel()), 0) << "Cancel leaves the level";
    answer(korvotest::levelPassword(3), IDOK);
    command(25);
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(static_cast<int>(ctrl->getPasswdUserLevel()), 3);
    EXPECT_TRUE(h.messages.empty()) << "a level is not a message";
    const Lines after = menu();
    // Whole lines are counted, so the two leading spaces also prove that the item sits in the
    // submenu. Level 3 brings 13 free and 28 greyed.
    EXPECT_EQ(std::count(before.begin(), before.end(), "  13 " + korvoText(184)), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "  13 " + korvoText(184)), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), "  28 " + korvoText(165) + " g"), 1);
    // A password of no level: level 0 again, and the operator is told.
    answer("not a password", IDOK);
    // The level was 3 before, so a wrong password takes the level away and does not merely leave
    // it unchanged. The message list was still empty, so exactly one message is expected.
    command(25);
    EXPECT_EQ(static_cast<int>(ctrl->getPasswdUserLevel()), 0);
    EXPECT_EQ(h.messages, std::vector<std::string>{korvoText(333)});
}

TEST_F(KorvoTrayMenu, ShutdownSendsTheRequestAndQuitsAfter300msOnTheClock)
{
    // The clock starts at 1000 ms and moves only by advance, so the delay of 300 ms is checked as
    // a wait for exactly 1300 ms.
    timekeep::ManualClock clock(1000.0);
    server.coder->clear();
    bool waited = false;
    // command(7) blocks in its wait, so another thread has to move the clock. The 20 s are real
    // time: if no such wait shows up, waited stays false and the check after the join reports it.
    std::thread advancer([&] {
        waited = timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(1300.0), std::chrono::seconds(20));
        clock.advance(300.0);
    });
    command(7);
    // The join comes before waited is read, which makes the plain bool sound to share between the
    // threads.
    advancer.join();
    EXPECT_TRUE(waited) << "the wait is on the process clock";
    EXPECT_TRUE(ctrl->isShuttingDown());
    win::MSG quit{};
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return win::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE); }));
    EXPECT_EQ(quit.wParam, 0u);
    ASSERT_TRUE(awaitRequests(1, 1));
    EXPECT_EQ(requests(1), (std::vector<PacketValue>{{1, {}}}));
}

TEST_F(KorvoTrayMenu, HelpOpensTheLanguagesDocumentOnlyForASingleNamePart)
{
    char exe[4096];
    // readlink adds no terminating zero, so the path is built from the returned length n.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::vector<std::string> previous =
        win::setDesktopOpener({std::string(exe, static_cast<std::size_t>(n)), "--gtest_filter=KorvoHelpDocumentChild.*"});
    testsupport::LogCapture log("Trovix");
    const std::string document = h.root() + "/help/Trovix_EN.pdf";
    boost::filesystem::create_directories(h.root() + "/help");
    testsupport::writeFile(document, "pdf");
    {
        // The recorder has to exist before the command, because the opener runs as a separate
        // process and reports through it. wait then holds the test until the child has written or
        // the limit is over.
        testsupport::OpenRecorderFifo fifo;
        command(42);
        std::vector<std::string> arguments;
        EXPECT_TRUE(fifo.wait(arguments, 20000));
        EXPECT_EQ(arguments, std::vector<std::string>{document});
    }
    // The connection settings are rewritten while the program runs, so the language must be read
    // at each command and not once at the start. "../x" would lead out of the help folder; the log
    // has to name it and show no opened path.
    h.writeConnection(server.port, "../x");
    command(42);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "help document: the language \"../x\" is not a folder name; nothing opened"));
    EXPECT_FALSE(log.has(log4cplus::INFO_LOG_LEVEL, "help document: " + h.root() + "/help/Trovix_../x.pdf"));
    // A document that is missing is not handed to the shell: the operator is told.
    h.writeConnection(server.port, "FR");
    command(42);
    EXPECT_EQ(h.messages, std::vector<std::string>{"help file not found: " + h.root() + "/help/Trovix_FR.pdf"});
    win::setDesktopOpener(previous);
}

// F1 is the application's Help command: the framework's help handler opens
// the program's help file, or says that it is missing.
TEST_F(KorvoTrayMenu, F1OpensTheProgramsHelpFileOrSaysItIsMissing)
{
    std::vector<std::string> boxes;
    mfc::setMessageBoxResponder([&](const mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    testsupport::InputDriver input;
    // MFC handles accelerator keys in PreTranslateMessage, before a message is dispatched. The
    // input driver therefore has to pump the way the program's loop does for F1 to arrive as a
    // command.
    input.settle = korvotest::pumpThroughPreTranslate;
    CWnd* main = theApp._pMainWindow.get();
    main->SetFocus();
    const std::string help = h.dir / "Korvo.chm";
    input.key(Qt::Key_F1);
    // The file does not exist yet, so the first key press must end in the message. It is created
    // below, and the same key then has to open it.
    EXPECT_EQ(boxes, std::vector<std::string>{"help file not found: " + help});

    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::vector<std::string> previous =
        win::setDesktopOpener({std::string(exe, static_cast<std::size_t>(n)), "--gtest_filter=KorvoHelpDocumentChild.*"});
    testsupport::writeFile(help, "chm");
    {
        testsupport::OpenRecorderFifo fifo;
        input.key(Qt::Key_F1);
        std::vector<std::string> arguments;
        EXPECT_TRUE(fifo.wait(arguments, 20000));
        EXPECT_EQ(arguments, std::vector<std::string>{help});
    }
    // Still the one message from before: the second key press opened the file without showing
    // another box.
    EXPECT_EQ(boxes.size(), 1u);
    win::setDesktopOpener(previous);
    mfc::setMessageBoxResponder(nullptr);
}

// The commands that open windows: each opens its window (or closes it).
TEST_F(KorvoTrayMenu, WindowCommandsOpenTheirWindows)
{
    // 1: the main window goes to the tray and comes back top-most.
    const auto main = theApp._pMainWindow;
    ASSERT_TRUE(main->hasTrayIcon());
    ASSERT_TRUE(main->IsWindowVisible());
    command(1);
    EXPECT_FALSE(main->IsWindowVisible());
    command(1);
    EXPECT_TRUE(main->IsWindowVisible());
    EXPECT_TRUE(::win::GetWindowLongPtr(main->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // 9: the detection window shown, then hidden.
    command(9);
    EXPECT_TRUE(ctrl->isDetectionWindowVisible());
    command(9);
    EXPECT_FALSE(ctrl->isDetectionWindowVisible());

    // 24 leaves the focus where it is; 23 takes it.
    const auto tips = ctrl->tipDBWindow();
    const auto bodies = ctrl->stiffsetDBWindow();
    ASSERT_TRUE(tips && bodies);
    tips->ShowWindow(SW_HIDE);
    bodies->ShowWindow(SW_HIDE);
    main->SetFocus();
    // Kept to compare after command 24, which shows its window without activating it.
    const win::HWND focus = ::win::GetFocus();
    command(24);
    EXPECT_TRUE(bodies->IsWindowVisible());
    EXPECT_EQ(::win::GetFocus(), focus);
    command(23);
    EXPECT_TRUE(tips->IsWindowVisible());
    const win::HWND tipFocus = ::win::GetFocus();
    // The focus may be on the dialog itself or on one of its controls; both count as taken.
    EXPECT_TRUE(tipFocus == tips->m_hWnd || ::win::IsChild(tips->m_hWnd, tipFocus));

    // 27: the settings window.
    ASSERT_TRUE(ctrl->settingsWindow());
    command(27);
    EXPECT_TRUE(ctrl->settingsWindow()->IsWindowVisible());
    ctrl->settingsWindow()->ShowWindow(SW_HIDE);

    // 8: the reference selection, owned by the tray window.
    command(8);
    ASSERT_TRUE(ctrl->selectRefDialog());
    EXPECT_TRUE(ctrl->selectRefDialog()->IsWindowVisible());
    ctrl->releaseReferenceSelection();

    // 22 opens the probe buttons on template 145; again closes them.
    command(22);
    ASSERT_TRUE(tray->probeButtons());
    EXPECT_TRUE(tray->probeButtons()->IsWindowVisible());
    // GetDlgCtrlID gives the id back only for an existing window, so this proves that the dialog
    // was built with its button.
    EXPECT_EQ(::win::GetDlgCtrlID(::win::GetDlgItem(tray->probeButtons()->m_hWnd, CDlgProbeButtons::IDC_BUTTON1)),
              CDlgProbeButtons::IDC_BUTTON1);
    command(22);
    EXPECT_FALSE(tray->probeButtons());

    // 11: the active tip in a message.
    h.messages.clear();
    // Sent once without an active tip, which gives text 65 alone, and once with one. The status 2
    // appears as text 67 and the value 2.5 with two decimals, "2.50".
    command(11);
    ctrl->setActiveTip("T1");
    ctrl->setTipStatus(2);
    ctrl->setActiveTipValue(2.5);
    command(11);
    EXPECT_EQ(h.messages, (Lines{korvoText(65), korvoText(66) + ": T1\r\n" + korvoText(70) + ": " + korvoText(67) +
                                                    "\r\n" + korvoText(71) + ": 2.50"}));
}

// The detection window's double clicks reach the tray window: the stylus
// opens the tip database, the reference picture the rigid-body database.
TEST_F(KorvoTrayMenu, TheDetectionWindowsDoubleClicksOpenTheDatabases)
{
    testsupport::InputDriver input;
    // Command 23 is offered only when the tip selection is allowed, so it is switched on before
    // the stylus is double-clicked.
    ctrl->setAllowTipSelect(true);
    ctrl->showDetectionWindow(true);
    const auto detection = ctrl->detectionWindow();
    ASSERT_TRUE(detection);
    ctrl->tipDBWindow()->ShowWindow(SW_HIDE);
    ctrl->stiffsetDBWindow()->ShowWindow(SW_HIDE);
    detection->SetDynRBState(1);
    // The points clicked below are fixed client coordinates, so the window gets a fixed size: y =
    // 100 then falls on the stylus and y = 300 on the reference picture.
    detection->SetWindowPos(nullptr, 300, 100, 299, 483, SWP_NOZORDER | SWP_NOACTIVATE);
    testsupport::settleGui();
    input.doubleClick(detection->m_hWnd, {100, 100});
    testsupport::settleGui();
    EXPECT_TRUE(ctrl->tipDBWindow()->IsWindowVisible());
    // Checked before the second double click, so that the first one is known to have opened the
    // tip database alone.
    EXPECT_FALSE(ctrl->stiffsetDBWindow()->IsWindowVisible());
    input.doubleClick(detection->m_hWnd, {100, 300});
    testsupport::settleGui();
    EXPECT_TRUE(ctrl->stiffsetDBWindow()->IsWindowVisible());
}

// ---- on a real display (xvfb-run -a ctest -L Xvfb) ----

// The texts of a menu's items in order, "-" for a separator, a submenu's
// items after its own text, indented.
void trayMenuTexts(const std::vector<mfc::MenuItem>& items, Lines& out, const std::string& indent = "")
{
    // Unlike trayMenuLines this leaves out ids and check marks, as the Qt menu is compared by its
    // texts only.
    for (const mfc::MenuItem& item : items) {
        out.push_back(indent + ((item.flags & MF_SEPARATOR) ? "-" : item.text));
        if (item.flags & MF_POPUP) trayMenuTexts(mfc::menuItems(reinterpret_cast<HMENU>(item.id)), out, indent + "  ");
    }
}

void qtMenuTexts(const QMenu* menu, Lines& out, const std::string& indent = "")
{
    // Must write the same form as trayMenuTexts, with "-" for separators and two spaces for each
    // level, because the two lists are compared for equality.
    for (const QAction* a : menu->actions()) {
        out.push_back(indent + (a->isSeparator() ? "-" : a->text().toStdString()));
        if (a->menu()) qtMenuTexts(a->menu(), out, indent + "  ");
    }
}

// A right click on the main window opens the tray menu as a Qt menu with
// the built texts; the chosen item's command runs.
TEST(TrayMenuXvfb, ARightClickOnTheMainWindowShowsTheQtMenuAndRunsTheChoice)
{
    mfc::followPrimaryScreen();
    korvotest::KorvoHarness h;
    h.writeConnection(testsupport::RawSocket::unusedPort());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    // The callback is removed before the client is stopped, so connection events no longer reach
    // the program and the state stays the same between building the menu and showing it.
    theApp.client()->clearCB();
    theApp.client()->stop();
    const auto main = theApp._pMainWindow;
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    ASSERT_TRUE(main && ctrl);
    testsupport::settleGui();

    Lines built;
    {
        // Built into a menu of its own and read without being shown, this gives the texts the
        // popup is compared with.
        const HMENU menu = ::win::CreatePopupMenu();
        main->getTrayReceiver()->buildMenu(menu);
        trayMenuTexts(mfc::menuItems(menu), built);
        ::win::DestroyMenu(menu);
    }
    ASSERT_FALSE(ctrl->isDetectionWindowVisible());
    Lines shown;
    bool bold = false;
    int tries = 0;
    // The right click does not return while the popup is open, so only a timer running in the
    // popup's own event loop can read the menu and choose from it. It has to be started before the
    // click.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // After 500 polls of 20 ms without a menu, about 10 s, any other popup is closed, so
            // that the click can return and the test fails instead of hanging.
            if (++tries > 500)
                while (QWidget* w = QApplication::activePopupWidget()) w->close();
            return;
        }
        // Stopped first, otherwise a later tick could read the menu a second time and append its
        // texts to shown again.
        poll.stop();
        qtMenuTexts(menu, shown);
        testsupport::saveScreenshot(menu->grab().toImage(), "TrayMenu");
        bold = !menu->actions().isEmpty() && menu->actions().front()->font().bold();
        // The item is found by its text, 188, which belongs to command 29. Return then triggers
        // the active action as the operator's key would.
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromStdString(korvoText(188))) menu->setActiveAction(a);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    });
    poll.start();
    testsupport::InputDriver().click(main->m_hWnd, {100, 100}, Qt::RightButton);
    const auto aboutShown = [] { return aboutBox() && aboutBox()->IsWindowVisible(); };
    // Both conditions are needed: the menu must have been read, and the command chosen in it must
    // have opened the about box.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !shown.empty() && aboutShown(); }));
    poll.stop();
    EXPECT_EQ(shown, built);
    EXPECT_TRUE(bold) << "item 0 is the default";
    EXPECT_TRUE(aboutShown()) << "command 29 ran";
}

}  // namespace
