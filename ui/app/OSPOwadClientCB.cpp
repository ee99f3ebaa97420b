#include "ui/app/OSPOwadClientCB.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <map>

#include "platform/win/Window.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/TrovixApp.h"

namespace {

// The callbacks waiting for their restart, by the id of their GUI thread's
// timer. Never destroyed: the application object, and its callback, go
// after the function's statics at the program's end.
std::map<win::UINT_PTR, OSPOwadClientCB*>& retryTimers()
{
    static auto* timers = new std::map<win::UINT_PTR, OSPOwadClientCB*>;
    return *timers;
}

}  // namespace

OSPOwadClientCB::OSPOwadClientCB() = default;

OSPOwadClientCB::~OSPOwadClientCB() { cancelRestart(); }

void OSPOwadClientCB::setConnection(const boost::shared_ptr<CMainWindow>& window,
                                    const boost::shared_ptr<oadi::CommClient>& client)
{
    _pConnectionWnd = window;
    _pClient = client;
}

void OSPOwadClientCB::checkWindow() const
{
    if (!_pConnectionWnd) throw KorvoError(__LINE__, "OSPOwadClientCB", "_pConnectionWnd.get() != NULL");
}

void OSPOwadClientCB::onNotInitialized()
{
    LOG4CPLUS_ERROR(g_logger, "the network layer could not be initialised");
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance())
        ctrl->showMessage(TxtData::getInstance().gettext(133));
    win::PostQuitMessage(0);
}

void OSPOwadClientCB::onConnection(bool connected, oadi::CommDoor::ErrorCodes error)
{
    checkWindow();
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (ctrl && ctrl->isShuttingDown()) return;
    if (connected) {
        cancelRestart();
        _nextRetryMs = kFirstRetryMs;
        if (_bUnreachable)
            LOG4CPLUS_INFO(g_logger, "the server can be reached again; connected");
        else
            LOG4CPLUS_INFO(g_logger, "connected to the server");
        _bUnreachable = false;
        _bConnected = true;
        _bOpen = true;
        if (ctrl) ctrl->setServerConnected(true);
        // The server honours requests only from an identified client.
        if (ctrl) ctrl->onIdentify("OSP", CTrovixApp::shortVersion(theApp.version()));
        _pConnectionWnd->showStatusLines();
        theApp.resynchronize();
        return;
    }
    if (!_bUnreachable)
        LOG4CPLUS_WARN(g_logger, "the server cannot be reached (code " << static_cast<int>(error)
                                     << "); the program tries again until it can");
    _bUnreachable = true;
    // The open connection closed in order: the server ended (killed, or it
    // crashed) without this program asking.
    if (_bOpen) {
        lose();
        return;
    }
    if (!_bConnected && !theApp.launchServer()) _pConnectionWnd->showConnectionFailed();
    scheduleRestart();
}

void OSPOwadClientCB::onConnectionAborted(oadi::CommDoor::ErrorCodes error)
{
    checkWindow();
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (ctrl && ctrl->isShuttingDown()) return;
    LOG4CPLUS_WARN(g_logger, "the connection to the server was lost (code " << static_cast<int>(error) << ")");
    lose();
    if (ctrl) ctrl->showMessage(TxtData::getInstance().gettext(143) + std::to_string(static_cast<int>(error)));
}

void OSPOwadClientCB::lose()
{
    _bOpen = false;
    _pConnectionWnd->showConnectionLost();
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) ctrl->setServerConnected(false);
    _nextRetryMs = kFirstRetryMs;
    scheduleRestart();
}

void OSPOwadClientCB::scheduleRestart()
{
    if (!_pClient || _retryTimer) return;
    _retryTimer = win::SetTimer(nullptr, 0, _nextRetryMs, &OSPOwadClientCB::onRetryTimer);
    _nextRetryMs = std::min(2 * _nextRetryMs, kLongestRetryMs);
    if (_retryTimer)
        retryTimers()[_retryTimer] = this;
    else
        restartNow();  // no timer to be had: as before, at once
}

void OSPOwadClientCB::stopRetrying() { cancelRestart(); }

void OSPOwadClientCB::cancelRestart()
{
    if (!_retryTimer) return;
    win::KillTimer(nullptr, _retryTimer);
    retryTimers().erase(_retryTimer);
    _retryTimer = 0;
}

void OSPOwadClientCB::restartNow()
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (ctrl && ctrl->isShuttingDown()) return;
    if (_pClient) _pClient->restart();
}

void OSPOwadClientCB::onRetryTimer(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    const auto it = retryTimers().find(id);
    if (it == retryTimers().end()) {
        win::KillTimer(nullptr, id);
        return;
    }
    OSPOwadClientCB* self = it->second;
    self->cancelRestart();
    self->restartNow();
}
