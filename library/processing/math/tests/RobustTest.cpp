/*
 * Exercises the robust estimation classes LMedS and Ransac, which repeatedly fit an estimator to
 * small random samples, mark the data that disagree as outliers, and fit once more on the rest.
 * Real line and centroid estimators check that injected outliers are found. ScriptedEstimator
 * replaces the fitting and the residuals with functions chosen by the test, so that sample counts,
 * stopping rules and thresholds can be checked exactly. An estimator needs its data before it is
 * attached, and results can be read only after robustEstimation() has succeeded.
 */
#include "library/processing/math/RobustCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "library/processing/math/LMedS.h"
#include "library/processing/math/LineEstimator.h"
#include "library/processing/math/MeanEstimator.h"
#include "library/processing/math/Random.h"
#include "library/processing/math/Ransac.h"
#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::raises;
using coretest::vec;

namespace {

// Points of the line y = 0.5 x + 1 with alternating noise of +-noise; the
// indexes in outliers are moved off it by 2 to 4.5.
std::vector<Vector> lineWithOutliers(int n, const std::vector<int>& outliers, double noise)
{
    std::vector<Vector> data;
    for (int i = 0; i < n; ++i) {
        const double x = 0.5 * i - 5;
        double y = 0.5 * x + 1 + (i % 2 ? noise : -noise);
        data.push_back(vec({x, y}));
    }
    // The shift depends on the position in outliers, not on the index itself: +2 for the first,
    // -2.5 for the second, +3 for the third. Alternating signs keep the outliers from pulling a
    // fit to one side. The indexes must be below n.
    for (size_t k = 0; k < outliers.size(); ++k)
        data[outliers[k]][1] += (k % 2 ? -1.0 : 1.0) * (2.0 + 0.5 * k);
    return data;
}

// Needs a successful robustEstimation() on ctrl beforehand, because isOutlier() raises otherwise.
std::vector<bool> flagsOf(const RobustCtrl& ctrl, unsigned n)
{
    std::vector<bool> out;
    for (unsigned k = 0; k < n; ++k) out.push_back(ctrl.isOutlier(k));
    return out;
}

std::vector<bool> expectedFlags(unsigned n, const std::vector<int>& outliers)
{
    std::vector<bool> out(n, false);
    for (int k : outliers) out[k] = true;
    return out;
}

// One scalar parameter; the sample estimations succeed as the script says,
// the final estimation (on more than a minimal sample) always succeeds, and
// the residual of datum k is residual(k).
class ScriptedEstimator : public Estimator {
public:
    ScriptedEstimator(unsigned nbMinData, unsigned nbData) : _s(nbMinData)
    {
        init(1, nbMinData);
        std::vector<Vector> data;
        // The datum values are placeholders, since both overrides ignore the contents of the data.
        for (unsigned k = 0; k < nbData; ++k) data.push_back(vec({double(k)}));
        setDataColl(data);
    }
    // Receives the zero-based number of the sample attempt and says whether that attempt succeeds.
    std::function<bool(int)> succeed = [](int) { return true; };
    std::function<double(unsigned)> residual = [](unsigned) { return 0.0; };
    int sampleCalls = 0;
    int finalCalls = 0;
    // Number of vectors in the last final estimation, which is the number of data kept as inliers.
    size_t finalSize = 0;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override
    {
        // The post-increment hands the script the index of this attempt and counts it even when it
        // fails.
        if (data.size() == _s) return succeed(sampleCalls++);
        ++finalCalls;
        finalSize = data.size();
        return true;
    }
    void computeResiduals(const Vector&, Vector& residuals) const override
    {
        // The parameter vector is ignored, so a sample has no influence on which data look like
        // outliers.
        for (unsigned k = 0; k < residuals.size(); ++k) residuals[k] = residual(k);
    }

private:
    unsigned _s;
};

// Makes the inherited sample count computation callable from a test.
class SampleCounter : public LMedS {
public:
    unsigned samplesFor(double ratio) const { return computeNbSamples(ratio); }
};

}  // namespace

