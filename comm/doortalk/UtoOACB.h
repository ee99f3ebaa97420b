#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "comm/doortalk/OAData.h"

namespace oisa {

class OAToUCB;

// Requests of the application-control service (user side to server). Every
// operation does nothing by default.
class UtoOACB {
public:
    virtual ~UtoOACB();
    // version: "major.minor.build".
    virtual void onIdentify(const std::string&, std::string) {}
    virtual void onResetSensor() {}
    virtual void onSetFrequency(double) {}
    virtual void onSetStandBy(bool) {}
    virtual void onShutdownServer() {}
    virtual void onAction(OAData::Actions) {}
    virtual void onReqMode(OAData::OmbrelMode) {}
    virtual void onGetRefFrame() {}
    virtual void onSetReferenceFrame(const std::string&, bool) {}
    virtual void onViewConsole(bool) {}
    virtual void onViewImages(bool) {}
    virtual void onLogImages(bool) {}
    virtual void onRelay(std::string) {}
    virtual void onSetObjectToDetect(std::string, std::vector<double>, bool, unsigned short, bool,
                                     bool)
    {
    }
    // Only the path travels: the server sees kind 0 and an empty text.
    virtual void onFile(const std::string&, int, std::string) {}
};

// The user side's requests interface holding the events handler that its
// decoders call.
class UtoOADoor : public UtoOACB {
public:
    void setCallback(boost::shared_ptr<OAToUCB> callback) { _pCallback = std::move(callback); }
    boost::shared_ptr<OAToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<OAToUCB> _pCallback;
};

}  // namespace oisa
