/*
 * Checks the in-memory behaviour of Stiffset: target ids, slots, normals and angles, the list of
 * targets to detect, copying and the point-to-line distance. Targets are addressed by id while
 * their data sits in slots that are freed and reused, so several tests remove, rename or pack
 * targets and then read the rest back by id. Refused calls must raise a StiffsetError with its
 * message and leave the body as it was. The list of targets to detect and the minimum number of
 * targets depend on each other, which makes the order of those calls matter.
 */
#include "bodies/stiffset/Stiffset.h"

#include <gtest/gtest.h>

#include <list>

#include "bodies/stiffset/StiffsetError.h"
#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace {

using Rb::Stiffset;
using testsupport::raises;
using testsupport::vec;

// The getter fills a list passed in; returning it by value lets a test compare the ids in one
// expression.
std::list<int> stiffsetTestIdsOf(const Stiffset& body)
{
    std::list<int> ids;
    body.getTargetsList(ids);
    return ids;
}

std::list<int> stiffsetTestToDetect(const Stiffset& body)
{
    std::list<int> ids;
    body.getListTargetsToDetect(ids);
    return ids;
}

// Opens the protected helpers.
class OpenStiffsetModel : public Stiffset {
public:
    using Stiffset::computePointLineDistance;
    using Stiffset::pack;
};

TEST(StiffsetModel, NewBodyHasTheDefaults)
{
    const Stiffset body;
    EXPECT_EQ(body.getNbTargets(), 0);
    EXPECT_EQ(body.getDefaultTargetsSize(), 6.0);
    EXPECT_EQ(body.getBestFitRmsThreshold(), 0.25);
    EXPECT_EQ(body.getNbMinTargets(), 3u);
    EXPECT_EQ(body.getTargetsType(), 1u);
    EXPECT_EQ(body.getVersionId(), 4u);
    EXPECT_EQ(body.getId(), "");
    EXPECT_EQ(body.getFilename(), "");
    EXPECT_FALSE(body.isPoseValid());
    EXPECT_EQ(body.getRms(), 0.0);
    // Starts with ones, so the zeros checked below must have been written by getPose.
    double p[6] = {1, 1, 1, 1, 1, 1};
    body.getPose(p[0], p[1], p[2], p[3], p[4], p[5]);
    for (double v : p) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(Stiffset("probe").getId(), "probe");
    EXPECT_NE(body.getClassName().find("Stiffset"), std::string::npos);
}

TEST(StiffsetModel, InsertionKeepsIdsInOrderAndRefusesDuplicates)
{
    Stiffset body;
    body.insertTarget(5, 1, 2, 3);
    body.insertTarget(2, 4, 5, 6, 0, 0, 1);
    body.insertTarget(9, 7, 8, 9, 0, 1, 0, 120);
    EXPECT_EQ(stiffsetTestIdsOf(body), (std::list<int>{2, 5, 9}));
    EXPECT_EQ(body.getNbTargets(), 3);

    // The id alone decides about a duplicate: both the short and the long form of insertTarget are
    // refused, whatever data they bring.
    const auto insertAgain = [&] { body.insertTarget(2, 0, 0, 0); };
    EXPECT_TRUE(raises<StiffsetError>(insertAgain, "2 exist!"));
    EXPECT_TRUE(
        raises<StiffsetError>([&] { body.insertTarget(9, 0, 0, 0, 1, 0, 0, 10); }, "9 exist!"));
    double x, y, z, i, j, k, a;
    // Target 2 still has the data of its first insertion after the refused one. It has a normal
    // but no angle, which getTarget reports as kNoAngle instead of raising an error.
    body.getTarget(2, x, y, z, i, j, k, a);
    EXPECT_EQ(vec({x, y, z, i, j, k}), vec({4, 5, 6, 0, 0, 1}));
    EXPECT_EQ(a, Stiffset::kNoAngle);
    body.getTarget(9, x, y, z, i, j, k, a);
    EXPECT_EQ(a, 120);
    EXPECT_EQ(body.getNbTargets(), 3);
}

