#pragma once

// Strings of boost archives read without trusting their stored length: a
// binary archive's length prefix is followed in bounded blocks, so a damaged
// one ends in the archive's end-of-input error instead of a huge allocation.
// For the .cpp files of the correction libraries.

#include <boost/archive/binary_iarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include <algorithm>
#include <cstddef>
#include <string>

namespace rc {
namespace detail {

template <class Archive>
void loadString(Archive& ar, const char* name, std::string& s)
{
    ar >> boost::serialization::make_nvp(name, s);
}

// The binary form: a std::size_t length, then the characters.
inline void loadString(boost::archive::binary_iarchive& ar, const char* /*name*/, std::string& s)
{
    constexpr std::size_t kBlock = 4096;
    std::size_t length = 0;
    ar.load_binary(&length, sizeof(length));
    std::string text;
    text.reserve(std::min(length, kBlock));
    while (text.size() < length) {
        const std::size_t done = text.size();
        const std::size_t n = std::min(kBlock, length - done);
        text.resize(done + n);
        ar.load_binary(&text[done], n);
    }
    s.swap(text);
}

}  // namespace detail
}  // namespace rc
