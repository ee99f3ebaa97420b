// Logical palettes: the colours behind DIB_PAL_COLORS.
#include "platform/mfc/detail/GdiState.h"

namespace win {

using namespace mfc::detail;
using Lock = std::lock_guard<std::recursive_mutex>;

// The count is checked to be 1 to 256 before the variable-length entry array is read. The entries
// are copied, so the caller may free its LOGPALETTE afterwards.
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

// Entries beyond the palette's end are ignored: with 16 entries, start 14 and count 5 reach 14 and
// 15. The result is 1 even if nothing changed.
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    Lock lock(guiMutex());
    GdiObject* o = objectOf(palette);
    if (!o || o->kind != Kind::Palette || !entries) return 0;
    // Only PC_RESERVED entries change, as on a palette device.
    for (UINT i = 0; i < count && start + i < o->entries.size(); ++i) {
        PALETTEENTRY& e = o->entries[start + i];
        // The flags are replaced too, so an entry given peFlags without PC_RESERVED stays fixed in
        // later calls.
        if (e.peFlags & PC_RESERVED) e = entries[i];
    }
    return 1;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    Lock lock(guiMutex());
    const GdiObject* o = objectOf(palette);
    if (!o || o->kind != Kind::Palette) return 0;
    // A null buffer asks for the palette's size, whatever start and count say.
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
    // A null palette is accepted and deselects the current one; a handle of another kind is
    // refused.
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

}  // namespace win