TEST(StiffsetModel, RemovedSlotIsReusedWithTheSizeOfItsRemoval)
{
    Stiffset body;
    body.insertTarget(1, 0, 0, 0);
    body.insertTarget(5, 1, 1, 1, 0, 0, 1, 90);
    body.setTargetSize(5, 3.0);
    // The default size changes between the steps to show when a slot takes it. Target 5 has size
    // 3, its removal resets the slot to the default of that moment, 8, and target 7 gets this slot
    // and the 8 although the default is 10 by then.
    body.setDefaultTargetsSize(8.0);
    body.clearTarget(5);
    body.setDefaultTargetsSize(10.0);
    body.insertTarget(7, 2, 2, 2);
    // Nothing of the removed target 5, which had a normal and an angle, may show through in the
    // reused slot.
    EXPECT_FALSE(body.hasNormal(7));
    EXPECT_FALSE(body.hasAngle(7));
    EXPECT_EQ(body.getTargetSize(7), 8.0);  // the default when 5 went
    // The only free slot went to target 7, so this target takes the current default of 10.
    body.insertTarget(8, 3, 3, 3);          // a new slot
    EXPECT_EQ(body.getTargetSize(8), 10.0);
    EXPECT_FALSE(body.testTargetExistence(5));
    EXPECT_EQ(body.getNbTargets(), 3);
}

TEST(StiffsetModel, UnknownIdsRaiseTheirMessages)
{
    Stiffset body;
    body.insertTarget(1, 0, 0, 0);
    struct Case {
        // Each call is stored and runs later inside raises, so one table can hold methods with
        // different parameters.
        std::function<void()> call;
        const char* message;
    };
    // Declared before the table because its lambdas capture these variables by reference.
    double x, y, z, i, j, k, a;
    // The message belongs to the check, and its wording and punctuation differ from method to
    // method. Target 12 does not exist; target 1 exists without a normal, which setAngleTarget and
    // the getters of the normal refuse, while getAngleTarget accepts it.
    const Case cases[] = {
        {[&] { body.updateTargetPosition(12, 0, 0, 0); }, "12 wrong target id.!"},
        {[&] { body.updateTargetNormal(12, 0, 0, 1); }, "12 wrong target id.!"},
        {[&] { body.updateTarget(12, 0, 0, 0, 0, 0, 1); }, "12 wrong target id!"},
        {[&] { body.updateTarget(12, 0, 0, 0, 0, 0, 1, 5); }, "12 wrong target id.!"},
        {[&] { body.setAngleTarget(12, 5); }, "12 wrong target id!"},
        {[&] { body.setTargetSize(12, 5); }, "12 wrong target id!"},
        {[&] { body.clearNormal(12); }, "12 wrong target id. !"},
        {[&] { body.clearAngle(12); }, "12 wrong target id. !"},
        {[&] { body.clearTarget(12); }, "12 wrong target id.!"},
        {[&] { body.renameTarget(12, 13); }, "12 wrong atrget id.!"},
        {[&] { body.hasNormal(12); }, "12 wrong target id. !"},
        {[&] { body.hasAngle(12); }, "12 wrong target id. !"},
        {[&] { body.getAngleTarget(12); }, "12 wrong target id!"},
        {[&] { body.getTargetSize(12); }, "12 wrong target id!"},
        {[&] { body.getTargetPosition(12, x, y, z); }, "12 wrong target id. !"},
        {[&] { body.getTargetNormal(12, i, j, k); }, "12 wrong target id. !"},
        {[&] { body.getTarget(12, x, y, z, i, j, k); }, "12 wrong target id. !"},
        {[&] { body.getTarget(12, x, y, z, i, j, k, a); }, "12 wrong target id. !"},
        {[&] { body.belongsToListTargetsToDetect(12); }, "12 wrong target id.!"},
        {[&] {
             body.setListTargetsToDetect({1, 12});
         },
         "12 wrong target id.!"},
        // A target without normal.
        {[&] { body.setAngleTarget(1, 5); }, "1 has no normal!"},
        {[&] { body.getTargetNormal(1, i, j, k); }, "1 has no normal !"},
        {[&] { body.getTarget(1, x, y, z, i, j, k); }, "1 has no normal !"},
        {[&] { body.setNbMinTargets(2); }, " Nb. targets to detect < 3  !!!"},
    };
    for (const auto& c : cases) EXPECT_TRUE(raises<StiffsetError>(c.call, c.message)) << c.message;
    // The refused calls left no trace: target 1 still has no angle and the minimum is still 3.
    // Three is the lowest minimum accepted, two is refused.
    EXPECT_EQ(body.getAngleTarget(1), Stiffset::kNoAngle);
    EXPECT_EQ(body.getNbMinTargets(), 3u);
    body.setNbMinTargets(3);
    EXPECT_EQ(body.getNbMinTargets(), 3u);
}

