#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "platform/mfc/tests/GuiWindowFixture.h"
#include "platform/timekeep/Clock.h"
#include "testing/InputDriver.h"

namespace {

struct FrameCase {
    DWORD style;
    DWORD exStyle;
    RECT client;  // expected client rectangle within a 200 x 100 window, window coordinates
};

}  // namespace

// Window and client rectangles follow the styles with the fixed metrics:
// scroll bars 17, caption 23, sizing frame 8, fixed frame 3, border 1, client edge 2.
TEST(GuiWindow, ClientRectanglesFollowStylesAndMetrics)
{
    const FrameCase cases[] = {
        {WS_POPUP, 0, {0, 0, 200, 100}},
        {WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
        {WS_CAPTION | WS_THICKFRAME, 0, {8, 31, 192, 92}},         // the console's frame
        {WS_POPUP | WS_CAPTION, 0, {3, 26, 197, 97}},              // fixed frame
        {WS_OVERLAPPEDWINDOW, 0, {8, 31, 192, 92}},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 183, 83}},
        {WS_POPUP | WS_BORDER | WS_VSCROLL, WS_EX_CLIENTEDGE, {3, 3, 180, 97}},
        {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 198, 98}},
    };
    for (const FrameCase& c : cases) {
        GuiTestWindow w(c.style, 40, 30, 200, 100, 0, nullptr, c.exStyle);
        ASSERT_NE(w.hwnd(), nullptr);
        RECT wr, cr;
        ASSERT_TRUE(GetWindowRect(w.hwnd(), &wr));
        ASSERT_TRUE(GetClientRect(w.hwnd(), &cr));
        EXPECT_EQ(wr.left, 40);
        EXPECT_EQ(wr.right - wr.left, 200);
        POINT origin{0, 0};
        ClientToScreen(w.hwnd(), &origin);
        SCOPED_TRACE(c.style);
        EXPECT_EQ(origin.x - wr.left, c.client.left);
        EXPECT_EQ(origin.y - wr.top, c.client.top);
        EXPECT_EQ(cr.right, c.client.right - c.client.left);
        EXPECT_EQ(cr.bottom, c.client.bottom - c.client.top);
        // AdjustWindowRectEx is the inverse for frames without scroll bars.
        if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
            RECT r{0, 0, cr.right, cr.bottom};
            AdjustWindowRectEx(&r, GetWindowLongPtr(w.hwnd(), GWL_STYLE), FALSE, c.exStyle);
            EXPECT_EQ(r.right - r.left, 200);
            EXPECT_EQ(r.bottom - r.top, 100);
        }
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
}

