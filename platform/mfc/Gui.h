#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/WinGdi.h"

// Our own calls around the GUI layer (no Win32 counterpart): starting it,
// the responders of message boxes and popup menus, and the hook through
// which a renderer shows its frames in a window.
namespace mfc {

// The GUI layer installs itself on the message core at load; windows get
// widgets once a QApplication exists and they are made on its thread.

// Makes the Qt application object of a program that has none (offscreen when
// no display is set); the calling thread becomes the GUI thread. True when a
// QApplication exists afterwards (also one made before).
bool startGui();

// On a real display, the desktop metrics (win::desktopMetrics) follow Qt's
// primary screen from now on; offscreen they stay the headless default or
// what a test installs. startGui calls it for the application it makes.
void followPrimaryScreen();

// Whether the calling thread is the GUI thread (a QApplication exists and is
// this thread's).
bool isGuiThread();

// Lets Qt and the message core handle every pending event and message of the
// GUI thread (Qt input becomes window messages, WM_PAINT runs), until
// nothing is left; answers how many messages were dispatched.
int processGuiEvents();

// Message boxes and popup menus ask the responder installed here; without
// one a message box logs its text, writes it on standard error and answers
// its default button, a popup menu answers 0 (offscreen). A responder is called on the
// thread of the call.
struct MessageBoxRequest {
    win::HWND owner = nullptr;
    std::string text;
    std::string caption;
    win::UINT type = 0;
};
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
void setMessageBoxResponder(MessageBoxResponder responder);
// The default button's answer for a type (MB_YESNO | MB_DEFBUTTON2: IDNO).
int defaultMessageBoxAnswer(win::UINT type);

struct MenuItem {
    win::UINT flags = 0;
    win::UINT_PTR id = 0;  // a submenu's handle for MF_POPUP
    std::string text;
};
struct PopupMenuRequest {
    win::HWND owner = nullptr;
    int x = 0, y = 0;
    win::UINT flags = 0;
    std::vector<MenuItem> items;
};
// Answers the id chosen, 0 for none. Without a responder, on a real display
// and on the GUI thread, TrackPopupMenu shows a Qt menu (object name
// "PopupMenu"; an action's data is its item's id) and answers the operator's
// choice; offscreen it answers 0.
using PopupMenuResponder = std::function<win::UINT(const PopupMenuRequest&)>;
void setPopupMenuResponder(PopupMenuResponder responder);
// The items of a menu (a submenu's handle from an MF_POPUP item's id);
// empty for no menu. For responders that look into submenus.
std::vector<MenuItem> menuItems(win::HMENU menu);

// The frame of a renderer (an OpenGL or Direct3D stand-in): RGBA bytes, top
// row first, `bytesPerLine` apart; the window shows the colour only (alpha is
// ignored, as QImage::Format_RGBX8888). The frame is copied into the window's
// client area at its top-left corner (clipped to it), over what was drawn
// there; GDI drawing after it lands on top, as an overlay does. Any thread may
// call it; the widget repaints on the GUI thread. False with
// ERROR_INVALID_WINDOW_HANDLE for a window of no widget, ERROR_INVALID_PARAMETER
// for a bad size or null pixels.
bool setExternalFrame(win::HWND hwnd, const unsigned char* rgba, int width, int height,
                      int bytesPerLine);
// The client size a renderer sizes its framebuffer to; false for no window.
bool clientSize(win::HWND hwnd, int* width, int* height);

// Called on the window's thread when the client area of a window changed
// size, before WM_SIZE is sent (a renderer resizes its framebuffer there, so
// the WM_SIZE handler draws at the new size). One hook for the process; null
// removes it.
using ClientSizeHook = void (*)(win::HWND hwnd);
void setClientSizeHook(ClientSizeHook hook);

// The screen's pixels per logical inch (GetDeviceCaps LOGPIXELSX and
// LOGPIXELSY of every DC): 96 unless a test sets another (120 for large
// fonts); 0 or less sets 96 back.
void setScreenDpi(int dpi);
int screenDpi();

// The screen's bits per pixel (GetDeviceCaps BITSPIXEL): 32 unless a test
// sets fewer (8 for a 256-colour screen); 0 or less sets 32 back.
void setScreenBitsPerPixel(int bits);
int screenBitsPerPixel();

// Called on the GUI thread once the folder browser (SHBrowseForFolder) is up,
// with its window, from inside its modal loop: a test drives the browser from
// here and must end it (OK or Cancel). Null removes the hook.
using BrowseForFolderHook = std::function<void(win::HWND browser)>;
void setBrowseForFolderHook(BrowseForFolderHook hook);
// While false, SHGetMalloc fails.
void setShellAllocatorAvailable(bool available);

// Drops files on a window as the shell does: the window at `hwnd` or its
// nearest ancestor that accepts files (DragAcceptFiles) gets WM_DROPFILES
// posted with a drop handle of the paths and the point (in its client
// coordinates, from `point` in those of `hwnd`). False, with nothing posted,
// when none accepts files.
bool dropFiles(win::HWND hwnd, const std::vector<std::string>& paths, win::POINT point = {});

// The icons added with Shell_NotifyIcon and not deleted, in the order of
// their addition; `shown` when a system tray shows it.
struct TrayIcon {
    win::HWND hwnd = nullptr;
    win::UINT id = 0;
    win::UINT callbackMessage = 0;
    win::HICON icon = nullptr;
    std::string tip;
    bool shown = false;
};
std::vector<TrayIcon> trayIcons();
// Whether a system tray takes icons: Qt's answer unless a test sets one
// (true: icons are recorded as shown, none appears); -1 sets Qt's back.
void setSystemTrayForTesting(int available);
// A click on a tray icon as the tray posts it (WM_LBUTTONDOWN,
// WM_RBUTTONDOWN or WM_CONTEXTMENU); false for an icon not added.
bool clickTrayIcon(win::HWND hwnd, win::UINT id, win::UINT mouseMessage);

// The pixels of an icon (0x00RRGGBB, rows top down) with its size; false for
// an icon that is not one of the registered icon resources.
bool iconPixels(win::HICON icon, int* width, int* height, std::vector<win::DWORD>* pixels);

// The outline of one character of the font selected into a DC, as a
// renderer of outline text takes it (wglUseFontOutlines): the face as GDI
// text substitutes it, in em units (the em square 1.0, y up, the origin on
// the base line), curves flattened into closed contours.
struct GlyphOutline {
    std::vector<std::vector<std::pair<double, double>>> contours;
    bool oddEvenFill = false;  // else non-zero winding
    double advance = 0;        // to the next character's origin
    double left = 0, bottom = 0, width = 0, height = 0;  // black box
};
// `code` in the DC's code page (Western 1252); false for a DC that does not
// exist.
bool glyphOutline(win::HDC dc, unsigned char code, GlyphOutline* outline);

}  // namespace mfc