TEST(StiffsetModel, UpdatesAndClearsChangeOnlyTheirPart)
{
    Stiffset body;
    body.insertTarget(1, 0, 0, 0);
    // The normal has to come first, because setAngleTarget refuses a target without one.
    body.updateTargetNormal(1, 0, 1, 0);
    body.setAngleTarget(1, 60);
    EXPECT_TRUE(body.hasAngle(1));
    // A new position must leave the normal and the angle alone, as the seven values below show.
    body.updateTargetPosition(1, 4, 5, 6);
    double x, y, z, i, j, k, a;
    body.getTarget(1, x, y, z, i, j, k, a);
    EXPECT_EQ(vec({x, y, z, i, j, k, a}), vec({4, 5, 6, 0, 1, 0, 60}));
    body.clearAngle(1);
    EXPECT_FALSE(body.hasAngle(1));
    EXPECT_TRUE(body.hasNormal(1));
    body.updateTarget(1, 7, 8, 9, 1, 0, 0, 30);
    body.getTarget(1, x, y, z, i, j, k, a);
    EXPECT_EQ(vec({x, y, z, i, j, k, a}), vec({7, 8, 9, 1, 0, 0, 30}));
    body.clearNormal(1);
    EXPECT_FALSE(body.hasNormal(1));
    EXPECT_TRUE(body.hasAngle(1));  // the angle stays; it is only not saved
}

TEST(StiffsetModel, TargetsToDetectRaiseTheMinimumAndRefusalsKeepTheOldList)
{
    Stiffset body;
    for (int id = 1; id <= 6; ++id) body.insertTarget(id, id, 0, 0);
    // Two ids are fewer than the minimum of 3, which therefore stays.
    body.setListTargetsToDetect({1, 2});
    EXPECT_EQ(body.getNbMinTargets(), 3u);
    EXPECT_TRUE(body.belongsToListTargetsToDetect(2));
    EXPECT_FALSE(body.belongsToListTargetsToDetect(3));

    // Targets 3 and 4 exist and only 99 does not, yet the old list {1, 2} must survive. All ids
    // have to be checked before the list is changed.
    EXPECT_TRUE(raises<StiffsetError>(
        [&] {
            body.setListTargetsToDetect({3, 4, 99});
        },
        "99 wrong target id.!"));
    EXPECT_EQ(stiffsetTestToDetect(body), (std::list<int>{1, 2}));

    // Five ids raise the minimum from 3 to 5, and the order given is kept.
    body.setListTargetsToDetect({5, 4, 3, 2, 1});
    EXPECT_EQ(body.getNbMinTargets(), 5u);
    EXPECT_EQ(stiffsetTestToDetect(body), (std::list<int>{5, 4, 3, 2, 1}));
    // The minimum only follows a longer list upwards; emptying the list leaves it at 5.
    body.setListTargetsToDetect({});
    EXPECT_TRUE(stiffsetTestToDetect(body).empty());
    EXPECT_EQ(body.getNbMinTargets(), 5u);

    body.setListTargetsToDetect({2, 4});
    // Removing a target also takes its id out of the list to detect, so the list does not name a
    // target that is gone.
    body.clearTarget(2);
    EXPECT_EQ(stiffsetTestToDetect(body), (std::list<int>{4}));
}