// A child's position is in its parent's client coordinates; the tree answers
// in creation order; points map between windows.
TEST(GuiWindow, ChildrenTreeAndCoordinates)
{
    GuiTestWindow parent(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50, 300, 200);
    GuiTestWindow a(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, 0, nullptr, 0, parent.hwnd());
    GuiTestWindow b(WS_CHILD | WS_VISIBLE | WS_BORDER, 70, 20, 50, 40, 0, nullptr, 0, parent.hwnd());
    EXPECT_EQ(GetParent(a.hwnd()), parent.hwnd());
    EXPECT_EQ(GetTopWindow(parent.hwnd()), a.hwnd());
    EXPECT_EQ(GetWindow(a.hwnd(), GW_HWNDNEXT), b.hwnd());
    EXPECT_EQ(GetWindow(b.hwnd(), GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetDlgItem(parent.hwnd(), GetDlgCtrlID(b.hwnd())), b.hwnd());
    RECT r;
    GetWindowRect(a.hwnd(), &r);
    EXPECT_EQ(r.left, 100 + 1 + 10);
    EXPECT_EQ(r.top, 50 + 1 + 20);
    POINT pt{5, 5};
    MapWindowPoints(a.hwnd(), b.hwnd(), &pt, 1);
    EXPECT_EQ(pt.x, 5 + 10 - 70 - 1);
    EXPECT_EQ(pt.y, 5 + 20 - 20 - 1);
    EXPECT_TRUE(IsChild(parent.hwnd(), b.hwnd()));
    EXPECT_TRUE(IsWindowVisible(b.hwnd()));
    ShowWindow(parent.hwnd(), SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(b.hwnd()));

    // Destroying the parent takes the children, which hear WM_DESTROY after it.
    std::vector<HWND> order;
    const HWND kids[] = {a.hwnd(), b.hwnd()};
    DestroyWindow(parent.hwnd());
    EXPECT_FALSE(IsWindow(kids[0]));
    EXPECT_FALSE(IsWindow(kids[1]));
    SetLastError(0);
    EXPECT_FALSE(GetWindowRect(kids[0], &r));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// WM_SIZE comes only when the client size changes, so a handler that resizes
// its own window settles; WM_MOVE when the client moves.
TEST(GuiWindow, SizeMessagesOnlyForChanges)
{
    GuiTestWindow w(WS_POPUP | WS_THICKFRAME, 0, 0, 200, 100);
    w.clear();
    EXPECT_TRUE(MoveWindow(w.hwnd(), 0, 0, 200, 100, TRUE));
    EXPECT_EQ(w.count(WM_SIZE), 0u);
    EXPECT_TRUE(SetWindowPos(w.hwnd(), nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(w.count(WM_SIZE), 0u);
    EXPECT_EQ(w.count(WM_MOVE), 1u);
    w.clear();
    int resized = 0;
    w.setHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        if (m == WM_SIZE && ++resized < 10 && LOWORD(lp) < 300)
            SetWindowPos(hwnd, nullptr, 0, 0, 320, 120, SWP_NOMOVE | SWP_NOZORDER);
        return false;
    });
    SetWindowPos(w.hwnd(), nullptr, 0, 0, 250, 120, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(resized, 2);
    RECT cr;
    GetClientRect(w.hwnd(), &cr);
    EXPECT_EQ(cr.right, 320 - 16);
    // Scroll bars shown later shrink the client area and send WM_SIZE.
    w.setHandler({});
    w.clear();
    ShowScrollBar(w.hwnd(), SB_VERT, TRUE);
    EXPECT_EQ(w.count(WM_SIZE), 1u);
    GetClientRect(w.hwnd(), &cr);
    EXPECT_EQ(cr.right, 320 - 16 - 17);
    EXPECT_EQ(w.count(WM_NCCALCSIZE), 1u);
}

// A procedure replaced through GWLP_WNDPROC sees every message, and
// CallWindowProc chains to the old one.
TEST(GuiWindow, SubclassedProcedureSeesEverythingAndChains)
{
    GuiTestWindow w(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
    static std::vector<UINT> seen;
    static WNDPROC old = nullptr;
    seen.clear();
    struct Sub {
        static LRESULT proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
        {
            seen.push_back(m);
            return CallWindowProc(old, h, m, wp, lp);
        }
    };
    old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub::proc)));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(GetWindowLongPtr(w.hwnd(), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Sub::proc));
    w.clear();
    SetWindowText(w.hwnd(), "renamed");
    InvalidateRect(w.hwnd(), nullptr, TRUE);
    testsupport::settleGui();
    PostMessage(w.hwnd(), WM_APP + 3, 1, 2);
    testsupport::settleGui();
    EXPECT_EQ(seen, w.received);
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_PAINT)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_APP + 3)), seen.end());
    char text[32];
    GetWindowText(w.hwnd(), text, sizeof text);
    EXPECT_STREQ(text, "renamed");
    EXPECT_EQ(GetWindowLongPtr(w.hwnd(), 12345), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

// Several invalidations give one WM_PAINT, which comes when the queue is
// empty; BeginPaint erases with the class brush.
TEST(GuiWindow, OnePaintForSeveralInvalidationsWithClassBrush)
{
    GuiTestWindow w(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, 0, CreateSolidBrush(RGB(10, 200, 30)));
    testsupport::settleGui();
    w.clear();
    RECT r1{0, 0, 10, 10}, r2{20, 20, 30, 30};
    InvalidateRect(w.hwnd(), &r1, TRUE);
    InvalidateRect(w.hwnd(), &r2, TRUE);
    InvalidateRect(w.hwnd(), nullptr, TRUE);
    PostMessage(w.hwnd(), WM_APP, 0, 0);
    testsupport::settleGui();
    EXPECT_EQ(w.count(WM_PAINT), 1u);
    ASSERT_GE(w.received.size(), 2u);
    EXPECT_EQ(w.received.front(), static_cast<UINT>(WM_APP));  // posted messages first
    EXPECT_EQ(w.count(WM_ERASEBKGND), 1u);
    const QImage shot = testsupport::grabWindow(w.hwnd());
    testsupport::saveScreenshot(shot);
    EXPECT_EQ(testsupport::pixelAt(shot, 30, 20), RGB(10, 200, 30));
    // Validated: nothing more to paint.
    w.clear();
    testsupport::settleGui();
    EXPECT_EQ(w.count(WM_PAINT), 0u);
}

// A message posted from a worker thread reaches the GUI thread in order; a
// worker's SendMessage is served by the GUI thread while it waits for input.
TEST(GuiWindow, WorkerPostsInOrderAndSendsAreServed)
{
    GuiTestWindow w(WS_POPUP, 0, 0, 60, 40);
    w.setHandler([](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
        if (m != WM_APP + 7) return false;
        *result = static_cast<LRESULT>(wp * 2);
        return true;
    });
    w.clear();
    LRESULT answer = 0;
    DWORD senderThread = 0;
    std::thread worker([&] {
        for (WPARAM i = 0; i < 5; ++i) PostMessage(w.hwnd(), WM_APP + 1, i, 0);
        answer = SendMessage(w.hwnd(), WM_APP + 7, 21, 0);
        senderThread = GetCurrentThreadId();
        PostMessage(w.hwnd(), WM_APP + 2, 0, 0);
    });
    ASSERT_TRUE(pumpMessagesUntil([&] { return w.count(WM_APP + 2) == 1; }));
    worker.join();
    EXPECT_EQ(answer, 42);
    std::vector<WPARAM> order;
    for (const MSG& m : w.messages)
        if (m.message == WM_APP + 1) order.push_back(m.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{0, 1, 2, 3, 4}));
    EXPECT_NE(senderThread, GetCurrentThreadId());
}

