#include "ui/components/tools/TLFrame.h"

#include <string>

#include "ui/components/tools/NewTreeListCtrl.h"
#include "ui/components/tools/ToolsResources.h"

namespace {

constexpr UINT kHeaderId = 337, kTreeId = 373, kScrollId = 377;

LRESULT DummyWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

CTLFrame::CTLFrame() = default;

CTLFrame::~CTLFrame()
{
    if (m_horScrollBar.GetSafeHwnd()) m_horScrollBar.DestroyWindow();
    if (m_pTree && m_pTree->GetSafeHwnd()) m_pTree->DestroyWindow();
    delete m_pTree;
}

void CTLFrame::SetTreeObject(CNewTreeListCtrl* tree)
{
    if (m_pTree && m_pTree != tree) delete m_pTree;
    m_pTree = tree;
}

BOOL CTLFrame::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!CWnd::SubclassDlgItem(id, parent)) return FALSE;
    Initialize();
    return TRUE;
}

BOOL CTLFrame::RegisterClass()
{
    WNDCLASSEX cls;
    cls.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = &DummyWndProc;
    cls.hInstance = AfxGetInstanceHandle();
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    cls.lpszClassName = "TREELISTCTRL";
    return ::RegisterClassEx(&cls) != 0;
}

void CTLFrame::Initialize()
{
    if (!m_pTree) m_pTree = new CNewTreeListCtrl(false);
    if (m_pTree->IsTransparent())
        ModifyStyleEx(0, WS_EX_TRANSPARENT, 0);
    CRect wr;
    GetWindowRect(&wr);
    const int W = wr.Width();
    CNewHeaderCtrl& header = m_pTree->m_wndHeader;
    header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 0, 0), this, kHeaderId);
    LOGFONT lf{};
    HFONT parentFont = GetParent() ? reinterpret_cast<HFONT>(GetParent()->SendMessage(WM_GETFONT)) : nullptr;
    ::GetObject(parentFont ? parentFont : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    m_pTree->m_headerFont.CreateFontIndirect(&lf);
    header.SetFont(&m_pTree->m_headerFont, TRUE);
    int H = 4;
    if (CDC* dc = header.GetDC()) {
        CFont* old = dc->SelectObject(&m_pTree->m_headerFont);
        H = dc->GetTextExtent("A", 1).cy + 4;
        if (old) dc->SelectObject(old);
        header.ReleaseDC(dc);
    }
    header.SetWindowPos(nullptr, -1, -1, W + 1, H, SWP_NOZORDER | SWP_SHOWWINDOW);
    m_pTree->m_imageList.Create(16, 15, ILC_COLOR24 | ILC_MASK, 2, 10);
    CBitmap arrows;
    if (arrows.LoadBitmap(IDB_TREELIST_ARROWS)) m_pTree->m_imageList.Add(&arrows, RGB(0, 0, 0));
    header.SetImageList(&m_pTree->m_imageList);
    CRect fr;
    GetWindowRect(&fr);
    m_pTree->CreateEx(m_pTree->IsTransparent() ? WS_EX_TRANSPARENT : 0, WC_TREEVIEW, "",
                      WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                      CRect(0, H, W - 4, fr.Height() - GetSystemMetrics(SM_CYHSCROLL) - 4), this, kTreeId);
    if (!m_horScrollBar.GetSafeHwnd()) {
        CRect tr;
        m_pTree->GetWindowRect(&tr);
        ScreenToClient(&tr);
        m_horScrollBar.Create(WS_CHILD | WS_VISIBLE | WS_DISABLED | SBS_HORZ | SBS_TOPALIGN,
                              CRect(0, tr.bottom, tr.Width() - GetSystemMetrics(SM_CXVSCROLL), tr.bottom + 1), this,
                              kScrollId);
    }
    SortTree(0, TRUE, m_pTree->GetRootItem());
}

int CTLFrame::StretchWidth(int w, int m)
{
    if (m <= 0) return w;
    return (w / m + 1) * m;
}

BOOL CTLFrame::VerticalScrollVisible() const
{
    if (!m_pTree || !m_pTree->GetSafeHwnd()) return FALSE;
    int lo = 0, hi = 0;
    ::GetScrollRange(m_pTree->m_hWnd, SB_VERT, &lo, &hi);
    return hi != 0;
}

BOOL CTLFrame::HorizontalScrollVisible() const
{
    if (!m_horScrollBar.GetSafeHwnd()) return FALSE;
    int lo = 0, hi = 0;
    m_horScrollBar.GetScrollRange(&lo, &hi);
    return hi != 0;
}

