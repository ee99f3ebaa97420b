/*
 * Solves the same perturbed scene twice, once with the dense cost function and LMMinPack and once
 * with the sparse cost function and its solver, and requires matching values, covariances and
 * SEUW. checkAgreement runs the two solves on separate scenes built from the same options. collect
 * then reads the results back in a fixed order, so that entry k describes the same pose or point
 * in both.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/SparseBundleSolver.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"
#include "bundle/adjuststore/VarColl.h"
#include "library/processing/math/LMMinPack.h"

namespace {

struct Estimate {
    std::vector<Vector> values;
    std::vector<Matrix> covs;
};

Estimate collect(const opttest::StereoScene& scene)
{
    Estimate e;
    for (auto* p : scene.poses) {
        e.values.push_back(Vector().initVector(p->getParams()));
        e.covs.push_back(Matrix().initMatrix(p->getCovMatrix()));
    }
    for (auto* p : scene.points) {
        e.values.push_back(Vector().initVector(p->getParams()));
        e.covs.push_back(Matrix().initMatrix(p->getCovMatrix()));
    }
    return e;
}

void checkAgreement(const opttest::SceneOptions& o)
{
    // Two scenes are needed because each solve leaves its result in the scene's own sets.
    opttest::StereoScene dense(o), sparse(o);
    dense.perturb();
    sparse.perturb();

    opt::CFBundle cf;
    cf.init(dense.varColl(), dense.mdlColl(), dense.updateColl());
    LMMinPack lm;
    lm.setCostFun(&cf);
    lm.setTolerance(1e-10);
    Vector x0(cf.getNbVariables(), Vector::ZERO);
    bdl::getEstimParams(cf.getDataSet().getVarColl(), x0);
    lm.setInitVecSol(x0);
    lm.solve();
    const double s = lm.getSEUWAfter();
    // The dense covariance is scaled by the squared SEUW and stored by hand. On the sparse side
    // solve() has to do this itself, since collect reads the sets directly.
    bdl::setEstimCov(cf.getDataSet().getVarColl(), (s * s) * lm.getCov());

    opt::SparseCFBundle scf;
    scf.init(sparse.varColl(), sparse.mdlColl(), sparse.updateColl());
    opt::SparseBundleSolver solver;
    solver.setCostFun(&scf);
    solver.setTolerance(1e-10);
    solver.solve();
    EXPECT_EQ(solver.getEndFlag(), opt::BaseBundleSolver::NORMAL_END) << solver.getEndReason();
    EXPECT_NEAR(solver.getSEUWAfter(), s, 1e-9 * s);

    const Estimate a = collect(dense), b = collect(sparse);
    double worstValue = 0.0, worstCov = 0.0;
    for (std::size_t k = 0; k < a.values.size(); ++k) {
        for (unsigned int i = 0; i < a.values[k].size(); ++i) {
            // Relative above magnitude 1, absolute below: 200 against 200.000001 gives 5e-9, while
            // a difference at 0.01 is taken as it stands.
            const double scale = std::max(std::fabs(a.values[k][i]), 1.0);
            worstValue = std::max(worstValue, std::fabs(a.values[k][i] - b.values[k][i]) / scale);
        }
        const Matrix& ca = a.covs[k];
        const Matrix& cb = b.covs[k];
        double norm = 0.0;
        // Covariance differences are measured against the largest diagonal element of the block,
        // so that tiny off-diagonal terms are not held to their own size.
        for (unsigned int i = 0; i < ca.getNbRow(); ++i) norm = std::max(norm, std::fabs(ca[i][i]));
        for (unsigned int i = 0; i < ca.getNbRow(); ++i)
            for (unsigned int j = 0; j < ca.getNbCol(); ++j)
                worstCov = std::max(worstCov, std::fabs(ca[i][j] - cb[i][j]) / norm);
    }
    EXPECT_LT(worstValue, 1e-8);
    EXPECT_LT(worstCov, 1e-6);
}

}  // namespace

// Every point seen from every pose, and points each seen from part of the
// poses (the reduced system's blocks then link a set to some of the other
// group only), with the points or the poses as the major group.
TEST(SolverAgreement, DenseAndSparseGiveTheSameSolutionAndCovariances)
{
    struct Case {
        unsigned int poses, points;
        double visibility;
    };
    // With pose 0 fixed, 25 points give 75 values against 18 for the poses, and 30 points give 90
    // against 30. The last case turns this round, with 36 values for the points against 66 for the
    // poses.
    const Case cases[] = {{4, 25, 1.0}, {6, 30, 0.5}, {12, 12, 0.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.poses << " poses, " << c.points << " points, "
                                        << c.visibility << " visibility");
        opttest::SceneOptions o;
        o.nbPoses = c.poses;
        o.nbPoints = c.points;
        o.visibility = c.visibility;
        checkAgreement(o);
    }
}
