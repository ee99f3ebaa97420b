#include "cameras/FlyCapCamera.h"

#include "cameras/FlyCapCameraShared.h"

// ---------------------------------------------------------------------------
// Pixel formats and colour codes.

bool FlyCapCamera::isPixelFormatSupported(IEEECameraPixelFormat pf) const
{
    FC_TRACE("isPixelFormatSupported(pf=" << pf << ")");
    checkInitialized();
    return (toFcPixFormat(pf) & _nPixFormats) != 0;
}

void FlyCapCamera::setPixelFormat(IEEECameraPixelFormat pf)
{
    FC_TRACE("setPixelFormat(pf=" << pf << ")");
    checkInitialized();
    if (!isPixelFormatSupported(pf))
        FC_RAISE("requested pixel format is not supported by the camera");
    _fcPixFormat = toFcPixFormat(pf);
    updatePacketInfo();
}

IEEECameraPixelFormat FlyCapCamera::getPixelFormat() const
{
    FC_TRACE("getPixelFormat()");
    checkInitialized();
    return fromFcPixFormat(_fcPixFormat);
}

bool FlyCapCamera::isColorCodeSupported(unsigned long nCode)
{
    FC_TRACE("isColorCodeSupported(nCode=" << nCode << ")");
    checkInitialized();
    if (nCode > 1) return false;
    return isPixelFormatSupported(nCode == 0 ? pf_yMono : pf_yMono16);
}

void FlyCapCamera::setColorCode(unsigned long nCode)
{
    FC_TRACE("setColorCode(nCode=" << nCode << ")");
    checkInitialized();
    if (!isColorCodeSupported(nCode))
        FC_RAISE("requested color code is not supported by the camera");
    setPixelFormat(nCode == 0 ? pf_yMono : pf_yMono16);
}

unsigned long FlyCapCamera::getColorCode() const
{
    FC_TRACE("getColorCode()");
    checkInitialized();
    switch (getPixelFormat()) {
        case pf_yMono:
            return 0;
        case pf_yMono16:
            return 1;
        default:
            FC_RAISE("support for this pixel format is not implemented yet");
    }
}

// ---------------------------------------------------------------------------
// Geometry and packets.

void FlyCapCamera::setSize(int nWidth, int nHeight)
{
    FC_TRACE("setSize(nWidth=" << nWidth << ", nHeight=" << nHeight << ")");
    checkInitialized();
    // Unsigned, in 64 bits: a negative size is a huge one and fails the limits.
    const std::uint64_t width = static_cast<std::uint32_t>(nWidth);
    const std::uint64_t height = static_cast<std::uint32_t>(nHeight);
    if (_xImgOffset + width > _xMaxImgSz)
        FC_RAISE(
            "invalid image width: xImgOffset + requested width would be greater than max "
            "allowed img width ("
            << _xImgOffset << "+" << nWidth << " > " << _xMaxImgSz << ")");
    if (_yImgOffset + height > _yMaxImgSz)
        FC_RAISE(
            "invalid image height: yImgOffset + requested height would be greater than max "
            "allowed img height ("
            << _yImgOffset << "+" << nHeight << " > " << _yMaxImgSz << ")");
    if (_xUnitImgSz != 0 && width % _xUnitImgSz != 0)
        FC_RAISE("requested width is not a multiple of unit img width ("
                 << nWidth << " not a multiple of " << _xUnitImgSz << ")");
    if (_yUnitImgSz != 0 && height % _yUnitImgSz != 0)
        FC_RAISE("requested height is not a multiple of unit img height ("
                 << nHeight << " not a multiple of " << _yUnitImgSz << ")");
    writeRegister(_nFormat7CsrBase + 0x0C, imageSizeValue(static_cast<std::uint32_t>(width),
                                                          static_cast<std::uint32_t>(height)));
    _xImgSz = static_cast<std::uint32_t>(width);
    _yImgSz = static_cast<std::uint32_t>(height);
    updatePacketInfo();
    updateShutter();
}

void FlyCapCamera::getSize(int& x, int& y) const
{
    FC_TRACE("getSize(x=..., y=...)");
    checkInitialized();
    x = static_cast<int>(_xImgSz);
    y = static_cast<int>(_yImgSz);
}

void FlyCapCamera::getUnitSize(int& x, int& y) const
{
    FC_TRACE("getUnitSize(x=..., y=...)");
    checkInitialized();
    x = static_cast<int>(_xUnitImgSz);
    y = static_cast<int>(_yUnitImgSz);
}

void FlyCapCamera::getMaxSize(int& x, int& y) const
{
    FC_TRACE("getMaxSize(x=..., y=...)");
    checkInitialized();
    x = static_cast<int>(_xMaxImgSz);
    y = static_cast<int>(_yMaxImgSz);
}

