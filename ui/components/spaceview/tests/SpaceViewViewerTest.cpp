// The scene viewer on a window of the GUI layer: background, triad, picking
// against the drawn pixels, and the scene manipulator moving its camera.

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <memory>

#include "platform/d3d/Faults.h"
#include "platform/gl/WindowFrame.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "ui/components/spaceview/Arrow.h"
#include "ui/components/spaceview/Box.h"
#include "ui/components/spaceview/Manipulator.h"
#include "ui/components/spaceview/Sphere.h"
#include "ui/components/spaceview/Viewer.h"

using namespace v3ddx;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(std::uint32_t pixel)
{
    return {int(pixel & 0xFF), int(pixel >> 8 & 0xFF), int(pixel >> 16 & 0xFF)};
}

Eigen::Vector3d eig(const Vec3D& v)
{
    return {v.x, v.y, v.z};
}

// A viewer with its insides in reach, counting its paints.
class TestViewer : public Viewer {
public:
    TestViewer(win::HWND parent, int w, int h, CoordSystem system)
        : Viewer(parent, win::WS_CHILD | win::WS_VISIBLE, {0, 0, w, h}, true, system)
    {
    }
    void drawScene() override
    {
        ++paints;
        Viewer::drawScene();
    }
    EntContainer& referenceFrame() { return _refFrame; }
    void ray(int x, int y, Vec3D& origin, Vec3D& direction) { computeRayFromWndPt(x, y, origin, direction); }
    int paints = 0;
};

Camera camera(Vec3D pos, Vec3D target, Vec3D up = Vec3D(0, 1, 0))
{
    Camera c;
    c.setParams(pos, target, up);
    c.setUp(up);  // perpendicular to the view
    return c;
}

class ViewerTest : public ::testing::Test {
protected:
    ViewerTest() { testsupport::settleGui(); }
    ~ViewerTest() override
    {
        viewer.reset();
        d3d::failDirect3DCreate(false);
        mfc::setMessageBoxResponder({});
    }
    TestViewer& open(int w, int h, CoordSystem system = LEFT_HANDED)
    {
        viewer = std::make_unique<TestViewer>(parent.hwnd(), w, h, system);
        EXPECT_TRUE(viewer->initDirect3D());
        testsupport::settleGui();
        return *viewer;
    }
    std::shared_ptr<const wingl::Frame> paint(const char* shot = nullptr)
    {
        viewer->msgProc(win::WM_PAINT, 0, 0);
        auto frame = wingl::windowFrame(viewer->getHwnd());
        if (frame && shot) testsupport::saveScreenshot(*frame, shot);
        return frame;
    }
    Sphere& addSphere(int id, Vec3D centre, double radius)
    {
        EntityPtr p(&Sphere::classSphere);
        auto& s = static_cast<Sphere&>(p.entity());
        s.setName(id);
        s.setPos(centre);
        s.setRadius(radius);
        viewer->entities().insert(p);
        return s;
    }
    int pick(int x, int y)
    {
        int id = -2;
        viewer->updateSelection(x, y, id);
        return id;
    }

    testsupport::HandlerWindow parent{480, 400};
    std::unique_ptr<TestViewer> viewer;
};

TEST_F(ViewerTest, BackgroundFillsAWindowTallerThanWideWithItsGradient)
{
    const int W = 60, H = 100;
    open(W, H);
    viewer->displayReferenceFrame(false);
    const auto f = paint("background");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->width, W);
    ASSERT_EQ(f->height, H);
    // The quad's top edge is row 0, its bottom edge row H: colours in between
    // by the row's screen height, sampled at the pixel's centre (y).
    for (int y = 0; y < H; ++y) {
        const double s = double(y) / H;
        const double r = 0x90 + (0x30 - 0x90) * s, gb = 0xc0 + (0x60 - 0xc0) * s;
        for (int x : {0, W / 2, W - 1}) {
            const Rgb c = rgbOf(f->pixel(x, y));
            ASSERT_NEAR(c.r, r, 1.5) << x << "," << y;
            ASSERT_NEAR(c.g, gb, 1.5) << x << "," << y;
            ASSERT_NEAR(c.b, gb, 1.5) << x << "," << y;
        }
    }
}

