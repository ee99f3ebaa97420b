/*
 * Checks the dense Matrix class: construction, arithmetic, products, blocks, transposition,
 * determinant, inversion and text output, mostly by reading the elements out as a flat list, row
 * by row. Copies can share storage until one is written, so many tests hold a second object and
 * show that it keeps its values, or that an operation without effect leaves the sharing in place.
 * Invalid shapes and indices must raise a given message, and several tests then check that the
 * target was not altered.
 */
#include "library/processing/math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::mat;
using coretest::raises;
using coretest::shares;
using coretest::values;
using coretest::vec;

namespace {

// Textbook product, summed in increasing k.
Matrix naiveProduct(const Matrix& a, const Matrix& b)
{
    // NO_INIT leaves the elements unset, which is fine because the loops write each one. With an
    // inner size of 0 the sum stays 0.0, so the result is all zeros.
    Matrix r(a.getRow(), b.getCol(), Matrix::NO_INIT);
    for (int i = 0; i < a.getRow(); ++i)
        for (int j = 0; j < b.getCol(); ++j) {
            double s = 0.0;
            for (int k = 0; k < a.getCol(); ++k) s += a.at(i, k) * b.at(k, j);
            r.at(i, j) = s;
        }
    return r;
}

}  // namespace

TEST(MatrixTest, InitValueTypes)
{
    EXPECT_EQ(std::vector<double>(6, 0.0), values(Matrix(2, 3)));
    // On a shape that is not square, ones go to (0, 0) and (1, 1) only; the 3 x 2 case below reads
    // 1 0, 0 1, 0 0.
    EXPECT_EQ((std::vector<double>{1, 0, 0, 0, 1, 0}), values(Matrix(2, 3, Matrix::IDENTITY)));
    EXPECT_EQ((std::vector<double>{1, 0, 0, 1, 0, 0}), values(Matrix(3u, 2u, Matrix::IDENTITY)));
    // Only the size is checked, since the values are unspecified after NO_INIT.
    EXPECT_EQ(12u, Matrix(3, 4, Matrix::NO_INIT).size());
    Matrix m = coretest::sample(3, 3, 0.5);
    EXPECT_EQ(values(Matrix(3, 3, Matrix::IDENTITY)), values(m.setIdentity()));
    EXPECT_TRUE(raises([] { Matrix m(-1, 2); }, "Invalid size value"));
}

TEST(MatrixTest, InitMatrix)
{
    const Matrix src = coretest::sample(2, 3, 1.0);
    Matrix m(1, 1);
    // Takes over the shape as well as the values, but into storage of its own, unlike plain
    // copying.
    m.initMatrix(src);
    EXPECT_FALSE(shares(src, m));
    EXPECT_EQ(2, m.getRow());
    EXPECT_EQ(values(src), values(m));
    const double p[] = {1, 2, 3, 4};
    m.initMatrix(p, 2, 2);
    EXPECT_EQ(2, m.getCol());
    // The array is read row by row, so element (1, 0) of the 2 x 2 matrix is the third value.
    EXPECT_EQ(3.0, m.at(1, 0));
    m.initMatrix(p, 4u, 1u);
    EXPECT_EQ(4, m.getRow());
}

TEST(MatrixTest, ArithmeticAndShortcuts)
{
    const Matrix a = mat(2, 2, {1, 2, 3, 4});
    const Matrix b = mat(2, 2, {5, 6, 7, 8});
    EXPECT_EQ((std::vector<double>{6, 8, 10, 12}), values(a + b));
    EXPECT_EQ((std::vector<double>{-4, -4, -4, -4}), values(a - b));
    EXPECT_EQ((std::vector<double>{-1, -2, -3, -4}), values(-a));
    EXPECT_EQ((std::vector<double>{2, 4, 6, 8}), values(2.0 * a));
    EXPECT_EQ((std::vector<double>{0.5, 1, 1.5, 2}), values(a * 0.5));
    Matrix c(a);
    // Adding b and taking a away again leaves b, and half of b is the expected list. a must keep
    // its values although c began as its copy.
    c += b;
    c -= a;
    c /= 2.0;
    EXPECT_EQ((std::vector<double>{2.5, 3, 3.5, 4}), values(c));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), values(a));

    Matrix d(a);
    // Multiplying by 1 and dividing by 0 both leave the matrix as it is; division by zero neither
    // raises nor yields infinities. The storage still being shared shows that nothing was written.
    d *= 1.0;
    d /= 0.0;
    EXPECT_TRUE(shares(a, d));
    EXPECT_TRUE(raises([&] { d += Matrix(2, 3); }, "Bad matrix dimensions"));
    EXPECT_TRUE(raises([&] { d -= Matrix(3, 2); }, "Bad matrix dimensions"));
    EXPECT_TRUE(raises([&] { (void)(a + Matrix(2, 3)); }, "Bad matrix dimensions"));
    EXPECT_TRUE(raises([&] { (void)(a - Matrix(1, 2)); }, "Bad matrix dimensions"));
    // The refused operations did not separate d from a either: the shapes are checked before
    // storage is detached.
    EXPECT_TRUE(shares(a, d));
}

