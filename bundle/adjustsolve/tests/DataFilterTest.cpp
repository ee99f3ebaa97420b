#include "bundle/adjustsolve/DataFilter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"
#include "bundle/adjustsolve/tests/TestModels.h"
#include "bundle/adjustsolve/tests/TestSupport.h"
#include "testing/TestSupport.h"

namespace {

using opttest::MonoRig;

struct FilterProbe : opt::DataFilter {
    using DataFilter::computeRmsThreshold;
};

bdl::MdlColl models(const std::vector<bdl::ObsPoint3D*>& obs)
{
    return {obs.begin(), obs.end()};
}

template <class T>
bdl::VarColl sets(const std::vector<T*>& v)
{
    return {v.begin(), v.end()};
}

}  // namespace

TEST(DataFilter, RobustThresholdAndOutliersOfAClass)
{
    struct Case {
        std::vector<double> rms;  // per observation, as (rms, rms) residuals
        double threshold;
        std::vector<bool> outliers;
    };
    const Case cases[] = {
        {{1, 2, 30}, 2.5 * 1.4826 * 2, {false, false, true}},
        {{1, 2, 3, 40}, 2.5 * 1.4826 * 2.5, {false, false, false, true}},
        {{0, 0, 0}, 2.5 * DBL_EPSILON, {false, false, false}},
    };
    for (const Case& c : cases) {
        MonoRig rig;
        for (std::size_t i = 0; i < c.rms.size(); ++i)
            rig.add("Q" + std::to_string(i), c.rms[i], c.rms[i]);
        opt::DataSet data;
        data.init({}, models(rig.observations));
        FilterProbe filter;
        filter.setDataSet(&data);
        EXPECT_NEAR(filter.computeRmsThreshold(data.getMdlColl()), c.threshold,
                    1e-12 * c.threshold);
        unsigned int expected = 0;
        for (bool o : c.outliers) expected += o ? 1 : 0;
        EXPECT_EQ(filter.detectOutliers("ObsPoint3D"), expected);
        for (std::size_t i = 0; i < c.outliers.size(); ++i) {
            EXPECT_EQ(rig.observations[i]->getBoolOutlier(), c.outliers[i]) << i;
            EXPECT_EQ(rig.observations[i]->getBoolUsedInBundle(), !c.outliers[i]) << i;
        }
    }
}

TEST(DataFilter, DetectionSkippedAboveTheGlobalRmsAndOutlierTakenBack)
{
    MonoRig rig;
    rig.add("A", 1, 1);
    rig.add("B", 2, 2);
    rig.add("C", 30, 30);
    opt::DataSet data;
    data.init({}, models(rig.observations));
    opt::DataFilter filter;
    filter.setDataSet(&data);
    filter.setBoolFilterData(false);

    rig.observations[1]->setBoolOutlier(true);
    filter.setRmsOutliersThreshold(0.5);  // the global rms is far above
    filter.filterAllData();
    EXPECT_TRUE(rig.observations[1]->getBoolOutlier());
    EXPECT_FALSE(rig.observations[2]->getBoolOutlier());

    filter.setRmsOutliersThreshold(100.0);
    filter.filterAllData();
    EXPECT_FALSE(rig.observations[1]->getBoolOutlier());  // below the threshold: used again
    EXPECT_TRUE(rig.observations[1]->getBoolUsedInBundle());
    EXPECT_TRUE(rig.observations[2]->getBoolOutlier());
}

