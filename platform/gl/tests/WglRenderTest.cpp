/*
 * Each test draws on windows of the fixture's host, calls SwapBuffers and then checks the picture
 * that wingl::windowFrame returns for that window. open() leaves the new window's context current,
 * so GL calls go to the window opened last until wglMakeCurrent says otherwise. Frames count rows
 * from the top while GL counts y from the bottom, so the expected values turn y round. Expected
 * pixels are computed from geometry, lighting or clear colours rather than compared with stored
 * images.
 */
#include <cmath>

#include "platform/gl/tests/WglFixture.h"

using namespace wgltest;
using testsupport::rgba;

namespace {

using RenderTest = WglTest;

// Doubles, so that pixel centres at half units and the weights derived from them stay precise.
struct Point2 {
    double x, y;
};

// Barycentric weights of p in the triangle abc.
void barycentric(Point2 a, Point2 b, Point2 c, Point2 p, double w[3])
{
    // Twice the signed area: for the triangle used below, 52 * 42 - 19 * 6 = 2070. The sign
    // cancels in the divisions, so either winding works, but the three corners must not lie on one
    // line.
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    // The part of the area opposite a: 1 when p is at a, 0 on the edge bc, negative beyond that
    // edge.
    w[0] = ((b.x - p.x) * (c.y - p.y) - (c.x - p.x) * (b.y - p.y)) / area;
    w[1] = ((c.x - p.x) * (a.y - p.y) - (a.x - p.x) * (c.y - p.y)) / area;
    w[2] = 1 - w[0] - w[1];
}

TEST_F(RenderTest, ColouredTriangleFromADisplayListCoversItsPixels)
{
    const int width = 64, height = 48;
    GlWindow w = open(width, height);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Nothing has called glViewport yet; making a fresh context current sets the viewport to the
    // window's size.
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);

    // Window coordinates, y up, pixel centres at half units.
    const Point2 v[3] = {{6, 3}, {58, 9}, {25, 45}};
    const GLubyte colour[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, so the vertices in v are window coordinates as they stand.
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    const GLuint list = glGenLists(1);
    // GL_COMPILE only records. The colours and vertices are copied into the list now, and nothing
    // is drawn until glCallList.
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) {
        glColor3ubv(colour[i]);
        glVertex2d(v[i].x, v[i].y);
    }
    glEnd();
    glEndList();
    // The alpha of 0.5 is stored as 128 (127.5 rounded up), which the background check below
    // expects to find in the frame.
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(list);
    glDeleteLists(list, 1);
    // Read before the swap, because GL leaves the back buffer's contents undefined after it.
    const std::vector<std::uint8_t> read = readTopDown(width, height);
    ASSERT_TRUE(win::SwapBuffers(w.dc));

    auto frame = wingl::windowFrame(w.hwnd);
    ASSERT_NE(frame, nullptr);
    testsupport::saveScreenshot(*frame, "triangle");
    ASSERT_EQ(frame->width, width);
    ASSERT_EQ(frame->height, height);
    EXPECT_EQ(frame->rgba, read);
    EXPECT_EQ(host.framesStored(w.hwnd), 1);

    int inside = 0;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            // Row 0 is the top of the frame: its centre is at y = 48 - 0 - 0.5 = 47.5 in GL's
            // upward coordinates.
            const Point2 centre{x + 0.5, height - row - 0.5};
            double b[3];
            barycentric(v[0], v[1], v[2], centre, b);
            // The weights add up to 1, so a point is outside exactly when the smallest of them is
            // negative.
            const double nearest = std::min({b[0], b[1], b[2]});
            if (std::fabs(nearest) < 0.02) continue;  // on an edge: the fill rule decides
            const std::uint32_t p = frame->pixel(x, row);
            if (nearest < 0) {
                ASSERT_EQ(p, rgba(0, 0, 0, 128)) << x << "," << row;
                continue;
            }
            ++inside;
            for (int ch = 0; ch < 3; ++ch) {
                // Vertex i has only channel i at full strength, so a channel's value is its
                // vertex's weight: a weight of 0.4 gives 102.
                const double expected = 255 * b[ch];
                const int got = int(p >> (8 * ch) & 0xFF);
                ASSERT_NEAR(got, expected, 2.0) << x << "," << row << " channel " << ch;
            }
        }
    }
    // Guards against a loop that skipped or rejected nearly everything. The triangle covers 1035
    // pixels, and leaving out weights below 0.02 keeps about 0.94 * 0.94 of them, roughly 915.
    EXPECT_GT(inside, 800);
}

