#pragma once

#include "platform/pixops/Point.h"

// Operations on image positions (pixels). The point's coordinates are its
// fields x and y; the operations are free functions of namespace Ipp.
namespace Ipp {

bool operator==(const Point<double>& a, const Point<double>& b);
bool operator!=(const Point<double>& a, const Point<double>& b);
Point<double> operator+(const Point<double>& a, const Point<double>& b);
Point<double> operator-(const Point<double>& a, const Point<double>& b);
// Negates p itself and returns it.
Point<double>& operator-(Point<double>& p);
Point<double> operator*(const Point<double>& p, const double& s);
Point<double>& operator*=(Point<double>& p, const double& s);
// Multiplies by 1 / s.
Point<double> operator/(const Point<double>& p, const double& s);
Point<double>& operator/=(Point<double>& p, const double& s);
Point<double>& operator+=(Point<double>& p, const Point<double>& o);
Point<double>& operator-=(Point<double>& p, const Point<double>& o);

double dot(const Point<double>& p, const Point<double>& o);
// p.x o.y - p.y o.x
double cross(const Point<double>& p, const Point<double>& o);
double squaredNorm(const Point<double>& p);
double norm(const Point<double>& p);
double length(const Point<double>& p);
// Scales p by 1 / norm (no test for a zero norm) and returns it.
Point<double>& normalize(Point<double>& p);
// (-y, x) and (y, -x).
Point<double> directNormal(const Point<double>& p);
Point<double> indirectNormal(const Point<double>& p);

}  // namespace Ipp
