// The measure action's row in reflector mode: the reflector service's coder
// and oapm::Reflectors on the controller's detection and reference frame.

#include <boost/make_shared.hpp>

#include "comm/doortalk/ReflectorForUDoorCoder.h"
#include "server/conductor/OACtrlRows.h"
#include "server/conductor/modules/Reflectors.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"

namespace {

struct ReflectorGroups {
    ProbeDetectorSettings probe;
    RFDetectorSettings rf;
    RBEditSettings rbEdit;
    explicit ReflectorGroups(const OACtrl& ctrl)
        : probe(readSettingsGroup<ProbeDetectorSettings>(ctrl, OAData::SETTINGS_PROBE_DETECTOR)),
          rf(readSettingsGroup<RFDetectorSettings>(ctrl, OAData::SETTINGS_RF_DETECTOR)),
          rbEdit(readSettingsGroup<RBEditSettings>(ctrl, OAData::SETTINGS_RB_EDIT))
    {
    }
};

}  // namespace

void addReflectorRows(OACtrl& ctrl)
{
    OACtrl::ModuleRow row;
    row.makeCoder = [] {
        return OACtrl::ModuleRow::CoderPtr(boost::make_shared<oisa::ReflectorForUDoorCoder>());
    };
    row.makeModule = [](OACtrl& c, const OACtrl::ModuleRow::CoderPtr& coder, const std::string&) {
        const ReflectorGroups groups(c);
        auto module = boost::make_shared<oapm::Reflectors>(
            c.getGearHub(), c.detection(), c.volumeChecker(),
            boost::dynamic_pointer_cast<oisa::ReflectorForUDoorCoder>(coder), groups.rbEdit,
            groups.probe, groups.rf);
        module->setTargetCS(c.getRefFrame());
        return OACtrl::ModuleRow::ModulePtr(module);
    };
    row.attach = [](const OACtrl::ModuleRow::ModulePtr& module,
                    const OACtrl::ModuleRow::CoderPtr& coder) {
        boost::dynamic_pointer_cast<oisa::ReflectorForUDoorCoder>(coder)->setCallback(
            boost::dynamic_pointer_cast<oapm::Reflectors>(module));
    };
    row.changeSettings = [](OACtrl& c, oapm::Action& module, const std::string&) {
        const ReflectorGroups groups(c);
        dynamic_cast<oapm::Reflectors&>(module).init(groups.rbEdit, groups.probe, groups.rf);
    };
    ctrl.setMeasureRow(OAData::ReflectorMeasure, std::move(row));
}
