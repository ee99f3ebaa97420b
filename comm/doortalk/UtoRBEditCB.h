#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "comm/doortalk/RBEditData.h"

namespace Rb {
class Stiffset;
}

namespace oisa {

class RBEditToUCB;

// Requests of the rigid-body editing service (user side to server). Every
// operation does nothing by default. Ids and paths arrive unchanged: the
// handler checks them before it uses them as file names.
class UtoRBEditCB {
public:
    virtual ~UtoRBEditCB();
    // the rigid body to edit
    virtual void onRBId(std::string) {}
    // save the edited rigid body
    virtual void onSave(Rb::Stiffset&) {}
    virtual void onAbort() {}
    virtual void onStatus(RBEditData::Status) {}
    // import reflector positions from a file
    virtual void onImportReflectors(std::string) {}
    // a target position, three values
    virtual void onAddTarget(const double*) {}
    virtual void onDelTarget(int) {}
};

// The user side's requests interface holding the events handler.
class UtoRBEditDoor : public UtoRBEditCB {
public:
    void setCallback(boost::shared_ptr<RBEditToUCB> callback) { _pCallback = std::move(callback); }
    boost::shared_ptr<RBEditToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<RBEditToUCB> _pCallback;
};

}  // namespace oisa
