// The tip database dialog against the scripted server: the diameter field,
// what is enabled in each state, the server's answers, the wait for them,
// and the dialog's own controls.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstdio>
#include <tuple>

#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "platform/mfc/Afx.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Faults.h"
#include "support/lang/TxtData.h"
#include "testing/InputDriver.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/Panel.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspTipDBToUCB.h"
#include "ui/app/TipListTreeCtrl.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/app/tests/TipDialogSupport.h"

namespace {

using korvotest::KorvoHarness;
using testsupport::PacketValue;
using TipDlg = DlgTipDBEdit;
using korvotest::pumpThroughPreTranslate;

std::string txt(unsigned id) { return TxtData::getInstance().gettext(id); }

// A tip of the calibrated list event (58).
struct Tip {
    std::string name, diameter;
    bool bent;
    std::string calibrated;  // "true", "false" or another word
};

oadi::StPacket tipList(const std::vector<Tip>& tips, int count = -1)
{
    oadi::StPacket p(58);
    p.addArg(std::to_string(count < 0 ? static_cast<int>(tips.size()) : count));
    for (const Tip& t : tips) {
        p.addArg(t.name);
        p.addArg(t.diameter);
        p.addArg(t.bent ? "true" : "false");
        p.addArg(t.calibrated);
    }
    return p;
}

class KorvoTipDB : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.coder->setHandler([this](const oadi::StPacket& p, unsigned int sockId) {
            const PacketValue v = testsupport::valueOf(p);
            if (v.id == 8 && v.args.size() >= 2) server.server->markIdentified(sockId, v.args[0], v.args[1]);
        });
        h.writeConnection(server.port);
        ASSERT_TRUE(h.start(widgetry::kNoAnswer));
        const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
        ASSERT_TRUE(callback);
        ASSERT_TRUE(win::pumpMessagesUntil(
            [&] { return server.server->connected().size() == 1 && callback->isConnected(); }));
        ctrl = theApp.controller();
        ASSERT_TRUE(KorvoHarness::awaitConnectionRequests(server));
        dlg = boost::dynamic_pointer_cast<OspTipDBToUCB>(ctrl->tipDBWindow());
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(dlg->IsWindow());
        ASSERT_TRUE(dlg->list());
        EXPECT_EQ(theApp.tipDBCoder()->getCB(), ctrl->tipDBWindow() ? theApp.tipDBCoder()->getCB() : nullptr);
    }
    void TearDown() override
    {
        dlg.reset();
        ctrl.reset();
    }

    // Sends a packet and waits until the client handled it (a view-flags
    // event behind it flips the console flag).
    void deliver(const oadi::StPacket& packet)
    {
        server.server->sendPacket(packet, -1);
        const bool console = !ctrl->consoleShown();
        server.server->sendPacket(testsupport::makePacket(13, {console ? "true" : "false", "false", "false"}), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown() == console; }));
    }
    void deliver(int id, std::initializer_list<std::string> args) { deliver(testsupport::makePacket(id, args)); }
    // The three tips of most tests: SIMTIP (0 mm), T1 (2.5 mm) and BENT.
    void listThree()
    {
        deliver(tipList({{"SIMTIP", "0", false, "true"}, {"T1", "2.5", false, "false"}, {"BENT", "3", true, "x"}}));
    }
    // The requests the server received, the identification left out.
    std::vector<PacketValue> requests() const
    {
        std::vector<PacketValue> out;
        for (const PacketValue& p : server.coder->packets())
            if (p.id != 8) out.push_back(p);
        return out;
    }
    // Waits for the n-th request (from 1) and answers it.
    PacketValue awaitRequest(std::size_t n)
    {
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return requests().size() >= n; })) << requests().size();
        const auto r = requests();
        return r.size() >= n ? r[n - 1] : PacketValue{};
    }
    std::vector<std::string> row(HTREEITEM item) const { return korvotest::tipRow(*dlg, item); }
    std::vector<std::vector<std::string>> rows() const { return korvotest::tipRows(*dlg); }
    // Edits the label of an item in place and ends the edit.
    void rename(HTREEITEM item, const std::string& text)
    {
        ASSERT_TRUE(dlg->list()->EditLabel(item, 0));
        CEdit* edit = dlg->list()->GetEditControl();
        ASSERT_TRUE(edit);
        edit->SetWindowText(text.c_str());
        dlg->list()->SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
        testsupport::settleGui();
    }
    void setField(int id, const std::string& text) { dlg->SetDlgItemText(id, text.c_str()); }
    bool enabled(int id) const { return dlg->GetDlgItem(id)->IsWindowEnabled() != 0; }
    void clickButton(CustomButton* button)
    {
        input.click(button->GetHandle(), korvotest::centreOf(button->GetHandle()));
        input.settle();
    }

    KorvoHarness h;
    testsupport::LoopbackServer server{{2, 5, 8, 22, 50, 51, 52, 53, 59, 62, 76, 100, 152}};
    boost::shared_ptr<OSPCtrl> ctrl;
    boost::shared_ptr<OspTipDBToUCB> dlg;
    testsupport::InputDriver input;
};

