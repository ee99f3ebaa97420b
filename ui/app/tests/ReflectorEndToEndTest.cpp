// The reflector measuring against the real server: the mode request of the
// tray command opens the reflector window with the simulated probe's
// targets as reflectors, a double click has one measured, closing returns
// to probe measuring and keeps the window's rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <optional>
#include <set>

#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "platform/camsim/scenario/Scenario.h"
#include "testing/InputDriver.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OspGui/CReflectorWnd.h"
#include "ui/app/OspReflectorToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/lumiscene/GLSphere.h"

namespace {

// The reflector spheres of the view (names 0 .. n - 1) and their centres.
std::map<int, std::array<double, 3>> reflectorSpheres(Target3DView& view)
{
    std::list<GLEntity*> all;
    view.entities().getListEntities(all);
    std::map<int, std::array<double, 3>> out;
    for (GLEntity* e : all) {
        auto* s = dynamic_cast<GLSphere*>(e);
        if (!s || s->getName() < 0 || s->getName() == 65535) continue;
        std::array<double, 3> p{};
        s->getPos(p[0], p[1], p[2]);
        out[s->getName()] = p;
    }
    return out;
}

// The pixel of a point in the view's client area, by its camera.
win::POINT pixelOfReflector(Target3DView& view, const std::array<double, 3>& at)
{
    Vector eye, target, up;
    view.getCamParams(eye, target, up);
    const Vector f = (target - eye) / (target - eye).length();
    Vector s = f.cross(up);
    s /= s.length();
    const Vector u = s.cross(f);
    const Vector q = Vector(at.data(), 3) - eye;
    float fovy = 0, aspect = 0;
    view.getPerspectiveRatios(fovy, aspect);
    const double t = std::tan(fovy * M_PI / 360.0);
    win::RECT client{};
    win::GetClientRect(view.getHWnd(), &client);
    const double x = q.dot(s) / (q.dot(f) * t * aspect), y = q.dot(u) / (q.dot(f) * t);
    return win::POINT{static_cast<win::LONG>(std::lround((x + 1) / 2 * client.right)),
                      static_cast<win::LONG>(std::lround((1 - y) / 2 * client.bottom))};
}

TEST(ReflectorEndToEnd, ReflectorsAreShownMeasuredOnADoubleClickAndClosingReturnsToTheProbe)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(korvotest::startMeasuring(h));
    // The probe with its tip, as the reflector measuring needs it.
    ASSERT_TRUE(sim.activateTip());
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    const auto until = [](const std::function<bool()>& done) {
        return win::pumpMessagesUntil(done, std::chrono::seconds(30));
    };
    // Released before the program's log set-up goes.
    auto log = std::make_unique<testsupport::LogCapture>("Trovix");

