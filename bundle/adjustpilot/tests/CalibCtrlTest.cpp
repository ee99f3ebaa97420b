/*
 * Runs the mono, auto and stereo calibration controllers on synthetic observations with a known
 * true camera, then checks the solved parameters and the result table written to the log. A test
 * builds a fresh Calib, perturbs or spoils it, and passes its collections to a controller through
 * setDataColl. The recovery tests then call solve and read the results back from the same Camera,
 * Object3D and RigidTx objects, which the solver updates in place. The check tests stop at
 * setDataColl and compare the error message, which also pins the order in which the input checks
 * run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/AutoCalibCtrl.h"
#include "bundle/adjustpilot/MonoCalibCtrl.h"
#include "bundle/adjustpilot/SparseAutoCalibCtrl.h"
#include "bundle/adjustpilot/SparseMonoCalibCtrl.h"
#include "bundle/adjustpilot/SparseStereoCalibCtrl.h"
#include "bundle/adjustpilot/tests/SyntheticSensor.h"
#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/LMSolver.h"

using aptest::vec;

using aptest::expectError;

namespace {

// Six poses of the stereo sensor over twenty points; camera parameters
// started off the truth on request.
struct Calib {
    // Everything below is looked up in this container, so the pointers and collections are meant
    // to be used only while this fixture is alive.
    bdl::Container c;
    bdl::Camera* cam0 = nullptr;
    bdl::Camera* cam1 = nullptr;
    // models0 and frames0 are filled for camera 0 and feed the mono and auto controllers; models
    // and sensors are the whole collections the stereo controller takes.
    bdl::ParamsColl models0, frames0, models, sensors, objects;

    Calib()
    {
        aptest::fillCalibContainer(c, 6, 20);
        cam0 = c.getCamera("0", "0");
        cam1 = c.getCamera("1", "0");
        c.getObservation(cam0, models0);
        c.getFrameTx(cam0, frames0);
        c.getParamsColl("ObsPoint3D", models);
        c.getParamsColl("SensorTx", sensors);
        c.getParamsColl("Point3D", objects);
        // Distortion terms beyond K1 stay fixed: the box of points is small.
        for (bdl::Camera* cam : {cam0, cam1})
            for (unsigned int i : {4u, 6u, 7u, 8u, 9u}) cam->setEstimFlag(i, false);
    }
    // Shifts both focal factors, the centre and K1, which are the parameters the fixture leaves
    // free. The fixed terms 4 and 6 to 9 keep their true values, otherwise the solver could not
    // get back to the truth. The Init row in expectCameraTable spells out the result, for example
    // 1200 + 15 = 1215 for Au and 1210 - 10 = 1200 for Av, so a change to an offset here must be
    // repeated there.
    static void perturb(bdl::Camera* cam)
    {
        Vector p = cam->getParams(vis::FirstLightMode);
        p[0] += 15.0;
        p[1] -= 10.0;
        p[2] += 4.0;
        p[3] -= 3.0;
        p[5] += 0.01;
        cam->setParams(vis::FirstLightMode, p);
    }
};

// The tolerance is relative for large values and absolute near zero: about 1.2e-3 for a focal
// factor of 1200, but 1e-6 for a distortion term of 0.
void expectTrueCamera(const bdl::Camera& cam)
{
    const Vector got = cam.getParams(vis::FirstLightMode), want = aptest::camera();
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6 * (1.0 + std::fabs(want[i]))) << i;
}

// Rebuilds a table row as text with the stream's default six significant digits. The width applies
// to one output only, so it is set again for each value, while the left alignment persists.
std::string row(const std::string& label, const std::vector<double>& v)
{
    std::ostringstream out;
    out << std::left << std::setw(15) << label;
    for (double x : v) out << std::setw(15) << x;
    return out.str();
}

// The last five INFO records: the camera table, checked cell by cell.
void expectCameraTable(const std::vector<std::string>& t, const bdl::Camera& cam,
                       const char* word, int first)
{
    // A fatal check: with fewer records the function returns here instead of indexing past the end
    // of t.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0], "Parameters for camera " + cam.getIdentity() + " with LightMode " + word);
    EXPECT_EQ(t[1], std::string(15, ' ') +
                        "Au             Av             Cu             Cv             "
                        "Af             K1             K2             K3             "
                        "P1             P2             ");
    // The camera of Calib::perturb.
    EXPECT_EQ(t[2],
              "Init :         1215           1200           644            509            "
              "0              0.01           0              0              0              0              ");
    std::vector<double> e, s;
    // first is the offset of the light mode's block in the twenty camera parameters, so 0 gives
    // mode 0 and 10 would give mode 1. The covariance matrix is indexed over both blocks, hence
    // first + k below, where the square root of the diagonal entry gives the sigma.
    const Vector est = cam.getParams(vis::LightMode(first / 10));
    for (int k = 0; k < 10; ++k) {
        e.push_back(est[k]);
        s.push_back(std::sqrt(cam.getCovMatrix()[first + k][first + k]));
    }
    EXPECT_EQ(t[3], row("Estim : ", e));
    EXPECT_EQ(t[4], row("Sigma : ", s));
    // Eleven cells of 15 characters, the label and ten values; the trailing padding is part of the
    // row.
    EXPECT_EQ(t[2].size(), 165u);
}

// Returns a shorter list as it is, so the caller's size check reports the failure and no iterator
// is moved before begin().
std::vector<std::string> lastInfo(const testsupport::LogCapture& log, std::size_t n)
{
    const std::vector<std::string> info = log.messages(log4cplus::INFO_LOG_LEVEL);
    if (info.size() < n) return info;
    return {info.end() - static_cast<long>(n), info.end()};
}

template <class Ctrl>
void runMonoCalib()
{
    Calib k;
    Calib::perturb(k.cam0);
    Ctrl ctrl;
    ctrl.setDataColl(k.models0, k.frames0, k.cam0);
    // The mode was never set explicitly; setDataColl derived it from the estimation flags of the
    // camera.
    EXPECT_EQ(ctrl.getLightMode(), vis::FirstLightMode);
    testsupport::LogCapture log("AdjustPilot");
    // The table is written at INFO level during solve, so the capture and the level both have to
    // be in place before that call.
    bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    ctrl.solve();
    expectTrueCamera(*k.cam0);
    expectCameraTable(lastInfo(log, 5), *k.cam0, "IR", 0);
}

}  // namespace

TEST(MonoCalibCtrl, RecoversTheCameraAndLogsItsTable)
{
    runMonoCalib<bctrl::MonoCalibCtrl>();
    runMonoCalib<bctrl::SparseMonoCalibCtrl>();
}

TEST(MonoCalibCtrl, Checks)
{
    struct Case {
        const char* name;
        std::function<void(Calib&)> spoil;
        std::string msg;
    };
    // Flags 0 to 9 belong to the first light mode and 10 to 19 to the second. Setting flag 12 on a
    // camera that still estimates first-mode parameters therefore asks for both modes at once,
    // which is refused just like no flag at all.
    const std::vector<Case> cases = {
        {"no flag", [](Calib& k) { k.cam0->setEstimFlags(false); },
         "Invalid camera estim flags, need IR or Visible mode"},
        {"both blocks", [](Calib& k) { k.cam0->setEstimFlag(12, true); },
         "Invalid camera estim flags, need IR or Visible mode"},
        {"frame of camera 1", [](Calib& k) { k.frames0.push_back(k.c.getFrameTx("0", "1", "0")); },
         "Invalid link from FrameTx to camera"},
        {"sensor among frames, wrong link too",
         [](Calib& k) {
             // The wrong link comes first in the collection and the wrong type last. Getting the
             // type message shows that the types of the whole collection are checked before any
             // link is.
             k.frames0.push_front(k.c.getFrameTx("0", "1", "0"));
             k.frames0.push_back(k.c.getSensorTx("0", "0"));
         },
         "Invalid object type in FrameTx collection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calib k;
        c.spoil(k);
        bctrl::MonoCalibCtrl ctrl;
        expectError([&] { ctrl.setDataColl(k.models0, k.frames0, k.cam0); }, c.msg);
        // A refused setDataColl leaves the controller uninitialised, so even a getter throws.
        expectError([&] { ctrl.getLightMode(); }, "Call init before use");
    }
    // The observation's identity follows the message directly.
    Calib k;
    // The camera flags still select the first light mode, so a single observation in the second
    // one is enough for a refusal.
    auto* obs = static_cast<bdl::Observation*>(k.models0.back());
    obs->setLightMode(vis::SecondLightMode);
    bctrl::SparseMonoCalibCtrl ctrl;
    expectError([&] { ctrl.setDataColl(k.models0, k.frames0, k.cam0); },
                "Invalid LightMode for observation " + obs->getIdentity());
}

TEST(MonoCalibCtrl, VisibleFlagsSelectLightModeOne)
{
    Calib k;
    k.cam0->setEstimFlags(false);
    k.cam0->setEstimFlag(10, true);
    // The observations have to follow the mode chosen by the camera flags, or setDataColl would
    // reject them.
    for (bdl::Parameter* p : k.models0)
        static_cast<bdl::Observation*>(p)->setLightMode(vis::SecondLightMode);
    bdl::ParamsColl noFrames;
    bctrl::MonoCalibCtrl ctrl;
    ctrl.setDataColl(k.models0, noFrames, k.cam0);
    EXPECT_EQ(ctrl.getLightMode(), vis::SecondLightMode);
    // One free camera flag and no frames to estimate leave exactly one unknown.
    EXPECT_EQ(ctrl.getNbVariables(), 1u);
}

TEST(AutoCalibCtrl, RecoversTheCameraWithAFreePoint)
{
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse);
        Calib k;
        // The points other than the first stay fixed and so hold the scale and the coordinate
        // frame; the freed point keeps its fourth coordinate fixed too.
        for (bdl::Parameter* p : k.objects) static_cast<bdl::Object3D*>(p)->setEstimFlags(false);
        auto* free = static_cast<bdl::Object3D*>(k.objects.front());
        free->setEstimFlags(std::vector<bool>{true, true, true, false});
        const Vector truePoint = free->getParams();
        Vector moved = truePoint;
        moved[0] += 2e-4;  // well below what the filter would take for an outlier
        free->setParams(moved);
        Calib::perturb(k.cam0);
        testsupport::LogCapture log("AdjustPilot");
        bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        if (sparse) {
            bctrl::SparseAutoCalibCtrl ctrl;
            ctrl.setDataColl(k.models0, k.objects, k.frames0, k.cam0);
            ctrl.solve();
        } else {
            bctrl::AutoCalibCtrl ctrl;
            ctrl.setDataColl(k.models0, k.objects, k.frames0, k.cam0);
            ctrl.solve();
        }
        expectTrueCamera(*k.cam0);
        // The start was 2e-4 away, so this bound holds only if the point was really estimated and
        // moved back.
        EXPECT_LT((free->getParams() - truePoint).length(), 1e-8);
        expectCameraTable(lastInfo(log, 5), *k.cam0, "IR", 0);
    }
}

TEST(AutoCalibCtrl, ObjectTypeIsCheckedFirst)
{
    Calib k;
    // Both collections are spoiled at once; the object message must win over the one about the
    // frame's camera link.
    k.objects.push_back(k.c.getSensorTx("0", "0"));
    k.frames0.push_back(k.c.getFrameTx("0", "1", "0"));
    bctrl::AutoCalibCtrl ctrl;
    expectError([&] { ctrl.setDataColl(k.models0, k.objects, k.frames0, k.cam0); },
                "Invalid object type in object3D collection");
    expectError([&] { ctrl.getLightMode(); }, "Call init before use");
}

TEST(SparseStereoCalibCtrl, RecoversBothCamerasAndTheRigidTransformation)
{
    Calib k;
    Calib::perturb(k.cam0);
    Calib::perturb(k.cam1);
    bdl::RigidTx* rigid = k.c.getRigidTx("1", "0");
    // The rigid transformation starts off the truth as well, so both cameras and the link between
    // them have to be recovered together.
    rigid->setParams(bdl::RigidTx::RigidParams, vec({0.01, -0.1, 0.0, -0.19, 0.0, 0.02}));
    bctrl::SparseStereoCalibCtrl ctrl;
    ctrl.setDataColl(k.models, k.sensors, k.cam0, k.cam1);
    testsupport::LogCapture log("AdjustPilot");
    bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    ctrl.solve();
    expectTrueCamera(*k.cam0);
    expectTrueCamera(*k.cam1);
    const Vector r = rigid->getParams(bdl::RigidTx::RigidParams), want = aptest::trueRigidParams();
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(r[i], want[i], 1e-7) << i;
    // Three blocks of five records: camera 0, camera 1 and the rigid transformation. The size is
    // asserted before the ranges are cut out below. Both camera tables can share one expected Init
    // row because both cameras were perturbed alike.
    const std::vector<std::string> t = lastInfo(log, 15);
    ASSERT_EQ(t.size(), 15u);
    expectCameraTable({t.begin(), t.begin() + 5}, *k.cam0, "IR", 0);
    expectCameraTable({t.begin() + 5, t.begin() + 10}, *k.cam1, "IR", 0);
    EXPECT_EQ(t[10], "RigidTx parameters : ");
}

TEST(SparseStereoCalibCtrl, Checks)
{
    struct Case {
        const char* name;
        std::function<void(Calib&)> spoil;
        const char* msg;
    };
    // Rigid flags 0 to 5 cover the six pose parameters, so flag 6 is the first one beyond them.
    // Flag 19 lies in the second mode's block while camera 1 keeps its first-mode flags, which
    // again mixes the modes.
    const std::vector<Case> cases = {
        {"foreign sensor", [](Calib& k) { k.cam1 = k.c.createCameraAndRigidTx("1", "S"); },
         "Camera 0 and 1 sensorId mismatch"},
        {"temperature flag", [](Calib& k) { k.c.getRigidTx("1", "0")->setEstimFlag(6, true); },
         "Invalid rigidTx estim flags, controler can't be used for temperature calibration"},
        {"camera 0 without flags", [](Calib& k) { k.cam0->setEstimFlags(false); },
         "Invalid camera 0 estim flags, need IR or Visible mode"},
        {"camera 1 in the other mode", [](Calib& k) { k.cam1->setEstimFlag(19, true); },
         "Invalid camera 1 estim flags, need IR or Visible mode"},
        {"frame among sensors", [](Calib& k) { k.sensors.push_back(k.frames0.front()); },
         "Invalid object type in SensorTx collection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calib k;
        // Has to run before the arguments are read, since a case may replace the pointer k.cam1
        // itself and not just change the camera behind it.
        c.spoil(k);
        bctrl::SparseStereoCalibCtrl ctrl;
        expectError([&] { ctrl.setDataColl(k.models, k.sensors, k.cam0, k.cam1); }, c.msg);
    }
}