// The start-up made the dialog hidden, the receiver of the tip coder, with
// its texts and the diameter "0"; closing it only hides it.
TEST_F(KorvoTipDB, TheStartUpMakesTheHiddenDialogTheTipReceiver)
{
    EXPECT_EQ(boost::dynamic_pointer_cast<OspTipDBToUCB>(theApp.tipDBCoder()->getCB()), dlg);
    EXPECT_EQ(ctrl->tipDBCoder(), theApp.tipDBCoder());
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_EQ(dlg->diameterText(), "0");
    CString caption;
    dlg->GetWindowText(caption);
    EXPECT_EQ(caption.str(), txt(116));
    EXPECT_EQ(dlg->newButton()->GetText(), txt(124));
    EXPECT_EQ(dlg->deleteButton()->GetText(), txt(122));
    EXPECT_EQ(dlg->calibrationButton()->GetText(), txt(118));
    EXPECT_EQ(dlg->list()->GetColumnsNum(), 4);
    EXPECT_EQ(dlg->IsDlgButtonChecked(TipDlg::IDC_STRAIGHT), static_cast<UINT>(BST_CHECKED));
    dlg->ShowWindow(SW_SHOW);
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_TRUE(dlg->IsWindow());
    dlg->ShowWindow(SW_SHOW);
    dlg->SendMessage(WM_CLOSE, 0, 0);  // the close box
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_TRUE(dlg->IsWindow());
}

// The diameter field as the next state refresh leaves it.
TEST_F(KorvoTipDB, ReadDiameterNormalisesTheField)
{
    char precise[64];
    std::snprintf(precise, sizeof precise, "%.17g", 0.1234567);
    const std::vector<std::tuple<std::string, std::string, double>> cases = {
        {"-2.5", "2.5", 2.5}, {"abc", "0", 0.0},     {"2.5", "2.5", 2.5},
        {"1e1", "10", 10.0},  {"0.1234567", precise, 0.1234567}, {"", "0", 0.0},
    };
    for (const auto& [typed, shown, value] : cases) {
        setField(TipDlg::IDC_DIAMETER, typed);  // the text-changed reaction refreshes
        EXPECT_EQ(dlg->diameterText(), shown) << typed;
        setField(TipDlg::IDC_DIAMETER, typed);
        EXPECT_EQ(dlg->readDiameter(false), value) << typed;
    }
    // With the reformat (New): three decimals at most.
    setField(TipDlg::IDC_DIAMETER, "2.50049");
    EXPECT_DOUBLE_EQ(dlg->readDiameter(true), 2.50049);
    EXPECT_EQ(dlg->diameterText(), "2.5");
    EXPECT_EQ(TipDlg::threeDecimals(10.0), "10");
    EXPECT_EQ(TipDlg::threeDecimals(0.0004), "0");
    EXPECT_EQ(TipDlg::seventeenDigits(0.1), "0.10000000000000001");
}

