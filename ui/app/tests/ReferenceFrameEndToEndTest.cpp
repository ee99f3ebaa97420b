// The reference frames against the real server on the standing probe: the
// operator chooses the static frame of the probe's body, the server detects
// it, then extends it, with the progress window shown meanwhile and the
// questions answered.
#include <gtest/gtest.h>

#include "comm/doortalk/UforRFDetectorDoorCoder.h"
#include "comm/doortalk/UforRFExtendDoorCoder.h"
#include "support/lang/TxtData.h"
#include "platform/mfc/Gui.h"
#include "testing/InputDriver.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/DlgSelectRef.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/OspGui/ProgressWnd.h"
#include "ui/app/OspRFToUCB.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace rfendtoend {

bool until(const std::function<bool()>& done, int seconds = 30)
{
    return win::pumpMessagesUntil(done, std::chrono::seconds(seconds));
}

// A command sent to the tray window as the menu sends it. (Items 10 and 21
// are enabled once the sensor's status reaches the controller.)
void trayCommand(UINT id) { ::win::SendMessage(theApp._pMainWindow->getTrayReceiver()->m_hWnd, WM_COMMAND, id, 0); }

// Item `id` of the tray menu chosen: offered enabled by the menu (read
// through the menu's responder), then its command sent at once (no other
// event handled in between); false when not offered.
bool chooseFromTrayMenu(UINT id)
{
    bool offered = false;
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
        for (const mfc::MenuItem& item : r.items)
            if (!(item.flags & (MF_POPUP | MF_SEPARATOR | MF_GRAYED)) && item.id == id) offered = true;
        return 0u;
    });
    theApp._pMainWindow->getTrayReceiver()->openPopupMenu();
    mfc::setPopupMenuResponder(nullptr);
    if (offered) trayCommand(id);
    return offered;
}

