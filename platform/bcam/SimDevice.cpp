/*
 * Simulates cameras and the bus they sit on, with timekeep::Clock in the place of hardware timing.
 * A device keeps its settings, registers and queues under its mutex _m. setContinuousShot arms a
 * clock event, onFrame exposes a frame and arms the next, and exposeLocked takes the oldest
 * request, fills its buffer with pixels and smart-feature blocks and queues a completion, which
 * waitForCompletion hands out. allocateResources has to come before grabAsync and before
 * continuous shot. The bus shares ownership of the devices, finds them by path and posts arrivals
 * and removals to the registered windows.
 */
#include "platform/bcam/SimDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/bcam/BcamException.h"
#include "platform/win/DeviceChange.h"
#include "platform/win/Window.h"

namespace Bcam::sim {

namespace {

// CBcam raises 1, 2, 4 and 5 as plain numbers of its own, so the two sets have to change together.
constexpr unsigned long kErrNotOpen = 1;
constexpr unsigned long kErrNoDevice = 2;
constexpr unsigned long kErrArgument = 3;
constexpr unsigned long kErrRemoved = 4;
constexpr unsigned long kErrState = 5;
// Has to equal AsyncGrabImage in Bcam.h, the code promised for a finished grab.
constexpr int kGrabDone = 21;  // function code of a finished grab request

// Smart-feature framework: access control, identifier and address registers.
constexpr std::uint32_t kSfAccess = 0xF2F00000;
constexpr std::uint32_t kSfId = 0xF2F00010;
constexpr std::uint32_t kSfAddress = 0xF2F00020;
constexpr std::uint32_t kSfAddressHigh = 0xF2F00024;
constexpr std::uint32_t kSfVersionControl = 0xF2F01000;  // feature 7; its text from +0x10 on
constexpr std::uint32_t kSfVersionHeader = 0xF2F01010;
constexpr std::uint32_t kSfFeatureBase = 0xF2F02000;  // other features: + 0x100 * feature
// Writing a value with the top bit set here runs factoryReset; the register itself reads 0.
constexpr std::uint32_t kInitialize = 0xF0F00000;

// The row number is the feature number used throughout, so the order of rows matters.
// readSmartRegister compares the four words a client has written at kSfId with these rows.
const std::uint32_t kSfIdentifiers[9][4] = {
    {0x4E7ABCB0, 0x11D81B84, 0x10005196, 0x55AE5B5A},  // 0 extended data stream
    {0x4433C4A4, 0x11D81B84, 0x1000B286, 0x55AE5B5A},  // 1 frame counter
    {0x5590D58E, 0x11D81B84, 0x10004784, 0x55AE5B5A},  // 2 cycle time stamp
    {0xE1556B8E, 0x11DA5516, 0x3000B586, 0x55AE5B53},  // 3 grey levels
    {0x494DE528, 0x11D81B84, 0x10000C8A, 0x55AE5B5A},  // 4 DCAM values
    {0x648BE1DA, 0x11D8A416, 0x1000479B, 0x55AE5B5A},  // 5 shutter time base
    {0x3B34004E, 0x11D81B84, 0x1000B383, 0x55AE5B5A},  // 6 checksum
    {0x2B2D8714, 0x4176C15E, 0xF86E35A2, 0xB447D743},  // 7 extended version
    {0xB28C667C, 0x11D7DF9D, 0x0C009386, 0xB0D10B6E},  // 8 lookup table
};

// Per-frame blocks of features 0 to 4: tag words and length in bytes. A block
// ends at its end, its tag starts 24 bytes before that end.
struct FrameBlock {
    std::uint32_t tag[4];
    unsigned long length;
};
// The index is the feature number. A length has to leave room for the data in front of the 24-byte
// tail: 28 bytes hold one word of data, 36 bytes hold three.
const FrameBlock kFrameBlocks[5] = {
    {{0x94ED7C88, 0x11D81C0F, 0x1000E082, 0x55AE5B5A}, 48},
    {{0x8C5DB844, 0x11D81C0F, 0x10005F96, 0x55AE5B5A}, 28},
    {{0x994DD430, 0x11D81C0F, 0x10006B8F, 0x55AE5B5A}, 28},
    {{0x8ACB49EA, 0x11DA5517, 0x30006897, 0x55AE5B53}, 36},
    {{0x911C8982, 0x11D81C0F, 0x1000F08A, 0x55AE5B5A}, 64},
};
constexpr unsigned long kChecksumBytes = 4;
constexpr int kChecksumFeature = 6;

std::uint32_t featureAddress(int f)
{
    // Feature 7 sits apart from the regular spacing; feature 5, for example, lands at 0xF2F02500.
    return f == 7 ? kSfVersionControl : kSfFeatureBase + 0x100u * static_cast<std::uint32_t>(f);
}

void putWord(std::uint8_t* at, std::uint32_t w)
{
    std::memcpy(at, &w, sizeof w);  // host order, as the host reads it
}

std::uint32_t bitsOfFloat(float f)
{
    std::uint32_t b;
    // Copies the bytes, because reading a float through an integer pointer would break the
    // aliasing rules.
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float floatOfBits(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

}  // namespace

// A 16-bit CRC with polynomial 0x1021 and start value 0, fed with the highest bit of a byte first.
// The single byte 0x01 gives 0x1021: seven zero bits leave the register at 0, and the last bit
// brings in the polynomial. No data gives 0.
std::uint16_t frameChecksum(const std::uint8_t* data, std::size_t n)
{
    std::uint32_t reg = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const std::uint32_t in = (data[i] >> bit) & 1u;
            // Taken before the shift, which pushes this bit out of the 16-bit register.
            const std::uint32_t top = (reg >> 15) & 1u;
            reg = (reg << 1) & 0xFFFFu;
            if (top ^ in) reg ^= 0x1021u;
        }
    }
    return static_cast<std::uint16_t>(reg);
}

namespace {

// IIDC fixed formats: width, height, bytes per pixel times 2.
bool fixedGeometry(int format, int mode, long& w, long& h, int& half)
{
    struct G {
        long w, h;
        // Doubled so that 1.5 bytes per pixel stays an integer: 3 means 1.5, 4 means 2.
        int half;
    };
    static const G f0[] = {{160, 120, 6}, {320, 240, 4}, {640, 480, 3}, {640, 480, 4},
                           {640, 480, 6}, {640, 480, 2}, {640, 480, 4}};
    static const G f1[] = {{800, 600, 4},  {800, 600, 6},  {800, 600, 2}, {1024, 768, 4},
                           {1024, 768, 6}, {1024, 768, 2}, {800, 600, 4}, {1024, 768, 4}};
    static const G f2[] = {{1280, 960, 4},  {1280, 960, 6},  {1280, 960, 2}, {1600, 1200, 4},
                           {1600, 1200, 6}, {1600, 1200, 2}, {1280, 960, 4}, {1600, 1200, 4}};
    const G* table = format == 0 ? f0 : format == 1 ? f1 : format == 2 ? f2 : nullptr;
    const int n = format == 0 ? 7 : 8;
    // The outputs stay untouched on failure, so the values preset by frameGeometry remain in
    // force.
    if (!table || mode < 0 || mode >= n) return false;
    w = table[mode].w;
    h = table[mode].h;
    half = table[mode].half;
    return true;
}

}  // namespace

std::string DeviceDescription::devicePath() const
{
    // A path given in the description replaces the one derived from the uid. Bus::device searches
    // by this result, so it must be the same on each call.
    if (!path.empty()) return path;
    return "\\\\?\\1394#" + uid + "#{bcam-camera}";
}

std::vector<DeviceDescription> firstGenerationHead()
{
    DeviceDescription left;
    left.uid = "0030530000001201";
    DeviceDescription right = left;
    // The two cameras differ in nothing but the uid. It is made of hex digits because exposeLocked
    // parses it in base 16.
    right.uid = "0030530000001202";
    return {left, right};
}

Device::Device(DeviceDescription description) : _desc(std::move(description))
{
    // factoryReset expects _m to be held, as it is when writeRegister calls it.
    std::lock_guard<std::mutex> lock(_m);
    factoryReset();
}

Device::~Device() = default;

void Device::raise(unsigned long code, const std::string& text, const char* operation)
{
    throw BcamException(code, text, operation);
}

void Device::requirePlugged(const char* operation)
{
    // Reads _plugged without locking, so the caller must hold _m.
    if (!_plugged) raise(kErrRemoved, "the device was removed", operation);
}

// Raises when a failure is injected for this name, with the injected number as error code. It does
// not lock _m, so it can be called with the mutex held, as in open, or without it, as in
// CBcam::device.
void Device::fault(const char* operation)
{
    int code = 0;
    if (_faults.take(operation, code))
        raise(static_cast<unsigned long>(code),
              std::string(operation) + " failed (error " + std::to_string(code) + ")", operation);
}

// Brings the settings and registers back to the description's defaults. The open state, a running
// continuous shot, the resources, both queues and the frame counters are left alone. The caller
// holds _m.
void Device::factoryReset()
{
    _f7.clear();
    for (const auto& entry : _desc.format7) {
        const Format7Mode& m = entry.second;
        F7State s;
        s.width = m.maxWidth;
        s.height = m.maxHeight;
        s.colorCode = m.colorCodes.empty() ? 0 : m.colorCodes.front();
        s.bytesPerPacket = m.packetMax;
        _f7[entry.first] = s;
    }
    // Format 7 takes precedence over the fixed modes when the camera has both; its rate is -1
    // because its timing comes from the packet size.
    if (!_desc.format7.empty()) {
        _format = 7;
        _mode = _desc.format7.begin()->first;
        _rate = -1;
    } else if (!_desc.videoModes.empty()) {
        _format = _desc.videoModes[0][0];
        _mode = _desc.videoModes[0][1];
        _rate = _desc.videoModes[0][2];
    }
    _shutter = _desc.shutterDefault;
    _gain = _desc.gainDefault;
    _triggerOn = false;
    _triggerHigh = false;
    _triggerMode = 0;
    _registers.clear();
    _smartAccess[0] = _smartAccess[1] = 0;
    for (auto& w : _smartId) w = 0;
    _smartEnabled = 0;
    // Seconds per raw shutter unit, used in exposeLocked to get the exposure time.
    _timeBase = 2e-5f;
}

void Device::setFrameSource(std::shared_ptr<const camsim::FrameSource> source)
{
    std::lock_guard<std::mutex> lock(_m);
    _source = std::move(source);
}

std::vector<std::string> Device::geometryCalls() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _geometryCalls;
}

