#pragma once

#include <string>

#include "library/processing/math/Vector.h"

namespace vis {
class ImageROI;
}

namespace ttool {

// Positions of the 10-value image-position temperature model. With
// dT = T - TRef the calibrated drift of a full-frame position (u, v) in
// pixels is X(T) - X(TRef) = dT (A + B dT + C u + D v), per axis.
enum TemperatureUVParams : unsigned int {
    TMono = 0,  // temperature at which the correction is zero
    TRef = 1,   // reference temperature of the calibration data
    A_U = 2,
    B_U = 3,
    C_U = 4,
    D_U = 5,
    A_V = 6,
    B_V = 7,
    C_V = 8,
    D_V = 9,
};

// "TMono", "TRef", "A_U", ... "D_V".
std::string toString(TemperatureUVParams param);

// (dU, dV), pixels: the drift of the full-frame position (u, v) between the
// model's TMono and temperature, X(temperature) - X(TMono).
Vector getUVObsCorrection(const double& u, const double& v, const double& temperature,
                          const Vector& model);

// The model of coefficients estimated in region coordinates rewritten for
// full-frame coordinates, in place, and the reverse.
void fromROIToFullFrame(const vis::ImageROI& roi, Vector& model);
void fromFullFrameToROI(const vis::ImageROI& roi, Vector& model);

}  // namespace ttool
