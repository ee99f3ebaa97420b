// The guided calibration's scale-bar views (bricks, rod, held bricks, the
// dazzle symbol) by their pixels at the projected centres, and the guide
// view's turning on the manual clock and by hand.
#include <gtest/gtest.h>

#include <QImage>
#include <boost/filesystem.hpp>
#include <cmath>

#include "platform/gl/WindowFrame.h"
#include "platform/mfc/Windows.h"
#include "platform/timekeep/Clock.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimServerTree.h"
#include "ui/app/OspGui/CalibTxGuide3DView.h"
#include "ui/app/OspGui/DXSBView.h"
#include "ui/app/OspGui/DazzleSymbol.h"
#include "ui/components/spaceview/Box.h"
#include "ui/components/spaceview/XMesh.h"

namespace guidedviewtest {

// The size of the view under test; project() turns normalised coordinates into pixels with the
// same numbers.
constexpr int kViewW = 400, kViewH = 300;

Vector v3(double x, double y, double z)
{
    Vector v(3, Vector::ZERO);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// The widened volume of a guided calibration window.
const v3ddx::Vec3D kLo(-1000, -800, -300), kHi(1000, 800, 3100);

struct Rgb {
    int r, g, b;
};

// The frame's pixels hold red in the lowest byte, then green, then blue: 0x000000FF gives {255, 0,
// 0}.
Rgb rgbOf(std::uint32_t p) { return {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)}; }

// The colour tests ask for a clear lead of 60 over the other channels instead of exact values,
// which leaves room for shading.
bool isGreen(Rgb c) { return c.g > 100 && c.g > c.r + 60 && c.g > c.b + 60; }
bool isRed(Rgb c) { return c.r > 100 && c.r > c.g + 60 && c.r > c.b + 60; }
// Orange needs some green, but less than half of the red: 255, 64, 0 passes, while a pure red
// fails for want of green.
bool isOrange(Rgb c) { return c.r > 100 && c.g > 15 && c.g < c.r * 0.5 && c.b < 30; }

// A scale-bar view on a parent of its own, painted on demand.
class GuidedSBView : public ::testing::Test {
protected:
    // Opens a view on the widened volume; plane 0 shows x and y, plane 2 x and z. The view fills
    // its parent, so client pixels and view pixels are the same.
    std::unique_ptr<DXSBView> open(int plane)
    {
        auto v = std::make_unique<DXSBView>(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE,
                                            win::RECT{0, 0, kViewW, kViewH});
        v->initVolume(kLo, kHi, plane);
        return v;
    }
    std::shared_ptr<const wingl::Frame> paint(DXSBView& v)
    {
        // WM_PAINT is handed straight to the view, so the frame is drawn before the call returns
        // and no message loop is needed.
        v.msgProc(win::WM_PAINT, 0, 0);
        return wingl::windowFrame(v.getHwnd());
    }
    // The pixel where the view's camera and projection put a scene point
    // (the right-handed scene is drawn mirrored in x).
    static win::POINT project(DXSBView& v, const Vector& p)
    {
        // The matrices are read from the device as the last painting left them, so paint() has to
        // come before project().
        D3DMATRIX view{}, proj{};
        v.device()->GetTransform(D3DTS_VIEW, &view);
        v.device()->GetTransform(D3DTS_PROJECTION, &proj);
        const double in[4] = {-p[0], p[1], p[2], 1};
        double a[4] = {}, b[4] = {};
        // Direct3D multiplies a row vector by the matrix, hence the sum over the rows for each
        // column; first the view, then the projection.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) a[c] += in[r] * view.m[r][c];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) b[c] += a[r] * proj.m[r][c];
        // Division by the fourth component gives -1 to 1, which is mapped to pixels with y turned
        // downwards: (0, 0) lands on (200, 150).
        return {static_cast<int>((b[0] / b[3] + 1) / 2 * kViewW), static_cast<int>((1 - b[1] / b[3]) / 2 * kViewH)};
    }
    static Rgb at(const wingl::Frame& f, win::POINT p) { return rgbOf(f.pixel(p.x, p.y)); }
    // A measure of two 200 mm bricks, opaque (percent 161), not held.
    void measure(DXSBView& v, bool detected, bool in1, const Vector& b1, bool in2, const Vector& b2,
                 unsigned percent = 161, bool dazzled = false, const Vector& a = v3(-500, 0, 2000),
                 const Vector& d = v3(500, 0, 2000))
    {
        // The held flag is false here; the same two bricks fill the held arguments. The ends a and
        // d are each passed twice for the four corners.
        v.OnNewMeasure(detected, percent, in1, b1, 200, in2, b2, 200, a, a, d, d, dazzled, false, b1, 200, b2, 200);
    }

