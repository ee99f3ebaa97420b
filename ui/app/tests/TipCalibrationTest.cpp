// The tip-position and tip-axis calibration windows and their receivers
// against the scripted server: layout, button sets, requests, texts, the
// system close, the end of the action during a progress event, and the
// reference images.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "platform/mfc/Afx.h"
#include "platform/widgetry/FireWnd.h"
#include "platform/d3d/Faults.h"
#include "platform/win/Desktop.h"
#include "support/lang/TxtData.h"
#include "testing/GlTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CalibTipAxisWnd.h"
#include "ui/app/OspGui/CalibTipWnd.h"
#include "ui/app/OspGui/ResultPacer.h"
#include "ui/app/OspGui/TipCalib3DView.h"
#include "ui/app/OspTipDirCalibToUCB.h"
#include "ui/app/OspTipPosCalibToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace tipcalibtest {

using testsupport::PacketValue;

std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

// A shown text with the line breaks of its wrapping as spaces.
std::string flat(std::string shown)
{
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    return shown;
}

// A child's rectangle in its parent's client coordinates.
win::RECT childRect(win::HWND child, win::HWND parent)
{
    win::RECT r;
    win::GetWindowRect(child, &r);
    win::POINT origin{0, 0};
    win::ClientToScreen(parent, &origin);
    return win::RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

win::RECT windowRectOf(win::HWND hwnd)
{
    win::RECT r;
    win::GetWindowRect(hwnd, &r);
    return r;
}

std::string rectText(const win::RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// A button's centre in its parent's client coordinates is (x, y) within
// the half pixel of an odd size.
void expectCentredAt(const CustomButton& b, win::HWND parent, int x, int y)
{
    const win::RECT r = childRect(b.GetHandle(), parent);
    EXPECT_NEAR((r.left + r.right) / 2.0, x, 1.0) << b.GetText();
    EXPECT_NEAR((r.top + r.bottom) / 2.0, y, 1.0) << b.GetText();
}

testsupport::ImageTolerance gdiTolerance(const QImage& image)
{
    return testsupport::ImageTolerance{image.width() * image.height() / 500, 16};
}

void expectReference(const QImage& image, const std::string& name)
{
    testsupport::expectMatchesReference(image, name, gdiTolerance(image));
    EXPECT_LE(testsupport::referenceMeanDifference(image, name), 0.5) << name;
}

// A view drawn by Mesa: at most 1 % of the pixels beyond 24, a mean of 2.
void expect3DReference(const QImage& image, const std::string& name)
{
    testsupport::expectMatchesReference(image, name,
                                        testsupport::ImageTolerance{image.width() * image.height() / 100, 24});
    EXPECT_LE(testsupport::referenceMeanDifference(image, name), 2.0) << name;
}

// A work area of the given size at (0, 0) while it lives.
class WorkArea {
public:
    WorkArea(int width, int height)
    {
        win::setDesktopMetricsProvider([width, height] {
            win::DesktopMetrics m;
            m.screenWidth = width;
            m.screenHeight = height;
            m.workArea = win::DesktopRect{0, 0, width, height};
            return m;
        });
    }
    ~WorkArea() { win::setDesktopMetricsProvider({}); }
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
};

const std::initializer_list<int> kRequests = {2, 3, 8, 80, 81, 82, 83, 90, 91, 92, 93, 94};

class KorvoTipCalibration : public korvotest::ManualClockFirst, public korvotest::ScriptedProgramTest {
protected:
    KorvoTipCalibration() : ScriptedProgramTest(kRequests) {}
    void SetUp() override
    {
        ScriptedProgramTest::SetUp();
        if (HasFatalFailure()) return;
        ctrl->setActiveTip("T1");
        deliver(9, {"2", "0"});
        ASSERT_EQ(ctrl->currentAction(), OAData::TipPosCalib);
        ASSERT_TRUE(ctrl->tipPosCalibCoder());
        receiver = boost::dynamic_pointer_cast<OspTipPosCalibToUCB>(ctrl->tipPosCalibCoder()->getCB());
        ASSERT_TRUE(receiver);
        wnd = receiver->window().get();
        ASSERT_TRUE(wnd);
    }
    void TearDown() override
    {
        receiver.reset();
        ScriptedProgramTest::TearDown();
    }
    void click(CustomButton* b)
    {
        ASSERT_TRUE(b);
        korvotest::clickControl(input, b->GetHandle());
    }
    void progress(int percent, bool accepted)
    {
        deliver(86, {std::to_string(percent), accepted ? "true" : "false", "false", "0", "0", "0", "0", "0", "0"});
    }
    // The buttons present are exactly `expected` (identifier, caption text,
    // position 0 left, 1 middle, 2 right) and `focus` has the focus.
    void expectButtons(const std::vector<std::array<int, 3>>& expected, int focus)
    {
        std::vector<int> present;
        for (int id = 0; id < 8; ++id)
            if (wnd->button(id)) present.push_back(id);
        std::vector<int> wanted;
        for (const auto& e : expected) wanted.push_back(e[0]);
        std::sort(wanted.begin(), wanted.end());
        ASSERT_EQ(present, wanted);
        for (const auto& e : expected) {
            const CustomButton* b = wnd->button(e[0]);
            EXPECT_EQ(b->GetText(), text(static_cast<unsigned>(e[1])));
            const CalibTipWnd::Point at = wnd->layout().buttons[e[2]];
            expectCentredAt(*b, wnd->hwnd(), at.x, at.y);
            EXPECT_TRUE(win::IsWindowVisible(b->GetHandle()));
        }
        if (focus >= 0) {
            EXPECT_EQ(win::GetFocus(), wnd->button(focus)->GetHandle()) << "focus on " << focus;
        }
    }
    std::string messageText() const { return wnd->message() ? flat(wnd->message()->GetText()) : "<none>"; }

    testsupport::InputDriver input;
    boost::shared_ptr<OspTipPosCalibToUCB> receiver;
    CalibTipWnd* wnd = nullptr;
};

using Buttons = std::vector<std::array<int, 3>>;
const Buttons kSuspended = {{2, 7, 0}, {1, 22, 1}, {0, 21, 2}};
const Buttons kRunning = {{3, 23, 1}};
const Buttons kComputed = {{5, 6, 1}};
const Buttons kFailed = {{6, 28, 0}, {2, 7, 2}};
const Buttons kSaved = {{2, 6, 1}};
const Buttons kNotSaved = {{5, 28, 0}, {2, 7, 2}};
// While a press waits for its answer: Cancel alone, where it was.
const Buttons kCancel = {{2, 7, 0}};

TEST(KorvoTipCalibrationLayout, ThePositionsFollowTheWorkArea)
{
    struct Case {
        win::RECT work;
        win::RECT message, view, progress, lamp;
        int bx[3], by;
    };
    const Case cases[] = {
        {{0, 0, 1600, 1000}, {20, 20, 1290, 880}, {20, 20, 1580, 860}, {20, 880, 1580, 910}, {1510, 346, 1580, 493},
         {400, 800, 1200}, 955},
        // VW = 1846.15, 1.04 pixels a unit: worked out by hand.
        {{0, 0, 1920, 1040}, {20, 20, 1545, 914}, {20, 20, 1899, 894}, {20, 914, 1899, 945}, {1810, 343, 1899, 530},
         {480, 960, 1440}, 992},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rectText(c.work));
        const CalibTipWnd::Layout l = CalibTipWnd::computeLayout(c.work);
        EXPECT_EQ(rectText(l.message), rectText(c.message));
        EXPECT_EQ(rectText(l.view), rectText(c.view));
        EXPECT_EQ(rectText(l.progress), rectText(c.progress));
        EXPECT_EQ(rectText(l.lamp), rectText(c.lamp));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(l.buttons[i].x, c.bx[i]) << i;
            EXPECT_EQ(l.buttons[i].y, c.by) << i;
        }
    }
}

