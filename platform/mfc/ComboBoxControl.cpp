// The "COMBOBOX" control: the field, its items, the typed text and the
// dropped list (a top-level window of class "ComboLBox" above the others).
#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// Keeps the items, selection and drop state of each combo box, and runs both the field and its
// list window. comboBoxProc hands messages to the functions in `combo`; dropDown shows the list
// and gives it the mouse, and listProc then serves it until rollUp hides it. Moves by key, wheel
// or list click go through choose, which updates the field and tells the parent. A notified parent
// may change or destroy the control, so code that goes on after a notification looks the state up
// again instead of trusting an old pointer.
constexpr const char* kListClass = "ComboLBox";

struct ComboBox {
    // Each item is its text and the caller's data value, which starts as 0.
    std::vector<std::pair<std::string, LPARAM>> items;
    // An index into `items`, or -1 for no selection; inserting and deleting items shift it.
    int selected = -1;
    HFONT font = nullptr;
    int dropHeight = 0;  // the list's height that the template gave (pixels)
    HWND list = nullptr;  // made at the first drop, kept until the control goes
    bool dropped = false;
    int hot = -1;  // the list's highlighted item
    int top = 0;   // the list's first visible item
};

constexpr int comboFieldHeight = 21;
constexpr int maxListRows = 30;

std::map<HWND, ComboBox>& comboBoxes()
{
    // Not deleted, so it outlasts windows that are destroyed during exit.
    static auto* m = new std::map<HWND, ComboBox>;
    return *m;
}

// The lock covers just the lookup. The pointer stays good afterwards because std::map nodes do not
// move, but it must be fetched again after anything that could destroy the control.
ComboBox* comboOf(HWND hwnd)
{
    Lock lock(guiMutex());
    const auto it = comboBoxes().find(hwnd);
    return it == comboBoxes().end() ? nullptr : &it->second;
}

// One case-insensitive comparison serves both sorted insertion and the exact search, so the two
// agree on which texts are equal.
int comboCompare(const std::string& a, const std::string& b)
{
    return compareNoCase(a, b);
}

bool isDropDownList(HWND hwnd)
{
    // The low two style bits hold the kind: 1 is CBS_SIMPLE, 2 is CBS_DROPDOWN and 3 is
    // CBS_DROPDOWNLIST. All of them must be compared, since 3 contains the bits of the others.
    return (controlStyleOf(hwnd) & 0x3) == CBS_DROPDOWNLIST;
}

// Painting, hit testing and sizing of the list all use this height, so the rows stay aligned with
// the mouse.
int itemHeightOf(const ComboBox& c)
{
    return QFontMetrics(qtFont(c.font)).height() + 2;
}

