#pragma once

// Conversions between Vector and std::valarray, apart from Vector.h so that
// users of Vector do not all read <valarray>.

#include <valarray>

#include "library/processing/math/Vector.h"

Vector toVector(const std::valarray<double>& v);
std::valarray<double> toValarray(const Vector& v);