std::uint64_t Device::framesExposed() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _exposed;
}

std::uint64_t Device::framesLost() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _lost;
}

std::vector<const std::uint8_t*> Device::filledBuffers() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _filled;
}

std::size_t Device::pendingRequests() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _requests.size();
}

void Device::postCompletion(int functionCode, unsigned long errorCode, std::uint32_t context)
{
    std::lock_guard<std::mutex> lock(_m);
    // No request stands behind this entry, so tests can queue a code and error of their choice
    // without a frame.
    _completions.push_back({functionCode, errorCode, context});
    _completed.notify_all();
}

double Device::nextFrameMs() const
{
    std::lock_guard<std::mutex> lock(_m);
    // A negative stored time means that no frame is scheduled.
    return _nextFrame.count() < 0 ? -1.0 : timekeep::toMs(_nextFrame);
}

void Device::externalTrigger()
{
    std::lock_guard<std::mutex> lock(_m);
    // Outside these conditions the trigger is ignored and counts neither as an exposed nor as a
    // lost frame.
    if (_plugged && _triggerOn && _continuous && _resources)
        exposeLocked(timekeep::Clock::instance().now());
}

void Device::open()
{
    std::lock_guard<std::mutex> lock(_m);
    requirePlugged("Open");
    fault("Open");
    if (_open) raise(kErrState, "the device is open already", "Open");
    _open = true;
}

