#pragma once

#include <string>

#include "library/processing/math/Vector.h"

namespace ttool {

// Triangulation of one target of the stereo head with temperature
// compensation (see TempCompXYZ.h for the vectors and the 11-value model).
// Camera "0" is camera 0; any other id is camera 1. Compensates only with an
// 11-value model, both camera temperatures above 0 and the switch on (off
// until enable); otherwise it triangulates plainly. No locking.
class CorrectTemperatureXYZ {
public:
    CorrectTemperatureXYZ();
    CorrectTemperatureXYZ(const CorrectTemperatureXYZ& other);
    CorrectTemperatureXYZ& operator=(const CorrectTemperatureXYZ& other);
    ~CorrectTemperatureXYZ();

    void setCameraParams(const std::string& camId, const Vector& params, const Vector& invParams);
    void setStereoParams(const Vector& stereoTx);
    // Both cameras' parameters and the stereo transformation are set.
    bool areParamsDefined() const;

    void setModelParams(const Vector& model);
    const Vector& getModelParams() const;

    // Camera temperature, > 0.
    void setTemperature(const std::string& camId, double t);
    double temperature(const std::string& camId) const;
    // Top-left corner of a camera's image region, full-frame pixels.
    void setROIOrigin(const std::string& camId, double originU, double originV);

    void enable(bool on);
    bool isEnabled() const { return _bEnabled; }

    // Triangulates the target seen at uv0 and uv1 (region pixels); point and
    // gap receive the result, uv0 and uv1 the positions that go with the
    // compensated point. False when the parameters are missing or the rays
    // do not meet; point and gap are then untouched.
    bool correct(Vector& uv0, Vector& uv1, Vector& point, Vector& gap) const;

protected:
    // The two branches of correct, on full-frame positions.
    bool onlyIntersect(Vector& uv0, Vector& uv1, Vector& point, Vector& gap) const;
    bool compensation(Vector& uv0, Vector& uv1, Vector& point, Vector& gap) const;
    bool checkModelParamSize(const Vector& model) const;

private:
    static int cameraIndex(const std::string& camId);

    Vector _vModel;
    Vector _vCamParams0, _vInvParams0;
    Vector _vCamParams1, _vInvParams1;
    Vector _vStereoTx;
    double _dTemperature[2] = {0.0, 0.0};
    double _dROIOrigin[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    bool _bEnabled = false;
};

}  // namespace ttool
