/*
 * Owns the base commanders as raw pointers in a deque and finds them by asking each for its
 * logical address. The public methods that take an address check its range first, then search
 * through position or find. The port is opened by the command serializer; this class keeps the
 * name and state of the last reset.
 */
#include "serial/OEBaseServer.h"

#include <algorithm>

#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"
#include "serial/OmbrelEyesBase.h"

namespace {

void checkBaseAddress(unsigned char address)
{
    if (address >= 8) LINETALK_THROW("invalid logical address");
}

}  // namespace

OEBaseServer::OEBaseServer() : _qBases(new std::deque<OmbrelEyesBase*>), _sSerialPort(new std::string)
{
}

OEBaseServer::~OEBaseServer()
{
    for (OmbrelEyesBase* base : *_qBases) delete base;
    _qBases->clear();
}

// An Error from the serializer is replaced by a LineTalkError. The stored name and flag are
// cleared first, so a failed reset also forgets a port that an earlier one had set.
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

void* OEBaseServer::getSerialPortHandle() const
{
    return CmdSerializer::getInstance().getSerialPortHandle();
}

void OEBaseServer::getSerialComPort(std::string& port) const
{
    if (_sSerialPort->empty()) LINETALK_THROW("serial port not initialized");
    port = *_sSerialPort;
}

// The address is read from the base itself, so changing a base's logical address changes where it
// is found.
std::deque<OmbrelEyesBase*>::iterator OEBaseServer::position(unsigned char address) const
{
    return std::find_if(_qBases->begin(), _qBases->end(), [address](const OmbrelEyesBase* base) {
        return base->getLogicalAddress() == address;
    });
}

OmbrelEyesBase* OEBaseServer::find(unsigned char address) const
{
    const auto it = position(address);
    return it == _qBases->end() ? nullptr : *it;
}

bool OEBaseServer::baseExists(unsigned char address) const
{
    checkBaseAddress(address);
    return find(address) != nullptr;
}

OmbrelEyesBase& OEBaseServer::getBase(unsigned char address) const
{
    checkBaseAddress(address);
    OmbrelEyesBase* base = find(address);
    if (!base) LINETALK_THROW("base not created");
    return *base;
}

// The registry keeps ownership; the reference is valid until destroyBase or the registry's end.
// Adding other bases doesn't move it, as the deque holds pointers.
OmbrelEyesBase& OEBaseServer::createBase(unsigned char address)
{
    checkBaseAddress(address);
    if (find(address)) LINETALK_THROW("base already created");
    auto* base = new OmbrelEyesBase;
    base->setLogicalAddress(address);
    // Until push_back succeeds nothing else owns the base, so it is deleted here if the deque
    // can't grow.
    try {
        _qBases->push_back(base);
    } catch (...) {
        delete base;
        throw;
    }
    return *base;
}

void OEBaseServer::destroyBase(unsigned char address)
{
    checkBaseAddress(address);
    const auto it = position(address);
    if (it == _qBases->end()) LINETALK_THROW("base not created");
    // The pointer is copied first because erase invalidates the iterator, and the base leaves the
    // registry before its destructor runs.
    OmbrelEyesBase* base = *it;
    _qBases->erase(it);
    delete base;
}

void OEBaseServer::getListBases(std::list<unsigned char>& addresses) const
{
    addresses.clear();
    for (const OmbrelEyesBase* base : *_qBases) addresses.push_back(base->getLogicalAddress());
    addresses.sort();
}

// A base whose query throws an Error counts as not connected and doesn't stop the others: with
// bases 5, 1 and 3, where 3 throws and the rest are connected, the list is 1, 5.
void OEBaseServer::getListConnectedBases(std::list<unsigned char>& addresses) const
{
    addresses.clear();
    for (const OmbrelEyesBase* base : *_qBases) {
        try {
            if (base->isBaseConnected()) addresses.push_back(base->getLogicalAddress());
        } catch (const Error&) {
        }
    }
    addresses.sort();
}

// Stops at the first connected base, so later ones are not queried.
bool OEBaseServer::anyBaseConnected() const
{
    return std::any_of(_qBases->begin(), _qBases->end(), [](const OmbrelEyesBase* base) {
        try {
            return base->isBaseConnected();
        } catch (const Error&) {
            return false;
        }
    });
}

OEBaseServer& oeBaseServer()
{
    return OEBaseServer::getInstance();
}
