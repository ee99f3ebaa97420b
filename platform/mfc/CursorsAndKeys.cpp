// The user calls of the GUI layer on the caret, cursors, icons and the key
// table.
#include <algorithm>
#include <cstring>

#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/WindowApiParts.h"

namespace win {

// ---- caret ----

BOOL CreateCaret(HWND hwnd, HGDIOBJ, int, int)
{
    Lock lock(guiMutex());
    focusState().caretOwner = hwnd;
    return 1;
}

BOOL DestroyCaret()
{
    Lock lock(guiMutex());
    focusState().caretOwner = nullptr;
    return 1;
}

BOOL SetCaretPos(int x, int y)
{
    Lock lock(guiMutex());
    focusState().caret = POINT{x, y};
    return 1;
}

BOOL GetCaretPos(POINT* pt)
{
    if (!pt) return 0;
    Lock lock(guiMutex());
    *pt = focusState().caret;
    return 1;
}

BOOL ShowCaret(HWND)
{
    return 1;
}

BOOL HideCaret(HWND)
{
    return 1;
}

// ---- cursors, icons, keys ----

namespace {

bool isSystemCursor(const char* name)
{
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    return id == IDC_ARROW_ID || id == IDC_IBEAM_ID || id == IDC_WAIT_ID || id == IDC_CROSS_ID ||
           id == IDC_HAND_ID || id == IDC_SIZEALL_ID || id == IDC_SIZENWSE_ID ||
           id == IDC_SIZENESW_ID || id == IDC_SIZEWE_ID || id == IDC_SIZENS_ID;
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, const char* name)
{
    if (instance || !isSystemCursor(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The handle is the resource id itself.
    return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
}

HICON LoadIcon(HINSTANCE instance, const char* name)
{
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (instance && id <= 0xFFFF)
        if (HICON icon = mfc::detail::registeredIcon(instance, static_cast<UINT>(id))) return icon;
    if (instance || (id != IDI_APPLICATION_ID && id != IDI_QUESTION_ID)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x10000 + id));
}

HCURSOR SetCursor(HCURSOR cursor)
{
    Lock lock(guiMutex());
    return std::exchange(focusState().cursor, cursor);
}

HCURSOR GetCursor()
{
    Lock lock(guiMutex());
    return focusState().cursor;
}

BOOL GetCursorPos(POINT* pt)
{
    if (!pt) return 0;
    Lock lock(guiMutex());
    pt->x = focusState().cursorPos.x();
    pt->y = focusState().cursorPos.y();
    return 1;
}

BOOL SetCursorPos(int x, int y)
{
    Lock lock(guiMutex());
    focusState().cursorPos = QPoint(x, y);
    return 1;
}

SHORT GetKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    Lock lock(guiMutex());
    const auto& s = focusState();
    return static_cast<SHORT>((s.keys[virtualKey] ? 0x8000 : 0) | (s.toggled[virtualKey] ? 1 : 0));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    Lock lock(guiMutex());
    return static_cast<SHORT>(focusState().keys[virtualKey] ? 0x8000 : 0);
}

}  // namespace win
