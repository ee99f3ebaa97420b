/*
 * Holds the window handling shared by the transparent controls: registering a window class,
 * creating the hidden child window and removing both. The class must be registered before
 * createControlWindow uses its name.
 */
#include "server/conductor/controls/ControlWindow.h"

#include "platform/mfc/Windows.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "ControlWindow.cpp"

namespace controls {

void registerControlClass(const char* className, win::WNDPROC proc)
{
    HINSTANCE module = conductorModule();
    WNDCLASSEX wc;
    // A class that is already registered is left as it is, so proc has no effect on a second call.
    if (GetClassInfoEx(module, className, &wc)) return;
    const DWORD lookup = GetLastError();
    if (lookup != ERROR_CLASS_DOES_NOT_EXIST) CONDUCTOR_THROW(win::FormatMessage(lookup));
    wc = WNDCLASSEX();
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = module;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Erases nothing: the parent's pixels stay under the control.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    wc.lpszClassName = className;
    if (!RegisterClassEx(&wc)) CONDUCTOR_THROW(win::FormatMessage(GetLastError()));
}

win::HWND createControlWindow(const char* className, win::HWND parent, void* control)
{
    HWND hwnd = CreateWindowEx(0, className, "", WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                               conductorModule(), nullptr);
    // The pointer is stored after CreateWindowEx has returned, so messages sent during creation
    // reach the window procedure while this value is still zero; a procedure that reads it must
    // test for null.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    return hwnd;
}

void destroyControlWindow(const char* className, win::HWND hwnd)
{
    UnregisterClass(className, conductorModule());
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

}  // namespace controls
