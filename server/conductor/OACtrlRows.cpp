// The module table the server offers: one row per action, and per measure
// mode for the measure action. Each process module adds its row here.

#include <boost/make_shared.hpp>

#include "comm/doortalk/DetectorForUDoorCoder.h"
#include "frame/StiffsetDB.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OACtrlRows.h"
#include "server/conductor/modules/Detector.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"

namespace {

// Measure mode 0: the measurement module on the measurement service.
OACtrl::ModuleRow probeMeasureRow()
{
    using CoderPtr = OACtrl::ModuleRow::CoderPtr;
    using ModulePtr = OACtrl::ModuleRow::ModulePtr;
    OACtrl::ModuleRow row;
    row.makeCoder = [] { return CoderPtr(boost::make_shared<oisa::DetectorForUDoorCoder>()); };
    row.makeModule = [](OACtrl& ctrl, const CoderPtr& coder, const std::string&) {
        const auto pd =
            readSettingsGroup<ProbeDetectorSettings>(ctrl, OAData::SETTINGS_PROBE_DETECTOR);
        const auto rf = readSettingsGroup<RFDetectorSettings>(ctrl, OAData::SETTINGS_RF_DETECTOR);
        boost::shared_ptr<StiffsetDB> db = ctrl.getStiffsetDb();
        auto module = boost::make_shared<oapm::Detector>(
            ctrl.getGearHub(), ctrl.detection(), ctrl.volumeChecker(),
            boost::dynamic_pointer_cast<oisa::DetectorForUDoorCoder>(coder),
            ctrl.objectsToDetect(), db, pd, rf);
        module->setTargetCS(ctrl.getRefFrame());
        return ModulePtr(module);
    };
    row.attach = [](const ModulePtr& module, const CoderPtr& coder) {
        boost::dynamic_pointer_cast<oisa::DetectorForUDoorCoder>(coder)->setCallback(
            boost::dynamic_pointer_cast<oapm::Detector>(module));
    };
    row.changeSettings = [](OACtrl& ctrl, oapm::Action& module, const std::string&) {
        const auto pd =
            readSettingsGroup<ProbeDetectorSettings>(ctrl, OAData::SETTINGS_PROBE_DETECTOR);
        const auto rf = readSettingsGroup<RFDetectorSettings>(ctrl, OAData::SETTINGS_RF_DETECTOR);
        dynamic_cast<oapm::Detector&>(module).init(pd, rf);
    };
    row.stopLogger = [] { oapm::Detector::stopLogger(); };
    row.acknowledge = [](oapm::Action& module) {
        dynamic_cast<oapm::Detector&>(module).acknowledge();
    };
    return row;
}

}  // namespace

void OACtrl::addModuleRows()
{
    setMeasureRow(OAData::ProbeMeasure, probeMeasureRow());
    addTipCalibRows();
    addReflectorRows(*this);
    addRBEditRows(*this);
    addRFRows(*this);
    addStereoCalibRows(*this);
    addImagePreviewRows(*this);
}
