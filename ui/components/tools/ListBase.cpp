/*
 * Extends a list view with sort arrows, a tinted sort column, a label that can stay at the left
 * when columns are dragged, and its own hot tracking. RouteMessage receives the list's messages
 * and mostly lets the control act first, then adjusts the outcome; RouteReflectedNotify handles
 * column clicks and custom drawing. Arrows and tint share m_nSortColumn, a column number counted
 * from 1 whose sign is the direction, with 0 for none. m_pListCtrl must be set before messages are
 * routed here.
 */
#include "ui/components/tools/ListBase.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/components/tools/ToolsLibrary.h"
#include "ui/components/tools/ToolsResources.h"

namespace {

constexpr DWORD kActivationStyles = LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE;

// Major version above 4 (the low byte of GetVersion).
bool windowsAbove4() { return (GetVersion() & 0xFF) > 4; }

}  // namespace

CListBase::CListBase()
{
    // COLOR_HOTLIGHT is used only above major version 4; otherwise a fixed dark blue stands in.
    m_crHot = windowsAbove4() ? GetSysColor(COLOR_HOTLIGHT) : RGB(0, 0, 128);
}

CListBase::~CListBase() = default;

LRESULT CListBase::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The qualified call goes straight to the CWnd implementation, past any override in the list's
    // own class.
    return m_pListCtrl->CWnd::DefWindowProc(message, wParam, lParam);
}

bool CListBase::OwnerDrawn() const { return (m_pListCtrl->GetStyle() & LVS_OWNERDRAWFIXED) != 0; }

HIMAGELIST CListBase::ImageListOf(int which) const
{
    return reinterpret_cast<HIMAGELIST>(m_pListCtrl->SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(which)));
}

void CListBase::FillSolid(CDC* dc, const CRect& rect, COLORREF colour)
{
    // PatBlt would paint a negative width or height to the other side of the starting point, so
    // such rectangles are dropped.
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    CBrush brush(colour);
    CBrush* old = dc->SelectObject(&brush);
    dc->PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), PATCOPY);
    // The old brush goes back before the local one is destroyed, since a brush must not be deleted
    // while selected.
    dc->SelectObject(old);
}

// ---- sorting ----

void CListBase::CreateSortIcons()
{
    // An existing list is kept. To rebuild the icons, the list must be deleted first, as
    // OnSysColorChange does.
    if (m_imglstSortIcons.GetSafeHandle()) return;
    COLORMAP map;
    // Black pixels in the bitmaps are replaced by the system's grey text colour, which ties the
    // icons to the current colour scheme.
    map.from = RGB(0, 0, 0);
    map.to = GetSysColor(COLOR_GRAYTEXT);
    m_imglstSortIcons.Create(9, 5, ILC_COLOR24 | ILC_MASK, 2, 0);
    if (!m_bmpUpArrow.LoadMappedBitmap(IDB_LIST_SORT_UP, 0, &map, 1) ||
        !m_bmpDownArrow.LoadMappedBitmap(IDB_LIST_SORT_DOWN, 0, &map, 1)) {
        LOG4CPLUS_WARN(g_uiToolsLogger, "The sort icon bitmaps are missing");
        return;
    }
    m_iUpImage = m_imglstSortIcons.Add(&m_bmpUpArrow, RGB(255, 255, 255));
    m_iDownImage = m_imglstSortIcons.Add(&m_bmpDownArrow, RGB(255, 255, 255));
}

void CListBase::SetSortIcon()
{
    CHeaderCtrl* header = m_pListCtrl->GetHeaderCtrl();
    if (!header) return;
    const int count = header->GetItemCount();
    for (int i = 0; i < count; ++i) {
        HDITEM item;
        item.mask = HDI_FORMAT | HDI_IMAGE;
        if (!header->GetItem(i, &item)) continue;
        // Only the alignment of the old format is carried over, so a column that loses its arrow
        // also loses the image flags.
        const int justify = item.fmt & HDF_JUSTIFYMASK;
        // The sign picks the arrow: 3 puts the up image on index 2, and -3 the down image on the
        // same index. With 0 neither test can match.
        if (m_bSortIconEnabled && i == m_nSortColumn - 1) {
            item.iImage = m_iUpImage;
            item.fmt = justify | HDF_STRING | HDF_BITMAP_ON_RIGHT | HDF_IMAGE;
        } else if (m_bSortIconEnabled && i == -m_nSortColumn - 1) {
            item.iImage = m_iDownImage;
            item.fmt = justify | HDF_STRING | HDF_BITMAP_ON_RIGHT | HDF_IMAGE;
        } else {
            item.fmt = justify | HDF_STRING;
        }
        header->SetItem(i, &item);
    }
}

