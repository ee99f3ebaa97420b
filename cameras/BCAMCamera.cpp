/*
 * Drives an IEEE 1394 camera through the Bcam API and delivers its images. Settings go straight to
 * API properties, with most failures turned into CamfeedError; geometry and color coding depend on
 * the current format 7 mode. startAcquisition queues buffers and releases a thread, which matches
 * each finished grab with the oldest buffer, queues a new one, stores the image with its dates and
 * counters, and notifies a window or an event. stopAcquisition wakes and joins that thread before
 * it frees what they share. init has to run before the default gain, the shutter offset or smart
 * features are used.
 */
#include "cameras/BCAMCamera.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <iomanip>
#include <sstream>

#include "cameras/CamfeedError.h"
#include "cameras/ImagesBuffer.h"
#include "cameras/SmartFeaturesManager.h"
#include "cameras/WindowClass.h"
#include "platform/bcam/Bcam.h"
#include "platform/pixops/IImage.h"
#include "platform/win/LastError.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace {

#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "BCAMCamera"
constexpr char kBcamCameraWndClass[] = "BCAMCameraWndClass";
constexpr std::uint16_t kBcamAddressHigh = 0xFFFF;
// Low part of a bus address. With kBcamAddressHigh in front it forms the 48-bit address
// 0xFFFFF0F00000, where the camera's command registers begin.
constexpr unsigned long kBcamCommandBase = 0xF0F00000;
// In seconds: 2e-5 is the 20 microseconds named in the error message of setShutterTimeBase.
constexpr float kBcamA102fTimeBase = 2e-5f;
constexpr int kBcamGrabDone = 21;
// The class's own notification code: stopAcquisition posts it and acquire ends on it, so it must
// differ from the codes the API reports for its own events.
constexpr int kBcamStopCode = -2;
constexpr CameraModel kBcamModelA102f = static_cast<CameraModel>(1);
constexpr CameraModel kBcamModelA312f = static_cast<CameraModel>(2);
constexpr char kBcamNotInitialized[] = "cannot invoke this method  if camera is not initialized";
constexpr char kBcamNoIpd[] =
    "interPacketDelay feature not supported by this driver or by this camera";

// Being noreturn, it can end a function that has a return type, as in getPixelFormat, without a
// dummy return after it.
[[noreturn]] void bcamCameraRaise(int line, const std::string& message)
{
    throw CamfeedError(line, CAMFEED_SOURCE, message, &g_CamfeedLogger, 40000);
}

// Runs the API calls of an operation: an API failure becomes "error calling
// BCAMCamera::<operation>: <description>"; the operation's own errors pass.
template <class F>
auto bcamWrapped(int line, const char* operation, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const Bcam::BcamException& e) {
        bcamCameraRaise(
            line, std::string("error calling BCAMCamera::") + operation + ": " + e.Description());
    }
}

// Variadic because the preprocessor would split a body such as "int f = 0, m = 0" at its commas.
// The body becomes a lambda, so a return inside it leaves the lambda alone, and __LINE__ is that
// of the calling method.
#define BCAM_WRAPPED(operation, ...) bcamWrapped(__LINE__, operation, [&]() __VA_ARGS__)