// New, Delete, Calibration, the diameter field and the radio buttons over
// a table of fields and controller states, against an oracle of the rules.
TEST_F(KorvoTipDB, RefreshStateFollowsTheFieldsAndTheControllersState)
{
    listThree();
    ctrl->setActiveTip("SIMTIP");
    struct Row {
        std::string name;
        double diameter;
    };
    const std::map<std::string, Row> tips = {{"SIMTIP", {"SIMTIP", 0}}, {"T1", {"T1", 2.5}}, {"BENT", {"BENT", 3}}};
    const std::vector<std::string> names = {"", "NEW", "t1", "SIMTIP"};
    const std::vector<std::pair<std::string, double>> diameters = {{"0", 0}, {"-2.5", 2.5}, {"abc", 0}};
    struct Sensor {
        int status;
        bool warming;
    };
    int checked = 0;
    for (const OAData::Actions action : {OAData::NoAction, OAData::TipPosCalib, OAData::Measure}) {
        ctrl->switchAction(action, -1);
        for (const int advice : {0, 3}) {
            if (advice == 3)
                ctrl->setAdvice("x", true);
            else
                ctrl->clearAdvice();
            ASSERT_EQ(ctrl->adviceState(), advice);
            for (const Sensor sensor : {Sensor{12, false}, Sensor{12, true}, Sensor{13, false}})
                for (const int probe : {12, 13})
                    for (const int tip : {0, 2}) {
                        ctrl->setAllowWarmingMeasure(sensor.warming);
                        ctrl->setSensorStatusValue(sensor.status);
                        ctrl->setProbeStatus(probe);
                        ctrl->setTipStatus(tip);
                        const bool allowed = (action == 0 || action == 7) && advice != 3 &&
                                             (sensor.status == 13 || sensor.warming) && probe >= 13 && tip != 0;
                        for (const std::string& name : names)
                            for (const auto& [typed, d] : diameters) {
                                // The operator picks the row of the name, then types.
                                std::string upper = name;
                                for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                                const auto it = tips.find(upper);
                                const bool exists = it != tips.end();
                                dlg->list()->SelectItem(exists ? dlg->findTipItem(name) : nullptr);
                                setField(TipDlg::IDC_NAME, name);
                                setField(TipDlg::IDC_DIAMETER, typed);
                                const bool nameDiffers = exists && it->second.name != name;
                                const bool diameterDiffers = exists && it->second.diameter != d;
                                const bool active = !name.empty() && name == "SIMTIP" && !nameDiffers;
                                const std::string at = "action " + std::to_string(action) + " advice " +
                                                       std::to_string(advice) + " sensor " +
                                                       std::to_string(sensor.status) + (sensor.warming ? "W" : "") +
                                                       " probe " + std::to_string(probe) + " tip " +
                                                       std::to_string(tip) + " name '" + name + "' d " + typed;
                                EXPECT_EQ(dlg->calibrationButton()->IsEnabled(), active && allowed) << at;
                                EXPECT_EQ(dlg->deleteButton()->IsEnabled(), !active && exists && !diameterDiffers) << at;
                                EXPECT_EQ(dlg->newButton()->IsEnabled(), !exists && !name.empty()) << at;
                                EXPECT_EQ(enabled(TipDlg::IDC_DIAMETER), !exists) << at;
                                EXPECT_EQ(enabled(TipDlg::IDC_STRAIGHT), !exists) << at;
                                EXPECT_EQ(enabled(TipDlg::IDC_BENT), !exists) << at;
                                ++checked;
                            }
                    }
        }
    }
    EXPECT_EQ(checked, 3 * 2 * 3 * 2 * 2 * 4 * 3);
    ctrl->switchAction(OAData::NoAction, -1);
}

// The list event fills the rows; the active row is green with "*" and the
// state of the controller's probe and tip; a list whose count does not
// match is refused and leaves the rows.
TEST_F(KorvoTipDB, TheListShowsTheServersTipsAndMarksTheActiveOne)
{
    ctrl->setProbeStatus(13);
    ctrl->setActiveTip("T1");
    ctrl->setTipStatus(2);
    setField(TipDlg::IDC_NAME, "BENT");
    listThree();
    const std::vector<std::vector<std::string>> expected = {
        {"SIMTIP", "0", txt(59), ""}, {"T1", "2.5", txt(59), "*"}, {"BENT", "3", txt(61), ""}};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(dlg->list()->GetSelectedItem(), dlg->findTipItem("bent"));
    EXPECT_EQ(dlg->list()->GetItemData(dlg->findTipItem("BENT")), 1u);
    EXPECT_EQ(dlg->IsDlgButtonChecked(TipDlg::IDC_BENT), static_cast<UINT>(BST_CHECKED));

    ctrl->setTipStatus(1);
    dlg->refreshState();
    EXPECT_EQ(row(dlg->findTipItem("T1"))[2], txt(60));
    ctrl->setProbeStatus(12);
    dlg->refreshState();
    EXPECT_EQ(row(dlg->findTipItem("T1"))[2], txt(61));

    deliver(tipList({{"ONLY", "1", false, "true"}}, 2));
    EXPECT_EQ(rows().size(), 3u);
}

// An activated tip reaches the probe detection window's tip band.
TEST_F(KorvoTipDB, AnActivationReachesTheDetectionWindow)
{
    listThree();
    ASSERT_TRUE(ctrl->detectionWindow());
    deliver(56, {"T1", "2.5", "true", "true"});
    EXPECT_EQ(ctrl->detectionWindow()->tipName(), "T1");
    EXPECT_NE(ctrl->detectionWindow()->tipInfo().find("2.5"), std::string::npos) << ctrl->detectionWindow()->tipInfo();
    deliver(56, {"", "0", "false", "true"});
    EXPECT_EQ(ctrl->detectionWindow()->tipInfo(), "");
}

// The main window's tip lines name the activated tip and its calibration.
TEST_F(KorvoTipDB, AnActivationReachesTheMainWindowsTipLines)
{
    listThree();
    const boost::shared_ptr<CMainWindow> main = ctrl->mainWindow();
    ASSERT_TRUE(main && main->line(2) && main->line(3));
    ctrl->setProbeStatus(13);
    deliver(56, {"T1", "2.5", "true", "true"});
    EXPECT_EQ(main->line(2)->getText(), txt(66) + ": T1");
    EXPECT_EQ(main->line(2)->state(), 1);
    EXPECT_EQ(main->line(3)->getText(), txt(70) + ": " + txt(67));
    EXPECT_EQ(main->line(3)->state(), 1);
    deliver(56, {"T1", "2.5", "false", "true"});
    EXPECT_EQ(main->line(3)->getText(), txt(70) + ": " + txt(69));
    EXPECT_EQ(main->line(3)->state(), 2);
    // No tip in use.
    deliver(56, {"", "0", "false", "true"});
    EXPECT_EQ(main->line(2)->getText(), txt(66) + ": ?");
    EXPECT_EQ(main->line(2)->state(), 2);
}

