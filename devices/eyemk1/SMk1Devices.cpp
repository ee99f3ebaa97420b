#include "devices/eyemk1/SMk1Devices.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>
#include <string>

#include "cameras/CameraTypes.h"
#include "devices/eyemk1/DHMk1.h"
#include "devices/eyemk1/EyeMk1Logger.h"
#include "devices/eyemk1/TempGrabMk1.h"
#include "devices/eyemk1/TrigCmdMk1.h"
#include "platform/win/Window.h"
#include "sensor/SensorDataV1Coder.h"
#include "sensor/VideoDevice.h"
#include "serial/OEBaseServer.h"

namespace v1 {

namespace {

// The device the check timer acts on.
SMk1Devices* g_liveMk1Device = nullptr;

constexpr std::int16_t kUnknownAddress = -2;
constexpr unsigned short kFindSequence = 0, kResetSequence = 1, kTestSequence = 3;

}  // namespace

SMk1Devices::SMk1Devices()
{
    g_liveMk1Device = this;
}

SMk1Devices::SMk1Devices(const SMk1Devices& other) = default;

SMk1Devices& SMk1Devices::operator=(const SMk1Devices& other) = default;

SMk1Devices::~SMk1Devices()
{
    if (g_liveMk1Device == this) g_liveMk1Device = nullptr;
    stopCheck();
    try {
        destroyBases();
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_eyeMk1Logger, "SMk1Devices::~SMk1Devices " << e.what());
    }
    if (_pDataHandler) _pDataHandler->clearCB();
}

void SMk1Devices::setParam(unsigned int portNumber, unsigned char logicalAddress)
{
    if (logicalAddress > 7)
        EYEMK1_THROW(withAddress("SMk1Devices::init() incorrect logical adress ", logicalAddress));
    _nPortNumber = portNumber;
    _nLogicalAddress = logicalAddress;
}

OmbrelEyesBase& SMk1Devices::base() const
{
    if (!isInitialized()) EYEMK1_THROW("isInitialized()");
    return oeBaseServer().getBase(_nLogicalAddress);
}

bool SMk1Devices::isInitialized() const
{
    return oeBaseServer().isSerialPortInitialized() && oeBaseServer().baseExists(_nLogicalAddress);
}

bool SMk1Devices::isDeviceAvailable() const
{
    if (!isInitialized())
        EYEMK1_THROW(
            withAddress("SMk1Devices::isDeviceAvailable()  not initialized : ", _nLogicalAddress));
    return _nCurPhysicalAddress != kUnknownAddress &&
           _nCurPhysicalAddress == static_cast<std::int16_t>(base().getPhysicalAddress()) &&
           getError() == DS_None;
}

void SMk1Devices::keepPhysicalAddress()
{
    if (_nCurPhysicalAddress != kUnknownAddress) _nPrevPhysicalAddress = _nCurPhysicalAddress;
    _nCurPhysicalAddress = kUnknownAddress;
}

void SMk1Devices::destroyBases()
{
    for (unsigned char a = 0; a < 8; ++a)
        if (oeBaseServer().baseExists(a)) oeBaseServer().destroyBase(a);
}

void SMk1Devices::openLink()
{
    if (oeBaseServer().isSerialPortInitialized()) return;
    try {
        oeBaseServer().reset("COM" + std::to_string(_nPortNumber));
    } catch (const Error&) {
        EYEMK1_THROW("SMk1Devices::init() Cannot initialize baseServer " +
                     std::to_string(_nPortNumber));
    }
}

void SMk1Devices::initDevice()
{
    if (_nLogicalAddress > 7)
        EYEMK1_THROW(
            withAddress("SMk1Devices::init() incorrect logical adress ", _nLogicalAddress));
    keepPhysicalAddress();
    setError(DS_Initialising);
    if (oeBaseServer().isSerialPortInitialized()) destroyBases();
    openLink();
    oeBaseServer().createBase(_nLogicalAddress).setEventsCB(new MainBaseCB(*this));
    setError(DS_None);
}

bool SMk1Devices::checkSerialConnection()
{
    if (oeBaseServer().isSerialPortInitialized()) return true;
    try {
        openLink();
    } catch (const Error&) {
        return false;
    }
    return oeBaseServer().isSerialPortInitialized();
}

