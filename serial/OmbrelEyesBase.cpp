#include "serial/OmbrelEyesBase.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>
#include <sstream>

#include "platform/win/Window.h"
#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"
#include "serial/OEBaseServer.h"

namespace {

[[noreturn]] void eyesFail(int line, const std::string& message)
{
    throw LineTalkError(line, "OmbrelEyesBase", message, &g_lineTalkLogger, 40000);
}

const char* const kNotConnected = "you have to call requestConnection method before";

// Status register bits.
constexpr int kNotDefaultShotBit = 1;
constexpr int kDefaultMasterBit = 3;
constexpr int kDefaultMeasureBit = 6;
constexpr int kRadioBit = 10;
constexpr int kInterruptionBit = 11;
constexpr std::uint32_t kAlwaysSet = 1u << 15;

constexpr int kFirstOldValue = 27;
// Attempts at the creation of a burst timer.
constexpr int kBurstTimerAttempts = 8;

// The flash pulse width unit of a firmware version in microseconds, 0 when
// the version has none.
unsigned eyesPulseUnit(std::uint8_t version)
{
    if (version < 21) return 5;
    if (version == 22) return 20;
    if (version == 25) return 320;
    return 0;
}

CmdSerializer& eyesSerializer()
{
    return CmdSerializer::getInstance();
}

}  // namespace

const double OmbrelEyesBase::_fErrorTemperature = -200.0;

OmbrelEyesBase::OmbrelEyesBase() : _pStoredData(new osc::BaseStoredData) {}

OmbrelEyesBase::~OmbrelEyesBase()
{
    for (std::uint8_t camera = 0; camera < _nbCam; ++camera) {
        if (_nBurstTimerId[camera] == 0) continue;
        try {
            stopReadingCamBurstTemperature(camera);
        } catch (const std::exception&) {
            break;
        }
    }
}

void OmbrelEyesBase::getAvailableCountryCodes(std::vector<unsigned int>& codes)
{
    codes.clear();
    for (unsigned int c = 0; c < 4; ++c) codes.push_back(c);
}

void OmbrelEyesBase::getAvailableFrequencies(unsigned int code,
                                             std::vector<std::string>& frequencies)
{
    static const char* const table[4][9] = {
        {"868.8", "869.72", "869.75", "869.78", "869.82", "869.86", "869.9", "869.94", "869.98"},
        {"429.3", "429.35", "429.4", "429.45", "429.5", "429.55", "429.6", "429.65", "429.7"},
        {"447.35", "447.45", "447.5", "447.65", "447.7", "447.75", "447.8", "447.85", "447.9"},
        {"418.95", "419", "419.05", "419.1", "419.15", "419.2", "419.25", "419.075", "419.125"},
    };
    if (code >= 4) eyesFail(__LINE__, "invalid country code");
    for (const char* f : table[code]) frequencies.push_back(f);
}

void OmbrelEyesBase::checkPort() const
{
    if (!oeBaseServer().isSerialPortInitialized())
        eyesFail(__LINE__, "serial port not initialized");
}

void OmbrelEyesBase::add(const BaseCmd& cmd, int seqId, int value)
{
    onAddCmd(cmd, seqId, value);
}

void OmbrelEyesBase::beginListCmds(unsigned short id)
{
    OmbrelBaseCommander::beginListCmds(id);
    _bListRadioActive = _bRadioActive;
    _bListInterruptionModeActive = _bInterruptionModeActive;
    _bListDefaultMasterBase = _bDefaultMasterBase;
    _bListDefaultMeasureMode = _bDefaultMeasureMode;
    _bListDefaultShotMode = _bDefaultShotMode;
    _nListRxFrequency = _nRxFrequency;
    _nListTxFrequency = _nTxFrequency;
}

// Commands.

void OmbrelEyesBase::requestConnection()
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdGetPhysicalAddress(_nLogAd, cmd);
    add(cmd, -99);
}

