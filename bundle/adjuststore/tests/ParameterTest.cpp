/*
 * Checks the bookkeeping of parameter sets and their Jacobian blocks through TestSet and
 * TestModel. The first part covers flags, counts, sizes and the selection of estimated values; the
 * later part calls getJacBloc and reads TestModel::seen to learn at which values the residuals
 * were evaluated. A block has one row per model value and one column per estimated value of the
 * set.
 */
#include <cmath>
#include <cstdint>
#include <functional>

#include "bundle/adjuststore/tests/TestClasses.h"
#include "bundle/adjuststore/tests/TestSupport.h"

using bdltest::expectError;
using bdltest::mat;
using bdltest::TestModel;
using bdltest::TestSet;
using bdltest::vec;

TEST(VariableSet, NewSetEstimatesEverythingAndIsEstimable)
{
    TestSet s;
    EXPECT_EQ(s.getNbParams(), 3u);
    EXPECT_EQ(s.getNbEstimParams(), 3u);
    EXPECT_EQ(s.getEstimFlags(), std::vector<bool>(3, true));
    EXPECT_EQ(s.getFlags(), std::vector<bool>{true});
    EXPECT_TRUE(s.getBoolEstimable());
    EXPECT_TRUE(s.getCovMatrix() == Matrix(3, 3, Matrix::IDENTITY));

    s.setEstimFlags(false);
    EXPECT_EQ(s.getNbEstimParams(), 0u);
    EXPECT_EQ(s.getEstimParams().size(), 0u);
}

TEST(VariableSet, CountFollowsEstimationFlags)
{
    TestSet s;
    s.setEstimFlag(1, true);  // already set: no change
    EXPECT_EQ(s.getNbEstimParams(), 3u);
    s.setEstimFlag(1, false);
    // Clearing a cleared flag must not lower the count again: 3 goes to 2, not 1.
    s.setEstimFlag(1, false);
    EXPECT_EQ(s.getNbEstimParams(), 2u);
    s.setEstimFlags(std::vector<bool>{false, true, false});
    EXPECT_EQ(s.getNbEstimParams(), 1u);
    s.setEstimFlags(true);
    EXPECT_EQ(s.getNbEstimParams(), 3u);
}

// Copies of flags, sizes and weights are kept while the shape epoch stays:
// every setter of those moves it, a value or a flag set as it was does not.
TEST(Parameter, ShapeEpochMovesWithFlagsSizesAndCovariances)
{
    TestSet s;
    TestModel m;
    m.set = &s;
    Matrix cov(3, 3, Matrix::IDENTITY);
    cov[0][0] = 4.0;
    // The cases run in order on the same objects, so their order matters: estimation flag 1 must
    // still be true when the case that sets it as it was runs, before a later case clears it. The
    // flag list case shows that a list setter moves the epoch even when given the present values.
    const struct {
        const char* what;
        std::function<void()> change;
        bool moves;
    } cases[] = {
        {"values", [&] { s.setParams(Vector(3, Vector::ZERO)); }, false},
        {"flag as it was", [&] { s.setFlag(0, s.getFlag(0)); }, false},
        {"estimation flag as it was", [&] { s.setEstimFlag(1, true); }, false},
        {"flag", [&] { s.setFlag(0, !s.getFlag(0)); }, true},
        {"estimation flag", [&] { s.setEstimFlag(1, false); }, true},
        {"all estimation flags", [&] { s.setEstimFlags(true); }, true},
        {"estimation flag list", [&] { s.setEstimFlags({true, false, true}); }, true},
        {"flag list", [&] { m.setFlags(m.getFlags()); }, true},
        {"model usable", [&] { m.setBoolUsable(false); }, true},
        {"model covariance", [&] { m.setCovMatrix(cov); }, true},
        {"set covariance", [&] { s.setCovMatrix(cov); }, true},
    };
    for (const auto& c : cases) {
        // The epoch is read through a static function and responds to changes of both the set and
        // the model. It is taken afresh before each change, and only a difference is checked, not
        // its size.
        const std::uint64_t before = bdl::Parameter::getShapeEpoch();
        c.change();
        EXPECT_EQ(bdl::Parameter::getShapeEpoch() != before, c.moves) << c.what;
    }
}

