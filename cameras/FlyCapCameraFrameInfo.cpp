#include "cameras/FlyCapCamera.h"

#include "cameras/FlyCapCameraShared.h"

// ---------------------------------------------------------------------------
// Frame information and temperature.

bool FlyCapCamera::areSmartFeaturesSupported()
{
    FC_TRACE("areSmartFeaturesSupported()");
    return _bTimeStampSupported || _bFrameCounterSupported || _bDCAMInfoSupported;
}

#define FC_FLAG_GETTER(name, flag) \
    bool FlyCapCamera::name()      \
    {                              \
        FC_TRACE(#name "()");      \
        checkInitialized();        \
        return flag;               \
    }
FC_FLAG_GETTER(isTimeStampFeatureSupported, _bTimeStampSupported)
FC_FLAG_GETTER(isTimeStampFeatureEnabled, _bTimeStampEnabled)
FC_FLAG_GETTER(isFrameCounterFeatureSupported, _bFrameCounterSupported)
FC_FLAG_GETTER(isFrameCounterFeatureEnabled, _bFrameCounterEnabled)
FC_FLAG_GETTER(isGPIOStatusFeatureSupported, _bGPIOStatusSupported)
FC_FLAG_GETTER(isGPIOStatusEnabled, _bGPIOStatusEnabled)
FC_FLAG_GETTER(isDCAMInfoFeatureSupported, _bDCAMInfoSupported)
FC_FLAG_GETTER(isDCAMInfoFeatureEnabled, _bDCAMInfoEnabled)
#undef FC_FLAG_GETTER

bool FlyCapCamera::enableFrameInfoItem(unsigned long mask, const bool& enabled, bool bEnable)
{
    checkInitialized();
    if (_bAcquiring != 0) FC_RAISE(kAcquiring);
    unsigned long v = 0;
    readRegister(kFrameInfoReg, v);
    writeRegister(kFrameInfoReg, bEnable ? (v | mask) : (v & ~mask));
    updateFrameInfoFeatures();
    return enabled;
}

bool FlyCapCamera::enableTimeStampFeature(bool bEnable)
{
    FC_TRACE("enableTimeStampFeature(bEnable=" << boolText(bEnable) << ")");
    return enableFrameInfoItem(kInfoTimeStamp, _bTimeStampEnabled, bEnable);
}

bool FlyCapCamera::enableFrameCounterFeature(bool bEnable)
{
    FC_TRACE("enableFrameCounterFeature(bEnable=" << boolText(bEnable) << ")");
    return enableFrameInfoItem(kInfoFrameCounter, _bFrameCounterEnabled, bEnable);
}

bool FlyCapCamera::enableGPIOStatusFeature(bool bEnable)
{
    FC_TRACE("enableGPIOStatusFeature(bEnable=" << boolText(bEnable) << ")");
    return enableFrameInfoItem(kInfoGpio, _bGPIOStatusEnabled, bEnable);
}

bool FlyCapCamera::enableDCAMInfoFeature(bool bEnable)
{
    FC_TRACE("enableDCAMInfoFeature(bEnable=" << boolText(bEnable) << ")");
    return enableFrameInfoItem(kInfoGainShutter, _bDCAMInfoEnabled, bEnable);
}

bool FlyCapCamera::enableSmartFeature(SmartFeatureEnum feature, bool bEnable)
{
    FC_TRACE("enableSmartFeature(feature=" << static_cast<int>(feature)
                                           << ", bEnable=" << boolText(bEnable) << ")");
    switch (feature) {
        case sfExtendedDataStream:
            return bEnable ? areSmartFeaturesSupported() : true;
        case sfFrameCounter:
            return enableFrameCounterFeature(bEnable);
        case sfCycleTimeStamp:
            return enableTimeStampFeature(bEnable);
        case sfDCAM:
            return enableDCAMInfoFeature(bEnable);
        case sfShutterTimeBase:
            return true;
        case sfGPIOStatus:
            return enableGPIOStatusFeature(bEnable);
        default:
            return false;
    }
}

bool FlyCapCamera::isSmartFeatureEnabled(SmartFeatureEnum feature)
{
    FC_TRACE("isSmartFeatureEnabled(feature=" << static_cast<int>(feature) << ")");
    switch (feature) {
        case sfExtendedDataStream:
            return areSmartFeaturesSupported();
        case sfFrameCounter:
            return isFrameCounterFeatureEnabled();
        case sfCycleTimeStamp:
            return isTimeStampFeatureEnabled();
        case sfDCAM:
            return isDCAMInfoFeatureEnabled();
        case sfShutterTimeBase:
            return true;
        case sfGPIOStatus:
            return isGPIOStatusEnabled();
        default:
            return false;
    }
}

namespace {

std::uint32_t bigEndianWord(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// The 12-bit raw value of a gain or shutter word.
long rawValueWord(const unsigned char* p)
{
    return static_cast<long>((p[2] & 0x0F) * 256 + p[3]);
}

}  // namespace

void FlyCapCamera::readFrameInfo(const boost::shared_ptr<ImageSample>& sample)
{
    FC_TRACE("readFrameInfo(sample=...)");
    IImage* image = sample->getImage();
    const unsigned char* p = image ? static_cast<const unsigned char*>(image->getData()) : nullptr;
    const std::size_t words = (_bTimeStampEnabled ? 1 : 0) + (_bDCAMInfoEnabled ? 2 : 0) +
                              (_bFrameCounterEnabled ? 1 : 0) + (_bGPIOStatusEnabled ? 1 : 0);
    if (words == 0) return;
    const std::size_t size = p ? IDataSize(image->getSize(), image->getDataType()) : 0;
    // Never read past the pixels of a short image: it carries no information.
    if (size < 4 * words) {
        LOG4CPLUS_ERROR(g_CamfeedLogger, "port # " << _nPortIdx << "; image of " << size
                                                   << " bytes is shorter than its " << 4 * words
                                                   << " bytes of frame information");
        return;
    }
    const unsigned char* word = p;
    if (_bTimeStampEnabled) {
        unsigned int nSeconds = 0, nCount = 0, nOffset = 0;
        checkedCall(
            [&] {
                return flycaptureParseImageTimestamp(_fcContext, word, &nSeconds, &nCount,
                                                     &nOffset);
            },
            "flycaptureParseImageTimestamp(_fcContext, buffer, &nSeconds, &nCount, &nOffset)", 1,
            false);
        sample->setHWDate(static_cast<double>(nSeconds) * 1000.0 +
                          static_cast<double>(nCount) * 0.125 +
                          static_cast<double>(nOffset) * (0.125 / 3072.0));
        word += 4;
    }
    if (_bDCAMInfoEnabled) {
        const long rawGain = rawValueWord(word);
        {
            std::lock_guard<win::CriticalSection> lock(_csGainMap);
            const auto found = _mapGainRawToReal.find(rawGain);
            if (found != _mapGainRawToReal.end()) sample->setGain(found->second);
        }
        const long rawImageShutter = rawValueWord(word + 4);
        {
            std::lock_guard<win::CriticalSection> lock(_csShutterMap);
            const auto found = _mapShutterRawToReal.find(rawImageShutter);
            if (found != _mapShutterRawToReal.end()) {
                sample->setShutter(found->second);
            } else {
                std::int32_t rawShutter = 0, dummy = 0;
                bool bAuto = false;
                checkedCall(
                    [&] {
                        return flycaptureGetCameraProperty(_fcContext, FLYCAPTURE_SHUTTER,
                                                           &rawShutter, &dummy, &bAuto);
                    },
                    "flycaptureGetCameraProperty(_fcContext, FLYCAPTURE_SHUTTER, &rawShutter, "
                    "&dummy, &bAuto)");
                LOG4CPLUS_ERROR(g_CamfeedLogger,
                                "port # " << _nPortIdx << "invalid raw shutter: " << rawImageShutter
                                          << " (rawShutter in register: " << rawShutter << ")\r\n");
            }
        }
        word += 8;
    }
    if (_bFrameCounterEnabled) {
        sample->setIdx(bigEndianWord(word));
        word += 4;
    }
    if (_bGPIOStatusEnabled) {
        sample->setTriggerStatus((word[0] & 0x80) != 0);
        sample->setStrobeOutStatus(0, (word[0] & 0x40) != 0);
        sample->setStrobeOutStatus(1, (word[0] & 0x20) != 0);
    }
}

bool FlyCapCamera::isTemperatureAvailable() const
{
    FC_TRACE("isTemperatureAvailable()");
    unsigned long v = 0;
    readRegister(kTemperatureReg, v);
    return (v & 0x80000000u) != 0;
}

double FlyCapCamera::getTemperature() const
{
    FC_TRACE("getTemperature()");
    unsigned long v = 0;
    readRegister(kTemperatureReg, v);
    if (!(v & 0x80000000u)) FC_RAISE("temperature feature is not available");
    return (static_cast<double>(v & 0xFFF) - 2731.5) * 0.1;
}