    testsupport::HandlerWindow parent{kViewW, kViewH};
};

TEST_F(GuidedSBView, ABrickIsGreenInsideAndRedOutsideAtItsProjectedCentreInBothPlanes)
{
    for (int plane : {0, 2}) {
        SCOPED_TRACE(plane);
        auto view = open(plane);
        // The centres differ in x, y and z, so the bricks stay apart in both planes and neither
        // covers the other's centre.
        const Vector b1 = v3(-500, -300, 1400), b2 = v3(500, 300, 2400);
        // Without a detection there is no rod that could be drawn across the bricks.
        measure(*view, false, true, b1, false, b2);
        const auto frame = paint(*view);
        ASSERT_TRUE(frame);
        testsupport::saveScreenshot(testsupport::grabWindow(view->getHwnd()), "plane" + std::to_string(plane));
        EXPECT_TRUE(isGreen(at(*frame, project(*view, b1))));
        EXPECT_TRUE(isRed(at(*frame, project(*view, b2))));
        // The two ends swap: the colours follow.
        measure(*view, false, false, b1, true, b2);
        const auto swapped = paint(*view);
        EXPECT_TRUE(isRed(at(*swapped, project(*view, b1))));
        EXPECT_TRUE(isGreen(at(*swapped, project(*view, b2))));
    }
}

TEST_F(GuidedSBView, CoincidentBricksWithOneEndInsideAreOrange)
{
    struct Case {
        int plane;
        Vector b1, b2;
        bool in1, in2;
        bool orange;
    };
    // Plane 0 compares x and y, plane 2 x and z.
    const std::vector<Case> cases = {
        {0, v3(0, 0, 1400), v3(0, 0, 2400), true, false, true},
        {2, v3(0, -300, 2000), v3(0, 300, 2000), false, true, true},
        {2, v3(0, 0, 1400), v3(0, 0, 2400), true, false, false},
        {0, v3(0, 0, 1400), v3(0, 0, 2400), true, true, false},
    };
    // The two bricks coincide when they agree in both axes the plane shows. In the first case x
    // and y are 0 for both, and z, 1400 against 2400, does not count. Plane 2 does compare z, so
    // the third case, with the same bricks, is not orange. With both ends inside it is not orange
    // either.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        auto view = open(c.plane);
        measure(*view, false, c.in1, c.b1, c.in2, c.b2);
        unsigned char r, g, b;
        for (int id : {DXSBView::wire1Id, DXSBView::wire2Id}) {
            view->entity(id)->getColor(r, g, b);
            if (c.orange)
                EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 64, 0})) << id;
            else
                EXPECT_NE((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 64, 0})) << id;
        }
        // The entity's colour is exact, but the pixel passes through lighting and blending; the
        // orange cases are therefore also checked as drawn.
        if (c.orange) {
            const auto frame = paint(*view);
            EXPECT_TRUE(isOrange(at(*frame, project(*view, c.b1))));
        }
    }
}

