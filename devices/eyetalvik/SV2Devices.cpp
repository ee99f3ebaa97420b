#include "devices/eyetalvik/SV2Devices.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <list>
#include <string>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/MultiSync.h"
#include "devices/common/HiddenWindow.h"
#include "devices/eyetalvik/DHTalvik.h"
#include "devices/eyetalvik/EyeTalvikLogger.h"
#include "devices/eyetalvik/TempGrabberInt.h"
#include "platform/win/Sync.h"
#include "platform/win/Window.h"
#include "sensor/CamData.h"
#include "sensor/StereoSensorDataV2Coder.h"
#include "sensor/VideoDevice.h"
#include "support/system/ProcessCount.h"

namespace talvik {

namespace {

const char kSV2Class[] = "SV2DevicesWndClass";
const char kExternalSync[] = "MultiSync.exe";

const char* sv2Flag(bool b)
{
    return b ? "1" : "0";
}

void sv2Trace(const std::string& message)
{
    LOG4CPLUS_TRACE(g_eyeTalvikLogger, message);
}

bool externalSyncRuns()
{
    return sys::getNbProcByName(kExternalSync) >= 1;
}

}  // namespace

SV2Devices::SV2Devices()
{
    _hWnd = devcommon::createHiddenWindow(&SV2Devices::WindowProc, kSV2Class, this,
                                          g_eyeTalvikLogger);
}

SV2Devices::~SV2Devices()
{
    devcommon::destroyHiddenWindow(_hWnd, kSV2Class);
    _pMultiSync.reset();
    for (auto& handler : _pHandler) dropDataHandler(handler);
    _pTempGrabber.reset();
    _pTemperatureGrabber.reset();
    _pSensorDataCoder.reset();
    _pCoder.reset();
}

void SV2Devices::initDevice()
{
    setError(DS_None);
    _nVideoError = 0;
}

bool SV2Devices::isInitialized() const
{
    if (!_pVideoDevice) TALVIK_THROW("SV2Devices::isInitialized()  _pVD should not be NULL ");
    return _pVideoDevice->isInitialized();
}

bool SV2Devices::isDeviceAvailable() const
{
    if (!isInitialized()) TALVIK_THROW("SV2Devices::isDeviceAvailable()  not initialized : ");
    if (!_pVideoDevice->isDeviceAvailable() || !_guid[0] || !_guid[1]) return false;
    su::CamGUID g0, g1;
    _pVideoDevice->getCameraGuids(g0, g1);
    return g0 == _guid[0] && g1 == _guid[1];
}

void SV2Devices::warnOngoing(const char* what) const
{
    LOG4CPLUS_WARN(g_eyeTalvikLogger, what << " while action on Going Test is "
                                           << sv2Flag(isTestOngoing()) << " reset is "
                                           << sv2Flag(isResetOngoing()) << " find is "
                                           << sv2Flag(isFindOngoing()));
}

void SV2Devices::findDevice()
{
    sv2Trace("SV2Devices::findDevice ");
    if (!isInitialized()) TALVIK_THROW("SV2Devices::findDevice()  not initialized : ");
    if (_pVideoDevice->isActionOngoing()) {
        LOG4CPLUS_WARN(g_eyeTalvikLogger, "SV2Devices::findDevice while video has ongoing action");
        return;
    }
    if (isActionOngoing()) {
        warnOngoing("SV2Devices::findDevice");
        return;
    }
    initDevice();
    if (_pTemperatureGrabber) _pTemperatureGrabber->stopGrab();
    DeviceHandler::findDevice();
    win::PostMessage(_hWnd, win::WM_APP + 1, 0, 0);
}

void SV2Devices::resetDevice()
{
    sv2Trace("SV2Devices::resetDevice ");
    if (!isInitialized()) TALVIK_THROW("SV2Devices::resetHdw() failed as not initialized");
    if (isActionOngoing()) {
        warnOngoing("SV2Devices::resetDevice");
        return;
    }
    initDevice();
    if (_pTemperatureGrabber) _pTemperatureGrabber->stopGrab();
    DeviceHandler::resetDevice();
    win::PostMessage(_hWnd, win::WM_APP + 2, 0, 0);
}

void SV2Devices::testDevice()
{
    sv2Trace("SV2Devices::testDevice ");
    if (!isInitialized()) TALVIK_THROW("SV2Devices::confirmHdw() failed as not initialized");
    if (isActionOngoing()) {
        warnOngoing("SV2Devices::testDevice");
        return;
    }
    initDevice();
    DeviceHandler::testDevice();
    win::PostMessage(_hWnd, win::WM_APP + 3, 0, 0);
}

void SV2Devices::handleData(bool on)
{
    SensorDevices::handleData(on);
}

void SV2Devices::handleTrig(bool on)
{
    SensorDevices::handleTrig(on);
}

void SV2Devices::handleVideo(bool on, boost::shared_ptr<DeviceHandlerCB> cb)
{
    SensorDevices::handleVideo(on, cb);
}

void SV2Devices::createHandledHdw()
{
    if (!isVideoHandled()) TALVIK_THROW("SV2Devices::createHandledHdw() Video mandatory for SensorV2");
    SensorDevices::createHandledHdw();
    if (_pVideoDevice) _pVideoDevice->setCameraModel(static_cast<CameraModel>(5));
}

void SV2Devices::createGrabMaster(const SensorDesc& desc, const CamData& cam0, const CamData& cam1)
{
    sv2Trace("SV2Devices::createGrabMaster ");
    SensorDevices::createGrabMaster(desc, cam0, cam1);
    if (!_pGrabMaster) return;
    using OnTheFly = grabMaster::CamVideoCfgOnTheFly;
    grabMaster::GrabParams params = _pGrabMaster->getDefaultStreamingParams();
    grabMaster::CamVideoCfg& c0 = params.camVideoCfg(su::Camera0);
    grabMaster::CamVideoCfg& c1 = params.camVideoCfg(su::Camera1);
    c0.setStrobeStatus(0, OnTheFly::SS_On);
    c0.setTrigPolarity(OnTheFly::P_High);
    c1.setStrobeStatus(0, OnTheFly::SS_On);
    c1.setTrigPolarity(OnTheFly::P_High);
    c0.setStrobeStatus(1, OnTheFly::SS_On);
    c0.setTrigStatus(OnTheFly::TS_FreeRun);
    c1.setTrigStatus(OnTheFly::TS_Triggered);
    if (_eVideoType == FlyCapVS) {
        c0.setStrobeDuration(0, cam0.getStrobeFlashDuration());
        c1.setStrobeDuration(0, cam1.getStrobeFlashDuration());
    }
    _pGrabMaster->setImgSyncCriterionMaxDateInterval(0.4);
    _pGrabMaster->syncImgsOnTimeShutterSubtracted(true);
    _pGrabMaster->setDefaultStreamingParams(params);
}

void SV2Devices::clearHdw()
{
    sv2Trace("SV2Devices::clearHdw ");
    for (auto& handler : _pHandler) dropDataHandler(handler);
    _pSensorDataCoder.reset();
    _pTempGrabber.reset();
    _pTemperatureGrabber.reset();
    _bCreatedOnce = false;
    SensorDevices::clearHdw();
}

void SV2Devices::readAll()
{
    if (!isDataHandled()) TALVIK_THROW("SV2Devices::readAll Cannot when data is not handled");
    if (_pCoder && _pHandler[0] && _pHandler[1])
        _pCoder->handleResiduals(_pHandler[0]->getGuid(), _pHandler[1]->getGuid());
    SensorDevices::readAll();
}

boost::shared_ptr<DataHandler> SV2Devices::getDataHandler()
{
    return _pHandler[0];
}

boost::shared_ptr<DHTalvik> SV2Devices::getDataHandler(CamIdx idx) const
{
    return _pHandler[idx == CamIdx0 ? 0 : 1];
}

void SV2Devices::checkGUIDs(bool ok)
{
    sv2Trace(std::string("SV2Devices::checkGUIDs ") + sv2Flag(ok));
    if (!ok) {
        setError(DS_Failed);
        return;
    }
    su::CamGUID g0, g1;
    _pVideoDevice->getCameraGuids(g0, g1);
    const bool same = g0 == _guid[0] && g1 == _guid[1];
    _guid[0] = g0;
    _guid[1] = g1;
    setError(same ? DS_None : DS_OtherHardware);
}

bool SV2Devices::checkSynchronization() const
{
    if (externalSyncRuns()) return true;
    return _pMultiSync && _pMultiSync->isStarted() &&
           (_pMultiSync->isSynchronized() || !_pMultiSync->lastSyncRegUpdateFailed());
}

void SV2Devices::synchronizeCameras(bool forceNew)
{
    if (!_pVideoDevice || !_pVideoDevice->isDeviceAvailable()) return;
    if (externalSyncRuns()) {
        if (_pMultiSync && _pMultiSync->isStarted()) {
            LOG4CPLUS_INFO(g_eyeTalvikLogger, "Proprietary MultiSync stopped as external does exist");
            _pMultiSync.reset();
        } else {
            LOG4CPLUS_INFO(g_eyeTalvikLogger,
                           "Proprietary MultiSync not launched as external does exist");
        }
        return;
    }
    try {
        const std::list<su::CamGUID> slaves{_guid[1]};
        const su::CamGUID& master = _guid[0];
        bool same = false;
        if (!_pMultiSync || forceNew) {
            _pMultiSync.reset();
            _pMultiSync.reset(new MultiSync);
        } else if (_pMultiSync->isStarted()) {
            su::CamGUID itsMaster;
            std::list<su::CamGUID> itsSlaves;
            _pMultiSync->getCameras(itsMaster, itsSlaves);
            const bool masterEqual = itsMaster == master;
            const bool slaveFound =
                std::find(itsSlaves.begin(), itsSlaves.end(), _guid[1]) != itsSlaves.end();
            same = masterEqual && slaveFound;
            LOG4CPLUS_INFO(g_eyeTalvikLogger, "Proprietary MultiSync on-going on same cameras : "
                                                  << sv2Flag(masterEqual) << " - "
                                                  << sv2Flag(slaveFound));
            if (!same) {
                LOG4CPLUS_INFO(g_eyeTalvikLogger, "current 0 : " << master.to_string()
                                                                 << " - master "
                                                                 << itsMaster.to_string());
                LOG4CPLUS_INFO(g_eyeTalvikLogger,
                               "current 1 : " << _guid[1].to_string() << " - slave "
                                              << (itsSlaves.empty() ? su::CamGUID()
                                                                    : itsSlaves.front())
                                                     .to_string());
            }
        }
        if (_pMultiSync->isStarted()) {
            if (same) {
                const bool synchronized = _pMultiSync->isSynchronized();
                const bool flagClear = !_pMultiSync->lastSyncRegUpdateFailed();
                LOG4CPLUS_INFO(g_eyeTalvikLogger, "Proprietary MultiSync on-going "
                                                      << sv2Flag(synchronized) << " - "
                                                      << sv2Flag(flagClear));
                if (synchronized || flagClear) return;
            }
            LOG4CPLUS_INFO(g_eyeTalvikLogger, "Proprietary MultiSync stopped (previous instance)");
            _pMultiSync->stop();
        }
        _pMultiSync->setCameras(master, slaves);
        if (!_pMultiSync->areAllCamerasOnTheSameBus()) {
            LOG4CPLUS_INFO(g_eyeTalvikLogger, "Proprietary MultiSync started");
            _pMultiSync->start();
        } else {
            LOG4CPLUS_INFO(g_eyeTalvikLogger,
                           "Proprietary MultiSync not started as all cameras on same bus");
        }
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_eyeTalvikLogger, "synchronizeCameras() " << errorMessage(e));
        _pMultiSync.reset();
    } catch (...) {
        LOG4CPLUS_ERROR(g_eyeTalvikLogger, "synchronizeCameras() unknown error");
        _pMultiSync.reset();
    }
}

