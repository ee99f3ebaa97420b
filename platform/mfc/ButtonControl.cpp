// The "BUTTON" control: push buttons, check boxes, radio buttons and group boxes.
#include <map>

#include "platform/mfc/detail/ControlImages.h"
#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// Keeps the check state, pressed state and font of each button window, and turns messages into
// painting, state changes and BN_CLICKED. buttonProc offers each message to controlImageMessage
// first, then finds the window's Button and acts on it. Mouse, space key and BM_CLICK meet in
// clickButton, which changes the check state, clears the rest of a radio group and notifies the
// parent. The type bits of the window style decide what a click changes and how paintButton draws.
struct Button {
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;
    HFONT font = nullptr;
};

std::map<HWND, Button>& buttons()
{
    // Not deleted, so windows that go late during exit can still reach the map.
    static auto* m = new std::map<HWND, Button>;
    return *m;
}

void paintButton(HWND hwnd, Button& b)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const DWORD style = controlStyleOf(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    // An owner-drawn button paints nothing itself: the parent gets WM_DRAWITEM and does all of it.
    // A button that is pressed and has the focus passes ODS_SELECTED and ODS_FOCUS together.
    if ((style & BS_TYPEMASK) == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (b.pushed ? ODS_SELECTED : 0) | (GetFocus() == hwnd ? ODS_FOCUS : 0) |
                        (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = r;
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        EndPaint(hwnd, &ps);
        return;
    }
    HBRUSH brush = controlBrush(hwnd, dc, WM_CTLCOLORBTN);
    // Push buttons keep the system's face colour; the other types take the brush from
    // controlBrush, so they can blend with their parent.
    FillRect(dc, &r, (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON ? GetSysColorBrush(COLOR_BTNFACE) : brush);
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    HGDIOBJ old = SelectObject(dc, b.font ? b.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const DWORD type = style & BS_TYPEMASK;
    // Relies on BS_PUSHBUTTON being 0 and BS_DEFPUSHBUTTON being 1, the two lowest types.
    if (type <= BS_DEFPUSHBUTTON) {
        DrawEdge(dc, &r, b.pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // The text is drawn unless the style asks for a bitmap and drawControlImage reports
        // success.
        if (!(style & BS_BITMAP) || !drawControlImage(hwnd, dc, r))
            DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else if (type == BS_GROUPBOX) {
        RECT frame = r;
        // The frame starts 6 pixels down so that its top line runs behind the 14-pixel caption
        // strip.
        frame.top += 6;
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT t{r.left + 8, r.top, r.right, r.top + 14};
        DrawText(dc, text, -1, &t, DT_LEFT | DT_SINGLELINE);
    } else {
        // BS_LEFTTEXT: the text on the left, the box at the right edge.
        const bool leftText = (style & BS_LEFTTEXT) != 0;
        const int boxLeft = leftText ? r.right - 13 : r.left;
        // The box is 13 pixels square and centred vertically: in a control 21 high it starts at
        // (21 - 13) / 2 = 4 and ends at 17. The mark, shrunk by 3 on each side, then covers 7 to
        // 14.
        RECT box{boxLeft, r.top + (r.bottom - r.top - 13) / 2, boxLeft + 13, r.top + (r.bottom - r.top - 13) / 2 + 13};
        const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        RECT mark = box;
        InflateRect(&mark, -3, -3);
        if (radio) {
            // A round button with a dot, told apart from a check box.
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
            Ellipse(dc, box.left, box.top, box.right, box.bottom);
            if (b.check == BST_CHECKED) {
                SelectObject(dc, GetStockObject(BLACK_BRUSH));
                Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
            }
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
        } else {
            FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWTEXT));
            if (b.check == BST_CHECKED) FillRect(dc, &mark, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        // The text gives up 17 pixels on the side of the box: 13 for the box and 4 for a gap.
        RECT t = r;
        if (leftText) t.right -= 17;
        else t.left += 17;
        if (!(style & BS_BITMAP) || !drawControlImage(hwnd, dc, t))
            DrawText(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    // The button's font belongs to whoever set it, so it must not stay selected in the DC.
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

bool isRadioButton(HWND hwnd)
{
    const DWORD type = controlStyleOf(hwnd) & BS_TYPEMASK;
    // The lookup in buttons() rules out siblings of other classes, whose style bits may happen to
    // equal a radio type.
    return buttons().count(hwnd) && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// The other radio buttons of the group (from the control with WS_GROUP to
// the next one) are unchecked.
void uncheckTheGroup(HWND hwnd)
{
    HWND first = hwnd;
    // Walks back to the control that opens the group, or to the first sibling when none has
    // WS_GROUP. With A (WS_GROUP), B, C and D (WS_GROUP), a click on C goes back to A, clears A
    // and B, and stops at D.
    while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        const HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous) break;
        first = previous;
    }
    for (HWND c = first; c;) {
        // Sent as a message so that the sibling also repaints. BM_SETCHECK does not notify the
        // parent, so no further clicks arise.
        if (c != hwnd && isRadioButton(c)) SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
        c = GetWindow(c, GW_HWNDNEXT);
        // Tested after the step forward; otherwise the group's own first control would end the
        // loop at once.
        if (c && (GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
    }
}

void clickButton(HWND hwnd, Button& b)
{
    const DWORD type = controlStyleOf(hwnd) & BS_TYPEMASK;
    // Only the two automatic types change their own check state; a BS_CHECKBOX or BS_RADIOBUTTON
    // waits for a BM_SETCHECK.
    if (type == BS_AUTOCHECKBOX) b.check = b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    if (type == BS_AUTORADIOBUTTON) {
        b.check = BST_CHECKED;
        uncheckTheGroup(hwnd);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    // Comes last because the parent may read the new state, or even destroy the button, in its
    // handler; `b` is not touched after it.
    notifyParent(hwnd, BN_CLICKED);
}

}  // namespace

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT image = 0;
    if (controlImageMessage(hwnd, message, wParam, lParam, &image)) return image;
    Button* found = nullptr;
    if (controlStateFor(buttons(), hwnd, message, &found) || !found)
        return DefWindowProc(hwnd, message, wParam, lParam);
    Button& b = *found;
    switch (message) {
        case WM_PAINT: paintButton(hwnd, b); return 0;
        // Reports the background as erased. WM_PAINT covers the client area itself, so erasing
        // first would only flicker.
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT: b.font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(b.font);
        case WM_GETDLGCODE:
            return DLGC_BUTTON | ((controlStyleOf(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case BM_GETCHECK: return static_cast<LRESULT>(b.check);
        case BM_SETCHECK: b.check = wParam; InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case BM_GETSTATE: return static_cast<LRESULT>(b.check) | (b.pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
        case BM_SETSTATE: b.pushed = wParam != 0; InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case BM_SETSTYLE:
            // The button styles (low word) change; the window styles stay.
            SetWindowLongPtr(hwnd, GWL_STYLE,
                             static_cast<LONG_PTR>((controlStyleOf(hwnd) & 0xFFFF0000u) | (wParam & 0xFFFFu)));
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case BM_CLICK: clickButton(hwnd, b); return 0;
        case WM_SETTEXT: {
            // The default procedure has to handle the text first, so that the repaint shows the
            // new one.
            const LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            b.pushed = true;
            // With the capture, the release arrives here even when the mouse has left the button.
            SetCapture(hwnd);
            SetFocus(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_LBUTTONUP: {
            // A release counts as a click only if the press began here and the mouse is still
            // inside; dragging off before letting go cancels it.
            const bool was = b.pushed;
            b.pushed = false;
            if (GetCapture() == hwnd) ReleaseCapture();
            RECT r;
            GetClientRect(hwnd, &r);
            InvalidateRect(hwnd, nullptr, TRUE);
            if (was && PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) clickButton(hwnd, b);
            return 0;
        }
        case WM_KEYUP:
            // The space key clicks on its release, so holding it down does not repeat the click.
            if (wParam == static_cast<WPARAM>(VK_SPACE)) clickButton(hwnd, b);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc
