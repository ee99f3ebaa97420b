/*
 * Checks the vector and matrix storage, which is shared between copies and split off when a holder
 * asks for non-const access, and the block recycler that reuses freed memory. Most sharing tests
 * make a copy, touch one holder and then check both the values and whether the buffers are still
 * the same. Addresses are read through const references, because non-const access may itself split
 * the storage. The recycler tests move blocks between threads and join each thread before looking
 * at the result. Address reuse is not checked under the address sanitizer.
 */
#include "library/processing/math/TVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <thread>
#include <vector>

#include "library/processing/math/BlockRecycler.h"
#include "library/processing/math/Vector.h"
#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::raises;
using coretest::shares;
using coretest::values;

namespace {

// Exposes the share count of the storage.
struct CountedVector : TVector<double> {
    using TVector<double>::TVector;
    // Reads the count without going through an element accessor, so looking at it does not change
    // it.
    int count() const { return _pAllocator->getCount(); }
};

const double kSix[] = {1, 2, 3, 4, 5, 6};

}  // namespace

TEST(TVectorTest, CopyWriteUnsharesOnceAndKeepsSource)
{
    CountedVector a(kSix, 3);
    CountedVector b(a);
    EXPECT_EQ(2, a.count());
    EXPECT_TRUE(shares(a, b));

    // The write moves b to its own buffer first, so the count of 2 becomes 1 for each holder and a
    // keeps 2 at index 1.
    b[1] = 20.0;
    EXPECT_EQ((std::vector<double>{1, 2, 3}), values(a));
    EXPECT_EQ((std::vector<double>{1, 20, 3}), values(b));
    EXPECT_EQ(1, a.count());
    EXPECT_EQ(1, b.count());

    const double* own = static_cast<const CountedVector&>(b).data();
    b[2] = 30.0;  // sole holder: no second copy
    EXPECT_EQ(own, static_cast<const CountedVector&>(b).data());
}

TEST(TVectorTest, AssignmentSharesAndReleasesOldStorage)
{
    CountedVector a(kSix, 3);
    {
        CountedVector b(kSix, 6);
        b = a;
        EXPECT_EQ(2, a.count());
        EXPECT_EQ(3, b.getSize());
        // Letting go of the old storage before taking the new one would go wrong here, since both
        // are the same buffer.
        b = b;  // self-assignment keeps the share
        EXPECT_EQ(2, a.count());
    }
    // The end of the block destroyed b, which gave back its share.
    EXPECT_EQ(1, a.count());
}

TEST(TVectorTest, NonConstAccessorUnsharesConstDoesNot)
{
    const TVector<double> a(kSix, 4);
    TVector<double> b(a);
    // b is not const, so calling these accessors on it directly would pick the overloads that
    // unshare.
    const TVector<double>& cb = b;
    (void)cb[0];
    (void)cb.begin();
    (void)cb.end();
    (void)cb.getDataPtr();
    EXPECT_TRUE(shares(a, b));

    (void)b.getDataPtr();  // read only, still unshares
    EXPECT_FALSE(shares(a, b));
    EXPECT_EQ(values(a), values(b));
}

TEST(TVectorTest, EndIsOnePastLastWholeElement)
{
    TVector<double> v(kSix, 5);
    EXPECT_EQ(5, v.end() - v.begin());
    TVector<int> n(3);
    EXPECT_EQ(3, n.getSize());
    EXPECT_EQ(3u, n.size());
}

TEST(TVectorTest, ZeroedSetsEveryElement)
{
    CountedVector v(kSix, 6);
    CountedVector w(v);
    // The buffer is shared at this point, so w must split off before it is filled or v would be
    // zeroed too.
    w.zeroed();
    EXPECT_EQ(std::vector<double>(6, 0.0), values(w));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), values(v));
    EXPECT_EQ(1, v.count());
    EXPECT_EQ(1, w.count());
}