void CListBase::EnableSortIcon(BOOL enable, int sortColumn)
{
    // The icons must exist before the header gets the list, and the header must have the list
    // before items refer to its images. A sortColumn of 0 keeps the current column.
    if (enable) CreateSortIcons();
    m_bSortIconEnabled = enable;
    if (sortColumn != 0) m_nSortColumn = sortColumn;
    if (CHeaderCtrl* header = m_pListCtrl->GetHeaderCtrl()) header->SetImageList(&m_imglstSortIcons);
    SetSortIcon();
}

void CListBase::SetSortColumn(int column)
{
    if (column == m_nSortColumn) return;
    // Going from 3 to -3 changes only the arrow. The rows need repainting only when another column
    // becomes the sort column.
    const bool otherColumn = std::abs(column) != std::abs(m_nSortColumn);
    m_nSortColumn = column;
    SetSortIcon();
    if (otherColumn) m_pListCtrl->Invalidate(TRUE);
}

void CListBase::OnColumnclick(int column)
{
    // The index counts from 0 and m_nSortColumn from 1, so clicks on index 2 give 3, then -3, then
    // 3 again.
    if (column + 1 == std::abs(m_nSortColumn))
        m_nSortColumn = -m_nSortColumn;
    else
        m_nSortColumn = column + 1;
    SetSortIcon();
}

void CListBase::ColorSortColumn(BOOL color, int sortColumn)
{
    // BOOL may hold any non-zero value, so both sides are reduced to true or false before
    // comparing.
    if (!!color == !!m_bColorSortColumn && (sortColumn == 0 || sortColumn == m_nSortColumn)) return;
    if (color) {
        HDC screen = GetDC(nullptr);
        const int bits = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
        // At 8 bits per pixel or fewer the tint isn't switched on and nothing else changes.
        if (bits < 9) return;
    }
    if (!!color != !!m_bColorSortColumn) {
        if (color) {
            const COLORREF bk = m_pListCtrl->GetBkColor();
            const int r = GetRValue(bk), g = GetGValue(bk), b = GetBValue(bk);
            // A background with any channel below 241 is lightened by a tenth, so 200 becomes 220;
            // 231 becomes 254 and anything from 232 goes to 255, which keeps within a byte. A
            // brighter one is darkened by 8, so white becomes 247 in each channel. The tint is
            // computed only when colouring is switched on.
            if (r < 241 || g < 241 || b < 241) {
                const auto lighter = [](int c) { return c < 232 ? c + c / 10 : 255; };
                m_crSortColumn = RGB(lighter(r), lighter(g), lighter(b));
            } else {
                m_crSortColumn = RGB(r - 8, g - 8, b - 8);
            }
        }
        m_bColorSortColumn = color;
    }
    if (sortColumn != 0) m_nSortColumn = sortColumn;
    m_pListCtrl->Invalidate(TRUE);
}

void CListBase::OnSysColorChange()
{
    if (m_imglstSortIcons.GetSafeHandle()) {
        // The list handle has to be gone, or CreateSortIcons would return at once and the arrows
        // would keep the old colours.
        m_imglstSortIcons.DeleteImageList();
        m_bmpUpArrow.DeleteObject();
        m_bmpDownArrow.DeleteObject();
        CreateSortIcons();
        if (CHeaderCtrl* header = m_pListCtrl->GetHeaderCtrl()) header->SetImageList(&m_imglstSortIcons);
        SetSortIcon();
    }
    const BOOL previous = m_bColorSortColumn;
    // Flipping the flag makes ColorSortColumn see a change, so it restores the previous setting
    // and, if that was on, computes the tint from the new background.
    m_bColorSortColumn = !previous;
    ColorSortColumn(previous, 0);
}

// ---- columns and geometry ----

