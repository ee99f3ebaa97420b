#pragma once

#include <memory>
#include <vector>

#include "platform/mfc/AfxCmn.h"

// The engine of the extended report-view list (CListCtrlEx, CListViewEx):
// sort icons in the header, a tinted sorted column, and, for owner-drawn
// lists (LVS_OWNERDRAWFIXED), hot tracking, one- or two-click activation,
// check boxes toggled on the state icon, the first column's justification
// and the label kept in the leftmost displayed column. Columns are 0-based;
// the sort column is 1-based, positive ascending, negative descending.
class CListBase {
public:
    CListBase();
    virtual ~CListBase();
    CListBase(const CListBase&) = delete;
    CListBase& operator=(const CListBase&) = delete;

    // A non-zero column becomes the sort column.
    void EnableSortIcon(BOOL enable = TRUE, int sortColumn = 0);
    int GetSortColumn() const { return m_nSortColumn; }
    void SetSortColumn(int column);
    // Nothing on a screen of fewer than 9 bits per pixel.
    void ColorSortColumn(BOOL color = TRUE, int sortColumn = 0);
    // False (and off) for a list that is not owner-drawn.
    BOOL KeepLabelLeft(BOOL keep = TRUE);
    // The display position of a column, -1 for none.
    int IndexToOrder(int index);

    static const int m_nFirstColXOff = 2;  // text margin of the first displayed column, px
    static const int m_nNextColXOff = 6;   // of the other columns, px

protected:
    virtual void DrawSmallIcon(CDC* dc, LVITEM* item, LPRECT rect);
    virtual void DrawStateIcon(CDC* dc, LVITEM* item, LPRECT rect);
    virtual void DrawSubItemText(CDC* dc, LVITEM* item, LVCOLUMN* column, LPRECT rect);

    // The message table of both list classes: true with `result` when the
    // engine answered (default processing included), false for the list's
    // own handling.
    bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A reflected message of the list (WM_NOTIFY is the engine's); true with
    // `result` (when given) when the parent is not to see it.
    bool RouteReflectedNotify(UINT message, LPARAM lParam, LRESULT* result);
    // A notification from the list's header; true when handled.
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    void DrawItem(LPDRAWITEMSTRUCT drawItem);

    CListCtrl* m_pListCtrl = nullptr;

private:
    // An item record with its own text buffer.
    struct ItemRecord {
        LVITEM item;
        std::vector<char> text;
    };

    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
    bool OwnerDrawn() const;
    void CreateSortIcons();
    void SetSortIcon();
    void OnColumnclick(int column);
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);
    bool OnEraseBkgnd(CDC* dc);
    void OnHitTest(LVHITTESTINFO* info);
    bool OnKeyDown(UINT key);
    bool OnLButtonDown(CPoint point);
    bool OnLButtonDblClk(CPoint point);
    void OnMouseMove(CPoint point);
    void OnKillFocus();
    void OnSetFocus();
    bool OnSetExtendedStyle(DWORD mask, DWORD style, LRESULT* result);
    void OnSetImageList(int which, HIMAGELIST list);
    void OnSysColorChange();
    std::unique_ptr<ItemRecord> GetLVITEM(int item, int subItem = 0) const;
    bool GetRealSubItemRect(int item, int subItem, int code, CRect& rect);
    bool GetStateIconRect(int item, CRect& rect);
    int GetLabelWidth(CDC* dc, LVITEM* item, int width) const;
    void InvalidateNonItemArea();
    void JustifyFirstColumn(int format);
    int OrderToIndex(int order);
    void PrepareHotUnderlining();
    bool ToggleCheckAt(CPoint point);
    void AutoSizeColumn(int column);
    HIMAGELIST ImageListOf(int which) const;
    void FillSolid(CDC* dc, const CRect& rect, COLORREF colour);

    int m_nIconXOff = 4;  // the state icon gap, px
    BOOL m_bSortIconEnabled = FALSE;
    BOOL m_bColorSortColumn = FALSE;
    CImageList m_imglstSortIcons;
    CBitmap m_bmpUpArrow, m_bmpDownArrow;
    int m_iUpImage = -1, m_iDownImage = -1;
    COLORREF m_crSortColumn = 0;
    int m_nSortColumn = 1;
    int m_nFormatOfSubItem0 = LVCFMT_LEFT;
    bool m_bKeepLabelLeft = false;
    bool m_bControl = false;
    bool m_bIconXOffCalculated = false;
    DWORD m_dwExtendedStyle = 0;
    int m_nHotItem = -1;
    COLORREF m_crHot = 0;
    HCURSOR m_hcursorCustom = nullptr, m_hcursorArrow = nullptr, m_hcursorHand = nullptr;
    bool m_bOnSetExtendedStyle = false;
};
