#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/camsim/FaultTable.h"
#include "platform/camsim/FrameSource.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/WinTypes.h"

namespace Bcam::sim {

// One format-7 mode of a device. Sizes and positions in pixels.
struct Format7Mode {
    long maxWidth = 1392, maxHeight = 1040;
    long unitWidth = 4, unitHeight = 2;    // size steps
    long unitLeft = 4, unitTop = 2;        // position steps
    std::vector<int> colorCodes = {0, 5};  // IIDC colour codes: 0 mono 8, 5 mono 16
    unsigned long packetUnit = 4;          // also the smallest packet, bytes
    unsigned long packetMax = 4092;
};

// What makes a simulated device.
struct DeviceDescription {
    std::string uid = "0030530000000001";  // 16 hex digits of the device path
    std::string path;                      // the device path itself; empty: from uid
    std::string vendor = "CamSim";
    std::string model = "A102f";
    std::string firmware = "A102f v1.0.30.0";  // also the extended version text
    // Fixed formats offered: (format, mode, rate index).
    std::vector<std::vector<int>> videoModes = {{0, 5, 2}, {0, 5, 3}, {0, 5, 4}};
    std::map<int, Format7Mode> format7 = {{0, Format7Mode{}}};
    unsigned long shutterMin = 1, shutterMax = 4095, shutterDefault = 500;
    unsigned long gainMin = 0, gainMax = 255, gainDefault = 0;
    std::vector<int> triggerModes = {0, 1};
    // Smart features offered (0 to 8); none: no smart-feature framework.
    std::vector<int> smartFeatures = {0, 1, 2, 3, 4, 6, 7};
    float timeBaseMin = 1e-6f, timeBaseMax = 1e-3f, timeBaseStep = 1e-6f;

    // The device path: path, else "\\?\1394#<uid>#{bcam-camera}".
    std::string devicePath() const;
};

// The checksum a device puts after a frame: CRC-16 of polynomial
// x^16 + x^12 + x^5 + 1, register starting at 0, bytes fed most significant
// bit first, nothing reflected or inverted.
std::uint16_t frameChecksum(const std::uint8_t* data, std::size_t n);

// The two cameras of a first-generation head.
std::vector<DeviceDescription> firstGenerationHead();

// A simulated IEEE-1394 camera of the BCAM API: its settings, raw registers
// (with the smart-feature framework), grab requests completed in order by
// frames due on the process clock, and injected failures. Thread-safe; the
// clock reaches it by weak reference.
//
// Failures: faults().failNext(operation, n, code) makes the next n calls of an
// API operation raise BcamException with that code ("Open", "Close",
// "GetVideoMode", "SetVideoMode", "IsVideoModeSupported", "VendorName",
// "ModelName", "CameraFirmwareVersion", "Shutter", "Gain", "Trigger",
// "FormatSeven", "ReadRegister", "WriteRegister", "AllocateResources",
// "FreeResources", "ContinuousShot", "GrabImageAsync", "WaitForCompletion",
// "Notify", "Cancel", and "ImageSize" for reads of a format-7 image size
// after "FormatSeven"); "Frame" makes the next n frames complete their request
// with that error code and no data; "Checksum" spoils the next n frames'
// checksums.
class Device : public std::enable_shared_from_this<Device> {
public:
    explicit Device(DeviceDescription description);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const DeviceDescription& description() const { return _desc; }
    std::string devicePath() const { return _desc.devicePath(); }

    camsim::FaultTable& faults() { return _faults; }
    // What the frames show; null: a test pattern, pixel (c, r) of frame n
    // = (c + 2r + n) modulo the pixel range.
    void setFrameSource(std::shared_ptr<const camsim::FrameSource> source);

    // Format-7 position and size writes, in order: "position x,y", "size w,h".
    std::vector<std::string> geometryCalls() const;
    // Frames exposed and frames lost for want of a request.
    std::uint64_t framesExposed() const;
    std::uint64_t framesLost() const;
    std::size_t pendingRequests() const;
    // The buffers of the requests completed with a frame, in order.
    std::vector<const std::uint8_t*> filledBuffers() const;
    // Completes a request that is not the oldest, or none: a completion of
    // (code, error, context) as if the device had sent it.
    void postCompletion(int functionCode, unsigned long errorCode, std::uint32_t context);
    // Due date of the next frame (ms on the process clock); negative when
    // none is scheduled.
    double nextFrameMs() const;
    // The trigger input fires: one frame when the trigger is on.
    void externalTrigger();

    // ---- used by the API (raise BcamException)
    void open();
    void close();
    void unplug();
    bool isPlugged() const;
    void fault(const char* operation);  // raises an injected failure

    void getVideoMode(int& format, int& mode, int& rate);
    void setVideoMode(int format, int mode, int rate);
    bool isVideoModeSupported(int format, int mode, int rate);

    unsigned long property(int id, int which);  // which: 0 value, 1 min, 2 max
    void setProperty(int id, unsigned long value);
    bool triggerOn();
    void setTriggerOn(bool on);
    int triggerMode();
    void setTriggerMode(int mode);
    bool triggerPolarity();
    void setTriggerPolarity(bool high);
    bool isTriggerModeSupported(int mode);

