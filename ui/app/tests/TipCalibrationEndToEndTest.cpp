// The tip-position calibration against the real server on the pivoting
// probe: from the tip dialog's Calibration button to the tip stored in the
// server's file.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <functional>

#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "frame/TipDB.h"
#include "platform/widgetry/FireWnd.h"
#include "settings/TipCalibSettings.h"
#include "support/lang/TxtData.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspGui/CalibTipAxisWnd.h"
#include "ui/app/OspGui/CalibTipWnd.h"
#include "ui/app/OspGui/CalibWindowTools.h"
#include "ui/app/OspTipDBToUCB.h"
#include "ui/app/OspTipDirCalibToUCB.h"
#include "ui/app/OspTipPosCalibToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/app/tests/TipDialogSupport.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace tipcalibe2e {

// The server's calibration of the simulated tip for the probe, or none.
bool storedTip(const std::string& root, double* position)
{
    TipDB db;
    db.restore(root + "/data/stylii/" + simdefault::kTipDBFile);
    std::list<unsigned short> ids;
    db.getListTipIds(ids);
    for (unsigned short id : ids) {
        std::string name;
        double diameter = 0;
        bool bent = false;
        db.getTipData(id, name, diameter, bent);
        if (name != simdefault::kTipName || !db.isTipCalibrated(id, simdefault::kRigidBody)) continue;
        db.tipCalibData(id, simdefault::kRigidBody).coord(position[0], position[1], position[2]);
        return true;
    }
    return false;
}

bool until(const std::function<bool()>& done, int seconds = 30)
{
    return win::pumpMessagesUntil(done, std::chrono::seconds(seconds));
}

