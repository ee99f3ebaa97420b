// GDI of the GUI layer: device contexts and objects, drawn with QPainter
// (antialiasing off) into a window's pixels or a memory bitmap. Text, shapes,
// bitmaps and raster operations, palettes and regions have files of their own.
#include <QFontMetrics>

#include <algorithm>
#include <cstring>

#include "platform/mfc/detail/GdiState.h"
#include "platform/mfc/Gui.h"

namespace mfc {
namespace detail {

namespace {

// Keeps the tables of GDI objects and device contexts and implements the calls that create,
// select, query and delete them. Handles are counter values looked up in those tables, so a stale
// handle is simply not found. A device context stores handles to its pen, brush, font and bitmap,
// and drawing code resolves them late through helpers such as penOf, brushColor and targetOf. All
// tables are shared and guarded by the recursive GUI mutex: the win functions that touch them take
// it, while lookups such as objectOf and dcOf expect the caller to hold it.
QFont fontFromLog(const LOGFONT& lf, bool* marlett)
{
    // The face name may fill its array without a terminator, so the length is bounded.
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    for (char& c : face) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    *marlett = face == "marlett";
    QString family = "DejaVu Sans";
    if (face == "lucinda console" || face == "lucida console" || face == "courier new" ||
        face == "courier" || face == "consolas" || face == "fixedsys" ||
        (face.empty() && (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH))
        family = "DejaVu Sans Mono";
    else if (face == "times new roman" || face == "times")
        family = "DejaVu Serif";
    else if (face == "ms shell dlg" || face == "ms shell dlg 2" || face == "ms sans serif")
        family = "DejaVu Sans Condensed";  // the dialog faces: narrow enough for dialog-unit layouts
    QFont f(family);
    f.setStyleStrategy(QFont::NoAntialias);
    // A negative height is the character height and is used directly: -12 gives 12 pixels. Zero
    // picks the default of 12.
    int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    if (px == 0) px = 12;
    f.setPixelSize(px);
    if (lf.lfHeight > 0) {
        // A positive height is the cell's: scale the character height to it.
        const int cell = QFontMetrics(f).height();
        // The first guess used the cell height as the character height, which makes the cell too
        // tall. If 16 pixels give a cell of 19, the size becomes (256 + 9) / 19 = 13.
        if (cell > 0) f.setPixelSize(std::max(1, (lf.lfHeight * lf.lfHeight + cell / 2) / cell));
    }
    // Zero or a negative weight means normal; others are held between 100 and 900.
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(std::max<int>(lf.lfWeight, 100), 900);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

}  // namespace

// Stores the object under a fresh handle. The counter only goes up, so the handle of a deleted
// object does not come to name a newer one. Handles must stay clear of 1 to 31, which the brush
// code reads as system colours. The tables come in as a parameter because gdi() calls this while
// it is still building them.
HGDIOBJ addObject(Gdi& g, GdiObject object)
{
    g.lastObject += 4;
    g.objects.emplace(g.lastObject, std::move(object));
    return reinterpret_cast<HGDIOBJ>(g.lastObject);
}

GdiObject pen(int style, int width, COLORREF color)
{
    GdiObject o;
    o.kind = Kind::Pen;
    o.penStyle = style;
    // Width 0 asks for the thinnest pen, which is one pixel here.
    o.penWidth = std::max(width, 1);
    o.color = color;
    return o;
}

GdiObject brush(UINT style, COLORREF color)
{
    GdiObject o;
    o.kind = Kind::Brush;
    o.brushStyle = style;
    o.color = color;
    return o;
}

// Keeps the LOGFONT beside the QFont made from it, so GetObject can return the caller's own values
// and not those of the substituted face.
GdiObject fontObject(const LOGFONT& lf)
{
    GdiObject o;
    o.kind = Kind::Font;
    o.logFont = lf;
    o.font = fontFromLog(lf, &o.marlett);
    return o;
}

// Builds the tables and stock objects on first use. They are never freed, so handles can still be
// looked up while other static objects are destroyed. The initializer must not call gdi() itself,
// directly or through objectOf, since the static is not ready until it returns.
Gdi& gdi()
{
    static Gdi* g = [] {
        auto* made = new Gdi;
        auto stock = [&](int index, GdiObject o) {
            // The flag makes DeleteObject leave the object in place and still report success.
            o.stock = true;
            made->stock[index] = addObject(*made, std::move(o));
        };
        stock(WHITE_BRUSH, brush(BS_SOLID, RGB(255, 255, 255)));
        stock(LTGRAY_BRUSH, brush(BS_SOLID, RGB(192, 192, 192)));
        stock(GRAY_BRUSH, brush(BS_SOLID, RGB(128, 128, 128)));
        stock(DKGRAY_BRUSH, brush(BS_SOLID, RGB(64, 64, 64)));
        stock(BLACK_BRUSH, brush(BS_SOLID, RGB(0, 0, 0)));
        stock(NULL_BRUSH, brush(BS_NULL, 0));
        stock(WHITE_PEN, pen(PS_SOLID, 1, RGB(255, 255, 255)));
        stock(BLACK_PEN, pen(PS_SOLID, 1, RGB(0, 0, 0)));
        stock(NULL_PEN, pen(PS_NULL, 1, 0));
        LOGFONT lf;
        lf.lfHeight = -12;
        std::strcpy(lf.lfFaceName, "MS Shell Dlg");
        // The controls' default keeps the plain face.
        GdiObject gui = fontObject(lf);
        // Only the drawn family changes: the dialog face would map to the condensed one, while the
        // stored LOGFONT still names "MS Shell Dlg".
        gui.font.setFamily("DejaVu Sans");
        stock(SYSTEM_FONT, gui);
        stock(DEFAULT_GUI_FONT, gui);
        stock(DC_BRUSH, brush(BS_SOLID, RGB(255, 255, 255)));
        stock(DC_PEN, pen(PS_SOLID, 1, 0));
        GdiObject bitmap;
        bitmap.kind = Kind::Bitmap;
        bitmap.stock = true;
        // A single black pixel that new memory contexts start with, so they have a valid target
        // before a bitmap is selected. It is flagged as stock because all of them share it.
        bitmap.image = QImage(1, 1, QImage::Format_RGB32);
        bitmap.image.fill(Qt::black);
        made->defaultBitmap = addObject(*made, std::move(bitmap));
        return made;
    }();
    return *g;
}

// The pointer leads into the shared table: use it only under the lock and not after the object is
// erased.
GdiObject* objectOf(HGDIOBJ h)
{
    auto& objects = gdi().objects;
    const auto it = objects.find(reinterpret_cast<std::uintptr_t>(h));
    return it == objects.end() ? nullptr : &it->second;
}

Dc* dcOf(HDC h)
{
    auto& dcs = gdi().dcs;
    const auto it = dcs.find(reinterpret_cast<std::uintptr_t>(h));
    return it == dcs.end() ? nullptr : &it->second;
}

// Fills in the default pen, brush and font where the caller left them null, so a new context can
// draw at once.
HDC addDc(Dc dc)
{
    Gdi& g = gdi();
    g.lastDc += 4;
    if (!dc.st.pen) dc.st.pen = g.stock[BLACK_PEN];
    if (!dc.st.brush) dc.st.brush = g.stock[WHITE_BRUSH];
    if (!dc.st.font) dc.st.font = g.stock[SYSTEM_FONT];
    g.dcs.emplace(g.lastDc, std::move(dc));
    return reinterpret_cast<HDC>(g.lastDc);
}

// A brush's colour; false for a hollow or missing brush.
bool brushColor(const Dc& dc, HBRUSH h, QColor* out)
{
    const auto v = reinterpret_cast<std::uintptr_t>(h);
    // A small value is a system colour index plus one, not a handle: 16 stands for
    // GetSysColor(15). It has to be caught before the table lookup, which would not find it.
    if (v >= 1 && v <= 31) {
        *out = qtColor(GetSysColor(static_cast<int>(v - 1)));
        return true;
    }
    // The stock DC brush has no fixed colour; it takes the one SetDCBrushColor stored in this
    // context.
    if (h == gdi().stock[DC_BRUSH]) {
        *out = qtColor(dc.st.dcBrush);
        return true;
    }
    const GdiObject* o = objectOf(h);
    if (!o || o->kind != Kind::Brush || o->brushStyle == BS_NULL) return false;
    *out = qtColor(o->color);
    return true;
}

// The current pen's colour and width; false for a null pen.
bool penOf(const Dc& dc, QColor* color, int* width)
{
    // As with the DC brush, the colour comes from the context, here from SetDCPenColor.
    if (dc.st.pen == gdi().stock[DC_PEN]) {
        *color = qtColor(dc.st.dcPen);
        *width = 1;
        return true;
    }
    const GdiObject* o = objectOf(dc.st.pen);
    if (!o || o->kind != Kind::Pen || o->penStyle == PS_NULL) return false;
    *color = qtColor(o->color);
    *width = o->penWidth;
    return true;
}

// Falls back to the system font when the selected one was deleted or is no font, so text can still
// be drawn.
const GdiObject* fontOf(const Dc& dc)
{
    const GdiObject* o = objectOf(dc.st.font);
    return o && o->kind == Kind::Font ? o : objectOf(gdi().stock[SYSTEM_FONT]);
}

// Finds the image to draw into, the position of the context's origin within it and the clip in
// image coordinates. False means there is nothing to draw on: a deleted bitmap, no window or no
// surface yet. The viewport origin is not part of the result. The target points at live pixels, so
// the lock must be held as long as it is used.
bool targetOf(Dc& dc, Target* t)
{
    if (dc.memory) {
        GdiObject* bitmap = objectOf(dc.st.bitmap);
        if (!bitmap || bitmap->kind != Kind::Bitmap) return false;
        t->image = &bitmap->image;
        t->origin = QPoint();
        t->clip = QRegion(bitmap->image.rect());
    } else {
        GuiWindow* w = guiWindow(dc.hwnd);
        if (!w || w->surface.isNull()) return false;
        t->image = &w->surface;
        t->hwnd = dc.hwnd;
        if (dc.windowArea) {
            t->origin = QPoint();
            // A window context covers the frame as well, so its origin is the surface's corner and
            // no paint clip applies.
            t->clip = QRegion(QRect(QPoint(0, 0), w->rect.size()));
        } else {
            t->origin = w->client.topLeft();
            t->clip = QRegion(w->client);
            // The paint clip is in client coordinates and the surface in window ones. With the
            // client area at (4, 23), a clip starting at (0, 0) moves to (4, 23).
            if (dc.paint) t->clip &= dc.paintClip.translated(t->origin);
        }
    }
    // The selected clip counts from the context's origin, so it is moved the same way and can only
    // narrow the area.
    if (dc.st.hasClip) t->clip &= dc.st.clip.translated(t->origin);
    return true;
}

// Puts swapped corners in order; right and bottom stay exclusive. Left 10 and right 4 give x 4 and
// width 6.
QRect normalized(int left, int top, int right, int bottom)
{
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

// Unlike brushColor this takes the lock itself and needs no context. A null or unknown handle
// counts as hollow.
bool isHollowBrush(HBRUSH brush)
{
    if (!brush) return true;
    const auto v = reinterpret_cast<std::uintptr_t>(brush);
    if (v >= 1 && v <= 31) return false;  // a system colour
    Lock lock(guiMutex());
    if (brush == gdi().stock[DC_BRUSH]) return false;
    const GdiObject* o = objectOf(brush);
    return !o || o->kind != Kind::Brush || o->brushStyle == BS_NULL;
}

QColor qtColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A negative length means the text is terminated; otherwise exactly that many bytes are read and
// no terminator is needed.
QString fromAnsi(const char* text, int length)
{
    if (!text) return QString();
    const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    // ASCII is the same in the code page and in Latin-1.
    if (std::all_of(text, text + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(text, static_cast<qsizetype>(n));
    // Above 0x7F the two differ: 0x80 is the euro sign in Windows-1252 but a control character in
    // Latin-1.
    const std::string s(text, n);
    const std::wstring wide = codePageToWide(s, CodePage::Western1252);
    return QString::fromWCharArray(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string toAnsi(const QString& text)
{
    return wideToCodePage(text.toStdWString(), CodePage::Western1252);
}

// Returns a copy of the font, which the caller can use after the lock is released.
QFont qtFont(HFONT font)
{
    Lock lock(guiMutex());
    const GdiObject* o = objectOf(font);
    if (!o || o->kind != Kind::Font) o = objectOf(gdi().stock[SYSTEM_FONT]);
    return o->font;
}

bool isMarlett(HFONT font)
{
    Lock lock(guiMutex());
    const GdiObject* o = objectOf(font);
    return o && o->kind == Kind::Font && o->marlett;
}

// Makes a client context limited to the given region. The clip is kept apart from the one selected
// by the program, so selecting another region cannot widen the painting beyond it.
HDC paintDc(HWND hwnd, const QRegion& clipInClient)
{
    Lock lock(guiMutex());
    if (!guiWindow(hwnd)) return nullptr;
    Dc dc;
    dc.hwnd = hwnd;
    dc.paint = true;
    dc.paintClip = clipInClient;
    return addDc(std::move(dc));
}

}  // namespace detail
}  // namespace mfc

namespace win {

using namespace mfc::detail;
using Lock = std::lock_guard<std::recursive_mutex>;

HGDIOBJ GetStockObject(int index)
{
    Lock lock(guiMutex());
    return index >= 0 && index < 20 ? gdi().stock[index] : nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    Lock lock(guiMutex());
    return addObject(gdi(), pen(style, width, color));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    Lock lock(guiMutex());
    return addObject(gdi(), brush(BS_SOLID, color));
}

// Styles other than BS_NULL become a solid brush of the given colour.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb) return nullptr;
    Lock lock(guiMutex());
    return addObject(gdi(), brush(lb->lbStyle == BS_NULL ? BS_NULL : BS_SOLID, lb->lbColor));
}

// Contexts that still hold the handle are not changed. Their lookups then fail: text falls back to
// the system font, the pen or brush draws as if absent, and a memory context loses its target.
BOOL DeleteObject(HGDIOBJ object)
{
    Lock lock(guiMutex());
    GdiObject* o = objectOf(object);
    if (!o) return 0;
    if (o->stock) return 1;
    gdi().objects.erase(reinterpret_cast<std::uintptr_t>(object));
    return 1;
}

// A null buffer asks for the size needed, and a buffer that is too small yields 0 with nothing
// written. Pens, regions and palettes are not described and give 0.
int GetObject(HGDIOBJ object, int size, void* buffer)
{
    Lock lock(guiMutex());
    const GdiObject* o = objectOf(object);
    if (!o) return 0;
    switch (o->kind) {
        case Kind::Bitmap: {
            if (!buffer) return sizeof(BITMAP);
            if (size < static_cast<int>(sizeof(BITMAP))) return 0;
            BITMAP bm;
            bm.bmWidth = o->image.width();
            bm.bmHeight = o->image.height();
            bm.bmWidthBytes = static_cast<LONG>(o->image.bytesPerLine());
            *static_cast<BITMAP*>(buffer) = bm;
            return sizeof(BITMAP);
        }
        case Kind::Font:
            if (!buffer) return sizeof(LOGFONT);
            if (size < static_cast<int>(sizeof(LOGFONT))) return 0;
            *static_cast<LOGFONT*>(buffer) = o->logFont;
            return sizeof(LOGFONT);
        case Kind::Brush: {
            if (!buffer) return sizeof(LOGBRUSH);
            if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
            LOGBRUSH lb;
            lb.lbStyle = o->brushStyle;
            lb.lbColor = o->color;
            *static_cast<LOGBRUSH*>(buffer) = lb;
            return sizeof(LOGBRUSH);
        }
        default:
            return 0;
    }
}

HFONT CreateFontIndirect(const LOGFONT* font)
{
    if (!font) return nullptr;
    Lock lock(guiMutex());
    return addObject(gdi(), fontObject(*font));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // A longer face name is cut to leave room for the terminator.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// ---- device contexts ----

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    Lock lock(guiMutex());
    Dc dc;
    if (!hwnd) {
        dc.screen = true;
        return addDc(std::move(dc));
    }
    if (!guiWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    dc.hwnd = hwnd;
    dc.windowArea = (flags & DCX_WINDOW) != 0;
    dc.overChildren = (flags & DCX_LOCKWINDOWUPDATE) && !(flags & DCX_CLIPCHILDREN);
    if (clip && (flags & DCX_INTERSECTRGN))
        if (const GdiObject* r = objectOf(clip); r && r->kind == Kind::Region) {
            dc.st.hasClip = true;
            dc.st.clip = r->region;
        }
    return addDc(std::move(dc));
}

HDC GetDC(HWND hwnd)
{
    return GetDCEx(hwnd, nullptr, DCX_CACHE);
}

HDC GetWindowDC(HWND hwnd)
{
    return GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE);
}

// Only window and screen contexts end here; a memory context is refused with 0 and has to go
// through DeleteDC.
int ReleaseDC(HWND, HDC hdc)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    if (!dc || dc->memory) return 0;
    gdi().dcs.erase(reinterpret_cast<std::uintptr_t>(hdc));
    return 1;
}

HDC CreateCompatibleDC(HDC)
{
    Lock lock(guiMutex());
    Dc dc;
    dc.memory = true;
    dc.st.bitmap = gdi().defaultBitmap;
    return addDc(std::move(dc));
}

BOOL DeleteDC(HDC hdc)
{
    Lock lock(guiMutex());
    if (!dcOf(hdc)) return 0;
    gdi().dcs.erase(reinterpret_cast<std::uintptr_t>(hdc));
    return 1;
}

// Puts the object in the slot for its kind and returns the previous handle, which the caller
// selects again when done.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    const auto v = reinterpret_cast<std::uintptr_t>(object);
    // System colour values are not in the object table, so they go straight into the brush slot.
    if (dc && v >= 1 && v <= 31) return std::exchange(dc->st.brush, object);
    GdiObject* o = objectOf(object);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    switch (o->kind) {
        case Kind::Pen: return std::exchange(dc->st.pen, object);
        case Kind::Brush: return std::exchange(dc->st.brush, object);
        case Kind::Font: return std::exchange(dc->st.font, object);
        case Kind::Bitmap:
            // A window context draws into its window's surface and takes no bitmap.
            if (!dc->memory) return nullptr;
            return std::exchange(dc->st.bitmap, object);
        case Kind::Region:
            // A region is copied into the clip, not held by handle, so it may be deleted
            // afterwards. The result is a region complexity code in the shape of a handle and must
            // not be selected back.
            dc->st.hasClip = true;
            dc->st.clip = o->region;
            return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(o->region.rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION));
        case Kind::Palette:
            return nullptr;  // through SelectPalette only
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN: return dc->st.pen;
        case OBJ_BRUSH: return dc->st.brush;
        case OBJ_FONT: return dc->st.font;
        case OBJ_BITMAP: return dc->st.bitmap;
        case OBJ_PAL: return dc->st.palette;
        default: return nullptr;
    }
}

// Saves the drawing state, including the selected handles, clip and viewport. The result is the
// new depth, so the first save returns 1.
int SaveDC(HDC hdc)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return 0;
    const int n = static_cast<int>(dc->saved.size());
    // Negative values count back from the latest save, positive ones are SaveDC's results. With
    // three saves, -1 gives index 2 and 1 gives index 0.
    const int index = saved < 0 ? n + saved : saved - 1;
    if (index < 0 || index >= n) return 0;
    dc->st = dc->saved[static_cast<std::size_t>(index)];
    // The restored state and those saved after it are dropped, so the same number cannot be
    // restored twice without saving again.
    dc->saved.resize(static_cast<std::size_t>(index));
    return 1;
}

HWND WindowFromDC(HDC hdc)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    return dc ? dc->hwnd : nullptr;
}

// The values describe the screen whatever context is passed; the handle is not checked.
int GetDeviceCaps(HDC, int index)
{
    switch (index) {
        case LOGPIXELSX: case LOGPIXELSY: return mfc::screenDpi();
        case BITSPIXEL: return mfc::screenBitsPerPixel();
        case PLANES: return 1;
        case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
        case NUMCOLORS: return -1;
        default: return 0;
    }
}

// ---- colours and modes ----

#define MFC_DC_SETTER(Type, Name, field, failValue)          \
    Type Name(HDC hdc, Type value)                            \
    {                                                         \
        Lock lock(guiMutex());                                \
        Dc* dc = dcOf(hdc);                                   \
        if (!dc) return failValue;                            \
        return std::exchange(dc->st.field, value);            \
    }
// These setters return the previous value, so a caller can put it back. The failure value has to
// differ from a real setting: 0 would be black for a colour and a valid alignment for text, hence
// CLR_INVALID and all ones there.
MFC_DC_SETTER(COLORREF, SetTextColor, text, CLR_INVALID)
MFC_DC_SETTER(COLORREF, SetBkColor, bk, CLR_INVALID)
MFC_DC_SETTER(int, SetBkMode, bkMode, 0)
MFC_DC_SETTER(int, SetROP2, rop2, 0)
MFC_DC_SETTER(int, SetStretchBltMode, stretchMode, 0)
MFC_DC_SETTER(UINT, SetTextAlign, textAlign, 0xFFFFFFFF)
MFC_DC_SETTER(COLORREF, SetDCBrushColor, dcBrush, CLR_INVALID)
MFC_DC_SETTER(COLORREF, SetDCPenColor, dcPen, CLR_INVALID)
#undef MFC_DC_SETTER

COLORREF GetTextColor(HDC hdc)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    return dc ? dc->st.text : CLR_INVALID;
}

COLORREF GetBkColor(HDC hdc)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    return dc ? dc->st.bk : CLR_INVALID;
}

