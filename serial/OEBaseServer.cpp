#include "serial/OEBaseServer.h"

#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"

OEBaseServer::OEBaseServer() : _sSerialPort(new std::string) {}

OEBaseServer::~OEBaseServer() = default;

void OEBaseServer::reset(const std::string& port)
{
    try {
        CmdSerializer::getInstance().reset(port);
    } catch (const Error&) {
        _sSerialPort->clear();
        _bSerialPortInitialized = false;
        LINETALK_THROW("invalid serial port");
    }
    *_sSerialPort = port;
    _bSerialPortInitialized = true;
}

OEBaseServer& oeBaseServer()
{
    return OEBaseServer::getInstance();
}
