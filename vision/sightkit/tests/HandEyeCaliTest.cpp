/*
 * Checks the recovery of a fixed transform X from paired motions A and B that satisfy A X = X B.
 * Motions B are chosen by hand or drawn at random, the matching A are computed from a known X, and
 * the estimate is compared with that X. The linear estimator works directly from the pairs, while
 * the iterative one must first be given a start. Degenerate motions, misuse and one corrupt pair
 * under a robust controller cover the limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/processing/math/LMedS.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Random.h"
#include "library/processing/math/VectorR.h"
#include "vision/sightkit/HandEyeCali.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::vec;

namespace {

// Builds a motion from a rotation vector, whose direction is the axis and whose length is the
// angle, and a position.
MatrixTH motion(const Vector& rotVec, const Vector& pos)
{
    MatrixTH m;
    m.setMatrixRot(VectorR(rotVec));
    m.setVectorPos(pos);
    return m;
}

// Motions A_k = X B_k X^-1 of the first frame for the motions B_k.
std::vector<MatrixTH> motionsOfA(const MatrixTH& x, const std::vector<MatrixTH>& motionsB)
{
    // Order is kept, so a[k] belongs to motionsB[k]. The estimators pair the two lists by index.
    std::vector<MatrixTH> a;
    for (const MatrixTH& b : motionsB) a.push_back(MatrixTH(x * b * x.inverse()));
    return a;
}

// On full transforms this mixes rotation and translation errors in one number; on 3x3 blocks it
// measures rotation alone.
double distance(const Matrix& a, const Matrix& b)
{
    return (a - b).frobeniusNorm();
}

const MatrixTH kX(0.3, -0.2, 0.5, 0.12, -0.05, 0.3);

// The rotation axes are not parallel to each other, so the first two motions already determine X.
// The two-pair case relies on that.
std::vector<MatrixTH> generalMotions()
{
    return {motion(vec({0.4, 0.1, -0.2}), vec({0.1, 0.2, 0.3})),
            motion(vec({-0.1, 0.5, 0.3}), vec({-0.2, 0.05, 0.1})),
            motion(vec({0.2, -0.3, 0.6}), vec({0.3, -0.1, -0.2}))};
}

}  // namespace

TEST(LHandEyeCali, RecoversTheTransformFromExactMotions)
{
    // Rotations of B about axes in the plane z = 0 and X turning about z: every
    // sum a + b lies in that plane too.
    const MatrixTH aboutZ = motion(vec({0.0, 0.0, 0.7}), vec({0.1, -0.2, 0.3}));
    const std::vector<MatrixTH> planar = {motion(vec({0.5, 0.0, 0.0}), vec({0.1, 0.2, 0.0})),
                                          motion(vec({0.0, 0.4, 0.0}), vec({0.0, 0.1, 0.3}))};
    const std::vector<MatrixTH> general = generalMotions();
    const std::vector<MatrixTH> twoGeneral(general.begin(), general.begin() + 2);
    const struct {
        const char* name;
        MatrixTH x;
        std::vector<MatrixTH> motionsB;
    } cases[] = {
        {"two pairs", kX, twoGeneral},
        {"three pairs", kX, general},
        {"axes in one plane", aboutZ, planar},
    };
    for (const auto& c : cases) {
        vis::LHandEyeCali cali;
        cali.setMatrixTHColls(motionsOfA(c.x, c.motionsB), c.motionsB);
        ASSERT_TRUE(cali.estim()) << c.name;
        const MatrixTH& x = cali.getEstimMatrixTH();
        EXPECT_LT(distance(x.getMatrixRot(), c.x.getMatrixRot()), 1e-12) << c.name;
        EXPECT_LT((x.getVectorPos() - c.x.getVectorPos()).length(), 1e-12) << c.name;
        // One residual per motion pair, so the vector is sized from the motions.
        Vector residuals(static_cast<int>(c.motionsB.size()));
        cali.getResiduals(cali.getEstimParams(), residuals);
        EXPECT_LT(residuals.length(), 1e-12) << c.name;
        // The first three estimated parameters are the rotation vector of X.
        EXPECT_LT((cali.getEstimParams()(0, 3) - Vector(c.x.getVectorR())).length(), 1e-12);
    }
}

TEST(LHandEyeCali, DegenerateMotions)
{
    // Pure translations: no rotation to constrain anything.
    const std::vector<MatrixTH> shifts = {motion(vec({0, 0, 0}), vec({1, 0, 0})),
                                          motion(vec({0, 0, 0}), vec({0, 1, 0}))};
    vis::LHandEyeCali cali;
    // When B does not rotate, neither does A, so the rotation equations read 0 = 0 and estim must
    // report failure.
    cali.setMatrixTHColls(motionsOfA(kX, shifts), shifts);
    EXPECT_FALSE(cali.estim());
    // A failed estimate leaves nothing to read, just as if estim had not been called.
    expectError([&] { cali.getEstimMatrixTH(); }, "Call estim before use");

    // One rotation axis only: the translation along it stays open.
    const std::vector<MatrixTH> sameAxis = {motion(vec({0.3, 0, 0}), vec({0.1, 0.2, 0})),
                                            motion(vec({-0.5, 0, 0}), vec({0.3, 0, 0.1}))};
    // X does not rotate, so both motions of a pair turn about x. Moving X along x then changes
    // neither equation, and its 0.1 in that direction cannot be found.
    cali.setMatrixTHColls(motionsOfA(MatrixTH(0, 0, 0, 0.1, 0.2, 0.3), sameAxis), sameAxis);
    EXPECT_FALSE(cali.estim());

    // X without rotation: a = b, the rotation system's solution is 0.
    const MatrixTH shiftOnly(0, 0, 0, 0.2, -0.1, 0.4);
    cali.setMatrixTHColls(motionsOfA(shiftOnly, generalMotions()), generalMotions());
    // A zero rotation is a valid answer, not a degenerate case: the motions themselves still
    // rotate about different axes, so the translation can be solved.
    ASSERT_TRUE(cali.estim());
    EXPECT_EQ(distance(cali.getEstimMatrixTH().getMatrixRot(), Matrix(3, 3, Matrix::IDENTITY)),
              0.0);
    EXPECT_LT((cali.getEstimMatrixTH().getVectorPos() - vec({0.2, -0.1, 0.4})).length(), 1e-12);
}

TEST(HandEyeCali, MisuseIsRefused)
{
    const std::vector<MatrixTH> b = generalMotions();
    const std::vector<MatrixTH> a = motionsOfA(kX, b);
    const std::vector<MatrixTH> two(b.begin(), b.begin() + 2);
    vis::LHandEyeCali lin;
    vis::NLHandEyeCali nl;
    expectError([&] { lin.getEstimMatrixTH(); }, "Call estim before use");
    expectError([&] { nl.getEstimMatrixTH(); }, "Call estim before use");
    // Two motions against three: the lists must match in length, whichever is the shorter.
    expectError([&] { lin.setMatrixTHColls(two, a); }, "Uncompatible data colls, sizes differ");
    expectError([&] { nl.setMatrixTHColls(a, two); }, "Uncompatible data colls, sizes differ");
    EXPECT_THROW(lin.setMatrixTHColls({a[0]}, {b[0]}), MathError);  // fewer than 2

    lin.setMatrixTHColls(a, b);
    ASSERT_TRUE(lin.estim());
    // Giving the data again, even the same data, discards the earlier estimate, so a result cannot
    // outlive the motions it came from.
    lin.setMatrixTHColls(a, b);
    expectError([&] { lin.getEstimMatrixTH(); }, "Call estim before use");

    nl.setMatrixTHColls(a, b);
    EXPECT_THROW(nl.estim(), MathError);  // no start
    // The parameters are six numbers, three for rotation and three for translation, so three are
    // refused.
    EXPECT_THROW(nl.setInitParams(vec({1, 2, 3})), MathError);
    // A datum too short to hold two motions.
    lin.setDataColl({Vector(6), Vector(6)});
    EXPECT_THROW(lin.estim(), MathError);
}

TEST(NLHandEyeCali, RefinesFromTheLinearEstimate)
{
    const std::vector<MatrixTH> b = generalMotions();
    const std::vector<MatrixTH> a = motionsOfA(kX, b);
    vis::LHandEyeCali lin;
    lin.setMatrixTHColls(a, b);
    ASSERT_TRUE(lin.estim());

    vis::NLHandEyeCali nl;
    nl.setMatrixTHColls(a, b);
    nl.setInitParams(lin.getEstimParams());
    ASSERT_TRUE(nl.estim());
    // The data are exact, so the linear result is already the minimum and the refinement must stay
    // there.
    EXPECT_LT(distance(nl.getEstimMatrixTH(), lin.getEstimMatrixTH()), 1e-10);
    EXPECT_LT(nl.getLMSolver().getRMSAfter(), 1e-10);

    // From a rough start on exact data the refinement still finds X.
    nl.setInitParams(lin.getEstimParams() + vec({0.05, -0.04, 0.03, 0.02, 0.01, -0.03}));
    ASSERT_TRUE(nl.estim());
    EXPECT_LT(distance(nl.getEstimMatrixTH(), kX), 1e-8);
    Vector residuals(3);
    nl.getResiduals(nl.getEstimParams(), residuals);
    EXPECT_LT(residuals.length(), 1e-8);
}

TEST(LHandEyeCali, RobustControllerRejectsACorruptMotion)
{
    // The seed fixes the random motions and any draws the controller makes from the same
    // generator.
    initRandGene(7);
    std::vector<MatrixTH> b;
    for (int k = 0; k < 9; ++k)
        b.push_back(motion(vec({vaUnif(0.6), vaUnif(0.6), vaUnif(0.6)}),
                           vec({vaUnif(0.3), vaUnif(0.3), vaUnif(0.3)})));
    std::vector<MatrixTH> a = motionsOfA(kX, b);
    // Multiplying on the right by a pure rotation turns the motion but keeps its position, so pair
    // 4 is wrong in rotation while its translation looks normal.
    a[4] = MatrixTH(a[4] * MatrixTH(0.2, 0.1, -0.15, 0, 0, 0));

    vis::LHandEyeCali cali;
    cali.setMatrixTHColls(a, b);
    LMedS lmeds;
    lmeds.setEstimator(&cali);
    ASSERT_TRUE(lmeds.robustEstimation());
    EXPECT_EQ(lmeds.getNbOutliers(), 1u);
    EXPECT_TRUE(lmeds.isOutlier(4));
    // The estimator is read directly after the robust run and matches X to 1e-10, so the corrupt
    // pair has no part in the final estimate.
    EXPECT_LT(distance(cali.getEstimMatrixTH(), kX), 1e-10);
}