TEST(VariableSet, GathersAndScattersEstimatedValuesAndCovariance)
{
    TestSet s;
    s.setParams(vec({1, 2, 3}));
    // Entries 0 and 2 are selected. Scattering (7, 9) leaves the fixed 2 between them, and the
    // covariance block uses the same rows and columns, so only the four corners are read or
    // replaced.
    s.setEstimFlags(std::vector<bool>{true, false, true});
    EXPECT_TRUE(s.getEstimParams() == vec({1, 3}));
    s.setEstimParams(vec({7, 9}));
    EXPECT_TRUE(s.getParams() == vec({7, 2, 9}));

    // Unlike ObsPoint3D, the set accepts a matrix that is neither symmetric nor positive definite.
    s.setCovMatrix(mat(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(s.getEstimCov() == mat(2, 2, {1, 3, 7, 9}));
    s.setEstimCov(mat(2, 2, {-1, -2, -3, -4}));
    EXPECT_TRUE(s.getCovMatrix() == mat(3, 3, {-1, 2, -2, 4, 5, 6, -3, 8, -4}));
}

TEST(Parameter, SizeAndIndexErrorsLeaveTheObjectUnchanged)
{
    TestSet s;
    s.setParams(vec({1, 2, 3}));
    expectError([&] { s.setParams(vec({1, 2, 3, 4})); }, "Invalid vector size");
    EXPECT_TRUE(s.getParams() == vec({1, 2, 3}));
    expectError([&] { s.setCovMatrix(Matrix(3, 2, Matrix::ZERO)); }, "Invalid matrix size");
    expectError([&] { s.getFlag(1); }, "Invalid flag idx");
    expectError([&] { s.setFlag(1, true); }, "Invalid flag idx");
    expectError([&] { s.setFlags({true, true}); }, "Invalid flag vector size");
    expectError([&] { s.getEstimFlag(3); }, "Invalid estimFlag Idx");
    expectError([&] { s.setEstimFlag(3, true); }, "Invalid estimFlag Idx");
    expectError([&] { s.setEstimFlags(std::vector<bool>{true}); }, "Invalid estimFlagVector size");
    // All three values are estimated, so a vector of 2 and a 2 by 2 covariance do not fit.
    expectError([&] { s.setEstimParams(vec({1, 2})); }, "Invalid EstimParams size");
    expectError([&] { s.setEstimCov(Matrix(2, 2, Matrix::ZERO)); }, "Invalid EstimCov size");
    expectError([&] { s.updateParams(); }, "Not yet implemented");
    EXPECT_EQ(s.getNbEstimParams(), 3u);
}

TEST(Parameter, IdentityIsClassAndIdEachFollowedByBlankSemicolon)
{
    bdl::Point3D p;
    p.setId("12");
    EXPECT_EQ(p.getIdentity(), "Point3D ;12 ;");
}

TEST(VariableSet, JacobianBlockChecksItsArguments)
{
    TestSet s;
    TestModel m;
    m.set = &s;
    Matrix j(3, 3, Matrix::ZERO);
    expectError([&] { s.getJacBloc(nullptr, j); }, "Invalid model pointer");
    Matrix wrong(3, 2, Matrix::ZERO);
    expectError([&] { s.getJacBloc(&m, wrong); }, "Invalid Jacobian Bloc Matrix size");

    // Both switches on and no analytic block for this pair.
    m.anaDer = true;
    // TestSet starts with its switch on and TestModel with its off. With both on the analytic path
    // is taken, and it throws for an unknown pair instead of falling back to numeric differences.
    expectError([&] { s.getJacBloc(&m, j); },
                "Analytic Jac not implemented for (TestSet, TestModel) with MethodId 0");
}

TEST(VariableSet, UnlinkedModelGivesZeroBlockWithoutResiduals)
{
    TestSet s, other;
    TestModel m;
    m.set = &other;
    // The block starts as identity, so the zeros must have been written by the call.
    Matrix j(3, 3, Matrix::IDENTITY);
    s.getJacBloc(&m, j);
    EXPECT_TRUE(j == Matrix(3, 3, Matrix::ZERO));
    EXPECT_TRUE(m.seen.empty());
}

TEST(VariableSet, NumericStepIsRelativeAndExactlyTwoToMinus26AtZero)
{
    TestSet s;
    s.setParams(vec({0.0, 1000.0, -3.0}));
    TestModel m;
    m.set = &s;
    Matrix j(3, 3, Matrix::ZERO);
    s.getJacBloc(&m, j);

    // About 1.49e-8, the square root of the double precision epsilon 2^-52. At 1000 the step is
    // about 1.49e-5, and at -3 it is positive, scaled by the absolute value.
    const double h0 = std::ldexp(1.0, -26);
    ASSERT_EQ(m.seen.size(), 4u);  // base, then one per value
    EXPECT_EQ(m.seen[1][0] - m.seen[0][0], h0);
    EXPECT_NEAR(m.seen[2][1] - m.seen[0][1], 1000.0 * h0, 1e-12);
    EXPECT_NEAR(m.seen[3][2] - m.seen[0][2], 3.0 * h0, 1e-15);
    // r = x^2: d/dx = 2 x, forward difference adds h.
    EXPECT_EQ(j[0][0], h0);
    EXPECT_NEAR(j[1][1], 2000.0, 1e-4);
    EXPECT_NEAR(j[2][2], -6.0, 1e-6);
    EXPECT_EQ(j[0][1], 0.0);
    // The set is put back exactly.
    EXPECT_EQ(s.getParams()[1], 1000.0);
    EXPECT_EQ(s.getParams()[2], -3.0);
}

TEST(VariableSet, NumericBlockCoversEstimatedValuesOnly)
{
    TestSet s;
    s.setParams(vec({1.0, 2.0, 3.0}));
    s.setEstimFlag(1, false);
    TestModel m;
    m.set = &s;
    Matrix j(3, 2, Matrix::ZERO);
    s.getJacBloc(&m, j);
    // Columns are packed: with value 1 fixed, column 1 belongs to value 2, whose derivative is 2 *
    // 3 = 6. Row 1 is zero because its residual depends on the fixed value alone.
    EXPECT_NEAR(j[0][0], 2.0, 1e-6);
    EXPECT_NEAR(j[2][1], 6.0, 1e-6);
    EXPECT_EQ(j[1][0], 0.0);
    EXPECT_EQ(j[1][1], 0.0);
}
