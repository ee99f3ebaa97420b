/*
 * Bridges the client core's callbacks and the driver's probing loop. ConnectToDevice resets the
 * state, registers the functions at the end of the file and opens the connection; from then on the
 * callbacks update the atomic state, the record queue and the button. WaitForRecord takes queued
 * records one at a time, scales them to host units and asks the decision function whether to go on
 * while no measured point has come. Queue and button are reached through guarded or guardedAlways,
 * and GetDeviceStatus combines the atomics into the one status sent to the driver.
 */
#include "clients/tolvanetrovix/InterArm.h"

#include <log4cplus/loggingmacros.h>

#include "clients/measurelink/MeasureLink.h"
#include "clients/tolvanetrovix/DriverLink.h"
#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"
#include "clients/tolvanetrovix/TvpLogger.h"
#include "platform/com/ObjBase.h"
#include "platform/win/Sync.h"

#define TVP_TRACE(what) LOG4CPLUS_TRACE(tvp::logger(), what)

namespace {

constexpr win::DWORD kMutexWaitMs = 5000;
constexpr win::DWORD kCycleMs = 10;

}  // namespace

InterArm::InterArm()
{
    TVP_TRACE("InterArm::InterArm ");
    // Created already owned by this thread, hence the release below: without it the first wait
    // from another thread would run into its timeout.
    _mutex = win::CreateMutex("TolvaneInterArm", true);
    if (!_mutex)
        TVP_TRACE("InterArm::InterArm failed to create mutex !");
    else
        win::ReleaseMutex(_mutex);
    TVP_TRACE("InterArm::InterArm done");
}

// Takes no lock, so no callback or wait may still be using the object when the singleton goes.
InterArm::~InterArm()
{
    _records.clear();
    if (_mutex) win::CloseHandle(_mutex);
    TVP_TRACE("InterArm::~InterArm done");
}

template <class F>
bool InterArm::guarded(F section)
{
    // With no mutex the section runs unprotected and counts as done; otherwise guardedAlways would
    // loop forever.
    if (!_mutex) {
        section();
        return true;
    }
    const win::DWORD r = win::WaitForSingleObject(_mutex, kMutexWaitMs);
    if (r == win::WAIT_OBJECT_0) {
        // The depth is changed inside the trace macro, which evaluates its argument only when the
        // level is enabled. It serves the trace alone, and no logic may depend on it.
        TVP_TRACE("mutex in " << ++_lockDepth);
        section();
        TVP_TRACE("mutex out " << --_lockDepth);
        win::ReleaseMutex(_mutex);
        return true;
    }
    if (r == win::WAIT_ABANDONED_0) {
        // Owned now: given back at once, so the next access finds it free.
        TVP_TRACE("mutex WAIT_ABANDONED");
        win::ReleaseMutex(_mutex);
    } else {
        TVP_TRACE("mutex WAIT_TIMEOUT");
    }
    return false;
}

// Each failed try has already waited up to 5000 ms or given back an abandoned mutex, so the loop
// needs no pause of its own. The section runs exactly once, on the try that succeeds.
template <class F>
void InterArm::guardedAlways(F section)
{
    while (!guarded(section)) {
    }
}

void InterArm::ConnectToDevice()
{
    TVP_TRACE("ConnectToDevice ");
    // Comes before the callbacks are registered and the connection opens, so that the reset cannot
    // wipe out what the new connection reports. Records and a button press left from the
    // connection before are dropped here.
    guarded([this] {
        _deviceError = 0;
        _connectionState = 0;
        _sensorReady = 0;
        _probeReady = 0;
        _tipState = 0;
        _records.clear();
        {
            std::lock_guard<std::mutex> lock(_nameLock);
            _tipName.clear();
        }
        _tipDiameter = 0.0;
        _button = 0;
    });
    // Registered ahead of openOmbrelConnection, so that a report made while the connection opens
    // already finds its handler.
    setConnectionCB(&tvp::myConnectionCB);
    setMeasureCB(&tvp::myMeasureCB);
    setPoseCB(&tvp::myPoseCB);
    setStylusCB(&tvp::myStylusCB);
    setValidateCB(&tvp::myValidateCB);
    setCancelCB(&tvp::myCancelCB);
    setStatusCB(&tvp::myStatusCB);
    TVP_TRACE("ConnectToDevice bis");
    openOmbrelConnection("PolyWorks");
    TVP_TRACE("ConnectToDevice End");
}

bool InterArm::DisconnectFromDevice()
{
    TVP_TRACE("DisconnectFromDevice ");
    TVP_TRACE("       - got mutex ");
    // Only closes the connection; the queue, the button and the tip data stay as they are until
    // the next ConnectToDevice resets them.
    closeOmbrelConnection();
    return true;
}

void InterArm::StopDeviceHandling() { TVP_TRACE("StopDeviceHandling "); }

