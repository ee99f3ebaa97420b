/*
 * Ties CWnd objects to window handles and turns window messages into virtual calls. Creating or
 * subclassing a window enters it in a map shared by the threads and puts AfxWndProc in place of
 * its window procedure. AfxWndProc finds the object, records the message on a per-thread stack and
 * calls WindowProc, which tries OnWndMsg and falls back to the earlier procedure. Handlers replay
 * the recorded message through Default or reflect it to the child control it concerns. Handles
 * without an attached object get per-thread temporary wrappers, and WM_NCDESTROY breaks the tie
 * again.
 */
#include "platform/mfc/Afx.h"

#include <memory>
#include <mutex>
#include <typeindex>

#include "platform/mfc/detail/MfcQt.h"

namespace afx {

namespace {

// Attached objects, any thread.
std::mutex& handleMutex()
{
    static std::mutex m;
    return m;
}
std::map<HWND, CWnd*>& permanentMap()
{
    // Allocated and never freed, so a CWnd destroyed during program exit still finds the map.
    static auto* m = new std::map<HWND, CWnd*>;
    return *m;
}
// Temporaries of the calling thread: wrappers that do not own their window.
struct TempWnd : CWnd {
    // Runs before the destructor of CWnd, which would destroy the window of any object that still
    // has a handle.
    ~TempWnd() override { m_hWnd = nullptr; }
};
std::map<HWND, std::unique_ptr<TempWnd>>& tempMap()
{
    thread_local std::map<HWND, std::unique_ptr<TempWnd>> m;
    return m;
}
// Temporaries of a control class (FromHandleAs), by window and class.
std::map<std::pair<HWND, std::type_index>, std::unique_ptr<CWnd>>& typedTempMap()
{
    thread_local std::map<std::pair<HWND, std::type_index>, std::unique_ptr<CWnd>> m;
    return m;
}
// The messages being handled on this thread, innermost last.
std::vector<MSG>& currentMessages()
{
    thread_local std::vector<MSG> stack;
    return stack;
}
// The object whose CreateEx is running on this thread.
thread_local CWnd* t_creating = nullptr;

// Keeps the stack in step with the calls: a message sent from inside a handler is pushed on top,
// and the outer one is current again when it returns.
struct CurrentMessage {
    CurrentMessage(HWND h, UINT m, WPARAM w, LPARAM l) { currentMessages().push_back(MSG{h, m, w, l, 0}); }
    ~CurrentMessage() { currentMessages().pop_back(); }
};

bool isReflectable(UINT message)
{
    return message == WM_COMMAND || message == WM_NOTIFY || message == WM_DRAWITEM ||
           message == WM_MEASUREITEM || message == WM_DELETEITEM || message == WM_COMPAREITEM ||
           message == WM_HSCROLL || message == WM_VSCROLL || message == WM_VKEYTOITEM ||
           message == WM_CHARTOITEM || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

}  // namespace

// The create hook: it runs inside CreateWindowEx, so the object is attached early enough to
// receive the messages of its own creation. Without a waiting object, or with one that already has
// a window, nothing happens.
void attachCreating(HWND hwnd)
{
    CWnd* wnd = t_creating;
    if (!wnd || wnd->m_hWnd) return;
    // Cleared before anything else runs, so windows created from inside this one's creation are
    // not attached to the same object.
    t_creating = nullptr;
    wnd->Attach(hwnd);
    wnd->PreSubclassWindow();
    wnd->m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    wnd->_subclassed = true;
}

namespace {
// A global object whose constructor installs the hook during static initialisation.
struct CreateHookInstaller {
    CreateHookInstaller() { mfc::detail::setCreateHook(&attachCreating); }
} g_createHookInstaller;
}  // namespace

HWND CWnd::safeHwnd(const CWnd* wnd) { return wnd ? wnd->m_hWnd : nullptr; }

CWnd::~CWnd()
{
    if (!m_hWnd) return;
    const HWND hwnd = m_hWnd;
    // The object leaves the map before the window is destroyed, so the messages of the destruction
    // go to the window's earlier procedure and not to an object whose derived part is already
    // gone.
    if (_subclassed) UnsubclassWindow();
    else Detach();
    // A window can be destroyed only by the thread that made it; on another thread the object just
    // lets go of it.
    if (::win::IsWindow(hwnd) && GetWindowThreadProcessId(hwnd) == GetCurrentThreadId()) ::win::DestroyWindow(hwnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(handleMutex());
    const auto it = permanentMap().find(hwnd);
    return it == permanentMap().end() ? nullptr : it->second;
}

// The attached object comes first; otherwise the thread's temporary wrapper is made or reused. A
// temporary lasts until DeleteTempMap, until the window is attached on this thread, or until a
// later call finds the window gone, so it should not be stored.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd) return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
    auto& temps = tempMap();
    // Wrappers of dead windows are swept out first, so a handle value in use again does not meet
    // an old wrapper left from a window found dead.
    for (auto it = temps.begin(); it != temps.end();)
        it = ::win::IsWindow(it->first) ? std::next(it) : temps.erase(it);
    auto& slot = temps[hwnd];
    if (!slot) {
        slot = std::make_unique<TempWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

CWnd* CWnd::typedTemporary(HWND hwnd, const std::type_info& type, CWnd* (*make)())
{
    auto& temps = typedTempMap();
    for (auto it = temps.begin(); it != temps.end();)
        it = ::win::IsWindow(it->first.first) ? std::next(it) : temps.erase(it);
    // The class is part of the key, so one window can have wrappers of several control classes
    // side by side.
    auto& slot = temps[{hwnd, std::type_index(type)}];
    if (!slot) {
        slot.reset(make());
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

void CWnd::DeleteTempMap()
{
    tempMap().clear();
    typedTempMap().clear();
}

BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd || m_hWnd || !::win::IsWindow(hwnd)) return FALSE;
    std::lock_guard<std::mutex> lock(handleMutex());
    // A window has at most one attached object: emplace changes nothing when the handle is already
    // in the map, and m_hWnd then stays null.
    if (!permanentMap().emplace(hwnd, this).second) return FALSE;
    m_hWnd = hwnd;
    // This thread's temporary wrapper goes, since FromHandle now answers the attached object.
    // Pointers to that wrapper are dead from here on.
    tempMap().erase(hwnd);
    return TRUE;
}

HWND CWnd::Detach()
{
    const HWND hwnd = m_hWnd;
    if (!hwnd) return nullptr;
    std::lock_guard<std::mutex> lock(handleMutex());
    const auto it = permanentMap().find(hwnd);
    // The entry is removed only if it is this object's own, because a temporary wrapper also has a
    // handle but no entry, and another object may be attached to that window.
    if (it != permanentMap().end() && it->second == this) permanentMap().erase(it);
    m_hWnd = nullptr;
    return hwnd;
}

// Attaches first, gives PreSubclassWindow its chance while the old procedure is still in place,
// then swaps the procedure. If the swap fails, the attachment is undone.
BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    const auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (!old) {
        Detach();
        return FALSE;
    }
    // Storing AfxWndProc as the earlier procedure would make DefWindowProc call back into
    // WindowProc without end.
    if (old != &AfxWndProc) m_pfnSuper = old;
    _subclassed = true;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    const HWND control = ::win::GetDlgItem(CWnd::safeHwnd(parent), static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

// Puts the earlier procedure back and detaches; the window lives on and its handle is returned to
// the caller.
HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd) return nullptr;
    if (_subclassed && m_pfnSuper)
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    _subclassed = false;
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, CCreateContext*)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param)
{
    // Turns the corners into position and size: 10, 20, 110, 50 becomes x = 10, y = 20, width 100
    // and height 30.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, CWnd::safeHwnd(parent), idToMenu(id), param);
}

// Fills a CREATESTRUCT that PreCreateWindow may change, then creates the window with t_creating
// set, so that attachCreating can connect the object. An object that already has a window refuses.
BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU idOrMenu, void* param)
{
    if (m_hWnd) return FALSE;
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = style;
    cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
    cs.hwndParent = parent;
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs)) {
        // No window means no WM_NCDESTROY, so the final call is made here. An override may delete
        // the object in it, so no member is touched afterwards.
        PostNcDestroy();
        return FALSE;
    }
    // Creations can nest, so the object of the outer one is saved and put back once the call
    // returns.
    CWnd* const outer = t_creating;
    t_creating = this;
    const HWND hwnd = ::win::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y,
                                            cs.cx, cs.cy, cs.hwndParent, idOrMenu, AfxGetInstanceHandle(),
                                            cs.lpCreateParams);
    t_creating = outer;
    if (!hwnd) {
        if (m_hWnd) Detach();  // the window went during its creation
        return FALSE;
    }
    // A hidden message window gets no create hook: subclass it now.
    if (!m_hWnd) {
        Attach(hwnd);
        PreSubclassWindow();
        m_pfnSuper = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        _subclassed = true;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    // The object is not detached here: that happens in AfxWndProc when WM_NCDESTROY arrives during
    // this call.
    return ::win::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::PostNcDestroy() {}

// The procedure of every subclassed window. Only attached objects are looked up; a window whose
// object has let go gets the default handling.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd) return ::win::DefWindowProc(hwnd, message, wParam, lParam);
    CurrentMessage current(hwnd, message, wParam, lParam);
    if (wnd->_toolTips && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
                           message == WM_MBUTTONDOWN || message == WM_MOUSEWHEEL || message == WM_KEYDOWN ||
                           message == WM_DESTROY))
        mfc::detail::relayToolTip(wnd, message, lParam);
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // WM_NCDESTROY is the last message of a window. The earlier procedure goes back and the object
    // is detached before PostNcDestroy, which comes last because an override may delete the
    // object; after it only the local `result` is used.
    if (message == WM_NCDESTROY && wnd->m_hWnd == hwnd) {
        const WNDPROC super = wnd->m_pfnSuper;
        wnd->_subclassed = false;
        wnd->m_pfnSuper = nullptr;
        if (super) SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // FALSE from OnWndMsg means that nothing handled the message, and its result is then replaced
    // by the default's.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // m_pfnSuper is the procedure the window had before subclassing, so a control keeps its
    // built-in behaviour for whatever its object leaves alone.
    if (m_pfnSuper) return CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::win::DefWindowProc(m_hWnd, message, wParam, lParam);
}

