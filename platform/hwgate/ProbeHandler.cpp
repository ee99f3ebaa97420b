/*
 * Keeps the current probe and the listening mode as separate records: exclusive listening sets
 * both, while going back to all probes changes the mode alone and leaves the current probe as it
 * was.
 */
#include "platform/hwgate/ProbeHandler.h"

ProbeHandler::ProbeHandler() = default;
ProbeHandler::ProbeHandler(const ProbeHandler& other) = default;
ProbeHandler& ProbeHandler::operator=(const ProbeHandler& other) = default;
ProbeHandler::~ProbeHandler() = default;

void ProbeHandler::setCurrentProbe(unsigned long id)
{
    _nCurrentProbe = static_cast<std::uint32_t>(id);
}

void ProbeHandler::listenExcl(unsigned long id)
{
    _nCurrentProbe = static_cast<std::uint32_t>(id);
    _bListenExcl = true;
}

void ProbeHandler::listenAllItems()
{
    _bListenExcl = false;
}

bool ProbeHandler::isListeningAllItems() const
{
    return !_bListenExcl;
}
