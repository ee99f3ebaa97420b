/*
 * Tests the sparse bundle solver from its settings to its results: the split of the variables into
 * a major and a minor group, guarded getters and setters, end conditions, outliers, failing models
 * and rank policies. The usual order is to init a cost function, pass it to setCostFun, adjust
 * settings, call solve and then read results from the solver and from the scene's own sets. Small
 * one-variable problems drive the control paths, while synthetic stereo scenes with known truth
 * judge the accuracy.
 */
#include "bundle/adjustsolve/SparseBundleSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "bundle/adjustsolve/DataFilter.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"
#include "bundle/adjustsolve/tests/TestModels.h"
#include "bundle/adjustsolve/tests/TestSupport.h"

namespace {

using opt::BaseBundleSolver;

template <class T>
bdl::ParamsColl params(const std::vector<T*>& v)
{
    return {v.begin(), v.end()};
}

// RMS of (estimate - truth) / sigma over the coordinates of the points and
// over the values of the estimated poses.
struct NormalisedErrors {
    double points = 0.0;
    double poses = 0.0;
};

NormalisedErrors normalisedErrors(const opttest::StereoScene& s)
{
    NormalisedErrors e;
    unsigned int n = 0;
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        const Vector& p = s.points[i]->getParams();
        const Matrix& c = s.points[i]->getCovMatrix();
        for (unsigned int k = 0; k < 3; ++k, ++n) {
            // The error is taken in units of the solver's own sigma. Honest covariances bring the
            // RMS close to 1, and sigmas that are too small push it above.
            const double z = (p[k] - s.truepoints[i][k]) / std::sqrt(c[k][k]);
            e.points += z * z;
        }
    }
    e.points = std::sqrt(e.points / n);
    // The counter restarts because poses are averaged apart from points.
    n = 0;
    // Pose 0 is left out: the scenes measured here keep it fixed, so it has no estimated values to
    // judge.
    for (std::size_t j = 1; j < s.poses.size(); ++j) {
        const Vector& p = s.poses[j]->getParams();
        const Matrix& c = s.poses[j]->getCovMatrix();
        for (unsigned int k = 0; k < 6; ++k, ++n) {
            const double z = (p[k] - s.trueposes[j][k]) / std::sqrt(c[k][k]);
            e.poses += z * z;
        }
    }
    e.poses = std::sqrt(e.poses / n);
    return e;
}

// Shared between a test and its callback through setCallBackArg. The test owns it, and it must
// live until solve returns.
struct CallbackLog {
    unsigned int calls = 0;
    // Starts at a value the test does not expect, so that a recorded 0 can be told from no record.
    unsigned int lastIter = 99;
    bool refusedInside = false;
    // Returned to the solver; false asks it to stop.
    bool answer = false;
};

// Works while a solve is running, since getCallBackArg throws outside the callback. It also tries
// to change the solver from within the run and records whether that was refused.
bool recordingCallback(const BaseBundleSolver& solver)
{
    auto* log = static_cast<CallbackLog*>(solver.getCallBackArg());
    ++log->calls;
    log->lastIter = solver.getNbIter();
    try {
        // The callback gets a const solver, so the cast is needed to reach the setter. The
        // exception is caught here and does not leave the callback.
        const_cast<BaseBundleSolver&>(solver).setCallBackFcn(nullptr);
    } catch (const opt::OptimError&) {
        log->refusedInside = true;
    }
    return log->answer;
}

}  // namespace

