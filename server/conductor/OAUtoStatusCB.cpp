#include "server/conductor/OAUtoStatusCB.h"

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/StatusToUCB.h"
#include "server/conductor/OACtrl.h"

OAUtoStatusCB::~OAUtoStatusCB() = default;

// The four statuses go to the requester (the coder reserved it), the
// application-control events to every client.
void OAUtoStatusCB::onGetStatus()
{
    _ctrl.statusComm()->onSensorStatus(_ctrl.getSensorStatus());
    _ctrl.notifyProbeStatus(true);
    _ctrl.notifyProbeDetectStatus(true);
    _ctrl.notifyCsStatus(true);
    _ctrl.notifyAction();
    _ctrl.onGetRefFrame();
}
