#include "platform/pixops/ICBlurImg.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Convolves n values spaced by stride with the 2 R + 1 weights in place, the
// first and last values extended, outputs [o0, o1) only (the others keep
// their input); line holds n + 2 R values.
void convolve(double* x, long n, long stride, const std::vector<double>& weights,
              std::vector<double>& line, long o0, long o1)
{
    if (n <= 0 || o0 >= o1) return;
    const long radius = static_cast<long>(weights.size() / 2);
    double* padded = line.data();
    for (long i = 0; i < radius; ++i) padded[i] = x[0];
    for (long i = 0; i < n; ++i) padded[radius + i] = x[i * stride];
    for (long i = 0; i < radius; ++i) padded[radius + n + i] = x[(n - 1) * stride];
    const double* w = weights.data();
    const long taps = static_cast<long>(weights.size());
    // Four outputs side by side, each summed in the order of its taps.
    long i = o0;
    for (; i + 4 <= o1; i += 4) {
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
    for (; i < o1; ++i) {
        const double* p = padded + i;
        double s = 0.0;
        for (long k = 0; k < taps; ++k) s += w[k] * p[k];
        x[i * stride] = s;
    }
}

// The rows [r0, r1) of the row pass: those the column pass reads for its
// outputs b pixels or more from the top and bottom (every row when the
// taps reach the edges).
void rowPassRows(int h, int b, long radius, int& r0, int& r1)
{
    r0 = 0;
    r1 = h;
    if (b >= radius) {
        r0 = static_cast<int>(b - radius);
        r1 = static_cast<int>(h - b + radius);
    }
}

#if defined(__x86_64__)
// Four outputs of taps summed from p, p + step, ...: lane l from p[l + step k].
__attribute__((target("avx2"))) inline __m256d taps4(const double* p, long step,
                                                     const double* wt, long taps)
{
    __m256d s = _mm256_setzero_pd();
    for (long k = 0; k < taps; ++k)
        s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_broadcast_sd(wt + k), _mm256_loadu_pd(p + step * k)));
    return s;
}

// v to out, its lanes from done on only when done > 0 (keep's lanes).
__attribute__((target("avx2"))) inline void store4(double* out, int done, __m256i keep, __m256d v)
{
    if (done == 0)
        _mm256_storeu_pd(out, v);
    else
        _mm256_maskstore_pd(out, keep, v);
}

