#include "ui/app/TrovixApp.h"

#include <log4cplus/loggingmacros.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <clocale>
#include <exception>
#include <functional>
#include <thread>

#include "comm/doortalk/OAToUCB.h"
#include "comm/doortalk/SettingsToUCB.h"
#include "comm/doortalk/StatusToUCB.h"
#include "comm/doortalk/StiffsetDBToUCB.h"
#include "comm/doortalk/TipDBToUCB.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "comm/netlink/OwadClient.h"
#include "frame/GetFileVersionInfo.h"
#include "platform/mfc/AfxWinMain.h"
#include "platform/widgetry/DisplayMsgWnd.h"
#include "platform/win/Module.h"
#include "platform/win/Process.h"
#include "platform/win/Sync.h"
#include "settings/OisSettings.h"
#include "settings/UserSettings.h"
#include "support/lang/TxtData.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "ui/app/AboutDlg.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/LogSetup.h"
#include "ui/app/MainWindow.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/OspOAToUCB.h"
#include "ui/app/OspRBDBToUCB.h"
#include "ui/app/OspStatusToUCB.h"
#include "ui/app/OspTipDBToUCB.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OSPSettings.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"

CTrovixApp theApp;
COmbrelServerPanelApp* g_pServerPanel = &theApp;

namespace {

constexpr unsigned kModuleNameSize = 512;

}  // namespace

CTrovixApp::CTrovixApp() : CWinApp(nullptr), COmbrelServerPanelApp() { resetPanel(); }

CTrovixApp::~CTrovixApp() { release(); }

std::string CTrovixApp::shortVersion(const std::string& version)
{
    std::size_t at = 0;
    for (int dots = 0; dots < 3; ++dots) {
        at = version.find('.', at);
        if (at == std::string::npos) return version;
        if (dots == 2) return version.substr(0, at);
        ++at;
    }
    return version;
}

void CTrovixApp::showError(const std::string& text)
{
    if (_pCtrl)
        _pCtrl->showMessage(text);
    else
        AfxMessageBox(text.c_str(), MB_ICONERROR);
}

