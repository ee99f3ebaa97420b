#include "library/processing/math/LinearAlgebra.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::diag;
using coretest::mat;
using coretest::maxDiff;
using coretest::raises;
using coretest::sample;
using coretest::values;
using coretest::vec;

namespace {

const double kTol = 1e-12;

Matrix identity(int n)
{
    return Matrix(n, n, Matrix::IDENTITY);
}

bool decreasing(const Vector& s)
{
    for (int i = 1; i < s.getSize(); ++i)
        if (s[i] > s[i - 1]) return false;
    return true;
}

// Normal-equation solution of a full-rank least-squares problem.
Vector normalSolution(const Matrix& A, const Vector& b)
{
    return (A.transpose() * A).inverse() * (A.transpose() * b);
}

}  // namespace

TEST(LinearAlgebraTest, SvdReconstructsWithOrthonormalFactors)
{
    for (const Matrix& A : {sample(5, 3, 0.2), sample(3, 5, 0.7), sample(4, 4, 1.3)}) {
        const int m = A.getRow(), n = A.getCol(), k = std::min(m, n);
        Matrix U(m, k), V(n, k);
        Vector S(k);
        ASSERT_TRUE(svd(A, U, S, V));
        EXPECT_EQ(k, U.getCol());
        EXPECT_LT(maxDiff(U * diag(S) * V.transpose(), A), kTol);
        EXPECT_LT(maxDiff(U.transpose() * U, identity(k)), kTol);
        EXPECT_LT(maxDiff(V.transpose() * V, identity(k)), kTol);
        EXPECT_TRUE(decreasing(S));

        Matrix Uf(m, m), Vf(n, n);
        Vector Sf(k);
        ASSERT_TRUE(fullSvd(A, Uf, Sf, Vf));
        EXPECT_LT(maxDiff(Uf.transpose() * Uf, identity(m)), kTol);
        EXPECT_LT(maxDiff(Vf.transpose() * Vf, identity(n)), kTol);
        EXPECT_LT(maxDiff(Sf, S), kTol);
        EXPECT_LT(maxDiff(Uf(0, 0, m, k) * diag(Sf) * Vf(0, 0, n, k).transpose(), A), kTol);
    }
}

TEST(LinearAlgebraTest, OutputsSharingTheInputLeaveItIntact)
{
    const Matrix A = sample(4, 4, 0.4);
    const std::vector<double> before = values(A);
    Matrix U(A), V(A);
    Vector S(4);
    ASSERT_TRUE(svd(A, U, S, V));
    EXPECT_EQ(before, values(A));
    Matrix E(A);
    Vector w(4);
    ASSERT_TRUE(eigenValuesVectors(A, w, E));
    EXPECT_EQ(before, values(A));
    Matrix inv(A);
    unsigned int rank = 0;
    double cond = 0;
    ASSERT_TRUE(svdInverse(A, inv, rank, cond, -1.0));
    EXPECT_EQ(before, values(A));
}