TEST(RobustCtrlTest, NumberOfSamples)
{
    // The values match ln(1 - 0.99) / ln(1 - (1 - 0.4)^s) rounded down, which is the number of
    // samples needed to draw an outlier-free one with probability 0.99. For s = 3 this is -4.605 /
    // -0.243 = 18.9, hence 18.
    const unsigned expected[6] = {5, 10, 18, 33, 56, 96};
    for (unsigned s = 1; s <= 6; ++s) {
        ScriptedEstimator e(s, 2 * s);
        SampleCounter c;
        c.setEstimator(&e);
        EXPECT_EQ(expected[s - 1], c.samplesFor(0.4)) << "s = " << s;
    }
    ScriptedEstimator e(3, 6);
    SampleCounter c;
    c.setEstimator(&e);
    // The limits 0 and 1 are inside the accepted interval but make the formula degenerate, so they
    // raise a different message from values outside it.
    EXPECT_TRUE(raises([&] { c.samplesFor(0.0); }, "Bad outlier ratio"));
    EXPECT_TRUE(raises([&] { c.samplesFor(1.0); }, "Bad outlier ratio"));
    EXPECT_TRUE(raises([&] { c.samplesFor(1.5); }, "Invalid outlier ratio should be in [0;1]"));
    EXPECT_TRUE(raises([&] { c.samplesFor(-0.1); }, "Invalid outlier ratio should be in [0;1]"));
    c.setSuccessRatio(0.0);
    // A success ratio of 0 asks for no guarantee, and ln(1) = 0 gives zero samples.
    EXPECT_EQ(0u, c.samplesFor(0.4));
}

TEST(RobustCtrlTest, SettersAndPreconditions)
{
    LMedS lmeds;
    Ransac ransac;
    EXPECT_EQ(0.4, lmeds.getOutliersRatio());
    EXPECT_EQ(1.0, ransac.getOutliersRatio());
    EXPECT_EQ(0.99, ransac.getSuccessRatio());
    // LMedS adds its own upper limit of 0.5, exclusive, since a median is meaningless once half of
    // the data are outliers. Zero is refused with the same message that Ransac uses for its range.
    EXPECT_TRUE(raises([&] { lmeds.setOutliersRatio(0.5); },
                       "Invalid outliers ratio, should be in ]0;0.5["));
    EXPECT_TRUE(raises([&] { lmeds.setOutliersRatio(0.0); },
                       "Invalid outliers ratio, should be in ]0, 1]"));
    EXPECT_TRUE(raises([&] { ransac.setOutliersRatio(1.01); },
                       "Invalid outliers ratio, should be in ]0, 1]"));
    EXPECT_TRUE(
        raises([&] { ransac.setSuccessRatio(-0.1); }, "Invalid success ratio should be in [0;1["));
    EXPECT_TRUE(raises([&] { ransac.setSuccessRatio(1.0); },
                       "Invalid success ratio, can't ensure such ratio"));
    // Exactly 1 is refused above, while a value just below it is accepted.
    EXPECT_NO_THROW(ransac.setSuccessRatio(0.9999999999999998));
    EXPECT_TRUE(raises([&] { ransac.setOutliersThreshold(-1e-9); },
                       "Invalid parameter, outliersThreshold should be positive"));
    EXPECT_NO_THROW(ransac.setOutliersThreshold(0.0));
    ransac.setSupportThreshold(7);
    EXPECT_EQ(7u, ransac.getSupportThreshold());

    EXPECT_TRUE(raises([&] { lmeds.robustEstimation(); }, "Set estimator before use"));
    // These accessors depend on a finished estimation, and they raise instead of returning stale
    // or default values.
    for (const auto& check : std::vector<std::function<void()>>{
             [&] { lmeds.getEstimParams(); }, [&] { lmeds.getInlierRms(); },
             [&] { lmeds.getNbOutliers(); }, [&] { lmeds.isOutlier(0); },
             [&] { lmeds.getOutliersThreshold(); }})
        EXPECT_TRUE(raises(check, "Call robustEstimation before use"));

    // Twice the minimal sample is required: with s = 3, five data are refused and six are
    // accepted.
    ScriptedEstimator tooFew(3, 5);
    lmeds.setEstimator(&tooFew);
    EXPECT_TRUE(
        raises([&] { lmeds.robustEstimation(); }, "Too few data to compute robust estimation"));
    ScriptedEstimator enough(3, 6);
    lmeds.setEstimator(&enough);
    ASSERT_TRUE(lmeds.robustEstimation());
    // Six data have the indexes 0 to 5, so 6 is the first invalid one.
    EXPECT_TRUE(raises([&] { lmeds.isOutlier(6); }, "Invalid index value"));
    lmeds.setSuccessRatio(0.9);  // every setter clears the result
    EXPECT_TRUE(raises([&] { lmeds.getNbOutliers(); }, "Call robustEstimation before use"));
}

