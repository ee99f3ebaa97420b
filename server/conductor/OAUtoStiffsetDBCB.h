#pragma once

#include "comm/doortalk/UtoStiffsetDBCB.h"

class OACtrl;

// The server side of the rigid-body-database service: works through the central controller and
// answers on the service's events interface. Copies share the controller.
class OAUtoStiffsetDBCB : public oisa::UtoStiffsetDBCB {
public:
    explicit OAUtoStiffsetDBCB(OACtrl& ctrl) : _ctrl(ctrl) {}
    ~OAUtoStiffsetDBCB() override;

    void onListRigidBodies() override;
    void onCopyStiffset(const std::string& id, const std::string& sourceId, bool rename) override;
    void onDelStiffset(const std::string& id) override;
    void onExportStiffset(const std::string& id, const std::string& path) override;
    void onGetStiffset(const std::string& id) override;
    void onSetStiffset(const std::string& id, const Rb::Stiffset& body) override;

protected:
    OACtrl& _ctrl;

private:
    // The id of the current reference frame's rigid body.
    bool isReference(const std::string& id) const;
};
