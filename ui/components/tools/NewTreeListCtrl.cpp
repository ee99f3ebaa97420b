#include "ui/components/tools/NewTreeListCtrl.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

#include "ui/components/tools/TLFrame.h"
#include "ui/components/tools/TLItem.h"

namespace {

struct SortRecord {
    int column;
    BOOL ascending;
};

// The digit run from the first digit, saturating at INT_MAX; `prefix` is
// what comes before it.
bool numberPart(const std::string& text, std::string& prefix, int& number)
{
    const std::size_t first = text.find_first_of("0123456789");
    prefix = text.substr(0, first);
    number = 0;
    if (first == std::string::npos) return false;
    long long value = 0;
    for (std::size_t i = first; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) value = INT_MAX;
    }
    number = static_cast<int>(value);
    return true;
}

int compareNoCase(const std::string& a, const std::string& b)
{
    return CString(a.c_str()).CompareNoCase(b.c_str());
}

}  // namespace

CNewTreeListCtrl::CNewTreeListCtrl(bool transparent) : m_bTransparent(transparent) {}

CNewTreeListCtrl::~CNewTreeListCtrl()
{
    if (IsWindow()) freeAll(GetRootItem());
}

CTLItem* CNewTreeListCtrl::dataOf(HTREEITEM item) const
{
    if (!item || !IsWindow()) return nullptr;
    TVITEM tv;
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    if (!GetItem(&tv)) return nullptr;
    return reinterpret_cast<CTLItem*>(tv.lParam);
}

CTLFrame* CNewTreeListCtrl::frame() const
{
    return dynamic_cast<CTLFrame*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

void CNewTreeListCtrl::freeAll(HTREEITEM item)
{
    MemDeleteAllItems(item);
}

// ---- columns ----

int CNewTreeListCtrl::InsertColumn(int column, const char* heading, int format, int width, int)
{
    HDITEM item;
    item.mask = HDI_TEXT | HDI_FORMAT | (width != -1 ? HDI_WIDTH : 0);
    std::string text = heading ? heading : "";
    item.pszText = &text[0];
    item.fmt = HDF_OWNERDRAW | (format == 1 ? HDF_RIGHT : format == 2 ? HDF_CENTER : HDF_LEFT);
    item.cxy = width;
    const int index = m_wndHeader.InsertItem(column, &item);
    ++m_nColumns;
    if (m_nColumns == 1) m_wndHeader.SetItemImage(index, 0);
    RecalcColumnsWidth();
    return index;
}

void CNewTreeListCtrl::DeleteColumn(int column)
{
    if (column < 0 || column >= m_nColumns) return;
    m_wndHeader.DeleteItem(column);
    --m_nColumns;
    RecalcColumnsWidth();
}

int CNewTreeListCtrl::GetColumnWidth(int column) const
{
    HDITEM item;
    item.mask = HDI_WIDTH;
    return m_wndHeader.GetItem(column, &item) ? item.cxy : 0;
}

int CNewTreeListCtrl::GetColumnAlign(int column) const
{
    HDITEM item;
    item.mask = HDI_FORMAT;
    if (!m_wndHeader.GetItem(column, &item)) return 0;
    return (item.fmt & HDF_RIGHT) ? 1 : (item.fmt & HDF_CENTER) ? 2 : 0;
}

void CNewTreeListCtrl::SetColumnAlign(int column, int alignment)
{
    HDITEM item;
    item.mask = HDI_FORMAT;
    item.fmt = alignment;
    m_wndHeader.SetItem(column, &item);
    m_wndHeader.SetItemImage(column, -1);
}

void CNewTreeListCtrl::SetColumnWidth(int column, int width)
{
    const int count = m_wndHeader.GetItemCount();
    if (column < 0 || column >= count) return;
    if (width < 0) {
        CRect client;
        GetClientRect(&client);
        width = client.Width();
        for (int i = 0; i < count; ++i)
            if (i != column) width -= GetColumnWidth(i);
        if (CTLFrame* f = frame(); f && f->VerticalScrollVisible()) width -= GetSystemMetrics(SM_CXVSCROLL);
        if (width < 0) return;
    }
    const bool last = column == count - 1;
    if (last) {
        HDITEM temp;
        temp.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        char text[] = "Bidon";
        temp.pszText = text;
        temp.cxy = 0;
        temp.fmt = HDF_OWNERDRAW;
        m_wndHeader.InsertItem(count, &temp);
        ++m_nColumns;
        if (m_nColumns == 1) m_wndHeader.SetItemImage(0, 0);
        RecalcColumnsWidth();
    }
    HDITEM item;
    item.mask = HDI_WIDTH;
    item.cxy = width;
    m_wndHeader.SetItem(column, &item);
    if (last) DeleteColumn(m_nColumns - 1);
    RecalcColumnsWidth();
}

void CNewTreeListCtrl::RecalcColumnsWidth()
{
    m_nColumnsWidth = 0;
    for (int i = 0; i < m_nColumns; ++i) m_nColumnsWidth += GetColumnWidth(i);
}

void CNewTreeListCtrl::SetFillColumn(int column)
{
    m_nFillColumn = column;
    SetColumnWidth(column, -1);
}

void CNewTreeListCtrl::AdaptColumnsWidth()
{
    if (m_nFillColumn >= 0) {
        CRect client;
        GetClientRect(&client);
        int width = client.Width();
        for (int i = 0; i < m_nColumns; ++i)
            if (i != m_nFillColumn) width -= GetColumnWidth(i);
        if (width >= 1) SetColumnWidth(m_nFillColumn, width);
    }
    m_wndHeader.SetRedraw(TRUE);
    m_wndHeader.Invalidate(TRUE);
}

void CNewTreeListCtrl::OnSize(UINT type, int cx, int cy)
{
    CTreeCtrl::OnSize(type, cx, cy);
    if (m_nFillColumn >= 0 && cx != m_nColumnsWidth) SetColumnWidth(m_nFillColumn, -1);
}

// ---- rows ----

HTREEITEM CNewTreeListCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT | TVIF_PARAM, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CNewTreeListCtrl::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent,
                                       HTREEITEM after)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, image, selectedImage, 0, 0, 0,
                      parent, after);
}

