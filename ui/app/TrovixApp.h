#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Afx.h"
#include "platform/timekeep/WinChrono.h"
#include "ui/app/OmbrelServerPanelApp.h"

namespace ows {
class OwadClient;
}
namespace oadi {
class CommClientCB;
}
namespace oisa {
class UforStatusDoorCoder;
class UforTipDBDoorCoder;
class UforStiffsetDBDoorCoder;
}  // namespace oisa
class LogSetup;
class OSPCtrl;
class OSPSettings;
class OisSettings;

// The application object: starts the program in its fixed order, runs the
// message loop, and on exit saves the window positions and takes the
// services' doors down. One instance, theApp.
class CTrovixApp : public CWinApp, public COmbrelServerPanelApp {
public:
    CTrovixApp();
    ~CTrovixApp() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    // The command map: the Help command to the framework's help handler.
    BOOL OnCmdMsg(UINT id) override;

    // Asks the server for everything the windows show and starts measuring
    // again.
    void resynchronize();
    void updateServerState(bool scaleBarsAvailable, bool sensorAvailable);
    // Starts the server program once, when the settings ask for it; then
    // true while the server may still be coming up (20000 ms).
    bool launchServer();
    bool serverLaunched() const { return _bServerLaunched; }
    // The argument vector of the server program for these settings and the
    // program's own arguments.
    static std::vector<std::string> serverArguments(const std::string& path, const OisSettings& settings,
                                                    const std::vector<std::string>& ownArguments);

    const boost::shared_ptr<OSPCtrl>& controller() const { return _pCtrl; }
    const boost::shared_ptr<OSPSettings>& settingsStore() const { return _pSettings; }
    const boost::shared_ptr<ows::OwadClient>& client() const { return _pClient; }
    const boost::shared_ptr<oisa::UforStatusDoorCoder>& statusCoder() const { return _pStatusCoder; }
    void setStatusCoder(const boost::shared_ptr<oisa::UforStatusDoorCoder>& coder) { _pStatusCoder = coder; }
    const boost::shared_ptr<oisa::UforTipDBDoorCoder>& tipDBCoder() const { return _pTipDBCoder; }
    const boost::shared_ptr<oisa::UforStiffsetDBDoorCoder>& stiffsetDBCoder() const { return _pStiffsetDBCoder; }
    const boost::shared_ptr<oadi::CommClientCB>& clientCallback() const { return _pClientCB; }
    const std::string& version() const { return _sVersion; }
    bool isSecondInstance() const { return _bSecondInstance; }
    bool launchWanted() const { return _bLaunchWanted; }
    const std::string& serverAddress() const { return _sServerAddress; }
    unsigned short serverPort() const { return _nPort; }

    // Stops the client and drops every reference, the log set-up last (as
    // the destructor does); a later InitInstance starts afresh.
    void release();

    // The version text cut before its third "." (whole with fewer).
    static std::string shortVersion(const std::string& version);

private:
    // Shows an error's text through the controller's queue, else as a
    // message box.
    void showError(const std::string& text);
    // Moves a window to the rectangle stored under the name (when one is).
    void placeWindow(CWnd* window, const std::string& name);
    void storeWindowRect(CWnd* window, const std::string& name);

    LogSetup* _pLog = nullptr;
    boost::shared_ptr<OSPSettings> _pSettings;
    WinChrono _launchChrono;
    boost::shared_ptr<OSPCtrl> _pCtrl;
    boost::shared_ptr<ows::OwadClient> _pClient;
    boost::shared_ptr<oadi::CommClientCB> _pClientCB;
    bool _bClientStopped = false;
    bool _bLaunchWanted = false;
    bool _bServerLaunched = false;
    boost::shared_ptr<oisa::UforStatusDoorCoder> _pStatusCoder;
    boost::shared_ptr<oisa::UforTipDBDoorCoder> _pTipDBCoder;
    boost::shared_ptr<oisa::UforStiffsetDBDoorCoder> _pStiffsetDBCoder;
    std::string _sVersion = "2.8.0";
    bool _bSecondInstance = false;
    std::string _sServerAddress;
    unsigned short _nPort = 0;
};

extern CTrovixApp theApp;
