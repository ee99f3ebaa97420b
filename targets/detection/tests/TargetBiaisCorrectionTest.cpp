#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/Vector.h"
#include "targets/detection/TargetBiaisCorrection.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

using testsupport::raises;
using testsupport::vec;

TEST(TargetBiaisCorrection, KnownCorrections)
{
    const double s = 1.0 / std::sqrt(2.0);
    Vector out;
    tgt::computeTargetEccentricity(vec({0, 0, 1000}), vec({0, 1, -1}), 10, out);
    EXPECT_LT(testsupport::maxAbsDiff(out, vec({0, -0.05, -0.05})), 1e-12);
    tgt::computeViewAngleRetroTargetBiais(vec({0, 0, 1000}), vec({0, 1, -1}), out);
    EXPECT_LT(testsupport::maxAbsDiff(out, vec({0, 0.036 * s, -0.036 * s})), 1e-12);
    tgt::computeTargetMaskThicknessBiais(vec({100, 0, 1000}), vec({0, 0, -1}), 10, 1, out);
    // E = (1000 / 999) (95, 0, 999) - P, out = (E - A) / 2.
    EXPECT_NEAR(out[0], 0.5 * (95.0 * 1000.0 / 999.0 - 100.0 + 5.0), 1e-12);
    EXPECT_NEAR(out[0], 0.04755, 1e-5);
    EXPECT_NEAR(out[2], 0.0, 1e-12);
    tgt::computeTargetMaskThicknessBiais(vec({100, 0, 1000}), vec({0, 0, -1}), 10, 0.5, out);
    EXPECT_NEAR(out[0], 0.02376, 1e-5);
}

TEST(TargetBiaisCorrection, DegenerateGeometryGivesZero)
{
    Vector out;
    const Vector zero = vec({0, 0, 0});
    // Facing the camera on the optical axis.
    tgt::computeTargetEccentricity(vec({0, 0, 1000}), vec({0, 0, -1}), 10, out);
    EXPECT_EQ(testsupport::maxAbsDiff(out, zero), 0.0);
    tgt::computeViewAngleRetroTargetBiais(vec({0, 0, 1000}), vec({0, 0, -2}), out);
    EXPECT_EQ(testsupport::maxAbsDiff(out, zero), 0.0);
    tgt::computeTargetMaskThicknessBiais(vec({0, 0, 1000}), vec({0, 0, -1}), 10, 1, out);
    EXPECT_EQ(testsupport::maxAbsDiff(out, zero), 0.0);
    // Seen edge-on, and a target at the camera centre (no view direction).
    tgt::computeTargetEccentricity(vec({0, 0, 1000}), vec({1, 0, 0}), 10, out);
    EXPECT_EQ(testsupport::maxAbsDiff(out, zero), 0.0);
    tgt::computeViewAngleRetroTargetBiais(zero, vec({0, 1, -1}), out);
    EXPECT_EQ(testsupport::maxAbsDiff(out, zero), 0.0);
    // A shadow edge past the disc.
    tgt::computeTargetMaskThicknessBiais(vec({1000, 0, 100}), vec({0, 0, -1}), 1, 5, out);
    EXPECT_EQ(testsupport::maxAbsDiff(out, zero), 0.0);

    Vector untouched = vec({7, 7, 7});
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { tgt::computeTargetEccentricity(vec({0, 0, 1}), zero, 1, untouched); },
             [&] { tgt::computeTargetMaskThicknessBiais(vec({0, 0, 1}), zero, 1, 1, untouched); },
             [&] { tgt::computeViewAngleRetroTargetBiais(vec({0, 0, 1}), zero, untouched); }})
        EXPECT_TRUE(raises<Error>(call, "Normal must not be null"));
    EXPECT_EQ(untouched[0], 7.0);
}
