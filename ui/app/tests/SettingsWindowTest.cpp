// The settings window against the scripted server: the tabs of each user
// level, the tab row rebuilt or kept by the settings events, the marks of the
// tabs, the server's settings the controller keeps for the windows, the log
// levels, the password change and the connection page.
#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "platform/mfc/WinUser.h"
#include "platform/mfc/Gui.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/LogSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "settings/Settings.h"
#include "settings/StereoCalibSettings.h"
#include "settings/SurveySettings.h"
#include "settings/UserSettings.h"
#include "testing/InputDriver.h"
#include "testing/ModalAnswers.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/SettPage.h"
#include "tools/prefpages/UserSettPage.h"
#include "platform/widgetry/MsgWnd.h"
#include "support/lang/TxtData.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/SettingsSheet.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/app/tests/SettingsWindowSupport.h"
#include "ui/components/bodyforge/BodyForgeByVisionWnd.h"

namespace {

using korvotest::KorvoHarness;
using korvotest::levelPassword;
using testsupport::PacketValue;

class KorvoSettingsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.coder->setHandler([this](const oadi::StPacket& p, unsigned int sockId) {
            const PacketValue v = testsupport::valueOf(p);
            if (v.id == 8 && v.args.size() >= 2) server.server->markIdentified(sockId, v.args[0], v.args[1]);
        });
        h.writeConnection(server.port);
        korvotest::writeLevelCodes(h.userFile());
        ASSERT_TRUE(h.start(widgetry::kNoAnswer));
        const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
        ASSERT_TRUE(callback);
        ASSERT_TRUE(win::pumpMessagesUntil(
            [&] { return server.server->connected().size() == 1 && callback->isConnected(); }));
        ctrl = theApp.controller();
        ASSERT_TRUE(KorvoHarness::awaitConnectionRequests(server));
        sheet = boost::dynamic_pointer_cast<OspSettingsToUCB>(ctrl->settingsWindow());
        ASSERT_TRUE(sheet);
    }
    void TearDown() override
    {
        sheet.reset();
        ctrl.reset();
    }

    void setLevel(int level) { ctrl->setUserPasswd(ctrl->codeString(levelPassword(level))); }
    std::vector<PacketValue> requests(int id)
    {
        std::vector<PacketValue> out;
        for (const PacketValue& p : server.coder->packets())
            if (p.id == id) out.push_back(p);
        return out;
    }
    std::string title(int tab) { return korvotest::tabTitle(sheet->tabCtrl(), tab); }
    int tabOf(int type)
    {
        const auto& types = sheet->tabTypes();
        const auto it = std::find(types.begin(), types.end(), type);
        return it == types.end() ? -1 : static_cast<int>(it - types.begin());
    }
    // A click on the tab of a type.
    void clickTab(int type)
    {
        RECT r;
        ASSERT_TRUE(sheet->tabCtrl().GetItemRect(tabOf(type), &r));
        input.click(sheet->tabCtrl().GetSafeHwnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        ASSERT_EQ(sheet->currentTab(), tabOf(type));
    }
    void clickButton(CWnd& parent, int id)
    {
        CWnd* button = parent.GetDlgItem(id);
        ASSERT_TRUE(button);
        input.click(button->GetSafeHwnd(), POINT{4, 4});
    }

    KorvoHarness h;
    testsupport::LoopbackServer server{{2, 8, 150, 151, 152}};
    boost::shared_ptr<OSPCtrl> ctrl;
    boost::shared_ptr<OspSettingsToUCB> sheet;
    testsupport::InputDriver input;
};

std::string surveyText(bool diagnostic)
{
    SurveySettings s;
    s._bDiagnosticMode = diagnostic;
    return s.toString();
}

