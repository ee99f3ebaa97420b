// GDI of the GUI layer: device contexts and objects, drawn with QPainter
// (antialiasing off) into a window's pixels or a memory bitmap.
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/mfc/Gui.h"
#include "platform/mfc/MfcQt.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

enum class Kind { Pen, Brush, Font, Bitmap, Region, Palette };

struct GdiObject {
    Kind kind = Kind::Pen;
    bool stock = false;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF color = 0;
    UINT brushStyle = BS_SOLID;
    LOGFONT logFont;
    QFont font;
    bool marlett = false;
    QImage image;
    QRegion region;
    std::vector<PALETTEENTRY> entries;  // palettes
};

struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ palette = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    QPoint viewport;
    QPoint pos;
    bool hasClip = false;
    QRegion clip;  // device coordinates from the DC's origin
    COLORREF dcBrush = RGB(255, 255, 255);
    COLORREF dcPen = RGB(0, 0, 0);
};

struct Dc {
    HWND hwnd = nullptr;
    bool memory = false;
    bool windowArea = false;  // the whole window, non-client area included
    bool paint = false;
    bool screen = false;
    bool overChildren = false;  // DCX_LOCKWINDOWUPDATE: a drag's tracker lands on the children too
    QRegion paintClip;  // client coordinates
    DcState st;
    std::vector<DcState> saved;
};

struct Gdi {
    std::unordered_map<std::uintptr_t, GdiObject> objects;
    std::unordered_map<std::uintptr_t, Dc> dcs;
    std::uintptr_t lastObject = 0x100000;
    std::uintptr_t lastDc = 0x200000;
    HGDIOBJ stock[20] = {};
    HGDIOBJ defaultBitmap = nullptr;
};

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

QFont fontFromLog(const LOGFONT& lf, bool* marlett)
{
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
    int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    if (px == 0) px = 12;
    f.setPixelSize(px);
    if (lf.lfHeight > 0) {
        // A positive height is the cell's: scale the character height to it.
        const int cell = QFontMetrics(f).height();
        if (cell > 0) f.setPixelSize(std::max(1, (lf.lfHeight * lf.lfHeight + cell / 2) / cell));
    }
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(std::max<int>(lf.lfWeight, 100), 900);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

GdiObject fontObject(const LOGFONT& lf)
{
    GdiObject o;
    o.kind = Kind::Font;
    o.logFont = lf;
    o.font = fontFromLog(lf, &o.marlett);
    return o;
}

Gdi& gdi()
{
    static Gdi* g = [] {
        auto* made = new Gdi;
        auto stock = [&](int index, GdiObject o) {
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
        gui.font.setFamily("DejaVu Sans");
        stock(SYSTEM_FONT, gui);
        stock(DEFAULT_GUI_FONT, gui);
        stock(DC_BRUSH, brush(BS_SOLID, RGB(255, 255, 255)));
        stock(DC_PEN, pen(PS_SOLID, 1, 0));
        GdiObject bitmap;
        bitmap.kind = Kind::Bitmap;
        bitmap.stock = true;
        bitmap.image = QImage(1, 1, QImage::Format_RGB32);
        bitmap.image.fill(Qt::black);
        made->defaultBitmap = addObject(*made, std::move(bitmap));
        return made;
    }();
    return *g;
}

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
    if (v >= 1 && v <= 31) {
        *out = qtColor(GetSysColor(static_cast<int>(v - 1)));
        return true;
    }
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

const GdiObject* fontOf(const Dc& dc)
{
    const GdiObject* o = objectOf(dc.st.font);
    return o && o->kind == Kind::Font ? o : objectOf(gdi().stock[SYSTEM_FONT]);
}

struct Target {
    QImage* image = nullptr;
    QPoint origin;  // of the DC in the image
    QRegion clip;   // image coordinates
    HWND hwnd = nullptr;
};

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
            t->clip = QRegion(QRect(QPoint(0, 0), w->rect.size()));
        } else {
            t->origin = w->client.topLeft();
            t->clip = QRegion(w->client);
            if (dc.paint) t->clip &= dc.paintClip.translated(t->origin);
        }
    }
    if (dc.st.hasClip) t->clip &= dc.st.clip.translated(t->origin);
    return true;
}

