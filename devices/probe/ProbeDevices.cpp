#include "devices/probe/ProbeDevices.h"

#include "devices/probe/ProbeLogger.h"

ProbeDevices::ProbeDevices() = default;
ProbeDevices::ProbeDevices(const ProbeDevices& other) = default;
ProbeDevices& ProbeDevices::operator=(const ProbeDevices& other) = default;
ProbeDevices::~ProbeDevices() = default;

void ProbeDevices::createUIHandler()
{
    _bHdwCreated = true;
}

void ProbeDevices::clearHdw()
{
    _bHdwCreated = false;
}

void ProbeDevices::handleData(bool on)
{
    if (_bHdwCreated) PROBE_THROW("ProbeDevices::handleData Cannot handle data once hdw created");
    _nRoles = on ? (_nRoles | kDataRole) : (_nRoles & ~std::uint32_t(kDataRole));
}

void ProbeDevices::handleUI(bool on)
{
    if (_bHdwCreated) PROBE_THROW("ProbeDevices::handleUI Cannot handle data once hdw created");
    _nRoles = on ? (_nRoles | kUIRole) : (_nRoles & ~std::uint32_t(kUIRole));
}
