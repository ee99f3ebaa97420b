/*
 * Compares compensated triangulations with reference coordinates, drops outlying observations and
 * writes the final results back to the detections. The constructor takes pointers to camera 0's
 * detections and marks all of them as used; the camera-1 twin is looked up at each evaluation. The
 * mask used_ links the steps: filter_measures clears bits in it and compute_xyz_residuals zeroes
 * the entries of cleared observations. update_used_xyz belongs after the fit, since it stores the
 * mask as it then stands.
 */
#include "correction/temperature/STCCostFun.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "correction/temperature/StereoTCompensationDriver.h"
#include "correction/temperature/TempCompXYZ.h"
#include "correction/temperature/ThermoKitError.h"

namespace ttool {
namespace detail {

// The values come by copy because nth_element reorders them. For 1, 2, 3, 4 and p = 2 the median
// is 2.5, the factor 1 + 5 / 2 = 3.5 and the result about 12.97.
double robust_stddev(std::vector<double> values, unsigned p)
{
    const std::size_t m = values.size();
    // Both counts are unsigned, so m <= p has to be refused before m - p is formed below.
    if (m < 2 || m <= p) throw std::invalid_argument("robust_stddev: invalid input arguments");
    const std::size_t half = m / 2;
    std::nth_element(values.begin(), values.begin() + half, values.end());
    double median = values[half];
    if (m % 2 == 0) {
        // nth_element leaves the smaller values in front of half, so their maximum is the lower of
        // the two middle values.
        const double lower = *std::max_element(values.begin(), values.begin() + half);
        median = 0.5 * (lower + median);
    }
    const double s = median * (1.0 + 5.0 / static_cast<double>(m - p)) * 1.4826;
    return std::max(s, 2.220446049250313e-16);
}

STCCostFun::STCCostFun(StereoTCompensationDriver& driver) : driver_(driver)
{
    init();
}

STCCostFun::~STCCostFun() = default;

void STCCostFun::init()
{
    // The pointers in obs_ refer to elements inside the container. They survive changes in place,
    // but erasing a detection or clearing the database while this object lives would leave them
    // dangling.
    const auto& idx = driver_.impl_->detections.get<by_cam_temp>();
    const std::string cam0 = driver_.sensor_.cam_0().camid();
    const auto first = idx.lower_bound(boost::make_tuple(cam0));
    const auto last = idx.lower_bound(boost::make_tuple(cam0, std::numeric_limits<double>::max()));
    obs_.clear();
    for (auto it = first; it != last; ++it) obs_.push_back(&*it);
    // Half the detections, as each observation has one per camera. Ten detections give n_ = 5 and
    // 20 equations: entries 0 to 14 are coordinate residuals, 15 to 19 gaps.
    n_ = static_cast<unsigned>(driver_.impl_->detections.size() / 2);
    obs_.resize(std::min<std::size_t>(obs_.size(), n_));
    initCostFun(4 * n_, 9);
    setBoolAnaDer(false);
    used_.clear();
    used_.resize(n_, true);
}

void STCCostFun::computeFunValue(const Vector& p)
{
    Vector q(9);
    // A parameter whose flag is off keeps the driver's value, so changing p[i] has no effect on
    // the residuals. The nine parameters start at model[2], hence i + 2.
    for (int i = 0; i < 9; ++i)
        q[i] = driver_.estimable_flags_[static_cast<std::size_t>(i)]
                   ? p[i]
                   : driver_.temp_model_.model[i + 2];
    compute_xyz_residuals(q);
}

void STCCostFun::compute_xyz_residuals(const Vector& p)
{
    double* r = _vFunValue.data();
    const std::string cam1 = driver_.sensor_.cam_1().camid();
    for (unsigned k = 0; k < n_; ++k) {
        // Dropped observations give zeros instead of being removed, which keeps the number and
        // position of the equations fixed during the fit.
        if (!(use_all_ || used_[k]) || k >= obs_.size()) {
            r[3 * k] = r[3 * k + 1] = r[3 * k + 2] = 0.0;
            r[3 * n_ + k] = 0.0;
            continue;
        }
        const Detection& d = *obs_[k];
        // A camera-0 detection without its camera-1 twin ends the evaluation with "Invalid key".
        const Detection& t = driver_.impl_->at(d.point_id, d.pose_id, cam1);
        const auto xg = intersect(d, t, driver_.sensor_, p);
        const Vector& xyz = xg.get<0>();
        if (!d.ref_xyz) throw std::logic_error("Detection without reference coordinates");
        const Vector& ref = *d.ref_xyz;
        for (int i = 0; i < 3; ++i) r[3 * k + i] = ref[i] - xyz[i];
        r[3 * n_ + k] = xg.get<1>().length();
    }
}

Vector STCCostFun::xyz_residuals(const Vector& p)
{
    return getFunValue(p)(0, 3 * static_cast<int>(n_));
}

double STCCostFun::xyz_rms(const Vector& p)
{
    const Vector r = xyz_residuals(p);
    double s = 0.0;
    for (unsigned i = 0; i < 3 * n_; ++i) s += r[i] * r[i];
    // The divisor counts dropped observations too, although their residuals are zero.
    return std::sqrt(s / (3.0 * n_));
}

void STCCostFun::filter_measures(const Vector& p)
{
    const Vector r = xyz_residuals(p);
    std::vector<double> e(n_), kept;
    for (unsigned k = 0; k < n_; ++k) {
        e[k] = std::sqrt(r[3 * k] * r[3 * k] + r[3 * k + 1] * r[3 * k + 1] +
                         r[3 * k + 2] * r[3 * k + 2]);
        // Dropped observations have zero residuals here and would pull the median down, so only
        // those still in use count. At least ten must remain, or robust_stddev throws.
        if (used_[k]) kept.push_back(e[k]);
    }
    // With 14 kept values and a median of 0.1 mm the spread is 0.1 * 2 * 1.4826 = 0.297 and the
    // threshold 0.741 mm.
    const double threshold = 2.5 * robust_stddev(kept, 9);
    for (unsigned k = 0; k < n_; ++k)
        if (used_[k] && e[k] > threshold) used_[k] = false;
    LOG4CPLUS_INFO(g_thermoKitLogger, "Outliers Count   = " << n_ - used_.count());
    LOG4CPLUS_INFO(g_thermoKitLogger, "rejection_thresh = " << threshold);
}

void STCCostFun::computeNumJacValue(const Vector& p)
{
    // Filtering comes first, so the differences that follow are taken with the new mask.
    filter_measures(p);
    CostFun::computeNumJacValue(p);
}

void STCCostFun::update_used_xyz(const Vector& initial, const Vector& final, const Vector& zero)
{
    // Dropped observations need real residuals for their stored norms, so the mask is bypassed for
    // these three evaluations.
    use_all_ = true;
    const Vector r0 = xyz_residuals(initial), r1 = xyz_residuals(final), rz = xyz_residuals(zero);
    use_all_ = false;
    auto block = [](const Vector& r, unsigned k) {
        return std::sqrt(r[3 * k] * r[3 * k] + r[3 * k + 1] * r[3 * k + 1] +
                         r[3 * k + 2] * r[3 * k + 2]);
    };
    Impl& db = *driver_.impl_;
    auto& byId = db.detections.get<by_id>();
    const std::string cam0 = driver_.sensor_.cam_0().camid(),
                      cam1 = driver_.sensor_.cam_1().camid();
    // The observations may move in the (camera, temperature) order while
    // they are written: work on their keys.
    std::vector<std::pair<std::string, std::string>> keys;
    for (const Detection* d : obs_) keys.emplace_back(d->point_id, d->pose_id);
    for (unsigned k = 0; k < keys.size(); ++k) {
        const Detection& d = db.at(keys[k].first, keys[k].second, cam0);
        const Detection& t = db.at(keys[k].first, keys[k].second, cam1);
        // The order is that of res_norms: final, all-zero, initial model.
        const auto norms = boost::make_tuple(block(r1, k), block(rz, k), block(r0, k));
        const auto c = uv(d, t, driver_.sensor_, final);
        const auto xg = intersect(d, t, driver_.sensor_, final);
        // The corrected positions are compared with the same target's raw positions in the
        // reference pose of its worldtx_key; both cameras must have seen it there.
        const std::string refPose = driver_.stereotx_poseid(d.worldtx_key);
        const Detection& ref0 = db.at(d.point_id, refPose, cam0);
        const Detection& ref1 = db.at(d.point_id, refPose, cam1);
        Vector diff0(2), diff1(2);
        diff0[0] = ref0.u - c.get<0>()[0];
        diff0[1] = ref0.v - c.get<0>()[1];
        diff1[0] = ref1.u - c.get<1>()[0];
        diff1[1] = ref1.v - c.get<1>()[1];
        const int usedBit = used_[k] ? 1 : 0;
        const Vector xyz = xg.get<0>(), gap = xg.get<1>();
        const Vector c0 = c.get<0>(), c1 = c.get<1>();
        // No field written here is a key of the container. Writing a key field here could move the
        // element in an order or have the change refused.
        db.modify(byId, byId.iterator_to(d), [&](Detection& x) {
            x.res_norms = norms;
            x.xyz = xyz;
            x.uv_corr = c0;
            x.gap = gap;
            x.uv_ref_diff = diff0;
            x.used = usedBit;
        });
        db.modify(byId, byId.iterator_to(t), [&](Detection& x) {
            x.res_norms = norms;
            x.xyz = xyz;
            x.uv_corr = c1;
            x.gap = gap;
            x.uv_ref_diff = diff1;
            x.used = usedBit;
        });
    }
}

}  // namespace detail
}  // namespace ttool