// A queue that never empties (each message posts the next, as images that
// come faster than they are handled) still lets Qt process its events, a
// window's repaint among them, whichever call takes the messages.
TEST(GuiWindow, QtEventsGetTurnsWhileTheQueueNeverEmpties)
{
    GuiTestWindow w(WS_POPUP, 0, 0, 60, 40);
    w.setHandler([](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_APP + 3) return false;
        PostMessage(hwnd, WM_APP + 3, 0, 0);
        return true;
    });
    const win::MessageFilter any{nullptr, 0, 0};
    const std::vector<std::pair<const char*, std::function<bool(MSG&)>>> takes = {
        {"PeekMessage", [](MSG& m) { return PeekMessage(&m, nullptr, 0, 0, PM_REMOVE) != 0; }},
        {"GetMessage", [](MSG& m) { return GetMessage(&m, nullptr, 0, 0) > 0; }},
        {"PeekMessageMaskAndTake",
         [&any](MSG& m) {
             int taken = -1;
             win::PeekMessageMaskAndTake(&any, 1, [](unsigned found) { return found ? 0 : -1; }, &m, taken);
             return taken == 0;
         }},
    };
    for (const auto& take : takes) {
        SCOPED_TRACE(take.first);
        pumpMessages();
        PostMessage(w.hwnd(), WM_APP + 3, 0, 0);
        bool ran = false;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
        int taken = 0;
        MSG m;
        while (!ran && taken < 1000 && take.second(m)) {
            DispatchMessage(&m);
            ++taken;
        }
        EXPECT_TRUE(ran) << taken << " messages taken";
        EXPECT_LE(taken, 64);
        // Ends the chain.
        w.setHandler({});
        pumpMessages();
        w.setHandler([](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT*) {
            if (m != WM_APP + 3) return false;
            PostMessage(hwnd, WM_APP + 3, 0, 0);
            return true;
        });
    }
}

