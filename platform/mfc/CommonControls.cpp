// The common controls: the column header ("SysHeader32") with its own window
// procedure, and image lists drawn through GDI pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mfc/AfxCmn.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/MfcQt.h"
#include "platform/win/CodePage.h"

namespace win {

// ---- image lists ----

struct ImageListData {
    int cx = 0, cy = 0;
    UINT flags = 0;
    struct Image {
        std::vector<COLORREF> pixels;
        std::vector<bool> transparent;
    };
    std::vector<Image> images;
};

namespace {

bool validList(HIMAGELIST list) { return list != nullptr; }

int addImages(HIMAGELIST list, HBITMAP image, bool useMask, COLORREF mask, HBITMAP maskBitmap)
{
    if (!validList(list) || !image || list->cx <= 0) return -1;
    BITMAP bm{};
    if (!GetObject(image, sizeof bm, &bm)) return -1;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    HDC maskDc = nullptr;
    HGDIOBJ oldMask = nullptr;
    if (maskBitmap) {
        maskDc = CreateCompatibleDC(nullptr);
        oldMask = SelectObject(maskDc, maskBitmap);
    }
    const int first = static_cast<int>(list->images.size());
    for (int left = 0; left + list->cx <= bm.bmWidth; left += list->cx) {
        ImageListData::Image img;
        img.pixels.resize(static_cast<std::size_t>(list->cx * list->cy));
        img.transparent.resize(img.pixels.size());
        for (int y = 0; y < list->cy; ++y)
            for (int x = 0; x < list->cx; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * list->cx + x);
                const COLORREF c = y < bm.bmHeight ? GetPixel(dc, left + x, y) : RGB(0, 0, 0);
                img.pixels[i] = c;
                if (useMask) img.transparent[i] = c == mask;
                if (maskDc) img.transparent[i] = GetPixel(maskDc, left + x, y) != RGB(0, 0, 0);
            }
        list->images.push_back(std::move(img));
    }
    if (maskDc) {
        SelectObject(maskDc, oldMask);
        DeleteDC(maskDc);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return static_cast<int>(list->images.size()) > first ? first : -1;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0) return nullptr;
    auto* list = new ImageListData;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    if (!validList(list)) return FALSE;
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return validList(list) ? static_cast<int>(list->images.size()) : 0; }

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    return addImages(list, image, false, 0, validList(list) && (list->flags & ILC_MASK) ? mask : nullptr);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask)
{
    return addImages(list, image, true, mask, nullptr);
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF, COLORREF,
                      UINT style)
{
    if (!validList(list) || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    const int w = dx > 0 ? std::min(dx, list->cx) : list->cx, h = dy > 0 ? std::min(dy, list->cy) : list->cy;
    const auto& img = list->images[static_cast<std::size_t>(index)];
    const COLORREF blend = GetSysColor(COLOR_HIGHLIGHT);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const std::size_t i = static_cast<std::size_t>(py * list->cx + px);
            if ((style & ILD_TRANSPARENT) && img.transparent[i]) continue;
            COLORREF c = img.pixels[i];
            if (style & ILD_BLEND50)
                c = RGB((GetRValue(c) + GetRValue(blend)) / 2, (GetGValue(c) + GetGValue(blend)) / 2,
                        (GetBValue(c) + GetBValue(blend)) / 2);
            SetPixel(dc, x + px, y + py, c);
        }
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_NONE, CLR_DEFAULT, style);
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!validList(list) || !cx || !cy) return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info)
{
    if (!validList(list) || !info || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    *info = IMAGEINFO{};
    info->rcImage = RECT{index * list->cx, 0, (index + 1) * list->cx, list->cy};
    return TRUE;
}

}  // namespace win

