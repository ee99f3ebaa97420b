#pragma once

#include <cstdint>

#include "serial/RawData.h"

namespace osc {

// Date and time of day of stored data. Raw form: one 32-bit little-endian
// word, day in bits 26-30, month 22-25, year 11-21, hour 6-10, minute 0-5.
struct Date {
    static constexpr int _nDataSize = 4;

    unsigned char day = 1;
    unsigned char month = 1;
    unsigned short year = 2000;
    unsigned char hour = 0;
    unsigned char minute = 0;

    Date() = default;

    // The fields are packed as given, not masked: out-of-range values spill
    // into the neighbouring fields.
    int toRawData(unsigned char*& cursor) const
    {
        uint32_t word = day;
        word = (word << 4) | month;
        word = (word << 11) | year;
        word = (word << 5) | hour;
        word = (word << 6) | minute;
        return ::toRawData(word, cursor);
    }

    int fromRawData(unsigned char*& cursor)
    {
        uint32_t word = 0;
        const int n = ::fromRawData(cursor, word);
        minute = static_cast<unsigned char>(word & 0x3Fu);
        hour = static_cast<unsigned char>((word >> 6) & 0x1Fu);
        year = static_cast<unsigned short>((word >> 11) & 0x7FFu);
        month = static_cast<unsigned char>((word >> 22) & 0xFu);
        day = static_cast<unsigned char>((word >> 26) & 0x1Fu);
        return n;
    }
};

}  // namespace osc
