#include "devices/probe/ProbeChecksum.h"

#include <boost/crc.hpp>

#include "devices/probe/ProbeDataText.h"
#include "testing/ProbeRecords.h"

TEST(ProbeChecksum, MatchesTheIbmCrcOfAnIndependentImplementation)
{
    std::string fullText;
    ASSERT_TRUE(saveToString(
        fullText,
        testsupport::probeRecord("RB12", {{6, 1, 2, 3}, {6.5, -4, 5, -6.25}}, {0, 0, 1})));
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    for (const std::string& text :
         {std::string(), std::string("123456789"), std::string("\xff"), allBytes, fullText}) {
        boost::crc_optimal<16, 0x8005, 0, 0, true, true> oracle;
        oracle.process_bytes(text.data(), text.size());
        EXPECT_EQ(probeCrc16(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                  oracle.checksum())
            << text.size() << " bytes";
    }
    EXPECT_EQ(probeCrc16(reinterpret_cast<const unsigned char*>("123456789"), 9), 0xBB3D);
}
