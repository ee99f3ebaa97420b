// One OnNewMeasure of the guided stereo calibration window at a 1920 x 1080
// work area: both scale-bar views rebuilt (two bricks, each a filled and a
// wire box, the two held bricks likewise, the bar's rod; the top view with
// the dazzle symbol) and drawn through the Direct3D-like device, the guide
// view starting its turn and drawn, then the window's message drain.
//
// Reference, in the same run on the same EGL display: offscreen OpenGL
// contexts of the three views' sizes; in each, a cleared frame with a
// background quad, the same boxes as immediate-mode quads (filled, blended)
// and lines (wire), the rod with gluCylinder (40 mm, the same slices and
// stacks), the dazzle symbol as a gluDisk and 32 ring triangles, and for the
// guide the bar and the head's boxes as quads, lit by one light; each frame
// copied to its window's frame as the device's Present does.
// Goal: at most 1.5 times the reference per event; the time per event is
// printed beside the 66 ms of a camera frame at 15 Hz.
#include <GL/gl.h>
#include <GL/glu.h>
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
#include <iostream>
#include <memory>

#include "bench/BenchSmoke.h"
#include "library/processing/math/Vector.h"
#include "platform/gl/OffscreenGl.h"
#include "platform/mfc/Gui.h"
#include "platform/win/Desktop.h"
#include "support/lang/TxtData.h"
#include "ui/app/OspGui/CalibTxGuide3DView.h"
#include "ui/app/OspGui/CalibTxWnd.h"
#include "ui/app/OspGui/DXSBView.h"
#include "ui/components/spaceview/Cylinder.h"