bool InterArm::WaitForRecord(SCallBackRecordData& record)
{
    TVP_TRACE("WaitForRecord");
    // The flags are cleared once per wait, not per cycle: a button flag raised in one cycle is
    // still set in the next unless the decision function clears it. Position and direction are
    // kept, so cycles with an empty queue show the last known position again.
    record.bHasProbeData = 0;
    record.endButton = 0;
    record.validate = 0;
    record.cancel = 0;
    bool found = false;
    for (;;) {
        // Tested at the top, one cycle after the point was taken, so a button press found in the
        // same cycle as the point still goes into the record.
        if (found) {
            TVP_TRACE("WaitForRecord return true");
            return true;
        }
        bool hasData = false;
        // At most one record is taken per cycle. Mode 0 is a position without a measurement: it
        // fills the record, leaves found false and goes to the decision function. With a factor of
        // 0.5, position 10 becomes 5 and direction 1 becomes -0.5.
        const bool popped = guarded([&] {
            if (_records.empty()) return;
            hasData = true;
            const double f = CTolvaneTrovixSettings::instance().HostUnitsScalingFactorGet();
            const Record& r = _records.front();
            for (int i = 0; i < 3; ++i) {
                record.position[i] = r.position[i] * f;
                record.direction[i] = -(r.direction[i] * f);
            }
            record.bHasProbeData = r.mode != 0 ? 1 : 0;
            found = r.mode != 0;
            TVP_TRACE("WaitForRecord pop acq");
            _records.pop_front();
        });
        if (!popped) TVP_TRACE("WaitForRecord failure 2");
        // The press is taken and set to 0 under one lock, so it is delivered to a single wait.
        // Button 1 sets both validate and endButton, button 2 only cancel.
        const bool consumed = guarded([&] {
            if (_button == 0) return;
            TVP_TRACE(" Button pressed " << _button << " with bHasProbeData " << hasData);
            if (_button == 1) {
                record.validate = 1;
                record.endButton = 1;
                TVP_TRACE("bFound is " << found);
            } else if (_button == 2) {
                record.cancel = 1;
            }
            _button = 0;
        });
        if (!consumed) TVP_TRACE("WaitForRecord failure 3");
        if (!found) {
            if (record.endButton == 1) TVP_TRACE("call pCallbackProbePosition with 1");
            // Without a decision function the wait goes on until a measured point comes.
            const int verdict =
                record.pCallbackProbePosition ? record.pCallbackProbePosition(record) : E_WFR_CONTINUE;
            if (verdict == E_WFR_SHOULDSTOP) {
                TVP_TRACE("pCallbackProbePosition returns E_WFR_SHOULDSTOP ");
                // True here does not mean a point: bHasProbeData is still 0, and the caller has to
                // tell the two cases apart.
                return true;
            }
            if (verdict == E_TPO_SHOULDSTOP) {
                TVP_TRACE("pCallbackProbePosition returns E_TPO_SHOULDSTOP");
                return false;
            }
        }
        win::Sleep(kCycleMs);
    }
}

double InterArm::GetProbeDiameter()
{
    TVP_TRACE("GetProbeDiameter ");
    TVP_TRACE("GetProbeDiameter got mutex ");
    const double d = _tipDiameter;
    TVP_TRACE("GetProbeDiameter" << d);
    TVP_TRACE("GetProbeDiameter out ");
    return d;
}

int InterArm::GetDeviceStatus()
{
    TVP_TRACE("GetDeviceStatus ");
    // All four must hold: connected, sensor ready, probe ready and tip state 2. Quality 0 or 1
    // then gives READY, 2 gives INACCURATE, and 3 falls through to NOT_READY. The values are
    // loaded one after another, so a callback running meanwhile may be seen in part.
    const bool ready = _connectionState == 2 && _sensorReady == 1 && _probeReady == 1 && _tipState == 2;
    const std::uint32_t quality = _detectionQuality;
    if (ready && quality <= 1) {
        TVP_TRACE("      E_DEVICE_STATUS_READY");
        return E_DEVICE_STATUS_READY;
    }
    if (ready && quality == 2) {
        TVP_TRACE("      E_DEVICE_STATUS_INACCURATE");
        return E_DEVICE_STATUS_INACCURATE;
    }
    TVP_TRACE("      E_DEVICE_STATUS_NOT_READY");
    return E_DEVICE_STATUS_NOT_READY;
}

bool InterArm::DeviceHasError()
{
    // Loaded once, so that the traced code and the answer agree even if a callback changes the
    // error in between.
    const std::uint32_t e = _deviceError;
    if (e != 0) TVP_TRACE("DeviceHasError " << e);
    return e != 0;
}

bool InterArm::IsDeviceConnected() { return _connectionState == 2; }

std::string InterArm::tipName() const
{
    std::lock_guard<std::mutex> lock(_nameLock);
    return _tipName;
}

// A snapshot: records may be added or taken as soon as the mutex is released. It blocks until the
// mutex is obtained.
std::size_t InterArm::queuedRecords()
{
    std::size_t n = 0;
    guardedAlways([&] { n = _records.size(); });
    return n;
}

std::uint16_t InterArm::pendingButton()
{
    std::uint16_t b = 0;
    guardedAlways([&] { b = _button; });
    return b;
}