// The pixels a paint with the triad changes against one without it.
std::vector<std::pair<int, int>> triadPixels(const wingl::Frame& with, const wingl::Frame& without)
{
    std::vector<std::pair<int, int>> changed;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) changed.push_back({x, y});
    return changed;
}

TEST_F(ViewerTest, TriadStaysInTheLowerLeftAndTurnsWithTheCamera)
{
    struct Case {
        const char* what;
        CoordSystem system;
        Camera cam;
        int w, h;
        int xArrowSide;  // +1: the x arrow points right on the screen
    };
    const Case cases[] = {
        {"front", LEFT_HANDED, camera({0, 0, -100}, {0, 0, 0}), 400, 300, +1},
        {"from behind, moved", LEFT_HANDED, camera({500, 70, 900}, {500, 70, 800}), 400, 300, -1},
        {"taller", LEFT_HANDED, camera({0, 0, -100}, {0, 0, 0}), 300, 400, +1},
        {"right-handed", RIGHT_HANDED, camera({0, 0, -100}, {0, 0, 0}), 400, 300, -1},
    };
    for (const Case& c : cases) {
        open(c.w, c.h, c.system);
        viewer->setCamParams(c.cam);
        const auto with = paint(c.system == RIGHT_HANDED ? "triad-right" : "triad-left");
        viewer->displayReferenceFrame(false);
        const auto without = paint();
        ASSERT_TRUE(with && without) << c.what;
        // The arrows start 5 % in from the lower-left corner; 70 units long
        // in a 2000-unit-high view.
        const double ox = 0.05 * c.w, oy = 0.95 * c.h, reach = 82.0 * c.h / 2000;
        const auto changed = triadPixels(*with, *without);
        EXPECT_GT(changed.size(), 20u) << c.what;
        // Away from the origin, red pixels lie on the x arrow's side and
        // green ones above.
        int red = 0, redAstray = 0, green = 0, greenAstray = 0;
        for (auto [x, y] : changed) {
            EXPECT_LE(std::hypot(x + 0.0 - ox, y + 0.0 - oy), reach) << c.what << " " << x << "," << y;
            const Rgb p = rgbOf(with->pixel(x, y));
            const double right = (x - ox) * c.xArrowSide, up = oy - y;
            if (std::hypot(right, up) < 3) continue;
            if (p.r > p.g + 40 && p.r > p.b + 40) ++(right > 0 && std::fabs(up) < 3 ? red : redAstray);
            if (p.g > p.r + 40 && p.g > p.b + 40) ++(up > 0 && std::fabs(right) < 3 ? green : greenAstray);
        }
        EXPECT_GE(red, 3) << c.what;
        EXPECT_EQ(redAstray, 0) << c.what;
        EXPECT_GE(green, 3) << c.what;
        EXPECT_EQ(greenAstray, 0) << c.what;
        viewer.reset();
    }
}

TEST_F(ViewerTest, TriadCullModeFollowsTheCoordinateSystem)
{
    open(100, 80, RIGHT_HANDED);
    auto cullModes = [&] {
        std::list<Entity*> arrows;
        viewer->referenceFrame().getListEntities(arrows);
        EXPECT_EQ(arrows.size(), 3u);
        std::vector<Entity::CullMode> modes;
        for (Entity* a : arrows) modes.push_back(a->getCullMode());
        return modes;
    };
    using Modes = std::vector<Entity::CullMode>;
    EXPECT_EQ(cullModes(), Modes(3, Entity::CULL_CW));
    viewer->setCoordSystem(LEFT_HANDED);
    EXPECT_EQ(cullModes(), Modes(3, Entity::CULL_CCW));
    viewer->setCoordSystem(RIGHT_HANDED);
    EXPECT_EQ(cullModes(), Modes(3, Entity::CULL_CW));
    EXPECT_EQ(viewer->getCoordSystem(), RIGHT_HANDED);
}