// Each level shows exactly its types in order, levels 1 to 4 the user tab
// first; 8 and 14 never. The names are the language texts.
TEST_F(KorvoSettingsWindow, EachLevelShowsItsTypesInOrder)
{
    const std::vector<std::vector<int>> expected = {
        {4, 16},
        {17, 1, 4, 11, 12, 16},
        {17, 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 16},
        {17, 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 16},
        {17, 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 15, 16},
    };
    EXPECT_EQ(sheet->tabTypes(), expected[0]) << "no password: level 0";
    for (int level = 0; level <= 4; ++level) {
        setLevel(level);
        ASSERT_EQ(static_cast<int>(ctrl->getPasswdUserLevel()), level);
        EXPECT_EQ(sheet->tabTypes(), expected[static_cast<std::size_t>(level)]) << "level " << level;
        ASSERT_EQ(sheet->tabCtrl().GetItemCount(), static_cast<int>(sheet->tabTypes().size()));
        for (std::size_t tab = 0; tab < sheet->tabTypes().size(); ++tab)
            EXPECT_EQ(title(static_cast<int>(tab)), CSettingsSheet::settingName(sheet->tabTypes()[tab]));
        EXPECT_EQ(sheet->currentTab(), 0);
        EXPECT_EQ(sheet->tabCtrl().GetCurSel(), 0);
    }
    EXPECT_EQ(CSettingsSheet::settingName(11), "Sessions");
    EXPECT_EQ(CSettingsSheet::settingName(17), "User");
    EXPECT_EQ(CSettingsSheet::settingName(18), "");
    EXPECT_EQ(CSettingsSheet::settingName(-1), "");
}

// The window starts hidden; the controller shows it, the close button, the
// caption's close and Escape hide it and it lives on; it goes with its
// service's callback.
TEST_F(KorvoSettingsWindow, TheControllerShowsTheWindowAndClosingHidesIt)
{
    EXPECT_FALSE(sheet->IsWindowVisible());
    ASSERT_TRUE(ctrl->trayWindowHandle());
    EXPECT_EQ(::win::GetWindow(sheet->GetSafeHwnd(), GW_OWNER), ctrl->trayWindowHandle())
        << "owned by the tray notification window";
    ctrl->showSettingsWindow();
    EXPECT_TRUE(sheet->IsWindowVisible());
    ctrl->showSettingsWindow();
    EXPECT_TRUE(sheet->IsWindowVisible());
    clickButton(*sheet, CSettingsSheet::IDC_CLOSE);
    EXPECT_FALSE(sheet->IsWindowVisible());
    for (const UINT message : {static_cast<UINT>(WM_CLOSE), static_cast<UINT>(WM_COMMAND)}) {
        ctrl->showSettingsWindow();
        ASSERT_TRUE(sheet->IsWindowVisible());
        sheet->SendMessage(message, message == WM_COMMAND ? MAKEWPARAM(IDCANCEL, BN_CLICKED) : 0, 0);
        EXPECT_FALSE(sheet->IsWindowVisible());
        EXPECT_TRUE(sheet->GetSafeHwnd());
    }
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(sheet->GetSafeHwnd()) << "Return keeps the window";

    const HWND window = sheet->GetSafeHwnd();
    sheet.reset();
    ctrl->releaseSettingsWindow();
    EXPECT_FALSE(ctrl->settingsWindow());
    EXPECT_FALSE(ctrl->settingsCoder()->getCB());
    EXPECT_FALSE(IsWindow(window));
    ctrl->showSettingsWindow();  // nothing to show
}

