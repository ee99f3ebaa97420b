/*
 * Draws small scenes through a Direct3D 9 device and compares pixels of the presented frame with
 * colours worked out on the CPU. The usual path is to set transforms and render states, clear and
 * open the scene with begin, submit vertices, then let present close the scene and return the
 * window's frame. Device state carries over from one draw to the next, so table-driven tests set
 * what they depend on again in each pass. Frame pixels hold red in the low byte, unlike D3DCOLOR,
 * so colours are converted or compared by channel.
 */
#include <GL/gl.h>

#include <functional>
#include <thread>

#include "platform/d3d/tests/D3dFixture.h"
#include "platform/gl/Wgl.h"

using namespace d3dtest;

namespace {

using RenderTest = D3dTest;

// The three channels differ, so swapped channels show up. The blending table repeats these values
// as literals and must change with them.
constexpr D3DCOLOR kBackground = D3DCOLOR_XRGB(0x20, 0x40, 0x80);

struct ScreenPoint {
    double x, y;  // pixels, y down; pixel centres at integers
};

// v * M for a row vector (x, y, z, 1).
void transform(const D3DXMATRIX& m, const double in[4], double out[4])
{
    // The out array must not be the in array: out[c] is written while later columns still read all
    // of in.
    for (int c = 0; c < 4; ++c) {
        out[c] = 0;
        for (int r = 0; r < 4; ++r) out[c] += in[r] * m.m[r][c];
    }
}

// The screen point of a vertex: world, view and projection, the divide by w,
// then the viewport: X = (x + 1) W / 2, Y = (1 - y) H / 2.
ScreenPoint project(const Vertex& v, const D3DXMATRIX& world, const D3DXMATRIX& view,
                    const D3DXMATRIX& projection, int width, int height)
{
    // The two arrays take turns as source and target, so after three transforms the clip position
    // is in q.
    double p[4] = {v.x, v.y, v.z, 1}, q[4];
    transform(world, p, q);
    transform(view, q, p);
    transform(projection, p, q);
    // On 96 x 64 pixels a vertex at the clip origin lands at (48, 32). The divide needs a w other
    // than zero, which holds for points in front of the eye.
    return {(q[0] / q[3] + 1) * width / 2, (1 - q[1] / q[3]) * height / 2};
}

// Signed distance of p from the triangle's boundary: positive inside.
double insideBy(const ScreenPoint t[3], ScreenPoint p)
{
    double nearest = 1e9;
    // The sign of the area cancels the winding, so either order of corners gives positive values
    // inside. For (0,0), (10,0), (0,10) and the point (2,3) the edge distances are 3, 3.54 and 2,
    // and the result is 2.
    const double area =
        (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
    for (int i = 0; i < 3; ++i) {
        const ScreenPoint a = t[i], b = t[(i + 1) % 3];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // This measures to the endless line through the edge. Past a corner the result can be
        // smaller in size than the true distance, so a caller with a tolerance skips a few more
        // pixels but misjudges none. The corners must differ, as the edge length divides.
        const double d = cross / std::hypot(b.x - a.x, b.y - a.y) * (area > 0 ? 1 : -1);
        nearest = std::min(nearest, d);
    }
    return nearest;
}

// Screen area sign: positive is clockwise on the screen (y down).
double windingOf(const ScreenPoint t[3])
{
    // Twice the signed area: (0,0), (10,0), (0,10) gives +100, and swapping two corners gives
    // -100.
    return (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
}

TEST_F(RenderTest, TriangleLandsWhereTheTransformsProjectIt)
{
    const float pi = std::acos(-1.0f);
    D3DXMATRIX world, view, projection;
    D3DXMatrixTranslation(&world, 0.5f, 0.25f, 0);
    const D3DXVECTOR3 eye(1, 2, -8), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, pi / 3, float(width) / float(height), 1, 50);
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0);
    std::vector<Vertex> tri = {{-2, -1.5f, 0, red}, {0.3f, 2, 1, red}, {2.2f, -1, -1, red}};
    ScreenPoint s[3];
    for (int i = 0; i < 3; ++i) s[i] = project(tri[i], world, view, projection, width, height);
    // The cull mode is left at its default, which removes counter-clockwise triangles. Checking
    // the winding first keeps a badly chosen triangle from looking like a projection error.
    ASSERT_GT(windingOf(s), 0) << "clockwise on the screen, drawn with the default culling";

    device->SetRenderState(D3DRS_LIGHTING, 0);
    setTransforms(world, view, projection);
    begin(kBackground);
    ASSERT_EQ(draw(D3DPT_TRIANGLELIST, tri, 1), D3D_OK);
    auto frame = present("triangle");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->width, width);

