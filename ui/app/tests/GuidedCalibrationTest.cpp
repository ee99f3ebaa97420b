// The guided stereo calibration window against the scripted server: the
// receiver opens it for the guided modes, its layout, the bricks'
// orientation and held-flag rules, the errors, the button sets and their
// requests, the mends (a click after the end, an end handled inside a
// measure, Alt+F4) and its reference images.
#include <gtest/gtest.h>

#include <QImage>
#include <array>

#include "platform/d3d/Faults.h"
#include "platform/gl/WindowFrame.h"
#include "platform/mfc/Gui.h"
#include "support/lang/TxtData.h"
#include "testing/InputDriver.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimServerTree.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CalibTxGuide3DView.h"
#include "ui/app/OspGui/CalibTxWnd.h"
#include "ui/app/OspGui/ResultPacer.h"
#include "ui/app/OspGui/DXSBView.h"
#include "ui/app/OspGui/FirstCalibTxWnd.h"
#include "ui/app/OspStereoCalibToUCB.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/spaceview/Box.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace guidedcalibtest {

using korvotest::KorvoHarness;
using testsupport::makePacket;
using testsupport::PacketValue;

// Expected wording is fetched from TxtData by id, so a check names a text id and follows the
// loaded table instead of spelling out the sentence.
std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

Vector v3(double x, double y, double z)
{
    Vector v(3, Vector::ZERO);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// std::to_string writes a double with six fixed decimals, so -400 travels as "-400.000000" and
// anything finer than a millionth is lost on the way.
std::string num(double v) { return std::to_string(v); }

// One scale-bar measure as the server would report it. The defaults form a valid one: detected,
// both ends inside, the bricks 800 apart along x, which is orientation 1. A test changes just the
// members its case is about, and the object can be sent again with its earlier changes still in
// place.
struct Measure {
    bool detected = true;
    // calib is the value the progress bar takes from a valid measure: 10 here puts the bar at 10.
    unsigned calib = 10, brick = 20;
    bool in1 = true;
    Vector b1 = v3(-400, 0, 2000);
    double s1 = 200;
    bool in2 = true;
    Vector b2 = v3(400, 0, 2000);
    double s2 = 200;
    // The two ends of the bar. Each is sent twice, because the measure event carries four corner
    // points: a, a, d, d.
    Vector a = v3(-450, 0, 2000), d = v3(450, 0, 2000);
    bool dazzled = false;
};

// ManualClockFirst must stay the first base. C++ builds bases in the order of this list and before
// the members, and destroys them in reverse, so the manual clock exists before the desktop, the
// harness and the server and outlives them.
class KorvoGuidedCalib : public korvotest::ManualClockFirst, public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(korvotest::startOnScriptedServer(h, server));
        ctrl = theApp.controller();
        // Each message box request is recorded with its text and owner, then given kNoAnswer. The
        // tests count these records and compare the owners.
        widgetry::setMsgWndResponder([this](const widgetry::MsgWndRequest& r) {
            boxes.push_back({r.text, r.owner});
            return widgetry::kNoAnswer;
        });
    }
    void TearDown() override
    {
        // The fixture's own references go before the shutdown; held longer, they would keep the
        // receiver and the controller alive past the harness that runs them.
        receiver.reset();
        ctrl.reset();
        h.shutdown();
    }
    // Sends one packet and returns once the program has handled it. A second packet, 13, follows
    // as a marker: it flips the console flag, and as packets arrive in order, seeing the flag
    // flipped means the first one was processed.
    void deliver(int id, std::vector<std::string> args)
    {
        oadi::StPacket p(id);
        for (const std::string& a : args) p.addArg(a);
        server.server->sendPacket(p, -1);
        // The marker must ask for the opposite of the present state. With the console hidden it
        // sends "true"; sending "false" would satisfy the wait at once, before the tested packet
        // was read.
        const bool console = !ctrl->consoleShown();
        server.server->sendPacket(makePacket(13, {console ? "true" : "false", "false", "false"}), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown() == console; }));
    }
    // Starts the stereo calibration with event 9 and takes the receiver the controller installed
    // on its coder. The counterpart {"1", "4"} ends the action. An ASSERT in here leaves this
    // helper alone, not the test that called it.
    void accept()
    {
        deliver(9, {"1", "0"});
        ASSERT_EQ(ctrl->currentAction(), OAData::StereoCalib);
        receiver = boost::dynamic_pointer_cast<OspStereoCalibToUCB>(ctrl->stereoCalibCoder()->getCB());
        ASSERT_TRUE(receiver);
    }
    // Sends event 35 with its code alone. Code 3, the result, has further arguments, so the tests
    // pass that one to deliver() themselves.
    void notify(int what) { deliver(35, {std::to_string(what)}); }
    void modeSet(int mode)
    {
        // After the mode come the volume's low corner and then its high corner, each as x, y, z:
        // from (-1000, -800, 1400) to (1000, 800, 2600).
        deliver(41, {std::to_string(mode), "-1000", "-800", "1400", "1000", "800", "2600"});
    }
    void error(int code) { deliver(36, {std::to_string(code)}); }
    // The server's measure event, its corners sent component by component:
    // alone (the transport keeps only the last of the measures queued with
    // other packets), waited for by the window's count.
    static oadi::StPacket measurePacket(const Measure& m)
    {
        // The order of the arguments is the event's format: flags and counts, then for each brick
        // its inside flag, position and size, then the corners, and last the dazzled flag.
        std::vector<std::string> args = {m.detected ? "true" : "false", std::to_string(m.calib),
                                         std::to_string(m.brick), m.in1 ? "true" : "false"};
        for (int i = 0; i < 3; ++i) args.push_back(num(m.b1[i]));
        args.push_back(num(m.s1));
        args.push_back(m.in2 ? "true" : "false");
        for (int i = 0; i < 3; ++i) args.push_back(num(m.b2[i]));
        args.push_back(num(m.s2));
        // The outer loop runs over the axes, so the four x values come first, then the y, then the
        // z. The default measure gives -450, -450, 450, 450, then four zeros, then 2000 four
        // times.
        for (int i = 0; i < 3; ++i)
            for (const Vector* c : {&m.a, &m.a, &m.d, &m.d}) args.push_back(num((*c)[i]));
        args.push_back(m.dazzled ? "true" : "false");
        oadi::StPacket p(42);
        for (const std::string& a : args) p.addArg(a);
        return p;
    }
    // Needs an open guided window. Undetected measures raise the window's count as well, so the
    // wait also ends for the measures that must leave the progress alone.
    void measure(const Measure& m)
    {
        CalibTxWnd* wnd = receiver->guidedWindow().get();
        ASSERT_TRUE(wnd);
        // The count is read before sending; read afterwards it might already include this measure,
        // and the wait would then look for one more.
        const unsigned before = wnd->measures();
        server.server->sendPacket(measurePacket(m), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return wnd->measures() > before; }));
    }
    // Accepts the calibration, announces it and answers with mode 3. The pointer returned is a
    // plain one into an object the receiver shares, so it must not be used once the window has
    // gone.
    CalibTxWnd* openGuided()
    {
        accept();
        // A fatal assertion inside accept() does not stop this function, so it is asked for here
        // before the receiver is used.
        if (HasFatalFailure()) return nullptr;
        notify(0);
        modeSet(3);
        return receiver ? receiver->guidedWindow().get() : nullptr;
    }
    // Copies the packets of one id out of everything the server has received since the test began,
    // oldest first, so back() is the latest request.
    std::vector<PacketValue> requests(int id)
    {
        std::vector<PacketValue> out;
        for (const PacketValue& p : server.coder->packets())
            if (p.id == id) out.push_back(p);
        return out;
    }
    // n is a running total for the test, not a number of new requests: the second click on a
    // button with the same request waits for 2.
    bool awaitRequests(int id, std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return requests(id).size() >= n; });
    }
    std::size_t boxesWith(const std::string& t) const
    {
        std::size_t n = 0;
        // The comparison yields 0 or 1, so the sum is the number of boxes with exactly this text.
        for (const auto& b : boxes) n += b.first == t;
        return n;
    }
    // The owner both stereo windows are checked against: the tray receiver's window, reached
    // through the main window.
    win::HWND trayWindow() const { return ctrl->mainWindow()->getTrayReceiver()->m_hWnd; }

    // Members are built from here downwards and destroyed upwards, so the fixed desktop is in
    // place before the harness and the server and goes after them.
    korvotest::FixedDesktop desktop;
    KorvoHarness h;
    // The list includes 30 to 34, the ids whose requests the tests read back.
    testsupport::LoopbackServer server{{2, 3, 8, 22, 5, 53, 100, 152, 30, 31, 32, 33, 34}};
    boost::shared_ptr<OSPCtrl> ctrl;
    // This share keeps the receiver and the window it hands out alive. Tests that expect the
    // window to be destroyed reset it first.
    boost::shared_ptr<OspStereoCalibToUCB> receiver;
    // Text and owner of each message box, in the order they were asked for.
    std::vector<std::pair<std::string, win::HWND>> boxes;
    testsupport::InputDriver input;
};