// onSettings and a typed onModified rebuild the row with the first tab
// current; the other events keep the tab. Types 8 and 14 load no page,
// types outside 0 to 17 are ignored, a refused text changes nothing.
TEST_F(KorvoSettingsWindow, SettingsEventsRebuildOrKeepTheCurrentTab)
{
    setLevel(2);
    clickTab(11);
    const int survey = sheet->currentTab();
    std::list<std::string> none, bars{"SB-1"}, infos{"bar 1"};
    sheet->onSaved(true);
    sheet->onModified(true);
    sheet->onScaleBarList(bars, infos);
    sheet->onTrajectoryList(none);
    EXPECT_EQ(sheet->currentTab(), survey);

    sheet->onSettings(OAData::SETTINGS_SURVEY, surveyText(false));
    EXPECT_EQ(sheet->currentTab(), 0);
    clickTab(11);
    sheet->onModified(OAData::SETTINGS_SURVEY, false);
    EXPECT_EQ(sheet->currentTab(), 0);

    // No page for 8 and 14: their pages keep their defaults.
    RBEditSettings radius;
    radius._probeDetectRadius = 99;
    const std::string before8 = sheet->getPage(8)->Data()->toString();
    sheet->onSettings(OAData::SETTINGS_AUTO_MEASURE, radius.toString());
    sheet->onSettings(OAData::SETTINGS_TARGETS_TRACKING, radius.toString());
    EXPECT_EQ(sheet->getPage(8)->Data()->toString(), before8);
    EXPECT_EQ(tabOf(8), -1);
    EXPECT_EQ(tabOf(14), -1);
    sheet->onSettings(static_cast<OAData::SettingTypes>(18), "x");
    sheet->onSettings(static_cast<OAData::SettingTypes>(-3), "x");
    sheet->onModified(static_cast<OAData::SettingTypes>(40), true);

    // A text its class refuses: the error goes to the caller (the coder,
    // whose door logs it); page and controller copies unchanged.
    CameraProcessingSettings camera;
    camera._bRevertCameraY = true;
    sheet->onSettings(OAData::SETTINGS_CAMERA_PROCESSING, camera.toString());
    ASSERT_TRUE(ctrl->revertCameraY());
    const std::string shown = sheet->getPage(0)->Data()->toString();
    EXPECT_THROW(sheet->onSettings(OAData::SETTINGS_CAMERA_PROCESSING, "1 2 three"), Error);
    EXPECT_THROW(sheet->onSettings(OAData::SETTINGS_OIS, "not a connection"), Error);
    EXPECT_EQ(sheet->getPage(0)->Data()->toString(), shown);
    EXPECT_TRUE(ctrl->revertCameraY());
}

// Ticking the survey's diagnostic box marks its tab "*", apply sends the
// group and the acknowledgement turns the mark into the degree sign and
// reaches the controller; a refused save shows text 145 and keeps the mark,
// a save removes it.
TEST_F(KorvoSettingsWindow, MarksFollowTheEditTheApplyAndTheSave)
{
    setLevel(2);
    sheet->show();
    clickTab(11);
    CSettPage* page = sheet->getPage(11);
    EXPECT_EQ(sheet->GetDlgItem(CSettingsSheet::IDC_APPLY)->IsWindowEnabled(), FALSE);
    clickButton(*page, prefpages::IDC_SESS_DIAGMODE);
    testsupport::settleGui();
    EXPECT_EQ(title(sheet->currentTab()), "Sessions*");
    EXPECT_NE(sheet->GetDlgItem(CSettingsSheet::IDC_APPLY)->IsWindowEnabled(), FALSE);
    EXPECT_FALSE(ctrl->diagnosticMode());

    clickButton(*sheet, CSettingsSheet::IDC_APPLY);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(151).empty(); }));
    EXPECT_EQ(requests(151).front(), (PacketValue{151, {"11", surveyText(true)}}));
    sheet->onModified(OAData::SETTINGS_SURVEY, true);
    EXPECT_TRUE(ctrl->diagnosticMode());
    EXPECT_EQ(title(tabOf(11)), "Sessions\xB0");

    sheet->onSaved(false);
    EXPECT_EQ(h.messages.back(), "The server could not save the settings.");
    EXPECT_EQ(title(tabOf(11)), "Sessions\xB0");
    EXPECT_NE(sheet->GetDlgItem(CSettingsSheet::IDC_SAVE)->IsWindowEnabled(), FALSE);

    clickButton(*sheet, CSettingsSheet::IDC_SAVE);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(150).empty(); }));
    sheet->onSaved(true);
    EXPECT_EQ(title(tabOf(11)), "Sessions");
    testsupport::settleGui();
    EXPECT_EQ(sheet->GetDlgItem(CSettingsSheet::IDC_SAVE)->IsWindowEnabled(), FALSE);
}

