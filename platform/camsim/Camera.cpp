/*
 * Simulates one IEEE-1394 camera: its register map, its properties and the timing of its
 * exposures. Public calls take the camera's lock, mostly through Taking or Changing, and then use
 * helpers that expect it to be held. Starting a stream or firing a trigger leads to exposeLocked,
 * which copies the current settings into a frame and schedules its delivery to the ring. In free
 * run, scheduleFreeRun and takeBegunExposures call each other in turn, one exposure planned at a
 * time. A step of _generation makes a planned exposure void, which is how stops and trigger
 * changes take effect without cancelling clock events.
 */
#include "platform/camsim/Camera.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/camsim/Bus.h"
#include "platform/camsim/CamSimLog.h"
#include "platform/camsim/CycleTime.h"
#include "platform/camsim/Registers.h"

namespace camsim {

namespace {

constexpr std::uint32_t kRegisterSpace = 0xF0000000;  // low 32 bits of 0xFFFF F000 0000

// Identifier words of the smart features 0 to 8, and where each one's
// control register lies.
const std::uint32_t kFeatureIds[9][4] = {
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
// Indexed by feature number like the identifiers. Feature 7 lies lowest, so the addresses do not
// rise with the index.
const std::uint32_t kFeatureAddress[9] = {0xF2F01200, 0xF2F01300, 0xF2F01400,
                                          0xF2F01500, 0xF2F01600, 0xF2F01700,
                                          0xF2F01800, 0xF2F01000, 0xF2F01900};
constexpr int kExtendedVersionFeature = 7;
constexpr int kShutterTimeBaseFeature = 5;
constexpr std::uint32_t kVersionHeader = 0xF2F01010;  // header of feature 7, then the text words
// The cap also keeps the text clear of the other features: 64 words after the header end at
// 0xF2F01110, below the control register at 0xF2F01200.
constexpr std::uint32_t kMaxVersionWords = 64;

// Gives the bit pattern of a float, the form in which the time base registers carry their values.
std::uint32_t floatBits(float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

// Largest n with offset + n * step <= x, computed with a little slack so that
// a value on the grid does not fall one step short.
std::int32_t rawBelow(double x, const PropertyDescription& p)
{
    // With offset 0 and step 0.1, x = 0.3 divides to 2.9999999999999996; the slack lifts it over
    // 3, where a bare floor would give 2. The step must be positive.
    return static_cast<std::int32_t>(std::floor((x - p.offset) / p.step + 1e-9));
}

std::int32_t clampRaw(std::int32_t raw, const PropertyDescription& p)
{
    return std::max(p.rawMin, std::min(p.rawMax, raw));
}

}  // namespace

Camera::Camera(const CameraDescription& description)
    : _desc(description), _temperature(description.temperature)
{
    _memory.assign(_desc.userMemorySize, 0xFF);
    // Memory not covered by the image keeps the value 0xFF. The image must not be longer than
    // userMemorySize, since the copy writes straight into _memory.
    std::copy(_desc.userMemoryImage.begin(), _desc.userMemoryImage.end(), _memory.begin());
    std::lock_guard<std::mutex> lock(_m);
    factoryReset();
}

Camera::~Camera() = default;

// The camera's lock for a call. On the real clock the exposures begun
// before the call are taken first; on the manual clock the exposure's event
// falls at its start, so tests see exposures in the clock's own order.
class Camera::Taking {
public:
    // Members are initialised in declaration order, so the lock is held before the body takes any
    // exposures. These then use the settings from before the call.
    explicit Taking(Camera& camera)
        : _camera(camera), _lock(camera._m), _real(!timekeep::Clock::instance().isManual())
    {
        if (_real) _camera.takeBegunExposures();
    }
    Taking(const Taking&) = delete;
    Taking& operator=(const Taking&) = delete;

protected:
    Camera& _camera;
    std::lock_guard<std::mutex> _lock;
    const bool _real;
};

// The lock of a call that may change the camera: besides, a change that
// brings the next frame's delivery forward moves its event.
class Camera::Changing : public Taking {
public:
    using Taking::Taking;
    // A derived destructor's body runs before the base's members are destroyed, so the lock is
    // still held here and the new settings are already in place.
    ~Changing()
    {
        if (_real) _camera.keepNextOnTime();
    }
};

bool Camera::isPlugged() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _plugged;
}

void Camera::factoryReset()
{
    // The caller holds the lock. A running stream ends here, while user memory, temperature, frame
    // source and the frame counts are left alone.
    stopLocked(Status::NotStreaming);
    _sparse.clear();
    _power = true;
    _videoFormat = 0xE0000000;  // format 7
    _videoMode = 0;
    _frameRateRegister = 0;
    _triggerMode = (_desc.triggerInquiry & 0x80000000u) ? 0x80000000u : 0;
    _gpioDirection = 0;
    for (std::uint32_t p = 0; p < 4; ++p) _strobeControl[p] = 0;
    // Strobe pins get their presence bit here. Writes to a pin without that bit are ignored, so
    // this decides which pins can be used; pin numbers must be 0 to 3.
    for (std::uint32_t pin : _desc.strobePins) _strobeControl[pin] = 0x80000000;
    _sync[0] = _sync[1] = 0;
    _frameInfo = 0;
    const Format7Description& f = _desc.format7;
    // The region starts as the full image at the origin, in one byte per pixel, with the largest
    // packet that fits it.
    _format7 =
        Format7State{0, 0, f.maxWidth, f.maxHeight, 0, maxPacketSize(f.maxWidth, f.maxHeight, 1)};
    _properties.clear();
    for (const auto& entry : _desc.properties) {
        const PropertyDescription& p = entry.second;
        PropertyValue v;
        v.valueA = p.rawDefault;
        // A property that cannot be switched off counts as on, whatever the description's default
        // says.
        v.onOff = p.onOffSettable ? p.onDefault : true;
        v.autoMode = p.autoSettable && p.autoDefault;
        _properties[entry.first] = v;
    }
    _smartAccess[0] = _smartAccess[1] = 0;
    for (auto& w : _smartId) w = 0;
    _smartEnabled = 0;
    // 20e-6 lies between the minimum 1e-6 and the maximum 1e-3 that readSmartFeature reports.
    _timeBase = floatBits(20e-6f);
    _busyUntil = timekeep::Duration(0);
}

// ---------------------------------------------------------------- registers

bool Camera::inUserMemory(std::uint32_t address) const
{
    // Computed in 64 bits, so a window near the top of the address space does not wrap round to
    // low addresses.
    const std::uint64_t base = std::uint64_t(kRegisterSpace) + _desc.userMemoryWindow;
    return _desc.userMemorySize != 0 && address >= base && address - base < _desc.userMemorySize;
}

Status Camera::readRegister(std::uint32_t address, std::uint32_t& value)
{
    // Taking is used for a read as well, because values such as the trigger's busy state depend on
    // exposures that have begun.
    Taking lock(*this);
    if (!_plugged) return Status::Unplugged;
    return readLocked(address, value);
}

Status Camera::writeRegister(std::uint32_t address, std::uint32_t value)
{
    Changing lock(*this);
    if (!_plugged) return Status::Unplugged;
    return writeLocked(address, value);
}

Status Camera::readBlock(std::uint32_t address, std::uint32_t* quadlets, std::uint32_t count)
{
    Taking lock(*this);
    if (!_plugged) return Status::Unplugged;
    // The end may touch 2^32 but not pass it: from 0xFFFFFFF8, two quadlets are accepted and three
    // are refused. The sum is made in 64 bits so that it cannot wrap. A count of 0 gives Ok.
    if (address % 4 != 0 || std::uint64_t(address) + 4ull * count > 0x100000000ull)
        return Status::InvalidArgument;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t a = address + 4 * i;
        const Status s = readLocked(a, quadlets[i]);
        if (s != Status::Ok) return s;
    }
    return Status::Ok;
}

Status Camera::writeBlock(std::uint32_t address, const std::uint32_t* quadlets, std::uint32_t count)
{
    // The whole block is written under one lock, so no clock event can take an exposure between
    // two quadlets.
    Changing lock(*this);
    if (!_plugged) return Status::Unplugged;
    if (address % 4 != 0 || std::uint64_t(address) + 4ull * count > 0x100000000ull)
        return Status::InvalidArgument;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Status s = writeLocked(address + 4 * i, quadlets[i]);
        if (s != Status::Ok) return s;
    }
    return Status::Ok;
}

