#include "ui/components/tools/SubclassWnd.h"

#include <array>
#include <mutex>
#include <utility>

#include "platform/mfc/Afx.h"
#include "platform/mfc/Windows.h"
#include "ui/components/tools/ToolsLibrary.h"

namespace {

constexpr int kSubclassSlots = 1024;

template <int N>
LRESULT subclassTrampoline(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CSubclassWnd::route(N, hwnd, message, wParam, lParam);
}

template <int... N>
constexpr std::array<WNDPROC, sizeof...(N)> makeTrampolines(std::integer_sequence<int, N...>)
{
    return {{&subclassTrampoline<N>...}};
}

const std::array<WNDPROC, kSubclassSlots> g_trampolines =
    makeTrampolines(std::make_integer_sequence<int, kSubclassSlots>());

// Which object each slot routes to; guarded by g_slotMutex for taking and
// giving back, read by the trampolines on the window's thread.
std::mutex g_slotMutex;
std::array<std::atomic<CSubclassWnd*>, kSubclassSlots> g_slotOwners{};
// The free slots, a stack in constant-initialised storage without a
// destructor: objects that outlive this file's statics (a program's own
// statics, destroyed later at exit) still give their slots back safely.
struct FreeSlots {
    std::array<int, kSubclassSlots> stack;
    int count;
};
constexpr FreeSlots allSlotsFree()
{
    FreeSlots f{};
    for (int i = 0; i < kSubclassSlots; ++i) f.stack[static_cast<std::size_t>(i)] = kSubclassSlots - 1 - i;
    f.count = kSubclassSlots;
    return f;
}
FreeSlots g_freeSlots = allSlotsFree();

int takeSlot(CSubclassWnd* owner)
{
    std::lock_guard<std::mutex> lock(g_slotMutex);
    if (g_freeSlots.count == 0) return -1;
    const int slot = g_freeSlots.stack[static_cast<std::size_t>(--g_freeSlots.count)];
    g_slotOwners[static_cast<std::size_t>(slot)].store(owner);
    return slot;
}

void giveSlot(int slot)
{
    std::lock_guard<std::mutex> lock(g_slotMutex);
    g_slotOwners[static_cast<std::size_t>(slot)].store(nullptr);
    g_freeSlots.stack[static_cast<std::size_t>(g_freeSlots.count++)] = slot;
}

}  // namespace

CSubclassWnd::CSubclassWnd() : m_pfnSuperWindowProc(&win::DefWindowProc) {}

CSubclassWnd::~CSubclassWnd()
{
    if (m_hWnd.load()) UnsubclassWindow();
    if (m_slot >= 0) {
        giveSlot(m_slot);
        m_slot = -1;
    }
}

bool CSubclassWnd::SubclassWindow(HWND hwnd, bool reflect)
{
    if (m_hWnd.load() || !IsWindow(hwnd)) return false;
    if (m_slot < 0) m_slot = takeSlot(this);
    if (m_slot < 0) return false;
    const WNDPROC proc = g_trampolines[static_cast<std::size_t>(m_slot)];
    const LONG_PTR previous = SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    if (!previous) {
        giveSlot(m_slot);
        m_slot = -1;
        return false;
    }
    m_pfnSuperWindowProc = reinterpret_cast<WNDPROC>(previous);
    m_hWnd.store(hwnd);
    if (reflect && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) {
        HWND parent = GetParent(hwnd);
        if (parent && SendMessage(parent, uitools::queryReflectorMessage(), 0, 0) == 0) {
            auto* reflector = new CMessageReflector(parent);
            if (!reflector->GetHandle()) delete reflector;
        }
    }
    return true;
}

bool CSubclassWnd::SubclassWindow(afx::CWnd* wnd, bool reflect)
{
    return wnd && SubclassWindow(wnd->GetSafeHwnd(), reflect);
}

HWND CSubclassWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd.load();
    if (!hwnd) return nullptr;
    return reinterpret_cast<HWND>(
        SendMessage(hwnd, uitools::unsubclassMessage(), 0, reinterpret_cast<LPARAM>(this)));
}

void CSubclassWnd::forget()
{
    m_pfnSuperWindowProc = &win::DefWindowProc;
    m_hWnd.store(nullptr);
    if (m_slot >= 0) {
        giveSlot(m_slot);
        m_slot = -1;
    }
}

LRESULT CSubclassWnd::DefWindowProcA(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProc(m_pfnSuperWindowProc, m_hWnd.load(), message, wParam, lParam);
}