// The buttons follow the pages: applied values keep save and reload enabled
// at once on the server's answer and through a further edit; closing only
// hides the window, the edit not applied waits in it to be applied; a save
// greys them again.
TEST_F(KorvoSettingsWindow, ButtonsFollowAppliedValuesAndCloseKeepsEdits)
{
    const auto enabled = [&](int id) { return sheet->GetDlgItem(id)->IsWindowEnabled() != FALSE; };
    const auto buttons = [&] {
        return std::string(enabled(CSettingsSheet::IDC_APPLY) ? "A" : "-") +
               (enabled(CSettingsSheet::IDC_SAVE) ? "S" : "-") + (enabled(CSettingsSheet::IDC_RELOAD) ? "R" : "-");
    };
    setLevel(2);
    sheet->show();
    testsupport::settleGui();
    EXPECT_EQ(buttons(), "---");
    clickTab(11);
    CSettPage* page = sheet->getPage(11);
    clickButton(*page, prefpages::IDC_SESS_DIAGMODE);
    testsupport::settleGui();
    EXPECT_EQ(buttons(), "A--");

    clickButton(*sheet, CSettingsSheet::IDC_APPLY);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(151).empty(); }));
    // The server's flag: its store has changes not saved.
    sheet->onModified(OAData::SETTINGS_SURVEY, true);
    EXPECT_EQ(buttons(), "-SR");
    testsupport::settleGui();
    EXPECT_EQ(buttons(), "-SR");

    clickTab(11);
    clickButton(*page, prefpages::IDC_SESS_DIAGMODE);
    testsupport::settleGui();
    EXPECT_EQ(title(sheet->currentTab()), "Sessions*");
    EXPECT_EQ(buttons(), "ASR");

    clickButton(*sheet, CSettingsSheet::IDC_CLOSE);
    testsupport::settleGui();
    EXPECT_FALSE(sheet->IsWindowVisible());
    EXPECT_EQ(page->Status(), CSettPage::Modified);
    EXPECT_EQ(title(tabOf(11)), "Sessions*");
    EXPECT_EQ(page->IsDlgButtonChecked(prefpages::IDC_SESS_DIAGMODE), BST_UNCHECKED);
    ctrl->showSettingsWindow();
    EXPECT_EQ(sheet->currentTab(), tabOf(11));
    EXPECT_EQ(buttons(), "ASR");
    clickButton(*sheet, CSettingsSheet::IDC_APPLY);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return requests(151).size() == 2; }));
    EXPECT_EQ(requests(151).back(), (PacketValue{151, {"11", surveyText(false)}}));
    sheet->onModified(OAData::SETTINGS_SURVEY, false);
    testsupport::settleGui();
    EXPECT_EQ(buttons(), "---");
}

// Every text box of every page takes part as the other controls do: typed
// into, its tab is marked and apply is enabled; or it refuses the typing,
// as the box of the chosen scale bar's text does, which only shows the
// server's text (what was typed there was dropped at the next display).
TEST_F(KorvoSettingsWindow, EveryTextBoxTakesPartOrRefusesTyping)
{
    std::list<std::string> bars{"SB-1"}, infos{"calibrated 2026-01-02"};
    sheet->onScaleBarList(bars, infos);
    StereoCalibSettings stereo;
    stereo._sbName = "SB-1";
    sheet->onSettings(OAData::SETTINGS_STEREO_CALIB, stereo.toString());
    for (const int level : {0, 4}) {
        SCOPED_TRACE("level " + std::to_string(level));
        if (level) setLevel(level);
        sheet->show();
        int boxes = 0, refused = 0;
        for (const int type : std::vector<int>(sheet->tabTypes())) {
            clickTab(type);
            CSettPage* page = sheet->getPage(type);
            for (HWND box = GetWindow(page->GetSafeHwnd(), GW_CHILD); box; box = GetWindow(box, GW_HWNDNEXT)) {
                char cls[32] = {};
                GetClassName(box, cls, sizeof cls);
                if (QString(cls).compare("edit", Qt::CaseInsensitive) != 0 || !IsWindowVisible(box) ||
                    GetDlgCtrlID(box) == static_cast<int>(prefpages::IDC_USER_PASSWD))
                    continue;
                ++boxes;
                SCOPED_TRACE("type " + std::to_string(type) + ", box " + std::to_string(GetDlgCtrlID(box)));
                char before[128] = {}, after[128] = {};
                GetWindowText(box, before, sizeof before);
                input.click(box, POINT{4, 4});
                SendMessage(box, EM_SETSEL, 0, -1);
                input.type(std::string(before) == "1" ? "0" : "1");
                testsupport::settleGui();
                GetWindowText(box, after, sizeof after);
                if (std::string(after) == before) {
                    ++refused;
                    EXPECT_EQ(page->Status(), CSettPage::Unchanged);
                    EXPECT_NE(GetWindowLongPtr(box, GWL_STYLE) & ES_READONLY, 0) << "a box that drops what it takes";
                } else {
                    EXPECT_EQ(page->Status(), CSettPage::Modified);
                    EXPECT_EQ(title(sheet->currentTab()).back(), '*');
                    EXPECT_NE(sheet->GetDlgItem(CSettingsSheet::IDC_APPLY)->IsWindowEnabled(), FALSE);
                }
                page->CancelModified();
                testsupport::settleGui();
            }
        }
        EXPECT_GE(boxes, level ? 40 : 1);
        EXPECT_EQ(refused, 1) << "the scale bar's text only";
        char shown[64] = {};
        GetWindowText(sheet->getPage(OAData::SETTINGS_STEREO_CALIB)->GetDlgItem(prefpages::IDC_SC_SB_INFO)->GetSafeHwnd(),
                      shown, sizeof shown);
        EXPECT_EQ(std::string(shown), "calibrated 2026-01-02");
    }

    // A real value typed and applied at once: the click on apply ends the
    // typing, the box's check takes the value and apply sends it.
    clickTab(OAData::SETTINGS_STEREO_CALIB);
    CSettPage* page = sheet->getPage(OAData::SETTINGS_STEREO_CALIB);
    const HWND box = page->GetDlgItem(prefpages::IDC_SC_EPIPOLAR_RMS)->GetSafeHwnd();
    input.click(box, POINT{4, 4});
    SendMessage(box, EM_SETSEL, 0, -1);
    input.type("0.3");
    clickButton(*sheet, CSettingsSheet::IDC_APPLY);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(151).empty(); }));
    stereo._epipolarRmsThreshold = 0.3;
    EXPECT_EQ(requests(151).back(), (PacketValue{151, {"4", stereo.toString()}}));
}