    int inside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = insideBy(s, {double(x), double(y)});
            // Pixels within one pixel of an edge are not judged, since rounding may put them on
            // either side. ASSERT ends the test at the first wrong pixel instead of reporting up
            // to 6144 of them.
            if (d > 1.0) {
                ++inside;
                ASSERT_EQ(frame->pixel(x, y), framePixel(red)) << x << "," << y;
            } else if (d < -1.0) {
                ASSERT_EQ(frame->pixel(x, y), framePixel(kBackground)) << x << "," << y;
            }
        }
    // Guards against an empty comparison: a triangle projected off the screen or down to a sliver
    // would leave the inside check with almost nothing to do.
    EXPECT_GT(inside, 200);
}

TEST_F(RenderTest, NearerTriangleHidesAFartherOneDrawnLater)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    setTransforms(identity, identity, identity);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // With culling off, a triangle can be missing from the frame only through depth or clipping,
    // not through its winding.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const D3DCOLOR near = D3DCOLOR_XRGB(0, 255, 0), far = D3DCOLOR_XRGB(255, 0, 255);
    begin(kBackground);
    ASSERT_EQ(draw(D3DPT_TRIANGLELIST,
                   {{-1, 1, 0.2f, near}, {1, 1, 0.2f, near}, {-1, -1, 0.2f, near}}, 1),
              D3D_OK);
    ASSERT_EQ(
        draw(D3DPT_TRIANGLELIST, {{-1, 1, 0.7f, far}, {1, 1, 0.7f, far}, {1, -1, 0.7f, far}}, 1),
        D3D_OK);
    // z beyond [0, 1] is clipped away, as Direct3D clips.
    ASSERT_EQ(draw(D3DPT_TRIANGLELIST,
                   {{-1, -1, -0.2f, far}, {1, 1, -0.2f, far}, {1, -1, -0.2f, far}}, 1),
              D3D_OK);
    auto frame = present("depth");
    // Clip coordinates are x = X / 48 - 1 and y = 1 - Y / 32. Pixel (20, 10) is about (-0.58,
    // 0.69), inside both the near half (x <= y) and the far half (x + y >= 0); the near colour was
    // drawn first and must survive.
    EXPECT_EQ(frame->pixel(20, 10), framePixel(near));         // both cover it
    EXPECT_EQ(frame->pixel(80, 20), framePixel(far));          // only the far one
    // About (0.77, -0.88), which only the triangle at z = -0.2 covers. If that one were clamped to
    // the near plane instead of clipped, its colour would show here.
    EXPECT_EQ(frame->pixel(85, 60), framePixel(kBackground));  // only the clipped one
}