void FlyCapCamera::setPos(int nLeft, int nTop)
{
    FC_TRACE("setPos(nLeft=" << nLeft << ", nTop=" << nTop << ")");
    checkInitialized();
    // Offsets are kept unsigned: a negative one would wrap past every check.
    if (nLeft < 0 || nTop < 0)
        FC_RAISE("invalid image offset: negative offsets are not allowed (" << nLeft << ", " << nTop
                                                                            << ")");
    const std::uint64_t left = static_cast<std::uint64_t>(nLeft);
    const std::uint64_t top = static_cast<std::uint64_t>(nTop);
    if (_xImgSz + left > _xMaxImgSz)
        FC_RAISE(
            "invalid image x offset: requested xImgOffset + imgWidth would be greater than "
            "max allowed img width ("
            << nLeft << "+" << _xImgSz << " > " << _xMaxImgSz << ")");
    if (_yImgSz + top > _yMaxImgSz)
        FC_RAISE(
            "invalid image y offset: requested yImgOffset + imgHeight would be greater than "
            "max allowed img height ("
            << nTop << "+" << _yImgSz << " > " << _yMaxImgSz << ")");
    writeRegister(_nFormat7CsrBase + 0x08, static_cast<unsigned long>(nTop) & 0xFFFF);
    _xImgOffset = static_cast<std::uint32_t>(nLeft);
    _yImgOffset = static_cast<std::uint32_t>(nTop);
}

void FlyCapCamera::getPos(int& nLeft, int& nTop) const
{
    FC_TRACE("getPos(nLeft=..., nTop=...)");
    checkInitialized();
    nLeft = static_cast<int>(_xImgOffset);
    nTop = static_cast<int>(_yImgOffset);
}

void FlyCapCamera::getUnitPos(int& x, int& y)
{
    FC_TRACE("getUnitPos(x=..., y=...)");
    checkInitialized();
    x = static_cast<int>(_xUnitImgOffset);
    y = static_cast<int>(_yUnitImgOffset);
}

void FlyCapCamera::setRoi(int nLeft, int nTop, int nWidth, int nHeight)
{
    FC_TRACE("setRoi(nLeft=" << nLeft << ", nTop=" << nTop << ", nWidth=" << nWidth
                             << ", nHeight=" << nHeight << ")");
    setPos(0, 0);
    setSize(nWidth, nHeight);
    setPos(nLeft, nTop);
}

void FlyCapCamera::checkPacketSzValidity(int nPacketSz)
{
    FC_TRACE("checkPacketSzValidity(nPacketSz=" << nPacketSz << ")");
    const int unit = static_cast<int>(_fcPacketInfo.minBytesPerPacket);
    const int maximum = static_cast<int>(_fcPacketInfo.maxBytesPerPacket);
    if (nPacketSz > maximum)
        FC_RAISE("requested packet size is greater than max allowed (" << nPacketSz << " > "
                                                                       << maximum << ")");
    if (nPacketSz < unit)
        FC_RAISE("requested packet size is lower than min allowed (" << nPacketSz << " < " << unit
                                                                     << ")");
    if (unit != 0 && nPacketSz % unit != 0)
        FC_RAISE("requested packet size is not a multiple of unit packet size allowed ("
                 << nPacketSz << " not a multiple of " << unit);
}

void FlyCapCamera::setNbBytesPerPacket(int nPacketSz)
{
    FC_TRACE("setNbBytesPerPacket(nPacketSz=" << nPacketSz << ")");
    checkInitialized();
    if (_bAcquiring != 0) FC_RAISE(kAcquiring);
    checkPacketSzValidity(nPacketSz);
    writeRegister(_nFormat7CsrBase + 0x44, static_cast<unsigned long>(nPacketSz) << 16);
    _nPacketSz = nPacketSz;
    updateFrameRate();
}

int FlyCapCamera::getNbBytesPerPacket() const
{
    FC_TRACE("getNbBytesPerPacket()");
    checkInitialized();
    return _nPacketSz;
}

int FlyCapCamera::getUnitNbBytesPerPacket() const
{
    FC_TRACE("getUnitNbBytesPerPacket()");
    return static_cast<int>(_fcPacketInfo.minBytesPerPacket);
}

int FlyCapCamera::getMinNbBytesPerPacket() const
{
    FC_TRACE("getMinNbBytesPerPacket()");
    return static_cast<int>(_fcPacketInfo.minBytesPerPacket);
}

int FlyCapCamera::getMaxNbBytesPerPacket() const
{
    FC_TRACE("getMaxNbBytesPerPacket()");
    return static_cast<int>(_fcPacketInfo.maxBytesPerPacket);
}

