/*
 * Checks the temperature correction of image positions on two levels: the free functions that
 * evaluate a ten-value model or move it between region and full-frame coordinates, and the
 * CorrectTemperatureUV object that applies it. Expected values come from the drift law written out
 * below or from numbers worked by hand. The object subtracts what getUVObsCorrection gives, and
 * does so once a model, a temperature and the switch are all in place.
 */
#include <cmath>
#include <limits>

#include "correction/temperature/CorrectTemperatureUV.h"
#include "correction/temperature/TemperatureUVModel.h"
#include "correction/temperature/ThermoKitError.h"
#include "testing/MathTestValues.h"
#include "vision/sightkit/ImageROI.h"

using testsupport::raises;
using testsupport::vec;
using ttool::CorrectTemperatureUV;
using ttool::ThermoKitError;

namespace {

// The calibrated drift law of one axis: X(T) - X(TRef).
double drift(double T, double tRef, double a, double b, double c, double d, double u, double v)
{
    // Every term is multiplied by dT, so the drift is zero at TRef whatever the position.
    const double dT = T - tRef;
    return dT * (a + b * dT + c * u + d * v);
}

// Places TMono and TRef at 0 and 1 and the coefficients from 2 on; those not given stay zero. With
// {0.01} only element 2 is set. At most eight coefficients fit in the ten elements.
Vector model(double tMono, double tRef, std::initializer_list<double> coefficients)
{
    Vector m(10, Vector::ZERO);
    m[0] = tMono;
    m[1] = tRef;
    int k = 2;
    for (double c : coefficients) m[k++] = c;
    return m;
}

vis::ImageROI region(unsigned left, unsigned top)
{
    vis::ImageROI roi;
    roi.init("S", "0", left, top, 640, 480);
    return roi;
}

}  // namespace

// The correction is the drift law taken between the model's TMono and the
// temperature, computed here independently.
TEST(TemperatureUVTest, CorrectionIsTheDriftBetweenTMonoAndT)
{
    const Vector m = model(22.5, 27.0, {0.011, 0.0013, 2e-5, -3e-5, -0.007, 0.0009, -1e-5, 4e-5});
    // Includes TMono (22.5) and TRef (27.0) themselves, besides a temperature below and one above
    // both.
    for (const double T : {10.0, 22.5, 27.0, 41.25})
        for (const auto& [u, v] : {std::pair<double, double>{0, 0}, {1279.5, 3.25}, {640, 1023}}) {
            const Vector d = ttool::getUVObsCorrection(u, v, T, m);
            // Elements 2 to 5 are the U coefficients and 6 to 9 the V ones; both axes share TRef
            // at element 1.
            const double du = drift(T, m[1], m[2], m[3], m[4], m[5], u, v) -
                              drift(m[0], m[1], m[2], m[3], m[4], m[5], u, v);
            const double dv = drift(T, m[1], m[6], m[7], m[8], m[9], u, v) -
                              drift(m[0], m[1], m[6], m[7], m[8], m[9], u, v);
            ASSERT_EQ(d.size(), 2u);
            EXPECT_NEAR(d[0], du, 1e-12) << T << " " << u << " " << v;
            EXPECT_NEAR(d[1], dv, 1e-12) << T << " " << u << " " << v;
            if (T == m[0]) {
                // At TMono the correction must be exactly zero, not merely within the tolerance
                // used above.
                EXPECT_EQ(d[0], 0.0);
                EXPECT_EQ(d[1], 0.0);
            }
        }
}

TEST(TemperatureUVTest, WorkedValues)
{
    // TMono 20, TRef 25, A_U 0.01: at 30 dU = 10 * 0.01.
    Vector m = model(20, 25, {0.01});
    EXPECT_NEAR(ttool::getUVObsCorrection(100, 200, 30, m)[0], 0.1, 1e-15);
    EXPECT_EQ(ttool::getUVObsCorrection(100, 200, 30, m)[1], 0.0);
    m[ttool::B_U] = 0.001;  // S = 20 + 30 - 50 = 0 at 30, 10 at 40
    EXPECT_NEAR(ttool::getUVObsCorrection(100, 200, 30, m)[0], 0.1, 1e-15);
    // dU = (T - TMono) * (A_U + B_U * S) when C_U and D_U are zero. At 40 that is 20 * (0.01 +
    // 0.001 * 10) = 0.4; at 30 S is 0, so B_U adds nothing and 0.1 remains.
    EXPECT_NEAR(ttool::getUVObsCorrection(100, 200, 40, m)[0], 0.4, 1e-15);
    for (const unsigned size : {9u, 11u, 0u})
        EXPECT_TRUE(raises<ThermoKitError>(
            [&] { ttool::getUVObsCorrection(1, 2, 3, Vector(size)); },
            "Bad Temperature Compensation Vector size !"));
}

TEST(TemperatureUVTest, ParameterNames)
{
    // The names stand in the order of the model's elements, since the enum values serve as indices
    // into it, as m[ttool::B_U] does above.
    const char* names[] = {"TMono", "TRef", "A_U", "B_U", "C_U", "D_U", "A_V", "B_V", "C_V", "D_V"};
    for (unsigned k = 0; k < 10; ++k)
        EXPECT_EQ(ttool::toString(static_cast<ttool::TemperatureUVParams>(k)), names[k]);
    EXPECT_TRUE(raises<ThermoKitError>(
        [] { ttool::toString(static_cast<ttool::TemperatureUVParams>(10)); },
        "Invalid TemperatureUVParams enum value"));
}

