// One OnNewMeasure of the guided stereo calibration window at a 1920 x 1080
// work area: both scale-bar views rebuilt (two bricks, each a filled and a
// wire box, the two held bricks likewise, the bar's rod; the top view with
// the dazzle symbol) and drawn through the Direct3D-like device, the guide
// view starting its turn and drawn, then the window's message drain.
//
// Reference, in the same run on the same EGL display: offscreen OpenGL
// contexts of the three views' sizes; in each, what the view draws through
// the device in plain fixed-function OpenGL with the same matrices, lights
// and materials: the clear, the shaded background quad, the view's entities
// as they stand after the event (boxes, wire boxes, the rod, the dazzle
// symbol: the same tessellations, made each frame as the event makes them),
// the axis triad in the corner (its six cones and sticks made once); each
// frame copied to its window's frame as the device's Present does. The last
// frames of both sides are compared pixel by pixel.
// Goal: at most 1.5 times the reference per event; the time per event is
// printed beside the 66 ms of a camera frame at 15 Hz.
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <QApplication>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <list>
#include <memory>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "library/processing/math/Vector.h"
#include "platform/gl/OffscreenGl.h"
#include "platform/gl/WindowFrame.h"
#include "platform/mfc/Gui.h"
#include "platform/win/Desktop.h"
#include "support/lang/TxtData.h"
#include "ui/app/OspGui/CalibTxGuide3DView.h"
#include "ui/app/OspGui/CalibTxWnd.h"
#include "ui/app/OspGui/DXSBView.h"
#include "ui/app/OspGui/DazzleSymbol.h"
#include "ui/components/spaceview/Box.h"
#include "ui/components/spaceview/Cylinder.h"

