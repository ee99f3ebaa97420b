/*
 * Slides a kernel over the input region and writes one normalised correlation score per pixel. The
 * kernel's share of the formula, its mean-free weights and their norm, is worked out once when the
 * kernel is set, so ncc only has to sum over the image patch. A full update reads one enlarged
 * block of input and scores every position out of it, while scoreAt reads a single kernel-sized
 * patch on demand. Both overwrite the same patch buffer, so calls on one object must not overlap.
 */
#include "platform/pixops/ICorrelationImg.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Score of the kw x kh patch starting at p (row stride `stride`) against the
// centred kernel.
double ncc(const double* p, long stride, const double* centred, int kw, int kh, double kernelNorm)
{
    double s = 0.0, s2 = 0.0, sk = 0.0;
    for (int v = 0; v < kh; ++v) {
        const double* row = p + v * stride;
        const double* k = centred + static_cast<long>(v) * kw;
        for (int u = 0; u < kw; ++u) {
            const double g = row[u];
            s += g;
            s2 += g * g;
            sk += g * k[u];
        }
    }
    const double n = static_cast<double>(kw) * kh;
    // Sum of squared deviations from one pass: values 1 and 3 give s = 4, s2 = 10, n = 2, so 10 -
    // 16 / 2 = 2. Rounding can leave a flat patch at or just below 0, and the negated test below
    // catches that as well as NaN before the square root.
    const double var = s2 - s * s / n;
    if (!(var > 0.0) || !(kernelNorm > 0.0)) return 0.0;
    // sum (I - mean I) K' = sum I K' because K' sums to 0.
    return std::clamp(sk / (std::sqrt(var) * kernelNorm), -1.0, 1.0);
}

}  // namespace

ICorrelationImg::ICorrelationImg(IImage* source)
{
    if (source) setParent(source, 0);
}

ICorrelationImg::~ICorrelationImg() = default;

void ICorrelationImg::setKernel(const IKernel* kernel)
{
    _kernel = kernel ? std::make_unique<IKernel>(*kernel) : nullptr;
    prepareKernel();
    setAltered();
    touch();  // scores sampled with scoreAt change at once
}

void ICorrelationImg::prepareKernel()
{
    _centred.clear();
    // Reset before the null check, so that removing the kernel leaves no weights or norm of the
    // previous one.
    _kernelNorm = 0.0;
    if (!_kernel) return;
    const int kw = _kernel->getWidth(), kh = _kernel->getHeight();
    _centred.resize(static_cast<std::size_t>(kw) * static_cast<std::size_t>(kh));
    double mean = 0.0;
    for (int v = 0; v < kh; ++v)
        for (int u = 0; u < kw; ++u) {
            const double k = _kernel->getValue(u, v);
            _centred[static_cast<std::size_t>(v) * kw + u] = k;
            mean += k;
        }
    if (!_centred.empty()) mean /= static_cast<double>(_centred.size());
    double norm = 0.0;
    for (double& k : _centred) {
        k -= mean;
        norm += k * k;
    }
    _kernelNorm = std::sqrt(norm);
}

double ICorrelationImg::scoreAt(int x, int y)
{
    if (!_kernel) throw std::logic_error("Correlation without a kernel");
    const IImage& src = sourceImage();
    const int kw = _kernel->getWidth(), kh = _kernel->getHeight();
    // An even width has its extra column on the right: kw = 4 puts x0 at x - 1 and covers up to x
    // + 2.
    const long long x0 = static_cast<long long>(x) - (kw - 1) / 2;
    const long long y0 = static_cast<long long>(y) - (kh - 1) / 2;
    if (kw == 0 || kh == 0 || x0 < 0 || y0 < 0 || x0 + kw > src.getWidth() ||
        y0 + kh > src.getHeight())
        return -1.0;
    std::vector<double>& patch = _patch;
    patch.resize(static_cast<std::size_t>(kw) * static_cast<std::size_t>(kh));
    pixops_detail::readRegionZero(src, static_cast<int>(x0), static_cast<int>(y0), kw, kh,
                                  patch.data());
    return ncc(patch.data(), kw, _centred.data(), kw, kh, _kernelNorm);
}

void ICorrelationImg::update()
{
    if (!_kernel) throw std::logic_error("Correlation without a kernel");
    const IImage& src = sourceImage();
    const Region r = inputRegion(src);
    const int w = r.width, h = r.height;
    const int kw = _kernel->getWidth(), kh = _kernel->getHeight();
    const int hx = (kw - 1) / 2, hy = (kh - 1) / 2;
    // Positions skipped by the bounds tests below keep this -1.
    _scores.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), -1.0);
    // The input pixels that the kernel can cover from the region.
    const int pw = w + kw - 1, ph = h + kh - 1;
    if (w > 0 && h > 0 && kw > 0 && kh > 0) {
        _patch.resize(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph));
        // With the origin moved back by (hx, hy), element (x, y) of the block is the top left of
        // the patch for output (x, y).
        pixops_detail::readRegionZero(src, r.x - hx, r.y - hy, pw, ph, _patch.data());
        for (int y = 0; y < h; ++y) {
            const long long sy0 = static_cast<long long>(r.y) + y - hy;
            // Tested against the whole input, not the region, so pixels at the region's edge still
            // score from neighbours outside it.
            if (sy0 < 0 || sy0 + kh > src.getHeight()) continue;
            for (int x = 0; x < w; ++x) {
                const long long sx0 = static_cast<long long>(r.x) + x - hx;
                if (sx0 < 0 || sx0 + kw > src.getWidth()) continue;
                _scores[static_cast<std::size_t>(y) * w + x] =
                    ncc(_patch.data() + static_cast<std::size_t>(y) * pw + x, pw, _centred.data(),
                        kw, kh, _kernelNorm);
            }
        }
    }
    if (byteScores) {
        // Negative scores and the -1 marker all become 0 here; only the Float output keeps them
        // apart.
        for (double& s : _scores) s = std::max(s, 0.0) * 255.0;
        storeResult(ISize(w, h), IDataType::UChar, _scores.data());
    } else {
        storeResult(ISize(w, h), IDataType::Float, _scores.data());
    }
}
