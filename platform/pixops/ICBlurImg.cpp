#include "platform/pixops/ICBlurImg.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Convolves n values spaced by stride with the 2 R + 1 weights in place, the
// first and last values extended; line holds n + 2 R values.
void convolve(double* x, long n, long stride, const std::vector<double>& weights,
              std::vector<double>& line)
{
    if (n <= 0) return;
    const long radius = static_cast<long>(weights.size() / 2);
    double* padded = line.data();
    for (long i = 0; i < radius; ++i) padded[i] = x[0];
    for (long i = 0; i < n; ++i) padded[radius + i] = x[i * stride];
    for (long i = 0; i < radius; ++i) padded[radius + n + i] = x[(n - 1) * stride];
    const double* w = weights.data();
    const long taps = static_cast<long>(weights.size());
    // Four outputs side by side, each summed in the order of its taps.
    long i = 0;
    for (; i + 4 <= n; i += 4) {
        const double* p = padded + i;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (long k = 0; k < taps; ++k) {
            const double wk = w[k];
            s0 += wk * p[k];
            s1 += wk * p[k + 1];
            s2 += wk * p[k + 2];
            s3 += wk * p[k + 3];
        }
        x[i * stride] = s0;
        x[(i + 1) * stride] = s1;
        x[(i + 2) * stride] = s2;
        x[(i + 3) * stride] = s3;
    }
    for (; i < n; ++i) {
        const double* p = padded + i;
        double s = 0.0;
        for (long k = 0; k < taps; ++k) s += w[k] * p[k];
        x[i * stride] = s;
    }
}

#if defined(__x86_64__)
// Both passes four outputs to a vector, each output summed in the order of
// its taps as convolve sums it: the same values to the bit. The rows first,
// then the columns four at a time through a padded copy (line holds
// 4 (h + 2 R) values); a last column or two alone.
__attribute__((target("avx2"))) void blurAvx2(double* work, int w, int h,
                                              const std::vector<double>& weights,
                                              std::vector<double>& line)
{
    const long radius = static_cast<long>(weights.size() / 2);
    const long taps = static_cast<long>(weights.size());
    const double* wt = weights.data();
    double* padded = line.data();
    for (int y = 0; y < h; ++y) {
        double* x = work + static_cast<std::size_t>(y) * w;
        for (long i = 0; i < radius; ++i) padded[i] = x[0];
        for (long i = 0; i < w; ++i) padded[radius + i] = x[i];
        for (long i = 0; i < radius; ++i) padded[radius + w + i] = x[w - 1];
        long i = 0;
        // Independent sums side by side hide the adds' latency.
        for (; i + 16 <= w; i += 16) {
            const double* p = padded + i;
            __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd();
            __m256d s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
            for (long k = 0; k < taps; ++k) {
                const __m256d wk = _mm256_broadcast_sd(wt + k);
                s0 = _mm256_add_pd(s0, _mm256_mul_pd(wk, _mm256_loadu_pd(p + k)));
                s1 = _mm256_add_pd(s1, _mm256_mul_pd(wk, _mm256_loadu_pd(p + k + 4)));
                s2 = _mm256_add_pd(s2, _mm256_mul_pd(wk, _mm256_loadu_pd(p + k + 8)));
                s3 = _mm256_add_pd(s3, _mm256_mul_pd(wk, _mm256_loadu_pd(p + k + 12)));
            }
            _mm256_storeu_pd(x + i, s0);
            _mm256_storeu_pd(x + i + 4, s1);
            _mm256_storeu_pd(x + i + 8, s2);
            _mm256_storeu_pd(x + i + 12, s3);
        }
        for (; i + 8 <= w; i += 8) {
            const double* p = padded + i;
            __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd();
            for (long k = 0; k < taps; ++k) {
                const __m256d wk = _mm256_broadcast_sd(wt + k);
                s0 = _mm256_add_pd(s0, _mm256_mul_pd(wk, _mm256_loadu_pd(p + k)));
                s1 = _mm256_add_pd(s1, _mm256_mul_pd(wk, _mm256_loadu_pd(p + k + 4)));
            }
            _mm256_storeu_pd(x + i, s0);
            _mm256_storeu_pd(x + i + 4, s1);
        }
        for (; i + 4 <= w; i += 4) {
            const double* p = padded + i;
            __m256d s = _mm256_setzero_pd();
            for (long k = 0; k < taps; ++k)
                s = _mm256_add_pd(
                    s, _mm256_mul_pd(_mm256_broadcast_sd(wt + k), _mm256_loadu_pd(p + k)));
            _mm256_storeu_pd(x + i, s);
        }
        for (; i < w; ++i) {
            const double* p = padded + i;
            double s = 0.0;
            for (long k = 0; k < taps; ++k) s += wt[k] * p[k];
            x[i] = s;
        }
    }
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const double* first = work + x;
        const double* last = work + static_cast<std::size_t>(h - 1) * w + x;
        double* col = padded;
        for (long i = 0; i < radius; ++i, col += 4) _mm256_storeu_pd(col, _mm256_loadu_pd(first));
        for (int i = 0; i < h; ++i, col += 4)
            _mm256_storeu_pd(col, _mm256_loadu_pd(first + static_cast<std::size_t>(i) * w));
        for (long i = 0; i < radius; ++i, col += 4) _mm256_storeu_pd(col, _mm256_loadu_pd(last));
        int y = 0;
        for (; y + 4 <= h; y += 4) {
            const double* p = padded + 4 * static_cast<std::size_t>(y);
            __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd();
            __m256d s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
            for (long k = 0; k < taps; ++k) {
                const __m256d wk = _mm256_broadcast_sd(wt + k);
                const double* q = p + 4 * k;
                s0 = _mm256_add_pd(s0, _mm256_mul_pd(wk, _mm256_loadu_pd(q)));
                s1 = _mm256_add_pd(s1, _mm256_mul_pd(wk, _mm256_loadu_pd(q + 4)));
                s2 = _mm256_add_pd(s2, _mm256_mul_pd(wk, _mm256_loadu_pd(q + 8)));
                s3 = _mm256_add_pd(s3, _mm256_mul_pd(wk, _mm256_loadu_pd(q + 12)));
            }
            double* out = work + static_cast<std::size_t>(y) * w + x;
            _mm256_storeu_pd(out, s0);
            _mm256_storeu_pd(out + w, s1);
            _mm256_storeu_pd(out + 2 * static_cast<std::size_t>(w), s2);
            _mm256_storeu_pd(out + 3 * static_cast<std::size_t>(w), s3);
        }
        for (; y < h; ++y) {
            const double* p = padded + 4 * static_cast<std::size_t>(y);
            __m256d s = _mm256_setzero_pd();
            for (long k = 0; k < taps; ++k)
                s = _mm256_add_pd(
                    s, _mm256_mul_pd(_mm256_broadcast_sd(wt + k), _mm256_loadu_pd(p + 4 * k)));
            _mm256_storeu_pd(work + static_cast<std::size_t>(y) * w + x, s);
        }
    }
    for (; x < w; ++x) convolve(work + x, h, w, weights, line);
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

}  // namespace

