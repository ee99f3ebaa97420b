/*
 * Evaluates the 24-value temperature model: each transform parameter is its base value times a
 * quadratic in T, and the Jacobian holds the derivatives of those same products. Both entry points
 * check the model size before any indexing.
 */
#include "vision/sightkit/TempComp.h"

#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

void checkModel(const Vector& model)
{
    if (model.getSize() != 24) SIGHTKIT_THROW("Invalid model vector size");
}

// Quadratic factor of parameter k; T^2 as an exact product (T^0 = 1 always).
double factor(const Vector& m, int k, double t)
{
    return m[6 + 3 * k] * (t * t) + m[7 + 3 * k] * t + m[8 + 3 * k];
}

}  // namespace

void computeRigidTx(const Vector& model, double temperature, MatrixTH& rigidTx)
{
    checkModel(model);
    double p[6];
    // With m_k = 2 and factors (0, 0.1, 1), T = 10 gives 2 * (0 + 1 + 1) = 4.
    for (int k = 0; k < 6; ++k) p[k] = model[k] * factor(model, k, temperature);
    rigidTx.setMatrixRot(Euler(p[0], p[1], p[2]));
    rigidTx.setVectorPos(Vector(p + 3, 3));
}

void computeTCompJac(const Vector& model, double temperature, Matrix& jac)
{
    checkModel(model);
    if (jac.getRow() != 6 || jac.getCol() != 24) SIGHTKIT_THROW("Invalid matrix size");
    const double t2 = temperature * temperature;
    for (int k = 0; k < 6; ++k) {
        double* row = jac[k];
        row[k] = factor(model, k, temperature);
        // The same numbers give 200, 20 and 2 for the three factors.
        row[6 + 3 * k] = model[k] * t2;
        row[7 + 3 * k] = model[k] * temperature;
        row[8 + 3 * k] = model[k];
    }
}

}  // namespace vis
