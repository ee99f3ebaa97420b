#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "targets/triangulation/Blob2D.h"

namespace ttool {
class CorrectTemperatureXYZ;
}

namespace ocip {

class Target3DHistory;

// Turns a paired target into a point of the head's central reference (mm):
// undistorts the stamped positions of its two blobs, intersects their rays
// (or lets the temperature compensation do it) and stores the undistorted
// positions, the gap length, the Triangulated status and the validity.
class Triangulator {
public:
    Triangulator();
    Triangulator(const Triangulator& other) = default;
    Triangulator& operator=(const Triangulator& other) = default;
    virtual ~Triangulator();

    // 10 camera values, for unDisto and pixelToUnit.
    void setCameraParams(CamIdx camId, Vector params);
    Vector getCameraParams(CamIdx camId) const { return _camParams[camId]; }
    // Euler angles (rad) then translation, mapping camera-0 into camera-1
    // coordinates.
    void setCam0to1Transform(Vector stereo);
    Vector getCam0to1Transform() const { return _cam0to1; }
    void setSensorCompensation(boost::shared_ptr<ttool::CorrectTemperatureXYZ> p);
    boost::shared_ptr<ttool::CorrectTemperatureXYZ> getSensorCompensation();
    void resetSensorCompensation();

    void doIt(std::vector<boost::shared_ptr<Target3DHistory>> targets) const;
    void doTarget(boost::shared_ptr<Target3DHistory> target) const;

private:
    Vector _camParams[2];
    Vector _cam0to1;
    MatrixTH _mCam0to1;
    MatrixTH _mCam0ToCentral;
    boost::shared_ptr<ttool::CorrectTemperatureXYZ> _sensorCompensation;
};

}  // namespace ocip
