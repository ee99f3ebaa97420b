/*
 * Checks the rules of shapes and of the viewer's collection of them without creating a window.
 * Shapes are allocated, configured through a raw pointer and then handed to a counted pointer,
 * which the viewer shares from addEntity() on. Refusals are checked by their message, and the
 * state is then read to see that it did not change. Picking is asked for in image coordinates and
 * answers with ids keyed by distance.
 */
#include <gtest/gtest.h>

#include "testing/TestSupport.h"
#include "ui/components/picturescope/PictureScope.h"
#include "ui/components/picturescope/Shapes2D.h"

using imgv::Entity2D;
using testsupport::raises;

TEST(PictureScopeEntities, IdsAndColoursRefuseInvalidValues)
{
    imgv::Circle2D c(3);
    EXPECT_TRUE(raises([&] { c.setId(4294967295u); }, "invalid entity id"));
    EXPECT_EQ(c.id(), 3u);
    // The pen refuses 0 and 15 with an error, whereas the fill below takes 0 as "none" and
    // silently ignores 15.
    EXPECT_TRUE(raises([&] { c.setColor(static_cast<Entity2D::Color>(0)); }, "invalid color"));
    EXPECT_TRUE(raises([&] { c.setColor(static_cast<Entity2D::Color>(15)); }, "invalid color"));
    EXPECT_EQ(c.red(), 255);  // the default pen stays
    EXPECT_EQ(c.green(), 0);
    c.setColor(Entity2D::PURPLE);
    EXPECT_EQ(c.red(), 92);
    EXPECT_EQ(c.blue(), 92);
    // Fill: 0 turns it off and keeps the colour; out of range changes nothing.
    c.setContentColor(Entity2D::ORANGE);
    EXPECT_FALSE(c.isTransparent());
    EXPECT_EQ(c.getContentGreen(), 128);
    c.setContentColor(static_cast<Entity2D::Color>(15));
    EXPECT_FALSE(c.isTransparent());
    c.setContentColor(Entity2D::NONE);
    EXPECT_TRUE(c.isTransparent());
    EXPECT_EQ(c.getContentRed(), 255);
    imgv::Rect2D r;
    r.setContentColor(static_cast<Entity2D::Color>(-1));
    EXPECT_TRUE(r.isTransparent());
}

TEST(PictureScopeEntities, CollectionRefusesDuplicateAndAbsentIds)
{
    imgv::PictureScope v;
    v.addEntity(TCountedPtr<Entity2D>(new imgv::Circle2D(4)));
    // Ids are shared by all kinds of shape: a line with id 4 clashes with the circle that already
    // has it.
    EXPECT_TRUE(raises([&] { v.addEntity(TCountedPtr<Entity2D>(new imgv::Line2D(4))); },
                       "entity id already exists in entities collection"));
    EXPECT_TRUE(v.doesEntityExist(4));
    EXPECT_NO_THROW(v.entity(4));
    EXPECT_TRUE(raises([&] { v.entity(5); }, "entity id doesn't exist in entities collection"));
    EXPECT_TRUE(raises([&] { v.removeEntity(5); }, "entity id doesn't exist in entities collection"));
    v.removeEntity(4);
    EXPECT_FALSE(v.doesEntityExist(4));
    // Starts with a stale entry to show that pick() empties the map even when it finds nothing.
    std::multimap<double, unsigned int> hits{{1.0, 1}};
    EXPECT_FALSE(v.pick(0, 0, hits));
    EXPECT_TRUE(hits.empty());
}

// Points are picked at exactly the tolerance, ordered by distance; other
// shapes and unpickable points never are.
TEST(PictureScopeEntities, PickFindsPointsOnly)
{
    imgv::PictureScope v;
    const auto point = [](unsigned int id, double x, double y) {
        auto* p = new imgv::Point2D(id);
        p->setPos(x, y);
        return TCountedPtr<Entity2D>(p);
    };
    v.addEntity(point(1, 15, 10));  // distance 5: exactly the tolerance
    v.addEntity(point(2, 10, 12));  // distance 2
    v.addEntity(point(3, 15.01, 10));
    // At distance 0 this point would come first if its pickable flag were not respected.
    auto hidden = point(4, 10, 10);
    static_cast<imgv::Point2D*>(hidden.getPointer())->pickable() = false;
    v.addEntity(hidden);
    // The remaining shapes all cover or touch (10, 10), so their absence from the result comes
    // from their kind and not from their distance.
    auto* c = new imgv::Circle2D(5);
    c->setPos(10, 10);
    c->setRadius(4);
    v.addEntity(TCountedPtr<Entity2D>(c));
    auto* r = new imgv::Rect2D(6);
    r->left() = 0;
    r->right() = 20;
    r->top() = 0;
    r->bottom() = 20;
    v.addEntity(TCountedPtr<Entity2D>(r));
    auto* e = new imgv::Ellipse2D(7);
    e->setPos(10, 10);
    v.addEntity(TCountedPtr<Entity2D>(e));
    auto* l = new imgv::Line2D(8);
    l->setAPos(10, 10);
    l->setBPos(10, 10);
    v.addEntity(TCountedPtr<Entity2D>(l));
    std::multimap<double, unsigned int> hits;
    ASSERT_TRUE(v.pick(10, 10, hits));
    ASSERT_EQ(hits.size(), 2u);
    // The map is ordered by distance, so the first entry is the nearest point: id 2 at distance 2,
    // then id 1 at 5. Id 3, at 5.01, is just too far away.
    EXPECT_EQ(hits.begin()->second, 2u);
    EXPECT_DOUBLE_EQ(hits.begin()->first, 2.0);
    EXPECT_EQ(std::next(hits.begin())->second, 1u);
}

// The last counted reference deletes the entity through its virtual destructor.
TEST(PictureScopeEntities, ViewerReleasesItsReferences)
{
    struct Counted : imgv::Point2D {
        // Raises the caller's counter on construction and lowers it on destruction, so the counter
        // tells how many objects are alive.
        explicit Counted(int* alive) : imgv::Point2D(9), alive(alive) { ++*alive; }
        ~Counted() override { --*alive; }
        int* alive;
    };
    int alive = 0;
    {
        imgv::PictureScope v;
        TCountedPtr<Entity2D> p(new Counted(&alive));
        v.addEntity(p);
        // Drops the test's own reference. The viewer now holds the last one, so clearEntities()
        // must delete the object.
        p = TCountedPtr<Entity2D>();
        EXPECT_EQ(alive, 1);
        v.clearEntities();
        EXPECT_EQ(alive, 0);
        // Left in the collection on purpose: the viewer's destructor has to release it at the end
        // of the block.
        v.addEntity(TCountedPtr<Entity2D>(new Counted(&alive)));
    }
    EXPECT_EQ(alive, 0);
}
