// Images of static controls (SS_BITMAP) and buttons (BS_BITMAP).
#include <cstdlib>
#include <map>
#include <string>

#include "platform/mfc/detail/ControlImages.h"
#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// The picture one control shows. `owned` decides who deletes the bitmap: true for one that
// loadStaticBitmap loaded, false for one set by STM_SETIMAGE or BM_SETIMAGE, which stays the
// sender's.
struct Image {
    HBITMAP bitmap = nullptr;
    bool owned = false;  // loaded by the control itself
};

std::map<HWND, Image>& images()
{
    // Allocated once and not freed, so a window that goes while static objects are being destroyed
    // at exit can still look itself up.
    static auto* m = new std::map<HWND, Image>;
    return *m;
}

// The previous image (the caller's to delete unless the control owned it).
HBITMAP setImage(HWND hwnd, HBITMAP bitmap, bool owned)
{
    Image old;
    {
        // The lock covers just the swap; deleting and redrawing come after it. A control without
        // an entry gets one here, which stays until WM_NCDESTROY.
        Lock lock(guiMutex());
        Image& image = images()[hwnd];
        old = image;
        image.bitmap = bitmap;
        image.owned = owned;
    }
    // The control's own bitmap is deleted here and null returned for it, so the sender of the new
    // one cannot delete it a second time.
    if (old.owned) {
        DeleteObject(old.bitmap);
        old.bitmap = nullptr;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return old.bitmap;
}

}  // namespace

// True means the message is answered and `*result` is set. WM_NCDESTROY drops the entry but still
// gives false, so the caller can go on with its own handling.
bool controlImageMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
        case STM_SETIMAGE:
        case BM_SETIMAGE:
            *result = wParam == IMAGE_BITMAP
                          ? reinterpret_cast<LRESULT>(setImage(hwnd, reinterpret_cast<HBITMAP>(lParam), false))
                          : 0;
            return true;
        case STM_GETIMAGE:
        case BM_GETIMAGE:
            *result = wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(controlImage(hwnd)) : 0;
            return true;
        case WM_NCDESTROY: {
            Image gone;
            {
                Lock lock(guiMutex());
                const auto it = images().find(hwnd);
                if (it == images().end()) return false;
                gone = it->second;
                images().erase(it);
            }
            if (gone.owned) DeleteObject(gone.bitmap);
            return false;
        }
        default:
            return false;
    }
}

void loadStaticBitmap(HWND hwnd, const char* text)
{
    if (!text || !*text) return;
    const char* name = text;
    // A text like "#101" becomes the numeric resource 101; other text is the resource's name.
    if (text[0] == '#') name = MAKEINTRESOURCE(std::atoi(text + 1));
    const std::vector<HINSTANCE> modules = bitmapResourceModules(name);
    if (modules.empty()) return;
    HBITMAP bitmap = LoadBitmap(modules.front(), name);
    if (!bitmap) return;
    setImage(hwnd, bitmap, true);
    BITMAP info;
    if (GetObject(bitmap, sizeof info, &info))
        SetWindowPos(hwnd, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HBITMAP controlImage(HWND hwnd)
{
    Lock lock(guiMutex());
    const auto it = images().find(hwnd);
    return it == images().end() ? nullptr : it->second.bitmap;
}

bool drawControlImage(HWND hwnd, HDC dc, const RECT& area)
{
    HBITMAP bitmap = controlImage(hwnd);
    BITMAP info;
    if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return false;
    const int width = area.right - area.left, height = area.bottom - area.top;
    // Centres the bitmap: 40 wide in an area 100 wide starts 30 in. One wider than the area starts
    // left of it: 40 in 20 gives -10, so the copy below begins at source column 10.
    const int x = area.left + (width - info.bmWidth) / 2, y = area.top + (height - info.bmHeight) / 2;
    // Only the part inside the area.
    const int left = std::max<int>(x, area.left), top = std::max<int>(y, area.top);
    const int right = std::min<int>(x + info.bmWidth, area.right), bottom = std::min<int>(y + info.bmHeight, area.bottom);
    // Nothing to copy, but the control does have an image, hence true.
    if (right <= left || bottom <= top) return true;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, left, top, right - left, bottom - top, memory, left - x, top - y, SRCCOPY);
    // A bitmap must be out of the memory DC before the DC is deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

}  // namespace detail
}  // namespace mfc
