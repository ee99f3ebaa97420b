#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "comm/oadi/CommDoor.h"

namespace oadi {

// The connection events of a server door; every operation does nothing by
// default.
class CommServerCB {
public:
    virtual ~CommServerCB();
    virtual void onClientConnection(bool, int, const std::string&) {}
    virtual void onClientDisconnection(int, const std::string&) {}
};

// The server's door to all its clients.
class CommServer : public CommDoor {
public:
    CommServer();
    ~CommServer() override;

    virtual void start(unsigned short port) = 0;
    virtual void stop() = 0;
    // No new connection from now on; the connections stay until stop().
    virtual void stopListening() {}

    // A connection's requests are delivered once it has identified itself
    // (its identification request always is). The record ends with the
    // connection.
    virtual void markIdentified(unsigned int sockId, const std::string& name,
                                const std::string& version) = 0;
    virtual bool isIdentified(unsigned int sockId) const = 0;
    // False for a connection that has not identified itself.
    virtual bool identification(unsigned int sockId, std::string& name,
                                std::string& version) const = 0;
    // Whether the connection's peer runs on this machine (loopback); false
    // when not known.
    virtual bool isLoopback(unsigned int) const { return false; }

    void setCallback(boost::shared_ptr<CommServerCB> callback);
    void clearCB();

protected:
    boost::shared_ptr<CommServerCB> _pCallback;
};

}  // namespace oadi
