// The controller's rows of the tip calibrations: position (action 2) and
// direction (action 3).

#include <boost/make_shared.hpp>

#include "comm/doortalk/TipDirCalibForUDoorCoder.h"
#include "comm/doortalk/TipPosCalibForUDoorCoder.h"
#include "server/conductor/OACtrlRows.h"
#include "server/conductor/modules/TipDirCalib.h"
#include "server/conductor/modules/TipPosCalib.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/TipCalibSettings.h"

namespace {

// Asked anew at each call, so a module built or reconfigured later works with the settings group
// as it reads at that moment.
ProbeDetectorSettings tipDetectorGroup(const OACtrl& ctrl)
{
    return readSettingsGroup<ProbeDetectorSettings>(ctrl, OAData::SETTINGS_PROBE_DETECTOR);
}

TipCalibSettings tipCalibGroup(const OACtrl& ctrl)
{
    return readSettingsGroup<TipCalibSettings>(ctrl, OAData::SETTINGS_TIP_CALIB);
}

}  // namespace

// Fills one ModuleRow per calibration and registers it under its action. The lambdas capture
// nothing and get the controller as an argument, so a stored row holds no pointer to this object.
void OACtrl::addTipCalibRows()
{
    ModuleRow pos;
    pos.makeCoder = [] { return boost::make_shared<oisa::TipPosCalibForUDoorCoder>(); };
    pos.makeModule = [](OACtrl& ctrl, const ModuleRow::CoderPtr& coder,
                        const std::string& trajectoryFile) -> ModuleRow::ModulePtr {
        // The cast succeeds only for a coder made by this row's makeCoder; for another type it
        // gives an empty pointer, which the module treats as having no client to answer.
        return boost::make_shared<oapm::TipPosCalib>(
            ctrl.getGearHub(), ctrl.detection(), ctrl.volumeChecker(), ctrl.getProbe(),
            boost::dynamic_pointer_cast<oisa::TipPosCalibForUDoorCoder>(coder),
            tipDetectorGroup(ctrl), tipCalibGroup(ctrl), trajectoryFile);
    };
    // Closes the loop between the two: the module already answers through the coder, and here the
    // coder learns which module takes its requests. The cast result is dereferenced at once, so
    // module and coder must both come from this row.
    pos.attach = [](const ModuleRow::ModulePtr& module, const ModuleRow::CoderPtr& coder) {
        boost::dynamic_pointer_cast<oisa::TipPosCalibForUDoorCoder>(coder)->setCallback(
            boost::dynamic_pointer_cast<oapm::TipPosCalib>(module));
    };
    pos.changeSettings = [](OACtrl& ctrl, oapm::Action& module, const std::string& trajectoryFile) {
        // The reference cast throws std::bad_cast for a module of another row. init() ends in a
        // reset, so new settings restart a running calibration.
        dynamic_cast<oapm::TipPosCalib&>(module).init(tipDetectorGroup(ctrl), tipCalibGroup(ctrl),
                                                      trajectoryFile);
    };
    setActionRow(OAData::TipPosCalib, pos);

    ModuleRow dir;
    dir.makeCoder = [] { return boost::make_shared<oisa::TipDirCalibForUDoorCoder>(); };
    // The trajectory file is left unnamed because the direction calibration follows no trajectory.
    dir.makeModule = [](OACtrl& ctrl, const ModuleRow::CoderPtr& coder,
                        const std::string&) -> ModuleRow::ModulePtr {
        return boost::make_shared<oapm::TipDirCalib>(
            ctrl.getGearHub(), ctrl.detection(), ctrl.volumeChecker(), ctrl.getProbe(),
            boost::dynamic_pointer_cast<oisa::TipDirCalibForUDoorCoder>(coder),
            tipDetectorGroup(ctrl), tipCalibGroup(ctrl));
    };
    dir.attach = [](const ModuleRow::ModulePtr& module, const ModuleRow::CoderPtr& coder) {
        boost::dynamic_pointer_cast<oisa::TipDirCalibForUDoorCoder>(coder)->setCallback(
            boost::dynamic_pointer_cast<oapm::TipDirCalib>(module));
    };
    dir.changeSettings = [](OACtrl& ctrl, oapm::Action& module, const std::string&) {
        dynamic_cast<oapm::TipDirCalib&>(module).init(tipDetectorGroup(ctrl), tipCalibGroup(ctrl));
    };
    setActionRow(OAData::TipDirCalib, dir);
}
