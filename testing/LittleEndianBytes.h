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

// The layout of boost's binary archives on this machine: each field's bytes
// as they are in memory, texts after a 64-bit length. A test adds its own
// fields by deriving: struct Bytes : BasicArchiveBytes<Bytes> { ... }.
template <class Self>
struct BasicArchiveBytes {
    std::string s;

    template <class T>
    Self& put(T value)
    {
        s.append(reinterpret_cast<const char*>(&value), sizeof(value));
        return self();
    }
    Self& text(const std::string& t)
    {
        put<std::uint64_t>(t.size());
        s += t;
        return self();
    }
    // Class information of an object's first occurrence: tracking, version.
    Self& classInfo(bool tracked, std::uint32_t version)
    {
        return put<std::uint8_t>(tracked).template put<std::uint32_t>(version);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

struct ArchiveBytes : BasicArchiveBytes<ArchiveBytes> {};

}  // namespace testsupport