// The language chosen is the one the program starts in after a save: with
// the choice applied first, or saved at once while other applied values
// enable the save button (the choice then goes to the server first).
TEST_F(KorvoSettingsWindow, TheSavedLanguageIsTheOneTheProgramStartsIn)
{
    const auto choose = [&](const std::string& language) {
        sheet->show();
        clickTab(16);
        CSettPage* page = sheet->getPage(16);
        auto* languages = static_cast<CComboBox*>(page->GetDlgItem(prefpages::IDC_OIS_LANG));
        const int entry = languages->FindStringExact(-1, language.c_str());
        ASSERT_GE(entry, 0);
        languages->SetCurSel(entry);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(prefpages::IDC_OIS_LANG, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(languages->GetSafeHwnd()));
        testsupport::settleGui();
        ASSERT_EQ(title(tabOf(16)).back(), '*');
    };
    const auto saveAndRestart = [&] {
        ASSERT_NE(sheet->GetDlgItem(CSettingsSheet::IDC_SAVE)->IsWindowEnabled(), FALSE);
        clickButton(*sheet, CSettingsSheet::IDC_SAVE);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(150).empty(); }));
        // The connection group reaches the server before the save request.
        int modify = -1, save = -1, at = 0;
        for (const PacketValue& p : server.coder->packets()) {
            if (p.id == 151 && !p.args.empty() && p.args[0] == "16") modify = at;
            if (p.id == 150) save = at;
            ++at;
        }
        EXPECT_GE(modify, 0);
        EXPECT_LT(modify, save);
        sheet->onSaved(true);
        clickButton(*sheet, CSettingsSheet::IDC_CLOSE);
        sheet.reset();
        ctrl.reset();
        h.shutdown();
        // A new process: the texts are chosen afresh.
        TxtData::getInstance().clear();
        server.coder->clear();
        ASSERT_TRUE(h.start(widgetry::kNoAnswer));
        ctrl = theApp.controller();
        sheet = boost::dynamic_pointer_cast<OspSettingsToUCB>(ctrl->settingsWindow());
        ASSERT_TRUE(sheet);
        const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return callback && callback->isConnected(); }));
        ASSERT_TRUE(KorvoHarness::awaitConnectionRequests(server));
    };

    choose("FR");
    clickButton(*sheet, CSettingsSheet::IDC_APPLY);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(151).empty(); }));
    saveAndRestart();
    EXPECT_EQ(ctrl->oisSettings()._sLanguage, "FR");
    EXPECT_EQ(TxtData::getInstance().gettext(47), "Calibration du capteur");

    choose("EN");
    sheet->onModified(false);  // the server's store holds changes not saved
    saveAndRestart();
    EXPECT_EQ(ctrl->oisSettings()._sLanguage, "EN");
    EXPECT_EQ(TxtData::getInstance().gettext(47), "Sensor calibration");
}

