#pragma once

// Camera memories of the second generation written out by hand from the
// stored layout (offsets, sizes, check words), independent of the coder.

#include <boost/date_time/posix_time/posix_time.hpp>
#include <map>
#include <vector>

#include "sensor/SensorDesc.h"
#include "testing/ByteTestValues.h"

namespace v2mem {

constexpr std::size_t kMemorySize = 32768;

// Packet offsets of categories 1 to 20 with a 90-byte category 15, and with
// an 82-byte one (version 8 and below).
inline std::map<int, unsigned long> offsets(bool longModel)
{
    std::map<int, unsigned long> o = {{1, 86},   {2, 87},   {3, 88},   {4, 92},   {5, 93},
                                      {6, 101},  {7, 139},  {8, 261},  {9, 279},  {10, 321},
                                      {11, 394}, {12, 467}, {13, 549}, {14, 555}, {15, 573},
                                      {16, 663}, {17, 671}, {18, 673}, {19, 675}, {20, 677}};
    if (!longModel) {
        o[16] = 655;
        o[17] = 663;
        o[18] = 665;
        o[19] = 667;
        o[20] = 669;
    }
    return o;
}

inline int categoryAt(unsigned long offset, bool longModel)
{
    if (offset == 0) return 0;
    for (const auto& e : offsets(longModel))
        if (e.second == offset) return e.first;
    return -1;
}

// The values the hand-made memory holds.
struct Values {
    unsigned version = 9;
    unsigned stereoId = 0;
    unsigned char product = 4;
    unsigned char hdw = 0x21;
    std::uint32_t sensorId = 0xCAFE1234u;
    std::uint32_t guidFirst = 0x11111111u, guidSecond = 0x22222222u;
    unsigned short strobe = 250;
    unsigned short trajChecksum = 0xABCD;
    unsigned short resChecksum = 0x1234;
    std::vector<unsigned char> meshes;  // category 20, its length in the size table
};

inline testsupport::LittleEndianBytes& closed(testsupport::LittleEndianBytes& b)
{
    const uint16_t crc = testsupport::crc16ArcBitwise(b.data(), b.size());
    return b.u16(crc);
}

inline std::vector<double> series(int n, double scale)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(scale * (i + 1));
    return v;
}

// One packet per category, check words included.
inline std::map<int, std::vector<unsigned char>> packets(const Values& v)
{
    using testsupport::LittleEndianBytes;
    std::map<int, std::vector<unsigned char>> p;
    p[1] = LittleEndianBytes().u8(v.product).bytes;
    p[2] = LittleEndianBytes().u8(v.hdw).bytes;
    p[3] = LittleEndianBytes().u32(v.sensorId).bytes;
    p[4] = LittleEndianBytes().u8(v.stereoId).bytes;
    p[5] = LittleEndianBytes().u32(v.guidFirst).u32(v.guidSecond).bytes;
    LittleEndianBytes b;
    b.u32(2)
        .u16(800)
        .u16(1600)
        .u16(2448)
        .u16(2048)
        .f64(3.45e-3)
        .f64(3.5e-3)
        .u16(8)
        .u16(16)
        .u16(1024)
        .u16(768);
    p[6] = closed(b).bytes;
    b = LittleEndianBytes();
    p[7] = closed(b.f64s(series(15, 1.5))).bytes;
    b = LittleEndianBytes();
    p[8] = closed(b.f64(1224.5).f64(1023.25)).bytes;
    b = LittleEndianBytes();
    p[9] = closed(b.f64s(series(5, -0.5))).bytes;
    b = LittleEndianBytes();
    b.f64s(series(6, 0.25)).u16(2019).u8(7).u8(14).u8(9).u8(30).f64(21.5).f64(22.5).u8(1);
    p[10] = closed(b).bytes;
    b = LittleEndianBytes();
    b.f64s(series(6, -0.75)).u16(2023).u8(11).u8(2).u8(17).u8(5).f64(23.5).f64(24.5).u8(0);
    p[11] = closed(b).bytes;
    b = LittleEndianBytes();
    p[12] = closed(b.f64s(series(10, 100))).bytes;
    b = LittleEndianBytes();
    p[13] = closed(b.u32(0x80000001u)).bytes;
    b = LittleEndianBytes();
    p[14] = closed(b.f64(1.25).f64(-3.0)).bytes;
    b = LittleEndianBytes();
    p[15] = closed(b.f64s(series(v.version > 8 ? 11 : 10, 0.01))).bytes;
    b = LittleEndianBytes();
    p[16] = closed(b.u16(2024).u8(3).u8(2).u8(10).u8(11)).bytes;
    p[17] = LittleEndianBytes().u16(v.trajChecksum).bytes;
    p[18] = LittleEndianBytes().u16(v.strobe).bytes;
    p[19] = LittleEndianBytes().u16(v.resChecksum).bytes;
    p[20] = v.meshes;
    return p;
}

inline std::vector<unsigned char> image(const Values& v)
{
    std::vector<unsigned char> mem(kMemorySize, 0);
    mem[0] = static_cast<unsigned char>(v.version);
    mem[1] = static_cast<unsigned char>(v.version >> 8);
    const auto at = offsets(v.version > 8);
    for (const auto& e : packets(v)) {
        const int c = e.first;
        std::copy(e.second.begin(), e.second.end(), mem.begin() + at.at(c));
        const std::uint32_t size = static_cast<std::uint32_t>(e.second.size());
        for (int i = 0; i < 4; ++i) mem[4 * c + i] = static_cast<unsigned char>(size >> (8 * i));
    }
    return mem;
}

}  // namespace v2mem
