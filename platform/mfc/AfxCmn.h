/*
 * Typed calls are turned into messages for common-control windows, and the replies are cast back
 * to the type the caller expects. Items, columns, ranges and positions stay in the control, so a
 * getter asks the window anew and nothing here has to be kept in step with it. The window must
 * therefore exist before these calls mean anything. Image lists are the exception: they are not
 * windows, and their wrapper owns a handle that it releases itself. Structures pass by pointer,
 * and some carry input in fields that the control then overwrites with its answer.
 */
#pragma once

#include "platform/mfc/Afx.h"
#include "platform/mfc/CommCtrl.h"

// The MFC wrappers of the common controls: image lists, the column header
// and the tree.
namespace afx {

// An image list object; the list is destroyed with the object.
class CImageList {
public:
    CImageList() = default;
    // Copying is barred because two objects holding one handle would each destroy the same list.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() { DeleteImageList(); }
    // An object can be reused: any list it already holds is destroyed first, so a handle taken
    // from GetSafeHandle before this call is dead after it. On failure the handle is null and the
    // object is simply empty.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow)
    {
        DeleteImageList();
        m_hImageList = ::win::ImageList_Create(cx, cy, flags, initial, grow);
        return m_hImageList != nullptr;
    }
    BOOL DeleteImageList()
    {
        // The null test here and the reset below make repeated calls harmless, so the destructor
        // can run after an explicit delete or on an object that never had a list. FALSE means
        // there was nothing to delete.
        if (!m_hImageList) return FALSE;
        ::win::ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
        return TRUE;
    }
    // Lends the handle without giving up ownership; it is valid only until the next Create,
    // DeleteImageList or the end of the object.
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    int GetImageCount() const { return ::win::ImageList_GetImageCount(m_hImageList); }
    int Add(CBitmap* image, CBitmap* mask);
    int Add(CBitmap* image, COLORREF mask);
    BOOL Draw(CDC* dc, int index, POINT p, UINT style);
    BOOL GetImageInfo(int index, IMAGEINFO* info) const { return ::win::ImageList_GetImageInfo(m_hImageList, index, info); }

    HIMAGELIST m_hImageList = nullptr;
};

// The column header ("SysHeader32"); owner-drawn items draw themselves in
// DrawItem (the parent's WM_DRAWITEM, reflected).
class CHeaderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    // The answer is the index the new column really got, or -1 on failure.
    int InsertItem(int pos, HDITEM* item) { return static_cast<int>(SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item))); }
    BOOL DeleteItem(int pos) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(pos))); }
    // The caller sets `mask` in the structure first: it tells the control which fields to fill,
    // and the others keep what they held.
    BOOL GetItem(int pos, HDITEM* item) const { return static_cast<BOOL>(SendMessage(HDM_GETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item))); }
    BOOL SetItem(int pos, HDITEM* item) { return static_cast<BOOL>(SendMessage(HDM_SETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item))); }
    BOOL GetItemRect(int pos, RECT* r) const { return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(r))); }
    CImageList* SetImageList(CImageList* list);
};

