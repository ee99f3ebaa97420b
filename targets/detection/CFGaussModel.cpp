#include "targets/detection/CFGaussModel.h"

#include <immintrin.h>

#include <cmath>

#include "platform/pixops/IImage.h"

// glibc's vector exp (libmvec), four at a time; it may differ from the
// scalar exp in the last bits.
extern "C" __m256d _ZGVdN4v_exp(__m256d);

namespace tgt {

namespace {

__attribute__((target("avx2"))) void expWide(double* x, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(x + i, _ZGVdN4v_exp(_mm256_loadu_pd(x + i)));
    if (i < n) {
        // The last values through the same vector exp, so that a value's
        // exp does not depend on where it falls in its row.
        double t[4] = {0.0, 0.0, 0.0, 0.0};
        for (int j = i; j < n; ++j) t[j - i] = x[j];
        _mm256_storeu_pd(t, _ZGVdN4v_exp(_mm256_loadu_pd(t)));
        for (int j = i; j < n; ++j) x[j] = t[j - i];
    }
}

using v4d = double __attribute__((vector_size(32)));

// exp(k Q) into e and b + a E - I into f of four pixels, by the operations
// of the plain loops in their order: the same bits.
__attribute__((target("avx2"))) inline void residualBlock(const double* dx4, const float* pixels,
                                                          __m256d vdy, __m256d vdy2,
                                                          __m256d vrho2, __m256d vk, __m256d vb,
                                                          __m256d va, double* e, double* f)
{
    const __m256d dx = _mm256_loadu_pd(dx4);
    const __m256d q = _mm256_add_pd(
        _mm256_sub_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(_mm256_mul_pd(vrho2, dx), vdy)), vdy2);
    const __m256d ev = _ZGVdN4v_exp(_mm256_mul_pd(vk, q));
    _mm256_storeu_pd(e, ev);
    _mm256_storeu_pd(f, _mm256_sub_pd(_mm256_add_pd(vb, _mm256_mul_pd(va, ev)),
                                      _mm256_cvtps_pd(_mm_loadu_ps(pixels))));
}

// A window row's exp(k Q) into e and residuals into f, four pixels per AVX2
// vector; the last pixels through the same vector exp (see expWide).
__attribute__((target("avx2"))) void residualRowWide(const double* dxs, int w, double dy,
                                                     double dy2, double rho2, double k, double b,
                                                     double a, const float* row, double* e,
                                                     double* f)
{
    const __m256d vdy = _mm256_set1_pd(dy), vdy2 = _mm256_set1_pd(dy2),
                  vrho2 = _mm256_set1_pd(rho2), vk = _mm256_set1_pd(k), vb = _mm256_set1_pd(b),
                  va = _mm256_set1_pd(a);
    int i = 0;
    for (; i + 4 <= w; i += 4)
        residualBlock(dxs + i, row + i, vdy, vdy2, vrho2, vk, vb, va, e + i, f + i);
    if (i < w) {
        double dx[4] = {0.0, 0.0, 0.0, 0.0}, ev[4], fv[4];
        float pixels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int j = i; j < w; ++j) {
            dx[j - i] = dxs[j];
            pixels[j - i] = row[j];
        }
        residualBlock(dx, pixels, vdy, vdy2, vrho2, vk, vb, va, ev, fv);
        for (int j = i; j < w; ++j) {
            e[j] = ev[j - i];
            f[j] = fv[j - i];
        }
    }
}

