#pragma once

// Cursor packers of the stored-data records: each writes or reads one value
// little-endian at the cursor, advances the cursor past it and returns the
// number of bytes (1, 2, 4 or 8). A double travels as its IEEE 754 binary64
// bit pattern. No bound is checked: the caller sizes the buffer.

#include <cstdint>
#include <cstring>

inline int toRawData(unsigned char value, unsigned char*& cursor)
{
    *cursor++ = value;
    return 1;
}

inline int toRawData(unsigned short value, unsigned char*& cursor)
{
    *cursor++ = static_cast<unsigned char>(value & 0xFFu);
    *cursor++ = static_cast<unsigned char>(value >> 8);
    return 2;
}

inline int toRawData(uint32_t value, unsigned char*& cursor)
{
    for (int i = 0; i < 4; ++i) *cursor++ = static_cast<unsigned char>(value >> (8 * i));
    return 4;
}

inline int toRawData(double value, unsigned char*& cursor)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) *cursor++ = static_cast<unsigned char>(bits >> (8 * i));
    return 8;
}

inline int fromRawData(unsigned char*& cursor, unsigned char& value)
{
    value = *cursor++;
    return 1;
}

inline int fromRawData(unsigned char*& cursor, unsigned short& value)
{
    value = static_cast<unsigned short>(cursor[0] | (cursor[1] << 8));
    cursor += 2;
    return 2;
}

inline int fromRawData(unsigned char*& cursor, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(cursor[i]) << (8 * i);
    cursor += 4;
    return 4;
}

inline int fromRawData(unsigned char*& cursor, double& value)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(cursor[i]) << (8 * i);
    std::memcpy(&value, &bits, sizeof value);
    cursor += 8;
    return 8;
}
