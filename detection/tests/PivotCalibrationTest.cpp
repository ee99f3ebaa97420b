/*
 * Checks the linear pivot calibration on synthetic poses whose true fixed point is known. pcPoses
 * makes poses that all carry one absolute point, pcCone, onto one object point, pcTip; pcFeed
 * hands them to the calibration, compute estimates both points, and the getters are compared with
 * the truth. The library's random generator is seeded before the successful single-run fits and
 * across several seeds where the outcome must not depend on it. An estimate is valid only after a
 * successful compute and until the measures change.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdio>
#include <random>

#include "detection/PivotCalibration.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/Random.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;

// Elements 0 to 2 are the Euler angles and 3 to 5 the translation, in the order addMeasure takes
// them.
struct PcMeasure {
    double m[6];
};

const double pcTip[3] = {3.5, -12.25, 160.0};   // object frame
const double pcCone[3] = {40.0, 25.0, 2100.0};  // absolute frame

// n poses pivoting about the cone, angles spread over +-30 degrees; noise on
// the translations.
std::vector<PcMeasure> pcPoses(int n, unsigned seed, double noise = 0.0)
{
    // A local generator keeps the poses independent of initRandGene, so the same data can be
    // fitted under different seeds.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> ang(-0.5235987755982988, 0.5235987755982988);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<PcMeasure> out;
    for (int i = 0; i < n; ++i) {
        PcMeasure p;
        for (int k = 0; k < 3; ++k) p.m[k] = ang(gen);
        const MatrixR R(Euler(p.m[0], p.m[1], p.m[2]));
        // Solves R * cone + t = tip for t. Without rotation this gives (3.5 - 40, -12.25 - 25, 160
        // - 2100) = (-36.5, -37.25, -1940). The noise is drawn even when its factor is zero, so a
        // seed yields the same angles with and without noise.
        for (int r = 0; r < 3; ++r)
            p.m[3 + r] = pcTip[r] - (R[r][0] * pcCone[0] + R[r][1] * pcCone[1] +
                                     R[r][2] * pcCone[2]) + noise * g(gen);
        out.push_back(p);
    }
    return out;
}

// Adds to the measures already held; a caller that wants these poses alone has to call
// clearMeasures first.
void pcFeed(LinearPivotCalibration& c, const std::vector<PcMeasure>& poses)
{
    for (const auto& p : poses) c.addMeasure(p.m[0], p.m[1], p.m[2], p.m[3], p.m[4], p.m[5]);
}

// The format must take exactly one double. Output beyond 63 characters would be cut; the formats
// used here are 15 or 16 wide.
std::string pcFormat(const char* fmt, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

TEST(LinearPivotCalibration, NoiseFreePivotForEverySeed)
{
    const auto poses = pcPoses(20, 11);
    for (unsigned seed : {2u, 3u, 17u, 99u, 12345u}) {
        initRandGene(seed);
        LinearPivotCalibration c("tip");
        pcFeed(c, poses);
        EXPECT_EQ(c.getNbMeasures(), 20u);
        // Asserted, because the getters below throw when there is no estimate.
        ASSERT_TRUE(c.compute());
        double x, y, z;
        c.getPivotPoint(x, y, z);
        EXPECT_NEAR(x, pcTip[0], 1e-9);
        EXPECT_NEAR(y, pcTip[1], 1e-9);
        EXPECT_NEAR(z, pcTip[2], 1e-9);
        EXPECT_LT(c.getRms(), 1e-9);
    }
}

TEST(LinearPivotCalibration, GrossOutlierIsFlaggedAndIgnored)
{
    auto poses = pcPoses(20, 5);
    // Shifts one translation and leaves the other 19 poses exact, so a single outlier is expected.
    poses[7].m[3] += 50.0;
    for (unsigned seed : {2u, 3u, 17u, 99u, 12345u}) {
        initRandGene(seed);
        testsupport::LogCapture status("Analyzer.LinearPivotCalibration.Status");
        testsupport::LogCapture data("Analyzer.LinearPivotCalibration.Data");
        LinearPivotCalibration c("tip");
        pcFeed(c, poses);
        ASSERT_TRUE(c.compute());
        double p[3];
        c.getPivotPoint(p[0], p[1], p[2]);
        // The tolerance is as tight as without the outlier: the bad pose must be left out
        // altogether, since even a small share of 50 would show.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], pcTip[k], 1e-9);
        const auto lines = data.messages(log4cplus::INFO_LOG_LEVEL);
        // One header line and one line per pose.
        ASSERT_EQ(lines.size(), 21u);
        // Each column is 15 characters and a semicolon. Six pose columns come first, so the status
        // starts at character 96.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(lines[1 + i].substr(6 * 16, 16), i == 7 ? "Outlier        ;"
                                                               : "Inlier         ;");
        EXPECT_TRUE(status.has(log4cplus::INFO_LOG_LEVEL,
                               "Number of outlier      : " + pcFormat("%15.0f", 1)));
    }
}

TEST(LinearPivotCalibration, NoisyPivotWithinThreeStandardErrors)
{
    const double noise = 0.05;
    const auto poses = pcPoses(20, 23, noise);
    // Direct least squares on R_i a - b = -t_i.
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(60, 6);
    // Twenty poses give three equations each for six unknowns: the absolute point in columns 0 to
    // 2 and the object point in columns 3 to 5.
    Eigen::VectorXd rhs(60);
    for (int i = 0; i < 20; ++i) {
        const MatrixR R(Euler(poses[i].m[0], poses[i].m[1], poses[i].m[2]));
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) A(3 * i + r, k) = R[r][k];
            A(3 * i + r, 3 + r) = -1.0;
            rhs(3 * i + r) = -poses[i].m[3 + r];
        }
    }
    const Eigen::VectorXd x = A.colPivHouseholderQr().solve(rhs);
    // Residual variance with 60 - 6 = 54 degrees of freedom. Scaled by the inverse normal matrix
    // it gives the covariance of the unknowns, whose entries 3 to 5 on the diagonal belong to the
    // tip.
    const double s2 = (A * x - rhs).squaredNorm() / (60 - 6);
    const Eigen::MatrixXd cov = s2 * (A.transpose() * A).inverse();

    initRandGene(4);
    LinearPivotCalibration c("noisy");
    pcFeed(c, poses);
    ASSERT_TRUE(c.compute());
    double p[3];
    c.getPivotPoint(p[0], p[1], p[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_LT(std::fabs(p[k] - pcTip[k]), 3.0 * std::sqrt(cov(3 + k, 3 + k))) << k;
    EXPECT_GT(c.getRms(), 0.0);
    EXPECT_LT(c.getRms(), 5 * noise);
    double sd[3];
    c.getEstimStDev(sd[0], sd[1], sd[2]);
    for (int k = 0; k < 3; ++k) EXPECT_GT(sd[k], 0.0);
}

TEST(LinearPivotCalibration, LogsMatchTheirLayout)
{
    const auto poses = pcPoses(8, 31);
    initRandGene(6);
    testsupport::LogCapture status("Analyzer.LinearPivotCalibration.Status");
    testsupport::LogCapture data("Analyzer.LinearPivotCalibration.Data");
    LinearPivotCalibration c("Probe A");
    pcFeed(c, poses);
    ASSERT_TRUE(c.compute());

    const std::string dashes(48, '-');
    const auto st = status.messages(log4cplus::INFO_LOG_LEVEL);
    // Asserted so that the indexed reads up to st[9] stay in range.
    ASSERT_EQ(st.size(), 10u);
    EXPECT_EQ(st[0], dashes);
    EXPECT_EQ(st[1], "- Tips  calibration status for Probe A");
    EXPECT_EQ(st[2], dashes);
    EXPECT_EQ(st[3], "");
    // The expected text comes from the true points, not the estimates. Six significant digits hide
    // the rounding error of a noise-free fit.
    std::string abs = "Fixed point in abs ref : ", obj = "Fixed point in obj ref : ";
    for (int k = 0; k < 3; ++k) {
        abs += pcFormat("%15g", pcCone[k]);
        obj += pcFormat("%15g", pcTip[k]);
    }
    EXPECT_EQ(st[4], abs);
    EXPECT_EQ(st[5], obj);
    // On exact data this is mere rounding error with no predictable digits, so the expected line
    // is built from the getter's values; the RMS line is handled the same way.
    double sd[3];
    c.getEstimStDev(sd[0], sd[1], sd[2]);
    EXPECT_EQ(st[6], "Standard deviation     : " + pcFormat("%15g", sd[0]) +
                         pcFormat("%15g", sd[1]) + pcFormat("%15g", sd[2]));
    EXPECT_EQ(st[7], "Number of data         : " + pcFormat("%15.0f", 8));
    EXPECT_EQ(st[8], "Number of outlier      : " + pcFormat("%15.0f", 0));
    EXPECT_EQ(st[9], "RMS     : " + pcFormat("%15g", c.getRms()));

    const auto dl = data.messages(log4cplus::INFO_LOG_LEVEL);
    ASSERT_EQ(dl.size(), 9u);
    std::string header;
    for (const char* t : {"Chi", "Beta", "Alpha", "Tx", "Ty", "Tz", "Status", "ResXAbs",
                          "ResYAbs", "ResZAbs"}) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%-15s;", t);
        header += buf;
    }
    EXPECT_EQ(dl[0], header + "Probe A;");
    for (int i = 0; i < 8; ++i) {
        std::string line;
        for (int k = 0; k < 6; ++k) line += pcFormat("%-15.8g;", poses[i].m[k]);
        line += "Inlier         ;";
        // Compares the pose and status columns as text and leaves the residuals, which have no
        // fixed digits, to the numeric check below.
        EXPECT_EQ(dl[1 + i].substr(0, line.size()), line);
        // Residuals of a noise-free pose: zero to rounding, three fields.
        const std::string res = dl[1 + i].substr(line.size());
        ASSERT_EQ(res.size(), 48u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(res[16 * k + 15], ';');
            EXPECT_LT(std::fabs(std::stod(res.substr(16 * k, 15))), 1e-9);
        }
    }
}

TEST(LinearPivotCalibration, FailuresAndStaleEstimates)
{
    LinearPivotCalibration c("tip");
    // Captures the calibration by reference, so each call tests its state at that moment.
    const auto throwsNotEstimated = [&] {
        double x, y, z;
        EXPECT_TRUE(raises([&] { c.getPivotPoint(x, y, z); },
                           "Not yet estimated or estimation has failed"));
        EXPECT_TRUE(raises([&] { c.getEstimStDev(x, y, z); },
                           "Not yet estimated or estimation has failed"));
        EXPECT_TRUE(raises([&] { c.getRms(); }, "Not yet estimated or estimation has failed"));
    };
    throwsNotEstimated();

    pcFeed(c, pcPoses(5, 1));
    EXPECT_TRUE(raises([&] { c.compute(); }, "Too few data to compute robust estimation"));

    // One orientation: rank 3, no estimate; only the header lines are logged.
    c.clearMeasures();
    EXPECT_EQ(c.getNbMeasures(), 0u);
    // With a single rotation R, adding any d to the absolute point and R * d to the object point
    // leaves the equations satisfied, so the two cannot be told apart. Unlike too few measures,
    // this makes compute return false instead of throwing.
    for (int i = 0; i < 10; ++i) c.addMeasure(0.1, 0.2, 0.3, i, 2.0 * i, 5.0);
    {
        testsupport::LogCapture status("Analyzer.LinearPivotCalibration.Status");
        testsupport::LogCapture data("Analyzer.LinearPivotCalibration.Data");
        initRandGene(3);
        EXPECT_FALSE(c.compute());
        EXPECT_EQ(status.messages(log4cplus::INFO_LOG_LEVEL).size(), 4u);
        EXPECT_EQ(data.messages(log4cplus::INFO_LOG_LEVEL).size(), 1u);
    }
    throwsNotEstimated();

    c.clearMeasures();
    pcFeed(c, pcPoses(12, 2));
    ASSERT_TRUE(c.compute());
    EXPECT_LT(c.getRms(), 1e-9);
    // One more measure is enough to make the finished estimate stale. It does not fit the pivot,
    // yet the twelve good poses still let the next compute succeed.
    c.addMeasure(0.1, 0.2, 0.3, 1, 2, 3);
    throwsNotEstimated();
    ASSERT_TRUE(c.compute());
    c.clearMeasures();
    throwsNotEstimated();
}

}  // namespace
