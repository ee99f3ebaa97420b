#pragma once

#include "library/processing/math/Vector.h"

namespace ttool {

// Temperature correction of one camera's image positions (pixels): moves a
// position to where it would be at the model's TMono. Corrects only with a
// 10-value model, a temperature above 0 and the switch on (off until
// enable). No locking: one owner sets it up, readers share it.
class CorrectTemperatureUV {
public:
    CorrectTemperatureUV();
    CorrectTemperatureUV(const CorrectTemperatureUV& other);
    CorrectTemperatureUV& operator=(const CorrectTemperatureUV& other);
    ~CorrectTemperatureUV();

    // The 10-value model (TemperatureUVParams).
    void setParams(const Vector& params);
    const Vector& getParams() const;
    bool areParamsDefined() const { return _bParamsDefined; }

    // Camera temperature, > 0.
    void setTemperature(double t);
    double temperature() const { return _dTemperature; }

    // Top-left corner of the image region positions are given in, full-frame
    // pixels.
    void setROIOrigin(double originU, double originV);

    void enable(bool on);
    bool isEnabled() const { return _bEnabled; }

    // (u, v) in region pixels, corrected in place: the drift at the
    // full-frame position is taken off. Does nothing, silently, unless a
    // correction can be made.
    void correct(double& u, double& v) const;

protected:
    bool checkParamSize(const Vector& params) const;

private:
    Vector _vParams;
    bool _bParamsDefined = false;
    double _dTemperature = 0.0;
    double _dROIOriginU = 0.0;
    double _dROIOriginV = 0.0;
    bool _bEnabled = false;
};

}  // namespace ttool
