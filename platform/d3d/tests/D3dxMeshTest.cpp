/*
 * Draws meshes made by the D3DX shape functions or loaded from .x files and samples the presented
 * frame at points given in scene units; a last test feeds the .x parser directly, without a
 * device. MeshTest sets up view, projection and ambient-only lighting once in its constructor,
 * setColour picks the colour of the next subset, and pixelOf maps scene points to frame pixels.
 * Tests that need another view or a real light override that state after the constructor has run.
 */
#include <fstream>

#include "platform/d3d/D3dx9Mesh.h"
#include "platform/d3d/XFile.h"
#include "platform/d3d/tests/D3dFixture.h"

using namespace d3dtest;

namespace meshtest {

namespace {

constexpr D3DCOLOR kMeshBackground = D3DCOLOR_XRGB(0, 0, 0);

// Unlit drawing in the material's colour, through an orthographic view 40
// units wide looking along +z.
class MeshTest : public D3dTest {
protected:
    // The 80 x 40 window shows 40 x 20 units, so one unit is two pixels both ways.
    MeshTest() : D3dTest(80, 40)
    {
        D3DXMATRIX world, view, projection;
        D3DXMatrixIdentity(&world);
        const D3DXVECTOR3 eye(0, 0, -50), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixOrthoLH(&projection, 40, 20, 1, 100);
        setTransforms(world, view, projection);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        // With white ambient light and no light enabled, a drawn pixel has exactly the material's
        // ambient colour, whatever the normals are.
        device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    }
    void setColour(float r, float g, float b)
    {
        D3DMATERIAL9 m{};
        m.Ambient = {r, g, b, 1};
        device->SetMaterial(&m);
    }
    // The frame pixel at scene point (x, y) of the view.
    std::uint32_t pixelOf(const wingl::Frame& f, float x, float y) const
    {
        // The scene origin is pixel (40, 20) and y points up. For example (4.5, 0.1) gives 49 and
        // 19.8, cut to pixel (49, 19). The point must lie inside the 40 x 20 view.
        return f.pixel(int((x / 40 + 0.5f) * width), int((0.5f - y / 20) * height));
    }
};

TEST_F(MeshTest, ShapesCoverTheirExtentWithOutwardFacesKept)
{
    struct Case {
        const char* name;
        // The half widths are 5, 3 and 3, so each pair of points lies half a unit, one pixel, to
        // either side of the outline.
        float inside, outside;  // scene x of a covered and an empty point, y = 0
    } cases[] = {{"box", 4.5f, 5.5f}, {"cylinder", 2.5f, 3.5f}, {"sphere", 2.5f, 3.5f}};
    for (const auto& c : cases) {
        ID3DXMesh* mesh = nullptr;
        const std::string name = c.name;
        win::HRESULT hr = name == "box" ? D3DXCreateBox(device, 10, 4, 6, &mesh, nullptr)
                          : name == "cylinder"
                              ? D3DXCreateCylinder(device, 3, 3, 8, 16, 2, &mesh, nullptr)
                              : D3DXCreateSphere(device, 3, 24, 12, &mesh, nullptr);
        ASSERT_EQ(hr, D3D_OK) << name;
        begin(kMeshBackground);
        setColour(1, 0, 0);
        EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
        const auto f = present(name.c_str());
        ASSERT_TRUE(f);
        EXPECT_EQ(pixelOf(*f, c.inside, 0.1f) & 0xFF, 0xFFu) << name;
        EXPECT_EQ(pixelOf(*f, c.outside, 0.1f), framePixel(kMeshBackground)) << name;
        EXPECT_EQ(pixelOf(*f, -c.inside, 0.1f) & 0xFF, 0xFFu) << name;
        mesh->Release();
    }
}

TEST_F(MeshTest, ConeRadiusOneSitsAtMinusZ)
{
    // A cone seen from the side: base at z = -4 (wide), apex at z = +4.
    D3DXMATRIX side, projection, world;
    D3DXMatrixIdentity(&world);
    const D3DXVECTOR3 eye(-50, 0, 0), target(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&side, &eye, &target, &up);
    D3DXMatrixOrthoLH(&projection, 40, 20, 1, 100);
    setTransforms(world, side, projection);
    ID3DXMesh* cone = nullptr;
    // Radius 3 at z = -4 shrinks to 0 at z = +4. At z = -3.5 it is still 2.81, which covers the
    // height 2.5 sampled below; at z = +3.5 it is 0.19, which does not.
    ASSERT_EQ(D3DXCreateCylinder(device, 3, 0, 8, 24, 1, &cone, nullptr), D3D_OK);
    begin(kMeshBackground);
    setColour(0, 1, 0);
    cone->DrawSubset(0);
    const auto f = present("cone");
    ASSERT_TRUE(f);
    // Looking along +x, scene z points left on the screen.
    EXPECT_NE(pixelOf(*f, 3.5f, 2.5f), framePixel(kMeshBackground));   // near the base, z = -3.5
    EXPECT_EQ(pixelOf(*f, -3.5f, 2.5f), framePixel(kMeshBackground));  // near the apex
    cone->Release();
}

TEST_F(MeshTest, XFileDrawsItsSubsetsInTheFileMaterials)
{
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    win::DWORD count = 0;
    ASSERT_EQ(D3DXLoadMeshFromXA("data/two_parts.x", D3DXMESH_SYSTEMMEM, device, nullptr,
                                 &materials, nullptr, &count, &mesh),
              D3D_OK);
    ASSERT_EQ(count, 2u);
    // The array lives inside the buffer, so m may be used only until materials is released.
    auto* m = static_cast<D3DXMATERIAL*>(materials->GetBufferPointer());
    EXPECT_EQ(m[0].pTextureFilename, nullptr);
    EXPECT_STREQ(m[1].pTextureFilename, "green.png");
    EXPECT_EQ(mesh->GetNumFaces(), 4u);
    begin(kMeshBackground);
    for (win::DWORD i = 0; i < count; ++i) {
        // The file's diffuse colour is passed as ambient, because no light is on to bring out a
        // diffuse one. Subset i belongs to material i.
        setColour(m[i].MatD3D.Diffuse.r, m[i].MatD3D.Diffuse.g, m[i].MatD3D.Diffuse.b);
        mesh->DrawSubset(i);
    }
    const auto f = present("xfile");
    ASSERT_TRUE(f);
    EXPECT_EQ(pixelOf(*f, -5, 0.1f), testsupport::rgba(255, 0, 0));
    EXPECT_EQ(pixelOf(*f, 5, 0.1f), testsupport::rgba(0, 255, 0));
    EXPECT_EQ(pixelOf(*f, 15, 0.1f), framePixel(kMeshBackground));
    materials->Release();
    mesh->Release();
}

TEST_F(MeshTest, AFaceWithoutNormalsIsLitByItsOwnFacesNormal)
{
    // An edge-on triangle first, then one facing the eye: the second's
    // normals must come from its own corners alone.
    testsupport::TempDir dir;
    const std::string file = dir / "no_normals.x";
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // and closed before it is loaded.
    std::ofstream(file) << "xof 0303txt 0032\nMesh { 6;"
                           " -15;0;0;, -15;1;0;, -15;0;1;,"
                           " -5;-5;0;, -5;5;0;, 5;-5;0;;"
                           " 2; 3;0,1,2;, 3;3,4,5;; }";
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(file.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, nullptr,
                                 nullptr, nullptr, &mesh),
              D3D_OK);
    D3DMATERIAL9 white{};
    white.Diffuse = {1, 1, 1, 1};
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    // Without ambient light, white can come only from the directional light at N.L = 1. The second
    // triangle's own normal, (0, 0, -1), faces the light squarely; mixed with that of the edge-on
    // triangle it would give a darker shade.
    device->SetRenderState(D3DRS_AMBIENT, 0);
    device->SetMaterial(&white);
    device->SetLight(0, &light);
    device->LightEnable(0, 1);
    begin(kMeshBackground);
    mesh->DrawSubset(0);
    const auto f = present("no-normals");
    ASSERT_TRUE(f);
    // One point near each corner, since a wrong normal at a single corner would darken only the
    // area around it.
    for (const auto& at : {std::pair<float, float>{-4.5f, -4.5f}, {-4.5f, 3.5f}, {3.5f, -4.5f}})
        EXPECT_EQ(pixelOf(*f, at.first, at.second), testsupport::rgba(255, 255, 255))
            << at.first << ", " << at.second;
    mesh->Release();
}

TEST(XFileReader, RefusesWhatItCannotRead)
{
    // This file must parse before the bad ones mean anything: the broken meshes below are close
    // variants of it, so a refusal points to the part that was changed.
    const std::string good = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }";
    d3d::XFileMesh out;
    ASSERT_EQ(d3d::parseXFile(good.data(), good.size(), out), D3D_OK);
    EXPECT_EQ(out.faces.size(), 1u);
    EXPECT_TRUE(out.materials.empty());
    // In turn: two other encodings, a cut-off header, a corner index of 7 with three vertices, a
    // count of 300 with one vertex given, a missing closing brace, a reference to an undefined
    // material, and a face using material 4 of a list of one.
    const std::string bad[] = {
        "xof 0303bin 0032 binary",
        "xof 0303tzip0032 compressed",
        "xof 03",
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }",      // index
        "xof 0303txt 0032\nMesh { 300; 0;0;0;; }",                                  // count
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ",        // open
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;"
        " MeshMaterialList { 1; 1; 0;; { Missing } } }",                            // reference
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;"
        " MeshMaterialList { 1; 1; 4;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }",
    };
    for (const auto& b : bad) EXPECT_EQ(d3d::parseXFile(b.data(), b.size(), out), D3DXERR_INVALIDDATA) << b;
    // A file that cannot be opened has its own code, so a caller can tell it from one with bad
    // contents.
    EXPECT_EQ(d3d::readXFile("data/absent.x", out), E_FAIL_D3DX);
}

}  // namespace
}  // namespace meshtest
