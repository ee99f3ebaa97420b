// The workflows of the operator's program on the simulated default as `make
// gui` starts it (the same tree, scenario and operator script, the simulated
// operator following the server): each started from the tray menu and driven
// through the program's own windows against the real server, its stored
// result checked against the scenario's truth.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <chrono>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <list>
#include <map>
#include <iostream>
#include <set>

#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "frame/TipDB.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/mfc/Gui.h"
#include "support/lang/TxtData.h"
#include "testing/InputDriver.h"
#include "sensor/SensorDataSaver.h"
#include "testing/ScenePixels.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/simdefault/SimulatedServer.h"
#include "bodies/stiffset/Stiffset.h"
#include "frame/StiffsetDB.h"
#include "ui/app/DlgSelectRef.h"
#include "ui/app/OspRBDBToUCB.h"
#include "ui/app/OspRBEditToUCB.h"
#include "ui/components/bodyforge/BodyCreator.h"
#include "ui/components/bodyforge/BodyForgeByVisionWnd.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CalibTipAxisWnd.h"
#include "ui/app/OspGui/CalibTxWnd.h"
#include "ui/app/OspGui/FirstCalibTxWnd.h"
#include "ui/app/OspStereoCalibToUCB.h"
#include "ui/app/OspGui/CReflectorWnd.h"
#include "ui/app/OspGui/CalibTipWnd.h"
#include "ui/app/OspTipDBToUCB.h"
#include "ui/app/OspTipDirCalibToUCB.h"
#include "ui/app/OspTipPosCalibToUCB.h"
#include "ui/app/OspReflectorToUCB.h"
#include "ui/app/Panel.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/app/tests/TipDialogSupport.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/lumiscene/GLSphere.h"
#include "ui/components/tools/ProgressBar.h"

namespace simoperator {

using Clock = std::chrono::steady_clock;

bool until(const std::function<bool()>& done, int seconds = 30)
{
    return win::pumpMessagesUntil(done, std::chrono::seconds(seconds));
}

std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

// A tip of the server's database for the probe's body: its calibration, or
// false while it has none.
bool storedTip(const std::string& root, const std::string& name, double* position, double* direction = nullptr)
{
    TipDB db;
    if (!db.restore(root + "/data/stylii/" + simdefault::kTipDBFile)) return false;
    std::list<unsigned short> ids;
    db.getListTipIds(ids);
    for (unsigned short id : ids) {
        std::string tip;
        double diameter = 0;
        bool bent = false;
        db.getTipData(id, tip, diameter, bent);
        if (tip != name || !db.isTipCalibrated(id, simdefault::kRigidBody)) continue;
        const ProbeTipCalib calib = db.tipCalibData(id, simdefault::kRigidBody);
        calib.coord(position[0], position[1], position[2]);
        if (direction) calib.dir(direction[0], direction[1], direction[2]);
        return true;
    }
    return false;
}

double distance(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The reflector spheres of a view (names 0 .. n - 1) and their centres.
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
    return testsupport::pixelInView(view, at.data());
}

// The head's stored calibration: its description and both cameras' data.
struct HeadCalibration {
    SensorDesc desc;
    CamData cam[2];
};

// What the tree's simulated head holds now (its cameras' memory images).
bool storedHead(const std::string& root, HeadCalibration& head)
{
    return SensorDataSaver().readFrom(root + "/sim/head.ic0", root + "/sim/head.ic1", head.desc, head.cam[0],
                                      head.cam[1]);
}

// The length between two points of camera 0's frame (mm) as a head with the
// calibration `head` measures it: the points are seen through the
// scenario's cameras (their pinhole part: a stereo calibration leaves the
// distortion as it is) and triangulated with the calibrated image centres
// and stereo transform.
double measuredLength(const camsim::Scenario& s, const HeadCalibration& head, const Vector& a, const Vector& b)
{
    const MatrixTH truth(s.stereo[0], s.stereo[1], s.stereo[2], s.stereo[3], s.stereo[4], s.stereo[5]);
    const boost::array<double, 6> tx = head.desc.getUserTx();
    const MatrixTH calibrated(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]);
    const MatrixR r = calibrated.getMatrixRot();
    const Matrix rt = static_cast<const Matrix&>(r).transpose();
    const Vector c1 = (rt * calibrated.getVectorPos()) * -1.0;
    const auto triangulated = [&](const Vector& x) {
        Vector ray[2], from[2] = {Vector(3), c1};
        for (int k = 0; k < 2; ++k) {
            const Vector p = k == 0 ? x : Vector(static_cast<const Matrix&>(truth.getMatrixRot()) * x + truth.getVectorPos());
            const Vector& t = s.cameras[k].params;
            const double u = t[0] * p[0] / p[2] + t[2], v = t[1] * p[1] / p[2] + t[3];
            const CamData::Params m = head.cam[k].getUserCamCorr();
            Vector d(3);
            d[0] = (u - m[2]) / m[0];
            d[1] = (v - m[3]) / m[1];
            d[2] = 1.0;
            ray[k] = k == 0 ? d : Vector(rt * d);
        }
        // The middle of the shortest segment between the two rays.
        const Vector w = from[0] - from[1];
        const double aa = ray[0].dot(ray[0]), bb = ray[0].dot(ray[1]), cc = ray[1].dot(ray[1]);
        const double dd = ray[0].dot(w), ee = ray[1].dot(w), den = aa * cc - bb * bb;
        const double s0 = (bb * ee - cc * dd) / den, s1 = (aa * ee - bb * dd) / den;
        return Vector((from[0] + ray[0] * s0 + from[1] + ray[1] * s1) * 0.5);
    };
    return (triangulated(a) - triangulated(b)).length();
}