void paintComboBox(HWND hwnd, ComboBox& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    const bool enabled = IsWindowEnabled(hwnd);
    FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    // The arrow button takes at most half the field: 17 pixels normally, but 10 in a field 20
    // wide.
    const int arrowWidth = std::min<int>(17, (r.right - r.left) / 2);
    RECT arrow{r.right - 2 - arrowWidth, r.top + 2, r.right - 2, r.bottom - 2};
    FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &arrow, c.dropped ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
    POINT tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // Without a pen the triangle gets no outline, which would enlarge so small a shape.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, tri, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    HGDIOBJ oldFont = SelectObject(dc, c.font ? c.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    // A focused list field shows its text highlighted, as the system's does.
    const bool highlighted = enabled && isDropDownList(hwnd) && GetFocus() == hwnd && !c.dropped;
    if (highlighted) {
        RECT h{r.left + 2, r.top + 3, arrow.left - 1, r.bottom - 3};
        FillRect(dc, &h, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT t{r.left + 3, r.top, arrow.left - 1, r.bottom};
    // DT_NOPREFIX shows an ampersand in the text as it is, instead of underlining the next letter.
    DrawText(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Handlers of comboBoxProc, one a message (or a pair that shares its work).
namespace combo {

int countOf(const ComboBox& c) { return static_cast<int>(c.items.size()); }

// The cast turns a WPARAM of -1 back into a negative number, so the usual "none" value is refused
// along with indices past the end.
bool validIndex(const ComboBox& c, WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < countOf(c); }

LRESULT onCreate(HWND hwnd, ComboBox& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The template's height includes the list; the window is the field.
    RECT r;
    GetWindowRect(hwnd, &r);
    // A template height of 121 gives a list of 121 - 21 = 100 pixels, and the window then shrinks
    // to the 21 of the field. This must be read before the resize below, which loses the
    // template's height.
    c.dropHeight = std::max<int>(r.bottom - r.top - comboFieldHeight, 0);
    if ((controlStyleOf(hwnd) & 0x3) != CBS_SIMPLE && r.bottom - r.top > comboFieldHeight)
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, comboFieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowScrollBar(hwnd, SB_VERT, FALSE);  // the list's, not the field's
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT onSetText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return r;
}

void listChanged(const ComboBox& c)
{
    if (c.list) InvalidateRect(c.list, nullptr, TRUE);
}

// CB_ADDSTRING and CB_INSERTSTRING.
LRESULT addString(HWND hwnd, ComboBox& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int count = countOf(c);
    const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    int at = count;
    if (message == CB_INSERTSTRING) {
        // An index outside 0 to count, -1 included, leaves `at` at the end, so the text is
        // appended. CB_INSERTSTRING ignores CBS_SORT.
        if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) <= count) at = static_cast<int>(wParam);
    } else if (controlStyleOf(hwnd) & CBS_SORT) {
        // Goes past equal texts too, so a new item lands after its equals: adding "b" to "a", "B",
        // "c" puts it at index 2.
        at = 0;
        while (at < count && comboCompare(c.items[static_cast<std::size_t>(at)].first, text) <= 0) ++at;
    }
    c.items.insert(c.items.begin() + at, {text, 0});
    // Keeps the selection on the same item: with item 2 selected, an insertion at 1 makes it 3. A
    // selection of -1 stays, since `at` is not negative.
    if (c.selected >= at) ++c.selected;
    if (c.hot >= at) ++c.hot;
    listChanged(c);
    return at;
}

LRESULT deleteString(ComboBox& c, WPARAM wParam)
{
    if (!validIndex(c, wParam)) return CB_ERR;
    const int at = static_cast<int>(wParam);
    c.items.erase(c.items.begin() + at);
    // Deleting the selected item leaves nothing selected, but the text in the field is not touched
    // here.
    if (c.selected == at) c.selected = -1;
    else if (c.selected > at) --c.selected;
    if (c.hot == at) c.hot = -1;
    else if (c.hot > at) --c.hot;
    // When the last item goes, countOf(c) - 1 is -1, and the outer max brings `top` back to 0.
    c.top = std::max(0, std::min(c.top, countOf(c) - 1));
    listChanged(c);
    return countOf(c);
}

LRESULT resetContent(ComboBox& c)
{
    // The items' text and data go together; memory that a data value may point to remains the
    // caller's concern.
    c.items.clear();
    c.selected = -1;
    c.hot = -1;
    c.top = 0;
    listChanged(c);
    return CB_OKAY;
}

LRESULT setCurSel(HWND hwnd, ComboBox& c, WPARAM wParam)
{
    // An index of -1 is the way to clear the selection: it empties the field, yet the result is
    // still CB_ERR.
    if (!validIndex(c, wParam)) {
        c.selected = -1;
        SetWindowText(hwnd, "");
        return CB_ERR;
    }
    c.selected = static_cast<int>(wParam);
    c.hot = c.selected;
    // The parent gets no CBN_SELCHANGE from here; that is sent by choose, for the user's own
    // moves.
    SetWindowText(hwnd, c.items[wParam].first.c_str());
    listChanged(c);
    return c.selected;
}

LRESULT getTextLength(const ComboBox& c, WPARAM wParam)
{
    return validIndex(c, wParam) ? static_cast<LRESULT>(c.items[wParam].first.size()) : CB_ERR;
}

LRESULT getText(const ComboBox& c, WPARAM wParam, LPARAM lParam)
{
    if (!validIndex(c, wParam)) return CB_ERR;
    // The caller's buffer must hold the text and its terminator, one byte more than
    // CB_GETLBTEXTLEN returns. With a null buffer only the length comes back.
    if (lParam) std::strcpy(reinterpret_cast<char*>(lParam), c.items[wParam].first.c_str());
    return static_cast<LRESULT>(c.items[wParam].first.size());
}

LRESULT getItemData(const ComboBox& c, WPARAM wParam)
{
    return validIndex(c, wParam) ? c.items[wParam].second : CB_ERR;
}

LRESULT setItemData(ComboBox& c, WPARAM wParam, LPARAM lParam)
{
    if (!validIndex(c, wParam)) return CB_ERR;
    c.items[wParam].second = lParam;
    return CB_OKAY;
}

// From the item after `wParam` (-1: the first), wrapping; case-insensitive.
LRESULT findStringExact(const ComboBox& c, WPARAM wParam, LPARAM lParam)
{
    const int count = countOf(c);
    const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    // With four items and `wParam` 2 the order is 3, 0, 1, 2, so the starting item is tried last.
    // After the last item `start` equals the count, and the remainder below wraps it to 0.
    const int start = validIndex(c, wParam) ? static_cast<int>(wParam) + 1 : 0;
    for (int k = 0; k < count; ++k) {
        const int i = (start + k) % count;
        if (comboCompare(c.items[static_cast<std::size_t>(i)].first, text) == 0) return i;
    }
    return CB_ERR;
}

// ---- the dropped list ----

int visibleRows(const ComboBox& c)
{
    // The 2 stands for the list's borders. A dropHeight of 100 and rows of 16 give 98 / 16 = 6
    // rows; then 10 items show 6 rows, 3 items show 3, and an empty list still has one.
    const int byTemplate = std::max(1, (c.dropHeight - 2) / std::max(1, itemHeightOf(c)));
    return std::max(1, std::min({countOf(c), byTemplate, maxListRows}));
}

// The list's first visible item keeps `index` in view.
void scrollTo(ComboBox& c, int index)
{
    const int rows = visibleRows(c);
    if (index < 0) return;
    if (index < c.top) c.top = index;
    // With 5 rows and `top` 0, index 7 moves `top` to 3, so that rows 3 to 7 show and 7 is the
    // last of them.
    if (index >= c.top + rows) c.top = index - rows + 1;
    // Leaves no blank rows at the end when there are enough items; when there are not, the outer
    // max keeps `top` at 0.
    c.top = std::max(0, std::min(c.top, countOf(c) - rows));
}

void updateListBar(const ComboBox& c)
{
    if (!c.list) return;
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range ends at the last index, not at the count. With a page of 6 and 10 items the bar
    // then stops at 9 - 6 + 1 = 4, the same limit the other code puts on `top`.
    si.nMax = std::max(countOf(c) - 1, 0);
    si.nPage = static_cast<UINT>(visibleRows(c));
    si.nPos = c.top;
    SetScrollInfo(c.list, SB_VERT, &si, TRUE);
}

// Returns null when the list class is not registered or the window cannot be made; dropDown then
// leaves the combo box closed.
HWND makeList(HWND hwnd)
{
    WNDCLASSEX cls;
    if (!GetClassInfoEx(nullptr, kListClass, &cls)) return nullptr;
    // `hwnd` becomes the owner, which is how comboOfList finds the way back. The 10 by 10 size is
    // provisional, since dropDown places the list each time.
    const HWND list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kListClass, "", WS_POPUP | WS_BORDER, 0, 0, 10,
                                     10, hwnd, nullptr, nullptr, nullptr);
    if (!list) return nullptr;
    // On a display: above every other window, taking neither the focus nor
    // a window manager's frame (the combo box keeps the keyboard). Offscreen
    // nothing stacks, and such a window only warns that it cannot be raised.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        if (QWidget* widget = widgetOf(list)) widget->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    return list;
}

// Where the list drops: under the field, or above it when the work area
// has no room below.
RECT listRect(HWND hwnd, const ComboBox& c)
{
    RECT field;
    GetWindowRect(hwnd, &field);
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int height = visibleRows(c) * itemHeightOf(c) + 2;
    RECT r{field.left, field.bottom, field.right, field.bottom + height};
    // For a field from 700 to 721, a list 98 high and a work area ending at 768, the lower edge
    // would be 819, so the list goes from 602 to 700. If it does not fit above either, it stays
    // below.
    if (r.bottom > work.bottom && field.top - height >= work.top) r = RECT{field.left, field.top - height, field.right, field.top};
    return r;
}

void dropDown(HWND hwnd)
{
    ComboBox* c = comboOf(hwnd);
    if (!c || c->dropped) return;
    // The focus comes first, because losing it closes the list.
    if (GetFocus() != hwnd) SetFocus(hwnd);
    // Sent before the list is measured, so a parent that fills the items only now gets a list of
    // the right height.
    notifyParent(hwnd, CBN_DROPDOWN);
    c = comboOf(hwnd);  // the parent may have changed the items, or more
    if (!c || c->dropped || !IsWindow(hwnd)) return;
    if (!c->list) c->list = makeList(hwnd);
    if (!c->list) return;
    // Set before the list is shown and takes the capture, so that messages arriving from those
    // steps find the state already open.
    c->dropped = true;
    c->hot = c->selected;
    scrollTo(*c, c->hot);
    const RECT r = listRect(hwnd, *c);
    const HWND list = c->list;
    SetWindowPos(list, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    updateListBar(*c);
    InvalidateRect(list, nullptr, TRUE);
    // Shown without activation: the keyboard stays with the combo box.
    ShowWindow(list, SW_SHOWNA);
    // While the list has the mouse, clicks outside it reach listProc too, which is how they close
    // it.
    SetCapture(list);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Closes the list: CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP.
void rollUp(HWND hwnd, bool ok)
{
    ComboBox* c = comboOf(hwnd);
    if (!c || !c->dropped) return;
    // Cleared before the capture is released, since the release sends WM_CAPTURECHANGED to the
    // list; with `dropped` still set, that would call rollUp a second time.
    c->dropped = false;
    const HWND list = c->list;
    if (GetCapture() == list) ReleaseCapture();
    ShowWindow(list, SW_HIDE);
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyParent(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // The handler of the first notification may have destroyed the control.
    if (IsWindow(hwnd)) notifyParent(hwnd, CBN_CLOSEUP);
}

// The selection moved to `index` (by the keyboard, the wheel or a click):
// the field shows it and the parent hears CBN_SELCHANGE (always, for a
// click; when it changed, for the others).
void choose(HWND hwnd, int index, bool always)
{
    ComboBox* c = comboOf(hwnd);
    if (!c || !validIndex(*c, static_cast<WPARAM>(index))) return;
    // Must be worked out before `selected` is overwritten on the next line.
    const bool changed = index != c->selected;
    c->selected = index;
    c->hot = index;
    if (c->dropped) {
        scrollTo(*c, index);
        updateListBar(*c);
    }
    // The field is updated before the notification, so a parent that reads the text in
    // CBN_SELCHANGE gets the new one.
    SetWindowText(hwnd, c->items[static_cast<std::size_t>(index)].first.c_str());
    listChanged(*c);
    if (changed || always) notifyParent(hwnd, CBN_SELCHANGE);
}

// The item `key` leads to from `from` (-1: none yet); -2 for a key that
// does not move.
int keyTarget(const ComboBox& c, WPARAM key, int from)
{
    const int count = countOf(c), rows = visibleRows(c);
    if (count == 0) return -2;
    switch (static_cast<int>(key)) {
        case VK_UP:
        // With nothing selected `from` is -1, and the max turns -2 into 0: the first press of Up
        // or of Down selects the first item.
        case VK_LEFT: return std::max(0, from - 1);
        case VK_DOWN:
        case VK_RIGHT: return std::min(count - 1, from + 1);
        case VK_HOME: return 0;
        case VK_END: return count - 1;
        // A page keeps one row in common with the one before: with 6 rows, Page Up from 10 goes to
        // 5, and Page Down from 0 goes to 5.
        case VK_PRIOR: return std::max(0, from - rows + 1);
        case VK_NEXT: return std::min(count - 1, std::max(from, 0) + rows - 1);
        default: return -2;
    }
}

LRESULT onKeyDown(HWND hwnd, WPARAM wParam)
{
    ComboBox* c = comboOf(hwnd);
    if (!c) return 0;
    if (wParam == static_cast<WPARAM>(VK_F1 + 3)) {  // F4 opens and closes the list
        if (c->dropped) rollUp(hwnd, true);
        else dropDown(hwnd);
        return 0;
    }
    // Return accepts and Escape cancels, but only while the list is open; with a closed list
    // keyTarget answers -2 for both and nothing happens.
    if (c->dropped && (wParam == static_cast<WPARAM>(VK_RETURN) || wParam == static_cast<WPARAM>(VK_ESCAPE))) {
        rollUp(hwnd, wParam == static_cast<WPARAM>(VK_RETURN));
        return 0;
    }
    // An open list moves on from its highlight, which the mouse may have taken away from the
    // selection.
    const int to = keyTarget(*c, wParam, c->dropped ? c->hot : c->selected);
    if (to >= 0) choose(hwnd, to, false);
    return 0;
}

// Alt+Down and Alt+Up open and close the list.
LRESULT onSysKeyDown(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam == static_cast<WPARAM>(VK_DOWN) || wParam == static_cast<WPARAM>(VK_UP)) {
        ComboBox* c = comboOf(hwnd);
        if (c && c->dropped) rollUp(hwnd, true);
        else if (c) dropDown(hwnd);
        // Both keys are consumed here, so the default procedure does not treat them as a menu key.
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Typing: into the field of an editable combo box (a backspace takes the
// last character off); in a list, the next item that starts with the letter.
LRESULT onChar(HWND hwnd, WPARAM wParam)
{
    if (isDropDownList(hwnd)) {
        ComboBox* c = comboOf(hwnd);
        // Control characters such as Return also arrive as WM_CHAR and must not start a search.
        if (!c || wParam < 32 || wParam >= 256 || c->items.empty()) return 0;
        const int letter = std::tolower(static_cast<int>(wParam));
        const int count = countOf(*c), from = c->dropped ? c->hot : c->selected;
        for (int k = 1; k <= count; ++k) {
            // Starts after the current item and comes to it last: with four items and `from` 2 the
            // order is 3, 0, 1, 2. With nothing selected, k = 1 gives (-1 + 1 + 4) % 4 = 0.
            // Pressing a letter again thus steps through the items that begin with it.
            const int i = ((from < 0 ? -1 : from) + k + count) % count;
            const std::string& text = c->items[static_cast<std::size_t>(i)].first;
            if (!text.empty() && std::tolower(static_cast<unsigned char>(text[0])) == letter) {
                choose(hwnd, i, false);
                break;
            }
        }
        return 0;
    }
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    std::string s = text;
    if (wParam == 8) {
        if (!s.empty()) s.pop_back();
    } else if (wParam >= 32 && wParam < 256) {
        s += static_cast<char>(wParam);
    } else {
        return 0;
    }
    SetWindowText(hwnd, s.c_str());
    // Follows the change of text, so the parent already reads the edited field.
    notifyParent(hwnd, CBN_EDITCHANGE);
    return 0;
}

// A click on the field opens the list (a click on the field of an open
// list reaches the list, which has the mouse, and closes it).
LRESULT onLButtonDown(HWND hwnd)
{
    SetFocus(hwnd);
    // A handler may have sent the focus elsewhere during SetFocus; then the list stays closed.
    if (GetFocus() == hwnd) dropDown(hwnd);
    return 0;
}

// The wheel scrolls an open list, and moves the selection of a closed one.
LRESULT onMouseWheel(HWND hwnd, WPARAM wParam)
{
    ComboBox* c = comboOf(hwnd);
    if (!c) return 0;
    // The high word is signed, and one notch is 120: a value of 240 gives 2 and -120 gives -1.
    // Anything short of a full notch, such as 60, gives 0 and is ignored.
    const int notches = static_cast<short>(HIWORD(wParam)) / 120;
    if (notches == 0) return 0;
    if (c->dropped) {
        // Three rows for each notch; turning the wheel up is positive and lowers `top`, so from 5
        // one notch leads to 2. The highlight does not move.
        c->top = std::max(0, std::min(c->top - 3 * notches, countOf(*c) - visibleRows(*c)));
        updateListBar(*c);
        listChanged(*c);
        return 0;
    }
    // A closed list moves by one item for each message, however many notches it carries.
    const int to = keyTarget(*c, static_cast<WPARAM>(notches > 0 ? VK_UP : VK_DOWN), c->selected);
    if (to >= 0) choose(hwnd, to, false);
    return 0;
}

LRESULT getDlgCode(HWND hwnd, LPARAM lParam)
{
    LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
    // An open list takes Return and Escape from the dialog.
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    const ComboBox* c = comboOf(hwnd);
    // The dialog passes the message it is asking about in lParam, or null for a general question.
    // With a closed list the two keys stay with the dialog and reach its default and cancel
    // buttons.
    if (c && c->dropped && msg && msg->message == WM_KEYDOWN &&
        (msg->wParam == static_cast<WPARAM>(VK_RETURN) || msg->wParam == static_cast<WPARAM>(VK_ESCAPE)))
        code |= DLGC_WANTALLKEYS;
    return code;
}

// The list window goes before the control.
void destroyList(HWND hwnd)
{
    ComboBox* c = comboOf(hwnd);
    if (!c || !c->list) return;
    const HWND list = c->list;
    // Forgotten before it is destroyed: listProc then sees that c->list differs and leaves the
    // last messages to the default procedure, and the capture change no longer calls rollUp.
    c->list = nullptr;
    c->dropped = false;
    DestroyWindow(list);
}

}  // namespace combo

// ---- the list window's procedure: it has the mouse while it is open ----

HWND comboOfList(HWND list)
{
    return GetWindow(list, GW_OWNER);
}

int listItemAt(const ComboBox& c, POINT client)
{
    // With `top` 3 and rows of 16, y = 40 lies in row 2 and gives item 5. The test for a negative
    // y matters because -5 / 16 is 0 in C++, which would pass for the first row.
    const int i = c.top + client.y / std::max(1, itemHeightOf(c));
    return client.y >= 0 && i < combo::countOf(c) ? i : -1;
}

LRESULT paintList(HWND list, const ComboBox& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    RECT r;
    GetClientRect(list, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, c.font ? c.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    const int h = itemHeightOf(c);
    // Begins at the first visible item and stops once a row starts below the window; a row that is
    // partly visible is still drawn.
    for (int i = c.top; i < combo::countOf(c); ++i) {
        RECT item{0, (i - c.top) * h, r.right, (i - c.top + 1) * h};
        if (item.top >= r.bottom) break;
        const bool hot = i == c.hot;
        if (hot) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        item.left += 3;
        const std::string& text = c.items[static_cast<std::size_t>(i)].first;
        // The length is passed along, so the text is drawn whole without a search for its end.
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &item,
                 DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    EndPaint(list, &ps);
    return 0;
}

LRESULT listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND owner = comboOfList(list);
    ComboBox* c = owner ? comboOf(owner) : nullptr;
    // Messages may arrive before dropDown has stored the handle and after destroyList has cleared
    // it; both cases go to the default procedure.
    if (!c || c->list != list) return DefWindowProc(list, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: return paintList(list, *c);
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEMOVE: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT client;
            GetClientRect(list, &client);
            // The capture brings in moves from outside the list too. They give -1 and leave the
            // highlight where it was.
            const int i = PtInRect(&client, pt) ? listItemAt(*c, pt) : -1;
            if (i >= 0 && i != c->hot) {
                c->hot = i;
                InvalidateRect(list, nullptr, TRUE);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT client;
            GetClientRect(list, &client);
            if (PtInRect(&client, pt)) {
                const int i = listItemAt(*c, pt);
                // A press only highlights; the choice is made on release, so the mouse can still
                // be dragged to another item.
                if (i >= 0) c->hot = i;
                InvalidateRect(list, nullptr, TRUE);
                return 0;
            }
            POINT screen = pt;
            ClientToScreen(list, &screen);
            RECT frame;
            GetWindowRect(list, &frame);
            if (PtInRect(&frame, screen)) {  // the list's scroll bar
                // With the capture, a press on the scroll bar arrives as a client message with a
                // point outside the client area. The hit test finds the part of the frame, and the
                // press is passed on as the non-client message the bar expects.
                const LRESULT hit = SendMessage(list, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
                SendMessage(list, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
                return 0;
            }
            // Anywhere else (the field too) the list closes unchanged.
            combo::rollUp(owner, false);
            return 0;
        }
        case WM_LBUTTONUP: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT client;
            GetClientRect(list, &client);
            const int i = PtInRect(&client, pt) ? listItemAt(*c, pt) : -1;
            if (i < 0) return 0;  // the release of the click that opened it, or beside the items
            combo::rollUp(owner, true);
            // The list closes first, so the parent hears CBN_SELENDOK, CBN_CLOSEUP and then
            // CBN_SELCHANGE. The `true` reports a click on the item already selected as well.
            // choose does its own lookup, since `c` may be gone after rollUp.
            combo::choose(owner, i, true);
            return 0;
        }
        case WM_VSCROLL: {
            // The same row count serves as the page size and as the limit for `top`: with 10 items
            // and 6 rows, paging down from 0 would give 6 and is held at 4.
            const int rows = combo::visibleRows(*c);
            switch (LOWORD(wParam)) {
                case SB_LINEUP: c->top -= 1; break;
                case SB_LINEDOWN: c->top += 1; break;
                case SB_PAGEUP: c->top -= rows; break;
                case SB_PAGEDOWN: c->top += rows; break;
                default: return 0;
            }
            c->top = std::max(0, std::min(c->top, combo::countOf(*c) - rows));
            combo::updateListBar(*c);
            InvalidateRect(list, nullptr, TRUE);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Another window took the mouse: the list closes.
            if (c->dropped && reinterpret_cast<HWND>(lParam) != list) combo::rollUp(owner, false);
            return 0;
        default: return DefWindowProc(list, message, wParam, lParam);
    }
}

void registerListClass()
{
    WNDCLASSEX cls;
    // The class is shared by all combo boxes, so calls after the first find it and return.
    if (GetClassInfoEx(nullptr, kListClass, &cls)) return;
    WNDCLASSEX wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = &listProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kListClass;
    RegisterClassEx(&wc);
}

}  // namespace

LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ComboBox* found = nullptr;
    // Done at the first message, so the list class exists well before makeList looks for it.
    if (message == WM_NCCREATE) registerListClass();
    if (controlStateFor(comboBoxes(), hwnd, message, &found) || !found)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ComboBox& c = *found;
    switch (message) {
        case WM_CREATE: return combo::onCreate(hwnd, c, message, wParam, lParam);
        case WM_DESTROY:
            combo::destroyList(hwnd);
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_PAINT: paintComboBox(hwnd, c); return 0;
        // paintComboBox fills the whole field itself, so no separate erasing is needed.
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT: c.font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
        case WM_GETDLGCODE: return combo::getDlgCode(hwnd, lParam);
        case WM_SETTEXT: return combo::onSetText(hwnd, message, wParam, lParam);
        case CB_ADDSTRING:
        case CB_INSERTSTRING: return combo::addString(hwnd, c, message, wParam, lParam);
        case CB_DELETESTRING: return combo::deleteString(c, wParam);
        case CB_RESETCONTENT: return combo::resetContent(c);
        case CB_GETCOUNT: return combo::countOf(c);
        case CB_GETCURSEL: return c.selected;
        case CB_SETCURSEL: return combo::setCurSel(hwnd, c, wParam);
        case CB_GETLBTEXTLEN: return combo::getTextLength(c, wParam);
        case CB_GETLBTEXT: return combo::getText(c, wParam, lParam);
        case CB_GETITEMDATA: return combo::getItemData(c, wParam);
        case CB_SETITEMDATA: return combo::setItemData(c, wParam, lParam);
        case CB_FINDSTRINGEXACT: return combo::findStringExact(c, wParam, lParam);
        case CB_GETDROPPEDSTATE: return c.dropped ? 1 : 0;
        // Closing by message counts as a cancel: the parent gets CBN_SELENDCANCEL and the
        // selection stays. Both calls do nothing when the list is already in the state asked for.
        case CB_SHOWDROPDOWN:
            if (wParam) combo::dropDown(hwnd);
            else combo::rollUp(hwnd, false);
            return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return combo::onLButtonDown(hwnd);
        case WM_KEYDOWN: return combo::onKeyDown(hwnd, wParam);
        case WM_SYSKEYDOWN: return combo::onSysKeyDown(hwnd, message, wParam, lParam);
        case WM_CHAR: return combo::onChar(hwnd, wParam);
        case WM_MOUSEWHEEL: return combo::onMouseWheel(hwnd, wParam);
        case WM_SETFOCUS:
            // The highlight of the field depends on the focus, so gaining or losing it needs a
            // repaint.
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_KILLFOCUS:
            // The focus went elsewhere: an open list closes unchanged.
            combo::rollUp(hwnd, false);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_ENABLE:
            // A disabled control must not keep an open list that holds the mouse.
            if (!wParam) combo::rollUp(hwnd, false);
            return DefWindowProc(hwnd, message, wParam, lParam);
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc
