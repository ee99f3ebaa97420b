#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "comm/doortalk/RBEditData.h"
#include "library/processing/math/Vector.h"

class MatrixTH;

namespace Rb {
class Stiffset;
}

namespace oisa {

class UtoRBEditCB;

// Events of the rigid-body editing service (server to user side). Every
// operation does nothing by default.
class RBEditToUCB {
public:
    virtual ~RBEditToUCB();
    // probe detected, tip position and direction (three values each), target
    // positions (three components each) and one state per position
    virtual void onTargets(bool, const double*, const double*, const std::vector<Vector>&,
                           const std::vector<unsigned short>&)
    {
    }
    virtual void onError(RBEditData::Error) {}
    // one probe-button action
    virtual void onProbeAct(int) {}
    // the rigid body to edit
    virtual void onSetRB(const Rb::Stiffset&) {}
    // id and number of targets of the saved rigid body
    virtual void onSaved(std::string, int) {}
    virtual void onImportReflectors(const std::vector<Vector>&) {}
    virtual void onRefToSensorTransf(const MatrixTH&) {}
};

// The server side's events interface holding the requests handler.
class RBEditToUDoor : public RBEditToUCB {
public:
    void setCallback(boost::shared_ptr<UtoRBEditCB> callback) { _pCallback = std::move(callback); }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoRBEditCB> _pCallback;
};

}  // namespace oisa
