#pragma once

// A stand-in GUI layer for the message core's tests: a thread of its own is
// the GUI thread, so that other threads can send to its window (the core
// sends across threads only to GUI windows).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/win/GuiHooks.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace testsupport {

// The smallest GUI layer: the thread that makes it is the GUI thread; its
// waits for input block on a condition.
class StandInGui final : public win::detail::GuiHooks {
public:
    // Asked under the core's lock: the thread's own id, not the core's.
    StandInGui() : _thread(std::this_thread::get_id()) {}
    bool guiThread() override { return std::this_thread::get_id() == _thread; }
    void wake() override
    {
        {
            std::lock_guard<std::mutex> lock(_m);
            _woken = true;
        }
        _cv.notify_all();
    }
    void waitForEvents(std::chrono::steady_clock::time_point deadline) override
    {
        std::unique_lock<std::mutex> lock(_m);
        if (deadline == std::chrono::steady_clock::time_point::max())
            _cv.wait(lock, [&] { return _woken; });
        else
            _cv.wait_until(lock, deadline, [&] { return _woken; });
        _woken = false;
    }
    void serveEvents() override {}
    bool paintMessage(win::MSG*, win::HWND, win::UINT, win::UINT, bool) override { return false; }
    bool beforeCreate(win::HWND, win::CREATESTRUCT&) override { return true; }
    void afterCreate(win::HWND) override {}
    void beforeDestroy(win::HWND) override {}
    void destroyed(win::HWND) override {}
    win::LRESULT defWindowProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM) override { return 0; }

private:
    std::thread::id _thread;
    std::mutex _m;
    std::condition_variable _cv;
    bool _woken = false;
};

// The GUI thread of a stand-in GUI layer with one window, whose messages
// from WM_APP on go to `handler` (on that thread); it serves its messages
// until destroyed. One at a time per process.
class SentMessageTarget {
public:
    using Handler = std::function<win::LRESULT(win::HWND, win::UINT)>;

    explicit SentMessageTarget(Handler handler) : _handler(std::move(handler))
    {
        win::HANDLE ready = win::CreateEvent(true, false);
        _thread = win::CreateThread(
            [this, ready] {
                StandInGui gui;
                win::detail::setGuiHooks(&gui);
                win::WNDCLASS cls;
                cls.lpfnWndProc = &SentMessageTarget::proc;
                cls.lpszClassName = "SentMessageTarget";
                win::RegisterClass(&cls);
                // The full creation: a window of the GUI layer.
                _hwnd = win::CreateWindowEx(0, cls.lpszClassName, "", win::WS_POPUP, 0, 0, 10, 10, nullptr,
                                            nullptr, nullptr, nullptr);
                win::SetWindowLongPtr(_hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
                win::SetEvent(ready);
                win::MSG msg;
                while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
                win::DestroyWindow(_hwnd);
                win::UnregisterClass(cls.lpszClassName, nullptr);
                win::detail::setGuiHooks(nullptr);
                return win::DWORD(0);
            },
            &_id);
        win::WaitForSingleObject(ready, 10000);
        win::CloseHandle(ready);
    }
    ~SentMessageTarget()
    {
        win::PostThreadMessage(_id, win::WM_QUIT, 0, 0);
        win::WaitForSingleObject(_thread, 10000);
        win::CloseHandle(_thread);
    }
    SentMessageTarget(const SentMessageTarget&) = delete;
    SentMessageTarget& operator=(const SentMessageTarget&) = delete;

    win::HWND hwnd() const { return _hwnd; }

private:
    static win::LRESULT proc(win::HWND hwnd, win::UINT message, win::WPARAM, win::LPARAM)
    {
        auto* self = reinterpret_cast<SentMessageTarget*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
        return self && message >= win::WM_APP ? self->_handler(hwnd, message) : 0;
    }

    Handler _handler;
    win::HANDLE _thread = nullptr;
    win::DWORD _id = 0;
    win::HWND _hwnd = nullptr;
};

}  // namespace testsupport