class KorvoTipCalibrationSmall : public KorvoTipCalibration {
protected:
    WorkArea area{1600, 1000};
};

TEST_F(KorvoTipCalibrationSmall, TheControlsStandWhereTheLayoutPutsThem)
{
    EXPECT_FALSE(win::IsWindowVisible(wnd->hwnd()));
    deliver(84, {"0", "false"});
    ASSERT_TRUE(win::IsWindowVisible(wnd->hwnd()));
    EXPECT_EQ(rectText(windowRectOf(wnd->hwnd())), rectText({0, 0, 1600, 1000}));
    EXPECT_EQ(rectText(childRect(wnd->message()->GetHandle(), wnd->hwnd())), rectText({20, 20, 1290, 880}));
    EXPECT_EQ(rectText(childRect(wnd->progress()->m_hWnd, wnd->hwnd())), rectText({20, 880, 1580, 910}));
    EXPECT_EQ(rectText(childRect(wnd->lamp()->GetHandle(), wnd->hwnd())), rectText({1510, 346, 1580, 493}));
    expectButtons(kSuspended, 1);
    expectCentredAt(*wnd->button(2), wnd->hwnd(), 400, 955);
    expectCentredAt(*wnd->button(1), wnd->hwnd(), 800, 955);
    expectCentredAt(*wnd->button(0), wnd->hwnd(), 1200, 955);
    char title[256] = {};
    win::GetWindowText(wnd->hwnd(), title, sizeof title);
    EXPECT_EQ(std::string(title), text(12) + " : T1");
}