// Has no check that raises, which is why the destructor of CBcam can use it.
void Device::close()
{
    std::lock_guard<std::mutex> lock(_m);
    _open = false;
    _continuous = false;
    // Events already handed to the clock are not withdrawn. They carry the generation they were
    // armed with, and onFrame drops those that no longer match.
    ++_generation;
    _nextFrame = timekeep::Duration(-1);
    _resources = false;
    _requests.clear();
    _completions.clear();
}

void Device::unplug()
{
    std::lock_guard<std::mutex> lock(_m);
    // Resources, requests and completions are kept, so what was finished before the removal can
    // still be fetched.
    _plugged = false;
    _continuous = false;
    ++_generation;
    _nextFrame = timekeep::Duration(-1);
}

bool Device::isPlugged() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _plugged;
}

void Device::getVideoMode(int& format, int& mode, int& rate)
{
    std::lock_guard<std::mutex> lock(_m);
    format = _format;
    mode = _mode;
    rate = _rate;
}

bool Device::isVideoModeSupported(int format, int mode, int rate)
{
    std::lock_guard<std::mutex> lock(_m);
    if (format == 7) {
        // With mode -1 the question is whether there is a format-7 mode at all, and the rate is
        // not looked at; with a given mode the rate must be -1.
        if (mode == -1) return !_desc.format7.empty();
        return _desc.format7.count(mode) != 0 && (rate == -1);
    }
    for (const auto& m : _desc.videoModes)
        if (m[0] == format && (mode == -1 || m[1] == mode) && (rate == -1 || m[2] == rate))
            return true;
    return false;
}

void Device::setVideoMode(int format, int mode, int rate)
{
    // Has to run before the lock below, since isVideoModeSupported locks the same non-recursive
    // mutex. The wildcard -1 is fine in a query but names no mode to set, so it is refused here.
    if (!isVideoModeSupported(format, mode, format == 7 ? -1 : rate) || mode == -1 ||
        (format != 7 && rate == -1))
        raise(kErrArgument, "video mode not supported", "SetVideoMode");
    std::lock_guard<std::mutex> lock(_m);
    // Frame size and period are derived from these fields at each frame, so they are frozen while
    // frames run.
    if (_continuous) raise(kErrState, "the camera grabs", "SetVideoMode");
    _format = format;
    _mode = mode;
    _rate = format == 7 ? -1 : rate;
}

unsigned long Device::property(int id, int which)
{
    std::lock_guard<std::mutex> lock(_m);
    const bool shutter = id == 0;
    switch (which) {
        case 1:
            return shutter ? _desc.shutterMin : _desc.gainMin;
        case 2:
            return shutter ? _desc.shutterMax : _desc.gainMax;
        default:
            return shutter ? _shutter : _gain;
    }
}

void Device::setProperty(int id, unsigned long value)
{
    std::lock_guard<std::mutex> lock(_m);
    const bool shutter = id == 0;
    const unsigned long lo = shutter ? _desc.shutterMin : _desc.gainMin;
    const unsigned long hi = shutter ? _desc.shutterMax : _desc.gainMax;
    // Both limits are themselves allowed.
    if (value < lo || value > hi)
        raise(kErrArgument, "value out of range", shutter ? "Shutter" : "Gain");
    (shutter ? _shutter : _gain) = value;
}

bool Device::triggerOn()
{
    std::lock_guard<std::mutex> lock(_m);
    return _triggerOn;
}

void Device::setTriggerOn(bool on)
{
    std::lock_guard<std::mutex> lock(_m);
    _triggerOn = on;
}

int Device::triggerMode()
{
    std::lock_guard<std::mutex> lock(_m);
    return _triggerMode;
}

void Device::setTriggerMode(int mode)
{
    if (!isTriggerModeSupported(mode)) raise(kErrArgument, "trigger mode not supported", "Trigger");
    std::lock_guard<std::mutex> lock(_m);
    _triggerMode = mode;
}

bool Device::triggerPolarity()
{
    std::lock_guard<std::mutex> lock(_m);
    return _triggerHigh;
}

void Device::setTriggerPolarity(bool high)
{
    std::lock_guard<std::mutex> lock(_m);
    _triggerHigh = high;
}

bool Device::isTriggerModeSupported(int mode)
{
    // Needs no lock, because _desc is not changed by the methods here after construction.
    return std::find(_desc.triggerModes.begin(), _desc.triggerModes.end(), mode) !=
           _desc.triggerModes.end();
}