TEST(TVectorTest, InitFromPointer)
{
    TVector<double> v(kSix, 3);
    const double* before = static_cast<const TVector<double>&>(v).data();
    v.init(nullptr, 3);  // same count: values kept, buffer reused
    EXPECT_EQ((std::vector<double>{1, 2, 3}), values(v));
    EXPECT_EQ(before, static_cast<const TVector<double>&>(v).data());

    // The count still matches and v is the sole holder, so the new values go into the same buffer.
    v.init(kSix + 3, 3u);
    EXPECT_EQ((std::vector<double>{4, 5, 6}), values(v));
    EXPECT_EQ(before, static_cast<const TVector<double>&>(v).data());

    v.init(nullptr, 5);
    EXPECT_EQ(5, v.getSize());

    // Refill a shared value: the other holder keeps its values.
    TVector<double> w(kSix, 2);
    TVector<double> x(w);
    // The count is unchanged but the buffer is shared, so x must take its own copy of the values
    // even without a source pointer.
    x.init(nullptr, 2);
    EXPECT_FALSE(shares(w, x));
    EXPECT_EQ(values(w), values(x));
    x.init(kSix + 4, 2);
    EXPECT_EQ((std::vector<double>{1, 2}), values(w));
    EXPECT_EQ((std::vector<double>{5, 6}), values(x));
}

TEST(TVectorTest, InitFromOwnBufferIsSafe)
{
    TVector<double> v(kSix, 6);
    const double* p = static_cast<const TVector<double>&>(v).data();
    // The source lies inside the buffer being replaced: that buffer must stay alive until elements
    // 2 to 4 have been copied out.
    v.init(p + 2, 3);  // new size from the old buffer
    EXPECT_EQ((std::vector<double>{3, 4, 5}), values(v));
}

TEST(TVectorTest, InitValueCopyNeverShares)
{
    const TVector<double> src(kSix, 4);
    TVector<double> same(src);  // shares with src
    // The sizes match, but writing in place would keep the share, so a new buffer is needed.
    same.init(src);
    EXPECT_FALSE(shares(src, same));
    EXPECT_EQ(values(src), values(same));

    TVector<double> other(2);
    other.init(src);
    EXPECT_EQ(values(src), values(other));

    TVector<double> sized(kSix + 2, 4);
    const double* before = static_cast<const TVector<double>&>(sized).data();
    // Here the target is the sole holder and has the right size, so the values are copied in and
    // the address stays.
    sized.init(src);
    EXPECT_EQ(values(src), values(sized));
    EXPECT_EQ(before, static_cast<const TVector<double>&>(sized).data());
}

TEST(TVectorTest, ClearThenInitAllocatesAgain)
{
    TVector<double> v(kSix, 3);
    TVector<double> copy(v);
    // Clearing gives up only v's share; the copy still holds the three values.
    v.clear();
    EXPECT_EQ(0, v.getSize());
    EXPECT_EQ(nullptr, static_cast<const TVector<double>&>(v).data());
    EXPECT_EQ(3, copy.getSize());
    EXPECT_EQ(3.0, copy[2]);
    v.init(kSix, 2);
    EXPECT_EQ((std::vector<double>{1, 2}), values(v));

    TArray<double> a(kSix, 2, 3);
    a.clear();
    EXPECT_EQ(0, a.getRow());
    EXPECT_EQ(0, a.getCol());
    EXPECT_EQ(0, a.getLength());
    a.init(kSix, 3, 2);
    // With two columns, row 1 and column 1 is offset 1 * 2 + 1 = 3, which holds 4.
    EXPECT_EQ(4.0, a.at(1, 1));
}

TEST(TVectorTest, NegativeOrOversizedCountsRaise)
{
    EXPECT_TRUE(raises([] { TVector<double> v(-1); }, "Invalid size value"));
    EXPECT_TRUE(raises([] { TArray<double> a(-2, 3); }, "Invalid size value"));
    EXPECT_TRUE(raises([] { TArray<double> a(3, -2); }, "Invalid size value"));
    // The product 4,900,000,000 does not fit in 32 bits and would wrap to 605,032,704, a size that
    // looks valid, so the check cannot rely on a wrapped product.
    EXPECT_TRUE(raises([] { TArray<double> a(70000, 70000); }, "Invalid size value"));
    EXPECT_TRUE(raises([] { TVector<double> v(0x40000000u); }, "Invalid size value"));
    TVector<double> v(kSix, 3);
    // A rejected count must be noticed before the old storage is given up, so v keeps its three
    // elements.
    EXPECT_TRUE(raises([&] { v.init(kSix, -1); }, "Invalid size value"));
    EXPECT_EQ(3, v.getSize());
}

