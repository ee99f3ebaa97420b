// Icon resources and the notification area (tray): a QSystemTrayIcon per
// icon added when a system tray exists, else only the record.

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/mfc/Gui.h"
#include "platform/mfc/ShlObj.h"
#include "platform/mfc/WinGdi.h"
#include "platform/mfc/detail/MfcQt.h"

namespace {

using namespace win;

// Keeps one process-wide record of registered icon pixels and tray icons, and shows a tray icon
// through Qt when a system tray can be used. Registration objects add and remove the pixels; a
// module and id are turned into a handle, and the handle back into pixels or a QIcon.
// Shell_NotifyIcon adds and deletes tray entries, and a click on a Qt icon ends as the recorded
// callback message posted to the owner window. One mutex guards the lists and is not recursive, so
// code that holds it must not call another function here that locks it.
struct IconResource {
    unsigned long serial;
    HINSTANCE module;
    UINT id;
    int width, height;
    std::vector<DWORD> pixels;
};

struct IconState {
    std::mutex mutex;
    // Starts at 1 so that a handle is greater than kIconHandleBase; iconOf rejects the base
    // itself.
    unsigned long nextSerial = 1;
    std::vector<IconResource> icons;
    std::vector<mfc::TrayIcon> tray;
    // Owning pointers, keyed by window and icon id. An entry in tray has a partner here only when
    // a real Qt icon was made for it.
    std::vector<std::pair<std::pair<HWND, UINT>, QSystemTrayIcon*>> qtIcons;
};

// Never destroyed: libraries unregister while the process ends.
IconState& iconState()
{
    static auto* s = new IconState;
    return *s;
}

// -1 asks the real desktop, 0 forces no tray and 1 forces a tray. Atomic because it is read
// without the mutex.
std::atomic<int> g_trayForTesting{-1};

// Handles of registered icons: the serial above this base.
constexpr std::uintptr_t kIconHandleBase = 0x200000;

// The caller must hold the mutex and drop the pointer before unlocking, since it points into a
// vector that can grow or shrink. Handle 0x200003 looks for serial 3.
const IconResource* iconOf(IconState& s, HICON icon)
{
    const auto value = reinterpret_cast<std::uintptr_t>(icon);
    if (value <= kIconHandleBase) return nullptr;
    for (const IconResource& r : s.icons)
        if (r.serial == value - kIconHandleBase) return &r;
    return nullptr;
}

bool trayAvailable()
{
    const int forced = g_trayForTesting;
    if (forced >= 0) return forced != 0;
    // The cast gives null without a QApplication, and the later tests are then skipped.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && mfc::isGuiThread() &&
           QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace

namespace win {

IconResourceRegistration::IconResourceRegistration(HINSTANCE module, UINT id, int width, int height,
                                                   const DWORD* pixels)
{
    IconState& s = iconState();
    std::lock_guard<std::mutex> lock(s.mutex);
    _serial = s.nextSerial++;
    // A null pointer or a size of zero or less gives n = 0, so the copied range is empty and
    // nothing is read. A 16 by 16 icon reads 256 values.
    const std::size_t n = width > 0 && height > 0 && pixels ? static_cast<std::size_t>(width) * height : 0;
    s.icons.push_back(IconResource{_serial, module, id, width, height, std::vector<DWORD>(pixels, pixels + n)});
}

IconResourceRegistration::~IconResourceRegistration()
{
    IconState& s = iconState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Matched by serial, because two registrations may share a module and id.
    s.icons.erase(std::remove_if(s.icons.begin(), s.icons.end(),
                                 [this](const IconResource& r) { return r.serial == _serial; }),
                  s.icons.end());
}

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data)
{
    if (!data || !data->hWnd) return FALSE;
    IconState& s = iconState();
    const auto key = std::make_pair(data->hWnd, data->uID);
    if (message == NIM_DELETE) {
        QSystemTrayIcon* qt = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            const auto it = std::find_if(s.tray.begin(), s.tray.end(), [&](const mfc::TrayIcon& t) {
                return t.hwnd == data->hWnd && t.id == data->uID;
            });
            if (it == s.tray.end()) return FALSE;
            s.tray.erase(it);
            for (auto q = s.qtIcons.begin(); q != s.qtIcons.end(); ++q)
                if (q->first == key) {
                    qt = q->second;
                    s.qtIcons.erase(q);
                    break;
                }
        }
        // Deleted after the lock is released, so that nothing run by the destructor meets a held
        // mutex.
        delete qt;
        return TRUE;
    }
    if (message != NIM_ADD) return FALSE;
    mfc::TrayIcon icon;
    icon.hwnd = data->hWnd;
    icon.id = data->uID;
    if (data->uFlags & NIF_MESSAGE) icon.callbackMessage = data->uCallbackMessage;
    if (data->uFlags & NIF_ICON) icon.icon = data->hIcon;
    // The length is bounded by the array, so a tip that fills szTip without a terminator is still
    // read correctly.
    if (data->uFlags & NIF_TIP) icon.tip.assign(data->szTip, strnlen(data->szTip, sizeof data->szTip));
    icon.shown = trayAvailable();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const mfc::TrayIcon& t : s.tray)
            if (t.hwnd == icon.hwnd && t.id == icon.id) return FALSE;
        s.tray.push_back(icon);
    }
    // With a forced tray the icon counts as shown but gets no Qt object.
    if (icon.shown && g_trayForTesting < 0) {
        // qtIcon takes the mutex through iconPixels, so this must stay outside the locked blocks.
        auto* qt = new QSystemTrayIcon(mfc::detail::qtIcon(icon.icon));
        if (!icon.tip.empty()) qt->setToolTip(QString::fromStdString(icon.tip));
        const HWND hwnd = icon.hwnd;
        const UINT id = icon.id;
        // Captures the window and id by value, not a pointer to the entry; clickTrayIcon looks the
        // entry up again at each click.
        QObject::connect(qt, &QSystemTrayIcon::activated, [hwnd, id](QSystemTrayIcon::ActivationReason why) {
            if (why == QSystemTrayIcon::Context) mfc::clickTrayIcon(hwnd, id, WM_RBUTTONDOWN);
            else if (why == QSystemTrayIcon::Trigger) mfc::clickTrayIcon(hwnd, id, WM_LBUTTONDOWN);
        });
        qt->show();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.qtIcons.emplace_back(key, qt);
    }
    return icon.shown ? TRUE : FALSE;
}

}  // namespace win

