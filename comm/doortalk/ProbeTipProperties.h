#pragma once

#include <string>

// One stylus tip as the tip lists carry it. The id never travels.
class ProbeTipProperties {
public:
    // Calibration states.
    enum : int { Calibrated = 0, NotCalibrated = 1, CalibrationUnknown = 2 };

    void setId(unsigned short id) { this->id = id; }

    unsigned short id = 0;
    std::string name;
    double diameter = 0.0;
    bool bent = false;
    // 2: the server has no probe defined and cannot tell.
    int calibration = NotCalibrated;
};
