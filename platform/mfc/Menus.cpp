// Menus and message boxes: both answered through the responders that tests
// install.
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>

#include "platform/mfc/Gui.h"
#include "platform/mfc/MfcLogger.h"
#include "platform/mfc/MfcQt.h"

namespace mfc {

namespace {

std::mutex g_responders;
MessageBoxResponder g_messageBox;
PopupMenuResponder g_popupMenu;

struct Menu {
    std::vector<MenuItem> items;
};

std::map<win::HMENU, Menu>& menus()
{
    static auto* m = new std::map<win::HMENU, Menu>;
    return *m;
}

}  // namespace

void setMessageBoxResponder(MessageBoxResponder responder)
{
    std::lock_guard<std::mutex> lock(g_responders);
    g_messageBox = std::move(responder);
}

void setPopupMenuResponder(PopupMenuResponder responder)
{
    std::lock_guard<std::mutex> lock(g_responders);
    g_popupMenu = std::move(responder);
}

int defaultMessageBoxAnswer(win::UINT type)
{
    using namespace win;
    static const int answers[6][3] = {{IDOK, IDOK, IDOK},         {IDOK, IDCANCEL, IDCANCEL},
                                      {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                      {IDYES, IDNO, IDNO},         {IDRETRY, IDCANCEL, IDCANCEL}};
    const UINT kind = std::min<UINT>(type & MB_TYPEMASK, 5);
    const UINT button = std::min<UINT>((type & MB_DEFMASK) >> 8, 2);
    return answers[kind][button];
}

}  // namespace mfc

namespace win {

using mfc::detail::guiMutex;
using Lock = std::lock_guard<std::recursive_mutex>;

int MessageBox(HWND hwnd, const char* text, const char* caption, UINT type)
{
    mfc::MessageBoxRequest request{hwnd, text ? text : "", caption ? caption : "Error", type};
    mfc::MessageBoxResponder responder;
    {
        std::lock_guard<std::mutex> lock(mfc::g_responders);
        responder = mfc::g_messageBox;
    }
    if (responder) return responder(request);
    LOG4CPLUS_INFO(mfc::logger(), "message box \"" << request.caption << "\": " << request.text);
    std::cerr << request.text << std::endl;
    return mfc::defaultMessageBoxAnswer(type);
}

BOOL MessageBeep(UINT)
{
    return 1;
}

HMENU CreatePopupMenu()
{
    static std::uintptr_t last = 0x300000;
    Lock lock(guiMutex());
    last += 4;
    const auto menu = reinterpret_cast<HMENU>(last);
    mfc::menus()[menu] = mfc::Menu{};
    return menu;
}

HMENU CreateMenu()
{
    return CreatePopupMenu();
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) {
        SetLastError(1401);  // ERROR_INVALID_MENU_HANDLE
        return 0;
    }
    it->second.items.push_back(mfc::MenuItem{flags, idOrPopup, (text && !(flags & MF_SEPARATOR)) ? text : ""});
    return 1;
}

BOOL DestroyMenu(HMENU menu)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) {
        SetLastError(1401);
        return 0;
    }
    for (const auto& item : it->second.items)
        if (item.flags & MF_POPUP) mfc::menus().erase(reinterpret_cast<HMENU>(item.id));
    mfc::menus().erase(menu);
    return 1;
}

int GetMenuItemCount(HMENU menu)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    return it == mfc::menus().end() ? -1 : static_cast<int>(it->second.items.size());
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) return 0xFFFFFFFF;
    auto& items = it->second.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool hit = (check & MF_BYPOSITION) ? i == item : items[i].id == item;
        if (!hit) continue;
        const UINT old = items[i].flags & MF_CHECKED;
        items[i].flags = (items[i].flags & ~MF_CHECKED) | (check & MF_CHECKED);
        return old;
    }
    return 0xFFFFFFFF;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) return -1;
    for (std::size_t i = 0; i < it->second.items.size(); ++i) {
        auto& entry = it->second.items[i];
        if ((enable & MF_BYPOSITION) ? i == item : entry.id == item) {
            const UINT old = entry.flags & (MF_GRAYED | MF_DISABLED);
            entry.flags = (entry.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
            return static_cast<BOOL>(old);
        }
    }
    return -1;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*)
{
    mfc::PopupMenuRequest request;
    {
        Lock lock(guiMutex());
        const auto it = mfc::menus().find(menu);
        if (it == mfc::menus().end()) {
            SetLastError(1401);
            return 0;
        }
        request.items = it->second.items;
    }
    request.owner = hwnd;
    request.x = x;
    request.y = y;
    request.flags = flags;
    mfc::PopupMenuResponder responder;
    {
        std::lock_guard<std::mutex> lock(mfc::g_responders);
        responder = mfc::g_popupMenu;
    }
    const UINT chosen = responder ? responder(request) : 0;
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen && hwnd && !(flags & TPM_NONOTIFY)) PostMessage(hwnd, WM_COMMAND, chosen, 0);
    return chosen ? 1 : 0;
}

}  // namespace win