LRESULT CSubclassWnd::DefWindowProcA()
{
    if (!m_pCurrentMsg) return 0;
    return CallWindowProc(m_pfnSuperWindowProc, m_hWnd.load(), m_pCurrentMsg->message,
                          m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

LRESULT CSubclassWnd::SendMessageA(UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(m_hWnd.load(), message, wParam, lParam);
}

BOOL CSubclassWnd::PostMessageA(UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(m_hWnd.load(), message, wParam, lParam);
}

namespace {
void sendToChildren(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, bool deep)
{
    for (HWND child = GetTopWindow(parent); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SendMessage(child, message, wParam, lParam);
        if (deep && GetTopWindow(child)) sendToChildren(child, message, wParam, lParam, deep);
    }
}
}  // namespace

void CSubclassWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, bool deep)
{
    if (HWND hwnd = m_hWnd.load()) sendToChildren(hwnd, message, wParam, lParam, deep);
}

bool CSubclassWnd::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message != uitools::unsubclassMessage()) return false;
    auto* leaving = reinterpret_cast<CSubclassWnd*>(lParam);
    HWND hwnd = m_hWnd.load();
    if (leaving != this) {
        result = CallWindowProc(m_pfnSuperWindowProc, hwnd, message, reinterpret_cast<WPARAM>(this), lParam);
        return true;
    }
    if (!hwnd) {
        result = 0;
        return true;
    }
    if (wParam) {
        reinterpret_cast<CSubclassWnd*>(wParam)->m_pfnSuperWindowProc = m_pfnSuperWindowProc;
        result = reinterpret_cast<LRESULT>(hwnd);
        forget();
        return true;
    }
    if (SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc))) {
        result = reinterpret_cast<LRESULT>(hwnd);
        forget();
    } else {
        result = 0;
    }
    return true;
}

LRESULT CSubclassWnd::route(int slot, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CSubclassWnd* self = g_slotOwners[static_cast<std::size_t>(slot)].load();
    if (!self) return DefWindowProc(hwnd, message, wParam, lParam);
    const bool reflected = message == uitools::reflectedMessage() && lParam;
    auto* record = reflected ? reinterpret_cast<ReflectionRecord*>(lParam) : nullptr;
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = record ? record->message : message;
    msg.wParam = record ? record->wParam : wParam;
    msg.lParam = record ? record->lParam : lParam;
    const MSG* previousMsg = self->m_pCurrentMsg;
    self->m_pCurrentMsg = &msg;
    LRESULT result = 0;
    const bool handled = self->ProcessWindowMessage(msg.message, msg.wParam, msg.lParam, result);
    if (record) record->handled = handled ? TRUE : FALSE;
    self->m_pCurrentMsg = previousMsg;
    // The previous procedure of a handler that left the window meanwhile is
    // the default one, which the message then reaches.
    if (!handled) result = CallWindowProc(self->m_pfnSuperWindowProc, hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SendMessage(hwnd, uitools::unsubclassMessage(), 0, reinterpret_cast<LPARAM>(self));
        self->OnFinalMessage();
    }
    return result;
}

CMessageReflector::CMessageReflector(HWND parent)
{
    SubclassWindow(parent, false);
}

bool CMessageReflector::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == uitools::queryReflectorMessage()) {
        result = reinterpret_cast<LRESULT>(this);
        return true;
    }
    HWND parent = GetHandle();
    HWND child = nullptr;
    switch (message) {
        case WM_DRAWITEM:
            if (wParam && lParam) child = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
            break;
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
            // Each record starts with the control type and the control id.
            if (wParam && lParam) child = GetDlgItem(parent, static_cast<int>(reinterpret_cast<const UINT*>(lParam)[1]));
            break;
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_HSCROLL:
        case WM_VSCROLL:
            child = reinterpret_cast<HWND>(lParam);
            break;
        case WM_NOTIFY:
            if (lParam) child = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
            break;
        case WM_COMMAND:
            if (lParam) child = reinterpret_cast<HWND>(lParam);
            break;
        case WM_PARENTNOTIFY:
            if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) child = reinterpret_cast<HWND>(lParam);
            else child = GetDlgItem(parent, HIWORD(wParam));
            break;
        default:
            if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) child = reinterpret_cast<HWND>(lParam);
            break;
    }
    if (!child || !IsWindow(child)) return false;
    ReflectionRecord record{message + OCM_BASE, wParam, lParam, FALSE};
    result = SendMessage(child, uitools::reflectedMessage(), 0, reinterpret_cast<LPARAM>(&record));
    return record.handled != FALSE;
}

void CMessageReflector::OnFinalMessage()
{
    delete this;
}
