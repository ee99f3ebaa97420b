#include "library/processing/math/VectorSerialization.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "testing/MathTestValues.h"

namespace {

using testsupport::vec;

template <class OArchive>
std::string saved(const Vector& v)
{
    std::ostringstream os;
    {
        OArchive oa(os);
        oa << boost::serialization::make_nvp("model", v);
    }
    return os.str();
}

template <class IArchive>
Vector loaded(const std::string& bytes)
{
    std::istringstream is(bytes);
    IArchive ia(is);
    Vector v;
    ia >> boost::serialization::make_nvp("model", v);
    return v;
}

// Bytes of an empty binary archive: its standard header only.
std::string binaryHeader()
{
    std::ostringstream os;
    { boost::archive::binary_oarchive oa(os); }
    return os.str();
}

void appendRaw(std::string& out, const void* p, std::size_t n)
{
    out.append(static_cast<const char*>(p), n);
}

bool sameBits(const Vector& a, const Vector& b)
{
    return a.size() == b.size() &&
           (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

// Binary form: class information (tracking 0, version 0), a 4-byte size, then
// the raw doubles.
TEST(VectorSerializationTest, BinaryBytesAreTheDocumentedLayout)
{
    const Vector v = vec({1.5, -2.0, 1e-300});
    std::string expected = binaryHeader();
    expected += '\0';                                // tracking level
    expected.append(4, '\0');                        // class version 0
    const std::uint32_t size = 3;
    appendRaw(expected, &size, 4);
    for (int i = 0; i < 3; ++i) appendRaw(expected, &v[i], 8);
    EXPECT_EQ(saved<boost::archive::binary_oarchive>(v), expected);
}

TEST(VectorSerializationTest, XmlNamesSizeAndItems)
{
    const std::string xml = saved<boost::archive::xml_oarchive>(vec({0.25, 4.0}));
    EXPECT_THAT(xml, ::testing::HasSubstr("<model class_id=\"0\" tracking_level=\"0\" version=\"0\">"));
    EXPECT_THAT(xml, ::testing::HasSubstr("<size>2</size>"));
    EXPECT_THAT(xml, ::testing::HasSubstr("<item>2.50000000000000000e-01</item>"));
    EXPECT_THAT(xml, ::testing::HasSubstr("<item>4.00000000000000000e+00</item>"));
}

// Every archive kind gives the values back bit for bit, for an empty vector
// and a vector longer than one read block; binary archives also for values
// that the text forms cannot spell (infinities, subnormals).
TEST(VectorSerializationTest, RoundTripsBitForBit)
{
    Vector big(10001, Vector::NO_INIT);
    for (int i = 0; i < big.getSize(); ++i) big[i] = std::sin(i) * std::pow(10.0, i % 40 - 20);
    const double inf = std::numeric_limits<double>::infinity();
    const Vector odd = vec({0.1, -0.0, 5e-324, 1.7976931348623157e308, -inf});
    for (const Vector& v : {Vector(), big, odd}) {
        EXPECT_TRUE(sameBits(loaded<boost::archive::binary_iarchive>(
                                 saved<boost::archive::binary_oarchive>(v)),
                             v));
    }
    for (const Vector& v : {Vector(), big}) {
        EXPECT_TRUE(sameBits(
            loaded<boost::archive::text_iarchive>(saved<boost::archive::text_oarchive>(v)), v));
        EXPECT_TRUE(sameBits(
            loaded<boost::archive::xml_iarchive>(saved<boost::archive::xml_oarchive>(v)), v));
    }
}

// A size beyond what the archive holds ends in the archive's input error,
// reached after reading what is there, and leaves the target as it was.
TEST(VectorSerializationTest, DamagedSizeFailsWithoutChangingTheVector)
{
    for (const std::uint32_t size : {3u, 4097u, 0xFFFFFFFFu}) {
        std::string bytes = saved<boost::archive::binary_oarchive>(vec({1.0, 2.0}));
        std::memcpy(&bytes[binaryHeader().size() + 5], &size, 4);
        std::istringstream is(bytes);
        boost::archive::binary_iarchive ia(is);
        Vector v = vec({7.0});
        EXPECT_THROW(ia >> v, boost::archive::archive_exception) << size;
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0], 7.0);
    }
}