void OmbrelEyesBase::requestStatus()
{
    checkPort();
    CmdSerializer& s = eyesSerializer();
    BaseCmd cmds[5];
    s.genCmdGetCountryCode(_nLogAd, cmds[0]);
    s.genCmdGetRadioFrequencies(_nLogAd, cmds[1]);
    s.genCmdGetStatusRegContent(_nLogAd, cmds[2]);
    s.genCmdGetDefaultFlashPulseWidth(_nLogAd, cmds[3]);
    s.genCmdGetDefaultFlashPeriod(_nLogAd, cmds[4]);
    if (isListCmdsDefining()) {
        for (const BaseCmd& cmd : cmds) add(cmd, -98);
        return;
    }
    CmdSequence sequence(-98);
    for (const BaseCmd& cmd : cmds) sequence.push(cmd, 0);
    pushCmdSequence(sequence);
}

void OmbrelEyesBase::softwareReset()
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdSoftwareResetBase(_nLogAd, cmd);
    add(cmd, -79);
}

void OmbrelEyesBase::readStoredData(osc::BaseDataType type)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdReadBoardData(
        ComProtocol::BaseSystem, _nLogAd,
        static_cast<unsigned short>(128 + osc::BaseStoredData::getOffset(type)),
        osc::BaseStoredData::getPacketSize(type), cmd);
    add(cmd, -89, type);
}

void OmbrelEyesBase::readStoredData(std::uint32_t offset, std::uint32_t size)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdReadBoardData(ComProtocol::BaseSystem, _nLogAd,
                                         static_cast<unsigned short>(128 + offset), size, cmd);
    add(cmd, -89);
}

void OmbrelEyesBase::readStoredDataOld(osc::BaseDataTypeOld type)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdReadBoardData(
        ComProtocol::BaseSystem, _nLogAd,
        static_cast<unsigned short>(128 + osc::BaseStoredDataOld::getOffset(type)),
        osc::BaseStoredDataOld::getPacketSize(type), cmd);
    add(cmd, -63, kFirstOldValue + type);
}

void OmbrelEyesBase::writeStoredData(std::uint32_t offset, std::uint32_t size,
                                     const unsigned char* bytes)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdWriteBoardData(ComProtocol::BaseSystem, _nLogAd,
                                          static_cast<unsigned short>(128 + offset), size, bytes,
                                          cmd);
    add(cmd, -88);
}

void OmbrelEyesBase::writeStoredData(osc::BaseDataType type, const osc::BaseStoredData& data)
{
    checkPort();
    const unsigned int size = osc::BaseStoredData::getPacketSize(type);
    std::vector<unsigned char> bytes(size);
    data.get(type, bytes.data());
    BaseCmd cmd;
    eyesSerializer().genCmdWriteBoardData(
        ComProtocol::BaseSystem, _nLogAd,
        static_cast<unsigned short>(128 + osc::BaseStoredData::getOffset(type)), size,
        bytes.data(), cmd);
    add(cmd, -88, type);
}

void OmbrelEyesBase::setCountryCode(std::uint32_t code)
{
    checkPort();
    if (code >= 4) eyesFail(__LINE__, "invalid country code");
    BaseCmd cmd;
    eyesSerializer().genCmdSetCountryCode(_nLogAd, code, cmd);
    add(cmd, -87);
}

void OmbrelEyesBase::setDefaultFlashPulseWidth(std::uint32_t width)
{
    checkPort();
    if (_nFirmwareVersion == 0) eyesFail(__LINE__, "firmware version was not read from base board");
    BaseCmd cmd;
    eyesSerializer().genCmdSetDefaultFlashPulseWidth(
        _nLogAd, _nFirmwareVersion >= 25 ? width >> 5 : width, cmd);
    add(cmd, -86);
}

void OmbrelEyesBase::setDefaultFlashPeriod(std::uint32_t period)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdSetDefaultFlashPeriod(_nLogAd, period, cmd);
    add(cmd, -85);
}

void OmbrelEyesBase::setFrequencies(bool receive, std::uint8_t index)
{
    checkPort();
    if (!_bPhysicalAddressInit || !_bFrequenciesInit)
        eyesFail(__LINE__, kNotConnected);
    const bool listing = isListCmdsDefining();
    std::uint8_t rx = listing ? _nListRxFrequency : _nRxFrequency;
    std::uint8_t tx = listing ? _nListTxFrequency : _nTxFrequency;
    (receive ? rx : tx) = index;
    BaseCmd cmd;
    eyesSerializer().genCmdSetRadioFrequencies(_nLogAd, _nPhysicalAddress, rx, tx, cmd);
    add(cmd, -84);
    if (listing) {
        _nListRxFrequency = rx;
        _nListTxFrequency = tx;
    }
}

