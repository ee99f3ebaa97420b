/*
 * Checks the nearest-target search and the model of a body under construction, with no window
 * involved. The search is compared with a brute-force loop over random points. The creator is
 * driven through its public calls: targets get ids from a counter, samples bring one position per
 * target in id order, and their mean replaces the stored positions before the shape is judged.
 * Failures are compared as text, source line included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "testing/TestSupport.h"
#include "ui/components/bodyforge/BodyCreator.h"
#include "ui/components/bodyforge/BodyForgeError.h"

namespace {

Vector v3(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return Vector(p, 3);
}

// The failure's "file(line)" and message.
std::string failure(const std::function<void()>& call)
{
    // Only a BodyForgeError is turned into text; another exception leaves the function and fails
    // the test, and a call that throws nothing gives an empty string.
    try {
        call();
    } catch (const BodyForgeError& e) {
        const std::string text = e.what();
        // The first two characters of what() are dropped and the text stops before ": error"; the
        // length is reduced by 2 because substr counts from the new start.
        return text.substr(2, text.find(": error") - 2) + " " + testsupport::messageOf(e);
    }
    return "";
}

TEST(NearestTargetIndex, MatchesBruteForceOnRandomSets)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-5, 5);  // small grid: many ties
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 0 to 8 and the limits below from 0 to 8 in steps of 2; as 9 and 5 share
        // no factor, 300 rounds meet each of the 45 pairs at least six times.
        std::vector<Vector> set(static_cast<std::size_t>(round % 9));
        for (Vector& p : set) p = v3(coord(rng), coord(rng), coord(rng));
        const Vector point = v3(coord(rng), coord(rng), coord(rng));
        const double maxDistance = (round % 5) * 2.0;
        int expected = -1;
        double expectedDistance = 0;
        for (std::size_t i = 0; i < set.size(); ++i) {
            const double dx = set[i][0] - point[0], dy = set[i][1] - point[1], dz = set[i][2] - point[2];
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Both comparisons are strict: a point exactly at the limit is not a match, a limit of
            // 0 matches nothing, and among equal distances the lowest index stays.
            if (d < maxDistance && (expected == -1 || d < expectedDistance)) {
                expected = static_cast<int>(i);
                expectedDistance = d;
            }
        }
        // A value no distance can have, to show that the output is left alone when nothing
        // matches.
        double d = -123.0;
        EXPECT_EQ(nearestTargetIndex(set, point, maxDistance), expected);
        EXPECT_EQ(nearestTargetIndexAndDistance(set, point, maxDistance, &d), expected);
        if (expected == -1) EXPECT_EQ(d, -123.0);
        else EXPECT_NEAR(d, expectedDistance, 1e-12);
    }
    EXPECT_EQ(nearestTargetIndex({}, v3(0, 0, 0), 1e9), -1);
}

TEST(BodyCreator, RefusesTargetsCloserThanTheThresholdNamingTheNearest)
{
    BodyCreator creator;
    EXPECT_EQ(creator.addTarget(v3(0, 0, 0), true), 0);
    EXPECT_EQ(creator.addTarget(v3(2.0, 0, 0), true), 1);  // exactly at the threshold
    EXPECT_EQ(creator.getConfusedTargetIndex(), -1);
    EXPECT_EQ(creator.addTarget(v3(10, 0, 0), true), 2);
    // 1.999 from target 1 and 1.5 from target 2? No: nearest of the too-close ones.
    EXPECT_EQ(creator.addTarget(v3(1.999 + 2.0, 0, 0), true), -2);
    // x = 3.999 is 1.999 from target 1 and 6.001 from target 2, so only target 1 is below the 2.0
    // threshold.
    EXPECT_EQ(creator.getConfusedTargetIndex(), 1);
    EXPECT_EQ(creator.addTarget(v3(9.0, 0, 0), true), -2);
    EXPECT_EQ(creator.getConfusedTargetIndex(), 2);
    // Equal distances: the smaller id.
    EXPECT_EQ(creator.addTarget(v3(1.0, 0, 0), true), -2);
    EXPECT_EQ(creator.getConfusedTargetIndex(), 0);
    // The refused calls stored nothing and used up no id: the next accepted target gets 3.
    EXPECT_EQ(creator.getNbTargets(), 3);
    // Without the check anything goes, and the confused index stays.
    EXPECT_EQ(creator.addTarget(v3(0, 0, 0), false), 3);
    EXPECT_EQ(creator.getConfusedTargetIndex(), 0);
}

TEST(BodyCreator, IdsAreNeverReusedAndAnExistingIdKeepsItsPosition)
{
    BodyCreator creator;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(creator.addTarget(v3(10.0 * k, 0, 0), true), k);
    creator.removeTarget(2);
    EXPECT_EQ(creator.addTarget(v3(50, 0, 0), true), 3);
    creator.setNextTargetId(1);
    // Id 1 is still taken, so its position at x = 10 stays, yet the counter moves on and the next
    // call fills the free id 2.
    EXPECT_EQ(creator.addTarget(v3(99, 99, 99), false), 1);
    EXPECT_EQ(creator.getTargetPosition(1)[0], 10.0);
    EXPECT_EQ(creator.addTarget(v3(70, 0, 0), false), 2);
    std::vector<int> ids;
    creator.getTargetIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3}));
    std::vector<Vector> positions;
    creator.getTargetPositions(positions);
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[2][0], 70.0);
    EXPECT_EQ(positions[3][0], 50.0);
}

TEST(BodyCreator, AveragesThirtySamplesToTheirMean)
{
    BodyCreator creator;
    creator.addTarget(v3(0, 0, 0), false);
    creator.addTarget(v3(100, 0, 0), false);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    double sum[2][3] = {};
    for (int s = 0; s < 30; ++s) {
        std::vector<Vector> sample;
        for (int k = 0; k < 2; ++k) {
            // z is near 1000 while the targets were added at z = 0, so the mean must leave out the
            // starting position.
            const Vector p = v3(100.0 * k + noise(rng), noise(rng), 1000 + noise(rng));
            for (int c = 0; c < 3; ++c) sum[k][c] += p[c];
            sample.push_back(p);
        }
        creator.addSample(sample);
    }
    EXPECT_EQ(creator.getNbSamples(), 30);
    creator.computeMean();
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(creator.getTargetPosition(k)[c], sum[k][c] / 30, 1e-12);

    // A reset series starts its sums again.
    creator.resetSamples();
    creator.addSample({v3(1, 2, 3), v3(4, 5, 6)});
    creator.computeMean();
    EXPECT_EQ(creator.getTargetPosition(1)[2], 6.0);
}

TEST(BodyCreator, FailuresCarryTheirSourceLineAndMessage)
{
    BodyCreator creator;
    creator.addTarget(v3(0, 0, 0), false);
    const struct {
        std::function<void()> call;
        std::string expected;
    } cases[] = {
        {[&] { creator.addTarget(Vector(2), true); }, "rbcreator(68) invalid vector size"},
        {[&] { creator.removeTarget(5); }, "rbcreator(107) invalid target idx"},
        {[&] { creator.getTargetPosition(5); }, "rbcreator(140) invalid target idx"},
        {[&] { creator.addSample({v3(0, 0, 0), v3(1, 1, 1)}); }, "rbcreator(336) invalid collection size"},
        {[&] { creator.computeMean(); }, "rbcreator(344) no sample available"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.call), c.expected);
    // A target added during a series makes the next sample the wrong size.
    creator.addSample({v3(0, 0, 0)});
    // Two positions now match the two targets, but the series began with one, so the sample is
    // still refused and not counted.
    creator.addTarget(v3(10, 0, 0), false);
    EXPECT_EQ(failure([&] { creator.addSample({v3(0, 0, 0), v3(10, 0, 0)}); }),
              "rbcreator(336) invalid collection size");
    EXPECT_EQ(creator.getNbSamples(), 1);
}

TEST(BodyCreator, IntegrityOverATableOfBodies)
{
    const double pi = std::acos(-1.0);
    const double below = pi / 36 - 1e-9, above = pi / 36 + 1e-9;
    // A third target on the bisector of the 100-long axis sees the same angle
    // from both ends; a fourth on the axis breaks the mirror symmetry.
    auto offAxis = [](double angle) {
        // The height over the midpoint gives atan(50 * tan(angle) / 50) = angle at each end; 5
        // degrees is a height of about 4.37.
        return std::vector<Vector>{v3(0, 0, 0), v3(100, 0, 0), v3(50, 50 * std::tan(angle), 0), v3(20, 0, 0)};
    };
    const struct {
        const char* name;
        std::vector<Vector> body;
        bool valid;
    } cases[] = {
        {"no target", {}, false},
        {"two targets", {v3(0, 0, 0), v3(100, 0, 0)}, false},
        {"collinear", {v3(0, 0, 0), v3(17, 0, 0), v3(45, 0, 0), v3(100, 0, 0)}, false},
        {"third just within 5 degrees", offAxis(below), false},
        {"third just beyond 5 degrees", offAxis(above), true},
        {"rectangle, found twice", {v3(0, 0, 0), v3(60, 0, 0), v3(60, 40, 0), v3(0, 40, 0)}, false},
        {"generic probe", {v3(0, 0, 0), v3(80, 0, 0), v3(10, 60, 0), v3(30, 20, 40)}, true},
    };
    // The rectangle fails since a half turn maps it onto itself, which leaves two ways to match
    // its corners.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BodyCreator creator;
        for (const Vector& p : c.body) creator.addTarget(p, false);
        EXPECT_EQ(creator.checkIntegrity(), c.valid);
    }
}

}  // namespace