bool FlyCapCamera::isInterPacketDelaySupported() const
{
    FC_TRACE("isInterPacketDelaySupported()");
    return false;
}

void FlyCapCamera::setInterPacketDelay(int nDelay)
{
    FC_TRACE("setInterPacketDelay(nDelay=" << nDelay << ")");
    FC_RAISE(kNoInterPacketDelay);
}

int FlyCapCamera::getInterPacketDelay() const
{
    FC_TRACE("getInterPacketDelay()");
    FC_RAISE(kNoInterPacketDelay);
}

int FlyCapCamera::getUnitInterPacketDelay() const
{
    FC_TRACE("getUnitInterPacketDelay()");
    FC_RAISE(kNoInterPacketDelay);
}

int FlyCapCamera::getMinInterPacketDelay() const
{
    FC_TRACE("getMinInterPacketDelay()");
    FC_RAISE(kNoInterPacketDelay);
}

int FlyCapCamera::getMaxInterPacketDelay() const
{
    FC_TRACE("getMaxInterPacketDelay()");
    FC_RAISE(kNoInterPacketDelay);
}

void FlyCapCamera::getNbBytesPerFrame(unsigned long& nbBytes, unsigned long& second) const
{
    FC_TRACE("getNbBytesPerFrame(nbBytes=..., second=...)");
    checkInitialized();
    second = 0;
    nbBytes = static_cast<unsigned long>(_xImgSz) * _yImgSz;
    if (_fcPixFormat == FLYCAPTURE_MONO16) nbBytes *= 2;
    nbBytes += 8192;
}

// ---------------------------------------------------------------------------
// Shutter and gain.

void FlyCapCamera::readShutterRange()
{
    float fMinShutter = 0.0f, fMaxShutter = 0.0f;
    bool bPresent = false;
    checkedCall(
        [&] {
            return flycaptureGetCameraAbsPropertyRange(_fcContext, FLYCAPTURE_SHUTTER, &bPresent,
                                                       &fMinShutter, &fMaxShutter, nullptr,
                                                       nullptr);
        },
        "flycaptureGetCameraAbsPropertyRange(_fcContext, FLYCAPTURE_SHUTTER, &bPresent, "
        "&fMinShutter, &fMaxShutter, 0, 0)");
    // Milliseconds to whole microseconds; the minimum one above the camera's.
    _bShutterPresent = bPresent;
    _nShutterMin = static_cast<std::uint32_t>(static_cast<double>(fMinShutter) * 1000.0 + 1.0);
    _nShutterMax = static_cast<std::uint32_t>(static_cast<double>(fMaxShutter) * 1000.0);
}

void FlyCapCamera::clampShutter()
{
    if (_nShutter < _nShutterMin)
        _nShutter = _nShutterMin;
    else if (_nShutter > _nShutterMax)
        _nShutter = _nShutterMax;
}

void FlyCapCamera::updateShutter()
{
    FC_TRACE("updateShutter()");
    readShutterRange();
    if (_nShutter < _nShutterMin)
        FC_RAISE("shutter value lower than min shutter allowed (" << _nShutter << " < "
                                                                  << _nShutterMin << ")");
    if (_nShutter > _nShutterMax)
        FC_RAISE("shutter value greater than max shutter allowed (" << _nShutter << " > "
                                                                    << _nShutterMax << ")");
    updateMapShutterRawToReal();
}

void FlyCapCamera::updateMapShutterRawToReal()
{
    FC_TRACE("updateMapShutterRawToReal()");
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_SHUTTER, false, true,
                                                    false, static_cast<float>(_nShutter * .001));
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_SHUTTER, false, true, false, "
        "static_cast<float>(_nShutter*.001))");
    std::int32_t rawShutter = 0, dummy = 0;
    bool bAuto = false;
    checkedCall(
        [&] {
            return flycaptureGetCameraProperty(_fcContext, FLYCAPTURE_SHUTTER, &rawShutter, &dummy,
                                               &bAuto);
        },
        "flycaptureGetCameraProperty(_fcContext, FLYCAPTURE_SHUTTER, &rawShutter, &dummy, &bAuto)");
    checkedCall(
        [&] {
            return flycaptureSetCameraProperty(_fcContext, FLYCAPTURE_SHUTTER, rawShutter, dummy,
                                               bAuto);
        },
        "flycaptureSetCameraProperty(_fcContext, FLYCAPTURE_SHUTTER, rawShutter, dummy, bAuto)");
    std::lock_guard<win::CriticalSection> lock(_csShutterMap);
    _mapShutterRawToReal[rawShutter] = _nShutter;
}

