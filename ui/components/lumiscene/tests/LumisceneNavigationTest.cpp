// Camera navigation of the scene view: orbit, pan, dolly, wheel, Home and
// smooth moves on the manual clock, projection planes, slerp, and the axis
// triad in the lower left corner.

#include <Eigen/Geometry>

#include <cmath>
#include <random>

#include "library/processing/math/Quatern.h"
#include "library/processing/math/Vector.h"
#include "platform/mfc/Windows.h"
#include "platform/timekeep/Clock.h"
#include "testing/GuiTestSupport.h"
#include "ui/components/lumiscene/CustomGLWnd.h"
#include "ui/components/lumiscene/tests/SceneViewFixture.h"

namespace {

using namespace lumiscenetest;

// A snapshot of the camera in plain arrays, so that a recorded state stays as it was while the
// view moves on.
struct Cam {
    double pos[3], target[3], up[3];
};

Cam camOf(const CustomGLWnd& v)
{
    Cam c;
    v.getCameraPos(c.pos[0], c.pos[1], c.pos[2]);
    v.getCameraTarget(c.target[0], c.target[1], c.target[2]);
    v.getCameraUp(c.up[0], c.up[1], c.up[2]);
    return c;
}

double dist(const double a[3], const double b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

Vector v3(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return Vector(p, 3);
}

// Reads three doubles from got, so a pointer into a longer array works too. EXPECT_NEAR accepts a
// difference equal to the tolerance, so a tol of 0 demands equal values.
void expectVec(const double* got, double x, double y, double z, double tol = 1e-9)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

class NavigationTest : public SceneViewTest {
protected:
    // SendMessage returns only after the window procedure has handled the message, so a test can
    // read the new camera straight afterwards.
    void send(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
    {
        win::SendMessage(view->getHWnd(), message, wParam, lParam);
    }
    // The press gives the starting point and a single move gives the whole distance. No button-up
    // is sent; the press of the next drag sets a new starting point.
    void drag(int x0, int y0, int x1, int y1, win::WPARAM keys)
    {
        send(win::WM_LBUTTONDOWN, win::MK_LBUTTON | keys, win::MAKELPARAM(x0, y0));
        send(win::WM_MOUSEMOVE, win::MK_LBUTTON | keys, win::MAKELPARAM(x1, y1));
    }
};

// Exposes the protected quaternion interpolation.
struct Slerp : CustomGLWnd {
    using CustomGLWnd::transitionQuaternion;
};

TEST_F(NavigationTest, OrbitTurnsAboutOneCameraAxisAtTheOrbitDistance)
{
    const double L = 1000;
    // Horizontal: about up (world Y) only.
    drag(100, 75, 120, 75, 0);
    Cam c = camOf(*view);
    // The drag counts as the share of the view width it crosses. With 20 pixels being a tenth of
    // the width, yaw is -atan(300 / 1000), about -16.7 degrees, which puts the eye at x = 287 and
    // z = 42, still 1000 from the target.
    const double yaw = -std::atan2(3000 * 20.0 / kViewW, L);
    expectVec(c.target, 0, 0, L);
    expectVec(c.pos, -L * std::sin(yaw), 0, L - L * std::cos(yaw));
    expectVec(c.up, 0, 1, 0);
    EXPECT_NEAR(dist(c.pos, c.target), L, 1e-9);

    // Vertical from a fresh camera: about the right axis (world X) only.
    view->setCamParams(v3(0, 0, 0), v3(0, 0, 1), v3(0, 1, 0), false);
    // The camera set above has its target only 1 unit ahead. The drag must still turn about a
    // point 1000 ahead, so the distance checked below is L and not 1.
    drag(100, 75, 100, 60, 0);
    c = camOf(*view);
    const double pitch = std::atan2(3000 * 15.0 / kViewH, L);
    EXPECT_NEAR(c.pos[0], 0, 1e-9);
    EXPECT_NEAR(c.up[0], 0, 1e-9);
    // The absolute value checks how far the eye rises or sinks and leaves the direction open.
    EXPECT_NEAR(std::fabs(c.pos[1]), L * std::sin(pitch), 1e-9);
    EXPECT_NEAR(dist(c.pos, c.target), L, 1e-9);
    EXPECT_NEAR(c.up[1], std::cos(pitch), 1e-9);
}

TEST_F(NavigationTest, PanDollyAndBothKeys)
{
    // Each drag starts at (100, 75) with the eye at the origin looking along +Z. The factor 0.1 is
    // the share of the view crossed, by 20 pixels sideways or 15 upwards. World +X lies on the
    // left of the picture, so pulling the scene to the right moves the eye towards +X, and pulling
    // it up moves the eye towards -Y. With both keys held nothing may move.
    struct Case {
        win::WPARAM keys;
        int x1, y1;
        double pos[3];
    } cases[] = {
        {win::MK_CONTROL, 120, 75, {1500 * 0.1, 0, 0}},   // R = (-1, 0, 0)
        {win::MK_CONTROL, 100, 60, {0, -1500 * 0.1, 0}},  // U = (0, 1, 0)
        {win::MK_SHIFT, 130, 60, {0, 0, 2000 * 0.1}},     // B = (0, 0, -1); dx unused
        {win::MK_CONTROL | win::MK_SHIFT, 150, 20, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        view->setCamParams(v3(0, 0, 0), v3(0, 0, 1), v3(0, 1, 0), false);
        drag(100, 75, k.x1, k.y1, k.keys);
        const Cam c = camOf(*view);
        expectVec(c.pos, k.pos[0], k.pos[1], k.pos[2]);
        // Pan and dolly shift eye and target by the same amount, so the target stays 1 unit ahead
        // and the view direction is unchanged.
        expectVec(c.target, k.pos[0], k.pos[1], k.pos[2] + 1);
        // The position is stored: the same point again moves nothing.
        send(win::WM_MOUSEMOVE, win::MK_LBUTTON | k.keys, win::MAKELPARAM(k.x1, k.y1));
        expectVec(camOf(*view).pos, k.pos[0], k.pos[1], k.pos[2]);
    }
    // Without the left button, nothing moves.
    view->setCamParams(v3(0, 0, 0), v3(0, 0, 1), v3(0, 1, 0), false);
    send(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(100, 75));
    // The press came first and no release followed, so it is the missing MK_LBUTTON in this move's
    // own wParam that must keep the camera still.
    send(win::WM_MOUSEMOVE, 0, win::MAKELPARAM(150, 20));
    expectVec(camOf(*view).pos, 0, 0, 0);
}

TEST_F(NavigationTest, WheelNotchMovesAlongTheView)
{
    view->setCamParams(v3(10, 0, 0), v3(10, 0, 500), v3(0, 1, 0), false);
    // The high word of wParam carries the wheel delta. One notch of 120 moves eye and target 120
    // units along the view: z goes from 0 to 120 and from 500 to 620.
    send(win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 120), win::MAKELPARAM(50, 50));
    Cam c = camOf(*view);
    expectVec(c.pos, 10, 0, 120);
    expectVec(c.target, 10, 0, 620);
    // The cast stores -240 as the word 65296, which has to be read back as a signed value. The eye
    // then goes from 120 to -120; read as unsigned, it would fly far ahead.
    send(win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, static_cast<win::WORD>(-240)), win::MAKELPARAM(50, 50));
    expectVec(camOf(*view).pos, 10, 0, -120);
}

TEST_F(NavigationTest, HomeRestoresTheDefaultCameraAtOnce)
{
    view->setDefaultCamParams(0, 0, -500, 0, 0, 0, 0, 1, 0);
    // The orbit gives Home something to undo. The zero tolerances below then demand the stored
    // default itself, with no rounding left from the turn.
    drag(100, 75, 130, 40, 0);
    send(win::WM_KEYDOWN, win::VK_HOME, 0);
    const Cam c = camOf(*view);
    expectVec(c.pos, 0, 0, -500, 0);
    expectVec(c.target, 0, 0, 0, 0);
    expectVec(c.up, 0, 1, 0, 0);
}

// A view that advances the manual clock by 40 ms per painted frame and
// records the camera of each frame.
class SteppedView : public CustomGLWnd {
public:
    using CustomGLWnd::CustomGLWnd;
    std::vector<std::pair<double, Cam>> frames;
    timekeep::ManualClock* clock = nullptr;

protected:
    void onDrawInWorldRef() override
    {
        CustomGLWnd::onDrawInWorldRef();
        // Without a clock, frames are neither recorded nor timed, so the paints during set-up do
        // not count.
        if (!clock) return;
        // The frame is stored with the time it was drawn at, before the clock moves on: 1000,
        // 1040, 1080 and so on. Only painting advances the time.
        frames.push_back({clock->nowMs(), camOf(*this)});
        clock->advance(40);
    }
};

TEST_F(NavigationTest, SmoothHomeTakes500msAndEndsExactlyOnTheDefault)
{
    timekeep::ManualClock clock(1000);
    win::RECT rect{0, 0, kViewW, kViewH};
    auto* stepped = new SteppedView(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect, false);
    stepped->init();
    // Start away from the origin, looking along +X; home looks along -Z.
    stepped->setCamParams(v3(100, 50, 0), v3(400, 50, 0), v3(0, 1, 0), false);
    stepped->setDefaultCamParams(0, 0, 800, 0, 0, 0, 0, 1, 0);
    stepped->activateSmoothTransition(true);
    stepped->clock = &clock;
    win::SendMessage(stepped->getHWnd(), win::WM_KEYDOWN, win::VK_HOME, 0);
    // The whole move has to run inside the SendMessage above, because recording stops here. The
    // paint for the screenshot below then adds no frame and no time.
    stepped->clock = nullptr;

    // At 40 ms a frame, the 13 frames from 1000 to 1480 fall within the 500 ms. The one at 1520 is
    // past the end and may or may not be painted, hence 13 or 14.
    ASSERT_GE(stepped->frames.size(), 13u);
    EXPECT_LE(stepped->frames.size(), 14u);
    const double d0 = 300, d1 = 800;
    for (const auto& [t, c] : stepped->frames) {
        // The fraction of the 500 ms that has passed. At 1200 it is 0.4, so the target is expected
        // at (240, 30, 0) and the eye at a distance of 300 + 0.4 * 500 = 500 from it.
        const double s = (t - 1000) * 0.002;
        // From here on the camera must be the default itself and no longer a blend; that is
        // checked after the loop.
        if (s >= 1) break;
        // The eye follows the moving target at the interpolated distance.
        const double target[3] = {400 * (1 - s), 50 * (1 - s), 0};
        expectVec(c.target, target[0], target[1], target[2], 1e-6);
        EXPECT_NEAR(dist(c.pos, c.target), d0 + s * (d1 - d0), 1e-6) << s;
    }
    const Cam end = camOf(*stepped);
    expectVec(end.pos, 0, 0, 800, 0);
    expectVec(end.target, 0, 0, 0, 0);
    expectVec(end.up, 0, 1, 0, 1e-12);
    EXPECT_GE(clock.nowMs() - 1000, 500);
    testsupport::saveScreenshot(testsupport::grabWindow(stepped->getHWnd()), "smooth-home-end");
    win::DestroyWindow(stepped->getHWnd());
}

TEST(TransitionQuaternion, MatchesSlerpAndThePartsRules)
{
    // The fixed seed repeats the same pairs on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::normal_distribution<double> n;
    auto randomUnit = [&] {
        Eigen::Quaterniond q(n(rng), n(rng), n(rng), n(rng));
        q.normalize();
        return q;
    };
    // Both types are built in the order w, x, y, z, so index 0 of a Quaternion is compared with w
    // below.
    auto toQ = [](const Eigen::Quaterniond& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); };
    int positive = 0, negative = 0;
    for (int i = 0; i < 200; ++i) {
        const Eigen::Quaterniond a = randomUnit(), b = randomUnit();
        const double s = std::uniform_real_distribution<double>(0, 1)(rng);
        Quaternion r;
        Slerp::transitionQuaternion(toQ(a), toQ(b), s, r);
        const double c = a.dot(b);
        // Eigen's slerp negates one end when the dot product is negative, to take the shorter arc.
        // transitionQuaternion is expected not to do so, which makes Eigen a valid reference only
        // for pairs with c >= 0.
        if (c >= 0) {
            ++positive;
            const Eigen::Quaterniond e = a.slerp(s, b);
            EXPECT_NEAR(r[0], e.w(), 1e-12);
            EXPECT_NEAR(r[1], e.x(), 1e-12);
            EXPECT_NEAR(r[2], e.y(), 1e-12);
            EXPECT_NEAR(r[3], e.z(), 1e-12);
        } else {
            ++negative;
            // The plain slerp formula over the long way round, where th is more than 90 degrees.
            const double th = std::acos(c);
            const double k0 = std::sin((1 - s) * th) / std::sin(th), k1 = std::sin(s * th) / std::sin(th);
            const Quaternion qa = toQ(a), qb = toQ(b);
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(r[j], k0 * qa[j] + k1 * qb[j], 1e-12);
        }
    }
    // Guards against a test that passes because one of the two branches was hardly reached.
    EXPECT_GT(positive, 50);
    EXPECT_GT(negative, 50);

    // Opposite pair.
    const Quaternion q0(0.5, 0.5, 0.5, 0.5), q1(-0.5, -0.5, -0.5, -0.5);
    const double s = 0.3;
    Quaternion r;
    Slerp::transitionQuaternion(q0, q1, s, r);
    // The sine of the angle between opposite quaternions is 0, so the usual weights cannot be
    // formed. The blend runs towards perp instead, whose dot product with q0 is -0.25 + 0.25 -
    // 0.25 + 0.25 = 0. For r[0] this gives 0.891 * 0.5 - 0.454 * 0.5, about 0.219.
    const double k0 = std::sin(0.7 * M_PI / 2), k1 = std::sin(0.3 * M_PI / 2);
    const double perp[4] = {-0.5, 0.5, -0.5, 0.5};
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[j], k0 * q0[j] + k1 * perp[j], 1e-15);
    EXPECT_DOUBLE_EQ(r[3], q0[2]);
    // Equal pair: linear weights.
    Slerp::transitionQuaternion(q0, q0, s, r);
    // The sine weights would be 0 / 0 here. Linear ones give 0.7 * 0.5 + 0.3 * 0.5 = 0.5, the
    // input again.
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(r[j], q0[j], 1e-15);
}