Status Camera::readLocked(std::uint32_t address, std::uint32_t& value)
{
    // The caller holds the lock. Ranges are tested in a fixed order, user memory first, and the
    // first match answers. Past the alignment check a read does not fail: an address with nothing
    // behind it gives a value, not an error.
    if (address % 4 != 0) return Status::InvalidArgument;
    if (inUserMemory(address)) {
        // Quadlets are copied in host byte order. Window and size must be multiples of 4, so that
        // a copy from an aligned address ends inside the memory.
        const std::uint32_t at = address - kRegisterSpace - _desc.userMemoryWindow;
        std::memcpy(&value, _memory.data() + at, 4);
        return Status::Ok;
    }
    // Without smart features the range reads as all ones; with them, an address that
    // readSmartFeature does not know reads as 0.
    if (address >= reg::kSmartFeatureFirst && address <= reg::kSmartFeatureLast) {
        if (!_desc.smartFeatures)
            value = 0xFFFFFFFF;
        else if (!readSmartFeature(address, value))
            value = 0;
        return Status::Ok;
    }
    const Format7Description& f7 = _desc.format7;
    if (f7.available && address >= reg::kFormat7Base && address < reg::kFormat7Base + 0x100) {
        const std::uint32_t maxPacket =
            maxPacketSize(_format7.width, _format7.height, bytesPerPixel() == 2 ? 32 : 1);
        switch (address - reg::kFormat7Base) {
            case reg::kF7MaxImageSize:
                value = f7.maxWidth << 16 | f7.maxHeight;
                break;
            case reg::kF7UnitSize:
                value = f7.unitWidth << 16 | f7.unitHeight;
                break;
            case reg::kF7ImagePosition:
                value = _format7.left << 16 | _format7.top;
                break;
            case reg::kF7ImageSize:
                value = _format7.width << 16 | _format7.height;
                break;
            case reg::kF7ColorCoding:
                value = _format7.colorCoding << 24;
                break;
            case reg::kF7ColorCodingInquiry:
                // Coding number n is shown by bit 0x80000000 >> n: coding 0 gives 0x80000000 and
                // coding 5 gives 0x04000000.
                value = ((f7.pixelFormats & 0x1) ? 0x80000000u : 0) |
                        ((f7.pixelFormats & 0x20) ? 0x04000000u : 0);
                break;
            case reg::kF7PacketInquiry:
                value = f7.packetUnit << 16 | maxPacket;
                break;
            case reg::kF7BytePerPacket:
                // The upper half is the size in use, the lower half the largest one possible for
                // the present image size and coding.
                value = _format7.bytesPerPacket << 16 | maxPacket;
                break;
            case reg::kF7UnitPosition:
                value = f7.unitLeft << 16 | f7.unitTop;
                break;
            default:
                value = 0;
        }
        return Status::Ok;
    }
    if (!_desc.strobePins.empty() && address >= reg::kStrobeBase &&
        address < reg::kStrobeBase + 0x210) {
        const std::uint32_t offset = address - reg::kStrobeBase;
        value = 0;
        if (offset == 0) {
            // Pin numbers count down from the top bit: pin 1 is 0x40000000.
            for (std::uint32_t pin : _desc.strobePins) value |= 0x80000000u >> pin;
        } else if (offset >= 0x100 && offset < 0x110) {
            const std::uint32_t pin = (offset - 0x100) / 4;
            const bool output = (_gpioDirection & (0x80000000u >> pin)) != 0;
            // A pin's strobe inquiry stays 0 until the pin is switched to output, so GPIO
            // direction has to be written first.
            if (output && (_strobeControl[pin] & 0x80000000u)) value = 0x8E000FFF;
        } else if (offset >= 0x200) {
            value = _strobeControl[(offset - 0x200) / 4];
        }
        return Status::Ok;
    }
    switch (address) {
        case reg::kCycleTime:
            value = cycleTimeFromTicks(
                Bus::instance().clock(_desc.bus).ticksAt(timekeep::Clock::instance().now()));
            break;
        case reg::kInitialize:
            value = 0;
            break;
        case reg::kFormat7Mode0Inquiry:
            // Block addresses are given as quadlet offsets from the start of register space, so
            // the base is subtracted and the rest divided by 4.
            value = f7.available ? (reg::kFormat7Base - kRegisterSpace) >> 2 : 0;
            break;
        case reg::kStrobeOutputInquiry:
            value = _desc.strobePins.empty() ? 0 : (reg::kStrobeBase - kRegisterSpace) >> 2;
            break;
        case reg::kTriggerInquiry:
            value = _desc.triggerInquiry;
            break;
        case reg::kCurrentFrameRate:
            value = _frameRateRegister;
            break;
        case reg::kCurrentVideoMode:
            value = _videoMode;
            break;
        case reg::kCurrentVideoFormat:
            value = _videoFormat;
            break;
        case reg::kCameraPower:
            value = _power ? 0x80000000u : 0;
            break;
        case reg::kIsoEnable:
            // Shows whether a stream is running. Writes to this register are ignored; streams
            // start and stop through startStream and stopStream.
            value = _ring ? 0x80000000u : 0;
            break;
        case reg::kTemperature: {
            // Tenths of a kelvin: 25.0 degrees Celsius give 250 + 2731.5 = 2981.5, rounded to
            // 2982. The result is held within 12 bits, 0 to 4095.
            const long raw = std::lround(_temperature * 10.0 + 2731.5);
            value =
                _desc.temperaturePresent
                    ? 0x80000000u | static_cast<std::uint32_t>(std::max(0L, std::min(4095L, raw)))
                    : 0;
            break;
        }
        case reg::kTriggerMode:
            value = _triggerMode;
            break;
        case reg::kSoftwareTrigger:
            // The top bit says a software trigger is offered. Bit 0 is set when the camera is
            // ready and clear until the last frame's delivery time is reached.
            value =
                (_desc.triggerInquiry & 0x00010000u)
                    ? (timekeep::Clock::instance().now() < _busyUntil ? 0x80000000u : 0x80000001u)
                    : 0;
            break;
        case reg::kGpioDirection:
            value = _gpioDirection;
            break;
        case reg::kSync0:
            value = _sync[0];
            break;
        case reg::kSync1:
            value = _sync[1];
            break;
        case reg::kUserMemorySize: {
            value = 0;
            const std::uint32_t size = _desc.userMemorySize;
            if (size != 0) {
                // The size is given as a power of two with its exponent split in two: 512 bytes
                // have e = 9, stored as 5 and 4. Other sizes are rounded up, so 600 is reported as
                // 1024.
                std::uint32_t e = 0;
                while ((1u << e) < size) ++e;
                value = 0x80000000u | (e - e / 2) << 12 | e / 2;
            }
            break;
        }
        case reg::kUserMemoryWindow:
            value = _desc.userMemorySize ? _desc.userMemoryWindow >> 2 : 0;
            break;
        case reg::kFrameInfo:
            value = _desc.frameInfoPresent ? 0x80000000u | _frameInfo : 0;
            break;
        case reg::kExtendedVersion:
            value = _desc.version[0] << 24 | _desc.version[1] << 16 | _desc.version[2] << 12 |
                    _desc.version[3];
            break;
        default: {
            // Registers without a model of their own behave as plain storage: they return what was
            // last written, or 0.
            const auto it = _sparse.find(address);
            value = it == _sparse.end() ? 0 : it->second;
        }
    }
    return Status::Ok;
}