namespace {

// The division is done in doubles and gives 66.67; with integers it would be cut to 66.
constexpr double kFrameMs = 1000.0 / 15;

// Each side's times per iteration (ms), for the medians printed at the end.
std::vector<double> g_eventMs, g_referenceMs;

// steady_clock never steps back, so a clock adjustment during a run cannot give a negative or
// stretched time.
double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Takes its list by value, so the sort leaves the caller's times in the order they were measured.
// With an even count it returns the upper of the two middle values: {1, 2, 3, 4} has index 4 / 2 =
// 2 and gives 3.
double median(std::vector<double> v)
{
    // Without this, an empty list would be indexed at 0.
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Vector v3(double x, double y, double z)
{
    Vector v(3, Vector::ZERO);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// One measure, used by the benchmarks as their input. Points a and d are b1 and b2 moved by (-20,
// 10, 0), so both pairs lie 800 apart along x. The window's constructor uses only a and d and
// passes its own brick positions.
struct Event {
    Vector b1 = v3(-400, 0, 2000), b2 = v3(400, 0, 2000);
    Vector a = v3(-420, 10, 2000), d = v3(380, 10, 2000);
};

// The window on a fixed desktop, with a first valid measure held.
struct Window {
    std::unique_ptr<CalibTxWnd> wnd;
    Window()
    {
        // Set before the window is constructed, so that the views' sizes come from this fixed
        // desktop and not from the screen of the machine running the benchmark.
        win::setDesktopMetricsProvider([] {
            win::DesktopMetrics m;
            m.screenWidth = 1920;
            m.screenHeight = 1080;
            m.workArea = win::DesktopRect{0, 0, 1920, 1080};
            return m;
        });
        double lo[3] = {-1000, -800, 1400}, hi[3] = {1000, 800, 2600};
        wnd = std::make_unique<CalibTxWnd>(lo, hi, nullptr);
        wnd->show(true);
        // Handles the events raised by showing the window now, so they do not fall into the first
        // timed measure.
        mfc::processGuiEvents();
        const Event e;
        // Held at orientation 1 (along x): later events show the held pair.
        wnd->OnNewMeasure(true, 10, 40, true, v3(-400, -300, 1700), 200, true, v3(400, -300, 1700), 200, e.a, e.a,
                          e.d, e.d, false);
    }
};

// Made by window() on first use and shared by the benchmarks, so a benchmark starts from whatever
// state the ones before it left in the views. main destroys it.
std::unique_ptr<Window> g_window;

// The last frames of the three views (front, top, guide) after each side.
using Frames = std::vector<std::shared_ptr<const wingl::Frame>>;
// Both sides store their pictures under the same window handles, so the event's frames have to be
// fetched before the reference runs and replaces them.
Frames g_windowFrames, g_referenceFrames;

Frames lastFrames(Window& w)
{
    Frames frames;
    for (v3ddx::DxViewer* view : {static_cast<v3ddx::DxViewer*>(w.wnd->xyView()),
                                  static_cast<v3ddx::DxViewer*>(w.wnd->xzView()),
                                  static_cast<v3ddx::DxViewer*>(w.wnd->guideView())})
        frames.push_back(wingl::windowFrame(view->getHwnd()));
    return frames;
}

// Building the window is slow, and it needs the QApplication and the texts that main sets up
// first. Benchmarks call this ahead of their loops, which keeps the construction out of the
// measured time.
Window& window()
{
    if (!g_window) g_window = std::make_unique<Window>();
    return *g_window;
}

void BM_GuidedWindowMeasureEvent(benchmark::State& state)
{
    // The library may call this function several times while it looks for an iteration count.
    // g_eventMs keeps the times of all those calls, so the final median covers more iterations
    // than the library's last report.
    Window& w = window();
    const Event e;
    for (auto _ : state) {
        state.PauseTiming();
        // The guide back at rest without a bar: the event sets its step and
        // starts its turn.
        w.wnd->guideView()->stopAnimation(true);
        w.wnd->guideView()->setStep(0);
        state.ResumeTiming();
        // The library reports totals and means; a separate clock reading per iteration is what
        // makes a median possible. It starts after ResumeTiming, so the reset of the guide view is
        // left out here too.
        const auto start = std::chrono::steady_clock::now();
        w.wnd->OnNewMeasure(true, 30, 40, true, e.b1, 200, false, e.b2, 200, e.a, e.a, e.d, e.d, true);
        g_eventMs.push_back(msSince(start));
    }
    g_windowFrames = lastFrames(w);
    state.counters["ms_per_frame_15Hz"] = kFrameMs;
    // The counters from here on are 1 or 0, read after the last event. A 0 means that the event
    // did not leave that shape or turn behind, and its time then covers less work than the goal
    // assumes.
    state.counters["rod"] = w.wnd->xyView()->entity(DXSBView::rodId) ? 1 : 0;
    state.counters["held"] = w.wnd->xzView()->entity(DXSBView::heldFill1) ? 1 : 0;
    state.counters["dazzle"] = w.wnd->xzView()->entity(DXSBView::dazzleId) ? 1 : 0;
    state.counters["guide_turning"] = w.wnd->guideView()->isTurning() ? 1 : 0;
}
BENCHMARK(BM_GuidedWindowMeasureEvent)->Unit(benchmark::kMillisecond);

// Where the event's time goes: each view's part alone.
void BM_PartScaleBarView(benchmark::State& state)
{
    Window& w = window();
    const Event e;
    // Argument 0 picks the front view, any other value the top view; the registration below runs
    // it with 0 and 2.
    DXSBView* view = state.range(0) == 0 ? w.wnd->xyView() : w.wnd->xzView();
    for (auto _ : state)
        view->OnNewMeasure(true, 40, true, e.b1, 200, false, e.b2, 200, e.a, e.a, e.d, e.d, true, true,
                           v3(-400, -300, 1700), 200, v3(400, -300, 1700), 200);
}
BENCHMARK(BM_PartScaleBarView)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// The front view's scene drawn again without rebuilding its entities.
void BM_PartScaleBarRedraw(benchmark::State& state)
{
    Window& w = window();
    for (auto _ : state) w.wnd->xyView()->msgProc(win::WM_PAINT, 0, 0);
}
BENCHMARK(BM_PartScaleBarRedraw)->Unit(benchmark::kMillisecond);

void BM_PartGuideView(benchmark::State& state)
{
    // Covers just the change of step and the start of the turn. Stopping the turn and going back
    // to step 0 happen with the timer paused, so that the next iteration has a turn to start
    // again.
    Window& w = window();
    for (auto _ : state) {
        w.wnd->guideView()->setStep(1);
        w.wnd->guideView()->startAnimation(5000.0);
        state.PauseTiming();
        w.wnd->guideView()->stopAnimation(true);
        w.wnd->guideView()->setStep(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PartGuideView)->Unit(benchmark::kMillisecond);

// ---- the reference ----

// The views' shapes as D3DX makes them: triangles of position and normal,
// wound clockwise seen from the side their normals face.
struct P3 {
    float x, y, z;
};
P3 operator-(P3 a, P3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot3(P3 a, P3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
P3 cross3(P3 a, P3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector of length zero comes back unchanged, which avoids dividing by zero.
P3 unit3(P3 v)
{
    const float l = std::sqrt(dot3(v, v));
    return l > 0 ? P3{v.x / l, v.y / l, v.z / l} : v;
}

// Interleaved position and normal, six floats a vertex.
using Mesh = std::vector<float>;

// Appends one triangle and settles its winding itself, so callers may pass corners in either
// order. The cross product of the edges is compared with the sum of the three normals; only the
// sign counts, so the sum is not normalized. For (0,0,0), (1,0,0), (0,1,0) the cross product is
// (0,0,1): normals along +z keep the order, normals along -z swap the last two corners.
void triangle(Mesh& out, P3 a, P3 na, P3 b, P3 nb, P3 c, P3 nc)
{
    const P3 n{na.x + nb.x + nc.x, na.y + nb.y + nc.y, na.z + nb.z + nc.z};
    if (dot3(cross3(b - a, c - a), n) < 0) {
        std::swap(b, c);
        // The normals must move with their corners, or a smooth surface would be lit with its
        // neighbours' normals.
        std::swap(nb, nc);
    }
    for (const P3* q : {&a, &na, &b, &nb, &c, &nc}) out.insert(out.end(), {q->x, q->y, q->z});
}

// The corners have to follow the outline, since the split runs along the diagonal from a to c.
// Given crosswise, the two triangles would overlap and leave part of the face open.
void quad(Mesh& out, P3 a, P3 na, P3 b, P3 nb, P3 c, P3 nc, P3 d, P3 nd)
{
    triangle(out, a, na, b, nb, c, nc);
    triangle(out, a, na, c, nc, d, nd);
}

// Appends six faces of two triangles, 36 vertices or 216 floats, centred on the origin. The caller
// clears the mesh first if it wants this box alone.
void boxMesh(Mesh& v, float width, float height, float depth)
{
    const float h[3] = {width / 2, height / 2, depth / 2};
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            P3 corner[4];
            // The two axes that span the face. For axis 1 (y) they are 2 and 0, so the corners
            // vary in z and x while y stays at plus or minus half the height.
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            // Read together, the signs walk round the face: (-,-), (+,-), (+,+), (-,+), the
            // outline order quad() needs. Opposite faces get the same walk, and triangle() turns
            // the winding of one of them.
            const float sa[4] = {-1, 1, 1, -1}, sb[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                float c[3];
                c[axis] = s * h[axis];
                c[a] = sa[k] * h[a];
                c[b] = sb[k] * h[b];
                corner[k] = {c[0], c[1], c[2]};
            }
            float nn[3] = {0, 0, 0};
            nn[axis] = s;
            const P3 n{nn[0], nn[1], nn[2]};
            quad(v, corner[0], n, corner[1], n, corner[2], n, corner[3], n);
        }
}

// Appends a cylinder or cone along z, centred on the origin: radius1 at z = -length / 2, radius2
// at z = +length / 2. The side is built stack by stack, then the end discs are added.
void cylinderMesh(Mesh& v, float radius1, float radius2, float length, unsigned slices,
                  unsigned stacks)
{
    constexpr float kPi = 3.14159265358979f;
    const float z0 = -length / 2;
    // The z part of the side's normals before they are scaled to length one. For the triad's tip,
    // radii 10 and 0 over a length of 18 give 10 / 18 = 0.556, and the unit normal then leans
    // 0.486 towards the point. Equal radii give 0, a purely radial normal. A zero length is kept
    // out of the division.
    const float slope = length > 0 ? (radius1 - radius2) / length : 0;
    const auto ring = [&](unsigned i, float r, float z) {
        // The modulo sends the point after the last slice back to angle 0. Computed at 2 pi in
        // floats, it would miss the first point by a rounding error and leave a hairline gap in
        // the side.
        const float t = 2 * kPi * float(i % slices) / float(slices);
        return P3{r * std::cos(t), r * std::sin(t), z};
    };
    const auto normal = [&](unsigned i) {
        const float t = 2 * kPi * float(i % slices) / float(slices);
        return unit3(P3{std::cos(t), std::sin(t), slope});
    };
    for (unsigned k = 0; k < stacks; ++k) {
        const float f0 = float(k) / float(stacks), f1 = float(k + 1) / float(stacks);
        const float r0 = radius1 + (radius2 - radius1) * f0,
                    r1 = radius1 + (radius2 - radius1) * f1;
        const float za = z0 + length * f0, zb = z0 + length * f1;
        for (unsigned i = 0; i < slices; ++i) {
            const P3 a = ring(i, r0, za), b = ring(i + 1, r0, za), c = ring(i + 1, r1, zb),
                     d = ring(i, r1, zb);
            const P3 na = normal(i), nb = normal(i + 1);
            // At the point of a cone c and d coincide, so the second half of the quad would have
            // no area; a single triangle closes the slice.
            if (r1 > 0)
                quad(v, a, na, b, nb, c, nb, d, na);
            else
                triangle(v, a, na, b, nb, c, nb);
        }
    }
    for (int end = 0; end < 2; ++end) {
        const float r = end ? radius2 : radius1, z = end ? -z0 : z0;
        // An end with radius zero is a point and gets no disc. A cone therefore has one disc, a
        // cylinder two.
        if (r <= 0) continue;
        const P3 n{0, 0, end ? 1.0f : -1.0f}, centre{0, 0, z};
        for (unsigned i = 0; i < slices; ++i)
            triangle(v, centre, n, ring(i, r, z), n, ring(i + 1, r, z), n);
    }
}

// The twelve edges of a box, two points each.
void wireBox(std::vector<float>& v, float x, float y, float z)
{
    // Each of the four sign pairs (a, b) adds one edge parallel to x, one to y and one to z: 4 x 3
    // = 12 edges, 24 points, 72 floats.
    const float hx = x / 2, hy = y / 2, hz = z / 2;
    for (float a : {-1.0f, 1.0f})
        for (float b : {-1.0f, 1.0f})
            v.insert(v.end(), {-hx, a * hy, b * hz, hx, a * hy, b * hz, a * hx, -hy, b * hz, a * hx,
                               hy, b * hz, a * hx, b * hy, -hz, a * hx, b * hy, hz});
}

// One view's frame in plain OpenGL: what Viewer::drawScene draws through the
// device (clear, shaded background, the entities, the axis triad), with the
// same matrices, lights and materials, the state set once per frame and per
// shape rather than in full before every draw.
struct ReferenceView {
    // Borrowed from the window, which has to outlive this object.
    v3ddx::Viewer* view;
    bool pointLight;  // the scale-bar views' lamp; else the guide's headlight
    std::unique_ptr<wingl::OffscreenGl> gl;
    // Scratch buffers, cleared and refilled for each shape. Clearing keeps their memory, so after
    // the first frame they seldom allocate.
    Mesh mesh;
    std::vector<float> lines;
    std::vector<DazzleSymbol::Vertex> dazzle;
    Mesh triad[6];  // tip and stick of each arrow

    // Row-vector matrices read column by column are OpenGL's.
    D3DXMATRIX projection(const D3DXMATRIX& m) const
    {
        // Adapts a Direct3D projection to OpenGL's clip space. Depth 0..1 becomes -1..1 through 2z
        // - w, and y is flipped, which also reverses the winding seen on screen. The clip space is
        // 2 units wide, so 1 / w is half a pixel: Direct3D 9 puts pixel centres on whole
        // coordinates, OpenGL on halves. At a width of 800 the shift is 0.00125, or 0.5 pixel.
        const int w = gl->width(), h = gl->height();
        const D3DXMATRIX toGl(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 1.0f / float(w), 1.0f / float(h),
                              -1, 1);
        return m * toGl;
    }

    // Turns on blending for alpha below 255 and does not turn it off again, so whoever calls this
    // has to disable GL_BLEND after drawing.
    void material(const v3ddx::Entity& e) const
    {
        const GLfloat colour[4] = {e.getRed() / 255.0f, e.getGreen() / 255.0f, e.getBlue() / 255.0f,
                                   e.getAlpha() / 255.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
        glEnable(GL_CULL_FACE);
        // CULL_CW drops clockwise faces and keeps the counter-clockwise ones. The y flip in
        // projection() makes those clockwise for OpenGL, so they are declared the front; frame()
        // has back faces culled.
        glFrontFace(e.getCullMode() == v3ddx::Entity::CULL_CW ? GL_CW : GL_CCW);
        if (e.getAlpha() < 255) glEnable(GL_BLEND);
    }

    // Loads the shape's matrix followed by the camera's. m is a copy, so negating its column
    // leaves the entity's own matrix alone. GL_MODELVIEW must be the current matrix mode.
    void world(const D3DXMATRIX& view, D3DXMATRIX m) const
    {
        // Right-handed scenes are mirrored in x (the first column negated).
        if (this->view->getCoordSystem() == RIGHT_HANDED)
            m._11 = -m._11, m._21 = -m._21, m._31 = -m._31, m._41 = -m._41;
        glLoadMatrixf(m * view);
    }

    void drawMesh(const Mesh& mesh)
    {
        // A vertex is six floats, so the stride is 24 bytes and the normal starts three floats in.
        // The pointers are plain memory addresses, which is valid only while no array buffer is
        // bound; frame() unbinds it and enables the vertex array.
        glVertexPointer(3, GL_FLOAT, 24, mesh.data());
        glNormalPointer(GL_FLOAT, 24, mesh.data() + 3);
        glEnableClientState(GL_NORMAL_ARRAY);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(mesh.size() / 6));
        glDisableClientState(GL_NORMAL_ARRAY);
    }

    void cylinder(const D3DXMATRIX& view, const v3ddx::Cylinder& c)
    {
        material(c);
        world(view, c.getWorldTransfoMatrix());
        mesh.clear();
        cylinderMesh(mesh, float(c.getBaseRadius()), float(c.getTopRadius()), float(c.getHeight()),
                     unsigned(c.getNbSlices()), unsigned(c.getNbStacks()));
        drawMesh(mesh);
        glDisable(GL_BLEND);
    }

    // Chooses the drawing by the entity's dynamic type. An entity that is hidden, or is no
    // cylinder, box or dazzle symbol, draws nothing.
    void entity(const D3DXMATRIX& view, v3ddx::Entity& e)
    {
        if (!e.isVisible()) return;
        if (auto* c = dynamic_cast<v3ddx::Cylinder*>(&e)) {
            cylinder(view, *c);
        } else if (auto* b = dynamic_cast<v3ddx::Box*>(&e)) {
            material(e);
            world(view, e.getWorldTransfoMatrix());
            const float x = float(b->getXEdgeLength()), y = float(b->getYEdgeLength()),
                        z = float(b->getZEdgeLength());
            if (e.getFillMode() == v3ddx::Entity::FILL_WIREFRAME) {
                lines.clear();
                wireBox(lines, x, y, z);
                // With a zero normal the diffuse and specular terms vanish and the edges show flat
                // ambient light. In the scale-bar views that is 0.6 + 20/255 = 0.678 of the
                // colour, so a red of 200 shows as about 136. It is set for each wire box because
                // drawing with a normal array leaves the current normal undefined.
                glNormal3f(0, 0, 0);
                glVertexPointer(3, GL_FLOAT, 0, lines.data());
                glDrawArrays(GL_LINES, 0, GLsizei(lines.size() / 3));
            } else {
                mesh.clear();
                boxMesh(mesh, x, y, z);
                drawMesh(mesh);
            }
            glDisable(GL_BLEND);
        } else if (auto* d = dynamic_cast<DazzleSymbol*>(&e)) {
            material(e);
            world(view, e.getWorldTransfoMatrix());
            dazzle.resize(3 * DazzleSymbol::kTriangles);
            DazzleSymbol::vertices(d->getSize(), dazzle.data());
            // The symbol shows its own vertex colours, and lighting would replace them with the
            // material's. It has to be switched on again for the entities that follow.
            glDisable(GL_LIGHTING);
            glVertexPointer(3, GL_FLOAT, sizeof(DazzleSymbol::Vertex), dazzle.data());
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(DazzleSymbol::Vertex),
                           &dazzle[0].colour);
            glEnableClientState(GL_COLOR_ARRAY);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(dazzle.size()));
            glDisableClientState(GL_COLOR_ARRAY);
            glEnable(GL_LIGHTING);
            glDisable(GL_BLEND);
        }
    }

    // Draws one complete picture into the context that is current, which the caller must have set.
    // The order matters: background, entities, then triad, with the depth buffer cleared in
    // between.
    void frame()
    {
        const int w = gl->width(), h = gl->height();
        const double width = w, height = h;
        glViewport(0, 0, w, h);
        glClearColor(0, float(0x77) / 255.0f, float(0x70) / 255.0f, 1);
        glClearDepth(1);
        // The depth mask also governs glClear; with it off, the depth buffer would keep its old
        // values.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glShadeModel(GL_SMOOTH);
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableClientState(GL_VERTEX_ARRAY);

        // The background: a shaded quad in the background's projection.
        const v3ddx::OrthographicProjection backdrop(2000, 1, 5000);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection(backdrop.getDxTransfoMatrix(width, height)));
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        // The quad spans the 2000 units of the projection's height, and its width follows the
        // aspect ratio: 800 x 600 gives X = 1333.3. The depth of 2500.5 lies midway between the
        // near and far planes.
        const float X = float(width / height * 1000), z = float((1.0 + 5000.0) / 2);
        const DazzleSymbol::Vertex quad[4] = {{-X, 1000, z, 0xff90c0c0},
                                              {X, 1000, z, 0xff90c0c0},
                                              {-X, -1000, z, 0xff306060},
                                              {X, -1000, z, 0xff306060}};
        glVertexPointer(3, GL_FLOAT, sizeof quad[0], quad);
        // On a little-endian machine 0xff90c0c0 lies in memory as c0 c0 90 ff, which GL_BGRA reads
        // as blue, green, red, alpha. The top edge is the lighter one and the colours blend
        // downwards.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof quad[0], &quad[0].colour);
        glEnableClientState(GL_COLOR_ARRAY);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_COLOR_ARRAY);
        // Forgets the quad's depth, so that it cannot hide entities lying farther away than it.
        glClear(GL_DEPTH_BUFFER_BIT);

        // The entities, lit.
        const v3ddx::Camera& camera = view->getCamParams();
        const D3DXMATRIX viewMatrix = camera.getDxTransfoMatrix();
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection(view->getProjection()->getDxTransfoMatrix(width, height)));
        glMatrixMode(GL_MODELVIEW);
        // OpenGL transforms a light's position by the modelview matrix in force when it is set.
        // The camera matrix must therefore be loaded before the lights, whose positions are given
        // in scene coordinates.
        glLoadMatrixf(viewMatrix);
        const GLfloat grey[4] = {0.6f, 0.6f, 0.6f, 1}, greyS[4] = {0.6f, 0.6f, 0.6f, 0};
        const GLfloat dim[4] = {0.2f, 0.2f, 0.2f, 1}, dimS[4] = {0.2f, 0.2f, 0.2f, 0},
                      half[4] = {0.4f, 0.4f, 0.4f, 1};
        glEnable(GL_LIGHT0);
        glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
        glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0);
        glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0);
        glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1);
        if (pointLight) {
            const GLfloat at[4] = {0, 0, -1000, 1};
            glLightfv(GL_LIGHT0, GL_AMBIENT, grey);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
            glLightfv(GL_LIGHT0, GL_SPECULAR, greyS);
            glLightfv(GL_LIGHT0, GL_POSITION, at);
        } else {
            v3ddx::Vec3D d = camera.getTarget() - camera.getPos();
            d.normalize();
            // The fourth component 0 makes this a direction, not a place, and it points from the
            // scene to the light. A camera looking along +z gives (0, 0, -1), light coming from
            // behind the viewer.
            const GLfloat towards[4] = {-float(d.x), -float(d.y), -float(d.z), 0};
            glLightfv(GL_LIGHT0, GL_AMBIENT, half);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, dim);
            glLightfv(GL_LIGHT0, GL_SPECULAR, dimS);
            glLightfv(GL_LIGHT0, GL_POSITION, towards);
        }
        const GLfloat ambient[4] = {20 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1},
                      white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 0};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        // Specular, emission and shininess are set once for the whole frame, because material()
        // changes just the diffuse and ambient colours.
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20);
        glEnable(GL_LIGHTING);
        std::list<v3ddx::Entity*> list;
        view->entities().getListEntities(list);
        // Drawn in the order of the list; with blended shapes another order could change the
        // picture.
        for (v3ddx::Entity* e : list) entity(viewMatrix, *e);

        // The axis triad in the lower-left corner, in the background's
        // projection.
        glClear(GL_DEPTH_BUFFER_BIT);
        v3ddx::Vec3D d = camera.getTarget() - camera.getPos();
        d.normalize();
        v3ddx::Vec3D u = camera.getUp();
        u.normalize();
        // Up cross forward gives the right-hand direction in these left-handed axes: (0,1,0) x
        // (0,0,1) = (1,0,0).
        v3ddx::Vec3D r = u.cross(d);
        r.normalize();
        // 900 ahead of the camera, 900 below its axis and 900 times the aspect ratio to the left.
        // The projection reaches 1000 down, so the triad stands 100 above the lower edge; at 4:3
        // it stands 1200 left of the centre, where the edge is at 1333.
        v3ddx::Vec3D origin = camera.getPos() + 900 * (d - (width / height) * r - u);
        const bool mirrored = view->getCoordSystem() == RIGHT_HANDED;
        // world() negates x for right-handed scenes. Negating it here first cancels that for the
        // origin, which stays in its corner, while the axis directions are still mirrored.
        if (mirrored) origin.x = -origin.x;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection(backdrop.getDxTransfoMatrix(width, height)));
        glMatrixMode(GL_MODELVIEW);
        struct Axis {
            unsigned char r, g, b;
            v3ddx::Vec3D dir;
        };
        const Axis axes[] = {{0, 0, 255, v3ddx::Vec3D(0, 0, 1)},
                             {0, 255, 0, v3ddx::Vec3D(0, 1, 0)},
                             {255, 0, 0, v3ddx::Vec3D(1, 0, 0)}};
        for (std::size_t k = 0; k < 3; ++k) {
            const Axis& a = axes[k];
            v3ddx::EntityPtr tipPtr(&v3ddx::Cylinder::classCylinder),
                stickPtr(&v3ddx::Cylinder::classCylinder);
            auto& tip = static_cast<v3ddx::Cylinder&>(tipPtr.entity());
            auto& stick = static_cast<v3ddx::Cylinder&>(stickPtr.entity());
            for (v3ddx::Cylinder* c : {&tip, &stick}) {
                c->setColor(a.r, a.g, a.b);
                // Mirroring reverses the winding of the triangles, so the opposite side has to be
                // culled.
                c->setCullMode(mirrored ? v3ddx::Entity::CULL_CW : v3ddx::Entity::CULL_CCW);
                c->setDir(a.dir);
            }
            stick.setRadius(2.8);
            stick.setHeight(52);
            stick.setPos(origin);
            tip.setBaseRadius(10);
            tip.setTopRadius(0);
            tip.setHeight(18);
            // One stick length along the axis from the stick's own position. getDir() is read
            // after setDir() above has given the stick its direction.
            tip.setPos(origin + 52 * stick.getDir());
            // The triad's shapes stay the same from frame to frame: made once.
            for (int part = 0; part < 2; ++part) {
                const v3ddx::Cylinder& c = part ? stick : tip;
                // Tips take the even places and sticks the odd ones: the second axis (k = 1) uses
                // 2 and 3.
                Mesh& m = triad[2 * k + std::size_t(part)];
                // The mesh holds radii, height and tessellation alone. Position and direction
                // enter through the world matrix, so a moved camera does not make the stored mesh
                // stale; a changed radius or height would.
                if (m.empty())
                    cylinderMesh(m, float(c.getBaseRadius()), float(c.getTopRadius()),
                                 float(c.getHeight()), unsigned(c.getNbSlices()),
                                 unsigned(c.getNbStacks()));
                material(c);
                world(viewMatrix, c.getWorldTransfoMatrix());
                drawMesh(m);
                glDisable(GL_BLEND);
            }
        }
        glDisableClientState(GL_VERTEX_ARRAY);
    }
};