// The real server on the pivoting probe, the program connected with SIMTIP
// active, a short series of poses asked for.
class TipCalibrationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        h.reset(new korvotest::KorvoHarness(sim.dataHome(), sim.root()));
        ASSERT_TRUE(h->start(widgetry::kNoAnswer));
        widgetry::setMsgWndResponder([this](const widgetry::MsgWndRequest& r) {
            shown.push_back(r.text);
            return r.style == MsgWnd::MSG_CONFIRM ? 1 : widgetry::kNoAnswer;
        });
        const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
        ASSERT_TRUE(callback);
        ASSERT_TRUE(until([&] { return callback->isConnected(); }));
        ctrl = theApp.controller();
        dlg = boost::dynamic_pointer_cast<OspTipDBToUCB>(ctrl->tipDBWindow());
        ASSERT_TRUE(dlg);
        ctrl->setProbeStatus(13);
        ctrl->onIdentify("OSP", "1.1");
        theApp.resynchronize();
        ASSERT_TRUE(until([&] { return dlg->findTipItem(simdefault::kTipName) != nullptr; }));
        bool active = false;
        for (int attempt = 0; attempt < 30 && !active; ++attempt) {
            ASSERT_TRUE(sim.activateTip());
            active = win::pumpMessagesUntil(
                [&] { return ctrl->activeTip() == simdefault::kTipName && ctrl->tipStatus() == 2; },
                std::chrono::seconds(1));
        }
        ASSERT_TRUE(active);
        // A short series of poses (the default asks for 3000, 200 s of frames).
        TipCalibSettings settings;
        settings._posDetectionCount = 60;
        ctrl->settingsCoder()->onModify(OAData::SETTINGS_TIP_CALIB, settings.toString());
        ctrl->settingsCoder()->onSave();  // a modification holds once saved
        input.settle = korvotest::pumpThroughPreTranslate;
        dlg->ShowWindow(SW_SHOW);
        // The sensor's status as the status receiver will keep it.
        ctrl->setSensorStatus(static_cast<StatusData::SensorStatus>(13));
    }
    void TearDown() override
    {
        posReceiver.reset();
        if (h) {
            EXPECT_EQ(h->shutdown(), 0);
        }
        widgetry::setMsgWndResponder(nullptr);
    }
    // The Calibration button until the server runs action 2 (it refuses
    // while it has not seen the probe yet: once a second); the window.
    CalibTipWnd* startPositionCalibration()
    {
        bool accepted = false;
        for (int attempt = 0; attempt < 30 && !accepted; ++attempt) {
            dlg->refreshState();
            CustomButton* b = dlg->calibrationButton();
            if (b && b->IsEnabled()) input.click(b->GetHandle(), korvotest::centreOf(b->GetHandle()));
            accepted = win::pumpMessagesUntil(
                [&] { return ctrl->currentAction() == OAData::TipPosCalib && ctrl->tipPosCalibCoder(); },
                std::chrono::seconds(1));
        }
        if (!accepted) return nullptr;
        // Held, so that the window outlives the action while the test reads it.
        posReceiver = boost::dynamic_pointer_cast<OspTipPosCalibToUCB>(ctrl->tipPosCalibCoder()->getCB());
        return posReceiver ? posReceiver->window().get() : nullptr;
    }
    // Start, the poses, the done event with its residual (text 17), or
    // already the saved text that the server's own save follows it with.
    ::testing::AssertionResult runToDone(CalibTipWnd* wnd)
    {
        if (!until([&] { return win::IsWindowVisible(wnd->hwnd()) != 0; }))
            return ::testing::AssertionFailure() << "not shown";
        if (!wnd->button(CalibTipWnd::resumeId) || !wnd->button(CalibTipWnd::abortId) ||
            !wnd->button(CalibTipWnd::resetId))
            return ::testing::AssertionFailure() << "not the starting buttons";
        korvotest::clickControl(input, wnd->button(CalibTipWnd::resumeId)->GetHandle());
        if (!until([&] { return wnd->button(CalibTipWnd::suspendId) != nullptr; }))
            return ::testing::AssertionFailure() << "not running";
        if (!until([&] { return wnd->progress()->GetPos() > 0; })) return ::testing::AssertionFailure() << "no progress";
        if (wnd->lamp()->GetColor() == 0) return ::testing::AssertionFailure() << "the lamp is grey";
        TxtData& texts = TxtData::getInstance();
        const std::string done = texts.gettext(17);
        const auto finished = [&] {
            if (!wnd->message()) return false;
            const std::string shown = wnd->message()->GetText();
            // The long texts are broken into lines: their beginnings.
            return shown.rfind(done, 0) == 0 || shown.rfind(texts.gettext(176).substr(0, 10), 0) == 0 ||
                   shown.rfind(texts.gettext(177).substr(0, 10), 0) == 0;
        };
        if (!until(finished, 120))
            return ::testing::AssertionFailure() << (wnd->message() ? wnd->message()->GetText() : "");
        std::cout << "tip calibration: " << wnd->message()->GetText() << "\n";
        return ::testing::AssertionSuccess();
    }

    simdefault::SimulatedServer sim{{BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM,
                                     boost::filesystem::path(TRACKER_SIM_SCENARIO).parent_path().string() +
                                         "/pivot-scenario.txt",
                                     TRACKER_SIM_DIR}};
    std::unique_ptr<korvotest::KorvoHarness> h;
    std::vector<std::string> shown;
    boost::shared_ptr<OSPCtrl> ctrl;
    boost::shared_ptr<OspTipDBToUCB> dlg;
    boost::shared_ptr<OspTipPosCalibToUCB> posReceiver;
    testsupport::InputDriver input;
};

TEST_F(TipCalibrationEndToEnd, ThePivotingProbeCalibratesTheTipPosition)
{
    // Forget SIMTIP's calibration (the popup's first command, confirmed).
    mfc::setPopupMenuResponder([](const mfc::PopupMenuRequest&) { return 1u; });
    HTREEITEM simtip = dlg->findTipItem(simdefault::kTipName);
    input.click(dlg->list()->GetSafeHwnd(), korvotest::onLabel(*dlg, simtip), Qt::RightButton);
    mfc::setPopupMenuResponder(nullptr);
    double position[3] = {0, 0, 0};
    ASSERT_TRUE(until([&] { return !storedTip(sim.root(), position) && dlg->IsWindowEnabled(); }));

    CalibTipWnd* wnd = startPositionCalibration();
    ASSERT_TRUE(wnd);
    ASSERT_TRUE(runToDone(wnd));
    if (CustomButton* save = wnd->button(CalibTipWnd::saveId)) korvotest::clickControl(input, save->GetHandle());
    ASSERT_TRUE(until([&] { return storedTip(sim.root(), position); }));
    std::cout << "tip stored at " << position[0] << " " << position[1] << " " << position[2] << "\n";
    EXPECT_NEAR(position[0], 12.5, 0.5);
    EXPECT_NEAR(position[1], -140, 0.5);
    EXPECT_NEAR(position[2], -95, 0.5);

    // The last button ends the calibration; the window goes, measuring
    // comes back.
    // (The server saves by itself after the computation: each saved event,
    // its own and the Save button's, puts the buttons up anew.)
    const win::HWND hwnd = wnd->hwnd();
    bool gone = false;
    for (int attempt = 0; attempt < 30 && !gone; ++attempt) {
        if (win::IsWindow(hwnd) && wnd->button(CalibTipWnd::abortId))
            korvotest::clickControl(input, wnd->button(CalibTipWnd::abortId)->GetHandle());
        if (ctrl->currentAction() != OAData::TipPosCalib) posReceiver.reset();
        gone = win::pumpMessagesUntil([&] { return !win::IsWindow(hwnd); }, std::chrono::seconds(1));
    }
    ASSERT_TRUE(gone);
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure; }));
}

