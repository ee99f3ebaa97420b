#pragma once

#include <bitset>
#include <boost/function.hpp>
#include <boost/optional.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "correction/temperature/Detection.h"
#include "correction/temperature/Sensor.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace ttool {

class CamModel;

// The 3D temperature model being calibrated: [0], [1] the reference
// temperatures of cameras 0 and 1, [2..10] the nine parameters.
struct TempModel {
    std::string sensor_id;
    std::string cam_id_0;
    std::string cam_id_1;
    vis::LightMode mode = vis::FirstLightMode;
    Vector model = Vector(11);
};

namespace detail {
class STCCostFun;
}

// Calibration of the stereo head's 3D temperature model from detections of
// targets in several poses and temperatures and the targets' reference
// coordinates: cleaning of the detections, reference temperatures, a
// reference stereo transformation at the stereo temperature, reference
// coordinates per distance class, and a Levenberg-Marquardt fit of the nine
// parameters. Single-threaded; logs to "thermoKit". Failures are standard
// exceptions.
class StereoTCompensationDriver {
public:
    StereoTCompensationDriver(const CamModel& cam0, const CamModel& cam1, const TempModel& model);
    ~StereoTCompensationDriver();
    StereoTCompensationDriver(const StereoTCompensationDriver&) = delete;
    StereoTCompensationDriver& operator=(const StereoTCompensationDriver&) = delete;

    void run(bool optimise);

    // Rounded to 10 decimals.
    void ref_temp(double t);
    double ref_temp() const;
    // Rounded to 10 decimals; empties the reference pose map.
    void stereotx_temp(double t);
    double ref_temp_cam_0() const { return temp_model_.model[0]; }
    double ref_temp_cam_1() const { return temp_model_.model[1]; }
    const TempModel& temp_model() const { return temp_model_; }
    void temp_model_estimable_flags(const std::bitset<9>& flags) { estimable_flags_ = flags; }
    const std::bitset<9>& temp_model_estimable_flags() const { return estimable_flags_; }
    Vector temp_model_sig() const;
    double rank() const { return static_cast<double>(rank_); }
    double final_rms_value() const { return final_rms_; }
    void callback(boost::function<bool(unsigned int, double)> f) { callback_ = std::move(f); }
    const boost::function<bool(unsigned int, double)>& callback() const { return callback_; }
    void request_stop(bool stop) { request_stop_ = stop; }
    bool request_stop() const { return request_stop_; }
    boost::optional<OpStatus> state(Op op) const;
    const Sensor& sensor() const { return sensor_; }
    detail::Impl* impl() const { return impl_.get(); }

    // Detection database.
    void add_detection(const std::string& target, const std::string& pose,
                       const std::string& camera, vis::LightMode mode, double u, double v,
                       double temperature);
    void add_xyz(const std::string& target, double x, double y, double z);
    void clear_detections();
    void clear_xyz();
    std::vector<Detection> detections() const;
    std::vector<Detection> detections(const std::string& target) const;
    std::vector<std::string> detection_ids() const;
    std::vector<std::string> pose_ids() const;
    unsigned detections_count() const;
    unsigned xyz_count() const;
    double max_temp_cam_0() const;
    double max_temp_cam_1() const;
    std::string stereotx_poseid(unsigned key) const;
    std::vector<std::string> stereotx_poseids() const;

private:
    friend class detail::STCCostFun;
    friend class StereoTCompensationDriverSteps;

    void reset();
    void verify_detections();
    void initialize_ref_temp();
    void suppress_bad_temp_detections();
    void suppress_unmatched_detections();
    void suppress_singleton_detections();
    void compute_tx();
    void compute_ref_xyz();
    void optimisation(bool optimise);
    double max_temp(const std::string& camId, const char* noneMessage) const;

    Sensor sensor_;
    boost::optional<double> ref_temp_;
    std::bitset<9> estimable_flags_;
    std::map<unsigned, std::string> stereotx_poseids_;
    TempModel temp_model_;
    Matrix cov_;
    unsigned rank_ = 0;
    double final_rms_ = 0.0;
    boost::function<bool(unsigned int, double)> callback_;
    bool request_stop_ = false;
    std::unique_ptr<detail::Impl> impl_;
};

}  // namespace ttool