// The list view ("SysListView32") in report view; owner-drawn lists
// (LVS_OWNERDRAWFIXED) draw their items in DrawItem (the parent's
// WM_DRAWITEM, reflected). No data members beyond CWnd's: a list view
// (CListView) is used through this class as well.
class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // The wanted index travels inside the structure. A sorting list may place the item elsewhere,
    // so later calls for this row should use the returned index; -1 means failure.
    int InsertItem(const LVITEM* item) { return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item))); }
    int InsertItem(int index, const char* text);
    int InsertItem(int index, const char* text, int image);
    // Later items move down by one, so a loop deleting several rows should run from the highest
    // index to the lowest. Deleting row 2 upwards would turn the old row 3 into row 2 and skip it.
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    // Row, column and `mask` are inputs in the same structure that takes the answer. For text the
    // caller also supplies the buffer and its size.
    BOOL GetItem(LVITEM* item) const { return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL SetItem(const LVITEM* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(item))); }
    CString GetItemText(int item, int subItem) const;
    BOOL SetItemText(int item, int subItem, const char* text);
    UINT GetItemState(int item, UINT mask) const { return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask))); }
    BOOL SetItemState(int item, UINT state, UINT mask);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    // The search starts after `item`, so -1 begins at the first row, and -1 comes back when no row
    // is left. With rows 2 and 5 selected and LVNI_SELECTED, feeding each answer back in gives 2,
    // 5, then -1.
    int GetNextItem(int item, int flags) const { return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), flags)); }
    // The message has no separate parameter for `code`, so it rides in `left` and is overwritten
    // by the result. The null test must come first because that store writes through the pointer.
    BOOL GetItemRect(int item, RECT* rect, UINT code) const
    {
        if (!rect) return FALSE;
        rect->left = static_cast<LONG>(code);
        return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
    }
    // Two inputs share the result rectangle: `top` carries the column and `left` the part wanted.
    // For column 2 and LVIR_BOUNDS the control receives top 2 and left 0, then replaces both with
    // coordinates. Whatever the caller had in `rect` is lost.
    BOOL GetSubItemRect(int item, int subItem, int code, RECT& rect) const
    {
        rect.top = subItem;
        rect.left = code;
        return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect)));
    }
    int HitTest(LVHITTESTINFO* info) const { return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
    // Wraps the structure form for callers that have just a point, in the list's client
    // coordinates. The answer is -1 when the point is on no item.
    int HitTest(POINT p, UINT* flags = nullptr) const
    {
        LVHITTESTINFO info;
        info.pt = p;
        const int item = HitTest(&info);
        // The flags are read after the send because the control fills them in during it; they
        // explain a miss as well as a hit.
        if (flags) *flags = info.flags;
        return item;
    }
    int InsertColumn(int column, const LVCOLUMN* info)
    {
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
    }
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column))); }
    BOOL GetColumn(int column, LVCOLUMN* info) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
    }
    BOOL SetColumn(int column, const LVCOLUMN* info)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
    }
    int GetColumnWidth(int column) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column))); }
    BOOL SetColumnWidth(int column, int width)
    {
        // The width is passed as a whole signed value, so the negative special widths such as
        // LVSCW_AUTOSIZE (-1) reach the control intact.
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), width));
    }
    // `order` lists column indexes from left to right and must hold `count` entries: 2, 0, 1 shows
    // column 2 first. Only the display order changes; column indexes in other calls stay the same.
    BOOL SetColumnOrderArray(int count, int* order)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
    }
    // The control writes `count` entries, so the array must be at least that long. The arguments
    // are in the opposite order to SetColumnOrderArray.
    BOOL GetColumnOrderArray(int* order, int count) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
    }
    CHeaderCtrl* GetHeaderCtrl() const;
    int GetStringWidth(const char* text) const { return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(text))); }
    COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
    BOOL SetBkColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color))); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // The zero mask makes the control replace the whole extended style, so bits missing from
    // `style` are switched off. To add one bit, combine it with GetExtendedStyle first. The
    // previous style is returned.
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style))); }
    int GetHotItem() const { return static_cast<int>(SendMessage(LVM_GETHOTITEM)); }
    int SetHotItem(int item) { return static_cast<int>(SendMessage(LVM_SETHOTITEM, static_cast<WPARAM>(item))); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    BOOL EnsureVisible(int item, BOOL partialOK)
    {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOK));
    }
    // Report view scrolls by whole rows: `dy` pixels rounded to rows.
    BOOL Scroll(SIZE size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
    // Counts only rows that fit completely. With GetTopIndex it gives the visible range: top row
    // 10 and 8 per page means rows 10 to 17, if the list has that many.
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
    // Both ends are included. The rows are only marked for repainting; the drawing comes with the
    // next paint.
    BOOL RedrawItems(int first, int last) { return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last)); }
    // The list keeps the handle; the object stays the caller's.
    CImageList* SetImageList(CImageList* list, int which);
    // The state images of LVS_EX_CHECKBOXES: 1 unchecked, 2 checked.
    BOOL GetCheck(int item) const { return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2; }
    // The image number sits in bits 12 to 15 of the state: checked sends 2 << 12 = 0x2000,
    // unchecked 0x1000, and GetCheck shifts it back down. The mask confines the change to those
    // bits, so selection and focus survive. An item with no state image (0) reads as unchecked.
    BOOL SetCheck(int item, BOOL check = TRUE) { return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK); }
};