TEST(LinearAlgebraTest, ShapeErrorsInOrder)
{
    const Matrix A32 = sample(3, 2, 0.1), A23 = sample(2, 3, 0.1), A22 = sample(2, 2, 0.1);
    Vector v2(2), v3(3), v1(1);
    Matrix m22(2, 2), m32(3, 2), m33(3, 3), m23(2, 3), m12(1, 2);
    unsigned int r = 0;
    double c = 0;
    struct Case {
        std::function<void()> call;
        const char* msg;
    };
    const Case cases[] = {
        {[&] { svdSolve(A23, v2, v3, r, c, -1); }, "Invalid matrix size, need m >= n"},
        {[&] { svdSolve(A32, v2, v2, r, c, -1); }, "Invalid vector B size"},
        {[&] { svdSolve(A32, v3, v3, r, c, -1); }, "Invalid vector X size"},
        {[&] { svdSolve(A23, v3, r, c, -1); }, "Invalid matrix size, need m >= n"},
        {[&] { svdSolve(A32, v3, r, c, -1); }, "Invalid vector X size"},
        {[&] { svd(A32, m22, v1, m33); }, "Invalid matrix U size"},
        {[&] { svd(A32, m32, v1, m33); }, "Invalid matrix V size"},
        {[&] { svd(A32, m32, v1, m22); }, "Invalid vector S size"},
        {[&] { fullSvd(A32, m32, v1, m33); }, "Invalid matrix U size"},
        {[&] { fullSvd(A32, m33, v1, m33); }, "Invalid matrix V size"},
        {[&] { fullSvd(A32, m33, v3, m22); }, "Invalid vector S size"},
        {[&] { singularValuesThreshold(v2, r, c, 3u); },
         "Invalid nbThresholdedValues, value greater than vector s size"},
        {[&] { qrSolve(A23, v2, v3); }, "Invalid matrix size, need m >= n"},
        {[&] { qrSolve(A32, v2, v2); }, "Invalid vector B size"},
        {[&] { qrSolve(A32, v3, v3); }, "Invalid vector X size"},
        {[&] { qr(A32, m22, m22); }, "Invalid matrix Q size"},
        {[&] { qr(A32, m32, m23); }, "Invalid matrix R size"},
        {[&] { lq(A23, m23, m22); }, "Invalid matrix L size"},
        {[&] { lq(A23, m22, m22); }, "Invalid matrix Q size"},
        {[&] { luSolve(A32, v3, v2); }, "Invalid matrix size, need square matrix"},
        {[&] { luSolve(A22, v3, v2); }, "Invalid vector B size"},
        {[&] { luSolve(A22, v2, v3); }, "Invalid vector X size"},
        {[&] { posDefSolve(A23, v2, v3); }, "Invalid matrix size, need square matrix"},
        {[&] { posDefSolve(A22, v1, v2); }, "Invalid vector B size"},
        {[&] { posDefSolve(A22, v2, v1); }, "Invalid vector X size"},
        {[&] { eigenValuesVectors(A22, v3, m22); }, "Invalid eigenValues vector size"},
        {[&] { eigenValuesVectors(A22, v2, m23); }, "Invalid eigenVectors matrix size"},
        {[&] { eigenValuesVectors(A23, v2, m22); }, "Invalid matrix size, need square matrix"},
        {[&] { posDefDecomp(A32, m33); }, "Invalid matrix size, need square matrix"},
        {[&] { posDefDecomp(A22, m23); }, "Invalid U matrix size"},
        {[&] { posDefInverse(A23, m22); }, "Invalid matrix size, need square matrix"},
        {[&] { posDefInverse(A22, m33); }, "Invalid invA matrix size"},
        {[&] { svdInverse(A32, m32, r, c, -1.0); }, "Invalid matrix invA size"},
        {[&] { svdInverse(A32, m32, r, c, 0u); }, "Invalid matrix invA size"},
        {[&] { svdInverse(A32, m23, r, c, 3u); },
         "Invalid nbThresholdedValues, value greater than vector s size"},
        {[&] { svdInverse(m33, v3, m22, m23); }, "Invalid vector S size"},
        {[&] { svdInverse(m33, v2, m22, m23); }, "Invalid matrix U size"},
        {[&] { svdInverse(m32, v2, m23, m23); }, "Invalid matrix V size"},
        {[&] { svdInverse(m32, v2, m22, m22); }, "Invalid matrix invA size"},
        {[&] { svdCovariance(v2, m23, m22); }, "Invalid matrix V size"},
        {[&] { svdCovariance(v2, m22, m12); }, "Invalid matrix Cov size"},
    };
    for (const Case& t : cases) EXPECT_TRUE(raises(t.call, t.msg)) << t.msg;
}

TEST(LinearAlgebraTest, EmptyInputsReturnAtOnce)
{
    const Matrix empty, tall(3, 0);
    Vector x0, x3(3), s0;
    Matrix m30(3, 0), m00, m03(0, 3);
    unsigned int rank = 7;
    double cond = 7;
    EXPECT_TRUE(svdSolve(tall, Vector(3, Vector::ZERO), x0, rank, cond, -1));
    EXPECT_EQ(0u, rank);
    EXPECT_EQ(1.0, cond);
    rank = 7;
    cond = 7;
    EXPECT_TRUE(svdSolve(tall, x0, rank, cond, -1));
    EXPECT_EQ(0u, rank);
    EXPECT_EQ(1.0, cond);
    Matrix u33(3, 3, Matrix::IDENTITY);
    EXPECT_TRUE(svd(tall, m30, s0, m00));
    EXPECT_TRUE(fullSvd(tall, u33, s0, m00));
    EXPECT_EQ(values(identity(3)), values(u33));
    EXPECT_TRUE(luSolve(empty, x0, x0));
    EXPECT_TRUE(posDefSolve(empty, x0, x0));
    EXPECT_TRUE(eigenValuesVectors(empty, s0, m00));
    EXPECT_TRUE(posDefDecomp(empty, m00));
    EXPECT_TRUE(posDefInverse(empty, m00));
    rank = 7;
    EXPECT_TRUE(svdInverse(tall, m03, rank, cond, -1.0));
    EXPECT_EQ(7u, rank);
    qrSolve(tall, x3, x0);
    Matrix r00;
    qr(tall, m30, r00);
    lq(m03, m00, m03);
}

