/*
 * Runs the calibration of the temperature model as a fixed chain of steps, and provides the
 * two-camera geometry used with it. The steps in run() hand data on through impl_->detections,
 * which they thin out and complete, and through the temperatures in temp_model_ and sensor_.
 * Reference temperatures come first because the temperature filter and compute_tx depend on them.
 * The matching and completeness filters follow compute_tx because it erases detections.
 * detail::intersect and detail::uv work on one pair of detections and need the sensor's stereo
 * transformation and temperature.
 */
#include "correction/temperature/StereoTCompensationDriver.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/CamModel.h"
#include "correction/temperature/TempCompXYZ.h"
#include "correction/temperature/ThermoKitError.h"

namespace ttool {

namespace {

// Through a text stream in fixed notation with 10 decimals.
double round10(double t)
{
    // The reference temperature is later looked up by exact equality, so noise beyond ten decimals
    // has to go: 20.00000000004 becomes 20.
    std::ostringstream out;
    out << std::fixed << std::setprecision(10) << t;
    if (!out) throw std::runtime_error("Bad double conversion");
    std::istringstream in(out.str());
    double r = 0.0;
    if (!(in >> r)) throw std::runtime_error("Bad double conversion");
    return r;
}

}  // namespace

StereoTCompensationDriver::StereoTCompensationDriver(const CamModel& cam0, const CamModel& cam1,
                                                     const TempModel& model)
    : sensor_(cam0, cam1), temp_model_(model), cov_(9, 9), impl_(new detail::Impl)
{
    // Creates the state entries of both operations, so they exist before the first run.
    reset();
}

// Defined where detail::Impl is a complete type, which unique_ptr needs in order to delete it.
StereoTCompensationDriver::~StereoTCompensationDriver() = default;

void StereoTCompensationDriver::ref_temp(double t)
{
    ref_temp_ = round10(t);
}

double StereoTCompensationDriver::ref_temp() const
{
    if (!ref_temp_) throw std::logic_error("Reference temperature must be set before use");
    return *ref_temp_;
}

void StereoTCompensationDriver::stereotx_temp(double t)
{
    sensor_.stereotx_temp(round10(t));
    // The reference poses belong to one stereo temperature. compute_tx fills the map with emplace,
    // which does not overwrite, so poses of the former temperature would otherwise stay.
    stereotx_poseids_.clear();
}

Vector StereoTCompensationDriver::temp_model_sig() const
{
    Vector s(9);
    // The diagonal holds the variances. Entry (i, i) of the 9 x 9 matrix sits at 10 * i, for
    // example at 20 for i = 2.
    for (int i = 0; i < 9; ++i) s[i] = std::sqrt(cov_.data()[9 * i + i]);
    return s;
}

// The steps erase from the detection database itself, so detections dropped in one run are gone
// for the next unless they are added again.
void StereoTCompensationDriver::run(bool optimise)
{
    if (!ref_temp_) throw std::logic_error("Check your reference temperature");
    reset();
    verify_detections();
    // Having no detections left is not an error: the run ends with both states unset and a final
    // RMS of 0.
    if (impl_->detections.empty()) return;
    initialize_ref_temp();
    suppress_bad_temp_detections();
    compute_tx();
    suppress_unmatched_detections();
    suppress_singleton_detections();
    compute_ref_xyz();
    optimisation(optimise);
}

// Clears results only; temperatures, estimable flags and detections stay. It also withdraws a stop
// request, so one made before run() has no effect.
void StereoTCompensationDriver::reset()
{
    impl_->states.clear();
    impl_->states[op_stereotx] = boost::none;
    impl_->states[op_temp_model] = boost::none;
    cov_ = Matrix(9, 9);
    final_rms_ = 0.0;
    rank_ = 0;
    request_stop_ = false;
}

void StereoTCompensationDriver::verify_detections()
{
    // Targets without reference coordinates cannot serve in the resections. detection_ids()
    // returns its own list, so erasing inside the loop does not disturb it.
    for (const std::string& id : detection_ids())
        if (impl_->ref_points.find(id) == impl_->ref_points.end()) impl_->erase_target(id);
}

// Derives one reference temperature per camera from the single value set by the user. That value
// must equal a camera 0 temperature exactly; camera 1 takes whatever it had in the same pose.
void StereoTCompensationDriver::initialize_ref_temp()
{
    const auto& camTemp = impl_->detections.get<detail::by_cam_temp>();
    const auto r = camTemp.equal_range(boost::make_tuple(temp_model_.cam_id_0, *ref_temp_));
    if (r.first == r.second) throw std::invalid_argument("Not valid reference temperature");
    const Detection& first = *r.first;
    temp_model_.model[0] = first.temp;
    const auto& poseCam = impl_->detections.get<detail::by_pose_cam>();
    const auto r1 = poseCam.equal_range(boost::make_tuple(first.pose_id, temp_model_.cam_id_1));
    if (r1.first == r1.second) throw std::invalid_argument("Not valid reference pose for camera#1");
    temp_model_.model[1] = r1.first->temp;
    LOG4CPLUS_INFO(g_thermoKitLogger,
                   "Temperature Cam#0: " << temp_model_.model[0]
                                         << "\nTemperature Cam#1: " << temp_model_.model[1]);
    // References of 20 and 22 give a lower bound of 21, and maxima of 40 and 44 an upper bound of
    // 42. A stereo temperature on either bound is accepted.
    const double lower = (temp_model_.model[0] + temp_model_.model[1]) / 2;
    if (sensor_.stereotx_temp()) {
        const double upper = (max_temp_cam_0() + max_temp_cam_1()) / 2;
        const double t = *sensor_.stereotx_temp();
        if (t < lower || t > upper) throw std::logic_error("StereoTx Temperature is out-of-bounds");
    } else {
        // This default is the mean temperature of the pose chosen above, formed as compute_tx
        // forms its pose temperatures, so the exact lookup there can match it.
        sensor_.stereotx_temp(lower);
    }
}

void StereoTCompensationDriver::suppress_bad_temp_detections()
{
    auto& camTemp = impl_->detections.get<detail::by_cam_temp>();
    const std::string ids[2] = {temp_model_.cam_id_0, temp_model_.cam_id_1};
    using It = detail::DetectionSet::index<detail::by_cam_temp>::type::iterator;
    std::pair<It, It> ranges[2];
    std::size_t counts[2];
    for (int c = 0; c < 2; ++c) {
        // The range is half open: with a reference of 20, a detection at 19.5 is erased and one at
        // 20 stays. The thresholds come from initialize_ref_temp, which must run first.
        ranges[c] = {camTemp.lower_bound(boost::make_tuple(ids[c], 0.0)),
                     camTemp.lower_bound(boost::make_tuple(ids[c], temp_model_.model[c]))};
        counts[c] = static_cast<std::size_t>(std::distance(ranges[c].first, ranges[c].second));
    }
    LOG4CPLUS_INFO(g_thermoKitLogger, "Erasing bad temp. point cam#0: " << counts[0]);
    LOG4CPLUS_INFO(g_thermoKitLogger, "Erasing bad temp. point cam#1: " << counts[1]);
    // Erasing the first range leaves the iterators of the second valid, as the ranges belong to
    // different cameras.
    for (int c = 0; c < 2; ++c) camTemp.erase(ranges[c].first, ranges[c].second);
}

// Intersection needs a target in both cameras of a pose, and compute_tx may have erased just one
// of the two detections.
void StereoTCompensationDriver::suppress_unmatched_detections()
{
    const std::string cam0 = sensor_.cam_0().camid(), cam1 = sensor_.cam_1().camid();
    const std::vector<std::string> poses = pose_ids(), targets = detection_ids();
    auto& byId = impl_->detections.get<detail::by_id>();
    unsigned count = 0;
    for (const auto& pose : poses)
        for (const auto& target : targets) {
            const auto d0 = byId.find(boost::make_tuple(target, pose, cam0));
            const auto d1 = byId.find(boost::make_tuple(target, pose, cam1));
            const bool has0 = d0 != byId.end(), has1 = d1 != byId.end();
            // Equal flags mean a complete pair, which stays, or no detection at all, which leaves
            // nothing to erase.
            if (has0 == has1) continue;
            byId.erase(has0 ? d0 : d1);
            ++count;
        }
    LOG4CPLUS_INFO(g_thermoKitLogger, "Erased unmatched point# " << count);
}

// Keeps only targets that a camera sees in all poses. Comparing with the first pose is enough,
// since a target missing from some pose differs from the first one somewhere.
void StereoTCompensationDriver::suppress_singleton_detections()
{
    const std::vector<std::string> poses = pose_ids();
    if (poses.empty()) return;
    const auto& poseCam = impl_->detections.get<detail::by_pose_cam>();
    for (const std::string& cam : {sensor_.cam_0().camid(), sensor_.cam_1().camid()}) {
        auto targetsOf = [&](const std::string& pose) {
            std::set<std::string> out;
            const auto r = poseCam.equal_range(boost::make_tuple(pose, cam));
            for (auto it = r.first; it != r.second; ++it) out.insert(it->point_id);
            return out;
        };
        const std::set<std::string> a = targetsOf(poses.front());
        std::set<std::string> d;
        for (const auto& pose : poses) {
            const std::set<std::string> b = targetsOf(pose);
            // Differences accumulate in d: with A, B, C in the first pose and A, B, D in another,
            // both C and D are dropped.
            std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                          std::inserter(d, d.end()));
        }
        for (const auto& target : d) {
            const std::size_t n = impl_->erase_target(target);
            LOG4CPLUS_INFO(g_thermoKitLogger, "Erasing unique target for cam# "
                                                  << cam << ": " << target << " viewed# " << n);
            // The second camera's sets are read after the first camera's erasures, so a target
            // already gone is not asked for twice.
            if (n == 0) throw std::runtime_error("Can't erase unique point");
        }
    }
}