void BM_PlainOpenGlReference(benchmark::State& state)
{
    Window& w = window();
    std::vector<ReferenceView> targets;
    const auto add = [&](v3ddx::Viewer* view, bool pointLight) {
        // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
        const win::RECT r = view->getClientRect();
        targets.emplace_back();
        targets.back().view = view;
        targets.back().pointLight = pointLight;
        targets.back().gl = wingl::OffscreenGl::create(r.right, r.bottom, false);
    };
    add(w.wnd->xyView(), true);
    add(w.wnd->xzView(), true);
    add(w.wnd->guideView(), false);
    for (const ReferenceView& t : targets)
        if (!t.gl) {
            state.SkipWithError("no offscreen OpenGL context");
            return;
        }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (ReferenceView& t : targets) {
            // The view's context has to be current for both the drawing and the copy, so
            // storeFrame stays inside this scope.
            wingl::OffscreenGl::Scope scope(*t.gl);
            t.frame();
            t.gl->storeFrame(t.view->getHwnd());
        }
        // The time covers all three views with their copies, to match the event, which draws all
        // three. The first iteration of a call also includes building the triads, as the targets
        // are new in each call.
        g_referenceMs.push_back(msSince(start));
    }
    g_referenceFrames = lastFrames(w);
    state.counters["ms_per_frame_15Hz"] = kFrameMs;
}
BENCHMARK(BM_PlainOpenGlReference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform plugin here, so the environment variable is set beforehand; the 0 in
    // that call keeps a value the user has already chosen.
    QApplication app(argc, argv);
    TxtData& texts = TxtData::getInstance();
    texts.setRoot(KORVO_TEXT_ROOT);
    texts.setLanguage("EN");
    texts.loadDomainFromText("KorvoViewer");
    texts.setDomain("KorvoViewer");
    benchsmoke::initialize(&argc, argv);
    // An argument that is still unknown ends the program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::cout
        << "korvo-stereocalib: BM_GuidedWindowMeasureEvent is one measure event of the guided "
           "window "
           "(1920 x 1080: both scale-bar views rebuilt and drawn through the Direct3D-like device "
           "with "
           "their bricks, held bricks, rod and, in the top view, the dazzle symbol; the guide view "
           "starting its turn and drawn; the message drain). BM_PlainOpenGlReference draws what "
           "the "
           "three views draw (background, boxes, rod, symbol, axis triads) in plain OpenGL fixed "
           "function "
           "into offscreen contexts of the views' sizes and copies each frame as the device's "
           "Present does. Goal: the event at most 1.5 "
           "times the reference, against the 66.7 ms of a camera frame at 15 Hz.\n";
    benchmark::RunSpecifiedBenchmarks();
    // Either list is empty if a filter left out that benchmark or no OpenGL context could be made.
    // There is then no ratio to print and no goal to check.
    if (!g_eventMs.empty() && !g_referenceMs.empty()) {
        const double event = median(g_eventMs), reference = median(g_referenceMs);
        std::printf("median per event: guided window %.2f ms, plain OpenGL reference %.2f ms, ratio %.2f "
                    "(goal at most 1.5: %s); a camera frame at 15 Hz is %.1f ms (%s)\n",
                    event, reference, event / reference, event <= 1.5 * reference ? "met" : "NOT met", kFrameMs,
                    event <= kFrameMs ? "the event fits in a frame" : "the event is longer than a frame");
        benchgoal::atMost("guided window event / plain OpenGL reference", event / reference, 1.5,
                          2);
    }
    // The reference draws what the window draws: the last frames compared.
    const char* names[3] = {"front", "top", "guide"};
    // A side that did not run has no frames, so the loop does not start.
    for (std::size_t v = 0; v < g_windowFrames.size() && v < g_referenceFrames.size(); ++v) {
        const auto& a = g_windowFrames[v];
        const auto& b = g_referenceFrames[v];
        // Pictures of different sizes cannot be compared pixel by pixel, so that view is passed
        // over without a message.
        if (!a || !b || a->width != b->width || a->height != b->height) continue;
        long differing = 0;
        // Four bytes a pixel, of which the first three are compared; a difference in alpha alone
        // does not count. A pixel counts once, however many of its channels differ or by how much.
        for (std::size_t i = 0; i + 3 < a->rgba.size(); i += 4)
            if (std::memcmp(&a->rgba[i], &b->rgba[i], 3) != 0) ++differing;
        std::printf(
            "last frames of the %s view (%d x %d), window and reference: %ld of %d pixels differ\n",
            names[v], a->width, a->height, differing, a->width * a->height);
    }
    // The window has to go while the QApplication still exists. Left to the global's own
    // destructor, it would be destroyed after main had returned and app was gone.
    g_window.reset();
    benchmark::Shutdown();
    return 0;
}
