/*
 * Tests the entities of the scene viewer: handles and containers, class defaults, drawing, picking
 * and mesh files. The drawing tests render through an orthographic view with a known scale and
 * then read single pixels, so a position in scene units can be checked by its colour. Others
 * compare reference counts, instance counts and render states before and after a step.
 */
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cmath>

#include "platform/d3d/tests/D3dFixture.h"
#include "testing/TestSupport.h"
#include "ui/components/spaceview/Arrow.h"
#include "ui/components/spaceview/Box.h"
#include "ui/components/spaceview/Sphere.h"
#include "ui/components/spaceview/XMesh.h"

using namespace v3ddx;
using d3dtest::framePixel;

namespace {

constexpr D3DCOLOR kBackground = D3DCOLOR_XRGB(0, 0, 0);

// The cast is unchecked, so T must be the class that the handle was created with.
template <class T>
T& as(EntityPtr& p)
{
    return static_cast<T&>(p.entity());
}

// Entities drawn in their colour (ambient light only) through an
// orthographic view 2 pixels per unit, `w` x 20 units about `centre`,
// looking from `eye`.
class EntityDrawTest : public d3dtest::D3dTest {
protected:
    // Two pixels per unit both ways: 40 units make a frame of 80 x 40 pixels for a view of 40 x 20
    // units.
    explicit EntityDrawTest(int w = 40) : D3dTest(2 * w, 40), units(w) {}
    void look(D3DXVECTOR3 eye, D3DXVECTOR3 at)
    {
        D3DXMATRIX world, view, projection;
        D3DXMatrixIdentity(&world);
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixOrthoLH(&projection, float(units), 20, 1, 200);
        setTransforms(world, view, projection);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        // Full white ambient light leaves an entity's colour unshaded, so pixels can be compared
        // exactly.
        device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    }
    void SetUp() override { look({0, 0, -50}, {0, 0, 0}); }
    std::shared_ptr<const wingl::Frame> drawOne(Entity& e, const char* shot,
                                                CoordSystem system = LEFT_HANDED,
                                                D3DCOLOR background = kBackground)
    {
        begin(background);
        e.draw(device, &material, system);
        return present(shot);
    }
    // The pixel at view coordinates (h, v) from the view centre, in units.
    std::uint32_t at(const wingl::Frame& f, double h, double v) const
    {
        // With 40 units across 80 pixels, h = -10 is column (-0.25 + 0.5) * 80 = 20 and v = 5 is
        // row (0.5 - 0.25) * 40 = 10. Rows count downwards, hence the minus.
        return f.pixel(int(std::floor((h / units + 0.5) * width)),
                       int(std::floor((0.5 - v / 20) * height)));
    }
    bool covered(const wingl::Frame& f, double h, double v) const
    {
        // Compares with the black background, so an entity drawn in black would not count as
        // covered.
        return at(f, h, v) != framePixel(kBackground);
    }

