// The progress window and the reference-frame detection and extension
// receivers against the scripted server: geometry, pixels, the class, the
// questions and the requests their answers send.
#include <gtest/gtest.h>

#include <QImage>

#include "comm/doortalk/UforRFDetectorDoorCoder.h"
#include "comm/doortalk/UforRFExtendDoorCoder.h"
#include "platform/mfc/Gui.h"
#include "platform/win/Faults.h"
#include "platform/win/LastError.h"
#include "support/lang/TxtData.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/InputDriver.h"
#include "ui/app/DlgProbeButtons.h"
#include "ui/app/DlgSelectRef.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/ProgressWnd.h"
#include "ui/app/OspRFToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/app/tests/SettingsWindowSupport.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace rfwindows {

using korvotest::KorvoHarness;
using testsupport::makePacket;
using testsupport::PacketValue;

std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

win::RECT windowRect(win::HWND hwnd)
{
    win::RECT r;
    win::GetWindowRect(hwnd, &r);
    return r;
}

bool classRegistered()
{
    win::WNDCLASSEX wc;
    return win::GetClassInfoEx(g_hInstance, ProgressWnd::kClassName, &wc);
}

// The blue pixels of the bar's middle row.
int filledWidth(const ProgressWnd& wnd)
{
    const QImage bar = testsupport::grabWindow(wnd.bar()->m_hWnd);
    int n = 0;
    for (int x = 0; x < bar.width(); ++x)
        if (bar.pixel(x, bar.height() / 2) == qRgb(0, 0, 255)) ++n;
    return n;
}

// The program started on the scripted server, on the fixed desktop; the
// question windows stay open until a test answers them.
class KorvoReferenceFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(korvotest::startOnScriptedServer(h, server));
        ctrl = theApp.controller();
    }
    void TearDown() override
    {
        ctrl.reset();
        h.shutdown();
        win::clearInjectedFailures();
    }

    // Sends an event and waits until the client handled it (a view-flags
    // event behind it flips the console flag).
    void deliver(int id, std::initializer_list<std::string> args)
    {
        server.server->sendPacket(makePacket(id, args), -1);
        const bool console = !ctrl->consoleShown();
        server.server->sendPacket(makePacket(13, {console ? "true" : "false", "false", "false"}), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown() == console; }));
    }
    std::size_t requests(int id) { return requestsOf(id).size(); }
    std::vector<PacketValue> requestsOf(int id)
    {
        std::vector<PacketValue> out;
        for (const PacketValue& p : server.coder->packets())
            if (p.id == id) out.push_back(p);
        return out;
    }
    // Answers the question as its button would, then waits for the request.
    void answer(MsgWnd* question, int button, int request)
    {
        ASSERT_TRUE(question);
        const std::size_t before = requests(request);
        question->postAnswer(button);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return requests(request) > before; }));
    }

    korvotest::FixedDesktop desktop;
    KorvoHarness h;
    testsupport::LoopbackServer server{{2, 6, 8, 100, 110, 111, 120}};
    boost::shared_ptr<OSPCtrl> ctrl;
};

// ---- the progress window ----

