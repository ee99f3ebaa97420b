#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

namespace Rb {
class Stiffset;
}

namespace oisa {

class StiffsetDBToUCB;

// Requests of the rigid-body database service (user side to server). Every
// operation does nothing by default. Ids and paths arrive unchanged: the
// handler checks them before it uses them as file names.
class UtoStiffsetDBCB {
public:
    virtual ~UtoStiffsetDBCB();
    virtual void onListRigidBodies() {}
    // id, source id, rename (the source is given up once copied)
    virtual void onCopyStiffset(const std::string&, const std::string&, bool) {}
    virtual void onDelStiffset(const std::string&) {}
    // id, file path
    virtual void onExportStiffset(const std::string&, const std::string&) {}
    virtual void onGetStiffset(const std::string&) {}
    virtual void onSetStiffset(const std::string&, const Rb::Stiffset&) {}
};

// The user side's requests interface holding the events handler.
class UtoStiffsetDBDoor : public UtoStiffsetDBCB {
public:
    void setCallback(boost::shared_ptr<StiffsetDBToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    boost::shared_ptr<StiffsetDBToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<StiffsetDBToUCB> _pCallback;
};

}  // namespace oisa
