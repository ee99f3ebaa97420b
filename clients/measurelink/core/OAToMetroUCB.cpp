/*
 * Translates the server's application-control events, among them the answers to the host's
 * requests, into calls on the core, with enums passed as plain ints. The core is looked up through
 * getInstance at each event, so a change by setInstance takes effect from the next one.
 */
#include "clients/measurelink/core/OAToMetroUCB.h"

#include "clients/measurelink/core/MetroOmbrelClient.h"

void OAToMetroUCB::onIdentify(bool ok, IdentificationError code)
{
    MetroOmbrelClient::getInstance()->isIdentified(ok, static_cast<int>(code));
}

void OAToMetroUCB::onActionAccept(OAData::Actions action, OAData::Accept accept)
{
    // Three outcomes: Accepted sets the action, Ended changes nothing, and any other code counts
    // as a refusal.
    const int code = static_cast<int>(accept);
    if (code == OAData::Accepted)
        MetroOmbrelClient::getInstance()->setAction(static_cast<int>(action));
    else if (code != OAData::Ended)
        MetroOmbrelClient::getInstance()->refuseAction(static_cast<int>(action));
}

void OAToMetroUCB::onReferenceFrame(const std::string& name, bool dynamic)
{
    MetroOmbrelClient::getInstance()->notifyWCS(name, !dynamic);
}

void OAToMetroUCB::onInfoAction(OAData::Actions action, int)
{
    // The state value is dropped, so a reported action takes the same path as an accepted one.
    MetroOmbrelClient::getInstance()->setAction(static_cast<int>(action));
}

void OAToMetroUCB::onModeSet(OAData::OmbrelMode mode)
{
    MetroOmbrelClient::getInstance()->setMode(static_cast<int>(mode));
}

void OAToMetroUCB::onObjectToDetectSet(std::string name, bool ok, OAData::SetDetectResult result)
{
    MetroOmbrelClient::getInstance()->notifyDetectSet(name, ok, static_cast<int>(result));
}

void OAToMetroUCB::onFrequencySet(double frequency)
{
    MetroOmbrelClient::getInstance()->notifyFrameRate(frequency);
}
