#pragma once

#include <boost/dynamic_bitset.hpp>
#include <vector>

#include "correction/temperature/Detection.h"
#include "library/processing/math/CostFun.h"
#include "library/processing/math/Vector.h"

namespace ttool {

class StereoTCompensationDriver;

namespace detail {

// Robust spread of values fitted with p parameters: median (1 + 5 / (m - p))
// 1.4826, at least 2^-52. m < 2 or m == p: std::invalid_argument
// "robust_stddev: invalid input arguments"; m < p is refused the same way.
double robust_stddev(std::vector<double> values, unsigned p);

// Residuals of the nine temperature parameters: for every stereo
// observation k (camera-0 detection and its camera-1 twin) the reference
// coordinates minus the compensated triangulation (entries 3k..3k+2, mm) and
// the length of the gap between the rays (entry 3n + k). Observations far
// above the robust spread are dropped at each numeric Jacobian.
class STCCostFun : public CostFun {
public:
    static const unsigned xyz_residuals_dim = 3;
    static const unsigned parallax_residuals_dim = 1;

    explicit STCCostFun(StereoTCompensationDriver& driver);
    ~STCCostFun() override;

    void filter_measures(const Vector& p);
    Vector xyz_residuals(const Vector& p);
    double xyz_rms(const Vector& p);
    unsigned xyz_count() const { return n_; }
    void update_used_xyz(const Vector& initial, const Vector& final, const Vector& zero);
    const boost::dynamic_bitset<>& used() const { return used_; }

private:
    void init();
    void computeFunValue(const Vector& p) override;
    void computeNumJacValue(const Vector& p) override;
    void compute_xyz_residuals(const Vector& p);

    StereoTCompensationDriver& driver_;
    unsigned n_ = 0;
    // The observations: camera 0's detections (the part of the (camera,
    // temperature) order that starts at camera 0's id and ends before its
    // largest finite temperature).
    std::vector<const Detection*> obs_;
    boost::dynamic_bitset<> used_;
    bool use_all_ = false;
};

}  // namespace detail
}  // namespace ttool
