// Lines, boxes, cubes and arrows: their geometry and how they draw.

#include <GL/gl.h>

#include <cmath>

#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "ui/components/lumiscene/CustomGLWnd.h"
#include "ui/components/lumiscene/GLArrow.h"
#include "ui/components/lumiscene/GLBox.h"
#include "ui/components/lumiscene/GLCube.h"
#include "ui/components/lumiscene/GLCylinder.h"
#include "ui/components/lumiscene/GLDisk.h"
#include "ui/components/lumiscene/GLLine.h"

namespace {

// Makes the protected parts of the arrow reachable, so that their positions can be checked without
// drawing.
struct ArrowParts : GLArrow {
    using GLArrow::stickDisk;
    using GLArrow::tip;
    using GLArrow::tipDisk;
};

TEST(LumisceneShapes, ArrowTipSitsOnTheStickEndForAnyDirectionLength)
{
    struct Case {
        double dx, dy, dz;
        double tx, ty, tz;
    };
    // The tip belongs at the position plus 20, the default stick height, along the unit direction.
    // (3, 0, 0) gives x = 1 + 20 = 21 and (0, -0.1, 0) gives y = 2 - 20 = -18, so the length of
    // the direction given must not matter.
    const Case cases[] = {{0, 0, 1, 1, 2, 23}, {0, 0, 5, 1, 2, 23}, {3, 0, 0, 21, 2, 3}, {0, -0.1, 0, 1, -18, 3}};
    for (const Case& c : cases) {
        ArrowParts a;
        a.setPos(1, 2, 3);
        a.setDir(c.dx, c.dy, c.dz);
        double x, y, z;
        a.tip()->getPos(x, y, z);
        EXPECT_NEAR(x, c.tx, 1e-12) << c.dx << c.dy << c.dz;
        EXPECT_NEAR(y, c.ty, 1e-12);
        EXPECT_NEAR(z, c.tz, 1e-12);
        a.tipDisk()->getPos(x, y, z);
        EXPECT_NEAR(x, c.tx, 1e-12);
        EXPECT_NEAR(z, c.tz, 1e-12);
        a.getDir(x, y, z);
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 1e-12);
    }
    GLEntityPtr p(&GLArrow::classGLArrow);
    auto* arrow = static_cast<GLArrow*>(p.entity());
    EXPECT_EQ(arrow->getClassName(), "GLArrow");
    EXPECT_DOUBLE_EQ(arrow->getStickRadius(), 2.0);
    EXPECT_DOUBLE_EQ(arrow->getTipRadius(), 3.5);
    EXPECT_DOUBLE_EQ(arrow->getStickHeight(), 20.0);
    EXPECT_DOUBLE_EQ(arrow->getTipHeight(), 7.0);
    GLEntityPtr copy(*arrow);
    EXPECT_NE(copy.entity(), p.entity());
}

TEST(LumisceneShapes, SecondDirectionKeepsOnlyItsPerpendicularPart)
{
    GLBox box;
    const double a = 60 * M_PI / 180;
    // The vector is (0.5, 0.866, 0). Taking away its part along the first direction, the X axis,
    // leaves (0, 0.866, 0), which is not stretched back to length 1.
    box.setDir2(std::cos(a), std::sin(a), 0);
    double x, y, z;
    box.getDir2(x, y, z);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, std::sin(a), 1e-12);
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 0.866, 1e-3);
    // A new first direction keeps v perpendicular without renormalising it.
    box.setDir1(0, 0, 2);
    box.getDir1(x, y, z);
    EXPECT_NEAR(z, 1, 1e-12);
    GLCube cube;
    // The new first direction is parallel to the cube's second one, so their cross product is 0
    // and the perpendicular part left is the zero vector.
    cube.setDir1(0, 1, 0);
    cube.getDir2(x, y, z);
    EXPECT_NEAR(x * x + y * y + z * z, 0, 1e-12);
    GLLine line;
    // The length is 5, so the stored direction is (0, 0.6, 0.8).
    line.setDir(0, 3, 4);
    line.getDir(x, y, z);
    EXPECT_NEAR(y, 0.6, 1e-12);
    EXPECT_NEAR(z, 0.8, 1e-12);
}

