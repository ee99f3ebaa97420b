#include "ui/components/tools/CustomButton.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "platform/mfc/Windows.h"
#include "ui/components/tools/ToolsLibrary.h"

namespace {

struct ButtonColours {
    COLORREF shadow, disabled, focused, enabled;
};

void registerButtonClass(const char* className, WNDPROC proc)
{
    uitools::registerWindowClass(className, proc, 0, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
}

void fillButtonFont(HWND hwnd, double points, bool bold, LOGFONT& font)
{
    font = LOGFONT{};
    HDC dc = GetDC(hwnd);
    font.lfHeight = static_cast<LONG>(-GetDeviceCaps(dc, LOGPIXELSY) * points * (1.0 / 72.0));
    ReleaseDC(hwnd, dc);
    std::strcpy(font.lfFaceName, "Verdana");
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfWeight = bold ? 700 : 400;
}

// The window size for a caption: its size in the pressed state's font plus
// room for the shadow.
SIZE captionSize(HWND hwnd, const std::string& caption, double points)
{
    LOGFONT font;
    fillButtonFont(hwnd, points, true, font);
    int width = 0, height = 0;
    computeTextSize(hwnd, caption, &font, width, height);
    return SIZE{width + 6, height + 12};
}

void redrawInParent(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd)) return;
    HWND parent = GetParent(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    MapWindowPoints(hwnd, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
    // The parent's repaint does not reach the control itself.
    InvalidateRect(hwnd, nullptr, TRUE);
}

void paintButton(HWND hwnd, const std::string& caption, const LOGFONT& lf, int state, int alignment,
                 bool drawEmpty, ButtonColours colours)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (caption.empty() && !drawEmpty) {
        EndPaint(hwnd, &ps);
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const UINT format = alignment == 0 ? DT_LEFT : alignment == 2 ? DT_RIGHT : DT_CENTER;
    RECT r;
    GetClientRect(hwnd, &r);
    InflateRect(&r, -3, -3);
    RECT measured = r;
    DrawText(dc, caption.c_str(), -1, &measured, format | DT_CALCRECT);
    const int h = measured.bottom - measured.top;
    r.top = (r.bottom - r.top) / 2 - h / 2;
    r.bottom = r.top + h;
    SetTextColor(dc, colours.shadow);
    COLORREF front = colours.enabled;
    if (state == 2) {
        front = colours.focused;
    } else {
        DrawText(dc, caption.c_str(), -1, &r, format);
        front = state == 1 ? colours.focused : state == 3 ? colours.disabled : colours.enabled;
        OffsetRect(&r, -3, -3);
    }
    SetTextColor(dc, front);
    DrawText(dc, caption.c_str(), -1, &r, format);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    EndPaint(hwnd, &ps);
}

void notifyParent(HWND hwnd, UINT id, int code)
{
    PostMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(LOWORD(id), code), reinterpret_cast<LPARAM>(hwnd));
}

constexpr UINT_PTR kHoldTimer = 1;
constexpr UINT kHoldMs = 500;

}  // namespace

void computeTextSize(HWND hWnd, const std::string& text, const LOGFONT* pLogFont, int& nWidth, int& nHeight)
{
    if (g_uiToolsLogger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL))
        LOG4CPLUS_TRACE(g_uiToolsLogger, "computeTextSize begin (hWnd = " << hWnd << " / text = " << text
                                             << " / pLogFont = " << pLogFont << " / nWidth = " << nWidth
                                             << " / nHeight = " << nHeight << ")");
    HDC dc = GetDC(hWnd);
    HFONT font = CreateFontIndirect(pLogFont);
    HGDIOBJ old = SelectObject(dc, font);
    int width = 0, height = 0;
    std::size_t from = 0;
    while (from < text.size() || (from == text.size() && from > 0 && text[from - 1] == '\n')) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        std::string line = text.substr(from, to - from);
        if (line.empty()) line = " ";
        SIZE size{};
        GetTextExtentPoint(dc, line.c_str(), static_cast<int>(line.size()), &size);
        width = std::max<int>(width, size.cx);
        height += size.cy;
        from = to + 1;
    }
    nWidth = width;
    nHeight = height;
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(hWnd, dc);
    LOG4CPLUS_TRACE(g_uiToolsLogger, "computeTextSize end");
}

namespace {
constexpr const char* kCustomButtonClass = "CustomButtonClass";
constexpr const char* kCustomPushButtonClass = "CustomPushButtonClass";
}  // namespace

namespace uitools {

// What both text buttons do, over their own fields and class-wide colours;
// the push button adds the long press (held notification and release code).
template <class Button>
struct TextButtonCore {
    static constexpr bool longPress = std::is_same_v<Button, CustomPushButton>;
    static constexpr const char* className =
        longPress ? kCustomPushButtonClass : kCustomButtonClass;

