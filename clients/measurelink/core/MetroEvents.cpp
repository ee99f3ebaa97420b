// Storing operations of the client core for the server's events: each stores
// under the lock, then, in asynchronous mode, sends its callback channel.

#include <log4cplus/loggingmacros.h>

#include <algorithm>

#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace

// Defines one status event per use. The mode is copied in the section and notify runs after it: on
// the client thread notify delivers at once, and since the mutex is recursive, a lock still held
// here would stay held during the host's callback. The same pattern is used by the other events
// below.
#define METRO_STATUS(name, field)                                               \
    void MetroOmbrelClient::name(int status)                                    \
    {                                                                           \
        int mode;                                                               \
        {                                                                       \
            Lock lock(_critSection);                                            \
            LOG4CPLUS_TRACE(g_measureLinkLogger, #name " " << status);          \
            field = status;                                                     \
            mode = _eInterfaceMode;                                             \
        }                                                                       \
        if (mode == Asynchronous) notify(StatusChannel, 0);                     \
    }
// The five fields share one channel: deliverCallback reads them all when it runs, so a change just
// before delivery is reported with it.
METRO_STATUS(notifyProbeStatus, _probeStatus)
METRO_STATUS(notifySensorStatus, _sensorStatus)
METRO_STATUS(notifyProbeDetectStatus, _probeDetectStatus)
METRO_STATUS(notifyCSStatus, _csStatus)
METRO_STATUS(notifyTipStatus, _tipStatus)
#undef METRO_STATUS

void MetroOmbrelClient::notifyMeasure(const double* position, const double* direction, int mode)
{
    // Both arrays must hold three doubles. The probe mode is shared with notifyRfPose, so a later
    // event of either kind replaces it.
    int interfaceMode;
    {
        Lock lock(_critSection);
        std::copy(position, position + 3, _measurePosition);
        std::copy(direction, direction + 3, _measureDirection);
        _probeMode = static_cast<std::uint16_t>(mode);
        interfaceMode = _eInterfaceMode;
    }
    if (interfaceMode == Asynchronous) notify(MeasureChannel, 0);
}

void MetroOmbrelClient::notifyRfPose(const std::string& name, double time, const double* matrix,
                                     const std::vector<unsigned long>& targets, int mode)
{
    int interfaceMode;
    {
        Lock lock(_critSection);
        _sRfName = name;
        _fRfTime = time;
        // Sixteen doubles are read, whatever the event; the caller must supply a full 4 by 4
        // matrix.
        std::copy(matrix, matrix + 16, _rfPose);
        // Elements are converted one by one from unsigned long to the element type of the stored
        // list.
        _rfTargets.assign(targets.begin(), targets.end());
        _probeMode = static_cast<std::uint16_t>(mode);
        interfaceMode = _eInterfaceMode;
    }
    if (interfaceMode == Asynchronous) notify(PoseChannel, 0);
}

void MetroOmbrelClient::notifyDetectSet(const std::string& name, bool ok, int result)
{
    int interfaceMode;
    {
        Lock lock(_critSection);
        _sDetectObject = name;
        _bDetectSet = ok;
        // The cast keeps the low 16 bits, so -1 becomes 65535.
        _nDetectResult = static_cast<std::uint16_t>(result);
        interfaceMode = _eInterfaceMode;
    }
    if (interfaceMode == Asynchronous) notify(DetectSetChannel, 0);
}

void MetroOmbrelClient::notifyFrameRate(double frequency)
{
    // Unlike the events above, nothing is stored for a polling host. The mode may be read before
    // the lock because setInterfaceMode does not change a mode once chosen.
    if (getInterfaceMode() != Asynchronous) return;
    {
        Lock lock(_critSection);
        _fFrameRate = frequency;
    }
    notify(FrameRateChannel, 0);
}

void MetroOmbrelClient::notifyWCS(const std::string& name, bool isStatic)
{
    if (getInterfaceMode() != Asynchronous) return;
    {
        Lock lock(_critSection);
        _sWCS = name;
        _bWCSStatic = isStatic;
        // A match needs the exact name, case included, and the same static flag as required.
        _bWCSMatch = name == _sRequiredWCS && isStatic == _bRequiredWCSStatic;
    }
    notify(WCSChannel, 0);
}

// A press: validate presses count in modes 2, 4 and 5, cancel presses in mode
// 2; the host's callback runs whatever the mode.
void MetroOmbrelClient::setButton(bool validate, const char* text, int flag)
{
    int interfaceMode;
    {
        Lock lock(_critSection);
        LOG4CPLUS_INFO(g_measureLinkLogger, text);
        if (validate) {
            // These flags are what getButtonState reads; a press in another mode leaves no trace
            // for a polling host.
            if (_currentMode == 2 || _currentMode == 4 || _currentMode == 5) _bValidateP = true;
        } else if (_currentMode == 2) {
            _bCancelP = true;
        }
        interfaceMode = _eInterfaceMode;
    }
    // The flag travels with the message: deliverCallback takes 0 as a short press and 1 as a long
    // one.
    if (interfaceMode == Asynchronous) notify(validate ? ValidateChannel : CancelChannel, flag);
}

// Long and short presses set the same polling flag; they differ in the log text and in the
// callback chosen.
void MetroOmbrelClient::notifyValidate() { setButton(true, "notifyValidate ", 0); }
void MetroOmbrelClient::notifyLValidate() { setButton(true, "notifyLValidate ", 1); }
void MetroOmbrelClient::notifyCancel() { setButton(false, "notifyCancel ", 0); }
void MetroOmbrelClient::notifyLCancel() { setButton(false, "notifyLCancel ", 1); }

void MetroOmbrelClient::notifyStylusActivated(const std::string& name, double diameter,
                                              bool calibrated)
{
    int interfaceMode;
    {
        Lock lock(_critSection);
        LOG4CPLUS_TRACE(g_measureLinkLogger,
                        "notifyStylusActivated " << name << "calib " << calibrated);
        // Example: with "Tip3" required, an activation of "TIP3" acknowledges it and leaves "Tip3"
        // as the required name; a following activation of "Tip5" then makes "Tip5" the required
        // one. An empty name before the acknowledge marks the request as refused.
        _sActiveStylus = name;
        // Once acknowledged, the required stylus follows the active one.
        if (_bStylusAcknowledged)
            _sRequiredStylus = name;
        else
            _bStylusAcknowledged = sameTipName(name, _sRequiredStylus);  // as useStylus finds it
        // The server answers a calibration it cannot store with no tip.
        if (!_bStylusAcknowledged && name.empty() && !_sRequiredStylus.empty()) _bStylusRefused = true;
        _fActiveDiameter = diameter;
        interfaceMode = _eInterfaceMode;
    }
    // The host gets the stylus first, then the status flags.
    if (interfaceMode == Asynchronous) {
        notify(StylusChannel, 0);
        notify(StatusChannel, 0);
    }
}