TEST_F(ViewerTest, PicksTheFirstSphereAlongTheRayInFrontOfTheViewer)
{
    open(160, 120);
    viewer->setCamParams(camera({0, 0, 0}, {0, 0, 1}));
    const int cx = 80, cy = 60;  // the pixel whose ray is the view axis
    EXPECT_EQ(pick(cx, cy), -1) << "empty";

    // Never picked: shapes without a pick test, whatever lies on the ray.
    EntityPtr box(&Box::classBox), cyl(&Cylinder::classCylinder), arrow(&Arrow::classArrow);
    box->setName(11);
    cyl->setName(12);
    arrow->setName(13);
    static_cast<Cylinder&>(cyl.entity()).setPos(Vec3D(0, 0, 30));
    static_cast<Arrow&>(arrow.entity()).setPos(Vec3D(0, 0, 40));
    for (EntityPtr* p : {&box, &cyl, &arrow}) viewer->entities().insert(*p);
    static_cast<Box&>(box.entity()).setXEdgeLength(50);
    EXPECT_EQ(pick(cx, cy), -1) << "no sphere";

    // Behind the eye, on the same line: not under the cursor.
    addSphere(1, {0, 0, -50}, 3);
    EXPECT_EQ(pick(cx, cy), -1) << "behind";
    addSphere(9, {0, 0, 80}, 3);
    addSphere(5, {0, 0, 50}, 3);
    EXPECT_EQ(pick(cx, cy), 5) << "the nearer";
    Sphere& tie = addSphere(3, {0, 0, 50}, 3);
    EXPECT_EQ(pick(cx, cy), 3) << "the lower id on a tie";
    tie.allowSelection(false);
    EXPECT_EQ(pick(cx, cy), 5) << "not selectable";
    EXPECT_EQ(pick(5, 5), -1) << "off the spheres";
}

// Every pixel is picked exactly where the sphere is drawn, but on its
// silhouette, in both coordinate systems and both projections; the headlight
// lights the sphere brighter at its centre than at its rim. Mirroring
// reverses the winding: a right-handed scene culls clockwise faces, as the
// triad does, or it shows the inside of the far half, lit by ambient only.
TEST_F(ViewerTest, PicksWhereTheSphereIsDrawn)
{
    const int W = 160, H = 120;
    struct Case {
        const char* what;
        CoordSystem system;
        bool orthographic;
    };
    for (const Case& c : {Case{"left", LEFT_HANDED, false}, Case{"right", RIGHT_HANDED, false},
                          Case{"left, orthographic", LEFT_HANDED, true},
                          Case{"right, orthographic", RIGHT_HANDED, true}}) {
        open(W, H, c.system);
        viewer->displayReferenceFrame(false);
        if (c.orthographic) viewer->setProjection(std::make_shared<OrthographicProjection>(50, 1, 500));
        viewer->setCamParams(camera({2, -5, -40}, {1, -3, 0}));
        const auto background = paint();
        Sphere& s = addSphere(4, {5, 2, 15}, 6);
        s.setNbSlices(128);  // the drawn outline within 0.03 px of the sphere's
        s.setNbStacks(64);
        if (c.system == RIGHT_HANDED) s.setCullMode(Entity::CULL_CW);
        const auto f = paint(c.system == RIGHT_HANDED ? "pick-right" : "pick-left");
        ASSERT_TRUE(f && background) << c.what;
        int drawn = 0, mismatched = 0;
        double sumX = 0, sumY = 0;
        const auto covered = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < W && y < H && f->pixel(x, y) != background->pixel(x, y);
        };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                drawn += covered(x, y);
                if (covered(x, y)) sumX += x, sumY += y;
                const bool picked = pick(x, y) == 4;
                mismatched += covered(x, y) != picked;
            }
        EXPECT_GT(drawn, 400) << c.what;
        ASSERT_GT(drawn, 0) << c.what;
        // Brightness (r + g + b) at the disc's centre and along its rim.
        const auto brightness = [&](int x, int y) {
            const Rgb p = rgbOf(f->pixel(x, y));
            return p.r + p.g + p.b;
        };
        const int cx = static_cast<int>(sumX / drawn + 0.5), cy = static_cast<int>(sumY / drawn + 0.5);
        double rim = 0;
        int rimPixels = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (covered(x, y) && !(covered(x - 1, y) && covered(x + 1, y) && covered(x, y - 1) && covered(x, y + 1)))
                    rim += brightness(x, y), ++rimPixels;
        ASSERT_GT(rimPixels, 0) << c.what;
        EXPECT_GT(brightness(cx, cy), rim / rimPixels + 60) << c.what;
        // Rays half a pixel off the drawing's pixel centres mismatch 40 to 80
        // pixels along the silhouette here.
        EXPECT_LE(mismatched, 2) << c.what << ": " << drawn << " drawn";
        viewer.reset();
    }
}

