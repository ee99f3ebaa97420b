/*
 * Fixes the byte layout that toRawData and fromRawData give to integers, doubles, dates and two
 * video configurations. The packed and unpacked helpers run one value through a conversion and
 * check the returned size against the cursor's movement. Expected bytes are spelled out as hex
 * text, so the layout itself is tested and not merely the agreement of writer and reader. Output
 * buffers carry 0xEE behind the value, which makes a write beyond it visible.
 */
#include "serial/RawData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "serial/Date.h"
#include "serial/VideoCfg.h"
#include "serial/VideoCfgOld.h"
#include "testing/ByteTestValues.h"

using testsupport::hexBytes;
using testsupport::hexText;

namespace {

// Writes one value into a buffer of 0xEE bytes; gives the bytes written and
// checks the count returned and the cursor's advance.
template <class T>
std::vector<unsigned char> packed(T value, int expectedSize)
{
    // expectedSize must stay below 16, since the byte just after the value is read as the guard.
    std::vector<unsigned char> buffer(16, 0xEE);
    unsigned char* cursor = buffer.data();
    EXPECT_EQ(toRawData(value, cursor), expectedSize);
    EXPECT_EQ(cursor - buffer.data(), expectedSize);
    EXPECT_EQ(buffer[expectedSize], 0xEE) << "wrote past the value";
    return std::vector<unsigned char>(buffer.begin(), buffer.begin() + expectedSize);
}

template <class T>
T unpacked(std::vector<unsigned char> bytes, int expectedSize)
{
    T value{};
    // The by-value parameter gives the reader a mutable cursor into a private copy, so hexBytes
    // results can be passed as temporaries.
    unsigned char* cursor = bytes.data();
    EXPECT_EQ(fromRawData(cursor, value), expectedSize);
    EXPECT_EQ(cursor - bytes.data(), expectedSize);
    return value;
}

}  // namespace

TEST(RawDataTest, IntegersAreLittleEndian)
{
    EXPECT_EQ(hexText(packed<unsigned char>(0xAB, 1)), "AB");
    EXPECT_EQ(hexText(packed<unsigned short>(0x1234, 2)), "34 12");
    EXPECT_EQ(hexText(packed<uint32_t>(0x89ABCDEFu, 4)), "EF CD AB 89");

    EXPECT_EQ(unpacked<unsigned char>(hexBytes("AB"), 1), 0xAB);
    EXPECT_EQ(unpacked<unsigned short>(hexBytes("34 12"), 2), 0x1234);
    EXPECT_EQ(unpacked<unsigned short>(hexBytes("FF FF"), 2), 0xFFFF);
    EXPECT_EQ(unpacked<uint32_t>(hexBytes("EF CD AB 89"), 4), 0x89ABCDEFu);
    EXPECT_EQ(unpacked<uint32_t>(hexBytes("FF FF FF FF"), 4), 0xFFFFFFFFu);
}

TEST(RawDataTest, DoublesTravelAsTheirBitPattern)
{
    EXPECT_EQ(hexText(packed(1.0, 8)), "00 00 00 00 00 00 F0 3F");
    EXPECT_EQ(hexText(packed(-2.5, 8)), "00 00 00 00 00 00 04 C0");
    EXPECT_EQ(unpacked<double>(hexBytes("00 00 00 00 00 00 F0 3F"), 8), 1.0);

    // Signed zero, infinities, subnormals and NaN payloads come back bit for bit.
    const double values[] = {-0.0, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::quiet_NaN(), 1.0 / 3.0};
    for (double v : values) {
        // memcmp is needed because == would treat -0.0 and 0.0 as equal and a NaN as different
        // from itself.
        const double back = unpacked<double>(packed(v, 8), 8);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
    }
}

TEST(RawDataTest, DateDefaultAndExample)
{
    const osc::Date none;
    EXPECT_EQ(none.day, 1);
    EXPECT_EQ(none.month, 1);
    EXPECT_EQ(none.year, 2000);
    EXPECT_EQ(none.hour, 0);
    EXPECT_EQ(none.minute, 0);
    EXPECT_EQ(osc::Date::_nDataSize, 4);

    struct Case {
        int day, month, year, hour, minute;
        const char* bytes;
    };
    // ((((day * 16 | month) * 2^11 | year) * 2^5 | hour) * 2^6 | minute)
    const Case cases[] = {
        {25, 12, 2009, 14, 37, "A5 CB 3E 67"},  // 0x673ECBA5
        {1, 1, 2000, 0, 0, "00 80 7E 04"},      // 0x047E8000
        {31, 15, 2047, 31, 63, "FF FF FF 7F"},
    };
    // First row: 25 * 16 | 12 = 412, then 412 * 2048 | 2009 = 845785, * 32 | 14 = 27065134, and *
    // 64 | 37 = 1732168613 = 0x673ECBA5, stored low byte first. The third row fills each field's
    // bits, so month 15 and minute 63 must pass without a calendar check; bit 31 stays 0.
    for (const auto& c : cases) {
        osc::Date date;
        date.day = c.day;
        date.month = c.month;
        date.year = c.year;
        date.hour = c.hour;
        date.minute = c.minute;
        // The fifth byte is a guard: the text compared below must still end in EE.
        unsigned char buffer[5] = {0, 0, 0, 0, 0xEE};
        unsigned char* cursor = buffer;
        EXPECT_EQ(date.toRawData(cursor), 4);
        EXPECT_EQ(cursor, buffer + 4);
        EXPECT_EQ(hexText(buffer, 5), std::string(c.bytes) + " EE");

        osc::Date back;
        cursor = buffer;
        EXPECT_EQ(back.fromRawData(cursor), 4);
        EXPECT_EQ(cursor, buffer + 4);
        EXPECT_EQ(back.day, c.day);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.hour, c.hour);
        EXPECT_EQ(back.minute, c.minute);
    }
}

