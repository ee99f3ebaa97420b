// Row of the stereo calibration (action 1) in the controller's module table.

#include <boost/make_shared.hpp>

#include "comm/doortalk/StereoCalibForUDoorCoder.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OACtrlRows.h"
#include "server/conductor/modules/StereoCalib.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/StereoCalibSettings.h"

namespace {

// The groups the module is made or re-initialised with; the bar name and the
// trajectory made full paths.
struct StereoCalibGroups {
    // Reads all three groups from the store as it is now and throws if there is none, so the body
    // can use `ctrl.settings()` without testing it.
    explicit StereoCalibGroups(const OACtrl& ctrl)
        : calib(readSettingsGroup<StereoCalibSettings>(ctrl, OAData::SETTINGS_STEREO_CALIB)),
          camera(readSettingsGroup<CameraProcessingSettings>(ctrl,
                                                             OAData::SETTINGS_CAMERA_PROCESSING)),
          detector2D(readSettingsGroup<Detector2DSettings>(ctrl, OAData::SETTINGS_DETECTOR_2D))
    {
        // The full paths go only into this copy. The store keeps the names as they were set, and
        // each new reading starts from them again.
        calib._sbName = ctrl.settings()->buildFullScaleBarPath(calib._sbName);
        calib._sTrajectoryFullPath =
            ctrl.settings()->buildSbTrajectoryPath(calib._sTrajectoryFullPath);
    }
    StereoCalibSettings calib;
    CameraProcessingSettings camera;
    Detector2DSettings detector2D;
};

}  // namespace

void addStereoCalibRows(OACtrl& ctrl)
{
    using CoderPtr = OACtrl::ModuleRow::CoderPtr;
    using ModulePtr = OACtrl::ModuleRow::ModulePtr;
    OACtrl::ModuleRow row;
    row.makeCoder = [] { return CoderPtr(boost::make_shared<oisa::StereoCalibForUDoorCoder>()); };
    // The coder comes first and is handed to the module on creation; `attach` then closes the loop
    // by making the module the coder's callback. The probe is not a constructor argument, so it is
    // set before the module is given out.
    row.makeModule = [](OACtrl& c, const CoderPtr& coder, const std::string&) {
        const StereoCalibGroups groups(c);
        auto module = boost::make_shared<oapm::StereoCalib>(
            c.getGearHub(), c.detection(), c.volumeChecker(),
            boost::dynamic_pointer_cast<oisa::StereoCalibForUDoorCoder>(coder),
            groups.camera._bRevertCameraY, groups.detector2D, groups.calib);
        module->setProbe(c.getProbe());
        return ModulePtr(module);
    };
    row.attach = [](const ModulePtr& module, const CoderPtr& coder) {
        // Relies on the pair made by this row: a coder of another type would cast to null and be
        // dereferenced.
        boost::dynamic_pointer_cast<oisa::StereoCalibForUDoorCoder>(coder)->setCallback(
            boost::dynamic_pointer_cast<oapm::StereoCalib>(module));
    };
    row.changeSettings = [](OACtrl& c, oapm::Action& module, const std::string&) {
        // Reads all three groups whichever one has changed, as `considerSettings` calls for this
        // action after a change of camera processing, 2D detector or stereo calibration.
        const StereoCalibGroups groups(c);
        // A reference cast, so a module of another type throws `std::bad_cast` instead of being
        // used wrongly.
        dynamic_cast<oapm::StereoCalib&>(module).changeSettings(groups.camera._bRevertCameraY,
                                                                groups.detector2D, groups.calib);
    };
    ctrl.setActionRow(OAData::StereoCalib, std::move(row));
}