// The largest error (mm) on the length of SIMBAR's end targets, 1000 mm
// apart, that the calibration `head` makes over the bar's poses in the
// scenario's stereo-calibration acts.
double barScaleError(const camsim::Scenario& s, const HeadCalibration& head)
{
    const camsim::RigidBody* bar = s.body(simdefault::kSimBarName);
    if (!bar || bar->targets().size() != 4) return 1e9;
    const MatrixTH cam0FromWorld(s.worldFromCam0().inverse());
    double worst = 0;
    for (const std::string& act : bar->acts()) {
        const camsim::Motion* motion = bar->motionOf(act);
        for (double ms = 0; motion && ms <= motion->endMs(); ms += 250) {
            const MatrixTH pose(cam0FromWorld * motion->poseAt(ms));
            Vector ends[2];
            for (int e = 0; e < 2; ++e) {
                const double* p = bar->targets()[e == 0 ? 0 : 3].position;
                ends[e] = Vector(3);
                for (int i = 0; i < 3; ++i)
                    ends[e][i] = pose[i][0] * p[0] + pose[i][1] * p[1] + pose[i][2] * p[2] + pose[i][3];
            }
            worst = std::max(worst, std::fabs(measuredLength(s, head, ends[0], ends[1]) - (ends[1] - ends[0]).length()));
        }
    }
    return worst;
}

// The number after the last ": " of a text, or after its start (the value
// that a calibration window shows with its unit).
double shownValue(const std::string& shown)
{
    const std::size_t colon = shown.rfind(": ");
    return std::strtod(shown.c_str() + (colon == std::string::npos ? 0 : colon + 2), nullptr);
}

// What the program's connection receives of the measurement service: the
// points, in the current reference frame.
class PointRecorder : public oisa::DetectorToUCB {
public:
    void onMeasure(double* position, double*, OAData::ProbeMode) override
    {
        points.push_back({position[0], position[1], position[2]});
    }
    std::vector<std::array<double, 3>> points;
};