const MSG* CWnd::GetCurrentMessage()
{
    auto& stack = currentMessages();
    // The pointer goes into the per-thread stack and may be invalid once another message is
    // pushed, so take what is needed from it before sending anything.
    return stack.empty() ? nullptr : &stack.back();
}

// Replays the message as it arrived, with the recorded parameters: a handler that calls its base
// with changed arguments does not change what the default sees.
LRESULT CWnd::Default()
{
    const MSG* m = GetCurrentMessage();
    if (!m) return 0;
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

// Hands the message its parent is handling to the child's object. It works only while that message
// is current and only for an attached child; FALSE tells the parent to go on by itself.
BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result)
{
    CWnd* wnd = FromHandlePermanent(child);
    const MSG* m = GetCurrentMessage();
    if (!wnd || !m) return FALSE;
    LRESULT dummy = 0;
    return wnd->OnChildNotify(m->message, m->wParam, m->lParam, result ? result : &dummy);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!isReflectable(message)) return FALSE;
    LRESULT r = 0;
    // The reflected number is pushed as the current message, so GetCurrentMessage and Default in
    // the child's handler see it and not the parent's message.
    CurrentMessage current(m_hWnd, WM_REFLECT_BASE + message, wParam, lParam);
    // When the child does not handle the message, `*result` stays untouched and the parent still
    // gets its turn.
    if (!OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &r)) return FALSE;
    if (result) *result = r;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM, LPARAM lParam)
{
    LRESULT r = 0;
    // lParam holds the control's window; it is zero for menu items and accelerators, which have no
    // child to reflect to. The child's result is dropped and WM_COMMAND answers 0.
    if (lParam && ReflectLastMsg(reinterpret_cast<HWND>(lParam), &r)) return TRUE;
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    return header && header->hwndFrom && ReflectLastMsg(header->hwndFrom, result);
}

