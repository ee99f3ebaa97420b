/*
 * Pins the starting values of the command records and the ownership rules of the byte array in
 * INITFLASHPrimitive. Built from a pointer, that record makes its own copy of the bytes; copied or
 * assigned from another record, it takes the array and leaves the source null. One array therefore
 * has one holder at a time.
 */
#include "serial/Primitives.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(PrimitivesTest, Defaults)
{
    const BurstData burst;
    EXPECT_EQ(0, burst._nCam);
    EXPECT_EQ(1, burst._nReadings);
    EXPECT_EQ(1000, burst._nParam2);
    const PROGPrimitive prog;
    EXPECT_EQ(0, prog._nLogicalAddress);
    EXPECT_EQ(0, prog._nMemAddress);
    EXPECT_FALSE(prog._bRead);
    EXPECT_EQ(0u, prog._nValue);
    const LCDPrimitive lcd(3, 1, 2, 0x414243, 7);
    EXPECT_EQ(3, lcd._nLogicalAddress);
    EXPECT_EQ(0x414243u, lcd._nValue);
    EXPECT_EQ(7, lcd._nIndex);
    const FREQInit freq(2, 0xBEEF, 5, 9);
    EXPECT_EQ(0xBEEF, freq._nPhysicalAddress);
    EXPECT_EQ(9, freq._nFreq2);
    const INITFLASHPrimitive flash;
    EXPECT_EQ(nullptr, flash._pData);
    EXPECT_EQ(0, flash._nByteCount);
}

TEST(PrimitivesTest, InitFlashCopiesTheCallersBytes)
{
    std::vector<unsigned char> bytes{1, 2, 3, 4};
    INITFLASHPrimitive flash(2, 128, 4, bytes.data());
    // Changed after construction, so that a record sharing the caller's buffer would show 99 here.
    bytes[0] = 99;
    ASSERT_NE(nullptr, flash._pData);
    EXPECT_NE(bytes.data(), flash._pData);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4}),
              std::vector<unsigned char>(flash._pData, flash._pData + 4));
    // Nothing to copy: no array, the count as given.
    const INITFLASHPrimitive none(2, 128, 4, nullptr);
    EXPECT_EQ(nullptr, none._pData);
    const INITFLASHPrimitive empty(2, 128, 0, bytes.data());
    EXPECT_EQ(nullptr, empty._pData);
    // A count of -3 is handled like zero: no array is made even though the pointer is valid.
    const INITFLASHPrimitive negative(2, 128, -3, bytes.data());
    EXPECT_EQ(nullptr, negative._pData);
}

TEST(PrimitivesTest, InitFlashCopyTakesTheArrayOver)
{
    const unsigned char bytes[] = {9, 8, 7};
    INITFLASHPrimitive source(5, 200, 3, bytes);
    // Kept before the copy nulls the source: this address is followed through copy, target and
    // moved to show that the bytes change hands and are not duplicated.
    unsigned char* const array = source._pData;
    INITFLASHPrimitive copy(source);
    EXPECT_EQ(array, copy._pData);
    EXPECT_EQ(nullptr, source._pData);
    EXPECT_EQ(3, source._nByteCount) << "the source keeps its count and addresses";
    EXPECT_EQ(200, source._nStartAddress);
    EXPECT_EQ(5, copy._nLogicalAddress);
    EXPECT_EQ(200, copy._nStartAddress);
    EXPECT_EQ(3, copy._nByteCount);

    // Assignment frees the target's own array and takes the source's.
    INITFLASHPrimitive target(1, 130, 3, bytes);
    target = copy;
    EXPECT_EQ(array, target._pData);
    EXPECT_EQ(nullptr, copy._pData);
    // Freeing the target's array before taking the source's would lose it here, where both are the
    // same object.
    target = target;
    EXPECT_EQ(array, target._pData) << "self-assignment keeps the array";

    INITFLASHPrimitive moved(std::move(target));
    EXPECT_EQ(array, moved._pData);
    EXPECT_EQ(nullptr, target._pData);
    EXPECT_EQ(8, moved._pData[1]);
}

}  // namespace
