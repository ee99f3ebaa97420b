// The measuring state of the client core that a polling host reads: the mode
// handshake, the poses kept per trigger with the placeholders of the
// fixed-rate mode, and the buttons with their 1100 ms hold.

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>

#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "platform/timekeep/Clock.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The pose clock wraps every 128 s.
const double kPoseClockTurnMs = 128000.0;
// A press is reported for this long (ms) after it was first read.
const long long kHoldMs = 1100;
// Highest frequency (Hz) of the fixed-rate filling.
const int kMaxFrequency = 1000;

// Status values of a request.
enum { NoRequest = 0, Refused = 1, Pending = 2, Accepted = 3 };
// Acknowledge states.
enum { AckNone = 0, AckInitial = 1, AckAwaited = 2, AckReceived = 3 };

}  // namespace

// Records the request, then sends it to the server. The answer comes back through setMode,
// setAction, refuseAction and aknowledgeDetect; getActionStatus tells the host how it went.
// Ignored unless the host polls and the connection is identified.
void MetroOmbrelClient::setModeStandard(unsigned mode)
{
    boost::shared_ptr<oisa::UforOADoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_INFO(g_measureLinkLogger,
                       "setModeStandard " << mode << "synchInterf " << _eInterfaceMode);
        if (_eInterfaceMode != Synchronous || !_bConnected) return;
        // Stored before the request is sent, because setMode compares the server's answer with
        // these values.
        _requiredMode = static_cast<int>(mode);
        _requiredAction = OAData::Measure;
        _eActionStatus = Pending;
        // Mode 1 awaits no detection acknowledge.
        _eAckState = mode == 1 ? AckNone : AckAwaited;
        coder = _pOACoder;
    }
    // Sent outside the section; the shared pointer copied above keeps the coder alive even if the
    // client thread ends meanwhile.
    if (coder) coder->onReqMode(static_cast<OAData::OmbrelMode>(mode));
}

void MetroOmbrelClient::setModeAsynch(bool on)
{
    Lock lock(_critSection);
    LOG4CPLUS_INFO(g_measureLinkLogger, "setModeAsynch " << on << "synchInterf " << _eInterfaceMode);
    if (_eInterfaceMode == Synchronous) _bModeAsynch = on;
}

void MetroOmbrelClient::setFreqAsynch(int frequency)
{
    Lock lock(_critSection);
    LOG4CPLUS_INFO(g_measureLinkLogger,
                   "setFreqAsynch " << frequency << "synchInterf " << _eInterfaceMode);
    if (_eInterfaceMode != Synchronous) return;
    // The filling creates up to one turn of the pose clock per period: a
    // frequency out of range would fill memory at the next pose.
    if (frequency < 0 || frequency > kMaxFrequency) {
        LOG4CPLUS_WARN(g_measureLinkLogger, "setFreqAsynch " << frequency
                                                             << " out of 0 to 1000 Hz, period kept "
                                                             << _fPeriod);
        return;
    }
    // Example: 50 Hz gives a period of 20 ms. With an infinite period addPlaceholders finds zero
    // periods in a gap and fills nothing.
    _fPeriod = 1000.0 / frequency;  // infinite for 0
}

int MetroOmbrelClient::getActionStatus()
{
    Lock lock(_critSection);
    const int status = _eActionStatus;
    // A refusal or a pending request stays readable until something else changes it.
    if (status == Accepted) _eActionStatus = NoRequest;  // an acceptance is reported once
    LOG4CPLUS_TRACE(g_measureLinkLogger, "getActionStatus " << status);
    return status;
}

void MetroOmbrelClient::getActionAndMode(int* action, int* mode)
{
    Lock lock(_critSection);
    if (action) *action = _currentAction;
    if (mode) *mode = _currentMode;
}

void MetroOmbrelClient::setAction(int action)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "setAction " << action);
    Lock lock(_critSection);
    // The action and the mode arrive separately, in either order; validateRequire accepts the
    // request when both match.
    _currentAction = action;
    validateRequire();
}

