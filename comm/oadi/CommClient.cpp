/*
 * Shares ownership of a client door's event callback until it is replaced, cleared or the door is
 * destroyed.
 */
#include "comm/oadi/CommClient.h"

namespace oadi {

CommClientCB::~CommClientCB() = default;

CommClient::CommClient() = default;

CommClient::~CommClient() = default;

void CommClient::setCallback(boost::shared_ptr<CommClientCB> callback)
{
    _pCallback = std::move(callback);
}

void CommClient::clearCB()
{
    _pCallback.reset();
}

}  // namespace oadi
