#include "targets/detection/CFGaussModel.h"

#include <immintrin.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/pixops/IImage.h"

namespace tgt {

namespace {

using v4d = double __attribute__((vector_size(32)));
using v4l = long long __attribute__((vector_size(32)));

// a b + c in one rounding.
__attribute__((target("avx2,fma"))) inline v4d fma4(v4d a, v4d b, v4d c)
{
    return _mm256_fmadd_pd(a, b, c);
}

// exp(x) = 2^n exp(r), n = round(x / ln 2), r = x - n ln 2 (ln 2 in two
// parts), exp(r) by its Taylor polynomial of degree 13 (|r| <= ln 2 / 2:
// its remainder under 0.05 units in the last place), 2^n as two factors so
// that results under the smallest normal number are rounded once and those
// past the largest are infinite. The same operations on one value (plain)
// and on four (AVX2 with FMA): the same bits.
constexpr double kLog2e = 0x1.71547652b82fep0, kLn2Hi = 0x1.62e42fefa39efp-1,
                 kLn2Lo = 0x1.abc9e3b39803fp-56, kShifter = 0x1.8p52, kExpLow = -746.0,
                 kExpHigh = 710.0;
constexpr double kTaylor[14] = {1.0,
                                1.0,
                                1.0 / 2,
                                1.0 / 6,
                                1.0 / 24,
                                1.0 / 120,
                                1.0 / 720,
                                1.0 / 5040,
                                1.0 / 40320,
                                1.0 / 362880,
                                1.0 / 3628800,
                                1.0 / 39916800,
                                1.0 / 479001600,
                                1.0 / 6227020800.0};

// 2^n of an integral n in [-1022, 1023] held as shifter + n.
inline double powerOfTwo(double shifted)
{
    std::int64_t bits, base;
    std::memcpy(&bits, &shifted, sizeof bits);
    std::memcpy(&base, &kShifter, sizeof base);
    const std::int64_t e = (bits - base + 1023) << 52;
    double r;
    std::memcpy(&r, &e, sizeof r);
    return r;
}

double expPlain(double x)
{
    x = x < kExpLow ? kExpLow : x;
    x = x > kExpHigh ? kExpHigh : x;  // a NaN stays
    const double t = std::fma(x, kLog2e, kShifter);
    const double n = t - kShifter;
    double r = std::fma(n, -kLn2Hi, x);
    r = std::fma(n, -kLn2Lo, r);
    double p = kTaylor[13];
    for (int i = 12; i >= 0; --i) p = std::fma(p, r, kTaylor[i]);
    const double t1 = std::fma(n, 0.5, kShifter);
    const double n2 = n - (t1 - kShifter);
    return p * powerOfTwo(t1) * powerOfTwo(n2 + kShifter);
}

__attribute__((target("avx2,fma"))) inline v4d powerOfTwo4(v4d shifted)
{
    const v4l base = {0x4338000000000000LL, 0x4338000000000000LL, 0x4338000000000000LL,
                      0x4338000000000000LL};
    return (v4d)(((v4l)shifted - base + 1023) << 52);
}

__attribute__((target("avx2,fma"))) inline v4d exp4(v4d x)
{
    const v4d lo = {kExpLow, kExpLow, kExpLow, kExpLow},
              hi = {kExpHigh, kExpHigh, kExpHigh, kExpHigh},
              shifter = {kShifter, kShifter, kShifter, kShifter};
    x = x < lo ? lo : x;
    x = x > hi ? hi : x;
    const v4d t = fma4(x, v4d{} + kLog2e, shifter);
    const v4d n = t - shifter;
    v4d r = fma4(n, v4d{} - kLn2Hi, x);
    r = fma4(n, v4d{} - kLn2Lo, r);
    v4d p = v4d{} + kTaylor[13];
    for (int i = 12; i >= 0; --i) p = fma4(p, r, v4d{} + kTaylor[i]);
    // With 2^n and p 2^n normal numbers, each product by a power of two is
    // exact: p 2^n in one product is the two factors' result.
    const v4l normal = (n >= v4d{} - 1021.0) & (n <= v4d{} + 1023.0);
    if (_mm256_movemask_pd((__m256d)normal) == 0xF) return p * powerOfTwo4(t);
    const v4d t1 = fma4(n, v4d{} + 0.5, shifter);
    const v4d n2 = n - (t1 - shifter);
    return p * powerOfTwo4(t1) * powerOfTwo4(n2 + shifter);
}

// exp4 of two vectors at once: two independent chains of multiply-adds in
// flight instead of one (the same bits).
__attribute__((target("avx2,fma"))) inline void exp4x2(v4d& a, v4d& b)
{
    a = exp4(a);
    b = exp4(b);
}

__attribute__((target("avx2,fma"))) void expWide(double* x, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        v4d a, b;
        __builtin_memcpy(&a, x + i, sizeof a);
        __builtin_memcpy(&b, x + i + 4, sizeof b);
        exp4x2(a, b);
        __builtin_memcpy(x + i, &a, sizeof a);
        __builtin_memcpy(x + i + 4, &b, sizeof b);
    }
    for (; i + 4 <= n; i += 4) {
        v4d v;
        __builtin_memcpy(&v, x + i, sizeof v);
        v = exp4(v);
        __builtin_memcpy(x + i, &v, sizeof v);
    }
    for (; i < n; ++i) x[i] = expPlain(x[i]);
}

// k Q of a window row into e, four pixels per AVX2 vector, from the
// column terms dx^2 and 2 rho dx: the operations of the plain loop in their
// order, so the same bits.
__attribute__((target("avx2,fma"))) void exponentRowWide(const double* dxx, const double* r2dx,
                                                     int w, double dy, double dy2, double k,
                                                     double* e)
{
    const __m256d vdy = _mm256_set1_pd(dy), vdy2 = _mm256_set1_pd(dy2), vk = _mm256_set1_pd(k);
    int i = 0;
    for (; i + 4 <= w; i += 4) {
        const __m256d q = _mm256_add_pd(
            _mm256_sub_pd(_mm256_loadu_pd(dxx + i), _mm256_mul_pd(_mm256_loadu_pd(r2dx + i), vdy)),
            vdy2);
        _mm256_storeu_pd(e + i, _mm256_mul_pd(vk, q));
    }
    for (; i < w; ++i) {
        const double q = dxx[i] - r2dx[i] * dy + dy2;
        e[i] = k * q;
    }
}

// A window row's residuals fma(a, E, b) - I into f from its exps e, four
// pixels per vector (the same bits as the plain loop).
__attribute__((target("avx2,fma"))) void residualRowWide(const double* e, int w, double b,
                                                         double a, const float* row, double* f)
{
    const __m256d vb = _mm256_set1_pd(b), va = _mm256_set1_pd(a);
    int i = 0;
    for (; i + 4 <= w; i += 4)
        _mm256_storeu_pd(f + i, _mm256_sub_pd(_mm256_fmadd_pd(va, _mm256_loadu_pd(e + i), vb),
                                              _mm256_cvtps_pd(_mm_loadu_ps(row + i))));
    for (; i < w; ++i) f[i] = std::fma(a, e[i], b) - row[i];
}

// The sum of squares of the m residuals f: eight partial sums (residual j
// to sum j mod 8, the last block padded with zeros), each in the residuals'
// order and each square added in one rounding, then added as
// ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7)). No chain of additions
// one residual long; squaresPlain gives the same bits.
__attribute__((target("avx2,fma"))) double squaresWide(const double* f, int m)
{
    v4d lo = {}, hi = {};
    int j = 0;
    for (; j + 8 <= m; j += 8) {
        v4d a, b;
        __builtin_memcpy(&a, f + j, sizeof a);
        __builtin_memcpy(&b, f + j + 4, sizeof b);
        lo = fma4(a, a, lo);
        hi = fma4(b, b, hi);
    }
    if (j < m) {
        double t[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        for (int k = 0; k < m - j; ++k) t[k] = f[j + k];
        v4d a, b;
        __builtin_memcpy(&a, t, sizeof a);
        __builtin_memcpy(&b, t + 4, sizeof b);
        lo = fma4(a, a, lo);
        hi = fma4(b, b, hi);
    }
    const v4d s = lo + hi;
    return (s[0] + s[1]) + (s[2] + s[3]);
}

double squaresPlain(const double* f, int m)
{
    double s[8] = {};
    for (int j = 0; j < m; j += 8)
        for (int l = 0; l < 8; ++l) {
            const double v = j + l < m ? f[j + l] : 0.0;
            s[l] = std::fma(v, v, s[l]);
        }
    return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
}

// out[k] = (a[k], b[k], c[k], d[k]).
__attribute__((target("avx2,fma"))) inline void transpose(__m256d a, __m256d b, __m256d c, __m256d d,
                                                      __m256d* out)
{
    const __m256d t0 = _mm256_unpacklo_pd(a, b), t1 = _mm256_unpackhi_pd(a, b);
    const __m256d t2 = _mm256_unpacklo_pd(c, d), t3 = _mm256_unpackhi_pd(c, d);
    out[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    out[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    out[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    out[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// The Jacobian's columns 1 to 6 of a pixel at dx with exp e (c[1] to c[6]);
// jacobianColumns makes them by the same operations in the same order.
inline void jacobianColumnsPlain(double dx, double e, double dy, double dy2, double rdy,
                                 double rho, double rho2, double ga, double gq, double isx,
                                 double isy, double* c)
{
    const double q = dx * dx - rho2 * dx * dy + dy2;
    const double g = ga * e;
    const double tx = g * (rdy - dx), ty = g * (rho * dx - dy);
    c[1] = e;
    c[2] = tx * isx;
    c[3] = ty * isy;
    c[4] = tx * dx * isx;
    c[5] = ty * dy * isy;
    c[6] = g * (gq * q - dx * dy);
}

// The Jacobian's columns 1 to 6 of four pixels at dx with exps ev, in the
// plain loop's operations and order.
__attribute__((target("avx2,fma"))) inline void jacobianColumns(v4d dx, v4d ev, v4d vdy, v4d vdy2,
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
__attribute__((target("avx2,fma"))) int jacobianWide(const double* dxs, const double* e, int w,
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

// The partial sums of the normal equations, one per lane (see
// normalSumsWide).
struct NormalSums {
    v4d sg[7] = {}, s0[7] = {}, s[7][7] = {};
};

// Blocks of four pixels (of one row or of several) whose Jacobian columns
// are made before they are summed: the sums then stay in registers across
// a chunk.
constexpr int kChunk = 32;

// The Jacobian's columns 1 to 6 and the residuals (column 0 of cols) of a
// chunk's n blocks added to the sums, each sum in its block order, in three
// sweeps of few enough sums for the registers.
__attribute__((target("avx2,fma"))) inline void addChunk(const v4d (*cols)[7], int n, NormalSums& t)
{
    {
        v4d g0 = t.sg[0], g1 = t.sg[1], g2 = t.sg[2], g3 = t.sg[3], g4 = t.sg[4], g5 = t.sg[5],
            g6 = t.sg[6];
        v4d z1 = t.s0[1], z2 = t.s0[2], z3 = t.s0[3], z4 = t.s0[4], z5 = t.s0[5], z6 = t.s0[6];
        for (int b = 0; b < n; ++b) {
            const v4d* c = cols[b];
            const v4d fv = c[0];
            g0 += fv;
            g1 = fma4(fv, c[1], g1);
            z1 += c[1];
            g2 = fma4(fv, c[2], g2);
            z2 += c[2];
            g3 = fma4(fv, c[3], g3);
            z3 += c[3];
            g4 = fma4(fv, c[4], g4);
            z4 += c[4];
            g5 = fma4(fv, c[5], g5);
            z5 += c[5];
            g6 = fma4(fv, c[6], g6);
            z6 += c[6];
        }
        t.sg[0] = g0, t.sg[1] = g1, t.sg[2] = g2, t.sg[3] = g3, t.sg[4] = g4, t.sg[5] = g5;
        t.sg[6] = g6;
        t.s0[1] = z1, t.s0[2] = z2, t.s0[3] = z3, t.s0[4] = z4, t.s0[5] = z5, t.s0[6] = z6;
    }
    {
        v4d a11 = t.s[1][1], a12 = t.s[1][2], a13 = t.s[1][3], a14 = t.s[1][4], a15 = t.s[1][5],
            a16 = t.s[1][6];
        v4d a22 = t.s[2][2], a23 = t.s[2][3], a24 = t.s[2][4], a25 = t.s[2][5], a26 = t.s[2][6];
        for (int b = 0; b < n; ++b) {
            const v4d* c = cols[b];
            const v4d c1 = c[1], c2 = c[2];
            a11 = fma4(c1, c1, a11);
            a12 = fma4(c1, c2, a12);
            a13 = fma4(c1, c[3], a13);
            a14 = fma4(c1, c[4], a14);
            a15 = fma4(c1, c[5], a15);
            a16 = fma4(c1, c[6], a16);
            a22 = fma4(c2, c2, a22);
            a23 = fma4(c2, c[3], a23);
            a24 = fma4(c2, c[4], a24);
            a25 = fma4(c2, c[5], a25);
            a26 = fma4(c2, c[6], a26);
        }
        t.s[1][1] = a11, t.s[1][2] = a12, t.s[1][3] = a13, t.s[1][4] = a14, t.s[1][5] = a15;
        t.s[1][6] = a16;
        t.s[2][2] = a22, t.s[2][3] = a23, t.s[2][4] = a24, t.s[2][5] = a25, t.s[2][6] = a26;
    }
    {
        v4d a33 = t.s[3][3], a34 = t.s[3][4], a35 = t.s[3][5], a36 = t.s[3][6];
        v4d a44 = t.s[4][4], a45 = t.s[4][5], a46 = t.s[4][6];
        v4d a55 = t.s[5][5], a56 = t.s[5][6], a66 = t.s[6][6];
        for (int b = 0; b < n; ++b) {
            const v4d* c = cols[b];
            const v4d c3 = c[3], c4 = c[4], c5 = c[5], c6 = c[6];
            a33 = fma4(c3, c3, a33);
            a34 = fma4(c3, c4, a34);
            a35 = fma4(c3, c5, a35);
            a36 = fma4(c3, c6, a36);
            a44 = fma4(c4, c4, a44);
            a45 = fma4(c4, c5, a45);
            a46 = fma4(c4, c6, a46);
            a55 = fma4(c5, c5, a55);
            a56 = fma4(c5, c6, a56);
            a66 = fma4(c6, c6, a66);
        }
        t.s[3][3] = a33, t.s[3][4] = a34, t.s[3][5] = a35, t.s[3][6] = a36;
        t.s[4][4] = a44, t.s[4][5] = a45, t.s[4][6] = a46;
        t.s[5][5] = a55, t.s[5][6] = a56, t.s[6][6] = a66;
    }
}

// The normal equations of the Jacobian of the rows [y0, y1) of the window
// at the exps e of its residuals f (see computeNormalEquations): each sum in
// four partial sums, one per lane (pixels i, i + 4, ... of every row; the
// last pixels of a row padded with zeros), added as (l0 + l1) + (l2 + l3).
// Column 0 of the Jacobian is 1: its sums are those of the other columns,
// A00 the number of residuals. Each partial sum takes its terms in the
// order of the pixels.
__attribute__((target("avx2,fma"))) void normalSumsWide(const double* dxs, const double* e,
                                                    const double* f, int w, int y0, int y1,
                                                    double cy, double sy, double rho, double rho2,
                                                    double ga, double gq, double isx, double isy,
                                                    double* A, int lda, double* g)
{
    const v4d vrho = {rho, rho, rho, rho}, vrho2 = {rho2, rho2, rho2, rho2},
              vga = {ga, ga, ga, ga}, vgq = {gq, gq, gq, gq}, visx = {isx, isx, isx, isx},
              visy = {isy, isy, isy, isy};
    NormalSums t;
    v4d cols[kChunk][7];
    double tailDx[4] = {0.0, 0.0, 0.0, 0.0}, tailE[4] = {0.0, 0.0, 0.0, 0.0},
           tailF[4] = {0.0, 0.0, 0.0, 0.0};
    const int blocks = w & ~3, rest = w - blocks;
    // Element by element (not a call to memcpy for a few values).
    for (int k = 0; k < 4; ++k) tailDx[k] = k < rest ? dxs[blocks + k] : 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y, e += w, f += w) {
        const double dy = (y - cy) / sy;
        const v4d vdy = {dy, dy, dy, dy}, vdy2 = {dy * dy, dy * dy, dy * dy, dy * dy};
        const double rdy = rho * dy;
        const v4d vrdy = {rdy, rdy, rdy, rdy};
        for (int k = 0; k < 4; ++k) {
            tailE[k] = k < rest ? e[blocks + k] : 0.0;
            tailF[k] = k < rest ? f[blocks + k] : 0.0;
        }
        for (int i = 0; i < w; i += 4) {
            const bool tail = i == blocks;
            v4d dx, ev, fv;
            __builtin_memcpy(&dx, tail ? tailDx : dxs + i, sizeof dx);
            __builtin_memcpy(&ev, tail ? tailE : e + i, sizeof ev);
            __builtin_memcpy(&fv, tail ? tailF : f + i, sizeof fv);
            v4d* c = cols[n];
            jacobianColumns(dx, ev, vdy, vdy2, vrdy, vrho, vrho2, vga, vgq, visx, visy, c);
            c[0] = fv;
            if (++n == kChunk) {
                addChunk(cols, n, t);
                n = 0;
            }
        }
    }
    if (n > 0) addChunk(cols, n, t);
    const auto total = [](const v4d& v) { return (v[0] + v[1]) + (v[2] + v[3]); };
    A[0] = static_cast<double>(w) * (y1 - y0);
    for (int a = 0; a < 7; ++a) {
        g[a] = total(t.sg[a]);
        if (a > 0) A[a] = total(t.s0[a]);
        for (int b = a; b < 7 && a > 0; ++b) A[a * lda + b] = total(t.s[a][b]);
    }
}

// normalSumsWide's sums one pixel at a time: each lane's partial sums
// take the same terms (the padding's zeros included) in the same order by
// the same operations, so the same bits.
void normalSumsPlain(const double* dxs, const double* e, const double* f, int w, int y0, int y1,
                     double cy, double sy, double rho, double rho2, double ga, double gq,
                     double isx, double isy, double* A, int lda, double* g)
{
    double sg[7][4] = {}, s0[7][4] = {}, s[7][7][4] = {};
    for (int y = y0; y < y1; ++y, e += w, f += w) {
        const double dy = (y - cy) / sy;
        const double dy2 = dy * dy, rdy = rho * dy;
        for (int i = 0; i < w; i += 4)
            for (int l = 0; l < 4; ++l) {
                const int x = i + l;
                const bool in = x < w;
                const double fv = in ? f[x] : 0.0;
                double c[7];
                jacobianColumnsPlain(in ? dxs[x] : 0.0, in ? e[x] : 0.0, dy, dy2, rdy, rho, rho2,
                                     ga, gq, isx, isy, c);
                sg[0][l] += fv;
                for (int a = 1; a < 7; ++a) {
                    sg[a][l] = std::fma(fv, c[a], sg[a][l]);
                    s0[a][l] += c[a];
                    for (int b = a; b < 7; ++b) s[a][b][l] = std::fma(c[a], c[b], s[a][b][l]);
                }
            }
    }
    const auto total = [](const double* v) { return (v[0] + v[1]) + (v[2] + v[3]); };
    A[0] = static_cast<double>(w) * (y1 - y0);
    for (int a = 0; a < 7; ++a) {
        g[a] = total(sg[a]);
        if (a > 0) A[a] = total(s0[a]);
        for (int b = a; b < 7 && a > 0; ++b) A[a * lda + b] = total(s[a][b]);
    }
}

std::atomic<bool> g_plainOnly{false};

}  // namespace

namespace detail {

bool wideMath()
{
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return wide && !g_plainOnly.load(std::memory_order_relaxed);
}

void setPlainMathOnly(bool plain)
{
    g_plainOnly.store(plain, std::memory_order_relaxed);
}

void expInPlace(double* x, int n)
{
    if (wideMath()) {
        expWide(x, n);
        return;
    }
    for (int i = 0; i < n; ++i) x[i] = expPlain(x[i]);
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
    _memo.invalidate();
    _dx.resize(w);
    _dxx.resize(w);
    _r2dx.resize(w);
}

void CFGaussModel::columnOffsets(const Vector& p)
{
    const double cx = p[2], sx = p[4], rho2 = 2.0 * p[6];
    for (int x = _x0; x < _x1; ++x) {
        const std::size_t i = static_cast<std::size_t>(x - _x0);
        const double dx = (x - cx) / sx;
        _dx[i] = dx;
        _dxx[i] = dx * dx;
        _r2dx[i] = rho2 * dx;
    }
}

// f = fma(p1, E, p0) - I, E = exp(k Q), k = -1 / (2 (1 - rho^2)),
// Q = dx^2 - 2 rho dx dy + dy^2, evaluated in this order, with the column and
// row terms computed once; the sum of squares by squaresWide's order.
void CFGaussModel::computeFunValue(const Vector& p)
{
    checkEvaluation(p);
    double* f = _vFunValue.data();
    // The residuals of the last evaluation are still in _vFunValue.
    if (_memo.matches(p, *_image)) {
        setSumOfSquares(_memo.squares());
        return;
    }
    const double b = p[0], a = p[1], cy = p[3], sy = p[5], rho = p[6];
    const double k = -1.0 / (2.0 * (1.0 - rho * rho));
    const double rho2 = 2.0 * rho;
    columnOffsets(p);
    const double* dxs = _dx.data();
    const int w = _x1 - _x0;
    double* e = _exp.data();
    const int m = static_cast<int>(_exp.size());
    if (detail::wideMath()) {
        // The window's exponents, their exps in one sweep of the vector exp
        // (a value's exp does not depend on its neighbours: the same bits
        // as row by row, with fewer calls), then the residuals.
        for (int y = _y0; y < _y1; ++y, e += w) {
            const double dy = (y - cy) / sy;
            exponentRowWide(_dxx.data(), _r2dx.data(), w, dy, dy * dy, k, e);
        }
        e = _exp.data();
        expWide(e, m);
        for (int y = _y0; y < _y1; ++y, e += w, f += w)
            residualRowWide(e, w, b, a, _image->row<float>(y) + _x0, f);
        const double squares = squaresWide(_vFunValue.data(), m);
        setSumOfSquares(squares);
        _memo.record(p, *_image, squares);
        return;
    }
    for (int y = _y0; y < _y1; ++y) {
        const float* row = _image->row<float>(y) + _x0;
        const double dy = (y - cy) / sy;
        const double dy2 = dy * dy;
        for (int i = 0; i < w; ++i) {
            const double dx = dxs[i];
            const double q = dx * dx - rho2 * dx * dy + dy2;
            e[i] = k * q;
        }
        detail::expInPlace(e, w);
        for (int i = 0; i < w; ++i) f[i] = std::fma(a, e[i], b) - row[i];
        e += w;
        f += w;
    }
    const double squares = squaresPlain(_vFunValue.data(), m);
    setSumOfSquares(squares);
    _memo.record(p, *_image, squares);
}

// At the parameters of the last residuals only (where the solver asks for
// it); else the solver takes the Jacobian.
bool CFGaussModel::computeNormalEquations(const Vector& p, const double* f, double* A, int lda,
                                          double* g)
{
    checkEvaluation(p);
    if (!_memo.sameParams(p)) return false;
    const double a = p[1], cy = p[3], sx = p[4], sy = p[5], rho = p[6];
    const double k = -1.0 / (2.0 * (1.0 - rho * rho));
    const double rho2 = 2.0 * rho, ga = 2.0 * k * a, gq = -2.0 * k * rho;
    columnOffsets(p);
    (detail::wideMath() ? normalSumsWide : normalSumsPlain)(_dx.data(), _exp.data(), f, _x1 - _x0,
                                                            _y0, _y1, cy, sy, rho, rho2, ga, gq,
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
        if (detail::wideMath()) {
            i = jacobianWide(dxs, row, w, j, dy, dy2, rdy, rho, rho2, ga, gq, isx, isy);
            j += 7 * i;
        }
        for (; i < w; ++i, j += 7) {
            jacobianColumnsPlain(dxs[i], row[i], dy, dy2, rdy, rho, rho2, ga, gq, isx, isy, j);
            j[0] = 1.0;
        }
        if (cached) cached += w;
    }
}

}  // namespace tgt