    // Format 7; `what`: 0 position, 1 size, 2 colour code, 3 bytes per packet.
    const Format7Mode& format7Mode(int mode);
    void format7Get(int mode, int what, long& a, long& b);
    void format7Set(int mode, int what, long a, long b);
    unsigned long bytePerFrame(int mode);

    void allocateResources(unsigned long count, unsigned long bufferSize);
    void freeResources();
    bool continuousShot();
    void setContinuousShot(bool on);
    void grabAsync(void* buffer, unsigned long size, std::uint32_t context);
    void waitForCompletion(int& functionCode, unsigned long& errorCode, std::uint32_t& context);
    void notify(int functionCode, std::uint32_t context);
    void cancel();

    std::uint32_t readRegister(std::uint16_t high, std::uint32_t low);
    void writeRegister(std::uint16_t high, std::uint32_t low, std::uint32_t value);

private:
    struct F7State {
        long left = 0, top = 0, width = 0, height = 0;
        int colorCode = 0;
        unsigned long bytesPerPacket = 0;
    };
    struct Request {
        std::uint8_t* buffer;
        unsigned long size;
        std::uint32_t context;
    };
    struct Completion {
        int code;
        unsigned long error;
        std::uint32_t context;
    };

    [[noreturn]] void raise(unsigned long code, const std::string& text, const char* operation);
    void requirePlugged(const char* operation);
    void factoryReset();
    bool smartFeatureOn(int feature) const;
    unsigned long smartFeatureBytes() const;
    // Pixels of the current mode: width, height, bytes per pixel x 2.
    void frameGeometry(long& width, long& height, int& halfBytesPerPixel) const;
    double framePeriodMs() const;
    void scheduleFrame(timekeep::Duration due);
    void onFrame(std::uint64_t generation, timekeep::Duration due);
    void exposeLocked(timekeep::Duration at);
    bool readSmartRegister(std::uint32_t address, std::uint32_t& value) const;
    bool writeSmartRegister(std::uint32_t address, std::uint32_t value);

    const DeviceDescription _desc;
    camsim::FaultTable _faults;

    mutable std::mutex _m;
    std::condition_variable _completed;
    bool _plugged = true;
    bool _open = false;
    int _format = 7, _mode = 0, _rate = -1;
    std::map<int, F7State> _f7;
    unsigned long _shutter = 0, _gain = 0;
    bool _triggerOn = false, _triggerHigh = false;
    int _triggerMode = 0;
    std::map<std::uint32_t, std::uint32_t> _registers;
    std::uint32_t _smartAccess[2] = {0, 0};
    std::uint32_t _smartId[4] = {0, 0, 0, 0};
    std::uint32_t _smartEnabled = 0;  // bit f: feature f on
    float _timeBase = 2e-5f;

    bool _resources = false;
    unsigned long _resourceCount = 0, _resourceSize = 0;
    bool _continuous = false;
    std::uint64_t _generation = 0;  // frame events of an older run carry an older one
    timekeep::Duration _nextFrame{-1};
    std::deque<Request> _requests;
    std::deque<Completion> _completions;
    std::uint32_t _frameCounter = 0;
    std::uint64_t _exposed = 0, _lost = 0;
    std::vector<std::string> _geometryCalls;
    std::vector<const std::uint8_t*> _filled;
    std::shared_ptr<const camsim::FrameSource> _source;
};

// The devices of the process, in arrival order, and the windows told of
// their comings and goings. Thread-safe.
class Bus {
public:
    static Bus& instance();

    // Removes every device without a message, drops the client windows'
    // records and clears the bus faults.
    void reset();
    // A device arrives (std::invalid_argument for a uid already present).
    std::shared_ptr<Device> addDevice(const DeviceDescription& description);
    // The device leaves; false when there is none of that uid.
    bool removeDevice(const std::string& uid);
    // The two cameras of a first-generation head, showing the two sources
    // (null: the test pattern); the bus is emptied first, without messages.
    void loadFirstGenerationHead(std::shared_ptr<const camsim::FrameSource> camera0,
                                 std::shared_ptr<const camsim::FrameSource> camera1);
    std::vector<std::shared_ptr<Device>> devices() const;
    std::shared_ptr<Device> device(const std::string& devicePath) const;  // null when absent

    void registerClient(win::HWND hwnd);
    void unregisterClient(win::HWND hwnd);
    // Faults of "DeviceNames", "RegisterClient" and "UnregisterClient".
    camsim::FaultTable& faults() { return _faults; }

private:
    Bus() = default;
    void broadcast(std::uintptr_t event, const std::string& name);

    mutable std::mutex _m;
    std::vector<std::shared_ptr<Device>> _devices;
    std::vector<win::HWND> _clients;
    // Records of messages posted and perhaps not yet read.
    std::deque<std::shared_ptr<void>> _records;
    camsim::FaultTable _faults;
};

}  // namespace Bcam::sim
