/*
 * Guards against a second running instance with a named mutex, holds the shared window references
 * and puts the active tip's data into a message. initServerPanel stores the main window only when
 * it has won the mutex, and releaseGuard undoes the mutex part alone.
 */
#include "ui/app/OmbrelServerPanelApp.h"

#include <log4cplus/loggingmacros.h>

#include "platform/widgetry/DisplayMsgWnd.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/TextFormat.h"

void COmbrelServerPanelApp::resetPanel()
{
    _pMainWindow.reset();
    _pTrayNotifyWnd.reset();
}

void COmbrelServerPanelApp::releaseGuard()
{
    // Windows lets only the owning thread release a mutex, so this belongs on the thread that
    // called initServerPanel.
    if (!_hGuard) return;
    win::HANDLE guard = static_cast<win::HANDLE>(_hGuard);
    _hGuard = nullptr;
    win::ReleaseMutex(guard);
    win::CloseHandle(guard);
}

bool COmbrelServerPanelApp::initServerPanel(const boost::shared_ptr<CMainWindow>& mainWindow)
{
    // The process keeps the mutex until it ends.
    const win::HANDLE mutex = win::CreateMutex(g_sInstanceMutexName, true);
    // CreateMutex also returns a handle when the name exists, so only the last error tells the
    // cases apart. It must be read before another call changes it.
    if (mutex && win::GetLastError() != win::ERROR_ALREADY_EXISTS) {
        releaseGuard();
        _hGuard = mutex;
        _pMainWindow = mainWindow;
        return true;
    }
    // An open handle would keep the mutex name alive after the other instance ended.
    if (mutex) win::CloseHandle(mutex);
    LOG4CPLUS_WARN(g_logger, "another instance of the program runs");
    TxtData& texts = TxtData::getInstance();
    displayMsgWnd(texts.gettext(58), 0, 200, MsgWnd::MSG_INFO, texts.gettext(161), texts.gettext(6),
                  texts.gettext(7), nullptr);
    return false;
}

void COmbrelServerPanelApp::showTipInfo()
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    TxtData& texts = TxtData::getInstance();
    if (ctrl->tipStatus() == 0) {
        ctrl->showMessage(texts.gettext(65));
        return;
    }
    const std::string state = texts.gettext(ctrl->tipStatus() == 2 ? 67 : 69);
    ctrl->showMessage(korvo::format("%s: %s\r\n%s: %s\r\n%s: %.2f",
                                    {texts.gettext(66), ctrl->activeTip(), texts.gettext(70), state, texts.gettext(71),
                                     ctrl->activeTipValue()}));
}
