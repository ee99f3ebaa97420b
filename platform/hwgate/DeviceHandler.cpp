/*
 * Marks an action as ongoing when a derived device starts it; each action sets its own mark and
 * leaves the other two alone.
 */
#include "platform/hwgate/DeviceHandler.h"

DeviceHandler::DeviceHandler() = default;
DeviceHandler::DeviceHandler(const DeviceHandler& other) = default;
DeviceHandler& DeviceHandler::operator=(const DeviceHandler& other) = default;
DeviceHandler::~DeviceHandler() = default;

void DeviceHandler::findDevice()
{
    _bFindOngoing = true;
}

void DeviceHandler::resetDevice()
{
    _bResetOngoing = true;
}

void DeviceHandler::testDevice()
{
    _bTestOngoing = true;
}