void OmbrelEyesBase::setRxRadioFrequency(std::uint8_t index)
{
    setFrequencies(true, index);
}

void OmbrelEyesBase::setTxRadioFrequency(std::uint8_t index)
{
    setFrequencies(false, index);
}

void OmbrelEyesBase::softwareTrigger()
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdSoftwareTrigger(_nLogAd, cmd);
    add(cmd, -83);
}

void OmbrelEyesBase::switchOffCameras()
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdSwitchOffCameras(_nLogAd, cmd);
    add(cmd, -82);
}

void OmbrelEyesBase::switchOnCameras()
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdSwitchOnCameras(_nLogAd, cmd);
    add(cmd, -81);
}

void OmbrelEyesBase::rebootCameras()
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdRebootCameras(_nLogAd, cmd);
    add(cmd, -80);
}

void OmbrelEyesBase::setShotMode(bool oneShot)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdSetShotMode(_nLogAd, oneShot, cmd);
    add(cmd, -78);
}

void OmbrelEyesBase::setMeasureModeActive(bool on)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdSetMeasureMode(_nLogAd, on, cmd);
    add(cmd, -77);
}

void OmbrelEyesBase::setFlashPulseWidth(std::uint32_t width)
{
    checkPort();
    if (_nFirmwareVersion == 0) eyesFail(__LINE__, "firmware version was not read from base board");
    const unsigned unit = eyesPulseUnit(_nFirmwareVersion);
    if (unit == 0) eyesFail(__LINE__, "command not supported by this firmware version");
    std::uint32_t count = width / unit;
    if (count == 0) count = 1;
    if (count > 255) {
        std::ostringstream text;
        text << "pulse width (" << width << " \xC2\xB5s) cannot exceed 255 x " << unit
             << " \xC2\xB5s";
        eyesFail(__LINE__, text.str());
    }
    BaseCmd cmd;
    eyesSerializer().genCmdSetFlashPulseWidth(_nLogAd, count, cmd);
    add(cmd, -76);
}

void OmbrelEyesBase::setBaseMaster()
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdSetBaseMaster(_nLogAd, cmd);
    add(cmd, -73);
}

std::uint32_t OmbrelEyesBase::statusRegister(int bit, bool value) const
{
    const bool listing = isListCmdsDefining();
    bool radio = listing ? _bListRadioActive : _bRadioActive;
    bool interruption = listing ? _bListInterruptionModeActive : _bInterruptionModeActive;
    bool master = listing ? _bListDefaultMasterBase : _bDefaultMasterBase;
    bool measure = listing ? _bListDefaultMeasureMode : _bDefaultMeasureMode;
    bool shot = listing ? _bListDefaultShotMode : _bDefaultShotMode;
    switch (bit) {
        case kRadioBit: radio = value; break;
        case kInterruptionBit: interruption = value; break;
        case kDefaultMasterBit: master = value; break;
        case kDefaultMeasureBit: measure = value; break;
        default: shot = value; break;
    }
    std::uint32_t reg = kAlwaysSet;
    if (!shot) reg |= 1u << kNotDefaultShotBit;
    if (master) reg |= 1u << kDefaultMasterBit;
    if (measure) reg |= 1u << kDefaultMeasureBit;
    if (radio) reg |= 1u << kRadioBit;
    if (interruption) reg |= 1u << kInterruptionBit;
    return reg;
}

void OmbrelEyesBase::setStatusBit(int seqId, int bit, bool value)
{
    checkPort();
    if (!_bStatusInit) eyesFail(__LINE__, kNotConnected);
    BaseCmd cmd;
    eyesSerializer().genCmdSetStatusRegContent(_nLogAd, statusRegister(bit, value), cmd);
    add(cmd, seqId);
    if (!isListCmdsDefining()) return;
    switch (bit) {
        case kRadioBit: _bListRadioActive = value; break;
        case kInterruptionBit: _bListInterruptionModeActive = value; break;
        case kDefaultMasterBit: _bListDefaultMasterBase = value; break;
        case kDefaultMeasureBit: _bListDefaultMeasureMode = value; break;
        default: _bListDefaultShotMode = value; break;
    }
}