// The answers: failures show their texts and ask again; a tip added
// elsewhere waits for its information; renames are validated.
TEST_F(KorvoTipDB, TheServersAnswersShowInTheList)
{
    listThree();
    dlg->ShowWindow(SW_SHOW);
    testsupport::LogCapture log("Trovix");

    // A failed creation: text 110 and the whole list asked for.
    deliver(55, {"76", "T9", "false"});
    EXPECT_EQ(h.messages.back(), txt(110));
    EXPECT_EQ(awaitRequest(1), (PacketValue{53, {}}));

    // A failed deletion: text 112, the list asked for, the focus back.
    win::SetFocus(nullptr);
    deliver(55, {"50", "T1", "false"});
    EXPECT_EQ(h.messages.back(), txt(112));
    EXPECT_EQ(awaitRequest(2), (PacketValue{53, {}}));
    EXPECT_EQ(win::GetFocus(), dlg->GetSafeHwnd());

    // Renames: another tip's name in another case is refused with 289 and
    // the label comes back; the same name is sent; a refused rename shows
    // 111 and the old label.
    HTREEITEM t1 = dlg->findTipItem("T1");
    rename(t1, "simtip");
    EXPECT_EQ(h.messages.back(), txt(289));
    EXPECT_EQ(row(t1)[0], "T1");
    rename(t1, "a/b");
    EXPECT_EQ(row(t1)[0], "T1");
    EXPECT_EQ(requests().size(), 2u);
    rename(t1, "T1");
    EXPECT_EQ(awaitRequest(3), (PacketValue{51, {"T1", "T1"}}));
    EXPECT_TRUE(dlg->isWaiting());
    EXPECT_FALSE(dlg->IsWindowEnabled());
    deliver(55, {"51", "T1", "true"});
    EXPECT_FALSE(dlg->isWaiting());
    rename(t1, "T5");
    EXPECT_EQ(awaitRequest(4), (PacketValue{51, {"T1", "T5"}}));
    EXPECT_EQ(row(t1)[0], "T5");
    deliver(55, {"51", "T5", "false"});
    EXPECT_EQ(h.messages.back(), txt(111));
    EXPECT_EQ(row(t1)[0], "T1");
    EXPECT_TRUE(dlg->IsWindowEnabled());
    rename(t1, "T6");
    deliver(55, {"51", "T6", "true"});
    EXPECT_EQ(dlg->nameText(), "T6");

    // A tip added by another client: empty diameter, frozen, its
    // information asked for; the information completes the row.
    setField(TipDlg::IDC_NAME, "");
    deliver(55, {"76", "OTHER", "true"});
    HTREEITEM other = dlg->findTipItem("OTHER");
    ASSERT_TRUE(other);
    EXPECT_EQ(row(other)[1], "");
    EXPECT_EQ(row(other)[2], txt(60));
    EXPECT_FALSE(dlg->IsWindowEnabled());
    EXPECT_EQ(awaitRequest(6), (PacketValue{52, {"OTHER"}}));
    deliver(57, {"OTHER", "1.25", "true"});
    EXPECT_EQ(row(other)[1], "1.25");
    EXPECT_EQ(row(other)[2], txt(59));
    EXPECT_TRUE(dlg->IsWindowEnabled());
    // A second creation of a listed tip is not listed twice.
    deliver(55, {"76", "other", "true"});
    EXPECT_TRUE(log.contains("Tip DB Item should not exist : other"));
    EXPECT_EQ(rows().size(), 4u);

    // Events for tips without a row.
    deliver(57, {"NOPE", "1", "false"});
    EXPECT_TRUE(log.contains("Tip DB Item should exist : NOPE"));
    deliver(55, {"50", "NOPE", "true"});
    EXPECT_EQ(rows().size(), 4u);
    deliver(56, {"NOPE", "1", "true", "true"});
    EXPECT_TRUE(log.contains("Activated Tip does not exist in OSP !"));
    EXPECT_EQ(ctrl->activeTip(), "NOPE");
    EXPECT_EQ(ctrl->tipStatus(), 1);

    // Activations: a calibrated tip, then none; a failed one changes nothing.
    deliver(56, {"BENT", "3", "true", "true"});
    EXPECT_EQ(ctrl->activeTip(), "BENT");
    EXPECT_EQ(ctrl->tipStatus(), 2);
    EXPECT_DOUBLE_EQ(ctrl->activeTipValue(), 3.0);
    EXPECT_TRUE(ctrl->activeTipFlag());
    EXPECT_EQ(row(dlg->findTipItem("BENT"))[3], "*");
    deliver(56, {"T6", "2.5", "false", "false"});
    EXPECT_EQ(ctrl->activeTip(), "BENT");
    deliver(56, {"", "0", "false", "true"});
    EXPECT_EQ(ctrl->tipStatus(), 0);
    EXPECT_EQ(ctrl->activeTip(), "");
    for (const auto& r : rows()) EXPECT_EQ(r[3], "") << r[0];

    // A deletion that succeeds takes the row away.
    deliver(55, {"50", "T6", "true"});
    EXPECT_FALSE(dlg->findTipItem("T6"));
}

