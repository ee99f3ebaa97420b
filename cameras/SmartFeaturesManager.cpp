#include "cameras/SmartFeaturesManager.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstring>

#include "cameras/CamfeedError.h"
#include "cameras/IEEE1394Camera.h"

namespace {
#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "SmartFeaturesManager"

constexpr unsigned long kAccessControl = 0xF2F00000;
constexpr unsigned long kFeatureId = 0xF2F00010;
constexpr unsigned long kFeatureAddress = 0xF2F00020;

using Words = std::uint32_t[4];

// Identifiers of features 0 to 8.
const Words kFeatureIds[] = {
    {0x4E7ABCB0, 0x11D81B84, 0x10005196, 0x55AE5B5A},
    {0x4433C4A4, 0x11D81B84, 0x1000B286, 0x55AE5B5A},
    {0x5590D58E, 0x11D81B84, 0x10004784, 0x55AE5B5A},
    {0xE1556B8E, 0x11DA5516, 0x3000B586, 0x55AE5B53},
    {0x494DE528, 0x11D81B84, 0x10000C8A, 0x55AE5B5A},
    {0x648BE1DA, 0x11D8A416, 0x1000479B, 0x55AE5B5A},
    {0x3B34004E, 0x11D81B84, 0x1000B383, 0x55AE5B5A},
    {0x2B2D8714, 0x4176C15E, 0xF86E35A2, 0xB447D743},
    {0xB28C667C, 0x11D7DF9D, 0x0C009386, 0xB0D10B6E},
};

// Tags and byte lengths of the per-frame blocks of features 0 to 4.
struct BlockTag {
    std::uint32_t words[4];
    unsigned long length;
};
const BlockTag kBlockTags[] = {
    {{0x94ED7C88, 0x11D81C0F, 0x1000E082, 0x55AE5B5A}, 48},
    {{0x8C5DB844, 0x11D81C0F, 0x10005F96, 0x55AE5B5A}, 28},
    {{0x994DD430, 0x11D81C0F, 0x10006B8F, 0x55AE5B5A}, 28},
    {{0x8ACB49EA, 0x11DA5517, 0x30006897, 0x55AE5B53}, 36},
    {{0x911C8982, 0x11D81C0F, 0x1000F08A, 0x55AE5B5A}, 64},
};
constexpr unsigned long kCRCLength = 4;
// The tag starts this many bytes before the end of its block.
constexpr unsigned long kTagOffset = 24;

std::uint32_t wordAt(const unsigned char* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

float floatOf(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t bitsOf(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

SmartFeaturesManager::SmartFeaturesManager(IEEE1394Camera* camera) : _pCamera(camera) {}

SmartFeaturesManager::~SmartFeaturesManager() = default;

std::uint32_t SmartFeaturesManager::read(unsigned long address) const
{
    unsigned long value = 0;
    _pCamera->readRegister(address, value);
    return static_cast<std::uint32_t>(value);
}

void SmartFeaturesManager::write(unsigned long address, std::uint32_t value)
{
    _pCamera->writeRegister(address, value);
}

bool SmartFeaturesManager::areSmartFeaturesSupported()
{
    try {
        write(kAccessControl, 0x0030533B);
        write(kAccessControl + 4, 0x73C3F000);
        const std::uint32_t a = read(kAccessControl);
        const std::uint32_t b = read(kAccessControl + 4);
        return !(a == 0xFFFFFFFF && b == 0xFFFFFFFF);
    } catch (const Error&) {
        return false;
    }
}

bool SmartFeaturesManager::getFeatureAddress(SmartFeatureEnum feature, unsigned long& address,
                                             unsigned long& addressHigh)
{
    if (feature < 0 || feature >= static_cast<int>(std::size(kFeatureIds))) return false;
    try {
        for (int k = 0; k < 4; ++k) write(kFeatureId + 4 * k, kFeatureIds[feature][k]);
        const std::uint32_t low = read(kFeatureAddress);
        const std::uint32_t high = read(kFeatureAddress + 4);
        address = low;
        addressHigh = high;
        return low != 0 || high != 0;
    } catch (const Error&) {
        return false;
    }
}

bool SmartFeaturesManager::enableSmartFeature(SmartFeatureEnum feature, bool enable)
{
    unsigned long address = 0, high = 0;
    if (!getFeatureAddress(feature, address, high)) return false;
    try {
        const std::uint32_t control = read(address);
        const bool present = (control & 0x80000000u) != 0;
        if (present) {
            write(address, enable ? (control | 0x80000001u) : (control & ~1u));
            if (feature == sfCRCChecksum) _bCRCEnabled = enable;
        }
        return present;
    } catch (const Error&) {
        return false;
    }
}

bool SmartFeaturesManager::isSmartFeatureEnabled(SmartFeatureEnum feature)
{
    unsigned long address = 0, high = 0;
    if (!getFeatureAddress(feature, address, high)) return false;
    try {
        return (read(address) & 0x80000001u) == 0x80000001u;
    } catch (const Error&) {
        return false;
    }
}

bool SmartFeaturesManager::getExtendedVersionInfo(std::string& text)
{
    unsigned long address = 0, high = 0;
    if (!getFeatureAddress(sfExtendedVersionInfo, address, high)) return false;
    if (address == 0xF2F01000) address = 0xF2F01010;
    const std::uint32_t header = read(address);
    const unsigned n = (header >> 16) & 0xFF;
    if ((header & 0x80000000u) == 0 || n == 0) return _pCamera->getCameraExtendedVersionInfo(text);
    std::string out;
    for (unsigned k = 1; k <= n; ++k) {
        const std::uint32_t w = read(address + 4 * k);
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((w >> shift) & 0xFF);
    }
    text = out;
    return true;
}

bool SmartFeaturesManager::readShutterTimeBaseInfo()
{
    if (!isSmartFeatureEnabled(sfShutterTimeBase))
        CAMFEED_THROW("La SF ShutterTimeBase n'est pas active");
    unsigned long address = 0, high = 0;
    if (!getFeatureAddress(sfShutterTimeBase, address, high)) return false;
    const float current = floatOf(read(address + 16));
    const float maximum = floatOf(read(address + 12));
    const float minimum = floatOf(read(address + 8));
    const float step = floatOf(read(address + 4));
    _fShutterTimeBase = current;
    _fShutterTimeBaseMax = maximum;
    _fShutterTimeBaseMin = minimum;
    _fShutterTimeBaseStep = step;
    return true;
}

bool SmartFeaturesManager::setShutterTimeBase(float& value)
{
    if (value == _fShutterTimeBase) return true;
    if (!isSmartFeatureEnabled(sfShutterTimeBase))
        CAMFEED_THROW("La SF ShutterTimeBase n'est pas active");
    // The nearest step counted from the minimum, a tie to the lower one; a
    // step that is not positive (limits not read) leaves the value as asked.
    float rounded = value;
    if (_fShutterTimeBaseStep > 0.0f) {
        const double x =
            (static_cast<double>(value) - _fShutterTimeBaseMin) / _fShutterTimeBaseStep;
        double k = std::trunc(x);
        if (x - k > 0.5) k += 1.0;
        rounded = static_cast<float>(_fShutterTimeBaseMin + k * _fShutterTimeBaseStep);
    }
    if (!(rounded >= _fShutterTimeBaseMin))
        CAMFEED_THROW("La valeur ShutterTimeBase est trop petite");
    if (!(rounded <= _fShutterTimeBaseMax))
        CAMFEED_THROW("La valeur ShutterTimeBase est trop grande");
    if (rounded != value) {
        LOG4CPLUS_WARN(g_CamfeedLogger,
                       "Shutter Time Base set to " << rounded << " (" << value << " required)");
        value = rounded;
    }
    unsigned long address = 0, high = 0;
    if (!getFeatureAddress(sfShutterTimeBase, address, high)) return false;
    write(address + 16, bitsOf(rounded));
    _fShutterTimeBase = rounded;
    return true;
}

void SmartFeaturesManager::decodeImageInfo(const unsigned char* data, unsigned long size)
{
    _featuresInLastImage.reset();
    if (data == nullptr) return;
    unsigned long end = size;
    if (_bCRCEnabled) {
        if (end < kCRCLength) return;
        decodeFeatureBlock(data, sfCRCChecksum, end);
    }
    while (end >= kTagOffset) {
        const unsigned char* tag = data + end - kTagOffset;
        int found = -1;
        for (int f = 0; f < static_cast<int>(std::size(kBlockTags)) && found < 0; ++f) {
            bool same = true;
            for (int k = 0; k < 4; ++k)
                same = same && wordAt(tag + 4 * k) == kBlockTags[f].words[k];
            if (same) found = f;
        }
        if (found < 0 || kBlockTags[found].length > end) return;
        decodeFeatureBlock(data, static_cast<SmartFeatureEnum>(found), end);
        if (found == sfExtendedDataStream) return;
    }
}

void SmartFeaturesManager::decodeFeatureBlock(const unsigned char* data, SmartFeatureEnum feature,
                                              unsigned long& end)
{
    if (feature == sfCRCChecksum) {
        if (end < kCRCLength) return;
        const std::uint32_t word = wordAt(data + end - kCRCLength);
        _bCRCOk = word == computeCRC16(data, end - kCRCLength);
        end -= kCRCLength;
        _featuresInLastImage.set(feature);
        return;
    }
    if (feature < 0 || feature >= static_cast<int>(std::size(kBlockTags)))
        CAMFEED_THROW("invalid smart feature");
    const unsigned long length = kBlockTags[feature].length;
    if (length > end) return;
    end -= length;
    const unsigned char* block = data + end;
    switch (feature) {
        case sfFrameCounter:
            _nFrameCounter = wordAt(block);
            break;
        case sfCycleTimeStamp: {
            const std::uint32_t w = wordAt(block);
            const std::uint32_t cycles = (w >> 12) & 0x1FFF;
            const std::uint32_t seconds = (w >> 25) & 0x7F;
            _dCycleTimeStamp = cycles * 0.125 + seconds * 1000.0;
            break;
        }
        case sfGreyLevels:
            for (int k = 0; k < 3; ++k) _nGreyLevels[k] = wordAt(block + 4 * k);
            break;
        case sfDCAM: {
            const std::uint32_t gain = wordAt(block);
            const std::uint32_t shutter = wordAt(block + 8);
            _nDCAMGain = (gain & 0x80000000u) ? static_cast<std::int32_t>(gain & 0xFFF) : -1;
            _nDCAMShutter =
                (shutter & 0x80000000u) ? static_cast<std::int32_t>(shutter & 0xFFF) : -1;
            break;
        }
        default:
            break;
    }
    _featuresInLastImage.set(feature);
}

bool SmartFeaturesManager::isFeatureInLastImage(SmartFeatureEnum feature) const
{
    return _featuresInLastImage.test(static_cast<std::size_t>(feature));
}

bool SmartFeaturesManager::requireBlock(SmartFeatureEnum feature, const char* message) const
{
    if (!_featuresInLastImage.test(feature)) CAMFEED_THROW(message);
    return true;
}

unsigned long SmartFeaturesManager::getFrameCounter() const
{
    requireBlock(sfFrameCounter, "frame counter smart feature not enabled");
    return _nFrameCounter;
}

double SmartFeaturesManager::getCycleTimeStamp() const
{
    requireBlock(sfCycleTimeStamp, "cycle time stamp smart feature not enabled");
    return _dCycleTimeStamp;
}

bool SmartFeaturesManager::isCRCOk() const
{
    requireBlock(sfCRCChecksum, "CRC smart feature not enabled");
    return _bCRCOk;
}

unsigned short SmartFeaturesManager::getDCAMGain() const
{
    requireBlock(sfDCAM, "DCAM smart feature not enabled");
    if (_nDCAMGain == -1) CAMFEED_THROW("gain not available");
    return static_cast<unsigned short>(_nDCAMGain);
}

unsigned short SmartFeaturesManager::getDCAMShutter() const
{
    requireBlock(sfDCAM, "DCAM smart feature not enabled");
    if (_nDCAMShutter == -1) CAMFEED_THROW("shutter not available");
    return static_cast<unsigned short>(_nDCAMShutter);
}

unsigned short SmartFeaturesManager::computeCRC16(const unsigned char* data, unsigned long length)
{
    std::uint16_t crc = 0;
    for (unsigned long i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint16_t>(data[i]) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}