TEST(MatrixTest, ProductMatchesOrderedSum)
{
    struct Case {
        int rows, inner, cols;
    };
    // The last two cases cover empty sizes: an inner size of 0 gives a 3 x 2 matrix of zeros, and
    // 0 rows give an empty result.
    for (const Case& c : {Case{2, 3, 4}, Case{7, 5, 3}, Case{9, 9, 9}, Case{1, 6, 1}, Case{3, 0, 2},
                          Case{0, 3, 2}}) {
        const Matrix a = coretest::sample(c.rows, c.inner, 0.1);
        const Matrix b = coretest::sample(c.inner, c.cols, 2.3);
        const Matrix p = a * b;
        EXPECT_EQ(c.rows, p.getRow());
        EXPECT_EQ(c.cols, p.getCol());
        // The comparison is exact, so the product has to add its terms in the same order as the
        // naive sum; another order could round differently.
        EXPECT_EQ(values(naiveProduct(a, b)), values(p)) << c.rows << "x" << c.inner;
    }
    EXPECT_TRUE(raises([] { (void)(Matrix(2, 3) * Matrix(2, 3)); }, "Bad matrix dimensions"));
}

TEST(MatrixTest, InPlaceProduct)
{
    const Matrix a = coretest::sample(11, 11, 0.7);
    const Matrix b = coretest::sample(11, 11, -1.1);
    const Matrix expected = naiveProduct(a, b);

    Matrix c(a);
    c *= b;
    EXPECT_EQ(values(expected), values(c));
    // Compared with a newly generated sample, because a copy of a might share its storage and
    // change along with it.
    EXPECT_EQ(values(coretest::sample(11, 11, 0.7)), values(a));

    Matrix sq = coretest::sample(11, 11, 0.7);
    // Both factors are the target itself, so elements must not be overwritten while they are still
    // needed.
    sq *= sq;
    EXPECT_EQ(values(naiveProduct(a, a)), values(sq));

    Matrix shared(a);
    Matrix alias(shared);
    // Comparing object addresses would not reveal this overlap; the product must also be right
    // when only the storage is common.
    shared *= alias;  // distinct objects, same storage
    EXPECT_EQ(values(naiveProduct(a, a)), values(shared));

    Matrix r(2, 3);
    // 2 x 3 times 3 x 3 is a valid product, yet the in-place form refuses it: both operands must
    // be square. Square operands of different sizes get the other message.
    EXPECT_TRUE(raises([&] { r *= Matrix(3, 3); }, "Not a square matrix"));
    Matrix s(3, 3);
    EXPECT_TRUE(raises([&] { s *= Matrix(3, 2); }, "Not a square matrix"));
    EXPECT_TRUE(raises([&] { s *= Matrix(2, 2); }, "Bad matrix dimensions"));
}

TEST(MatrixTest, MatrixVectorProduct)
{
    const Matrix m = mat(2, 3, {1, 2, 3, 4, 5, 6});
    // The rows give 1 + 4 + 9 = 14 and 4 + 10 + 18 = 32.
    EXPECT_EQ((std::vector<double>{14, 32}), values(m * vec({1, 2, 3})));
    EXPECT_TRUE(raises([&] { (void)(m * vec({1, 2})); }, "Bad vector and matrix dimensions"));
    EXPECT_EQ(0, (Matrix(0, 3) * vec({1, 2, 3})).getSize());
}