void SV2Devices::onVideoDeviceFound(bool ok)
{
    sv2Trace(std::string("SV2Devices::onVideoDeviceFound ") + sv2Flag(ok));
    checkGUIDs(ok);
    if (ok) {
        synchronizeCameras(true);
        win::SetTimer(_hWnd, kSyncTimerId, kSyncPeriodMs);
        SensorDevices::onVideoDeviceFound(true);
        if (_pVideoDevice && _pVideoDevice->isDeviceAvailable()) {
            if (!_pVideoDevice->isVideoAvailable())
                TALVIK_THROW("SV2Devices::createHandledHdw() Video must be available for SensorV2");
            const bool renew = !_bCreatedOnce || hasDeviceChanged();
            if (isDataHandled() && renew) {
                for (auto& handler : _pHandler) dropDataHandler(handler);
                _pHandler[0].reset(new DHTalvik(_guid[0]));
                _pHandler[1].reset(new DHTalvik(_guid[1]));
                boost::shared_ptr<StereoSensorDataV2Coder> coder(new StereoSensorDataV2Coder);
                coder->doUpdateLastAccessOnRead(true);
                coder->setDataHandlers(_pHandler[0], _pHandler[1]);
                _pHandler[0]->setCB(coder);
                _pHandler[1]->setCB(coder);
                _pCoder = coder;
                _pSensorDataCoder = coder;
            }
            if (isTemperatureHandled() && renew) {
                _pTempGrabber.reset(new TempGrabberInt(_guid[0], _guid[1]));
                _pTemperatureGrabber = _pTempGrabber;
            }
            _bCreatedOnce = true;
        }
    }
    endFind();
    if (getCB()) getCB()->onDeviceFound(ok);
}

