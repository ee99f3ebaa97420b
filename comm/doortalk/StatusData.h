#pragma once

// Statuses that the server's monitor keeps and the status service carries
// (integers on the wire). Only the values the system itself tests are named.
class StatusData {
public:
    // 13: the probe is ready for the tip calibrations.
    enum ProbeStatus : int {
        ProbeStatusInitial = 1,
        ProbeReadyForTipCalib = 13,
    };

    enum ProbeDetectStatus : int {
        ProbeDetectNone = 0,
    };

    // Above 12 the sensor is ready; 10 to 12 are the warm-up phases, when
    // measuring is allowed only if the monitor's settings allow it.
    enum SensorStatus : int {
        SensorStatusInitial = 1,
        SensorFound = 3,
        SensorFailed = 6,
        SensorVideoFailed = 7,
        SensorDataError = 8,
        SensorWarmingFirst = 10,
        SensorWarmingLast = 12,
        SensorReadyFirst = 13,
    };

    // 0: no tip is usable.
    enum TipStatus : int {
        NoTip = 0,
    };

    // 0: no coordinate system.
    enum CSStatus : int {
        NoCS = 0,
    };
};
