#pragma once

#include <cstdint>
#include <ios>
#include <streambuf>

namespace archiveguard {

// Throws the archive library's own exception for damaged input
// (archive_exception input_stream_error).
[[noreturn]] void throwDamaged();

// The bytes of a stream from its position when the bound is made to its
// end, and the check of counts read from it: a string length or a count of
// items of one byte or more larger than the bytes left is refused before
// anything is allocated. A stream that cannot seek gives no bound.
class StreamBound {
public:
    explicit StreamBound(std::streambuf& buffer);

    // Whether `count` more bytes can follow the current position.
    bool fits(std::uint64_t count) const;
    // throwDamaged() unless fits(count).
    void check(std::uint64_t count) const;

private:
    std::streambuf* _buffer;
    std::streamoff _end = -1;  // unknown for a stream that cannot seek
};

}  // namespace archiveguard