TEST(LMedSTest, FlagsExactlyTheInjectedOutliers)
{
    struct Case {
        unsigned seed;
        double noise;
    };
    const std::vector<int> outliers = {3, 7, 8, 15, 21, 22, 26, 29};
    // Seeds vary the random samples, and the two noise levels cover exact data and slightly
    // scattered data.
    for (const Case& c : {Case{2, 0.0}, Case{11, 0.0}, Case{2, 0.001}, Case{5, 0.001}}) {
        initRandGene(c.seed);
        const auto data = lineWithOutliers(30, outliers, c.noise);
        LineEstimator line;
        line.setDataColl(data);
        LMedS lmeds;
        lmeds.setEstimator(&line);
        ASSERT_TRUE(lmeds.robustEstimation()) << c.seed;
        EXPECT_EQ(expectedFlags(30, outliers), flagsOf(lmeds, 30)) << c.seed << " " << c.noise;
        EXPECT_EQ(outliers.size(), lmeds.getNbOutliers());
        const Vector& p = lmeds.getEstimParams();
        // The line is held as an angle and a distance. A slope of 0.5 gives theta = atan(0.5), and
        // cos(theta) is 1 / sqrt(1.25).
        EXPECT_NEAR(std::atan(0.5), p[0], 1e-3);
        EXPECT_NEAR(1.0 / std::sqrt(1.25), p[1], 1e-3);  // rho = 1 cos(theta)
        // A vertical offset of 0.001 is about 0.00089 when measured perpendicular to the line,
        // which the tolerance of 2e-4 allows for.
        EXPECT_NEAR(c.noise, lmeds.getInlierRms(), 2e-4);
        // The estimator's collection stays the full data; its parameters are the final fit.
        EXPECT_EQ(30u, line.getNbData());
        EXPECT_EQ(coretest::values(p), coretest::values(line.getEstimParams()));
        if (c.noise == 0.0) {
            // Exact data do not bring the threshold down to zero; this small positive value is
            // reported, so inliers with rounding residuals still pass.
            EXPECT_EQ(1.4901161193847656e-08, lmeds.getOutliersThreshold());
        }

        std::vector<Vector> inliers;
        lmeds.getInlierColl(inliers);
        // Removing 8 outliers from 30 data leaves 22, kept in their original order. Index 3 is the
        // first outlier, so the fourth inlier is data[4].
        ASSERT_EQ(22u, inliers.size());
        EXPECT_EQ(coretest::values(data[0]), coretest::values(inliers[0]));
        EXPECT_EQ(coretest::values(data[4]), coretest::values(inliers[3]));
    }
}

TEST(LMedSTest, CentroidWithOutliers)
{
    initRandGene(9);
    std::vector<Vector> data;
    for (int i = 0; i < 20; ++i)
        data.push_back(vec({10 + 0.01 * std::cos(i), -3 + 0.01 * std::sin(i)}));
    const std::vector<int> outliers = {2, 9, 13, 17};
    // The outliers are spread widely, from x = 20 for index 2 to x = 95 for index 17.
    for (int k : outliers) data[k] = vec({10 + 5.0 * k, 0});
    MeanEstimator mean;
    mean.setDataSize(2);
    mean.setDataColl(data);
    LMedS lmeds;
    lmeds.setEstimator(&mean);
    ASSERT_TRUE(lmeds.robustEstimation());
    EXPECT_EQ(expectedFlags(20, outliers), flagsOf(lmeds, 20));
    EXPECT_NEAR(10.0, lmeds.getEstimParams()[0], 0.01);
    EXPECT_NEAR(-3.0, lmeds.getEstimParams()[1], 0.01);
}