void InterArm::connected(bool ok)
{
    TVP_TRACE("InterArm::connected " << ok);
    tvp::DriverLink* driver = tvp::driverLink();
    if (ok) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        TVP_TRACE("myConnectionCB true");
        // Stored before GetDeviceStatus, which answers NOT_READY for any connection state other
        // than 2.
        _connectionState = 2;
        _deviceError = 0;
        const int s = GetDeviceStatus();
        if (driver) driver->NotifyDeviceStatus(s);
    } else {
        TVP_TRACE("myConnectionCB false");
        _connectionState = 0;
        // Makes DeviceHasError true, which ends a running wait through the decision function; the
        // next successful connection clears it.
        _deviceError = 2;
        if (driver) driver->NotifyConnectionLost();
        CoUninitialize();
    }
}

// An arriving measurement is taken as proof that sensor, probe and tip work, so all three are
// marked ready without waiting for a status report.
void InterArm::measure(const double* position, const double* direction, std::uint32_t mode)
{
    if (mode != 0) TVP_TRACE("myMeasureCB " << mode);
    _sensorReady = 1;
    _probeReady = 1;
    _tipState = 2;
    TVP_TRACE("measure push acq");
    // The values are copied, so the queue does not depend on the caller's arrays after the
    // callback returns.
    Record r;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = position[i];
        r.direction[i] = direction[i];
    }
    r.mode = mode;
    guardedAlways([&] { _records.push_back(r); });
}

void InterArm::stylus(const char* name, double diameter)
{
    const std::string tip = name ? name : "";
    TVP_TRACE("myStylusCB " << tip << " diameter " << diameter << " units "
                            << CTolvaneTrovixSettings::instance().HostUnitsScalingFactorGet());
    TVP_TRACE("myStylusCB 0 ");
    {
        // The lock ends before the driver is called, so a driver that asks for tipName() from
        // there does not block on it.
        std::lock_guard<std::mutex> lock(_nameLock);
        _tipName = tip;
    }
    _tipDiameter = diameter;
    TVP_TRACE("myStylusCB 1 ");
    const int s = GetDeviceStatus();
    TVP_TRACE("myStylusCB 2 ");
    tvp::DriverLink* driver = tvp::driverLink();
    if (driver) driver->SetDiameter(diameter);
    TVP_TRACE("myStylusCB 3 ");
    // An empty or null name means no tip: state 0 keeps GetDeviceStatus from answering ready.
    _tipState = tip.empty() ? 0 : 2;
    if (driver) driver->NotifyDeviceStatus(s);
    TVP_TRACE("myStylusCB 4 ");
}

void InterArm::validatePressed()
{
    TVP_TRACE("myValidateCB ");
    // One slot, not a queue: a later press replaces one that no wait has taken yet.
    guardedAlways([this] { _button = 1; });
    _probeReady = 1;
}

void InterArm::cancelPressed()
{
    TVP_TRACE("myCancelCB ");
    guardedAlways([this] { _button = 2; });
    _probeReady = 1;
}

void InterArm::status(bool probeAndTipReady, bool sensorReady, bool detected, bool detectionError,
                      bool detectionWarning)
{
    TVP_TRACE("myStatusCB " << probeAndTipReady << sensorReady << detectionError << detectionWarning);
    _sensorReady = sensorReady ? 1 : 0;
    _probeReady = probeAndTipReady ? 1 : 0;
    _tipState = probeAndTipReady ? 2 : 1;
    // Undetected comes first, then error over warning. Detected with both error and warning gives
    // 3 (not ready); detected with a warning alone gives 2 (inaccurate).
    _detectionQuality = !detected ? 0 : detectionError ? 3 : detectionWarning ? 2 : 1;
    const int s = GetDeviceStatus();
    if (tvp::DriverLink* driver = tvp::driverLink()) driver->NotifyDeviceStatus(s);
}

namespace tvp {

void myConnectionCB(bool connected) { InterArm::get_mutable_instance().connected(connected); }
void myMeasureCB(double* position, double* direction, int probeMode)
{
    // The cast keeps every nonzero mode nonzero, and a nonzero mode is what WaitForRecord counts
    // as a measured point; even -1 would count.
    InterArm::get_mutable_instance().measure(position, direction, static_cast<std::uint32_t>(probeMode));
}
// Pose reports are ignored; positions enter the queue through myMeasureCB alone.
void myPoseCB(const char*, double, double*, int, std::uint32_t*, int) {}
void myStylusCB(const char* tipName, double tipDiameter)
{
    InterArm::get_mutable_instance().stylus(tipName, tipDiameter);
}
void myValidateCB() { InterArm::get_mutable_instance().validatePressed(); }
void myCancelCB() { InterArm::get_mutable_instance().cancelPressed(); }
void myStatusCB(bool probeAndTipReady, bool sensorReady, bool probeDetected, bool detectionError,
                bool detectionWarning)
{
    InterArm::get_mutable_instance().status(probeAndTipReady, sensorReady, probeDetected,
                                            detectionError, detectionWarning);
}

}  // namespace tvp