TEST(RawDataTest, DateReaderMasksEachField)
{
    // Bit 31 set and every field at its maximum.
    std::vector<unsigned char> bytes = hexBytes("FF FF FF FF");
    // Day occupies bits 26 to 30. Without a mask the set bit 31 would make it 63 instead of 31.
    unsigned char* cursor = bytes.data();
    osc::Date date;
    date.fromRawData(cursor);
    EXPECT_EQ(date.day, 31);
    EXPECT_EQ(date.month, 15);
    EXPECT_EQ(date.year, 2047);
    EXPECT_EQ(date.hour, 31);
    EXPECT_EQ(date.minute, 63);
}

TEST(RawDataTest, VideoCfgRawFormIs41BytesInItsOrder)
{
    osc::VideoCfg cfg;
    cfg.videoCode0 = 1;
    cfg.videoCode1 = 2;
    cfg.videoCode2 = 3;
    cfg.xResolution = 1280;
    cfg.yResolution = 960;
    cfg.packetSize = 4096;
    cfg.roi[0] = {0x10, 0x20, 0x300, 0x200};
    cfg.roi[1] = {100, 50, 0x400, 0x300};
    cfg.pixelWidth = 1.0;
    cfg.pixelHeight = -2.5;
    EXPECT_EQ(osc::VideoCfg::_nClassVersion, 2);

    // Three code bytes, three 16-bit values, two regions of four 16-bit values and two doubles: 3
    // + 6 + 16 + 16 = 41. The resolution 1280 is 0x0500 and so appears as 00 05.
    const std::string expected =
        "01 02 03 00 05 C0 03 00 10 "
        "10 00 20 00 00 03 00 02 "
        "64 00 32 00 00 04 00 03 "
        "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 04 C0";
    // The item has 58 bytes, leaving 17 behind the 41; the writer must not touch them.
    std::vector<unsigned char> item(58, 0xEE);
    cfg.toRawData(item.data());
    EXPECT_EQ(hexText(item.data(), 41), hexText(hexBytes(expected)));
    for (size_t i = 41; i < item.size(); ++i) EXPECT_EQ(item[i], 0xEE) << "reserved byte " << i;

    osc::VideoCfg back;
    back.fromRawData(item.data());
    EXPECT_EQ(back.videoCode0, 1);
    EXPECT_EQ(back.videoCode1, 2);
    EXPECT_EQ(back.videoCode2, 3);
    EXPECT_EQ(back.xResolution, 1280);
    EXPECT_EQ(back.yResolution, 960);
    EXPECT_EQ(back.packetSize, 4096);
    EXPECT_EQ(back.roi[0].xStart, 0x10);
    EXPECT_EQ(back.roi[0].yStart, 0x20);
    EXPECT_EQ(back.roi[0].width, 0x300);
    EXPECT_EQ(back.roi[0].height, 0x200);
    EXPECT_EQ(back.roi[1].xStart, 100);
    EXPECT_EQ(back.roi[1].yStart, 50);
    EXPECT_EQ(back.roi[1].width, 0x400);
    EXPECT_EQ(back.roi[1].height, 0x300);
    EXPECT_EQ(back.pixelWidth, 1.0);
    EXPECT_EQ(back.pixelHeight, -2.5);
}

TEST(RawDataTest, OldVideoCfgRawFormIs9Bytes)
{
    osc::VideoCfgOld cfg;
    cfg.videoCode0 = 0x0A;
    cfg.videoCode1 = 0x0B;
    cfg.videoCode2 = 0x0C;
    cfg.xResolution = 1024;
    cfg.yResolution = 768;
    cfg.packetSize = 2048;
    EXPECT_EQ(osc::VideoCfgOld::_nDataSize, 10);

    // The declared size is 10 but the writer fills 9 bytes, 3 codes and 3 * 2 for the numbers; the
    // last one keeps whatever the buffer held.
    std::vector<unsigned char> item(10, 0xEE);
    cfg.toRawData(item.data());
    EXPECT_EQ(hexText(item), "0A 0B 0C 00 04 00 03 00 08 EE");

    osc::VideoCfgOld back;
    back.fromRawData(item.data());
    EXPECT_EQ(back.videoCode0, 0x0A);
    EXPECT_EQ(back.videoCode1, 0x0B);
    EXPECT_EQ(back.videoCode2, 0x0C);
    EXPECT_EQ(back.xResolution, 1024);
    EXPECT_EQ(back.yResolution, 768);
    EXPECT_EQ(back.packetSize, 2048);
}