TEST(LMedSTest, SampleBudget)
{
    // s = 3 and ratio 0.4: 18 samples wanted, 36 attempts at most.
    struct Case {
        std::function<bool(int)> succeed;
        bool result;
        int sampleCalls;
    };
    // Success on odd attempts reaches the 18th success at index 35, the last one allowed. One
    // success in three gives only 12. Starting at index 18 leaves exactly 18 successes, and
    // starting at 19 leaves 17, one too few.
    const Case cases[] = {
        {[](int) { return true; }, true, 18},          {[](int i) { return i % 2 == 1; }, true, 36},
        {[](int i) { return i % 3 == 0; }, false, 36}, {[](int i) { return i >= 18; }, true, 36},
        {[](int i) { return i >= 19; }, false, 36},
    };
    for (const auto& c : cases) {
        initRandGene(2);
        ScriptedEstimator e(3, 8);
        e.succeed = c.succeed;
        LMedS lmeds;
        lmeds.setEstimator(&e);
        EXPECT_EQ(c.result, lmeds.robustEstimation());
        EXPECT_EQ(c.sampleCalls, e.sampleCalls);
        // The final estimation is skipped when the budget runs out, and the estimator is then left
        // without parameters.
        EXPECT_EQ(c.result ? 1 : 0, e.finalCalls);
        if (!c.result) {
            EXPECT_TRUE(raises([&] { e.getEstimParams(); }, "Call estim before use"));
        }
    }
}

TEST(LMedSTest, ThresholdFromTheMedian)
{
    // Residuals 1, 2, ..., 8 for every sample: squared median (16 + 25) / 2.
    initRandGene(2);
    ScriptedEstimator e(2, 8);
    e.residual = [](unsigned k) { return k + 1.0; };
    LMedS lmeds;
    lmeds.setEstimator(&e);
    ASSERT_TRUE(lmeds.robustEstimation());
    // The factor 5.0 / 6 is 5 / (n - s) with n = 8 data and samples of s = 2. Sigma comes to about
    // 12.3.
    const double sigma = 1.4826 * (1 + 5.0 / 6) * std::sqrt(20.5);
    // The threshold is (2.5 sigma)^2, about 947, far above the largest squared residual of 64, so
    // no datum is flagged.
    EXPECT_DOUBLE_EQ(6.25 * sigma * sigma, lmeds.getOutliersThreshold());
    EXPECT_EQ(0u, lmeds.getNbOutliers());
    // The squares of 1 to 8 add up to 204, and all eight data are inliers.
    EXPECT_DOUBLE_EQ(std::sqrt(204.0 / 8), lmeds.getInlierRms());
}

TEST(RansacTest, FlagsExactlyTheInjectedOutliers)
{
    const std::vector<int> outliers = {1, 4, 5, 12, 18, 19};
    for (unsigned seed : {2u, 3u, 4u}) {
        initRandGene(seed);
        const auto data = lineWithOutliers(24, outliers, 0.001);
        LineEstimator line;
        line.setDataColl(data);
        Ransac ransac;
        ransac.setEstimator(&line);
        // Lies well above the noise of 0.001 and well below the smallest outlier shift of 2, so
        // the split does not depend on its exact value.
        ransac.setOutliersThreshold(0.05);
        ASSERT_TRUE(ransac.robustEstimation());
        EXPECT_EQ(expectedFlags(24, outliers), flagsOf(ransac, 24)) << seed;
        EXPECT_NEAR(std::atan(0.5), ransac.getEstimParams()[0], 1e-3);
        EXPECT_NEAR(0.001, ransac.getInlierRms(), 2e-4);
    }
}