void SV2Devices::onVideoDeviceReset(bool ok)
{
    sv2Trace(std::string("SV2Devices::onVideoDeviceReset ") + sv2Flag(ok));
    checkGUIDs(ok);
    if (ok) {
        synchronizeCameras(false);
        SensorDevices::onVideoDeviceReset(true);
    }
    endReset();
    if (getCB()) getCB()->onDeviceReset(ok);
}

void SV2Devices::onVideoDeviceTested(bool ok)
{
    sv2Trace(std::string("SV2Devices::onVideoDeviceTested ") + sv2Flag(ok));
    checkGUIDs(ok);
    const bool result = ok && checkSynchronization();
    if (result) SensorDevices::onVideoDeviceTested(true);
    endTest();
    if (getCB()) getCB()->onDeviceTested(result);
}

void SV2Devices::onVideoDeviceError()
{
    sv2Trace("SV2Devices::onVideoDeviceError ");
    setError(DS_Error);
    if (getCB()) getCB()->onDeviceError();
}

void SV2Devices::doFindDevice()
{
    sv2Trace("SV2Devices::doFindDevice ");
    if (!_pVideoDevice) TALVIK_THROW("SV2Devices::doFindDevice no video device");
    _pVideoDevice->findDevice();
}

void SV2Devices::doResetDevice()
{
    sv2Trace("SV2Devices::doResetDevice ");
    if (!_pVideoDevice) TALVIK_THROW("SV2Devices::doResetDevice no video device");
    _pVideoDevice->resetDevice();
}

