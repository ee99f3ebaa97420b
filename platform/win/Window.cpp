/*
 * Implements window classes, windows, per-thread message queues and timers over one shared kernel
 * state. Posting functions and clock callbacks leave work in the records of threads and windows
 * and wake the owner; takeMessage picks the next message for the peek, get and pump functions, and
 * DispatchMessage hands it to the window procedure. The kernel lock guards this state. Window
 * procedures are called with it released, because they may call back into these functions, so
 * creation and destruction look the window up again by its handle afterwards.
 */
#include "platform/win/Window.h"

#include "platform/win/Hooks.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "platform/win/GuiHooks.h"
#include "platform/win/Kernel.h"
#include "platform/win/LastError.h"

namespace win {

namespace {

using detail::Kernel;
using detail::kernel;
using detail::ThreadRecord;
using detail::WindowState;

// Shorter periods are raised to this, so a timer asked for with 0 or 1 ms runs every 10 ms and a
// period is never zero.
constexpr UINT kMinTimerMs = 10;
// As a filter this admits only messages without a window, whereas a null filter admits those of
// windows and of the thread alike.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(-1);

// Gives the key under which class and message names are stored, so that they compare without
// letter case. The name must not be null; the callers test that first.
std::string lowerName(const char* name)
{
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The class a lookup with `instance` finds: its own, else one registered
// without instance, else a global one; without instance the first of the name.
std::map<detail::ClassKey, detail::WindowClass>::iterator findClass(Kernel& k, const char* name,
                                                                    HINSTANCE instance)
{
    if (!name) return k.classes.end();
    const std::string key = lowerName(name);
    auto it = k.classes.find({key, instance});
    if (it != k.classes.end()) return it;
    // Keys sort by name, then instance, with null first: this lands on the registration without
    // instance when there is one, else on the first of the name.
    const auto first = k.classes.lower_bound({key, nullptr});
    if (first == k.classes.end() || first->first.first != key) return k.classes.end();
    if (!instance || first->first.second == nullptr) return first;
    // Only classes of other instances are left here, and such a class is visible to this instance
    // only when registered as global.
    for (it = first; it != k.classes.end() && it->first.first == key; ++it)
        if (it->second.cls.style & CS_GLOBALCLASS) return it;
    return k.classes.end();
}

// Common end of both registration forms. The name and the instance together form the key, so two
// instances can each register a class of the same name.
ATOM registerClass(const WNDCLASSEX& windowClass, WinCall call)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    if (detail::failsNow(k, call)) return 0;
    if (!windowClass.lpszClassName || !*windowClass.lpszClassName || !windowClass.lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const detail::ClassKey key{lowerName(windowClass.lpszClassName), windowClass.hInstance};
    if (k.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    detail::WindowClass& entry = k.classes[key];
    entry.name = windowClass.lpszClassName;
    entry.cls = windowClass;
    // The caller's string may be gone after the call. The copy lies in a map node, which does not
    // move, so the pointer holds until the class is unregistered.
    entry.cls.lpszClassName = entry.name.c_str();
    // A class menu is kept by resource id only (MAKEINTRESOURCE).
    if (reinterpret_cast<std::uintptr_t>(windowClass.lpszMenuName) >= 0x10000) entry.cls.lpszMenuName = nullptr;
    // Atoms of registered classes lie in 0xC000-0xFFFF.
    return static_cast<ATOM>(0xC000 + k.registeredClasses++ % 0x4000);
}

// Tells whether a message for `hwnd` meets a window filter and an inclusive number range. Both
// limits 0 mean no range; 0x0100 to 0x0113 lets WM_TIMER (0x0113) through but not WM_USER
// (0x0400).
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
    // Oldest first; messages that the filters reject keep their place for a later call.
    for (auto it = self.posted.begin(); it != self.posted.end(); ++it) {
        if (!passes(it->hwnd, it->message, filter, filterMin, filterMax)) continue;
        if (out) *out = *it;
        if (remove) self.posted.erase(it);
        return true;
    }
    // Quitting is a flag, not a queue entry: matching posted messages come out first, even those
    // posted after PostQuitMessage. It carries no window, so a filter on a window never yields it.
    if (withQuit && self.quit && passes(nullptr, WM_QUIT, filter, filterMin, filterMax)) {
        if (out)
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(self.quitCode), 0, GetTickCount()};
        if (remove) self.quit = false;
        return true;
    }
    // Thread timers and the timers of all windows the thread owns compete here, and the smallest
    // dueOrder wins: of two pending timers with orders 7 and 5, the second is taken.
    detail::Timer* first = nullptr;
    HWND firstHwnd = nullptr;
    UINT_PTR firstId = 0;
    if (passes(nullptr, WM_TIMER, filter, filterMin, filterMax))
        for (auto& t : self.timers)
            if (t.second.pending && (!first || t.second.dueOrder < first->dueOrder)) {
                first = &t.second;
                firstId = t.first;
            }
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
    LPARAM proc = 0;
    // DispatchMessage calls the procedure it finds in lParam. Window timers leave it 0 and go to
    // the window's procedure.
    if (!firstHwnd) proc = reinterpret_cast<LPARAM>(self.timerProcs[firstId]);
    if (out) *out = MSG{firstHwnd, WM_TIMER, firstId, proc, GetTickCount()};
    // Only the expiry is consumed; the timer keeps running and sets the mark again at its next due
    // time.
    if (remove) first->pending = false;
    return true;
}

// A filter must be null, the thread-only marker or an existing window. Callers test again after
// serving sent messages, which may have destroyed the window.
bool isValidFilter(Kernel& k, HWND filter)
{
    return filter == nullptr || filter == kThreadMessagesOnly ||
           k.windows.count(reinterpret_cast<std::uintptr_t>(filter)) > 0;
}

void onTimerDue(std::uintptr_t hwndValue, UINT_PTR id, std::uint64_t generation,
                timekeep::Duration due);

// Captures plain values rather than pointers, since the window or its timer may be gone when the
// event fires.
timekeep::Clock::EventId scheduleTimer(std::uintptr_t hwndValue, UINT_PTR id,
                                       std::uint64_t generation, timekeep::Duration due)
{
    return timekeep::Clock::instance().schedule(
        due, [=] { onTimerDue(hwndValue, id, generation, due); });
}

// Clock callback of a window timer: marks it pending, wakes the owner and schedules the next
// expiry. It sends nothing itself; takeMessage later turns the mark into a WM_TIMER.
void onTimerDue(std::uintptr_t hwndValue, UINT_PTR id, std::uint64_t generation,
                timekeep::Duration due)
{
    Kernel& k = kernel();
    // Declared before the lock so that it is destroyed after it, once the mutex is released.
    detail::WakeAfterUnlock wakes;
    std::lock_guard<std::mutex> lock(k.m);
    const auto w = k.windows.find(hwndValue);
    if (w == k.windows.end()) return;
    const auto t = w->second->timers.find(id);
    // An event can already be under way when SetTimer restarts the timer or KillTimer removes it.
    // The outdated generation makes it end here without scheduling a successor.
    if (t == w->second->timers.end() || t->second.generation != generation) return;
    detail::Timer& timer = t->second;
    // A timer that falls due again before its message was taken keeps its earlier place, and the
    // expiries merge into one WM_TIMER.
    if (!timer.pending) timer.dueOrder = ++k.lastDueOrder;
    timer.pending = true;
    const auto owner = k.threads.find(w->second->ownerThread);
    if (owner != k.threads.end()) detail::wakeInput(*owner->second);
    // A real clock that ran late restarts the period from now rather than
    // catching up.
    timekeep::Duration next = due + timer.period;
    const timekeep::Duration now = timekeep::Clock::instance().now();
    // With a period of 20 ms and a due time of 100, a callback at 105 schedules 120, while one at
    // 130 schedules 150.
    if (next <= now) next = now + timer.period;
    // The generation stays the same, so the chain remains valid; storing the new event id lets
    // KillTimer cancel the event that is outstanding now.
    timer.event = scheduleTimer(hwndValue, id, generation, next);
}

void onThreadTimerDue(DWORD threadId, UINT_PTR id, std::uint64_t generation,
                      timekeep::Duration due);

timekeep::Clock::EventId scheduleThreadTimer(DWORD threadId, UINT_PTR id, std::uint64_t generation,
                                             timekeep::Duration due)
{
    return timekeep::Clock::instance().schedule(
        due, [=] { onThreadTimerDue(threadId, id, generation, due); });
}

// As onTimerDue, but the timer is found through the thread's record. When that record is gone
// nothing is scheduled again, which ends the timer.
void onThreadTimerDue(DWORD threadId, UINT_PTR id, std::uint64_t generation, timekeep::Duration due)
{
    Kernel& k = kernel();
    detail::WakeAfterUnlock wakes;
    std::lock_guard<std::mutex> lock(k.m);
    const auto owner = k.threads.find(threadId);
    if (owner == k.threads.end()) return;
    const auto t = owner->second->timers.find(id);
    if (t == owner->second->timers.end() || t->second.generation != generation) return;
    detail::Timer& timer = t->second;
    if (!timer.pending) timer.dueOrder = ++k.lastDueOrder;
    timer.pending = true;
    detail::wakeInput(*owner->second);
    timekeep::Duration next = due + timer.period;
    const timekeep::Duration now = timekeep::Clock::instance().now();
    if (next <= now) next = now + timer.period;
    timer.event = scheduleThreadTimer(threadId, id, generation, next);
}

// Removes a window (lock held); the caller cancels the returned events without it.
std::vector<timekeep::Clock::EventId> removeWindow(Kernel& k, const WindowState& w)
{
    std::vector<timekeep::Clock::EventId> events;
    // The ids must be gathered while the window still exists; the timers go with it.
    for (const auto& t : w.timers) events.push_back(t.second.event);
    const auto cls = k.classes.find(w.classKey);
    // Balances the increment in createWindow; UnregisterClass refuses a class until this count is
    // back at 0.
    if (cls != k.classes.end()) --cls->second.windows;
    const auto owner = k.threads.find(w.ownerThread);
    if (owner != k.threads.end()) {
        // Otherwise the owner could still take messages that name a window that no longer exists.
        owner->second->posted.eraseIf([&](const MSG& m) { return m.hwnd == w.hwnd; });
    }
    // Comes last, because it may end the object that `w` refers to.
    k.windows.erase(reinterpret_cast<std::uintptr_t>(w.hwnd));
    return events;
}

// Call it without the kernel lock: the timer callbacks take that lock themselves.
void cancelEvents(const std::vector<timekeep::Clock::EventId>& events)
{
    for (const auto e : events) timekeep::Clock::instance().cancel(e);
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    WNDCLASSEX ex;
    if (windowClass) {
        ex.style = windowClass->style;
        ex.lpfnWndProc = windowClass->lpfnWndProc;
        ex.hInstance = windowClass->hInstance;
        ex.lpszClassName = windowClass->lpszClassName;
    }
    return registerClass(ex, WinCall::RegisterClass);
}

ATOM RegisterClassEx(const WNDCLASSEX* windowClass)
{
    // The caller must fill in cbSize before the call; a structure of another size is refused
    // before its other fields are read.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(*windowClass, WinCall::RegisterClass);
}

BOOL GetClassInfoEx(HINSTANCE instance, const char* className, WNDCLASSEX* windowClass)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    if (detail::failsNow(k, WinCall::GetClassInfo)) return 0;
    if (!className || !windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto it = findClass(k, className, instance);
    if (it == k.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    *windowClass = it->second.cls;
    // Hands back the caller's own pointer. The stored one points into the registry and would
    // dangle once the class is unregistered.
    windowClass->lpszClassName = className;
    return 1;
}

BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* windowClass)
{
    WNDCLASSEX ex;
    // Tested here because GetClassInfoEx receives the address of the local structure and so cannot
    // notice a null from the caller.
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!GetClassInfoEx(instance, className, &ex)) return 0;
    windowClass->style = ex.style;
    windowClass->lpfnWndProc = ex.lpfnWndProc;
    windowClass->hInstance = ex.hInstance;
    windowClass->lpszClassName = className;
    return 1;
}

BOOL UnregisterClass(const char* className, HINSTANCE instance)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const auto it = findClass(k, className, instance);
    // findClass may fall back to a class of no instance or to a global one of another. That serves
    // for creating windows, but a caller that names an instance may remove only that instance's
    // class.
    if (it == k.classes.end() || (instance && it->first.second != instance)) {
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

UINT RegisterWindowMessage(const char* name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const auto it = k.registeredMessages.find(lowerName(name));
    if (it != k.registeredMessages.end()) return it->second;
    // Numbers follow the order of first registration: the first name gets 0xC000, the second
    // 0xC001. A name already known, in whatever letter case, has returned its old number above.
    const UINT id = 0xC000 + static_cast<UINT>(k.registeredMessages.size());
    k.registeredMessages.emplace(lowerName(name), id);
    return id;
}

namespace {

// Creates a window in three stages: the record is entered under the lock, the GUI layer prepares
// its side, then the procedure hears WM_CREATE. A refusal in a later stage destroys the window
// again and answers null. With `full` false the GUI layer is never involved.
HWND createWindow(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                  int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                  void* createParam, bool full)
{
    Kernel& k = kernel();
    HWND hwnd;
    WNDPROC proc;
    bool gui;
    // HWND_MESSAGE is a marker, not a window: it is remembered and then cleared, or the parent
    // lookup below would refuse it.
    const bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly) parent = nullptr;
    {
        std::lock_guard<std::mutex> lock(k.m);
        if (detail::failsNow(k, WinCall::CreateWindowEx)) return nullptr;
        const auto cls = findClass(k, className, instance);
        if (cls == k.classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        const auto parentState = parent ? detail::windowOf(k, parent) : nullptr;
        if (parent && !parentState) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        ThreadRecord& self = detail::currentThread(k);
        detail::GuiHooks* const hooks = k.hooks.load();
        // The GUI layer takes the window only when the full form was used, it is not message-only,
        // hooks are installed, its parent (if it has one) is a GUI window and the layer accepts
        // the current thread. That last question is asked with the lock held.
        gui = full && !messageOnly && hooks && (!parentState || parentState->gui) &&
              hooks->guiThread();
        // Marks the whole thread: from now on its waits go through the GUI layer, and paint
        // messages are asked for on its behalf.
        if (gui) self.gui = true;
        auto w = std::make_shared<WindowState>();
        const std::uintptr_t value = k.newHandleValue();
        hwnd = reinterpret_cast<HWND>(value);
        w->hwnd = hwnd;
        w->ownerThread = self.id;
        w->classKey = cls->first;
        w->proc = proc = cls->second.cls.lpfnWndProc;
        w->style = style;
        w->exStyle = exStyle;
        w->instance = instance;
        w->parent = parent;
        // For a child window the menu argument carries its numeric id: a value of 42 cast to HMENU
        // is stored as id 42. Other windows start with id 0.
        w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
        w->gui = gui;
        // Counted before the lock is released, so the class cannot be unregistered while its
        // procedure is about to run.
        ++cls->second.windows;
        // From here on the handle is valid, as beforeCreate and the WM_CREATE handler need when
        // they call functions on it.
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
    detail::GuiHooks* hooks = gui ? k.hooks.load() : nullptr;
    if (hooks) {
        if (!hooks->beforeCreate(hwnd, cs)) {
            DestroyWindow(hwnd);
            return nullptr;
        }
        // Subclassed during creation (an MFC wrapper attaching itself).
        std::lock_guard<std::mutex> lock(k.m);
        const auto w = detail::windowOf(k, hwnd);
        // The hook ran without the lock and may also have destroyed the window.
        if (!w) return nullptr;
        proc = w->proc;
    }
    // Only -1 refuses the creation; other results, 0 included, let it go on.
    if (proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window itself, in which case the GUI layer must
    // not be told that it is ready.
    if (hooks && IsWindow(hwnd)) hooks->afterCreate(hwnd);
    return hwnd;
}

}  // namespace

// The short form has no menu or instance and never makes a GUI window.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, void* createParam)
{
    return createWindow(exStyle, className, windowName, style, x, y, width, height, parent, nullptr,
                        nullptr, createParam, false);
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* createParam)
{
    return createWindow(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                        instance, createParam, true);
}

// Tears a window down in a fixed order: WM_DESTROY, the GUI layer's beforeDestroy, WM_NCDESTROY,
// removal of the record, and at last the cancelling of its timers. The handle stays valid until
// the removal, so handlers can still use it.
BOOL DestroyWindow(HWND hwnd)
{
    Kernel& k = kernel();
    WNDPROC proc;
    detail::GuiHooks* hooks = nullptr;
    {
        std::lock_guard<std::mutex> lock(k.m);
        const auto w = detail::windowOf(k, hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The procedure must run on the thread that owns the window, so other threads are turned
        // away.
        if (w->ownerThread != detail::currentThread(k).id) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        if (w->destroying) return 1;  // from its own WM_DESTROY
        // Set under the lock and before the first message, so that a nested call from a handler
        // finds it and returns instead of starting over.
        w->destroying = true;
        proc = w->proc;
        if (w->gui) hooks = k.hooks.load();
    }
    // The procedure may have been replaced meanwhile: the current one hears
    // the last messages.
    auto currentProc = [&] {
        std::lock_guard<std::mutex> lock(k.m);
        const auto w = detail::windowOf(k, hwnd);
        return w ? w->proc : proc;
    };
    currentProc()(hwnd, WM_DESTROY, 0, 0);
    if (hooks) hooks->beforeDestroy(hwnd);  // the children go between the two
    currentProc()(hwnd, WM_NCDESTROY, 0, 0);
    std::vector<timekeep::Clock::EventId> events;
    {
        std::lock_guard<std::mutex> lock(k.m);
        // The handlers ran without the lock, so the record is looked up again rather than kept
        // from before.
        const auto w = detail::windowOf(k, hwnd);
        if (w) {
            const auto owner = k.threads.find(w->ownerThread);
            // Threads blocked in SendMessage on this window wait for an answer that its procedure
            // can no longer give.
            if (owner != k.threads.end()) detail::abandonSentMessages(*owner->second, hwnd);
            events = removeWindow(k, *w);
        }
    }
    // Runs without the lock. A timer event that fires in between finds no window and ends.
    cancelEvents(events);
    if (hooks) hooks->destroyed(hwnd);
    return 1;
}

// The answer holds only for the moment: a window of another thread can be gone as soon as the lock
// is released.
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
    // Windows exist only within this process, so its own id is right for each of them.
    if (processId) *processId = static_cast<DWORD>(::getpid());
    return w->ownerThread;
}

// Swaps one stored value and answers the previous one. A result of 0 may be that old value as well
// as a failure.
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
    switch (index) {
        case GWLP_USERDATA:
            return std::exchange(w->userData, value);
        case GWLP_WNDPROC:
            // A null procedure would crash the next dispatch; it leaves the switch and is reported
            // as an invalid parameter below.
            if (!value) break;
            return reinterpret_cast<LONG_PTR>(
                std::exchange(w->proc, reinterpret_cast<WNDPROC>(value)));
        case GWL_STYLE:
            return static_cast<LONG_PTR>(std::exchange(w->style, static_cast<DWORD>(value)));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(std::exchange(w->exStyle, static_cast<DWORD>(value)));
        case GWLP_ID:
            return std::exchange(w->id, value);
        default:
            break;
    }
    // GWLP_WNDPROC gets here only with a null value; other indexes get here because they cannot be
    // set.
    SetLastError(index == GWLP_WNDPROC ? ERROR_INVALID_PARAMETER : ERROR_INVALID_INDEX);
    return 0;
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
    switch (index) {
        case GWLP_USERDATA:
            return w->userData;
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_ID:
            return w->id;
        // The instance and the parent can be read but not set: SetWindowLongPtr refuses both
        // indexes.
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->parent);
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

// Lets a replacement procedure pass messages on to the one SetWindowLongPtr returned. It runs
// directly on the calling thread; a null procedure yields 0.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A GUI window's default handling belongs to the GUI layer. Without hooks it falls through to
    // the plain rule, where WM_CLOSE destroys the window and everything else answers 0.
    if (detail::isGuiWindow(hwnd))
        if (detail::GuiHooks* hooks = kernel().hooks.load())
            return hooks->defWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

// Appends to the queue of the window's owner and returns without waiting. With a null window the
// message goes to the calling thread's own queue.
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
        // A window whose owner has no thread record left is treated like one that does not exist.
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

// The message carries no window and so has no window procedure to go to: the receiving thread's
// loop must look at it itself.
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

// Concerns only the calling thread. It needs no wake, since the thread that would be waiting is
// the one running here; a second call replaces the exit code.
void PostQuitMessage(int exitCode)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    ThreadRecord& self = detail::currentThread(k);
    self.quit = true;
    self.quitCode = exitCode;
}

// Delivers a message and returns the procedure's result. Within the owning thread this is a direct
// call that bypasses the queue; for a GUI window of another thread the message is queued there and
// this thread blocks until it is answered.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Kernel& k = kernel();
    WNDPROC proc;
    std::unique_lock<std::mutex> lock(k.m);
    const auto w = detail::windowOf(k, hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ThreadRecord& self = detail::currentThread(k);
    if (w->ownerThread != self.id) {
        const auto owner = k.threads.find(w->ownerThread);
        // Only GUI windows accept messages from other threads; for the rest the sender must use
        // PostMessage.
        if (!w->gui || owner == k.threads.end()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        // Queued for the owner; meanwhile this thread serves what is sent to it.
        auto sent = std::make_shared<detail::SentMessage>();
        sent->hwnd = hwnd;
        sent->message = message;
        sent->wParam = wParam;
        sent->lParam = lParam;
        sent->sender = std::make_shared<detail::Waiter>();
        sent->sender->gui = self.gui && k.hooks.load();
        owner->second->sent.push_back(sent);
        detail::wakeInput(*owner->second);
        // Sends can nest: a message served during the wait may itself send to another thread. The
        // outer wait's waiter is therefore saved here and put back at the end.
        detail::Waiter* const outerInputWaiter = self.inputWaiter;
        // Messages sent to this thread must wake this very wait, or two threads sending to each
        // other would block for good.
        self.inputWaiter = sent->sender.get();
        ++self.guiWaitDepth;
        while (!sent->done) {
            // If A sends to B while B sends to A, each serves the other's message here and both
            // waits end. Afterwards `done` is tested again before sleeping.
            if (detail::serveSentMessages(lock) > 0) continue;
            // Cleared with the lock held, and the condition variable gives the lock up only as it
            // starts waiting, so a notification cannot slip through between the two.
            sent->sender->notified = false;
            if (sent->sender->gui) {
                // A GUI thread sleeps in the GUI layer's event wait, without a time limit, and
                // must not hold the lock there: the answering thread needs it.
                lock.unlock();
                k.hooks.load()->waitForEvents(std::chrono::steady_clock::time_point::max());
                lock.lock();
            } else {
                sent->sender->cv.wait(lock, [&] { return sent->sender->notified; });
            }
        }
        --self.guiWaitDepth;
        self.inputWaiter = outerInputWaiter;
        // Done but not served means that the window went away before its procedure saw the
        // message.
        if (!sent->served) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return sent->result;
    }
    proc = w->proc;
    // Released before the call, since the procedure may use any function here and the mutex does
    // not nest.
    lock.unlock();
    // The thread's own send: not a message from another thread.
    int& depth = detail::servingSentDepth();
    // The handler must see depth 0 even when this send happens within a served message: a depth of
    // 1 becomes 0 for the call and 1 again after it.
    const int outer = depth;
    depth = 0;
    const LRESULT result = proc(hwnd, message, wParam, lParam);
    depth = outer;
    return result;
}

namespace {

// After the queue: the WM_PAINT that the GUI layer has for the thread.
bool takePaint(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove)
{
    detail::GuiHooks* hooks = kernel().hooks.load();
    // onGuiThread takes the kernel lock, so this function must be called without it.
    return hooks && detail::onGuiThread() &&
           hooks->paintMessage(msg, filter, filterMin, filterMax, remove);
}

}  // namespace

// Looks for a message without waiting: GUI events and due sockets first, then messages sent by
// other threads, the queue with its timers, and paint messages last. Without PM_REMOVE the message
// stays where it is.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    Kernel& k = kernel();
    if (detail::guiEventsDue()) detail::serveGuiEvents();
    // The thread's own sockets are looked at when no message waits (what
    // they post would queue behind those that wait), or when a look is due.
    bool looked = detail::socketLookDue();
    if (looked) detail::serveOwnSockets();
    bool found;
    {
        std::unique_lock<std::mutex> lock(k.m);
        // Runs at most twice: the second pass follows one look at the sockets, after which
        // `looked` ends the loop.
        for (;;) {
            detail::serveSentMessages(lock);
            if (!isValidFilter(k, hwnd)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            found = takeMessage(k, detail::currentThread(k), msg, hwnd, filterMin, filterMax,
                                (remove & PM_REMOVE) != 0, true);
            if (found || looked || !detail::watchesOwnSocketsNow()) break;
            looked = true;
            lock.unlock();
            detail::serveOwnSockets();
            lock.lock();
        }
    }
    // Paint messages are asked for only when nothing else is there, so that a burst of posted
    // input is handled before repainting.
    if (!found) found = takePaint(msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0);
    if (found && msg) detail::callGetMessageHooks(msg, (remove & PM_REMOVE) != 0);
    return found ? 1 : 0;
}

unsigned PeekMessageMask(const MessageFilter* filters, unsigned count)
{
    int taken = -1;
    // A choice of -1 takes nothing, so the null message pointer is never written to.
    return PeekMessageMaskAndTake(filters, count, [](unsigned) { return -1; }, nullptr, taken);
}

// Bit i of the result says that a message passes filters[i]. `choose` receives this mask and names
// the filter to take from, or a negative number for none. It may be called with the kernel lock
// held, so it must not call functions that take it.
unsigned PeekMessageMaskAndTake(const MessageFilter* filters, unsigned count,
                                const std::function<int(unsigned)>& choose, MSG* msg, int& taken)
{
    taken = -1;
    if (!filters || count == 0) return 0;
    if (count > 32) count = 32;
    // Three filters give (1 << 3) - 1 = 7. Shifting a 32-bit value by 32 is undefined, hence the
    // separate case; filters beyond 32 are ignored.
    const unsigned all = count == 32 ? ~0u : (1u << count) - 1;
    unsigned found = 0;
    unsigned usable = 0;
    Kernel& k = kernel();
    if (detail::guiEventsDue()) detail::serveGuiEvents();
    detail::serveOwnSockets();
    {
        std::unique_lock<std::mutex> lock(k.m);
        detail::serveSentMessages(lock);
        // A filter on a window that does not exist just never matches. Once `found` equals
        // `usable` there is nothing left to search for.
        for (unsigned i = 0; i < count; ++i)
            if (isValidFilter(k, filters[i].hwnd)) usable |= 1u << i;
        // Marks the filters, not found yet, that a message passes.
        auto mark = [&](HWND hwnd, UINT message) {
            for (unsigned i = 0; i < count; ++i)
                if ((usable & ~found & (1u << i)) &&
                    passes(hwnd, message, filters[i].hwnd, filters[i].min, filters[i].max))
                    found |= 1u << i;
        };
        ThreadRecord& self = detail::currentThread(k);
        self.posted.forEachKind([&](HWND hwnd, UINT message) {
            if (found != usable) mark(hwnd, message);
        });
        if (self.quit) mark(nullptr, WM_QUIT);
        if (found != usable) {
            // One pending timer settles the question for the thread, since filters tell WM_TIMER
            // messages apart by window and not by timer id.
            for (auto& t : self.timers)
                if (t.second.pending) {
                    mark(nullptr, WM_TIMER);
                    break;
                }
            for (auto& w : k.windows) {
                if (found == usable) break;
                if (w.second->ownerThread != self.id) continue;
                for (auto& t : w.second->timers)
                    if (t.second.pending) {
                        mark(w.second->hwnd, WM_TIMER);
                        break;
                    }
            }
        }
        // Without paint messages to ask the GUI layer for, the mask is whole
        // now: the choice and the take need no second look.
        if (found == usable || !(k.hooks.load() && self.gui)) {
            // Choice and take happen under the same hold of the lock, so the message seen for the
            // mask is still there.
            const int c = choose(found & all);
            // The answer of `choose` counts only if it names a filter whose bit is set.
            if (c >= 0 && static_cast<unsigned>(c) < count && (found & (1u << c)) &&
                takeMessage(k, self, msg, filters[c].hwnd, filters[c].min, filters[c].max, true,
                            true))
                taken = c;
            return found & all;
        }
    }
    for (unsigned i = 0; i < count && found != usable; ++i) {
        if (!(usable & ~found & (1u << i))) continue;
        MSG paint;
        // Only asks, without removing, and runs after the lock was released because takePaint
        // needs it.
        if (takePaint(&paint, filters[i].hwnd, filters[i].min, filters[i].max, false))
            found |= 1u << i;
    }
    const int c = choose(found & all);
    // The lock was free since the mask was made, so PeekMessage searches afresh. If it finds
    // nothing, `taken` stays -1.
    if (c >= 0 && static_cast<unsigned>(c) < count && (found & (1u << c)) &&
        PeekMessage(msg, filters[c].hwnd, filters[c].min, filters[c].max, PM_REMOVE))
        taken = c;
    return found & all;
}

// Waits until a message passes the filters. Answers 1 for a message, 0 for WM_QUIT and -1 for an
// invalid window, so a loop that tests only for nonzero would go on after an error.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    Kernel& k = kernel();
    if (detail::guiEventsDue()) detail::serveGuiEvents();
    // As PeekMessage; the wait for input polls the thread's own sockets
    // (but for the GUI thread's, which looks first).
    bool looked = detail::socketLookDue();
    if (looked) detail::serveOwnSockets();
    std::unique_lock<std::mutex> lock(k.m);
    for (;;) {
        detail::serveSentMessages(lock);
        if (!isValidFilter(k, hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        // Taken into a local first, so that the hooks and the WM_QUIT test work even when the
        // caller passes no structure.
        MSG taken;
        if (takeMessage(k, detail::currentThread(k), &taken, hwnd, filterMin, filterMax, true,
                        true)) {
            lock.unlock();
            detail::callGetMessageHooks(&taken, true);
            if (msg) *msg = taken;
            return taken.message == WM_QUIT ? 0 : 1;
        }
        // A GUI thread looks at its sockets once per call before it settles down to wait.
        if (!looked && detail::currentThread(k).gui && k.hooks.load() &&
            detail::watchesOwnSocketsNow()) {
            looked = true;
            lock.unlock();
            detail::serveOwnSockets();
            lock.lock();
            continue;
        }
        // Input posted while the lock is released for the paint check finds no
        // waiter yet: look at the queue again rather than wait for it.
        const std::uint64_t serial = detail::currentThread(k).inputSerial;
        lock.unlock();
        const bool painted = takePaint(&taken, hwnd, filterMin, filterMax, true);
        lock.lock();
        if (painted) {
            lock.unlock();
            detail::callGetMessageHooks(&taken, true);
            if (msg) *msg = taken;
            return 1;
        }
        if (detail::currentThread(k).inputSerial != serial) continue;
        // The lock has been held since the serial was compared, so no input can arrive unnoticed
        // before the wait begins.
        detail::WaitCore::waitForNewInput(lock);
    }
}

// Hands a taken message to its procedure on the current thread, with no lock held.
LRESULT DispatchMessage(const MSG* msg)
{
    // A thread timer has no window: its procedure travels in lParam and is called directly.
    if (msg && !msg->hwnd && msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(nullptr, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg || !msg->hwnd) return 0;
    Kernel& k = kernel();
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(k.m);
        const detail::WindowState* w = detail::windowAt(k, msg->hwnd);
        // The window may have gone since the message was taken; the message is then dropped with
        // the result 0.
        if (!w || w->ownerThread != detail::currentThread(k).id) return 0;
        proc = w->proc;
    }
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Starts a window timer, or restarts the one with the same id: the new period counts from now.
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
        // A new number makes an event of the earlier setting harmless even if it fires before the
        // cancel below.
        t.generation = ++k.lastTimerGeneration;
        // An expiry of the old setting that was not taken yet is dropped.
        t.pending = false;
        t.event = scheduleTimer(reinterpret_cast<std::uintptr_t>(hwnd), id, t.generation,
                                timekeep::Clock::instance().now() + t.period);
    }
    if (previous) timekeep::Clock::instance().cancel(previous);
    // 0 means failure, so a timer with id 0 answers 1; it is still stored under 0.
    return id != 0 ? id : 1;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    if (hwnd) return SetTimer(hwnd, id, elapseMs);
    Kernel& k = kernel();
    timekeep::Clock::EventId previous = 0;
    {
        std::lock_guard<std::mutex> lock(k.m);
        if (detail::failsNow(k, WinCall::SetTimer)) return 0;
        ThreadRecord& self = detail::currentThread(k);
        // Without a window, the id is honoured only if this thread already has such a timer, which
        // is then restarted. Otherwise a fresh number is given, so callers must keep the returned
        // id for KillTimer.
        if (id == 0 || !self.timers.count(id)) id = ++k.lastThreadTimerId;
        detail::Timer& t = self.timers[id];
        previous = t.event;
        t.period = timekeep::fromMs(std::max(elapseMs, kMinTimerMs));
        t.generation = ++k.lastTimerGeneration;
        t.pending = false;
        self.timerProcs[id] = proc;
        t.event = scheduleThreadTimer(self.id, id, t.generation,
                                      timekeep::Clock::instance().now() + t.period);
    }
    if (previous) timekeep::Clock::instance().cancel(previous);
    return id;
}

// Stops a timer of a window or, with a null window, one of the calling thread. A pending expiry
// goes with the entry, so no WM_TIMER of it can be taken afterwards.
BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Kernel& k = kernel();
    timekeep::Clock::EventId event = 0;
    {
        std::lock_guard<std::mutex> lock(k.m);
        if (!hwnd) {
            ThreadRecord& self = detail::currentThread(k);
            const auto t = self.timers.find(id);
            if (t == self.timers.end()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            event = t->second.event;
            self.timers.erase(t);
            self.timerProcs.erase(id);
        } else {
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
    }
    timekeep::Clock::instance().cancel(event);
    return 1;
}

// Milliseconds of the timekeep clock, cut to 32 bits: the count wraps after about 49.7 days.
// Unsigned subtraction still gives the right distance: 0x00000010 - 0xFFFFFFF0 = 32 ms.
DWORD GetTickCount()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(timekeep::Clock::instance().now());
    return static_cast<DWORD>(ms.count());
}

// Dispatches what is there and returns without waiting. The result counts the messages sent from
// other threads and served here as well as those taken from the queue.
int pumpMessages()
{
    Kernel& k = kernel();
    int dispatched = 0;
    // The thread's own sockets are looked at whenever the queue has run dry.
    bool socketsSeen = false;
    for (;;) {
        MSG msg;
        {
            std::unique_lock<std::mutex> lock(k.m);
            dispatched += detail::serveSentMessages(lock);
            // WM_QUIT is left out (last argument), so it stays set for the caller's own message
            // loop.
            if (!takeMessage(k, detail::currentThread(k), &msg, nullptr, 0, 0, true, false)) {
                lock.unlock();
                if (!takePaint(&msg, nullptr, 0, 0, true)) {
                    // Returns only if the sockets were looked at since the last message, or if the
                    // thread watches none.
                    if (socketsSeen || !detail::watchesOwnSocketsNow()) return dispatched;
                    detail::serveOwnSockets();
                    socketsSeen = true;
                    continue;
                }
            }
        }
        socketsSeen = false;
        DispatchMessage(&msg);
        ++dispatched;
    }
}

// Pumps until `done` holds or the limit passes, measured by the steady clock. The condition is
// tested before the deadline, so even a limit of 0 gets one pump and one test.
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
        // Sleeps until input comes, but no longer than the recheck interval or what is left: with
        // 4 ms to go it waits 4 ms, not 10.
        detail::WaitCore::waitForInputReal(lock, std::min(deadline, now + kRecheck));
    }
}

namespace detail {

// The pointer is only stored, not owned: the object must stay alive while it is installed.
void setGuiHooks(GuiHooks* hooks)
{
    kernel().hooks.store(hooks);
}

// Takes the kernel lock itself, so it must not be called with the lock held.
bool isGuiWindow(HWND hwnd)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const auto w = windowOf(k, hwnd);
    return w && w->gui;
}

bool onGuiThread()
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    return currentThread(k).gui;
}

void setStyleBits(HWND hwnd, DWORD mask, DWORD bits)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    // Changes only the bits in the mask: style 0x50000000 with mask WS_VISIBLE (0x10000000) and
    // bits 0 becomes 0x40000000. An unknown window is ignored.
    if (const auto w = windowOf(k, hwnd)) w->style = (w->style & ~mask) | (bits & mask);
}

// SendMessage raises this count while the calling thread waits for another thread's answer; nested
// waits add up.
int guiWaitDepth()
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    return currentThread(k).guiWaitDepth;
}

}  // namespace detail

}  // namespace win
