#pragma once

namespace oisa {

// Message ids of the Probe service.
enum class ProbeMsg : int {
    ProbeOk = 66,
    ProbeCancel = 67,
    ProbeOkLong = 68,
    ProbeCancelLong = 69,
};

}  // namespace oisa