void FlyCapCamera::updateMapGainRawToReal()
{
    FC_TRACE("updateMapGainRawToReal()");
    std::int32_t rawGain = 0, dummy = 0;
    bool bAuto = false;
    checkedCall(
        [&] {
            return flycaptureGetCameraProperty(_fcContext, FLYCAPTURE_GAIN, &rawGain, &dummy,
                                               &bAuto);
        },
        "flycaptureGetCameraProperty(_fcContext, FLYCAPTURE_GAIN, &rawGain, &dummy, &bAuto)");
    std::lock_guard<win::CriticalSection> lock(_csGainMap);
    if (_nGain) _mapGainRawToReal[rawGain] = *_nGain;
}

void FlyCapCamera::updateGain()
{
    FC_TRACE("updateGain()");
    float fMinGain = 0.0f, fMaxGain = 0.0f;
    bool bPresent = false;
    checkedCall(
        [&] {
            return flycaptureGetCameraAbsPropertyRange(_fcContext, FLYCAPTURE_GAIN, &bPresent,
                                                       &fMinGain, &fMaxGain, nullptr, nullptr);
        },
        "flycaptureGetCameraAbsPropertyRange(_fcContext, FLYCAPTURE_GAIN, &bPresent, &fMinGain, "
        "&fMaxGain, 0, 0)");
    // Decibels to whole tenths; the minimum one above the camera's.
    _bGainPresent = bPresent;
    _nGainMin = static_cast<std::int32_t>(static_cast<double>(fMinGain) * 10.0 + 1.0);
    _nGainMax = static_cast<std::int32_t>(static_cast<double>(fMaxGain) * 10.0);
    // No gain held: the camera chose it, there is nothing to check.
    if (!_nGain) return;
    if (*_nGain < _nGainMin)
        FC_RAISE("gain value lower than min gain allowed (" << *_nGain << " < " << _nGainMin
                                                            << ")");
    if (*_nGain > _nGainMax)
        FC_RAISE("gain value greater than max gain allowed (" << *_nGain << " > " << _nGainMax
                                                              << ")");
    updateMapGainRawToReal();
}

void FlyCapCamera::setShutter(unsigned long nValue)
{
    FC_TRACE("setShutter(nValue=" << nValue << ")");
    checkInitialized();
    if (!_bShutterPresent) FC_RAISE(kNoShutter);
    if (nValue < _nShutterMin)
        FC_RAISE("shutter lower than min shutter allowed (" << nValue << " < " << _nShutterMin
                                                            << ")");
    if (nValue > _nShutterMax)
        FC_RAISE("shutter greater than max shutter allowed (" << nValue << " > " << _nShutterMax
                                                              << ")");
    const FlyCaptureError e = flycaptureSetCameraAbsPropertyEx(
        _fcContext, FLYCAPTURE_SHUTTER, false, true, false, static_cast<float>(nValue * .001));
    if (e != FLYCAPTURE_OK)
        FC_RAISE("error calling FlyCapCamera::setShutter("
                 << nValue << "): " << flycaptureErrorToString(e) << " (error code = " << e << ")");
    _nShutter = static_cast<std::uint32_t>(nValue);
    updateMapShutterRawToReal();
}

unsigned long FlyCapCamera::getShutter() const
{
    FC_TRACE("getShutter()");
    checkInitialized();
    if (!_bShutterPresent) FC_RAISE(kNoShutter);
    return _nShutter;
}

unsigned long FlyCapCamera::getShutterMin() const
{
    FC_TRACE("getShutterMin()");
    checkInitialized();
    if (!_bShutterPresent) FC_RAISE(kNoShutter);
    return _nShutterMin;
}

unsigned long FlyCapCamera::getShutterMax() const
{
    FC_TRACE("getShutterMax()");
    checkInitialized();
    if (!_bShutterPresent) FC_RAISE(kNoShutter);
    return _nShutterMax;
}

bool FlyCapCamera::isShutterTimeBaseAvailable() const
{
    FC_TRACE("isShutterTimeBaseAvailable()");
    return true;
}

bool FlyCapCamera::setShutterTimeBase(float value)
{
    FC_TRACE("setShutterTimeBase(value=" << value << ")");
    return value == kShutterTimeBase;
}

float FlyCapCamera::getShutterTimeBase() const
{
    FC_TRACE("getShutterTimeBase()");
    return kShutterTimeBase;
}

float FlyCapCamera::getShutterTimeBaseMin() const
{
    FC_TRACE("getShutterTimeBaseMin()");
    return kShutterTimeBase;
}

float FlyCapCamera::getShutterTimeBaseMax() const
{
    FC_TRACE("getShutterTimeBaseMax()");
    return kShutterTimeBase;
}

bool FlyCapCamera::isGainSelectorAvailable(GainSelector sel) const
{
    FC_TRACE("isGainSelectorAvailable(sel=" << sel << ")");
    return sel == gs_default;
}

