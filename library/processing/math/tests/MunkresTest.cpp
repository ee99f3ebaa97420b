/*
 * Checks the Munkres solver, which pairs rows with columns so that the total cost is least. Small
 * problems are compared with an exhaustive search, while fixed cases also pin down which pairing
 * is returned on a tie. Costs are laid out row by row, and the result holds min(rows, cols) pairs
 * in increasing row order. One solver object may be used again for a problem of another size.
 */
#include "library/processing/math/Munkres.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

using Pairs = std::vector<Munkres::Pair>;

double total(const std::vector<double>& costs, unsigned cols, const Pairs& pairs)
{
    double sum = 0.0;
    for (const auto& p : pairs) {
        // cols must be the width given to solve: with 3 columns, pair (1, 2) reads costs[5].
        sum += costs[p.first * cols + p.second];
    }
    return sum;
}

// Minimum over every injective pairing of the smaller side into the larger.
double bruteForce(const std::vector<double>& costs, unsigned rows, unsigned cols)
{
    const unsigned small = std::min(rows, cols);
    const unsigned large = std::max(rows, cols);
    std::vector<unsigned> perm(large);
    // next_permutation reaches every order only when it starts from the sorted one. The work grows
    // with the factorial of the larger side, 720 orders for 6, so sizes must stay small.
    std::iota(perm.begin(), perm.end(), 0u);
    double best = std::numeric_limits<double>::max();
    do {
        double sum = 0.0;
        // Only the first small entries count, so a 2 x 4 problem meets each pairing twice, which
        // does not affect the minimum.
        for (unsigned k = 0; k < small; ++k) {
            // With no more rows than columns k is a row and perm[k] its column; otherwise the
            // roles are swapped.
            sum += rows <= cols ? costs[k * cols + perm[k]] : costs[perm[k] * cols + k];
        }
        best = std::min(best, sum);
    } while (std::next_permutation(perm.begin(), perm.end()));
    return best;
}

// Small deterministic generator; few distinct values so that ties occur.
struct Lcg {
    uint32_t state;
    int next(int range)
    {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on each platform.
        // The upper bits are used because the low bits of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<uint32_t>(range));
    }
};

void expectValidAssignment(const Pairs& pairs, unsigned rows, unsigned cols)
{
    ASSERT_EQ(std::min(rows, cols), pairs.size());
    std::vector<bool> rowUsed(rows), colUsed(cols);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        // Fatal, because the indices are used on rowUsed and colUsed next. A fatal failure leaves
        // only this helper, not the calling test.
        ASSERT_LT(pairs[k].first, rows);
        ASSERT_LT(pairs[k].second, cols);
        EXPECT_FALSE(rowUsed[pairs[k].first]);
        EXPECT_FALSE(colUsed[pairs[k].second]);
        rowUsed[pairs[k].first] = colUsed[pairs[k].second] = true;
        if (k > 0) {
            EXPECT_LT(pairs[k - 1].first, pairs[k].first);  // ordered by row
        }
    }
}

}  // namespace

