#pragma once

#include <boost/shared_ptr.hpp>
#include <list>
#include <string>

#include "comm/doortalk/ProbeTipProperties.h"

namespace oisa {

class UtoTipDBCB;

// Events of the tip-database service (server to user side). Every operation
// does nothing by default.
class TipDBToUCB {
public:
    virtual ~TipDBToUCB();
    virtual void onTipList(std::list<ProbeTipProperties>&) {}
    virtual void onTipListCal(std::list<ProbeTipProperties>&) {}
    virtual void onTipError() {}
    // name, the server's result
    virtual void onTipAdded(const std::string&, bool) {}
    virtual void onTipDeleted(const std::string&, bool) {}
    virtual void onTipModified(const std::string&, bool) {}
    // name, diameter, calibrated, active (the requested tip is the probe's)
    virtual void onTipActivated(const std::string&, double, bool, bool) {}
    // name, diameter, calibrated
    virtual void onTipInfo(const std::string&, double, bool) {}
};

// The server side's events interface holding the requests handler.
class TipDBToUDoor : public TipDBToUCB {
public:
    void setCallback(boost::shared_ptr<UtoTipDBCB> callback) { _pCallback = std::move(callback); }
    void removeCB() { _pCallback.reset(); }
    boost::shared_ptr<UtoTipDBCB> getCB() const { return _pCallback; }

protected:
    boost::shared_ptr<UtoTipDBCB> _pCallback;
};

}  // namespace oisa