// Every request freezes the dialog; the answer wakes it; without an answer
// timer 1 at 8000 ms wakes it, logs and resynchronises.
TEST_F(KorvoTipDB, WithoutAnAnswerTheTimerWakesTheDialogAndResynchronises)
{
    listThree();
    dlg->ShowWindow(SW_SHOW);
    testsupport::LogCapture log("Trovix");
    timekeep::ManualClock clock(1000.0);

    setField(TipDlg::IDC_NAME, "T7");
    setField(TipDlg::IDC_DIAMETER, "1.5");
    clickButton(dlg->newButton());
    const PacketValue add = awaitRequest(1);
    ASSERT_EQ(add.id, 76);
    ASSERT_EQ(add.args.size(), 3u);
    EXPECT_EQ(add.args[0], "T7");
    EXPECT_DOUBLE_EQ(std::strtod(add.args[1].c_str(), nullptr), 1.5);
    EXPECT_EQ(add.args[2], "false");
    EXPECT_FALSE(dlg->IsWindowEnabled());
    deliver(55, {"76", "T7", "true"});
    EXPECT_TRUE(dlg->IsWindowEnabled());
    EXPECT_EQ(row(dlg->findTipItem("T7")), (std::vector<std::string>{"T7", "1.5", txt(60), ""}));
    EXPECT_EQ(dlg->list()->GetSelectedItem(), dlg->findTipItem("T7"));
    // The answered wait's timer is gone.
    clock.advance(8000);
    testsupport::settleGui();
    EXPECT_FALSE(log.contains("no acknowledge was received"));

    dlg->activateTip("T7");  // the name field's text goes
    EXPECT_EQ(awaitRequest(2), (PacketValue{62, {"T7"}}));
    EXPECT_FALSE(dlg->IsWindowEnabled());
    clock.advance(7999);
    testsupport::settleGui();
    EXPECT_FALSE(dlg->IsWindowEnabled());
    clock.advance(1);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return dlg->IsWindowEnabled() != 0; }));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "TipDB Window re-enabled as timer goes off, but no acknowledge was received."));
    const std::vector<PacketValue> expected = {{22, {}}, {5, {}}, {53, {}}, {100, {}}, {152, {"false"}}, {2, {"7"}}};
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return requests().size() >= 8; }));
    const auto r = requests();
    EXPECT_EQ(std::vector<PacketValue>(r.begin() + 2, r.end()), expected);
    // Once: the timer was killed.
    clock.advance(8000);
    testsupport::settleGui();
    EXPECT_EQ(log.count("TipDB Window re-enabled as timer goes off, but no acknowledge was received."), 1);

    // A confirmation answered "Cancel" sends nothing and leaves no timer
    // behind that would resynchronise later.
    widgetry::setMsgWndResponder([](const widgetry::MsgWndRequest&) { return 2; });
    dlg->askDeleteTip();
    EXPECT_FALSE(dlg->IsWindowEnabled());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return dlg->IsWindowEnabled() != 0; }));
    clock.advance(8000);
    testsupport::settleGui();
    EXPECT_EQ(log.count("TipDB Window re-enabled as timer goes off, but no acknowledge was received."), 1);
    EXPECT_EQ(requests().size(), 8u);
}

// Delete and the calibration resets ask first; the answer 1 sends, any
// other sends nothing; both wake the dialog; Calibration asks for action 2.
TEST_F(KorvoTipDB, ConfirmationsSendOnTheFirstButtonOnly)
{
    listThree();
    dlg->ShowWindow(SW_SHOW);
    int answer = 2;
    std::vector<std::string> asked;
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        asked.push_back(r.text);
        return answer;
    });
    dlg->list()->SelectItem(dlg->findTipItem("T1"));
    EXPECT_EQ(dlg->nameText(), "T1");
    EXPECT_EQ(dlg->diameterText(), "2.5");
    clickButton(dlg->deleteButton());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !asked.empty() && dlg->IsWindowEnabled(); }));
    EXPECT_EQ(asked.back(), txt(171));
    EXPECT_TRUE(requests().empty());

    answer = 1;
    clickButton(dlg->deleteButton());
    EXPECT_EQ(awaitRequest(1), (PacketValue{50, {"T1"}}));
    EXPECT_FALSE(dlg->IsWindowEnabled());
    deliver(55, {"50", "T1", "true"});
    EXPECT_FALSE(dlg->findTipItem("T1"));

    // The popup's commands, from a right click on a row.
    std::vector<std::string> items;
    win::UINT chosen = CTipListTreeCtrl::ID_RESET_CALIBRATION;
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
        items.clear();
        for (const auto& i : r.items) items.push_back(i.text);
        return chosen;
    });
    HTREEITEM simtip = dlg->findTipItem("SIMTIP");
    input.click(dlg->list()->GetSafeHwnd(), korvotest::onLabel(*dlg, simtip), Qt::RightButton);
    input.settle();
    EXPECT_EQ(items, (std::vector<std::string>{txt(318), txt(319)}));
    EXPECT_EQ(dlg->nameText(), "SIMTIP");
    EXPECT_EQ(awaitRequest(2).id, 59);
    EXPECT_EQ(requests()[1].args.at(0), "SIMTIP");
    EXPECT_EQ(requests()[1].args.at(1), "false");
    EXPECT_EQ(asked.back(), txt(320));
    chosen = CTipListTreeCtrl::ID_RESET_ALL_CALIBRATIONS;
    input.click(dlg->list()->GetSafeHwnd(), korvotest::onLabel(*dlg, simtip), Qt::RightButton);
    input.settle();
    EXPECT_EQ(awaitRequest(3).args.at(0), "");
    EXPECT_EQ(asked.back(), txt(321));
    // A right click on empty space shows no menu.
    items.clear();
    win::RECT client;
    dlg->list()->GetClientRect(&client);
    input.click(dlg->list()->GetSafeHwnd(), {client.right / 2, client.bottom - 3}, Qt::RightButton);
    input.settle();
    EXPECT_TRUE(items.empty());
    mfc::setPopupMenuResponder(nullptr);

    // Calibration of the active tip in a state that allows it: action 2.
    deliver(56, {"SIMTIP", "0", "true", "true"});
    ctrl->setSensorStatusValue(13);
    ctrl->setProbeStatus(13);
    dlg->list()->SelectItem(dlg->findTipItem("SIMTIP"));
    ASSERT_TRUE(dlg->calibrationButton()->IsEnabled());
    clickButton(dlg->calibrationButton());
    EXPECT_EQ(awaitRequest(4), (PacketValue{2, {"2"}}));
}

