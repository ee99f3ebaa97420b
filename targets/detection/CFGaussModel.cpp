#include "targets/detection/CFGaussModel.h"

#include <cmath>

#include "platform/pixops/IImage.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

CFGaussModel::CFGaussModel()
{
    setBoolAnaDer(true);
}

CFGaussModel::~CFGaussModel() = default;

void CFGaussModel::setImage(IImage* image)
{
    if (image == nullptr) SPOTKIT_THROW("Bad pointer");
    image->resetCheck();
    if (image->getDataType() != IDataType::Float) SPOTKIT_THROW("Image type must be float");
    _image = image;
    _x0 = 0;
    _y0 = 0;
    _x1 = image->getWidth();
    _y1 = image->getHeight();
    _expValid = false;
}

void CFGaussModel::setAnalysisWindows(int x0, int y0, int x1, int y1)
{
    if (!(x0 < x1 && y0 < y1)) SPOTKIT_THROW("Invalid ROI");
    _x0 = x0;
    _y0 = y0;
    _x1 = x1;
    _y1 = y1;
    const unsigned int m = static_cast<unsigned int>(x1 - x0) * static_cast<unsigned int>(y1 - y0);
    initCostFun(m, 7);
    _exp.resize(m);
    _expValid = false;
}

void CFGaussModel::checkEvaluation(const Vector& p) const
{
    if (p.size() != 7) SPOTKIT_THROW("Wrong parameters size");
    if (_image == nullptr) SPOTKIT_THROW("Bad pointer");
    if (_x0 < 0 || _y0 < 0 || _x1 > _image->getWidth() || _y1 > _image->getHeight())
        SPOTKIT_THROW("Invalid ROI");
}

void CFGaussModel::computeFunValue(const Vector& p)
{
    checkEvaluation(p);
    const double b = p[0], a = p[1], cx = p[2], cy = p[3], sx = p[4], sy = p[5], rho = p[6];
    const double k = -1.0 / (2.0 * (1.0 - rho * rho));
    double* f = _vFunValue.data();
    double* e = _exp.data();
    for (int y = _y0; y < _y1; ++y) {
        const float* row = _image->row<float>(y);
        const double dy = (y - cy) / sy;
        const double dy2 = dy * dy;
        for (int x = _x0; x < _x1; ++x) {
            const double dx = (x - cx) / sx;
            const double q = dx * dx - 2.0 * rho * dx * dy + dy2;
            *e = std::exp(k * q);
            *f++ = b + a * *e++ - row[x];
        }
    }
    for (int i = 0; i < 7; ++i) _expParams[i] = p[i];
    _expValid = true;
}

void CFGaussModel::computeAnaJacValue(const Vector& p)
{
    checkEvaluation(p);
    const double a = p[1], cx = p[2], cy = p[3], sx = p[4], sy = p[5], rho = p[6];
    const double k = -1.0 / (2.0 * (1.0 - rho * rho));
    bool same = _expValid;
    for (int i = 0; i < 7 && same; ++i) same = _expParams[i] == p[i];
    const double* cached = same ? _exp.data() : nullptr;
    double* j = _mJacValue.data();
    for (int y = _y0; y < _y1; ++y) {
        const double dy = (y - cy) / sy;
        const double dy2 = dy * dy;
        for (int x = _x0; x < _x1; ++x) {
            const double dx = (x - cx) / sx;
            const double q = dx * dx - 2.0 * rho * dx * dy + dy2;
            const double e = cached ? *cached++ : std::exp(k * q);
            const double g = 2.0 * k * a * e;
            const double tx = g * (rho * dy - dx), ty = g * (rho * dx - dy);
            j[0] = 1.0;
            j[1] = e;
            j[2] = tx / sx;
            j[3] = ty / sy;
            j[4] = tx * dx / sx;
            j[5] = ty * dy / sy;
            j[6] = g * (-2.0 * k * rho * q - dx * dy);
            j += 7;
        }
    }
}

}  // namespace tgt
