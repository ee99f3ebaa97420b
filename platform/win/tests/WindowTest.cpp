#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win/Faults.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "testing/WinTestSupport.h"

using testsupport::RecordingWindow;
using namespace win;

namespace {

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Every message waiting for this thread, taken in order.
std::vector<std::pair<HWND, UINT>> drain(HWND filter = nullptr, UINT from = 0, UINT to = 0)
{
    std::vector<std::pair<HWND, UINT>> taken;
    MSG msg;
    while (PeekMessage(&msg, filter, from, to, PM_REMOVE))
        taken.emplace_back(msg.hwnd, msg.message);
    return taken;
}

}  // namespace

// Lookups of unknown classes fail with 1411 (the error the hidden-window
// creators test for), names compare without case, and a class with windows
// cannot go.
TEST(WindowClass, RegisterLookUpAndUnregister)
{
    WNDCLASS found;
    SetLastError(0);
    EXPECT_FALSE(GetClassInfo(nullptr, "TestClassA", &found));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_EQ(GetLastError(), 1411u);
    EXPECT_EQ(FormatMessage(GetLastError()), "Class does not exist.");

    WNDCLASS cls;
    cls.lpfnWndProc = &plainProc;
    cls.lpszClassName = "TestClassA";
    EXPECT_NE(RegisterClass(&cls), 0);
    EXPECT_EQ(RegisterClass(&cls), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    ASSERT_TRUE(GetClassInfo(nullptr, "testclassa", &found));
    EXPECT_EQ(found.lpfnWndProc, &plainProc);

    HWND hwnd = CreateWindowEx(0, "TESTCLASSA", "", WS_POPUP | WS_DISABLED, 0, 0, 0, 0);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(UnregisterClass("TestClassA", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClass("TestClassA", nullptr));
    EXPECT_FALSE(UnregisterClass("TestClassA", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_EQ(CreateWindowEx(0, "TestClassA", "", 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

    cls.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClass(&cls), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A window hears WM_CREATE with its creation parameter, keeps its user data,
// and hears WM_DESTROY then WM_NCDESTROY; afterwards it is no window and every
// call on it fails with ERROR_INVALID_WINDOW_HANDLE.
TEST(Window, LifeCycleAndUserData)
{
    auto window = std::make_unique<RecordingWindow>();
    const HWND hwnd = window->hwnd();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(window->messages().at(0).message, WM_CREATE);
    EXPECT_EQ(GetWindowThreadProcessId(hwnd), GetCurrentThreadId());

    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(window.get()));
    EXPECT_EQ(SetWindowLongPtr(hwnd, GWLP_USERDATA, 1234),
              reinterpret_cast<LONG_PTR>(window.get()));
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 1234);
    EXPECT_EQ(SetWindowLongPtr(hwnd, 8, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window.get()));

    EXPECT_TRUE(PostMessage(hwnd, WM_APP, 0, 0));
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(window->received(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(drain().empty());  // its queued message went with it

    const struct {
        const char* call;
        std::function<bool()> fails;
    } calls[] = {
        {"PostMessage", [&] { return !PostMessage(hwnd, WM_APP, 0, 0); }},
        {"SetWindowLongPtr", [&] { return SetWindowLongPtr(hwnd, GWLP_USERDATA, 1) == 0; }},
        {"GetWindowLongPtr", [&] { return GetWindowLongPtr(hwnd, GWLP_USERDATA) == 0; }},
        {"DestroyWindow", [&] { return !DestroyWindow(hwnd); }},
        {"SendMessage", [&] { return SendMessage(hwnd, WM_APP, 0, 0) == 0; }},
        {"SetTimer", [&] { return SetTimer(hwnd, 1, 100) == 0; }},
        {"KillTimer", [&] { return !KillTimer(hwnd, 1); }},
        {"PeekMessage",
         [&] {
             MSG msg;
             return !PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE);
         }},
    };
    for (const auto& c : calls) {
        SetLastError(0);
        EXPECT_TRUE(c.fails()) << c.call;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << c.call;
    }
    EXPECT_EQ(FormatMessage(ERROR_INVALID_WINDOW_HANDLE), "Invalid window handle.");
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, hwnd, 0, 0), -1);
}

// A procedure that refuses WM_CREATE leaves no window; the default procedure
// destroys a window on WM_CLOSE.
TEST(Window, RefusedCreationAndDefaultClose)
{
    RecordingWindow refusing(
        [](UINT message, WPARAM, LPARAM) -> LRESULT { return message == WM_CREATE ? -1 : 0; });
    EXPECT_EQ(refusing.hwnd(), nullptr);
    EXPECT_EQ(refusing.received(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));

    RecordingWindow window;
    EXPECT_EQ(SendMessage(window.hwnd(), WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window.hwnd()));
}

// PeekMessage takes the first message that passes its window and range
// filters, leaves the others in order, and reads without removing on
// PM_NOREMOVE; (HWND)-1 passes only messages without window.
TEST(MessageQueue, PeekFiltersByWindowAndMessage)
{
    RecordingWindow a, b;
    const HWND A = a.hwnd(), B = b.hwnd();
    const std::vector<std::pair<HWND, UINT>> posted = {
        {A, WM_APP + 3}, {B, WM_APP + 3}, {A, WM_APP + 4}, {nullptr, WM_APP + 3},
        {A, WM_APP + 3}, {A, WM_USER},    {B, WM_APP + 1},
    };
    const struct {
        const char* name;
        HWND filter;
        UINT from, to;
        std::vector<std::pair<HWND, UINT>> taken;
    } cases[] = {
        {"everything", nullptr, 0, 0, posted},
        {"window A", A, 0, 0, {{A, WM_APP + 3}, {A, WM_APP + 4}, {A, WM_APP + 3}, {A, WM_USER}}},
        {"WM_APP+3 of A", A, WM_APP + 3, WM_APP + 3, {{A, WM_APP + 3}, {A, WM_APP + 3}}},
        {"WM_APP+3 of all",
         nullptr,
         WM_APP + 3,
         WM_APP + 3,
         {{A, WM_APP + 3}, {B, WM_APP + 3}, {nullptr, WM_APP + 3}, {A, WM_APP + 3}}},
        {"a range",
         nullptr,
         WM_APP + 1,
         WM_APP + 4,
         {{A, WM_APP + 3},
          {B, WM_APP + 3},
          {A, WM_APP + 4},
          {nullptr, WM_APP + 3},
          {A, WM_APP + 3},
          {B, WM_APP + 1}}},
        {"thread messages", reinterpret_cast<HWND>(-1), 0, 0, {{nullptr, WM_APP + 3}}},
    };
    for (const auto& c : cases) {
        for (const auto& p : posted) ASSERT_TRUE(PostMessage(p.first, p.second, 7, -7));
        MSG peeked;
        if (!c.taken.empty()) {
            ASSERT_TRUE(PeekMessage(&peeked, c.filter, c.from, c.to, PM_NOREMOVE)) << c.name;
            EXPECT_EQ(peeked.message, c.taken.front().second) << c.name;
            EXPECT_EQ(peeked.wParam, 7u);
            EXPECT_EQ(peeked.lParam, -7);
        }
        EXPECT_EQ(drain(c.filter, c.from, c.to), c.taken) << c.name;
        // What the filter left is still there, in the order posted (equal
        // messages pass or fail alike, so the taken ones match greedily).
        std::vector<std::pair<HWND, UINT>> rest;
        std::size_t t = 0;
        for (const auto& p : posted) {
            if (t < c.taken.size() && p == c.taken[t])
                ++t;
            else
                rest.push_back(p);
        }
        EXPECT_EQ(drain(), rest) << c.name;
    }
}

// The new-image pattern: a window procedure that, on one WM_APP+3, removes
// every further WM_APP+3 of its window and acts once; other messages stay.
TEST(MessageQueue, DrainingRepeatsOfOneMessage)
{
    int acted = 0;
    HWND self = nullptr;
    RecordingWindow window([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_APP + 3) {
            MSG msg;
            while (PeekMessage(&msg, self, WM_APP + 3, WM_APP + 3, PM_REMOVE)) {
            }
            ++acted;
        }
        return 0;
    });
    self = window.hwnd();
    for (UINT m : {WM_APP + 3, WM_APP + 3, WM_APP + 4, WM_APP + 3}) PostMessage(self, m, 0, 0);
    EXPECT_EQ(pumpMessages(), 2);
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(window.received(), (std::vector<UINT>{WM_APP + 3, WM_APP + 4}));
}

// Messages posted by other threads arrive in order on the window's thread,
// whose procedure runs there; GetMessage waits for them and answers 0 for
// WM_QUIT after the messages posted before it.
TEST(MessageQueue, PostsFromOtherThreadsAndTheLoop)
{
    RecordingWindow window;
    const HWND hwnd = window.hwnd();
    constexpr int kEach = 200;
    std::vector<HANDLE> threads;
    for (int t = 0; t < 3; ++t)
        threads.push_back(CreateThread([hwnd, t] {
            for (int i = 0; i < kEach; ++i) PostMessage(hwnd, WM_APP + t, i, 0);
            return DWORD(0);
        }));
    int got = 0;
    int next[3] = {0, 0, 0};
    MSG msg;
    while (got < 3 * kEach && GetMessage(&msg, nullptr, 0, 0) > 0) {
        DispatchMessage(&msg);
        const int t = static_cast<int>(msg.message - WM_APP);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 3);
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(next[t]++));
        ++got;
    }
    EXPECT_EQ(WaitForMultipleObjects(3, threads.data(), 1, INFINITE), WAIT_OBJECT_0);
    for (HANDLE h : threads) CloseHandle(h);
    for (const auto& m : window.messages()) EXPECT_EQ(m.thread, GetCurrentThreadId());
    EXPECT_EQ(window.count(WM_APP + 1), static_cast<std::size_t>(kEach));

    PostMessage(hwnd, WM_APP, 1, 0);
    PostQuitMessage(3);
    PostMessage(hwnd, WM_APP, 2, 0);
    std::vector<WPARAM> order;
    int result;
    while ((result = GetMessage(&msg, nullptr, 0, 0)) > 0) order.push_back(msg.wParam);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 2}));
}