// The same drawing on every visible descendant of `hwnd` whose window
// stands at `at` in the DC's image, so it shows over the children.
template <class F>
void drawOverChildren(HWND hwnd, QPoint at, const Target& t, const Dc& before, F& f)
{
    const GuiWindow* w = guiWindow(hwnd);
    if (!w) return;
    for (HWND c : w->children) {
        GuiWindow* child = guiWindow(c);
        if (!child || child->surface.isNull() || !child->widget || child->widget->isHidden()) continue;
        const QPoint childAt = at + w->client.topLeft() + child->rect.topLeft();
        const QRegion clip = t.clip.translated(-childAt) & QRegion(QRect(QPoint(0, 0), child->rect.size()));
        if (clip.isEmpty()) continue;
        {
            Dc copy = before;
            QPainter p(&child->surface);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setClipRegion(clip);
            p.translate(t.origin - childAt + before.st.viewport);
            f(p, copy);
        }
        surfaceChanged(c);
        drawOverChildren(c, childAt, t, before, f);
    }
}

// Runs f with a painter on the DC's pixels in logical coordinates; false,
// drawing nothing, for a DC that is not one or has nothing to draw on.
template <class F>
bool draw(HDC hdc, F f)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (dc->screen) return true;
    Target t;
    if (!targetOf(*dc, &t)) return false;
    const Dc before = dc->overChildren ? *dc : Dc();
    {
        QPainter p(t.image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setClipRegion(t.clip);
        p.translate(t.origin + dc->st.viewport);
        f(p, *dc);
    }
    if (t.hwnd) surfaceChanged(t.hwnd);
    if (dc->overChildren && t.hwnd) drawOverChildren(t.hwnd, QPoint(), t, before, f);
    return true;
}

