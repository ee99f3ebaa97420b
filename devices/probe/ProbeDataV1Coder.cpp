/*
 * Encodes a probe record into the binary image kept in probe memory, decodes it again, and runs
 * the requests that read and save it. The image is a row of areas: version, rigid body, default
 * direction, mask thickness, then id and checksum. The input version places them, so it must be
 * known before the others are read. A request marks itself ongoing, asks the data handler and
 * returns; onDataRed or onDataSaved later decodes the answer into a copy of the record, clears the
 * mark and tells the receiver. Reads made while the version is unknown wait behind a version read.
 */
#include "devices/probe/ProbeDataV1Coder.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/shared_array.hpp>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <list>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeChecksum.h"
#include "devices/probe/ProbeLogger.h"

namespace {

// Bytes in the image that save sends and convertToString returns, whatever the output version.
constexpr unsigned int kProbeImageSize = 428;
constexpr unsigned int kProbeIdSize = 20;
constexpr unsigned int kVersion33 = 33;
constexpr unsigned int kLastShortLayoutVersion = 32;

// value * scale to the nearest integer, halves towards plus infinity, cut
// to `bits` bits in two's complement; a value that is not finite cannot be
// written.
std::uint32_t scaledField(double value, double scale, int bits)
{
    // Adding 0.5 before floor sends halves upward: with scale 100, 0.125 gives 12.5 and then 13,
    // while -0.125 gives -12.5 and then -12. Infinity and NaN pass through floor, so the check
    // after it also catches a product that overflowed.
    const double rounded = std::floor(value * scale + 0.5);
    if (!std::isfinite(rounded)) PROBE_THROW("value not finite");
    const double modulus = std::ldexp(1.0, bits);
    // The cut is made in floating point, because converting a double outside the integer's range
    // is undefined. fmod keeps the sign of its first argument, so a negative rest is lifted by the
    // modulus: -12 in 16 bits becomes 65536 - 12 = 65524.
    double cut = std::fmod(rounded, modulus);
    if (cut < 0) cut += modulus;
    return static_cast<std::uint32_t>(cut);
}

void putU16(unsigned char* at, std::uint32_t v)
{
    // Low byte first, whatever the byte order of the host: 428 is 0x01AC and is stored as AC 01.
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void putU32(unsigned char* at, std::uint32_t v)
{
    putU16(at, v & 0xFFFF);
    putU16(at + 2, v >> 16);
}

std::uint16_t getU16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::int16_t getI16(const unsigned char* at)
{
    // Undoes the cut of scaledField for negative values: 65524 comes back as -12.
    return static_cast<std::int16_t>(getU16(at));
}

std::int32_t getI32(const unsigned char* at)
{
    // The upper half is made unsigned 32-bit before the shift; as a plain int, a half with its top
    // bit set, as in negative coordinates, would overflow.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(getU16(at)) |
                                     (static_cast<std::uint32_t>(getU16(at + 2)) << 16));
}

// Fields written one after the other, the encoded integers summed.
class ImageWriter {
public:
    // The area is borrowed from the caller. limit is its length in bytes, and each field is
    // checked against it before a byte is written.
    ImageWriter(unsigned char* raw, std::size_t limit) : _raw(raw), _limit(limit) {}

    void flag(bool on)
    {
        room(1);
        _raw[_pos++] = on ? '1' : '0';
    }
    // Stays out of the sum: the target count and the checksum itself are written through here, and
    // ImageReader::u16 leaves them out likewise.
    void u16(std::uint32_t v)
    {
        room(2);
        putU16(_raw + _pos, v);
        _pos += 2;
    }
    void scaled16(double value, double scale)
    {
        const std::uint32_t v = scaledField(value, scale, 16);
        u16(v);
        // Adds the field as cut to 16 bits, while the reader adds the sign-extended value. The low
        // 16 bits agree all the same: for -12 this adds 65524, the reader 4294967284, and the low
        // 16 bits of both are 65524.
        _sum += v;
    }
    void scaled32(double value, double scale)
    {
        const std::uint32_t v = scaledField(value, scale, 32);
        room(4);
        putU32(_raw + _pos, v);
        _pos += 4;
        _sum += v;
    }
    std::uint32_t sum16() const { return _sum & 0xFFFF; }
    std::size_t position() const { return _pos; }

private:
    void room(std::size_t n) const
    {
        if (_pos + n > _limit) PROBE_THROW("probe data do not fit their area");
    }

    unsigned char* _raw;
    std::size_t _limit;
    std::size_t _pos = 0;
    std::uint32_t _sum = 0;
};

// Fields read one after the other inside an area, the integers summed; a
// field past the area's end fails before it is read.
class ImageReader {
public:
    ImageReader(const unsigned char* raw, std::size_t limit) : _raw(raw), _limit(limit) {}