TEST(KorvoGuidedLayout, TheDesignsRectanglesForAFullHdWorkArea)
{
    // computeLayout is called without any window, so the rectangles are tested as plain
    // arithmetic: 1080 pixels over 1125 units give 0.96, and 1920 pixels are then 2000 units.
    const CalibTxWnd::Layout l = CalibTxWnd::computeLayout(1920, 1080, win::RECT{0, 0, 1920, 1080});
    const auto same = [](const win::RECT& r, std::array<int, 4> want) {
        return std::array<int, 4>{r.left, r.top, r.right, r.bottom} == want;
    };
    // H = 1125 units; 0.96 pixels a unit both ways.
    EXPECT_TRUE(same(l.xyView, {9, 9, 1132, 772}));
    EXPECT_TRUE(same(l.xzView, {1142, 9, 1910, 772}));
    EXPECT_TRUE(same(l.guideView, {1142, 782, 1910, 1070}));
    EXPECT_TRUE(same(l.label1, {86, 782, 470, 810}));
    // The value line starts where its label ends, at 810, and both are 28 high.
    EXPECT_TRUE(same(l.value1, {86, 810, 470, 838}));
    EXPECT_TRUE(same(l.label2, {662, 782, 1046, 810}));
    EXPECT_TRUE(same(l.value2, {662, 810, 1046, 838}));
    // The two message places and the progress bar are written as left plus width and top plus
    // height, the form that shows their size.
    EXPECT_TRUE(same(l.lowerMessage, {9, 882, 9 + 1113, 882 + 38}));
    EXPECT_TRUE(same(l.centredMessage, {9, 520, 9 + 1891, 520 + 38}));
    EXPECT_TRUE(same(l.progress, {9, 964, 9 + 1114, 964 + 28}));
    // Buttons shown as a pair are centred at one and three times pairX, thus at 480 and 1440. A
    // row of three uses one, two and three times rowX.
    EXPECT_EQ(l.pairX, 480);
    EXPECT_EQ(l.pairY, 1056);
    EXPECT_EQ(l.rowX, 285);
    EXPECT_EQ(l.rowY, 1055);
}

