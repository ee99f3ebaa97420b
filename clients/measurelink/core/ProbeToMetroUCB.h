#pragma once

#include "comm/doortalk/ProbeToUCB.h"

// Probe-button events (messages 66 to 69), passed to the client core.
class ProbeToMetroUCB : public oisa::ProbeToUCB {
public:
    void onProbeOk() override;
    void onProbeCancel() override;
    void onProbeOkLong() override;
    void onProbeCancelLong() override;
};