    // Does not move the position, so it can also be called ahead of a group of fields to make sure
    // the whole group fits.
    void need(std::size_t n) const
    {
        if (_pos + n > _limit) PROBE_THROW("probe data beyond their area");
    }
    bool flag()
    {
        // Any byte other than the character '1' reads as false.
        need(1);
        return _raw[_pos++] == '1';
    }
    std::uint16_t u16()
    {
        need(2);
        const std::uint16_t v = getU16(_raw + _pos);
        _pos += 2;
        return v;
    }
    double scaled16(double scale)
    {
        // The sign is restored before scaling: the bits of 65524 mean -12, about -0.12 with a
        // scale of 0.01.
        const std::int16_t v = static_cast<std::int16_t>(u16());
        _sum += static_cast<std::uint32_t>(v);
        return v * scale;
    }
    double scaled32(double scale)
    {
        need(4);
        const std::int32_t v = getI32(_raw + _pos);
        _pos += 4;
        _sum += static_cast<std::uint32_t>(v);
        return v * scale;
    }
    void skip(std::size_t n)
    {
        need(n);
        _pos += n;
    }
    // Unchecked; the caller first calls need for the bytes it will look at.
    const unsigned char* here() const { return _raw + _pos; }
    std::uint32_t sum16() const { return _sum & 0xFFFF; }

private:
    const unsigned char* _raw;
    std::size_t _limit;
    std::size_t _pos = 0;
    std::uint32_t _sum = 0;
};

// The count of an old body: the integer value of the characters after
// "Point#:" (0 when they hold none), modulo 65536.
unsigned int oldBodyCount(const unsigned char* header)
{
    // Copied into a string so that strtol finds an end. It skips leading blanks and stops at the
    // first character that is no digit, so "   12" gives 12.
    const std::string digits(reinterpret_cast<const char*>(header) + 7, 5);
    const long n = std::strtol(digits.c_str(), nullptr, 10);
    return static_cast<unsigned int>(static_cast<unsigned long>(n) & 0xFFFFul);
}

}  // namespace

ProbeDataV1Coder::ProbeDataV1Coder(boost::shared_ptr<DataHandler> handler)
    : ProbeDataCoder(std::move(handler))
{
    // The base starts with no output version, which setVersionToRaw refuses; with this one a new
    // coder can encode before it has read anything.
    _nOutputVersion = _nClassVersion;
}

ProbeDataV1Coder::ProbeDataV1Coder(const ProbeDataV1Coder& other) = default;
ProbeDataV1Coder& ProbeDataV1Coder::operator=(const ProbeDataV1Coder& other) = default;
ProbeDataV1Coder::~ProbeDataV1Coder() = default;

void ProbeDataV1Coder::setOutputVersion(unsigned short version)
{
    // Refused before the store, so the earlier output version stays in force. The highest accepted
    // is 33, major 2 and minor 1.
    if (version >= 34)
        PROBE_THROW("ProbeDataCoder::setOutputVersion() unhandled version : " +
                    std::to_string(version));
    ProbeDataCoder::setOutputVersion(version);
}

unsigned int ProbeDataV1Coder::getLength(StreamItems item) const
{
    // Input version 1 has a version area and a body of its own size, nothing more. The other areas
    // get length 0, which decodeSpan takes as absent.
    const bool shortLayout = _nInputVersion == 1;
    switch (item) {
        case AllItems:
            return shortLayout ? _nVersionDataSize + _nStiffsetData20Size : kProbeImageSize;
        case VersionItem:
            return _nVersionDataSize;
        case StiffsetItem:
            return shortLayout ? _nStiffsetData20Size : _nStiffsetDataSize;
        case DefaultDirItem:
            return shortLayout ? 0 : _nDefaultDirDataSize;
        case MaskThicknessItem:
            return shortLayout ? 0 : _nMaskThicknessDataSize;
        case DataCheckItem:
            return shortLayout ? 0 : _nDataCheckDataSize;
    }
    return 0;
}

unsigned int ProbeDataV1Coder::getOffset(StreamItems item) const
{
    const bool shortLayout = _nInputVersion == 1;
    // Every offset is the sum of the lengths before it. In the short layout the absent areas share
    // the offset just behind the body, so offsets do not decrease from item to item; the search in
    // decodeSpan depends on that.
    const unsigned int afterBody = _nVersionDataSize + getLength(StiffsetItem);
    switch (item) {
        case AllItems:
        case VersionItem:
            return 0;
        case StiffsetItem:
            return _nVersionDataSize;
        case DefaultDirItem:
            return afterBody;
        case MaskThicknessItem:
            return shortLayout ? afterBody : afterBody + _nDefaultDirDataSize;
        case DataCheckItem:
            return shortLayout ? afterBody
                               : afterBody + _nDefaultDirDataSize + _nMaskThicknessDataSize;
    }
    return 0;
}