namespace detail {

namespace {

Vector positionOf(const Detection& d)
{
    Vector uv(2);
    uv[0] = d.u;
    uv[1] = d.v;
    return uv;
}

Vector modelOf(const Vector& coefficients)
{
    // Slots 0 and 1, the reference temperatures of the cameras, are not filled from the
    // coefficients; the pair's temperature and the stereo temperature are passed separately.
    Vector m(11);
    for (int i = 0; i < 9; ++i) m[2 + i] = coefficients[i];
    return m;
}

// Corrects uv in place and leaves it unchanged unless both meshes are present and initialised.
void removeMeshes(Vector& uv, const CamModel& cam)
{
    if (cam.mesh_u() && cam.mesh_v() && cam.mesh_u()->isRegularMeshInitialized() &&
        cam.mesh_v()->isRegularMeshInitialized())
        rc::removeCorrection(uv[0], uv[1], *cam.mesh_u(), *cam.mesh_v(), 0, 0);
}

// Both values are optional and are dereferenced by the callers right after this check.
void checkStereo(const Sensor& sensor)
{
    if (!sensor.stereotx() || !sensor.stereotx_temp())
        throw std::logic_error("Set the sensor's stereo transformation and temperature before use");
}

}  // namespace

// Computes the 3D point of a target from its two detections. Throws when the rays give no valid
// point, so callers need not test a flag; compute_ref_xyz uses the first of the two returned
// vectors.
boost::tuple<Vector, Vector> intersect(const Detection& d0, const Detection& d1,
                                       const Sensor& sensor, const Vector& coefficients)
{
    checkStereo(sensor);
    Vector uv0 = positionOf(d0), uv1 = positionOf(d1);
    removeMeshes(uv0, sensor.cam_0());
    removeMeshes(uv1, sensor.cam_1());
    // The pair is treated as measured at the mean of its two temperatures, so 20 and 22 give 21;
    // uv() does the same.
    const double T = (d1.temp + d0.temp) * 0.5;
    const auto r =
        temp_comp_intersect(uv0, uv1, sensor.cam_0().params(), sensor.cam_1().params(),
                            *sensor.stereotx(), T, *sensor.stereotx_temp(), modelOf(coefficients));
    if (!r.get<2>()) throw std::runtime_error("Can't intersect point");
    return boost::make_tuple(r.get<0>(), r.get<1>());
}

boost::tuple<Vector, Vector> uv(const Detection& d0, const Detection& d1, const Sensor& sensor,
                                const Vector& coefficients)
{
    checkStereo(sensor);
    const double T = (d1.temp + d0.temp) * 0.5;
    return temp_comp_uv(positionOf(d0), positionOf(d1), sensor.cam_0().params(),
                        sensor.cam_0().inv_params(), sensor.cam_1().params(),
                        sensor.cam_1().inv_params(), *sensor.stereotx(), T, *sensor.stereotx_temp(),
                        modelOf(coefficients));
}

}  // namespace detail

}  // namespace ttool
