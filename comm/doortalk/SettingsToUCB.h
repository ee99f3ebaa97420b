#pragma once

#include <boost/shared_ptr.hpp>
#include <list>
#include <string>

#include "comm/doortalk/OAData.h"

namespace oisa {

class UtoSettingsCB;

// Events of the settings service (server to user side). Every operation
// does nothing by default.
class SettingsToUCB {
public:
    virtual ~SettingsToUCB();
    // The group was replaced; the flag is the store's modified state.
    virtual void onModified(OAData::SettingTypes, bool) {}
    // The overall state: true when no unsaved change exists.
    virtual void onModified(bool) {}
    virtual void onScaleBarList(std::list<std::string>&, std::list<std::string>&) {}
    virtual void onTrajectoryList(std::list<std::string>&) {}
    // The text form of one group.
    virtual void onSettings(OAData::SettingTypes, std::string) {}
    virtual void onSaved(bool) {}
};

// The server side's events interface holding the requests handler.
class SettingsToUDoor : public SettingsToUCB {
public:
    void setCallback(boost::shared_ptr<UtoSettingsCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }
    boost::shared_ptr<UtoSettingsCB> getCB() const { return _pCallback; }

protected:
    boost::shared_ptr<UtoSettingsCB> _pCallback;
};

}  // namespace oisa
