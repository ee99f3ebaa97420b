#pragma once

#include <boost/optional.hpp>
#include <string>

#include "correction/temperature/CamModel.h"
#include "library/processing/math/Vector.h"

namespace ttool {

// The stereo head of the temperature calibrations: copies of its two camera
// models (sharing their meshes) and, once known, the stereo transformation
// (6 values, camera 0 to camera 1) with the temperature at which it holds.
class Sensor {
public:
    // The cameras' sensor ids must agree.
    Sensor(const CamModel& cam0, const CamModel& cam1);
    Sensor(const Sensor& other);
    ~Sensor();

    std::string id() const { return _sId; }
    const CamModel& cam_0() const { return _cam0; }
    const CamModel& cam_1() const { return _cam1; }

    void stereotx(const Vector& tx);
    boost::optional<Vector> stereotx() const { return _stereoTx; }
    void stereotx_temp(double t);
    boost::optional<double> stereotx_temp() const { return _stereoTxTemp; }

private:
    std::string _sId;
    CamModel _cam0;
    CamModel _cam1;
    boost::optional<Vector> _stereoTx;
    boost::optional<double> _stereoTxTemp;
};

}  // namespace ttool