TEST_F(GuidedSBView, TheFilledBricksAlphaAndIdsFollowThePercentAndTheDepth)
{
    auto view = open(0);
    // Up to 160 the alpha is 160 minus the percent: 0 gives 160, 100 gives 60, 160 gives 0. Above
    // that, at 161, the brick is opaque, which is why measure() uses it as its default.
    for (const auto& r : std::vector<std::pair<unsigned, int>>{{0, 160}, {160, 0}, {161, 255}, {100, 60}}) {
        measure(*view, false, true, v3(0, 0, 1400), true, v3(0, 0, 2400), r.first);
        EXPECT_EQ(view->entity(DXSBView::fillA)->getAlpha(), r.second) << r.first;
        // The wires stay opaque whatever the percent, so a brick remains visible when its filling
        // has faded out.
        EXPECT_EQ(view->entity(DXSBView::wire1Id)->getAlpha(), 255);
    }
    // Plane 0 looks from beyond the far end: the nearer brick 2 (z 1400)
    // would be drawn first; the farther one gets id 2.
    measure(*view, false, true, v3(0, 0, 2400), false, v3(0, 0, 1400));
    const auto* fill2 = static_cast<v3ddx::Box*>(view->entity(DXSBView::fillA));
    // Brick 2, at z 1400, is the farther one and so takes the first filled id, although it was
    // passed second.
    EXPECT_EQ(fill2->getPose().org().z, 1400);
    auto top = open(2);
    measure(*top, false, true, v3(0, -300, 2000), false, v3(0, 300, 2000));
    // In the top view the depth is y: the brick at y 300 counts as farther than the one at -300.
    EXPECT_EQ(static_cast<v3ddx::Box*>(top->entity(DXSBView::fillA))->getPose().org().y, 300);
    // Bricks of no or a negative edge: boxes of that edge, drawn without harm.
    top->OnNewMeasure(false, 0, true, v3(0, 0, 2000), 0, false, v3(0, 0, 2400), -100, v3(0, 0, 0), v3(0, 0, 0),
                      v3(0, 0, 0), v3(0, 0, 0), false, false, v3(0, 0, 0), 0, v3(0, 0, 0), 0);
    // The edge is kept as given, 0 or -100, and not clamped.
    EXPECT_EQ(static_cast<v3ddx::Box*>(top->entity(DXSBView::wire1Id))->getXEdgeLength(), 0);
    EXPECT_EQ(static_cast<v3ddx::Box*>(top->entity(DXSBView::wire2Id))->getXEdgeLength(), -100);
    EXPECT_TRUE(paint(*top));
}

TEST_F(GuidedSBView, TheRodNeedsADetectionAndTwoDistinctEnds)
{
    auto view = open(2);
    // Detected, with the default ends 1000 apart, so there is a direction to lay the rod along.
    measure(*view, true, true, v3(-500, 0, 2000), true, v3(500, 0, 2000));
    auto* rod = view->entity(DXSBView::rodId);
    ASSERT_TRUE(rod);
    paint(*view);
    // Without detection: no rod, the bricks still there.
    measure(*view, false, true, v3(-500, 0, 2000), true, v3(500, 0, 2000));
    EXPECT_FALSE(view->entity(DXSBView::rodId));
    EXPECT_TRUE(view->entity(DXSBView::fillA) && view->entity(DXSBView::fillB));
    // Coincident ends: no direction, no rod (and nothing not a number drawn).
    measure(*view, true, true, v3(-500, 0, 2000), true, v3(500, 0, 2000), 161, false, v3(0, 0, 2000), v3(0, 0, 2000));
    EXPECT_FALSE(view->entity(DXSBView::rodId));
    EXPECT_TRUE(view->entity(DXSBView::wire1Id) && view->entity(DXSBView::wire2Id));
    EXPECT_TRUE(paint(*view));
    // The held bricks in grey, the reset keeps only the head.
    view->OnNewMeasure(false, 0, true, v3(0, 0, 2000), 200, true, v3(0, 0, 2400), 200, v3(0, 0, 0), v3(0, 0, 0),
                       v3(0, 0, 0), v3(0, 0, 0), false, true, v3(300, 0, 2000), 150, v3(300, 0, 2400), 150);
    // The loop relies on the held ids being consecutive, and the alpha check on their parity: odd
    // ones are translucent at 150, even ones opaque. Renumbering the constants would break it.
    for (int id = DXSBView::heldFill1; id <= DXSBView::heldWire2; ++id) {
        ASSERT_TRUE(view->entity(id)) << id;
        unsigned char r, g, b;
        view->entity(id)->getColor(r, g, b);
        EXPECT_EQ(r, 192);
        EXPECT_EQ(view->entity(id)->getAlpha(), id % 2 ? 150 : 255);
    }
    view->OnReset();
    // Ids 1 to 10 belong to the measure and must all be gone; the head is outside that range and
    // stays.
    for (int id = 1; id <= 10; ++id) EXPECT_FALSE(view->entity(id)) << id;
    EXPECT_TRUE(view->entity(DXSBView::headId));
}