void MetroOmbrelClient::setMode(int mode)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "setMode " << mode);
    Lock lock(_critSection);
    const int previous = _currentMode;
    _currentMode = mode;
    // Three cases: another mode than the requested one refuses the request; the mode already in
    // force is accepted at once, with no wait for the acknowledge and no new trigger numbering; a
    // real change goes through validateRequire.
    if (mode != _requiredMode) {
        _eActionStatus = Refused;
        _eAckState = AckNone;
    } else if (mode == previous) {
        _eActionStatus = Accepted;
        _eAckState = AckNone;
    } else {
        validateRequire();
    }
}

void MetroOmbrelClient::refuseAction(int action)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "refuseAction " << action);
    Lock lock(_critSection);
    // A refusal of some other action, or one that comes after the request was settled, changes
    // nothing.
    if (action == _requiredAction && _eActionStatus == Pending) {
        _eActionStatus = Refused;
        _eAckState = AckNone;
    }
}

void MetroOmbrelClient::aknowledgeDetect()
{
    Lock lock(_critSection);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "aknowledgeDetect " << _eAckState);
    // The acknowledge may come before the mode change. It is then remembered as AckReceived, and
    // the later setMode completes the request.
    if (_eAckState == AckAwaited) _eAckState = AckReceived;
    validateRequire();
}

// Accepts the request once mode and action match and no acknowledge is outstanding. Takes no lock
// itself: the callers hold it. Example, going from mode 1 to 2: setMode(2) returns here while the
// state is AckAwaited; the acknowledge then makes it AckReceived, and the request is accepted with
// empty triggers.
void MetroOmbrelClient::validateRequire()
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "validateRequire " << _eAckState);
    if (_requiredMode != _currentMode || _requiredAction != _currentAction ||
        _eAckState == AckAwaited)
        return;
    _eActionStatus = Accepted;
    // A request that awaited the acknowledge starts a new trigger numbering.
    if (_eAckState == AckReceived) resetTriggers();
    // Cleared after the test above, which needs the old state.
    _eAckState = AckNone;
}

// Starts again at trigger 1. The count, the number handed out and the map must be reset together,
// since getNextMatrix looks entries up by number. Called with the lock held.
void MetroOmbrelClient::resetTriggers()
{
    _nTrigCount = 0;
    _nTrigRequired = 0;
    _bValidateP = _bValidateL = _bCancelP = _bCancelL = false;
    _bButtonsAllowTriggeredPose = true;
    _bTrigPoseSentOnce = false;
    _trigPoses.clear();
}

// Fills the gap since the last pose with entries that are not ok, so that trigger numbers keep
// step with the fixed rate. Example with a 10 ms period: a gap of 34 ms counts as 3 periods and
// adds 2 entries, 35 ms also counts as 3, and 36 ms counts as 4 and adds 3.
void MetroOmbrelClient::addPlaceholders(double time)
{
    double d = time - _fLastPoseTime;
    // Across the wrap: from 127990 to 10 the difference is -127980, which becomes 20 ms.
    if (d < 0) d += kPoseClockTurnMs;
    // The nearest number of periods, a half period rounding down. A gap that
    // the pose clock cannot show (beyond one turn, not a number) is not filled.
    double n = 0;
    if (d >= 0 && d <= kPoseClockTurnMs) {
        const double g = std::floor(d / _fPeriod);
        n = (g + 0.5) * _fPeriod < d ? g + 1 : g;
    } else {
        // One period means no entry; a comparison with a value that is not a number is false and
        // lands here too.
        n = 1;
    }
    LOG4CPLUS_WARN(g_measureLinkLogger, "notifyArmPosition adds " << n - 1 << " fakes ");
    // Starts at 1 because the last period belongs to the real pose, which the caller adds.
    for (double i = 1; i < n; ++i) {
        TrigPose fake;
        fake.ok = false;
        // The negated time of the pose that closed the gap, the same for the whole run of entries.
        fake.time = -time;
        ++_nTrigCount;
        _trigPoses[static_cast<std::int32_t>(_nTrigCount)] = fake;
    }
}

