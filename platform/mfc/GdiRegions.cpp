// Regions and the clip of a DC.
#include "platform/mfc/detail/GdiState.h"

namespace win {

using namespace mfc::detail;
using Lock = std::lock_guard<std::recursive_mutex>;

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    Lock lock(guiMutex());
    GdiObject o;
    o.kind = Kind::Region;
    o.region = QRegion(normalized(left, top, right, bottom));
    return addObject(gdi(), std::move(o));
}

// A null rectangle gives a null handle here and leaves the last error as it was.
HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

namespace {

// The GDI type code of a region by its number of rectangles: none, one, or several (an L shape,
// for instance).
int regionType(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// The destination must be an existing region, as its contents are replaced. It may also be one of
// the sources, since each operator builds its result before the assignment.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    Lock lock(guiMutex());
    GdiObject* d = objectOf(dst);
    const GdiObject* ra = objectOf(a);
    // RGN_COPY takes no second source, so b is ignored and a stands in to pass the checks below.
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
    // QRect's right() and bottom() are inclusive while a RECT's are exclusive, so the far edges
    // come from the size: left 10 and width 20 give right 30.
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
        // A null region removes the clip. That differs from selecting an empty region, which sets
        // hasClip and leaves nothing to draw on.
        dc->st.hasClip = false;
        dc->st.clip = QRegion();
        return SIMPLEREGION;
    }
    const GdiObject* r = objectOf(region);
    if (!r || r->kind != Kind::Region) return ERROR;
    dc->st.hasClip = true;
    // The DC takes the region's value, so changing the region object later does not alter the
    // clip.
    dc->st.clip = r->region;
    return regionType(r->region);
}

namespace {

// The DC's clip in device coordinates from its origin, its drawable area included.
QRegion effectiveClip(Dc& dc)
{
    Target t;
    if (!targetOf(dc, &t)) return QRegion();
    // The target's clip is in image coordinates; taking the origin off gives the device
    // coordinates that st.clip is kept in.
    return t.clip.translated(-t.origin);
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return ERROR;
    const QRegion current = effectiveClip(*dc);
    // The rectangle is logical, so the viewport offset is added before it meets the device clip.
    // With a viewport of (5, 0), a left of 10 cuts at device x 15.
    dc->st.clip = current & QRegion(normalized(left, top, right, bottom).translated(dc->st.viewport));
    dc->st.hasClip = true;
    return regionType(dc->st.clip);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return ERROR;
    // Starting from the effective clip gives a DC without a clip of its own its drawable area to
    // subtract from.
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
    // The reverse of the shift in IntersectClipRect: the device box goes back to logical
    // coordinates.
    const QRect b = clip.boundingRect().translated(-dc->st.viewport);
    *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return regionType(clip);
}

}  // namespace win
