// The synchronous C API: each call sends its request and polls the core's
// state on the process clock (platform/timekeep) until the answer comes or
// 4000 ms pass. A time-out never cancels the request.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>
#include <new>
#include <string>

#include "clients/measurelink/MeasureLink.h"
#include "clients/measurelink/async/LibraryEntry.h"
#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Sync.h"

// The waiting calls share one pattern: fetch the client core, hand it a request, then loop over a
// short sleep, a read of the core's state and a test of the elapsed time. An opening comes first,
// since the position, action and tip calls return 2 until the core reports Identified; the button,
// current action and frequency calls skip that check. Nothing is kept here between calls, so
// whatever a loop sees is the core's state at that read. Result numbers belong to each function: 2
// is a refusal in one and a missing connection in another.
#define MEASURELINK_EXPORT __attribute__((visibility("default")))

namespace {

// Tested with > after a state read, so a loop looks at the state once more before it gives up, and
// may overrun by about one sleep.
const long long s_timeOut = 4000;  // ms, every waiting loop

// A std::string must not be built from a null pointer, hence the test before the conversion.
std::string text(const char* s) { return s ? s : ""; }

timekeep::Duration now() { return timekeep::Clock::instance().now(); }

// Whole milliseconds since `start`.
long long elapsedMs(timekeep::Duration start)
{
    // Dividing the microsecond count drops the part millisecond: 4000999 us gives 4000, which does
    // not exceed s_timeOut, while 4001000 us gives 4001, which does.
    return std::chrono::duration_cast<std::chrono::microseconds>(now() - start).count() / 1000;
}

// Null when the core could not be allocated at load, or once the unload has begun, so callers test
// it before use.
MetroOmbrelClient* core() { return measurelink::libraryCore(); }

}  // namespace

extern "C" {

// Five connect states end the wait; any other counts as an attempt still under way and keeps the
// loop turning until the time-out.
MEASURELINK_EXPORT int openOmbrelConnectionS(const char* clientName)
{
    MetroOmbrelClient* client = nullptr;
    try {
        client = core();
        // Thrown so that a missing core and a failing setInterfaceMode share one handler and one
        // result, 6.
        if (!client) throw std::bad_alloc();
        client->setInterfaceMode(MetroOmbrelClient::Synchronous);
    } catch (...) {
        LOG4CPLUS_ERROR(g_measureLinkLogger, "  openOmbrelS MetroOmbrelClient creation failed");
        return 6;
    }
    try {
        LOG4CPLUS_INFO(g_measureLinkLogger, "openOmbrelConnectionS");
        // The name is set before connect, because the identification that follows the connection
        // carries it.
        client->setMetrologyId(text(clientName).c_str());
        client->connect(true);
        LOG4CPLUS_TRACE(g_measureLinkLogger, "  loop for result");
        const timekeep::Duration start = now();
        int result = 0;
        for (;;) {
            // Sleeping before the first read means that even an immediate answer takes about 100
            // ms to be returned.
            win::Sleep(100);
            const int status = client->getConnectStatus();
            LOG4CPLUS_TRACE(g_measureLinkLogger, "  eState " << status);
            if (status == MetroOmbrelClient::Identified) {
                result = 1;
                break;
            }
            // Codes 1 and 3 share result 2. An unknown client name is refused with code 2, which
            // is neither, so it ends as 5 below.
            if (status == MetroOmbrelClient::RefusedCode1 ||
                status == MetroOmbrelClient::RefusedCode3) {
                result = 2;
                break;
            }
            if (status == MetroOmbrelClient::RefusedOther) {
                result = 5;
                break;
            }
            // No close is made for this result; the caller makes it before opening again.
            if (status == MetroOmbrelClient::Disconnected) {
                result = 6;
                break;
            }
            const long long elapsed = elapsedMs(start);
            if (elapsed > s_timeOut) {
                LOG4CPLUS_ERROR(g_measureLinkLogger, "openOmbrelConnectionS timd out " << elapsed);
                result = 0;
                break;
            }
        }
        LOG4CPLUS_TRACE(g_measureLinkLogger, "  res " << result);
        // After a time-out the attempt goes on; closeOmbrelConnectionS ends it.
        if (result == 2 || result == 5) closeOmbrelConnectionS();
        // The close's own result is dropped: a refusal is returned as 2 or 5 even if closing timed
        // out, and that close can add its own wait to the call.
        return result;
    } catch (...) {
        LOG4CPLUS_ERROR(g_measureLinkLogger, "  openOmbrelS exception ");
        return 6;
    }
}

// Needs no identified connection and sets no flavour, so it can also end an attempt left open by a
// timed-out opening. It waits only while the core reports Stopping.
MEASURELINK_EXPORT int closeOmbrelConnectionS(void)
{
    LOG4CPLUS_INFO(g_measureLinkLogger, "closeOmbrelConnectionS");
    MetroOmbrelClient* client = core();
    try {
        if (!client) throw std::bad_alloc();
        client->connect(false);
    } catch (...) {
        LOG4CPLUS_ERROR(g_measureLinkLogger, "closeOmbrelConnectionS exception");
        return 1;
    }
    const timekeep::Duration start = now();
    int result = 0;
    for (;;) {
        win::Sleep(5);
        LOG4CPLUS_TRACE(g_measureLinkLogger, "closeOmbrelConnectionS check ");
        const int status = client->getConnectStatus();
        if (status == MetroOmbrelClient::Idle) {
            result = 1;
            break;
        }
        // Neither Idle nor Stopping: the core is no longer on its way down, so further waiting
        // would not show the end of this close.
        if (status != MetroOmbrelClient::Stopping) {
            result = 2;
            break;
        }
        const long long elapsed = elapsedMs(start);
        if (elapsed > s_timeOut) {
            LOG4CPLUS_ERROR(g_measureLinkLogger, "closeOmbrelConnectionS timd out " << elapsed);
            result = 0;
            break;
        }
        LOG4CPLUS_TRACE(g_measureLinkLogger, "closeOmbrelConnectionS timd  " << elapsed);
    }
    LOG4CPLUS_TRACE(g_measureLinkLogger, "closeOmbrelConnectionS " << result);
    return result;
}

MEASURELINK_EXPORT int getPositionS(double* pose, int* buttons)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "getPositionS");
    // Nowhere to write: nothing is read.
    if (!pose || !buttons) {
        // Null arguments and a missing connection both return 2; this record tells them apart.
        LOG4CPLUS_ERROR(g_measureLinkLogger, "getPositionS: null pose or buttons");
        return 2;
    }
    MetroOmbrelClient* client = core();
    // Checked before either output is written, so a result of 2 leaves pose and buttons as they
    // were.
    if (!client || client->getConnectStatus() != MetroOmbrelClient::Identified) return 2;
    *buttons = client->getButtonState();
    const int result = client->getLastPositionKnown(pose) ? 1 : 4;
    LOG4CPLUS_INFO(g_measureLinkLogger,
                   "  getPositionS returns " << result << " B " << *buttons);
    return result;
}

