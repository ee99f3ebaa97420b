/*
 * Pins down the behaviour of Vector as a value type whose copies share storage until one of them
 * is written. The tests build operands with vec, read results back as std::vector<double> through
 * values, and ask shares whether two objects still use one buffer. Refused calls go through
 * raises, which takes a callable and the expected message. No state is common to the tests, so
 * their order does not matter.
 */
#include "library/processing/math/Vector.h"
#include "library/processing/math/VectorValarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::raises;
using coretest::shares;
using coretest::values;
using coretest::vec;

TEST(VectorTest, ConstructionFills)
{
    EXPECT_EQ(std::vector<double>(4, 0.0), values(Vector(4, Vector::ZERO)));
    EXPECT_EQ(std::vector<double>(3, 0.0), values(Vector(3u)));
    EXPECT_EQ(2, Vector(2, Vector::NO_INIT).getSize());
    EXPECT_EQ(0, Vector().getSize());
    EXPECT_TRUE(raises([] { Vector v(-3, Vector::ZERO); }, "Invalid size value"));

    const Vector z(4, Vector::ZERO);
    Vector c(z);
    EXPECT_TRUE(shares(z, c));
    // The non-const index is the write that separates c from z, so z must keep its zero.
    c[0] = 1.0;
    EXPECT_FALSE(shares(z, c));
    EXPECT_EQ(0.0, z[0]);
}

TEST(VectorTest, InitVector)
{
    const Vector src = vec({1, 2, 3});
    Vector v = vec({9});
    // Taking over another Vector changes the size of v from 1 to 3 and, unlike the copy
    // constructor, gives it a buffer of its own.
    EXPECT_EQ(values(src), values(v.initVector(src)));
    EXPECT_FALSE(shares(src, v));
    const double p[] = {4, 5};
    EXPECT_EQ((std::vector<double>{4, 5}), values(v.initVector(p, 2)));
    // A null source with an unchanged count of 2 leaves the elements as they were.
    EXPECT_EQ((std::vector<double>{4, 5}), values(v.initVector(nullptr, 2u)));
}

TEST(VectorTest, ElementWiseOperators)
{
    const Vector a = vec({1, 2, 3});
    const Vector b = vec({4, 5, 8});
    EXPECT_EQ((std::vector<double>{5, 7, 11}), values(a + b));
    EXPECT_EQ((std::vector<double>{-3, -3, -5}), values(a - b));
    EXPECT_EQ((std::vector<double>{4, 10, 24}), values(a * b));
    EXPECT_EQ((std::vector<double>{0.25, 0.4, 0.375}), values(a / b));
    EXPECT_EQ((std::vector<double>{2, 4, 6}), values(2.0 * a));
    EXPECT_EQ((std::vector<double>{2, 4, 6}), values(a * 2.0));
    EXPECT_EQ((std::vector<double>{-1, -2, -3}), values(-a));
    EXPECT_EQ((std::vector<double>{0.5, 1, 1.5}), values(a / 2.0));
    EXPECT_EQ((std::vector<double>{1, 2, 3}), values(a));  // operands unchanged

    Vector c(a);
    // First element traced through the four steps: 1 + 4 = 5, 5 - 1 = 4, 4 * 4 = 16, 16 / 2 = 8.
    c += b;
    c -= a;
    c *= b;
    c /= vec({2, 5, 4});
    EXPECT_EQ((std::vector<double>{8, 5, 16}), values(c));
    c *= 0.5;
    EXPECT_EQ((std::vector<double>{4, 2.5, 8}), values(c));
    c /= 4.0;  // multiplied by 1 / 4
    EXPECT_EQ((std::vector<double>{1, 0.625, 2}), values(c));
    EXPECT_EQ((std::vector<double>{1, 2, 3}), values(a));

    Vector self = vec({1, 2});
    // Source and destination are one object here, and the doubling must still come out right.
    self += self;
    EXPECT_EQ((std::vector<double>{2, 4}), values(self));
}

TEST(VectorTest, SizeMismatchRaisesAndLeavesOperand)
{
    const Vector a = vec({1, 2, 3});
    const Vector b = vec({1, 2});
    // c starts as a sharing copy, so the last check can tell a refusal before unsharing from one
    // after it.
    Vector c(a);
    const std::string msg = "Bad vector dimensions";
    EXPECT_TRUE(raises([&] { a.dot(b); }, msg));
    EXPECT_TRUE(raises([&] { (void)(a + b); }, msg));
    EXPECT_TRUE(raises([&] { (void)(a - b); }, msg));
    EXPECT_TRUE(raises([&] { (void)(a * b); }, msg));
    EXPECT_TRUE(raises([&] { (void)(a / b); }, msg));
    // A generous tolerance does not excuse different sizes: equals raises instead of answering
    // false.
    EXPECT_TRUE(raises([&] { a.equals(b, 1.0); }, msg));
    EXPECT_TRUE(raises([&] { (void)(a == b); }, msg));
    EXPECT_TRUE(raises([&] { a.cross(b); }, msg));
    EXPECT_TRUE(raises([&] { c += b; }, msg));
    EXPECT_TRUE(raises([&] { c -= b; }, msg));
    EXPECT_TRUE(raises([&] { c *= b; }, msg));
    EXPECT_TRUE(raises([&] { c /= b; }, msg));
    EXPECT_EQ(values(a), values(c));
    EXPECT_TRUE(shares(a, c));  // checked before unsharing
}

