// The simple probe mesh against a rasterisation of its triangles, its
// buffer and copies, and the tip calibration view: the two models, their
// colours, a mesh file and the lights.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "library/processing/math/Euler.h"
#include "platform/gl/WindowFrame.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/app/OspGui/SimpleProbeMesh.h"
#include "ui/app/OspGui/TipCalib3DView.h"
#include "ui/components/spaceview/XMesh.h"

namespace tipviewtest {

// The one size for the parent window, the viewers, the expected mask and the frames read back.
// Masks are indexed as y * W + x, so a viewer of another size would put every comparison out of
// step.
constexpr int W = 320, H = 240;

v3ddx::Camera viewCamera()
{
    v3ddx::Camera c;
    // The camera stands 1000 in front of the origin and looks along +y with -z up. The projections
    // used with it reach from 1 to 1500, so a model at the origin lies inside the depth range.
    c.setParams(v3ddx::Vec3D(0, -1000, 0), v3ddx::Vec3D(0, 0, 0), v3ddx::Vec3D(0, 0, -1));
    return c;
}

// A plain viewer with the calibration view's camera and projection, its
// device in reach.
class ProbeViewer : public v3ddx::Viewer {
public:
    explicit ProbeViewer(win::HWND parent)
        : Viewer(parent, win::WS_CHILD | win::WS_VISIBLE, {0, 0, W, H}, true, LEFT_HANDED)
    {
    }
    IDirect3DDevice9* device() const { return _pDevice; }
};

// The pixel centres inside one of the triangles `v` (36 vertices) through
// world · view · projection, whatever their winding.
std::vector<bool> rasterise(const SimpleProbeMesh::Vertex* v, const D3DMATRIX& world, const D3DMATRIX& view,
                            const D3DMATRIX& proj)
{
    // Row vector times matrix, the Direct3D convention, which is why the caller applies world,
    // view and projection in that order. `out` is cleared while `in` is still being read, so the
    // two must be different arrays.
    const auto transform = [](const double in[4], const D3DMATRIX& m, double out[4]) {
        for (int c = 0; c < 4; ++c) {
            out[c] = 0;
            for (int r = 0; r < 4; ++r) out[c] += in[r] * m.m[r][c];
        }
    };
    struct P {
        double x, y;
    };
    std::vector<P> screen;
    for (int i = 0; i < 3 * SimpleProbeMesh::kTriangles; ++i) {
        double a[4] = {v[i].x, v[i].y, v[i].z, 1}, b[4], c[4], d[4];
        transform(a, world, b);
        transform(b, view, c);
        transform(c, proj, d);
        // Divides by w and maps -1..1 to pixels, with y turned over because rows count downwards:
        // (0.5, 0.5) becomes x = 1.5 / 2 * 320 = 240 and y = 0.5 / 2 * 240 = 60. Nothing is
        // clipped here, so the vertices have to lie in front of the camera.
        screen.push_back({(d[0] / d[3] + 1) / 2 * W, (1 - d[1] / d[3]) / 2 * H});
    }
    std::vector<bool> mask(W * H, false);
    for (int t = 0; t < SimpleProbeMesh::kTriangles; ++t) {
        const P &p0 = screen[3 * t], &p1 = screen[3 * t + 1], &p2 = screen[3 * t + 2];
        // The sign tells on which side of the line from a to b the point lies; zero means on the
        // line.
        const auto edge = [](const P& a, const P& b, double x, double y) {
            return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double e0 = edge(p0, p1, px, py), e1 = edge(p1, p2, px, py), e2 = edge(p2, p0, px, py);
                // A point inside has the same sign against the three edges, positive for one
                // winding and negative for the other. Accepting both makes the mask ignore
                // culling, so the mesh compared with it must be drawn with CULL_NONE.
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) mask[y * W + x] = true;
            }
    }
    return mask;
}

class KorvoProbeMesh : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the parent window already exists when the
    // GUI settles.
    KorvoProbeMesh() { testsupport::settleGui(); }
    std::shared_ptr<const wingl::Frame> paint(v3ddx::Viewer& v)
    {
        // Hands WM_PAINT straight to the viewer instead of waiting for the message loop, so the
        // frame fetched next already holds this drawing.
        v.msgProc(win::WM_PAINT, 0, 0);
        return wingl::windowFrame(v.getHwnd());
    }
    testsupport::HandlerWindow parent{W, H};
};

