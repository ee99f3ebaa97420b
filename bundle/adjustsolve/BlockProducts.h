#pragma once

#include <cstddef>
#include <cstring>

namespace opt {
namespace blocks {

// Two doubles in one 128-bit register.
typedef double Pair __attribute__((vector_size(16)));

inline Pair load(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(double* p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}

// Asks for the first cache lines of an object that is about to be read.
inline void prefetchObject(const void* p)
{
    const char* c = static_cast<const char*>(p);
    __builtin_prefetch(c);
    __builtin_prefetch(c + 64);
    __builtin_prefetch(c + 128);
    __builtin_prefetch(c + 192);
}

// acc (Rows x Cols, leading dimension ld) += a^T b for a 2 x Rows and b
// 2 x Cols (row-major): element (r, c) adds a(0, r) b(0, c) + a(1, r) b(1, c).
template <unsigned int Rows, unsigned int Cols>
inline void addAtB2(const double* pa, const double* pb, double* acc, unsigned int ld)
{
    const double* pa1 = pa + Rows;
    const double* pb1 = pb + Cols;
    Pair b0[Cols / 2 + 1], b1[Cols / 2 + 1];
    for (unsigned int c = 0; c + 1 < Cols; c += 2) {
        b0[c / 2] = load(pb + c);
        b1[c / 2] = load(pb1 + c);
    }
    for (unsigned int r = 0; r < Rows; ++r) {
        const double a0 = pa[r], a1 = pa1[r];
        double* out = acc + std::size_t(r) * ld;
        for (unsigned int c = 0; c + 1 < Cols; c += 2)  // the same operations, two at a time
            store(out + c, load(out + c) + (a0 * b0[c / 2] + a1 * b1[c / 2]));
        if (Cols % 2) out[Cols - 1] += a0 * pb[Cols - 1] + a1 * pb1[Cols - 1];
    }
}

// acc (rows x cols, leading dimension ld) += a^T b, a k x rows and b k x cols
// (row-major); each element's products are summed in increasing row before
// it is added.
inline void addAtB(const double* pa, unsigned int k, unsigned int rows, const double* pb,
                   unsigned int cols, double* acc, unsigned int ld)
{
    if (k == 2) {  // image observations: 3D points and poses
        if (rows == 3 && cols == 3) return addAtB2<3, 3>(pa, pb, acc, ld);
        if (rows == 3 && cols == 6) return addAtB2<3, 6>(pa, pb, acc, ld);
        if (rows == 6 && cols == 3) return addAtB2<6, 3>(pa, pb, acc, ld);
        if (rows == 6 && cols == 6) return addAtB2<6, 6>(pa, pb, acc, ld);
        const double* pa1 = pa + rows;
        const double* pb1 = pb + cols;
        for (unsigned int r = 0; r < rows; ++r) {
            const double a0 = pa[r], a1 = pa1[r];
            const Pair x0 = {a0, a0}, x1 = {a1, a1};
            double* out = acc + std::size_t(r) * ld;
            unsigned int c = 0;
            for (; c + 2 <= cols; c += 2)  // two columns at a time, the same operations
                store(out + c, load(out + c) + (x0 * load(pb + c) + x1 * load(pb1 + c)));
            for (; c < cols; ++c) out[c] += a0 * pb[c] + a1 * pb1[c];
        }
        return;
    }
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned int c = 0; c < cols; ++c) {
            double s = 0.0;
            for (unsigned int i = 0; i < k; ++i) s += pa[i * rows + r] * pb[i * cols + c];
            acc[std::size_t(r) * ld + c] += s;
        }
}

}  // namespace blocks
}  // namespace opt