Status Camera::writeLocked(std::uint32_t address, std::uint32_t value)
{
    // The caller holds the lock. Ranges are tested in the same order as in readLocked, so an
    // address is written and read in the same place. Writes to read-only registers return Ok and
    // change nothing.
    if (address % 4 != 0) return Status::InvalidArgument;
    if (inUserMemory(address)) {
        const std::uint32_t at = address - kRegisterSpace - _desc.userMemoryWindow;
        std::memcpy(_memory.data() + at, &value, 4);
        return Status::Ok;
    }
    if (address >= reg::kSmartFeatureFirst && address <= reg::kSmartFeatureLast) {
        if (_desc.smartFeatures) writeSmartFeature(address, value);
        return Status::Ok;
    }
    const Format7Description& f7 = _desc.format7;
    if (f7.available && address >= reg::kFormat7Base && address < reg::kFormat7Base + 0x100) {
        switch (address - reg::kFormat7Base) {
            case reg::kF7ImagePosition:
                // Position and size are stored as written. startStream checks its own settings and
                // puts them in place of these.
                _format7.left = value >> 16;
                _format7.top = value & 0xFFFF;
                break;
            case reg::kF7ImageSize:
                _format7.width = value >> 16;
                _format7.height = value & 0xFFFF;
                break;
            case reg::kF7ColorCoding: {
                const std::uint32_t id = value >> 24;
                // Coding 0 needs format bit 0x1 and coding 5 needs bit 0x20. Any other coding is
                // ignored and the old one stays.
                if ((id == 0 && (f7.pixelFormats & 0x1)) || (id == 5 && (f7.pixelFormats & 0x20)))
                    _format7.colorCoding = id;
                break;
            }
            case reg::kF7BytePerPacket:
                _format7.bytesPerPacket = value >> 16;
                break;
            default:
                break;  // inquiries
        }
        return Status::Ok;
    }
    if (!_desc.strobePins.empty() && address >= reg::kStrobeBase &&
        address < reg::kStrobeBase + 0x210) {
        const std::uint32_t offset = address - reg::kStrobeBase;
        if (offset >= 0x200) {
            const std::uint32_t pin = (offset - 0x200) / 4;
            // The presence bit stays set and the low 26 bits are taken from the value, among them
            // 0x02000000, the switch that strobeOn tests.
            if (_strobeControl[pin] & 0x80000000u)
                _strobeControl[pin] = 0x80000000u | (value & 0x03FFFFFFu);
        }
        return Status::Ok;
    }
    switch (address) {
        case reg::kInitialize:
            if (value & 0x80000000u) {
                LOG4CPLUS_DEBUG(g_camSimLogger, "camera " << _desc.serial << ": INITIALIZE");
                // Ends a running stream too. The smart feature switches go off and the stored
                // registers are forgotten.
                factoryReset();
            }
            break;
        case reg::kCurrentFrameRate:
            _frameRateRegister = value & 0xE0000000u;
            break;
        case reg::kCurrentVideoMode:
            _videoMode = value & 0xE0000000u;
            break;
        case reg::kCurrentVideoFormat:
            _videoFormat = value & 0xE0000000u;
            break;
        case reg::kCameraPower:
            _power = (value & 0x80000000u) != 0;
            break;
        case reg::kTriggerMode: {
            const std::uint32_t inq = _desc.triggerInquiry;
            if (!(inq & 0x80000000u)) break;
            std::uint32_t n = 0x80000000u;
            // Bits the inquiry does not offer keep their present value and not the written one.
            // With mode 0 alone on offer, a write of mode 1 leaves the mode as it was.
            n |= (inq & 0x04000000u) ? (value & 0x02000000u) : (_triggerMode & 0x02000000u);
            n |= (inq & 0x02000000u) ? (value & 0x01000000u) : (_triggerMode & 0x01000000u);
            n |= value & 0x00E00000u;  // source
            const std::uint32_t mode = (value >> 16) & 0xF;
            const bool offered = (mode == 0 && (inq & 0x8000u)) || (mode == 1 && (inq & 0x4000u));
            n |= offered ? (value & 0x000F0000u) : (_triggerMode & 0x000F0000u);
            n |= value & 0xFFFu;
            const bool wasOn = triggerOn();
            _triggerMode = n;
            // The stream itself stays open across a change of trigger mode, and frames already
            // exposed are still delivered.
            if (wasOn != triggerOn()) {
                ++_generation;  // free-run exposures stop, or start again below
                if (_ring && !triggerOn()) scheduleFreeRun(timekeep::Clock::instance().now(), true);
            }
            break;
        }
        case reg::kSoftwareTrigger:
            // Needs the top bit in the value and software triggering in the inquiry. trigger then
            // checks stream, trigger mode and busy time, and a refused trigger still gives Ok.
            if ((value & 0x80000000u) && (_desc.triggerInquiry & 0x00010000u)) trigger(false);
            break;
        case reg::kGpioDirection:
            _gpioDirection = value & 0xF0000000u;
            break;
        case reg::kSync0:
            _sync[0] = value;
            break;
        case reg::kSync1:
            _sync[1] = value;
            break;
        case reg::kFrameInfo:
            // Items the description does not offer are masked out, so a read back shows which ones
            // were accepted.
            if (_desc.frameInfoPresent) _frameInfo = value & _desc.frameInfoItems;
            break;
        case reg::kCycleTime:
        case reg::kFormat7Mode0Inquiry:
        case reg::kStrobeOutputInquiry:
        case reg::kTriggerInquiry:
        case reg::kIsoEnable:
        case reg::kTemperature:
        case reg::kUserMemorySize:
        case reg::kUserMemoryWindow:
        case reg::kExtendedVersion:
            break;  // read-only
        default:
            _sparse[address] = value;
    }
    return Status::Ok;
}

