/*
 * Applies the database answers in two places: the controller's table of bodies and the list of the
 * dialog, which is this same object through its DlgRBDBEdit base. The handlers for copy, delete
 * and modify wake the dialog first, success or not, then show a text on failure or update table
 * and list on success. A rename arrives as a copy with moved set, after the list item has already
 * taken the new label, so success ends the rename and failure puts the label back.
 */
#include "ui/app/OspRBDBToUCB.h"

#include <log4cplus/loggingmacros.h>

#include <vector>

#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/DlgSelectRef.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/RbListTreeCtrl.h"

namespace {

std::string rbText(int id)
{
    return TxtData::getInstance().gettext(id);
}

void rbShow(int id)
{
    if (const auto& ctrl = OSPCtrl::getInstanceRef()) ctrl->showMessage(rbText(id));
}

}  // namespace

OspRBDBToUCB::~OspRBDBToUCB() = default;

void OspRBDBToUCB::onStiffsetList(std::list<std::string>& ids, std::list<unsigned>& counts)
{
    // A list from the server replaces whatever rename was awaited.
    if (list()) list()->endRename();
    if (const auto& ctrl = OSPCtrl::getInstanceRef()) {
        const std::vector<std::string> names(ids.begin(), ids.end());
        ctrl->setStiffsetList(names, std::vector<unsigned>(counts.begin(), counts.end()));
        if (ctrl->selectRefDialog()) ctrl->selectRefDialog()->fillBodies(names);
    }
    // The controller has taken the list by now even if the dialog has no window; only filling the
    // dialog needs one.
    if (GetSafeHwnd()) fill(ids, counts);
}

// The event changes nothing in the dialog or the controller.
void OspRBDBToUCB::onStiffsetError(OAData::DBResult) {}

void OspRBDBToUCB::onStiffsetCopied(const std::string& id, unsigned count, OAData::DBResult result, bool moved)
{
    wakeUp();
    if (result != OAData::DBSuccess) {
        rbShow(moved ? 322 : 125);
        if (moved && list()) {
            list()->restoreLabel();
            list()->endRename();
        }
        return;
    }
    if (const auto& ctrl = OSPCtrl::getInstanceRef()) ctrl->addStiffset(id, count);
    // The controller's table holds the body already; without a list window there is nothing more
    // to update.
    if (!list() || !list()->GetSafeHwnd()) return;
    if (moved) {
        list()->endRename();
        // The edited item shows the new id already: it takes the count, and
        // the name field follows the renamed body.
        if (HTREEITEM item = findItem(id)) {
            list()->SetItemText(item, 1, std::to_string(count).c_str());
            nameField().SetWindowText(id.c_str());
            list()->SelectItem(item);
            refresh();
            return;
        }
    }
    // Reached by a plain copy, and by a rename whose item was not found, which then gets a new
    // item. An id that mustNotExist turns down adds no second item.
    if (!mustNotExist(id)) return;
    HTREEITEM item = list()->InsertItem(id.c_str());
    list()->SetItemText(item, 1, std::to_string(count).c_str());
    if (getName() == id) {
        list()->SelectItem(item);
        refresh();
    }
}

void OspRBDBToUCB::onStiffsetDeleted(const std::string& id, OAData::DBResult result)
{
    wakeUp();
    if (result != OAData::DBSuccess) {
        rbShow(126);
    } else {
        // For a rename the old id leaves the table as well, although its list item stays.
        if (const auto& ctrl = OSPCtrl::getInstanceRef()) ctrl->removeStiffset(id);
        if (list() && list()->renaming(id)) {
            // The source of a rename: its item shows the new id already.
        } else if (HTREEITEM item = findItem(id)) {
            list()->DeleteItem(item);
            refresh();
        } else {
            LOG4CPLUS_ERROR(g_logger, "RB DB Item should exist : " << id);
        }
    }
    if (GetSafeHwnd()) SetFocus();
}

void OspRBDBToUCB::onStiffsetModified(const std::string& id, unsigned count, OAData::DBResult result)
{
    wakeUp();
    if (result != OAData::DBSuccess) {
        rbShow(174);
        return;
    }
    if (const auto& ctrl = OSPCtrl::getInstanceRef()) ctrl->setStiffsetTargetCount(id, count);
    HTREEITEM item = findItem(id);
    // Thrown after the controller's table has taken the new count. The check has to come before
    // the item is used below.
    if (!item) throw KorvoError(__LINE__, __FILE__, "Modified stiffset should exist !");
    list()->SetItemText(item, 1, std::to_string(count).c_str());
    if (getName() == id) {
        list()->SelectItem(item);
        refresh();
    }
}

void OspRBDBToUCB::onStiffsetExported(const std::string& id, OAData::DBResult result)
{
    LOG4CPLUS_TRACE(g_logger, "OspRBDBToUCB::onStiffsetExported begin (" << id << ", " << static_cast<int>(result)
                                                                         << ")");
    // 262 stays for results the switch does not name. Result 4, for example, gives 260, the same
    // as 1 and 8.
    int textId = 262;
    switch (static_cast<int>(result)) {
    case 0: textId = 259; break;
    case 1:
    case 4:
    case 8: textId = 260; break;
    case 9: textId = 261; break;
    case OAData::DBPathRefused: textId = 334; break;
    default: break;
    }
    // Fetched apart from rbShow, so the text is logged even when there is no controller to show
    // it.
    const std::string message = rbText(textId);
    LOG4CPLUS_INFO(g_logger, message);
    rbShow(textId);
    LOG4CPLUS_TRACE(g_logger, "OspRBDBToUCB::onStiffsetExported end");
}

void OspRBDBToUCB::onStiffsetInfo(const std::string&, const Rb::Stiffset&) {}