// Apply with no tab current does nothing.
TEST_F(KorvoSettingsWindow, ApplyWithoutATabSendsNothing)
{
    setLevel(2);
    sheet->tabCtrl().DeleteAllItems();
    sheet->setUserLevel(static_cast<OmbrelUserLevel>(9));  // a level without tabs
    ASSERT_EQ(sheet->currentTab(), -1);
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(CSettingsSheet::IDC_APPLY, BN_CLICKED), 0);
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(CSettingsSheet::IDC_RELOAD, BN_CLICKED), 0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(152).empty(); }));
    EXPECT_TRUE(requests(151).empty());
}

// Log levels 0 to 7 set the loggers named by the modules (the root logger
// for position 0) to OFF, FATAL, ERROR, WARN, INFO, DEBUG, TRACE, OFF;
// position 7 also sets "SpaceView".
TEST_F(KorvoSettingsWindow, LogSettingsSetTheProgramsLoggers)
{
    std::vector<std::string> names = {"root"};
    for (int i = 1; i < 12; ++i) names.push_back("KorvoSettingsLog" + std::to_string(i));
    testsupport::SavedHierarchy saved;
    std::string text;
    for (int i = 0; i < 12; ++i) text += names[static_cast<std::size_t>(i)] + ";" + std::to_string(i % 8) + ";";
    sheet->onSettings(OAData::SETTINGS_LOG, text);
    const std::vector<log4cplus::LogLevel> expected = {
        log4cplus::OFF_LOG_LEVEL,   log4cplus::FATAL_LOG_LEVEL, log4cplus::ERROR_LOG_LEVEL,
        log4cplus::WARN_LOG_LEVEL,  log4cplus::INFO_LOG_LEVEL,  log4cplus::DEBUG_LOG_LEVEL,
        log4cplus::TRACE_LOG_LEVEL, log4cplus::OFF_LOG_LEVEL,   log4cplus::OFF_LOG_LEVEL,
        log4cplus::FATAL_LOG_LEVEL, log4cplus::ERROR_LOG_LEVEL, log4cplus::WARN_LOG_LEVEL};
    EXPECT_EQ(log4cplus::Logger::getRoot().getLogLevel(), expected[0]);
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(log4cplus::Logger::getInstance(names[static_cast<std::size_t>(i)]).getLogLevel(),
                  expected[static_cast<std::size_t>(i)])
            << "position " << i;
    EXPECT_EQ(log4cplus::Logger::getInstance("SpaceView").getLogLevel(), log4cplus::OFF_LOG_LEVEL);

    // Position 7 at DEBUG: SpaceView follows it.
    text.clear();
    for (int i = 0; i < 12; ++i) text += names[static_cast<std::size_t>(i)] + ";" + (i == 7 ? "5" : "4") + ";";
    sheet->onSettings(OAData::SETTINGS_LOG, text);
    EXPECT_EQ(log4cplus::Logger::getInstance("SpaceView").getLogLevel(), log4cplus::DEBUG_LOG_LEVEL);
    EXPECT_EQ(log4cplus::Logger::getRoot().getLogLevel(), log4cplus::INFO_LOG_LEVEL);
}