TEST(StiffsetModel, RenameMovesTheTargetAndItsPlaceToDetect)
{
    Stiffset body;
    body.insertTarget(4, 1, 2, 3, 0, 0, 1, 45);
    body.setTargetSize(4, 2.5);
    body.insertTarget(6, 0, 0, 0);
    body.insertTarget(7, 0, 0, 0);
    body.setListTargetsToDetect({4, 7});
    // Renaming onto an id in use is refused before anything moves, so target 4 keeps its id.
    EXPECT_TRUE(raises<StiffsetError>([&] { body.renameTarget(4, 6); }, "6 exist!"));
    EXPECT_EQ(stiffsetTestIdsOf(body), (std::list<int>{4, 6, 7}));

    // The new id goes to the end of the list to detect rather than to the old place: {4, 7}
    // becomes {7, 10}. Position, normal, angle and size move along with the target.
    body.renameTarget(4, 10);
    EXPECT_EQ(stiffsetTestIdsOf(body), (std::list<int>{6, 7, 10}));
    EXPECT_EQ(stiffsetTestToDetect(body), (std::list<int>{7, 10}));
    double x, y, z, i, j, k, a;
    body.getTarget(10, x, y, z, i, j, k, a);
    EXPECT_EQ(vec({x, y, z, i, j, k, a}), vec({1, 2, 3, 0, 0, 1, 45}));
    EXPECT_EQ(body.getTargetSize(10), 2.5);
}

TEST(StiffsetModel, ClearTargetsKeepsIdAndSettingsButResetsSizeAndMinimum)
{
    Stiffset body("B");
    for (int id = 1; id <= 5; ++id) body.insertTarget(id, id, 0, 0);
    // Raises the minimum to 5, so the 3 expected after clearTargets is a real reset.
    body.setListTargetsToDetect({1, 2, 3, 4, 5});
    body.setDefaultTargetsSize(9.0);
    body.setBestFitRmsThreshold(0.7);
    body.setPose(1, 2, 3, 4, 5, 6);
    body.setTargetsType(Stiffset::TargetTypeUnknown);
    // Targets, list to detect, default size and minimum go back to those of a new body. Id, RMS
    // threshold, targets type and pose are kept.
    body.clearTargets();
    EXPECT_EQ(body.getNbTargets(), 0);
    EXPECT_TRUE(stiffsetTestIdsOf(body).empty());
    EXPECT_TRUE(stiffsetTestToDetect(body).empty());
    EXPECT_EQ(body.getId(), "B");
    EXPECT_EQ(body.getBestFitRmsThreshold(), 0.7);
    EXPECT_EQ(body.getDefaultTargetsSize(), 6.0);
    EXPECT_EQ(body.getNbMinTargets(), 3u);
    EXPECT_EQ(body.getTargetsType(), Stiffset::TargetTypeUnknown);
    double p[6];
    body.getPose(p[0], p[1], p[2], p[3], p[4], p[5]);
    EXPECT_EQ(vec({p[0], p[1], p[2], p[3], p[4], p[5]}), vec({1, 2, 3, 4, 5, 6}));
}