TEST_F(ViewerTest, HeadlightMaterialAndProjectionSurviveAReset)
{
    open(160, 120);
    viewer->displayReferenceFrame(false);
    viewer->setCamParams(camera({30, 20, -60}, {30, 20, 0}));
    addSphere(1, {30, 20, 0}, 8).setColor(255, 0, 0);
    const auto before = paint("lit");
    ASSERT_TRUE(before);
    // Facing the camera the headlight falls straight on: colour x (global
    // ambient 0x14 + ambient 0.4 + diffuse 0.2), plus the specular 0.2 of the
    // white material highlight.
    const Rgb centre = rgbOf(before->pixel(80, 60));
    const double lit = 0x14 / 255.0 + 0.4 + 0.2;
    EXPECT_NEAR(centre.r, 255 * (lit + 0.2), 3);
    EXPECT_NEAR(centre.g, 255 * 0.2, 3);
    EXPECT_NEAR(centre.b, 255 * 0.2, 3);
    // Towards the rim the light grazes the surface: darker.
    EXPECT_LT(rgbOf(before->pixel(80 + 20, 60)).r, centre.r - 20);

    // A reset brings every state back to its default; the viewer sets them again.
    viewer->msgProc(win::WM_EXITSIZEMOVE, 0, 0);
    const auto after = paint();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rgba, before->rgba);

    // A new projection shows at the next paint.
    viewer->setProjection(std::make_shared<PerspectiveProjection>(60, 0.1, 10000));
    const auto wider = paint();
    int coveredBefore = 0, coveredWider = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            coveredBefore += rgbOf(before->pixel(x, y)).r > 100 && rgbOf(before->pixel(x, y)).g < 100;
            coveredWider += rgbOf(wider->pixel(x, y)).r > 100 && rgbOf(wider->pixel(x, y)).g < 100;
        }
    // The disc's area goes with (tan 15° / tan 30°)^2.
    const double ratio = std::pow(std::tan(M_PI / 12) / std::tan(M_PI / 6), 2);
    EXPECT_NEAR(double(coveredWider) / coveredBefore, ratio, 0.03);
}

TEST_F(ViewerTest, RaysOfTheCornersRunAlongTheFrustumEdges)
{
    open(160, 120);
    auto projection = std::make_shared<PerspectiveProjection>(40, 1, 1000);
    viewer->setProjection(projection);
    EXPECT_EQ(viewer->getProjection(), projection);
    const Camera cam = camera({3, 4, 5}, {-7, 9, 25}, {0.3, 1, 0});
    viewer->setCamParams(cam);
    // The scene point of screen point (X, Y) at depth t: from the camera's
    // axes as D3DXMatrixLookAtLH builds them.
    const Eigen::Vector3d eye = eig(cam.getPos());
    const Eigen::Vector3d f = (eig(cam.getTarget()) - eye).normalized();
    const Eigen::Vector3d r = eig(cam.getUp()).cross(f).normalized();
    const Eigen::Vector3d u = f.cross(r);
    const double t = std::tan(20 * M_PI / 180);
    for (auto [x, y] : {std::pair{0, 0}, {159, 119}, {80, 60}, {17, 99}}) {
        const double ndcX = 2.0 * x / 160 - 1, ndcY = 1 - 2.0 * y / 120;
        const Eigen::Vector3d expected = (f + ndcX * t * 160 / 120 * r + ndcY * t * u).normalized();
        Vec3D origin, direction;
        viewer->ray(x, y, origin, direction);
        EXPECT_LT((eig(origin) - eye).norm(), 1e-9);
        EXPECT_LT((eig(direction) - expected).norm(), 1e-7) << x << "," << y;
    }
}

