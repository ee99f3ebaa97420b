// The reflector window and its receiver against the scripted server: the
// window's place, the scene each targets event draws (by the pixels of the
// grabbed view), the highlight, the errors, the clicks and the close.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "comm/doortalk/ReflectorForUDoorCoder.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OspGui/CReflectorWnd.h"
#include "ui/app/OspReflectorToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/lumiscene/GLSphere.h"

namespace {

using testsupport::PacketValue;
using ReflectorEvents = korvotest::ServerSideCoder<oisa::ReflectorForUDoorCoder>;

Vector reflVec(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return Vector(p, 3);
}

// The pixel (client coordinates of the view) of a point seen by the view's
// camera and perspective.
win::POINT projectInView(Target3DView& view, const Vector& p)
{
    // The camera axes are rebuilt from eye, target and up: f looks forward, s points right and u
    // points up in the picture. s needs normalising because up need not be at right angles to f; u
    // is then of unit length by itself. The point must lie in front of the eye, since its depth
    // q.dot(f) is a divisor below.
    Vector eye, target, up;
    view.getCamParams(eye, target, up);
    const Vector f = (target - eye) / (target - eye).length();
    Vector s = f.cross(up);
    s /= s.length();
    const Vector u = s.cross(f);
    const Vector q = p - eye;
    float fovy = 0, aspect = 0;
    view.getPerspectiveRatios(fovy, aspect);
    // fovy is the full vertical angle in degrees, so dividing by 360 instead of 180 gives half of
    // it in radians.
    const double t = std::tan(fovy * M_PI / 360.0);
    win::RECT client{};
    win::GetClientRect(view.getHWnd(), &client);
    // x and y run from -1 to 1 across the picture, with 0 on the line of sight. In a client area
    // 400 wide, x = 0.5 gives (0.5 + 1) / 2 * 400 = 300. The y term is turned round below because
    // pixel rows count downwards.
    const double x = q.dot(s) / (q.dot(f) * t * aspect), y = q.dot(u) / (q.dot(f) * t);
    return win::POINT{static_cast<win::LONG>(std::lround((x + 1) / 2 * client.right)),
                      static_cast<win::LONG>(std::lround((1 - y) / 2 * client.bottom))};
}

// The colour of the palette that explains a lit pixel best: a colour
// scaled by the light, each channel clipped at 255.
int nearestReflectorColour(QRgb pixel, const std::vector<std::array<int, 3>>& palette)
{
    const int channel[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    int best = -1;
    double bestError = 1e9;
    // Each colour is tried at many brightnesses, and the smallest summed channel difference wins.
    // A pixel (128, 75, 0) fits {255, 150, 0} at light 0.5 with an error of about 0.5, so the
    // answer is 1. Clipping matters for bright spots, where a channel stops at 255 while the
    // others go on rising.
    for (std::size_t k = 0; k < palette.size(); ++k)
        for (double light = 0.2; light < 3.0; light += 0.01) {
            double error = 0;
            for (int c = 0; c < 3; ++c)
                error += std::fabs(std::min(255.0, light * palette[k][static_cast<std::size_t>(c)]) - channel[c]);
            // The strict comparison keeps the earlier palette entry on a tie. With a palette that
            // is not empty some index is always returned, however poor the fit; -1 comes back only
            // for an empty one.
            if (error < bestError) bestError = error, best = static_cast<int>(k);
        }
    return best;
}

// The view's palette: states 0, 1, 2, the same selected, the highlight.
const std::vector<std::array<int, 3>> kReflectorPalette = {{255, 255, 255}, {255, 150, 0},  {192, 0, 0},
                                                            {230, 255, 0},   {240, 225, 90}, {200, 100, 220},
                                                            {0, 0, 255}};

// Fixture that starts each test with the reflector window open. Tests encode a server event with
// events.coder, hand it to the program through deliver(events.last()), and then look at the
// window's state, its pixels or the requests that reached the server.
class ReflectorWindow : public korvotest::ScriptedProgramTest {
protected:
    ReflectorWindow() : ScriptedProgramTest({2, 3, 7, 8, 160}) {}
    void SetUp() override
    {
        ScriptedProgramTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this check the
        // lines below would go on with a program that did not start.
        if (HasFatalFailure()) return;
        // The server switches to reflectors: the mode, then measuring again.
        deliver(12, {"1"});
        // This message brings the reflector coder into being; the same message with "4" as its
        // second value ends it again, which the test of the stored rectangle uses.
        deliver(9, {"7", "0"});
        ASSERT_TRUE(ctrl->reflectorCoder());
        receiver = boost::dynamic_pointer_cast<OspReflectorToUCB>(ctrl->reflectorCoder()->getCB());
        ASSERT_TRUE(receiver);
        // A plain pointer to a window that the receiver holds: it must not be used once the
        // receiver is gone.
        wnd = receiver->window().get();
        ASSERT_TRUE(wnd && wnd->GetSafeHwnd());
    }
    void TearDown() override
    {
        // The pointer and the fixture's share of the receiver go before the base class takes the
        // program down, so that the test does not keep the receiver alive beyond it.
        wnd = nullptr;
        receiver.reset();
        ScriptedProgramTest::TearDown();
    }
    // Sends one targets event through the coder, as the server would. selected is an index into
    // positions, or -1 for none; tip, when given, must point to three numbers and replaces the
    // default probe position (0, 0, 700).
    void targets(bool probe, const std::vector<Vector>& positions, const std::vector<unsigned short>& states,
                 int selected, const double* tip = nullptr)
    {
        double t[3] = {0, 0, 700}, d[3] = {0, 0, 1};
        if (tip) std::copy(tip, tip + 3, t);
        events.coder->onTargets(probe, t, d, positions, states, selected);
        deliver(events.last());
    }
    QImage shot()
    {
        // Invalidating first makes the grab show a newly painted scene. The error test also counts
        // on this, since it follows a flash from one shot to the next.
        wnd->view()->invalidate();
        return testsupport::grabWindow(wnd->view()->getHWnd());
    }
    int colourAt(const QImage& image, const Vector& p)
    {
        // The projection uses the view's present camera and size, so the image must have been
        // taken with the same ones. The result is an index into the palette: 0 to 2 for a plain
        // state, state + 3 when selected, 6 for the highlight.
        const win::POINT at = projectInView(*wnd->view(), p);
        return nearestReflectorColour(image.pixel(at.x, at.y), kReflectorPalette);
    }
    std::vector<PacketValue> sent(int id)
    {
        const std::size_t before = server.coder->count();
        // Repeating the console state already in force gives the server a packet to wait for. A
        // test can thus expect an empty list without a fixed delay.
        ctrl->onViewConsole(ctrl->consoleShown());
        EXPECT_TRUE(server.awaitPackets(before + 1));
        return requests(id);
    }

    ReflectorEvents events;
    boost::shared_ptr<OspReflectorToUCB> receiver;
    CReflectorWnd* wnd = nullptr;
};

TEST_F(ReflectorWindow, OpensAtTheDefaultPlaceTopMostWithItsTitle)
{
    const win::RECT r = korvotest::windowRectOf(wnd->m_hWnd);
    EXPECT_EQ((std::array<long, 4>{r.left, r.top, r.right, r.bottom}), (std::array<long, 4>{0, 0, 400, 450}));
    EXPECT_TRUE(wnd->IsWindowVisible());
    EXPECT_TRUE(win::GetWindowLong(wnd->m_hWnd, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    char title[128] = {};
    win::GetWindowText(wnd->m_hWnd, title, sizeof title);
    EXPECT_EQ(std::string(title), korvotest::korvoText(220));
    // The view fills the client area and follows its size.
    win::RECT client{}, view{};
    win::GetClientRect(wnd->m_hWnd, &client);
    win::GetClientRect(wnd->view()->getHWnd(), &view);
    EXPECT_EQ(view.right, client.right);
    EXPECT_EQ(view.bottom, client.bottom);
    // The flags make the call change the size only: the position (0, 0) and the null window order
    // are ignored.
    wnd->SetWindowPos(nullptr, 0, 0, 500, 380, SWP_NOZORDER | SWP_NOMOVE);
    testsupport::settleGui();
    win::GetClientRect(wnd->m_hWnd, &client);
    win::GetClientRect(wnd->view()->getHWnd(), &view);
    EXPECT_EQ(view.right, client.right);
    EXPECT_EQ(view.bottom, client.bottom);
    // The eye at the sensor looking along +z at 1500 mm.
    Vector eye, target, up;
    wnd->view()->getCamParams(eye, target, up);
    EXPECT_NEAR(eye.length(), 0.0, 1e-9);
    EXPECT_NEAR(target[2], 1500.0, 1e-9);
    EXPECT_EQ(wnd->view()->getTargetsRadius(), 8.0);
    // Dragging the client area moves the window: only while the button is down.
    const win::LPARAM middle = win::MAKELPARAM(100, 200);
    // The point is in screen coordinates and inside the window, which still stands at (0, 0). With
    // no button down the answer has to be the ordinary client area.
    EXPECT_EQ(win::SendMessage(wnd->m_hWnd, win::WM_NCHITTEST, 0, middle), win::HTCLIENT);
}

TEST_F(ReflectorWindow, EachTargetIsDrawnWhereTheCameraSeesItInItsStatesColour)
{
    const std::vector<Vector> p = {reflVec(-60, -40, 700), reflVec(50, -30, 650), reflVec(0, 50, 750),
                                   reflVec(70, 60, 700)};
    targets(false, p, {0, 1, 2, 1}, 3);
    EXPECT_EQ(wnd->targetCount(), 4);
    EXPECT_EQ(wnd->selectedTarget(), 3);
    EXPECT_EQ(wnd->view()->entities().getEntity(-1), nullptr);  // no tip without the probe
    EXPECT_EQ(wnd->view()->entities().getEntity(-2), nullptr);
    QImage image = shot();
    testsupport::saveScreenshot(image, "states");
    EXPECT_EQ(colourAt(image, p[0]), 0);
    EXPECT_EQ(colourAt(image, p[1]), 1);
    EXPECT_EQ(colourAt(image, p[2]), 2);
    EXPECT_EQ(colourAt(image, p[3]), 4);  // state 1 selected

    // The highlight at the start of a measurement replaces a target within
    // 1 mm of it; a measured point switches it off at the next scene.
    double at[3] = {50.5, -30, 650};
    // The start point is 0.5 mm from p[1], inside the 1 mm limit, so it is target 1 that gives way
    // to the highlight.
    events.coder->onStartMeasure(at);
    deliver(events.last());
    EXPECT_TRUE(wnd->view()->entities().getEntity(65535));
    // The highlight entity exists as soon as the measurement starts, but target 1 is checked only
    // after another targets event has built the scene anew.
    targets(false, p, {0, 1, 2, 1}, 3);
    EXPECT_EQ(wnd->view()->entities().getEntity(1), nullptr);
    image = shot();
    EXPECT_EQ(colourAt(image, p[1]), 6);
    double dir[3] = {0, 0, 1};
    events.coder->onMeasure(at, dir, OAData::ProbeMode(0));
    deliver(events.last());
    targets(false, p, {0, 1, 2, 1}, 3);
    EXPECT_EQ(wnd->view()->entities().getEntity(65535), nullptr);
    EXPECT_EQ(colourAt(shot(), p[1]), 1);
}

// Measured points stream while the probe is seen: only the one that ends a
// measurement switches the highlight off (and says so in the log).
TEST_F(ReflectorWindow, OnlyThePointThatEndsAMeasurementSwitchesTheHighlightOff)
{
    testsupport::LogCapture log("Trovix");
    double at[3] = {0, 0, 700}, dir[3] = {0, 0, 1};
    const auto points = [&](int n) {
        for (int k = 0; k < n; ++k) {
            events.coder->onMeasure(at, dir, OAData::ProbeMode(0));
            deliver(events.last());
        }
    };
    // No measurement has been started yet, so these points must leave no PopOff line in the log.
    points(15);
    EXPECT_EQ(log.count("ReflectorWnd : PopOff"), 0);
    events.coder->onStartMeasure(at);
    deliver(events.last());
    EXPECT_TRUE(wnd->highlightShown());
    // A single point after the start is enough to switch the highlight off, as the previous test
    // shows. The rest of the fifteen must not log it a second time.
    points(15);
    EXPECT_FALSE(wnd->highlightShown());
    EXPECT_EQ(log.count("ReflectorWnd : PopOn"), 1);
    EXPECT_EQ(log.count("ReflectorWnd : PopOff"), 1);
}

TEST_F(ReflectorWindow, TheSelectionFollowsTheServerAndABadIndexOrMissingStateIsMended)
{
    const std::vector<Vector> p = {reflVec(-60, 0, 700), reflVec(0, 0, 700), reflVec(60, 0, 700)};
    targets(false, p, {0, 0, 0}, 1);
    EXPECT_EQ(wnd->selectedTarget(), 1);
    EXPECT_NEAR(wnd->selectedPosition()[0], 0.0, 1e-9);
    // -1: no selection, the previous position kept.
    targets(false, p, {0, 0, 0}, -1);
    // Only the index is cleared: the position still reads z = 700 from the target selected before.
    EXPECT_EQ(wnd->selectedTarget(), -1);
    EXPECT_NEAR(wnd->selectedPosition()[2], 700.0, 1e-9);
    // An index beyond the list: none selected, nothing read past it.
    targets(false, p, {2, 2, 2}, 7);
    EXPECT_EQ(wnd->selectedTarget(), -1);
    EXPECT_EQ(colourAt(shot(), p[2]), 2);
    // Fewer states than positions (the server's coder never sends it): 0.
    double t[3] = {0, 0, 700}, d[3] = {0, 0, 1};
    // The receiver is called directly, past the coder, to reach it with three positions and two
    // states. The third target must then get state 0 and be drawn white.
    receiver->onTargets(false, t, d, p, {2, 2}, 0);
    ASSERT_EQ(wnd->targets().size(), 3u);
    EXPECT_EQ(wnd->targets().at(2).second, 0);
    EXPECT_EQ(wnd->selectedTarget(), 0);
    EXPECT_EQ(colourAt(shot(), p[2]), 0);
}

TEST_F(ReflectorWindow, AVisibleProbeShowsItsTip)
{
    const double tip[3] = {10, 20, 800};
    targets(true, {reflVec(0, 0, 700)}, {0}, -1, tip);
    // The cast gives null both when there is no entity -1 and when it is something other than a
    // sphere, so the check below covers both.
    auto* sphere = dynamic_cast<GLSphere*>(wnd->view()->entities().getEntity(-1));
    ASSERT_NE(sphere, nullptr);
    double x, y, z;
    sphere->getPos(x, y, z);
    EXPECT_EQ((std::array<double, 3>{x, y, z}), (std::array<double, 3>{10, 20, 800}));
    EXPECT_TRUE(wnd->view()->entities().getEntity(-2));
}

TEST_F(ReflectorWindow, ErrorsFlashTheViewOrShowTheirText)
{
    const std::vector<Vector> p = {reflVec(0, 0, 700)};
    targets(false, p, {0}, -1);
    const auto flashed = [&] {
        const QImage image = shot();
        // The pixel at the middle of the bottom edge is far from the target, which lies on the
        // line of sight and so at the centre of the view.
        const QRgb low = image.pixel(image.width() / 2, image.height() - 1);
        // Red has to outweigh green clearly: (200, 30, 30) passes as 200 > 80, while a grey (100,
        // 100, 100) fails as 100 < 220. The 20 keeps nearly black pixels from counting.
        return qRed(low) > 2 * qGreen(low) + 20;
    };
    EXPECT_FALSE(flashed());
    for (int error : {2, 3}) {
        SCOPED_TRACE(error);
        double at[3] = {0, 0, 700};
        // The highlight is switched on first, so that its absence after the error and the next
        // scene proves something.
        events.coder->onStartMeasure(at);
        deliver(events.last());
        events.coder->onError(static_cast<ReflectorData::Error>(error));
        deliver(events.last());
        std::vector<bool> seen;
        // Each call grabs a fresh paint: the first five are tinted and the last two are plain
        // again. The second error must give the full five once more.
        for (int k = 0; k < 7; ++k) seen.push_back(flashed());
        EXPECT_EQ(seen, (std::vector<bool>{true, true, true, true, true, false, false}));
        targets(false, p, {0}, -1);
        EXPECT_EQ(wnd->view()->entities().getEntity(65535), nullptr);  // switched off
    }
    // 1 shows its text; 0 and 4 change nothing.
    h.messages.clear();
    // The silent errors come first, so a message from either would show up as an extra entry
    // beside the one expected.
    for (int error : {0, 4, 1}) {
        events.coder->onError(static_cast<ReflectorData::Error>(error));
        deliver(events.last());
    }
    EXPECT_EQ(h.messages, std::vector<std::string>{korvotest::korvoText(221)});
    EXPECT_FALSE(flashed());
    // A measured point without a start: nothing visible changes.
    double at[3] = {0, 0, 700}, dir[3] = {0, 0, 1};
    events.coder->onMeasure(at, dir, OAData::ProbeMode(0));
    deliver(events.last());
    EXPECT_EQ(colourAt(shot(), p[0]), 0);
}

TEST_F(ReflectorWindow, AClickSelectsADoubleClickAsksForTheMeasureAndCloseForProbes)
{
    const std::vector<Vector> p = {reflVec(-60.123456, 10, 700), reflVec(40, -20.5, 650)};
    targets(false, p, {0, 0}, -1);
    shot();
    testsupport::InputDriver input;
    const win::HWND view = wnd->view()->getHWnd();
    input.click(view, projectInView(*wnd->view(), p[1]));
    testsupport::settleGui();
    EXPECT_EQ(wnd->selectedTarget(), 1);
    EXPECT_NEAR(wnd->selectedPosition()[1], -20.5, 1e-9);
    // A single click selects inside the window only and sends no request 160.
    EXPECT_TRUE(sent(160).empty());
    // A pick that is no sphere: ignored.
    wnd->selectTarget(12345);
    wnd->onTargetAction(12345);
    EXPECT_EQ(wnd->selectedTarget(), 1);
    input.doubleClick(view, projectInView(*wnd->view(), p[0]));
    testsupport::settleGui();
    EXPECT_EQ(wnd->selectedTarget(), 0);
    // The request carries the target's position with five decimals, so -60.123456 is sent rounded
    // as -60.12346.
    EXPECT_EQ(sent(160), (std::vector<PacketValue>{{160, {"-60.12346", "10.00000", "700.00000"}}}));
    // Closing asks for probe measuring each time; the window stays.
    wnd->SendMessage(WM_CLOSE);
    wnd->SendMessage(WM_CLOSE);
    EXPECT_EQ(sent(3), (std::vector<PacketValue>{{3, {"0"}}, {3, {"0"}}}));
    EXPECT_TRUE(wnd->IsWindowVisible());
}

TEST_F(ReflectorWindow, TheEndStoresTheRectangleWhichTheNextWindowTakes)
{
    wnd->SetWindowPos(nullptr, 120, 80, 420, 470, SWP_NOZORDER);
    // The handle is kept because wnd must not be followed after the window is destroyed, while
    // IsWindow can still be asked about the handle.
    const win::HWND hwnd = wnd->m_hWnd;
    wnd = nullptr;
    // The fixture lets go of its share first; otherwise the receiver, and the window with it,
    // would outlive the end of the mode.
    receiver.reset();
    deliver(9, {"7", "4"});
    EXPECT_FALSE(ctrl->reflectorCoder());
    EXPECT_FALSE(win::IsWindow(hwnd));
    int x = 0, y = 0, w = 0, hgt = 0;
    ASSERT_TRUE(theApp.settingsStore()->windowRect("ReflectorWnd", x, y, w, hgt));
    EXPECT_EQ((std::array<int, 4>{x, y, w, hgt}), (std::array<int, 4>{120, 80, 420, 470}));
    deliver(9, {"7", "0"});
    ASSERT_TRUE(ctrl->reflectorCoder());
    const auto next = boost::dynamic_pointer_cast<OspReflectorToUCB>(ctrl->reflectorCoder()->getCB());
    ASSERT_TRUE(next);
    const win::RECT r = korvotest::windowRectOf(next->window()->m_hWnd);
    // The store holds position and size, the window rectangle its edges: 120 + 420 = 540 and 80 +
    // 470 = 550.
    EXPECT_EQ((std::array<long, 4>{r.left, r.top, r.right, r.bottom}), (std::array<long, 4>{120, 80, 540, 550}));
    // A rectangle stored off the work area comes back at (0, 0) with its size.
    theApp.settingsStore()->setWindowRect("ReflectorWnd", 5000, 4000, 420, 470);
    deliver(9, {"7", "4"});
    // Ending the mode can store a window's own rectangle over the one just set, so the far-off one
    // is written again before the next window reads it.
    theApp.settingsStore()->setWindowRect("ReflectorWnd", 5000, 4000, 420, 470);
    deliver(9, {"7", "0"});
    const auto third = boost::dynamic_pointer_cast<OspReflectorToUCB>(ctrl->reflectorCoder()->getCB());
    ASSERT_TRUE(third);
    const win::RECT t = korvotest::windowRectOf(third->window()->m_hWnd);
    EXPECT_EQ((std::array<long, 4>{t.left, t.top, t.right, t.bottom}), (std::array<long, 4>{0, 0, 420, 470}));
}

TEST_F(ReflectorWindow, TheWindowMatchesItsReferenceImage)
{
    const std::vector<Vector> p = {reflVec(-60, -40, 700), reflVec(50, -30, 650), reflVec(0, 50, 750),
                                   reflVec(70, 60, 700)};
    targets(false, p, {0, 1, 2, 0}, 3);
    // This point is more than 1 mm from every target, so the highlight appears beside the four
    // spheres and replaces none.
    double at[3] = {-20, 20, 700};
    events.coder->onStartMeasure(at);
    deliver(events.last());
    wnd->view()->invalidate();
    const QImage image = testsupport::grabWindow(wnd->m_hWnd);
    // One percent of the pixels goes into the tolerance: 1800 for an image of 400 by 450.
    testsupport::expectMatchesReference(image, "ReflectorWnd",
                                        testsupport::ImageTolerance{image.width() * image.height() / 100, 24});
    EXPECT_LE(testsupport::referenceMeanDifference(image, "ReflectorWnd"), 2.0);
}

}  // namespace
