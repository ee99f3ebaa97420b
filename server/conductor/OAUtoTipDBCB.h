#pragma once

#include "comm/doortalk/UtoTipDBCB.h"

class OACtrl;
class RBProbe;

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
    // The probe without a tip; the running tip detection is reset.
    void useNoTip();

    OACtrl& _ctrl;

private:
    RBProbe& probe() const;
    void sendList(bool withCalibration);
    // Makes `id` the current tip when allowed (no tip for an empty name) and
    // replies as onActivateTip.
    void activate(unsigned short id, const std::string& name);
    // Stores or clears the tip's calibration for the probe's frontage and
    // saves: whether the tip may then be activated.
    bool storeCalibration(unsigned short id, bool calibrate, double x, double y, double z);
};
