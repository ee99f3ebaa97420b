#pragma once

#include <boost/shared_ptr.hpp>
#include <list>
#include <string>

#include "comm/doortalk/OAData.h"

namespace Rb {
class Stiffset;
}

namespace oisa {

class UtoStiffsetDBCB;

// Events of the rigid-body database service (server to user side). Every
// operation does nothing by default.
class StiffsetDBToUCB {
public:
    virtual ~StiffsetDBToUCB();
    // ids and their target counts
    virtual void onStiffsetList(std::list<std::string>&, std::list<unsigned>&) {}
    virtual void onStiffsetError(OAData::DBResult) {}
    // id, target count, result, rename
    virtual void onStiffsetCopied(const std::string&, unsigned, OAData::DBResult, bool) {}
    virtual void onStiffsetDeleted(const std::string&, OAData::DBResult) {}
    virtual void onStiffsetModified(const std::string&, unsigned, OAData::DBResult) {}
    virtual void onStiffsetExported(const std::string&, OAData::DBResult) {}
    virtual void onStiffsetInfo(const std::string&, const Rb::Stiffset&) {}
};

// The server side's events interface holding the requests handler.
class StiffsetDBToUDoor : public StiffsetDBToUCB {
public:
    void setCallback(boost::shared_ptr<UtoStiffsetDBCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }
    boost::shared_ptr<UtoStiffsetDBCB> getCB() const { return _pCallback; }

protected:
    boost::shared_ptr<UtoStiffsetDBCB> _pCallback;
};

}  // namespace oisa
