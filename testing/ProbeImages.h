#pragma once

// Probe memory images written out by hand, field by field, independent of
// the probe data coders: little-endian fields at fixed offsets, sums and
// counts computed here. Values are the stored integers (coordinates x 1000
// in the current body, x 100 in the old one; sizes, normals and angles x
// 100; directions x 1000 in their own area, x 100 inside an old body).

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Little-endian fields from a position on.
struct ImageCursor {
    std::vector<unsigned char>& bytes;
    std::size_t pos;

    ImageCursor& u8(unsigned v)
    {
        bytes.at(pos++) = static_cast<unsigned char>(v & 0xFF);
        return *this;
    }
    ImageCursor& u16(unsigned v) { return u8(v).u8(v >> 8); }
    ImageCursor& i16(int v) { return u16(static_cast<unsigned>(v) & 0xFFFF); }
    ImageCursor& i32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        return u16(u & 0xFFFF).u16(u >> 16);
    }
    // The text's bytes, no terminator.
    ImageCursor& text(const std::string& t)
    {
        for (const char c : t) u8(static_cast<unsigned char>(c));
        return *this;
    }
};

struct ImageTarget {
    int size;
    std::int32_t x, y, z;  // 16-bit values in an old body
    std::optional<std::array<int, 3>> normal = std::nullopt;
    std::optional<int> angle = std::nullopt;
};

struct ProbeImageSpec {
    std::vector<ImageTarget> targets;
    std::array<int, 3> dir = {0, 0, 0};
    unsigned mask = 0;
    std::string id;  // up to 20 bytes
    unsigned checksum = 0;
    unsigned major = 2, minor = 1;
};

// Offsets and lengths of the areas of the full image.
constexpr std::size_t kImageBody = 8, kImageDir = 396, kImageMask = 404, kImageCheck = 406,
                      kImageSize = 428;

// The optional normal and angle of a target record, added to the sum.
inline void imageNormalAndAngle(ImageCursor& body, const ImageTarget& t, std::uint32_t& sum)
{
    if (t.normal)
        for (const int n : *t.normal) {
            body.i16(n);
            sum += static_cast<std::uint32_t>(n);
        }
    if (t.angle) {
        body.i16(*t.angle);
        sum += static_cast<std::uint32_t>(*t.angle);
    }
}

// A tagged image whose body has the current layout (16-bit count, 32-bit
// coordinates), its sum the low 16 bits of every size, coordinate, normal
// and angle; `bodySum` replaces the sum when given.
inline std::vector<unsigned char> probeImage(const ProbeImageSpec& s,
                                             std::optional<unsigned> bodySum = std::nullopt)
{
    std::vector<unsigned char> b(kImageSize, 0);
    ImageCursor{b, 0}.text("OPVR").u16(s.major).u16(s.minor);
    ImageCursor body{b, kImageBody};
    body.u16(static_cast<unsigned>(s.targets.size()));
    std::uint32_t sum = 0;
    for (const ImageTarget& t : s.targets) {
        body.u8(t.normal ? '1' : '0').u8(t.angle ? '1' : '0');
        body.i16(t.size).i32(t.x).i32(t.y).i32(t.z);
        sum += static_cast<std::uint32_t>(t.size) + static_cast<std::uint32_t>(t.x) +
               static_cast<std::uint32_t>(t.y) + static_cast<std::uint32_t>(t.z);
        imageNormalAndAngle(body, t, sum);
    }
    body.u16(bodySum ? *bodySum : sum & 0xFFFF);
    ImageCursor dir{b, kImageDir};
    dir.i16(s.dir[0]).i16(s.dir[1]).i16(s.dir[2]).u16((s.dir[0] + s.dir[1] + s.dir[2]) & 0xFFFF);
    ImageCursor{b, kImageMask}.u16(s.mask);
    ImageCursor{b, kImageCheck}.text(s.id);
    ImageCursor{b, kImageCheck + 20}.u16(s.checksum);
    return b;
}

// An image with the old body ("Point#:" and the count, 12 bytes skipped,
// 16-bit coordinates, the direction x 100 and the sum at the body's end).
// `tag` empty leaves the four first bytes zero (an untagged image, version
// 1.0); `length` 428 or, for a version 0.1 image, 328.
inline std::vector<unsigned char> oldProbeImage(const ProbeImageSpec& s, const std::string& tag,
                                                std::size_t length = kImageSize,
                                                const std::string& header = "")
{
    std::vector<unsigned char> b(length, 0);
    if (!tag.empty()) ImageCursor{b, 0}.text(tag).u16(s.major).u16(s.minor);
    ImageCursor body{b, kImageBody};
    std::string text = header;
    if (text.empty()) {
        char count[16];
        std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(s.targets.size()));
        text = std::string("Point#:") + count;
    }
    text.resize(12, '\0');
    body.text(text);
    body.pos += 12;
    std::uint32_t sum = 0;
    for (const ImageTarget& t : s.targets) {
        body.u8(t.normal ? '1' : '0').u8(t.angle ? '1' : '0');
        body.i16(t.size).i16(t.x).i16(t.y).i16(t.z);
        sum += static_cast<std::uint32_t>(t.size + t.x + t.y + t.z);
        imageNormalAndAngle(body, t, sum);
    }
    body.i16(s.dir[0]).i16(s.dir[1]).i16(s.dir[2]);
    sum += static_cast<std::uint32_t>(s.dir[0] + s.dir[1] + s.dir[2]);
    body.u16(sum & 0xFFFF);
    return b;
}

inline std::string imageString(const std::vector<unsigned char>& b)
{
    return std::string(b.begin(), b.end());
}

}  // namespace testsupport