TEST_F(NavigationTest, ProjectionPlanesLookAlongZAndBecomeTheDefault)
{
    view->setDefaultCamParams(0, 0, 0, 0, 0, 1500, 0, 1, 0);
    // The plane keeps the target and the eye's distance from it, 1500 here, so the eye lands at z
    // = 1500 + 1500 = 3000. The next plane used puts it at 1500 - 1500 = 0.
    view->setProjectionPlane(CustomGLWnd::EYE_POS_Z_UP_NEG_Y);
    Cam c = camOf(*view);
    expectVec(c.pos, 0, 0, 3000, 0);
    expectVec(c.target, 0, 0, 1500, 0);
    expectVec(c.up, 0, -1, 0, 0);
    double d[9];
    view->getDefaultCamParams(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8]);
    expectVec(d, 0, 0, 3000, 0);
    // Elements 0 to 2 of d hold the eye, 3 to 5 the target and 6 to 8 the up vector.
    expectVec(d + 6, 0, -1, 0, 0);
    // Plane 4 from the new default: the eye goes to the other side, up +X.
    view->setProjectionPlane(CustomGLWnd::EYE_NEG_Z_UP_POS_X);
    c = camOf(*view);
    expectVec(c.pos, 0, 0, 0, 0);
    expectVec(c.up, 1, 0, 0, 0);
    // Out of range: nothing changes.
    view->setProjectionPlane(static_cast<CustomGLWnd::ProjPlane>(9));
    c = camOf(*view);
    expectVec(c.pos, 0, 0, 0, 0);
    expectVec(c.up, 1, 0, 0, 0);
}