int GetBkMode(HDC hdc)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    return dc ? dc->st.bkMode : 0;
}

int GetStretchBltMode(HDC hdc)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    return dc ? dc->st.stretchMode : 0;
}

// One unit is one pixel in these contexts. Asking for MM_TEXT succeeds and reports it as the
// previous mode too; other modes return 0 and change nothing.
int SetMapMode(HDC hdc, int mode)
{
    Lock lock(guiMutex());
    if (!dcOf(hdc) || mode != MM_TEXT) return 0;
    return MM_TEXT;
}

int GetMapMode(HDC hdc)
{
    Lock lock(guiMutex());
    return dcOf(hdc) ? MM_TEXT : 0;
}

// Replaces the origin, while OffsetViewportOrgEx adds to it. The old origin is written before the
// change, and only if the caller passed a place for it.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return 0;
    if (previous) *previous = POINT{dc->st.viewport.x(), dc->st.viewport.y()};
    dc->st.viewport = QPoint(x, y);
    return 1;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    if (!dc || !origin) return 0;
    *origin = POINT{dc->st.viewport.x(), dc->st.viewport.y()};
    return 1;
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return 0;
    if (previous) *previous = POINT{dc->st.viewport.x(), dc->st.viewport.y()};
    // Offsets add up: from (5, 5), moving by (10, -2) gives (15, 3). SaveDC and RestoreDC bracket
    // such moves, since the origin is part of the saved state.
    dc->st.viewport += QPoint(dx, dy);
    return 1;
}

}  // namespace win
