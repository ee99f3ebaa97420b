/*
 * Tests how a body of targets is searched for layouts that make identification ambiguous: targets
 * never seen together, too close, in line, at equal distances or forming matching triangles.
 * bodyOf turns a table of targets into a body, isConsistent or isTargetConsistent returns a flag,
 * and descriptionOf reads the ids involved. That description is stored in the body, so results
 * depend on earlier calls: reading it before a computation raises an error, and the single-target
 * test can add to it.
 */
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "testing/TestSupport.h"

namespace {

using Rb::Stiffset;
using testsupport::raises;
using Description = std::vector<std::list<int>>;

struct Target {
    int id;
    double x, y, z;
    int normal;  // 0 none, +1 along +z, -1 along -z
};

// The using-declarations make these two methods callable from the tests; the body otherwise
// behaves as a Stiffset.
class OpenStiffset : public Stiffset {
public:
    using Stiffset::areTargetsVisibleSimultaneously;
    using Stiffset::areTrianglesIdentical;
};

OpenStiffset bodyOf(const std::vector<Target>& targets)
{
    OpenStiffset body;
    for (const auto& t : targets) {
        // 0 selects the overload without a normal, so the target has no facing side; otherwise the
        // value is the z component of the normal.
        if (t.normal == 0)
            body.insertTarget(t.id, t.x, t.y, t.z);
        else
            body.insertTarget(t.id, t.x, t.y, t.z, 0, 0, t.normal);
    }
    return body;
}

Description descriptionOf(const Stiffset& body)
{
    Description d;
    body.getInconsistencyDescription(d);
    return d;
}

// A general body: no close, aligned or equidistant targets.
const std::vector<Target> kGeneral = {
    {1, 0, 0, 0, 0}, {2, 41, 3, 0, 0}, {3, 12, 61, 4, 0}, {4, -23, 31, 12, 0}, {5, 8, 19, 47, 0}};

TEST(StiffsetConsistency, EachKindOfAmbiguityIsFoundWithItsDescription)
{
    struct Case {
        const char* what;
        std::vector<Target> targets;
        double confusion, distance, alignment;
        Rb::FlagConsistency expected;
        Description description;
    };
    // Each ambiguous body is laid out for the one flag it expects. The line has gaps of 20, 50 and
    // 90, so its distances 20, 50, 70, 90, 140 and 160 all differ and alignment is what gets
    // reported; in the square, 1-2 and 1-4 are the first equal pair, both 10.
    const Case cases[] = {
        {"opposite normals",
         {{1, 0, 0, 0, 1}, {2, 40, 0, 0, -1}, {3, 0, 50, 0, 1}},
         1,
         0.1,
         0.1,
         Rb::FcNotVisible,
         {{1, 2, 3}}},
        // gap 10 - 3 - 3 = 4, at most the threshold
        {"confused at the threshold",
         {{1, 0, 0, 0, 0}, {2, 10, 0, 0, 0}, {3, 50, 80, 0, 0}},
         4,
         0.1,
         0.1,
         Rb::FcConfusedTargets,
         {{1, 2}}},
        {"on one line",
         {{1, 0, 0, 0, 0}, {2, 20, 0, 0, 0}, {3, 70, 0, 0, 0}, {4, 160, 0, 0, 0}},
         1,
         0.01,
         0.1,
         Rb::FcAllAligned,
         {{1, 2, 3, 4}}},
        {"square",
         {{1, 0, 0, 0, 0}, {2, 10, 0, 0, 0}, {3, 10, 10, 0, 0}, {4, 0, 10, 0, 0}},
         1,
         0.01,
         0.1,
         Rb::FcEqualDistances,
         {{1, 2}, {1, 4}}},
        {"three of four aligned",
         {{1, 0, 0, 0, 0}, {2, 10, 0, 0, 0}, {3, 37, 0, 0, 0}, {4, 3, 23, 0, 0}},
         1,
         0.01,
         0.1,
         Rb::FcAlignedTargets,
         {{1, 2, 3}}},
        {"general", kGeneral, 1, 0.5, 0.5, Rb::FcConsistent, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenStiffset body = bodyOf(c.targets);
        EXPECT_EQ(body.isConsistent(c.confusion, c.distance, c.alignment), c.expected);
        EXPECT_EQ(descriptionOf(body), c.description);
    }
    // The gap of 4 exceeds 3.9, so the same body is no longer confused.
    OpenStiffset close = bodyOf(cases[1].targets);
    EXPECT_NE(close.isConsistent(3.9, 0.1, 0.1), Rb::FcConfusedTargets);
}

// The back face is the front face turned half a turn about x: two triangles,
// never seen together, alike in size and in the way their normals face.
TEST(StiffsetConsistency, IsometricTrianglesOfOppositeFaces)
{
    // Both triangles have sides of 30, 22.36 and 28.28. Pairs such as 1-2 and 4-5 are equally
    // long, yet the flag names the triangles and not the equal distances.
    OpenStiffset body = bodyOf({{1, 0, 0, 0, 1},
                                {2, 30, 0, 0, 1},
                                {3, 10, 20, 0, 1},
                                {4, 0, 0, -20, -1},
                                {5, 30, 0, -20, -1},
                                {6, 10, -20, -20, -1}});
    EXPECT_EQ(body.isConsistent(1, 0.1, 0.1), Rb::FcIsometricTriangles);
    EXPECT_EQ(descriptionOf(body), (Description{{1, 2, 3}, {4, 5, 6}}));
    // In some order of the second triangle; with normals facing alike only.
    EXPECT_TRUE(body.areTrianglesIdentical(1, 2, 3, body, 6, 4, 5, 0.1, false, true));
    // The last two arguments ask for a fixed vertex order and for a comparison of normals. Taken
    // as 6, 4, 5 the second triangle starts with a side of 22.36 against 30 for 1-2, so it matches
    // only when the order is free.
    EXPECT_FALSE(body.areTrianglesIdentical(1, 2, 3, body, 6, 4, 5, 0.1, true, false));
    OpenStiffset sameNormals = bodyOf({{1, 0, 0, 0, 1},
                                       {2, 30, 0, 0, 1},
                                       {3, 10, 20, 0, 1},
                                       {4, 0, 0, -20, 1},
                                       {5, 30, 0, -20, 1},
                                       {6, 10, -20, -20, 1}});
    // Rotated the same way, the normals end up opposite to the others'.
    EXPECT_FALSE(sameNormals.areTrianglesIdentical(1, 2, 3, sameNormals, 4, 5, 6, 0.1, true, true));
    EXPECT_TRUE(sameNormals.areTrianglesIdentical(1, 2, 3, sameNormals, 4, 5, 6, 0.1, true, false));
}

TEST(StiffsetConsistency, VisibilityComparesUnitNormalsWithMinus0999)
{
    OpenStiffset body;
    body.insertTarget(1, 0, 0, 0, 0, 0, 2);
    body.insertTarget(2, 1, 0, 0, 0, 0, -5);
    body.insertTarget(3, 2, 0, 0);
    // The limit of -0.999 is about 177.4 degrees between normals. -0.9995, about 178.2 degrees, is
    // past it and rules the pair out; -0.9985, about 176.9 degrees, is not.
    const double beyond = -0.9995, within = -0.9985;
    body.insertTarget(4, 3, 0, 0, std::sqrt(1 - beyond * beyond), 0, beyond);
    // Scaled: only the directions count.
    body.insertTarget(5, 4, 0, 0, 3 * std::sqrt(1 - within * within), 0, 3 * within);
    EXPECT_FALSE(body.areTargetsVisibleSimultaneously(1, 2));
    EXPECT_TRUE(body.areTargetsVisibleSimultaneously(1, 3));
    EXPECT_FALSE(body.areTargetsVisibleSimultaneously(1, 4));
    EXPECT_TRUE(body.areTargetsVisibleSimultaneously(std::vector<int>{1, 3, 5}));
    // One opposed pair is enough to refuse the list, wherever it stands.
    EXPECT_FALSE(body.areTargetsVisibleSimultaneously(std::vector<int>{3, 1, 2}));
}

// Targets 4 and 5 face away from 1, 2, 3 and lie off their line: the body is
// not all aligned, whatever the first pair alone shows.
TEST(StiffsetConsistency, AlignmentIsDecidedOnlyByTestedTargets)
{
    OpenStiffset body = bodyOf({{1, 0, 0, 0, 1},
                                {2, 10, 0, 0, 1},
                                {3, 25, 0, 0, 1},
                                {4, 5, 20, 0, -1},
                                {5, 30, 17, 0, -1}});
    EXPECT_EQ(body.isConsistent(1, 0.01, 0.1), Rb::FcAlignedTargets);
    EXPECT_EQ(descriptionOf(body), (Description{{1, 2, 3}}));

    // A new body keeps the description above out of this check, because isTargetConsistent appends
    // to what is stored. For target 3 it reports the pair {1, 3} and not the whole line.
    OpenStiffset again = bodyOf({{1, 0, 0, 0, 1},
                                 {2, 10, 0, 0, 1},
                                 {3, 25, 0, 0, 1},
                                 {4, 5, 20, 0, -1},
                                 {5, 30, 17, 0, -1}});
    EXPECT_EQ(again.isTargetConsistent(3, 1, 0.01, 0.1), Rb::FcAlignedTargets);
    EXPECT_EQ(descriptionOf(again), (Description{{1, 3}}));
}

TEST(StiffsetConsistency, SingleTargetTest)
{
    {
        OpenStiffset line =
            bodyOf({{1, 0, 0, 0, 0}, {2, 20, 0, 0, 0}, {3, 70, 0, 0, 0}, {4, 160, 0, 0, 0}});
        line.isConsistent(1, 0.01, 0.1);
        EXPECT_EQ(line.isTargetConsistent(3, 1, 0.01, 0.1), Rb::FcAllAligned);
        EXPECT_EQ(descriptionOf(line), (Description{{1, 2, 3, 4}}));  // unchanged
    }
    {
        OpenStiffset close = bodyOf({{1, 0, 0, 0, 0}, {2, 10, 0, 0, 0}, {3, 50, 80, 0, 0}});
        EXPECT_EQ(close.isTargetConsistent(2, 4, 0.1, 0.1), Rb::FcConfusedTargets);
        EXPECT_EQ(descriptionOf(close), (Description{{1, 2}}));
        // Appended to what the description held.
        EXPECT_EQ(close.isTargetConsistent(1, 4, 0.1, 0.1), Rb::FcConfusedTargets);
        // The tested target comes last in its pair, so testing 1 after 2 gives {2, 1} for the same
        // two targets.
        EXPECT_EQ(descriptionOf(close), (Description{{1, 2}, {2, 1}}));
    }
    {
        OpenStiffset square =
            bodyOf({{1, 0, 0, 0, 0}, {2, 10, 0, 0, 0}, {3, 10, 10, 0, 0}, {4, 0, 10, 0, 0}});
        EXPECT_EQ(square.isTargetConsistent(4, 1, 0.01, 0.1), Rb::FcEqualDistances);
        // d(1,2) = d(1,4), the first equal pair with 4.
        EXPECT_EQ(descriptionOf(square), (Description{{1, 2}, {1, 4}}));
    }
    // The two nearest distances in this body are 59.62, from 2 to 5, and 60.24, from 3 to 5; they
    // differ by 0.63, over the 0.5 passed below. Moving a target can close that gap.
    OpenStiffset general = bodyOf(kGeneral);
    EXPECT_EQ(general.isTargetConsistent(3, 1, 0.5, 0.5), Rb::FcConsistent);
    EXPECT_TRUE(raises<StiffsetError>([&] { general.isTargetConsistent(12, 1, 1, 1); },
                                      "12 wrong target id.!"));
    // A body with one target gets a flag, while an unknown id raises an error.
    OpenStiffset single = bodyOf({{1, 0, 0, 0, 0}});
    EXPECT_EQ(single.isTargetConsistent(1, 1, 1, 1), Rb::FcTooFewTargets);
}

TEST(StiffsetConsistency, TooFewTargetsKeepTheDescription)
{
    OpenStiffset body = bodyOf({{1, 0, 0, 0, 0}, {2, 10, 0, 0, 0}, {3, 50, 80, 0, 0}});
    EXPECT_TRUE(
        raises<StiffsetError>([&] { descriptionOf(body); }, "You must compute the consistency"));
    body.isConsistent(4, 0.1, 0.1);
    // Two targets are too few to be tested, so the next isConsistent returns its flag and leaves
    // the description of the call before.
    body.clearTarget(3);
    EXPECT_EQ(body.isConsistent(4, 0.1, 0.1), Rb::FcTooFewTargets);
    EXPECT_EQ(descriptionOf(body), (Description{{1, 2}}));
}

TEST(StiffsetConsistency, CanBeIdentifiedAndCompatibility)
{
    struct Case {
        std::vector<Target> targets;
        bool loose, strict;
    };
    // A body wholly in line fails both tests; three targets in line out of four, or equal
    // distances, fail the strict one alone.
    const Case cases[] = {
        {{{1, 0, 0, 0, 0}, {2, 20, 0, 0, 0}, {3, 70, 0, 0, 0}, {4, 160, 0, 0, 0}}, false, false},
        {{{1, 0, 0, 0, 0}, {2, 10, 0, 0, 0}, {3, 37, 0, 0, 0}, {4, 3, 23, 0, 0}}, true, false},
        {{{1, 0, 0, 0, 0}, {2, 10, 0, 0, 0}, {3, 10, 10, 0, 0}, {4, 0, 10, 0, 0}}, true, false},
        {kGeneral, true, true},
    };
    for (const Case& c : cases) {
        OpenStiffset body = bodyOf(c.targets);
        EXPECT_EQ(body.canBeIdentified(1, 0.01, 0.1, false), c.loose);
        EXPECT_EQ(body.canBeIdentified(1, 0.01, 0.1, true), c.strict);
    }
    const Stiffset empty;
    // An empty body is compatible, but no comparison is stored for it, so the description still
    // cannot be read afterwards.
    EXPECT_TRUE(empty.isCompatibleWith(bodyOf(kGeneral), 0.0));
    Description d;
    EXPECT_TRUE(raises<StiffsetError>([&] { empty.getCompatibilityDescription(d); },
                                      "You must compute the compatibility"));
}

}  // namespace
