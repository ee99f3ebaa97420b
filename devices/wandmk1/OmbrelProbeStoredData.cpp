#include "devices/wandmk1/OmbrelProbeStoredData.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <list>
#include <ostream>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeChecksum.h"
#include "devices/wandmk1/WandMk1Logger.h"

namespace osc {

namespace {

constexpr unsigned int kVersionSize = 8;
constexpr unsigned int kBodySize = 388, kOldBodySize = 320;
constexpr unsigned int kDirSize = 8, kMaskSize = 2, kCheckSize = 22;
constexpr unsigned int kIdSize = 20;
constexpr unsigned int kMessageSize = 12, kMaxMessages = 20;
constexpr unsigned int kMessageListSize = kMessageSize * (kMaxMessages + 1);
constexpr unsigned int kMaxTargets = 16;

void putU16(unsigned char* at, std::uint32_t v)
{
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

std::uint16_t getU16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// value * scale to the nearest integer, halves upward, cut to `bits` bits.
std::uint32_t scaled(double value, double scale, int bits)
{
    const double rounded = std::floor(value * scale + 0.5);
    if (!std::isfinite(rounded)) WANDMK1_THROW("value not finite");
    const double modulus = std::ldexp(1.0, bits);
    double cut = std::fmod(rounded, modulus);
    if (cut < 0) cut += modulus;
    return static_cast<std::uint32_t>(cut);
}

// Encoded integers written in order and summed.
class Writer {
public:
    explicit Writer(unsigned char* raw) : _raw(raw) {}
    void byte(unsigned char b) { _raw[_pos++] = b; }
    void u16(std::uint32_t v)
    {
        putU16(_raw + _pos, v);
        _pos += 2;
    }
    void s16(double value, double scale)
    {
        const std::uint32_t v = scaled(value, scale, 16);
        u16(v);
        _sum += v;
    }
    void s32(double value, double scale)
    {
        const std::uint32_t v = scaled(value, scale, 32);
        u16(v & 0xFFFF);
        u16(v >> 16);
        _sum += v;
    }
    std::uint32_t sum16() const { return _sum & 0xFFFF; }

private:
    unsigned char* _raw;
    std::size_t _pos = 0;
    std::uint32_t _sum = 0;
};

// Integers read in order inside a packet and summed; never past its end.
class Reader {
public:
    Reader(const unsigned char* raw, std::size_t limit) : _raw(raw), _limit(limit) {}
    bool fits(std::size_t n) const { return _pos + n <= _limit; }
    unsigned char byte() { return _raw[_pos++]; }
    std::uint16_t u16()
    {
        const std::uint16_t v = getU16(_raw + _pos);
        _pos += 2;
        return v;
    }
    double s16(double scale)
    {
        const std::int16_t v = static_cast<std::int16_t>(u16());
        _sum += static_cast<std::uint32_t>(v);
        return v * scale;
    }
    double s32(double scale)
    {
        const std::uint32_t lo = u16(), hi = u16();
        const std::int32_t v = static_cast<std::int32_t>(lo | (hi << 16));
        _sum += static_cast<std::uint32_t>(v);
        return v * scale;
    }
    void skip(std::size_t n) { _pos += n; }
    const unsigned char* here() const { return _raw + _pos; }
    std::uint32_t sum16() const { return _sum & 0xFFFF; }

private:
    const unsigned char* _raw;
    std::size_t _limit;
    std::size_t _pos = 0;
    std::uint32_t _sum = 0;
};

// A text cut or filled with zero bytes to `n` bytes.
void putText(unsigned char* at, const std::string& text, std::size_t n)
{
    std::memset(at, 0, n);
    std::memcpy(at, text.data(), std::min(text.size(), n));
}

// The decimal number after the first `skip` characters of an n-byte text; 0
// when there is none or it is negative.
unsigned long numberAfter(const unsigned char* at, std::size_t n, std::size_t skip)
{
    const std::string text(reinterpret_cast<const char*>(at), n);
    const std::string digits = text.c_str();  // up to the first zero byte
    if (digits.size() <= skip) return 0;
    const long v = std::strtol(digits.c_str() + skip, nullptr, 10);
    return v < 0 ? 0ul : static_cast<unsigned long>(v);
}

}  // namespace

OmbrelProbeStoredData::OmbrelProbeStoredData()
{
    _nClassMajor = 2;
    _nClassMinor = 1;
}

OmbrelProbeStoredData::OmbrelProbeStoredData(const OmbrelProbeStoredData& other)
    : ProbeStoredData(other)
{
    OmbrelProbeStoredData::copy(other);
}

OmbrelProbeStoredData& OmbrelProbeStoredData::operator=(const OmbrelProbeStoredData& other)
{
    if (this != &other) copy(other);
    return *this;
}

OmbrelProbeStoredData::~OmbrelProbeStoredData() = default;

void OmbrelProbeStoredData::copy(const ProbeStoredData& other)
{
    ProbeStoredData::copy(other);
    if (const auto* o = dynamic_cast<const OmbrelProbeStoredData*>(&other)) {
        _bMaskThicknessInit = o->_bMaskThicknessInit;
        _bDefaultDirInit = o->_bDefaultDirInit;
        _bDataCheckInit = o->_bDataCheckInit;
        _nMaskThickness = o->_nMaskThickness;
        _dDefaultDirX = o->_dDefaultDirX;
        _dDefaultDirY = o->_dDefaultDirY;
        _dDefaultDirZ = o->_dDefaultDirZ;
        _nChecksum = o->_nChecksum;
    }
}

bool OmbrelProbeStoredData::isReducedLayout() const
{
    return _bVersionInit && _nProbeMajor == 2 && _nProbeMinor == 0;
}

bool OmbrelProbeStoredData::skipsTrailingPackets() const
{
    return _bVersionInit && _nProbeMajor <= 2 && _nProbeMinor == 0;
}

void OmbrelProbeStoredData::makeCurrent()
{
    if (sameVersion()) return;
    _nProbeMajor = _nClassMajor;
    _nProbeMinor = _nClassMinor;
    _bVersionInit = true;
}

void OmbrelProbeStoredData::checkType(int type) const
{
    if (type < AllPackets || type > DataCheckPacket) WANDMK1_THROW("invalid probe data type");
}

void OmbrelProbeStoredData::checkBodyEncodable() const
{
    if (!_pStiffset) WANDMK1_THROW("stiffset not initialized");
    if (isReducedLayout()) WANDMK1_THROW("rigid body of a version 2.0 record cannot be encoded");
}

bool OmbrelProbeStoredData::isInitialized(ProbeDataType type) const
{
    switch (type) {
    case AllPackets: return _bStiffsetInit && _bMessageListInit;
    case VersionPacket: return _bVersionInit;
    case StiffsetPacket: return _bStiffsetInit;
    case MessageListPacket: return _bMessageListInit;
    case DefaultDirPacket: return _bDefaultDirInit;
    case MaskThicknessPacket: return _bMaskThicknessInit;
    case DataCheckPacket: return _bDataCheckInit;
    }
    WANDMK1_THROW("invalid probe data type");
}

bool OmbrelProbeStoredData::isVersionCompatible() const
{
    return _nProbeMajor == _nClassMajor;
}

void OmbrelProbeStoredData::handlePhysicalAddress(unsigned short address)
{
    _sStiffsetId = "P" + std::to_string(address);
    if (_pStiffset && _pStiffset->getId().empty()) _pStiffset->setId(_sStiffsetId);
}

unsigned short OmbrelProbeStoredData::getMessageAddress(int message) const
{
    if (message < 0) WANDMK1_THROW("invalid message Id" + std::to_string(message));
    return static_cast<unsigned short>(getOffset(MessageListPacket) + kMessageSize +
                                       kMessageSize * static_cast<unsigned>(message));
}

unsigned int OmbrelProbeStoredData::getOffset(int type) const
{
    checkType(type);
    const bool reduced = isReducedLayout();
    const unsigned int afterBody = kVersionSize + (reduced ? kOldBodySize : kBodySize);
    switch (type) {
    case AllPackets:
    case VersionPacket: return 0;
    case StiffsetPacket: return kVersionSize;
    case DefaultDirPacket: return afterBody;
    case MaskThicknessPacket: return reduced ? afterBody : afterBody + kDirSize;
    case DataCheckPacket: return reduced ? afterBody : afterBody + kDirSize + kMaskSize;
    default: return reduced ? afterBody : afterBody + kDirSize + kMaskSize + kCheckSize;
    }
}

unsigned int OmbrelProbeStoredData::getPacketSize(int type) const
{
    checkType(type);
    const bool reduced = isReducedLayout();
    switch (type) {
    case AllPackets: return getOffset(MessageListPacket) + kMessageListSize;
    case VersionPacket: return kVersionSize;
    case StiffsetPacket: return reduced ? kOldBodySize : kBodySize;
    case DefaultDirPacket: return reduced ? 0 : kDirSize;
    case MaskThicknessPacket: return reduced ? 0 : kMaskSize;
    case DataCheckPacket: return reduced ? 0 : kCheckSize;
    default: return kMessageListSize;
    }
}

// Decoding

void OmbrelProbeStoredData::set(int type, unsigned char* bytes)
{
    checkType(type);
    switch (type) {
    case VersionPacket: setVersionRaw(bytes); break;
    case StiffsetPacket: setStiffsetRaw(bytes); break;
    case MessageListPacket: setMessageListRaw(bytes); break;
    case DefaultDirPacket: setDefaultDirRaw(bytes); break;
    case MaskThicknessPacket: setMaskThicknessRaw(bytes); break;
    case DataCheckPacket: setDataCheckRaw(bytes); break;
    default:
        setVersionRaw(bytes);
        setStiffsetRaw(bytes + getOffset(StiffsetPacket));
        if (!skipsTrailingPackets()) {
            setDefaultDirRaw(bytes + getOffset(DefaultDirPacket));
            setMaskThicknessRaw(bytes + getOffset(MaskThicknessPacket));
            setDataCheckRaw(bytes + getOffset(DataCheckPacket));
        }
        setMessageListRaw(bytes + getOffset(MessageListPacket));
    }
}

void OmbrelProbeStoredData::setStiffsetRaw(const unsigned char* bytes)
{
    if (_sStiffsetId.empty()) WANDMK1_THROW("Stiffset Id not initialized");
    _bStiffsetInit = true;
    _pStiffset.reset(new Rb::Stiffset(_sStiffsetId));
    const bool current = sameVersion();
    Reader r(bytes, getPacketSize(StiffsetPacket));
    unsigned long count;
    if (current) {
        count = r.u16();
    } else {
        // "Point#:" and the count in 12 bytes, then 12 bytes not used.
        count = numberAfter(r.here(), 12, 7) & 0xFFFFul;
        r.skip(24);
    }
    if (count > kMaxTargets) {
        LOG4CPLUS_ERROR(g_wandMk1Logger, "Invalid Target number" << count);
        _bStiffsetInit = false;
        return;
    }
    const double coordScale = current ? 0.001 : 0.01;
    for (unsigned long i = 0; i < count; ++i) {
        const int id = static_cast<int>(i);
        const bool hasNormal = r.byte() == '1';
        const bool hasAngle = r.byte() == '1';
        const double size = r.s16(0.01);
        const double x = current ? r.s32(coordScale) : r.s16(coordScale);
        const double y = current ? r.s32(coordScale) : r.s16(coordScale);
        const double z = current ? r.s32(coordScale) : r.s16(coordScale);
        _pStiffset->insertTarget(id, x, y, z);
        _pStiffset->setTargetSize(id, size);
        if (hasNormal) {
            const double ni = r.s16(0.01), nj = r.s16(0.01), nk = r.s16(0.01);
            _pStiffset->updateTargetNormal(id, ni, nj, nk);
        }
        if (hasAngle) _pStiffset->setAngleTarget(id, r.s16(0.01));
    }
    if (!current) {
        const double dx = r.s16(0.01), dy = r.s16(0.01), dz = r.s16(0.01);
        _dDefaultDirX = dx;
        _dDefaultDirY = dy;
        _dDefaultDirZ = dz;
        _bDefaultDirInit = true;
    }
    const std::uint32_t sum = r.sum16();
    if (r.u16() != sum) {
        LOG4CPLUS_ERROR(g_wandMk1Logger, "Invalid Probe RB read Checksum " << sum);
        _bStiffsetInit = false;
    }
}

void OmbrelProbeStoredData::setDefaultDirRaw(const unsigned char* bytes)
{
    _bDefaultDirInit = true;
    Reader r(bytes, kDirSize);
    _dDefaultDirX = r.s16(0.001);
    _dDefaultDirY = r.s16(0.001);
    _dDefaultDirZ = r.s16(0.001);
    const std::uint32_t sum = r.sum16();
    if (r.u16() != sum) {
        LOG4CPLUS_ERROR(g_wandMk1Logger, "Invalid Default Dir read Checksum " << sum);
        _bDefaultDirInit = false;
    }
}

void OmbrelProbeStoredData::setMaskThicknessRaw(const unsigned char* bytes)
{
    _nMaskThickness = getU16(bytes);
    _bMaskThicknessInit = true;
}

void OmbrelProbeStoredData::setDataCheckRaw(const unsigned char* bytes)
{
    _bDataCheckInit = true;
    std::string id;
    for (unsigned int i = 0; i < kIdSize; ++i)
        if (bytes[i] != 0) id += static_cast<char>(bytes[i]);
    _sStiffsetId = id;
    if (_pStiffset) _pStiffset->setId(id);
    _nChecksum = getU16(bytes + kIdSize);
}

void OmbrelProbeStoredData::setMessageListRaw(const unsigned char* bytes)
{
    _bMessageListInit = true;
    _messages.clear();
    const unsigned long count = std::min<unsigned long>(numberAfter(bytes, kMessageSize, 6),
                                                        kMaxMessages);
    for (unsigned long i = 0; i < count; ++i)
        _messages.emplace_back(reinterpret_cast<const char*>(bytes) + kMessageSize * (i + 1),
                               kMessageSize);
}

// Encoding

void OmbrelProbeStoredData::get(int type, unsigned char* bytes) const
{
    checkType(type);
    switch (type) {
    case VersionPacket: getVersionRaw(bytes); break;
    case StiffsetPacket: getStiffsetRaw(bytes); break;
    case MessageListPacket: getMessageListRaw(bytes); break;
    case DefaultDirPacket: getDefaultDirRaw(bytes); break;
    case MaskThicknessPacket: getMaskThicknessRaw(bytes); break;
    case DataCheckPacket: getDataCheckRaw(bytes); break;
    default: {
        // Encoded aside first: a packet that raises leaves the buffer alone.
        std::vector<unsigned char> all(getPacketSize(AllPackets), 0);
        getVersionRaw(all.data());
        getStiffsetRaw(all.data() + getOffset(StiffsetPacket));
        if (!skipsTrailingPackets()) {
            getDefaultDirRaw(all.data() + getOffset(DefaultDirPacket));
            getMaskThicknessRaw(all.data() + getOffset(MaskThicknessPacket));
            getDataCheckRaw(all.data() + getOffset(DataCheckPacket));
        }
        getMessageListRaw(all.data() + getOffset(MessageListPacket));
        std::memcpy(bytes, all.data(), all.size());
    }
    }
}

void OmbrelProbeStoredData::getStiffsetRaw(unsigned char* bytes) const
{
    checkBodyEncodable();
    std::list<int> ids;
    _pStiffset->getTargetsList(ids);
    if (ids.size() > kMaxTargets) WANDMK1_THROW("Invalid Target number" + std::to_string(ids.size()));
    unsigned char body[kBodySize] = {};
    Writer w(body);
    w.u16(static_cast<std::uint32_t>(ids.size()));
    for (const int id : ids) {
        const bool hasNormal = _pStiffset->hasNormal(id);
        const bool hasAngle = _pStiffset->hasAngle(id);
        w.byte(hasNormal ? '1' : '0');
        w.byte(hasAngle ? '1' : '0');
        w.s16(_pStiffset->getTargetSize(id), 100);
        double x, y, z;
        _pStiffset->getTargetPosition(id, x, y, z);
        w.s32(x, 1000);
        w.s32(y, 1000);
        w.s32(z, 1000);
        if (hasNormal) {
            _pStiffset->getTargetNormal(id, x, y, z);
            w.s16(x, 100);
            w.s16(y, 100);
            w.s16(z, 100);
        }
        if (hasAngle) w.s16(_pStiffset->getAngleTarget(id), 100);
    }
    w.u16(w.sum16());
    std::memcpy(bytes, body, sizeof body);
}

void OmbrelProbeStoredData::getDefaultDirRaw(unsigned char* bytes) const
{
    if (!_bDefaultDirInit) WANDMK1_THROW("Default dir not initialized");
    unsigned char area[kDirSize];
    Writer w(area);
    w.s16(_dDefaultDirX, 1000);
    w.s16(_dDefaultDirY, 1000);
    w.s16(_dDefaultDirZ, 1000);
    w.u16(w.sum16());
    std::memcpy(bytes, area, sizeof area);
}

void OmbrelProbeStoredData::getMaskThicknessRaw(unsigned char* bytes) const
{
    if (!_bMaskThicknessInit) WANDMK1_THROW("Mask thickness not initialized");
    putU16(bytes, _nMaskThickness);
}

void OmbrelProbeStoredData::getDataCheckRaw(unsigned char* bytes) const
{
    if (!_bDataCheckInit) WANDMK1_THROW("Data Cheksum not initialized");
    putText(bytes, _sStiffsetId, kIdSize);
    putU16(bytes + kIdSize, _nChecksum & 0xFFFF);
}

void OmbrelProbeStoredData::getMessageListRaw(unsigned char* bytes) const
{
    if (!_bMessageListInit) WANDMK1_THROW("message List not initialized");
    std::memset(bytes, 0, kMessageListSize);
    char header[32];
    std::snprintf(header, sizeof header, "%s%u", "Mess#:",
                  static_cast<unsigned>(_messages.size()));
    putText(bytes, header, kMessageSize);
    const std::size_t n = std::min<std::size_t>(_messages.size(), kMaxMessages);
    for (std::size_t i = 0; i < n; ++i)
        putText(bytes + kMessageSize * (i + 1), _messages[i], kMessageSize);
}

// Values

void OmbrelProbeStoredData::setDefaultDirection(double x, double y, double z)
{
    _dDefaultDirX = x;
    _dDefaultDirY = y;
    _dDefaultDirZ = z;
    _bDefaultDirInit = true;
}

void OmbrelProbeStoredData::getDefaultDirection(double& x, double& y, double& z) const
{
    if (!_bDefaultDirInit) WANDMK1_THROW("Default direction not initialized");
    x = _dDefaultDirX;
    y = _dDefaultDirY;
    z = _dDefaultDirZ;
}

void OmbrelProbeStoredData::setTargetMaskThickness(unsigned short thickness)
{
    makeCurrent();
    _nMaskThickness = thickness;
    _bMaskThicknessInit = true;
}

unsigned short OmbrelProbeStoredData::getMaskThickness() const
{
    if (!_bMaskThicknessInit) WANDMK1_THROW("Mask Thickness not initialized");
    return _nMaskThickness;
}

void OmbrelProbeStoredData::setChecksum(unsigned int checksum)
{
    makeCurrent();
    _bDataCheckInit = true;
    if (_pStiffset) _sStiffsetId = _pStiffset->getId();
    _nChecksum = checksum;
}

unsigned int OmbrelProbeStoredData::getChecksum() const
{
    if (!_bDataCheckInit) WANDMK1_THROW("checksum not initialized");
    return _nChecksum;
}

void OmbrelProbeStoredData::setRbId(const std::string& id)
{
    makeCurrent();
    _sStiffsetId = id;
    if (_pStiffset) _pStiffset->setId(id);
}

std::string OmbrelProbeStoredData::getRbId() const
{
    if (!_bDataCheckInit) WANDMK1_THROW("checksum not initialized");
    return _sStiffsetId;
}

unsigned int OmbrelProbeStoredData::computeDataCheksum() const
{
    const unsigned int bodySize = getPacketSize(StiffsetPacket);
    const unsigned int dirSize = getPacketSize(DefaultDirPacket);
    std::vector<unsigned char> buffer(bodySize + dirSize + getPacketSize(MaskThicknessPacket), 0);
    getStiffsetRaw(buffer.data());
    getDefaultDirRaw(buffer.data() + bodySize);
    getMaskThicknessRaw(buffer.data() + bodySize + dirSize);
    const unsigned int crc = probeCrc16(buffer.data(), buffer.size());
    LOG4CPLUS_DEBUG(g_wandMk1Logger, "checksum result " << crc);
    return crc;
}

// Stream form

namespace {

struct StreamPacket {
    int type;
    std::uint32_t bit;
};
const StreamPacket kStreamPackets[] = {
    {OmbrelProbeStoredData::StiffsetPacket, 1u << 0},
    {OmbrelProbeStoredData::MessageListPacket, 1u << 1},
    {OmbrelProbeStoredData::DefaultDirPacket, 1u << 2},
    {OmbrelProbeStoredData::MaskThicknessPacket, 1u << 3},
    {OmbrelProbeStoredData::DataCheckPacket, 1u << 4},
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const OmbrelProbeStoredData& data)
{
    std::uint32_t mask = 0;
    for (const StreamPacket& p : kStreamPackets)
        if (data.isInitialized(static_cast<OmbrelProbeStoredData::ProbeDataType>(p.type)))
            mask |= p.bit;
    // Every packet is encoded before anything is written.
    std::vector<unsigned char> bytes(4);
    putU16(bytes.data(), mask & 0xFFFF);
    putU16(bytes.data() + 2, mask >> 16);
    for (const StreamPacket& p : kStreamPackets) {
        if (!(mask & p.bit)) continue;
        const std::size_t at = bytes.size();
        bytes.resize(at + data.getPacketSize(p.type));
        data.get(p.type, bytes.data() + at);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out;
}

std::istream& operator>>(std::istream& in, OmbrelProbeStoredData& data)
{
    unsigned char head[4];
    if (!in.read(reinterpret_cast<char*>(head), 4)) return in;
    const std::uint32_t mask = getU16(head) | (std::uint32_t(getU16(head + 2)) << 16);
    // The packets were written in the current layout, whatever the version of
    // the record they are read into; all are read before the record changes.
    OmbrelProbeStoredData layout;
    layout.makeCurrent();
    std::vector<std::vector<unsigned char>> packets;
    for (const StreamPacket& p : kStreamPackets) {
        if (!(mask & p.bit)) continue;
        std::vector<unsigned char> b(layout.getPacketSize(p.type));
        if (!in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size())))
            return in;
        packets.push_back(std::move(b));
    }
    data.makeCurrent();
    data._bStiffsetInit = (mask & 1u) != 0;
    data._bMessageListInit = (mask & 2u) != 0;
    data._bDefaultDirInit = (mask & 4u) != 0;
    data._bMaskThicknessInit = (mask & 8u) != 0;
    data._bDataCheckInit = (mask & 16u) != 0;
    std::size_t next = 0;
    for (const StreamPacket& p : kStreamPackets)
        if (mask & p.bit) data.set(p.type, packets[next++].data());
    return in;
}

}  // namespace osc