TEST(StiffsetModel, CopyIsDeepAndComplete)
{
    // Held by a pointer so that the original can be destroyed while its copies live on.
    auto original = std::make_unique<Stiffset>("C");
    original->insertTarget(1, 1, 2, 3, 0, 0, 1, 70);
    original->insertTarget(2, 4, 5, 6);
    original->insertTarget(3, 7, 8, 9);
    // Leaves a free slot in the original, so the copies have to take over the free slots as well
    // as the targets.
    original->clearTarget(2);
    original->setListTargetsToDetect({3});
    original->setFilename("c.rb");
    original->setPose(1, 2, 3, 4, 5, 6);
    original->setRms(0.1);
    original->setPoseValid(true);
    // Comes after the list is set. One id to detect leaves the minimum at 3, so the 4 can only
    // come from this call.
    original->setNbMinTargets(4);
    original->isConsistent(1, 1, 1);

    Stiffset copy(*original);
    Stiffset assigned;
    // Assignment must drop target 99; the ids expected below are those of the original alone.
    assigned.insertTarget(99, 0, 0, 0);
    assigned = *original;
    // From here on a copy that still pointed into the original would read freed memory.
    original.reset();
    for (Stiffset* body : {&copy, &assigned}) {
        EXPECT_EQ(body->getId(), "C");
        EXPECT_EQ(stiffsetTestIdsOf(*body), (std::list<int>{1, 3}));
        EXPECT_EQ(stiffsetTestToDetect(*body), (std::list<int>{3}));
        EXPECT_EQ(body->getFilename(), "c.rb");
        EXPECT_TRUE(body->isPoseValid());
        EXPECT_EQ(body->getNbMinTargets(), 4u);
        EXPECT_EQ(body->getAngleTarget(1), 70);
        std::vector<std::list<int>> description;
        // Only has to work on a body whose source is gone; the description itself is not compared.
        body->getInconsistencyDescription(description);
        // The freed slot is reused by the copy too.
        body->insertTarget(5, 0, 0, 0);
        EXPECT_EQ(body->getTargetSize(5), 6.0);
    }
}

TEST(StiffsetModel, PackCompactsTheSlotsAndKeepsEveryTarget)
{
    OpenStiffsetModel body;
    // Every value follows from the id, so a mix-up is visible: target 3 has X 3, Y 30, angle 30
    // and, after the next line, size 3.
    for (int id = 1; id <= 6; ++id) body.insertTarget(id, id, 10 * id, 0, 0, 0, 1, id * 10.0);
    for (int id = 1; id <= 6; ++id) body.setTargetSize(id, id);
    body.clearTarget(2);
    body.clearTarget(5);
    // Two of six slots are free. Packing closes the gaps, so targets may change slots and the
    // lookup by id has to follow them.
    body.pack();
    body.insertTarget(7, 70, 0, 0);  // no free slot left: a new one
    // The default size 6 shows that target 7 starts fresh.
    EXPECT_EQ(body.getTargetSize(7), 6.0);
    for (int id : {1, 3, 4, 6}) {
        double x, y, z, i, j, k, a;
        body.getTarget(id, x, y, z, i, j, k, a);
        EXPECT_EQ(vec({x, y, a}), vec({double(id), 10.0 * id, id * 10.0}));
        EXPECT_EQ(body.getTargetSize(id), id);
    }
    // Six targets minus two removed plus the new one.
    EXPECT_EQ(body.getNbTargets(), 5);
}

// The arguments are the point and then two points of the line. The distance is the length of the
// cross product of (point - first) and (second - first), divided by the length of (second -
// first). For the diagonal line that is 2 / sqrt(8), which equals sqrt(1/2).
TEST(StiffsetModel, PointLineDistanceIsTheClosedForm)
{
    const OpenStiffsetModel body;
    // Line along x through (0, 0, 5): the point (3, 4, 5) lies 4 away.
    EXPECT_DOUBLE_EQ(body.computePointLineDistance(vec({3, 4, 5}), vec({0, 0, 5}), vec({1, 0, 5})),
                     4.0);
    // Diagonal line x = y in z = 0: (1, 0, 0) lies sqrt(1/2) away.
    EXPECT_NEAR(body.computePointLineDistance(vec({1, 0, 0}), vec({0, 0, 0}), vec({2, 2, 0})),
                std::sqrt(0.5), 1e-15);
    // The point lies on the line but beyond its second point. The result is 0 because the line has
    // no ends; measured to the segment it would be about 4.24.
    EXPECT_EQ(body.computePointLineDistance(vec({5, 5, 0}), vec({0, 0, 0}), vec({2, 2, 0})), 0.0);
}

}  // namespace
