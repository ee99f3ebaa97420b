/*
 * Checks when a counted pointer deletes its object, using objects whose destructors add to tallies
 * owned by the test. A tally of 0 means still alive, 1 means deleted once, and 2 would mean
 * deleted twice.
 */
#include "platform/handleref/TCountedPtr.h"

#include <gtest/gtest.h>

namespace {

struct Tracked {
    explicit Tracked(int* gone) : gone(gone) {}
    virtual ~Tracked() { ++*gone; }
    int* gone;
};

// Has a tally of its own, to show that the derived destructor ran as well as the base one.
struct Derived : Tracked {
    Derived(int* gone, int* derivedGone) : Tracked(gone), derivedGone(derivedGone) {}
    ~Derived() override { ++*derivedGone; }
    int* derivedGone;
};

TEST(TCountedPtrTest, EmptyHoldsNothing)
{
    TCountedPtr<Tracked> empty;
    EXPECT_EQ(nullptr, empty.getPointer());
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(0, empty.getCount());
    TCountedPtr<Tracked> fromNull(nullptr);
    EXPECT_EQ(0, fromNull.getCount());
    // Copying and assigning empty pointers must cope with having no count block.
    TCountedPtr<Tracked> copy(empty);
    copy = fromNull;
    EXPECT_EQ(nullptr, copy.getPointer());
}

TEST(TCountedPtrTest, CopiesShareAndTheLastDeletes)
{
    int gone = 0;
    auto* object = new Tracked(&gone);
    {
        TCountedPtr<Tracked> a(object);
        EXPECT_EQ(object, a.getPointer());
        {
            TCountedPtr<Tracked> b(a);
            TCountedPtr<Tracked> c;
            // c was empty, so the assignment releases nothing and only adds the third reference.
            c = b;
            EXPECT_EQ(object, c.getPointer());
            EXPECT_EQ(3, a.getCount());
        }
        EXPECT_EQ(0, gone);
        EXPECT_EQ(1, a.getCount());
    }
    EXPECT_EQ(1, gone);
}

TEST(TCountedPtrTest, AssignmentReleasesTheFormerObject)
{
    int goneA = 0, goneB = 0;
    TCountedPtr<Tracked> a(new Tracked(&goneA));
    TCountedPtr<Tracked> b(new Tracked(&goneB));
    a = b;
    EXPECT_EQ(1, goneA);
    EXPECT_EQ(0, goneB);
    // The count goes from 2 to 3 and back to 2, because assignment adds the new reference before
    // it releases the old one.
    a = a;  // self-assignment keeps the object
    EXPECT_EQ(2, b.getCount());
    // Assigning an empty pointer gives up b's reference; a still holds the object until the same
    // is done to it.
    b = TCountedPtr<Tracked>();
    EXPECT_EQ(0, goneB);
    a = TCountedPtr<Tracked>();
    EXPECT_EQ(1, goneB);
}

TEST(TCountedPtrTest, DeletesAsTheHeldType)
{
    int gone = 0, derivedGone = 0;
    {
        TCountedPtr<Derived> p(new Derived(&gone, &derivedGone));
    }
    EXPECT_EQ(1, gone);
    EXPECT_EQ(1, derivedGone);
}

}  // namespace