    const int units;
    D3DMATERIAL9 material{};
};

TEST(EntContainerTest, KeysByIdKeepsTheFirstAndListsInIdOrder)
{
    // Counts are taken relative to this value, so entities alive elsewhere do not matter.
    const std::size_t before = Entity::entityInstanceCount();
    {
        EntContainer c;
        EntityPtr a(&Sphere::classSphere), b(&Sphere::classSphere), d(&Box::classBox),
            dup(&Box::classBox);
        // The ids go in as 7, -2, 3 and must come out as -2, 3, 7; the second 7 is refused and the
        // first one stays.
        a->setName(7);
        b->setName(-2);
        d->setName(3);
        dup->setName(7);
        EXPECT_TRUE(c.insert(a));
        EXPECT_TRUE(c.insert(b));
        EXPECT_TRUE(c.insert(d));
        EXPECT_FALSE(c.insert(dup));
        EXPECT_EQ(c.getEntity(7), a.entityPtr());
        EXPECT_EQ(c.getEntity(5), nullptr);
        EXPECT_FALSE(c.remove(5));

        // Starts with an entity that is not in the container, to show that the list is replaced
        // and not appended to.
        std::list<Entity*> list{dup.entityPtr()};
        c.getListEntities(list);
        EXPECT_EQ(list, (std::list<Entity*>{b.entityPtr(), d.entityPtr(), a.entityPtr()}));

        // A handle outside keeps the entity alive after remove; copies share.
        EXPECT_EQ(Entity::refCount(a.entityPtr()), 2);
        EntContainer copy = c;
        EXPECT_EQ(Entity::refCount(a.entityPtr()), 3);
        EXPECT_TRUE(c.remove(7));
        EXPECT_EQ(Entity::refCount(a.entityPtr()), 2);
        EXPECT_EQ(copy.getEntity(7), a.entityPtr());
        EXPECT_EQ(c.getEntity(7), nullptr);
        // Copying and removing change references, not entities: the four created above are still
        // alive, the refused one included.
        EXPECT_EQ(Entity::entityInstanceCount(), before + 4);
    }
    EXPECT_EQ(Entity::entityInstanceCount(), before);
}

TEST(EntityPtrTest, AssignmentReleasesTheOldEntityAndClonesCopyEverything)
{
    const std::size_t before = Entity::entityInstanceCount();
    EntityPtr a(&Cylinder::classCylinder), b(&Cylinder::classCylinder);
    // Kept as a bare address without a reference, to ask later whether that entity is still
    // counted.
    Entity* first = a.entityPtr();
    a = b;
    EXPECT_EQ(Entity::entityInstanceCount(), before + 1);  // the first one is gone
    EXPECT_EQ(Entity::refCount(b.entityPtr()), 2);
    EXPECT_EQ(Entity::refCount(first), 0);
    // Self-assignment must neither release the entity nor add a reference to it.
    a = a;
    EXPECT_EQ(Entity::refCount(b.entityPtr()), 2);

    auto& c = as<Cylinder>(b);
    EXPECT_EQ(c.getName(), 0);
    c.setName(4);
    c.setColor(1, 2, 3);
    c.setAlpha(9);
    c.setVisible(false);
    c.allowSelection(false);
    c.setCullMode(Entity::CULL_CW);
    c.setFillMode(Entity::FILL_WIREFRAME);
    c.setTopRadius(0.5);
    c.setNbSlices(7);
    c.setPos({1, 2, 3});
    c.setDir({0, 0, 4});
    c.setHeight(8);
    // Building a handle from an entity reference makes a copy, whereas assigning one handle to
    // another shares the entity.
    EntityPtr clone(c);
    auto& k = as<Cylinder>(clone);
    ASSERT_NE(&k, &c);
    EXPECT_EQ(k.getName(), 4);
    // Weights the channels 1 + 2 * 10 + 3 * 100 = 321, so swapped channels would show as another
    // sum.
    EXPECT_EQ(k.getRed() + k.getGreen() * 10 + k.getBlue() * 100, 321);
    EXPECT_EQ(k.getAlpha(), 9);
    EXPECT_FALSE(k.isVisible());
    EXPECT_FALSE(k.isSelectionAllowed());
    EXPECT_EQ(k.getCullMode(), Entity::CULL_CW);
    EXPECT_EQ(k.getFillMode(), Entity::FILL_WIREFRAME);
    EXPECT_EQ(k.getTopRadius(), 0.5);
    EXPECT_EQ(k.getNbSlices(), 7);
    EXPECT_EQ(k.getHeight(), 8);
    // The direction was set with length 4 and is stored with length 1.
    EXPECT_EQ(k.getDir().z, 1);
    EXPECT_EQ(k.getWorldTransfoMatrix(), c.getWorldTransfoMatrix());
    EXPECT_EQ(k.getClassName(), "v3ddx::Cylinder");
}

TEST(EntityDefaultsTest, ClassDefaultsApplyToLaterEntitiesOnly)
{
    EntityPtr old(&Cylinder::classCylinder);
    Cylinder::setDefaultHeight(9);
    EntityPtr later(&Cylinder::classCylinder);
    // Puts the usual 5 back before the checks, so that a failure here cannot leak the 9 into other
    // tests.
    Cylinder::setDefaultHeight(5);
    EXPECT_EQ(as<Cylinder>(old).getHeight(), 5);
    EXPECT_EQ(as<Cylinder>(later).getHeight(), 9);
    EXPECT_EQ(later->getCullMode(), Entity::CULL_CCW);
    EXPECT_EQ(later->getAlpha(), 255);
}

TEST_F(EntityDrawTest, NullDeviceOrMaterialRaises)
{
    // The checks sit in the shared preDraw step, so a sphere stands in for the entities that call
    // it.
    EntityPtr s(&Sphere::classSphere);
    EXPECT_TRUE(testsupport::raises([&] { s->draw(nullptr, &material, LEFT_HANDED); },
                                    "Entity::preDraw(pDevice, ...): pDevice is null"));
    EXPECT_TRUE(testsupport::raises([&] { s->draw(device, nullptr, LEFT_HANDED); },
                                    "Entity::preDraw(pDevice, pMaterial, ...): pMaterial is null"));
}

TEST_F(EntityDrawTest, NewCylinderStandsFiveHighAlongYFromTheOrigin)
{
    EntityPtr p(&Cylinder::classCylinder);
    p->setColor(255, 0, 0);
    const auto f = drawOne(p.entity(), "cylinder");
    ASSERT_TRUE(f);
    EXPECT_EQ(at(*f, 0.2, 0.2), framePixel(D3DCOLOR_XRGB(255, 0, 0)));
    // A pixel spans half a unit. The covered point lies in the last pixel inside the radius of 3
    // and the height of 5; the misses below lie in the first pixel past the top, the base and the
    // side.
    EXPECT_TRUE(covered(*f, 2.7, 4.7));
    EXPECT_FALSE(covered(*f, 0.2, 5.3));
    EXPECT_FALSE(covered(*f, 0.2, -0.3));
    EXPECT_FALSE(covered(*f, 3.3, 2.5));
}

TEST_F(EntityDrawTest, SetDirNormalisesAndMovesTheCentre)
{
    EntityPtr p(&Cylinder::classCylinder);
    auto& c = as<Cylinder>(p);
    c.setPos({1, 2, 3});
    c.setDir({0, 0, 2});
    EXPECT_EQ(c.getDir().z, 1);
    const D3DXMATRIX& m = c.getWorldTransfoMatrix();
    EXPECT_FLOAT_EQ(m._41, 1);
    EXPECT_FLOAT_EQ(m._42, 2);
    // The matrix places the centre, not the base: 3 + 5 / 2 = 5.5 along the direction.
    EXPECT_FLOAT_EQ(m._43, 5.5);
    // D3DX's z axis becomes the cylinder's direction.
    EXPECT_NEAR(m._31, 0, 1e-6);
    EXPECT_NEAR(m._32, 0, 1e-6);
    EXPECT_NEAR(m._33, 1, 1e-6);
}

TEST_F(EntityDrawTest, ConeApexLiesAtPositionPlusHeightTimesDirection)
{
    EntityPtr p(&Cylinder::classCylinder);
    auto& c = as<Cylinder>(p);
    c.setTopRadius(0);
    c.setPos({-5, 0, 0});
    c.setDir({1, 0, 0});
    c.setHeight(10);
    const auto f = drawOne(c, "cone");
    ASSERT_TRUE(f);
    // The radius falls from 3 at x = -5 to 0 at x = 5, so it is 3 * (5 - x) / 10: 2.85 at -4.5,
    // 2.4 at -3 and 0.6 at 3.
    EXPECT_TRUE(covered(*f, -4.5, 2.5));  // base radius 3 at x = -5
    EXPECT_TRUE(covered(*f, -3, 1.5));
    EXPECT_FALSE(covered(*f, 3, 1.5));  // radius 0.6 near the apex
    EXPECT_TRUE(covered(*f, 3, 0.2));
    EXPECT_FALSE(covered(*f, 5.5, 0.2));
}

class ArrowDrawTest : public EntityDrawTest {
protected:
    // The arrow is longer than 20 units, so the view is 60 wide and shows scene z from -15 to 45.
    ArrowDrawTest() : EntityDrawTest(60) {}
    // Seen from +x: the view's horizontal is scene z - 15.
    void SetUp() override { look({50, 0, 15}, {0, 0, 15}); }
};

TEST_F(ArrowDrawTest, ArrowAlongZHasItsTipBaseTwentyAhead)
{
    EntityPtr p(&Arrow::classArrow);
    auto& a = as<Arrow>(p);
    a.setDir({0, 0, 5});
    a.setColor(0, 255, 0);
    EXPECT_EQ(a.getDir().z, 1);
    double d = 0, along = 0;
    // The ray runs along the arrow's axis and the tolerance is 100, yet arrows are never picked.
    EXPECT_FALSE(a.isPicked({0, 0, -10}, {0, 0, 1}, 100, d, along));
    const auto f = drawOne(a, "arrow");
    ASSERT_TRUE(f);
    // Converts a scene z to the view's horizontal, whose centre is at z = 15.
    auto z = [](double sceneZ) { return sceneZ - 15; };
    EXPECT_EQ(at(*f, z(10), 1.5), framePixel(D3DCOLOR_XRGB(0, 255, 0)));  // stick, radius 2
    // Height 2.5 tells the two parts apart: it clears the stick of radius 2 at z = 19 but meets
    // the wider tip at z = 21.
    EXPECT_FALSE(covered(*f, z(19), 2.5));
    EXPECT_TRUE(covered(*f, z(21), 2.5));  // tip, radius 3 there
    EXPECT_FALSE(covered(*f, z(27.5), 0.2));
    EXPECT_FALSE(covered(*f, z(-0.5), 0.2));
}

TEST_F(EntityDrawTest, WireframeBoxDrawsItsEdgesInTheColourItWasBuiltWith)
{
    EntityPtr p(&Box::classBox);
    auto& b = as<Box>(p);
    b.setXEdgeLength(20);
    b.setYEdgeLength(10);
    b.setColor(255, 0, 0);
    b.setFillMode(Entity::FILL_WIREFRAME);
    device->SetRenderState(D3DRS_LIGHTING, 0);  // lines in their vertex colour
    // This first draw builds the mesh with red vertices. The colour set afterwards does not reach
    // them, so the second picture is still red.
    drawOne(b, nullptr);
    b.setColor(0, 255, 0);
    const auto f = drawOne(b, "box-wireframe");
    ASSERT_TRUE(f);
    const auto red = framePixel(D3DCOLOR_XRGB(255, 0, 0));
    int onEdges = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const auto px = f->pixel(x, y);
            // Every pixel must be an edge or background; a green one would mean that the new
            // colour had been used.
            EXPECT_TRUE(px == red || px == framePixel(kBackground)) << x << "," << y;
            onEdges += px == red;
        }
    EXPECT_EQ(at(*f, 0, 0), framePixel(kBackground));  // not filled
    EXPECT_EQ(at(*f, 0, 4.9), red);
    EXPECT_EQ(at(*f, -9.9, 0), red);
    // The outline is 40 x 20 pixels, so about 2 * (40 + 20) = 120 lie on it; the 8 allow for
    // corners and line ends.
    EXPECT_GT(onEdges, 2 * (40 + 20) - 8);
    win::DWORD fill = 0;
    device->GetRenderState(D3DRS_FILLMODE, &fill);
    // Drawing in wireframe must leave the device in solid mode for the next entity.
    EXPECT_EQ(fill, win::DWORD(D3DFILL_SOLID));
}