// Both passes four outputs to a vector, each output summed in the order of
// its taps as convolve sums it: the same values to the bit, whichever lane
// makes an output. The rows first, then the columns four at a time through a
// padded copy (line holds 4 (h + 2 R) values). The last outputs of a row, a
// column or a group of columns are a vector ending at the last one, which
// makes some outputs again (the same values), from the padded copies; a
// group of columns of which some are done stores the others' lanes only.
// Only the outputs b pixels or more from every edge are made (and what they
// read); fewer than four of them in a row or a column alone.
__attribute__((target("avx2"))) void blurAvx2(double* work, int w, int h,
                                              const std::vector<double>& weights,
                                              std::vector<double>& line, int b)
{
    const long radius = static_cast<long>(weights.size() / 2);
    const long taps = static_cast<long>(weights.size());
    const double* wt = weights.data();
    double* padded = line.data();
    int r0, r1;
    rowPassRows(h, b, radius, r0, r1);
    const int xEnd = w - b, yEnd = h - b;
    if (xEnd - b < 4 || yEnd - b < 4) {
        for (int y = r0; y < r1; ++y)
            convolve(work + static_cast<std::size_t>(y) * w, w, 1, weights, line, b, xEnd);
        for (int x = b; x < xEnd; ++x) convolve(work + x, h, w, weights, line, b, yEnd);
        return;
    }
    for (int y = r0; y < r1; ++y) {
        double* x = work + static_cast<std::size_t>(y) * w;
        for (long i = 0; i < radius; ++i) padded[i] = x[0];
        for (long i = 0; i < w; ++i) padded[radius + i] = x[i];
        for (long i = 0; i < radius; ++i) padded[radius + w + i] = x[w - 1];
        long i = b;
        // Independent sums side by side hide the adds' latency. A last part
        // of a row as wide again as a group is the group ending there.
        for (bool more = xEnd - b >= 16; more; i += 16) {
            if (i + 16 > xEnd) i = xEnd - 16;
            more = i + 16 < xEnd;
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
        for (; i + 8 <= xEnd; i += 8) {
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
        for (; i + 4 <= xEnd; i += 4) _mm256_storeu_pd(x + i, taps4(padded + i, 1, wt, taps));
        if (i < xEnd) _mm256_storeu_pd(x + xEnd - 4, taps4(padded + xEnd - 4, 1, wt, taps));
    }
    for (int x = b; x < xEnd; x += 4) {
        // The last group ends at the last column; its lanes of columns done
        // already (whose values are no longer the rows' pass) are not stored.
        const int done = x + 4 > xEnd ? x + 4 - xEnd : 0;
        const int cx = x - done;
        const __m256i keep = _mm256_cmpgt_epi64(_mm256_set_epi64x(3, 2, 1, 0),
                                                _mm256_set1_epi64x(done - 1));
        const double* first = work + cx;
        const double* last = work + static_cast<std::size_t>(h - 1) * w + cx;
        double* col = padded;
        for (long i = 0; i < radius; ++i, col += 4) _mm256_storeu_pd(col, _mm256_loadu_pd(first));
        for (int i = 0; i < h; ++i, col += 4)
            _mm256_storeu_pd(col, _mm256_loadu_pd(first + static_cast<std::size_t>(i) * w));
        for (long i = 0; i < radius; ++i, col += 4) _mm256_storeu_pd(col, _mm256_loadu_pd(last));
        double* const top = work + cx;
        // Rows four at a time, the last four ending at the last row.
        for (int y = b; y < yEnd; y += 4) {
            if (y + 4 > yEnd) y = yEnd - 4;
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
            store4(top + static_cast<std::size_t>(y) * w, done, keep, s0);
            store4(top + static_cast<std::size_t>(y + 1) * w, done, keep, s1);
            store4(top + static_cast<std::size_t>(y + 2) * w, done, keep, s2);
            store4(top + static_cast<std::size_t>(y + 3) * w, done, keep, s3);
        }
    }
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

void ICBlurImg::setUnreadBorder(int pixels)
{
    if (pixels < 0) throw std::invalid_argument("Blur border must not be negative");
    if (pixels != _border) {
        _border = pixels;
        setAltered();
    }
}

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
    // The outputs within the unread border are not made; they hold 0.
    const int b = static_cast<int>(std::min<long>(_border, std::min(w, h) / 2 + 1));
    if (w > 0 && h > 0 && 2 * b < w && 2 * b < h) {
#if defined(__x86_64__)
        if (hasAvx2()) {
            blurAvx2(_work.data(), w, h, _weights, _line, b);
        } else
#endif
        {
            int r0, r1;
            rowPassRows(h, b, radius, r0, r1);
            for (int y = r0; y < r1; ++y)
                convolve(_work.data() + static_cast<std::size_t>(y) * w, w, 1, _weights, _line, b,
                         w - b);
            for (int x = b; x < w - b; ++x)
                convolve(_work.data() + x, h, w, _weights, _line, b, h - b);
        }
    }
    if (b > 0) {
        const std::size_t uw = static_cast<std::size_t>(w);
        for (int y = 0; y < h; ++y) {
            double* row = _work.data() + static_cast<std::size_t>(y) * uw;
            if (y < b || y >= h - b || 2 * b >= w) {
                std::fill(row, row + uw, 0.0);
            } else {
                std::fill(row, row + b, 0.0);
                std::fill(row + (w - b), row + uw, 0.0);
            }
        }
    }

    storeResult(ISize(w, h),
                outputType(src.getDataType() == IDataType::Double ? IDataType::Double
                                                                  : IDataType::Float),
                _work.data());
}