// Decoding

void ProbeDataV1Coder::setVersionFromRaw(const unsigned char* raw)
{
    // Reads 8 bytes without a check of its own, so the length is checked beforehand. After the tag
    // come major and minor: 2 and 1 give 2 * 16 + 1 = 33. Without the tag there are no numbers to
    // read, and the image counts as version 16, which is 1.0.
    if (std::memcmp(raw, "OPVR", 4) != 0)
        _nInputVersion = 16;
    else
        _nInputVersion = std::uint32_t(getU16(raw + 4)) * 16 + getU16(raw + 6);
}

// Needs _nInputVersion, which picks the form of the body. Version 33 has a 16-bit count and 32-bit
// coordinates in thousandths; the older form has a 24-byte header holding the count as text,
// 16-bit coordinates in hundredths, and the default direction behind the targets. The targets are
// gathered in a copy that is stored once the checksum matches, so a failing body leaves data
// unchanged.
void ProbeDataV1Coder::setStiffsetFromRaw(ProbeData& data, const unsigned char* raw) const
{
    try {
        Rb::Stiffset rb(data.getStiffset());
        rb.clearTargets();
        ImageReader r(raw, getLength(StiffsetItem));
        const bool current = _nInputVersion == kVersion33;
        unsigned int count;
        if (current) {
            count = r.u16();
        } else {
            // oldBodyCount looks at 12 bytes, seven it passes over and five it reads as a number,
            // so these are checked before the pointer is handed out.
            r.need(12);
            count = oldBodyCount(r.here());
            r.skip(24);
        }
        const double coordScale = current ? 0.001 : 0.01;
        for (unsigned int i = 0; i < count; ++i) {
            const int id = static_cast<int>(i);
            // The two flag bytes decide how long the rest is. A version 33 target goes on with 2
            // bytes of size and 3 * 4 of position, 14 in all, the older form with 2 + 3 * 2 = 8; a
            // normal adds 6 and an angle 2. With both, a version 33 target takes 2 + 14 + 6 + 2 =
            // 24 bytes. A count larger than the area can hold ends in a throw from these checks.
            r.need(2);
            const bool hasNormal = r.flag();
            const bool hasAngle = r.flag();
            // The whole target lies inside the body before any of it is used.
            r.need((current ? 14 : 8) + (hasNormal ? 6 : 0) + (hasAngle ? 2 : 0));
            const double size = r.scaled16(0.01);
            // Each coordinate has a statement of its own: as arguments of one call they could be
            // evaluated in any order, and x, y and z would be mixed up.
            const double x = current ? r.scaled32(coordScale) : r.scaled16(coordScale);
            const double y = current ? r.scaled32(coordScale) : r.scaled16(coordScale);
            const double z = current ? r.scaled32(coordScale) : r.scaled16(coordScale);
            rb.insertTarget(id, x, y, z);
            rb.setTargetSize(id, size);
            if (hasNormal) {
                const double ni = r.scaled16(0.01);
                const double nj = r.scaled16(0.01);
                const double nk = r.scaled16(0.01);
                rb.updateTargetNormal(id, ni, nj, nk);
            }
            if (hasAngle) rb.setAngleTarget(id, r.scaled16(0.01));
        }
        // In the older form the direction lies inside the body, in hundredths, and counts towards
        // the body's checksum; version 33 keeps it in an area of its own.
        double dir[3] = {0.0, 0.0, 0.0};
        if (!current)
            for (double& d : dir) d = r.scaled16(0.01);
        // Covers sizes, coordinates, normals, angles and, in the older form, the direction. The
        // count and the flags are not part of it, so a change in them is noticed only through the
        // fields it shifts.
        const std::uint32_t sum = r.sum16();
        if (r.u16() != sum) PROBE_THROW("Invalid Probe RB read Checksum " + std::to_string(sum));
        data.setStiffset(rb);
        if (!current) data.setDefaultDir(dir[0], dir[1], dir[2]);
    } catch (const std::exception&) {
        PROBE_THROW("setStiffsetFromRaw error");
    }
}

