#pragma once

#include "platform/mfc/AfxCmn.h"

class CNewTreeListCtrl;

// What the two database lists (tips, rigid bodies) share: the left button
// and the in-place editing they allow.
namespace korvo {

// A click on the label of the selected item (or beside it within column 0)
// starts editing column 0 of that item; any other click on an item toggles
// its selection, then the list takes the focus and resets its vertical
// scroll bar. A click outside every item changes nothing.
void dbListLButtonDown(CNewTreeListCtrl& list, CPoint point);

// Every item may be edited.
inline BOOL dbListAllowedEditing(HTREEITEM) { return TRUE; }

}  // namespace korvo