// Manipulator tests: the viewer's camera before and after mouse messages.
class ManipulatorTest : public ViewerTest {
protected:
    static constexpr int W = 200, H = 100;
    void SetUp() override
    {
        open(W, H);
        viewer->setManipulator(new SceneManipulator);
    }
    void down(int x, int y, unsigned int keys = win::MK_LBUTTON)
    {
        viewer->msgProc(win::WM_LBUTTONDOWN, keys, win::MAKELPARAM(x, y));
    }
    void move(int x, int y, unsigned int keys)
    {
        viewer->msgProc(win::WM_MOUSEMOVE, keys, win::MAKELPARAM(x, y));
    }
    void up(int x, int y) { viewer->msgProc(win::WM_LBUTTONUP, 0, win::MAKELPARAM(x, y)); }
    void wheel(short delta, unsigned int keys = 0)
    {
        viewer->msgProc(win::WM_MOUSEWHEEL, win::MAKEWPARAM(keys, static_cast<unsigned short>(delta)),
                        win::MAKELPARAM(50, 50));
    }
    void expectCamera(Vec3D pos, Vec3D target, const char* what)
    {
        const Camera& c = viewer->getCamParams();
        EXPECT_LT((eig(c.getPos()) - eig(pos)).norm(), 1e-9) << what;
        EXPECT_LT((eig(c.getTarget()) - eig(target)).norm(), 1e-9) << what;
    }
    // Paints that the invalidations since the last call brought.
    int newPaints()
    {
        testsupport::settleGui();
        const int n = viewer->paints;
        viewer->paints = 0;
        return n;
    }
};

TEST_F(ManipulatorTest, PanMovesEyeAndTargetAcrossTheView)
{
    // 100 units from the target, looking down at an angle.
    const Camera start = camera({20, 80, -40}, {20, 20, 40});
    viewer->setCamParams(start);
    const Eigen::Vector3d f = (eig(start.getTarget()) - eig(start.getPos())).normalized();
    const Eigen::Vector3d r = eig(start.getUp()).cross(f).normalized();
    const Eigen::Vector3d u = f.cross(r);
    down(W / 4, H / 2);
    move(3 * W / 4, H / 2, win::MK_LBUTTON | win::MK_CONTROL);  // half the width to the right
    const Eigen::Vector3d moved = -50 * r;
    const Camera& c = viewer->getCamParams();
    EXPECT_LT((eig(c.getPos()) - (eig(start.getPos()) + moved)).norm(), 1e-4);
    EXPECT_LT((eig(c.getTarget()) - (eig(start.getTarget()) + moved)).norm(), 1e-4);
    // A quarter of the height up, from the last position.
    move(3 * W / 4, H / 4, win::MK_LBUTTON | win::MK_CONTROL);
    EXPECT_LT((eig(c.getPos()) - (eig(start.getPos()) + moved - 25 * u)).norm(), 1e-4);
    // With Shift: along the view by L·dy.
    move(3 * W / 4, 0, win::MK_LBUTTON | win::MK_SHIFT);
    EXPECT_LT((eig(c.getPos()) - (eig(start.getPos()) + moved - 25 * u + 25 * f)).norm(), 1e-4);
    EXPECT_NEAR((c.getTarget() - c.getPos()).length(), 100, 1e-6);
}