// Unpacks the parameters and calls the matching virtual handler. TRUE means handled, even when the
// handler only ran Default; handlers without a return value leave the result at 0.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    // Unpacked ahead of the switch for all messages, but it is a position only where lParam
    // carries one, such as the mouse messages.
    const CPoint point(lParam);
    const UINT flags = static_cast<UINT>(wParam);
    switch (message) {
        case WM_COMMAND:
            // Returning FALSE here, not breaking, lets WindowProc pass an unclaimed command on to
            // the earlier procedure.
            if (!OnCommand(wParam, lParam)) return FALSE;
            break;
        case WM_NOTIFY:
            if (!OnNotify(wParam, lParam, &r)) return FALSE;
            break;
        case WM_CREATE: r = OnCreate(reinterpret_cast<CREATESTRUCT*>(lParam)); break;
        case WM_DESTROY: OnDestroy(); break;
        case WM_NCDESTROY: OnNcDestroy(); break;
        case WM_CLOSE: OnClose(); break;
        case WM_PAINT: OnPaint(); break;
        case WM_ERASEBKGND: r = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); break;
        case WM_SIZE: OnSize(flags, LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))); break;
        case WM_MOVE: OnMove(point.x, point.y); break;
        case WM_TIMER: OnTimer(wParam); break;
        case WM_MOUSEMOVE: OnMouseMove(flags, point); break;
        case WM_LBUTTONDOWN: OnLButtonDown(flags, point); break;
        case WM_LBUTTONUP: OnLButtonUp(flags, point); break;
        case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, point); break;
        case WM_RBUTTONDOWN: OnRButtonDown(flags, point); break;
        case WM_RBUTTONUP: OnRButtonUp(flags, point); break;
        case WM_MBUTTONDOWN: OnMButtonDown(flags, point); break;
        case WM_MBUTTONUP: OnMButtonUp(flags, point); break;
        case WM_MOUSEWHEEL: r = OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), point); break;
        // The low word of lParam is the repeat count and the high word the key flags.
        case WM_KEYDOWN: OnKeyDown(flags, LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))); break;
        case WM_KEYUP: OnKeyUp(flags, LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))); break;
        case WM_CHAR: OnChar(flags, LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))); break;
        case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
        case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            // lParam names a scroll bar control, or is null for the window's own bars; the scroll
            // handlers check for null before they reflect.
            auto* bar = FromHandleAs<CScrollBar>(reinterpret_cast<HWND>(lParam));
            if (message == WM_HSCROLL) OnHScroll(LOWORD(wParam), HIWORD(wParam), bar);
            else OnVScroll(LOWORD(wParam), HIWORD(wParam), bar);
            break;
        }
        case WM_CONTEXTMENU: OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), point); break;
        case WM_SETCURSOR: r = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))); break;
        case WM_NCHITTEST: r = OnNcHitTest(point); break;
        case WM_NCPAINT: OnNcPaint(); break;
        case WM_NCCALCSIZE: OnNcCalcSize(static_cast<BOOL>(wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)); r = 0; break;
        case WM_SYSCOLORCHANGE: OnSysColorChange(); break;
        case WM_DRAWITEM: OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); r = TRUE; break;
        case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); break;
        case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); break;
        case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam))); break;
        default:
            if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
                // The distance from WM_CTLCOLORMSGBOX is the control type, so that message itself
                // gives 0. The brush travels back as the message result.
                r = reinterpret_cast<LRESULT>(OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                                         FromHandle(reinterpret_cast<HWND>(lParam)),
                                                         message - WM_CTLCOLORMSGBOX));
                break;
            }
            return FALSE;
    }
    if (result) *result = r;
    return TRUE;
}

