#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "comm/doortalk/OAData.h"

namespace oisa {

class SettingsToUCB;

// Requests of the settings service (user side to server). Every operation
// does nothing by default.
class UtoSettingsCB {
public:
    virtual ~UtoSettingsCB();
    // Replace one group by the group read from its text form.
    virtual void onModify(OAData::SettingTypes, std::string) {}
    virtual void onSave() {}
    // Every group, after reloading from disk when the flag is true.
    virtual void onGetAll(bool) {}
};

// The user side's requests interface holding the events handler.
class UtoSettingsDoor : public UtoSettingsCB {
public:
    void setCallback(boost::shared_ptr<SettingsToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    boost::shared_ptr<SettingsToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<SettingsToUCB> _pCallback;
};

}  // namespace oisa
