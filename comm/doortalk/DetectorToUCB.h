#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "comm/doortalk/OAData.h"
#include "comm/doortalk/UtoDetectorCB.h"

namespace oisa {

// Events of the measurement service (server to user side). Transforms are
// 16 doubles, a 4 x 4 matrix row by row. Every operation does nothing by
// default.
class DetectorToUCB {
public:
    virtual ~DetectorToUCB();
    // The point and its direction, three doubles each.
    virtual void onMeasure(double*, double*, OAData::ProbeMode) {}
    // Reference frame id, date, transform, flag sets (7 bits each), mode.
    virtual void onPose(std::string, double, double*, std::vector<unsigned long>,
                        OAData::ProbeMode)
    {
    }
    virtual void onPose(bool, double, double*, OAData::ProbeMode) {}
    virtual void onAcknowledge() {}
    virtual void onMeasureFailed() {}
    // The events of one pair come between pairBegin and pairEnd: a coder may
    // send them together at pairEnd, in their order.
    virtual void pairBegin() {}
    virtual void pairEnd() {}
};

// The server side's events interface holding the (empty) requests handler.
class DetectorToUDoor : public DetectorToUCB {
public:
    void setCallback(boost::shared_ptr<UtoDetectorCB> callback) { _pCallback = std::move(callback); }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoDetectorCB> _pCallback;
};

}  // namespace oisa
