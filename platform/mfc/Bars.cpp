// The progress control and the status bar, frames and run-time classes.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mfc/AfxDock.h"

namespace {

using namespace win;

std::mutex& barsMutex()
{
    static std::mutex m;
    return m;
}

struct Progress {
    int lower = 0, upper = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
};
std::map<HWND, Progress>& progresses()
{
    static std::map<HWND, Progress> m;
    return m;
}

struct Status {
    std::vector<int> rights{-1};
    std::vector<std::string> texts{std::string()};
};
std::map<HWND, Status>& statuses()
{
    static std::map<HWND, Status> m;
    return m;
}

COLORREF shown(COLORREF c, int fallback) { return c == CLR_DEFAULT ? GetSysColor(fallback) : c; }

LRESULT progressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> lock(barsMutex());
    Progress& p = progresses()[hwnd];
    auto clampPos = [&p](int v) { return std::max(p.lower, std::min(p.upper, v)); };
    auto changed = [&](LRESULT result) {
        lock.unlock();
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    };
    switch (message) {
        case PBM_SETRANGE32: {
            p.lower = static_cast<int>(wParam);
            p.upper = static_cast<int>(lParam);
            p.pos = clampPos(p.pos);
            return changed(MAKELONG(0, 0));
        }
        case PBM_SETPOS: { const int old = p.pos; p.pos = clampPos(static_cast<int>(wParam)); return changed(old); }
        case PBM_DELTAPOS: { const int old = p.pos; p.pos = clampPos(p.pos + static_cast<int>(wParam)); return changed(old); }
        case PBM_SETSTEP: { const int old = p.step; p.step = static_cast<int>(wParam); return old; }
        case PBM_STEPIT: {
            const int old = p.pos;
            p.pos += p.step;
            if (p.pos > p.upper) p.pos = p.lower + (p.pos - p.upper);  // wraps as the control does
            p.pos = clampPos(p.pos);
            return changed(old);
        }
        case PBM_GETPOS: return p.pos;
        case PBM_SETBARCOLOR: { const COLORREF old = p.bar; p.bar = static_cast<COLORREF>(lParam); return changed(old); }
        case PBM_SETBKCOLOR: { const COLORREF old = p.back; p.back = static_cast<COLORREF>(lParam); return changed(old); }
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            const Progress copy = p;
            lock.unlock();
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH back = CreateSolidBrush(shown(copy.back, COLOR_BTNFACE));
            FillRect(dc, &r, back);
            DeleteObject(back);
            const int range = copy.upper - copy.lower;
            if (range > 0) {
                RECT filled = r;
                filled.right = r.left + static_cast<LONG>(static_cast<long long>(r.right - r.left) * (copy.pos - copy.lower) / range);
                HBRUSH bar = CreateSolidBrush(shown(copy.bar, COLOR_HIGHLIGHT));
                FillRect(dc, &filled, bar);
                DeleteObject(bar);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCDESTROY: progresses().erase(hwnd); break;
        default: break;
    }
    lock.unlock();
    return DefWindowProc(hwnd, message, wParam, lParam);
}

RECT paneRect(HWND hwnd, const Status& s, int index)
{
    RECT c;
    GetClientRect(hwnd, &c);
    RECT r{0, c.top, 0, c.bottom};
    r.left = index == 0 ? 0 : s.rights[static_cast<std::size_t>(index - 1)];
    const int right = s.rights[static_cast<std::size_t>(index)];
    r.right = right < 0 ? c.right : right;
    return r;
}

LRESULT statusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> lock(barsMutex());
    Status& s = statuses()[hwnd];
    const int count = static_cast<int>(s.rights.size());
    switch (message) {
        case SB_SETPARTS: {
            const int n = static_cast<int>(wParam);
            const int* rights = reinterpret_cast<const int*>(lParam);
            if (n < 1 || n > 256 || !rights) return FALSE;
            s.rights.assign(rights, rights + n);
            s.texts.resize(static_cast<std::size_t>(n));
            lock.unlock();
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case SB_GETPARTS: return count;
        case SB_SETTEXT: {
            const int i = static_cast<int>(wParam & 0xFF);
            if (i >= count) return FALSE;
            s.texts[static_cast<std::size_t>(i)] = lParam ? reinterpret_cast<const char*>(lParam) : "";
            lock.unlock();
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case SB_GETTEXTLENGTH:
        case SB_GETTEXT: {
            const int i = static_cast<int>(wParam);
            if (i < 0 || i >= count) return 0;
            const std::string& t = s.texts[static_cast<std::size_t>(i)];
            if (message == SB_GETTEXT && lParam) std::copy(t.c_str(), t.c_str() + t.size() + 1, reinterpret_cast<char*>(lParam));
            return static_cast<LRESULT>(t.size());
        }
        case SB_GETRECT: {
            const int i = static_cast<int>(wParam);
            if (i < 0 || i >= count || !lParam) return FALSE;
            const Status copy = s;
            lock.unlock();
            *reinterpret_cast<RECT*>(lParam) = paneRect(hwnd, copy, i);
            return TRUE;
        }
        case WM_PAINT: {
            const Status copy = s;
            lock.unlock();
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT c;
            GetClientRect(hwnd, &c);
            FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            for (int i = 0; i < static_cast<int>(copy.rights.size()); ++i) {
                RECT r = paneRect(hwnd, copy, i);
                DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
                r.left += 2;
                const std::string& t = copy.texts[static_cast<std::size_t>(i)];
                DrawText(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
            SelectObject(dc, old);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_GETFONT: return reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
        case WM_NCDESTROY: statuses().erase(hwnd); break;
        default: break;
    }
    lock.unlock();
    return DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr int kStatusHeight = 20;
constexpr int kPaneWidth = 100;

}  // namespace

namespace afx {

const CRuntimeClass classCWnd{"CWnd", nullptr, nullptr};

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

BOOL AfxLoadString(UINT id, CString& text)
{
    if (id != AFX_IDS_IDLEMESSAGE) return FALSE;
    text = "Ready";
    return TRUE;
}

void AfxRegisterBarClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEX cls;
        cls.style = CS_GLOBALCLASS;
        cls.lpfnWndProc = &progressProc;
        cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
        cls.lpszClassName = PROGRESS_CLASS;
        RegisterClassEx(&cls);
        cls.lpfnWndProc = &statusProc;
        cls.lpszClassName = STATUSCLASSNAME;
        RegisterClassEx(&cls);
    });
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    AfxRegisterBarClasses();
    if (!parent) return FALSE;
    RECT c;
    parent->GetClientRect(&c);
    const RECT r{0, c.bottom - kStatusHeight, c.right, c.bottom};
    return CreateEx(0, STATUSCLASSNAME, "", style | WS_CHILD, r, parent, id);
}

BOOL CStatusBar::SetIndicators(const UINT*, int count)
{
    if (!m_hWnd || count < 1) return FALSE;
    RECT c;
    GetClientRect(&c);
    std::vector<int> rights(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) rights[static_cast<std::size_t>(i)] = c.right - (count - 1 - i) * kPaneWidth;
    rights.back() = -1;
    return static_cast<BOOL>(SendMessage(SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rights.data())));
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL update)
{
    const BOOL ok = static_cast<BOOL>(SendMessage(SB_SETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    if (ok && update) UpdateWindow();
    return ok;
}

CString CStatusBar::GetPaneText(int index) const
{
    std::string buffer(static_cast<std::size_t>(SendMessage(SB_GETTEXTLENGTH, static_cast<WPARAM>(index))) + 1, '\0');
    SendMessage(SB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&buffer[0]));
    return CString(buffer.c_str());
}

void CStatusBar::GetItemRect(int index, RECT* rect) const
{
    if (rect && !SendMessage(SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))) *rect = RECT{};
}

int CStatusBar::GetCount() const { return static_cast<int>(SendMessage(SB_GETPARTS)); }

void CStatusBar::placeInParent()
{
    CWnd* parent = GetParent();
    if (!m_hWnd || !parent) return;
    RECT c;
    parent->GetClientRect(&c);
    const int count = GetCount();
    MoveWindow(0, c.bottom - kStatusHeight, c.right, kStatusHeight);
    std::vector<int> rights(static_cast<std::size_t>(std::max(count, 1)));
    for (int i = 0; i < count; ++i) rights[static_cast<std::size_t>(i)] = c.right - (count - 1 - i) * kPaneWidth;
    rights.back() = -1;
    SendMessage(SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
}

BOOL CFrameWnd::Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent)
{
    return CreateEx(0, className ? className : AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), title, style, rect,
                    parent, 0);
}

CWnd* CFrameWnd::GetMessageBar()
{
    HWND bar = ::win::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_STATUS_BAR));
    return bar ? CWnd::FromHandle(bar) : nullptr;
}

void CFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

namespace {

void leaveFrames(CFrameWnd* frame)
{
    auto& frames = frameWindows();
    frames.erase(std::remove(frames.begin(), frames.end(), frame), frames.end());
    // Its mini frames go with it.
    const std::vector<HWND> floating = frame->m_floatingFrames;
    frame->m_floatingFrames.clear();
    for (HWND mini : floating)
        if (::win::IsWindow(mini)) ::win::DestroyWindow(mini);
}

}  // namespace

CFrameWnd::~CFrameWnd() { leaveFrames(this); }

void CFrameWnd::OnDestroy()
{
    leaveFrames(this);
    CWnd::OnDestroy();
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CREATE: {
            auto& frames = frameWindows();
            if (std::find(frames.begin(), frames.end(), this) == frames.end()) frames.push_back(this);
            break;
        }
        case WM_IDLEUPDATECMDUI:
            OnIdleUpdateCmdUI();
            return 0;
        case WM_SETTINGCHANGE: {
            const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
            SendMessageToDescendants(message, wParam, lParam, TRUE);
            return r;
        }
        default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    AfxRegisterBarClasses();
    return CreateEx(0, PROGRESS_CLASS, "", style | WS_CHILD, rect, parent, id);
}

}  // namespace afx