namespace mfc {

std::vector<TrayIcon> trayIcons()
{
    IconState& s = iconState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.tray;
}

void setSystemTrayForTesting(int available)
{
    g_trayForTesting = available < 0 ? -1 : (available ? 1 : 0);
}

bool clickTrayIcon(win::HWND hwnd, win::UINT id, win::UINT mouseMessage)
{
    win::UINT message = 0;
    {
        IconState& s = iconState();
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = std::find_if(s.tray.begin(), s.tray.end(),
                                     [&](const TrayIcon& t) { return t.hwnd == hwnd && t.id == id; });
        if (it == s.tray.end() || !it->callbackMessage) return false;
        message = it->callbackMessage;
    }
    // Posted with the lock released. The icon id travels as wParam and the mouse message as
    // lParam.
    return win::PostMessage(hwnd, message, id, static_cast<win::LPARAM>(mouseMessage));
}

// Each output may be null; on failure none of them is written.
bool iconPixels(win::HICON icon, int* width, int* height, std::vector<win::DWORD>* pixels)
{
    IconState& s = iconState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const IconResource* r = iconOf(s, icon);
    if (!r) return false;
    if (width) *width = r->width;
    if (height) *height = r->height;
    if (pixels) *pixels = r->pixels;
    return true;
}

namespace detail {

HICON registeredIcon(HINSTANCE module, UINT id)
{
    IconState& s = iconState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The last registered under the module and id wins.
    for (auto it = s.icons.rbegin(); it != s.icons.rend(); ++it)
        if (it->module == module && it->id == id)
            return reinterpret_cast<HICON>(kIconHandleBase + it->serial);
    return nullptr;
}

QIcon qtIcon(HICON icon)
{
    int w = 0, h = 0;
    std::vector<DWORD> pixels;
    if (!iconPixels(icon, &w, &h, &pixels) || w <= 0 || h <= 0) return QIcon();
    QImage image(w, h, QImage::Format_RGB32);
    // Pixels are stored row by row from the top: with w = 16, x = 3, y = 2 reads index 35. The
    // high byte is set so that the pixel is opaque.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | pixels[static_cast<std::size_t>(y) * w + x]);
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace detail

}  // namespace mfc