// Asks the core before the first sleep, so a pose that is already waiting is returned without
// delay.
MEASURELINK_EXPORT int getNextPositionS(double* pose, int* buttons)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "getNextPositionS");
    if (!pose || !buttons) {
        LOG4CPLUS_ERROR(g_measureLinkLogger, "getNextPositionS: null pose or buttons");
        return 2;
    }
    MetroOmbrelClient* client = core();
    if (!client || client->getConnectStatus() != MetroOmbrelClient::Identified) return 2;
    *buttons = client->getButtonState();
    // The buttons were read just above, before the wait: they describe the start of the call, not
    // the moment the pose arrived.
    const timekeep::Duration start = now();
    int result = 0;
    for (;;) {
        const int next = client->getNextMatrix(pose);
        if (next == 1) {
            result = 1;
            break;
        }
        // The numbers change meaning here: the core's 2 is a placeholder and becomes 4, while 2
        // towards the host means that no pose will come.
        if (next == 2) {
            result = 4;
            break;
        }
        // Only 0 means keep waiting. Unlike the early returns of 2, this one comes after buttons
        // was written.
        if (next != 0) {
            result = 2;
            break;
        }
        const long long elapsed = elapsedMs(start);
        if (elapsed > s_timeOut) {
            LOG4CPLUS_ERROR(g_measureLinkLogger, "getNextPositionS timd out " << elapsed);
            result = 0;
            break;
        }
        win::Sleep(5);
    }
    LOG4CPLUS_INFO(g_measureLinkLogger,
                   "  getNextPositionS returns " << result << " B " << *buttons);
    return result;
}

// A missing core reads as 0, the same as no button.
MEASURELINK_EXPORT int getButtonS(void)
{
    MetroOmbrelClient* client = core();
    const int state = client ? client->getButtonState() : 0;
    LOG4CPLUS_DEBUG(g_measureLinkLogger, "getButtonS " << state);
    return state;
}

// Reverses the code table of setActionS. Modes 4 and 5 are crossed in both places: setActionS(5)
// asks for mode 4, and mode 4 is reported here as 5. A change to one table needs the same change
// in the other.
MEASURELINK_EXPORT int getCurrentAction(void)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "getCurrentAction");
    MetroOmbrelClient* client = core();
    if (!client) return 8;
    int action = 0, mode = 0;
    client->getActionAndMode(&action, &mode);
    if (action == 7) {
        if (mode >= 0 && mode <= 3) return mode;
        if (mode == 4) return 5;
        if (mode == 5) return 4;
        return 8;
    }
    if (action == 1) return 6;
    if (action == 2) return 7;
    return 8;
}