void FlyCapCamera::setGain(long nValue, GainSelector sel)
{
    FC_TRACE("setGain(nValue=" << nValue << ", ...)");
    checkInitialized();
    if (!_bGainPresent) FC_RAISE(kNoGain);
    if (!isGainSelectorAvailable(sel)) FC_RAISE(kBadGainSelector);
    if (isAutoExposureFeatureSupported() && isAutoExposureFeatureEnabled())
        enableAutoExposureFeature(false);
    if (_nGain && *_nGain == nValue) return;
    if (nValue < _nGainMin)
        FC_RAISE("gain value lower than min gain allowed (" << nValue << " < " << _nGainMin << ")");
    if (nValue > _nGainMax)
        FC_RAISE("gain value greater than max gain allowed (" << nValue << " > " << _nGainMax
                                                              << ")");
    const FlyCaptureError e = flycaptureSetCameraAbsPropertyEx(
        _fcContext, FLYCAPTURE_GAIN, false, true, false, static_cast<float>(nValue * .1));
    if (e != FLYCAPTURE_OK)
        FC_RAISE("error calling FlyCapCamera::setGain("
                 << nValue << "): " << flycaptureErrorToString(e) << " (error code = " << e << ")");
    _nGain = static_cast<std::int32_t>(nValue);
    updateMapGainRawToReal();
}

long FlyCapCamera::getGain(GainSelector sel) const
{
    FC_TRACE("getGain(sel=" << sel << ")");
    checkInitialized();
    if (isGainValueIgnored(sel)) FC_RAISE("gain value is ignored!");
    if (!_bGainPresent) FC_RAISE(kNoGain);
    if (!isGainSelectorAvailable(sel)) FC_RAISE(kBadGainSelector);
    return *_nGain;
}

bool FlyCapCamera::isGainValueIgnored(GainSelector sel) const
{
    FC_TRACE("isGainValueIgnored(sel=" << sel << ")");
    checkInitialized();
    if (!isGainSelectorAvailable(sel)) FC_RAISE(kBadGainSelector);
    return !_nGain.has_value();
}

long FlyCapCamera::getGainMin(GainSelector sel) const
{
    FC_TRACE("getGainMin(sel=" << sel << ")");
    checkInitialized();
    if (!_bGainPresent) FC_RAISE(kNoGain);
    if (!isGainSelectorAvailable(sel)) FC_RAISE(kBadGainSelector);
    return _nGainMin;
}

long FlyCapCamera::getGainMax(GainSelector sel) const
{
    FC_TRACE("getGainMax(sel=" << sel << ")");
    checkInitialized();
    if (!_bGainPresent) FC_RAISE(kNoGain);
    if (!isGainSelectorAvailable(sel)) FC_RAISE(kBadGainSelector);
    return _nGainMax;
}

long FlyCapCamera::getDefaultGain() const
{
    FC_TRACE("getDefaultGain()");
    checkInitialized();
    if (!_bGainPresent) FC_RAISE(kNoGain);
    return _nDefaultGain;
}

// ---------------------------------------------------------------------------
// Brightness and frame rate.

bool FlyCapCamera::isBrightnessFeatureSupported() const
{
    FC_TRACE("isBrightnessFeatureSupported()");
    return _bBrightnessAvailable;
}

void FlyCapCamera::setBrightness(double fValue)
{
    FC_TRACE("setBrightness(fValue=" << fValue << ")");
    checkInitialized();
    if (!_bBrightnessAvailable) FC_RAISE(kNoBrightness);
    if (fValue == _fBrightness) return;
    if (fValue < _fBrightnessMin)
        FC_RAISE("brightness value lower than min brightness allowed (" << fValue << " < "
                                                                        << _fBrightnessMin << ")");
    if (fValue > _fBrightnessMax)
        FC_RAISE("brightness value greater than max brightness allowed ("
                 << fValue << " > " << _fBrightnessMax << ")");
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_BRIGHTNESS, false, true,
                                                    false, static_cast<float>(fValue));
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_BRIGHTNESS, false, true, false, "
        "static_cast<float>(fValue))");
    _fBrightness = fValue;
}

double FlyCapCamera::getBrightness() const
{
    FC_TRACE("getBrightness()");
    checkInitialized();
    if (!_bBrightnessAvailable) FC_RAISE(kNoBrightness);
    return _fBrightness;
}

double FlyCapCamera::getBrightnessMin() const
{
    FC_TRACE("getBrightnessMin()");
    checkInitialized();
    if (!_bBrightnessAvailable) FC_RAISE("frightness property not available for this camera");
    return _fBrightnessMin;
}

