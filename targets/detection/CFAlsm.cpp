/*
 * Supplies the residuals and the analytic Jacobian for fitting a pattern to an image under an
 * affine map and a linear grey correction. Both evaluations walk the pattern in the same order,
 * map each element into the image and sample there through _interpolation, so residual and
 * Jacobian row n belong to the same element. Pattern and image must be set before either runs, and
 * setPattern() also sizes the result arrays.
 */
#include "targets/detection/CFAlsm.h"

#include <cmath>

#include "platform/pixops/IImage.h"
#include "platform/pixops/IKernel.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

void checkAlsmPattern(const IKernel* pattern, const char* file)
{
    auto fail = [file](const char* message) {
        throw SpotKitError(__LINE__, file, message, &g_spotKitLogger, 40000);
    };
    // Must come first, as the other tests read through the pointer; fail() throws, so none of them
    // runs on null.
    if (pattern == nullptr) fail("Bad pointer");
    if (pattern->getDataType() != IDataType::Float) fail("Bad kernel data type");
    if (pattern->isSeparable()) fail("Kernel must be non separable");
    if (pattern->getWidth() % 2 == 0 || pattern->getHeight() % 2 == 0)
        fail("Kernel size must be odd");
}

CFAlsm::CFAlsm() : _geoJac(2, 6)
{
    initGeometricalJacobian();
    setBoolAnaDer(true);
}

CFAlsm::~CFAlsm() = default;

void CFAlsm::setInterpolationFct(InterpolationFct fct)
{
    // Null restores bilinear sampling, so the evaluations can call the pointer untested.
    _interpolation = fct ? fct : &CFAlsm::bilinear;
}

void CFAlsm::setPattern(IKernel* pattern)
{
    checkAlsmPattern(pattern, __FILE__);
    _pattern = pattern;
    initCostFun(static_cast<unsigned int>(pattern->getWidth()) *
                    static_cast<unsigned int>(pattern->getHeight()),
                8);
}

void CFAlsm::setImage(IImage* image)
{
    if (image == nullptr) SPOTKIT_THROW("Bad pointer");
    image->resetCheck();
    if (image->getDataType() != IDataType::Float) SPOTKIT_THROW("Image type must be float");
    _image = image;
}

void CFAlsm::directTransformation(const Vector& p, double u, double v, double& x, double& y) const
{
    if (p.size() != 8) SPOTKIT_THROW("Wrong parameters size");
    x = p[0] + p[1] * u + p[2] * v;
    y = p[3] + p[4] * u + p[5] * v;
}

void CFAlsm::inverseTransformation(const Vector& p, double x, double y, double& u, double& v) const
{
    if (p.size() != 8) SPOTKIT_THROW("Wrong parameters size");
    // Solves the 2 x 2 system by determinants. With p = (50, 2, 0, 60, 0, 2) the point (54, 58)
    // has det 4, u = 8 / 4 = 2 and v = -4 / 4 = -1.
    const double det = p[1] * p[5] - p[4] * p[2];
    if (det == 0.0) SPOTKIT_THROW("Affine transformation can't be inverted");
    u = ((x - p[0]) * p[5] - (y - p[3]) * p[2]) / det;
    v = ((y - p[3]) * p[1] - (x - p[0]) * p[4]) / det;
}

double CFAlsm::bilinear(const float* data, int width, int height, double x, double y,
                        double outside)
{
    // Also refuses NaN coordinates.
    if (!(x >= 0.0 && y >= 0.0 && x <= width - 1 && y <= height - 1)) return outside;
    const int i = static_cast<int>(x), j = static_cast<int>(y);
    const double fx = x - i, fy = y - j;
    const float* p = data + static_cast<long>(j) * width + i;
    // On a grid line the neighbour has no weight and may not exist: at x = width - 1, p[1] would
    // lie in the next row or past the data. These cases read only the pixels they need.
    if (fx == 0.0 && fy == 0.0) return p[0];
    if (fx == 0.0) return (1.0 - fy) * p[0] + fy * p[width];
    if (fy == 0.0) return (1.0 - fx) * p[0] + fx * p[1];
    return (1.0 - fx) * (1.0 - fy) * p[0] + fx * (1.0 - fy) * p[1] + (1.0 - fx) * fy * p[width] +
           fx * fy * p[width + 1];
}

