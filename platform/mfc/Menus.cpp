// Menus and message boxes: both answered through the responders that tests
// install; without one, on a real display, a popup menu is a Qt menu and a
// message box a modal Qt message box.
#include <log4cplus/loggingmacros.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>

#include "platform/mfc/Gui.h"
#include "platform/mfc/MfcLogger.h"
#include "platform/mfc/detail/MfcQt.h"
#include "platform/mishap/Utf8Text.h"
#include "platform/win/Faults.h"
#include "platform/win/Window.h"

namespace mfc {

namespace {

// Guards both responders below. They are copied out under this lock and called after it is
// released, because the mutex is not recursive: a responder that installs another one or opens a
// further box would otherwise deadlock.
std::mutex g_responders;
MessageBoxResponder g_messageBox;
PopupMenuResponder g_popupMenu;

// Submenus are not nested here. An item with MF_POPUP keeps the submenu's handle in its id, and
// that handle is looked up in the same table.
struct Menu {
    std::vector<MenuItem> items;
};

// Allocated once and not freed, so the table stays usable for code that runs during static
// destruction. Callers hold guiMutex for as long as they use an iterator or reference into it.
std::map<win::HMENU, Menu>& menus()
{
    static auto* m = new std::map<win::HMENU, Menu>;
    return *m;
}

std::map<win::UINT, std::vector<win::MenuTemplateItem>>& menuResources()
{
    static auto* m = new std::map<win::UINT, std::vector<win::MenuTemplateItem>>;
    return *m;
}

// The menus of top-level windows.
std::map<win::HWND, win::HMENU>& windowMenus()
{
    static auto* m = new std::map<win::HWND, win::HMENU>;
    return *m;
}

// Builds depth first: a submenu is complete before its handle goes into the parent. An item with
// popup entries therefore has its template id replaced by that handle.
win::HMENU buildMenu(const std::vector<win::MenuTemplateItem>& items)
{
    const win::HMENU menu = win::CreateMenu();
    for (const win::MenuTemplateItem& item : items) {
        if (item.popup.empty())
            win::AppendMenu(menu, win::MF_STRING, item.id, item.text.c_str());
        else
            win::AppendMenu(menu, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(buildMenu(item.popup)),
                            item.text.c_str());
    }
    return menu;
}

// The item at a position or of a command (lock held); null for none.
MenuItem* menuItem(win::HMENU menu, win::UINT item, win::UINT flags)
{
    // The pointer returned points into the menu's vector, so it holds only under the lock and
    // until the next append to that menu. A search by command looks at this menu alone, not its
    // submenus, passes over popup items because their id is a handle, and takes the first of
    // duplicate ids.
    const auto it = menus().find(menu);
    if (it == menus().end()) return nullptr;
    auto& items = it->second.items;
    if (flags & win::MF_BYPOSITION) return item < items.size() ? &items[item] : nullptr;
    for (MenuItem& entry : items)
        if (!(entry.flags & win::MF_POPUP) && entry.id == item) return &entry;
    return nullptr;
}

// A copy of a menu's items; empty for no menu.
std::vector<MenuItem> itemsOf(win::HMENU menu)
{
    // Returning a copy lets the caller build Qt objects without holding the lock.
    std::lock_guard<std::recursive_mutex> lock(detail::guiMutex());
    const auto it = menus().find(menu);
    return it == menus().end() ? std::vector<MenuItem>{} : it->second.items;
}

bool onRealDisplay()
{
    // The cast fails both for no application object and for one without widgets. The thread test
    // is needed because Qt widgets may be used only on the GUI thread.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() != QLatin1String("offscreen") && isGuiThread();
}

// The Qt menu of a menu's items: check marks, greyed items, separators,
// submenus and the bold default item; an item's data is its id.
void fillQtMenu(QMenu& qmenu, win::HMENU menu, int depth = 0)
{
    // A handle that is no longer in the table gives no items, so its submenu shows up empty
    // instead of failing.
    for (const MenuItem& item : itemsOf(menu)) {
        if (item.flags & win::MF_SEPARATOR) {
            qmenu.addSeparator();
            continue;
        }
        const QString text = detail::fromAnsi(item.text.c_str(), -1);
        QAction* action = nullptr;
        if (item.flags & win::MF_POPUP) {
            // The submenu belongs to qmenu and is deleted with it.
            QMenu* sub = qmenu.addMenu(text);
            // A menu that holds itself would never end.
            if (depth < 16) fillQtMenu(*sub, reinterpret_cast<win::HMENU>(item.id), depth + 1);
            action = sub->menuAction();
        } else {
            action = qmenu.addAction(text);
            // Only command items get data; a submenu's action has none, which runQtMenu uses to
            // tell the two apart.
            action->setData(QVariant::fromValue<qulonglong>(item.id));
            if (item.flags & win::MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
        // Either flag greys the item, as a Qt action has just one disabled state.
        if (item.flags & (win::MF_GRAYED | win::MF_DISABLED)) action->setEnabled(false);
        if (item.flags & win::MFS_DEFAULT) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
    }
}

// Shows the Qt menu at the point (screen coordinates, aligned by the flags)
// until the operator chooses or dismisses it; the chosen id or 0.
win::UINT runQtMenu(win::HMENU menu, win::UINT flags, int x, int y)
{
    QMenu qmenu;
    qmenu.setObjectName(QStringLiteral("PopupMenu"));
    fillQtMenu(qmenu, menu);
    QPoint at(x, y);
    // The width is known only once the menu is filled. With x = 500 and a width of 120, right
    // alignment opens the menu at 380 and centre alignment at 440.
    const int width = qmenu.sizeHint().width();
    if (flags & win::TPM_RIGHTALIGN) at.rx() -= width;
    else if (flags & win::TPM_CENTERALIGN) at.rx() -= width / 2;
    // The windows brought forward for the menu (its owner) go up first, so
    // that the menu opens above them.
    detail::syncTopLevelsNow();
    const QAction* chosen = qmenu.exec(at);
    // The action belongs to qmenu, so its id is read before the menu goes out of scope. An item
    // whose id is 0 gives the same result as a dismissed menu.
    return chosen && chosen->data().isValid() ? static_cast<win::UINT>(chosen->data().toULongLong()) : 0;
}

// The modal Qt box of a message box request: its icon, its buttons and its
// default button; the answer of the button pressed (the box's close button
// or Escape: Cancel where there is one, else the default; a stop of the
// program: the default).
int runQtMessageBox(const MessageBoxRequest& request)
{
    using namespace win;
    QMessageBox box;
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(detail::fromAnsi(request.caption.c_str(), -1));
    box.setText(detail::fromAnsi(request.text.c_str(), -1));
    // The icon is one value held in these four bits, not a set of flags, so it is masked out and
    // compared whole.
    switch (request.type & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    // Indexed by the button kind in the low bits of the type. The order must match the rows of the
    // table in defaultMessageBoxAnswer, or the default button would belong to another kind of box.
    static const std::vector<std::vector<std::pair<int, const char*>>> kinds = {
        {{IDOK, "OK"}},
        {{IDOK, "OK"}, {IDCANCEL, "Cancel"}},
        {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}},
        {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}},
        {{IDYES, "Yes"}, {IDNO, "No"}},
        {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}},
    };
    // Kinds beyond the table fall back to its last row, the same clamp as in
    // defaultMessageBoxAnswer.
    const auto& buttons = kinds[std::min<std::size_t>(request.type & MB_TYPEMASK, kinds.size() - 1)];
    const int answer = defaultMessageBoxAnswer(request.type);
    std::map<QAbstractButton*, int> answers;
    for (const auto& [id, label] : buttons) {
        // These are custom buttons, for which the result of exec() is no usable answer. The map
        // from button to id supplies it through clickedButton().
        QPushButton* button = box.addButton(QString::fromLatin1(label), QMessageBox::ActionRole);
        answers[button] = id;
        if (id == answer) box.setDefaultButton(button);
        // ActionRole tells Qt nothing about which button cancels, so Cancel, or the only button of
        // a box, is named explicitly.
        if (id == IDCANCEL || (buttons.size() == 1)) box.setEscapeButton(button);
    }
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A WM_QUIT for the thread (a stop signal) ends the box; the message
    // stays for the program's own loop.
    QTimer quit;
    // exec() runs its own event loop, so the quit message is polled for ten times a second while
    // the box is open.
    quit.setInterval(100);
    bool quitting = false;
    // The lambda holds references to locals. The timer is declared after them and so destroyed
    // first, which ends the connection while they still exist.
    QObject::connect(&quit, &QTimer::timeout, [&box, &quitting] {
        MSG msg;
        if (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
            quitting = true;
            box.done(0);
        }
    });
    quit.start();
    box.exec();
    // Checked before the clicked button, since done() closes the box without a click.
    if (quitting) return answer;
    const auto it = answers.find(box.clickedButton());
    return it != answers.end() ? it->second : answer;
}

}  // namespace

std::vector<MenuItem> menuItems(win::HMENU menu) { return itemsOf(menu); }

namespace detail {

void attachClassMenu(win::HWND hwnd, const char* menuName)
{
    // The name goes to LoadMenu, which accepts only a numeric resource id in pointer form. Each
    // call builds a new menu, so windows of one class do not share a handle.
    if (!menuName) return;
    if (const win::HMENU menu = win::LoadMenu(nullptr, menuName)) win::SetMenu(hwnd, menu);
}

void destroyWindowMenu(win::HWND hwnd)
{
    // The window's entry is removed under the lock before the menu is destroyed, so GetMenu cannot
    // return the handle of a menu already gone. A window without a menu is left alone.
    win::HMENU menu = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        const auto it = windowMenus().find(hwnd);
        if (it == windowMenus().end()) return;
        menu = it->second;
        windowMenus().erase(it);
    }
    win::DestroyMenu(menu);
}

}  // namespace detail

