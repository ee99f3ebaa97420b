/*
 * Keeps cameras on several IEEE-1394 buses in step with a master camera by rewriting their
 * synchronisation registers from a timer. A hidden window receives the ticks, so the thread that
 * creates the object has to run a message loop. A first pass writes zeros to the cameras on the
 * master's bus; once it succeeds, each tick measures the cameras on other buses, adds to their
 * offset histories and writes a drift and an offset. _nState is 0 when stopped, 1 while histories
 * are filling and 2 when synchronised, and it selects the fast or the slow timer. Problems during
 * a pass go to the event callback, not to a caller.
 */
#include "cameras/MultiSync.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <sstream>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/WindowClass.h"
#include "cameras/CycleTimeEstimation.h"
#include "cameras/FlyCapCamera.h"
#include "cameras/IEEE1394VideoServer.h"
#include "platform/flycap/FlyCapture.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"
#include "support/tracer/ScopeTrace.h"

namespace {

#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "MultiSync"
constexpr char kMultiSyncWndClass[] = "MultiSyncWndClass";
constexpr win::UINT_PTR kFastTimer = 1;  // Timer_FastUpdateSyncReg
constexpr win::UINT_PTR kSlowTimer = 2;  // Timer_SlowUpdateSyncReg
constexpr win::UINT kFastPeriodMs = 100;
constexpr win::UINT kSlowPeriodMs = 1000;
// The node's CYCLE_TIME register seen from the camera's register base, and
// the camera's synchronisation block.
constexpr std::uint32_t kCycleTimeReg = 0xFF100200u;
constexpr std::uint32_t kSyncReg = 0xF0F01200u;
// Number of master and slave reading pairs in one measurement.
constexpr unsigned int kBurstLength = 20;
constexpr unsigned int kRejectedEstimates = 16;

#define MS_TRACE(text) SCOPE_TRACE(msTracer_, g_CamfeedLogger, text)

su::CamGUID guidOf(const std::string& text)
{
    su::CamGUID guid;
    guid.from_string(text);
    return guid;
}

IEEE1394VideoServer& server()
{
    return videoServer();
}

// A camera of the video server that the synchronisation can drive.
FlyCapCamera& flyCapCamera(const std::string& text)
{
    // The dynamic_cast on a pointer gives null for another kind of camera, which is turned into an
    // error naming the GUID.
    auto* camera = dynamic_cast<FlyCapCamera*>(&server().getCamera(guidOf(text)));
    if (!camera) CAMFEED_THROW("camera 0x" + text + " is not a FlyCapture camera");
    return *camera;
}

bool connected(const std::string& text)
{
    return server().testCameraConnected(guidOf(text));
}

}  // namespace

MultiSync::MultiSync()
{
    MS_TRACE("MultiSync::MultiSync()");
    createWnd();
}

MultiSync::~MultiSync()
{
    MS_TRACE("MultiSync::~MultiSync()");
    // stop() raises when nothing is running, and an exception leaving a destructor would end the
    // program.
    if (_nState != 0) stop();
    // The window goes before the callback is deleted, so no tick can reach a deleted callback.
    destroyWnd();
    delete _pEvtCB;
}

