#pragma once

// Enumerations that several services and both sides share, beside OAData
// and StatusData (integers on the wire; values outside them are carried
// as they are).

namespace oisa {

// The first argument of the notify message of the calibration and preview
// services. No service sends 1.
enum ActionNotify : int {
    NotifyStart = 0,
    NotifyCompute = 2,
    NotifyDone = 3,  // further arguments follow, per service
    NotifyFailed = 4,
    NotifySaved = 5,
    NotifyNotSaved = 6,
    NotifyEnd = 7,
};

}  // namespace oisa

// The error of the tip calibrations, target tracking and part alignment, set
// by the process modules; the user side delivers 0 to 4.
enum ActionError : int {
    ActionNoError = 0,
    ActionError1 = 1,
    ActionError2 = 2,
    ActionError3 = 3,
    ActionError4 = 4,
};

// The second argument of the identification answer.
enum IdentificationError : int {
    IdentificationOk = 0,
    IncompatibleVersion = 2,  // the client's version does not suit the server's
};

// Errors of the stereo-head calibration, set by its process module.
namespace StereoCalibData {
enum Error : int {
    NoError = 0,
};
}  // namespace StereoCalibData
