// The tree control ("SysTreeView32") of the stand-in.

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/mfc/CommCtrl.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/MfcQt.h"

namespace win {
// Implements a tree control as a window class: treeProc finds the Tree of the window and passes
// each message to a helper that works on the items, the caret, the scroll position or the label
// editor. Items are heap nodes owned by the tree, and their addresses serve as the HTREEITEM
// handles. The rows on screen are not stored but rebuilt from the expanded flags, and painting,
// hit testing and scrolling share that list. The parent window hears of selection, expansion and
// label edits through WM_NOTIFY, and its handlers run before the helper goes on.
struct TreeItemData {
    std::string text;
    int image = 0, selectedImage = 0;
    // TVIS_ bits; the bits under TVIS_STATEIMAGEMASK hold a state image index, which is also the
    // check box value.
    UINT state = 0;
    LPARAM lParam = 0;
    // Top-level items point to Tree::root, whose own parent is null. Loops that test p->parent
    // therefore stop before the root.
    TreeItemData* parent = nullptr;
    // Owning pointers in display order, freed by forget.
    std::vector<TreeItemData*> children;
};
}  // namespace win

namespace mfc {
namespace detail {

using namespace win;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

constexpr int kIndent = 19, kIcon = 16;

// State of one control. Top-level items keep the address of the embedded root, so a Tree must not
// be copied or moved once it has items; the nodes of a std::map keep their place.
struct Tree {
    TreeItemData root;
    // Every live handle, without the root. alive looks handles up here, so a stale one is refused
    // without being dereferenced.
    std::set<HTREEITEM> items;
    // The selected item or null. selectCaret keeps its TVIS_SELECTED bit in step with this
    // pointer.
    HTREEITEM caret = nullptr;
    int top = 0;  // index of the first visible row
    HIMAGELIST normal = nullptr, stateImages = nullptr;
    // -1 stands for the system window colour, which is looked up at each paint.
    COLORREF background = static_cast<COLORREF>(-1);
    HFONT font = nullptr;
    // The parent's last answer to WM_NOTIFYFORMAT; picks the notification codes and the form of
    // the label text.
    bool unicode = false;
    // Non-null while a label is being edited; a second edit is refused until it is cleared.
    HWND edit = nullptr;
    HTREEITEM editing = nullptr;
    // The editor's former window procedure. It outlives the edit, because messages sent while the
    // editor is destroyed still pass through editSubclass.
    WNDPROC editProc = nullptr;
};

std::map<HWND, Tree>& trees()
{
    // Allocated once and not destroyed, so it stays valid for windows that go away while the
    // process ends.
    static auto* m = new std::map<HWND, Tree>;
    return *m;
}

Tree* treeOf(HWND hwnd)
{
    // The lock covers the lookup only; the caller uses the returned Tree after it is released.
    Lock lock(guiMutex());
    const auto it = trees().find(hwnd);
    return it == trees().end() ? nullptr : &it->second;
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// Compares the handle by value, so null, TVI_ROOT and deleted items can be passed.
bool alive(const Tree& t, HTREEITEM item) { return item && t.items.count(item) != 0; }

int itemHeight(HWND hwnd, const Tree& t)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, t.font ? t.font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE s{0, 0};
    GetTextExtentPoint32(dc, "Ag", 2, &s);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // At least the height of an icon, so callers may divide by it. Text 20 high gives 22, text 13
    // high gives 16.
    return std::max(kIcon, static_cast<int>(s.cy) + 2);
}

// Top-level items have depth 0 and their children 1, as the root is not counted. The item must be
// live.
int depthOf(HTREEITEM item)
{
    int d = 0;
    for (HTREEITEM p = item->parent; p && p->parent; p = p->parent) ++d;
    return d;
}

// The rows shown: every item whose ancestors are all expanded.
void collect(const TreeItemData& parent, std::vector<HTREEITEM>& out)
{
    for (HTREEITEM c : parent.children) {
        out.push_back(c);
        // An item comes before its children, and a collapsed one hides its whole subtree, even
        // descendants that are flagged as expanded.
        if (c->state & TVIS_EXPANDED) collect(*c, out);
    }
}

std::vector<HTREEITEM> rows(const Tree& t)
{
    std::vector<HTREEITEM> out;
    collect(t.root, out);
    return out;
}

// -1 for an item that is hidden under a collapsed one or unknown. Only pointers are compared, so a
// stale handle does no harm here.
int rowOf(const Tree& t, HTREEITEM item)
{
    const auto r = rows(t);
    const auto it = std::find(r.begin(), r.end(), item);
    return it == r.end() ? -1 : static_cast<int>(it - r.begin());
}

int visibleCount(HWND hwnd, const Tree& t)
{
    RECT c;
    GetClientRect(hwnd, &c);
    // Counts whole rows only: a client height of 100 with rows of 16 gives 6.
    return std::max(0, static_cast<int>(c.bottom) / itemHeight(hwnd, t));
}

// Left edges of the state icon, the image and the label of an item's row.
struct Layout {
    int indent, stateX, imageX, labelX;
};

Layout layoutOf(HWND hwnd, const Tree& t, HTREEITEM item)
{
    Layout l;
    // TVS_LINESATROOT adds one column for the lines and buttons of top-level items. A depth of 1
    // then gives 2 * 19 = 38.
    l.indent = (depthOf(item) + ((styleOf(hwnd) & TVS_LINESATROOT) ? 1 : 0)) * kIndent;
    int x = l.indent;
    l.stateX = x;
    // Columns that are not in use take no width. With an indent of 38, check boxes and no image
    // list, stateX is 38 and both imageX and labelX are 54.
    if (t.stateImages || (styleOf(hwnd) & TVS_CHECKBOXES)) x += kIcon;
    l.imageX = x;
    if (t.normal) x += kIcon;
    l.labelX = x;
    return l;
}

int labelWidth(HWND hwnd, const Tree& t, HTREEITEM item)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, t.font ? t.font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE s{0, 0};
    GetTextExtentPoint32(dc, item->text.c_str(), static_cast<int>(item->text.size()), &s);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // The extra four pixels leave two on either side, as paintTree starts the text two pixels in.
    return static_cast<int>(s.cx) + 4;
}

void updateScrollBar(HWND hwnd, Tree& t)
{
    const int total = static_cast<int>(rows(t).size());
    const int page = visibleCount(hwnd, t);
    // Callers may leave top out of range, or rows may have gone since it was set. With 10 rows and
    // a page of 4, top is held to 0 through 6.
    t.top = std::clamp(t.top, 0, std::max(0, total - page));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // When all rows fit, the range is emptied and the bar hidden. Otherwise 10 rows with a page of
    // 4 give nMax 9 and nPage 4.
    si.nMax = total > page ? total - 1 : 0;
    si.nPage = total > page ? static_cast<UINT>(page) : 0;
    si.nPos = t.top;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    ShowScrollBar(hwnd, SB_VERT, total > page);
}

// To be called after a change to the set of rows: it corrects top before the repaint uses it.
void changed(HWND hwnd, Tree& t)
{
    updateScrollBar(hwnd, t);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void fillItem(HTREEITEM item, TVITEM* out)
{
    // A stateMask of zero returns all state bits.
    if (out->mask & TVIF_STATE) out->state = item->state & (out->stateMask ? out->stateMask : ~0u);
    if (out->mask & TVIF_IMAGE) out->iImage = item->image;
    if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = item->selectedImage;
    if (out->mask & TVIF_PARAM) out->lParam = item->lParam;
    if (out->mask & TVIF_CHILDREN) out->cChildren = item->children.empty() ? 0 : 1;
    if ((out->mask & TVIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        // Longer text is cut to cchTextMax - 1 bytes, which leaves room for the terminator.
        const std::size_t n = std::min(item->text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, item->text.data(), n);
        out->pszText[n] = '\0';
    }
}

void storeItem(HTREEITEM item, const TVITEM& in)
{
    // Only the bits in stateMask change, so a mask of zero leaves the state as it is, unlike in
    // fillItem.
    if (in.mask & TVIF_STATE) item->state = (item->state & ~in.stateMask) | (in.state & in.stateMask);
    if (in.mask & TVIF_IMAGE) item->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE) item->selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_PARAM) item->lParam = in.lParam;
    if ((in.mask & TVIF_TEXT) && in.pszText) item->text = in.pszText;
}

// Returns the parent's answer, or 0 without a parent. hdr must be the header at the start of the
// full notification structure, since the parent casts the address back. The handler may call into
// this tree before SendMessage returns.
LRESULT notify(HWND hwnd, Tree& t, NMHDR& hdr, UINT ansiCode, UINT wideCode)
{
    HWND parent = GetParent(hwnd);
    if (!parent) return 0;
    hdr.hwndFrom = hwnd;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    hdr.code = t.unicode ? wideCode : ansiCode;
    return SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

void describe(HTREEITEM item, TVITEM& out)
{
    // The text is left out; the label edit functions add TVIF_TEXT and the pointer themselves. A
    // null item sets just the mask and the handle.
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    out.hItem = item;
    if (item) {
        out.state = item->state;
        out.lParam = item->lParam;
        out.iImage = item->image;
        out.iSelectedImage = item->selectedImage;
    }
}

// Makes item the caret, or clears the selection when it is null. A stale handle fails, and
// choosing the present caret succeeds without a notification.
BOOL selectCaret(HWND hwnd, Tree& t, HTREEITEM item, UINT action)
{
    if (item && !alive(t, item)) return FALSE;
    if (t.caret == item) return TRUE;
    HTREEITEM old = t.caret;
    if (old) old->state &= ~TVIS_SELECTED;
    t.caret = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        // Expands the ancestors so that the selected item has a row; the item's own flag is left
        // alone.
        for (HTREEITEM p = item->parent; p && p->parent; p = p->parent) p->state |= TVIS_EXPANDED;
    }
    NMTREEVIEW nm;
    nm.action = action;
    describe(old, nm.itemOld);
    describe(item, nm.itemNew);
    // Sent after the caret and flags are updated, so a handler that asks for the caret gets the
    // new one.
    notify(hwnd, t, nm.hdr, TVN_SELCHANGEDA, TVN_SELCHANGEDW);
    changed(hwnd, t);
    return TRUE;
}

// Frees the item and its subtree, children first. It does not unlink the item from its parent's
// list; the caller must do that.
void forget(Tree& t, HTREEITEM item)
{
    for (HTREEITEM c : item->children) forget(t, c);
    if (t.caret == item) t.caret = nullptr;
    // The editor window itself stays open; endEdit then finds no live item and drops the text.
    if (t.editing == item) t.editing = nullptr;
    t.items.erase(item);
    delete item;
}

BOOL deleteItem(HWND hwnd, Tree& t, HTREEITEM item)
{
    // Tested before alive, because TVI_ROOT is a marker and not an item in the set. Both forms
    // empty the whole tree.
    if (item == TVI_ROOT || item == nullptr) {
        for (HTREEITEM c : t.root.children) forget(t, c);
        t.root.children.clear();
        t.caret = nullptr;
        changed(hwnd, t);
        return TRUE;
    }
    if (!alive(t, item)) return FALSE;
    // A top-level item has the root as parent, so this needs no special case. The item leaves the
    // list before forget frees it.
    auto& siblings = item->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
    forget(t, item);
    changed(hwnd, t);
    return TRUE;
}

HTREEITEM insertItem(HWND hwnd, Tree& t, const TVINSERTSTRUCT& in)
{
    TreeItemData* parent = (in.hParent == nullptr || in.hParent == TVI_ROOT) ? &t.root : in.hParent;
    // A stale parent is refused before anything is allocated.
    if (parent != &t.root && !alive(t, parent)) return nullptr;
    auto* item = new TreeItemData;
    storeItem(item, in.item);
    // The selected flag belongs to selectCaret, so one passed in by the caller is dropped.
    item->state &= ~TVIS_SELECTED;
    item->parent = parent;
    auto& c = parent->children;
    auto at = c.end();
    if (in.hInsertAfter == TVI_FIRST) {
        at = c.begin();
    } else if (in.hInsertAfter == TVI_SORT) {
        // Goes before the first sibling with a greater text, compared byte by byte: "b" lands
        // between "a" and "c". Equal texts keep their order of insertion.
        at = std::find_if(c.begin(), c.end(), [&](HTREEITEM o) { return o->text > item->text; });
    } else if (in.hInsertAfter && in.hInsertAfter != TVI_LAST) {
        const auto after = std::find(c.begin(), c.end(), in.hInsertAfter);
        // When hInsertAfter is not a child of this parent, at still points to the end and the item
        // is appended.
        if (after != c.end()) at = after + 1;
    }
    c.insert(at, item);
    t.items.insert(item);
    changed(hwnd, t);
    return item;
}

HTREEITEM nextItem(HWND hwnd, Tree& t, UINT code, HTREEITEM item)
{
    const auto sibling = [&](int step) -> HTREEITEM {
        if (!alive(t, item)) return nullptr;
        const auto& c = item->parent->children;
        // Position plus step: the first child with step -1 gives -1, and the last with step 1
        // gives the size; both yield null.
        const auto i = std::find(c.begin(), c.end(), item) - c.begin() + step;
        return i >= 0 && i < static_cast<long>(c.size()) ? c[static_cast<std::size_t>(i)] : nullptr;
    };
    switch (code) {
        case TVGN_ROOT: return t.root.children.empty() ? nullptr : t.root.children.front();
        case TVGN_NEXT: return sibling(1);
        case TVGN_PREVIOUS: return sibling(-1);
        // The root is not handed out, so a top-level item has no parent for the caller.
        case TVGN_PARENT: return alive(t, item) && item->parent != &t.root ? item->parent : nullptr;
        case TVGN_CHILD: {
            // Null and TVI_ROOT both ask for the first top-level item; a stale handle gives null.
            const TreeItemData* p = item == nullptr || item == TVI_ROOT ? &t.root : (alive(t, item) ? item : nullptr);
            return p && !p->children.empty() ? p->children.front() : nullptr;
        }
        case TVGN_CARET: return t.caret;
        case TVGN_FIRSTVISIBLE: {
            const auto r = rows(t);
            return t.top < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(t.top)] : nullptr;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            const auto r = rows(t);
            const int i = rowOf(t, item);
            // An item without a row, such as one under a collapsed ancestor, has no visible
            // neighbour.
            if (i < 0) return nullptr;
            const int j = i + (code == TVGN_NEXTVISIBLE ? 1 : -1);
            if (j < 0 || j >= static_cast<int>(r.size())) return nullptr;
            (void)hwnd;
            return r[static_cast<std::size_t>(j)];
        }
        default: return nullptr;
    }
}

