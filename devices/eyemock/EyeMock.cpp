/*
 * Simulates a sensor by joining an operator dialog, data files with a matching coder, and a
 * replayed temperature file. Finds go out to the dialog and come back through notifyDeviceFound,
 * while resets and tests end at once with a failure. initDevice must run before findDevice, since
 * it makes the process-wide dialog that the other methods consult. A new data file rebuilds the
 * handlers in changeHandledHdw, which carries the receivers over from the old coder and grabber.
 * The receivers then hear an error or a failed reading, so that they drop what they had.
 */
#include "devices/eyemock/EyeMock.h"

#include <log4cplus/loggingmacros.h>

#include <memory>

#include "cameras/CameraTypes.h"
#include "devices/eyemock/EyeMockLogger.h"
#include "devices/eyemock/TempGrabSimu.h"
#include "devices/wanddummy/EyeMockDlg.h"
#include "platform/hwgate/PDHFile.h"
#include "sensor/SensorDataSimuCoder.h"
#include "sensor/StereoSensorDataV2Coder.h"
#include "sensor/VideoDevice.h"
#include "support/admin/FileTools.h"

namespace {

// The one sensor simulator dialog of the process.
std::unique_ptr<EyeMockInterface> g_simulationDlg;

}  // namespace

EyeMock::EyeMock() = default;

// The dialog holds this object as its callback, so it is deleted here and not left to the end of
// the process.
EyeMock::~EyeMock()
{
    for (auto& file : _pFile) dropDataHandler(file);
    g_simulationDlg.reset();
}

// The caller takes ownership. A subclass may return an interface that is no window; initDevice
// then skips showing it.
EyeMockInterface* EyeMock::newSimulationDlg()
{
    return new EyeMockDlg(AfxGetMainWnd());
}

// The callback must be set first, otherwise this raises and no dialog is made. A second call
// replaces the dialog.
void EyeMock::initDevice()
{
    if (!getCB()) EYEMOCK_THROW("EyeMock::initDevice() failed as callback is not initialized");
    g_simulationDlg.reset(newSimulationDlg());
    if (auto* dialog = dynamic_cast<CWnd*>(g_simulationDlg.get()))
        dialog->ShowWindow(win::SW_SHOWNORMAL);
    g_simulationDlg->setCB(this);
    setError(0);
    _nVideoError = 0;
}

// Before initDevice there is no dialog, and the answer is false rather than an exception.
bool EyeMock::isDeviceAvailable() const
{
    return g_simulationDlg && g_simulationDlg->isConnectedOn();
}

void EyeMock::logRefused(const char* what) const
{
    LOG4CPLUS_WARN(g_eyeMockLogger, "EyeMock::" << what << " while action on Going Test is "
                                                << int(isTestOngoing()) << " reset is "
                                                << int(isResetOngoing()) << " find is "
                                                << int(isFindOngoing()));
}

void EyeMock::findDevice()
{
    if (isActionOngoing()) return logRefused("findDevice");
    setError(0);
    _nVideoError = 0;
    // The replay is not started again when the find ends; someone has to call startGrab.
    if (_pTemperatureGrabber) _pTemperatureGrabber->stopGrab();
    // Refused before the find is marked, so that a later find still runs.
    if (!g_simulationDlg)
        EYEMOCK_THROW("EyeMock::initDevice() failed as Simulation Dlg not available");
    DeviceHandler::findDevice();
    g_simulationDlg->postFindDevice();
    // The cameras are searched as the first-generation sensor does: else
    // nothing would ever start their search.
    if (isVideoHandled() && _pVideoDevice && !_pVideoDevice->isVideoAvailable()) _pVideoDevice->findDevice();
}

// The simulation has no reset: the action is begun, ended and reported as failed within this call.
// It is ended before the callback, so isActionOngoing no longer counts it if the receiver starts
// something new from there.
void EyeMock::resetDevice()
{
    if (isActionOngoing()) return logRefused("resetDevice");
    setError(0);
    _nVideoError = 0;
    if (_pTemperatureGrabber) _pTemperatureGrabber->stopGrab();
    DeviceHandler::resetDevice();
    endReset();
    if (getCB()) getCB()->onDeviceReset(false);
}

// Fails at once like resetDevice, but leaves a running temperature replay alone.
void EyeMock::testDevice()
{
    if (isActionOngoing()) return logRefused("testDevice");
    setError(0);
    _nVideoError = 0;
    DeviceHandler::testDevice();
    endTest();
    if (getCB()) getCB()->onDeviceTested(false);
}

// Picks up files already chosen in the dialog. The data file comes first because its handling
// replaces the temperature grabber, and the temperature file must be loaded into the new one.
void EyeMock::createHandledHdw()
{
    SensorDevices::createHandledHdw();
    if (_pVideoDevice) _pVideoDevice->setCameraModel(static_cast<CameraModel>(5));
    onDataFileChanged();
    onTempFileChanged();
}