TEST(TArrayTest, RowMajorAccess)
{
    TArray<double> a(kSix, 2, 3);
    EXPECT_EQ(2, a.getRow());
    EXPECT_EQ(3u, a.getNbCol());
    EXPECT_EQ(6, a.getLength());
    // Offset 1 * 3 + 2 = 5, the last element.
    EXPECT_EQ(6.0, a.at(1, 2));
    EXPECT_EQ(4.0, a[1][0]);
    EXPECT_EQ(5.0, a.at(1u, 1u));
    EXPECT_EQ(6, a.end() - a.begin());
    const double* p = a;
    EXPECT_EQ(1.0, p[0]);
}

TEST(TArrayTest, CheckedAccessRejectsEveryOutsideIndex)
{
    TArray<double> a(kSix, 2, 3);
    const TArray<double>& ca = a;
    struct Case {
        int i, j;
    };
    // Row and column are checked separately: (0, 3) would be offset 3, which is inside the buffer
    // but belongs to row 1.
    for (const Case& c : {Case{-1, 0}, Case{0, -1}, Case{2, 0}, Case{0, 3}, Case{-1, -1}}) {
        EXPECT_TRUE(raises([&] { a.at(c.i, c.j) = 0.0; }, "Invalid index value"))
            << c.i << "," << c.j;
        EXPECT_TRUE(raises([&] { (void)ca.at(c.i, c.j); }, "Invalid index value"));
    }
    EXPECT_TRUE(raises([&] { (void)a.at(2u, 0u); }, "Invalid index value"));
    EXPECT_TRUE(raises([&] { (void)a.at(0u, 3u); }, "Invalid index value"));
    // The rejected writes raised before storing anything.
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), values(a));

    TArray<double> empty;
    EXPECT_TRUE(raises([&] { (void)empty.at(0, 0); }, "Invalid index value"));
    EXPECT_TRUE(raises([&] { (void)empty.at(0u, 0u); }, "Invalid index value"));
}

TEST(TArrayTest, CopyAndAssignShareWithDimensions)
{
    const TArray<double> a(kSix, 2, 3);
    TArray<double> b;
    b = a;
    EXPECT_TRUE(shares(a, b));
    EXPECT_EQ(2, b.getRow());
    EXPECT_EQ(3, b.getCol());
    b.at(0, 0) = 9.0;
    EXPECT_EQ(1.0, a.at(0, 0));

    TArray<double> c(1, 1);
    // Unlike assignment, init copies the values, and it replaces the 1 x 1 shape with 2 x 3.
    c.init(a);
    EXPECT_FALSE(shares(a, c));
    EXPECT_EQ(3, c.getCol());
    EXPECT_EQ(values(a), values(c));
}

TEST(TextFormTest, VectorAndMatrix)
{
    std::ostringstream os;
    os << TVector<double>(kSix, 0);
    EXPECT_EQ("Row(0)\n", os.str());

    const double v[] = {1, 2.5, -3};
    os.str("");
    os << TVector<double>(v, 3);
    EXPECT_EQ("Row(3)\n1.000000  2.500000  -3.000000  ", os.str());

    os.str("");
    // Elements are printed in fixed form whatever the stream is set to, while showpos applies to
    // them and to the dimensions. The stream's own flags must be back in place afterwards.
    os << std::scientific << std::showpos;
    os << TArray<double>(kSix, 2, 3);
    EXPECT_EQ(
        "Row(+2) x Col(+3)\n+1.000000  +2.000000  +3.000000  \n+4.000000  +5.000000  +6.000000  ",
        os.str());
    EXPECT_TRUE(os.flags() & std::ios::scientific);
    EXPECT_FALSE(os.flags() & std::ios::fixed);
    EXPECT_TRUE(os.flags() & std::ios::showpos);

    os.str("");
    // The stream's precision of 2 is used for the elements, and 0.125 then prints as 0.12 because
    // the default float form has returned.
    os << std::noshowpos << std::defaultfloat << std::setprecision(2) << TArray<double>(kSix, 1, 2)
       << " " << 0.125;
    EXPECT_EQ("Row(1) x Col(2)\n1.00  2.00   0.12", os.str());
}

namespace {
// The tag is declared but needs no definition. Its only use is to make a separate recycler type,
// so blocks from other users cannot mix with this test's blocks.
struct RecyclerTestTag;
using TestBlocks = BlockRecycler<RecyclerTestTag, 64, 2>;
}  // namespace