TEST_F(KorvoReferenceFrames, TheProgressWindowSizesItselfToItsTextOrKeepsTheGivenSize)
{
    // Bold 14-point Verdana: -18 at 96 pixels per inch, -23 at 120.
    for (int dpi : {96, 120}) {
        SCOPED_TRACE(dpi);
        mfc::setScreenDpi(dpi);
        win::LOGFONT lf{};
        lf.lfHeight = dpi == 96 ? -18 : -23;
        lf.lfWeight = win::FW_BOLD;
        lf.lfCharSet = win::DEFAULT_CHARSET;
        lf.lfPitchAndFamily = win::FIXED_PITCH;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Verdana");
        int tw = 0, th = 0;
        computeTextSize(nullptr, text(62), &lf, tw, th);
        for (const auto& size : {std::pair<int, int>{0, 0}, {0, 150}, {400, 0}}) {
            ProgressWnd wnd(text(62), size.first, size.second, 0, 100);
            win::RECT cr;
            win::GetClientRect(wnd.hwnd(), &cr);
            const win::RECT r = windowRect(wnd.hwnd());
            EXPECT_EQ(cr.right, tw + 60);
            EXPECT_EQ(cr.bottom, th + 90);
            const int w = r.right - r.left, hh = r.bottom - r.top;
            EXPECT_EQ(r.left, (1920 - w) / 2);
            EXPECT_EQ(r.top, (1040 - hh) / 2);
            EXPECT_EQ(text(161), [&] {
                char title[64] = {};
                win::GetWindowText(wnd.hwnd(), title, sizeof title);
                return std::string(title);
            }());
        }
    }
    mfc::setScreenDpi(0);
    // A given size is kept and centred; the controls stand on its client area.
    ProgressWnd wnd("x", 400, 150, 0, 100);
    const win::RECT r = windowRect(wnd.hwnd());
    EXPECT_EQ(r.left, 760);
    EXPECT_EQ(r.top, 445);
    EXPECT_EQ(r.right, 1160);
    EXPECT_EQ(r.bottom, 595);
    EXPECT_TRUE(win::IsWindowVisible(wnd.hwnd()));
    EXPECT_EQ(win::GetWindowLong(wnd.hwnd(), win::GWL_STYLE) & win::WS_SYSMENU, 0);
    win::RECT cr, bar;
    win::GetClientRect(wnd.hwnd(), &cr);
    win::GetWindowRect(wnd.bar()->m_hWnd, &bar);
    win::POINT origin{0, 0};
    win::ClientToScreen(wnd.hwnd(), &origin);
    EXPECT_EQ(bar.left - origin.x, 30);
    EXPECT_EQ(bar.top - origin.y, cr.bottom - 60);
    EXPECT_EQ(bar.right - bar.left, cr.right - 60);
    EXPECT_EQ(bar.bottom - bar.top, 20);
    EXPECT_EQ(wnd.message()->GetText(), "x");
}

TEST_F(KorvoReferenceFrames, TheProgressWindowPaintsItsFrameAndBarAndOwnsItsClass)
{
    EXPECT_FALSE(classRegistered());
    {
        ProgressWnd first(text(62), 400, 200, 0, 100);
        EXPECT_TRUE(classRegistered());
        // A second window finds the class.
        ProgressWnd second(text(80), 0, 0, 0, 100);
        testsupport::settleGui();
        const QImage all = testsupport::grabWindow(first.hwnd());
        win::POINT origin{0, 0};
        win::ClientToScreen(first.hwnd(), &origin);
        const win::RECT wr = windowRect(first.hwnd());
        const int ox = origin.x - wr.left, oy = origin.y - wr.top;
        EXPECT_EQ(all.pixel(ox + 5, oy + 5), qRgb(0xDD, 0xE3, 0xE4));
        EXPECT_EQ(all.pixel(ox + 15, oy + 15), qRgb(255, 255, 255));
        win::RECT cr;
        win::GetClientRect(first.hwnd(), &cr);
        EXPECT_EQ(all.pixel(ox + cr.right - 5, oy + cr.bottom - 5), qRgb(0xDD, 0xE3, 0xE4));
        EXPECT_EQ(all.pixel(ox + cr.right - 15, oy + cr.bottom - 15), qRgb(255, 255, 255));

        // The bar (its black outline one pixel wide): a quarter, clamped
        // above the range and below it.
        const int width = cr.right - 60;
        for (const auto& pos :
             {std::pair<int, int>{25, width / 4 - 1}, {150, width - 2}, {-5, 0}, {100, width - 2}}) {
            first.setPos(pos.first);
            EXPECT_EQ(filledWidth(first), pos.second) << pos.first;
        }
    }
    EXPECT_FALSE(classRegistered());
    ProgressWnd again("again", 0, 0, 0, 10);
    EXPECT_TRUE(classRegistered());
}

