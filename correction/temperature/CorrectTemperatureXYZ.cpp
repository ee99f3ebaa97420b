/*
 * Intersects a pair of image positions from two cameras into a 3D point, with temperature
 * compensation when it is switched on and fully set up, and plainly otherwise. correct() is the
 * entry: it shifts the positions to full-frame pixels, picks one of the two paths and shifts them
 * back. Camera, inverse and stereo parameters are required for either path.
 */
#include "correction/temperature/CorrectTemperatureXYZ.h"

#include "correction/temperature/TempCompXYZ.h"
#include "correction/temperature/ThermoKitError.h"
#include "vision/sightkit/Intersection.h"

namespace ttool {

namespace {

void addOrigin(Vector& uv, const double origin[2], double sign)
{
    uv[0] = uv[0] + sign * origin[0];
    uv[1] = uv[1] + sign * origin[1];
}

}  // namespace

CorrectTemperatureXYZ::CorrectTemperatureXYZ() = default;

CorrectTemperatureXYZ::CorrectTemperatureXYZ(const CorrectTemperatureXYZ& other) = default;

CorrectTemperatureXYZ& CorrectTemperatureXYZ::operator=(const CorrectTemperatureXYZ& other) =
    default;

CorrectTemperatureXYZ::~CorrectTemperatureXYZ() = default;

// Any id other than "0" selects the second camera, so an unknown id such as "7" writes to or reads
// from camera 1 without an error.
int CorrectTemperatureXYZ::cameraIndex(const std::string& camId)
{
    return camId == "0" ? 0 : 1;
}

void CorrectTemperatureXYZ::setCameraParams(const std::string& camId, const Vector& params,
                                            const Vector& invParams)
{
    // Both sizes are checked before anything is stored, so a refused call cannot leave a camera
    // with new parameters and an old inverse.
    if (params.size() != 10) THERMOKIT_THROW("Invalid camera vector size");
    if (invParams.size() != 5) THERMOKIT_THROW("Invalid inverse camera vector size");
    if (cameraIndex(camId) == 0) {
        _vCamParams0 = params;
        _vInvParams0 = invParams;
    } else {
        _vCamParams1 = params;
        _vInvParams1 = invParams;
    }
}

void CorrectTemperatureXYZ::setStereoParams(const Vector& stereoTx)
{
    if (stereoTx.size() != 6) THERMOKIT_THROW("Invalid stereo params vector size");
    _vStereoTx = stereoTx;
}

// Leaves out the model and the temperatures, since plain intersection works without them;
// correct() checks those separately.
bool CorrectTemperatureXYZ::areParamsDefined() const
{
    return _vCamParams0.size() == 10 && _vInvParams0.size() == 5 && _vCamParams1.size() == 10 &&
           _vInvParams1.size() == 5 && _vStereoTx.size() == 6;
}

bool CorrectTemperatureXYZ::checkModelParamSize(const Vector& model) const
{
    return model.size() == 11;
}

void CorrectTemperatureXYZ::setModelParams(const Vector& model)
{
    if (!checkModelParamSize(model)) THERMOKIT_THROW("Invalid model params vector size");
    _vModel = model;
}

const Vector& CorrectTemperatureXYZ::getModelParams() const
{
    if (!checkModelParamSize(_vModel)) THERMOKIT_THROW("Invalid model params vector size");
    return _vModel;
}

void CorrectTemperatureXYZ::setTemperature(const std::string& camId, double t)
{
    if (!(t > 0.0)) THERMOKIT_THROW("incorrect temperature : ");
    _dTemperature[cameraIndex(camId)] = t;
}

double CorrectTemperatureXYZ::temperature(const std::string& camId) const
{
    return _dTemperature[cameraIndex(camId)];
}

void CorrectTemperatureXYZ::setROIOrigin(const std::string& camId, double originU,
                                         double originV)
{
    const int c = cameraIndex(camId);
    _dROIOrigin[c][0] = originU;
    _dROIOrigin[c][1] = originV;
}

void CorrectTemperatureXYZ::enable(bool on)
{
    _bEnabled = on;
}

bool CorrectTemperatureXYZ::onlyIntersect(Vector& uv0, Vector& uv1, Vector& point,
                                          Vector& gap) const
{
    const Vector unit0 = detail::unitPosition(uv0, _vCamParams0);
    const Vector unit1 = detail::unitPosition(uv1, _vCamParams1);
    return vis::intersect(point, unit0, unit1, _vStereoTx, &gap);
}

// Both steps start from the measured positions, so uv0 and uv1 may be overwritten only after the
// second one. If the intersection reports failure, the function returns before assigning any of
// its four outputs.
bool CorrectTemperatureXYZ::compensation(Vector& uv0, Vector& uv1, Vector& point,
                                         Vector& gap) const
{
    const auto result = temp_comp_intersect(uv0, uv1, _vCamParams0, _vCamParams1, _vStereoTx,
                                            _dTemperature[0], _dTemperature[1], _vModel[0],
                                            _vModel[1], _vModel);
    if (!result.get<2>()) return false;
    point = result.get<0>();
    gap = result.get<1>();
    const auto moved = temp_comp_uv(uv0, uv1, _vCamParams0, _vInvParams0, _vCamParams1,
                                    _vInvParams1, _vStereoTx, _dTemperature[0], _dTemperature[1],
                                    _vModel[0], _vModel[1], _vModel);
    uv0 = moved.get<0>();
    uv1 = moved.get<1>();
    return true;
}

bool CorrectTemperatureXYZ::correct(Vector& uv0, Vector& uv1, Vector& point, Vector& gap) const
{
    // Returns before the positions are touched, so there is no shift to undo; the size check also
    // has to precede addOrigin, which uses two elements.
    if (!areParamsDefined()) return false;
    if (uv0.size() != 2 || uv1.size() != 2) THERMOKIT_THROW("Invalid image position vector size");
    addOrigin(uv0, _dROIOrigin[0], 1.0);
    addOrigin(uv1, _dROIOrigin[1], 1.0);
    bool result;
    try {
        // A missing model or temperature is not an error here: the point is then computed without
        // compensation.
        if (_bEnabled && checkModelParamSize(_vModel) && _dTemperature[0] > 0.0 &&
            _dTemperature[1] > 0.0)
            result = compensation(uv0, uv1, point, gap);
        else
            result = onlyIntersect(uv0, uv1, point, gap);
    } catch (...) {
        // The caller's vectors were shifted in place, so the origin must come off again before the
        // exception goes on.
        addOrigin(uv0, _dROIOrigin[0], -1.0);
        addOrigin(uv1, _dROIOrigin[1], -1.0);
        throw;
    }
    // Takes off the origin whether or not a point was found. With origin (100, 50), a position
    // (10, 20) is processed as (110, 70); if compensation moves it to (109.5, 70.2), the caller
    // gets (9.5, 20.2).
    addOrigin(uv0, _dROIOrigin[0], -1.0);
    addOrigin(uv1, _dROIOrigin[1], -1.0);
    return result;
}

}  // namespace ttool