void MetroOmbrelClient::notifyArmPosition(bool ok, double time, const double* matrix, int mode)
{
    Lock lock(_critSection);
    LOG4CPLUS_INFO(g_measureLinkLogger, "notifyArmPosition " << ok << " " << time << " " << mode);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "eAction is " << _eActionStatus);
    // A request pending or refused: nothing is kept.
    if (_eActionStatus != NoRequest && _eActionStatus != Accepted) return;
    // In mode 3 the shot flag follows the latest pose: one without a shot clears a flag that was
    // not read yet.
    _bPosShot = false;
    bool keep = false;
    switch (_currentMode) {
        case 2: keep = mode != 0; break;
        case 3: _bPosShot = mode != 0; break;
        case 4:
            // Needs an earlier trigger to measure the gap from, so the first pose after a reset
            // fills nothing. It runs before the real pose is numbered, which keeps the numbers in
            // time order.
            if (_bModeAsynch && _nTrigCount > 0) addPlaceholders(time);
            keep = true;
            break;
        default: break;
    }
    // Updated after the filling, which still needs the previous time; a pose that is not ok moves
    // it as well.
    _fLastPoseTime = time;
    // A bad pose leaves the last good matrix and its availability as they were.
    if (ok) {
        std::copy(matrix, matrix + 16, _lastPose);
        _bLastAvailable = true;
    }
    if (keep) {
        LOG4CPLUS_TRACE(g_measureLinkLogger, "notifyArm : push pose " << ok);
        TrigPose pose;
        pose.ok = ok;
        pose.time = time;
        if (ok) std::copy(matrix, matrix + 16, pose.matrix);
        ++_nTrigCount;
        // Numbering starts at 1, as the count is raised first.
        _trigPoses[static_cast<std::int32_t>(_nTrigCount)] = pose;
    }
    LOG4CPLUS_TRACE(g_measureLinkLogger, " arm position last Available= " << _bLastAvailable
                                                                         << " NbTrig "
                                                                         << _nTrigCount);
}

int MetroOmbrelClient::getLastPositionKnown(double matrix[16])
{
    Lock lock(_critSection);
    LOG4CPLUS_TRACE(g_measureLinkLogger, " getLastPositionKnown last Available= "
                                             << _bLastAvailable << " NbTrig " << _nTrigCount);
    int result = 0;
    if (_bLastAvailable) {
        std::copy(_lastPose, _lastPose + 16, matrix);
        // A pose is handed out once; until a new good one arrives the result is 0 and `matrix` is
        // left untouched.
        _bLastAvailable = false;
        result = 1;
    }
    LOG4CPLUS_INFO(g_measureLinkLogger,
                   " getLastPositionKnown (" << _fLastPoseTime << ") " << result);
    return result;
}

// Hands out the kept triggers in order. An entry that is ok gives 1, one that is not gives 2; with
// none left the result is 2 in mode 2 and 0 in the other modes. `matrix` is written only when an
// entry was found.
int MetroOmbrelClient::getNextMatrix(double matrix[16])
{
    Lock lock(_critSection);
    LOG4CPLUS_TRACE(g_measureLinkLogger, " getNextMatrix _bButtonsAllowTriggeredPose= "
                                             << _bButtonsAllowTriggeredPose << " _nTrigRequired "
                                             << _nTrigRequired << " _nTrigCount " << _nTrigCount);
    double time = -1;
    int result;
    if (!_bButtonsAllowTriggeredPose) {
        // A button was reported since: no pose this time.
        _bButtonsAllowTriggeredPose = true;
        result = 1;
    } else if (_nTrigRequired < _nTrigCount) {
        const std::uint32_t number = _nTrigRequired + 1;
        auto it = _trigPoses.find(static_cast<std::int32_t>(number));
        if (it == _trigPoses.end()) {
            LOG4CPLUS_ERROR(g_measureLinkLogger, "getNextMatrix could not find trig " << number);
            result = 0;
        } else {
            std::copy(it->second.matrix, it->second.matrix + 16, matrix);
            time = it->second.time;
            result = it->second.ok ? 1 : 2;
            // In mode 2 an entry is given twice: two triggers come out as 1, 1, 2, 2. The number
            // and the map move on at the second reading.
            if (_currentMode == 2 && !_bTrigPoseSentOnce) {
                _bTrigPoseSentOnce = true;  // handed out once more
            } else {
                _nTrigRequired = number;
                _bTrigPoseSentOnce = false;
                _trigPoses.erase(it);
            }
        }
    } else {
        result = _currentMode == 2 ? 2 : 0;
    }
    LOG4CPLUS_INFO(g_measureLinkLogger, " getNextMatrix (" << time << ") " << result);
    return result;
}

