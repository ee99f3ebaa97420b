/*
 * Checks the polynomial root finder dprbm() and its wrapper poly() on polynomials whose roots are
 * known beforehand. Coefficients are stored constant term first, so index i belongs to x^i. run()
 * prepares the arrays, calls dprbm() and hands back everything it wrote, and the tests then
 * compare roots, status, root count and the rebuilt polynomial. The wrapper is called directly
 * where the question is whether a failure status turns into a MathError.
 */
#include "library/processing/math/Poly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "library/processing/math/MathError.h"

namespace {

// Holds the arrays and scalar outputs of one call. The initial -1 and -99 match no expected
// result, so an output that was not written shows up as a mismatch.
struct Result {
    std::vector<double> a, rr, ri, w;
    int rootCount = -1;
    int status = -99;
};

// Gives the three output arrays the length n of the input: n coefficients allow at most n - 1
// roots, and the slot after the last root takes the accuracy measure. The fill value -77 lets a
// test tell written slots from untouched ones.
Result run(std::vector<double> coefficients)
{
    Result r;
    // Must be read before the move below, after which the size of coefficients can no longer be
    // relied on.
    const int n = static_cast<int>(coefficients.size());
    r.a = std::move(coefficients);
    r.rr.assign(n, -77.0);
    r.ri.assign(n, -77.0);
    r.w.assign(n, -77.0);
    dprbm(r.a.data(), &n, r.rr.data(), r.ri.data(), r.w.data(), &r.rootCount, &r.status);
    return r;
}

// Value of the polynomial with the given coefficients (constant first).
std::complex<double> evaluate(const std::vector<double>& c, std::complex<double> x)
{
    std::complex<double> value = 0.0;
    // Horner's scheme from the highest power down: {2, -3, 1} at x = 3 gives 1, then 1 * 3 - 3 =
    // 0, then 0 * 3 + 2 = 2.
    for (auto it = c.rbegin(); it != c.rend(); ++it) {
        value = value * x + *it;
    }
    return value;
}

}  // namespace

TEST(PolyTest, KnownRootsInOrder)
{
    struct Case {
        std::vector<double> a;
        std::vector<double> rr, ri;  // expected roots, in slot order
        double tol;
    };
    // Roots at zero take the first slots, and a conjugate pair lists its positive imaginary part
    // first. A tolerance of 0.0 demands exact equality.
    const std::vector<Case> cases = {
        {{2, -3, 1}, {1, 2}, {0, 0}, 1e-14},
        {{-6, 11, -6, 1}, {1, 2, 3}, {0, 0, 0}, 1e-12},
        {{1, 0, 1}, {0, 0}, {1, -1}, 1e-14},
        {{0, -1, 0, 1}, {0, -1, 1}, {0, 0, 0}, 1e-14},
        {{0, 0, 2, -3, 1}, {0, 0, 1, 2}, {0, 0, 0, 0}, 1e-14},
        {{4, -6, 2}, {1, 2}, {0, 0}, 1e-14},
        {{3, 1}, {-3}, {0}, 0.0},
        {{0, 3, 1}, {0, -3}, {0, 0}, 0.0},
    };
    for (const auto& c : cases) {
        const Result r = run(c.a);
        const int roots = static_cast<int>(c.rr.size());
        EXPECT_EQ(0, r.status);
        // Ends the test on a mismatch, since the loop and the accuracy slot below are indexed by
        // this count.
        ASSERT_EQ(roots, r.rootCount);
        for (int i = 0; i < roots; ++i) {
            EXPECT_NEAR(c.rr[i], r.rr[i], c.tol) << "root " << i << " of degree " << roots;
            EXPECT_NEAR(c.ri[i], r.ri[i], c.tol) << "root " << i << " of degree " << roots;
        }
        EXPECT_LT(r.rr[roots], 1e-12);  // accuracy measure
        EXPECT_EQ(0.0, r.ri[roots]);
    }
}

TEST(PolyTest, NormalisesAndRebuildsThePolynomial)
{
    // The leading 2 is divided out in the caller's array, turning 4, -6, 2 into 2, -3, 1.
    const Result r = run({4, -6, 2});
    EXPECT_EQ((std::vector<double>{2, -3, 1}), r.a);
    EXPECT_EQ((std::vector<double>{2, -3, 1}), r.w);

    const Result z = run({0, 3, 1});
    EXPECT_EQ((std::vector<double>{0, 3, 1}), z.w);  // x (x + 3)

    const Result q = run({-6, 11, -6, 1});
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.a[i], q.w[i], 1e-12);
    }
}

TEST(PolyTest, TrailingZerosAreIgnored)
{
    // Five coefficients but degree 2: the roots fill slots 0 and 1, and the accuracy measure moves
    // down to slot 2.
    const Result r = run({2, -3, 1, 0, 0});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(2, r.rootCount);
    EXPECT_NEAR(1.0, r.rr[0], 1e-14);
    EXPECT_NEAR(2.0, r.rr[1], 1e-14);
    EXPECT_LT(r.rr[2], 1e-12);
    EXPECT_EQ(-77.0, r.rr[3]);  // beyond the significant coefficients: untouched
}

