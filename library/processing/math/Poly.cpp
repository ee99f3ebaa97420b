#include "library/processing/math/Poly.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/processing/math/MathError.h"

namespace {

// Status codes of quadraticFactor.
enum FactorStatus {
    FACTOR_FOUND = 0,
    FACTOR_AT_LIMIT = 1,
    FACTOR_NO_POLYNOMIAL = -1,
    FACTOR_LINEAR = -2,
    FACTOR_FAILED = -3
};

// Searches x^2 + v x + u dividing the polynomial c[1..m] (indices from 1 below)
// from the start X = (u, v). X returns (u, v, b1, b2) with the remainder
// P(x) = (x^2 + v x + u) Q(x) + b2 (x + v) + b1. c is made monic in place.
void quadraticFactor(double* c, const int* m, double* X, const int* maxIterations, int* status)
{
    auto C = [c](int i) -> double& { return c[i - 1]; };

    int n = *m;
    while (n > 0 && C(n) == 0.0) {
        --n;
    }
    if (n < 2) {
        *status = FACTOR_NO_POLYNOMIAL;
        return;
    }
    if (C(n) != 1.0) {
        const double lead = C(n);
        for (int i = 1; i <= n; ++i) {
            C(i) /= lead;
        }
    }
    if (n == 2) {
        *status = FACTOR_LINEAR;
        return;
    }
    if (n == 3) {
        X[0] = C(1);
        X[1] = C(2);
        X[2] = 0.0;
        X[3] = 0.0;
        *status = FACTOR_FOUND;
        return;
    }

    // Remainder measure, scaled by the two lowest coefficients; r0 is the
    // measure of the trivial factor x^2.
    const double alpha = std::fabs(C(1));
    const double beta = std::fabs(C(2));
    double weightB2 = 1.0;
    double weightB1 = 1.0;
    double r0 = 2.0 * beta;
    if (alpha > beta) {
        weightB1 = beta / alpha;
    } else if (alpha < beta) {
        weightB2 = alpha / beta;
        r0 = 2.0 * alpha;
    }

    // b[j], d[j] for j = 1..n+2 (index 0 unused).
    std::vector<double> b(n + 3, 0.0);
    std::vector<double> d(n + 3, 0.0);
    double u = X[0];
    double v = X[1];

    for (;;) {
        const bool fromZero = (u == 0.0 && v == 0.0);
        double best[4] = {0.0, 0.0, C(1), C(2)};
        double bestMeasure = r0;
        int count = 0;
        bool converged = false;
        double duPrev = 0.0;
        double dvPrev = 0.0;

        for (;;) {
            b[n + 1] = b[n + 2] = 0.0;
            d[n + 1] = d[n + 2] = 0.0;
            for (int j = n; j >= 1; --j) {
                b[j] = C(j) - v * b[j + 1] - u * b[j + 2];
            }
            for (int j = n; j >= 3; --j) {
                d[j] = b[j] - v * d[j + 1] - u * d[j + 2];
            }
            d[2] = -v * d[3] - u * d[4];

            if (converged || (std::fabs(b[1]) <= 1e-14 * std::fabs(C(1)) &&
                              std::fabs(b[2]) <= 1e-14 * std::fabs(C(2)))) {
                X[0] = u;
                X[1] = v;
                X[2] = b[1];
                X[3] = b[2];
                *status = FACTOR_FOUND;
                return;
            }

            const double measure = weightB2 * std::fabs(b[2]) + weightB1 * std::fabs(b[1]);
            if (measure <= bestMeasure) {
                best[0] = u;
                best[1] = v;
                best[2] = b[1];
                best[3] = b[2];
                bestMeasure = measure;
            }

            if (count + 1 > *maxIterations) {
                break;
            }

            const double s = std::max({std::fabs(d[2]), std::fabs(d[3]), std::fabs(d[4])});
            if (s == 0.0) {
                std::copy(best, best + 4, X);
                *status = FACTOR_FAILED;
                return;
            }
            const double d2 = d[2] / s;
            const double d3 = d[3] / s;
            const double d4 = d[4] / s;
            const double b1 = b[1] / s;
            const double b2 = b[2] / s;
            const double det = d2 * d4 - d3 * d3;
            if (det == 0.0) {
                std::copy(best, best + 4, X);
                *status = FACTOR_FAILED;
                return;
            }
            // Newton step on (b1, b2): d3 du + d2 dv = b1, d4 du + d3 dv = b2.
            const double du = (d2 * b2 - d3 * b1) / det;
            const double dv = (d4 * b1 - d3 * b2) / det;
            const double uNew = u + du;
            const double vNew = v + dv;

            if (std::fabs(du) <= 1e-14 * std::fabs(uNew) &&
                std::fabs(dv) <= 1e-14 * std::fabs(vNew)) {
                converged = true;
            } else if (count > 0 && std::fabs(du) <= 1e-6 * std::fabs(uNew) &&
                       std::fabs(dv) <= 1e-6 * std::fabs(vNew) &&
                       (std::fabs(u * du) >= std::fabs(duPrev * uNew) ||
                        std::fabs(v * dv) >= std::fabs(dvPrev * vNew))) {
                // The corrections no longer shrink: rounding level reached.
                std::copy(best, best + 4, X);
                *status = FACTOR_FOUND;
                return;
            }
            ++count;
            u = uNew;
            v = vNew;
            duPrev = du;
            dvPrev = dv;
        }

        // Iteration limit. A measure of zero for the trivial factor (second
        // coefficient zero: no weight left on b1) proves nothing, so such a
        // factor is never accepted here.
        if (r0 > 0.0 && bestMeasure <= 0.1 * r0) {
            std::copy(best, best + 4, X);
            *status = FACTOR_AT_LIMIT;
            return;
        }
        if (fromZero) {
            std::copy(best, best + 4, X);
            *status = FACTOR_FAILED;
            return;
        }
        u = 0.0;
        v = 0.0;
    }
}

}  // namespace