TEST(LinearAlgebraTest, SvdSolveLeastSquares)
{
    const Matrix A = sample(6, 3, 0.9);
    const Vector b = vec({1, -2, 0.5, 3, 2, -1});
    Vector x(3);
    unsigned int rank = 0;
    double cond = 0;
    ASSERT_TRUE(svdSolve(A, b, x, rank, cond, -1));
    EXPECT_LT(maxDiff(x, normalSolution(A, b)), kTol);
    EXPECT_EQ(3u, rank);
    Matrix U(6, 3), V(3, 3);
    Vector S(3);
    ASSERT_TRUE(svd(A, U, S, V));
    EXPECT_NEAR(S[0] / S[2], cond, 1e-9 * cond);

    Vector xq(3);
    qrSolve(A, b, xq);
    EXPECT_LT(maxDiff(xq, x), kTol);
}

TEST(LinearAlgebraTest, SvdSolveRankDeficient)
{
    // Equal columns: minimum norm splits the weight; S[last] tiny but not 0.
    const Matrix A = mat(3, 2, {1, 1, 2, 2, 3, 3.0});
    const Vector b = vec({1, 2, 2});
    Vector x(2);
    unsigned int rank = 0;
    double cond = 0;
    ASSERT_TRUE(svdSolve(A, b, x, rank, cond, -1));
    const double t = (1 * 1 + 2 * 2 + 3 * 2) / 14.0;
    EXPECT_LT(maxDiff(x, vec({t / 2, t / 2})), kTol);
    EXPECT_EQ(1u, rank);

    // A zero column gives an exactly zero singular value: cond = -1.
    const Matrix Z = mat(3, 2, {1, 0, 2, 0, 3, 0});
    ASSERT_TRUE(svdSolve(Z, b, x, rank, cond, -1));
    EXPECT_EQ(1u, rank);
    EXPECT_EQ(-1.0, cond);
    EXPECT_LT(maxDiff(x, vec({t, 0})), kTol);
}

TEST(LinearAlgebraTest, SvdSolveHomogeneousGivesUnitNullVector)
{
    // Every row is orthogonal to (1, 2, 2) / 3.
    const Matrix A = mat(4, 3, {2, -1, 0, 2, 0, -1, 0, 1, -1, 4, -1, -1});
    Vector x(3);
    unsigned int rank = 0;
    double cond = 0;
    ASSERT_TRUE(svdSolve(A, x, rank, cond, -1));
    EXPECT_NEAR(1.0, x.length(), kTol);
    EXPECT_NEAR(1.0, std::fabs(x.dot(vec({1, 2, 2})) / 3.0), kTol);
    EXPECT_LT((A * x).length(), kTol);
    EXPECT_EQ(2u, rank);

    const Matrix B = sample(5, 3, 0.4);
    ASSERT_TRUE(svdSolve(B, x, rank, cond, -1));
    EXPECT_EQ(3u, rank);
    Matrix U(5, 3), V(3, 3);
    Vector S(3);
    ASSERT_TRUE(svd(B, U, S, V));
    EXPECT_NEAR(1.0, std::fabs(x.dot(V.getColVector(2))), kTol);
    EXPECT_NEAR(S[0] / S[2], cond, 1e-9 * cond);
}