TEST(MunkresTest, KnownCases)
{
    struct Case {
        unsigned rows, cols;
        std::vector<double> costs;
        Pairs expected;
    };
    // Some expected pairings are one of several optima: in the 2 x 3 case 2 + 1 equals 1 + 2. A
    // change in how ties are resolved would fail here even if the totals stayed right.
    const std::vector<Case> cases = {
        {1, 1, {-7.5}, {{0, 0}}},
        {3, 3, {1, 2, 3, 2, 4, 6, 3, 6, 9}, {{0, 2}, {1, 1}, {2, 0}}},
        {2, 3, {1, 2, 3, 1, 2, 3}, {{0, 1}, {1, 0}}},
        {3, 2, {1, 2, 3, 4, 5, 6}, {{0, 1}, {1, 0}}},
        {3, 3, {4, 4, 4, 4, 4, 4, 4, 4, 4}, {{0, 0}, {1, 1}, {2, 2}}},
        {2, 2, {-5, -1, -2, -10}, {{0, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        Munkres m;
        EXPECT_EQ(c.expected, m.solve(c.rows, c.cols, c.costs.data())) << c.rows << " x " << c.cols;
    }
}

TEST(MunkresTest, TotalEqualsBruteForce)
{
    Lcg rng{12345u};
    for (unsigned rows = 1; rows <= 6; ++rows) {
        for (unsigned cols = 1; cols <= 6; ++cols) {
            for (int trial = 0; trial < 8; ++trial) {
                std::vector<double> costs(rows * cols);
                const int range = trial % 2 ? 4 : 1000;  // many ties, or few
                for (double& x : costs) {
                    // A range of 4 gives costs from -1 to 2 and a range of 1000 gives -333 to 666,
                    // so negative costs are covered too.
                    x = rng.next(range) - range / 3;
                }
                Munkres m;
                const Pairs pairs = m.solve(rows, cols, costs.data());
                expectValidAssignment(pairs, rows, cols);
                // Totals are compared rather than pairs, since ties allow different optimal
                // pairings.
                EXPECT_DOUBLE_EQ(bruteForce(costs, rows, cols), total(costs, cols, pairs))
                    << rows << " x " << cols << " trial " << trial;
            }
        }
    }
}

TEST(MunkresTest, AcceptsAnyIndexableCostSource)
{
    const std::vector<double> costs = {1, 2, 3, 2, 4, 6, 3, 6, 9};
    Munkres m;
    // The vector itself is passed instead of a pointer.
    EXPECT_EQ((Pairs{{0, 2}, {1, 1}, {2, 0}}), m.solve(3, 3, costs));
}

TEST(MunkresTest, EverySolveStartsFresh)
{
    // The first run leaves stars on the diagonal; the second problem's
    // optimum is the anti-diagonal.
    const std::vector<double> first = {0, 9, 9, 9, 0, 9, 9, 9, 0};
    const std::vector<double> second = {5, 0, 0, 5};
    const std::vector<double> third = {3, 1, 2, 0, 4, 4, 1, 0, 9, 2, 3, 1};
    Munkres m;
    EXPECT_EQ((Pairs{{0, 0}, {1, 1}, {2, 2}}), m.solve(3, 3, first.data()));
    EXPECT_EQ((Pairs{{0, 1}, {1, 0}}), m.solve(2, 2, second.data()));
    const Pairs pairs = m.solve(3, 4, third.data());
    // A new solver serves as the reference, so the pairs must match exactly, whatever the earlier
    // runs left behind.
    EXPECT_EQ(Munkres().solve(3, 4, third.data()), pairs);
    EXPECT_DOUBLE_EQ(bruteForce(third, 3, 4), total(third, 4, pairs));
}

TEST(MunkresTest, CopiesRunTheirOwnSteps)
{
    const std::vector<double> costs = {1, 2, 3, 2, 4, 6, 3, 6, 9};
    Munkres original;
    // Gives the solver state from a smaller problem before it is copied, so the copies have to
    // cope with it at another size.
    original.solve(2, 2, costs.data());
    Munkres copy(original);
    Munkres assigned;
    assigned = original;
    const Pairs expected = {{0, 2}, {1, 1}, {2, 0}};
    EXPECT_EQ(expected, copy.solve(3, 3, costs.data()));
    EXPECT_EQ(expected, assigned.solve(3, 3, costs.data()));
    // The original runs last, after both copies, and must be unaffected by them.
    EXPECT_EQ(expected, original.solve(3, 3, costs.data()));
}

TEST(MunkresTest, ZeroSizeRaisesInvalidSizes)
{
    const double cost = 1.0;
    Munkres m;
    for (const auto& size : {Munkres::Pair{0, 3}, Munkres::Pair{3, 0}, Munkres::Pair{0, 0}}) {
        try {
            m.solve(size.first, size.second, &cost);
            // FAIL returns from the test, so the first size that is accepted ends the loop.
            FAIL() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ("Invalid sizes", e.what());
        }
    }
}