BOOL expand(HWND hwnd, Tree& t, UINT code, HTREEITEM item)
{
    if (!alive(t, item)) return FALSE;
    const UINT was = item->state;
    // Only the low two bits select the action; other flags in code are ignored.
    switch (code & 0x3) {
        case TVE_EXPAND: item->state |= TVIS_EXPANDED; break;
        case TVE_COLLAPSE: item->state &= ~TVIS_EXPANDED; break;
        case TVE_TOGGLE: item->state ^= TVIS_EXPANDED; break;
        default: return FALSE;
    }
    // An item already in the wanted state counts as success, without a notification.
    if (was == item->state) return TRUE;
    if (!(item->state & TVIS_EXPANDED) && t.caret) {
        // A hidden selection moves up to the collapsed item.
        for (HTREEITEM p = t.caret->parent; p; p = p->parent)
            if (p == item) {
                // selectCaret expands only the ancestors of item, so the collapse just made
                // stands. The loop must end here, as the caret has moved.
                selectCaret(hwnd, t, item, TVC_UNKNOWN);
                break;
            }
    }
    NMTREEVIEW nm;
    nm.action = code & 0x3;
    describe(item, nm.itemNew);
    // Sent after the flag has changed, and before the scroll bar is brought up to date.
    notify(hwnd, t, nm.hdr, TVN_ITEMEXPANDEDA, TVN_ITEMEXPANDEDW);
    changed(hwnd, t);
    return TRUE;
}