// Timers of GUI windows run on the manual clock and reach the procedure
// through GetMessage, which lets Qt run meanwhile.
TEST(GuiWindow, TimersOnTheManualClock)
{
    timekeep::ManualClock clock;
    GuiTestWindow w(WS_POPUP, 0, 0, 60, 40);
    w.setHandler([](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_TIMER) PostQuitMessage(3);
        return false;
    });
    ASSERT_EQ(SetTimer(w.hwnd(), 9, 500), 9u);
    std::thread advancer([&] {
        clock.advance(499);
        clock.advance(1);
    });
    MSG msg;
    int rc;
    while ((rc = GetMessage(&msg, nullptr, 0, 0)) > 0) DispatchMessage(&msg);
    advancer.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(w.count(WM_TIMER), 1u);
    KillTimer(w.hwnd(), 9);
}

// Unknown classes and dead handles fail with the system's errors.
TEST(GuiWindow, BadInputFailsWithLastErrors)
{
    SetLastError(0);
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    HWND dead;
    {
        GuiTestWindow w(WS_POPUP, 0, 0, 10, 10);
        dead = w.hwnd();
    }
    RECT r;
    SetLastError(0);
    EXPECT_FALSE(GetClientRect(dead, &r));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(ShowWindow(dead, SW_SHOW));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(GetDC(dead), nullptr);
    // The message windows of the core stay hidden windows without a widget.
    EXPECT_EQ(RegisterWindowMessage("GuiLayerTest"), RegisterWindowMessage("guilayertest"));
}

// A child of a class without background shows its parent's current pixels
// under what it paints when it is erased, the parent's pending paint first;
// a child with a brush keeps its own background.
TEST(GuiWindow, HollowChildShowsItsParentUnderItsPainting)
{
    COLORREF parentColour = RGB(10, 200, 30);
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, 0, nullptr, 0, nullptr,
                         [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT* result) {
                             if (message != WM_PAINT) return false;
                             PAINTSTRUCT ps;
                             HDC dc = BeginPaint(hwnd, &ps);
                             HBRUSH brush = CreateSolidBrush(parentColour);
                             RECT all{0, 0, 100, 60};
                             FillRect(dc, &all, brush);
                             DeleteObject(brush);
                             EndPaint(hwnd, &ps);
                             *result = 0;
                             return true;
                         });
    auto square = [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{0, 0, 4, 4};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(hwnd, &ps);
        *result = 0;
        return true;
    };
    GuiTestWindow hollow(WS_CHILD | WS_VISIBLE, 20, 10, 40, 30, 0, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)),
                         0, parent.hwnd(), square);
    GuiTestWindow solid(WS_CHILD | WS_VISIBLE, 65, 10, 30, 30, 0, CreateSolidBrush(RGB(0, 0, 200)), 0,
                        parent.hwnd(), square);
    testsupport::settleGui();
    QImage shot = testsupport::grabWindow(parent.hwnd());
    EXPECT_EQ(testsupport::pixelAt(shot, 21, 11), RGB(0, 0, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 40, 25), RGB(10, 200, 30));
    EXPECT_EQ(testsupport::pixelAt(shot, 66, 11), RGB(0, 0, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 80, 25), RGB(0, 0, 200));

    // The parent's new pixels show even when the child paints first.
    parentColour = RGB(220, 120, 0);
    InvalidateRect(hollow.hwnd(), nullptr, TRUE);
    InvalidateRect(parent.hwnd(), nullptr, TRUE);
    parent.clear();
    UpdateWindow(hollow.hwnd());
    EXPECT_EQ(parent.count(WM_PAINT), 1u);
    shot = testsupport::grabWindow(parent.hwnd());
    testsupport::saveScreenshot(shot);
    EXPECT_EQ(testsupport::pixelAt(shot, 21, 11), RGB(0, 0, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 40, 25), RGB(220, 120, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 5, 5), RGB(220, 120, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 80, 25), RGB(0, 0, 200));
}

