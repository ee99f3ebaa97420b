/*
 * Exercises a grid of cells laid over the bounding box of a data set, from which random samples
 * are drawn with at most one datum per cell. The calls have a fixed order: init sets the
 * dimension, setNbBuckets may change the cell count along one axis, setDataColl distributes the
 * data, and only then can cells be counted or samples drawn. The tests that examine drawn values
 * seed the shared random generator first, which makes their draws repeatable.
 */
#include "library/processing/math/Buckets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "library/processing/math/Random.h"
#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::raises;
using coretest::vec;

namespace {

std::vector<Vector> points(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<Vector> out;
    for (const auto& p : xy) out.push_back(vec({p.first, p.second}));
    return out;
}

std::vector<double> xs(const std::vector<Vector>& sample)
{
    std::vector<double> out;
    for (const auto& p : sample) out.push_back(p[0]);
    return out;
}

}  // namespace

TEST(BucketsTest, CellsOfTheBoundingBox)
{
    // x from 0 to 8 over 8 cells of width 1: 0 and 0.5 share cell 0, 8 (the
    // maximum) goes to the last cell with 7.5, and 3.99 stays in cell 3.
    Buckets b;
    b.init(2);
    b.setDataColl(points({{0, 0}, {0.5, 0}, {3.99, 0}, {7.5, 0}, {8, 0}}));
    EXPECT_EQ(3u, b.getNbValidBuckets());

    // A dimension without extent puts everything in its last cell; the x
    // cells alone decide.
    Buckets flat;
    flat.init(2);
    // Four cells over [0, 4] have width 1: 0, 1 and 2 each get their own, and 3 shares the last
    // with the maximum, 4.
    flat.setNbBuckets(0, 4);
    flat.setDataColl(points({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(4u, flat.getNbValidBuckets());

    Buckets same;
    same.init(2);
    EXPECT_TRUE(raises(
        [&] {
            // One flat dimension is accepted, but here neither has an extent, so no cell width can
            // be formed at all.
            same.setDataColl(points({{1, 1}, {1, 1}}));
        },
        "Invalid dataColl, null bucket size throught all directions"));
}

TEST(BucketsTest, SampleTakesOneDatumPerDistinctCell)
{
    initRandGene(2);
    // Five cells along x (8 cells over [0, 8]), one crowded.
    const auto data =
        points({{0, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}});
    Buckets b;
    b.init(2);
    b.setDataColl(data);
    ASSERT_EQ(5u, b.getNbValidBuckets());

    std::map<double, int> firstCellCounts;
    for (int round = 0; round < 2000; ++round) {
        std::vector<Vector> sample;
        // Asking for five from five occupied cells forces each cell to appear once, however
        // crowded it is.
        b.getDataRandomSample(sample, 5);
        ASSERT_EQ(5u, sample.size());
        std::set<int> cells;
        // Cells have width 1, so the integer part is the cell index; the maximum, 8, is folded
        // into cell 7.
        for (const auto& p : sample) cells.insert(p[0] >= 8 ? 7 : static_cast<int>(p[0]));
        ASSERT_EQ(5u, cells.size());
        // The four crowded data all lie below 1 and are counted under the key 0; any other datum
        // is counted under its own coordinate.
        ++firstCellCounts[sample.front()[0] < 1 ? 0.0 : sample.front()[0]];
    }
    // The first cell drawn is the crowded one with probability 4/8.
    EXPECT_NEAR(0.5, firstCellCounts[0.0] / 2000.0, 0.05);
    // A cell is drawn in proportion to its data, so a single datum among eight gives 1/8. Over
    // 2000 rounds the standard deviation is about 0.007 here and 0.011 above, so both tolerances
    // are about four deviations or more.
    EXPECT_NEAR(0.125, firstCellCounts[4.0] / 2000.0, 0.03);

    // The sample starts out filled, which shows that a request for zero data empties it.
    std::vector<Vector> sample = data;
    b.getDataRandomSample(sample, 0);
    EXPECT_TRUE(sample.empty());
    EXPECT_TRUE(raises([&] { b.getDataRandomSample(sample, 6); },
                       "Not enought valid buckets to ensure requested number of samples"));
}

TEST(BucketsTest, FiveCellsGiveAllFiveData)
{
    initRandGene(3);
    const auto data = points({{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}});
    Buckets b;
    b.init(2);
    b.setDataColl(data);
    std::vector<Vector> sample;
    b.getDataRandomSample(sample, 5);
    std::vector<double> got = xs(sample);
    // The order of the draws is random; only the set of values is fixed.
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<double>{0, 2, 4, 6, 8}), got);
}

TEST(BucketsTest, StateAndArgumentChecks)
{
    Buckets b;
    EXPECT_TRUE(raises([&] { b.setNbBuckets(0, 4); }, "Call init before use"));
    EXPECT_TRUE(raises([&] { b.setDataColl(points({{0, 0}})); }, "Call init before use"));
    b.init(2);
    // Two dimensions have the indices 0 and 1, so 2 is the first invalid one.
    EXPECT_TRUE(raises([&] { b.setNbBuckets(2, 4); }, "Invalid dimension idx"));
    EXPECT_TRUE(
        raises([&] { b.setNbBuckets(1, 0); }, "Invalid number of buckets, should not be null"));
    EXPECT_TRUE(raises([&] { b.setDataColl({}); }, "Empty dataColl, can't proceed"));
    EXPECT_TRUE(raises(
        [&] {
            b.setDataColl({vec({0, 0}), vec({1, 2, 3})});
        },
        "Invalid data vector size"));
    // The refused collections above left no distribution behind, so counting is still not allowed.
    EXPECT_TRUE(raises([&] { b.getNbValidBuckets(); }, "Call init and setDataColl before use"));

    b.setDataColl(points({{0, 0}, {1, 1}}));
    EXPECT_EQ(2u, b.getNbValidBuckets());
    // A refused collection keeps the previous distribution.
    EXPECT_THROW(b.setDataColl(points({{5, 5}, {5, 5}, {5, 5}})), MathError);
    EXPECT_EQ(2u, b.getNbValidBuckets());

    // Changing the grid invalidates the distribution: sampling is refused until the data are set
    // again, even though the object held valid data a moment ago.
    b.setNbBuckets(0, 2);
    std::vector<Vector> sample;
    EXPECT_TRUE(
        raises([&] { b.getDataRandomSample(sample, 1); }, "Call init and setDataColl before use"));
    b.setDataColl(points({{0, 0}, {1, 1}}));
    EXPECT_NO_THROW(b.getDataRandomSample(sample, 2));
}
