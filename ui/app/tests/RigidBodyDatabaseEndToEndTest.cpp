// The rigid-body database dialog against the real server: through the
// dialog's controls the operator copies, renames, exports and deletes a body
// and chooses the reference frame; the server's folder holds what the dialog
// shows after each step.
#include <gtest/gtest.h>

#include <QImage>

#include <boost/filesystem.hpp>
#include <list>
#include <map>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetExchange.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "frame/StiffsetDB.h"
#include "library/processing/math/Vector.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/Gui.h"
#include "support/lang/TxtData.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspRBDBToUCB.h"
#include "ui/app/RbListTreeCtrl.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/CustomButton.h"

namespace {

using RbDlg = DlgRBDBEdit;
using Bodies = std::map<std::string, std::string>;  // id -> target count

// The bodies of the server's folder, loaded again.
Bodies folder(const std::string& root)
{
    StiffsetDB db(root + "/data/referentials");
    EXPECT_EQ(db.load(), StiffsetDB::Success);
    std::list<unsigned> counts;
    const std::list<std::string> ids = db.getList(counts);
    Bodies out;
    auto c = counts.begin();
    for (const std::string& id : ids) out[id] = std::to_string(*c++);
    return out;
}

Bodies shown(const OspRBDBToUCB& dlg)
{
    Bodies out;
    CRbListTreeCtrl* l = dlg.list();
    for (HTREEITEM i = l->GetRootItem(); i; i = l->GetNextSiblingItem(i)) out[l->GetItemText(i, 0)] = l->GetItemText(i, 1);
    return out;
}

TEST(RigidBodyDatabaseEndToEnd, TheOperatorsRequestsChangeTheServersFolder)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    // The delete confirmation is answered Yes; every other window is only
    // recorded.
    std::vector<std::string> messages;
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        messages.push_back(r.text);
        return r.text == TxtData::getInstance().gettext(171) ? 1 : widgetry::kNoAnswer;
    });
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    ASSERT_TRUE(callback);
    const auto until = [](const std::function<bool()>& done) {
        return win::pumpMessagesUntil(done, std::chrono::seconds(30));
    };
    ASSERT_TRUE(until([&] { return callback->isConnected(); }));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    const auto dlg = boost::dynamic_pointer_cast<OspRBDBToUCB>(ctrl->stiffsetDBWindow());
    ASSERT_TRUE(dlg);
    ctrl->onIdentify("OSP", "1.1");
    theApp.resynchronize();
    ASSERT_TRUE(until([&] { return dlg->findItem("SIMPROBE") && ctrl->currentAction() == OAData::Measure; }));
    dlg->ShowWindow(SW_SHOW);
    const std::string root = sim.root();
    EXPECT_EQ(shown(*dlg), folder(root));
    EXPECT_EQ(folder(root).count("SIMPROBE"), 1u);

    testsupport::InputDriver input;
    CRbListTreeCtrl* list = dlg->list();
    const auto labelPoint = [&](const std::string& id) {
        RECT r;
        EXPECT_TRUE(list->GetItemRect(dlg->findItem(id), &r, TRUE));
        return POINT{r.left + 4, (r.top + r.bottom) / 2};
    };
    const auto click = [&](UINT id) {
        const HWND hwnd = dlg->button(id) ? dlg->button(id)->GetHandle() : dlg->GetDlgItem(static_cast<int>(id))->m_hWnd;
        RECT r;
        GetClientRect(hwnd, &r);
        input.click(hwnd, POINT{r.right / 2, r.bottom / 2});
    };
    // A new text in the name field: its text selected, then typed over.
    const auto typeName = [&](const std::string& name) {
        HWND field = dlg->nameField().m_hWnd;
        input.click(field, POINT{5, 5});
        SendMessage(field, EM_SETSEL, 0, -1);
        input.type(QString::fromStdString(name));
    };
    // Enter as the program's loop hands it on (PreTranslateMessage first).
    const auto pressEnter = [&](HWND hwnd) {
        MSG msg;
        msg.hwnd = hwnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_RETURN;
        if (!AfxPreTranslateMessage(&msg)) DispatchMessage(&msg);
        testsupport::settleGui();
    };
    const auto awake = [&] { return bool(dlg->IsWindowEnabled()); };

    // Copy SIMPROBE to RB2.
    input.click(list->m_hWnd, labelPoint("SIMPROBE"));
    ASSERT_EQ(dlg->getSelectedName(), "SIMPROBE");
    typeName("RB2");
    ASSERT_EQ(dlg->getName(), "RB2");
    {
        // The window is frozen until the server answers; on a slow machine
        // the answer may already have woken it while the click was handed on.
        testsupport::LogCapture trovix("Trovix");
        click(RbDlg::IDC_COPY);
        EXPECT_EQ(trovix.count("RbDB window frozen until the server answers"), 1);
    }
    ASSERT_TRUE(until([&] { return dlg->findItem("RB2") && awake(); }));
    EXPECT_EQ(dlg->getSelectedName(), "RB2");
    EXPECT_EQ(shown(*dlg), folder(root));
    EXPECT_EQ(folder(root).at("RB2"), folder(root).at("SIMPROBE"));

    // Rename RB2 to RB3 in place: a click on the selected label, the new
    // text typed over the old, Enter.
    // The server's answers leave no error line, and the name field follows.
    {
        testsupport::LogCapture log("Trovix");
        input.click(list->m_hWnd, labelPoint("RB2"));
        const HWND edit = reinterpret_cast<HWND>(list->SendMessage(TVM_GETEDITCONTROL));
        ASSERT_TRUE(edit);
        input.type("RB3");
        pressEnter(edit);
        ASSERT_TRUE(until([&] {
            return !dlg->findItem("RB2") && dlg->findItem("RB3") && awake() && ctrl->stiffsets().count("RB3");
        }));
        EXPECT_EQ(shown(*dlg), folder(root));
        EXPECT_EQ(folder(root).count("RB2"), 0u);
        EXPECT_EQ(dlg->getName(), "RB3");
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL), std::vector<std::string>{});
    }

    // Export RB3 through the popup menu to <root>/export/RB3.csv.
    boost::filesystem::create_directories(root + "/export");
    const std::string exported = root + "/export/RB3.csv";
    mfc::setPopupMenuResponder([](const mfc::PopupMenuRequest&) { return CRbListTreeCtrl::kExportCommand; });
    // A folder the server may not write in: the operator is told why.
    testsupport::TempDir elsewhere("korvo-export");
    std::string chosen = elsewhere / "RB3.csv";
    std::vector<std::string> startFolders;
    mfc::setFileDialogResponder([&](const mfc::FileDialogRequest& r) {
        startFolders.push_back(r.initialDir);
        return mfc::FileDialogAnswer{IDOK, chosen};
    });
    messages.clear();
    input.click(list->m_hWnd, labelPoint("RB3"), Qt::RightButton);
    ASSERT_TRUE(until([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<std::string>{TxtData::getInstance().gettext(334)});
    EXPECT_FALSE(boost::filesystem::exists(chosen));
    chosen = exported;
    messages.clear();
    input.click(list->m_hWnd, labelPoint("RB3"), Qt::RightButton);
    mfc::setPopupMenuResponder(nullptr);
    mfc::setFileDialogResponder(nullptr);
    ASSERT_TRUE(until([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<std::string>{TxtData::getInstance().gettext(259)});
    EXPECT_EQ(startFolders, (std::vector<std::string>{root, root}));
    std::vector<Vector> positions;
    ASSERT_TRUE(Rb::importFromCsv(positions, exported));
    Rb::Stiffset probe;
    StiffsetDB db(root + "/data/referentials");
    db.load();
    ASSERT_EQ(db.getRB("SIMPROBE", probe), StiffsetDB::Success);
    std::list<int> targets;
    probe.getTargetsList(targets);
    ASSERT_EQ(positions.size(), targets.size());
    std::size_t k = 0;
    for (const int id : targets) {
        double x, y, z;
        probe.getTargetPosition(id, x, y, z);
        EXPECT_NEAR(positions[k][0], x, 1e-6);
        EXPECT_NEAR(positions[k][1], y, 1e-6);
        EXPECT_NEAR(positions[k][2], z, 1e-6);
        ++k;
    }

    // Delete RB3 after the confirmation (the field shows the renamed body).
    ASSERT_TRUE(dlg->button(RbDlg::IDC_DELETE)->IsEnabled());
    click(RbDlg::IDC_DELETE);
    ASSERT_TRUE(until([&] { return !dlg->findItem("RB3") && awake(); }));
    EXPECT_EQ(shown(*dlg), folder(root));
    EXPECT_EQ(folder(root).count("RB3"), 0u);

    // Statique on SIMPROBE: the server's reference frame, its row green
    // with the mark; Capteur clears it.
    // The server refuses a reference frame until its sensor is ready (text
    // 106, the dialog awake again): Statique is pressed again each second,
    // for 30 s at most.
    input.click(list->m_hWnd, labelPoint("SIMPROBE"));
    bool accepted = false;
    for (int attempt = 0; attempt < 30 && !accepted; ++attempt) {
        if (awake()) click(RbDlg::IDC_STATIC_RF);
        accepted = win::pumpMessagesUntil([&] { return ctrl->referenceFrame() == "SIMPROBE" && awake(); },
                                          std::chrono::seconds(1));
    }
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(ctrl->referenceFrameFlag());
    EXPECT_EQ(list->GetItemText(dlg->findItem("SIMPROBE"), 2), "*");
    EXPECT_EQ(dlg->GetCheckedRadioButton(RbDlg::IDC_STATIC_RF, RbDlg::IDC_SENSOR_RF), RbDlg::IDC_STATIC_RF);
    {
        // The row's pixels, away from its texts.
        RECT r;
        list->GetItemRect(dlg->findItem("SIMPROBE"), &r, FALSE);
        const QImage image = testsupport::grabWindow(list->m_hWnd);
        EXPECT_EQ(testsupport::pixelAt(image, 3, (r.top + r.bottom) / 2), RGB(50, 190, 80));
    }
    click(RbDlg::IDC_SENSOR_RF);
    ASSERT_TRUE(until([&] { return ctrl->referenceFrame().empty() && awake(); }));
    EXPECT_EQ(list->GetItemText(dlg->findItem("SIMPROBE"), 2), " ");
    EXPECT_EQ(dlg->GetCheckedRadioButton(RbDlg::IDC_STATIC_RF, RbDlg::IDC_SENSOR_RF), RbDlg::IDC_SENSOR_RF);

    // Learn a new body: the server opens the rigid-body editing and the
    // dialog hides; the editing's abort ends it and shows the dialog again.
    // Learn needs the sensor ready, as the server's status events say.
    typeName("NEWRB");
    ASSERT_TRUE(until([&] {
        dlg->refresh();
        return dlg->button(RbDlg::IDC_LEARN)->IsEnabled() != 0;
    })) << "sensor status " << ctrl->sensorStatus();
    click(RbDlg::IDC_LEARN);
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::RBEdit && ctrl->rbEditCoder(); }));
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_EQ(ctrl->stiffsetToEdit(), "NEWRB");
    ctrl->rbEditCoder()->onAbort();
    ASSERT_TRUE(until([&] { return ctrl->currentAction() != OAData::RBEdit; }));
    EXPECT_TRUE(dlg->IsWindowVisible());

    ASSERT_EQ(h.shutdown(), 0);
}

}  // namespace