TEST_F(KorvoTipCalibration, EachEventShowsItsButtonsAndEachButtonSendsItsRequest)
{
    // Owned by the main window, which the start hides.
    ASSERT_TRUE(ctrl->mainWindowHandle());
    EXPECT_EQ(win::GetWindow(wnd->hwnd(), win::GW_OWNER), ctrl->mainWindowHandle());
    ctrl->showMainWindow(true);
    ASSERT_TRUE(win::IsWindowVisible(ctrl->mainWindowHandle()));
    deliver(84, {"0", "false"});
    EXPECT_FALSE(win::IsWindowVisible(ctrl->mainWindowHandle()));
    ASSERT_TRUE(win::IsWindowVisible(wnd->hwnd()));
    EXPECT_EQ(messageText(), text(13));
    expectButtons(kSuspended, 1);

    // Start: Cancel alone, then the running state from the server.
    click(wnd->button(1));
    ASSERT_TRUE(awaitRequests(80, 1));
    expectButtons(kCancel, 2);
    deliver(87, {"false"});
    EXPECT_EQ(messageText(), text(14));
    expectButtons(kRunning, 3);

    // The bar and the lamp follow the progress.
    progress(40, true);
    EXPECT_EQ(wnd->progress()->GetPos(), 40);
    EXPECT_EQ(wnd->lamp()->GetColor(), 2);
    progress(55, false);
    EXPECT_EQ(wnd->progress()->GetPos(), 55);
    EXPECT_EQ(wnd->lamp()->GetColor(), 1);

    // Pause: suspended again, grey lamp; reset back to 0 and suspended.
    click(wnd->button(3));
    ASSERT_TRUE(awaitRequests(80, 2));
    deliver(87, {"true"});
    EXPECT_EQ(messageText(), text(15));
    EXPECT_EQ(wnd->lamp()->GetColor(), 0);
    expectButtons(kSuspended, 1);
    click(wnd->button(0));
    ASSERT_TRUE(awaitRequests(82, 1));
    expectButtons(kSuspended, 1);  // the reset keeps the buttons until its answer
    deliver(88, {"true"});
    EXPECT_EQ(wnd->progress()->GetPos(), 0);
    EXPECT_TRUE(win::IsWindowVisible(wnd->progress()->m_hWnd));
    expectButtons(kSuspended, 1);

    // Computing, then done: the residual rounded to three decimals.
    deliver(84, {"2"});
    EXPECT_EQ(messageText(), text(16));
    EXPECT_FALSE(win::IsWindowVisible(wnd->progress()->m_hWnd));
    EXPECT_FALSE(win::IsWindowVisible(wnd->lamp()->GetHandle()));
    expectButtons({}, -1);
    deliver(84, {"3", "true", "0.0345"});
    EXPECT_EQ(messageText(), text(17) + " 0.035 " + text(326));
    expectButtons(kComputed, 5);

    // Save: text 109 at once, then the saved state by the bent flag.
    click(wnd->button(5));
    ASSERT_TRUE(awaitRequests(83, 1));
    EXPECT_EQ(requests(83).back(), (PacketValue{83, {"true"}}));
    EXPECT_EQ(messageText(), text(109));
    expectButtons(kCancel, 2);
    deliver(84, {"5"});
    EXPECT_EQ(messageText(), text(177));
    expectButtons(kSaved, 2);
    ctrl->setActiveTipFlag(true);
    passHold();  // each result stays a while before the next
    deliver(84, {"5"});
    EXPECT_EQ(messageText(), text(176));
    passHold();
    deliver(84, {"6"});
    EXPECT_EQ(messageText(), text(27));
    expectButtons(kNotSaved, 5);

    // A failure (as done with false): retry resets.
    passHold();
    deliver(84, {"4"});
    EXPECT_EQ(messageText(), text(18));
    expectButtons(kFailed, 6);
    click(wnd->button(6));
    ASSERT_TRUE(awaitRequests(82, 2));
    deliver(84, {"3", "false", "0"});
    EXPECT_EQ(messageText(), text(18));
    expectButtons(kFailed, 6);

    // Abort sends 81 and leaves Cancel; the end event changes nothing.
    click(wnd->button(2));
    ASSERT_TRUE(awaitRequests(81, 1));
    expectButtons(kCancel, 2);
    deliver(84, {"7"});
    EXPECT_EQ(messageText(), text(18));
    EXPECT_TRUE(win::IsWindowVisible(wnd->hwnd()));
    EXPECT_EQ(requests(80).size(), 2u);
    EXPECT_EQ(requests(82).size(), 2u);
    EXPECT_EQ(requests(83).size(), 1u);
}

