#pragma once

#include <boost/shared_ptr.hpp>

class CMainWindow;
class CSystemTrayNotificationReceiver;

// The second base of the application object: the single-instance guard and
// the window references that windows without a pointer to each other need.
// No virtual operations.
class COmbrelServerPanelApp {
public:
    COmbrelServerPanelApp() = default;
    // Empties both references.
    void resetPanel();

    // The guard: creates the named mutex "OmbrelServerPanelMutex", owned.
    // True when this is the only instance (the main window is kept); false,
    // after message text 58, when another runs or the mutex cannot be made.
    bool initServerPanel(const boost::shared_ptr<CMainWindow>& mainWindow);

    // The active tip's name, calibration state and diameter in an
    // information message of the controller's queue (text 65 without one).
    void showTipInfo();

    // Lets the guard's mutex go (the end of the process does the same);
    // for a new start-up in the same process.
    void releaseGuard();

    boost::shared_ptr<CMainWindow> _pMainWindow;
    boost::shared_ptr<CSystemTrayNotificationReceiver> _pTrayNotifyWnd;

private:
    void* _hGuard = nullptr;
};

// The panel part of theApp.
extern COmbrelServerPanelApp* g_pServerPanel;
