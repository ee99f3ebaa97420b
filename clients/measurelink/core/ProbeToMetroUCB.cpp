/*
 * Passes each button event to the core that getInstance answers at that moment; short and long
 * presses reach separate methods, so no duration is handled here.
 */
#include "clients/measurelink/core/ProbeToMetroUCB.h"

#include "clients/measurelink/core/MetroOmbrelClient.h"

void ProbeToMetroUCB::onProbeOk()
{
    MetroOmbrelClient::getInstance()->notifyValidate();
}

void ProbeToMetroUCB::onProbeCancel()
{
    MetroOmbrelClient::getInstance()->notifyCancel();
}

void ProbeToMetroUCB::onProbeOkLong()
{
    MetroOmbrelClient::getInstance()->notifyLValidate();
}

void ProbeToMetroUCB::onProbeCancelLong()
{
    MetroOmbrelClient::getInstance()->notifyLCancel();
}