TEST_F(EntityDrawTest, AlphaBelowOpaqueBlendsAndRestoresTheState)
{
    struct Case {
        // Red at alpha 200 over white leaves 255 - 200 = 55 of the green; at 255 nothing shows
        // through.
        unsigned char alpha;
        unsigned green;  // over white
    } cases[] = {{200, 55}, {255, 0}};
    for (const auto& c : cases) {
        EntityPtr p(&Box::classBox);
        p->setColor(255, 0, 0);
        p->setAlpha(c.alpha);
        const auto f = drawOne(p.entity(), nullptr, LEFT_HANDED, D3DCOLOR_XRGB(255, 255, 255));
        ASSERT_TRUE(f);
        const auto px = at(*f, 0, 0);
        // The low byte is red, which is 255 in both the box and the background, so blending cannot
        // change it.
        EXPECT_EQ(px & 0xFF, 0xFFu) << int(c.alpha);
        EXPECT_NEAR(double(px >> 8 & 0xFF), c.green, 2) << int(c.alpha);
        // Starts at a value that is not the expected one, so a query that wrote nothing would fail
        // the check.
        win::DWORD blend = 7;
        device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
        EXPECT_EQ(blend, 0u) << int(c.alpha);
        // The entity's alpha travels in the caller's material, as a fraction of 255.
        EXPECT_FLOAT_EQ(material.Diffuse.a, c.alpha / 255.0f);
    }
}

