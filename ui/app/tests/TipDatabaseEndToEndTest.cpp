// The tip database dialog against the real server: what the operator does
// through the dialog's own controls reaches the server's tip database file,
// and the dialog shows what the file holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <list>

#include "frame/TipDB.h"
#include "support/lang/TxtData.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/Panel.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspTipDBToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/app/tests/TipDialogSupport.h"

namespace {

using TipDlg = DlgTipDBEdit;
using Rows = std::vector<std::vector<std::string>>;

// A tip of the server's file: name, diameter, calibrated on the probe
// (known: the dialog shows "unknown" until the server knows its probe).
struct FileTip {
    std::string name;
    double diameter;
    bool calibrated;
    bool known = true;
    bool operator==(const FileTip& o) const
    {
        return name == o.name && diameter == o.diameter && (!known || !o.known || calibrated == o.calibrated);
    }
};
std::ostream& operator<<(std::ostream& os, const FileTip& t)
{
    return os << t.name << " " << t.diameter << (!t.known ? " ?" : t.calibrated ? " calibrated" : "");
}

// The tips of the server's file, read again.
std::vector<FileTip> fileTips(const std::string& root)
{
    TipDB db;
    db.restore(root + "/data/stylii/" + simdefault::kTipDBFile);
    std::list<unsigned short> ids;
    db.getListTipIds(ids);
    std::vector<FileTip> out;
    for (unsigned short id : ids) {
        FileTip t;
        bool bent = false;
        db.getTipData(id, t.name, t.diameter, bent);
        t.calibrated = db.isTipCalibrated(id, simdefault::kRigidBody);
        out.push_back(t);
    }
    return out;
}

// The dialog's rows as the file's tips (the diameter read as a number, the
// calibration from texts 59 and 60; text 61 is "not known").
std::vector<FileTip> shownTips(const Rows& rows)
{
    TxtData& texts = TxtData::getInstance();
    std::vector<FileTip> out;
    for (const auto& r : rows)
        out.push_back({r[0], std::strtod(r[1].c_str(), nullptr), r[2] == texts.gettext(59),
                       r[2] == texts.gettext(59) || r[2] == texts.gettext(60)});
    return out;
}

TEST(TipDatabaseEndToEnd, TheOperatorsChangesReachTheServersFile)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    // Released before the program's shutdown, which drops every appender.
    auto log = std::make_unique<testsupport::LogCapture>("Trovix");
    const auto identified = [&log] {
        int n = 0;
        for (const auto& e : log->snapshot()) n += e.second.find("identification accepted by the server") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    // The confirmations are answered with their first button.
    std::vector<std::string> asked;
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        asked.push_back(r.text);
        return r.style == MsgWnd::MSG_CONFIRM ? 1 : widgetry::kNoAnswer;
    });
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    ASSERT_TRUE(callback);
    const auto until = [](const std::function<bool()>& done) {
        return win::pumpMessagesUntil(done, std::chrono::seconds(30));
    };
    ASSERT_TRUE(until([&] { return callback->isConnected(); }));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    const boost::shared_ptr<OspTipDBToUCB> dlg = boost::dynamic_pointer_cast<OspTipDBToUCB>(ctrl->tipDBWindow());
    ASSERT_TRUE(dlg);
    // The program's own identification is answered and measuring runs
    // before the test's steps, so no late answer takes the focus from typing.
    ASSERT_TRUE(until([&] { return identified() == 1 && ctrl->currentAction() == OAData::Measure; }));
    // The probe's status as the status receiver will keep it.
    ctrl->setProbeStatus(13);
    ctrl->onIdentify("OSP", "1.1");
    theApp.resynchronize();
    ASSERT_TRUE(until([&] { return identified() == 2 && ctrl->currentAction() == OAData::Measure; }));
    log.reset();
    ASSERT_TRUE(until([&] { return dlg->findTipItem(simdefault::kTipName) != nullptr; }));
    EXPECT_EQ(shownTips(korvotest::tipRows(*dlg)), fileTips(sim.root()));
    // The dialog follows the file after each step; the file is written by
    // the server before it answers, so both agree once the answer is in.
    const auto agree = [&] {
        return until([&] { return shownTips(korvotest::tipRows(*dlg)) == fileTips(sim.root()); });
    };

    dlg->ShowWindow(SW_SHOW);
    testsupport::InputDriver input;
    input.settle = korvotest::pumpThroughPreTranslate;
    const auto awake = [&] { return until([&] { return dlg->IsWindowEnabled() != 0; }); };

    // New: "T1" of 2.5 mm.
    ASSERT_TRUE(awake());
    korvotest::typeInto(input, *dlg, TipDlg::IDC_NAME, "T1");
    korvotest::typeInto(input, *dlg, TipDlg::IDC_DIAMETER, "2.5");
    ASSERT_TRUE(dlg->newButton()->IsEnabled()) << korvotest::fieldText(*dlg, TipDlg::IDC_NAME) << " / "
                                               << korvotest::fieldText(*dlg, TipDlg::IDC_DIAMETER);
    input.click(dlg->newButton()->GetHandle(), korvotest::centreOf(dlg->newButton()->GetHandle()));
    ASSERT_TRUE(until([&] { return dlg->findTipItem("T1") != nullptr; }));
    ASSERT_TRUE(awake());
    EXPECT_TRUE(agree());
    const std::vector<FileTip> added = fileTips(sim.root());
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1], (FileTip{"T1", 2.5, false}));

    // Renamed in place: a click on the selected row's label, "T2", Enter.
    HTREEITEM item = dlg->findTipItem("T1");
    ASSERT_EQ(dlg->list()->GetSelectedItem(), item);
    input.click(dlg->list()->GetSafeHwnd(), korvotest::onLabel(*dlg, item));
    CEdit* editor = dlg->list()->GetEditControl();
    ASSERT_TRUE(editor);
    editor->SendMessage(EM_SETSEL, 0, -1);
    input.type("T2");
    input.key(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return dlg->nameText() == "T2"; }));
    ASSERT_TRUE(awake());
    EXPECT_TRUE(agree());
    EXPECT_EQ(fileTips(sim.root())[1].name, "T2");

    // Activated by a double click; the row turns green with "*".
    item = dlg->findTipItem("T2");
    input.doubleClick(dlg->list()->GetSafeHwnd(), korvotest::inDiameterColumn(*dlg, item));
    ASSERT_TRUE(until([&] { return ctrl->activeTip() == "T2"; }));
    ASSERT_TRUE(awake());
    EXPECT_EQ(korvotest::tipRow(*dlg, item)[3], "*");
    EXPECT_EQ(ctrl->tipStatus(), 1);
    dlg->list()->SelectItem(nullptr);
    const QImage list = testsupport::grabWindow(dlg->list()->GetSafeHwnd());
    int green = 0;
    for (int y = 0; y < list.height(); ++y)
        for (int x = 0; x < list.width(); ++x) green += testsupport::pixelAt(list, x, y) == RGB(50, 190, 80);
    EXPECT_GT(green, 10);
    testsupport::saveScreenshot(testsupport::grabWindow(dlg->GetSafeHwnd()), "T2-active");
    // The main window's tip line names it.
    ASSERT_TRUE(ctrl->mainWindow() && ctrl->mainWindow()->line(2));
    EXPECT_EQ(ctrl->mainWindow()->line(2)->getText(), korvotest::korvoText(66) + ": T2");

    // A double click on the active row: no tip in use.
    input.doubleClick(dlg->list()->GetSafeHwnd(), korvotest::inDiameterColumn(*dlg, item));
    ASSERT_TRUE(until([&] { return ctrl->activeTip().empty() && dlg->IsWindowEnabled(); }));
    EXPECT_EQ(ctrl->tipStatus(), 0);
    EXPECT_EQ(korvotest::tipRow(*dlg, item)[3], "");

    // Deleted, confirmed.
    input.click(dlg->list()->GetSafeHwnd(), korvotest::inDiameterColumn(*dlg, item));
    if (dlg->list()->GetSelectedItem() != item) input.click(dlg->list()->GetSafeHwnd(), korvotest::onLabel(*dlg, item));
    ASSERT_EQ(dlg->nameText(), "T2");
    ASSERT_TRUE(dlg->deleteButton()->IsEnabled());
    input.click(dlg->deleteButton()->GetHandle(), korvotest::centreOf(dlg->deleteButton()->GetHandle()));
    ASSERT_TRUE(until([&] { return dlg->findTipItem("T2") == nullptr; }));
    ASSERT_TRUE(awake());
    EXPECT_EQ(asked.back(), TxtData::getInstance().gettext(171));
    EXPECT_TRUE(agree());
    EXPECT_EQ(fileTips(sim.root()).size(), 1u);

    // The popup's first command on SIMTIP, confirmed: its calibration goes.
    // A calibration is the probe's: the server must know it first (another
    // client activates the probe's tip once it does; this one hears it).
    ASSERT_TRUE(fileTips(sim.root())[0].calibrated);
    // The server calls the tip calibrated once it has seen the probe: ask
    // again each second, for 30 s at most.
    bool calibrated = false;
    for (int attempt = 0; attempt < 30 && !calibrated; ++attempt) {
        ASSERT_TRUE(sim.activateTip());
        calibrated = win::pumpMessagesUntil([&] { return ctrl->activeTip() == simdefault::kTipName && ctrl->tipStatus() == 2; },
                                            std::chrono::seconds(1));
    }
    ASSERT_TRUE(calibrated);
    HTREEITEM simtipRow = dlg->findTipItem(simdefault::kTipName);
    EXPECT_EQ(korvotest::tipRow(*dlg, simtipRow)[2], TxtData::getInstance().gettext(59));
    EXPECT_EQ(korvotest::tipRow(*dlg, simtipRow)[3], "*");
    mfc::setPopupMenuResponder([](const mfc::PopupMenuRequest&) { return 1u; });
    HTREEITEM simtip = dlg->findTipItem(simdefault::kTipName);
    input.click(dlg->list()->GetSafeHwnd(), korvotest::onLabel(*dlg, simtip), Qt::RightButton);
    mfc::setPopupMenuResponder(nullptr);
    ASSERT_TRUE(until([&] { return !fileTips(sim.root())[0].calibrated && dlg->IsWindowEnabled(); }));
    // The row looked up again: a probe status asks for the list anew.
    ASSERT_TRUE(until([&] {
        HTREEITEM row = dlg->findTipItem(simdefault::kTipName);
        return row && korvotest::tipRow(*dlg, row)[2] == TxtData::getInstance().gettext(60);
    }));
    EXPECT_EQ(asked.back(), TxtData::getInstance().gettext(320));

    ASSERT_EQ(h.shutdown(), 0);
}

}  // namespace
