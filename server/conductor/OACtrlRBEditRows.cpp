// The rigid-body editing action's row (action 6): the editing service's
// coder and oapm::RBEdit on the controller's detection, database and
// reference frame.

#include <boost/make_shared.hpp>

#include "comm/doortalk/RBEditForUDoorCoder.h"
#include "server/conductor/OACtrlRows.h"
#include "server/conductor/PathPolicy.h"
#include "server/conductor/modules/RBEdit.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"

namespace {

struct RBEditGroups {
    RBEditSettings rbEdit;
    ProbeDetectorSettings probe;
    RFDetectorSettings rf;
    explicit RBEditGroups(const OACtrl& ctrl)
        : rbEdit(readSettingsGroup<RBEditSettings>(ctrl, OAData::SETTINGS_RB_EDIT)),
          probe(readSettingsGroup<ProbeDetectorSettings>(ctrl, OAData::SETTINGS_PROBE_DETECTOR)),
          rf(readSettingsGroup<RFDetectorSettings>(ctrl, OAData::SETTINGS_RF_DETECTOR))
    {
    }
};

}  // namespace

void addRBEditRows(OACtrl& ctrl)
{
    OACtrl::ModuleRow row;
    row.makeCoder = [] {
        return OACtrl::ModuleRow::CoderPtr(boost::make_shared<oisa::RBEditForUDoorCoder>());
    };
    row.makeModule = [](OACtrl& c, const OACtrl::ModuleRow::CoderPtr& coder, const std::string&) {
        const RBEditGroups groups(c);
        auto module = boost::make_shared<oapm::RBEdit>(
            c.getGearHub(), c.detection(), c.volumeChecker(),
            boost::dynamic_pointer_cast<oisa::RBEditForUDoorCoder>(coder), c.getStiffsetDb(),
            groups.rbEdit, groups.probe, groups.rf);
        module->setClientPathRoots(conductor::clientPathRoots(*c.settings()));
        module->setTargetCS(c.getRefFrame());
        if (c.getProbe()) module->setProbe(c.getProbe());
        return OACtrl::ModuleRow::ModulePtr(module);
    };
    row.attach = [](const OACtrl::ModuleRow::ModulePtr& module,
                    const OACtrl::ModuleRow::CoderPtr& coder) {
        boost::dynamic_pointer_cast<oisa::RBEditForUDoorCoder>(coder)->setCallback(
            boost::dynamic_pointer_cast<oapm::RBEdit>(module));
    };
    row.changeSettings = [](OACtrl& c, oapm::Action& module, const std::string&) {
        const RBEditGroups groups(c);
        dynamic_cast<oapm::RBEdit&>(module).init(groups.rbEdit, groups.probe, groups.rf);
    };
    ctrl.setActionRow(OAData::RBEdit, std::move(row));
}
