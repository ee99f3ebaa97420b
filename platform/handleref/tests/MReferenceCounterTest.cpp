/*
 * Raises and lowers a count by hand to check that goingAway() runs when it reaches zero and not
 * before.
 */
#include "platform/handleref/MReferenceCounter.h"

#include <gtest/gtest.h>

namespace {

class Counted : public MReferenceCounter {
public:
    explicit Counted(int* gone) : _gone(gone) {}

private:
    void goingAway() override
    {
        // The tally lives outside the object, so it can still be read after the delete.
        ++*_gone;
        delete this;
    }
    int* _gone;
};

TEST(MReferenceCounterTest, GoesAwayAtZeroOnly)
{
    int gone = 0;
    auto* c = new Counted(&gone);
    EXPECT_EQ(1, c->getCount());
    ++c->_nCount;
    // The count goes from 2 to 1 here, and to 0 at the next call, after which c must not be used.
    c->decrement();
    EXPECT_EQ(0, gone);
    c->decrement();
    EXPECT_EQ(1, gone);
}

}  // namespace