TEST_F(EntityDrawTest, RightHandedScenesAreMirroredInX)
{
    for (CoordSystem system : {LEFT_HANDED, RIGHT_HANDED}) {
        EntityPtr p(&Box::classBox);
        auto& b = as<Box>(p);
        Pose pose;
        // Row 0, column 3 of the pose is the x translation; in the Direct3D matrix it appears as
        // _41.
        pose(0, 3) = 10;
        b.setPose(pose);
        // Mirroring reverses the winding, so with culling on the visible faces would differ
        // between the two systems.
        b.setCullMode(Entity::CULL_NONE);
        const auto f = drawOne(b, system == RIGHT_HANDED ? "right-handed" : nullptr,
                               system);
        ASSERT_TRUE(f);
        const double x = system == RIGHT_HANDED ? -10 : 10;
        EXPECT_TRUE(covered(*f, x, 0.2)) << system;
        EXPECT_FALSE(covered(*f, -x, 0.2)) << system;
        EXPECT_EQ(b.getWorldTransfoMatrix()._41, 10);  // the entity's own stays
        win::DWORD cull = 0;
        device->GetRenderState(D3DRS_CULLMODE, &cull);
        // The state after drawing is Direct3D's default cull mode, not the CULL_NONE used for the
        // box.
        EXPECT_EQ(cull, win::DWORD(D3DCULL_CCW));
    }
}

