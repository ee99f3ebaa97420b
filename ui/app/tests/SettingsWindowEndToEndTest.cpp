// The settings window against the real server: the pages hold what another
// client of the server receives, an edit applied and saved survives a
// restart of the server, and reload brings the server's values back.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>

#include "comm/doortalk/OAToUCB.h"
#include "comm/doortalk/SettingsToUCB.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "comm/netlink/OwadClient.h"
#include "settings/SurveySettings.h"
#include "testing/InputDriver.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/simdefault/SimulatedServer.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/SettPage.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/SettingsSheet.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/app/tests/SettingsWindowSupport.h"

namespace {

using std::chrono::seconds;

// The latest text of each settings type another client received.
struct SettingsSeen : oisa::SettingsToUCB {
    // A newer text of a type replaces the older one, so the size of the map counts different
    // types, not messages.
    void onSettings(OAData::SettingTypes type, std::string text) override { texts[type] = std::move(text); }
    std::map<int, std::string> texts;
};

// A second client of the server with its own settings coder.
struct Observer {
    // Callbacks and coders are in place before start, so nothing received goes without a receiver.
    // The constructor does not wait for the connection; getAll does.
    explicit Observer(unsigned short port)
    {
        control->setCallback(boost::make_shared<oisa::OAToUCB>());
        settings->setCallback(seen);
        client->setCallback(events);
        client->addCoder(control, client, -1);
        client->addCoder(settings, client, -1);
        client->start("127.0.0.1", port);
    }
    // Undoes the constructor in reverse: the connection stops first, then the coders go, and the
    // callback last.
    ~Observer()
    {
        client->stop();
        client->removeAllCoders();
        client->clearCB();
    }
    // Connected, identified, and every group received once more.
    bool getAll()
    {
        if (!win::pumpMessagesUntil([&] { return connected(); }, seconds(30))) return false;
        control->onIdentify("OSP", "1.1");
        // Texts received before this request must not count towards the 17 awaited below. A type
        // sent twice counts once, as the map is keyed by type.
        seen->texts.clear();
        settings->onGetAll(false);
        return win::pumpMessagesUntil([&] { return seen->texts.size() >= 17; }, seconds(30));
    }
    // The last recorded event decides: with no event yet, or after a disconnection, the answer is
    // false even if a connection was seen earlier.
    bool connected() const
    {
        const auto e = events->events();
        return !e.empty() && e.back().kind == 'c' && e.back().connected;
    }

