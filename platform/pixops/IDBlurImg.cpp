#include "platform/pixops/IDBlurImg.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Coefficients of the causal and anticausal second-order recursions.
struct Deriche {
    explicit Deriche(double alpha)
    {
        const double q = std::exp(-alpha);
        const double k = (1.0 - q) * (1.0 - q) / (1.0 + 2.0 * alpha * q - q * q);
        a0 = k;
        a1 = k * q * (alpha - 1.0);
        a2 = k * q * (alpha + 1.0);
        a3 = -k * q * q;
        b1 = 2.0 * q;
        b2 = -q * q;
    }

    // Smooths n values spaced by stride in place; tmp holds n values.
    void run(double* x, long n, long stride, std::vector<double>& tmp) const
    {
        if (n <= 0) return;
        const double den = 1.0 - b1 - b2;
        // Causal pass, the border value extended to the left.
        double xm1 = x[0];
        double ym1 = (a0 + a1) / den * x[0], ym2 = ym1;
        for (long i = 0; i < n; ++i) {
            const double xi = x[i * stride];
            const double y = a0 * xi + a1 * xm1 + b1 * ym1 + b2 * ym2;
            tmp[static_cast<std::size_t>(i)] = y;
            xm1 = xi;
            ym2 = ym1;
            ym1 = y;
        }
        // Anticausal pass, the border value extended to the right.
        const double last = x[(n - 1) * stride];
        double xp1 = last, xp2 = last;
        double yp1 = (a2 + a3) / den * last, yp2 = yp1;
        for (long i = n - 1; i >= 0; --i) {
            const double xi = x[i * stride];
            const double y = a2 * xp1 + a3 * xp2 + b1 * yp1 + b2 * yp2;
            x[i * stride] = tmp[static_cast<std::size_t>(i)] + y;
            xp2 = xp1;
            xp1 = xi;
            yp2 = yp1;
            yp1 = y;
        }
    }

    double a0, a1, a2, a3, b1, b2;
};

}  // namespace

IDBlurImg::IDBlurImg(IImage* source)
{
    if (source) setParent(source, 0);
}

IDBlurImg::~IDBlurImg() = default;

void IDBlurImg::setAlpha(float alpha)
{
    if (!(alpha > 0.0f) || std::isinf(alpha))
        throw std::invalid_argument("Blur alpha must be positive and finite");
    _alpha = alpha;
    setAltered();
}

void IDBlurImg::update()
{
    const IImage& src = sourceImage();
    const Region r = inputRegion(src);
    const int w = r.width, h = r.height;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    _work.resize(n);
    pixops_detail::readRegionExtended(src, r.x, r.y, w, h, _work.data());

    const Deriche filter(_alpha);
    _line.resize(static_cast<std::size_t>(w > h ? w : h));
    for (int y = 0; y < h; ++y)
        filter.run(_work.data() + static_cast<std::size_t>(y) * w, w, 1, _line);
    for (int x = 0; x < w; ++x) filter.run(_work.data() + x, h, w, _line);

    storeResult(ISize(w, h),
                outputType(src.getDataType() == IDataType::Double ? IDataType::Double
                                                                  : IDataType::Float),
                _work.data());
}
