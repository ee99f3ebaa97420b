// Text on a DC: metrics, extents, TextOut and DrawText, glyph outlines.
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <map>

#include "platform/mfc/detail/GdiState.h"
#include "platform/mfc/Gui.h"

namespace mfc {
namespace detail {
namespace {

// A copy of what measuring and drawing need from the DC's font. Fonts marked marlett take a
// separate path, where each character is a square cell and no glyph of the font is used.
struct TextMetricsOf {
    QFont font;
    bool marlett = false;
};

TextMetricsOf fontFor(const Dc& dc)
{
    const GdiObject* f = fontOf(dc);
    return TextMetricsOf{f->font, f->marlett};
}

// A fixed-pitch font neither kerns nor joins Latin-1 characters, so the
// advance of a run of them is the sum of their own advances; shaping each run
// again is what made measuring long texts slow. Per font: the height and the
// advance of each Latin-1 character (-1 until asked; 0 for characters that
// take the shaped path: controls, and everything when the pitch varies).
struct FixedPitchAdvances {
    bool fixed = false;
    int height = 0;
    std::array<qreal, 256> advance;
};

// The cache has no lock of its own; GetTextExtentPoint32 and the DT_CALCRECT path of DrawText
// reach it with guiMutex held.
const FixedPitchAdvances& fixedPitchAdvances(const QFont& font)
{
    static std::map<QFont, FixedPitchAdvances> cache;
    auto it = cache.find(font);
    if (it != cache.end()) return it->second;
    // Clearing invalidates references handed out earlier, so a returned reference must not be kept
    // across a call for another font.
    if (cache.size() > 64) cache.clear();
    FixedPitchAdvances a;
    a.fixed = QFontInfo(font).fixedPitch();
    a.height = QFontMetrics(font).height();
    // A negative advance marks a character not yet measured; fixedPitchWidth fills it in on first
    // use.
    a.advance.fill(-1);
    return cache.emplace(font, a).first->second;
}

// The summed advance of s when every character of it has one of its own.
bool fixedPitchWidth(const QFont& font, const QString& s, int* width)
{
    // The cached entry is written to here, as advances are measured when first needed.
    auto& a = const_cast<FixedPitchAdvances&>(fixedPitchAdvances(font));
    if (!a.fixed) return false;
    qreal sum = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // One control character or character above 0xff sends the whole string to the shaped path.
        // Advances measured so far stay in the cache.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u > 0xff) return false;
        qreal& w = a.advance[u];
        if (w < 0) w = QFontMetricsF(font).horizontalAdvance(c);
        // The sum keeps fractions and is rounded once at the end: ten advances of 7.2 give 72,
        // where rounding each would give 70.
        sum += w;
    }
    *width = qRound(sum);
    return true;
}

QSize extentOf(const TextMetricsOf& f, const QString& s)
{
    int width = 0;
    // The fast path comes first; when it declines, the code below measures the string as a whole.
    // The second lookup uses the same font, so it finds the entry just used.
    if (!f.marlett && fixedPitchWidth(f.font, s, &width))
        return QSize(width, fixedPitchAdvances(f.font).height);
    const QFontMetrics fm(f.font);
    if (f.marlett) return QSize(fm.height() * static_cast<int>(s.size()), fm.height());
    return QSize(fm.horizontalAdvance(s), fm.height());
}

// One line with its cell's top-left at (x, y).
void drawLine(QPainter& p, const Dc& dc, const TextMetricsOf& f, int x, int y, const QString& s)
{
    const QFontMetrics fm(f.font);
    const QSize size = extentOf(f, s);
    // The background covers the whole cell and must be painted before the text, which would
    // otherwise be hidden.
    if (dc.st.bkMode == OPAQUE) p.fillRect(QRect(QPoint(x, y), size), qtColor(dc.st.bk));
    p.setPen(qtColor(dc.st.text));
    if (f.marlett) {
        const int h = fm.height();
        // The stroke and margin scale with the cell. For h = 16 the stroke is 2 and the margin 4,
        // so the cross runs from 4 to 11 both ways.
        const int w = std::max(1, h / 8);
        p.setPen(QPen(qtColor(dc.st.text), w));
        for (int i = 0; i < s.size(); ++i) {
            // The cross for 'r' is the one symbol drawn; other characters leave their cell empty
            // but still take up its width.
            if (s[i] != QLatin1Char('r')) continue;
            const int x0 = x + i * h;
            const int m = h / 4;
            p.drawLine(x0 + m, y + m, x0 + h - 1 - m, y + h - 1 - m);
            p.drawLine(x0 + h - 1 - m, y + m, x0 + m, y + h - 1 - m);
        }
        return;
    }
    p.setFont(f.font);
    // Qt places text by its baseline, so the ascent is added to the top of the cell.
    p.drawText(QPoint(x, y + fm.ascent()), s);
}

// Drops each '&' that marks a mnemonic and keeps the character after it: "&File" becomes "File"
// and "A&&B" becomes "A&B". An '&' at the very end stays.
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

// Cuts characters off the end until the rest fits together with the dots. If even the dots are too
// wide they are still returned, so the result can exceed width.
QString elide(const TextMetricsOf& f, const QString& s, int width)
{
    if (extentOf(f, s).width() <= width) return s;
    QString base = s;
    while (!base.isEmpty() && extentOf(f, base + "...").width() > width) base.chop(1);
    return base + "...";
}

// Returns at least one line, which is empty for empty text, and keeps blank lines between
// paragraphs. DT_SINGLELINE takes precedence over DT_WORDBREAK and turns line feeds into spaces.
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
            // Words are added while the line still fits. A word wider than the limit gets a line
            // of its own and is not split. Spaces at the start of a paragraph are lost, because an
            // empty current is replaced by the next word.
            const QString tried = current.isEmpty() ? word : current + " " + word;
            if (!current.isEmpty() && extentOf(f, tried).width() > width) {
                lines.push_back(current);
                current = word;
            } else {
                current = tried;
            }
        }
        // The last line has not been pushed by the loop; for an empty paragraph this adds the
        // blank line.
        lines.push_back(current);
    }
    return lines;
}

}  // namespace

}  // namespace detail
}  // namespace mfc