TEST(SpherePickTest, PicksRaysThroughItAndOrdersByAlong)
{
    EntityPtr p(&Sphere::classSphere);
    auto& s = as<Sphere>(p);
    s.setPos({0, 0, 10});
    // The sphere has radius 3 and its centre 10 ahead. With x = 0.2 the line passes 2 / sqrt(1.04)
    // = 1.96 from the centre, which is inside; with 0.4 it passes at 3.71, so the distance is 0.71
    // and the pick fails at tolerance 0.
    struct Case {
        Vec3D dir;
        bool picked;
        double distance;
    } cases[] = {{{0, 0, 1}, true, 0},
                 {{0.2, 0, 1}, true, 0},
                 {{0.4, 0, 1}, false, 10 * 0.4 / std::sqrt(1.16) - 3}};
    for (const auto& c : cases) {
        // Starting from -1 shows that both outputs are written, on a miss as well.
        double distance = -1, along = -1;
        EXPECT_EQ(s.isPicked({0, 0, 0}, c.dir, 0, distance, along), c.picked) << c.dir.x;
        EXPECT_NEAR(distance, c.distance, 1e-9) << c.dir.x;
        // The directions are not unit vectors, yet along is a length in scene units: for x = 0.2
        // it is 10 / sqrt(1.04) = 9.81.
        EXPECT_NEAR(along, 10 / std::sqrt(1 + c.dir.x * c.dir.x), 1e-9) << c.dir.x;
    }
    // A sphere that may not be selected is not picked even by a ray through its centre.
    s.allowSelection(false);
    double distance = 0, along = 0;
    EXPECT_FALSE(s.isPicked({0, 0, 0}, {0, 0, 1}, 0, distance, along));
    EntityPtr box(&Box::classBox);
    EXPECT_FALSE(box->isPicked({0, 0, -10}, {0, 0, 1}, 100, distance, along));
}

}  // namespace

namespace {

// Opens the container's protected accessors.
struct OpenContainer : D3DXMeshContainer {
    using D3DXMeshContainer::getMaterial;
    using D3DXMeshContainer::getNbMaterials;
    using D3DXMeshContainer::getTexture;
};

// A relative path, so the tests depend on the directory they are started in.
constexpr const char* kTwoParts = "data/two_parts.x";

}  // namespace

TEST_F(EntityDrawTest, MeshDrawsItsSubsetsInTheFileColoursOrInItsOwn)
{
    EntityPtr p(&XMesh::classXMesh);
    auto& mesh = as<XMesh>(p);
    EXPECT_EQ(mesh.getClassName(), "v3ddx::XMesh");
    mesh.setFilename(kTwoParts);
    mesh.setColor(0, 0, 255);
    Pose up;
    // Row 1, column 3 is the y translation, so the picture moves up by 4 units.
    up(1, 3) = 4;
    mesh.setPose(up);

    auto f = drawOne(mesh, "xmesh-file-materials");
    ASSERT_TRUE(f);
    // The blue set above must not show here, because the file's materials take precedence by
    // default.
    EXPECT_EQ(at(*f, -5, 4), framePixel(D3DCOLOR_XRGB(255, 0, 0)));
    EXPECT_EQ(at(*f, 5, 4), framePixel(D3DCOLOR_XRGB(0, 255, 0)));
    EXPECT_TRUE(covered(*f, -9.5, 8.5));
    EXPECT_FALSE(covered(*f, -5, -2)) << "the pose moves the quads up by 4";

    mesh.useFileMaterials(false);
    f = drawOne(mesh, "xmesh-entity-colour");
    ASSERT_TRUE(f);
    // Without the file's materials both subsets take the entity's blue.
    EXPECT_EQ(at(*f, -5, 4), framePixel(D3DCOLOR_XRGB(0, 0, 255)));
    EXPECT_EQ(at(*f, 5, 4), framePixel(D3DCOLOR_XRGB(0, 0, 255)));
}