QRect normalized(int left, int top, int right, int bottom)
{
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

// The pixels of a line from a to b without b (Bresenham).
std::vector<QPoint> linePixels(QPoint a, QPoint b)
{
    std::vector<QPoint> pts;
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    while (x != b.x() || y != b.y()) {
        pts.emplace_back(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return pts;
}

void strokeLine(QPainter& p, const Dc& dc, QPoint a, QPoint b)
{
    QColor color;
    int width;
    if (!penOf(dc, &color, &width)) return;
    if (width <= 1) {
        const std::vector<QPoint> pts = linePixels(a, b);
        p.setPen(QPen(color, 1));
        if (!pts.empty()) p.drawPoints(pts.data(), static_cast<int>(pts.size()));
        return;
    }
    // A wide line: each pixel of the thin one widened across the line's
    // main direction (width pixels centred on it), flat at both ends.
    const bool mostlyHorizontal = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    const int before = (width - 1) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QPoint& pt : linePixels(a, b)) {
        if (mostlyHorizontal)
            p.drawRect(QRect(pt.x(), pt.y() - before, 1, width));
        else
            p.drawRect(QRect(pt.x() - before, pt.y(), width, 1));
    }
    p.setBrush(Qt::NoBrush);
}

QPainter::CompositionMode modeOf(DWORD rop)
{
    switch (rop) {
        case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
        case SRCAND: return QPainter::RasterOp_SourceAndDestination;
        case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
        case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
        default: return QPainter::CompositionMode_Source;
    }
}

bool patBlt(QPainter& p, const Dc& dc, const QRect& r, DWORD rop)
{
    QColor color;
    switch (rop) {
        case PATCOPY:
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

// ---- text ----

struct TextMetricsOf {
    QFont font;
    bool marlett = false;
};

TextMetricsOf fontFor(const Dc& dc)
{
    const GdiObject* f = fontOf(dc);
    return TextMetricsOf{f->font, f->marlett};
}

QSize extentOf(const TextMetricsOf& f, const QString& s)
{
    const QFontMetrics fm(f.font);
    if (f.marlett) return QSize(fm.height() * static_cast<int>(s.size()), fm.height());
    return QSize(fm.horizontalAdvance(s), fm.height());
}

// One line with its cell's top-left at (x, y).
void drawLine(QPainter& p, const Dc& dc, const TextMetricsOf& f, int x, int y, const QString& s)
{
    const QFontMetrics fm(f.font);
    const QSize size = extentOf(f, s);
    if (dc.st.bkMode == OPAQUE) p.fillRect(QRect(QPoint(x, y), size), qtColor(dc.st.bk));
    p.setPen(qtColor(dc.st.text));
    if (f.marlett) {
        const int h = fm.height();
        const int w = std::max(1, h / 8);
        p.setPen(QPen(qtColor(dc.st.text), w));
        for (int i = 0; i < s.size(); ++i) {
            if (s[i] != QLatin1Char('r')) continue;
            const int x0 = x + i * h;
            const int m = h / 4;
            p.drawLine(x0 + m, y + m, x0 + h - 1 - m, y + h - 1 - m);
            p.drawLine(x0 + h - 1 - m, y + m, x0 + m, y + h - 1 - m);
        }
        return;
    }
    p.setFont(f.font);
    p.drawText(QPoint(x, y + fm.ascent()), s);
}

QString stripPrefix(const QString& s)
{
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
            ++i;
        }
        out += s[i];
    }
    return out;
}

QString elide(const TextMetricsOf& f, const QString& s, int width)
{
    if (extentOf(f, s).width() <= width) return s;
    QString base = s;
    while (!base.isEmpty() && extentOf(f, base + "...").width() > width) base.chop(1);
    return base + "...";
}

std::vector<QString> splitLines(const TextMetricsOf& f, const QString& text, UINT format,
                                int width)
{
    std::vector<QString> lines;
    if (format & DT_SINGLELINE) {
        QString one = text;
        one.remove(QLatin1Char('\r'));
        one.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines.push_back(one);
        return lines;
    }
    QString cleaned = text;
    cleaned.remove(QLatin1Char('\r'));
    for (const QString& para : cleaned.split(QLatin1Char('\n'))) {
        if (!(format & DT_WORDBREAK)) {
            lines.push_back(para);
            continue;
        }
        QString current;
        for (const QString& word : para.split(QLatin1Char(' '))) {
            const QString tried = current.isEmpty() ? word : current + " " + word;
            if (!current.isEmpty() && extentOf(f, tried).width() > width) {
                lines.push_back(current);
                current = word;
            } else {
                current = tried;
            }
        }
        lines.push_back(current);
    }
    return lines;
}

}  // namespace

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

QString fromAnsi(const char* text, int length)
{
    if (!text) return QString();
    const std::string s = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    const std::wstring wide = codePageToWide(s, CodePage::Western1252);
    return QString::fromWCharArray(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string toAnsi(const QString& text)
{
    return wideToCodePage(text.toStdWString(), CodePage::Western1252);
}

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

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb) return nullptr;
    Lock lock(guiMutex());
    return addObject(gdi(), brush(lb->lbStyle == BS_NULL ? BS_NULL : BS_SOLID, lb->lbColor));
}

BOOL DeleteObject(HGDIOBJ object)
{
    Lock lock(guiMutex());
    GdiObject* o = objectOf(object);
    if (!o) return 0;
    if (o->stock) return 1;
    gdi().objects.erase(reinterpret_cast<std::uintptr_t>(object));
    return 1;
}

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
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    if (!dc || !tm) return 0;
    const GdiObject* f = fontOf(*dc);
    const QFontMetrics fm(f->font);
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmInternalLeading = std::max(0, fm.height() - f->font.pixelSize());
    tm->tmExternalLeading = fm.leading();
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = f->logFont.lfWeight ? f->logFont.lfWeight : FW_NORMAL;
    tm->tmItalic = f->logFont.lfItalic;
    tm->tmUnderlined = f->logFont.lfUnderline;
    tm->tmStruckOut = f->logFont.lfStrikeOut;
    tm->tmPitchAndFamily = f->logFont.lfPitchAndFamily;
    tm->tmCharSet = f->logFont.lfCharSet;
    return 1;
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
    o.image.fill(Qt::black);
    return addObject(gdi(), std::move(o));
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits)
{
    HBITMAP h = CreateCompatibleBitmap(nullptr, width, height);
    if (!h || !bits) return h;
    Lock lock(guiMutex());
    GdiObject* o = objectOf(h);
    if (bitsPerPixel == 32) {
        for (int y = 0; y < height; ++y)
            std::memcpy(o->image.scanLine(y), static_cast<const char*>(bits) + y * width * 4,
                        static_cast<std::size_t>(width) * 4);
    } else if (bitsPerPixel == 1) {
        const auto* b = static_cast<const unsigned char*>(bits);
        const int stride = ((width + 15) / 16) * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                o->image.setPixel(x, y, (b[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFF : 0xFF000000);
    }
    return h;
}

namespace {

struct BitmapResource {
    unsigned long serial;
    HINSTANCE module;
    UINT id;
    int width, height;
    std::vector<DWORD> pixels;
};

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

BitmapResourceRegistration::BitmapResourceRegistration(HINSTANCE module, UINT id, int width, int height,
                                                       const DWORD* pixels)
{
    BitmapResources& r = bitmapResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    _serial = r.nextSerial++;
    const std::size_t n = width > 0 && height > 0 && pixels ? static_cast<std::size_t>(width) * height : 0;
    r.list.push_back(BitmapResource{_serial, module, id, width, height, std::vector<DWORD>(pixels, pixels + n)});
}

BitmapResourceRegistration::~BitmapResourceRegistration()
{
    BitmapResources& r = bitmapResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.list.erase(std::remove_if(r.list.begin(), r.list.end(),
                                [this](const BitmapResource& b) { return b.serial == _serial; }),
                 r.list.end());
}

namespace {
// The pixels of the bitmap registered under the module and the id; empty when there is none.
std::vector<DWORD> bitmapResourcePixels(HINSTANCE instance, std::uintptr_t id, int* widthOut, int* heightOut)
{
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    if (id > 0 && id <= 0xFFFF) {
        BitmapResources& r = bitmapResources();
        std::lock_guard<std::mutex> lock(r.mutex);
        // The latest registration holds.
        for (auto it = r.list.rbegin(); it != r.list.rend(); ++it)
            if (it->module == instance && it->id == id) {
                width = it->width, height = it->height, pixels = it->pixels;
                break;
            }
    }
    *widthOut = width;
    *heightOut = height;
    return pixels;
}
}  // namespace

HBITMAP LoadBitmap(HINSTANCE instance, const char* name)
{
    int width = 0, height = 0;
    const std::vector<DWORD> pixels = bitmapResourcePixels(instance, reinterpret_cast<std::uintptr_t>(name), &width, &height);
    if (pixels.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateBitmap(width, height, 1, 32, pixels.data());
}

HBITMAP CreateMappedBitmap(HINSTANCE instance, std::intptr_t id, UINT, const COLORMAP* maps, int count)
{
    int width = 0, height = 0;
    std::vector<DWORD> pixels = bitmapResourcePixels(instance, static_cast<std::uintptr_t>(id), &width, &height);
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
                break;
            }
    }
    return CreateBitmap(width, height, 1, 32, pixels.data());
}

std::vector<HINSTANCE> bitmapResourceModules(UINT id)
{
    BitmapResources& r = bitmapResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<HINSTANCE> modules;
    for (const BitmapResource& b : r.list)
        if (b.id == id && std::find(modules.begin(), modules.end(), b.module) == modules.end())
            modules.push_back(b.module);
    return modules;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    const auto v = reinterpret_cast<std::uintptr_t>(object);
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
            if (!dc->memory) return nullptr;
            return std::exchange(dc->st.bitmap, object);
        case Kind::Region:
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
    const int index = saved < 0 ? n + saved : saved - 1;
    if (index < 0 || index >= n) return 0;
    dc->st = dc->saved[static_cast<std::size_t>(index)];
    dc->saved.resize(static_cast<std::size_t>(index));
    return 1;
}

HWND WindowFromDC(HDC hdc)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    return dc ? dc->hwnd : nullptr;
}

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
    dc->st.viewport += QPoint(dx, dy);
    return 1;
}

