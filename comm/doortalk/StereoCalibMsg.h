#pragma once

namespace oisa {

// Message ids of the StereoCalib service.
enum class StereoCalibMsg : int {
    Suspend = 30,
    SetMode = 31,
    Abort = 32,
    Reset = 33,
    Save = 34,
    Notify = 35,
    Error = 36,
    Progress = 37,
    ChangeBar = 38,
    Suspended = 39,
    ResetDone = 40,
    ModeSet = 41,
    NewMeasure = 42,
    Info = 43,
};

}  // namespace oisa