void ProbeDataV1Coder::setDefaultDirFromRaw(ProbeData& data, const unsigned char* raw) const
{
    try {
        // Three signed components in thousandths, followed by the low 16 bits of their sum. The
        // direction (0, 0, -1) is stored as 0, 0 and -1000, and its check value is 65536 - 1000 =
        // 64536.
        const std::int16_t v[3] = {getI16(raw), getI16(raw + 2), getI16(raw + 4)};
        const std::uint32_t sum =
            (static_cast<std::uint32_t>(v[0]) + static_cast<std::uint32_t>(v[1]) +
             static_cast<std::uint32_t>(v[2])) &
            0xFFFF;
        if (getU16(raw + 6) != sum)
            PROBE_THROW("Invalid Default Dir read Checksum " + std::to_string(sum));
        data.setDefaultDir(v[0] * 0.001, v[1] * 0.001, v[2] * 0.001);
    } catch (const std::exception&) {
        PROBE_THROW("setDefaultDirFromRaw error");
    }
}

void ProbeDataV1Coder::setMaskThicknessFromRaw(ProbeData& data, const unsigned char* raw) const
{
    try {
        data.setMaskThickness(getU16(raw));
    } catch (const std::exception&) {
        PROBE_THROW("setMaskThicknessFromRaw error");
    }
}

void ProbeDataV1Coder::setDataCheckFromRaw(ProbeData& data, const unsigned char* raw) const
{
    try {
        std::string id;
        // Zeros are the padding of a short id and are dropped. An id of the full 20 characters has
        // no zero behind it, so the loop goes by count and not by a terminator.
        for (unsigned int i = 0; i < kProbeIdSize; ++i)
            if (raw[i] != 0) id += static_cast<char>(raw[i]);
        // The id belongs to the rigid body, so the body decoded earlier is copied, given the id
        // and stored again.
        Rb::Stiffset rb(data.getStiffset());
        rb.setId(id);
        data.setChecksum(getU16(raw + kProbeIdSize));
        data.setStiffset(rb);
    } catch (const std::exception&) {
        PROBE_THROW("setDataCheckFromRaw error");
    }
}

void ProbeDataV1Coder::setFromRaw(ProbeData& data, StreamItems item, unsigned char* raw)
{
    switch (item) {
        case VersionItem:
            setVersionFromRaw(raw);
            return;
        case StiffsetItem:
            setStiffsetFromRaw(data, raw);
            return;
        case DefaultDirItem:
            setDefaultDirFromRaw(data, raw);
            return;
        case MaskThicknessItem:
            setMaskThicknessFromRaw(data, raw);
            return;
        case DataCheckItem:
            setDataCheckFromRaw(data, raw);
            return;
        case AllItems:
            // The version goes first, because the offsets below follow from it. The areas are
            // stored one by one, so a failure leaves the earlier ones in data; a caller that wants
            // all or nothing passes a copy, as onDataRed does.
            setVersionFromRaw(raw);
            setStiffsetFromRaw(data, raw + getOffset(StiffsetItem));
            // Up to version 32 the direction has come with the body, and the areas behind it are
            // not read.
            if (_nInputVersion <= kLastShortLayoutVersion) return;
            setDefaultDirFromRaw(data, raw + getOffset(DefaultDirItem));
            setMaskThicknessFromRaw(data, raw + getOffset(MaskThicknessItem));
            setDataCheckFromRaw(data, raw + getOffset(DataCheckItem));
            return;
    }
}

// Encoding

void ProbeDataV1Coder::setVersionToRaw(unsigned char* raw) const
{
    try {
        // A version this coder cannot write (none known, or a newer one read)
        // would stamp the image with a layout it does not have.
        if (_nOutputVersion > _nClassVersion)
            PROBE_THROW("unhandled output version " + std::to_string(_nOutputVersion));
        std::memcpy(raw, "OPVR", 4);
        // Version 33 is written as 2 and 1, which setVersionFromRaw joins again.
        putU16(raw + 4, _nOutputVersion / 16);
        putU16(raw + 6, _nOutputVersion % 16);
    } catch (const std::exception&) {
        PROBE_THROW("setVersionToRaw error");
    }
}

// Writes the count, the targets in the order of the id list, and the checksum. The ids themselves
// are not stored, so a body with targets 3 and 7 is read back with 0 and 1.
void ProbeDataV1Coder::setStiffsetToRaw(const ProbeData& data, unsigned char* raw) const
{
    try {
        const Rb::Stiffset& rb = data.getStiffset();
        std::list<int> ids;
        rb.getTargetsList(ids);
        // Written in a buffer first: a body too long for its area is refused
        // whole, the area left as it was.
        unsigned char body[_nStiffsetDataSize] = {};
        ImageWriter w(body, _nStiffsetDataSize);
        w.u16(static_cast<std::uint32_t>(ids.size()));
        for (const int id : ids) {
            const bool hasNormal = rb.hasNormal(id);
            const bool hasAngle = rb.hasAngle(id);
            w.flag(hasNormal);
            w.flag(hasAngle);
            // The order and the scales mirror setStiffsetFromRaw, 100 here for 0.01 there and 1000
            // for 0.001, so a change to one needs the same change in the other.
            w.scaled16(rb.getTargetSize(id), 100);
            double x, y, z;
            rb.getTargetPosition(id, x, y, z);
            w.scaled32(x, 1000);
            w.scaled32(y, 1000);
            w.scaled32(z, 1000);
            if (hasNormal) {
                rb.getTargetNormal(id, x, y, z);
                w.scaled16(x, 100);
                w.scaled16(y, 100);
                w.scaled16(z, 100);
            }
            if (hasAngle) w.scaled16(rb.getAngleTarget(id), 100);
        }
        // The checksum has to fit into the area as well; if it does not, the throw comes before
        // raw is touched.
        w.u16(w.sum16());
        // Copies the whole area with the zeros behind the checksum, so nothing of a longer body
        // written earlier remains, and equal targets give equal bytes for computeDataCheksum.
        std::memcpy(raw, body, sizeof body);
    } catch (const std::exception&) {
        PROBE_THROW("setStiffsetToRaw error");
    }
}

