#pragma once

// Internal to the GDI sources of platform/mfc: the objects and device
// contexts behind the handles, and the painter on a DC's pixels.

#include <QPainter>

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/mfc/detail/MfcQt.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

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

HGDIOBJ addObject(Gdi& g, GdiObject object);
GdiObject pen(int style, int width, COLORREF color);
GdiObject brush(UINT style, COLORREF color);
GdiObject fontObject(const LOGFONT& lf);
// The one table of objects and DCs, with the stock objects; guiMutex() held.
Gdi& gdi();
GdiObject* objectOf(HGDIOBJ h);
Dc* dcOf(HDC h);
HDC addDc(Dc dc);

// A brush's colour; false for a hollow or missing brush.
bool brushColor(const Dc& dc, HBRUSH h, QColor* out);
// The current pen's colour and width; false for a null pen.
bool penOf(const Dc& dc, QColor* color, int* width);
const GdiObject* fontOf(const Dc& dc);

struct Target {
    QImage* image = nullptr;
    QPoint origin;  // of the DC in the image
    QRegion clip;   // image coordinates
    HWND hwnd = nullptr;
};

bool targetOf(Dc& dc, Target* t);

QRect normalized(int left, int top, int right, int bottom);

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

}  // namespace detail
}  // namespace mfc
