/*
 * Checks rigid 4 x 4 transforms: building them from several rotation forms, reading the blocks
 * back, composing, inverting, and the init overloads that fit a frame to points. Seeded draws
 * supply most inputs, and results are compared with literals or with a second way of computing the
 * same quantity, such as a matrix product, an SVD fit or sums over the points. In the fits a is
 * mapped onto b, the scale is returned, and the transform itself keeps a pure rotation block.
 * Refused calls are followed by checks that the transform kept its old value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/processing/math/Euler.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MatrixTH.h"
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

const Matrix kIdentity4(4, 4, Matrix::IDENTITY);

// The calls stand in a braced list, which C++ evaluates left to right, so x, y and z take
// consecutive draws. A range of 0 gives both bounds as zero, which the noise-free fit cases rely
// on.
Vector randomPoint(Draw& draw, double range)
{
    return vec({draw(-range, range), draw(-range, range), draw(-range, range)});
}

MatrixR randomRotation(Draw& draw)
{
    // These are constructor arguments in parentheses, whose evaluation order the language leaves
    // open. A seed may therefore give other angles under another compiler, and a test must hold
    // for any rotation drawn here.
    return MatrixR(Euler(draw(-kPi, kPi), draw(-kPi / 2, kPi / 2), draw(-kPi, kPi)));
}

// R q + t through the homogeneous 4-vector.
Vector apply(const Matrix& T, const Vector& q)
{
    // The appended 1 brings in the translation column, and (0, 3) drops the fourth component of
    // the product again.
    return (T * vec({q[0], q[1], q[2], 1}))(0, 3);
}

// Least-squares rotation by the SVD of the cross-covariance (Kabsch): an
// oracle independent of the quaternion method.
MatrixR kabsch(const std::vector<Vector>& a, const std::vector<Vector>& b)
{
    // Taking both sets relative to their centroids removes the translation, so that H depends on
    // the rotation and the noise alone.
    Vector ca(3), cb(3);
    for (size_t k = 0; k < a.size(); ++k) {
        ca += a[k];
        cb += b[k];
    }
    ca /= static_cast<double>(a.size());
    cb /= static_cast<double>(a.size());
    Matrix H(3, 3);
    for (size_t k = 0; k < a.size(); ++k) {
        const Vector da = a[k] - ca, db = b[k] - cb;
        // Rows of H belong to a and columns to b. With H = U S V^T the rotation from a to b is
        // then V D U^T; swapping the two would yield its inverse.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) H[i][j] += da[i] * db[j];
    }
    Matrix U(3, 3), V(3, 3);
    Vector S(3);
    EXPECT_TRUE(svd(H, U, S, V));
    Matrix D(3, 3, Matrix::IDENTITY);
    D[2][2] = (V * U.transpose()).determinant3x3() < 0 ? -1 : 1;
    return MatrixR(V * D * U.transpose());
}

}  // namespace

TEST(MatrixTHTest, TranslationAndItsInverse)
{
    EXPECT_EQ(kIdentity4, MatrixTH());
    const MatrixTH t(0, 0, 0, 1, 2, 3);
    EXPECT_EQ(mat(4, 4, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}), t);
    EXPECT_EQ(vec({1, 2, 3}), t.getVectorPos());
    EXPECT_EQ(MatrixTH(0, 0, 0, -1, -2, -3), t.inverse());
    // Sixteen distinct values show that the array is read row by row, and that a last row other
    // than 0 0 0 1 is kept as given.
    const double p[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(Matrix(p, 4, 4), MatrixTH(p));
}

TEST(MatrixTHTest, ConstructionFromEveryRotationForm)
{
    Draw draw(31);
    for (int k = 0; k < 20; ++k) {
        // The middle angle stays within a quarter turn of zero. Beyond that a second triple
        // describes the same rotation, and getEuler could not be expected to return the drawn
        // angles.
        const Euler e(draw(-kPi, kPi), draw(-kPi / 2, kPi / 2), draw(-kPi, kPi));
        // The fourth component, 99, must be ignored: the result equals the one built from three
        // numbers, and the last row stays 0 0 0 1.
        const Vector t = vec({draw(-9, 9), draw(-9, 9), draw(-9, 9), 99});
        const MatrixTH fromEuler(e, t);
        EXPECT_EQ(MatrixTH(e[0], e[1], e[2], t[0], t[1], t[2]), fromEuler);
        EXPECT_LT(maxAbsDiff(MatrixTH(MatrixR(e), t), fromEuler), 1e-15);
        EXPECT_LT(maxAbsDiff(MatrixTH(Quaternion(e), t), fromEuler), 1e-14);
        EXPECT_LT(maxAbsDiff(MatrixTH(VectorR(e), t), fromEuler), 1e-13);
        EXPECT_EQ(vec({0, 0, 0, 1}), fromEuler.getRowVector(3));
        EXPECT_LT(maxAbsDiff(fromEuler.getEuler(), e), 1e-13);
        // Compared as matrices, because a quaternion and its negative stand for the same rotation.
        EXPECT_LT(maxAbsDiff(MatrixR(fromEuler.getQuaternion()), MatrixR(e)), 1e-14);
        EXPECT_LT(maxAbsDiff(MatrixR(fromEuler.getVectorR()), MatrixR(e)), 1e-13);
        EXPECT_LT(maxAbsDiff(fromEuler * fromEuler.inverse(), kIdentity4), 1e-14);
    }
}

TEST(MatrixTHTest, CompositionAppliesRightOperandFirst)
{
    Draw draw(32);
    const MatrixTH a(randomRotation(draw), randomPoint(draw, 5));
    const MatrixTH b(randomRotation(draw), randomPoint(draw, 5));
    const MatrixTH ab(a * b);
    const Vector q = randomPoint(draw, 5);
    EXPECT_LT(maxAbsDiff(apply(ab, q), apply(a, apply(b, q))), 1e-13);
    // The same point computed from the separate blocks, which ties the getters to the layout used
    // by the homogeneous product.
    const Vector viaBlocks = ab.getMatrixRot() * q + ab.getVectorPos();
    EXPECT_LT(maxAbsDiff(viaBlocks, apply(ab, q)), 1e-13);
}

TEST(MatrixTHTest, InvertIsRigidAlsoThroughMatrix)
{
    // A scaled block shows which inversion runs: the rigid one transposes.
    MatrixTH t(mat(4, 4, {2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Copies of a matrix can share storage, so the copy must be shown to keep its values when t is
    // inverted in place.
    const MatrixTH copy = t;
    Matrix& asMatrix = t;
    asMatrix.invert();
    // Transposing keeps the 2 and turns the translation 1 into -(2 * 1) = -2. A general inversion
    // would give 0.5 and -0.5.
    EXPECT_EQ(mat(4, 4, {2, 0, 0, -2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), t);
    EXPECT_EQ(mat(4, 4, {2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), copy);
    const Matrix& constRef = copy;
    EXPECT_EQ(t, constRef.inverse());
}

TEST(MatrixTHTest, InverseIsTheTransposedBlocksBitForBit)
{
    // R^T and -(R^T t) as the matrix and vector products make them, to the
    // bit (a zero translation included: its products sum to +0.0).
    Draw draw(41);
    // Comparing doubles with == cannot tell +0.0 from -0.0, and matrix equality also accepts tiny
    // differences, so the representation itself is compared. memcpy is the well-defined way to
    // read it.
    const auto bits = [](double x) {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    for (int k = 0; k < 40; ++k) {
        const MatrixTH a(randomRotation(draw), k == 0 ? vec({0, 0, 0}) : randomPoint(draw, 500));
        const Matrix rt = a.getMatrixRot().transpose();
        const Vector t = -(rt * a.getVectorPos());
        const MatrixTH inv(a.inverse());
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) EXPECT_EQ(bits(rt[i][j]), bits(inv[i][j])) << k;
            EXPECT_EQ(bits(t[i]), bits(inv[i][3])) << k;
        }
        EXPECT_EQ(vec({0, 0, 0, 1}), inv.getRowVector(3));
        // The in-place form must agree with the copying form; working on a copy leaves a as the
        // reference.
        MatrixTH inPlace(a);
        inPlace.invert();
        EXPECT_EQ(inv, inPlace);
        EXPECT_EQ(MatrixTH(a.inverse()).getMatrixRot(), rt);
    }
}

TEST(MatrixTHTest, BlocksAndShapes)
{
    MatrixTH t;
    const MatrixR r(Euler(0.3, 0.2, 0.1));
    t.setMatrixRot(r);
    // As in the constructor, a fourth component is accepted and dropped.
    t.setVectorPos(vec({4, 5, 6, 7}));
    EXPECT_EQ(r, t.getMatrixRot());
    EXPECT_EQ(vec({4, 5, 6}), t.getVectorPos());
    t.setMatrixRot(VectorR());
    EXPECT_EQ(MatrixR(), t.getMatrixRot());
    t.setMatrixRot(Euler(0.3, 0.2, 0.1));
    EXPECT_EQ(r, t.getMatrixRot());
    EXPECT_EQ(vec({0, 0, 0, 1}), t.getRowVector(3));

    EXPECT_TRUE(raisesMathError([] { MatrixTH bad(Matrix(3, 3)); }, "Bad matrix dimesions"));
    // t is captured by reference, so the position check after these calls shows that the refused
    // assignment and setter threw before writing.
    EXPECT_TRUE(raisesMathError([&] { t = Matrix(3, 4); }, "Bad matrix dimesions"));
    EXPECT_TRUE(raisesMathError([&] { t.setVectorPos(vec({1, 2})); }, "Bad vector dimension"));
    EXPECT_TRUE(raisesMathError([&] { MatrixTH bad(r, Vector(2)); }, "Bad vector dimension"));
    EXPECT_EQ(vec({4, 5, 6}), t.getVectorPos());
    // Resized through the inherited operations: refused, never addressed as 4 x 4.
    MatrixTH resized;
    // initMatrix belongs to the base class and does not enforce 4 x 4, so the three operations
    // below each have to check the shape themselves.
    resized.initMatrix(nullptr, 2, 2);
    EXPECT_TRUE(raisesMathError([&] { resized.getVectorPos(); }, "Bad matrix dimesions"));
    EXPECT_TRUE(raisesMathError([&] { resized.setMatrixRot(r); }, "Bad matrix dimesions"));
    EXPECT_TRUE(raisesMathError([&] { resized.invert(); }, "Bad matrix dimesions"));
}

TEST(MatrixTHTest, FrameFromThreePoints)
{
    // Starts from a frame with non-zero angles and position, so that init has to replace every
    // block.
    MatrixTH t(0.1, 0.2, 0.3, 4, 5, 6);
    // The first point is the origin and the second gives the direction of x; the third only picks
    // the side of y. Its x offset of 1 and the lengths 2 and 5 leave no trace, hence the identity.
    t.init(vec({0, 0, 0}), vec({2, 0, 0}), vec({1, 5, 0}));
    EXPECT_EQ(kIdentity4, t);
    Draw draw(33);
    for (int k = 0; k < 20; ++k) {
        const Vector p0 = randomPoint(draw, 5), p1 = randomPoint(draw, 5),
                     p2 = randomPoint(draw, 5);
        t.init(p0, p1, p2);
        const MatrixR r = t.getMatrixRot();
        EXPECT_LT(maxAbsDiff(r * r.transpose(), Matrix(3, 3, Matrix::IDENTITY)), 1e-14);
        // Orthonormality alone would also accept a mirrored frame; a determinant of +1 rules that
        // out.
        EXPECT_NEAR(1.0, r.determinant3x3(), 1e-14);
        EXPECT_EQ(p0, t.getVectorPos());
        const Matrix inv = t.inverse();
        // In the local frame p1 must lie on the x axis at its distance from p0, and p2 in the xy
        // plane with positive y.
        const Vector l1 = apply(inv, p1), l2 = apply(inv, p2);
        EXPECT_NEAR((p1 - p0).length(), l1[0], 1e-12);
        EXPECT_NEAR(0.0, l1[1], 1e-12);
        EXPECT_NEAR(0.0, l1[2], 1e-12);
        EXPECT_GT(l2[1], 0.0);
        EXPECT_NEAR(0.0, l2[2], 1e-12);
    }
    // Coincident points: non-finite values, no error.
    t.init(vec({1, 1, 1}), vec({1, 1, 1}), vec({0, 3, 0}));
    // The first two points coincide, so the x direction has no length to normalise by. A caller
    // that can meet such points has to test for this itself.
    EXPECT_FALSE(std::isfinite(t[0][0]));
}

TEST(MatrixTHTest, PointPairFitReproducesExactMotion)
{
    Draw draw(34);
    // Four points outside a common plane, at different distances from the origin, leave a single
    // best rotation.
    const std::vector<Vector> a = {vec({0, 0, 0}), vec({1, 0, 0}), vec({0, 2, 0}), vec({0, 0, 3})};
    for (int k = 0; k < 20; ++k) {
        const MatrixR r0 = randomRotation(draw);
        const Vector t0 = randomPoint(draw, 10);
        std::vector<Vector> b, b2;
        for (const Vector& p : a) {
            b.push_back(r0 * p + t0);
            b2.push_back(2.0 * (r0 * p) + t0);
        }
        MatrixTH t;
        // A null selection uses all pairs. The last argument fixes the scale, and 1 is returned.
        EXPECT_DOUBLE_EQ(1.0, t.init(a.data(), b.data(), 4, nullptr, true));
        EXPECT_LT(maxAbsDiff(t.getMatrixRot(), r0), 1e-13);
        EXPECT_LT(maxAbsDiff(t.getVectorPos(), t0), 1e-12);
        EXPECT_EQ(vec({0, 0, 0, 1}), t.getRowVector(3));
        // With a free scale the factor 2 is only returned, not multiplied into the rotation block:
        // the full mapping is s * R * a + t.
        EXPECT_NEAR(2.0, t.init(a.data(), b2.data(), 4, nullptr, false), 1e-13);
        EXPECT_LT(maxAbsDiff(t.getMatrixRot(), r0), 1e-13);
        EXPECT_LT(maxAbsDiff(t.getVectorPos(), t0), 1e-12);
    }
}

TEST(MatrixTHTest, PointPairFitMatchesSvdOracleOnNoisyPoints)
{
    Draw draw(35);
    for (int k = 0; k < 20; ++k) {
        const MatrixR r0 = randomRotation(draw);
        const Vector t0 = randomPoint(draw, 10);
        std::vector<Vector> a, b;
        for (int i = 0; i < 8; ++i) {
            a.push_back(randomPoint(draw, 5));
            b.push_back(r0 * a.back() + t0 + randomPoint(draw, 0.3));
        }
        MatrixTH t;
        const double s = t.init(a.data(), b.data(), 8, nullptr, false);
        // The best rotation does not depend on the scale, so the scale-free oracle applies to a
        // fit with free scale too.
        const MatrixR expected = kabsch(a, b);
        EXPECT_LT(maxAbsDiff(t.getMatrixRot(), expected), 1e-12) << k;
        // Scale: ratio of the spreads about the centroids.
        Vector ca(3), cb(3);
        for (int i = 0; i < 8; ++i) {
            ca += a[i] / 8.0;
            cb += b[i] / 8.0;
        }
        double sa = 0, sb = 0;
        for (int i = 0; i < 8; ++i) {
            sa += (a[i] - ca).dot(a[i] - ca);
            sb += (b[i] - cb).dot(b[i] - cb);
        }
        // The scale needs no rotation: if b spreads twice as far as a, sb / sa is 4 and s is 2.
        EXPECT_NEAR(std::sqrt(sb / sa), s, 1e-14);
        // The translation carries the scaled and rotated centroid of a onto the centroid of b.
        EXPECT_LT(maxAbsDiff(t.getVectorPos(), cb - s * (expected * ca)), 1e-11);
    }
}

TEST(MatrixTHTest, PointPairFitSelection)
{
    Draw draw(36);
    const MatrixR r0 = randomRotation(draw);
    const Vector t0 = randomPoint(draw, 10);
    std::vector<Vector> a, b;
    for (int i = 0; i < 5; ++i) {
        a.push_back(randomPoint(draw, 5));
        b.push_back(r0 * a.back() + t0);
    }
    // The unselected pairs are wrong: only the three selected ones count.
    b[1] = randomPoint(draw, 5);
    b[3] = randomPoint(draw, 5);
    // Pairs 0, 2 and 4 remain, exactly the smallest number the fit accepts.
    const bool use[5] = {true, false, true, false, true};
    MatrixTH t;
    t.init(a.data(), b.data(), 5, use, true);
    EXPECT_LT(maxAbsDiff(t.getMatrixRot(), r0), 1e-12);
    EXPECT_LT(maxAbsDiff(t.getVectorPos(), t0), 1e-11);

    const MatrixTH before(0.1, 0.2, 0.3, 1, 2, 3);
    t = before;
    const bool two[5] = {true, false, false, false, true};
    const char* const tooFew = "Number of matched points must exceed or equal 3";
    // The selected pairs are counted, not n: two out of five are too few. A small or negative n
    // and a null point array end in the same error.
    EXPECT_TRUE(raisesMathError([&] { t.init(a.data(), b.data(), 5, two, true); }, tooFew));
    EXPECT_TRUE(raisesMathError([&] { t.init(a.data(), b.data(), 2, nullptr, true); }, tooFew));
    EXPECT_TRUE(raisesMathError([&] { t.init(a.data(), b.data(), -4, use, true); }, tooFew));
    EXPECT_TRUE(raisesMathError([&] { t.init(nullptr, b.data(), 5, nullptr, true); }, tooFew));
    std::vector<Vector> shortA = a;
    shortA[2] = vec({1, 2});
    EXPECT_TRUE(raisesMathError([&] { t.init(shortA.data(), b.data(), 5, nullptr, true); },
                                "Bad vector dimension"));
    // None of the refused calls changed t, the one with a vector of wrong length included.
    EXPECT_EQ(before, t);
}

// The check's fit (Jacobi rotations) against init's (LAPACK) on the same
// points: equal to rounding, and the very same matrix where the largest
// eigenvalue is not apart (collinear or coincident points).
TEST(MatrixTHTest, PointPairFitForCheckEqualsTheFit)
{
    Draw draw(37);
    struct Case {
        int n;
        double noise;
        bool select, fixedScale;
    };
    const Case cases[] = {{3, 0.0, false, true}, {4, 0.0, false, false}, {8, 0.3, false, true},
                          {8, 0.3, true, true},  {8, 2.0, false, false}, {20, 0.01, true, true}};
    for (const Case& c : cases)
        for (int k = 0; k < 20; ++k) {
            const MatrixR r0 = randomRotation(draw);
            const Vector t0 = randomPoint(draw, 1000);
            std::vector<Vector> a, b;
            // Must hold the largest n in the cases, which is 20; a larger case needs a larger
            // array.
            bool use[20];
            for (int i = 0; i < c.n; ++i) {
                a.push_back(randomPoint(draw, 50));
                b.push_back(r0 * a.back() + t0 + randomPoint(draw, c.noise));
                // Leaves out i = 1, 5, 9 and so on, which keeps 6 of 8 points or 15 of 20.
                use[i] = !c.select || i % 4 != 1;
            }
            const bool* selected = c.select ? use : nullptr;
            MatrixTH fit, check;
            const double s = fit.init(a.data(), b.data(), c.n, selected, c.fixedScale);
            // The scale must match exactly, while the rotations get a tolerance because the two
            // eigenvalue methods round differently.
            EXPECT_EQ(s, check.initForCheck(a.data(), b.data(), c.n, selected, c.fixedScale));
            EXPECT_LT(maxAbsDiff(fit.getMatrixRot(), check.getMatrixRot()), 1e-13)
                << c.n << " " << k;
            EXPECT_LT(maxAbsDiff(fit.getVectorPos(), check.getVectorPos()), 1e-10)
                << c.n << " " << k;
            EXPECT_EQ(vec({0, 0, 0, 1}), check.getRowVector(3));
        }

    const std::vector<Vector> line = {vec({0, 0, 0}), vec({1, 1, 1}), vec({2, 2, 2}),
                                      vec({3, 3, 3})};
    const std::vector<Vector> moved = {vec({5, 0, 0}), vec({5, 1, 1}), vec({5, 2, 2}),
                                       vec({5, 3, 3})};
    const std::vector<Vector> same(4, vec({1, 2, 3}));
    // Any turn about a line, or any rotation at all for coincident points, fits equally well. Two
    // methods could validly pick different ones, so equality here shows that both end in the same
    // choice.
    for (const auto* to : {&moved, &same}) {
        MatrixTH fit, check;
        fit.init(line.data(), to->data(), 4, nullptr, true);
        check.initForCheck(line.data(), to->data(), 4, nullptr, true);
        EXPECT_EQ(fit, check);
    }
    MatrixTH t;
    const bool two[4] = {true, false, false, true};
    EXPECT_TRUE(raisesMathError([&] { t.initForCheck(line.data(), moved.data(), 4, two, true); },
                                "Number of matched points must exceed or equal 3"));
}

TEST(MatrixTHTest, PrincipalAxesFrame)
{
    Draw draw(37);
    std::vector<Vector> p;
    // The widths differ clearly, z then x then y, so the order of the axes is known beforehand.
    // The shift by 5 moves the centroid away from the origin.
    for (int i = 0; i < 40; ++i)
        p.push_back(vec({draw(-1, 1), draw(-0.3, 0.3), draw(-10, 10) + 5}));
    for (int ref : {0, 7, 39}) {
        MatrixTH t;
        Vector sigmas;
        t.init(p.data(), 40, sigmas, ref);
        const MatrixR r = t.getMatrixRot();
        EXPECT_LT(maxAbsDiff(r * r.transpose(), Matrix(3, 3, Matrix::IDENTITY)), 1e-13);
        EXPECT_NEAR(1.0, r.determinant3x3(), 1e-13);
        // Columns of r are the local axes in reference coordinates. Their sign depends on p[ref],
        // hence fabs, and the finite sample tilts them slightly, hence the wide tolerance.
        EXPECT_NEAR(1.0, std::fabs(r[2][0]), 1e-2);  // local x along reference z
        EXPECT_NEAR(1.0, std::fabs(r[0][1]), 1e-2);  // local y along reference x
        // Origin the centroid; spreads are the deviations along the axes, in
        // decreasing order; p[ref] lies on the positive side of x and y.
        Vector m(3);
        for (const Vector& q : p) m += q / 40.0;
        EXPECT_LT(maxAbsDiff(t.getVectorPos(), m), 1e-13);
        // Fatal, because the loop below indexes three elements; init has to size the empty vector.
        ASSERT_EQ(3, sigmas.getSize());
        for (int axis = 0; axis < 3; ++axis) {
            double var = 0;
            for (const Vector& q : p) {
                const double c = (q - m).dot(r.getColVector(axis));
                // The variance divides by the number of points, 40, not by 39.
                var += c * c / 40.0;
            }
            EXPECT_NEAR(std::sqrt(var), sigmas[axis], 1e-12);
        }
        EXPECT_GE(sigmas[0], sigmas[1]);
        EXPECT_GE(sigmas[1], sigmas[2]);
        const Vector local = apply(t.inverse(), p[ref]);
        // p[ref] fixes the signs of x and y, and the determinant of +1 then leaves no choice for
        // z.
        EXPECT_GE(local[0], 0.0);
        EXPECT_GE(local[1], 0.0);
        EXPECT_EQ(vec({0, 0, 0, 1}), t.getRowVector(3));
    }
}

TEST(MatrixTHTest, PrincipalAxesOfFlatSetAndMisuse)
{
    // A planar set: its third spread is zero, not the root of a rounding
    // residue below zero.
    std::vector<Vector> p;
    for (int i = 0; i < 12; ++i)
        p.push_back(vec({std::cos(i * 0.5) * (3 + i), std::sin(i * 0.5) * 0.7 * i, 2.0}));
    MatrixTH t;
    Vector sigmas;
    t.init(p.data(), 12, sigmas, 3);
    EXPECT_TRUE(std::isfinite(sigmas[2]));
    // A spread is the root of a variance, so a residue of 1e-15 shows up as about 3e-8. A bound as
    // tight as 1e-12 would be too strict here.
    EXPECT_NEAR(0.0, sigmas[2], 1e-7);
    EXPECT_NEAR(1.0, std::fabs(t.getMatrixRot()[2][2]), 1e-12);

    // The sevens make it visible that a refused index still leaves the spreads zeroed, although
    // the transform keeps its value.
    sigmas = vec({7, 7, 7});
    const MatrixTH before = t;
    EXPECT_TRUE(raisesMathError([&] { t.init(p.data(), 12, sigmas, 12); }, "Bad index value"));
    EXPECT_EQ(vec({0, 0, 0}), sigmas);
    // Valid indices run from 0 to n - 1, so both 12 and -1 are refused for 12 points. This
    // overload returns no spreads.
    EXPECT_TRUE(raisesMathError([&] { t.init(p.data(), 12, -1); }, "Bad index value"));
    EXPECT_TRUE(raisesMathError([&] { t.init(p.data(), 2, sigmas, 0); },
                                "Vector number must exceed or equal 3"));
    EXPECT_TRUE(
        raisesMathError([&] { t.init(nullptr, 5, 0); }, "Vector number must exceed or equal 3"));
    EXPECT_EQ(before, t);
}
