#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "comm/oadi/CommDoor.h"

namespace oadi {

// The connection events of a client door; every operation does nothing by
// default.
class CommClientCB {
public:
    virtual ~CommClientCB();
    // The door could not start (its receive thread failed to set itself up).
    virtual void onNotInitialized() {}
    // Connected (true, NoError), an attempt failed (false, the reason), or the
    // server closed the connection without error (false, NoError).
    virtual void onConnection(bool, CommDoor::ErrorCodes) {}
    // An open connection ended with an error.
    virtual void onConnectionAborted(CommDoor::ErrorCodes) {}
};

// The user side's door to the server.
class CommClient : public CommDoor {
public:
    CommClient();
    ~CommClient() override;

    virtual void start(const std::string& host, unsigned short port) = 0;
    virtual void restart() = 0;
    virtual void stop() = 0;

    void setCallback(boost::shared_ptr<CommClientCB> callback);
    void clearCB();

protected:
    boost::shared_ptr<CommClientCB> _pCallback;
};

}  // namespace oadi
