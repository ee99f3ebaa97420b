#pragma once

namespace oisa {

// Message ids of the RFExtend service.
enum class RFExtendMsg : int {
    Retry = 110,
    Abort = 111,
    Done = 113,
    Failed = 114,
    Cancelled = 115,
    Moved = 120,
    Progress = 121,
    MovePlease = 122,
};

}  // namespace oisa
