#include "library/processing/math/SVDSolver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/PCAAnalysis.h"
#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::mat;
using coretest::maxDiff;
using coretest::raises;
using coretest::sample;
using coretest::values;
using coretest::vec;

TEST(SVDSolverTest, GettersNeedASolve)
{
    SVDSolver s;
    const std::string msg = "Call solve before use";
    EXPECT_TRUE(raises([&] { s.getVecSol(); }, msg));
    EXPECT_TRUE(raises([&] { s.getCov(); }, msg));
    EXPECT_TRUE(raises([&] { s.getResiduals(); }, msg));
    EXPECT_TRUE(raises([&] { s.getMatCond(); }, msg));
    EXPECT_TRUE(raises([&] { s.getMatRank(); }, msg));
    EXPECT_TRUE(raises([&] { s.getRMS(); }, msg));
    EXPECT_TRUE(raises([&] { s.getSEUW(); }, msg));
    EXPECT_TRUE(raises([&] { s.getNbEquations(); }, msg));
    EXPECT_TRUE(raises([&] { s.getNbVariables(); }, msg));
    EXPECT_TRUE(raises(
        [&] {
            s.solve(sample(3, 2, 0), vec({1, 2}));
        },
        "Uncompatible matrix/vector size"));
    EXPECT_TRUE(raises(
        [&] {
            s.solve(sample(2, 3, 0), vec({1, 2}));
        },
        "Invalid matrix size, need more row than col"));
    EXPECT_TRUE(
        raises([&] { s.solve(sample(2, 3, 0)); }, "Invalid matrix size, need more row than col"));
    EXPECT_TRUE(raises([&] { s.getVecSol(); }, msg));
}

// Straight-line fit: the statistics against their textbook forms.
TEST(SVDSolverTest, OverdeterminedStatistics)
{
    const int m = 6;
    Matrix A(m, 2);
    Vector b(m);
    const double noise[] = {0.1, -0.2, 0.05, 0.15, -0.1, 0.0};
    for (int i = 0; i < m; ++i) {
        A.at(i, 0) = 1.0;
        A.at(i, 1) = i;
        b[i] = 2.0 + 0.5 * i + noise[i];
    }
    SVDSolver s;
    s.solve(A, b);
    const Matrix N = A.transpose() * A;
    const Vector x = N.inverse() * (A.transpose() * b);
    EXPECT_LT(maxDiff(s.getVecSol(), x), 1e-12);
    const Vector r = A * x - b;
    EXPECT_LT(maxDiff(s.getResiduals(), r), 1e-12);
    EXPECT_NEAR(std::sqrt(r.dot(r) / m), s.getRMS(), 1e-12);
    const double seuw = std::sqrt(r.dot(r) / (m - 2));
    EXPECT_NEAR(seuw, s.getSEUW(), 1e-12);
    EXPECT_LT(maxDiff(s.getCov(), seuw * seuw * N.inverse()), 1e-12);
    EXPECT_EQ(2u, s.getMatRank());
    EXPECT_GT(s.getMatCond(), 1.0);
    EXPECT_EQ(6u, s.getNbEquations());
    EXPECT_EQ(2u, s.getNbVariables());
}

TEST(SVDSolverTest, SquareSystemHasNoRedundancy)
{
    const Matrix A = sample(3, 3, 0.5);
    const Vector x0 = vec({1, -1, 2});
    SVDSolver s;
    s.solve(A, A * x0);
    EXPECT_LT(maxDiff(s.getVecSol(), x0), 1e-12);
    EXPECT_EQ(-1.0, s.getSEUW());
    EXPECT_LT(s.getRMS(), 1e-12);
    EXPECT_LT(maxDiff(s.getCov(), (A.transpose() * A).inverse()), 1e-9);
}

TEST(SVDSolverTest, RankDeficientGivesMinimumNorm)
{
    // Second unknown does not appear: its singular value is exactly zero.
    const Matrix A = mat(3, 2, {1, 0, 2, 0, 3, 0});
    SVDSolver s;
    s.solve(A, vec({1, 2, 2}));
    EXPECT_EQ(1u, s.getMatRank());
    EXPECT_EQ(-1.0, s.getMatCond());
    EXPECT_LT(maxDiff(s.getVecSol(), vec({11.0 / 14.0, 0})), 1e-12);
    EXPECT_EQ(0.0, s.getCov().at(1, 1));
    EXPECT_EQ(0.0, s.getCov().at(0, 1));
}