// An observation that the fit moves across the threshold at every run (here
// by hand): the selection may come back to an earlier one once; the second
// time the outlier flags are held as they stand until the solve ends
// (retestWithdrawn), so that the solver no longer restarts on every flip.
TEST(DataFilter, FlagsHeldWhenTheSelectionKeepsComingBack)
{
    MonoRig rig;
    for (double r : {1.0, 2.0, 3.0, 40.0}) rig.add("Q" + std::to_string(r), r, r);
    opt::DataSet data;
    data.init({}, models(rig.observations));
    opt::DataFilter filter;
    filter.setDataSet(&data);
    filter.setBoolFilterData(false);  // no sets: the models would be withdrawn
    bdl::ObsPoint3D* d = rig.observations[3];
    auto place = [d](double r) {
        const double uv[2] = {r, r};
        d->setParams(Vector(uv, 2));
    };
    testsupport::LogCapture log("AdjustSolve");
    struct Step {
        double r;      // residual of d for this run
        bool changed;  // what filterAllData returns
        bool outlier;  // d's flag after it
    };
    const Step steps[] = {
        {40, true, true},    // a new selection
        {2.5, true, false},  // back to the first one, once
        {40, true, true},    // back again: held from here
        {2.5, false, true}, {1.0, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.r);
        place(s.r);
        EXPECT_EQ(filter.filterAllData(), s.changed);
        EXPECT_EQ(d->getBoolOutlier(), s.outlier);
        EXPECT_EQ(d->getBoolUsedInBundle(), !s.outlier);
    }
    EXPECT_EQ(log.count("Outlier flags held for the rest of the solve: the selection came "
                        "back to an earlier one twice"),
              1);
    // The end of the solve forgets it: detection runs again.
    EXPECT_EQ(filter.retestWithdrawn(true), 0u);
    EXPECT_TRUE(filter.filterAllData());
    EXPECT_FALSE(d->getBoolOutlier());
}

TEST(DataFilter, UnderdeterminedSetIsWithdrawnWithItsModels)
{
    // A point seen once: 2 equations for 3 unknowns.
    MonoRig rig;
    rig.add("A", 0.1, 0.2);
    opt::DataSet data;
    data.init(sets(rig.points), models(rig.observations));
    opt::DataFilter filter;
    filter.setDataSet(&data);
    filter.setBoolDetectOutliers(false);
    filter.filterAllData();
    EXPECT_FALSE(rig.points[0]->getBoolEstimable());
    EXPECT_FALSE(rig.observations[0]->getBoolUsable());

    // A model linked to no set of the data set is not usable either.
    opt::DataSet alone;
    MonoRig other;
    other.add("B", 0.1, 0.2);
    alone.init({}, models(other.observations));
    filter.setDataSet(&alone);
    EXPECT_EQ(filter.filterModels(), 1u);
    EXPECT_FALSE(other.observations[0]->getBoolUsable());
}

TEST(DataFilter, ReadmitsOnlyWhatItWithdrew)
{
    opttest::SceneOptions o;
    o.nbPoses = 3;
    o.nbPoints = 6;
    opttest::StereoScene scene(o);
    opt::DataSet data;
    data.init(sets(scene.points), models(scene.observations));
    opt::DataFilter filter;
    filter.setDataSet(&data);
    filter.setBoolDetectOutliers(false);

    // The caller fixes point 0 and drops observation 1 (of point 1).
    bdl::Point3D* fixed = scene.points[0];
    bdl::ObsPoint3D* dropped = scene.observations[1];
    fixed->setBoolEstimable(false);
    dropped->setBoolUsable(false);
    filter.filterAllData();
    EXPECT_FALSE(fixed->getBoolEstimable());
    EXPECT_FALSE(dropped->getBoolUsable());
    // The observations of the fixed point are withdrawn by the filter...
    for (bdl::ObsPoint3D* obs : scene.observations) {
        if (obs->getObject3D() == fixed) {
            EXPECT_FALSE(obs->getBoolUsable());
        }
    }

    // ...and taken back once the caller frees the point again; the dropped
    // observation stays out.
    fixed->setBoolEstimable(true);
    filter.filterAllData();
    for (bdl::ObsPoint3D* obs : scene.observations)
        EXPECT_EQ(obs->getBoolUsable(), obs != dropped) << obs->getIdentity();

    // A set the caller made not estimable stays so, even with full rank.
    fixed->setBoolEstimable(false);
    EXPECT_EQ(filter.filterVariables(), 0u);
    EXPECT_FALSE(fixed->getBoolEstimable());
}

