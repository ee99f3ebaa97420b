// The rigid-body database dialog against the scripted server: the list the
// answers build, the buttons and radio buttons that refresh computes, the
// requests of the controls, the answers that wake the dialog, the timer,
// the in-place rename, the export menu and the reference image.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/Gui.h"
#include "platform/timekeep/Clock.h"
#include "support/lang/TxtData.h"
#include "testing/InputDriver.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OspRBDBToUCB.h"
#include "ui/app/RbListTreeCtrl.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/TLItem.h"

namespace {

using korvotest::KorvoHarness;
using testsupport::makePacket;
using testsupport::PacketValue;
using RbDlg = DlgRBDBEdit;

struct Row {
    std::string id, count, mark;
    COLORREF color;
    bool operator==(const Row& o) const { return std::tie(id, count, mark, color) == std::tie(o.id, o.count, o.mark, o.color); }
};
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << r.id << "|" << r.count << "|'" << r.mark << "'|" << std::hex << r.color << std::dec;
}

std::string text(int id)
{
    return TxtData::getInstance().gettext(id);
}

class RigidBodyDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctrl = h.startIdentified(server);
        ASSERT_TRUE(ctrl);
        // The sensor is ready: an action may start.
        ctrl->setSensorStatusValue(13);
        dlg = boost::dynamic_pointer_cast<OspRBDBToUCB>(ctrl->stiffsetDBWindow());
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(dlg->GetSafeHwnd());
        dlg->ShowWindow(SW_SHOW);
        list({{"ALPHA", 4}, {"BRAVO", 5}, {"CHARLIE", 6}});
    }
    void TearDown() override
    {
        mfc::setFileDialogResponder(nullptr);
        mfc::setPopupMenuResponder(nullptr);
        dlg.reset();
        ctrl.reset();
    }

    // Sends an event and waits until the client handled it (a view-flags
    // event behind it flips the console flag).
    void deliver(int id, std::initializer_list<std::string> args) { deliver(makePacket(id, args)); }
    void deliver(const oadi::StPacket& packet)
    {
        server.server->sendPacket(packet, -1);
        const bool console = !ctrl->consoleShown();
        server.server->sendPacket(makePacket(13, {console ? "true" : "false", "false", "false"}), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown() == console; }));
    }
    void list(const std::vector<std::pair<std::string, unsigned>>& bodies)
    {
        oadi::StPacket p(109);
        p.addArg(static_cast<int>(bodies.size()));
        for (const auto& b : bodies) {
            p.addArg(b.first);
            p.addArg(static_cast<int>(b.second));
        }
        deliver(p);
    }
    void ack(int request, const std::string& id, int count, int result)
    {
        deliver(107, {std::to_string(request), id, std::to_string(count), std::to_string(result)});
    }
    // The requests of one id the server received so far (after the client's
    // packets before it were handled: a round trip of the view request).
    std::vector<PacketValue> requests(int id)
    {
        const std::size_t before = server.coder->count();
        ctrl->onViewConsole(ctrl->consoleShown());
        EXPECT_TRUE(server.awaitPackets(before + 1));
        std::vector<PacketValue> out;
        for (const PacketValue& p : server.coder->packets())
            if (p.id == id) out.push_back(p);
        return out;
    }
    std::vector<Row> rows() const
    {
        std::vector<Row> out;
        CRbListTreeCtrl* l = dlg->list();
        for (HTREEITEM i = l->GetRootItem(); i; i = l->GetNextSiblingItem(i)) {
            const auto* item = reinterpret_cast<const CTLItem*>(l->CTreeCtrl::GetItemData(i));
            out.push_back({l->GetItemText(i, 0), l->GetItemText(i, 1), l->GetItemText(i, 2), item->m_Color});
        }
        return out;
    }
    void select(const std::string& id)
    {
        dlg->list()->SelectItem(id.empty() ? nullptr : dlg->findItem(id));
        testsupport::settleGui();
    }
    void type(const std::string& name)
    {
        dlg->nameField().SetWindowText(name.c_str());
        testsupport::settleGui();
    }
    void click(UINT id)
    {
        HWND hwnd = dlg->button(id) ? dlg->button(id)->GetHandle() : dlg->GetDlgItem(static_cast<int>(id))->m_hWnd;
        RECT r;
        GetClientRect(hwnd, &r);
        input.click(hwnd, POINT{r.right / 2, r.bottom / 2});
        testsupport::settleGui();
    }
    bool enabled(UINT id) const
    {
        if (CustomButton* b = dlg->button(id)) return b->IsEnabled();
        return dlg->GetDlgItem(static_cast<int>(id))->IsWindowEnabled();
    }
    // The point of an item's label in the list's client coordinates.
    POINT labelPoint(const std::string& id, int dx = 4)
    {
        RECT r;
        EXPECT_TRUE(dlg->list()->GetItemRect(dlg->findItem(id), &r, TRUE));
        return POINT{r.left + dx, (r.top + r.bottom) / 2};
    }
    // Enter as the program's message loop hands it on: PreTranslateMessage
    // of the window and its ancestors first.
    void pressEnter(HWND hwnd)
    {
        MSG msg;
        msg.hwnd = hwnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_RETURN;
        if (!AfxPreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        testsupport::settleGui();
    }
    // Types into the in-place edit of the list and ends it with Enter.
    void renameTo(const std::string& id, const std::string& name)
    {
        select(id);
        input.click(dlg->list()->m_hWnd, labelPoint(id));
        const HWND edit = reinterpret_cast<HWND>(dlg->list()->SendMessage(TVM_GETEDITCONTROL));
        ASSERT_TRUE(edit);
        SetWindowText(edit, name.c_str());
        pressEnter(edit);
    }

    KorvoHarness h;
    testsupport::LoopbackServer server{{2, 3, 5, 6, 7, 8, 22, 53, 100, 101, 102, 103, 130, 152}};
    testsupport::InputDriver input;
    boost::shared_ptr<OSPCtrl> ctrl;
    boost::shared_ptr<OspRBDBToUCB> dlg;
};