// Bounding box of the pixels where one channel dominates.
struct Box {
    // The starting bounds lie outside any picture, so the first matching pixel replaces all four.
    int n = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};

Box dominant(const QImage& image, int channel)
{
    Box b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            const int v = c[channel];
            // The channel must be above 60 and more than twice each of the others: for red, (100,
            // 40, 49) counts and (100, 50, 0) does not, since 50 * 2 is not below 100.
            if (v > 60 && c[(channel + 1) % 3] * 2 < v && c[(channel + 2) % 3] * 2 < v) {
                ++b.n;
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
        }
    return b;
}

TEST_F(NavigationTest, ReferenceFrameStaysInTheLowerLeftCorner)
{
    win::DestroyWindow(view->getHWnd());
    win::RECT rect{0, 0, kViewW, kViewH};
    // Built with true as the last argument, where the smooth-move test passes false. Storing it in
    // view lets drag() and send() act on the new window.
    view = new CustomGLWnd(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect, true);
    view->init();
    auto check = [&](const char* tag, int w, int h) {
        const QImage image = shot();
        testsupport::saveScreenshot(image, tag);
        for (int ch = 0; ch < 3; ++ch) {
            const Box b = dominant(image, ch);
            // This check carries the other two: an empty box has x1 = -1 and a huge y0, which
            // would pass both position limits.
            EXPECT_GT(b.n, 0) << tag << " channel " << ch;
            // Picture rows count downwards, so the lower left corner means small x and large y. At
            // 160 by 140, colours must stay left of x = 56 and below y = 77.
            EXPECT_LT(b.x1, w * 0.35) << tag << " channel " << ch;
            EXPECT_GT(b.y0, h * 0.55) << tag << " channel " << ch;
        }
    };
    check("triad", kViewW, kViewH);
    view->setCamParams(v3(300, 200, -400), v3(0, 0, 0), v3(0, 1, 0), false);
    check("triad-moved", kViewW, kViewH);
    drag(100, 75, 130, 50, 0);
    check("triad-orbited", kViewW, kViewH);
    win::SendMessage(view->getHWnd(), win::WM_SIZE, 0, win::MAKELPARAM(160, 140));
    check("triad-resized", 160, 140);
}

}  // namespace