// The server and the program as `make gui` starts them, the program
// measuring.
class SimulatedOperatorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        started = Clock::now();
        sim.followed = true;
        sim.treeOptions = {"--stereo-calibration", stereoTree};
        ASSERT_TRUE(sim.start());
        h.reset(new korvotest::KorvoHarness(sim.dataHome(), sim.root()));
        ASSERT_TRUE(korvotest::startMeasuring(*h));
        ctrl = theApp.controller();
        widgetry::setMsgWndResponder([this](const widgetry::MsgWndRequest& r) {
            shown.push_back(r.text);
            return answer ? answer(r) : widgetry::kNoAnswer;
        });
    }
    void TearDown() override
    {
        posReceiver.reset();
        dirReceiver.reset();
        stereoReceiver.reset();
        ctrl.reset();
        if (h) {
            EXPECT_EQ(h->shutdown(), 0);
        }
        widgetry::setMsgWndResponder(nullptr);
        mfc::setPopupMenuResponder(nullptr);
        std::cout << "wall time " << std::chrono::duration<double>(Clock::now() - started).count() << " s\n";
    }

    // Item `id` of the tray menu chosen as the operator does: offered enabled
    // by the menu, then its command. False when the menu does not offer it.
    bool chooseFromTrayMenu(UINT id)
    {
        bool offered = false;
        mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
            for (const mfc::MenuItem& item : r.items)
                if (!(item.flags & (MF_POPUP | MF_SEPARATOR | MF_GRAYED)) && item.id == id) offered = true;
            for (const mfc::MenuItem& item : r.items)
                if (item.flags & MF_POPUP)
                    for (const mfc::MenuItem& sub : mfc::menuItems(reinterpret_cast<win::HMENU>(item.id)))
                        if (!(sub.flags & (MF_POPUP | MF_SEPARATOR | MF_GRAYED)) && sub.id == id) offered = true;
            return 0u;
        });
        theApp._pMainWindow->getTrayReceiver()->openPopupMenu();
        mfc::setPopupMenuResponder(nullptr);
        if (offered)
            ::win::SendMessage(theApp._pMainWindow->getTrayReceiver()->m_hWnd, WM_COMMAND, id, 0);
        return offered;
    }

    // The sensor line once it reads ready (the status events of the server).
    bool sensorReady(int seconds)
    {
        const bool ready = until([&] { return ctrl->sensorStatusValue() >= 13; }, seconds);
        mark("sensor ready");
        return ready;
    }
    // The time since the start, for the log.
    void mark(const char* what)
    {
        std::cout << std::chrono::duration<double>(Clock::now() - started).count() << " s: " << what << "\n";
    }

    // The tip database dialog from the tray menu, `tip` active in it (a
    // double click on its diameter).
    boost::shared_ptr<OspTipDBToUCB> tipDialogWithActive(const std::string& tip)
    {
        if (!chooseFromTrayMenu(23)) return nullptr;
        const auto dlg = boost::dynamic_pointer_cast<OspTipDBToUCB>(ctrl->tipDBWindow());
        if (!dlg || !until([&] { return dlg->IsWindowVisible() && dlg->findTipItem(tip) != nullptr; })) return nullptr;
        input.settle = korvotest::pumpThroughPreTranslate;
        for (int attempt = 0; attempt < 20 && !(ctrl->activeTip() == tip && ctrl->tipStatus() != 0); ++attempt) {
            input.doubleClick(dlg->list()->GetSafeHwnd(), korvotest::inDiameterColumn(*dlg, dlg->findTipItem(tip)));
            until([&] { return ctrl->activeTip() == tip && ctrl->tipStatus() != 0 && dlg->IsWindowEnabled(); }, 1);
        }
        return ctrl->activeTip() == tip ? dlg : nullptr;
    }

    // A new tip typed into the dialog and added.
    bool addTip(OspTipDBToUCB& dlg, const std::string& name, const std::string& diameter, bool bent)
    {
        korvotest::typeInto(input, dlg, DlgTipDBEdit::IDC_NAME, name);
        korvotest::typeInto(input, dlg, DlgTipDBEdit::IDC_DIAMETER, diameter);
        const win::HWND radio = dlg.GetDlgItem(bent ? DlgTipDBEdit::IDC_BENT : DlgTipDBEdit::IDC_STRAIGHT)->GetSafeHwnd();
        input.click(radio, korvotest::centreOf(radio));
        input.click(dlg.newButton()->GetHandle(), korvotest::centreOf(dlg.newButton()->GetHandle()));
        return until([&] { return dlg.findTipItem(name) != nullptr && dlg.IsWindowEnabled(); });
    }

    // The dialog's Calibration button until the server runs the tip position
    // calibration; its window.
    CalibTipWnd* startPositionCalibration(OspTipDBToUCB& dlg)
    {
        for (int attempt = 0; attempt < 30; ++attempt) {
            dlg.refreshState();
            CustomButton* b = dlg.calibrationButton();
            if (b && b->IsEnabled()) input.click(b->GetHandle(), korvotest::centreOf(b->GetHandle()));
            if (win::pumpMessagesUntil(
                    [&] { return ctrl->currentAction() == OAData::TipPosCalib && ctrl->tipPosCalibCoder(); },
                    std::chrono::seconds(1)))
                break;
        }
        if (ctrl->currentAction() != OAData::TipPosCalib || !ctrl->tipPosCalibCoder()) return nullptr;
        posReceiver = boost::dynamic_pointer_cast<OspTipPosCalibToUCB>(ctrl->tipPosCalibCoder()->getCB());
        return posReceiver ? posReceiver->window().get() : nullptr;
    }

    // The window's start button, then its poses until the server's
    // computation is done (text 17) or saved (176, 177).
    ::testing::AssertionResult runPositionCalibration(CalibTipWnd* wnd)
    {
        if (!until([&] { return win::IsWindowVisible(wnd->hwnd()) != 0; }))
            return ::testing::AssertionFailure() << "not shown";
        if (!wnd->button(CalibTipWnd::resumeId)) return ::testing::AssertionFailure() << "no start button";
        korvotest::clickControl(input, wnd->button(CalibTipWnd::resumeId)->GetHandle());
        if (!until([&] { return wnd->progress()->GetPos() > 0; })) return ::testing::AssertionFailure() << "no progress";
        const auto finished = [&] {
            if (!wnd->message()) return false;
            const std::string shown = wnd->message()->GetText();
            return shown.rfind(text(17), 0) == 0 || shown.rfind(text(176).substr(0, 10), 0) == 0 ||
                   shown.rfind(text(177).substr(0, 10), 0) == 0;
        };
        if (!until(finished, 60)) return ::testing::AssertionFailure() << (wnd->message() ? wnd->message()->GetText() : "");
        std::cout << "tip position calibration: " << wnd->message()->GetText() << "\n";
        return ::testing::AssertionSuccess();
    }

    // SIMTIP's calibration forgotten (the popup's first command, confirmed),
    // so that what is stored is the next calibration's, then that
    // calibration: the stored tip within 0.05 mm of the scripted one.
    ::testing::AssertionResult calibrateTheScriptedTip(OspTipDBToUCB& dlg)
    {
        const auto before = answer;
        answer = [](const widgetry::MsgWndRequest& r) { return r.style == MsgWnd::MSG_CONFIRM ? 1 : widgetry::kNoAnswer; };
        mfc::setPopupMenuResponder([](const mfc::PopupMenuRequest&) { return 1u; });
        input.click(dlg.list()->GetSafeHwnd(), korvotest::onLabel(dlg, dlg.findTipItem(simdefault::kTipName)),
                    Qt::RightButton);
        mfc::setPopupMenuResponder(nullptr);
        answer = before;
        double position[3] = {0, 0, 0};
        if (!until([&] { return !storedTip(sim.root(), simdefault::kTipName, position) && dlg.IsWindowEnabled(); }))
            return ::testing::AssertionFailure() << "the calibration is not forgotten";
        CalibTipWnd* wnd = startPositionCalibration(dlg);
        if (!wnd) return ::testing::AssertionFailure() << "the calibration does not start";
        const ::testing::AssertionResult ran = runPositionCalibration(wnd);
        if (!ran) return ran;
        if (!until([&] { return storedTip(sim.root(), simdefault::kTipName, position); }))
            return ::testing::AssertionFailure() << "no tip stored";
        std::cout << "tip stored at " << position[0] << " " << position[1] << " " << position[2] << "\n";
        if (distance(position, simdefault::kTipPosition) >= 0.05)
            return ::testing::AssertionFailure() << distance(position, simdefault::kTipPosition) << " mm off";
        return ::testing::AssertionSuccess();
    }

    // Tray command 3 ("Sensor calibration"), offered once the sensor is
    // ready, until the server runs the stereo calibration; its receiver.
    bool startStereoCalibration()
    {
        for (int attempt = 0; attempt < 30 && !stereoReceiver; ++attempt) {
            if (chooseFromTrayMenu(3) &&
                until([&] { return ctrl->currentAction() == OAData::StereoCalib && ctrl->stereoCalibCoder(); }, 1))
                stereoReceiver = boost::dynamic_pointer_cast<OspStereoCalibToUCB>(ctrl->stereoCalibCoder()->getCB());
            else
                until([] { return false; }, 1);
        }
        return bool(stereoReceiver);
    }

    // A calibration window's start button, then its buttons as the operator
    // clicks them (the start again when the window waits for the second bar
    // position) until the server's computation is done; its message then.
    template <class Window>
    ::testing::AssertionResult measureUntilComputed(Window& wnd)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        const auto done = [&] {
            const std::string shown = wnd.message() ? wnd.message()->GetText() : "";
            return shown.rfind(text(99), 0) == 0 || shown == text(18);
        };
        int starts = 0;
        while (!done() && Clock::now() < deadline) {
            if (CustomButton* b = wnd.button(Window::resumeId)) {
                korvotest::clickControl(input, b->GetHandle());
                if (starts++ == 0) mark("measuring");
            }
            until([&] { return done() || wnd.button(Window::resumeId) != nullptr; }, 1);
        }
        if (!done()) return ::testing::AssertionFailure() << (wnd.message() ? wnd.message()->GetText() : "no message");
        mark("computed");
        std::cout << "the start button clicked " << starts << " time(s)\n";
        std::cout << "stereo calibration: " << wnd.message()->GetText() << "\n";
        if (wnd.message()->GetText() == text(18)) return ::testing::AssertionFailure() << text(18);
        return ::testing::AssertionSuccess();
    }

    // The window's save button; true once the window says it is saved, the
    // server has ended the action and the head holds a calibration of now.
    template <class Window>
    ::testing::AssertionResult saveCalibration(Window& wnd, HeadCalibration& head)
    {
        HeadCalibration before;
        if (!storedHead(sim.root(), before)) return ::testing::AssertionFailure() << "no head";
        if (!wnd.button(Window::saveId)) return ::testing::AssertionFailure() << "no save button";
        korvotest::clickControl(input, wnd.button(Window::saveId)->GetHandle());
        if (!until([&] { return wnd.message() && wnd.message()->GetText() == text(26); }))
            return ::testing::AssertionFailure() << (wnd.message() ? wnd.message()->GetText() : "");
        if (!until([&] { return ctrl->currentAction() != OAData::StereoCalib; }))
            return ::testing::AssertionFailure() << "the action does not end";
        mark("saved");
        if (!storedHead(sim.root(), head)) return ::testing::AssertionFailure() << "the head cannot be read";
        if (!(head.desc.getUserTxDate() > before.desc.getUserTxDate()))
            return ::testing::AssertionFailure() << "the head's calibration is the old one";
        return ::testing::AssertionSuccess();
    }

    // The next workflow: measuring with the active tip, its points on the
    // tip's scripted path (the sensor's frame) within `mm`. (After a stereo
    // calibration the sensor's frame is that of the new transform and image
    // centres, which the bar's measures fix only so well: the frame itself
    // may move by tenths of a millimetre at the probe.)
    ::testing::AssertionResult measuresOnThePath(double mm)
    {
        if (!tipDialogWithActive(simdefault::kTipName)) return ::testing::AssertionFailure() << "no active tip";
        if (!until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }))
            return ::testing::AssertionFailure() << "not measuring";
        const auto recorder = boost::make_shared<PointRecorder>();
        ctrl->detectorCoder()->setCallback(recorder);
        if (!until([&] { return recorder->points.size() >= 10; })) return ::testing::AssertionFailure() << "no points";
        double worst = 0;
        for (const auto& p : recorder->points)
            worst = std::max(worst, simdefault::distanceToPath(scenario, p.data(), simdefault::kTipPosition));
        std::cout << recorder->points.size() << " points measured, at most " << worst << " mm off the path\n";
        if (worst > mm) return ::testing::AssertionFailure() << worst << " mm off the tip's path";
        return ::testing::AssertionSuccess();
    }

    // The tree's stereo calibration: "guided" (the default trajectory) or
    // "free" (the free volume).
    std::string stereoTree = "guided";
    const camsim::Scenario scenario = camsim::loadScenario(TRACKER_SIM_SCENARIO);
    Clock::time_point started;
    simdefault::SimulatedServer sim{{BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR}};
    std::unique_ptr<korvotest::KorvoHarness> h;
    boost::shared_ptr<OSPCtrl> ctrl;
    std::vector<std::string> shown;
    std::function<int(const widgetry::MsgWndRequest&)> answer;
    boost::shared_ptr<OspTipPosCalibToUCB> posReceiver;
    boost::shared_ptr<OspTipDirCalibToUCB> dirReceiver;
    boost::shared_ptr<OspStereoCalibToUCB> stereoReceiver;
    testsupport::InputDriver input;
};