const Format7Mode& Device::format7Mode(int mode)
{
    // The reference returned points into _desc and so lives as long as the device.
    const auto it = _desc.format7.find(mode);
    if (mode < 0 || mode > 7 || it == _desc.format7.end())
        raise(kErrArgument, "Mode not defined", "FormatSeven");
    return it->second;
}

void Device::format7Get(int mode, int what, long& a, long& b)
{
    // Called for its check alone: without it, the index operator below would add an empty entry
    // for an unknown mode.
    format7Mode(mode);
    std::lock_guard<std::mutex> lock(_m);
    const F7State& s = _f7[mode];
    switch (what) {
        case 0:
            a = s.left, b = s.top;
            break;
        case 1:
            a = s.width, b = s.height;
            break;
        case 2:
            a = s.colorCode, b = 0;
            break;
        default:
            a = static_cast<long>(s.bytesPerPacket), b = 0;
    }
}

void Device::format7Set(int mode, int what, long a, long b)
{
    const Format7Mode& m = format7Mode(mode);
    std::lock_guard<std::mutex> lock(_m);
    F7State& s = _f7[mode];
    switch (what) {
        case 0:
            // Logged before the check, so geometryCalls shows refused attempts as well, in the
            // order they came.
            _geometryCalls.push_back("position " + std::to_string(a) + "," + std::to_string(b));
            // The image must stay inside the sensor at its current size: with a maximum width of
            // 640 and a width of 320, left can go up to 320.
            if (a < 0 || b < 0 || a % m.unitLeft || b % m.unitTop || a + s.width > m.maxWidth ||
                b + s.height > m.maxHeight)
                raise(kErrArgument, "image position out of range", "FormatSeven");
            s.left = a, s.top = b;
            break;
        case 1:
            _geometryCalls.push_back("size " + std::to_string(a) + "," + std::to_string(b));
            // Checked at the current offset, so a caller changing both has to shrink before moving
            // outwards, and move back before growing.
            if (a <= 0 || b <= 0 || a % m.unitWidth || b % m.unitHeight ||
                s.left + a > m.maxWidth || s.top + b > m.maxHeight)
                raise(kErrArgument, "image size out of range", "FormatSeven");
            s.width = a, s.height = b;
            break;
        case 2:
            if (std::find(m.colorCodes.begin(), m.colorCodes.end(), a) == m.colorCodes.end())
                raise(kErrArgument, "colour coding not supported", "FormatSeven");
            s.colorCode = static_cast<int>(a);
            break;
        default: {
            const unsigned long bytes = static_cast<unsigned long>(a);
            // A negative argument has become a huge unsigned number by now and fails the upper
            // limit.
            if (bytes < m.packetUnit || bytes > m.packetMax || bytes % m.packetUnit)
                raise(kErrArgument, "bytes per packet out of range", "FormatSeven");
            s.bytesPerPacket = bytes;
        }
    }
}

bool Device::smartFeatureOn(int feature) const
{
    // The feature number is the bit number in _smartEnabled; callers hold _m.
    return (_smartEnabled >> feature) & 1u;
}

// Adds up the bytes that follow the pixels. With features 1 and 6 on this is 28 + 4 = 32; features
// 5, 7 and 8 add nothing to a frame.
unsigned long Device::smartFeatureBytes() const
{
    unsigned long n = smartFeatureOn(kChecksumFeature) ? kChecksumBytes : 0;
    for (int f = 0; f < 5; ++f)
        if (smartFeatureOn(f)) n += kFrameBlocks[f].length;
    return n;
}

unsigned long Device::bytePerFrame(int mode)
{
    format7Mode(mode);
    std::lock_guard<std::mutex> lock(_m);
    const F7State& s = _f7[mode];
    // Colour code 5 counts two bytes per pixel and other codes one, so 640 x 480 gives 614400 or
    // 307200 bytes before the smart-feature data.
    const unsigned long pixels =
        static_cast<unsigned long>(s.width * s.height) * (s.colorCode == 5 ? 2 : 1);
    return pixels + smartFeatureBytes();
}

void Device::frameGeometry(long& width, long& height, int& half) const
{
    // These presets stand when the mode is not found, so the caller then sees an empty image of
    // one byte per pixel.
    width = height = 0;
    half = 2;
    if (_format == 7) {
        const auto it = _f7.find(_mode);
        if (it == _f7.end()) return;
        width = it->second.width;
        height = it->second.height;
        half = it->second.colorCode == 5 ? 4 : 2;
    } else {
        fixedGeometry(_format, _mode, width, height, half);
    }
}

double Device::framePeriodMs() const
{
    // Index 0 is 1.875 frames per second and each step doubles it: index 3 gives 15 frames per
    // second, about 66.7 ms.
    if (_format != 7) return 1000.0 / (1.875 * std::pow(2.0, _rate < 0 ? 0 : _rate));
    const auto it = _f7.find(_mode);
    long w = 0, h = 0;
    int half = 2;
    frameGeometry(w, h, half);
    // Example with features off: 640 x 480 at one byte per pixel is 307200 bytes, which at 4096
    // bytes per packet makes 75 packets or 9.375 ms. One byte more would round up to 76 packets.
    const unsigned long bytes = static_cast<unsigned long>(w * h * half / 2) + smartFeatureBytes();
    // At least 1, so the division below cannot be by zero.
    const unsigned long packet = it == _f7.end() ? 1 : std::max(1ul, it->second.bytesPerPacket);
    // One isochronous packet per bus cycle of 125 us.
    return static_cast<double>((bytes + packet - 1) / packet) * 0.125;
}