void CFAlsm::initGeometricalJacobian()
{
    _geoJac.zeroed();
    _geoJac[0][0] = 1.0;
    _geoJac[1][3] = 1.0;
}

void CFAlsm::geometricalJacobian(double u, double v)
{
    // Rows are six long, so 6 + k addresses the derivatives of y. The two ones set by
    // initGeometricalJacobian() stay, as only the entries that depend on u and v are rewritten.
    double* g = _geoJac.data();
    g[1] = u;
    g[2] = v;
    g[6 + 4] = u;
    g[6 + 5] = v;
}

void CFAlsm::checkEvaluation(const Vector& p) const
{
    if (_image == nullptr) SPOTKIT_THROW("Image must be set");
    if (p.size() != 8) SPOTKIT_THROW("Wrong parameters size");
    if (_pattern == nullptr) SPOTKIT_THROW("Bad pointer");
}

void CFAlsm::computeFunValue(const Vector& p)
{
    checkEvaluation(p);
    const int kw = _pattern->getWidth(), kh = _pattern->getHeight();
    const int hw = kw / 2, hh = kh / 2;
    const float* data = static_cast<const float*>(_image->getData());
    const int W = _image->getWidth(), H = _image->getHeight();
    const float* k = static_cast<const float*>(_pattern->getData());
    double* f = _vFunValue.data();
    for (int v = -hh; v <= hh; ++v)
        for (int u = -hw; u <= hw; ++u) {
            const double x = p[0] + p[1] * u + p[2] * v;
            const double y = p[3] + p[4] * u + p[5] * v;
            // A sample of 100 with gain 1.5 and offset 20 becomes 170; against a pattern value of
            // 160 the residual is 10.
            const double g = _interpolation(data, W, H, x, y, 0.0);
            *f++ = p[7] * g + p[6] - k[(v + hh) * kw + (u + hw)];
        }
}

void CFAlsm::computeAnaJacValue(const Vector& p)
{
    checkEvaluation(p);
    const int kw = _pattern->getWidth(), kh = _pattern->getHeight();
    const int hw = kw / 2, hh = kh / 2;
    const float* data = static_cast<const float*>(_image->getData());
    const int W = _image->getWidth(), H = _image->getHeight();
    const std::vector<bool>& flags = getEstimFlags();
    bool estimated[8];
    for (int i = 0; i < 8; ++i) estimated[i] = flags[static_cast<std::size_t>(i)];
    // The row length in the Jacobian, which must equal the number of set flags. With parameter 2
    // held it is 7, and parameter 3 moves up to column 2.
    const int n = static_cast<int>(_mJacValue.getCol());
    double* j = _mJacValue.data();
    const double* G = static_cast<const Matrix&>(_geoJac).data();
    for (int v = -hh; v <= hh; ++v)
        for (int u = -hw; u <= hw; ++u) {
            const double x = p[0] + p[1] * u + p[2] * v;
            const double y = p[3] + p[4] * u + p[5] * v;
            const double g = _interpolation(data, W, H, x, y, 0.0);
            // Central differences over two pixels. A neighbour outside the image counts as 0, so
            // at x = 0 the slope is half the value at x = 1.
            const double ix = 0.5 * (_interpolation(data, W, H, x + 1.0, y, 0.0) -
                                     _interpolation(data, W, H, x - 1.0, y, 0.0));
            const double iy = 0.5 * (_interpolation(data, W, H, x, y + 1.0, 0.0) -
                                     _interpolation(data, W, H, x, y - 1.0, 0.0));
            geometricalJacobian(u, v);
            int c = 0;
            // Chain rule: image slope times the movement of the sample point, scaled by the gain.
            // For parameter 1 with u = 3, ix = 4 and gain 1.5 the entry is 1.5 * 4 * 3 = 18.
            for (int k = 0; k < 6; ++k)
                if (estimated[k]) j[c++] = p[7] * (ix * G[k] + iy * G[6 + k]);
            // The residual is linear in offset and gain, so their derivatives are 1 and the sample
            // itself.
            if (estimated[6]) j[c++] = 1.0;
            if (estimated[7]) j[c++] = g;
            j += n;
        }
}

}  // namespace tgt