void ProbeDataV1Coder::setDefaultDirToRaw(const ProbeData& data, unsigned char* raw) const
{
    try {
        double x, y, z;
        data.getDefaultDir(x, y, z);
        // Filled locally first, so a component that is not finite leaves raw as it was. Storing in
        // thousandths rounds: 0.70711 becomes 707 and reads back as 0.707.
        unsigned char area[_nDefaultDirDataSize];
        ImageWriter w(area, sizeof area);
        w.scaled16(x, 1000);
        w.scaled16(y, 1000);
        w.scaled16(z, 1000);
        w.u16(w.sum16());
        std::memcpy(raw, area, sizeof area);
    } catch (const std::exception&) {
        PROBE_THROW("setDefaultDirToRaw error");
    }
}

void ProbeDataV1Coder::setMaskThicknessToRaw(const ProbeData& data, unsigned char* raw) const
{
    try {
        putU16(raw, data.getMaskThickness());
    } catch (const std::exception&) {
        PROBE_THROW("setMaskThicknessToRaw error");
    }
}

void ProbeDataV1Coder::setDataCheckToRaw(const ProbeData& data, unsigned char* raw) const
{
    try {
        const std::string& id = data.getStiffset().getId();
        // The zeros pad an id shorter than 20 characters; a longer one is cut to its first 20. Of
        // the record's checksum the low 16 bits are kept.
        std::memset(raw, 0, kProbeIdSize);
        std::memcpy(raw, id.data(), std::min<std::size_t>(id.size(), kProbeIdSize));
        putU16(raw + kProbeIdSize, data.getChecksum() & 0xFFFF);
    } catch (const std::exception&) {
        PROBE_THROW("setDataCheckToRaw error");
    }
}

void ProbeDataV1Coder::setToRaw(const ProbeData& data, StreamItems item, unsigned char* raw) const
{
    switch (item) {
        case VersionItem:
            setVersionToRaw(raw);
            return;
        case StiffsetItem:
            setStiffsetToRaw(data, raw);
            return;
        case DefaultDirItem:
            setDefaultDirToRaw(data, raw);
            return;
        case MaskThicknessItem:
            setMaskThicknessToRaw(data, raw);
            return;
        case DataCheckItem:
            setDataCheckToRaw(data, raw);
            return;
        case AllItems:
            setVersionToRaw(raw);
            // The offsets are added up from the area sizes and not taken from getOffset, which
            // follows the version last read and not the one being written.
            setStiffsetToRaw(data, raw + _nVersionDataSize);
            if (_nOutputVersion <= kLastShortLayoutVersion) return;
            setDefaultDirToRaw(data, raw + _nVersionDataSize + _nStiffsetDataSize);
            setMaskThicknessToRaw(
                data, raw + _nVersionDataSize + _nStiffsetDataSize + _nDefaultDirDataSize);
            setDataCheckToRaw(data, raw + kProbeImageSize - _nDataCheckDataSize);
            return;
    }
}

// Takes the CRC-16 of the encoded body, direction and mask thickness. Version, id and stored
// checksum stay out, so putting the result into the record does not change it, unlike
// ProbeData::computeChecksum. As the encoded integers are used, differences that rounding removes
// do not show. Throws when the record cannot be encoded.
unsigned int ProbeDataV1Coder::computeDataCheksum(const ProbeData& data) const
{
    unsigned char bytes[_nStiffsetDataSize + _nDefaultDirDataSize + _nMaskThicknessDataSize] = {};
    setStiffsetToRaw(data, bytes);
    setDefaultDirToRaw(data, bytes + _nStiffsetDataSize);
    setMaskThicknessToRaw(data, bytes + _nStiffsetDataSize + _nDefaultDirDataSize);
    const unsigned int crc = probeCrc16(bytes, sizeof bytes);
    LOG4CPLUS_DEBUG(g_probeLogger, "checksum result " << crc);
    return crc;
}