TEST_F(EntityDrawTest, MeshesSharingAContainerLoadTheFileOnce)
{
    testsupport::TempDir dir;
    const std::string file = dir / "parts.x";
    // Works on a copy, because the test deletes the file later on.
    testsupport::writeFile(file, testsupport::readFile(kTwoParts));
    boost::shared_ptr<D3DXMeshContainer> shared(new D3DXMeshContainer());
    EntityPtr a(&XMesh::classXMesh), b(&XMesh::classXMesh);
    as<XMesh>(a).setMeshContainer(shared);
    as<XMesh>(b).setMeshContainer(shared);
    as<XMesh>(a).setFilename(file);
    // The name was set through the other mesh; it is stored in the container, so both see it.
    EXPECT_EQ(as<XMesh>(b).getFilename(), file);

    begin(kBackground);
    a->draw(device, &material, LEFT_HANDED);
    EXPECT_TRUE(shared->isCreated());
    boost::filesystem::remove(file);
    // A second load would fail now that the file is gone.
    EXPECT_NO_THROW(b->draw(device, &material, LEFT_HANDED));
    EntityPtr copy(a.entity());
    // A copied mesh points to the same container, so it needs no load of its own either.
    EXPECT_EQ(as<XMesh>(copy).getMeshContainer(), shared);
    const auto f = present("xmesh-shared");
    ASSERT_TRUE(f);
    EXPECT_EQ(at(*f, 5, 0), framePixel(D3DCOLOR_XRGB(0, 255, 0)));
}

TEST_F(EntityDrawTest, MeshWithoutFileDrawsAndLoadsNothing)
{
    EntityPtr p(&XMesh::classXMesh);
    auto f = drawOne(p.entity(), nullptr);
    ASSERT_TRUE(f);
    EXPECT_FALSE(covered(*f, 0, 0));
    EXPECT_FALSE(as<XMesh>(p).getMeshContainer()->isCreated());
    // No device is touched either.
    EXPECT_NO_THROW(p->draw(nullptr, nullptr, LEFT_HANDED));
}

TEST_F(EntityDrawTest, MeshContainerErrorsKeepItsState)
{
    OpenContainer c;
    c.setFilename(kTwoParts);
    EXPECT_TRUE(testsupport::raises([&] { c.setFilename("data/absent.x"); },
                                    "data/absent.xis not a valid filename"));
    // A refused name leaves the earlier one in place, and the container can still load it below.
    EXPECT_EQ(c.getFilename(), kTwoParts);

    c.create(device);
    ASSERT_EQ(c.getNbMaterials(), 2u);
    EXPECT_EQ(c.getTexture(1), nullptr) << "texture names are not loaded";
    const D3DMATERIAL9* green = c.getMaterial(1);
    EXPECT_FLOAT_EQ(green->Ambient.g, 1.0f) << "ambient takes the diffuse colour";
    EXPECT_FLOAT_EQ(green->Ambient.r, 0.0f);
    // With two materials the valid indices are 0 and 1, so 2 is the first one to be refused.
    EXPECT_TRUE(testsupport::raises([&] { c.getMaterial(2); }, "nIdx < _nbMaterials"));
    EXPECT_TRUE(testsupport::raises([&] { c.getTexture(2); }, "nIdx < _nbMaterials"));

    for (const char* bad : {"data/binary.x", "data/malformed.x"}) {
        D3DXMeshContainer failing;
        // These names are accepted, so the failure comes only when the contents are read.
        failing.setFilename(bad);
        EXPECT_TRUE(testsupport::raises([&] { failing.create(device); },
                                        std::string("error loading mesh from file \"") + bad +
                                            "\""))
            << bad;
        // After a failed load the container still counts as not created.
        EXPECT_FALSE(failing.isCreated()) << bad;
    }
}
