#pragma once

#include <memory>
#include <string>

#include "platform/mfc/AfxCmn.h"
#include "ui/components/tools/NewHeaderCtrl.h"

class CTLItem;
class CTLFrame;

// A tree whose rows carry one text per column (a CTLItem in each item's
// parameter), a colour, a bold flag, a tool tip and a selection mark. The
// columns are the items of the header its frame shows above it; the control
// paints the cells itself over the tree's own painting.
class CNewTreeListCtrl : public CTreeCtrl {
public:
    CNewTreeListCtrl() : CNewTreeListCtrl(false) {}
    explicit CNewTreeListCtrl(bool transparent);
    ~CNewTreeListCtrl() override;

    bool IsTransparent() const { return m_bTransparent; }
    void SetBkTransparent(bool transparent) { m_bTransparent = transparent; }
    int GetColumnsNum() const { return m_nColumns; }
    int GetColumnsWidth() const { return m_nColumnsWidth; }
    int GetItemCount() const { return m_nItems; }

    int InsertColumn(int column, const char* heading, int format = 0, int width = -1, int subItem = -1);
    void DeleteColumn(int column);
    int GetColumnWidth(int column) const;
    int GetColumnAlign(int column) const;
    void SetColumnAlign(int column, int alignment);
    void SetColumnWidth(int column, int width);
    void RecalcColumnsWidth();
    void SetFillColumn(int column);
    virtual void AdaptColumnsWidth();
    void OnSize(UINT type, int cx, int cy) override;

    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(UINT mask, const char* text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM data, HTREEITEM parent, HTREEITEM after);
    HTREEITEM CopyItem(HTREEITEM item, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // Null and no change for an item with children or the item itself as
    // parent or insert-after.
    HTREEITEM MoveItem(HTREEITEM item, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL SetItemText(HTREEITEM item, int column, const char* text);
    std::string GetItemText(HTREEITEM item, int column = 0) const;
    std::string GetItemText(int row, int column) const { return GetItemText(GetTreeItem(row), column); }
    DWORD GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD data);
    BOOL SetItemColor(HTREEITEM item, COLORREF color, BOOL invalidate = TRUE);
    BOOL SetItemBold(HTREEITEM item, BOOL bold, BOOL invalidate = TRUE);
    BOOL SetItemToolTipString(HTREEITEM item, const char* text);
    virtual BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteItem(int row) { return DeleteItem(GetTreeItem(row)); }
    virtual BOOL DeleteAllItems();
    void CleanData();
    void MemDeleteAllItems(HTREEITEM item);
    HTREEITEM GetTreeItem(int row) const;
    // -1 for an item that is not a top-level item.
    int GetListItem(HTREEITEM item) const;

    virtual BOOL SelectItem(HTREEITEM item);
    virtual BOOL SetItemSelect(HTREEITEM item, BOOL select, BOOL invalidate = TRUE);
    BOOL IsItemSelected(HTREEITEM item) const;
    virtual BOOL SwapItemSelect(HTREEITEM item);
    BOOL SetMultiSelection(BOOL on);
    BOOL IsMultiSelection() const { return m_nMultiSelection != 0; }
    BOOL IsItemChecked(HTREEITEM item) const;
    HTREEITEM GetFirstCheckedItem() const;
    HTREEITEM GetNextCheckedItem(HTREEITEM item) const;
    HTREEITEM GetPrevCheckedItem(HTREEITEM item) const;

    BOOL EditLabel(HTREEITEM item, int column);
    int GetEditedColumn() const { return m_nEditedColumn; }
    virtual BOOL AllowedEditing(HTREEITEM item);
    virtual BOOL CancelEditing();
    virtual BOOL ChangeEditing(HTREEITEM item, const std::string& text);
    void CleanEdit();

    BOOL SortItems(int column, BOOL ascending, HTREEITEM parent = nullptr);
    static int CompareFunc(LPARAM row1, LPARAM row2, LPARAM sort);

    void ResetVertScrollBar();
    void DrawItemText(CDC* dc, std::string text, CRect rect, int width, int alignment);

    void PreSubclassWindow() override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const override;

    CNewHeaderCtrl m_wndHeader;
    CFont m_headerFont;
    CImageList m_imageList;
    int m_nOffset = 0;

protected:
    int OnCreate(CREATESTRUCT* cs) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnToolTipText(UINT id, NMHDR* notify, LRESULT* result);

private:
    CTLItem* dataOf(HTREEITEM item) const;
    CTLFrame* frame() const;
    void freeAll(HTREEITEM item);
    int rowLeft(HTREEITEM item, const RECT& label) const;

    int m_nColumns = 0;
    int m_nColumnsWidth = 0;
    int m_nItems = 0;
    int m_nMultiSelection = 0;
    std::unique_ptr<wchar_t[]> m_pWideTip;
    std::unique_ptr<char[]> m_pNarrowTip;
    bool m_bTransparent = false;
    CWnd* m_pEditWnd = nullptr;
    int m_nEditedColumn = -1;
    int m_nFillColumn = -1;
};