void MultiSync::createWnd()
{
    MS_TRACE("MultiSync::createWnd()");
    camfeed_detail::registerWindowClass(kMultiSyncWndClass, &MultiSync::WindowProc,
                                        CAMFEED_SOURCE, __LINE__);
    win::HWND hWnd = win::CreateWindowEx(0, kMultiSyncWndClass, "", win::WS_POPUP | win::WS_DISABLED, 0, 0,
                                         0, 0, nullptr, nullptr);
    if (!hWnd) CAMFEED_THROW(win::FormatMessage(win::GetLastError()));
    // SetWindowLongPtr returns the previous value, which is 0 for a new window and also 0 on
    // failure. Clearing the error code first makes it the one reliable sign.
    win::SetLastError(0);
    win::SetWindowLongPtr(hWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    const win::DWORD err = win::GetLastError();
    if (err != 0) {
        // The window has to go first, as a class cannot be unregistered while one of its windows
        // exists.
        win::DestroyWindow(hWnd);
        win::UnregisterClass(kMultiSyncWndClass, nullptr);
        CAMFEED_THROW(win::FormatMessage(err));
    }
    _hWnd = hWnd;
}

void MultiSync::destroyWnd()
{
    MS_TRACE("MultiSync::destroyWnd()");
    win::DestroyWindow(_hWnd);
    // Fails without effect while another MultiSync still has a window of this class.
    win::UnregisterClass(kMultiSyncWndClass, nullptr);
    _hWnd = nullptr;
}

void MultiSync::setEvtCB(MultiSyncEvtCB* cb)
{
    MS_TRACE("setEvtCB(...)");
    // The object owns its callback. Without this test, passing the current one again would delete
    // it and keep the dangling pointer.
    if (cb == _pEvtCB) return;
    delete _pEvtCB;
    _pEvtCB = cb;
}

void MultiSync::setCameras(const su::CamGUID& master, const std::list<su::CamGUID>& slaves)
{
    MS_TRACE("MultiSync::setCameras(...)");
    if (_nState != 0)
        CAMFEED_THROW("MultiSync::setCameras cannot be invoked if MultiSync is started");
    if (!master) CAMFEED_THROW("invalid master camera GUID");
    if (slaves.empty()) CAMFEED_THROW("cameras collection is empty");
    for (const su::CamGUID& slave : slaves)
        if (!slave) CAMFEED_THROW("invalid GUID in cameras collection");
    // Reached after all the checks, so a rejected call leaves the previous cameras and histories
    // untouched.
    _camerasColl.clear();
    _offsetsByMasterDateColls.clear();
    _masterCamGuid = master;
    for (const su::CamGUID& slave : slaves) _camerasColl.insert(slave.to_string());
    // The master is a member of the collection too, which is why getCameras() filters it out
    // again.
    _camerasColl.insert(master.to_string());
    // The subscript alone creates an empty history for the camera.
    for (const std::string& text : _camerasColl) _offsetsByMasterDateColls[text];
}

void MultiSync::getCameras(su::CamGUID& master, std::list<su::CamGUID>& slaves) const
{
    MS_TRACE("MultiSync::getCameras(...)");
    master = _masterCamGuid;
    slaves.clear();
    const std::string masterText = _masterCamGuid.to_string();
    for (const std::string& text : _camerasColl)
        if (text != masterText) slaves.push_back(guidOf(text));
}

bool MultiSync::areAllCamerasOnTheSameBus() const
{
    MS_TRACE("MultiSync::areAllCamerasOnTheSameBus()");
    if (!_masterCamGuid) CAMFEED_THROW("master camera not initialized");
    if (_camerasColl.empty()) CAMFEED_THROW("cameras collection not initialized");
    const std::string masterBus = flyCapCamera(_masterCamGuid.to_string()).getOwningBusId();
    for (const std::string& text : _camerasColl) {
        // A missing camera raises instead of answering false, since its bus cannot be known.
        if (!connected(text))
            CAMFEED_THROW("MultiSync::areAllCamerasOnTheSameBus(): camera 0x" + text +
                          " was not detected");
        if (flyCapCamera(text).getOwningBusId() != masterBus) return false;
    }
    return true;
}

void MultiSync::start()
{
    MS_TRACE("MultiSync::start()");
    if (_nState != 0) CAMFEED_THROW("already started");
    if (!_masterCamGuid) CAMFEED_THROW("master camera not initialized");
    if (_camerasColl.empty()) CAMFEED_THROW("cameras collection not initialized");
    // Only cameras of the FlyCapture server can be driven.
    for (const std::string& text : _camerasColl)
        if (connected(text)) flyCapCamera(text);
    // Failures here reach the callback and do not prevent the start: the flag stays false, and the
    // ticks repeat this pass until it succeeds.
    updateMasterCamsSyncRegisters();
    win::SetTimer(_hWnd, kFastTimer, kFastPeriodMs);
    _nState = 1;
}

void MultiSync::stop()
{
    MS_TRACE("MultiSync::stop()");
    if (_nState == 0) CAMFEED_THROW("not started");
    // Either timer may be the running one, so both are killed.
    win::KillTimer(_hWnd, kFastTimer);
    win::KillTimer(_hWnd, kSlowTimer);
    win::MSG queued;
    // KillTimer leaves WM_TIMER messages that are already queued. One of them would run onTimer()
    // after the stop, and a slave pass could set _nState back to 1 or 2.
    while (win::PeekMessage(&queued, _hWnd, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE)) {
    }
    _nState = 0;
}

win::LRESULT MultiSync::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam)
{
    auto* sync = reinterpret_cast<MultiSync*>(win::GetWindowLongPtr(hWnd, win::GWL_USERDATA));
    // The pointer is still null for messages sent while the window is being created.
    if (sync && message == win::WM_TIMER && (wParam == kFastTimer || wParam == kSlowTimer))
        sync->onTimer(wParam);
    return win::DefWindowProc(hWnd, message, wParam, lParam);
}