const COLORREF kBlack = RGB(0, 0, 0), kGreen = RGB(50, 190, 80);

TEST_F(RigidBodyDatabase, TheServersListBecomesTheRowsAndTheControllersTable)
{
    EXPECT_EQ(rows(), (std::vector<Row>{{"ALPHA", "4", " ", kBlack}, {"BRAVO", "5", " ", kBlack},
                                        {"CHARLIE", "6", " ", kBlack}}));
    EXPECT_EQ(ctrl->stiffsets(), (std::map<std::string, unsigned>{{"ALPHA", 4}, {"BRAVO", 5}, {"CHARLIE", 6}}));
    // The name field's body is selected again in the new list.
    type("BRAVO");
    list({{"BRAVO", 7}, {"DELTA", 2}});
    EXPECT_EQ(dlg->getSelectedName(), "BRAVO");
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0], (Row{"BRAVO", "7", " ", kBlack}));

    // The editing's update: a listed body's count, or a new row; selected.
    dlg->addOrUpdate("DELTA", 9);
    EXPECT_EQ(rows()[1], (Row{"DELTA", "9", " ", kBlack}));
    EXPECT_EQ(dlg->getSelectedName(), "DELTA");
    dlg->addOrUpdate("ECHO", 3);
    EXPECT_EQ(rows().back(), (Row{"ECHO", "3", " ", kBlack}));  // marked by the selection's refresh
    EXPECT_EQ(dlg->getSelectedName(), "ECHO");

    // Before its window exists a receiver only updates the controller.
    OspRBDBToUCB early;
    std::list<std::string> ids{"X"};
    std::list<unsigned> counts{3};
    early.onStiffsetList(ids, counts);
    EXPECT_EQ(ctrl->stiffsets(), (std::map<std::string, unsigned>{{"X", 3}}));
    EXPECT_FALSE(early.GetSafeHwnd());
}