    boost::shared_ptr<ows::OwadClient> client = boost::make_shared<ows::OwadClient>();
    boost::shared_ptr<oisa::UforOADoorCoder> control = boost::make_shared<oisa::UforOADoorCoder>();
    boost::shared_ptr<oisa::UforSettingsDoorCoder> settings = boost::make_shared<oisa::UforSettingsDoorCoder>();
    boost::shared_ptr<SettingsSeen> seen = boost::make_shared<SettingsSeen>();
    boost::shared_ptr<testsupport::RecordingReceiver> events = boost::make_shared<testsupport::RecordingReceiver>();
};

// The settings window's events pass through and are counted: the overall
// state (onModified without a type) ends every answer to onGetAll.
struct CountingReceiver : oisa::SettingsToUCB {
    explicit CountingReceiver(boost::shared_ptr<OspSettingsToUCB> window) : window(std::move(window)) {}
    // Not counted: this event concerns a single type and does not show that an answer is complete.
    void onModified(OAData::SettingTypes type, bool modified) override { window->onModified(type, modified); }
    void onModified(bool saved) override
    {
        // The window handles the state before the count rises, so a wait on the count ends only
        // when the window is up to date.
        window->onModified(saved);
        ++overallStates;
    }
    void onScaleBarList(std::list<std::string>& names, std::list<std::string>& infos) override
    {
        window->onScaleBarList(names, infos);
    }
    void onTrajectoryList(std::list<std::string>& list) override { window->onTrajectoryList(list); }
    void onSettings(OAData::SettingTypes type, std::string text) override { window->onSettings(type, text); }
    void onSaved(bool ok) override { window->onSaved(ok); }
    boost::shared_ptr<OspSettingsToUCB> window;
    // Never reset: each wait compares it with a value read earlier, so several waits can share it.
    int overallStates = 0;
};

bool diagnosticIn(const std::string& text)
{
    SurveySettings s;
    s.fromString(text);
    return s._bDiagnosticMode;
}

// The sheet and the counter are null until the test body sets them, after the program has started.
// The helpers use them unchecked, so they may be called only from then on.
class SettingsWindowEndToEnd : public ::testing::Test {
protected:
    // The program's connection as its connection callback makes it, until
    // the window has every group.
    void connectProgram()
    {
        const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
        ASSERT_TRUE(callback);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return callback->isConnected(); }, seconds(30)));
        theApp.controller()->onIdentify("OSP", "1.1");
        // Read before the request: an answer handled during resynchronize still counts. Read
        // afterwards, it could already include that answer and the wait would run out.
        const int before = counter->overallStates;
        theApp.resynchronize();
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return counter->overallStates > before; }, seconds(30)));
    }
    // A type is not a tab index, because the row depends on the user level. Survey, type 11, is at
    // tab 3 on level 1 and at tab 11 on level 2; level 0 has only types 4 and 16, which gives "<no
    // tab>".
    std::string title(int type)
    {
        const auto& types = sheet->tabTypes();
        const auto it = std::find(types.begin(), types.end(), type);
        if (it == types.end()) return "<no tab>";
        return korvotest::tabTitle(sheet->tabCtrl(), static_cast<int>(it - types.begin()));
    }
    void clickTab(int type)
    {
        const auto& types = sheet->tabTypes();
        // For a type without a tab this is the number of types, one past the last tab, and the
        // check of GetItemRect has to stop the click.
        const int tab = static_cast<int>(std::find(types.begin(), types.end(), type) - types.begin());
        RECT r;
        ASSERT_TRUE(sheet->tabCtrl().GetItemRect(tab, &r));
        input.click(sheet->tabCtrl().GetSafeHwnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    void click(CWnd& parent, int id)
    {
        CWnd* button = parent.GetDlgItem(id);
        ASSERT_TRUE(button);
        // A disabled button would ignore the click and the failure would show only in a later
        // wait; here it names the control.
        ASSERT_TRUE(button->IsWindowEnabled()) << "control " << id;
        input.click(button->GetSafeHwnd(), POINT{4, 4});
    }
    // Reads the page's own data, which follows the box at once, also before apply. It therefore
    // tells what the window holds, not what the server has.
    bool surveyDiagnostic() const
    {
        return static_cast<const SurveySettings*>(sheet->getPage(OAData::SETTINGS_SURVEY)->Data())->_bDiagnosticMode;
    }

    simdefault::SimulatedServer sim{{BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR}};
    boost::shared_ptr<OspSettingsToUCB> sheet;
    boost::shared_ptr<CountingReceiver> counter;
    testsupport::InputDriver input;
};

TEST_F(SettingsWindowEndToEnd, ApplySaveAndReloadGoThroughTheServer)
{
    ASSERT_TRUE(sim.start());
    korvotest::writeLevelCodes(sim.root() + "/config/userOSP.cfg");
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    sheet = boost::dynamic_pointer_cast<OspSettingsToUCB>(ctrl->settingsWindow());
    ASSERT_TRUE(sheet);
    counter = boost::make_shared<CountingReceiver>(sheet);
    // The counter takes the window's place at the coder and passes everything on. This has to
    // precede connectProgram, which waits for the count to rise.
    ctrl->settingsCoder()->setCallback(counter);
    connectProgram();

    // The pages hold what the server sends every client.
    // The server answers every client: the window gets the groups again.
    Observer observer(sim.port);
    int before = counter->overallStates;
    ASSERT_TRUE(observer.getAll());
    // The observer having its texts does not mean that the window has handled its own, so the
    // window gets a separate wait.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return counter->overallStates > before; }, seconds(30)));
    for (const int type : {OAData::SETTINGS_DETECTOR_2D, OAData::SETTINGS_OMBREL_MONITOR}) {
        EXPECT_TRUE(win::pumpMessagesUntil(
            [&] { return sheet->getPage(type)->Data()->toString() == observer.seen->texts[type]; }, seconds(30)))
            << "type " << type << ": " << sheet->getPage(type)->Data()->toString() << " against "
            << observer.seen->texts[type];
    }
    // The click below toggles the box, so it turns the mode on only if the server starts with it
    // off.
    ASSERT_FALSE(diagnosticIn(observer.seen->texts[OAData::SETTINGS_SURVEY]));

    // Level 2: the operator ticks diagnostic mode and applies it.
    ctrl->setUserPasswd(ctrl->codeString(korvotest::levelPassword(2)));
    ASSERT_EQ(static_cast<int>(ctrl->getPasswdUserLevel()), 2);
    sheet->show();
    clickTab(OAData::SETTINGS_SURVEY);
    click(*sheet->getPage(OAData::SETTINGS_SURVEY), prefpages::IDC_SESS_DIAGMODE);
    // The mark and the apply button follow the edit only once pending messages are handled, and
    // click insists on an enabled button.
    testsupport::settleGui();
    EXPECT_EQ(title(OAData::SETTINGS_SURVEY), "Sessions*");
    click(*sheet, CSettingsSheet::IDC_APPLY);
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return title(OAData::SETTINGS_SURVEY) == "Sessions\xB0"; }, seconds(30)))
        << title(OAData::SETTINGS_SURVEY);
    // The controller takes the value with the server's acknowledgement, not with the tick, so this
    // is checked after the mark has changed.
    EXPECT_TRUE(ctrl->diagnosticMode());

    // Save: the server stores it and the mark goes.
    testsupport::settleGui();
    click(*sheet, CSettingsSheet::IDC_SAVE);
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return title(OAData::SETTINGS_SURVEY) == "Sessions"; }, seconds(30)))
        << title(OAData::SETTINGS_SURVEY);

    // The server reads back what it saved.
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    // Being connected could still refer to the old connection, so the wait after the restart also
    // requires an overall state newer than this count.
    const int beforeRestart = counter->overallStates;
    ASSERT_TRUE(sim.restart());
    // The connection callback finds the new server and resynchronises.
    ASSERT_TRUE(win::pumpMessagesUntil(
        [&] { return callback->isConnected() && counter->overallStates > beforeRestart; }, seconds(60)));
    // Puts the defaults into the page without involving the server. Diagnostic mode is then off in
    // the window, and finding it on later proves that the value came from the server.
    sheet->onSettings(OAData::SETTINGS_SURVEY, SurveySettings().toString());
    ASSERT_FALSE(surveyDiagnostic());
    connectProgram();
    // A new observer holds no texts from before the restart, so what it reports was sent by the
    // restarted server.
    Observer second(sim.port);
    before = counter->overallStates;
    ASSERT_TRUE(second.getAll());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return counter->overallStates > before; }, seconds(30)));
    EXPECT_TRUE(diagnosticIn(second.seen->texts[OAData::SETTINGS_SURVEY]));
    EXPECT_TRUE(surveyDiagnostic());

    // An edit not applied: reload brings the server's values back.
    ctrl->setUserPasswd(ctrl->codeString(korvotest::levelPassword(2)));
    // Settings received since the last click have rebuilt the row with its first tab current, so
    // the survey tab must be chosen again.
    clickTab(OAData::SETTINGS_SURVEY);
    click(*sheet->getPage(OAData::SETTINGS_SURVEY), prefpages::IDC_SESS_DIAGMODE);
    // The mode was on, so this click turns it off; the page now differs from the server, which
    // reload must undo.
    ASSERT_FALSE(surveyDiagnostic());
    ASSERT_EQ(title(OAData::SETTINGS_SURVEY), "Sessions*");
    // Reload is enabled only while applied edits are not saved (none here).
    before = counter->overallStates;
    // Sent straight to the sheet, as click would stop at the disabled button.
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(CSettingsSheet::IDC_RELOAD, BN_CLICKED), 0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return counter->overallStates > before; }, seconds(30)));
    EXPECT_TRUE(surveyDiagnostic());
    EXPECT_EQ(title(OAData::SETTINGS_SURVEY), "Sessions");
    for (int type = 0; type <= OAData::SETTINGS_IMAGE_PREVIEW; ++type) {
        // The window loads no page and shows no tab for these two types, so their status says
        // nothing about the reload.
        if (type == OAData::SETTINGS_AUTO_MEASURE || type == OAData::SETTINGS_TARGETS_TRACKING) continue;
        EXPECT_EQ(sheet->getPage(type)->Status(), CSettPage::Unchanged) << "type " << type;
    }
}

}  // namespace
