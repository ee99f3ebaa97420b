/*
 * Checks SparseBaseCtrl for its states, its numerical results and its log, with the dense
 * controller as reference for the last two. A controller goes from init to solve and then to
 * approximateCov, and calls out of that order raise an error. Solving changes the variables of a
 * scene in place, so the comparisons build two scenes from the same options and give one to each
 * controller. The approximate covariance is checked against a direct calculation from the Jacobian
 * blocks and weights.
 */
#include "bundle/adjustpilot/SparseBaseCtrl.h"

#include <cmath>
#include <sstream>

#include "bundle/adjustpilot/tests/CtrlTestSupport.h"
#include "bundle/adjustsolve/BaseBundleSolver.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"
#include "bundle/adjustsolve/tests/TestModels.h"
#include "library/processing/math/LMSolver.h"
#include "library/processing/math/LinearAlgebra.h"

using ctrltest::DenseCtrl;
using ctrltest::SparseCtrl;

namespace {

// The solver type that init accepts in these tests; the value 1 is used as an invalid one.
constexpr auto kSparse = bctrl::SparseBaseCtrl::SparseBundle;

// Fills up with spaces on the right, as in the logged tables: pad("Point3D", 20) adds 13. Text
// that is already wide enough comes back uncut, and the comparison keeps the unsigned subtraction
// from wrapping to a huge count.
std::string pad(const std::string& text, std::size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// Formats with the default stream settings, so a double has at most six significant digits. The
// expected log text for RMS values and times depends on this.
template <class T>
std::string str(const T& value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

}  // namespace

TEST(SparseBaseCtrl, StatesGuardTheOperations)
{
    SparseCtrl ctrl;
    // Before init there is neither a solver nor a cost function, so the accessors must raise an
    // error too.
    EXPECT_CTRL_ERROR(ctrl.getSolver(), "Init controler before use");
    EXPECT_CTRL_ERROR(ctrl.getCostFun(), "Init controler before use");
    EXPECT_CTRL_ERROR(ctrl.solve(), "Init controler before use");
    EXPECT_CTRL_ERROR(ctrl.approximateCov(), "Call solve before use");

    opttest::StereoScene scene;
    scene.perturb();
    EXPECT_CTRL_ERROR(ctrl.init(scene.varColl(), scene.mdlColl(),
                                static_cast<bctrl::SparseBaseCtrl::SolverType>(1)),
                      "Invalid solver type");
    // The refused init has not changed the state.
    EXPECT_EQ(ctrl.getCtrlState(), bctrl::SparseBaseCtrl::Uninitialised);

    ctrl.init(scene.varColl(), scene.mdlColl(), scene.updateColl(), kSparse);
    // A value that is recognisable later, used to tell whether the next init keeps the solver or
    // replaces it.
    ctrl.getSolver().setNbMaxIter(3);
    EXPECT_CTRL_ERROR(ctrl.approximateCov(), "Call solve before use");
    // A second init makes a new solver: the setting is gone.
    ctrl.init(scene.varColl(), scene.mdlColl(), scene.updateColl(), kSparse);
    EXPECT_NE(ctrl.getSolver().getNbMaxIter(), 3u);
    ctrl.solve();
    EXPECT_EQ(ctrl.getCtrlState(), bctrl::SparseBaseCtrl::Solved);
    EXPECT_EQ(ctrl.getNbIter(), ctrl.getSolver().getNbIter());
    // A solve uses up the init: in the Solved state a further solve is refused until init is
    // called again.
    EXPECT_CTRL_ERROR(ctrl.solve(), "Init controler before use");

    // A refused solver type leaves the solved controller as it was.
    const double rms = ctrl.getRms();
    // The solver type has to be checked before anything is reset. Otherwise the failed call would
    // lose the results that are compared below.
    EXPECT_CTRL_ERROR(ctrl.init(scene.varColl(), scene.mdlColl(),
                                static_cast<bctrl::SparseBaseCtrl::SolverType>(1)),
                      "Invalid solver type");
    EXPECT_EQ(ctrl.getCtrlState(), bctrl::SparseBaseCtrl::Solved);
    EXPECT_EQ(ctrl.getRms(), rms);
    EXPECT_EQ(ctrl.getSolver().getRMSAfter(), rms);
}

TEST(SparseBaseCtrl, AgreesWithTheDenseController)
{
    opttest::SceneOptions o;
    o.nbPoses = 4;
    o.nbPoints = 20;
    opttest::StereoScene a(o), b(o);
    a.perturb();
    b.perturb();
    DenseCtrl dense;
    dense.init(a.varColl(), a.mdlColl(), a.updateColl());
    // Both solvers get the same tight tolerance. With a looser one they could stop at slightly
    // different points, and the 1e-9 comparisons would fail although both are right.
    dense.getLMSolver().setTolerance(1e-10);
    dense.solve();
    SparseCtrl sparse;
    sparse.init(b.varColl(), b.mdlColl(), b.updateColl(), kSparse);
    sparse.getSolver().setTolerance(1e-10);
    sparse.solve();

    EXPECT_NEAR(sparse.getSeuw(), dense.getSeuw(), 1e-9 * dense.getSeuw());
    EXPECT_NEAR(sparse.getRms(), dense.getRms(), 1e-9 * dense.getRms());
    EXPECT_EQ(sparse.getNbOutliers(), dense.getNbOutliers());
    auto compare = [](const bdl::VariableSet* x, const bdl::VariableSet* y) {
        // The tolerance is relative for values above 1 and absolute below: 1e-8 for a parameter of
        // 0.01, 5e-7 for one of 50. A purely relative one would be too strict near zero.
        for (unsigned int i = 0; i < x->getNbParams(); ++i)
            EXPECT_NEAR(x->getParams()[i], y->getParams()[i],
                        1e-8 * std::max(1.0, std::fabs(x->getParams()[i])));
        const Matrix& cx = x->getCovMatrix();
        const Matrix& cy = y->getCovMatrix();
        // Each entry is judged against the standard deviations of its row and column, so a
        // covariance close to zero is not held to a relative error of its own.
        for (unsigned int i = 0; i < cx.getNbRow(); ++i)
            for (unsigned int j = 0; j < cx.getNbCol(); ++j)
                EXPECT_NEAR(cx[i][j], cy[i][j], 1e-6 * std::sqrt(cx[i][i] * cx[j][j]));
    };
    for (std::size_t k = 1; k < a.poses.size(); ++k) compare(a.poses[k], b.poses[k]);
    for (std::size_t k = 0; k < a.points.size(); ++k) compare(a.points[k], b.points[k]);
}

// The approximation inverts the 3x3 normal matrix of a point by itself, without its coupling to
// the poses. That is why the oracle needs just the observations of that point.
TEST(SparseBaseCtrl, ApproximateCovIsThePseudoInverseOfEachOwnBlock)
{
    opttest::StereoScene scene;
    scene.perturb();
    SparseCtrl ctrl;
    ctrl.init(scene.varColl(), scene.mdlColl(), scene.updateColl(), kSparse);
    ctrl.solve();
    ctrl.approximateCov();
    // The inverse normal matrix becomes a covariance when multiplied by the square of getSeuw().
    const double s2 = ctrl.getSeuw() * ctrl.getSeuw();
    // Oracle: (sum over the point's observations of (W B)^T (W B))^-1.
    for (std::size_t i = 0; i < scene.points.size(); i += 7) {
        const bdl::Point3D* point = scene.points[i];
        Matrix jtj(3, 3, Matrix::ZERO);
        for (const bdl::ObsPoint3D* obs : scene.observations) {
            // Observations left out of the bundle added nothing to the solution, so they must not
            // count in the oracle either.
            if (obs->getObject3D() != point || !obs->getBoolUsedInBundle()) continue;
            // Two rows for the pixel coordinates, three columns for the coordinates of the point.
            Matrix block(2, 3, Matrix::ZERO);
            point->getJacBloc(obs, block);
            // The weight matrix multiplies the Jacobian before the product is formed, so it enters
            // the normal matrix twice, once from each side.
            const Matrix wb = obs->getWeightMatrix() * block;
            jtj += wb.transpose() * wb;
        }
        Matrix inv(3, 3, Matrix::ZERO);
        // Fails if the matrix is not positive definite, for instance when the observations of a
        // point do not fix all three coordinates.
        ASSERT_TRUE(posDefInverse(jtj, inv));
        const Matrix& c = point->getCovMatrix();
        for (unsigned int a = 0; a < 3; ++a)
            for (unsigned int b = 0; b < 3; ++b)
                EXPECT_NEAR(c[a][b], s2 * inv[a][b], 1e-9 * s2 * std::fabs(inv[a][a]));
    }
}

TEST(SparseBaseCtrl, LogsTheTablesOfTheDenseTwin)
{
    opttest::SceneOptions o;
    o.nbPoses = 2;
    o.nbPoints = 5;
    opttest::StereoScene a(o), b(o);
    opttest::ValueSet va(1), vb(1);
    // Two models on one ValueSet add a second kind of model and a third kind of variable, so the
    // tables have more than the rows of a plain stereo scene.
    opttest::TargetModel ta1(&va, 0, 2.0), ta2(&va, 0, 4.0), tb1(&vb, 0, 2.0), tb2(&vb, 0, 4.0);
    // The same observation is switched off in both scenes, which accounts for the 1 in the
    // NotUsable column.
    a.observations[3]->setBoolUsable(false);
    b.observations[3]->setBoolUsable(false);
    // Appends the extra variable and models after those of the scene, in the same order for both
    // controllers.
    auto lists = [](opttest::StereoScene& s, opttest::ValueSet& v, opttest::TargetModel& t1,
                    opttest::TargetModel& t2, bdl::ParamsColl& vars, bdl::ParamsColl& models) {
        vars = s.varColl();
        vars.push_back(&v);
        models = s.mdlColl();
        models.push_back(&t1);
        models.push_back(&t2);
    };
    bdl::ParamsColl varsA, modelsA, varsB, modelsB;
    lists(a, va, ta1, ta2, varsA, modelsA);
    lists(b, vb, tb1, tb2, varsB, modelsB);

    std::vector<std::string> denseLog, sparseLog;
    DenseCtrl dense;
    SparseCtrl sparse;
    {
        // Each capture lives in its own block, since both controllers write to the same logger.
        // The messages are copied out before the capture ends.
        ctrltest::LogCapture capture("AdjustPilot");
        dense.init(varsA, modelsA, a.updateColl());
        dense.solve();
        denseLog = capture.messages();
    }
    {
        ctrltest::LogCapture capture("AdjustPilot");
        sparse.init(varsB, modelsB, b.updateColl(), kSparse);
        sparse.solve();
        sparseLog = capture.messages();
    }
    // Counts the unusable observation too, as the tables list it under Total.
    const std::size_t nObs = a.observations.size();
    // The records written before the solve. The underline is as long as its title: 31 dashes for
    // "Starting optimisation process :", and 28 for the closing title further down.
    const std::vector<std::string> before = {
        "Starting optimisation process : \n" + std::string(31, '-') +
            " \nBundle type : Reconstruction for stereo camera sensor\n",
        "Input Models : \n" + pad("ObsPoint3D", 20) + str(nObs) + "\n" + pad("TargetModel", 20) +
            "2\n\n",
        "Input Variables : \n" + pad("Point3D", 20) + "5\n" + pad("SensorTx", 20) + "2\n" +
            pad("ValueSet", 20) + "1\n\n",
    };
    // Stops the test here if a record is missing, because the checks below index up to
    // denseLog[6].
    ASSERT_EQ(denseLog.size(), 7u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(denseLog[k], before[k]);
    EXPECT_EQ(denseLog[3], "Optimisation process ended : \n" + std::string(28, '-') + " \n");
    EXPECT_EQ(denseLog[4], pad("RmsU :", 20) + str(dense.getObsPoint3DRmsU()) + "\n" +
                               pad("RmsV :", 20) + str(dense.getObsPoint3DRmsV()) + "\n" +
                               pad("Solver Time :", 20) + str(dense.getSolverTime()) + "\n");
    // The first column is 20 characters wide and the others 15, the last one included, so there
    // are spaces before each newline.
    EXPECT_EQ(denseLog[5], pad("Input Models : ", 20) + pad("NotUsable", 15) + pad("Outlier", 15) +
                               pad("Total", 15) + "\n" + pad("ObsPoint3D", 20) + pad("1", 15) +
                               pad("0", 15) + pad(str(nObs), 15) + "\n" + pad("TargetModel", 20) +
                               pad("0", 15) + pad("4294967295", 15) + pad("2", 15) + "\n\n");
    EXPECT_EQ(denseLog[6], pad("Input Variables : ", 20) + pad("NotEstimable", 15) +
                               pad("Total", 15) + "\n" + pad("Point3D", 20) + pad("0", 15) +
                               pad("5", 15) + "\n" + pad("SensorTx", 20) + pad("0", 15) +
                               pad("2", 15) + "\n" + pad("ValueSet", 20) + pad("0", 15) +
                               pad("1", 15) + "\n\n");

    // The sparse twin writes the same records; only the timing differs.
    ASSERT_EQ(sparseLog.size(), denseLog.size());
    for (std::size_t k = 0; k < denseLog.size(); ++k) {
        // Record 4 contains the solver time, which differs from run to run. It is compared
        // separately below, up to the "Solver Time" label, so the RMS lines still have to agree.
        if (k == 4) continue;
        EXPECT_EQ(sparseLog[k], denseLog[k]) << k;
    }
    EXPECT_EQ(sparseLog[4].substr(0, sparseLog[4].find("Solver Time")),
              denseLog[4].substr(0, denseLog[4].find("Solver Time")));
}
