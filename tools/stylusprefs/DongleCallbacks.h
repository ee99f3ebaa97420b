#pragma once

// The dongle library's callbacks of the stylus program: each only posts a
// message to the dialog's window, kept process-wide (never the dialog
// object), so that a callback after the dialog closed finds no window.
#include <atomic>
#include <cstdint>
#include <functional>

#include "devices/dudovoz/DudovozTypes.h"
#include "platform/mfc/Windows.h"

namespace stylusprefs {

constexpr win::UINT WM_DONGLE_CONNECTED = win::WM_APP + 10, WM_DONGLE_DISCONNECTED = win::WM_APP + 11,
                    WM_PROBE_CONNECTION_TIMEOUT = win::WM_APP + 12, WM_PROBE_CONNECTED = win::WM_APP + 13,
                    WM_PROBE_BUTTON = win::WM_APP + 14, WM_PROBE_LOW_BATTERY = win::WM_APP + 15,
                    WM_PROBE_SHUTDOWN_NOTICE = win::WM_APP + 16, WM_PROBE_SHUTDOWN = win::WM_APP + 17,
                    WM_PROBE_WAKE_UP = win::WM_APP + 18;

// The six values of a button or wake-up callback; made by the callback,
// deleted by the message's handler (or by the callback when the post fails).
struct ButtonRecord {
    ButtonRecord(const ButtonsEvents& e, const ButtonsStatus& s);
    ~ButtonRecord();
    ButtonRecord(const ButtonRecord&) = delete;
    ButtonRecord& operator=(const ButtonRecord&) = delete;
    std::uint32_t events[3];
    std::uint32_t status[3];
    // Records not yet deleted.
    static int alive();
};

// The window the callbacks post to; null: they do nothing.
void setCallbackWindow(win::HWND hwnd);
win::HWND callbackWindow();

// The nine registrations with the dongle library, in the library's order of
// the program: dongle connected, disconnected, probe connected, connection
// time-out, button, low battery, notification to shutdown, shutdown, wake-up.
void registerDongleCallbacks();
// The same nine, null.
void registerNullCallbacks();

// The dongle library refuses a call as busy while its event thread holds its
// lock, as it does while it calls back: `call` is made again after a pause
// of 50 ms on the process clock, 20 times at most. Answers its last result.
ErrorCode unlessBusy(const std::function<ErrorCode()>& call);

// The callbacks themselves.
namespace callbacks {
void onDongleConnected(std::uint32_t node);
void onDongleDisconnected(std::uint32_t node);
void onProbeConnected(std::uint32_t node, void* user);
void onProbeConnectionTimeOut(void* user);
void onButton(std::uint32_t node, ButtonsEvents events, ButtonsStatus status);
void onLowBattery(std::uint32_t node, unsigned char level);
void onProbeNotificationToShutDown(std::uint32_t node);
void onProbeShutDown(std::uint32_t node);
void onProbeWakeUp(std::uint32_t node, ButtonsEvents events, ButtonsStatus status);
}  // namespace callbacks

}  // namespace stylusprefs
