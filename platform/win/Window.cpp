#include "platform/win/Window.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "platform/win/Kernel.h"
#include "platform/win/LastError.h"

namespace win {

namespace {

using detail::Kernel;
using detail::kernel;
using detail::ThreadRecord;
using detail::WindowState;

constexpr UINT kMinTimerMs = 10;
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(-1);

std::string classKey(const char* name)
{
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool passes(HWND hwnd, UINT message, HWND filter, UINT filterMin, UINT filterMax)
{
    if (filter == kThreadMessagesOnly) {
        if (hwnd != nullptr) return false;
    } else if (filter != nullptr && hwnd != filter) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

// The first message of the thread that passes the filters: posted ones, then
// WM_QUIT (when `withQuit`), then the timer that fell due first.
bool takeMessage(Kernel& k, ThreadRecord& self, MSG* out, HWND filter, UINT filterMin,
                 UINT filterMax, bool remove, bool withQuit)
{
    for (auto it = self.posted.begin(); it != self.posted.end(); ++it) {
        if (!passes(it->hwnd, it->message, filter, filterMin, filterMax)) continue;
        if (out) *out = *it;
        if (remove) self.posted.erase(it);
        return true;
    }
    if (withQuit && self.quit && passes(nullptr, WM_QUIT, filter, filterMin, filterMax)) {
        if (out)
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(self.quitCode), 0, GetTickCount()};
        if (remove) self.quit = false;
        return true;
    }
    detail::Timer* first = nullptr;
    HWND firstHwnd = nullptr;
    UINT_PTR firstId = 0;
    for (auto& w : k.windows) {
        if (w.second->ownerThread != self.id) continue;
        if (!passes(w.second->hwnd, WM_TIMER, filter, filterMin, filterMax)) continue;
        for (auto& t : w.second->timers)
            if (t.second.pending && (!first || t.second.dueOrder < first->dueOrder)) {
                first = &t.second;
                firstHwnd = w.second->hwnd;
                firstId = t.first;
            }
    }
    if (!first) return false;
    if (out) *out = MSG{firstHwnd, WM_TIMER, firstId, 0, GetTickCount()};
    if (remove) first->pending = false;
    return true;
}

bool isValidFilter(Kernel& k, HWND filter)
{
    return filter == nullptr || filter == kThreadMessagesOnly || detail::windowOf(k, filter);
}

void onTimerDue(std::uintptr_t hwndValue, UINT_PTR id, std::uint64_t generation,
                timekeep::Duration due);

timekeep::Clock::EventId scheduleTimer(std::uintptr_t hwndValue, UINT_PTR id,
                                       std::uint64_t generation, timekeep::Duration due)
{
    return timekeep::Clock::instance().schedule(
        due, [=] { onTimerDue(hwndValue, id, generation, due); });
}

void onTimerDue(std::uintptr_t hwndValue, UINT_PTR id, std::uint64_t generation,
                timekeep::Duration due)
{
    Kernel& k = kernel();
    detail::WakeAfterUnlock wakes;
    std::lock_guard<std::mutex> lock(k.m);
    const auto w = k.windows.find(hwndValue);
    if (w == k.windows.end()) return;
    const auto t = w->second->timers.find(id);
    if (t == w->second->timers.end() || t->second.generation != generation) return;
    detail::Timer& timer = t->second;
    if (!timer.pending) timer.dueOrder = ++k.lastDueOrder;
    timer.pending = true;
    const auto owner = k.threads.find(w->second->ownerThread);
    if (owner != k.threads.end()) detail::wakeInput(*owner->second);
    // A real clock that ran late restarts the period from now rather than
    // catching up.
    timekeep::Duration next = due + timer.period;
    const timekeep::Duration now = timekeep::Clock::instance().now();
    if (next <= now) next = now + timer.period;
    timer.event = scheduleTimer(hwndValue, id, generation, next);
}

// Removes a window (lock held); the caller cancels the returned events without it.
std::vector<timekeep::Clock::EventId> removeWindow(Kernel& k, const WindowState& w)
{
    std::vector<timekeep::Clock::EventId> events;
    for (const auto& t : w.timers) events.push_back(t.second.event);
    const auto cls = k.classes.find(w.classKey);
    if (cls != k.classes.end()) --cls->second.windows;
    const auto owner = k.threads.find(w.ownerThread);
    if (owner != k.threads.end()) {
        auto& posted = owner->second->posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(),
                                    [&](const MSG& m) { return m.hwnd == w.hwnd; }),
                     posted.end());
    }
    k.windows.erase(reinterpret_cast<std::uintptr_t>(w.hwnd));
    return events;
}

void cancelEvents(const std::vector<timekeep::Clock::EventId>& events)
{
    for (const auto e : events) timekeep::Clock::instance().cancel(e);
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    if (detail::failsNow(k, WinCall::RegisterClass)) return 0;
    if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName ||
        !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string key = classKey(windowClass->lpszClassName);
    if (k.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    detail::WindowClass& entry = k.classes[key];
    entry.name = windowClass->lpszClassName;
    entry.cls = *windowClass;
    entry.cls.lpszClassName = entry.name.c_str();
    // Atoms of registered classes lie in 0xC000-0xFFFF.
    return static_cast<ATOM>(0xC000 + k.registeredClasses++ % 0x4000);
}

BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* windowClass)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    if (detail::failsNow(k, WinCall::GetClassInfo)) return 0;
    if (!className || !windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto it = k.classes.find(classKey(className));
    if (it == k.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    *windowClass = it->second.cls;
    windowClass->lpszClassName = className;
    return 1;
}

BOOL UnregisterClass(const char* className, HINSTANCE)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const auto it = className ? k.classes.find(classKey(className)) : k.classes.end();
    if (it == k.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    if (it->second.windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return 0;
    }
    k.classes.erase(it);
    return 1;
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, void* createParam)
{
    Kernel& k = kernel();
    HWND hwnd;
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(k.m);
        if (detail::failsNow(k, WinCall::CreateWindowEx)) return nullptr;
        const auto cls = className ? k.classes.find(classKey(className)) : k.classes.end();
        if (cls == k.classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        if (parent && !detail::windowOf(k, parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_shared<WindowState>();
        const std::uintptr_t value = k.newHandleValue();
        hwnd = reinterpret_cast<HWND>(value);
        w->hwnd = hwnd;
        w->ownerThread = detail::currentThread(k).id;
        w->classKey = cls->first;
        w->proc = proc = cls->second.cls.lpfnWndProc;
        ++cls->second.windows;
        k.windows.emplace(value, std::move(w));
    }
    CREATESTRUCT cs;
    cs.lpCreateParams = createParam;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = style;
    cs.dwExStyle = exStyle;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    if (proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    Kernel& k = kernel();
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(k.m);
        const auto w = detail::windowOf(k, hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->ownerThread != detail::currentThread(k).id) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        if (w->destroying) return 1;  // from its own WM_DESTROY
        w->destroying = true;
        proc = w->proc;
    }
    proc(hwnd, WM_DESTROY, 0, 0);
    proc(hwnd, WM_NCDESTROY, 0, 0);
    std::vector<timekeep::Clock::EventId> events;
    {
        std::lock_guard<std::mutex> lock(k.m);
        const auto w = detail::windowOf(k, hwnd);
        if (w) events = removeWindow(k, *w);
    }
    cancelEvents(events);
    return 1;
}

BOOL IsWindow(HWND hwnd)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    return detail::windowOf(k, hwnd) ? 1 : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const auto w = detail::windowOf(k, hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId) *processId = static_cast<DWORD>(::getpid());
    return w->ownerThread;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    if (detail::failsNow(k, WinCall::SetWindowLongPtr)) return 0;
    const auto w = detail::windowOf(k, hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return std::exchange(w->userData, value);
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const auto w = detail::windowOf(k, hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return w->userData;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Kernel& k = kernel();
    detail::WakeAfterUnlock wakes;
    std::lock_guard<std::mutex> lock(k.m);
    if (detail::failsNow(k, WinCall::PostMessage)) return 0;
    ThreadRecord* target = nullptr;
    if (!hwnd) {
        target = &detail::currentThread(k);
    } else {
        const auto w = detail::windowOf(k, hwnd);
        const auto owner = w ? k.threads.find(w->ownerThread) : k.threads.end();
        if (owner == k.threads.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        target = owner->second.get();
    }
    target->posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount()});
    detail::wakeInput(*target);
    return 1;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    Kernel& k = kernel();
    detail::WakeAfterUnlock wakes;
    std::lock_guard<std::mutex> lock(k.m);
    if (detail::failsNow(k, WinCall::PostMessage)) return 0;
    const auto it = k.threads.find(threadId);
    if (it == k.threads.end()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    it->second->posted.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount()});
    detail::wakeInput(*it->second);
    return 1;
}

void PostQuitMessage(int exitCode)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    ThreadRecord& self = detail::currentThread(k);
    self.quit = true;
    self.quitCode = exitCode;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Kernel& k = kernel();
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(k.m);
        const auto w = detail::windowOf(k, hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->ownerThread != detail::currentThread(k).id) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        proc = w->proc;
    }
    return proc(hwnd, message, wParam, lParam);
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    if (!isValidFilter(k, hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return takeMessage(k, detail::currentThread(k), msg, hwnd, filterMin, filterMax,
                       (remove & PM_REMOVE) != 0, true)
               ? 1
               : 0;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    Kernel& k = kernel();
    std::unique_lock<std::mutex> lock(k.m);
    for (;;) {
        if (!isValidFilter(k, hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        MSG taken;
        if (takeMessage(k, detail::currentThread(k), &taken, hwnd, filterMin, filterMax, true,
                        true)) {
            if (msg) *msg = taken;
            return taken.message == WM_QUIT ? 0 : 1;
        }
        detail::WaitCore::waitForNewInput(lock);
    }
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd) return 0;
    Kernel& k = kernel();
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(k.m);
        const auto w = detail::windowOf(k, msg->hwnd);
        if (!w || w->ownerThread != detail::currentThread(k).id) return 0;
        proc = w->proc;
    }
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs)
{
    Kernel& k = kernel();
    timekeep::Clock::EventId previous = 0;
    {
        std::lock_guard<std::mutex> lock(k.m);
        if (detail::failsNow(k, WinCall::SetTimer)) return 0;
        const auto w = detail::windowOf(k, hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        detail::Timer& t = w->timers[id];
        previous = t.event;
        t.period = timekeep::fromMs(std::max(elapseMs, kMinTimerMs));
        t.generation = ++k.lastTimerGeneration;
        t.pending = false;
        t.event = scheduleTimer(reinterpret_cast<std::uintptr_t>(hwnd), id, t.generation,
                                timekeep::Clock::instance().now() + t.period);
    }
    if (previous) timekeep::Clock::instance().cancel(previous);
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Kernel& k = kernel();
    timekeep::Clock::EventId event = 0;
    {
        std::lock_guard<std::mutex> lock(k.m);
        const auto w = detail::windowOf(k, hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        const auto t = w->timers.find(id);
        if (t == w->timers.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        event = t->second.event;
        w->timers.erase(t);
    }
    timekeep::Clock::instance().cancel(event);
    return 1;
}

DWORD GetTickCount()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(timekeep::Clock::instance().now());
    return static_cast<DWORD>(ms.count());
}

int pumpMessages()
{
    Kernel& k = kernel();
    int dispatched = 0;
    for (;;) {
        MSG msg;
        {
            std::lock_guard<std::mutex> lock(k.m);
            if (!takeMessage(k, detail::currentThread(k), &msg, nullptr, 0, 0, true, false))
                return dispatched;
        }
        DispatchMessage(&msg);
        ++dispatched;
    }
}

bool pumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeLimit)
{
    // Conditions that change without a message are looked at again this often.
    constexpr auto kRecheck = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + realTimeLimit;
    for (;;) {
        pumpMessages();
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        auto lock = WaitableObject::lockCore();
        detail::WaitCore::waitForInputReal(lock, std::min(deadline, now + kRecheck));
    }
}

}  // namespace win
