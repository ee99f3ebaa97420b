#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/camsim/CameraDescription.h"
#include "platform/camsim/FaultTable.h"
#include "platform/camsim/FrameRing.h"
#include "platform/camsim/Status.h"
#include "platform/timekeep/Clock.h"

namespace camsim {

// The value part of a property: raw value (and a second one the camera keeps
// but does not use), switched on, automatic, one-push (always reads false).
struct PropertyValue {
    std::int32_t valueA = 0;
    std::int32_t valueB = 0;
    bool onOff = true;
    bool autoMode = false;
    bool onePush = false;
};

// What a property offers now: the raw and absolute limits follow the camera's
// state (frame-rate maximum from the packet size, shutter maximum from the frame
// period while free running at a set frame rate, the whole range while
// triggered or with the frame rate off).
struct PropertyRange {
    bool present = false;
    bool absolute = false;
    bool onePush = false;
    bool readOut = false;
    bool onOff = false;  // can be switched on and off
    bool autoMode = false;
    bool manual = false;
    std::int32_t rawMin = 0, rawMax = 0;
    double absMin = 0.0, absMax = 0.0;
};

// A stream's geometry, as the SDK starts it: Format_7 mode 0 region, bytes per
// isochronous packet, SDK pixel format 1 (8-bit grey) or 32 (16-bit grey).
struct StreamSettings {
    std::uint32_t mode = 0;
    std::uint32_t left = 0, top = 0, width = 0, height = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t pixelFormat = 1;
};

// One simulated IEEE-1394 camera: a sparse 32-bit register file with the IIDC
// registers that the camera servers use, properties on a raw grid, Format_7
// streaming into a host ring of buffers, exposures in free run at the frame
// rate (on the grid of its bus) or one per trigger, frame information, user
// memory, and injected faults. Thread-safe; clock events reach it by weak
// reference, so it may go at any time.
class Camera : public std::enable_shared_from_this<Camera> {
public:
    explicit Camera(const CameraDescription& description);
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    const CameraDescription& description() const { return _desc; }
    std::uint32_t serial() const { return _desc.serial; }
    int busNumber() const { return _desc.bus; }
    bool isPlugged() const;

    // Registers, by the low 32 bits of their address (quadlet aligned).
    Status readRegister(std::uint32_t address, std::uint32_t& value);
    Status writeRegister(std::uint32_t address, std::uint32_t value);
    // Block transfers of quadlets from `address` on. Quadlets of the user memory
    // carry its bytes in memory order (as they lie in the buffer); register
    // quadlets carry values.
    Status readBlock(std::uint32_t address, std::uint32_t* quadlets, std::uint32_t count);
    Status writeBlock(std::uint32_t address, const std::uint32_t* quadlets, std::uint32_t count);

    // Properties; NotPresent for a property the camera lacks (or, for the
    // absolute calls, without absolute control); OutOfRange outside the range.
    Status getProperty(PropertyId id, PropertyValue& value) const;
    Status setProperty(PropertyId id, const PropertyValue& value);
    Status getAbsolute(PropertyId id, double& value) const;
    Status setAbsolute(PropertyId id, double value, bool onePush, bool onOff, bool autoMode);
    Status propertyRange(PropertyId id, PropertyRange& range) const;

    // Largest bytes per packet for a region of w x h pixels of the SDK pixel
    // format; the smallest is the packet unit.
    std::uint32_t maxPacketSize(std::uint32_t width, std::uint32_t height,
                                std::uint32_t pixelFormat) const;
    // Checks and applies the settings (Format_7 registers, format 7 mode 0,
    // ISO on) and streams into `ring`; Busy while streaming already.
    Status startStream(const StreamSettings& settings, std::shared_ptr<FrameRing> ring);
    Status stopStream();
    // Stops only a stream into `ring` (Ok when the camera streams elsewhere or not at all).
    Status stopStream(const FrameRing* ring);
    bool isStreaming() const;

    // The trigger input (pin 0) fires: one exposure when the trigger is on and
    // the camera is ready.
    void externalTrigger();

    // What the frames show; null (the default): flat black.
    void setFrameSource(std::shared_ptr<const FrameSource> source);
    void setTemperature(double celsius);
    std::vector<std::uint8_t> userMemory() const;
    void setUserMemory(std::uint32_t offset, const std::vector<std::uint8_t>& bytes);

