/*
 * Verifies the conversions between four ways of writing a rotation: Euler angles, 3x3 matrix,
 * rotation vector and quaternion, plus an azimuth, elevation and roll form. Expected values come
 * from independent sources, namely closed forms, products of elementary rotations, a power series
 * and finite differences. Random cases come from Draw objects constructed with fixed numbers.
 * Further tests cover the storage that copies share until one of them is written, and the
 * exceptions raised for arguments of the wrong size. Matrices are written row by row in the
 * literals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/Quatern.h"
#include "library/processing/math/VectorR.h"
#include "library/processing/math/tests/GeometryTestSupport.h"

using geomtest::Draw;
using geomtest::kPi;
using geomtest::mat;
using geomtest::maxAbsDiff;
using geomtest::raisesMathError;
using geomtest::vec;

namespace {

// exp([r]x) by its power series: an oracle independent of Rodrigues' formula.
Matrix expSkew(const Vector& r)
{
    // The skew-symmetric matrix of r, for which k * v equals the cross product of r and v.
    const Matrix k = mat(3, 3, {0, -r[2], r[1], r[2], 0, -r[0], -r[1], r[0], 0});
    Matrix sum(3, 3, Matrix::IDENTITY);
    Matrix term(3, 3, Matrix::IDENTITY);
    // At step n, term holds k^n / n!. The largest angle used with this helper is 2 pi, for which
    // the first omitted term, n = 40, is about 1e-16.
    for (int n = 1; n < 40; ++n) {
        term = term * k;
        term *= 1.0 / n;
        sum += term;
    }
    return sum;
}

// Shorthand for the matrix of the angles e, in the order Z, Y, X.
Matrix rotationOf(const Vector& e)
{
    Matrix m(3, 3, Matrix::ZERO);
    eulerToMatrix(e, m);
    return m;
}

}  // namespace

TEST(EulerTest, MatrixIsRzRyRx)
{
    // A quarter turn in slot 0 rotates about Z and sends the x axis to y; the next check puts the
    // same angle in slot 2, which turns about X.
    EXPECT_LT(maxAbsDiff(rotationOf(vec({kPi / 2, 0, 0})), mat(3, 3, {0, -1, 0, 1, 0, 0, 0, 0, 1})),
              1e-15);
    EXPECT_LT(maxAbsDiff(rotationOf(vec({0, 0, kPi / 2})), mat(3, 3, {1, 0, 0, 0, 0, -1, 0, 1, 0})),
              1e-15);
    Draw draw(1);
    for (int k = 0; k < 20; ++k) {
        // The range goes past pi on purpose, since the matrix is defined for angles of any size.
        const Vector e = vec({draw(-4, 4), draw(-4, 4), draw(-4, 4)});
        const Matrix expected = geomtest::rotZ(e[0]) * geomtest::rotY(e[1]) * geomtest::rotX(e[2]);
        EXPECT_LT(maxAbsDiff(rotationOf(e), expected), 1e-15);
    }
}

TEST(EulerTest, BlockOfLargerMatrixOnlyIsWritten)
{
    Matrix m(4, 4, Matrix::ZERO);
    // Distinct values make an unwanted write visible: m[1][3], for example, must still be 107
    // afterwards.
    for (int i = 0; i < 16; ++i) m.data()[i] = 100 + i;
    eulerToMatrix(vec({0.1, 0.2, 0.3}), m);
    const Matrix r = rotationOf(vec({0.1, 0.2, 0.3}));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], i < 3 && j < 3 ? r[i][j] : 100 + 4 * i + j);
    // One component longer than needed, so that the extra slot shows whether matrixToEuler() stays
    // within the first three.
    Vector e(4, Vector::ZERO);
    e[3] = 7;
    matrixToEuler(m, e);
    EXPECT_LT(maxAbsDiff(e(0, 3), vec({0.1, 0.2, 0.3})), 1e-15);
    EXPECT_EQ(7, e[3]);
}

TEST(EulerTest, MatrixToEulerRoundTripInRange)
{
    Draw draw(2);
    for (int k = 0; k < 200; ++k) {
        // Within these ranges a rotation has one set of angles apart from the limits, so the
        // original values can be expected back and not merely an equivalent set.
        const Vector e = vec({draw(-kPi, kPi), draw(-kPi / 2, kPi / 2), draw(-kPi, kPi)});
        Vector back(3);
        matrixToEuler(rotationOf(e), back);
        EXPECT_LT(maxAbsDiff(back, e), 1e-12) << k;
    }
}

TEST(EulerTest, MatrixToEulerAtGimbalLock)
{
    Vector e(3);
    // A quarter turn about Y. Here the first and third angles turn about the same axis, and the
    // conversion settles the ambiguity by setting the first to 0.
    matrixToEuler(mat(3, 3, {0, 0, 1, 0, 1, 0, -1, 0, 0}), e);
    EXPECT_LT(maxAbsDiff(e, vec({0, kPi / 2, 0})), 1e-15);
    // Exact zeros in m00 and m10 at tangage -90 degrees with a lacet of 0.7:
    // the angles reproduce the matrix.
    const double c = std::cos(0.7), s = std::sin(0.7);
    // Written out by hand because the cosine of a rounded pi / 2 is a tiny non-zero number, so
    // rotationOf() would not give exact zeros.
    const Matrix m = mat(3, 3, {0, -s, -c, 0, c, -s, 1, 0, 0});
    matrixToEuler(m, e);
    EXPECT_DOUBLE_EQ(-kPi / 2, e[1]);
    EXPECT_EQ(0.0, e[0]);
    // Comparing matrices checks the rotation itself, whichever angles were chosen to describe it.
    EXPECT_LT(maxAbsDiff(rotationOf(e), m), 1e-15);
}

TEST(EulerTest, RotationDerivativeMatchesFiniteDifferences)
{
    Draw draw(3);
    const double h = 1e-6;
    for (int k = 0; k < 10; ++k) {
        const Vector e = vec({draw(-3, 3), draw(-1.5, 1.5), draw(-3, 3)});
        const Vector p = vec({draw(-5, 5), draw(-5, 5), draw(-5, 5)});
        Matrix J(3, 3);
        // Column j of J is the derivative of the rotated point with respect to angle j, with p
        // held fixed.
        dRotdEuler(e, p, J);
        for (int j = 0; j < 3; ++j) {
            // Fresh copies for each column keep e unchanged, so one angle is perturbed at a time.
            Vector ep = e, em = e;
            ep[j] += h;
            em[j] -= h;
            // A central difference has an error of order h^2, about 1e-12 here. Rounding divided
            // by 2 h adds roughly 1e-9, still well inside the tolerance of 1e-7.
            const Vector d = (rotationOf(ep) * p - rotationOf(em) * p) / (2 * h);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(d[i], J[i][j], 1e-7) << "row " << i << " col " << j;
        }
    }
}

TEST(EulerTest, InverseAnglesDerivativeMatchesFiniteDifferences)
{
    // Maps the angles of a rotation to the angles of its inverse, using the transpose as the
    // inverse.
    const auto inverseAngles = [](const Vector& e) {
        Vector out(3);
        matrixToEuler(rotationOf(e).transpose(), out);
        return out;
    };
    Draw draw(4);
    const double h = 1e-6;
    for (int k = 0; k < 10; ++k) {
        // Limiting the angles to 1 radian avoids gimbal lock in the inverse: with all three at 1,
        // the element that gives its middle angle is about 0.954, short of the critical value 1.
        // It also avoids jumps between -pi and pi, which would spoil the differences.
        const Vector e = vec({draw(-1, 1), draw(-1, 1), draw(-1, 1)});
        Matrix J(3, 3);
        dEulerRotInvdEulerRot(e, J);
        for (int j = 0; j < 3; ++j) {
            Vector ep = e, em = e;
            ep[j] += h;
            em[j] -= h;
            const Vector d = (inverseAngles(ep) - inverseAngles(em)) / (2 * h);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(d[i], J[i][j], 1e-7) << "row " << i << " col " << j;
        }
    }
}

TEST(EulerTest, AccessorsAndConstruction)
{
    Euler e(0.1, 0.2, 0.3);
    EXPECT_EQ(0.1, e.getRoulis());
    EXPECT_EQ(0.2, e.getTangage());
    EXPECT_EQ(0.3, e.getLacet());
    const Euler copy = e;
    e.setLacet(-1);
    EXPECT_EQ(-1, e.getLacet());
    // The copy keeps 0.3 because writing to e separates the storage they shared.
    EXPECT_EQ(0.3, copy.getLacet());
    EXPECT_EQ(0.0, Euler().length());

    const Vector v = vec({1, 2, 3});
    const Euler shared(v);
    // Building from a Vector does not copy the components; both objects point to the same storage.
    EXPECT_EQ(v.data(), shared.data());
    EXPECT_TRUE(raisesMathError([] { Euler bad(Vector(4)); }, "Bad vector dimension"));
    // The extra parentheses keep this from being parsed as the declaration of a function named
    // bad.
    EXPECT_TRUE(raisesMathError([] { Euler bad((Vector())); }, "Bad vector dimension"));

    // Resized through the inherited operations: accessors raise, never read
    // outside the storage.
    Euler resized;
    resized.initVector(nullptr, 0);
    EXPECT_TRUE(raisesMathError([&] { resized.getRoulis(); }, "Bad vector dimension"));
    EXPECT_TRUE(raisesMathError([&] { resized.setLacet(1); }, "Bad vector dimension"));
}

TEST(VectorRTest, RodriguesMatchesMatrixExponential)
{
    Draw draw(5);
    for (int k = 0; k < 30; ++k) {
        // The direction of r is the axis and its length the angle, which can reach 2 sqrt(3) =
        // 3.46 here, beyond a half turn.
        const Vector r = vec({draw(-2, 2), draw(-2, 2), draw(-2, 2)});
        Matrix m(3, 3);
        vectToMatrix(r, m);
        EXPECT_LT(maxAbsDiff(m, expSkew(r)), 1e-13);
    }
}

TEST(VectorRTest, ZeroVectorGivesIdentityOverPreviousRotation)
{
    Matrix m = rotationOf(vec({0.3, 0.2, 0.1}));
    // A zero vector has no axis to normalise. The output must still be written in full, so m
    // starts as another rotation.
    vectToMatrix(Vector(3), m);
    EXPECT_EQ(Matrix(3, 3, Matrix::IDENTITY), m);
}

TEST(VectorRTest, MatrixToVectClosedForms)
{
    // The nines make sure the zero result is really written.
    Vector r = vec({9, 9, 9});
    matrixToVect(Matrix(3, 3, Matrix::IDENTITY), r);
    EXPECT_EQ(vec({0, 0, 0}), r);
    struct Case {
        Matrix m;
        Vector r;
    };
    // Half turns: the sign rule makes the dominant component negative.
    const Case cases[] = {
        {mat(3, 3, {1, 0, 0, 0, -1, 0, 0, 0, -1}), vec({-kPi, 0, 0})},
        {mat(3, 3, {-1, 0, 0, 0, 1, 0, 0, 0, -1}), vec({0, -kPi, 0})},
        {mat(3, 3, {-1, 0, 0, 0, -1, 0, 0, 0, 1}), vec({0, 0, -kPi})},
    };
    for (const auto& c : cases) {
        matrixToVect(c.m, r);
        EXPECT_LT(maxAbsDiff(r, c.r), 1e-15);
    }
}

TEST(VectorRTest, RoundTripAcrossThresholds)
{
    // Angles on both sides of pi/185 and 3 pi/4, and up to just below pi.
    const double angles[] = {1e-12,
                             1e-6,
                             kPi / 185 * 0.99,
                             kPi / 185 * 1.01,
                             1.0,
                             3 * kPi / 4 * 0.999,
                             3 * kPi / 4 * 1.001,
                             3.0,
                             kPi - 1e-6};
    Draw draw(6);
    for (double theta : angles) {
        for (int k = 0; k < 10; ++k) {
            Vector axis = vec({draw(-1, 1), draw(-1, 1), draw(-1, 1)});
            // Normalised so that theta alone sets the length of r.
            axis /= axis.length();
            const Vector r = theta * axis;
            Matrix m(3, 3);
            vectToMatrix(r, m);
            Vector back(3);
            matrixToVect(m, back);
            // Near pi the axis is only known to about 1e-16 / (pi - theta).
            const double tol = theta > 3.1 ? 1e-9 : 1e-13;
            EXPECT_LT(maxAbsDiff(back, r), tol) << theta;
        }
    }
}

TEST(VectorRTest, ModuleAndAxis)
{
    const VectorR r(0, 0, -2);
    // The module is a length and stays positive; the sign goes into the axis.
    EXPECT_EQ(2.0, r.getModule());
    EXPECT_EQ(vec({0, 0, -1}), r.getVector());
    // The zero rotation returns a zero axis, not the result of a division by zero.
    EXPECT_EQ(vec({0, 0, 0}), VectorR().getVector());
    EXPECT_TRUE(raisesMathError([] { VectorR bad(Vector(2)); }, "Bad vector dimension"));
}

TEST(QuaternionTest, AngleAxisClosedForms)
{
    Vector q(4);
    vectToQuat(kPi / 2, vec({0, 0, 1}), q);
    // The scalar part comes first: cos(45 degrees), then sin(45 degrees) times the axis.
    EXPECT_LT(maxAbsDiff(q, vec({std::sqrt(0.5), 0, 0, std::sqrt(0.5)})), 1e-15);

    double angle = -1;
    Vector axis(3);
    quatToVect(vec({1, 0, 0, 0}), angle, axis);
    EXPECT_EQ(0.0, angle);
    // With a zero angle the axis is arbitrary, and the conversion settles on y, a unit vector.
    EXPECT_EQ(vec({0, 1, 0}), axis);
    quatToVect(vec({0, 0, 0, 1}), angle, axis);
    EXPECT_DOUBLE_EQ(kPi, angle);
    EXPECT_EQ(vec({0, 0, 1}), axis);
}

TEST(QuaternionTest, MatrixOfScaledAndZeroQuaternions)
{
    const Matrix identity(3, 3, Matrix::IDENTITY);
    Matrix m(3, 3);
    quatToMatrix(Quaternion(), m);
    EXPECT_EQ(identity, m);
    // A length of 2 must not scale the matrix, so the conversion has to allow for the norm of q.
    quatToMatrix(vec({2, 0, 0, 0}), m);
    EXPECT_EQ(identity, m);
    // Any non-zero multiple denotes the same rotation as the angle-axis form.
    Draw draw(7);
    for (int k = 0; k < 20; ++k) {
        Vector axis = vec({draw(-1, 1), draw(-1, 1), draw(-1, 1)});
        axis /= axis.length();
        const double theta = draw(0, 2 * kPi);
        Vector q(4);
        vectToQuat(theta, axis, q);
        quatToMatrix(draw(0.1, 10) * q, m);
        EXPECT_LT(maxAbsDiff(m, expSkew(theta * axis)), 1e-13);
    }
}

TEST(QuaternionTest, MatrixToQuatClosedForms)
{
    struct Case {
        Matrix m;
        Vector q;
    };
    // The half turns have trace -1 and so a scalar part of 0. Dividing by that part would fail,
    // which forces the conversion to start from another component.
    const Case cases[] = {
        {Matrix(3, 3, Matrix::IDENTITY), vec({1, 0, 0, 0})},
        {mat(3, 3, {-1, 0, 0, 0, -1, 0, 0, 0, 1}), vec({0, 0, 0, 1})},
        {mat(3, 3, {1, 0, 0, 0, -1, 0, 0, 0, -1}), vec({0, 1, 0, 0})},
        {mat(3, 3, {-1, 0, 0, 0, 1, 0, 0, 0, -1}), vec({0, 0, 1, 0})},
    };
    for (const auto& c : cases) {
        Vector q(4);
        matrixToQuat(c.m, q);
        EXPECT_EQ(c.q, q);
    }
}

TEST(QuaternionTest, MatrixRoundTripOverAllCases)
{
    // Rotations near the identity and near half turns about each axis reach
    // every branch of the conversion.
    Draw draw(8);
    for (int k = 0; k < 400; ++k) {
        Vector q = vec({draw(-1, 1), draw(-1, 1), draw(-1, 1), draw(-1, 1)});
        // Makes one component dominate in turn, 100 rounds for each of the four.
        q[k % 4] *= 20;
        q /= q.length();
        Matrix m(3, 3);
        quatToMatrix(q, m);
        Vector back(4);
        matrixToQuat(m, back);
        // The component taken from the square root is positive: compare up
        // to the sign.
        const double sign = back.dot(q) < 0 ? -1 : 1;
        EXPECT_LT(maxAbsDiff(sign * back, q), 1e-14) << k;
    }
}

TEST(QuaternionTest, ConstructorsFromOtherForms)
{
    EXPECT_EQ(vec({1, 0, 0, 0}), Quaternion(VectorR()));
    EXPECT_EQ(vec({1, 0, 0, 0}), Quaternion(Euler()));
    const VectorR r(0.3, -0.2, 0.5);
    const Quaternion q(r);
    Vector expected(4);
    vectToQuat(r.getModule(), r.getVector(), expected);
    EXPECT_LT(maxAbsDiff(q, expected), 1e-16);
    const Quaternion fromEuler(Euler(0.3, -0.2, 0.5));
    // Compared as matrices, which removes the question of the quaternion's sign.
    EXPECT_LT(maxAbsDiff(MatrixR(fromEuler), MatrixR(Euler(0.3, -0.2, 0.5))), 1e-15);
    EXPECT_TRUE(raisesMathError([] { Quaternion bad(Vector(3)); }, "Bad vector dimension"));
}

TEST(RotationFormsTest, EveryFormDenotesTheSameRotation)
{
    Draw draw(9);
    for (int k = 0; k < 50; ++k) {
        // The same ranges as in the Euler round trip, because several checks below expect the
        // original angles back.
        const Euler e(draw(-kPi, kPi), draw(-kPi / 2, kPi / 2), draw(-kPi, kPi));
        const MatrixR m(e);
        EXPECT_LT(maxAbsDiff(MatrixR(m.getQuaternion()), m), 1e-14);
        EXPECT_LT(maxAbsDiff(MatrixR(m.getVectorR()), m), 1e-12);
        EXPECT_LT(maxAbsDiff(m.getEuler(), e), 1e-12);
        EXPECT_LT(maxAbsDiff(Euler(VectorR(e)), e), 1e-12);
        EXPECT_LT(maxAbsDiff(Euler(Quaternion(e)), e), 1e-12);
        EXPECT_LT(maxAbsDiff(MatrixR(VectorR(Quaternion(e))), m), 1e-12);
    }
}

TEST(MatrixRTest, ConstructionAndAssignment)
{
    EXPECT_EQ(Matrix(3, 3, Matrix::IDENTITY), MatrixR());
    const double p[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine consecutive values fill the matrix row by row, and they are accepted although they do
    // not form a rotation.
    EXPECT_EQ(Matrix(p, 3, 3), MatrixR(p));
    const Matrix m3 = rotationOf(vec({0.1, 0.2, 0.3}));
    const MatrixR shared(m3);
    EXPECT_EQ(m3.data(), shared.data());
    EXPECT_TRUE(raisesMathError([] { MatrixR bad(Matrix(4, 4)); }, "Bad matrix dimesions"));
    MatrixR r;
    EXPECT_TRUE(raisesMathError([&] { r = Matrix(3, 4); }, "Bad matrix dimesions"));
    // The refused assignment leaves the previous value in place.
    EXPECT_EQ(Matrix(3, 3, Matrix::IDENTITY), r);
    r = m3;
    // Assignment shares storage as well. The cast reads r through a const reference, like the
    // const m3 it is compared with.
    EXPECT_EQ(m3.data(), static_cast<const MatrixR&>(r).data());
    r = Euler(0.1, 0.2, 0.3);
    EXPECT_EQ(m3, r);
    r.init(VectorR());
    EXPECT_EQ(Matrix(3, 3, Matrix::IDENTITY), r);
}

TEST(MatrixRTest, InverseIsTranspose)
{
    const MatrixR r(Euler(0.4, -0.3, 1.2));
    // Shares its storage with r at first, so the in-place inversion must not reach r.
    MatrixR inv = r;
    inv.invert();
    EXPECT_EQ(r.transpose(), inv);
    EXPECT_EQ(rotationOf(vec({0.4, -0.3, 1.2})), r);  // the copy was unshared
    EXPECT_LT(maxAbsDiff(r * r.inverse(), Matrix(3, 3, Matrix::IDENTITY)), 1e-15);
    // Through a Matrix reference the rotation's own inversion is taken, so a
    // rotation of a non-orthogonal matrix is transposed, not LU-inverted.
    MatrixR notRotation(mat(3, 3, {1, 2, 0, 0, 1, 0, 0, 0, 1}));
    const Matrix& asMatrix = notRotation;
    EXPECT_EQ(notRotation.transpose(), asMatrix.inverse());
    static_cast<Matrix&>(notRotation).invert();
    EXPECT_EQ(mat(3, 3, {1, 0, 0, 2, 1, 0, 0, 0, 1}), notRotation);
}

TEST(AzElRoTest, MatrixIsRzRxRz)
{
    Draw draw(10);
    for (int k = 0; k < 50; ++k) {
        // The intervals for the first and last angle start at -pi / 2 and not at -pi, matching the
        // interval in which matrixToAzElRo() returns them.
        const Vector a = vec(
            {draw(-kPi / 2, 3 * kPi / 2), draw(-kPi / 2, kPi / 2), draw(-kPi / 2, 3 * kPi / 2)});
        Matrix m(3, 3);
        azElRoToMatrix(a, m);
        const Matrix expected =
            geomtest::rotZ(a[0]) * geomtest::rotX(a[1] + kPi / 2) * geomtest::rotZ(a[2]);
        EXPECT_LT(maxAbsDiff(m, expected), 1e-15);
        // The last rotation about Z leaves the z axis alone, so this column depends on the first
        // two angles only. With both at 0 it is (0, -1, 0).
        EXPECT_LT(
            maxAbsDiff(m.getColVector(2), vec({std::sin(a[0]) * std::cos(a[1]),
                                               -std::cos(a[0]) * std::cos(a[1]), -std::sin(a[1])})),
            1e-15);
        Vector back(3);
        matrixToAzElRo(m, back);
        EXPECT_LT(maxAbsDiff(back, a), 1e-7) << k;
    }
}

TEST(RotationMisuseTest, UndersizedArgumentsRaise)
{
    Matrix m3(3, 3), m2(2, 3), j23(2, 3);
    Vector v2(2), v3(3), v4(4);
    double angle = 0;
    // One argument per entry is too small and the others are large enough, so the message shows
    // which one was rejected. The lambdas capture by reference and run in the loop below, while
    // the locals are still alive.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { eulerToMatrix(v2, m3); }, "Bad vector dimension"},
        {[&] { eulerToMatrix(v3, m2); }, "Bad matrix dimesions"},
        {[&] { matrixToEuler(m3, v2); }, "Bad vector dimension"},
        {[&] { matrixToEuler(Matrix(), v3); }, "Bad matrix dimesions"},
        {[&] { vectToMatrix(v2, m3); }, "Bad vector dimension"},
        {[&] { matrixToVect(m2, v3); }, "Bad matrix dimesions"},
        {[&] { quatToMatrix(v3, m3); }, "Bad vector dimension"},
        {[&] { matrixToQuat(m3, v3); }, "Bad vector dimension"},
        {[&] { vectToQuat(1, v2, v4); }, "Bad vector dimension"},
        {[&] { quatToVect(v4, angle, v2); }, "Bad vector dimension"},
        {[&] { azElRoToMatrix(v2, m3); }, "Bad vector dimension"},
        {[&] { matrixToAzElRo(m2, v3); }, "Bad matrix dimesions"},
        {[&] { dRotdEuler(v3, v2, m3); }, "Bad vector dimension"},
        {[&] { dRotdEuler(v3, v3, j23); }, "Bad matrix dimesions"},
        {[&] { dEulerRotInvdEulerRot(Vector(), m3); }, "Bad vector dimension"},
    };
    for (const auto& c : cases) EXPECT_TRUE(raisesMathError(c.first, c.second)) << c.second;
}