namespace mfc {
namespace detail {

using namespace win;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

DWORD headerStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// ---- SysHeader32 ----

struct HeaderItem {
    std::string text;
    int width = 0;
    int fmt = 0;
    LPARAM lParam = 0;
    int image = 0;
};

struct Header {
    std::vector<HeaderItem> items;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    bool unicode = false;  // the parent asked for the wide notifications
    std::vector<int> order;  // item indices in display order
    int pressed = -1;      // item held down with the button
    int dragging = -1;     // item dragged to another place (HDS_DRAGDROP)
    int pressX = 0;
    int tracking = -1;     // item whose right divider is dragged
    int trackStartX = 0, trackStartWidth = 0;
    bool redraw = true;
};

std::map<HWND, Header>& headers()
{
    static auto* m = new std::map<HWND, Header>;
    return *m;
}

int orderOf(const Header& h, int index)
{
    const auto it = std::find(h.order.begin(), h.order.end(), index);
    return it == h.order.end() ? -1 : static_cast<int>(it - h.order.begin());
}

int itemLeft(const Header& h, int index)
{
    int x = 0;
    for (int i : h.order) {
        if (i == index) break;
        x += h.items[static_cast<std::size_t>(i)].width;
    }
    return x;
}

// The item under x, or -1; `divider` tells whether x lies within 4 pixels of its right edge.
int hitItem(const Header& h, int x, bool* divider)
{
    int left = 0;
    for (std::size_t p = 0; p < h.order.size(); ++p) {
        const int right = left + h.items[static_cast<std::size_t>(h.order[p])].width;
        if (divider && x >= right - 4 && x <= right + 4) {
            // The divider of the last item whose edge is within reach.
            std::size_t k = p;
            while (k + 1 < h.order.size() && h.items[static_cast<std::size_t>(h.order[k + 1])].width == 0) ++k;
            *divider = true;
            return h.order[k];
        }
        if (x >= left && x < right) {
            if (divider) *divider = false;
            return h.order[p];
        }
        left = right;
    }
    return -1;
}

// Moves item `index` to display position `to`.
void moveToOrder(Header& h, int index, int to)
{
    const int from = orderOf(h, index);
    if (from < 0) return;
    h.order.erase(h.order.begin() + from);
    to = std::clamp(to, 0, static_cast<int>(h.order.size()));
    h.order.insert(h.order.begin() + to, index);
}

// The display position a drop at x lands on.
int dropOrder(const Header& h, int x)
{
    int left = 0;
    for (std::size_t p = 0; p < h.order.size(); ++p) {
        left += h.items[static_cast<std::size_t>(h.order[p])].width;
        if (x < left) return static_cast<int>(p);
    }
    return static_cast<int>(h.order.size()) - 1;
}

// Sends an HDN_* notification in the parent's form (ANSI unless it answered NFR_UNICODE).
LRESULT notifyHeader(HWND hwnd, const Header& h, UINT ansiCode, UINT wideCode, int item)
{
    HWND parent = GetParent(hwnd);
    if (!parent) return 0;
    HDITEM record;
    std::string text;
    std::wstring wide;
    if (item >= 0 && item < static_cast<int>(h.items.size())) {
        const HeaderItem& it = h.items[static_cast<std::size_t>(item)];
        record.mask = HDI_WIDTH | HDI_FORMAT | HDI_TEXT | HDI_LPARAM | HDI_IMAGE;
        record.cxy = it.width;
        record.fmt = it.fmt;
        record.lParam = it.lParam;
        record.iImage = it.image;
        text = it.text;
        if (h.unicode) {
            wide = codePageToWide(text, CodePage::Western1252);
            record.pszText = reinterpret_cast<char*>(wide.data());
        } else {
            record.pszText = text.data();
        }
        record.cchTextMax = static_cast<int>(text.size());
    }
    NMHEADER nm;
    nm.hdr.hwndFrom = hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.hdr.code = h.unicode ? wideCode : ansiCode;
    nm.iItem = item;
    nm.pitem = &record;
    return SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void paintHeader(HWND hwnd, Header& h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, h.font ? h.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int left = 0;
    for (int index : h.order) {
        const auto i = static_cast<std::size_t>(index);
        const HeaderItem& it = h.items[i];
        RECT r{left, 0, left + it.width, client.bottom};
        left += it.width;
        if (it.width <= 0) continue;
        const bool pressed = h.pressed == static_cast<int>(i);
        if (it.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_HEADER;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = pressed ? ODS_SELECTED : 0;
            dis.hwndItem = hwnd;
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = static_cast<std::uintptr_t>(it.lParam);
            RECT edge = r;
            DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        RECT edge = r;
        DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT t = r;
        InflateRect(&t, -4, 0);
        if (pressed) OffsetRect(&t, 1, 1);
        const UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                           : (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
        int cx = 0, cy = 0;
        const bool image = (it.fmt & HDF_IMAGE) && ImageList_GetIconSize(h.images, &cx, &cy) && it.image >= 0 &&
                           it.image < ImageList_GetImageCount(h.images);
        if (image) {
            // The image left of the caption, or right of it (HDF_BITMAP_ON_RIGHT) as a sort mark.
            const int y = (r.top + r.bottom - cy) / 2 + (pressed ? 1 : 0);
            if (it.fmt & HDF_BITMAP_ON_RIGHT) {
                SIZE extent{};
                GetTextExtentPoint32(dc, it.text.c_str(), static_cast<int>(it.text.size()), &extent);
                RECT room = t;
                room.right = std::max(t.left, t.right - cx - 6);
                const int textRight = align == DT_RIGHT    ? room.right
                                      : align == DT_CENTER ? (room.left + room.right + extent.cx) / 2
                                                           : room.left + extent.cx;
                const int x = std::min(std::min(textRight, room.right) + 6, t.right - cx);
                DrawText(dc, it.text.c_str(), -1, &room, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
                if (x >= t.left) ImageList_Draw(h.images, it.image, dc, x, y, ILD_TRANSPARENT);
                continue;
            }
            ImageList_Draw(h.images, it.image, dc, t.left, y, ILD_TRANSPARENT);
            t.left += cx + 6;
        }
        DrawText(dc, it.text.c_str(), -1, &t, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

void readItem(const Header& h, int index, HDITEM* out)
{
    const HeaderItem& it = h.items[static_cast<std::size_t>(index)];
    if (out->mask & HDI_ORDER) out->iOrder = orderOf(h, index);
    if (out->mask & HDI_WIDTH) out->cxy = it.width;
    if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
    if (out->mask & HDI_LPARAM) out->lParam = it.lParam;
    if (out->mask & HDI_IMAGE) out->iImage = it.image;
    if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
        const std::size_t n = std::min(it.text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, it.text.data(), n);
        out->pszText[n] = '\0';
    }
}

void writeItem(Header& h, int index, const HDITEM& in)
{
    HeaderItem& it = h.items[static_cast<std::size_t>(index)];
    if (in.mask & HDI_ORDER) moveToOrder(h, index, in.iOrder);
    if (in.mask & HDI_WIDTH) it.width = std::max(0, in.cxy);
    if (in.mask & HDI_FORMAT) it.fmt = in.fmt;
    if (in.mask & HDI_LPARAM) it.lParam = in.lParam;
    if (in.mask & HDI_IMAGE) it.image = in.iImage;
    if ((in.mask & HDI_TEXT) && in.pszText) it.text = in.pszText;
}

void changed(HWND hwnd, Header& h, int item)
{
    if (h.redraw) InvalidateRect(hwnd, nullptr, TRUE);
    notifyHeader(hwnd, h, HDN_ITEMCHANGEDA, HDN_ITEMCHANGEDW, item);
}

// Handlers of headerProc, one a message.
namespace header {

int countOf(const Header& h) { return static_cast<int>(h.items.size()); }

bool validIndex(const Header& h, WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < countOf(h); }

// The parent's answer to WM_NOTIFYFORMAT, asked again.
void askNotifyFormat(HWND hwnd, Header& h)
{
    if (HWND parent = GetParent(hwnd))
        h.unicode = SendMessage(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(hwnd), NF_QUERY) == NFR_UNICODE;
}

LRESULT onNotifyFormat(HWND hwnd, Header& h, LPARAM lParam)
{
    if (lParam == NF_QUERY) return h.unicode ? NFR_UNICODE : NFR_ANSI;
    askNotifyFormat(hwnd, h);
    return h.unicode ? NFR_UNICODE : NFR_ANSI;
}

LRESULT onSetFont(HWND hwnd, Header& h, WPARAM wParam, LPARAM lParam)
{
    h.font = reinterpret_cast<HFONT>(wParam);
    if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

LRESULT insertItem(HWND hwnd, Header& h, WPARAM wParam, const HDITEM* in)
{
    if (!in) return -1;
    const int count = countOf(h);
    const int at = std::clamp(static_cast<int>(wParam), 0, count);
    h.items.insert(h.items.begin() + at, HeaderItem{});
    for (int& i : h.order)
        if (i >= at) ++i;
    h.order.insert(h.order.begin() + ((in->mask & HDI_ORDER) ? std::clamp(in->iOrder, 0, count) : count), at);
    HDITEM rest = *in;
    rest.mask &= ~HDI_ORDER;
    writeItem(h, at, rest);
    if (h.redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return at;
}

LRESULT deleteItem(HWND hwnd, Header& h, WPARAM wParam)
{
    if (!validIndex(h, wParam)) return FALSE;
    h.items.erase(h.items.begin() + static_cast<int>(wParam));
    h.order.erase(std::find(h.order.begin(), h.order.end(), static_cast<int>(wParam)));
    for (int& i : h.order)
        if (i > static_cast<int>(wParam)) --i;
    if (h.pressed >= static_cast<int>(h.items.size())) h.pressed = -1;
    if (h.redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT getItem(const Header& h, WPARAM wParam, HDITEM* out)
{
    if (!validIndex(h, wParam) || !out) return FALSE;
    readItem(h, static_cast<int>(wParam), out);
    return TRUE;
}

LRESULT setItem(HWND hwnd, Header& h, WPARAM wParam, const HDITEM* in)
{
    if (!validIndex(h, wParam) || !in) return FALSE;
    writeItem(h, static_cast<int>(wParam), *in);
    changed(hwnd, h, static_cast<int>(wParam));
    return TRUE;
}

LRESULT getItemRect(HWND hwnd, const Header& h, WPARAM wParam, RECT* r)
{
    if (!validIndex(h, wParam) || !r) return FALSE;
    RECT client;
    GetClientRect(hwnd, &client);
    const int left = itemLeft(h, static_cast<int>(wParam));
    *r = RECT{left, 0, left + h.items[wParam].width, client.bottom};
    return TRUE;
}

LRESULT setImageList(Header& h, LPARAM lParam)
{
    HIMAGELIST old = h.images;
    h.images = reinterpret_cast<HIMAGELIST>(lParam);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT getOrderArray(const Header& h, WPARAM wParam, int* out)
{
    if (!out || static_cast<int>(wParam) != countOf(h)) return FALSE;
    std::copy(h.order.begin(), h.order.end(), out);
    return TRUE;
}

// The order is taken only when it holds every index once.
LRESULT setOrderArray(HWND hwnd, Header& h, WPARAM wParam, const int* in)
{
    const int count = countOf(h);
    if (!in || static_cast<int>(wParam) != count) return FALSE;
    std::vector<int> order(in, in + count), sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < count; ++i)
        if (sorted[static_cast<std::size_t>(i)] != i) return FALSE;
    h.order = order;
    if (h.redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// On a divider a width is tracked; on an item of a button header it is pressed.
LRESULT onLButtonDown(HWND hwnd, Header& h, LPARAM lParam)
{
    bool divider = false;
    const int item = hitItem(h, GET_X_LPARAM(lParam), &divider);
    if (item < 0) return 0;
    SetCapture(hwnd);
    if (divider) {
        h.tracking = item;
        h.trackStartX = GET_X_LPARAM(lParam);
        h.trackStartWidth = h.items[static_cast<std::size_t>(item)].width;
    } else if (headerStyleOf(hwnd) & HDS_BUTTONS) {
        h.pressed = item;
        h.pressX = GET_X_LPARAM(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return 0;
}

LRESULT onMouseMove(HWND hwnd, Header& h, LPARAM lParam)
{
    if (h.pressed >= 0 && (headerStyleOf(hwnd) & HDS_DRAGDROP) &&
        std::abs(GET_X_LPARAM(lParam) - h.pressX) > 4) {
        h.dragging = h.pressed;
        h.pressed = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    if (h.tracking >= 0 && h.tracking < countOf(h)) {
        h.items[static_cast<std::size_t>(h.tracking)].width =
            std::max(0, h.trackStartWidth + GET_X_LPARAM(lParam) - h.trackStartX);
        changed(hwnd, h, h.tracking);
    }
    return 0;
}

void endTracking(HWND hwnd, Header& h, int count, LPARAM lParam)
{
    const int item = h.tracking;
    h.tracking = -1;
    if (item < count) {
        h.items[static_cast<std::size_t>(item)].width =
            std::max(0, h.trackStartWidth + GET_X_LPARAM(lParam) - h.trackStartX);
        notifyHeader(hwnd, h, HDN_ENDTRACKA, HDN_ENDTRACKW, item);
        // The end of the drag may have rescaled the columns.
        const int n = static_cast<int>(h.items.size());
        if (item < n) changed(hwnd, h, item);
    }
}

void endDragging(HWND hwnd, Header& h, int count, LPARAM lParam)
{
    const int item = h.dragging;
    h.dragging = -1;
    if (item < count) {
        const int to = dropOrder(h, GET_X_LPARAM(lParam));
        // The parent may refuse the move by answering true.
        if (!notifyHeader(hwnd, h, HDN_ENDDRAG, HDN_ENDDRAG, item)) {
            moveToOrder(h, item, to);
            changed(hwnd, h, item);
        }
    }
}

// Ends a width tracked, a drag, or a press (a click where it ends on its item).
LRESULT onLButtonUp(HWND hwnd, Header& h, LPARAM lParam)
{
    const int count = countOf(h);
    if (GetCapture() == hwnd) ReleaseCapture();
    if (h.tracking >= 0) {
        endTracking(hwnd, h, count, lParam);
        return 0;
    }
    if (h.dragging >= 0) {
        endDragging(hwnd, h, count, lParam);
        return 0;
    }
    const int was = h.pressed;
    h.pressed = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (was >= 0 && hitItem(h, GET_X_LPARAM(lParam), nullptr) == was)
        notifyHeader(hwnd, h, HDN_ITEMCLICKA, HDN_ITEMCLICKW, was);
    return 0;
}

LRESULT onLButtonDblClk(HWND hwnd, Header& h, LPARAM lParam)
{
    bool divider = false;
    const int item = hitItem(h, GET_X_LPARAM(lParam), &divider);
    if (item >= 0 && divider) notifyHeader(hwnd, h, HDN_DIVIDERDBLCLICKA, HDN_DIVIDERDBLCLICKW, item);
    return 0;
}

}  // namespace header

LRESULT headerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Header* found = nullptr;
    if (controlStateFor(headers(), hwnd, message, &found) || !found)
        return DefWindowProc(hwnd, message, wParam, lParam);
    Header& h = *found;
    switch (message) {
        case WM_CREATE: header::askNotifyFormat(hwnd, h); return 0;
        case WM_NOTIFYFORMAT: return header::onNotifyFormat(hwnd, h, lParam);
        case WM_PAINT: paintHeader(hwnd, h); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT: return header::onSetFont(hwnd, h, wParam, lParam);
        case WM_GETFONT: return reinterpret_cast<LRESULT>(h.font);
        case WM_SETREDRAW: h.redraw = wParam != 0; return 0;
        case HDM_GETITEMCOUNT: return header::countOf(h);
        case HDM_INSERTITEM: return header::insertItem(hwnd, h, wParam, reinterpret_cast<const HDITEM*>(lParam));
        case HDM_DELETEITEM: return header::deleteItem(hwnd, h, wParam);
        case HDM_GETITEM: return header::getItem(h, wParam, reinterpret_cast<HDITEM*>(lParam));
        case HDM_SETITEM: return header::setItem(hwnd, h, wParam, reinterpret_cast<const HDITEM*>(lParam));
        case HDM_GETITEMRECT: return header::getItemRect(hwnd, h, wParam, reinterpret_cast<RECT*>(lParam));
        case HDM_SETIMAGELIST: return header::setImageList(h, lParam);
        case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(h.images);
        case HDM_ORDERTOINDEX: return header::validIndex(h, wParam) ? h.order[wParam] : -1;
        case HDM_GETORDERARRAY: return header::getOrderArray(h, wParam, reinterpret_cast<int*>(lParam));
        case HDM_SETORDERARRAY: return header::setOrderArray(hwnd, h, wParam, reinterpret_cast<const int*>(lParam));
        case WM_LBUTTONDOWN: return header::onLButtonDown(hwnd, h, lParam);
        case WM_MOUSEMOVE: return header::onMouseMove(hwnd, h, lParam);
        case WM_LBUTTONUP: return header::onLButtonUp(hwnd, h, lParam);
        case WM_LBUTTONDBLCLK: return header::onLButtonDblClk(hwnd, h, lParam);
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void registerCommonControlClasses()
{
    WNDCLASSEX cls;
    cls.style = CS_GLOBALCLASS | CS_DBLCLKS;
    cls.lpfnWndProc = &headerProc;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.lpszClassName = WC_HEADER;
    RegisterClassEx(&cls);
    registerTreeViewClass();
    registerListViewClass();
    registerToolTipClass();
    registerTrackbarAndUpDownClasses();
    registerTabControlClass();
}

}  // namespace detail
}  // namespace mfc

namespace afx {

int CImageList::Add(CBitmap* image, CBitmap* mask)
{
    return ::win::ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(image->m_hObject) : nullptr,
                                mask ? static_cast<HBITMAP>(mask->m_hObject) : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF mask)
{
    return ::win::ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(image->m_hObject) : nullptr, mask);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT p, UINT style)
{
    return dc ? ::win::ImageList_Draw(m_hImageList, index, dc->m_hDC, p.x, p.y, style) : FALSE;
}

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(::win::WC_HEADER, nullptr, style, rect, parent, id);
}

void CHeaderCtrl::DrawItem(DRAWITEMSTRUCT*) {}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

CImageList* CHeaderCtrl::SetImageList(CImageList* list)
{
    SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr));
    return nullptr;
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(::win::WC_TREEVIEW, nullptr, style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(UINT mask, const char* text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT in;
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = mask;
    in.item.pszText = const_cast<char*>(text);
    in.item.iImage = image;
    in.item.iSelectedImage = selectedImage;
    in.item.state = state;
    in.item.stateMask = stateMask;
    in.item.lParam = param;
    return InsertItem(&in);
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM item)
{
    HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)));
    return CWnd::FromHandleAs<CEdit>(edit);
}

CEdit* CTreeCtrl::GetEditControl() const
{
    HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL));
    return CWnd::FromHandleAs<CEdit>(edit);
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which)
{
    CImageList* old = m_images.count(which) ? m_images[which] : nullptr;
    m_images[which] = list;
    SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr));
    return old;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    TVITEM tv;
    tv.mask = TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.stateMask = mask;
    return GetItem(&tv) ? (tv.state & mask) : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    TVITEM tv;
    tv.mask = TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.state = state;
    tv.stateMask = mask;
    return SetItem(&tv);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TVITEM tv;
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tv.hItem = item;
    if (!GetItem(&tv)) return FALSE;
    image = tv.iImage;
    selectedImage = tv.iSelectedImage;
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEM tv;
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    return GetItem(&tv) ? static_cast<DWORD_PTR>(tv.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TVITEM tv;
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    tv.lParam = static_cast<LPARAM>(data);
    return SetItem(&tv);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    std::vector<char> buffer(4096, '\0');
    TVITEM tv;
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = buffer.data();
    tv.cchTextMax = static_cast<int>(buffer.size());
    return GetItem(&tv) ? CString(buffer.data()) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char* text)
{
    TVITEM tv;
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = const_cast<char*>(text);
    return SetItem(&tv);
}

}  // namespace afx