TEST(LinearAlgebraTest, SingularValuesThreshold)
{
    unsigned int rank = 0;
    double cond = 0;
    Vector s = vec({4, 2, 1e-20});
    singularValuesThreshold(s, rank, cond, -1.0);
    EXPECT_EQ((std::vector<double>{4, 2, 0}), values(s));
    EXPECT_EQ(2u, rank);
    EXPECT_EQ(-1.0, cond);

    s = vec({4, 2, 1});
    singularValuesThreshold(s, rank, cond, 0.25);  // at the threshold: cut
    EXPECT_EQ((std::vector<double>{4, 2, 0}), values(s));
    EXPECT_EQ(2u, rank);

    s = vec({4, 2, 1});
    singularValuesThreshold(s, rank, cond, 0u);
    EXPECT_EQ((std::vector<double>{4, 2, 1}), values(s));
    EXPECT_EQ(3u, rank);
    EXPECT_EQ(4.0, cond);
    singularValuesThreshold(s, rank, cond, 2u);
    EXPECT_EQ((std::vector<double>{4, 0, 0}), values(s));
    EXPECT_EQ(1u, rank);
    EXPECT_EQ(-1.0, cond);

    Vector empty;
    singularValuesThreshold(empty, rank, cond, -1.0);
    EXPECT_EQ(0u, rank);
    EXPECT_EQ(1.0, cond);
    rank = 5;
    singularValuesThreshold(empty, rank, cond, 0u);
    EXPECT_EQ(0u, rank);
    EXPECT_EQ(1.0, cond);
}

TEST(LinearAlgebraTest, QrAndLqFactorisations)
{
    for (const Matrix& A : {sample(5, 3, 0.3), sample(3, 5, 0.8)}) {
        const int m = A.getRow(), n = A.getCol(), k = std::min(m, n);
        Matrix Q(m, k), R(k, n);
        qr(A, Q, R);
        EXPECT_LT(maxDiff(Q * R, A), kTol);
        EXPECT_LT(maxDiff(Q.transpose() * Q, identity(k)), kTol);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < i; ++j) EXPECT_EQ(0.0, R.at(i, j));

        Matrix L(m, k), P(k, n);
        lq(A, L, P);
        EXPECT_LT(maxDiff(L * P, A), kTol);
        EXPECT_LT(maxDiff(P * P.transpose(), identity(k)), kTol);
        for (int i = 0; i < m; ++i)
            for (int j = i + 1; j < k; ++j) EXPECT_EQ(0.0, L.at(i, j));
    }
}

TEST(LinearAlgebraTest, LuSolve)
{
    const Matrix A = mat(3, 3, {0, 2, 1, 1, 1, 0, 3, 0, 1});  // needs a pivot swap
    const Vector x0 = vec({1, -2, 3});
    Vector x(3);
    ASSERT_TRUE(luSolve(A, A * x0, x));
    EXPECT_LT(maxDiff(x, x0), kTol);

    Vector y = vec({5, 5});
    EXPECT_FALSE(luSolve(mat(2, 2, {1, 2, 2, 4}), vec({1, 1}), y));
    EXPECT_EQ((std::vector<double>{0, 0}), values(y));
}

TEST(LinearAlgebraTest, EigenDecompositionOfUpperTriangle)
{
    // Lower triangle is ignored: only the upper one is read.
    const Matrix A = mat(3, 3, {2, 1, 0, 99, 2, 0, -7, 42, 5});
    const Matrix sym = mat(3, 3, {2, 1, 0, 1, 2, 0, 0, 0, 5});
    Vector w(3);
    Matrix E(3, 3);
    ASSERT_TRUE(eigenValuesVectors(A, w, E));
    EXPECT_LT(maxDiff(w, vec({1, 3, 5})), kTol);
    EXPECT_LT(maxDiff(E.transpose() * E, identity(3)), kTol);
    for (int j = 0; j < 3; ++j)
        EXPECT_LT((sym * E.getColVector(j) - w[j] * E.getColVector(j)).length(), kTol);
    EXPECT_NEAR(1.0, std::fabs(E.at(2, 2)), kTol);

    const Matrix B = sample(6, 6, 0.5);
    const Matrix C = B + B.transpose();
    Vector wc(6);
    Matrix Ec(6, 6);
    ASSERT_TRUE(eigenValuesVectors(C, wc, Ec));
    for (int j = 1; j < 6; ++j) EXPECT_LE(wc[j - 1], wc[j]);
    EXPECT_LT(maxDiff(Ec * diag(wc) * Ec.transpose(), C), kTol);
}