void SMk1Devices::sendSequence(unsigned short id)
{
    OmbrelEyesBase& unit = base();
    if (unit.isListCmdsValid(id)) unit.deleteListCmds(id);
    unit.beginListCmds(id);
    switch (id) {
        case kFindSequence:
            unit.softwareReset();
            unit.requestConnection();
            unit.requestStatus();
            unit.setBaseMaster();
            unit.readStoredData(static_cast<osc::BaseDataType>(2));
            break;
        case kResetSequence:
            unit.softwareReset();
            unit.setBaseMaster();
            unit.requestConnection();
            break;
        default:
            unit.requestConnection();
            break;
    }
    unit.endListCmds();
    unit.sendListCmds(id);
}

void SMk1Devices::findDevice()
{
    if (!isInitialized())
        EYEMK1_THROW(
            withAddress("SMk1Devices::findDevice()  not initialized : ", _nLogicalAddress));
    if (isFindOngoing()) return;
    if (_pTempGrab) _pTempGrab->stopGrab();
    keepPhysicalAddress();
    DeviceHandler::findDevice();
    sendSequence(kFindSequence);
    if (isVideoHandled() && _pVideoDevice && !_pVideoDevice->isVideoAvailable())
        _pVideoDevice->findDevice();
}

void SMk1Devices::resetDevice()
{
    if (!isInitialized()) EYEMK1_THROW("SMk1Devices::resetHdw() failed as not initialized");
    if (isResetOngoing()) return;
    if (_pTempGrab) _pTempGrab->stopGrab();
    DeviceHandler::resetDevice();
    sendSequence(kResetSequence);
}

void SMk1Devices::testDevice()
{
    if (!isInitialized()) EYEMK1_THROW("SMk1Devices::confirmHdw() failed as not initialized");
    if (isTestOngoing()) return;
    DeviceHandler::testDevice();
    sendSequence(kTestSequence);
}

void SMk1Devices::checkDevice()
{
    if (!isInitialized()) EYEMK1_THROW("SMk1Devices::confirmHdw() failed as not initialized");
    base().requestConnection();
}

int SMk1Devices::statusFromAddress() const
{
    return static_cast<std::int16_t>(base().getPhysicalAddress()) == _nCurPhysicalAddress
               ? DS_None
               : DS_OtherHardware;
}

void SMk1Devices::onCmdSuccessful(int id, osc::BaseDataType type)
{
    LOG4CPLUS_DEBUG(g_eyeMk1Logger, "SMk1Devices receive onCmdSuccessful " << id);
    const boost::shared_ptr<DeviceHandlerCB> cb = getCB();
    switch (id) {
        case kFindSequence:
            _nCurPhysicalAddress = static_cast<std::int16_t>(base().getPhysicalAddress());
            setError(_nPrevPhysicalAddress == kUnknownAddress ||
                             _nPrevPhysicalAddress == _nCurPhysicalAddress
                         ? DS_None
                         : DS_OtherHardware);
            endFind();
            if (cb) cb->onDeviceFound(true);
            if (isTrigHandled() && _pTrigCmd) _pTrigCmd->init();
            armCheck();
            break;
        case kResetSequence:
            setError(statusFromAddress());
            endReset();
            if (cb) cb->onDeviceReset(getError() == DS_None);
            if (isTrigHandled() && _pTrigCmd) _pTrigCmd->init();
            break;
        case kTestSequence:
            setError(statusFromAddress());
            endTest();
            if (cb) cb->onDeviceTested(getError() == DS_None);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            setError(DS_None);
            if (isTrigHandled() && _pTrigCmd) _pTrigCmd->onCmdSuccessful(id, type);
            break;
        case -99:
            break;
        case -89:
        case -88:
            setError(DS_None);
            if (isDataHandled() && _pDataHandler) _pDataHandler->onCmdSuccessful(id, type);
            break;
        case -62:
        case -61:
            setError(DS_None);
            if (isTemperatureHandled() && _pTempGrab) _pTempGrab->onCmdSuccessful(id, type);
            break;
        default:
            LOG4CPLUS_ERROR(g_eyeMk1Logger,
                            "SMk1Devices::onCmdSuccessful : message not handled" << id);
    }
}