// The same on a tree whose stereo calibration is the free volume
// (GUI_STEREO=free).
class SimulatedOperatorFreeVolumeEndToEnd : public SimulatedOperatorEndToEnd {
protected:
    SimulatedOperatorFreeVolumeEndToEnd() { stereoTree = "free"; }
};

// Ready, not "ready, stabilising": the head's calibration carries the
// checksum of the trajectory it followed, and the line turns green.
TEST_F(SimulatedOperatorEndToEnd, TheSensorIsReadyWithinAMinuteOfTheStart)
{
    ASSERT_TRUE(until([&] { return ctrl->sensorStatusValue() == 20; }, 60)) << ctrl->sensorStatusValue();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::cout << "sensor ready after " << seconds << " s: " << theApp._pMainWindow->line(0)->getText() << "\n";
    EXPECT_LT(seconds, 60.0);
    EXPECT_TRUE(until([&] { return theApp._pMainWindow->line(0)->getText() == text(36) + ": " + text(40); }))
        << theApp._pMainWindow->line(0)->getText();
    EXPECT_EQ(theApp._pMainWindow->line(0)->state(), 1);
}

TEST_F(SimulatedOperatorEndToEnd, TheTipPositionCalibrationStoresTheScriptedTip)
{
    ASSERT_TRUE(sensorReady(60));
    const boost::shared_ptr<OspTipDBToUCB> dlg = tipDialogWithActive(simdefault::kTipName);
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(calibrateTheScriptedTip(*dlg));
}