// What refresh shows, written from the dialog's description.
struct RefreshOracle {
    bool copy, edit, del, learn, statique, dynamique, capteur, windowEnabled;
    int checked;
    std::string field;
};

TEST_F(RigidBodyDatabase, RefreshEnablesAndChecksWhatTheStateAllows)
{
    const std::vector<std::string> listed{"ALPHA", "BRAVO", "CHARLIE"};
    struct Frame {
        const char* name;
        std::string ref;
        bool dynamic, extended;
    };
    const Frame frames[] = {{"sensor", "", false, false},
                            {"static", "BRAVO", false, false},
                            {"dynamic", "BRAVO", true, false},
                            {"extended", "BRAVO", false, true}};
    const std::string names[] = {"", "NEW", "alpha", "BRAVO"};
    const std::string selections[] = {"", "CHARLIE", "BRAVO"};
    const int actions[] = {0, 6, 7, 9};
    const auto oracle = [&](const Frame& f, const std::string& typed, const std::string& sel, int action) {
        std::string name = typed;
        bool exists = false;
        for (const std::string& id : listed) {
            std::string a = id, b = typed;
            std::transform(a.begin(), a.end(), a.begin(), ::toupper);
            std::transform(b.begin(), b.end(), b.begin(), ::toupper);
            if (a == b) name = id, exists = true;
        }
        const bool hasSel = !sel.empty();
        const bool selDiffers = hasSel && name != sel;
        const bool nameIsRef = !name.empty() && name == f.ref && !selDiffers;
        const bool selIsRef = hasSel && sel == f.ref;
        const bool measureAllowed = action == 0 || action == 7;  // the sensor is ready (13)
        RefreshOracle o;
        o.field = name;
        o.learn = !f.dynamic && (!exists || nameIsRef) && measureAllowed && !f.extended;
        o.edit = !(nameIsRef && f.dynamic);
        o.del = !nameIsRef && exists;
        o.copy = selDiffers && !exists;
        o.statique = hasSel && (action == 0 || action == 7);
        o.dynamique = o.capteur = hasSel && (action == 0 || action == 7 || action == 9);
        o.checked = f.ref.empty() ? RbDlg::IDC_SENSOR_RF
                    : selIsRef    ? (f.dynamic ? RbDlg::IDC_DYNAMIC_RF : RbDlg::IDC_STATIC_RF)
                                  : 0;
        o.windowEnabled = action == 0 || action == 7 || action == 9;
        return o;
    };
    int cases = 0;
    for (const Frame& f : frames)
        for (const int action : actions)
            for (const std::string& sel : selections)
                for (const std::string& name : names) {
                    SCOPED_TRACE(std::string(f.name) + " action " + std::to_string(action) + " sel '" + sel +
                                 "' name '" + name + "'");
                    ctrl->setReferenceFrame(f.ref, f.dynamic);
                    ctrl->setReferenceFrameExtended(f.extended);
                    if (action != 0) ctrl->startAction(static_cast<OAData::Actions>(action), -1);
                    select(sel);
                    const int before = dlg->refreshCount();
                    type(name);
                    EXPECT_GE(dlg->refreshCount(), before + 1);
                    const RefreshOracle o = oracle(f, name, sel, action);
                    EXPECT_EQ(dlg->getName(), o.field);
                    EXPECT_EQ(enabled(RbDlg::IDC_COPY), o.copy);
                    EXPECT_EQ(enabled(RbDlg::IDC_EDIT), o.edit);
                    EXPECT_EQ(enabled(RbDlg::IDC_DELETE), o.del);
                    EXPECT_EQ(enabled(RbDlg::IDC_LEARN), o.learn);
                    EXPECT_EQ(enabled(RbDlg::IDC_STATIC_RF), o.statique);
                    EXPECT_EQ(enabled(RbDlg::IDC_DYNAMIC_RF), o.dynamique);
                    EXPECT_EQ(enabled(RbDlg::IDC_SENSOR_RF), o.capteur);
                    EXPECT_EQ(dlg->GetCheckedRadioButton(RbDlg::IDC_STATIC_RF, RbDlg::IDC_SENSOR_RF), o.checked);
                    EXPECT_EQ(bool(dlg->IsWindowEnabled()), o.windowEnabled);
                    for (const Row& r : rows()) {
                        const bool ref = r.id == f.ref;
                        EXPECT_EQ(r.mark, ref ? "*" : " ") << r.id;
                        EXPECT_EQ(r.color, ref ? kGreen : kBlack) << r.id;
                    }
                    if (action != 0) ctrl->endAction(static_cast<OAData::Actions>(action));
                    ++cases;
                }
    EXPECT_EQ(cases, 192);

    // Another letter case: the listed case, the caret at its end.
    select("");
    type("charlie");
    EXPECT_EQ(dlg->getName(), "CHARLIE");
    int start = -1, end = -1;
    dlg->nameField().GetSel(start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 7);
    // A selection puts its id into the field with one refresh.
    const int before = dlg->refreshCount();
    select("ALPHA");
    EXPECT_EQ(dlg->getName(), "ALPHA");
    EXPECT_EQ(dlg->refreshCount(), before + 1);
}