int MetroOmbrelClient::getButtonState()
{
    Lock lock(_critSection);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "getButtonState ValidateP"
                                             << _bValidateP << " L " << _bValidateL << " CancelP "
                                             << _bCancelP << " L " << _bCancelL << "PosShot "
                                             << _bPosShot);
    const auto now = timekeep::Clock::instance().now();
    // Whether the press read last is still held (ms truncated).
    auto held = [&] {
        // Truncation lets 1100.9 ms still count as held, while 1101 ms does not.
        if (!_pressTime) return false;
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - *_pressTime).count() <=
               kHoldMs;
    };
    int result = 0;
    // While a request is pending or refused, flags stay set and are not reported.
    if (_eActionStatus != NoRequest && _eActionStatus != Accepted) {
        result = 0;
    } else if (_currentMode == 4 || _currentMode == 5) {
        // Reading consumes the press: the next call gives 0 unless there was another one.
        if (_bValidateP) {
            _bValidateP = false;
            result = 1;
        }
    } else if (_currentMode == 3) {
        if (_bPosShot) {
            _bPosShot = false;
            result = 2;
        }
    } else if (_currentMode == 2) {
        // Blocks the next getNextMatrix when a press is being reported; the branch without a press
        // below lifts it again.
        _bButtonsAllowTriggeredPose = false;
        // The L flags mean that a press was already read. The first reading starts the hold, later
        // ones repeat the result, and the first reading after the hold gives 0 and clears both
        // flags, so a second press during the hold merges with the first.
        if (_bValidateL) {
            if (held()) {
                result = 1;
            } else {
                _bValidateP = _bValidateL = false;
                _pressTime.reset();
            }
        } else if (_bValidateP) {
            _bValidateL = true;
            _pressTime = now;
            result = 1;
        } else if (_bCancelL) {
            if (held()) {
                result = 2;
            } else {
                _bCancelP = _bCancelL = false;
                _pressTime.reset();
            }
        } else if (_bCancelP) {
            _bCancelL = true;
            _pressTime = now;
            // The first reading of a cancel gives 6, the repeats during the hold give 2. Validate
            // is tested first and so wins when both are set.
            result = 6;
        } else {
            const std::uint32_t number = _nTrigRequired + 1;
            LOG4CPLUS_TRACE(g_measureLinkLogger, "nbTrig+1 " << number);
            _bButtonsAllowTriggeredPose = true;
            auto it = _trigPoses.find(static_cast<std::int32_t>(number));
            if (it == _trigPoses.end()) {
                // No press and no trigger waiting: the result stays 0.
                LOG4CPLUS_TRACE(g_measureLinkLogger, "         nbTrig +1 not found ");
            } else if (it->second.ok && !_bTrigPoseSentOnce) {
                // Announces a good pose not handed out yet. After its first reading by
                // getNextMatrix this gives 0, though the entry is still there for the second one.
                result = 2;
            } else {
                LOG4CPLUS_TRACE(g_measureLinkLogger, "         detected " << it->second.ok);
                LOG4CPLUS_TRACE(g_measureLinkLogger, "         _currentMode " << _currentMode);
                LOG4CPLUS_TRACE(g_measureLinkLogger,
                                "         _bTrigPoseSentOnce " << _bTrigPoseSentOnce);
            }
        }
    }
    LOG4CPLUS_TRACE(g_measureLinkLogger, " getButtonState " << result);
    return result;
}

MetroOmbrelClient::ButtonFlags MetroOmbrelClient::buttonFlags()
{
    Lock lock(_critSection);
    // One section for the four flags, so the copy is consistent.
    return {_bValidateP, _bValidateL, _bCancelP, _bCancelL};
}

std::map<std::int32_t, MetroOmbrelClient::TrigPose> MetroOmbrelClient::trigPoses()
{
    Lock lock(_critSection);
    // A copy, so the caller can walk it without the lock.
    return _trigPoses;
}