// Conversions

bool ProbeDataV1Coder::convertToString(const ProbeData& data, std::string& out) const
{
    std::vector<unsigned char> image;
    try {
        image.assign(kProbeImageSize, 0);
    } catch (const std::bad_alloc&) {
        LOG4CPLUS_ERROR(g_probeLogger, "ProbeDataV1Coder::convertToString could not allocate");
        return false;
    }
    try {
        setToRaw(data, AllItems, image.data());
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_probeLogger, "ProbeDataV1Coder::convertToString");
        return false;
    }
    // Assigned last, so out keeps its former content when encoding fails.
    out.assign(reinterpret_cast<const char*>(image.data()), image.size());
    return true;
}

// Also sets the coder's input version, so a later readAll or readChecksum goes by it and does not
// ask the probe for one. After a failure data may hold the areas decoded before it.
bool ProbeDataV1Coder::convertFromString(const std::string& in, ProbeData& data)
{
    if (in.size() < 10) {
        LOG4CPLUS_ERROR(g_probeLogger,
                        "ProbeDataV1Coder::convertFromString could not read version");
        return false;
    }
    setVersionFromRaw(reinterpret_cast<const unsigned char*>(in.data()));
    // The length needed depends on the version just decoded. Anything behind it is ignored.
    const unsigned int total = getLength(AllItems);
    if (in.size() < total) {
        LOG4CPLUS_ERROR(g_probeLogger, "ProbeDataV1Coder::convertFromString too short "
                                           << in.size() << " where needed is " << total);
        return false;
    }
    std::vector<unsigned char> image;
    try {
        image.assign(in.begin(), in.begin() + total);
    } catch (const std::bad_alloc&) {
        LOG4CPLUS_ERROR(g_probeLogger, "ProbeDataV1Coder::convertFromString could not allocate");
        return false;
    }
    try {
        setFromRaw(data, AllItems, image.data());
    } catch (const Error&) {
        return false;  // the area's error has logged itself
    }
    return true;
}

// Reading

void ProbeDataV1Coder::checkCanRead(const char* name) const
{
    // Runs before the caller changes any state, so a refused request leaves the ongoing one
    // undisturbed.
    if (!_pDataHandler) PROBE_THROW(std::string(name) + " no DH pointer defined!");
    if (_nWritesOngoing != 0)
        PROBE_THROW(std::string(name) + " write is ongoing " + std::to_string(_nWritesOngoing));
    if (_nReadsOngoing != 0)
        PROBE_THROW(std::string(name) + " read is ongoing " + std::to_string(_nReadsOngoing));
}

// Leaves _nNextRead alone, because startRead may have put there the read that onDataRed is to
// start once the version is known.
void ProbeDataV1Coder::readVersion()
{
    LOG4CPLUS_TRACE(g_probeLogger, "ProbeDataV1Coder::readVersion");
    checkCanRead("ProbeDataV1Coder::readVersion");
    _eError = PDCNoError;
    // Marked before the handler is asked, so that an answer given from inside the call would
    // already find what was asked.
    _nReadsOngoing = 1;
    _nCurrentRead = RA_Version;
    _pDataHandler->read(0, _nVersionDataSize);
}

void ProbeDataV1Coder::readAll()
{
    LOG4CPLUS_TRACE(g_probeLogger, "ProbeDataV1Coder::readAll");
    startRead(RA_All, "ProbeDataV1Coder::readAll", "ProbeDataV1Coder::readAll()",
              "ProbeDataV1Coder::readAll() no CB defined");
}

void ProbeDataV1Coder::readChecksum()
{
    LOG4CPLUS_TRACE(g_probeLogger, "ProbeDataV1Coder::readChecksum");
    startRead(RA_Checksum, "ProbeDataV1Coder::readChecksum", "ProbeDataV1Coder::readChecksum()",
              "ProbeDataV1Coder::readChecksum no CB defined");
}

