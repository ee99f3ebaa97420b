// One targets event of the reflector window at 400 x 450: setTargets with 40
// reflectors (three states, one selected), the probe tip visible and the
// highlight on, then the view redrawn (the scene rebuilt from the event,
// drawn and read back by SwapBuffers, offscreen). Reference, in the same
// EGL context, plain fixed-function OpenGL drawing what the view draws: the
// background's shaded quad, the three arrows of the reference frame (stick,
// cone and their discs by glu quadrics in the view's orthographic corner
// projection, with their letters from the same glyph lists), the same 41
// spheres and the tip's sphere by gluSphere at the view's tessellation, the
// shaft by gluCylinder and its discs, then SwapBuffers.
// Goal: at most 1.5 times the reference; printed beside the 66 ms of a
// camera frame (15 a second).
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "support/lang/TxtData.h"
#include "ui/app/OspGui/CReflectorWnd.h"
#include "ui/components/lumiscene/GL3DFont.h"
#include "ui/components/lumiscene/GLSphere.h"

namespace {

constexpr int kReflectors = 40;
constexpr double kRadius = 8.0;  // the window's targets radius, mm
constexpr double kFrameMs = 1000.0 / 15;

// The view's colours: the palette, and the entry of reflector k (state k % 3,
// number 5 selected).
const int kPalette[13][3] = {
    {144, 192, 192}, {230, 0, 0},   {255, 255, 255}, {0, 255, 0},     {230, 255, 0},
    {0, 255, 255},   {255, 150, 0}, {240, 225, 90},  {192, 0, 0},     {200, 100, 220},
    {0, 0, 255},     {216, 16, 16}, {192, 192, 192},
};
constexpr int kSelected = 5;
int colorOf(int k)
{
    static const int normal[3] = {2, 6, 8}, chosen[3] = {4, 7, 9};
    return k == kSelected ? chosen[k % 3] : normal[k % 3];
}

Vector benchVec(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return Vector(p, 3);
}

// 40 reflectors on a 8 x 5 grid 1.4 to 1.6 m in front of the sensor.
struct Event {
    std::vector<Vector> positions;
    std::vector<unsigned short> states;
    Vector tip = benchVec(30, 20, 1450), direction = benchVec(0, 0.2, 1);
    double highlight[3] = {0, 0, 0};
    Event()
    {
        for (int k = 0; k < kReflectors; ++k) {
            positions.push_back(benchVec(-280 + 80 * (k % 8), -160 + 80 * (k / 8), 1400 + 5 * k));
            states.push_back(static_cast<unsigned short>(k % 3));
        }
        // The highlight away from every reflector, so all 40 are drawn.
        highlight[0] = -240;
        highlight[1] = -120;
        highlight[2] = 1500;
    }
};

struct Window {
    std::unique_ptr<CReflectorWnd> wnd;
    Event event;
    Window()
    {
        wnd = std::make_unique<CReflectorWnd>(nullptr);
        wnd->SetWindowPos(nullptr, 0, 0, 400, 450, SWP_NOZORDER);
        wnd->ShowWindow(SW_SHOW);
        mfc::processGuiEvents();
        wnd->PopOn(event.highlight);
    }
    void targetsEvent()
    {
        wnd->setTargets(true, event.tip, event.direction, event.positions, event.states, kSelected);
        win::UpdateWindow(wnd->view()->getHWnd());
    }
};

std::unique_ptr<Window> g_window;
// The last frame of each (RGBA, 400 x 450), read back before its SwapBuffers.
constexpr int kWidth = 400, kHeight = 450;
std::vector<unsigned char> g_windowPixels, g_refPixels;

Window& window()
{
    if (!g_window) g_window = std::make_unique<Window>();
    return *g_window;
}

void BM_ReflectorWindowTargetsEvent(benchmark::State& state)
{
    Window& w = window();
    w.targetsEvent();
    for (auto _ : state) w.targetsEvent();
    w.wnd->view()->makeCurrent();
    g_windowPixels.assign(kWidth * kHeight * 4, 0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, g_windowPixels.data());
    state.counters["entities"] = static_cast<double>(w.wnd->view()->entities().size());
}
BENCHMARK(BM_ReflectorWindowTargetsEvent)->Unit(benchmark::kMillisecond);

// The view's shapes: 32 slices, 16 stacks, discs of one loop.
constexpr int kSlices = 32, kStacks = 16;
constexpr double kTipRadius = 8.0, kShaftRadius = 4.0, kShaftLength = 20.0;  // mm

// Moves the z axis onto n at pos, as the view's shapes are placed.
void placeAlong(const double pos[3], const double n[3])
{
    glTranslated(pos[0], pos[1], pos[2]);
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    glRotated(std::atan2(n[1], n[0]) * kDeg, 0, 0, 1);
    if (len > 0) glRotated(std::acos(n[2] / len) * kDeg, 0, 1, 0);
}

void disc(GLUquadric* q, const double pos[3], const double n[3], double radius)
{
    glPushMatrix();
    placeAlong(pos, n);
    gluDisk(q, 0, radius, kSlices, 1);
    glPopMatrix();
}

// A tube from pos along the unit dir, with its base and top discs.
void cylinder(GLUquadric* q, const double pos[3], const double dir[3], double base, double top,
              double height)
{
    glPushMatrix();
    placeAlong(pos, dir);
    gluCylinder(q, base, top, height, kSlices, kStacks);
    glPopMatrix();
    const double back[3] = {-dir[0], -dir[1], -dir[2]};
    const double end[3] = {pos[0] + height * dir[0], pos[1] + height * dir[1], pos[2] + height * dir[2]};
    disc(q, pos, back, base);
    disc(q, end, dir, top);
}

void sphere(GLUquadric* q, const double* p, const int rgb[3], double radius)
{
    glPushMatrix();
    glTranslated(p[0], p[1], p[2]);
    glColor4ub(static_cast<GLubyte>(rgb[0]), static_cast<GLubyte>(rgb[1]), static_cast<GLubyte>(rgb[2]), 255);
    gluSphere(q, radius, kSlices, kStacks);
    glPopMatrix();
}

void BM_FixedFunctionReference(benchmark::State& state)
{
    Window& w = window();
    Target3DView& view = *w.wnd->view();
    view.makeCurrent();
    GLUquadric* q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    GL3DFont font;
    font.setName("Verdana");
    font.create();
    Vector eye, target, up;
    view.getCamParams(eye, target, up);
    const Event& e = w.event;
    // The reference frame's corner, as the view places it.
    win::RECT client{0, 0, 1, 1};
    win::GetClientRect(view.getHWnd(), &client);
    const double aspect = double(client.bottom - client.top) / std::max(1L, long(client.right - client.left));
    const Vector d = (target - eye) / (target - eye).length();
    const Vector u = up / up.length();
    Vector s = u.cross(d);
    s = s / s.length();
    const Vector anchor = eye + (d + s) * 170.0 - u * (170.0 * aspect);
    struct Axis {
        double dir[3];
        int rgb[3];
        char label;
    } const axes[3] = {{{0, 0, 1}, {0, 255, 0}, 'Z'}, {{0, 1, 0}, {0, 0, 255}, 'Y'}, {{1, 0, 0}, {255, 0, 0}, 'X'}};
    // The tip and its shaft, which starts where its rim meets the tip sphere.
    const Vector dir = e.direction / e.direction.length();
    const double o = kTipRadius * std::sin(std::acos(kShaftRadius / kTipRadius));
    const Vector base = e.tip - dir * o;
    const double shaftDir[3] = {-dir[0], -dir[1], -dir[2]};
    const int* tipRgb = kPalette[11];
    const int* shaftRgb = kPalette[12];
    const auto drawFrame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        // The background, in the camera's frame.
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
        glBegin(GL_QUADS);
        glColor3ub(144, 192, 192);
        glVertex3f(-10000.0f, -10000.0f, -9999.0f);
        glVertex3f(10000.0f, -10000.0f, -9999.0f);
        glColor3ub(16, 32, 32);
        glVertex3f(10000.0f, 10000.0f, -9999.0f);
        glVertex3f(-10000.0f, 10000.0f, -9999.0f);
        glEnd();
        glEnable(GL_CULL_FACE);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], up[0], up[1], up[2]);
        // The arrows and their letters in the corner projection.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-200, 200, -200 * aspect, 200 * aspect, 1, 500);
        glMatrixMode(GL_MODELVIEW);
        for (const Axis& a : axes) {
            const double* p = anchor.data();
            const double* n = a.dir;
            const double head[3] = {p[0] + 13 * n[0], p[1] + 13 * n[1], p[2] + 13 * n[2]};
            const double back[3] = {-n[0], -n[1], -n[2]};
            glColor4ub(static_cast<GLubyte>(a.rgb[0]), static_cast<GLubyte>(a.rgb[1]),
                       static_cast<GLubyte>(a.rgb[2]), 255);
            cylinder(q, head, n, 2.5, 0.0, 4.5);
            cylinder(q, p, n, 0.7, 0.7, 13.0);
            disc(q, head, back, 2.5);
            disc(q, p, back, 0.7);
        }
        for (const Axis& a : axes) {
            glDisable(GL_LIGHTING);
            glColor3ub(static_cast<GLubyte>(a.rgb[0]), static_cast<GLubyte>(a.rgb[1]), static_cast<GLubyte>(a.rgb[2]));
            glPushMatrix();
            GLdouble m[16];
            glGetDoublev(GL_MODELVIEW_MATRIX, m);
            const double x = anchor[0] + 22.5 * a.dir[0], y = anchor[1] + 22.5 * a.dir[1],
                         z = anchor[2] + 22.5 * a.dir[2];
            const double ex = m[0] * x + m[4] * y + m[8] * z + m[12];
            const double ey = m[1] * x + m[5] * y + m[9] * z + m[13];
            const double ez = m[2] * x + m[6] * y + m[10] * z + m[14];
            glLoadIdentity();
            glTranslatef(static_cast<GLfloat>(ex - font.getCharacterWidth(a.label) * 10 / 2),
                         static_cast<GLfloat>(ey), static_cast<GLfloat>(ez + 10));
            glScalef(10.0f, 10.0f, 0.0f);
            glPushAttrib(GL_LIST_BIT);
            glPushAttrib(GL_POLYGON_BIT);
            glListBase(static_cast<GLuint>(font.getFontListBase()));
            glCallLists(1, GL_UNSIGNED_BYTE, &a.label);
            glPopAttrib();
            glPopAttrib();
            glPopMatrix();
            glEnable(GL_LIGHTING);
        }
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        // The reflectors, the highlight, the tip and the shaft.
        for (int k = 0; k <= kReflectors; ++k) {
            const bool reflector = k < kReflectors;
            const double* p = reflector ? e.positions[static_cast<std::size_t>(k)].data() : e.highlight;
            sphere(q, p, kPalette[reflector ? colorOf(k) : 10], kRadius);
        }
        sphere(q, e.tip.data(), tipRgb, kTipRadius);
        glColor4ub(static_cast<GLubyte>(shaftRgb[0]), static_cast<GLubyte>(shaftRgb[1]),
                   static_cast<GLubyte>(shaftRgb[2]), 255);
        cylinder(q, base.data(), shaftDir, kShaftRadius, kShaftRadius, kShaftLength);
    };
    for (auto _ : state) {
        drawFrame();
        win::SwapBuffers(view.getDC());
    }
    // One more, read back for the comparison.
    drawFrame();
    g_refPixels.assign(kWidth * kHeight * 4, 0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, g_refPixels.data());
    win::SwapBuffers(view.getDC());
    gluDeleteQuadric(q);
}
BENCHMARK(BM_FixedFunctionReference)->Unit(benchmark::kMillisecond);