void Device::allocateResources(unsigned long count, unsigned long bufferSize)
{
    std::lock_guard<std::mutex> lock(_m);
    if (_resources) raise(kErrState, "resources allocated already", "AllocateResources");
    if (count == 0 || bufferSize == 0)
        raise(kErrArgument, "no buffer to allocate", "AllocateResources");
    // No memory is set aside: grabAsync uses the two numbers as limits for the queue length and
    // the size of a buffer.
    _resources = true;
    _resourceCount = count;
    _resourceSize = bufferSize;
}

void Device::freeResources()
{
    std::lock_guard<std::mutex> lock(_m);
    _resources = false;
    // Requests still waiting are dropped without a completion, and their buffers are not written
    // any more.
    _requests.clear();
    _completions.clear();
}

bool Device::continuousShot()
{
    std::lock_guard<std::mutex> lock(_m);
    return _continuous;
}

void Device::setContinuousShot(bool on)
{
    std::lock_guard<std::mutex> lock(_m);
    // Returning here keeps the generation, and with it the timing of a run in progress.
    if (on == _continuous) return;
    if (on && !_resources) raise(kErrState, "no grab resources", "ContinuousShot");
    _continuous = on;
    // Without this, switching off and on again within a period would leave the old event valid
    // beside the new one, and two chains of frames would run.
    ++_generation;
    _nextFrame = timekeep::Duration(-1);
    // The first frame is due one full period after the start. With the trigger on nothing is
    // armed, and frames come from externalTrigger.
    if (on && !_triggerOn)
        scheduleFrame(timekeep::Clock::instance().now() + timekeep::fromMs(framePeriodMs()));
}

// Runs with _m held, so the clock must not call the event from within schedule: onFrame locks the
// same mutex.
void Device::scheduleFrame(timekeep::Duration due)
{
    _nextFrame = due;
    // A weak pointer lets a removed device die while an event is pending; the event then finds
    // nothing to lock and ends. The device has to be owned by a shared_ptr, as in Bus::addDevice,
    // or the pointer is empty and no frame comes.
    std::weak_ptr<Device> weak = weak_from_this();
    const std::uint64_t generation = _generation;
    timekeep::Clock::instance().schedule(due, [weak, generation, due] {
        if (auto self = weak.lock()) self->onFrame(generation, due);
    });
}

void Device::onFrame(std::uint64_t generation, timekeep::Duration due)
{
    std::lock_guard<std::mutex> lock(_m);
    // Tested under the lock, so a stop or removal that got in first is respected and the chain
    // ends here.
    if (generation != _generation || !_continuous || !_plugged) return;
    // With the trigger on, the event still re-arms itself but exposes nothing.
    if (!_triggerOn) exposeLocked(due);
    // Counts on from the due time and not from the present, so a late event does not shift the
    // following ones. The period is worked out anew, so changed settings count from the next
    // interval on.
    scheduleFrame(due + timekeep::fromMs(framePeriodMs()));
}