BOOL CListBase::KeepLabelLeft(BOOL keep)
{
    // Moving the label needs an owner-drawn list. For others the option is switched off and FALSE
    // tells the caller so.
    if (keep && !OwnerDrawn()) {
        m_bKeepLabelLeft = false;
        return FALSE;
    }
    m_bKeepLabelLeft = keep != FALSE;
    return TRUE;
}

void CListBase::JustifyFirstColumn(int format)
{
    // The format is remembered even when the header isn't touched. The header follows only if the
    // list is owner-drawn or selects full rows.
    m_nFormatOfSubItem0 = format & LVCFMT_JUSTIFYMASK;
    if (!OwnerDrawn() && !(m_dwExtendedStyle & LVS_EX_FULLROWSELECT)) return;
    CHeaderCtrl* header = m_pListCtrl->GetHeaderCtrl();
    HDITEM item;
    item.mask = HDI_FORMAT;
    if (header && header->GetItem(0, &item)) {
        item.fmt = (item.fmt & ~HDF_JUSTIFYMASK) | m_nFormatOfSubItem0;
        header->SetItem(0, &item);
    }
}

int CListBase::IndexToOrder(int index)
{
    CHeaderCtrl* header = m_pListCtrl->GetHeaderCtrl();
    HDITEM item;
    item.mask = HDI_ORDER;
    // Without a header or an answer the result is -1, which the callers' "> 0" tests treat as a
    // column that hasn't moved.
    return header && header->GetItem(index, &item) ? item.iOrder : -1;
}

int CListBase::OrderToIndex(int order)
{
    CHeaderCtrl* header = m_pListCtrl->GetHeaderCtrl();
    return header ? static_cast<int>(header->SendMessage(HDM_ORDERTOINDEX, static_cast<WPARAM>(order))) : -1;
}

// Reads one cell with its text, image, state and parameter, or null if the control refuses. The
// record owns the buffer that pszText points to, so the text is valid only as long as the record
// lives.
std::unique_ptr<CListBase::ItemRecord> CListBase::GetLVITEM(int item, int subItem) const
{
    auto record = std::make_unique<ItemRecord>();
    // The buffer doubles until the text clearly fits: 300 characters fill the 256 byte buffer, so
    // the next round reads them again with 512.
    for (std::size_t size = 256;; size *= 2) {
        record->text.assign(size, '\0');
        LVITEM& lv = record->item;
        lv = LVITEM{};
        lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
        lv.iItem = item;
        lv.iSubItem = subItem;
        lv.stateMask = ~0u;
        lv.pszText = record->text.data();
        lv.cchTextMax = static_cast<int>(size);
        if (!m_pListCtrl->GetItem(&lv)) return nullptr;
        // A text that filled the buffer may have been cut.
        if (std::strlen(lv.pszText) < size - 3) return record;
    }
}

// Gives the rectangle of a cell as it is displayed, taking account of dragged columns and a label
// kept at the left. Icon and label rectangles exist only for subitem 0.
bool CListBase::GetRealSubItemRect(int item, int subItem, int code, CRect& rect)
{
    CListCtrl& list = *m_pListCtrl;
    if (subItem < 0 || subItem >= list.GetHeaderCtrl()->GetItemCount()) return false;
    if (code == LVIR_BOUNDS) {
        if (subItem > 0) return list.GetSubItemRect(item, subItem, LVIR_BOUNDS, rect) != FALSE;
        CRect label;
        if (!list.GetSubItemRect(item, 0, LVIR_BOUNDS, rect) || !list.GetItemRect(item, &label, LVIR_LABEL)) return false;
        // For subitem 0 the control reports the bounds of the whole row. The right edge is
        // therefore taken from the label, and the left edge from the column displayed just before,
        // if there is one.
        rect.right = label.right;
        const int order = IndexToOrder(0);
        if (order > 0) {
            CRect before;
            if (!list.GetSubItemRect(item, OrderToIndex(order - 1), LVIR_BOUNDS, before)) return false;
            rect.left = before.right;
        }
        return true;
    }
    if (subItem != 0) return false;
    // True when column 0 has been dragged away from the first place but its icon and label are to
    // stay there; they are then placed in the column displayed first.
    const bool moved = IndexToOrder(0) > 0 && m_bKeepLabelLeft;
    if (code == LVIR_ICON) {
        CRect icon, bounds;
        if (!list.GetItemRect(item, &icon, LVIR_ICON) || !GetRealSubItemRect(item, 0, LVIR_BOUNDS, bounds)) return false;
        if (moved) {
            const int first = OrderToIndex(0);
            CRect f;
            if (!GetRealSubItemRect(item, first, LVIR_BOUNDS, f)) return false;
            rect = icon;
            // The icon keeps its distance from the column edge: at 220 in a column starting at
            // 200, it lands at 20 in a first column starting at 0. The right edge is cut one pixel
            // before that column ends.
            rect.left = f.left + (icon.left - bounds.left);
            rect.right = std::min(rect.left + icon.Width(), f.left + list.GetColumnWidth(first) - 1);
        } else {
            rect = icon;
            rect.right = std::min(rect.right, bounds.right);
        }
        return true;
    }
    if (code == LVIR_LABEL) {
        CRect label;
        if (!list.GetItemRect(item, &label, LVIR_LABEL)) return false;
        if (!moved) {
            rect = label;
            return true;
        }
        CRect bounds;
        if (!GetRealSubItemRect(item, 0, LVIR_BOUNDS, bounds) || !GetRealSubItemRect(item, OrderToIndex(0), LVIR_BOUNDS, rect))
            return false;
        // Only the left edge gets the label's inset; the right edge remains that of the first
        // displayed column.
        rect.left += label.left - bounds.left;
        return true;
    }
    return false;
}

