#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "comm/doortalk/OAData.h"
#include "comm/doortalk/ServiceData.h"
#include "comm/doortalk/UtoOACB.h"

namespace oisa {

// Events of the application-control service (server to user side). Every
// operation does nothing by default.
class OAToUCB {
public:
    virtual ~OAToUCB();
    virtual void onIdentify(bool, IdentificationError) {}
    virtual void onActionAccept(OAData::Actions, OAData::Accept) {}
    virtual void onReferenceFrame(const std::string&, bool) {}
    virtual void onInfoAction(OAData::Actions, int) {}
    virtual void onModeSet(OAData::OmbrelMode) {}
    virtual void onSuperUserInfo(bool, bool, bool) {}
    virtual void onAdvice(OAData::OAMessages, const std::string&, bool) {}
    virtual void onUserLevel(int) {}
    virtual void onRelay(std::string) {}
    virtual void onObjectToDetectSet(std::string, bool, OAData::SetDetectResult) {}
    virtual void onFrequencySet(double) {}
};

// The server side's events interface holding the requests handler that its
// decoders call.
class OAToUDoor : public OAToUCB {
public:
    void setCallback(boost::shared_ptr<UtoOACB> callback) { _pCallback = std::move(callback); }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoOACB> _pCallback;
};

}  // namespace oisa