TEST_F(ManipulatorTest, DragOrbitsAboutTheTargetKeepingItsDistance)
{
    const Camera start = camera({0, 30, -95.39392}, {0, 0, 0});
    viewer->setCamParams(start);
    const Eigen::Vector3d target(0, 0, 0);
    const Eigen::Vector3d f0 = (target - eig(start.getPos())).normalized();
    const Eigen::Vector3d up0 = eig(start.getUp());
    const Eigen::Vector3d right0 = up0.cross(f0).normalized();
    down(100, 50);
    move(150, 50, win::MK_LBUTTON);  // a quarter of the width: yaw atan(1)
    const Camera& c = viewer->getCamParams();
    const Eigen::AngleAxisd yaw(std::atan(4 * 0.25), up0);
    EXPECT_LT((eig(c.getPos()) - (target - yaw * (target - eig(start.getPos())))).norm(), 1e-4);
    EXPECT_LT((eig(c.getUp()) - up0).norm(), 1e-6);
    EXPECT_NEAR(eig(c.getPos()).norm(), start.getPos().length(), 1e-6);

    // A vertical drag pitches about the camera's right axis, the up turning along.
    const Camera mid = c;
    const Eigen::Vector3d right = yaw * right0;
    move(150, 40, win::MK_LBUTTON);  // a tenth of the height up
    const Eigen::AngleAxisd pitch(-std::atan(4 * 0.1), right);
    EXPECT_LT((eig(c.getPos()) - (target - pitch * (target - eig(mid.getPos())))).norm(), 1e-4);
    EXPECT_LT((eig(c.getUp()) - pitch * eig(mid.getUp())).norm(), 1e-6);
    EXPECT_NEAR(eig(c.getPos()).norm(), start.getPos().length(), 1e-6);
}

TEST_F(ManipulatorTest, DragsWithoutButtonFromTheEdgeOrWithBothKeysLeaveTheCamera)
{
    const Vec3D pos(0, 0, -100), target(0, 0, 0);
    viewer->setCamParams(camera(pos, target));
    newPaints();
    move(120, 60, 0);
    expectCamera(pos, target, "no button");
    EXPECT_EQ(newPaints(), 0) << "nothing at all";

    down(0, 30);
    move(120, 60, win::MK_LBUTTON);
    expectCamera(pos, target, "pressed at x = 0");
    up(120, 60);
    down(40, 0);
    move(120, 60, win::MK_LBUTTON);
    expectCamera(pos, target, "pressed at y = 0");

    down(40, 30);
    move(120, 60, win::MK_LBUTTON | win::MK_CONTROL | win::MK_SHIFT);
    expectCamera(pos, target, "Ctrl and Shift");
    EXPECT_EQ(newPaints(), 1) << "only repainted";

    // The unrecorded moves left the last position at the press: a pan from
    // (120, 60) now, as the Ctrl-Shift move recorded it.
    move(170, 60, 0);
    move(145, 60, win::MK_LBUTTON | win::MK_CONTROL);
    expectCamera({-12.5, 0, -100}, {-12.5, 0, 0}, "pan from the recorded position");
}

