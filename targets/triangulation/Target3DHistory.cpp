/*
 * Creates the first state of a target and appends further ones, each starting as a copy of the one
 * before.
 */
#include "targets/triangulation/Target3DHistory.h"

#include "targets/triangulation/DepthSpotLog.h"

namespace ocip {

Target3DHistory::Target3DHistory()
{
    DEPTHSPOT_TRACE("Target3DHistory::Target3DHistory()");
    _history.push_back(boost::shared_ptr<Target3D>(new Target3D));
}

Target3DHistory::~Target3DHistory()
{
    DEPTHSPOT_TRACE("Target3DHistory::~Target3DHistory()");
}

void Target3DHistory::newTarget()
{
    // A separate object is filled before it is appended, so later writes leave the previous state
    // as it was.
    boost::shared_ptr<Target3D> next(new Target3D);
    *next = *_history.back();
    _history.push_back(next);
}

}  // namespace ocip
