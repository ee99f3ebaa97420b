/*
 * Turns tray icon clicks into a popup menu or a direct command, and runs the commands that arrive
 * as WM_COMMAND. OnWndMsg is the entry for both: a right click builds and tracks the menu, a left
 * click sends the id of its first item, and either way the id ends in runCommand. The menu is
 * built anew each time from the controller's state, so checks, greying and the visible items are
 * current when it opens. Commands are checked against the server connection again when they run,
 * since the state may have changed and other windows send ids too.
 */
#include "ui/app/SystemTrayNotificationReceiver.h"

#include <log4cplus/loggingmacros.h>

#include "platform/timekeep/Sleep.h"
#include "platform/widgetry/DlgSupportPswd.h"
#include "support/lang/TxtData.h"
#include "ui/app/AboutDlg.h"
#include "ui/app/DlgProbeButtons.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/HelpDocument.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OmbrelServerPanelApp.h"

namespace {

std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

UINT itemFlags(bool checked, bool greyed)
{
    return MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED) | (greyed ? MF_GRAYED : MF_ENABLED);
}

// The menu keeps its own copy of the string, so the temporary returned by text() may die after the
// call.
void append(HMENU menu, UINT id, unsigned textId, bool checked = false, bool greyed = false)
{
    ::win::AppendMenu(menu, itemFlags(checked, greyed), id, text(textId).c_str());
}

void separator(HMENU menu) { ::win::AppendMenu(menu, MF_SEPARATOR, 0, nullptr); }

void submenu(HMENU menu, HMENU sub, unsigned textId)
{
    ::win::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text(textId).c_str());
}

}  // namespace

CSystemTrayNotificationReceiver::CSystemTrayNotificationReceiver(CMainWindow* mainWindow) : _pMainWindow(mainWindow)
{
    // The window is never shown but needs a real handle, as the owner of the popup menu and the
    // target of the tray and command messages.
    CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
}

CSystemTrayNotificationReceiver::~CSystemTrayNotificationReceiver()
{
    closeAboutBox();
    _pProbeButtons.reset();
    // The handle is set only while openPopupMenu is tracking, so this covers destruction during
    // that time.
    if (_hPopupMenu) ::win::DestroyMenu(_hPopupMenu);
    if (m_hWnd && ::win::IsWindow(m_hWnd)) DestroyWindow();
}

CDlgProbeButtons* CSystemTrayNotificationReceiver::probeButtons() const
{
    // The object outlives its window when the user closes the panel, so a pointer alone does not
    // mean that the panel is open.
    return _pProbeButtons && _pProbeButtons->IsWindow() ? _pProbeButtons.get() : nullptr;
}

// Every item that buildMenu greys without the server must be listed here, or the same id would
// still run when sent directly. Some ids, such as 4, 19 and 39, have no item in this menu and are
// covered by this check alone.
bool CSystemTrayNotificationReceiver::needsServer(UINT id)
{
    switch (id) {
    case 3: case 4: case 5: case 8: case 10: case 13: case 19: case 21: case 23: case 24: case 27: case 28:
    case 31: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 41: case 43:
        return true;
    default: return false;
    }
}

