#include "targets/detection/CFGaussModel.h"

#include <cmath>

#include "platform/pixops/IImage.h"

namespace tgt {

CFGaussModel::CFGaussModel() : ImageWindowCostFun(7)
{
    setWritesEveryValue(true);
}

CFGaussModel::~CFGaussModel() = default;

void CFGaussModel::imageChanged()
{
    _memo.invalidate();
}

void CFGaussModel::windowChanged(unsigned int m, std::size_t w)
{
    _exp.resize(m);
    _memo.resize(m);
    _dx.resize(w);
}

void CFGaussModel::columnOffsets(const Vector& p)
{
    const double cx = p[2], sx = p[4];
    for (int x = _x0; x < _x1; ++x) _dx[static_cast<std::size_t>(x - _x0)] = (x - cx) / sx;
}

// f = p0 + p1 E - I, E = exp(k Q), k = -1 / (2 (1 - rho^2)),
// Q = dx^2 - 2 rho dx dy + dy^2, evaluated in this order, with the column and
// row terms computed once.
void CFGaussModel::computeFunValue(const Vector& p)
{
    checkEvaluation(p);
    double* f = _vFunValue.data();
    if (_memo.matches(p, *_image)) {
        _memo.restore(f);
        return;
    }
    const double b = p[0], a = p[1], cy = p[3], sy = p[5], rho = p[6];
    const double k = -1.0 / (2.0 * (1.0 - rho * rho));
    const double rho2 = 2.0 * rho;
    columnOffsets(p);
    const double* dxs = _dx.data();
    const int w = _x1 - _x0;
    double* e = _exp.data();
    for (int y = _y0; y < _y1; ++y) {
        const float* row = _image->row<float>(y) + _x0;
        const double dy = (y - cy) / sy;
        const double dy2 = dy * dy;
        for (int i = 0; i < w; ++i) {
            const double dx = dxs[i];
            const double q = dx * dx - rho2 * dx * dy + dy2;
            const double ei = std::exp(k * q);
            e[i] = ei;
            f[i] = b + a * ei - row[i];
        }
        e += w;
        f += w;
    }
    _memo.store(p, *_image, _vFunValue.data());
}

// The Jacobian of the table, with 1 / p4 and 1 / p5 as factors.
void CFGaussModel::computeAnaJacValue(const Vector& p)
{
    checkEvaluation(p);
    const double a = p[1], cy = p[3], sx = p[4], sy = p[5], rho = p[6];
    const double k = -1.0 / (2.0 * (1.0 - rho * rho));
    const double rho2 = 2.0 * rho, ga = 2.0 * k * a, gq = -2.0 * k * rho;
    const double isx = 1.0 / sx, isy = 1.0 / sy;
    const double* cached = _memo.sameParams(p) ? _exp.data() : nullptr;
    columnOffsets(p);
    const double* dxs = _dx.data();
    const int w = _x1 - _x0;
    double* j = _mJacValue.data();
    for (int y = _y0; y < _y1; ++y) {
        const double dy = (y - cy) / sy;
        const double dy2 = dy * dy, rdy = rho * dy;
        for (int i = 0; i < w; ++i) {
            const double dx = dxs[i];
            const double q = dx * dx - rho2 * dx * dy + dy2;
            const double e = cached ? cached[i] : std::exp(k * q);
            const double g = ga * e;
            const double tx = g * (rdy - dx), ty = g * (rho * dx - dy);
            j[0] = 1.0;
            j[1] = e;
            j[2] = tx * isx;
            j[3] = ty * isy;
            j[4] = tx * dx * isx;
            j[5] = ty * dy * isy;
            j[6] = g * (gq * q - dx * dy);
            j += 7;
        }
        if (cached) cached += w;
    }
}

}  // namespace tgt
