#include "library/processing/math/LUInverse.h"

#include <gtest/gtest.h>

#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::mat;
using coretest::raises;
using coretest::shares;
using coretest::values;

TEST(LUInverseTest, InvertsInPlaceAndIntoOutput)
{
    const Matrix expected = coretest::mat(2, 2, {0.6, -0.7, -0.2, 0.4});
    Matrix a = mat(2, 2, {4, 7, 2, 6});
    const Matrix keep(a);
    EXPECT_TRUE(luInverse(a));
    EXPECT_TRUE(a.equals(expected, 1e-15));
    EXPECT_EQ((std::vector<double>{4, 7, 2, 6}), values(keep));

    Matrix inv(2, 2);
    EXPECT_TRUE(luInverse(keep, inv));
    EXPECT_TRUE(inv.equals(expected, 1e-15));
    EXPECT_FALSE(shares(keep, inv));

    // Non-symmetric 3 x 3 with a pivot swap: A * A^-1 = I.
    const Matrix b = mat(3, 3, {0, 2, 1, 1, 1, 0, 3, 0, 1});
    Matrix binv(3, 3);
    ASSERT_TRUE(luInverse(b, binv));
    EXPECT_TRUE((b * binv).equals(Matrix(3, 3, Matrix::IDENTITY), 1e-15));
}

TEST(LUInverseTest, SingularZeroesTheInvertedMatrixOnly)
{
    Matrix s = mat(2, 2, {1, 2, 2, 4});
    const Matrix keep(s);
    EXPECT_FALSE(luInverse(s));
    EXPECT_EQ(std::vector<double>(4, 0.0), values(s));
    EXPECT_EQ((std::vector<double>{1, 2, 2, 4}), values(keep));

    Matrix inv(2, 2, Matrix::IDENTITY);
    EXPECT_FALSE(luInverse(keep, inv));
    EXPECT_EQ(std::vector<double>(4, 0.0), values(inv));
    EXPECT_EQ((std::vector<double>{1, 2, 2, 4}), values(keep));
}

TEST(LUInverseTest, ShapesAndEmpty)
{
    Matrix empty;
    EXPECT_TRUE(luInverse(empty));
    EXPECT_EQ(0, empty.getRow());

    Matrix r = mat(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(raises([&] { luInverse(r); }, "Invalid matrix size, need square matrix"));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), values(r));

    Matrix inv(2, 2, Matrix::IDENTITY);
    EXPECT_TRUE(raises([&] { luInverse(r, inv); }, "Invalid matrix size, need square matrix"));
    EXPECT_EQ((std::vector<double>{1, 0, 0, 1}), values(inv));  // untouched
    Matrix wrong(3, 2);
    EXPECT_TRUE(raises([&] { luInverse(Matrix(2, 2), wrong); }, "Invalid invA matrix size"));
    EXPECT_TRUE(raises([&] { luInverse(Matrix(2, 2), empty); }, "Invalid invA matrix size"));
}