void CSystemTrayNotificationReceiver::buildMenu(HMENU menu)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    // Without a controller the menu stays empty, which runDefaultCommand handles.
    if (!ctrl) return;
    const OAData::Actions action = ctrl->currentAction();
    const bool lite = ctrl->liteOsp();
    const int status = ctrl->sensorStatusValue();
    // Without the server what needs it is greyed.
    const bool off = !ctrl->serverConnected();

    // This item must stay first: the default item and the left click both go by position 0, not by
    // id.
    append(menu, 1, 45, _pMainWindow && _pMainWindow->IsWindowVisible());
    append(menu, 9, 51, ctrl->isDetectionWindowVisible());
    separator(menu);
    if (!lite) {
        const HMENU modes = ::win::CreatePopupMenu();
        // The mode can be switched only while no action runs or the running one is Measure; any
        // other action greys both entries.
        const bool fixed = off || (action != OAData::NoAction && action != OAData::Measure);
        append(modes, 31, 218, ctrl->mode() == OAData::ProbeMeasure, fixed);
        append(modes, 32, 220, ctrl->mode() == OAData::ReflectorMeasure, fixed);
        // A submenu belongs to its parent once attached, so destroying the top menu frees it too.
        submenu(menu, modes, 219);
    }
    append(menu, 3, 47, false, off || !ctrl->measureAllowedOrMandatory());
    if (ctrl->allowTipSelect()) {
        separator(menu);
        append(menu, 23, 114, false, off);
    }
    separator(menu);
    const bool measure = !off && ctrl->measureAllowed();
    if (ctrl->partAlignement()) append(menu, 36, 287, false, !measure);
    if (ctrl->targetsTracking()) append(menu, 35, 247, false, !measure);
    if (ctrl->ombrelControl()) append(menu, 37, 290, false, !measure);
    // The separator depends on the same three conditions as the items above, so that two
    // separators never meet when none of them is shown.
    if (ctrl->partAlignement() || ctrl->targetsTracking() || ctrl->ombrelControl()) separator(menu);
    append(menu, 24, 127, false, off || !ctrl->noExclusiveAction());
    append(menu, 10, 54, false, off || !ctrl->measureAllowedWithFreeReference());
    if (!lite) append(menu, 21, 79, false, off || !ctrl->measureAllowedWithReference());
    append(menu, 8, kReferenceSelectionText, false, off || !ctrl->noExclusiveAction());
    separator(menu);

    const HMENU tools = ::win::CreatePopupMenu();
    append(tools, 25, 141);
    append(tools, 27, 162, false, off);
    // Items 43 and 34 share one separator, placed by whichever comes first. With status 9 and a
    // local server it goes before 43 and 34 adds none; with status 5 item 43 is left out and 34
    // places it.
    bool separated = false;
    if (status >= 9) {
        separator(tools);
        separated = true;
        append(tools, 43, status == 9 ? 325 : 324, false, off);
    }
    // This is an exact string comparison, so a host name for the same machine does not bring up
    // the item.
    if (ctrl->oisSettings()._sServerAddress == "127.0.0.1" && !lite) {
        if (!separated) separator(tools);
        append(tools, 34, 222, false, off || !ctrl->sensorStatusFrom10());
    }
    const int level = static_cast<int>(ctrl->getPasswdUserLevel());
    if (level >= 1) {
        separator(tools);
        append(tools, 13, 184, ctrl->consoleShown(), off);
        append(tools, 22, kProbeButtonsText);
    }
    // Diagnostic mode shows this item even at level 0, where items 13 and 22 are missing.
    if (level >= 2 || ctrl->diagnosticMode())
        append(tools, 28, 165, ctrl->imagesLogged(), off || !ctrl->sensorStatusFrom10());
    separator(tools);
    append(tools, 42, 314);
    submenu(menu, tools, 166);

    separator(menu);
    append(menu, 29, 188);
    append(menu, 7, 53);
}

