#pragma once

#include <string>
#include <vector>

#include "comm/doortalk/DetectorToUCB.h"

// Measurement events (messages 36279, 45 to 48), passed to the client core.
class DetectToMetroUCB : public oisa::DetectorToUCB {
public:
    void onMeasure(double* position, double* direction, OAData::ProbeMode mode) override;
    // Reference-body pose (48).
    void onPose(std::string name, double time, double* matrix, std::vector<unsigned long> targets,
                OAData::ProbeMode mode) override;
    // Probe pose (46).
    void onPose(bool ok, double time, double* matrix, OAData::ProbeMode mode) override;
    void onAcknowledge() override;
    void onMeasureFailed() override {}
};