TEST(MatrixTest, BlocksRowsColumnsDiagonal)
{
    const Matrix m = mat(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ((std::vector<double>{5, 6, 8, 9}), values(m(1, 1, 2, 2)));
    EXPECT_EQ((std::vector<double>{8}), values(m(2u, 1u, 1u, 1u)));
    struct Case {
        int i, j, n, c;
    };
    // No start or extent may be negative, and start plus extent may not pass 3: 2 + 2 = 4 and 1 +
    // 3 = 4 are both refused.
    for (const Case& c : {Case{2, 2, 2, 2}, Case{-1, 0, 1, 1}, Case{0, -1, 1, 1}, Case{0, 0, -1, 1},
                          Case{0, 0, 4, 1}, Case{0, 1, 1, 3}})
        EXPECT_TRUE(raises([&] { m(c.i, c.j, c.n, c.c); }, "Bad start indices"));

    Matrix w(m);
    w(1, 1, mat(2, 2, {0, -1, -2, -3}));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 0, -1, 7, -2, -3}), values(w));
    for (int i : {-1, 2}) EXPECT_TRUE(raises([&] { w(i, 0, Matrix(2, 2)); }, "Bad start indices"));
    EXPECT_TRUE(raises([&] { w(0u, 2u, Matrix(1, 2)); }, "Bad start indices"));
    // The refused block writes left w unchanged, and the accepted one did not reach m, from which
    // w was copied.
    EXPECT_EQ(values(mat(3, 3, {1, 2, 3, 4, 0, -1, 7, -2, -3})), values(w));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}), values(m));

    EXPECT_EQ((std::vector<double>{4, 5, 6}), values(m.getRowVector(1)));
    EXPECT_EQ((std::vector<double>{3, 6, 9}), values(m.getColVector(2u)));
    // The two values just outside the valid range 0 to 2.
    for (int k : {-1, 3}) {
        EXPECT_TRUE(raises([&] { m.getRowVector(k); }, "Bad row indice"));
        EXPECT_TRUE(raises([&] { m.getColVector(k); }, "Bad column indice"));
        EXPECT_TRUE(raises([&] { w.setRowVector(k, vec({1, 2, 3})); }, "Bad row indice"));
        EXPECT_TRUE(raises([&] { w.setColVector(k, vec({1, 2, 3})); }, "Bad col indice"));
    }
    EXPECT_TRUE(raises([&] { m.getColVector(3u); }, "Bad column indice"));
    // Both the index and the vector length are wrong here; the index is reported, so it is checked
    // first.
    EXPECT_TRUE(raises([&] { w.setRowVector(3u, vec({1, 2})); }, "Bad row indice"));
    EXPECT_TRUE(raises([&] { w.setRowVector(0, vec({1, 2})); }, "Bad vector size"));
    EXPECT_TRUE(raises([&] { w.setColVector(0u, vec({1, 2})); }, "Bad vector size"));

    Matrix r = mat(2, 3, {0, 0, 0, 0, 0, 0});
    // The setters return the matrix, so calls can be chained. The column is written last and wins
    // at (1, 0): 8 replaces the 1 from the row.
    r.setRowVector(1, vec({1, 2, 3})).setColVector(0u, vec({7, 8}));
    EXPECT_EQ((std::vector<double>{7, 0, 0, 8, 2, 3}), values(r));

    Matrix id(2, 3, Matrix::IDENTITY);
    // The diagonal of a 2 x 3 matrix has min(2, 3) = 2 elements, so a vector of three is refused
    // below.
    EXPECT_EQ((std::vector<double>{1, 1}), values(id.getDiagVector()));
    id.setDiagVector(vec({4, 5}));
    EXPECT_EQ((std::vector<double>{4, 0, 0, 0, 5, 0}), values(id));
    EXPECT_TRUE(raises([&] { id.setDiagVector(vec({1, 2, 3})); }, "Invalid diagonal vector size"));
}

TEST(MatrixTest, Transpose)
{
    const Matrix m = mat(2, 3, {1, 2, 3, 4, 5, 6});
    const Matrix t = m.transpose();
    EXPECT_EQ(3, t.getRow());
    EXPECT_EQ((std::vector<double>{1, 4, 2, 5, 3, 6}), values(t));
    Matrix c(m);
    // Rows and columns change places along with the values, and the source m must not follow.
    c.transposeMyself();
    EXPECT_EQ(values(t), values(c));
    EXPECT_EQ(2, c.getCol());
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), values(m));
}

