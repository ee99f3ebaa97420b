#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "ui/components/tools/NewTreeListCtrl.h"

namespace oisa {
class UforTipDBDoorCoder;
}
class DlgTipDBEdit;

// The list of the tip database dialog: the dialog's four columns, a popup
// menu with the two calibration resets, activation by double click and
// validated renaming in place. It reaches the dialog as its frame's parent.
class CTipListTreeCtrl : public CNewTreeListCtrl {
public:
    enum { ID_RESET_CALIBRATION = 1, ID_RESET_ALL_CALIBRATIONS = 2 };

    // Makes the popup menu; when the system cannot, the program's Error is
    // logged and the list has none.
    explicit CTipListTreeCtrl(const boost::shared_ptr<oisa::UforTipDBDoorCoder>& coder);
    ~CTipListTreeCtrl() override;

    void setDoubleClick(unsigned char flag) { _dblClick = flag; }
    BOOL AllowedEditing(HTREEITEM item) override;
    // Sends the rename (and freezes the dialog) when the new name is valid
    // and no other tip has it in any letter case; else text 289 and the old
    // label back.
    BOOL ChangeEditing(HTREEITEM item, const std::string& text) override;
    // The label the list remembered, back into its item.
    void restoreLabel();
    HMENU popupMenu() const { return _hMenu; }

    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    DlgTipDBEdit* dialog() const;
    CPoint clickPoint(CPoint point) const;

    unsigned char _dblClick = 0;
    boost::shared_ptr<oisa::UforTipDBDoorCoder> _pCoder;
    HMENU _hMenu = nullptr;
    std::string _sOldLabel;
    HTREEITEM _hItem = nullptr;
};
