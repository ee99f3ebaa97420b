#pragma once

#include <string>
#include <vector>

#include "bundle/adjuststore/MdlColl.h"
#include "library/processing/math/Vector.h"

namespace bdl {
class Camera;
class RigidTx;
}  // namespace bdl

namespace bctrl {

// Checks and tables shared by the calibration controllers.

// Every element must be a bdl::SensorTx: "Invalid object type in SensorTx collection".
void checkSensorTxColl(const bdl::ParamsColl& sensors);
// Every element must be a bdl::Object3D: "Invalid object type in object3D collection".
void checkObject3DColl(const bdl::ParamsColl& objects);
// No temperature-coefficient flag (6 to 23) may be set.
void checkNoTemperatureFlags(const bdl::RigidTx& rigid);

// A block of camera estimation flags is clear when it holds exactly ten
// flags, all false. Block 0: flags 0 to 9; block 1: flags 10 to the last.
bool isFlagBlockClear(const std::vector<bool>& flags, int block);
// The light mode whose parameters are flagged: 1 when block 0 is clear, 0
// when block 1 is; false when both or neither are.
bool selectLightMode(const std::vector<bool>& flags, int& mode);

// Every observation among the models must have the light mode: "Invalid
// LightMode for observation " and its identity otherwise.
void checkObsLightMode(const bdl::ParamsColl& models, int mode);
// Every element must be a bdl::FrameTx of the camera.
void checkFrameTxColl(const bdl::ParamsColl& frames, const bdl::Camera* camera);

// The checked lists of a one-camera calibration, dense or sparse: variables in the order frames,
// 3D objects (none where the points are known), camera; the light mode under calibration and the
// camera's values in it before the run.
struct CameraCalibVars {
    bdl::ParamsColl params;
    int lightMode = 0;
    Vector initValues;
};
CameraCalibVars cameraCalibVars(const bdl::ParamsColl& models, const bdl::ParamsColl& objects,
                                const bdl::ParamsColl& frames, bdl::Camera* camera);

// The checked lists of a stereo rigid-transformation calibration: variables in the order poses,
// rigid transformation.
bdl::ParamsColl rigidTxCalibVars(const bdl::ParamsColl& sensors, bdl::RigidTx* rigid);

// The checked lists of a stereo reconstruction: variables in the order poses, 3D objects.
bdl::ParamsColl reconstVars(const bdl::ParamsColl& objects, const bdl::ParamsColl& sensors);

// The five INFO records of the rigid transformation's pose: before (first six
// of the initial values), after and sigma, angles in degrees.
void logRigidTxTable(const Vector& initialValues, const bdl::RigidTx& rigid);

// The five INFO records of one camera in one light mode.
void logCameraTable(const bdl::Camera& camera, int lightMode, const Vector& initialValues);

}  // namespace bctrl
