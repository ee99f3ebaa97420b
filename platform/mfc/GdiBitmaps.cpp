// Bitmaps (compatible, from bits, from registered resources) and the raster
// operations between DCs and from DIBs.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/mfc/detail/GdiState.h"

namespace mfc {
namespace detail {
namespace {

// Creates bitmaps as 32-bit images in the shared GDI object table and carries out raster
// operations by translating them into QPainter calls. Bitmap resources live in a process-wide list
// with its own mutex; registration objects add and remove entries, and the loaders copy the pixels
// out before building a bitmap from them. Blits between device contexts meet in blit(), which
// either draws straight from the source image or takes a copy first. The DIB functions wrap the
// caller's buffer with dibView() and then work out orientation and clipping themselves. Drawing on
// a device context goes through draw(), while SetDIBits writes into the bitmap's image directly.
QPainter::CompositionMode modeOf(DWORD rop)
{
    switch (rop) {
        case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
        case SRCAND: return QPainter::RasterOp_SourceAndDestination;
        case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
        case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
        // SRCCOPY lands here, and so does any code not listed above: it is drawn as a plain copy.
        default: return QPainter::CompositionMode_Source;
    }
}

// Fills r by a raster operation that needs no source. False means the code is not one of the five
// handled here; PatBlt turns that into a return value of 0.
bool patBlt(QPainter& p, const Dc& dc, const QRect& r, DWORD rop)
{
    QColor color;
    switch (rop) {
        case PATCOPY:
            // Without a brush colour there is nothing to paint, yet the operation is a known one,
            // so this still counts as success.
            if (!brushColor(dc, dc.st.brush, &color)) return true;
            p.fillRect(r, color);
            return true;
        case PATINVERT:
            if (!brushColor(dc, dc.st.brush, &color)) return true;
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(r, color);
            return true;
        case DSTINVERT:
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            // NotDestination inverts what is already there and ignores the source colour; black
            // merely gives fillRect something to draw with.
            p.fillRect(r, Qt::black);
            return true;
        case BLACKNESS:
            p.fillRect(r, Qt::black);
            return true;
        case WHITENESS:
            p.fillRect(r, Qt::white);
            return true;
        default:
            return false;
    }
}

}  // namespace

}  // namespace detail
}  // namespace mfc

