#include "ui/app/OSPOwadClientCB.h"

#include <log4cplus/loggingmacros.h>

#include "ui/app/KorvoGlobals.h"

OSPOwadClientCB::OSPOwadClientCB(std::string address, unsigned short port)
    : _sAddress(std::move(address)), _nPort(port)
{
}

OSPOwadClientCB::~OSPOwadClientCB() = default;

void OSPOwadClientCB::onNotInitialized()
{
    LOG4CPLUS_ERROR(g_logger, "the network layer could not be initialised");
}

void OSPOwadClientCB::onConnection(bool connected, oadi::CommDoor::ErrorCodes error)
{
    _bConnected = connected;
    if (connected)
        LOG4CPLUS_INFO(g_logger, "connected to the server at " << _sAddress << ":" << _nPort);
    else
        LOG4CPLUS_WARN(g_logger, "cannot connect to the server at " << _sAddress << ":" << _nPort << " (error "
                                                                     << static_cast<int>(error) << ")");
}

void OSPOwadClientCB::onConnectionAborted(oadi::CommDoor::ErrorCodes error)
{
    _bConnected = false;
    LOG4CPLUS_WARN(g_logger, "the connection to the server ended (error " << static_cast<int>(error) << ")");
}