    // The probe's body as the static reference frame: the server then gives
    // its targets as reflectors (it refuses until its sensor is ready).
    bool referenced = false;
    for (int attempt = 0; attempt < 30 && !referenced; ++attempt) {
        ctrl->onSetReferenceFrame("SIMPROBE", false);
        referenced = win::pumpMessagesUntil([&] { return ctrl->referenceFrame() == "SIMPROBE"; },
                                            std::chrono::seconds(1));
    }
    ASSERT_TRUE(referenced);
    // Its detection runs first; then measuring again.
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }));
    // The request of tray command 32 (again while the server still runs the
    // reference detection, which refuses it).
    bool reflecting = false;
    for (int attempt = 0; attempt < 10 && !reflecting; ++attempt) {
        ctrl->onReqMode(OAData::ReflectorMeasure);
        reflecting = win::pumpMessagesUntil(
            [&] { return ctrl->currentAction() == OAData::Measure && ctrl->reflectorCoder(); },
            std::chrono::seconds(3));
    }
    ASSERT_TRUE(reflecting);
    EXPECT_EQ(ctrl->mode(), OAData::ReflectorMeasure);
    EXPECT_FALSE(ctrl->detectorCoder());
    CReflectorWnd* wnd = nullptr;
    {
        const auto receiver = boost::dynamic_pointer_cast<OspReflectorToUCB>(ctrl->reflectorCoder()->getCB());
        ASSERT_TRUE(receiver);
        wnd = receiver->window().get();
    }
    ASSERT_TRUE(wnd && wnd->GetSafeHwnd());
    const win::HWND hwnd = wnd->m_hWnd;
    EXPECT_TRUE(wnd->IsWindowVisible());
    win::RECT r = korvotest::windowRectOf(hwnd);
    EXPECT_EQ((std::array<long, 4>{r.left, r.top, r.right, r.bottom}), (std::array<long, 4>{0, 0, 400, 450}));

    // Each sphere lies on the scripted path of one target of the probe, one
    // sphere per target.
    const camsim::Scenario scenario = camsim::loadScenario(TRACKER_SIM_SCENARIO);
    const auto& bodyTargets = scenario.probe.targets();
    ASSERT_TRUE(until([&] { return reflectorSpheres(*wnd->view()).size() >= 4; }));
    const std::map<int, std::array<double, 3>> spheres = reflectorSpheres(*wnd->view());
    std::set<std::size_t> matched;
    for (const auto& s : spheres) {
        double best = 1e9;
        std::size_t which = 0;
        for (std::size_t k = 0; k < bodyTargets.size(); ++k) {
            const double d = simdefault::distanceToPath(scenario, s.second.data(), bodyTargets[k].position);
            if (d < best) best = d, which = k;
        }
        EXPECT_LT(best, 1.0) << "sphere " << s.first;
        matched.insert(which);
    }
    EXPECT_EQ(matched.size(), spheres.size());
    EXPECT_LE(spheres.size(), bodyTargets.size());
    EXPECT_EQ(static_cast<std::size_t>(wnd->targetCount()), spheres.size());

    // A double click on a sphere: the server starts measuring it (the
    // highlight at its point), then its point or an error ends it. The probe
    // moves: the sphere is one well inside the view and clear of the others,
    // and the click's events come in one go, as the window system gives them,
    // so that no new list redraws the scene between its pixel and the click.
    testsupport::InputDriver input;
    input.settle = [] { return 0; };
    const auto clickable = [&]() -> std::optional<win::POINT> {
        win::RECT client{};
        win::GetClientRect(wnd->view()->getHWnd(), &client);
        constexpr long kMargin = 12;
        std::vector<win::POINT> pixels;
        for (const auto& s : reflectorSpheres(*wnd->view())) pixels.push_back(pixelOfReflector(*wnd->view(), s.second));
        for (const win::POINT& p : pixels) {
            bool clear = p.x >= kMargin && p.y >= kMargin && p.x < client.right - kMargin &&
                         p.y < client.bottom - kMargin;
            for (const win::POINT& q : pixels)
                if (&q != &p && std::abs(q.x - p.x) < kMargin && std::abs(q.y - p.y) < kMargin) clear = false;
            if (clear) return p;
        }
        return std::nullopt;
    };
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        std::optional<win::POINT> at;
        ASSERT_TRUE(until([&] { return (at = clickable()).has_value(); }));
        input.doubleClick(wnd->view()->getHWnd(), *at);
        started = win::pumpMessagesUntil([&] { return wnd->view()->entities().getEntity(65535) != nullptr; },
                                         std::chrono::seconds(10));
    }
    ASSERT_TRUE(started);
    double hx, hy, hz;
    dynamic_cast<GLSphere*>(wnd->view()->entities().getEntity(65535))->getPos(hx, hy, hz);
    EXPECT_NEAR(hx, wnd->selectedPosition()[0], 1e-4);
    EXPECT_NEAR(hy, wnd->selectedPosition()[1], 1e-4);
    EXPECT_NEAR(hz, wnd->selectedPosition()[2], 1e-4);
    // (The server's tracked tip points switch it off too.)
    const int offs = log->count("ReflectorWnd : PopOff");
    EXPECT_TRUE(until([&] { return log->count("ReflectorWnd : PopOff") > offs; }));
    EXPECT_TRUE(until([&] { return wnd->view()->entities().getEntity(65535) == nullptr; }));

    // Closing: probe measuring again, the window gone, its rectangle kept.
    wnd->SetWindowPos(nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    r = korvotest::windowRectOf(hwnd);
    wnd->SendMessage(WM_CLOSE);
    wnd = nullptr;
    ASSERT_TRUE(until([&] { return ctrl->mode() == OAData::ProbeMeasure && ctrl->detectorCoder(); }));
    EXPECT_FALSE(ctrl->reflectorCoder());
    EXPECT_TRUE(until([&] { return !win::IsWindow(hwnd); }));
    log.reset();
    ASSERT_EQ(h.shutdown(), 0);
    OSPSettings store("1.1");
    ASSERT_TRUE(store.readWindowPositions());
    int x = 0, y = 0, w = 0, hgt = 0;
    ASSERT_TRUE(store.windowRect("ReflectorWnd", x, y, w, hgt));
    EXPECT_EQ((std::array<int, 4>{x, y, w, hgt}),
              (std::array<int, 4>{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                                  static_cast<int>(r.bottom - r.top)}));
}

}  // namespace
