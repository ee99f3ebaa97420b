#include "ui/components/tools/SizingControlBar.h"

#include <algorithm>
#include <string>

CTypedPtrArray<CPtrArray, CSizingControlBar*>& CSizingControlBar::m_arrBars()
{
    static CTypedPtrArray<CPtrArray, CSizingControlBar*> bars;
    return bars;
}

CSizingControlBar::CSizingControlBar() = default;

CSizingControlBar::~CSizingControlBar()
{
    const int at = FindSizingBar(this);
    if (at >= 0) m_arrBars().RemoveAt(at);
}

int CSizingControlBar::FindSizingBar(CControlBar* bar) const
{
    for (int i = 0; i < m_arrBars().GetSize(); ++i)
        if (m_arrBars()[i] == bar) return i;
    return -1;
}

BOOL CSizingControlBar::Create(const char* windowName, CWnd* parent, CDialog* dialog, BOOL hasGripper, UINT id,
                               UINT dialogTemplate, DWORD style)
{
    m_dwStyle = style & CBRS_ALL;
    m_cyGripper = hasGripper ? 12 : 0;
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE));
    if (!CWnd::Create(cls, windowName, (style & ~CBRS_ALL) | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    m_pDialog = dialog;
    if (!m_pDialog || !m_pDialog->Create(dialogTemplate, this)) {
        // No bar without its content.
        m_pDialog = nullptr;
        DestroyWindow();
        return FALSE;
    }
    CRect r;
    m_pDialog->GetWindowRect(&r);
    m_szHorz = CSize(r.Width(), r.Height() + m_cxEdge);
    m_szVert = CSize(r.Width() + m_cxEdge, r.Height());
    m_szFloat = r.Size();
    return TRUE;
}

int CSizingControlBar::OnCreate(CREATESTRUCT* cs)
{
    if (CControlBar::OnCreate(cs) == -1) return -1;
    BOOL full = FALSE;
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    m_bDragShowContent = full;
    if (FindSizingBar(this) < 0) m_arrBars().Add(this);
    return 0;
}

BOOL CSizingControlBar::DestroyWindow()
{
    const int at = FindSizingBar(this);
    if (at >= 0) m_arrBars().RemoveAt(at);
    return CControlBar::DestroyWindow();
}

void CSizingControlBar::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    if (m_pDialog && m_pDialog->m_hWnd) {
        CRect c;
        GetClientRect(&c);
        m_pDialog->MoveWindow(&c, TRUE);
    }
}

// The dialog paints the client area.
void CSizingControlBar::OnPaint() { ValidateRect(nullptr); }

LRESULT CSizingControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGING) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (pos) pos->flags |= SWP_FRAMECHANGED;
        const LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
        CWnd* parent = GetParent();
        m_nDockBarID = parent ? static_cast<UINT>(parent->GetDlgCtrlID()) : 0;
        if (!IsFloating() && pos && (pos->flags & SWP_SHOWWINDOW)) m_bKeepSize = TRUE;
        return r;
    }
    return CControlBar::WindowProc(message, wParam, lParam);
}

BOOL CSizingControlBar::IsHorzDocked() const
{
    return m_nDockBarID == AFX_IDW_DOCKBAR_TOP || m_nDockBarID == AFX_IDW_DOCKBAR_BOTTOM;
}

BOOL CSizingControlBar::IsVertDocked() const
{
    return m_nDockBarID == AFX_IDW_DOCKBAR_LEFT || m_nDockBarID == AFX_IDW_DOCKBAR_RIGHT;
}

BOOL CSizingControlBar::IsFloating() const { return !IsHorzDocked() && !IsVertDocked(); }

UINT CSizingControlBar::GetEdgeHTCode(int edge)
{
    switch (edge) {
        case 0: return static_cast<UINT>(HTLEFT);
        case 1: return static_cast<UINT>(HTTOP);
        case 2: return static_cast<UINT>(HTRIGHT);
        case 3: return static_cast<UINT>(HTBOTTOM);
        default: return 0;
    }
}

CSize CSizingControlBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    if (stretch) return horz ? CSize(32767, m_szHorz.cy) : CSize(m_szVert.cx, 32767);
    // The sharing of a dock row needs dock bars, which this layer does not have yet.
    m_bParentSizing = FALSE;
    const CSize size = horz ? m_szHorz : m_szVert;
    return CSize(std::max(size.cx, m_szMin.cx), std::max(size.cy, m_szMin.cy));
}

CSize CSizingControlBar::CalcDynamicLayout(int length, DWORD mode)
{
    if (mode & (LM_HORZDOCK | LM_VERTDOCK)) {
        if (length == -1) m_bParentSizing = TRUE;
        return CControlBar::CalcDynamicLayout(length, mode);
    }
    if (!(mode & (LM_MRUWIDTH | LM_COMMIT))) {
        if (mode & LM_LENGTHY) m_szFloat.cy = length;
        else m_szFloat.cx = length;
    }
    m_szFloat.cx = std::max(m_szFloat.cx, m_szMin.cx);
    m_szFloat.cy = std::max(m_szFloat.cy, m_szMin.cy);
    return m_szFloat;
}

namespace {

// Built whole, whatever the profile name's length.
std::string sectionOf(const char* profileName, UINT id)
{
    return std::string(profileName ? profileName : "") + "-SCBar-" + std::to_string(static_cast<int>(id));
}

}  // namespace

void CSizingControlBar::LoadState(const char* profileName)
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const std::string section = sectionOf(profileName, static_cast<UINT>(GetDlgCtrlID()));
    const auto read = [&](const char* key, LONG& value, LONG minimum) {
        value = std::max<LONG>(minimum, static_cast<int>(app->GetProfileInt(section.c_str(), key, value)));
    };
    read("sizeHorzCX", m_szHorz.cx, m_szMin.cx);
    read("sizeHorzCY", m_szHorz.cy, m_szMin.cy);
    read("sizeVertCX", m_szVert.cx, m_szMin.cx);
    read("sizeVertCY", m_szVert.cy, m_szMin.cy);
    read("sizeFloatCX", m_szFloat.cx, m_szMin.cx);
    read("sizeFloatCY", m_szFloat.cy, m_szMin.cy);
}

void CSizingControlBar::SaveState(const char* profileName)
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const std::string section = sectionOf(profileName, static_cast<UINT>(GetDlgCtrlID()));
    app->WriteProfileInt(section.c_str(), "sizeHorzCX", m_szHorz.cx);
    app->WriteProfileInt(section.c_str(), "sizeHorzCY", m_szHorz.cy);
    app->WriteProfileInt(section.c_str(), "sizeVertCX", m_szVert.cx);
    app->WriteProfileInt(section.c_str(), "sizeVertCY", m_szVert.cy);
    app->WriteProfileInt(section.c_str(), "sizeFloatCX", m_szFloat.cx);
    app->WriteProfileInt(section.c_str(), "sizeFloatCY", m_szFloat.cy);
}

void CSizingControlBar::GlobalLoadState(const char* profileName)
{
    for (int i = 0; i < m_arrBars().GetSize(); ++i) m_arrBars()[i]->LoadState(profileName);
}

void CSizingControlBar::GlobalSaveState(const char* profileName)
{
    for (int i = 0; i < m_arrBars().GetSize(); ++i) m_arrBars()[i]->SaveState(profileName);
}
