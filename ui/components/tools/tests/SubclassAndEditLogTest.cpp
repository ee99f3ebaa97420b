#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/mfc/Windows.h"
#include "platform/timekeep/Clock.h"
#include "testing/GuiTestSupport.h"
#include "ui/components/tools/EditLog.h"
#include "ui/components/tools/ToolsLibrary.h"

namespace {

// Counts what reaches it and takes nothing.
class CountingSubclass : public CSubclassWnd {
public:
    UINT watched = WM_USER + 7;
    int seen = 0;
    int finals = 0;
    bool ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (message == watched) ++seen;
        return CSubclassWnd::ProcessWindowMessage(message, wParam, lParam, result);
    }
    void OnFinalMessage() override { ++finals; }
};

std::string editText(HWND edit)
{
    const int n = GetWindowTextLength(edit);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    GetWindowText(edit, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

}  // namespace

TEST(ToolsLibrary, LoadTimeState)
{
    EXPECT_NE(uitools::moduleInstance(), nullptr);
    EXPECT_EQ(uitools::moduleInstance(), GetModuleHandle("Tools.dll"));
    EXPECT_EQ(uitools::unsubclassMessage(), RegisterWindowMessage("{207D9568-FF3C-11D3-A469-000629B2F855}"));
    EXPECT_EQ(uitools::reflectedMessage(), RegisterWindowMessage("{9688DAE5-3736-11D4-A48C-000629B2F855}"));
    EXPECT_EQ(uitools::queryReflectorMessage(), RegisterWindowMessage("{9688DAE6-3736-11D4-A48C-000629B2F855}"));
    EXPECT_EQ(uitools::checkTextMessage(),
              RegisterWindowMessage("UWM_CHECKTEXT_MSG-{D53C7065_FD4C_138A_BC72_01A0253651C0}"));
    EXPECT_TRUE(uitools::ntFamily());
}

// Stacked subclassers leave in either order; the window's own procedure
// keeps its messages in between and is back at the end.
TEST(SubclassWnd, StackedSubclassersLeaveInAnyOrder)
{
    struct Case {
        const char* name;
        bool firstLeavesFirst;
    } cases[] = {{"A then B", true}, {"B then A", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int own = 0;
        testsupport::HandlerWindow w(50, 50, [&](HWND, UINT m, WPARAM, LPARAM) {
            if (m == WM_USER + 7) ++own;
            return false;
        });
        const LONG_PTR first = GetWindowLongPtr(w.hwnd(), GWLP_WNDPROC);
        CountingSubclass a, b;
        ASSERT_TRUE(a.SubclassWindow(w.hwnd(), false));
        EXPECT_FALSE(a.SubclassWindow(w.hwnd(), false));  // busy
        ASSERT_TRUE(b.SubclassWindow(w.hwnd(), false));
        SendMessage(w.hwnd(), WM_USER + 7, 0, 0);
        CountingSubclass& leaver = c.firstLeavesFirst ? a : b;
        CountingSubclass& stayer = c.firstLeavesFirst ? b : a;
        EXPECT_EQ(leaver.UnsubclassWindow(), w.hwnd());
        EXPECT_EQ(leaver.UnsubclassWindow(), nullptr);  // not on the window any more
        SendMessage(w.hwnd(), WM_USER + 7, 0, 0);
        EXPECT_EQ(leaver.seen, 1);
        EXPECT_EQ(stayer.seen, 2);
        EXPECT_EQ(own, 2);
        EXPECT_EQ(stayer.UnsubclassWindow(), w.hwnd());
        EXPECT_EQ(GetWindowLongPtr(w.hwnd(), GWLP_WNDPROC), first);
        SendMessage(w.hwnd(), WM_USER + 7, 0, 0);
        EXPECT_EQ(own, 3);
    }
}

TEST(SubclassWnd, DeadHandleFailsAndDestructionDetachesAll)
{
    CountingSubclass x;
    EXPECT_FALSE(x.SubclassWindow(reinterpret_cast<HWND>(0x1234), false));
    EXPECT_FALSE(x.SubclassWindow(static_cast<afx::CWnd*>(nullptr), false));
    CountingSubclass a, b;
    {
        testsupport::HandlerWindow w(50, 50);
        ASSERT_TRUE(a.SubclassWindow(w.hwnd(), false));
        ASSERT_TRUE(b.SubclassWindow(w.hwnd(), false));
    }
    EXPECT_EQ(a.GetHandle(), nullptr);
    EXPECT_EQ(b.GetHandle(), nullptr);
    EXPECT_EQ(a.finals, 1);
    EXPECT_EQ(b.finals, 1);
}

// A reflected WM_COMMAND reaches the child as OCM_BASE + WM_COMMAND; one the
// child leaves reaches the parent's own procedure; the reflector goes with
// the parent.
TEST(SubclassWnd, ReflectedCommandsAndTheReflectorsEnd)
{
    struct Child : CSubclassWnd {
        bool take = false;
        int reflected = 0;
        bool ProcessWindowMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) override
        {
            if (m == OCM_BASE + WM_COMMAND) {
                ++reflected;
                r = 0;
                return take;
            }
            return CSubclassWnd::ProcessWindowMessage(m, w, l, r);
        }
    };
    int parentCommands = 0;
    auto w = std::make_unique<testsupport::HandlerWindow>(100, 100, [&](HWND, UINT m, WPARAM, LPARAM) {
        if (m == WM_COMMAND) ++parentCommands;
        return false;
    });
    HWND button = CreateWindowEx(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, w->hwnd(), idToMenu(5),
                                 nullptr, nullptr);
    Child child;
    ASSERT_TRUE(child.SubclassWindow(button, true));
    EXPECT_NE(SendMessage(w->hwnd(), uitools::queryReflectorMessage(), 0, 0), 0);
    SendMessage(w->hwnd(), WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(child.reflected, 1);
    EXPECT_EQ(parentCommands, 1);
    child.take = true;
    SendMessage(w->hwnd(), WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(child.reflected, 2);
    EXPECT_EQ(parentCommands, 1);
    w.reset();  // the reflector deletes itself (leak checkers see it)
    EXPECT_EQ(child.GetHandle(), nullptr);
}

TEST(EditLog, LineFeedsBecomeCrLfAndOneRequestCarriesAll)
{
    testsupport::HandlerWindow w(300, 200);
    HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, w.hwnd(),
                               nullptr, nullptr, nullptr);
    CEditLog log(edit);
    CountingSubclass counter;
    counter.watched = CEditLog::WM_ADDTEXT;
    ASSERT_TRUE(counter.SubclassWindow(edit, false));
    log.AddText("a\nb", true);
    log.AddText(static_cast<const char*>(nullptr), true);
    testsupport::settleGui();
    EXPECT_EQ(editText(edit), "a\r\nb");
    EXPECT_EQ(log.GetAddedText(), "a\nb");
    SetWindowText(edit, "");
    counter.seen = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&log, t] {
            for (int i = 0; i < 50; ++i) log.AddText(("t" + std::to_string(t) + ":" + std::to_string(i) + "\n").c_str(), true);
        });
    for (auto& th : workers) th.join();
    testsupport::settleGui();
    EXPECT_EQ(counter.seen, 1);
    const std::string all = editText(edit);
    for (int t = 0; t < 4; ++t) {
        std::size_t at = 0;
        for (int i = 0; i < 50; ++i) {
            const std::string line = "t" + std::to_string(t) + ":" + std::to_string(i) + "\r\n";
            const std::size_t found = all.find(line, at);
            ASSERT_NE(found, std::string::npos) << line;
            at = found + line.size();
        }
    }
    EXPECT_EQ(log.GetAddedText().size(), 4u * 50u * 5u + 4u * 40u);  // "tN:i\n", 40 two-digit ones each
    EXPECT_EQ(log.GetAddedText(), "");
    counter.UnsubclassWindow();
}