// The orientation is the axis along which the bricks lie farthest apart: 1 for x, 2 for y.
// Otherwise the sign of the summed y picks 3 or 4. In the first case dx is 800, dy 10 and dz 0, so
// 1; in the third dz is 800 and the y sum 200, so 3.
TEST(KorvoGuidedLayout, TheOrientationOfABrickPair)
{
    struct Case {
        Vector b1, b2;
        int orientation;
    };
    // The last pair coincides: all differences are 0 and so is the y sum, and a zero sum counts as
    // not negative, which gives 3.
    const std::vector<Case> cases = {
        {v3(-400, 0, 2000), v3(400, 10, 2000), 1},
        {v3(0, -400, 2000), v3(10, 400, 2000), 2},
        {v3(0, 100, 1600), v3(0, 100, 2400), 3},
        {v3(0, -100, 1600), v3(0, -100, 2400), 4},
        // |dx| = |dy| > |dz|: neither x nor y, by the sign of the y sum.
        {v3(0, 0, 2000), v3(300, 300, 2100), 3},
        {v3(0, -400, 2000), v3(300, -100, 2100), 4},
        {v3(0, 0, 2000), v3(0, 0, 2000), 3},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(CalibTxWnd::orientation(cases[i].b1, cases[i].b2), cases[i].orientation) << i;
}

TEST_F(KorvoGuidedCalib, TheReceiverOpensTheGuidedWindowOverTheWorkAreaAndHidesTheOthers)
{
    // Both windows are shown first, otherwise finding them hidden afterwards would prove nothing.
    ctrl->showDetectionWindow(true);
    ctrl->mainWindow()->ShowWindow(SW_SHOW);
    accept();
    notify(0);
    ASSERT_TRUE(awaitRequests(31, 1));
    // The request carries the mode the program wants, 3; the modeSet below is the server's answer
    // to it.
    EXPECT_EQ(requests(31).back(), (PacketValue{31, {"3"}}));
    EXPECT_FALSE(ctrl->isDetectionWindowVisible());
    EXPECT_FALSE(win::IsWindowVisible(ctrl->mainWindow()->m_hWnd));
    // The capture stays open to the end of the test, so it first proves that an agreeing mode logs
    // no error and later collects the lines of the disagreeing one.
    testsupport::LogCapture log("Trovix");
    modeSet(3);
    EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
    EXPECT_EQ(boxesWith(text(303)), 0u);
    CalibTxWnd* wnd = receiver->guidedWindow().get();
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(receiver->freeVolumeWindow());
    EXPECT_TRUE(win::IsWindowVisible(wnd->hwnd()));
    EXPECT_EQ(win::GetWindow(wnd->hwnd(), win::GW_OWNER), trayWindow());
    const win::RECT r = korvotest::windowRectOf(wnd->hwnd());
    // The window covers the work area, 1040 high, and not the full 1080 of the screen.
    EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int, 4>{0, 0, 1920, 1040}));
    EXPECT_EQ(wnd->door(), ctrl->stereoCalibCoder());
    ASSERT_TRUE(wnd->xyView() && wnd->xzView() && wnd->guideView());
    // Plane 0 is the view on x and y, plane 2 the one on x and z.
    EXPECT_EQ(wnd->xyView()->plane(), 0);
    EXPECT_EQ(wnd->xzView()->plane(), 2);
    // The volume widened: z from -300 to 2600 + 500.
    EXPECT_DOUBLE_EQ(wnd->xyView()->getCamParams().getPos().z, 3101);
    EXPECT_EQ(wnd->label1()->GetText(), text(88));
    EXPECT_EQ(wnd->label2()->GetText(), text(328));
    EXPECT_EQ(wnd->bigFont(), 20);
    EXPECT_EQ(wnd->labelFont(), 12);
    EXPECT_EQ(wnd->buttonFont(), 14);
    // The bar's name, the information value.
    for (const auto& n : std::vector<std::pair<std::string, std::string>>{
             {"SIMBAR", "SIMBAR"}, {"BAR-1200-B", "BAR"}, {"-X", ""}}) {
        // The name is cut at its first hyphen: "BAR-1200-B" shows as "BAR", a name without a
        // hyphen whole, and "-X" leaves nothing.
        deliver(38, {n.first, "0"});
        EXPECT_EQ(wnd->value1()->GetText(), n.second) << n.first;
    }
    // The value is formatted with two decimals and followed by the unit's text, so 1.5 becomes
    // 1.50.
    deliver(43, {"1.5"});
    EXPECT_EQ(wnd->value2()->GetText(), "1.50 " + text(158));
    // A mode 2 when 3 was asked: both lines, text 303, the guided window.
    notify(7);
    // The first action has to end and the fixture's receiver be dropped before accept() can fetch
    // the receiver of a second calibration.
    deliver(9, {"1", "4"});
    receiver.reset();
    ctrl->setStereoCalibMode(3);
    accept();
    notify(0);
    modeSet(2);
    std::vector<std::string> forced;
    // Searching for "orced" matches both the lower-case and the capitalised word.
    for (const std::string& l : log.messages(log4cplus::ERROR_LOG_LEVEL))
        if (l.find("orced") != std::string::npos) forced.push_back(l);
    EXPECT_EQ(forced, (std::vector<std::string>{"Free Volume forced 2", "Forced Calibration method is not FreeVolume ! 2"}));
    EXPECT_EQ(boxesWith(text(303)), 1u);
    EXPECT_TRUE(receiver->guidedWindow());
    // The mismatch is reported but does not abort: no request 32 goes out.
    EXPECT_TRUE(requests(32).empty());
}

