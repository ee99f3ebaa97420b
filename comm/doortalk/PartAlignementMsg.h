#pragma once

namespace oisa {

// Message ids of the PartAlignement service.
enum class PartAlignementMsg : int {
    Abort = 210,
    ApplySettings = 211,
    Error = 212,
    InitView = 213,
    StatusNotify = 214,
    Data = 215,
    Clean3DView = 216,
    CloseView = 217,
};

}  // namespace oisa
