/*
 * Computes the residuals and analytic Jacobian of an elliptical spot whose edge follows a tanh of
 * the distance to the ellipse. Both evaluations first fill the shared per-column offsets, then
 * walk the window row by row. The residual pass also records each pixel's distance and tanh, which
 * a Jacobian pass at the same parameters picks up. A residual request that matches the memo is
 * answered without touching the pixels.
 */
#include "targets/detection/CFTanhEllispeModel.h"

#include <cmath>

#include "platform/pixops/IImage.h"
#include "targets/detection/DistToEllipseApproximation.h"

namespace tgt {

namespace detail {
using DistToEllipseApproximation::detail::crossingDerivatives;
using DistToEllipseApproximation::detail::distance;
using DistToEllipseApproximation::detail::distanceDerivatives;
using DistToEllipseApproximation::detail::EllipseFrame;
}  // namespace detail

CFTanhEllispeModel::CFTanhEllispeModel() : ImageWindowCostFun(8) {}

CFTanhEllispeModel::~CFTanhEllispeModel() = default;

void CFTanhEllispeModel::imageChanged()
{
    _memo.invalidate();
}

void CFTanhEllispeModel::windowChanged(unsigned int m, std::size_t w)
{
    // A window 5 columns wide and 4 rows high needs m = 20 residual records but only w = 5 column
    // entries.
    _memo.resize(m);
    _points.resize(m);
    _dx.resize(w);
    _cdx.resize(w);
    _sdx.resize(w);
}

void CFTanhEllispeModel::columnOffsets(const Vector& p, double c, double s)
{
    const double cx = p[3];
    for (int x = _x0; x < _x1; ++x) {
        // Entries are relative to the window, so with _x0 = 5 column 7 lands at index 2.
        const std::size_t i = static_cast<std::size_t>(x - _x0);
        const double dx = x - cx;
        _dx[i] = dx;
        _cdx[i] = c * dx;
        _sdx[i] = s * dx;
    }
}

// f = p0 + (p1 / 2) (1 - tanh(p2 d)) - I, d = bisectorLineToFoci of the
// pixel, with the ellipse's own terms computed once and the rotation's
// products once per column and row.
void CFTanhEllispeModel::computeFunValue(const Vector& p)
{
    checkEvaluation(p);
    double* f = _vFunValue.data();
    if (_memo.matches(p, *_image)) {
        _memo.restore(f);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(_x1 - _x0) * static_cast<std::size_t>(_y1 - _y0);
    const double l = p[0], amp = p[1], k = p[2], cy = p[4], theta = p[5], a = p[6], b = p[7];
    // The negated comparisons also catch NaN semi-axes, which a plain a <= 0 test would let
    // through.
    if (!(a > 0.0) || !(b > 0.0)) {
        for (std::size_t i = 0; i < n; ++i) f[i] = 10000.0;
        // No distances were computed on this path, so _points still describes other parameters and
        // must not be reused.
        _pointsValid = false;
        _memo.store(p, *_image, f);
        return;
    }
    const double c = std::cos(theta), s = std::sin(theta);
    const detail::EllipseFrame e(a, b, c, s);
    columnOffsets(p, c, s);
    const int w = _x1 - _x0;
    Point* pt = _points.data();
    for (int y = _y0; y < _y1; ++y) {
        const float* row = _image->row<float>(y) + _x0;
        const double dy = y - cy, cdy = c * dy, sdy = s * dy;
        for (int i = 0; i < w; ++i) {
            double U, V;
            // The two cases differ by a quarter turn: with theta = 0, dx = 3, dy = 1 they give (U,
            // V) = (3, 1) and (1, -3).
            if (e.aMajor) {
                U = _cdx[i] - sdy;
                V = cdy + _sdx[i];
            } else {
                U = cdy + _sdx[i];
                V = sdy - _cdx[i];
            }
            Point& q = pt[i];
            q.d = detail::distance(e, _dx[i], dy, U, V, q.crossing, q.general);
            q.t = std::tanh(k * q.d);
            // With l = 10 and amp = 100 the model is 60 on the ellipse, where d = 0 and q.t = 0.
            f[i] = l + 0.5 * amp * (1.0 - q.t) - row[i];
        }
        pt += w;
        f += w;
    }
    _pointsValid = true;
    // f has advanced past the last residual by now, so the memo gets the start of the array
    // instead.
    _memo.store(p, *_image, _vFunValue.data());
}

void CFTanhEllispeModel::computeAnaJacValue(const Vector& p)
{
    checkEvaluation(p);
    const double amp = p[1], k = p[2], cy = p[4], theta = p[5], a = p[6], b = p[7];
    const double c = std::cos(theta), s = std::sin(theta);
    const detail::EllipseFrame e(a, b, c, s);
    // Distance and tanh do not depend on pixel values, so equal parameters are enough here.
    const bool cached = _pointsValid && _memo.sameParams(p);
    columnOffsets(p, c, s);
    const int w = _x1 - _x0;
    const Point* pt = _points.data();
    const double ha = -0.5 * amp;
    double* j = _mJacValue.data();
    for (int y = _y0; y < _y1; ++y) {
        const double dy = y - cy, cdy = c * dy, sdy = s * dy;
        for (int i = 0; i < w; ++i) {
            double U, V;
            if (e.aMajor) {
                U = _cdx[i] - sdy;
                V = cdy + _sdx[i];
            } else {
                U = cdy + _sdx[i];
                V = sdy - _cdx[i];
            }
            double dcx, dcy, dth, da, db, d, t;
            if (cached && pt[i].general && pt[i].crossing.crosses()) {
                // The residuals' construction and tanh.
                d = detail::crossingDerivatives(e, U, V, pt[i].crossing, dcx, dcy, dth, da, db);
                t = pt[i].t;
            } else {
                d = detail::distanceDerivatives(e, _dx[i], dy, U, V, dcx, dcy, dth, da, db);
                // The stored tanh fits only if both distance routines gave exactly the same d;
                // otherwise it is recomputed to agree with this d.
                t = cached && pt[i].d == d ? pt[i].t : std::tanh(k * d);
            }
            const double sech2 = 1.0 - t * t;
            // Chain rule factor df/dd, shared by the five geometric parameters; it fades to 0 far
            // from the edge, where t nears 1 or -1.
            const double g = ha * k * sech2;
            j[0] = 1.0;
            j[1] = 0.5 * (1.0 - t);
            j[2] = ha * d * sech2;
            j[3] = g * dcx;
            j[4] = g * dcy;
            j[5] = g * dth;
            j[6] = g * da;
            j[7] = g * db;
            j += 8;
        }
        // Without a cache pt is never read, so it can stay put.
        if (cached) pt += w;
    }
}

}  // namespace tgt
