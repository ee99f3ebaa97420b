#pragma once

#include "comm/doortalk/UtoStatusCB.h"

class OACtrl;

// The server side of the status service: every status at once: works through the central controller
// and answers on the service's events interface. Copies share the controller.
class OAUtoStatusCB : public oisa::UtoStatusCB {
public:
    explicit OAUtoStatusCB(OACtrl& ctrl) : _ctrl(ctrl) {}
    ~OAUtoStatusCB() override;

    void onGetStatus() override;

protected:
    OACtrl& _ctrl;
};
