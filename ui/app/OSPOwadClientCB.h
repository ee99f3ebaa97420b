#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/oadi/CommClient.h"
#include "platform/win/WinTypes.h"

class CMainWindow;

// The TCP client's connection callback: identifies the program and
// resynchronises when connected, starts the server after failed attempts
// until a first connection succeeded, shows the connection's state in the
// main window, and restarts the client after every failure or loss (an
// open connection's orderly close included: the server went away). The
// restarts back off: 500 ms after a failure or loss, doubled after each
// further failure up to 5000 ms, back to 500 ms once connected. The log says
// once that the server cannot be reached and once that it is back.
class OSPOwadClientCB : public oadi::CommClientCB {
public:
    static constexpr unsigned kFirstRetryMs = 500;
    static constexpr unsigned kLongestRetryMs = 5000;

    OSPOwadClientCB();
    ~OSPOwadClientCB() override;

    void setConnection(const boost::shared_ptr<CMainWindow>& window, const boost::shared_ptr<oadi::CommClient>& client);

    void onNotInitialized() override;
    void onConnection(bool connected, oadi::CommDoor::ErrorCodes error) override;
    void onConnectionAborted(oadi::CommDoor::ErrorCodes error) override;

    // Whether a connection succeeded once since the start.
    bool isConnected() const { return _bConnected; }
    // Whether the connection is open now.
    bool isOpen() const { return _bOpen; }
    // A restart waits for its timer.
    bool isRestartPending() const { return _retryTimer != 0; }
    // No restart waits any more (the program ends).
    void stopRetrying();
    // The wait before the next restart that a failure would arm.
    unsigned nextRetryMs() const { return _nextRetryMs; }

private:
    void checkWindow() const;
    // The open connection is gone: shown, told, and a restart armed.
    void lose();
    void scheduleRestart();
    void cancelRestart();
    void restartNow();
    static void onRetryTimer(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD);

    bool _bConnected = false;
    bool _bOpen = false;
    bool _bUnreachable = false;  // the log said so; cleared by a connection
    unsigned _nextRetryMs = kFirstRetryMs;
    win::UINT_PTR _retryTimer = 0;
    boost::shared_ptr<CMainWindow> _pConnectionWnd;
    boost::shared_ptr<oadi::CommClient> _pClient;
};
