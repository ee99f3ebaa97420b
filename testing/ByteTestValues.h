#pragma once

// Byte layouts written out by hand in tests: a little-endian builder, hex
// text in and out, and a bit-by-bit CRC-16/ARC (reflected 0x8005, initial 0)
// to check table-driven CRCs against.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Bytes from hex text: "A5 CB 3E 67" (blanks optional between pairs).
inline std::vector<unsigned char> hexBytes(const std::string& text)
{
    std::vector<unsigned char> out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string hexText(const unsigned char* data, size_t size)
{
    std::string out;
    char two[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02X", data[i]);
        if (i) out += ' ';
        out += two;
    }
    return out;
}

inline std::string hexText(const std::vector<unsigned char>& bytes)
{
    return hexText(bytes.data(), bytes.size());
}

// Appends values least significant byte first.
struct LittleEndianBytes {
    std::vector<unsigned char> bytes;

    LittleEndianBytes& u8(unsigned value)
    {
        bytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    LittleEndianBytes& u16(unsigned value) { return u8(value & 0xFF).u8((value >> 8) & 0xFF); }
    LittleEndianBytes& u32(uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }
    LittleEndianBytes& f64(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
    }
    LittleEndianBytes& f64s(const std::vector<double>& values)
    {
        for (double v : values) f64(v);
        return *this;
    }
    LittleEndianBytes& hex(const std::string& text)
    {
        for (unsigned char b : hexBytes(text)) bytes.push_back(b);
        return *this;
    }
    LittleEndianBytes& fill(size_t count, unsigned char value = 0)
    {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }
    size_t size() const { return bytes.size(); }
    unsigned char* data() { return bytes.data(); }
};

// CRC-16/ARC one bit at a time: 0xBB3D for "123456789".
inline uint16_t crc16ArcBitwise(const unsigned char* data, size_t size)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

}  // namespace testsupport