bool Camera::readSmartFeature(std::uint32_t address, std::uint32_t& value) const
{
    // Features missing from the description behave as unknown throughout this method, even when
    // their address is known.
    auto offered = [&](int f) {
        return std::find(_desc.smartFeatureIds.begin(), _desc.smartFeatureIds.end(), f) !=
               _desc.smartFeatureIds.end();
    };
    if (address == reg::kSmartAccess0 || address == reg::kSmartAccess1) {
        value = _smartAccess[(address - reg::kSmartAccess0) / 4];
        return true;
    }
    if (address >= reg::kSmartFeatureId && address < reg::kSmartFeatureId + 16) {
        value = _smartId[(address - reg::kSmartFeatureId) / 4];
        return true;
    }
    if (address == reg::kSmartFeatureAddress || address == reg::kSmartFeatureAddressHigh) {
        value = 0;
        // All four identifier words must match an offered feature; otherwise the address reads 0.
        // The high address word is 0 in either case.
        for (int f = 0; f < 9; ++f)
            if (offered(f) && std::equal(_smartId, _smartId + 4, kFeatureIds[f]))
                value = address == reg::kSmartFeatureAddress ? kFeatureAddress[f] : 0;
        return true;
    }
    for (int f = 0; f < 9; ++f)
        if (offered(f) && address == kFeatureAddress[f]) {
            value = 0x80000000u | ((_smartEnabled >> f) & 1u);
            return true;
        }
    if (offered(kExtendedVersionFeature) && address >= kVersionHeader) {
        const std::string& text = _desc.extendedVersionText;
        // Rounded up to whole words: 15 characters give (15 + 3) / 4 = 4.
        const std::uint32_t words = std::min<std::uint32_t>(
            kMaxVersionWords, static_cast<std::uint32_t>((text.size() + 3) / 4));
        if (address == kVersionHeader) {
            value = 0x80000000u | words << 16;
            return true;
        }
        // The word after the header has index 0. An address past the text is not answered here and
        // goes on to the time base test.
        const std::uint32_t i = (address - kVersionHeader) / 4 - 1;
        if (i < words) {
            value = 0;
            for (std::uint32_t b = 0; b < 4; ++b) {
                const std::size_t at = 4 * i + b;
                const std::uint8_t c = at < text.size() ? static_cast<std::uint8_t>(text[at]) : 0;
                // The first character goes into the top byte; places past the end of the text are
                // filled with zeros.
                value |= std::uint32_t(c) << (24 - 8 * b);
            }
            return true;
        }
    }
    if (offered(kShutterTimeBaseFeature)) {
        const std::uint32_t base = kFeatureAddress[kShutterTimeBaseFeature];
        // Subtracted as signed 64-bit values, so an address below the base gives a negative number
        // and matches no case.
        switch (static_cast<std::int64_t>(address) - base) {
            case 4:
                value = floatBits(1e-6f);
                return true;  // step
            case 8:
                value = floatBits(1e-6f);
                return true;  // minimum
            case 12:
                value = floatBits(1e-3f);
                return true;  // maximum
            case 16:
                value = _timeBase;
                return true;  // current
            default:
                break;
        }
    }
    return false;
}