TEST(PolyTest, NoPolynomialWritesNothing)
{
    // A constant has no roots, so the call reports status 2 and leaves the arrays as they were,
    // the 5 included.
    const Result r = run({5, 0, 0});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(0, r.rootCount);
    EXPECT_EQ((std::vector<double>{5, 0, 0}), r.a);
    EXPECT_EQ(std::vector<double>(3, -77.0), r.rr);
    EXPECT_EQ(std::vector<double>(3, -77.0), r.w);
}

TEST(PolyTest, FourfoldRootWithinRounding)
{
    const Result r = run({1, -4, 6, -4, 1});  // (x - 1)^4
    EXPECT_EQ(0, r.status);
    ASSERT_EQ(4, r.rootCount);
    // A fourfold root is known only to about the fourth root of the rounding
    // error of the coefficients.
    for (int i = 0; i < 4; ++i) {
        // Double rounding is about 2.2e-16, whose fourth root is 1.2e-4, just inside this bound.
        EXPECT_LT(std::abs(std::complex<double>(r.rr[i] - 1.0, r.ri[i])), 2e-4);
    }
    EXPECT_LT(r.rr[4], 1e-6);
}

// The trivial factor x^2 of x^4 - x^2 + 1 has a zero remainder measure (no
// weight on the constant remainder); it must not pass as a factor.
TEST(PolyTest, ZeroMeasureTrivialFactorIsNotAccepted)
{
    const std::vector<double> c = {1, 0, -1, 0, 1};
    const Result r = run(c);
    EXPECT_EQ(0, r.status);
    ASSERT_EQ(4, r.rootCount);
    for (int i = 0; i < 4; ++i) {
        const std::complex<double> x(r.rr[i], r.ri[i]);
        EXPECT_LT(std::abs(evaluate(c, x)), 1e-12) << x;
        EXPECT_NEAR(1.0, std::abs(x), 1e-12);  // roots exp(+-i pi/6), exp(+-i 5 pi/6)
        EXPECT_NEAR(std::sqrt(3.0) / 2.0, std::fabs(x.real()), 1e-12);
    }

    // Works on a copy because the coefficients are normalised in place while c is const.
    std::vector<double> a = c, rr(5), ri(5), w(5);
    int count = 0;
    EXPECT_NO_THROW(poly(a.data(), 5, rr.data(), ri.data(), w.data(), count));
    EXPECT_EQ(4, count);
}

TEST(PolyTest, RootsOfProductsOfKnownFactors)
{
    // Products of (x - r) and (x^2 - 2 Re z x + |z|^2); roots must come back.
    struct Case {
        std::vector<std::complex<double>> roots;  // conjugates implied for complex
    };
    const std::vector<Case> cases = {
        {{{0.5, 0}, {-2, 0}, {3, 0}, {7, 0}, {-0.25, 0}}},
        {{{1, 2}, {-0.5, 0}, {2, 0.5}}},
        {{{0.1, 0}, {10, 0}, {-3, 1}, {0, 1.5}}},
    };
    for (const auto& c : cases) {
        std::vector<double> coeff = {1.0};
        std::vector<std::complex<double>> all;
        // Multiplies coeff by factor through convolution: {-0.5, 1} times {2, 1} gives {-1, 1.5,
        // 1}. The product is built in out because coeff is still being read inside the loops.
        auto multiply = [&coeff](std::vector<double> factor) {
            std::vector<double> out(coeff.size() + factor.size() - 1, 0.0);
            for (std::size_t i = 0; i < coeff.size(); ++i) {
                for (std::size_t j = 0; j < factor.size(); ++j) {
                    out[i + j] += coeff[i] * factor[j];
                }
            }
            coeff = out;
        };
        for (const auto& z : c.roots) {
            if (z.imag() == 0.0) {
                multiply({-z.real(), 1.0});
                all.push_back(z);
            } else {
                // std::norm is the squared modulus, so the root 1 + 2i contributes {5, -2, 1}.
                multiply({std::norm(z), -2.0 * z.real(), 1.0});
                all.push_back(z);
                all.push_back(std::conj(z));
            }
        }
        const Result r = run(coeff);
        EXPECT_EQ(0, r.status);
        ASSERT_EQ(static_cast<int>(all.size()), r.rootCount);
        for (const auto& z : all) {
            // Slot order is not fixed for these products, so an expected root is compared with the
            // closest computed one.
            double nearest = 1e300;
            for (int i = 0; i < r.rootCount; ++i) {
                nearest = std::min(nearest, std::abs(z - std::complex<double>(r.rr[i], r.ri[i])));
            }
            EXPECT_LT(nearest, 1e-9) << z;
        }
    }
}

TEST(PolyTest, PolyRaisesOnEveryFailure)
{
    std::vector<double> a = {5, 0, 0}, rr(3), ri(3), w(3);
    int count = -1;
    try {
        poly(a.data(), 3, rr.data(), ri.data(), w.data(), count);
        FAIL() << "no exception";
    } catch (const MathError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("\"dprbm_() failed\""));
    }
    // The count is written before the exception leaves poly(), replacing the initial -1.
    EXPECT_EQ(0, count);
}
