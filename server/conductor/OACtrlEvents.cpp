#include <boost/shared_ptr.hpp>

#include "comm/doortalk/StatusForUDoorCoder.h"
#include "frame/OmbrelMonitor.h"
#include "server/conductor/OACtrl.h"

void OACtrl::notifyProbeStatus(bool bForce)
{
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    if (!bForce && !monitor.hasProbeStatusChanged()) return;
    _pStatusCoder->onProbeStatus(monitor.getProbeStatus());
    monitor.setProbeStatusSent();
}

void OACtrl::notifyProbeDetectStatus(bool bForce)
{
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    if (!bForce && !monitor.hasProbeDetectionChanged()) return;
    _pStatusCoder->onProbeDetectStatus(monitor.getProbeDetectStatus());
    monitor.setProbeDetectStatusSent();
}

void OACtrl::notifyCsStatus(bool bForce)
{
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    if (!bForce && !monitor.hasCsStatusChanged()) return;
    _pStatusCoder->onCSStatus(monitor.getCSStatus(), monitor.getCSNbIdent());
    monitor.setCSStatusSent();
}
