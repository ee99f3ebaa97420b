#include "targets/detection/CFTanhModel.h"

#include <cmath>

#include "platform/pixops/IImage.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

CFTanhModel::CFTanhModel()
{
    setBoolAnaDer(true);
}

CFTanhModel::~CFTanhModel() = default;

void CFTanhModel::setImage(IImage* image)
{
    if (image == nullptr) SPOTKIT_THROW("Bad pointer");
    image->resetCheck();
    if (image->getDataType() != IDataType::Float) SPOTKIT_THROW("Image type must be float");
    _image = image;
    _x0 = 0;
    _y0 = 0;
    _x1 = image->getWidth();
    _y1 = image->getHeight();
}

void CFTanhModel::setAnalysisWindows(int x0, int y0, int x1, int y1)
{
    if (!(x0 < x1 && y0 < y1)) SPOTKIT_THROW("Invalid ROI");
    _x0 = x0;
    _y0 = y0;
    _x1 = x1;
    _y1 = y1;
    initCostFun(static_cast<unsigned int>(x1 - x0) * static_cast<unsigned int>(y1 - y0), 8);
}

void CFTanhModel::checkEvaluation(const Vector& p) const
{
    if (p.size() != 8) SPOTKIT_THROW("Wrong parameters size");
    if (_image == nullptr) SPOTKIT_THROW("Bad pointer");
    if (_x0 < 0 || _y0 < 0 || _x1 > _image->getWidth() || _y1 > _image->getHeight())
        SPOTKIT_THROW("Invalid ROI");
}

void CFTanhModel::computeFunValue(const Vector& p)
{
    checkEvaluation(p);
    const double l = p[0], a = p[1], cx = p[2], cy = p[3], sx = p[4], sy = p[5], rho = p[6],
                 k = p[7];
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
            const double g = -a * k * h2 * inv;
            const double tu = g * (rho * v - u), tv = g * (rho * u - v);
            j[0] = 1.0;
            j[1] = 0.5 * (1.0 - t);
            j[2] = tu / sx;
            j[3] = tv / sy;
            j[4] = tu * u / sx;
            j[5] = tv * v / sy;
            j[6] = g * (2.0 * rho * q - u * v);
            j[7] = -0.5 * a * h2 * (q - 1.0);
            j += 8;
        }
    }
}

}  // namespace tgt