// ---- text ----

BOOL GetTextExtentPoint32(HDC hdc, const char* text, int length, SIZE* size)
{
    Lock lock(guiMutex());
    const Dc* dc = dcOf(hdc);
    if (!dc || !size || length < 0 || (!text && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const QSize s = extentOf(fontFor(*dc), fromAnsi(text, length));
    size->cx = length == 0 ? 0 : s.width();
    size->cy = s.height();
    return 1;
}

BOOL GetTextExtentPoint(HDC hdc, const char* text, int length, SIZE* size)
{
    return GetTextExtentPoint32(hdc, text, length, size);
}

BOOL TextOut(HDC hdc, int x, int y, const char* text, int length)
{
    if (length < 0 || (!text && length > 0)) return 0;
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        const TextMetricsOf f = fontFor(dc);
        const QString s = fromAnsi(text, length);
        const QSize size = extentOf(f, s);
        const QFontMetrics fm(f.font);
        int left = x, top = y;
        if ((dc.st.textAlign & TA_CENTER) == TA_CENTER) left -= size.width() / 2;
        else if (dc.st.textAlign & TA_RIGHT) left -= size.width();
        if ((dc.st.textAlign & TA_BASELINE) == TA_BASELINE) top -= fm.ascent();
        else if (dc.st.textAlign & TA_BOTTOM) top -= size.height();
        drawLine(p, dc, f, left, top, s);
    }) ? 1 : 0;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text,
                UINT length, const int*)
{
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        if (rect) {
            const QRect r = normalized(rect->left, rect->top, rect->right, rect->bottom);
            if (options & ETO_OPAQUE) p.fillRect(r, qtColor(dc.st.bk));
            if (options & ETO_CLIPPED) p.setClipRect(r, Qt::IntersectClip);
        }
        if (text && length > 0) {
            const TextMetricsOf f = fontFor(dc);
            drawLine(p, dc, f, x, y, fromAnsi(text, static_cast<int>(length)));
        }
    }) ? 1 : 0;
}