TEST_F(RenderTest, GluSphereFillsItsProjectedDiscAndIsLitByItsNormals)
{
    const int size = 80;
    GlWindow w = open(size, size);
    const double fovY = 40, distance = 10, radius = 2;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovY, 1.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Default light 0: white, from the eye along -z.
    glEnable(GL_LIGHTING);
    // A light's default position is held in eye coordinates, so the gluLookAt below moves the
    // sphere but not the light.
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    gluLookAt(0, 0, distance, 0, 0, 0, 0, 1, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLUquadric* quadric = gluNewQuadric();
    gluQuadricNormals(quadric, GLU_SMOOTH);
    gluSphere(quadric, radius, 48, 24);
    gluDeleteQuadric(quadric);
    ASSERT_TRUE(win::SwapBuffers(w.dc));
    auto frame = wingl::windowFrame(w.hwnd);
    ASSERT_NE(frame, nullptr);
    testsupport::saveScreenshot(*frame, "sphere");

    // Silhouette: the cone tangent to the sphere, angular radius asin(r / d).
    const double pi = std::acos(-1.0);
    // With r / d = 0.2 the tangent is 0.2041; divided by tan 20 degrees = 0.3640 and scaled by 40
    // pixels, it gives a radius of about 22.4.
    const double discRadius =
        std::tan(std::asin(radius / distance)) / std::tan(fovY / 2 * pi / 180) * (size / 2.0);
    for (int row = 0; row < size; ++row) {
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x + 0.5 - size / 2.0, row + 0.5 - size / 2.0);
            const std::uint32_t p = frame->pixel(x, row);
            // One pixel either side of the rim is left unchecked, since the sphere is made of flat
            // facets. Inside, even a surface turned from the light has the ambient 0.04, about 10
            // of 255, so it can't be black.
            if (r < discRadius - 1.0) {
                ASSERT_NE(p & 0xFFFFFF, 0u) << x << "," << row;
            } else if (r > discRadius + 1.0) {
                ASSERT_EQ(p, rgba(0, 0, 0)) << x << "," << row;
            }
        }
    }
    // Facing the light: scene ambient 0.2 x material ambient 0.2 + diffuse 0.8.
    const std::uint32_t centre = frame->pixel(size / 2, size / 2);
    EXPECT_NEAR(int(centre & 0xFF), 0.84 * 255, 3);
    // White light on the default grey material must leave red and green equal.
    EXPECT_EQ(centre & 0xFF, centre >> 8 & 0xFF);
    // Near the rim the normal turns away from the light.
    const std::uint32_t rim = frame->pixel(size / 2 + int(discRadius) - 2, size / 2);
    EXPECT_LT(int(rim & 0xFF), 0.6 * 255);
}

TEST_F(RenderTest, TwoWindowsKeepTheirContextsAndFrames)
{
    GlWindow a = open(32, 24);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Takes over as the current context while A's red clear is still unswapped, so A's later swap
    // shows whether that framebuffer survived.
    GlWindow b = open(40, 30);
    EXPECT_EQ(win::wglGetCurrentContext(), b.rc);
    EXPECT_EQ(win::wglGetCurrentDC(), b.dc);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(win::SwapBuffers(b.dc));

    // A's state and framebuffer are as A left them.
    ASSERT_TRUE(win::wglMakeCurrent(a.dc, a.rc));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.0f);
    EXPECT_EQ(clear[2], 0.0f);
    ASSERT_TRUE(win::SwapBuffers(a.dc));

    auto fa = wingl::windowFrame(a.hwnd);
    auto fb = wingl::windowFrame(b.hwnd);
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(fa->width, 32);
    EXPECT_EQ(fb->width, 40);
    // The last column and row, so a framebuffer smaller than the window would show.
    EXPECT_EQ(fa->pixel(31, 23), rgba(255, 0, 0));
    EXPECT_EQ(fb->pixel(39, 29), rgba(0, 0, 255));

    // One context on both windows draws on each window's own framebuffer.
    const win::PIXELFORMATDESCRIPTOR pfd = sceneRequest();
    const win::HWND third = host.addWindow(10, 10);
    // The same format as A's window, which a context needs before it can be made current on
    // another window's DC.
    ASSERT_TRUE(win::SetPixelFormat(host.dc(third), 1, &pfd));
    ASSERT_TRUE(win::wglMakeCurrent(host.dc(third), a.rc));
    // The clear colour belongs to the context, so A's context now clears to green wherever it is
    // current.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(win::SwapBuffers(host.dc(third)));
    // The context is still current on the third window. The swap must go by the DC it is given and
    // store A's own red picture, not the green one.
    ASSERT_TRUE(win::SwapBuffers(a.dc));
    EXPECT_EQ(wingl::windowFrame(third)->pixel(5, 5), rgba(0, 255, 0));
    EXPECT_EQ(wingl::windowFrame(a.hwnd)->pixel(5, 5), rgba(255, 0, 0));

    // The frame of a window that is gone goes with it.
    host.destroyWindow(third);
    EXPECT_EQ(wingl::windowFrame(third), nullptr);
}

