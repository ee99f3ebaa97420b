/*
 * Hands each kind of status, as a plain int, to its own method of the core that getInstance
 * answers when the event arrives; nothing is kept or combined here.
 */
#include "clients/measurelink/core/StatusToMetroUCB.h"

#include "clients/measurelink/core/MetroOmbrelClient.h"

void StatusToMetroUCB::onProbeStatus(StatusData::ProbeStatus status)
{
    MetroOmbrelClient::getInstance()->notifyProbeStatus(static_cast<int>(status));
}

void StatusToMetroUCB::onProbeDetectStatus(StatusData::ProbeDetectStatus status)
{
    MetroOmbrelClient::getInstance()->notifyProbeDetectStatus(static_cast<int>(status));
}

void StatusToMetroUCB::onSensorStatus(StatusData::SensorStatus status)
{
    MetroOmbrelClient::getInstance()->notifySensorStatus(static_cast<int>(status));
}

void StatusToMetroUCB::onTipStatus(StatusData::TipStatus status)
{
    MetroOmbrelClient::getInstance()->notifyTipStatus(static_cast<int>(status));
}

// The number that comes with the status is not passed on.
void StatusToMetroUCB::onCSStatus(StatusData::CSStatus status, unsigned short)
{
    MetroOmbrelClient::getInstance()->notifyCSStatus(static_cast<int>(status));
}