TEST(SparseBundleSolver, ChoosesTheLargerGroupAsMajor)
{
    // 100 points of 3 values against 5 poses of 6 (pose 0 fixed: 4 x 6)
    // and a camera: the points are major.
    opttest::SceneOptions o;
    o.nbPoses = 5;
    o.nbPoints = 100;
    opttest::StereoScene big(o);
    bdl::ParamsColl vars = big.varColl();
    // The camera is neither a pose nor a point. It lands in the minor group, after the poses.
    vars.push_back(big.camera[0]);
    opt::SparseCFBundle cf;
    cf.init(vars, big.mdlColl(), big.updateColl());
    opt::SparseBundleSolver solver;
    solver.setCostFun(&cf);
    EXPECT_EQ(solver.getMajorVarColl(), bdl::VarColl(big.points.begin(), big.points.end()));
    bdl::VarColl minor(big.poses.begin(), big.poses.end());
    minor.push_back(big.camera[0]);
    EXPECT_EQ(solver.getMinorVarColl(), minor);
    EXPECT_EQ(solver.getNbMajorVariables(), 300u);
    // Four free poses of 6 values, plus the 10 values of the camera.
    EXPECT_EQ(solver.getNbMinorVariables(), 24u + 10u);

    // 2 points against one pose: 6 values each, the poses win the tie.
    o.nbPoses = 1;
    o.nbPoints = 2;
    o.fixFirstPose = false;
    opttest::StereoScene tie(o);
    // The cost function is initialised again in place, so it is passed to the solver again before
    // the groups are read.
    cf.init(tie.varColl(), tie.mdlColl(), tie.updateColl());
    solver.setCostFun(&cf);
    EXPECT_EQ(solver.getMajorVarColl(), bdl::VarColl{tie.poses[0]});

    // One pose against 10 points: a single minor set takes the smallest
    // major set with it.
    o.nbPoints = 10;
    opttest::StereoScene single(o);
    cf.init(single.varColl(), single.mdlColl(), single.updateColl());
    solver.setCostFun(&cf);
    // The 10 points hold 30 values against 6 and are major; points[0] then moves over and leaves
    // 9. The points have 3 values each, and the first of these equals is taken.
    EXPECT_EQ(solver.getMinorVarColl(), (bdl::VarColl{single.poses[0], single.points[0]}));
    EXPECT_EQ(solver.getMajorVarColl().size(), 9u);

    // Neither points nor poses: no major group.
    opttest::ValueSet value(2);
    // A set that is neither pose nor point, with one model on it, is enough for a problem whose
    // major group is empty.
    opttest::TargetModel model(&value, 0, 1.0);
    cf.init({&value}, {&model});
    solver.setCostFun(&cf);
    EXPECT_TRUE(solver.getMajorVarColl().empty());
    EXPECT_EQ(solver.getMinorVarColl(), bdl::VarColl{&value});
}

// The getters that depend on a cost function or on a finished solve throw until they have one,
// instead of returning defaults. Invalid settings are refused when they are set, not later in
// solve.
TEST(SparseBundleSolver, SettingsAndResultsAreGuarded)
{
    opt::SparseBundleSolver solver;
    EXPECT_OPT_ERROR(solver.solve(), "Set costFun before use");
    EXPECT_OPT_ERROR(solver.getNbMaxIter(), "Set costFun before use");
    EXPECT_OPT_ERROR(solver.getNbVariables(), "Set costFun before use");
    EXPECT_OPT_ERROR(solver.getMajorVarColl(), "Set cost fun before use");
    EXPECT_OPT_ERROR(solver.getNbIter(), "Call solve before use");
    EXPECT_OPT_ERROR(solver.getRMSAfter(), "Call solve before use");
    EXPECT_OPT_ERROR(solver.getEndReason(), "Call solve before use");
    EXPECT_OPT_ERROR(solver.getCallBackArg(),
                     "Can't acces CallBackArg outside of callback function");
    EXPECT_OPT_ERROR(solver.setTolerance(-1e-3), "Invalid tolerance value, should be >=0");
    // An out-of-range value can come in through a cast, so the setter has to check the flag
    // itself.
    EXPECT_OPT_ERROR(
        solver.setRankDeficiencyPolicy(static_cast<BaseBundleSolver::RankDeficiencyPolicy>(4)),
        "Invalid rank deficiency policy flag value");
    EXPECT_DOUBLE_EQ(solver.getTolerance(), 1.4901161193847656e-08);
    // Zero is the lowest accepted tolerance; just below it the setter throws.
    solver.setTolerance(0.0);
    EXPECT_EQ(solver.getTolerance(), 0.0);

    // The limit follows the number of variables unless the user set one.
    opttest::ValueSet value(6);
    opttest::TargetModel model(&value, 0, 1.0);
    opt::SparseCFBundle cf;
    EXPECT_OPT_ERROR(cf.getNbVariables(), "Init cost function before use");
    cf.init({&value}, {&model});
    solver.setCostFun(&cf);
    EXPECT_EQ(solver.getNbMaxIter(), 700u);
    // A limit set by the user survives a new setCostFun, which would otherwise derive it again
    // from the number of variables.
    solver.setNbMaxIter(5);
    solver.setCostFun(&cf);
    EXPECT_EQ(solver.getNbMaxIter(), 5u);
}