// With a selection made, new text waits for the retry timer, which appends it
// within one period and leaves the selection as it was.
TEST(EditLog, SelectionStaysAndTheTimerAppends)
{
    timekeep::ManualClock clock;
    testsupport::HandlerWindow w(300, 200);
    HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, w.hwnd(),
                               nullptr, nullptr, nullptr);
    CEditLog log(edit, 500);
    log.AddText("first line\n", true);
    testsupport::settleGui();
    SendMessage(edit, EM_SETSEL, 1, 4);
    log.AddText("second\n", true);
    testsupport::settleGui();
    EXPECT_EQ(editText(edit), "first line\r\n");
    clock.advance(501);
    testsupport::settleGui();
    EXPECT_EQ(editText(edit), "first line\r\nsecond\r\n");
    DWORD a = 0, b = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 4u);
    clock.advance(1000);
    testsupport::settleGui();
    EXPECT_EQ(editText(edit), "first line\r\nsecond\r\n");
}

// More text than one append takes goes in several requests, each ending after
// a line (or short of a CR whose LF it cannot take), with the window's other
// messages served in between; nothing is lost or reordered.
TEST(EditLog, AFloodIsAppendedInBoundedSteps)
{
    testsupport::HandlerWindow w(300, 200);
    HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 300, 200,
                               w.hwnd(), nullptr, nullptr, nullptr);
    CEditLog log(edit);
    // A line that puts a CR on the last character an append may take.
    const std::string unbroken(CEditLog::MAX_APPEND - 1, 'u');
    std::string expected = unbroken + "\r\n";
    log.AddText((unbroken + "\n").c_str(), true);
    for (int i = 0; i < 4000; ++i) {
        const std::string line = "line " + std::to_string(i) + std::string(60, '.');
        log.AddText((line + "\n").c_str(), true);
        expected += line + "\r\n";
    }
    constexpr UINT kOther = WM_USER + 900;
    PostMessage(w.hwnd(), kOther, 0, 0);
    std::vector<std::size_t> lengths;
    std::size_t appendsBeforeOther = 0;
    MSG msg;
    for (int pass = 0; pass < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++pass) {
        if (msg.message == kOther) appendsBeforeOther = lengths.size();
        DispatchMessage(&msg);
        if (msg.message == CEditLog::WM_ADDTEXT) lengths.push_back(editText(edit).size());
    }
    testsupport::settleGui();
    EXPECT_EQ(editText(edit), expected);
    ASSERT_GE(lengths.size(), 3u);
    EXPECT_EQ(lengths[0], CEditLog::MAX_APPEND - 1);  // short of the CR
    for (std::size_t i = 1; i < lengths.size(); ++i) {
        EXPECT_LE(lengths[i] - lengths[i - 1], CEditLog::MAX_APPEND);
        EXPECT_EQ(expected.compare(lengths[i] - 2, 2, "\r\n"), 0) << "append " << i << " ends inside a line";
    }
    EXPECT_EQ(appendsBeforeOther, 1u);  // served between the first two appends
}
