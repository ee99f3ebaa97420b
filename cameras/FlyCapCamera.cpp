#include "cameras/FlyCapCamera.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/WindowClass.h"
#include "cameras/FlyCapVideoServer.h"
#include "cameras/ImageSample.h"
#include "cameras/ImagesBuffer.h"
#include "platform/pixops/IImage.h"
#include "platform/win/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "server/tracer/ScopeTrace.h"

namespace {

#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "FlyCapCamera"
constexpr char kWndClass[] = "FlyCaptureCameraWndClass";
constexpr char kNotInitialized[] = "\"init\" method must be called before";
constexpr char kAcquiring[] = "cannot be invoked while camera is acquiring";
constexpr char kNoInterPacketDelay[] = "inter packet delay not supported by the camera";
constexpr char kNoShutter[] = "shutter property not available for this camera";
constexpr char kNoGain[] = "gain property not available for this camera";
constexpr char kBadGainSelector[] = "invalid gainSelector";
constexpr char kNoBrightness[] = "brightness property not available for this camera";
constexpr char kNoFrameRate[] = "frame rate feature not supported";
constexpr char kNoTrigger[] = "trigger feature is not supported by the camera";
constexpr char kTriggerUnreadable[] = "trigger params are not readable on the camera";

constexpr win::UINT kCameraRemovedMsg = win::WM_APP + 2;
constexpr win::UINT kNewImageMsg = win::WM_APP + 3;
constexpr float kShutterTimeBase = 1e-6f;
constexpr std::uint32_t kGrabTimeoutMs = 1000;
constexpr unsigned int kWow64Buffers = 5;
constexpr int kNoSampleValue = -10000;  // an image sample's shutter or gain not known

constexpr unsigned long kTemperatureReg = 0xF0F0082C;
constexpr unsigned long kTriggerInquiryReg = 0xF0F00530;
constexpr unsigned long kTriggerModeReg = 0xF0F00830;
constexpr unsigned long kSoftwareTriggerReg = 0xF0F0102C;
constexpr unsigned long kGpioDirectionReg = 0xF0F011F8;
constexpr unsigned long kUserMemorySizeReg = 0xF0F01240;
constexpr unsigned long kUserMemoryWindowReg = 0xF0F01244;
constexpr unsigned long kFrameInfoReg = 0xF0F012F8;
constexpr unsigned long kInfoTimeStamp = 0x001;
constexpr unsigned long kInfoGainShutter = 0x006;
constexpr unsigned long kInfoFrameCounter = 0x040;
constexpr unsigned long kInfoGpio = 0x100;
constexpr unsigned long kExtendedVersionReg = 0xF0F01F60;

const char* boolText(bool b)
{
    return b ? "true" : "false";
}

std::string hex(unsigned long v)
{
    std::ostringstream s;
    s << std::hex << std::uppercase << v;
    return s.str();
}

[[noreturn]] void raise(int line, const std::string& message)
{
    throw CamfeedError(line, CAMFEED_SOURCE, message, &g_CamfeedLogger, 40000);
}

}  // namespace

// The scope trace of an operation; its text is composed only when tracing.
#define FC_TRACE(args)                      \
    SCOPE_TRACE(fcTracer_, g_CamfeedLogger, \
                "FlyCapCamera::" << args << "; (portId=" << _nPortIdx << ")")

#define FC_RAISE(message)                  \
    do {                                   \
        std::ostringstream fcMessage_;     \
        fcMessage_ << message;             \
        raise(__LINE__, fcMessage_.str()); \
    } while (false)

namespace {

std::uint32_t toFcPixFormat(IEEECameraPixelFormat pf)
{
    switch (pf) {
        case pf_yMono:
            return FLYCAPTURE_MONO8;
        case pf_yMono16:
            return FLYCAPTURE_MONO16;
        default:
            raise(__LINE__, "support for this pixel format is not implemented in this class yet");
    }
}

IEEECameraPixelFormat fromFcPixFormat(std::uint32_t fc)
{
    switch (fc) {
        case FLYCAPTURE_MONO8:
            return pf_yMono;
        case FLYCAPTURE_MONO16:
            return pf_yMono16;
        default:
            raise(__LINE__, "support for this pixel format is not implemented in this class yet");
    }
}

// IMAGE_SIZE of the Format_7 block: width in the upper half, height in the
// lower one.
unsigned long imageSizeValue(std::uint32_t width, std::uint32_t height)
{
    return static_cast<unsigned long>((width & 0xFFFF) << 16 | (height & 0xFFFF));
}

}  // namespace

unsigned long getRawFromDuration(unsigned long nDuration)
{
    if (nDuration > 63930) raise(__LINE__, "nDuration cannot exceed 63930 µs");
    const std::uint32_t d = static_cast<std::uint32_t>(nDuration);
    if (d <= 1000) return d * 1024 / 1000;
    if (d <= 2000) return (d - 1000) * 512 / 1000 + 1024;
    if (d <= 4000) return (d - 2000) * 512 / 1000 + 1536;
    if (d <= 6000) return (d - 4000) * 256 / 1000 + 2048;
    if (d <= 8000) return (d - 6000) * 256 / 1000 + 2304;
    if (d <= 12000) return (d - 8000) * 256 / 1000 + 2560;
    if (d <= 16000) return (d - 12000) * 256 / 1000 + 2816;
    if (d <= 24000) return (d - 16000) * 256 / 1000 + 3072;
    if (d <= 32000) return (d - 24000) * 256 / 1000 + 3328;
    if (d <= 48000) return (d - 32000) * 256 / 1000 + 3584;
    return (d - 48000) * 255 / 1000 + 3840;
}

namespace {

// The 12-bit field of a strobe duration or delay. Codes of durations past
// 49000 us do not fit: those get the longest code rather than their low bits,
// which would stand for a far shorter time.
unsigned long strobeCode(unsigned long us)
{
    return std::min(getRawFromDuration(us), 0xFFFul);
}

}  // namespace