// The state icon lies between the left edge of the column holding the label and the small icon,
// with a pixel of space if there is a small icon.
bool CListBase::GetStateIconRect(int item, CRect& rect)
{
    const int column = m_bKeepLabelLeft ? OrderToIndex(0) : 0;
    CRect bounds, icon;
    if (!GetRealSubItemRect(item, column, LVIR_BOUNDS, bounds) || !GetRealSubItemRect(item, 0, LVIR_ICON, icon))
        return false;
    rect = bounds;
    rect.right = icon.IsRectEmpty() ? icon.left : icon.left - 1;
    // The left margin is worked out once, from the first row asked for, and then kept for all
    // rows. It is the room left beside the state image, limited to 0 to 4: an area of 22 with a 16
    // pixel image leaves 6 and gives 4. OnHitTest and OnCustomDraw use the same margin.
    if (!m_bIconXOffCalculated) {
        IMAGEINFO info;
        HIMAGELIST states = ImageListOf(LVSIL_STATE);
        if (states && ImageList_GetImageInfo(states, 0, &info))
            m_nIconXOff = std::clamp(rect.Width() - (info.rcImage.right - info.rcImage.left), 0, 4);
        else
            m_nIconXOff = 4;
        m_bIconXOffCalculated = true;
    }
    rect.left += m_nIconXOff;
    rect.right = std::min(rect.right, bounds.right - 1);
    return true;
}

int CListBase::GetLabelWidth(CDC* dc, LVITEM* item, int width) const
{
    if (width <= 0 || !item || !item->pszText || !*item->pszText) return 0;
    // Text wider than the space counts as exactly that space, so the result doesn't exceed width.
    return std::min(static_cast<int>(dc->GetTextExtent(item->pszText, static_cast<int>(std::strlen(item->pszText))).cx), width);
}

void CListBase::AutoSizeColumn(int column)
{
    CListCtrl& list = *m_pListCtrl;
    int width = 0;
    for (int i = 0; i < list.GetItemCount(); ++i)
        width = std::max(width, list.GetStringWidth(list.GetItemText(i, column)));
    // The callers here pass a column other than 0 only when it is displayed first and so also
    // holds the icons. The label's inset is therefore added: text 80 and inset 38 give 80 + 38 + 2
    // + 6 = 126. Column 0 gets just 12 extra, so the same text gives 92.
    if (column >= 1) {
        CRect label, bounds;
        if (list.GetItemCount() > 0 && GetRealSubItemRect(0, 0, LVIR_LABEL, label) &&
            GetRealSubItemRect(0, column, LVIR_BOUNDS, bounds))
            width += label.left - bounds.left;
        width += 2;
    } else {
        width += 6;
    }
    list.SetColumnWidth(column, width + 6);
}