HTREEITEM CNewTreeListCtrl::InsertItem(UINT mask, const char* text, int image, int selectedImage, UINT state,
                                       UINT stateMask, LPARAM data, HTREEITEM parent, HTREEITEM after)
{
    auto row = std::make_unique<CTLItem>();
    row->InsertItem(text ? text : "");
    row->m_itemData = static_cast<DWORD>(data);
    ++m_nItems;
    if (CTLFrame* f = frame()) f->ResetScrollBar();
    HTREEITEM item = CTreeCtrl::InsertItem(mask, "", image, selectedImage, state, stateMask,
                                           reinterpret_cast<LPARAM>(row.get()), parent, after);
    if (item && (mask & TVIF_PARAM)) row.release();
    if (!item) --m_nItems;
    return item;
}

HTREEITEM CNewTreeListCtrl::CopyItem(HTREEITEM item, HTREEITEM parent, HTREEITEM after)
{
    CTLItem* source = dataOf(item);
    if (!source || ItemHasChildren(item)) return nullptr;
    TVITEM tv;
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = 0xFFFFFFFF;
    GetItem(&tv);
    auto copy = std::make_unique<CTLItem>(*source);
    HTREEITEM made = CTreeCtrl::InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM, "",
                                           tv.iImage, tv.iSelectedImage, tv.state, 0xFFFFFFFF,
                                           reinterpret_cast<LPARAM>(copy.get()), parent, after);
    if (!made) return nullptr;
    copy.release();
    ++m_nItems;
    return made;
}

HTREEITEM CNewTreeListCtrl::MoveItem(HTREEITEM item, HTREEITEM parent, HTREEITEM after)
{
    CTLItem* source = dataOf(item);
    if (!source || ItemHasChildren(item) || parent == item || after == item) return nullptr;
    TVITEM tv;
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = 0xFFFFFFFF;
    GetItem(&tv);
    auto copy = std::make_unique<CTLItem>(*source);
    if (!DeleteItem(item)) return nullptr;
    HTREEITEM made = CTreeCtrl::InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM, "",
                                           tv.iImage, tv.iSelectedImage, tv.state, 0xFFFFFFFF,
                                           reinterpret_cast<LPARAM>(copy.get()), parent, after);
    if (!made) return nullptr;
    copy.release();
    ++m_nItems;
    return made;
}