unsigned long getDurationFromRaw(unsigned long nRawData)
{
    if (nRawData > 0xFFF) raise(__LINE__, "nRawData cannot exceed 0xFFF");
    const std::uint32_t r = static_cast<std::uint32_t>(nRawData);
    if (r <= 1024) {
        const std::uint32_t us = r * 1000 / 1024;
        return us == 0 && r != 0 ? 1 : us;
    }
    if (r <= 1536) return (r - 1024) * 1000 / 512 + 1000;
    if (r <= 2048) return (r - 1536) * 1000 / 512 + 2000;
    if (r <= 2304) return (r - 2048) * 1000 / 256 + 4000;
    if (r <= 2560) return (r - 2304) * 1000 / 256 + 6000;
    if (r <= 2816) return (r - 2560) * 1000 / 256 + 8000;
    if (r <= 3072) return (r - 2816) * 1000 / 256 + 12000;
    if (r <= 3328) return (r - 3072) * 1000 / 256 + 16000;
    if (r <= 3584) return (r - 3328) * 1000 / 256 + 24000;
    if (r <= 3840) return (r - 3584) * 1000 / 256 + 32000;
    return (r - 3840) * 1000 / 255 + 48000;
}

// ---------------------------------------------------------------------------
// Life cycle.

FlyCapCamera::FlyCapCamera(unsigned short nPortIdx, unsigned long serialNumber,
                           const std::string& modelName, const std::string& vendorName, int busNum)
    : _nPortIdx(nPortIdx),
      _nSerialNumber(static_cast<std::uint32_t>(serialNumber)),
      _nBusNum(busNum),
      _sModelName(modelName),
      _sVendorName(vendorName)
{
    FC_TRACE("FlyCapCamera(nPortIdx=" << nPortIdx << ", serialNumber=" << serialNumber << ")");
    FlyCaptureError e = flycaptureCreateContext(&_fcContext);
    if (e != FLYCAPTURE_OK)
        FC_RAISE("flycaptureCreateContext(&_fcContext): " << flycaptureErrorToString(e));

    // A sample keeps its SDK buffer locked until the image buffer drops it.
    imagesBuffer().keepObsoleteParams(true);
    _nbFlyCapBuffers = static_cast<std::uint32_t>(imagesBuffer().getBufferMaxSize()) +
                       imagesBuffer().getTransitQueueMaxSize() + 4;

    auto isWow64 = reinterpret_cast<win::IsWow64ProcessFn>(
        win::GetProcAddress(win::GetModuleHandle("kernel32"), "IsWow64Process"));
    win::BOOL wow64 = 0;
    _bWow64 = isWow64 && isWow64(win::GetCurrentProcess(), &wow64) && wow64;
    LOG4CPLUS_TRACE(g_CamfeedLogger, "FlyCapCamera::FlyCapCamera(...); "
                                         << (_bWow64 ? "wow64" : "non-wow64") << " environment");

    const unsigned int nbFlyCapBuffers = _bWow64 ? kWow64Buffers : _nbFlyCapBuffers;
    e = flycaptureInitializePlus(_fcContext, _nPortIdx, nbFlyCapBuffers, nullptr);
    if (e != FLYCAPTURE_OK) {
        const std::string text = flycaptureErrorToString(e);
        flycaptureDestroyContext(_fcContext);
        FC_RAISE(
            "flycaptureInitializePlus(_fcContext, static_cast<unsigned long>(_nPortIdx), "
            "static_cast<unsigned long>(nbFlyCapBuffers), 0): "
            << text);
    }
    try {
        createWindow();
    } catch (...) {
        flycaptureDestroyContext(_fcContext);
        throw;
    }
    _hThreadStartedEvent = win::CreateEvent(true, false);
}

FlyCapCamera::~FlyCapCamera()
{
    FC_TRACE("~FlyCapCamera(); (_nPortIdx=" << _nPortIdx << ")");
    if (_bAcquiring != 0) {
        try {
            stopAcquisition();
        } catch (const Error&) {
        }
    }
    if (_hThreadStartedEvent) win::CloseHandle(_hThreadStartedEvent);
    destroyWindow();
    const FlyCaptureError e = flycaptureDestroyContext(_fcContext);
    if (e != FLYCAPTURE_OK)
        LOG4CPLUS_ERROR(g_CamfeedLogger, "cam guid #0x"
                                             << getUniqueId().to_string()
                                             << "; flycaptureDestroyContext(_fcContext): "
                                             << flycaptureErrorToString(e));
}

