// What the sources of FlyCapCamera share: messages, registers, the trace
// and raise macros, and the pixel-format and image-size conversions.
#pragma once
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
#include "support/tracer/ScopeTrace.h"

namespace {

#undef CAMFEED_SOURCE
// raise passes this name to CamfeedError as the source. The macro is expanded where raise is
// defined below, so redefining it further down a source does not change what raise reports.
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

// Has the same value as kFlyCapVideoServerCameraRemovedMsg in FlyCapVideoServer.cpp, whose window
// handles it. The two constants are separate, so a change to one must be made to the other.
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
// The kInfo masks share no bits, so they can be combined with OR: the four together give 0x147.
constexpr unsigned long kInfoTimeStamp = 0x001;
constexpr unsigned long kInfoGainShutter = 0x006;
constexpr unsigned long kInfoFrameCounter = 0x040;
constexpr unsigned long kInfoGpio = 0x100;
constexpr unsigned long kExtendedVersionReg = 0xF0F01F60;

inline const char* boolText(bool b)
{
    return b ? "true" : "false";
}

// The result carries no 0x prefix and no padding: 0x82C becomes "82C". Callers add the prefix
// themselves if they want one.
inline std::string hex(unsigned long v)
{
    std::ostringstream s;
    s << std::hex << std::uppercase << v;
    return s.str();
}

// Being noreturn, it can end a branch of a function that must return a value, as the default cases
// of the pixel-format conversions do.
[[noreturn]] inline void raise(int line, const std::string& message)
{
    throw CamfeedError(line, CAMFEED_SOURCE, message, &g_CamfeedLogger, 40000);
}

}  // namespace

// The scope trace of an operation; its text is composed only when tracing.
#define FC_TRACE(args)                      \
    SCOPE_TRACE(fcTracer_, g_CamfeedLogger, \
                "FlyCapCamera::" << args << "; (portId=" << _nPortIdx << ")")

// Takes a whole stream expression, so numbers and text can be chained with <<. The do/while makes
// it one statement, usable after an if without braces, and as a macro it reports the line of its
// use, which a function could not do with __LINE__.
#define FC_RAISE(message)                  \
    do {                                   \
        std::ostringstream fcMessage_;     \
        fcMessage_ << message;             \
        raise(__LINE__, fcMessage_.str()); \
    } while (false)

namespace {

// Handles the two mono formats and raises for the rest, so a caller never gets a placeholder
// value. A format added here needs its counterpart in fromFcPixFormat, or it can be set but not
// read back.
inline std::uint32_t toFcPixFormat(IEEECameraPixelFormat pf)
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

// The inverse of toFcPixFormat for the same two formats; other SDK values raise.
inline IEEECameraPixelFormat fromFcPixFormat(std::uint32_t fc)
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
inline unsigned long imageSizeValue(std::uint32_t width, std::uint32_t height)
{
    // 640 x 480 gives 0x028001E0, from 0x280 and 0x1E0. The masks keep an oversized width or
    // height from spilling into the other half, but they drop its upper bits: 65536 becomes 0.
    return static_cast<unsigned long>((width & 0xFFFF) << 16 | (height & 0xFFFF));
}

}  // namespace