ICBlurImg::ICBlurImg(IImage* source)
{
    if (source) setParent(source, 0);
}

ICBlurImg::~ICBlurImg() = default;

void ICBlurImg::setSigma(double sigma)
{
    if (!(sigma > 0.0) || std::isinf(sigma))
        throw std::invalid_argument("Blur sigma must be positive and finite");
    _sigma = sigma;
    setAltered();
}

void ICBlurImg::update()
{
    const IImage& src = sourceImage();
    const Region r = inputRegion(src);
    const int w = r.width, h = r.height;

    const long radius = std::max(1L, static_cast<long>(std::ceil(3.0 * _sigma)));
    // The taps again only for another sigma.
    if (_weightsSigma != _sigma) {
        _weights.resize(static_cast<std::size_t>(2 * radius + 1));
        double total = 0.0;
        for (long k = -radius; k <= radius; ++k) {
            const double v = std::exp(-0.5 * (k / _sigma) * (k / _sigma));
            _weights[static_cast<std::size_t>(k + radius)] = v;
            total += v;
        }
        for (double& v : _weights) v /= total;
        _weightsSigma = _sigma;
    }

    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    _work.resize(n);
    pixops_detail::readRegionExtended(src, r.x, r.y, w, h, _work.data());
    _line.resize(4 * static_cast<std::size_t>(std::max(w, h) + 2 * radius));
#if defined(__x86_64__)
    if (hasAvx2() && w > 0 && h > 0) {
        blurAvx2(_work.data(), w, h, _weights, _line);
    } else
#endif
    {
        for (int y = 0; y < h; ++y)
            convolve(_work.data() + static_cast<std::size_t>(y) * w, w, 1, _weights, _line);
        for (int x = 0; x < w; ++x) convolve(_work.data() + x, h, w, _weights, _line);
    }

    storeResult(ISize(w, h),
                outputType(src.getDataType() == IDataType::Double ? IDataType::Double
                                                                  : IDataType::Float),
                _work.data());
}
