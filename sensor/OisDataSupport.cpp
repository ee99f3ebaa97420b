#include "sensor/OisDataSupport.h"

#include <time.h>

#include <algorithm>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <istream>
#include <ostream>

#include "platform/timekeep/WallClock.h"
#include "sensor/SensorLogger.h"
#include "serial/RawData.h"

namespace osc {

boost::posix_time::ptime oisTimeOf(const Date& date)
{
    const boost::gregorian::date day(date.year, date.month, date.day);
    return boost::posix_time::ptime(day) + boost::posix_time::hours(date.hour) +
           boost::posix_time::minutes(date.minute);
}

Date oisDateOf(const boost::posix_time::ptime& time, const char* source)
{
    if (time.is_special())
        throw ::Error(__LINE__, source, "date without stored form", &::g_sensorLogger, 40000);
    Date d;
    const boost::gregorian::date day = time.date();
    d.year = static_cast<unsigned short>(day.year());
    d.month = static_cast<unsigned char>(day.month().as_number());
    d.day = static_cast<unsigned char>(day.day());
    const boost::posix_time::time_duration tod = time.time_of_day();
    d.hour = static_cast<unsigned char>(tod.hours());
    d.minute = static_cast<unsigned char>(tod.minutes());
    return d;
}

bool oisEarlier(const Date& a, const Date& b)
{
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    if (a.day != b.day) return a.day < b.day;
    if (a.hour != b.hour) return a.hour < b.hour;
    return a.minute < b.minute;
}

namespace {
std::time_t oisNowSeconds()
{
    return std::chrono::system_clock::to_time_t(timekeep::wallNow());
}
}  // namespace

boost::posix_time::ptime oisLocalNow()
{
    const std::time_t t = oisNowSeconds();
    struct tm local;
    localtime_r(&t, &local);
    return boost::posix_time::ptime_from_tm(local);
}

boost::posix_time::ptime oisUniversalNow()
{
    return boost::posix_time::from_time_t(oisNowSeconds());
}

void oisReadExact(std::istream& in, unsigned char* out, std::size_t size, const char* source)
{
    if (size == 0) return;
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    if (static_cast<std::size_t>(in.gcount()) != size)
        throw ::Error(__LINE__, source, "truncated stream", &::g_sensorLogger, 40000);
}

void oisReadBytes(std::istream& in, std::size_t size, std::vector<unsigned char>& out,
                  const char* source)
{
    constexpr std::size_t kPiece = 64 * 1024;
    out.clear();
    while (out.size() < size) {
        const std::size_t n = std::min(kPiece, size - out.size());
        const std::size_t at = out.size();
        out.resize(at + n);
        oisReadExact(in, out.data() + at, n, source);
    }
}

void oisWrite(std::ostream& out, const unsigned char* data, std::size_t size)
{
    if (size != 0)
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void oisWriteWord(std::ostream& out, std::uint32_t word)
{
    unsigned char head[4];
    unsigned char* cursor = head;
    ::toRawData(word, cursor);
    oisWrite(out, head, 4);
}

std::uint32_t oisReadWord(std::istream& in, const char* source)
{
    unsigned char head[4];
    oisReadExact(in, head, 4, source);
    unsigned char* cursor = head;
    std::uint32_t word = 0;
    ::fromRawData(cursor, word);
    return word;
}

}  // namespace osc