TEST_F(KorvoReferenceFrames, ACloseRequestDestroysOnlyTheWindow)
{
    auto wnd = std::make_unique<ProgressWnd>(text(62), 0, 0, 0, 100);
    const win::HWND hwnd = wnd->hwnd();
    win::SendMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_FALSE(classRegistered());
    EXPECT_EQ(wnd->bar(), nullptr);
    wnd->setPos(50);  // nothing to move
    wnd.reset();      // nothing more to destroy
    EXPECT_FALSE(classRegistered());
}

TEST_F(KorvoReferenceFrames, AClassThatCannotBeRegisteredIsTheWindowsError)
{
    struct Row {
        win::WinCall call;
        win::DWORD error;
    };
    for (const Row& row : {Row{win::WinCall::GetClassInfo, win::ERROR_ACCESS_DENIED},
                           Row{win::WinCall::RegisterClass, win::ERROR_NOT_ENOUGH_MEMORY}}) {
        SCOPED_TRACE(row.error);
        win::injectFailure(row.call, row.error);
        EXPECT_TRUE(testsupport::raises<OmbrelServerPanelError>([] { ProgressWnd failing("x", 0, 0, 0, 100); },
                                                                win::FormatMessage(row.error)));
        win::clearInjectedFailures();
    }
    // Through the detection's receiver: the event fails and is logged.
    deliver(9, {"4", "0"});
    ASSERT_EQ(ctrl->currentAction(), OAData::RFDetector);
    testsupport::LogCapture log("");
    win::injectFailure(win::WinCall::GetClassInfo, win::ERROR_ACCESS_DENIED);
    deliver(112, {"10", "false"});
    win::clearInjectedFailures();
    auto* receiver = dynamic_cast<OspRFDetectToUCB*>(ctrl->rfDetectorCoder()->getCB().get());
    ASSERT_TRUE(receiver);
    EXPECT_FALSE(receiver->windows().progressWnd());
    EXPECT_FALSE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
    deliver(112, {"20", "false"});
    ASSERT_TRUE(receiver->windows().progressWnd());
    EXPECT_EQ(receiver->windows().progressWnd()->bar()->GetPos(), 20);
}

TEST_F(KorvoReferenceFrames, ReferenceImage)
{
    ProgressWnd wnd(text(62), 0, 0, 0, 100);
    wnd.setPos(40);
    testsupport::settleGui();
    korvotest::expectMatchesGdiReference(testsupport::grabWindow(wnd.hwnd()), "ProgressWnd");
}

// ---- the receivers ----

TEST_F(KorvoReferenceFrames, DetectionShowsProgressAndAsksAfterAFailure)
{
    ctrl->setStiffsetList({"SIMPROBE"}, {4});
    ctrl->setReferenceFrame("SIMPROBE", true);
    deliver(9, {"4", "0"});
    ASSERT_EQ(ctrl->currentAction(), OAData::RFDetector);
    auto* receiver = dynamic_cast<OspRFDetectToUCB*>(ctrl->rfDetectorCoder()->getCB().get());
    ASSERT_TRUE(receiver);
    RFStepWindows& w = receiver->windows();

    deliver(112, {"30", "true"});
    ASSERT_TRUE(w.progressWnd());
    const win::HWND progress = w.progressWnd()->hwnd();
    EXPECT_EQ(w.progressWnd()->message()->GetText(), text(62));
    EXPECT_EQ(w.progressWnd()->bar()->GetPos(), 30);

    // Two failures: the first question is ended before the second shows.
    deliver(114, {});
    MsgWnd* first = w.question();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetText(), text(8));
    EXPECT_EQ(first->GetStyle(), MsgWnd::MSG_CONFIRM);
    const win::HWND firstHwnd = first->GetSafeHwnd();
    deliver(115, {});
    ASSERT_TRUE(w.question());
    EXPECT_FALSE(win::IsWindow(firstHwnd));
    EXPECT_TRUE(ctrl->isMsgLess(w.question()));

    // A negative percent shows 0 and keeps the question; 0 or more ends it.
    deliver(112, {"-100", "false"});
    EXPECT_EQ(w.progressWnd()->bar()->GetPos(), 0);
    ASSERT_TRUE(w.question());
    const win::HWND second = w.question()->GetSafeHwnd();
    deliver(112, {"0", "false"});
    EXPECT_EQ(w.question(), nullptr);
    EXPECT_FALSE(win::IsWindow(second));

    // Answer 1 retries, 2 and 0 abort; each answered window is forgotten.
    struct Row {
        int button, request;
    };
    for (const Row& row : {Row{1, 110}, Row{2, 111}, Row{0, 111}}) {
        SCOPED_TRACE(row.button);
        deliver(114, {});
        answer(w.question(), row.button, row.request);
        EXPECT_EQ(w.question(), nullptr);
    }
    EXPECT_EQ(requests(110), 1u);
    EXPECT_EQ(requests(111), 2u);

    // Done clears the flag, the name stays; at 100 the window stays until
    // the action ends.
    deliver(112, {"100", "true"});
    deliver(113, {});
    EXPECT_EQ(ctrl->referenceFrame(), "SIMPROBE");
    EXPECT_FALSE(ctrl->referenceFrameFlag());
    EXPECT_EQ(w.progressWnd()->hwnd(), progress);
    EXPECT_TRUE(win::IsWindow(progress));
    deliver(114, {});
    const win::HWND last = w.question()->GetSafeHwnd();
    deliver(9, {"4", "4"});
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    EXPECT_FALSE(win::IsWindow(progress));
    EXPECT_FALSE(win::IsWindow(last));
    EXPECT_FALSE(classRegistered());
}

