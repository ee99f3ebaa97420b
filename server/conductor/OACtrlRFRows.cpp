// The reference-frame rows: detection (action 4) and extension (action 5),
// each with its service's coder, on the controller's detection and
// reference frame.

#include <boost/make_shared.hpp>

#include "comm/doortalk/RFDetectorForUDoorCoder.h"
#include "comm/doortalk/RFExtendForUDoorCoder.h"
#include "server/conductor/OACtrlRows.h"
#include "server/conductor/modules/RFDetector.h"
#include "server/conductor/modules/RFExtend.h"
#include "settings/RFDetectorSettings.h"

namespace {

RFDetectorSettings rfGroup(const OACtrl& ctrl)
{
    return readSettingsGroup<RFDetectorSettings>(ctrl, OAData::SETTINGS_RF_DETECTOR);
}

}  // namespace

void addRFRows(OACtrl& ctrl)
{
    OACtrl::ModuleRow detect;
    detect.makeCoder = [] {
        return OACtrl::ModuleRow::CoderPtr(boost::make_shared<oisa::RFDetectorForUDoorCoder>());
    };
    detect.makeModule = [](OACtrl& c, const OACtrl::ModuleRow::CoderPtr& coder,
                           const std::string&) {
        auto module = boost::make_shared<oapm::RFDetector>(
            c.getGearHub(), c.detection(), c.volumeChecker(),
            boost::dynamic_pointer_cast<oisa::RFDetectorForUDoorCoder>(coder), c, rfGroup(c));
        if (c.getProbe()) module->setProbe(c.getProbe());
        module->setTargetCS(c.getRefFrame());
        return OACtrl::ModuleRow::ModulePtr(module);
    };
    detect.attach = [](const OACtrl::ModuleRow::ModulePtr& module,
                       const OACtrl::ModuleRow::CoderPtr& coder) {
        boost::dynamic_pointer_cast<oisa::RFDetectorForUDoorCoder>(coder)->setCallback(
            boost::dynamic_pointer_cast<oapm::RFDetector>(module));
    };
    detect.changeSettings = [](OACtrl& c, oapm::Action& module, const std::string&) {
        dynamic_cast<oapm::RFDetector&>(module).init(rfGroup(c));
    };
    ctrl.setActionRow(OAData::RFDetector, std::move(detect));

    OACtrl::ModuleRow extend;
    extend.makeCoder = [] {
        return OACtrl::ModuleRow::CoderPtr(boost::make_shared<oisa::RFExtendForUDoorCoder>());
    };
    extend.makeModule = [](OACtrl& c, const OACtrl::ModuleRow::CoderPtr& coder,
                           const std::string&) {
        auto module = boost::make_shared<oapm::RFExtend>(
            c.getGearHub(), c.detection(), c.volumeChecker(),
            boost::dynamic_pointer_cast<oisa::RFExtendForUDoorCoder>(coder), rfGroup(c));
        if (c.getProbe()) module->setProbe(c.getProbe());
        module->setTargetCS(c.getRefFrame());
        return OACtrl::ModuleRow::ModulePtr(module);
    };
    extend.attach = [](const OACtrl::ModuleRow::ModulePtr& module,
                       const OACtrl::ModuleRow::CoderPtr& coder) {
        boost::dynamic_pointer_cast<oisa::RFExtendForUDoorCoder>(coder)->setCallback(
            boost::dynamic_pointer_cast<oapm::RFExtend>(module));
    };
    extend.changeSettings = [](OACtrl& c, oapm::Action& module, const std::string&) {
        dynamic_cast<oapm::RFExtend&>(module).init(rfGroup(c));
    };
    ctrl.setActionRow(OAData::RFExtend, std::move(extend));
}