TEST_F(GuidedSBView, TheDazzleSymbolShowsInTheTopViewOnly)
{
    auto front = open(0);
    measure(*front, false, true, v3(0, 0, 1400), true, v3(0, 0, 2400), 161, true);
    EXPECT_FALSE(front->entity(DXSBView::dazzleId));
    auto top = open(2);
    // The bricks are moved to x 400 so that they do not lie under the symbol's centre, which is
    // sampled below.
    measure(*top, false, true, v3(400, 0, 1400), true, v3(400, 0, 2400), 161, true);
    auto* symbol = static_cast<DazzleSymbol*>(top->entity(DXSBView::dazzleId));
    ASSERT_TRUE(symbol);
    // Its centre: the target moved by 500 - half the volume in x and z.
    const v3ddx::Vec3D o = symbol->getPose().org();
    // In numbers: x is 0 - 1000 + 500 = -500, and z is 1400 - 1700 + 500 = 200, a corner of the
    // volume moved inwards by 500.
    EXPECT_DOUBLE_EQ(o.x, 0 - 1000 + 500);
    EXPECT_DOUBLE_EQ(o.z, (kLo.z + kHi.z) / 2 - (kHi.z - kLo.z) / 2 + 500);
    const auto frame = paint(*top);
    testsupport::saveScreenshot(testsupport::grabWindow(top->getHwnd()), "dazzled");
    const Rgb centre = at(*frame, project(*top, v3(o.x, o.y, o.z)));
    EXPECT_GT(centre.r, 150);
    EXPECT_GT(centre.g, 150);
    EXPECT_LT(centre.b, 40);
    // Between 0.7 r and r: dark red where a tooth stands (angle 0 is a tip).
    const Rgb ring = at(*frame, project(*top, v3(o.x + 0.9 * 450, o.y, o.z)));
    // The sample lies 405 from the centre, between the disc's edge at 315 and the tips at 450, so
    // only a tooth can colour it.
    EXPECT_GT(ring.r, 120);
    EXPECT_LT(ring.g, 40);
    // 32 triangles form the ring and 32 the disc.
    EXPECT_EQ(symbol->triangleCount(), 64);
}