void SMk1Devices::onConnectionError(int id, osc::BaseDataType type)
{
    stopCheck();
    const boost::shared_ptr<DeviceHandlerCB> cb = getCB();
    switch (id) {
        case kFindSequence:
            setError(DS_Failed);
            endFind();
            if (cb) cb->onDeviceFound(false);
            break;
        case kResetSequence:
            keepPhysicalAddress();
            setError(DS_Failed);
            endReset();
            if (cb) cb->onDeviceReset(false);
            break;
        case kTestSequence:
            endTest();
            setError(DS_Failed);
            if (cb) cb->onDeviceTested(false);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            setError(DS_Error);
            if (isTrigHandled() && _pTrigCmd) _pTrigCmd->onConnectionError(id, type);
            break;
        case -99:
            setError(DS_Error);
            if (cb) cb->onDeviceError();
            break;
        case -89:
        case -88:
            setError(DS_Error);
            if (isDataHandled() && _pDataHandler) _pDataHandler->onConnectionError(id, type);
            break;
        case -62:
        case -61:
            setError(DS_Error);
            if (isTemperatureHandled() && _pTempGrab) _pTempGrab->onConnectionError(id, type);
            break;
        default:
            LOG4CPLUS_ERROR(g_eyeMk1Logger,
                            "SMk1Devices::onConnectionError : message not handled" << id);
    }
}

void SMk1Devices::onHardwareReset()
{
    if (isDataHandled() && _pDataHandler) _pDataHandler->onHardwareReset();
    if (isTrigHandled() && _pTrigCmd) _pTrigCmd->onHardwareReset();
    if (isTemperatureHandled() && _pTempGrab) _pTempGrab->onHardwareReset();
    testDevice();
}

void SMk1Devices::armCheck()
{
    stopCheck();
    _nTimerId = static_cast<std::uint32_t>(win::SetTimer(nullptr, 0, kCheckPeriodMs, &myTimerProc));
    if (_nTimerId == 0) LOG4CPLUS_ERROR(g_eyeMk1Logger, "SMk1Devices:: Could not create timer");
}

void SMk1Devices::stopCheck()
{
    if (_nTimerId == 0) return;
    win::KillTimer(nullptr, _nTimerId);
    _nTimerId = 0;
}

void SMk1Devices::myTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    SMk1Devices* device = g_liveMk1Device;
    if (!device) return;
    try {
        device->checkDevice();
    } catch (const std::exception& e) {
        // The device is no longer initialised: no further checks.
        LOG4CPLUS_ERROR(g_eyeMk1Logger, "SMk1Devices::myTimerProc " << e.what());
        device->stopCheck();
    }
}

void SMk1Devices::createHandledHdw()
{
    SensorDevices::createHandledHdw();
    if (_pVideoDevice) _pVideoDevice->setCameraModel(static_cast<CameraModel>(1));
    if (isDataHandled()) {
        dropDataHandler(_pDataHandler);
        _pDataHandler.reset(new DHMk1(_nLogicalAddress));
        boost::shared_ptr<SensorDataV1Coder> coder(new SensorDataV1Coder);
        coder->setDataHandler(_pDataHandler);
        _pDataHandler->setCB(coder);
        _pSensorDataCoder = coder;
    }
    if (isTemperatureHandled()) {
        _pTempGrab.reset(new TempGrabMk1(_nLogicalAddress));
        _pTempGrab->setBurstCount(20);
        _pTempGrab->setBurstDelay(1000);
        _pTemperatureGrabber = _pTempGrab;
    }
    if (isTrigHandled()) {
        _pTrigCmd.reset(new TrigCmdMk1(_nLogicalAddress));
        _pTrigSigCmder = _pTrigCmd;
    }
}

void SMk1Devices::clearHdw()
{
    // The coder and its handler hold each other.
    dropDataHandler(_pDataHandler);
    _pTempGrab.reset();
    _pTrigCmd.reset();
    _pSensorDataCoder.reset();
    _pTemperatureGrabber.reset();
    _pTrigSigCmder.reset();
    SensorDevices::clearHdw();
    stopCheck();
    destroyBases();
}

boost::shared_ptr<DataHandler> SMk1Devices::getDataHandler()
{
    return _pDataHandler;
}

}  // namespace v1