void CListBase::InvalidateNonItemArea()
{
    CListCtrl& list = *m_pListCtrl;
    const int count = list.GetItemCount();
    const int top = list.GetTopIndex();
    if (count == 0 || top >= count) return;
    CRect client, header, first, last;
    list.GetClientRect(&client);
    list.GetHeaderCtrl()->GetWindowRect(&header);
    list.ScreenToClient(&header);
    list.GetItemRect(top, &first, LVIR_BOUNDS);
    list.GetItemRect(count - 1, &last, LVIR_BOUNDS);
    // Rows repaint themselves, so only the strips between header and first visible row and below
    // the last row are invalidated. If the last row reaches past the client, the lower strip has a
    // negative height and is skipped.
    CRect above(client.left, header.bottom, client.right, first.top);
    CRect below(client.left, last.bottom, client.right, client.bottom);
    if (above.Height() > 0) list.InvalidateRect(&above, TRUE);
    if (below.Height() > 0) list.InvalidateRect(&below, TRUE);
}

// ---- input ----

void CListBase::PrepareHotUnderlining()
{
    // Each cursor is loaded once. The system's hand is used above major version 4; otherwise it
    // comes from the module's own resources.
    if (!m_hcursorArrow) m_hcursorArrow = LoadCursor(nullptr, IDC_ARROW);
    if (!m_hcursorHand)
        m_hcursorHand = windowsAbove4() ? LoadCursor(nullptr, IDC_HAND) : LoadCursor(AfxGetInstanceHandle(), "IDC_HAND");
}

// Keeps a copy of the extended styles and, for an owner-drawn list, withholds the activation
// styles from the control because hot tracking is done here. Returning false lets RouteMessage
// pass the original message on.
bool CListBase::OnSetExtendedStyle(DWORD mask, DWORD style, LRESULT* result)
{
    // SetExtendedStyle below sends the same message again; while this is set, RouteMessage hands
    // it straight to the control instead of coming back here.
    m_bOnSetExtendedStyle = true;
    *result = static_cast<LRESULT>(m_dwExtendedStyle);
    // Bits outside the mask are kept, as the list keeps its own.
    const DWORD bits = mask == 0 ? ~DWORD{0} : mask;
    // Old 0x21 with mask 0x20 and style 0 leaves 0x01. A mask of 0 means that every bit is
    // replaced.
    m_dwExtendedStyle = (m_dwExtendedStyle & ~bits) | (style & bits);
    bool handled = false;
    if (OwnerDrawn()) {
        if (bits & kActivationStyles) {
            if (m_dwExtendedStyle & kActivationStyles) PrepareHotUnderlining();
            m_pListCtrl->SetExtendedStyle(m_dwExtendedStyle & ~kActivationStyles);
            handled = true;
        } else {
            m_hcursorCustom = nullptr;
        }
    }
    m_bOnSetExtendedStyle = false;
    return handled;
}

void CListBase::OnSetImageList(int which, HIMAGELIST list)
{
    // The list gives its header the small images; the header keeps the sort icons.
    if (which == LVSIL_SMALL && list)
        if (CHeaderCtrl* header = m_pListCtrl->GetHeaderCtrl())
            header->SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imglstSortIcons.GetSafeHandle()));
}

void CListBase::OnMouseMove(CPoint point)
{
    if (!(m_dwExtendedStyle & kActivationStyles)) return;
    CListCtrl& list = *m_pListCtrl;
    UINT flags = 0;
    const int item = list.HitTest(point, &flags);
    int hot = -1;
    if (item >= 0 && (flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL))) {
        // With two-click activation an item is hot only once it is selected, unless one-click
        // activation is set as well.
        if (m_dwExtendedStyle & LVS_EX_TWOCLICKACTIVATE) {
            if ((list.GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) || (m_dwExtendedStyle & LVS_EX_ONECLICKACTIVATE))
                hot = item;
        } else if (m_dwExtendedStyle & LVS_EX_ONECLICKACTIVATE) {
            hot = item;
        }
    }
    // A list that isn't owner-drawn does its own highlighting, so only the item is remembered.
    if (!OwnerDrawn()) {
        m_nHotItem = hot;
        return;
    }
    m_hcursorCustom = hot >= 0 ? m_hcursorHand : m_hcursorArrow;
    // Only the row that loses the highlight and the one that gains it are repainted, and nothing
    // while the mouse stays on the same item.
    if (hot != m_nHotItem) {
        CRect r;
        if (m_nHotItem >= 0 && list.GetItemRect(m_nHotItem, &r, LVIR_BOUNDS)) list.InvalidateRect(&r, FALSE);
        m_nHotItem = hot;
        if (hot >= 0 && list.GetItemRect(hot, &r, LVIR_BOUNDS)) list.InvalidateRect(&r, FALSE);
    }
    if (m_hcursorCustom) SetCursor(m_hcursorCustom);
}