// A thread made by CreateThread has its queue from the start; its windows
// and its queue end with it. Only the owner destroys a window, and sends
// reach only the calling thread's windows.
TEST(MessageQueue, ThreadQueuesAndWindowOwnership)
{
    HANDLE ready = CreateEvent(true, false);
    HWND workerWindow = nullptr;
    RecordingWindow* leftBehind = nullptr;
    DWORD workerId = 0;
    HANDLE worker = CreateThread(
        [&] {
            RecordingWindow window([](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
                return message == WM_APP ? static_cast<LRESULT>(wParam) * 2 : 0;
            });
            workerWindow = window.hwnd();
            SetEvent(ready);
            MSG msg;
            DWORD sum = 0;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) {
                if (msg.hwnd == nullptr) sum += static_cast<DWORD>(msg.wParam);
                DispatchMessage(&msg);
            }
            // A window for the thread's end to remove.
            leftBehind = new RecordingWindow;
            return sum;
        },
        &workerId);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(PostThreadMessage(workerId, WM_APP, 5, 0));  // at once: the queue exists
    EXPECT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetWindowThreadProcessId(workerWindow), workerId);
    EXPECT_FALSE(DestroyWindow(workerWindow));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SendMessage(workerWindow, WM_APP, 4, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(PostThreadMessage(workerId, WM_APP, 6, 0));
    EXPECT_TRUE(PostThreadMessage(workerId, WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(worker, &code));
    EXPECT_EQ(code, 11u);
    ASSERT_NE(leftBehind, nullptr);
    EXPECT_FALSE(IsWindow(leftBehind->hwnd()));
    delete leftBehind;  // its class can go: the window went with its thread
    EXPECT_FALSE(PostThreadMessage(workerId, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    CloseHandle(worker);
    CloseHandle(ready);

    RecordingWindow own([](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        return message == WM_APP ? static_cast<LRESULT>(wParam) * 2 : 0;
    });
    EXPECT_EQ(SendMessage(own.hwnd(), WM_APP, 21, 0), 42);
    EXPECT_EQ(own.received(), (std::vector<UINT>{WM_APP}));
}

// pumpMessagesUntil waits for what other threads post, within its limit.
TEST(MessageQueue, PumpUntilAConditionHolds)
{
    int seen = 0;
    RecordingWindow window([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        seen += message == WM_APP;
        return 0;
    });
    const HWND hwnd = window.hwnd();
    HANDLE poster = CreateThread([hwnd] {
        for (int i = 0; i < 50; ++i) PostMessage(hwnd, WM_APP, 0, 0);
        return DWORD(0);
    });
    EXPECT_TRUE(pumpMessagesUntil([&] { return seen == 50; }));
    WaitForSingleObject(poster, INFINITE);
    CloseHandle(poster);
    EXPECT_FALSE(pumpMessagesUntil([] { return false; }, std::chrono::milliseconds(20)));
}

// Injected failures fail the named call as the system would, once each.
TEST(MessageQueue, InjectedFailures)
{
    RecordingWindow window;
    injectFailure(WinCall::PostMessage, ERROR_NOT_ENOUGH_MEMORY, 2);
    EXPECT_FALSE(PostMessage(window.hwnd(), WM_APP, 0, 0));
    EXPECT_FALSE(PostThreadMessage(GetCurrentThreadId(), WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(PostMessage(window.hwnd(), WM_APP, 0, 0));
    EXPECT_EQ(pumpMessages(), 1);

    injectFailure(WinCall::GetClassInfo, ERROR_ACCESS_DENIED);
    WNDCLASS cls;
    EXPECT_FALSE(GetClassInfo(nullptr, window.className().c_str(), &cls));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(GetClassInfo(nullptr, window.className().c_str(), &cls));

    injectFailure(WinCall::CreateWindowEx, ERROR_NOT_ENOUGH_MEMORY);
    injectFailure(WinCall::SetWindowLongPtr, ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateWindowEx(0, window.className().c_str(), "", 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(SetWindowLongPtr(window.hwnd(), GWLP_USERDATA, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    clearInjectedFailures();
}