BOOL CTrovixApp::InitInstance()
{
    // 1. The framework and the outside libraries.
    afx::InitCommonControls();
    CWinApp::InitInstance();
    afx::AfxEnableControlContainer();
    InitWidgetryDLL();
    InitPrefPagesDLL();

    // 2. The colours of the UI components.
    CustomButton::SetShadowColor(RGB(224, 224, 224));
    CustomButton::SetDisabledColor(RGB(153, 179, 186));
    CustomButton::SetFocusedColor(RGB(255, 150, 0));
    CustomButton::SetEnabledColor(RGB(51, 83, 91));
    ColorStatic::setDefaultTxtColor(RGB(0, 0, 0));
    ColorStatic::setDefaultFrameColor(RGB(0, 0, 0));
    ColorStatic::setDefaultBkgrndColor(RGB(255, 255, 255));

    // 3. The version block.
    _sVersion = "2.8.0";
    char moduleName[kModuleNameSize] = {};
    const win::DWORD length = win::GetModuleFileName(nullptr, moduleName, kModuleNameSize);
    if (length >= kModuleNameSize) {
        AfxMessageBox("Korvo instance file name too long !\n Cannot retreive settings.", MB_ICONERROR);
    } else {
        try {
            _sVersion = readFileVersionInfo(moduleName).productVersionText;
        } catch (const Error&) {
            // Logged where it was raised; the default version stays.
        }
    }

    // 4. The settings store under the short version.
    _pSettings.reset(new OSPSettings(shortVersion(_sVersion)));

    // 5. The connection settings (written with their defaults when missing).
    // A bad file is reported once the controller can show it, and left as
    // it is.
    std::string badFile;
    OisSettings local;
    try {
        _pSettings->readSettingsFile(local, true);
    } catch (const std::exception& e) {
        badFile = e.what();
    }

    // 6. The language texts.
    // A data path or language folder that does not exist leaves the texts
    // undefined: they show the marker text.
    TxtData& texts = TxtData::getInstance();
    for (const auto& step : {std::function<void()>([&] { texts.setRoot(_pSettings->dataPath()); }),
                             std::function<void()>([&] { texts.setLanguage(local._sLanguage); }),
                             std::function<void()>([&] { texts.setDomain(g_sViewerName); })}) {
        try {
            step();
        } catch (const Error&) {
            // Logged where it was raised.
        }
    }

    // 7. The log; a second instance writes on the console only, so that it
    // never empties the running instance's log.
    std::string dataRoot = _pSettings->dataPath();
    for (char& c : dataRoot)
        if (c == '\\') c = '/';
    const std::string logPath = (boost::filesystem::path(dataRoot) / "Log" / g_sLogFileName).string();
    delete _pLog;
    _pLog = nullptr;
    _pLog = new LogSetup(logPath, !win::IsNamedMutexHeld(g_sInstanceMutexName));
    LOG4CPLUS_INFO(g_logger, "Korvo " << _sVersion << " starts; data path " << _pSettings->dataPath()
                                      << (m_lpCmdLine.empty() ? "" : "; arguments ")
                                      << afx::joinCommandLine(m_lpCmdLine));

    // 8. The time locale.
    std::setlocale(LC_TIME, "");

    // 9. The controller, once the default access code is known.
    UserSettings::setDefaultAccessCode(_pSettings->defaultAccessCode());
    _pCtrl.reset(new OSPCtrl());
    if (!badFile.empty()) showError(badFile);

    // 10. The controller's own copies of both settings files.
    for (const bool connection : {true, false}) {
        try {
            if (connection)
                _pSettings->readSettingsFile(_pCtrl->oisSettings(), true);
            else
                _pSettings->readSettingsFile(_pCtrl->userSettings(), false);
        } catch (const std::exception& e) {
            if (!connection || badFile.empty()) showError(e.what());
        }
    }

    // 11. The window positions of this screen resolution.
    _pSettings->readWindowPositions();

    // 12. What the start-up keeps of the connection settings.
    _bLaunchWanted = local._bLaunchServer;
    _pCtrl->setAllowTipSelect(local._allowTipSelect);
    _sServerAddress = local._sServerAddress;
    _nPort = static_cast<unsigned short>(local._nCommPort);

    // 13. The main window, placed from "MainWnd" and shown.
    _pMainWindow.reset(new CMainWindow());
    _pMainWindow->SetWindowText(TxtData::getInstance().gettext(142).c_str());
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (_pSettings->windowRect("MainWnd", x, y, w, h))
            _pMainWindow->SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER);
    }
    _pMainWindow->ShowWindow(SW_SHOW);

    // 14. The main window to the controller and the framework.
    _pCtrl->setMainWindow(_pMainWindow);
    m_pMainWnd = _pMainWindow.get();

    // 14, 15. The probe detection window, hidden, at its stored place with
    // a size of its ratio.
    _pCtrl->showDetectionWindow(false);
    if (const boost::shared_ptr<CWndProbeDetection>& detection = _pCtrl->detectionWindow()) {
        int x = 0, y = 0, w = 0, h = 0;
        if (_pSettings->windowRect("DetectionWnd", x, y, w, h)) {
            detection->adaptStoredSize(w, h);
            detection->SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    // 16. The single-instance guard.
    if (!initServerPanel(_pMainWindow)) {
        _bSecondInstance = true;
        return TRUE;
    }

    // 17. The TCP client and its connection callback.
    try {
        const boost::shared_ptr<OSPOwadClientCB> callback(new OSPOwadClientCB());
        _pClientCB = callback;
        _pClient.reset(new ows::OwadClient());
        _bClientStopped = false;
        callback->setConnection(_pMainWindow, _pClient);
        _pClient->setCallback(_pClientCB);
    } catch (const Error& e) {
        showError(e.what());
        return FALSE;
    }

    // 18. The status service; its receiver drives the main window's lines.
    _pStatusCoder.reset(new oisa::UforStatusDoorCoder());
    {
        const boost::shared_ptr<OspStatusToUCB> status(new OspStatusToUCB());
        status->setWindows(_pMainWindow, _pCtrl->detectionWindow());
        _pStatusCoder->setCallback(status);
    }
    // 19. Application control.
    _pCtrl->setCallback(boost::shared_ptr<oisa::OAToUCB>(new OspOAToUCB()));
    // 20. The tip database service; its receiver is the tip database window.
    _pTipDBCoder.reset(new oisa::UforTipDBDoorCoder());
    {
        const boost::shared_ptr<OspTipDBToUCB> tipDB(new OspTipDBToUCB(nullptr));
        tipDB->attachMainWindow(_pMainWindow);
        _pTipDBCoder->setCallback(tipDB);
        _pCtrl->setTipDBWindow(tipDB);
        _pCtrl->setTipDBCoder(_pTipDBCoder);
        tipDB->createModeless();
        placeWindow(tipDB.get(), "TipDBWnd");
    }
    // 21. The rigid-body database: its receiver is its dialog.
    _pStiffsetDBCoder.reset(new oisa::UforStiffsetDBDoorCoder());
    {
        const boost::shared_ptr<OspRBDBToUCB> rbDB(new OspRBDBToUCB());
        rbDB->init(_pMainWindow);
        _pStiffsetDBCoder->setCallback(rbDB);
        _pCtrl->setStiffsetDBWindow(rbDB);
        _pCtrl->setStiffsetDBCoder(_pStiffsetDBCoder);
        rbDB->createDialog();
        placeWindow(rbDB.get(), "RbDBWnd");
    }
    // 22. The settings service and its window.
    _pCtrl->createSettingsWindow(_pCtrl->trayWindowHandle());

    // 23. The coders on the client.
    _pClient->addCoder(_pStatusCoder, _pClient, -1);
    _pClient->addCoder(_pCtrl, _pClient, -1);
    _pClient->addCoder(_pTipDBCoder, _pClient, -1);
    _pClient->addCoder(_pStiffsetDBCoder, _pClient, -1);
    if (_pCtrl->settingsCoder()) _pClient->addCoder(_pCtrl->settingsCoder(), _pClient, -1);

    // 24. The connection.
    try {
        LOG4CPLUS_INFO(g_logger, "connecting to the server at " << _sServerAddress << ":" << _nPort);
        _pClient->start(_sServerAddress, _nPort);
    } catch (const Error& e) {
        showError(e.what());
        return FALSE;
    }
    return TRUE;
}

int CTrovixApp::Run()
{
    if (_bSecondInstance) return 0;
    const auto fail = [this](const std::string& text) {
        LOG4CPLUS_FATAL(g_logger, "Error : " << text);
        if (_pCtrl) {
            _pCtrl->showMessage(text);
            _pCtrl->shutdownServer();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 0;
    };
    int code = 0;
    try {
        code = CWinApp::Run();
    } catch (const Error& e) {
        code = fail(e.what());
    } catch (...) {
        code = fail("Unknown System Error");
    }
    // Everything goes here, while this thread's windows exist: at the
    // process's end they are gone without their messages, and what their
    // destruction deletes (a window's controls) would be lost.
    release();
    return code;
}

BOOL CTrovixApp::OnCmdMsg(UINT id)
{
    if (id != ID_HELP) return FALSE;
    OnHelp();
    return TRUE;
}

int CTrovixApp::ExitInstance()
{
    // The windows save their rectangles once they exist; the positions of
    // those that do not are left as stored.
    if (_pSettings && _pCtrl) storeWindowRect(_pCtrl->stiffsetDBWindow().get(), "RbDBWnd");
    // 3. The probe detection window's size is that of one picture.
    if (_pSettings && _pCtrl && _pCtrl->detectionWindow()) {
        CWndProbeDetection& detection = *_pCtrl->detectionWindow();
        detection.SetDynRBState(0);
        CRect r;
        detection.GetWindowRect(&r);
        _pSettings->setWindowRect("DetectionWnd", r.left, r.top, r.Width(), r.Height());
    }
    if (_pSettings && _pCtrl) storeWindowRect(_pCtrl->tipDBWindow().get(), "TipDBWnd");
    // 4. The main window's restored rectangle.
    if (_pSettings && _pMainWindow && _pMainWindow->m_hWnd) {
        win::WINDOWPLACEMENT placement;
        placement.length = sizeof placement;
        if (win::GetWindowPlacement(_pMainWindow->m_hWnd, &placement)) {
            const win::RECT& r = placement.rcNormalPosition;
            _pSettings->setWindowRect("MainWnd", r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    }
    if (_pSettings) _pSettings->saveWindowPositions();
    // The settings window goes with the windows that own it.
    if (_pCtrl) _pCtrl->releaseSettingsWindow();
    if (_pCtrl) _pCtrl->releaseReferenceSelection();
    closeAboutBox();
    if (_pTipDBCoder) _pTipDBCoder->removeCB();
    if (_pStiffsetDBCoder) _pStiffsetDBCoder->removeCB();
    if (_pStatusCoder) _pStatusCoder->removeCB();
    if (_pCtrl) _pCtrl->removeCB();
    if (auto* callback = dynamic_cast<OSPOwadClientCB*>(_pClientCB.get())) callback->stopRetrying();
    if (_pClient) {
        _pClient->removeAllCoders();
        _pClient->clearCB();
        // The program ends: the connection with it.
        if (!_bClientStopped) _pClient->stop();
        _bClientStopped = true;
    }
    const int code = CWinApp::ExitInstance();
    LOG4CPLUS_INFO(g_logger, "Korvo ends (ExitInstance)");
    return code;
}

void CTrovixApp::placeWindow(CWnd* window, const std::string& name)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (!window || !window->IsWindow()) return;
    if (_pSettings && _pSettings->windowRect(name, x, y, w, h))
        window->SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER);
    else if (_pCtrl)
        // Nothing stored: clear of the screen's corner, where other
        // programs' windows (the simulators') stand on top.
        _pCtrl->placeInFreeWorkArea(window->GetSafeHwnd());
}

void CTrovixApp::storeWindowRect(CWnd* window, const std::string& name)
{
    if (!window || !window->IsWindow() || !_pSettings) return;
    CRect r;
    window->GetWindowRect(&r);
    _pSettings->setWindowRect(name, r.left, r.top, r.Width(), r.Height());
}

void CTrovixApp::resynchronize()
{
    if (_pStatusCoder) _pStatusCoder->onGetStatus();
    if (_pCtrl) _pCtrl->onGetRefFrame();
    if (_pTipDBCoder) _pTipDBCoder->onListTipsCal();
    if (_pStiffsetDBCoder) _pStiffsetDBCoder->onListRigidBodies();
    if (_pCtrl && _pCtrl->settingsCoder()) _pCtrl->settingsCoder()->onGetAll(false);
    if (_pCtrl) _pCtrl->onAction(OAData::Measure);
}

void CTrovixApp::updateServerState(bool scaleBarsAvailable, bool sensorAvailable)
{
    if (scaleBarsAvailable && sensorAvailable && _pStatusCoder && _pCtrl)
        if (const auto receiver = _pStatusCoder->getCB()) receiver->onSensorStatus(_pCtrl->sensorStatus());
    if (_pMainWindow) _pMainWindow->showNotReady(scaleBarsAvailable, sensorAvailable);
}

std::vector<std::string> CTrovixApp::serverArguments(const std::string& path, const OisSettings& settings,
                                                     const std::vector<std::string>& ownArguments)
{
    std::vector<std::string> words{path,
                                   "-l", settings._sLanguage,
                                   "-c", std::to_string(settings._nSerialPort),
                                   "-p", std::to_string(settings._nCommPort),
                                   "-s", std::to_string(static_cast<unsigned>(settings._nSensorId))};
    words.insert(words.end(), ownArguments.begin(), ownArguments.end());
    return words;
}

bool CTrovixApp::launchServer()
{
    if (_bServerLaunched) return _launchChrono.elapsed() < 20000.0;
    if (!_bLaunchWanted) return false;
    _launchChrono.stop();
    _launchChrono.start();
    if (!_pSettings) return false;
    const std::string path = _pSettings->serverAppPath();
    if (path == g_sNotInitialized) return false;
    OisSettings settings;
    try {
        _pSettings->readSettingsFile(settings, true);
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_logger, "the server starts with the default connection settings: " << e.what());
    }
    // An argument vector, never a command line split again: a language or
    // an argument with a blank or a quote stays one argument.
    const std::vector<std::string> words = serverArguments(path, settings, m_lpCmdLine);
    if (_pCtrl && _pCtrl->settingsCoder())
        if (const auto receiver = _pCtrl->settingsCoder()->getCB())
            receiver->onSettings(OAData::SETTINGS_OIS, settings.toString());
    win::STARTUPINFO startup;
    startup.dwFlags = win::STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    win::PROCESS_INFORMATION info;
    if (win::CreateProcess(words, &startup, &info))
        LOG4CPLUS_INFO(g_logger, "server started: " << afx::joinCommandLine(words) << " (pid " << info.dwProcessId << ")");
    else
        LOG4CPLUS_WARN(g_logger, "the server program " << path << " could not be started");
    if (_pMainWindow) _pMainWindow->showServerStarting();
    _bServerLaunched = true;
    return true;
}

void CTrovixApp::release()
{
    // The dialog's list holds the coder that holds the dialog.
    if (_pStiffsetDBCoder) _pStiffsetDBCoder->removeCB();
    if (_pClient) {
        if (!_bClientStopped) _pClient->stop();
        _pClient->removeAllCoders();
        _pClient->clearCB();
    }
    _pStiffsetDBCoder.reset();
    _pTipDBCoder.reset();
    // The windows go with the controller, on this thread.
    _pStatusCoder.reset();
    _pClient.reset();
    _pClientCB.reset();
    _pCtrl.reset();
    _pSettings.reset();
    m_pMainWnd = nullptr;
    resetPanel();
    releaseGuard();
    _bSecondInstance = false;
    _bServerLaunched = false;
    delete _pLog;
    _pLog = nullptr;
}