TEST_F(TipCalibrationEndToEnd, ABentTipsPositionIsFollowedByItsAxis)
{
    // "BENT", 2 mm, bent: added and activated through the dialog.
    korvotest::typeInto(input, *dlg, DlgTipDBEdit::IDC_NAME, "BENT");
    korvotest::typeInto(input, *dlg, DlgTipDBEdit::IDC_DIAMETER, "2");
    const win::HWND bentRadio = dlg->GetDlgItem(DlgTipDBEdit::IDC_BENT)->GetSafeHwnd();
    input.click(bentRadio, korvotest::centreOf(bentRadio));
    ASSERT_EQ(dlg->IsDlgButtonChecked(DlgTipDBEdit::IDC_BENT), BST_CHECKED);
    input.click(dlg->newButton()->GetHandle(), korvotest::centreOf(dlg->newButton()->GetHandle()));
    ASSERT_TRUE(until([&] { return dlg->findTipItem("BENT") != nullptr && dlg->IsWindowEnabled(); }));
    input.doubleClick(dlg->list()->GetSafeHwnd(), korvotest::inDiameterColumn(*dlg, dlg->findTipItem("BENT")));
    ASSERT_TRUE(until([&] { return ctrl->activeTip() == "BENT" && ctrl->tipStatus() != 0 && dlg->IsWindowEnabled(); }));

    CalibTipWnd* wnd = startPositionCalibration();
    ASSERT_TRUE(wnd);
    ASSERT_TRUE(runToDone(wnd));
    if (CustomButton* save = wnd->button(CalibTipWnd::saveId)) korvotest::clickControl(input, save->GetHandle());
    posReceiver.reset();

    // The server's next action 3 opens the axis window, centred.
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::TipDirCalib && ctrl->tipDirCalibCoder(); }));
    CalibTipAxisWnd* axis = nullptr;
    {
        const auto receiver = boost::dynamic_pointer_cast<OspTipDirCalibToUCB>(ctrl->tipDirCalibCoder()->getCB());
        ASSERT_TRUE(receiver);
        axis = receiver->window().get();
    }
    ASSERT_TRUE(until([&] { return win::IsWindowVisible(axis->hwnd()) != 0; }));
    win::RECT r;
    win::GetWindowRect(axis->hwnd(), &r);
    const win::RECT work = calibwnd::workArea();
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 700);
    EXPECT_EQ(r.left, (work.right - 800) / 2);
    EXPECT_EQ(r.top, (work.bottom - 700) / 2);

    EXPECT_EQ(axis->counter()->GetText(), TxtData::getInstance().gettext(157) + " 0 / 3");
    // A shot: the server takes one once it has processed a first pair of
    // images (earlier it refuses), so the operator presses again until the
    // counter moves.
    const std::string oneShot = TxtData::getInstance().gettext(157) + " 1 / 3";
    bool shot = false;
    for (int attempt = 0; attempt < 6 && !shot; ++attempt) {
        korvotest::clickControl(input, axis->mainButton()->GetHandle());
        shot = until([&] { return axis->counter()->GetText() == oneShot; }, 5);
    }
    EXPECT_TRUE(shot) << axis->counter()->GetText();

    // Abort: the action ends, the window goes, measuring comes back.
    const win::HWND hwnd = axis->hwnd();
    korvotest::clickControl(input, axis->thirdButton()->GetHandle());
    ASSERT_TRUE(until([&] { return !win::IsWindow(hwnd); }));
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure; }));
}

}  // namespace tipcalibe2e
