/*
 * Computes the residuals and analytic Jacobian of a spot whose edge is a tanh in q, a correlated
 * quadratic form of the scaled offsets from the centre. The half-amplitude contour lies at q = 1.
 * Nothing is kept between the two evaluations, so each derives q from the parameters again.
 */
#include "targets/detection/CFTanhModel.h"

#include <cmath>

#include "platform/pixops/IImage.h"

namespace tgt {

CFTanhModel::CFTanhModel() : ImageWindowCostFun(8) {}

CFTanhModel::~CFTanhModel() = default;

void CFTanhModel::computeFunValue(const Vector& p)
{
    checkEvaluation(p);
    const double l = p[0], a = p[1], cx = p[2], cy = p[3], sx = p[4], sy = p[5], rho = p[6],
                 k = p[7];
    // Needs rho strictly between -1 and 1. With rho = 0 it is 0.5, so u = v = 1 gives q = 1,
    // exactly on the edge.
    const double inv = 1.0 / (2.0 * (1.0 - rho * rho));
    double* f = _vFunValue.data();
    for (int y = _y0; y < _y1; ++y) {
        const float* row = _image->row<float>(y);
        const double v = (y - cy) / sy;
        for (int x = _x0; x < _x1; ++x) {
            const double u = (x - cx) / sx;
            const double q = (u * u + v * v - 2.0 * rho * u * v) * inv;
            *f++ = l + 0.5 * a * (1.0 - std::tanh(k * (q - 1.0))) - row[x];
        }
    }
}

void CFTanhModel::computeAnaJacValue(const Vector& p)
{
    checkEvaluation(p);
    const double a = p[1], cx = p[2], cy = p[3], sx = p[4], sy = p[5], rho = p[6], k = p[7];
    const double inv = 1.0 / (2.0 * (1.0 - rho * rho));
    double* j = _mJacValue.data();
    for (int y = _y0; y < _y1; ++y) {
        const double v = (y - cy) / sy;
        for (int x = _x0; x < _x1; ++x) {
            const double u = (x - cx) / sx;
            const double q = (u * u + v * v - 2.0 * rho * u * v) * inv;
            const double s = k * (q - 1.0);
            const double t = std::tanh(s);
            const double h2 = 1.0 - t * t;  // 1 / cosh^2 s
            // The 1/2 of the model cancels the 2 from differentiating the quadratic form, so
            // neither appears here.
            const double g = -a * k * h2 * inv;
            const double tu = g * (rho * v - u), tv = g * (rho * u - v);
            j[0] = 1.0;
            j[1] = 0.5 * (1.0 - t);
            j[2] = tu / sx;
            j[3] = tv / sy;
            j[4] = tu * u / sx;
            j[5] = tv * v / sy;
            // A width derivative is the centre derivative times the scaled offset, since du/dsx =
            // u du/dcx.
            j[6] = g * (2.0 * rho * q - u * v);
            j[7] = -0.5 * a * h2 * (q - 1.0);
            // rho acts both through the cross term and through inv, which contributes the 2 rho q
            // part.
            j += 8;
        }
    }
}

}  // namespace tgt