void MultiSync::onTimer(win::UINT_PTR id)
{
    SCOPE_TRACE(msTracer_, g_CamfeedLogger,
                "MultiSync::WindowProc(WM_TIMER, "
                    << (id == kFastTimer ? "Timer_FastUpdateSyncReg" : "Timer_SlowUpdateSyncReg")
                    << ")");
    // Must precede the pass, so that a new offset is not added to an outdated history.
    testLastUpdateNotTooOld();
    if (_bMasterCamsSyncRegistersUpdated)
        updateSlaveCamsSyncRegisters();
    else
        updateMasterCamsSyncRegisters();
    // The fast timer fills the histories and the slow one maintains them. Each switch kills one
    // timer before setting the other, so the callback hears of a change once and not at each tick.
    if (id == kFastTimer && _nState == 2) {
        win::KillTimer(_hWnd, kFastTimer);
        win::SetTimer(_hWnd, kSlowTimer, kSlowPeriodMs);
        if (_pEvtCB) _pEvtCB->onSynchronized();
    } else if (id == kSlowTimer && _nState != 2) {
        win::KillTimer(_hWnd, kSlowTimer);
        win::SetTimer(_hWnd, kFastTimer, kFastPeriodMs);
        if (_pEvtCB) _pEvtCB->onSynchronizationLost();
    }
}

void MultiSync::testLastUpdateNotTooOld()
{
    MS_TRACE("MultiSync::testLastUpdateNotTooOld()");
    const timekeep::Duration now = timekeep::Clock::instance().now();
    const bool tooOld =
        !_lastUpdateDate ||
        std::chrono::duration_cast<std::chrono::milliseconds>(now - *_lastUpdateDate).count() >
            _nMaxMsBetweenUpdates;
    if (tooOld)
        for (auto& entry : _offsetsByMasterDateColls) entry.second.clear();
    // Set at each tick, whether or not the pass that follows succeeds.
    _lastUpdateDate = now;
}

void MultiSync::failure(const std::string& message)
{
    if (_pEvtCB) _pEvtCB->onUpdateSyncRegistersFailure(message);
}

void MultiSync::writeSyncRegisters(void* camCntxt, unsigned long quadlet0, unsigned long quadlet1)
{
    // Errors are reported through this flag, not by an exception, so callers have to test it after
    // each call.
    _bSyncRegUpdateError = false;
    const std::uint32_t value[2] = {static_cast<std::uint32_t>(quadlet0),
                                    static_cast<std::uint32_t>(quadlet1)};
    for (int attempt = 1;; ++attempt) {
        const FlyCaptureError e =
            flycaptureWriteRegisterBlock(camCntxt, 0xFFFF, kSyncReg, value, 2);
        if (e == FLYCAPTURE_OK) return;
        const std::string message =
            std::string(
                "flycaptureWriteRegisterBlock(camCntxt, 0xFFFF, FC_REG_SYNC, "
                "pgrSyncRegValue, 2): ") +
            flycaptureErrorToString(e);
        // The first failure is just logged and the write repeated at once; a second one goes to
        // the callback and gives up.
        if (attempt == 1) {
            LOG4CPLUS_ERROR(g_CamfeedLogger, message);
            continue;
        }
        _bLastSyncRegUpdateFailed = true;
        failure(message);
        _bSyncRegUpdateError = true;
        return;
    }
}

