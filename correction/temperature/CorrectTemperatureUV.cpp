/*
 * Keeps the settings for one camera and subtracts the modelled temperature drift from image
 * positions. The setters reject bad values by throwing before they store, so earlier settings
 * survive, while correct() leaves the position alone if a setting is missing.
 */
#include "correction/temperature/CorrectTemperatureUV.h"

#include "correction/temperature/TemperatureUVModel.h"
#include "correction/temperature/ThermoKitError.h"

namespace ttool {

CorrectTemperatureUV::CorrectTemperatureUV() = default;

CorrectTemperatureUV::CorrectTemperatureUV(const CorrectTemperatureUV& other) = default;

CorrectTemperatureUV& CorrectTemperatureUV::operator=(const CorrectTemperatureUV& other) = default;

CorrectTemperatureUV::~CorrectTemperatureUV() = default;

bool CorrectTemperatureUV::checkParamSize(const Vector& params) const
{
    return params.size() == 10;
}

void CorrectTemperatureUV::setParams(const Vector& params)
{
    if (!checkParamSize(params)) THERMOKIT_THROW("Invalid camera vector size");
    _vParams = Vector().initVector(params);
    _bParamsDefined = true;
}

const Vector& CorrectTemperatureUV::getParams() const
{
    if (!checkParamSize(_vParams)) THERMOKIT_THROW("Invalid camera vector size");
    return _vParams;
}

void CorrectTemperatureUV::setTemperature(double t)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(t > 0.0)) THERMOKIT_THROW("incorrect temperature : ");
    _dTemperature = t;
}

void CorrectTemperatureUV::setROIOrigin(double originU, double originV)
{
    _dROIOriginU = originU;
    _dROIOriginV = originV;
}

void CorrectTemperatureUV::enable(bool on)
{
    _bEnabled = on;
}

void CorrectTemperatureUV::correct(double& u, double& v) const
{
    if (!_bEnabled || !(_dTemperature > 0.0) || !checkParamSize(_vParams)) return;
    // The model is evaluated in full-frame pixels, but just the drift is subtracted, so the result
    // stays in region pixels. With u = 100, an origin of 500 and a drift of 0.3 found at 600, u
    // becomes 99.7.
    const Vector d =
        getUVObsCorrection(u + _dROIOriginU, v + _dROIOriginV, _dTemperature, _vParams);
    u = u - d[0];
    v = v - d[1];
}

}  // namespace ttool