TEST_F(KorvoGuidedCalib, TheFreeVolumeWindowHasTheMainWindowAsOwner)
{
    // The mode is chosen before the action starts, so that the receiver asks for the free volume
    // and mode 0 agrees with it.
    ctrl->setStereoCalibMode(0);
    accept();
    notify(0);
    modeSet(0);
    ASSERT_TRUE(receiver->freeVolumeWindow());
    EXPECT_EQ(win::GetWindow(receiver->freeVolumeWindow()->hwnd(), win::GW_OWNER), trayWindow());
    EXPECT_FALSE(win::IsWindowVisible(ctrl->mainWindow()->m_hWnd));
}

// Both stereo windows take the title the tray item that opens them bears:
// it names the sensor calibration, neither of its modes.
TEST_F(KorvoGuidedCalib, BothStereoWindowsBearTheTitleOfTheSensorCalibration)
{
    // Reads the title through Win32, as a user would see it; the buffer holds 255 characters and
    // the terminator.
    const auto titleOf = [](win::HWND hwnd) {
        char title[256] = {};
        win::GetWindowText(hwnd, title, sizeof title);
        return std::string(title);
    };
    CalibTxWnd* guided = openGuided();
    ASSERT_TRUE(guided);
    EXPECT_EQ(titleOf(guided->hwnd()), text(24));
    // The two ids must have the same wording, otherwise a title equal to text 24 would say nothing
    // about the tray item.
    EXPECT_EQ(text(24), text(47)) << "the tray's sensor calibration";
    notify(7);
    deliver(9, {"1", "4"});
    receiver.reset();
    ctrl->setStereoCalibMode(0);
    accept();
    notify(0);
    modeSet(0);
    ASSERT_TRUE(receiver->freeVolumeWindow());
    EXPECT_EQ(titleOf(receiver->freeVolumeWindow()->hwnd()), text(24));
}

TEST_F(KorvoGuidedCalib, AValidMeasureAdvancesTheProgressAndTheHeldBricksFollowTheirRules)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    Measure m;
    // A measure without detection carries 30 but must leave the bar at 0 and nothing held.
    m.calib = 30;
    m.detected = false;
    measure(m);
    EXPECT_EQ(wnd->progress()->GetPos(), 0);
    EXPECT_FALSE(wnd->held());
    // Detected with both ends inside, the measure is valid: the bar takes its 30 and the pair
    // becomes the held one, of orientation 1.
    m.detected = true;
    measure(m);
    EXPECT_EQ(wnd->progress()->GetPos(), 30);
    EXPECT_TRUE(wnd->held());
    EXPECT_EQ(wnd->heldOrientation(), 1);
    // The same bricks without a valid measure keep the flag.
    m.in2 = false;
    m.calib = 50;
    measure(m);
    EXPECT_TRUE(wnd->held());
    // One end outside makes the measure invalid, so its 50 is ignored and the bar stays at 30.
    EXPECT_EQ(wnd->progress()->GetPos(), 30);
    EXPECT_FALSE(wnd->xyView()->entity(DXSBView::heldWire1));
    // New bricks of the same orientation: cleared, the views show the held ones.
    m.b1 = v3(-400, 100, 2200);
    m.b2 = v3(400, 100, 2200);
    measure(m);
    EXPECT_FALSE(wnd->held());
    for (DXSBView* v : {wnd->xyView(), wnd->xzView()}) {
        auto* held = v->entity(DXSBView::heldWire1);
        ASSERT_TRUE(held);
        // The box sits at y 0, where the held pair was, and not at the 100 of the new bricks.
        EXPECT_EQ(static_cast<v3ddx::Box*>(held)->getPose().org().y, 0);
    }
    // Another orientation: no held bricks shown.
    m.b1 = v3(0, -400, 2000);
    m.b2 = v3(0, 400, 2000);
    measure(m);
    EXPECT_FALSE(wnd->xyView()->entity(DXSBView::heldWire1));
    // The guide shows the step of the new orientation, 2, and turns while that orientation has no
    // valid measure yet.
    EXPECT_EQ(wnd->guideView()->step(), 2);
    EXPECT_TRUE(wnd->guideView()->isTurning());
    EXPECT_FALSE(wnd->guideView()->stopRequested());
    m.in2 = true;
    measure(m);
    // The valid measure asks the guide to stop but does not cut the turn short; the pair is held
    // at once, now with orientation 2.
    EXPECT_TRUE(wnd->guideView()->stopRequested());
    EXPECT_EQ(wnd->heldOrientation(), 2);
    // Reset done: orientation 0, the guide at step 0, the views emptied.
    deliver(40, {"true"});
    EXPECT_EQ(wnd->heldOrientation(), 0);
    EXPECT_EQ(wnd->guideView()->step(), 0);
    EXPECT_FALSE(wnd->xyView()->entity(DXSBView::wire1Id));
    EXPECT_EQ(wnd->message()->GetText(), text(15));
    // With true the animation ends immediately instead of at the end of its turn, so none is left
    // running when the test closes.
    wnd->guideView()->stopAnimation(true);
}

