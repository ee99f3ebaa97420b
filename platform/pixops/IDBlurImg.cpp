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

    // Smooths L lines of n values in place: value i of line l at
    // x[l * lineStep + i * stride]; tmp holds L n values. The lines are
    // independent recursions run side by side.
    template <int L>
    void run(double* x, long n, long stride, long lineStep, double* tmp) const
    {
        if (n <= 0) return;
        const double den = 1.0 - b1 - b2;
        // Causal pass, the border value extended to the left.
        double xm1[L], ym1[L], ym2[L];
        for (int l = 0; l < L; ++l) {
            xm1[l] = x[l * lineStep];
            ym1[l] = ym2[l] = (a0 + a1) / den * x[l * lineStep];
        }
        for (long i = 0; i < n; ++i)
            for (int l = 0; l < L; ++l) {
                const double xi = x[l * lineStep + i * stride];
                const double y = a0 * xi + a1 * xm1[l] + b1 * ym1[l] + b2 * ym2[l];
                tmp[i * L + l] = y;
                xm1[l] = xi;
                ym2[l] = ym1[l];
                ym1[l] = y;
            }
        // Anticausal pass, the border value extended to the right.
        double xp1[L], xp2[L], yp1[L], yp2[L];
        for (int l = 0; l < L; ++l) {
            const double last = x[l * lineStep + (n - 1) * stride];
            xp1[l] = xp2[l] = last;
            yp1[l] = yp2[l] = (a2 + a3) / den * last;
        }
        for (long i = n - 1; i >= 0; --i)
            for (int l = 0; l < L; ++l) {
                double& xi = x[l * lineStep + i * stride];
                const double v = xi;
                const double y = a2 * xp1[l] + a3 * xp2[l] + b1 * yp1[l] + b2 * yp2[l];
                xi = tmp[i * L + l] + y;
                xp2[l] = xp1[l];
                xp1[l] = v;
                yp2[l] = yp1[l];
                yp1[l] = y;
            }
    }

    // Smooths `lines` lines, four at a time.
    void runAll(double* x, long lines, long n, long stride, long lineStep,
                std::vector<double>& tmp) const
    {
        tmp.resize(static_cast<std::size_t>(4 * n));
        long l = 0;
        for (; l + 4 <= lines; l += 4) run<4>(x + l * lineStep, n, stride, lineStep, tmp.data());
        for (; l < lines; ++l) run<1>(x + l * lineStep, n, stride, lineStep, tmp.data());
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
    filter.runAll(_work.data(), h, w, 1, w, _line);  // rows
    filter.runAll(_work.data(), w, h, w, 1, _line);  // columns

    storeResult(ISize(w, h),
                outputType(src.getDataType() == IDataType::Double ? IDataType::Double
                                                                  : IDataType::Float),
                _work.data());
}
