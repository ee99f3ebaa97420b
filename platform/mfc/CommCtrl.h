#pragma once

// The common controls of the stand-in: the column header ("SysHeader32") and
// image lists.
#include "platform/mfc/WinGdi.h"
#include "platform/mfc/WinUser.h"

namespace win {

constexpr const char* WC_HEADER = "SysHeader32";
constexpr UINT WM_NOTIFYFORMAT = 0x0055;
constexpr LRESULT NFR_ANSI = 1, NFR_UNICODE = 2;
constexpr LPARAM NF_QUERY = 3;
constexpr UINT ODT_HEADER = 100;

// ---- image lists ----
struct ImageListData;
using HIMAGELIST = ImageListData*;
constexpr UINT ILC_MASK = 0x1, ILC_COLOR4 = 0x4, ILC_COLOR24 = 0x18;
constexpr UINT ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1, ILD_BLEND50 = 0x4;
struct IMAGEINFO {
    HBITMAP hbmImage = nullptr;
    HBITMAP hbmMask = nullptr;
    int Unused1 = 0, Unused2 = 0;
    RECT rcImage;
};
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
// Splits the bitmap into images of the list's width; answers the first new index, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Pixels of the mask colour become transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// ILD_BLEND50 mixes the image half and half with the highlight colour.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);

// ---- header ----
constexpr DWORD HDS_HORZ = 0x0, HDS_BUTTONS = 0x2;
constexpr UINT HDI_WIDTH = 0x1, HDI_HEIGHT = HDI_WIDTH, HDI_TEXT = 0x2, HDI_FORMAT = 0x4, HDI_LPARAM = 0x8,
               HDI_IMAGE = 0x20, HDI_ORDER = 0x80;
constexpr int HDF_LEFT = 0x0, HDF_RIGHT = 0x1, HDF_CENTER = 0x2, HDF_JUSTIFYMASK = 0x3, HDF_OWNERDRAW = 0x8000,
              HDF_STRING = 0x4000, HDF_IMAGE = 0x800;
struct HDITEM {
    UINT mask = 0;
    int cxy = 0;
    char* pszText = nullptr;
    HBITMAP hbm = nullptr;
    int cchTextMax = 0;
    int fmt = 0;
    LPARAM lParam = 0;
    int iImage = 0;
    int iOrder = 0;
};
using LPHDITEM = HDITEM*;
constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0, HDM_INSERTITEM = HDM_FIRST + 1, HDM_DELETEITEM = HDM_FIRST + 2,
               HDM_GETITEM = HDM_FIRST + 3, HDM_SETITEM = HDM_FIRST + 4, HDM_HITTEST = HDM_FIRST + 6,
               HDM_GETITEMRECT = HDM_FIRST + 7, HDM_SETIMAGELIST = HDM_FIRST + 8, HDM_GETIMAGELIST = HDM_FIRST + 9;
constexpr UINT HDN_FIRST = 0u - 300u;
constexpr UINT HDN_ITEMCHANGEDA = HDN_FIRST - 1, HDN_ITEMCLICKA = HDN_FIRST - 2, HDN_DIVIDERDBLCLICKA = HDN_FIRST - 5,
               HDN_ENDTRACKA = HDN_FIRST - 7;
constexpr UINT HDN_ITEMCHANGEDW = HDN_FIRST - 21, HDN_ITEMCLICKW = HDN_FIRST - 22,
               HDN_DIVIDERDBLCLICKW = HDN_FIRST - 25, HDN_ENDTRACKW = HDN_FIRST - 27;
// The item record of a notification; in the wide forms pszText is a wchar_t*.
struct NMHEADER {
    NMHDR hdr;
    int iItem = 0;
    int iButton = 0;
    HDITEM* pitem = nullptr;
};
using LPNMHEADER = NMHEADER*;

}  // namespace win