TEST_F(RigidBodyDatabase, EachRequestFreezesTheDialogUntilItsAnswer)
{
    // Copy: the name field from the selected body.
    select("ALPHA");
    type("RB2");
    click(RbDlg::IDC_COPY);
    EXPECT_EQ(requests(101), (std::vector<PacketValue>{{101, {"RB2", "ALPHA", "false"}}}));
    EXPECT_FALSE(dlg->IsWindowEnabled());
    ack(101, "RB2", 4, 0);
    EXPECT_TRUE(dlg->IsWindowEnabled());
    EXPECT_EQ(dlg->getSelectedName(), "RB2");
    EXPECT_EQ(rows().back(), (Row{"RB2", "4", " ", kBlack}));
    EXPECT_EQ(ctrl->stiffsets().at("RB2"), 4u);
    // A copy of another name: inserted, unselected, no mark until a refresh.
    ack(101, "OTHER", 3, 0);
    EXPECT_EQ(rows().back(), (Row{"OTHER", "3", "", kBlack}));
    EXPECT_EQ(dlg->getSelectedName(), "RB2");
    dlg->refresh();
    EXPECT_EQ(rows().back().mark, " ");

    // Delete asks first; No sends nothing, Yes the field's name.
    std::vector<widgetry::MsgWndRequest> asked;
    int answer = 2;
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        asked.push_back(r);
        h.messages.push_back(r.text);
        return r.text == text(171) ? answer : widgetry::kNoAnswer;
    });
    type("OTHER");
    click(RbDlg::IDC_DELETE);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].style, MsgWnd::MSG_QUESTION);
    EXPECT_EQ(asked[0].title, "");
    EXPECT_TRUE(dlg->IsWindowEnabled());
    EXPECT_TRUE(requests(102).empty());
    answer = 1;
    click(RbDlg::IDC_DELETE);
    EXPECT_EQ(requests(102), (std::vector<PacketValue>{{102, {"OTHER"}}}));
    EXPECT_FALSE(dlg->IsWindowEnabled());
    ack(102, "OTHER", 0, 0);
    EXPECT_TRUE(dlg->IsWindowEnabled());
    EXPECT_FALSE(dlg->findItem("OTHER"));
    EXPECT_FALSE(ctrl->stiffsets().count("OTHER"));

    // The reference frame: Statique and Dynamique with the selection,
    // Capteur with none; the server's answer wakes the dialog.
    select("BRAVO");
    click(RbDlg::IDC_STATIC_RF);
    EXPECT_FALSE(dlg->IsWindowEnabled());
    deliver(10, {"BRAVO", "false"});
    EXPECT_TRUE(dlg->IsWindowEnabled());
    EXPECT_EQ(dlg->GetCheckedRadioButton(RbDlg::IDC_STATIC_RF, RbDlg::IDC_SENSOR_RF), RbDlg::IDC_STATIC_RF);
    click(RbDlg::IDC_DYNAMIC_RF);
    deliver(10, {"BRAVO", "true"});
    EXPECT_EQ(dlg->GetCheckedRadioButton(RbDlg::IDC_STATIC_RF, RbDlg::IDC_SENSOR_RF), RbDlg::IDC_DYNAMIC_RF);
    click(RbDlg::IDC_SENSOR_RF);
    deliver(10, {"", "false"});
    EXPECT_EQ(dlg->GetCheckedRadioButton(RbDlg::IDC_STATIC_RF, RbDlg::IDC_SENSOR_RF), RbDlg::IDC_SENSOR_RF);
    EXPECT_EQ(requests(6), (std::vector<PacketValue>{
                               {6, {"BRAVO", "false"}}, {6, {"BRAVO", "true"}}, {6, {"", "false"}}}));

    // Edit and Learn store the body and ask for rigid-body editing, hidden.
    type("BRAVO");
    click(RbDlg::IDC_EDIT);
    EXPECT_EQ(ctrl->stiffsetToEdit(), "BRAVO");
    EXPECT_TRUE(ctrl->editExisting());
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_FALSE(dlg->IsWindowEnabled());
    // The editing's start wakes it; the controller keeps it disabled
    // while the action runs.
    deliver(9, {"6", "0"});
    EXPECT_EQ(ctrl->currentAction(), OAData::RBEdit);
    EXPECT_FALSE(dlg->IsWindowEnabled());
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_EQ(requests(130), (std::vector<PacketValue>{{130, {"BRAVO"}}}));
    deliver(9, {"6", "4"});
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_TRUE(dlg->IsWindowEnabled());
    type("NEWBODY");
    click(RbDlg::IDC_LEARN);
    EXPECT_EQ(ctrl->stiffsetToEdit(), "NEWBODY");
    EXPECT_FALSE(ctrl->editExisting());
    EXPECT_EQ(requests(2), (std::vector<PacketValue>{{2, {"6"}}, {2, {"6"}}}));
    // The operator closes it meanwhile: the end of the editing shows it.
    deliver(9, {"6", "0"});
    dlg->SendMessage(WM_CLOSE);
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_TRUE(dlg->GetSafeHwnd());
    deliver(9, {"6", "4"});
    EXPECT_TRUE(dlg->IsWindowVisible());
}

