/*
 * Drives the external trigger, the software trigger and the strobe outputs of a camera by reading
 * and writing its registers. updateTriggerInfo fills the cached capability flags, mode, polarity
 * and on/off state, which the trigger getters return and the setters test before changing the
 * trigger mode register. The strobe methods first pass checkStrobeSupported, then work on one
 * control register per port that packs enable, polarity, delay and duration. Delays and durations
 * travel as 12-bit codes, converted by the two functions at the top, and the microseconds last set
 * or read are kept per port.
 */
#include "cameras/FlyCapCamera.h"

#include "cameras/FlyCapCameraShared.h"

// Converts microseconds to the raw code of the strobe fields. The work is done in integers, so
// fractions are cut off. Inputs above 63930 raise instead of being limited; that check also makes
// the narrowing to 32 bits lossless.
unsigned long getRawFromDuration(unsigned long nDuration)
{
    if (nDuration > 63930) raise(__LINE__, "nDuration cannot exceed 63930 µs");
    const std::uint32_t d = static_cast<std::uint32_t>(nDuration);
    // 1024 codes cover the first 1000 us: 500 us gives 512, and 999 us gives 1022 after
    // truncation.
    if (d <= 1000) return d * 1024 / 1000;
    // Half the resolution from here on, starting where the previous range ended: 1500 us gives 500
    // * 512 / 1000 + 1024 = 1280.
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
    // The ul suffix is needed because std::min takes two arguments of one type. Times above 63930
    // us still raise in getRawFromDuration before the limit applies.
    return std::min(getRawFromDuration(us), 0xFFFul);
}

}  // namespace

