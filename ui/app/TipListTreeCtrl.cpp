/*
 * Turns mouse, menu and rename events of the tree list into calls on the dialog and the coder. A
 * right click remembers its item in _hItem, and the menu command that follows reads the name from
 * there. Renaming uses the same field together with _sOldLabel, so that a refused name can be
 * undone. The dialog is looked up anew for each event, and without one the calls to it are
 * skipped.
 */
#include "ui/app/TipListTreeCtrl.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cctype>

#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "platform/widgetry/ValidName.h"
#include "support/lang/TxtData.h"
#include "ui/app/DBListClicks.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"

namespace {

std::string tipListText(unsigned id) { return TxtData::getInstance().gettext(id); }

std::string tipListUpper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

CTipListTreeCtrl::CTipListTreeCtrl(const boost::shared_ptr<oisa::UforTipDBDoorCoder>& coder)
    : CNewTreeListCtrl(false), _pCoder(coder)
{
    try {
        _hMenu = ::win::CreatePopupMenu();
        // The throw ends in the handler below, so construction still succeeds with _hMenu null;
        // the right click and the destructor test for that.
        if (!_hMenu) throw KorvoError(__LINE__, "CTipListTreeCtrl", "Function 'CreatePopupMenu' failed");
        ::win::AppendMenu(_hMenu, MF_STRING, ID_RESET_CALIBRATION, tipListText(318).c_str());
        ::win::AppendMenu(_hMenu, MF_STRING, ID_RESET_ALL_CALIBRATIONS, tipListText(319).c_str());
    } catch (const Error&) {
        // Logged where it was raised: the list goes without its menu.
    }
}

CTipListTreeCtrl::~CTipListTreeCtrl()
{
    if (_hMenu) ::win::DestroyMenu(_hMenu);
}

DlgTipDBEdit* CTipListTreeCtrl::dialog() const
{
    CWnd* frame = GetParent();
    // FromHandlePermanent finds only windows that already have their own C++ object, so the cast
    // sees the real class; any other parent gives null.
    return frame ? dynamic_cast<DlgTipDBEdit*>(CWnd::FromHandlePermanent(::win::GetParent(frame->GetSafeHwnd())))
                 : nullptr;
}

CPoint CTipListTreeCtrl::clickPoint(CPoint point) const
{
    // Only the pair (-1, -1) stands for "no position" and is replaced by the cursor's place in
    // client coordinates; (-1, 5) is used as it is.
    if (point.x != -1 || point.y != -1) return point;
    POINT p{};
    ::win::GetCursorPos(&p);
    ScreenToClient(&p);
    return CPoint(p.x, p.y);
}

BOOL CTipListTreeCtrl::AllowedEditing(HTREEITEM item) { return korvo::dbListAllowedEditing(item); }

void CTipListTreeCtrl::OnLButtonDown(UINT, CPoint point)
{
    korvo::dbListLButtonDown(*this, point);
    Invalidate(TRUE);
}

void CTipListTreeCtrl::OnRButtonDown(UINT, CPoint point)
{
    LOG4CPLUS_TRACE(g_logger, "CTipListTreeCtrl::OnRButtonDown begin");
    const CPoint at = clickPoint(point);
    UINT flags = 0;
    if (HTREEITEM item = HitTest(at, &flags)) {
        // Must be set before the menu opens, since OnCommand takes the tip from it.
        _hItem = item;
        SelectItem(item);
        POINT screen{};
        ::win::GetCursorPos(&screen);
        // The menu wants screen coordinates, hence the cursor position and not the client point of
        // the hit test. The choice comes back to this window as a command.
        if (_hMenu) ::win::TrackPopupMenu(_hMenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, GetSafeHwnd(), nullptr);
    }
    LOG4CPLUS_TRACE(g_logger, "CTipListTreeCtrl::OnRButtonDown end");
}

void CTipListTreeCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    if (!_dblClick) return;
    UINT flags = 0;
    HTREEITEM item = HitTest(clickPoint(point), &flags);
    if (!item) return;
    const bool children = ItemHasChildren(item) != 0;
    if (children) Expand(item, TVE_TOGGLE);
    SelectItem(item);
    // An item with children only opens or closes; just a leaf activates a tip.
    if (children) return;
    std::string name = GetItemText(item, 0);
    const std::string mark = GetItemText(item, 3);
    // A leading "*" in column 3 makes the double click pass an empty name instead of the item's
    // own.
    if (!mark.empty() && mark[0] == '*') name.clear();
    if (DlgTipDBEdit* dlg = dialog()) dlg->activateTip(name);
}

BOOL CTipListTreeCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    DlgTipDBEdit* dlg = dialog();
    switch (LOWORD(wParam)) {
        case ID_RESET_CALIBRATION:
            if (dlg) dlg->askResetTipCalibration(_hItem ? GetItemText(_hItem, 0) : std::string());
            return TRUE;
        case ID_RESET_ALL_CALIBRATIONS:
            if (dlg) dlg->askResetAllCalibrations();
            return TRUE;
        default:
            return CNewTreeListCtrl::OnCommand(wParam, lParam);
    }
}

BOOL CTipListTreeCtrl::ChangeEditing(HTREEITEM item, const std::string& newText)
{
    _hItem = item;
    // Read before the base class call, which may already put the new text into the item.
    _sOldLabel = GetItemText(item, 0);
    const BOOL result = CNewTreeListCtrl::ChangeEditing(item, newText);
    const bool valid = validName(newText);
    bool unique = true;
    // Compares with the top-level items only. The renamed item is skipped, so changing just the
    // case of its own name, "ball" to "Ball", is accepted.
    for (HTREEITEM other = GetRootItem(); other && unique; other = GetNextSiblingItem(other))
        if (other != item && tipListUpper(GetItemText(other, 0)) == tipListUpper(newText)) unique = false;
    if (result && valid && unique) {
        if (_pCoder) _pCoder->onSetTip(_sOldLabel, newText);
        if (DlgTipDBEdit* dlg = dialog()) dlg->freeze();
    } else {
        // Also reached when the base class refuses the edit, not just for an invalid or duplicate
        // name.
        if (const auto ctrl = OSPCtrl::getInstance()) ctrl->msgBox(tipListText(289), 0, 200, MsgWnd::MSG_INFO, "", nullptr);
        restoreLabel();
    }
    return result;
}

void CTipListTreeCtrl::restoreLabel()
{
    if (_hItem) SetItemText(_hItem, 0, _sOldLabel.c_str());
}
