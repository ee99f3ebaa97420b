/*
 * Builds the stereo head from two camera models that must share one sensor id, and sets the stereo
 * transformation and its temperature independently.
 */
#include "correction/temperature/Sensor.h"

#include <stdexcept>

namespace ttool {

Sensor::Sensor(const CamModel& cam0, const CamModel& cam1)
    : _sId(cam0.sensorid()), _cam0(cam0), _cam1(cam1)
{
    if (cam0.sensorid() != cam1.sensorid()) throw std::logic_error("Bad sensor ID");
}

Sensor::Sensor(const Sensor& other) = default;

Sensor::~Sensor() = default;

void Sensor::stereotx(const Vector& tx)
{
    _stereoTx = tx;
}

void Sensor::stereotx_temp(double t)
{
    _stereoTxTemp = t;
}

}  // namespace ttool
