// InSendMessage, with a stand-in GUI layer so that another thread can send
// to a window of the GUI thread.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/win/GuiHooks.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

using namespace win;

namespace {

// The smallest GUI layer: the thread that installs it is the GUI thread, its
// waits for input block on a condition.
class StandInGui final : public detail::GuiHooks {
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
    bool paintMessage(MSG*, HWND, UINT, UINT, bool) override { return false; }
    bool beforeCreate(HWND, CREATESTRUCT&) override { return true; }
    void afterCreate(HWND) override {}
    void beforeDestroy(HWND) override {}
    void destroyed(HWND) override {}
    LRESULT defWindowProc(HWND, UINT, WPARAM, LPARAM) override { return 0; }

private:
    std::thread::id _thread;
    std::mutex _m;
    std::condition_variable _cv;
    bool _woken = false;
};

}  // namespace

TEST(InSendMessage, TrueOnlyWhileServingAMessageSentFromAnotherThread)
{
    HANDLE ready = CreateEvent(true, false);
    HWND target = nullptr;
    HANDLE worker = CreateThread([&] {
        StandInGui hooks;
        detail::setGuiHooks(&hooks);
        WNDCLASS cls;
        cls.lpfnWndProc = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            return message == WM_APP ? (InSendMessage() ? 1 : 2) : 0;
        };
        cls.lpszClassName = "InSendMessageTarget";
        RegisterClass(&cls);
        // The full creation: a window of the GUI layer.
        target = CreateWindowEx(0, cls.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
        // Sent by the thread itself: a plain call.
        const bool ownSend = SendMessage(target, WM_APP, 0, 0) == 2;
        SetEvent(ready);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
        DestroyWindow(target);
        UnregisterClass(cls.lpszClassName, nullptr);
        detail::setGuiHooks(nullptr);
        return ownSend ? 0u : 1u;
    });
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(InSendMessage());
    EXPECT_EQ(SendMessage(target, WM_APP, 0, 0), 1) << "sent from another thread";
    EXPECT_FALSE(InSendMessage());
    const DWORD workerId = GetThreadId(worker);
    EXPECT_TRUE(PostThreadMessage(workerId, WM_QUIT, 0, 0));
    ASSERT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
    DWORD code = 7;
    EXPECT_TRUE(GetExitCodeThread(worker, &code));
    EXPECT_EQ(code, 0u) << "a thread's send to its own window is no sent message";
    CloseHandle(worker);
    CloseHandle(ready);
}