TEST(SparseBundleSolver, EndConditions)
{
    struct Case {
        double start;          // x0 of r = x0 - 3
        unsigned int maxIter;  // 0: default
        bool callback;         // a callback answering false
        const char* reason;
        BaseBundleSolver::EndFlag flag;
        unsigned int iterations;
    };
    // Starting at 3 the residual is zero and no iteration is needed. Starting at 1 it is -2, so
    // the run goes on until the limit of one iteration or the callback stops it.
    const Case cases[] = {
        {3.0, 0, false, "Null residuals on last iteration", BaseBundleSolver::NORMAL_END, 0},
        {1.0, 1, false, "Number of calls to fcn has reached or exceeded max number of iterations",
         BaseBundleSolver::WARNING_END, 1},
        {1.0, 0, true, "User requests end of algorithm", BaseBundleSolver::USER_END, 0},
    };
    for (const Case& c : cases) {
        opttest::ValueSet value(1);
        value.setParams(Vector(&c.start, 1));
        opttest::TargetModel model(&value, 0, 3.0);
        // A second, linear equation keeps the problem over-determined.
        opttest::TargetModel twin(&value, 0, 3.0);
        opt::SparseCFBundle cf;
        cf.init({&value}, {&model, &twin});
        opt::SparseBundleSolver solver;
        solver.setCostFun(&cf);
        if (c.maxIter) solver.setNbMaxIter(c.maxIter);
        CallbackLog log;
        if (c.callback) {
            solver.setCallBackFcn(recordingCallback);
            solver.setCallBackArg(&log);
        }
        solver.solve();
        EXPECT_EQ(solver.getEndReason(), c.reason);
        EXPECT_EQ(solver.getEndFlag(), c.flag);
        EXPECT_EQ(solver.getNbIter(), c.iterations);
        // Covariances are computed in every case: (J^T J)^-1 SEUW^2.
        EXPECT_NE(value.getCovMatrix()[0][0], 1.0);
        if (c.callback) {
            // The callback answers false on its first call, made at iteration 0, so there is no
            // second call.
            EXPECT_EQ(log.calls, 1u);
            EXPECT_EQ(log.lastIter, 0u);
            EXPECT_TRUE(log.refusedInside);
        }
    }
}

// A full solve from a perturbed start. An SEUW near 1 says that the residuals match the sigmas of
// the observations; normalised errors near 1 say that the estimated covariances match the real
// errors.
TEST(SparseBundleSolver, RecoversAReconstructionWithHonestSigmas)
{
    opttest::SceneOptions o;
    o.nbPoses = 6;
    o.nbPoints = 150;
    o.seed = 21;
    opttest::StereoScene scene(o);
    scene.perturb(4);
    opt::SparseCFBundle cf;
    cf.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    opt::SparseBundleSolver solver;
    solver.setCostFun(&cf);
    solver.solve();
    EXPECT_EQ(solver.getEndFlag(), BaseBundleSolver::NORMAL_END) << solver.getEndReason();
    EXPECT_EQ(solver.getJacRank(), solver.getNbVariables());
    EXPECT_NEAR(solver.getSEUWAfter(), 1.0, 0.1);
    EXPECT_GT(solver.getRMSBefore(), 10 * solver.getRMSAfter());
    const NormalisedErrors e = normalisedErrors(scene);
    // The 150 points give 450 coordinates and the five free poses 30 values. The smaller sample
    // scatters more, hence the wider band for the poses.
    EXPECT_NEAR(e.points, 1.0, 0.15);
    EXPECT_NEAR(e.poses, 1.0, 0.4);
}