TEST_F(KorvoTipCalibration, ErrorsShowTheirTextsAndLateButtonsSendNothing)
{
    deliver(84, {"0", "false"});
    const std::pair<const char*, unsigned> errors[] = {{"0", 103}, {"1", 214}, {"2", 214}, {"3", 213}, {"4", 214}};
    for (const auto& e : errors) {
        const std::size_t before = h.messages.size();
        deliver(85, {e.first});
        ASSERT_EQ(h.messages.size(), before + 1) << e.first;
        EXPECT_EQ(h.messages.back(), text(e.second)) << e.first;
    }
    EXPECT_EQ(messageText(), text(13));
    expectButtons(kSuspended, 1);

    // The action ended while the test keeps the receiver: a click is logged
    // and sends nothing.
    deliver(9, {"2", "4"});
    ASSERT_EQ(ctrl->currentAction(), OAData::NoAction);
    testsupport::LogCapture log("Trovix");
    click(wnd->button(1));
    testsupport::settleGui();
    EXPECT_TRUE(log.contains("button 1 ignored"));
    EXPECT_TRUE(requests(80).empty());
    EXPECT_TRUE(win::IsWindow(wnd->hwnd()));

    // Released: window and class gone.
    const win::HWND hwnd = wnd->hwnd();
    receiver.reset();
    wnd = nullptr;
    EXPECT_FALSE(win::IsWindow(hwnd));
    win::WNDCLASSEX wc;
    EXPECT_FALSE(win::GetClassInfoEx(g_hInstance, CalibTipWnd::kClassName, &wc));
}

TEST_F(KorvoTipCalibration, AltF4AbortsAndHidesTheWindowWhichStillTakesEvents)
{
    deliver(84, {"0", "false"});
    deliver(87, {"false"});
    win::SetFocus(wnd->button(3)->GetHandle());
    input.key(Qt::Key_F4, Qt::AltModifier);
    ASSERT_TRUE(awaitRequests(81, 1));
    EXPECT_FALSE(win::IsWindowVisible(wnd->hwnd()));
    // Hidden, with Cancel alone until the end.
    EXPECT_TRUE(wnd->button(2));
    EXPECT_FALSE(wnd->button(3));
    deliver(84, {"3", "true", "0.5"});
    EXPECT_EQ(messageText(), text(17) + " 0.500 " + text(326));
    EXPECT_TRUE(wnd->button(5));
}

// The server computes and saves in one go: the residual stays on screen
// 3 s before the saved text takes its place, unless the operator clicks
// first, which shows the saved text at once and sends nothing.
TEST_F(KorvoTipCalibration, TheResidualStaysBeforeTheSavedText)
{
    deliver(84, {"0", "false"});
    deliver(87, {"false"});
    const std::string residual = text(17) + " 0.007 " + text(326);
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "the operator clicks" : "the time passes");
        deliver(84, {"2"});
        server.server->sendPacket(testsupport::makePacket(84, {"3", "true", "0.007"}), -1);
        deliver(84, {"5"});
        EXPECT_EQ(messageText(), residual);
        expectButtons(kComputed, 5);
        const std::size_t sent = server.coder->packets().size();
        if (click) {
            clock.advance(500);
            this->click(wnd->button(5));
        } else {
            clock.advance(ResultPacer::kHoldMs - 1);
            testsupport::settleGui();
            EXPECT_EQ(messageText(), residual);
            clock.advance(1);
            testsupport::settleGui();
        }
        EXPECT_EQ(messageText(), text(177));
        expectButtons(kSaved, 2);
        testsupport::settleGui();
        EXPECT_EQ(server.coder->packets().size(), sent) << "the click answered a state already gone";
        passHold();
        deliver(88, {"false"});
        passHold();
    }
}

// The server gone right after it sent a result: the result stays its time,
// then the window says the server is lost, with Cancel alone.
TEST_F(KorvoTipCalibration, AResultSentBeforeTheServerWentStaysBeforeTheLoss)
{
    deliver(84, {"0", "false"});
    deliver(87, {"false"});
    deliver(84, {"2"});
    const std::string residual = text(17) + " 0.007 " + text(326);
    server.server->sendPacket(testsupport::makePacket(84, {"3", "true", "0.007"}), -1);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return messageText() == residual; }, std::chrono::seconds(2)));
    server.server->disconnect();
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !ctrl->serverConnected(); }, std::chrono::seconds(2)));
    EXPECT_EQ(messageText(), residual);
    passHold();
    EXPECT_EQ(messageText(), text(32));
    expectButtons(kCancel, 2);

    const win::HWND hwnd = wnd->hwnd();
    CustomButton* cancel = wnd->button(2);
    receiver.reset();
    wnd = nullptr;
    click(cancel);
    passHold();
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return !win::IsWindow(hwnd); })) << "Cancel left the window";
}

