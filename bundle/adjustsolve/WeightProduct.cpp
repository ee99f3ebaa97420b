#include "bundle/adjustsolve/WeightProduct.h"

#include <algorithm>
#include <vector>

#include "bundle/adjustsolve/OptimError.h"

namespace opt {

namespace {
constexpr unsigned int kStackRows = 8;
constexpr unsigned int kStackValues = 64;
}  // namespace

void weightVector(const Matrix& w, Vector& v)
{
    const unsigned int n = v.size();
    if (w.getNbRow() != n || w.getNbCol() != n) OPT_THROW("Invalid weight matrix size");
    double stack[kStackRows];
    std::vector<double> heap;
    double* tmp = stack;
    if (n > kStackRows) {
        heap.resize(n);
        tmp = heap.data();
    }
    const double* pw = w.data();
    double* pv = v.data();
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

void weightMatrix(const Matrix& w, Matrix& j)
{
    const unsigned int n = j.getNbRow();
    const unsigned int c = j.getNbCol();
    if (w.getNbRow() != n || w.getNbCol() != n) OPT_THROW("Invalid weight matrix size");
    if (c == 0 || n == 0) return;
    const std::size_t count = static_cast<std::size_t>(n) * c;
    double stack[kStackValues];
    std::vector<double> heap;
    double* tmp = stack;
    if (count > kStackValues) {
        heap.resize(count);
        tmp = heap.data();
    }
    const double* pw = w.data();
    double* pj = j.data();
    if (n == 2) {  // image observations; the same sums as below
        const double* j0 = pj;
        const double* j1 = pj + c;
        for (unsigned int col = 0; col < c; ++col) {
            double s0 = 0.0, s1 = 0.0;
            s0 += pw[0] * j0[col];
            s0 += pw[1] * j1[col];
            s1 += pw[2] * j0[col];
            s1 += pw[3] * j1[col];
            tmp[col] = s0;
            tmp[c + col] = s1;
        }
        std::copy(tmp, tmp + count, pj);
        return;
    }
    for (unsigned int i = 0; i < n; ++i)
        for (unsigned int col = 0; col < c; ++col) {
            double s = 0.0;
            for (unsigned int k = 0; k < n; ++k) s += pw[i * n + k] * pj[k * c + col];
            tmp[i * c + col] = s;
        }
    std::copy(tmp, tmp + count, pj);
}

}  // namespace opt
