/*
 * Puts the camera API in front of a simulated device. CBcam::device is the gate for the settings
 * and grab calls: it checks that the camera is open and plugged, raises a failure injected under
 * the operation's name, and hands out the device for one call. Open finds the device on the bus
 * and keeps it in _device, and Close or the destructor gives it up. The property objects hold a
 * pointer to their camera and carry no settings themselves, so a value read is the device's
 * current one.
 */
#include "platform/bcam/Bcam.h"

#include "platform/bcam/SimDevice.h"

namespace Bcam {

namespace {

[[noreturn]] void bcamRaise(unsigned long code, const std::string& text, const char* operation)
{
    throw BcamException(code, text, operation);
}

}  // namespace

// The views receive this before the rest of the camera is built, which works because they just
// store the pointer. The ids 0 and 1 are what Device::property takes for shutter and gain.
CBcam::CBcam()
    : Info(this),
      Shutter(this, 0),
      Gain(this, 1),
      Trigger(this),
      FormatSeven(this),
      ContinuousShot(this)
{
}

CBcam::~CBcam()
{
    // Goes to the device directly and not through Close, whose fault check can throw; an exception
    // leaving a destructor would end the program.
    if (_device) _device->close();
}

// The order of the checks decides which error is seen: closed (1), removed (4), then a failure
// injected for the operation, then one for the detail. The reference is good while _device is
// held, so callers use it at once and do not keep it.
sim::Device& CBcam::device(const char* operation, const char* detail) const
{
    if (!_device) bcamRaise(1, "the camera is not open", operation);
    if (!_device->isPlugged()) bcamRaise(4, "the device was removed", operation);
    _device->fault(operation);
    if (detail) _device->fault(detail);
    return *_device;
}

void CBcam::Open(const std::string& deviceName, win::HWND)
{
    if (_device) bcamRaise(5, "the camera is open already", "Open");
    std::shared_ptr<sim::Device> d = sim::Bus::instance().device(deviceName);
    if (!d) bcamRaise(2, "no such device: " + deviceName, "Open");
    d->open();
    // Stored after open() has succeeded, so a refused Open leaves the camera closed and free for
    // another try.
    _device = std::move(d);
    _deviceName = deviceName;
}

void CBcam::Close()
{
    if (!_device) return;
    // Comes before the release: an injected failure leaves the camera open with _device still set.
    // Closing a closed camera returns above without reaching it.
    _device->fault("Close");
    _device->close();
    _device.reset();
}

bool CBcam::IsOpen() const
{
    return _device != nullptr;
}

void CBcam::RegisterClient(win::HWND hWnd)
{
    int code = 0;
    // These calls are static and have no device, so their injected failures come from the bus's
    // own list.
    if (sim::Bus::instance().faults().take("RegisterClient", code))
        bcamRaise(static_cast<unsigned long>(code), "RegisterClient failed", "RegisterClient");
    sim::Bus::instance().registerClient(hWnd);
}

void CBcam::UnregisterClient(win::HWND hWnd)
{
    int code = 0;
    if (sim::Bus::instance().faults().take("UnregisterClient", code))
        bcamRaise(static_cast<unsigned long>(code), "UnregisterClient failed", "UnregisterClient");
    sim::Bus::instance().unregisterClient(hWnd);
}

std::string CBcam::CInfo::VendorName() const
{
    return _owner->device("VendorName").description().vendor;
}

std::string CBcam::CInfo::ModelName() const
{
    return _owner->device("ModelName").description().model;
}

std::string CBcam::CInfo::CameraFirmwareVersion() const
{
    return _owner->device("CameraFirmwareVersion").description().firmware;
}

std::string CBcam::CInfo::DeviceName() const
{
    // Skips device(), so the name can be read on a closed or removed camera; it stays the last one
    // opened, since Close does not clear it.
    return _owner->_deviceName;
}

void CBcam::GetVideoMode(int& format, int& mode, int& rate) const
{
    device("GetVideoMode").getVideoMode(format, mode, rate);
}

void CBcam::SetVideoMode(int format, int mode, int rate)
{
    device("SetVideoMode").setVideoMode(format, mode, rate);
}

bool CBcam::IsVideoModeSupported(int format, int mode, int rate) const
{
    return device("IsVideoModeSupported").isVideoModeSupported(format, mode, rate);
}

namespace {
const char* propertyName(int id)
{
    // Gives the name used for faults and errors of the property. An id other than 0 counts as
    // gain, as it does in Device::property.
    return id == 0 ? "Shutter" : "Gain";
}
}  // namespace

unsigned long CBcam::CScalarProperty::CRawRegister::operator()() const
{
    // The second argument selects what is read: 0 the current value, 1 the lower limit, 2 the
    // upper limit.
    return _owner->device(propertyName(_id)).property(_id, 0);
}

unsigned long CBcam::CScalarProperty::CRawRegister::Min() const
{
    return _owner->device(propertyName(_id)).property(_id, 1);
}

unsigned long CBcam::CScalarProperty::CRawRegister::Max() const
{
    return _owner->device(propertyName(_id)).property(_id, 2);
}

void CBcam::CScalarProperty::CRawRegister::operator=(unsigned long value)
{
    // The range check sits in Device::setProperty, which raises code 3 and keeps the old value.
    _owner->device(propertyName(_id)).setProperty(_id, value);
}

bool CBcam::CTrigger::CBoolControl::operator()() const
{
    // The parts of the trigger share one fault name, so a failure injected under it is not tied to
    // a particular part.
    return _owner->device("Trigger").triggerOn();
}

void CBcam::CTrigger::CBoolControl::operator=(bool on)
{
    _owner->device("Trigger").setTriggerOn(on);
}

int CBcam::CTrigger::CMode::operator()() const
{
    return _owner->device("Trigger").triggerMode();
}

void CBcam::CTrigger::CMode::operator=(int mode)
{
    _owner->device("Trigger").setTriggerMode(mode);
}

bool CBcam::CTrigger::CPolarity::operator()() const
{
    return _owner->device("Trigger").triggerPolarity();
}

void CBcam::CTrigger::CPolarity::operator=(bool high)
{
    _owner->device("Trigger").setTriggerPolarity(high);
}

bool CBcam::CTrigger::IsModeSupported(int mode) const
{
    return _owner->device("Trigger").isTriggerModeSupported(mode);
}

CPoint CBcam::CFormatSeven::CImagePosition::operator()() const
{
    long x = 0, y = 0;
    // The selector is 0 for position, 1 for size, 2 for colour code and 3 for bytes per packet.
    // The mode is checked in the device, so FormatSeven[mode] itself does not raise for an absent
    // mode; this call does.
    _owner->device("FormatSeven").format7Get(_mode, 0, x, y);
    return CPoint{x, y};
}

void CBcam::CFormatSeven::CImagePosition::operator=(CPoint p)
{
    _owner->device("FormatSeven").format7Set(_mode, 0, p.x, p.y);
}

CSize CBcam::CFormatSeven::CImagePosition::Inc() const
{
    const sim::Format7Mode& m = _owner->device("FormatSeven").format7Mode(_mode);
    // A position has to be a multiple of these steps, or format7Set refuses it.
    return CSize{m.unitLeft, m.unitTop};
}

CSize CBcam::CFormatSeven::CImageSize::operator()() const
{
    long w = 0, h = 0;
    // The detail name lets a failure hit the reading of the size alone, without touching the other
    // format-7 settings.
    _owner->device("FormatSeven", "ImageSize").format7Get(_mode, 1, w, h);
    return CSize{w, h};
}

void CBcam::CFormatSeven::CImageSize::operator=(CSize s)
{
    // Checked against the current position: with left at 8 and a maximum width of 640, a width of
    // 640 is refused until left is back at 0.
    _owner->device("FormatSeven").format7Set(_mode, 1, s.cx, s.cy);
}

CSize CBcam::CFormatSeven::CImageSize::Inc() const
{
    const sim::Format7Mode& m = _owner->device("FormatSeven").format7Mode(_mode);
    return CSize{m.unitWidth, m.unitHeight};
}

int CBcam::CFormatSeven::CColorCoding::operator()() const
{
    long code = 0, unused = 0;
    _owner->device("FormatSeven").format7Get(_mode, 2, code, unused);
    return static_cast<int>(code);
}

void CBcam::CFormatSeven::CColorCoding::operator=(int code)
{
    _owner->device("FormatSeven").format7Set(_mode, 2, code, 0);
}

bool CBcam::CFormatSeven::CColorCoding::IsSupported(int code) const
{
    const sim::Format7Mode& m = _owner->device("FormatSeven").format7Mode(_mode);
    for (int c : m.colorCodes)
        if (c == code) return true;
    return false;
}

unsigned long CBcam::CFormatSeven::CBytePerPacket::operator()() const
{
    long bytes = 0, unused = 0;
    _owner->device("FormatSeven").format7Get(_mode, 3, bytes, unused);
    return static_cast<unsigned long>(bytes);
}

void CBcam::CFormatSeven::CBytePerPacket::operator=(unsigned long bytes)
{
    _owner->device("FormatSeven").format7Set(_mode, 3, static_cast<long>(bytes), 0);
}

unsigned long CBcam::CFormatSeven::CBytePerPacket::Inc() const
{
    // The unit is both the step and the smallest size accepted.
    return _owner->device("FormatSeven").format7Mode(_mode).packetUnit;
}

unsigned long CBcam::CFormatSeven::CBytePerPacket::Max() const
{
    return _owner->device("FormatSeven").format7Mode(_mode).packetMax;
}

CSize CBcam::CFormatSeven::MaxSize() const
{
    const sim::Format7Mode& m = _owner->device("FormatSeven").format7Mode(_mode);
    return CSize{m.maxWidth, m.maxHeight};
}

unsigned long CBcam::CFormatSeven::BytePerFrame() const
{
    // Depends on the size, the colour code and the enabled smart features, so ask again after
    // changing one of them and before choosing a buffer size.
    return _owner->device("FormatSeven").bytePerFrame(_mode);
}

void CBcam::AllocateResources(unsigned long count, unsigned long bufferSize, unsigned long)
{
    device("AllocateResources").allocateResources(count, bufferSize);
}

void CBcam::FreeResources()
{
    device("FreeResources").freeResources();
}

bool CBcam::CContinuousShot::operator()() const
{
    return _owner->device("ContinuousShot").continuousShot();
}

void CBcam::CContinuousShot::operator=(bool on)
{
    // Switching on without allocated resources raises code 5. Assigning the present state changes
    // nothing and does not restart the frame timing.
    _owner->device("ContinuousShot").setContinuousShot(on);
}

void CBcam::GrabImageAsync(void* buffer, unsigned long bufferSize, std::uint32_t context, int)
{
    // The device keeps the pointer and writes through it when a frame is exposed, so the buffer
    // must live until its completion arrives or the request is dropped by Cancel, FreeResources or
    // Close.
    device("GrabImageAsync").grabAsync(buffer, bufferSize, context);
}

void CBcam::WaitForCompletion(int& functionCode, unsigned long& errorCode, std::uint32_t& context)
{
    // Checks by hand instead of using device(), which would raise on a removed camera: completions
    // queued before the removal can still be fetched. The call blocks while the queue is empty.
    if (!_device) bcamRaise(1, "the camera is not open", "WaitForCompletion");
    _device->fault("WaitForCompletion");
    _device->waitForCompletion(functionCode, errorCode, context);
}

void CBcam::Notify(int functionCode, std::uint32_t context)
{
    // Works on a removed camera too, so a thread blocked in WaitForCompletion can still be woken.
    if (!_device) bcamRaise(1, "the camera is not open", "Notify");
    _device->fault("Notify");
    _device->notify(functionCode, context);
}

void CBcam::Cancel()
{
    // Completions already queued stay and can be fetched afterwards.
    device("Cancel").cancel();
}

std::uint32_t CBcam::ReadRegister(std::uint16_t addressHigh, std::uint32_t addressLow)
{
    return device("ReadRegister").readRegister(addressHigh, addressLow);
}

void CBcam::WriteRegister(std::uint16_t addressHigh, std::uint32_t addressLow, std::uint32_t value)
{
    device("WriteRegister").writeRegister(addressHigh, addressLow, value);
}

CBcamExtension::CBcamExtension() = default;
CBcamExtension::~CBcamExtension() = default;

}  // namespace Bcam

std::list<std::string> CBcamDevMgr::DeviceNames()
{
    int code = 0;
    if (Bcam::sim::Bus::instance().faults().take("DeviceNames", code))
        throw Bcam::BcamException(static_cast<unsigned long>(code), "DeviceNames failed",
                                  "DeviceNames");
    std::list<std::string> names;
    // These paths are the strings that Open looks up; the list is a snapshot and does not follow
    // later changes on the bus.
    for (const auto& d : Bcam::sim::Bus::instance().devices()) names.push_back(d->devicePath());
    return names;
}
