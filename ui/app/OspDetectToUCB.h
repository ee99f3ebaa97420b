#pragma once

#include "comm/doortalk/DetectorToUCB.h"

// The receiver of the measurement service while a probe is measured: the
// door needs one, and the program shows the detection through the status
// service, so every event is ignored.
class OspDetectToUCB : public oisa::DetectorToUCB {
public:
    ~OspDetectToUCB() override;
    void onMeasure(double* position, double* direction, OAData::ProbeMode mode) override;
};