TEST_F(KorvoProbeMesh, UnlitItCoversItsTwelveTrianglesInTheViewsCameraAndProjection)
{
    ProbeViewer viewer(parent.hwnd());
    ASSERT_TRUE(viewer.initDirect3D());
    // The reference frame would add pixels that the triangle mask knows nothing about.
    viewer.displayReferenceFrame(false);
    viewer.setProjection(std::make_shared<v3ddx::PerspectiveProjection>(30, 1, 1500));
    viewer.setCamParams(viewCamera());
    // Painted before an entity is inserted: the baseline that tells a covered pixel from an empty
    // one.
    const auto background = paint(viewer);
    ASSERT_TRUE(background);

    v3ddx::EntityPtr p(&SimpleProbeMesh::classSimpleProbeMesh);
    // A reference into the entity that p holds, so p has to stay alive as long as the mesh is
    // used.
    auto& mesh = static_cast<SimpleProbeMesh&>(p.entity());
    mesh.unlit = true;
    mesh.setCullMode(v3ddx::Entity::CULL_NONE);
    mesh.setName(3);
    v3ddx::Pose pose;
    pose.fromEuler(v3ddx::Vec3D(0.2, 0.3, 0.9));  // the body's back and the stylus both in view
    mesh.setPose(pose);
    viewer.entities().insert(p);
    const auto frame = paint(viewer);
    ASSERT_TRUE(frame);
    testsupport::saveScreenshot(testsupport::grabWindow(viewer.getHwnd()), "probe-mesh");
    ASSERT_TRUE(mesh.vertexBuffer());
    EXPECT_EQ(mesh.triangleCount(), 12);

    D3DMATRIX view{}, proj{};
    // Read back after the paint, so that the mask is computed with the matrices the device was
    // left with and not with a second calculation of them.
    ASSERT_EQ(viewer.device()->GetTransform(D3DTS_VIEW, &view), D3D_OK);
    ASSERT_EQ(viewer.device()->GetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
    const std::vector<bool> expected = rasterise(SimpleProbeMesh::kVertices, mesh.getWorldTransfoMatrix(), view, proj);
    int drawn = 0, inner = 0, offEdge = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool covered = frame->pixel(x, y) != background->pixel(x, y);
            const bool want = expected[y * W + x];
            drawn += covered;
            // A pixel counts as edge when one of its eight neighbours is expected to differ from
            // it. There the device's fill rule and rounding may decide otherwise than the mask, so
            // mismatches are only counted away from the outline.
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < W && ny < H && expected[ny * W + nx] != want) edge = true;
                }
            if (want && !edge) ++inner;
            if (covered != want && !edge) ++offEdge;
        }
    // Without a minimum area, a mesh outside the picture would give an empty mask and an empty
    // drawing, and the comparison below would pass without testing anything.
    EXPECT_GT(inner, 1000);
    EXPECT_GT(drawn, 1000);
    EXPECT_EQ(offEdge, 0) << drawn << " drawn";
    // Unlit: the raised back in colour A as it is.
    bool sawA = false;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) sawA |= (frame->pixel(x, y) & 0xFFFFFF) == (100u << 16 | 64u << 8 | 64u);
    EXPECT_TRUE(sawA);
}

