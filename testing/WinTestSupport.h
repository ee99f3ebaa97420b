#pragma once

// Windows of the platform/win message core for tests. Tests that include
// this link Win.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace testsupport {

// A hidden window of a class of its own, on the calling thread, that records
// every message its procedure receives (with the thread it ran on) and
// answers through an optional handler, else the default procedure. Destroy it
// on its thread (or after that thread ended).
class RecordingWindow {
public:
    struct Message {
        win::UINT message;
        win::WPARAM wParam;
        win::LPARAM lParam;
        win::DWORD thread;
    };
    using Handler = std::function<win::LRESULT(win::UINT, win::WPARAM, win::LPARAM)>;

    explicit RecordingWindow(Handler handler = {}) : _handler(std::move(handler))
    {
        static std::atomic<int> count{0};
        _className = "RecordingWindow" + std::to_string(++count);
        win::WNDCLASS cls;
        cls.lpfnWndProc = &RecordingWindow::proc;
        cls.lpszClassName = _className.c_str();
        win::RegisterClass(&cls);
        _hwnd = win::CreateWindowEx(0, _className.c_str(), "", win::WS_POPUP | win::WS_DISABLED, 0,
                                    0, 0, 0, nullptr, this);
    }
    ~RecordingWindow()
    {
        if (win::IsWindow(_hwnd)) win::DestroyWindow(_hwnd);
        win::UnregisterClass(_className.c_str(), nullptr);
    }
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    win::HWND hwnd() const { return _hwnd; }
    const std::string& className() const { return _className; }

    std::vector<Message> messages() const
    {
        std::lock_guard<std::mutex> lock(_m);
        return _messages;
    }
    // The message numbers received, in order, leaving out WM_CREATE.
    std::vector<win::UINT> received() const
    {
        std::vector<win::UINT> ids;
        for (const auto& m : messages())
            if (m.message != win::WM_CREATE) ids.push_back(m.message);
        return ids;
    }
    std::size_t count(win::UINT message) const
    {
        std::size_t n = 0;
        for (const auto& m : messages()) n += m.message == message;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(_m);
        _messages.clear();
    }

private:
    static win::LRESULT proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam)
    {
        auto* self =
            reinterpret_cast<RecordingWindow*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
        if (message == win::WM_CREATE) {
            const auto* cs = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
            self = static_cast<RecordingWindow*>(cs->lpCreateParams);
            win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(self));
        }
        if (!self) return win::DefWindowProc(hwnd, message, wParam, lParam);
        {
            std::lock_guard<std::mutex> lock(self->_m);
            self->_messages.push_back({message, wParam, lParam, win::GetCurrentThreadId()});
        }
        if (self->_handler) return self->_handler(message, wParam, lParam);
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }

    Handler _handler;
    std::string _className;
    win::HWND _hwnd = nullptr;
    mutable std::mutex _m;
    std::vector<Message> _messages;
};

}  // namespace testsupport