    static void create(Button& b, HWND parent, int x, int y, int width, int height)
    {
        b.BuidClass(className);
        b.m_hWnd = uitools::createChildWindow(className, b.m_caption.c_str(), parent, x, y, width,
                                              height, &b);
    }

    static void createCentred(Button& b, HWND parent, int centreX, int centreY)
    {
        b.create(parent, 0, 0, 100, 100);
        if (!b.m_hWnd) return;
        const SIZE size = captionSize(b.m_hWnd, b.m_caption, b.m_fontHeight);
        SetWindowPos(b.m_hWnd, nullptr, centreX - size.cx / 2, centreY - size.cy / 2, size.cx,
                     size.cy, SWP_NOZORDER);
    }

    static void destroy(Button& b)
    {
        // A window that outlives its object no longer reaches it.
        if (b.m_hWnd && IsWindow(b.m_hWnd) &&
            reinterpret_cast<Button*>(GetWindowLongPtr(b.m_hWnd, GWLP_USERDATA)) == &b)
            SetWindowLongPtr(b.m_hWnd, GWLP_USERDATA, 0);
        UnregisterClass(className, uitools::moduleInstance());
    }

    static void setText(Button& b, std::string caption)
    {
        b.m_caption = std::move(caption);
        // The window text is the caption, as a button's is.
        if (b.m_hWnd) SetWindowText(b.m_hWnd, b.m_caption.c_str());
        b.Redraw();
    }

    static void enable(Button& b, bool enable)
    {
        if (!enable && b.m_state != Button::disabled) {
            b.m_state = Button::disabled;
            if (b.m_hWnd) EnableWindow(b.m_hWnd, FALSE);
            b.Redraw();
        } else if (enable && b.m_state == Button::disabled) {
            b.m_state = Button::normal;
            if (b.m_hWnd) EnableWindow(b.m_hWnd, TRUE);
            b.Redraw();
        }
    }

    static void fillFont(const Button& b, LOGFONT& font, typename Button::State state)
    {
        fillButtonFont(b.m_hWnd, b.m_fontHeight,
                       state == Button::focused || state == Button::pressed, font);
    }

    // The push button draws its shadow even for an empty caption.
    static void paint(Button& b)
    {
        LOGFONT font;
        b.FillFont(font, b.m_state);
        paintButton(b.m_hWnd, b.m_caption, font, static_cast<int>(b.m_state),
                    static_cast<int>(b.m_alignment), longPress,
                    {Button::_shadowColor, Button::_disabledColor, Button::_focusedColor,
                     Button::_enabledColor});
    }

    static void press(HWND hwnd, Button& b)
    {
        SetCapture(hwnd);
        b.m_state = Button::pressed;
        if constexpr (longPress) {
            KillTimer(hwnd, kHoldTimer);
            b.m_armed = true;
            SetTimer(hwnd, kHoldTimer, kHoldMs);
        }
        b.Redraw();
    }

    static void release(HWND hwnd, Button& b)
    {
        ReleaseCapture();
        if (b.m_state != Button::pressed) return;
        if constexpr (longPress) {
            if (b.m_armed) {
                b.m_armed = false;
                KillTimer(hwnd, kHoldTimer);
                notifyParent(hwnd, b.m_id, 0);
            } else {
                notifyParent(hwnd, b.m_id, 3);
            }
        } else {
            notifyParent(hwnd, b.m_id, 0);
        }
        b.m_state = Button::focused;
        b.Redraw();
    }

    static LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<Button*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
        if (message == WM_DESTROY) return 0;
        if (self) {
            switch (message) {
                case WM_SETFOCUS:
                    if (self->m_state == Button::normal) {
                        self->m_state = Button::focused;
                        self->Redraw();
                    }
                    break;
                case WM_KILLFOCUS:
                    if (self->m_state == Button::focused) {
                        self->m_state = Button::normal;
                        self->Redraw();
                    }
                    break;
                case WM_PAINT:
                    self->paint();
                    return 0;
                case WM_KEYDOWN:
                    if (wParam == VK_RETURN) notifyParent(hwnd, self->m_id, 0);
                    break;
                case WM_MOUSEMOVE:
                    ::SetFocus(hwnd);
                    break;
                case WM_LBUTTONDOWN:
                    press(hwnd, *self);
                    break;
                case WM_TIMER:
                    if constexpr (longPress) {
                        if (wParam == kHoldTimer && self->m_armed) {
                            self->m_armed = false;
                            KillTimer(hwnd, kHoldTimer);
                            notifyParent(hwnd, self->m_id, 2);
                        }
                    }
                    break;
                case WM_LBUTTONUP:
                    release(hwnd, *self);
                    break;
                default:
                    break;
            }
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
};

}  // namespace uitools

namespace {

bool isShown(HWND hwnd)
{
    return hwnd && IsWindowVisible(hwnd) == 1;
}

void show(HWND hwnd, bool visible)
{
    if (hwnd) ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE);
}

void focus(HWND hwnd)
{
    if (hwnd) ::SetFocus(hwnd);
}

}  // namespace

