#pragma once

#include <boost/multi_index/composite_key.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/optional.hpp>
#include <boost/tuple/tuple.hpp>
#include <map>
#include <string>

#include "library/processing/math/Vector.h"
#include "vision/sightkit/Serializer.h"

namespace ttool {

// One image detection of a target of the stereo temperature compensation and
// its results (pixels, degrees, mm).
struct Detection {
    std::string point_id;
    std::string pose_id;
    std::string cam_id;
    vis::LightMode mode = vis::FirstLightMode;
    double u = 0.0;
    double v = 0.0;
    double temp = 0.0;
    // |XYZ residual| with the final model, the all-zero model, the initial one.
    boost::tuple<double, double, double> res_norms{0.0, 0.0, 0.0};
    Vector uv_ref_diff;
    Vector xyz;
    boost::optional<Vector> ref_xyz;
    Vector uv_corr;
    Vector gap;
    unsigned worldtx_key = 0;
    int used = 1;
};

// Steps of the stereo compensation with a status entry.
enum Op : int { op_stereotx = 0, op_temp_model = 1 };

// (number of equations or data, number of outliers, RMS before, RMS after).
using OpStatus = boost::tuple<unsigned, unsigned, double, double>;

namespace detail {

namespace mi = boost::multi_index;

// Tags of the seven orders of the detection database.
struct by_point {};
struct by_pose {};
struct by_cam_temp {};
struct by_pose_cam {};
struct by_key_point {};
struct by_key_pose {};
struct by_id {};

using DetectionSet = mi::multi_index_container<
    Detection,
    mi::indexed_by<
        mi::ordered_non_unique<mi::tag<by_point>,
                               mi::member<Detection, std::string, &Detection::point_id>>,
        mi::ordered_non_unique<mi::tag<by_pose>,
                               mi::member<Detection, std::string, &Detection::pose_id>>,
        mi::ordered_non_unique<
            mi::tag<by_cam_temp>,
            mi::composite_key<Detection, mi::member<Detection, std::string, &Detection::cam_id>,
                              mi::member<Detection, double, &Detection::temp>>>,
        mi::ordered_non_unique<
            mi::tag<by_pose_cam>,
            mi::composite_key<Detection, mi::member<Detection, std::string, &Detection::pose_id>,
                              mi::member<Detection, std::string, &Detection::cam_id>>>,
        mi::ordered_non_unique<
            mi::tag<by_key_point>,
            mi::composite_key<Detection, mi::member<Detection, unsigned, &Detection::worldtx_key>,
                              mi::member<Detection, std::string, &Detection::point_id>>>,
        mi::ordered_non_unique<
            mi::tag<by_key_pose>,
            mi::composite_key<Detection, mi::member<Detection, unsigned, &Detection::worldtx_key>,
                              mi::member<Detection, std::string, &Detection::pose_id>>>,
        mi::ordered_unique<
            mi::tag<by_id>,
            mi::composite_key<Detection, mi::member<Detection, std::string, &Detection::point_id>,
                              mi::member<Detection, std::string, &Detection::pose_id>,
                              mi::member<Detection, std::string, &Detection::cam_id>>>>>;

// The database of the driver: detections, reference coordinates of the
// targets (mm) and the status of the steps.
struct Impl {
    DetectionSet detections;
    std::map<std::string, boost::tuple<double, double, double>> ref_points;
    std::map<Op, boost::optional<OpStatus>> states;

    // The detection (target, pose, camera); "Invalid key" when absent.
    const Detection& at(const std::string& point, const std::string& pose,
                        const std::string& cam) const;
    // Null when absent.
    const Detection* find(const std::string& point, const std::string& pose,
                          const std::string& cam) const;
    // Erases every detection of a target; the number erased.
    std::size_t erase_target(const std::string& point);
    // Changes one detection in place through f; "Can't update element in
    // database" when its new keys are refused.
    template <class Index, class Iterator, class F>
    void modify(Index& index, Iterator it, F f)
    {
        if (!index.modify(it, f)) throw std::runtime_error("Can't update element in database");
    }
};

}  // namespace detail
}  // namespace ttool
