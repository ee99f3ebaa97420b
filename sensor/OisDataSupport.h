#pragma once

// Shared by the first-generation base records: dates of the records against
// times of the data model, the current time, exact stream reads, fixed-size
// arrays against vectors.

#include <boost/array.hpp>
#include <boost/date_time/posix_time/ptime.hpp>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "library/processing/math/Vector.h"
#include "serial/Date.h"

namespace osc {

// The date plus its hours and minutes; an impossible date raises the date
// library's exception (std::out_of_range).
boost::posix_time::ptime oisTimeOf(const Date& date);
// Year, month, day, whole hours and whole minutes of the hour. A special
// time (not-a-date-time, infinities) has no stored form: raises Error with
// the source name given.
Date oisDateOf(const boost::posix_time::ptime& time, const char* source);
// Whether a is earlier than b, field by field.
bool oisEarlier(const Date& a, const Date& b);

// Wall time of the platform clock, whole seconds; the second-generation
// coder takes its dates from here too.
boost::posix_time::ptime oisLocalNow();
boost::posix_time::ptime oisUniversalNow();

// Reads exactly size bytes, else raises Error "truncated stream" on source.
void oisReadExact(std::istream& in, unsigned char* out, std::size_t size, const char* source);
// Reads size bytes in pieces, so that what is allocated never exceeds what
// the stream holds; raises as above when it ends first.
void oisReadBytes(std::istream& in, std::size_t size, std::vector<unsigned char>& out,
                  const char* source);
void oisWrite(std::ostream& out, const unsigned char* data, std::size_t size);
// The flags word that opens the stream forms: 4 bytes, little-endian. A short
// read raises as above.
void oisWriteWord(std::ostream& out, std::uint32_t word);
std::uint32_t oisReadWord(std::istream& in, const char* source);

template <std::size_t N>
boost::array<double, N> oisArrayOf(const Vector& v)
{
    boost::array<double, N> a;
    for (std::size_t i = 0; i < N; ++i) a[i] = i < v.size() ? v[static_cast<int>(i)] : 0.0;
    return a;
}

template <std::size_t N>
Vector oisVectorOf(const boost::array<double, N>& a)
{
    Vector v(static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i) v[static_cast<int>(i)] = a[i];
    return v;
}

}  // namespace osc