TEST_F(SimulatedOperatorEndToEnd, TheBentTipsPositionAndAxisAreCalibratedWithTheOperatorsShots)
{
    ASSERT_TRUE(sensorReady(60));
    ASSERT_TRUE(chooseFromTrayMenu(23));
    const auto dlg = boost::dynamic_pointer_cast<OspTipDBToUCB>(ctrl->tipDBWindow());
    ASSERT_TRUE(dlg && until([&] { return dlg->IsWindowVisible() != 0; }));
    input.settle = korvotest::pumpThroughPreTranslate;
    ASSERT_TRUE(addTip(*dlg, simdefault::kBentTipName, "2", true));
    ASSERT_TRUE(tipDialogWithActive(simdefault::kBentTipName));

    CalibTipWnd* wnd = startPositionCalibration(*dlg);
    ASSERT_TRUE(wnd);
    ASSERT_TRUE(runPositionCalibration(wnd));
    posReceiver.reset();
    // The server goes on to the axis by itself; the operator takes the four
    // shots with the probe's button.
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::TipDirCalib && ctrl->tipDirCalibCoder(); }));
    dirReceiver = boost::dynamic_pointer_cast<OspTipDirCalibToUCB>(ctrl->tipDirCalibCoder()->getCB());
    ASSERT_TRUE(dirReceiver);
    CalibTipAxisWnd* axis = dirReceiver->window().get();
    ASSERT_TRUE(axis);
    // Each shot moves the counter; the fourth computes and saves the axis.
    std::set<std::string> counts;
    double position[3] = {0, 0, 0}, direction[3] = {0, 0, 0};
    // (The position's save stored the probe's default direction.)
    const double* shaft = simdefault::kBentTipDirection;
    const auto cosine = [&] { return direction[0] * shaft[0] + direction[1] * shaft[1] + direction[2] * shaft[2]; };
    ASSERT_TRUE(until([&] {
        counts.insert(axis->counter()->GetText());
        return storedTip(sim.root(), simdefault::kBentTipName, position, direction) && cosine() > 0.999;
    })) << axis->counter()->GetText();
    // (The window counts the three shots of the plane, then offers the fourth.)
    for (const char* n : {" 1 / 3", " 2 / 3"})
        EXPECT_TRUE(counts.count(text(157) + n)) << n << " among " << ::testing::PrintToString(counts);
    // The scenario's bent ball: the pivot of its position act.
    const camsim::Motion* act = scenario.probe.motionOf(std::string("tip-position:") + simdefault::kBentTipName);
    ASSERT_TRUE(act && act->hasPivot());
    const double* bent = act->pivot();
    std::cout << "bent tip stored at " << position[0] << " " << position[1] << " " << position[2] << ", direction "
              << direction[0] << " " << direction[1] << " " << direction[2] << "\n";
    EXPECT_LT(distance(position, bent), 0.05);
    // The shaft's direction within a tenth of a degree.
    EXPECT_GT(cosine(), std::cos(0.1 * M_PI / 180));

    // Saved: the window's one button ends it; measuring comes back.
    const win::HWND hwnd = axis->hwnd();
    ASSERT_TRUE(until([&] { return axis->mainButton() && !axis->thirdButton(); }));
    korvotest::clickControl(input, axis->mainButton()->GetHandle());
    dirReceiver.reset();
    ASSERT_TRUE(until([&] { return !win::IsWindow(hwnd) && ctrl->currentAction() == OAData::Measure; }));
}

TEST_F(SimulatedOperatorEndToEnd, ReflectorMeasuringShowsTheFixturesReflectorsAndMeasuresOne)
{
    ASSERT_TRUE(sensorReady(60));
    bool reflecting = false;
    for (int attempt = 0; attempt < 10 && !reflecting; ++attempt) {
        ASSERT_TRUE(chooseFromTrayMenu(32));
        reflecting = until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->reflectorCoder(); }, 3);
    }
    ASSERT_TRUE(reflecting);
    CReflectorWnd* wnd = nullptr;
    {
        const auto receiver = boost::dynamic_pointer_cast<OspReflectorToUCB>(ctrl->reflectorCoder()->getCB());
        ASSERT_TRUE(receiver);
        wnd = receiver->window().get();
    }
    ASSERT_TRUE(wnd && wnd->GetSafeHwnd());
    mark("reflector window");

    // Each reflector of the fixture is shown where it stands (the sensor's
    // frame), with the reference frame's free targets beside them.
    const camsim::RigidBody* fixture = scenario.body(simdefault::kFixtureBody);
    ASSERT_TRUE(fixture);
    std::vector<std::array<double, 3>> truth;
    for (const camsim::SceneTarget& t : fixture->targets())
        truth.push_back(simdefault::actPoint(scenario, simdefault::kFixtureBody, "reflectors", 0, t.position));
    const auto nearest = [](const std::map<int, std::array<double, 3>>& spheres, const std::array<double, 3>& p,
                            int* which = nullptr) {
        double best = 1e9;
        for (const auto& s : spheres) {
            const double d = distance(s.second.data(), p.data());
            if (d < best) {
                best = d;
                if (which) *which = s.first;
            }
        }
        return best;
    };
    std::map<int, std::array<double, 3>> spheres;
    ASSERT_TRUE(until([&] {
        spheres = reflectorSpheres(*wnd->view());
        for (const auto& p : truth)
            if (nearest(spheres, p) > 0.05) return false;
        return true;
    })) << ::testing::PrintToString(spheres);
    for (std::size_t k = 0; k < truth.size(); ++k) {
        std::cout << "reflector " << k + 1 << " shown " << nearest(spheres, truth[k]) << " mm from the fixture's\n";
        EXPECT_LT(nearest(spheres, truth[k]), 0.05) << k;
    }

    // A double click on the first: the server measures it (the highlight at
    // its point, then off at its measure).
    int first = -1;
    nearest(spheres, truth[0], &first);
    bool measuring = false;
    for (int attempt = 0; attempt < 5 && !measuring; ++attempt) {
        const auto now = reflectorSpheres(*wnd->view());
        if (!now.count(first)) continue;
        input.doubleClick(wnd->view()->getHWnd(), pixelOfReflector(*wnd->view(), now.at(first)));
        measuring = win::pumpMessagesUntil([&] { return wnd->view()->entities().getEntity(65535) != nullptr; },
                                           std::chrono::seconds(5));
    }
    ASSERT_TRUE(measuring);
    mark("reflector measuring");
    EXPECT_LT(distance(wnd->selectedPosition().data(), truth[0].data()), 0.05);
    EXPECT_TRUE(until([&] { return wnd->view()->entities().getEntity(65535) == nullptr; }));

    // Closing the window: probe measuring again.
    const win::HWND hwnd = wnd->m_hWnd;
    wnd->SendMessage(WM_CLOSE);
    ASSERT_TRUE(until([&] { return ctrl->mode() == OAData::ProbeMeasure && ctrl->detectorCoder(); }));
    EXPECT_TRUE(until([&] { return !win::IsWindow(hwnd); }));
}