// A bent tip: the position is saved and the axis calibration follows at
// once; the position window outlives its action to show the residual and
// then its last text 3 s each, above the axis window, and then goes.
TEST_F(KorvoTipCalibration, TheBentTipsPositionWindowShowsItsTextsBeforeTheAxisWindowComes)
{
    ctrl->setActiveTipFlag(true);
    deliver(84, {"0", "false"});
    deliver(87, {"false"});
    deliver(84, {"2"});
    server.server->sendPacket(testsupport::makePacket(84, {"3", "true", "0.007"}), -1);
    server.server->sendPacket(testsupport::makePacket(84, {"5"}), -1);
    server.server->sendPacket(testsupport::makePacket(9, {"2", "4"}), -1);
    deliver(9, {"3", "0"});
    ASSERT_EQ(ctrl->currentAction(), OAData::TipDirCalib);
    // The axis window below, its events going on.
    const auto axis = boost::dynamic_pointer_cast<OspTipDirCalibToUCB>(ctrl->tipDirCalibCoder()->getCB());
    ASSERT_TRUE(axis && axis->window());
    deliver(97, {"1", "4"});
    const auto topMost = [](win::HWND h) { return (win::GetWindowLongPtr(h, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST) != 0; };
    EXPECT_EQ(flat(axis->window()->counter()->GetText()), text(157) + " 1 / 3");
    EXPECT_FALSE(topMost(axis->window()->hwnd()));
    EXPECT_TRUE(topMost(wnd->hwnd()));
    const win::HWND hwnd = wnd->hwnd();
    receiver.reset();
    testsupport::settleGui();
    ASSERT_TRUE(win::IsWindow(hwnd));
    EXPECT_TRUE(win::IsWindowVisible(hwnd));
    EXPECT_EQ(messageText(), text(17) + " 0.007 " + text(326));
    passHold();
    EXPECT_EQ(messageText(), text(176));
    ASSERT_TRUE(win::IsWindow(hwnd));
    clock.advance(ResultPacer::kHoldMs - 1);
    testsupport::settleGui();
    EXPECT_TRUE(win::IsWindow(hwnd));
    // The hold ends; the window goes just after.
    for (int i = 0; i < 2; ++i) {
        clock.advance(20);
        testsupport::settleGui();
    }
    EXPECT_FALSE(win::IsWindow(hwnd));
    wnd = nullptr;
    EXPECT_TRUE(win::IsWindowVisible(axis->window()->hwnd()));
    EXPECT_TRUE(topMost(axis->window()->hwnd())) << "top-most again";
}

TEST_F(KorvoTipCalibration, TheActionsEndDuringAProgressEventReleasesTheWindowAfterIt)
{
    deliver(84, {"0", "false"});
    deliver(87, {"false"});
    const win::HWND hwnd = wnd->hwnd();
    receiver.reset();
    wnd = nullptr;
    testsupport::LogCapture log("Trovix");
    // The end of the action waits behind the progress event: the progress
    // handler's drain of the queue handles it.
    server.server->sendPacket(testsupport::makePacket(86, {"10", "true", "false", "0", "0", "0", "0", "0", "0"}), -1);
    server.server->sendPacket(testsupport::makePacket(9, {"2", "4"}), -1);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !win::IsWindow(hwnd); }));
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    std::vector<std::string> order;
    for (const auto& e : log.snapshot())
        if (e.second == "CalibTipWnd::onProgress end" || e.second == "CalibTipWnd::~CalibTipWnd begin")
            order.push_back(e.second);
    EXPECT_EQ(order, (std::vector<std::string>{"CalibTipWnd::onProgress end", "CalibTipWnd::~CalibTipWnd begin"}));
}

TEST_F(KorvoTipCalibration, GuidedModeShowsTheTwoOrientations)
{
    deliver(84, {"0", "true"});
    ASSERT_TRUE(wnd->guided());
    TipCalib3DView* view = wnd->view();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->meshLoaded());  // no mesh file in the data path
    EXPECT_EQ(wnd->message(), nullptr);
    EXPECT_EQ(wnd->lamp(), nullptr);
    EXPECT_EQ(rectText(childRect(view->getHwnd(), wnd->hwnd())), rectText(wnd->layout().view));
    EXPECT_TRUE(win::IsWindowVisible(view->getHwnd()));
    expectButtons(kSuspended, 1);
    deliver(87, {"false"});
    EXPECT_EQ(wnd->message(), nullptr);  // only the buttons change
    expectButtons(kRunning, 3);

    deliver(86, {"30", "true", "false", "0.3", "0", "0.2", "-0.4", "0", "0"});
    EXPECT_EQ(wnd->progress()->GetPos(), 30);
    EXPECT_TRUE(view->entity(0)->isVisible());
    EXPECT_EQ(view->entity(1)->getRed(), 255);
    EXPECT_EQ(view->entity(1)->getGreen(), 0);
    testsupport::settleGui();
    view->msgProc(win::WM_PAINT, 0, 0);
    const auto frame = wingl::windowFrame(view->getHwnd());
    ASSERT_TRUE(frame);
    expect3DReference(testsupport::frameImage(*frame), "TipCalibView-guided");

    deliver(86, {"35", "false", "true", "0", "0", "0", "0.1", "0", "0"});
    EXPECT_FALSE(view->entity(0)->isVisible());
    EXPECT_EQ(view->entity(1)->getGreen(), 255);
    EXPECT_EQ(view->entity(1)->getRed(), 0);

    // The computation hides the view; the reset shows the same view again,
    // reset: entity 0 hidden, entity 1 red.
    deliver(84, {"2"});
    EXPECT_FALSE(win::IsWindowVisible(view->getHwnd()));
    EXPECT_EQ(messageText(), text(16));
    deliver(88, {"true"});
    EXPECT_EQ(wnd->view(), view);
    EXPECT_TRUE(win::IsWindowVisible(view->getHwnd()));
    EXPECT_FALSE(win::IsWindowVisible(wnd->message()->GetHandle()));
    EXPECT_FALSE(view->entity(0)->isVisible());
    EXPECT_EQ(view->entity(1)->getRed(), 255);
    expectButtons(kSuspended, 1);
    EXPECT_TRUE(requests(81).empty());
}

