#include "targets/detection/CFTanhEllispeModel.h"

#include <cmath>

#include "platform/pixops/IImage.h"
#include "targets/detection/DistToEllipseApproximation.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

using DistToEllipseApproximation::detail::bisectorLineToFoci;
using DistToEllipseApproximation::detail::derivBisectorLineToFoci;

CFTanhEllispeModel::CFTanhEllispeModel()
{
    setBoolAnaDer(true);
}

CFTanhEllispeModel::~CFTanhEllispeModel() = default;

void CFTanhEllispeModel::setImage(IImage* image)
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

void CFTanhEllispeModel::setAnalysisWindows(int x0, int y0, int x1, int y1)
{
    if (!(x0 < x1 && y0 < y1)) SPOTKIT_THROW("Invalid ROI");
    _x0 = x0;
    _y0 = y0;
    _x1 = x1;
    _y1 = y1;
    initCostFun(static_cast<unsigned int>(x1 - x0) * static_cast<unsigned int>(y1 - y0), 8);
}

void CFTanhEllispeModel::checkEvaluation(const Vector& p) const
{
    if (p.size() != 8) SPOTKIT_THROW("Wrong parameters size");
    if (_image == nullptr) SPOTKIT_THROW("Bad pointer");
    if (_x0 < 0 || _y0 < 0 || _x1 > _image->getWidth() || _y1 > _image->getHeight())
        SPOTKIT_THROW("Invalid ROI");
}

void CFTanhEllispeModel::computeFunValue(const Vector& p)
{
    checkEvaluation(p);
    double* f = _vFunValue.data();
    const std::size_t n = static_cast<std::size_t>(_x1 - _x0) * static_cast<std::size_t>(_y1 - _y0);
    const double l = p[0], amp = p[1], k = p[2], cx = p[3], cy = p[4], theta = p[5], a = p[6],
                 b = p[7];
    if (!(a > 0.0) || !(b > 0.0)) {
        for (std::size_t i = 0; i < n; ++i) f[i] = 10000.0;
        return;
    }
    const double c = std::cos(theta), s = std::sin(theta);
    for (int y = _y0; y < _y1; ++y) {
        const float* row = _image->row<float>(y);
        for (int x = _x0; x < _x1; ++x) {
            const double d = bisectorLineToFoci(x, y, cx, cy, a, b, c, s);
            *f++ = l + 0.5 * amp * (1.0 - std::tanh(k * d)) - row[x];
        }
    }
}

void CFTanhEllispeModel::computeAnaJacValue(const Vector& p)
{
    checkEvaluation(p);
    const double amp = p[1], k = p[2], cx = p[3], cy = p[4], theta = p[5], a = p[6], b = p[7];
    double* j = _mJacValue.data();
    const double c = std::cos(theta), s = std::sin(theta);
    for (int y = _y0; y < _y1; ++y) {
        for (int x = _x0; x < _x1; ++x) {
            double dcx, dcy, dth, da, db;
            const double d = derivBisectorLineToFoci(x, y, cx, cy, a, b, c, s, dcx, dcy, dth, da, db);
            const double t = std::tanh(k * d);
            const double sech2 = 1.0 - t * t;
            const double g = -0.5 * amp * k * sech2;
            j[0] = 1.0;
            j[1] = 0.5 * (1.0 - t);
            j[2] = -0.5 * amp * d * sech2;
            j[3] = g * dcx;
            j[4] = g * dcy;
            j[5] = g * dth;
            j[6] = g * da;
            j[7] = g * db;
            j += 8;
        }
    }
}

}  // namespace tgt