// Produces one frame from start to end with _m held by the caller, so settings cannot change
// halfway through.
void Device::exposeLocked(timekeep::Duration at)
{
    ++_exposed;
    // Advances for lost frames too, so a gap in the delivered counters shows how many frames were
    // missed.
    ++_frameCounter;
    if (_requests.empty()) {
        ++_lost;
        return;
    }
    const Request r = _requests.front();
    _requests.pop_front();
    int error = 0;
    // An injected Frame failure uses up the request and completes it with the injected code; the
    // buffer is not touched.
    if (_faults.take("Frame", error)) {
        _completions.push_back({kGrabDone, static_cast<unsigned long>(error), r.context});
        _completed.notify_all();
        return;
    }

    long w = 0, h = 0;
    int half = 2;
    frameGeometry(w, h, half);
    const std::uint32_t bpp = half >= 4 ? 2 : 1;
    // Uses half so that 1.5 bytes per pixel comes out whole: 640 * 480 * 3 / 2 = 460800.
    const std::size_t pixelBytes =
        static_cast<std::size_t>(w * h) * static_cast<std::size_t>(half) / 2;
    const std::size_t size = r.size;
    std::uint8_t* buf = r.buffer;
    // Clears old contents, so formats without rendered pixels and the gap between pixels and
    // blocks read as 0.
    std::memset(buf, 0, size);
    // Pixels: grey frames (8 or 16 bits) from the source, or the test pattern.
    if (half == 2 || half == 4) {
        std::vector<std::uint8_t> rendered;
        std::uint8_t* out = buf;
        // Rendering writes a whole image. A buffer too short for it gets its part from a scratch
        // image, of which the first size bytes are copied below.
        if (pixelBytes > size) {
            rendered.resize(pixelBytes);
            out = rendered.data();
        }
        if (_source) {
            camsim::FrameContext c;
            // Keeps the low 32 bits of the uid: 0030530000001201 becomes 0x1201. The uid has to
            // begin with hex digits, since stoull throws when it finds no number.
            c.serial = static_cast<std::uint32_t>(std::stoull(_desc.uid, nullptr, 16));
            c.exposureStart = at;
            // Raw units times seconds per unit, then milliseconds: 100 * 2e-5 * 1000 = 2 ms.
            c.shutterMs = _shutter * static_cast<double>(_timeBase) * 1000.0;
            c.gainDb = 0.0359 * static_cast<double>(_gain);
            c.frameCounter = _frameCounter;
            c.width = static_cast<std::uint32_t>(w);
            c.height = static_cast<std::uint32_t>(h);
            c.bytesPerPixel = bpp;
            if (_format == 7) {
                c.left = static_cast<std::uint32_t>(_f7[_mode].left);
                c.top = static_cast<std::uint32_t>(_f7[_mode].top);
            }
            _source->render(c, out, static_cast<std::size_t>(w) * bpp);
        } else {
            for (long r0 = 0; r0 < h; ++r0)
                for (long c0 = 0; c0 < w; ++c0) {
                    // A diagonal ramp that moves by one level per frame: column 3, row 2 and frame
                    // 5 give 3 + 4 + 5 = 12. The value wraps at 256 or 65536 when stored.
                    const std::uint32_t v = static_cast<std::uint32_t>(c0 + 2 * r0) + _frameCounter;
                    std::uint8_t* p = out + (static_cast<std::size_t>(r0 * w + c0)) * bpp;
                    if (bpp == 1) {
                        *p = static_cast<std::uint8_t>(v);
                    } else {
                        const std::uint16_t v16 = static_cast<std::uint16_t>(v);
                        std::memcpy(p, &v16, 2);
                    }
                }
        }
        if (out != buf) std::memcpy(buf, out, size);
    }

    // Grey levels of the pixels delivered.
    std::uint32_t lowest = 0xFFFFFFFF, highest = 0;
    std::uint64_t sum = 0, count = 0;
    // Counts the pixels that fit into the buffer. The levels have to be taken before the blocks
    // are written, which can overlay the last pixels in a tight buffer.
    const std::size_t shown = std::min(pixelBytes, size) / bpp;
    for (std::size_t i = 0; i < shown; ++i) {
        std::uint32_t v = buf[i];
        if (bpp == 2) {
            std::uint16_t v16;
            std::memcpy(&v16, buf + 2 * i, 2);
            v = v16;
        }
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        sum += v;
        ++count;
    }
    // Without a pixel the start value 0xFFFFFFFF would be reported as the darkest level.
    if (count == 0) lowest = 0;

    // Smart-feature blocks at the end of the buffer: the checksum last, the
    // extended data stream block nearest the pixels.
    std::size_t end = size;
    // Decided once, so the space reserved here and the writing at the end agree. A buffer below 4
    // bytes gets no checksum.
    const bool checksum = smartFeatureOn(kChecksumFeature) && end >= kChecksumBytes;
    if (checksum) end -= kChecksumBytes;
    // The blocks are laid from the end backwards, so the first in this list lies last. In a
    // 1000-byte buffer with features 1, 3 and 6 on, the checksum starts at 996, block 1 at 968 and
    // block 3 at 932.
    const int order[5] = {1, 2, 3, 4, 0};
    for (int f : order) {
        // A block that no longer fits is left out whole, which also keeps the unsigned end from
        // wrapping below 0; a shorter one later in the order may still find room.
        if (!smartFeatureOn(f) || kFrameBlocks[f].length > end) continue;
        end -= kFrameBlocks[f].length;
        std::uint8_t* block = buf + end;
        std::memset(block, 0, kFrameBlocks[f].length);
        // The four tag words fill 16 of the last 24 bytes, and the remaining 8 stay 0.
        for (int k = 0; k < 4; ++k)
            putWord(block + kFrameBlocks[f].length - 24 + 4 * k, kFrameBlocks[f].tag[k]);
        switch (f) {
            case 1:
                putWord(block, _frameCounter);
                break;
            case 2: {
                // Seconds modulo 128 go into bits 25 and up, 125 us cycles modulo 8000 into bits
                // 12 to 24. At 1500 ms that is second 1 and cycle 500 / 0.125 = 4000, stored as
                // 0x02FA0000.
                const double ms = timekeep::toMs(at);
                const std::uint32_t seconds =
                    static_cast<std::uint32_t>(std::floor(ms / 1000.0)) % 128u;
                const std::uint32_t cycles =
                    static_cast<std::uint32_t>(std::fmod(ms, 1000.0) / 0.125) % 8000u;
                putWord(block, seconds << 25 | cycles << 12);
                break;
            }
            case 3:
                putWord(block, lowest);
                putWord(block + 4, highest);
                // The mean is rounded down, and is 0 when there is no pixel. The sum is kept in 64
                // bits so a large 16-bit image does not overflow it.
                putWord(block + 8, static_cast<std::uint32_t>(count ? sum / count : 0));
                break;
            case 4:
                // The top bit is set and the low 12 bits carry the raw value, so this field shows
                // values up to 4095.
                putWord(block, 0x80000000u | (static_cast<std::uint32_t>(_gain) & 0xFFFu));
                putWord(block + 8, 0x80000000u | (static_cast<std::uint32_t>(_shutter) & 0xFFFu));
                break;
            default:
                break;
        }
    }
    if (checksum) {
        // Has to come after the blocks, because it covers them as well as the pixels: the whole
        // buffer except its own 4 bytes.
        std::uint32_t crc = frameChecksum(buf, size - kChecksumBytes);
        int spoil = 0;
        // Flipping one bit makes the stored value certain to differ from the computed one, while
        // the frame still completes with error 0.
        if (_faults.take("Checksum", spoil)) crc ^= 1u;
        putWord(buf + size - kChecksumBytes, crc);
    }
    _filled.push_back(buf);
    _completions.push_back({kGrabDone, 0, r.context});
    _completed.notify_all();
}

void Device::grabAsync(void* buffer, unsigned long size, std::uint32_t context)
{
    std::lock_guard<std::mutex> lock(_m);
    if (!_resources) raise(kErrState, "no grab resources", "GrabImageAsync");
    if (!buffer || size == 0 || size > _resourceSize)
        raise(kErrArgument, "buffer does not fit the resources", "GrabImageAsync");
    // Counts waiting requests: exposeLocked frees a place when it takes one, before the completion
    // is fetched.
    if (_requests.size() >= _resourceCount)
        raise(kErrState, "too many requests queued", "GrabImageAsync");
    _requests.push_back({static_cast<std::uint8_t*>(buffer), size, context});
}