// The tree ("SysTreeView32").
class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Parent and position are fields of the structure. A null answer means that nothing was
    // inserted.
    HTREEITEM InsertItem(TVINSERTSTRUCT* insert)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(insert)));
    }
    HTREEITEM InsertItem(UINT mask, const char* text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM param, HTREEITEM parent, HTREEITEM after);
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST)
    {
        // With TVIF_TEXT alone in the mask the control ignores the zeros passed for images, state
        // and data.
        return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
    }
    HTREEITEM InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST)
    {
        // The two image bits are what make the control read the indexes; without them the item
        // would get the default image. State and data stay out of the mask.
        return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
    }
    // The item's whole subtree goes with it, so handles to its descendants become invalid too. A
    // loop that deletes while walking must fetch the next sibling before this call.
    BOOL DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
    // TVI_ROOT stands for the invisible parent of the top-level items, so deleting it empties the
    // tree.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    // The one walking primitive: `code` names the relation and `item` the starting point, and null
    // comes back where the relation leads nowhere. The helpers below fix the code. Those for the
    // root, the first visible item and the selection pass null because the answer depends on no
    // starting item.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    // Gives the first child only; the rest are reached from it with GetNextSiblingItem until null.
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // Looks for a child that is really inserted. An item that merely claims children to show an
    // expand button, to be filled on demand, answers FALSE.
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    // One message serves two purposes: TVGN_CARET moves the selection, while TVGN_FIRSTVISIBLE
    // only scrolls.
    BOOL Select(HTREEITEM item, UINT code)
    {
        return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // A null item clears the selection.
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
    BOOL Expand(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item))); }
    // The item handle is an input stored at the start of the rectangle, where the control looks
    // for it before writing the coordinates over it. In a 64-bit build it covers both `left` and
    // `top`. FALSE also comes back when the item is not visible, as under a collapsed parent, and
    // the rectangle is then no position.
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const
    {
        if (!rect) return FALSE;
        *reinterpret_cast<HTREEITEM*>(rect) = item;
        return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), reinterpret_cast<LPARAM>(rect)));
    }
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
    UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
    UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
    // The point is in the tree's client coordinates. Null means no item there, and `flags`, when
    // asked for, tells which part of an item or which side of the tree was hit.
    HTREEITEM HitTest(POINT p, UINT* flags = nullptr) const
    {
        TVHITTESTINFO info;
        info.pt = p;
        HTREEITEM item = HitTest(&info);
        if (flags) *flags = info.flags;
        return item;
    }
    HTREEITEM HitTest(TVHITTESTINFO* info) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // The structure names the parent whose direct children are sorted, and the callback. That
    // callback receives the items' data values, not their handles, so the data must be set before
    // sorting.
    BOOL SortChildrenCB(TVSORTCB* sort) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort))); }
    CEdit* EditLabel(HTREEITEM item);
    CEdit* GetEditControl() const;
    COLORREF SetBkColor(COLORREF color) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(color))); }
    COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR)); }
    CImageList* SetImageList(CImageList* list, int which);
    BOOL GetItem(TVITEM* item) const { return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL SetItem(TVITEM* item) { return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(item))); }
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const char* text);
    // The state images of TVS_CHECKBOXES: 1 unchecked, 2 checked.
    BOOL GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2; }
    // Works on the same bits as the list's SetCheck: 0x2000 for checked, 0x1000 for unchecked,
    // with the mask protecting the other state bits.
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE) { return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK); }

private:
    // These are plain pointers, so destroying the map destroys no image list; an entry must not be
    // used after its list object is gone.
    std::map<int, CImageList*> m_images;
};

// The trackbar (TRACKBAR_CLASS).
class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Both ends are packed into one parameter as 16-bit halves, so larger values are cut: 70000
    // would arrive as 4464. Use SetRangeMin and SetRangeMax for such ranges, as they pass the full
    // number.
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE)
    {
        SendMessage(TBM_SETRANGE, static_cast<WPARAM>(redraw), MAKELPARAM(static_cast<WORD>(minPos), static_cast<WORD>(maxPos)));
    }
    void SetRangeMin(int minPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), minPos); }
    void SetRangeMax(int maxPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maxPos); }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    // Two separate queries, one for each end.
    void GetRange(int& minPos, int& maxPos) const
    {
        minPos = GetRangeMin();
        maxPos = GetRangeMax();
    }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    // TRUE moves the drawn slider along with the position. The range setters do not redraw by
    // default, so setting the range first and the position last shows both.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    // Returns the earlier size, which lets a caller restore it.
    int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
    int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
    int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
    int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
    // The buddy is placed at the trackbar's left (TRUE) or right end; answers
    // the earlier buddy on that side.
    CWnd* SetBuddy(CWnd* buddy, BOOL left = TRUE);
    CWnd* GetBuddy(BOOL left = TRUE) const;
};

// The up-down control (UPDOWN_CLASS).
class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Each bound has a parameter to itself, so no 16-bit packing limits the range. An upper bound
    // below the lower one is accepted and reverses the direction of the arrows.
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    // The results come back through the two addresses, not the return value.
    void GetRange32(int& lower, int& upper) const
    {
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    }
    int SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
    // A position of 0 may be genuine or a failure; pass `error` to tell them apart, since the
    // control sets it nonzero when it cannot get a value. Null is allowed when the caller does not
    // care.
    int GetPos32(BOOL* error = nullptr) const
    {
        return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
    }
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
};

}  // namespace afx
