/*
 * Checks an evaluation record: its empty initial state, its status per target id and the
 * independence of its copies. The tests set values through the setters and read them back, using
 * the target count to tell whether an entry was added, replaced or cleared.
 */
#include "bodies/stiffset/RBEval.h"

#include <gtest/gtest.h>

namespace {

using Rb::RBEval;

TEST(RBEval, NewRecordIsEmpty)
{
    const RBEval eval("ignored");
    EXPECT_TRUE(eval.hasNoOccultation());
    EXPECT_FALSE(eval.isSolValid());
    EXPECT_FALSE(eval.isPoseValid());
    EXPECT_EQ(eval.getRms(), 0.0);
    EXPECT_EQ(eval.getTgtCount(), 0u);
    // Starting from ones makes sure the zeros compared below were written by getPose.
    double p[6] = {1, 1, 1, 1, 1, 1};
    eval.getPose(p[0], p[1], p[2], p[3], p[4], p[5]);
    EXPECT_EQ(std::vector<double>(p, p + 6), std::vector<double>(6, 0.0));
    EXPECT_NE(eval.getClassName().find("RBEval"), std::string::npos);
}

TEST(RBEval, StatusesAreOnePerTargetAndReadingCreatesNone)
{
    RBEval eval;
    EXPECT_EQ(eval.getTgtStatus(7), RBEval::TgtStatusNone);
    EXPECT_EQ(eval.getTgtCount(), 0u);
    eval.setTgtStatus(7, RBEval::TgtStatusIdentified);
    // The second status for target 7 replaces the first, so three calls leave two entries.
    eval.setTgtStatus(7, RBEval::TgtStatusBadOrientation);
    eval.setTgtStatus(2, RBEval::TgtStatusOcculted);
    EXPECT_EQ(eval.getTgtCount(), 2u);
    EXPECT_EQ(eval.getTgtStatus(7), RBEval::TgtStatusBadOrientation);
    EXPECT_EQ(static_cast<uint32_t>(eval.getTgtStatus(2)), 5u);
    eval.clearTgtStatus();
    EXPECT_EQ(eval.getTgtCount(), 0u);
}

TEST(RBEval, CopiesAreIndependentAndCarryEverything)
{
    RBEval eval;
    eval.setPose(0.1, 0.2, 0.3, 4, 5, 6);
    eval.setRms(0.07);
    eval.setSolValid(true);
    eval.setPoseValid(true);
    eval.hasOccultation(true);
    eval.setTgtStatus(3, RBEval::TgtStatusFacingAway);

    RBEval copy(eval);
    RBEval assigned;
    // Target 9 must vanish on assignment; merged statuses would give a count of 2 below.
    assigned.setTgtStatus(9, RBEval::TgtStatusIdentified);
    assigned = eval;
    for (RBEval* r : {&copy, &assigned}) {
        double p[6];
        r->getPose(p[0], p[1], p[2], p[3], p[4], p[5]);
        EXPECT_EQ(std::vector<double>(p, p + 6), std::vector<double>({0.1, 0.2, 0.3, 4, 5, 6}));
        EXPECT_EQ(r->getRms(), 0.07);
        EXPECT_TRUE(r->isSolValid());
        EXPECT_TRUE(r->isPoseValid());
        EXPECT_FALSE(r->hasNoOccultation());
        EXPECT_EQ(r->getTgtCount(), 1u);
        EXPECT_EQ(r->getTgtStatus(3), RBEval::TgtStatusFacingAway);
        // If a copy shared its statuses, this would bring the original's count down to 0.
        r->clearTgtStatus();
    }
    EXPECT_EQ(eval.getTgtCount(), 1u);
    eval.hasOccultation(false);
    EXPECT_TRUE(eval.hasNoOccultation());
}

}  // namespace
