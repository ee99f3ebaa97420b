// The user calls of the GUI layer on its window state: visibility, enabling,
// focus, capture, activation, the tree of windows and their text (geometry is
// WindowGeometry.cpp's, painting and scroll bars WindowPainting.cpp's, caret,
// cursors and keys CursorsAndKeys.cpp's, the system's metrics, colours and
// code pages SystemMetrics.cpp's).
#include <QThread>

#include <algorithm>
#include <cstring>

#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/WindowApiParts.h"
#include "platform/win/Desktop.h"
#include "platform/win/GuiHooks.h"

namespace win {

using mfc::detail::applyPos;
using mfc::detail::keepCaptionOnWorkArea;

// ---- state ----

BOOL ShowWindow(HWND hwnd, int command)
{
    // Both flags are copied out under the lock because the messages sent further down run window
    // procedures after it is released, and those may change the window or destroy it.
    bool wasVisible;
    bool child;
    const bool show = command != SW_HIDE;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        wasVisible = (apiStyleOf(hwnd) & WS_VISIBLE) != 0;
        child = w->child;
    }
    // Already in the wanted state, so no message goes out and nothing is repainted. Showing a
    // visible top-level window again still activates it, except with the two no-activate commands.
    if (wasVisible == show) {
        if (show && !child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE)
            mfc::detail::activateWindow(hwnd, WA_ACTIVE);
        return wasVisible ? 1 : 0;
    }
    // Sent before the style bit changes, so a handler that asks for WS_VISIBLE still sees the old
    // state.
    SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    win::detail::setStyleBits(hwnd, WS_VISIBLE, show ? WS_VISIBLE : 0);
    if (show && !child) {
        keepCaptionOnWorkArea(hwnd);
        mfc::detail::keepAboveOwner(hwnd);
    }
    {
        Lock lock(guiMutex());
        // Looked up afresh instead of keeping the earlier pointer, since a WM_SHOWWINDOW handler
        // may have destroyed the window. The result is the earlier visibility even then.
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return wasVisible ? 1 : 0;
        if (show) {
            // The whole client area becomes due for painting, in client coordinates: a 200 by 100
            // client gives a region from (0, 0) of that size.
            w->update = QRegion(QRect(QPoint(0, 0), w->client.size()));
            w->erase = true;
            w->ncDirty = true;
            w->paintOffered = false;
        }
        // Only a child's widget is switched here; for a top-level window that is left to
        // scheduleTopLevelSync below.
        if (w->widget && child) w->widget->setVisible(show);
    }
    if (!child) mfc::detail::scheduleTopLevelSync(hwnd);
    if (show) {
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        if (!child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE)
            mfc::detail::activateWindow(hwnd, WA_ACTIVE);
    } else if (!child && GetActiveWindow() == hwnd) {
        // Hiding the active window leaves none active; no successor is picked here.
        mfc::detail::activateWindow(nullptr, WA_INACTIVE);
    }
    return wasVisible ? 1 : 0;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Lock lock(guiMutex());
    // One hidden window on the way up makes the answer 0. The climb ends at the first window that
    // is not a child, so a hidden owner does not count. A null handle skips the loop and also
    // gives 0.
    for (HWND h = hwnd; h;) {
        const GuiWindow* w = guiWindow(h);
        if (!w || !(apiStyleOf(h) & WS_VISIBLE)) return 0;
        h = w->child ? w->parent : nullptr;
    }
    return hwnd ? 1 : 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const bool wasDisabled = (apiStyleOf(hwnd) & WS_DISABLED) != 0;
    // The negation turns any nonzero BOOL into a plain bool. The return value is the earlier
    // disabled state, not success: enabling a disabled window gives 1.
    if (wasDisabled == !enable) return wasDisabled ? 1 : 0;
    win::detail::setStyleBits(hwnd, WS_DISABLED, enable ? 0 : WS_DISABLED);
    // The style bit is already set here, so a WM_KILLFOCUS handler finds the window disabled. Only
    // hwnd itself is compared, not its descendants.
    if (!enable && GetFocus() == hwnd) SetFocus(nullptr);
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    // Looks at the window's own style only; a disabled parent does not change the answer.
    return IsWindow(hwnd) && !(apiStyleOf(hwnd) & WS_DISABLED);
}

