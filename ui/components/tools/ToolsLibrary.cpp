/*
 * Gathers the module handle, the registered message numbers and the system family once, while the
 * library loads, and serves them through small accessors. The two window helpers build on that
 * handle: a class name has to be registered through registerWindowClass before createChildWindow
 * can make a window of it.
 */
#include "ui/components/tools/ToolsLibrary.h"

#include <log4cplus/logger.h>

#include "platform/mfc/Windows.h"
#include "platform/win/Module.h"

log4cplus::Logger g_uiToolsLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Uitools"));

namespace {

struct LoadState {
    win::HINSTANCE instance = nullptr;
    win::UINT unsubclass = 0;
    win::UINT reflected = 0;
    win::UINT queryReflector = 0;
    win::UINT checkText = 0;
    bool nt = true;

    LoadState()
    {
        // GetModuleHandle takes no reference on the module, so this handle must not be given to
        // FreeLibrary.
        instance = win::GetModuleHandle("Tools.dll");
        // RegisterWindowMessage gives equal strings equal numbers throughout the session, so a
        // changed string no longer reaches code that registers the old one.
        checkText = win::RegisterWindowMessage("UWM_CHECKTEXT_MSG-{D53C7065_FD4C_138A_BC72_01A0253651C0}");
        unsubclass = win::RegisterWindowMessage("{207D9568-FF3C-11D3-A469-000629B2F855}");
        reflected = win::RegisterWindowMessage("{9688DAE5-3736-11D4-A48C-000629B2F855}");
        queryReflector = win::RegisterWindowMessage("{9688DAE6-3736-11D4-A48C-000629B2F855}");
        // The top bit of GetVersion is clear on the NT family.
        nt = (win::GetVersion() & 0x80000000u) == 0;
    }
};

const LoadState& loadState()
{
    // Built on the first call, so the accessors also work from static initialisers elsewhere, such
    // as the bitmap registrations in ToolsResources.cpp, whose order relative to this file is not
    // fixed.
    static const LoadState state;
    return state;
}

// Built when the library is loaded, after the logger above.
const LoadState& g_toolsLoadState = loadState();

}  // namespace

namespace uitools {

win::HINSTANCE moduleInstance() { return loadState().instance; }
win::UINT unsubclassMessage() { return loadState().unsubclass; }
win::UINT reflectedMessage() { return loadState().reflected; }
win::UINT queryReflectorMessage() { return loadState().queryReflector; }
win::UINT checkTextMessage() { return loadState().checkText; }
bool ntFamily() { return loadState().nt; }

std::string lastErrorText()
{
    // Zeroed, so a failing FormatMessage leaves an empty string.
    char buffer[260] = {};
    win::FormatMessage(win::FORMAT_MESSAGE_FROM_SYSTEM, nullptr, win::GetLastError(),
                       win::MAKELANGID(win::LANG_NEUTRAL, win::SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
    return buffer;
}

bool registerWindowClass(const char* className,
                         win::LRESULT (*proc)(win::HWND, win::UINT, win::WPARAM, win::LPARAM),
                         win::UINT style, win::HBRUSH background)
{
    using namespace win;
    HINSTANCE instance = moduleInstance();
    WNDCLASSEX cls;
    // A class already registered under this name stays as it is; the proc, style and background of
    // a later call are ignored.
    if (GetClassInfoEx(instance, className, &cls)) return true;
    WNDCLASSEX wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    if (RegisterClassEx(&wc)) return true;
    lastErrorText();
    return false;
}

win::HWND createChildWindow(const char* className, const char* text, win::HWND parent, int x, int y,
                            int width, int height, void* object)
{
    using namespace win;
    HWND hwnd = CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                               nullptr, moduleInstance(), nullptr);
    if (!hwnd) {
        lastErrorText();
        return nullptr;
    }
    // Stored after CreateWindowEx has returned, so messages sent during creation, WM_CREATE among
    // them, still find the user data 0.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return hwnd;
}

}  // namespace uitools