void Camera::writeSmartFeature(std::uint32_t address, std::uint32_t value)
{
    if (address == reg::kSmartAccess0 || address == reg::kSmartAccess1) {
        _smartAccess[(address - reg::kSmartAccess0) / 4] = value;
        return;
    }
    if (address >= reg::kSmartFeatureId && address < reg::kSmartFeatureId + 16) {
        _smartId[(address - reg::kSmartFeatureId) / 4] = value;
        return;
    }
    for (int f : _desc.smartFeatureIds)
        if (address == kFeatureAddress[f]) {
            // Clears the feature's bit and then sets it from bit 0 of the value: with feature 0
            // on, switching feature 2 on turns 001 into 101.
            _smartEnabled = (_smartEnabled & ~(1u << f)) | ((value & 1u) << f);
            return;
        }
    const auto& ids = _desc.smartFeatureIds;
    if (std::find(ids.begin(), ids.end(), kShutterTimeBaseFeature) != ids.end() &&
        address == kFeatureAddress[kShutterTimeBaseFeature] + 16)
        _timeBase = value;
}

// --------------------------------------------------------------- properties

std::int32_t Camera::dynamicRawMax(PropertyId id) const
{
    // The limit in force now, which moves with image size, packet size and frame rate. Calls do
    // not run in a circle: the shutter asks for the frame period when a frame rate is set, and
    // framePeriodMs asks for the shutter when none is.
    const PropertyDescription* p = described(id);
    if (!p) return 0;
    // Frames cannot come faster than their packets: a transfer of 0.75 ms allows at most 1333.3
    // frames per second, rounded down to a raw step.
    if (id == PropertyId::FrameRate) return clampRaw(rawBelow(1000.0 / transferMs(), *p), *p);
    // Free running at a set frame rate, an exposure lasts at most a frame
    // period; triggered or with the frame rate off, the camera waits for a
    // long exposure instead.
    if (id == PropertyId::Shutter && !triggerOn() && frameRateSet())
        return clampRaw(rawBelow(framePeriodMs(), *p), *p);
    return p->rawMax;
}

std::int32_t Camera::effectiveRaw(PropertyId id) const
{
    const PropertyDescription* p = described(id);
    if (!p) return 0;
    // The stored value is not changed by the limit. A shutter cut short by a high frame rate gets
    // its full length back when the rate falls.
    return std::max(p->rawMin, std::min(dynamicRawMax(id), _properties.at(id).valueA));
}

double Camera::transferMs() const
{
    const std::uint64_t bytes = std::uint64_t(_format7.width) * _format7.height * bytesPerPixel();
    // Taking at least one packet unit keeps a bytes-per-packet register written as 0 from causing
    // a division by zero.
    const std::uint64_t packet = std::max(_format7.bytesPerPacket, _desc.format7.packetUnit);
    // Rounds up to whole packets: 3072 bytes in packets of 512 need 6, which is 0.75 ms; 3073
    // bytes need 7.
    const std::uint64_t packets = std::max<std::uint64_t>(1, (bytes + packet - 1) / packet);
    return static_cast<double>(packets) * 0.125;  // one packet per 125 us cycle
}

bool Camera::frameRateSet() const
{
    if (!described(PropertyId::FrameRate)) return false;
    const PropertyValue& v = _properties.at(PropertyId::FrameRate);
    // In auto mode the rate value is not followed, and the camera runs as if no rate were set.
    return v.onOff && !v.autoMode;
}

double Camera::framePeriodMs() const
{
    const double transfer = transferMs();
    if (!frameRateSet()) {
        // As fast as the packets go, slowed by an exposure longer than that.
        const PropertyDescription* shutter = described(PropertyId::Shutter);
        const double exposure = shutter ? shutter->absAt(effectiveRaw(PropertyId::Shutter)) : 0.0;
        return std::max(transfer, exposure);
    }
    const PropertyDescription* p = described(PropertyId::FrameRate);
    const double fps = p->absAt(effectiveRaw(PropertyId::FrameRate));
    // A rate is a wish, not a promise: 100 frames per second ask for 10 ms, but a transfer of 12
    // ms makes the period 12 ms.
    return fps > 0.0 ? std::max(transfer, 1000.0 / fps) : transfer;
}

Status Camera::getProperty(PropertyId id, PropertyValue& value) const
{
    std::lock_guard<std::mutex> lock(_m);
    if (!_plugged) return Status::Unplugged;
    if (!described(id)) return Status::NotPresent;
    value = _properties.at(id);
    // Callers see the value in use, which may be lower than the one last set.
    value.valueA = effectiveRaw(id);
    return Status::Ok;
}

Status Camera::setProperty(PropertyId id, const PropertyValue& value)
{
    Changing lock(*this);
    if (!_plugged) return Status::Unplugged;
    const PropertyDescription* p = described(id);
    if (!p) return Status::NotPresent;
    // Checked against the limit of the moment, so the order of calls matters: for a shutter longer
    // than the present frame period, the frame rate has to be lowered first.
    if (value.valueA < p->rawMin || value.valueA > dynamicRawMax(id)) return Status::OutOfRange;
    PropertyValue& v = _properties.at(id);
    v.valueA = value.valueA;
    v.valueB = value.valueB;
    // Switches the property does not offer are corrected without an error: on/off becomes on, auto
    // becomes off.
    v.onOff = p->onOffSettable ? value.onOff : true;
    v.autoMode = p->autoSettable && value.autoMode;
    v.onePush = false;  // a one-push adjustment is over at once
    return Status::Ok;
}