TEST_F(SimulatedOperatorEndToEnd, TheReferenceFrameIsDetectedAndExtendedAndPointsComeInIt)
{
    ASSERT_TRUE(sensorReady(60));
    // The probe measures with its tip active.
    ASSERT_TRUE(tipDialogWithActive(simdefault::kTipName));
    // Points of the probe's tip in the frame, back in the sensor's frame
    // through the frame's true place: on the tip's scripted path.
    const MatrixTH sensorFromFrame(simdefault::sensorFromWorld(scenario) * scenario.body(simdefault::kReferenceBody)->poseAt(0));
    const auto pointsInTheFrame = [&](const char* when) -> ::testing::AssertionResult {
        if (!until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }))
            return ::testing::AssertionFailure() << "not measuring " << when;
        const auto recorder = boost::make_shared<PointRecorder>();
        ctrl->detectorCoder()->setCallback(recorder);
        if (!until([&] { return recorder->points.size() >= 10; })) return ::testing::AssertionFailure() << "no points";
        double worst = 0;
        for (const auto& p : recorder->points) {
            double s[3];
            for (int i = 0; i < 3; ++i)
                s[i] = sensorFromFrame[i][0] * p[0] + sensorFromFrame[i][1] * p[1] + sensorFromFrame[i][2] * p[2] +
                       sensorFromFrame[i][3];
            worst = std::max(worst, simdefault::distanceToPath(scenario, s, simdefault::kTipPosition));
        }
        std::cout << recorder->points.size() << " points " << when << ", at most " << worst << " mm off the path\n";
        if (worst > 0.05) return ::testing::AssertionFailure() << worst << " mm off the tip's path " << when;
        return ::testing::AssertionSuccess();
    };

    // Reference selection from the tray: the static frame SIMREF (chosen by
    // the box's own selection message), OK; then its detection.
    const auto select = [&]() -> ::testing::AssertionResult {
        if (!chooseFromTrayMenu(8)) return ::testing::AssertionFailure() << "no reference selection";
        const boost::shared_ptr<CDlgSelectRef> dialog = ctrl->selectRefDialog();
        if (!dialog) return ::testing::AssertionFailure() << "no dialog";
        if (!until([&] { return dialog->bodies().FindStringExact(-1, simdefault::kReferenceBody) >= 0; }))
            return ::testing::AssertionFailure() << "SIMREF not in the list";
        korvotest::clickControl(input, ::win::GetDlgItem(dialog->m_hWnd, CDlgSelectRef::IDC_STATIC_FRAME));
        dialog->bodies().SetCurSel(dialog->bodies().FindStringExact(-1, simdefault::kReferenceBody));
        dialog->SendMessage(win::WM_COMMAND, MAKEWPARAM(CDlgSelectRef::IDC_BODY, win::CBN_SELCHANGE),
                            reinterpret_cast<win::LPARAM>(dialog->bodies().m_hWnd));
        if (!dialog->okButton()->IsEnabled()) return ::testing::AssertionFailure() << "OK disabled";
        korvotest::clickControl(input, dialog->okButton()->GetHandle());
        if (!until([&] { return !ctrl->selectRefDialog(); })) return ::testing::AssertionFailure() << "not reported";
        return ::testing::AssertionSuccess();
    };
    for (int attempt = 0; attempt < 10 && ctrl->currentAction() != OAData::RFDetector; ++attempt) {
        ASSERT_TRUE(select());
        if (until([&] { return ctrl->currentAction() == OAData::RFDetector; }, 1)) break;
        if (ctrl->referenceFrame() != simdefault::kReferenceBody) continue;
        ASSERT_TRUE(chooseFromTrayMenu(10));
        until([&] { return ctrl->currentAction() == OAData::RFDetector; }, 1);
    }
    ASSERT_EQ(ctrl->currentAction(), OAData::RFDetector);
    mark("frame detection");
    ASSERT_TRUE(pointsInTheFrame("after the detection"));
    EXPECT_EQ(ctrl->referenceFrame(), simdefault::kReferenceBody);
    mark("frame detected");

    // Extension: the frame measured, the operator moves it while the server
    // asks for the move, and confirms once it stands at its new place.
    const camsim::Motion* move = scenario.body(simdefault::kReferenceBody)->motionOf("frame-extension");
    ASSERT_TRUE(move);
    Clock::time_point extensionStart;
    std::vector<std::string> questions;
    answer = [&](const widgetry::MsgWndRequest& r) {
        questions.push_back(r.text);
        if (r.text != text(82)) return widgetry::kNoAnswer;
        const auto moved = extensionStart + std::chrono::milliseconds(static_cast<int>(move->endMs()) + 500);
        until([&] { return Clock::now() >= moved; }, 20);
        return 1;
    };
    ASSERT_TRUE(chooseFromTrayMenu(21));
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::RFExtend; }));
    extensionStart = Clock::now();
    ASSERT_TRUE(until([&] { return ctrl->currentAction() != OAData::RFExtend; }, 40)) << ::testing::PrintToString(questions);
    EXPECT_NE(std::find(questions.begin(), questions.end(), text(82)), questions.end())
        << ::testing::PrintToString(questions);
    mark("frame extended");
    // The frame moved, the coordinate system stayed: the same points.
    ASSERT_TRUE(pointsInTheFrame("after the extension"));
    EXPECT_EQ(ctrl->referenceFrame(), simdefault::kReferenceBody);
}

