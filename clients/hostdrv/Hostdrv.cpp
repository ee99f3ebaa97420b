#include "clients/hostdrv/Hostdrv.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "clients/measurelink/MeasureLink.h"
#include "platform/mfc/Afx.h"
#include "platform/win/KeyboardInput.h"
#include "platform/win/Window.h"

#define HOSTDRV_EXPORT __attribute__((visibility("default")))

namespace {

log4cplus::Logger& logger()
{
    static log4cplus::Logger l = log4cplus::Logger::getInstance("Hostdrv");
    return l;
}

// Sent to the server as the client's name: the server knows its clients by it.
constexpr const char* kClientName = "OSP";
constexpr unsigned kConnectDelayMs = 50;
constexpr int32_t kModeDefault = 200;
constexpr int32_t kModeOther = 201;
constexpr int32_t kQueryOk = 1;
constexpr int32_t kNcDone = 400;
constexpr win::BYTE kEnterScanCode = 13;

// The library's application object; a host's own, made first, stays the
// process's AfxGetApp.
CWinApp g_app("Hostdrv");

// The host callback is read once per event, so no event starts once gi_Exit
// has cleared it.
std::atomic<HostEventCallback> g_callback{nullptr};
// Set when the connection failed or was lost: the handlers go quiet until
// gi_Exit and a new gi_Init.
std::atomic<bool> g_lost{false};
// Set by gi_Exit: the end of the connection that follows is the host's own.
std::atomic<bool> g_closing{false};

// Host thread only.
win::UINT_PTR g_timer = 0;
bool g_connecting = false;  // a connection started or about to start
double g_moveValue = 0;
double g_headAngles[2] = {0, 0};

// Written by the client library's thread, read by the host's polls.
struct Shared {
    std::mutex mutex;
    double position[3] = {0, 0, 0};
    double point[6] = {0, 0, 0, 0, 0, 0};
    int32_t newPoint = 0;
    int32_t mode = kModeDefault;
    double stylus = 0;
};
Shared& shared()
{
    static Shared s;
    return s;
}

void send(int32_t code, void* data)
{
    if (HostEventCallback cb = g_callback.load()) cb(code, data);
}

// A null pointer argument: logged the first time for each function.
bool isNull(const void* p, std::atomic<bool>& logged, const char* function)
{
    if (p) return false;
    if (!logged.exchange(true)) LOG4CPLUS_WARN(logger(), function << ": null pointer");
    return true;
}
#define HOSTDRV_NULL(p)                        \
    [&] {                                      \
        static std::atomic<bool> logged{false}; \
        return isNull((p), logged, __func__);  \
    }()

void onConnection(bool connected)
{
    if (connected || g_closing.load()) return;
    // The host keeps running (and keeps its unsaved work); the driver only
    // stops delivering until it is started again.
    if (!g_lost.exchange(true))
        LOG4CPLUS_ERROR(logger(), "connection to the tracker server failed or was lost");
}

void onMeasure(double* position, double* direction, int probeMode)
{
    if (g_lost.load() || !position || !direction) return;
    const int mode = probeMode & 0xFF;
    if (mode == 0) {
        {
            std::lock_guard<std::mutex> lock(shared().mutex);
            std::copy(position, position + 3, shared().position);
        }
        HostdrvDirectionRecord record{32, 1, direction[0], direction[1], direction[2]};
        send(HOSTDRV_EVENT_POSITION, &record);
    } else if (mode == 1 || mode == 2) {
        {
            std::lock_guard<std::mutex> lock(shared().mutex);
            std::copy(position, position + 3, shared().point);
            std::copy(direction, direction + 3, shared().point + 3);
            shared().newPoint = 1;
        }
        send(HOSTDRV_EVENT_PROBED_POINT, nullptr);
    }
}

void onStylus(const char* /*name*/, double diameter)
{
    if (g_lost.load()) return;
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        shared().stylus = diameter;
    }
    send(HOSTDRV_EVENT_STYLUS, &shared().stylus);
}

void onValidate()
{
    // No key reaches the host from a driver it has stopped.
    if (g_lost.load() || !g_callback.load()) return;
    win::keybd_event(0x0D /* VK_RETURN */, kEnterScanCode, 0, 0);
    win::keybd_event(0x0D, kEnterScanCode, win::KEYEVENTF_KEYUP, 0);
}

void onCancel()
{
    if (g_lost.load()) return;
    send(HOSTDRV_EVENT_CANCEL, nullptr);
}

void connectionStart(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    win::KillTimer(nullptr, g_timer);
    g_timer = 0;
    send(HOSTDRV_EVENT_CONNECTING, reinterpret_cast<void*>(&gi_NcRTMove));
    setConnectionCB(&onConnection);
    setMeasureCB(&onMeasure);
    setStylusCB(&onStylus);
    setValidateCB(&onValidate);
    setCancelCB(&onCancel);
    openOmbrelConnection(kClientName);
}

}  // namespace