TEST(DataFilter, FalseAlarmRateUnderGaussianNoiseIsTheThresholdsTail)
{
    // Residuals (e, 0) give RMS |e| / sqrt(2): P(RMS > t) = erfc(t / sigma);
    // residuals (e1, e2) give P(RMS > t) = exp(-t^2 / sigma^2).
    struct Case {
        bool twoAxes;
        unsigned int n;
        double thresholdOverSigma;  // 2.5 x 1.4826 x median / sigma
    };
    const double sigma = 0.05;
    const Case cases[] = {{false, 10000, 2.5 * 1.4826 * 0.6744897501960817 / std::sqrt(2.0)},
                          {true, 10000, 2.5 * 1.4826 * std::sqrt(std::log(2.0))}};
    for (const Case& c : cases) {
        std::mt19937 rng(c.twoAxes ? 5 : 6);
        std::normal_distribution<double> gauss(0.0, sigma);
        MonoRig rig;
        for (unsigned int i = 0; i < c.n; ++i)
            rig.add("Q" + std::to_string(i), gauss(rng), c.twoAxes ? gauss(rng) : 0.0);
        opt::DataSet data;
        data.init({}, models(rig.observations));
        FilterProbe filter;
        filter.setDataSet(&data);
        const double t = filter.computeRmsThreshold(data.getMdlColl());
        EXPECT_NEAR(t / sigma, c.thresholdOverSigma, 0.03 * c.thresholdOverSigma);
        const unsigned int k = filter.detectOutliers("ObsPoint3D");
        const double p = c.twoAxes ? std::exp(-(t / sigma) * (t / sigma)) : std::erfc(t / sigma);
        const double expected = c.n * p;
        EXPECT_LE(std::fabs(k - expected), 4.0 * std::sqrt(expected) + 2.0)
            << "flagged " << k << ", predicted " << expected;
    }
}

TEST(DataFilter, FlagsInjectedOutliers)
{
    std::mt19937 rng(9);
    std::normal_distribution<double> gauss(0.0, 0.05);
    MonoRig rig;
    std::vector<bool> injected;
    for (unsigned int i = 0; i < 2000; ++i) {
        const bool bad = i % 50 == 7;
        const double du = bad ? 1.0 : 0.0;
        rig.add("Q" + std::to_string(i), gauss(rng) + du, gauss(rng) - du);
        injected.push_back(bad);
    }
    opt::DataSet data;
    data.init({}, models(rig.observations));
    opt::DataFilter filter;
    filter.setDataSet(&data);
    filter.detectOutliers();
    unsigned int falseAlarms = 0;
    for (std::size_t i = 0; i < injected.size(); ++i) {
        if (injected[i]) {
            EXPECT_TRUE(rig.observations[i]->getBoolOutlier()) << i;
        } else if (rig.observations[i]->getBoolOutlier()) {
            ++falseAlarms;
        }
    }
    EXPECT_LE(falseAlarms, 2u);
}

TEST(DataFilter, RefusesUseWithoutDataSetAndNonObservationClasses)
{
    opt::DataFilter filter;
    EXPECT_OPT_ERROR(filter.filterAllData(), "Set DataSet before use");
    EXPECT_OPT_ERROR(filter.filterModels(), "Set DataSet before use");
    EXPECT_OPT_ERROR(filter.getDataSet(), "Set DataSet before use");

    opttest::StereoScene scene;
    opt::DataSet data;
    data.init(sets(scene.points), models(scene.observations));
    filter.setDataSet(&data);
    EXPECT_OPT_ERROR(filter.detectOutliers("Point3D"),
                     "Can't find collection of objects of type Point3D");

    opttest::ValueSet set;
    opttest::TargetModel model(&set, 0, 1.0);
    opt::DataSet constraints;
    constraints.init({&set}, {&model});
    filter.setDataSet(&constraints);
    EXPECT_OPT_ERROR(filter.detectOutliers("TargetModel"), "Invalid obs coll, not all Observation");
    EXPECT_EQ(filter.detectOutliers(), 0u);  // constraint classes are not observation classes
}