namespace win {

using namespace mfc::detail;
using Lock = std::lock_guard<std::recursive_mutex>;

// Sizes are measured from the Qt font, while style, pitch and character set are reported as the
// LOGFONT requested them.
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
    // The part of the cell height beyond the font's pixel size, held at 0 for fonts whose cell is
    // smaller.
    tm->tmInternalLeading = std::max(0, fm.height() - f->font.pixelSize());
    tm->tmExternalLeading = fm.leading();
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    // A weight of 0 in a LOGFONT means no preference and is reported as normal.
    tm->tmWeight = f->logFont.lfWeight ? f->logFont.lfWeight : FW_NORMAL;
    tm->tmItalic = f->logFont.lfItalic;
    tm->tmUnderlined = f->logFont.lfUnderline;
    tm->tmStruckOut = f->logFont.lfStrikeOut;
    tm->tmPitchAndFamily = f->logFont.lfPitchAndFamily;
    tm->tmCharSet = f->logFont.lfCharSet;
    return 1;
}

// Null text is accepted when length is 0; the width is then 0, but the height is still that of a
// line.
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
        // TA_CENTER contains the bit of TA_RIGHT, so it is compared in full and tested first. At x
        // = 100 a text 50 wide starts at 75 when centred and at 50 when right-aligned. TA_BASELINE
        // and TA_BOTTOM overlap in the same way.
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
        // Without a rectangle the ETO options have no effect. With one, ETO_OPAQUE fills it
        // whatever the background mode, and even when there is no text.
        if (rect) {
            const QRect r = normalized(rect->left, rect->top, rect->right, rect->bottom);
            if (options & ETO_OPAQUE) p.fillRect(r, qtColor(dc.st.bk));
            // Intersecting keeps the clip already set on the painter in force.
            if (options & ETO_CLIPPED) p.setClipRect(r, Qt::IntersectClip);
        }
        if (text && length > 0) {
            const TextMetricsOf f = fontFor(dc);
            drawLine(p, dc, f, x, y, fromAnsi(text, static_cast<int>(length)));
        }
    }) ? 1 : 0;
}

