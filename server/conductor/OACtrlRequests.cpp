#include <boost/shared_ptr.hpp>

#include "comm/doortalk/OAForUDoorCoder.h"
#include "frame/RBCoordSystem.h"
#include "server/conductor/OACtrl.h"

void OACtrl::onGetRefFrame()
{
    if (_pOACoder)
        _pOACoder->onReferenceFrame(_pRefFrame->getRefId(), _pRefFrame->detectionRequired());
}
