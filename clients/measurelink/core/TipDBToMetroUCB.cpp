/*
 * Hands tip-database events to the MetroOmbrelClient singleton. The add, delete and modify
 * handlers ignore their name and flag and only request the styli again, so a false flag causes a
 * request too. A received list and an activation are passed on as notifications.
 */
#include "clients/measurelink/core/TipDBToMetroUCB.h"

#include <log4cplus/loggingmacros.h>

#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"

void TipDBToMetroUCB::onTipListCal(std::list<ProbeTipProperties>& tips)
{
    LOG4CPLUS_INFO(g_measureLinkLogger, "TipList received");
    MetroOmbrelClient::getInstance()->notifyTipList(tips);
}

void TipDBToMetroUCB::onTipAdded(const std::string&, bool)
{
    MetroOmbrelClient::getInstance()->requestStylii();
}

void TipDBToMetroUCB::onTipDeleted(const std::string&, bool)
{
    MetroOmbrelClient::getInstance()->requestStylii();
}

void TipDBToMetroUCB::onTipModified(const std::string&, bool)
{
    MetroOmbrelClient::getInstance()->requestStylii();
}

void TipDBToMetroUCB::onTipActivated(const std::string& name, double diameter, bool calibrated,
                                     bool)
{
    LOG4CPLUS_INFO(g_measureLinkLogger, "TipActivated received");
    MetroOmbrelClient* core = MetroOmbrelClient::getInstance();
    core->notifyStylusActivated(name, diameter, calibrated);
    // An empty name gives 0 even with calibrated true; otherwise calibrated gives 2 and
    // uncalibrated 1.
    core->notifyTipStatus(name.empty() ? 0 : calibrated ? 2 : 1);
}