TEST_F(KorvoGuidedCalib, ErrorZeroResetsTheViewsOncePerRestartAndTheOthersShowTheirTexts)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    Measure m;
    // A measure first, so that there is progress and a brick for the error to clear.
    measure(m);
    ASSERT_EQ(wnd->progress()->GetPos(), 10);
    ASSERT_TRUE(wnd->xyView()->entity(DXSBView::wire1Id));
    testsupport::LogCapture log("Trovix");
    // The pending restart makes the second error silent: one box in all, and two OnReset lines,
    // one for each scale-bar view.
    error(0);
    error(0);
    EXPECT_EQ(boxesWith(text(103)), 1u);
    const std::vector<std::string> debug = log.messages(log4cplus::DEBUG_LOG_LEVEL);
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "DXSBView::OnReset"), 2);
    // The box belongs to the guided window, not to the tray window that owns it.
    EXPECT_EQ(boxes.back().second, wnd->hwnd());
    EXPECT_EQ(wnd->message()->GetText(), text(13));
    EXPECT_EQ(wnd->progress()->GetPos(), 0);
    EXPECT_FALSE(wnd->xyView()->entity(DXSBView::wire1Id));
    EXPECT_TRUE(wnd->isRestartPending());
    // A measure ends the restart: the next one is shown again.
    measure(m);
    EXPECT_FALSE(wnd->isRestartPending());
    error(0);
    EXPECT_EQ(boxesWith(text(103)), 2u);
    // The second member tells whether the box is owned by the guided window or has no owner. Code
    // 42 stands for a number outside the usual range and still gives exactly one box.
    for (const auto& c : std::vector<std::pair<int, bool>>{{1, true}, {3, false}, {8, false}, {42, false}}) {
        boxes.clear();
        error(c.first);
        ASSERT_EQ(boxes.size(), 1u) << c.first;
        EXPECT_EQ(boxes[0].second, c.second ? wnd->hwnd() : nullptr) << c.first;
    }
    // The window's own table, should it get the event itself.
    boxes.clear();
    wnd->onError(static_cast<StereoCalibData::Error>(5));
    wnd->onError(static_cast<StereoCalibData::Error>(7));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, text(135));
    EXPECT_EQ(boxes[1].first, "");
}