void MultiSync::updateMasterCamsSyncRegisters()
{
    MS_TRACE("MultiSync::updateMasterCamsSyncRegisters()");
    // Cleared first, so that any early return makes the next tick repeat this pass instead of
    // going on to the slaves.
    _bMasterCamsSyncRegistersUpdated = false;
    // This also runs inside the window procedure, which an Error must not leave.
    try {
        const std::string masterText = _masterCamGuid.to_string();
        if (!connected(masterText)) {
            failure("master camera was not detected");
            return;
        }
        const std::string masterBus = flyCapCamera(masterText).getOwningBusId();
        for (const std::string& text : _camerasColl) {
            if (!connected(text)) {
                failure("camera with GUID 0x" + text + " is not detected");
                return;
            }
            FlyCapCamera& camera = flyCapCamera(text);
            // Cameras on other buses are left to updateSlaveCamsSyncRegisters().
            if (camera.getOwningBusId() != masterBus) continue;
            // Both quadlets zero means no offset and no drift. The master itself is written as
            // well.
            writeSyncRegisters(camera.getFlyCaptureContext(), 0, 0);
            if (_bSyncRegUpdateError) return;
        }
    } catch (const Error& e) {
        // A camera gone between its test and its use: the pass ends.
        failure(e.what());
        return;
    }
    _bMasterCamsSyncRegistersUpdated = true;
    _bLastSyncRegUpdateFailed = false;
    if (_pEvtCB) _pEvtCB->onUpdateSyncRegistersSuccess();
}

void MultiSync::updateSlaveCamsSyncRegisters()
{
    MS_TRACE("MultiSync::updateSlaveCamsSyncRegisters()");
    // Stays true when no camera is on another bus, so the first complete pass then already counts
    // as synchronised.
    bool allSynchronized = true;
    try {
        const std::string masterText = _masterCamGuid.to_string();
        if (!connected(masterText)) {
            failure("master camera was not detected");
            return;
        }
        FlyCapCamera& master = flyCapCamera(masterText);
        void* masterCntxt = master.getFlyCaptureContext();
        const std::string masterBus = master.getOwningBusId();
        for (const std::string& text : _camerasColl) {
            if (!connected(text)) {
                failure("master camera (GUID 0x" + text + ") is not detected");
                return;
            }
            FlyCapCamera& camera = flyCapCamera(text);
            if (camera.getOwningBusId() == masterBus) continue;
            double masterDate = 0.0, slaveDate = 0.0;
            computeMasterAndSlaveDates(masterCntxt, camera.getFlyCaptureContext(), masterDate,
                                       slaveDate);
            // After a failed reading the two dates are not valid measurements, so they must not
            // enter the history.
            if (_bSyncRegUpdateError) return;
            // Rounds to whole ticks and wraps the end of the range to its start. The range is 128
            // seconds of 24576000 ticks, or 3145728000: a date of 3145727999.6 rounds up to
            // exactly that and becomes 0.
            auto rounded = [](double date) {
                const auto r = static_cast<unsigned long>(date + 0.5);
                return r == 3145728000ul ? 0ul : r;
            };
            // Inside the loop, master is this tick count and hides the camera reference of the
            // same name.
            const unsigned long master = rounded(masterDate), slave = rounded(slaveDate);
            auto& coll = _offsetsByMasterDateColls[text];
            // The history is keyed by the unrounded master date, while the offset is computed from
            // the rounded ticks.
            pushOffsetInOffsetsByMasterDateColl(masterDate, computeOffset(master, slave), coll,
                                                _nMaxNbOffsets);
            // Too few points for a line yet. Nothing is written to this camera, but the others
            // still get their turn. A minimum of 10, say, needs at least ten fast ticks, about one
            // second.
            if (coll.size() < _nMinNbOffsets) {
                allSynchronized = false;
                continue;
            }
            // Splits the slave's date into whole seconds and the ticks within the second: 50000000
            // gives 2 seconds and 848000 ticks.
            const unsigned long seconds = slave / 24576000ul;
            const double inSecond = static_cast<double>(slave - seconds * 24576000ul);
            const std::pair<unsigned long, unsigned long> line =
                computeDriftAndOffset(coll, inSecond);
            // The first quadlet holds the offset in cycle-time form. The second holds the drift in
            // its upper 24 bits and the second, 0 to 127, in the low bits: drift 5 at second 2
            // gives 0x502. The mask cuts off what the shift moves beyond 32 bits.
            writeSyncRegisters(camera.getFlyCaptureContext(), ticksToCycleTimeReg(line.second),
                               ((line.first << 8) & 0xFFFFFF00ul) + (seconds & 0x7F));
            if (_bSyncRegUpdateError) return;
        }
    } catch (const Error& e) {
        // A camera gone or a history without a line: the pass ends.
        failure(e.what());
        return;
    }
    _bLastSyncRegUpdateFailed = false;
    // Set just when the pass got through all cameras; onTimer() compares it with the running timer
    // right afterwards.
    _nState = allSynchronized ? 2 : 1;
    if (_pEvtCB) _pEvtCB->onUpdateSyncRegistersSuccess();
}