void OmbrelEyesBase::setInterruptionModeActive(bool on)
{
    setStatusBit(-72, kInterruptionBit, on);
}

void OmbrelEyesBase::setRadioActive(bool on)
{
    setStatusBit(-71, kRadioBit, on);
}

void OmbrelEyesBase::setDefaultShotMode(bool oneShot)
{
    setStatusBit(-70, kNotDefaultShotBit, oneShot);
}

void OmbrelEyesBase::setDefaultMeasureMode(bool on)
{
    setStatusBit(-69, kDefaultMeasureBit, on);
}

void OmbrelEyesBase::setDefaultBaseMaster(bool master)
{
    setStatusBit(-64, kDefaultMasterBit, master);
}

void OmbrelEyesBase::enableDTRLine(bool on)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdEnableDTRLine(_nLogAd, on, cmd);
    add(cmd, -66);
}

void OmbrelEyesBase::enableRTSLine(bool on)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdEnableRTSLine(_nLogAd, on, cmd);
    add(cmd, -65);
}

void OmbrelEyesBase::setPhysicalAddress(std::uint16_t address)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdSetPhysicalAddress(_nLogAd, address, cmd);
    add(cmd, -58);
}

void OmbrelEyesBase::writeLogicalAddress(std::uint8_t address)
{
    checkPort();
    if (address >= 8) eyesFail(__LINE__, "invalid logical address (must be lower than 8)");
    if (address != _nLogAd && oeBaseServer().baseExists(address))
        eyesFail(__LINE__, "a base with the same logical address already exists");
    if (isListCmdsDefining()) eyesFail(__LINE__, "this cmd cannot be inserted in a sequence");
    BaseCmd cmd;
    eyesSerializer().genCmdSetLogicalAddress(_nLogAd, address, cmd);
    // The timers carry the present address.
    stopReadingCam0Temperature();
    stopReadingCam1Temperature();
    stopReadingCamBurstTemperature(0);
    stopReadingCamBurstTemperature(1);
    clearListCmds();
    add(cmd, -51);
}

// Getters.

std::uint16_t OmbrelEyesBase::getPhysicalAddress() const
{
    if (!_bPhysicalAddressInit) eyesFail(__LINE__, kNotConnected);
    return _nPhysicalAddress;
}

std::uint8_t OmbrelEyesBase::getRxRadioFrequency() const
{
    if (!_bFrequenciesInit) eyesFail(__LINE__, kNotConnected);
    return _nRxFrequency;
}

std::uint8_t OmbrelEyesBase::getTxRadioFrequency() const
{
    if (!_bFrequenciesInit) eyesFail(__LINE__, kNotConnected);
    return _nTxFrequency;
}

OmbrelEyesBase::CountryCode OmbrelEyesBase::getCountryCode() const
{
    if (!_bCountryCodeInit) eyesFail(__LINE__, kNotConnected);
    return _nCountryCode < 4 ? static_cast<CountryCode>(_nCountryCode) : UnknownCountry;
}

std::uint32_t OmbrelEyesBase::getDefaultFlashPulseWidth() const
{
    if (!_bFlashPulseWidthInit) eyesFail(__LINE__, kNotConnected);
    return _nDefaultFlashPulseWidth;
}

std::uint32_t OmbrelEyesBase::getDefaultFlashPeriod() const
{
    if (!_bFlashPeriodInit) eyesFail(__LINE__, kNotConnected);
    return _nDefaultFlashPeriod;
}

bool OmbrelEyesBase::isBaseMaster() const
{
    if (!_bBaseMasterInit) eyesFail(__LINE__, kNotConnected);
    return _bBaseMaster;
}

bool OmbrelEyesBase::isRadioActive() const
{
    if (!_bStatusInit) eyesFail(__LINE__, kNotConnected);
    return _bRadioActive;
}

