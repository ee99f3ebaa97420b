#pragma once

// File and stream layouts written out by hand, independent of the code under
// test: little-endian integers, IEEE doubles, length-prefixed text.

#include <cstdint>
#include <cstring>
#include <string>

namespace testsupport {

struct LeBytes {
    std::string s;

    LeBytes& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    LeBytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    LeBytes& f64(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) s += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return *this;
    }
    // u32 length, then the bytes.
    LeBytes& str(const std::string& t)
    {
        u32(static_cast<uint32_t>(t.size()));
        s += t;
        return *this;
    }
    LeBytes& raw(const std::string& t)
    {
        s += t;
        return *this;
    }
};

}  // namespace testsupport