void MultiSync::computeMasterAndSlaveDates(void* masterCntxt, void* slaveCamCntxt,
                                           double& masterDate, double& slaveDate)
{
    MS_TRACE("MultiSync::computeMasterAndSlaveDates(...)");
    std::vector<double> masterSamples, slaveSamples;
    masterSamples.reserve(kBurstLength + 1);
    slaveSamples.reserve(kBurstLength);
    auto read = [&](void* context, bool isMaster, std::vector<double>& samples) {
        // Cleared before each reading, so after a burst the flag tells whether the last attempted
        // reading failed.
        _bSyncRegUpdateError = false;
        std::uint32_t regVal = 0;
        const FlyCaptureError e = flycaptureGetCameraRegister(context, kCycleTimeReg, &regVal);
        if (e == FLYCAPTURE_OK) {
            samples.push_back(static_cast<double>(cycleTimeRegToTicks(regVal)));
            return true;
        }
        const std::string message =
            std::string(
                isMaster
                    ? "flycaptureGetCameraRegister(masterCntxt, FC_REG_CSR_CYCLE_TIME, &regVal)"
                    : "flycaptureGetCameraRegister(slaveCamCntxt, FC_REG_CSR_CYCLE_TIME, "
                      "&regVal)") +
            ": " + flycaptureErrorToString(e);
        LOG4CPLUS_ERROR(g_CamfeedLogger, message);
        _bLastSyncRegUpdateFailed = true;
        failure(message);
        _bSyncRegUpdateError = true;
        return false;
    };
    // Readings alternate between master and slave, so each slave reading lies between two master
    // readings.
    for (unsigned int i = 0; i < kBurstLength; ++i) {
        if (!read(masterCntxt, true, masterSamples)) return;
        if (!read(slaveCamCntxt, false, slaveSamples)) return;
    }
    // The 21st master reading closes the bracket around the 20th slave reading. As with the
    // earlier ones, a failure returns with the output dates unchanged.
    if (!read(masterCntxt, true, masterSamples)) return;
    ::computeMasterAndSlaveDates(masterSamples, slaveSamples, kRejectedEstimates, masterDate,
                                 slaveDate);
}