TEST(SparseBundleSolver, InjectedOutliersAreFlaggedAndLeftOut)
{
    opttest::SceneOptions o;
    o.nbPoses = 4;
    o.nbPoints = 40;
    opttest::StereoScene scene(o);
    std::vector<bool> injected(scene.observations.size(), false);
    // Spoils observations 3, 40, 77 and so on, and remembers which ones.
    for (std::size_t i = 3; i < scene.observations.size(); i += 37) {
        Vector uv = Vector().initVector(scene.observations[i]->getParams());
        uv[1] += 1.5;  // 30 sigma
        scene.observations[i]->setParams(uv);
        injected[i] = true;
    }
    scene.perturb();
    opt::SparseCFBundle cf;
    cf.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    opt::SparseBundleSolver solver;
    solver.setCostFun(&cf);
    solver.solve();
    // A few good observations may be flagged by chance, up to two in total, but a missed outlier
    // fails the test.
    unsigned int falseAlarms = 0;
    for (std::size_t i = 0; i < injected.size(); ++i) {
        if (injected[i]) {
            EXPECT_TRUE(scene.observations[i]->getBoolOutlier()) << i;
        } else if (scene.observations[i]->getBoolOutlier()) {
            ++falseAlarms;
        }
    }
    EXPECT_LE(falseAlarms, 2u);
    // At 30 sigma a single outlier left in would add about 900 to the sum of squared normalised
    // residuals, so an SEUW near 1 shows that they do not count.
    EXPECT_NEAR(solver.getSEUWAfter(), 1.0, 0.15);
    EXPECT_LT(normalisedErrors(scene).points, 1.5);
}

TEST(SparseBundleSolver, NonFiniteTrialsAreRejected)
{
    // r = x - 10 while x < 5, NaN beyond: the full step lands on NaN.
    opttest::ValueSet value(1);
    opttest::TargetModel model(&value, 0, 10.0);
    opttest::TargetModel twin(&value, 0, 10.0);
    // Both equations share the bound, so a trial beyond 5 has no usable residual at all.
    model.bound = twin.bound = 5.0;
    opt::SparseCFBundle cf;
    cf.init({&value}, {&model, &twin});
    opt::SparseBundleSolver solver;
    solver.setCostFun(&cf);
    // The minimum at 10 cannot be reached, so the number of iterations is capped.
    solver.setNbMaxIter(50);
    solver.solve();
    // A rejected step must not stay in the set: the value left there is an accepted one between 4
    // and 5, with a residual between -6 and -5.
    const double x = value.getParams()[0];
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_LT(x, 5.0);
    EXPECT_GT(x, 4.0);
    EXPECT_TRUE(std::isfinite(solver.getRMSAfter()));
    EXPECT_LT(solver.getRMSAfter(), solver.getRMSBefore());
}