TEST_F(ManipulatorTest, WheelStepsATenthOfTheDistance)
{
    struct Case {
        short delta;
        unsigned int keys;
        Vec3D pos, target;
    };
    const Case cases[] = {
        {120, 0, {0, 0, -110}, {0, 0, -10}},
        {120, win::MK_CONTROL, {0, 0, -110}, {0, 0, 0}},
        {-360, 0, {0, 0, -90}, {0, 0, 10}},
        {-120, win::MK_CONTROL, {0, 0, -90}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        viewer->setCamParams(camera({0, 0, -100}, {0, 0, 0}));
        wheel(c.delta, c.keys);
        expectCamera(c.pos, c.target, "wheel");
    }
}

// Records what reaches it; counts its destruction.
struct RecordingManipulator : Manipulator {
    explicit RecordingManipulator(std::vector<std::string>& log) : log(log) {}
    ~RecordingManipulator() override { log.push_back("deleted"); }
    void onLButtonDown(Viewer*, unsigned int, int x, int y) override { add("down", x, y); }
    void onLButtonUp(Viewer*, unsigned int, int x, int y) override { add("up", x, y); }
    void onLButtonDblClick(Viewer*, unsigned int, int x, int y) override { add("double", x, y); }
    void onRButtonDown(Viewer*, unsigned int, int x, int y) override { add("right", x, y); }
    void onMButtonDown(Viewer*, unsigned int, int x, int y) override { add("middle", x, y); }
    void onMouseMove(Viewer*, unsigned int keys, int x, int y) override { add("move" + std::to_string(keys), x, y); }
    void onMouseWheel(Viewer*, unsigned int keys, short delta, int, int) override
    {
        log.push_back("wheel " + std::to_string(keys) + " " + std::to_string(delta));
    }
    void add(const std::string& what, int x, int y)
    {
        log.push_back(what + " " + std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string>& log;
};

TEST_F(ViewerTest, MouseInputReachesTheManipulatorAndCapturesTheMouse)
{
    open(120, 90);
    std::vector<std::string> log;
    viewer->setManipulator(new RecordingManipulator(log));
    testsupport::InputDriver input;
    input.press(viewer->getHwnd(), {10, 20});
    input.move(viewer->getHwnd(), {30, 40});
    input.release(viewer->getHwnd(), {30, 40});
    input.doubleClick(viewer->getHwnd(), {5, 6});
    input.click(viewer->getHwnd(), {7, 8}, Qt::MiddleButton);
    input.press(viewer->getHwnd(), {9, 9}, Qt::RightButton);
    input.release(viewer->getHwnd(), {9, 9}, Qt::RightButton);
    input.wheel(viewer->getHwnd(), {50, 50}, -1, Qt::ControlModifier);
    testsupport::settleGui();
    // A double click is down, up, double click (not passed on), up; the
    // middle button does not reach the manipulator.
    const std::vector<std::string> expected = {"down 10,20", "move1 30,40", "up 30,40",  "down 5,6",
                                               "up 5,6",     "up 5,6",      "right 9,9", "wheel 8 -120"};
    std::vector<std::string> got;
    for (const std::string& e : log)
        if (e.rfind("move0", 0) != 0) got.push_back(e);  // hovering moves
    EXPECT_EQ(got, expected);

    // The scene manipulator holds the mouse from press to release.
    log.clear();
    viewer->setManipulator(new SceneManipulator);
    EXPECT_EQ(log, std::vector<std::string>{"deleted"});
    viewer->msgProc(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(10, 10));
    EXPECT_EQ(win::GetCapture(), viewer->getHwnd());
    viewer->msgProc(win::WM_LBUTTONUP, 0, win::MAKELPARAM(10, 10));
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(ViewerTest, WithoutDirect3DPaintResizeAndCameraTouchNoDevice)
{
    std::vector<std::string> shown;
    mfc::setMessageBoxResponder([&](const mfc::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return win::IDOK;
    });
    d3d::failDirect3DCreate(true);
    viewer = std::make_unique<TestViewer>(parent.hwnd(), 100, 80, LEFT_HANDED);
    EXPECT_FALSE(viewer->initDirect3D());
    EXPECT_EQ(shown, std::vector<std::string>{"Direct3DCreate9 FAILED"});
    win::MSG msg;
    EXPECT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE));
    EXPECT_EQ(viewer->referenceFrame().size(), 0u);

    EXPECT_EQ(viewer->msgProc(win::WM_PAINT, 0, 0), 0);
    win::MoveWindow(viewer->getHwnd(), 0, 0, 60, 50, 1);
    EXPECT_EQ(viewer->msgProc(win::WM_EXITSIZEMOVE, 0, 0), 0);
    const Camera cam = camera({1, 2, 3}, {4, 5, 6});
    viewer->setCamParams(cam);
    EXPECT_EQ(viewer->getCamParams().getTarget().z, 6);
    viewer->setManipulator(new SceneManipulator);
    viewer->msgProc(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(10, 10));
    viewer->msgProc(win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MAKELPARAM(20, 10));
    viewer->msgProc(win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 120), win::MAKELPARAM(20, 10));
    testsupport::settleGui();
    EXPECT_EQ(viewer->paints, 0);
    int id = 0;
    viewer->updateSelection(10, 10, id);
    EXPECT_EQ(id, -1);
}

}  // namespace
