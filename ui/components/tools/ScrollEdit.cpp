#include "ui/components/tools/ScrollEdit.h"

#include <algorithm>
#include <cstring>

#include "ui/components/tools/ToolsLibrary.h"

const UINT CScrollEdit::UWM_CHECKTEXT = uitools::checkTextMessage();

BOOL CScrollEdit::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL;
    return CEdit::PreCreateWindow(cs);
}

void CScrollEdit::SetWindowText(const char* text)
{
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    CheckScrolling(text ? text : "");
    CEdit::SetWindowText(text);
}

void CScrollEdit::ShowHorizScrollBar(BOOL show)
{
    if ((show != FALSE) == (m_hShown != FALSE)) return;
    ShowScrollBar(SB_HORZ, show);
    m_hShown = show;
}

void CScrollEdit::ShowVertScrollBar(BOOL show)
{
    if ((show != FALSE) == (m_vShown != FALSE)) return;
    ShowScrollBar(SB_VERT, show);
    m_vShown = show;
}

void CScrollEdit::CheckScrolling(const char* text)
{
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    bool horizontal = false;
    int textHeight = 0;
    if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) {
        CClientDC dc(this);
        HGDIOBJ old = ::win::SelectObject(dc.m_hDC, font);
        SIZE space{0, 0};
        GetTextExtentPoint32(dc.m_hDC, " ", 1, &space);
        LONG widest = 0;
        if (CDC* own = GetDC()) {
            if (GetMapMode(own->m_hDC) != MM_TEXT) widest = LOWORD(static_cast<DWORD>(SendMessage(EM_GETMARGINS)));
            ReleaseDC(own);
        }
        const std::string all = text ? text : "";
        int lines = 0;
        CString line;
        // Every piece between line feeds is a line, the empty ones too.
        for (std::size_t start = 0;; ++lines) {
            const std::size_t end = all.find('\n', start);
            std::string piece = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!horizontal && !piece.empty()) {
                if (piece.back() == '\r') piece.pop_back();
                SIZE s{0, 0};
                GetTextExtentPoint32(dc.m_hDC, piece.c_str(), static_cast<int>(piece.size()), &s);
                widest = std::max(widest, s.cx);
                horizontal = widest >= client.Width();
            }
            if (end == std::string::npos) {
                ++lines;
                break;
            }
            start = end + 1;
        }
        ::win::SelectObject(dc.m_hDC, old);
        textHeight = lines * space.cy;
    }
    ShowHorizScrollBar(horizontal);
    if (!horizontal) PostMessage(WM_HSCROLL, SB_LEFT, 0);
    ShowVertScrollBar(textHeight >= client.Height());
}

LRESULT CScrollEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UWM_CHECKTEXT && message != 0) return OnCheckText(wParam, lParam);
    return CEdit::WindowProc(message, wParam, lParam);
}

void CScrollEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    PostMessage(UWM_CHECKTEXT, 0, 0);
    CEdit::OnChar(ch, repeat, flags);
}

void CScrollEdit::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    PostMessage(UWM_CHECKTEXT, 0, 0);
    CEdit::OnKeyDown(key, repeat, flags);
}

LRESULT CScrollEdit::OnCheckText(WPARAM, LPARAM)
{
    CString text;
    GetWindowText(text);
    CheckScrolling(text);
    return 0;
}
