// The shell's parts a tray program uses: the notification icon, icon
// resources, dropped and pasted files, sizing by the frame, top-most windows
// and default menu items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/Gui.h"
#include "platform/mfc/ShlObj.h"
#include "platform/mfc/tests/GuiWindowFixture.h"
#include "platform/win/Module.h"
#include "testing/InputDriver.h"

namespace {

constexpr UINT kCallback = WM_USER + 17;

NOTIFYICONDATA iconData(HWND hwnd, UINT id, HICON icon)
{
    NOTIFYICONDATA d;
    d.hWnd = hwnd;
    d.uID = id;
    d.uFlags = NIF_MESSAGE | NIF_ICON;
    d.uCallbackMessage = kCallback;
    d.hIcon = icon;
    return d;
}

TEST(ShellTray, WithoutATrayTheIconIsRecordedAndClicksPostTheCallback)
{
    const DWORD pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const IconResourceRegistration resource(GetModuleHandle(nullptr), 4242, 2, 2, pixels);
    const HICON icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(4242));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(4243)));
    int w = 0, h = 0;
    std::vector<DWORD> read;
    ASSERT_TRUE(mfc::iconPixels(icon, &w, &h, &read));
    EXPECT_EQ(read, std::vector<DWORD>(pixels, pixels + 4));

    GuiTestWindow owner(WS_POPUP, 0, 0, 10, 10);
    EXPECT_FALSE(SendMessage(owner.hwnd(), WM_SETICON, 1, reinterpret_cast<LPARAM>(icon)));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(owner.hwnd(), WM_GETICON, 1, 0)), icon);
    EXPECT_FALSE(mfc::detail::widgetOf(owner.hwnd())->windowIcon().isNull());
    EXPECT_FALSE(SendMessage(owner.hwnd(), WM_GETICON, 0, 0)) << "no small icon set";
    mfc::setSystemTrayForTesting(0);
    NOTIFYICONDATA d = iconData(owner.hwnd(), 3, icon);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &d)) << "no tray";
    ASSERT_EQ(mfc::trayIcons().size(), 1u);
    EXPECT_FALSE(mfc::trayIcons()[0].shown);
    EXPECT_EQ(mfc::trayIcons()[0].icon, icon);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &d)) << "the same window and id twice";
    EXPECT_EQ(mfc::trayIcons().size(), 1u);

    // The tray's clicks: the id in wParam, the mouse message in lParam's low word.
    ASSERT_TRUE(mfc::clickTrayIcon(owner.hwnd(), 3, WM_RBUTTONDOWN));
    EXPECT_FALSE(mfc::clickTrayIcon(owner.hwnd(), 4, WM_RBUTTONDOWN));
    testsupport::settleGui();
    ASSERT_EQ(owner.count(kCallback), 1u);
    for (const MSG& m : owner.messages)
        if (m.message == kCallback) {
            EXPECT_EQ(m.wParam, 3u);
            EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(m.lParam)), WM_RBUTTONDOWN);
        }

    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &d));
    EXPECT_TRUE(mfc::trayIcons().empty());

    // A tray (as a test stands one in) takes the icon.
    mfc::setSystemTrayForTesting(1);
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    EXPECT_TRUE(mfc::trayIcons()[0].shown);
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
    mfc::setSystemTrayForTesting(-1);
}