TEST_F(KorvoTipCalibration, AViewThatCannotBeBuiltAbortsTheCalibration)
{
    d3d::failDirect3DCreate(true);
    deliver(84, {"0", "true"});
    d3d::failDirect3DCreate(false);
    ASSERT_TRUE(awaitRequests(81, 1));
    EXPECT_TRUE(wnd->guided());
    EXPECT_EQ(wnd->view(), nullptr);
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back(), text(310));
    // A reset in guided mode tries again.
    deliver(88, {"true"});
    ASSERT_TRUE(wnd->view());
    EXPECT_EQ(requests(81).size(), 1u);
}

TEST_F(KorvoTipCalibration, TheBarFillsByThePercentageOnTheReferenceImage)
{
    deliver(84, {"0", "false"});
    deliver(87, {"false"});
    progress(62, true);
    testsupport::settleGui();
    const QImage shot = testsupport::grabWindow(wnd->hwnd());
    expectReference(shot, "TipCalibWnd-plain");
    // The bar's blue part reaches percent x width / 100 within one pixel
    // (its black frame covers the first and last columns).
    const win::RECT bar = wnd->layout().progress;
    const int width = bar.right - bar.left, y = (bar.top + bar.bottom) / 2;
    for (int percent : {0, 1, 33, 62, 99, 100}) {
        SCOPED_TRACE(percent);
        progress(percent, percent % 2 == 0);
        EXPECT_EQ(wnd->lamp()->GetColor(), percent % 2 == 0 ? 2 : 1);
        const QImage now = testsupport::grabWindow(wnd->hwnd());
        int filled = 0;
        for (int x = bar.left; x < bar.right; ++x)
            if (testsupport::pixelAt(now, x, y) == win::RGB(0, 0, 255)) filled = x + 1 - bar.left;
        EXPECT_NEAR(filled, percent * width / 100.0, 1.0);
    }
}

// The server gone during the acquisition, Pause's answer never coming: the
// window says so (the bar, the lamp and the view go) with Cancel alone, whose
// press ends the calibration in the program and the window with it.
TEST_F(KorvoTipCalibration, TheServerGoneTheWindowSaysSoAndCancelLeaves)
{
    for (const bool guided : {false, true}) {
        SCOPED_TRACE(guided ? "guided" : "plain");
        if (guided) {
            server.server->setLocalPort(server.port);
            server.server->listen();
            // The client tries again on a timer, which the test's clock runs.
            ASSERT_TRUE(win::pumpMessagesUntil([&] {
                clock.advance(100);
                return ctrl->serverConnected();
            }, std::chrono::seconds(10)));
            ASSERT_TRUE(korvotest::KorvoHarness::awaitConnectionRequests(server));
            deliver(9, {"2", "0"});
            ASSERT_EQ(ctrl->currentAction(), OAData::TipPosCalib);
            receiver = boost::dynamic_pointer_cast<OspTipPosCalibToUCB>(ctrl->tipPosCalibCoder()->getCB());
            ASSERT_TRUE(receiver);
            wnd = receiver->window().get();
        }
        deliver(84, {"0", guided ? "true" : "false"});
        deliver(87, {"false"});
        progress(40, true);
        click(wnd->button(3));
        ASSERT_TRUE(awaitRequests(80, 1));
        expectButtons(kCancel, 2);

        server.server->disconnect();
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return messageText() == text(32); }, std::chrono::seconds(2)));
        expectButtons(kCancel, 2);
        EXPECT_FALSE(win::IsWindowVisible(wnd->progress()->m_hWnd));
        if (wnd->lamp()) {
            EXPECT_FALSE(win::IsWindowVisible(wnd->lamp()->GetHandle()));
        }
        if (wnd->view()) {
            EXPECT_FALSE(win::IsWindowVisible(wnd->view()->getHwnd()));
        }
        EXPECT_TRUE(win::IsWindowVisible(wnd->hwnd()));
        if (!guided) {
            testsupport::settleGui();
            expectReference(testsupport::grabWindow(wnd->hwnd()), "TipCalibWnd-lost");
        }

        const win::HWND hwnd = wnd->hwnd();
        CustomButton* cancel = wnd->button(2);
        receiver.reset();
        wnd = nullptr;
        const std::size_t sent = server.coder->packets().size();
        click(cancel);
        // The program leaves the action on a timer, which the test\'s clock runs.
        passHold();
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return !win::IsWindow(hwnd); })) << "Cancel left the window";
        EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
        EXPECT_EQ(server.coder->packets().size(), sent);
    }
}