// NCCALCSIZE needs the default's answer kept: handled through Default().
int CWnd::OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
// The base handlers below mostly just replay the message, so an override that does not call its
// base suppresses the default action: an OnClose without it keeps the window open.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    // The control's own object is asked first; the default runs only when it has no attached
    // object or does not handle the scroll.
    if (bar && ReflectLastMsg(bar->m_hWnd)) return;
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* bar)
{
    if (bar && ReflectLastMsg(bar->m_hWnd)) return;
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT* item)
{
    // For a menu item hwndItem is a menu, not a window, so it cannot be reflected.
    if (item && item->CtlType != ODT_MENU && ReflectLastMsg(item->hwndItem)) return;
    Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT)
{
    LRESULT r = 0;
    // A brush chosen by the control itself wins; the default brush is asked for only when the
    // control declines.
    if (wnd && ReflectLastMsg(wnd->m_hWnd, &r)) return reinterpret_cast<HBRUSH>(r);
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::win::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::win::PostMessage(m_hWnd, message, wParam, lParam);
}
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    sendMessageToDescendants(m_hWnd, message, wParam, lParam, deep != 0);
}
CWnd* CWnd::GetParent() const { return FromHandle(::win::GetParent(m_hWnd)); }
CWnd* CWnd::GetOwner() const { return FromHandle(::win::GetWindow(m_hWnd, GW_OWNER)); }
// Climbs as long as the window is a child, starting with the window itself, so a popup or frame
// answers itself and never its owner.
CWnd* CWnd::GetTopLevelParent() const
{
    HWND h = m_hWnd;
    while (h && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) h = ::win::GetParent(h);
    return FromHandle(h);
}
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::win::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetWindow(UINT command) const { return FromHandle(::win::GetWindow(m_hWnd, command)); }

