#pragma once

#include <memory>

#include "bundle/adjustsolve/BaseBundleSolver.h"
#include "bundle/adjustsolve/SparseDiagBloc.h"
#include "bundle/adjustsolve/SparseJacobian.h"
#include "bundle/adjustsolve/SymmetricInverse.h"
#include "bundle/adjuststore/VarColl.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace opt {

// Levenberg-Marquardt on the normal equations of a bundle, split into a
// major group (3D objects or poses, whichever has more estimated values),
// whose block of J^T J is block-diagonal and inverted block by block, and a
// minor group solved through the reduced (Schur complement) system:
//   U = Jmaj^T Jmaj (blocks), V = Jmin^T Jmin, W = Jmaj^T Jmin,
//   S = V - W^T U^-1 W, dmin = S^+ (gmin - W^T U^-1 gmaj),
//   dmaj = U^-1 (gmaj - W dmin), with g = -J^T r and the diagonals of U and V
//   multiplied by 1 + lambda.
// A trial whose step or new residual norm is not finite is rejected like a
// worse one, and a rejected trial puts the parameters back exactly.
class SparseBundleSolver : public BaseBundleSolver {
public:
    SparseBundleSolver();
    ~SparseBundleSolver() override;

    const bdl::VarColl& getMajorVarColl() const;
    bdl::VarColl& getMajorVarColl();
    const bdl::VarColl& getMinorVarColl() const;
    bdl::VarColl& getMinorVarColl();
    // Estimated values of the group's estimable sets.
    unsigned int getNbMajorVariables() const;
    unsigned int getNbMinorVariables() const;

protected:
    void initSolverData() override;
    // The damping starts again from its initial value: one raised by the
    // rejected trials at the end of the last run would make the first steps
    // over the new equations tiny, and the step test would end the run there.
    void startRun() override;
    bool computeIteration(const SparseResiduals& residuals, const SparseJacobian& jacobian,
                          double& stepNorm, double& gradNorm) override;
    // Writes the covariance of every estimated set (its diagonal block only,
    // scaled by SEUW^2) and returns the Jacobian rank.
    unsigned int updateCov(const SparseJacobian& jacobian) override;
    // The residuals of the accepted trial, or those given to the iteration
    // when every trial was undone.
    bool takeIterationResiduals(SparseResiduals& residuals) override;

    void computeHessian();
    void computeGradient(const SparseResiduals& residuals);
    // U^-1, Y = W^T U^-1, S = V - Y W and the minor covariance S^+ (by
    // Cholesky where S is well conditioned, S^+ = S^-1 there); returns the
    // order of U^-1 plus the rank of S.
    unsigned int computeMinorCov();
    // The steps of one trial: U^-1, Y and S, then S^+ c by Cholesky where S
    // is well conditioned (S^+ = S^-1 there), else through the pseudo-inverse.
    void computeTrialSteps();
    void updateEstimParams(const Vector& majorStep, const Vector& minorStep);

private:
    void checkCostFunSet() const;
    // U^-1 and S = V - Y W (Y = W^T U^-1 made one major set at a time), and
    // with withRhs the minor right-hand side c = gmin - Y gmaj.
    void formReducedSystem(bool withRhs);
    // The minor covariance S^+ by the rank policy; returns the order of U^-1
    // plus the rank of S.
    unsigned int pseudoInverseOfSchur();
    // dmaj = U^-1 (gmaj - W dmin) for the current minor step.
    void computeMajorStep();
    // The estimated values of the sets of both Jacobians, as they stand.
    void saveEstimParams(Vector& major, Vector& minor) const;
    void restoreEstimParams(const Vector& major, const Vector& minor);

    bdl::VarColl _majorVarColl;
    bdl::VarColl _minorVarColl;
    SparseDiagBloc _u;
    // V (as its blocks) and W, W kept per major set over the minor sets it
    // shares models with.
    struct Reduced;
    std::unique_ptr<Reduced> _pReduced;
    Vector _majorGrad;
    Vector _minorGrad;
    Vector _majorStep;
    Vector _minorStep;
    Matrix _minorCov;
    SparseDiagBloc _uInv;
    Matrix _schur;
    Vector _minorRhs;
    CholeskySolver _cholesky;
    double _dLambda = 0.001;
    // Residuals of the last trial and whether they stand at the parameters
    // the last iteration left.
    std::unique_ptr<SparseResiduals> _pTrial;
    enum class TrialState { None, Accepted, Undone } _trialState = TrialState::None;
};

}  // namespace opt