// ---- the tip-axis window ----

class KorvoTipAxisCalibration : public korvotest::ManualClockFirst, public korvotest::ScriptedProgramTest {
protected:
    KorvoTipAxisCalibration() : ScriptedProgramTest(kRequests) {}
    void SetUp() override
    {
        ScriptedProgramTest::SetUp();
        if (HasFatalFailure()) return;
        ctrl->setActiveTip("BENT");
        deliver(9, {"3", "0"});
        ASSERT_EQ(ctrl->currentAction(), OAData::TipDirCalib);
        ASSERT_TRUE(ctrl->tipDirCalibCoder());
        receiver = boost::dynamic_pointer_cast<OspTipDirCalibToUCB>(ctrl->tipDirCalibCoder()->getCB());
        ASSERT_TRUE(receiver);
        wnd = receiver->window().get();
        ASSERT_TRUE(wnd);
    }
    void TearDown() override
    {
        receiver.reset();
        ScriptedProgramTest::TearDown();
    }
    void click(CustomButton* b)
    {
        ASSERT_TRUE(b);
        korvotest::clickControl(input, b->GetHandle());
    }
    void expectButton(const CustomButton* b, int id, unsigned caption, int x, int y)
    {
        ASSERT_TRUE(b) << "button " << id;
        EXPECT_EQ(static_cast<int>(b->GetId()), id);
        EXPECT_EQ(b->GetText(), text(caption));
        expectCentredAt(*b, wnd->hwnd(), x, y);
    }
    std::string counter() const { return flat(wnd->counter()->GetText()); }

    testsupport::InputDriver input;
    boost::shared_ptr<OspTipDirCalibToUCB> receiver;
    CalibTipAxisWnd* wnd = nullptr;
};

TEST_F(KorvoTipAxisCalibration, ShotsCountAndTheButtonsSendTheirRequests)
{
    // Shown at once, centred in the fixed work area (1920 x 1040), owned by the main window.
    ASSERT_TRUE(win::IsWindowVisible(wnd->hwnd()));
    ASSERT_TRUE(ctrl->mainWindowHandle());
    EXPECT_EQ(win::GetWindow(wnd->hwnd(), win::GW_OWNER), ctrl->mainWindowHandle());
    EXPECT_EQ(rectText(windowRectOf(wnd->hwnd())), rectText({560, 170, 1360, 870}));
    char title[256] = {};
    win::GetWindowText(wnd->hwnd(), title, sizeof title);
    EXPECT_EQ(std::string(title), text(12) + " : BENT");
    EXPECT_EQ(flat(wnd->instruction()->GetText()), text(156));
    EXPECT_NE(wnd->instruction()->GetText(), text(156));  // broken into lines
    EXPECT_EQ(rectText(childRect(wnd->instruction()->GetHandle(), wnd->hwnd())), rectText({20, 100, 785, 280}));
    EXPECT_EQ(rectText(childRect(wnd->counter()->GetHandle(), wnd->hwnd())), rectText({20, 300, 785, 380}));
    EXPECT_EQ(counter(), text(157) + " 0 / 3");
    expectButton(wnd->firstButton(), 0, 7, 510, 595);
    expectButton(wnd->mainButton(), 1, 92, 400, 635);
    expectButton(wnd->thirdButton(), 2, 53, 290, 595);
    deliver(95, {"0"});
    EXPECT_TRUE(win::IsWindowVisible(wnd->hwnd()));

    // The counter for 4 required shots; the finish button from 3 on, and
    // the shot button again after a cancelled shot.
    struct Step {
        int shots;
        std::string counter;
        int mainId;
        unsigned caption;
    };
    const Step steps[] = {{0, text(157) + " 0 / 3", 1, 92}, {1, text(157) + " 1 / 3", 1, 92},
                          {2, text(157) + " 2 / 3", 1, 92}, {3, text(311), 3, 6},
                          {2, text(157) + " 2 / 3", 1, 92}, {4, text(157) + " 4 / 3", 3, 6},
                          {-1, text(157) + " -1 / 3", 1, 92}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.shots);
        deliver(97, {std::to_string(s.shots), "4"});
        EXPECT_EQ(counter(), s.counter);
        expectButton(wnd->mainButton(), s.mainId, s.caption, 390, 635);
        if (s.mainId == 3) {
            EXPECT_EQ(win::GetFocus(), wnd->mainButton()->GetHandle());
        }
    }
    // Required below 1: the numbers as given.
    deliver(97, {"1", "0"});
    EXPECT_EQ(counter(), text(157) + " 1 / -1");

    deliver(97, {"1", "4"});
    click(wnd->mainButton());
    ASSERT_TRUE(awaitRequests(90, 1));
    click(wnd->firstButton());
    ASSERT_TRUE(awaitRequests(91, 1));
    deliver(97, {"3", "4"});
    click(wnd->mainButton());
    ASSERT_TRUE(awaitRequests(94, 1));
    EXPECT_EQ(requests(94).back(), (PacketValue{94, {"true"}}));

    // Results: done, failed, saved and not saved.
    deliver(95, {"3", "false"});
    EXPECT_EQ(counter(), text(18));
    EXPECT_EQ(wnd->mainButton(), nullptr);
    EXPECT_TRUE(wnd->firstButton() && wnd->thirdButton());
    passHold();  // each result stays a while before the next
    deliver(95, {"4"});
    EXPECT_EQ(counter(), text(18));
    passHold();
    deliver(95, {"3", "true"});
    EXPECT_EQ(counter(), text(17));
    expectButton(wnd->mainButton(), 3, 6, 390, 635);
    passHold();
    deliver(95, {"6"});
    EXPECT_EQ(counter(), text(27));
    EXPECT_EQ(wnd->instruction(), nullptr);
    EXPECT_EQ(wnd->thirdButton(), nullptr);
    expectButton(wnd->firstButton(), 4, 28, 290, 595);
    expectButton(wnd->mainButton(), 2, 7, 390, 635);
    EXPECT_EQ(win::GetFocus(), wnd->firstButton()->GetHandle());
    click(wnd->firstButton());
    ASSERT_TRUE(awaitRequests(94, 2));
    deliver(95, {"5"});
    EXPECT_EQ(counter(), text(177));
    EXPECT_EQ(wnd->firstButton(), nullptr);
    expectButton(wnd->mainButton(), 2, 6, 390, 635);
    EXPECT_EQ(win::GetFocus(), wnd->mainButton()->GetHandle());
    click(wnd->mainButton());
    ASSERT_TRUE(awaitRequests(92, 1));
    EXPECT_EQ(requests(90).size(), 1u);
    EXPECT_EQ(requests(91).size(), 1u);
    EXPECT_EQ(requests(94).size(), 2u);

    // The end of the action releases the receiver and the window with it.
    const win::HWND hwnd = wnd->hwnd();
    receiver.reset();
    wnd = nullptr;
    deliver(9, {"3", "4"});
    EXPECT_FALSE(win::IsWindow(hwnd));
    win::WNDCLASSEX wc;
    EXPECT_FALSE(win::GetClassInfoEx(g_hInstance, CalibTipAxisWnd::kClassName, &wc));
}

