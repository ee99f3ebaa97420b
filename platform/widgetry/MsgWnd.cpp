/*
 * Makes the message windows with one or two buttons, and plain text windows that expect no answer.
 * Clicks, closing by the frame and a responder's reply all end in postAnswer, which posts
 * kAnswerMessage; WindowProc then calls answered, which accepts the first answer and passes it to
 * the queue or to the answer function. The window's user data points to its MsgWnd and is cleared
 * by whichever goes first. Text windows use a procedure of their own, with font and colours kept
 * in a map by handle.
 */
#include "platform/widgetry/MsgWnd.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>

#include "platform/mfc/Afx.h"
#include "platform/mfc/Windows.h"
#include "platform/widgetry/GuiMsgQueue.h"
#include "platform/widgetry/WidgetryLog.h"
#include "platform/win/Module.h"

using namespace win;

namespace {

constexpr const char* kMsgWndClass = "WidgetryMsgWnd";
// Posted to the window with the answer in wParam.
constexpr UINT kAnswerMessage = WM_USER + 1;

constexpr int kMargin = 16;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 10;
constexpr int kMinTextWidth = 200;
constexpr int kMaxTextWidth = 360;

// Guards g_responder, which is set, tested and copied only under this lock.
std::mutex g_responderMutex;
widgetry::MsgWndResponder g_responder;

HINSTANCE msgWndInstance()
{
    static const HINSTANCE instance = GetModuleHandle("Widgetry.dll");
    return instance;
}

void registerMsgWndClass()
{
    WNDCLASSEX cls;
    if (GetClassInfoEx(msgWndInstance(), kMsgWndClass, &cls)) return;
    WNDCLASSEX wc;
    wc.lpfnWndProc = &MsgWnd::WindowProc;
    wc.hInstance = msgWndInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = colorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kMsgWndClass;
    RegisterClassEx(&wc);
}

// Null until build has stored the object, and again once the window or the object is going.
MsgWnd* windowOf(HWND hwnd) { return reinterpret_cast<MsgWnd*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)); }

// The button labels of a style; the second is empty for one button.
struct Labels {
    const char* first;
    const char* second;
};
Labels labelsOf(MsgWnd::MsgWndStyle style)
{
    switch (style) {
    case MsgWnd::MSG_QUESTION: return {"Yes", "No"};
    case MsgWnd::MSG_CONFIRM: return {"OK", "Cancel"};
    default: return {"OK", ""};
    }
}

// The size of the text drawn word-wrapped in the window's font.
SIZE textSize(HWND hwnd, HFONT font, const std::string& text)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, kMaxTextWidth, 0};
    // DT_CALCRECT measures without drawing. An empty text is measured as a space, so it still
    // takes the height of one line.
    DrawText(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_WORDBREAK | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // A word that cannot be broken may widen the rectangle beyond the limit, so the width is
    // capped again.
    return SIZE{std::min<LONG>(r.right - r.left, kMaxTextWidth), r.bottom - r.top};
}

}  // namespace

MsgWnd::MsgWnd(const std::string& text, int x, int y, MsgWndStyle style, const std::string& title, AnswerFn answer,
               HWND owner)
    : MsgWnd(text, x, y, style, title, answer, owner, nullptr)
{
}

MsgWnd::MsgWnd(const std::string& text, int x, int y, MsgWndStyle style, const std::string& title, AnswerFn answer,
               HWND owner, GuiMsgQueue* queue, const std::string& first, const std::string& second)
    : m_text(text),
      m_style(style),
      m_firstLabel(first),
      m_secondLabel(second),
      m_pfnAnswer(answer),
      m_pQueue(queue),
      m_bQueueAnswers(queue != nullptr)
{
    // Entered before the window is built, so the queue already owns it when a responder sees it.
    if (queue) queue->_vInfoWnds.push_back(this);
    build(owner, x, y, title);
    LOG4CPLUS_DEBUG(widgetry::logger(), "message window shown: " << text);
    widgetry::MsgWndResponder responder;
    {
        // The responder is copied under the lock and called outside it, so it may itself call
        // setMsgWndResponder or hasMsgWndResponder without a deadlock.
        std::lock_guard<std::mutex> lock(g_responderMutex);
        responder = g_responder;
    }
    if (responder) {
        const int reply = responder(widgetry::MsgWndRequest{this, text, title, static_cast<int>(style), owner});
        // Posted rather than handled here: the answer function may delete the window, which must
        // not happen inside its constructor. It runs when a message loop dispatches the answer.
        if (reply != widgetry::kNoAnswer) postAnswer(reply);
    }
}

MsgWnd::MsgWnd(const std::string& text, int x, int y, MsgWndStyle style, const std::string& title,
               const std::string& first, const std::string& second, AnswerFn answer, HWND owner)
    : MsgWnd(text, x, y, style, title, answer, owner, nullptr, first, second)
{
}