void SV2Devices::doTestDevice()
{
    sv2Trace("SV2Devices::doTestDevice ");
    if (!_pVideoDevice) TALVIK_THROW("SV2Devices::doTestDevice no video device");
    _pVideoDevice->testDevice();
}

win::LRESULT SV2Devices::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                    win::LPARAM lParam)
{
    SV2Devices* self = devcommon::hiddenWindowOwner<SV2Devices>(hWnd);
    if (!self) return win::DefWindowProc(hWnd, message, wParam, lParam);
    if (message == win::WM_TIMER) {
        self->synchronizeCameras(false);
    } else if (message == win::WM_APP + 1) {
        try {
            win::Sleep(100);
            self->doFindDevice();
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(g_eyeTalvikLogger, "SV2Devices::doFindDevice failed " << errorMessage(e));
            // Cleared so that the next search is accepted.
            self->endFind();
            if (self->getCB()) self->getCB()->onDeviceFound(false);
        }
    } else if (message == win::WM_APP + 2) {
        try {
            self->doResetDevice();
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(g_eyeTalvikLogger,
                            "SV2Devices::doResetDevice failed " << errorMessage(e));
            self->endReset();
            if (self->getCB()) self->getCB()->onDeviceReset(false);
        }
    } else if (message == win::WM_APP + 3) {
        try {
            self->doTestDevice();
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(g_eyeTalvikLogger, "SV2Devices::doTestDevice failed " << errorMessage(e));
            self->endTest();
            if (self->getCB()) self->getCB()->onDeviceTested(false);
        }
    }
    return win::DefWindowProc(hWnd, message, wParam, lParam);
}

}  // namespace talvik