Status Camera::getAbsolute(PropertyId id, double& value) const
{
    std::lock_guard<std::mutex> lock(_m);
    if (!_plugged) return Status::Unplugged;
    const PropertyDescription* p = described(id);
    if (!p || !p->absolute) return Status::NotPresent;
    value = p->absAt(effectiveRaw(id));
    return Status::Ok;
}

Status Camera::setAbsolute(PropertyId id, double value, bool onePush, bool onOff, bool autoMode)
{
    (void)onePush;  // a one-push adjustment is over at once
    Changing lock(*this);
    if (!_plugged) return Status::Unplugged;
    const PropertyDescription* p = described(id);
    if (!p || !p->absolute) return Status::NotPresent;
    const std::int32_t top = dynamicRawMax(id);
    const double lo = p->absAt(p->rawMin), hi = p->absAt(top);
    // Values that went through single precision may stray an ulp past a limit.
    const double slack = 1e-6 * std::max(1.0, std::max(std::fabs(lo), std::fabs(hi)));
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(value >= lo - slack && value <= hi + slack)) return Status::OutOfRange;
    // Goes to the nearest raw step: with offset 0 and step 0.1, a value of 0.26 becomes 3. The
    // limits are applied again below, since a value within the slack could round past them.
    const long raw = std::lround((value - p->offset) / p->step);
    PropertyValue& v = _properties.at(id);
    v.valueA = static_cast<std::int32_t>(std::max<long>(p->rawMin, std::min<long>(top, raw)));
    v.onOff = p->onOffSettable ? onOff : true;
    v.autoMode = p->autoSettable && autoMode;
    v.onePush = false;
    return Status::Ok;
}

Status Camera::propertyRange(PropertyId id, PropertyRange& range) const
{
    std::lock_guard<std::mutex> lock(_m);
    if (!_plugged) return Status::Unplugged;
    range = PropertyRange{};
    const PropertyDescription* p = described(id);
    // A property the camera lacks is no error here: the result is Ok with present left false,
    // where getProperty returns NotPresent.
    if (!p) return Status::Ok;
    range.present = true;
    range.absolute = p->absolute;
    range.onePush = p->onePushSettable;
    range.readOut = true;
    range.onOff = p->onOffSettable;
    range.autoMode = p->autoSettable;
    range.manual = true;
    range.rawMin = p->rawMin;
    // The upper limit is the one in force now, so a caller should ask again after changing frame
    // rate, image or packet size.
    range.rawMax = dynamicRawMax(id);
    range.absMin = p->absAt(range.rawMin);
    range.absMax = p->absAt(range.rawMax);
    return Status::Ok;
}

// ------------------------------------------------------------------ stream

std::uint32_t Camera::maxPacketSize(std::uint32_t width, std::uint32_t height,
                                    std::uint32_t pixelFormat) const
{
    const Format7Description& f = _desc.format7;
    const std::uint64_t bytes =
        std::max<std::uint64_t>(1, std::uint64_t(width) * height * (pixelFormat == 32 ? 2 : 1));
    // Rounds up to the next packet unit: 100 bytes with a unit of 8 give 104. A small image
    // therefore gets a limit below packetMax, and one packet carries all of it.
    const std::uint64_t whole = (bytes + f.packetUnit - 1) / f.packetUnit * f.packetUnit;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(f.packetMax, whole));
}

Status Camera::startStream(const StreamSettings& s, std::shared_ptr<FrameRing> ring)
{
    Changing lock(*this);
    if (!_plugged) return Status::Unplugged;
    if (_ring) return Status::Busy;
    const Format7Description& f = _desc.format7;
    // Formats are single bits, 1 for one byte per pixel and 32 for two. The description must offer
    // the one asked for.
    const bool formatOk =
        (s.pixelFormat == 1 || s.pixelFormat == 32) && (f.pixelFormats & s.pixelFormat);
    if (!f.available || s.mode != 0 || !formatOk || !ring || ring->size() == 0)
        return Status::InvalidArgument;
    // The region must lie on the unit grid and inside the sensor. The sums are made in 64 bits so
    // that a huge offset cannot wrap round and pass. All checks come before the first assignment,
    // so a refused start changes nothing.
    if (s.width == 0 || s.height == 0 || s.width % f.unitWidth || s.height % f.unitHeight ||
        s.left % f.unitLeft || s.top % f.unitTop || std::uint64_t(s.left) + s.width > f.maxWidth ||
        std::uint64_t(s.top) + s.height > f.maxHeight)
        return Status::InvalidArgument;
    if (s.bytesPerPacket < f.packetUnit || s.bytesPerPacket % f.packetUnit ||
        s.bytesPerPacket > maxPacketSize(s.width, s.height, s.pixelFormat))
        return Status::InvalidArgument;
    // The settings are copied into the register state, so register reads and the timing
    // calculations agree with the stream.
    _format7.left = s.left;
    _format7.top = s.top;
    _format7.width = s.width;
    _format7.height = s.height;
    _format7.colorCoding = s.pixelFormat == 32 ? 5 : 0;
    _format7.bytesPerPacket = s.bytesPerPacket;
    _videoFormat = 0xE0000000;
    _videoMode = 0;
    _stream = s;
    _ring = std::move(ring);
    ++_generation;
    // Forgets the busy time of an earlier stream, whose last delivery would otherwise block the
    // first triggers of this one.
    _busyUntil = timekeep::Duration(0);
    LOG4CPLUS_DEBUG(g_camSimLogger, "camera " << _desc.serial << ": stream " << s.width << "x"
                                              << s.height << " at (" << s.left << ", " << s.top
                                              << "), " << s.bytesPerPacket << " bytes per packet");
    // With inclusive set, an exposure may begin at this very moment if it falls on the bus grid.
    if (!triggerOn()) scheduleFreeRun(timekeep::Clock::instance().now(), true);
    return Status::Ok;
}