BOOL CNewTreeListCtrl::SetItemText(HTREEITEM item, int column, const char* text)
{
    CTLItem* row = dataOf(item);
    if (!row) return FALSE;
    row->SetSubstring(column, text ? text : "");
    return TRUE;
}

std::string CNewTreeListCtrl::GetItemText(HTREEITEM item, int column) const
{
    CTLItem* row = dataOf(item);
    return row ? row->GetSubstring(column) : std::string();
}

DWORD CNewTreeListCtrl::GetItemData(HTREEITEM item) const
{
    CTLItem* row = dataOf(item);
    return row ? row->m_itemData : 0;
}

BOOL CNewTreeListCtrl::SetItemData(HTREEITEM item, DWORD data)
{
    CTLItem* row = dataOf(item);
    if (!row) return FALSE;
    row->m_itemData = data;
    return TRUE;
}

BOOL CNewTreeListCtrl::SetItemColor(HTREEITEM item, COLORREF color, BOOL invalidate)
{
    CTLItem* row = dataOf(item);
    if (!row) return FALSE;
    row->m_Color = color;
    if (invalidate) Invalidate(TRUE);
    return TRUE;
}

BOOL CNewTreeListCtrl::SetItemBold(HTREEITEM item, BOOL bold, BOOL invalidate)
{
    CTLItem* row = dataOf(item);
    if (!row) return FALSE;
    row->m_Bold = bold ? 1 : 0;
    if (invalidate) Invalidate(TRUE);
    return TRUE;
}

BOOL CNewTreeListCtrl::SetItemToolTipString(HTREEITEM item, const char* text)
{
    CTLItem* row = dataOf(item);
    if (!row) return FALSE;
    row->SetToolTipString(text ? text : "");
    return TRUE;
}

BOOL CNewTreeListCtrl::DeleteItem(HTREEITEM item)
{
    CTLItem* row = dataOf(item);
    if (!row) return FALSE;
    delete row;
    TVITEM tv;
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    tv.lParam = 0;
    CTreeCtrl::SetItem(&tv);
    while (HTREEITEM child = GetChildItem(item))
        if (!DeleteItem(child)) return FALSE;
    --m_nItems;
    return CTreeCtrl::DeleteItem(item);
}

BOOL CNewTreeListCtrl::DeleteAllItems()
{
    // The wait cursor while the rows go, the previous one back after.
    struct WaitCursor {
        HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        ~WaitCursor() { SetCursor(previous); }
    } wait;
    CleanData();
    return TRUE;
}

void CNewTreeListCtrl::CleanData()
{
    freeAll(GetRootItem());
    m_nItems = 0;
    SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

void CNewTreeListCtrl::MemDeleteAllItems(HTREEITEM item)
{
    for (; item; item = GetNextSiblingItem(item)) {
        delete dataOf(item);
        TVITEM tv;
        tv.mask = TVIF_PARAM;
        tv.hItem = item;
        tv.lParam = 0;
        CTreeCtrl::SetItem(&tv);
        if (HTREEITEM child = GetChildItem(item)) MemDeleteAllItems(child);
    }
}

HTREEITEM CNewTreeListCtrl::GetTreeItem(int row) const
{
    if (row < 0) return nullptr;
    HTREEITEM item = GetRootItem();
    for (int i = 0; item && i < row; ++i) item = GetNextSiblingItem(item);
    return item;
}

int CNewTreeListCtrl::GetListItem(HTREEITEM item) const
{
    HTREEITEM at = GetRootItem();
    if (!at) return 0;
    for (int i = 0; at; ++i, at = GetNextSiblingItem(at))
        if (at == item) return i;
    return -1;
}

// ---- selection ----

BOOL CNewTreeListCtrl::SelectItem(HTREEITEM item)
{
    if (!item) return Select(nullptr, TVGN_CARET);
    if (!m_nMultiSelection) {
        Select(nullptr, TVGN_CARET);
        return Select(item, TVGN_CARET);
    }
    CTLItem* row = dataOf(item);
    if (!row) return FALSE;
    row->m_Selected = 1;
    return Select(item, TVGN_CARET);
}

BOOL CNewTreeListCtrl::SetItemSelect(HTREEITEM item, BOOL select, BOOL invalidate)
{
    CTLItem* row = dataOf(item);
    if (!row) return FALSE;
    if (m_nMultiSelection)
        row->m_Selected = select ? 1 : 0;
    else
        Select(select ? item : nullptr, TVGN_CARET);
    if (invalidate) Invalidate(TRUE);
    return TRUE;
}

BOOL CNewTreeListCtrl::IsItemSelected(HTREEITEM item) const
{
    CTLItem* row = dataOf(item);
    if (!row) return FALSE;
    return m_nMultiSelection ? row->m_Selected != 0 : GetSelectedItem() == item;
}

BOOL CNewTreeListCtrl::SwapItemSelect(HTREEITEM item)
{
    return SetItemSelect(item, !IsItemSelected(item), FALSE);
}

BOOL CNewTreeListCtrl::SetMultiSelection(BOOL on)
{
    if ((m_nMultiSelection != 0) == (on != 0)) return TRUE;
    if (on) {
        m_nMultiSelection = 1;
        return TRUE;
    }
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item))
        if (IsItemSelected(item) && !SwapItemSelect(item)) return FALSE;
    m_nMultiSelection = 0;
    return TRUE;
}

