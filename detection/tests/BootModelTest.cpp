/*
 * Checks the two-parameter boot model at points worked out by hand, then its least-squares
 * estimation from time and value samples. Samples made with the model must give its parameters
 * back, noisy ones must agree with normal equations solved in the test, and a single one must give
 * the minimum-norm answer. A capture of the "Analyzer" logger, opened before the estimation runs,
 * lets the logged text be compared with the returned vector.
 */
#include "detection/BootModel.h"

#include <log4cplus/loglevel.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "testing/TestSupport.h"

namespace {

Vector bmParams(double a, double b)
{
    Vector p(2);
    p[0] = a;
    p[1] = b;
    return p;
}

std::string bmVector(double x, double y)
{
    char text[64];
    // Two fields of 13 characters, 26 in all while the values fit; the exact-sample test cuts the
    // text by that count.
    std::snprintf(text, sizeof text, "%13.3f%13.3f", x, y);
    return text;
}

TEST(BootModel, ModelValues)
{
    // At time 0 the logarithm is ln 1 = 0, so b drops out and the result is exactly 20.
    for (double b : {0.0, 3.0, -7.5}) EXPECT_EQ(ttool::boot_model(bmParams(20, b), 0.0), 20.0);
    // 1 + 0.001 * 9000 = 10, hence ln 10; likewise 999000 gives ln 1000.
    EXPECT_DOUBLE_EQ(ttool::boot_model(bmParams(20, 3), 9000.0), 20 + 3 * std::log(10.0));
    EXPECT_DOUBLE_EQ(ttool::boot_model(bmParams(1, 2), 999000.0), 1 + 2 * std::log(1000.0));
}

TEST(BootModel, ExactSamplesGiveTheModelBackAndItsLog)
{
    std::map<double, double> samples;
    for (double t : {0.0, 60000.0, 120000.0, 600000.0})
        samples[t] = ttool::boot_model(bmParams(20, 3), t);
    testsupport::LogCapture log("Analyzer");
    const Vector p = ttool::boot_model_estimation(samples);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0], 20.0, 1e-12);
    EXPECT_NEAR(p[1], 3.0, 1e-12);

    const auto infos = log.messages(log4cplus::INFO_LOG_LEVEL);
    ASSERT_EQ(infos.size(), 1u);
    const std::string& text = infos[0];
    const std::string head = "Boost estimation: \n Final Model      = " + bmVector(p[0], p[1]) +
                             "\n Model diag(cov)  = ";
    ASSERT_EQ(text.substr(0, head.size()), head);
    // The fit is exact: RMS and standard error 0 up to rounding, so the spread
    // of both parameters prints as zeros and the tail holds rank and count.
    EXPECT_EQ(text.substr(head.size(), 26), bmVector(0.0, 0.0));
    EXPECT_THAT(text, ::testing::HasSubstr("\n Rank             = 2\n Temp values#     = 4\n"));
    const std::size_t rms = text.find("\n RMS After        = ");
    ASSERT_NE(rms, std::string::npos);
    // The label with its newline is 21 characters long, so the number starts there. It is read as
    // a number because rounding may leave a tiny value that does not print as 0.
    EXPECT_LT(std::stod(text.substr(rms + 21)), 1e-12);
    EXPECT_NE(text.find("\n Unit. Weight. Std= ", rms), std::string::npos);
}

TEST(BootModel, LogRendersEveryValueAsTheStreamDefaults)
{
    // Noisy samples: every figure of the event is checked against a rendering
    // of our own (vectors %13.3f, the rest with 6 significant digits).
    std::map<double, double> samples = {
        {0.0, 20.1}, {30000.0, 22.0}, {90000.0, 26.4}, {300000.0, 37.2}, {900000.0, 40.9}};
    testsupport::LogCapture log("Analyzer");
    const Vector p = ttool::boot_model_estimation(samples);
    // Our own least squares and statistics on the same rows.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = samples.size();
    for (const auto& s : samples) {
        const double x = std::log(1 + 0.001 * s.first);
        sx += x;
        sy += s.second;
        sxx += x * x;
        sxy += x * s.second;
    }
    const double det = n * sxx - sx * sx;
    const double b = (n * sxy - sx * sy) / det, a = (sy - b * sx) / n;
    EXPECT_NEAR(p[0], a, 1e-9);
    EXPECT_NEAR(p[1], b, 1e-9);
    double rr = 0;
    for (const auto& s : samples) {
        const double r = a + b * std::log(1 + 0.001 * s.first) - s.second;
        rr += r * r;
    }
    // Five samples less two parameters leave 3 degrees of freedom; the RMS below divides by all 5.
    const double seuw = std::sqrt(rr / (n - 2));
    // sxx / det and n / det are the diagonal of the inverse normal matrix. Their roots are taken
    // because the log prints standard deviations on the line labelled diag(cov).
    const double spreadA = seuw * std::sqrt(sxx / det), spreadB = seuw * std::sqrt(n / det);
    char tail[256];
    std::snprintf(tail, sizeof tail,
                  "\n Rank             = 2\n Temp values#     = 5\n RMS After        = %g\n Unit. "
                  "Weight. Std= %g",
                  std::sqrt(rr / n), seuw);
    const std::string expected = "Boost estimation: \n Final Model      = " + bmVector(a, b) +
                                 "\n Model diag(cov)  = " + bmVector(spreadA, spreadB) + tail;
    ASSERT_EQ(log.messages(log4cplus::INFO_LOG_LEVEL).size(), 1u);
    EXPECT_EQ(log.messages(log4cplus::INFO_LOG_LEVEL)[0], expected);
}

TEST(BootModel, OneSampleHasRankOneAndNoneIsRefused)
{
    testsupport::LogCapture log("Analyzer");
    const Vector p = ttool::boot_model_estimation({{9000.0, 26.0}});
    // The minimum-norm solution of A + B ln 10 = 26.
    const double x = std::log(10.0);
    // One row (1, x) with x = 2.3026: 1 + x * x = 6.3019, so A = 4.126 and B = 9.500, and 4.126 +
    // 9.500 * 2.3026 gives 26 again.
    EXPECT_NEAR(p[0], 26.0 / (1 + x * x), 1e-12);
    EXPECT_NEAR(p[1], 26.0 * x / (1 + x * x), 1e-12);
    ASSERT_EQ(log.messages(log4cplus::INFO_LOG_LEVEL).size(), 1u);
    EXPECT_THAT(log.messages(log4cplus::INFO_LOG_LEVEL)[0],
                ::testing::HasSubstr("\n Rank             = 1\n Temp values#     = 1\n"));

    EXPECT_THROW(ttool::boot_model_estimation({}), Error);
}

}  // namespace