namespace {

// The plain text windows: their font (owned) and colours, until the window
// goes.
struct TextLook {
    HFONT font;
    COLORREF text;
    COLORREF background;
};
constexpr const char* kTextWndClass = "WidgetryTextWnd";
constexpr int kTextMargin = 4;

std::map<HWND, TextLook>& textLooks()
{
    static std::map<HWND, TextLook> m;
    return m;
}

LRESULT textWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive during creation find no entry yet and get the default handling.
    const auto it = textLooks().find(hwnd);
    if (message == WM_PAINT && it != textLooks().end()) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(it->second.background);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        HGDIOBJ old = SelectObject(dc, it->second.font);
        SetTextColor(dc, it->second.text);
        SetBkMode(dc, TRANSPARENT);
        // Holds up to 1023 characters and the closing zero; GetWindowText cuts a longer text.
        char buffer[1024] = {};
        GetWindowText(hwnd, buffer, sizeof buffer);
        DrawText(dc, buffer, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The last message a window receives, so no later paint can need the font deleted here.
    if (message == WM_NCDESTROY && it != textLooks().end()) {
        DeleteObject(it->second.font);
        textLooks().erase(it);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// Starts out as answered, since it has no buttons and nobody is to wait for it. The window is made
// at a token size, measured with its font and then resized before it is shown.
MsgWnd::MsgWnd(const std::string& text, const LOGFONT& font, COLORREF textColor, COLORREF background, HWND owner)
    : m_text(text), m_style(MSG_INFO), m_pfnAnswer(nullptr), m_answered(true)
{
    WNDCLASSEX cls;
    if (!GetClassInfoEx(msgWndInstance(), kTextWndClass, &cls)) {
        WNDCLASSEX wc;
        wc.lpfnWndProc = &textWindowProc;
        wc.hInstance = msgWndInstance();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kTextWndClass;
        RegisterClassEx(&wc);
    }
    // A valid owner becomes the parent; without one the window is a popup of its own.
    const bool child = owner && IsWindow(owner);
    m_hWnd = CreateWindowEx(0, kTextWndClass, text.c_str(), child ? WS_CHILD : WS_POPUP, 0, 0, 10, 10,
                            child ? owner : nullptr, nullptr, msgWndInstance(), nullptr);
    if (!m_hWnd) {
        LOG4CPLUS_ERROR(widgetry::logger(), "the text window cannot be made (error " << GetLastError()
                                                                                    << "): " << text);
        return;
    }
    const HFONT hfont = CreateFontIndirect(&font);
    // From here on the map entry owns the font, and textWindowProc frees it.
    textLooks()[m_hWnd] = TextLook{hfont, textColor, background};
    HDC dc = GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, hfont);
    RECT r{0, 0, 0, 0};
    DrawText(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
    // Adds the margin on both sides: a text of 100 by 16 gives a window of 108 by 24.
    SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left + 2 * kTextMargin, r.bottom - r.top + 2 * kTextMargin,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(m_hWnd, SW_SHOWNA);
}

MsgWnd::~MsgWnd()
{
    // The queue lets go first, so it holds no pointer to an object half destroyed.
    if (m_pQueue) m_pQueue->forget(this);
    if (m_hWnd && IsWindow(m_hWnd)) {
        // Cleared before DestroyWindow, whose WM_DESTROY then finds no object to touch.
        SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
}

void MsgWnd::build(HWND owner, int x, int y, const std::string& title)
{
    registerMsgWndClass();
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
    // Without a title of its own the window is captioned with the
    // application's title, as a message box is.
    const std::string caption = title.empty() ? std::string(afx::AfxGetAppName()) : title;
    m_hWnd = CreateWindowEx(exStyle, kMsgWndClass, caption.c_str(), style, 0, 0, kMinTextWidth, 100, owner, nullptr,
                            msgWndInstance(), nullptr);
    if (!m_hWnd) {
        LOG4CPLUS_ERROR(widgetry::logger(), "the message window cannot be made (error " << GetLastError()
                                                                                       << "): " << m_text);
        return;
    }
    // WindowProc ignores clicks, answers and closing until this is set.
    SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    Labels labels = labelsOf(m_style);
    // The style alone decides the number of buttons; a second label given with a one-button style
    // is not used.
    const int buttons = *labels.second ? 2 : 1;
    // The pointers lead into member strings, which outlive their use in this function.
    if (!m_firstLabel.empty()) labels.first = m_firstLabel.c_str();
    if (buttons == 2 && !m_secondLabel.empty()) labels.second = m_secondLabel.c_str();
    const int buttonsWidth = buttons * kButtonWidth + (buttons - 1) * kButtonGap;
    const SIZE text = textSize(m_hWnd, font, m_text);
    // The text area is at least as wide as the row of buttons. Two buttons need 2 * 75 + 10 = 160,
    // so a text 120 wide still gets the minimum of 200 and the client area 232.
    const int textWidth = std::max<int>({static_cast<int>(text.cx), kMinTextWidth, buttonsWidth});
    const int clientWidth = textWidth + 2 * kMargin;
    // With a text 16 high the buttons start at 16 + 16 + 16 = 48, and the client area is 48 + 24 +
    // 16 = 88 high.
    const int buttonTop = kMargin + static_cast<int>(text.cy) + kMargin;
    const int clientHeight = buttonTop + kButtonHeight + kMargin;

    RECT frame{0, 0, clientWidth, clientHeight};
    // Turns the client size into the outer size with caption and frame, which SetWindowPos
    // expects.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT area{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    RECT around = area;
    if (owner && IsWindow(owner)) GetWindowRect(owner, &around);
    // x and y are offsets from the centred position, over the owner if there is one and else in
    // the work area; 0, 0 is the exact centre.
    int left = (around.left + around.right) / 2 + x - width / 2;
    int top = (around.top + around.bottom) / 2 + y - height / 2;
    // Keeps the window inside the work area: in an area from 0 to 1920, a window 240 wide meant
    // for 1800 moves to 1680. The lower bound is applied last, so a window too wide for the area
    // keeps its left edge visible.
    left = std::max<int>(area.left, std::min<int>(left, area.right - width));
    top = std::max<int>(area.top, std::min<int>(top, area.bottom - height));
    SetWindowPos(m_hWnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    const auto child = [&](const char* cls, const char* caption, DWORD childStyle, int cx, int cy, int w, int h,
                           int id) {
        // For a child window the menu argument carries the control id, which comes back in
        // WM_COMMAND.
        HWND c = CreateWindowEx(0, cls, caption, WS_CHILD | WS_VISIBLE | childStyle, cx, cy, w, h, m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), msgWndInstance(), nullptr);
        if (c) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    };
    child("STATIC", m_text.c_str(), SS_CENTER | SS_NOPREFIX, kMargin, kMargin, textWidth, static_cast<int>(text.cy),
          kTextId);
    // Centres the row: in a client area of 232, two buttons start at (232 - 160) / 2 = 36 and 36 +
    // 85 = 121.
    int buttonLeft = (clientWidth - buttonsWidth) / 2;
    child("BUTTON", labels.first, BS_DEFPUSHBUTTON | WS_TABSTOP, buttonLeft, buttonTop, kButtonWidth, kButtonHeight,
          kFirstButton);
    if (buttons == 2) {
        buttonLeft += kButtonWidth + kButtonGap;
        child("BUTTON", labels.second, BS_PUSHBUTTON | WS_TABSTOP, buttonLeft, buttonTop, kButtonWidth,
              kButtonHeight, kSecondButton);
    }
    // Shows the window without activating it, so the focus stays where it was.
    ShowWindow(m_hWnd, SW_SHOWNA);
}

void MsgWnd::postAnswer(int answer)
{
    // Posting lets the click or the responder's call return before the answer function can delete
    // the window. Without a window nothing is posted.
    if (m_hWnd) PostMessage(m_hWnd, kAnswerMessage, static_cast<WPARAM>(answer), 0);
}

void MsgWnd::answered(int answer)
{
    // Two quick clicks can post two answers; only the first counts. The flag is set before the
    // call, so a message loop run inside the answer function cannot deliver the second one.
    if (m_answered) return;
    m_answered = true;
    if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
    // The function or the queue may delete this window: nothing of it is
    // touched afterwards.
    if (m_pQueue && m_bQueueAnswers) m_pQueue->answered(answer, this);
    else if (m_pfnAnswer) m_pfnAnswer(answer, this);
}

LRESULT MsgWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MsgWnd* self = windowOf(hwnd);
    switch (message) {
    case WM_COMMAND:
        if (self && HIWORD(wParam) == BN_CLICKED &&
            (LOWORD(wParam) == kFirstButton || LOWORD(wParam) == kSecondButton)) {
            // The control id of the button is itself the answer.
            self->postAnswer(LOWORD(wParam));
            return 0;
        }
        break;
    case kAnswerMessage:
        // No exception of an answer function leaves the window procedure.
        try {
            if (self) self->answered(static_cast<int>(wParam));
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(widgetry::logger(), "the answer of a message window failed: " << e.what());
        } catch (...) {
            LOG4CPLUS_ERROR(widgetry::logger(), "the answer of a message window failed");
        }
        return 0;
    case WM_CLOSE:
        // Closing counts as the answer 0. The default handling, which would destroy the window at
        // once, is not reached.
        if (self) self->postAnswer(0);
        return 0;
    case WM_DESTROY:
        // Also reached when the owner's destruction takes this window along; the object lives on
        // without a handle, and its destructor has no window left to destroy.
        if (self) self->m_hWnd = nullptr;
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

namespace widgetry {

void setMsgWndResponder(MsgWndResponder responder)
{
    std::lock_guard<std::mutex> lock(g_responderMutex);
    // An empty function removes the responder. Windows already built are not affected, as each
    // asks only once, in its constructor.
    g_responder = std::move(responder);
}

bool hasMsgWndResponder()
{
    std::lock_guard<std::mutex> lock(g_responderMutex);
    return static_cast<bool>(g_responder);
}

}  // namespace widgetry