TEST_F(RigidBodyDatabase, ARefusedNameSendsNothing)
{
    for (const std::string name : {"", "bad/name", "a\tb", ".."}) {
        SCOPED_TRACE(name);
        for (const UINT id : {RbDlg::IDC_COPY, RbDlg::IDC_EDIT, RbDlg::IDC_LEARN}) {
            select("ALPHA");
            type(name);
            h.messages.clear();
            // Copy is enabled for these names; Edit and Learn are clicked
            // through their handler the same way.
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            testsupport::settleGui();
            EXPECT_EQ(h.messages, std::vector<std::string>{text(289)}) << id;
            EXPECT_TRUE(dlg->IsWindowEnabled());
            EXPECT_TRUE(dlg->IsWindowVisible());
            int start = -1, end = -1;
            dlg->nameField().GetSel(start, end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, static_cast<int>(name.size()));
            EXPECT_EQ(CWnd::GetFocus(), &dlg->nameField());
        }
    }
    EXPECT_TRUE(requests(101).empty());
    EXPECT_TRUE(requests(2).empty());
    // Enter in the name field ends nothing.
    type("RB2");
    dlg->nameField().SetFocus();
    pressEnter(dlg->nameField().m_hWnd);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_TRUE(dlg->GetSafeHwnd());
    EXPECT_TRUE(requests(101).empty());
}