BOOL CNewTreeListCtrl::IsItemChecked(HTREEITEM item) const
{
    return (GetItemState(item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

HTREEITEM CNewTreeListCtrl::GetFirstCheckedItem() const
{
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item))
        if (IsItemChecked(item)) return item;
    return nullptr;
}

HTREEITEM CNewTreeListCtrl::GetNextCheckedItem(HTREEITEM item) const
{
    for (item = item ? GetNextSiblingItem(item) : nullptr; item; item = GetNextSiblingItem(item))
        if (IsItemChecked(item)) return item;
    return nullptr;
}

HTREEITEM CNewTreeListCtrl::GetPrevCheckedItem(HTREEITEM item) const
{
    for (item = item ? GetPrevSiblingItem(item) : nullptr; item; item = GetPrevSiblingItem(item))
        if (IsItemChecked(item)) return item;
    return nullptr;
}

// ---- editing ----

BOOL CNewTreeListCtrl::EditLabel(HTREEITEM item, int column)
{
    if (m_pEditWnd || m_nEditedColumn != -1) return FALSE;
    CEdit* edit = CTreeCtrl::EditLabel(item);
    if (!edit) return FALSE;
    m_pEditWnd = edit;
    edit->SetWindowText(GetItemText(item, column).c_str());
    edit->SetSel(0, -1);
    edit->SendMessage(EM_SCROLLCARET);
    edit->SetFocus();
    m_nEditedColumn = column;
    Invalidate(FALSE);
    return TRUE;
}

BOOL CNewTreeListCtrl::AllowedEditing(HTREEITEM)
{
    return TRUE;
}

BOOL CNewTreeListCtrl::CancelEditing()
{
    CleanEdit();
    return TRUE;
}

BOOL CNewTreeListCtrl::ChangeEditing(HTREEITEM item, const std::string& text)
{
    SetItemText(item, m_nEditedColumn, text.c_str());
    CleanEdit();
    return TRUE;
}

void CNewTreeListCtrl::CleanEdit()
{
    m_nEditedColumn = -1;
    m_pEditWnd = nullptr;
}

// ---- sorting ----

BOOL CNewTreeListCtrl::SortItems(int column, BOOL ascending, HTREEITEM parent)
{
    SortRecord record{column, ascending};
    TVSORTCB sort;
    sort.hParent = parent ? parent : TVI_ROOT;
    sort.lpfnCompare = &CNewTreeListCtrl::CompareFunc;
    sort.lParam = reinterpret_cast<LPARAM>(&record);
    return SortChildrenCB(&sort);
}

int CNewTreeListCtrl::CompareFunc(LPARAM row1, LPARAM row2, LPARAM sort)
{
    const auto* a = reinterpret_cast<const CTLItem*>(row1);
    const auto* b = reinterpret_cast<const CTLItem*>(row2);
    const auto* record = reinterpret_cast<const SortRecord*>(sort);
    const std::string A = a ? a->GetSubstring(record->column) : std::string();
    const std::string B = b ? b->GetSubstring(record->column) : std::string();
    std::string pa, pb;
    int na = 0, nb = 0;
    const bool da = numberPart(A, pa, na);
    const bool db = numberPart(B, pb, nb);
    int result;
    if (!da && !db)
        result = compareNoCase(A, B);
    else if (pa != pb)
        result = compareNoCase(A, B);
    else
        result = na > nb ? 1 : na < nb ? -1 : compareNoCase(A, B);
    return record->ascending ? result : -result;
}

// ---- painting ----

int CNewTreeListCtrl::rowLeft(HTREEITEM, const RECT& label) const
{
    const int first = GetColumnWidth(0);
    return (first < label.left && m_nColumns > 1) ? first : static_cast<int>(label.left);
}

void CNewTreeListCtrl::DrawItemText(CDC* dc, std::string text, CRect rect, int width, int alignment)
{
    bool cut = false;
    while (!text.empty() && dc->GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx > width - 8) {
        text.pop_back();
        cut = true;
    }
    if (cut) {
        if (!text.empty()) text.pop_back();
        text += "...";
    }
    rect.right = rect.left + width - 4;
    if (text.empty() || rect.right <= rect.left) return;
    const UINT align = alignment == 0 ? DT_LEFT : alignment == 2 ? DT_CENTER : DT_RIGHT;
    dc->DrawText(text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER | align);
}

void CNewTreeListCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect clip;
    dc.GetClipBox(&clip);
    const COLORREF treeBk = GetBkColor();
    const bool hasBk = treeBk != static_cast<COLORREF>(-1);
    const COLORREF bk = hasBk ? treeBk : GetSysColor(COLOR_WINDOW);
    if (!m_bTransparent && hasBk) dc.SetBkColor(bk);
    dc.SetViewportOrg(m_nOffset, 0);
    if (m_bTransparent)
        dc.SetBkMode(TRANSPARENT);
    else
        dc.SetTextColor(bk);
    CTreeCtrl::DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc.m_hDC), 0);

    std::vector<HTREEITEM> rows;
    const UINT visible = GetVisibleCount();
    for (HTREEITEM item = GetFirstVisibleItem(); item && rows.size() < visible + 1; item = GetNextVisibleItem(item))
        rows.push_back(item);

    CRect client;
    GetClientRect(&client);
    const int first = GetColumnWidth(0);
    if (!m_bTransparent) {
        dc.FillSolidRect(first, 1, client.Width(), client.Height(), bk);
        for (HTREEITEM item : rows) {
            CRect label;
            GetItemRect(item, &label, TRUE);
            const int x0 = rowLeft(item, label);
            dc.FillSolidRect(x0, label.top, m_nColumnsWidth - x0, label.Height(), bk);
        }
    }

    LOGFONT lf{};
    HFONT current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    ::GetObject(current ? current : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    CFont normal, bold;
    normal.CreateFontIndirect(&lf);
    lf.lfWeight = 700;
    lf.lfCharSet = DEFAULT_CHARSET;
    bold.CreateFontIndirect(&lf);
    CFont* previous = dc.SelectObject(&normal);
    HFONT previousFont = previous ? static_cast<HFONT>(previous->m_hObject) : nullptr;

    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
    CEdit* edit = GetEditControl();
    for (HTREEITEM item : rows) {
        CTLItem* row = dataOf(item);
        if (!row) continue;
        CRect label;
        GetItemRect(item, &label, TRUE);
        const int x0 = rowLeft(item, label);
        const bool selected = IsItemSelected(item);
        if (selected) {
            const COLORREF fill = row->m_Color != windowText ? row->m_Color : GetSysColor(COLOR_HIGHLIGHT);
            CRect r(x0, label.top, m_nColumnsWidth, label.bottom);
            dc.FillSolidRect(&r, fill);
            dc.DrawFocusRect(&r);
            dc.SetBkColor(fill);
            dc.SetTextColor(row->m_Color == windowText ? GetSysColor(COLOR_HIGHLIGHTTEXT) : bk);
        } else {
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(row->m_Color);
        }
        if (row->m_Bold) dc.SelectObject(&bold);
        const bool editing = selected && m_nEditedColumn >= 0;
        if (editing && edit && m_nEditedColumn == 0) {
            edit->MoveWindow(x0 + 2 + m_nOffset, label.top, first - x0 - 2, label.Height(), TRUE);
        } else {
            DrawItemText(&dc, row->GetSubstring(0), CRect(x0 + 2, label.top, first, label.bottom), first - x0 - 2,
                         GetColumnAlign(0));
        }
        int xc = first;
        for (int c = 1; c < m_nColumns; ++c) {
            const int wc = GetColumnWidth(c);
            if (editing && m_pEditWnd && m_nEditedColumn == c)
                m_pEditWnd->MoveWindow(xc + m_nOffset, label.top, wc, label.Height(), TRUE);
            else
                DrawItemText(&dc, row->GetSubstring(c), CRect(xc, label.top, xc + wc, label.bottom), wc,
                             GetColumnAlign(c));
            xc += wc;
        }
        if (!selected) dc.SetTextColor(windowText);
        dc.SelectObject(&normal);
    }
    if (previousFont) dc.SelectObject(static_cast<HGDIOBJ>(previousFont));
}

