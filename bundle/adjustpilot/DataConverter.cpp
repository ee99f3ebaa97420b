/*
 * Moves cameras, sensors and poses between a bundle container and the vision library's files.
 * Saving a sensor looks up its parts first, widens each camera from 20 to 30 values by fitting
 * inverse distortion, and writes the file last. Restoring goes the other way and drops the fitted
 * values again. Poses are copied as they are, but restoring one also builds its frame
 * transformations, so the sensor's cameras must already be in the container or no frame is
 * created.
 */
#include "bundle/adjustpilot/DataConverter.h"

#include <cmath>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/LMMinPack.h"
#include "vision/sightkit/CFInvDist.h"
#include "vision/sightkit/Serializer.h"

namespace bctrl {

namespace {

constexpr int kNbFitPoints = 1000;

// Least-squares fit of the five inverse-distortion coefficients of one light
// mode over random image points, started from K1, K2, K3, P1, P2. A fit that
// fails (improper input, non-finite result) raises.
void fitInvDisto(const Vector& camParams, Vector& invDisto)
{
    if (invDisto.getSize() != 5) BCTRL_THROW("Invalid vector size");
    vis::CFInvDist costFun;
    costFun.setCamParams(camParams);
    // Two values, u and v, for each point: 2000 entries per vector.
    Vector distorted(2 * kNbFitPoints), undistorted(2 * kNbFitPoints);
    costFun.genRandData(distorted, undistorted);
    costFun.init(distorted, undistorted);
    LMMinPack solver;
    solver.setCostFun(&costFun);
    solver.setInitVecSol(camParams(5, 5));
    solver.solve();
    const Vector& x = solver.getVecSol();
    // Tested apart from the end flag, so that a NaN or infinite RMS or coefficient is refused even
    // when the solver ends with a flag other than 2.
    bool finite = std::isfinite(solver.getRMSAfter());
    for (int i = 0; i < x.getSize(); ++i) finite = finite && std::isfinite(x[i]);
    if (solver.getEndFlag() == LMSolver::EndFlag(2) || !finite)
        BCTRL_THROW("Inverse distortion fit failed");
    // Assigned only after the checks, so a failed fit leaves the caller's vector as it was.
    invDisto = x;
}

}  // namespace

void camParamsToBdl(const Vector& vtCamParams, Vector& bdlCamParams)
{
    if (bdlCamParams.getSize() != 20 || vtCamParams.getSize() != 30)
        BCTRL_THROW("Invalid vector size");
    // Entries 0-9 come from 0-9 and entries 10-19 from 15-24. The inverse coefficients at 10-14
    // and 25-29 are dropped; camParamsToVT can fit them again.
    bdlCamParams(0, vtCamParams(0, 10));
    bdlCamParams(10, vtCamParams(15, 10));
}

void camParamsToVT(const Vector& bdlCamParams, Vector& vtCamParams)
{
    if (bdlCamParams.getSize() != 20 || vtCamParams.getSize() != 30)
        BCTRL_THROW("Invalid vector size");
    const Vector mode0 = bdlCamParams(0, 10), mode1 = bdlCamParams(10, 10);
    Vector inv0(5), inv1(5);
    // Both fits run before the first write, so vtCamParams is unchanged if either of them raises.
    fitInvDisto(mode0, inv0);
    fitInvDisto(mode1, inv1);
    vtCamParams(0, mode0);
    vtCamParams(10, inv0);
    vtCamParams(15, mode1);
    vtCamParams(25, inv1);
}

void saveSensor(const bdl::Container& container, const std::string& sensorId,
                const std::string& fileName)
{
    // The three lookups and both conversions come before the file is written, so a missing part or
    // a failed fit raises without touching the file.
    const bdl::Camera* cam0 = container.getCamera("0", sensorId);
    if (!cam0) BCTRL_THROW("Can't find camera 0 for sensor " + sensorId);
    const bdl::Camera* cam1 = container.getCamera("1", sensorId);
    if (!cam1) BCTRL_THROW("Can't find camera 1 for sensor " + sensorId);
    const bdl::RigidTx* rigid = container.getRigidTx("1", sensorId);
    if (!rigid) BCTRL_THROW("Can't find rigidTx of camera 1 for sensor " + sensorId);
    Vector vt0(30), vt1(30);
    camParamsToVT(cam0->getParams(), vt0);
    camParamsToVT(cam1->getParams(), vt1);
    vis::saveSensor(fileName, sensorId, vt0, vt1, rigid->getParams());
}

void restoreSensor(const std::string& fileName, bdl::Container& container)
{
    std::string sensorId;
    Vector vt0, vt1, rigidParams;
    vis::restoreSensor(fileName, sensorId, vt0, vt1, rigidParams);
    Vector bdl0(20), bdl1(20);
    // A file vector that does not hold 30 values raises here, before the container is changed.
    camParamsToBdl(vt0, bdl0);
    camParamsToBdl(vt1, bdl1);
    bdl::Camera* cam0 = container.createCameraAndRigidTx("0", sensorId);
    bdl::Camera* cam1 = container.createCameraAndRigidTx("1", sensorId);
    bdl::RigidTx* rigid = container.getRigidTx("1", sensorId);
    cam0->setParams(bdl0);
    cam1->setParams(bdl1);
    rigid->setParams(rigidParams);
}

void savePose(const bdl::Container& container, const std::string& poseId,
              const std::string& sensorId, const std::string& fileName)
{
    const bdl::SensorTx* pose = container.getSensorTx(poseId, sensorId);
    if (!pose) BCTRL_THROW("Can't find sensorTx " + poseId + " for sensor " + sensorId);
    vis::savePose(fileName, poseId, sensorId, pose->getParams());
}

void restorePose(const std::string& fileName, bdl::Container& container)
{
    std::string poseId, sensorId;
    Vector params;
    vis::restorePose(fileName, poseId, sensorId, params);
    // The frames updated below depend on this pose, so its values are set first.
    container.createSensorTx(poseId, sensorId)->setParams(params);
    bdl::ParamsColl cameras;
    container.getCamera(sensorId, cameras);
    for (const bdl::Parameter* p : cameras) {
        const auto* camera = static_cast<const bdl::Camera*>(p);
        // A frame combines the pose with the camera's rigid transformation and cannot be computed
        // without it.
        if (!camera->getRigidTx()) BCTRL_THROW("Invalid link from camera to rigidTx");
        container.createFrameTx(poseId, camera->getId(), sensorId)->updateParams();
    }
}

}  // namespace bctrl