// Collects the real time per iteration of both benchmarks for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration && r.aggregate_name != "median") continue;
            const double ms = r.GetAdjustedRealTime();  // in the run's unit: ms
            const std::string name = r.run_name.function_name;
            if (name == "BM_ReflectorWindowTargetsEvent") window = ms;
            if (name == "BM_FixedFunctionReference") reference = ms;
        }
    }
    double window = 0, reference = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // The window's title from the program's texts.
    TxtData::getInstance().setRoot(KORVO_DATA_ROOT);
    TxtData::getInstance().setLanguage("EN");
    TxtData::getInstance().setDomain("KorvoViewer");
    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("window: setTargets (40 reflectors, tip, highlight), scene rebuilt and redrawn at 400 x 450 with "
                "SwapBuffers; reference: the same drawing in fixed function (background, frame arrows and letters, "
                "42 gluSphere spheres, the shaft), SwapBuffers, same context\n");
    if (reporter.reference > 0)
        std::printf("targets event: window %.3f ms, fixed-function reference %.3f ms, ratio %.2f (goal <= 1.5); "
                    "%.1f %% of a 66 ms camera frame\n",
                    reporter.window, reporter.reference, reporter.window / reporter.reference,
                    100.0 * reporter.window / kFrameMs);
    if (reporter.reference > 0)
        benchgoal::atMost("targets event: window / fixed-function reference",
                          reporter.window / reporter.reference, 1.5, 2);
    // The reference draws what the window draws: their last frames compared.
    long differing = 0;
    for (std::size_t i = 0; i + 3 < g_refPixels.size() && i < g_windowPixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (g_refPixels[i + c] != g_windowPixels[i + c]) {
                ++differing;
                break;
            }
    if (!g_refPixels.empty() && !g_windowPixels.empty())
        std::printf("last frames of the window and the reference: %ld of %zu pixels differ\n", differing,
                    g_refPixels.size() / 4);
    g_window.reset();
    benchmark::Shutdown();
    return 0;
}