TEST_F(KorvoProbeMesh, AnInvisibleOneMakesNoBufferAndACopySharesTheBuffer)
{
    ProbeViewer viewer(parent.hwnd());
    ASSERT_TRUE(viewer.initDirect3D());
    viewer.displayReferenceFrame(false);
    viewer.setProjection(std::make_shared<v3ddx::PerspectiveProjection>(30, 1, 1500));
    viewer.setCamParams(viewCamera());
    const auto background = paint(viewer);

    // Held by pointer so that the test can destroy the original halfway through.
    auto original = std::make_unique<v3ddx::EntityPtr>(&SimpleProbeMesh::classSimpleProbeMesh);
    auto& mesh = static_cast<SimpleProbeMesh&>(original->entity());
    mesh.setName(1);
    mesh.setCullMode(v3ddx::Entity::CULL_NONE);
    mesh.setVisible(false);
    viewer.entities().insert(*original);
    const auto hidden = paint(viewer);
    // The buffer is made by the first paint that shows the mesh, not by construction or insertion.
    EXPECT_EQ(mesh.vertexBuffer(), nullptr);
    EXPECT_EQ(mesh.triangleCount(), 0);
    EXPECT_EQ(hidden->rgba, background->rgba);

    // The entity is already in the viewer; changing it through this reference changes what the
    // viewer draws.
    mesh.setVisible(true);
    const auto shown = paint(viewer);
    IDirect3DVertexBuffer9* buffer = mesh.vertexBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_NE(shown->rgba, background->rgba);

    // The copy draws from the same buffer, also once the original is gone.
    v3ddx::EntityPtr copy(mesh);
    auto& twin = static_cast<SimpleProbeMesh&>(copy.entity());
    EXPECT_EQ(twin.vertexBuffer(), buffer);
    EXPECT_EQ(twin.triangleCount(), 12);
    // Entities are removed by name, so the copy needs one of its own before the original, named 1,
    // is taken out.
    twin.setName(2);
    viewer.entities().remove(1);
    // The viewer's entry and the test's own handle must both go before the original is released.
    // From here on `mesh` must not be used.
    original.reset();
    viewer.entities().insert(copy);
    const auto again = paint(viewer);
    EXPECT_EQ(twin.vertexBuffer(), buffer);
    // The copy took over pose, culling and visibility as well, so the picture matches to the
    // pixel.
    EXPECT_EQ(again->rgba, shown->rgba);
}

// ---- the calibration view ----

class KorvoTipCalibView : public KorvoProbeMesh {
protected:
    std::unique_ptr<TipCalib3DView> open(const std::string& meshFile)
    {
        auto v = std::make_unique<TipCalib3DView>(parent.hwnd(), win::WS_CHILD, win::RECT{0, 0, W, H}, meshFile);
        // Lets pending window messages run before a test looks at the view.
        testsupport::settleGui();
        return v;
    }
    // Pixels of the frame that differ from `other`.
    static int differing(const wingl::Frame& a, const wingl::Frame& b)
    {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
    testsupport::TempDir dir{"tipview"};
};

Euler angles(double a, double b, double c)
{
    Euler e;
    e[0] = a, e[1] = b, e[2] = c;
    return e;
}

TEST_F(KorvoTipCalibView, TheFirstModelGoesWithTheAcceptedFlagAndTheSecondTakesItsColour)
{
    // The file is never written, so the view falls back to its simple models.
    const auto view = open(dir / "missing.x");
    ASSERT_FALSE(view->meshLoaded());
    auto* e0 = dynamic_cast<SimpleProbeMesh*>(view->entity(0));
    auto* e1 = dynamic_cast<SimpleProbeMesh*>(view->entity(1));
    ASSERT_TRUE(e0 && e1);  // two simple models in the table's colours
    EXPECT_TRUE(e0->unlit);
    EXPECT_FALSE(e1->unlit);
    EXPECT_EQ(e1->getAlpha(), 128);
    EXPECT_EQ(e0->getCullMode(), v3ddx::Entity::CULL_CW);
    EXPECT_FALSE(e0->isSelectionAllowed());

    view->showOrientations(true, false, angles(0.3, 0, 0), angles(-0.3, 0, 0));
    const auto both = paint(*view);
    const v3ddx::Pose firstPose = e0->getPose();
    // The first flag is false, so the new angles for entity 0 must be ignored: its x stays at 0.3,
    // where taking them would make it 0.
    view->showOrientations(false, false, angles(0, 0.5, 0), angles(0.3, 0, 0));
    const auto second = paint(*view);
    EXPECT_FALSE(e0->isVisible());
    EXPECT_EQ(e0->getPose().toEuler().x, firstPose.toEuler().x);  // keeps its last orientation
    EXPECT_NEAR(e1->getPose().toEuler().x, 0.3, 1e-9);
    // Entity 1 now stands where entity 0 stood: only entity 0's colour is
    // gone from the picture.
    const auto hue = [](const wingl::Frame& f, bool wantRed) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (x < 60 && y > H - 60) continue;  // the reference frame's triad
                const std::uint32_t p = f.pixel(x, y);
                const int r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
                n += wantRed ? (r > g + 25 && r > b + 25) : (g > r + 25 && g > b + 10);
            }
        return n;
    };
    // Entity 0 is unlit, so its colour can be matched exactly, unlike that of the lit second
    // model.
    const auto unlitA = [](const wingl::Frame& f) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += (f.pixel(x, y) & 0xFFFFFF) == (100u << 16 | 64u << 8 | 64u);
        return n;
    };
    EXPECT_GT(unlitA(*both), 100);
    EXPECT_EQ(unlitA(*second), 0);
    EXPECT_GT(hue(*second, true), 100);
    EXPECT_GT(differing(*both, *second), 100);

    // The second flag turns entity 1 green; its pose is the same as before, so only the colour
    // changes between the two pictures.
    view->showOrientations(false, true, Euler(), angles(0.3, 0, 0));
    const auto green = paint(*view);
    EXPECT_EQ(e1->getGreen(), 255);
    EXPECT_GT(hue(*green, false), 100);
    EXPECT_EQ(hue(*green, true), 0);
}

