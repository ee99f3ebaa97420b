/*
 * Turns the dongle library's callbacks into window messages, so that the work is done by the
 * window's thread and not inside the callback. The callbacks share one atomic window handle and
 * drop their event while it is null. Plain values travel inside the message itself, whereas button
 * data goes into a heap record whose ownership passes along with the message. Registering
 * callbacks and setting the window are independent steps, and neither changes the other.
 */
#include "tools/stylusprefs/DongleCallbacks.h"

#include "devices/dudovoz/dudovoz.h"
#include "platform/win/Sync.h"

namespace stylusprefs {

namespace {

std::atomic<win::HWND> g_window{nullptr};
std::atomic<int> g_records{0};

void post(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // Loaded once, so the null test and the post use the same handle even if another thread
    // replaces it in between.
    const win::HWND hwnd = g_window.load();
    if (hwnd) win::PostMessage(hwnd, message, wParam, lParam);
}

void postRecord(win::UINT message, std::uint32_t node, const ButtonsEvents& e, const ButtonsStatus& s)
{
    const win::HWND hwnd = g_window.load();
    if (!hwnd) return;
    // The arguments end with the callback while the message is handled later, hence the heap copy.
    // Once the post succeeds the record belongs to the receiver and must not be touched here, as
    // it may already be deleted.
    auto* record = new ButtonRecord(e, s);
    if (!win::PostMessage(hwnd, message, node, reinterpret_cast<win::LPARAM>(record))) delete record;
}

}  // namespace

ButtonRecord::ButtonRecord(const ButtonsEvents& e, const ButtonsStatus& s)
{
    for (int i = 0; i < 3; ++i) {
        events[i] = e.button[i];
        status[i] = s.button[i];
    }
    // Paired with the decrement in the destructor. The count stays balanced because copying is
    // deleted; an implicit copy would be destroyed without having been counted.
    ++g_records;
}

ButtonRecord::~ButtonRecord() { --g_records; }

int ButtonRecord::alive() { return g_records.load(); }

ErrorCode unlessBusy(const std::function<ErrorCode()>& call)
{
    constexpr int kAttempts = 20;
    constexpr win::DWORD kPauseMs = 50;
    ErrorCode err = call();
    // The first call counts as an attempt, so there are at most 19 pauses, 950 ms in all, during
    // which the calling thread is blocked. Results other than DE_Busy end the loop at once, errors
    // included.
    for (int attempt = 1; err == DE_Busy && attempt < kAttempts; ++attempt) {
        win::Sleep(kPauseMs);
        err = call();
    }
    return err;
}

void setCallbackWindow(win::HWND hwnd) { g_window.store(hwnd); }

win::HWND callbackWindow() { return g_window.load(); }

namespace callbacks {

void onDongleConnected(std::uint32_t node) { post(WM_DONGLE_CONNECTED, node, 0); }
void onDongleDisconnected(std::uint32_t node) { post(WM_DONGLE_DISCONNECTED, node, 0); }
void onProbeConnected(std::uint32_t node, void* user)
{
    // The user pointer is passed through in lParam without being read.
    post(WM_PROBE_CONNECTED, node, reinterpret_cast<win::LPARAM>(user));
}
// There is no node to report, so wParam is 0.
void onProbeConnectionTimeOut(void* user) { post(WM_PROBE_CONNECTION_TIMEOUT, 0, reinterpret_cast<win::LPARAM>(user)); }
void onButton(std::uint32_t node, ButtonsEvents events, ButtonsStatus status)
{
    postRecord(WM_PROBE_BUTTON, node, events, status);
}
void onLowBattery(std::uint32_t node, unsigned char level) { post(WM_PROBE_LOW_BATTERY, node, level); }
void onProbeNotificationToShutDown(std::uint32_t node) { post(WM_PROBE_SHUTDOWN_NOTICE, node, 0); }
void onProbeShutDown(std::uint32_t node) { post(WM_PROBE_SHUTDOWN, node, 0); }
void onProbeWakeUp(std::uint32_t node, ButtonsEvents events, ButtonsStatus status)
{
    postRecord(WM_PROBE_WAKE_UP, node, events, status);
}

}  // namespace callbacks

void registerDongleCallbacks()
{
    setCB_onDongleConnected(&callbacks::onDongleConnected);
    setCB_onDongleDisconnected(&callbacks::onDongleDisconnected);
    setCB_onProbeConnected(&callbacks::onProbeConnected);
    setCB_onProbeConnectionTimeOut(&callbacks::onProbeConnectionTimeOut);
    setCB_onButton(&callbacks::onButton);
    setCB_onLowBattery(&callbacks::onLowBattery);
    setCB_onProbeNotificationToShutDown(&callbacks::onProbeNotificationToShutDown);
    setCB_onProbeShutDown(&callbacks::onProbeShutDown);
    setCB_onProbeWakeUp(&callbacks::onProbeWakeUp);
}

void registerNullCallbacks()
{
    setCB_onDongleConnected(nullptr);
    setCB_onDongleDisconnected(nullptr);
    setCB_onProbeConnected(nullptr);
    setCB_onProbeConnectionTimeOut(nullptr);
    setCB_onButton(nullptr);
    setCB_onLowBattery(nullptr);
    setCB_onProbeNotificationToShutDown(nullptr);
    setCB_onProbeShutDown(nullptr);
    setCB_onProbeWakeUp(nullptr);
}

}  // namespace stylusprefs