TEST_F(SimulatedOperatorEndToEnd, ARigidBodyLearntByVisionHasTheFixturesTargets)
{
    ASSERT_TRUE(sensorReady(60));
    ASSERT_TRUE(chooseFromTrayMenu(24));
    const auto dlg = boost::dynamic_pointer_cast<OspRBDBToUCB>(ctrl->stiffsetDBWindow());
    ASSERT_TRUE(dlg && until([&] { return dlg->IsWindowVisible() && dlg->findItem(simdefault::kRigidBody); }));
    // A new body's name, then Learn.
    const std::string name = "FIXTURE";
    dlg->nameField().SetWindowText(name.c_str());
    testsupport::settleGui();
    ASSERT_TRUE(until([&] {
        dlg->refresh();
        return dlg->button(DlgRBDBEdit::IDC_LEARN)->IsEnabled() != 0;
    }));
    korvotest::clickControl(input, dlg->button(DlgRBDBEdit::IDC_LEARN)->GetHandle());
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::RBEdit && ctrl->rbEditCoder(); }));
    BodyForgeByVisionWnd* wnd = nullptr;
    {
        const auto receiver = boost::dynamic_pointer_cast<OspRBEditToUCB>(ctrl->rbEditCoder()->getCB());
        ASSERT_TRUE(receiver);
        ASSERT_TRUE(until([&] { return bool(receiver->window()); }));
        wnd = receiver->window().get();
    }
    mark("learning");

    // The fixture's reflectors where they stand (the sensor's frame: no
    // reference frame), each double clicked in the live view: added.
    const camsim::RigidBody* fixture = scenario.body(simdefault::kFixtureBody);
    ASSERT_TRUE(fixture);
    std::vector<std::array<double, 3>> truth;
    for (const camsim::SceneTarget& t : fixture->targets())
        truth.push_back(simdefault::actPoint(scenario, simdefault::kFixtureBody, "body-editing", 0, t.position));
    const auto liveNear = [&](const std::array<double, 3>& p, std::array<double, 3>& at) {
        for (const auto& sphere : reflectorSpheres(*wnd->_pView))
            if (distance(sphere.second.data(), p.data()) < 1.0) {
                at = sphere.second;
                return sphere.first;
            }
        return -1;
    };
    for (std::size_t k = 0; k < truth.size(); ++k) {
        SCOPED_TRACE(k);
        std::array<double, 3> at{};
        ASSERT_TRUE(until([&] { return liveNear(truth[k], at) >= 0; }));
        bool added = false;
        for (int attempt = 0; attempt < 5 && !added; ++attempt) {
            const int key = liveNear(truth[k], at);
            if (key >= 0) input.doubleClick(wnd->_pView->getHWnd(), pixelOfReflector(*wnd->_pView, at));
            added = until([&] { return wnd->creator().getNbTargets() == static_cast<int>(k + 1); }, 3);
        }
        ASSERT_TRUE(added);
    }
    // OK: the window samples the targets, then offers the body's creation.
    ASSERT_TRUE(wnd->button(5));
    korvotest::clickControl(input, wnd->button(5)->GetHandle());
    ASSERT_TRUE(until([&] { return wnd->button(10) && wnd->button(10)->IsVisible(); }))
        << (wnd->statusText() ? wnd->statusText()->GetText() : "");
    korvotest::clickControl(input, wnd->button(10)->GetHandle());
    mark("learnt");

    // Stored by the server: the fixture's targets, their distances within
    // 0.05 mm.
    Rb::Stiffset stored;
    ASSERT_TRUE(until([&] {
        StiffsetDB db(sim.root() + "/data/referentials");
        return db.load() == StiffsetDB::Success && db.getRB(name, stored) == StiffsetDB::Success;
    }));
    std::list<int> ids;
    stored.getTargetsList(ids);
    ASSERT_EQ(ids.size(), truth.size());
    std::vector<std::array<double, 3>> learnt;
    for (int id : ids) {
        std::array<double, 3> p{};
        stored.getTargetPosition(id, p[0], p[1], p[2]);
        learnt.push_back(p);
    }
    double worst = 0;
    for (std::size_t i = 0; i < truth.size(); ++i)
        for (std::size_t j = i + 1; j < truth.size(); ++j)
            worst = std::max(worst, std::fabs(distance(learnt[i].data(), learnt[j].data()) -
                                              distance(truth[i].data(), truth[j].data())));
    std::cout << "learnt body: distances within " << worst << " mm of the fixture's\n";
    EXPECT_LT(worst, 0.05);
    ASSERT_TRUE(until([&] { return ctrl->currentAction() != OAData::RBEdit; }));
    EXPECT_TRUE(until([&] { return dlg->findItem(name) != nullptr; }));
}

// The guided stereo calibration: the operator holds SIMBAR where the guide
// shows each brick pair; the head's new calibration measures the bar within
// the volume accuracy that the window shows, and measuring goes on.
TEST_F(SimulatedOperatorEndToEnd, TheGuidedStereoCalibrationIsSavedWithinTheVolumeAccuracy)
{
    ASSERT_TRUE(sensorReady(60));
    ASSERT_TRUE(startStereoCalibration());
    ASSERT_TRUE(until([&] { return stereoReceiver->guidedWindow() != nullptr; }));
    CalibTxWnd& wnd = *stereoReceiver->guidedWindow();
    ASSERT_TRUE(until([&] { return wnd.value2() && !wnd.value2()->GetText().empty(); }));
    const double accuracy = shownValue(wnd.value2()->GetText());
    EXPECT_EQ(accuracy, simdefault::kGuidedInfoValue);
    ASSERT_TRUE(measureUntilComputed(wnd));
    HeadCalibration head;
    ASSERT_TRUE(saveCalibration(wnd, head));
    EXPECT_EQ(head.desc.getTrajectoryChecksum(), simdefault::defaultTrajectoryChecksum());
    const double error = barScaleError(scenario, head);
    std::cout << "scale error on SIMBAR " << error << " mm, volume accuracy " << accuracy << " mm\n";
    EXPECT_LT(error, accuracy);
    EXPECT_TRUE(measuresOnThePath(1.0));
}

