/*
 * Shows a progress bar and its message inside a pane of the main window's status bar. Create saves
 * the pane's text and Resize writes the message and fits the bar into what remains; Clear hides
 * the bar and puts text back. The status bar is looked up afresh for each of these steps, so they
 * fail quietly once it is gone. Visibility is a style bit that links the parts: Resize writes the
 * message just while it is set, and moving the bar sets it again.
 */
#include "ui/components/tools/StatusProgressBar.h"

#include <string>

namespace {

// The descendant window of that id, depth first.
HWND descendant(HWND parent, int id)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == id) return child;
        if (HWND found = descendant(child, id)) return found;
    }
    return nullptr;
}

}  // namespace

const CRuntimeClass classCProgressBar{"CProgressBar", &classCWnd, &CProgressBar::CreateObject};

// The result of Create is not passed on; after a failure there is no window and the setters return
// FALSE, 0 or CLR_DEFAULT.
CProgressBar::CProgressBar(const char* message, int size, int maximum, BOOL smooth, int pane)
{
    Create(message, size, maximum, smooth, pane);
}

CProgressBar::~CProgressBar()
{
    // Clear needs the window and returns at once without it, so it must precede DestroyWindow.
    Clear();
    if (m_hWnd) DestroyWindow();
}

// Null when there is no main window or status bar, or when the bar found is not of the common
// control's window class.
CStatusBar* CProgressBar::GetStatusBar()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd) return nullptr;
    CWnd* bar = nullptr;
    if (auto* frame = dynamic_cast<CFrameWnd*>(main))
        bar = frame->GetMessageBar();
    else
        if (HWND h = descendant(main->m_hWnd, static_cast<int>(AFX_IDW_STATUS_BAR))) bar = CWnd::FromHandle(h);
    if (!bar) return nullptr;
    char name[64] = {};
    GetClassName(bar->m_hWnd, name, sizeof name);
    if (std::string(name) != STATUSCLASSNAME) return nullptr;
    // The frame's own object when it has one, else a wrapper of this thread.
    if (auto* own = dynamic_cast<CStatusBar*>(CWnd::FromHandlePermanent(bar->m_hWnd))) return own;
    return static_cast<CStatusBar*>(bar);
}

BOOL CProgressBar::Create(const char* message, int size, int maximum, BOOL smooth, int pane)
{
    CStatusBar* bar = GetStatusBar();
    if (!bar) return FALSE;
    CRect r;
    bar->GetItemRect(pane, &r);
    if (!CProgressCtrl::Create(WS_CHILD | WS_VISIBLE | (smooth ? PBS_SMOOTH : 0), r, bar, 1)) return FALSE;
    SetRange(0, maximum, 1);
    SetStep(1);
    m_message = message ? message : "";
    m_size = size;
    m_pane = pane;
    // Must be read before Resize, which overwrites the pane with the message.
    m_previous = static_cast<const char*>(bar->GetPaneText(pane));
    Resize();
    return TRUE;
}

BOOL CProgressBar::SetText(const char* message)
{
    m_message = message ? message : "";
    return Resize();
}

BOOL CProgressBar::SetSize(int size)
{
    m_size = size;
    return Resize();
}

BOOL CProgressBar::SetRange(int lower, int upper, int step)
{
    if (!m_hWnd) return FALSE;
    // The 32-bit message takes limits above 65535, which PBM_SETRANGE cannot hold.
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
    SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step));
    return TRUE;
}

// Undoes the hiding done by Clear, so any later SetPos, OffsetPos, SetStep or StepIt brings the
// bar back.
void CProgressBar::show()
{
    ModifyStyle(0, WS_VISIBLE);
}

int CProgressBar::SetPos(int pos)
{
    if (!m_hWnd) return 0;
    show();
    return CProgressCtrl::SetPos(pos);
}

int CProgressBar::OffsetPos(int delta)
{
    if (!m_hWnd) return 0;
    show();
    return CProgressCtrl::OffsetPos(delta);
}

int CProgressBar::SetStep(int step)
{
    if (!m_hWnd) return 0;
    show();
    return CProgressCtrl::SetStep(step);
}

int CProgressBar::StepIt()
{
    if (!m_hWnd) return 0;
    show();
    return CProgressCtrl::StepIt();
}

COLORREF CProgressBar::SetBarColour(COLORREF colour)
{
    if (!m_hWnd) return CLR_DEFAULT;
    return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour)));
}

COLORREF CProgressBar::SetBkColour(COLORREF colour)
{
    if (!m_hWnd) return CLR_DEFAULT;
    return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(colour)));
}

void CProgressBar::Clear()
{
    if (!m_hWnd) return;
    // Hidden first, so a Resize caused by repainting does not write the message into the pane
    // again.
    ModifyStyle(WS_VISIBLE, 0);
    CStatusBar* bar = GetStatusBar();
    if (!bar) return;
    // Pane 0 gets the idle message, any other pane the text it held when Create ran.
    CString text;
    if (m_pane == 0)
        AfxLoadString(AFX_IDS_IDLEMESSAGE, text);
    else
        text = m_previous.c_str();
    bar->SetPaneText(m_pane, text, TRUE);
    bar->UpdateWindow();
}

BOOL CProgressBar::Resize()
{
    if (!m_hWnd) return FALSE;
    CStatusBar* bar = GetStatusBar();
    if (!bar) return FALSE;
    if (GetStyle() & WS_VISIBLE) {
        bar->SetPaneText(m_pane, m_message.c_str(), TRUE);
        bar->UpdateWindow();
    }
    SIZE text{0, 0}, space{0, 0};
    {
        CClientDC dc(bar);
        // The text is measured in the status bar's own font, as a fresh DC starts with the system
        // font.
        HGDIOBJ old = ::win::SelectObject(dc.m_hDC, reinterpret_cast<HGDIOBJ>(bar->SendMessage(WM_GETFONT)));
        GetTextExtentPoint32(dc.m_hDC, m_message.c_str(), static_cast<int>(m_message.size()), &text);
        GetTextExtentPoint32(dc.m_hDC, " ", 1, &space);
        if (old) ::win::SelectObject(dc.m_hDC, old);
    }
    CRect r;
    bar->GetItemRect(m_pane, &r);
    // The bar starts after the text and four spaces. In a 300 px pane with text of 60 and spaces
    // of 4, it starts at 76 and has 224 left; a size of 50 percent makes it 112 wide.
    if (!m_message.empty()) r.left += text.cx + 4 * space.cx;
    r.right -= static_cast<LONG>((100LL - m_size) * (r.right - r.left) / 100);
    // Text wider than the pane leaves an empty bar instead of an inverted rectangle.
    if (r.right < r.left) r.right = r.left;
    const LONG d = (r.bottom - r.top) / 10;
    r.top += d;
    r.bottom -= d;
    // OnEraseBkgnd calls Resize and MoveWindow repaints, so moving to an unchanged rectangle would
    // set off one erase after another.
    if (r != m_lastRect) {
        MoveWindow(&r, TRUE);
        m_lastRect = r;
    }
    return TRUE;
}

BOOL CProgressBar::OnEraseBkgnd(CDC* dc)
{
    // Refits the bar whenever it is redrawn, which picks up a pane that has changed its size or
    // place.
    Resize();
    return CProgressCtrl::OnEraseBkgnd(dc);
}
