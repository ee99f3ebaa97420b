/*
 * Pins down the outward forms of a camera identifier: its text, its order, its bytes in memory and
 * its XML and binary archives. Stored data depends on these forms, so a failure here can mean that
 * existing files no longer read back. The constructor takes the low half first while the text
 * shows the high half first, which matters when reading the expected values.
 */
#include "support/eyebits/CamGUID.h"

#include <gtest/gtest.h>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <memory>
#include <sstream>

#include "platform/mishap/Error.h"
#include "support/eyebits/CamGUIDExport.h"
#include "testing/TestSupport.h"

using su::CamGUID;

TEST(CamGUIDTest, DefaultIsNoCamera)
{
    const CamGUID none;
    EXPECT_FALSE(static_cast<bool>(none));
    EXPECT_TRUE(!none);
    EXPECT_EQ(none.to_string(), "0000000000000000");
    // Each half is set alone, since one non-zero half is enough to make an identifier.
    EXPECT_TRUE(static_cast<bool>(CamGUID(0, 1)));
    EXPECT_FALSE(!CamGUID(1, 0));
}

TEST(CamGUIDTest, TextFormIsHighThenLowLowerCase)
{
    EXPECT_EQ(CamGUID(255, 1).to_string(), "00000001000000ff");
    EXPECT_EQ(CamGUID(0x89abcdefu, 0x01234567u).to_string(), "0123456789abcdef");
    EXPECT_EQ(CamGUID(0xFFFFFFFFu, 0xFFFFFFFFu).to_string(), "ffffffffffffffff");
}

TEST(CamGUIDTest, FromStringAcceptsBothCasesAndRoundTrips)
{
    CamGUID guid;
    guid.from_string("0123456789ABCDEF");
    EXPECT_EQ(guid.nHigh, 0x01234567u);
    EXPECT_EQ(guid.nLow, 0x89abcdefu);
    EXPECT_EQ(guid.to_string(), "0123456789abcdef");
    // Mixed case within one text, with different halves, would show a swap of high and low.
    guid.from_string("fFfFfFfF0000000a");
    EXPECT_EQ(guid, CamGUID(10, 0xFFFFFFFFu));
}

TEST(CamGUIDTest, FromStringRefusesBadTextAndKeepsValue)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The texts are one digit short, one too long, empty, and then of the right length with a
    // wrong character at the end, in the middle and near the start. In the one ending in 'g',
    // fifteen good digits come first, so storing digits as they are read would be noticed.
    const Case cases[] = {
        {"123456789abcdef", "invalid GUID string length (must equal to 16)"},
        {"0123456789abcdef0", "invalid GUID string length (must equal to 16)"},
        {"", "invalid GUID string length (must equal to 16)"},
        {"0123456789abcdeg", "invalid GUID string(contains characters not hexa)"},
        {"01234567 9abcdef", "invalid GUID string(contains characters not hexa)"},
        {"0x23456789abcdef", "invalid GUID string(contains characters not hexa)"},
    };
    for (const auto& c : cases) {
        // Non-zero halves that differ make a partial write or a reset to zero visible.
        CamGUID guid(7, 9);
        SCOPED_TRACE(c.text);
        testsupport::expectError([&] { guid.from_string(c.text); }, c.message);
        EXPECT_EQ(guid, CamGUID(7, 9)) << c.text;
    }
}

TEST(CamGUIDTest, OrderIsThatOfTheSixtyFourBitNumber)
{
    // As numbers these are 0x00000000FFFFFFFF and 0x0000000100000000; comparing the low halves
    // first would reverse the result.
    EXPECT_TRUE(CamGUID(0xFFFFFFFFu, 0) < CamGUID(0, 1));
    EXPECT_FALSE(CamGUID(0, 1) < CamGUID(0xFFFFFFFFu, 0));
    EXPECT_TRUE(CamGUID(1, 5) < CamGUID(2, 5));
    EXPECT_FALSE(CamGUID(2, 5) < CamGUID(2, 5));
    EXPECT_TRUE(CamGUID(1, 2) != CamGUID(2, 1));
    EXPECT_TRUE(CamGUID(1, 2) == CamGUID(1, 2));
}

TEST(CamGUIDTest, MemoryImageIsLittleEndianIdentifier)
{
    static_assert(sizeof(CamGUID) == 8, "two 32-bit halves");
    const CamGUID guid(0x89abcdefu, 0x01234567u);
    // Reads the object's bytes as they lie in memory, so the expected values hold on a
    // little-endian machine.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&guid);
    const unsigned char expected[8] = {0xef, 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
}

TEST(CamGUIDTest, XmlArchiveHoldsNamedItems)
{
    const CamGUID saved(0x89abcdefu, 0x01234567u);
    std::stringstream stream;
    {
        // The XML archive writes its closing tag in its destructor, so it must be gone before the
        // stream is read.
        boost::archive::xml_oarchive archive(stream);
        archive << boost::serialization::make_nvp("guid", saved);
    }
    const std::string xml = stream.str();
    // XML holds the halves in decimal: 2309737967 is 0x89abcdef and 19088743 is 0x01234567.
    EXPECT_NE(xml.find("<nLow>2309737967</nLow>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<nHigh>19088743</nHigh>"), std::string::npos) << xml;
    EXPECT_LT(xml.find("<nLow>"), xml.find("<nHigh>"));

    CamGUID loaded;
    {
        boost::archive::xml_iarchive archive(stream);
        archive >> boost::serialization::make_nvp("guid", loaded);
    }
    EXPECT_EQ(loaded, saved);
}

TEST(CamGUIDTest, BinaryArchiveRoundTripsValueAndPointer)
{
    const CamGUID saved(0x89abcdefu, 0x01234567u);
    const auto savedHeap = std::make_unique<const CamGUID>(3, 4);
    const CamGUID* savedPtr = savedHeap.get();
    std::stringstream stream;
    {
        boost::archive::binary_oarchive archive(stream);
        archive << saved << savedPtr;
    }
    // The payload is the 8 bytes of the identifier, low half first.
    const std::string bytes = stream.str();
    const std::string payload("\xef\xcd\xab\x89\x67\x45\x23\x01", 8);
    EXPECT_NE(bytes.find(payload), std::string::npos);

    CamGUID loaded;
    // Loading through a pointer allocates a new object, which the caller then owns.
    CamGUID* loadedPtr = nullptr;
    {
        boost::archive::binary_iarchive archive(stream);
        archive >> loaded >> loadedPtr;
    }
    // Ownership is taken before the checks, because a failed ASSERT_NE returns from the test at
    // once.
    std::unique_ptr<CamGUID> owner(loadedPtr);
    EXPECT_EQ(loaded, saved);
    ASSERT_NE(loadedPtr, nullptr);
    EXPECT_EQ(*loadedPtr, CamGUID(3, 4));
}