double FlyCapCamera::getBrightnessMax() const
{
    FC_TRACE("getBrightnessMax()");
    checkInitialized();
    if (!_bBrightnessAvailable) FC_RAISE(kNoBrightness);
    return _fBrightnessMax;
}

bool FlyCapCamera::isFrameRateFeatureAvailable() const
{
    FC_TRACE("isFrameRateFeatureAvailable()");
    return _bFrameRateRegisterImplemented;
}

void FlyCapCamera::enableFrameRateFeature(bool bEnable)
{
    FC_TRACE("enableFrameRateFeature(bEnable=" << boolText(bEnable) << ")");
    checkInitialized();
    if (!_bFrameRateRegisterImplemented) FC_RAISE(kNoFrameRate);
    bool bOnePush = false, bOnOff = false, bAuto = false;
    std::int32_t nValueA = 0, nValueB = 0;
    checkedCall(
        [&] {
            return flycaptureGetCameraPropertyEx(_fcContext, FLYCAPTURE_FRAME_RATE, &bOnePush,
                                                 &bOnOff, &bAuto, &nValueA, &nValueB);
        },
        "flycaptureGetCameraPropertyEx(_fcContext, FLYCAPTURE_FRAME_RATE, &bOnePush, &bOnOff, "
        "&bAuto, &nValueA, &nValueB)");
    checkedCall(
        [&] {
            return flycaptureSetCameraPropertyEx(_fcContext, FLYCAPTURE_FRAME_RATE, bOnePush,
                                                 bEnable, bAuto, nValueA, nValueB);
        },
        "flycaptureSetCameraPropertyEx(_fcContext, FLYCAPTURE_FRAME_RATE, bOnePush, bEnable, "
        "bAuto, nValueA, nValueB)");
    _bFrameRateEnabled = bEnable;
    // The frame period bounds the shutter: keep it within the new range.
    readShutterRange();
    clampShutter();
    updateMapShutterRawToReal();
}

bool FlyCapCamera::isFrameRateFeatureEnabled() const
{
    FC_TRACE("isFrameRateFeatureEnabled()");
    if (!_bFrameRateRegisterImplemented) FC_RAISE(kNoFrameRate);
    return _bFrameRateEnabled;
}

void FlyCapCamera::setFrameRate(double frameRate)
{
    FC_TRACE("setFrameRate(frameRate=" << frameRate << ")");
    checkInitialized();
    if (!_bFrameRateRegisterImplemented) FC_RAISE(kNoFrameRate);
    if (frameRate == _fFrameRate) return;
    if (frameRate < _fFrameRateMin)
        FC_RAISE("frameRate lower than min frameRate allowed (" << frameRate << " < "
                                                                << _fFrameRateMin << ")");
    if (frameRate > _fFrameRateMax)
        FC_RAISE("frameRate greater than max frameRate allowed (" << frameRate << " > "
                                                                  << _fFrameRateMax << ")");
    const FlyCaptureError e = flycaptureSetCameraAbsPropertyEx(
        _fcContext, FLYCAPTURE_FRAME_RATE, false, true, false, static_cast<float>(frameRate));
    if (e != FLYCAPTURE_OK)
        FC_RAISE("error calling FlyCapCamera::setFrameRate("
                 << frameRate << "): " << flycaptureErrorToString(e) << " (error code = " << e
                 << ")");
    _fFrameRate = frameRate;
}

double FlyCapCamera::getFrameRate() const
{
    FC_TRACE("getFrameRate()");
    checkInitialized();
    if (!_bFrameRateRegisterImplemented) FC_RAISE(kNoFrameRate);
    if (!_bFrameRateEnabled) FC_RAISE("frame rate feature not enabled");
    return _fFrameRate;
}

double FlyCapCamera::getFrameRateMin() const
{
    FC_TRACE("getFrameRateMin()");
    checkInitialized();
    if (!_bFrameRateRegisterImplemented) FC_RAISE(kNoFrameRate);
    return _fFrameRateMin;
}

double FlyCapCamera::getFrameRateMax() const
{
    FC_TRACE("getFrameRateMax()");
    checkInitialized();
    if (!_bFrameRateRegisterImplemented) FC_RAISE(kNoFrameRate);
    return _fFrameRateMax;
}

// ---------------------------------------------------------------------------
// Cache refresh.

void FlyCapCamera::updatePacketInfo()
{
    FC_TRACE("updatePacketInfo()");
    checkInitialized();
    checkedCall(
        [&] {
            return flycaptureGetCustomImagePacketInfo(_fcContext, 0, _xImgSz, _yImgSz, _fcPixFormat,
                                                      &_fcPacketInfo);
        },
        "flycaptureGetCustomImagePacketInfo(_fcContext, 0, static_cast<unsigned long>(_xImgSz), "
        "static_cast<unsigned long>(_yImgSz), _fcPixFormat, &_fcPacketInfo)");
}

