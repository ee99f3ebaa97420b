// The scene view on a window of the GUI layer: background gradient, spheres
// where the camera projects them, picking by clicks; entity counting.

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <optional>

#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "ui/components/lumiscene/CustomGLWnd.h"
#include "platform/pixops/IImage.h"
#include "ui/components/lumiscene/GLCylinder.h"
#include "ui/components/lumiscene/GLRectangle.h"
#include "ui/components/lumiscene/GLSphere.h"
#include "ui/components/lumiscene/LumisceneError.h"
#include "ui/components/lumiscene/tests/SceneViewFixture.h"

namespace {

using namespace lumiscenetest;

TEST_F(SceneViewTest, BackgroundIsTheGradientOfTheFarQuad)
{
    const QImage image = shot();
    testsupport::saveScreenshot(image, "background");
    ASSERT_EQ(image.size(), QSize(kViewW, kViewH));
    // The quad at z = -9999 spans y = ±10000; the visible band is ±9999·tan 22.5°.
    const double half = 9999 * std::tan(22.5 * M_PI / 180);
    // Checks the top, middle and bottom rows. For row 0, yEye is about 4114 and s about 0.706, so
    // red is expected near 54 and green and blue near 79.
    for (int row : {0, kViewH / 2, kViewH - 1}) {
        // Row 0 is the top of the image while eye y points up, hence the flip; the 0.5 samples the
        // middle of the pixel.
        const double yEye = half * (1 - (row + 0.5) * 2.0 / kViewH);
        const double s = (yEye + 10000) / 20000;  // 0 bottom, 1 top
        const double r = 144 + (16 - 144) * s, g = 192 + (32 - 192) * s;
        const QRgb c = image.pixel(kViewW / 2, row);
        EXPECT_NEAR(qRed(c), r, 1.5) << row;
        EXPECT_NEAR(qGreen(c), g, 1.5) << row;
        EXPECT_NEAR(qBlue(c), g, 1.5) << row;
    }
}

TEST_F(SceneViewTest, SpheresAppearWhereTheCameraProjectsThem)
{
    const double eye[3] = {0, 0, 0}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    addSphere(1, 0, 0, 100, 5)->setColor(255, 0, 0);
    addSphere(2, 20, -15, 150, 6)->setColor(0, 0, 255);
    const QImage image = shot();
    testsupport::saveScreenshot(image);
    double px, py;
    // The camera looks along +z from the origin, so this point falls in the middle of the window,
    // at pixel (100, 75).
    project(eye, target, up, 0, 0, 100, px, py);
    QRgb c = image.pixel(int(px), int(py));
    EXPECT_GT(qRed(c), 150);
    EXPECT_LT(qBlue(c), 60);
    // Looking along +z with y up puts world +x on the left: this point lands near pixel (75, 93),
    // left of and below the middle.
    project(eye, target, up, 20, -15, 150, px, py);
    c = image.pixel(int(px), int(py));
    EXPECT_GT(qBlue(c), 150);
    EXPECT_LT(qRed(c), 60);
    // Next to them, the background.
    c = image.pixel(5, 5);
    // Red is not exactly half of green here. At row 5 the gradient gives about 55 and 81, which
    // leaves a difference of about 14.5, so the tolerance of 15 has almost no slack.
    EXPECT_NEAR(qRed(c), qGreen(c) * 0.5, 15);
}

TEST_F(SceneViewTest, ClicksPickOneSelectableEntity)
{
    addSphere(7, 0, 0, 100, 5);
    addSphere(8, 20, 0, 100, 5);
    addSphere(9, 20, 0, 120, 5);  // behind 8
    // A cylinder and its disks are picked through their own geometry too.
    GLEntityPtr cyl(&GLCylinder::classGLCylinder);
    cyl->setName(11);
    static_cast<GLCylinder*>(cyl.entity())->setPos(-5, 25, 100);
    static_cast<GLCylinder*>(cyl.entity())->setDir(1, 0, 0);
    view->entities().insert(cyl);
    GLSphere* locked = addSphere(10, -20, 0, 100, 5);
    locked->allowSelection(false);
    // Painting gives the new entities their display lists before the first click arrives.
    shot();
    double px, py;
    const double eye[3] = {0, 0, 0}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    testsupport::InputDriver input;
    auto at = [&](double x, double y, double z) {
        project(eye, target, up, x, y, z, px, py);
        return win::POINT{int(px), int(py)};
    };
    input.click(view->getHWnd(), at(0, 0, 100));
    // The ray through (20, 0, 100) has reached x = 24 at z = 120, still within the radius 5 of
    // sphere 9, so it meets both 8 and 9.
    input.click(view->getHWnd(), at(20, 0, 100));   // two overlapping: nothing
    input.click(view->getHWnd(), at(-20, 0, 100));  // not selectable
    input.click(view->getHWnd(), win::POINT{3, 3}); // empty
    // A point 10 units along the cylinder's axis from its position, since the axis runs in +x from
    // (-5, 25, 100).
    input.click(view->getHWnd(), at(5, 25, 100));
    // A drag that ends where it began adds nothing to the expected list: 7 and 11 come from the
    // single clicks and the last three entries from the double click.
    input.drag(view->getHWnd(), at(0, 0, 100), at(0, 0, 100));
    input.doubleClick(view->getHWnd(), at(0, 0, 100));
    testsupport::settleGui();
    // A double click is down, up, double click, up: both ups are clicks.
    const std::vector<std::pair<unsigned, int>> expected = {
        {0x8001, 7}, {0x8001, 11}, {0x8001, 7}, {0x8002, 7}, {0x8001, 7}};
    EXPECT_EQ(posted, expected);
}

TEST_F(SceneViewTest, HandlesCountAndCopiesShareLists)
{
    GLSphere* raw = nullptr;
    {
        GLEntityPtr a(&GLSphere::classGLSphere);
        {
            // Copying a handle shares the entity and raises its count; the count falls again when
            // b leaves its scope.
            GLEntityPtr b(a);
            EXPECT_EQ(GLEntity::refCount(a.entity()), 2);
        }
        EXPECT_EQ(GLEntity::refCount(a.entity()), 1);
        // The plain pointer outlives the handle a below because the view's collection holds a
        // reference of its own from the insert on.
        raw = static_cast<GLSphere*>(a.entity());
        raw->setName(3);
        raw->create();
        EXPECT_TRUE(view->entities().insert(a));
        // An entity that is already in the collection is refused, as is a handle that was built
        // from a null runtime class.
        EXPECT_FALSE(view->entities().insert(a));
        EXPECT_FALSE(view->entities().insert(GLEntityPtr(static_cast<const GLEntityRuntimeClass*>(nullptr))));
    }
    EXPECT_EQ(view->entities().getEntity(3), raw);
    EXPECT_EQ(raw->getClassName(), "GLSphere");

    // Building a handle from an entity, not from a handle, makes a second entity. It starts out
    // with the same list id, so the list count stays at 1.
    GLEntityPtr copy(*raw);
    EXPECT_EQ(copy->getGLId(), raw->getGLId());
    EXPECT_EQ(GLEntity::displayListCount(), 1u);
    static_cast<GLSphere*>(copy.entity())->setRadius(9);
    // After the radius change the copy needs a list of its own; create() makes one and leaves the
    // shared list to the first sphere.
    copy->create();
    EXPECT_NE(copy->getGLId(), raw->getGLId());
    EXPECT_EQ(GLEntity::displayListCount(), 2u);
    // The collection held the last reference to the first sphere, so raw must not be used after
    // this. The one instance left is the copy.
    EXPECT_TRUE(view->entities().remove(3));
    EXPECT_EQ(GLEntity::entityInstanceCount(), 1u);
}

TEST_F(SceneViewTest, ListsAndTexturesOfOneViewServeEveryView)
{
    const double eye[3] = {0, 0, 0}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    win::RECT rect{0, 0, kViewW, kViewH};
    // Views made here belong to the test: the fixture's destructor ends just the one in view, so
    // the others need a DestroyWindow before the test returns.
    auto newView = [&] {
        auto* v = new CustomGLWnd(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect, false);
        v->init();
        return v;
    };
    // Made in the first view: a sphere's list and a rectangle's texture (grey 3 -> 150).
    GLEntityPtr sphere(&GLSphere::classGLSphere);
    static_cast<GLSphere*>(sphere.entity())->setPos(-20, 0, 100);
    static_cast<GLSphere*>(sphere.entity())->setRadius(5);
    sphere->setColor(255, 0, 0);
    sphere->setName(1);
    GLEntityPtr rect2(&GLRectangle::classGLRectangle);
    auto* r = static_cast<GLRectangle*>(rect2.entity());
    r->setName(2);
    r->setPos(20, 0, 100);
    r->setXEdgeLength(20);
    r->setYEdgeLength(20);
    view->entities().insert(sphere);
    view->entities().insert(rect2);
    // The texture calls below need a current GL context.
    ASSERT_TRUE(view->makeCurrent());
    IImage grey(ISize(4, 4), IDataType::UChar);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) grey.row<unsigned char>(y)[x] = 3;
    r->setTexture(grey);
    r->updateTexture(grey);
    shot();
    const int sphereList = sphere->getGLId();
    // An id of -1 means that the entity has no list; painting must have built one by now.
    ASSERT_NE(sphereList, -1);