TEST_F(RenderTest, LinesLieOnTheirProjectedPixels)
{
    // 96 x 64 units: x_screen = x + 48, y_screen = 32 - y.
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixOrthoLH(&projection, float(width), float(height), 0, 10);
    setTransforms(identity, identity, projection);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    const D3DCOLOR white = D3DCOLOR_XRGB(255, 255, 255);
    begin(kBackground);
    ASSERT_EQ(
        draw(D3DPT_LINELIST,
             {{-40, 10, 5, white}, {40, 10, 5, white}, {-20, -30, 5, white}, {-20, 30, 5, white}},
             2),
        D3D_OK);
    auto frame = present("lines");
    // The match is exact, so a pixel blended with the background, as a smoothed line would leave,
    // does not count as lit.
    auto lit = [&](int x, int y) { return frame->pixel(x, y) == framePixel(white); };
    // The horizontal line at row 22 from column 8 to 88, the vertical one at
    // column 28 from row 2 to 62; one pixel wide, within a pixel of there.
    for (int x = 10; x <= 86; ++x) {
        // Around column 28 the vertical line lights nearly the whole column, so the count of one
        // row cannot hold there.
        if (x >= 26 && x <= 30) continue;
        int rows = 0;
        for (int y = 0; y < height; ++y) {
            if (!lit(x, y)) continue;
            ++rows;
            EXPECT_LE(std::abs(y - 22), 1) << x << "," << y;
        }
        // The line may be rounded to a neighbouring row, but exactly one row per column may be
        // lit: two would mean a thick line, none a gap.
        EXPECT_EQ(rows, 1) << "column " << x;
    }
    for (int y = 4; y <= 60; ++y) {
        // The rows around 22 belong to the horizontal line and are left out for the same reason as
        // the columns above.
        if (y >= 20 && y <= 24) continue;
        int columns = 0;
        for (int x = 0; x < width; ++x) {
            if (!lit(x, y)) continue;
            ++columns;
            EXPECT_LE(std::abs(x - 28), 1) << x << "," << y;
        }
        EXPECT_EQ(columns, 1) << "row " << y;
    }
    // Column 48 is the middle of the horizontal line, well clear of the crossing; columns 4 and 92
    // below lie beyond its two ends.
    EXPECT_TRUE(lit(22 + 26, 22));
    EXPECT_FALSE(lit(4, 22));
    EXPECT_FALSE(lit(92, 22));
}

// A quad over the whole back buffer, clockwise, in clip coordinates.
std::vector<Vertex> screenQuad(D3DCOLOR c)
{
    // The order is that of a triangle strip: top left, top right, bottom left, bottom right. The
    // first triangle is clockwise and the strip rule flips the second, so both survive the default
    // culling.
    return {{-1, 1, 0.5f, c}, {1, 1, 0.5f, c}, {-1, -1, 0.5f, c}, {1, -1, 0.5f, c}};
}

TEST_F(RenderTest, AlphaBlendingFollowsTheRenderStates)
{
    // Source: red at alpha 128 over the background (0x20, 0x40, 0x80).
    const double a = 128 / 255.0;
    struct Case {
        const char* what;
        bool blend;
        D3DBLEND src, dest;
        D3DBLENDOP op;
        double r, g, b;
    };
    // Expected channels on a scale of 255, with a about 0.502. Source over gives red 128 + 32 *
    // 0.498 = 143.9, green 31.9 and blue 63.7. Added red, 255 + 32, saturates at 255. Reverse
    // subtract takes the source from the target, so red 32 - 128 stops at 0 while green and blue
    // stay. Minimum ignores the factors and takes the smaller value of each channel.
    const Case cases[] = {
        {"blending off", false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 255, 0, 0},
        {"source over", true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD,
         255 * a + 0x20 * (1 - a), 0x40 * (1 - a), 0x80 * (1 - a)},
        {"added", true, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 255, 0x40, 0x80},
        {"reverse subtracted", true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0,
         0x40, 0x80},
        {"minimum", true, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN, 0x20, 0, 0},
    };
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (const Case& c : cases) {
        setTransforms(identity, identity, identity);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
        device->SetRenderState(D3DRS_SRCBLEND, c.src);
        device->SetRenderState(D3DRS_DESTBLEND, c.dest);
        device->SetRenderState(D3DRS_BLENDOP, c.op);
        begin(kBackground);
        ASSERT_EQ(draw(D3DPT_TRIANGLESTRIP, screenQuad(D3DCOLOR_ARGB(128, 255, 0, 0)), 2), D3D_OK);
        auto frame = present();
        // Two opposite corners and the centre: the first corner lies in the strip's first triangle
        // and the last in its second, and both show that the quad reaches the outermost pixels.
        for (const auto& [x, y] : {std::pair{0, 0}, {47, 31}, {95, 63}}) {
            const std::uint32_t p = frame->pixel(x, y);
            // One level of tolerance covers the rounding of the blended value to eight bits.
            EXPECT_NEAR(p & 0xFF, c.r, 1.0) << c.what;
            EXPECT_NEAR(p >> 8 & 0xFF, c.g, 1.0) << c.what;
            EXPECT_NEAR(p >> 16 & 0xFF, c.b, 1.0) << c.what;
            EXPECT_EQ(p >> 24, 255u) << c.what << ": the back buffer has no alpha";
        }
    }
}