CWnd* CWnd::GetSafeOwner(CWnd* parent, HWND* topWindow)
{
    HWND h = CWnd::safeHwnd(parent);
    // Without a usable parent the application's main window stands in. The climb then ends at a
    // window that is no child, as an owner has to be.
    if (!h) h = CWnd::safeHwnd(AfxGetMainWnd());
    while (h && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) h = ::win::GetParent(h);
    if (topWindow) *topWindow = h;
    return FromHandle(h);
}

CWnd* CWnd::GetFocus() { return FromHandle(::win::GetFocus()); }
CWnd* CWnd::GetCapture() { return FromHandle(::win::GetCapture()); }
CWnd* CWnd::SetFocus() { return FromHandle(::win::SetFocus(m_hWnd)); }
CWnd* CWnd::SetCapture() { return FromHandle(::win::SetCapture(m_hWnd)); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    const DWORD old = GetStyle();
    // `add` is applied last, so a bit in both masks ends up set: 0110 with remove 0010 and add
    // 0001 gives 0101.
    const DWORD style = (old & ~remove) | add;
    // FALSE also means that the style already was as asked; the window is then neither changed nor
    // redrawn.
    if (style == old) return FALSE;
    SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(style));
    // Size, place, order and activation are all held, so the call only carries the caller's extra
    // flags, such as SWP_FRAMECHANGED to have the frame computed anew.
    if (swpFlags) ::win::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags)
{
    const DWORD old = GetExStyle();
    const DWORD style = (old & ~remove) | add;
    if (style == old) return FALSE;
    SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(style));
    if (swpFlags) ::win::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& text) const
{
    const int n = ::win::GetWindowTextLength(m_hWnd);
    // Room for the terminator is added, and the text is then taken by the count actually copied,
    // which may be smaller than the length asked for before.
    std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
    const int got = ::win::GetWindowText(m_hWnd, &buffer[0], n + 1);
    text = CString(buffer.data(), std::max(got, 0));
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    // A null `after` becomes a null handle, which means the top of the z-order unless SWP_NOZORDER
    // is given.
    return ::win::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

// Maps the client origin and shifts the rectangle by it, so its size is kept: with the origin at
// 100, 50 on the screen, 0, 0, 20, 10 becomes 100, 50, 120, 60.
void CWnd::ClientToScreen(RECT* r) const
{
    POINT p{0, 0};
    ::win::ClientToScreen(m_hWnd, &p);
    ::win::OffsetRect(r, p.x, p.y);
}

void CWnd::ScreenToClient(RECT* r) const
{
    POINT p{0, 0};
    ::win::ClientToScreen(m_hWnd, &p);
    ::win::OffsetRect(r, -p.x, -p.y);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void*) { return ::win::SetTimer(m_hWnd, id, elapseMs); }

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(CGdiObject::safeHandle(font)), redraw);
}