void setMessageBoxResponder(MessageBoxResponder responder)
{
    // Installing an empty responder brings back the built-in behaviour.
    std::lock_guard<std::mutex> lock(g_responders);
    g_messageBox = std::move(responder);
}

void setPopupMenuResponder(PopupMenuResponder responder)
{
    std::lock_guard<std::mutex> lock(g_responders);
    g_popupMenu = std::move(responder);
}

// Rows are button kinds, columns the default button chosen by the type. Where a box has fewer than
// three buttons, the spare columns repeat its last one. For example, MB_YESNOCANCEL |
// MB_DEFBUTTON2 is 0x103: row 3, column 1, so IDNO.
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
    // A responder's answer is returned as it is, with no log entry and nothing on the terminal.
    if (responder) return responder(request);
    LOG4CPLUS_INFO(mfc::logger(), "message box \"" << request.caption << "\": " << request.text);
    if (mfc::onRealDisplay()) return mfc::runQtMessageBox(request);
    // The window texts are Windows-1252; the terminal reads UTF-8.
    std::cerr << mishap::printableUtf8(request.text) << std::endl;
    // Without a display nobody can answer, so the call returns the default button at once instead
    // of blocking.
    return mfc::defaultMessageBoxAnswer(type);
}

BOOL MessageBeep(UINT)
{
    return 1;
}

