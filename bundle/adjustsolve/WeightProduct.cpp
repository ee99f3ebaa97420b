/*
 * Multiplies a vector or a Jacobian block on the left by a square row-major weight W, in place or
 * into a separate buffer. The Matrix overloads check that W is n x n, then hand raw pointers to
 * kernels that check nothing. In-place forms must keep the old values readable until the last sum
 * that needs them.
 */
#include "bundle/adjustsolve/WeightProduct.h"

#include <algorithm>
#include <vector>

#include "bundle/adjustsolve/OptimError.h"

namespace opt {

namespace {
// Scratch up to these sizes stays on the stack: a 2 x 32 block (64 values) needs no allocation, a
// 2 x 33 block (66) does.
constexpr unsigned int kStackRows = 8;
constexpr unsigned int kStackValues = 64;
}  // namespace

void weightVector(const Matrix& w, Vector& v)
{
    weightValues(w, v.data(), v.size());
}

void weightValues(const Matrix& w, double* pv, unsigned int n)
{
    if (w.getNbRow() != n || w.getNbCol() != n) OPT_THROW("Invalid weight matrix size");
    weightValues(w.data(), pv, n);
}

void weightValues(const double* pw, double* pv, unsigned int n)
{
    double stack[kStackRows];
    std::vector<double> heap;
    double* tmp = stack;
    if (n > kStackRows) {
        heap.resize(n);
        tmp = heap.data();
    }
    // Both sums are complete before pv is written, since s1 still needs the old pv[0].
    if (n == 2) {  // image observations; the same sums as below
        double s0 = 0.0, s1 = 0.0;
        s0 += pw[0] * pv[0];
        s0 += pw[1] * pv[1];
        s1 += pw[2] * pv[0];
        s1 += pw[3] * pv[1];
        pv[0] = s0;
        pv[1] = s1;
        return;
    }
    for (unsigned int i = 0; i < n; ++i) {
        double s = 0.0;
        for (unsigned int k = 0; k < n; ++k) s += pw[i * n + k] * pv[k];
        tmp[i] = s;
    }
    for (unsigned int i = 0; i < n; ++i) pv[i] = tmp[i];
}

void weightMatrix(const Matrix& w, const double* pj, Matrix& out)
{
    weightMatrix(w, pj, out.data(), out.getNbRow(), out.getNbCol());
}

void weightMatrix(const Matrix& w, const double* pj, double* po, unsigned int n, unsigned int c)
{
    if (w.getNbRow() != n || w.getNbCol() != n) OPT_THROW("Invalid weight matrix size");
    weightValues(w.data(), pj, po, n, c);
}

void weightValues(const double* pw, const double* pj, double* po, unsigned int n, unsigned int c)
{
    if (c == 0 || n == 0) return;
    // Adding k = 0, then k = 1 repeats the general loop's order, on which the rounding depends.
    // With c = 3, j1 starts at pj[3], the second row.
    if (n == 2) {  // image observations; the same sums as below
        const double w00 = pw[0], w01 = pw[1], w10 = pw[2], w11 = pw[3];
        const double* j0 = pj;
        const double* j1 = pj + c;
        for (unsigned int col = 0; col < c; ++col) {
            double s0 = 0.0, s1 = 0.0;
            s0 += w00 * j0[col];
            s0 += w01 * j1[col];
            s1 += w10 * j0[col];
            s1 += w11 * j1[col];
            po[col] = s0;
            po[c + col] = s1;
        }
        return;
    }
    for (unsigned int i = 0; i < n; ++i)
        for (unsigned int col = 0; col < c; ++col) {
            double s = 0.0;
            for (unsigned int k = 0; k < n; ++k) s += pw[i * n + k] * pj[k * c + col];
            po[i * c + col] = s;
        }
}

void weightMatrix(const Matrix& w, Matrix& j)
{
    const std::size_t count = static_cast<std::size_t>(j.getNbRow()) * j.getNbCol();
    double stack[kStackValues];
    std::vector<double> heap;
    double* tmp = stack;
    if (count > kStackValues) {
        heap.resize(count);
        tmp = heap.data();
    }
    // An output row draws on all rows of the old J, so the product reads this copy while it
    // overwrites j.
    std::copy(j.data(), j.data() + count, tmp);
    weightMatrix(w, tmp, j);
}

}  // namespace opt