TEST_F(KorvoReferenceFrames, ExtensionAsksForTheMoveBetweenItsSteps)
{
    ctrl->setStiffsetList({"SIMPROBE"}, {4});
    ctrl->setReferenceFrame("SIMPROBE", false);
    deliver(9, {"5", "0"});
    ASSERT_EQ(ctrl->currentAction(), OAData::RFExtend);
    auto* receiver = dynamic_cast<OspRFExtendToUCB*>(ctrl->rfExtendCoder()->getCB().get());
    ASSERT_TRUE(receiver);
    RFStepWindows& w = receiver->windows();

    deliver(121, {"true", "20", "false"});
    ASSERT_TRUE(w.progressWnd());
    EXPECT_EQ(w.progressWnd()->message()->GetText(), text(80));
    EXPECT_TRUE(win::IsWindowVisible(w.progressWnd()->hwnd()));
    // The text is chosen when the window is made.
    deliver(121, {"false", "60", "true"});
    EXPECT_EQ(w.progressWnd()->message()->GetText(), text(80));
    EXPECT_EQ(w.progressWnd()->bar()->GetPos(), 60);

    // Move please: the window closes; any answer tells the server it moved.
    const win::HWND firstProgress = w.progressWnd()->hwnd();
    for (int button : {1, 2}) {
        SCOPED_TRACE(button);
        deliver(122, {});
        EXPECT_FALSE(w.progressWnd());
        EXPECT_FALSE(win::IsWindow(firstProgress));
        ASSERT_TRUE(w.question());
        EXPECT_EQ(w.question()->GetText(), text(82));
        EXPECT_EQ(w.question()->GetStyle(), MsgWnd::MSG_INFO);
        answer(w.question(), button, 120);
        EXPECT_EQ(w.question(), nullptr);
    }
    EXPECT_EQ(requests(120), 2u);
    deliver(121, {"false", "10", "false"});
    ASSERT_TRUE(w.progressWnd());
    EXPECT_EQ(w.progressWnd()->message()->GetText(), text(81));

    // Failures ask as in the detection.
    deliver(114, {});
    ASSERT_TRUE(w.question());
    EXPECT_EQ(w.question()->GetText(), text(8));
    answer(w.question(), 1, 110);
    deliver(115, {});
    answer(w.question(), 2, 111);

    // Done: the reference frame is extended until another one is reported.
    deliver(114, {});
    const win::HWND open = w.question()->GetSafeHwnd();
    deliver(113, {});
    EXPECT_EQ(w.question(), nullptr);
    EXPECT_FALSE(win::IsWindow(open));
    EXPECT_TRUE(ctrl->referenceFrameExtended());
    deliver(9, {"5", "4"});
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    EXPECT_FALSE(classRegistered());
    ctrl->setStiffsetList({"SIMPROBE", "OTHER"}, {4, 5});
    ctrl->setReferenceFrame("OTHER", false);
    EXPECT_FALSE(ctrl->referenceFrameExtended());
}

