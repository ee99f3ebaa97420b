/*
 * Gives the tip calibration windows their title, screen area, window class, wrapped messages and
 * background, and tears down their text and bar controls. A class registered here has a hollow
 * background brush, so the system erases nothing and paintBackground does the filling.
 * Registration errors end in classFailure, which turns a system error code into an exception.
 */
#include "ui/app/OspGui/CalibWindowTools.h"

#include "platform/mfc/Afx.h"
#include "platform/win/LastError.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace calibwnd {

namespace {
constexpr win::DWORD kMaxMessage = 260;
}

std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

std::string title()
{
    // Without a control object the title ends after the separator.
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    return text(12) + " : " + (ctrl ? ctrl->activeTip() : std::string());
}

win::RECT workArea()
{
    // Starts as the whole primary screen, so a failed query still leaves a usable rectangle.
    win::RECT work{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

void classFailure(int line, const char* source, win::DWORD error)
{
    std::string message = win::FormatMessage(error);
    if (message.size() > kMaxMessage - 1) message.resize(kMaxMessage - 1);
    throw OmbrelServerPanelError(line, source, message);
}

void registerClass(const char* className, win::WNDPROC proc, const char* source)
{
    win::WNDCLASSEX wc;
    if (win::GetClassInfoEx(g_hInstance, className, &wc)) return;
    // Read at once, since a later system call may overwrite the code. Only a missing class leads
    // on to registration; another lookup error throws.
    const win::DWORD lookup = win::GetLastError();
    if (lookup != win::ERROR_CLASS_DOES_NOT_EXIST) classFailure(__LINE__, source, lookup);
    wc = win::WNDCLASSEX();
    wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = g_hInstance;
    wc.hIcon = win::LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = win::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::HOLLOW_BRUSH));
    wc.lpszClassName = className;
    if (!win::RegisterClassEx(&wc)) classFailure(__LINE__, source, win::GetLastError());
}

// Packs words greedily, measuring the line together with each next word. If "aa bb" fits and "aa
// bb cc" does not, "cc" starts a new line. Line breaks already in the text stay, and empty text
// gives an empty string.
std::string wrapText(const ColorStatic& control, const std::string& text, int width)
{
    win::LOGFONT font;
    control.DefaultFont(font);
    const auto fits = [&](const std::string& line) {
        int w = 0, h = 0;
        computeTextSize(control.GetHandle(), line, &font, w, h);
        return w <= width;
    };
    std::string out;
    std::size_t start = 0;
    // Equality lets a text that ends in a line break run once more for its empty last line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line;
        std::size_t word = start;
        while (word < end) {
            std::size_t space = text.find(' ', word);
            if (space == std::string::npos || space > end) space = end;
            const std::string next = text.substr(word, space - word);
            // The test for an empty line keeps an overlong first word from putting a blank line
            // before itself.
            if (!line.empty() && !fits(line + " " + next)) {
                out += line + "\n";
                line = next;
            } else {
                line += (line.empty() ? "" : " ") + next;
            }
            word = space + 1;
        }
        out += line;
        if (end == text.size()) break;
        out += "\n";
        start = end + 1;
    }
    return out;
}

void paintBackground(win::HWND hwnd)
{
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(hwnd, &ps);
    win::RECT r;
    win::GetClientRect(hwnd, &r);
    win::HBRUSH brush = win::CreateSolidBrush(win::RGB(221, 227, 228));
    win::FillRect(dc, &r, brush);
    win::DeleteObject(brush);
    win::EndPaint(hwnd, &ps);
}

namespace {
template <class T>
void destroyWithWindow(std::unique_ptr<T>& control, win::HWND hwnd)
{
    if (!control) return;
    if (hwnd && win::IsWindow(hwnd)) {
        // The window deletes its object while being destroyed, so ownership is given up first;
        // otherwise the object would be deleted twice.
        control.release();
        win::DestroyWindow(hwnd);
    } else {
        // With no live window, nothing else deletes the object.
        control.reset();
    }
}
}  // namespace

void destroyControl(std::unique_ptr<ColorStatic>& control)
{
    destroyWithWindow(control, control ? control->GetHandle() : nullptr);
}

void destroyControl(std::unique_ptr<ProgressBar>& control)
{
    destroyWithWindow(control, control ? control->m_hWnd : nullptr);
}

}  // namespace calibwnd