TEST_F(RigidBodyDatabase, TheListRenamesInPlaceAndExportsThroughItsMenu)
{
    struct Case {
        const char* from;
        const char* to;
        bool sent;
    };
    const Case cases[] = {
        {"ALPHA", "ALPHA", false},   {"ALPHA", "bravo", false}, {"ALPHA", "bad|name", false},
        {"ALPHA", "", false},        {"ALPHA", "alpha", true},  {"BRAVO", "RB3", true},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        h.messages.clear();
        renameTo(c.from, c.to);
        const auto renames = requests(101);
        if (c.sent) {
            ASSERT_EQ(renames.size(), ++sent);
            EXPECT_EQ(renames.back(), (PacketValue{101, {c.to, c.from, "true"}}));
            EXPECT_FALSE(dlg->IsWindowEnabled());
            // Refused by the server: text 322 and the old label back.
            ack(107, c.to, 4, 2);
            EXPECT_EQ(h.messages, std::vector<std::string>{text(322)});
            EXPECT_TRUE(dlg->IsWindowEnabled());
        } else {
            EXPECT_EQ(renames.size(), sent);
            EXPECT_EQ(h.messages, std::string(c.to) == c.from ? std::vector<std::string>{}
                                                               : std::vector<std::string>{text(289)});
        }
        EXPECT_TRUE(dlg->findItem(c.from));
        EXPECT_EQ(dlg->list()->GetItemText(dlg->findItem(c.from), 0), c.from);
    }
    // A rename the server accepts, answered as the server does (the old id
    // deleted, then the rename): the item already shows the new id and takes
    // the count, the name field follows it, the controller's table swaps the
    // ids, and nothing is logged as an error. Also in another letter case.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"CHARLIE", "RB3"}, {"RB3", "rb3"}}) {
        SCOPED_TRACE(from + " -> " + to);
        testsupport::LogCapture log("Trovix");
        renameTo(from, to);
        ack(102, from, 0, 0);
        ack(107, to, 6, 0);
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL), std::vector<std::string>{});
        EXPECT_EQ(rows().back(), (Row{to, "6", " ", kBlack}));
        EXPECT_EQ(dlg->getName(), to);
        EXPECT_EQ(dlg->getSelectedName(), to);
        EXPECT_EQ(ctrl->stiffsets().count(from), 0u);
        EXPECT_EQ(ctrl->stiffsets().count(to), 1u);
        EXPECT_TRUE(dlg->IsWindowEnabled());
    }

    // Left clicks: an unselected item is selected; the selected one, hit
    // right of column 0, is unselected.
    select("");
    input.click(dlg->list()->m_hWnd, labelPoint("ALPHA"));
    EXPECT_EQ(dlg->getSelectedName(), "ALPHA");
    EXPECT_FALSE(dlg->list()->SendMessage(TVM_GETEDITCONTROL));
    const int beyond = dlg->list()->GetColumnWidth(0) + 5;
    input.click(dlg->list()->m_hWnd, POINT{beyond, labelPoint("ALPHA").y});
    EXPECT_EQ(dlg->getSelectedName(), "");

    // The menu: beside the items none; on an item its one command.
    std::vector<mfc::PopupMenuRequest> menus;
    UINT chosen = CRbListTreeCtrl::kExportCommand;
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
        menus.push_back(r);
        return chosen;
    });
    std::vector<mfc::FileDialogRequest> dialogs;
    mfc::FileDialogAnswer answer{IDCANCEL, ""};
    mfc::setFileDialogResponder([&](const mfc::FileDialogRequest& r) {
        dialogs.push_back(r);
        return answer;
    });
    RECT client;
    dlg->list()->GetClientRect(&client);
    input.click(dlg->list()->m_hWnd, POINT{10, client.bottom - 3}, Qt::RightButton);
    EXPECT_TRUE(menus.empty());
    input.click(dlg->list()->m_hWnd, labelPoint("BRAVO"), Qt::RightButton);
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].items.size(), 1u);
    EXPECT_EQ(menus[0].items[0].id, CRbListTreeCtrl::kExportCommand);
    EXPECT_EQ(menus[0].items[0].text, text(257));
    EXPECT_EQ(menus[0].owner, dlg->list()->m_hWnd);
    EXPECT_EQ(dlg->getSelectedName(), "BRAVO");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0].open);
    EXPECT_EQ(dialogs[0].fileName, "BRAVO");
    EXPECT_EQ(dialogs[0].defaultExtension, "csv");
    EXPECT_EQ(dialogs[0].title, text(258));
    EXPECT_EQ(dialogs[0].flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    EXPECT_EQ(dialogs[0].filters.size(), 2u);
    // The data folder, one the server may write in.
    EXPECT_EQ(dialogs[0].initialDir, h.root());
    EXPECT_TRUE(requests(103).empty());
    answer = {IDOK, "/somewhere/BRAVO"};
    input.click(dlg->list()->m_hWnd, labelPoint("BRAVO"), Qt::RightButton);
    EXPECT_EQ(requests(103), (std::vector<PacketValue>{{103, {"BRAVO", "/somewhere/BRAVO.csv"}}}));
    EXPECT_TRUE(dlg->IsWindowEnabled());
}