HWND SetFocus(HWND hwnd)
{
    if (hwnd && !mfc::detail::guiWindow(hwnd)) {
        Lock lock(guiMutex());
        if (!windowOrFail(hwnd)) return nullptr;
    }
    HWND old;
    {
        Lock lock(guiMutex());
        old = focusState().focus;
        if (old == hwnd) return old;
        // Stored before any message is sent, so GetFocus called from the WM_KILLFOCUS handler
        // already returns the new window.
        focusState().focus = hwnd;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) {
        HWND root = hwnd;
        {
            Lock lock(guiMutex());
            // Climbs to the enclosing top-level window, as that is the one to activate, not the
            // child receiving the focus.
            for (const GuiWindow* w = guiWindow(root); w && w->child; w = guiWindow(root)) root = w->parent;
        }
        // Also when another program's window took the screen's activation.
        if (GetActiveWindow() != root || !mfc::detail::activeOnScreen(root))
            mfc::detail::activateWindow(root, WA_ACTIVE);
        // The handlers run above may have moved the focus on; telling hwnd it has the focus would
        // then be false.
        if (focusState().focus == hwnd)
            SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        // Qt widgets may only be touched from the thread they live in. A call from another thread
        // changes the recorded focus and sends the messages, but leaves Qt's focus alone.
        if (QWidget* widget = mfc::detail::widgetOf(hwnd))
            if (QThread::currentThread() == widget->thread()) widget->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

HWND GetFocus()
{
    Lock lock(guiMutex());
    return focusState().focus;
}

HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        Lock lock(guiMutex());
        if (!windowOrFail(hwnd)) return nullptr;
        old = focusState().capture;
        focusState().capture = hwnd;
    }
    // A window that captures again while already holding the capture gets no message.
    if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        Lock lock(guiMutex());
        old = focusState().capture;
        // Cleared before the message goes out, so GetCapture inside the handler already gives
        // null.
        focusState().capture = nullptr;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return 1;
}

HWND GetCapture()
{
    Lock lock(guiMutex());
    return focusState().capture;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    {
        Lock lock(guiMutex());
        if (!windowOrFail(hwnd)) return nullptr;
    }
    mfc::detail::activateWindow(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow()
{
    Lock lock(guiMutex());
    return focusState().active;
}

HWND GetForegroundWindow()
{
    return GetActiveWindow();
}

BOOL SetForegroundWindow(HWND hwnd)
{
    // SetActiveWindow returns the previously active window, which is null also when none was
    // active. The second test recognises success in that case.
    return SetActiveWindow(hwnd) != nullptr || GetActiveWindow() == hwnd;
}

BOOL BringWindowToTop(HWND hwnd)
{
    if (!SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)) return 0;
    // A top-level window is activated too.
    if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) mfc::detail::activateWindow(hwnd, WA_ACTIVE);
    return 1;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Lock lock(guiMutex());
    // Matches at any depth: with C inside B inside A, the parent A is compared with B and then
    // with A. Owners are not followed, and a window is not its own child.
    for (const GuiWindow* w = guiWindow(hwnd); w && w->child; w = guiWindow(w->parent))
        if (w->parent == parent) return 1;
    return 0;
}

BOOL IsIconic(HWND)
{
    return 0;
}

BOOL IsZoomed(HWND)
{
    return 0;
}

// ---- the tree ----

HWND GetParent(HWND hwnd)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    // The same field holds the parent of a child and the owner of a top-level window, so either
    // may come back.
    return w ? w->parent : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    HWND old;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        GuiWindow* np = newParent ? windowOrFail(newParent) : nullptr;
        // Everything is checked before the first change, so a refused call leaves both child lists
        // as they were. Only child windows can be moved, and only to an existing window, not to
        // null.
        if (!w || (newParent && !np) || !w->child || !np) return nullptr;
        old = w->parent;
        if (GuiWindow* op = guiWindow(old)) {
            auto& c = op->children;
            // Removal has to come before the insertion: when the new parent is the old one, the
            // reverse order would erase the fresh entry too.
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
        }
        // The front of the list is the top of the stacking order, the entry GetTopWindow returns.
        np->children.insert(np->children.begin(), hwnd);
        w->parent = newParent;
        if (w->widget && np->widget) {
            // Qt hides a widget when its parent changes and puts it at (0, 0), hence the placing
            // and the renewed show below.
            w->widget->setParent(np->widget->clientArea());
            placeWidget(*w);
            if (apiStyleOf(hwnd) & WS_VISIBLE) w->widget->show();
        }
    }
    return old;
}

HWND GetTopWindow(HWND hwnd)
{
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetWindow(HWND hwnd, UINT command)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w) return nullptr;
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER) return w->child ? nullptr : w->parent;
    // The sibling commands work on a parent's child list, so a top-level window gets null for
    // them.
    if (!w->child) return nullptr;
    const GuiWindow* p = guiWindow(w->parent);
    if (!p) return nullptr;
    const auto& c = p->children;
    const auto it = std::find(c.begin(), c.end(), hwnd);
    switch (command) {
        case GW_HWNDFIRST: return c.front();
        case GW_HWNDLAST: return c.back();
        // With children A, B, C the next of A is B and the next of C is null; likewise the
        // previous of A is null.
        case GW_HWNDNEXT: return (it == c.end() || it + 1 == c.end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV: return (it == c.begin() || it == c.end()) ? nullptr : *(it - 1);
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetDlgItem(HWND dialog, int id)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(dialog);
    if (!w) return nullptr;
    // Searches direct children only, from the top of the stacking order; with duplicate ids the
    // topmost wins.
    for (HWND c : w->children)
        if (GetWindowLongPtr(c, GWLP_ID) == id) return c;
    SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID));
}