Status Camera::stopStream()
{
    Changing lock(*this);
    if (!_plugged) return Status::Unplugged;
    if (!_ring) return Status::NotStreaming;
    stopLocked(Status::NotStreaming);
    return Status::Ok;
}

Status Camera::stopStream(const FrameRing* ring)
{
    Changing lock(*this);
    if (!_plugged) return Status::Unplugged;
    // Acts just when the given ring is the one in use, so the owner of an ended stream cannot stop
    // the next one. The answer is Ok in both cases.
    if (_ring.get() == ring) stopLocked(Status::NotStreaming);
    return Status::Ok;
}

bool Camera::isStreaming() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _ring != nullptr;
}

void Camera::stopLocked(Status reason)
{
    // Done even without a ring, so nothing planned before this call can still expose.
    ++_generation;
    _next.pending = false;
    if (!_ring) return;
    _ring->close(reason);
    // The camera gives up its share of the ring. Deliveries already scheduled hold their own and
    // still reach it after it was closed.
    _ring.reset();
    LOG4CPLUS_DEBUG(g_camSimLogger, "camera " << _desc.serial << ": stream stopped");
}

void Camera::unplug()
{
    Changing lock(*this);
    // Set before the stream is stopped, all under one lock: a later register, property or stream
    // call finds the camera unplugged.
    _plugged = false;
    stopLocked(Status::Unplugged);
}

bool Camera::strobeOn(std::uint32_t pin) const
{
    // Three conditions together: the pin has a strobe, it is set to output, and its strobe is
    // switched on.
    return (_strobeControl[pin] & 0x80000000u) && (_gpioDirection & (0x80000000u >> pin)) &&
           (_strobeControl[pin] & 0x02000000u);
}

// Exposures start on a grid of phase + k * period, so cameras of one bus with equal periods expose
// together. With phase 0 and period 750, a start from 1000 gives 1500. From 1500 an inclusive call
// gives 1500 and an exclusive one 2250.
void Camera::scheduleFreeRun(timekeep::Duration from, bool inclusive)
{
    // At least one clock unit, so the division below cannot be by zero.
    const std::int64_t period =
        std::max<std::int64_t>(1, timekeep::fromMs(framePeriodMs()).count());
    const std::int64_t phase = timekeep::fromMs(Bus::instance().clock(_desc.bus).phaseMs).count();
    const std::int64_t d = from.count() - phase;
    std::int64_t k = d / period;  // floor division below
    // Integer division rounds towards zero. Before the phase, d = -100 with period 750 gives 0 and
    // has to become -1 to be the floor.
    if (d % period != 0 && d < 0) --k;
    if (!inclusive || k * period != d) ++k;
    const timekeep::Duration at(phase + k * period);
    // On the real clock one wake a frame: the exposure is taken at its
    // frame's delivery unless a call comes first.
    timekeep::Clock& clock = timekeep::Clock::instance();
    _next = NextExposure{true, at, clock.isManual() ? at : deliveryOf(at), _generation};
    // A weak pointer lets a removed camera be destroyed while its event is still waiting; the
    // event then does nothing.
    std::weak_ptr<Camera> self = weak_from_this();
    clock.schedule(_next.eventDue, [self] {
        if (auto camera = self.lock()) camera->onFreeRunEvent();
    });
}

void Camera::onFreeRunEvent()
{
    // A plain lock is enough, because the exposures are taken right here on either kind of clock.
    std::lock_guard<std::mutex> lock(_m);
    takeBegunExposures();
}

void Camera::takeBegunExposures()
{
    if (!_next.pending) return;
    const timekeep::Duration now = timekeep::Clock::instance().now();
    // Catches up after a delay: several exposures may have begun since the last look, and each is
    // taken with its own start time. An event that comes too early finds nothing begun.
    while (_next.pending && _next.at <= now) {
        _next.pending = false;
        // Planned before a stop, a restart or a change of trigger mode: the exposure is dropped
        // and the chain ends. Whoever raised the generation starts a new chain if one is needed.
        if (_next.generation != _generation || !_ring || triggerOn()) return;
        const timekeep::Duration at = _next.at;
        exposeLocked(at, false);
        // Not inclusive, or the same grid point would be exposed again without end.
        scheduleFreeRun(at, false);
    }
}

void Camera::keepNextOnTime()
{
    if (!_next.pending || _next.generation != _generation) return;
    // A later delivery needs nothing: the event takes the exposure and
    // schedules its frame then. The earlier event stays and finds nothing.
    const timekeep::Duration due = deliveryOf(_next.at);
    // Example: an exposure starts at 100 ms with a transfer of 1 ms. Cutting the shutter from 20
    // to 5 ms moves the delivery from 121 to 106 ms, so another event is needed at 106.
    if (due >= _next.eventDue) return;
    _next.eventDue = due;
    std::weak_ptr<Camera> self = weak_from_this();
    timekeep::Clock::instance().schedule(due, [self] {
        if (auto camera = self.lock()) camera->onFreeRunEvent();
    });
}

timekeep::Duration Camera::deliveryOf(timekeep::Duration at) const
{
    const PropertyDescription* shutter = described(PropertyId::Shutter);
    const double shutterMs = shutter ? shutter->absAt(effectiveRaw(PropertyId::Shutter)) : 0.0;
    // Transfer begins when the exposure ends: a start at 10 ms with a 5 ms shutter and 0.75 ms of
    // packets is delivered at 15.75 ms.
    return at + timekeep::fromMs(shutterMs + transferMs());
}

void Camera::trigger(bool external)
{
    if (!_ring || !triggerOn()) return;
    const timekeep::Duration now = timekeep::Clock::instance().now();
    // Triggers are not queued. Until the last frame's delivery time they are dropped; one at
    // exactly that time is accepted.
    if (now < _busyUntil) {
        LOG4CPLUS_DEBUG(g_camSimLogger,
                        "camera " << _desc.serial << ": trigger while busy, ignored");
        return;
    }
    exposeLocked(now, external);
}