// The operator quits while the server detects: the end of the program's
// loop takes the progress window and its controls while the thread's
// windows exist (at the process's end they would go without a message, and
// the controls' objects with nothing to delete them).
TEST_F(KorvoReferenceFrames, TheEndOfTheProgramsLoopTakesAnOpenProgressWindowWithItsControls)
{
    ctrl->setStiffsetList({"SIMPROBE"}, {4});
    ctrl->setReferenceFrame("SIMPROBE", true);
    deliver(9, {"4", "0"});
    deliver(112, {"30", "true"});
    auto* receiver = dynamic_cast<OspRFDetectToUCB*>(ctrl->rfDetectorCoder()->getCB().get());
    ASSERT_TRUE(receiver);
    ASSERT_TRUE(receiver->windows().progressWnd());
    const ProgressWnd& progress = *receiver->windows().progressWnd();
    const std::vector<win::HWND> windows = {progress.hwnd(), progress.message()->GetHandle(),
                                            progress.bar()->m_hWnd};
    for (const win::HWND hwnd : windows) ASSERT_TRUE(win::IsWindow(hwnd));
    ctrl.reset();

    win::PostQuitMessage(0);
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_FALSE(theApp.controller());
    for (const win::HWND hwnd : windows) EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_FALSE(classRegistered());
}

// ---- the reference selection and the probe buttons ----

class KorvoReferenceSelection : public KorvoReferenceFrames {
protected:
    // Opens the dialog on the controller's two rigid bodies.
    CDlgSelectRef& open()
    {
        ctrl->setStiffsetList({"SIMPROBE", "BAR"}, {4, 5});
        const std::size_t lists = requests(100);
        ctrl->openReferenceSelection();
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return requests(100) > lists; }));
        CDlgSelectRef* dialog = ctrl->selectRefDialog().get();
        EXPECT_TRUE(dialog);
        return *dialog;
    }
    void click(CDlgSelectRef& dialog, int id) { korvotest::clickControl(input, ::win::GetDlgItem(dialog.m_hWnd, id)); }
    void choose(CDlgSelectRef& dialog, const char* body)
    {
        dialog.bodies().SetCurSel(dialog.bodies().FindStringExact(-1, body));
        dialog.SendMessage(win::WM_COMMAND, MAKEWPARAM(CDlgSelectRef::IDC_BODY, win::CBN_SELCHANGE),
                           reinterpret_cast<win::LPARAM>(dialog.bodies().m_hWnd));
    }
    // OK, then the request the server got and the dialog's window gone.
    PacketValue pressOk(CDlgSelectRef& dialog)
    {
        const win::HWND hwnd = dialog.m_hWnd;
        const std::size_t before = requests(6);
        korvotest::clickControl(input, dialog.okButton()->GetHandle());
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return requests(6) > before; }));
        EXPECT_FALSE(win::IsWindow(hwnd));
        return requests(6) > before ? requestsOf(6).back() : PacketValue{};
    }

    testsupport::InputDriver input;
};