int DrawText(HDC hdc, const char* text, int length, RECT* rect, UINT format)
{
    if (!rect) return 0;
    if (!text) length = 0;
    const QString all = text ? fromAnsi(text, length) : QString();
    int height = 0;
    const bool ok = [&] {
        if (format & DT_CALCRECT) {
            Lock lock(guiMutex());
            const Dc* dc = dcOf(hdc);
            if (!dc) return false;
            const TextMetricsOf f = fontFor(*dc);
            const QString s = (format & DT_NOPREFIX) ? all : stripPrefix(all);
            const auto lines = splitLines(f, s, format, rect->right - rect->left);
            int width = 0;
            for (const QString& l : lines) width = std::max(width, extentOf(f, l).width());
            height = static_cast<int>(lines.size()) * QFontMetrics(f.font).height();
            if (s.isEmpty()) width = 0;
            rect->right = rect->left + width;
            rect->bottom = rect->top + height;
            return true;
        }
        return draw(hdc, [&](QPainter& p, Dc& dc) {
            const TextMetricsOf f = fontFor(dc);
            const QRect box = normalized(rect->left, rect->top, rect->right, rect->bottom);
            if (!(format & DT_NOCLIP)) p.setClipRect(box, Qt::IntersectClip);
            const QString s = (format & DT_NOPREFIX) ? all : stripPrefix(all);
            auto lines = splitLines(f, s, format, box.width());
            const int lineHeight = QFontMetrics(f.font).height();
            int y = rect->top;
            if (format & DT_SINGLELINE) {
                if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
                else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
            }
            for (QString& line : lines) {
                if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
                    line = elide(f, line, rect->right - rect->left);
                const int w = extentOf(f, line).width();
                int x = rect->left;
                if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
                else if (format & DT_RIGHT) x = rect->right - w;
                if (!line.isEmpty()) drawLine(p, dc, f, x, y, line);
                y += lineHeight;
            }
            height = y - rect->top;
        });
    }();
    return ok ? height : 0;
}

// ---- shapes ----

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return 0;
    if (previous) *previous = POINT{dc->st.pos.x(), dc->st.pos.y()};
    dc->st.pos = QPoint(x, y);
    return 1;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        strokeLine(p, dc, dc.st.pos, QPoint(x, y));
        dc.st.pos = QPoint(x, y);
    }) ? 1 : 0;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2) return 0;
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        for (int i = 1; i < count; ++i)
            strokeLine(p, dc, QPoint(points[i - 1].x, points[i - 1].y), QPoint(points[i].x, points[i].y));
    }) ? 1 : 0;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2) return 0;
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        QPolygon poly;
        for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
        QColor fill;
        if (brushColor(dc, dc.st.brush, &fill)) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPolygon(poly, Qt::OddEvenFill);
        }
        for (int i = 0; i < count; ++i)
            strokeLine(p, dc, poly[i], poly[(i + 1) % count]);
    }) ? 1 : 0;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        const QRect r = normalized(left, top, right, bottom);
        QColor fill, line;
        int width = 1;
        const bool hasFill = brushColor(dc, dc.st.brush, &fill);
        if (!penOf(dc, &line, &width)) {
            // Without a pen the filled area is a pixel smaller.
            if (hasFill) p.fillRect(r.adjusted(0, 0, -1, -1), fill);
            return;
        }
        if (hasFill) p.fillRect(r.adjusted(width, width, -width, -width), fill);
        // The outline: bands of the pen's width inside the rectangle.
        p.fillRect(QRect(r.left(), r.top(), r.width(), width), line);
        p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), line);
        p.fillRect(QRect(r.left(), r.top(), width, r.height()), line);
        p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), line);
    }) ? 1 : 0;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        const QRect r = normalized(left, top, right, bottom);
        QColor fill, line;
        int width = 1;
        p.setBrush(brushColor(dc, dc.st.brush, &fill) ? QBrush(fill) : QBrush(Qt::NoBrush));
        if (penOf(dc, &line, &width)) p.setPen(QPen(line, width));
        else p.setPen(Qt::NoPen);
        p.drawEllipse(r.adjusted(0, 0, -1, -1));
    }) ? 1 : 0;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        const QRect r = normalized(left, top, right, bottom);
        QColor fill, line;
        int w = 1;
        p.setBrush(brushColor(dc, dc.st.brush, &fill) ? QBrush(fill) : QBrush(Qt::NoBrush));
        if (penOf(dc, &line, &w)) p.setPen(QPen(line, w));
        else p.setPen(Qt::NoPen);
        p.drawRoundedRect(r.adjusted(0, 0, -1, -1), width / 2.0, height / 2.0);
    }) ? 1 : 0;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        QColor c;
        if (brushColor(dc, brush, &c)) p.fillRect(normalized(rect->left, rect->top, rect->right, rect->bottom), c);
    }) ? 1 : 0;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        QColor c;
        if (!brushColor(dc, brush, &c)) return;
        const QRect r = normalized(rect->left, rect->top, rect->right, rect->bottom);
        if (r.isEmpty()) return;
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    }) ? 1 : 0;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc&) {
        const QRect r = normalized(rect->left, rect->top, rect->right, rect->bottom);
        if (r.isEmpty()) return;
        // Every other pixel of the border inverted: drawing it twice removes it.
        std::vector<QPoint> pts;
        for (int x = r.left(); x <= r.right(); ++x) {
            if ((x + r.top()) % 2 == 0) pts.emplace_back(x, r.top());
            if (r.bottom() != r.top() && (x + r.bottom()) % 2 == 0) pts.emplace_back(x, r.bottom());
        }
        for (int y = r.top() + 1; y < r.bottom(); ++y) {
            if ((r.left() + y) % 2 == 0) pts.emplace_back(r.left(), y);
            if (r.right() != r.left() && (r.right() + y) % 2 == 0) pts.emplace_back(r.right(), y);
        }
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.setPen(QPen(Qt::black, 1));
        if (!pts.empty()) p.drawPoints(pts.data(), static_cast<int>(pts.size()));
    }) ? 1 : 0;
}