// The windows follow the server's settings: warming measure allowed while
// the sensor warms up (status 12) makes canMeasure true at once, the
// rigid-body editing radius and the reference-frame detector's count reach
// the rigid-body creation window, and a scale-bar list with an empty first
// list leaves no scale bar available.
TEST_F(KorvoSettingsWindow, TheWindowsFollowTheServersSettings)
{
    ctrl->setSensorStatusValue(12);
    OmbrelMonitorSettings monitor;
    monitor._bAllowWarmingMeasure = false;
    sheet->onSettings(OAData::SETTINGS_OMBREL_MONITOR, monitor.toString());
    EXPECT_FALSE(ctrl->canMeasure());
    monitor._bAllowWarmingMeasure = true;
    sheet->onSettings(OAData::SETTINGS_OMBREL_MONITOR, monitor.toString());
    EXPECT_TRUE(ctrl->allowWarmingMeasure());
    EXPECT_TRUE(ctrl->canMeasure());

    RBEditSettings edit;
    edit._probeDetectRadius = 7;
    edit._dConfusedTargetsThreshold = 2.5;
    sheet->onSettings(OAData::SETTINGS_RB_EDIT, edit.toString());
    EXPECT_EQ(BodyForgeByVisionWnd::_probeSelectRadius, 7.0);
    EXPECT_EQ(ctrl->confusedTargetsThreshold(), 2.5);
    RFDetectorSettings rf;
    rf._acqCount = 23;
    sheet->onSettings(OAData::SETTINGS_RF_DETECTOR, rf.toString());
    EXPECT_EQ(BodyForgeByVisionWnd::_nbSamplesForMean, 23);

    std::list<std::string> bars{"SB-0001-x"}, infos{"bar"}, none, noInfos;
    sheet->onScaleBarList(bars, infos);
    EXPECT_TRUE(ctrl->scaleBarsAvailable());
    sheet->onScaleBarList(none, noInfos);
    EXPECT_FALSE(ctrl->scaleBarsAvailable());
}

// A new password while the window is open drops the pages' edits and shows
// the new level's tabs; the same password again changes nothing.
TEST_F(KorvoSettingsWindow, APasswordChangeDropsTheEditsAndRebuildsTheTabs)
{
    setLevel(2);
    sheet->show();
    clickTab(11);
    clickButton(*sheet->getPage(11), prefpages::IDC_SESS_DIAGMODE);
    ASSERT_EQ(sheet->getPage(11)->Status(), CSettPage::Modified);
    setLevel(2);
    EXPECT_EQ(sheet->getPage(11)->Status(), CSettPage::Modified) << "the same password";
    EXPECT_EQ(sheet->currentTab(), tabOf(11));

    setLevel(4);
    EXPECT_EQ(sheet->getPage(11)->Status(), CSettPage::Unchanged);
    EXPECT_EQ(static_cast<int>(sheet->tabTypes().size()), 16);
    EXPECT_EQ(sheet->currentTab(), 0);
    EXPECT_NE(sheet->IsWindowVisible(), FALSE);
}

// The user page's confirmation that differs opens a question window of the
// controller's queue; its answer reaches the user page through the
// settings window: answer 1 asks again, and the agreeing confirmation
// becomes the code of the operator's level in the page.
TEST_F(KorvoSettingsWindow, ThePasswordConfirmationsAnswerReachesTheUserPage)
{
    std::vector<widgetry::MsgWndRequest> shown;
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        shown.push_back(r);
        return widgetry::kNoAnswer;
    });
    setLevel(2);
    sheet->show();
    ASSERT_EQ(sheet->tabTypes().front(), 17);
    auto* user = dynamic_cast<UserSettPage*>(sheet->getPage(17));
    ASSERT_TRUE(user);
    const std::string confirmTitle = TxtData::getInstance().getDomainText("PrefPages", 107);
    testsupport::ModalAnswers answers;
    const auto confirmWith = [&](const QString& typed) {
        answers.add(confirmTitle, [this, typed](HWND dialog) {
            input.type(typed);
            const HWND ok = GetDlgItem(dialog, IDOK);
            RECT r;
            GetClientRect(ok, &r);
            input.click(ok, POINT{r.right / 2, r.bottom / 2});
        });
    };
    const HWND box = user->GetDlgItem(prefpages::IDC_USER_PASSWD)->GetSafeHwnd();
    confirmWith("newpass2");
    SetFocus(box);
    SendMessage(box, EM_SETSEL, 0, -1);
    input.type("newpass1");
    SetFocus(sheet->GetDlgItem(CSettingsSheet::IDC_CLOSE)->GetSafeHwnd());
    testsupport::settleGui();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, TxtData::getInstance().getDomainText("PrefPages", 104));

    confirmWith("newpass1");
    const HWND first = GetDlgItem(shown[0].window->GetSafeHwnd(), MsgWnd::kFirstButton);
    RECT r;
    GetClientRect(first, &r);
    input.click(first, POINT{r.right / 2, r.bottom / 2});
    testsupport::settleGui();
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(user->ModifiedSett().getUserLevel(2), ctrl->codeString("newpass1"));
    EXPECT_EQ(title(0), "User*");
    widgetry::setMsgWndResponder(nullptr);
}