namespace win {

using namespace mfc::detail;
using Lock = std::lock_guard<std::recursive_mutex>;

// The DC is ignored: the bitmap is RGB32 whatever the device. Both sides must lie in 1..32767.
// CreateBitmap relies on this check for its own dimensions.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Lock lock(guiMutex());
    GdiObject o;
    o.kind = Kind::Bitmap;
    o.image = QImage(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill is what makes a fresh bitmap black.
    o.image.fill(Qt::black);
    return addObject(gdi(), std::move(o));
}

// Starts from a black bitmap and overwrites it with the caller's rows, top row first. Null bits,
// or a depth other than 32 or 1, leave it black. The plane count is ignored.
HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits)
{
    HBITMAP h = CreateCompatibleBitmap(nullptr, width, height);
    if (!h || !bits) return h;
    Lock lock(guiMutex());
    GdiObject* o = objectOf(h);
    // 32-bit rows are packed at width * 4 bytes with no padding.
    if (bitsPerPixel == 32) {
        for (int y = 0; y < height; ++y)
            std::memcpy(o->image.scanLine(y), static_cast<const char*>(bits) + y * width * 4,
                        static_cast<std::size_t>(width) * 4);
    } else if (bitsPerPixel == 1) {
        const auto* b = static_cast<const unsigned char*>(bits);
        // Monochrome rows are padded to 16 bits: a width of 10 gives (25 / 16) * 2 = 2 bytes, a
        // width of 17 gives 4. The leftmost pixel is the highest bit, so x = 10 is tested in byte
        // 1 with mask 0x20. A set bit becomes white, a clear one black.
        const int stride = ((width + 15) / 16) * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                o->image.setPixel(x, y, (b[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFF : 0xFF000000);
    }
    return h;
}

namespace {

struct BitmapResource {
    // Unique per registration. The destructor finds its entry by it, since module and id may be
    // registered more than once and positions in the list shift.
    unsigned long serial;
    HINSTANCE module;
    UINT id;           // 0 for a bitmap registered by name
    std::string name;  // upper case; empty for one registered by id
    int width, height;
    // width * height values of 0x00RRGGBB, top row first, or empty when the registration had no
    // usable pixels.
    std::vector<DWORD> pixels;
};

// The mutex guards both the counter and the list. It is not recursive, so code holding it must not
// call another function that takes it.
struct BitmapResources {
    std::mutex mutex;
    unsigned long nextSerial = 1;
    std::vector<BitmapResource> list;  // in the order of registration
};

// Never destroyed: libraries unregister while the process ends.
BitmapResources& bitmapResources()
{
    static auto* resources = new BitmapResources;
    return *resources;
}

}  // namespace

// Copies the pixels, so the caller's array need not outlive the constructor. Registering the same
// module and id again hides the earlier entry until the newer registration is destroyed.
BitmapResourceRegistration::BitmapResourceRegistration(HINSTANCE module, UINT id, int width, int height,
                                                       const DWORD* pixels)
{
    BitmapResources& r = bitmapResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    _serial = r.nextSerial++;
    // Widened before multiplying so that the product is not computed in int. A non-positive side
    // or null pixels give n = 0 and thus an empty vector.
    const std::size_t n = width > 0 && height > 0 && pixels ? static_cast<std::size_t>(width) * height : 0;
    r.list.push_back(BitmapResource{_serial, module, id, {}, width, height, std::vector<DWORD>(pixels, pixels + n)});
}

namespace {
// MAKEINTRESOURCE stores a 16-bit id in the pointer itself, so values up to 0xFFFF are not
// addresses and must not be dereferenced. Null also counts as an id here, which callers have to
// allow for.
bool isIntResource(const char* name) { return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF; }

// Resource names compare without regard to case.
std::string upperName(const char* name)
{
    std::string s = name ? name : "";
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Ids match only entries without a name, and names only entries with one. An id of 0 never matches
// because the pointer is then null; this also keeps entries whose name came out empty, stored with
// id 0, from being found.
bool sameResource(const BitmapResource& b, const char* name)
{
    if (isIntResource(name)) return b.name.empty() && name && b.id == reinterpret_cast<std::uintptr_t>(name);
    return !b.name.empty() && b.name == upperName(name);
}
}  // namespace

// Like the id constructor, but stores the name in upper case to suit sameResource(). If the
// pointer is really an integer id or null, the key is empty and the pixels are dropped.
BitmapResourceRegistration::BitmapResourceRegistration(HINSTANCE module, const char* name, int width, int height,
                                                       const DWORD* pixels)
{
    BitmapResources& r = bitmapResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    _serial = r.nextSerial++;
    const std::size_t n = width > 0 && height > 0 && pixels ? static_cast<std::size_t>(width) * height : 0;
    // A name of no letters registers nothing that a name finds.
    const std::string key = isIntResource(name) ? std::string() : upperName(name);
    r.list.push_back(BitmapResource{_serial, module, 0, key, width, height,
                                    key.empty() ? std::vector<DWORD>() : std::vector<DWORD>(pixels, pixels + n)});
}

// Removes just this object's entry. An older registration of the same resource, if still alive,
// becomes the one that lookups find.
BitmapResourceRegistration::~BitmapResourceRegistration()
{
    BitmapResources& r = bitmapResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.list.erase(std::remove_if(r.list.begin(), r.list.end(),
                                [this](const BitmapResource& b) { return b.serial == _serial; }),
                 r.list.end());
}

namespace {
// The pixels of the bitmap registered under the module and the name (or
// MAKEINTRESOURCE id); empty when there is none.
std::vector<DWORD> bitmapResourcePixels(HINSTANCE instance, const char* name, int* widthOut, int* heightOut)
{
    // Both outputs are written even when nothing is found, as 0.
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    if (name) {
        BitmapResources& r = bitmapResources();
        std::lock_guard<std::mutex> lock(r.mutex);
        // The latest registration holds.
        for (auto it = r.list.rbegin(); it != r.list.rend(); ++it)
            if (it->module == instance && sameResource(*it, name)) {
                // The pixels are copied while the lock is held, because the entry may be
                // unregistered as soon as it is released.
                width = it->width, height = it->height, pixels = it->pixels;
                break;
            }
    }
    *widthOut = width;
    *heightOut = height;
    return pixels;
}
}  // namespace

// The registry lock is already released when CreateBitmap takes the GUI mutex, so the two are not
// nested. An entry registered without pixels is reported as not found, just like a missing one.
HBITMAP LoadBitmap(HINSTANCE instance, const char* name)
{
    int width = 0, height = 0;
    const std::vector<DWORD> pixels = bitmapResourcePixels(instance, name, &width, &height);
    if (pixels.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateBitmap(width, height, 1, 32, pixels.data());
}

// Loads a bitmap by id and swaps colours on a private copy, leaving the registered pixels as they
// were. Null maps give the bitmap unchanged.
HBITMAP CreateMappedBitmap(HINSTANCE instance, std::intptr_t id, UINT, const COLORMAP* maps, int count)
{
    int width = 0, height = 0;
    // A negative id turns into a huge unsigned value here and so fails the range test below.
    const auto key = static_cast<std::uintptr_t>(id);
    std::vector<DWORD> pixels =
        key > 0 && key <= 0xFFFF ? bitmapResourcePixels(instance, MAKEINTRESOURCE(id), &width, &height) : std::vector<DWORD>();
    if (pixels.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    for (DWORD& p : pixels) {
        // Resource pixels are 0x00RRGGBB, colour maps COLORREFs.
        const COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        for (int i = 0; maps && i < count; ++i)
            if (maps[i].from == c) {
                const COLORREF to = maps[i].to;
                p = (static_cast<DWORD>(GetRValue(to)) << 16) | (static_cast<DWORD>(GetGValue(to)) << 8) | GetBValue(to);
                // The first matching entry wins and its result is not mapped again, so a table
                // with A to B and B to A swaps the two colours.
                break;
            }
    }
    return CreateBitmap(width, height, 1, 32, pixels.data());
}

// Ids outside 1..0xFFFF are turned away before the cast, since a larger value would be read as a
// string address by the other overload.
std::vector<HINSTANCE> bitmapResourceModules(UINT id)
{
    return id > 0 && id <= 0xFFFF ? bitmapResourceModules(MAKEINTRESOURCE(id)) : std::vector<HINSTANCE>();
}

// Lists the modules that registered the resource, without duplicates, in order of their first
// matching registration. A null name gives an empty list.
std::vector<HINSTANCE> bitmapResourceModules(const char* name)
{
    BitmapResources& r = bitmapResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<HINSTANCE> modules;
    for (const BitmapResource& b : r.list)
        if (name && sameResource(b, name) && std::find(modules.begin(), modules.end(), b.module) == modules.end())
            modules.push_back(b.module);
    return modules;
}

// ---- raster operations ----

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    // Carries patBlt's verdict out of the callback, because draw() reports its own success
    // separately. The call returns 1 only if drawing worked and the code was recognised.
    bool known = true;
    const bool ok = draw(hdc, [&](QPainter& p, Dc& dc) {
        known = patBlt(p, dc, normalized(x, y, x + width, y + height), rop);
    });
    return ok && known ? 1 : 0;
}

namespace {

// The source pixels of a blit, copied (out of the source's bounds: black).
bool sourcePixels(HDC src, const QRect& logical, QImage* out)
{
    Dc* dc = dcOf(src);
    Target t;
    if (!dc || !targetOf(*dc, &t)) return false;
    *out = t.image->copy(logical.translated(t.origin + dc->st.viewport));
    return true;
}

// Shared body of BitBlt and StretchBlt. Negative extents are allowed; the picture is mirrored on
// an axis only where source and destination signs differ, so two negative widths cancel out.
BOOL blit(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
          int srcHeight, DWORD rop)
{
    // These operations read no source, so they are handed over before src is looked at and work
    // with a null source DC.
    if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(dst, x, y, width, height, rop);
    // An empty rectangle on either side draws nothing and counts as success, even with invalid
    // handles.
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return 1;
    // Held until the drawing is done, since the direct path uses a pointer to the source image
    // inside draw(). The mutex is recursive, so nested locking by the same thread is fine.
    Lock lock(guiMutex());
    // From another image and inside it: drawn straight from the source.
    Dc* srcDc = dcOf(src);
    Dc* dstDc = dcOf(dst);
    Target st, dt;
    // The direct path needs two different images, as a blit within one image could read pixels it
    // has already overwritten. It also needs equal signs on both axes, because it does not mirror.
    if (srcDc && dstDc && targetOf(*srcDc, &st) && targetOf(*dstDc, &dt) && st.image != dt.image &&
        (width < 0) == (srcWidth < 0) && (height < 0) == (srcHeight < 0)) {
        const QRect from = normalized(srcX, srcY, srcX + srcWidth, srcY + srcHeight)
                               .translated(st.origin + srcDc->st.viewport);
        // A rectangle reaching past the source's edge goes through the copy below, where the
        // outside part comes out black.
        if (st.image->rect().contains(from)) {
            const QImage* source = st.image;
            return draw(dst, [&](QPainter& p, Dc& dc) {
                p.setCompositionMode(modeOf(rop));
                // Smoothing when scaling is tied to the destination's HALFTONE stretch mode; other
                // modes leave the hint off.
                p.setRenderHint(QPainter::SmoothPixmapTransform, dc.st.stretchMode == HALFTONE);
                p.drawImage(normalized(x, y, x + width, y + height), *source, from);
            }) ? 1 : 0;
        }
    }
    QImage pixels;
    if (!sourcePixels(src, normalized(srcX, srcY, srcX + srcWidth, srcY + srcHeight), &pixels)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const bool mirrorX = (width < 0) != (srcWidth < 0);
    const bool mirrorY = (height < 0) != (srcHeight < 0);
    if (mirrorX || mirrorY) pixels = pixels.mirrored(mirrorX, mirrorY);
    return draw(dst, [&](QPainter& p, Dc& dc) {
        p.setCompositionMode(modeOf(rop));
        p.setRenderHint(QPainter::SmoothPixmapTransform, dc.st.stretchMode == HALFTONE);
        p.drawImage(normalized(x, y, x + width, y + height), pixels);
    }) ? 1 : 0;
}

// A view of a DIB's rows as they lie in memory (bottom-up DIBs: bottom row
// first); null when the header or the buffer does not hold up.
QImage dibView(const BITMAPINFO* info, const void* bits, UINT usage, std::size_t bitsSize,
               int rows, const std::vector<PALETTEENTRY>* palette = nullptr)
{
    // The QImage constructors used below wrap the caller's memory without copying, so bits must
    // stay valid as long as the view is in use. Palette indices are accepted only for 8-bit DIBs
    // and with a palette supplied.
    if (!info || !bits) return QImage();
    if (usage != DIB_RGB_COLORS && !(usage == DIB_PAL_COLORS && palette && info->bmiHeader.biBitCount == 8))
        return QImage();
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Older, shorter headers, compressed data and empty sizes are refused. A negative height is
    // allowed and means top-down; callers deal with the orientation.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0 || rows <= 0)
        return QImage();
    const std::size_t stride = dibStride(h.biWidth, h.biBitCount);
    // A bitsSize of 0 means the size is unknown and skips this check.
    if (bitsSize && stride * static_cast<std::size_t>(rows) > bitsSize) return QImage();
    const auto* data = static_cast<const uchar*>(bits);
    switch (h.biBitCount) {
        case 8: {
            QImage view(data, h.biWidth, rows, static_cast<qsizetype>(stride), QImage::Format_Indexed8);
            // biClrUsed = 0 stands for the full 256 colours, and larger values are capped at 256.
            const int colours = h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 256)) : 256;
            // The table has 256 entries whatever the DIB declares, with undeclared ones black. Any
            // pixel byte is therefore a valid index, which the lookup loop in SetDIBits depends
            // on.
            QList<QRgb> table(256, qRgb(0, 0, 0));
            if (usage == DIB_PAL_COLORS) {
                // The colour table holds 16-bit indices into the palette.
                WORD indices[256];
                std::memcpy(indices, info->bmiColors, sizeof(indices));
                for (int i = 0; i < colours; ++i) {
                    // An index beyond the palette keeps the black default.
                    if (indices[i] >= palette->size()) continue;
                    const PALETTEENTRY& e = (*palette)[indices[i]];
                    table[i] = qRgb(e.peRed, e.peGreen, e.peBlue);
                }
            } else {
                for (int i = 0; i < colours; ++i)
                    table[i] = qRgb(info->bmiColors[i].rgbRed, info->bmiColors[i].rgbGreen, info->bmiColors[i].rgbBlue);
            }
            view.setColorTable(table);
            return view;
        }
        case 24:
            // 24-bit DIB pixels lie in memory as blue, green, red.
            return QImage(data, h.biWidth, rows, static_cast<qsizetype>(stride), QImage::Format_BGR888);
        case 32:
            return QImage(data, h.biWidth, rows, static_cast<qsizetype>(stride), QImage::Format_RGB32);
        default:
            return QImage();
    }
}

}  // namespace

// Passes the destination size as the source size, so nothing is scaled or mirrored.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    return blit(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop)
{
    return blit(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

// Returns the absolute source height on success, even if clipping used fewer rows, and 0 on
// failure. No palette is passed to dibView(), so DIB_PAL_COLORS yields a null view and 0.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop,
                  std::size_t bitsSize)
{
    if (!info) return 0;
    const int rows = std::abs(static_cast<int>(info->bmiHeader.biHeight));
    const QImage view = dibView(info, bits, usage, bitsSize, rows);
    if (view.isNull() || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return 0;
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    // Source rows count from the bottom of a bottom-up DIB, which is its
    // first row in memory: the memory rectangle is the same either way.
    const QRect src = normalized(srcX, srcY, srcX + srcWidth, srcY + srcHeight).intersected(view.rect());
    if (src.isEmpty()) return 0;
    // A bottom-up view is upside down in memory and needs one flip; opposite signs of the heights
    // ask for another, and the two cancel. Bottom-up with both heights positive flips; bottom-up
    // with a negative destination height does not.
    const bool flipY = bottomUp != ((srcHeight < 0) != (height < 0));
    const bool flipX = (srcWidth < 0) != (width < 0);
    const bool ok = draw(hdc, [&](QPainter& p, Dc& dc) {
        p.setCompositionMode(modeOf(rop));
        p.setRenderHint(QPainter::SmoothPixmapTransform, dc.st.stretchMode == HALFTONE);
        const QRect target = normalized(x, y, x + width, y + height);
        // A flipped axis starts at the far edge and runs backwards. For a target with left 10 and
        // width 4, right() is 13, so the origin moves to 14 and local 0..4 maps to 14..10. The
        // translation must precede the scale, or it would be mirrored as well.
        p.translate(flipX ? target.right() + 1 : target.left(), flipY ? target.bottom() + 1 : target.top());
        p.scale(flipX ? -1 : 1, flipY ? -1 : 1);
        p.drawImage(QRect(0, 0, target.width(), target.height()), view, src);
    });
    return ok ? std::abs(srcHeight) : 0;
}

// Draws a band of a DIB unscaled. The buffer holds scanLines rows, while biHeight describes the
// full picture, so positions are worked out against the full height.
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int srcX, int srcY,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT usage, std::size_t bitsSize)
{
    if (!info || scanLines == 0) return 0;
    const QImage view = dibView(info, bits, usage, bitsSize, static_cast<int>(scanLines));
    if (view.isNull()) return 0;
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    const int fullRows = std::abs(static_cast<int>(info->bmiHeader.biHeight));
    // The buffer holds DIB rows [startScan, startScan + scanLines): in bottom-up
    // order counted from the bottom.
    QImage upright = bottomUp ? view.mirrored(false, true) : view.copy();
    // With 100 rows in all, startScan 20 and scanLines 10, a bottom-up buffer holds rows 20 to 29
    // from the bottom, which starts at row 100 - 30 = 70 from the top.
    const int firstRowFromTop = bottomUp ? fullRows - static_cast<int>(startScan + scanLines)
                                         : static_cast<int>(startScan);
    const int srcTop = bottomUp ? fullRows - (srcY + static_cast<int>(height)) : srcY;
    // The wanted rectangle relative to the band. Continuing the example with srcY 0 and height
    // 100, its top is 0 - 70 = -70; clipping to the band gives top 0, and the difference of 70
    // places the band at y + 70.
    const QRect src(srcX, srcTop - firstRowFromTop, static_cast<int>(width), static_cast<int>(height));
    const bool ok = draw(hdc, [&](QPainter& p, Dc&) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect clipped = src.intersected(upright.rect());
        // A band outside the wanted rectangle draws nothing, but its lines still count in the
        // return value.
        if (clipped.isEmpty()) return;
        p.drawImage(QPoint(x, y) + (clipped.topLeft() - src.topLeft()), upright, clipped);
    });
    return ok ? static_cast<int>(scanLines) : 0;
}

// Stores DIB rows in a bitmap as colours. The DC is consulted only for DIB_PAL_COLORS; otherwise
// hdc plays no part. Returns scanLines on success, including rows that fall outside the bitmap.
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
              const BITMAPINFO* info, UINT usage, std::size_t bitsSize)
{
    if (!info || scanLines == 0) return 0;
    // Taken before the lookups because palette points into a GDI object's own entries and o to the
    // bitmap being written; both are used until the function returns.
    Lock lock(guiMutex());
    // Palette indices resolve through the palette selected into `hdc`, now:
    // the bitmap keeps colours, not indices.
    const std::vector<PALETTEENTRY>* palette = nullptr;
    if (usage == DIB_PAL_COLORS) {
        const Dc* dc = dcOf(hdc);
        const GdiObject* pal = dc ? objectOf(dc->st.palette) : nullptr;
        if (!pal || pal->kind != Kind::Palette) return 0;
        palette = &pal->entries;
    }
    const QImage view = dibView(info, bits, usage, bitsSize, static_cast<int>(scanLines), palette);
    if (view.isNull()) return 0;
    GdiObject* o = objectOf(bitmap);
    if (!o || o->kind != Kind::Bitmap) return 0;
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    const int fullRows = std::abs(static_cast<int>(info->bmiHeader.biHeight));
    const QImage upright = bottomUp ? view.mirrored(false, true) : view;
    // Same reckoning as in SetDIBitsToDevice, against the DIB's full height and not the bitmap's.
    // A negative top is left to QPainter, which clips it; the direct loop would address rows
    // before the image.
    const int top = bottomUp ? fullRows - static_cast<int>(startScan + scanLines) : static_cast<int>(startScan);
    if (upright.format() == QImage::Format_Indexed8 && o->image.format() == QImage::Format_RGB32 && top >= 0) {
        // Indexed rows straight through the colour table (camera frames).
        const QList<QRgb> table = upright.colorTable();
        const int cols = std::min(upright.width(), o->image.width());
        // May be zero or negative when the band starts below the bitmap; the loop then does not
        // run.
        const int rows = std::min(upright.height(), o->image.height() - top);
        for (int r = 0; r < rows; ++r) {
            const uchar* in = upright.constScanLine(r);
            auto* out = reinterpret_cast<QRgb*>(o->image.scanLine(top + r));
            // RGB32 expects the top byte to be 0xFF, so it is forced whatever the table holds.
            for (int c = 0; c < cols; ++c) out[c] = table[in[c]] | 0xFF000000u;
        }
        return static_cast<int>(scanLines);
    }
    // Remaining formats and negative offsets go through QPainter, which converts pixels and clips
    // to the bitmap.
    QPainter p(&o->image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, top), upright);
    return static_cast<int>(scanLines);
}

}  // namespace win