// ---- mouse and keys ----

void CNewTreeListCtrl::OnLButtonDown(UINT, CPoint point)
{
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    if (item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMINDENT | TVHT_ONITEMSTATEICON |
                          TVHT_ONITEMRIGHT)))
        SelectItem(item);
    if (m_nColumns > 0 && point.x >= GetColumnWidth(0)) {
        SetFocus();
        ResetVertScrollBar();
        return;
    }
    item = HitTest(CPoint(point.x - m_nOffset, point.y), &flags);
    if (item && (flags & TVHT_ONITEMBUTTON)) Expand(item, TVE_TOGGLE);
    SetFocus();
    ResetVertScrollBar();
}

void CNewTreeListCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (m_nColumns > 0 && point.x >= GetColumnWidth(0)) {
        SetFocus();
        return;
    }
    CTreeCtrl::OnLButtonDblClk(flags, point);
    ResetVertScrollBar();
    SetFocus();
}

void CNewTreeListCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    CTreeCtrl::OnKeyDown(key, repeat, flags);
    ResetVertScrollBar();
}

void CNewTreeListCtrl::OnDestroy()
{
    freeAll(GetRootItem());
    CTreeCtrl::OnDestroy();
}

int CNewTreeListCtrl::OnCreate(CREATESTRUCT* cs)
{
    return CTreeCtrl::OnCreate(cs) == -1 ? -1 : 0;
}

