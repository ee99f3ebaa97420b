/*
 * Is at once the receiver of the tip database's events and the dialog that shows them, so the
 * handlers change the list and the fields directly. All of them except the one for the whole list
 * begin with wakeUp(), which ends the wait for an answer. Rows are found by tip name; column 1
 * holds the diameter, column 2 the calibration text. An activated tip is also passed on to the
 * controller, the main window, the detection window and the rigid-body dialog.
 */
#include "ui/app/OspTipDBToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "platform/widgetry/MsgWnd.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/TipListTreeCtrl.h"

namespace {

std::string tipEventText(unsigned id) { return TxtData::getInstance().gettext(id); }

void showTipEventText(unsigned id)
{
    if (const auto ctrl = OSPCtrl::getInstance()) ctrl->msgBox(tipEventText(id), 0, 200, MsgWnd::MSG_INFO, "", nullptr);
}

void listTipsAgain()
{
    if (const auto ctrl = OSPCtrl::getInstance())
        if (const auto coder = ctrl->tipDBCoder()) coder->onListTipsCal();
}

}  // namespace

OspTipDBToUCB::OspTipDBToUCB(CWnd* parent) : oisa::TipDBToUCB(), DlgTipDBEdit(parent) {}

OspTipDBToUCB::~OspTipDBToUCB() { _pMainWindow.reset(); }

void OspTipDBToUCB::onTipListCal(std::list<ProbeTipProperties>& tips) { fillTipList(tips); }

void OspTipDBToUCB::onTipAdded(const std::string& name, bool ok)
{
    wakeUp();
    if (!ok) {
        // Asks for the whole list again after a refusal, so that the rows follow what the server
        // reports.
        listTipsAgain();
        showTipEventText(110);
        return;
    }
    if (!checkTipAbsent(name) || !_pList) return;
    HTREEITEM item = _pList->InsertItem(name.c_str());
    // The item data keeps the bent flag as 1 or 0; onTipActivated reads it back for the
    // controller.
    _pList->SetItemData(item, bentChecked() ? 1 : 0);
    _pList->SetItemText(item, 2, tipEventText(60).c_str());
    // A name equal to the one in the field is taken as this dialog's own new tip, so the diameter
    // comes from the field too.
    if (nameText() == name) {
        _pList->SetItemText(item, 1, diameterText().c_str());
        _pList->SelectItem(item);
        refreshState();
    } else {
        // Created by another client: the tip's information completes the row.
        _pList->SetItemText(item, 1, "");
        // The dialog stays frozen until an answer calls wakeUp(), normally onTipInfo for the tip
        // requested here.
        freeze();
        if (const auto ctrl = OSPCtrl::getInstance())
            if (const auto coder = ctrl->tipDBCoder()) coder->onGetTip(name);
    }
}

void OspTipDBToUCB::onTipDeleted(const std::string& name, bool ok)
{
    wakeUp();
    if (!ok) {
        listTipsAgain();
        showTipEventText(112);
    } else if (HTREEITEM item = findTipItem(name)) {
        _pList->DeleteItem(item);
        refreshState();
    } else {
        LOG4CPLUS_ERROR(g_logger, "Tip DB Item should exist : " << name);
    }
    SetFocus();
}

void OspTipDBToUCB::onTipModified(const std::string& name, bool ok)
{
    wakeUp();
    if (!ok) {
        showTipEventText(111);
        // The server kept the old name, so the label in the list goes back to it.
        if (_pList) _pList->restoreLabel();
        return;
    }
    // The text-changed reaction refreshes the state.
    SetDlgItemText(IDC_NAME, name.c_str());
}

void OspTipDBToUCB::onTipActivated(const std::string& name, double diameter, bool calibrated, bool ok)
{
    wakeUp();
    if (!ok) return;
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    ctrl->setActiveTip(name);
    ctrl->setActiveTipValue(diameter);
    // An empty name means that no tip is active and gives status 0. A named tip gives 2 when
    // calibrated, else 1.
    if (!name.empty()) {
        HTREEITEM item = findTipItem(name);
        // The tip must already have its row, so the list or the added event has to be handled
        // before the activation.
        if (!item) throw KorvoError(__LINE__, "OspTipDBToUCB", "Activated Tip does not exist in OSP !");
        ctrl->setActiveTipFlag(_pList->GetItemData(item) != 0);
        ctrl->setTipStatus(calibrated ? 2 : 1);
    } else {
        ctrl->setTipStatus(0);
    }
    refreshState();
    if (_pMainWindow) {
        _pMainWindow->setTipName(name);
        _pMainWindow->setTipCalibrated(calibrated);
    }
    if (const auto& detection = ctrl->detectionWindow()) detection->UpdateInfo();
    LOG4CPLUS_DEBUG(g_logger, "active tip " << name << (calibrated ? " (calibrated)" : ""));
    refreshState();
    if (const auto rbDB = ctrl->stiffsetDBWindow(); rbDB && rbDB->GetSafeHwnd()) rbDB->refresh();
}

void OspTipDBToUCB::onTipInfo(const std::string& name, double diameter, bool calibrated)
{
    wakeUp();
    HTREEITEM item = findTipItem(name);
    if (!item) {
        LOG4CPLUS_ERROR(g_logger, "Tip DB Item should exist : " << name);
    } else {
        _pList->SetItemText(item, 1, seventeenDigits(diameter).c_str());
        // Text 59 marks a calibrated tip and 60 an uncalibrated one, the same text a new row gets
        // in onTipAdded.
        _pList->SetItemText(item, 2, tipEventText(calibrated ? 59 : 60).c_str());
        refreshState();
    }
    wakeUp();
}