void FlyCapCamera::init()
{
    FC_TRACE("init()");
    if (_bAcquiring != 0) FC_RAISE(kAcquiring);
    writeRegister(0xF0F00000, 0x80000000);
    writeRegister(0xF0F00610, 0x80000000);

    bool bAvailable = false;
    unsigned int maxW = 0, maxH = 0, unitW = 0, unitH = 0, unitL = 0, unitT = 0, formats = 0;
    checkedCall(
        [&] {
            return flycaptureQueryCustomImageEx(_fcContext, 0, &bAvailable, &maxW, &maxH, &unitW,
                                                &unitH, &unitL, &unitT, &formats);
        },
        "flycaptureQueryCustomImageEx(_fcContext, nMode, &bAvailable, &_xMaxImgSz, &_yMaxImgSz, "
        "&_xUnitImgSz, &_yUnitImgSz, &_xUnitImgOffset, &_yUnitImgOffset, &_nPixFormats)",
        1, false);
    if (!bAvailable) FC_RAISE("format 7 not supported by this camera");
    _xMaxImgSz = maxW;
    _yMaxImgSz = maxH;
    _xUnitImgSz = unitW;
    _yUnitImgSz = unitH;
    _xUnitImgOffset = unitL;
    _yUnitImgOffset = unitT;
    _nPixFormats = formats;

    unsigned long v = 0;
    readRegister(0xF0F002E0, v);
    _nFormat7CsrBase = static_cast<std::uint32_t>(0xF0000000u | (v << 2));
    readRegister(0xF0F00608, v);
    writeRegister(0xF0F00608, v | 0xE0000000u);
    readRegister(0xF0F00604, v);
    writeRegister(0xF0F00604, v & 0x1FFFFFFFu);
    writeRegister(_nFormat7CsrBase + 0x08, 0);
    _xImgOffset = _yImgOffset = 0;
    writeRegister(_nFormat7CsrBase + 0x0C, imageSizeValue(_xMaxImgSz, _yMaxImgSz));
    _xImgSz = _xMaxImgSz;
    _yImgSz = _yMaxImgSz;
    _bInitialized = true;

    setPixelFormat((_nPixFormats & FLYCAPTURE_MONO8) ? pf_yMono : pf_yMono16);
    updatePacketInfo();
    readRegister(_nFormat7CsrBase + 0x44, v);
    writeRegister(_nFormat7CsrBase + 0x44, _fcPacketInfo.maxBytesPerPacket << 16);
    _nPacketSz = static_cast<std::int32_t>(_fcPacketInfo.maxBytesPerPacket);

    updateTriggerInfo();
    forceTriggerPolarityOnRisingEdge();

    // Auto exposure and shutter manual at their values, gain manual at 0 dB.
    float fExposure = 0.0f, fShutter = 0.0f, fGain = 0.0f;
    checkedCall(
        [&] {
            return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, &fExposure);
        },
        "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, &fExposure)", 1,
        false);
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, false,
                                                    true, false, fExposure);
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, false, true, "
        "false, fExposure)",
        1, false);
    checkedCall(
        [&] { return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_SHUTTER, &fShutter); },
        "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_SHUTTER, &fShutter)", 1, false);
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_SHUTTER, false, true,
                                                    false, fShutter);
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_SHUTTER, false, true, false, "
        "fShutter)",
        1, false);
    _nShutter = static_cast<std::uint32_t>(static_cast<double>(fShutter) * 1000.0);
    checkedCall([&] { return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_GAIN, &fGain); },
                "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_GAIN, &fGain)", 1, false);
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_GAIN, false, true, false,
                                                    0.0f);
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_GAIN, false, true, false, .0)", 1,
        false);
    _nGain = 0;
    _bAutoExposureEnabled = false;
    updateShutter();
    updateGain();
    updateBrightness();
    updateFrameRate();
    _nDefaultGain = _nGain.value_or(0);
    updateFrameInfoFeatures();

    _strobeOutputPortIds = {1, 2};
    _mapStrobeDuration.clear();
    _mapStrobeDelay.clear();
    _mapStrobeSupport.clear();
    for (std::uint32_t id : _strobeOutputPortIds) {
        _mapStrobeDuration[id].reset();
        _mapStrobeDelay[id].reset();
        _mapStrobeSupport[id].reset();
    }
    readRegister(0xF0F0048C, v);
    _nStrobeCsrBase = static_cast<std::uint32_t>(0xF0F00000u | (v << 2));
}

void FlyCapCamera::checkMaxPacketSzOnBusNotExceeded()
{
    FC_TRACE("checkMaxPacketSzOnBusNotExceeded()");
    unsigned long sum = static_cast<unsigned long>(_nPacketSz);
    if (!isVideoServerAllocated()) return;
    IEEE1394VideoServer& server = videoServer();
    const su::CamGUID own = getUniqueId();
    const std::string bus = getOwningBusId();
    std::set<su::CamGUID> guids;
    server.getCamsList(guids);
    for (const su::CamGUID& guid : guids) {
        IEEE1394Camera& other = server.getCamera(guid);
        const su::CamGUID otherGuid = other.getUniqueId();
        if (otherGuid.nLow == own.nLow && otherGuid.nHigh == own.nHigh) continue;
        if (other.getOwningBusId() == bus && other.isInitialized() && other.isAcquisitionStarted())
            sum += static_cast<unsigned long>(other.getNbBytesPerPacket());
    }
    const unsigned long maximum = server.getMaxPacketSz();
    if (sum > maximum)
        FC_RAISE("sum of packet sizes of acquiring cameras on bus exceeds max allowed ("
                 << sum << " > " << maximum << ")");
}

void FlyCapCamera::startAcquisition()
{
    FC_TRACE("startAcquisition()");
    checkInitialized();
    if (_bAcquiring != 0) FC_RAISE("camera acquisition already started");
    checkedCall([&] { return flycaptureSetGrabTimeoutEx(_fcContext, kGrabTimeoutMs); },
                "flycaptureSetGrabTimeoutEx(_fcContext, 1000)", 1, false);
    updatePacketInfo();
    checkPacketSzValidity(_nPacketSz);
    checkMaxPacketSzOnBusNotExceeded();
    checkedCall(
        [&] {
            return flycaptureStartCustomImagePacket(
                _fcContext, 0, _xImgOffset, _yImgOffset, _xImgSz, _yImgSz,
                static_cast<unsigned int>(_nPacketSz), _fcPixFormat);
        },
        "flycaptureStartCustomImagePacket(_fcContext, nMode, static_cast<unsigned "
        "long>(_xImgOffset), static_cast<unsigned long>(_yImgOffset), static_cast<unsigned "
        "long>(_xImgSz), static_cast<unsigned long>(_yImgSz), static_cast<unsigned "
        "long>(_nPacketSz), _fcPixFormat)",
        1, false);
    if (!_bAutoExposureEnabled) {
        updateShutter();
        updateGain();
    }
    win::InterlockedExchange(&_bAcquiring, 1);
    win::ResetEvent(_hThreadStartedEvent);
    _copyPool.assign(_nbFlyCapBuffers, nullptr);
    if (_bWow64)
        _hAcquisitionThread = win::CreateThread([this] { return acquiFunctionWow64(); });
    else
        _hAcquisitionThread = win::CreateThread([this] { return acquiFunction(); });
    if (!_hAcquisitionThread) {
        win::InterlockedExchange(&_bAcquiring, 0);
        flycaptureStop(_fcContext);
        FC_RAISE("cannot start the acquisition thread");
    }
    win::WaitForSingleObject(_hThreadStartedEvent, win::INFINITE);
}

namespace {

void unlockAllAndStop(FlyCaptureContext context)
{
    FlyCaptureError e = flycaptureUnlockAll(context);
    if (e != FLYCAPTURE_OK)
        LOG4CPLUS_ERROR(g_CamfeedLogger,
                        "flycaptureUnlockAll() returned an error: " << flycaptureErrorToString(e));
    e = flycaptureStop(context);
    if (e != FLYCAPTURE_OK)
        LOG4CPLUS_ERROR(g_CamfeedLogger,
                        "flycaptureStop() returned an error: " << flycaptureErrorToString(e));
}

}  // namespace