// The free-volume stereo calibration: the operator sweeps SIMBAR level,
// then at 45 degrees; the same checks against the calibration error that
// the window shows.
TEST_F(SimulatedOperatorFreeVolumeEndToEnd, TheFreeVolumeStereoCalibrationIsSavedWithinItsAccuracy)
{
    ASSERT_TRUE(sensorReady(60));
    ASSERT_TRUE(startStereoCalibration());
    ASSERT_TRUE(until([&] { return stereoReceiver->freeVolumeWindow() != nullptr; }));
    FirstCalibTxWnd& wnd = *stereoReceiver->freeVolumeWindow();
    ASSERT_TRUE(until([&] { return wnd.barNameBox() && wnd.barNameBox()->GetText() == simdefault::kSimBarName; }));
    ASSERT_TRUE(measureUntilComputed(wnd));
    const double accuracy = shownValue(wnd.message()->GetText());
    HeadCalibration head;
    ASSERT_TRUE(saveCalibration(wnd, head));
    // The free volume follows no trajectory: the head says so.
    EXPECT_EQ(head.desc.getTrajectoryChecksum(), 0);
    const double error = barScaleError(scenario, head);
    std::cout << "scale error on SIMBAR " << error << " mm, calibration error shown " << accuracy << " mm\n";
    EXPECT_GT(accuracy, 0.0);
    EXPECT_LT(error, accuracy);
    // The free volume's calibration depends on the bar's poses that were
    // taken (fewer and closer together on a loaded machine): the worst of
    // the points measured with it, in the frame it defines, stays within
    // twice the error it showed.
    EXPECT_TRUE(measuresOnThePath(2.0 * accuracy));
}

// Bad input while a workflow runs: the sensor calibration, which the tray
// does not offer then, asked for by another client is refused and the tip
// calibration goes on; that
// calibration aborted halfway brings measuring back; the simulated operator
// follows each, and the next tip calibration completes.
TEST_F(SimulatedOperatorEndToEnd, AWorkflowAskedForDuringAnotherOrAbortedHalfwayLeavesNothingStuck)
{
    ASSERT_TRUE(sensorReady(60));
    const boost::shared_ptr<OspTipDBToUCB> dlg = tipDialogWithActive(simdefault::kTipName);
    ASSERT_TRUE(dlg);
    CalibTipWnd* wnd = startPositionCalibration(*dlg);
    ASSERT_TRUE(wnd);
    ASSERT_TRUE(until([&] { return win::IsWindowVisible(wnd->hwnd()) && wnd->button(CalibTipWnd::resumeId); }));
    korvotest::clickControl(input, wnd->button(CalibTipWnd::resumeId)->GetHandle());
    ASSERT_TRUE(until([&] { return wnd->progress()->GetPos() > 0; }));
    mark("tip calibration");

    // The tray does not offer the sensor calibration now; another client
    // that asks the server for it is refused, and the tip calibration goes
    // on with the operator pivoting.
    const int before = wnd->progress()->GetPos();
    EXPECT_FALSE(chooseFromTrayMenu(3));
    testsupport::RawSocket other = testsupport::RawSocket::connectTo(sim.port);
    ASSERT_TRUE(other.valid());
    testsupport::PacketReader reader(other);
    testsupport::Packet answer;
    ASSERT_TRUE(other.sendAll(testsupport::frame(8, {"OSP", "1.1.0"})) && reader.next({17}, answer) &&
                !answer.args.empty() && answer.args[0] == "true");
    ASSERT_TRUE(other.sendAll(testsupport::frame(2, {std::to_string(OAData::StereoCalib)})));
    bool refused = false;
    while (!refused && reader.next({9}, answer))
        refused = answer.args.size() >= 2 && answer.args[0] == std::to_string(OAData::StereoCalib) &&
                  answer.args[1] == std::to_string(OAData::RefusedOngoing);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(until([&] { return wnd->progress()->GetPos() > before + 10; })) << wnd->progress()->GetPos();
    EXPECT_EQ(ctrl->currentAction(), OAData::TipPosCalib);

    // Halfway: paused, then cancelled.
    ASSERT_LT(wnd->progress()->GetPos(), 90);
    ASSERT_TRUE(wnd->button(CalibTipWnd::suspendId));
    korvotest::clickControl(input, wnd->button(CalibTipWnd::suspendId)->GetHandle());
    ASSERT_TRUE(until([&] { return wnd->button(CalibTipWnd::resumeId) != nullptr; }));
    const win::HWND hwnd = wnd->hwnd();
    korvotest::clickControl(input, wnd->button(CalibTipWnd::abortId)->GetHandle());
    posReceiver.reset();
    ASSERT_TRUE(until([&] { return !win::IsWindow(hwnd) && ctrl->currentAction() == OAData::Measure; }));
    mark("tip calibration aborted");

    ASSERT_TRUE(calibrateTheScriptedTip(*dlg));
    mark("tip calibrated");
}

// A server restart in the middle of a stereo calibration: the program's
// connection comes back, the calibration's window goes and measuring
// resumes; the new server's simulated operator plays its workflows: the
// next tip calibration completes.
TEST_F(SimulatedOperatorEndToEnd, AServerRestartDuringTheStereoCalibrationLeavesNothingStuck)
{
    ASSERT_TRUE(sensorReady(60));
    ASSERT_TRUE(startStereoCalibration());
    ASSERT_TRUE(until([&] { return stereoReceiver->guidedWindow() != nullptr; }));
    CalibTxWnd* wnd = stereoReceiver->guidedWindow().get();
    ASSERT_TRUE(until([&] { return wnd->button(CalibTxWnd::resumeId) != nullptr; }));
    korvotest::clickControl(input, wnd->button(CalibTxWnd::resumeId)->GetHandle());
    ASSERT_TRUE(until([&] { return wnd->measures() >= 3; }));
    mark("stereo calibration measuring");
    const win::HWND hwnd = wnd->hwnd();
    wnd = nullptr;
    stereoReceiver.reset();

    ASSERT_TRUE(sim.restart());
    mark("server restarted");
    ASSERT_TRUE(until([&] { return !win::IsWindow(hwnd); }, 60));
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }, 60));
    ASSERT_TRUE(sensorReady(60));
    const boost::shared_ptr<OspTipDBToUCB> dlg = tipDialogWithActive(simdefault::kTipName);
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(calibrateTheScriptedTip(*dlg));
    mark("tip calibrated");
}

}  // namespace simoperator