TEST(VectorTest, ScalingShortcuts)
{
    const Vector a = vec({1, -2, 0});
    Vector c(a);
    // A factor of 1 causes no write, so the sharing with a survives.
    c *= 1.0;
    EXPECT_TRUE(shares(a, c));
    // The in-place division by 0.0 leaves c as it is, while the binary operator below follows
    // IEEE: 1 / 0, -2 / 0 and 0 / 0 give infinity, minus infinity and NaN.
    c /= 0.0;
    EXPECT_TRUE(shares(a, c));
    EXPECT_EQ(values(a), values(c));

    const Vector d = a / 0.0;
    EXPECT_EQ(std::numeric_limits<double>::infinity(), d[0]);
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), d[1]);
    EXPECT_TRUE(std::isnan(d[2]));
}

TEST(VectorTest, CrossDotLength)
{
    EXPECT_EQ((std::vector<double>{-3, 6, -3}), values(vec({1, 2, 3}).cross(vec({4, 5, 6}))));
    // Just the first three elements enter the product: the fourth ones, 100 and -7, leave no
    // trace, and the result has size 3.
    EXPECT_EQ((std::vector<double>{-3, 6, -3}),
              values(vec({1, 2, 3, 100}).cross(vec({4, 5, 6, -7}))));
    EXPECT_TRUE(raises([] { vec({1, 2}).cross(vec({3, 4})); }, "Bad vector dimensions"));
    EXPECT_EQ(32.0, vec({1, 2, 3}).dot(vec({4, 5, 6})));
    EXPECT_EQ(5.0, vec({3, -4}).length());
    EXPECT_EQ(0.0, Vector().length());
    // No scaling: the squares overflow.
    EXPECT_EQ(std::numeric_limits<double>::infinity(), vec({1e200, 1e200}).length());
}

TEST(VectorTest, MinPos)
{
    // On a tie the first position wins: the value 1 stands at indices 1 and 2.
    EXPECT_EQ(1, vec({3, 1, 1, 5}).minPos());
    EXPECT_EQ(3, vec({3, 1, 1, -5}).minPos());
    // The answer 0 for an empty vector is no valid index, so a caller has to look at the size
    // first.
    EXPECT_EQ(0, Vector().minPos());
}

TEST(VectorTest, EqualsAndTolerance)
{
    const Vector v = vec({1, 2, 3});
    Vector w(v);
    w[1] += 1e-16 * 2;  // below half an ulp of 2: rounds to 2
    Vector close = vec({0.5, 0.25});
    Vector closer(close);
    // Near 0.5 one ulp is about 1.1e-16, so this moves the element by one ulp, which operator==
    // tolerates; the 1e-14 below is too much for it.
    closer[0] += 1e-16;
    EXPECT_TRUE(close == closer);
    closer[0] = 0.5 + 1e-14;
    EXPECT_FALSE(close == closer);
    EXPECT_TRUE(v.equals(v, 0.0));
    EXPECT_TRUE(v.equals(w, 0.0));
    Vector x(v);
    // One ulp above 3 is about 4.4e-16: beyond a tolerance of 0, within 1e-15.
    x[2] = std::nextafter(3.0, 4.0);
    EXPECT_FALSE(v.equals(x, 0.0));
    EXPECT_TRUE(v.equals(x, 1e-15));
    Vector n(v);
    // A difference with NaN fails every comparison, so even a tolerance of 1e300 does not help.
    n[0] = std::nan("");
    EXPECT_FALSE(v.equals(n, 1e300));
}

TEST(VectorTest, SubVectorAndInsertion)
{
    const Vector v = vec({10, 20, 30});
    EXPECT_EQ((std::vector<double>{20, 30}), values(v(1, 2)));
    EXPECT_EQ((std::vector<double>{20, 30}), values(v(1u, 2u)));
    // A start equal to the size is accepted with a count of 0; the case {4, 0} below lies one
    // further and is refused.
    EXPECT_EQ(0, v(3, 0).getSize());
    struct Case {
        int i, n;
    };
    for (const Case& c : {Case{2, 2}, Case{-1, 1}, Case{0, -1}, Case{0, 4}, Case{4, 0}})
        EXPECT_TRUE(raises([&] { v(c.i, c.n); }, "Bad start index")) << c.i << "," << c.n;
    // Start plus count exceeds the int range here, so the bounds check must not be fooled by a
    // wrapped sum.
    EXPECT_TRUE(raises([&] { v(0x7fffffffu, 2u); }, "Bad start index"));

    Vector w(v);
    // With a Vector as second argument the call overwrites elements from the start index on, and
    // detaches w from v first.
    w(1, vec({7, 8}));
    EXPECT_EQ((std::vector<double>{10, 7, 8}), values(w));
    EXPECT_EQ((std::vector<double>{10, 20, 30}), values(v));
    w(0u, vec({1}));
    EXPECT_EQ(1.0, w[0]);
    for (int i : {2, -1, 0x7fffffff}) {
        EXPECT_TRUE(raises([&] { w(i, vec({7, 8})); }, "Bad start index")) << i;
    }
    EXPECT_TRUE(raises([&] { w(0, vec({1, 2, 3, 4})); }, "Bad start index"));
    // The refused insertions above must not have written a part of their data.
    EXPECT_EQ((std::vector<double>{1, 7, 8}), values(w));
}

TEST(VectorTest, StandardContainerRoundTrip)
{
    for (const std::vector<double>& x :
         {std::vector<double>{}, std::vector<double>{1.5}, std::vector<double>{-1, 0, 3e300}}) {
        EXPECT_EQ(x, toStlVector(toVector(x)));
        const std::valarray<double> va = toValarray(toVector(x));
        ASSERT_EQ(x.size(), va.size());
        EXPECT_EQ(x, values(toVector(va)));
    }
}