namespace {

const char* onOff(bool on)
{
    return on ? "ON" : "OFF";
}

// The stream logger's line of one grabbed image, with what it carries.
std::string streamLine(unsigned short port, const ImageSample& sample)
{
    std::ostringstream line;
    line << "acquiFunction; new image grabbed; portId = " << port
         << ";\timgId = " << sample.getIdx() << ";\tframeCounter = " << sample.getIdx()
         << ";\tsw date = " << sample.getSWDate();
    double hwDate = 0.0;
    if (sample.getHWDate(hwDate)) line << ";\thw date = " << hwDate;
    unsigned long shutter = 0;
    if (sample.getShutter(shutter)) line << ";\t shutter = " << shutter;
    long gain = 0;
    if (sample.getGain(gain)) line << ";\t gain = " << gain;
    bool on = false;
    if (sample.getTriggerStatus(on)) line << ";\t extTrigger: " << onOff(on);
    if (sample.getStrobeOutStatus(0, on)) line << ";\t strobe0: " << onOff(on);
    if (sample.getStrobeOutStatus(1, on)) line << ";\t strobe1: " << onOff(on);
    return line.str();
}

}  // namespace

// Wraps each newest SDK frame, pixels in place, into a sample of the image
// buffer; the frame's SDK buffer stays locked until the buffer drops the
// sample and hands its index back.
win::DWORD FlyCapCamera::acquiFunction()
{
    win::SetEvent(_hThreadStartedEvent);
    bool firstSeen = false, secondSeen = false;
    std::uint32_t firstIdx = 0;
    while (_bAcquiring != 0) {
        try {
            if (imagesBuffer().isObsoleteParamAvailable()) {
                const auto p = static_cast<std::uint32_t>(
                    reinterpret_cast<std::uintptr_t>(imagesBuffer().getObsoleteParam()));
                if (!secondSeen) {
                    checkedCall([&] { return flycaptureUnlockAll(_fcContext); },
                                "flycaptureUnlockAll(pCam->_fcContext)");
                } else {
                    LOG4CPLUS_TRACE(g_CamfeedLogger, "camera #"
                                                         << _nPortIdx
                                                         << "; flycaptureUnlock(nBufferId=" << p);
                    checkedCall([&] { return flycaptureUnlock(_fcContext, p); },
                                "flycaptureUnlock(pCam->_fcContext, nStartBufId+i)");
                }
            }
            FlyCaptureImage image;
            const FlyCaptureError e = flycaptureLockLatest(_fcContext, &image);
            if (e == FLYCAPTURE_TIMEOUT) continue;
            if (e != FLYCAPTURE_OK) {
                LOG4CPLUS_ERROR(g_CamfeedLogger, "flycaptureLockLatest(...) returned an error: "
                                                     << flycaptureErrorToString(e));
                unlockAllAndStop(_fcContext);
                postCameraRemoval();
                return 1;
            }
            if (!firstSeen) {
                firstSeen = true;
                firstIdx = image.bufferIndex;
            } else if (!secondSeen) {
                secondSeen = true;
                (void)firstIdx;
            }

            handOver(image, image.pData, image.bufferIndex);
        } catch (const CamfeedError&) {
            unlockAllAndStop(_fcContext);
            return 1;
        }
    }
    unlockAllAndStop(_fcContext);
    return 0;
}