BOOL itemRect(HWND hwnd, Tree& t, HTREEITEM item, bool labelOnly, RECT* out)
{
    const int row = rowOf(t, item);
    if (row < 0 || !out) return FALSE;
    RECT c;
    GetClientRect(hwnd, &c);
    const int h = itemHeight(hwnd, t);
    // May lie outside the client area: row 2 with top 5 and a height of 16 gives -48. That still
    // counts as success, as the item has a row.
    const int y = (row - t.top) * h;
    if (!labelOnly) {
        *out = RECT{0, y, c.right, y + h};
        return TRUE;
    }
    const Layout l = layoutOf(hwnd, t, item);
    *out = RECT{l.labelX, y, l.labelX + labelWidth(hwnd, t, item), y + h};
    return TRUE;
}

// Fills info and returns the item under the point, or null. The cases below run from left to right
// across the row, so each needs only its right edge.
HTREEITEM hitTest(HWND hwnd, Tree& t, TVHITTESTINFO* info)
{
    if (!info) return nullptr;
    RECT c;
    GetClientRect(hwnd, &c);
    const POINT p = info->pt;
    info->hItem = nullptr;
    info->flags = 0;
    if (p.y < 0) info->flags |= TVHT_ABOVE;
    if (p.y >= c.bottom) info->flags |= TVHT_BELOW;
    if (p.x < 0) info->flags |= TVHT_TOLEFT;
    if (p.x >= c.right) info->flags |= TVHT_TORIGHT;
    // Outside the client area the flags can combine, such as above and to the left, and no item is
    // reported.
    if (info->flags) return nullptr;
    const auto r = rows(t);
    // With top 3, rows of 16 and y = 40 this gives 3 + 2 = 5.
    const int row = t.top + p.y / itemHeight(hwnd, t);
    if (row >= static_cast<int>(r.size())) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    HTREEITEM item = r[static_cast<std::size_t>(row)];
    const Layout l = layoutOf(hwnd, t, item);
    info->hItem = item;
    if (p.x < l.indent) {
        // The button takes just the last column of the indent: with an indent of 38 that is x from
        // 19 to 37. Points further left belong to the columns of the ancestors.
        const bool button = (styleOf(hwnd) & TVS_HASBUTTONS) && !item->children.empty() && p.x >= l.indent - kIndent &&
                            (item->parent != &t.root || (styleOf(hwnd) & TVS_LINESATROOT));
        info->flags = button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    } else if (p.x < l.imageX) {
        info->flags = TVHT_ONITEMSTATEICON;
    } else if (p.x < l.labelX) {
        info->flags = TVHT_ONITEMICON;
    } else if (p.x < l.labelX + labelWidth(hwnd, t, item)) {
        info->flags = TVHT_ONITEMLABEL;
    } else {
        info->flags = TVHT_ONITEMRIGHT;
    }
    return item;
}