TEST_F(RenderTest, CullingFollowsTheScreenWinding)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DCOLOR cw = D3DCOLOR_XRGB(255, 255, 0), ccw = D3DCOLOR_XRGB(0, 255, 255);
    // Left half clockwise on the screen, right half counter-clockwise.
    const std::vector<Vertex> clockwise = {{-1, 1, 0.5f, cw}, {0, 1, 0.5f, cw}, {-1, -1, 0.5f, cw}};
    // On the screen these corners are (48,0), (48,64), (96,0), for which windingOf gives -3072;
    // the clockwise triangle (0,0), (48,0), (0,64) gives +3072.
    const std::vector<Vertex> counter = {{0, 1, 0.5f, ccw}, {0, -1, 0.5f, ccw}, {1, 1, 0.5f, ccw}};
    struct Case {
        D3DCULL cull;
        bool cwShown, ccwShown;
    };
    // The cull mode names the winding that is removed, not the one that is kept: D3DCULL_CCW
    // leaves the clockwise triangle.
    for (const Case& c : {Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true},
                          Case{D3DCULL_NONE, true, true}}) {
        setTransforms(identity, identity, identity);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        begin(kBackground);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, clockwise, 1), D3D_OK);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, counter, 1), D3D_OK);
        auto frame = present();
        EXPECT_EQ(frame->pixel(5, 5), framePixel(c.cwShown ? cw : kBackground)) << c.cull;
        // Column 52 is four pixels right of the split at column 48, near the top where the right
        // triangle is widest.
        EXPECT_EQ(frame->pixel(52, 5), framePixel(c.ccwShown ? ccw : kBackground)) << c.cull;
    }
}

TEST_F(RenderTest, LightingFromWorldSpaceLightsAndTheMaterialSources)
{
    // Seen from +x: a quad in the plane x = 0 facing the eye, lit by a
    // directional light travelling along -x (world space).
    struct LitVertex {
        float x, y, z, nx, ny, nz;
        D3DCOLOR colour;
    };
    const D3DCOLOR blue = D3DCOLOR_XRGB(0, 0, 255);
    const LitVertex quad[4] = {{0, 5, 5, 1, 0, 0, blue},
                               {0, 5, -5, 1, 0, 0, blue},
                               {0, -5, 5, 1, 0, 0, blue},
                               {0, -5, -5, 1, 0, 0, blue}};
    IDirect3DVertexBuffer9* vb = nullptr;
    // The format given here and to SetFVF below must describe LitVertex: position, normal, then
    // colour.
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, 0x52, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();

    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    light.Ambient = {0.2f, 0.2f, 0.2f, 1};
    light.Specular = {0.3f, 0.3f, 0.3f, 1};
    // Against the normals (1, 0, 0) this gives N.L = 1. Taken in view space by mistake, the
    // direction would run along the quad's plane, N.L would be 0 and the diffuse share would
    // vanish.
    light.Direction = {-1, 0, 0};
    D3DMATERIAL9 material{};
    material.Diffuse = {0.8f, 0.6f, 0.4f, 1};
    material.Ambient = {1, 1, 1, 1};
    material.Specular = {1, 1, 1, 1};
    // A power of 1 keeps the highlight nearly flat. At a corner of the quad N.H is about 0.986,
    // which takes about one level of 255 off the 0.3, within the tolerance of 2 below.
    material.Power = 1;
    const double global = 0x20 / 255.0;

    // colour = global ambient x Ma + La x Ma + Ld x Md (N.L = 1) [+ Ls x Ms].
    struct Case {
        const char* what;
        bool lighting;
        D3DMATERIALCOLORSOURCE diffuseSource;
        bool specular;
        double r, g, b;
    };
    const double base = global + 0.2;
    // With base = 32 / 255 + 0.2 = 0.3255, the material case expects red 0.7255, or 185 of 255.
    // Taking the diffuse colour from the blue vertices leaves red and green at base and adds 0.5
    // to blue. The specular case adds 0.3 to each channel, and red, at 1.0255, saturates. Unlit,
    // the vertex colour comes through unchanged.
    const Case cases[] = {
        {"material", true, D3DMCS_MATERIAL, false, base + 0.4, base + 0.3, base + 0.2},
        {"vertex diffuse", true, D3DMCS_COLOR1, false, base, base, base + 0.5},
        {"specular", true, D3DMCS_MATERIAL, true, 1.0, base + 0.6, base + 0.5},
        {"unlit", false, D3DMCS_MATERIAL, false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        D3DXMATRIX world, view, projection;
        D3DXMatrixIdentity(&world);
        const D3DXVECTOR3 eye(20, 0, 0), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, float(width) / float(height), 1, 100);
        setTransforms(world, view, projection);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, c.lighting);
        device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(0x20, 0x20, 0x20));
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuseSource);
        device->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
        device->SetMaterial(&material);
        device->SetLight(0, &light);
        device->LightEnable(0, 1);
        begin(kBackground);
        device->SetFVF(0x52);
        device->SetStreamSource(0, vb, 0, sizeof(LitVertex));
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        auto frame = present();
        const std::uint32_t p = frame->pixel(width / 2, height / 2);
        EXPECT_NEAR(p & 0xFF, std::min(1.0, c.r) * 255, 2.0) << c.what;
        EXPECT_NEAR(p >> 8 & 0xFF, std::min(1.0, c.g) * 255, 2.0) << c.what;
        EXPECT_NEAR(p >> 16 & 0xFF, std::min(1.0, c.b) * 255, 2.0) << c.what;
    }
    // The stream is unset first, so that the device drops its reference and the release below
    // gives up the last one taken here.
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