TEST(GuidedDazzleSymbol, ItsVerticesFollowTheRingAndDiscFormulas)
{
    DazzleSymbol::Vertex v[3 * DazzleSymbol::kTriangles];
    DazzleSymbol::vertices(450.0, v);
    // u is a sixty-fourth of a full turn, so 64 u lead back to the start.
    const double u = M_PI / 32, r = 450.0;
    const auto expectAt = [&](const DazzleSymbol::Vertex& p, double rho, double theta, D3DCOLOR colour) {
        EXPECT_NEAR(p.x, rho * std::cos(theta), 1e-3);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_NEAR(p.z, rho * std::sin(theta), 1e-3);
        EXPECT_EQ(p.colour, colour);
    };
    // Triangle k starts at 6k u. Modulo 64 the 32 values of 6k hit each even number once, so
    // sectors of 2 u close the circle without gap or overlap, though not in order.
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        // The tip leans to alternate sides. For k = 0 it is at 0, above the first base corner; for
        // k = 1 it is at 2 * (1 + 3) = 8 u, above the second, as the base runs from 6 u to 8 u.
        expectAt(v[3 * k], r, 2 * ((3 * k) % 2 + 3 * k) * u, DazzleSymbol::kRingColour);
        expectAt(v[3 * k + 1], 0.7 * r, 6 * k * u, DazzleSymbol::kRingColour);
        expectAt(v[3 * k + 2], 0.7 * r, (6 * k + 2) * u, DazzleSymbol::kRingColour);
        expectAt(v[96 + 3 * k], 0, 0, DazzleSymbol::kDiscColour);
        // The extra 192 u are three full turns and leave the direction unchanged. The disc's
        // triangles follow the ring's 96 vertices and take their two rim corners in the opposite
        // order.
        expectAt(v[96 + 3 * k + 1], 0.7 * r, (192 + 6 * k + 2) * u, DazzleSymbol::kDiscColour);
        expectAt(v[96 + 3 * k + 2], 0.7 * r, (192 + 6 * k) * u, DazzleSymbol::kDiscColour);
    }
    // The colours are ARGB: opaque dark red for the ring and opaque dark yellow for the disc.
    EXPECT_EQ(DazzleSymbol::kRingColour, 0xFFC00000u);
    EXPECT_EQ(DazzleSymbol::kDiscColour, 0xFFC0C000u);
}

// ---- the guide view ----

class GuidedGuideView : public ::testing::Test {
protected:
    GuidedGuideView()
    {
        // The meshes must be in the folder before the view is made, as it gets the folder in its
        // constructor and the first test expects them loaded right after.
        simdefault::installGuideMeshes(dir.path.string());
        view = std::make_unique<CalibTxGuide3DView>(parent.hwnd(), win::WS_CHILD, win::RECT{0, 0, 320, 120},
                                                    dir.path.string());
    }
    v3ddx::Vec3D pos() const { return view->getCamParams().getPos(); }
    static void expectNear(const v3ddx::Vec3D& a, const v3ddx::Vec3D& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-6);
        EXPECT_NEAR(a.y, b.y, 1e-6);
        EXPECT_NEAR(a.z, b.z, 1e-6);
    }

    // The clock is declared first and the view last, so the view is built on a manual clock and
    // destroyed before the parent window, the folder and the clock.
    timekeep::ManualClock clock;
    testsupport::TempDir dir;
    testsupport::HandlerWindow parent{320, 120};
    std::unique_ptr<CalibTxGuide3DView> view;
};