BOOL InvertRect(HDC hdc, const RECT* rect)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc&) {
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(normalized(rect->left, rect->top, rect->right, rect->bottom), Qt::black);
    }) ? 1 : 0;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    const bool ok = draw(hdc, [&](QPainter& p, Dc&) { p.fillRect(QRect(x, y, 1, 1), qtColor(color)); });
    return ok ? color : CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    Target t;
    if (!dc || !targetOf(*dc, &t)) return CLR_INVALID;
    const QPoint at = t.origin + dc->st.viewport + QPoint(x, y);
    if (!t.clip.contains(at)) return CLR_INVALID;
    const QRgb c = t.image->pixel(at);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc&) {
        QRect r = normalized(rect->left, rect->top, rect->right, rect->bottom);
        auto band = [&](UINT raised, UINT sunken, int light, int dark) {
            if (!(edge & (raised | sunken))) return;
            const QColor tl = qtColor(GetSysColor((edge & raised) ? light : dark));
            const QColor br = qtColor(GetSysColor((edge & raised) ? dark : light));
            if (flags & BF_TOP) p.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
            if (flags & BF_LEFT) p.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
            if (flags & BF_BOTTOM) p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
            if (flags & BF_RIGHT) p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
            r.adjust(1, 1, -1, -1);
        };
        band(BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        band(BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW);
    }) ? 1 : 0;
}

// ---- raster operations ----

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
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

