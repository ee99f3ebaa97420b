#pragma once

namespace oisa {

// Message ids of the Status service.
enum class StatusMsg : int {
    GetStatus = 22,
    ProbeStatus = 23,
    ProbeDetectStatus = 24,
    SensorStatus = 25,
    TipStatus = 26,
    CSStatus = 27,
    Warming = 28,
    LowBattery = 29,
};

}  // namespace oisa