TEST_F(GuidedGuideView, TheCameraCirclesOnceAPeriodAndAStopWaitsForTheNextTurn)
{
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(view->mesh(i)->isCreated()) << i;
    // The resting place, straight in front of the bar at a distance of 1200.
    expectNear(pos(), {0, -500, -1200});
    view->setStep(1);
    // One turn takes 5000 ms. It starts a quarter away from the resting place, at x -1200, so
    // after 1250 ms the camera passes the front.
    view->startAnimation(5000.0);
    EXPECT_TRUE(view->isTurning());
    expectNear(pos(), {-1200, -500, 0});
    clock.advance(1250);
    view->animate();
    expectNear(pos(), {0, -500, -1200});
    // A stop asked mid-turn: the turn goes on, the next one stops at rest.
    clock.advance(1250);
    // With false the stop is only noted. Half a turn is done here, so the camera is at x 1200 and
    // goes on.
    view->stopAnimation(false);
    view->animate();
    EXPECT_TRUE(view->isTurning());
    expectNear(pos(), {1200, -500, 0});
    // This makes 4999 ms of the turn; the 2 ms that follow cross its end, and the next animate()
    // stops, clears the request and puts the camera back at rest.
    clock.advance(2499);
    view->animate();
    EXPECT_TRUE(view->isTurning());
    clock.advance(2);
    view->animate();
    EXPECT_FALSE(view->isTurning());
    EXPECT_FALSE(view->stopRequested());
    expectNear(pos(), {0, -500, -1200});
    // The light travels with the camera and must return with it.
    EXPECT_FLOAT_EQ(view->light().Position.z, -1200.0f);
    // Timer ticks at rest change nothing.
    clock.advance(700);
    view->msgProc(win::WM_TIMER, CalibTxGuide3DView::kTimerId, 0);
    expectNear(pos(), {0, -500, -1200});
    // A right click asks the stop too; stopping now stays where it is.
    view->startAnimation(5000.0);
    view->msgProc(win::WM_RBUTTONDOWN, 0, 0);
    EXPECT_TRUE(view->stopRequested());
    // 625 ms are an eighth of the turn, so x and z are both -1200 times the root of one half, the
    // place where stopping now leaves the camera.
    clock.advance(625);
    view->animate();
    view->stopAnimation(true);
    EXPECT_FALSE(view->isTurning());
    const double s = std::sqrt(0.5);
    expectNear(pos(), {-1200 * s, -500, -1200 * s});
}

TEST_F(GuidedGuideView, ALeftDragOfAQuarterWidthTurnsTheRestingViewByFortyFiveDegrees)
{
    // Packs client coordinates as mouse messages carry them, x in the low word and y in the high
    // word.
    const auto lparam = [](int x, int y) { return static_cast<long>(win::MAKELPARAM(x, y)); };
    const v3ddx::Vec3D before = view->getCamParams().getTarget() - pos();
    view->msgProc(win::WM_LBUTTONDOWN, win::MK_LBUTTON, lparam(100, 60));
    // The whole width stands for half a turn: 80 of 320 pixels are a quarter of 180 degrees, 45.
    view->msgProc(win::WM_MOUSEMOVE, win::MK_LBUTTON, lparam(180, 90));  // 80 of 320; vertical ignored
    const v3ddx::Vec3D after = view->getCamParams().getTarget() - pos();
    // An unchanged y and length mean that the camera went around the vertical axis and neither
    // tilted nor zoomed; the target stays fixed as well.
    EXPECT_NEAR(after.y, before.y, 1e-6);
    EXPECT_NEAR(after.length(), before.length(), 1e-6);
    EXPECT_NEAR(std::acos(after.dot(before) / (after.length() * before.length())), M_PI / 4, 1e-6);
    expectNear(view->getCamParams().getTarget(), {0, -500, 0});
    // While turning the drag does nothing.
    view->msgProc(win::WM_LBUTTONUP, 0, lparam(180, 90));
    view->startAnimation(5000.0);
    const v3ddx::Vec3D turning = pos();
    view->msgProc(win::WM_LBUTTONDOWN, win::MK_LBUTTON, lparam(100, 60));
    // At rest these 160 pixels would turn the view by 90 degrees, so an unmoved camera shows that
    // the drag was ignored.
    view->msgProc(win::WM_MOUSEMOVE, win::MK_LBUTTON, lparam(260, 60));
    expectNear(pos(), turning);
    view->stopAnimation(true);
}

