// The owner drawing of the extended list: each item column by column in
// display order, and the background erase with the sorted column's tint.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/components/tools/ListBase.h"

namespace {

// The highlight of a label `width` wide in its area, as it is justified.
CRect labelHighlight(const CRect& labelArea, int width, int justify)
{
    CRect highlight = labelArea;
    // With an area of 100 to 200 and a text width of 40, right-justified text is highlighted from
    // 152 to 200, centred text from 124 to 176, and left-justified text from 100 to 148.
    if (justify == LVCFMT_RIGHT) {
        highlight.left = highlight.right - width - 8;
    } else if (justify == LVCFMT_CENTER) {
        highlight.left = (labelArea.left + labelArea.right - width - 12) / 2;
        highlight.right = highlight.left + width + 12;
    } else {
        highlight.right = highlight.left + width + 8;
    }
    // A label wider than its area is cut to the area, so the highlight can't spill into a
    // neighbouring column. Right-justified text 120 wide in 100 to 200 would start at 72 and is
    // moved to 100.
    highlight.left = std::max(highlight.left, labelArea.left);
    highlight.right = std::min(highlight.right, labelArea.right);
    return highlight;
}

// The list's font (else the GUI's default), underlined, into `font`.
void makeUnderlined(CListCtrl& list, CFont& font)
{
    LOGFONT lf{};
    // Only a copy of the description is changed, so the list keeps its own font. Weight, face and
    // height carry over, which keeps underlined text in line with the other rows.
    if (CFont* own = list.GetFont()) own->GetLogFont(&lf);
    else ::GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    lf.lfCharSet = DEFAULT_CHARSET;
    font.CreateFontIndirect(&lf);
}

}  // namespace

