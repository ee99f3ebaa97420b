// Dialogs ("#32770"): the default dialog procedure, ending, the dialog font
// and keyboard navigation between controls.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/mfc/detail/MfcQt.h"

namespace win {

using mfc::detail::guiMutex;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// The result means something only once ended is set; dialogEnded keeps to that.
struct DialogState {
    bool ended = false;
    INT_PTR result = 0;
};

// The dialog's font (WM_SETFONT), and the template's font it owns.
struct DialogFont {
    HFONT font = nullptr;
    HFONT owned = nullptr;
};

// The map is allocated once and not deleted, so it can still be used while static objects are
// destroyed at exit. Callers hold guiMutex for as long as they use the reference or an iterator;
// dialogs() follows the same rule.
std::map<HWND, DialogFont>& dialogFonts()
{
    static auto* m = new std::map<HWND, DialogFont>;
    return *m;
}

std::map<HWND, DialogState>& dialogs()
{
    static auto* m = new std::map<HWND, DialogState>;
    return *m;
}

}  // namespace

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COMMAND:
            // IDOK and IDCANCEL end the dialog with their ID as the result. A command from a
            // control counts only as BN_CLICKED, so another notification from a control with such
            // an ID does not close it. With lParam 0 (a menu, or WM_CLOSE below) the code is not
            // looked at.
            if (lParam == 0 || LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)
                    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) EndDialog(hwnd, LOWORD(wParam));
            }
            return 0;
        case WM_CLOSE:
            // Closing goes through the cancel command, so a dialog that handles IDCANCEL itself
            // sees this way out too.
            SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        case WM_SETFONT: {
            Lock lock(guiMutex());
            // Only the font in use changes. The owned one stays recorded, and a font set by this
            // message remains the sender's to delete.
            dialogFonts()[hwnd].font = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            Lock lock(guiMutex());
            const auto it = dialogFonts().find(hwnd);
            return it == dialogFonts().end() ? 0 : reinterpret_cast<LRESULT>(it->second.font);
        }
        case WM_NCDESTROY: {
            // The handle is taken out under the lock and deleted after it. Both map entries go, so
            // a later window with the same handle value starts fresh.
            HFONT owned = nullptr;
            {
                Lock lock(guiMutex());
                dialogs().erase(hwnd);
                const auto it = dialogFonts().find(hwnd);
                if (it != dialogFonts().end()) owned = it->second.owned;
                dialogFonts().erase(hwnd);
            }
            if (owned) DeleteObject(owned);
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// The dialog becomes the owner of the font, which is deleted at WM_NCDESTROY or when another is
// adopted.
void adoptDialogFont(HWND dialog, HFONT font)
{
    HFONT previous = nullptr;
    {
        Lock lock(guiMutex());
        DialogFont& f = dialogFonts()[dialog];
        previous = f.owned;
        f.font = f.owned = font;
    }
    // Adopting the same font again must not delete it, as it is still in use.
    if (previous && previous != font) DeleteObject(previous);
}

// The end is only recorded and the window stays; whoever runs the dialog learns of it from
// dialogEnded. A second call replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Lock lock(guiMutex());
    DialogState& d = dialogs()[dialog];
    d.ended = true;
    d.result = result;
    return 1;
}

bool dialogEnded(HWND dialog, INT_PTR* result)
{
    Lock lock(guiMutex());
    const auto it = dialogs().find(dialog);
    if (it == dialogs().end() || !it->second.ended) return false;
    // The result is written only when the answer is true, and a caller that needs just the answer
    // may pass null.
    if (result) *result = it->second.result;
    return true;
}

// Without this, an end left from an earlier run would end the next one at once.
void resetDialogEnd(HWND dialog)
{
    Lock lock(guiMutex());
    dialogs()[dialog] = DialogState{};
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> stops;
    // Only direct children are visited, in their z-order, which is thus the tab order.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE));
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) stops.push_back(c);
    }
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(stops.size());
    const std::ptrdiff_t i = it - stops.begin();
    // Going back adds n - 1 instead of -1 to keep the remainder from being negative: with 3 stops,
    // index 0 goes to (0 + 2) % 3 = 2. Forward, index 2 wraps to 0. A single stop yields itself.
    return stops[static_cast<std::size_t>((i + (previous ? n - 1 : 1)) % n)];
}

// 1 means the message was used up, and the caller must not dispatch it again.
BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) return 0;
    const LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    // A multi-line edit answers DLGC_WANTALLKEYS, so Enter, Tab and Escape reach it instead of the
    // dialog.
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return 0;
    if (msg->message == WM_CHAR) {
        const char c = static_cast<char>(msg->wParam);
        // These characters belong to keys already handled as WM_KEYDOWN; passed on, they would
        // reach the control as input.
        if (c == '\r' || c == '\x1b' || c == '\t') return 1;
        return 0;
    }
    switch (static_cast<int>(msg->wParam)) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) return 0;
            if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) {
                SetFocus(next);
                // A control that supports it gets its whole text selected on arrival, so typing
                // replaces it.
                if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, -1);
            }
            return 1;
        case VK_RETURN:
            // Without an OK button GetDlgItem gives null and lParam is 0, which DefDlgProc accepts
            // as well.
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            return 1;
        case VK_ESCAPE:
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 1;
        default:
            return 0;
    }
}

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height: 40 x 16 units become 60 x 26 pixels. MulDiv rounds to the nearest, so 7 units across
// (10.5) become 11.
BOOL MapDialogRect(HWND, RECT* rect)
{
    if (!rect) return 0;
    // Fixed base units: 6 x 13 pixels (MS Sans Serif 8 at 96 dpi).
    rect->left = MulDiv(rect->left, 6, 4);
    rect->right = MulDiv(rect->right, 6, 4);
    rect->top = MulDiv(rect->top, 13, 8);
    rect->bottom = MulDiv(rect->bottom, 13, 8);
    return 1;
}

}  // namespace win