TEST(ShellFiles, QtDropsOfFileUrlsBecomeDropFilesOnAWindowThatAcceptsThem)
{
    GuiTestWindow top(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    GuiTestWindow child(WS_CHILD | WS_VISIBLE, 50, 40, 100, 80, CS_HREDRAW | CS_VREDRAW, colorBrush(COLOR_WINDOW), 0,
                        top.hwnd());
    testsupport::settleGui();
    const auto drop = [&](HWND on, const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QWidget* widget = mfc::detail::widgetOf(on);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        testsupport::settleGui();
        return enter.isAccepted();
    };
    const QList<QUrl> files = {QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.txt")};
    EXPECT_FALSE(drop(child.hwnd(), files)) << "no window accepts files";
    EXPECT_EQ(top.count(WM_DROPFILES), 0u);

    DragAcceptFiles(top.hwnd(), TRUE);
    EXPECT_FALSE(drop(child.hwnd(), {QUrl("https://example.invalid/x")})) << "not a local file";
    EXPECT_TRUE(drop(child.hwnd(), files));
    ASSERT_EQ(top.count(WM_DROPFILES), 1u) << "the nearest ancestor that accepts files";
    HDROP handle = nullptr;
    for (const MSG& m : top.messages)
        if (m.message == WM_DROPFILES) handle = reinterpret_cast<HDROP>(m.wParam);
    ASSERT_TRUE(handle);
    ASSERT_EQ(DragQueryFile(handle, 0xFFFFFFFF, nullptr, 0), 2u);
    char path[64];
    DragQueryFile(handle, 0, path, sizeof path);
    EXPECT_STREQ(path, "/tmp/a b.txt");
    POINT at{};
    DragQueryPoint(handle, &at);
    EXPECT_EQ(at.x, 60);
    EXPECT_EQ(at.y, 50);
    DragFinish(handle);
}

TEST(ShellFiles, TheClipboardsFileListIsADropHandle)
{
    GuiTestWindow top(WS_POPUP, 0, 0, 100, 100);
    QGuiApplication::clipboard()->setText("/tmp/a.txt");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP)) << "text is no file list";
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b c.txt")});
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_FALSE(GetClipboardData(CF_HDROP)) << "the clipboard is not open";
    ASSERT_TRUE(OpenClipboard(top.hwnd()));
    EXPECT_FALSE(OpenClipboard(top.hwnd())) << "open already";
    const auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_TRUE(drop);
    ASSERT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    char path[64];
    DragQueryFile(drop, 1, path, sizeof path);
    EXPECT_STREQ(path, "/tmp/b c.txt");
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    QGuiApplication::clipboard()->clear();
}

// A drag on the frame: the dragged edges follow the cursor, the minimum
// tracking size of WM_GETMINMAXINFO holds, and WM_SIZING may change the
// rectangle (here: the height follows the width).
TEST(FrameSizing, ABorderDragKeepsTheMinimumSizeAndTheSizingAnswer)
{
    std::vector<WPARAM> edges;
    GuiTestWindow frame(WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 200, 200, 300, 200, CS_HREDRAW | CS_VREDRAW,
                        colorBrush(COLOR_WINDOW), 0, nullptr, [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
                            if (m == WM_GETMINMAXINFO) {
                                reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{120, 90};
                                *r = 0;
                                return true;
                            }
                            if (m == WM_SIZING) {
                                edges.push_back(w);
                                RECT* rect = reinterpret_cast<RECT*>(l);
                                if (w == WMSZ_RIGHT) rect->bottom = rect->top + (rect->right - rect->left) / 2;
                                *r = TRUE;
                                return true;
                            }
                            return false;
                        });
    GuiTestWindow screen(WS_POPUP, 0, 0, 1920, 1080);
    testsupport::settleGui();
    testsupport::InputDriver input;
    const auto dragScreen = [&](POINT from, POINT to) {
        POINT local = from;
        ScreenToClient(frame.hwnd(), &local);
        input.press(frame.hwnd(), local);
        input.move(screen.hwnd(), to);
        input.release(screen.hwnd(), to);
        RECT r;
        GetWindowRect(frame.hwnd(), &r);
        return r;
    };
    RECT r = dragScreen({498, 300}, {598, 320});  // the right edge
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.right, 498 + 100 + 2);
    EXPECT_EQ(r.bottom, 200 + (r.right - r.left) / 2) << "the sizing answer";
    ASSERT_FALSE(edges.empty());
    EXPECT_EQ(edges.back(), static_cast<WPARAM>(WMSZ_RIGHT));

    SetWindowPos(frame.hwnd(), nullptr, 200, 200, 300, 200, SWP_NOZORDER);
    r = dragScreen({201, 201}, {600, 500});  // the top-left corner, far past the other side
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 90);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 400);
    EXPECT_EQ(edges.back(), static_cast<WPARAM>(WMSZ_TOPLEFT));
}

