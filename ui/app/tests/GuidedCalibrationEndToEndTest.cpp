// The guided stereo calibration against a real Brevd on the default
// trajectory: the server confirms mode 3, the guided window covers the work
// area, its resume click brings the server's measures to both scale-bar
// views and the guide, and abort brings measuring back.
#include <gtest/gtest.h>

#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "platform/gl/WindowFrame.h"
#include "support/lang/TxtData.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CalibTxGuide3DView.h"
#include "ui/app/OspGui/CalibTxWnd.h"
#include "ui/app/OspGui/DXSBView.h"
#include "ui/app/OspStereoCalibToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/spaceview/Box.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"

namespace guidedcalibe2e {

// Polls the condition while pumping window messages on this thread, so the windows under test keep
// working during the wait. The 30 seconds are an upper bound, not a fixed delay.
bool within30s(const std::function<bool()>& done) { return win::pumpMessagesUntil(done, std::chrono::seconds(30)); }

std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

// Asks for the stereo calibration until the server accepts it.
bool askStereoCalibration(OSPCtrl& ctrl)
{
    // The request is tied to a check of the controller's current action, so having sent it is not
    // enough: the action must have become StereoCalib.
    return korvotest::askUntilStarted(OAData::StereoCalib, [&] { ctrl.onAction(OAData::StereoCalib); },
                                      [&] { return ctrl.currentAction() == OAData::StereoCalib; });
}

// The colour of a view's frame where its camera and projection put a scene
// point (the right-handed scene is drawn mirrored in x).
std::array<int, 3> colourAt(DXSBView& view, const v3ddx::Vec3D& p)
{
    // Painting comes first, so that the pixels and the two transforms read below belong to the
    // same, current scene.
    view.msgProc(win::WM_PAINT, 0, 0);
    const auto frame = wingl::windowFrame(view.getHwnd());
    // No real channel is negative, so -1 marks a missing frame or a point outside it, and the
    // caller's brightness checks then fail.
    if (!frame) return {-1, -1, -1};
    D3DMATRIX v{}, proj{};
    view.device()->GetTransform(D3DTS_VIEW, &v);
    view.device()->GetTransform(D3DTS_PROJECTION, &proj);
    // A scene point (10, 20, 30) enters as (-10, 20, 30, 1), matching the mirrored drawing.
    const double in[4] = {-p.x, p.y, p.z, 1};
    double a[4] = {}, b[4] = {};
    // Direct3D multiplies a row vector by the matrix, so the sum runs over rows, and view must be
    // applied before projection.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) a[c] += in[r] * v.m[r][c];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) b[c] += a[r] * proj.m[r][c];
    // Dividing by w gives -1 to 1, which is scaled to pixels. With a width of 800, 0.5 becomes 1.5
    // / 2 * 800 = 600. The y axis is flipped because pixel rows count downwards.
    const int x = static_cast<int>((b[0] / b[3] + 1) / 2 * frame->width);
    const int y = static_cast<int>((1 - b[1] / b[3]) / 2 * frame->height);
    if (x < 0 || y < 0 || x >= frame->width || y >= frame->height) return {-1, -1, -1};
    const std::uint32_t px = frame->pixel(x, y);
    // Red sits in the lowest byte: 0x000000FF yields {255, 0, 0}.
    return {int(px & 0xFF), int((px >> 8) & 0xFF), int((px >> 16) & 0xFF)};
}

// The phases build on each other: start, calibrate, resume, suspend, abort. ASSERT guards what
// later steps dereference or wait for, while EXPECT lets the run go on.
TEST(GuidedCalibrationEndToEnd, TheServersMeasuresReachTheGuidedWindowAndAbortBringsMeasuringBack)
{
    korvotest::FixedDesktop desktop;
    testsupport::InputDriver input;
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    sim.treeOptions = {"--stereo-calibration", "guided"};
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(korvotest::startMeasuring(h));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    ctrl->setProbeStatus(13);
    // Shown beforehand so that its hiding during calibration and its return after the abort can
    // both be observed.
    ctrl->showDetectionWindow(true);

    ASSERT_TRUE(askStereoCalibration(*ctrl)) << ::testing::PrintToString(h.messages);
    boost::shared_ptr<OspStereoCalibToUCB> receiver =
        boost::dynamic_pointer_cast<OspStereoCalibToUCB>(ctrl->stereoCalibCoder()->getCB());
    ASSERT_TRUE(receiver);
    ASSERT_TRUE(within30s([&] { return receiver->guidedWindow() != nullptr; })) << ::testing::PrintToString(h.messages);
    CalibTxWnd* wnd = receiver->guidedWindow().get();
    // The handle is kept apart from the window object because it is still queried after the object
    // pointer has been dropped.
    const win::HWND hwnd = wnd->hwnd();
    EXPECT_FALSE(receiver->freeVolumeWindow());
    EXPECT_EQ(std::count(h.messages.begin(), h.messages.end(), text(303)), 0);
    EXPECT_TRUE(win::IsWindowVisible(hwnd));
    const win::RECT r = korvotest::windowRectOf(hwnd);
    EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int, 4>{0, 0, 1920, 1040}));
    EXPECT_FALSE(ctrl->isDetectionWindowVisible());
    EXPECT_FALSE(win::IsWindowVisible(ctrl->mainWindow()->m_hWnd));
    // The control may not exist yet while polling, hence the null check before its text is read.
    ASSERT_TRUE(within30s([&] { return wnd->value1() && wnd->value1()->GetText() == "SIMBAR"; }));
    char info[64];
    // The trailing space separates number and text: 1.5 would give "1.50 " followed by text 158.
    std::snprintf(info, sizeof info, "%.2f ", simdefault::kGuidedInfoValue);
    EXPECT_TRUE(within30s([&] { return wnd->value2()->GetText() == info + text(158); }))
        << wnd->value2()->GetText();
    ASSERT_TRUE(wnd->xyView() && wnd->xzView() && wnd->guideView());
    EXPECT_TRUE(wnd->guideView()->mesh(4)->isCreated());

    // Resume: the server's measures stream in, on the first brick pair of
    // the trajectory (the scene holds no bar: both ends outside, red).
    ASSERT_TRUE(wnd->button(CalibTxWnd::resumeId));
    korvotest::clickControl(input, wnd->button(CalibTxWnd::resumeId)->GetHandle());
    // The button lookup yields null for a button not in the current set, so the suspend button's
    // appearance shows that the sets were swapped.
    ASSERT_TRUE(within30s([&] { return wnd->button(CalibTxWnd::suspendId) != nullptr; }));
    EXPECT_EQ(wnd->message()->GetText(), text(14));
    ASSERT_TRUE(within30s([&] { return wnd->measures() >= 2; }));
    for (DXSBView* view : {wnd->xyView(), wnd->xzView()}) {
        SCOPED_TRACE(view->plane());
        for (int id : {DXSBView::wire1Id, DXSBView::wire2Id}) {
            // The cast does no type check and relies on the wire ids holding boxes. A null entity
            // stays null and is caught by the assertion.
            auto* brick = static_cast<v3ddx::Box*>(view->entity(id));
            ASSERT_TRUE(brick) << id;
            const simdefault::TrajectoryTarget& first = simdefault::kGuidedTargets[0];
            const int* centre = id == DXSBView::wire1Id ? first.box1 : first.box2;
            EXPECT_EQ(brick->getXEdgeLength(), first.edge);
            EXPECT_EQ(brick->getPose().org().x, centre[0]);
            EXPECT_EQ(brick->getPose().org().z, centre[2]);
            unsigned char red, green, blue;
            brick->getColor(red, green, blue);
            EXPECT_EQ((std::array<int, 3>{red, green, blue}), (std::array<int, 3>{255, 0, 0}));
            const std::array<int, 3> c = colourAt(*view, brick->getPose().org());
            // The entity's own colour is compared exactly, but the drawn pixel only needs to be
            // clearly red: (150, 60, 60) passes, grey (150, 150, 150) fails the two margin checks
            // below.
            EXPECT_GT(c[0], 100) << c[0] << " " << c[1] << " " << c[2];
            EXPECT_GT(c[0], c[1] + 40) << c[0] << " " << c[1] << " " << c[2];
            EXPECT_GT(c[0], c[2] + 40) << c[0] << " " << c[1] << " " << c[2];
        }
        EXPECT_FALSE(view->entity(DXSBView::rodId));
    }
    EXPECT_EQ(wnd->guideView()->step(), 1);
    EXPECT_TRUE(wnd->guideView()->isTurning());
    // A copy of the camera position before waiting. Moving more than one unit away from it proves
    // that the view really turns, beyond the flag checked above.
    const v3ddx::Vec3D before = wnd->guideView()->getCamParams().getPos();
    EXPECT_TRUE(within30s([&] {
        const v3ddx::Vec3D now = wnd->guideView()->getCamParams().getPos();
        return (now - before).length() > 1;
    }));

    // Suspend: the suspended set.
    korvotest::clickControl(input, wnd->button(CalibTxWnd::suspendId)->GetHandle());
    ASSERT_TRUE(within30s([&] { return wnd->button(CalibTxWnd::resumeId) != nullptr; }));
    EXPECT_EQ(wnd->message()->GetText(), text(15));

    // Abort: the server ends the action, the window goes, measuring is back.
    win::SendMessage(hwnd, win::WM_COMMAND, CalibTxWnd::abortId,
                     reinterpret_cast<win::LPARAM>(wnd->button(CalibTxWnd::abortId)->GetHandle()));
    // The test's own reference to the receiver is released before waiting for the window to go, so
    // it cannot prolong the receiver's life. The raw window pointer must not be used from here on.
    receiver.reset();
    wnd = nullptr;
    ASSERT_TRUE(within30s([&] { return ctrl->currentAction() != OAData::StereoCalib; }));
    EXPECT_TRUE(within30s([&] { return !win::IsWindow(hwnd); }));
    EXPECT_TRUE(ctrl->isDetectionWindowVisible());
    // Leaving the calibration may end in an action other than Measure, so measuring is requested
    // only when it is not already running.
    if (ctrl->currentAction() != OAData::Measure) ctrl->onAction(OAData::Measure);
    ASSERT_TRUE(within30s([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }));
    ASSERT_EQ(h.shutdown(), 0);
}

}  // namespace guidedcalibe2e