// Has two paths: DT_CALCRECT measures and rewrites rect without painting, the other paints. Both
// use splitLines and the same line height, so a rectangle computed first fits the text painted
// later.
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
            // The incoming width is the wrapping limit, so with DT_WORDBREAK the caller must set
            // rect->right beforehand. It is then replaced by the width of the widest line.
            const auto lines = splitLines(f, s, format, rect->right - rect->left);
            int width = 0;
            for (const QString& l : lines) width = std::max(width, extentOf(f, l).width());
            // Empty text still counts as one line, so it gets a line's height together with a
            // width of 0.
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
                // The three ellipsis flags are treated alike: each line that is too wide is cut at
                // its end.
                if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
                    line = elide(f, line, rect->right - rect->left);
                const int w = extentOf(f, line).width();
                int x = rect->left;
                if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
                else if (format & DT_RIGHT) x = rect->right - w;
                if (!line.isEmpty()) drawLine(p, dc, f, x, y, line);
                // Blank lines are not drawn but still move y on.
                y += lineHeight;
            }
            // The result runs from the rectangle's top to the end of the last line, vertical
            // offset included: 12 + 16 = 28 for the centred line above.
            height = y - rect->top;
        });
    }();
    return ok ? height : 0;
}

}  // namespace win

namespace mfc {

// Fills outline in units of the em with y pointing up and the baseline at 0. A code of 0 succeeds
// with no contours and no advance.
bool glyphOutline(win::HDC dc, unsigned char code, GlyphOutline* outline)
{
    const win::HGDIOBJ handle = win::GetCurrentObject(dc, win::OBJ_FONT);
    if (!handle || !outline) return false;
    // Outlines are taken at a large size, then scaled to the em square.
    constexpr int kEm = 2048;
    QFont font = detail::qtFont(handle);
    font.setPixelSize(kEm);
    // Hinting would bend the shapes to the pixel grid of this one size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    const char c = static_cast<char>(code);
    const QString text = detail::fromAnsi(&c, 1);
    QPainterPath path;
    if (code) path.addText(0, 0, font, text);
    // Qt's y axis points down, so the scale is negative in y: a point 1024 above the baseline, at
    // y = -1024, maps to 0.5.
    const QTransform toEm = QTransform::fromScale(1.0 / kEm, -1.0 / kEm);
    *outline = GlyphOutline();
    outline->oddEvenFill = path.fillRule() == Qt::OddEvenFill;
    // Curves come out flattened to straight segments, one polygon for each closed part; a letter
    // with a hole gives several.
    for (const QPolygonF& polygon : path.toSubpathPolygons(toEm)) {
        std::vector<std::pair<double, double>> contour;
        for (const QPointF& p : polygon) contour.emplace_back(p.x(), p.y());
        // Qt closes a subpath by repeating its first point.
        if (contour.size() > 1 && contour.front() == contour.back()) contour.pop_back();
        // Fewer than three points enclose no area.
        if (contour.size() >= 3) outline->contours.push_back(std::move(contour));
    }
    outline->advance = code ? QFontMetricsF(font).horizontalAdvance(text) / kEm : 0;
    const QRectF box = toEm.mapRect(path.boundingRect());
    // After the flip the rectangle's top() holds its smallest y, which is the lower edge with y
    // pointing up.
    outline->left = box.left(), outline->bottom = box.top();
    outline->width = box.width(), outline->height = box.height();
    return true;
}

}  // namespace mfc