TEST_F(GuidedGuideView, StepsShowTheirBarAndZeroRemovesItWhileOthersAreOnlyKept)
{
    EXPECT_FALSE(view->entity(CalibTxGuide3DView::barId));
    ASSERT_TRUE(view->entity(CalibTxGuide3DView::headId));
    for (int step = 1; step <= 4; ++step) {
        view->setStep(step);
        auto* bar = static_cast<v3ddx::XMesh*>(view->entity(CalibTxGuide3DView::barId));
        ASSERT_TRUE(bar) << step;
        // Steps count from 1 and meshes from 0, so step 1 shows mesh 0 and step 4 mesh 3.
        EXPECT_EQ(bar->getMeshContainer(), view->mesh(step - 1));
        // In homogeneous coordinates the last element divides the others, so 0.0014 enlarges the
        // mesh about 714 times.
        EXPECT_DOUBLE_EQ(bar->getPose()(3, 3), 0.0014);
        // Together the three elements mirror x and exchange y and z.
        EXPECT_NEAR(bar->getPose()(0, 0), -1, 1e-12);
        EXPECT_NEAR(bar->getPose()(1, 2), 1, 1e-12);
        EXPECT_NEAR(bar->getPose()(2, 1), 1, 1e-12);
    }
    v3ddx::Entity* last = view->entity(CalibTxGuide3DView::barId);
    // A step without a mesh is stored as the current step, but the bar of step 4 stays, the very
    // same entity.
    view->setStep(7);
    EXPECT_EQ(view->step(), 7);
    EXPECT_EQ(view->entity(CalibTxGuide3DView::barId), last);
    view->setStep(0);
    EXPECT_FALSE(view->entity(CalibTxGuide3DView::barId));
    EXPECT_TRUE(view->entity(CalibTxGuide3DView::headId));
    // Missing meshes: the view goes on without them.
    testsupport::TempDir empty;
    // The folder is empty, so no mesh can load; setting a step and painting must still work and
    // produce a frame.
    CalibTxGuide3DView bare(parent.hwnd(), win::WS_CHILD, win::RECT{0, 0, 320, 120}, empty.path.string());
    EXPECT_FALSE(bare.mesh(0)->isCreated());
    bare.setStep(2);
    bare.msgProc(win::WM_PAINT, 0, 0);
    EXPECT_TRUE(wingl::windowFrame(bare.getHwnd()));
}

}  // namespace guidedviewtest

namespace guidedviewtest {

// Drawn by Mesa: at most 1 % of the pixels beyond 24, a mean of 2.
void expectGuidedViewReference(const QImage& image, const std::string& name)
{
    // One pixel in a hundred may differ by more than 24: 1200 for a 400 by 300 view, 384 for the
    // guide's 320 by 120.
    testsupport::expectMatchesReference(image, name,
                                        testsupport::ImageTolerance{image.width() * image.height() / 100, 24});
    // The mean catches a small shift over the whole picture, which the count of strongly different
    // pixels would let through.
    EXPECT_LE(testsupport::referenceMeanDifference(image, name), 2.0) << name;
}

TEST_F(GuidedSBView, ReferenceImages)
{
    // One measure holds everything a view can draw, so each plane needs a single picture.
    for (int plane : {0, 2}) {
        auto view = open(plane);
        // One end in, one out, the bar detected, the last held pair, dazzled.
        view->OnNewMeasure(true, 40, true, v3(-400, 0, 2000), 200, false, v3(400, 100, 2000), 200,
                           v3(-420, 0, 2000), v3(0, 0, 0), v3(0, 0, 0), v3(380, 80, 2000), true, true,
                           v3(-400, -300, 1700), 200, v3(400, -300, 1700), 200);
        // The view is painted first, so that the grab takes this measure and not an empty window.
        paint(*view);
        expectGuidedViewReference(testsupport::grabWindow(view->getHwnd()), "ScaleBarView-plane" + std::to_string(plane));
    }
}

TEST_F(GuidedGuideView, ReferenceImages)
{
    // The step is set without starting the animation, so the camera stays at its resting place and
    // the picture does not depend on the clock.
    view->setStep(1);
    view->msgProc(win::WM_PAINT, 0, 0);
    expectGuidedViewReference(testsupport::grabWindow(view->getHwnd()), "GuideView-rest");
}

}  // namespace guidedviewtest