// Common path of readAll and readChecksum. Without a version the offsets and lengths are not
// known, so the read is queued and a version read sent ahead; onDataRed then calls the request
// again. A decoded version is at most 65535 * 16 + 65535 = 1114095 and so never equals
// NoVersionDefined, which means the second call goes straight to the read.
void ProbeDataV1Coder::startRead(ReadAction action, const char* name, const char* failure,
                                 const char* noCallback)
{
    checkCanRead(name);
    _eError = PDCNoError;
    try {
        if (_nInputVersion == NoVersionDefined) {
            _nNextRead = action;
            readVersion();
        } else {
            _nNextRead = RA_None;
            _nCurrentRead = action;
            _nReadsOngoing = 1;
            const StreamItems item = action == RA_All ? AllItems : DataCheckItem;
            _pDataHandler->read(getOffset(item), getLength(item));
        }
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_probeLogger, failure);
        // A throw ends the request here. If the mark stayed set, checkCanRead would refuse every
        // later read.
        _nReadsOngoing = 0;
        _nNextRead = RA_None;
        _nCurrentRead = RA_None;
        _eError = PDCHandlerError;
        if (!_pCB) {
            LOG4CPLUS_WARN(g_probeLogger, noCallback);
            return;
        }
        // The receiver gets two calls, first the handler's error and then the failed outcome of
        // the read it had asked for.
        _pCB->onError();
        if (action == RA_All)
            _pCB->onAllRed(false);
        else
            _pCB->onChecksumRed(false);
    }
}

// Decodes a run of whole areas. The span must start exactly where an area starts and end where one
// ends, so an answer may carry the full image or a single area such as the data check. The walk
// goes through the items in the order of their offsets.
void ProbeDataV1Coder::decodeSpan(ProbeData& data, unsigned long offset, unsigned long length,
                                  const unsigned char* bytes)
{
    int item = VersionItem;
    while (item <= DataCheckItem && getOffset(StreamItems(item)) < offset) ++item;
    if (item > DataCheckItem || getOffset(StreamItems(item)) != offset)
        PROBE_THROW("ProbeDataV1Coder::onDataRed(...) Incorrect data offset " +
                    std::to_string(offset));
    unsigned long used = 0;
    for (; item <= DataCheckItem; ++item) {
        // The version decoded first decides the lengths of the areas after it.
        const unsigned int areaLength = getLength(StreamItems(item));
        if (areaLength == 0) continue;
        // An area covered only in part ends the walk; used then differs from length, and the span
        // is refused below.
        if (used + areaLength > length) break;
        if (!bytes) PROBE_THROW("ProbeDataV1Coder::onDataRed(...) no data");
        setFromRaw(data, StreamItems(item), const_cast<unsigned char*>(bytes + used));
        used += areaLength;
    }
    if (used != length)
        PROBE_THROW("ProbeDataV1Coder::onDataRed(...) Incorrect data offset/length " +
                    std::to_string(offset) + " / " + std::to_string(length));
}

void ProbeDataV1Coder::onDataRed(bool ok, unsigned long offset, unsigned long length,
                                 unsigned char* data)
{
    LOG4CPLUS_TRACE(g_probeLogger, "ProbeDataV1Coder received onDataRed()");
    // Settled first, since the queue and the counter change below. A version read with another
    // read queued behind it does not end the request.
    bool endsRequest = _nReadsOngoing == 1 && _nNextRead == RA_None;
    const std::uint32_t read = _nCurrentRead;
    // Decoding errors below also turn ok false; this keeps the handler's own answer, so the two
    // cases get different error codes.
    const bool delivered = ok;

    if (ok && read == RA_Version) {
        try {
            if (length < _nVersionDataSize || !data)
                PROBE_THROW("ProbeDataV1Coder::onDataRed(...) Incorrect data offset/length " +
                            std::to_string(offset) + " / " + std::to_string(length));
            setVersionFromRaw(data);
            // A later save takes over the version found, unless setOutputVersion changes it first.
            _nOutputVersion = _nInputVersion;
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_probeLogger,
                            "ProbeDataV1Coder::onDataRed() Could not decode version stream");
            // With the versions forgotten, the next readAll or readChecksum asks the probe for its
            // version again.
            _nInputVersion = NoVersionDefined;
            _nOutputVersion = NoVersionDefined;
            _eError = PDCDecodeError;
            ok = false;
        }
    } else if (ok && (read == RA_All || read == RA_Checksum)) {
        try {
            // Decoded into a copy, which has a rigid body of its own, so a failure in one area
            // leaves the last record whole.
            ProbeData decoded(_probeData);
            decodeSpan(decoded, offset, length, data);
            _probeData = decoded;
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_probeLogger, "ProbeDataV1Coder::onDataRed() Could not decode stream");
            _eError = PDCDecodeError;
            ok = false;
        }
    } else if (ok) {
        PROBE_THROW("ProbeDataV1Coder::onDataRed() incorrect current action " +
                    std::to_string(read));
    }
    if (!delivered) {
        _eError = PDCHandlerError;
        if (read == RA_Version) {
            _nInputVersion = NoVersionDefined;
            _nOutputVersion = NoVersionDefined;
        }
    }

    // The test keeps the unsigned counter from wrapping when an answer comes with no read under
    // way. The count has to drop before the queued read starts, because checkCanRead refuses while
    // it is above 0.
    if (_nReadsOngoing > 0) --_nReadsOngoing;
    _nCurrentRead = RA_None;

    // A failure drops the queued read as well; after a failed version read its offsets could not
    // be worked out.
    if (_eError != PDCNoError) {
        _nNextRead = RA_None;
        _nReadsOngoing = 0;
        endsRequest = true;
    } else {
        const std::uint32_t next = _nNextRead;
        // Taken off the queue before it is started, so it does not stay there when checkCanRead
        // refuses it.
        _nNextRead = RA_None;
        if (next > RA_Checksum)
            PROBE_THROW("ProbeDataV1Coder::onStreamVersion() Unknown next Action " +
                        std::to_string(next));
        try {
            if (next == RA_Version) readVersion();
            if (next == RA_All) readAll();
            if (next == RA_Checksum) readChecksum();
        } catch (const Error&) {
            // The next read was refused (a save was started meanwhile): the
            // request ends here, failed, instead of never.
            _eError = PDCHandlerError;
            _nReadsOngoing = 0;
            endsRequest = true;
            ok = false;
        }
    }

    // A follow-up read that is under way reports through its own answer, and one that could not be
    // sent has reported from startRead. In both cases endsRequest is still false, so the receiver
    // is not told a second time.
    if (_nReadsOngoing > 0 || !endsRequest) return;
    if (!_pCB) {
        LOG4CPLUS_WARN(g_probeLogger, "ProbeDataV1Coder::onDataRed() no CB defined");
        return;
    }
    if (read == RA_All)
        _pCB->onAllRed(ok);
    else if (read == RA_Version || read == RA_Checksum)
        _pCB->onChecksumRed(ok);
}