void FlyCapCamera::updateBrightness()
{
    FC_TRACE("updateBrightness()");
    bool bPresent = false;
    float fMin = 0.0f, fMax = 0.0f, f = 0.0f;
    checkedCall(
        [&] {
            return flycaptureGetCameraAbsPropertyRange(_fcContext, FLYCAPTURE_BRIGHTNESS, &bPresent,
                                                       &fMin, &fMax, nullptr, nullptr);
        },
        "flycaptureGetCameraAbsPropertyRange(_fcContext, FLYCAPTURE_BRIGHTNESS, &bPresent, "
        "&fMinBrightness, &fMaxBrightness, 0, 0)");
    _bBrightnessAvailable = bPresent;
    _fBrightnessMin = fMin;
    _fBrightnessMax = fMax;
    // The SDK refuses the value of a property the camera lacks; init must not
    // fail on such a camera.
    if (!bPresent) return;
    checkedCall(
        [&] { return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_BRIGHTNESS, &f); },
        "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_BRIGHTNESS, &fBrightness)");
    _fBrightness = f;
}

void FlyCapCamera::updateFrameRate()
{
    FC_TRACE("updateFrameRate()");
    float fMin = 0.0f, fMax = 0.0f, f = 0.0f;
    checkedCall(
        [&] {
            return flycaptureGetCameraAbsPropertyRange(_fcContext, FLYCAPTURE_FRAME_RATE,
                                                       &_bFrameRateRegisterImplemented, &fMin,
                                                       &fMax, nullptr, nullptr);
        },
        "flycaptureGetCameraAbsPropertyRange(_fcContext, FLYCAPTURE_FRAME_RATE, "
        "&_bFrameRateRegisterImplemented, &fMinFrameRate, &fMaxFrameRate, 0, 0)");
    if (!_bFrameRateRegisterImplemented) return;
    _fFrameRateMin = fMin;
    _fFrameRateMax = fMax;
    checkedCall(
        [&] {
            return flycaptureGetCameraPropertyRangeEx(_fcContext, FLYCAPTURE_FRAME_RATE, nullptr,
                                                      nullptr, nullptr, &_bFrameRateEnabled,
                                                      nullptr, nullptr, nullptr, nullptr);
        },
        "flycaptureGetCameraPropertyRangeEx(_fcContext, FLYCAPTURE_FRAME_RATE, 0, 0, 0, "
        "&_bFrameRateEnabled, 0, 0, 0, 0)");
    if (!_bFrameRateEnabled) return;
    checkedCall(
        [&] { return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_FRAME_RATE, &f); },
        "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_FRAME_RATE, &fFrameRate)");
    _fFrameRate = f;
}

void FlyCapCamera::updateFrameInfoFeatures()
{
    FC_TRACE("updateFrameInfoFeatures()");
    unsigned long v = 0;
    readRegister(kFrameInfoReg, v);
    const bool present = (v & 0x80000000u) != 0;
    _bTimeStampSupported = _bFrameCounterSupported = _bDCAMInfoSupported = _bGPIOStatusSupported =
        present;
    _bTimeStampEnabled = present && (v & 0x1u);
    _bDCAMInfoEnabled = present && (v & 0x6u) == 0x6u;
    _bFrameCounterEnabled = present && (v & 0x40u);
    _bGPIOStatusEnabled = present && (v & 0x100u);
}


// ---------------------------------------------------------------------------
// User memory.

unsigned int FlyCapCamera::getAvailableUserMemorySpace()
{
    FC_TRACE("getAvailableUserMemorySpace()");
    _nUserMemorySpace = 0;
    unsigned long v = 0;
    readRegister(kUserMemorySizeReg, v);
    const unsigned long a = (v >> 12) & 0xFFF;
    const unsigned long b = v & 0xFFF;
    // The size is a 32-bit count: larger exponents announce no usable memory.
    if ((v & 0x80000000u) && a != 0 && b != 0 && a + b < 32)
        _nUserMemorySpace = (1u << a) * (1u << b);
    return _nUserMemorySpace;
}

void FlyCapCamera::checkUserMemoryRange(const char* operation, unsigned int nOffset,
                                        unsigned int nbBytes)
{
    const unsigned int space = getAvailableUserMemorySpace();
    // In 64 bits: an offset and a size whose sum passes 2^32 must not wrap in.
    if (std::uint64_t(nOffset) + nbBytes > space)
        FC_RAISE(operation << ": offset + data size exceeds memory range (" << nOffset << "+"
                           << nbBytes << " > " << _nUserMemorySpace << ")");
}