void CTLFrame::ResetScrollBar()
{
    if (!m_pTree || !m_pTree->GetSafeHwnd() || !m_horScrollBar.GetSafeHwnd()) return;
    CRect fr, hr, sr, tr;
    GetClientRect(&fr);
    m_pTree->m_wndHeader.GetClientRect(&hr);
    m_horScrollBar.GetClientRect(&sr);
    m_pTree->GetClientRect(&tr);
    const int Wf = fr.Width(), Hf = fr.Height(), Hh = hr.Height(), Hs = sr.Height(), Wt = tr.Width();
    const int C = m_pTree->GetColumnsWidth();
    const UINT keep = SWP_NOMOVE | SWP_NOZORDER;
    if (C <= Wt) {
        m_horScrollBar.EnableWindow(FALSE);
        m_horScrollBar.ShowWindow(SW_HIDE);
        m_pTree->SetWindowPos(nullptr, 0, 0, Wf, Hf - Hh, keep);
        m_horScrollBar.SetScrollRange(0, 0);
        m_pTree->m_nOffset = 0;
        m_pTree->Invalidate(TRUE);
        const int s = StretchWidth(C, Wf);
        m_pTree->m_wndHeader.SetWindowPos(nullptr, 0, 0, s > Wf ? s : Wf, Hh, SWP_NOZORDER | SWP_SHOWWINDOW);
    } else {
        m_horScrollBar.EnableWindow(TRUE);
        m_horScrollBar.ShowWindow(SW_SHOW);
        m_pTree->SetWindowPos(nullptr, 0, 0, Wf, Hf - Hh - Hs, keep);
        m_horScrollBar.SetWindowPos(nullptr, 0, 0, VerticalScrollVisible() ? Wf - GetSystemMetrics(SM_CXVSCROLL) : Wf,
                                    Hs, keep);
        m_horScrollBar.SetScrollRange(0, C - Wt);
        CRect hw;
        m_pTree->m_wndHeader.GetWindowRect(&hw);
        ScreenToClient(&hw);
        m_pTree->m_nOffset = hw.left;
        m_horScrollBar.SetScrollPos(-m_pTree->m_nOffset);
    }
}

void CTLFrame::SortTree(int column, BOOL ascending, HTREEITEM item)
{
    for (; item; item = m_pTree->GetNextSiblingItem(item)) {
        if (!m_pTree->ItemHasChildren(item)) continue;
        m_pTree->SortItems(column, ascending, item);
        SortTree(column, ascending, m_pTree->GetChildItem(item));
    }
}

void CTLFrame::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    if (m_pTree && bar && bar->GetSafeHwnd() == m_horScrollBar.GetSafeHwnd()) {
        CRect tr, fr, hr;
        m_pTree->GetClientRect(&tr);
        GetClientRect(&fr);
        m_pTree->m_wndHeader.GetClientRect(&hr);
        const int Wt = tr.Width(), Wf = fr.Width();
        const int old = m_horScrollBar.GetScrollPos();
        const int L = m_horScrollBar.GetScrollLimit();
        int p = old;
        const auto upTo = [&](int v) { return v >= L - 1 ? L - 1 : v; };
        const int thumb = static_cast<int>(pos);
        switch (code) {
            case SB_LINELEFT: p = std::max(old - 6, 0); break;
            case SB_LINERIGHT: p = upTo(old + 6); break;
            case SB_PAGELEFT: p = std::max(old - Wt, 0); break;
            case SB_PAGERIGHT: p = upTo(old + Wt); break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK: p = thumb == 0 ? 0 : upTo((thumb / 6 + 1) * 6); break;
            case SB_LEFT: p = 0; break;
            case SB_RIGHT: p = L - 1; break;
            default: break;
        }
        m_horScrollBar.SetScrollPos(p, TRUE);
        m_pTree->m_nOffset = -p;
        m_pTree->ScrollWindow(old - p, 0, &tr, &tr);
        const int s = StretchWidth(m_pTree->GetColumnsWidth(), Wt);
        m_pTree->m_wndHeader.SetWindowPos(nullptr, m_pTree->m_nOffset, 0, s > Wf ? s : Wf, hr.Height(),
                                          SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    CWnd::OnHScroll(code, pos, bar);
}

void CTLFrame::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (!m_pTree || !m_pTree->GetSafeHwnd() || !m_horScrollBar.GetSafeHwnd()) return;
    CRect fr, hr, sr, tr;
    GetClientRect(&fr);
    m_pTree->m_wndHeader.GetClientRect(&hr);
    m_horScrollBar.GetClientRect(&sr);
    const int Wf = fr.Width(), Hf = fr.Height(), Hh = hr.Height(), Hs = sr.Height();
    const UINT keep = SWP_NOMOVE | SWP_NOZORDER;
    m_pTree->m_wndHeader.SetWindowPos(nullptr, 0, 0, Wf, Hh, keep);
    m_pTree->SetWindowPos(nullptr, 0, 0, Wf, Hf - Hs, keep);
    m_pTree->GetClientRect(&tr);
    m_horScrollBar.MoveWindow(0, tr.Height(), Wf, Hs, TRUE);
    m_pTree->GetClientRect(&tr);
    const int C = m_pTree->GetColumnsWidth();
    if (C <= tr.Width()) {
        m_horScrollBar.EnableWindow(FALSE);
        m_horScrollBar.ShowWindow(SW_HIDE);
        m_pTree->SetWindowPos(nullptr, 0, 0, Wf, Hf - Hh, keep);
        m_horScrollBar.SetScrollRange(0, 0);
    } else {
        m_horScrollBar.EnableWindow(TRUE);
        m_horScrollBar.ShowWindow(SW_SHOW);
        m_pTree->SetWindowPos(nullptr, 0, 0, Wf, Hf - Hh - Hs, keep);
        m_horScrollBar.SetWindowPos(nullptr, 0, 0, Wf - GetSystemMetrics(SM_CXVSCROLL), Hs, keep);
        m_horScrollBar.SetScrollRange(0, C - tr.Width());
    }
    m_pTree->ResetVertScrollBar();
}