TEST_F(KorvoGuidedCalib, EachButtonSendsItsRequestAndEachSetFocusesItsButton)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    const auto ids = [&] { return korvotest::shownButtons(*wnd); };
    // Presses a button and lets the GUI settle. Resume and suspend get a real mouse click, the
    // others the WM_COMMAND a button would send. The button must exist in the current set; the
    // ASSERT leaves just the lambda.
    const auto command = [&](int id) {
        ASSERT_TRUE(wnd->button(id)) << id;
        if (id == CalibTxWnd::resumeId || id == CalibTxWnd::suspendId)
            korvotest::clickControl(input, wnd->button(id)->GetHandle());
        else
            win::SendMessage(wnd->hwnd(), win::WM_COMMAND, static_cast<win::WPARAM>(id),
                             reinterpret_cast<win::LPARAM>(wnd->button(id)->GetHandle()));
        testsupport::settleGui();
    };
    // Two things must agree: the actual keyboard focus and the handle the window remembers for
    // itself.
    const auto focused = [&](int id) {
        return wnd->button(id) && win::GetFocus() == wnd->button(id)->GetHandle() &&
               wnd->rememberedFocus() == wnd->button(id)->GetHandle();
    };
    const auto centre = [&](int id) {
        const win::RECT r = korvotest::windowRectOf(wnd->button(id)->GetHandle());
        return std::array<int, 2>{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    const CalibTxWnd::Layout& l = wnd->layout();
    // The suspended set: 0 resets, 1 resumes and 2 aborts.
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    // Made with the focus on resume (the views do not keep it); nothing
    // remembered yet.
    EXPECT_EQ(win::GetFocus(), wnd->button(1)->GetHandle());
    EXPECT_FALSE(wnd->rememberedFocus());
    // From left to right the row is 2, 1, 0. One pixel of tolerance allows for the halving of odd
    // sizes.
    for (int k = 0; k < 3; ++k) {
        const int id = std::array<int, 3>{2, 1, 0}[k];
        EXPECT_NEAR(centre(id)[0], (k + 1) * l.rowX, 1) << id;
        EXPECT_NEAR(centre(id)[1], l.rowY, 1) << id;
    }
    EXPECT_EQ(wnd->button(2)->GetText(), text(7));
    EXPECT_EQ(wnd->button(1)->GetText(), text(22));
    EXPECT_EQ(wnd->button(0)->GetText(), text(21));
    command(0);
    ASSERT_TRUE(awaitRequests(33, 1));
    // Asking for a reset leaves the buttons as they are, unlike resume, which waits with Cancel
    // alone.
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    command(1);
    ASSERT_TRUE(awaitRequests(30, 1));
    EXPECT_EQ(ids(), (std::vector<int>{2}));  // Cancel alone until the answer
    // Event 39 tells whether the calibration is suspended: "false" brings the running message with
    // the suspend button 3, "true" the resume set again.
    deliver(39, {"false"});
    EXPECT_EQ(wnd->message()->GetText(), text(14));
    EXPECT_EQ(ids(), (std::vector<int>{3}));
    EXPECT_TRUE(focused(3));
    command(3);
    ASSERT_TRUE(awaitRequests(30, 2));
    deliver(39, {"true"});
    EXPECT_TRUE(focused(1));

    // Computing: the centred message alone; a second one changes nothing.
    notify(2);
    EXPECT_TRUE(wnd->computing());
    EXPECT_EQ(wnd->message()->GetText(), text(16));
    const win::RECT msg = wnd->message()->GetRect();
    EXPECT_EQ(msg.top, l.centredMessage.top);
    // The pointer is kept to show that a second computing event reuses the same message line
    // instead of making a new one.
    ColorStatic* line = wnd->message();
    EXPECT_FALSE(win::IsWindowVisible(wnd->progress()->m_hWnd));
    EXPECT_FALSE(win::IsWindowVisible(wnd->xyView()->getHwnd()));
    EXPECT_FALSE(win::IsWindowVisible(wnd->guideView()->getHwnd()));
    EXPECT_FALSE(win::IsWindowVisible(wnd->label1()->GetHandle()));
    EXPECT_TRUE(ids().empty());
    // While computing, a restart of the display is ignored and leaves no restart pending.
    wnd->restartDisplay();
    EXPECT_FALSE(wnd->isRestartPending());
    notify(2);
    EXPECT_EQ(wnd->message(), line);
    EXPECT_EQ(wnd->message()->GetText(), text(16));
    // The result event: 0.034 is shown with two decimals as 0.03, and the save button 5 appears
    // beside Cancel.
    deliver(35, {"3", "true", "0.034", "1"});
    EXPECT_EQ(wnd->message()->GetText(), text(99) + "  : 0.03 " + text(158));
    EXPECT_EQ(ids(), (std::vector<int>{2, 5}));
    EXPECT_TRUE(focused(5));
    EXPECT_NEAR(centre(5)[0], l.pairX, 1);
    EXPECT_NEAR(centre(2)[0], 3 * l.pairX, 1);
    EXPECT_NEAR(centre(5)[1], l.pairY, 1);
    passHold();  // the result stays a while before the next
    notify(4);
    EXPECT_EQ(wnd->message()->GetText(), text(18));
    EXPECT_EQ(ids(), (std::vector<int>{9, 10}));
    EXPECT_TRUE(focused(9));
    command(9);
    // The retry button 9 sends the same request as reset, so the total becomes 2.
    ASSERT_TRUE(awaitRequests(33, 2));
    // The message moves back to its lower place as soon as the retry is sent; the computing state
    // ends only with the answer, event 40.
    EXPECT_EQ(wnd->message()->GetRect().top, l.lowerMessage.top);
    deliver(40, {"true"});
    EXPECT_FALSE(wnd->computing());
    EXPECT_TRUE(win::IsWindowVisible(wnd->progress()->m_hWnd));
    EXPECT_TRUE(win::IsWindowVisible(wnd->xzView()->getHwnd()));
    EXPECT_TRUE(win::IsWindowVisible(wnd->value2()->GetHandle()));
    EXPECT_TRUE(focused(1));

    // Save, not saved, save again, the abort of each set.
    notify(2);
    // A new result is needed here, because the retry above left the result's buttons behind.
    deliver(35, {"3", "true", "0.5", "0"});
    command(5);
    ASSERT_TRUE(awaitRequests(34, 1));
    EXPECT_EQ(requests(34).back(), (PacketValue{34, {"true"}}));
    EXPECT_EQ(ids(), (std::vector<int>{2}));  // Cancel alone until the answer
    notify(6);
    EXPECT_EQ(wnd->message()->GetText(), text(27));
    EXPECT_EQ(ids(), (std::vector<int>{7, 8}));
    EXPECT_TRUE(focused(7));
    command(7);
    ASSERT_TRUE(awaitRequests(34, 2));
    notify(5);
    EXPECT_EQ(wnd->message()->GetText(), text(26));
    EXPECT_TRUE(ids().empty());
    // The saved text is held for a while too; the next event is sent after that time has passed on
    // the manual clock.
    passHold();
    notify(6);
    command(8);
    ASSERT_TRUE(awaitRequests(32, 1));
    // Quit: the labels gone, the window hidden, the object kept.
    EXPECT_FALSE(wnd->label1());
    EXPECT_FALSE(wnd->value2());
    EXPECT_FALSE(win::IsWindowVisible(wnd->hwnd()));
    // The hidden window still follows the server's events and builds their button sets, so the
    // abort of each set can be tried after the first quit.
    notify(4);
    command(10);
    ASSERT_TRUE(awaitRequests(32, 2));
    deliver(39, {"true"});
    command(2);
    ASSERT_TRUE(awaitRequests(32, 3));
    // The totals show that no other button sent these requests: 30 came from resume and suspend,
    // 33 from reset and retry.
    EXPECT_EQ(requests(30).size(), 2u);
    EXPECT_EQ(requests(33).size(), 2u);
}

TEST_F(KorvoGuidedCalib, AClickAfterTheEndSendsNothing)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    notify(7);
    // Event 7 takes the coder away from the window, and without it a button has nothing to send
    // through.
    EXPECT_FALSE(wnd->door());
    const std::size_t before = server.coder->packets().size();
    // The commands are sent by id with no control handle, so they reach the window whatever
    // buttons it shows.
    for (int id : {CalibTxWnd::resetId, CalibTxWnd::resumeId, CalibTxWnd::abortId})
        win::SendMessage(wnd->hwnd(), win::WM_COMMAND, static_cast<win::WPARAM>(id), 0);
    testsupport::settleGui();
    EXPECT_EQ(server.coder->packets().size(), before);
}

