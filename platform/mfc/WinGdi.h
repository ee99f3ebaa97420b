#pragma once

#include <cstdint>
#include <vector>

#include "platform/mfc/WinUser.h"

// The GDI subset of the GUI layer, drawn with QPainter (no antialiasing) into
// the window's pixels or a memory bitmap. Calls on a null or released DC, or
// with an object that does not exist, fail without drawing. Rectangles
// exclude their right and bottom edges; a line excludes its end pixel. A
// wide pen widens each pixel of the line across its main direction (centred,
// flat ends): a 3-pixel line from (x, 0) to (x, 6) covers columns x - 1 to
// x + 1 of rows 0 to 5.
namespace win {

using HPEN = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPALETTE = HGDIOBJ;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// The colours of the common controls: none, and the control's own.
constexpr COLORREF CLR_NONE = 0xFFFFFFFF, CLR_DEFAULT = 0xFF000000;

// Pens, brushes, stock objects.
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = BS_NULL;
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4, NULL_BRUSH = 5, HOLLOW_BRUSH = NULL_BRUSH, WHITE_PEN = 6;
constexpr int BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18, DC_PEN = 19;
struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    std::uintptr_t lbHatch = 0;
};
HGDIOBJ GetStockObject(int index);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, void* buffer);

// Fonts. Faces are substituted: "Verdana", "Arial" (and others) by DejaVu
// Sans, the dialog faces "MS Shell Dlg" and "MS Sans Serif" by DejaVu Sans
// Condensed, "Lucinda Console" and "Courier New" by DejaVu Sans Mono, "Marlett"
// draws its "r" as a close cross. lfHeight < 0 is the character height in
// pixels, > 0 the cell height.
constexpr int LF_FACESIZE = 32;
constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, OUT_TT_PRECIS = 4, CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0, ANTIALIASED_QUALITY = 4, DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0, FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20, FF_MODERN = 0x30;
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONTA = LOGFONT;
using LPLOGFONT = LOGFONT*;
HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                 DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                 const char* face);
struct TEXTMETRIC {
    LONG tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0;
    LONG tmExternalLeading = 0, tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
    LONG tmOverhang = 0;
    BYTE tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0, tmPitchAndFamily = 0, tmCharSet = 0;
};
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

// Device contexts.
constexpr DWORD DCX_WINDOW = 0x1, DCX_CACHE = 0x2, DCX_CLIPCHILDREN = 0x8;
constexpr DWORD DCX_CLIPSIBLINGS = 0x10, DCX_PARENTCLIP = 0x20, DCX_EXCLUDERGN = 0x40;
constexpr DWORD DCX_INTERSECTRGN = 0x80, DCX_LOCKWINDOWUPDATE = 0x400;
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);

// Bitmap resources. A library registers its bitmaps under its module while it
// is loaded: 32 bits a pixel (0x00RRGGBB), rows top down, as CreateBitmap
// takes them; a second bitmap under the same module and id takes the place of
// the first until it goes. LoadBitmap makes a new bitmap of the one registered
// under the module and the id (MAKEINTRESOURCE) or the name (a text, compared
// without regard to case); null with ERROR_RESOURCE_NAME_NOT_FOUND when there
// is none.
class BitmapResourceRegistration {
public:
    BitmapResourceRegistration(HINSTANCE module, UINT id, int width, int height, const DWORD* pixels);
    BitmapResourceRegistration(HINSTANCE module, const char* name, int width, int height, const DWORD* pixels);
    ~BitmapResourceRegistration();
    BitmapResourceRegistration(const BitmapResourceRegistration&) = delete;
    BitmapResourceRegistration& operator=(const BitmapResourceRegistration&) = delete;

private:
    unsigned long _serial;
};
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);