void CTLFrame::OnMove(int x, int y)
{
    CWnd::OnMove(x, y);
    if (!m_pTree || !m_pTree->GetSafeHwnd() || !m_horScrollBar.GetSafeHwnd()) return;
    CRect fr, hr, sr, tr;
    GetClientRect(&fr);
    m_pTree->m_wndHeader.GetClientRect(&hr);
    m_horScrollBar.GetClientRect(&sr);
    const UINT keep = SWP_NOMOVE | SWP_NOZORDER;
    m_pTree->m_wndHeader.SetWindowPos(nullptr, 0, 0, fr.Width(), hr.Height(), keep);
    m_pTree->SetWindowPos(nullptr, 0, 0, fr.Width(), fr.Height() - sr.Height(), keep);
    m_pTree->GetClientRect(&tr);
    m_horScrollBar.SetWindowPos(nullptr, 0, tr.Height(), fr.Width(), sr.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
    m_pTree->ResetVertScrollBar();
}

void CTLFrame::OnContextMenu(CWnd* wnd, CPoint)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd ? wnd->GetSafeHwnd() : nullptr), 0);
}

BOOL CTLFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr || !m_pTree) return CWnd::OnNotify(wParam, lParam, result);
    CNewHeaderCtrl& header = m_pTree->m_wndHeader;
    if (wParam == kHeaderId && hdr->code == HDN_ITEMCLICKA) {
        const int k = reinterpret_cast<NMHEADER*>(lParam)->iItem;
        const BOOL ascending = header.GetItemImage(k) != 0;
        for (int i = 0; i < header.GetItemCount(); ++i) header.SetItemImage(i, -1);
        header.SetItemImage(k, ascending ? 0 : 1);
        m_pTree->SortItems(k, ascending, nullptr);
        SortTree(k, ascending, m_pTree->GetRootItem());
        m_pTree->UpdateWindow();
        return CWnd::OnNotify(wParam, lParam, result);
    }
    if (wParam == kHeaderId && hdr->code == HDN_ITEMCHANGEDA) {
        const int before = m_pTree->GetColumnsWidth();
        m_pTree->RecalcColumnsWidth();
        const int after = m_pTree->GetColumnsWidth();
        if (after != before) m_pTree->AdaptColumnsWidth();
        ResetScrollBar();
        CRect tr;
        m_pTree->GetClientRect(&tr);
        const int C = m_pTree->GetColumnsWidth();
        if (C < before && m_horScrollBar.GetScrollPos() == m_horScrollBar.GetScrollLimit() - 1 && tr.Width() < C) {
            m_pTree->m_nOffset = tr.Width() - C;
            header.SetWindowPos(nullptr, m_pTree->m_nOffset, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        m_pTree->Invalidate(TRUE);
        return CWnd::OnNotify(wParam, lParam, result);
    }
    if (hdr->code == TVN_BEGINLABELEDITA) {
        auto* info = reinterpret_cast<NMTVDISPINFO*>(lParam);
        *result = m_pTree->AllowedEditing(info->item.hItem) ? 0 : 1;
        return TRUE;
    }
    if (hdr->code == TVN_ENDLABELEDITA) {
        auto* info = reinterpret_cast<NMTVDISPINFO*>(lParam);
        if (!info->item.pszText) {
            m_pTree->CancelEditing();
            return CWnd::OnNotify(wParam, lParam, result);
        }
        *result = 0;
        return m_pTree->ChangeEditing(info->item.hItem, info->item.pszText);
    }
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_NOTIFY, wParam, lParam);
    return CWnd::OnNotify(wParam, lParam, result);
}

BOOL CTLFrame::PreTranslateMessage(MSG* msg)
{
    if (m_pTree && m_pTree->GetSafeHwnd() &&
        ((msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) || msg->wParam == VK_ESCAPE)) {
        if (HWND edit = reinterpret_cast<HWND>(m_pTree->SendMessage(TVM_GETEDITCONTROL))) {
            ::SendMessage(edit, WM_KEYDOWN, msg->wParam, msg->lParam);
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

BOOL CTLFrame::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_CTLCOLORSTATIC && ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == static_cast<int>(kTreeId)) {
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        if (result) *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}