HWND GetDesktopWindow()
{
    return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w) return nullptr;
    if (flags == GA_PARENT) return w->child ? w->parent : nullptr;
    HWND h = hwnd;
    // Ends at the top-level window, the answer for flags other than GA_PARENT. GA_ROOTOWNER goes
    // on through the owners: for a button in dialog D owned by frame F, GA_PARENT gives D and
    // GA_ROOTOWNER gives F.
    for (const GuiWindow* x = w; x && x->child; x = guiWindow(h)) h = x->parent;
    if (flags == GA_ROOTOWNER)
        for (const GuiWindow* x = guiWindow(h); x && x->parent; x = guiWindow(h)) h = x->parent;
    return h;
}

HWND FindWindow(const char* className, const char* windowName)
{
    Lock lock(guiMutex());
    auto same = [](const std::string& a, const char* b) {
        // Equal lengths keep the index within both strings. The casts below matter because tolower
        // is undefined for negative char values.
        if (a.size() != std::strlen(b)) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (HWND h : mfc::detail::allWindows()) {
        const GuiWindow* w = guiWindow(h);
        if (!w || w->child) continue;
        // A null class name or title matches anything. Class names are compared without regard to
        // case, titles exactly.
        if (className && !same(w->className, className)) continue;
        if (windowName && w->text != windowName) continue;
        return h;
    }
    return nullptr;
}

int GetClassName(HWND hwnd, char* buffer, int size)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // The size includes the terminator: a 10-character name with size 8 is cut to 7 characters,
    // and 7 is returned.
    const int n = std::min<int>(static_cast<int>(w->className.size()), size - 1);
    std::memcpy(buffer, w->className.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

// ---- text ----

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_SETTEXT || message == EM_REPLACESEL) && lParam) {
        const auto* wide = reinterpret_cast<const wchar_t*>(lParam);
        // The first call only measures, terminator included, so "abc" needs 4. If conversion fails
        // the size is 0 and an empty string is sent.
        const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        std::string narrow(static_cast<std::size_t>(std::max(size, 1)), '\0');
        if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow.data(), size, nullptr, nullptr);
        // The narrow copy is local, which is enough because SendMessage returns only after the
        // message is handled.
        return SendMessage(hwnd, message, wParam, reinterpret_cast<LPARAM>(narrow.c_str()));
    }
    return SendMessage(hwnd, message, wParam, lParam);
}

BOOL SetWindowText(HWND hwnd, const char* text)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? 1 : 0;
}

int GetWindowText(HWND hwnd, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    // Emptied first, so the caller has a valid string even when the handle is bad.
    buffer[0] = '\0';
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : 0;
}

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The same bits read two ways: 4294967295 becomes "-1" when signed and "4294967295" otherwise.
    const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    char buffer[64];
    // A missing control leaves the buffer empty, which the parsing below reports as not
    // translated.
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    char* end = nullptr;
    const long long v = std::strtoll(buffer, &end, 10);
    // The number must reach the end of the text: "12" passes, "12a" and "" do not. "-5" passes
    // only when signed and returns as 4294967291. Since 0 is also the failure result, translated
    // tells the two apart.
    const bool ok = end != buffer && *end == '\0' && (isSigned || v >= 0);
    if (translated) *translated = ok ? 1 : 0;
    return ok ? static_cast<UINT>(v) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL TranslateMessage(const MSG*)
{
    return 0;
}

BOOL WaitMessage()
{
    // One round of waiting for input, as MsgWaitForMultipleObjects does.
    MsgWaitForMultipleObjects(0, nullptr, 0, INFINITE, QS_ALLINPUT);
    return 1;
}

void sendMessageToDescendants(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool deep)
{
    std::vector<HWND> children;
    {
        Lock lock(guiMutex());
        const GuiWindow* w = guiWindow(hwnd);
        if (!w) return;
        // A copy, because the handlers run without this lock and may create, destroy or reorder
        // children during the loop.
        children = w->children;
    }
    for (HWND c : children) {
        SendMessage(c, message, wParam, lParam);
        // Each child gets the message before its own descendants. If its handler destroyed it, the
        // nested call finds no window and returns.
        if (deep) sendMessageToDescendants(c, message, wParam, lParam, true);
    }
}

}  // namespace win