TEST(LinearAlgebraTest, CholeskyFamily)
{
    Matrix U(2, 2);
    ASSERT_TRUE(posDefDecomp(mat(2, 2, {4, 2, 2, 5}), U));
    EXPECT_EQ((std::vector<double>{2, 1, 0, 2}), values(U));

    const Matrix B = sample(4, 4, 0.6);
    const Matrix spd = B.transpose() * B + identity(4);
    Matrix upperOnly(spd);
    for (int i = 1; i < 4; ++i)
        for (int j = 0; j < i; ++j) upperOnly.at(i, j) = -100.0;  // never read

    Matrix U4(4, 4);
    ASSERT_TRUE(posDefDecomp(upperOnly, U4));
    EXPECT_LT(maxDiff(U4.transpose() * U4, spd), kTol);
    for (int i = 1; i < 4; ++i)
        for (int j = 0; j < i; ++j) EXPECT_EQ(0.0, U4.at(i, j));

    Matrix inv(4, 4);
    ASSERT_TRUE(posDefInverse(upperOnly, inv));
    EXPECT_LT(maxDiff(spd * inv, identity(4)), kTol);
    EXPECT_EQ(values(inv), values(inv.transpose()));

    const Vector x0 = vec({1, 2, -1, 0.5});
    Vector x(4);
    ASSERT_TRUE(posDefSolve(upperOnly, spd * x0, x));
    EXPECT_LT(maxDiff(x, x0), kTol);

    const Matrix notPd = mat(2, 2, {1, 2, 2, 1});
    Matrix u2(2, 2, Matrix::IDENTITY), i2(2, 2, Matrix::IDENTITY);
    Vector x2 = vec({3, 3});
    EXPECT_FALSE(posDefDecomp(notPd, u2));
    EXPECT_FALSE(posDefInverse(notPd, i2));
    EXPECT_FALSE(posDefSolve(notPd, vec({1, 1}), x2));
    EXPECT_EQ(std::vector<double>(4, 0.0), values(u2));
    EXPECT_EQ(std::vector<double>(4, 0.0), values(i2));
    EXPECT_EQ(std::vector<double>(2, 0.0), values(x2));
}

// The Penrose conditions characterise the pseudo-inverse.
TEST(LinearAlgebraTest, SvdInverseIsPseudoInverse)
{
    Matrix deficient = sample(5, 3, 0.2);
    deficient.setColVector(2, deficient.getColVector(0) + 2.0 * deficient.getColVector(1));
    for (const Matrix& A : {sample(5, 3, 0.2), sample(3, 5, 0.2), deficient}) {
        Matrix P(A.getCol(), A.getRow());
        unsigned int rank = 0;
        double cond = 0;
        ASSERT_TRUE(svdInverse(A, P, rank, cond, 1e-10));
        EXPECT_LT(maxDiff(A * P * A, A), 1e-10);
        EXPECT_LT(maxDiff(P * A * P, P), 1e-10);
        EXPECT_LT(maxDiff((A * P).transpose(), A * P), 1e-10);
        EXPECT_LT(maxDiff((P * A).transpose(), P * A), 1e-10);
    }
    Matrix P(3, 5);
    unsigned int rank = 0;
    double cond = 0;
    ASSERT_TRUE(svdInverse(deficient, P, rank, cond, 1e-10));
    EXPECT_EQ(2u, rank);
    EXPECT_EQ(-1.0, cond);

    // The count variant with the last value cut matches the ratio variant.
    Matrix Pc(3, 5);
    ASSERT_TRUE(svdInverse(deficient, Pc, rank, cond, 1u));
    EXPECT_EQ(2u, rank);
    EXPECT_LT(maxDiff(Pc, P), 1e-10);

    // From a decomposition.
    const Matrix A = sample(5, 3, 0.2);
    Matrix U(5, 3), V(3, 3), Pd(3, 5), Pa(3, 5);
    Vector S(3);
    ASSERT_TRUE(svd(A, U, S, V));
    svdInverse(U, S, V, Pd);
    ASSERT_TRUE(svdInverse(A, Pa, rank, cond, -1.0));
    EXPECT_LT(maxDiff(Pd, Pa), kTol);
    EXPECT_LT(maxDiff(Pd * A, identity(3)), kTol);
}

TEST(LinearAlgebraTest, SvdCovarianceIsInverseNormalMatrix)
{
    const Matrix J = sample(6, 3, 1.1);
    Matrix U(6, 3), V(3, 3), Cov(3, 3);
    Vector S(3);
    ASSERT_TRUE(svd(J, U, S, V));
    svdCovariance(S, V, Cov);
    EXPECT_LT(maxDiff(Cov * (J.transpose() * J), identity(3)), 1e-10);
    EXPECT_EQ(values(Cov), values(Cov.transpose()));

    // A zero value carries no weight.
    svdCovariance(vec({2, 0}), identity(2), Cov = Matrix(2, 2));
    EXPECT_EQ((std::vector<double>{0.25, 0, 0, 0}), values(Cov));
}