// Icon resources, as bitmap resources are (32 bits a pixel, 0x00RRGGBB, rows
// top down; no transparency): LoadIcon of the module and the id
// (MAKEINTRESOURCE) finds the icon registered there, for WM_SETICON and the
// tray.
class IconResourceRegistration {
public:
    IconResourceRegistration(HINSTANCE module, UINT id, int width, int height, const DWORD* pixels);
    ~IconResourceRegistration();
    IconResourceRegistration(const IconResourceRegistration&) = delete;
    IconResourceRegistration& operator=(const IconResourceRegistration&) = delete;

private:
    unsigned long _serial;
};
// A bitmap resource with its colours replaced by the map (first match wins).
struct COLORMAP {
    COLORREF from = 0;
    COLORREF to = 0;
};
using LPCOLORMAP = COLORMAP*;
HBITMAP CreateMappedBitmap(HINSTANCE instance, std::intptr_t id, UINT flags, const COLORMAP* maps, int count);
// The modules holding bitmap id, in the order they registered it.
std::vector<HINSTANCE> bitmapResourceModules(UINT id);
// The modules holding the bitmap of that name (or MAKEINTRESOURCE id).
std::vector<HINSTANCE> bitmapResourceModules(const char* name);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
constexpr UINT OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7, OBJ_REGION = 8, OBJ_MEMDC = 10;
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
HWND WindowFromDC(HDC dc);
constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, NUMCOLORS = 24;
constexpr int RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104;
constexpr int RC_PALETTE = 0x0100;
int GetDeviceCaps(HDC dc, int index);

// Colours and modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int MM_TEXT = 1;
constexpr int R2_COPYPEN = 13, R2_NOT = 6, R2_XORPEN = 7;
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetMapMode(HDC dc, int mode);  // MM_TEXT only
int GetMapMode(HDC dc);
int SetROP2(HDC dc, int mode);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);
constexpr int STRETCH_ANDSCANS = 1, STRETCH_ORSCANS = 2, STRETCH_DELETESCANS = 3;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

// Text.
constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000, DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_MODIFYSTRING = 0x10000, DT_WORD_ELLIPSIS = 0x40000;
// Answers the height of the text drawn; with DT_CALCRECT sizes `rect` and draws nothing.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
BOOL TextOut(HDC dc, int x, int y, const char* text, int length);
constexpr UINT ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4;
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                UINT length, const int* dx);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
BOOL GetTextExtentPoint(HDC dc, const char* text, int length, SIZE* size);
constexpr UINT TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
UINT SetTextAlign(HDC dc, UINT align);

// Shapes.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
BOOL InvertRect(HDC dc, const RECT* rect);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
constexpr UINT BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4;
constexpr UINT BDR_SUNKENINNER = 0x8, EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6;
constexpr UINT EDGE_BUMP = 0x9, BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8;
constexpr UINT BF_RECT = 0xF;
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

// Raster operations and bitmaps.
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046, NOTSRCCOPY = 0x00330008, PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop);

// Device-independent bitmaps: 8 bits with a colour table, 24 or 32 bits;
// biHeight > 0 is bottom-up, < 0 top-down. Rows are padded to 4 bytes. The
// calls that take a buffer size check the rows against it.
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
struct BITMAPINFOHEADER {
    DWORD biSize = sizeof(BITMAPINFOHEADER);
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
struct RGBQUAD {
    BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
// Allocate with room for the colour table (bmiColors has 256 entries here).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
struct BITMAP {
    LONG bmType = 0, bmWidth = 0, bmHeight = 0, bmWidthBytes = 0;
    WORD bmPlanes = 1, bmBitsPixel = 32;
    void* bmBits = nullptr;
};
// Answers the number of source rows drawn, 0 on failure. `bitsSize` (our
// addition, the size of the buffer in bytes) defaults to what the header
// says; a header that needs more is refused.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop,
                  std::size_t bitsSize = 0);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int srcX, int srcY,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT usage, std::size_t bitsSize = 0);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
              const BITMAPINFO* info, UINT usage, std::size_t bitsSize = 0);
// The bytes of one row of a DIB.
inline std::size_t dibStride(int width, int bitCount)
{
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32) * 4;
}

// Logical palettes. The display is 32-bit: a palette's colours are taken
// when DIB_PAL_COLORS bits are set (SetDIBits through the palette selected
// into the DC; the colour table holds 16-bit indices into it), and a later
// AnimatePalette changes only later transfers. AnimatePalette changes the
// PC_RESERVED entries only. RealizePalette maps nothing (answers 0).
constexpr BYTE PC_RESERVED = 0x1, PC_EXPLICIT = 0x2, PC_NOCOLLAPSE = 0x4;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;
struct PALETTEENTRY {
    BYTE peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
// Allocate with room for the entries (palPalEntry has 256 entries here).
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[256];
};
HPALETTE CreatePalette(const LOGPALETTE* palette);  // version 0x300, 1 to 256 entries
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);

// Clipping (rectangular regions).
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN region, RECT* rect);
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* rect);

}  // namespace win