// Converts a raw strobe code back to microseconds; code 1280 gives 256 * 1000 / 512 + 1000 = 1500.
// Codes wider than 12 bits raise, so callers mask the register field first.
unsigned long getDurationFromRaw(unsigned long nRawData)
{
    if (nRawData > 0xFFF) raise(__LINE__, "nRawData cannot exceed 0xFFF");
    const std::uint32_t r = static_cast<std::uint32_t>(nRawData);
    if (r <= 1024) {
        const std::uint32_t us = r * 1000 / 1024;
        // Code 1 would truncate to 0 us. It is reported as 1, so that a nonzero code is not
        // mistaken for no time at all.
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
// Triggers.

void FlyCapCamera::updateTriggerInfo()
{
    FC_TRACE("updateTriggerInfo()");
    unsigned long inq = 0;
    // The inquiry register tells what the camera can do, the mode register read further down what
    // it is set to. The flags stored here are what the setters check later without asking the
    // camera again.
    readRegister(kTriggerInquiryReg, inq);
    _bTriggerPresent = (inq & 0x80000000u) != 0;
    _bTriggerReadable = (inq & 0x08000000u) != 0;
    _bTriggerOnOffSettable = (inq & 0x04000000u) != 0;
    _bTriggerPolarityCapable = (inq & 0x02000000u) != 0;
    _bTriggerModeSupported[0] = _bTriggerModeSupported[1] = false;
    _bTriggerModeSupported[1] = (inq & 0x00004000u) != 0;
    _bTriggerModeSupported[0] = (inq & 0x00008000u) != 0;
    // Without a readable trigger the mode register is not consulted. The trigger counts as off,
    // while source, polarity and mode keep their previous values.
    if (!(_bTriggerPresent && _bTriggerReadable)) {
        _bTriggerOn = false;
        return;
    }
    unsigned long v = 0;
    readRegister(kTriggerModeReg, v);
    // The mode register packs several fields. For 0x82210000, bits 21 to 23 give source 1, bit 25
    // says the trigger is on, the clear bit 24 means low active, and bits 16 to 19 hold mode 1,
    // the trigger width mode.
    _nTriggerSource = static_cast<std::uint32_t>((v >> 21) & 0x7);
    _bTriggerOn = (v & 0x02000000u) != 0;
    _bTriggerHighActive = (v & 0x01000000u) ? 1 : 0;
    // Modes other than 0 and 1 raise, at which point source, on/off state and polarity have
    // already been stored.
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
    // Comes before the capability checks, so switching off a trigger that is already off succeeds
    // even on a camera that has none.
    if (bOn == _bTriggerOn) return;
    if (!_bTriggerPresent) FC_RAISE("trigger feature is not supported by this camera");
    if (!_bTriggerReadable) FC_RAISE("trigger params are not readable on this camera");
    if (!_bTriggerOnOffSettable) FC_RAISE("trigger cannot be turned on/off on this camera");
    unsigned long v = 0;
    // Reads first so that the write changes bit 25 alone and keeps source, mode and polarity. The
    // cached state follows after the write.
    readRegister(kTriggerModeReg, v);
    writeRegister(kTriggerModeReg, bOn ? (v | 0x02000000u) : (v & ~0x02000000ul));
    _bTriggerOn = bOn;
    // The shutter range follows the trigger: keep the shutter within it.
    readShutterRange();
    // Must come after readShutterRange, since it is the new range that the shutter has to fit.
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
    // Also guards the write below: it admits just the values 0 and 1, for which the inquiry
    // reported support.
    if (!isTriggerModeSupported(mode))
        FC_RAISE("requested trigger mode (" << static_cast<int>(mode)
                                            << ") is not supported by the camera");
    unsigned long v = 0;
    readRegister(kTriggerModeReg, v);
    // Clears the four mode bits before inserting the new ones; a plain OR would mix old and new
    // modes. The enum value itself is written, so the numbering of CameraTriggerMode has to match
    // the mode numbers that updateTriggerInfo decodes.
    v = (v & ~0x000F0000ul) | (static_cast<unsigned long>(mode) & 0xF) << 16;
    writeRegister(kTriggerModeReg, v);
    _triggerMode = mode;
}

bool FlyCapCamera::isTriggerModeSupported(CameraTriggerMode mode)
{
    FC_TRACE("isTriggerModeSupported(mode=" << static_cast<int>(mode) << ")");
    checkInitialized();
    const int m = static_cast<int>(mode);
    // The range test comes first because m indexes a two-element array; any other mode is simply
    // unsupported and does not raise.
    return (m == 0 || m == 1) && _bTriggerModeSupported[m];
}

CameraTriggerMode FlyCapCamera::getTriggerMode()
{
    FC_TRACE("getTriggerMode()");
    checkInitialized();
    if (!_bTriggerPresent) FC_RAISE(kNoTrigger);
    if (!_bTriggerReadable) FC_RAISE(kTriggerUnreadable);
    // Answers from the cached mode set by updateTriggerInfo or setTriggerMode, without a register
    // access.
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
    // An unchanged polarity returns before the capability checks, so it does not raise even where
    // the polarity is fixed.
    if (bHighActive == (_bTriggerHighActive == 1)) return;
    if (!_bTriggerPresent) FC_RAISE(kNoTrigger);
    if (!_bTriggerReadable) FC_RAISE(kTriggerUnreadable);
    if (!_bTriggerPolarityCapable) FC_RAISE("trigger polarity cannot be changed");
    unsigned long v = 0;
    readRegister(kTriggerModeReg, v);
    // Bit 24 is the polarity; on/off state, mode and source are written back as read.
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
    // Three register values are prepared from one read and written in sequence: trigger on with
    // low polarity, on with high polarity, then off with high polarity. Starting from 0x80000000
    // they are 0x82000000, 0x83000000 and 0x81000000. The order matters, as the polarity changes
    // from low to high while the trigger is on, and the register ends with the trigger off.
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
    // Asks the camera on each call instead of using a cached flag, so every software trigger costs
    // this extra read.
    readRegister(kTriggerInquiryReg, inq);
    return (inq & 0x00010000u) != 0;
}

void FlyCapCamera::softwareTrigger()
{
    FC_TRACE("softwareTrigger()");
    checkInitialized();
    if (!isSoftwareTriggerSupported()) FC_RAISE("software trigger is not supported");
    // Goes to the SDK directly with the short offset 0x102C, the low digits of
    // kSoftwareTriggerReg, instead of through writeRegister. The SDK's error code therefore has to
    // be checked and raised here.
    const FlyCaptureError e = flycaptureSetCameraRegister(_fcContext, 0x102C, 0x80000000u);
    if (e != FLYCAPTURE_OK) FC_RAISE(flycaptureErrorToString(e));
}

void FlyCapCamera::softwareTriggerBroadcast()
{
    FC_TRACE("softwareTriggerBroadcast()");
    checkInitialized();
    if (!isSoftwareTriggerSupported()) FC_RAISE("software trigger broadcast is not supported");
    // Same offset and value as softwareTrigger, sent through the SDK's broadcast call. The support
    // check before it reads the inquiry register of this camera.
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
    // The whole register must equal this value; testing bit 31 or bit 0 alone would accept other
    // states as ready.
    return v == 0x80000001u;
}

bool FlyCapCamera::isTrigStatusChangeAllowedDuringAcq() const
{
    FC_TRACE("isTrigStatusChangeAllowedDuringAcq()");
    // Agrees with turnOnTrigger, which raises while the camera is acquiring.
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
    // The index is a position in the list of output ports, not a gpioId. It is checked first
    // because advancing an iterator past the end is undefined.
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
    // The entry stays empty until the camera has answered, which separates "not asked yet" from
    // "not supported". The registers are thus touched on the first successful query of a port and
    // not again.
    std::optional<bool>& support = _mapStrobeSupport[static_cast<std::uint32_t>(gpioId)];
    if (!support) {
        // The inquiry answers for an output only; the direction is put back.
        unsigned long dir = 0;
        readRegister(kGpioDirectionReg, dir);
        // Ports count from the top bit down: gpioId 2 is 0x80000000 >> 2 = 0x20000000. The
        // const_cast is needed because this query is const yet has to change the pin direction for
        // a moment.
        const_cast<FlyCapCamera*>(this)->writeRegister(kGpioDirectionReg,
                                                       dir | (0x80000000ul >> gpioId));
        unsigned long inq = 0;
        // Each port has its own four-byte inquiry register, so port 2 is read at base + 0x108.
        readRegister(_nStrobeCsrBase + 0x100 + 4 * gpioId, inq);
        const_cast<FlyCapCamera*>(this)->writeRegister(kGpioDirectionReg, dir);
        // Bits 31, 27 and 26 must all be set; a camera that reports just some of them counts as
        // unsupported.
        support = (inq & 0x8C000000u) == 0x8C000000u;
    }
    return *support;
}

void FlyCapCamera::checkStrobeSupported(unsigned long gpioId) const
{
    // Raises for an unknown port as well, through the query itself. The first call for a port may
    // access the camera even when the caller merely wants to read a setting.
    if (!isStrobeOutputFeatureSupported(gpioId))
        FC_RAISE("strobe output not supported by the camera on gpioId #" << gpioId);
}

unsigned long FlyCapCamera::strobeControlAddress(unsigned long gpioId) const
{
    // One four-byte control register per port: port 3 is at base + 0x20C.
    return _nStrobeCsrBase + 0x200 + 4 * gpioId;
}

bool FlyCapCamera::isStrobeOutputEnabled(unsigned long gpioId) const
{
    FC_TRACE("isStrobeOutputEnabled(gpioId=" << gpioId << ")");
    checkStrobeSupported(gpioId);
    unsigned long dir = 0;
    readRegister(kGpioDirectionReg, dir);
    // A pin configured as input gives no strobe, whatever its control register says, so the
    // direction is tested first.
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
    // Changes bit 25 alone, so polarity, delay and duration survive switching off and on again.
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
        // Unlike the shorter overload, this replaces the whole register: enable, polarity, delay
        // and duration bits are all cleared, and the arguments for them are ignored.
        writeRegister(strobeControlAddress(gpioId), 0x80000000u);
        return;
    }
    // Both conversions come before the control register is written, so a time out of range raises
    // without leaving it half configured.
    const unsigned long rawDelay = strobeCode(delay);
    const unsigned long rawDuration = strobeCode(duration);
    // Composes the register from scratch, with no read. High active with a delay of 1500 us (code
    // 0x500) and a duration of 1000 us (code 0x400) gives 0x83500400.
    writeRegister(strobeControlAddress(gpioId),
                  0x82000000u | (bHighActive ? 0x01000000u : 0u) | rawDelay << 12 | rawDuration);
    // Keeps the requested microseconds, not the code, so the getters return the caller's number:
    // 999 us encodes to 1022, which would read back as 998.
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
    // Bit 24 is the strobe polarity; the pin direction is left alone, unlike in the delay and
    // duration setters.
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
    // The delay sits in bits 12 to 23. They are cleared before the new code goes in, and
    // strobeCode's 12-bit limit keeps the shifted code out of the polarity and enable bits above.
    writeRegister(strobeControlAddress(gpioId), (v & ~0x00FFF000ul) | code << 12);
    _mapStrobeDelay[static_cast<std::uint32_t>(gpioId)] = us;
}

unsigned long FlyCapCamera::getStrobeOutputDelay(unsigned long gpioId) const
{
    FC_TRACE("getStrobeOutputDelay(gpioId=" << gpioId << ")");
    checkStrobeSupported(gpioId);
    std::optional<unsigned long>& cached = _mapStrobeDelay[static_cast<std::uint32_t>(gpioId)];
    // The camera is read when no delay has been set or read for this port yet. That first read
    // also turns the pin into an output, although the method is const.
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
    // The duration is in the lowest 12 bits, so no shift is needed; the other fields are written
    // back as read.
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
        // The mask keeps the code within the range that getDurationFromRaw accepts. The result is
        // cached, so later calls do not reach the control register.
        cached = getDurationFromRaw(v & 0xFFF);
    }
    return *cached;
}

// Sets the direction bit of one pin and preserves those of the others, which share the register.
// Repeating it on an output changes nothing.
void FlyCapCamera::makeOutput(unsigned long gpioId)
{
    unsigned long dir = 0;
    readRegister(kGpioDirectionReg, dir);
    writeRegister(kGpioDirectionReg, dir | (0x80000000ul >> gpioId));
}