using PlainCore = uitools::TextButtonCore<CustomButton>;
using PushCore = uitools::TextButtonCore<CustomPushButton>;

COLORREF CustomButton::_shadowColor = RGB(224, 224, 224);
COLORREF CustomButton::_disabledColor = RGB(180, 204, 244);
COLORREF CustomButton::_focusedColor = RGB(255, 153, 0);
COLORREF CustomButton::_enabledColor = RGB(138, 157, 163);

CustomButton::CustomButton(HWND parent, int x, int y, int width, int height, UINT id,
                           std::string caption)
    : m_caption(std::move(caption)), m_id(id)
{
    create(parent, x, y, width, height);
}

CustomButton::CustomButton(HWND parent, int centreX, int centreY, UINT id, std::string caption)
    : m_caption(std::move(caption)), m_id(id)
{
    PlainCore::createCentred(*this, parent, centreX, centreY);
}

void CustomButton::create(HWND parent, int x, int y, int width, int height)
{
    PlainCore::create(*this, parent, x, y, width, height);
}

void CustomButton::BuidClass(const char* className)
{
    registerButtonClass(className, &CustomButton::WindowProc);
}

CustomButton::~CustomButton()
{
    PlainCore::destroy(*this);
}

void CustomButton::SetText(std::string caption)
{
    PlainCore::setText(*this, std::move(caption));
}

void CustomButton::Enable(bool enable)
{
    PlainCore::enable(*this, enable);
}

bool CustomButton::IsVisible() const
{
    return isShown(m_hWnd);
}

void CustomButton::Show(bool visible)
{
    show(m_hWnd, visible);
}

void CustomButton::SetFocus()
{
    focus(m_hWnd);
}

void CustomButton::Redraw()
{
    redrawInParent(m_hWnd);
}

void CustomButton::FillFont(LOGFONT& font, State state) const
{
    PlainCore::fillFont(*this, font, state);
}

void CustomButton::paint()
{
    PlainCore::paint(*this);
}

void CustomButton::AutoAdapt()
{
    if (!m_hWnd) return;
    const SIZE size = captionSize(m_hWnd, m_caption, m_fontHeight);
    SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER);
}

LRESULT CustomButton::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PlainCore::windowProc(hwnd, message, wParam, lParam);
}

COLORREF CustomPushButton::_shadowColor = RGB(224, 224, 224);
COLORREF CustomPushButton::_disabledColor = RGB(180, 204, 244);
COLORREF CustomPushButton::_focusedColor = RGB(255, 153, 0);
COLORREF CustomPushButton::_enabledColor = RGB(138, 157, 163);

CustomPushButton::CustomPushButton(HWND parent, int x, int y, int width, int height, UINT id,
                                   std::string caption)
    : m_caption(std::move(caption)), m_id(id)
{
    create(parent, x, y, width, height);
}

CustomPushButton::CustomPushButton(HWND parent, int centreX, int centreY, UINT id,
                                   std::string caption)
    : m_caption(std::move(caption)), m_id(id)
{
    PushCore::createCentred(*this, parent, centreX, centreY);
}

void CustomPushButton::create(HWND parent, int x, int y, int width, int height)
{
    PushCore::create(*this, parent, x, y, width, height);
}

void CustomPushButton::BuidClass(const char* className)
{
    registerButtonClass(className, &CustomPushButton::WindowProc);
}

CustomPushButton::~CustomPushButton()
{
    PushCore::destroy(*this);
}

void CustomPushButton::SetText(std::string caption)
{
    PushCore::setText(*this, std::move(caption));
}

void CustomPushButton::Enable(bool enable)
{
    PushCore::enable(*this, enable);
}

bool CustomPushButton::IsVisible() const
{
    return isShown(m_hWnd);
}

void CustomPushButton::Show(bool visible)
{
    show(m_hWnd, visible);
}

void CustomPushButton::SetFocus()
{
    focus(m_hWnd);
}

void CustomPushButton::Redraw()
{
    redrawInParent(m_hWnd);
}

void CustomPushButton::FillFont(LOGFONT& font, State state) const
{
    PushCore::fillFont(*this, font, state);
}

void CustomPushButton::paint()
{
    PushCore::paint(*this);
}

LRESULT CustomPushButton::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PushCore::windowProc(hwnd, message, wParam, lParam);
}