// Sends the number on unchecked and waits for nothing. With 50 Hz the expected interval is 1000 /
// 50 = 20 ms.
MEASURELINK_EXPORT void setAcquisitionFrequency(int hertz)
{
    LOG4CPLUS_INFO(g_measureLinkLogger, "setAcquisitionFrequency " << hertz);
    if (MetroOmbrelClient* client = core()) client->setFreqAsynch(hertz);
}

MEASURELINK_EXPORT int setActionS(unsigned int code, int flag)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "setActionS" << code << " , " << flag);
    MetroOmbrelClient* client = core();
    if (!client || client->getConnectStatus() != MetroOmbrelClient::Identified) {
        LOG4CPLUS_ERROR(g_measureLinkLogger, " call setActionS while not connected");
        return 2;
    }
    // The code is unsigned, so a host's -1 arrives as a very large number; like any code above 7
    // it matches no branch and sends no request.
    if (code <= 3)
        client->setModeStandard(code);
    else if (code == 4)
        client->setModeStandard(5);
    else if (code == 5) {
        // The filling is switched before the mode is requested, so the choice is in place when
        // mode 4 starts. The flag affects this code only.
        client->setModeAsynch(flag != 0);
        client->setModeStandard(4);
    } else if (code == 6)
        client->calibrateOmbrelSystem();
    else if (code == 7)
        client->calibrateStylus();
    const timekeep::Duration start = now();
    int result = 0;
    for (;;) {
        win::Sleep(5);
        // The core's status 3 is accepted, 1 refused and 2 still pending; anything else ends the
        // wait with result 2.
        const int status = client->getActionStatus();
        if (status == 3) {
            result = 1;
            break;
        }
        if (status == 1) {
            result = 5;
            break;
        }
        if (status != 2) {
            result = 2;
            break;
        }
        const long long elapsed = elapsedMs(start);
        if (elapsed > s_timeOut) {
            LOG4CPLUS_ERROR(g_measureLinkLogger, "setActionS timd out " << elapsed);
            result = 0;
            break;
        }
    }
    LOG4CPLUS_INFO(g_measureLinkLogger,
                   " setActionS(" << code << " , " << flag << ") " << result);
    return result;
}

// Works in two stages, each with its own wait: activate the tip, then send its calibration and
// wait for the acknowledgement.
MEASURELINK_EXPORT int setStylusCalib(const char* name, double diameter, int calibrated, double x,
                                      double y, double z)
{
    const std::string tip = text(name);
    LOG4CPLUS_INFO(g_measureLinkLogger, "setStylusCalib " << tip << " D" << diameter << " calib "
                                                           << calibrated << "(" << x << "," << y
                                                           << "," << z << ")");
    MetroOmbrelClient* client = core();
    if (!client || client->getConnectStatus() != MetroOmbrelClient::Identified) return 2;
    // The last argument is the bended flag, so a tip that has to be added is added as not bended.
    client->requestUseStylus(tip, diameter, false);
    timekeep::Duration start = now();
    for (;;) {
        win::Sleep(5);
        if (client->isCurrentStylusRequired()) break;
        const long long elapsed = elapsedMs(start);
        if (elapsed > s_timeOut) {
            LOG4CPLUS_ERROR(g_measureLinkLogger, "setStylusCalib:1 timd out " << elapsed);
            // Leaves the first wait only: the calibration is still sent, and the second wait
            // decides the result.
            break;
        }
    }
    client->requestStylusCalib(tip, calibrated != 0, x, y, z);
    // The clock restarts, so the two waits together can last about 8000 ms.
    start = now();
    int result = 0;
    for (;;) {
        win::Sleep(5);
        if (client->isStylusAcknowledged()) {
            result = 1;
            break;
        }
        // A refusal ends the wait early but keeps result 0, as a time-out does; the log record
        // tells which it was.
        if (client->isStylusRefused()) {
            LOG4CPLUS_ERROR(g_measureLinkLogger, "setStylusCalib: refused");
            break;
        }
        const long long elapsed = elapsedMs(start);
        if (elapsed > s_timeOut) {
            LOG4CPLUS_ERROR(g_measureLinkLogger, "setStylusCalib:2 timd out " << elapsed);
            break;
        }
    }
    LOG4CPLUS_TRACE(g_measureLinkLogger, " setStylusCalib res " << result);
    return result;
}

}  // extern "C"