    FaultTable& faults() { return _faults; }

    // Free-run exposures are taken when their frame is due or when a call
    // reaches the camera after they began, whichever comes first; these
    // take the ones begun by now.
    std::uint64_t framesExposed();
    std::uint64_t framesDropped();
    // The bus date (ticks) of the camera's clock now, without its synchronisation.
    std::uint32_t cycleTicksNow() const;

    // The camera leaves the bus: every later call answers Unplugged and a
    // running stream ends with it (used by the bus).
    void unplug();

private:
    struct Format7State {
        std::uint32_t left = 0, top = 0, width = 0, height = 0;
        std::uint32_t colorCoding = 0;  // 0 mono 8, 5 mono 16
        std::uint32_t bytesPerPacket = 0;
    };

    void factoryReset();
    Status readLocked(std::uint32_t address, std::uint32_t& value);
    Status writeLocked(std::uint32_t address, std::uint32_t value);
    bool readSmartFeature(std::uint32_t address, std::uint32_t& value) const;
    void writeSmartFeature(std::uint32_t address, std::uint32_t value);
    bool inUserMemory(std::uint32_t address) const;

    const PropertyDescription* described(PropertyId id) const { return _desc.property(id); }
    std::int32_t dynamicRawMax(PropertyId id) const;
    std::int32_t effectiveRaw(PropertyId id) const;
    double transferMs() const;     // readout of one frame of the current Format_7 state
    bool frameRateSet() const;     // frame-rate control on, manual
    double framePeriodMs() const;  // between free-run exposures
    bool triggerOn() const { return (_triggerMode & 0x02000000u) != 0; }
    std::uint32_t bytesPerPixel() const { return _format7.colorCoding == 5 ? 2 : 1; }
    bool strobeOn(std::uint32_t pin) const;

    // Exposures and their delivery (camera mutex held).
    class Taking;
    class Changing;
    void scheduleFreeRun(timekeep::Duration from, bool inclusive);
    void onFreeRunEvent();
    void takeBegunExposures();
    void keepNextOnTime();
    timekeep::Duration deliveryOf(timekeep::Duration at) const;
    void exposeLocked(timekeep::Duration at, bool externallyTriggered);
    void trigger(bool external);
    void stopLocked(Status reason);

    const CameraDescription _desc;
    FaultTable _faults;

    mutable std::mutex _m;
    bool _plugged = true;
    std::unordered_map<std::uint32_t, std::uint32_t> _sparse;  // registers not modelled below
    bool _power = true;
    std::uint32_t _videoFormat = 0, _videoMode = 0, _frameRateRegister = 0;
    std::uint32_t _triggerMode = 0;
    std::uint32_t _gpioDirection = 0;
    std::uint32_t _strobeControl[4] = {0, 0, 0, 0};
    std::uint32_t _sync[2] = {0, 0};
    std::uint32_t _frameInfo = 0;
    Format7State _format7;
    std::map<PropertyId, PropertyValue> _properties;
    double _temperature;
    std::vector<std::uint8_t> _memory;
    std::uint32_t _smartAccess[2] = {0, 0};
    std::uint32_t _smartId[4] = {0, 0, 0, 0};
    std::uint32_t _smartEnabled = 0;  // bit f: feature f switched on
    std::uint32_t _timeBase = 0;      // current shutter time base, single-precision bits

    // Stream.
    std::shared_ptr<FrameRing> _ring;
    StreamSettings _stream;
    std::uint64_t _generation = 0;  // a stale next exposure carries an older one
    // The next free-run exposure: it sees the camera as it is at its start,
    // so it waits for its frame's delivery (an event at eventDue) or for the
    // first call after it began, which may change the camera.
    struct NextExposure {
        bool pending = false;
        timekeep::Duration at{0};
        timekeep::Duration eventDue{0};
        std::uint64_t generation = 0;
    };
    NextExposure _next;
    timekeep::Duration _busyUntil{0};
    std::uint32_t _counter = 0;
    std::uint64_t _exposed = 0;
    std::uint64_t _dropped = 0;
    std::shared_ptr<const FrameSource> _source;
};

}  // namespace camsim