bool CListBase::ToggleCheckAt(CPoint point)
{
    CListCtrl& list = *m_pListCtrl;
    UINT flags = 0;
    const int item = list.HitTest(point, &flags);
    // The flags must name the state icon alone. HitTest is a message too, so for an owner-drawn
    // list OnHitTest has already refined them.
    if (item < 0 || flags != LVHT_ONITEMSTATEICON || !(m_dwExtendedStyle & LVS_EX_CHECKBOXES)) return false;
    list.SetCheck(item, !list.GetCheck(item));
    return true;
}

bool CListBase::OnLButtonDown(CPoint point)
{
    if (!OwnerDrawn()) return false;
    if (m_hcursorCustom) SetCursor(m_hcursorCustom);
    // True makes RouteMessage skip the default, so a click on a check box doesn't also select the
    // row.
    return ToggleCheckAt(point);
}

// The second of two quick clicks arrives as a double click, so it has to toggle as well.
bool CListBase::OnLButtonDblClk(CPoint point) { return OwnerDrawn() && ToggleCheckAt(point); }

// Replaces the control's flags with ones that match the displayed places of label and icons. The
// parts are tested from label to icon to state icon, and the rest of the row comes last.
void CListBase::OnHitTest(LVHITTESTINFO* info)
{
    if (!info || !OwnerDrawn() || info->iItem < 0 || !(info->flags & LVHT_ONITEM)) return;
    const int item = info->iItem;
    CRect r;
    if (GetRealSubItemRect(item, 0, LVIR_LABEL, r) && r.PtInRect(info->pt)) {
        info->flags = LVHT_ONITEMLABEL;
    } else if (GetRealSubItemRect(item, 0, LVIR_ICON, r) && r.PtInRect(info->pt)) {
        info->flags = LVHT_ONITEMICON;
    } else if (GetStateIconRect(item, r) && r.PtInRect(info->pt)) {
        info->flags = LVHT_ONITEMSTATEICON;
    } else if (m_pListCtrl->GetItemRect(item, &r, LVIR_BOUNDS) && r.PtInRect(info->pt)) {
        CRect client;
        m_pListCtrl->GetClientRect(&client);
        // The margin left of the state icon doesn't count as part of the item: with a row starting
        // at 0 and a margin of 4, x 3 is nowhere and x 4 is on the item.
        const int left = std::min(r.left, client.left);
        info->flags = info->pt.x < left + m_nIconXOff ? LVHT_NOWHERE : LVHT_ONITEM;
    } else {
        info->flags = LVHT_NOWHERE;
    }
}

// Takes over Ctrl with the numeric plus key, which sizes all columns, when the label is shown
// outside column 0. True means the control doesn't get the key; m_bControl stays set until the
// Ctrl key is released.
bool CListBase::OnKeyDown(UINT key)
{
    const bool moved = m_bKeepLabelLeft && IndexToOrder(0) > 0;
    if (key == static_cast<UINT>(VK_CONTROL) && moved) {
        m_bControl = true;
        return true;
    }
    if (key == static_cast<UINT>(VK_ADD) && m_bControl && moved) {
        const int count = m_pListCtrl->GetHeaderCtrl()->GetItemCount();
        for (int order = 0; order < count; ++order) {
            const int column = OrderToIndex(order);
            // Column 0 and the column displayed first need their own calculation, because the icon
            // and label have changed places between them. The control can size the rest itself.
            if (column == 0 || order == 0)
                AutoSizeColumn(column);
            else
                m_pListCtrl->SetColumnWidth(column, LVSCW_AUTOSIZE);
        }
        return true;
    }
    return false;
}