void Device::waitForCompletion(int& functionCode, unsigned long& errorCode, std::uint32_t& context)
{
    std::unique_lock<std::mutex> lock(_m);
    // Waiting releases _m, so frames and notifications can come in meanwhile. The condition is
    // tested again on waking, as notify_all may wake several threads for one entry.
    _completed.wait(lock, [&] { return !_completions.empty(); });
    const Completion c = _completions.front();
    _completions.pop_front();
    functionCode = c.code;
    errorCode = c.error;
    context = c.context;
}

void Device::notify(int functionCode, std::uint32_t context)
{
    std::lock_guard<std::mutex> lock(_m);
    // Joins the same queue as the frames, so it is delivered after completions that were queued
    // earlier.
    _completions.push_back({functionCode, 0, context});
    _completed.notify_all();
}

void Device::cancel()
{
    std::lock_guard<std::mutex> lock(_m);
    _requests.clear();
}

std::uint32_t Device::readRegister(std::uint16_t high, std::uint32_t low)
{
    std::lock_guard<std::mutex> lock(_m);
    // The low part must be a multiple of 4, as registers are four bytes wide: 0xF2F00012 is
    // refused.
    if (high != 0xFFFF || (low & 3u) != 0)
        raise(kErrArgument, "invalid register address", "ReadRegister");
    std::uint32_t value = 0;
    // Asked first, because the smart-feature range answers for its whole block of addresses and
    // nothing there reaches _registers.
    if (readSmartRegister(low, value)) return value;
    if (low == kInitialize) return 0;
    const auto it = _registers.find(low);
    return it == _registers.end() ? 0 : it->second;
}

void Device::writeRegister(std::uint16_t high, std::uint32_t low, std::uint32_t value)
{
    std::lock_guard<std::mutex> lock(_m);
    if (high != 0xFFFF || (low & 3u) != 0)
        raise(kErrArgument, "invalid register address", "WriteRegister");
    if (writeSmartRegister(low, value)) return;
    if (low == kInitialize) {
        // Writes without the top bit have no effect and are not stored.
        if (value & 0x80000000u) factoryReset();
        return;
    }
    _registers[low] = value;
}

// The result tells whether the address lies in the smart-feature range, not whether a register
// exists there; value is set whenever the result is true.
bool Device::readSmartRegister(std::uint32_t address, std::uint32_t& value) const
{
    if (address < kSfAccess || address > 0xF2F0FFFF) return false;
    const auto& offered = _desc.smartFeatures;
    auto has = [&](int f) { return std::find(offered.begin(), offered.end(), f) != offered.end(); };
    value = 0;
    if (offered.empty()) {
        value = 0xFFFFFFFF;  // no framework behind these addresses
        return true;
    }
    if (address == kSfAccess || address == kSfAccess + 4) {
        value = _smartAccess[(address - kSfAccess) / 4];
        return true;
    }
    if (address >= kSfId && address < kSfId + 16) {
        value = _smartId[(address - kSfId) / 4];
        return true;
    }
    if (address == kSfAddress || address == kSfAddressHigh) {
        // This is how a client finds a feature: it writes the identifier's four words at kSfId and
        // reads the address here. Feature 1 gives 0xF2F02100 as low part and 0xFFFF as high part;
        // an unknown or absent feature gives 0.
        for (int f = 0; f < 9; ++f)
            if (has(f) && std::equal(_smartId, _smartId + 4, kSfIdentifiers[f]))
                value = address == kSfAddress ? featureAddress(f) : 0xFFFF;
        return true;
    }
    for (int f = 0; f < 9; ++f)
        if (has(f) && address == featureAddress(f)) {
            // The top bit says the feature is present, the lowest that it is on: 0x80000000 is
            // present but off, and an absent feature reads 0.
            value = 0x80000000u | ((_smartEnabled >> f) & 1u);
            return true;
        }
    if (has(7) && address >= kSfVersionHeader && address < kSfVersionHeader + 0x100) {
        const std::string& text = _desc.firmware;
        // Rounded up to full words: a text of 10 characters takes 3.
        const std::uint32_t words = static_cast<std::uint32_t>((text.size() + 3) / 4);
        if (address == kSfVersionHeader) {
            value = 0x80000000u | (words & 0xFFu) << 16;
            return true;
        }
        // The text starts one word behind the header, at index 0. For the header address itself
        // this would wrap, but that case has returned above.
        const std::uint32_t i = (address - kSfVersionHeader) / 4 - 1;
        for (std::uint32_t b = 0; b < 4 && i < words; ++b) {
            const std::size_t at = 4 * i + b;
            const std::uint8_t c = at < text.size() ? static_cast<std::uint8_t>(text[at]) : 0;
            // The first character goes into the highest byte, so the text 3.1 reads as 0x332E3100;
            // bytes past the end are 0.
            value |= std::uint32_t(c) << (24 - 8 * b);
        }
        return true;
    }
    if (has(5)) {
        // Signed, so an address below the feature's base gives a negative offset that matches no
        // case.
        switch (static_cast<std::int64_t>(address) - featureAddress(5)) {
            case 4:
                value = bitsOfFloat(_desc.timeBaseStep);
                return true;
            case 8:
                value = bitsOfFloat(_desc.timeBaseMin);
                return true;
            case 12:
                value = bitsOfFloat(_desc.timeBaseMax);
                return true;
            case 16:
                value = bitsOfFloat(_timeBase);
                return true;
            default:
                break;
        }
    }
    return true;  // the rest of the block reads 0
}

