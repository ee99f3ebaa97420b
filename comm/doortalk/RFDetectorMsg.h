#pragma once

namespace oisa {

// Message ids of the RFDetector service.
enum class RFDetectorMsg : int {
    Retry = 110,
    Abort = 111,
    Progress = 112,
    Done = 113,
    Failed = 114,
    Cancelled = 115,
};

}  // namespace oisa