// Works in three stages: the state, rectangles and colours shared by the whole row, then one pass
// over the columns that fills each background before drawing on it, and last the focus rectangle
// on top. An item whose record can't be fetched is left unpainted.
void CListBase::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CListCtrl& list = *m_pListCtrl;
    const int item = static_cast<int>(drawItem->itemID);
    auto record = GetLVITEM(item);
    if (!record) return;
    LVITEM* lvItem = &record->item;
    CDC* dc = CDC::FromHandle(drawItem->hDC);

    const bool selected = (lvItem->state & LVIS_SELECTED) != 0;
    const bool focusedList = GetFocus() == list.m_hWnd;
    const bool selectedAndFocused = selected && focusedList;
    const bool shownUnfocused = selected && (list.GetStyle() & LVS_SHOWSELALWAYS);
    // A selection is painted when the list has the focus, or without it when LVS_SHOWSELALWAYS is
    // set. Otherwise a selected item looks like any other.
    const bool showSelection = selectedAndFocused || shownUnfocused;
    const bool itemFocus = (lvItem->state & LVIS_FOCUSED) && focusedList;
    const bool fullRow = (m_dwExtendedStyle & LVS_EX_FULLROWSELECT) != 0;
    const bool column0First = IndexToOrder(0) == 0;

    CRect bounds, labelArea;
    list.GetItemRect(item, &bounds, LVIR_BOUNDS);
    // The label moves to the first displayed column but keeps the indent it has inside column 0,
    // which leaves room for the icons. If column 0 starts at 200 and its label at 222, a first
    // displayed column starting at 0 gets its label area at 22.
    if (!column0First && m_bKeepLabelLeft) {
        CRect bounds0, label;
        GetRealSubItemRect(item, 0, LVIR_BOUNDS, bounds0);
        list.GetItemRect(item, &label, LVIR_LABEL);
        GetRealSubItemRect(item, OrderToIndex(0), LVIR_BOUNDS, labelArea);
        labelArea.left += label.left - bounds0.left;
    } else {
        list.GetItemRect(item, &labelArea, LVIR_LABEL);
    }
    CRect focusRect = labelArea;
    if (fullRow) {
        focusRect = bounds;
        if (column0First || m_bKeepLabelLeft)
            focusRect.left = std::min(static_cast<int>(labelArea.left), list.GetColumnWidth(OrderToIndex(0)));
    }

    // The zero is never painted: each use of this colour below depends on showSelection, and then
    // one of the two branches has set it.
    COLORREF selection = 0;
    if (selectedAndFocused)
        selection = item == m_nHotItem ? m_crHot : GetSysColor(COLOR_HIGHLIGHT);
    else if (shownUnfocused)
        selection = GetSysColor(COLOR_BTNFACE);
    const COLORREF normalText = GetSysColor(COLOR_WINDOWTEXT);

    // Two-click activation underlines selected items. The hot item is underlined only when both
    // the underline-hot and one-click styles are set. Either way the text takes the hot colour,
    // unless the focused selection replaces it with the highlight text colour.
    const bool underlined =
        ((m_dwExtendedStyle & LVS_EX_TWOCLICKACTIVATE) && (selected || shownUnfocused)) ||
        ((m_dwExtendedStyle & LVS_EX_UNDERLINEHOT) && (m_dwExtendedStyle & LVS_EX_ONECLICKACTIVATE) && item == m_nHotItem);
    // Declared outside the loop because the device context uses it for all columns. It is selected
    // before any label is measured, so GetLabelWidth works with the font that is drawn.
    CFont underlineFont;
    CFont* oldFont = nullptr;
    if (underlined) {
        makeUnderlined(list, underlineFont);
        oldFont = dc->SelectObject(&underlineFont);
    }
    const COLORREF textColour = underlined ? m_crHot : normalText;

    const int count = list.GetHeaderCtrl()->GetItemCount();
    // Carries the right edge of the last column, so each column starts where the one before it
    // ended. With bounds starting at 0 and widths 80 and 50, the columns span 0 to 80 and 80 to
    // 130.
    int right = bounds.left;
    for (int order = 0; order < count; ++order) {
        const int column = OrderToIndex(order);
        LVCOLUMN lvc;
        // Just the format and the width are requested, so no other member of lvc may be relied on
        // below or in DrawSubItemText.
        lvc.mask = LVCF_FMT | LVCF_WIDTH;
        if (!list.GetColumn(column, &lvc)) break;
        std::unique_ptr<ItemRecord> subRecord;
        LVITEM* subItem = lvItem;
        // Column 0 reuses the record fetched for the row. The others need their own, and subRecord
        // must live until the text is drawn because subItem points into it.
        if (column > 0) {
            subRecord = GetLVITEM(item, column);
            if (!subRecord) break;
            subItem = &subRecord->item;
        }
        // The sign of the sort column gives the direction, so it is dropped before the step to a
        // 0-based index: -3 tints column 2. A value of 0 gives -1 and matches no column.
        const COLORREF background =
            m_bColorSortColumn && column == std::abs(m_nSortColumn) - 1 ? m_crSortColumn : list.GetBkColor();
        const CRect columnRect(right, bounds.top, right + lvc.cx, bounds.bottom);
        right = columnRect.right;
        // Column 0 shows the label where it is, or the first displayed column does with keep-label-left.
        const bool labelColumn = m_bKeepLabelLeft ? order == 0 : column == 0;
        CRect textRect = columnRect;
        if (labelColumn) {
            textRect = labelArea;
            textRect.left += m_nFirstColXOff;
            textRect.right -= column == 0 ? m_nFirstColXOff : m_nNextColXOff;
        } else {
            textRect.DeflateRect(m_nNextColXOff, 0);
        }
        const int labelWidth = GetLabelWidth(dc, subItem, textRect.Width());

        CRect highlight = labelArea;
        // Without full-row select, the highlight shrinks to the text, and the focus rectangle
        // takes the same shape. Column 0 is justified by m_nFormatOfSubItem0, while a column
        // standing in for it uses its own header format.
        if (labelColumn && (showSelection || (itemFocus && !fullRow)) && !fullRow) {
            const int justify = m_bKeepLabelLeft && (column != 0 || !column0First) ? (lvc.fmt & LVCFMT_JUSTIFYMASK)
                                                                                 : m_nFormatOfSubItem0;
            highlight = labelHighlight(labelArea, labelWidth, justify);
            focusRect = highlight;
        }

        // The label column is filled in pieces, so the icon area beside the label keeps the normal
        // or tinted background even under full-row select. The other columns of a full-row
        // selection are filled whole in the next branch.
        if (labelColumn && showSelection) {
            FillSolid(dc, CRect(columnRect.left, columnRect.top, highlight.left - 1, columnRect.bottom), background);
            FillSolid(dc, CRect(highlight.right + 1, columnRect.top, columnRect.right, columnRect.bottom), background);
            FillSolid(dc, CRect(highlight.left, columnRect.top, highlight.right, columnRect.bottom), selection);
            dc->SetBkColor(selection);
            dc->SetTextColor(selectedAndFocused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
        } else if (showSelection && fullRow) {
            FillSolid(dc, columnRect, selection);
            dc->SetBkColor(selection);
            dc->SetTextColor(selectedAndFocused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
        } else {
            FillSolid(dc, columnRect, background);
            dc->SetBkColor(background);
            dc->SetTextColor(textColour);
        }

        if (labelColumn) {
            CRect r;
            // The icons belong to the item, so they are drawn from the row's record even when the
            // label column shows another column's text. They come after the fills, which would
            // cover them.
            if (GetStateIconRect(item, r)) DrawStateIcon(dc, lvItem, r);
            if (GetRealSubItemRect(item, 0, LVIR_ICON, r)) DrawSmallIcon(dc, lvItem, r);
        }
        DrawSubItemText(dc, subItem, &lvc, textRect);
    }

    // The underlined font must leave the device context before its destructor runs, since a GDI
    // object can't be deleted while selected.
    if (oldFont) dc->SelectObject(oldFont);
    if (itemFocus) {
        dc->SetTextColor(normalText);
        dc->DrawFocusRect(focusRect);
    }
}

void CListBase::DrawSmallIcon(CDC* dc, LVITEM* item, LPRECT rect)
{
    if (!item || item->iImage <= 0) return;
    HIMAGELIST images = ImageListOf(LVSIL_SMALL);
    IMAGEINFO info;
    if (!images || !ImageList_GetImageInfo(images, item->iImage, &info)) return;
    // The drawn part is limited by both the cell and the image, so a narrow column crops the icon
    // and doesn't scale it.
    const int w = std::min(static_cast<int>(rect->right - rect->left + 1), static_cast<int>(info.rcImage.right - info.rcImage.left));
    const int h = std::min(static_cast<int>(rect->bottom - rect->top + 1), static_cast<int>(info.rcImage.bottom - info.rcImage.top));
    if (w <= 0 || h <= 0) return;
    const bool blend = (item->state & LVIS_SELECTED) && GetFocus() == m_pListCtrl->m_hWnd;
    ImageList_DrawEx(images, item->iImage, dc->m_hDC, rect->left, rect->top, w, h, CLR_NONE, CLR_DEFAULT,
                     blend ? ILD_BLEND50 : ILD_NORMAL);
}

void CListBase::DrawStateIcon(CDC* dc, LVITEM* item, LPRECT rect)
{
    // The state image number sits in bits 12 to 15 and counts from 1, with 0 for no icon. A state
    // of 0x2000 gives number 2, which is image index 1.
    const int number = item ? static_cast<int>((item->state & LVIS_STATEIMAGEMASK) >> 12) : 0;
    if (number == 0) return;
    HIMAGELIST images = ImageListOf(LVSIL_STATE);
    IMAGEINFO info;
    if (!images || !ImageList_GetImageInfo(images, number - 1, &info)) return;
    const int w = std::min(static_cast<int>(rect->right - rect->left + 1), static_cast<int>(info.rcImage.right - info.rcImage.left));
    const int h = std::min(static_cast<int>(rect->bottom - rect->top + 1), static_cast<int>(info.rcImage.bottom - info.rcImage.top));
    if (w <= 0 || h <= 0) return;
    const bool blend = (item->state & LVIS_SELECTED) && GetFocus() == m_pListCtrl->m_hWnd;
    ImageList_DrawEx(images, number - 1, dc->m_hDC, rect->left, rect->top, w, h, CLR_NONE, CLR_DEFAULT,
                     blend ? ILD_BLEND50 : ILD_NORMAL);
}

void CListBase::DrawSubItemText(CDC* dc, LVITEM* item, LVCOLUMN* column, LPRECT rect)
{
    // The colours and the font are those DrawItem has set on the device context. Text that is too
    // long ends in an ellipsis, an ampersand is shown as it is, and a null column means
    // left-justified.
    if (!item || !item->pszText || !*item->pszText || rect->right - rect->left <= 0) return;
    const int justify = column ? column->fmt & LVCFMT_JUSTIFYMASK : LVCFMT_LEFT;
    const UINT align = justify == LVCFMT_CENTER ? DT_CENTER : justify == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT;
    dc->DrawText(item->pszText, static_cast<int>(std::strlen(item->pszText)), rect,
                 align | DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER);
}

bool CListBase::OnEraseBkgnd(CDC* dc)
{
    // False leaves the erasing to the list's own handling. True promises that the whole clip box
    // has been painted.
    if (!m_bColorSortColumn || !dc) return false;
    CRect column;
    if (!m_pListCtrl->GetHeaderCtrl()->GetItemRect(std::abs(m_nSortColumn) - 1, &column)) return false;
    // Header rectangles don't move with the list's horizontal scrolling, so the offset is taken
    // off. A column at 200 to 300 scrolled by 50 is tinted from 150 to 250.
    const int scroll = m_pListCtrl->GetScrollPos(SB_HORZ);
    const int l = column.left - scroll, r = column.right - scroll;
    CRect clip;
    dc->GetClipBox(&clip);
    if (r <= clip.left || l >= clip.right) return false;
    const COLORREF background = m_pListCtrl->GetBkColor();
    // Up to three strips cover the clip box without overlap. For a clip of 0 to 400 and a column
    // at 150 to 250, these are background to 150, the tint to 250 and background to 400.
    if (l > clip.left) FillSolid(dc, CRect(clip.left, clip.top, l, clip.bottom), background);
    FillSolid(dc, CRect(std::max(l, static_cast<int>(clip.left)), clip.top, std::min(r, static_cast<int>(clip.right)), clip.bottom),
              m_crSortColumn);
    if (r < clip.right) FillSolid(dc, CRect(r, clip.top, clip.right, clip.bottom), background);
    return true;
}