TEST(SVDSolverTest, HomogeneousSolve)
{
    SVDSolver s;
    s.solve(mat(3, 2, {1, 1, 2, 2, 3, 3}));
    const Vector& x = s.getVecSol();
    EXPECT_NEAR(1.0, std::fabs(x[0] - x[1]) / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(0.0, x[0] + x[1], 1e-12);
    EXPECT_LT(s.getResiduals().length(), 1e-12);
    EXPECT_EQ(3u, s.getNbEquations());
}

TEST(PCAAnalysisTest, GettersNeedAnAnalysis)
{
    PCAAnalysis p;
    const std::string msg = "Call computeAnalysis before use";
    EXPECT_TRUE(raises([&] { p.getSpaceSize(); }, msg));
    EXPECT_TRUE(raises([&] { p.getBoolAnalysisSuccess(); }, msg));
    EXPECT_TRUE(raises([&] { p.getMean(); }, msg));
    EXPECT_TRUE(raises([&] { p.getCov(); }, msg));
    EXPECT_TRUE(raises([&] { p.getPrincipalValues(); }, msg));
    EXPECT_TRUE(raises([&] { p.getPrincipalVectors(); }, msg));

    p.computeAnalysis(2, {vec({1, 2})});
    EXPECT_TRUE(raises(
        [&] {
            p.computeAnalysis(2, {vec({1, 2}), vec({1, 2, 3})});
        },
        "Invalid Vector size, mismatched with spaceSize"));
    EXPECT_TRUE(raises([&] { p.getMean(); }, msg));
}

TEST(PCAAnalysisTest, NoSamplesGivesZeros)
{
    PCAAnalysis p;
    p.computeAnalysis(3, {});
    EXPECT_TRUE(p.getBoolAnalysisSuccess());
    EXPECT_EQ(3u, p.getSpaceSize());
    EXPECT_EQ(std::vector<double>(3, 0.0), values(p.getMean()));
    EXPECT_EQ(std::vector<double>(9, 0.0), values(p.getCov()));
    EXPECT_EQ(std::vector<double>(3, 0.0), values(p.getPrincipalValues()));
    EXPECT_EQ(std::vector<double>(9, 0.0), values(p.getPrincipalVectors()));
}

TEST(PCAAnalysisTest, CovarianceDividedByCount)
{
    PCAAnalysis p;
    p.computeAnalysis(2, {vec({1, 0}), vec({-1, 0}), vec({0, 1}), vec({0, -1})});
    EXPECT_EQ((std::vector<double>{0, 0}), values(p.getMean()));
    EXPECT_EQ((std::vector<double>{0.5, 0, 0, 0.5}), values(p.getCov()));
    EXPECT_LT(maxDiff(p.getPrincipalValues(), vec({0.5, 0.5})), 1e-15);

    p.computeAnalysis(2, {vec({1, 3}), vec({3, 7})});
    EXPECT_EQ((std::vector<double>{2, 5}), values(p.getMean()));
    EXPECT_EQ((std::vector<double>{1, 2, 2, 4}), values(p.getCov()));
}

TEST(PCAAnalysisTest, SamplesOnALine)
{
    const Vector dir = vec({1, 2, 2}) / 3.0;
    std::vector<Vector> samples;
    for (double t : {-2.0, -0.5, 0.0, 1.0, 3.5}) samples.push_back(vec({1, 1, 1}) + t * dir);
    PCAAnalysis p;
    p.computeAnalysis(3, samples);
    ASSERT_TRUE(p.getBoolAnalysisSuccess());
    EXPECT_NEAR(0.0, p.getPrincipalValues()[0], 1e-12);
    EXPECT_NEAR(1.0, std::fabs(p.getPrincipalVectors().getColVector(2).dot(dir)), 1e-12);
}
