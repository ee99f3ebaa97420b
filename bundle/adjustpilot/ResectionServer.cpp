/*
 * Collects cameras, known 3D points and their image points in a container and computes the sensor
 * pose from them in two passes. The linear pass needs no starting value and writes a first pose
 * into the container, and the non-linear pass refines it with a mono or stereo controller,
 * depending on which cameras have image points. Camera parameters, and for camera 1 the rigid
 * transformation, must be set before image points are added. A state variable guards the results:
 * changes to the data invalidate them, and the getters raise until computePose has succeeded
 * again.
 */
#include "bundle/adjustpilot/ResectionServer.h"
#include "bundle/adjustsolve/CFBundle.h"

#include <log4cplus/logger.h>

#include <iomanip>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/MonoResectionCtrl.h"
#include "bundle/adjustpilot/StereoResectionCtrl.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "bundle/adjuststore/VariableSet.h"
#include "library/processing/math/LMSolver.h"

namespace bctrl {

namespace {

// LResection addresses the same sensor and pose by the literal "0", so these ids cannot be changed
// here alone.
const std::string kSensor = "0";
const std::string kPose = "0";

void logRecord(log4cplus::LogLevel level, const std::string& text)
{
    if (g_AdjustPilotLogger.isEnabledFor(level)) g_AdjustPilotLogger.forcedLog(level, text);
}

// Every object of the server's container: observations, 3D objects, then the
// cameras, rigid transformations, poses and frames of its sensor.
std::vector<bdl::Parameter*> heldObjects(const bdl::Container& container)
{
    std::vector<bdl::Parameter*> out;
    bdl::ParamsColl list;
    container.getObservationColl(list);
    out.insert(out.end(), list.begin(), list.end());
    container.getObject3DColl(list);
    out.insert(out.end(), list.begin(), list.end());
    container.getCamera(kSensor, list);
    for (bdl::Parameter* camera : list) {
        out.push_back(camera);
        if (bdl::RigidTx* rigid = container.getRigidTx(camera->getId(), kSensor))
            out.push_back(rigid);
    }
    // Needs its own list, because the shared one is refilled for the frames of each pose inside
    // the loop.
    bdl::ParamsColl poses;
    container.getSensorTx(kSensor, poses);
    for (bdl::Parameter* pose : poses) {
        out.push_back(pose);
        container.getFrameTx(static_cast<const bdl::SensorTx*>(pose), list);
        out.insert(out.end(), list.begin(), list.end());
    }
    return out;
}

}  // namespace

// Values of the held objects, keyed by their addresses. An entry is therefore meaningful only
// while its object stays in the container.
struct ResectionServer::KeptState {
    struct Entry {
        Vector params;
        Matrix cov;
        std::vector<bool> flags;
        // Filled only for objects that are a VariableSet and left empty for the others.
        std::vector<bool> estimFlags;
    };
    std::unordered_map<bdl::Parameter*, Entry> entries;
};

ResectionServer::ResectionServer() = default;

// Defined below KeptState, because deleting it through the unique_ptr needs the complete type.
ResectionServer::~ResectionServer() = default;

void ResectionServer::setCamera(const std::string& camId, const Vector& params, vis::LightMode mode)
{
    bdl::Camera* camera = _container.getCamera(camId, kSensor);
    // The first light mode set for a camera creates it; setting the second one reuses the same
    // camera.
    if (!camera) camera = _container.createCameraAndRigidTx(camId, kSensor);
    camera->setParams(mode, params);
}

void ResectionServer::setCamera0(const Vector& params, vis::LightMode mode)
{
    setCamera("0", params, mode);
    (mode != 0 ? _bVisibleCam0 : _bIRCam0) = true;
    // A result computed with the old parameters no longer applies, so the getters raise until the
    // next computePose.
    _state = NoResult;
}

void ResectionServer::setCamera1(const Vector& params, vis::LightMode mode)
{
    setCamera("1", params, mode);
    (mode != 0 ? _bVisibleCam1 : _bIRCam1) = true;
    _state = NoResult;
}

void ResectionServer::setRigidTx(const Vector& params)
{
    // Allows the placement to be given before camera 1's parameters. The camera's light mode flags
    // stay false, so addPoint2DCam1 still raises until setCamera1 is called.
    if (!_container.getCamera("1", kSensor)) _container.createCameraAndRigidTx("1", kSensor);
    _container.getRigidTx("1", kSensor)->setParams(bdl::RigidTx::RigidParams, params);
    _bRigidTx = true;
    _state = NoResult;
}

void ResectionServer::addPoint3D(const std::string& id, const Vector& point)
{
    if (point.getSize() != 3) BCTRL_THROW("Invalid point3D vector size");
    Vector values(4);
    values[0] = point[0];
    values[1] = point[1];
    values[2] = point[2];
    // Objects are stored as homogeneous points; the linear pass uses the first three values as
    // they stand, which requires a 1 here.
    values[3] = 1.0;
    _container.createObject3D("Point3D", id)->setParams(values);
    _state = NoResult;
}

void ResectionServer::addPoint2DCam0(const std::string& id, const Vector& point,
                                     vis::LightMode mode)
{
    if (mode != 0 && !_bVisibleCam0) BCTRL_THROW("Set Visible camera 0 params before use");
    if (mode == 0 && !_bIRCam0) BCTRL_THROW("Set IR camera 0 params before use");
    addPoint2D("0", id, point, mode);
}

void ResectionServer::addPoint2DCam1(const std::string& id, const Vector& point,
                                     vis::LightMode mode)
{
    if (mode != 0 && !_bVisibleCam1) BCTRL_THROW("Set Visible camera 1 params before use");
    if (mode == 0 && !_bIRCam1) BCTRL_THROW("Set IR camera 1 params before use");
    // Camera 1 is placed relative to camera 0, so its points are of no use for the sensor pose
    // without this transformation.
    if (!_bRigidTx) BCTRL_THROW("Set rigidTx params before use");
    addPoint2D("1", id, point, mode);
}

void ResectionServer::addPoint2D(const std::string& camId, const std::string& id,
                                 const Vector& point, vis::LightMode mode)
{
    // Pose and frame are created with the first image point of a camera. A camera that was set but
    // has no points thus has no frame, and nonLinearEstimation uses this to choose between mono
    // and stereo.
    if (!_container.getSensorTx(kPose, kSensor)) _container.createSensorTx(kPose, kSensor);
    if (!_container.getFrameTx(kPose, camId, kSensor))
        _container.createFrameTx(kPose, camId, kSensor);
    bdl::Observation* obs = _container.createObservation(kPose, camId, kSensor, "Point3D", id);
    obs->setParams(point);
    obs->setLightMode(mode);
    _state = NoResult;
}

void ResectionServer::clearObs()
{
    // Cameras, rigid transformation and 3D points are left in place, so new image points can be
    // added straight away; addPoint2D then creates a new pose.
    if (bdl::SensorTx* pose = _container.getSensorTx(kPose, kSensor)) _container.remove(pose);
    _state = NoResult;
}

// Takes a snapshot that replaces any earlier one. The kept objects must stay in the container
// until restoreState, which puts back values but does not recreate removed objects.
void ResectionServer::keepState()
{
    auto kept = std::make_unique<KeptState>();
    for (bdl::Parameter* p : heldObjects(_container)) {
        KeptState::Entry& entry = kept->entries[p];
        entry.params = p->getParams();
        entry.cov = p->getCovMatrix();
        entry.flags = p->getFlags();
        if (const auto* set = dynamic_cast<const bdl::VariableSet*>(p))
            entry.estimFlags = set->getEstimFlags();
    }
    _pKept = std::move(kept);
}

void ResectionServer::restoreState()
{
    if (!_pKept) return;
    // Moving the snapshot out makes it usable once: a second call without a new keepState does
    // nothing.
    const std::unique_ptr<KeptState> kept = std::move(_pKept);
    // Added observations go first, then added objects (whose observations
    // are gone already), then anything else added, one by one since removing
    // one may take others with it.
    bdl::ParamsColl list;
    _container.getObservationColl(list);
    for (bdl::Parameter* p : list)
        if (!kept->entries.count(p)) _container.remove(p);
    _container.getObject3DColl(list);
    for (bdl::Parameter* p : list)
        if (!kept->entries.count(p)) _container.remove(p);
    for (bool removed = true; removed;) {
        removed = false;
        // The list is built anew after each removal, since it may hold pointers to objects that
        // went along with the removed one.
        for (bdl::Parameter* p : heldObjects(_container))
            if (!kept->entries.count(p)) {
                _container.remove(p);
                removed = true;
                break;
            }
    }
    for (bdl::Parameter* p : heldObjects(_container)) {
        // The lookup cannot fail, because the loops above have left only objects that are in the
        // snapshot.
        const KeptState::Entry& entry = kept->entries.at(p);
        p->setParams(entry.params);
        p->setFlags(entry.flags);
        if (auto* set = dynamic_cast<bdl::VariableSet*>(p)) set->setEstimFlags(entry.estimFlags);
        // Observations derive weights from theirs: set again only when changed.
        if (!p->getCovMatrix().equals(entry.cov, 0.0)) p->setCovMatrix(entry.cov);
    }
    _state = NoResult;
}

void ResectionServer::clearAll()
{
    // The snapshot refers to objects by address, so it is dropped before the container gives them
    // up.
    _pKept.reset();
    _container.clear();
    _bIRCam0 = _bIRCam1 = _bVisibleCam0 = _bVisibleCam1 = _bRigidTx = false;
    _state = NoResult;
}

void ResectionServer::setParallaxThreshold(double threshold)
{
    // Acts on the next linear pass only; a result already computed stays valid.
    _linear.setParallaxThreshold(threshold);
}

double ResectionServer::getParallaxThreshold() const
{
    return _linear.getParallaxThreshold();
}

void ResectionServer::activateRobustEstimation(bool active)
{
    // Switches the robust variant of the linear pass alone and does not reach the non-linear
    // controllers.
    _linear.activateRobustEstimation(active);
}

bool ResectionServer::isRobustEstimationActive() const
{
    return _linear.isRobustEstimationActive();
}

bool ResectionServer::computePose()
{
    // Any early return leaves the state at Running, which checkResult refuses just like NoResult.
    _state = Running;
    logRecord(log4cplus::INFO_LOG_LEVEL, "Starting Resection Server...\n");
    // Has to come first, as the pose it writes is the starting value of the refinement.
    if (!_linear.computePose(_container)) {
        logRecord(log4cplus::WARN_LOG_LEVEL, "Resection Server : Linear Pass Failed\n\n");
        return false;
    }
    if (!nonLinearEstimation()) {
        logRecord(log4cplus::WARN_LOG_LEVEL, "Resection Server : Non Linear Pass Failed\n\n");
        return false;
    }
    _state = ResultValid;
    std::ostringstream data;
    data << std::left << std::setw(25) << "Nb data / outliers : " << _nNbData << " / "
         << _nNbOutliers;
    logRecord(log4cplus::INFO_LOG_LEVEL, data.str());
    std::ostringstream rms;
    rms << std::left << std::setw(25) << "Rms before / after : " << _dRmsBefore << " / "
        << _dRmsAfter;
    logRecord(log4cplus::INFO_LOG_LEVEL, rms.str());
    logRecord(log4cplus::INFO_LOG_LEVEL, "Resection Server Successful\n\n");
    return true;
}

bool ResectionServer::nonLinearEstimation()
{
    bdl::ParamsColl models;
    _container.getParamsColl("ObsPoint3D", models);
    bdl::SensorTx* pose = _container.getSensorTx(kPose, kSensor);
    bdl::FrameTx* frame0 = _container.getFrameTx(kPose, "0", kSensor);
    bdl::FrameTx* frame1 = _container.getFrameTx(kPose, "1", kSensor);
    // Without any image point there is neither pose nor frame, and so nothing to refine.
    if (!pose || (!frame0 && !frame1)) return false;

    if (!frame0 || !frame1) {
        _pCtrl.reset();
        auto ctrl = std::make_unique<MonoResectionCtrl>();
        // Ownership goes to the member, since the solver and cost function are read after this
        // block. The reference keeps the derived type, whose setDataColl is needed.
        MonoResectionCtrl& mono = *ctrl;
        _pCtrl = std::move(ctrl);
        bdl::FrameTx* frame = frame0 ? frame0 : frame1;
        // Brings the linear pose into the frame, which is the variable here; otherwise the run
        // would start from the frame's old values.
        frame->updateParams();
        mono.setDataColl(models, frame);
        mono.solve();
        // The refined camera pose back into a sensor pose.
        pose->setMatrixTH(MatrixTH(frame->getRigidTH().inverse() * frame->getMatrixTH()));
    } else {
        _pCtrl.reset();
        auto ctrl = std::make_unique<StereoResectionCtrl>();
        StereoResectionCtrl& stereo = *ctrl;
        _pCtrl = std::move(ctrl);
        // With two cameras the sensor pose itself is the variable, so no conversion is needed
        // afterwards.
        stereo.setDataColl(models, pose);
        stereo.solve();
    }

    const LMSolver& solver = _pCtrl->getLMSolver();
    // The pose in the container may have changed by now, but on this path the state does not
    // become ResultValid, so getEstimPose does not hand it out.
    if (solver.getEndFlag() != 0) return false;
    // The data count is the cost function's number of equations, while the outlier count covers
    // the models whose flag 2 is set.
    _nNbData = _pCtrl->getCostFun().getNbEquations();
    _nNbOutliers = bdl::countNbWithFlag(_pCtrl->getCostFun().getDataSet().getMdlColl(), 2, true);
    _dRmsBefore = solver.getRMSBefore();
    _dRmsAfter = solver.getRMSAfter();
    return true;
}

void ResectionServer::checkResult() const
{
    if (_state != ResultValid) BCTRL_THROW("Call computePose before use");
}

const MatrixTH& ResectionServer::getEstimPose() const
{
    checkResult();
    // Refers to the pose held by the container, so it should be copied if it is needed beyond
    // clearObs or clearAll.
    return _container.getSensorTx(kPose, kSensor)->getMatrixTH();
}

double ResectionServer::getRmsBefore() const
{
    checkResult();
    return _dRmsBefore;
}

double ResectionServer::getRmsAfter() const
{
    checkResult();
    return _dRmsAfter;
}

unsigned int ResectionServer::getNbData() const
{
    checkResult();
    return _nNbData;
}

unsigned int ResectionServer::getNbOutliers() const
{
    checkResult();
    return _nNbOutliers;
}

}  // namespace bctrl