HMENU CreatePopupMenu()
{
    // An injected failure returns before a handle is used up. CreateMenu goes through here too, so
    // it fails the same way.
    if (injectedFailureNow(WinCall::CreatePopupMenu)) return nullptr;
    static std::uintptr_t last = 0x300000;
    Lock lock(guiMutex());
    // Handles start at 0x300004 and only count up, so the handle of a destroyed menu does not come
    // to name a newer one. The counter is shared by all threads and changed only under the lock.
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
    // With MF_POPUP the second argument is a submenu handle, stored unchecked. A separator's text
    // is dropped.
    it->second.items.push_back(mfc::MenuItem{flags, idOrPopup, (text && !(flags & MF_SEPARATOR)) ? text : ""});
    return 1;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) {
        SetLastError(1401);
        return 0;
    }
    auto& items = it->second.items;
    bool found = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The loop visits every item, not just the match, so that the previous default loses its
        // mark. 0xFFFFFFFF matches nothing: it clears the default and counts as success.
        const bool chosen = item != 0xFFFFFFFF && (byPosition ? i == item : items[i].id == item);
        if (chosen) found = true;
        items[i].flags = chosen ? (items[i].flags | MFS_DEFAULT) : (items[i].flags & ~MFS_DEFAULT);
    }
    return found || item == 0xFFFFFFFF ? 1 : 0;
}