TEST_F(RenderTest, SharedContextsDrawEachOthersListsAndTextures)
{
    GlWindow a = open(16, 16);
    const win::HWND hwndB = host.addWindow(16, 16);
    const win::HDC dcB = host.dc(hwndB);
    const win::PIXELFORMATDESCRIPTOR pfd = sceneRequest();
    ASSERT_TRUE(win::SetPixelFormat(dcB, 1, &pfd));
    // Needs the pixel format set just above.
    const win::HGLRC b = newContext(dcB);
    const win::HGLRC apart = newContext(dcB);
    // Done while b is still empty: wglShareLists wants the second context to have no lists of its
    // own.
    ASSERT_TRUE(win::wglShareLists(a.rc, b));

    // In A: a list filling the viewport, and a 2 x 1 texture.
    ASSERT_TRUE(win::wglMakeCurrent(a.dc, a.rc));
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    // The texture coordinate comes first because glVertex takes whichever coordinate is current at
    // that moment.
    glTexCoord2f(0, 0), glVertex2f(-1, -1);
    glTexCoord2f(1, 0), glVertex2f(1, -1);
    glTexCoord2f(1, 1), glVertex2f(1, 1);
    glTexCoord2f(0, 1), glVertex2f(-1, 1);
    glEnd();
    glEndList();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLubyte texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter needs mipmaps. With only level 0 loaded the texture would be
    // incomplete and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Completes A's commands before another context uses the objects.
    glFinish();

    // B draws them, and its own new names are new to A as well.
    ASSERT_TRUE(win::wglMakeCurrent(dcB, b));
    EXPECT_TRUE(glIsList(list));
    EXPECT_TRUE(glIsTexture(texture));
    const GLuint listB = glGenLists(1);
    GLuint textureB = 0;
    glGenTextures(1, &textureB);
    // A generated name becomes a texture only when first bound.
    glBindTexture(GL_TEXTURE_2D, textureB);
    EXPECT_NE(listB, list);
    EXPECT_NE(textureB, texture);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    // Binding textureB replaced the current binding, so the shared texture is bound again.
    // Bindings and enables belong to each context; only the objects are shared.
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glCallList(list);
    ASSERT_TRUE(win::SwapBuffers(dcB));
    auto frame = wingl::windowFrame(hwndB);
    ASSERT_NE(frame, nullptr);
    // Column 3 samples at 3.5 / 16 = 0.22, in the left red texel; column 12 samples at 12.5 / 16 =
    // 0.78, in the right blue one.
    EXPECT_EQ(frame->pixel(3, 8), rgba(255, 0, 0));
    EXPECT_EQ(frame->pixel(12, 8), rgba(0, 0, 255));

    // A context outside the group knows none of them.
    ASSERT_TRUE(win::wglMakeCurrent(dcB, apart));
    EXPECT_FALSE(glIsList(list));
    EXPECT_FALSE(glIsTexture(texture));

    // The group outlives the context that made the objects.
    ASSERT_TRUE(win::wglMakeCurrent(nullptr, nullptr));
    ASSERT_TRUE(win::wglDeleteContext(a.rc));
    ASSERT_TRUE(win::wglMakeCurrent(dcB, b));
    EXPECT_TRUE(glIsList(list));
    EXPECT_TRUE(glIsTexture(texture));
    // Deleting names needs a current context of the group, and b is the one left.
    glDeleteLists(list, 1);
    glDeleteLists(listB, 1);
    glDeleteTextures(1, &texture);
    glDeleteTextures(1, &textureB);
}

