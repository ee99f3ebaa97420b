/*
 * Determines the reference transformation between the two cameras of the stereo head and the
 * reference 3D coordinates of the targets. compute_tx first fits the poses one at a time, with a
 * resection per camera and then a joint fit, to find outliers and bad poses and to sort good poses
 * into distance classes. It then fits one pose per class together at the stereo temperature,
 * leaving the result in sensor_ and the chosen poses in stereotx_poseids_. compute_ref_xyz reads
 * both, so it has to run afterwards. A local bundle container carries data between the helpers,
 * while impl_ holds the detections both methods share.
 */
#include <log4cplus/loggingmacros.h>

#include <boost/multi_index/composite_key.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>
#include <cmath>
#include <iomanip>
#include <list>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "bundle/adjustpilot/ResectionServer.h"
#include "bundle/adjustpilot/StereoTxCalibCtrl.h"
#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/StereoTCompensationDriver.h"
#include "correction/temperature/TempCompXYZ.h"
#include "correction/temperature/ThermoKitError.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/LMSolver.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/Point3DProj.h"

namespace ttool {

namespace detail {
// Returns the stream so that output can continue after the call, as the debug message in
// compute_tx does.
std::ostream& printVector(std::ostream& os, const Vector& v);
std::ostream& printStatus(std::ostream& os, const OpStatus& s);
}  // namespace detail

namespace {

namespace mi = boost::multi_index;

// One row per pose whose own stereo fit was accepted: the mean temperature of the two cameras, the
// pose id and the distance class derived in compute_tx.
struct WorldTx {
    double temperature;
    std::string pose_id;
    unsigned key;
};
struct by_temp {};
struct by_wpose {};
struct by_key {};
// Orders rows by class and then by temperature, so the poses of one class at one exact temperature
// come from a single equal_range.
struct by_key_temp {};
using WorldTxTable = mi::multi_index_container<
    WorldTx,
    mi::indexed_by<
        mi::ordered_non_unique<mi::tag<by_temp>,
                               mi::member<WorldTx, double, &WorldTx::temperature>>,
        mi::ordered_non_unique<mi::tag<by_wpose>,
                               mi::member<WorldTx, std::string, &WorldTx::pose_id>>,
        mi::ordered_non_unique<mi::tag<by_key>, mi::member<WorldTx, unsigned, &WorldTx::key>>,
        mi::ordered_non_unique<
            mi::tag<by_key_temp>,
            mi::composite_key<WorldTx, mi::member<WorldTx, unsigned, &WorldTx::key>,
                              mi::member<WorldTx, double, &WorldTx::temperature>>>>>;

using Triple = std::tuple<std::string, std::string, std::string>;

// The correction dereferences both meshes together, so one alone is not enough. Presence is tested
// before initialisation, otherwise an absent mesh would be dereferenced here.
bool meshesLoaded(const CamModel& cam)
{
    return cam.mesh_u() && cam.mesh_v() && cam.mesh_u()->isRegularMeshInitialized() &&
           cam.mesh_v()->isRegularMeshInitialized();
}

// Estimates the pose of a single camera from the 3D points and its 2D observations, and writes it
// into the frame transformation. The frame and its observations must already be in the container;
// resection_pose sees to that. The status holds data count, outlier count, RMS before and RMS
// after, in that order.
OpStatus resect_camera(bdl::Container& c, const std::string& sensorId, const std::string& camId,
                       const std::string& pose, vis::LightMode mode)
{
    bctrl::ResectionServer server;
    server.setCamera0(c.getCamera(camId, sensorId)->getParams(mode), mode);
    bdl::ParamsColl objects;
    c.getObject3DColl(objects);
    // All points of the container are offered, including those this camera did not detect in the
    // pose. The object id links them to the 2D points added below.
    for (bdl::Parameter* o : objects) server.addPoint3D(o->getId(), o->getParams()(0, 3));
    bdl::FrameTx* frame = c.getFrameTx(pose, camId, sensorId);
    bdl::ParamsColl obs;
    c.getObservation(frame, obs);
    for (bdl::Parameter* p : obs) {
        auto* o = static_cast<bdl::Observation*>(p);
        server.addPoint2DCam0(o->getObject3D()->getId(), o->getParams()(0, 2), o->getLightMode());
    }
    // compute_tx does not catch this, so a pose whose resection fails ends the whole computation
    // instead of being counted as a bad pose.
    if (!server.computePose()) throw std::runtime_error("Resection failed");
    frame->setMatrixTH(server.getEstimPose());
    return OpStatus(server.getNbData(), server.getNbOutliers(), server.getRmsBefore(),
                    server.getRmsAfter());
}

// Puts one pose into the container and gives it starting values: detections become observations,
// then each camera is resected by itself. Range is a pair of iterators over detections, r0 for
// camera 0 and r1 for camera 1. calibrate_stereotx starts from the camera poses found here.
template <class Range>
void resection_pose(const Range& r0, const Range& r1, const Sensor& sensor, const std::string& pose,
                    bdl::Container& c)
{
    const std::string sid = sensor.id();
    c.createSensorTx(pose, sid);
    c.createFrameTx(pose, sensor.cam_0().camid(), sid);
    c.createFrameTx(pose, sensor.cam_1().camid(), sid);
    Matrix cov(2, 2, Matrix::IDENTITY);
    // A variance of 0.0001 means a standard deviation of 0.01 in u and in v, with no correlation
    // between them.
    cov *= 0.0001;
    for (const Range* r : {&r0, &r1})
        for (auto it = r->first; it != r->second; ++it) {
            // Local copies, so the stored detection keeps its measured position. detail::intersect
            // relies on that, as it removes the mesh correction itself.
            double u = it->u, v = it->v;
            // An id other than camera 0's is taken as camera 1, which holds because the callers
            // select the ranges by these two ids.
            const CamModel& cam =
                it->cam_id == sensor.cam_0().camid() ? sensor.cam_0() : sensor.cam_1();
            if (meshesLoaded(cam)) rc::removeCorrection(u, v, *cam.mesh_u(), *cam.mesh_v(), 0, 0);
            bdl::Observation* o =
                c.createObservation(pose, it->cam_id, sid, "Point3D", it->point_id);
            Vector uv(2);
            uv[0] = u;
            uv[1] = v;
            o->setParams(uv);
            o->setLightMode(it->mode);
            o->setCovMatrix(cov);
        }
    std::ostringstream s0, s1;
    const OpStatus a = resect_camera(c, sid, sensor.cam_0().camid(), pose, sensor.cam_0().mode());
    detail::printStatus(s0, a);
    LOG4CPLUS_INFO(g_thermoKitLogger,
                   "Camera#0 Resection for pose id: " << pose << " -> Status: " << s0.str());
    const OpStatus b = resect_camera(c, sid, sensor.cam_1().camid(), pose, sensor.cam_1().mode());
    detail::printStatus(s1, b);
    LOG4CPLUS_INFO(g_thermoKitLogger,
                   "Camera#1 Resection for pose id: " << pose << " -> Status: " << s1.str());
}

// Refines the camera-to-camera transformation over the sensor poses currently in the container, be
// it one or several. Outliers are appended to pairs as point id and camera id; the pose id is not
// included, so the caller must know it.
OpStatus calibrate_stereotx(bdl::Container& c, const Sensor& sensor,
                            std::list<std::pair<std::string, std::string>>& pairs)
{
    const std::string sid = sensor.id();
    bdl::RigidTx* rigid = c.getRigidTx(sensor.cam_1().camid(), sid);
    bdl::ParamsColl sensorTxs;
    c.getSensorTx(sid, sensorTxs);
    for (bdl::Parameter* p : sensorTxs) {
        auto* s = static_cast<bdl::SensorTx*>(p);
        const bdl::FrameTx* f0 = c.getFrameTx(s->getId(), sensor.cam_0().camid(), sid);
        const bdl::FrameTx* f1 = c.getFrameTx(s->getId(), sensor.cam_1().camid(), sid);
        // The sensor frame coincides with that of camera 0. With camera poses F0 and F1, the rigid
        // transformation is F1 * F0^-1, so that rigid * F0 gives F1 again.
        s->setMatrixTH(f0->getMatrixTH());
        MatrixTH inv = s->getMatrixTH();
        inv.invert();
        // Each pass overwrites the previous value, so with several poses the last one supplies the
        // starting point of the fit.
        rigid->setMatrixTH(MatrixTH(f1->getMatrixTH() * inv));
    }
    bdl::ParamsColl observations;
    c.getObservationColl(observations);
    bctrl::StereoTxCalibCtrl ctrl;
    ctrl.setDataColl(observations, sensorTxs, rigid);
    ctrl.solve();
    // A non-zero end flag alone is tolerated; it becomes an error only when flag 0 of the rigid
    // transformation is unset as well.
    if (ctrl.getLMSolver().getEndFlag() != 0 && !rigid->getFlag(0))
        throw std::runtime_error("Resection failed");
    for (bdl::Parameter* p : observations) {
        auto* o = static_cast<bdl::Observation*>(p);
        // A fit that gives up on a transformation leaves observations
        // unusable: they took no part and are no outliers.
        if (o->getBoolUsable() && o->getBoolOutlier())
            pairs.emplace_back(o->getObject3D()->getId(), o->getCamera()->getId());
    }
    const bdl::MdlColl& models = ctrl.getCostFun().getDataSet().getMdlColl();
    return OpStatus(ctrl.getCostFun().getNbEquations(), bdl::countNbWithFlag(models, 2, true),
                    ctrl.getLMSolver().getRMSBefore(), ctrl.getLMSolver().getRMSAfter());
}

// calibrate_stereotx works on all transformations of the sensor found in the container, so
// compute_tx calls this before adding the poses of the next fit.
void removeSensorTxs(bdl::Container& c, const std::string& sid)
{
    bdl::ParamsColl sensorTxs;
    c.getSensorTx(sid, sensorTxs);
    for (bdl::Parameter* p : sensorTxs) c.remove(p);
}

}  // namespace

// Needs the stereo temperature to be set, which initialize_ref_temp() ensures. Detections of
// accepted poses receive a worldtx_key; outliers, badly fitted poses and poses seen by one camera
// are erased from the database. Throws on too many bad poses, on a class without a pose at the
// stereo temperature, or on a poor final fit.
void StereoTCompensationDriver::compute_tx()
{
    const std::string sid = sensor_.id();
    const std::string cam0 = sensor_.cam_0().camid(), cam1 = sensor_.cam_1().camid();
    bdl::Container c;
    c.createCameraAndRigidTx(cam0, sid)->setParams(sensor_.cam_0().mode(),
                                                   sensor_.cam_0().params());
    c.createCameraAndRigidTx(cam1, sid)->setParams(sensor_.cam_1().mode(),
                                                   sensor_.cam_1().params());
    for (const auto& r : impl_->ref_points) {
        Vector p(4);
        p[0] = r.second.get<0>();
        p[1] = r.second.get<1>();
        p[2] = r.second.get<2>();
        p[3] = 1.0;
        bdl::Object3D* o = c.createObject3D("Point3D", r.first);
        o->setParams(p);
        // The reference coordinates are held fixed, which ties the estimated poses to the frame of
        // the targets.
        o->setEstimFlags(false);
    }
    auto& poseCam = impl_->detections.get<detail::by_pose_cam>();
    auto& byId = impl_->detections.get<detail::by_id>();
    WorldTxTable table;
    // Detections to erase, as point, pose and camera id. Erasing waits until the loop has ended,
    // because the loop holds iterators into the detections. No triple may be listed twice: the
    // second lookup would fail and throw.
    std::list<Triple> outliers;
    unsigned bad = 0, poses = 0;
    for (const std::string& pose : pose_ids()) {
        removeSensorTxs(c, sid);
        const auto r0 = poseCam.equal_range(boost::make_tuple(pose, cam0));
        const auto r1 = poseCam.equal_range(boost::make_tuple(pose, cam1));
        auto appendAll = [&](const decltype(r0)& r) {
            for (auto it = r.first; it != r.second; ++it)
                outliers.emplace_back(it->point_id, it->pose_id, it->cam_id);
        };
        // Poses seen by only one camera are counted here too. They lose their detections but do
        // not count as bad, since there was no fit to judge.
        ++poses;
        if (r0.first == r0.second) {
            appendAll(r1);
            continue;
        }
        if (r1.first == r1.second) {
            appendAll(r0);
            continue;
        }
        resection_pose(r0, r1, sensor_, pose, c);
        std::list<std::pair<std::string, std::string>> pairs;
        const OpStatus s = calibrate_stereotx(c, sensor_, pairs);
        std::ostringstream st;
        detail::printStatus(st, s);
        LOG4CPLUS_INFO(g_thermoKitLogger,
                       "StereoTx Calibration for pose id: " << pose << " -> Status: " << st.str());
        // Index 3 is the RMS after the fit. The whole pose is dropped, so its single outliers in
        // pairs are not added as well, which would list them twice.
        if (s.get<3>() > 0.1) {
            ++bad;
            appendAll(r0);
            appendAll(r1);
            continue;
        }
        for (const auto& p : pairs) outliers.emplace_back(p.first, pose, p.second);
        const Vector T = c.getRigidTx(cam1, sid)->getParams(bdl::RigidTx::RigidParams);
        MatrixTH central;
        vis::cam0ToCentralRef(MatrixTH(T[0], T[1], T[2], T[3], T[4], T[5]), central);
        MatrixTH inv = central;
        inv.invert();
        // The estimated sensor pose refers to camera 0; multiplying by the inverse of central
        // refers it to the central frame, from which the distance class is taken.
        const MatrixTH W(inv * c.getSensorTx(pose, sid)->getMatrixTH());
        const Euler e = W.getEuler();
        const Vector pos = W.getVectorPos();
        Vector w(6);
        w[0] = e[0];
        w[1] = e[1];
        w[2] = e[2];
        for (int i = 0; i < 3; ++i) w[3 + i] = pos[i];
        std::ostringstream rounded;
        // Rounds the norm of w to the nearest ten by printing a tenth of it without decimals.
        // Norms of 846 and 853 print as 85 both times and share the key 850, so poses with
        // slightly different norms fall into one class.
        rounded << std::fixed << std::setprecision(0) << w.length() * 0.1;
        const unsigned key = 10u * static_cast<unsigned>(std::stoul(rounded.str()));
        // The first detection of each camera stands for the whole pose, which relies on one camera
        // having one temperature per pose. Temperatures of 20 and 21 give 20.5.
        const double temperature = (r1.first->temp + r0.first->temp) / 2;
        table.insert(WorldTx{temperature, pose, key});
        std::vector<Triple> ids;
        for (const auto* r : {&r0, &r1})
            for (auto it = r->first; it != r->second; ++it)
                ids.emplace_back(it->point_id, it->pose_id, it->cam_id);
        // The lookup succeeds because nothing has been erased since the ranges were read.
        for (const auto& id : ids) {
            const auto it =
                byId.find(boost::make_tuple(std::get<0>(id), std::get<1>(id), std::get<2>(id)));
            impl_->modify(byId, it, [key](Detection& d) { d.worldtx_key = key; });
        }
        if (g_thermoKitLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) {
            std::ostringstream os;
            os << "StereoTx & Central Ref To Object transformations for pose id:" << pose
               << "\n\tEstimated StereoTx               = ";
            detail::printVector(os, T) << "\n\tEstimated Central Ref To Object  = ";
            detail::printVector(os, w);
            LOG4CPLUS_DEBUG(g_thermoKitLogger, os.str());
        }
    }
    // With 20 poses, 2 bad ones give 10% and pass, while 3 give 15% and throw. Without poses the
    // ratio is 0, which avoids a division by zero.
    const double ratio = poses ? bad * 100.0 / poses : 0.0;
    if (ratio > 10) {
        LOG4CPLUS_ERROR(g_thermoKitLogger,
                        "Too many bad poses, check your data (bad poses = " << ratio << "%)");
        throw std::runtime_error("Too many bad poses");
    }
    std::vector<unsigned> keys;
    const auto& byKey = table.get<by_key>();
    // Jumps from each key to the next greater one, so rows with 800, 800 and 850 yield 800 and
    // 850.
    for (auto it = byKey.begin(); it != byKey.end(); it = byKey.upper_bound(it->key))
        keys.push_back(it->key);
    {
        std::ostringstream os;
        os << "WorldTx distances:";
        for (unsigned k : keys) os << k << " ";
        LOG4CPLUS_INFO(g_thermoKitLogger, os.str());
    }
    LOG4CPLUS_INFO(g_thermoKitLogger, "Erasing stereotx outlier points# " << outliers.size());
    for (const auto& t : outliers) {
        const auto it =
            byId.find(boost::make_tuple(std::get<0>(t), std::get<1>(t), std::get<2>(t)));
        if (it == byId.end()) {
            LOG4CPLUS_ERROR(g_thermoKitLogger, "Can't erase stereotx outlier point("
                                                   << std::get<0>(t) << " " << std::get<1>(t) << " "
                                                   << std::get<2>(t) << ")");
            throw std::runtime_error("Can't erase stereotx outlier point");
        }
        byId.erase(it);
    }
    // The last pose of the loop may still be in the container and would otherwise join the
    // reference fit.
    removeSensorTxs(c, sid);
    const double tStar = *sensor_.stereotx_temp();
    const auto& byKeyTemp = table.get<by_key_temp>();
    for (unsigned k : keys) {
        // The temperature has to match exactly as a double, and each class needs such a pose. If
        // several match, the first is taken.
        const auto r = byKeyTemp.equal_range(boost::make_tuple(k, tStar));
        if (r.first == r.second)
            throw std::runtime_error("Can't find compatible pose for the stereo temperature");
        const std::string pStar = r.first->pose_id;
        stereotx_poseids_.emplace(k, pStar);
        // The ranges are read again because outliers have been erased since the first pass. The
        // reference poses gather in one container, so the fit below yields a single transformation
        // for all of them.
        const auto r0 = poseCam.equal_range(boost::make_tuple(pStar, cam0));
        const auto r1 = poseCam.equal_range(boost::make_tuple(pStar, cam1));
        resection_pose(r0, r1, sensor_, pStar, c);
    }
    std::list<std::pair<std::string, std::string>> pairs;
    const OpStatus s = calibrate_stereotx(c, sensor_, pairs);
    // Stored before the threshold check, so the status is kept even when the fit is rejected.
    impl_->states[op_stereotx] = s;
    std::ostringstream st;
    detail::printStatus(st, s);
    LOG4CPLUS_INFO(g_thermoKitLogger,
                   "Ref. StereoTx for temperature: " << tStar << " -> Status: " << st.str());
    if (s.get<3>() > 0.1) throw std::runtime_error("Reference StereoTx residuals too high");
    sensor_.stereotx(c.getRigidTx(cam1, sid)->getParams(bdl::RigidTx::RigidParams));
    LOG4CPLUS_INFO(g_thermoKitLogger, "Reference StereoTx Temperature: " << tStar);
    std::ostringstream ids;
    ids << "Reference StereoTx PoseId: ";
    for (const auto& e : stereotx_poseids_) ids << e.second << " ";
    LOG4CPLUS_INFO(g_thermoKitLogger, ids.str());
    std::ostringstream value;
    value << "Reference StereoTx Value : ";
    detail::printVector(value, *sensor_.stereotx());
    LOG4CPLUS_INFO(g_thermoKitLogger, value.str());
}

// Intersects each target once per distance class, in the reference pose, and gives the result to
// the detections of that target in the class, whatever their temperature.
// suppress_unmatched_detections must have run, so that each camera 0 detection has its partner.
void StereoTCompensationDriver::compute_ref_xyz()
{
    const std::string cam0 = sensor_.cam_0().camid(), cam1 = sensor_.cam_1().camid();
    auto& poseCam = impl_->detections.get<detail::by_pose_cam>();
    auto& keyPoint = impl_->detections.get<detail::by_key_point>();
    for (const auto& e : stereotx_poseids_) {
        const unsigned k = e.first;
        const auto r = poseCam.equal_range(boost::make_tuple(e.second, cam0));
        std::vector<std::string> targets;
        for (auto it = r.first; it != r.second; ++it) targets.push_back(it->point_id);
        for (const std::string& target : targets) {
            const Detection& d = impl_->at(target, e.second, cam0);
            const Detection& t = impl_->at(target, e.second, cam1);
            // Both detections must belong to class k, otherwise the coordinates would be assigned
            // to the wrong class.
            if (d.worldtx_key != k || t.worldtx_key != k)
                throw std::runtime_error("Invalid detection or WorldTx key");
            const Vector xyz = detail::intersect(d, t, sensor_, Vector(9)).get<0>();
            const auto range = keyPoint.equal_range(boost::make_tuple(k, target));
            // Pointers are collected before the first modify, so the walk over the range is
            // finished when elements start to change.
            std::vector<const Detection*> members;
            for (auto it = range.first; it != range.second; ++it) members.push_back(&*it);
            for (const Detection* m : members)
                impl_->modify(keyPoint, keyPoint.iterator_to(*m),
                              [&](Detection& x) { x.ref_xyz = xyz; });
        }
    }
}

}  // namespace ttool