    // Repaints the given view and checks the middle of both shapes: the sphere at x = -20 shows
    // near column 136, the rectangle at x = 20 near column 63.
    auto expectScene = [&](CustomGLWnd* v, const char* name) {
        v->invalidate();
        const QImage image = testsupport::grabWindow(v->getHWnd());
        testsupport::saveScreenshot(image, name);
        double px, py;
        project(eye, target, up, -20, 0, 100, px, py);
        const QRgb s = image.pixel(int(px), int(py));
        EXPECT_GT(qRed(s), 150) << name;
        EXPECT_LT(qBlue(s), 60) << name;
        project(eye, target, up, 20, 0, 100, px, py);
        const QRgb t = image.pixel(int(px), int(py));
        EXPECT_NEAR(qGreen(t), 150, 4) << name;
        EXPECT_EQ(qRed(t), qGreen(t)) << name;
    };
    // Another view draws them as they are, and its own new lists get new ids.
    CustomGLWnd* second = newView();
    second->entities().insert(sphere);
    second->entities().insert(rect2);
    expectScene(second, "second");
    // The same id after the second view has painted shows that the list was reused and not built
    // again.
    EXPECT_EQ(sphere->getGLId(), sphereList);
    GLEntityPtr own(&GLSphere::classGLSphere);
    static_cast<GLSphere*>(own.entity())->setRadius(2);
    own->setName(3);
    second->entities().insert(own);
    ASSERT_TRUE(second->makeCurrent());
    own->create();
    // With separate GL contexts the second view could hand out a number the first already uses;
    // distinct ids show that both draw from one set of names.
    EXPECT_NE(own->getGLId(), sphereList);
    EXPECT_EQ(GLEntity::displayListCount(), 2u);

