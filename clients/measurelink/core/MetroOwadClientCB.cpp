/*
 * Logs the TCP client's connection events and hands them to the core given at construction. The
 * error code goes to the log only: the core learns just success, failure or loss.
 */
#include "clients/measurelink/core/MetroOwadClientCB.h"

#include <log4cplus/loggingmacros.h>

#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"

void MetroOwadClientCB::onConnection(bool ok, oadi::CommDoor::ErrorCodes code)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger,
                    "Connection to Server " << ok << " ErrCode " << static_cast<int>(code));
    _pClient->onConnection(ok);
}

void MetroOwadClientCB::onConnectionAborted(oadi::CommDoor::ErrorCodes code)
{
    LOG4CPLUS_ERROR(g_measureLinkLogger, "Connection to Server lost " << static_cast<int>(code));
    _pClient->onDisconnected();
}