void FlyCapCamera::handOver(const FlyCaptureImage& image, unsigned char* pixels,
                            std::uintptr_t param)
{
    boost::shared_ptr<ImageSample> sample(new ImageSample);
    sample->setSWDate(isVideoServerAllocated() ? getChrono() : 0.0);
    sample->setIdx(++_nImgIdx);
    sample->setParam(reinterpret_cast<void*>(param));
    sample->deleteImgBufferOnDestruction(false);
    sample->resetShutter();
    sample->resetGain();
    sample->resetTriggerStatus();
    sample->resetStrobeOutStatus(0);
    sample->resetStrobeOutStatus(1);
    sample->setValidity(iv_unchecked);
    IDataType type;
    if (_fcPixFormat == FLYCAPTURE_MONO8)
        type = IDataType::UChar;
    else if (_fcPixFormat == FLYCAPTURE_MONO16)
        type = IDataType::UShort;
    else
        FC_RAISE("invalid pixel format");
    sample->setImage(new IImage(pixels, ISize(image.columns, image.rows), type));
    readFrameInfo(sample);

    if (g_CamfeedStreamLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(g_CamfeedStreamLogger, streamLine(_nPortIdx, *sample));
    imagesBuffer().addImage(sample);

    if (newImageNotifiedWnd() && win::IsWindow(newImageNotifiedWnd()))
        win::PostMessage(newImageNotifiedWnd(), kNewImageMsg, newImageNotifiedWParam(), 0);
    else if (newImageEvent())
        win::SetEvent(newImageEvent());
    else if (win::IsWindow(_hCamWnd))
        win::PostMessage(_hCamWnd, kNewImageMsg, 0, 0);
}

// Copies each newest SDK frame into a buffer of the pool and gives every SDK
// buffer back before the next lock; a dropped sample hands its slot back.
win::DWORD FlyCapCamera::acquiFunctionWow64()
{
    win::SetEvent(_hThreadStartedEvent);
    while (_bAcquiring != 0) {
        try {
            checkedCall([&] { return flycaptureUnlockAll(_fcContext); },
                        "flycaptureUnlockAll(pCam->_fcContext)", 1, false);
            FlyCaptureImage image;
            const FlyCaptureError e = flycaptureLockLatest(_fcContext, &image);
            if (e == FLYCAPTURE_TIMEOUT) continue;
            if (e != FLYCAPTURE_OK) {
                LOG4CPLUS_ERROR(g_CamfeedLogger, "flycaptureLockLatest(...) returned an error: "
                                                     << flycaptureErrorToString(e));
                unlockAllAndStop(_fcContext);
                postCameraRemoval();
                return 1;
            }
            const std::size_t frameSize =
                static_cast<std::size_t>(image.rows) * static_cast<std::size_t>(image.rowIncrement);
            std::size_t slot = _copyPool.size();
            if (imagesBuffer().isObsoleteParamAvailable()) {
                slot = reinterpret_cast<std::uintptr_t>(imagesBuffer().getObsoleteParam());
            } else {
                for (std::size_t i = 0; i < _copyPool.size(); ++i)
                    if (!_copyPool[i]) {
                        _copyPool[i] = std::make_shared<std::vector<unsigned char>>(frameSize);
                        slot = i;
                        break;
                    }
            }
            if (slot >= _copyPool.size() || !_copyPool[slot])
                FC_RAISE("flyCapAcquiFunctionWow64: no more available buffer!!!");
            std::vector<unsigned char>& copy = *_copyPool[slot];
            // The frame size is that of the acquisition: a slot never grows,
            // but a longer frame must not run past it.
            if (copy.size() < frameSize) copy.resize(frameSize);
            std::memcpy(copy.data(), image.pData, frameSize);
            handOver(image, copy.data(), slot);
        } catch (const CamfeedError&) {
            unlockAllAndStop(_fcContext);
            return 1;
        }
    }
    unlockAllAndStop(_fcContext);
    return 0;
}

void FlyCapCamera::stopAcquisition()
{
    FC_TRACE("stopAcquisition(); (_nPortIdx = " << _nPortIdx << ")");
    if (_bAcquiring == 0) FC_RAISE("camera not acquiring");
    win::InterlockedExchange(&_bAcquiring, 0);
    win::WaitForSingleObject(_hAcquisitionThread, win::INFINITE);
    win::CloseHandle(_hAcquisitionThread);
    _hAcquisitionThread = nullptr;
    imagesBuffer().reset();
    if (imagesBuffer().isImageCaptured()) imagesBuffer().releaseImage();
}

bool FlyCapCamera::isAcquisitionStarted() const
{
    FC_TRACE("isAcquisitionStarted()");
    return _bAcquiring != 0;
}

// ---------------------------------------------------------------------------
// Conventions: init check, checked SDK calls, registers.

void FlyCapCamera::checkInitialized() const
{
    if (!_bInitialized) FC_RAISE(kNotInitialized);
}

void FlyCapCamera::postCameraRemoval() const
{
    if (!isVideoServerAllocated()) return;
    auto* server = dynamic_cast<FlyCapVideoServer*>(&videoServer());
    if (server && server->getHWnd())
        win::PostMessage(server->getHWnd(), kCameraRemovedMsg, 0,
                         static_cast<win::LPARAM>(_nSerialNumber));
}

void FlyCapCamera::checkedCall(const std::function<FlyCaptureError()>& call, const char* callText,
                               int attempts, bool lost) const
{
    for (int attempt = 1;; ++attempt) {
        const FlyCaptureError e = call();
        if (e == FLYCAPTURE_OK) return;
        std::ostringstream message;
        message << "cam guid #0x" << getUniqueId().to_string() << "; " << callText << ": "
                << flycaptureErrorToString(e);
        if (attempt < attempts) {
            LOG4CPLUS_ERROR(g_CamfeedLogger, message.str());
            continue;
        }
        if (lost) postCameraRemoval();
        raise(__LINE__, message.str());
    }
}

void FlyCapCamera::readRegister(unsigned long nAddress, unsigned long& nValue) const
{
    FC_TRACE("readRegister(nAddress=0x" << hex(nAddress) << ", nValue=...)");
    for (int attempt = 1;; ++attempt) {
        std::uint32_t v = 0;
        const FlyCaptureError e = flycaptureGetCameraRegister(
            _fcContext, static_cast<std::uint32_t>(nAddress & 0xFFFF), &v);
        if (e == FLYCAPTURE_OK) {
            nValue = v;
            return;
        }
        const std::string message = "Error in FlyCapCamera::readRegister(0x" + hex(nAddress) +
                                    "): " + flycaptureErrorToString(e);
        if (attempt == 2) raise(__LINE__, message);
        LOG4CPLUS_ERROR(g_CamfeedLogger, message);
    }
}

void FlyCapCamera::writeRegister(unsigned long nAddress, unsigned long nValue)
{
    FC_TRACE("writeRegister(nAddress=0x" << hex(nAddress) << ", nValue=0x" << hex(nValue) << ")");
    for (int attempt = 1;; ++attempt) {
        const FlyCaptureError e =
            flycaptureSetCameraRegister(_fcContext, static_cast<std::uint32_t>(nAddress & 0xFFFF),
                                        static_cast<std::uint32_t>(nValue));
        if (e == FLYCAPTURE_OK) return;
        const std::string message = "Error in FlyCapCamera::writeRegister(0x" + hex(nAddress) +
                                    ", 0x" + hex(nValue) + "): " + flycaptureErrorToString(e);
        if (attempt == 2) raise(__LINE__, message);
        LOG4CPLUS_ERROR(g_CamfeedLogger, message);
    }
}

// ---------------------------------------------------------------------------
// Hidden window.

void FlyCapCamera::createWindow()
{
    FC_TRACE("createWindow()");
    camfeed_detail::registerWindowClass(kWndClass, &FlyCapCamera::WindowProc,
                                        CAMFEED_SOURCE, __LINE__);
    win::HWND hWnd = win::CreateWindowEx(0, kWndClass, "", win::WS_POPUP | win::WS_DISABLED, 0, 0,
                                         0, 0, nullptr, nullptr);
    if (!hWnd) FC_RAISE(win::FormatMessage(win::GetLastError()));
    _hCamWnd = hWnd;
    win::SetLastError(0);
    win::SetWindowLongPtr(_hCamWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    const win::DWORD err = win::GetLastError();
    if (err != 0) {
        win::DestroyWindow(_hCamWnd);
        _hCamWnd = nullptr;
        FC_RAISE(win::FormatMessage(err));
    }
}

void FlyCapCamera::destroyWindow()
{
    FC_TRACE("destroyWindow()");
    win::DestroyWindow(_hCamWnd);
    win::UnregisterClass(kWndClass, nullptr);
    _hCamWnd = nullptr;
}

win::LRESULT FlyCapCamera::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                      win::LPARAM lParam)
{
    auto* camera = reinterpret_cast<FlyCapCamera*>(win::GetWindowLongPtr(hWnd, win::GWL_USERDATA));
    if (!camera || message != kNewImageMsg)
        return win::DefWindowProc(hWnd, message, wParam, lParam);
    if (camera->isInitialized() && camera->_bAcquiring != 0 && camera->getImageCB()) {
        win::MSG queued;
        while (win::PeekMessage(&queued, hWnd, kNewImageMsg, kNewImageMsg, win::PM_REMOVE)) {
        }
        camera->getImageCB()->imageCB();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Identity.

void FlyCapCamera::setPortIdx(unsigned short nPortIdx)
{
    FC_TRACE("setPortIdx(nPortIdx=" << nPortIdx << ")");
    _nPortIdx = nPortIdx;
}

unsigned short FlyCapCamera::getPortIdx() const
{
    FC_TRACE("getPortIdx()");
    return _nPortIdx;
}

bool FlyCapCamera::isInitialized() const
{
    FC_TRACE("isInitialized()");
    return _bInitialized;
}

bool FlyCapCamera::testCommunication() const
{
    FC_TRACE("testCommunication()");
    checkInitialized();
    std::uint32_t value = 0;
    return flycaptureGetCameraRegister(_fcContext, 0, &value) == FLYCAPTURE_OK;
}

su::CamGUID FlyCapCamera::getUniqueId() const
{
    FC_TRACE("getUniqueId()");
    return su::CamGUID(_nSerialNumber, 0);
}

std::string FlyCapCamera::getOwningBusId() const
{
    FC_TRACE("getOwningBusId()");
    return std::to_string(_nBusNum);
}

std::string FlyCapCamera::getVendorName() const
{
    FC_TRACE("getVendorName()");
    return _sVendorName;
}

std::string FlyCapCamera::getModelName() const
{
    FC_TRACE("getModelName()");
    return _sModelName;
}

CameraModel FlyCapCamera::getModel() const
{
    FC_TRACE("getModel()");
    const std::string name = getModelName();
    if (name == "Grasshopper GRAS-50S5M") return static_cast<CameraModel>(6);
    if (name == "Grasshopper GRAS-20S4M") return static_cast<CameraModel>(5);
    if (name == "Flea2 FL2G-50S5M") return static_cast<CameraModel>(9);
    return cm_unknown;
}

bool FlyCapCamera::getCameraExtendedVersionInfo(std::string& info) const
{
    FC_TRACE("getCameraExtendedVersionInfo(info=...)");
    checkInitialized();
    unsigned long v = 0;
    readRegister(kExtendedVersionReg, v);
    std::ostringstream text;
    text << ((v >> 24) & 0xFF) << '.' << ((v >> 16) & 0xFF) << '.' << ((v >> 12) & 0xF) << '.'
         << (v & 0xFFF);
    info = text.str();
    return true;
}

void* FlyCapCamera::getFlyCaptureContext() const
{
    return _fcContext;
}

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

// ---------------------------------------------------------------------------
// Triggers.

void FlyCapCamera::updateTriggerInfo()
{
    FC_TRACE("updateTriggerInfo()");
    unsigned long inq = 0;
    readRegister(kTriggerInquiryReg, inq);
    _bTriggerPresent = (inq & 0x80000000u) != 0;
    _bTriggerReadable = (inq & 0x08000000u) != 0;
    _bTriggerOnOffSettable = (inq & 0x04000000u) != 0;
    _bTriggerPolarityCapable = (inq & 0x02000000u) != 0;
    _bTriggerModeSupported[0] = _bTriggerModeSupported[1] = false;
    _bTriggerModeSupported[1] = (inq & 0x00004000u) != 0;
    _bTriggerModeSupported[0] = (inq & 0x00008000u) != 0;
    if (!(_bTriggerPresent && _bTriggerReadable)) {
        _bTriggerOn = false;
        return;
    }
    unsigned long v = 0;
    readRegister(kTriggerModeReg, v);
    _nTriggerSource = static_cast<std::uint32_t>((v >> 21) & 0x7);
    _bTriggerOn = (v & 0x02000000u) != 0;
    _bTriggerHighActive = (v & 0x01000000u) ? 1 : 0;
    switch ((v >> 16) & 0xF) {
        case 0:
            _triggerMode = camtm_exposureTimed;
            break;
        case 1:
            _triggerMode = camtm_triggerWidth;
            break;
        default:
            FC_RAISE("support for default trigger mode of this camera is not implemented yet");
    }
}

void FlyCapCamera::turnOnTrigger(bool bOn)
{
    FC_TRACE("turnOnTrigger(bOn=" << boolText(bOn) << ")");
    checkInitialized();
    if (_bAcquiring != 0) FC_RAISE(kAcquiring);
    if (bOn == _bTriggerOn) return;
    if (!_bTriggerPresent) FC_RAISE("trigger feature is not supported by this camera");
    if (!_bTriggerReadable) FC_RAISE("trigger params are not readable on this camera");
    if (!_bTriggerOnOffSettable) FC_RAISE("trigger cannot be turned on/off on this camera");
    unsigned long v = 0;
    readRegister(kTriggerModeReg, v);
    writeRegister(kTriggerModeReg, bOn ? (v | 0x02000000u) : (v & ~0x02000000ul));
    _bTriggerOn = bOn;
    // The shutter range follows the trigger: keep the shutter within it.
    readShutterRange();
    clampShutter();
    updateMapShutterRawToReal();
}

bool FlyCapCamera::isTriggerTurnedOn() const
{
    FC_TRACE("isTriggerTurnedOn()");
    return _bTriggerOn;
}

void FlyCapCamera::setTriggerMode(CameraTriggerMode mode)
{
    FC_TRACE("setTriggerMode(mode=" << static_cast<int>(mode) << ")");
    checkInitialized();
    if (mode == _triggerMode) return;
    if (!_bTriggerPresent) FC_RAISE(kNoTrigger);
    if (!_bTriggerReadable) FC_RAISE(kTriggerUnreadable);
    if (!isTriggerModeSupported(mode))
        FC_RAISE("requested trigger mode (" << static_cast<int>(mode)
                                            << ") is not supported by the camera");
    unsigned long v = 0;
    readRegister(kTriggerModeReg, v);
    v = (v & ~0x000F0000ul) | (static_cast<unsigned long>(mode) & 0xF) << 16;
    writeRegister(kTriggerModeReg, v);
    _triggerMode = mode;
}

bool FlyCapCamera::isTriggerModeSupported(CameraTriggerMode mode)
{
    FC_TRACE("isTriggerModeSupported(mode=" << static_cast<int>(mode) << ")");
    checkInitialized();
    const int m = static_cast<int>(mode);
    return (m == 0 || m == 1) && _bTriggerModeSupported[m];
}

CameraTriggerMode FlyCapCamera::getTriggerMode()
{
    FC_TRACE("getTriggerMode()");
    checkInitialized();
    if (!_bTriggerPresent) FC_RAISE(kNoTrigger);
    if (!_bTriggerReadable) FC_RAISE(kTriggerUnreadable);
    return _triggerMode;
}

bool FlyCapCamera::getPolarity() const
{
    FC_TRACE("getPolarity()");
    checkInitialized();
    if (!_bTriggerPresent) FC_RAISE(kNoTrigger);
    if (!_bTriggerReadable) FC_RAISE(kTriggerUnreadable);
    return _bTriggerHighActive != 0;
}

void FlyCapCamera::setPolarity(bool bHighActive)
{
    FC_TRACE("setPolarity(bHighActive=" << boolText(bHighActive) << ")");
    checkInitialized();
    if (bHighActive == (_bTriggerHighActive == 1)) return;
    if (!_bTriggerPresent) FC_RAISE(kNoTrigger);
    if (!_bTriggerReadable) FC_RAISE(kTriggerUnreadable);
    if (!_bTriggerPolarityCapable) FC_RAISE("trigger polarity cannot be changed");
    unsigned long v = 0;
    readRegister(kTriggerModeReg, v);
    writeRegister(kTriggerModeReg, bHighActive ? (v | 0x01000000u) : (v & ~0x01000000ul));
    _bTriggerHighActive = bHighActive ? 1 : 0;
}

void FlyCapCamera::forceTriggerPolarityOnRisingEdge()
{
    FC_TRACE("forceTriggerPolarityOnRisingEdge()");
    if (!_bTriggerPresent) FC_RAISE("trigger feature is not supported by this camera");
    if (!_bTriggerReadable) FC_RAISE("trigger params are not readable on this camera");
    if (!_bTriggerOnOffSettable) FC_RAISE("trigger cannot be turned on/off on this camera");
    unsigned long v = 0;
    readRegister(kTriggerModeReg, v);
    const unsigned long lowOn = (v & ~0x01000000ul) | 0x02000000u;
    const unsigned long highOn = lowOn | 0x01000000u;
    const unsigned long highOff = highOn & ~0x02000000ul;
    writeRegister(kTriggerModeReg, lowOn);
    writeRegister(kTriggerModeReg, highOn);
    writeRegister(kTriggerModeReg, highOff);
}

bool FlyCapCamera::isSoftwareTriggerSupported()
{
    FC_TRACE("isSoftwareTriggerSupported()");
    unsigned long inq = 0;
    readRegister(kTriggerInquiryReg, inq);
    return (inq & 0x00010000u) != 0;
}

void FlyCapCamera::softwareTrigger()
{
    FC_TRACE("softwareTrigger()");
    checkInitialized();
    if (!isSoftwareTriggerSupported()) FC_RAISE("software trigger is not supported");
    const FlyCaptureError e = flycaptureSetCameraRegister(_fcContext, 0x102C, 0x80000000u);
    if (e != FLYCAPTURE_OK) FC_RAISE(flycaptureErrorToString(e));
}

void FlyCapCamera::softwareTriggerBroadcast()
{
    FC_TRACE("softwareTriggerBroadcast()");
    checkInitialized();
    if (!isSoftwareTriggerSupported()) FC_RAISE("software trigger broadcast is not supported");
    const FlyCaptureError e = flycaptureSetCameraRegisterBroadcast(_fcContext, 0x102C, 0x80000000u);
    if (e != FLYCAPTURE_OK) FC_RAISE(flycaptureErrorToString(e));
}

bool FlyCapCamera::isTriggerReadyFeatureSupported()
{
    FC_TRACE("isTriggerReadyFeatureSupported()");
    return true;
}

bool FlyCapCamera::isTriggerReady()
{
    FC_TRACE("isTriggerReady()");
    checkInitialized();
    unsigned long v = 0;
    readRegister(kSoftwareTriggerReg, v);
    return v == 0x80000001u;
}

bool FlyCapCamera::isTrigStatusChangeAllowedDuringAcq() const
{
    FC_TRACE("isTrigStatusChangeAllowedDuringAcq()");
    return false;
}

// ---------------------------------------------------------------------------
// Strobe outputs.

unsigned long FlyCapCamera::getNbStrobeOutputPorts() const
{
    FC_TRACE("getNbStrobeOutputPorts()");
    return _strobeOutputPortIds.size();
}

unsigned long FlyCapCamera::getStrobeOutputPortId(unsigned long index) const
{
    FC_TRACE("getStrobeOutputPortId(index=" << index << ")");
    if (index >= _strobeOutputPortIds.size())
        FC_RAISE("FlyCapCamera::getStrobeOutputPortId(" << index << "): invalid idx");
    return *std::next(_strobeOutputPortIds.begin(), static_cast<long>(index));
}

bool FlyCapCamera::isStrobeOutputPortIdValid(unsigned long gpioId) const
{
    FC_TRACE("isStrobeOutputPortIdValid(gpioId=" << gpioId << ")");
    return std::find(_strobeOutputPortIds.begin(), _strobeOutputPortIds.end(), gpioId) !=
           _strobeOutputPortIds.end();
}

bool FlyCapCamera::isStrobeOutputFeatureSupported(unsigned long gpioId) const
{
    FC_TRACE("isStrobeOutputFeatureSupported(gpioId=" << gpioId << ")");
    if (!isStrobeOutputPortIdValid(gpioId))
        FC_RAISE(
            gpioId << " is an invalid gpioId (does not exist or not configured in output mode");
    std::optional<bool>& support = _mapStrobeSupport[static_cast<std::uint32_t>(gpioId)];
    if (!support) {
        // The inquiry answers for an output only; the direction is put back.
        unsigned long dir = 0;
        readRegister(kGpioDirectionReg, dir);
        const_cast<FlyCapCamera*>(this)->writeRegister(kGpioDirectionReg,
                                                       dir | (0x80000000ul >> gpioId));
        unsigned long inq = 0;
        readRegister(_nStrobeCsrBase + 0x100 + 4 * gpioId, inq);
        const_cast<FlyCapCamera*>(this)->writeRegister(kGpioDirectionReg, dir);
        support = (inq & 0x8C000000u) == 0x8C000000u;
    }
    return *support;
}

void FlyCapCamera::checkStrobeSupported(unsigned long gpioId) const
{
    if (!isStrobeOutputFeatureSupported(gpioId))
        FC_RAISE("strobe output not supported by the camera on gpioId #" << gpioId);
}

unsigned long FlyCapCamera::strobeControlAddress(unsigned long gpioId) const
{
    return _nStrobeCsrBase + 0x200 + 4 * gpioId;
}

bool FlyCapCamera::isStrobeOutputEnabled(unsigned long gpioId) const
{
    FC_TRACE("isStrobeOutputEnabled(gpioId=" << gpioId << ")");
    checkStrobeSupported(gpioId);
    unsigned long dir = 0;
    readRegister(kGpioDirectionReg, dir);
    if (!(dir & (0x80000000ul >> gpioId))) return false;
    unsigned long v = 0;
    readRegister(strobeControlAddress(gpioId), v);
    return (v & 0x02000000u) != 0;
}

void FlyCapCamera::enableStrobeOutput(unsigned long gpioId, bool bEnable)
{
    FC_TRACE("enableStrobeOutput(gpioId=" << gpioId << ", bEnable=" << boolText(bEnable) << ")");
    checkStrobeSupported(gpioId);
    makeOutput(gpioId);
    unsigned long v = 0;
    readRegister(strobeControlAddress(gpioId), v);
    writeRegister(strobeControlAddress(gpioId), bEnable ? (v | 0x02000000u) : (v & ~0x02000000ul));
}

void FlyCapCamera::enableStrobeOutput(unsigned long gpioId, bool bEnable, bool bHighActive,
                                      unsigned long delay, unsigned long duration)
{
    FC_TRACE("enableStrobeOutput(gpioId=" << gpioId << ", bEnable=" << boolText(bEnable)
                                          << ", bHighActive=" << boolText(bHighActive) << ", delay="
                                          << delay << ", duration=" << duration << ")");
    checkStrobeSupported(gpioId);
    makeOutput(gpioId);
    if (!bEnable) {
        writeRegister(strobeControlAddress(gpioId), 0x80000000u);
        return;
    }
    const unsigned long rawDelay = strobeCode(delay);
    const unsigned long rawDuration = strobeCode(duration);
    writeRegister(strobeControlAddress(gpioId),
                  0x82000000u | (bHighActive ? 0x01000000u : 0u) | rawDelay << 12 | rawDuration);
    _mapStrobeDuration[static_cast<std::uint32_t>(gpioId)] = duration;
    _mapStrobeDelay[static_cast<std::uint32_t>(gpioId)] = delay;
}

void FlyCapCamera::setStrobeOutputPolarity(unsigned long gpioId, bool bHighActive)
{
    FC_TRACE("setStrobeOutputPolarity(gpioId=" << gpioId
                                               << ", bHighActive=" << boolText(bHighActive) << ")");
    checkStrobeSupported(gpioId);
    unsigned long v = 0;
    readRegister(strobeControlAddress(gpioId), v);
    writeRegister(strobeControlAddress(gpioId),
                  bHighActive ? (v | 0x01000000u) : (v & ~0x01000000ul));
}

bool FlyCapCamera::getStrobeOutputPolarity(unsigned long gpioId)
{
    FC_TRACE("getStrobeOutputPolarity(gpioId=" << gpioId << ")");
    checkStrobeSupported(gpioId);
    unsigned long v = 0;
    readRegister(strobeControlAddress(gpioId), v);
    return (v & 0x01000000u) != 0;
}

void FlyCapCamera::setStrobeOutputDelay(unsigned long gpioId, unsigned long us)
{
    FC_TRACE("setStrobeOutputDelay(gpioId=" << gpioId << ", us=" << us << ")");
    checkStrobeSupported(gpioId);
    makeOutput(gpioId);
    const unsigned long code = strobeCode(us);
    unsigned long v = 0;
    readRegister(strobeControlAddress(gpioId), v);
    writeRegister(strobeControlAddress(gpioId), (v & ~0x00FFF000ul) | code << 12);
    _mapStrobeDelay[static_cast<std::uint32_t>(gpioId)] = us;
}

unsigned long FlyCapCamera::getStrobeOutputDelay(unsigned long gpioId) const
{
    FC_TRACE("getStrobeOutputDelay(gpioId=" << gpioId << ")");
    checkStrobeSupported(gpioId);
    std::optional<unsigned long>& cached = _mapStrobeDelay[static_cast<std::uint32_t>(gpioId)];
    if (!cached) {
        const_cast<FlyCapCamera*>(this)->makeOutput(gpioId);
        unsigned long v = 0;
        readRegister(strobeControlAddress(gpioId), v);
        cached = getDurationFromRaw((v >> 12) & 0xFFF);
    }
    return *cached;
}

void FlyCapCamera::setStrobeOutputDuration(unsigned long gpioId, unsigned long us)
{
    FC_TRACE("setStrobeOutputDuration(gpioId=" << gpioId << ", us=" << us << ")");
    checkStrobeSupported(gpioId);
    makeOutput(gpioId);
    const unsigned long code = strobeCode(us);
    unsigned long v = 0;
    readRegister(strobeControlAddress(gpioId), v);
    writeRegister(strobeControlAddress(gpioId), (v & ~0xFFFul) | code);
    _mapStrobeDuration[static_cast<std::uint32_t>(gpioId)] = us;
}

unsigned long FlyCapCamera::getStrobeOutputDuration(unsigned long gpioId) const
{
    FC_TRACE("getStrobeOutputDuration(gpioId=" << gpioId << ")");
    checkStrobeSupported(gpioId);
    std::optional<unsigned long>& cached = _mapStrobeDuration[static_cast<std::uint32_t>(gpioId)];
    if (!cached) {
        const_cast<FlyCapCamera*>(this)->makeOutput(gpioId);
        unsigned long v = 0;
        readRegister(strobeControlAddress(gpioId), v);
        cached = getDurationFromRaw(v & 0xFFF);
    }
    return *cached;
}

void FlyCapCamera::makeOutput(unsigned long gpioId)
{
    unsigned long dir = 0;
    readRegister(kGpioDirectionReg, dir);
    writeRegister(kGpioDirectionReg, dir | (0x80000000ul >> gpioId));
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