CFont* CWnd::GetFont() const
{
    const auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // Null means that no font was set. Otherwise the wrapper is a temporary, and the font still
    // belongs to whoever set it.
    return font ? CFont::FromHandle(font) : nullptr;
}

// The wrapper does not own the context, so each call needs a matching ReleaseDC on the same
// window.
CDC* CWnd::GetDC() { return CDC::FromHandle(::win::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::win::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return ::win::ReleaseDC(m_hWnd, CDC::safeHdc(dc)); }

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask)
{
    if (!info) return FALSE;
    // Size and mask are filled in here, so whatever the caller put in those two fields is
    // overwritten.
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::win::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type)
{
    return ::win::MessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// ---- controls ----

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("STATIC", text, style, rect, parent, id);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("EDIT", nullptr, style, rect, parent, id);
}

void CEdit::GetSel(int& start, int& end) const
{
    // EM_GETSEL writes 32-bit values through both pointers, hence the DWORD locals.
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    // A start of 0 with an end of -1 selects the whole text.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::ReplaceSel(const char* text, BOOL canUndo)
{
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text ? text : ""));
}

int CEdit::GetLine(int line, char* buffer, int max) const
{
    // The buffer's first WORD tells EM_GETLINE how much fits, so at least two bytes are needed; a
    // larger `max` than a WORD can hold counts as 65535.
    if (!buffer || max < 2) return 0;
    *reinterpret_cast<WORD*>(buffer) = static_cast<WORD>(std::min(max, 0xFFFF));
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}

CPoint CEdit::PosFromChar(UINT index) const
{
    const LRESULT r = SendMessage(EM_POSFROMCHAR, index);
    return CPoint(GET_X_LPARAM(r), GET_Y_LPARAM(r));
}

BOOL CButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("BUTTON", caption, style, rect, parent, id);
}

// Draws nothing; an owner-drawn button gets its look from an override.
void CButton::DrawItem(DRAWITEMSTRUCT*) {}

// Takes the WM_DRAWITEM its parent reflects and calls DrawItem directly, without passing through
// OnWndMsg. It always reports the item as drawn, so the parent's default does not run.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("SCROLLBAR", nullptr, style, rect, parent, id);
}

void CWnd::GotoDlgCtrl(CWnd* control)
{
    const HWND hwnd = control ? control->GetSafeHwnd() : nullptr;
    if (!hwnd) return;
    ::win::SetFocus(hwnd);
    // Only controls that report a text selection, such as edit fields, have their whole content
    // selected, so that typing replaces it.
    if (::win::SendMessage(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::win::SendMessage(hwnd, EM_SETSEL, 0, -1);
}

// ---- message loops ----

BOOL AfxPreTranslateMessage(MSG* msg)
{
    // Asks the message's window first and then its parents, until one takes the message. A null
    // message skips the walk.
    for (HWND h = msg ? msg->hwnd : nullptr; h; h = ::win::GetParent(h)) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(h))
            if (wnd->PreTranslateMessage(msg)) return TRUE;
        // Stops at the first window that is no child, because GetParent would go on to a popup's
        // owner, and a dialog's keys must not reach the frame behind it.
        if (!(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
    }
    // F1 that no window took is the application's Help command.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_F1) &&
        !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000))
        if (CWinApp* app = AfxGetApp()) return app->OnCmdMsg(ID_HELP);
    return FALSE;
}

}  // namespace afx