bool Device::writeSmartRegister(std::uint32_t address, std::uint32_t value)
{
    if (address < kSfAccess || address > 0xF2F0FFFF) return false;
    const auto& offered = _desc.smartFeatures;
    auto has = [&](int f) { return std::find(offered.begin(), offered.end(), f) != offered.end(); };
    // Without smart features the write is swallowed here and does not fall through to the plain
    // registers.
    if (offered.empty()) return true;
    if (address == kSfAccess || address == kSfAccess + 4) {
        _smartAccess[(address - kSfAccess) / 4] = value;
    } else if (address >= kSfId && address < kSfId + 16) {
        _smartId[(address - kSfId) / 4] = value;
    } else if (has(5) && address == featureAddress(5) + 16) {
        // Changes the exposure time passed to the frame source from the next frame on, while the
        // raw shutter value stays the same.
        _timeBase = floatOfBits(value);
    } else {
        // Bit 0 of the value replaces the feature's own bit and leaves the others as they are.
        // Switching features 0 to 4 or 6 also changes the size that bytePerFrame reports.
        for (int f = 0; f < 9; ++f)
            if (has(f) && address == featureAddress(f))
                _smartEnabled = (_smartEnabled & ~(1u << f)) | ((value & 1u) << f);
    }
    return true;
}

// ------------------------------------------------------------------ bus

Bus& Bus::instance()
{
    static Bus* bus = new Bus;  // never destroyed: clock events may outlive statics
    return *bus;
}

void Bus::reset()
{
    std::vector<std::shared_ptr<Device>> gone;
    {
        std::lock_guard<std::mutex> lock(_m);
        // The list is emptied under the bus lock and the devices are unplugged after it is
        // released, so the bus lock is not held while device locks are taken. No removal is
        // posted, and registered windows stay registered.
        gone.swap(_devices);
    }
    for (const auto& d : gone) d->unplug();
    _faults.clear();
}

std::shared_ptr<Device> Bus::addDevice(const DeviceDescription& description)
{
    auto device = std::make_shared<Device>(description);
    std::lock_guard<std::mutex> lock(_m);
    // The uid must be unique because removeDevice finds its device by it.
    for (const auto& d : _devices)
        if (d->description().uid == description.uid)
            throw std::invalid_argument("Bcam::sim::Bus: uid " + description.uid + " present");
    _devices.push_back(device);
    broadcast(win::DBT_DEVICEARRIVAL, description.devicePath());
    return device;
}

void Bus::loadFirstGenerationHead(std::shared_ptr<const camsim::FrameSource> camera0,
                                  std::shared_ptr<const camsim::FrameSource> camera1)
{
    // Clears the bus first; otherwise loading the head twice would run into the uid check of
    // addDevice.
    reset();
    const std::vector<DeviceDescription> head = firstGenerationHead();
    addDevice(head[0])->setFrameSource(std::move(camera0));
    addDevice(head[1])->setFrameSource(std::move(camera1));
}

bool Bus::removeDevice(const std::string& uid)
{
    // Declared outside the block so the device outlives its removal from the list and can be
    // unplugged once the bus lock is released.
    std::shared_ptr<Device> gone;
    {
        std::lock_guard<std::mutex> lock(_m);
        for (auto it = _devices.begin(); it != _devices.end(); ++it)
            if ((*it)->description().uid == uid) {
                gone = *it;
                _devices.erase(it);
                break;
            }
        if (!gone) return false;
        broadcast(win::DBT_DEVICEREMOVECOMPLETE, gone->devicePath());
    }
    gone->unplug();
    return true;
}

std::vector<std::shared_ptr<Device>> Bus::devices() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _devices;
}

std::shared_ptr<Device> Bus::device(const std::string& devicePath) const
{
    std::lock_guard<std::mutex> lock(_m);
    for (const auto& d : _devices)
        if (d->devicePath() == devicePath) return d;
    // CBcam::Open turns this null into error 2.
    return nullptr;
}

void Bus::registerClient(win::HWND hwnd)
{
    std::lock_guard<std::mutex> lock(_m);
    // Registering a window twice has no further effect, so it gets one message per event.
    if (std::find(_clients.begin(), _clients.end(), hwnd) == _clients.end())
        _clients.push_back(hwnd);
}

void Bus::unregisterClient(win::HWND hwnd)
{
    std::lock_guard<std::mutex> lock(_m);
    _clients.erase(std::remove(_clients.begin(), _clients.end(), hwnd), _clients.end());
}

// Walks _clients and _records without locking, so callers hold the bus's _m.
void Bus::broadcast(std::uintptr_t event, const std::string& name)
{
    constexpr std::size_t kKeptRecords = 64;
    for (win::HWND client : _clients) {
        auto record =
            std::make_shared<win::DEV_BROADCAST_DEVICEINTERFACE>(win::deviceInterfaceRecord(name));
        win::PostMessage(client, win::WM_DEVICECHANGE, event,
                         reinterpret_cast<win::LPARAM>(record.get()));
        // The message carries a bare pointer, so the record has to live on after posting. The last
        // 64 are kept, one per window and event: with two windows registered that covers 32
        // events, and a window must read its record before it is pushed out.
        _records.push_back(record);
        if (_records.size() > kKeptRecords) _records.pop_front();
    }
}

}  // namespace Bcam::sim