// A model estimated on region coordinates gives, once rewritten, the same
// correction at the same pixel in full-frame coordinates; and back.
TEST(TemperatureUVTest, RegionAndFullFrameModels)
{
    const Vector roiModel = model(21, 24, {0.01, 0.002, 3e-5, -2e-5, -0.02, 0.001, 1e-5, 5e-5});
    const vis::ImageROI roi = region(320, 96);
    Vector full = Vector().initVector(roiModel);
    // Rewrites full in place; roiModel must keep its values, as the checks below compare against
    // it.
    ttool::fromROIToFullFrame(roi, full);
    for (const double T : {15.0, 35.0}) {
        const Vector inRoi = ttool::getUVObsCorrection(100, 50, T, roiModel);
        // The same pixel seen from the full frame: 100 + 320 = 420 and 50 + 96 = 146.
        const Vector inFull = ttool::getUVObsCorrection(420, 146, T, full);
        EXPECT_NEAR(inFull[0], inRoi[0], 1e-12);
        EXPECT_NEAR(inFull[1], inRoi[1], 1e-12);
    }
    // Only A_U and A_V (elements 2 and 6) may change, because moving the origin adds a constant to
    // the terms in u and v. For U the new value is 0.01 - 3e-5 * 320 + 2e-5 * 96 = 0.00232. The
    // others must stay exactly equal.
    for (int k : {0, 1, 3, 4, 5, 7, 8, 9}) EXPECT_EQ(full[k], roiModel[k]) << k;
    ttool::fromFullFrameToROI(roi, full);
    // Taking the shift out and adding it back can leave a rounding error in A_U and A_V, hence a
    // tolerance here.
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(full[k], roiModel[k], 1e-15) << k;
    Vector bad(9);
    EXPECT_TRUE(raises<ThermoKitError>([&] { ttool::fromROIToFullFrame(roi, bad); },
                                       "Bad Temperature Compensation Vector size !"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { ttool::fromFullFrameToROI(roi, bad); },
                                       "Bad Temperature Compensation Vector size !"));
}

TEST(TemperatureUVTest, CorrectionObjectNeedsModelTemperatureAndSwitch)
{
    CorrectTemperatureUV correction;
    EXPECT_FALSE(correction.isEnabled());
    EXPECT_FALSE(correction.areParamsDefined());
    EXPECT_EQ(correction.temperature(), 0.0);
    EXPECT_TRUE(raises<ThermoKitError>([&] { correction.getParams(); },
                                       "Invalid camera vector size"));
    double u = 100, v = 200;
    correction.enable(true);
    // Switched on but without a model, the call leaves the position alone and does not throw.
    correction.correct(u, v);
    EXPECT_EQ(u, 100.0);

    const Vector m = model(20, 25, {0.01});
    correction.setParams(m);
    EXPECT_TRUE(correction.areParamsDefined());
    correction.correct(u, v);  // no temperature yet
    EXPECT_EQ(u, 100.0);
    correction.setTemperature(30);
    correction.enable(false);
    // Model and temperature are both set now, so only the switch holds the correction back.
    correction.correct(u, v);
    EXPECT_EQ(u, 100.0);
    correction.enable(true);
    correction.correct(u, v);
    // 100 - (30 - 20) * 0.01 = 99.9: the drift is subtracted. v stays put because the V
    // coefficients are zero.
    EXPECT_DOUBLE_EQ(u, 99.9);
    EXPECT_EQ(v, 200.0);
    EXPECT_EQ(correction.getParams()[2], 0.01);

    // Refused values change nothing.
    for (const unsigned size : {9u, 11u})
        EXPECT_TRUE(raises<ThermoKitError>([&] { correction.setParams(Vector(size)); },
                                           "Invalid camera vector size"));
    EXPECT_EQ(correction.getParams().size(), 10u);
    // Zero is refused as well, which is the value temperature() reports before any has been set.
    for (const double t : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(raises<ThermoKitError>([&] { correction.setTemperature(t); },
                                           "incorrect temperature : "));
    EXPECT_EQ(correction.temperature(), 30.0);
}

// The model is evaluated at the full-frame position; the position returned
// stays in region coordinates.
TEST(TemperatureUVTest, RegionOriginMovesTheEvaluationOnly)
{
    const Vector m = model(20, 25, {0.01, 0.0, 1e-4, 2e-4, 0.0, 0.0, 3e-4, -1e-4});
    CorrectTemperatureUV correction;
    correction.setParams(m);
    correction.setTemperature(35);
    correction.enable(true);
    correction.setROIOrigin(640, 480);
    double u = 10, v = 20;
    correction.correct(u, v);
    // 10 + 640 = 650 and 20 + 480 = 500. The drift there is 15 * (0.01 + 0.065 + 0.1) = 2.625 in
    // u, so u goes from 10 to 7.375 and does not become a full-frame value.
    const Vector d = ttool::getUVObsCorrection(650, 500, 35, m);
    EXPECT_DOUBLE_EQ(u, 10 - d[0]);
    EXPECT_DOUBLE_EQ(v, 20 - d[1]);

    const CorrectTemperatureUV copy(correction);
    CorrectTemperatureUV assigned;
    assigned = copy;
    double cu = 10, cv = 20;
    // Gives the same result only if copying and assigning both carry the model, the temperature,
    // the switch and the region origin.
    assigned.correct(cu, cv);
    EXPECT_EQ(cu, u);
    EXPECT_EQ(cv, v);
}
