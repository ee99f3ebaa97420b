/*
 * Keeps the residual vector and weight matrix of an equation in step with its number of values and
 * its covariance. The number of values must be set first, as it fixes the size a new covariance
 * has to have.
 */
#include "bundle/adjuststore/Model.h"

#include "bundle/adjuststore/AdjustStoreError.h"
#include "library/processing/math/LinearAlgebra.h"
#include "support/objstream/Engine.h"

namespace bdl {

Model::Model()
{
    addFlags(2);
    // A new model starts out used in the bundle (flag 0) and usable (flag 1).
    setFlag(0, true);
    setFlag(1, true);
}

Model::~Model() = default;

void Model::setNbParams(const unsigned int& n)
{
    Parameter::setNbParams(n);
    _residuals = Vector(n, Vector::ZERO);
    // With identity weights, weighted and plain residuals are equal until a covariance is set.
    _weightMatrix = Matrix(n, n, Matrix::IDENTITY);
    shapeChanged();
}

void Model::setCovMatrix(const Matrix& cov)
{
    const Matrix& current = getCovMatrix();
    if (cov.getNbRow() != current.getNbRow() || cov.getNbCol() != current.getNbCol())
        BDL_THROW_NOLOG("Invalid matrix size");
    // Both computed before anything changes. With C^-1 = U^T U (U upper
    // triangular), W = U gives |W r|^2 = r^T C^-1 r for any covariance.
    Matrix inverse(cov.getNbRow(), cov.getNbCol(), Matrix::ZERO);
    if (!posDefInverse(cov, inverse)) BDL_THROW("Invalid cov matrix, not positive definite");
    Matrix weight(cov.getNbRow(), cov.getNbCol(), Matrix::ZERO);
    if (!posDefDecomp(inverse, weight)) BDL_THROW("Invalid cov matrix, not positive definite");
    Parameter::setCovMatrix(cov);
    _weightMatrix = weight;
    shapeChanged();
}

void Model::setBoolUsable(bool value)
{
    // Both flags move together, so making a model usable again also puts it back into the bundle.
    setFlag(0, value);
    setFlag(1, value);
}

bool Model::write(ost::Engine& engine) const
{
    Parameter::write(engine);
    engine << _nMethodId;
    return true;
}

bool Model::read(ost::Engine& engine)
{
    Parameter::read(engine);
    engine >> _nMethodId;
    return true;
}

}  // namespace bdl