TEST(ReferenceFrameEndToEnd, TheOperatorChoosesTheStaticFrameAndTheServerDetectsIt)
{
    korvotest::FixedDesktop desktop;
    testsupport::InputDriver input;
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_STATIC_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.useScenario(TRACKER_STATIC_SCENARIO, SIM_DEFAULT_FILES_PROGRAM));
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(korvotest::startMeasuring(h));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();

    // Tray command 8: the dialog, filled from the server's list; the static
    // frame of SIMPROBE chosen, then OK. The server reports the frame (the
    // dialog goes).
    const auto select = [&]() -> ::testing::AssertionResult {
        if (!chooseFromTrayMenu(8)) return ::testing::AssertionFailure() << "no item 8";
        // Held here too: a reference event meanwhile releases the controller's.
        const boost::shared_ptr<CDlgSelectRef> dialog = ctrl->selectRefDialog();
        if (!dialog) return ::testing::AssertionFailure() << "no dialog";
        if (!until([&] { return dialog->bodies().FindStringExact(-1, "SIMPROBE") >= 0; }))
            return ::testing::AssertionFailure() << "SIMPROBE not in the list";
        korvotest::clickControl(input, ::win::GetDlgItem(dialog->m_hWnd, CDlgSelectRef::IDC_STATIC_FRAME));
        dialog->bodies().SetCurSel(dialog->bodies().FindStringExact(-1, "SIMPROBE"));
        dialog->SendMessage(win::WM_COMMAND, MAKEWPARAM(CDlgSelectRef::IDC_BODY, win::CBN_SELCHANGE),
                            reinterpret_cast<win::LPARAM>(dialog->bodies().m_hWnd));
        if (!dialog->okButton()->IsEnabled()) return ::testing::AssertionFailure() << "OK disabled";
        korvotest::clickControl(input, dialog->okButton()->GetHandle());
        if (!until([&] { return !ctrl->selectRefDialog(); })) return ::testing::AssertionFailure() << "not reported";
        return ::testing::AssertionSuccess();
    };
    // The server locates a static frame at once, or, its sensor not ready
    // yet, refuses and goes back to the sensor's frame: chosen again then.
    // Otherwise tray command 10 starts the detection.
    for (int attempt = 0; attempt < 30 && ctrl->currentAction() != OAData::RFDetector; ++attempt) {
        ASSERT_TRUE(select());
        if (until([&] { return ctrl->currentAction() == OAData::RFDetector; }, 1)) break;
        if (ctrl->referenceFrame() != "SIMPROBE") continue;
        trayCommand(10);
        until([&] { return ctrl->currentAction() == OAData::RFDetector; }, 1);
    }
    ASSERT_EQ(ctrl->currentAction(), OAData::RFDetector);
    const auto receiverOf = [&]() -> OspRFDetectToUCB* {
        const auto coder = ctrl->rfDetectorCoder();
        return coder ? dynamic_cast<OspRFDetectToUCB*>(coder->getCB().get()) : nullptr;
    };
    // The progress window while it runs, until measuring is accepted again.
    win::HWND progress = nullptr;
    ASSERT_TRUE(until(
        [&] {
            OspRFDetectToUCB* r = receiverOf();
            if (r && r->windows().progressWnd() && !progress) {
                const auto& wnd = r->windows().progressWnd();
                progress = wnd->hwnd();
                EXPECT_EQ(wnd->message()->GetText(), TxtData::getInstance().gettext(62));
                win::RECT rc;
                win::GetWindowRect(progress, &rc);
                EXPECT_EQ(rc.left, (1920 - (rc.right - rc.left)) / 2);
                EXPECT_EQ(rc.top, (1040 - (rc.bottom - rc.top)) / 2);
            }
            EXPECT_FALSE(r && r->windows().question()) << "the server reported a failure";
            return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder();
        },
        60));
    EXPECT_TRUE(progress);
    EXPECT_FALSE(progress && win::IsWindow(progress));
    // Detected: the frame stays, its flag clear (an abort would go back to
    // the sensor's frame).
    EXPECT_EQ(ctrl->referenceFrame(), "SIMPROBE");
    EXPECT_FALSE(ctrl->referenceFrameFlag());
    ASSERT_TRUE(ctrl->detectionWindow());
    EXPECT_EQ(ctrl->detectionWindow()->refName(), "SIMPROBE") << "the detection window names the frame";

    // Extension (tray command 21): the move question answered, a failure
    // answered with its second choice (abort), until the server ends it.
    std::vector<std::string> questions;
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        questions.push_back(r.text);
        if (r.text == TxtData::getInstance().gettext(82)) return 1;
        if (r.text == TxtData::getInstance().gettext(8)) return 2;
        return widgetry::kNoAnswer;
    });
    trayCommand(21);
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::RFExtend; }));
    std::string firstText;
    std::vector<win::HWND> windows;
    boost::weak_ptr<oisa::RFExtendToUCB> receiver;
    ASSERT_TRUE(until(
        [&] {
            const auto coder = ctrl->rfExtendCoder();
            if (coder && receiver.expired()) receiver = coder->getCB();
            if (auto* r = coder ? dynamic_cast<OspRFExtendToUCB*>(coder->getCB().get()) : nullptr)
                if (const auto& wnd = r->windows().progressWnd()) {
                    if (firstText.empty()) firstText = wnd->message()->GetText();
                    if (windows.empty() || windows.back() != wnd->hwnd()) windows.push_back(wnd->hwnd());
                }
            return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder();
        },
        60)) << ::testing::PrintToString(questions);
    EXPECT_EQ(firstText, TxtData::getInstance().gettext(80));
    // The server asked for the move between its two steps.
    EXPECT_NE(std::find(questions.begin(), questions.end(), TxtData::getInstance().gettext(82)), questions.end())
        << ::testing::PrintToString(questions);
    EXPECT_GE(windows.size(), 2u);
    for (win::HWND w : windows) EXPECT_FALSE(win::IsWindow(w));
    // The receiver went with the action, and its question with it.
    EXPECT_TRUE(receiver.expired());
    h.shutdown();
}

}  // namespace rfendtoend