TEST_F(KorvoTipCalibView, AMeshFileGivesTwoMeshModelsSharingIt)
{
    const std::string file = dir / "probe.x";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // view opens it. It holds a tetrahedron of four vertices and four triangles.
    std::ofstream(file) << "xof 0303txt 0032\n"
                           "Mesh Tetra {\n 4;\n 0.0;0.0;0.0;, 40.0;-200.0;0.0;, -40.0;-200.0;0.0;, 0.0;-200.0;60.0;;\n"
                           " 4;\n 3;0,1,2;, 3;0,2,3;, 3;0,3,1;, 3;1,3,2;;\n}\n";
    const auto view = open(file);
    ASSERT_TRUE(view->meshLoaded());
    auto* e0 = dynamic_cast<v3ddx::XMesh*>(view->entity(0));
    auto* e1 = dynamic_cast<v3ddx::XMesh*>(view->entity(1));
    ASSERT_TRUE(e0 && e1);
    // Both models point to one container, so the mesh is held once; they differ in their
    // materials, the first taking those of the file.
    EXPECT_EQ(e0->getMeshContainer(), e1->getMeshContainer());
    EXPECT_TRUE(e0->areFileMaterialsUsed());
    EXPECT_FALSE(e1->areFileMaterialsUsed());
    view->showOrientations(true, true, angles(0.1, 0, 0), angles(0, 0.2, 0));
    EXPECT_NEAR(e1->getPose().toEuler().y, 0.2, 1e-9);
    const auto f = paint(*view);
    ASSERT_TRUE(f);

    // A file that is no mesh: simple models.
    const std::string bad = dir / "bad.x";
    // The file exists this time, so the fallback is shown to depend on the content loading and not
    // just on the file being there.
    std::ofstream(bad) << "not a mesh\n";
    const auto simple = open(bad);
    EXPECT_FALSE(simple->meshLoaded());
    EXPECT_TRUE(dynamic_cast<SimpleProbeMesh*>(simple->entity(1)));
}

TEST_F(KorvoTipCalibView, TheLightsComeFromAboveAndBelowTheLineOfSight)
{
    const auto view = open(dir / "missing.x");
    // d = (0, 1, 0), u = (0, 0, -1): r = d × u = (-1, 0, 0), r × d = (0, 0, -1);
    // with -u the opposite.
    const D3DLIGHT9& l0 = view->light(0);
    const D3DLIGHT9& l1 = view->light(1);
    EXPECT_EQ(l0.Type, D3DLIGHT_DIRECTIONAL);
    // The tolerance allows for rounding, as the directions are floats worked out from the camera's
    // vectors.
    EXPECT_NEAR(l0.Direction.x, 0, 1e-6);
    EXPECT_NEAR(l0.Direction.y, 0, 1e-6);
    EXPECT_NEAR(l0.Direction.z, -1, 1e-6);
    EXPECT_NEAR(l1.Direction.x, 0, 1e-6);
    EXPECT_NEAR(l1.Direction.y, 0, 1e-6);
    EXPECT_NEAR(l1.Direction.z, 1, 1e-6);
    EXPECT_FLOAT_EQ(l0.Specular.g, 0.2f);
    EXPECT_FLOAT_EQ(l1.Specular.r, 0.2f);
    // The highlights differ in colour: the second light has red but no green.
    EXPECT_FLOAT_EQ(l1.Specular.g, 0.0f);
    EXPECT_FLOAT_EQ(l0.Ambient.r, 0.2f);
}

}  // namespace tipviewtest
