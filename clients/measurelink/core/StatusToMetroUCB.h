#pragma once

#include "comm/doortalk/StatusToUCB.h"

// Status events (messages 23 to 27), passed to the client core.
class StatusToMetroUCB : public oisa::StatusToUCB {
public:
    void onProbeStatus(StatusData::ProbeStatus status) override;
    void onProbeDetectStatus(StatusData::ProbeDetectStatus status) override;
    void onSensorStatus(StatusData::SensorStatus status) override;
    void onTipStatus(StatusData::TipStatus status) override;
    // The number of identified targets is not used.
    void onCSStatus(StatusData::CSStatus status, unsigned short) override;
};