TEST_F(RenderTest, ClearOfRectanglesCountsRowsFromTheTop)
{
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1, 0), D3D_OK);
    // Right and bottom are exclusive: the first rectangle covers columns 10 to 29 and rows 5 to
    // 19. The second is cut to columns 90 to 95 and rows 60 to 63 of the 96 x 64 target.
    const D3DRECT rects[2] = {{10, 5, 30, 20}, {90, 60, 200, 200}};  // the second clipped
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, red, 1, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    auto frame = wingl::windowFrame(window);
    struct Case {
        int x, y;
        bool inside;
    };
    // Pairs of points on either side of the edges. If rows were counted from the bottom, the first
    // rectangle would fill rows 44 to 58 and (10, 5) would keep the background.
    for (const Case& c :
         {Case{10, 5, true}, Case{29, 19, true}, Case{30, 19, false}, Case{29, 20, false},
          Case{9, 5, false}, Case{10, 4, false}, Case{95, 63, true}, Case{89, 63, false}})
        EXPECT_EQ(frame->pixel(c.x, c.y), framePixel(c.inside ? red : kBackground))
            << c.x << "," << c.y;

    // The depth buffer has no stencil; rectangles need their array.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_INVALIDCALL);
    // A clear that names no buffer is refused rather than passing as a call with nothing to do.
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1, 0), D3DERR_INVALIDCALL);

    // Presented into another window, the frame goes there.
    const win::HWND other = host.addWindow(8, 8);
    ASSERT_EQ(device->Present(nullptr, nullptr, other, nullptr), D3D_OK);
    // The window is only 8 x 8, yet its frame has the width of the back buffer: the frame keeps
    // the size of what was presented.
    EXPECT_EQ(wingl::windowFrame(other)->width, width);
    const win::RECT part{0, 0, 4, 4};
    // The device was created with D3DSWAPEFFECT_DISCARD, and Direct3D accepts a source rectangle
    // only with the copy swap effect.
    EXPECT_EQ(device->Present(&part, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

// A rectangle of clip space from x0 to x1, the full height, at depth z.
std::vector<Vertex> band(float x0, float x1, float z, D3DCOLOR c)
{
    // Two clockwise triangles as a list, six vertices in all; kBandBytes below counts on that
    // number.
    return {{x0, 1, z, c}, {x1, 1, z, c},  {x0, -1, z, c},
            {x1, 1, z, c}, {x1, -1, z, c}, {x0, -1, z, c}};
}

// The device sends OpenGL only what changed since its last draw: whatever
// changes between two draws of a frame must reach the second.
TEST_F(RenderTest, WhatChangesBetweenTwoDrawsOfAFrameReachesTheSecond)
{
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0), green = D3DCOLOR_XRGB(0, 255, 0);
    D3DXMATRIX identity, right;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTranslation(&right, 1, 0, 0);
    // Only the ambient colour is set. The cases that use it light the scene without any light, so
    // the ambient product is the whole result.
    const auto material = [&](D3DCOLOR c) {
        D3DMATERIAL9 m{};
        m.Ambient = {float(c >> 16 & 0xFF) / 255, float(c >> 8 & 0xFF) / 255, float(c & 0xFF) / 255,
                     1};
        device->SetMaterial(&m);
    };
    IDirect3DVertexBuffer9* vb = nullptr;
    constexpr auto kBandBytes = win::UINT(6 * sizeof(Vertex));
    const auto fill = [&](const std::vector<Vertex>& vertices) {
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), kBandBytes);
        vb->Unlock();
    };
    struct Case {
        const char* name;
        std::function<void()> first, second;
    };
    // Each case is built to end in the same picture: the first step paints the full width red, the
    // second paints the right half green. A change that does not reach the second draw leaves the
    // right half wrong.
    const std::vector<Case> cases = {
        {"the world transform",
         [&] { ASSERT_EQ(draw(D3DPT_TRIANGLELIST, band(-1, 1, 0.5f, red), 2), D3D_OK); },
         [&] {
             device->SetTransform(D3DTS_WORLD, &right);
             // The band covers the left half in its own coordinates and moves one unit right. With
             // the old transform it would paint the left half green and leave the right half red.
             ASSERT_EQ(draw(D3DPT_TRIANGLELIST, band(-1, 0, 0.5f, green), 2), D3D_OK);
         }},
        // A clear writes depth: depth writes switched off stay off after it.
        {"the depth writes after a clear",
         [&] {
             device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
             ASSERT_EQ(draw(D3DPT_TRIANGLELIST, band(-1, 1, 0.5f, red), 2), D3D_OK);
             // The depth buffer is back at 1.0 here, and the red draw that follows must not write
             // to it. If the clear left depth writes on, red would store 0.5 and hide the green
             // band at 0.7.
             ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
             ASSERT_EQ(draw(D3DPT_TRIANGLELIST, band(-1, 1, 0.5f, red), 2), D3D_OK);
         },
         [&] { ASSERT_EQ(draw(D3DPT_TRIANGLELIST, band(0, 1, 0.7f, green), 2), D3D_OK); }},
        // Lit without lights: the material's ambient colour (the global
        // ambient white); the diffuse colour follows the vertices.
        {"the material, after a draw with its diffuse colour from the vertices",
         [&] {
             device->SetRenderState(D3DRS_LIGHTING, 1);
             device->SetRenderState(D3DRS_AMBIENT, 0xffffffff);
             material(red);
             ASSERT_EQ(draw(D3DPT_TRIANGLELIST, band(-1, 1, 0.5f, 0xff000000), 2), D3D_OK);
         },
         [&] {
             material(green);
             // The band has the same depth as the red one; it passes because the default depth
             // test accepts equal values.
             ASSERT_EQ(draw(D3DPT_TRIANGLELIST, band(0, 1, 0.5f, 0xff000000), 2), D3D_OK);
         }},
        // The ambient colour taken from the vertices, then from the material
        // again, unchanged since.
        {"the material, after a draw with its ambient colour from the vertices",
         [&] {
             device->SetRenderState(D3DRS_LIGHTING, 1);
             device->SetRenderState(D3DRS_AMBIENT, 0xffffffff);
             material(green);
             device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
             ASSERT_EQ(draw(D3DPT_TRIANGLELIST, band(-1, 1, 0.5f, red), 2), D3D_OK);
         },
         [&] {
             // SetMaterial is not called again. Green can appear only if the draw returns to the
             // material set before the first draw, since the vertices themselves are red.
             device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
             ASSERT_EQ(draw(D3DPT_TRIANGLELIST, band(0, 1, 0.5f, red), 2), D3D_OK);
         }},
        {"the bytes of a vertex buffer written again",
         [&] {
             ASSERT_EQ(
                 device->CreateVertexBuffer(kBandBytes, 0, kFvf, D3DPOOL_MANAGED, &vb, nullptr),
                 D3D_OK);
             fill(band(-1, 1, 0.5f, red));
             device->SetFVF(kFvf);
             device->SetStreamSource(0, vb, 0, sizeof(Vertex));
             ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
         },
         [&] {
             // Neither format nor stream is set again, so the new bytes are the only difference
             // the second draw can notice.
             fill(band(0, 1, 0.5f, green));
             ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the states that a case may have changed. The ambient state and the material
        // are left as they are, since they count only with lighting on and the lit cases set both.
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
        setTransforms(identity, identity, identity);
        begin(kBackground);
        c.first();
        c.second();
        auto frame = present();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->pixel(width / 4, height / 2), framePixel(red));
        EXPECT_EQ(frame->pixel(3 * width / 4, height / 2), framePixel(green));
    }
    // The buffer is still the stream of the last case; vb stays null if that case failed before
    // creating it.
    device->SetStreamSource(0, nullptr, 0, 0);
    if (vb) vb->Release();
}

