/*
 * Finds a stream's end once by seeking there and back, then weighs counts against the bytes still
 * left at the time of each check.
 */
#include "support/archive/StreamBound.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/throw_exception.hpp>

namespace archiveguard {

void throwDamaged()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
}

StreamBound::StreamBound(std::streambuf& buffer) : _buffer(&buffer)
{
    const std::streamoff here = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
    if (here < 0) return;
    const std::streamoff end = buffer.pubseekoff(0, std::ios::end, std::ios::in);
    // If the seek back fails, _end stays -1 and fits() accepts any count.
    if (buffer.pubseekpos(here, std::ios::in) == here) _end = end;
}

bool StreamBound::fits(std::uint64_t count) const
{
    if (_end < 0) return true;
    const std::streamoff here = _buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    // Testing here <= _end first keeps the difference from going negative and turning into a huge
    // unsigned number.
    return here >= 0 && here <= _end && count <= static_cast<std::uint64_t>(_end - here);
}

void StreamBound::check(std::uint64_t count) const
{
    if (!fits(count)) throwDamaged();
}

}  // namespace archiveguard