// The relayed "openTipDB" shows the hidden dialog in front; Enter presses
// nothing; a picture checks its radio button only while it is enabled;
// a double click activates a tip, and the active one activates none.
TEST_F(KorvoTipDB, TheDialogsOwnControls)
{
    listThree();
    EXPECT_FALSE(dlg->IsWindowVisible());
    deliver(18, {"openTipDB"});
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(win::GetForegroundWindow(), dlg->GetSafeHwnd());
    deliver(18, {"other"});
    EXPECT_TRUE(dlg->IsWindowVisible());

    input.settle = pumpThroughPreTranslate;
    setField(TipDlg::IDC_NAME, "");
    win::HWND name = dlg->GetDlgItem(TipDlg::IDC_NAME)->GetSafeHwnd();
    input.click(name, {5, 5});
    input.type("T8");
    EXPECT_EQ(dlg->nameText(), "T8");
    EXPECT_TRUE(dlg->newButton()->IsEnabled());
    input.key(Qt::Key_Return);
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_TRUE(dlg->IsWindowEnabled());

    // The pictures.
    win::HWND bentPicture = dlg->GetDlgItem(TipDlg::IDC_BENT_PICTURE)->GetSafeHwnd();
    win::HWND straightPicture = dlg->GetDlgItem(TipDlg::IDC_STRAIGHT_PICTURE)->GetSafeHwnd();
    input.click(bentPicture, {10, 10});
    EXPECT_EQ(dlg->IsDlgButtonChecked(TipDlg::IDC_BENT), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(dlg->IsDlgButtonChecked(TipDlg::IDC_STRAIGHT), static_cast<UINT>(BST_UNCHECKED));
    input.click(straightPicture, {10, 10});
    EXPECT_EQ(dlg->IsDlgButtonChecked(TipDlg::IDC_STRAIGHT), static_cast<UINT>(BST_CHECKED));
    setField(TipDlg::IDC_NAME, "T1");  // an existing tip: the radio buttons are disabled
    ASSERT_FALSE(enabled(TipDlg::IDC_BENT));
    input.click(bentPicture, {10, 10});
    EXPECT_EQ(dlg->IsDlgButtonChecked(TipDlg::IDC_STRAIGHT), static_cast<UINT>(BST_CHECKED));

    // Double clicks.
    HTREEITEM t1 = dlg->findTipItem("T1");
    // In the diameter's column: a click on the selected row's label would
    // start editing it.
    const win::POINT at = korvotest::inDiameterColumn(*dlg, t1);
    input.doubleClick(dlg->list()->GetSafeHwnd(), at);
    EXPECT_EQ(awaitRequest(1), (PacketValue{62, {"T1"}}));
    deliver(56, {"T1", "2.5", "false", "true"});
    EXPECT_EQ(row(t1)[3], "*");
    EXPECT_EQ(dlg->list()->GetItemText(t1, 0), "T1");
    input.doubleClick(dlg->list()->GetSafeHwnd(), at);
    EXPECT_EQ(awaitRequest(2), (PacketValue{62, {""}}));
}

}  // namespace

