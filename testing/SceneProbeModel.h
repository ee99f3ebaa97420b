#pragma once

// The probe model of the server holding a scene's probe as its active probe
// (id 7, body "probe"), with a straight tip calibrated at (1, 2, -60) mm, and
// the measurement module over it, for the benchmarks of the measuring road.
// Programs that include this link Conductor, Backbone, Probe, Stiffset and
// DoorTalk.

#include <boost/make_shared.hpp>
#include <array>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/DetectorForUDoorCoder.h"
#include "frame/RBCoordSystem.h"
#include "frame/StiffsetDB.h"
#include "server/conductor/modules/Detector.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"
#include "testing/DetectionHead.h"
#include "frame/RBProbe.h"
#include "frame/TipDB.h"
#include "frame/tests/ProbeModelSupport.h"
#include "testing/ProbeRecords.h"
#include "testing/ProbeScenes.h"

namespace probescene {

// The default probe of 8 targets, rendered with noise sigma 2 (seed 1); made
// at the first call.
inline Scene& eightTargetScene()
{
    static Scene s = [] {
        Settings settings;
        settings.targets = 8;
        Scene out(settings);
        out.render(2.0, 1);
        return out;
    }();
    return s;
}

// Wires `probe` to the devices and the handler with its tip database in
// `folder`, identifies the body as probe 7 ("probe", default direction
// (0, 0.6, -0.8)) and gives it a straight tip calibrated at `tipInProbe` (mm)
// towards +z.
inline void identifyWithStraightTip(RBProbe& probe, const Rb::Stiffset& body,
                                    const std::string& folder,
                                    const boost::shared_ptr<probetest::ScriptedDevices>& devices,
                                    const boost::shared_ptr<ProbeHandler>& handler,
                                    const double* tipInProbe)
{
    probe.setProbeDevices(devices);
    probe.setProbeHandler(handler);
    probe.setEventsCB(boost::make_shared<probetest::EventLog>());
    probe.setTipDbPath(folder + "/styliiDB.dat");
    std::list<int> ids;
    body.getTargetsList(ids);
    std::vector<testsupport::ProbeTarget> targets;
    std::vector<int> tids;
    for (int id : ids) {
        testsupport::ProbeTarget t{2.0, 0, 0, 0};
        body.getTargetPosition(id, t.x, t.y, t.z);
        std::array<double, 3> n;
        body.getTargetNormal(id, n[0], n[1], n[2]);
        t.normal = n;
        t.angle = 160.0;
        targets.push_back(t);
        tids.push_back(id);
    }
    devices->coder(7).data =
        testsupport::probeRecord("probe", targets, {0.0, 0.6, -0.8}, 1500, 11, tids);
    probe.onButton(7, probetest::buttonsUp(), probetest::clicked());
    devices->coder(7).answerChecksum(true);
    devices->coder(7).answerAll(true);
    probe.setTipId(probe.getTipDb()->insertTip("straight tip", 2.0, false));
    const double towards[3] = {0, 0, 1};
    ProbeTipCalib calib(tipInProbe, towards);
    probe.setTipCalib(calib);
}

// The same with the tip at (1, 2, -60) and a handler of its own; the tip
// database lies in `folder`.
inline boost::shared_ptr<RBProbe> probeModel(const Rb::Stiffset& body, const std::string& folder,
                                             boost::shared_ptr<probetest::ScriptedDevices> devices)
{
    auto probe = boost::make_shared<RBProbe>();
    const double at[3] = {1.0, 2.0, -60.0};
    identifyWithStraightTip(*probe, body, folder, devices,
                            boost::make_shared<probetest::RecordingHandler>(), at);
    return probe;
}

// The measurement module on the engine of a synthetic head, reset, its
// measured points going out through `coder`.
template <class Engine = OmbrelDetection>
struct MeasureModule {
    MeasureModule(const Rb::Stiffset& body, const std::string& folder,
                  boost::shared_ptr<GearHub> hub)
        : probe(probeModel(body, folder, devices))
    {
        probeSettings._probeRmsThreshold = 0.5;
        probeSettings._nProbeViewAngleThreshold = 40;
        module = boost::make_shared<oapm::Detector>(hub, head.engine, head.volume, coder, names, db,
                                                    probeSettings, rfSettings);
        module->setTargetCS(boost::make_shared<RBCoordSystem>());
        module->setProbe(probe);
        module->reset();
    }
    ~MeasureModule()
    {
        module->stopLogger();
        module->clearCB(true);
    }
    MeasureModule(const MeasureModule&) = delete;
    MeasureModule& operator=(const MeasureModule&) = delete;

    detectionhead::Head<Engine> head;
    boost::shared_ptr<probetest::ScriptedDevices> devices =
        boost::make_shared<probetest::ScriptedDevices>();
    boost::shared_ptr<RBProbe> probe;
    boost::shared_ptr<oisa::DetectorForUDoorCoder> coder =
        boost::make_shared<oisa::DetectorForUDoorCoder>();
    std::set<std::string> names;
    boost::shared_ptr<StiffsetDB> db;
    ProbeDetectorSettings probeSettings;
    RFDetectorSettings rfSettings;
    boost::shared_ptr<oapm::Detector> module;
};

}  // namespace probescene