extern "C" {

HOSTDRV_EXPORT int32_t gi_Init(HostEventCallback callback)
{
    g_callback.store(callback);
    if (g_connecting) return kQueryOk;  // a second call only replaces the callback
    g_lost.store(false);
    g_closing.store(false);
    g_timer = win::SetTimer(nullptr, 0, kConnectDelayMs, &connectionStart);
    if (!g_timer) {
        LOG4CPLUS_ERROR(logger(), "no timer to start the connection");
        return kQueryOk;
    }
    g_connecting = true;
    return kQueryOk;
}

HOSTDRV_EXPORT int32_t gi_Exit(void)
{
    if (g_timer) {
        win::KillTimer(nullptr, g_timer);
        g_timer = 0;
    }
    g_connecting = false;
    g_closing.store(true);
    closeOmbrelConnection();
    g_callback.store(nullptr);
    return kQueryOk;
}

HOSTDRV_EXPORT int32_t gi_GetLastProbedPoint(double* point6)
{
    if (HOSTDRV_NULL(point6)) return 0;
    std::lock_guard<std::mutex> lock(shared().mutex);
    if (!shared().newPoint) return 0;
    std::copy(shared().point, shared().point + 6, point6);
    shared().newPoint = 0;
    return kQueryOk;
}

HOSTDRV_EXPORT int32_t gi_GetActualPosition(double* position3)
{
    if (HOSTDRV_NULL(position3)) return 0;
    std::lock_guard<std::mutex> lock(shared().mutex);
    std::copy(shared().position, shared().position + 3, position3);
    return kQueryOk;
}

namespace {
int32_t answerOne() { return kQueryOk; }
int32_t answerNc() { return kNcDone; }
}  // namespace

HOSTDRV_EXPORT int32_t gi_GetLastPositionPoint(void) { return answerOne(); }
HOSTDRV_EXPORT int32_t gi_WantManualProbedPoint(void) { return answerOne(); }
HOSTDRV_EXPORT int32_t gi_WantManualRecordPoint(void) { return answerOne(); }

HOSTDRV_EXPORT int32_t gi_GetPHAngles(double* angles2)
{
    if (HOSTDRV_NULL(angles2)) return 0;
    std::copy(g_headAngles, g_headAngles + 2, angles2);
    return kQueryOk;
}

HOSTDRV_EXPORT int32_t gi_GestLastErrorSeqId(int32_t* id)
{
    if (HOSTDRV_NULL(id)) return 0;
    *id = 0;
    return kQueryOk;
}

HOSTDRV_EXPORT int32_t gi_GetVersion(int32_t* version)
{
    if (HOSTDRV_NULL(version)) return 0;
    *version = 1;
    return kQueryOk;
}

HOSTDRV_EXPORT const char* gi_GetDriverId(void) { return "QV Driver for Ombrel measurement system"; }
HOSTDRV_EXPORT const char* gi_GetDriverConfiguration(void) { return "no Special configuration"; }
HOSTDRV_EXPORT const char* gi_GetDriverDevId(void) { return "Tracker host driver developers"; }

HOSTDRV_EXPORT int32_t gi_Home(void)
{
    send(HOSTDRV_EVENT_HOME, nullptr);
    return kQueryOk;
}

HOSTDRV_EXPORT int32_t gi_SetCmmMode(int32_t mode)
{
    if (mode != kModeDefault && mode != kModeOther) return 0;
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().mode = mode;
    return kQueryOk;
}

HOSTDRV_EXPORT int32_t gi_GetCmmMode(int32_t* mode)
{
    if (HOSTDRV_NULL(mode)) return 0;
    std::lock_guard<std::mutex> lock(shared().mutex);
    *mode = shared().mode;
    return kQueryOk;
}

HOSTDRV_EXPORT int32_t gi_NcApproach(void) { return answerNc(); }
HOSTDRV_EXPORT int32_t gi_NcEndBlock(void) { return answerNc(); }
HOSTDRV_EXPORT int32_t gi_NcGoto(void) { return answerNc(); }
HOSTDRV_EXPORT int32_t gi_NcMeasureSpeed(void) { return answerNc(); }
HOSTDRV_EXPORT int32_t gi_NcPositionSpeed(void) { return answerNc(); }
HOSTDRV_EXPORT int32_t gi_NcRetract(void) { return answerNc(); }
HOSTDRV_EXPORT int32_t gi_NcSearch(void) { return answerNc(); }
HOSTDRV_EXPORT int32_t gi_NcStopDistance(void) { return answerNc(); }

HOSTDRV_EXPORT int32_t gi_NcRTMove(int32_t /*unused*/, double value)
{
    g_moveValue = value;
    send(HOSTDRV_EVENT_RTMOVE, &g_moveValue);
    return kNcDone;
}

HOSTDRV_EXPORT int32_t gi_NcPtmeas(int32_t /*unused*/, const double* point6)
{
    if (HOSTDRV_NULL(point6)) return 0;
    send(HOSTDRV_EVENT_PTMEAS, &g_moveValue);
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        std::copy(point6, point6 + 6, shared().point);
        shared().newPoint = 1;
    }
    send(HOSTDRV_EVENT_PROBED_POINT, nullptr);
    return kNcDone;
}

HOSTDRV_EXPORT int32_t gi_NcPhAngles(int32_t /*unused*/, const double* angles2)
{
    if (HOSTDRV_NULL(angles2)) return 0;
    std::copy(angles2, angles2 + 2, g_headAngles);
    send(HOSTDRV_EVENT_HEAD_ANGLES, nullptr);
    return kNcDone;
}

HOSTDRV_EXPORT int32_t gi_NcEndNC(void)
{
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().mode = kModeDefault;
    return kNcDone;
}

HOSTDRV_EXPORT int32_t gi_FilterDllMsg(HostdrvMsg* msg)
{
    if (HOSTDRV_NULL(msg)) return 0;
    return g_app.PreTranslateMessage(msg);
}

}  // extern "C"