TEST_F(KorvoGuidedCalib, AnEndHandledInsideAMeasureDestroysTheWindowOnlyAfterIt)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    // The handle is copied now, because the window object may be gone when it is checked.
    const win::HWND hwnd = wnd->hwnd();
    notify(7);
    // The action's end waits in the queue when the measure comes: the
    // window's drain hands it to the controller inside the measure's call.
    oadi::Coder* oa = ctrl.get();
    // A helper window that delivers the action's end when its WM_APP message is dispatched.
    // Whoever empties the queue runs it, and here that is the measure's own drain.
    testsupport::HandlerWindow poster(10, 10, [&](win::HWND, win::UINT message, win::WPARAM, win::LPARAM) {
        if (message != win::WM_APP) return false;
        oa->receivePacket(makePacket(9, {"1", "4"}), 0);
        return true;
    });
    // Posted, not sent: the message has to wait in the queue until the measure is being handled.
    win::PostMessage(poster.hwnd(), win::WM_APP, 0, 0);
    oadi::Coder* coder = ctrl->stereoCalibCoder().get();
    // Without this the fixture's share would keep the window alive and the last wait would fail.
    receiver.reset();
    testsupport::LogCapture log("Trovix");
    // The packet is given to the coder directly, so no message loop runs before it and the end can
    // be handled only inside this call.
    coder->receivePacket(measurePacket(Measure()), 0);
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    const std::vector<std::string> lines = log.messages(log4cplus::DEBUG_LOG_LEVEL);
    // The log line proves that the measure went on to its window update although the action had
    // ended.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CalibTxWnd::OnNewMeasure : UpdateWindow"), lines.end());
    // The window goes later, through the message queue, once no call into it is left on the stack.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !win::IsWindow(hwnd); }));
}

TEST_F(KorvoGuidedCalib, AMeasuresDrainLeavesAQuitRequestToTheProgramsLoop)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    // The quit request is pending before the measure starts, so the drain inside OnNewMeasure
    // meets it.
    win::PostQuitMessage(3);
    const Measure m;
    wnd->OnNewMeasure(m.detected, m.calib, m.brick, m.in1, m.b1, m.s1, m.in2, m.b2, m.s2, m.a, m.a, m.d, m.d,
                      m.dazzled);
    EXPECT_EQ(wnd->measures(), 1u);
    win::MSG msg;
    // The quit message must still be there with its exit code 3. Taking it out of the queue also
    // keeps it from ending the message loops of the teardown.
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

// Saved, the server ends the calibration at once: the window outlives its
// action to show "saved" 3 s, then goes.
TEST_F(KorvoGuidedCalib, TheSavedTextStaysAfterTheCalibrationEnds)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    notify(2);
    deliver(35, {"3", "true", "0.5", "0"});
    win::SendMessage(wnd->hwnd(), win::WM_COMMAND, static_cast<win::WPARAM>(CalibTxWnd::saveId), 0);
    ASSERT_TRUE(awaitRequests(34, 1));
    const win::HWND hwnd = wnd->hwnd();
    // Only the program's own references may keep the window now, otherwise its survival would
    // prove nothing.
    receiver.reset();
    // Saved, ended and the action's end are sent without waiting between them; the marker in
    // deliver() then covers all three.
    server.server->sendPacket(makePacket(35, {"5"}), -1);
    server.server->sendPacket(makePacket(35, {"7"}), -1);
    deliver(9, {"1", "4"});
    ASSERT_EQ(ctrl->currentAction(), OAData::NoAction);
    ASSERT_TRUE(win::IsWindow(hwnd));
    EXPECT_TRUE(win::IsWindowVisible(hwnd));
    EXPECT_EQ(wnd->message()->GetText(), text(26));
    // One millisecond before the hold runs out the window must still exist.
    clock.advance(ResultPacer::kHoldMs - 1);
    testsupport::settleGui();
    EXPECT_TRUE(win::IsWindow(hwnd));
    // The hold ends; the window goes just after.
    for (int i = 0; i < 2; ++i) {
        // The first 20 ms step passes the end of the hold, the second gives the window the time to
        // go.
        clock.advance(20);
        testsupport::settleGui();
    }
    EXPECT_FALSE(win::IsWindow(hwnd));
}