void CNewTreeListCtrl::ResetVertScrollBar()
{
    CTLFrame* f = frame();
    if (!f || !f->m_horScrollBar.GetSafeHwnd()) return;
    CRect fr, hr, sr, tr;
    f->GetClientRect(&fr);
    m_wndHeader.GetClientRect(&hr);
    f->m_horScrollBar.GetClientRect(&sr);
    GetClientRect(&tr);
    const int Wf = fr.Width(), Hf = fr.Height(), Hh = hr.Height(), Hs = sr.Height(), Wt = tr.Width();
    const int C = m_nColumnsWidth, V = GetSystemMetrics(SM_CXVSCROLL);
    const bool horizontal = f->HorizontalScrollVisible();
    const bool vertical = f->VerticalScrollVisible();
    const UINT keep = SWP_NOMOVE | SWP_NOZORDER;
    SetWindowPos(nullptr, 0, 0, Wf, horizontal ? Hf - Hh - Hs : Hf - Hh, keep);
    int lo = 0, hi = 0;
    if (horizontal && !vertical) {
        f->m_horScrollBar.SetWindowPos(nullptr, 0, 0, Wf, Hs, keep);
        f->m_horScrollBar.GetScrollRange(&lo, &hi);
        if (hi - lo == V + (C - Wt)) {
            if (hi - V > 0) {
                f->m_horScrollBar.SetScrollRange(lo, hi - V);
            } else {
                f->m_horScrollBar.EnableWindow(FALSE);
                f->m_horScrollBar.ShowWindow(SW_HIDE);
                SetWindowPos(nullptr, 0, 0, Wf, Hf - Hh, keep);
                f->m_horScrollBar.SetScrollRange(0, 0);
                m_nOffset = 0;
                Invalidate(TRUE);
                const int s = CTLFrame::StretchWidth(C, Wf);
                m_wndHeader.SetWindowPos(nullptr, 0, 0, s > Wf ? s : Wf, Hh, SWP_NOZORDER | SWP_SHOWWINDOW);
            }
        }
    } else if (horizontal && vertical) {
        f->m_horScrollBar.SetWindowPos(nullptr, 0, 0, Wf - V, Hs, keep);
        f->m_horScrollBar.GetScrollRange(&lo, &hi);
        if (hi - lo == C - Wt - V) f->m_horScrollBar.SetScrollRange(lo, hi + V);
    } else if (!horizontal && vertical && C > Wt) {
        f->m_horScrollBar.EnableWindow(TRUE);
        f->m_horScrollBar.ShowWindow(SW_SHOW);
        SetWindowPos(nullptr, 0, 0, Wf, Hf - Hh - Hs, keep);
        f->m_horScrollBar.SetWindowPos(nullptr, 0, 0, Wf - V, Hs, keep);
        f->m_horScrollBar.SetScrollRange(0, C - Wt);
    }
}

