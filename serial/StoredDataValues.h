#pragma once

#include <istream>

#include "library/processing/math/Vector.h"
#include "serial/RawData.h"

// Value runs shared by both layouts of the base unit's stored data.
namespace osc {
namespace detail {

inline Vector readValues(unsigned char*& cursor, int count)
{
    Vector values(count);
    for (int i = 0; i < count; ++i) fromRawData(cursor, values[i]);
    return values;
}

inline void writeValues(const Vector& values, unsigned char*& cursor)
{
    for (int i = 0; i < values.getSize(); ++i) toRawData(values[i], cursor);
}

// Checksum of the summed items: index order from 0.0, in double precision.
inline double sumOf(const Vector& values)
{
    double sum = 0.0;
    for (int i = 0; i < values.getSize(); ++i) sum += values[i];
    return sum;
}

// Reads count values and their stored sum; false when the sum differs (a
// stored NaN never matches).
inline bool readSummed(unsigned char*& cursor, int count, Vector& values)
{
    values = readValues(cursor, count);
    double stored = 0.0;
    fromRawData(cursor, stored);
    return sumOf(values) == stored;
}

inline void writeSummed(const Vector& values, unsigned char*& cursor)
{
    writeValues(values, cursor);
    toRawData(sumOf(values), cursor);
}

// Reads one byte after another through get(); false when the stream ends or
// fails first (its fail state is then set).
inline bool readBytes(std::istream& is, unsigned char* out, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i) {
        const std::istream::int_type c = is.get();
        if (c == std::istream::traits_type::eof()) return false;
        out[i] = static_cast<unsigned char>(c);
    }
    return true;
}

}  // namespace detail
}  // namespace osc