bool OmbrelEyesBase::isInterruptionModeActive() const
{
    if (!_bStatusInit) eyesFail(__LINE__, kNotConnected);
    return _bInterruptionModeActive;
}

bool OmbrelEyesBase::getDefaultMeasureMode() const
{
    if (!_bStatusInit) eyesFail(__LINE__, kNotConnected);
    return _bDefaultMeasureMode;
}

bool OmbrelEyesBase::getDefaultShotMode() const
{
    if (!_bStatusInit) eyesFail(__LINE__, kNotConnected);
    return _bDefaultShotMode;
}

bool OmbrelEyesBase::getDefaultMasterBase() const
{
    if (!_bStatusInit) eyesFail(__LINE__, kNotConnected);
    return _bDefaultMasterBase;
}

std::uint8_t OmbrelEyesBase::getFirmwareVersion() const
{
    if (_nFirmwareVersion == 0) eyesFail(__LINE__, "you have to reset the baseboard before");
    return _nFirmwareVersion;
}

bool OmbrelEyesBase::getShotMode() const
{
    if (!_bShotModeInit) eyesFail(__LINE__, "unknown shot mode");
    return _bShotMode;
}

bool OmbrelEyesBase::isMeasureModeActive() const
{
    if (!_bMeasureModeInit) eyesFail(__LINE__, "unknown shot mode");
    return _bMeasureModeActive;
}

std::uint32_t OmbrelEyesBase::getFlashPulseWidth() const
{
    if (!_bFlashPulseWidthInit) eyesFail(__LINE__, "unknown flash pulse width");
    return _nFlashPulseWidth;
}

void OmbrelEyesBase::getStoredData(osc::BaseStoredData& data) const
{
    data = *_pStoredData;
}

void OmbrelEyesBase::setStoredData(const osc::BaseStoredData& data)
{
    *_pStoredData = data;
}

// Handlers.

void OmbrelEyesBase::onBaseReset()
{
    _bBaseResetDone = true;
    _burstOn.reset();
    if (_bStatusInit) {
        _bShotMode = _bDefaultShotMode;
        _bMeasureModeActive = _bDefaultMeasureMode;
        _bBaseMaster = _bDefaultMasterBase;
        _bShotModeInit = _bMeasureModeInit = _bBaseMasterInit = true;
    }
    if (_bDefaultFlashPulseWidthInit) {
        _nFlashPulseWidth = _nDefaultFlashPulseWidth;
        _bFlashPulseWidthInit = true;
    }
    if (_bDefaultFlashPeriodInit) _bFlashPeriodInit = true;
}

void OmbrelEyesBase::decodeStatus(unsigned int reg)
{
    reg &= 0xFFFF;
    _bDefaultShotMode = (reg & (1u << kNotDefaultShotBit)) == 0;
    _bDefaultMasterBase = (reg & (1u << kDefaultMasterBit)) != 0;
    _bDefaultMeasureMode = (reg & (1u << kDefaultMeasureBit)) != 0;
    _bRadioActive = (reg & (1u << kRadioBit)) != 0;
    _bInterruptionModeActive = (reg & (1u << kInterruptionBit)) != 0;
}