namespace {

constexpr double kFrameMs = 1000.0 / 15;

// Each side's times per iteration (ms), for the medians printed at the end.
std::vector<double> g_eventMs, g_referenceMs;

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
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

struct Event {
    Vector b1 = v3(-400, 0, 2000), b2 = v3(400, 0, 2000);
    Vector a = v3(-420, 10, 2000), d = v3(380, 10, 2000);
};

// The window on a fixed desktop, with a first valid measure held.
struct Window {
    std::unique_ptr<CalibTxWnd> wnd;
    Window()
    {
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
        mfc::processGuiEvents();
        const Event e;
        // Held at orientation 1 (along x): later events show the held pair.
        wnd->OnNewMeasure(true, 10, 40, true, v3(-400, -300, 1700), 200, true, v3(400, -300, 1700), 200, e.a, e.a,
                          e.d, e.d, false);
    }
};

std::unique_ptr<Window> g_window;

Window& window()
{
    if (!g_window) g_window = std::make_unique<Window>();
    return *g_window;
}

void BM_GuidedWindowMeasureEvent(benchmark::State& state)
{
    Window& w = window();
    const Event e;
    for (auto _ : state) {
        state.PauseTiming();
        // The guide back at rest without a bar: the event sets its step and
        // starts its turn.
        w.wnd->guideView()->stopAnimation(true);
        w.wnd->guideView()->setStep(0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        w.wnd->OnNewMeasure(true, 30, 40, true, e.b1, 200, false, e.b2, 200, e.a, e.a, e.d, e.d, true);
        g_eventMs.push_back(msSince(start));
    }
    state.counters["ms_per_frame_15Hz"] = kFrameMs;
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

void box(double cx, double cy, double cz, double e, bool wire)
{
    const double h = e / 2;
    const double c[8][3] = {{cx - h, cy - h, cz - h}, {cx + h, cy - h, cz - h}, {cx + h, cy + h, cz - h},
                            {cx - h, cy + h, cz - h}, {cx - h, cy - h, cz + h}, {cx + h, cy - h, cz + h},
                            {cx + h, cy + h, cz + h}, {cx - h, cy + h, cz + h}};
    static const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    static const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    if (wire) {
        static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        glBegin(GL_LINES);
        for (const auto& ed : edges) {
            glVertex3dv(c[ed[0]]);
            glVertex3dv(c[ed[1]]);
        }
        glEnd();
        return;
    }
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f) {
        glNormal3dv(normals[f]);
        for (int k = 0; k < 4; ++k) glVertex3dv(c[faces[f][k]]);
    }
    glEnd();
}

void background()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glColor3ub(145, 195, 195);
    glVertex2d(-1, 1);
    glVertex2d(1, 1);
    glColor3ub(45, 95, 95);
    glVertex2d(1, -1);
    glVertex2d(-1, -1);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void light()
{
    const GLfloat pos[4] = {0, 0, -1000, 1}, grey[4] = {0.6f, 0.6f, 0.6f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
    glLightfv(GL_LIGHT0, GL_AMBIENT, grey);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// One scale-bar view's frame: the bricks, the held bricks, the rod and
// (top view) the symbol.
void scaleBarFrame(GLUquadric* q, const Event& e, bool top, double aspect)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    background();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1100 * aspect, 1100 * aspect, -1100, 1100, 1, 4000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (top)
        gluLookAt(0, -801, 2000, 0, 0, 2000, 0, 0, -1);
    else
        gluLookAt(0, 0, 3101, 0, 0, 0, 0, -1, 0);
    light();
    const double held[2][3] = {{-400, -300, 1700}, {400, -300, 1700}};
    for (const auto& h : held) {
        glColor4ub(192, 192, 192, 255);
        box(h[0], h[1], h[2], 200, true);
        glColor4ub(192, 192, 192, 150);
        box(h[0], h[1], h[2], 200, false);
    }
    for (int i = 0; i < 2; ++i) {
        const Vector& b = i ? e.b2 : e.b1;
        glColor4ub(i ? 255 : 0, i ? 0 : 255, 0, 255);
        box(b[0], b[1], b[2], 200, true);
        glColor4ub(i ? 255 : 0, i ? 0 : 255, 0, 120);
        box(b[0], b[1], b[2], 200, false);
    }
    glColor4ub(0, 0, 0, 255);
    glPushMatrix();
    glTranslated(e.a[0], e.a[1], e.a[2]);
    glRotated(90, 0, 1, 0);
    gluCylinder(q, 40, 40, 800, v3ddx::Cylinder::getDefaultNbSlices(), v3ddx::Cylinder::getDefaultNbStacks());
    glPopMatrix();
    if (top) {
        glDisable(GL_LIGHTING);
        glPushMatrix();
        glTranslated(-500, 0, 200);
        glRotated(90, 1, 0, 0);
        glColor3ub(192, 192, 0);
        gluDisk(q, 0, 0.7 * 450, 32, 1);
        glColor3ub(192, 0, 0);
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 32; ++k) {
            const double u = M_PI / 32;
            glVertex2d(450 * std::cos(2 * ((3 * k) % 2 + 3 * k) * u), 450 * std::sin(2 * ((3 * k) % 2 + 3 * k) * u));
            glVertex2d(315 * std::cos(6 * k * u), 315 * std::sin(6 * k * u));
            glVertex2d(315 * std::cos((6 * k + 2) * u), 315 * std::sin((6 * k + 2) * u));
        }
        glEnd();
        glPopMatrix();
        glEnable(GL_LIGHTING);
    }
}

void guideFrame(double aspect)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    background();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30, aspect, 10, 4000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(-1200, -500, 0, 0, -500, 0, 0, -1, 0);
    light();
    glColor4ub(230, 140, 25, 255);
    glPushMatrix();
    glTranslated(0, -500, 0);
    glScaled(1000, 40, 40);
    box(0, 0, 0, 1, false);
    glPopMatrix();
    glColor4ub(90, 90, 115, 255);
    glPushMatrix();
    glTranslated(0, -400, -1500);
    glScaled(800, 60, 60);
    box(0, 0, 0, 1, false);
    glPopMatrix();
    glColor4ub(50, 50, 64, 255);
    box(-340, -400, -1500, 120, false);
    box(340, -400, -1500, 120, false);
}

void BM_PlainOpenGlReference(benchmark::State& state)
{
    Window& w = window();
    struct Target {
        std::unique_ptr<wingl::OffscreenGl> gl;
        win::HWND hwnd;
        int kind;  // 0 front, 1 top, 2 guide
    };
    std::vector<Target> targets;
    const auto add = [&](v3ddx::DxViewer* view, int kind) {
        const win::RECT r = view->getClientRect();
        targets.push_back({wingl::OffscreenGl::create(r.right, r.bottom, false), view->getHwnd(), kind});
    };
    add(w.wnd->xyView(), 0);
    add(w.wnd->xzView(), 1);
    add(w.wnd->guideView(), 2);
    for (const Target& t : targets)
        if (!t.gl) {
            state.SkipWithError("no offscreen OpenGL context");
            return;
        }
    GLUquadric* q = nullptr;
    const Event e;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (Target& t : targets) {
            wingl::OffscreenGl::Scope scope(*t.gl);
            if (!q) q = gluNewQuadric();
            const double aspect = double(t.gl->width()) / t.gl->height();
            if (t.kind == 2)
                guideFrame(aspect);
            else
                scaleBarFrame(q, e, t.kind == 1, aspect);
            t.gl->storeFrame(t.hwnd);
        }
        g_referenceMs.push_back(msSince(start));
    }
    if (q) {
        wingl::OffscreenGl::Scope scope(*targets[0].gl);
        gluDeleteQuadric(q);
    }
    state.counters["ms_per_frame_15Hz"] = kFrameMs;
}
BENCHMARK(BM_PlainOpenGlReference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    TxtData& texts = TxtData::getInstance();
    texts.setRoot(KORVO_TEXT_ROOT);
    texts.setLanguage("EN");
    texts.loadDomainFromText("KorvoViewer");
    texts.setDomain("KorvoViewer");
    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::cout << "korvo-stereocalib: BM_GuidedWindowMeasureEvent is one measure event of the guided window "
                 "(1920 x 1080: both scale-bar views rebuilt and drawn through the Direct3D-like device with "
                 "their bricks, held bricks, rod and, in the top view, the dazzle symbol; the guide view "
                 "starting its turn and drawn; the message drain). BM_PlainOpenGlReference draws the same "
                 "boxes, rod and discs in plain OpenGL fixed function into offscreen contexts of the three "
                 "views' sizes and copies each frame as the device's Present does. Goal: the event at most 1.5 "
                 "times the reference, against the 66.7 ms of a camera frame at 15 Hz.\n";
    benchmark::RunSpecifiedBenchmarks();
    if (!g_eventMs.empty() && !g_referenceMs.empty()) {
        const double event = median(g_eventMs), reference = median(g_referenceMs);
        std::printf("median per event: guided window %.2f ms, plain OpenGL reference %.2f ms, ratio %.2f "
                    "(goal at most 1.5: %s); a camera frame at 15 Hz is %.1f ms (%s)\n",
                    event, reference, event / reference, event <= 1.5 * reference ? "met" : "NOT met", kFrameMs,
                    event <= kFrameMs ? "the event fits in a frame" : "the event is longer than a frame");
    }
    g_window.reset();
    benchmark::Shutdown();
    return 0;
}
