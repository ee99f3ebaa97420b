// The system's metrics, parameters, colours and code pages of the GUI layer,
// and the settings a test switches.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/mfc/Gui.h"
#include "platform/mfc/SystemSettings.h"
#include "platform/mfc/detail/GuiParts.h"
#include "platform/mfc/detail/WindowApiParts.h"
#include "platform/win/Desktop.h"

namespace win {

// ---- system information ----

namespace {

std::atomic<bool>& dragFullWindows()
{
    static std::atomic<bool> on{true};
    return on;
}

}  // namespace

int GetSystemMetrics(int index)
{
    const DesktopMetrics desk = desktopMetrics();
    switch (index) {
        case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return desk.screenWidth;
        case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return desk.screenHeight;
        case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
        case SM_CYVTHUMB: case SM_CXHTHUMB: return mfc::detail::kScrollSize;
        case SM_CYCAPTION: return mfc::detail::kCaption;
        case SM_CXBORDER: case SM_CYBORDER: return mfc::detail::kBorder;
        case SM_CXDLGFRAME: case SM_CYDLGFRAME: return mfc::detail::kFixedFrame;
        case SM_CXFRAME: case SM_CYFRAME: return mfc::detail::kSizingFrame;
        case SM_CXEDGE: case SM_CYEDGE: return mfc::detail::kEdge;
        case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
        case SM_CXSMICON: case SM_CYSMICON: return 16;
        case SM_CYMENU: return 20;
        case SM_CYSMCAPTION: return 23;
        case SM_CXSIZE: case SM_CYSIZE: return 23;
        case SM_CXFULLSCREEN: return desk.workArea.right - desk.workArea.left;
        case SM_CYFULLSCREEN: return desk.workArea.bottom - desk.workArea.top - 23;
        case SM_CXMAXIMIZED: return desk.workArea.right - desk.workArea.left + 16;
        case SM_CYMAXIMIZED: return desk.workArea.bottom - desk.workArea.top + 16;
        case SM_CXMIN: case SM_CXMINTRACK: return 136;
        case SM_CYMIN: case SM_CYMINTRACK: return 39;
        case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
        case SM_CMONITORS: return 1;
        default: return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, void* pvParam, UINT)
{
    switch (action) {
        case SPI_GETWORKAREA: {
            if (!pvParam) break;
            const DesktopRect wa = desktopMetrics().workArea;
            *static_cast<RECT*>(pvParam) = RECT{wa.left, wa.top, wa.right, wa.bottom};
            return 1;
        }
        case SPI_GETDRAGFULLWINDOWS:
            if (!pvParam) break;
            *static_cast<BOOL*>(pvParam) = dragFullWindows().load() ? 1 : 0;
            return 1;
        default:
            break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

COLORREF GetSysColor(int index)
{
    // The Windows default scheme.
    static const COLORREF colours[31] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
        RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
        RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
        RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
        RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
        RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
        RGB(215, 228, 242), RGB(0, 120, 215),   RGB(240, 240, 240)};
    return index >= 0 && index < 31 ? colours[index] : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    return index >= 0 && index < 31 ? colorBrush(index) : nullptr;
}

DWORD GetVersion()
{
    return 0x1DB10106;  // 6.1, build 7601, NT family (bit 31 clear)
}

UINT GetDoubleClickTime()
{
    return 500;
}

int MultiByteToWideChar(UINT codePage, DWORD, const char* text, int length, wchar_t* wide,
                        int wideSize)
{
    if (!text || (codePage != CP_ACP && codePage != CP_OEMCP && codePage != 1252)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool terminated = length < 0;
    const std::string in = terminated ? std::string(text) + '\0' : std::string(text, static_cast<std::size_t>(length));
    const std::wstring out = codePageToWide(in, CodePage::Western1252);
    if (wideSize == 0) return static_cast<int>(out.size());
    if (static_cast<int>(out.size()) > wideSize) {
        SetLastError(122);  // ERROR_INSUFFICIENT_BUFFER
        return 0;
    }
    std::copy(out.begin(), out.end(), wide);
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, const wchar_t* wide, int length, char* text,
                        int size, const char*, BOOL* usedDefault)
{
    if (!wide || (codePage != CP_ACP && codePage != CP_OEMCP && codePage != 1252)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool terminated = length < 0;
    std::wstring in = terminated ? std::wstring(wide) : std::wstring(wide, static_cast<std::size_t>(length));
    if (terminated) in.push_back(L'\0');
    const std::string out = wideToCodePage(in, CodePage::Western1252);
    if (usedDefault) {
        *usedDefault = 0;
        for (std::size_t i = 0; i < in.size() && i < out.size(); ++i)
            if (out[i] == '?' && in[i] != L'?') *usedDefault = 1;
    }
    if (size == 0) return static_cast<int>(out.size());
    if (static_cast<int>(out.size()) > size) {
        SetLastError(122);
        return 0;
    }
    std::copy(out.begin(), out.end(), text);
    return static_cast<int>(out.size());
}

}  // namespace win

namespace mfc {

void setDragFullWindows(bool on)
{
    using namespace win;
    dragFullWindows() = on;
    std::vector<HWND> tops;
    {
        Lock lock(guiMutex());
        for (HWND h : detail::allWindows())
            if (const GuiWindow* w = guiWindow(h); w && !w->child) tops.push_back(h);
    }
    for (HWND h : tops)
        if (IsWindow(h)) SendMessage(h, WM_SETTINGCHANGE, 0x0025, 0);
}

}  // namespace mfc