// The axis computed and saved in one go: text 17 stays 3 s before the
// saved text.
TEST_F(KorvoTipAxisCalibration, TheComputedAxisStaysBeforeTheSavedText)
{
    server.server->sendPacket(testsupport::makePacket(95, {"3", "true"}), -1);
    deliver(95, {"5"});
    EXPECT_EQ(counter(), text(17));
    clock.advance(ResultPacer::kHoldMs - 1);
    testsupport::settleGui();
    EXPECT_EQ(counter(), text(17));
    clock.advance(1);
    testsupport::settleGui();
    EXPECT_EQ(counter(), text(177));
    expectButton(wnd->mainButton(), 2, 6, 390, 635);
}

TEST_F(KorvoTipAxisCalibration, AltF4AbortsAndHidesTheWindowWhichStillTakesEvents)
{
    win::SetFocus(wnd->mainButton()->GetHandle());
    input.key(Qt::Key_F4, Qt::AltModifier);
    ASSERT_TRUE(awaitRequests(92, 1));
    EXPECT_FALSE(win::IsWindowVisible(wnd->hwnd()));
    deliver(97, {"2", "4"});
    EXPECT_EQ(counter(), text(157) + " 2 / 3");
    deliver(95, {"0"});
    EXPECT_TRUE(win::IsWindowVisible(wnd->hwnd()));
}

// The server gone: the counter says so, Cancel alone, which leaves.
TEST_F(KorvoTipAxisCalibration, TheServerGoneTheWindowSaysSoAndCancelLeaves)
{
    deliver(97, {"2", "4"});
    server.server->disconnect();
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return counter() == text(32); }, std::chrono::seconds(2)));
    EXPECT_FALSE(wnd->firstButton());
    EXPECT_FALSE(wnd->thirdButton());
    expectButton(wnd->mainButton(), CalibTipAxisWnd::abortId, 7, 390, 635);
    EXPECT_EQ(win::GetFocus(), wnd->mainButton()->GetHandle());
    testsupport::settleGui();
    expectReference(testsupport::grabWindow(wnd->hwnd()), "TipAxisWnd-lost");
    const win::HWND hwnd = wnd->hwnd();
    CustomButton* cancel = wnd->mainButton();
    receiver.reset();
    wnd = nullptr;
    click(cancel);
    // The program leaves the action on a timer, which the test\'s clock runs.
    passHold();
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return !win::IsWindow(hwnd); })) << "Cancel left the window";
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
}

TEST_F(KorvoTipAxisCalibration, ReferenceImage)
{
    deliver(97, {"1", "4"});
    testsupport::settleGui();
    expectReference(testsupport::grabWindow(wnd->hwnd()), "TipAxisWnd");
}

}  // namespace tipcalibtest
