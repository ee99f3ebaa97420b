#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

#include "library/processing/math/Vector.h"

namespace sbc {
class ScaleBarObs;
}

// One scale-bar measure of the stereo calibration: the observations of one
// measuring pose (shared with their other holders), which scale bar they
// belong to, both cameras' temperatures (the lowest double when absent) and
// the two end points of each observation (camera 0's frame): target t of
// observation o at index 2 o + t.
//
// Camera vectors hold 10 values; the rigid transform holds a rotation vector
// (axis times angle, rad) then the translation, camera 0's frame into camera
// 1's; the metric residue turns it into the observations' Euler form.
// Indices are checked in this order: camera vectors, rigid transform,
// observation, image (0 or 1), target (0 or 1).
//
// A plain value; one thread at a time. The residue operations change the
// shared observation.
struct OSBMeasure {
    OSBMeasure();
    OSBMeasure(const OSBMeasure& other);
    OSBMeasure& operator=(const OSBMeasure& other);
    ~OSBMeasure();

    bool isInitialized() const { return _bInitialized; }

    // Measured and undistorted 2D points (px).
    void getPt2D(unsigned int obs, unsigned char img, unsigned char tgt, double& x,
                 double& y) const;
    void getUnDistPt2D(unsigned int obs, unsigned char img, unsigned char tgt, double& x,
                       double& y) const;
    void getPt3D(unsigned int obs, unsigned char tgt, double& x, double& y, double& z) const;
    double getRefDistance(unsigned int obs) const;
    // Distance (px) of the target's undistorted point in img to the epipolar
    // line of its match in the other image; 1000000 when the epipolar
    // computation failed.
    double getEpipolarResidue(const Vector& cam0, const Vector& cam1, const Vector& rigidTx,
                              unsigned int obs, unsigned char img, unsigned char tgt);
    double getMetricResidue(const Vector& cam0, const Vector& cam1, const Vector& rigidTx,
                            unsigned int obs);

    std::vector<boost::shared_ptr<sbc::ScaleBarObs>> _vObs;
    std::uint8_t _nSBIdx;
    double _dTemperature0;
    double _dTemperature1;
    std::vector<Vector> _vPts3D;
    bool _bInitialized;

private:
    sbc::ScaleBarObs& observation(unsigned int obs) const;
};