void OmbrelEyesBase::onGetPhysicalAddressSuccess(unsigned int address)
{
    _nPhysicalAddress = static_cast<std::uint16_t>(address);
    _bPhysicalAddressInit = true;
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onGetRadioFrequenciesSuccess(unsigned int receive, unsigned int transmit)
{
    _nRxFrequency = static_cast<std::uint8_t>(receive);
    _nTxFrequency = static_cast<std::uint8_t>(transmit);
    _bFrequenciesInit = true;
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onGetStatusRegSuccess(unsigned int reg)
{
    _bStatusInit = true;
    decodeStatus(reg);
    if (_bBaseResetDone) {
        if (!_bShotModeInit) _bShotMode = _bDefaultShotMode;
        if (!_bMeasureModeInit) _bMeasureModeActive = _bDefaultMeasureMode;
        if (!_bBaseMasterInit) _bBaseMaster = _bDefaultMasterBase;
        _bShotModeInit = _bMeasureModeInit = _bBaseMasterInit = true;
    }
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onGetCountryCodeSuccess(unsigned int code)
{
    _nCountryCode = code;
    _bCountryCodeInit = true;
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onGetDefaultFlashPulseWidthSuccess(unsigned int width)
{
    _nDefaultFlashPulseWidth =
        static_cast<std::uint16_t>(_nFirmwareVersion >= 25 ? width << 5 : width);
    _bDefaultFlashPulseWidthInit = true;
    if (_bBaseResetDone && !_bFlashPulseWidthInit) {
        _nFlashPulseWidth = _nDefaultFlashPulseWidth;
        _bFlashPulseWidthInit = true;
    }
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onGetDefaultFlashPeriodSuccess(unsigned int period)
{
    _nDefaultFlashPeriod = static_cast<std::uint16_t>(period);
    _bDefaultFlashPeriodInit = true;
    if (_bBaseResetDone) _bFlashPeriodInit = true;
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onSetPhysicalAddressSuccess(std::uint16_t address)
{
    _nPhysicalAddress = address;
    _bPhysicalAddressInit = true;
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onSetRadioFrequenciesSuccess(unsigned int receive, unsigned int transmit)
{
    onSetRadioFrequenciesHandleSuccess(receive, transmit);
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onSetRadioFrequenciesHandleSuccess(unsigned int receive, unsigned int transmit)
{
    _nRxFrequency = static_cast<std::uint8_t>(receive);
    _nTxFrequency = static_cast<std::uint8_t>(transmit);
    _bFrequenciesInit = true;
    onBaseReset();
}

void OmbrelEyesBase::onSetStatusRegSuccess(unsigned int reg)
{
    decodeStatus(reg);
    _bStatusInit = true;
    onBaseReset();
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onSetCountryCodeSuccess(unsigned int code)
{
    _nCountryCode = code;
    _bCountryCodeInit = true;
    onBaseReset();
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onSetDefaultFlashPulseWidthSuccess(unsigned int width)
{
    _nDefaultFlashPulseWidth =
        static_cast<std::uint16_t>(_nFirmwareVersion >= 25 ? width << 5 : width);
    _bDefaultFlashPulseWidthInit = true;
    onBaseReset();
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onSetDefaultFlashPeriodSuccess(unsigned int period)
{
    _nDefaultFlashPeriod = static_cast<std::uint16_t>(period);
    _bDefaultFlashPeriodInit = true;
    onBaseReset();
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onSetLogicalAddressSuccess(std::uint8_t address)
{
    _nLogAd = address;
    onBaseReset();
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onReadBaseDataSuccess(unsigned char* bytes, unsigned int)
{
    const int value = getCurCmdValue();
    if (value > 0 && value < osc::TypeSz) {
        _pStoredData->set(static_cast<osc::BaseDataType>(value), bytes);
    } else if (value > kFirstOldValue) {
        osc::BaseStoredDataOld old;
        const auto type = static_cast<osc::BaseDataTypeOld>(value - kFirstOldValue);
        old.set(type, bytes);
        _pStoredData->setFromOld(type, &old);
    }
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onWriteBaseDataSuccess(unsigned char* bytes)
{
    const int value = getCurCmdValue();
    if (value > 0 && value < osc::TypeSz)
        _pStoredData->set(static_cast<osc::BaseDataType>(value), bytes);
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onCmdSoftwareResetSuccess(std::uint8_t version, std::uint8_t)
{
    _nFirmwareVersion = version;
    onBaseReset();
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onHardwareReset(std::uint8_t version, std::uint8_t)
{
    _nFirmwareVersion = version;
    onBaseReset();
    if (OmbrelBaseCommanderCB* cb = getEventsCB()) cb->onHardwareReset();
}

void OmbrelEyesBase::onCmdSetShotModeSuccess(bool oneShot)
{
    _bShotMode = oneShot;
    _bShotModeInit = true;
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onCmdSetMeasureModeSuccess(bool on)
{
    _bMeasureModeActive = on;
    _bMeasureModeInit = true;
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onCmdSetFlashPulseWidthSuccess(unsigned int count)
{
    const unsigned unit = eyesPulseUnit(_nFirmwareVersion);
    if (unit == 0) {
        // The firmware changed meanwhile to one without a unit: the width
        // sent cannot be told in microseconds.
        LOG4CPLUS_WARN(g_lineTalkLogger, "flash pulse width count "
                                             << count << " set under firmware version "
                                             << unsigned(_nFirmwareVersion)
                                             << " without a unit; width in force kept");
    } else {
        _nFlashPulseWidth = count * unit;
        _bFlashPulseWidthInit = true;
    }
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onCmdSetBaseMasterSuccess()
{
    _bBaseMaster = true;
    _bBaseMasterInit = true;
    checkCurCmdSequenceCompleted();
}

// Temperatures.

void OmbrelEyesBase::startTimer(EnumTimer kind, int period)
{
    const unsigned int id = convertToTimerId(kind);
    if (win::SetTimer(eyesSerializer().getHwnd(), id, static_cast<unsigned>(period)) == 0) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Could not create timer " << id);
        return;
    }
    eyesSerializer().registerTimer(id);
}

void OmbrelEyesBase::stopTimer(unsigned int id)
{
    win::KillTimer(eyesSerializer().getHwnd(), id);
    eyesSerializer().unregisterTimer(id);
}

void OmbrelEyesBase::readCam0Temperature(int period)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdReadCam0Temperature(_nLogAd, cmd);
    add(cmd, -91);
    if (period > 0) startTimer(Cam0TemperatureTimer, period);
}

void OmbrelEyesBase::readCam1Temperature(int period)
{
    checkPort();
    BaseCmd cmd;
    eyesSerializer().genCmdReadCam1Temperature(_nLogAd, cmd);
    add(cmd, -90);
    if (period > 0) startTimer(Cam1TemperatureTimer, period);
}

void OmbrelEyesBase::stopReadingCam0Temperature()
{
    checkPort();
    stopTimer(convertToTimerId(Cam0TemperatureTimer));
}

void OmbrelEyesBase::stopReadingCam1Temperature()
{
    checkPort();
    stopTimer(convertToTimerId(Cam1TemperatureTimer));
}

int OmbrelEyesBase::getTemperatureCam0() const
{
    if (!_bTemperatureCam0Read) eyesFail(__LINE__, "you have to call readCamsTemperature method before");
    return _nTemperatureCam0;
}

int OmbrelEyesBase::getTemperatureCam1() const
{
    if (!_bTemperatureCam1Read) eyesFail(__LINE__, "you have to call readCamsTemperature method before");
    return _nTemperatureCam1;
}

void OmbrelEyesBase::readCamTemperatureBurst(std::uint8_t camera, std::uint32_t period,
                                             std::uint32_t readings, std::uint32_t maxDuration)
{
    stopReadingCamBurstTemperature(camera);
    checkPort();
    if (camera >= _nbCam) eyesFail(__LINE__, "incorrect camId !");
    if (readings == 0) eyesFail(__LINE__, "Cannot compute mean temperature on 0 value !");
    if (period < maxDuration)
        eyesFail(__LINE__, "No time to compute mean T\xC2\xB0 between evaluations !");
    _nBurstNbValues[camera] = readings;
    _nBurstMaxDuration[camera] = maxDuration;
    timerStartBurstTemperature(camera);
    if (period == 0) return;
    _nBurstTimerId[camera] = convertToTimerId(camera == 0 ? Cam0BurstTimer : Cam1BurstTimer);
    const win::HWND hwnd = eyesSerializer().getHwnd();
    for (int attempt = 0;; ++attempt) {
        if (attempt == kBurstTimerAttempts) {
            _nBurstTimerId[camera] = 0;
            eyesFail(__LINE__, "Could not create Burst timer.");
        }
        const auto id = static_cast<unsigned int>(win::SetTimer(hwnd, _nBurstTimerId[camera], period));
        if (id == 0) {
            LOG4CPLUS_ERROR(g_lineTalkLogger, "Could not create Burst timer.");
            continue;
        }
        if ((id & 7u) != _nLogAd) {
            LOG4CPLUS_ERROR(g_lineTalkLogger, "Bursttimer does not allow base retrieval");
            win::KillTimer(hwnd, id);
            continue;
        }
        if (id != _nBurstTimerId[camera]) {
            _nBurstTimerId[camera] = id;
            LOG4CPLUS_WARN(g_lineTalkLogger, "Burst timer returned changed from input!");
        }
        break;
    }
    eyesSerializer().registerTimer(_nBurstTimerId[camera]);
}

void OmbrelEyesBase::stopReadingCamBurstTemperature(std::uint8_t camera)
{
    checkPort();
    if (camera >= _nbCam) eyesFail(__LINE__, "incorrect camId !");
    clearBurst(camera);
}

void OmbrelEyesBase::clearBurst(unsigned camera)
{
    stopTimer(_nBurstTimerId[camera]);
    _nBurstNbValues[camera] = 1;
    _nBurstMaxDuration[camera] = 0;
    _nBurstTimerId[camera] = 0;
}

double OmbrelEyesBase::getBurstTemperature(std::uint8_t camera) const
{
    if (camera >= _nbCam) eyesFail(__LINE__, "incorrect camId !");
    if (!_bBurstTemperatureRead[camera])
        eyesFail(__LINE__, "you have to succeed readCamsTemperature method before");
    return _fBurstTemperature[camera];
}

void OmbrelEyesBase::onTimer(int kind)
{
    switch (kind) {
        case Cam0TemperatureTimer: readCam0Temperature(-1); break;
        case Cam1TemperatureTimer: readCam1Temperature(-1); break;
        case Cam0BurstTimer: timerStartBurstTemperature(0); break;
        case Cam1BurstTimer: timerStartBurstTemperature(1); break;
        default: break;
    }
}

void OmbrelEyesBase::timerStartBurstTemperature(std::uint8_t camera)
{
    LOG4CPLUS_DEBUG(g_lineTalkLogger, "timerStartBurstTemperature " << unsigned(camera)
                                          << " burstOn " << (_burstOn.test(camera) ? 1 : 0));
    if (_burstOn.test(camera)) return;
    const auto readings = static_cast<unsigned short>(_nBurstNbValues[camera]);
    const auto limit = static_cast<unsigned short>(_nBurstMaxDuration[camera]);
    BaseCmd cmd;
    if (camera == 0)
        eyesSerializer().genCmdReadCam0BurstTemperature(_nLogAd, readings, limit, cmd);
    else
        eyesSerializer().genCmdReadCam1BurstTemperature(_nLogAd, readings, limit, cmd);
    _burstOn.set(camera);
    add(cmd, camera == 0 ? -62 : -61);
}

void OmbrelEyesBase::onReadCam0TemperatureSuccess(int temperature)
{
    _nTemperatureCam0 = temperature;
    _bTemperatureCam0Read = true;
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onReadCam1TemperatureSuccess(int temperature)
{
    _nTemperatureCam1 = temperature;
    _bTemperatureCam1Read = true;
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onReadCam0TemperatureFail()
{
    _nTemperatureCam0 = 0;
    abortCurCmdSequence();
}

void OmbrelEyesBase::onReadCam1TemperatureFail()
{
    _nTemperatureCam1 = 0;
    abortCurCmdSequence();
}

void OmbrelEyesBase::onBurstSuccess(unsigned camera, int value)
{
    _bBurstTemperatureRead[camera] = true;
    _fBurstTemperature[camera] = value == 65535 ? _fErrorTemperature : static_cast<double>(value);
    _burstOn.reset(camera);
    checkCurCmdSequenceCompleted();
}

void OmbrelEyesBase::onBurstFail(unsigned camera)
{
    _burstOn.reset(camera);
    // The timers go whatever the port's state, so that the sequence is
    // always aborted.
    for (unsigned c : {camera, 1u - camera}) clearBurst(c);
    abortCurCmdSequence();
}

void OmbrelEyesBase::onReadCam0BurstTemperatureSuccess(int value)
{
    onBurstSuccess(0, value);
}

void OmbrelEyesBase::onReadCam1BurstTemperatureSuccess(int value)
{
    onBurstSuccess(1, value);
}

void OmbrelEyesBase::onReadCam0BurstTemperatureFail()
{
    onBurstFail(0);
}

void OmbrelEyesBase::onReadCam1BurstTemperatureFail()
{
    onBurstFail(1);
}