TEST_F(RenderTest, FramebufferFollowsTheClientSize)
{
    GlWindow w = open(20, 10);
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(win::SwapBuffers(w.dc));
    // Kept until the end of the test, across three more swaps and two resizes.
    const auto first = wingl::windowFrame(w.hwnd);

    // Announced: the next frame already has the new size.
    host.resize(w.hwnd, 30, 12);
    // The viewport is context state and does not follow a resize by itself. glClear ignores it, so
    // the colour checks here don't depend on it.
    glViewport(0, 0, 30, 12);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(win::SwapBuffers(w.dc));
    auto frame = wingl::windowFrame(w.hwnd);
    EXPECT_EQ(frame->width, 30);
    EXPECT_EQ(frame->height, 12);
    // This corner lies outside the old 20 x 10 area, so it shows that the grown part was really
    // drawn.
    EXPECT_EQ(frame->pixel(29, 11), rgba(255, 255, 0));

    // Unannounced: the frame drawn meanwhile keeps the old size, the next one follows.
    host.resize(w.hwnd, 8, 6, false);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(win::SwapBuffers(w.dc));
    // The swap stores the 30 x 12 picture already drawn; only the clear after it lands on an 8 x 6
    // framebuffer.
    EXPECT_EQ(wingl::windowFrame(w.hwnd)->width, 30);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(win::SwapBuffers(w.dc));
    EXPECT_EQ(wingl::windowFrame(w.hwnd)->width, 8);
    EXPECT_EQ(wingl::windowFrame(w.hwnd)->height, 6);

    // A frame held by a reader never changes under it.
    EXPECT_EQ(first->width, 20);
    EXPECT_EQ(first->pixel(19, 9), rgba(255, 255, 0));
}

TEST_F(RenderTest, SwapBuffersIgnoresAndKeepsThePixelStoreState)
{
    // An odd width, so that alignment and row length would show.
    const int width = 33, height = 7;
    GlWindow w = open(width, height);
    // A row is 33 * 4 = 132 bytes. If the swap obeyed these settings, rows would be 400 bytes
    // apart and start 12 bytes in, and the picture would be sheared.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 100);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 3);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Mesa's switch for packing rows top-down; obeying it on top of the swap's own row order could
    // turn the frame over.
    glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    // Would halve red in any pixel read that obeyed it, making 200 into 100. Clears are not
    // affected.
    glPixelTransferf(GL_RED_SCALE, 0.5f);
    glClearColor(200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The bottom three rows another colour, so that a frame upside down shows.
    glEnable(GL_SCISSOR_TEST);
    // The scissor counts y from the bottom and limits glClear, so this recolours GL rows 0 to 2,
    // which are frame rows 4 to 6.
    glScissor(0, 0, width, 3);
    glClearColor(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(win::SwapBuffers(w.dc));

    auto frame = wingl::windowFrame(w.hwnd);
    // 33 * 7 * 4 = 924 bytes: rows are packed with no padding.
    ASSERT_EQ(frame->rgba.size(), std::size_t(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(frame->pixel(x, y), y < height - 3 ? rgba(200, 100, 50) : rgba(10, 20, 30))
                << x << "," << y;

    GLint value = 0;
    // The swap may change these values for its own read, but the caller must find each of them as
    // it was set.
    glGetIntegerv(GL_PACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 8);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &value);
    EXPECT_EQ(value, 100);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &value);
    EXPECT_EQ(value, 3);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_PACK_INVERT_MESA, &value);
    EXPECT_EQ(value, GL_TRUE);
    GLfloat scale = 0;
    glGetFloatv(GL_RED_SCALE, &scale);
    EXPECT_EQ(scale, 0.5f);
    // Errors stay recorded until asked for, so this covers the swap as well as the calls of the
    // test.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