void CSystemTrayNotificationReceiver::openPopupMenu()
{
    _hPopupMenu = ::win::CreatePopupMenu();
    buildMenu(_hPopupMenu);
    ::win::SetMenuDefaultItem(_hPopupMenu, 0, TRUE);
    POINT cursor{};
    ::win::GetCursorPos(&cursor);
    // A menu tracked from a tray icon may stay open after a click elsewhere unless the program is
    // in the foreground; the empty message posted after tracking belongs to the same well-known
    // recipe.
    if (_pMainWindow) _pMainWindow->SetForegroundWindow();
    ::win::TrackPopupMenu(_hPopupMenu, 0, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    if (_pMainWindow) _pMainWindow->PostMessage(WM_NULL, 0, 0);
    ::win::DestroyMenu(_hPopupMenu);
    // Cleared so that the destructor does not destroy the menu a second time.
    _hPopupMenu = nullptr;
}

void CSystemTrayNotificationReceiver::runDefaultCommand()
{
    if (_pMainWindow) _pMainWindow->SetForegroundWindow();
    HMENU menu = ::win::CreatePopupMenu();
    buildMenu(menu);
    // The menu is built but not shown, just to learn its first command. An empty menu yields
    // 0xFFFFFFFF and nothing is sent.
    const UINT command = ::win::GetMenuItemID(menu, 0);
    if (command != 0xFFFFFFFF) SendMessage(WM_COMMAND, command, 0);
    ::win::DestroyMenu(menu);
}

void CSystemTrayNotificationReceiver::toggleMainWindow()
{
    if (!_pMainWindow) return;
    // Without a tray icon nothing could bring a hidden window back.
    if (_pMainWindow->IsWindowVisible() && _pMainWindow->hasTrayIcon()) {
        _pMainWindow->ShowWindow(SW_MINIMIZE);
        _pMainWindow->UpdateWindow();
        _pMainWindow->ShowWindow(SW_HIDE);
        return;
    }
    // SW_RESTORE undoes both the minimising and the hiding above. A visible window without a tray
    // icon also comes here and is raised to the topmost level without moving or resizing.
    _pMainWindow->ShowWindow(SW_RESTORE);
    _pMainWindow->UpdateWindow();
    ::win::SetWindowPos(_pMainWindow->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CSystemTrayNotificationReceiver::toggleProbeButtons()
{
    if (probeButtons()) {
        _pProbeButtons->DestroyWindow();
        _pProbeButtons.reset();
        return;
    }
    // Also a panel whose window was closed: made again.
    std::unique_ptr<CDlgProbeButtons> panel(new CDlgProbeButtons(nullptr));
    if (!panel->Create(CDlgProbeButtons::IDD, nullptr)) {
        LOG4CPLUS_ERROR(g_logger, "the probe buttons panel cannot be created");
        _pProbeButtons.reset();
        return;
    }
    panel->ShowWindow(SW_SHOW);
    // The member takes the panel only after creation succeeded; a leftover object whose window was
    // closed is deleted here.
    _pProbeButtons = std::move(panel);
}

void CSystemTrayNotificationReceiver::askPassword()
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    CDlgSupportPswd dialog(text(74), nullptr);
    // Cancelling leaves the current user level as it was.
    if (dialog.DoModal() != IDOK) return;
    // The controller may be gone once the modal loop ended.
    const boost::shared_ptr<OSPCtrl> now = OSPCtrl::getInstance();
    if (!now) return;
    now->setUserPasswd(now->codeString(dialog.GetPswd()));
    // The level is read back after the password is set, and level 0 brings the message. A higher
    // level shows in the next menu, because buildMenu asks for it each time.
    if (now->getPasswdUserLevel() == USER_LEVEL_0) now->showMessage(text(333));
}

void CSystemTrayNotificationReceiver::openHelpDocument()
{
    korvo::openLanguageDocument(m_hWnd, "help document", [](const std::string& root, const std::string& language) {
        return root + "/help/Trovix_" + language + ".pdf";
    });
}

void CSystemTrayNotificationReceiver::runCommand(UINT id)
{
    // The shared pointer keeps the controller alive until the command has finished, even if the
    // command leads to its release elsewhere.
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    const auto stereoCalibration = [&ctrl](int kind) {
        // The kind is set before the action starts, so the controller already holds it when
        // onAction runs.
        ctrl->setStereoCalibMode(kind);
        ctrl->onAction(OAData::StereoCalib);
    };
    if (needsServer(id) && !ctrl->serverConnected()) {
        // From another window than the menu (which greys it): said why.
        LOG4CPLUS_INFO(g_logger, "menu command " << id << ": no server");
        ctrl->showMessage(text(32));
        return;
    }
    switch (id) {
        case 1: toggleMainWindow(); break;
        case 3: stereoCalibration(3); break;
        case 4: ctrl->onAction(OAData::TipPosCalib); break;
        case 5: ctrl->onAction(OAData::TipDirCalib); break;
        case 7:
            ctrl->shutdownServer();
            timekeep::sleepMs(300);
            ::win::PostQuitMessage(0);
            break;
        case 8: ctrl->openReferenceSelection(this); break;
        case 9: ctrl->showDetectionWindow(!ctrl->isDetectionWindowVisible()); break;
        case 10: ctrl->onAction(OAData::RFDetector); break;
        case 11:
            if (g_pServerPanel) g_pServerPanel->showTipInfo();
            break;
        case 13: ctrl->toggleConsole(); break;
        case 19: ctrl->onAction(OAData::RBEdit); break;
        case 21: ctrl->onAction(OAData::RFExtend); break;
        case 22: toggleProbeButtons(); break;
        case 23:
            if (const boost::shared_ptr<DlgTipDBEdit> tips = ctrl->tipDBWindow()) {
                if (!tips->IsWindowVisible()) tips->ShowWindow(SW_SHOW);
                tips->SetFocus();
            }
            break;
        case 24:
            // Unlike the tip window above, this one is shown without being activated, so the focus
            // stays where it was.
            if (const boost::shared_ptr<DlgRBDBEdit> bodies = ctrl->stiffsetDBWindow())
                if (!bodies->IsWindowVisible()) bodies->ShowWindow(SW_SHOWNA);
            break;
        case 25: askPassword(); break;
        case 27: ctrl->showSettingsWindow(); break;
        case 28: ctrl->toggleImageLogging(); break;
        case 29: showAboutBox(); break;
        case 31: ctrl->onReqMode(OAData::ProbeMeasure); break;
        case 32: ctrl->onReqMode(OAData::ReflectorMeasure); break;
        case 33: ctrl->onReqMode(static_cast<OAData::OmbrelMode>(4)); break;
        case 38: ctrl->onReqMode(static_cast<OAData::OmbrelMode>(6)); break;
        case 34: ctrl->onAction(OAData::ImagePreview); break;
        case 35: ctrl->onAction(OAData::FurtherAction10); break;
        case 36: ctrl->onAction(OAData::FurtherAction11); break;
        case 37: ctrl->onAction(OAData::FurtherAction12); break;
        case 39: stereoCalibration(1); break;
        case 40: stereoCalibration(2); break;
        case 41: stereoCalibration(3); break;
        case 42: openHelpDocument(); break;
        case 43: {
            const int status = ctrl->sensorStatusValue();
            // The status is read again because it may have changed since the menu was built.
            // Status 9 sends false, 10 and above send true, and below 9 nothing is sent.
            if (status >= 9) ctrl->onSetStandBy(status != 9);
            break;
        }
        default: break;  // 12, 15, 17, 18, 20, 26 and unknown ids
    }
}

BOOL CSystemTrayNotificationReceiver::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        try {
            // The low word carries the command id; the high word is ignored, so menu items and
            // controls of other windows are treated alike.
            runCommand(LOWORD(static_cast<std::uintptr_t>(wParam)));
        } catch (const std::exception& e) {
            // A failing command is logged and counts as handled, so that the exception does not
            // leave through the window procedure.
            LOG4CPLUS_ERROR(g_logger, "menu command " << LOWORD(static_cast<std::uintptr_t>(wParam)) << ": " << e.what());
        }
        if (result) *result = 0;
        return TRUE;
    }
    if (message != kTrayMessage) return CWnd::OnWndMsg(message, wParam, lParam, result);
    // The low word of lParam holds the mouse message that the tray icon passes on.
    switch (LOWORD(static_cast<std::uintptr_t>(lParam))) {
        case WM_RBUTTONDOWN:
        case WM_CONTEXTMENU: openPopupMenu(); break;
        case WM_LBUTTONDOWN: runDefaultCommand(); break;
        default: break;
    }
    if (result) *result = 1;
    return TRUE;
}