TEST_F(RigidBodyDatabase, AnswersShowTheirTextsAndOnlyTheAwaitedOnesWake)
{
    // Export answers: a text each, the dialog left as it is.
    const std::pair<int, int> exports[] = {{0, 259}, {1, 260}, {4, 260}, {8, 260}, {9, 261}, {11, 334}, {5, 262}};
    dlg->freeze();
    for (const auto& e : exports) {
        SCOPED_TRACE(e.first);
        h.messages.clear();
        ack(103, "ALPHA", 0, e.first);
        EXPECT_EQ(h.messages, std::vector<std::string>{text(e.second)});
        EXPECT_FALSE(dlg->IsWindowEnabled());
    }
    // The error and info events change nothing either.
    const std::vector<Row> before = rows();
    h.messages.clear();
    deliver(106, {"2"});
    EXPECT_FALSE(dlg->IsWindowEnabled());
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(h.messages.empty());

    // Failed copy, delete and modify: their text, the dialog awake, the
    // list as it was.
    const std::pair<int, int> failures[] = {{101, 125}, {102, 126}, {104, 174}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.first);
        dlg->freeze();
        h.messages.clear();
        ack(f.first, "ALPHA", 9, 2);
        EXPECT_EQ(h.messages, std::vector<std::string>{text(f.second)});
        EXPECT_TRUE(dlg->IsWindowEnabled());
        EXPECT_EQ(rows(), before);
        // A failed delete gives the focus back to the dialog.
        if (f.first == 102) {
            EXPECT_EQ(GetFocus(), dlg->GetSafeHwnd());
        }
    }

    // Successes the list does not expect.
    testsupport::LogCapture log("Trovix");
    testsupport::LogCapture transport("Oadi");
    ack(101, "BRAVO", 5, 0);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "RB DB Item should not exist : BRAVO"));
    ack(102, "GHOST", 0, 0);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "RB DB Item should exist : GHOST"));
    ack(104, "GHOST", 3, 0);
    EXPECT_TRUE(transport.contains("Modified stiffset should exist !"));
    ack(105, "ALPHA", 3, 0);
    EXPECT_TRUE(transport.contains("Bad message aknowledged : 105"));
    EXPECT_EQ(rows(), before);
    // A modify success: the count, selected when it is the field's name.
    type("CHARLIE");
    ack(104, "CHARLIE", 9, 0);
    EXPECT_EQ(rows().back(), (Row{"CHARLIE", "9", " ", kBlack}));
    EXPECT_EQ(dlg->getSelectedName(), "CHARLIE");
    EXPECT_EQ(ctrl->stiffsets().at("CHARLIE"), 9u);
}