// out[k] = (a[k], b[k], c[k], d[k]).
__attribute__((target("avx2"))) inline void transpose(__m256d a, __m256d b, __m256d c, __m256d d,
                                                      __m256d* out)
{
    const __m256d t0 = _mm256_unpacklo_pd(a, b), t1 = _mm256_unpackhi_pd(a, b);
    const __m256d t2 = _mm256_unpacklo_pd(c, d), t3 = _mm256_unpackhi_pd(c, d);
    out[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    out[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    out[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    out[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// The Jacobian's columns 1 to 6 of four pixels at dx with exps ev, in the
// plain loop's operations and order.
__attribute__((target("avx2"))) inline void jacobianColumns(v4d dx, v4d ev, v4d vdy, v4d vdy2,
                                                            v4d vrdy, v4d vrho, v4d vrho2,
                                                            v4d vga, v4d vgq, v4d visx,
                                                            v4d visy, v4d* c)
{
    const v4d q = dx * dx - vrho2 * dx * vdy + vdy2;
    const v4d g = vga * ev;
    const v4d tx = g * (vrdy - dx), ty = g * (vrho * dx - vdy);
    c[1] = ev;
    c[2] = tx * visx;
    c[3] = ty * visy;
    c[4] = tx * dx * visx;
    c[5] = ty * vdy * visy;
    c[6] = g * (vgq * q - dx * vdy);
}

// The Jacobian's rows of pixels [i, i + 4) of a window row, four pixels per
// AVX2 vector, each value by the same operations in the same order as the
// plain loop (no fused multiply-add): the same bits.
__attribute__((target("avx2"))) int jacobianWide(const double* dxs, const double* e, int w,
                                                 double* j, double dy, double dy2, double rdy,
                                                 double rho, double rho2, double ga, double gq,
                                                 double isx, double isy)
{
    const v4d vdy = {dy, dy, dy, dy}, vdy2 = {dy2, dy2, dy2, dy2}, vrdy = {rdy, rdy, rdy, rdy},
              vrho = {rho, rho, rho, rho}, vrho2 = {rho2, rho2, rho2, rho2}, vga = {ga, ga, ga, ga},
              vgq = {gq, gq, gq, gq}, visx = {isx, isx, isx, isx}, visy = {isy, isy, isy, isy};
    int i = 0;
    for (; i + 4 <= w; i += 4, j += 28) {
        v4d dx, ev;
        __builtin_memcpy(&dx, dxs + i, sizeof dx);
        __builtin_memcpy(&ev, e + i, sizeof ev);
        v4d c[7];
        jacobianColumns(dx, ev, vdy, vdy2, vrdy, vrho, vrho2, vga, vgq, visx, visy, c);
        // The four rows by two transposes: (1, E, c2, c3) and (c4, c5, c6)
        // of pixel k go to j + 7 k. A row's second store reaches into the
        // next row's first element, which is written after it; the last
        // row's stays within its own seven.
        __m256d a[4], b[4];
        transpose(_mm256_set1_pd(1.0), ev, c[2], c[3], a);
        transpose(c[4], c[5], c[6], c[6], b);
        for (int k = 0; k < 3; ++k) {
            _mm256_storeu_pd(j + 7 * k, a[k]);
            _mm256_storeu_pd(j + 7 * k + 4, b[k]);
        }
        _mm256_storeu_pd(j + 21, a[3]);
        _mm_storeu_pd(j + 25, _mm256_castpd256_pd128(b[3]));
        j[27] = c[6][3];
    }
    return i;
}

// The normal equations of the Jacobian of the rows [y0, y1) of the window
// at the exps e of its residuals f (see computeNormalEquations): each sum in
// four partial sums, one per lane (pixels i, i + 4, ... of every row; the
// last pixels of a row padded with zeros), added as (l0 + l1) + (l2 + l3).
// Column 0 of the Jacobian is 1: its sums are those of the other columns,
// A00 the number of residuals.
__attribute__((target("avx2"))) void normalSumsWide(const double* dxs, const double* e,
                                                    const double* f, int w, int y0, int y1,
                                                    double cy, double sy, double rho, double rho2,
                                                    double ga, double gq, double isx, double isy,
                                                    double* A, int lda, double* g)
{
    const v4d vrho = {rho, rho, rho, rho}, vrho2 = {rho2, rho2, rho2, rho2},
              vga = {ga, ga, ga, ga}, vgq = {gq, gq, gq, gq}, visx = {isx, isx, isx, isx},
              visy = {isy, isy, isy, isy};
    v4d sg[7] = {}, s0[7] = {}, s[7][7] = {};
    double tailDx[4] = {0.0, 0.0, 0.0, 0.0}, tailE[4] = {0.0, 0.0, 0.0, 0.0},
           tailF[4] = {0.0, 0.0, 0.0, 0.0};
    const int blocks = w & ~3;
    for (int y = y0; y < y1; ++y, e += w, f += w) {
        const double dy = (y - cy) / sy;
        const v4d vdy = {dy, dy, dy, dy}, vdy2 = {dy * dy, dy * dy, dy * dy, dy * dy};
        const double rdy = rho * dy;
        const v4d vrdy = {rdy, rdy, rdy, rdy};
        for (int t = blocks; t < w; ++t) {
            tailDx[t - blocks] = dxs[t];
            tailE[t - blocks] = e[t];
            tailF[t - blocks] = f[t];
        }
        for (int i = 0; i < w; i += 4) {
            const bool tail = i == blocks;
            v4d dx, ev, fv;
            __builtin_memcpy(&dx, tail ? tailDx : dxs + i, sizeof dx);
            __builtin_memcpy(&ev, tail ? tailE : e + i, sizeof ev);
            __builtin_memcpy(&fv, tail ? tailF : f + i, sizeof fv);
            v4d c[7];
            jacobianColumns(dx, ev, vdy, vdy2, vrdy, vrho, vrho2, vga, vgq, visx, visy, c);
            sg[0] += fv;
            for (int a = 1; a < 7; ++a) {
                sg[a] += fv * c[a];
                s0[a] += c[a];
                for (int b = a; b < 7; ++b) s[a][b] += c[a] * c[b];
            }
        }
    }
    const auto total = [](const v4d& v) { return (v[0] + v[1]) + (v[2] + v[3]); };
    A[0] = static_cast<double>(w) * (y1 - y0);
    for (int a = 0; a < 7; ++a) {
        g[a] = total(sg[a]);
        if (a > 0) A[a] = total(s0[a]);
        for (int b = a; b < 7 && a > 0; ++b) A[a * lda + b] = total(s[a][b]);
    }
}

}  // namespace

namespace detail {

bool wideExp()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

void expInPlace(double* x, int n)
{
    if (wideExp()) {
        expWide(x, n);
        return;
    }
    for (int i = 0; i < n; ++i) x[i] = std::exp(x[i]);
}

}  // namespace detail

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
    const bool wide = detail::wideExp();
    for (int y = _y0; y < _y1; ++y) {
        const float* row = _image->row<float>(y) + _x0;
        const double dy = (y - cy) / sy;
        const double dy2 = dy * dy;
        if (wide) {
            residualRowWide(dxs, w, dy, dy2, rho2, k, b, a, row, e, f);
            e += w;
            f += w;
            continue;
        }
        for (int i = 0; i < w; ++i) {
            const double dx = dxs[i];
            const double q = dx * dx - rho2 * dx * dy + dy2;
            e[i] = k * q;
        }
        detail::expInPlace(e, w);
        for (int i = 0; i < w; ++i) f[i] = b + a * e[i] - row[i];
        e += w;
        f += w;
    }
    _memo.store(p, *_image, _vFunValue.data());
}

// At the parameters of the last residuals only (where the solver asks for
// it), with the processor's AVX2; else the solver takes the Jacobian.
bool CFGaussModel::computeNormalEquations(const Vector& p, const double* f, double* A, int lda,
                                          double* g)
{
    checkEvaluation(p);
    if (!detail::wideExp() || !_memo.sameParams(p)) return false;
    const double a = p[1], cy = p[3], sx = p[4], sy = p[5], rho = p[6];
    const double k = -1.0 / (2.0 * (1.0 - rho * rho));
    const double rho2 = 2.0 * rho, ga = 2.0 * k * a, gq = -2.0 * k * rho;
    columnOffsets(p);
    normalSumsWide(_dx.data(), _exp.data(), f, _x1 - _x0, _y0, _y1, cy, sy, rho, rho2, ga, gq,
                   1.0 / sx, 1.0 / sy, A, lda, g);
    return true;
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
    _expRow.resize(static_cast<std::size_t>(w));
    for (int y = _y0; y < _y1; ++y) {
        const double dy = (y - cy) / sy;
        const double dy2 = dy * dy, rdy = rho * dy;
        // Without the residuals' values, the row's through the same exp.
        const double* row = cached;
        if (!cached) {
            for (int i = 0; i < w; ++i) {
                const double dx = dxs[i];
                _expRow[static_cast<std::size_t>(i)] = k * (dx * dx - rho2 * dx * dy + dy2);
            }
            detail::expInPlace(_expRow.data(), w);
            row = _expRow.data();
        }
        int i = 0;
        if (detail::wideExp()) {
            i = jacobianWide(dxs, row, w, j, dy, dy2, rdy, rho, rho2, ga, gq, isx, isy);
            j += 7 * i;
        }
        for (; i < w; ++i) {
            const double dx = dxs[i];
            const double q = dx * dx - rho2 * dx * dy + dy2;
            const double e = row[i];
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
