/*
 * Holds the device hub and the probe for the process modules, and hands an end code to one handler
 * that all modules share, since _onSepuku is static.
 */
#include "frame/Action.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "frame/BackboneLogger.h"

namespace oapm {

void (*Action::_onSepuku)(int) = nullptr;

Action::Action(boost::shared_ptr<GearHub> gearHub) : _pGearHub(std::move(gearHub)) {}

void Action::setProbe(boost::shared_ptr<RBProbe> pProbe)
{
    if (!pProbe) BACKBONE_THROW("Action", "pProbe.get() != NULL");
    _pProbe = std::move(pProbe);
}

void Action::removeProbe()
{
    _pProbe.reset();
}

void Action::setAutoDestroyFunc(void (*func)(int))
{
    // A null func puts autoDestroy back to logging only.
    _onSepuku = func;
}

void Action::autoDestroy(int code)
{
    if (_onSepuku)
        _onSepuku(code);
    else
        LOG4CPLUS_ERROR(g_backboneLogger, "no function to end the action " << code);
}

}  // namespace oapm
