#include "ui/components/tools/ProgressBar.h"

#include "platform/mfc/Windows.h"
#include "ui/components/tools/ToolsLibrary.h"

namespace {
constexpr const char* kProgressBarClass = "ProgressBarClass";

void paintProgressBar(HWND hwnd, const ProgressBar& bar)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    const int w = client.right, h = client.bottom;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH back = CreateSolidBrush(bar.m_backColor);
    HBRUSH front = CreateSolidBrush(bar.m_frontColor);
    HGDIOBJ oldPen = SelectObject(mem, pen);
    // An empty range draws an empty bar.
    const int range = bar.m_max - bar.m_min;
    const int filled = range != 0 ? static_cast<int>(static_cast<long long>(bar.m_pos - bar.m_min) * w / range) : 0;
    RECT done{0, 0, filled, h};
    RECT rest{filled, 0, w, h};
    FillRect(mem, &done, front);
    FillRect(mem, &rest, back);
    MoveToEx(mem, 0, 0, nullptr);
    LineTo(mem, w - 1, 0);
    LineTo(mem, w - 1, h - 1);
    LineTo(mem, 0, h - 1);
    LineTo(mem, 0, 0);
    BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    SelectObject(mem, oldPen);
    DeleteObject(bitmap);
    DeleteObject(pen);
    DeleteObject(back);
    DeleteObject(front);
    DeleteDC(mem);
    EndPaint(hwnd, &ps);
}
}  // namespace

ProgressBar::ProgressBar(HWND parent, int x, int y, int width, int height, int minimum, int maximum)
    : m_min(minimum), m_max(maximum), m_pos(minimum), m_backColor(RGB(255, 255, 255)), m_frontColor(RGB(255, 0, 0))
{
    if (!uitools::registerWindowClass(kProgressBarClass, &ProgressBar::WindowProc, 0,
                                      static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))))
        return;
    m_hWnd = uitools::createChildWindow(kProgressBarClass, "", parent, x, y, width, height, this);
}

ProgressBar::~ProgressBar()
{
    UnregisterClass(kProgressBarClass, uitools::moduleInstance());
}

void ProgressBar::SetPos(int position)
{
    m_pos = position < m_min ? m_min : position > m_max ? m_max : position;
    if (m_hWnd) RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void ProgressBar::Show(bool show)
{
    if (m_hWnd) ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE);
}

void ProgressBar::doUpdateWindow()
{
    if (m_hWnd) UpdateWindow(m_hWnd);
}

LRESULT ProgressBar::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* bar = reinterpret_cast<ProgressBar*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (message == WM_PAINT && bar) {
        paintProgressBar(hwnd, *bar);
        return 0;
    }
    if (message == WM_DESTROY && bar) {
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        delete bar;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
