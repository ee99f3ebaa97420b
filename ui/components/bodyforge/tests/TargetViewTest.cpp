/*
 * Checks the 3D view of targets and probe on its own, without the creation window around it. The
 * TargetView fixture creates the view in a small parent with a known camera, and the tests pass it
 * target maps, probe poses or menu commands. Results are read in two ways: from the scene's
 * entities, looked up by number, and from pixels of a screenshot. The entity checks give exact
 * colours and positions, while the pixel checks use wide limits because shading changes the
 * colours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "ui/components/bodyforge/BodyForgeLibrary.h"
#include "ui/components/bodyforge/Target3DView.h"
#include "ui/components/bodyforge/tests/BodyForgeTexts.h"
#include "ui/components/lumiscene/GLCylinder.h"
#include "ui/components/lumiscene/GLSphere.h"
#include "ui/components/lumiscene/GLString.h"

namespace {

constexpr int kW = 200, kH = 150;

Vector p3(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return Vector(p, 3);
}

class TargetView : public ::testing::Test {
protected:
    TargetView() : parent(kW, kH)
    {
        bodyforgetest::useShippedTexts();
        testsupport::settleGui();
        // The view fills the parent's client area, so pixel positions can be worked out from kW
        // and kH.
        const win::RECT rect{0, 0, kW, kH};
        view = new BodyForge3DView(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect);
        view->init();
        // The eye is at the origin looking along +Z, so the tests place their targets at positive
        // depths.
        view->setCamParams(p3(0, 0, 0), p3(0, 0, 100), p3(0, 1, 0), false);
    }
    ~TargetView() override
    {
        // The responder may hold references to locals of a test body that has already ended, so it
        // goes before the window is destroyed.
        mfc::setPopupMenuResponder(nullptr);
        // The view is ended through its window, not by delete, and while the parent still exists,
        // since members are destroyed after this body.
        if (win::IsWindow(view->getHWnd())) win::DestroyWindow(view->getHWnd());
    }
    // Forces a repaint before grabbing, so the picture shows the current scene; the flash test
    // counts on this repaint.
    QImage shot()
    {
        view->invalidate();
        return testsupport::grabWindow(view->getHWnd());
    }
    // Looks an entity up by its number. A missing one gives -1 three times, which no real colour
    // can equal, so a test can also expect absence.
    std::array<int, 3> color(int name)
    {
        GLEntity* e = view->entities().getEntity(name);
        if (!e) return {-1, -1, -1};
        unsigned char r, g, b;
        e->getColor(r, g, b);
        return {r, g, b};
    }
    // Sends the command as a menu choice would. SendMessage returns after the handler has run, so
    // the effect can be checked at once.
    void command(unsigned id)
    {
        win::SendMessage(view->getHWnd(), win::WM_COMMAND, id, 0);
    }

    testsupport::HandlerWindow parent;
    BodyForge3DView* view = nullptr;
};

using RGB3 = std::array<int, 3>;

TEST_F(TargetView, BodyAndLiveTargetsInTheTableColoursWithTheVisibilityFade)
{
    // Live keys 0 to 4 (4 paired), body keys 5 + id.
    TargetMap map;
    // An entry holds a position and the key of its partner, or -1 for none. Live target 4 and body
    // target 6 name each other.
    map[0] = {p3(-40, 0, 300), -1};
    map[1] = {p3(-20, 0, 300), -1};
    map[2] = {p3(0, 0, 300), -1};
    map[3] = {p3(20, 0, 300), -1};
    map[4] = {p3(40, 0, 300), 6};
    map[5 + 0] = {p3(-40, 30, 300), -1};
    map[5 + 1] = {p3(-20, 30, 300), 4};
    map[5 + 2] = {p3(0, 30, 300), -1};
    map[5 + 3] = {p3(20, 30, 300), -1};
    const std::vector<unsigned short> classes{0, 1, 2, 7, 0};
    const std::map<int, int> visibility{{0, 100}, {1, 75}, {2, 40}, {3, 100}};
    // The 5 is the first body key, so 5 + 3 selects body target 3, expected in cyan below. Class 7
    // has no colour of its own and comes out white like class 0.
    view->setTargets(map, 5, 5 + 3, classes, visibility);
    const struct {
        int name;
        RGB3 expected;
    } cases[] = {
        {0, {255, 255, 255}}, {1, {255, 150, 0}}, {2, {192, 0, 0}}, {3, {255, 255, 255}},
        {4, {-1, -1, -1}},  // paired: drawn as its body target only
        {5, {0, 255, 0}},
        // 75 %: halfway between the colour and its fiftieth: 255 * 0.5 + 0.5 * 5.
        {6, {0, 130, 0}},
        {7, {0, 5, 0}},
        {8, {0, 255, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(color(c.name), c.expected) << c.name;
    for (int id = 0; id < 4; ++id) {
        // A label has the number of its target plus 10000.
        auto* label = dynamic_cast<GLString*>(view->entities().getEntity(5 + id + 10000));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), "C" + std::to_string(id));
        // CustomGLWnd::updateSelection passes over entities that do not allow selection, so a
        // label cannot spoil the pick of a target.
        EXPECT_FALSE(label->isSelectionAllowed());
        double x, y, z;
        label->getPos(x, y, z);
        EXPECT_EQ(y, 30 + 1.5 * 5.0);
    }
    // The selected live target.
    view->setTargets(map, 5, 1, classes, visibility);
    EXPECT_EQ(color(1), (RGB3{230, 255, 0}));

    // By pixels: a full-strength and a faded body target side by side.
    view->setTargetsRadius(12.0);
    TargetMap pair;
    pair[1] = {p3(-30, 0, 200), -1};
    pair[2] = {p3(30, 0, 200), -1};
    // With the first body key at 1 there are no live targets: keys 1 and 2 are body targets 0 and
    // 1, at 100 % and 40 %.
    view->setTargets(pair, 1, -1, {0}, {{0, 100}, {1, 40}});
    const QImage image = shot();
    testsupport::saveScreenshot(image);
    // x = 30 at depth 200 lies 30 / (200 tan 22.5) of the half-height from the centre.
    const int dx = static_cast<int>(std::lround(30.0 / (200 * std::tan(M_PI / 8)) * kH / 2));
    const QRgb full = image.pixel(kW / 2 + dx, kH / 2), faded = image.pixel(kW / 2 - dx, kH / 2);
    // One of the two lies left after the camera's mirror; the brighter is green.
    const QRgb bright = qGreen(full) > qGreen(faded) ? full : faded, dark = bright == full ? faded : full;
    EXPECT_GT(qGreen(bright), 120);
    EXPECT_LT(qRed(bright), 60);
    EXPECT_LT(qGreen(dark), 20);
}

TEST_F(TargetView, ColoredTargetsBelowTheLimitAndTheHighlightInsteadOfANearTarget)
{
    // Here the second value picks the colour: 0 white, 1 orange, 2 dark red, and 9, which is not
    // in the table, white again.
    TargetMap map;
    map[0] = {p3(0, 0, 300), 0};
    map[1] = {p3(20, 0, 300), 1};
    map[2] = {p3(40, 0, 300), 2};
    map[3] = {p3(60, 0, 300), 9};
    map[4] = {p3(80, 0, 300), 0};
    const struct {
        int selected;
        std::vector<RGB3> expected;
    } cases[] = {
        {-1, {{255, 255, 255}, {255, 150, 0}, {192, 0, 0}, {255, 255, 255}, {-1, -1, -1}}},
        {1, {{255, 255, 255}, {240, 225, 90}, {192, 0, 0}, {255, 255, 255}, {-1, -1, -1}}},
        {2, {{255, 255, 255}, {255, 150, 0}, {200, 100, 220}, {255, 255, 255}, {-1, -1, -1}}},
        {0, {{230, 255, 0}, {255, 150, 0}, {192, 0, 0}, {255, 255, 255}, {-1, -1, -1}}},
    };
    for (const auto& c : cases) {
        // The limit of 4 leaves keys 0 to 3, so key 4 has no entity although it is in the map. The
        // highlight colour of a selected target depends on its colour number.
        view->setTargetsColored(map, 4, c.selected);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(color(k), c.expected[static_cast<std::size_t>(k)]) << c.selected << " " << k;
    }
    // At 0.9 from target 1 the highlight, entity 65535, takes that target's place. The point at
    // 21.0 is exactly 1.0 away, and there the target stays.
    const double near1[3] = {20.9, 0, 300};
    view->popOn(near1);
    view->setTargetsColored(map, 4, -1);
    EXPECT_EQ(color(1), (RGB3{-1, -1, -1}));
    EXPECT_EQ(color(65535), (RGB3{0, 0, 255}));
    const double far1[3] = {21.0, 0, 300};
    view->popOn(far1);
    view->setTargetsColored(map, 4, -1);
    EXPECT_EQ(color(1), (RGB3{255, 150, 0}));
    view->popOff();
    EXPECT_EQ(color(65535), (RGB3{0, 0, 255}));  // until the scene is rebuilt
    view->setTargetsColored(map, 4, -1);
    EXPECT_EQ(color(65535), (RGB3{-1, -1, -1}));
}

TEST_F(TargetView, ProbeTipAndShaftBehindItAndTheFollowingCamera)
{
    const struct {
        double tip, shaft;
        double offset;  // of the shaft's base behind the tip's centre
    } cases[] = {{5.0, 2.0, 5.0 * std::sin(std::acos(2.0 / 5.0))}, {5.0, 6.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shaft);
        view->clearScene();
        view->setProbeGeom(c.tip, c.shaft, 30.0);
        view->focusCameraOnProbe(false);
        const Vector t = p3(10, 20, 400);
        // The direction is given with length 2 on purpose: the shaft's direction must still come
        // out with length 1, and reversed, since the shaft runs back from the tip.
        view->setProbeTip(t, p3(0, 0, 2), 400.0);
        auto* tip = dynamic_cast<GLSphere*>(view->entities().getEntity(-1));
        auto* shaft = dynamic_cast<GLCylinder*>(view->entities().getEntity(-2));
        ASSERT_NE(tip, nullptr);
        ASSERT_NE(shaft, nullptr);
        EXPECT_EQ(tip->getRadius(), c.tip);
        EXPECT_EQ(color(-1), (RGB3{216, 16, 16}));
        EXPECT_EQ(color(-2), (RGB3{192, 192, 192}));
        double x, y, z;
        shaft->getPos(x, y, z);
        EXPECT_NEAR(z, 400 - c.offset, 1e-9);
        shaft->getDir(x, y, z);
        EXPECT_NEAR(z, -1.0, 1e-12);
        EXPECT_EQ(shaft->getHeight(), 30.0);
        EXPECT_EQ(shaft->getBaseRadius(), c.shaft);
    }
    // Pointing across the view: the shaft goes off to a side of the tip.
    view->clearScene();
    view->setProbeGeom(5.0, 2.0, 30.0);
    view->focusCameraOnProbe(true);
    view->setProbeTip(p3(10, 20, 400), p3(1, 0, 0), 250.0);
    Vector c, t, u;
    view->getCamParams(c, t, u);
    EXPECT_NEAR(t[0], 10, 1e-9);
    // The following camera looks at the tip from 250 in front of it along Z: 400 - 250 = 150.
    EXPECT_NEAR(c[2], 150, 1e-9);
    EXPECT_NEAR(c[1], 20, 1e-9);
    // By pixels: the red tip at the centre.
    const QImage image = shot();
    testsupport::saveScreenshot(image);
    // The camera aims at the tip, so the tip covers the middle pixel.
    const QRgb centre = image.pixel(kW / 2, kH / 2);
    EXPECT_GT(qRed(centre), 2 * qGreen(centre));
}

TEST_F(TargetView, FlashReddensExactlyTheNextRepaints)
{
    // One call makes one repaint and so uses up one flash frame. The pixel is taken from the
    // bottom row, and a frame counts as red when red is more than twice green.
    auto red = [this] {
        const QImage image = shot();
        const QRgb low = image.pixel(kW / 2, kH - 1);
        return qRed(low) > 2 * qGreen(low);
    };
    EXPECT_FALSE(red());
    view->flash(3);
    std::vector<bool> seen;
    for (int k = 0; k < 5; ++k) seen.push_back(red());
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false, false}));
    // Zero and negative counts must leave the next repaint plain.
    for (int n : {0, -2}) {
        view->flash(n);
        EXPECT_FALSE(red()) << n;
    }
}

TEST_F(TargetView, ViewAllFramesOneSphereAtTheComputedDistance)
{
    view->setTargetsRadius(5.0);
    TargetMap map;
    map[0] = {p3(10, 20, 500), 0};
    // Commands 1 to 8: plane id - 1, eye on +Z (1) or -Z (-1) side, up axis.
    const struct {
        unsigned command;
        double side;
        RGB3 up;
    } cases[] = {
        {1, 1, {0, 1, 0}},  {2, -1, {0, 1, 0}}, {3, -1, {0, -1, 0}}, {4, 1, {0, -1, 0}},
        {5, -1, {1, 0, 0}}, {6, 1, {1, 0, 0}},  {7, 1, {-1, 0, 0}},  {8, -1, {-1, 0, 0}},
    };
    float fovy = 0, aspect = 0;
    view->getPerspectiveRatios(fovy, aspect);
    // Half the field of view in radians is fovy * pi / 360. For 45 degrees kY is 1 / tan 22.5 =
    // 2.414.
    const double kY = 1 / std::tan(M_PI * fovy / 360);
    // The horizontal angle is cut to whole degrees and reduced by 6; an aspect of 4 / 3 at 45
    // degrees gives 60 - 6 = 54.
    const double psi = std::trunc(double(fovy) * aspect) - 6;
    const double kX = 1 / std::tan(M_PI * psi / 360);
    // The larger distance is needed for the sphere to fit in both directions. With the angles
    // above the vertical one wins with 24.1, against 19.6.
    const double e = std::max(10 * kY, 10 * kX);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        view->setTargetsColored(map, 1, -1);
        command(c.command);
        Vector pos, target, up;
        view->getCamParams(pos, target, up);
        EXPECT_NEAR(target[0], 10, 1e-9);
        EXPECT_NEAR(target[1], 20, 1e-9);
        EXPECT_NEAR(target[2], 500, 1e-9);
        EXPECT_NEAR(pos[2] - 500, c.side * e, 1e-6);
        EXPECT_NEAR(pos[0], 10, 1e-6);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(up[k], c.up[static_cast<std::size_t>(k)], 1e-9);
    }
    // 11 frames again from wherever the camera is; 9 and 10 toggle.
    view->setCamParams(p3(0, 0, 0), p3(0, 0, 100), p3(0, 1, 0), false);
    command(11);
    Vector pos, target, up;
    view->getCamParams(pos, target, up);
    // The eye was on the -Z side before the command and stays on that side.
    EXPECT_NEAR(pos[2], 500 - e, 1e-6);
    // Read before the commands, so the test depends on the change and not on the starting values.
    const bool smooth = view->isSmoothTransitionActive(), follow = view->isCameraFocusedOnProbe();
    command(9);
    command(10);
    EXPECT_NE(view->isSmoothTransitionActive(), smooth);
    EXPECT_NE(view->isCameraFocusedOnProbe(), follow);
    // The sphere fills the vertical field at that distance: a pixel at the
    // centre shows it, the corners the background.
    view->activateSmoothTransition(false);
    command(11);
    const QImage image = shot();
    EXPECT_GT(qRed(image.pixel(kW / 2, kH / 2)), 150);
    EXPECT_LT(qRed(image.pixel(2, 2)), 100);
}

TEST_F(TargetView, RightClickMenuOffersFollowingOnlyWhenAllowed)
{
    std::vector<std::vector<mfc::MenuItem>> menus;
    win::UINT answer = 0;
    // The answer is captured by reference, so the value set further down applies to the last
    // click. Until then 0 chooses nothing and the view keeps its state.
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
        menus.push_back(r.items);
        return answer;
    });
    testsupport::InputDriver input;
    input.click(view->getHWnd(), win::POINT{50, 50}, Qt::RightButton);
    view->allowFocusCameraOnProbe(true);
    input.click(view->getHWnd(), win::POINT{50, 50}, Qt::RightButton);
    ASSERT_EQ(menus.size(), 2u);
    ASSERT_EQ(menus[0].size(), 2u);
    EXPECT_TRUE(menus[0][0].flags & win::MF_POPUP);
    EXPECT_EQ(menus[0][0].text, bodyforge::text(0));
    EXPECT_EQ(menus[0][1].id, 11u);
    EXPECT_EQ(menus[0][1].text, bodyforge::text(34));
    ASSERT_EQ(menus[1].size(), 4u);
    EXPECT_TRUE(menus[1][2].flags & win::MF_SEPARATOR);
    EXPECT_EQ(menus[1][3].id, 10u);
    // The check mark shows that following is on at this point, which is why choosing item 10 must
    // turn it off.
    EXPECT_TRUE(menus[1][3].flags & win::MF_CHECKED);
    // Choosing the follow item toggles it.
    answer = 10;
    input.click(view->getHWnd(), win::POINT{50, 50}, Qt::RightButton);
    testsupport::settleGui();
    EXPECT_FALSE(view->isCameraFocusedOnProbe());
}

}  // namespace
