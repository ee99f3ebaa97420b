/*
 * Lets the user rename rigid bodies in the list and export them to a file, both through requests
 * to the server. A new label shows before the server has answered, so ChangeEditing keeps the old
 * one and its item for restoreLabel to put back. A right click remembers the item under the
 * pointer and opens the menu, whose command comes back through OnCommand to OnExportRB.
 */
#include "ui/app/RbListTreeCtrl.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cctype>

#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "platform/mfc/FileDialog.h"
#include "platform/widgetry/ValidName.h"
#include "ui/app/DBListClicks.h"
#include "support/lang/TxtData.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/TrovixApp.h"

namespace {

// Serves only to compare ids without regard to letter case. The unsigned char parameter keeps
// toupper defined for characters above 127, which are negative where char is signed.
std::string rbUpper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

void rbListShowText(int id)
{
    if (const auto& ctrl = OSPCtrl::getInstanceRef()) ctrl->showMessage(TxtData::getInstance().gettext(id));
}

}  // namespace

CRbListTreeCtrl::CRbListTreeCtrl(boost::shared_ptr<oisa::UforStiffsetDBDoorCoder> coder)
    : CNewTreeListCtrl(false), _pCoder(std::move(coder))
{
    LOG4CPLUS_TRACE(g_logger, "CRbListTreeCtrl::CRbListTreeCtrl begin");
    _hMenu = ::win::CreatePopupMenu();
    // Throwing here skips the destructor, but there is no menu to release yet.
    if (!_hMenu) throw KorvoError(__LINE__, __FILE__, "Function 'CreatePopupMenu' failed");
    ::win::AppendMenu(_hMenu, MF_STRING, kExportCommand, TxtData::getInstance().gettext(257).c_str());
    LOG4CPLUS_TRACE(g_logger, "CRbListTreeCtrl::CRbListTreeCtrl end");
}

CRbListTreeCtrl::~CRbListTreeCtrl()
{
    LOG4CPLUS_TRACE(g_logger, "CRbListTreeCtrl::~CRbListTreeCtrl begin");
    // The menu is attached to no window, so the system does not destroy it along with the list.
    if (_hMenu) ::win::DestroyMenu(_hMenu);
    _hMenu = nullptr;
    LOG4CPLUS_TRACE(g_logger, "CRbListTreeCtrl::~CRbListTreeCtrl end");
}

BOOL CRbListTreeCtrl::AllowedEditing(HTREEITEM item) { return korvo::dbListAllowedEditing(item); }

void CRbListTreeCtrl::OnRButtonDown(UINT, CPoint point)
{
    LOG4CPLUS_TRACE(g_logger, "CRbListTreeCtrl::OnRButtonDown begin");
    if (point.x == -1 && point.y == -1) {
        // From the keyboard: where the pointer is (messages carry no position here).
        ::win::GetCursorPos(&point);
        ScreenToClient(&point);
    }
    UINT flags = 0;
    // Anywhere on an item's row (the list draws the labels itself, so the
    // tree's own label is narrow); below the items nothing.
    if (HTREEITEM item = HitTest(point, &flags);
        item && (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON))) {
        // Stored before the menu opens, because OnExportRB reads the item from here when the
        // command arrives.
        _hItem = item;
        SetItemSelect(item, TRUE, TRUE);
        // TrackPopupMenu wants screen coordinates, while point is relative to the list.
        POINT cursor{};
        ::win::GetCursorPos(&cursor);
        ::win::TrackPopupMenu(_hMenu, 0, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    }
    LOG4CPLUS_TRACE(g_logger, "CRbListTreeCtrl::OnRButtonDown end");
}

void CRbListTreeCtrl::OnLButtonDown(UINT, CPoint point)
{
    korvo::dbListLButtonDown(*this, point);
    Invalidate(TRUE);
}

BOOL CRbListTreeCtrl::ChangeEditing(HTREEITEM item, const std::string& text)
{
    // Read before the base class gets the new text, since the item's label is the only source of
    // the old id.
    _sOldLabel = GetItemText(item, 0);
    _hItem = item;
    const BOOL r = CNewTreeListCtrl::ChangeEditing(item, text);
    if (text == _sOldLabel) return r;
    const bool valid = validName(text);
    bool unique = true;
    // The edited item itself is skipped, so "rb1" may become "RB1", but not while another item is
    // called "Rb1".
    const std::string key = rbUpper(text);
    for (HTREEITEM other = GetRootItem(); other && unique; other = GetNextSiblingItem(other))
        if (other != item && rbUpper(GetItemText(other, 0)) == key) unique = false;
    if (r && valid && unique && _pCoder) {
        _pCoder->onCopyStiffset(text, _sOldLabel, true);
        _bRenaming = true;
        CWnd* frame = GetParent();
        if (auto* dialog = dynamic_cast<DlgRBDBEdit*>(frame ? frame->GetParent() : nullptr)) dialog->freeze();
    } else {
        // This branch also takes an edit the base class refused and a list without a coder, so a
        // label that was not sent does not stay on screen.
        rbListShowText(289);
        SetItemText(item, 0, _sOldLabel.c_str());
    }
    return r;
}

BOOL CRbListTreeCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A zero lParam marks a menu command; a child control with the same id 1 would pass its window
    // handle there.
    if (LOWORD(wParam) == kExportCommand && lParam == 0) {
        OnExportRB();
        return TRUE;
    }
    return CNewTreeListCtrl::OnCommand(wParam, lParam);
}

void CRbListTreeCtrl::OnExportRB()
{
    LOG4CPLUS_DEBUG(g_logger, "CRbListTreeCtrl::OnExportRB begin");
    const std::string id = _hItem ? GetItemText(_hItem, 0) : std::string();
    // The title and the folder are kept in named strings because m_ofn holds only pointers to
    // them, which must stay valid until DoModal returns.
    const std::string title = TxtData::getInstance().gettext(258);
    CFileDialog dialog(FALSE, ".csv", id.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "CSV (*.csv)|*.csv|TXT (*.txt)|*.txt||", this);
    dialog.m_ofn.lpstrTitle = title.c_str();
    // The server writes only inside its own folders: the dialog starts in
    // the data folder they share rather than the program's working folder.
    const boost::shared_ptr<OSPSettings>& store = theApp.settingsStore();
    const std::string folder = store ? store->dataPath() : std::string();
    if (!folder.empty()) dialog.m_ofn.lpstrInitialDir = folder.c_str();
    if (dialog.DoModal() == IDOK) {
        const std::string path(dialog.GetPathName());
        if (!_pCoder) throw KorvoError(__LINE__, __FILE__, "Invalid pointer");
        _pCoder->onExportStiffset(id, path);
    }
    LOG4CPLUS_DEBUG(g_logger, "CRbListTreeCtrl::OnExportRB end");
}

void CRbListTreeCtrl::restoreLabel()
{
    if (_hItem) SetItemText(_hItem, 0, _sOldLabel.c_str());
}
