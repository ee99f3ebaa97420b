#include "bundle/adjustsolve/SymmetricInverse.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Vector.h"

namespace opt {

bool symmetricPseudoInverse(const Matrix& s, Matrix& inv, unsigned int& rank, double ratio,
                            unsigned int count)
{
    const unsigned int m = s.getNbRow();
    if (count > m) MATH_THROW("Invalid nbThresholdedValues, value greater than vector s size");
    if (m == 0) {
        rank = 0;
        return true;
    }
    Vector w(m, Vector::ZERO);
    Matrix z(m, m, Matrix::ZERO);
    if (!eigenValuesVectors(s, w, z)) return false;
    // Singular values in decreasing order, with the eigenvalue each comes from.
    std::vector<unsigned int> order(m);
    for (unsigned int k = 0; k < m; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) {
        return std::fabs(w[a]) > std::fabs(w[b]);
    });
    Vector sv(m, Vector::NO_INIT);
    for (unsigned int k = 0; k < m; ++k) sv[k] = std::fabs(w[order[k]]);
    double cond = 0.0;
    if (count > 0 || ratio == 0.0)
        singularValuesThreshold(sv, rank, cond, count);
    else
        singularValuesThreshold(sv, rank, cond, ratio);
    // inv = sum over kept k of z_k z_k^T / lambda_k, upper triangle mirrored.
    const double* pz = z.data();
    std::vector<unsigned int> kept;
    for (unsigned int k = 0; k < m; ++k)
        if (sv[k] != 0.0) kept.push_back(order[k]);
    const unsigned int r = static_cast<unsigned int>(kept.size());
    std::vector<double> zk(std::size_t(m) * r), zd(std::size_t(m) * r);
    for (unsigned int i = 0; i < m; ++i)
        for (unsigned int c = 0; c < r; ++c) {
            const double v = pz[std::size_t(i) * m + kept[c]];
            zk[std::size_t(i) * r + c] = v;
            zd[std::size_t(i) * r + c] = v / w[kept[c]];
        }
    double* pi = inv.data();
    for (unsigned int i = 0; i < m; ++i)
        for (unsigned int j = i; j < m; ++j) {
            double t = 0.0;
            const double* a = zd.data() + std::size_t(i) * r;
            const double* b = zk.data() + std::size_t(j) * r;
            for (unsigned int c = 0; c < r; ++c) t += a[c] * b[c];
            pi[std::size_t(i) * m + j] = t;
            pi[std::size_t(j) * m + i] = t;
        }
    return true;
}

}  // namespace opt
