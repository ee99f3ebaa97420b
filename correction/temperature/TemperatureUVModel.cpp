/*
 * Evaluates a ten-value drift model, linear in position and quadratic in temperature, and moves
 * its coefficients between region and full-frame coordinates. Both conversions go through
 * shiftOrigin with opposite signs, so one undoes the other up to rounding.
 */
#include "correction/temperature/TemperatureUVModel.h"

#include "correction/temperature/ThermoKitError.h"
#include "vision/sightkit/ImageROI.h"

namespace ttool {

namespace {

const char* const kBadModelSize = "Bad Temperature Compensation Vector size !";

void temperatureUVModelCheckModel(const Vector& model)
{
    if (model.size() != 10) THERMOKIT_THROW(kBadModelSize);
}

// m[2] += sign (L m[4] + Tp m[5]); m[6] += sign (L m[8] + Tp m[9]).
void shiftOrigin(const vis::ImageROI& roi, Vector& model, double sign)
{
    temperatureUVModelCheckModel(model);
    const double left = static_cast<double>(roi.getLeft());
    const double top = static_cast<double>(roi.getTop());
    // Full-frame u is region u plus left, so C (u - left) moves -C left into the constant term;
    // the slopes stay. With left 100 and C_U 0.002, going to full frame lowers A_U by 0.2.
    model[A_U] = model[A_U] + sign * left * model[C_U] + sign * top * model[D_U];
    model[A_V] = model[A_V] + sign * left * model[C_V] + sign * top * model[D_V];
}

}  // namespace

std::string toString(TemperatureUVParams param)
{
    static const char* const names[] = {"TMono", "TRef", "A_U", "B_U", "C_U",
                                        "D_U",   "A_V",  "B_V", "C_V", "D_V"};
    const unsigned int index = static_cast<unsigned int>(param);
    if (index > 9) THERMOKIT_THROW("Invalid TemperatureUVParams enum value");
    return names[index];
}

Vector getUVObsCorrection(const double& u, const double& v, const double& temperature,
                          const Vector& model)
{
    temperatureUVModelCheckModel(model);
    const double dT = temperature - model[TMono];
    // From (T - TRef)² - (TMono - TRef)² = (T - TMono)(T + TMono - 2 TRef): dT factors out, and
    // the drift is zero at TMono.
    const double s = model[TMono] + temperature - 2.0 * model[TRef];
    Vector d(2, Vector::NO_INIT);
    d[0] = dT * (model[A_U] + model[B_U] * s + model[C_U] * u + model[D_U] * v);
    d[1] = dT * (model[A_V] + model[B_V] * s + model[C_V] * u + model[D_V] * v);
    return d;
}

void fromROIToFullFrame(const vis::ImageROI& roi, Vector& model)
{
    shiftOrigin(roi, model, -1.0);
}

void fromFullFrameToROI(const vis::ImageROI& roi, Vector& model)
{
    shiftOrigin(roi, model, 1.0);
}

}  // namespace ttool