// Saving

void ProbeDataV1Coder::save(const ProbeData& data)
{
    LOG4CPLUS_TRACE(g_probeLogger, "ProbeDataV1Coder::save(All)");
    if (!_pDataHandler) PROBE_THROW("ProbeDataV1Coder::save(All) no DH pointer defined!");
    // An ongoing read does not refuse a save; a read still queued behind it is then refused when
    // its turn comes, and onDataRed ends that request.
    if (_nWritesOngoing != 0)
        PROBE_THROW("ProbeDataV1Coder::save(All) write is already ongoing " +
                    std::to_string(_nWritesOngoing));
    _eError = PDCNoError;
    try {
        // Zero-filled, so areas that setToRaw leaves out are sent as zeros. The array is shared,
        // so it lives for as long as the handler keeps its copy of the pointer.
        boost::shared_array<unsigned char> bytes(new unsigned char[kProbeImageSize]());
        setToRaw(data, AllItems, bytes.get());
        // Set once encoding has succeeded and before the handler is asked, so an answer from
        // inside the call would find the write counted.
        _nWritesOngoing = 1;
        _pDataHandler->save(0, kProbeImageSize, bytes);
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_probeLogger, "ProbeDataV1Coder::save(All) Could not code stream");
        // Cleared so that the next save is not refused as already ongoing.
        _nWritesOngoing = 0;
        _eError = PDCCodeError;
        if (_pCB)
            _pCB->onSaved(false);
        else
            LOG4CPLUS_WARN(g_probeLogger, "ProbeDataV1Coder::save(All) no CB defined");
    }
}

void ProbeDataV1Coder::onDataSaved(bool ok, unsigned long offset, unsigned long length,
                                   unsigned char* data)
{
    LOG4CPLUS_TRACE(g_probeLogger, "ProbeDataV1Coder received onDataSaved()");
    if (ok) {
        // The probe now holds the output version, and decodeSpan lays out the echoed bytes by the
        // input version, so this comes before decoding.
        _nInputVersion = _nOutputVersion;
        try {
            // The record is taken from the echo and not from what save was given, so it shows the
            // values as stored: a coordinate of 1.2344 becomes 1234 and reads back as 1.234.
            ProbeData decoded(_probeData);
            decodeSpan(decoded, offset, length, data);
            _probeData = decoded;
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_probeLogger,
                            "ProbeDataV1Coder::onDataSaved() Could not decode stream");
            _eError = PDCDecodeError;
            ok = false;
        }
    } else {
        _eError = PDCHandlerError;
    }
    // Lowered after a failed answer too, so that a new save is possible; the test keeps the
    // counter from wrapping below zero.
    if (_nWritesOngoing > 0) --_nWritesOngoing;
    if (_nWritesOngoing > 0) return;
    if (_pCB)
        _pCB->onSaved(ok);
    else
        LOG4CPLUS_WARN(g_probeLogger, "ProbeDataV1Coder::onDataSaved() no CB defined");
}

// Leaves the ongoing counts alone; onDataRed and onDataSaved lower them.
void ProbeDataV1Coder::onError()
{
    takeHandlerError("ProbeDataV1Coder::onError() no CB defined");
}
