// The list control wrapper and the views of the MFC stand-in.

#include <string>
#include <vector>

#include "platform/mfc/AfxCView.h"

namespace afx {

// ---- CListCtrl ----

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_LISTVIEW, nullptr, style, rect, parent, id);
}

// Does nothing by default. An owner-drawn list overrides it and is called through OnChildNotify.
void CListCtrl::DrawItem(DRAWITEMSTRUCT*) {}

// Takes the WM_DRAWITEM that the parent reflects back to the control and turns it into a virtual
// DrawItem call. Other messages go on to CWnd.
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    // The result pointer is optional; returning TRUE is what marks the message as handled.
    if (result) *result = TRUE;
    return TRUE;
}

int CListCtrl::InsertItem(int index, const char* text)
{
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<char*>(text);
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int index, const char* text, int image)
{
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = const_cast<char*>(text);
    item.iImage = image;
    return InsertItem(&item);
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    // Grows the buffer until the text fits.
    for (int size = 256;; size *= 2) {
        // A new zero-filled buffer each round, so it reads as an empty text if the message writes
        // nothing.
        std::vector<char> buffer(static_cast<std::size_t>(size));
        LVITEM lv;
        lv.iSubItem = subItem;
        lv.pszText = buffer.data();
        lv.cchTextMax = size;
        const auto n = static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
        // A count of size - 1 may be an exact fit or a cut text, so it is tried again. A text of
        // 300 characters fills 255 of the first 256 bytes, then fits at 512 because 300 < 511.
        if (n < size - 1) return CString(buffer.data());
    }
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text)
{
    LVITEM lv;
    lv.iSubItem = subItem;
    lv.pszText = const_cast<char*>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEM lv;
    // Only the bits set in the mask change: state 0 with a mask clears those bits.
    lv.state = state;
    lv.stateMask = mask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    LVITEM lv;
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    // 0 stands both for a failed read and for a stored 0; callers cannot tell them apart.
    return GetItem(&lv) ? static_cast<DWORD_PTR>(lv.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEM lv;
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    lv.lParam = static_cast<LPARAM>(data);
    return SetItem(&lv);
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int)
{
    LVCOLUMN c;
    // A negative width leaves LVCF_WIDTH out, so the cx set below is not taken as a width.
    c.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0);
    c.pszText = const_cast<char*>(heading);
    c.fmt = format;
    c.cx = width;
    return InsertColumn(column, &c);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    return CWnd::FromHandleAs<CHeaderCtrl>(header);
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which)
{
    SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr));
    return nullptr;
}

// ---- views ----

void CView::OnInitialUpdate() { Invalidate(); }

CFrameWnd* CView::GetParentFrame() const
{
    // Starts at the parent, so the view itself is never the answer, and the nearest enclosing
    // frame wins.
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame;
    return nullptr;
}

void CView::OnPaint()
{
    // Its constructor begins the paint and its destructor ends it, which validates the update
    // region; without that WM_PAINT would keep coming.
    CPaintDC dc(this);
    OnDraw(&dc);
}

// The view frees itself once its window is gone, so it must be made with new, and nothing may
// touch it afterwards.
void CView::PostNcDestroy() { delete this; }

BOOL CCtrlView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.lpszClass = m_strClass;
    // Adds to the caller's styles instead of replacing them.
    cs.style |= m_dwDefaultStyle;
    return CView::PreCreateWindow(cs);
}

// Painting does not come here, as OnPaint hands the message to the control.
void CCtrlView::OnDraw(CDC*) {}

// The control paints itself.
void CCtrlView::OnPaint() { Default(); }

void CListView::DrawItem(DRAWITEMSTRUCT*) {}

// The same routing as in CListCtrl, repeated because this class passes unhandled messages up
// through CCtrlView.
BOOL CListView::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM) return CCtrlView::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

}  // namespace afx
