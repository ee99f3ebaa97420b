/*
 * Checks the temperature model behind computeRigidTx and computeTCompJac. The model holds six base
 * values and then three coefficients for each, and param evaluates it independently to give the
 * expected transform and the finite differences for the Jacobian.
 */
#include "vision/sightkit/TempComp.h"

#include <algorithm>
#include <cmath>

#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::vec;

namespace {

Vector model()
{
    Vector m(24);
    const double base[6] = {0.01, -0.3, 0.02, 400, -3, 55};
    for (int k = 0; k < 6; ++k) {
        m[k] = base[k];
        m[6 + 3 * k] = 1e-5 * (k + 1);
        m[7 + 3 * k] = -2e-4 * (k - 2);
        m[8 + 3 * k] = 1.0 + 0.01 * k;
    }
    return m;
}

// Closed form of parameter k at temperature t.
double param(const Vector& m, int k, double t)
{
    // The quadratic scales the base value. For k = 3 and t = -8 it gives 400 * (0.00256 + 0.0016 +
    // 1.03) = 413.664.
    return m[k] * (m[6 + 3 * k] * t * t + m[7 + 3 * k] * t + m[8 + 3 * k]);
}

}  // namespace

TEST(TempCompTest, TransformAtATemperature)
{
    const Vector m = model();
    for (double t : {0.0, 21.5, -8.0}) {
        MatrixTH tx;
        vis::computeRigidTx(m, t, tx);
        const MatrixTH expected(param(m, 0, t), param(m, 1, t), param(m, 2, t), param(m, 3, t),
                                param(m, 4, t), param(m, 5, t));
        EXPECT_TRUE(tx.equals(expected, 1e-12)) << t;
    }
}

TEST(TempCompTest, TemperatureIndependentModel)
{
    Vector m = model();
    for (int k = 0; k < 6; ++k) {
        m[6 + 3 * k] = 0.0;
        m[7 + 3 * k] = 0.0;
        m[8 + 3 * k] = 1.0;
    }
    m[4] = 0.0;  // a zero base value stays zero
    MatrixTH at0, at40;
    vis::computeRigidTx(m, 0.0, at0);
    vis::computeRigidTx(m, 40.0, at40);
    EXPECT_TRUE(at0.equals(MatrixTH(m[0], m[1], m[2], m[3], 0.0, m[5]), 0.0));
    EXPECT_TRUE(at40.equals(at0, 0.0));

    Matrix jac(6, 24);
    vis::computeTCompJac(m, 0.0, jac);
    for (int k = 0; k < 6; ++k) {
        // At t = 0 the derivative by the base value is the constant term, 1. Those by the first
        // two coefficients carry a factor t * t or t and vanish, and the one by the constant term
        // is the base value.
        EXPECT_EQ(1.0, jac[k][k]);
        EXPECT_EQ(0.0, jac[k][6 + 3 * k]);
        EXPECT_EQ(0.0, jac[k][7 + 3 * k]);
        EXPECT_EQ(m[k], jac[k][8 + 3 * k]);
    }
}

TEST(TempCompTest, JacobianMatchesFiniteDifferences)
{
    const Vector m = model();
    const double t = 23.5;
    Matrix jac(6, 24);
    vis::computeTCompJac(m, t, jac);
    for (int j = 0; j < 24; ++j) {
        // param is linear in every model entry, so the central difference is exact except for
        // rounding. The step grows with the entry: 4e-4 for 400.
        const double h = 1e-6 * std::max(1.0, std::fabs(m[j]));
        Vector mp = m, mm = m;
        mp[j] += h;
        mm[j] -= h;
        // Rows that don't depend on entry j are compared too, so their Jacobian entries must be
        // zero.
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR((param(mp, k, t) - param(mm, k, t)) / (2 * h), jac[k][j],
                        1e-6 * std::max(1.0, std::fabs(jac[k][j])))
                << k << ", " << j;
    }
}

TEST(TempCompTest, Errors)
{
    MatrixTH tx;
    // The transposed matrix has the right number of entries but the wrong shape, and must stay all
    // zero after the refusal.
    Matrix jac(6, 24), transposed(24, 6);
    expectError([&] { vis::computeRigidTx(Vector(23), 0.0, tx); }, "Invalid model vector size");
    expectError([&] { vis::computeTCompJac(Vector(25), 0.0, jac); }, "Invalid model vector size");
    expectError([&] { vis::computeTCompJac(model(), 0.0, transposed); }, "Invalid matrix size");
    EXPECT_EQ(0.0, transposed.frobeniusNorm());
}
