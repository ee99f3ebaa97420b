#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "ui/components/tools/NewTreeListCtrl.h"

namespace oisa {
class UforStiffsetDBDoorCoder;
}

// The list of the rigid-body database dialog: one top-level item per rigid
// body (column 0 its id, 1 its number of targets, 2 the reference-frame
// mark). A label edited in place asks the server to rename the body; the
// right-button menu's one command exports the clicked body to a file.
class CRbListTreeCtrl : public CNewTreeListCtrl {
public:
    static constexpr UINT kExportCommand = 1;

    // KorvoError "Invalid CMenu pointer" or "Function 'CreatePopupMenu'
    // failed" when the menu cannot be made.
    explicit CRbListTreeCtrl(boost::shared_ptr<oisa::UforStiffsetDBDoorCoder> coder);
    ~CRbListTreeCtrl() override;

    BOOL AllowedEditing(HTREEITEM item) override;
    // Sends the rename (and freezes the dialog) when the new label is a
    // valid name no other item holds in any letter case; otherwise text 289
    // and the old label back.
    BOOL ChangeEditing(HTREEITEM item, const std::string& text) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Asks for a file and sends the export of the remembered item.
    void OnExportRB();
    // The label saved before the last edit back into the worked-on item.
    void restoreLabel();
    // Whether a rename of `oldId` was sent and not answered yet: its item
    // shows the new id already.
    bool renaming(const std::string& oldId) const { return _bRenaming && _sOldLabel == oldId; }
    void endRename() { _bRenaming = false; }

    HMENU popupMenu() const { return _hMenu; }
    HTREEITEM workedItem() const { return _hItem; }

private:
    HMENU _hMenu = nullptr;
    HTREEITEM _hItem = nullptr;
    boost::shared_ptr<oisa::UforStiffsetDBDoorCoder> _pCoder;
    std::string _sOldLabel;
    bool _bRenaming = false;
};