TEST(MatrixTest, DeterminantNormEquals)
{
    EXPECT_EQ(1.0, Matrix(3, 3, Matrix::IDENTITY).determinant3x3());
    // Expanding along the first row gives 2 * (6 - 2) + 1 * (1 - 3) = 6. The next matrix has the
    // first two rows swapped, which flips the sign.
    EXPECT_EQ(6.0, mat(3, 3, {2, 0, 1, 1, 3, 2, 1, 1, 2}).determinant3x3());
    EXPECT_EQ(-6.0, mat(3, 3, {1, 3, 2, 2, 0, 1, 1, 1, 2}).determinant3x3());
    EXPECT_TRUE(raises([] { Matrix(2, 2).determinant3x3(); }, "The matrix have to be 3x3"));
    EXPECT_TRUE(raises([] { Matrix(3, 2).determinant3x3(); }, "The matrix have to be 3x3"));
    EXPECT_EQ(5.0, mat(2, 2, {3, 0, 0, 4}).frobeniusNorm());

    const Matrix m = mat(2, 2, {0.25, 0.5, 0.125, 0.75});
    Matrix n(m);
    // Equality has a tolerance: a difference of 2e-15 makes the matrices unequal, while 5e-16 is
    // still accepted.
    n.at(1, 1) += 2e-15;
    EXPECT_FALSE(m == n);
    n.at(1, 1) = 0.75 + 5e-16;
    EXPECT_TRUE(m == n);
    n.at(0, 0) = std::nan("");
    EXPECT_TRUE(m.equals(n, 1e-15));  // a NaN difference is not "greater"
    EXPECT_TRUE(raises([&] { m.equals(Matrix(2, 3), 1.0); }, "Bad matrix dimensions"));
}

TEST(MatrixTest, InvertAndInverse)
{
    Matrix m = mat(2, 2, {4, 7, 2, 6});
    // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is {6, -7, -2, 4} divided by 10.
    const Matrix expected = mat(2, 2, {0.6, -0.7, -0.2, 0.4});
    EXPECT_TRUE(m.inverse().equals(expected, 1e-15));
    EXPECT_EQ((std::vector<double>{4, 7, 2, 6}), values(m));
    const Matrix copy(m);
    m.invert();
    EXPECT_TRUE(m.equals(expected, 1e-15));
    EXPECT_EQ((std::vector<double>{4, 7, 2, 6}), values(copy));

    const Matrix a = coretest::sample(6, 6, 0.3) + 4.0 * Matrix(6, 6, Matrix::IDENTITY);
    EXPECT_TRUE((a * a.inverse()).equals(Matrix(6, 6, Matrix::IDENTITY), 1e-12));
}

// A singular matrix raises and keeps its values (not zeroed), both in place and
// through inverse().
TEST(MatrixTest, SingularInvertKeepsMatrix)
{
    // The second row is twice the first, so the determinant 1 * 4 - 2 * 2 is exactly zero.
    Matrix s = mat(2, 2, {1, 2, 2, 4});
    const Matrix alias(s);
    EXPECT_TRUE(raises([&] { s.invert(); }, "Singular Matrix, can't inverse"));
    EXPECT_EQ((std::vector<double>{1, 2, 2, 4}), values(s));
    EXPECT_EQ((std::vector<double>{1, 2, 2, 4}), values(alias));
    EXPECT_TRUE(raises([&] { s.inverse(); }, "Singular Matrix, can't inverse"));
    EXPECT_EQ((std::vector<double>{1, 2, 2, 4}), values(s));

    Matrix r(2, 3);
    EXPECT_TRUE(raises([&] { r.invert(); }, "Invalid matrix size, need square matrix"));
    Matrix empty;
    // A matrix without elements counts as square and is returned without an error.
    EXPECT_EQ(0, empty.invert().getRow());
}

// invert() and inverse() are virtual: a derived override is taken through a
// Matrix reference.
TEST(MatrixTest, InversionIsVirtual)
{
    struct Diagonal : Matrix {
        using Matrix::Matrix;
        Matrix& invert() override
        {
            at(0, 0) = 1.0 / at(0, 0);
            return *this;
        }
        Matrix inverse() const override { return Matrix(1, 1, Matrix::IDENTITY); }
    };
    Diagonal d(1, 1, Matrix::IDENTITY);
    d.at(0, 0) = 4.0;
    Matrix& base = d;
    EXPECT_EQ(0.25, base.invert().at(0, 0));
    // The element is 0.25 by now and its true inverse would be 4, so a result of 1 can only come
    // from the override.
    EXPECT_EQ(1.0, base.inverse().at(0, 0));
}

TEST(MatrixTest, TextFormUsesArrayForm)
{
    std::ostringstream os;
    os << mat(1, 2, {1, 2}) << vec({3});
    // No line break follows the matrix's row, so the vector's header continues on the same line.
    EXPECT_EQ("Row(1) x Col(2)\n1.000000  2.000000  Row(1)\n3.000000  ", os.str());
}