// Applying the connection page writes configOSP.cfg and sends the group as
// type 16; the server's connection settings keep the program's address.
TEST_F(KorvoSettingsWindow, TheConnectionPageWritesTheFileAndTellsTheServer)
{
    setLevel(2);
    sheet->show();
    clickTab(16);
    CSettPage* page = sheet->getPage(16);
    page->SetDlgItemText(prefpages::IDC_OIS_COMMPORT, "8123");
    testsupport::settleGui();
    ASSERT_EQ(title(tabOf(16)), "Connection*");
    clickButton(*sheet, CSettingsSheet::IDC_APPLY);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(151).empty(); }));
    std::ifstream in(h.configFile(), std::ios::binary);
    Settings* loaded = nullptr;
    load(in, BINARY_ARCHIVE, loaded);
    std::unique_ptr<Settings> owned(loaded);
    const auto* written = dynamic_cast<OisSettings*>(loaded);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->_nCommPort, 8123u);
    EXPECT_EQ(written->_sServerAddress, "127.0.0.1");
    const PacketValue sent = requests(151).front();
    ASSERT_EQ(sent.args.size(), 2u);
    EXPECT_EQ(sent.args[0], "16");
    EXPECT_EQ(sent.args[1], written->toString());
    EXPECT_EQ(title(tabOf(16)), "Connection\xB0");

    OisSettings fromServer = *written;
    fromServer._sServerAddress = "10.1.2.3";
    sheet->onSettings(OAData::SETTINGS_OIS, fromServer.toString());
    EXPECT_EQ(static_cast<const OisSettings*>(sheet->getPage(16)->Data())->_sServerAddress, "127.0.0.1");
}

// The sheet at level 2 on the survey tab.
TEST_F(KorvoSettingsWindow, ReferenceImageAtLevelTwo)
{
    setLevel(2);
    sheet->onSettings(OAData::SETTINGS_SURVEY, surveyText(false));
    sheet->show();
    clickTab(11);
    clickButton(*sheet->getPage(11), prefpages::IDC_SESS_DIAGMODE);
    const QImage shot = testsupport::grabWindow(sheet->GetSafeHwnd());
    korvotest::expectMatchesGdiReference(shot, "SettingsWindow-level2");
}

// What the operator sees without a password: the stereo calibration tab
// with the server's scale bar chosen, edited and not applied yet.
TEST_F(KorvoSettingsWindow, ReferenceImageAtLevelZero)
{
    sheet->show();
    ASSERT_EQ(sheet->tabTypes().front(), OAData::SETTINGS_STEREO_CALIB);
    std::list<std::string> bars{"ScaleBar0001-1000", "ScaleBar0002-0500"}, infos{"1000.0 mm", "500.0 mm"};
    sheet->onScaleBarList(bars, infos);
    StereoCalibSettings stereo;
    stereo._sbName = "ScaleBar0001-1000";
    sheet->onSettings(OAData::SETTINGS_STEREO_CALIB, stereo.toString());
    auto* page = static_cast<CSettPage*>(sheet->getPage(OAData::SETTINGS_STEREO_CALIB));
    const_cast<StereoCalibSettings*>(static_cast<const StereoCalibSettings*>(page->Data()))->_sbName = "ScaleBar0002-0500";
    page->Update();
    // Active, as the operator who opened it sees it (the main window comes
    // first at start-up).
    sheet->SetForegroundWindow();
    testsupport::settleGui();
    ASSERT_EQ(title(0), "Stereo calibration*");
    const QImage shot = testsupport::grabWindow(sheet->GetSafeHwnd());
    korvotest::expectMatchesGdiReference(shot, "SettingsWindow-level0");
}

}  // namespace