void Camera::externalTrigger()
{
    Changing lock(*this);
    if (_plugged) trigger(true);
}

void Camera::exposeLocked(timekeep::Duration at, bool externallyTriggered)
{
    // Without power there is no frame and no count, but a free run keeps planning, so frames
    // return on the same grid once power is back.
    if (!_power) return;
    Frame frame;
    FrameContext& c = frame.context;
    c.serial = _desc.serial;
    c.exposureStart = at;
    const PropertyDescription* shutter = described(PropertyId::Shutter);
    const PropertyDescription* gain = described(PropertyId::Gain);
    c.shutterMs = shutter ? shutter->absAt(effectiveRaw(PropertyId::Shutter)) : 0.0;
    c.gainDb = gain ? gain->absAt(effectiveRaw(PropertyId::Gain)) : 0.0;
    // Pin n is bit 0x80 >> n. An external trigger marks pin 0, and a strobe on pin 2 adds 0x20.
    std::uint32_t gpio = externallyTriggered ? 0x80u : 0u;
    for (std::uint32_t pin = 0; pin < 4; ++pin)
        if (strobeOn(pin)) {
            c.strobeOn = true;
            gpio |= 0x80u >> pin;
        }
    c.frameCounter = _counter;
    // Geometry comes from the settings the stream was started with, not from the format 7
    // registers, which can be written while it runs.
    c.left = _stream.left;
    c.top = _stream.top;
    c.width = _stream.width;
    c.height = _stream.height;
    c.bytesPerPixel = _stream.pixelFormat == 32 ? 2 : 1;
    // The words follow in this fixed order and disabled items leave no gap, so a reader needs the
    // enabled set to find a given item.
    const std::uint32_t items = _desc.frameInfoPresent ? _frameInfo & _desc.frameInfoItems : 0;
    if (items & reg::kInfoTimeStamp) {
        const std::uint32_t ticks = Bus::instance().clock(_desc.bus).ticksAt(at);
        // The time stamp is that of the exposure's start, not of its delivery, adjusted by the two
        // sync registers.
        frame.infoWords.push_back(cycleTimeFromTicks(applySync(ticks, _sync[0], _sync[1])));
    }
    if (items & reg::kInfoGain)
        frame.infoWords.push_back(0x82000000u |
                                   (std::uint32_t(effectiveRaw(PropertyId::Gain)) & 0xFFF));
    if (items & reg::kInfoShutter)
        frame.infoWords.push_back(0x82000000u |
                                   (std::uint32_t(effectiveRaw(PropertyId::Shutter)) & 0xFFF));
    if (items & reg::kInfoFrameCounter) frame.infoWords.push_back(_counter);
    if (items & reg::kInfoGpio) frame.infoWords.push_back(gpio << 24);
    static const auto black = std::make_shared<const FlatFrameSource>(0.0);
    // Without a source the frame is black; a single black source serves all cameras.
    frame.source = _source ? _source : black;
    ++_counter;
    ++_exposed;

    const timekeep::Duration delivery = deliveryOf(at);
    // Blocks triggers until this frame has been delivered.
    _busyUntil = delivery;
    std::weak_ptr<Camera> self = weak_from_this();
    // The event keeps the ring of its own stream, so a late frame cannot land in the ring of a
    // stream started afterwards.
    std::shared_ptr<FrameRing> ring = _ring;
    // The frame travels in the event itself, which the clock holds in place.
    auto deliverFrame = [self = std::move(self), ring = std::move(ring), frame = std::move(frame)] {
        // Delivery runs without the camera's lock, which is taken just to count a drop. Results
        // other than Busy, such as those of a closed ring, are not counted.
        if (ring->deliver(frame) != Status::Busy) return;
        if (auto camera = self.lock()) {
            std::lock_guard<std::mutex> lock(camera->_m);
            ++camera->_dropped;
        }
        LOG4CPLUS_DEBUG(g_camSimLogger, "camera " << frame.context.serial << ": frame "
                                                  << frame.context.frameCounter
                                                  << " dropped, every buffer locked");
    };
    static_assert(sizeof(deliverFrame) <= timekeep::EventCallback::kInline,
                  "a frame's delivery fits in its clock event");
    timekeep::Clock::instance().schedule(delivery, std::move(deliverFrame));
}

// ----------------------------------------------------------------- the rest

void Camera::setFrameSource(std::shared_ptr<const FrameSource> source)
{
    // On the real clock, exposures that have already begun still get the old source. A null source
    // gives black frames.
    Changing lock(*this);
    _source = std::move(source);
}

void Camera::setTemperature(double celsius)
{
    std::lock_guard<std::mutex> lock(_m);
    _temperature = celsius;
}

std::vector<std::uint8_t> Camera::userMemory() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _memory;
}

void Camera::setUserMemory(std::uint32_t offset, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(_m);
    // Tested before the copy, so a refused call leaves the memory unchanged. The 64-bit sum keeps
    // a large offset from wrapping.
    if (std::uint64_t(offset) + bytes.size() > _memory.size())
        throw std::out_of_range("camsim::Camera::setUserMemory: past the end of the user memory");
    std::copy(bytes.begin(), bytes.end(), _memory.begin() + offset);
}

std::uint64_t Camera::framesExposed()
{
    // On the real clock an exposure is normally taken at its delivery. Taking catches up first, so
    // the count includes frames that have begun but not arrived.
    Taking lock(*this);
    return _exposed;
}

std::uint64_t Camera::framesDropped()
{
    Taking lock(*this);
    return _dropped;
}

std::uint32_t Camera::cycleTicksNow() const
{
    // Does not take the camera's lock; Bus::clock guards the clock table with its own.
    return Bus::instance().clock(_desc.bus).ticksAt(timekeep::Clock::instance().now());
}

}  // namespace camsim