TEST_F(KorvoGuidedCalib, AltF4QuitsAndTheWindowLivesOn)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    testsupport::settleGui();
    // The key goes to the window with the focus, so the focus must be inside the guided window.
    win::SetFocus(wnd->button(CalibTxWnd::resumeId)->GetHandle());
    input.key(Qt::Key_F4, Qt::AltModifier);
    testsupport::settleGui();
    ASSERT_TRUE(awaitRequests(32, 1));
    // Quitting hides the window and removes its labels but does not destroy it: the server has yet
    // to end the action.
    EXPECT_TRUE(win::IsWindow(wnd->hwnd()));
    EXPECT_FALSE(win::IsWindowVisible(wnd->hwnd()));
    EXPECT_FALSE(wnd->label1());
    // Events that arrive between the quit and the end must still be handled, with the labels
    // already gone.
    deliver(39, {"false"});
    EXPECT_EQ(wnd->message()->GetText(), text(14));
    measure(Measure());
    EXPECT_EQ(wnd->progress()->GetPos(), 10);
    notify(7);
    deliver(9, {"1", "4"});
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    receiver.reset();
    testsupport::settleGui();
}

TEST_F(KorvoGuidedCalib, AScaleBarViewThatCannotBeMadeAbortsWithText310)
{
    accept();
    notify(0);
    // Direct3D cannot be made: no view at all.
    d3d::failDirect3DCreate(true);
    modeSet(3);
    d3d::failDirect3DCreate(false);
    CalibTxWnd* wnd = receiver->guidedWindow().get();
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(wnd->xyView());
    EXPECT_FALSE(wnd->guideView());
    // None of the three views can be made, yet the user sees one box and not three.
    EXPECT_EQ(boxesWith(text(310)), 1u);
    ASSERT_TRUE(awaitRequests(32, 1));
    // The rest works.
    measure(Measure());
    EXPECT_EQ(wnd->progress()->GetPos(), 10);
}

}  // namespace guidedcalibtest

namespace guidedcalibtest {

// The server gone while running, Pause's answer never coming: the message
// line says so with Cancel alone, whose press ends the calibration in the
// program and the window with it.
TEST_F(KorvoGuidedCalib, TheServerGoneTheWindowSaysSoAndCancelLeaves)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    // The calibration must be running, as only that state offers the suspend button.
    deliver(39, {"false"});
    measure(Measure());
    korvotest::clickControl(input, wnd->button(CalibTxWnd::suspendId)->GetHandle());
    ASSERT_TRUE(awaitRequests(30, 1));
    const auto ids = [&] { return korvotest::shownButtons(*wnd); };
    // Suspend was pressed and its answer is outstanding, so Cancel stands alone already before the
    // connection is lost.
    EXPECT_EQ(ids(), std::vector<int>{CalibTxWnd::abortId});
    server.server->disconnect();
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return wnd->message()->GetText() == text(32); }, std::chrono::seconds(2)));
    ASSERT_EQ(ids(), std::vector<int>{CalibTxWnd::abortId});
    EXPECT_EQ(wnd->button(CalibTxWnd::abortId)->GetText(), text(7));
    EXPECT_EQ(win::GetFocus(), wnd->button(CalibTxWnd::abortId)->GetHandle());
    testsupport::settleGui();
    const QImage shot = testsupport::grabWindow(wnd->hwnd());
    // The first number is the pixels that may differ by more than 24: for 1920 by 1040 it is
    // 19968, one in a hundred. The mean below also catches a slight change spread over the whole
    // picture.
    testsupport::expectMatchesReference(shot, "GuidedWnd-lost",
                                        testsupport::ImageTolerance{shot.width() * shot.height() / 100, 24});
    EXPECT_LE(testsupport::referenceMeanDifference(shot, "GuidedWnd-lost"), 2.0);
    const win::HWND hwnd = wnd->hwnd();
    const win::HWND cancel = wnd->button(CalibTxWnd::abortId)->GetHandle();
    // Both handles are saved first: the click destroys the window, so neither the receiver's share
    // nor the plain pointer may be used after it.
    receiver.reset();
    wnd = nullptr;
    korvotest::clickControl(input, cancel);
    // The program leaves the action on a timer, which the test\'s clock runs.
    passHold();
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return !win::IsWindow(hwnd); })) << "Cancel left the window";
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
}

TEST_F(KorvoGuidedCalib, ReferenceImages)
{
    CalibTxWnd* wnd = openGuided();
    ASSERT_TRUE(wnd);
    // The bar's name, its value and the suspended state fill each part of the window that shows
    // data.
    deliver(38, {"SIMBAR-XY", "0"});
    deliver(43, {"1.5"});
    deliver(39, {"true"});
    const QImage shot = testsupport::grabWindow(wnd->hwnd());
    // The size is checked before the comparison, so a wrong work area is reported as such and not
    // as a different picture.
    ASSERT_EQ(shot.width(), 1920);
    ASSERT_EQ(shot.height(), 1040);
    // The views as Mesa draws them, the rest as GDI does.
    testsupport::expectMatchesReference(shot, "GuidedWnd-suspended",
                                        testsupport::ImageTolerance{shot.width() * shot.height() / 100, 24});
    EXPECT_LE(testsupport::referenceMeanDifference(shot, "GuidedWnd-suspended"), 2.0);
}

}  // namespace guidedcalibtest
