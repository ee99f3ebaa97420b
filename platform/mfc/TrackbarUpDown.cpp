// The trackbar ("msctls_trackbar32"), the up-down control
// ("msctls_updown32"), radio groups and the wait cursor's friends.
#include <algorithm>
#include <map>
#include <string>

#include "platform/mfc/AfxCmn.h"
#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using namespace win;

namespace {

// Implements a trackbar and an up-down control as window procedures, with their state in two maps
// keyed by window handle. Clicks, drags and keys that move a position end in stepTo or upDownStep,
// which change the record under guiMutex, let the lock go and then notify the parent by scroll
// messages. Positions set by message, such as TBM_SETPOS, are stored without telling the parent.
// The afx classes wrap these messages, and the window classes must be registered before a control
// is created. The radio button and DDV helpers at the end keep no state.
constexpr int kThumbWidth = 10;
constexpr int kBuddyGap = 2;

// ---- trackbar ----
struct Trackbar {
    int minPos = 0;
    int maxPos = 100;
    int pos = 0;
    int pageSize = 20;
    int lineSize = 1;
    HWND buddyLeft = nullptr;
    HWND buddyRight = nullptr;
    bool dragging = false;
};

std::map<HWND, Trackbar>& trackbars()
{
    static std::map<HWND, Trackbar> all;
    return all;
}

// With the maximum below the minimum the result is the minimum: a range of 10 to 5 gives 10 for
// any position.
int clampPos(const Trackbar& t, int pos) { return std::max(t.minPos, std::min(t.maxPos, pos)); }

// The channel's ends in client coordinates: the centre of the thumb at the
// minimum and at the maximum.
void channelOf(HWND hwnd, int* left, int* right)
{
    // A control 110 pixels wide has its ends at 5 and 104. One too narrow for a thumb gets both at
    // 5, which posAtX has to check before it divides.
    RECT r;
    GetClientRect(hwnd, &r);
    *left = kThumbWidth / 2;
    *right = std::max(*left, static_cast<int>(r.right) - kThumbWidth / 2 - 1);
}

int thumbCentre(HWND hwnd, const Trackbar& t)
{
    int left, right;
    channelOf(hwnd, &left, &right);
    // An empty range would divide by zero below. Otherwise position 50 of 0 to 100 on a channel
    // from 5 to 104 gives 5 + 50 * 99 / 100 = 54; the product is taken in long long because it can
    // exceed an int.
    if (t.maxPos <= t.minPos) return left;
    return left + static_cast<int>(static_cast<long long>(t.pos - t.minPos) * (right - left) / (t.maxPos - t.minPos));
}

int posAtX(HWND hwnd, const Trackbar& t, int x)
{
    int left, right;
    channelOf(hwnd, &left, &right);
    if (right <= left || t.maxPos <= t.minPos) return t.minPos;
    const long long span = t.maxPos - t.minPos;
    // A pointer beyond the channel counts as its nearer end, so a drag past the control stops at
    // the minimum or maximum. Adding half the channel rounds to the nearest position: with 5 to
    // 104 and range 0 to 100, x = 80 gives (75 * 100 + 49) / 99 = 76.
    const long long offset = std::max(0, std::min(right - left, x - left));
    return clampPos(t, t.minPos + static_cast<int>((offset * span + (right - left) / 2) / (right - left)));
}

void placeBuddy(HWND hwnd, HWND buddy, bool left)
{
    if (!buddy) return;
    HWND parent = GetParent(hwnd);
    RECT bar, own;
    GetWindowRect(hwnd, &bar);
    GetWindowRect(buddy, &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    // Worked out in screen coordinates, then converted to the parent's, as SetWindowPos expects
    // for a child. A left buddy 40 wide beside a bar starting at 100 goes to 58; a 20 high buddy
    // beside a 30 high bar sits 5 below its top.
    POINT at{left ? bar.left - kBuddyGap - w : bar.right + kBuddyGap, bar.top + (bar.bottom - bar.top - h) / 2};
    if (parent) ScreenToClient(parent, &at);
    SetWindowPos(buddy, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void tellParent(HWND hwnd, UINT code, int pos)
{
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    // The position shares wParam with the code and keeps just its low 16 bits; TBM_GETPOS gives
    // the full value. The handle in lParam tells the parent which control speaks.
    SendMessage(parent, WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                reinterpret_cast<LPARAM>(hwnd));
}

// Moves to `pos` and tells the parent with `code` (then TB_ENDTRACK when `end`).
void stepTo(HWND hwnd, int pos, UINT code, bool end)
{
    {
        // The lock ends with this block, before any message goes out, because the parent's handler
        // may send messages back. A record that is gone by now ends the step.
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        const auto it = trackbars().find(hwnd);
        if (it == trackbars().end()) return;
        it->second.pos = clampPos(it->second, pos);
        pos = it->second.pos;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    // Other codes send 0, so the parent has to read the position with TBM_GETPOS; it is already
    // stored by now. The parent hears of a step even when clamping left the position unchanged, as
    // with a page down at the maximum.
    const bool carriesPos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    tellParent(hwnd, code, carriesPos ? pos : 0);
    if (end) tellParent(hwnd, TB_ENDTRACK, 0);
}

void paintTrackbar(HWND hwnd, const Trackbar& t)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, controlBrush(hwnd, dc, WM_CTLCOLORSTATIC));
    int left, right;
    channelOf(hwnd, &left, &right);
    const int mid = (r.bottom - r.top) / 2;
    RECT channel{left, mid - 2, right + 1, mid + 2};
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    const int x = thumbCentre(hwnd, t);
    // These horizontal bounds must match the hit test in WM_LBUTTONDOWN: centre 54 covers 49 to 58
    // in both.
    RECT thumb{x - kThumbWidth / 2, std::max(0, mid - 9), x - kThumbWidth / 2 + kThumbWidth,
               std::min(static_cast<int>(r.bottom), mid + 9)};
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    FillRect(dc, &thumb, GetSysColorBrush(enabled ? COLOR_BTNFACE : COLOR_BTNSHADOW));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    EndPaint(hwnd, &ps);
}

LRESULT trackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Trackbar* t = nullptr;
    if (controlStateFor(trackbars(), hwnd, message, &t)) return DefWindowProc(hwnd, message, wParam, lParam);
    if (!t) return DefWindowProc(hwnd, message, wParam, lParam);
    const auto redraw = [&](WPARAM flag) {
        if (flag) InvalidateRect(hwnd, nullptr, TRUE);
    };
    switch (message) {
        case TBM_GETPOS: return t->pos;
        case TBM_GETRANGEMIN: return t->minPos;
        case TBM_GETRANGEMAX: return t->maxPos;
        case TBM_SETPOS: t->pos = clampPos(*t, static_cast<int>(lParam)); redraw(wParam); return 0;
        case TBM_SETRANGE:
            // Both limits come packed in one lParam as unsigned words, 0 to 65535; other values
            // need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
            t->minPos = LOWORD(static_cast<std::uintptr_t>(lParam));
            t->maxPos = HIWORD(static_cast<std::uintptr_t>(lParam));
            t->pos = clampPos(*t, t->pos);
            redraw(wParam);
            return 0;
        case TBM_SETRANGEMIN:
            t->minPos = static_cast<int>(lParam);
            // The new minimum may pass the old maximum for a while: going from 0..100 to 200..300,
            // the position becomes 200 here and stays there once the maximum follows.
            t->pos = clampPos(*t, t->pos);
            redraw(wParam);
            return 0;
        case TBM_SETRANGEMAX:
            t->maxPos = static_cast<int>(lParam);
            t->pos = clampPos(*t, t->pos);
            redraw(wParam);
            return 0;
        case TBM_SETPAGESIZE: { const int old = t->pageSize; t->pageSize = static_cast<int>(lParam); return old; }
        case TBM_GETPAGESIZE: return t->pageSize;
        case TBM_SETLINESIZE: { const int old = t->lineSize; t->lineSize = static_cast<int>(lParam); return old; }
        case TBM_GETLINESIZE: return t->lineSize;
        case TBM_SETBUDDY: {
            HWND& slot = wParam ? t->buddyLeft : t->buddyRight;
            HWND old = slot;
            slot = reinterpret_cast<HWND>(lParam);
            placeBuddy(hwnd, slot, wParam != 0);
            return reinterpret_cast<LRESULT>(old);
        }
        case TBM_GETBUDDY: return reinterpret_cast<LRESULT>(wParam ? t->buddyLeft : t->buddyRight);
        // Without this a dialog would take the arrow keys to move between its controls.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_ERASEBKGND: return 1;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_PAINT: {
            const Trackbar copy = *t;
            paintTrackbar(hwnd, copy);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            SetFocus(hwnd);
            const int x = GET_X_LPARAM(lParam);
            const int centre = thumbCentre(hwnd, *t);
            if (x >= centre - kThumbWidth / 2 && x < centre - kThumbWidth / 2 + kThumbWidth) {
                t->dragging = true;
                // Capture keeps the moves and the button release coming when the pointer leaves
                // the control. The press itself moves nothing; later moves centre the thumb on the
                // pointer.
                SetCapture(hwnd);
                return 0;
            }
            // A press beside the thumb goes one page towards the pointer and is complete at once,
            // so it sends TB_ENDTRACK too.
            const bool up = x < centre;
            stepTo(hwnd, t->pos + (up ? -t->pageSize : t->pageSize), up ? TB_PAGEUP : TB_PAGEDOWN, true);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!t->dragging) return 0;
            const int pos = posAtX(hwnd, *t, GET_X_LPARAM(lParam));
            if (pos != t->pos) stepTo(hwnd, pos, TB_THUMBTRACK, false);
            return 0;
        }
        case WM_LBUTTONUP: {
            if (!t->dragging) return 0;
            t->dragging = false;
            const int pos = posAtX(hwnd, *t, GET_X_LPARAM(lParam));
            ReleaseCapture();
            stepTo(hwnd, pos, TB_THUMBPOSITION, true);
            return 0;
        }
        case WM_KEYDOWN: {
            // A held key repeats WM_KEYDOWN, so the end of the movement is reported on WM_KEYUP
            // instead. The sums below may leave the range, as stepTo clamps them.
            const int pos = t->pos, line = t->lineSize, page = t->pageSize;
            switch (wParam) {
                case VK_LEFT: case VK_UP: stepTo(hwnd, pos - line, TB_LINEUP, false); return 0;
                case VK_RIGHT: case VK_DOWN: stepTo(hwnd, pos + line, TB_LINEDOWN, false); return 0;
                case VK_PRIOR: stepTo(hwnd, pos - page, TB_PAGEUP, false); return 0;
                case VK_NEXT: stepTo(hwnd, pos + page, TB_PAGEDOWN, false); return 0;
                case VK_HOME: stepTo(hwnd, t->minPos, TB_TOP, false); return 0;
                case VK_END: stepTo(hwnd, t->maxPos, TB_BOTTOM, false); return 0;
                default: return 0;
            }
        }
        case WM_KEYUP:
            switch (wParam) {
                case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME:
                case VK_END: tellParent(hwnd, TB_ENDTRACK, 0); return 0;
                default: return 0;
            }
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- up-down ----
struct UpDown {
    // Lower may exceed upper, which reverses the arrows, so the ends are stored as given and
    // sorted where the smaller and larger are needed.
    int lower = 0;
    int upper = 100;
    int pos = 0;
    HWND buddy = nullptr;
};

std::map<HWND, UpDown>& upDowns()
{
    static std::map<HWND, UpDown> all;
    return all;
}

void showInBuddy(HWND hwnd, const UpDown& u)
{
    if (u.buddy && (controlStyleOf(hwnd) & UDS_SETBUDDYINT)) SetWindowText(u.buddy, std::to_string(u.pos).c_str());
}

// The step of a click: +1 on the upper half, -1 on the lower.
void upDownStep(HWND hwnd, int delta)
{
    UpDown u;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        const auto it = upDowns().find(hwnd);
        if (it == upDowns().end()) return;
        u = it->second;
    }
    NMUPDOWN n;
    n.hdr.hwndFrom = hwnd;
    n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    n.hdr.code = UDN_DELTAPOS;
    n.iPos = u.pos;
    // With the range 100 to 0 the upper half counts down: from 40 it proposes 39. The parent can
    // refuse by a non-zero answer or write another iDelta, which is then the one added.
    n.iDelta = u.lower <= u.upper ? delta : -delta;
    HWND parent = GetParent(hwnd);
    if (parent && SendMessage(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n)) != 0) return;
    const int lo = std::min(u.lower, u.upper), hi = std::max(u.lower, u.upper);
    // long long keeps a sum near the int limits from overflowing. At 100 in 0 to 100, one more
    // step stays at 100, or goes to 0 with UDS_WRAP.
    long long next = static_cast<long long>(u.pos) + n.iDelta;
    if (next < lo || next > hi) {
        if (!(controlStyleOf(hwnd) & UDS_WRAP)) next = std::max<long long>(lo, std::min<long long>(hi, next));
        else next = next < lo ? hi : lo;
    }
    {
        // The parent's handler may have destroyed the control, so the record is searched again
        // instead of reusing the first iterator.
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        const auto it = upDowns().find(hwnd);
        if (it == upDowns().end()) return;
        it->second.pos = static_cast<int>(next);
        u = it->second;
    }
    // The buddy comes before the scroll messages, so a parent that reads its text finds the new
    // number.
    showInBuddy(hwnd, u);
    if (parent) {
        SendMessage(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(u.pos)),
                    reinterpret_cast<LPARAM>(hwnd));
        SendMessage(parent, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(u.pos)),
                    reinterpret_cast<LPARAM>(hwnd));
    }
}