// Into the given context when there is one (a control painting over the
// tree), else between BeginPaint and EndPaint.
void paintTree(HWND hwnd, Tree& t, HDC given)
{
    PAINTSTRUCT ps;
    HDC dc = given ? given : BeginPaint(hwnd, &ps);
    RECT c;
    GetClientRect(hwnd, &c);
    const COLORREF bk = t.background == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_WINDOW) : t.background;
    HBRUSH brush = CreateSolidBrush(bk);
    FillRect(dc, &c, brush);
    DeleteObject(brush);
    HGDIOBJ oldFont = SelectObject(dc, t.font ? t.font : GetStockObject(DEFAULT_GUI_FONT));
    HPEN linePen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_GRAYTEXT));
    HPEN textPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ oldPen = SelectObject(dc, linePen);
    SetBkMode(dc, TRANSPARENT);
    const DWORD style = styleOf(hwnd);
    const int h = itemHeight(hwnd, t);
    const auto r = rows(t);
    // Rows start at top, and a last row that is only partly in view is drawn too.
    for (int row = t.top; row < static_cast<int>(r.size()); ++row) {
        const int y = (row - t.top) * h;
        if (y >= c.bottom) break;
        HTREEITEM item = r[static_cast<std::size_t>(row)];
        const Layout l = layoutOf(hwnd, t, item);
        const int midY = y + h / 2;
        // False for a top-level item without TVS_LINESATROOT: its indent is 0, so there is no
        // column for a line or a button.
        const bool rooted = item->parent != &t.root || (style & TVS_LINESATROOT);
        if ((style & TVS_HASLINES) && rooted) {
            const int lx = l.indent - kIndent / 2 - 1;
            SelectObject(dc, linePen);
            MoveToEx(dc, lx, y, nullptr);
            // The last sibling's line stops at its middle; for the others it runs on to the row
            // below.
            LineTo(dc, lx, item == item->parent->children.back() ? midY : y + h);
            MoveToEx(dc, lx, midY, nullptr);
            LineTo(dc, l.indent, midY);
        }
        if ((style & TVS_HASBUTTONS) && rooted && !item->children.empty()) {
            // Centres the box on the connecting line: an indent of 19 gives bx = 5, and its middle
            // bx + 4 = 9 is the same x as the line.
            const int bx = l.indent - kIndent / 2 - 5;
            SelectObject(dc, textPen);
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
            Rectangle(dc, bx, midY - 4, bx + 9, midY + 5);
            SelectObject(dc, oldBrush);
            MoveToEx(dc, bx + 2, midY, nullptr);
            LineTo(dc, bx + 7, midY);
            // The upright stroke turns the minus into a plus for a collapsed item.
            if (!(item->state & TVIS_EXPANDED)) {
                MoveToEx(dc, bx + 4, midY - 2, nullptr);
                LineTo(dc, bx + 4, midY + 3);
            }
        }
        // The index sits from bit 12 up: 0x2000 gives 2. Zero means no state image, so nothing is
        // drawn for it.
        const int stateImage = static_cast<int>((item->state & TVIS_STATEIMAGEMASK) >> 12);
        if (t.stateImages && stateImage > 0) {
            ImageList_Draw(t.stateImages, stateImage, dc, l.stateX, y + (h - kIcon) / 2, ILD_TRANSPARENT);
        } else if ((style & TVS_CHECKBOXES) && stateImage > 0) {
            // The check box: image 1 unchecked, 2 checked.
            SelectObject(dc, textPen);
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
            Rectangle(dc, l.stateX + 2, midY - 6, l.stateX + 15, midY + 7);
            SelectObject(dc, oldBrush);
            if (stateImage == 2) {
                MoveToEx(dc, l.stateX + 5, midY, nullptr);
                LineTo(dc, l.stateX + 7, midY + 3);
                LineTo(dc, l.stateX + 12, midY - 3);
            }
        }
        if (t.normal) {
            // The caret shows its selected image whether or not the control has the focus.
            const int image = item == t.caret ? item->selectedImage : item->image;
            ImageList_Draw(t.normal, image, dc, l.imageX, y + (h - kIcon) / 2, ILD_TRANSPARENT);
        }
        RECT label{l.labelX, y, l.labelX + labelWidth(hwnd, t, item), y + h};
        const bool shown = item == t.caret && (GetFocus() == hwnd || (style & TVS_SHOWSELALWAYS));
        // The item being edited gets no highlight behind its editor.
        if (shown && item != t.editing) {
            FillRect(dc, &label, GetSysColorBrush(GetFocus() == hwnd ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(GetFocus() == hwnd ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        } else {
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        }
        RECT text = label;
        text.left += 2;
        DrawText(dc, item->text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The former pen goes back first, because a pen must not be deleted while it is selected into
    // a context.
    SelectObject(dc, oldPen);
    DeleteObject(linePen);
    DeleteObject(textPen);
    SelectObject(dc, oldFont);
    if (!given) EndPaint(hwnd, &ps);
}

LRESULT treeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Ends the open edit; the text reaches the parent unless cancelled.
void endEdit(HWND hwnd, Tree& t, bool cancel)
{
    HWND edit = t.edit;
    if (!edit) return;
    HTREEITEM item = t.editing;
    // Both are cleared before the notification and DestroyWindow: a loss of focus during either
    // can call endEdit again, which then returns at the null test.
    t.edit = nullptr;
    t.editing = nullptr;
    // One more than the length, for the terminator that GetWindowText writes; the resize below
    // takes it off again.
    std::string text(static_cast<std::size_t>(GetWindowTextLength(edit)) + 1, '\0');
    GetWindowText(edit, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    std::wstring wide = codePageToWide(text, CodePage::Western1252);
    NMTVDISPINFO nm;
    describe(item, nm.item);
    nm.item.mask |= TVIF_TEXT;
    // A null text tells the parent that the edit was cancelled. For a Unicode parent the pointer
    // really leads to wide characters.
    nm.item.pszText = cancel ? nullptr : (t.unicode ? reinterpret_cast<char*>(wide.data()) : text.data());
    nm.item.cchTextMax = static_cast<int>(text.size());
    const LRESULT keep = alive(t, item) ? notify(hwnd, t, nm.hdr, TVN_ENDLABELEDITA, TVN_ENDLABELEDITW) : 0;
    // The new text is kept only if the parent answers non-zero. alive is asked again because the
    // handler may have deleted the item.
    if (!cancel && keep && alive(t, item)) item->text = text;
    DestroyWindow(edit);
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT editSubclass(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND tree = GetParent(edit);
    Tree* t = treeOf(tree);
    // Read before endEdit can run, and used for all messages that are not handled here.
    WNDPROC base = t ? t->editProc : nullptr;
    if (t && t->edit == edit) {
        if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            endEdit(tree, *t, wParam == VK_ESCAPE);
            return 0;
        }
        // Claims Enter and Escape for the editor, so that a dialog does not take them before
        // WM_KEYDOWN arrives.
        if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
        if (message == WM_KILLFOCUS) {
            // The base procedure runs first, as endEdit destroys this window.
            const LRESULT r = base ? CallWindowProc(base, edit, message, wParam, lParam) : 0;
            endEdit(tree, *t, false);
            return r;
        }
    }
    return base ? CallWindowProc(base, edit, message, wParam, lParam) : DefWindowProc(edit, message, wParam, lParam);
}

HWND beginEdit(HWND hwnd, Tree& t, HTREEITEM item)
{
    if (!alive(t, item) || t.edit) return nullptr;
    // Also expands the ancestors, which gives the item a row for itemRect below.
    selectCaret(hwnd, t, item, TVC_UNKNOWN);
    NMTVDISPINFO nm;
    describe(item, nm.item);
    std::string text = item->text;
    std::wstring wide = codePageToWide(text, CodePage::Western1252);
    nm.item.mask |= TVIF_TEXT;
    nm.item.pszText = t.unicode ? reinterpret_cast<char*>(wide.data()) : text.data();
    // A non-zero answer from the parent forbids the edit.
    if (notify(hwnd, t, nm.hdr, TVN_BEGINLABELEDITA, TVN_BEGINLABELEDITW)) return nullptr;
    RECT r;
    itemRect(hwnd, t, item, true, &r);
    RECT c;
    GetClientRect(hwnd, &c);
    HWND edit = CreateWindowEx(0, "EDIT", item->text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                               r.left, r.top, std::max(40, static_cast<int>(c.right - r.left)), r.bottom - r.top,
                               hwnd, nullptr, nullptr, nullptr);
    if (!edit) return nullptr;
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(t.font ? t.font : GetStockObject(DEFAULT_GUI_FONT)), 0);
    t.edit = edit;
    t.editing = item;
    // Returns the procedure being replaced, which editSubclass needs to pass messages on.
    t.editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editSubclass)));
    // Selects the whole label, so typing replaces it.
    SendMessage(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return edit;
}

// top may be any number; changed brings it into range through updateScrollBar.
void scrollTo(HWND hwnd, Tree& t, int top)
{
    t.top = top;
    changed(hwnd, t);
}

void clickAt(HWND hwnd, Tree& t, LPARAM lParam, bool dbl)
{
    TVHITTESTINFO info;
    info.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HTREEITEM item = hitTest(hwnd, t, &info);
    // Done even for a click on empty space. Taking the focus from an open label editor also ends
    // that edit, with its text offered to the parent.
    SetFocus(hwnd);
    if (!item) return;
    if (info.flags & TVHT_ONITEMBUTTON) {
        expand(hwnd, t, TVE_TOGGLE, item);
        return;
    }
    if ((info.flags & TVHT_ONITEMSTATEICON) && (styleOf(hwnd) & TVS_CHECKBOXES)) {
        const UINT s = (item->state & TVIS_STATEIMAGEMASK) >> 12;
        // Switches between 1, unchecked, and 2, checked. An item without a state image, value 0,
        // becomes checked.
        item->state = (item->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(s == 2 ? 1 : 2);
        InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    // A second click on the item toggles it; elsewhere in the row it only selects.
    if (dbl && (info.flags & TVHT_ONITEM)) {
        expand(hwnd, t, TVE_TOGGLE, item);
        return;
    }
    if (info.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT))
        selectCaret(hwnd, t, item, TVC_BYMOUSE);
}

// Handlers of treeProc, one a message (or a pair that shares its work).
namespace tree {

// At WM_NCDESTROY: the items go with their tree.
void dropItems(Tree& t)
{
    for (HTREEITEM c : t.root.children) forget(t, c);
}

// The parent's answer to WM_NOTIFYFORMAT, asked again.
void askNotifyFormat(HWND hwnd, Tree& t)
{
    // Without a parent the former setting stays.
    if (HWND parent = GetParent(hwnd))
        t.unicode = SendMessage(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(hwnd), NF_QUERY) == NFR_UNICODE;
}

LRESULT onCreate(HWND hwnd, Tree& t)
{
    askNotifyFormat(hwnd, t);
    updateScrollBar(hwnd, t);
    return 0;
}

LRESULT onNotifyFormat(HWND hwnd, Tree& t, LPARAM lParam)
{
    // NF_QUERY only reads the stored answer; other values, such as NF_REQUERY, ask the parent
    // again first.
    if (lParam != NF_QUERY) askNotifyFormat(hwnd, t);
    return t.unicode ? NFR_UNICODE : NFR_ANSI;
}

LRESULT onSetFont(HWND hwnd, Tree& t, WPARAM wParam, LPARAM lParam)
{
    t.font = reinterpret_cast<HFONT>(wParam);
    // lParam is the redraw flag. The row height depends on the font, so the scroll bar is worked
    // out again as well.
    if (lParam) changed(hwnd, t);
    return 0;
}

LRESULT getItemRect(HWND hwnd, Tree& t, WPARAM wParam, RECT* r)
{
    // The caller puts the item handle at the start of the rectangle. It is read here, before
    // itemRect writes its result over it.
    return r ? itemRect(hwnd, t, *reinterpret_cast<HTREEITEM*>(r), wParam != 0, r) : FALSE;
}

LRESULT setImageList(HWND hwnd, Tree& t, WPARAM wParam, LPARAM lParam)
{
    HIMAGELIST& slot = wParam == TVSIL_STATE ? t.stateImages : t.normal;
    HIMAGELIST old = slot;
    slot = reinterpret_cast<HIMAGELIST>(lParam);
    changed(hwnd, t);
    // The former list goes back to the caller and is not destroyed here.
    return reinterpret_cast<LRESULT>(old);
}

LRESULT selectItem(HWND hwnd, Tree& t, WPARAM wParam, HTREEITEM item)
{
    if (wParam == TVGN_CARET) return selectCaret(hwnd, t, item, TVC_UNKNOWN);
    if (wParam == TVGN_FIRSTVISIBLE) {
        const int row = rowOf(t, item);
        // A hidden or unknown item has no row to scroll to.
        if (row < 0) return FALSE;
        scrollTo(hwnd, t, row);
        return TRUE;
    }
    return FALSE;
}

// TVM_GETITEM and TVM_SETITEM.
LRESULT getOrSetItem(HWND hwnd, Tree& t, UINT message, TVITEM* tv)
{
    if (!tv || !alive(t, tv->hItem)) return FALSE;
    if (message == TVM_GETITEM) {
        fillItem(tv->hItem, tv);
    } else {
        const bool wasExpanded = tv->hItem->state & TVIS_EXPANDED;
        storeItem(tv->hItem, *tv);
        // storeItem may have touched the selected bit, so it is set again from the caret; a
        // selection cannot be made this way.
        tv->hItem->state = (tv->hItem->state & ~TVIS_SELECTED) | (tv->hItem == t.caret ? TVIS_SELECTED : 0);
        // Only a change of the expanded flag alters the number of rows.
        if (wasExpanded != bool(tv->hItem->state & TVIS_EXPANDED)) updateScrollBar(hwnd, t);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

LRESULT sortChildren(HWND hwnd, Tree& t, const TVSORTCB* sort)
{
    if (!sort || !sort->lpfnCompare) return FALSE;
    TreeItemData* parent = sort->hParent == nullptr || sort->hParent == TVI_ROOT ? &t.root : sort->hParent;
    if (parent != &t.root && !alive(t, parent)) return FALSE;
    // The callback sees the items' lParam values, not their handles. Items it calls equal keep
    // their order, and deeper levels are not sorted.
    std::stable_sort(parent->children.begin(), parent->children.end(), [&](HTREEITEM a, HTREEITEM b) {
        return sort->lpfnCompare(a->lParam, b->lParam, sort->lParam) < 0;
    });
    changed(hwnd, t);
    return TRUE;
}

LRESULT setBkColor(HWND hwnd, Tree& t, LPARAM lParam)
{
    const COLORREF old = t.background;
    t.background = static_cast<COLORREF>(lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return static_cast<LRESULT>(old);
}

// The arrows move the caret; right expands, left collapses or goes up.
LRESULT onKeyDown(HWND hwnd, Tree& t, WPARAM wParam)
{
    HTREEITEM to = nullptr;
    // Without a caret this finds no row and gives null, so nothing happens; the down key then
    // starts at the first item.
    if (wParam == VK_UP) to = nextItem(hwnd, t, TVGN_PREVIOUSVISIBLE, t.caret);
    else if (wParam == VK_DOWN) to = t.caret ? nextItem(hwnd, t, TVGN_NEXTVISIBLE, t.caret) : nextItem(hwnd, t, TVGN_ROOT, nullptr);
    else if (wParam == VK_RIGHT && t.caret) expand(hwnd, t, TVE_EXPAND, t.caret);
    else if (wParam == VK_LEFT && t.caret) {
        // The first press collapses an expanded item, and the next one moves to its parent.
        if (t.caret->state & TVIS_EXPANDED) expand(hwnd, t, TVE_COLLAPSE, t.caret);
        else to = nextItem(hwnd, t, TVGN_PARENT, t.caret);
    }
    if (to) selectCaret(hwnd, t, to, TVC_BYKEYBOARD);
    return 0;
}

LRESULT onVScroll(HWND hwnd, Tree& t, WPARAM wParam)
{
    const int total = static_cast<int>(rows(t).size());
    // At least one row, so paging still moves when the window is lower than a row.
    const int page = std::max(1, visibleCount(hwnd, t));
    int top = t.top;
    switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBPOSITION:
        // The message carries the position in 16 bits, so dragging reaches rows up to 65535.
        case SB_THUMBTRACK: top = HIWORD(wParam); break;
        case SB_TOP: top = 0; break;
        // One past the last row on purpose of range: scrollTo has it cut back to the last full
        // page.
        case SB_BOTTOM: top = total; break;
        default: return 0;
    }
    scrollTo(hwnd, t, top);
    return 0;
}

}  // namespace tree

LRESULT treeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Tree* found = nullptr;
    // Messages without a Tree to work on get the default handling. dropItems is passed along to
    // free the items when the state goes.
    if (controlStateFor(trees(), hwnd, message, &found, &tree::dropItems) || !found)
        return DefWindowProc(hwnd, message, wParam, lParam);
    Tree& t = *found;
    // Only a cast: for many messages lParam is no handle, and helpers check it with alive before
    // they follow it.
    const auto item = reinterpret_cast<HTREEITEM>(lParam);
    switch (message) {
        case WM_CREATE: return tree::onCreate(hwnd, t);
        case WM_NOTIFYFORMAT: return tree::onNotifyFormat(hwnd, t, lParam);
        // A non-null wParam is a device context to paint into.
        case WM_PAINT: paintTree(hwnd, t, reinterpret_cast<HDC>(wParam)); return 0;
        // Reports the background as erased, since paintTree fills the whole client area itself;
        // this avoids flicker.
        case WM_ERASEBKGND: return 1;
        case WM_SIZE: updateScrollBar(hwnd, t); return 0;
        case WM_SETFONT: return tree::onSetFont(hwnd, t, wParam, lParam);
        case WM_GETFONT: return reinterpret_cast<LRESULT>(t.font);
        case WM_SETFOCUS:
        case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case TVM_INSERTITEM: return lParam ? reinterpret_cast<LRESULT>(insertItem(hwnd, t, *reinterpret_cast<const TVINSERTSTRUCT*>(lParam))) : 0;
        case TVM_DELETEITEM: return deleteItem(hwnd, t, item);
        case TVM_EXPAND: return expand(hwnd, t, static_cast<UINT>(wParam), item);
        case TVM_GETITEMRECT: return tree::getItemRect(hwnd, t, wParam, reinterpret_cast<RECT*>(lParam));
        case TVM_GETCOUNT: return static_cast<LRESULT>(t.items.size());
        case TVM_GETINDENT: return kIndent;
        case TVM_GETITEMHEIGHT: return itemHeight(hwnd, t);
        case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t.stateImages : t.normal);
        case TVM_SETIMAGELIST: return tree::setImageList(hwnd, t, wParam, lParam);
        case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(nextItem(hwnd, t, static_cast<UINT>(wParam), item));
        case TVM_SELECTITEM: return tree::selectItem(hwnd, t, wParam, item);
        case TVM_GETITEM:
        case TVM_SETITEM: return tree::getOrSetItem(hwnd, t, message, reinterpret_cast<TVITEM*>(lParam));
        case TVM_EDITLABEL: return reinterpret_cast<LRESULT>(beginEdit(hwnd, t, item));
        case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t.edit);
        // A non-zero wParam cancels the edit.
        case TVM_ENDEDITLABELNOW: endEdit(hwnd, t, wParam != 0); return TRUE;
        case TVM_GETVISIBLECOUNT: return visibleCount(hwnd, t);
        case TVM_HITTEST: return reinterpret_cast<LRESULT>(hitTest(hwnd, t, reinterpret_cast<TVHITTESTINFO*>(lParam)));
        case TVM_SORTCHILDRENCB: return tree::sortChildren(hwnd, t, reinterpret_cast<const TVSORTCB*>(lParam));
        case TVM_SETBKCOLOR: return tree::setBkColor(hwnd, t, lParam);
        case TVM_GETBKCOLOR: return static_cast<LRESULT>(t.background);
        case WM_LBUTTONDOWN: clickAt(hwnd, t, lParam, false); return 0;
        case WM_LBUTTONDBLCLK: clickAt(hwnd, t, lParam, true); return 0;
        case WM_KEYDOWN: return tree::onKeyDown(hwnd, t, wParam);
        case WM_VSCROLL: return tree::onVScroll(hwnd, t, wParam);
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void registerTreeViewClass()
{
    WNDCLASSEX cls;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive; without it a double click comes as two
    // plain clicks and does not toggle.
    cls.style = CS_GLOBALCLASS | CS_DBLCLKS;
    cls.lpfnWndProc = &treeProc;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.lpszClassName = WC_TREEVIEW;
    RegisterClassEx(&cls);
}

}  // namespace detail
}  // namespace mfc
