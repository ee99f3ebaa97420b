// The window host of the GUI layer (platform/mfc), installed when WinGl is
// loaded: device contexts and client sizes of its windows, frames shown in
// their widgets, framebuffers resized before WM_SIZE.

#include <memory>

#include "platform/gl/WindowFrame.h"
#include "platform/gl/WindowHost.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/WinGdi.h"
#include "platform/win/LastError.h"

namespace wingl {
namespace {

class GuiWindowHost : public WindowHost {
public:
    win::HWND windowFromDC(win::HDC dc) override { return win::WindowFromDC(dc); }
    bool clientSize(win::HWND hwnd, int& width, int& height) override
    {
        return mfc::clientSize(hwnd, &width, &height);
    }
    void frameStored(win::HWND hwnd) override
    {
        // Windows without a widget keep their frame only; the caller's last
        // error stays as it was.
        const std::shared_ptr<const Frame> frame = windowFrame(hwnd);
        if (!frame || frame->width <= 0 || frame->height <= 0) return;
        const win::DWORD error = win::GetLastError();
        mfc::setExternalFrame(hwnd, frame->rgba.data(), frame->width, frame->height,
                              frame->width * 4);
        win::SetLastError(error);
    }
};

GuiWindowHost g_guiHost;

struct Installer {
    Installer()
    {
        if (!windowHost()) setWindowHost(&g_guiHost);
        mfc::setClientSizeHook(&clientSizeChanged);
    }
} g_installer;

}  // namespace

WindowHost* guiWindowHost()
{
    return &g_guiHost;
}

}  // namespace wingl