BOOL DestroyMenu(HMENU menu)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) {
        SetLastError(1401);
        return 0;
    }
    // Erasing other entries of a std::map leaves this iterator valid; the menu's own entry, which
    // holds the list being walked, goes last.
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
        // The result is the earlier state: 0 for unchecked, MF_CHECKED for checked, 0xFFFFFFFF
        // when there is no such item. Only the check bit of the item changes.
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
            // Both bits are replaced together, so passing neither enables the item. The earlier
            // bits are returned, which keeps 0 (was enabled) apart from -1 (no such menu or item).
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
        // The lock covers only the copy. A shown menu blocks until the operator chooses, and
        // holding the lock that long would stall other threads that use menus.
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
    UINT chosen = 0;
    if (responder)
        chosen = responder(request);
    else if (mfc::onRealDisplay())
        chosen = mfc::runQtMenu(menu, flags, x, y);
    // If 1005 is chosen, TPM_RETURNCMD returns 1005 and posts nothing. Otherwise the owner gets
    // WM_COMMAND with 1005 and the result is 1. The command is posted, not sent, so it waits in
    // the owner's queue. With neither responder nor display, nothing is chosen and the result is
    // 0.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen && hwnd && !(flags & TPM_NONOTIFY)) PostMessage(hwnd, WM_COMMAND, chosen, 0);
    return chosen ? 1 : 0;
}

void registerMenuResource(UINT id, std::vector<MenuTemplateItem> items)
{
    Lock lock(guiMutex());
    // Registering an id again replaces its template; menus already built from the old one keep
    // their items.
    mfc::menuResources()[id] = std::move(items);
}

HMENU LoadMenu(HINSTANCE, const char* name)
{
    // A resource id travels as a small pointer value: 128 arrives as 0x80. The cast can cut off
    // high bits of a real string pointer, so the full value is tested below before the lookup
    // result counts.
    const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    Lock lock(guiMutex());
    const auto it = mfc::menuResources().find(id);
    if (reinterpret_cast<std::uintptr_t>(name) >= 0x10000 || it == mfc::menuResources().end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // CreateMenu and AppendMenu take guiMutex again inside this call, which works only because it
    // is recursive. Holding it throughout also keeps the template from being replaced while it is
    // read.
    return mfc::buildMenu(it->second);
}

HMENU GetMenu(HWND hwnd)
{
    Lock lock(guiMutex());
    const auto it = mfc::windowMenus().find(hwnd);
    return it == mfc::windowMenus().end() ? nullptr : it->second;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    // Child windows are refused: in Win32 the menu slot of a child holds its control id.
    if (!IsWindow(hwnd) || (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Lock lock(guiMutex());
    // A menu replaced or removed here is not destroyed and stays with the caller. The one still
    // attached is destroyed by destroyWindowMenu.
    if (menu)
        mfc::windowMenus()[hwnd] = menu;
    else
        mfc::windowMenus().erase(hwnd);
    return 1;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    Lock lock(guiMutex());
    // The sign is tested before the cast, which would turn -1 into 0xFFFFFFFF.
    const mfc::MenuItem* item = position < 0 ? nullptr : mfc::menuItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return item && (item->flags & MF_POPUP) ? reinterpret_cast<HMENU>(item->id) : nullptr;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    Lock lock(guiMutex());
    const mfc::MenuItem* item = position < 0 ? nullptr : mfc::menuItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // A popup item gives 0xFFFFFFFF, because its id field holds a handle and not a command.
    return item && !(item->flags & MF_POPUP) ? static_cast<UINT>(item->id) : 0xFFFFFFFF;
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int bufferMax, UINT flags)
{
    Lock lock(guiMutex());
    const mfc::MenuItem* entry = mfc::menuItem(menu, item, flags);
    if (!entry) return 0;
    const int n = static_cast<int>(entry->text.size());
    // No buffer means a query for the length, without the terminating zero. Otherwise the text is
    // cut to fit: "Open" into 3 bytes gives "Op" plus the zero, and returns 2.
    if (!buffer || bufferMax <= 0) return n;
    const int copied = std::min(n, bufferMax - 1);
    std::copy(entry->text.begin(), entry->text.begin() + copied, buffer);
    buffer[copied] = '\0';
    return copied;
}

}  // namespace win
