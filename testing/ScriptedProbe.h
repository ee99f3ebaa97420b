#pragma once

// A probe model that reads a rigid body from a scripted probe device and has
// one straight tip calibrated: the probe of the measurement modules' tests
// and benchmarks. Tests that include this link Frame and Probe.

#include <array>
#include <boost/make_shared.hpp>
#include <list>
#include <string>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "frame/RBProbe.h"
#include "frame/TipDB.h"
#include "frame/tests/ProbeModelSupport.h"
#include "testing/ProbeRecords.h"

namespace testsupport {

// `probe` identifies probe 7 of `devices`: `body`'s targets (2 mm, their
// normals, seen within 160 deg), default tip direction (0, 0.6, -0.8). Its
// tip "straight tip" (2 mm) is calibrated at `tipAt` (mm, probe frame)
// towards +z, the tip database in `folder`. The handler's calls of the
// set-up are cleared.
inline void setUpProbeModel(RBProbe& probe, const Rb::Stiffset& body, const std::string& folder,
                            const boost::shared_ptr<probetest::ScriptedDevices>& devices,
                            const boost::shared_ptr<probetest::RecordingHandler>& handler,
                            const double* tipAt)
{
    probe.setProbeDevices(devices);
    probe.setProbeHandler(handler);
    probe.setEventsCB(boost::make_shared<probetest::EventLog>());
    probe.setTipDbPath(folder + "/styliiDB.dat");
    std::list<int> ids;
    body.getTargetsList(ids);
    std::vector<ProbeTarget> targets;
    std::vector<int> tids;
    for (int id : ids) {
        ProbeTarget t{2.0, 0, 0, 0};
        body.getTargetPosition(id, t.x, t.y, t.z);
        std::array<double, 3> n;
        body.getTargetNormal(id, n[0], n[1], n[2]);
        t.normal = n;
        t.angle = 160.0;
        targets.push_back(t);
        tids.push_back(id);
    }
    devices->coder(7).data = probeRecord("probe", targets, {0.0, 0.6, -0.8}, 1500, 11, tids);
    probe.onButton(7, probetest::buttonsUp(), probetest::clicked());
    devices->coder(7).answerChecksum(true);
    devices->coder(7).answerAll(true);
    probe.setTipId(probe.getTipDb()->insertTip("straight tip", 2.0, false));
    const double towards[3] = {0, 0, 1};
    ProbeTipCalib calib(tipAt, towards);
    probe.setTipCalib(calib);
    handler->calls.clear();
}

}  // namespace testsupport