class ShapesViewTest : public ::testing::Test {
protected:
    ShapesViewTest() : parent(200, 150)
    {
        testsupport::settleGui();
        win::RECT rect{0, 0, 200, 150};
        view = new CustomGLWnd(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect, false);
        // A separate step after construction; entities are added and pictures taken only once it
        // has succeeded.
        view->init();
    }
    ~ShapesViewTest() override
    {
        // A test may have destroyed the window itself, so this asks first. The counts below are
        // taken afterwards, when the view's entities and lists must be gone.
        if (view && win::IsWindow(view->getHWnd())) win::DestroyWindow(view->getHWnd());
        EXPECT_EQ(GLEntity::entityInstanceCount(), 0u);
        EXPECT_EQ(GLEntity::displayListCount(), 0u);
    }
    // T has to be the class that cls creates, because the static_cast does not check it.
    template <class T>
    T* add(const GLEntityRuntimeClass& cls, int name)
    {
        GLEntityPtr p(&cls);
        p->setName(name);
        view->entities().insert(p);
        return static_cast<T*>(p.entity());
    }
    QImage shot()
    {
        // Asks for a repaint, so that the picture shows the entities as they are now.
        view->invalidate();
        return testsupport::grabWindow(view->getHWnd());
    }
    testsupport::HandlerWindow parent;
    CustomGLWnd* view = nullptr;
};

// Camera at the origin looking along +Z; at z = 100 one unit is about 1.8 px.
TEST_F(ShapesViewTest, TranslucentBoxBlendsAndCubeStaysOpaque)
{
    auto* box = add<GLBox>(GLBox::classGLBox, 1);
    // At about 1.8 pixels per unit, 25 units are some 45 pixels. World +X is on the left, so x =
    // -25 lands right of the centre column 100, and the box is sampled at column 146.
    box->setPos(-25, 0, 100);
    box->setXEdgeLength(20), box->setYEdgeLength(20), box->setZEdgeLength(20);
    box->setColor(255, 0, 0);
    box->setAlpha(128);
    auto* cube = add<GLCube>(GLCube::classGLCube, 2);
    cube->setPos(25, 0, 100);
    cube->setEdgeLength(20);
    cube->setColor(255, 0, 0);
    // The same alpha as the box, so the different pixels below come from the classes and not from
    // the settings.
    cube->setAlpha(128);
    auto* arrow = add<GLArrow>(GLArrow::classGLArrow, 3);
    arrow->setPos(-30, -30, 100);
    arrow->setDir(3, 1, 0);
    arrow->setColor(0, 0, 255);
    auto* line = add<GLLine>(GLLine::classGLLine, 4);
    line->setPos(-40, 30, 100);
    line->setDir(1, 0, 0);
    line->setLength(80);
    line->setColor(255, 255, 0);
    const QImage image = shot();
    testsupport::saveScreenshot(image, "shapes");
    // Looking along +Z with +Y up, world +X is on the left of the picture.
    const QRgb boxPx = image.pixel(100 + 46, 75), cubePx = image.pixel(100 - 46, 75);
    // No shape covers the centre of the view, so this pixel gives the plain background to compare
    // with.
    const QRgb bg = image.pixel(100, 75);
    // The cube's front face is lit red without any background showing through.
    EXPECT_GT(qRed(cubePx), 100);
    EXPECT_LT(qGreen(cubePx), 10);
    // The box mixes its red with the background's green.
    EXPECT_GT(qGreen(boxPx), qGreen(bg) / 4);
    // An alpha of 128 lets 127 / 255 of the background through, about half. The green must
    // therefore lie between a quarter and the whole of the background's.
    EXPECT_LT(qGreen(boxPx), qGreen(bg));
    EXPECT_GT(qRed(boxPx), qRed(bg));
    // The translucent box needs blending, which must be off again once the scene is drawn.
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

}  // namespace
