// Files dropped from the shell, and the screen's resolution and colour depth settings.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Gui.h"
#include "platform/mfc/ShlObj.h"
#include "platform/mfc/Windows.h"
#include "platform/mfc/detail/MfcQt.h"
#include "platform/win/ShellExecute.h"

struct win::HDROP__ {
    std::vector<std::string> paths;
    POINT point{};
};

namespace mfc {

namespace {

std::atomic<int> g_screenDpi{96};
std::atomic<int> g_screenBits{32};

// The shell's error box is this layer's message box.
void shellErrorBox(win::HWND owner, const char* text, const char* caption)
{
    win::MessageBox(owner, text, caption, win::MB_OK | win::MB_ICONERROR);
}
const bool g_shellErrorBox = (win::setShellErrorBox(&shellErrorBox), true);

}  // namespace

void setScreenDpi(int dpi)
{
    g_screenDpi = dpi > 0 ? dpi : 96;
}

int screenDpi()
{
    return g_screenDpi;
}

void setScreenBitsPerPixel(int bits)
{
    g_screenBits = bits > 0 ? bits : 32;
}

int screenBitsPerPixel()
{
    return g_screenBits;
}

bool dropFiles(win::HWND hwnd, const std::vector<std::string>& paths, win::POINT point)
{
    using namespace win;
    HWND target = hwnd;
    while (target && !(GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) target = GetParent(target);
    if (!target) return false;
    auto* drop = new HDROP__{paths, point};
    if (target != hwnd) MapWindowPoints(hwnd, target, &drop->point, 1);
    if (!PostMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        delete drop;
        return false;
    }
    return true;
}

}  // namespace mfc

namespace win {

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    const auto ex = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
    SetWindowLongPtr(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES));
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size)
{
    if (!drop) return 0;
    if (index == 0xFFFFFFFF) return static_cast<UINT>(drop->paths.size());
    if (index >= drop->paths.size()) return 0;
    const std::string& path = drop->paths[index];
    if (buffer && size > 0) {
        const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
        return static_cast<UINT>(n);
    }
    return static_cast<UINT>(path.size());
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    if (!drop || !point) return FALSE;
    *point = drop->point;
    return TRUE;
}

void DragFinish(HDROP drop)
{
    delete drop;
}

namespace {

struct ClipboardState {
    bool open = false;
    std::unique_ptr<HDROP__> files;
};
ClipboardState& clipboard()
{
    static ClipboardState s;  // GUI thread only
    return s;
}

std::vector<std::string> clipboardFiles()
{
    if (!mfc::isGuiThread()) return {};
    return mfc::detail::localFilesOf(QGuiApplication::clipboard()->mimeData());
}

}  // namespace

BOOL OpenClipboard(HWND)
{
    if (!mfc::isGuiThread() || clipboard().open) return FALSE;
    clipboard().open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!mfc::isGuiThread() || !clipboard().open) return FALSE;
    clipboard().open = false;
    clipboard().files.reset();
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (format == CF_HDROP) return clipboardFiles().empty() ? FALSE : TRUE;
    if (format == CF_TEXT) return mfc::isGuiThread() && QGuiApplication::clipboard()->mimeData() &&
                                  QGuiApplication::clipboard()->mimeData()->hasText();
    return FALSE;
}

HANDLE GetClipboardData(UINT format)
{
    if (!mfc::isGuiThread() || !clipboard().open || format != CF_HDROP) return nullptr;
    const std::vector<std::string> paths = clipboardFiles();
    if (paths.empty()) return nullptr;
    clipboard().files.reset(new HDROP__{paths, POINT{}});
    return clipboard().files.get();
}

}  // namespace win

namespace win {

BOOL CreateDirectory(const char* path, SECURITY_ATTRIBUTES*)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::mkdir(path, 0777) == 0) return TRUE;
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
}

}  // namespace win

int _access(const char* path, int mode)
{
    if (!path) return -1;
    const int want = (mode & 2 ? W_OK : 0) | (mode & 4 ? R_OK : 0);
    return ::access(path, want ? want : F_OK) == 0 ? 0 : -1;
}
