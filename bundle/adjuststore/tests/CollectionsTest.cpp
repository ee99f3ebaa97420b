/*
 * Checks the free functions that work on lists of models and lists of variable sets: residual
 * statistics, flags, conversions between list types, and the stacking of estimated parameters and
 * covariances. The model tests share a two-observation fixture whose residuals are chosen in
 * advance, so the expected figures can be worked out by hand. Changes made to an object stay in
 * force for the later checks of the same test, so the order of statements matters.
 */
#include <cmath>

#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/VarColl.h"
#include "bundle/adjuststore/tests/TestClasses.h"
#include "bundle/adjuststore/tests/TestSupport.h"

using bdltest::expectError;
using bdltest::mat;
using bdltest::vec;

namespace {

// Pinhole camera (Au = Av = 1, no offset, no distortion) and identity frame:
// an observation of (x, y, 1) measured at (x - a, y - b) has residuals (a, b).
struct TwoObservations {
    bdl::Container c;
    bdl::ObsPoint3D* obs[2];

    TwoObservations()
    {
        // Creation runs from the camera to the observations because a frame needs its camera and
        // sensor pose, and an observation needs its frame and its point.
        bdl::Camera* cam = c.createCameraAndRigidTx("C", "S");
        cam->setParams(vis::FirstLightMode, vec({1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
        c.createSensorTx("P", "S");
        c.createFrameTx("P", "C", "S");
        const double residuals[2][2] = {{3, 4}, {0, 0}};
        for (int i = 0; i < 2; ++i) {
            const std::string id = "Q" + std::to_string(i);
            c.createObject3D("Point3D", id)->setParams(vec({0.5 * i, -0.25, 1, 1}));
            obs[i] =
                static_cast<bdl::ObsPoint3D*>(c.createObservation("P", "C", "S", "Point3D", id));
            // The stored measure is the projection minus the wanted residual. For i = 0 the point
            // projects to (0, -0.25), so (-3, -4.25) is stored and the residual is (3, 4).
            obs[i]->setParams(vec({0.5 * i - residuals[i][0], -0.25 - residuals[i][1]}));
        }
    }
    bdl::MdlColl models() const { return {obs[0], obs[1]}; }
};

}  // namespace

TEST(MdlColl, QualityFiguresOfTwoObservations)
{
    TwoObservations t;
    const bdl::MdlColl models = t.models();
    EXPECT_EQ(bdl::countNbEquations(models), 4u);
    // The RMS divides by equations: sqrt((9 + 16 + 0 + 0) / 4) = 2.5. The figures per direction
    // below divide by the two observations instead.
    EXPECT_DOUBLE_EQ(bdl::computeRMS(models), 2.5);
    Vector dir(2);
    bdl::computeDirRMS(models, dir);
    EXPECT_DOUBLE_EQ(dir[0], std::sqrt(9.0 / 2));
    EXPECT_DOUBLE_EQ(dir[1], std::sqrt(16.0 / 2));
    // Weighted by sigma = 2 in u: SEUW over 4 equations and 1 unknown.
    t.obs[0]->setCovMatrix(mat(2, 2, {4, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(bdl::computeSEUW(models, 1), std::sqrt((1.5 * 1.5 + 16) / 3));
    // Four unknowns for four equations leave no redundancy to divide by, which is reported as -1.
    EXPECT_EQ(bdl::computeSEUW(models, 4), -1.0);

    // The second one an outlier: only the first is used.
    t.obs[1]->setBoolOutlier(true);
    EXPECT_DOUBLE_EQ(bdl::computeRMS(models), std::sqrt(25.0 / 2));
    Vector full(4);
    // The full vector keeps the outlier's two slots, hence size 4. The other function packs used
    // models only, hence size 2, and its true argument asks for weighted values: 3 / 2 = 1.5.
    bdl::computeFullVecResiduals(models, false, full);
    EXPECT_TRUE(full == vec({3, 4, 0, 0}));
    Vector used(2);
    bdl::computeVecResiduals(models, true, used);
    EXPECT_TRUE(used == vec({1.5, 4}));
    Vector wrong(4);
    expectError([&] { bdl::computeVecResiduals(models, false, wrong); },
                "Invalid residuals vector size");
    expectError([&] { bdl::computeFullVecResiduals(models, false, used); },
                "Invalid residuals vector size");

    bdl::MdlColl outliers{t.obs[0]};
    // The list starts with obs[0] to show that extraction replaces earlier content instead of
    // appending to it.
    bdl::extractWithFlag(models, outliers, 2, true);
    EXPECT_EQ(outliers, (bdl::MdlColl{t.obs[1]}));
    EXPECT_EQ(bdl::countNbWithFlag(models, 0, true), 1u);

    t.obs[0]->setBoolUsable(false);
    bdl::computeDirRMS(models, dir);
    // One model is now unusable and the other an outlier, so no equation is left and the figures
    // become -1.
    EXPECT_TRUE(dir == vec({-1, -1}));
    EXPECT_EQ(bdl::computeRMS(models), -1.0);
}

TEST(MdlColl, EmptyAndMismatchedLists)
{
    const bdl::MdlColl none;
    EXPECT_EQ(bdl::computeRMS(none), -1.0);
    EXPECT_EQ(bdl::computeSEUW(none, 0), -1.0);
    TwoObservations t;
    Vector three(3);
    expectError([&] { bdl::computeDirRMS(t.models(), three); },
                "vecDirRms size doesn't match mdlColl nbParams");
    expectError([&] { bdl::setFlag(t.models(), 3, true); }, "Invalid flag idx");
}

TEST(MdlColl, ConversionsTestEveryElementFirst)
{
    TwoObservations t;
    bdl::Point3D point;
    // The first element is a model and the second is not, so a conversion that filled its output
    // while testing would have altered the list before failing.
    bdl::ParamsColl mixed{t.obs[0], &point};
    bdl::MdlColl models{t.obs[1]};
    expectError([&] { bdl::toMdlColl(mixed, models); },
                "Invalid paramsColl, can't convert, not Models");
    EXPECT_EQ(models, (bdl::MdlColl{t.obs[1]}));
    bdl::VarColl sets{&point};
    expectError([&] { bdl::toVarColl(mixed, sets); },
                "Invalid paramsColl, can't convert, not VariableSets");
    EXPECT_EQ(sets.size(), 1u);
    EXPECT_TRUE(bdl::checkNbParams({}, 7));
    EXPECT_FALSE(bdl::checkNbParams(mixed, 2));
}

TEST(VarColl, StacksSlicesAndDiagonalBlocks)
{
    bdltest::TestSet a, b;
    b.setEstimFlag(0, false);  // 3 and 2 estimated
    a.setParams(vec({1, 2, 3}));
    b.setParams(vec({4, 5, 6}));
    const bdl::VarColl sets{&a, &b};
    EXPECT_EQ(bdl::getNbEstimParams(sets), 5u);
    Vector x(5);
    bdl::getEstimParams(sets, x);
    // The fixed first value of b is skipped when stacking, so 4 is absent here and survives the
    // write below.
    EXPECT_TRUE(x == vec({1, 2, 3, 5, 6}));
    bdl::setEstimParams(sets, vec({10, 20, 30, 50, 60}));
    EXPECT_TRUE(b.getParams() == vec({4, 50, 60}));
    expectError([&] { bdl::setEstimParams(sets, vec({1})); },
                "Invalid vector, size doesn't match varColl");

    Matrix cov(5, 5, Matrix::ZERO);
    // Entry (i, j) becomes 5i + j + 1, which makes the origin of each copied value recognisable.
    for (int i = 0; i < 25; ++i) cov.data()[i] = i + 1;
    bdl::setEstimCov(sets, cov);
    EXPECT_TRUE(a.getCovMatrix() == mat(3, 3, {1, 2, 3, 6, 7, 8, 11, 12, 13}));
    // The block of b starts at row and column 3, after the three unknowns of a, and lands on its
    // two estimated parameters.
    EXPECT_TRUE(b.getCovMatrix() == mat(3, 3, {1, 0, 0, 0, 19, 20, 0, 24, 25}));
    expectError([&] { bdl::setEstimCov(sets, Matrix(5, 4, Matrix::ZERO)); },
                "Need a square matrix");
    expectError([&] { bdl::setEstimCov(sets, Matrix(4, 4, Matrix::ZERO)); },
                "Invalid cov matrix dimensions");

    bdl::setFlag(sets, 0, false);
    EXPECT_EQ(bdl::countNbWithFlag(sets, 0, false), 2u);
    expectError([&] { bdl::updateParams(sets); }, "Not yet implemented");
}