TEST(GuiWindowOrder, TopMostWindowsAndClicksOnDisabledChildren)
{
    GuiTestWindow top(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    EXPECT_FALSE(GetWindowLongPtr(top.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(top.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(GetWindowLongPtr(top.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(top.hwnd()));
    SetWindowPos(top.hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(GetWindowLongPtr(top.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);

    // A disabled child passes clicks to its parent.
    GuiTestWindow child(WS_CHILD | WS_VISIBLE | WS_DISABLED, 20, 20, 100, 100, CS_HREDRAW | CS_VREDRAW,
                        colorBrush(COLOR_WINDOW), 0, top.hwnd());
    testsupport::settleGui();
    top.clear();
    testsupport::InputDriver().click(child.hwnd(), {10, 10}, Qt::RightButton);
    EXPECT_EQ(child.count(WM_RBUTTONDOWN), 0u);
    ASSERT_EQ(top.count(WM_RBUTTONDOWN), 1u);
    EnableWindow(top.hwnd(), FALSE);
    testsupport::InputDriver().click(child.hwnd(), {10, 10}, Qt::RightButton);
    EXPECT_EQ(top.count(WM_RBUTTONDOWN), 1u) << "a disabled top-level window takes none";
}

TEST(PopupMenus, TheDefaultItemIsMarked)
{
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 11, "Show");
    AppendMenu(menu, MF_STRING, 12, "Quit");
    ASSERT_TRUE(SetMenuDefaultItem(menu, 0, TRUE));
    std::vector<mfc::MenuItem> items;
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
        items = r.items;
        return 0u;
    });
    TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].flags & MFS_DEFAULT);
    EXPECT_FALSE(items[1].flags & MFS_DEFAULT);
    ASSERT_TRUE(SetMenuDefaultItem(menu, 12, FALSE));
    TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_FALSE(items[0].flags & MFS_DEFAULT);
    EXPECT_TRUE(items[1].flags & MFS_DEFAULT);
    EXPECT_FALSE(SetMenuDefaultItem(menu, 5, TRUE));
    mfc::setPopupMenuResponder(nullptr);
    DestroyMenu(menu);
}

// On a real display: the tray as the window system offers it (Xvfb has no
// tray host: recorded, FALSE), and the popup menu of a right click.
TEST(ShellTrayXvfb, TheIconFollowsTheDisplaysTrayAndTheMenuOpensOnARightClick)
{
    GuiTestWindow owner(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, CS_HREDRAW | CS_VREDRAW, colorBrush(COLOR_WINDOW),
                        0, nullptr, [](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT* r) {
                            if (m != WM_RBUTTONDOWN) return false;
                            HMENU menu = CreatePopupMenu();
                            AppendMenu(menu, MF_STRING, 7, "Show");
                            TrackPopupMenu(menu, 0, 0, 0, 0, hwnd, nullptr);
                            DestroyMenu(menu);
                            *r = 0;
                            return true;
                        });
    testsupport::settleGui();
    NOTIFYICONDATA d = iconData(owner.hwnd(), 1, nullptr);
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    EXPECT_EQ(Shell_NotifyIcon(NIM_ADD, &d) != FALSE, tray);
    ASSERT_EQ(mfc::trayIcons().size(), 1u);
    EXPECT_EQ(mfc::trayIcons()[0].shown, tray);
    std::vector<HWND> owners;
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
        owners.push_back(r.owner);
        return 7u;
    });
    testsupport::InputDriver().click(owner.hwnd(), {20, 20}, Qt::RightButton);
    mfc::setPopupMenuResponder(nullptr);
    EXPECT_EQ(owners, std::vector<HWND>{owner.hwnd()});
    EXPECT_EQ(owner.count(WM_COMMAND), 1u) << "the chosen command";
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
}

