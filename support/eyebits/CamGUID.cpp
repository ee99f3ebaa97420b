/*
 * Turns a camera identifier into 16 hexadecimal digits and back, and describes its two halves to
 * the Boost archives. The serialize template is defined here, so the archive types it can be
 * linked for are the ones instantiated below.
 */
#include "support/eyebits/CamGUID.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>

#include "platform/mishap/Error.h"
#include "support/eyebits/CamGUIDExport.h"
#include "support/eyebits/EyeBitsLogger.h"

namespace su {

namespace {

const char kDigits[] = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendHex(std::string& text, uint32_t value)
{
    // Runs from the top four bits down and keeps leading zeros: 255 gives "000000ff".
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string CamGUID::to_string() const
{
    std::string text;
    text.reserve(16);
    appendHex(text, nHigh);
    appendHex(text, nLow);
    return text;
}

void CamGUID::from_string(const std::string& text)
{
    // The length check also keeps i / 8 below within the two halves.
    if (text.size() != 16)
        throw Error(__LINE__, __FILE__, "invalid GUID string length (must equal to 16)",
                    &g_eyeBitsLogger, 40000);
    uint32_t halves[2] = {0, 0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            throw Error(__LINE__, __FILE__, "invalid GUID string(contains characters not hexa)",
                        &g_eyeBitsLogger, 40000);
        // Digits 0 to 7 build the high half and 8 to 15 the low: "00000001000000ff" gives 1 and
        // 255.
        uint32_t& half = halves[i / 8];
        half = (half << 4) | static_cast<uint32_t>(digit);
    }
    // The members are set only once all digits have passed, so a throw above changes nothing.
    nHigh = halves[0];
    nLow = halves[1];
}

template <class Archive>
void CamGUID::serialize(Archive& archive, const unsigned int /*version*/)
{
    // A binary archive stores no item names, so this order is part of its format.
    archive& boost::serialization::make_nvp("nLow", nLow);
    archive& boost::serialization::make_nvp("nHigh", nHigh);
}

template void CamGUID::serialize(boost::archive::xml_oarchive&, const unsigned int);
template void CamGUID::serialize(boost::archive::xml_iarchive&, const unsigned int);
template void CamGUID::serialize(boost::archive::binary_oarchive&, const unsigned int);
template void CamGUID::serialize(boost::archive::binary_iarchive&, const unsigned int);

}  // namespace su

// Registers the class with the archive types whose headers are included above.
BOOST_CLASS_EXPORT_IMPLEMENT(su::CamGUID)