    // They outlive the view that made them, also for views built after it.
    win::DestroyWindow(view->getHWnd());
    // The fixture's destructor calls through view unless it is null, so the pointer is cleared
    // along with its window.
    view = nullptr;
    // The second view is still open at this point, which keeps the shared lists and textures alive
    // for the third.
    CustomGLWnd* third = newView();
    third->entities().insert(sphere);
    third->entities().insert(rect2);
    expectScene(third, "third");
    ASSERT_TRUE(third->makeCurrent());
    EXPECT_TRUE(glIsList(static_cast<GLuint>(sphereList)));
    EXPECT_TRUE(glIsTexture(r->getTexture()));
    win::DestroyWindow(second->getHWnd());
    win::DestroyWindow(third->getHWnd());
}

// The last view takes its share group and lists along: the entities forget
// their ids, so a list made later under the same id is neither drawn nor
// deleted for them.
TEST_F(SceneViewTest, LastViewGoingForgetsTheListIdsItTookAlong)
{
    const double eye[3] = {0, 0, 0}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    auto sphereAt = [](double x, int name, unsigned char red, unsigned char green) {
        GLEntityPtr p(&GLSphere::classGLSphere);
        auto* s = static_cast<GLSphere*>(p.entity());
        s->setPos(x, 0, 100);
        s->setRadius(5);
        s->setColor(red, green, 0);
        s->setName(name);
        return p;
    };
    // Held in an optional so that the test can drop this handle before the end of its scope.
    std::optional<GLEntityPtr> old(sphereAt(-20, 1, 255, 0));
    view->entities().insert(*old);
    shot();
    ASSERT_NE((*old)->getGLId(), -1);
    EXPECT_EQ(GLEntity::displayListCount(), 1u);
    win::DestroyWindow(view->getHWnd());
    view = nullptr;
    // The sphere itself is still alive through old; the count covers lists that exist, not
    // entities that once had one.
    EXPECT_EQ(GLEntity::displayListCount(), 0u);
    EXPECT_EQ((*old)->getGLId(), -1);

    win::RECT rect{0, 0, kViewW, kViewH};
    view = new CustomGLWnd(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect, false);
    view->init();
    const GLEntityPtr fresh = sphereAt(20, 2, 0, 255);
    view->entities().insert(fresh);
    view->entities().insert(*old);
    auto colourAt = [&](const QImage& image, double x) {
        double px, py;
        project(eye, target, up, x, 0, 100, px, py);
        return image.pixel(int(px), int(py));
    };
    QImage image = shot();
    // The old sphere is painted again in the new view, so a forgotten id leads to a new list and
    // not to a missing shape.
    EXPECT_GT(qRed(colourAt(image, -20)), 150);
    EXPECT_LT(qGreen(colourAt(image, -20)), 60);
    EXPECT_GT(qGreen(colourAt(image, 20)), 150);
    EXPECT_NE((*old)->getGLId(), fresh->getGLId());
    EXPECT_EQ(GLEntity::displayListCount(), 2u);

    // Dropping the old sphere deletes its own list only.
    view->entities().remove(1);
    // remove(1) released the view's reference and this releases the last one, so the sphere and
    // its list go here.
    old.reset();
    EXPECT_EQ(GLEntity::displayListCount(), 1u);
    ASSERT_TRUE(view->makeCurrent());
    EXPECT_TRUE(glIsList(static_cast<GLuint>(fresh->getGLId())));
    image = shot();
    EXPECT_GT(qGreen(colourAt(image, 20)), 150);
    // With the sphere gone the background shows, whose red is about 80 in the middle row.
    EXPECT_LT(qRed(colourAt(image, -20)), 150);
}

}  // namespace