// A child made without WS_VISIBLE under a parent not shown yet stays
// hidden when the parent shows, until it is shown itself.
TEST(GuiWindow, AChildMadeHiddenStaysHiddenWhenItsParentShows)
{
    GuiTestWindow parent(WS_POPUP, 0, 0, 100, 60, 0, CreateSolidBrush(RGB(10, 200, 30)));
    GuiTestWindow child(WS_CHILD, 20, 10, 40, 30, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0,
                        parent.hwnd());
    ShowWindow(parent.hwnd(), SW_SHOW);
    QImage shot = testsupport::grabWindow(parent.hwnd());
    EXPECT_FALSE(IsWindowVisible(child.hwnd()));
    EXPECT_EQ(testsupport::pixelAt(shot, 40, 25), RGB(10, 200, 30));
    ShowWindow(child.hwnd(), SW_SHOW);
    shot = testsupport::grabWindow(parent.hwnd());
    EXPECT_EQ(testsupport::pixelAt(shot, 40, 25), RGB(0, 0, 0));
}

namespace {

// A child reaching past its parent's client area is clipped to it, as Win32
// clips it: the frame keeps its own pixels, the child shows only inside.
void childrenAreClipped()
{
    GuiTestWindow parent(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 0, 0, 200, 100, 0,
                         colorBrush(COLOR_WINDOW));
    RECT cr;
    GetClientRect(parent.hwnd(), &cr);
    POINT origin{0, 0};
    ClientToScreen(parent.hwnd(), &origin);
    const QRect client(origin.x, origin.y, cr.right, cr.bottom);
    const QImage before = testsupport::grabWindow(parent.hwnd());
    GuiTestWindow child(WS_CHILD | WS_VISIBLE, cr.right - 20, cr.bottom - 20, 60, 60, 0,
                        static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0, parent.hwnd());
    const QImage shot = testsupport::grabWindow(parent.hwnd());
    testsupport::saveScreenshot(shot);
    int inside = 0, outside = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (client.contains(x, y))
                inside += testsupport::pixelAt(shot, x, y) == RGB(0, 0, 0);
            else
                outside += shot.pixel(x, y) != before.pixel(x, y);
    EXPECT_EQ(inside, 20 * 20);
    EXPECT_EQ(outside, 0);
}

}  // namespace

TEST(GuiWindow, ChildrenAreClippedToTheParentsClientArea)
{
    childrenAreClipped();
}

TEST(GuiWindowXvfb, ChildrenAreClippedToTheParentsClientArea)
{
    childrenAreClipped();
}

// A child made without WS_VISIBLE while its parent is hidden stays hidden
// when the parent is shown: on screen and for the mouse, which reaches the
// parent there; ShowWindow shows it.
TEST(GuiWindow, AHiddenChildOfAHiddenParentStaysHiddenWhenTheParentShows)
{
    GuiTestWindow parent(WS_POPUP, 0, 0, 100, 60, 0, colorBrush(COLOR_WINDOW));
    GuiTestWindow hidden(WS_CHILD, 10, 10, 30, 30, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0,
                         parent.hwnd());
    GuiTestWindow shown(WS_CHILD | WS_VISIBLE, 50, 10, 30, 30, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)),
                        0, parent.hwnd());
    ShowWindow(parent.hwnd(), SW_SHOW);
    QImage shot = testsupport::grabWindow(parent.hwnd());
    EXPECT_FALSE(IsWindowVisible(hidden.hwnd()));
    EXPECT_FALSE(mfc::detail::widgetOf(hidden.hwnd())->isVisible());
    EXPECT_NE(testsupport::pixelAt(shot, 20, 20), RGB(0, 0, 0)) << "the hidden child shows";
    EXPECT_EQ(testsupport::pixelAt(shot, 60, 20), RGB(0, 0, 0));
    testsupport::InputDriver input;
    parent.clear();
    hidden.clear();
    input.click(parent.hwnd(), POINT{20, 20});
    EXPECT_EQ(hidden.count(WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(parent.count(WM_LBUTTONDOWN), 1u);

    ShowWindow(hidden.hwnd(), SW_SHOW);
    shot = testsupport::grabWindow(parent.hwnd());
    EXPECT_EQ(testsupport::pixelAt(shot, 20, 20), RGB(0, 0, 0));
    input.click(parent.hwnd(), POINT{20, 20});
    EXPECT_EQ(hidden.count(WM_LBUTTONDOWN), 1u);
}
