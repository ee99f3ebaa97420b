#include "devices/mockpanel/DropFileDlg.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "devices/mockpanel/MockPanelLibrary.h"
#include "platform/mfc/Windows.h"
#include "support/admin/FileTools.h"
#include "ui/components/tools/CustomButton.h"

using namespace win;

namespace {

constexpr const char* kDropFileClass = "DropFileWnd";
constexpr const char* kDropAndGoClass = "DropAndGoWnd";
constexpr const char* kDropFileText = "Drop Probe Data Simulation File here";
constexpr COLORREF kInner = RGB(221, 227, 228);

// The stock system font, else a bold fixed-pitch one.
LOGFONT textFont()
{
    LOGFONT lf;
    HGDIOBJ stock = GetStockObject(SYSTEM_FONT);
    if (stock && GetObject(stock, sizeof lf, &lf) == static_cast<int>(sizeof lf)) return lf;
    lf = LOGFONT();
    lf.lfHeight = 22;
    lf.lfWeight = 700;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH;
    std::strcpy(lf.lfFaceName, "Lucinda Console");
    return lf;
}

void fill(HDC dc, const RECT& rc, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

// The inner rectangle, 10 pixels in, outlined with the default pen.
void innerRectangle(HDC dc, const RECT& client)
{
    HBRUSH brush = CreateSolidBrush(kInner);
    HGDIOBJ old = SelectObject(dc, brush);
    Rectangle(dc, client.left + 10, client.top + 10, client.right - 10, client.bottom - 10);
    SelectObject(dc, old);
    DeleteObject(brush);
}

// The one dropped path, or false for several or none. Frees the drop.
bool singlePath(HDROP drop, std::string& path)
{
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    if (count != 1) {
        DragFinish(drop);
        return false;
    }
    const UINT length = DragQueryFile(drop, 0, nullptr, 0);
    std::vector<char> buffer(length + 3, '\0');
    DragQueryFile(drop, 0, buffer.data(), static_cast<UINT>(buffer.size()));
    DragFinish(drop);
    path = buffer.data();
    return true;
}

bool acceptableFile(const std::string& path)
{
    try {
        admin::checkFile(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

HWND createTopWindow(const char* className, DWORD style)
{
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, className, "", style, 0, 0, 100, 100, nullptr, nullptr,
                               mockpanel::moduleInstance(), nullptr);
    if (!hwnd) MOCKPANEL_THROW(FormatMessage(GetLastError()));
    return hwnd;
}

// The live copies of a window's object, the window's user data pointing to
// the newest: a copy going away hands the window to another one.
void attachOwner(std::vector<void*>& owners, HWND hwnd, void* self)
{
    owners.push_back(self);
    if (hwnd) SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
}

void detachOwner(std::vector<void*>& owners, HWND hwnd, void* self)
{
    owners.erase(std::remove(owners.begin(), owners.end(), self), owners.end());
    if (hwnd && IsWindow(hwnd) && GetWindowLongPtr(hwnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(self))
        SetWindowLongPtr(hwnd, GWLP_USERDATA, owners.empty() ? 0 : reinterpret_cast<LONG_PTR>(owners.back()));
}

void bringForward(HWND hwnd)
{
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetFocus(hwnd);
    SetForegroundWindow(hwnd);
}

}  // namespace

// ---- DropFileDlg

struct DropFileDlg::Window {
    HWND hwnd = nullptr;
    std::vector<void*> owners;
    ~Window()
    {
        if (hwnd && IsWindow(hwnd)) {
            SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
    }
};

void DropFileDlg::BuidClass(const char* className)
{
    mockpanel::registerClass(className, &DropFileDlg::WindowProc);
}

DropFileDlg::DropFileDlg() : m_window(std::make_shared<Window>())
{
    BuidClass(kDropFileClass);
    HWND hwnd = createTopWindow(kDropFileClass, WS_CAPTION);
    m_window->hwnd = hwnd;
    attachOwner(m_window->owners, hwnd, this);
    DragAcceptFiles(hwnd, TRUE);
    const LOGFONT lf = textFont();
    int w = 0, h = 0;
    computeTextSize(hwnd, kDropFileText, &lf, w, h);
    RECT rc;
    GetWindowRect(hwnd, &rc);
    MoveWindow(hwnd, rc.left, rc.top, w + 70, 4 * h + (rc.bottom - rc.top), TRUE);
    SetWindowText(hwnd, kDropFileText);
    bringForward(hwnd);
}

DropFileDlg::DropFileDlg(const DropFileDlg& other)
    : m_window(other.m_window), m_cb(other.m_cb), m_lastPath(other.m_lastPath)
{
    if (m_window) attachOwner(m_window->owners, m_window->hwnd, this);
}

DropFileDlg& DropFileDlg::operator=(const DropFileDlg& other)
{
    if (this == &other) return *this;
    if (m_window) detachOwner(m_window->owners, m_window->hwnd, this);
    m_window = other.m_window;
    m_cb = other.m_cb;
    m_lastPath = other.m_lastPath;
    if (m_window) attachOwner(m_window->owners, m_window->hwnd, this);
    return *this;
}

DropFileDlg::~DropFileDlg()
{
    if (m_window) detachOwner(m_window->owners, m_window->hwnd, this);
}

HWND DropFileDlg::GetHandle() const
{
    return m_window ? m_window->hwnd : nullptr;
}

void DropFileDlg::show(bool show)
{
    ShowWindow(GetHandle(), show ? SW_SHOW : SW_HIDE);
    UpdateWindow(GetHandle());
}

void DropFileDlg::OnDropFiles(HDROP drop)
{
    // A receiver may let the window go from onDropped: keep it for the call.
    const std::shared_ptr<DropFileDlgCB> cb = m_cb;
    std::string path;
    if (!singlePath(drop, path)) {
        if (cb) cb->onBadDrop();
        return;
    }
    m_lastPath = path;
    if (!acceptableFile(path)) {
        m_lastPath.clear();
        if (cb) cb->onBadDrop();
        return;
    }
    if (cb) cb->onDropped(path);
}

LRESULT DropFileDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<DropFileDlg*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        fill(dc, rc, RGB(255, 90, 90));
        innerRectangle(dc, rc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DROPFILES:
        if (self)
            self->OnDropFiles(reinterpret_cast<HDROP>(wParam));
        else
            DragFinish(reinterpret_cast<HDROP>(wParam));
        break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// ---- DropAndGoDlg

struct DropAndGoDlg::Window {
    HWND hwnd = nullptr;
    std::vector<void*> owners;
    std::unique_ptr<CustomButton> button;
    ~Window()
    {
        button.reset();
        if (hwnd && IsWindow(hwnd)) {
            SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
    }
};

void DropAndGoDlg::BuidClass(const char* className)
{
    mockpanel::registerClass(className, &DropAndGoDlg::WindowProc);
}

DropAndGoDlg::DropAndGoDlg() : m_window(std::make_shared<Window>())
{
    BuidClass(kDropAndGoClass);
    HWND hwnd = createTopWindow(kDropAndGoClass, WS_POPUP | WS_CAPTION);
    m_window->hwnd = hwnd;
    attachOwner(m_window->owners, hwnd, this);
    DragAcceptFiles(hwnd, TRUE);
    SetWindowText(hwnd, "Do what you're doomed to !");
    setMsgs("Rien", "Pas cliquer");
    bringForward(hwnd);
}

DropAndGoDlg::DropAndGoDlg(const DropAndGoDlg& other)
    : m_window(other.m_window),
      m_message(other.m_message),
      m_buttonText(other.m_buttonText),
      m_onFileDropped(other.m_onFileDropped),
      m_onGo(other.m_onGo),
      m_lastPath(other.m_lastPath)
{
    if (m_window) attachOwner(m_window->owners, m_window->hwnd, this);
}

DropAndGoDlg& DropAndGoDlg::operator=(const DropAndGoDlg& other)
{
    if (this == &other) return *this;
    if (m_window) detachOwner(m_window->owners, m_window->hwnd, this);
    m_window = other.m_window;
    m_message = other.m_message;
    m_buttonText = other.m_buttonText;
    m_onFileDropped = other.m_onFileDropped;
    m_onGo = other.m_onGo;
    m_lastPath = other.m_lastPath;
    if (m_window) attachOwner(m_window->owners, m_window->hwnd, this);
    return *this;
}

DropAndGoDlg::~DropAndGoDlg()
{
    if (m_window) detachOwner(m_window->owners, m_window->hwnd, this);
}

HWND DropAndGoDlg::GetHandle() const
{
    return m_window ? m_window->hwnd : nullptr;
}

HWND DropAndGoDlg::GetButtonHandle() const
{
    return m_window && m_window->button ? m_window->button->GetHandle() : nullptr;
}

void DropAndGoDlg::show(bool show)
{
    ShowWindow(GetHandle(), show ? SW_SHOW : SW_HIDE);
    UpdateWindow(GetHandle());
}

void DropAndGoDlg::setMsgs(std::string message, std::string buttonText)
{
    if (!message.empty()) m_message = std::move(message);
    if (!buttonText.empty()) m_buttonText = std::move(buttonText);
    HWND hwnd = GetHandle();
    if (!hwnd) return;
    const LOGFONT lf = textFont();
    char title[100] = {};
    GetWindowText(hwnd, title, sizeof title);
    int titleW = 0, titleH = 0, msgW = 0, msgH = 0;
    computeTextSize(hwnd, title, &lf, titleW, titleH);
    computeTextSize(hwnd, m_message, &lf, msgW, msgH);
    int width = std::max(titleW, msgW);
    if (m_window->button) {
        m_window->button->SetText(m_buttonText);
        m_window->button->AutoAdapt();
    } else {
        m_window->button = std::make_unique<CustomButton>(hwnd, 0, 0, 0u, m_buttonText);
    }
    HWND button = m_window->button->GetHandle();
    RECT br;
    GetWindowRect(button, &br);
    const int buttonW = br.right - br.left, buttonH = br.bottom - br.top;
    width = std::max(width, buttonW);
    RECT wr, cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    const int frameW = (wr.right - wr.left) - (cr.right - cr.left);
    const int frameH = (wr.bottom - wr.top) - (cr.bottom - cr.top);
    const int newW = frameW + 2 * GetSystemMetrics(SM_CXBORDER) + 20 + width;
    const int newH = frameH + 2 * GetSystemMetrics(SM_CYBORDER) + 20 + buttonH + msgH;
    MoveWindow(hwnd, wr.left, wr.top, newW, newH, TRUE);
    GetClientRect(hwnd, &cr);
    const int left = (cr.right - cr.left) / 2 - buttonW / 2;
    MoveWindow(button, left, cr.bottom - 10 - buttonH, buttonW, buttonH, TRUE);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

void DropAndGoDlg::OnDropFiles(HDROP drop)
{
    std::string path;
    if (!singlePath(drop, path)) return;
    m_lastPath = path;
    if (!acceptableFile(path)) {
        m_lastPath.clear();
        return;
    }
    if (m_onFileDropped) m_onFileDropped(path);
}

void DropAndGoDlg::paint()
{
    HWND hwnd = GetHandle();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    fill(dc, rc, RGB(180, 255, 220));
    RECT inner = rc;
    InflateRect(&inner, -10, -10);
    fill(dc, inner, kInner);
    const LOGFONT lf = textFont();
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 153, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, m_message.c_str(), static_cast<int>(m_message.size()), &inner, DT_CENTER | DT_TOP);
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(hwnd, &ps);
}

LRESULT DropAndGoDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<DropAndGoDlg*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        fill(reinterpret_cast<HDC>(wParam), rc, RGB(180, 255, 220));
        return 1;
    }
    case WM_PAINT:
        if (self) {
            self->paint();
            return 0;
        }
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == 0) {
            if (self && LOWORD(wParam) == 0 && self->m_onGo) self->m_onGo();
            return 0;
        }
        break;
    case WM_DROPFILES:
        if (self)
            self->OnDropFiles(reinterpret_cast<HDROP>(wParam));
        else
            DragFinish(reinterpret_cast<HDROP>(wParam));
        break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