TEST_F(RigidBodyDatabase, WithoutAnAnswerTheTimerWakesTheDialog)
{
    timekeep::ManualClock clock(1000);
    struct Case {
        const char* name;
        UINT button;
        bool hidden;
    };
    for (const Case c : {Case{"copy", RbDlg::IDC_COPY, false}, Case{"learn", RbDlg::IDC_LEARN, true}}) {
        SCOPED_TRACE(c.name);
        select("ALPHA");
        type("RB9");
        dlg->ShowWindow(SW_SHOW);
        const std::size_t before = server.coder->count();
        testsupport::LogCapture log("Trovix");
        click(c.button);
        EXPECT_FALSE(dlg->IsWindowEnabled());
        clock.advance(19999);
        testsupport::settleGui();
        EXPECT_FALSE(dlg->IsWindowEnabled());
        clock.advance(1);
        testsupport::settleGui();
        EXPECT_TRUE(dlg->IsWindowEnabled());
        EXPECT_EQ(bool(dlg->IsWindowVisible()), !c.hidden);
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "RbDB Window re-enabled as timer goes off, but no acknowledge was received."));
        // The resynchronisation's requests, after the request itself.
        ASSERT_TRUE(server.awaitPackets(before + 7));
        std::vector<int> ids;
        const auto packets = server.coder->packets();
        for (std::size_t i = before + 1; i < packets.size(); ++i) ids.push_back(packets[i].id);
        EXPECT_EQ(ids, (std::vector<int>{22, 5, 53, 100, 152, 2}));
        // The timer runs once.
        clock.advance(40000);
        testsupport::settleGui();
        EXPECT_EQ(server.coder->count(), before + 7);
    }
}

TEST_F(RigidBodyDatabase, TheDialogWithThreeBodiesMatchesItsReferenceImage)
{
    deliver(10, {"BRAVO", "false"});
    select("BRAVO");
    dlg->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const QImage image = testsupport::grabWindow(dlg->GetSafeHwnd());
    ASSERT_FALSE(image.isNull());
    // The reference frame's row is green with its mark, Statique checked.
    EXPECT_EQ(rows()[1], (Row{"BRAVO", "5", "*", kGreen}));
    EXPECT_EQ(dlg->GetCheckedRadioButton(RbDlg::IDC_STATIC_RF, RbDlg::IDC_SENSOR_RF), RbDlg::IDC_STATIC_RF);
    const int tolerated = image.width() * image.height() / 500;  // 0.2 %
    testsupport::expectMatchesReference(image, "RigidBodyDatabase", {tolerated, 16});
    const QImage reference = QImage("data/reference/RigidBodyDatabase.png").convertToFormat(QImage::Format_RGB32);
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && reference.size() == image.size()) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        EXPECT_LE(sum / (3.0 * image.width() * image.height()), 0.5);
    }
}


// Start-up places the dialog at the rectangle stored under "RbDBWnd"; exit
// stores where it is.
TEST(RigidBodyDatabasePlacement, StartUpPlacesTheDialogAndExitKeepsItsRectangle)
{
    KorvoHarness h;
    {
        OSPSettings store("1.1");
        store.readWindowPositions();
        store.setWindowRect("RbDBWnd", 150, 90, 400, 330);
        ASSERT_TRUE(store.saveWindowPositions());
    }
    h.writeConnection(testsupport::RawSocket::unusedPort());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    const auto dlg = theApp.controller()->stiffsetDBWindow();
    ASSERT_TRUE(dlg && dlg->GetSafeHwnd());
    EXPECT_FALSE(dlg->IsWindowVisible());
    RECT r;
    dlg->GetWindowRect(&r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 330);
    dlg->SetWindowPos(nullptr, 210, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_EQ(h.shutdown(), 0);
    OSPSettings again("1.1");
    ASSERT_TRUE(again.readWindowPositions());
    int x = 0, y = 0, w = 0, hh = 0;
    ASSERT_TRUE(again.windowRect("RbDBWnd", x, y, w, hh));
    EXPECT_EQ(std::vector<int>({x, y, w, hh}), std::vector<int>({210, 120, 400, 330}));
}

}  // namespace
