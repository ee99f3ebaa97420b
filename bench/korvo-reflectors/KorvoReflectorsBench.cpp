// One targets event of the reflector window at 400 x 450: setTargets with 40
// reflectors (three states, one selected), the probe tip visible and the
// highlight on, then the view redrawn (the scene rebuilt from the event,
// drawn and read back by SwapBuffers, offscreen). Reference, in the same
// EGL context: the same 41 spheres by gluSphere at the view's tessellation
// and the tip as a line, plain fixed-function OpenGL, then SwapBuffers.
// Goal: at most 1.5 times the reference; printed beside the 66 ms of a
// camera frame (15 a second).
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchSmoke.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "support/lang/TxtData.h"
#include "ui/app/OspGui/CReflectorWnd.h"
#include "ui/components/lumiscene/GLSphere.h"

namespace {

constexpr int kReflectors = 40;
constexpr double kRadius = 8.0;  // the window's targets radius, mm
constexpr double kFrameMs = 1000.0 / 15;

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
        wnd->setTargets(true, event.tip, event.direction, event.positions, event.states, 5);
        win::UpdateWindow(wnd->view()->getHWnd());
    }
};

std::unique_ptr<Window> g_window;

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
    state.counters["entities"] = static_cast<double>(w.wnd->view()->entities().size());
}
BENCHMARK(BM_ReflectorWindowTargetsEvent)->Unit(benchmark::kMillisecond);

void BM_FixedFunctionReference(benchmark::State& state)
{
    Window& w = window();
    Target3DView& view = *w.wnd->view();
    view.makeCurrent();
    GLUquadric* q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    Vector eye, target, up;
    view.getCamParams(eye, target, up);
    const Event& e = w.event;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], up[0], up[1], up[2]);
        for (int k = 0; k <= kReflectors; ++k) {
            const double* p = k < kReflectors ? e.positions[static_cast<std::size_t>(k)].data() : e.highlight;
            glPushMatrix();
            glTranslated(p[0], p[1], p[2]);
            glColor3ub(255, static_cast<GLubyte>(50 * (k % 3)), 0);
            gluSphere(q, kRadius, GLSphere::getDefaultNbSlices(), GLSphere::getDefaultNbStacks());
            glPopMatrix();
        }
        glDisable(GL_LIGHTING);
        glBegin(GL_LINES);
        glVertex3d(e.tip[0], e.tip[1], e.tip[2]);
        glVertex3d(e.tip[0] - 20 * e.direction[0], e.tip[1] - 20 * e.direction[1], e.tip[2] - 20 * e.direction[2]);
        glEnd();
        glEnable(GL_LIGHTING);
        win::SwapBuffers(view.getDC());
    }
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
                "SwapBuffers; reference: 41 gluSphere spheres and a tip line, fixed function, SwapBuffers, same "
                "context\n");
    if (reporter.reference > 0)
        std::printf("targets event: window %.3f ms, fixed-function reference %.3f ms, ratio %.2f (goal <= 1.5); "
                    "%.1f %% of a 66 ms camera frame\n",
                    reporter.window, reporter.reference, reporter.window / reporter.reference,
                    100.0 * reporter.window / kFrameMs);
    g_window.reset();
    benchmark::Shutdown();
    return 0;
}
