/*
 * Checks a two-camera position correction: its formula, when it refuses to act and how its
 * parameters are guarded. The tests share one fixture with different intrinsics per camera, so
 * mixing up the cameras changes the numbers. A correction rewrites u and v in place and reports
 * through its return value, whereas bad parameters throw.
 */
#include "platform/lensmodel/DistoCorrection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

Vector camera(double au, double av, double cu, double cv)
{
    // Order matters: the tests read the principal point back at indices 2 and 3.
    const double values[10] = {au, av, cu, cv, 0, 0, 0, 0, 0, 0};
    return Vector(values, 10);
}

smd::DistoCorrection defined()
{
    smd::DistoCorrection d;
    d.setParams(camera(1000, 1100, 320, 240), camera(900, 950, 300, 250));
    return d;
}

TEST(DistoCorrection, ZeroDepthTermsAreTheIdentity)
{
    const auto d = defined();
    double u = 123.25, v = 456.5;
    EXPECT_TRUE(d.correct(u, v, 1500.0, 1));
    // Exact comparison, since without depth terms the shift must be zero, not merely small.
    EXPECT_EQ(u, 123.25);
    EXPECT_EQ(v, 456.5);
}

TEST(DistoCorrection, CorrectionFollowsItsClosedForm)
{
    auto d = defined();
    d.setDepthTerms(0, 0.01, 20.0);
    d.setDepthTerms(1, -0.02, 5.0);
    struct Case {
        int camera;
        double u, v, z;
    } const cases[] = {
        {0, 520, 340, 1000}, {0, 100, 40, 250}, {1, 700, 50, 2000}, {1, 300, 250, 500}};
    for (const auto& c : cases) {
        const Vector p = c.camera == 0 ? d.getCam0Params() : d.getCam1Params();
        const double x = (c.u - p[2]) / p[0], y = (c.v - p[3]) / p[1];
        const double a = c.camera == 0 ? 0.01 : -0.02, b = c.camera == 0 ? 20.0 : 5.0;
        // First case: x = 0.2, y = 0.0909, a + b/z = 0.03, so k is about 0.00145 and u moves by
        // about 0.29.
        const double k = (a + b / c.z) * (x * x + y * y);
        double u = c.u, v = c.v;
        EXPECT_TRUE(d.correct(u, v, c.z, c.camera));
        EXPECT_NEAR(u, c.u + p[0] * k * x, 1e-12);
        EXPECT_NEAR(v, c.v + p[1] * k * y, 1e-12);
    }
}

TEST(DistoCorrection, RefusedCorrectionsLeaveThePosition)
{
    smd::DistoCorrection undefinedYet;
    double u = 10, v = 20;
    EXPECT_FALSE(undefinedYet.correct(u, v, 100.0, 0));
    auto d = defined();
    // Nonzero terms, so a correction wrongly applied at (10, 20) would show in the final checks.
    d.setDepthTerms(0, 0.5, 0.5);
    for (double z : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(d.correct(u, v, z, 0));
    EXPECT_FALSE(d.correct(u, v, 100.0, 2));
    EXPECT_EQ(u, 10);
    EXPECT_EQ(v, 20);
}

TEST(DistoCorrection, PrincipalPointsAreSetThroughAConstObject)
{
    const smd::DistoCorrection d = defined();
    const smd::DistoCorrection* shared = &d;
    shared->setCuAndCv(330.5, 245.25, 1);
    EXPECT_EQ(d.getCam1Params()[2], 330.5);
    EXPECT_EQ(d.getCam1Params()[3], 245.25);
    EXPECT_EQ(d.getCam0Params()[2], 320.0);
    EXPECT_THROW(shared->setCuAndCv(1, 2, -1), std::invalid_argument);
    smd::DistoCorrection empty;
    // Index 0 is valid, so the throw comes from the undefined parameters.
    EXPECT_THROW(empty.setCuAndCv(1, 2, 0), std::logic_error);
}

TEST(DistoCorrection, ParamsNeedTenValues)
{
    smd::DistoCorrection d;
    EXPECT_THROW(d.setParams(Vector(9), camera(1, 1, 0, 0)), std::invalid_argument);
    // The refused call must leave the object undefined, even though its second vector was
    // acceptable.
    EXPECT_FALSE(d.isParamDefined());
    d.setParams(camera(1, 1, 0, 0), camera(1, 1, 0, 0));
    EXPECT_TRUE(d.isParamDefined());
}

}  // namespace