TEST_F(KorvoReferenceSelection, OkSendsTheChosenFrameAndNeedsABodyForTargets)
{
    CDlgSelectRef& dialog = open();
    EXPECT_TRUE(win::IsWindowVisible(dialog.m_hWnd));
    EXPECT_EQ(dialog.bodies().GetCount(), 2);
    EXPECT_EQ(dialog.refKind(), -1);
    for (int id : {1001, 1002, 1003}) EXPECT_EQ(dialog.IsDlgButtonChecked(id), win::BST_UNCHECKED) << id;
    EXPECT_FALSE(dialog.okButton()->IsEnabled());

    // The sensor frame: no body, OK enabled, an empty name and false.
    click(dialog, 1001);
    EXPECT_EQ(dialog.refKind(), 0);
    EXPECT_FALSE(dialog.bodies().IsWindowEnabled());
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    EXPECT_EQ(pressOk(dialog), (PacketValue{6, {"", "false"}}));

    // A static or dynamic frame: OK waits for a body; the flag follows 1003.
    struct Row {
        int radio;
        const char* dynamic;
    };
    for (const Row& row : {Row{1002, "false"}, Row{1003, "true"}}) {
        SCOPED_TRACE(row.radio);
        CDlgSelectRef& d = open();
        click(d, row.radio);
        EXPECT_EQ(d.refKind(), row.radio - 1001);
        EXPECT_TRUE(d.bodies().IsWindowEnabled());
        EXPECT_FALSE(d.okButton()->IsEnabled());
        // Return cannot pass the disabled OK.
        d.SendMessage(win::WM_COMMAND, MAKEWPARAM(win::IDOK, 0), 0);
        EXPECT_TRUE(win::IsWindow(d.m_hWnd));
        choose(d, "SIMPROBE");
        EXPECT_TRUE(d.okButton()->IsEnabled());
        EXPECT_EQ(pressOk(d), (PacketValue{6, {"SIMPROBE", row.dynamic}}));
    }

    // Cancel sends nothing; the reference-frame event releases the dialog.
    CDlgSelectRef& cancelled = open();
    const win::HWND hwnd = cancelled.m_hWnd;
    const std::size_t sent = requests(6);
    korvotest::clickControl(input, cancelled.cancelButton()->GetHandle());
    EXPECT_FALSE(win::IsWindow(hwnd));
    deliver(10, {"SIMPROBE", "true"});
    EXPECT_FALSE(ctrl->selectRefDialog());
    EXPECT_EQ(requests(6), sent);
}

TEST_F(KorvoReferenceSelection, TheListEventRefillsTheBodiesAndKeepsTheChoice)
{
    CDlgSelectRef& dialog = open();
    click(dialog, 1002);
    choose(dialog, "SIMPROBE");
    deliver(109, {"3", "ZED", "4", "SIMPROBE", "4", "ARM", "6"});
    ASSERT_EQ(dialog.bodies().GetCount(), 3);
    CString name;
    dialog.bodies().GetLBText(0, name);
    EXPECT_EQ(std::string(name.GetString()), "ARM");  // sorted
    dialog.bodies().GetLBText(dialog.bodies().GetCurSel(), name);
    EXPECT_EQ(std::string(name.GetString()), "SIMPROBE");
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    // The chosen body gone: no selection, OK disabled.
    deliver(109, {"1", "ARM", "6"});
    EXPECT_EQ(dialog.bodies().GetCurSel(), -1);
    EXPECT_FALSE(dialog.okButton()->IsEnabled());
}

TEST_F(KorvoReferenceSelection, ReferenceImage)
{
    CDlgSelectRef& dialog = open();
    click(dialog, 1002);
    choose(dialog, "SIMPROBE");
    testsupport::settleGui();
    korvotest::expectMatchesGdiReference(testsupport::grabWindow(dialog.m_hWnd), "ReferenceSelection");
}

TEST_F(KorvoReferenceSelection, TheProbeButtonsPanelHasThreeButtonsThatDoNothing)
{
    CDlgProbeButtons panel;
    ASSERT_TRUE(panel.Create(CDlgProbeButtons::IDD, nullptr));
    panel.ShowWindow(win::SW_SHOW);
    char caption[64] = {};
    win::GetWindowText(panel.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Boutons stylet");
    EXPECT_EQ(win::GetWindowLong(panel.m_hWnd, win::GWL_STYLE) & win::WS_SYSMENU, 0);
    const std::size_t packets = server.coder->count();
    for (int id : {1012, 1013, 1014}) {
        const win::HWND button = ::win::GetDlgItem(panel.m_hWnd, id);
        ASSERT_TRUE(button) << id;
        EXPECT_TRUE(win::IsWindowVisible(button));
        korvotest::clickControl(input, button);
        EXPECT_TRUE(win::IsWindow(panel.m_hWnd));
    }
    deliver(13, {"false", "false", "false"});
    EXPECT_EQ(server.coder->count(), packets);
}

}  // namespace rfwindows
