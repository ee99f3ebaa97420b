#include "ui/components/tools/NewHeaderCtrl.h"

CImageList* CNewHeaderCtrl::SetImageList(CImageList* list)
{
    CImageList* previous = m_pImageList;
    m_pImageList = list;
    return previous;
}

void CNewHeaderCtrl::SetItemImage(int column, int image)
{
    m_mapImageIndex.SetAt(column, image);
    HDITEM item;
    item.mask = HDI_FORMAT;
    if (!GetItem(column, &item)) return;
    item.fmt |= HDF_OWNERDRAW;
    SetItem(column, &item);
    Invalidate(TRUE);
}

int CNewHeaderCtrl::GetItemImage(int column) const
{
    int image = -1;
    return m_mapImageIndex.Lookup(column, image) ? image : -1;
}

void CNewHeaderCtrl::SetAutofit(bool autofit)
{
    m_bAutofit = autofit;
    Autofit(-1, 0);
}

void CNewHeaderCtrl::Autofit(int column, int width)
{
    const int count = GetItemCount();
    if (!m_bAutofit) return;
    SetRedraw(FALSE);
    CRect parent;
    if (CWnd* p = GetParent()) p->GetClientRect(&parent);
    int target = parent.Width();
    if (column != -1) target -= width;
    int sum = 0;
    std::vector<int> widths(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        HDITEM item;
        item.mask = HDI_WIDTH;
        if (GetItem(i, &item)) widths[static_cast<std::size_t>(i)] = item.cxy;
        if (i != column) sum += widths[static_cast<std::size_t>(i)];
    }
    // A zero sum leaves the widths as they are.
    if (sum != target && sum != 0 && count > 0) {
        for (int i = 0; i < count; ++i) {
            if (i == column) continue;
            HDITEM item;
            item.mask = HDI_WIDTH;
            item.cxy = static_cast<int>(static_cast<long long>(widths[static_cast<std::size_t>(i)]) * target / sum);
            SetItem(i, &item);
        }
    }
    SetRedraw(TRUE);
    Invalidate(TRUE);
}

void CNewHeaderCtrl::OnEndTrack(NMHDR* notify, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHEADER*>(notify);
    if (m_bAutofit && header->pitem) Autofit(header->iItem, header->pitem->cxy);
    if (result) *result = 0;
}

BOOL CNewHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_NOTIFY) {
        auto* notify = reinterpret_cast<NMHDR*>(lParam);
        if (notify && notify->code == HDN_ENDTRACKA) {
            OnEndTrack(notify, result);
            return TRUE;
        }
    }
    return CHeaderCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CNewHeaderCtrl::DrawItem(DRAWITEMSTRUCT* dis)
{
    CDC dc;
    dc.Attach(dis->hDC);
    const int saved = dc.SaveDC();
    CRect r(dis->rcItem);
    HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    SelectClipRgn(dc.m_hDC, clip);
    DeleteObject(clip);
    SIZE space{};
    GetTextExtentPoint32(dc.m_hDC, " ", 1, &space);
    const int m = 2 * space.cx;

    char caption[256] = {};
    HDITEM item;
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = caption;
    item.cchTextMax = 255;
    GetItem(static_cast<int>(dis->itemID), &item);

    UINT flags = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_VCENTER | DT_END_ELLIPSIS;
    const bool right = !(item.fmt & HDF_CENTER) && (item.fmt & HDF_RIGHT);
    if (item.fmt & HDF_CENTER)
        flags |= DT_CENTER;
    else if (item.fmt & HDF_RIGHT)
        flags |= DT_RIGHT;
    const bool pressed = dis->itemState == ODS_SELECTED;
    const auto drawCaption = [&] {
        if (pressed) {
            r.left += 1;
            r.right += 1;
            r.top += 2;
        }
        r.left += m;
        r.right -= m;
        if (r.left < r.right) DrawText(dc.m_hDC, caption, -1, &r, flags);
    };
    if (!right) drawCaption();
    const int image = GetItemImage(static_cast<int>(dis->itemID));
    if (m_pImageList && image != -1) {
        IMAGEINFO info;
        if (m_pImageList->GetImageInfo(image, &info)) {
            const int iw = info.rcImage.right - info.rcImage.left;
            const int x = right ? r.left : r.right - iw - 1 + m;
            m_pImageList->Draw(&dc, image, POINT{x, m / 3}, ILD_TRANSPARENT);
            r.left += m / 2 + iw;
        }
    }
    if (right) drawCaption();
    dc.RestoreDC(saved);
    dc.Detach();
}
