#include <gtest/gtest.h>

#include "bundle/adjustpilot/tests/PlanarGridScene.h"

using stereocaltest::calibrate;
using stereocaltest::GridCalibration;
using stereocaltest::PlanarGridScene;

// Six views of the planar grid at their true poses, 0.15 px of noise, the
// camera started at f = 600 (true 536): no observation is an outlier. The
// dense and the sparse controller, with and without outlier detection, end
// at the one minimum over every observation, that of the dense controller
// without the detection (a plain Levenberg-Marquardt run).
TEST(FilteredSolveMinimum, DenseAndSparseEndAtTheSameMinimumWithAndWithoutDetection)
{
    PlanarGridScene reference;
    const GridCalibration plain = calibrate(reference, false, false);
    ASSERT_TRUE(plain.normalEnd);
    EXPECT_NEAR(536.0, plain.camera[0], 1.0);
    EXPECT_NEAR(0.15, plain.rms, 0.01);

    for (const bool sparse : {false, true})
        for (const bool detect : {true, false}) {
            PlanarGridScene s;
            const GridCalibration r = calibrate(s, sparse, detect);
            const char* what = sparse ? (detect ? "sparse, detection" : "sparse")
                                      : (detect ? "dense, detection" : "dense");
            EXPECT_TRUE(r.normalEnd) << what;
            EXPECT_EQ(0u, r.outliers) << what;
            EXPECT_EQ(0u, r.unusable) << what;
            EXPECT_EQ(0u, r.notEstimable) << what;
            EXPECT_NEAR(plain.rms, r.rms, 1e-9 * plain.rms) << what;
            EXPECT_LT(stereocaltest::cameraDiff(r, plain), 1e-6) << what;
            EXPECT_LT(stereocaltest::framesDiff(r, plain), 1e-6) << what;
        }
}
