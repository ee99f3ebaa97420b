#pragma once

namespace oisa {

// Message ids of the TipPosCalib service.
enum class TipPosCalibMsg : int {
    Suspend = 80,
    Abort = 81,
    Reset = 82,
    Save = 83,
    Notify = 84,
    Error = 85,
    Progress = 86,
    Suspended = 87,
    ResetDone = 88,
};

}  // namespace oisa