// ---- tool tips ----

void CNewTreeListCtrl::PreSubclassWindow()
{
    CTreeCtrl::PreSubclassWindow();
    EnableToolTips(TRUE);
}

INT_PTR CNewTreeListCtrl::OnToolHitTest(CPoint point, TOOLINFO* info) const
{
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    if (!item || !(flags & TVHT_ONITEMLABEL)) return -1;
    CRect label;
    GetItemRect(item, &label, TRUE);
    info->hwnd = m_hWnd;
    info->uId = reinterpret_cast<UINT_PTR>(item);
    info->rect = label;
    info->lpszText = LPSTR_TEXTCALLBACK;
    return static_cast<INT_PTR>(reinterpret_cast<UINT_PTR>(item));
}

BOOL CNewTreeListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && (hdr->code == TTN_NEEDTEXTA || hdr->code == TTN_NEEDTEXTW))
        if (OnToolTipText(static_cast<UINT>(wParam), hdr, result)) return TRUE;
    return CTreeCtrl::OnNotify(wParam, lParam, result);
}

BOOL CNewTreeListCtrl::OnToolTipText(UINT, NMHDR* notify, LRESULT* result)
{
    const bool narrow = notify->code == TTN_NEEDTEXTA;
    auto* a = reinterpret_cast<NMTTDISPINFOA*>(notify);
    auto* w = reinterpret_cast<NMTTDISPINFOW*>(notify);
    const UINT flags = narrow ? a->uFlags : w->uFlags;
    if ((flags & TTF_IDISHWND) && notify->idFrom == reinterpret_cast<UINT_PTR>(m_hWnd)) return FALSE;
    CTLItem* row = dataOf(reinterpret_cast<HTREEITEM>(notify->idFrom));
    std::string text;
    if (row) text = row->GetToolTipString().empty() ? row->GetSubstring(0) : row->GetToolTipString();
    ::SendMessage(notify->hwndFrom, TTM_SETMAXTIPWIDTH, 0, 3000);
    // The request's buffer holds 79 characters and the terminator: longer
    // texts go through the control's own buffer.
    if (narrow) {
        if (text.size() >= sizeof a->szText) {
            m_pNarrowTip.reset(new char[text.size() + 1]);
            std::memcpy(m_pNarrowTip.get(), text.c_str(), text.size() + 1);
            a->lpszText = m_pNarrowTip.get();
        } else {
            std::memcpy(a->szText, text.c_str(), text.size() + 1);
            a->lpszText = a->szText;
        }
    } else {
        const int length = static_cast<int>(text.size());
        const int size = length ? MultiByteToWideChar(CP_ACP, 0, text.c_str(), length, nullptr, 0) : 0;
        wchar_t* target = w->szText;
        if (size >= static_cast<int>(std::size(w->szText))) {
            m_pWideTip.reset(new wchar_t[static_cast<std::size_t>(size) + 1]);
            target = m_pWideTip.get();
        }
        if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), length, target, size);
        target[size > 0 ? size : 0] = L'\0';
        w->lpszText = target;
    }
    if (result) *result = 0;
    return TRUE;
}
