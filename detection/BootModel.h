#pragma once

#include <map>

#include "library/processing/math/Vector.h"

namespace ttool {

// Warm-up model f(t) = A + B ln(1 + 0.001 t), t in milliseconds;
// params = (A, B).
double boot_model(const Vector& params, double t);

// Least-squares (A, B) of the samples t -> y (SVD; minimum-norm when the
// samples do not fix both). Logs the fit on "Analyzer" at INFO.
Vector boot_model_estimation(const std::map<double, double>& samples);

}  // namespace ttool