// Beside the buddy as the alignment style says.
void attachBuddy(HWND hwnd, HWND buddy)
{
    const DWORD style = controlStyleOf(hwnd);
    if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    HWND parent = GetParent(hwnd);
    RECT b, own;
    GetWindowRect(buddy, &b);
    GetWindowRect(hwnd, &own);
    const int w = own.right - own.left;
    // Here the control moves to its buddy, the reverse of placeBuddy, and takes the buddy's
    // height. With a buddy from 100 to 160, a 16 wide control goes to 160 for UDS_ALIGNRIGHT and
    // to 84 for UDS_ALIGNLEFT.
    POINT at{(style & UDS_ALIGNRIGHT) ? b.right : b.left - w, b.top};
    if (parent) ScreenToClient(parent, &at);
    SetWindowPos(hwnd, nullptr, at.x, at.y, w, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void paintUpDown(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    // WM_LBUTTONDOWN splits the height by the same formula, so the drawn halves and the clickable
    // ones agree.
    const int mid = (r.bottom - r.top) / 2;
    RECT halves[2] = {{0, 0, r.right, mid}, {0, mid, r.right, r.bottom}};
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HBRUSH arrow = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    HGDIOBJ oldBrush = SelectObject(dc, arrow);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int i = 0; i < 2; ++i) {
        FillRect(dc, &halves[i], GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &halves[i], EDGE_RAISED, BF_RECT);
        const int cx = (halves[i].left + halves[i].right) / 2;
        const int cy = (halves[i].top + halves[i].bottom) / 2;
        const POINT up[3] = {{cx - 3, cy + 2}, {cx + 4, cy + 2}, {cx, cy - 2}};
        const POINT down[3] = {{cx - 3, cy - 1}, {cx + 4, cy - 1}, {cx, cy + 3}};
        Polygon(dc, i == 0 ? up : down, 3);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    EndPaint(hwnd, &ps);
}

LRESULT upDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    UpDown* u = nullptr;
    if (controlStateFor(upDowns(), hwnd, message, &u)) return DefWindowProc(hwnd, message, wParam, lParam);
    if (!u) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            if (controlStyleOf(hwnd) & UDS_AUTOBUDDY) {
                // The buddy is the window just ahead in the z-order, so the order in which the
                // siblings are created matters.
                u->buddy = GetWindow(hwnd, GW_HWNDPREV);
                attachBuddy(hwnd, u->buddy);
            }
            return 0;
        case UDM_SETRANGE32:
            u->lower = static_cast<int>(wParam);
            u->upper = static_cast<int>(lParam);
            return 0;
        case UDM_GETRANGE32:
            if (wParam) *reinterpret_cast<int*>(wParam) = u->lower;
            if (lParam) *reinterpret_cast<int*>(lParam) = u->upper;
            return 0;
        case UDM_SETPOS32: {
            const int old = u->pos;
            const int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
            // Clamped and shown in the buddy, but the parent gets neither UDN_DELTAPOS nor
            // WM_VSCROLL.
            u->pos = std::max(lo, std::min(hi, static_cast<int>(lParam)));
            const UpDown copy = *u;
            showInBuddy(hwnd, copy);
            return old;
        }
        case UDM_GETPOS32: {
            // With a buddy showing the number, the buddy's text is the position.
            int pos = u->pos;
            bool bad = false;
            if (u->buddy && (controlStyleOf(hwnd) & UDS_SETBUDDYINT)) {
                char text[32] = {};
                GetWindowText(u->buddy, text, sizeof text);
                char* end = nullptr;
                const long v = std::strtol(text, &end, 10);
                // Empty text leaves end at the start and "12a" leaves it at the a; both count as
                // bad, and the answer is then the stored position. A good number is returned as
                // typed, without clamping.
                if (end == text || *end != '\0') bad = true;
                else pos = static_cast<int>(v);
            }
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = bad ? TRUE : FALSE;
            return pos;
        }
        case UDM_SETBUDDY: {
            HWND old = u->buddy;
            u->buddy = reinterpret_cast<HWND>(wParam);
            attachBuddy(hwnd, u->buddy);
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
        case WM_ERASEBKGND: return 1;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_PAINT: paintUpDown(hwnd); return 0;
        case WM_LBUTTONDOWN: {
            RECT r;
            GetClientRect(hwnd, &r);
            upDownStep(hwnd, GET_Y_LPARAM(lParam) < (r.bottom - r.top) / 2 ? 1 : -1);
            return 0;
        }
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void registerTrackbarAndUpDownClasses()
{
    WNDCLASSEX cls;
    cls.style = CS_GLOBALCLASS;
    cls.lpfnWndProc = &trackbarProc;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.lpszClassName = TRACKBAR_CLASS;
    RegisterClassEx(&cls);
    cls.lpfnWndProc = &upDownProc;
    cls.lpszClassName = UPDOWN_CLASS;
    RegisterClassEx(&cls);
}

}  // namespace detail
}  // namespace mfc

namespace win {

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    for (int id = first; id <= last; ++id) {
        HWND button = GetDlgItem(dialog, id);
        // Checking and clearing happen in one pass, so a check id outside the range clears the
        // whole group. Ids without a control are skipped.
        if (button) SendMessage(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

}  // namespace win

namespace afx {

int CWnd::GetCheckedRadioButton(int first, int last) const
{
    for (int id = first; id <= last; ++id) {
        HWND button = ::win::GetDlgItem(m_hWnd, id);
        if (button && ::win::SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED) return id;
    }
    // 0 means that no button in the range is checked, so it must not serve as a button id.
    return 0;
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(::win::TRACKBAR_CLASS, nullptr, style, rect, parent, id);
}

CWnd* CSliderCtrl::SetBuddy(CWnd* buddy, BOOL left)
{
    // The answer is the buddy that held the same slot before; left and right are kept apart. A
    // null buddy empties the slot.
    return FromHandle(reinterpret_cast<HWND>(
        SendMessage(TBM_SETBUDDY, static_cast<WPARAM>(left), reinterpret_cast<LPARAM>(buddy ? buddy->GetSafeHwnd() : nullptr))));
}

CWnd* CSliderCtrl::GetBuddy(BOOL left) const
{
    return FromHandle(reinterpret_cast<HWND>(SendMessage(TBM_GETBUDDY, static_cast<WPARAM>(left))));
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(::win::UPDOWN_CLASS, nullptr, style, rect, parent, id);
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    return FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->GetSafeHwnd() : nullptr))));
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue)
{
    // The check runs when the dialog's data is saved, not when it is loaded. Both limits are
    // allowed: 1 to 10 accepts 10 and refuses 11.
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
    const std::string text =
        "Enter an integer between " + std::to_string(minValue) + " and " + std::to_string(maxValue) + ".";
    ::win::MessageBox(dx->m_pDlgWnd->GetSafeHwnd(), text.c_str(),
                      AfxGetAppName(), MB_ICONEXCLAMATION);
    dx->Fail();
}

}  // namespace afx
