/*
 * One hit test decides whether a left click opens column 0 for editing or toggles the item's
 * selection.
 */
#include "ui/app/DBListClicks.h"

#include "ui/components/tools/NewTreeListCtrl.h"

namespace korvo {

void dbListLButtonDown(CNewTreeListCtrl& list, CPoint point)
{
    UINT flags = 0;
    HTREEITEM item = list.HitTest(point, &flags);
    const bool inColumn0 = list.GetColumnsNum() > 0 && point.x < list.GetColumnWidth(0);
    const bool onLabel = item && ((flags & TVHT_ONITEMLABEL) || ((flags & TVHT_ONITEMRIGHT) && inColumn0));
    // Editing returns early, so the list does not take the focus back afterwards.
    if (onLabel && list.IsItemSelected(item)) {
        list.EditLabel(item, 0);
        return;
    }
    if (item) list.SwapItemSelect(item);
    list.SetFocus();
    list.ResetVertScrollBar();
}

}  // namespace korvo