// iv_unchecked falls into the default: an image without a checksum is logged as "?".
const char* bcamValidityText(ImageValidity v)
{
    switch (v) {
        case iv_valid:
            return "ok";
        case iv_invalid:
            return "ko";
        default:
            return "?";
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle.

BCAMCamera::BCAMCamera(Bcam::CBcamExtension* pBcam) : _pBcam(pBcam)
{
    // The camera owns pBcam from the moment of the call. A constructor that throws gets no
    // destructor call, so the object has to be deleted here.
    try {
        createWindow();
    } catch (...) {
        delete _pBcam;
        throw;
    }
}

BCAMCamera::~BCAMCamera()
{
    // The window goes first, so that no image callback starts on a half-destroyed camera. The
    // thread uses _pBcam and the buffers, so it is stopped before the API is closed and both are
    // deleted. No exception may leave a destructor, hence the empty catch.
    destroyWindow();
    if (_bAcquiring != 0) {
        try {
            stopAcquisition();
        } catch (const Error&) {
        }
    }
    try {
        _pBcam->Close();
    } catch (const Bcam::BcamException& e) {
        LOG4CPLUS_ERROR(g_CamfeedLogger,
                        "Erreur dans le destructeur de BCAMCamera: " << e.Description());
    }
    freeBuffers();
    delete _pBcam;
}

// The order matters: the reset would wipe settings made before it, and the color coding, size and
// packet methods need the format 7 chosen here.
void BCAMCamera::init()
{
    writeRegister(kBcamCommandBase, 0x80000000);  // IIDC reset to the factory state
    _bInitialized = true;
    // Read right after the reset, while the camera still holds its factory gain; getDefaultGain
    // returns this copy later, whatever setGain has done since.
    _nDefaultGain = static_cast<std::int32_t>(getGain(gs_default));
    setVideoFormat(7);
    // The mode is written while the trigger is on. The trigger is then switched off, so init ends
    // with it off and the timed exposure already chosen for a later turnOnTrigger(true).
    turnOnTrigger(true);
    setTriggerMode(camtm_exposureTimed);
    turnOnTrigger(false);
    computeShutterOffset();
}

// The value read is thrown away: that the read succeeds is the answer. A failure is logged and
// reported as false, not thrown.
bool BCAMCamera::testCommunication() const
{
    try {
        _pBcam->ReadRegister(kBcamAddressHigh, kBcamCommandBase);
        return true;
    } catch (const Bcam::BcamException& e) {
        LOG4CPLUS_ERROR(g_CamfeedLogger,
                        "Error caught in BCAMCamera::testCommunication: " << e.Description());
        return false;
    }
}

bool BCAMCamera::getCameraExtendedVersionInfo(std::string& text) const
{
    text = _pBcam->Info.CameraFirmwareVersion();
    return true;
}

// The 16 characters after the first "#" of the device path, zero-padded in
// front, read as 8 hexadecimal pairs b0..b7: nHigh = b4 b3 b2 b1, nLow =
// b7 b6 b5 b0 (most significant first).
su::CamGUID BCAMCamera::getUniqueId() const
{
    const std::string path = _pBcam->Info.DeviceName();
    const auto hash = path.find('#');
    std::string s = hash == std::string::npos ? path : path.substr(hash + 1);
    // A short name is filled up so that the eight substr calls below stay inside the string:
    // "1234" becomes twelve zeros followed by 1234.
    if (s.size() < 16) s.insert(0, 16 - s.size(), '0');
    std::uint32_t b[8];
    for (int i = 0; i < 8; ++i) {
        // For "0123456789ABCDEF" the bytes are b0 = 01, b1 = 23 up to b7 = EF, which gives high =
        // 0x89674523 and low = 0xEFCDAB01. A pair that cannot be parsed leaves 0 and does not stop
        // the conversion.
        std::istringstream pair(s.substr(2 * static_cast<std::size_t>(i), 2));
        unsigned int v = 0;
        pair >> std::hex >> v;
        b[i] = v & 0xFF;
    }
    const std::uint32_t high = b[4] << 24 | b[3] << 16 | b[2] << 8 | b[1];
    const std::uint32_t low = b[7] << 24 | b[6] << 16 | b[5] << 8 | b[0];
    return su::CamGUID(low, high);
}

std::string BCAMCamera::getVendorName() const
{
    return BCAM_WRAPPED("getVendorName", { return _pBcam->Info.VendorName(); });
}

std::string BCAMCamera::getModelName() const
{
    return BCAM_WRAPPED("getModelName", { return _pBcam->Info.ModelName(); });
}

CameraModel BCAMCamera::getModel() const
{
    // The name must match exactly; a longer name that starts with A102f is unknown. The result
    // decides on the fixed shutter time base and the shutter offset.
    const std::string name = getModelName();
    if (name == "A102f") return kBcamModelA102f;
    if (name == "A312f") return kBcamModelA312f;
    return cm_unknown;
}

// ---------------------------------------------------------------------------
// Pixel format and video configuration.

bool BCAMCamera::isPixelFormatSupported(IEEECameraPixelFormat format) const
{
    if (format != pf_yMono && format != pf_yMono16)
        bcamCameraRaise(__LINE__, "invalid pixel format");
    // Mono pixels of 8 bits are color code 0, those of 16 bits code 5. Color codes exist per
    // format 7 mode, so the question raises an error while the camera is in another format.
    return isColorCodeSupported(format == pf_yMono ? 0 : 5);
}

void BCAMCamera::setPixelFormat(IEEECameraPixelFormat format)
{
    if (format != pf_yMono && format != pf_yMono16)
        bcamCameraRaise(__LINE__, "invalid pixel format");
    setColorCode(format == pf_yMono ? 0 : 5);
}

IEEECameraPixelFormat BCAMCamera::getPixelFormat() const
{
    // The reverse of setPixelFormat. A camera left in some other color coding raises an error
    // here, since it has no counterpart among the two formats handled.
    const unsigned long code = getColorCode();
    if (code == 0) return pf_yMono;
    if (code == 5) return pf_yMono16;
    bcamCameraRaise(__LINE__, "invalid color code");
}

bool BCAMCamera::isVideoFormatSupported(unsigned long format) const
{
    // The -1 leaves mode and rate open, so the question is about the format alone.
    // isVideoModeSupported leaves just the rate open in the same way.
    return BCAM_WRAPPED("isVideoFormatSupported",
                        { return _pBcam->IsVideoModeSupported(static_cast<int>(format), -1, -1); });
}

bool BCAMCamera::isVideoModeSupported(unsigned long format, unsigned long mode) const
{
    return BCAM_WRAPPED("isVideoModeSupported", {
        return _pBcam->IsVideoModeSupported(static_cast<int>(format), static_cast<int>(mode), -1);
    });
}

bool BCAMCamera::isVideoCfgSupported(unsigned long format, unsigned long mode,
                                     unsigned long rate) const
{
    return BCAM_WRAPPED("isVideoCfgSupported", {
        return _pBcam->IsVideoModeSupported(static_cast<int>(format), static_cast<int>(mode),
                                            static_cast<int>(rate));
    });
}

unsigned long BCAMCamera::getVideoFormat() const
{
    // The cast through uint32_t keeps a negative index within 32 bits: -1 becomes 4294967295 even
    // where unsigned long has 64 bits.
    return BCAM_WRAPPED("getVideoFormat", {
        int f = 0, m = 0, r = 0;
        _pBcam->GetVideoMode(f, m, r);
        return static_cast<unsigned long>(static_cast<std::uint32_t>(f));
    });
}

unsigned long BCAMCamera::getVideoMode() const
{
    return BCAM_WRAPPED("getVideoMode", {
        int f = 0, m = 0, r = 0;
        _pBcam->GetVideoMode(f, m, r);
        return static_cast<unsigned long>(static_cast<std::uint32_t>(m));
    });
}

unsigned long BCAMCamera::getFrameRateIdx() const
{
    return BCAM_WRAPPED("getFrameRateIdx", {
        int f = 0, m = 0, r = 0;
        _pBcam->GetVideoMode(f, m, r);
        return static_cast<unsigned long>(static_cast<std::uint32_t>(r));
    });
}

// Takes the lowest supported mode and, in a fixed format, the lowest rate that goes with it.
// Format 7 has no rate index, hence the -1. If none of the modes 0 to 5 is accepted, the
// configuration stays as it was.
void BCAMCamera::setVideoFormat(unsigned long format)
{
    BCAM_WRAPPED("setVideoFormat", {
        const int f = static_cast<int>(format);
        if (!_pBcam->IsVideoModeSupported(f, -1, -1))
            bcamCameraRaise(__LINE__, "video format not supported");
        for (int mode = 0; mode <= 5; ++mode) {
            if (f == 7) {
                if (_pBcam->IsVideoModeSupported(7, mode, -1)) {
                    _pBcam->SetVideoMode(7, mode, -1);
                    return;
                }
                continue;
            }
            for (int rate = 0; rate <= 5; ++rate)
                if (_pBcam->IsVideoModeSupported(f, mode, rate)) {
                    _pBcam->SetVideoMode(f, mode, rate);
                    return;
                }
        }
    });
}

// Keeps the format and takes the lowest rate from 0 to 5 that the camera supports with the new
// mode, so the rate may change too. If none fits, nothing is written and no error is raised.
void BCAMCamera::setVideoMode(unsigned long mode)
{
    BCAM_WRAPPED("setVideoMode", {
        int f = 0, m = 0, r = 0;
        _pBcam->GetVideoMode(f, m, r);
        for (int rate = 0; rate <= 5; ++rate)
            if (_pBcam->IsVideoModeSupported(f, static_cast<int>(mode), rate)) {
                _pBcam->SetVideoMode(f, static_cast<int>(mode), rate);
                return;
            }
    });
}

// Keeps format and mode. Unlike setVideoMode, it raises an error when the combination is not
// supported.
void BCAMCamera::setFrameRate(unsigned long rate)
{
    BCAM_WRAPPED("setFrameRate", {
        int f = 0, m = 0, r = 0;
        _pBcam->GetVideoMode(f, m, r);
        if (!_pBcam->IsVideoModeSupported(f, m, static_cast<int>(rate)))
            bcamCameraRaise(__LINE__, "video frame rate not supported");
        _pBcam->SetVideoMode(f, m, static_cast<int>(rate));
    });
}

void BCAMCamera::setVideoCfg(unsigned long format, unsigned long mode, unsigned long rate)
{
    BCAM_WRAPPED("setVideoCfg", {
        const int f = static_cast<int>(format), m = static_cast<int>(mode),
                  r = static_cast<int>(rate);
        if (!_pBcam->IsVideoModeSupported(f, m, r))
            bcamCameraRaise(__LINE__, "video cfg not supported");
        _pBcam->SetVideoMode(f, m, r);
    });
}

// Gives the index into FormatSeven and refuses other formats. The mode is asked of the camera at
// each call, so there is no copy to go stale. Callers run it inside BCAM_WRAPPED: its own error
// passes unchanged, and an API failure carries the caller's operation name.
int BCAMCamera::format7Mode() const
{
    int f = 0, m = 0, r = 0;
    _pBcam->GetVideoMode(f, m, r);
    if (f != 7) bcamCameraRaise(__LINE__, "camera must be in format7");
    return m;
}

bool BCAMCamera::isColorCodeSupported(unsigned long code) const
{
    return BCAM_WRAPPED("isColorCodeSupported", {
        return _pBcam->FormatSeven[format7Mode()].ColorCoding.IsSupported(static_cast<int>(code));
    });
}

unsigned long BCAMCamera::getColorCode() const
{
    return BCAM_WRAPPED("getColorCode", {
        return static_cast<unsigned long>(_pBcam->FormatSeven[format7Mode()].ColorCoding());
    });
}

void BCAMCamera::setColorCode(unsigned long code)
{
    BCAM_WRAPPED("setColorCode", {
        int f = 0, m = 0, r = 0;
        _pBcam->GetVideoMode(f, m, r);
        _pBcam->FormatSeven[m].ColorCoding = static_cast<int>(code);
    });
}

// ---------------------------------------------------------------------------
// Format-7 geometry and packets.

void BCAMCamera::setSize(int width, int height)
{
    BCAM_WRAPPED("setSize", {
        _pBcam->FormatSeven[format7Mode()].ImageSize = Bcam::CSize{width, height};
    });
}

void BCAMCamera::getSize(int& width, int& height) const
{
    // In format 7 this is the region set by setSize or setRoi. In a fixed format no region exists:
    // the three indices are turned into a resolution, and that into width and height.
    BCAM_WRAPPED("getSize", {
        int f = 0, m = 0, r = 0;
        _pBcam->GetVideoMode(f, m, r);
        if (f == 7) {
            const Bcam::CSize s = _pBcam->FormatSeven[m].ImageSize();
            width = static_cast<int>(s.cx);
            height = static_cast<int>(s.cy);
            return;
        }
        IEEECameraResolution resolution = res_none;
        IEEECameraPixelFormat pixelFormat = pf_none;
        IEEECameraFPS fps = fps_none;
        getFpsFromIdx(static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(m),
                      static_cast<std::uint32_t>(r), resolution, pixelFormat, fps);
        getImgSz(resolution, width, height);
    });
}

void BCAMCamera::getUnitSize(int& width, int& height) const
{
    BCAM_WRAPPED("getUnitSize", {
        const Bcam::CSize s = _pBcam->FormatSeven[format7Mode()].ImageSize.Inc();
        width = static_cast<int>(s.cx);
        height = static_cast<int>(s.cy);
    });
}

void BCAMCamera::getMaxSize(int& width, int& height) const
{
    BCAM_WRAPPED("getMaxSize", {
        const Bcam::CSize s = _pBcam->FormatSeven[format7Mode()].MaxSize();
        width = static_cast<int>(s.cx);
        height = static_cast<int>(s.cy);
    });
}

void BCAMCamera::setPos(int left, int top)
{
    BCAM_WRAPPED("setPos", {
        _pBcam->FormatSeven[format7Mode()].ImagePosition = Bcam::CPoint{left, top};
    });
}

void BCAMCamera::getPos(int& left, int& top) const
{
    BCAM_WRAPPED("getPos", {
        const Bcam::CPoint p = _pBcam->FormatSeven[format7Mode()].ImagePosition();
        left = static_cast<int>(p.x);
        top = static_cast<int>(p.y);
    });
}

void BCAMCamera::getUnitPos(int& left, int& top)
{
    // The API gives the step of a position as a size, hence cx for the left step and cy for the
    // top one.
    BCAM_WRAPPED("getUnitPos", {
        const Bcam::CSize s = _pBcam->FormatSeven[format7Mode()].ImagePosition.Inc();
        left = static_cast<int>(s.cx);
        top = static_cast<int>(s.cy);
    });
}

// Along each axis, a region moving towards the origin gets its position
// before its size, so that the camera never holds a region past its sensor.
void BCAMCamera::setRoi(int x, int y, int w, int h)
{
    BCAM_WRAPPED("setRoi", {
        auto f7 = _pBcam->FormatSeven[format7Mode()];
        const Bcam::CPoint p = f7.ImagePosition();
        const Bcam::CSize s = f7.ImageSize();
        const long px = p.x, py = p.y, sw = s.cx, sh = s.cy;
        if (x >= px && y >= py) {
            // On a sensor 1000 wide, going from x = 0, w = 1000 to x = 400, w = 600 must shrink
            // first: moving first would reach 400 + 1000 = 1400. An unchanged coordinate also
            // comes here, since the new size fits at the old position.
            f7.ImageSize = Bcam::CSize{w, h};
            f7.ImagePosition = Bcam::CPoint{x, y};
        } else if (x >= px) {
            // x grows while y shrinks: the width is set before the move, but the height keeps its
            // old value sh until the region has moved up. The next branch is the mirror case, with
            // the old width sw.
            f7.ImageSize = Bcam::CSize{w, sh};
            f7.ImagePosition = Bcam::CPoint{x, y};
            f7.ImageSize = Bcam::CSize{w, h};
        } else if (y >= py) {
            f7.ImageSize = Bcam::CSize{sw, h};
            f7.ImagePosition = Bcam::CPoint{x, y};
            f7.ImageSize = Bcam::CSize{w, h};
        } else {
            // The reverse of the first example: from x = 400, w = 600 to x = 0, w = 1000, setting
            // the size first would reach 1400.
            f7.ImagePosition = Bcam::CPoint{x, y};
            f7.ImageSize = Bcam::CSize{w, h};
        }
    });
}

void BCAMCamera::setNbBytesPerPacket(int bytes)
{
    BCAM_WRAPPED("setNbBytesPerPacket", {
        _pBcam->FormatSeven[format7Mode()].BytePerPacket = static_cast<unsigned long>(bytes);
    });
}

int BCAMCamera::getNbBytesPerPacket() const
{
    return BCAM_WRAPPED("getNbBytesPerPacket", {
        return static_cast<int>(_pBcam->FormatSeven[format7Mode()].BytePerPacket());
    });
}

int BCAMCamera::getUnitNbBytesPerPacket() const
{
    return BCAM_WRAPPED("getUnitNbBytesPerPacket", {
        return static_cast<int>(_pBcam->FormatSeven[format7Mode()].BytePerPacket.Inc());
    });
}

int BCAMCamera::getMinNbBytesPerPacket() const
{
    // The smallest packet is taken to be one step, the lowest nonzero multiple, so this equals
    // getUnitNbBytesPerPacket.
    return BCAM_WRAPPED("getMinNbBytesPerPacket", {
        return static_cast<int>(_pBcam->FormatSeven[format7Mode()].BytePerPacket.Inc());
    });
}

int BCAMCamera::getMaxNbBytesPerPacket() const
{
    return BCAM_WRAPPED("getMaxNbBytesPerPacket", {
        return static_cast<int>(_pBcam->FormatSeven[format7Mode()].BytePerPacket.Max());
    });
}

void BCAMCamera::setInterPacketDelay(int)
{
    if (!isInterPacketDelaySupported()) bcamCameraRaise(__LINE__, kBcamNoIpd);
}

int BCAMCamera::getInterPacketDelay() const
{
    if (!isInterPacketDelaySupported()) bcamCameraRaise(__LINE__, kBcamNoIpd);
    return 0;
}

int BCAMCamera::getUnitInterPacketDelay() const
{
    if (!isInterPacketDelaySupported()) bcamCameraRaise(__LINE__, kBcamNoIpd);
    return 0;
}

int BCAMCamera::getMinInterPacketDelay() const
{
    if (!isInterPacketDelaySupported()) bcamCameraRaise(__LINE__, kBcamNoIpd);
    return 0;
}

int BCAMCamera::getMaxInterPacketDelay() const
{
    if (!isInterPacketDelaySupported()) bcamCameraRaise(__LINE__, kBcamNoIpd);
    return 0;
}

// In format 7 the API's frame size (pixels and smart-feature room); in a
// fixed format the IIDC table's.
void BCAMCamera::getNbBytesPerFrame(unsigned long& nBytes, unsigned long& nOther) const
{
    // The leading :: in the last branch picks the free function that looks the size up in the
    // table; without it the name would resolve to this two-parameter member.
    BCAM_WRAPPED("getNbBytesPerFrame", {
        int f = 0, m = 0, r = 0;
        _pBcam->GetVideoMode(f, m, r);
        if (f == 7) {
            nOther = 0;
            nBytes = _pBcam->FormatSeven[m].BytePerFrame();
            return;
        }
        IEEECameraResolution resolution = res_none;
        IEEECameraPixelFormat pixelFormat = pf_none;
        IEEECameraFPS fps = fps_none;
        getFpsFromIdx(static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(m),
                      static_cast<std::uint32_t>(r), resolution, pixelFormat, fps);
        if (!::getNbBytesPerFrame(resolution, pixelFormat, nBytes))
            bcamCameraRaise(__LINE__, "error calling BCAMCamera::getNbBytesPerFrame");
    });
}

void BCAMCamera::readRegister(unsigned long address, unsigned long& value) const
{
    // The caller gives the low 32 bits of the address. The high part is fixed, so this method and
    // writeRegister reach one 4 GB window of the bus address space.
    BCAM_WRAPPED("readRegister", {
        value = _pBcam->ReadRegister(kBcamAddressHigh, static_cast<std::uint32_t>(address));
    });
}

void BCAMCamera::writeRegister(unsigned long address, unsigned long value)
{
    BCAM_WRAPPED("writeRegister", {
        _pBcam->WriteRegister(kBcamAddressHigh, static_cast<std::uint32_t>(address),
                              static_cast<std::uint32_t>(value));
    });
}

// ---------------------------------------------------------------------------
// Trigger, shutter, gain.

void BCAMCamera::turnOnTrigger(bool on)
{
    BCAM_WRAPPED("turnOnTrigger", { _pBcam->Trigger.OnOff = on; });
}

bool BCAMCamera::isTriggerTurnedOn() const
{
    return BCAM_WRAPPED("isTriggerTurnedOn", { return _pBcam->Trigger.OnOff(); });
}

void BCAMCamera::setTriggerMode(CameraTriggerMode mode)
{
    // Other modes are ignored without an error; ask isTriggerModeSupported first, which answers
    // false for them.
    if (mode != camtm_exposureTimed && mode != camtm_triggerWidth) return;
    // The enumerator's value is used as the API's mode number. getTriggerMode maps 0 and 1 back to
    // these two names, so the round trip relies on the enumerators having those values.
    BCAM_WRAPPED("setTriggerMode", { _pBcam->Trigger.Mode = static_cast<int>(mode); });
}

bool BCAMCamera::isTriggerModeSupported(CameraTriggerMode mode)
{
    if (mode != camtm_exposureTimed && mode != camtm_triggerWidth) return false;
    return BCAM_WRAPPED("isTriggerModeSupported",
                        { return _pBcam->Trigger.IsModeSupported(static_cast<int>(mode)); });
}

CameraTriggerMode BCAMCamera::getTriggerMode()
{
    return BCAM_WRAPPED("getTriggerMode", {
        const int mode = _pBcam->Trigger.Mode();
        if (mode == 0) return camtm_exposureTimed;
        if (mode == 1) return camtm_triggerWidth;
        bcamCameraRaise(__LINE__, "trigger mode not supported");
    });
}

bool BCAMCamera::getPolarity() const
{
    return BCAM_WRAPPED("getPolarity", { return _pBcam->Trigger.Polarity(); });
}

void BCAMCamera::setPolarity(bool high)
{
    BCAM_WRAPPED("setPolarity", { _pBcam->Trigger.Polarity = high; });
}

void BCAMCamera::setShutter(unsigned long shutter)
{
    // Raw units. The limits are asked of the camera at each call and both ends are allowed; a
    // value outside is refused before anything is written.
    BCAM_WRAPPED("setShutter", {
        const unsigned long lo = _pBcam->Shutter.Raw.Min();
        const unsigned long hi = _pBcam->Shutter.Raw.Max();
        if (shutter < lo)
            bcamCameraRaise(__LINE__, "invalid shutter value; equals to " +
                                          std::to_string(shutter) + " and should be greater than " +
                                          std::to_string(lo));
        if (shutter > hi)
            bcamCameraRaise(__LINE__, "invalid shutter value; equals to " +
                                          std::to_string(shutter) + " and should be lower than " +
                                          std::to_string(hi));
        _pBcam->Shutter.Raw = shutter;
    });
}

unsigned long BCAMCamera::getShutter() const
{
    return BCAM_WRAPPED("getShutter", { return _pBcam->Shutter.Raw(); });
}

unsigned long BCAMCamera::getShutterMin() const
{
    return BCAM_WRAPPED("getShutterMin", { return _pBcam->Shutter.Raw.Min(); });
}

unsigned long BCAMCamera::getShutterMax() const
{
    return BCAM_WRAPPED("getShutterMax", { return _pBcam->Shutter.Raw.Max(); });
}

bool BCAMCamera::isGainSelectorAvailable(GainSelector selector) const
{
    // The camera has a single gain, so every gain method that takes a selector refuses anything
    // but gs_default.
    return selector == gs_default;
}

void BCAMCamera::setGain(long gain, GainSelector selector)
{
    // The limits are made signed before the comparison. Compared as unsigned, a gain of -1 would
    // become a huge number and be reported as too high instead of too low.
    BCAM_WRAPPED("setGain", {
        if (!isGainSelectorAvailable(selector)) bcamCameraRaise(__LINE__, "invalid gainSelector");
        const long lo = static_cast<long>(_pBcam->Gain.Raw.Min());
        const long hi = static_cast<long>(_pBcam->Gain.Raw.Max());
        if (gain < lo)
            bcamCameraRaise(__LINE__, "invalid gain value; equals to " + std::to_string(gain) +
                                          " and should be greater than " + std::to_string(lo));
        if (gain > hi)
            bcamCameraRaise(__LINE__, "invalid gain value; equals to " + std::to_string(gain) +
                                          " and should be lower than " + std::to_string(hi));
        _pBcam->Gain.Raw = static_cast<unsigned long>(gain);
    });
}

long BCAMCamera::getGain(GainSelector selector) const
{
    return BCAM_WRAPPED("getGain", {
        if (!isGainSelectorAvailable(selector)) bcamCameraRaise(__LINE__, "invalid gainSelector");
        return static_cast<long>(_pBcam->Gain.Raw());
    });
}

long BCAMCamera::getGainMin(GainSelector selector) const
{
    return BCAM_WRAPPED("getGainMin", {
        if (!isGainSelectorAvailable(selector)) bcamCameraRaise(__LINE__, "invalid gainSelector");
        return static_cast<long>(_pBcam->Gain.Raw.Min());
    });
}

long BCAMCamera::getGainMax(GainSelector selector) const
{
    return BCAM_WRAPPED("getGainMax", {
        if (!isGainSelectorAvailable(selector)) bcamCameraRaise(__LINE__, "invalid gainSelector");
        return static_cast<long>(_pBcam->Gain.Raw.Max());
    });
}

long BCAMCamera::getDefaultGain() const
{
    // Needs init because the value is a copy stored there, not read from the camera.
    if (!isInitialized()) bcamCameraRaise(__LINE__, kBcamNotInitialized);
    return _nDefaultGain;
}

// ---------------------------------------------------------------------------
// Smart features, shutter time base and offset.

bool BCAMCamera::enableSmartFeature(SmartFeatureEnum feature, bool enable)
{
    if (!isInitialized()) bcamCameraRaise(__LINE__, kBcamNotInitialized);
    const bool done = IEEE1394Camera::enableSmartFeature(feature, enable);
    // The base class has its turn first. If it cannot provide the shutter time base on an A102f,
    // the feature counts as enabled with a fixed value, and the time base methods below answer
    // without the camera. getModel comes last in the test because it queries the camera.
    if (!done && enable && feature == sfShutterTimeBase && getModel() == kBcamModelA102f) {
        _bShutterTimeBaseOn = true;
        return true;
    }
    return done;
}

bool BCAMCamera::isSmartFeatureEnabled(SmartFeatureEnum feature)
{
    // The flag is tested first, since the base class knows nothing of the fixed time base.
    if (feature == sfShutterTimeBase && _bShutterTimeBaseOn) return true;
    return IEEE1394Camera::isSmartFeatureEnabled(feature);
}

bool BCAMCamera::isShutterTimeBaseAvailable() const
{
    return _bShutterTimeBaseOn || IEEE1394Camera::isShutterTimeBaseAvailable();
}

float BCAMCamera::getShutterTimeBase() const
{
    return _bShutterTimeBaseOn ? kBcamA102fTimeBase : IEEE1394Camera::getShutterTimeBase();
}

float BCAMCamera::getShutterTimeBaseMin() const
{
    // With the fixed time base the minimum and the maximum are the same single value.
    return _bShutterTimeBaseOn ? getShutterTimeBase() : IEEE1394Camera::getShutterTimeBaseMin();
}

float BCAMCamera::getShutterTimeBaseMax() const
{
    return _bShutterTimeBaseOn ? getShutterTimeBase() : IEEE1394Camera::getShutterTimeBaseMax();
}

bool BCAMCamera::setShutterTimeBase(float timeBase)
{
    if (!_bShutterTimeBaseOn) return IEEE1394Camera::setShutterTimeBase(timeBase);
    // An exact comparison is enough: 2e-5 converted to float, or the value returned by
    // getShutterTimeBase, matches bit for bit. Any other value goes on to the error.
    if (timeBase == getShutterTimeBase()) return true;
    bcamCameraRaise(__LINE__, "shutter time base must equal to 20 \xC2\xB5s");
}

double BCAMCamera::getShutterOffset() const
{
    if (!_bInitialized) bcamCameraRaise(__LINE__, "camera not initialized");
    return _shutterOffset;
}

// The A102f's exposure starts later than its trigger by an offset that its
// firmware fixes; firmware 27 to 29 has none known.
void BCAMCamera::computeShutterOffset()
{
    // Other models keep the member's initial offset, and their firmware version is not read.
    if (getModel() != kBcamModelA102f) return;
    const unsigned long version = getFirmwareVersion();
    // In seconds. Version 26 gives 36 microseconds, 27 to 29 raise an error that leaves through
    // init, 30 gives 20.4 microseconds, and 31 onwards gives 0.
    if (version < 27)
        _shutterOffset = 3.6e-5;
    else if (version < 30)
        bcamCameraRaise(__LINE__, "invalid camera firmware version");
    else if (version == 30)
        _shutterOffset = 2.04e-5;
    else
        _shutterOffset = 0.0;
}

// ---------------------------------------------------------------------------
// Acquisition.

void BCAMCamera::startAcquisition()
{
    if (_bAcquiring != 0) bcamCameraRaise(__LINE__, "camera already acquiring");
    unsigned long frameBytes = 0, other = 0;
    // This size fixes the buffers for the whole run. The thread reads size and geometry once when
    // it starts, so neither should change before stopAcquisition.
    getNbBytesPerFrame(frameBytes, other);
    try {
        _pBcam->AllocateResources(kNbBuffers, frameBytes, 0);
    } catch (const Bcam::BcamException& e) {
        bcamCameraRaise(__LINE__,
                        "Error in BCAMCamera::startAcquisition, while allocating resources: " +
                            e.Description());
    }
    // Set after the resources are there: a failed allocation leaves the camera stopped. From here
    // on an error, except a failed thread creation, leaves the flag at 1, and stopAcquisition or
    // the destructor cleans up.
    win::InterlockedExchange(&_bAcquiring, 1);
    _nImgCounter = 0;
    // Created suspended because _queuedBuffers has no lock: the loop below fills it, and the
    // thread may touch it only after that.
    _hAcqThread =
        win::CreateThread([this] { return acquiFunction(this); }, nullptr, win::CREATE_SUSPENDED);
    if (!_hAcqThread) {
        // No thread to stop later: undo the start.
        const std::string text = win::FormatMessage(win::GetLastError());
        // The error text has already been fetched, since the calls from here on may replace the
        // last error.
        win::InterlockedExchange(&_bAcquiring, 0);
        try {
            _pBcam->FreeResources();
        } catch (const Bcam::BcamException&) {
        }
        bcamCameraRaise(__LINE__, text);
    }
    // Tells stopAcquisition whether it has to resume the thread before it can wait for its end.
    _bAcqThreadResumed = false;
    try {
        _pBcam->ContinuousShot = true;
    } catch (const Bcam::BcamException& e) {
        bcamCameraRaise(__LINE__,
                        "Error in BCAMCamera::startAcquisition, while switching to continuous "
                        "shot: " +
                            e.Description());
    }
    // Each finished buffer has to be replaced before the queue runs dry, so the thread must not
    // wait behind ordinary work.
    win::SetThreadPriority(_hAcqThread, win::THREAD_PRIORITY_TIME_CRITICAL);
    for (std::uint32_t i = 0; i < kNbBuffers; ++i) {
        unsigned char* buffer = new unsigned char[frameBytes];
        try {
            _pBcam->GrabImageAsync(buffer, frameBytes, _nNextBufferId, 0);
        } catch (const Bcam::BcamException& e) {
            // This buffer is not in the queue yet, so freeBuffers would not find it. Those queued
            // in earlier rounds stay for stopAcquisition.
            delete[] buffer;
            bcamCameraRaise(__LINE__,
                            "Error in BCAMCamera::startAcquisition, while requesting async image "
                            "grab: " +
                                e.Description());
        }
        // Queued in the order of the requests; acquire relies on this when it expects a finished
        // grab at the front.
        _queuedBuffers.emplace_back(_nNextBufferId, buffer);
        // The number is not reset between runs, so a late completion from an earlier run does not
        // match a new buffer.
        ++_nNextBufferId;
    }
    win::ResumeThread(_hAcqThread);
    _bAcqThreadResumed = true;
}

void BCAMCamera::stopAcquisition()
{
    if (_bAcquiring == 0) bcamCameraRaise(__LINE__, "camera not acquiring");
    // Each step is tried even if an earlier one failed. The first API error is kept and raised at
    // the very end, when the thread is gone and the memory is released.
    std::string firstFailure;
    auto keep = [&firstFailure](const Bcam::BcamException& e) {
        if (firstFailure.empty())
            firstFailure = "error in BCAMCamera::stopAcquisition: \"" + e.Description() + "\"";
    };
    try {
        _pBcam->ContinuousShot = false;
    } catch (const Bcam::BcamException& e) {
        keep(e);
    }
    // A thread left suspended by a failed start runs now and meets the stop
    // notification at once.
    if (_hAcqThread && !_bAcqThreadResumed) {
        win::ResumeThread(_hAcqThread);
        _bAcqThreadResumed = true;
    }
    try {
        // Wakes the thread from WaitForCompletion, which otherwise returns just for API events and
        // could block the wait below for good.
        _pBcam->Notify(kBcamStopCode, 0);
    } catch (const Bcam::BcamException& e) {
        keep(e);
    }
    // Cleared before the wait, so that WindowProc drops image messages still in its queue.
    win::InterlockedExchange(&_bAcquiring, 0);
    if (_hAcqThread) {
        // Waits without limit, so this method must not be called on the acquisition thread, which
        // would wait for itself. The image callback runs on the window's thread and may call it.
        win::WaitForSingleObject(_hAcqThread, win::INFINITE);
        win::CloseHandle(_hAcqThread);
        _hAcqThread = nullptr;
    }
    try {
        // Requests still pending point into the queued buffers. They are cancelled before
        // freeBuffers deletes that memory, or a late frame could be written into it.
        _pBcam->Cancel();
    } catch (const Bcam::BcamException& e) {
        keep(e);
    }
    try {
        _pBcam->FreeResources();
    } catch (const Bcam::BcamException& e) {
        keep(e);
    }
    freeBuffers();
    if (!firstFailure.empty()) bcamCameraRaise(__LINE__, firstFailure);
}

win::DWORD BCAMCamera::acquiFunction(BCAMCamera* camera)
{
    // Keeps these exceptions from leaving the thread. After one of them the thread has ended but
    // _hAcqThread and the buffers remain, so stopAcquisition is still needed.
    try {
        return camera->acquire();
    } catch (const Error&) {
        // Logged when raised; the camera stays acquiring until stopped.
    } catch (const Bvc::Exception& e) {
        LOG4CPLUS_ERROR(g_CamfeedLogger, "error in BCAMCamera::acquiFunction: " << e.Description());
    }
    return 0;
}

// Replaces the finished front buffer with a new request, which keeps the number of queued buffers
// constant. The finished one goes to the caller through taken, or is deleted if taken is null. On
// failure both buffers are deleted, *taken is not written, and acquire ends. The queue must not be
// empty.
bool BCAMCamera::requeueOldest(unsigned long frameBytes, unsigned char** taken)
{
    unsigned char* done = _queuedBuffers.front().second;
    _queuedBuffers.pop_front();
    unsigned char* fresh = new unsigned char[frameBytes];
    try {
        _pBcam->GrabImageAsync(fresh, frameBytes, _nNextBufferId, 0);
    } catch (const Bcam::BcamException& e) {
        delete[] fresh;
        delete[] done;
        LOG4CPLUS_ERROR(g_CamfeedLogger,
                        "error in BCAMCamera::acquiFunction, while requesting "
                        "async image grab: "
                            << e.Description());
        return false;
    }
    _queuedBuffers.emplace_back(_nNextBufferId, fresh);
    ++_nNextBufferId;
    if (taken)
        *taken = done;
    else
        delete[] done;
    return true;
}

// Call it only when the thread has ended and no request is pending, since it takes no lock. A
// second call finds the queue empty and does nothing.
void BCAMCamera::freeBuffers()
{
    for (auto& entry : _queuedBuffers) delete[] entry.second;
    _queuedBuffers.clear();
}

win::DWORD BCAMCamera::acquire()
{
    // Calls qualified, not through the virtual table: the destructor, which
    // stops this thread, may have begun already.
    unsigned long frameBytes = 0, other = 0;
    BCAMCamera::getNbBytesPerFrame(frameBytes, other);
    int width = 0, height = 0;
    BCAMCamera::getSize(width, height);
    const unsigned short port = _nPortIdx;
    // A frame of no pixels has no pixel format either.
    const unsigned long pixels = static_cast<unsigned long>(width > 0 ? width : 0) *
                                 static_cast<unsigned long>(height > 0 ? height : 0);
    // Integer division drops extra bytes as long as there is less than one per pixel: 640 x 480 is
    // 307200 pixels, so 307712 bytes still give 1, and 614400 give 2. The zero test avoids a
    // division by zero; the result 0 then raises the error below.
    const unsigned long bytesPerPixel = pixels == 0 ? 0 : frameBytes / pixels;
    IDataType type;
    if (bytesPerPixel == 1)
        type = IDataType::UChar;
    else if (bytesPerPixel == 2)
        type = IDataType::UShort;
    else
        bcamCameraRaise(__LINE__, "unknown pixel format");

    for (;;) {
        int code = 0;
        unsigned long error = 0;
        std::uint32_t id = 0;
        try {
            _pBcam->WaitForCompletion(code, error, id);
        } catch (const Bcam::BcamException&) {
            continue;
        }
        if (code == kBcamStopCode) return 0;
        if (code != kBcamGrabDone) continue;
        // Grabs are expected to finish in the order they were requested, so the id must be that of
        // the front buffer. Otherwise the completion is logged and dropped, and the queue stays
        // untouched.
        if (_queuedBuffers.empty() || _queuedBuffers.front().first != id) {
            if (g_CamfeedStreamLogger.isEnabledFor(log4cplus::ERROR_LOG_LEVEL)) {
                std::ostringstream text;
                text << "buffer id not found in allocated buffers queue (" << id << " vs { ";
                for (const auto& queued : _queuedBuffers) text << queued.first << " ";
                text << "})";
                LOG4CPLUS_ERROR(g_CamfeedStreamLogger, text.str());
            }
            continue;
        }
        if (error != 0) {
            // The request failed: its buffer goes and a new request takes its place.
            LOG4CPLUS_ERROR(g_CamfeedStreamLogger, "acquiFunction; grab request "
                                                       << id << " failed with error code " << error
                                                       << "; portId = " << port);
            if (!requeueOldest(frameBytes, nullptr)) return 0;
            continue;
        }
        unsigned char* frame = nullptr;
        // The new request goes out before the image is processed, so the driver is not short of a
        // buffer for the duration of the work below.
        if (!requeueOldest(frameBytes, &frame)) return 0;
        boost::shared_ptr<ImageSample> sample(new ImageSample);
        // From here the frame travels with the image, and this class no longer deletes it. The
        // sample keeps it reachable while the smart features are decoded from the same memory.
        sample->setImage(new IImage(frame, ISize(width, height), type));

        const double swDate = getChrono();
        sample->setSWDate(swDate);
        // Numbers start at 1 in each run. This is a default: a frame counter sent by the camera
        // replaces it below, while _nImgCounter goes on counting.
        sample->setIdx(++_nImgCounter);
        sample->resetShutter();
        sample->resetGain();
        // Stays at -1 when the image carries no time stamp of its own.
        double hwDate = -1.0;
        sample->setValidity(iv_unchecked);

        SmartFeaturesManager& sf = smartFeatures();
        // Must come before the isFeatureInLastImage questions, which refer to the image decoded
        // last.
        sf.decodeImageInfo(frame, frameBytes);
        if (sf.isFeatureInLastImage(sfCycleTimeStamp)) hwDate = sf.getCycleTimeStamp();
        sample->setHWDate(hwDate);
        if (sf.isFeatureInLastImage(sfGreyLevels))
            sample->setGLInfo(sf.getLowestGreyLevel(), sf.getHighestGreyLevel(),
                              sf.getMeanGreyLevel());
        if (sf.isFeatureInLastImage(sfCRCChecksum))
            sample->setValidity(sf.isCRCOk() ? iv_valid : iv_invalid);
        if (sf.isFeatureInLastImage(sfFrameCounter)) sample->setIdx(sf.getFrameCounter());
        if (sf.isFeatureInLastImage(sfDCAM)) {
            // Just the low 16 bits hold the value: 0x820001F4 gives 0x01F4, which is 500. The gain
            // is masked in the same way.
            if (sf.isDCAMShutterAvailable()) sample->setShutter(sf.getDCAMShutter() & 0xFFFFu);
            if (sf.isDCAMGainAvailable()) sample->setGain(sf.getDCAMGain() & 0xFFFF);
        }

        if (g_CamfeedStreamLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {
            std::ostringstream line;
            line << std::fixed << std::setprecision(6)
                 << "acquiFunction; new image grabbed; portId = " << port
                 << ";\timgId = " << sample->getIdx() << ";\tsw date = " << swDate
                 << ";\thw date = " << hwDate
                 << ";\tvalidity: " << bcamValidityText(sample->getValidity());
            LOG4CPLUS_INFO(g_CamfeedStreamLogger, line.str());
        }
        // The image is stored before anyone is notified, so that the receiver finds it in the
        // buffer.
        imagesBuffer().addImage(sample);
        LOG4CPLUS_TRACE(g_CamfeedLogger, "BCAM image received");
        notifyNewImage();
    }
}

// Runs on the acquisition thread and tells one receiver: the registered window if it still exists,
// else the event, else the hidden window. Messages are posted, not sent: a sent one would wait for
// the window's thread, which may itself be waiting in stopAcquisition for this thread to end.
void BCAMCamera::notifyNewImage()
{
    const win::HWND target = newImageNotifiedWnd();
    if (target && win::IsWindow(target))
        win::PostMessage(target, CWM_NEW_IMAGE_AVAILABLE, newImageNotifiedWParam(), 0);
    else if (newImageEvent())
        win::SetEvent(newImageEvent());
    else if (win::IsWindow(_hWnd))
        win::PostMessage(_hWnd, CWM_NEW_IMAGE_AVAILABLE, newImageNotifiedWParam(), 0);
}

// ---------------------------------------------------------------------------
// Hidden window.

void BCAMCamera::createWindow()
{
    // Ties this object to the window; WindowProc reads the pointer back from the window's user
    // data.
    _hWnd = camfeed_detail::createBoundWindow(kBcamCameraWndClass, &BCAMCamera::WindowProc, this,
                                              CAMFEED_SOURCE, __LINE__, false);
}

// The handle stays: the acquisition thread may still test it, and a handle
// is never given to another window.
void BCAMCamera::destroyWindow()
{
    if (_hWnd) win::DestroyWindow(_hWnd);
    win::UnregisterClass(kBcamCameraWndClass, nullptr);
}

win::LRESULT BCAMCamera::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                    win::LPARAM lParam)
{
    // Null for messages that arrive before the pointer is stored, for example during creation;
    // these get the default handling.
    auto* camera = reinterpret_cast<BCAMCamera*>(win::GetWindowLongPtr(hWnd, win::GWL_USERDATA));
    if (!camera || message != CWM_NEW_IMAGE_AVAILABLE)
        return win::DefWindowProc(hWnd, message, wParam, lParam);
    // A message may have been posted before a stop and be handled after it, hence the test of the
    // state at this point.
    if (camera->_bInitialized && camera->_bAcquiring != 0 && camera->getImageCB()) {
        win::MSG queued;
        // Removes the notifications that have piled up, so three images waiting give one callback:
        // the callback must take all images it finds, not one. Because the removal comes before
        // the callback, an image arriving during it posts a new message and is not lost.
        while (win::PeekMessage(&queued, hWnd, CWM_NEW_IMAGE_AVAILABLE, CWM_NEW_IMAGE_AVAILABLE,
                                win::PM_REMOVE))
            LOG4CPLUS_TRACE(g_CamfeedLogger, "BCAM CWM_NEW_IMAGE_AVAILABLE removed");
        camera->getImageCB()->imageCB();
    }
    return 0;
}