// A freed block serves its thread's next one; a thread keeps no more than its
// limit and gives its blocks back when it ends; a block may end on another
// thread than the one that took it.
TEST(BlockRecycler, BlocksServeTheirThreadAgainAndMayEndElsewhere)
{
    void* a = TestBlocks::allocate();
    TestBlocks::release(a);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(TestBlocks::allocate(), a);
#else
    a = TestBlocks::allocate();
#endif
    void* b = TestBlocks::allocate();
    void* c = TestBlocks::allocate();
    std::thread other([&] {
        // The limit is 2 and three blocks are freed, so this thread cannot keep them all.
        for (void* p : {a, b, c}) TestBlocks::release(p);  // one goes to the shared list
        void* again = TestBlocks::allocate();
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's build keeps no block
        EXPECT_TRUE(again == a || again == b || again == c);
#endif
        TestBlocks::release(again);
    });
    other.join();
    // Vector storage made on one thread and dropped on another.
    Vector v(20);
    for (int i = 0; i < 20; ++i) v[i] = i;
    // The copy shares v's buffer when the thread starts. Its non-const access splits it off there,
    // so the -1 never reaches v, and the split buffer is dropped on that thread.
    std::thread([copy = v]() mutable { EXPECT_EQ(copy[19], 19.0); copy[0] = -1.0; }).join();
    EXPECT_EQ(v[0], 0.0);
}

namespace {
struct HandOverTag;
using HandedBlocks = BlockRecycler<HandOverTag, 32, 2>;
}  // namespace

// Blocks made on a worker and freed on another thread past its count serve
// a thread that has none.
TEST(BlockRecycler, BlocksFreedPastTheCountServeAnotherThread)
{
    std::vector<void*> made;
    std::thread([&] {
        // All four blocks are still in use when the worker ends, so it has none of its own to give
        // back.
        for (int k = 0; k < 4; ++k) made.push_back(HandedBlocks::allocate());
    }).join();
    // This thread keeps at most two of the four, and the rest become available to others.
    for (void* p : made) HandedBlocks::release(p);
    void* taken = nullptr;
    std::thread([&] {
        // A new thread has no blocks of its own, so this one must come from those freed past the
        // limit.
        taken = HandedBlocks::allocate();
        HandedBlocks::release(taken);
    }).join();
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(std::find(made.begin(), made.end(), taken), made.end());
#endif
}

// Storage of every size around the edges of the recycled blocks (the inline
// room, the small blocks, each larger block up to 64 KiB, the heap past it)
// holds its elements beside its neighbours, and a dropped buffer serves the
// next of its size.
TEST(TVectorTest, StorageOfEverySizeKeepsItsElements)
{
    // Sizes come in pairs around the edges: 8192 doubles are exactly 64 KiB, the largest recycled
    // block, and 8193 go to the heap.
    for (int n : {12, 13, 64, 65, 128, 129, 1000, 4096, 4097, 8192, 8193}) {
        SCOPED_TRACE(n);
        Vector a(n), b(n);
        for (int i = 0; i < n; ++i) {
            a[i] = i;
            b[i] = -i;
        }
        Vector c = a;
        // This write splits c from a, so from here on three separate buffers are checked against
        // each other.
        c[n - 1] = 0.5;
        EXPECT_EQ(a[n - 1], n - 1.0);
        EXPECT_EQ(b[0], 0.0);
        EXPECT_EQ(b[n - 1], 1.0 - n);
        EXPECT_EQ(c[n - 2], a[n - 2]);
        const double* first = &b[0];
        // Dropping b's only share frees its buffer just before d asks for the same size. The saved
        // address is only compared, never read through.
        b = Vector();
        Vector d(n);
#if !defined(__SANITIZE_ADDRESS__)
        // Twelve elements fit in the inline room and 8193 come from the heap, so address reuse is
        // expected only between them.
        if (n > 12 && n <= 8192) {
            EXPECT_EQ(&d[0], first);
        }
#else
        (void)first;
#endif
        // Writing to the reused buffer must not disturb a or c, which are still alive.
        d[n - 1] = 2.0;
        EXPECT_EQ(a[n - 1], n - 1.0);
        EXPECT_EQ(c[n - 1], 0.5);
    }
}