BOOL blit(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
          int srcHeight, DWORD rop)
{
    if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(dst, x, y, width, height, rop);
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return 1;
    Lock lock(guiMutex());
    // From another image and inside it: drawn straight from the source.
    Dc* srcDc = dcOf(src);
    Dc* dstDc = dcOf(dst);
    Target st, dt;
    if (srcDc && dstDc && targetOf(*srcDc, &st) && targetOf(*dstDc, &dt) && st.image != dt.image &&
        (width < 0) == (srcWidth < 0) && (height < 0) == (srcHeight < 0)) {
        const QRect from = normalized(srcX, srcY, srcX + srcWidth, srcY + srcHeight)
                               .translated(st.origin + srcDc->st.viewport);
        if (st.image->rect().contains(from)) {
            const QImage* source = st.image;
            return draw(dst, [&](QPainter& p, Dc& dc) {
                p.setCompositionMode(modeOf(rop));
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
    if (!info || !bits) return QImage();
    if (usage != DIB_RGB_COLORS && !(usage == DIB_PAL_COLORS && palette && info->bmiHeader.biBitCount == 8))
        return QImage();
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0 || rows <= 0)
        return QImage();
    const std::size_t stride = dibStride(h.biWidth, h.biBitCount);
    if (bitsSize && stride * static_cast<std::size_t>(rows) > bitsSize) return QImage();
    const auto* data = static_cast<const uchar*>(bits);
    switch (h.biBitCount) {
        case 8: {
            QImage view(data, h.biWidth, rows, static_cast<qsizetype>(stride), QImage::Format_Indexed8);
            const int colours = h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 256)) : 256;
            QList<QRgb> table(256, qRgb(0, 0, 0));
            if (usage == DIB_PAL_COLORS) {
                // The colour table holds 16-bit indices into the palette.
                WORD indices[256];
                std::memcpy(indices, info->bmiColors, sizeof(indices));
                for (int i = 0; i < colours; ++i) {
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
            return QImage(data, h.biWidth, rows, static_cast<qsizetype>(stride), QImage::Format_BGR888);
        case 32:
            return QImage(data, h.biWidth, rows, static_cast<qsizetype>(stride), QImage::Format_RGB32);
        default:
            return QImage();
    }
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    return blit(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop)
{
    return blit(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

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
    const bool flipY = bottomUp != ((srcHeight < 0) != (height < 0));
    const bool flipX = (srcWidth < 0) != (width < 0);
    const bool ok = draw(hdc, [&](QPainter& p, Dc& dc) {
        p.setCompositionMode(modeOf(rop));
        p.setRenderHint(QPainter::SmoothPixmapTransform, dc.st.stretchMode == HALFTONE);
        const QRect target = normalized(x, y, x + width, y + height);
        p.translate(flipX ? target.right() + 1 : target.left(), flipY ? target.bottom() + 1 : target.top());
        p.scale(flipX ? -1 : 1, flipY ? -1 : 1);
        p.drawImage(QRect(0, 0, target.width(), target.height()), view, src);
    });
    return ok ? std::abs(srcHeight) : 0;
}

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
    const int firstRowFromTop = bottomUp ? fullRows - static_cast<int>(startScan + scanLines)
                                         : static_cast<int>(startScan);
    const int srcTop = bottomUp ? fullRows - (srcY + static_cast<int>(height)) : srcY;
    const QRect src(srcX, srcTop - firstRowFromTop, static_cast<int>(width), static_cast<int>(height));
    const bool ok = draw(hdc, [&](QPainter& p, Dc&) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect clipped = src.intersected(upright.rect());
        if (clipped.isEmpty()) return;
        p.drawImage(QPoint(x, y) + (clipped.topLeft() - src.topLeft()), upright, clipped);
    });
    return ok ? static_cast<int>(scanLines) : 0;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
              const BITMAPINFO* info, UINT usage, std::size_t bitsSize)
{
    if (!info || scanLines == 0) return 0;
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
    const int top = bottomUp ? fullRows - static_cast<int>(startScan + scanLines) : static_cast<int>(startScan);
    if (upright.format() == QImage::Format_Indexed8 && o->image.format() == QImage::Format_RGB32 && top >= 0) {
        // Indexed rows straight through the colour table (camera frames).
        const QList<QRgb> table = upright.colorTable();
        const int cols = std::min(upright.width(), o->image.width());
        const int rows = std::min(upright.height(), o->image.height() - top);
        for (int r = 0; r < rows; ++r) {
            const uchar* in = upright.constScanLine(r);
            auto* out = reinterpret_cast<QRgb*>(o->image.scanLine(top + r));
            for (int c = 0; c < cols; ++c) out[c] = table[in[c]] | 0xFF000000u;
        }
        return static_cast<int>(scanLines);
    }
    QPainter p(&o->image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, top), upright);
    return static_cast<int>(scanLines);
}

// ---- palettes ----

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
        palette->palNumEntries > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Lock lock(guiMutex());
    GdiObject o;
    o.kind = Kind::Palette;
    o.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return addObject(gdi(), std::move(o));
}

BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    Lock lock(guiMutex());
    GdiObject* o = objectOf(palette);
    if (!o || o->kind != Kind::Palette || !entries) return 0;
    // Only PC_RESERVED entries change, as on a palette device.
    for (UINT i = 0; i < count && start + i < o->entries.size(); ++i) {
        PALETTEENTRY& e = o->entries[start + i];
        if (e.peFlags & PC_RESERVED) e = entries[i];
    }
    return 1;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    Lock lock(guiMutex());
    const GdiObject* o = objectOf(palette);
    if (!o || o->kind != Kind::Palette) return 0;
    if (!entries) return static_cast<UINT>(o->entries.size());
    UINT n = 0;
    for (; n < count && start + n < o->entries.size(); ++n) entries[n] = o->entries[start + n];
    return n;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    const GdiObject* o = objectOf(palette);
    if (!dc || (palette && (!o || o->kind != Kind::Palette))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::exchange(dc->st.palette, palette);
}

UINT RealizePalette(HDC hdc)
{
    Lock lock(guiMutex());
    return dcOf(hdc) ? 0 : GDI_ERROR;
}

// ---- regions and clipping ----

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    Lock lock(guiMutex());
    GdiObject o;
    o.kind = Kind::Region;
    o.region = QRegion(normalized(left, top, right, bottom));
    return addObject(gdi(), std::move(o));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

namespace {

int regionType(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    Lock lock(guiMutex());
    GdiObject* d = objectOf(dst);
    const GdiObject* ra = objectOf(a);
    const GdiObject* rb = mode == RGN_COPY ? ra : objectOf(b);
    if (!d || !ra || !rb || d->kind != Kind::Region || ra->kind != Kind::Region ||
        rb->kind != Kind::Region)
        return ERROR;
    switch (mode) {
        case RGN_AND: d->region = ra->region & rb->region; break;
        case RGN_OR: d->region = ra->region | rb->region; break;
        case RGN_XOR: d->region = ra->region ^ rb->region; break;
        case RGN_DIFF: d->region = ra->region - rb->region; break;
        case RGN_COPY: d->region = ra->region; break;
        default: return ERROR;
    }
    return regionType(d->region);
}

int GetRgnBox(HRGN region, RECT* rect)
{
    Lock lock(guiMutex());
    const GdiObject* r = objectOf(region);
    if (!r || r->kind != Kind::Region || !rect) return ERROR;
    const QRect b = r->region.boundingRect();
    *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return regionType(r->region);
}

int SelectClipRgn(HDC hdc, HRGN region)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return ERROR;
    if (!region) {
        dc->st.hasClip = false;
        dc->st.clip = QRegion();
        return SIMPLEREGION;
    }
    const GdiObject* r = objectOf(region);
    if (!r || r->kind != Kind::Region) return ERROR;
    dc->st.hasClip = true;
    dc->st.clip = r->region;
    return regionType(r->region);
}

namespace {

// The DC's clip in device coordinates from its origin, its drawable area included.
QRegion effectiveClip(Dc& dc)
{
    Target t;
    if (!targetOf(dc, &t)) return QRegion();
    return t.clip.translated(-t.origin);
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return ERROR;
    const QRegion current = effectiveClip(*dc);
    dc->st.clip = current & QRegion(normalized(left, top, right, bottom).translated(dc->st.viewport));
    dc->st.hasClip = true;
    return regionType(dc->st.clip);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return ERROR;
    const QRegion current = effectiveClip(*dc);
    dc->st.clip = current - QRegion(normalized(left, top, right, bottom).translated(dc->st.viewport));
    dc->st.hasClip = true;
    return regionType(dc->st.clip);
}

int GetClipBox(HDC hdc, RECT* rect)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc || !rect) return ERROR;
    const QRegion clip = effectiveClip(*dc);
    const QRect b = clip.boundingRect().translated(-dc->st.viewport);
    *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return regionType(clip);
}

}  // namespace win