void CListBase::OnKillFocus()
{
    // The focus mark is taken from the first selected item, and OnSetFocus gives it back to the
    // first selected one. Without a selection, neither does anything.
    const int item = m_pListCtrl->GetNextItem(-1, LVNI_SELECTED);
    if (item >= 0) m_pListCtrl->SetItemState(item, 0, LVIS_FOCUSED);
}

void CListBase::OnSetFocus()
{
    const int item = m_pListCtrl->GetNextItem(-1, LVNI_SELECTED);
    if (item >= 0) m_pListCtrl->SetItemState(item, LVIS_FOCUSED, LVIS_FOCUSED);
}

bool CListBase::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMHEADER*>(lParam);
    CHeaderCtrl* header = m_pListCtrl->GetHeaderCtrl();
    // Only notifications from the list's own header count; others go on unchanged.
    if (!nm || !header || nm->hdr.hwndFrom != header->m_hWnd) return false;
    switch (nm->hdr.code) {
        case HDN_ENDTRACKA:
        case HDN_ENDTRACKW:
        case HDN_ITEMCHANGEDA:
        case HDN_ITEMCHANGEDW:
            if (m_bColorSortColumn) InvalidateNonItemArea();
            return false;
        case HDN_DIVIDERDBLCLICKA:
        case HDN_DIVIDERDBLCLICKW: {
            const int column = nm->iItem;
            const int order = IndexToOrder(column);
            // Either the column shows the label without being column 0, or it is column 0 without
            // its label. Both need AutoSizeColumn, and true then keeps the control from applying
            // its own width.
            if (m_bKeepLabelLeft && ((column >= 1 && order == 0) || (column == 0 && order > 0))) {
                AutoSizeColumn(column);
                if (result) *result = 0;
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

// ---- custom draw and the message table ----

LRESULT CListBase::OnCustomDraw(NMLVCUSTOMDRAW* draw)
{
    CListCtrl& list = *m_pListCtrl;
    switch (draw->nmcd.dwDrawStage) {
        // Each stage has to ask for the next: without these two answers the cell stages below
        // wouldn't arrive.
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            LRESULT result = CDRF_DODEFAULT;
            if (m_bColorSortColumn) {
                // Each cell gets a background, not just those in the sort column, so the tint
                // can't carry over to the next cell. The sign of the sort column is dropped: -3
                // tints index 2.
                draw->clrTextBk = draw->iSubItem == std::abs(m_nSortColumn) - 1 ? m_crSortColumn : list.GetBkColor();
                result = CDRF_NEWFONT;
            }
            // Only column 0 has icons to repaint, so only its cells ask for a call after painting.
            if (draw->iSubItem == 0) result |= CDRF_NOTIFYPOSTPAINT;
            return result;
        }
        case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM: {
            if (draw->iSubItem != 0) return CDRF_DODEFAULT;
            const int item = static_cast<int>(draw->nmcd.dwItemSpec);
            CRect h0, label;
            if (!list.GetHeaderCtrl()->GetItemRect(0, &h0) || !list.GetItemRect(item, &label, LVIR_LABEL))
                return CDRF_DODEFAULT;
            // Header positions don't include the list's scrolling: a column at 120 in a list
            // scrolled by 50 starts at 70.
            const int x0 = h0.left - list.GetScrollPos(SB_HORZ), w0 = h0.Width();
            const bool selected = (list.GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
            const bool focus = GetFocus() == list.m_hWnd;
            COLORREF colour = m_bColorSortColumn && std::abs(m_nSortColumn) == 1 ? m_crSortColumn : list.GetBkColor();
            // With full row selection and column 0 moved, the strip must match the selected row.
            // Without focus it is grey, and only if the list keeps showing its selection.
            if (IndexToOrder(0) > 0 && (m_dwExtendedStyle & LVS_EX_FULLROWSELECT)) {
                if (selected && focus)
                    colour = list.GetHotItem() == item ? m_crHot : GetSysColor(COLOR_HIGHLIGHT);
                else if (selected && (list.GetStyle() & LVS_SHOWSELALWAYS))
                    colour = GetSysColor(COLOR_BTNFACE);
            }
            CDC* dc = CDC::FromHandle(draw->nmcd.hdc);
            // The fill covers everything in the column up to the label, including the icons, so
            // these are drawn again afterwards.
            FillSolid(dc, CRect(x0, label.top, label.left, label.bottom), colour);
            if (w0 > m_nIconXOff) {
                auto record = GetLVITEM(item);
                CRect r;
                if (record && GetStateIconRect(item, r)) DrawStateIcon(dc, &record->item, r);
                if (record && list.GetItemRect(item, &r, LVIR_ICON)) {
                    // The icon is cut at the column's right edge so that it doesn't run into the
                    // next column.
                    r.right = std::min(r.right, x0 + w0);
                    DrawSmallIcon(dc, &record->item, r);
                }
            }
            return CDRF_DODEFAULT;
        }
        default: return CDRF_DODEFAULT;
    }
}

bool CListBase::RouteReflectedNotify(UINT message, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (message != WM_NOTIFY || !header) return false;
    if (header->code == LVN_COLUMNCLICK) {
        // The sort column and direction are updated before the parent gets the notification,
        // because false passes it on.
        OnColumnclick(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
        return false;  // the parent sorts
    }
    if (header->code == NM_CUSTOMDRAW) {
        const LRESULT r = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        if (result) *result = r;
        return true;
    }
    return false;
}

// Returns true when the message is dealt with and *result is set; on false the caller still has to
// process it. Where the control's own handling comes first, the code after it relies on the state
// the control has just reached.
bool CListBase::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const CPoint point(lParam);
    switch (message) {
        case WM_SYSCOLORCHANGE:
            *result = Default(message, wParam, lParam);
            OnSysColorChange();
            return true;
        case WM_ERASEBKGND:
            if (!OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)))) return false;
            *result = TRUE;
            return true;
        case WM_HSCROLL:
            *result = Default(message, wParam, lParam);
            InvalidateNonItemArea();
            return true;
        case WM_KILLFOCUS:
            *result = Default(message, wParam, lParam);
            OnKillFocus();
            return true;
        case WM_SETFOCUS:
            *result = Default(message, wParam, lParam);
            OnSetFocus();
            return true;
        case WM_LBUTTONDOWN:
            *result = OnLButtonDown(point) ? 0 : Default(message, wParam, lParam);
            // The click may have changed the selection, on which two-click activation depends, so
            // the hot item is determined again.
            OnMouseMove(point);
            return true;
        case WM_LBUTTONDBLCLK:
            *result = OnLButtonDblClk(point) ? 0 : Default(message, wParam, lParam);
            return true;
        case WM_LBUTTONUP:
            if (OwnerDrawn() && m_hcursorCustom) SetCursor(m_hcursorCustom);
            *result = Default(message, wParam, lParam);
            return true;
        case WM_MOUSEMOVE:
            *result = Default(message, wParam, lParam);
            OnMouseMove(point);
            return true;
        case WM_KEYDOWN:
            *result = OnKeyDown(static_cast<UINT>(wParam)) ? 0 : Default(message, wParam, lParam);
            return true;
        case WM_KEYUP:
            if (wParam == static_cast<WPARAM>(VK_CONTROL)) m_bControl = false;
            *result = Default(message, wParam, lParam);
            return true;
        // Answers from the copy, which still contains the activation styles that the control
        // itself wasn't given.
        case LVM_GETEXTENDEDLISTVIEWSTYLE: *result = static_cast<LRESULT>(m_dwExtendedStyle); return true;
        case LVM_SETEXTENDEDLISTVIEWSTYLE:
            if (m_bOnSetExtendedStyle || !OnSetExtendedStyle(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam), result))
                *result = Default(message, wParam, lParam);
            return true;
        case LVM_HITTEST:
            *result = Default(message, wParam, lParam);
            OnHitTest(reinterpret_cast<LVHITTESTINFO*>(lParam));
            return true;
        case LVM_INSERTCOLUMN:
            *result = Default(message, wParam, lParam);
            // The result is the new column's index, so only an insertion at index 0 sets the first
            // column's alignment.
            if (*result == 0 && lParam) JustifyFirstColumn(reinterpret_cast<const LVCOLUMN*>(lParam)->fmt);
            return true;
        case LVM_SETIMAGELIST:
            *result = Default(message, wParam, lParam);
            // This must follow the default handling, during which the control gives the header its
            // small images.
            OnSetImageList(static_cast<int>(wParam), reinterpret_cast<HIMAGELIST>(lParam));
            return true;
        default: return false;
    }
}
