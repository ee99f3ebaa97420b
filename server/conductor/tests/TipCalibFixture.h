/*
 * Every image pair gets the answer stored last in the scripted engine, so a test places a pose or
 * hides the probe first and then hands images to the code under test. The helper for poses keeps
 * one point of the probe on one point of the sensor frame while the angles vary, which is what a
 * pivoting tip does. The probe model goes through the exchange with its scripted coder before the
 * tip is inserted and selected, because the tip database is used only after that. The monitor is a
 * singleton shared by all of these, so its status is set apart from any object here.
 */
#pragma once

// Scripted detection results and a probe model for the tip calibration
// tests: the detection answers the poses the test sets, whatever the images.

#include <gtest/gtest.h>

#include <bitset>
#include <boost/array.hpp>
#include <boost/make_shared.hpp>
#include <cmath>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "acquisition/grabmaster/GrabParams.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBProbe.h"
#include "frame/TipDB.h"
#include "frame/tests/ProbeModelSupport.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixTH.h"
#include "testing/MathTestValues.h"
#include "testing/ProbeRecords.h"
#include "testing/RigidBodyScenes.h"
#include "testing/TestSupport.h"

namespace tipcalibtest {

using testsupport::vec;

class ScriptedEngine : public OmbrelDetection {
public:
    using OmbrelDetection::OmbrelDetection;
    bool dazzled = false;
    std::bitset<4> bits;
    boost::array<double, 6> pose{};
    std::string searched;

    bool detect(grabMaster::GrabParams&, const ImageSample&, const ImageSample&) override
    {
        return dazzled;
    }
    std::bitset<4> getRbDetection(std::string rbId, unsigned int& nbTargets,
                                  boost::array<double, 6>& p,
                                  std::vector<std::bitset<7>>& targets) override
    {
        searched = rbId;
        // No details per target are given, and six targets are reported even for a hidden probe:
        // only the returned bits tell the two cases apart.
        targets.clear();
        nbTargets = 6;
        p = pose;
        return bits;
    }
    // Located at a pose (probe frame to sensor frame).
    void locate(const MatrixTH& m)
    {
        const Euler e = m.getEuler();
        const Vector t = m.getVectorPos();
        // Angles come first, then the translation, in the order getRbDetection hands them out.
        pose = {{e[0], e[1], e[2], t[0], t[1], t[2]}};
        bits = std::bitset<4>("1111");
    }
    // The last pose stays in place, so a hidden answer still carries old coordinates next to its
    // cleared bits.
    void hide() { bits.reset(); }
};

inline double distance(const Vector& a, const Vector& b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

// The pose turned by Euler angles (rad) that puts `tipInProbe` on `fixed`
// (sensor frame, mm).
inline MatrixTH pivotPose(double a, double b, double c, const Vector& tipInProbe,
                          const Vector& fixed)
{
    // This first matrix serves only to get the rotation R. The translation is then fixed - R *
    // tip, so R * tip + translation lands on `fixed`. With zero angles, tip (1.5, -2, -95) and
    // fixed (30, -40, 1600) give the translation (28.5, -38, 1695).
    MatrixTH m(a, b, c, 0.0, 0.0, 0.0);
    const Vector turned = m.getMatrixRot() * tipInProbe;
    return MatrixTH(a, b, c, fixed[0] - turned[0], fixed[1] - turned[1], fixed[2] - turned[2]);
}

// Detection engine, image pair and monitor ready for a tip calibration.
struct Detection {
    Detection()
    {
        OmbrelMonitor::getInstance().setTxTypeCompatible(true);
        OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
    }
    // The volume and both cameras must stay declared above the engine: members are initialised in
    // declaration order and the engine's initialiser takes all three.
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    ScriptedEngine engine{volume, cam0, cam1, false};
    grabMaster::GrabParams gp;
    ImageSample img0, img1;
    int probeStatus() const { return OmbrelMonitor::getInstance().getProbeDetectStatus(); }
};

// A probe model (id 7, body "probe") with one tip, its database in `dir`.
struct ProbeModel {
    // The default direction has length 1 (0.36 + 0.64), so a test can expect the same components
    // back from the saved file.
    explicit ProbeModel(const testsupport::TempDir& dir, bool bent,
                        std::array<double, 3> defaultDir = {0.0, 0.6, -0.8})
    {
        // A fixed seed gives the same body on each run.
        std::mt19937 random(11);
        const boost::shared_ptr<Rb::Stiffset> body =
            testsupport::makeIdentifiableBody(random, "probe", 8, 200.0, 0.5);
        std::list<int> ids;
        body->getTargetsList(ids);
        std::vector<testsupport::ProbeTarget> targets;
        std::vector<int> tids;
        for (int id : ids) {
            // Positions are copied from the body itself, so that the probe record and the body
            // describe the same targets.
            testsupport::ProbeTarget t{2.0, 0, 0, 0};
            body->getTargetPosition(id, t.x, t.y, t.z);
            t.normal = {0.0, 0.0, 1.0};
            t.angle = 160.0;
            targets.push_back(t);
            tids.push_back(id);
        }
        probe->setProbeDevices(devices);
        probe->setProbeHandler(handler);
        probe->setEventsCB(boost::make_shared<probetest::EventLog>());
        tipDbPath = (dir.path / "styliiDB.dat").string();
        probe->setTipDbPath(tipDbPath);
        // The record must be in coder 7 before the click, and the coder answers after it. The tip
        // is inserted last.
        devices->coder(7).data =
            testsupport::probeRecord("probe", targets, defaultDir, 1500, 11, tids);
        probe->onButton(7, probetest::buttonsUp(), probetest::clicked());
        devices->coder(7).answerChecksum(true);
        devices->coder(7).answerAll(true);
        tip = probe->getTipDb()->insertTip(bent ? "bent tip" : "straight tip", 2.0, bent);
        probe->setTipId(tip);
    }
    // These initialisers run before the constructor body, which can therefore use the devices, the
    // handler and the probe at once.
    boost::shared_ptr<probetest::ScriptedDevices> devices =
        boost::make_shared<probetest::ScriptedDevices>();
    boost::shared_ptr<probetest::RecordingHandler> handler =
        boost::make_shared<probetest::RecordingHandler>();
    boost::shared_ptr<RBProbe> probe = boost::make_shared<RBProbe>();
    std::string tipDbPath;
    unsigned short tip = 0;
};

}  // namespace tipcalibtest
