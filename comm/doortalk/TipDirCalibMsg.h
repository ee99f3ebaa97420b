#pragma once

namespace oisa {

// Message ids of the tip-direction calibration service.
enum class TipDirCalibMsg : int {
    Shot = 90,            // user -> server, no argument
    CancelLastShot = 91,  // user -> server, no argument
    Abort = 92,           // user -> server, no argument
    Reset = 93,           // user -> server, no argument
    Save = 94,            // user -> server: bool
    Notify = 95,          // server -> user: notification [, result]
    Error = 96,           // server -> user: error
    ShotState = 97,       // server -> user: taken, needed
};

}  // namespace oisa
