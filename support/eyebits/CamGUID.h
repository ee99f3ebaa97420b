#pragma once

#include <cstdint>
#include <string>

namespace su {

// The two cameras of a stereo head.
enum StereoCamId { Camera0 = 0, Camera1 = 1 };

// 64-bit IEEE 1394 global unique identifier of a camera; 0 means no camera.
// The memory image is the identifier in little-endian order.
struct CamGUID {
    uint32_t nLow;
    uint32_t nHigh;

    CamGUID() : nLow(0), nHigh(0) {}
    CamGUID(uint32_t low, uint32_t high) : nLow(low), nHigh(high) {}
    CamGUID(const CamGUID& other) = default;
    CamGUID& operator=(const CamGUID& other) = default;
    ~CamGUID() = default;

    bool operator==(const CamGUID& other) const
    {
        return nLow == other.nLow && nHigh == other.nHigh;
    }
    bool operator!=(const CamGUID& other) const { return !(*this == other); }
    bool operator!() const { return nLow == 0 && nHigh == 0; }
    explicit operator bool() const { return nLow != 0 || nHigh != 0; }
    // Order of the 64-bit numbers.
    bool operator<(const CamGUID& other) const
    {
        return nHigh != other.nHigh ? nHigh < other.nHigh : nLow < other.nLow;
    }

    // 16 lower-case hexadecimal digits, high half first.
    std::string to_string() const;
    // Reverse of to_string (either case); a refused text leaves the value as it was.
    void from_string(const std::string& text);

    // Items "nLow" then "nHigh"; instantiated for the boost XML and binary
    // archives. The export key is in CamGUIDExport.h.
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);
};

}  // namespace su