namespace {


// The dialog with three tips, the second active and calibrated (GDI
// values: at most 0.2 % of the pixels beyond 16, a mean of at most 0.5).
TEST_F(KorvoTipDB, ReferenceImageWithThreeTips)
{
    ctrl->setProbeStatus(13);
    ctrl->setSensorStatusValue(13);
    listThree();
    deliver(56, {"T1", "2.5", "true", "true"});
    dlg->list()->SelectItem(dlg->findTipItem("T1"));
    dlg->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg->ShowWindow(SW_SHOW);
    const QImage shot = testsupport::grabWindow(dlg->GetSafeHwnd()).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    // The active row's text is green in the list.
    const QImage list = testsupport::grabWindow(dlg->list()->GetSafeHwnd());
    int green = 0;
    for (int y = 0; y < list.height(); ++y)
        for (int x = 0; x < list.width(); ++x) green += testsupport::pixelAt(list, x, y) == TipDlg::kActiveText;
    EXPECT_GT(green, 10);
    const int pixels = shot.width() * shot.height() / 500;
    testsupport::expectMatchesReference(shot, "TipDatabase", {pixels, 16});
    EXPECT_LE(testsupport::referenceMeanDifference(shot, "TipDatabase"), 0.5);
}

}  // namespace

namespace {

// Without a popup menu from the system the dialog opens all the same: the
// error is logged and a right click shows nothing.
TEST(KorvoTipDBMenu, WithoutAPopupMenuTheDialogOpensWithoutIt)
{
    KorvoHarness h;
    TxtData& texts = TxtData::getInstance();
    texts.setRoot(h.root());
    texts.setLanguage("EN");
    texts.setDomain(g_sViewerName);
    testsupport::LogCapture log("Trovix");
    win::injectFailure(win::WinCall::CreatePopupMenu, ERROR_NOT_ENOUGH_MEMORY);
    DlgTipDBEdit dlg;
    dlg.createModeless();
    win::clearInjectedFailures();
    ASSERT_TRUE(dlg.IsWindow());
    ASSERT_TRUE(dlg.list());
    EXPECT_EQ(dlg.list()->popupMenu(), nullptr);
    EXPECT_TRUE(log.contains("Function 'CreatePopupMenu' failed"));
    std::list<ProbeTipProperties> tips(1);
    tips.front().name = "A";
    dlg.fillTipList(tips);
    bool asked = false;
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest&) {
        asked = true;
        return 0u;
    });
    testsupport::InputDriver input;
    dlg.ShowWindow(SW_SHOW);
    input.click(dlg.list()->GetSafeHwnd(), korvotest::onLabel(dlg, dlg.findTipItem("A")), Qt::RightButton);
    mfc::setPopupMenuResponder(nullptr);
    EXPECT_FALSE(asked);
    EXPECT_EQ(dlg.nameText(), "A");
}

}  // namespace

namespace {

// The controller disables the dialog during the tip calibrations and
// raises it when a probe without an active tip is ready; the dialog's
// rectangle is kept under "TipDBWnd" for the next start.
TEST_F(KorvoTipDB, TheControllerRefreshesRaisesAndPlacesTheDialog)
{
    listThree();
    for (const OAData::Actions action : {OAData::TipPosCalib, OAData::TipDirCalib, OAData::StereoCalib}) {
        ctrl->switchAction(action, -1);
        EXPECT_EQ(dlg->IsWindowEnabled() != 0, action == OAData::StereoCalib) << action;
        ctrl->switchAction(OAData::NoAction, -1);
        EXPECT_TRUE(dlg->IsWindowEnabled()) << action;
    }

    ASSERT_FALSE(dlg->IsWindowVisible());
    ctrl->setSensorStatusValue(20);
    EXPECT_FALSE(dlg->IsWindowVisible());  // the probe is not ready yet
    ctrl->setProbeStatus(13);
    EXPECT_TRUE(dlg->IsWindowVisible());
    dlg->ShowWindow(SW_HIDE);
    ctrl->setActiveTip("T1");
    ctrl->setProbeStatus(13);
    EXPECT_FALSE(dlg->IsWindowVisible());  // a tip is in use

    dlg->SetWindowPos(nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CRect before;
    dlg->GetWindowRect(&before);
    dlg.reset();
    ctrl.reset();
    ASSERT_EQ(h.shutdown(), 0);
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    CRect after;
    theApp.controller()->tipDBWindow()->GetWindowRect(&after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.left, 100);
}

}  // namespace
