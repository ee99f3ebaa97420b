/*
 * Fills and queries the driver's in-memory database of detections and reference points. Each query
 * uses the index whose order suits it: by target or pose for lists, by camera and temperature for
 * maxima, and by the full key for one detection. Detections must be added before the maxima are
 * asked for, since an empty database throws. The lists are returned as copies, so callers can keep
 * them after the database changes.
 */
#include <stdexcept>

#include "correction/temperature/Detection.h"
#include "correction/temperature/StereoTCompensationDriver.h"

namespace ttool {

namespace detail {

const Detection* Impl::find(const std::string& point, const std::string& pose,
                            const std::string& cam) const
{
    const auto& idx = detections.get<by_id>();
    // The full key (target, pose, camera) is unique, so at most one element matches.
    const auto it = idx.find(boost::make_tuple(point, pose, cam));
    return it == idx.end() ? nullptr : &*it;
}

const Detection& Impl::at(const std::string& point, const std::string& pose,
                          const std::string& cam) const
{
    const Detection* d = find(point, pose, cam);
    if (!d) throw std::invalid_argument("Invalid key");
    return *d;
}

std::size_t Impl::erase_target(const std::string& point)
{
    // Erasing by target alone removes its detections in all poses and from both cameras.
    return detections.get<by_point>().erase(point);
}

}  // namespace detail

void StereoTCompensationDriver::add_detection(const std::string& target, const std::string& pose,
                                              const std::string& camera, vis::LightMode mode,
                                              double u, double v, double temperature)
{
    // The check comes before the insert, so a detection of a foreign camera never enters the
    // database.
    if (camera != sensor_.cam_0().camid() && camera != sensor_.cam_1().camid())
        throw std::invalid_argument("Unknown camera id");
    Detection d;
    d.point_id = target;
    d.pose_id = pose;
    d.cam_id = camera;
    d.mode = mode;
    d.u = u;
    d.v = v;
    d.temp = temperature;
    // A second detection with the same target, pose and camera is refused, even if its position or
    // temperature differs; the first one stays.
    if (!impl_->detections.insert(d).second)
        throw std::runtime_error("Can't insert element in database");
}

void StereoTCompensationDriver::add_xyz(const std::string& target, double x, double y, double z)
{
    // emplace does not overwrite: a target that already has coordinates keeps them and the call
    // throws.
    if (!impl_->ref_points.emplace(target, boost::make_tuple(x, y, z)).second)
        throw std::runtime_error("Can't insert element in database");
}

void StereoTCompensationDriver::clear_detections()
{
    impl_->detections.clear();
}

void StereoTCompensationDriver::clear_xyz()
{
    impl_->ref_points.clear();
}

std::vector<Detection> StereoTCompensationDriver::detections() const
{
    // The copies come out sorted by pose id, not in the order of insertion.
    const auto& idx = impl_->detections.get<detail::by_pose>();
    return std::vector<Detection>(idx.begin(), idx.end());
}

std::vector<Detection> StereoTCompensationDriver::detections(const std::string& target) const
{
    const auto r = impl_->detections.get<detail::by_point>().equal_range(target);
    return std::vector<Detection>(r.first, r.second);
}

std::vector<std::string> StereoTCompensationDriver::detection_ids() const
{
    std::vector<std::string> out;
    const auto& idx = impl_->detections.get<detail::by_point>();
    // upper_bound jumps past all entries with the current id, so each id is listed once and in
    // ascending order: A, A, B, B, B gives A, B.
    for (auto it = idx.begin(); it != idx.end(); it = idx.upper_bound(it->point_id))
        out.push_back(it->point_id);
    return out;
}

std::vector<std::string> StereoTCompensationDriver::pose_ids() const
{
    std::vector<std::string> out;
    const auto& idx = impl_->detections.get<detail::by_pose>();
    for (auto it = idx.begin(); it != idx.end(); it = idx.upper_bound(it->pose_id))
        out.push_back(it->pose_id);
    return out;
}

unsigned StereoTCompensationDriver::detections_count() const
{
    return static_cast<unsigned>(impl_->detections.size());
}

unsigned StereoTCompensationDriver::xyz_count() const
{
    return static_cast<unsigned>(impl_->ref_points.size());
}

double StereoTCompensationDriver::max_temp(const std::string& camId, const char* noneMessage) const
{
    if (impl_->detections.empty()) throw std::logic_error("Empty detection database");
    // Only the camera part of the (camera, temperature) key is given, so the range holds all of
    // that camera's detections in ascending temperature. For 20.5, 31 and 44 the last element
    // gives 44.
    const auto r =
        impl_->detections.get<detail::by_cam_temp>().equal_range(boost::make_tuple(camId));
    // An empty range has no last element, so it must be caught before std::prev.
    if (r.first == r.second) throw std::logic_error(noneMessage);
    return std::prev(r.second)->temp;
}

double StereoTCompensationDriver::max_temp_cam_0() const
{
    return max_temp(temp_model_.cam_id_0, "No detections for camera#0");
}

double StereoTCompensationDriver::max_temp_cam_1() const
{
    return max_temp(temp_model_.cam_id_1, "No detections for camera#1");
}

std::string StereoTCompensationDriver::stereotx_poseid(unsigned key) const
{
    // find is used because operator[] would add an empty pose for an unknown key.
    const auto it = stereotx_poseids_.find(key);
    if (it == stereotx_poseids_.end()) throw std::invalid_argument("Invalid WorldTx key");
    return it->second;
}

std::vector<std::string> StereoTCompensationDriver::stereotx_poseids() const
{
    std::vector<std::string> out;
    for (const auto& e : stereotx_poseids_) out.push_back(e.second);
    return out;
}

boost::optional<OpStatus> StereoTCompensationDriver::state(Op op) const
{
    const auto it = impl_->states.find(op);
    // A step without an entry throws, whereas an entry that holds no status returns an empty
    // optional.
    if (it == impl_->states.end()) throw std::invalid_argument("Invalid key");
    return it->second;
}

}  // namespace ttool
