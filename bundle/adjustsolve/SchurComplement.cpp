#include "bundle/adjustsolve/SchurComplement.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bundle/adjustsolve/BlockProducts.h"

namespace opt {

namespace {

using blocks::Pair;

typedef double Quad __attribute__((vector_size(32)));

// acc += y(:, k0..k1) w(k0..k1, :) on the upper triangle of the m x m acc
// (y m x inner, w inner x m, row-major). Tiles of 4 x (2 Lanes) elements stay
// in registers across the k range; every element adds y(a, k) w(k, i) in
// increasing k to its accumulator, zero elements of y skipped, so splitting
// the k range and the tiling do not change the numbers.
template <class Lane, unsigned int Width>
__attribute__((always_inline)) inline void schurTiles(const double* py, const double* pw,
                                                      unsigned int m, unsigned int inner,
                                                      unsigned int k0, unsigned int k1, double* acc,
                                                      const double* zeros)
{
    constexpr unsigned int kCols = 2 * Width;
    for (unsigned int a0 = 0; a0 < m; a0 += 4) {
        const double* y[4];
        for (unsigned int r = 0; r < 4; ++r)
            y[r] = a0 + r < m ? py + static_cast<std::size_t>(a0 + r) * inner : zeros;
        // Whole tiles start at the multiple of kCols columns that holds the
        // diagonal of this row block.
        unsigned int i0 = a0 - a0 % kCols;
        for (; i0 + kCols <= m; i0 += kCols) {
            Lane l[4], h[4];
            for (unsigned int r = 0; r < 4; ++r) {
                const double* src = acc + std::size_t(a0 + r < m ? a0 + r : a0) * m + i0;
                std::memcpy(&l[r], src, sizeof(Lane));
                std::memcpy(&h[r], src + Width, sizeof(Lane));
            }
            // Accumulators named one by one so that they stay in registers.
            Lane l0 = l[0], l1 = l[1], l2 = l[2], l3 = l[3], h0 = h[0], h1 = h[1], h2 = h[2],
                 h3 = h[3];
            const double* w = pw + std::size_t(k0) * m + i0;
            for (unsigned int k = k0; k < k1; ++k, w += m) {
                Lane w0, w1;
                std::memcpy(&w0, w, sizeof w0);
                std::memcpy(&w1, w + Width, sizeof w1);
                const double x0 = y[0][k], x1 = y[1][k], x2 = y[2][k], x3 = y[3][k];
                if (x0 != 0.0) {
                    l0 += x0 * w0;
                    h0 += x0 * w1;
                }
                if (x1 != 0.0) {
                    l1 += x1 * w0;
                    h1 += x1 * w1;
                }
                if (x2 != 0.0) {
                    l2 += x2 * w0;
                    h2 += x2 * w1;
                }
                if (x3 != 0.0) {
                    l3 += x3 * w0;
                    h3 += x3 * w1;
                }
            }
            l[0] = l0, l[1] = l1, l[2] = l2, l[3] = l3, h[0] = h0, h[1] = h1, h[2] = h2, h[3] = h3;
            for (unsigned int r = 0; r < 4 && a0 + r < m; ++r) {
                double* dst = acc + std::size_t(a0 + r) * m + i0;
                std::memcpy(dst, &l[r], sizeof(Lane));
                std::memcpy(dst + Width, &h[r], sizeof(Lane));
            }
        }
        // Columns past the last whole tile.
        for (unsigned int r = 0; r < 4 && a0 + r < m; ++r) {
            const unsigned int a = a0 + r;
            for (unsigned int i = std::max(i0, a); i < m; ++i) {
                double sum = acc[std::size_t(a) * m + i];
                for (unsigned int k = k0; k < k1; ++k) {
                    const double x = y[r][k];
                    if (x == 0.0) continue;
                    sum += x * pw[static_cast<std::size_t>(k) * m + i];
                }
                acc[std::size_t(a) * m + i] = sum;
            }
        }
    }
}

// Rows of w taken at a time: a slice of w and y stays in the cache while
// every tile passes over it.
constexpr unsigned int kSchurSlice = 128;

__attribute__((target("avx2"))) void schurAccumulateAvx2(const double* py, const double* pw,
                                                         unsigned int m, unsigned int inner,
                                                         double* acc, const double* zeros)
{
    for (unsigned int k0 = 0; k0 < inner; k0 += kSchurSlice)
        schurTiles<Quad, 4>(py, pw, m, inner, k0, std::min(inner, k0 + kSchurSlice), acc, zeros);
}

void schurAccumulate(const double* py, const double* pw, unsigned int m, unsigned int inner,
                     double* acc, const double* zeros)
{
    for (unsigned int k0 = 0; k0 < inner; k0 += kSchurSlice)
        schurTiles<Pair, 2>(py, pw, m, inner, k0, std::min(inner, k0 + kSchurSlice), acc, zeros);
}

}  // namespace

void schurComplement(const double* pv, const double* py, const double* pw, unsigned int m,
                     unsigned int inner, double* ps, SchurRegisters registers)
{
    std::vector<double> acc(std::size_t(m) * m, 0.0);
    const std::vector<double> zeros(inner, 0.0);  // rows past the last one
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && registers == SchurRegisters::Widest)
        schurAccumulateAvx2(py, pw, m, inner, acc.data(), zeros.data());
    else
        schurAccumulate(py, pw, m, inner, acc.data(), zeros.data());
    for (unsigned int a = 0; a < m; ++a)
        for (unsigned int i = a; i < m; ++i) {
            ps[std::size_t(a) * m + i] = pv[std::size_t(a) * m + i] - acc[std::size_t(a) * m + i];
            ps[std::size_t(i) * m + a] = ps[std::size_t(a) * m + i];
        }
}

}  // namespace opt