void EyeMock::clearHdw()
{
    for (auto& file : _pFile) dropDataHandler(file);
    _pSensorDataCoder.reset();
    // Both pointers share one grabber, so both must be released before it and its window can go.
    _pTempGrab.reset();
    _pTemperatureGrabber.reset();
    SensorDevices::clearHdw();
}

// In the stereo form this is the camera 0 file; it is null until a data file has been accepted.
boost::shared_ptr<DataHandler> EyeMock::getDataHandler()
{
    return _pFile[0];
}

// The remembered address starts at -1 and returns to it when the data handlers are rebuilt. A
// first find answering 7 therefore sets DS_OtherHardware, and a second one answering 7 sets 0. A
// failed find leaves the address as it was.
void EyeMock::notifyDeviceFound(bool found, int physicalAddress)
{
    endFind();
    if (found) {
        setError(physicalAddress == _nLastPhysAddress ? 0 : DS_OtherHardware);
        _nLastPhysAddress = physicalAddress;
    }
    if (getCB()) getCB()->onDeviceFound(found);
}

void EyeMock::onNotifyDisconnected()
{
    if (getCB()) getCB()->onDeviceError();
}

void EyeMock::onDataFileChanged()
{
    if (!g_simulationDlg) return;
    const std::string name = g_simulationDlg->getDataFileName();
    // No file dropped yet: the hardware is created before the operator can
    // drop one. Nothing changes, and no wrong extension is reported.
    if (name.empty()) return;
    const std::string extension = admin::getFileNameExtension(name);
    if (extension == ".bvi") {
        _bSingleFile = true;
        _sSingleName = name;
    } else if (extension == ".ic0" || extension == ".ic1") {
        _bSingleFile = false;
        // Either file of a pair may be dropped: "a.ic1" gives "a.ic0" and "a.ic1".
        _sCam0Name = name.substr(0, name.size() - 1) + '0';
        _sCam1Name = name.substr(0, name.size() - 1) + '1';
    } else {
        LOG4CPLUS_ERROR(g_eyeMockLogger, "Incorrect file extension " << name);
        return;
    }
    // The form must be decided before this call, which builds the handlers from it. The new files
    // have no names yet, so these are set afterwards.
    changeHandledHdw();
    if (_pFile[0]) {
        if (_bSingleFile) {
            _pFile[0]->setFilename(_sSingleName);
        } else if (_pFile[1]) {
            _pFile[0]->setFilename(_sCam0Name);
            _pFile[1]->setFilename(_sCam1Name);
        }
    }
    // Actions still running belong to the old file, so they are ended before the receiver hears
    // the error.
    if (_bCreated && _pSensorDataCoder && _pSensorDataCoder->getCB()) {
        endReset();
        endFind();
        endTest();
        _pSensorDataCoder->getCB()->onError();
    }
}

void EyeMock::changeHandledHdw()
{
    if (!_bCreated) return;
    if (isDataHandled()) {
        _nLastPhysAddress = -1;
        // Saved before the old coder is replaced, or the new one would have nobody to report to.
        boost::shared_ptr<SensorDataCoderCB> receiver;
        if (_pSensorDataCoder) receiver = _pSensorDataCoder->getCB();
        for (auto& file : _pFile) dropDataHandler(file);
        if (_bSingleFile) {
            _pFile[0].reset(new PDHFile);
            _pFile[1].reset();
            _pFile[0]->setFileAsBinary(true);
            boost::shared_ptr<SensorDataSimuCoder> coder(new SensorDataSimuCoder);
            coder->setDataHandler(_pFile[0]);
            _pFile[0]->setCB(coder);
            if (receiver) coder->setCB(receiver);
            _pSensorDataCoder = coder;
        } else {
            // Both files report to this one coder, and their order in setDataHandlers tells camera
            // 0 from camera 1.
            boost::shared_ptr<talvik::StereoSensorDataV2Coder> coder(new talvik::StereoSensorDataV2Coder);
            for (auto& file : _pFile) {
                file.reset(new PDHFile);
                file->setFileAsBinary(true);
                file->setCB(coder);
            }
            coder->doUpdateLastAccessOnRead(true);
            coder->setDataHandlers(_pFile[0], _pFile[1]);
            if (receiver) coder->setCB(receiver);
            _pSensorDataCoder = coder;
        }
    }
    if (isTemperatureHandled()) {
        _pTempGrab.reset(new TempGrabSimu);
        // The callback moves over before the old grabber is let go. The new one holds no
        // temperatures yet, hence the failed reading below.
        if (_pTemperatureGrabber) _pTempGrab->setCB(_pTemperatureGrabber->getCB());
        _pTemperatureGrabber = _pTempGrab;
        if (_pTemperatureGrabber->getCB()) _pTemperatureGrabber->getCB()->onTemperatureRead(false);
    }
}

void EyeMock::onTempFileChanged()
{
    if (g_simulationDlg && _pTempGrab) _pTempGrab->setFile(g_simulationDlg->getTempFileName());
    if (_bCreated && _pTemperatureGrabber && _pTemperatureGrabber->getCB())
        _pTemperatureGrabber->getCB()->onTemperatureRead(false);
}
