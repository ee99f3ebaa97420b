// The tip-position calibration against the real server on the pivoting
// probe: from the tip dialog's Calibration button to the tip stored in the
// server's file.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <functional>

#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "frame/TipDB.h"
#include "settings/TipCalibSettings.h"
#include "support/lang/TxtData.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspGui/CalibTipWnd.h"
#include "ui/app/OspTipDBToUCB.h"
#include "ui/app/OspTipPosCalibToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/app/tests/TipDialogSupport.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"
#include "platform/widgetry/FireWnd.h"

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

TEST(TipCalibrationEndToEnd, ThePivotingProbeCalibratesTheTipPosition)
{
    const std::string scenario =
        boost::filesystem::path(TRACKER_SIM_SCENARIO).parent_path().string() + "/pivot-scenario.txt";
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, scenario, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    std::vector<std::string> shown;
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        shown.push_back(r.text);
        return r.style == MsgWnd::MSG_CONFIRM ? 1 : widgetry::kNoAnswer;
    });
    const auto until = [](const std::function<bool()>& done, int seconds = 30) {
        return win::pumpMessagesUntil(done, std::chrono::seconds(seconds));
    };
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    ASSERT_TRUE(callback);
    ASSERT_TRUE(until([&] { return callback->isConnected(); }));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    const boost::shared_ptr<OspTipDBToUCB> dlg = boost::dynamic_pointer_cast<OspTipDBToUCB>(ctrl->tipDBWindow());
    ASSERT_TRUE(dlg);
    ctrl->setProbeStatus(13);
    ctrl->onIdentify("OSP", "1.1");
    theApp.resynchronize();
    ASSERT_TRUE(until([&] { return dlg->findTipItem(simdefault::kTipName) != nullptr; }));
    bool active = false;
    for (int attempt = 0; attempt < 30 && !active; ++attempt) {
        ASSERT_TRUE(sim.activateTip());
        active = win::pumpMessagesUntil([&] { return ctrl->activeTip() == simdefault::kTipName && ctrl->tipStatus() == 2; },
                                        std::chrono::seconds(1));
    }
    ASSERT_TRUE(active);

    // A short series of poses (the default asks for 3000, 200 s of frames).
    TipCalibSettings settings;
    settings._posDetectionCount = 60;
    ctrl->settingsCoder()->onModify(OAData::SETTINGS_TIP_CALIB, settings.toString());
    ctrl->settingsCoder()->onSave();  // a modification holds once saved

    // Forget SIMTIP's calibration (the popup's first command, confirmed).
    testsupport::InputDriver input;
    input.settle = korvotest::pumpThroughPreTranslate;
    dlg->ShowWindow(SW_SHOW);
    mfc::setPopupMenuResponder([](const mfc::PopupMenuRequest&) { return 1u; });
    HTREEITEM simtip = dlg->findTipItem(simdefault::kTipName);
    input.click(dlg->list()->GetSafeHwnd(), korvotest::onLabel(*dlg, simtip), Qt::RightButton);
    mfc::setPopupMenuResponder(nullptr);
    double position[3] = {0, 0, 0};
    ASSERT_TRUE(until([&] { return !storedTip(sim.root(), position) && dlg->IsWindowEnabled(); }));

    // The Calibration button: the server ends measuring and runs action 2.
    // The sensor's status as the status receiver will keep it.
    ctrl->setSensorStatus(static_cast<StatusData::SensorStatus>(13));
    dlg->refreshState();
    ASSERT_TRUE(until([&] { return dlg->calibrationButton() && dlg->calibrationButton()->IsEnabled(); }));
    // The server refuses while it has not seen the probe yet: once a second.
    bool accepted = false;
    for (int attempt = 0; attempt < 30 && !accepted; ++attempt) {
        dlg->refreshState();
        if (dlg->calibrationButton()->IsEnabled())
            input.click(dlg->calibrationButton()->GetHandle(), korvotest::centreOf(dlg->calibrationButton()->GetHandle()));
        accepted = win::pumpMessagesUntil(
            [&] { return ctrl->currentAction() == OAData::TipPosCalib && ctrl->tipPosCalibCoder(); },
            std::chrono::seconds(1));
    }
    ASSERT_TRUE(accepted);
    const auto receiver = boost::dynamic_pointer_cast<OspTipPosCalibToUCB>(ctrl->tipPosCalibCoder()->getCB());
    ASSERT_TRUE(receiver);
    CalibTipWnd* wnd = receiver->window().get();
    ASSERT_TRUE(until([&] { return win::IsWindowVisible(wnd->hwnd()) != 0; }));
    ASSERT_TRUE(wnd->button(CalibTipWnd::resumeId));
    EXPECT_TRUE(wnd->button(CalibTipWnd::abortId) && wnd->button(CalibTipWnd::resetId));

    // Start; the bar fills and the lamp follows the accepted flag.
    korvotest::clickControl(input, wnd->button(CalibTipWnd::resumeId)->GetHandle());
    ASSERT_TRUE(until([&] { return wnd->button(CalibTipWnd::suspendId) != nullptr; }));
    ASSERT_TRUE(until([&] { return wnd->progress()->GetPos() > 0; }));
    EXPECT_NE(wnd->lamp()->GetColor(), 0);  // red or green by the accepted flag
    const std::string done = TxtData::getInstance().gettext(17);
    ASSERT_TRUE(until([&] { return wnd->message() && wnd->message()->GetText().rfind(done, 0) == 0; }, 120))
        << (wnd->message() ? wnd->message()->GetText() : "");
    std::cout << "tip calibration: " << wnd->message()->GetText() << "\n";
    if (CustomButton* save = wnd->button(CalibTipWnd::saveId)) korvotest::clickControl(input, save->GetHandle());
    ASSERT_TRUE(until([&] { return storedTip(sim.root(), position); }));
    std::cout << "tip stored at " << position[0] << " " << position[1] << " " << position[2] << "\n";
    EXPECT_NEAR(position[0], 12.5, 0.5);
    EXPECT_NEAR(position[1], -140, 0.5);
    EXPECT_NEAR(position[2], -95, 0.5);

    // The last button ends the calibration; measuring comes back.
    ASSERT_TRUE(until([&] { return wnd->button(CalibTipWnd::abortId) != nullptr; }));
    const win::HWND hwnd = wnd->hwnd();
    korvotest::clickControl(input, wnd->button(CalibTipWnd::abortId)->GetHandle());
    ASSERT_TRUE(until([&] { return ctrl->currentAction() != OAData::TipPosCalib; }));
    EXPECT_TRUE(win::IsWindow(hwnd));  // the test still holds the receiver
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure; }));
    ASSERT_EQ(h.shutdown(), 0);
}

}  // namespace tipcalibe2e
