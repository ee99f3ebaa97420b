#pragma once

#include "comm/doortalk/UtoSettingsCB.h"

class OACtrl;

// The server side of the settings service: one group changed, the store saved, every group sent:
// works through the central controller and answers on the service's events interface. Copies share
// the controller.
class OAUtoSettingsCB : public oisa::UtoSettingsCB {
public:
    explicit OAUtoSettingsCB(OACtrl& ctrl) : _ctrl(ctrl) {}
    ~OAUtoSettingsCB() override;

    void onModify(OAData::SettingTypes type, std::string text) override;
    void onSave() override;
    void onGetAll(bool reload) override;

protected:
    OACtrl& _ctrl;
};
