#include "ui/app/OSPOwadClientCB.h"

#include <log4cplus/loggingmacros.h>

#include "platform/win/Window.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/TrovixApp.h"

OSPOwadClientCB::OSPOwadClientCB() = default;

OSPOwadClientCB::~OSPOwadClientCB() = default;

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
        LOG4CPLUS_INFO(g_logger, "connected to the server");
        _bConnected = true;
        // The server honours requests only from an identified client.
        if (ctrl) ctrl->onIdentify("OSP", CTrovixApp::shortVersion(theApp.version()));
        _pConnectionWnd->showStatusLines();
        theApp.resynchronize();
        return;
    }
    LOG4CPLUS_INFO(g_logger, "no connection to the server (code " << static_cast<int>(error) << ")");
    if (!_bConnected && !theApp.launchServer()) _pConnectionWnd->showConnectionFailed();
    if (_pClient) _pClient->restart();
}

void OSPOwadClientCB::onConnectionAborted(oadi::CommDoor::ErrorCodes error)
{
    checkWindow();
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (ctrl && ctrl->isShuttingDown()) return;
    LOG4CPLUS_WARN(g_logger, "the connection to the server was lost (code " << static_cast<int>(error) << ")");
    _pConnectionWnd->showConnectionLost();
    if (_pClient) _pClient->restart();
    if (ctrl) ctrl->showMessage(TxtData::getInstance().gettext(143) + std::to_string(static_cast<int>(error)));
}
