/*
 * Shares ownership of a server door's event callback until it is replaced, cleared or the door is
 * destroyed.
 */
#include "comm/oadi/CommServer.h"

namespace oadi {

CommServerCB::~CommServerCB() = default;

CommServer::CommServer() = default;

CommServer::~CommServer() = default;

void CommServer::setCallback(boost::shared_ptr<CommServerCB> callback)
{
    _pCallback = std::move(callback);
}

void CommServer::clearCB()
{
    _pCallback.reset();
}

}  // namespace oadi