void FlyCapCamera::userMemoryBlock(unsigned int nOffset, unsigned int nbBytes,
                                   std::uint32_t& address, std::uint32_t& quadlets) const
{
    unsigned long window = 0;
    readRegister(kUserMemoryWindowReg, window);
    address = static_cast<std::uint32_t>(0xF0000000u | (4 * window + nOffset - (nOffset & 3)));
    // Exactly the quadlets that hold a requested byte.
    const std::uint32_t first = nOffset & ~3u;
    const std::uint64_t end = (std::uint64_t(nOffset) + nbBytes + 3) & ~std::uint64_t(3);
    quadlets = static_cast<std::uint32_t>((end - first) / 4);
}

void FlyCapCamera::readUserMemory(unsigned int nOffset, unsigned char* pData, unsigned int nbBytes)
{
    FC_TRACE("readUserMemory(nOffset=" << nOffset << ", pData=..., nbBytes=" << nbBytes << ")");
    checkUserMemoryRange("readUserMemory", nOffset, nbBytes);
    if (nbBytes == 0) return;
    std::uint32_t address = 0, quadlets = 0;
    userMemoryBlock(nOffset, nbBytes, address, quadlets);
    std::vector<std::uint32_t> buffer(quadlets);
    const FlyCaptureError e =
        flycaptureReadRegisterBlock(_fcContext, 0xFFFF, address, buffer.data(), quadlets);
    if (e != FLYCAPTURE_OK) FC_RAISE(flycaptureErrorToString(e));
    std::memcpy(pData, reinterpret_cast<const unsigned char*>(buffer.data()) + (nOffset & 3),
                nbBytes);
}

void FlyCapCamera::writeUserMemory(unsigned int nOffset, const unsigned char* pData,
                                   unsigned int nbBytes)
{
    FC_TRACE("writeUserMemory(nOffset=" << nOffset << ", pData=..., nbBytes=" << nbBytes << ")");
    checkUserMemoryRange("writeUserMemory", nOffset, nbBytes);
    if (nbBytes == 0) return;
    std::uint32_t nRegBlockOffset = 0, nRegBlockSz = 0;
    userMemoryBlock(nOffset, nbBytes, nRegBlockOffset, nRegBlockSz);
    std::vector<std::uint32_t> oldData(nRegBlockSz);
    checkedCall(
        [&] {
            return flycaptureReadRegisterBlock(_fcContext, 0xFFFF, nRegBlockOffset, oldData.data(),
                                               nRegBlockSz);
        },
        "flycaptureReadRegisterBlock(_fcContext, 0xFFFF, static_cast<unsigned "
        "long>(nRegBlockOffset), oldData.get(), static_cast<unsigned long>(nRegBlockSz))",
        3);
    std::memcpy(reinterpret_cast<unsigned char*>(oldData.data()) + (nOffset & 3), pData, nbBytes);
    checkedCall(
        [&] {
            return flycaptureWriteRegisterBlock(_fcContext, 0xFFFF, nRegBlockOffset, oldData.data(),
                                                nRegBlockSz);
        },
        "flycaptureWriteRegisterBlock(_fcContext, 0xFFFF, static_cast<unsigned "
        "long>(nRegBlockOffset), oldData.get(), static_cast<unsigned long>(nRegBlockSz))",
        3);
}

// ---------------------------------------------------------------------------
// Auto exposure.

bool FlyCapCamera::isAutoExposureFeatureSupported() const
{
    FC_TRACE("isAutoExposureFeatureSupported()");
    return true;
}

void FlyCapCamera::enableAutoExposureFeature(bool bEnable)
{
    FC_TRACE("enableAutoExposureFeature(bEnable=" << boolText(bEnable) << ")");
    checkInitialized();
    float fExposure = 0.0f, fGain = 0.0f;
    checkedCall(
        [&] {
            return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, &fExposure);
        },
        "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, &fExposure)", 1,
        false);
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, false,
                                                    true, bEnable, fExposure);
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, false, true, "
        "bEnable, fExposure)",
        1, false);
    checkedCall([&] { return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_GAIN, &fGain); },
                "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_GAIN, &fGain)", 1, false);
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_GAIN, false, true,
                                                    bEnable, fGain);
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_GAIN, false, true, bEnable, "
        "fGain)",
        1, false);
    // The camera chooses the gain now, or keeps the one it chose.
    _nGain.reset();
    _bAutoExposureEnabled = bEnable;
}

bool FlyCapCamera::isAutoExposureFeatureEnabled() const
{
    FC_TRACE("isAutoExposureFeatureEnabled()");
    checkInitialized();
    if (!isAutoExposureFeatureSupported()) FC_RAISE("auto exposure is not supported");
    return _bAutoExposureEnabled;
}