// The Qt menu's actions as "text" with " v" checked, " g" greyed, " b" bold,
// "-" for a separator; a submenu's actions follow its own, indented.
void describeQtMenu(const QMenu* menu, std::vector<std::string>& out, const std::string& indent = "")
{
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out.push_back(indent + "-");
            continue;
        }
        std::string line = indent + a->text().toStdString();
        if (a->isChecked()) line += " v";
        if (!a->isEnabled()) line += " g";
        if (a->font().bold()) line += " b";
        out.push_back(line);
        if (a->menu()) describeQtMenu(a->menu(), out, indent + "  ");
    }
}

void pressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

QAction* actionNamed(const QMenu* menu, const char* text)
{
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String(text)) return a;
    return nullptr;
}

// Runs `step` on the open popup menu from inside its loop, every 20 ms
// until it answers true; after 10 s closes every popup.
class PopupDriver {
public:
    explicit PopupDriver(std::function<bool(QMenu*)> step) : _step(std::move(step))
    {
        _poll.setInterval(20);
        QObject::connect(&_poll, &QTimer::timeout, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && _step(menu)) {
                _poll.stop();
                return;
            }
            if (++_tries > 500)
                while (QWidget* w = QApplication::activePopupWidget()) w->close();
        });
        _poll.start();
    }

private:
    std::function<bool(QMenu*)> _step;
    QTimer _poll;
    int _tries = 0;
};

// Without a responder, on a display: a Qt menu of the items that answers
// the operator's choice, or posts it to the owner.
TEST(PopupMenusXvfb, WithoutAResponderTheQtMenuShowsTheItemsAndAnswersTheChoice)
{
    GuiTestWindow owner(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
    testsupport::settleGui();
    HMENU menu = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 11, "Show");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(more, MF_STRING | MF_CHECKED, 21, "Checked");
    AppendMenu(more, MF_STRING | MF_GRAYED, 22, "Greyed");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "More");
    AppendMenu(menu, MF_STRING, 12, "Quit");
    ASSERT_TRUE(SetMenuDefaultItem(menu, 0, TRUE));

    std::vector<std::string> shown;
    {
        const PopupDriver driver([&](QMenu* m) {
            shown.clear();
            describeQtMenu(m, shown);
            m->setActiveAction(actionNamed(m, "Quit"));
            pressKey(m, Qt::Key_Return);
            return true;
        });
        EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner.hwnd(), nullptr), 12);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Show b", "-", "More", "  Checked v", "  Greyed g", "Quit"}));
    testsupport::settleGui();
    EXPECT_EQ(owner.count(WM_COMMAND), 0u) << "TPM_RETURNCMD only answers";

    // An item of the submenu, chosen through the keyboard: posted.
    {
        bool opened = false;
        const PopupDriver driver([&](QMenu* m) {
            if (!opened) {
                m->setActiveAction(actionNamed(m, "More"));
                pressKey(m, Qt::Key_Right);
                opened = true;
                return false;
            }
            QAction* checked = actionNamed(m, "Checked");
            if (!checked) return false;  // the submenu not open yet
            m->setActiveAction(checked);
            pressKey(m, Qt::Key_Return);
            return true;
        });
        EXPECT_EQ(TrackPopupMenu(menu, 0, 150, 150, 0, owner.hwnd(), nullptr), TRUE);
    }
    testsupport::settleGui();
    std::vector<WPARAM> commands;
    for (const MSG& m : owner.messages)
        if (m.message == WM_COMMAND) commands.push_back(m.wParam);
    EXPECT_EQ(commands, std::vector<WPARAM>{21});

    // Dismissed: nothing.
    {
        const PopupDriver driver([&](QMenu* m) {
            pressKey(m, Qt::Key_Escape);
            return true;
        });
        EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner.hwnd(), nullptr), 0);
    }
    EXPECT_TRUE(DestroyMenu(menu));
}

}  // namespace
