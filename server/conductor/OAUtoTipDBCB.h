#pragma once

#include "comm/doortalk/UtoTipDBCB.h"

class OACtrl;

// The server side of the tip-database service: works through the central controller and
// answers on the service's events interface. Copies share the controller.
class OAUtoTipDBCB : public oisa::UtoTipDBCB {
public:
    explicit OAUtoTipDBCB(OACtrl& ctrl) : _ctrl(ctrl) {}
    ~OAUtoTipDBCB() override;

    void onListTips() override;
    void onListTipsCal() override;
    void onAddTip(const std::string& name, double diameter, bool bended) override;
    void onDelTip(const std::string& name) override;
    void onGetTip(const std::string& name) override;
    void onSetTip(const std::string& name, const std::string& newName) override;
    void onActivateTip(const std::string& name) override;
    void onTipCalibration(const std::string& name, bool calibrated, double x, double y,
                          double z) override;

protected:
    OACtrl& _ctrl;
};