void dprbm(double* a, const int* n, double* rr, double* ri, double* w, int* rootCount, int* status)
{
    // Indices from 1, as the polynomial's coefficients are numbered.
    auto A = [a](int i) -> double& { return a[i - 1]; };
    auto W = [w](int i) -> double& { return w[i - 1]; };
    auto RR = [rr](int i) -> double& { return rr[i - 1]; };
    auto RI = [ri](int i) -> double& { return ri[i - 1]; };

    int M = *n;
    while (M > 0 && A(M) == 0.0) {
        --M;
    }
    if (M < 2) {
        *status = DPRBM_NO_POLYNOMIAL;
        *rootCount = 0;
        return;
    }
    *rootCount = M;
    *status = DPRBM_OK;
    const int maxIterations = 200;

    // Zero roots; the product of the factors found starts as x^(i0 - 1).
    int i0 = 1;
    while (A(i0) == 0.0) {
        RR(i0) = 0.0;
        RI(i0) = 0.0;
        W(M - i0 + 1) = 0.0;
        ++i0;
    }
    const double lead = A(M);
    for (int i = i0; i <= M; ++i) {
        A(i) /= lead;
    }
    int m = M - i0 + 1;
    for (int i = 1; i <= m; ++i) {
        W(i) = A(i0 + i - 1);
    }

    int slot = i0;
    double u = 0.0;
    double v = 0.0;
    while (m >= 3) {
        // Passes from (s + j - 1, t + j - 1), each also with mirrored signs.
        const double s = u;
        const double t = v;
        bool found = false;
        double X[4] = {0.0, 0.0, 0.0, 0.0};
        for (int pass = 0; pass < 10 && !found; ++pass) {
            const double u0 = s + pass;
            const double v0 = t + pass;
            const double starts[4][2] = {{u0, v0}, {-u0, v0}, {-u0, -v0}, {u0, -v0}};
            const int tries = (u0 == 0.0 && v0 == 0.0) ? 1 : 4;
            for (int k = 0; k < tries && !found; ++k) {
                X[0] = starts[k][0];
                X[1] = starts[k][1];
                X[2] = X[3] = 0.0;
                int factorStatus = 0;
                quadraticFactor(w, &m, X, &maxIterations, &factorStatus);
                if (factorStatus == FACTOR_FOUND || factorStatus == FACTOR_AT_LIMIT) {
                    found = true;
                    if (factorStatus == FACTOR_AT_LIMIT) {
                        *status = DPRBM_ITERATION_LIMIT;
                    }
                }
            }
        }
        if (!found) {
            *status = DPRBM_NO_FACTOR;
            *rootCount = M - m;
            return;
        }
        u = X[0];
        v = X[1];

        // Deflation: w[1..m-2] = w / (x^2 + v x + u), remainder dropped.
        {
            std::vector<double> q(m + 3, 0.0);
            for (int j = m; j >= 3; --j) {
                q[j] = W(j) - v * q[j + 1] - u * q[j + 2];
            }
            for (int j = 3; j <= m; ++j) {
                W(j - 2) = q[j];
            }
            W(m - 1) = 0.0;
            W(m) = 0.0;
        }

        // Product of the factors (constant first, leading 1 implicit) moves
        // from w[m+1..M] to w[m-1..M].
        for (int e = m; e <= M - 1; ++e) {
            W(e - 1) += v * W(e) + u * W(e + 1);
        }
        W(M - 1) += u + v * W(M);
        W(M) += v;

        // Roots of x^2 + v x + u; the smaller real root from the larger one
        // by the product u, to avoid cancellation.
        const double h = -v / 2.0;
        const double disc = h * h - u;
        if (disc > 0.0) {
            const double r1 = (h >= 0.0) ? h + std::sqrt(disc) : h - std::sqrt(disc);
            RR(slot) = u / r1;
            RI(slot) = 0.0;
            RR(slot + 1) = r1;
            RI(slot + 1) = 0.0;
        } else {
            RR(slot) = h;
            RI(slot) = std::sqrt(-disc);
            RR(slot + 1) = h;
            RI(slot + 1) = -std::sqrt(-disc);
        }
        m -= 2;
        slot += 2;
    }

    if (m == 2) {
        const double c = W(1);
        RR(slot) = -c;
        RI(slot) = 0.0;
        if (M == 2) {
            W(2) = c;
        } else {
            W(2) = c * W(3);
            for (int j = 3; j <= M - 1; ++j) {
                W(j) += c * W(j + 1);
            }
            W(M) += c;
        }
    }

    // Rebuilt polynomial p1..p(M-1) in w[2..M] against the normalised input.
    *rootCount = M - 1;
    double deviation = 0.0;
    for (int i = 1; i <= M - 1; ++i) {
        const double p = W(i + 1);
        const double dev = (A(i) != 0.0) ? std::fabs((A(i) - p) / A(i)) : std::fabs(p);
        deviation = std::max(deviation, dev);
    }
    RR(M) = deviation;
    RI(M) = 0.0;
    for (int i = 1; i <= M - 1; ++i) {
        W(i) = W(i + 1);
    }
    W(M) = 1.0;
    if (*status == DPRBM_OK && deviation > 1e-6) {
        *status = DPRBM_INACCURATE;
    }
}

void poly(double* a, int n, double* rr, double* ri, double* w, int& rootCount)
{
    int status = 0;
    dprbm(a, &n, rr, ri, w, &rootCount, &status);
    if (status != 0) {
        MATH_THROW("dprbm_() failed");
    }
}