namespace mfc {

bool glyphOutline(win::HDC dc, unsigned char code, GlyphOutline* outline)
{
    const win::HGDIOBJ handle = win::GetCurrentObject(dc, win::OBJ_FONT);
    if (!handle || !outline) return false;
    // Outlines are taken at a large size, then scaled to the em square.
    constexpr int kEm = 2048;
    QFont font = detail::qtFont(handle);
    font.setPixelSize(kEm);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    const char c = static_cast<char>(code);
    const QString text = detail::fromAnsi(&c, 1);
    QPainterPath path;
    if (code) path.addText(0, 0, font, text);
    const QTransform toEm = QTransform::fromScale(1.0 / kEm, -1.0 / kEm);
    *outline = GlyphOutline();
    outline->oddEvenFill = path.fillRule() == Qt::OddEvenFill;
    for (const QPolygonF& polygon : path.toSubpathPolygons(toEm)) {
        std::vector<std::pair<double, double>> contour;
        for (const QPointF& p : polygon) contour.emplace_back(p.x(), p.y());
        // Qt closes a subpath by repeating its first point.
        if (contour.size() > 1 && contour.front() == contour.back()) contour.pop_back();
        if (contour.size() >= 3) outline->contours.push_back(std::move(contour));
    }
    outline->advance = code ? QFontMetricsF(font).horizontalAdvance(text) / kEm : 0;
    const QRectF box = toEm.mapRect(path.boundingRect());
    outline->left = box.left(), outline->bottom = box.top();
    outline->width = box.width(), outline->height = box.height();
    return true;
}

}  // namespace mfc