// An exception from a model passes through solve() to the caller. Afterwards the solver counts as
// neither solved nor running: results are refused, settings are accepted, and the same objects can
// solve again.
TEST(SparseBundleSolver, AnErrorDuringSolveLeavesNoResult)
{
    opttest::ValueSet value(1);
    opttest::TargetModel model(&value, 0, 10.0);
    opttest::TargetModel twin(&value, 0, 10.0);
    // The step towards 10 crosses 5 and makes this model throw in the middle of the run.
    model.bound = 5.0;
    model.throwBeyond = true;
    opt::SparseCFBundle cf;
    cf.init({&value}, {&model, &twin});
    opt::SparseBundleSolver solver;
    solver.setCostFun(&cf);
    EXPECT_THROW(solver.solve(), std::runtime_error);
    EXPECT_OPT_ERROR(solver.getNbIter(), "Call solve before use");
    EXPECT_OPT_ERROR(solver.getCallBackArg(),
                     "Can't acces CallBackArg outside of callback function");
    solver.setCallBackFcn(nullptr);  // not refused: the run is over

    model.throwBeyond = false;
    // The bound now lies out of reach. The second solve uses the same solver and cost function,
    // without a new init or setCostFun.
    model.bound = 1e300;
    solver.solve();
    EXPECT_NEAR(value.getParams()[0], 10.0, 1e-9);
    EXPECT_EQ(solver.getEndFlag(), BaseBundleSolver::NORMAL_END);
}

// The gauge free (no pose fixed) leaves six null directions in the reduced
// system that only the damping holds in the trials; with the policies that
// keep them the solve ends at the fixed-gauge minimum. RANK_DEFECT_6 cuts
// six values from every step: the gauge when it is free, real directions
// when a pose is fixed, which keeps the solve off the minimum.
TEST(SparseBundleSolver, StepsFollowTheRankPolicy)
{
    // Builds a new scene on each call, since a solve changes the scene it works on; the same seeds
    // give comparable starts. Returns the final RMS and the rank defect.
    const auto run = [](BaseBundleSolver::RankDeficiencyPolicy policy, bool fixFirstPose) {
        opttest::SceneOptions o;
        o.nbPoses = 6;
        o.nbPoints = 60;
        o.seed = 21;
        o.fixFirstPose = fixFirstPose;
        opttest::StereoScene scene(o);
        scene.perturb(4);
        opt::SparseCFBundle cf;
        cf.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
        opt::SparseBundleSolver solver;
        solver.setCostFun(&cf);
        solver.setRankDeficiencyPolicy(policy);
        solver.solve();
        EXPECT_EQ(solver.getEndFlag(), BaseBundleSolver::NORMAL_END) << solver.getEndReason();
        // Both counts are cast to int before the subtraction, so that the defect is a signed
        // number.
        return std::make_pair(solver.getRMSAfter(),
                              int(solver.getNbVariables()) - int(solver.getJacRank()));
    };
    // Reference RMS with the gauge fixed by pose 0. The free runs must reach the same one, since
    // moving the whole scene as a rigid body does not change its residuals.
    const double minimum = run(BaseBundleSolver::AUTO_RANK, true).first;
    struct Case {
        BaseBundleSolver::RankDeficiencyPolicy policy;
        bool fixFirstPose;
        bool atMinimum;
        int defect;  // -1: not checked
    };
    // With pose 0 free there are 6 x 6 + 60 x 3 = 216 variables, and a defect of 6 leaves rank
    // 210, the size of the fixed problem. With pose 0 fixed there are 210, and the cut leaves 204.
    const Case cases[] = {
        {BaseBundleSolver::AUTO_RANK, false, true, -1},
        {BaseBundleSolver::FULL_RANK, true, true, 0},
        {BaseBundleSolver::RANK_DEFECT_6, false, true, 6},
        {BaseBundleSolver::RANK_DEFECT_6, true, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << c.policy << ", first pose "
                                        << (c.fixFirstPose ? "fixed" : "free"));
        const auto [rms, defect] = run(c.policy, c.fixFirstPose);
        if (c.atMinimum) {
            EXPECT_NEAR(rms, minimum, 1e-11 * minimum);
        } else {
            // The solve still reports a normal end here, so the end flag alone does not tell that
            // the minimum was missed.
            EXPECT_GT(rms, 1.5 * minimum);
        }
        if (c.defect >= 0) {
            EXPECT_EQ(defect, c.defect);
        }
    }
}
