#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/oadi/CommClient.h"

class CMainWindow;

// The TCP client's connection callback: identifies the program and
// resynchronises when connected, starts the server after failed attempts
// until a first connection succeeded, shows the connection's state in the
// main window, and restarts the client after every failure or loss.
class OSPOwadClientCB : public oadi::CommClientCB {
public:
    OSPOwadClientCB();
    ~OSPOwadClientCB() override;

    void setConnection(const boost::shared_ptr<CMainWindow>& window, const boost::shared_ptr<oadi::CommClient>& client);

    void onNotInitialized() override;
    void onConnection(bool connected, oadi::CommDoor::ErrorCodes error) override;
    void onConnectionAborted(oadi::CommDoor::ErrorCodes error) override;

    // Whether a connection succeeded once since the start.
    bool isConnected() const { return _bConnected; }

private:
    void checkWindow() const;

    bool _bConnected = false;
    boost::shared_ptr<CMainWindow> _pConnectionWnd;
    boost::shared_ptr<oadi::CommClient> _pClient;
};