TEST(RansacTest, SupportStopsTheSearch)
{
    initRandGene(2);
    ScriptedEstimator e(2, 10);
    // Data 0 to 7 fit perfectly and data 8 and 9 do not, whichever sample was drawn.
    e.residual = [](unsigned k) { return k < 8 ? 0.0 : 1.0; };
    Ransac ransac;
    ransac.setEstimator(&e);
    ransac.setOutliersRatio(0.5);
    ransac.setOutliersThreshold(0.1);
    ransac.setSupportThreshold(8);
    ASSERT_TRUE(ransac.robustEstimation());
    // The first sample already has the 8 supporters asked for, so no second one is drawn.
    EXPECT_EQ(1, e.sampleCalls);
    EXPECT_EQ(2u, ransac.getNbOutliers());
    EXPECT_EQ(8u, e.finalSize);

    // Support 0 means all data: never reached here, so the sample count decides.
    ScriptedEstimator all(2, 10);
    all.residual = e.residual;
    Ransac full;
    full.setEstimator(&all);
    full.setOutliersRatio(0.5);
    full.setOutliersThreshold(0.1);
    ASSERT_TRUE(full.robustEstimation());
    // The estimate drops to h = 0.2 after the first sample: 4 samples at s = 2.
    EXPECT_EQ(4, all.sampleCalls);
}

TEST(RansacTest, NoDrawOrNoInlierKeepsThePreviousFlags)
{
    {
        ScriptedEstimator e(2, 6);
        Ransac ransac;
        ransac.setEstimator(&e);
        ransac.setOutliersRatio(0.5);
        ransac.setSuccessRatio(0.0);  // zero samples
        // Without a sample no datum gets flagged, and the final estimation runs on the full data.
        // The threshold stays unset here, which is accepted because the outlier ratio is below 1.
        ASSERT_TRUE(ransac.robustEstimation());
        EXPECT_EQ(0, e.sampleCalls);
        EXPECT_EQ(6u, e.finalSize);
    }
    {
        ScriptedEstimator e(2, 6);
        e.residual = [](unsigned) { return 5.0; };
        Ransac ransac;
        ransac.setEstimator(&e);
        ransac.setOutliersRatio(0.4);
        ransac.setOutliersThreshold(1.0);
        ASSERT_TRUE(ransac.robustEstimation());
        // Residuals of 5 stay above the threshold of 1, so no sample finds support and the search
        // uses the 10 samples computed for s = 2 and ratio 0.4.
        EXPECT_EQ(10, e.sampleCalls);  // the whole sample count
        EXPECT_EQ(0u, ransac.getNbOutliers());
        EXPECT_EQ(6u, e.finalSize);
    }
}

TEST(RansacTest, ConsecutiveFailuresEndTheSearch)
{
    ScriptedEstimator e(3, 6);
    e.succeed = [](int) { return false; };
    Ransac ransac;
    ransac.setEstimator(&e);
    ransac.setOutliersRatio(0.4);
    ransac.setOutliersThreshold(1.0);
    EXPECT_FALSE(ransac.robustEstimation());
    // The search gives up after 30 failures in a row, although 18 successful samples would have
    // been enough for s = 3 and ratio 0.4.
    EXPECT_EQ(30, e.sampleCalls);
    EXPECT_TRUE(raises([&] { ransac.getInlierRms(); }, "Call robustEstimation before use"));
}

TEST(RansacTest, UnboundedSearchIsRefusedOrCapped)
{
    // Default ratio 1 with threshold 0: no datum can ever be an inlier.
    ScriptedEstimator e(2, 6);
    Ransac ransac;
    ransac.setEstimator(&e);
    // The setter accepts a threshold of 0, so the combination with ratio 1 is refused at
    // estimation time, before any sample is drawn.
    EXPECT_TRUE(raises([&] { ransac.robustEstimation(); },
                       "Invalid parameter, outliersThreshold should be positive"));
    EXPECT_EQ(0, e.sampleCalls);

    // Ratio 1 with a threshold no residual gets below: capped.
    ScriptedEstimator far(2, 6);
    far.residual = [](unsigned) { return 1e9; };
    Ransac capped;
    capped.setEstimator(&far);
    capped.setOutliersThreshold(1.0);
    ASSERT_TRUE(capped.robustEstimation());
    // The conversion to int matches the type of sampleCalls and gives the macro a temporary to
    // bind to instead of the constant itself.
    EXPECT_EQ(int(Ransac::kMaxUnboundedSamples), far.sampleCalls);
    EXPECT_EQ(0u, capped.getNbOutliers());
}
