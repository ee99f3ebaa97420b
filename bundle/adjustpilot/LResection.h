#pragma once

#include <map>
#include <string>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "vision/sightkit/LBestFit3D.h"

namespace bdl {
class Container;
}

namespace bctrl {

// Linear pose of sensor "0" at pose "0" from the known "Point3D" objects of a
// container and their observations in cameras "0" and "1", without a
// starting value: points seen by both cameras are triangulated, points seen
// by one camera get depths from LDepthEstimator, and a 3D-3D best fit of the
// known points onto the reconstructed sensor-frame (camera "0") points gives
// the pose, written into the sensor transformation ("0", "0").
class LResection {
public:
    LResection();
    ~LResection();
    LResection(const LResection&) = delete;
    LResection& operator=(const LResection&) = delete;

    // Largest gap (exclusive) between the two rays of a stereo point, in the
    // length unit of the points.
    void setParallaxThreshold(double threshold);
    double getParallaxThreshold() const { return _dParallaxThreshold; }
    void activateRobustEstimation(bool active) { _bRobust = active; }
    bool isRobustEstimationActive() const { return _bRobust; }

    bool computePose(bdl::Container& container);

private:
    void computeStereoPoints(const bdl::Container& container);
    void computeMonoPoints(const bdl::Container& container);
    void monoResection(const std::vector<std::string>& ids, const std::vector<Vector>& pt2D,
                       const std::vector<Vector>& pt3D, const MatrixTH* rigidTx);
    bool estimSensorPose(bdl::Container& container);

    double _dParallaxThreshold = 1.0;
    std::map<std::string, Vector> _points;
    vis::LBestFit3D _bestFit;
    bool _bRobust = true;
};

}  // namespace bctrl