// Between a frame's first call and its Present the device's context stays
// current on the thread; after Present another thread may draw.
TEST_F(RenderTest, AFramePresentedLeavesTheDeviceToAnotherThread)
{
    const D3DCOLOR green = D3DCOLOR_XRGB(0, 255, 0);
    begin(kBackground);
    ASSERT_NE(present(), nullptr);
    // Both start as failures, so a call that never stored its result cannot pass for a success.
    win::HRESULT cleared = D3DERR_INVALIDCALL, presented = D3DERR_INVALIDCALL;
    std::thread other([&] {
        cleared = device->Clear(0, nullptr, D3DCLEAR_TARGET, green, 1.0f, 0);
        presented = device->Present(nullptr, nullptr, nullptr, nullptr);
    });
    // The join also makes the thread's writes to the two plain variables visible here, so they may
    // be read only after it.
    other.join();
    EXPECT_EQ(cleared, D3D_OK);
    EXPECT_EQ(presented, D3D_OK);
    EXPECT_EQ(wingl::windowFrame(window)->pixel(width / 2, height / 2), framePixel(green));
}

TEST_F(RenderTest, AWglContextStaysCurrentAcrossDeviceCalls)
{
    // A window of its own keeps the GL picture apart from the device's, so that each can be
    // checked for the other's colour.
    const win::HWND glWindow = host.addWindow(16, 16);
    const win::HDC dc = host.dc(glWindow);
    win::PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = win::PFD_DRAW_TO_WINDOW | win::PFD_SUPPORT_OPENGL | win::PFD_DOUBLEBUFFER;
    // The pixel format must be set before wglCreateContext, which builds the context for the
    // format of the device context.
    ASSERT_TRUE(win::SetPixelFormat(dc, win::ChoosePixelFormat(dc, &pfd), &pfd));
    const win::HGLRC rc = win::wglCreateContext(dc);
    ASSERT_TRUE(win::wglMakeCurrent(dc, rc));
    // The clear colour is state of this context. If the device's blue clear ran in it, the glClear
    // below would no longer produce red.
    glClearColor(1, 0, 0, 1);

    begin(D3DCOLOR_XRGB(0, 0, 255));
    auto frame = present();
    // The device needs its own context for the calls above, so it has to put the caller's back
    // before returning.
    EXPECT_EQ(win::wglGetCurrentContext(), rc);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(win::SwapBuffers(dc));
    EXPECT_EQ(wingl::windowFrame(glWindow)->pixel(8, 8), testsupport::rgba(255, 0, 0));
    EXPECT_EQ(frame->pixel(8, 8), testsupport::rgba(0, 0, 255));
    // The context is made not current before it is deleted.
    win::wglMakeCurrent(nullptr, nullptr);
    win::wglDeleteContext(rc);
}

}  // namespace
